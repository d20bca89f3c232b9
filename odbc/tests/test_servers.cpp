// The same cases on the embedded database and on a database server: table
// import, listings and SQL results to files against the same tables in
// SQLite and in PostgreSQL, with mixed-case and Shift-JIS column names,
// identifiers that need quoting, and NULLs. Expected values are the
// tables' own, the same for both; field sizes are each driver's.
#include "fixture.h"
#include <algorithm>
#include <cstring>

namespace {

// One database the cases run on: the name that ends each test's name, the data source the library
// connects to, and whether it is a server, which decides the skip when PostgreSQL is unavailable,
// how the tables are made and read back, and the "public." owner before table names.
struct Backend {
    const char *name;
    const char *dsn;
    bool server;
};

// Each TEST_P below runs once for each entry here, through INSTANTIATE_TEST_SUITE_P at the end.
const Backend kBackends[] = {
    {"SQLite", DSN_BOTH_SQLITE, false},
    {"PostgreSQL", DSN_BOTH_PG, true},
};

// Standard SQL that both take as it is.
const char kTables[] =
    "DROP TABLE IF EXISTS \"Goods\";\n"
    "DROP TABLE IF EXISTS \"Price List\";\n"
    "DROP TABLE IF EXISTS \"odd\"\"name t\";\n"
    "CREATE TABLE \"Goods\"(\"Code\" varchar(8), \"商品名\" varchar(20), \"Qty\" integer, note varchar(10));\n"
    "INSERT INTO \"Goods\" VALUES('A1', 'りんご', 12, 'ok');\n"
    "INSERT INTO \"Goods\" VALUES('B''2', NULL, NULL, 'It''s');\n"
    "INSERT INTO \"Goods\" VALUES('C3', 'ミカン（愛媛）', -3, NULL);\n"
    "CREATE TABLE \"Price List\"(\"Code\" varchar(8), \"ｶﾅ Price\" integer);\n"
    "INSERT INTO \"Price List\" VALUES('A1', 150);\n"
    "INSERT INTO \"Price List\" VALUES('C3', NULL);\n"
    "CREATE TABLE \"odd\"\"name t\"(v varchar(5));\n"
    "INSERT INTO \"odd\"\"name t\" VALUES('q1');\n";

// A test case bound to one Backend, which GetParam gives to SetUp, Direct and Dsn.
class OdbcServers : public OdbcTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        // Only the server backend can be unavailable; SQLite needs nothing running.
        if (GetParam().server && !PostgresUnavailable().empty()) GTEST_SKIP() << PostgresUnavailable();
        std::string error;
        if (GetParam().server) {
            ASSERT_TRUE(Postgres(kTables, nullptr, &error)) << error;
        } else {
            // The database file is removed before the script runs, so a case starts from a new
            // file and never from the tables an earlier case changed.
            DeleteFileA(DataPath("both.db").c_str());
            ASSERT_TRUE(Sqlite("both.db", kTables, nullptr, &error)) << error;
        }
    }
    // Rows of a query, asked of the database with its own command line.
    Rows Direct(const std::string &sql)
    {
        Rows rows;
        std::string error;
        // A failed query is recorded as a test failure, but its rows are still returned, so the
        // comparison that follows fails as well instead of ending the test.
        bool ok = GetParam().server ? Postgres(sql, &rows, &error) : Sqlite("both.db", sql, &rows, &error);
        EXPECT_TRUE(ok) << sql << "\n" << error;
        return rows;
    }
    const char *Dsn() const { return GetParam().dsn; }
};

// A file that cannot be read fails the test and gives what was read, so the checks on it fail too
// rather than the test stopping.
std::string Bytes(const std::string &path)
{
    std::string b;
    EXPECT_TRUE(ReadBytes(path, &b)) << path;
    return b;
}

// Lines of a text file without their CR LF.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    // Splits at each CR LF. A last line without CR LF is kept, and a final CR LF adds no empty
    // line: "a\r\nb\r\n" gives "a" (end 1, at 3), then "b" (end 4, at 6 = size), and stops with
    // two lines.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST_P(OdbcServers, TableImportKeepsNamesAndValues)
{
    struct Case {
        const char *table, *columns;
        std::vector<std::string> fields;
        Rows rows;
    };
    // A NULL is expected as the empty text. The second case lists names with spaces around them
    // and out of table order, and expects them trimmed, in the listed order.
    std::vector<Case> cases = {
        {"Goods", "*", {"Code", "商品名", "Qty", "note"},
         {{"A1", "りんご", "12", "ok"}, {"B'2", "", "", "It's"}, {"C3", "ミカン（愛媛）", "-3", ""}}},
        {"Goods", " 商品名 ,Code", {"商品名", "Code"}, {{"りんご", "A1"}, {"", "B'2"}, {"ミカン（愛媛）", "C3"}}},
        {"Price List", "*", {"Code", "ｶﾅ Price"}, {{"A1", "150"}, {"C3", ""}}},
    };
    // On the server a table also goes by its owner's name, as it is listed.
    if (GetParam().server) cases.push_back({"public.Price List", "Code", {"Code"}, {{"A1"}, {"C3"}}});
    // One output file serves every case; deleting it first keeps a file from an earlier case from
    // being read as this one's result.
    const std::string out = DataPath("servers.dbs");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.columns);
        DeleteFileA(out.c_str());
        ASSERT_EQ(ODBCMain(Command('3', {out, Dsn(), "", "", c.table, c.columns}).c_str(), nullptr), 0)
            << OdbcError();
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(out, &image, &why)) << why;
        // The header's table name is a fixed-size array; without its padding it must equal the
        // name as given, "public." included on the server.
        EXPECT_EQ(Unpadded(std::string(image.header.u.szTable, sizeof image.header.u.szTable)), c.table);
        ASSERT_EQ(image.fields.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_STREQ(image.fields[i].szName, c.fields[i].c_str());
            EXPECT_STREQ(image.fields[i].szSourceColumn, c.fields[i].c_str());
            // Field sizes are each driver's, so only a positive length is required; values are
            // compared within that length below.
            EXPECT_GT(image.fields[i].lLength, 0);
        }
        ASSERT_EQ(image.records.size(), c.rows.size());
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t i = 0; i < c.fields.size(); ++i) {
                const DbsFieldSt &f = image.fields[i];
                // A NULL leaves its field all NUL.
                EXPECT_EQ(image.records[r].substr((size_t)f.lOffset, (size_t)f.lLength),
                          FixedWidth(c.rows[r][i], (size_t)f.lLength))
                    << "row " << r << ", field " << f.szName;
            }
    }
}

