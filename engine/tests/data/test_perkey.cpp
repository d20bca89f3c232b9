// Queries per key on a real data source: SQLite databases reached through
// the SQLite ODBC driver, copies of linked tables filled with the rows of
// one key, and the statements kept for the outside check, which runs them
// with Python's sqlite3 and compares its rows with the copies' records.
#include "valuebuffers.h"
#include "dblookup.h"
#include "dbops.h"
#include "engine.h"
#include "fmtfixture.h"
#include "odbcfixture.h"
#include "perkey.h"
#include "testutil.h"
#include "tqlib.h"
#include "tqzoodbc.h"

// The import slot through which the engine's inner library calls WriteFile.
extern "C" void *ImportedWriteFile __asm__("__imp__WriteFile@20");

namespace {

const char kSource[] = "EngineLookups";
const char kDb[] = "engine_lookups.db";

// Names that need quoting (a reserved word, a blank, an inner quote), keys
// with quotes, Shift-JIS and numbers, values with tabs and line breaks.
const char kScript[] =
    "DROP TABLE IF EXISTS items;\n"
    "CREATE TABLE items(code varchar(10), \"order\" integer, \"unit price\" varchar(10), \"a\"\"b\" varchar(20), "
    "name varchar(24));\n"
    "INSERT INTO items VALUES('A001', 1, '150', 'first', 'りんご');\n"
    "INSERT INTO items VALUES('O''Br', 2, '10', 'tab'||char(9)||'in', 'line'||char(10)||'break'||char(13));\n"
    "INSERT INTO items VALUES('ソ表', 3, '99', 'ソース', 'ｶﾅ');\n"
    "INSERT INTO items VALUES('A001', 4, '160', 'second', 'みかん（愛媛県産の特選）');\n"
    "INSERT INTO items VALUES('x'' OR ''1''=''1', 5, '0', 'hostile', 'none');\n"
    "DROP TABLE IF EXISTS nums;\n"
    "CREATE TABLE nums(n integer, label varchar(8));\n"
    "INSERT INTO nums VALUES(7, 'seven');\n"
    "INSERT INTO nums VALUES(-12, 'minus');\n";

class PerKey : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(FreshSqliteSource(kSource, kDb, kScript, &error)) << error;
    }
    void SetUp() override
    {
        QvDisconnectOdbc();
        queries_ = ProgramFolder() + "perkey_queries.txt";
    }
    void TearDown() override { QvDisconnectOdbc(); }

    // The copy of the items table: its five columns, linked per key.
    static DbsBytes ItemsCopy(const std::string &source = kSource)
    {
        DbsBytes db;
        db.Add("CODE", 10).Source("code");
        db.Add("ORD", 6, DBS_FK_DATA, DBS_FF_NUMERIC).Source("order");
        db.Add("PRICE", 10).Source("unit price");
        db.Add("AB", 20).Source("a\"b");
        db.Add("NAME", 24).Source("name");
        db.Linked(source, "main.items").Role(94, 1);
        db.Values({"stale", "0", "old", "old", "old"});
        return db;
    }
    // Files the utility library's temp folder holds now.
    static std::vector<std::string> TempFiles()
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        std::string pattern = std::string(GetTempPathFnPUB()) + "\\*.tmp";
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(fd.cFileName);
        while (FindNextFileA(h, &fd));
        FindClose(h);
        return names;
    }
    // Keeps the copy a key filled, the key and its field, and the engine's
    // statement for the outside check, which makes its own query from the
    // key and judges both.
    void Keep(const std::string &copy, int maxRows, int field, const std::string &key)
    {
        DbsImage image;
        std::string why, sql;
        std::vector<std::string> values;
        ASSERT_TRUE(ReadDbs(copy, &image, &why)) << why;
        ASSERT_TRUE(
            BuildPerKeyStatementFnBL(&image.header, image.fields.data(), {{field, key}}, '"', &sql, &values));
        std::string kept = "perkey_" + std::to_string(++kept_) + ".dbs";
        ASSERT_TRUE(CopyFileA(copy.c_str(), (ProgramFolder() + kept).c_str(), FALSE));
        std::string bound;
        for (const std::string &v : values)
            bound += (bound.empty() ? "" : ";") + Hex(v);
        std::string line = UnixDataPath(kDb) + "\t" + kept + "\t" + std::to_string(maxRows) + "\t" +
                           std::to_string(field) + "\t" + Hex(key) + "\t" + Hex(sql) + "\t" + bound + "\n";
        std::string all;
        ReadBytes(queries_, &all);
        ASSERT_TRUE(WriteBytes(queries_, all + line));
    }

    std::string queries_;
    static int kept_;
};
int PerKey::kept_ = 0;

