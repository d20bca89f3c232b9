// Database look-up items on local record files: keys, twins, totals,
// strict and non-strict items, blank keys, and messages only while the
// labeller prints with StopOnError.
#include "valuebuffers.h"
#include "dblookup.h"
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfixture.h"
#include "testutil.h"
#include "tqlib.h"
#include "valuepass.h"

namespace {

// The look-up message ids the cases are checked against; MessageIds(watch, kIds) is given this
// list to pick them out of what the watch saw, so other boxes show up only as they do in the
// expected lists.
const std::vector<int> kIds = {IDS_QVE_NO_DB_ROW, IDS_QVE_NO_COLUMN, IDS_QVE_BAD_KEY_ITEM, IDS_QVE_NO_KEY_COLUMN,
                               IDS_QVE_DB_OPEN_FAILED};

// A text item body is TEXT_ITEM_SIZE zero bytes, then the value, then one NUL that ends it.
std::string TextBody(const std::string &value)
{
    return std::string(TEXT_ITEM_SIZE, '\0') + value + std::string(1, '\0');
}

// The fields are set by position in the cases below, in this order: keys, names, column, path,
// strict, total, width, decimals. For example, {{1}, {"CODE"}, "PRICE", path, false, true, 10, 2}
// is a non-strict total printed 10 wide with 2 decimals.
struct LookupSpec {
    std::vector<unsigned> keys;
    std::vector<std::string> names;
    std::string column, path;
    bool strict = false, total = false;
    int width = 10, decimals = 2;
};

// A look-up body: flags and sizes, key item numbers, value column, path,
// then the key column names closing the body.
std::string LookupBody(const LookupSpec &s)
{
    // The zero-filled fixed part ends at LOOKUP_AT_DBPATH, so the path appended below starts
    // exactly there; the flag, size and column writes all fall inside it.
    std::string b(LOOKUP_AT_DBPATH, '\0');
    b[2] = s.total ? 1 : 0;
    b[68] = (char)s.width;
    b[69] = (char)s.decimals;
    // The key count is a single byte, and it must match the number of names appended after the
    // path.
    b[70] = (char)s.keys.size();
    PutU16(b, 97, s.strict ? 1 : 0);
    // Each key item number is a 16-bit value, two bytes apart, starting at LOOKUP_AT_KEYS.
    for (size_t k = 0; k < s.keys.size(); k++)
        PutU16(b, LOOKUP_AT_KEYS + 2 * k, s.keys[k]);
    PutText(b, 138, s.column);
    b += s.path + std::string(1, '\0');
    for (const std::string &n : s.names) {
        // Every key column name gets a fixed, zero-padded slot of LOOKUP_KEY_NAME_SIZE bytes, in
        // the same order as the key item numbers.
        std::string name(LOOKUP_KEY_NAME_SIZE, '\0');
        PutText(name, 0, n);
        b += name;
    }
    return b;
}

DbsBytes Items()
{
    DbsBytes db;
    db.Add("CODE", 8).Add("SIZE", 4).Add("NAME", 20).Add("PRICE", 8).Role(94, 1);
    db.Values({"A001", "S", "りんご", "100"});
    db.Values({"A001", "L", "りんごL", "150"});
    db.Values({"B002", "S", "みかん", "80"});
    // This row repeats the first row's keys A001/S. The name case still expects "りんご", so the
    // first matching row wins. The A001 total counts every matching row: 100 + 150 + 999 = 1249.
    db.Values({"A001", "S", "dup", "999"});
    return db;
}

void SetKey(MacRecSt *r, int i, const std::string &value)
{
    // The whole value plus its terminator is cleared first, so a shorter key leaves no tail from
    // the previous case.
    char *v = r->GetItemValueFnP(i);
    memset(v, 0, r->Items[i].wValueLength + 1u);
    memcpy(v, value.data(), value.size());
}

class DbLookup : public testing::Test {
protected:
    void SetUp() override
    {
        r = NewTestRecord();
        ASSERT_TRUE(WriteBytes(dir.file("items.dbs"), Items().Bytes()));
        path = dir.file("items.dbs");
    }
    ScratchDir dir{"dblookup"};
    std::string path;
    RecordPtr r;
};

TEST_F(DbLookup, KeysTwinsTotalsAndBlankKeys)
{
    // Items 1 and 2 and the last item 7 are keys.
    PutItem(r.get(), ITEM_KIND_TEXT, 8, TextBody("A001"));
    // Items 0, 1 and 6 hold the keys, and key item numbers count from 1: key 1 is item 0, key 2 is
    // item 1 and key 7 is item 6.
    PutItem(r.get(), ITEM_KIND_TEXT, 4, TextBody("S"));
    // Only this item is strict. The price item shares its keys, names and file, which makes it the
    // strict item's twin in the cases.
    LookupSpec name{{1, 2}, {"CODE", "SIZE"}, "NAME", path, true};
    LookupSpec price{{1, 2}, {"CODE", "SIZE"}, "PRICE", path};
    LookupSpec total{{1}, {"CODE"}, "PRICE", path, false, true, 10, 2};
    // Keyed only on the last item's size, so "L" finds "りんごL", "S" the first small row and "M"
    // nothing, which gives an empty value but result 0 because the item is not strict.
    LookupSpec bySize{{7}, {"SIZE"}, "NAME", path};
    for (auto *s : {&name, &price, &total, &bySize})
        PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 20, LookupBody(*s));
    PutItem(r.get(), ITEM_KIND_TEXT, 4, TextBody("L"));
    {
        BoxWatch watch;
        // The set-up must run before DbItemFnI is called, and on this valid record it shows no
        // message.
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
        ASSERT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    struct {
        const char *a, *b, *c;
        bool messages;
        std::vector<int> results;
        std::vector<std::string> values;
        std::vector<int> shown;
    } cases[] = {
        {"A001", "S", "L", true, {0, 0, 0, 0}, {"りんご", "100", "1249.00", "りんごL"}, {}},
        {"B002", "S", "M", true, {0, 0, 0, 0}, {"みかん", "80", "80.00", ""}, {}},
        // The strict item finds no row; its twin is cleared with it.
        {"A001", "X", "S", true, {-1, 0, 0, 0}, {"", "", "1249.00", "りんご"}, {IDS_QVE_NO_DB_ROW}},
        {"A001", "Y", "S", false, {-1, 0, 0, 0}, {"", "", "1249.00", "りんご"}, {}},
        // A blank key empties every item on the file without a search.
        {" ", "S", "S", true, {0, 0, 0, 0}, {"", "", "", "りんご"}, {}},
        {"　", "S", "L", true, {0, 0, 0, 0}, {"", "", "", "りんごL"}, {}},
    };
    for (auto &c : cases) {
        SetKey(r.get(), 0, c.a);
        SetKey(r.get(), 1, c.b);
        SetKey(r.get(), 6, c.c);
        // PrintMode switches the messages on or off, while StopOnError stays on; the fourth case
        // shows that a strict miss still returns -1 with no box.
        r->PrintMode = c.messages ? 1 : 0;
        r->StopOnError = 1;
        BoxWatch watch;
        std::vector<int> results;
        std::vector<std::string> values;
        // All four results are taken before any value is read, so a later item clearing its twin
        // shows in the values.
        for (int i = 2; i <= 5; i++)
            results.push_back(DbItemFnI(r.get(), i));
        for (int i = 2; i <= 5; i++)
            values.push_back(r->GetItemValueFnP(i));
        EXPECT_EQ(results, c.results) << c.a << c.b << c.c;
        EXPECT_EQ(values, c.values) << c.a << c.b << c.c;
        EXPECT_EQ(MessageIds(watch, kIds), c.shown) << c.a << c.b << c.c << Describe(watch);
    }

    // The labeller's value pass fills the look-up items as well.
    SetKey(r.get(), 0, "A001");
    SetKey(r.get(), 1, "S");
    SetKey(r.get(), 6, "L");
    // The look-up values are cleared so the expected strings prove the value pass wrote them.
    for (int i = 2; i <= 5; i++)
        SetKey(r.get(), i, "");
    // This range covers every item, so the pass reaches the look-ups at items 2 to 5.
    r->FirstItem = 0;
    r->EndItem = r->Header.wItemCount;
    EXPECT_EQ(UpdateItemValuesFnSW(r.get(), 1), 0);
    std::vector<std::string> values;
    for (int i = 2; i <= 5; i++)
        values.push_back(r->GetItemValueFnP(i));
    EXPECT_EQ(values, (std::vector<std::string>{"りんご", "100", "1249.00", "りんごL"}));
}

TEST_F(DbLookup, FailuresAndKeyItemNumbers)
{
    PutItem(r.get(), ITEM_KIND_TEXT, 8, TextBody("A001"));
    LookupSpec noColumn{{1}, {"CODE"}, "COLOUR", path, true};
    LookupSpec noFile{{1}, {"CODE"}, "NAME", dir.file("none.dbs"), true};
    // Keyed on another item: not a twin of the first.
    LookupSpec noKeyColumn{{5}, {"KEY"}, "NAME", path, true};
    // With no keys at all the item takes row 0, which is why case 3 expects "りんご".
    LookupSpec noKeys{{}, {}, "NAME", path, true};
    for (auto *s : {&noColumn, &noKeyColumn, &noKeys})
        PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 20, LookupBody(*s));
    PutItem(r.get(), ITEM_KIND_TEXT, 8, TextBody("A001"));
    {
        BoxWatch watch;
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
    }
    // The missing file is put in after the set-up, which would report it.
    int missing = PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 20, LookupBody(noFile));
    // The item added after the set-up borrows item 1's value buffer, so that the look-up has
    // somewhere to write.
    r->ValuePtr[missing] = r->ValuePtr[1];
    r->PrintMode = r->StopOnError = 1;
    struct {
        int item;
        int result;
        std::string value;
        std::vector<int> shown;
    } cases[] = {
        {1, -1, "", {IDS_QVE_NO_COLUMN}},
        {2, -1, "", {IDS_QVE_NO_KEY_COLUMN, IDS_QVE_NO_DB_ROW}},
        {3, 0, "りんご", {}},  // no keys: row 0
        {missing, -1, "", {-1, IDS_QVE_DB_OPEN_FAILED}},  // the library's message first
    };
    for (auto &c : cases) {
        BoxWatch watch;
        EXPECT_EQ(DbItemFnI(r.get(), c.item), c.result) << c.item;
        EXPECT_EQ(std::string(r->GetItemValueFnP(c.item)), c.value) << c.item;
        EXPECT_EQ(MessageIds(watch, kIds), c.shown) << c.item << Describe(watch);
    }

    // Key items count from 1 to the item count: the last item is a key.
    std::string body = LookupBody({{4}, {"CODE"}, "NAME", path});
    int i = PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 20, body);
    r->ValuePtr[i] = r->ValuePtr[1];
    int last = PutItem(r.get(), ITEM_KIND_TEXT, 8, TextBody("A001"));
    // The last item shares item 0's value buffer, so SetKey on it below writes into that buffer.
    r->ValuePtr[last] = r->ValuePtr[0];
    for (unsigned k : {0u, 8u, 9u}) {
        PutU16(body, LOOKUP_AT_KEYS, k);
        // PutU16 changed only the local copy, so the body is copied back over the item's body in
        // the record data.
        memcpy(r->Data + r->Items[i].dwBodyOffset, body.data(), body.size());
        BoxWatch watch;
        EXPECT_FALSE(IsDbKeyEmptyFnBL(r.get(), i)) << k;
        std::vector<int> want;
        if (k != (unsigned)r->Header.wItemCount)
            want.push_back(IDS_QVE_BAD_KEY_ITEM);
        EXPECT_EQ(MessageIds(watch, kIds), want) << k;
    }
    // A full-width space followed by a half-width space counts as a blank key.
    SetKey(r.get(), last, "　 ");
    PutU16(body, LOOKUP_AT_KEYS, 8);
    memcpy(r->Data + r->Items[i].dwBodyOffset, body.data(), body.size());
    EXPECT_TRUE(IsDbKeyEmptyFnBL(r.get(), i));
}

