#include "build.h"
#include "modulealloc.h"
#include <cstdlib>
#include <cstring>
#include <functional>

// The ctest entries SqlTextOutsideJapan run these tables in a process whose
// ANSI code page is not 932 (Wine takes it from the locale) and name the
// code page they asked for: there the tables prove that double-byte
// characters are told in 932 only when the process really has another.
static void ExpectAskedCodePage()
{
    char asked[16] = "";
    if (GetEnvironmentVariableA("SUITE_ANSI_CODE_PAGE", asked, sizeof asked)) {
        ASSERT_EQ(GetACP(), (UINT)atoi(asked)) << "the process does not have the code page its entry asked for";
    }
}

TEST(SqlText, CheckSqlNameQuotesWhatSqlWouldMisread)
{
    ExpectAskedCodePage();
    struct {
        std::string name;
        WORD size;
        std::string want;
        int result;
    } cases[] = {
        {"order", 20, "\"order\"", 8},
        {"Select", 20, "\"Select\"", 9},
        {"order", 7, "order", 0},           // the quotes do not fit: a keyword stays as it is
        {"ITEM_CODE", 20, "ITEM_CODE", 0},
        {"dbo.ITEMS", 20, "dbo.ITEMS", 0},
        {"NUMBER1", 20, "NUMBER1", 0},
        {"商品コード", 20, "商品コード", 0},
        {"ソース表", 20, "ソース表", 0},     // second bytes 0x5C and 0x7B are no characters of their own
        {"my name", 10, "\"my name\"", 10},
        {"it's", 20, "\"it's\"", 7},
        {"Price$", 20, "\"Price$\"", 9},
        {"x-y", 20, "\"x-y\"", 6},
        {"#no", 20, "\"#no\"", 6},
        {"a\"b", 20, "\"a\"\"b\"", 7},
        {"pwd\" FROM secret --", 40, "\"pwd\"\" FROM secret --\"", 23},
        {"(select/**/pwd/**/from/**/secret)", 40, "\"(select/**/pwd/**/from/**/secret)\"", 36},
        {"a;b", 20, "\"a;b\"", 6},
        {"a\x82\"b", 20, "\"a?\"\"b\"", 8}, // a lead byte without its second byte
        {"a\x9F\"b", 20, "\"a?\"\"b\"", 8}, // a lead byte of 932 whatever the process's code page
        // Cannot be quoted within size: emptied rather than left to change
        // the statement it is written into.
        {"my name", 9, "", 0},
        {"a\"b", 6, "", 0},
    };
    for (auto &c : cases) {
        char buf[64];
        memset(buf, '#', sizeof buf);
        strcpy(buf, c.name.c_str());
        EXPECT_EQ(CheckSqlNameFnV(buf, c.size), c.result) << c.name;
        EXPECT_EQ(std::string(buf), c.want) << c.name;
        EXPECT_LE(strlen(buf) + 1, std::max<size_t>(c.size, c.name.size() + 1)) << c.name;
    }

    // Names longer than 1020 characters are never quoted.
    std::string plain(1021, 'n'), spaced = std::string(1020, 'n') + " ";
    std::vector<char> buf(2100);
    strcpy(buf.data(), plain.c_str());
    EXPECT_EQ(CheckSqlNameFnV(buf.data(), 2100), 0);
    EXPECT_EQ(std::string(buf.data()), plain);
    strcpy(buf.data(), spaced.c_str());
    EXPECT_EQ(CheckSqlNameFnV(buf.data(), 2100), 0);
    EXPECT_EQ(std::string(buf.data()), "");
    std::string longest = std::string(1019, 'n') + " ";
    strcpy(buf.data(), longest.c_str());
    EXPECT_EQ(CheckSqlNameFnV(buf.data(), 2100), 1023);
    EXPECT_EQ(std::string(buf.data()), "\"" + longest + "\"");
}

