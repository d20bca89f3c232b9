// Reference columns: keys resolved in their linked files, joined, with
// second-level values in brackets, style tags kept around the value, and
// texts cut at the item's length with message 40435.
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfixture.h"
#include "refcolumns.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

class RefColumns : public testing::Test {
protected:
    void SetUp() override
    {
        DbsBytes countries;
        countries.Add("CC", 4).Add("CNAME", 20).Role(94, 1);
        countries.Values({"JP", "日本"}).Values({"FR", "France"});
        ASSERT_TRUE(WriteBytes(dir.file("countries.dbs"), countries.Bytes()));
        // Three fields: the third names a link file, so it gives a
        // second-level value; the fourth links to a missing file.
        DbsBytes makers;
        makers.Add("CODE", 6).Add("NAME", 20).Add("COUNTRY", 4).LinkTo(dir.file("countries.dbs"), "CNAME");
        makers.Add("CITY", 4).LinkTo(dir.file("none.dbs"), "X").Role(94, 1);
        makers.Values({"M1", "青森農園", "JP", "c"}).Values({"M2", "Acme", "FR", "c"}).Values({"M3", "", "JP", "c"});
        ASSERT_TRUE(WriteBytes(dir.file("makers.dbs"), makers.Bytes()));
        DbsBytes colors;
        colors.Add("CODE", 4).Add("COLOR", 10).Role(94, 1);
        colors.Values({"R", "赤"}).Values({"B", "Blue"}).Values({"E", ""});
        ASSERT_TRUE(WriteBytes(dir.file("colors.dbs"), colors.Bytes()));
        DbsBytes rows;  // no key column: keys are row numbers
        rows.Add("NAME", 10);
        rows.Values({"first"}).Values({"second"}).Values({"third"});
        ASSERT_TRUE(WriteBytes(dir.file("rows.dbs"), rows.Bytes()));

        main_.Add("R1", 10, DBS_FK_REFERENCE).LinkTo(dir.file("makers.dbs"), "NAME");
        main_.Add("R2", 10, DBS_FK_REFERENCE).LinkTo(dir.file("colors.dbs"), "COLOR");
        main_.Add("R3", 10, DBS_FK_REFERENCE).LinkTo(dir.file("rows.dbs"), "NAME");
        main_.Add("PLAIN", 10);
        main_.Add("R4", 10, DBS_FK_REFERENCE).LinkTo(dir.file("colors.dbs"), "COLOR");
        ASSERT_TRUE(WriteBytes(dir.file("main.dbs"), main_.Bytes()));
        ASSERT_TRUE(OpenDbsFnBL(dir.file("main.dbs").c_str(), FALSE, &db));

        // A reference text item: open "(", close ")", separator ",",
        // joiner "-".
        r = NewTestRecord();
        std::string body(TEXT_ITEM_SIZE, '\0');
        body[87] = '1';
        PutText(body, 94, "(");
        PutText(body, 96, ")");
        PutText(body, 98, ",");
        PutText(body, 100, "-");
        PutItem(r.get(), ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 40, body, ITEM_FLAG_PRINT | 1);
    }
    std::string Record(const std::vector<std::string> &values)
    {
        DbsBytes one = main_;
        one.Values(values);
        return one.records.back();
    }

    ScratchDir dir{"refcols"};
    DbsBytes main_;
    DbsOpenSt db;
    RecordPtr r;
};

TEST_F(RefColumns, StyleTagsAroundAKey)
{
    struct {
        const char *text, *lead, *bare, *trail;
    } cases[] = {
        {"^Babc^U", "^B", "abc", "^U"},
        {"^K", "^K", "", ""},
        {"abc", "", "abc", ""},
        {"^Xabc^U", "", "^Xabc^U", ""},      // X is no tag letter
        {"^Ba^Ibc", "", "^Ba^Ibc", ""},      // a tag in the middle: all stays
        {"^Babc^", "^B", "abc^", ""},
        {"^Babc^u", "^B", "abc^u", ""},
        {"^Dあ^M", "^D", "あ", "^M"},
        {"^B\x83\x5EU", "^B", "\x83\x5EU", ""},  // 0x5E inside a character is no '^'
    };
    for (auto &c : cases) {
        char lead[3] = "x", trail[3] = "y", text[64];
        strcpy(text, c.text);
        EXPECT_EQ(SplitStrTagsFnSW(lead, text, trail), 0);
        EXPECT_STREQ(lead, c.lead) << c.text;
        EXPECT_STREQ(text, c.bare) << c.text;
        EXPECT_STREQ(trail, c.trail) << c.text;
    }
}

