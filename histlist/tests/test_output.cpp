// Cell edit statements and text rules, the text export in every text
// format, view-settings files, and the print file.
#include "histhelpers.h"
#include "boxwatch.h"
#include "histlist.h"
#include "odbcfixture.h"
#include "testutil.h"
#include "tqzoodbc.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

TEST(CellEdits, ValuesGoInOnlyAsBoundValues)
{
    DbsHeaderSt h;
    memset(&h, 0, sizeof h);
    strcpy(h.szDataSource, "HistSource");
    strcpy(h.szUserId, "me");
    strcpy(h.szPassword, "secret");
    strcpy(h.u.szTable, "main.Printed");
    DbsFieldSt edited, key;
    memset(&edited, 0, sizeof edited);
    memset(&key, 0, sizeof key);
    strcpy(edited.szSourceColumn, "Lot No");
    strcpy(key.szSourceColumn, "Prt_Index");
    std::string sql;
    std::vector<std::string> values;

    // The value and the key are bound to the two markers as they are,
    // whatever they hold; a text that is no Shift-JIS (a lead byte of code
    // page 932 without its second byte, which would take the quote after
    // it for one) is refused.
    struct {
        const char *value, *key;
        bool sound;
    } cases[] = {
        {"it's", "7", true},
        {"x'; DROP TABLE Printed; --", "\\' OR 1=1 -- ", true},
        {"ソ表\\", "", true},
        {"v", "\x83'or 1=1--", false},
        {"\x83'or 1=1--", "1", false},
        {"v", "1\x82", false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.key);
        EXPECT_EQ(HistSqlValueIsSound(c.value) && HistSqlValueIsSound(c.key), c.sound);
        ASSERT_EQ(HistBuildUpdate(h, edited, key, c.value, c.key, '"', &sql, &values), c.sound);
        if (!c.sound) continue;
        EXPECT_EQ(sql, "UPDATE \"main\".\"Printed\" SET \"Lot No\" = ? WHERE \"Prt_Index\" = ?");
        EXPECT_EQ(values, (std::vector<std::string>{c.value, c.key}));
    }

    // Every name from the file is quoted (owner and table each), inner
    // quotes doubled: a server folds bare names to one case and reads a
    // bare user as the login name.
    struct { const char *column, *set; } columns[] = {
        {"a\"b", "\"a\"\"b\""},
        {"LotNo", "\"LotNo\""},
        {"user", "\"user\""},
        {"unit.price", "\"unit.price\""},
    };
    for (auto c : columns) {
        strcpy(edited.szSourceColumn, c.column);
        ASSERT_TRUE(HistBuildUpdate(h, edited, key, "v", "1", '"', &sql, &values)) << c.column;
        EXPECT_EQ(sql, std::string("UPDATE \"main\".\"Printed\" SET ") + c.set + " = ? WHERE \"Prt_Index\" = ?");
    }
    // A source that quotes with a back-quote has its own quote; one that
    // takes none gets bare names, and a name it would misread is refused.
    strcpy(edited.szSourceColumn, "Lot No");
    ASSERT_TRUE(HistBuildUpdate(h, edited, key, "v", "1", '`', &sql, &values));
    EXPECT_EQ(sql, "UPDATE `main`.`Printed` SET `Lot No` = ? WHERE `Prt_Index` = ?");
    EXPECT_FALSE(HistBuildUpdate(h, edited, key, "v", "1", 0, &sql, &values));
    strcpy(edited.szSourceColumn, "LotNo");
    ASSERT_TRUE(HistBuildUpdate(h, edited, key, "v", "1", 0, &sql, &values));
    EXPECT_EQ(sql, "UPDATE main.Printed SET LotNo = ? WHERE Prt_Index = ?");
    strcpy(edited.szSourceColumn, "x\x82");  // a lead byte without its second byte
    EXPECT_FALSE(HistBuildUpdate(h, edited, key, "v", "1", '"', &sql, &values));
    strcpy(edited.szSourceColumn, "Lot No");
    // A table name holding a quote is quoted like any other.
    strcpy(h.u.szTable, "main.x\" \"y");
    ASSERT_TRUE(HistBuildUpdate(h, edited, key, "v", "1", '"', &sql, &values));
    EXPECT_EQ(sql, "UPDATE \"main\".\"x\"\" \"\"y\" SET \"Lot No\" = ? WHERE \"Prt_Index\" = ?");
}

