// Loading format files into labeller records: the header checks with their
// messages in order, the item-table fix-up, counters, totals, bands, the
// pre-print buffer, embedded pictures and sub-formats.
#include "host.h"
#include "valuebuffers.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "fmtcompare.h"
#include "fmtfixture.h"
#include "fmtload.h"
#include "subfmt.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// The message ids a load can show. MessageIds reports the watched boxes against this list, and the
// expected lists below use -1 for the box with the system's error text.
const std::vector<int> kLoadIds = {
    IDS_QVE_FMT_LOAD_FAILED, IDS_QVE_FMT_BROKEN, IDS_QVE_FMT_VERSION1, IDS_QVE_FMT_VERSION2,
    IDS_QVE_DATA_TOO_LARGE, IDS_QVE_TOO_MANY_ITEMS, IDS_QVE_WRONG_PRINTER, IDS_QVE_WIDTH_RANGE,
    IDS_QVE_LENGTH_RANGE, IDS_QVE_NO_PREPRINT, IDS_QVE_WIDTH_RANGE_4IN, IDS_QVE_LENGTH_RANGE_4IN,
    IDS_QVE_PREPRINT_RANGE, IDS_QVE_SIDE84_RANGE, IDS_QVE_LOOKUP_KEY_HIGH, IDS_QVE_MACHINE_REFUSED,
    IDS_QVE_SUBFMT_NESTED, IDS_QVE_PICTURE_TEMP};

const char *Ini() { return ZOLGetIniFileName(); }

// A null value deletes a key, so each test starts with no four-inch mode, no machine setting and
// no default format name.
void ClearLoadSettings()
{
    WritePrivateProfileStringA("Print Condition", "4INCH", nullptr, Ini());
    WritePrivateProfileStringA("Print Condition", "Machine", nullptr, Ini());
    WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", nullptr, Ini());
}

// A loadable label: 40 x 60 mm for the 200-dpi labeller, marker set.
FmtBytes Label(unsigned type = PRT_TYPE_LM510_200)
{
    // Version '3' at byte 1 is the accepted one, with width 400 at 36 and length 600 at 38. The
    // 0xFF at 884 marks an item table already fixed up, so loading does not rewrite the file.
    FmtBytes f('3', type);
    PutU16(f.header, 36, 400);
    PutU16(f.header, 38, 600);
    PutU16(f.header, 86, 0xFFFF);
    f.header[884] = (char)0xFF;
    return f;
}

// A text body: a zeroed fixed part with x at 4, y at 6 and the direction at 46, then the value and
// its NUL.
std::string Text(int x, int y, const std::string &value = "", unsigned direction = 0)
{
    std::string b(TEXT_ITEM_SIZE, '\0');
    PutU16(b, 4, (unsigned)x);
    PutU16(b, 6, (unsigned)y);
    PutU16(b, 46, direction);
    return b + value + std::string(1, '\0');
}

// A copying item's body: the fixed part, then the 1-based number of the item copied, padded to
// twelve bytes past the fixed part.
std::string Refs(unsigned n)
{
    std::string b(TEXT_ITEM_SIZE, '\0');
    PutU16(b, TEXT_ITEM_SIZE, n);
    b.resize(TEXT_ITEM_SIZE + 12, '\0');
    return b;
}

// Loads run at density 80, so a label 400 units wide is 320 dots. No driver is bound at the start,
// and each test begins with a record not yet loaded.
class FmtLoad : public testing::Test {
protected:
    void SetUp() override
    {
        ClearLoadSettings();
        UnbindPrinterDriverFnBL(&g_Driver);
        savedB_ = g_PrintDataB;
        g_PrintDataB.wDensity = 80;
        r = NewTestRecord();
        r->IsLoaded = 0;
    }
    void TearDown() override
    {
        UnbindPrinterDriverFnBL(&g_Driver);
        g_PrintDataB = savedB_;
        ClearLoadSettings();
    }
    // Writes the bytes as name and loads them into r, with the messages.
    int Load(const std::string &name, const std::string &bytes, std::vector<int> *messages = nullptr)
    {
        std::string path = dir.file(name);
        if (!bytes.empty()) {
            EXPECT_TRUE(WriteBytes(path, bytes));
        }
        BoxWatch watch;
        int got = OpenFormatFnSW(r.get(), path.c_str());
        if (messages)
            *messages = MessageIds(watch, kLoadIds);
        else
            EXPECT_TRUE(watch.seen.empty()) << name << ": " << Describe(watch);
        return got;
    }

    ScratchDir dir{"fmtload"};
    RecordPtr r;
    FakeDriver fake;

private:
    PrPrintDataSt savedB_;
};

// One header check. edit changes the builder, while patch changes the finished bytes, for fields
// the builder would otherwise keep consistent. fourInch is the 4INCH value, with null deleting it,
// and want lists the boxes in order.
struct Refusal {
    const char *name;
    std::function<void(FmtBytes &)> edit;          // on the builder
    std::function<void(std::string &)> patch;      // on the bytes
    const char *fourInch;
    std::vector<int> want;                         // empty: loads
};