TEST_F(RefColumns, RunsOfColumnsJoined)
{
    struct {
        std::vector<std::string> row;
        int first, size;
        std::string want;
        std::vector<int> shown;
    } cases[] = {
        // Second level in brackets; a file of two fields gives the bare
        // value; a file without key column takes the key as a row number.
        {{"M1", "R", "2", "x", "B"}, 0, 40, "青森農園(日本)-赤-second", {}},
        // An empty resolved value adds nothing, not even its joiner.
        {{"M2", "E", "3", "x", "B"}, 0, 40, "Acme(France)-third", {}},
        // A key that is not found stands for its value; an empty key adds
        // nothing; the plain column ends the run.
        {{"M9", "", "1", "x", "B"}, 0, 40, "M9-first", {}},
        {{"M1", "R", "2", "x", "B"}, 1, 40, "赤-second", {}},
        {{"M1", "R", "2", "x", "B"}, 3, 40, "", {}},        // not a reference column
        {{"M1", "R", "2", "x", "B"}, 4, 40, "Blue", {}},
        // Tags around a key go around its value; one in the middle makes
        // the key unfound.
        {{"^BM1^U", "", "", "", ""}, 0, 40, "^B青森農園^U(日本)", {}},
        {{"M^B1", "", "", "", ""}, 0, 40, "M^B1", {}},
        // Cut at the item's length: the row text, then the joined text.
        {{"M1", "R", "2", "x", "B"}, 0, 10, "青森農園(-", {IDS_QVE_REF_TEXT_CUT, IDS_QVE_REF_TEXT_CUT}},
        {{"M2", "R", "2", "x", "B"}, 0, 14, "Acme(France)-", {IDS_QVE_REF_TEXT_CUT}},
        {{"M9", "BBB", "", "", ""}, 0, 4, "M9-B", {IDS_QVE_REF_TEXT_CUT}},
    };
    for (auto &c : cases) {
        std::string record = Record(c.row);
        char out[64];
        memset(out, '#', sizeof out);
        BoxWatch watch;
        EXPECT_TRUE(ExpandRefColumnsFnBL(r.get(), 0, &db.header, db.fields.data(), record.data(), c.first, out,
                                         c.size));
        EXPECT_EQ(std::string(out), c.want) << c.row[0] << " from " << c.first;
        EXPECT_LE(strlen(out), (size_t)c.size);
        EXPECT_EQ(MessageIds(watch, {IDS_QVE_REF_TEXT_CUT}), c.shown) << c.row[0] << Describe(watch);
    }
}

TEST_F(RefColumns, LinkFilesAndSecondLevel)
{
    // The link file check reads the file alone and shows nothing.
    DbsBytes broken;
    broken.Add("A", 4).Values({"x"});
    std::string b = broken.Bytes();
    std::string size = b;
    PutU32(size, 4, GetU32(b, 4) + 1);  // the recorded size disagrees with the layout
    ASSERT_TRUE(WriteBytes(dir.file("size.dbs"), size));
    std::string sign = b;
    sign[1] = '2';
    ASSERT_TRUE(WriteBytes(dir.file("sign.dbs"), sign));
    struct {
        std::string path;
        int16_t want;
    } cases[] = {
        {dir.file("countries.dbs"), 0}, {"", -1}, {dir.file("none.dbs"), -1},
        {dir.file("size.dbs"), -1},     {dir.file("sign.dbs"), -1},
    };
    for (auto &c : cases) {
        DbsFieldSt f = {};
        strcpy(f.szLinkTable, c.path.c_str());
        BoxWatch watch;
        EXPECT_EQ(CheckLinkFileFnSW(&f), c.want) << c.path;
        EXPECT_TRUE(watch.seen.empty()) << c.path;
    }
    // Second level: keys compare as text; a file without key column gives
    // nothing; the result is cut to the room.
    struct {
        const char *key;
        std::string file;
        int size;
        int16_t result;
        const char *want;
    } second[] = {
        {"JP", dir.file("countries.dbs"), 64, 0, "日本"},
        {"^IFR^B", dir.file("countries.dbs"), 64, 0, "^IFrance^B"},
        {"FR", dir.file("countries.dbs"), 4, 0, "Fra"},
        {"jp", dir.file("countries.dbs"), 64, -1, ""},
        {"1", dir.file("rows.dbs"), 64, -1, ""},
        {"JP", dir.file("none.dbs"), 64, -1, ""},
    };
    for (auto &c : second) {
        char out[64];
        BoxWatch watch;
        EXPECT_EQ(LookupLinkedValueFnSW(c.key, c.file.c_str(), "CNAME", out, c.size), c.result) << c.key;
        EXPECT_STREQ(out, c.want) << c.key;
        EXPECT_TRUE(watch.seen.empty()) << c.key;
    }
}

TEST_F(RefColumns, LinkFilesThatCannotBeWalkedAreRefused)
{
    // 2^31 rows of no bytes add up to a file of header and fields alone; a
    // key column of no bytes holds no key. Both are refused at once.
    DbsBytes empty;
    empty.Add("CC", 0).Add("CNAME", 0).Role(94, 1);
    empty.declaredCount = 0x7FFFFFFF;
    DbsBytes keyless;
    keyless.Add("CC", 0).Add("CNAME", 8).Role(94, 1);
    keyless.Values({"", "France"}).Values({"", "Japan"});
    // The empty key would match every empty cell of the keyless file: it
    // is refused, not answered from the first row.
    struct {
        const char *what;
        std::string bytes;
        int16_t check;  // the link file check reads the header alone
        const char *key;
    } cases[] = {
        {"2^31 rows of no bytes", empty.Bytes(), -1, "JP"},
        {"a key column of no bytes", keyless.Bytes(), 0, ""},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file("lying.dbs"), c.bytes)) << c.what;
        DbsFieldSt f = {};
        strcpy(f.szLinkTable, dir.file("lying.dbs").c_str());
        EXPECT_EQ(CheckLinkFileFnSW(&f), c.check) << c.what;
        char out[64];
        DWORD start = GetTickCount();
        EXPECT_EQ(LookupLinkedValueFnSW(c.key, dir.file("lying.dbs").c_str(), "CNAME", out, sizeof out), -1)
            << c.what;
        EXPECT_LT(GetTickCount() - start, 1000u) << c.what;
        EXPECT_STREQ(out, "") << c.what;
    }
}

}  // namespace
