// Function items: text, numeric and check-character functions of another
// item's value, the machine number and name; check characters as tables
// (written out for the outside checks against python-stdnum, Python's
// integers and zint with zbarimg).
#include "host.h"
#include <stdio.h>
#include <string>
#include "boxwatch.h"
#include "engineres.h"
#include "funcitem.h"
#include "itemfixture.h"
#include "testutil.h"
#include "tqlib.h"

using namespace itemfix;

namespace {

// A record with a source item of length len holding text, and a function
// item of length outLen with the group in its flags.
struct FuncCase {
    // The source is added first and is named by number 1 in the function body, while func is the
    // item under test.
    Record r = NewRecord();
    int source = -1, func = -1;
    FuncCase(const std::string &text, int group, int code, uint16_t len = 40, uint16_t outLen = 12, int decimals = 0,
             int rounding = 0)
    {
        source = AddItem(r.get(), ITEM_KIND_TEXT, len);
        Put(r.get(), source, text);
        FuncItemSt f = {};
        f.wSourceItem = 1;
        f.bCode = (uint8_t)code;
        f.bDecimals = (uint8_t)decimals;
        f.bRounding = (uint8_t)rounding;
        // The function item's 8-byte body holds a FuncItemSt at offset 0, and the group goes in as
        // the item's last argument.
        func = AddItem(r.get(), ITEM_KIND_FUNC, outLen, Body(8).At(0, f), (uint16_t)group);
    }
    // The return is 0 on success and 0xFFFF on failure, which is what the tests below check.
    uint16_t Run() { return r->FuncItemFnSW(func); }
    std::string Out() { return Value(r.get(), func); }
};

TEST(FuncItem, CheckCharacters)
{
    // Worked examples: with weights 3 and 1 from the right, 1234 gives 4·3+3+2·3+1 = 22, so the
    // check is 10 − 2 = 8. Doubling alternate digits from the right gives 8+3+4+1 = 16, so the
    // check is 4. For the modulo-43 method, CODE39 sums 12+24+13+14+3+9 = 75, 75 mod 43 = 32,
    // which is W, and "*" and lower case do not change it. 123 mod 7 = 4, and its inverse is 7 − 4
    // = 3. The 30-digit sources exceed 64 bits.
    struct { int method; const char *source; const char *want; } cases[] = {
        {CHECK_MOD10_W3, "1234", "8"},        {CHECK_MOD10_DOUBLED, "1234", "4"},
        {CHECK_MOD10_W3, "400638133393", "1"}, {CHECK_MOD10_DOUBLED, "7992739871", "3"},
        {CHECK_MOD11, "123", "2"},            {CHECK_MOD11, "6", ""},  // remainder 1: check 10, no character
        {CHECK_MOD11, "0", "0"},              {CHECK_MOD11, "1234567", "6"},
        {CHECK_MOD16, "A40156B", "+"},        {CHECK_MOD16, "a40156b", "+"},
        {CHECK_MOD16, "0", "0"},              {CHECK_MOD16, "6", "-"},
        {CHECK_MOD43, "CODE39", "W"},         {CHECK_MOD43, "code39", "W"},
        {CHECK_MOD43, "*CODE39*", "W"},       {CHECK_MOD43, "$", "$"},
        {CHECK_MOD43, "\\", "$"},             {CHECK_MOD43, "AS", " "},
        {CHECK_MOD7, "123", "4"},             {CHECK_MOD7_INVERSE, "123", "3"},
        {CHECK_MOD7_INVERSE, "14", "7"},      {CHECK_MOD9, "18", "0"},
        {CHECK_MOD9_INVERSE, "18", "9"},      {CHECK_MOD9, "123456789012345678901234567890", "0"},
        {CHECK_MOD7, "123456789012345678901234567891", "1"},
    };
    for (auto c : cases) {
        FuncCase f(c.source, FUNC_GROUP_CHECK, c.method);
        EXPECT_EQ(f.Run(), 0) << c.method << " " << c.source;
        EXPECT_EQ(f.Out(), c.want) << c.method << " " << c.source;
    }
}

TEST(FuncItem, SourcesWithoutACheckCharacterFailAndKeepTheValue)
{
    // Each source holds a character outside its method's set, or names method 9 or 15, or is as
    // long as the work text; all of these fail.
    struct { int method; std::string source; } cases[] = {
        {CHECK_MOD10_DOUBLED, "12A"}, {CHECK_MOD10_W3, "1 2"}, {CHECK_MOD11, "-1"},
        {CHECK_MOD16, "E"},           {CHECK_MOD43, "#"},      {CHECK_MOD43, "a_b"},
        {CHECK_MOD7, "1.5"},          {CHECK_MOD9_INVERSE, "x"}, {9, "1"}, {15, "1"},
        {CHECK_MOD10_W3, std::string(CHECK_WORK_SIZE, '1')},
    };
    for (const auto &c : cases) {
        // The 600-long source item holds the work-size text.
        FuncCase f(c.source, FUNC_GROUP_CHECK, c.method, 600);
        Put(f.r.get(), f.func, "KEEP");
        EXPECT_EQ(f.Run(), 0xFFFF) << c.method << " " << c.source.size();
        EXPECT_EQ(f.Out(), "KEEP") << c.method;
    }
    // One character less than the work text still gives one.
    FuncCase f(std::string(CHECK_WORK_SIZE - 1, '1'), FUNC_GROUP_CHECK, CHECK_MOD10_W3, 600);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Out().size(), 1u);
}

