// Presets between the PC form (twelve columns, page captions in the header)
// and the printers' form (five fields, eight page records, then one record
// per button with an eight-byte attribute tail).
#include "convert/conversions.h"
#include "convert/tqdbsfile.h"
#include "dbsroutines.h"
#include "msgids.h"
#include "tqdbs_testkit.h"

namespace {

// Two buttons: a two-line caption on page 2 at column 1, row 0, three
// columns wide and four rows high; a caption longer than the printer's
// field on page 7.
PcFile TwoButtons()
{
    // PcPreset gives the twelve-column PC preset without rows. The second page caption is longer
    // than the printer's 20-byte field: nineteen single bytes and then two-byte characters.
    PcFile p = PcPreset();
    // The expected page record keeps only "ABCDEFGHIJKLMNOPQRS". The first kana would take bytes
    // 20 and 21 and so cannot fit whole.
    p.Caption(0, "ページ一").Caption(1, "ABCDEFGHIJKLMNOPQRSあいう");
    // Columns 4 to 11 are font size, button, text, column, row, width, height and page. The "^R"
    // in the caption stands for the line break that the printer form writes as CR LF.
    p.Row({"A1", "B", "C", "上段^R下段", "12", "3", "7", "1", "0", "3", "4", "2"});
    // The font size 100 and text 255 still fit a byte. The caption of 23 characters is cut to the
    // printer's 20 on the way.
    p.Row({"K", "", "", "ABCDEFGHIJKLMNOPQRSTUVW", "100", "0", "255", "0", "0", "1", "1", "7"});
    return p;
}

// Builds the eight-byte attribute tail of a printed button record; its last two bytes stay zero.
// In these rows b1 holds row and column as nibbles ({column 1, row 0} gives 0x01). b2 holds height
// and width (width 3, height 4 give 0x43). The button byte is 0x30 plus column 5 (3 gives 0x33).
std::string Tail(int page, int b1, int b2, int font, int text, int button)
{
    std::string t(8, '\0');
    t[0] = (char)page;
    t[1] = (char)b1;
    t[2] = (char)b2;
    t[3] = (char)font;
    t[4] = (char)text;
    t[5] = (char)button;
    return t;
}

// The printer form expected from TwoButtons. The long header form is what type 9 gets. Its records
// are the five fields of widths 4, 3, 2, 20 and 8.
TqFile PrintedTwoButtons(bool longForm)
{
    TqFile t(longForm);
    t.title = "PRESET";
    t.Add(1, 4, "KEY1").Add(1, 3, "KEY2").Add(1, 2, "KEY3").Add(23, 20, PC_NAMES[0]).Add(24, 8, "位置");
    for (int page = 0; page < 8; page++) {
        std::string caption = page == 0 ? "ページ一" : page == 1 ? "ABCDEFGHIJKLMNOPQRS" : "";
        // Each page record carries only its caption. Its last field starts with 0xFE followed by
        // the page number 0 to 7.
        t.Row({"", "", "", caption, std::string("\xFE", 1) + (char)page});
    }
    // Text fields are padded with spaces to their widths. The caption is 4+2+4 bytes of "上段\r\n下段"
    // and ten spaces, 20 in all.
    t.Row({"A1  ", "B  ", "C ", "上段\r\n下段          ", Tail(2, 0x01, 0x43, 12, 7, 0x33)});
    t.Row({"K   ", "   ", "  ", "ABCDEFGHIJKLMNOPQRST", Tail(7, 0x00, 0x11, 100, 255, 0x30)});
    return t;
}

} // namespace

