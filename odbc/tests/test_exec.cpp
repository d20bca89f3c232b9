// SQL on a connection: its result as text or records, commands '6' and
// '7', and the source, table and column listings.
#include "fixture.h"
#include <cstring>

namespace {

// Rebuilds the databases before every test so that inserts and deletes do not leak between tests,
// then connects DSN_ITEMS.
class OdbcExec : public OdbcTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first and disconnects everything, which is why this first connection
        // must get slot 0.
        OdbcTest::SetUp();
        MakeFixtureDatabases();
        slot = QvConnectOdbc(DSN_ITEMS, "", "");
        ASSERT_EQ(slot, 0) << OdbcError();
    }
    int slot = -1;
};

std::string Bytes(const std::string &path)
{
    std::string b;
    // A failed read is recorded as a test failure, and the result is then empty.
    EXPECT_TRUE(ReadBytes(path, &b)) << path;
    return b;
}

std::string Le16(int v)
{
    // Low byte first. For example, Le16(-4) gives the bytes FC FF and Le16(3) gives 03 00.
    return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)};
}

std::string Le32(int v)
{
    // Low half first. For example, Le32(5) gives 05 00 00 00.
    return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF);
}

TEST_F(OdbcExec, TextLinesOfPaddedValues)
{
    const char *sql = "SELECT code, qty, name, price FROM items ORDER BY code";
    const std::string out = DataPath("exec.txt");
    ASSERT_EQ(QvExecSqlCommand(slot, sql, out.c_str(), SQLOUT_TEXT, 1), 6) << OdbcError();
    // Widths by the driver's column sizes: 8, 10 + 1, 20, 8 + 7.
    const size_t widths[] = {8, 11, 20, 15};
    std::string want = "code\tqty\tname\tprice\r\n";
    // Expected rows come from sqlite3 for the same query. Each value is fitted to its width with
    // blank fill, tab-separated, and each line ends in CRLF. The header line holds only the names.
    for (const auto &row : SqliteRows("items.db", std::string(sql) + ";")) {
        for (size_t i = 0; i < 4; ++i) want += FixedWidth(row[i], widths[i], ' ') + (i < 3 ? "\t" : "\r\n");
    }
    EXPECT_EQ(Bytes(out), want);

    // Other modes only count.
    ASSERT_TRUE(WriteBytes(out, "earlier"));
    EXPECT_EQ(QvExecSqlCommand(slot, sql, out.c_str(), 3, 1), 6);
    // The count matches mode SQLOUT_TEXT, and the earlier contents are replaced by an empty file
    // rather than kept.
    EXPECT_EQ(Bytes(out), "");
}

TEST_F(OdbcExec, RecordsWithTheCallersWidths)
{
    const std::string out = DataPath("records.bin");
    // Mode 1: i16 widths, run twice; each run writes its own row count.
    struct {
        const char *sql;
        int rows;
    } runs[] = {
        {"SELECT code, name FROM items WHERE code < 'C' ORDER BY code", 3},
        {"SELECT code, name FROM items WHERE code >= 'C' ORDER BY code", 3 - 0},
    };
    for (auto &run : runs) {
        // The file starts as the caller's widths, 3 and 7 as 16-bit values. The library replaces
        // it with a 32-bit row count followed by each row fitted to those widths.
        ASSERT_TRUE(WriteBytes(out, Le16(3) + Le16(7)));
        ASSERT_EQ(QvExecSqlCommand(slot, run.sql, out.c_str(), SQLOUT_RECORDS, 1), run.rows) << OdbcError();
        std::string want = Le32(run.rows);
        for (const auto &row : SqliteRows("items.db", std::string(run.sql) + ";"))
            want += FixedWidth(row[0], 3) + FixedWidth(row[1], 7);
        EXPECT_EQ(Bytes(out), want) << run.sql;
    }

    // Mode 5: i32 widths; NULL values are all zero, long values are cut on
    // a character boundary.
    const char *sql = "SELECT name, qty, note FROM items ORDER BY code";
    // Three 32-bit widths, one for each selected column.
    ASSERT_TRUE(WriteBytes(out, Le32(5) + Le32(2) + Le32(6)));
    ASSERT_EQ(QvExecSqlCommand(slot, sql, out.c_str(), SQLOUT_RECORDS32, 1), 6) << OdbcError();
    std::string want = Le32(6);
    for (const auto &row : SqliteRows("items.db", std::string(sql) + ";"))
        want += FixedWidth(row[0], 5) + FixedWidth(row[1], 2) + FixedWidth(row[2], 6);
    EXPECT_EQ(Bytes(out), want);
    // Width 5 holds two double-byte characters and one zero byte, not half of the third character.
    EXPECT_NE(want.find(std::string("\x83\x7e\x83\x4a\0", 5)), std::string::npos) << "ミカ cut before ン";
}