TEST(FuncItem, FailuresShowTheirMessageOnlyWhenStopping)
{
    struct { bool printing, stop; size_t boxes; } cases[] = {
        {false, true, 0}, {true, false, 0}, {true, true, 1},
    };
    for (auto c : cases) {
        BoxWatch watch;
        FuncCase f("12A", FUNC_GROUP_CHECK, CHECK_MOD10_W3);
        f.r->PrintMode = c.printing;
        f.r->StopOnError = c.stop;
        EXPECT_EQ(f.Run(), 0xFFFF);
        // Group 0, code 6 with a source number that does not exist fails as well, but it empties
        // the value, unlike a check failure, which keeps it.
        FuncCase g("1", 0, 6);
        g.r->PrintMode = c.printing;
        g.r->StopOnError = c.stop;
        FuncItemSt *body = (FuncItemSt *)g.r->ItemBodyFnP(g.func, sizeof(FuncItemSt));
        body->wSourceItem = 3;  // no such item
        Put(g.r.get(), g.func, "OLD");
        EXPECT_EQ(g.Run(), 0xFFFF);
        EXPECT_EQ(g.Out(), "");
        // There are two failures per case, and boxes appear only when printing and stop-on-error
        // are both set.
        EXPECT_EQ(watch.seen.size(), 2 * c.boxes) << c.printing << c.stop;
    }
}

TEST(FuncItem, BlankSourceEmptiesTheValue)
{
    // Each of the three blank texts, in each group, empties the value and still returns 0.
    for (const char *blank : {"", "   ", "\x81\x40"}) {
        for (int group : {0, FUNC_GROUP_NUMERIC, FUNC_GROUP_CHECK}) {
            FuncCase f(blank, group, 1);
            Put(f.r.get(), f.func, "OLD");
            EXPECT_EQ(f.Run(), 0) << group;
            EXPECT_EQ(f.Out(), "") << group;
        }
    }
}

TEST(FuncItem, NumericFunctions)
{
    // Code 0 gives the absolute value, and code 1 keeps the sign. Rounding 0 rounds halves away
    // from zero, 1 cuts toward zero and 2 rounds away from zero. Codes 2 and 3 convert decimal to
    // hex and back, giving one "#" per source character when the source does not scan. Codes 4 and
    // 5 do the same with base 36, where 4294967297 wraps to 1 and −1 shows as 4294967295.
    struct { int code, decimals, rounding; const char *source, *want; } cases[] = {
        {0, 2, 0, "-12.346", "12.35"}, {0, 2, 1, "-12.346", "12.34"}, {0, 2, 2, "-12.346", "12.35"},
        {0, 0, 0, "2.5", "3"},         {0, 1, 7, "1.5", "1.5"},      {0, 3, 1, "7", "7.000"},
        {1, 1, 0, "-2.5", "-3.0"},     {1, 0, 0, "2.5", "3"},         {1, 0, 1, "-2.7", "-2"},
        {1, 0, 2, "-2.1", "-3"},       {1, 2, 2, "2.1", "3.00"},      {1, 0, 9, "2.0", "2"},
        {2, 0, 0, "255", "FF"},        {2, 0, 0, "12A", "###"},       {2, 0, 0, "0", "0"},
        {2, 0, 0, "4294967296", "100000000"},
        {3, 0, 0, "ff", "255"},        {3, 0, 0, "FFFFFFFFFF", "1099511627775"}, {3, 0, 0, "fg", "##"},
        {4, 0, 0, "35", "Z"},          {4, 0, 0, "4294967297", "1"},   {4, 0, 0, "-1", "1Z141Z3"},
        {4, 0, 0, "abc", "0"},         {5, 0, 0, "ZZ", "1295"},        {5, 0, 0, "zz", "1295"},
    };
    for (auto c : cases) {
        FuncCase f(c.source, FUNC_GROUP_NUMERIC, c.code, 40, 30, c.decimals, c.rounding);
        EXPECT_EQ(f.Run(), 0) << c.code << " " << c.source;
        EXPECT_EQ(f.Out(), c.want) << c.code << " " << c.source << " d" << c.decimals << " r" << c.rounding;
    }
    // Codes without a function leave the value as it was.
    FuncCase f("5", FUNC_GROUP_NUMERIC, 6);
    Put(f.r.get(), f.func, "KEEP");
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Out(), "KEEP");
}

