// The functions only the labeller build has, and the texts and forms in
// which it differs from the other builds.
#include "childtest.h"
#include "dbsfixture.h"
#include "dialog_fixture.h"
#include "modulealloc.h"
#include <cstring>

#if IS_QVLIB

namespace {

std::string FieldText(const std::string &file, int record, const DbsFixture &fx, int field)
{
    size_t at = DBS_HEADER_SIZE + fx.fields.size() * DBS_FIELD_SIZE + (size_t)record * fx.header.lRecordSize +
                fx.fields[field].lOffset;
    std::string v = file.substr(at, fx.fields[field].lLength);
    return v.substr(0, v.find('\0'));
}

INT_PTR CALLBACK SilentDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

DbsHeaderSt HeaderOf(const std::string &file)
{
    DbsHeaderSt h;
    memcpy(&h, file.data(), sizeof h);
    return h;
}

}  // namespace

TEST(LabellerText, SeparateStringPadsOnTheLeft)
{
    struct {
        const char *text;
        char sep;
        int field, width;
        char pad;
        const char *want;
        int ret;
    } cases[] = {
        {"12,3,abc", ',', 2, 3, '0', "003", 1},
        {"12,3,abc", ',', 1, 5, '0', "00012", 2},
        {"12,3,abc", ',', 3, 3, ' ', "abc", 3},
        {"12,3,abc", ',', 3, 2, ' ', "ab", 3},          // longer: its first bytes
        {"12,3,abc", ',', 4, 3, '0', "000", -1},        // no such field: a zero number
        {"12,3,abc", ',', 0, 2, '0', "00", -1},
        {"12,,abc", ',', 2, 2, '0', "00", 0},           // an empty field
        {"-5;7", ';', 1, 4, '0', "00-5", 2},
        {"x,y", ',', 2, 0, '0', "y", 1},                // width 0: the field as it is
        {"\x82\xA0\x82\xA2,1", ',', 1, 3, '*', "*\x82\xA0", 4},  // no half character
        {nullptr, ',', 1, 2, '0', "00", -1},
    };
    for (auto &c : cases) {
        char out[16];
        memset(out, 'X', sizeof out);
        EXPECT_EQ(SeparateString(c.text, c.sep, c.field, out, c.width, c.pad), c.ret)
            << (c.text ? c.text : "null") << " field " << c.field;
        EXPECT_STREQ(out, c.want) << (c.text ? c.text : "null") << " field " << c.field;
    }
}

TEST(LabellerText, StrPadKeepsTheNumber)
{
    struct {
        const char *text;
        int width;
        char pad;
        int right;
        const char *want;
    } cases[] = {
        {"35", 5, '0', 0, "00035"},  {"-35", 5, '0', 0, "-0035"}, {"+7", 3, '0', 0, "+07"},
        {"35", 2, '0', 0, "35"},     {"123456", 3, '0', 0, "123456"}, {"", 2, '0', 0, "00"},
        {"ab", 4, ' ', 1, "ab  "},   {"-3", 4, ' ', 0, "  -3"},
    };
    for (auto &c : cases) {
        char buf[16] = {};
        strcpy(buf, c.text);
        StrPadFnV(buf, c.width, c.pad, c.right);
        EXPECT_STREQ(buf, c.want) << c.text << " to " << c.width;
    }
}

