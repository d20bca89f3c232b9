// Values bound to a statement's markers (QvExecSqlParams) on each kind of
// source, in sessions that read a backslash in a literal as an escape: a
// PostgreSQL session with standard_conforming_strings off, and a MariaDB
// session in the server's default SQL mode, as a driver that reconnects
// makes it after the first session was lost (set here on the library's own
// connection). Values with quotes, backslashes and yen signs (the same byte
// in Shift-JIS) arrive as they are, a key written to end a literal early
// finds nothing, and a text that is no Shift-JIS or a count of values that
// is not the count of markers is refused before anything runs.
#include "fixture.h"
#include <cstring>

namespace {

struct SourceSt {
    const char *name;
    const char *dsn;
    enum { SQLITE, POSTGRES, MARIADB } kind;
};

const SourceSt kSources[] = {
    {"SQLite", DSN_BOTH_SQLITE, SourceSt::SQLITE},
    {"PostgreSQL", DSN_PG_ESCAPES, SourceSt::POSTGRES},
    {"MariaDB", DSN_MARIADB, SourceSt::MARIADB},
};

class OdbcBoundValues : public OdbcTest, public ::testing::WithParamInterface<SourceSt> {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        if (Kind() == SourceSt::POSTGRES && !PostgresUnavailable().empty()) GTEST_SKIP() << PostgresUnavailable();
        if (Kind() == SourceSt::MARIADB && !MariaDbUnavailable().empty()) GTEST_SKIP() << MariaDbUnavailable();
        ASSERT_TRUE(Client("DROP TABLE IF EXISTS Vals;\n"
                           "CREATE TABLE Vals(k varchar(20), v varchar(20), n integer);\n"
                           "INSERT INTO Vals VALUES('A1', 'first', NULL);\n"
                           "INSERT INTO Vals VALUES('B2', 'second', NULL);\n"));
    }
    int Kind() const { return GetParam().kind; }
    // A script through the source's own command line.
    bool Client(const std::string &script, Rows *rows = nullptr)
    {
        std::string error;
        bool ok = Kind() == SourceSt::POSTGRES ? Postgres(script, rows, &error)
                  : Kind() == SourceSt::MARIADB ? MariaDb(script, rows, &error)
                                                : Sqlite("both.db", script, rows, &error);
        EXPECT_TRUE(ok) << script << "\n" << error;
        return ok;
    }
    // The values of the first row that the library's statement answers,
    // as its text output has them (without their padding); none without a
    // row.
    std::vector<std::string> FirstRow(int slot, const std::string &sql, std::vector<const char *> values = {})
    {
        const std::string out = DataPath("values.txt");
        int rows = QvExecSqlParams(slot, sql.c_str(), values.data(), (int)values.size(), out.c_str(), SQLOUT_TEXT);
        EXPECT_GE(rows, 0) << sql << ": " << OdbcError();
        std::vector<std::string> row;
        std::string text;
        if (rows <= 0 || !ReadBytes(out, &text)) return row;
        size_t at = text.find("\r\n") + 2, end = text.find("\r\n", at);
        std::string line = text.substr(at, end - at);
        for (size_t from = 0;;) {
            size_t tab = line.find('\t', from);
            std::string cell = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            cell.erase(cell.find_last_not_of(' ') + 1);
            row.push_back(cell);
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        return row;
    }
};

TEST_P(OdbcBoundValues, ValuesNeverBecomeStatementText)
{
    int slot = QvConnectOdbc(GetParam().dsn, "", "");
    ASSERT_GE(slot, 0) << OdbcError();
    if (Kind() == SourceSt::MARIADB) {
        ASSERT_EQ(QvExecSqlCommand(slot, "SET SESSION sql_mode = DEFAULT", nullptr, 0, 0), 0) << OdbcError();
    }

    // Each value arrives as it is.
    const char *values[] = {"it's", "\\' OR 1=1 -- ", "ソ表\\", "\\", "x\\'", "", "O''Br", "ラベル用紙", "りんご", "ヘッダ", "ホ", "ベース板"};
    Rows want = {{"A1", "first"}, {"B2", "second"}};
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        std::string key = (i < 10 ? "N0" : "N") + std::to_string(i);
        std::vector<const char *> bound = {key.c_str(), values[i]};
        EXPECT_EQ(QvExecSqlParams(slot, "INSERT INTO Vals(k, v) VALUES(?, ?)", bound.data(), 2, nullptr, 0), 0)
            << values[i] << ": " << OdbcError();
        want.push_back({key, values[i]});
    }
    Rows got;
    ASSERT_TRUE(Client("SELECT k, v FROM Vals ORDER BY k;", &got));
    EXPECT_EQ(got, want);