// Opens a copy for reading and writing as the look-ups do.
struct Copy {
    DbsOpenSt db;
    explicit Copy(const std::string &path) { EXPECT_TRUE(OpenDbsFnBL(path.c_str(), TRUE, &db)); }
};

TEST_F(PerKey, OneRowPerKeyComesIntoTheCopy)
{
    ScratchDir dir("perkey");
    DeleteFileA(queries_.c_str());
    struct {
        const char *key;
        int32_t result;
        std::vector<std::string> row;  // the copy's only record when found
    } cases[] = {
        {"A001", 0, {"A001", "1", "150", "first", "りんご"}},  // the first of two rows
        {"O'Br", 0, {"O'Br", "2", "10", "tab\tin", "line\nbreak\r"}},
        {"ソ表", 0, {"ソ表", "3", "99", "ソース", "ｶﾅ"}},
        {"x' OR '1'='1", 0, {"x' OR '1'='1", "5", "0", "hostile", "none"}},
        {"nope", -1, {}},
        {"a\x82", -1, {}},  // a broken character is never sent
        {"\x85\x40", -1, {}},  // nor a pair that is no character
    };
    for (auto &c : cases) {
        std::string path = dir.file("items.st1");
        std::string before = ItemsCopy().Bytes();
        ASSERT_TRUE(WriteBytes(path, before));
        auto temps = TempFiles();
        BoxWatch watch;
        {
            Copy copy(path);
            EXPECT_EQ(SearchDbsKeyFnI(copy.db.file, c.key, &copy.db.header, copy.db.fields.data(), 0), c.result)
                << c.key;
        }
        EXPECT_TRUE(watch.seen.empty()) << c.key << " " << (watch.seen.empty() ? "" : watch.seen[0].text);
        EXPECT_EQ(TempFiles(), temps) << c.key << ": the query's temp file is gone";
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after));
        if (c.result < 0) {
            EXPECT_EQ(after, before) << c.key << ": the copy is unchanged";
            continue;
        }
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(path, &image, &why)) << c.key << ": " << why;
        ASSERT_EQ(image.records.size(), 1u) << c.key;
        std::string want;
        for (size_t f = 0; f < c.row.size(); f++)
            want += FixedWidth(c.row[f], (size_t)image.fields[f].lLength);
        EXPECT_EQ(Hex(image.records[0]), Hex(want)) << c.key;
        Keep(path, 1, 0, c.key);
    }
}