TEST(LabellerText, CharacterLengthsAndCounts)
{
    // あ = 82 A0 (a lead byte in Shift-JIS, not in Big5), 表 = 95 5C.
    const char *text = "\x82\xA0" "a\x95\x5C";
    struct {
        int pos;
        UINT charset;
        int want;
    } cases[] = {
        {0, TQ_CHARSET_SHIFTJIS, 2}, {2, TQ_CHARSET_SHIFTJIS, 1}, {3, TQ_CHARSET_SHIFTJIS, 2},
        {5, TQ_CHARSET_SHIFTJIS, 0}, {0, TQ_CHARSET_BIG5, 1},     {3, TQ_CHARSET_BIG5, 1},
        {0, TQ_CHARSET_UI, 2},       {-1, TQ_CHARSET_SHIFTJIS, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(getwordlength(text, c.pos, c.charset), c.want) << c.pos << " in " << c.charset;
    EXPECT_EQ(getwordlength("\x82", 0, TQ_CHARSET_SHIFTJIS), 1);  // a lead byte at the end
    EXPECT_EQ(getwordlength(nullptr, 0, TQ_CHARSET_SHIFTJIS), 0);

    EXPECT_EQ(btom((const BYTE *)text, 5, TQ_CHARSET_SHIFTJIS), 3);
    EXPECT_EQ(btom((const BYTE *)text, 5, TQ_CHARSET_BIG5), 5);  // none of 82, A0, 95 leads in Big5
    EXPECT_EQ(btom((const BYTE *)"\xA4\x40" "a", 3, TQ_CHARSET_BIG5), 2);
    EXPECT_EQ(btom(nullptr, 4, TQ_CHARSET_SHIFTJIS), 0xFFFF);
}

TEST(LabellerNumbers, ModOfLongDigitTexts)
{
    struct {
        const char *digits;
        int divisor, want;
    } cases[] = {
        {"0", 7, 0},
        {"4902102072175", 7, 0},
        {"18446744073709551617", 7, 3},  // past 64 bits
        {"123456789012345678901234567890", 7, 0},
        {"98765432109876543210987654321098765432109876543211", 9, 1},
        {"0000000000000000000000000000013", 9, 4},
    };
    for (auto &c : cases) {
        EXPECT_EQ(qvmod(c.digits, c.divisor), c.want) << c.digits << " mod " << c.divisor;
        EXPECT_EQ(qverrno(), 0) << c.digits;
    }
    // Text that is no number gives no remainder and says so until the next
    // good one.
    const char *bad[] = {"", "12a", "-5", " 5", "5 ", "1.0", "\x82\x4F"};
    for (const char *b : bad) {
        EXPECT_EQ(qvmod(b, 7), -1) << b;
        EXPECT_NE(qverrno(), 0) << b;
        EXPECT_EQ(qvmod("8", 7), 1);
        EXPECT_EQ(qverrno(), 0);
    }
    EXPECT_EQ(qvmod(nullptr, 7), -1);
    EXPECT_NE(qverrno(), 0);
    EXPECT_EQ(qvmod("8", 0), -1);
    EXPECT_NE(qverrno(), 0);
}

TEST(LabellerNumbers, FloorCeilingAndEras)
{
    struct {
        double x, floor, ceil;
    } cases[] = {{2.5, 2, 3}, {-2.5, -3, -2}, {3.0, 3, 3}, {-0.25, -1, -0.0}};
    for (auto &c : cases) {
        EXPECT_EQ(qvfloor(c.x), c.floor) << c.x;
        EXPECT_EQ(qvceil(c.x), c.ceil) << c.x;
    }
    EXPECT_EQ(GetBaseYear(TQ_CHARSET_SHIFTJIS), 2018);
    EXPECT_EQ(GetBaseYear(TQ_CHARSET_UI), 2018);
    EXPECT_EQ(GetBaseYear(TQ_CHARSET_BIG5), 1911);
    EXPECT_EQ(GetBaseYear(0), 0);

    char era[8];
    EXPECT_EQ(GetSpecialStringExFnSW(era, sizeof era, STATIC_TEXT_ERA_NAME, TQ_CHARSET_SHIFTJIS), 4);
    EXPECT_STREQ(era, "令和");
    EXPECT_EQ(GetSpecialStringFnSW(era, sizeof era, STATIC_TEXT_ERA_NAME), 4);
    EXPECT_EQ(GetSpecialStringExFnSW(era, sizeof era, STATIC_TEXT_ERA_NAME, TQ_CHARSET_BIG5), 4);
    EXPECT_STREQ(era, "\xA5\xC1\xB0\xEA");
    EXPECT_EQ(GetSpecialStringExFnSW(era, sizeof era, 24, TQ_CHARSET_SHIFTJIS), 0);
}

TEST(LabellerText, LineHeadMarksFollowDoReturn)
{
    const WORD comma = 0x4181, chineseComma = 0xA2A1, kana = 0xA082;
    EXPECT_TRUE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_SHIFTJIS));
    EXPECT_TRUE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_UI));
    EXPECT_TRUE(IsNoReturnKanjiCharFnBL(chineseComma, TQ_CHARSET_GB2312));
    EXPECT_FALSE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_GB2312));
    EXPECT_FALSE(IsNoReturnKanjiCharFnBL(kana, TQ_CHARSET_SHIFTJIS));
    EXPECT_FALSE(IsNoReturnKanjiCharFnBL(comma, 0));

    // The switch is read once; the change is seen after DoChangeDoReturn.
    IniSet("System Data", "DoReturn", "0");
    EXPECT_TRUE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_SHIFTJIS));
    DoChangeDoReturn();
    EXPECT_FALSE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_SHIFTJIS));
    IniSet("System Data", "DoReturn", nullptr);
    DoChangeDoReturn();
    EXPECT_TRUE(IsNoReturnKanjiCharFnBL(comma, TQ_CHARSET_SHIFTJIS));
}

TEST(LabellerFiles, LinesAndOpening)
{
    ScratchDir dir("qvfile");
    std::string path = dir.file("lines.txt");
    ASSERT_TRUE(WriteBytes(path, "a\r\n\r\nbc"));
    HFILE f = OpenFileFnExHF(path.c_str(), 0, 0);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[256];
    struct {
        int len;
        const char *text;
    } lines[] = {{1, "a"}, {0, ""}, {2, "bc"}, {-1, nullptr}, {-1, nullptr}};
    for (auto &l : lines) {
        EXPECT_EQ(ReadStringFnSL(buf, sizeof buf, f, 0), l.len);
        if (l.text) {
            EXPECT_STREQ(buf, l.text);
        }
    }
    CloseHandle((HANDLE)(INT_PTR)f);

    // A missing file is -1 without a box.
    BoxWatch watch;
    EXPECT_EQ(OpenFileFnExHF(dir.file("missing.txt").c_str(), 0, 0), HFILE_ERROR);
    EXPECT_EQ(OpenFileFnExHF("", 0, 0), HFILE_ERROR);
    EXPECT_TRUE(watch.seen.empty());

    // The log line of the labeller build carries the date and time.
    std::string log = dir.file("log.txt");
    WriteLogFnV(log.c_str(), "plain", -1, 0);
    WriteLogFnV(log.c_str(), "stamped", -1, 1);
    std::string text;
    ASSERT_TRUE(ReadBytes(log, &text));
    EXPECT_EQ(text.substr(0, 7), "plain\r\n");
    std::string second = text.substr(7);
    EXPECT_EQ(second.substr(second.size() - 9), "stamped\r\n");
    EXPECT_GT(second.size(), 9u + 10u) << second;  // "mm/dd hh:mm:ss.mmm[thread]: "
    EXPECT_EQ(second[2], '/') << second;
}