// The PC preset to the printer's form in both header forms, and back.
TEST(Preset, BothWaysGoldenBytes)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("a.tsp"), TwoButtons().Bytes()));
    for (int type : {3, 9}) {
        SCOPED_TRACE(type);
        TqFile want = PrintedTwoButtons(type == 9);
        // Type 9 must give the long header form and type 3 the short one, each byte for byte.
        ASSERT_EQ(ZolPre2TqPre(dir.file("a.tsp").c_str(), dir.file("a.tq").c_str(), 2, type), 0);
        std::string got = Bytes(dir.file("a.tq"));
        EXPECT_EQ(got, want.Bytes()) << Hex(got) << "\n" << Hex(want.Bytes());

        ASSERT_TRUE(WriteBytes(dir.file("b.tq"), want.Bytes()));
        // The way back starts from the expected printer bytes, so a fault on the way there does
        // not spread into this half.
        ASSERT_EQ(TqPre2ZolPre(dir.file("b.tq").c_str(), dir.file("b.tsp").c_str(), 2, type), 0);
        std::string pc = Bytes(dir.file("b.tsp"));
        // The word at 92 is the field count. The long word at 76 is the record count, only the two
        // buttons and not the eight page records. The long word at 4 is the whole file size.
        EXPECT_EQ(GetU16(pc, 92), 12u);
        EXPECT_EQ(GetU32(pc, 76), 2u);
        EXPECT_EQ(GetU32(pc, 4), pc.size());
        EXPECT_EQ(std::string(pc.c_str() + 156), "PRESET");
        // The page captions lie 128 bytes apart from offset 480. Only the first two are filled in.
        EXPECT_EQ(std::string(pc.c_str() + 480), "ページ一");
        EXPECT_EQ(std::string(pc.c_str() + 608), "ABCDEFGHIJKLMNOPQRS");
        // The first four widths come back from the printer fields. The attribute columns get fixed
        // widths, three bytes for the byte values and one for the nibbles.
        const unsigned widths[12] = {4, 3, 2, 20, 3, 3, 3, 1, 1, 1, 1, 1};
        const char *names[3] = {"KEY1", "KEY2", "KEY3"};
        for (int i = 0; i < 12; i++) {
            SCOPED_TRACE(i);
            // Field descriptors are 656 bytes each from offset 2272. The type word, width at +4
            // and name at +12 are checked.
            size_t e = 2272 + 656 * (size_t)i;
            EXPECT_EQ(GetU16(pc, e), i < 3 ? 12u + i : 1u);
            EXPECT_EQ(GetU32(pc, e + 4), widths[i]);
            EXPECT_EQ(std::string(pc.c_str() + e + 12), i < 3 ? names[i] : PC_NAMES[i - 3]);
        }
        PcFile src = TwoButtons();
        for (int r = 0; r < 2; r++)
            for (int i = 0; i < 12; i++) {
                SCOPED_TRACE(std::to_string(r) + "/" + std::to_string(i));
                std::string v = PcValue(src.Bytes(), r, i);
                // The caption is what survives the round trip: CR LF turns back into "^R", and the
                // long caption stays cut to 20. Every value is then padded with NULs to its column
                // width.
                if (i == 3) v = r == 0 ? "上段^R下段" : "ABCDEFGHIJKLMNOPQRST";
                v.resize(GetU32(pc, 2272 + 656 * (size_t)i + 4), '\0');
                EXPECT_EQ(Hex(PcValue(pc, r, i)), Hex(v));
            }
        DbsHeaderSt hdr;
        std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
        // The probe of the printer file counts only button records, two here.
        EXPECT_EQ(LoadZolOrTqPreFnSW(dir.file("b.tq").c_str(), &hdr, fields.data(), nullptr), 0);
        EXPECT_EQ(hdr.lRecordCount, 2);
        EXPECT_EQ(LoadZolOrTqPreFnSW(dir.file("a.tsp").c_str(), &hdr, fields.data(), nullptr), 0);
        EXPECT_EQ(hdr.lRecordSize, TwoButtons().recordSize);
    }
}

// A preset without buttons is the eight page records; the printer types
// without a preset form get it through the database conversion.
TEST(Preset, EmptyPresetAndTheDatabaseRoute)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("e.tsp"), PcPreset().Bytes()));
    // A preset without rows still gives the eight page records. A record is 4+3+2+20+8 = 37 bytes,
    // so the file is 32 header bytes + 5 fields × 24 + 8 × 37 = 448.
    ASSERT_EQ(ZolPre2TqPre(dir.file("e.tsp").c_str(), dir.file("e.tq").c_str(), 2, 5), 0);
    std::string got = Bytes(dir.file("e.tq"));
    EXPECT_EQ(GetU16(got, 4), 8u);
    EXPECT_EQ(got.size(), 32u + 5 * 24 + 8 * 37);
    // Through the database conversion the preset is an ordinary twelve-field database titled
    // PRESET, in the short header.
    ASSERT_EQ(ZolDbs2TqDbs(dir.file("e.tsp").c_str(), dir.file("d.tq").c_str(), 2, 0), 0);
    got = Bytes(dir.file("d.tq"));
    EXPECT_EQ(GetU16(got, 0), 12u);
    EXPECT_EQ(std::string(got.c_str() + 6), "PRESET");
}