TEST_F(PerKey, StatementsQuoteNamesAndKeys)
{
    DbsBytes db = ItemsCopy();
    DbsImage image;
    std::string bytes = db.Bytes(), why;
    ScratchDir dir("stmt");
    ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), bytes));
    ASSERT_TRUE(ReadDbs(dir.file("s.dbs"), &image, &why)) << why;
    const std::string columns =
        "select \"code\" , \"order\" , \"unit price\" , \"a\"\"b\" , \"name\" from \"main\".\"items\"";
    // A text key is a marker whose value is bound; a number is written as
    // it is.
    struct {
        std::vector<PerKeyTermSt> terms;
        const char *want;  // nullptr: refused
        std::vector<std::string> values;
    } cases[] = {
        {{{0, "O'Br"}}, " where \"code\" = ?", {"O'Br"}},
        {{{0, "\\' OR 1=1 -- "}}, " where \"code\" = ?", {"\\' OR 1=1 -- "}},
        {{{0, "A001"}, {1, "-4.5"}}, " where \"code\" = ? and \"order\" = -4.5", {"A001"}},
        {{{1, "7"}, {4, "ソ表"}, {0, "B"}}, " where \"order\" = 7 and \"name\" = ? and \"code\" = ?", {"ソ表", "B"}},
        {{{1, "4 OR 1=1"}}, nullptr, {}},
        {{{0, ""}}, nullptr, {}},
        {{{0, "ab\x82"}}, nullptr, {}},
        {{{0, "\x83' OR 1=1 -- "}}, nullptr, {}},
        {{{7, "x"}}, nullptr, {}},
        {{}, nullptr, {}},
    };
    for (auto &c : cases) {
        std::string sql;
        std::vector<std::string> values;
        BOOL ok = BuildPerKeyStatementFnBL(&image.header, image.fields.data(), c.terms, '"', &sql, &values);
        EXPECT_EQ(ok, c.want != nullptr) << sql;
        if (c.want) {
            EXPECT_EQ(sql, columns + c.want);
            EXPECT_EQ(values, c.values) << sql;
        }
    }
    // In the back-quotes of a source that quotes so; a source that takes no
    // quoting cannot take these names bare (order, a blank, a quote).
    std::string sql;
    std::vector<std::string> values;
    ASSERT_TRUE(BuildPerKeyStatementFnBL(&image.header, image.fields.data(), {{0, "A001"}}, '`', &sql, &values));
    EXPECT_EQ(sql, "select `code` , `order` , `unit price` , `a\"b` , `name` from `main`.`items` where `code` = ?");
    EXPECT_FALSE(BuildPerKeyStatementFnBL(&image.header, image.fields.data(), {{0, "A001"}}, 0, &sql, &values));
    // A column list beyond 1000 bytes is refused, not cut.
    DbsBytes wide;
    for (int f = 0; f < 40; f++)
        wide.Add("C" + std::to_string(f), 2).Source("column_name_" + std::to_string(f) + "_xxxxxxxxxx");
    wide.Linked(kSource, "t");
    ASSERT_TRUE(WriteBytes(dir.file("w.dbs"), wide.Bytes()));
    ASSERT_TRUE(ReadDbs(dir.file("w.dbs"), &image, &why)) << why;
    EXPECT_FALSE(BuildPerKeyStatementFnBL(&image.header, image.fields.data(), {{0, "k"}}, '"', &sql, &values));
}

// Writes that fail part-way: while the slot points here, the write to the
// target handle numbered failAt (from 1) puts half its bytes and fails as a
// full disk does; every other write goes through.
struct BrokenWrites {
    static HANDLE target;
    static int count, failAt;
    static BOOL(WINAPI *real)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    static BOOL WINAPI Write(HANDLE h, LPCVOID data, DWORD n, LPDWORD put, LPOVERLAPPED over)
    {
        if (h != target || ++count != failAt)
            return real(h, data, n, put, over);
        real(h, data, n / 2, put, over);
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
};
HANDLE BrokenWrites::target = nullptr;
int BrokenWrites::count = 0, BrokenWrites::failAt = 0;
BOOL(WINAPI *BrokenWrites::real)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;

TEST_F(PerKey, CopyStaysAsItWasWhenAWriteFails)
{
    // Three old records; the key brings one row. The first write puts the
    // rows, the second the header.
    ScratchDir dir("perkeyfail");
    DbsBytes db = ItemsCopy();
    db.Values({"older", "1", "older", "older", "older"}).Values({"oldest", "2", "x", "y", "z"});
    const std::string before = db.Bytes();
    for (int failAt : {1, 2}) {
        std::string path = dir.file("items.st1");
        ASSERT_TRUE(WriteBytes(path, before));
        auto temps = TempFiles();
        {
            Copy copy(path);
            const DbsHeaderSt header = copy.db.header;
            void **slot = &ImportedWriteFile;
            DWORD was;
            ASSERT_TRUE(VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was));
            BrokenWrites::real = (decltype(BrokenWrites::real))*slot;
            BrokenWrites::target = (HANDLE)(INT_PTR)copy.db.file;
            BrokenWrites::count = 0;
            BrokenWrites::failAt = failAt;
            *slot = (void *)BrokenWrites::Write;
            int32_t result = SearchDbsKeyFnI(copy.db.file, "A001", &copy.db.header, copy.db.fields.data(), 0);
            *slot = (void *)BrokenWrites::real;
            VirtualProtect(slot, sizeof *slot, was, &was);
            EXPECT_EQ(result, -1) << failAt;
            EXPECT_GE(BrokenWrites::count, failAt) << failAt;
            EXPECT_EQ(memcmp(&copy.db.header, &header, sizeof header), 0) << failAt << ": the caller's header";
        }
        EXPECT_EQ(TempFiles(), temps) << failAt;
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after));
        size_t differs = 0;
        while (differs < after.size() && differs < before.size() && after[differs] == before[differs])
            differs++;
        EXPECT_TRUE(after == before) << failAt << ": the copy differs from byte " << differs << " of "
                                     << before.size() << " (now " << after.size() << ")";
    }
}