TEST_F(OdbcExec, RecordOutputErrors)
{
    const std::string out = DataPath("records.bin");
    const std::string missing = DataPath("missing.bin");
    DeleteFileA(missing.c_str());
    struct {
        int slot;
        std::string path, contents;
        int mode;
        const char *sql, *error;
    } cases[] = {
        {5, out, "", SQLOUT_RECORDS, "SELECT 1", "The given handle is not exist!"},
        {-1, out, "", SQLOUT_RECORDS, "SELECT 1", "The given handle is not exist!"},
        {3, out, "", SQLOUT_RECORDS, "SELECT 1", "The given handle is not exist!"},
        {0, missing, "", SQLOUT_RECORDS, "SELECT 1", nullptr},
        {0, out, Le16(4), SQLOUT_RECORDS, "SELECT code, name FROM items", "File structure error!"},
        {0, out, Le16(-4) + Le16(4), SQLOUT_RECORDS, "SELECT code, name FROM items", "File structure error!"},
        {0, out, Le32(4), SQLOUT_RECORDS32, "SELECT code, name FROM items", "File structure error!"},
        {0, out, Le32(4) + Le32(0x7FFFFFFF), SQLOUT_RECORDS32, "SELECT code, name FROM items",
         "File structure error!"},
    };
    for (auto &c : cases) {
        if (c.path == out) {
            // Only the existing output is rewritten; missing.bin is left absent, so its open
            // fails.
            ASSERT_TRUE(WriteBytes(out, c.contents));
        }
        EXPECT_EQ(QvExecSqlCommand(c.slot, c.sql, c.path.c_str(), c.mode, 1), -1) << c.slot << " " << c.sql;
        // A null error stands for the open failure, whose text names the path.
        std::string want = c.error ? c.error : "Cannot create or open file <" + missing + ">!";
        EXPECT_EQ(OdbcError(), want) << c.slot << " " << c.sql;
    }
    EXPECT_FALSE(FileExists(missing));
}

TEST_F(OdbcExec, ErrorInTheMiddleOfTheRowsIsAFailure)
{
    // abs of the smallest 64-bit integer overflows in SQLite, raising an error only for row C001.
    // The step-wise source meets that error while rows are being fetched.
    int step = QvConnectOdbc(DSN_STEP, "", "");
    ASSERT_GE(step, 0) << OdbcError();
    const char *sql = "SELECT code, CASE WHEN code = 'C001' THEN abs(-9223372036854775808) ELSE qty END FROM items";
    // Both the text mode and the counting mode must return -1 rather than the number of rows read
    // before the error.
    for (int mode : {SQLOUT_TEXT, 3}) {
        EXPECT_EQ(QvExecSqlCommand(step, sql, DataPath("mid.txt").c_str(), mode, 1), -1) << mode;
        std::string error = OdbcError();
        EXPECT_NE(error.find("overflow"), std::string::npos) << error;
    }
}