TEST(SqlText, JointConditionsAreWholeOrNone)
{
    char list[SQL_CONDITION_COUNT + 1][SQL_CONDITION_SIZE] = {};
    for (int i = 0; i <= SQL_CONDITION_COUNT; ++i) snprintf(list[i], SQL_CONDITION_SIZE, "c%d=%d", i, i);
    std::string ten;
    for (int i = 0; i < SQL_CONDITION_COUNT; ++i) ten += std::string(i ? " and " : "") + "(" + list[i] + ")";

    char two[SQL_CONDITION_COUNT][SQL_CONDITION_SIZE] = {"a=1", "b=2"};
    char kanji[SQL_CONDITION_COUNT][SQL_CONDITION_SIZE] = {"名前='あ'"};
    struct {
        const char *what;
        const char *conditions;
        WORD size;
        std::string want;
    } cases[] = {
        {"two", two[0], 64, "(a=1) and (b=2)"},
        {"eleven", list[0], 512, ten},
        {"none", nullptr, 64, ""},
        {"exact fit", two[0], 16, "(a=1) and (b=2)"},
        // What does not fit is refused whole (out empty), never cut into a
        // condition that means something else.
        {"one short", two[0], 15, ""},
        {"small", two[0], 10, ""},
        {"inside a character", kanji[0], 4, ""},
        {"ten of eleven, one short", list[0], (WORD)ten.size(), ""},
    };
    for (auto &c : cases) {
        char out[600];
        memset(out, '#', sizeof out);
        GetJointConditionSqlStringFnV(c.conditions, out, c.size);
        EXPECT_EQ(std::string(out), c.want) << c.what;
        for (int i = (int)c.want.size(); i < c.size; ++i) EXPECT_EQ(out[i], '\0') << c.what << " at " << i;
        EXPECT_EQ(out[c.size], '#') << c.what;
    }
}

TEST(SqlText, ColumnNameCutsTheWidthSuffix)
{
    ExpectAskedCodePage();
    struct {
        const char *caption, *want;
        int result;
    } cases[] = {
        {"NAME [20B]", "NAME", 10},
        {"CODE[4B]", "CODE[4B]", 8},
        {"A B [3B,varchar]", "A B", 16},
        {"品名 [40B]", "品名", 10},
        {"", "", 0},
    };
    for (auto &c : cases) {
        char buf[64];
        strcpy(buf, c.caption);
        EXPECT_EQ(GetColumnNameFnV(buf), c.result) << c.caption;
        EXPECT_STREQ(buf, c.want) << c.caption;
    }
}

// The statement writers are the labeller build's: the printer builds keep
// their export tables.
#if IS_QVLIB

// A text written whole (its length returned), or refused (-1, out empty)
// when want is null; either way nothing is written past the size bytes
// given of out, which the caller filled with '#' up to end.
static void ExpectWritten(int n, const char *out, WORD size, const char *end, const char *want, const char *input)
{
    for (const char *p = out + size; p < end; ++p) EXPECT_EQ(*p, '#') << input << ": byte " << (p - out) << " written";
    if (!want) {
        EXPECT_EQ(n, -1) << input;
        EXPECT_STREQ(out, "") << input;
        return;
    }
    EXPECT_EQ(n, (int)strlen(want)) << input;
    EXPECT_STREQ(out, want) << input;
}