TEST(LabellerFiles, FieldsByNameAndImagePaths)
{
    DbsFixture fx;
    fx.Field("Code", 4).Field("Name", 10).Field("Price", 6);
    EXPECT_EQ(SearchDataNoFnSW("Code", &fx.header, fx.fields.data()), 0);
    EXPECT_EQ(SearchDataNoFnSW("Price", &fx.header, fx.fields.data()), 2);
    EXPECT_EQ(SearchDataNoFnSW("price", &fx.header, fx.fields.data()), 0xFFFF);
    EXPECT_EQ(SearchDataNoFnSW("Nam", &fx.header, fx.fields.data()), 0xFFFF);
    EXPECT_EQ(SearchDataNoFnSW("", &fx.header, fx.fields.data()), 0xFFFF);

    ScratchDir dir("qvimg");
    std::string beside = ProgramFolder() + "qv_picture.bmp";
    ASSERT_TRUE(WriteBytes(beside, "BM"));
    std::string elsewhere = dir.file("b.bmp");
    ASSERT_TRUE(WriteBytes(elsewhere, "BM"));
    char out[MAX_PATH];
    EXPECT_TRUE(GetFullFileNameFnBL("qv_picture.bmp", out));
    EXPECT_EQ(std::string(out), beside);
    EXPECT_TRUE(GetFullFileNameFnBL(elsewhere.c_str(), out));
    EXPECT_EQ(std::string(out), elsewhere);
    EXPECT_FALSE(GetFullFileNameFnBL("missing.bmp", out));
    EXPECT_EQ(std::string(out), ProgramFolder() + "missing.bmp");
    EXPECT_FALSE(GetFullFileNameFnBL("", out));
    DeleteFileA(beside.c_str());

    // A bare name whose second byte of a character has the code of a
    // backslash is still a bare name: it lies beside the program.
    const std::string kanji = ProgramFolder() + "表ソ.bmp";
    ASSERT_TRUE(WriteBytes(kanji, "BM"));
    EXPECT_TRUE(GetFullFileNameFnBL("表ソ.bmp", out));
    EXPECT_EQ(std::string(out), kanji);
    DeleteFileA(kanji.c_str());
}

TEST(LabellerFiles, HistorySortIsTheRecordSort)
{
    ScratchDir dir("qvsort");
    DbsFixture fx;
    fx.Field("Key", 4, DBS_FF_NUMERIC).Field("Name", 4);
    fx.Record({"10", "b"}).Record({"9", "c"}).Record({"100", "a"}).Record({"9", "a"});
    std::string path = dir.file("h.hdt");
    ASSERT_TRUE(WriteBytes(path, fx.Bytes()));
    HFILE hf = OpenFileFnHF(path.c_str(), 2);
    ASSERT_NE(hf, HFILE_ERROR);
    INT32 keys[6] = {0, 1, -1, -1, -1, -1};
    BYTE flags[5] = {SORT_KEY_NUMERIC | SORT_KEY_DESCENDING, 0, 0, 0, 0};
    HstSortMultiColumnFnV(hf, fx.header, fx.fields.data(), DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE, keys, flags);
    CloseHandle((HANDLE)(INT_PTR)hf);
    std::string file;
    ASSERT_TRUE(ReadBytes(path, &file));
    const char *want[][2] = {{"100", "a"}, {"10", "b"}, {"9", "a"}, {"9", "c"}};
    for (int r = 0; r < 4; r++) {
        EXPECT_EQ(FieldText(file, r, fx, 0), want[r][0]) << r;
        EXPECT_EQ(FieldText(file, r, fx, 1), want[r][1]) << r;
    }
}

// The position files live in [Lm-510PrintAdjust] ConfigPath, named by
// DbPastePos for pastes and "PrintPosAdjust.adj" for prints.
class PositionFiles : public testing::Test {
protected:
    ScratchDir dir{"qvpos"};
    std::string paste = dir.file("paste.adj"), print = dir.file("PrintPosAdjust.adj");
    DbsFixture pasteFx, printFx;