TEST_F(DbLookup, TotalsPrintWithWidthAndDecimals)
{
    PutItem(r.get(), ITEM_KIND_TEXT, 8, TextBody("A001"));
    // Key item 1 and column PRICE; this item is needed so the set-up gives the record a look-up
    // for SumDbColumnFnSW to work on.
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 20, LookupBody({{1}, {"CODE"}, "PRICE", path}));
    {
        BoxWatch watch;
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
    }
    DbsOpenSt db;
    ASSERT_TRUE(OpenDbsFnBL(path.c_str(), FALSE, &db));
    struct {
        const char *key;
        int width, decimals;
        int16_t result;
        const char *want;
    } cases[] = {
        {"A001", 10, 2, 0, "1249.00"}, {"A001", 3, 0, 0, "1249"}, {"B002", 8, 3, 0, "80.000"},
        {"none", 6, 1, 0, "0.0"},
    };
    for (auto &c : cases) {
        SetKey(r.get(), 0, c.key);
        char out[DBOPS_VALUE_MAX + 1];
        EXPECT_EQ(SumDbColumnFnSW(r.get(), db.file, &db.header, db.fields.data(), FALSE, 3, 1, out, c.width,
                                  c.decimals),
                  c.result)
            << c.key;
        EXPECT_STREQ(out, c.want) << c.key;
    }
    char out[DBOPS_VALUE_MAX + 1];
    // A column outside the table, and a copy of fewer than two rows.
    EXPECT_EQ(SumDbColumnFnSW(r.get(), db.file, &db.header, db.fields.data(), FALSE, 4, 1, out, 10, 2), -1);
    DbsBytes one = Items();
    // One row is kept before the copy is written under an .st4 name and opened with TRUE; summing
    // over it returns -1.
    one.records.resize(1);
    ASSERT_TRUE(WriteBytes(dir.file("one.st4"), one.Bytes()));
    DbsOpenSt copy;
    ASSERT_TRUE(OpenDbsFnBL(dir.file("one.st4").c_str(), TRUE, &copy));
    EXPECT_EQ(SumDbColumnFnSW(r.get(), copy.file, &copy.header, copy.fields.data(), TRUE, 3, 1, out, 10, 2), -1);
}

}  // namespace