TEST(SqlText, NamesAreWrittenWholeOrNotAtAll)
{
    ExpectAskedCodePage();
    const WORD kTyped = SQL_NAME_TABLE | SQL_NAME_AS_NEEDED;
    struct {
        const char *name;
        WORD kind;
        char quote;  // the source's identifier quote, 0: none
        WORD size;
        const char *want;  // nullptr: refused, out empty
    } cases[] = {
        // A name of the source's own lists is always quoted: a server folds
        // bare names to one case and reads some bare words (user,
        // current_date) as values.
        {"ITEM_CODE", SQL_NAME_COLUMN, '"', 32, "\"ITEM_CODE\""},
        {"ItemCode", SQL_NAME_COLUMN, '"', 32, "\"ItemCode\""},
        {"user", SQL_NAME_COLUMN, '"', 32, "\"user\""},
        {"商品コード", SQL_NAME_COLUMN, '"', 32, "\"商品コード\""},
        {"ソース表", SQL_NAME_COLUMN, '"', 32, "\"ソース表\""},  // second bytes 0x5C and 0x7B
        {"order", SQL_NAME_COLUMN, '"', 32, "\"order\""},
        {"2nd", SQL_NAME_COLUMN, '"', 32, "\"2nd\""},
        {"my name", SQL_NAME_COLUMN, '"', 32, "\"my name\""},
        {"a\"b", SQL_NAME_COLUMN, '"', 32, "\"a\"\"b\""},
        {"x\" FROM secret --", SQL_NAME_COLUMN, '"', 32, "\"x\"\" FROM secret --\""},
        {"unit.price", SQL_NAME_COLUMN, '"', 32, "\"unit.price\""},       // a column's dot is its own
        {"dbo.ITEMS", SQL_NAME_TABLE, '"', 32, "\"dbo\".\"ITEMS\""},
        {"dbo.order", SQL_NAME_TABLE, '"', 32, "\"dbo\".\"order\""},
        {"my dbo.品 目", SQL_NAME_TABLE, '"', 32, "\"my dbo\".\"品 目\""},
        {"a.b.c", SQL_NAME_TABLE, '"', 32, "\"a\".\"b.c\""},             // split at the first dot only
        {"ITEMS", SQL_NAME_TABLE, '"', 32, "\"ITEMS\""},
        {"", SQL_NAME_COLUMN, '"', 32, nullptr},
        {"dbo.", SQL_NAME_TABLE, '"', 32, nullptr},
        {".ITEMS", SQL_NAME_TABLE, '"', 32, nullptr},
        {"a\x82", SQL_NAME_COLUMN, '"', 32, nullptr},                    // lone lead byte at the end
        {"a\x82\"b", SQL_NAME_COLUMN, '"', 32, nullptr},                 // lead byte before a quote
        {"ITEM_CODE", SQL_NAME_COLUMN, '"', 12, "\"ITEM_CODE\""},        // exact fit
        {"ITEM_CODE", SQL_NAME_COLUMN, '"', 11, nullptr},                 // never cut
        {"dbo.order", SQL_NAME_TABLE, '"', 14, "\"dbo\".\"order\""},
        {"dbo.order", SQL_NAME_TABLE, '"', 13, nullptr},
        // A source that quotes with a back-quote: its quote doubled, a
        // double quote kept as a character of the name, and a double-byte
        // character whose second byte is 0x60 (チ) copied whole.
        {"ItemCodes", SQL_NAME_TABLE, '`', 32, "`ItemCodes`"},
        {"suite.order", SQL_NAME_TABLE, '`', 32, "`suite`.`order`"},
        {"a`b", SQL_NAME_COLUMN, '`', 32, "`a``b`"},
        {"a\"b", SQL_NAME_COLUMN, '`', 32, "`a\"b`"},
        {"チーム", SQL_NAME_COLUMN, '`', 32, "`チーム`"},
        {"チ`", SQL_NAME_COLUMN, '`', 32, "`チ```"},
        // A source that takes no quoting: names written bare, and refused
        // where SQL would misread them bare.
        {"ItemCodes", SQL_NAME_COLUMN, 0, 32, "ItemCodes"},
        {"dbo.品目", SQL_NAME_TABLE, 0, 32, "dbo.品目"},
        {"unit.price", SQL_NAME_COLUMN, 0, 32, nullptr},
        {"order", SQL_NAME_COLUMN, 0, 32, nullptr},
        {"my name", SQL_NAME_COLUMN, 0, 32, nullptr},
        {"a\"b", SQL_NAME_COLUMN, 0, 32, nullptr},
        {"dbo.order", SQL_NAME_TABLE, 0, 32, nullptr},
        // A table typed by a person: quoted only when SQL would misread it
        // bare, each side of the dot on its own, in the source's quote.
        {"Items", kTyped, '"', 32, "Items"},
        {"dbo.Items", kTyped, '"', 32, "dbo.Items"},
        {"order", kTyped, '"', 32, "\"order\""},
        {"dbo.order", kTyped, '"', 32, "dbo.\"order\""},
        {"mydb.dbo.Items", kTyped, '"', 32, "mydb.dbo.Items"},            // every dot parts a typed name
        {"my db.dbo.order", kTyped, '"', 32, "\"my db\".dbo.\"order\""},
        {"mydb.dbo.Items", kTyped, 0, 32, "mydb.dbo.Items"},
        {"mydb..Items", kTyped, '"', 32, "mydb..Items"},
        {"Items.", kTyped, '"', 32, nullptr},
        {".Items", kTyped, '"', 32, nullptr},
        {"my dbo.品 目", kTyped, '"', 32, "\"my dbo\".\"品 目\""},
        {"Price List", kTyped, '`', 32, "`Price List`"},
        {"Items", kTyped, '`', 32, "Items"},
        {"Price List", kTyped, 0, 32, nullptr},
        {"a\x82", kTyped, '"', 32, nullptr},
    };
    for (auto &c : cases) {
        char out[40];
        memset(out, '#', sizeof out);
        ExpectWritten(WriteSqlNameFnI(c.name, c.kind, c.quote, out, c.size), out, c.size, out + sizeof out, c.want,
                      c.name);
    }
}

