// The library's own statements on a source that quotes names with a
// back-quote: a MariaDB server in its default SQL mode, where a name in
// double quotes is a text value. Export and refresh of a mixed-case table,
// of reserved words (order, user) as table and columns, and of a Japanese
// column name; and values whose length that server's driver reports short.
#include "fixture.h"
#include <algorithm>
#include <cstring>

namespace {

const char kTables[] =
    "DROP TABLE IF EXISTS `ItemCodes`, `order`;\n"
    "CREATE TABLE `ItemCodes`(`Code` varchar(8), `品名` varchar(20), `user` varchar(10), `order` integer);\n"
    "INSERT INTO `ItemCodes` VALUES('A1', 'ラベル用紙', 'ann', 1), ('B''2', NULL, 'bob', -2),"
    " ('C3', 'ヘッダ付きホルダ', NULL, 3);\n"
    "CREATE TABLE `order`(`order` integer, `Note` varchar(10));\n"
    "INSERT INTO `order` VALUES(7, 'ペン先'), (8, 'x');\n";

class OdbcMariaDb : public OdbcTest {
protected:
    void SetUp() override
    {
        OdbcTest::SetUp();
        if (!MariaDbUnavailable().empty()) GTEST_SKIP() << MariaDbUnavailable();
        std::string error;
        ASSERT_TRUE(MariaDb(kTables, nullptr, &error)) << error;
    }
    static DbsImage Image(const std::string &path)
    {
        DbsImage image;
        std::string why;
        EXPECT_TRUE(ReadDbs(path, &image, &why)) << path << ": " << why;
        return image;
    }
    // The records' fields without their padding, a NULL as "NULL" (as the
    // server's command line shows it) so that both compare alike.
    static Rows Values(const DbsImage &image)
    {
        Rows rows;
        for (const std::string &r : image.records) {
            std::vector<std::string> row;
            for (const DbsFieldSt &f : image.fields) {
                std::string v = Unpadded(r.substr((size_t)f.lOffset, (size_t)f.lLength));
                row.push_back(v.empty() ? "NULL" : v);
            }
            rows.push_back(row);
        }
        return rows;
    }
    static Rows Direct(const std::string &sql)
    {
        Rows rows;
        std::string error;
        EXPECT_TRUE(MariaDb(sql, &rows, &error)) << sql << "\n" << error;
        return rows;
    }
};

TEST_F(OdbcMariaDb, EachSourceTellsItsQuote)
{
    struct {
        const char *dsn;
        int quote;
    } cases[] = {{DSN_MARIADB, '`'}, {DSN_BOTH_SQLITE, '"'}};
    for (auto c : cases) {
        int slot = QvConnectOdbc(c.dsn, "", "");
        ASSERT_GE(slot, 0) << c.dsn << ": " << OdbcError();
        EXPECT_EQ(QvGetIdentifierQuote(slot), c.quote) << c.dsn;
    }
    EXPECT_EQ(QvGetIdentifierQuote(4), -1);
    EXPECT_EQ(OdbcError(), "The given handle is not exist!");
}

TEST_F(OdbcMariaDb, ExportAndRefreshReachTheNamedColumns)
{
    const std::string out = DataPath("maria.dbs"), again = DataPath("maria2.dbs");
    struct {
        const char *table, *columns;
        std::vector<std::string> fields;
        const char *select;  // the same rows asked of the server directly
    } cases[] = {
        {"ItemCodes", "*", {"Code", "品名", "user", "order"},
         "SELECT `Code`, `品名`, `user`, `order` FROM `ItemCodes`"},
        {"ItemCodes", " 品名 , order,user", {"品名", "order", "user"},
         "SELECT `品名`, `order`, `user` FROM `ItemCodes`"},
        {"order", "*", {"order", "Note"}, "SELECT `order`, `Note` FROM `order`"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.columns);
        DeleteFileA(out.c_str());
        ASSERT_EQ(ODBCMain(Command('3', {out, DSN_MARIADB, "", "", c.table, c.columns}).c_str(), nullptr), 0)
            << OdbcError();
        DbsImage image = Image(out);
        ASSERT_EQ(image.fields.size(), c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_STREQ(image.fields[i].szSourceColumn, c.fields[i].c_str());
        Rows want = Direct(std::string(c.select) + " ORDER BY 1;");
        Rows got = Values(image);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);

        // The refresh writes its own statement from the file's link.
        ASSERT_TRUE(MariaDb("UPDATE `ItemCodes` SET `品名` = 'ペンホルダ' WHERE `Code` = 'A1';\n"
                            "UPDATE `order` SET `Note` = 'ホーム' WHERE `order` = 8;"));
        ASSERT_EQ(ODBCMain(Command('4', {again, out}).c_str(), nullptr), 0) << OdbcError();
        want = Direct(std::string(c.select) + ";");
        got = Values(Image(again));
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        ASSERT_TRUE(MariaDb(kTables));
    }
}

// The server's driver reports some Japanese values one character short (a
// character of ヘ to ホ followed by another) while its buffer holds the
// whole text: every such value arrives whole, and a value that fills its
// field is still cut on a character boundary.
TEST_F(OdbcMariaDb, JapaneseValuesArriveWhole)
{
    const char *values[] = {"ラベル用紙", "ヘッダ", "ベース板", "ペン先", "ホルダ", "ボタン", "ポンプ", "ヘ"};
    std::string script = "DROP TABLE IF EXISTS `Texts`;\nCREATE TABLE `Texts`(`n` integer, `v` varchar(10));\n";
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        script += "INSERT INTO `Texts` VALUES(" + std::to_string(i) + ", '" + values[i] + "');\n";
    ASSERT_TRUE(MariaDb(script));
    int slot = QvConnectOdbc(DSN_MARIADB, "", "");
    ASSERT_GE(slot, 0) << OdbcError();
    const std::string out = DataPath("texts.txt");
    ASSERT_EQ(QvExecSqlCommand(slot, "SELECT `v` FROM `Texts` ORDER BY `n`", out.c_str(), SQLOUT_TEXT, 1),
              (int)(sizeof values / sizeof values[0]))
        << OdbcError();
    std::string text;
    ASSERT_TRUE(ReadBytes(out, &text));
    size_t at = text.find("\r\n") + 2;
    for (const char *v : values) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << v;
        std::string line = text.substr(at, end - at);
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, v);
        at = end + 2;
    }
    // Records of 6 bytes: three characters whole, never half of the fourth.
    const std::string dbs = DataPath("texts.bin");
    int16_t width = 6;
    ASSERT_TRUE(WriteBytes(dbs, std::string((const char *)&width, sizeof width)));
    ASSERT_EQ(QvExecSqlCommand(slot, "SELECT `v` FROM `Texts` WHERE `n` < 2 ORDER BY `n`", dbs.c_str(), SQLOUT_RECORDS,
                               1),
              2)
        << OdbcError();
    ASSERT_TRUE(ReadBytes(dbs, &text));
    ASSERT_EQ(text.size(), 4u + 12u);
    EXPECT_EQ(text.substr(4, 6), "ラベル");
    EXPECT_EQ(text.substr(10, 6), "ヘッダ");
}

} // namespace