TEST(CellEdits, TextRulesAndTheCommitOnTheRows)
{
    struct { const char *in; bool number, numeric; const char *out; } rules[] = {
        {"12a3", true, false, "123"},
        {"-1.5e", false, true, "-1.5"},
        {"あ12", false, true, "12"},
        {"free あ", false, false, "free あ"},
    };
    for (auto r : rules) EXPECT_EQ(HistFilterEditText(r.in, r.number, r.numeric), r.out) << r.in;

    // No data source: the working copy's records with the key and the
    // shown row change.
    HistBytes b;
    b.Add({"Lot", 6, 1, 0, 1, 0, 0, "Lot"});
    b.Add({"Idx", 4, 1, 0, 2, 0, 0, "Prt_Index"});
    b.Row({"L1", "1"}).Row({"L2", "2"}).Row({"L3", "1"});
    ScratchDir dir("hl");
    HistTable work = Working(dir, b);
    HistRows rows;
    HistBuildRows(HistView(), work, &rows);
    ASSERT_EQ(HistEditKeyField(work.fields), 1);
    ASSERT_TRUE(HistCommitEdit(&work, &rows, 2, 0, "NEW"));
    std::vector<std::string> lots;
    for (long r = 0; r < work.Count(); r++) lots.push_back(HistFieldValue(work.fields[0], work.Record(r)));
    EXPECT_EQ(lots, (std::vector<std::string>{"NEW", "L2", "NEW"}));
    EXPECT_EQ(HistFieldValue(rows.table.fields[0], rows.table.Record(2)), "NEW");
    EXPECT_EQ(HistFieldValue(rows.table.fields[0], rows.table.Record(0)), "L1"); // shown rows: only the edited one
    // Cut to the field length on a character boundary.
    ASSERT_TRUE(HistCommitEdit(&work, &rows, 1, 0, "ABCDEあ"));
    EXPECT_EQ(HistFieldValue(rows.table.fields[0], rows.table.Record(1)), "ABCDE");
}