TEST_F(FmtLoad, HeadersAreCheckedWithTheirMessagesInOrder)
{
    // Makes an edit that writes one header word.
    auto u16 = [](size_t at, unsigned v) { return [=](FmtBytes &f) { PutU16(f.header, at, v); }; };
    auto none = [](FmtBytes &) {};
    auto same = [](std::string &) {};
    const int failed = IDS_QVE_FMT_LOAD_FAILED;
    // The pairs show the limits. Data of 0x20000 bytes passes and one byte more fails. Widths 200
    // to 800 and lengths up to 2000 pass, or in four-inch mode widths up to 1060 and lengths up to
    // 1500. The value at 82 passes from 0 to 990, and 0xFFFF reads as -1. Each refusal is followed
    // by IDS_QVE_FMT_LOAD_FAILED.
    Refusal cases[] = {
        {"good", none, same, nullptr, {}},
        {"total size one more", none, [](std::string &b) { PutU32(b, 4, GetU32(b, 4) + 1); }, nullptr,
         {IDS_QVE_FMT_BROKEN, failed}},
        {"not a format", [](FmtBytes &f) { f.header[0] = 'D'; }, same, nullptr, {IDS_QVE_FMT_BROKEN, failed}},
        {"version 1", [](FmtBytes &f) { f.header[1] = '1'; }, same, nullptr, {IDS_QVE_FMT_VERSION1, failed}},
        {"version 2", [](FmtBytes &f) { f.header[1] = '2'; }, same, nullptr, {IDS_QVE_FMT_VERSION2, failed}},
        {"version 4", [](FmtBytes &f) { f.header[1] = '4'; }, same, nullptr, {IDS_QVE_FMT_BROKEN, failed}},
        {"data size 0x20000", [](FmtBytes &f) { f.Item(ITEM_KIND_TEXT, std::string(0x20000, '\0')); }, same,
         nullptr, {}},
        {"data size 0x20001", none,
         [](std::string &b) {
             // The total at 4 is 1024 header bytes plus the data size at 32. Raising both keeps
             // the total consistent, so the data size is refused rather than the file being called
             // broken.
             PutU32(b, 32, 0x20001);
             PutU32(b, 4, 1024 + 0x20001);
         },
         nullptr, {IDS_QVE_DATA_TOO_LARGE, failed}},
        {"a thousand items", none,
         [](std::string &b) {
             // Each item takes 16 bytes of table, so the count at 2 and the total grow together
             // and only the item count is refused.
             PutU16(b, 2, 1000);
             PutU32(b, 4, 1024 + 16000);
         },
         nullptr, {IDS_QVE_TOO_MANY_ITEMS, failed}},
        {"width 200", u16(36, 200), same, nullptr, {}},
        {"width 800", u16(36, 800), same, nullptr, {}},
        {"width 199", u16(36, 199), same, nullptr, {IDS_QVE_WIDTH_RANGE, failed}},
        {"width 801", u16(36, 801), same, nullptr, {IDS_QVE_WIDTH_RANGE, failed}},
        {"length 2000", u16(38, 2000), same, nullptr, {}},
        {"length 2001", u16(38, 2001), same, nullptr, {IDS_QVE_LENGTH_RANGE, failed}},
        {"four inch width 1060", u16(36, 1060), same, "1", {}},
        {"four inch width 1061", u16(36, 1061), same, "1", {IDS_QVE_WIDTH_RANGE_4IN, failed}},
        {"four inch length 1500", u16(38, 1500), same, "1", {}},
        {"four inch length 1501", u16(38, 1501), same, "1", {IDS_QVE_LENGTH_RANGE_4IN, failed}},
        {"pre-print 990", u16(82, 990), same, nullptr, {}},
        {"pre-print 991", u16(82, 991), same, nullptr, {IDS_QVE_PREPRINT_RANGE, failed}},
        {"pre-print -1", u16(82, 0xFFFF), same, nullptr, {IDS_QVE_PREPRINT_RANGE, failed}},
        {"value at 84 is 991", u16(84, 991), same, nullptr, {IDS_QVE_SIDE84_RANGE, failed}},
        {"body beyond the data", [](FmtBytes &f) { f.Item(ITEM_KIND_TEXT, Text(0, 0, "A")); },
         [](std::string &b) { PutU32(b, 1024 + 8, 2); }, nullptr, {IDS_QVE_FMT_BROKEN, failed}},
        {"look-up with a second key above 255",
         [](FmtBytes &f) {
             // A look-up body reaching to the database path, with the words 1 and 0x100 just after
             // the fixed part.
             std::string body(LOOKUP_AT_DBPATH + 1, '\0');
             PutU16(body, TEXT_ITEM_SIZE, 1);
             PutU16(body, TEXT_ITEM_SIZE + 2, 0x100);
             f.Item(ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, body);
         },
         same, nullptr, {IDS_QVE_LOOKUP_KEY_HIGH, failed}},
    };
    for (auto &c : cases) {
        // Set for each case, since the four-inch limits apply only while the key is set.
        WritePrivateProfileStringA("Print Condition", "4INCH", c.fourInch, Ini());
        r = NewTestRecord();
        r->IsLoaded = 0;
        FmtBytes f = Label();
        c.edit(f);
        std::string bytes = f.Bytes();
        c.patch(bytes);
        std::vector<int> seen;
        int got = Load("check.fmt", bytes, &seen);
        EXPECT_EQ(seen, c.want) << c.name;
        // A load either returns 0 and sets IsLoaded, or returns -1 and leaves IsLoaded and FmtPath
        // cleared.
        EXPECT_EQ(got, c.want.empty() ? 0 : -1) << c.name;
        EXPECT_EQ(r->IsLoaded, c.want.empty() ? 1u : 0u) << c.name;
        EXPECT_EQ(r->FmtPath[0] != 0, c.want.empty()) << c.name << ": the path is cleared on failure";
    }
}

TEST_F(FmtLoad, TheBoundDriversTypeDecides)
{
    ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
    // The bound driver's type must match the format's, except for the file named as the default
    // format. With driver type 263 reporting line-less pre-print, the format needs a nonzero value
    // at 82.
    struct { unsigned driver, format; bool isDefault; char prePrint; int side82; std::vector<int> want; } cases[] = {
        {257, 257, false, '0', 0, {}},
        {257, 262, false, '0', 0, {IDS_QVE_WRONG_PRINTER, IDS_QVE_FMT_LOAD_FAILED}},
        {257, 263, false, '0', 0, {IDS_QVE_WRONG_PRINTER, IDS_QVE_FMT_LOAD_FAILED}},
        {257, 262, true, '0', 0, {}},
        {262, 262, false, '0', 0, {}},
        {262, 257, false, '0', 0, {IDS_QVE_WRONG_PRINTER, IDS_QVE_FMT_LOAD_FAILED}},
        {263, 263, false, '1', 0, {IDS_QVE_NO_PREPRINT, IDS_QVE_FMT_LOAD_FAILED}},
        {263, 263, false, '1', 100, {}},
        {263, 263, false, '0', 0, {}},
    };
    for (auto &c : cases) {
        // The fake answers the driver's type and pre-print queries with this case's values.
        fake.SetResult("QvPrGetPrintType", (int)c.driver);
        fake.SetResult("QvPrGetLineLessPrePrint", c.prePrint);
        std::string path = dir.file("typed.fmt");
        // The default name is this very file, or the key is deleted.
        WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", c.isDefault ? path.c_str() : nullptr, Ini());
        FmtBytes f = Label(c.format);
        PutU16(f.header, 82, (unsigned)c.side82);
        r = NewTestRecord();
        std::vector<int> seen;
        EXPECT_EQ(Load("typed.fmt", f.Bytes(), &seen), c.want.empty() ? 0 : -1) << c.driver << "/" << c.format;
        EXPECT_EQ(seen, c.want) << c.driver << "/" << c.format;
    }
}

TEST_F(FmtLoad, TheMachineCheckRefusesAloneAndIsNoted)
{
    // The flags at 870, the Machine setting and labeller 2's cassette mode decide together. A
    // format named as the default is not refused.
    struct { unsigned flags; const char *machine; bool cassette, isDefault, refused; } cases[] = {
        {1, "1", false, false, true},  {2, "100", false, false, true}, {3, "0", true, false, true},
        {1, "0", false, false, false}, {0, "1", true, false, false},   {1, "1", false, true, false},
    };
    for (auto &c : cases) {
        std::string path = dir.file("machine.fmt");
        WritePrivateProfileStringA("Print Condition", "Machine", c.machine, Ini());
        WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", c.isDefault ? path.c_str() : nullptr, Ini());
        g_Engine.CassetteMode[2] = c.cassette;
        FmtBytes f = Label();
        PutU16(f.header, 870, c.flags);
        r = NewTestRecord();
        r->LabellerIndex = 2;
        std::vector<int> seen;
        int got = Load("machine.fmt", f.Bytes(), &seen);
        EXPECT_EQ(got, c.refused ? -1 : 0) << c.flags << c.machine;
        // A refusal shows its own box alone, without the general failure box, sets
        // FmtMachineRefused and leaves FmtFolder empty.
        EXPECT_EQ(FmtMachineRefused, c.refused ? 1u : 0u) << c.flags << c.machine;
        EXPECT_EQ(seen, c.refused ? std::vector<int>{IDS_QVE_MACHINE_REFUSED} : std::vector<int>{});
        EXPECT_EQ(r->FmtFolder[0] != 0, !c.refused);
    }
    // Cassette mode is global engine state, so it is put back for later tests.
    g_Engine.CassetteMode[2] = FALSE;
}