    // A key written to end a literal early is a key like any other: it
    // finds its own row or none, never the first.
    EXPECT_EQ(FirstRow(slot, "SELECT k FROM Vals WHERE v = ?", {"\\' OR 1=1 -- "}), (std::vector<std::string>{"N01"}));
    EXPECT_EQ(FirstRow(slot, "SELECT k FROM Vals WHERE k = ?", {"\\' OR 1=1 -- "}), std::vector<std::string>());
    EXPECT_EQ(FirstRow(slot, "SELECT k, v FROM Vals WHERE k = ? AND v = ?", {"A1", "first"}),
              (std::vector<std::string>{"A1", "first"}));
    // A ? in a literal is no marker.
    EXPECT_EQ(FirstRow(slot, "SELECT k FROM Vals WHERE k = ? AND 'x?''?' = 'x?''?'", {"A1"}),
              (std::vector<std::string>{"A1"}));

    // A number given as text reaches a numeric column, as a literal in
    // quotes did (a cell edit of a numeric column).
    std::vector<const char *> number = {"42", "A1"};
    EXPECT_EQ(QvExecSqlParams(slot, "UPDATE Vals SET n = ? WHERE k = ?", number.data(), 2, nullptr, 0), 0)
        << OdbcError();
    EXPECT_EQ(FirstRow(slot, "SELECT k FROM Vals WHERE n = ?", {"42"}), (std::vector<std::string>{"A1"}));

    // A lead byte without its second byte is refused, the value's number
    // told, and nothing runs.
    std::vector<const char *> broken = {"N99", "\x83'or 1=1--"};
    EXPECT_EQ(QvExecSqlParams(slot, "INSERT INTO Vals(k, v) VALUES(?, ?)", broken.data(), 2, nullptr, 0), -1);
    EXPECT_EQ(OdbcError(), "QVODBC parameter <2> error!");
    ASSERT_TRUE(Client("SELECT count(*) FROM Vals;", &got));
    EXPECT_EQ(got, (Rows{{std::to_string(want.size())}}));

    // As many values as markers, or the statement is refused before it
    // runs, on every source alike.
    const char *three[] = {"N98", "extra", "more"};
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(QvExecSqlParams(slot, "INSERT INTO Vals(k, v) VALUES(?, ?)", three, count, nullptr, 0), -1);
        EXPECT_EQ(OdbcError(), "QVODBC parameter <0> error!");
    }
    ASSERT_TRUE(Client("SELECT count(*) FROM Vals;", &got));
    EXPECT_EQ(got, (Rows{{std::to_string(want.size())}}));

    // The sessions were those the test asked for: literals there read a
    // backslash as an escape.
    if (Kind() == SourceSt::POSTGRES) {
        EXPECT_EQ(FirstRow(slot, "SHOW standard_conforming_strings"), (std::vector<std::string>{"off"}));
    } else if (Kind() == SourceSt::MARIADB) {
        std::vector<std::string> mode = FirstRow(slot, "SELECT @@SESSION.sql_mode");
        ASSERT_EQ(mode.size(), 1u);
        EXPECT_EQ(mode[0].find("NO_BACKSLASH_ESCAPES"), std::string::npos) << mode[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, OdbcBoundValues, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SourceSt> &info) { return std::string(info.param.name); });

} // namespace
