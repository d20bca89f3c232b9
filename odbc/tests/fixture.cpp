/*
 * Sets up the ODBC test data once per run and gives each test a clean start. A gtest global
 * environment, registered during static initialisation, writes the data-source list and then
 * builds the SQLite databases. If the data path is empty it only warns and builds nothing.
 * OdbcTest's SetUp and TearDown drop every connection, and SetUp also drains the pending error
 * text, so no test sees another test's leftovers. The free helpers read the error text into a
 * string, count temporary files left in the data folder, and build ODBCMain command strings.
 */
#include "fixture.h"
#include <cstdio>
#include <cstring>

namespace {

void WriteDataSources()
{
    DataSourceList list;
    // Each Sqlite call returns the list, so the calls chain. DSN_STEP uses the same items.db as
    // DSN_ITEMS and differs only by its StepAPI=1 line.
    list.Sqlite(DSN_ITEMS, "items.db").Sqlite(DSN_STEP, "items.db", "StepAPI=1\n").Sqlite(DSN_SMALL, "small.db");
    // Adds SuiteExtra1 to SuiteExtra4, all on small.db. With SuiteItems and SuiteSmall they give
    // the connection tests six distinct source names, one more than the library serves.
    for (int i = 1; i <= 4; ++i) list.Sqlite(DSN_EXTRA + std::to_string(i), "small.db");
    list.Sqlite(DSN_BOTH_SQLITE, "both.db");
    list.Postgres(DSN_BOTH_PG);
    list.MariaDb(DSN_MARIADB);
    list.Postgres(DSN_PG_ESCAPES, "ConnSettings=SET standard_conforming_strings = off\n");
    list.Write();
}

class OdbcEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // An empty data path means ODBCINI is unset. The environment then skips all setup, and
        // each OdbcTest fails in its own SetUp instead.
        if (UnixDataPath("").empty()) {
            fprintf(stderr, "ODBCINI is not set: run the test through tools/wine-run\n");
            return;
        }
        WriteDataSources();
        MakeFixtureDatabases();
    }
};

// Initialising a namespace-scope constant adds the environment before main runs; gtest takes
// ownership of the new'd object.
const ::testing::Environment *const s_environment = ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

} // namespace

void MakeFixtureDatabases()
{
    // Deleting first makes each call start from empty databases, so rows that an earlier test
    // inserted do not carry over. A file that does not exist yet is simply skipped.
    for (const char *db : {"items.db", "small.db"}) DeleteFileA(DataPath(db).c_str());
    // Texts: ASCII, Shift-JIS (one of them longer than its column, cut in the
    // middle of a double-byte character), a quote, NULLs; integers and
    // decimals with signs; dates; a column whose values overrun its size.
    std::string items =
        "CREATE TABLE items(code varchar(8), name varchar(20), qty integer, price numeric(8,2), made date, "
        "note varchar(4));\n"
        "INSERT INTO items VALUES('A001', 'りんご', 12, 150.5, '2024-01-02', 'ok');\n"
        "INSERT INTO items VALUES('A002', 'ミカン（愛媛）', -3, 98, '2023-12-31', 'overrun');\n"
        "INSERT INTO items VALUES('B''01', 'O''Brien''s tea', 0, -0.25, '2024-02-29', NULL);\n"
        "INSERT INTO items VALUES('C001', NULL, NULL, NULL, NULL, 'x');\n"
        "INSERT INTO items VALUES('C002', 'x一二三四五六七八九十', 7, 1234.56, '1999-09-09', 'ソース');\n"
        "INSERT INTO items VALUES('D001', 'plain ascii', 100000, 0.5, '2000-01-01', 'abcd');\n"
        "CREATE TABLE makers(code varchar(8), maker varchar(16));\n"
        "INSERT INTO makers VALUES('A001', '青森農園');\n"
        "INSERT INTO makers VALUES('A002', '愛媛みかん');\n"
        "INSERT INTO makers VALUES('D001', 'Acme');\n"
        "CREATE VIEW cheap AS SELECT code, name FROM items WHERE price < 100;\n"
        "CREATE TABLE \"odd\"\"name t\"(v varchar(5));\n"
        "INSERT INTO \"odd\"\"name t\" VALUES('q1');\n"
        "CREATE TABLE secret(pwd varchar(10));\n"
        "INSERT INTO secret VALUES('hunter2');\n";
    std::string error;
    // EXPECT rather than ASSERT, so small.db is still built when items.db fails; error carries the
    // sqlite3 message into the failure output.
    EXPECT_TRUE(Sqlite("items.db", items, nullptr, &error)) << error;
    EXPECT_TRUE(Sqlite("small.db", "CREATE TABLE A(x integer);\nCREATE TABLE BB(y integer);\n", nullptr, &error))
        << error;
}

std::string OdbcError()
{
    char buf[ODBC_ERROR_TEXT_SIZE];
    // With the buffer pre-filled with 'x', strnlen stops at the buffer's end if no terminator was
    // written, so the string never reads past buf.
    memset(buf, 'x', sizeof buf);
    QvGetOdbcError(buf);
    return std::string(buf, strnlen(buf, sizeof buf));
}

void OdbcTest::SetUp()
{
    ASSERT_FALSE(UnixDataPath("").empty()) << "ODBCINI is not set: run the test through tools/wine-run";
    QvDisconnectOdbc();
    // Fetching clears the library's pending text, so this one discarded read leaves no error from
    // an earlier test.
    OdbcError();
}

void OdbcTest::TearDown()
{
    QvDisconnectOdbc();
}

int LeftoverTempFiles()
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(DataPath("odb*.tmp").c_str(), &fd);
    // INVALID_HANDLE_VALUE here means no file matched odb*.tmp, which counts as 0.
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    // The do-while counts the match returned by FindFirstFileA, then one more for each successful
    // FindNextFileA.
    do ++n;
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return n;
}

std::string Command(char command, const std::vector<std::string> &params)
{
    // For example, Command('5', {"", "SuiteSmall"}) gives 5 followed by "" and "SuiteSmall", each
    // a space then the quoted value. Quotes inside a parameter are not escaped.
    std::string s(1, command);
    for (const std::string &p : params) s += " \"" + p + "\"";
    return s;
}