TEST_F(FmtLoad, AMissingFormatIsReportedAndNotCreated)
{
    std::vector<int> seen;
    // With no bytes and no file, the open reports the system's error text, then the failure box,
    // and must not create the file.
    EXPECT_EQ(Load("none.fmt", "", &seen), -1);
    // The system's text with the name, then 40015.
    EXPECT_EQ(seen, (std::vector<int>{-1, IDS_QVE_FMT_LOAD_FAILED}));
    EXPECT_FALSE(FileExists(dir.file("none.fmt")));
    // A path too long for the record is refused before anything.
    std::string longPath(300, 'a');
    // Boxes are caught here but not checked; only the return value and the empty path are.
    BoxWatch watch;
    EXPECT_EQ(OpenFormatFnSW(r.get(), longPath.c_str()), -1);
    EXPECT_EQ(r->FmtPath[0], '\0');
}

TEST_F(FmtLoad, TheItemTableIsFixedUpOnceAndNeverInAReadOnlyFile)
{
    FmtBytes f = Label();
    // A zero marker asks for the fix-up. A join item's raw low bit 1 becomes all five bits, 0x1F,
    // and 0x1E becomes none. Items that are not joins keep their bits.
    f.header[884] = 0;
    f.Item(ITEM_KIND_TEXT | ITEM_SRC_JOIN, Refs(1), ITEM_FLAG_PRINT | 1);    // raw bit: all five
    f.Item(ITEM_KIND_TEXT | ITEM_SRC_JOIN, Refs(1), ITEM_FLAG_PRINT | 0x1E); // none
    f.Item(ITEM_KIND_TEXT, Text(0, 0, "A"), ITEM_FLAG_PRINT | 0x1E);         // not a join
    std::string path = dir.file("fix.fmt");
    ASSERT_EQ(Load("fix.fmt", f.Bytes()), 0);
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    // The fixed table and the 0xFF marker are written back to the file. Table entries are 16 bytes
    // each from 1024, with flags at +2.
    EXPECT_EQ((unsigned char)after[884], 0xFF);
    EXPECT_EQ(GetU16(after, 1024 + 2), ITEM_FLAG_PRINT | 0x1F);
    EXPECT_EQ(GetU16(after, 1024 + 16 + 2), ITEM_FLAG_PRINT);
    EXPECT_EQ(GetU16(after, 1024 + 32 + 2), ITEM_FLAG_PRINT | 0x1E);
    EXPECT_EQ(r->Items[1].wFlags, ITEM_FLAG_PRINT);

    // With the marker set, a table in the old form stays as it is.
    PutU16(after, 1024 + 2, ITEM_FLAG_PRINT | 1);
    ASSERT_TRUE(WriteBytes(path, after));
    // With the marker already 0xFF, the raw flag loads as it is and the file is not rewritten.
    ASSERT_EQ(Load("fix.fmt", ""), 0);
    EXPECT_EQ(r->Items[0].wFlags, ITEM_FLAG_PRINT | 1);
    std::string again;
    ASSERT_TRUE(ReadBytes(path, &again));
    EXPECT_EQ(again, after);

    // A read-only format loads fixed up, and its file keeps every byte.
    std::string ro = dir.file("ro.fmt"), original = f.Bytes();
    ASSERT_TRUE(WriteBytes(ro, original));
    ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    // A read-only file is fixed up only in memory, with the record's marker set, and its bytes
    // stay as written.
    EXPECT_EQ(Load("ro.fmt", ""), 0);
    EXPECT_EQ(r->Items[0].wFlags, ITEM_FLAG_PRINT | 0x1F);
    EXPECT_EQ(r->Items[1].wFlags, ITEM_FLAG_PRINT);
    EXPECT_EQ(r->Header.bJoinMark, 0xFF);
    std::string kept;
    ASSERT_TRUE(ReadBytes(ro, &kept));
    EXPECT_EQ(kept, original);
    // Made writable again, since a read-only file cannot be deleted when the scratch folder is
    // cleared.
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FmtLoad, CountersTotalsAndQuantitiesAreNoted)
{
    FmtBytes f = Label();
    // The factors lie at 72 and 74, and a zero X factor loads as 1.
    PutU16(f.header, 72, 0);
    PutU16(f.header, 74, 3);
    std::string fromItem = Text(0, 0);
    // Byte 68 set to 1 makes the quantity item take its quantity from an item.
    fromItem[68] = 1;
    // A counter's subtype is in its low flag bits. Subtypes 2 and 6 are marked used, and 9 lies
    // past the table and is passed over.
    f.Item(ITEM_KIND_COUNTER, Text(0, 0), ITEM_FLAG_PRINT | 2);
    f.Item(ITEM_KIND_COUNTER, Text(0, 0), ITEM_FLAG_PRINT | 6);
    f.Item(ITEM_KIND_COUNTER, Text(0, 0), ITEM_FLAG_PRINT | 9);   // no such subtype
    for (int t = 0; t < 17; t++)
        f.Item(ITEM_KIND_TOTAL, Text(0, 0));
    f.Item(ITEM_KIND_QUANTITY, fromItem);
    // The rotation kept before loading becomes the record's rotation.
    r->SavedRotation = 3;
    ASSERT_EQ(Load("count.fmt", f.Bytes()), 0);
    std::vector<uint32_t> used(r->CounterUsed, r->CounterUsed + MAC_COUNTER_SUBTYPES);
    EXPECT_EQ(used, (std::vector<uint32_t>{0, 0, 1, 0, 0, 0, 1}));
    // Totals index items from 0. The three counters come first, so the first total is item 3 and
    // the sixteenth is item 18, and the 21 items end at EndItem 21.
    EXPECT_EQ(r->TotalCount, MAC_TOTALS_MAX) << "the seventeenth total is not remembered";
    EXPECT_EQ(r->Totals[0].wItem, 3);
    EXPECT_EQ(r->Totals[15].wItem, 18);
    EXPECT_EQ(r->QtyFromItem, 1u);
    EXPECT_EQ(r->DbPrintQty, -1);
    EXPECT_EQ(r->Rotation, 3);
    EXPECT_EQ(r->Header.wFactorX, 1) << "a factor of 0 counts as 1";
    EXPECT_EQ(r->Header.wFactorY, 3);
    EXPECT_EQ(r->EndItem, 21);
    // Every counter snapshot starts at -1.
    EXPECT_EQ(r->CounterSnapshots[0][0], -1);
    EXPECT_EQ(r->CounterSnapshots[1][MAC_SNAPSHOTS - 1], -1);
}