// Presets that cannot be converted, each refused with its reason and
// without a target.
TEST(Preset, RefusedPresets)
{
    ScratchDir dir;
    struct {
        const char *what;
        std::string pc;
        DWORD error;
    } writes[] = {
        {"counter columns 3 and 5", TwoButtons().Role(96, 3).Role(98, 5).Bytes(), ZS_MSG_WRONG_KIND},
        {"no twelve columns", PcFile().Add("K", 4, 12).Row({"x"}).Bytes(), ZS_MSG_WRONG_KIND},
        {"a font size beyond a byte",
         PcPreset().Row({"A", "", "", "X", "300", "0", "0", "0", "0", "1", "1", "0"}).Bytes(), ZS_MSG_OVERFLOW},
        {"a button on page 8",
         PcPreset().Row({"A", "", "", "X", "1", "0", "0", "0", "0", "1", "1", "8"}).Bytes(), ZS_MSG_OVERFLOW},
    };
    for (auto &c : writes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("in.tsp"), c.pc));
        EXPECT_EQ(ZolPre2TqPre(dir.file("in.tsp").c_str(), dir.file("out.tq").c_str(), 2, 4), -1);
        EXPECT_EQ(QvGetLastError(), c.error);
        // An overflow is checked only for its code. The target is deleted either way, so the next
        // case starts without one.
        if (c.error != ZS_MSG_OVERFLOW) {
            EXPECT_FALSE(FileExists(dir.file("out.tq")));
        }
        DeleteFileA(dir.file("out.tq").c_str());
    }
    // Counter columns side by side are taken.
    ASSERT_TRUE(WriteBytes(dir.file("in.tsp"), TwoButtons().Role(96, 3).Role(98, 4).Bytes()));
    EXPECT_EQ(ZolPre2TqPre(dir.file("in.tsp").c_str(), dir.file("out.tq").c_str(), 2, 4), 0);

    TqFile sevenPages = PrintedTwoButtons(false);
    sevenPages.records.resize(7);
    TqFile badPage = PrintedTwoButtons(false);
    // Offset 9 is past the first three fields (4+3+2) and 20 more is past the caption. Byte +1 is
    // the page number behind 0xFE, so page 3's record now names page 9.
    badPage.records[3][9 + 20 + 1] = 9;
    TqFile badButton = PrintedTwoButtons(false);
    // Record 8 is the first button. The first tail byte is its page, set to 8, one past the last
    // page.
    badButton.records[8][9 + 20] = 8;
    TqFile fourFields = PrintedTwoButtons(false);
    fourFields.fields.pop_back();
    // The remaining four fields get eight empty page records, so only the field count is wrong.
    fourFields.records.clear();
    for (int i = 0; i < 8; i++) fourFields.Row({});
    struct {
        const char *what;
        std::string printer;
        DWORD error;
    } reads[] = {
        {"seven page records", sevenPages.Bytes(), ZS_MSG_SHORT_READ},
        {"a page record for page 9", badPage.Bytes(), ZS_MSG_SHORT_READ},
        {"a button on page 8", badButton.Bytes(), ZS_MSG_SHORT_READ},
        {"four fields", fourFields.Bytes(), ZS_MSG_SHORT_READ},
        {"no printer database", std::string(10, 'x'), 0},
    };
    for (auto &c : reads) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("in.tq"), c.printer));
        EXPECT_EQ(TqPre2ZolPre(dir.file("in.tq").c_str(), dir.file("out.tsp").c_str(), 2, 3), -1);
        EXPECT_EQ(QvGetLastError(), c.error);
        EXPECT_FALSE(FileExists(dir.file("out.tsp")));
    }
}

// The preset writer gives up when the server stops; it goes through when
// the server does not.
TEST(Preset, WriterGivesUpOnAStop)
{
    ScratchDir dir;
    PcFile p = PcPreset();
    // With 2000 rows the writer has many records to go through, between which it can see the stop.
    for (int i = 0; i < 2000; i++) p.Row({"A1", "B", "C", "X", "12", "3", "7", "1", "0", "3", "4", "2"});
    ASSERT_TRUE(WriteBytes(dir.file("in.tsp"), p.Bytes()));
    {
        SessionStopping running(false);
        EXPECT_EQ(ZolPre2TqPre(dir.file("in.tsp").c_str(), dir.file("out.tq").c_str(), 2, 4), 0);
    }
    {
        // Stopping is set before the call, so the conversion must refuse with
        // ERROR_OPERATION_ABORTED rather than finish.
        SessionStopping stopping(true);
        EXPECT_EQ(ZolPre2TqPre(dir.file("in.tsp").c_str(), dir.file("out.tq").c_str(), 2, 4), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    }
}
