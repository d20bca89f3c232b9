// Value buffers and redraw classes of a loaded format, the key-change test
// of look-up items, and opening a file that must already exist.
#include "host.h"
#include "valuebuffers.h"
#include "dblink.h"
#include "engine.h"
#include "engineres.h"
#include "fileopen.h"
#include "fmtfixture.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Gives each test a fresh record with the engine's condition flags cleared. The flags are global,
// so SetUp saves them and TearDown puts them back. Otherwise a test that sets CondFlags, such as
// the redraw-class cases, would change how later tests behave.
class Callout : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is saved before it is zeroed, so that TearDown restores the flags the test
        // started with and not the zero.
        savedCond_ = g_Engine.CondFlags;
        g_Engine.CondFlags = 0;
        // Tests that loop replace r with a new record per case, so that items and pool use from
        // one case never add to the next.
        r = NewTestRecord();
    }
    void TearDown() override { g_Engine.CondFlags = savedCond_; }

    // The record under test, reached through r.get() by the engine calls.
    RecordPtr r;

private:
    // Holds the caller's flags only between SetUp and TearDown.
    uint32_t savedCond_ = 0;
};

// The message ids these tests pick out of a watched run with MessageIds, so that expectations can
// be written as plain id lists.
const std::vector<int> kIds = {IDS_QVE_GENERAL, IDS_QVE_DATA_TOO_LARGE, IDS_QVE_NO_COLUMN, IDS_QVE_BAD_KEY_ITEM,
                               IDS_QVE_NO_KEY_COLUMN};

// Builds an item body of size zero bytes followed by the value and its closing zero. For example,
// TextBody("AB") is TEXT_ITEM_SIZE + 3 bytes long, with "AB" starting at TEXT_ITEM_SIZE.
std::string TextBody(const std::string &value, size_t size = TEXT_ITEM_SIZE)
{
    std::string b(size, '\0');
    return b + value + std::string(1, '\0');
}

// Each accepted case below adds up to 31,999 pool bytes and each refused case to 32,000. For
// example, a barcode of length 15998 takes two parts of 15,999 bytes each (31,998), while length
// 15999 takes 2 × 16,000.
TEST_F(Callout, ThePoolTakesBuffersUpToItsLastByte)
{
    // Every part ends with a zero byte; 32,000 bytes fill the pool.
    struct { unsigned kind, len; bool ok; } cases[] = {
        {ITEM_KIND_TEXT, 31998, true},      // 31,999 bytes
        {ITEM_KIND_TEXT, 31999, false},     // 32,000
        {ITEM_KIND_BARCODE, 15998, true},   // two parts of 15,999
        {ITEM_KIND_BARCODE, 15999, false},
        {ITEM_KIND_SERIAL, 31994, true},    // 31,995 and 4
        {ITEM_KIND_SERIAL, 31995, false},
        {ITEM_KIND_TOTAL, 31990, true},     // 31,991 and 8
        {ITEM_KIND_TOTAL, 31991, false},
    };
    for (auto c : cases) {
        // A new record per case keeps earlier items out of the pool total.
        r = NewTestRecord();
        // From the printer: sized by the last round with all its parts.
        PutItem(r.get(), c.kind | ITEM_SRC_PRINTER, c.len, TextBody(""));
        BoxWatch watch;
        // Zero means the set-up succeeded.
        int16_t got = SetupCalloutFnSW(r.get());
        EXPECT_EQ(got == 0, c.ok) << c.kind << " " << c.len;
        if (c.ok) {
            EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
            // A successful set-up marks the record loaded. A refused one leaves it unloaded
            // (checked below), so the record cannot be used half set up.
            EXPECT_EQ(r->IsLoaded, 1u);
        } else {
            // A size past the pool shows exactly one box, the data-too-large message, and no other
            // listed id.
            EXPECT_EQ(MessageIds(watch, kIds), std::vector<int>{IDS_QVE_DATA_TOO_LARGE}) << Describe(watch);
            EXPECT_EQ(r->IsLoaded, 0u) << c.kind << " " << c.len;
        }
    }
}