    void SetUp() override
    {
        IniSet("Lm-510PrintAdjust", "ConfigPath", dir.path().c_str());
        IniSet("Lm-510PrintAdjust", "DbPastePos", "paste.adj");
        pasteFx.Field("Mac", 4).Field("format", 12).Field("Product", 8).Field("Database", 8).Field("PastePos", 8);
        printFx.Field("PrintPosStop", 8).Field("Format", 12).Field("Mac", 4).Field("PrintPosPrint", 8);
    }
    void TearDown() override
    {
        IniSet("Lm-510PrintAdjust", nullptr, nullptr);
    }
    std::string Read(const std::string &path)
    {
        std::string s;
        EXPECT_TRUE(ReadBytes(path, &s));
        return s;
    }
};

TEST_F(PositionFiles, PasteOffsetsAreAppendedMatchedAndRewritten)
{
    pasteFx.Record({"1", "A.FMT", "P1", "D1", "7"});
    ASSERT_TRUE(WriteBytes(paste, pasteFx.Bytes()));

    // A new key appends one record, every field in its place.
    long v = -35;
    ASSERT_TRUE(PastePosRecordIO("C:\\labels\\A.FMT", "D1", "P1", 2, &v, nullptr, POSFILE_WRITE));
    std::string file = Read(paste);
    ASSERT_EQ(HeaderOf(file).lRecordCount, 2);
    EXPECT_EQ(HeaderOf(file).lFileSize, (INT32)file.size());
    const char *want[] = {"2", "A.FMT", "P1", "D1", "-35"};
    for (int f = 0; f < 5; f++) EXPECT_EQ(FieldText(file, 1, pasteFx, f), want[f]) << f;

    struct {
        const char *format, *database, *product;
        int labeller;
        BOOL ok;
        long value;
    } reads[] = {
        {"C:\\labels\\A.FMT", "D1", "P1", 2, TRUE, -35},
        {"a.fmt", "d1", "p1", 2, TRUE, -35},             // without regard to case
        {"D:\\other\\A.FMT", "D1", "P1", 1, TRUE, 7},    // the folder is no part of the key
        {"A.FMT", "D1", "P1", 3, FALSE, 99},             // another labeller: left alone
        {"A.FMT", "D2", "P1", 2, FALSE, 99},
        {"A.FMT", "D1", "P2", 2, FALSE, 99},
        {"B.FMT", "D1", "P1", 2, FALSE, 99},
        {"C:\\labels\\", "D1", "P1", 2, FALSE, 99},      // no file name
    };
    for (auto &r : reads) {
        long got = 99, speed = 5;
        EXPECT_EQ(PastePosRecordIO(r.format, r.database, r.product, r.labeller, &got, &speed, POSFILE_READ), r.ok)
            << r.format << " " << r.labeller;
        EXPECT_EQ(got, r.value) << r.format << " " << r.labeller;
        EXPECT_EQ(speed, 5) << "the file keeps no speed";
    }

    // The same key again rewrites its record in place.
    v = 120;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D1", "P1", 2, &v, nullptr, POSFILE_WRITE));
    file = Read(paste);
    EXPECT_EQ(HeaderOf(file).lRecordCount, 2);
    EXPECT_EQ(FieldText(file, 1, pasteFx, 4), "120");
    EXPECT_EQ(FieldText(file, 0, pasteFx, 4), "7");
}

// A configuration folder named with a last character whose second byte has
// the code of a backslash (表), without its trailing backslash: both
// position files are read and written inside it; a format whose name has
// such characters is keyed by that name.
TEST_F(PositionFiles, ConfigFolderEndingInADoubleByteCharacter)
{
    const std::string config = dir.file("設定表");
    ASSERT_TRUE(CreateDirectoryA(config.c_str(), nullptr));
    IniSet("Lm-510PrintAdjust", "ConfigPath", config.c_str());
    ASSERT_TRUE(WriteBytes(config + "\\paste.adj", pasteFx.Bytes()));
    ASSERT_TRUE(WriteBytes(config + "\\PrintPosAdjust.adj", printFx.Bytes()));

    long v = 21, p = 15, s = -4;
    ASSERT_TRUE(PastePosRecordIO("C:\\帳票表\\ソ表.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
    ASSERT_TRUE(PrintPosRecordIO("C:\\帳票表\\ソ表.fmt", 1, &p, &s, POSFILE_WRITE));
    std::string file = Read(config + "\\paste.adj");
    ASSERT_EQ(HeaderOf(file).lRecordCount, 1);
    EXPECT_EQ(FieldText(file, 0, pasteFx, 1), "ソ表.FMT");
    file = Read(config + "\\PrintPosAdjust.adj");
    ASSERT_EQ(HeaderOf(file).lRecordCount, 1);
    EXPECT_EQ(FieldText(file, 0, printFx, 1), "ソ表");

    long gv = 0, gp = 0, gs = 0;
    EXPECT_TRUE(PastePosRecordIO("D:\\x\\ソ表.FMT", "D", "P", 1, &gv, nullptr, POSFILE_READ));
    EXPECT_EQ(gv, 21);
    EXPECT_TRUE(PrintPosRecordIO("ソ表.FMT", 1, &gp, &gs, POSFILE_READ));
    EXPECT_EQ(gp, 15);
    EXPECT_EQ(gs, -4);
}

TEST_F(PositionFiles, PasteSpeedWhenTheFileHasIt)
{
    pasteFx.Field("ConveySpeed", 4);
    ASSERT_TRUE(WriteBytes(paste, pasteFx.Bytes()));
    long v = 12, speed = 3;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 0, &v, &speed, POSFILE_WRITE));
    long got = 0, gotSpeed = 0;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 0, &got, &gotSpeed, POSFILE_READ));
    EXPECT_EQ(got, 12);
    EXPECT_EQ(gotSpeed, 3);
    // A null speed leaves the stored one alone.
    v = 13;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 0, &v, nullptr, POSFILE_WRITE));
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 0, &got, &gotSpeed, POSFILE_READ));
    EXPECT_EQ(got, 13);
    EXPECT_EQ(gotSpeed, 3);
}