TEST_F(FmtLoad, BandsAndThePrePrintBuffer)
{
    FmtBytes f = Label(PRT_TYPE_LM510LL);
    // Pre-print height 100 at 82 with the area flag at 960. Band tops lie at 964 and bottoms at
    // 976, two bytes each, with a direction byte for each band from 988.
    PutU16(f.header, 82, 100);
    f.header[960] = 1;
    PutU16(f.header, 964 + 2, 50);    // band 1: 5 to 12 mm, counted up
    PutU16(f.header, 976 + 2, 120);
    f.header[988 + 1] = 1;
    // Band 4 has a top but a bottom of 0, so it is not turned on and its top loads as 0.
    PutU16(f.header, 964 + 8, 300);   // band 4: bottom 0, not on
    ASSERT_EQ(Load("bands.fmt", f.Bytes()), 0);
    std::vector<uint32_t> on(r->BandOn, r->BandOn + MAC_BANDS);
    EXPECT_EQ(on, (std::vector<uint32_t>{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r->BandTop[1], 50);
    EXPECT_EQ(r->BandBottom[1], 120);
    EXPECT_EQ(r->BandDir[1], 1);
    EXPECT_EQ(r->BandTop[4], 0);
    // 400 units = 320 dots: rows of 20 words; 100 units = 80 rows.
    EXPECT_EQ(r->PrePrintSize, 80u * 40u);
    // The area sits at the label's foot: 600 units are 480 dots, so its rows run from 480 - 80 =
    // 400 to 480.
    EXPECT_EQ(r->PrePrintTop, 480 - 80);
    EXPECT_EQ(r->PrePrintBottom, 480);
    EXPECT_EQ(r->PrePrintRight, 320);
    ASSERT_NE(r->PrePrintBuf, nullptr);

    // A format without a pre-print area frees it.
    ASSERT_EQ(Load("plain.fmt", Label().Bytes()), 0);
    EXPECT_EQ(r->PrePrintBuf, nullptr);
    EXPECT_EQ(r->PrePrintSize, 0u);
    EXPECT_EQ(r->BandOn[1], 0u);
}

// A fixed image item whose picture is embedded (or not).
std::string Picture(bool embedded)
{
    // An image body with the embedded flag in byte 0 and a path at IMAGE_AT_PATH, with room for a
    // path of MAX_PATH.
    std::string b(IMAGE_ITEM_SIZE + MAX_PATH, '\0');
    b[0] = embedded ? IMF_EMBEDDED : 0;
    PutText(b, IMAGE_AT_PATH, "designer.bmp");
    return b;
}

std::string PathOf(MacRecSt *r, int i)
{
    // The NUL-terminated path in the loaded item's data, which loading replaces with a temporary
    // file name for an embedded picture.
    return std::string((const char *)r->GetItemDataFnP(i) + IMAGE_AT_PATH);
}

TEST_F(FmtLoad, EmbeddedPicturesGetFilesOfTheirOwn)
{
    // Pictures made by Pillow beside the test program, when its outside
    // step ran; small stand-ins otherwise.
    std::string first, second;
    if (!ReadBytes(ProgramFolder() + "pictures_in\\embed_1.bmp", &first))
        first = std::string("BM") + std::string(60, 'x');
    if (!ReadBytes(ProgramFolder() + "pictures_in\\embed_2.bmp", &second))
        second = std::string("BM") + std::string(99, 'y');
    FmtBytes f = Label();
    // Blocks go in order to the fixed, embedded image items, so items 0, 4 and 5 take the three
    // blocks. Item 2 is not embedded and item 3 is not fixed, so both keep the designer's path.
    f.Item(ITEM_KIND_IMAGE, Picture(true));
    f.Item(ITEM_KIND_TEXT, Text(0, 0, "T"));
    f.Item(ITEM_KIND_IMAGE, Picture(false));
    f.Item(ITEM_KIND_IMAGE | ITEM_SRC_ITEM, Picture(true));   // not fixed: no block
    f.Item(ITEM_KIND_IMAGE, Picture(true));
    f.Item(ITEM_KIND_IMAGE, Picture(true));                   // an empty block
    f.pictures = {first, second, ""};
    ASSERT_EQ(Load("pictures.fmt", f.Bytes()), 0);
    std::string a = PathOf(r.get(), 0), b = PathOf(r.get(), 4), c = PathOf(r.get(), 5);
    EXPECT_EQ(PathOf(r.get(), 2), "designer.bmp");
    EXPECT_EQ(PathOf(r.get(), 3), "designer.bmp");
    // Each stored picture is a file under the temporary path whose name starts with "BMR".
    for (const std::string &p : {a, b, c}) {
        std::string name = p.substr(p.rfind('\\') + 1);
        EXPECT_EQ(name.compare(0, 3, "BMR"), 0) << p;
        EXPECT_EQ(p.compare(0, strlen(GetTempPathFnPUB()), GetTempPathFnPUB()), 0) << p;
    }
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    std::string got;
    ASSERT_TRUE(ReadBytes(a, &got));
    EXPECT_EQ(got, first);
    ASSERT_TRUE(ReadBytes(b, &got));
    EXPECT_EQ(got, second);
    // The third block is empty. Item 5 still gets a name, but no file is written.
    EXPECT_FALSE(FileExists(c)) << "an empty block leaves no file";
    // For the outside check: the pictures as the load left them.
    if (ReadBytes(a, &got))
        WriteBytes(ProgramFolder() + "embed_1_loaded.bmp", got);
    if (ReadBytes(b, &got))
        WriteBytes(ProgramFolder() + "embed_2_loaded.bmp", got);

    // The same format in a second record: names of its own.
    RecordPtr other = NewTestRecord();
    {
        BoxWatch watch;
        // A second record loading the same file writes copies of its own, and the first record's
        // file stays.
        ASSERT_EQ(OpenFormatFnSW(other.get(), dir.file("pictures.fmt").c_str()), 0) << Describe(watch);
    }
    EXPECT_NE(PathOf(other.get(), 0), a);
    EXPECT_TRUE(FileExists(a));

    // Loading again gives up the old files; closing the format too.
    ASSERT_EQ(Load("pictures.fmt", ""), 0);
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    std::string again = PathOf(r.get(), 0);
    EXPECT_TRUE(FileExists(again));
    r->ResetRecordFnV();
    EXPECT_FALSE(FileExists(again));
    std::string others = PathOf(other.get(), 0);
    other.reset();
    EXPECT_FALSE(FileExists(others));

    // A block cut short fails the load.
    std::string cut = f.Bytes();
    // Cutting ten bytes leaves the last block shorter than its stated length.
    cut.resize(cut.size() - 10);
    std::vector<int> seen;
    EXPECT_EQ(Load("cut.fmt", cut, &seen), -1);
    EXPECT_EQ(seen, (std::vector<int>{-1, IDS_QVE_FMT_LOAD_FAILED})) << "the library's read error, then 40015";
}

TEST_F(FmtLoad, APictureThatCannotBeStoredIsPassedOver)
{
    // The first item's path area cannot take a temporary name: its bytes
    // are passed over and the second picture still lines up.
    FmtBytes f = Label();
    // The body ends four bytes past the fixed part, too short to take a temporary file name.
    std::string tiny(IMAGE_ITEM_SIZE + 4, '\0');
    tiny[0] = IMF_EMBEDDED;
    f.Item(ITEM_KIND_IMAGE, tiny);
    f.Item(ITEM_KIND_IMAGE, Picture(true));
    f.pictures = {"first", "second"};
    std::vector<int> seen;
    // The load succeeds with one box, and the skipped block is still read past, so item 1 gets
    // "second".
    ASSERT_EQ(Load("tiny.fmt", f.Bytes(), &seen), 0);
    EXPECT_EQ(seen, std::vector<int>{IDS_QVE_PICTURE_TEMP});
    std::string got;
    ASSERT_TRUE(ReadBytes(PathOf(r.get(), 1), &got));
    EXPECT_EQ(got, "second");
}

TEST_F(FmtLoad, APictureBlockRunningPastTheFileIsRefused)
{
    // A block whose length runs past the file, by one byte or by any
    // length up to 0xFFFFFFFF, fails the load with the library's read
    // error as a block cut short does; the file stays as it was. So does a
    // block that cannot be stored and is passed over, whether a block
    // follows or it is the file's last.
    FmtBytes f = Label();
    // Each block is a 4-byte length followed by its bytes.
    f.Item(ITEM_KIND_IMAGE, Picture(true));
    f.pictures = {std::string(822, 'p')};
    const std::string good = f.Bytes();
    std::string tiny(IMAGE_ITEM_SIZE + 4, '\0');
    tiny[0] = IMF_EMBEDDED;
    FmtBytes g = Label();
    g.Item(ITEM_KIND_IMAGE, tiny);
    g.Item(ITEM_KIND_IMAGE, Picture(true));
    g.pictures = {std::string(822, 'p'), "second"};
    const std::string passedOver = g.Bytes();
    FmtBytes last = Label();
    last.Item(ITEM_KIND_IMAGE, tiny);
    last.pictures = {std::string(822, 'p')};
    const std::string lastPassedOver = last.Bytes();
    // In good, the only block's length lies just before its 822 bytes. In passedOver, a 6-byte
    // block with its own length follows, so the first length lies 6 + 4 + 822 + 4 bytes from the
    // end.
    struct {
        const std::string &file;
        size_t at;   // where the first block's length lies
        std::vector<int> want;
    } formats[] = {
        {good, good.size() - 822 - 4, {-1, IDS_QVE_FMT_LOAD_FAILED}},
        {passedOver, passedOver.size() - 6 - 4 - 822 - 4, {IDS_QVE_PICTURE_TEMP, IDS_QVE_FMT_LOAD_FAILED}},
        {lastPassedOver, lastPassedOver.size() - 822 - 4, {IDS_QVE_PICTURE_TEMP, IDS_QVE_FMT_LOAD_FAILED}},
    };
    for (auto &k : formats)
        for (uint32_t length : {(uint32_t)(k.file.size() - k.at - 4 + 1), 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            std::string bytes = k.file;
            PutU32(bytes, k.at, length);
            std::vector<int> seen;
            // When a skipped block runs past the end, the load shows the picture box and then the
            // failure box, with no read error.
            EXPECT_EQ(Load("past.fmt", bytes, &seen), -1) << std::hex << length;
            EXPECT_EQ(seen, k.want) << std::hex << length;
            std::string after;
            ASSERT_TRUE(ReadBytes(dir.file("past.fmt"), &after));
            // A failed load writes nothing back to the file.
            EXPECT_EQ(after, bytes) << "the file unchanged";
        }
}

TEST_F(FmtLoad, AnotherFormatIsComparedBySizeAndLayout)
{
    FmtBytes mine = Label();
    // 800 x 1200 units, shown as 80.0 and 120.0 in the text.
    PutU16(mine.header, 36, 800);
    PutU16(mine.header, 38, 1200);
    ASSERT_EQ(Load("mine.fmt", mine.Bytes()), 0);
    // The words at 38, 76, 74 and 84 are compared, and a difference in any of them returns 1.
    struct { const char *name; size_t at; unsigned value; int want; } cases[] = {
        {"same", 36, 800, 0},
        {"shorter", 38, 1000, 1},
        {"item x offset", 76, 5, 1},
        {"y factor", 74, 2, 1},
        {"value at 84", 84, 3, 1},
    };
    for (auto &c : cases) {
        FmtBytes other = mine;
        PutU16(other.header, c.at, c.value);
        ASSERT_TRUE(WriteBytes(dir.file("other.fmt"), other.Bytes()));
        char text[FMT_COMPARE_TEXT_SIZE + 1];
        // Filled with 'Z', so a text left without its NUL shows as full length in the strnlen
        // below.
        memset(text, 'Z', sizeof text);
        BoxWatch watch;
        EXPECT_EQ(CompareFormatSizeFnSW(r.get(), dir.file("other.fmt").c_str(), text), c.want) << c.name;
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        if (c.want != 1)
            continue;
        std::string shown(text, strnlen(text, sizeof text));
        EXPECT_LT(shown.size(), (size_t)FMT_COMPARE_TEXT_SIZE) << c.name;
        // With 1000 written at 38 the other length reads 100.0; otherwise it is still 120.0.
        std::string wantLength = c.at == 38 ? "100.0" : "120.0";
        EXPECT_NE(shown.find("80.0"), std::string::npos) << shown;
        // The width comes before the length, lines break with CR LF, and no backslash appears.
        EXPECT_LT(shown.find("80.0"), shown.find(wantLength)) << "width first: " << shown;
        EXPECT_NE(shown.find("\r\n"), std::string::npos) << shown;
        EXPECT_EQ(shown.find('\\'), std::string::npos) << shown;
    }
    // The record itself keeps its format.
    EXPECT_EQ(r->Header.wLabelLength, 1200);
    EXPECT_STREQ(r->FmtPath, dir.file("mine.fmt").c_str());

    std::vector<int> seen;
    {
        BoxWatch watch;
        char text[FMT_COMPARE_TEXT_SIZE + 1] = "";
        // A missing other file returns -1 with the same boxes as a failed open.
        EXPECT_EQ(CompareFormatSizeFnSW(r.get(), dir.file("none.fmt").c_str(), text), -1);
        seen = MessageIds(watch, kLoadIds);
    }
    EXPECT_EQ(seen, (std::vector<int>{-1, IDS_QVE_FMT_LOAD_FAILED}));
    // Nothing loaded: equal, and the other file is not even read.
    RecordPtr empty = NewTestRecord();
    char text[FMT_COMPARE_TEXT_SIZE + 1] = "";
    // A record with no format compares equal without opening the other file.
    EXPECT_EQ(CompareFormatSizeFnSW(empty.get(), dir.file("none.fmt").c_str(), text), 0);
}

TEST_F(FmtLoad, ColumnNamesOfADatabaseSlot)
{
    auto column = [&](unsigned slot, const char *name) {
        // Database column items keep their slot in the low flag bits. Slot argument n matches the
        // bits n + 1, so slot 0 finds CODE and PRICE and slot 1 finds NAME.
        PutItem(r.get(), ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 4, Text(0, 0, name), ITEM_FLAG_PRINT | slot);
    };
    column(1, "CODE");
    column(2, "NAME");
    // Flag value 1 on a text that is not a column, which is never listed.
    PutItem(r.get(), ITEM_KIND_TEXT, 4, Text(0, 0, "FIXED"), ITEM_FLAG_PRINT | 1);
    column(1, "PRICE");
    // Names are appended to the text already there, each followed by a comma, and 1 is returned if
    // any was added. A name goes in only if it fits whole with the NUL: in 8 bytes "CODE," fits
    // but "CODE,PRICE," does not. A slot with no columns returns 0 and leaves the text alone.
    struct { int slot; const char *start; size_t size; uint32_t want; const char *text; } cases[] = {
        {0, "", 64, 1, "CODE,PRICE,"},
        {0, "K,", 64, 1, "K,CODE,PRICE,"},
        {1, "", 64, 1, "NAME,"},
        {2, "as it was", 64, 0, "as it was"},
        {0, "", 8, 1, "CODE,"},    // PRICE, does not fit whole
        {3, "", 64, 0, ""},
    };
    for (auto &c : cases) {
        char text[64];
        strcpy(text, c.start);
        EXPECT_EQ(GetDbSlotItemNamesFnBL(r.get(), c.slot, text, c.size), c.want) << c.slot << c.start;
        EXPECT_STREQ(text, c.text) << c.slot << c.start;
    }
}

// ---- sub-formats ------------------------------------------------------------

class SubFormat : public FmtLoad {
protected:
    // A kind-24 item placing path at (x, y) with its turns and tied items.
    static std::string Sub(const std::string &path, int x, int y, unsigned turns = 0,
                           std::initializer_list<unsigned> tied = {})
    {
        // A sub-format body: x at 4, y at 6, the turns at 16 and the tied item numbers as words
        // from 20, then the path and its NUL after SUBFMT_AT_PATH bytes.
        std::string b(SUBFMT_AT_PATH, '\0');
        PutU16(b, 4, (unsigned)x);
        PutU16(b, 6, (unsigned)y);
        PutU16(b, 16, turns);
        size_t at = 20;
        for (unsigned t : tied) {
            PutU16(b, at, t);
            at += 2;
        }
        return b + path + std::string(1, '\0');
    }
    // Signed reads, since turning can move positions below zero.
    static int16_t X(MacRecSt *r, int i) { return (int16_t)GetU16Raw(r, i, 4); }
    static int16_t Y(MacRecSt *r, int i) { return (int16_t)GetU16Raw(r, i, 6); }
    // Copies the two bytes out, so the read need not be aligned.
    static unsigned GetU16Raw(MacRecSt *r, int i, size_t at)
    {
        uint16_t v;
        memcpy(&v, r->GetItemDataFnP(i) + at, 2);
        return v;
    }
    // The 1-based item number a copying item refers to.
    static unsigned Ref(MacRecSt *r, int i) { return GetU16Raw(r, i, TEXT_ITEM_SIZE); }
};

TEST_F(SubFormat, ItemsAreInsertedRenumberedTiedAndMoved)
{
    // The included format: a text at (10, 20), a copy of its item 1, a
    // database column of slot 0 (tied), a second one, a link, a copy of item 2.
    FmtBytes sub = Label();
    // The sub-format's references count from its own first item: its item 2 copies item 1, and its
    // item 6 copies item 2.
    sub.Item(ITEM_KIND_TEXT, Text(10, 20, "S"));
    sub.Item(ITEM_KIND_TEXT | ITEM_SRC_ITEM, Refs(1));
    sub.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, Text(30, 40, "COL"));
    sub.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, Text(30, 40, "COL2"));
    sub.Item(ITEM_KIND_LINK, std::string(34, '\0'));
    sub.Item(ITEM_KIND_TEXT | ITEM_SRC_ITEM, Refs(2));
    ASSERT_TRUE(WriteBytes(dir.file("sub.fmt"), sub.Bytes()));

    // Ten items; item 5 includes the sub-format; item 9 copies item 2 and
    // item 10 copies item 7.
    FmtBytes main = Label();
    for (int k = 1; k <= 4; k++)
        main.Item(ITEM_KIND_TEXT, Text(k, k, "M"));
    // Flags 0, so this kind-24 item has no print flag.
    main.Item(ITEM_KIND_SUBFMT, Sub(dir.file("sub.fmt"), 100, 200, 0, {3, 4}), 0);
    for (int k = 6; k <= 8; k++)
        main.Item(ITEM_KIND_TEXT, Text(k, k, "M"));
    main.Item(ITEM_KIND_TEXT | ITEM_SRC_ITEM, Refs(2));
    main.Item(ITEM_KIND_TEXT | ITEM_SRC_ITEM, Refs(7));
    ASSERT_EQ(Load("main.fmt", main.Bytes()), 0);

    // Six items go in after item 5, giving 10 + 6 = 16, and item 5 itself stays.
    ASSERT_EQ(r->Header.wItemCount, 16);
    EXPECT_EQ(r->EndItem, 16);
    EXPECT_EQ(FMT_ITEM_KIND(&r->Items[4]), ITEM_KIND_SUBFMT) << "the kind-24 item stays";
    // The old items 6 to 10 are now 12 to 16; references to them grew by 6.
    EXPECT_EQ(X(r.get(), 11), 6);
    // References to items before the insertion are kept, so item 15 still copies item 2, while the
    // reference to item 7 becomes 13.
    EXPECT_EQ(Ref(r.get(), 14), 2u);
    EXPECT_EQ(Ref(r.get(), 15), 13u);
    // Included items: moved by (100, 200), their references by 5.
    EXPECT_EQ(X(r.get(), 5), 110);
    EXPECT_EQ(Y(r.get(), 5), 220);
    // Included references gain 5, the number of items before them: the reference to 1 becomes 6,
    // and the reference to 2 becomes 7.
    EXPECT_EQ(Ref(r.get(), 6), 6u);
    EXPECT_EQ(Ref(r.get(), 10), 7u);
    // Database columns of slot 0 take the listed items, in order.
    EXPECT_EQ(FMT_ITEM_SRC(&r->Items[7]), ITEM_SRC_ITEM);
    EXPECT_EQ(Ref(r.get(), 7), 3u);
    EXPECT_EQ(Ref(r.get(), 8), 4u);
    // The link is emptied; the kind-24 item had no print flag, so neither
    // have the included items.
    EXPECT_EQ(r->Items[9].bKindSrc, 0);
    for (int k = 5; k <= 10; k++)
        EXPECT_EQ(r->Items[k].wFlags & ITEM_FLAG_PRINT, 0) << k;
    EXPECT_NE(r->Items[11].wFlags & ITEM_FLAG_PRINT, 0);
    // Bodies follow the including format's data.
    EXPECT_EQ(r->Header.dwDataSize, main.data.size() + sub.data.size());
    EXPECT_EQ(std::string(r->GetItemTextFnP(5)), "S");
}

TEST_F(SubFormat, TurnsMoveTheAnchorAndTheItems)
{
    FmtBytes sub = Label();
    PutU16(sub.header, 36, 300);
    PutU16(sub.header, 38, 400);
    sub.Item(ITEM_KIND_TEXT, Text(10, 20, "S"));
    std::string box(SHAPE_ITEM_SIZE, '\0');
    PutU16(box, 4, 5);
    PutU16(box, 6, 6);
    PutU16(box, 8, 50);
    PutU16(box, 10, 60);
    sub.Item(ITEM_KIND_BOX, box);
    ASSERT_TRUE(WriteBytes(dir.file("turn.fmt"), sub.Bytes()));
    // The sub-format is 300 x 400. Turn 1 moves the anchor up by 300 to (100, -100), turn 2 by 300
    // and 400 to (-200, -200), and turn 3 left by 400 to (-300, 200). In turn 2 the text at (10,
    // 20) lands at (300 - 10, 400 - 20) = (290, 380) from the anchor. The direction word at 46
    // becomes the turn count.
    struct { unsigned turns; int x, y; int tx, ty; unsigned dir; } cases[] = {
        // The anchor moves by the turned size (400 x 300 after one turn);
        // the text turns about a cell of 300 and then moves with it.
        {0, 100, 200, 110, 220, 0},
        {1, 100, -100, 100 + 20, -100 + 300 - 10, 1},
        {2, -200, -200, -200 + 290, -200 + 400 - 20, 2},
        {3, -300, 200, -300 + 400 - 20, 200 + 10, 3},
    };
    for (auto &c : cases) {
        FmtBytes main = Label();
        main.Item(ITEM_KIND_SUBFMT, Sub(dir.file("turn.fmt"), 100, 200, c.turns));
        r = NewTestRecord();
        ASSERT_EQ(Load("main.fmt", main.Bytes()), 0) << c.turns;
        EXPECT_EQ(X(r.get(), 0), c.x) << c.turns;
        EXPECT_EQ(Y(r.get(), 0), c.y) << c.turns;
        EXPECT_EQ(X(r.get(), 1), c.tx) << c.turns;
        EXPECT_EQ(Y(r.get(), 1), c.ty) << c.turns;
        EXPECT_EQ(GetU16Raw(r.get(), 1, 46), c.dir) << c.turns;
        if (c.turns == 1) {
            // A box's extent turns with it: (w, h) becomes (h, -w).
            EXPECT_EQ((int16_t)GetU16Raw(r.get(), 2, 8), 60);
            EXPECT_EQ((int16_t)GetU16Raw(r.get(), 2, 10), -50);
        }
    }
}

TEST_F(SubFormat, SelfInclusionAndOversizedMergesAreRefused)
{
    // a.fmt includes b.fmt, which includes a.fmt again; c.fmt includes itself.
    std::string a = dir.file("a.fmt"), b = dir.file("b.fmt"), c = dir.file("c.fmt");
    // An inclusion that leads back to a file already being loaded is refused with one box, and the
    // item that includes it stays in the table.
    FmtBytes fa = Label(), fb = Label(), fc = Label();
    fa.Item(ITEM_KIND_TEXT, Text(1, 1, "A"));
    fa.Item(ITEM_KIND_SUBFMT, Sub(b, 0, 0));
    fb.Item(ITEM_KIND_TEXT, Text(2, 2, "B"));
    fb.Item(ITEM_KIND_SUBFMT, Sub(a, 0, 0));
    fc.Item(ITEM_KIND_SUBFMT, Sub(c, 0, 0));
    ASSERT_TRUE(WriteBytes(a, fa.Bytes()));
    ASSERT_TRUE(WriteBytes(b, fb.Bytes()));
    ASSERT_TRUE(WriteBytes(c, fc.Bytes()));
    std::vector<int> seen;
    ASSERT_EQ(Load("c.fmt", "", &seen), 0);
    EXPECT_EQ(seen, std::vector<int>{IDS_QVE_SUBFMT_NESTED});
    EXPECT_EQ(r->Header.wItemCount, 1);
    ASSERT_EQ(Load("a.fmt", "", &seen), 0);
    EXPECT_EQ(seen, std::vector<int>{IDS_QVE_SUBFMT_NESTED});
    // a's two items and b's two, the inner inclusion of a left out.
    EXPECT_EQ(r->Header.wItemCount, 4);

    // Nested sub-formats are merged once: e includes f, which includes g.
    FmtBytes fe = Label(), ff = Label(), fg = Label();
    fe.Item(ITEM_KIND_TEXT, Text(1, 1, "E"));
    fe.Item(ITEM_KIND_SUBFMT, Sub(dir.file("f.fmt"), 10, 0));
    ff.Item(ITEM_KIND_SUBFMT, Sub(dir.file("g.fmt"), 20, 0));
    ff.Item(ITEM_KIND_TEXT, Text(2, 2, "F"));
    fg.Item(ITEM_KIND_TEXT, Text(3, 3, "G"));
    ASSERT_TRUE(WriteBytes(dir.file("f.fmt"), ff.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("g.fmt"), fg.Bytes()));
    ASSERT_EQ(Load("e.fmt", fe.Bytes()), 0);
    // First e's two items, then f's kind-24 item, then g's text moved by f's 20 and e's 10, then
    // f's text.
    ASSERT_EQ(r->Header.wItemCount, 5);
    EXPECT_EQ(std::string(r->GetItemTextFnP(3)), "G");
    EXPECT_EQ(X(r.get(), 3), 3 + 20 + 10) << "moved by both sub-format items";
    EXPECT_EQ(std::string(r->GetItemTextFnP(4)), "F");

    // Nesting stops at a fixed depth: n0 includes n1 ... includes n9.
    for (int k = 9; k >= 0; k--) {
        FmtBytes fn = Label();
        fn.Item(ITEM_KIND_TEXT, Text(k, k, "N"));
        if (k < 9)
            fn.Item(ITEM_KIND_SUBFMT, Sub(dir.file("n" + std::to_string(k + 1) + ".fmt"), 0, 0));
        ASSERT_TRUE(WriteBytes(dir.file("n" + std::to_string(k) + ".fmt"), fn.Bytes()));
    }
    // Ten files of two items each. The load stops with one box, keeping the two items of each of
    // the FMT_NESTING_MAX + 1 formats it merged.
    ASSERT_EQ(Load("n0.fmt", "", &seen), 0);
    EXPECT_EQ(seen, std::vector<int>{IDS_QVE_SUBFMT_NESTED});
    EXPECT_EQ(r->Header.wItemCount, 2 * (FMT_NESTING_MAX + 1));

    // A sub-format that does not exist: reported, nothing created, the
    // including format loads.
    FmtBytes fd = Label();
    fd.Item(ITEM_KIND_SUBFMT, Sub(dir.file("gone.fmt"), 0, 0));
    // The missing sub-format shows the failure boxes, yet the including load still returns 0.
    ASSERT_EQ(Load("d.fmt", fd.Bytes(), &seen), 0);
    EXPECT_EQ(seen, (std::vector<int>{-1, IDS_QVE_FMT_LOAD_FAILED}));
    EXPECT_FALSE(FileExists(dir.file("gone.fmt")));

    // Data areas that together pass 131,072 bytes.
    FmtBytes big = Label(), host = Label();
    // 70000 + 70000 = 140000 bytes passes the 131,072 limit. The merge is refused with one box,
    // and the host keeps only its own two items and data.
    big.Item(ITEM_KIND_TEXT, std::string(70000, '\0'));
    host.Item(ITEM_KIND_TEXT, std::string(70000, '\0'));
    host.Item(ITEM_KIND_SUBFMT, Sub(dir.file("big.fmt"), 0, 0));
    ASSERT_TRUE(WriteBytes(dir.file("big.fmt"), big.Bytes()));
    ASSERT_EQ(Load("host.fmt", host.Bytes(), &seen), 0);
    EXPECT_EQ(seen, std::vector<int>{IDS_QVE_DATA_TOO_LARGE});
    EXPECT_EQ(r->Header.wItemCount, 2);
    EXPECT_EQ(r->Header.dwDataSize, host.data.size());
}

TEST_F(SubFormat, PicturesOfASubFormatGoWithTheIncludingFormat)
{
    FmtBytes sub = Label(), main = Label();
    sub.Item(ITEM_KIND_IMAGE, Picture(true));
    sub.pictures = {"inner picture"};
    main.Item(ITEM_KIND_IMAGE, Picture(true));
    main.Item(ITEM_KIND_SUBFMT, Sub(dir.file("withpic.fmt"), 0, 0));
    main.pictures = {"outer picture"};
    ASSERT_TRUE(WriteBytes(dir.file("withpic.fmt"), sub.Bytes()));
    ASSERT_EQ(Load("outer.fmt", main.Bytes()), 0);
    std::string outer = PathOf(r.get(), 0), inner = PathOf(r.get(), 2), got;
    ASSERT_TRUE(ReadBytes(outer, &got));
    EXPECT_EQ(got, "outer picture");
    ASSERT_TRUE(ReadBytes(inner, &got));
    EXPECT_EQ(got, "inner picture") << "kept after the included format's record went";
    // Resetting deletes both files, the inner one included, as the including record holds it.
    r->ResetRecordFnV();
    EXPECT_FALSE(FileExists(outer));
    EXPECT_FALSE(FileExists(inner));
}

// The committed private memory of the process (what it holds for itself,
// heaps included), summed over its address space.
size_t PrivateBytes()
{
    // Walks the address space region by region from address 0, summing committed private regions.
    // VirtualQuery returns less than a full structure past the last region, which ends the loop.
    size_t total = 0;
    MEMORY_BASIC_INFORMATION m;
    for (const char *at = nullptr; VirtualQuery(at, &m, sizeof m) == sizeof m; at = (const char *)m.BaseAddress + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE)
            total += m.RegionSize;
        // A region that does not move the address forward would loop for ever, so the walk ends
        // there.
        if ((const char *)m.BaseAddress + m.RegionSize <= at)
            break;
    }
    return total;
}