TEST_F(OdbcExec, StatementsCommitOrFail)
{
    // Without a path the statement runs and is committed.
    EXPECT_EQ(QvExecSqlCommand(slot, "INSERT INTO makers VALUES('X1', '九州物産')", nullptr, 0, 0), 0) << OdbcError();
    // An empty path behaves like a null one: the statement runs and no file is written.
    EXPECT_EQ(QvExecSqlCommand(slot, "INSERT INTO makers VALUES('X2', 'two')", "", 0, 0), 0) << OdbcError();
    EXPECT_EQ(QvExecSqlCommand(slot, "INSERT INTO nowhere VALUES(1)", nullptr, 0, 0), -1);
    EXPECT_NE(OdbcError().find("no such table"), std::string::npos);

    // Command '6' runs any statement; command '7' the history window's
    // UPDATE. Shift-JIS text reaches the database as the same characters.
    const std::string params = " \"out.tmp\" \"" DSN_ITEMS "\" \"\" \"\"";
    EXPECT_EQ(ODBCMain(("6" + params).c_str(), "DELETE FROM makers WHERE code = 'X2'"), 0) << OdbcError();
    // The doubled quote in the literal stores a single quote, as the check below shows.
    EXPECT_EQ(ODBCMain(("7" + params + " \"makers\"").c_str(), "UPDATE makers SET maker = '北海道''s 牧場' WHERE code = 'X1'"),
              0)
        << OdbcError();
    EXPECT_EQ(SqliteRows("items.db", "SELECT code, maker FROM makers WHERE code LIKE 'X%';"),
              (Rows{{"X1", "北海道's 牧場"}}));
    EXPECT_EQ(ODBCMain(("7" + params + " \"makers\"").c_str(), "UPDATE makers SET nope = 1"), -1);
    EXPECT_NE(OdbcError().find("nope"), std::string::npos);
    EXPECT_EQ(ODBCMain(("6" + params).c_str(), "not sql at all"), -1);
    EXPECT_FALSE(OdbcError().empty());
    // out.tmp is a relative path: neither command writes an output file.
    EXPECT_FALSE(FileExists("out.tmp"));
}

// A count of values that no buffer of the process could hold (a caller's
// slip) is refused as a count that is not the statement's before anything
// is sized from it, and the connection serves the next call.
TEST_F(OdbcExec, ACountOfValuesPastAnyBufferFailsTheCallOnly)
{
    const char *values[] = {"A001"};
    const std::string out = DataPath("values.txt");
    EXPECT_EQ(QvExecSqlParams(slot, "SELECT name FROM items WHERE code = ?", values, 0x7FFFFFFF, out.c_str(),
                              SQLOUT_TEXT),
              -1);
    EXPECT_EQ(OdbcError(), "QVODBC parameter <0> error!");
    // The same slot serves the next call, and with a count of 1 the one value binds and one row is
    // returned.
    EXPECT_EQ(QvExecSqlParams(slot, "SELECT name FROM items WHERE code = ?", values, 1, out.c_str(), SQLOUT_TEXT), 1)
        << OdbcError();
    // Text output here is the header line, then the value padded with blanks to the 20-byte width
    // of name.
    EXPECT_EQ(Bytes(out), "name\r\n" + FixedWidth("りんご", 20, ' ') + "\r\n");
}