TEST_F(Callout, BuffersFollowEachOtherWithTheirParts)
{
    // item 1 text "AB" (fixed), 2 barcode "123" (fixed), 3 shifted date
    // "+3" (fixed), 4 look-up keyed on items 1 and 2, 5 printer value from
    // item 2, 6 a caption box.
    PutItem(r.get(), ITEM_KIND_TEXT, 4, TextBody("AB"));
    // Barcode bodies have their own fixed part, BARCODE_ITEM_SIZE bytes long, before the value
    // text.
    std::string code(BARCODE_ITEM_SIZE, '\0');
    PutItem(r.get(), ITEM_KIND_BARCODE, 3, code + "123" + std::string(1, '\0'));
    PutItem(r.get(), ITEM_KIND_SHIFTDATE, 2, TextBody("+3"));
    // The look-up keys, items 1 and 2, are written at LOOKUP_AT_KEYS.
    std::string lookup = BodyWithU16(TEXT_ITEM_SIZE, LOOKUP_AT_KEYS, {1, 2});
    // Byte 70 holds the key count, and it must agree with the key numbers written above.
    lookup[70] = 2;   // two keys
    // Extending the body to LOOKUP_AT_DBPATH + 1 leaves a database path that is only its closing
    // zero.
    lookup.resize(LOOKUP_AT_DBPATH + 1, '\0');
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 6, lookup);
    // The body is TEXT_ITEM_SIZE + 2 bytes long, with the source item number 2 at TEXT_ITEM_SIZE.
    PutItem(r.get(), ITEM_KIND_PRTVALUE | ITEM_SRC_ITEM, 8, BodyWithU16(TEXT_ITEM_SIZE + 2, TEXT_ITEM_SIZE, {2}));
    std::string box(SHAPE_ITEM_SIZE + SHAPE_TEXT_SIZE, '\0');
    // SHF_CAPTION in the first byte makes the box a caption, so its text "CAP" gets a value
    // buffer.
    box[0] = SHF_CAPTION;
    PutItem(r.get(), ITEM_KIND_BOX, 5, box + "CAP" + std::string(1, '\0'));
    // A fixed look-up item with an empty database path only reports.
    BoxWatch watch;
    // The empty path only shows a box: the set-up still returns 0.
    ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
    EXPECT_EQ(MessageIds(watch, kIds), std::vector<int>{IDS_QVE_GENERAL}) << Describe(watch);
    EXPECT_NE(watch.seen[0].text.find("Callout extern database name null!"), std::string::npos);

    // Fixed items first, in item order, then the rest.
    struct { int item; size_t at; } starts[] = {
        {0, 0},               // 4 + 1
        {1, 5},               // drawn data and value, 4 + 4
        {2, 13},              // the value and the day offset, 3 + 6
        {5, 22},              // the caption, 6
        {3, 28},              // value, key copies (4 + 1, 3 + 1), last look-up: 7 + 5 + 4 + 7
        {4, 51},              // value and a copy of item 2's value, 9 + 4
    };
    // Offsets are taken from the start of ValuePool.
    for (auto s : starts)
        EXPECT_EQ((size_t)((uint8_t *)r->ValuePtr[s.item] - r->ValuePool), s.at) << "item " << s.item;
    // The last buffer starts at 51 and takes 13 bytes, so 64 bytes are in use.
    EXPECT_EQ(r->PoolUsed, 64);
    EXPECT_STREQ(r->ValuePtr[0], "AB");
    // The barcode's value reads back as the text "123", not its drawn data.
    EXPECT_STREQ(r->GetItemValueFnP(1), "123");
    EXPECT_STREQ(r->GetItemValueFnP(2), "+3");
    EXPECT_STREQ(r->ValuePtr[5], "CAP");
}