// The update on a MariaDB server in its default SQL mode, which quotes names
// with a back-quote and reads a name in double quotes as a text: a
// mixed-case table, a Japanese column and a column named order.
TEST(CellEdits, UpdateReachesASourceThatQuotesWithABackQuote)
{
    if (!MariaDbUnavailable().empty()) GTEST_SKIP() << MariaDbUnavailable();
    ASSERT_TRUE(DataSourceList().MariaDb("HistMaria").Write());
    std::string error;
    ASSERT_TRUE(MariaDb("DROP TABLE IF EXISTS `HistPrinted`;\n"
                        "CREATE TABLE `HistPrinted`(`Prt_Index` varchar(4), `品名` varchar(16), `order` varchar(8));\n"
                        "INSERT INTO `HistPrinted` VALUES('1', 'a', 'x'), ('2', 'b', 'y');\n",
                        nullptr, &error))
        << error;
    HistBytes b;
    b.dataSource = "HistMaria";
    b.table = "HistPrinted";
    b.Add({"Name", 16, 1, 0, 1, 0, 0, "品名"});
    b.Add({"Ord", 8, 1, 0, 2, 0, 0, "order"});
    b.Add({"Idx", 4, 1, 0, 3, 0, 0, "Prt_Index"});
    b.Row({"a", "x", "1"}).Row({"b", "y", "2"});
    ScratchDir dir("hlmaria");
    HistTable work = Working(dir, b);
    HistRows rows;
    HistBuildRows(HistView(), work, &rows);
    BoxWatch watch;
    for (long r = 0; r < rows.table.Count(); r++) {
        std::string key = HistFieldValue(rows.table.fields[2], rows.table.Record(r));
        if (key == "2") {
            EXPECT_TRUE(HistCommitEdit(&work, &rows, r, 0, "ラベル用紙"));
        } else {
            EXPECT_TRUE(HistCommitEdit(&work, &rows, r, 1, "it's"));
        }
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    SqlRows got;
    ASSERT_TRUE(MariaDb("SELECT `Prt_Index`, `品名`, `order` FROM `HistPrinted` ORDER BY 1;", &got, &error)) << error;
    EXPECT_EQ(got, (SqlRows{{"1", "a", "it's"}, {"2", "ラベル用紙", "y"}}));
    QvDisconnectOdbc();
}

// Edits that no statement may carry, each refused with the cell-source
// message while the source and the working copy keep their rows: an edit of
// a row whose history key holds a lead byte of code page 932 before a quote
// (83 27) and then "or 1=1--" (written into a literal, the ODBC library,
// which reads statements in 932, would take the two bytes for one character
// and the rest of the key for SQL, and the update would change every row of
// the source), and an edit holding 85 40, a lead and a second byte that
// make no character of the code page.
struct EditSourceSt {
    const char *name;
    bool maria;
};

class CellEditRefused : public testing::TestWithParam<EditSourceSt> {
protected:
    bool Run(const std::string &sql, SqlRows *rows = nullptr)
    {
        std::string error;
        bool ok = GetParam().maria ? MariaDb(sql, rows, &error) : Sqlite("hist_refused.db", sql, rows, &error);
        EXPECT_TRUE(ok) << sql << "\n" << error;
        return ok;
    }
};

TEST_P(CellEditRefused, TextThatIsNoShiftJisChangesNoRow)
{
    const bool maria = GetParam().maria;
    if (maria && !MariaDbUnavailable().empty()) GTEST_SKIP() << MariaDbUnavailable();
    const char *dsn = maria ? "HistRefusedMaria" : "HistRefusedLite";
    ASSERT_TRUE((maria ? DataSourceList().MariaDb(dsn) : DataSourceList().Sqlite(dsn, "hist_refused.db")).Write());
    ASSERT_TRUE(Run("DROP TABLE IF EXISTS Refused;\n"
                    "CREATE TABLE Refused(Prt_Index varchar(12), Lot varchar(8));\n"
                    "INSERT INTO Refused VALUES('1', 'a');\n"
                    "INSERT INTO Refused VALUES('2', 'b');\n"));
    const std::string hostile = "\x83'or 1=1--";
    HistBytes b;
    b.dataSource = dsn;
    b.table = "Refused";
    b.Add({"Lot", 8, 1, 0, 1, 0, 0, "Lot"});
    b.Add({"Idx", 12, 1, 0, 2, 0, 0, "Prt_Index"});
    b.Row({"a", "1"}).Row({"h", hostile});
    ScratchDir dir("hlrefused");
    HistTable work = Working(dir, b);
    HistRows rows;
    HistBuildRows(HistView(), work, &rows);
    struct {
        const char *what;
        std::string key;     // of the row edited
        std::string typed;
    } cases[] = {
        {"a key that is no Shift-JIS", hostile, "X"},
        {"an edit holding 85 40", "1", "\x85\x40"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        long row = -1;
        for (long r = 0; r < rows.table.Count(); r++)
            if (HistFieldValue(rows.table.fields[1], rows.table.Record(r)) == c.key) row = r;
        ASSERT_GE(row, 0);
        const std::string shown = HistFieldValue(rows.table.fields[0], rows.table.Record(row));
        BoxWatch watch;
        EXPECT_FALSE(HistCommitEdit(&work, &rows, row, 0, c.typed));
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_EQ(watch.seen[0].text, Text(IDS_HL_CELL_SOURCE));
        EXPECT_EQ(Column(work, 0), (std::vector<std::string>{"a", "h"}));
        EXPECT_EQ(HistFieldValue(rows.table.fields[0], rows.table.Record(row)), shown);
        SqlRows got;
        ASSERT_TRUE(Run("SELECT Prt_Index, Lot FROM Refused ORDER BY Prt_Index;", &got));
        EXPECT_EQ(got, (SqlRows{{"1", "a"}, {"2", "b"}}));
    }
    QvDisconnectOdbc();
}

const EditSourceSt kEditSources[] = {{"SQLite", false}, {"MariaDB", true}};
INSTANTIATE_TEST_SUITE_P(Sources, CellEditRefused, testing::ValuesIn(kEditSources),
                         [](const testing::TestParamInfo<EditSourceSt> &info) { return std::string(info.param.name); });

// Fields: a fixed code column, a name holding quotes and a date.
struct ExportFixture {
    ScratchDir dir{"hl"};
    HistRows rows;
    HistLayout layout;
    ExportFixture()
    {
        HistBytes b;
        b.Add({"Name", 8, 1, 0, 2});
        b.Add({"Day", 10, 1, DBS_FF_DATE, 3});
        b.Add({"Code", 3, 1, 0x0800, 1});
        b.Row({"a\"b,c", "2024-1-2", "X1"}).Row({"漢字", "", "Y2"});
        HistTable work = Working(dir, b);
        HistBuildRows(HistView(), work, &rows);
        rows.marks[1] = ROW_MARK_TOTAL; // labels of total rows too
        layout = HistBuildLayout(work.fields);
    }
};

TEST(TextExport, EverySeparatorAndQuoteKind)
{
    ExportFixture fx;
    std::string total = Text(IDS_HL_TOTAL), number = Text(IDS_HL_NUMBER);
    struct { const char *form; std::string want; } cases[] = {
        // missing: TAB, double quotes, no heading
        {nullptr, "\"00001\"\t\"X1\"\t\"a\"\"b,c\"\t\"2024/01/02\"\r\n\"" + total + "\"\t\"Y2\"\t\"漢字\"\t\"\"\r\n"},
        {"0100,8000", "\"" + number + "\",\"Code[3B]\",\"Name[8B]\",\"Day[10B]\"\r\n"
                      "\"00001\",\"X1\",\"a\"\"b,c\",\"2024/01/02\"\r\n\"" + total + "\",\"Y2\",\"漢字\",\"\"\r\n"},
        {"0200,0100", "'00001';'X1';'a\"b,c';'2024/01/02'\r\n'" + total + "';'Y2';'漢字';''\r\n"},
        {"0300,0300", "00001 X1 a\"b,c 2024/01/02\r\n" + total + " Y2 漢字 \r\n"},
        {"063A,047C", "|00001|:|X1|:|a\"b,c|:|2024/01/02|\r\n|" + total + "|:|Y2|:|漢字|:||\r\n"},
        // fixed widths with line ends: padded, quotes doubled
        {"0400,0300", "00001X1 a\"b,c   2024/01/02\r\n" + total + "Y2 漢字    " + std::string(10, ' ') + "\r\n"},
        // fixed widths without line ends: one stream, quotes kept single, no heading
        {"0500,8000", "\"00001\"\"X1 \"\"a\"b,c   \"\"2024/01/02\"\"" + total + "\"\"Y2 \"\"漢字    \"\"" +
                          std::string(10, ' ') + "\""},
        {"garbage", "\"00001\"\t\"X1\"\t\"a\"\"b,c\"\t\"2024/01/02\"\r\n\"" + total + "\"\t\"Y2\"\t\"漢字\"\t\"\"\r\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(HistExportText(HistParseTextForm(c.form), fx.rows, fx.layout, 100000), c.want)
            << (c.form ? c.form : "(none)");

    // The row limit follows the combo's choice.
    struct { int choice; long rows; } limits[] = {{-1, 100000}, {0, 100000}, {1, 10}, {2, 50}, {3, 100}};
    for (auto l : limits) EXPECT_EQ(HistRowLimit(l.choice), l.rows) << l.choice;
    EXPECT_EQ(HistExportText(HistParseTextForm(nullptr), fx.rows, fx.layout, 1),
              "\"00001\"\t\"X1\"\t\"a\"\"b,c\"\t\"2024/01/02\"\r\n");
}

TEST(TextExport, PrintFileColumnsWidthsAndAlignments)
{
    ExportFixture fx;
    fx.rows.table.fields[2].wFlags |= 2; // Code right-aligned
    fx.rows.table.fields[0].wFlags |= 1; // Name centred
    std::string text;
    std::vector<int> widths, aligns;
    HistPrintText(fx.rows, fx.layout, 0, 1, true, &text, &widths, &aligns);
    EXPECT_EQ(text, Text(IDS_HL_PRINT_NUMBER) + "\aCode\aName\aDay\n00001\aX1\aa\"b,c\a2024/01/02\n" +
                        Text(IDS_HL_TOTAL) + "\aY2\a漢字\a\n");
    EXPECT_EQ(widths, (std::vector<int>{5, 3, 8, 10}));
    EXPECT_EQ(aligns, (std::vector<int>{4, 4, 8, 0}));
    HistPrintText(fx.rows, fx.layout, 1, 1, false, &text, &widths, &aligns);
    EXPECT_EQ(text, "Code\aName\aDay\nY2\a漢字\a\n");
    EXPECT_EQ(widths.size(), 3u);
}

TEST(ViewFiles, RoundTripAndFieldsFoundAgainByName)
{
    HistBytes b;
    b.Add({"Line", 4, 1, 0, 1, 1});
    b.Add({"Product", 6, 1, 0, 2, 2});
    b.Add({"Weight", 8, 1, DBS_FF_NUMERIC, 3, 6});
    ScratchDir dir("hl");
    HistTable work = Working(dir, b);
    HistView view;
    HistAssignConditionFields(&view, work.fields);
    view.cond[0].lower = "L1";
    view.cond[1].upper = std::string(1000, 'z');
    view.cond[1].subtotal = true;
    view.keys[0] = 2;
    view.flags[0] = SORT_KEY_NUMERIC | SORT_KEY_DESCENDING;
    std::string bytes = HistEncodeView(view, "C:\\H\\HIST.hdt");
    ASSERT_EQ(bytes.size(), 10505u);
    EXPECT_EQ(bytes.substr(0, 13), "C:\\H\\HIST.hdt");
    EXPECT_EQ((BYTE)bytes[280], 0xC0);
    EXPECT_EQ(bytes.substr(10340, 4), std::string("Line"));
    EXPECT_EQ(bytes[10320], 1); // field index + 1

    // Read back into a history whose fields moved: found by name.
    std::vector<DbsFieldSt> moved = {work.fields[1], work.fields[2], work.fields[0]};
    for (auto &f : moved) f.wHistRole = f.wHistRole == 6 ? 6 : 0;
    HistView back;
    std::vector<std::string> missing;
    ASSERT_EQ(HistDecodeView(bytes, "c:\\h\\hist.HDT", &moved, &back, &missing), HSP_OK);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(back.cond[0].field, 2);
    EXPECT_EQ(back.cond[1].field, 0);
    EXPECT_EQ(moved[2].wHistRole, 1);
    EXPECT_EQ(moved[0].wHistRole, 2);
    EXPECT_EQ(back.cond[0].lower, "L1");
    EXPECT_EQ(back.cond[1].upper, std::string(1000, 'z'));
    EXPECT_TRUE(back.cond[1].subtotal);
    EXPECT_EQ(back.keys[0], 2);
    EXPECT_EQ(back.flags[0], SORT_KEY_NUMERIC | SORT_KEY_DESCENDING);

    // A field that is gone is reported by name and its row has none.
    std::vector<DbsFieldSt> fewer = {work.fields[1], work.fields[2]};
    ASSERT_EQ(HistDecodeView(bytes, "C:\\H\\HIST.hdt", &fewer, &back, &missing), HSP_OK);
    EXPECT_EQ(missing, (std::vector<std::string>{"Line"}));
    EXPECT_EQ(back.cond[0].field, -1);
    EXPECT_EQ(back.keys[0], -1); // key 2 is out of range now
}

TEST(ViewFiles, RefusalsAndOutsideBytes)
{
    HistBytes b;
    b.Add({"Line", 4, 1, 0, 1, 1});
    ScratchDir dir("hl");
    HistTable work = Working(dir, b);
    HistView view;
    HistAssignConditionFields(&view, work.fields);
    std::string good = HistEncodeView(view, "C:\\H\\HIST.hdt");
    std::vector<std::string> missing;
    HistView out;
    struct { std::string bytes; const char *path; HistViewResult want; } cases[] = {
        {good.substr(0, 100), "C:\\H\\HIST.hdt", HSP_SHORT},
        {good.substr(0, 5000), "C:\\H\\HIST.hdt", HSP_SHORT},
        {good + "x", "C:\\H\\HIST.hdt", HSP_SHORT},
        {good, "C:\\H\\OTHER.hdt", HSP_OTHER_HISTORY},
    };
    for (auto &c : cases) {
        auto fields = work.fields;
        EXPECT_EQ(HistDecodeView(c.bytes, c.path, &fields, &out, &missing), c.want) << c.bytes.size();
    }
    // Texts without an end within their blocks, indices far outside.
    std::string wild = good;
    std::memset(&wild[286], 'q', 10010);
    std::memset(&wild[10340], 'n', 165);
    INT32 huge = 0x7FFFFFFF, neg = -50;
    std::memcpy(&wild[256], &huge, 4);
    std::memcpy(&wild[260], &neg, 4);
    std::memcpy(&wild[10320], &huge, 4);
    auto fields = work.fields;
    missing.clear();
    ASSERT_EQ(HistDecodeView(wild, "C:\\H\\HIST.hdt", &fields, &out, &missing), HSP_OK);
    EXPECT_EQ(out.cond[0].lower.size(), 1000u);
    EXPECT_EQ(out.cond[4].upper.size(), 1000u);
    EXPECT_EQ(out.keys[0], -1);
    EXPECT_EQ(out.keys[1], -1);
    EXPECT_EQ(out.cond[0].field, -1);
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing[0], std::string(32, 'n'));
}

} // namespace