TEST_F(PositionFiles, MissingFileOrFieldFails)
{
    long v = 4, speed = 4;
    BoxWatch watch;
    EXPECT_FALSE(PastePosRecordIO("A.FMT", "D", "P", 0, &v, &speed, POSFILE_WRITE));  // no file
    EXPECT_FALSE(PrintPosRecordIO("A.FMT", 0, &v, &speed, POSFILE_WRITE));
    EXPECT_TRUE(watch.seen.empty());

    DbsFixture noProduct;
    noProduct.Field("Mac", 4).Field("Format", 12).Field("Database", 8).Field("PastePos", 8);
    ASSERT_TRUE(WriteBytes(paste, noProduct.Bytes()));
    const std::string before = Read(paste);
    for (int mode : {POSFILE_READ, POSFILE_WRITE})
        EXPECT_FALSE(PastePosRecordIO("A.FMT", "D", "P", 0, &v, &speed, mode)) << mode;
    EXPECT_TRUE(Read(paste) == before);
    EXPECT_EQ(v, 4);

    // With no ConfigPath the files are looked for in "config" beside the host.
    IniSet("Lm-510PrintAdjust", "ConfigPath", nullptr);
    std::string config = ProgramFolder() + "config";
    CreateDirectoryA(config.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(config + "\\paste.adj", pasteFx.Bytes()));
    EXPECT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 0, &v, nullptr, POSFILE_WRITE));
    RemoveTree(config);
}

TEST_F(PositionFiles, PrintOffsetsByFormatAndLabeller)
{
    ASSERT_TRUE(WriteBytes(print, printFx.Bytes()));
    long p = 15, s = -4;
    // A format file's path is keyed by its bare name, other texts upper-cased.
    ASSERT_TRUE(PrintPosRecordIO("C:\\labels\\Box.fmt", 1, &p, &s, POSFILE_WRITE));
    p = 30, s = 2;
    ASSERT_TRUE(PrintPosRecordIO("plain", 1, &p, &s, POSFILE_WRITE));
    std::string file = Read(print);
    ASSERT_EQ(HeaderOf(file).lRecordCount, 2);
    EXPECT_EQ(FieldText(file, 0, printFx, 1), "Box");
    EXPECT_EQ(FieldText(file, 0, printFx, 2), "1");
    EXPECT_EQ(FieldText(file, 0, printFx, 3), "15");
    EXPECT_EQ(FieldText(file, 0, printFx, 0), "-4");
    EXPECT_EQ(FieldText(file, 1, printFx, 1), "PLAIN");

    struct {
        const char *format;
        int labeller;
        BOOL ok;
        long print, stop;
    } reads[] = {
        {"D:\\x\\BOX.FMT", 1, TRUE, 15, -4}, {"Box.FMT", 1, TRUE, 15, -4}, {"Plain", 1, TRUE, 30, 2},
        {"Box.fmt", 0, FALSE, 0, 0},         {"Other.fmt", 1, FALSE, 0, 0},
    };
    for (auto &r : reads) {
        long gp = 0, gs = 0;
        EXPECT_EQ(PrintPosRecordIO(r.format, r.labeller, &gp, &gs, POSFILE_READ), r.ok) << r.format;
        EXPECT_EQ(gp, r.print) << r.format;
        EXPECT_EQ(gs, r.stop) << r.format;
    }

    // Rewritten in place; an empty stop value fails after the print value.
    p = 16, s = 0;
    ASSERT_TRUE(PrintPosRecordIO("Box.fmt", 1, &p, &s, POSFILE_WRITE));
    file = Read(print);
    EXPECT_EQ(HeaderOf(file).lRecordCount, 2);
    printFx.Record({"", "Half", "3", "9"});
    ASSERT_TRUE(WriteBytes(print, printFx.Bytes()));
    long gp = 0, gs = 77;
    EXPECT_FALSE(PrintPosRecordIO("Half", 3, &gp, &gs, POSFILE_READ));
    EXPECT_EQ(gp, 9);
    EXPECT_EQ(gs, 77);
}