// The expected codes carry the column's position in their low bits (CODE 0, NAME 1, PLAIN 2), with
// a bit from the column's definition above them. A column name that is no real column gives
// CALLOUT_NO_COLUMN.
TEST_F(Callout, DatabaseItemsTakeColumnCodes)
{
    ScratchDir dir("callout");
    DbsBytes db;
    db.Add("CODE", 8, 1, DBS_FF_LOOKUP).Add("NAME", 20, 1, 0x20 | DBS_FF_NUMERIC).Add("PLAIN", 4);
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), db.Bytes()));
    char recordNo[64];
    // The resource text for the record number is used as a column name that no file defines.
    ASSERT_GT(LoadStringFnI(IDS_QVE_RECORD_NUMBER, recordNo, sizeof recordNo), 0);

    struct { std::string column; unsigned kindSrc; bool ok; unsigned code; } cases[] = {
        {"CODE", ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, true, 0x0800},
        {"NAME", ITEM_KIND_BARCODE | ITEM_SRC_DBCOLUMN, true, 0x2001},
        {"PLAIN", ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, true, 0x0002},
        {recordNo, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, true, CALLOUT_NO_COLUMN},
        {"NAME", ITEM_KIND_PRTVALUE | ITEM_SRC_DBCOLUMN, true, 0x2001},
        {"MISSING", ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, false, 0},
        {"MISSING", ITEM_KIND_PRTVALUE | ITEM_SRC_DBCOLUMN, false, 0},
    };
    for (auto &c : cases) {
        r = NewTestRecord();
        // The item's column is looked up in the database named by the first slot.
        strcpy(r->Header.szDbsFile[0], dir.file("a.dbs").c_str());
        // Printer-value items carry their column name differently from text and barcode items.
        bool prt = (c.kindSrc & ITEM_KIND_MASK) == ITEM_KIND_PRTVALUE;
        std::string body;
        if (prt) {
            // The column is named after the first 128 bytes of the body.
            body = std::string(TEXT_ITEM_SIZE, '\0') + c.column + std::string(1, '\0');
            // TXF_PRTVALUE_COLUMN in the first 32-bit word tells the set-up to read a column name.
            PutU32(body, 0, TXF_PRTVALUE_COLUMN);
        } else {
            // The column name follows the kind's fixed part, which is BARCODE_ITEM_SIZE or
            // TEXT_ITEM_SIZE bytes long.
            unsigned at = (c.kindSrc & ITEM_KIND_MASK) == ITEM_KIND_BARCODE ? BARCODE_ITEM_SIZE : TEXT_ITEM_SIZE;
            body = std::string(at, '\0') + c.column + std::string(1, '\0');
        }
        PutItem(r.get(), c.kindSrc, 10, body, ITEM_FLAG_PRINT | 1);
        BoxWatch watch;
        int16_t got = SetupCalloutFnSW(r.get());
        EXPECT_EQ(got == 0, c.ok) << c.column;
        if (c.ok) {
            // The set-up stores the column code in the item's wBodySize.
            EXPECT_EQ(r->Items[0].wBodySize, c.code) << c.column << " " << Describe(watch);
            EXPECT_NE(r->ValuePtr[0], nullptr);
        } else {
            EXPECT_EQ(MessageIds(watch, kIds), std::vector<int>{IDS_QVE_NO_COLUMN}) << Describe(watch);
            // One unknown column refuses the whole set-up, whatever the item's kind.
            EXPECT_EQ(r->IsLoaded, 0u);
        }
    }

    // A slot naming a database that is not there refuses the set-up and
    // leaves no file behind.
    r = NewTestRecord();
    // Only the second slot is filled, and it names a file that is not there.
    strcpy(r->Header.szDbsFile[1], dir.file("none.dbs").c_str());
    {
        BoxWatch watch;
        EXPECT_EQ(SetupCalloutFnSW(r.get()), -1);
        EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
    }
    // Checking the missing database does not create it.
    EXPECT_FALSE(FileExists(dir.file("none.dbs")));
}

// Classes of a format built from a list of items.
struct ClassCase {
    // The case label printed on failure.
    const char *name;
    // Written to g_Engine.CondFlags before the classes are computed.
    uint32_t cond;
    std::vector<std::pair<unsigned, std::string>> items;   // kind and source, body
    // The expected class of each item, in item order.
    std::vector<uint8_t> want;
};

// Builds a body whose item numbers are 16-bit values at valueAt. The default size valueAt + 10
// leaves room for five numbers.
std::string Refs(size_t valueAt, std::initializer_list<unsigned> items, size_t size = 0)
{
    return BodyWithU16(size ? size : valueAt + 10, valueAt, items);
}