// The comparison made on each open when AskWhenFmtChange is on, and each
// sub-format's merge, load a record of their own: what it took goes with
// it. A format with a pre-print area including another: 500 comparisons.
TEST_F(SubFormat, TemporaryRecordsGiveBackWhatTheyTook)
{
    FmtBytes sub = Label(), main = Label();
    for (FmtBytes *f : {&sub, &main}) {
        PutU16(f->header, 38, 1200);
        PutU16(f->header, 82, 990);   // 792 rows of 40 bytes at 8 dots a millimetre
        f->header[960] = 1;
    }
    sub.Item(ITEM_KIND_TEXT, Text(10, 20, "S"));
    main.Item(ITEM_KIND_SUBFMT, Sub(dir.file("presub.fmt"), 0, 0));
    ASSERT_TRUE(WriteBytes(dir.file("presub.fmt"), sub.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("premain.fmt"), main.Bytes()));
    // A plain format goes in the record, since with nothing loaded the comparison returns 0
    // without reading the other file.
    ASSERT_EQ(Load("plain.fmt", Label().Bytes()), 0);
    std::string other = dir.file("premain.fmt");
    char text[FMT_COMPARE_TEXT_SIZE + 1];
    // Twenty comparisons first, so that allocations made only once are in place before the count
    // is taken.
    for (int k = 0; k < 20; k++)
        ASSERT_EQ(CompareFormatSizeFnSW(r.get(), other.c_str(), text), 1);
    size_t before = PrivateBytes();
    for (int k = 0; k < 500; k++)
        ASSERT_EQ(CompareFormatSizeFnSW(r.get(), other.c_str(), text), 1) << k;
    size_t after = PrivateBytes();
    // Each comparison's temporary record holds a pre-print buffer of 792 x 40 = 31,680 bytes. Kept
    // 500 times, that would come to about 15 MB, well over the 4 MiB allowed.
    EXPECT_LT(after, before + 4 * 1024 * 1024) << "from " << before << " to " << after << " bytes";
}

