// Table look-ups, the key search, the open database's row search and format
// names, and the names and tests of table copies, batch files and linked
// files.
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfixture.h"
#include "perkey.h"
#include "rowfill.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// A product table: a text key, a numeric key, a name, and a value column.
DbsBytes Products()
{
    // Four columns: a text key, a numeric key, a name and a value column. The rows are built so
    // that exact, case, trailing-blank and numeric matches can each be told apart.
    DbsBytes db;
    db.Add("CODE", 8).Add("NUM", 6, DBS_FK_DATA, DBS_FF_NUMERIC).Add("NAME", 20).Add("PRICE", 6);
    db.Role(94, 1);
    db.Values({"A001", "7", "りんご", "150"});
    db.Values({"abc ", "12.50", "trailing blank", "10"});
    db.Values({"ABC", "-3", "upper", "20"});
    db.Values({"abc", "0012", "plain", "30"});
    db.Values({"O'Br", "99", "quote", "40"});
    return db;
}

struct Db {
    DbsOpenSt open;
    // Returns true when OpenDbsFnBL returns nonzero; the loaded header and fields stay in open.
    bool Open(const std::string &path, BOOL writable = FALSE) { return OpenDbsFnBL(path.c_str(), writable, &open) != 0; }
    // The view points into open's header and field vector, so it is valid only while this Db lives
    // and its fields are not resized.
    OpenDbViewSt View() { return {open.file, &open.header, open.fields.data()}; }
};

TEST(DbOps, FileNameTests)
{
    struct {
        const char *name;
        BOOL st, bth;
    } cases[] = {
        {"c:\\t\\a.st1", TRUE, FALSE}, {"a.st4", TRUE, FALSE},   {".st2", TRUE, FALSE},
        {"a.ST4", FALSE, FALSE},       {"a.st5", FALSE, FALSE},  {"st4", FALSE, FALSE},
        {"x.bth", FALSE, TRUE},        {"x.BtH", FALSE, TRUE},   {"x.bt%", FALSE, TRUE},
        {".bth", FALSE, FALSE},        {"x.bt", FALSE, FALSE},   {"x.bthx", FALSE, FALSE},
        {"", FALSE, FALSE},
    };
    for (auto &c : cases) {
        EXPECT_EQ(IsStFileFnBL(c.name), c.st) << c.name;
        EXPECT_EQ(IsBthFileFnBL(c.name), c.bth) << c.name;
    }
}

TEST(DbOps, CopyNamesStayInTheTempFolder)
{
    std::string temp = GetTempPathFnPUB();
    // A trailing backslash is added when missing, so every expected name is simply temp plus the
    // file part.
    if (temp.back() != '\\')
        temp += '\\';
    struct {
        int slot;
        const char *table, *name;
    } cases[] = {
        {0, "c:\\data\\ITEMS.DBS", "ITEMS.st1"},
        {1, "[Suite]\\dbo.items", "Suite].st2"},       // the closing bracket stays
        {2, "[Suite", "Suite.st3"},
        {1, "[..\\..\\windows\\x]", "windowsx].st2"},  // nothing leaves the folder
        {1, "[c:/evil/../y]", "cevily].st2"},
        {0, "plain", "plain.st1"},
        {3, "c:\\d\\T.dbs", "T"},                      // another slot: no extension
        {0, "c:\\帳票\\売上表.DBS", "売上表.st1"},      // 表's second byte is no separator
    };
    for (auto &c : cases) {
        char out[MAX_PATH];
        GetStTempNameFnV(c.slot, c.table, out);
        EXPECT_EQ(std::string(out), temp + c.name) << c.table;
    }
}