TEST_F(OdbcExec, SourceTableAndColumnLists)
{
    const std::string out = DataPath("list.txt");
    ASSERT_EQ(ODBCMain(Command('0', {out}).c_str(), nullptr), 0) << OdbcError();
    // Sources are listed in the order they were written, each with its driver in brackets. The
    // PostgreSQL and MariaDB lines appear only when those servers are reachable.
    EXPECT_EQ(Bytes(out), std::string("SuiteItems [SQLite3]\r\nSuiteStep [SQLite3]\r\nSuiteSmall [SQLite3]\r\n"
                                      "SuiteExtra1 [SQLite3]\r\nSuiteExtra2 [SQLite3]\r\nSuiteExtra3 [SQLite3]\r\n"
                                      "SuiteExtra4 [SQLite3]\r\nSuiteLite [SQLite3]\r\n") +
                              (PostgresUnavailable().empty() ? "SuitePg [PostgreSQL Unicode]\r\n" : "") +
                              (MariaDbUnavailable().empty() ? "SuiteMaria [MariaDB Unicode]\r\n" : "") +
                              (PostgresUnavailable().empty() ? "SuitePgEscapes [PostgreSQL Unicode]\r\n" : ""));

    // Tables and views; the driver has no owners.
    ASSERT_EQ(ODBCMain(Command('1', {out, DSN_ITEMS, "", ""}).c_str(), nullptr), 5) << OdbcError();
    // The quoted table's name is listed as stored, with one embedded quote and no surrounding
    // quotes.
    EXPECT_EQ(Bytes(out), "items\r\nmakers\r\ncheap\r\nodd\"name t\r\nsecret\r\n");

    ASSERT_EQ(ODBCMain(Command('2', {out, DSN_ITEMS, "", "", "items"}).c_str(), nullptr), 0) << OdbcError();
    // Each column appears as its name, then the size in bytes and type in brackets. The sizes
    // match the text widths used above.
    EXPECT_EQ(Bytes(out), "code [8B,varchar]\r\nname [20B,varchar]\r\nqty [11B,INTEGER]\r\n"
                          "price [15B,numeric]\r\nmade [10B,date]\r\nnote [4B,varchar]\r\n");
    EXPECT_EQ(ODBCMain(Command('2', {out, DSN_ITEMS, "", "", "nothing"}).c_str(), nullptr), -1);
    EXPECT_NE(OdbcError().find("no such table"), std::string::npos);
}

TEST_F(OdbcExec, TableListIntoABuffer)
{
    // Gets slot 1, since the fixture holds slot 0.
    int small = QvConnectOdbc(DSN_SMALL, "", "");
    ASSERT_GE(small, 0) << OdbcError();
    struct {
        int size, result;
        std::string contents, error;
    } cases[] = {
        {5, 2, std::string("A\nBB\0", 5), ""},
        {64, 2, std::string("A\nBB\0", 5), ""},
        {4, -1, std::string("A\0", 2), "Buffer overflow!"},
        {2, -1, std::string("A\0", 2), "Buffer overflow!"},
        {1, -1, std::string("\0", 1), "Buffer overflow!"},
    };
    for (auto &c : cases) {
        char buf[80];
        // The '#' fill exposes any byte written past the given size, which is checked at
        // buf[size].
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(QvGetTableList(small, buf, ODBC_TABLES_TO_BUFFER, c.size), c.result) << c.size;
        EXPECT_EQ(std::string(buf, c.contents.size()), c.contents) << c.size;
        EXPECT_EQ(buf[c.size], '#') << "wrote past " << c.size;
        EXPECT_EQ(OdbcError(), c.error) << c.size;
    }
    const std::string out = DataPath("tables.txt");
    EXPECT_EQ(QvGetTableList(small, (char *)out.c_str(), ODBC_TABLES_TO_FILE, 0), 2);
    // To a file, each name is on its own CRLF line.
    EXPECT_EQ(Bytes(out), "A\r\nBB\r\n");
    EXPECT_EQ(QvGetTableList(small, (char *)out.c_str(), 7, 0), 2);
    // Mode 7 returns the count and leaves the file empty.
    EXPECT_EQ(Bytes(out), "");
    // Views count as tables here, system tables do not.
    EXPECT_EQ(QvGetTableList(slot, (char *)out.c_str(), ODBC_TABLES_TO_FILE, 0), 5);
    // Slot 4 was never connected.
    EXPECT_EQ(QvGetTableList(4, (char *)out.c_str(), ODBC_TABLES_TO_FILE, 0), -1);
    EXPECT_EQ(OdbcError(), "The given handle is not exist!");
}

} // namespace