// Byte 71 holds the calculation's mode bits and byte 74 a further setting. In the cases below,
// bits 3 take the class of both operands, 2 only the second, and 1 with byte 74 set gives a fixed
// result.
std::string Calc(unsigned bits, unsigned a, unsigned b, unsigned byte74 = 0)
{
    std::string body = Refs(TEXT_ITEM_SIZE, {a, b});
    body[71] = (char)bits;
    body[74] = (char)byte74;
    return body;
}

// Flags, target item and operands A and B are written as 16-bit values at offsets 0, 2, 4 and 6.
std::string Jump(unsigned flags, unsigned target, unsigned a, unsigned b)
{
    std::string body(sizeof(JumpItemSt) + 4, '\0');
    PutU16(body, 0, flags);
    PutU16(body, 2, target);
    PutU16(body, 4, a);
    PutU16(body, 6, b);
    return body;
}

// Class 0 marks a fixed item, 1 a change with every label, and 2 a time-driven or print-event
// change. A join of a counter and a date gets 3, both bits.
TEST_F(Callout, RedrawClassesFollowTheValuesTheyTakeFrom)
{
    const std::string none(TEXT_ITEM_SIZE, '\0');
    const unsigned counter = ITEM_KIND_COUNTER, date = ITEM_KIND_DATE, text = ITEM_KIND_TEXT;
    // In "jump forward over two", the jump at item 2 with target 5 gives items 3 and 4 the
    // counter's class 1, while the jump, item 5 and item 6 stay 0.
    ClassCase cases[] = {
        {"date, time-driven", 0, {{date, none}}, {2}},
        {"date for every label", 0x800, {{date, none}}, {1}},
        {"counter", 0, {{counter, none}}, {1}},
        {"counter at print events", 0x4000, {{counter, none}}, {2}},
        {"printer value", 0, {{ITEM_KIND_PRTVALUE, none}}, {2}},
        {"printer value every label", 0x10, {{ITEM_KIND_PRTVALUE, none}}, {1}},
        {"join of a counter and a date", 0,
         {{counter, none}, {date, none}, {text | ITEM_SRC_JOIN, Refs(TEXT_ITEM_SIZE, {1, 2})}}, {1, 2, 3}},
        {"calculation over the same two", 0,
         {{counter, none}, {date, none}, {ITEM_KIND_CALC | ITEM_SRC_ITEM, Calc(3, 1, 2)}}, {1, 2, 1}},
        {"calculation over the date alone", 0,
         {{counter, none}, {date, none}, {ITEM_KIND_CALC | ITEM_SRC_ITEM, Calc(2, 1, 2)}}, {1, 2, 2}},
        {"calculation with a constant mode", 0,
         {{counter, none}, {ITEM_KIND_CALC | ITEM_SRC_ITEM, Calc(1, 1, 0, 1)}}, {1, 0}},
        {"copy of an item", 0, {{date, none}, {text | ITEM_SRC_ITEM, Refs(TEXT_ITEM_SIZE, {1})}}, {2, 2}},
        {"copy of a later item sees nothing yet", 0,
         {{text | ITEM_SRC_ITEM, Refs(TEXT_ITEM_SIZE, {2})}, {date, none}}, {0, 2}},
        {"fixed text", 0, {{text, none}}, {0}},
        {"total of a counter", 0, {{counter, none}, {ITEM_KIND_TOTAL, Refs(TEXT_ITEM_SIZE, {1})}}, {1, 1}},
        {"look-up keyed on a date", 0,
         {{date, none}, {ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, [] {
              // A look-up keyed on item 1, the date.
              std::string b = Refs(TEXT_ITEM_SIZE, {1});
              // One key.
              b[70] = 1;
              return b;
          }()}},
         {2, 2}},
        // The jump's operand A is the counter: the items it can skip change
        // with every label; the target and the items outside stay.
        {"jump forward over two", 0,
         {{counter, none}, {ITEM_KIND_JUMP, Jump(JPF_A_ITEM, 5, 1, 0)}, {text, none}, {text, none}, {text, none},
          {text, none}},
         {1, 0, 1, 1, 0, 0}},
        {"jump back to the first text", 0,
         {{counter, none}, {text, none}, {text, none}, {ITEM_KIND_JUMP, Jump(JPF_A_ITEM, 2, 1, 0)}, {text, none}},
         {1, 1, 1, 0, 0}},
        {"jump on operand B when A is fixed", 0,
         {{date, none}, {text, none}, {ITEM_KIND_JUMP, Jump(JPF_A_ITEM | JPF_B_ITEM, 5, 2, 1)}, {text, none},
          {text, none}},
         {2, 0, 0, 2, 0}},
        {"unconditional jump marks nothing", 0,
         {{counter, none}, {ITEM_KIND_JUMP, Jump(JPF_ALWAYS | JPF_A_ITEM, 4, 1, 0)}, {text, none}, {text, none}},
         {1, 0, 0, 0}},
    };
    for (auto &c : cases) {
        r = NewTestRecord();
        g_Engine.CondFlags = c.cond;
        for (auto &it : c.items)
            PutItem(r.get(), it.first, 4, it.second);
        // Overlap and draw-failure bits are set first. Every expected first class lacks them, so
        // computing the classes replaces the stored byte.
        r->RedrawClass[0] = REDRAW_OVERLAPPED | REDRAW_DRAW_FAILED;
        ComputeRedrawClassesFnV(r.get());
        // Only the entries for this case's items are compared.
        std::vector<uint8_t> got(r->RedrawClass, r->RedrawClass + c.items.size());
        EXPECT_EQ(got, c.want) << c.name;
        // HasChangingItems must be 1 exactly when some expected class is non-zero.
        bool changing = false;
        for (uint8_t w : c.want)
            changing = changing || w;
        EXPECT_EQ(r->HasChangingItems, changing ? 1u : 0u) << c.name;
    }
}