TEST(DbOps, KeySearchByColumnKindAndRowNumber)
{
    ScratchDir dir("keys");
    ASSERT_TRUE(WriteBytes(dir.file("p.dbs"), Products().Bytes()));
    DbsBytes noKey = Products();
    noKey.roles.clear();
    ASSERT_TRUE(WriteBytes(dir.file("n.dbs"), noKey.Bytes()));
    struct {
        const char *file, *key;
        uint16_t column;
        int32_t row;
    } cases[] = {
        {"p.dbs", "A001", DBOPS_KEY_PRODUCT, 0},
        {"p.dbs", "abc", DBOPS_KEY_PRODUCT, 3},   // not "abc " nor "ABC"
        {"p.dbs", "abc ", DBOPS_KEY_PRODUCT, 1},
        {"p.dbs", "ab", DBOPS_KEY_PRODUCT, -1},
        {"p.dbs", "", DBOPS_KEY_PRODUCT, -1},
        {"p.dbs", "012", 1, 3},                   // numbers compare as numbers
        {"p.dbs", "12.5", 1, 1},
        {"p.dbs", "-3.0", 1, 2},
        {"p.dbs", "1x", 1, -1},
        {"p.dbs", "1", 1, -1},                    // 12.50 begins alike but differs
        {"p.dbs", "9", 1, -1},
        {"p.dbs", "+99.00", 1, 4},
        {"p.dbs", "quote", 2, 4},
        {"p.dbs", "quote", 9, -1},                // no such column
        {"n.dbs", "3", DBOPS_KEY_PRODUCT, 2},     // no key column: a row number
        {"n.dbs", "5", DBOPS_KEY_PRODUCT, 4},
        {"n.dbs", "0", DBOPS_KEY_PRODUCT, -1},
        {"n.dbs", "6", DBOPS_KEY_PRODUCT, -1},
        {"n.dbs", "-1", DBOPS_KEY_PRODUCT, -1},
        {"n.dbs", "2a", DBOPS_KEY_PRODUCT, -1},
    };
    for (auto &c : cases) {
        Db db;
        ASSERT_TRUE(db.Open(dir.file(c.file)));
        EXPECT_EQ(SearchDbsKeyFnI(db.open.file, c.key, &db.open.header, db.open.fields.data(), c.column), c.row)
            << c.file << " " << c.key << " in " << c.column;
    }
    // A key column that names no field is refused.
    DbsBytes bad = Products();
    // The key role names column 9 of a four-column table.
    bad.roles = {{94, 9}};
    ASSERT_TRUE(WriteBytes(dir.file("b.dbs"), bad.Bytes()));
    Db db;
    ASSERT_TRUE(db.Open(dir.file("b.dbs")));
    EXPECT_EQ(SearchDbsKeyFnI(db.open.file, "A001", &db.open.header, db.open.fields.data(), DBOPS_KEY_PRODUCT), -1);
}

TEST(DbOps, KeySearchReadsPastEveryBlock)
{
    // Records across several 64 KB blocks; the last one and a missing key.
    ScratchDir dir("blocks");
    DbsBytes db;
    // Each record is 10 + 990 = 1000 bytes, so 65 records take 65000 bytes and K64 and K65 lie
    // near the first 64 KB edge; K299 is the last record.
    db.Add("CODE", 10).Add("FILL", 990).Role(94, 1);
    for (int i = 0; i < 300; i++)
        db.Values({"K" + std::to_string(i), "x"});
    ASSERT_TRUE(WriteBytes(dir.file("big.dbs"), db.Bytes()));
    Db d;
    ASSERT_TRUE(d.Open(dir.file("big.dbs")));
    for (int want : {0, 64, 65, 299}) {
        std::string key = "K" + std::to_string(want);
        EXPECT_EQ(SearchDbsKeyFnI(d.open.file, key.c_str(), &d.open.header, d.open.fields.data(), DBOPS_KEY_PRODUCT),
                  want);
    }
    EXPECT_EQ(SearchDbsKeyFnI(d.open.file, "K300", &d.open.header, d.open.fields.data(), DBOPS_KEY_PRODUCT), -1);
}