TEST_F(PerKey, NumericKeysAndRefusedCopies)
{
    ScratchDir dir("perkeynum");
    DbsBytes nums;
    nums.Add("N", 8, DBS_FK_DATA, DBS_FF_NUMERIC).Source("n").Add("LABEL", 8).Source("label");
    nums.Linked(kSource, "nums").Role(94, 1);
    DbsBytes noKey = nums;
    noKey.roles.clear();
    DbsBytes gap = nums;
    gap.fields[1].offset += 2;  // fields not one after the other
    gap.recordSize += 2;
    DbsBytes noSource = ItemsCopy("NoSuchSource");
    struct {
        const char *what;
        DbsBytes db;
        const char *key;
        int32_t result;
        std::string record;
    } cases[] = {
        {"number", nums, "007", 0, FixedWidth("7", 8) + FixedWidth("seven", 8)},
        {"negative", nums, "-12", 0, FixedWidth("-12", 8) + FixedWidth("minus", 8)},
        {"not a number", nums, "7 OR 1=1", -1, ""},
        {"no product-code column", noKey, "7", -1, ""},
        {"gap between fields", gap, "7", -1, ""},
        {"no such data source", noSource, "A001", -1, ""},
    };
    for (auto &c : cases) {
        std::string path = dir.file("n.st2");
        std::string before = c.db.Bytes();
        ASSERT_TRUE(WriteBytes(path, before));
        auto temps = TempFiles();
        BoxWatch watch;
        {
            Copy copy(path);
            EXPECT_EQ(QueryOdbcRowFnI(copy.db.file, c.key, &copy.db.header, copy.db.fields.data()), c.result)
                << c.what;
        }
        EXPECT_EQ(TempFiles(), temps) << c.what;
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after));
        if (c.result < 0) {
            EXPECT_EQ(after, before) << c.what;
            continue;
        }
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(path, &image, &why)) << why;
        ASSERT_EQ(image.records.size(), 1u) << c.what;
        EXPECT_EQ(Hex(image.records[0]), Hex(c.record)) << c.what;
    }
}