TEST_F(Callout, ClassAccumulatorLetsEveryLabelWin)
{
    PutItem(r.get(), ITEM_KIND_COUNTER, 4, std::string(TEXT_ITEM_SIZE, '\0'));
    PutItem(r.get(), ITEM_KIND_DATE, 4, std::string(TEXT_ITEM_SIZE, '\0'));
    // Gives item 1 (the counter) class 1 and item 2 (the date) class 2.
    ComputeRedrawClassesFnV(r.get());
    struct { std::vector<int> items; uint8_t start, want; } cases[] = {
        {{1, 2}, 0, 1}, {{2, 1}, 0, 1}, {{2}, 0, 2}, {{2}, 1, 1}, {{0, 3, 1000}, 0, 0}, {{2}, 0x10, 2},
    };
    for (auto &c : cases) {
        uint8_t acc = c.start;
        for (int j : c.items)
            GetRedrawClassFnI(r.get(), j, &acc);
        EXPECT_EQ(acc, c.want) << c.items.size() << " from " << (int)c.start;
    }
}

// Two keys, items 2 and 3, with the key 3 being the last item. The body ends at the empty database
// path.
TEST_F(Callout, LookupKeysIncludeTheLastItem)
{
    // Item 1: look-up keyed on items 2 and 3 (the last item).
    std::string lookup = Refs(TEXT_ITEM_SIZE, {2, 3}, LOOKUP_AT_DBPATH + 1);
    lookup[70] = 2;
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 4, lookup);
    PutItem(r.get(), ITEM_KIND_TEXT, 3, TextBody("K1"));
    PutItem(r.get(), ITEM_KIND_TEXT, 2, TextBody("Z"));
    {
        // Scoped, so that the empty-path box from the set-up stays out of the watch below.
        BoxWatch empty;   // the look-up names no database
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
    }
    BoxWatch watch;
    // The first test sees new keys.
    EXPECT_TRUE(DbKeyChangedFnU(r.get(), 0));
    // Nothing changed and the value is still the look-up's.
    EXPECT_TRUE(DbKeyChangedFnU(r.get(), 0));
    // Someone typed over the value: not due.
    strcpy(r->ValuePtr[0], "USER");
    EXPECT_FALSE(DbKeyChangedFnU(r.get(), 0));
    // A key changes: due again, and the value so far is remembered.
    strcpy(r->ValuePtr[2], "Y");
    // ValuePtr[2] is the value of item 3, the last key, so this shows the last key is watched.
    EXPECT_TRUE(DbKeyChangedFnU(r.get(), 0));
    EXPECT_TRUE(DbKeyChangedFnU(r.get(), 0));
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    // Not a look-up item.
    EXPECT_FALSE(DbKeyChangedFnU(r.get(), 1));

    // Key numbers 0 and beyond the count are refused with 40117.
    for (unsigned bad : {0u, 4u}) {
        // Replaces the second key number, which sits 2 bytes past TEXT_ITEM_SIZE, with 0 and then
        // with 4, one past the three items.
        PutU16(lookup, TEXT_ITEM_SIZE + 2, bad);
        // The item is already in the record, so its body is patched in place at dwBodyOffset.
        memcpy(r->Data + r->Items[0].dwBodyOffset, lookup.data(), lookup.size());
        BoxWatch w;
        EXPECT_FALSE(DbKeyChangedFnU(r.get(), 0)) << bad;
        EXPECT_EQ(MessageIds(w, kIds), std::vector<int>{IDS_QVE_BAD_KEY_ITEM}) << bad << Describe(w);
    }
}