TEST_F(SubFormat, InsertingSlotsRenumbersAndFindsTheEndMarker)
{
    // Items: 1 text, 2 copy of 3, 3 text, 4 end marker; insert two at 1.
    PutItem(r.get(), ITEM_KIND_TEXT, 2, Text(0, 0, "A"));
    PutItem(r.get(), ITEM_KIND_TEXT | ITEM_SRC_ITEM, 2, Refs(3));
    PutItem(r.get(), ITEM_KIND_TEXT, 2, Text(0, 0, "C"));
    PutItem(r.get(), ITEM_KIND_END, 0, std::string(END_AT_ITEMS + 4, '\0'));
    // Items are counted from 1 in the comment above, while sEndItem 3 is the end marker's index
    // counting from 0.
    r->Header.sEndItem = 3;
    // Two empty slots go in at index 1. The count rises to 6, the end marker moves from 3 to 5,
    // and the copy's reference to item 3 follows it to 5.
    ASSERT_EQ(InsertItemSlotsFnSW(r.get(), 1, 2), 0);
    EXPECT_EQ(r->Header.wItemCount, 6);
    EXPECT_EQ(r->Header.sEndItem, 5);
    EXPECT_EQ(r->Items[1].bKindSrc, 0);
    EXPECT_EQ(Ref(r.get(), 3), 5u);
    // Past 999 items: 40021 and nothing moves.
    BoxWatch watch;
    // 6 + 994 = 1000 passes the 999 limit, so one box is shown and the table is left as it was.
    EXPECT_EQ(InsertItemSlotsFnSW(r.get(), 1, 994), -1);
    EXPECT_EQ(MessageIds(watch, kLoadIds), std::vector<int>{IDS_QVE_TOO_MANY_ITEMS});
    EXPECT_EQ(r->Header.wItemCount, 6);
}

}  // namespace