TEST_F(PerKey, LookupItemsQueryTheirCopy)
{
    // A table linked per key; the set-up gives the look-up items an empty
    // copy of it in the temp folder, which each look-up fills.
    ScratchDir dir("perkeyitem");
    DbsBytes linked = ItemsCopy();
    linked.records.clear();
    ASSERT_TRUE(WriteBytes(dir.file("lk.dbs"), linked.Bytes()));
    auto body = [&](const char *column, bool total) {
        std::string b(LOOKUP_AT_DBPATH, '\0');
        b[2] = total ? 1 : 0;
        b[68] = 6;
        b[69] = 1;
        b[70] = 1;
        PutU16(b, LOOKUP_AT_KEYS, 1);
        PutText(b, 138, column);
        std::string name(LOOKUP_KEY_NAME_SIZE, '\0');
        PutText(name, 0, "CODE");
        return b + dir.file("lk.dbs") + std::string(1, '\0') + name;
    };
    RecordPtr r = NewTestRecord();
    PutItem(r.get(), ITEM_KIND_TEXT, 12, std::string(TEXT_ITEM_SIZE, '\0') + "A001" + std::string(1, '\0'));
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 24, body("ORD", true));
    PutItem(r.get(), ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, 24, body("NAME", false));
    {
        BoxWatch watch;
        ASSERT_EQ(SetupCalloutFnSW(r.get()), 0);
        ASSERT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    char copy[DBLOOKUP_PATH_SIZE];
    GetItemDataPathFnV(r.get(), 1, copy);
    ASSERT_TRUE(FileExists(copy)) << copy;
    struct {
        const char *key;
        std::string total, name;
        size_t rows;
    } cases[] = {
        {"A001", "5.0", "りんご", 2},  // the total of two rows; the name of the first
        {"O'Br", "2", "line\nbreak\r", 1},  // one row: the plain value
        {"ソ表", "3", "ｶﾅ", 1},
        {"nope", "", "", 1},  // no row: the copy keeps the last rows
        {"\x85\x40", "", "", 1},  // a pair that is no character: as no row
    };
    for (auto &c : cases) {
        char *key = r->GetItemValueFnP(0);
        memset(key, 0, 13);
        memcpy(key, c.key, strlen(c.key));
        auto temps = TempFiles();
        BoxWatch watch;
        EXPECT_EQ(DbItemFnI(r.get(), 1), 0) << c.key;
        EXPECT_EQ(DbItemFnI(r.get(), 2), 0) << c.key;
        EXPECT_EQ(std::string(r->GetItemValueFnP(1)), c.total) << c.key;
        EXPECT_EQ(std::string(r->GetItemValueFnP(2)), c.name) << c.key;
        EXPECT_TRUE(watch.seen.empty()) << c.key << " " << Describe(watch);
        EXPECT_EQ(TempFiles(), temps) << c.key;
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(copy, &image, &why)) << why;
        EXPECT_EQ(image.records.size(), c.rows) << c.key;
        if (!c.total.empty())
            Keep(copy, 1000, 0, c.key);
    }
    DeleteFileA(copy);
}

// A key queried into a fresh copy of db's file at path: the query's result
// and the row the copy then holds (its fields' widths); a refused key leaves
// the file as it was. No message box either way.
struct KeyRowCase {
    const char *key;
    int32_t result;
    std::vector<std::string> row;
};

void ExpectRowsOfKeys(const std::string &path, DbsBytes &db, const std::vector<KeyRowCase> &cases)
{
    for (auto &c : cases) {
        std::string before = db.Bytes();
        ASSERT_TRUE(WriteBytes(path, before));
        BoxWatch watch;
        {
            Copy copy(path);
            EXPECT_EQ(QueryOdbcRowFnI(copy.db.file, c.key, &copy.db.header, copy.db.fields.data()), c.result)
                << c.key;
        }
        EXPECT_TRUE(watch.seen.empty()) << c.key << " " << Describe(watch);
        std::string after;
        ASSERT_TRUE(ReadBytes(path, &after));
        if (c.result < 0) {
            EXPECT_EQ(after, before) << c.key;
            continue;
        }
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(path, &image, &why)) << why;
        ASSERT_EQ(image.records.size(), 1u) << c.key;
        std::string want;
        for (size_t f = 0; f < c.row.size(); f++)
            want += FixedWidth(c.row[f], (size_t)image.fields[f].lLength);
        EXPECT_EQ(Hex(image.records[0]), Hex(want)) << c.key;
    }
}