TEST_P(OdbcServers, ListingsOfTablesAndColumns)
{
    const std::string out = DataPath("servers.txt");
    // Command '1' answers the number of tables it listed; the three made here are the least, since
    // the listing may hold more.
    int tables = ODBCMain(Command('1', {out, Dsn(), "", ""}).c_str(), nullptr);
    ASSERT_GE(tables, 3) << OdbcError();
    std::vector<std::string> names = Lines(Bytes(out));
    // The count answered must match the lines written.
    EXPECT_EQ(names.size(), (size_t)tables);
    // A server names each table with its owner, as the import takes it.
    for (const char *table : {"Goods", "Price List", "odd\"name t"}) {
        // On the server each line is the owner "public." and the name; on SQLite it is the bare
        // name.
        std::string line = GetParam().server ? std::string("public.") + table : table;
        EXPECT_NE(std::find(names.begin(), names.end(), line), names.end()) << line;
    }

    struct {
        const char *table;
        std::vector<std::string> columns;
    } cases[] = {
        {"Goods", {"Code", "商品名", "Qty", "note"}},
        {"Price List", {"Code", "ｶﾅ Price"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(ODBCMain(Command('2', {out, Dsn(), "", "", c.table}).c_str(), nullptr), 0) << OdbcError();
        std::vector<std::string> lines = Lines(Bytes(out));
        ASSERT_EQ(lines.size(), c.columns.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.columns[i].size() + 2), c.columns[i] + " [") << lines[i];
    }
}

TEST_P(OdbcServers, SqlResultsToFilesAndStatements)
{
    int slot = QvConnectOdbc(Dsn(), "", "");
    // The test expects the first connection made in the fixture to take slot 0.
    ASSERT_EQ(slot, 0) << OdbcError();
    const std::string out = DataPath("servers.txt");
    struct {
        const char *sql;
        Rows want;  // the heading first, values without their padding
    } cases[] = {
        {"SELECT \"Code\", \"商品名\", \"Qty\" FROM \"Goods\" ORDER BY \"Code\"",
         {{"Code", "商品名", "Qty"}, {"A1", "りんご", "12"}, {"B'2", "", ""}, {"C3", "ミカン（愛媛）", "-3"}}},
        {"SELECT v, \"ｶﾅ Price\" FROM \"odd\"\"name t\", \"Price List\" WHERE \"Code\" = 'A1'",
         {{"v", "ｶﾅ Price"}, {"q1", "150"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // The answer counts the result rows without the heading line, hence the size less one.
        ASSERT_EQ(QvExecSqlCommand(slot, c.sql, out.c_str(), SQLOUT_TEXT, 1), (int)c.want.size() - 1) << OdbcError();
        Rows got;
        for (const std::string &line : Lines(Bytes(out))) {
            std::vector<std::string> row;
            // Cells are split at tabs and their trailing spaces removed: "A1      \tりんご" gives
            // "A1" and "りんご". A cell of spaces only, as a NULL gives, becomes "": find_last_not_of
            // answers npos and npos + 1 wraps to 0.
            for (size_t at = 0;;) {
                size_t tab = line.find('\t', at);
                std::string cell = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
                cell.erase(cell.find_last_not_of(' ') + 1);
                row.push_back(cell);
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            got.push_back(row);
        }
        EXPECT_EQ(got, c.want);
    }

    // Statements reach the database, Shift-JIS text and NULLs included.
    EXPECT_EQ(QvExecSqlCommand(slot, "INSERT INTO \"Goods\" VALUES('D4', '新商品', NULL, 'x')", nullptr, 0, 0), 0)
        << OdbcError();
    EXPECT_EQ(QvExecSqlCommand(slot, "UPDATE \"Goods\" SET \"商品名\" = NULL WHERE \"Code\" = 'A1'", nullptr, 0, 0),
              0)
        << OdbcError();
    // An unknown column fails the statement with -1 and leaves the driver's text, which differs by
    // backend, so only its presence is checked.
    EXPECT_EQ(QvExecSqlCommand(slot, "INSERT INTO \"Goods\"(nope) VALUES(1)", nullptr, 0, 0), -1);
    EXPECT_FALSE(OdbcError().empty());
    // Reading back through the database's own command line shows both statements took effect: A1's
    // name now NULL and D4's quantity NULL, each shown as empty.
    EXPECT_EQ(Direct("SELECT \"Code\", \"商品名\", \"Qty\" FROM \"Goods\" WHERE \"Code\" IN ('A1', 'D4') "
                     "ORDER BY \"Code\";"),
              (Rows{{"A1", "", "12"}, {"D4", "新商品", ""}}));
}

// The name generator ends each test's name with the backend's name rather than its index.
INSTANTIATE_TEST_SUITE_P(Both, OdbcServers, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend> &info) { return std::string(info.param.name); });

} // namespace