// Key names sit in 32-byte slots after the body: key 1 (item 3) is KEYB and key 2 (item 4) is
// KEYA. So columns[0] is 2 and columns[1] is 0.
TEST_F(Callout, KeyColumnsAreFoundByName)
{
    // Two keys (items 3 and 4); their column names close the body.
    std::string body = Refs(TEXT_ITEM_SIZE, {3, 4, 0, 0, 0}, LOOKUP_AT_DBPATH + 1);
    body[70] = 2;
    std::string names(64, '\0');
    PutText(names, 0, "KEYB");
    PutText(names, 32, "KEYA");
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 4, body + names);
    DbsFieldSt fields[3] = {};
    strcpy(fields[0].szName, "KEYA");
    strcpy(fields[1].szName, "VALUE");
    strcpy(fields[2].szName, "KEYB");
    int items[5], columns[5] = {-1, -1, -1, -1, -1};
    BoxWatch watch;
    // The call fills all five key item numbers, and column positions are set for the two counted
    // keys.
    ASSERT_TRUE(MapItemColumnsFnBL(r.get(), 0, items, columns, 3, fields));
    EXPECT_EQ(std::vector<int>(items, items + 5), (std::vector<int>{3, 4, 0, 0, 0}));
    EXPECT_EQ(columns[0], 2);
    EXPECT_EQ(columns[1], 0);
    // A key name the file lacks.
    strcpy(fields[0].szName, "OTHER");
    int more[5] = {-1, -1, -1, -1, -1};
    EXPECT_FALSE(MapItemColumnsFnBL(r.get(), 0, items, more, 3, fields));
    EXPECT_EQ(MessageIds(watch, kIds), std::vector<int>{IDS_QVE_NO_KEY_COLUMN}) << Describe(watch);
}