// The same query on database servers, in sessions that read a backslash in
// a literal as an escape: PostgreSQL with standard_conforming_strings off
// (a setting of the data source), and MariaDB in the server's default SQL
// mode, which is what a session that a driver made anew after losing the
// first one has (set here on the look-ups' own connection). A key written
// to end a literal early (a yen sign, the byte of a backslash, before a
// quote) finds nothing in either session. PostgreSQL folds names that are not quoted to lower
// case and reads some bare words (user, current_date) as values: a column
// "ItemCode" beside a column itemcode that holds the codes of other rows,
// and a column named user. MariaDB in its default SQL mode quotes names
// with a back-quote and reads a name in double quotes as a text: a
// mixed-case table, a reserved word (order) and a Japanese name as columns.
struct PerKeyServerSt {
    const char *name;
    bool maria;
    const char *source;    // the data source, one a server (the library keeps its connection)
    const char *settings;  // of the data source, as its driver takes them
    const char *script;    // the table, made with the server's own client
    DbsBytes (*copy)();    // the file linked to it per key
    std::vector<KeyRowCase> cases;
};

DbsBytes PgCopy()
{
    DbsBytes db;
    db.Add("CODE", 8).Source("ItemCode");
    db.Add("USER", 12).Source("user");
    db.Add("QTY", 6, DBS_FK_DATA, DBS_FF_NUMERIC).Source("Qty");
    db.Add("LOWER", 8).Source("itemcode");
    db.Add("WHEN", 10).Source("current_date");
    db.Linked("EnginePerKeyPg", "public.EnginePerKey").Role(94, 1);
    db.Values({"stale", "old", "0", "old", "old"});
    return db;
}

DbsBytes MariaCopy()
{
    DbsBytes db;
    db.Add("CODE", 8).Source("ItemCode");
    db.Add("ORDER", 6, DBS_FK_DATA, DBS_FF_NUMERIC).Source("order");
    db.Add("NAME", 12).Source("品名");
    db.Add("USER", 8).Source("user");
    db.Linked("EnginePerKeyMaria", "EnginePerKey").Role(94, 1);
    db.Values({"stale", "0", "old", "old"});
    return db;
}

const PerKeyServerSt kPerKeyServers[] = {
    {"PostgreSQL", false, "EnginePerKeyPg", "ConnSettings=SET standard_conforming_strings = off\n",
     "DROP TABLE IF EXISTS \"EnginePerKey\";\n"
     "CREATE TABLE \"EnginePerKey\"(\"ItemCode\" varchar(8), \"user\" varchar(12), "
     "\"Qty\" integer, itemcode varchar(8), \"current_date\" varchar(10));\n"
     "INSERT INTO \"EnginePerKey\" VALUES('A1', 'clerk', 3, 'B''2', 'when a1');\n"
     "INSERT INTO \"EnginePerKey\" VALUES('B''2', 'boss', -4, 'A1', 'when b2');\n"
     "INSERT INTO \"EnginePerKey\" VALUES('ソ表', 'ｶﾅ', 7, 'x', 'when so');\n"
     "INSERT INTO \"EnginePerKey\" VALUES(E'Y\\\\1', 'yen', 8, 'y', 'when y');\n",
     PgCopy,
     {
         {"A1", 0, {"A1", "clerk", "3", "B'2", "when a1"}},
         {"B'2", 0, {"B'2", "boss", "-4", "A1", "when b2"}},
         {"ソ表", 0, {"ソ表", "ｶﾅ", "7", "x", "when so"}},
         {"a1", -1, {}},  // text keys match exactly
         {"Y\\1", 0, {"Y\\1", "yen", "8", "y", "when y"}},
     }},
    {"MariaDB", true, "EnginePerKeyMaria", "",
     "DROP TABLE IF EXISTS `EnginePerKey`;\n"
     "CREATE TABLE `EnginePerKey`(`ItemCode` varchar(8), `order` integer, "
     "`品名` varchar(12), `user` varchar(8));\n"
     "INSERT INTO `EnginePerKey` VALUES('A1', 3, 'ラベル用紙', 'clerk'),"
     " ('B''2', -4, 'ペン', 'boss'), ('ソ表', 7, 'ｶﾅ', 'x'),"
     " ('Y\\\\1', 8, '円', 'yen');\n",
     MariaCopy,
     {
         {"A1", 0, {"A1", "3", "ラベル用紙", "clerk"}},
         {"B'2", 0, {"B'2", "-4", "ペン", "boss"}},
         {"ソ表", 0, {"ソ表", "7", "ｶﾅ", "x"}},
         {"Z9", -1, {}},
         // The yen sign (a backslash to the server) is a character of the
         // key, never an escape.
         {"Y\\1", 0, {"Y\\1", "8", "円", "yen"}},
         {"Z\\", -1, {}},
     }},
};