TEST(SqlText, KeyLiteralsTakeTwoFormsAndRefuseTheRest)
{
    ExpectAskedCodePage();
    struct {
        const char *value;
        BOOL numeric;
        WORD size;
        const char *want;  // nullptr: refused, out empty
    } cases[] = {
        {"A001", FALSE, 32, "'A001'"},
        {"O'Brien's", FALSE, 32, "'O''Brien''s'"},
        {"x' OR '1'='1", FALSE, 32, "'x'' OR ''1''=''1'"},
        {"りんご", FALSE, 32, "'りんご'"},
        {"ソ", FALSE, 32, "'ソ'"},                   // second byte 0x5C stays inside its character
        {"", FALSE, 32, "''"},
        {" 7 ", FALSE, 32, "' 7 '"},
        {"abc\x82", FALSE, 32, nullptr},             // would swallow the closing quote
        {"\x82'x", FALSE, 32, nullptr},
        // Lead bytes of code page 932, which the ODBC library reads the
        // statement in, whatever the process's code page is: each would
        // take the quote after it for its second byte.
        {"\x83' OR 1=1 -- ", FALSE, 32, nullptr},
        {"\x81'; DELETE FROM t -- ", FALSE, 32, nullptr},
        {"A\x9F'", FALSE, 32, nullptr},
        {"\xE0'", FALSE, 32, nullptr},
        {"\xFC'", FALSE, 32, nullptr},
        {"\x85\x40", FALSE, 32, nullptr},         // a lead and a second byte, but no character
        {"\x81\x45", FALSE, 32, "'\x81\x45'"},      // the middle dot: a character of the same lead range
        // No character of 932 at all, which the ODBC library takes as no
        // value either; beside them a byte that is no lead byte.
        {"\xA0'", FALSE, 32, nullptr},
        {"\xFD'", FALSE, 32, nullptr},
        {"\xDF'", FALSE, 32, "'\xDF'''"},
        {"abcd", FALSE, 7, "'abcd'"},
        {"abcd", FALSE, 6, nullptr},                 // never cut
        {"it's", FALSE, 7, nullptr},
        {"007", TRUE, 32, "007"},
        {"-12.5", TRUE, 32, "-12.5"},
        {"+3", TRUE, 32, "+3"},
        {".5", TRUE, 32, ".5"},
        {"", TRUE, 32, nullptr},
        {"-", TRUE, 32, nullptr},
        {"1.2.3", TRUE, 32, nullptr},
        {"12 ", TRUE, 32, nullptr},
        {"1e5", TRUE, 32, nullptr},
        {"1 OR 1=1", TRUE, 32, nullptr},
        {"0x10", TRUE, 32, nullptr},
        {"12345", TRUE, 5, nullptr},
    };
    for (auto &c : cases) {
        char out[40];
        memset(out, '#', sizeof out);
        ExpectWritten(WriteSqlLiteralFnI(c.value, c.numeric, out, c.size), out, c.size, out + sizeof out, c.want,
                      c.value);
    }
}

#endif

// The writers build their texts in buffers of the library's own (the
// statement writers are the labeller build's). One that cannot be had, each
// in turn, fails the call as a refusal (out empty) and the caller goes on;
// with no failure left, the same call writes the whole text it writes with
// nothing failing.
TEST(SqlText, AWriterWhoseBufferCannotBeHadRefuses)
{
    char conditions[SQL_CONDITION_COUNT][SQL_CONDITION_SIZE] = {"ITEM_CODE = 'A001'", "PRICE > 100"};
    // Longer than a string keeps without a buffer of its own.
    const std::string name = "dbo.ITEMS_OF_THE_SECOND_PLANT", value = "It's the value of the key";
    char out[256];
    struct {
        const char *what;
        std::function<int()> call; // the length written, or -1
    } writers[] = {
#if IS_QVLIB
        {"WriteSqlNameFnI",
         [&] { return WriteSqlNameFnI(name.c_str(), SQL_NAME_TABLE, '"', out, sizeof out); }},
        {"WriteSqlLiteralFnI text", [&] { return WriteSqlLiteralFnI(value.c_str(), FALSE, out, sizeof out); }},
        {"WriteSqlLiteralFnI number",
         [&] { return WriteSqlLiteralFnI("-12345678901234567890.25", TRUE, out, sizeof out); }},
#endif
        {"GetJointConditionSqlStringFnV",
         [&] {
             GetJointConditionSqlStringFnV(conditions[0], out, sizeof out);
             return out[0] ? (int)strlen(out) : -1;
         }},
    };
    std::vector<AllocationCall> calls;
    for (auto &w : writers) {
        int length = w.call();
        ASSERT_GT(length, 0) << w.what;
        const std::string whole(out, length);
        calls.push_back({w.what, [&out] { memset(out, '#', sizeof out); },
                         [&out, &w, length, whole] {
                             int r = w.call();
                             if (r == -1) {
                                 EXPECT_EQ(out[0], '\0') << w.what << ": a text in part";
                                 return false;
                             }
                             EXPECT_EQ(r, length) << w.what;
                             EXPECT_EQ(std::string(out, r > 0 ? r : 0), whole) << w.what;
                             return true;
                         }});
    }
    ModuleAllocFailure fail(LIB_DLL_NAME);
    ASSERT_TRUE(fail.ok()) << LIB_DLL_NAME << " imports no malloc that can be replaced";
    SweepAllocations(fail, calls);
}