TEST(DbOps, TableLookups)
{
    ScratchDir dir("lookup");
    ASSERT_TRUE(WriteBytes(dir.file("p.dbs"), Products().Bytes()));
    struct {
        std::string table, column, key;
        int size;
        BOOL result;
        std::string want;
    } cases[] = {
        {dir.file("p.dbs"), "NAME", "A001", 64, TRUE, "りんご"},
        {dir.file("p.dbs"), "PRICE", "O'Br", 64, TRUE, "40"},
        {dir.file("p.dbs"), "NAME", "abc ", 6, TRUE, "trail"},    // cut at out size - 1
        {dir.file("p.dbs"), "NAME", "nope", 64, FALSE, ""},
        {dir.file("p.dbs"), "COLOUR", "A001", 64, FALSE, ""},
        {dir.file("missing.dbs"), "NAME", " 　", 64, TRUE, ""},   // a blank key opens nothing
        {dir.file("missing.dbs"), "NAME", "", 64, TRUE, ""},
    };
    for (auto &c : cases) {
        char out[64];
        // The buffer is filled with 'x' so that each case proves an ended string is written, even
        // when the call returns FALSE.
        memset(out, 'x', sizeof out);
        BoxWatch watch;
        EXPECT_EQ(LookupTableValueFnBL(c.table.c_str(), c.column.c_str(), c.key.c_str(), out, c.size), c.result)
            << c.key;
        EXPECT_EQ(std::string(out), c.want) << c.key;
        EXPECT_TRUE(watch.seen.empty()) << c.key;
    }
    // A table that cannot be opened fails after the library's message.
    char out[16];
    BoxWatch watch;
    EXPECT_FALSE(LookupTableValueFnBL(dir.file("missing.dbs").c_str(), "NAME", "A001", out, sizeof out));
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST(DbOps, RowSearchOfTheOpenDatabase)
{
    ScratchDir dir("search");
    ASSERT_TRUE(WriteBytes(dir.file("p.dbs"), Products().Bytes()));
    Db db;
    ASSERT_TRUE(db.Open(dir.file("p.dbs")));
    struct {
        int32_t start;
        uint16_t column;
        const char *text;
        int mode;
        int32_t row;
    } cases[] = {
        {0, DBOPS_KEY_PRODUCT, "3", 0, 2},
        {0, DBOPS_KEY_PRODUCT, "0", 0, -1},
        {0, DBOPS_KEY_PRODUCT, "6", 0, -1},
        {0, DBOPS_KEY_PRODUCT, "x", 0, -1},
        {0, 0, "ab", 0, 1},
        {1, 0, "ab", 1, 1},
        {1, 0, "ab", 2, 3},   // the row after the start
        {3, 0, "ab", 2, -1},
        {0, 0, "", 0, 0},     // an empty text matches the first row searched
        {2, 0, "", 2, 3},
        {4, 0, "", 2, -1},
        {0, 0, "A0011", 0, -1},
        {0, 2, "りん", 0, 0},
        {0, 9, "A", 0, -1},
    };
    for (auto &c : cases)
        EXPECT_EQ(SearchDataInFnI(db.View(), c.start, c.column, c.text, c.mode), c.row)
            << c.text << " from " << c.start << " mode " << c.mode;
}

TEST(DbOps, FormatNamesOfARow)
{
    ScratchDir dir("fmtnames");
    // A translation table for looked-up names.
    DbsBytes names;
    names.Add("ID", 4).Add("FILE", 40).Role(94, 1);
    names.Values({"1", "c:\\fmt\\one.fmt"}).Values({"2", "c:\\fmt\\two.fmt"});
    ASSERT_TRUE(WriteBytes(dir.file("names.dbs"), names.Bytes()));
    // Seven format-name columns among others; the third is looked up and
    // its key has no translation in row 1.
    DbsBytes db;
    db.Add("CODE", 4);
    for (int k = 0; k < 7; k++) {
        // Format-name columns F0 to F6 are table columns 1 to 7, and only F2 has the look-up flag
        // and a link to the name table.
        db.Add("F" + std::to_string(k), 12, DBS_FK_FORMAT_NAME, k == 2 ? DBS_FF_LOOKUP : 0);
        if (k == 2)
            db.LinkTo(dir.file("names.dbs"), "FILE");
    }
    db.Values({"r0", "a.fmt", "", "2", "d.fmt", "e.fmt", "f.fmt", "g.fmt"});
    db.Values({"r1", "a.fmt", "b.fmt", "9", "d.fmt", "e.fmt", "f.fmt", "g.fmt"});
    ASSERT_TRUE(WriteBytes(dir.file("rows.dbs"), db.Bytes()));
    Db open;
    ASSERT_TRUE(open.Open(dir.file("rows.dbs")));
    // The selected row is set to the row under test and restored after the cases.
    int32_t saved = g_Engine.SelectedRowTable[0][0];
    struct {
        int32_t row;
        std::vector<std::string> names;
        std::vector<int> columns, messages;
    } cases[] = {
        {0, {"a.fmt", "", "c:\\fmt\\two.fmt", "d.fmt", "e.fmt"}, {1, 2, 3, 4, 5}, {}},
        {1, {"a.fmt", "b.fmt", "d.fmt", "e.fmt", "f.fmt"}, {1, 2, 4, 5, 6}, {IDS_QVE_NO_DB_ROW}},
    };
    for (auto &c : cases) {
        g_Engine.SelectedRowTable[0][0] = c.row;
        char out[DBOPS_FMT_NAMES][DBOPS_FMT_NAME_SIZE];
        int columns[DBOPS_FMT_NAMES];
        BoxWatch watch;
        ASSERT_EQ(GetRowFmtNamesInFnI(open.View(), c.row, out, columns), 5) << c.row;
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(std::string(out[k]), c.names[k]) << c.row << " name " << k;
            EXPECT_EQ(columns[k], c.columns[k]) << c.row << " column " << k;
        }
        EXPECT_EQ(MessageIds(watch, {IDS_QVE_NO_DB_ROW}), c.messages) << c.row;
    }
    // Column numbers alone: the first five candidates.
    int columns[DBOPS_FMT_NAMES];
    // With row -1 and no name buffer, only the column numbers of the first five candidates are
    // returned.
    EXPECT_EQ(GetRowFmtNamesInFnI(open.View(), -1, nullptr, columns), 5);
    EXPECT_EQ(std::vector<int>(columns, columns + 5), (std::vector<int>{1, 2, 3, 4, 5}));
    g_Engine.SelectedRowTable[0][0] = saved;
}