class PerKeyServers : public testing::TestWithParam<PerKeyServerSt> {
protected:
    void SetUp() override
    {
        const std::string why = GetParam().maria ? MariaDbUnavailable() : PostgresUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        DataSourceList list;
        if (GetParam().maria)
            list.MariaDb(GetParam().source, GetParam().settings);
        else
            list.Postgres(GetParam().source, GetParam().settings);
        ASSERT_TRUE(list.Write());
        std::string error;
        bool made = GetParam().maria ? MariaDb(GetParam().script, nullptr, &error)
                                     : Postgres(GetParam().script, nullptr, &error);
        ASSERT_TRUE(made) << error;
        QvDisconnectOdbc();
    }
    void TearDown() override { QvDisconnectOdbc(); }
    // The values of the first row that sql answers in the session of the
    // look-ups (the library keeps one connection per source).
    static std::vector<std::string> SessionRow(const char *sql)
    {
        std::vector<std::string> row;
        int slot = QvConnectOdbc(GetParam().source, "", "");
        ScratchDir dir("perkeysession");
        std::string out = dir.file("row.txt"), text;
        if (slot < 0 || QvExecSqlCommand(slot, sql, out.c_str(), SQLOUT_TEXT, 1) != 1 || !ReadBytes(out, &text))
            return row;
        size_t at = text.find("\r\n") + 2;
        std::string line = text.substr(at, text.find("\r\n", at) - at);
        for (size_t from = 0;;) {
            size_t tab = line.find('\t', from);
            std::string cell = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            cell.erase(cell.find_last_not_of(' ') + 1);
            row.push_back(cell);
            if (tab == std::string::npos)
                return row;
            from = tab + 1;
        }
    }
};

TEST_P(PerKeyServers, KeysFindTheirRowsWhateverTheSession)
{
    ScratchDir dir("perkeyserver");
    DbsBytes db = GetParam().copy();
    const std::string path = dir.file("server.st1");
    ExpectRowsOfKeys(path, db, GetParam().cases);

    if (GetParam().maria) {
        int slot = QvConnectOdbc(GetParam().source, "", "");
        ASSERT_GE(slot, 0);
        ASSERT_EQ(QvExecSqlCommand(slot, "SET SESSION sql_mode = DEFAULT", nullptr, 0, 0), 0);
    }
    const KeyRowCase &first = GetParam().cases[0];
    ExpectRowsOfKeys(path, db, {{"\\' OR 1=1 -- ", -1, {}}, {"\\'' OR 1=1 -- ", -1, {}}, first});

    // The look-ups ran in the sessions the test asked for, where a literal
    // reads a backslash as an escape.
    if (GetParam().maria) {
        std::vector<std::string> mode = SessionRow("SELECT @@SESSION.sql_mode");
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0].find("NO_BACKSLASH_ESCAPES"), std::string::npos) << mode[0];
    } else {
        EXPECT_EQ(SessionRow("SHOW standard_conforming_strings"), (std::vector<std::string>{"off"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PerKeyServers, testing::ValuesIn(kPerKeyServers),
                         [](const testing::TestParamInfo<PerKeyServerSt> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