TEST(FuncItem, LongNumbersAreCutToTheItemAndNothingElseIsWritten)
{
    // 1e300 has far more digits than the 12-long item, so only the first twelve characters are
    // written, and GuardIntact checks the bytes past the item.
    FuncCase f("1e300", FUNC_GROUP_NUMERIC, 0, 40, 12, 2, 0);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Out(), "100000000000");
    EXPECT_TRUE(GuardIntact(f.r.get(), f.func));
}

TEST(FuncItem, TextFunctions)
{
    // Codes 0 and 1 trim leading and trailing blanks. Code 2 zero-pads with the sign kept first,
    // and code 3 strips leading zeros. Codes 6 and 7 change case, cut to length. Codes 10 and 11
    // align right and left, and an over-long source keeps its last characters.
    struct { int code; uint16_t len; const char *source, *want; } cases[] = {
        {0, 6, "  ab", "ab"},     {1, 6, "ab  ", "ab"},    {2, 5, "42", "00042"},
        {2, 5, "-42", "-0042"},   {3, 6, "00042", "42"},   {6, 4, "abcdef", "ABCD"},
        {7, 8, "AbC", "abc"},     {10, 5, "ab", "   ab"},  {11, 5, "ab", "ab   "},
        {11, 3, "abcdef", "def"},
    };
    for (auto c : cases) {
        FuncCase f(c.source, 0, c.code, 20, c.len);
        EXPECT_EQ(f.Run(), 0) << c.code;
        EXPECT_EQ(f.Out(), c.want) << c.code << " " << c.source;
        EXPECT_TRUE(GuardIntact(f.r.get(), f.func)) << c.code;
    }
}

TEST(FuncItem, MachineNumberAndName)
{
    const char *ini = ZOLGetIniFileName();
    WritePrivateProfileStringA(MACHINE_SECTION, MACHINE_NUMBER_KEY, "12345678", ini);
    WritePrivateProfileStringA(MACHINE_SECTION, MACHINE_NAME_KEY, nullptr, ini);
    // The functions show the copies that ReadMachineNamesFnV reads into g_Engine, so it is called
    // after each settings change.
    ReadMachineNamesFnV();
    struct { int code; uint16_t len; const char *want; } cases[] = {
        {13, 5, "12345"}, {13, 20, "12345678"}, {14, 7, "Machine"}, {14, 30, "Machine No.1"},
    };
    for (auto c : cases) {
        FuncCase f("", 0, c.code, 4, c.len);  // the blank source is not read
        EXPECT_EQ(f.Run(), 0);
        EXPECT_EQ(f.Out(), c.want) << c.code << " " << c.len;
    }
    // Code 12 leaves the value unchanged.
    FuncCase keep("x", 0, 12);
    Put(keep.r.get(), keep.func, "SAME");
    EXPECT_EQ(keep.Run(), 0);
    EXPECT_EQ(keep.Out(), "SAME");
    WritePrivateProfileStringA(MACHINE_SECTION, MACHINE_NUMBER_KEY, nullptr, ini);
    ReadMachineNamesFnV();
    EXPECT_STREQ(g_Engine.MachineNumber, MACHINE_NUMBER_DEFAULT);
}

// Random digit texts through the digit methods, for the outside check
// against python-stdnum and Python's integers; Codabar and Code 39 texts
// through methods 3 and 4, for zint and zbarimg.
TEST(FuncItem, WritesCheckCharactersForTheOutsideChecks)
{
    std::string path = ProgramFolder() + "\\checkchars.txt";
    FILE *out = fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    unsigned seed = 4711;
    // A fixed seed makes the written file the same on every run.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const int methods[] = {0, 1, 2, 5, 6, 7, 8};
    for (int round = 0; round < 60; round++) {
        for (int method : methods) {
            std::string digits;
            // Lengths run from 1 to 40 digits.
            size_t len = 1 + next() % 40;
            for (size_t k = 0; k < len; k++)
                digits += (char)('0' + next() % 10);
            FuncCase f(digits, FUNC_GROUP_CHECK, method, 60);
            ASSERT_EQ(f.Run(), 0);
            // "-" stands for an empty result, so every line keeps three fields.
            fprintf(out, "%d %s %s\n", method, digits.c_str(), f.Out().empty() ? "-" : f.Out().c_str());
        }
    }
    const char codabar[] = "0123456789-$:/.+";
    const char code39[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    for (int round = 0; round < 12; round++) {
        std::string a, b;
        for (int k = 0; k < 8; k++) {
            a += codabar[next() % 16];
            b += code39[next() % 43];
        }
        // Codabar with its start and stop characters, which count too.
        FuncCase fa("A" + a + "B", FUNC_GROUP_CHECK, CHECK_MOD16);
        FuncCase fb(b, FUNC_GROUP_CHECK, CHECK_MOD43);
        ASSERT_EQ(fa.Run(), 0);
        ASSERT_EQ(fb.Run(), 0);
        // A space check character is written as "SP" so that the line still splits into three
        // fields.
        fprintf(out, "3 %s %s\n4 [%s] %s\n", a.c_str(), fa.Out().c_str(), b.c_str(), fb.Out() == " " ? "SP" : fb.Out().c_str());
    }
    fclose(out);
}

}  // namespace