TEST(DbOps, LinkedForQueriesPerKey)
{
    ScratchDir dir("perkeytest");
    struct {
        const char *dsn;
        unsigned long flags;
        bool source;
        BOOL want;
    } cases[] = {
        {"DSN", 4, true, TRUE},
        {"DSN", 5, true, FALSE},
        {"DSN", 1, true, FALSE},
        {"", 4, true, FALSE},
        {"DSN", 4, false, FALSE},
    };
    for (auto &c : cases) {
        DbsBytes db;
        db.Add("A", 4).Add("B", 4);
        if (c.source)
            db.Source("b");
        db.Linked(c.dsn, "T", c.flags);
        ASSERT_TRUE(WriteBytes(dir.file("l.dbs"), db.Bytes()));
        HANDLE h = CreateFileA(dir.file("l.dbs").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The handle is moved to 100 before the test so the next check can show the call puts its
        // position back.
        SetFilePointer(h, 100, nullptr, FILE_BEGIN);
        EXPECT_EQ(IsOdbcDbsFnBL((HFILE)(INT_PTR)h), c.want) << c.dsn << " " << c.flags << " " << c.source;
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 100u) << "the position is kept";
        CloseHandle(h);
    }
    // A zero handle and HFILE_ERROR are refused.
    EXPECT_FALSE(IsOdbcDbsFnBL(0));
    EXPECT_FALSE(IsOdbcDbsFnBL(HFILE_ERROR));
}

TEST(DbOps, ReadsOfAHugeFieldStayWithinTheirCap)
{
    // A header that no loader would pass: one record of almost 2 GB and a
    // field as wide, in a file that holds one short record. The row search
    // and the row fill read at most 1000 bytes of a value, whatever the
    // field declares.
    ScratchDir dir("hugefield");
    DbsBytes db;
    db.Add("BIG", 8).Add("QTY", 4).Role(110, 2);
    db.Values({"abcdefgh", "12"});
    ASSERT_TRUE(WriteBytes(dir.file("big.dbs"), db.Bytes()));
    Db open;
    ASSERT_TRUE(open.Open(dir.file("big.dbs")));
    DbsHeaderSt header = open.open.header;
    std::vector<DbsFieldSt> fields = open.open.fields;
    // The record and field sizes are enlarged only in these copies, so the file on disk still
    // holds one short record.
    header.lRecordSize = 0x7FFFFFF0;
    fields[0].lLength = 0x7FFFFFF0 - 4;
    fields[1].lOffset = 0x7FFFFFF0 - 4;
    OpenDbViewSt view{open.open.file, &header, fields.data()};
    EXPECT_EQ(SearchDataInFnI(view, 0, 0, "abc", 0), 0);
    EXPECT_EQ(SearchDataInFnI(view, 0, 0, "abd", 0), -1);
    // A text of 1001 bytes is longer than the 1000-byte cap on a read value, so it can never
    // match.
    EXPECT_EQ(SearchDataInFnI(view, 0, 0, std::string(1001, 'a').c_str(), 0), -1);

    // The quantity role column reads as far as it can, not a byte more.
    fields[1] = fields[0];
    fields[1].lOffset = 0;
    header.wQuantityCol = 2;
    RecordPtr r = NewTestRecord();
    int32_t saved = g_Engine.DbQuantity;
    // DbQuantity is set to -1 first so that the fill's result of 1 is visible, and the old value
    // is restored after.
    g_Engine.DbQuantity = -1;
    FillItemsFromRowFnV(r.get(), view, 0, 0);
    EXPECT_EQ(g_Engine.DbQuantity, 1) << "no number in the first bytes: the quantity becomes 1";
    g_Engine.DbQuantity = saved;
}

}  // namespace