// Position files are outside data: a broken file gives 0 and is left as it
// was; a number too long for its field is refused rather than cut.
TEST_F(PositionFiles, BrokenFilesAndLongNumbersChangeNothing)
{
    pasteFx.Record({"1", "A.FMT", "P", "D", "7"});
    struct {
        const char *what;
        std::string bytes;
    } broken[] = {{"fine", pasteFx.Bytes()}, {"", ""}, {"", ""}, {"", ""}};
    DbsFixture outside = pasteFx;
    outside.fields[4].lLength = 9;  // leaves the record
    broken[1] = {"field outside the record", outside.Bytes()};
    DbsFixture pastEnd = pasteFx;
    std::string b = pastEnd.Bytes();
    DbsHeaderSt h = HeaderOf(b);
    h.lRecordCount = 3;
    h.lFileSize += 2 * h.lRecordSize;
    broken[2] = {"records counted past the end", std::string((const char *)&h, sizeof h) + b.substr(sizeof h)};
    h = HeaderOf(b);
    h.wFieldCount = 40;
    broken[3] = {"more fields than the file holds", std::string((const char *)&h, sizeof h) + b.substr(sizeof h)};

    for (auto &c : broken) {
        ASSERT_TRUE(WriteBytes(paste, c.bytes));
        BoxWatch watch;
        long v = 5, got = 0;
        BOOL ok = PastePosRecordIO("A.FMT", "D", "P", 1, &got, nullptr, POSFILE_READ);
        EXPECT_EQ(ok, c.what == std::string("fine")) << c.what;
        EXPECT_EQ(PastePosRecordIO("B.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE), ok) << c.what;
        if (!ok) {
            EXPECT_TRUE(Read(paste) == c.bytes) << c.what;
        }
    }

    // "PastePos" is 8 wide: 8 characters fit, 9 are refused with nothing written.
    ASSERT_TRUE(WriteBytes(paste, pasteFx.Bytes()));
    const std::string before = Read(paste);
    long v = -1234567;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
    v = -12345678;
    EXPECT_FALSE(PastePosRecordIO("A.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
    EXPECT_FALSE(PastePosRecordIO("N.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
    std::string file = Read(paste);
    EXPECT_EQ(HeaderOf(file).lRecordCount, 1);
    EXPECT_EQ(FieldText(file, 0, pasteFx, 4), "-1234567");
    ASSERT_TRUE(WriteBytes(print, printFx.Bytes()));
    long p = 1, s = 123456789;
    EXPECT_FALSE(PrintPosRecordIO("Box.fmt", 1, &p, &s, POSFILE_WRITE));
    EXPECT_EQ(HeaderOf(Read(print)).lRecordCount, 0);
}

// The first bytes of a file written over, the rest of it as it is; the
// file made that long (sparse) when it is shorter.
bool WriteHead(const std::string &path, const std::string &head, int64_t size)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD none = 0, put = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &none, nullptr);
    LARGE_INTEGER length, end;
    end.QuadPart = size;
    bool ok = GetFileSizeEx(h, &length) &&
              (length.QuadPart >= size || (SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h)));
    LARGE_INTEGER start = {};
    ok = ok && SetFilePointerEx(h, start, nullptr, FILE_BEGIN) &&
         WriteFile(h, head.data(), (DWORD)head.size(), &put, nullptr) && put == head.size();
    CloseHandle(h);
    return ok;
}

// The first bytes of a file (fewer when it is shorter).
std::string FirstBytes(const std::string &path, DWORD size)
{
    std::string bytes(size, '\0');
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    if (h == INVALID_HANDLE_VALUE || !ReadFile(h, &bytes[0], size, &got, nullptr)) got = 0;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    bytes.resize(got);
    return bytes;
}

// Whether a file is as it was made: size bytes, head first and zeros after.
bool IsAsMade(const std::string &path, const std::string &head, int64_t size)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    bool same = GetFileSizeEx(h, &length) && length.QuadPart == size;
    std::string chunk(1 << 20, '\0');
    for (int64_t at = 0; same && at < size;) {
        DWORD got = 0;
        same = ReadFile(h, &chunk[0], (DWORD)chunk.size(), &got, nullptr) && got > 0;
        for (DWORD i = 0; same && i < got; i++)
            same = chunk[i] == (at + i < (int64_t)head.size() ? head[(size_t)(at + i)] : '\0');
        at += got;
    }
    CloseHandle(h);
    return same;
}

// A paste file whose sound header counts records up to where a new key's
// record would end at a given end (a sparse file of that size, its first
// record a stored key): a record past what the header's size can count
// (2 GB) is refused before anything is written; one that ends at its last
// byte, or a record fewer, is appended, and the stored key still reads.
TEST_F(PositionFiles, ARecordPastTwoGigabytesIsRefusedBeforeAnythingIsWritten)
{
    struct {
        const char *name;
        int64_t end;
        BOOL fits;
    } cases[] = {
        {"one byte past", 0x80000000LL, FALSE},
        {"at the last byte", 0x7FFFFFFFLL, TRUE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The record as wide as makes the records end at the end (and few
        // of them: a write reads every record looking for its key).
        DbsFixture fx = pasteFx;
        const int64_t recordsAt = DBS_HEADER_SIZE + (int64_t)(fx.fields.size() + 1) * DBS_FIELD_SIZE;
        int width = 1 << 16;
        while ((c.end - recordsAt) % (fx.header.lRecordSize + width) != 0) width++;
        ASSERT_LE(fx.header.lRecordSize + width, 0x100000);
        fx.Field("Note", width).Record({"1", "A.FMT", "P", "D", "7"});
        std::string head = fx.Bytes();
        const INT32 recordSize = fx.header.lRecordSize;
        auto counting = [&](INT32 records) {
            DbsHeaderSt h = HeaderOf(head);
            h.lRecordCount = records;
            h.lFileSize = (INT32)(recordsAt + (int64_t)records * recordSize);
            head.replace(0, sizeof h, (const char *)&h, sizeof h);
            return h.lFileSize;
        };
        const INT32 count = (INT32)((c.end - recordsAt) / recordSize - 1);
        const INT32 size = counting(count);
        DeleteFileA(paste.c_str());
        ASSERT_TRUE(WriteHead(paste, head, size));

        long v = -12, got = 0;
        if (!c.fits) {
            EXPECT_FALSE(PastePosRecordIO("B.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
            EXPECT_TRUE(IsAsMade(paste, head, size)) << "the file changed";
            // A record fewer: it fits.
            counting(count - 1);
            ASSERT_TRUE(WriteHead(paste, head, size));
        }
        EXPECT_TRUE(PastePosRecordIO("B.FMT", "D", "P", 1, &v, nullptr, POSFILE_WRITE));
        const std::string after = FirstBytes(paste, sizeof(DbsHeaderSt));
        ASSERT_EQ(after.size(), sizeof(DbsHeaderSt));
        EXPECT_EQ(HeaderOf(after).lRecordCount, c.fits ? count + 1 : count);
        EXPECT_EQ(HeaderOf(after).lFileSize, (INT32)(c.fits ? c.end : c.end - recordSize));
        EXPECT_TRUE(PastePosRecordIO("A.FMT", "D", "P", 1, &got, nullptr, POSFILE_READ));
        EXPECT_EQ(got, 7);
    }
    DeleteFileA(paste.c_str());
}

TEST(LabellerEngine, PrintStatusIsThisProcessWhilePrinting)
{
    char id[16];
    snprintf(id, sizeof id, "%X", (unsigned)GetCurrentProcessId());
    SetPrintStatus(1);
    EXPECT_EQ(IniValue("Print Condition", "Status"), id);
    SetPrintStatus(0);
    EXPECT_EQ(IniValue("Print Condition", "Status"), "0");
    // Another process's status is not ours to clear.
    IniSet("Print Condition", "Status", "ABC1");
    SetPrintStatus(0);
    EXPECT_EQ(IniValue("Print Condition", "Status"), "ABC1");
    IniSet("Print Condition", "Status", "0");
}

TEST(LabellerEngine, MessagesReachTheFirstSlotWhole)
{
    char slots[3][256];
    memset(slots, 'X', sizeof slots);
    SetVBMsgFnV(slots[0], slots[1], slots[2], 256);
    struct {
        std::string text, want;
    } cases[] = {
        {"short", "short"},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'b'), std::string(255, 'b')},
        // 254 bytes, then a double-byte character that does not fit whole.
        {std::string(254, 'c') + "\x82\xA0" "d", std::string(254, 'c')},
        {std::string(253, 'c') + "\x82\xA0" "d", std::string(253, 'c') + "\x82\xA0"},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        std::string text = c.text;
        ErrorMessageByStrFnV(nullptr, &text[0], nullptr);
        ASSERT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(std::string(slots[0]), c.want) << c.text.size();
    }
    EXPECT_EQ(slots[1][0], 'X');
    BoxWatch watch;
    WarningMessageFnV(nullptr, MSG_NO_MEMORY, nullptr);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(std::string(slots[0]), ResText(MSG_NO_MEMORY));
    SetVBMsgFnV(nullptr, nullptr, nullptr, 0);
    ErrorMessageByStrFnV(nullptr, (char *)"after", nullptr);
    EXPECT_EQ(std::string(slots[0]), ResText(MSG_NO_MEMORY));
}

TEST(LabellerEngine, PassThroughsAndSettings)
{
    // The first of the four values comes back, whatever the others are.
    struct { int a, b, c, d; } values[] = {{42, 1, 2, 3}, {0, 7, 7, 7}, {-5, 9, 0, 0}, {0x7FFFFFFF, -1, -1, -1}};
    for (auto &v : values)
        EXPECT_EQ(VBLoadIniStrFnI(v.a, v.b, v.c, v.d), v.a) << v.a << "," << v.b << "," << v.c << "," << v.d;

    // What the engine hands over, as it does at load, when it registers
    // its windows and around its messages, is kept without side effects:
    // no box, nothing written to the settings file. The system log keeps
    // the caller's last error.
    std::string ini = ZOLGetIniFileName(), before, after;
    ASSERT_TRUE(ReadBytes(ini, &before));
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    BoxWatch watch;
    IfChangePathFnV(1);
    SetErrorMessageTypeFnV(1);
    SetVBWndFnV(window, nullptr);
    SetVBWndFnV(nullptr, window);
    SetVBErrorTypeFnV(0);
    SetVBErrorTypeFnV(1);
    SetVBWndFnV(nullptr, nullptr);
    SetErrorMessageTypeFnV(0);
    DWORD error = 1234;
    SetLastError(error);
    SysLogMainEx("E", 60155, "labeller 1: reader error", "P");
    EXPECT_EQ(GetLastError(), error);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    ASSERT_TRUE(ReadBytes(ini, &after));
    EXPECT_EQ(after, before);
    DestroyWindow(window);
}

TEST(LabellerResources, TextsComeFromTheResourceLibrary)
{
    char buf[512];
    EXPECT_EQ(LoadStringFnI(MSG_NO_MEMORY, buf, sizeof buf), (int)ResText(MSG_NO_MEMORY).size());
    EXPECT_EQ(std::string(buf), ResText(MSG_NO_MEMORY));
    int n = LoadStringFnI(MSG_NO_MEMORY, buf, 4);
    EXPECT_LT(n, 4);
    EXPECT_EQ((int)strlen(buf), n);
    // Id 2 has no text (1 is the engine's general message).
    EXPECT_EQ(LoadStringFnI(2, buf, sizeof buf), 0);

    // A dialog of the template whose texts were changed gets them back.
    HWND dlg = CreateDialogParamA(GetLibResInstance(), "DIALOG_WAIT", nullptr, SilentDialog, 0);
    ASSERT_NE(dlg, nullptr);
    std::string original = WindowText(GetDlgItem(dlg, 8950));
    SetDlgItemTextA(dlg, 8950, "changed");
    SetWindowTextA(dlg, "changed");
    LoadDialogItemsFnV("DIALOG_WAIT", dlg);
    EXPECT_EQ(WindowText(GetDlgItem(dlg, 8950)), original);
    EXPECT_NE(WindowText(dlg), "changed");
    // An unknown template changes nothing.
    SetDlgItemTextA(dlg, 8950, "kept");
    LoadDialogItemsFnV("NO_SUCH_DIALOG", dlg);
    EXPECT_EQ(WindowText(GetDlgItem(dlg, 8950)), "kept");
    DestroyWindow(dlg);
}

// A host dialog that takes its texts from the resource library in its
// WM_INITDIALOG, as the history list does, while the n-th allocation of the
// library from the call on fails. Run in a child process of this program
// (LabellerResources.DISABLED_DialogTextsWithoutMemoryInChild): nothing of
// the host's can catch what the library would throw there, and the process
// would end.
namespace {

INT_PTR CALLBACK RetextOnInit(HWND dlg, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG) return FALSE;
    SetWindowTextA(dlg, "the host's title");
    SetDlgItemTextA(dlg, 8950, "the host's text");
    LoadDialogItemsFnV("DIALOG_WAIT", dlg);
    return TRUE;
}

}  // namespace

TEST(LabellerResources, DISABLED_DialogTextsWithoutMemoryInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ModuleAllocFailure fail(LIB_DLL_NAME);
    ASSERT_TRUE(fail.ok()) << LIB_DLL_NAME << " imports no malloc that can be replaced";
    HWND plain = CreateDialogParamA(GetLibResInstance(), "DIALOG_WAIT", nullptr, SilentDialog, 0);
    ASSERT_NE(plain, nullptr);
    const std::string title = WindowText(plain);
    DestroyWindow(plain);
    // The library's only calls while the dialog is made are those of the
    // host's WM_INITDIALOG.
    SweepAllocations(fail, {{"LoadDialogItemsFnV in a host's WM_INITDIALOG", nullptr, [&] {
                                 HWND dlg = CreateDialogParamA(GetLibResInstance(), "DIALOG_WAIT", nullptr,
                                                               RetextOnInit, 0);
                                 EXPECT_NE(dlg, nullptr);
                                 const std::string shownTitle = WindowText(dlg),
                                                   shownText = WindowText(GetDlgItem(dlg, 8950));
                                 DestroyWindow(dlg);
                                 if (shownTitle == "the host's title") {
                                     EXPECT_EQ(shownText, "the host's text") << "texts in part";
                                     return false;
                                 }
                                 // With every allocation had, the resource library's texts.
                                 EXPECT_EQ(shownTitle, title);
                                 EXPECT_EQ(shownText, "");
                                 return true;
                             }}});
}

// A dialog whose texts cannot be had for want of memory keeps the ones it
// has, and the host goes on.
TEST(LabellerResources, AFailedAllocationLeavesADialogItsTexts)
{
    EXPECT_TRUE(ChildTestPasses("LabellerResources.DISABLED_DialogTextsWithoutMemoryInChild"));
}

#else

// The other builds have no era name among their static texts.
TEST(LabellerForms, NoEraNameOutsideTheLabellerBuild)
{
    char era[8];
    EXPECT_EQ(GetSpecialStringExFnSW(era, sizeof era, 25, TQ_CHARSET_SHIFTJIS), 0);
    EXPECT_EQ(GetStaticStringExFnPUB(25, TQ_CHARSET_SHIFTJIS), nullptr);
}

#endif