TEST_F(Callout, LinkedLookupDatabasesAreTold)
{
    ScratchDir dir("linked");
    // A database linked to a data source: a source name in the header, a
    // source column for its first field, and the link flags.
    auto linked = [&](const char *name, unsigned flags, bool sourceColumn) {
        DbsBytes db;
        db.Add("KEY", 8).Add("VALUE", 20);
        std::string b = db.Bytes();
        // The data source name sits at byte 416 of the header.
        PutText(b, 416, "DSN");
        // The link flags are the 32-bit word at byte 68.
        PutU32(b, 68, flags);
        // The first field's source column sits 76 bytes into the field records that follow the
        // header.
        if (sourceColumn)
            PutText(b, DBS_HEADER_SIZE + 76, "SRC");
        EXPECT_TRUE(WriteBytes(dir.file(name), b));
        return dir.file(name);
    };
    // A link needs a source column. Kind 1 needs refresh alone and kind 4 per-key query alone, so
    // both flags together give neither. An empty path gives all false.
    struct { std::string path; bool link, kind1, kind4; } cases[] = {
        {linked("whole.dbs", DBS_LF_REFRESH, true), true, true, false},
        {linked("perkey.dbs", DBS_LF_QUERY_PER_KEY, true), true, false, true},
        {linked("both.dbs", DBS_LF_REFRESH | DBS_LF_QUERY_PER_KEY, true), true, false, false},
        {linked("nocolumn.dbs", DBS_LF_REFRESH, false), false, false, false},
        {"", false, false, false},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        EXPECT_EQ(DbsHasLinkFnBL(c.path.c_str()), c.link) << c.path;
        EXPECT_EQ(DbsIsLinkKind1FnBL(c.path.c_str()), c.kind1) << c.path;
        EXPECT_EQ(DbsIsLinkKind4FnBL(c.path.c_str()), c.kind4) << c.path;
    }

    // A look-up item on the per-key database (key item 12) gets an empty
    // copy of its structure as its list file, and names that file.
    std::string lookup = BodyWithU16(TEXT_ITEM_SIZE, LOOKUP_AT_KEYS, {12});
    lookup[70] = 1;
    // The database path is written at LOOKUP_AT_DBPATH and names the per-key file.
    lookup.resize(LOOKUP_AT_DBPATH, '\0');
    lookup += cases[1].path + std::string(1, '\0');
    // PutItem returns the item index used by the calls below.
    int i = PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 4, lookup);
    char list[MAX_PATH];
    // The name is the temp folder, the database's base name, the key item number and ".st4":
    // perkey.dbs keyed on item 12 gives perkey12.st4.
    ASSERT_TRUE(GetListFileNameFnBL(r.get(), i, list));
    std::string want = std::string(GetTempPathFnPUB());
    // The temp path may or may not end in a backslash, so one is added only when it is missing.
    if (want.back() != '\\')
        want += '\\';
    EXPECT_EQ(std::string(list), want + "perkey12.st4");
    // Deleted so that the set-up below is seen to create the file.
    DeleteFileA(list);
    {
        BoxWatch watch;
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    // The item's callout text keeps only a backslash and the file name, without the folder.
    EXPECT_STREQ(r->GetCallOutTextFnPCH(i), "\\perkey12.st4");
    EXPECT_TRUE(FileExists(list));
    std::string copy;
    ASSERT_TRUE(ReadBytes(list, &copy));
    // The 32-bit word at byte 76 of the copy is zero.
    EXPECT_EQ(GetU32(copy, 76), 0u) << "an empty copy";
    DeleteFileA(list);
    // A stored ".st4" path is its own list file.
    EXPECT_FALSE(GetListFileNameFnBL(r.get(), i, list));
    EXPECT_STREQ(list, "\\perkey12.st4");
}

// With report 1 a missing file shows one box, with 0 none. A path whose folder is missing reports
// nothing. A folder path fails with a box even with report 0.
TEST(ExistingFile, OpensOnlyWhatIsThere)
{
    ScratchDir dir("existing");
    std::string plain = dir.file("plain.fmt"), locked = dir.file("ro.fmt"), missing = dir.file("none.fmt");
    ASSERT_TRUE(WriteBytes(plain, "F3"));
    ASSERT_TRUE(WriteBytes(locked, "F3"));
    ASSERT_TRUE(SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    struct { std::string path; int report; int kind; size_t boxes; } cases[] = {
        {plain, 1, EXISTING_READ_WRITE, 0},
        {locked, 1, EXISTING_READ_ONLY, 0},
        {missing, 1, EXISTING_MISSING, 1},
        {missing, 0, EXISTING_MISSING, 0},
        {dir.file("nofolder\\x.fmt"), 0, EXISTING_MISSING, 0},
        {dir.path(), 0, EXISTING_FAILED, 1},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        int kind = -1;
        HFILE f = OpenExistingFileFnHF(c.path.c_str(), c.report, &kind);
        EXPECT_EQ(kind, c.kind) << c.path;
        // A handle comes back exactly for the read-write and read-only kinds. The check relies on
        // those two kinds having the lowest values.
        EXPECT_EQ(f != HFILE_ERROR, c.kind <= EXISTING_READ_ONLY) << c.path;
        EXPECT_EQ(watch.seen.size(), c.boxes) << c.path << Describe(watch);
        if (f != HFILE_ERROR) {
            char two[2];
            // Reads back the two bytes "F3" written above.
            EXPECT_EQ(_lread(f, two, 2), 2u);
            _lclose(f);
        }
    }
    // Opening a missing file never creates it.
    EXPECT_FALSE(FileExists(missing));
    // DeleteFile refuses read-only files, so the attribute is cleared before the test ends.
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
