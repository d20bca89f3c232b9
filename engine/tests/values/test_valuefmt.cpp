// Value formatting, linked in from QvPrtCore: layouts, number bases, widths
// and date reading. Besides the tables, three files go to the outside
// checks: dates (Python's datetime), numbers (int(x, 16), int(x, 36),
// format(n, ",")) and widths (the cp932 codec).
#include "host.h"
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <fstream>
#include "testutil.h"
#include "valuefmt.h"

namespace {

using LayoutFn = void (*)(char *, const char *, int);

// Runs a layout into a buffer of n + 1 bytes between guard bytes; the
// guards must survive, and the result is the bytes up to n.
std::string Layout(LayoutFn fn, const std::string &src, int n)
{
    // The buffer holds 4 guard bytes, n + 1 output bytes and 4 more guards: for n = 6 it is 15
    // bytes, the output goes to 4..10, the zero must sit at 10, and bytes 0..3 and 11..14 must
    // still be 0x7f.
    std::string buf((size_t)n + 9, '\x7f');
    fn(&buf[4], src.c_str(), n);
    EXPECT_EQ(buf.substr(0, 4), "\x7f\x7f\x7f\x7f") << src;
    EXPECT_EQ(buf.substr((size_t)n + 5), "\x7f\x7f\x7f\x7f") << src << " past n + 1 bytes";
    EXPECT_EQ(buf[(size_t)n + 4], '\0') << src << ": no zero at n";
    return buf.substr(4, (size_t)n);
}

std::string Z(int count)
{
    // Zero bytes, used to spell the padded or unwritten tail of an expected result.
    return std::string((size_t)count, '\0');
}

const std::string kFullBlank = "\x81\x40";
const std::string kKanji = "\x8a\xbf";   // a double-byte character

TEST(ValueFormat, LayoutsOfTexts)
{
    // ZeroPad keeps a leading sign, \x5C or # in front and right-aligns the digits with zeros,
    // cutting a long text to its first n bytes. ZeroPadNul drops leading zeros, keeps one for a
    // zero value and fills with zero bytes. On long input RightJustify keeps the first n bytes and
    // LeftJustify the last n.
    struct { const char *name; LayoutFn fn; std::string src; int n; std::string want; } cases[] = {
        {"ZeroPad", ZeroPadFnV, "-12", 6, "-00012"},
        {"ZeroPad", ZeroPadFnV, " 42 ", 5, "00042"},
        {"ZeroPad", ZeroPadFnV, "1234567", 5, "12345"},
        {"ZeroPad", ZeroPadFnV, "", 3, "000"},
        {"ZeroPad", ZeroPadFnV, "   ", 3, "000"},
        {"ZeroPad", ZeroPadFnV, "\x5C" "7", 4, "\x5C" "007"},
        {"ZeroPad", ZeroPadFnV, "#5", 3, "#05"},
        {"ZeroPadNul", ZeroPadNulFnV, "000123", 6, "123" + Z(3)},
        {"ZeroPadNul", ZeroPadNulFnV, "-0000", 6, "-0" + Z(4)},
        {"ZeroPadNul", ZeroPadNulFnV, "0", 3, "0" + Z(2)},
        {"ZeroPadNul", ZeroPadNulFnV, "  ", 3, Z(3)},
        {"ZeroPadNul", ZeroPadNulFnV, "+0012345", 4, "+123"},
        {"ZeroPadNul", ZeroPadNulFnV, "-5", 1, "-"},
        {"TrimLeftPad", TrimLeftPadFnV, " " + kFullBlank + " AB ", 4, "AB " + Z(1)},
        {"TrimLeftPad", TrimLeftPadFnV, "ABCDEF", 4, "ABCD"},
        {"TrimRight", TrimRightFnV, "AB  ", 4, "AB" + Z(2)},
        {"TrimRight", TrimRightFnV, "ABCDEF", 4, "CDEF"},
        {"TrimRight", TrimRightFnV, "A" + kFullBlank + " ", 4, "A" + Z(3)},
        // The trail byte 0x81 and '@' (0x40) of "\x88\x81" "@" are no blank.
        {"TrimRight", TrimRightFnV, "\x88\x81@", 4, "\x88\x81@" + Z(1)},
        {"RightJustify", RightJustifyFnV, "ABCDEF", 4, "ABCD"},
        {"RightJustify", RightJustifyFnV, "AB", 4, "  AB"},
        {"LeftJustify", LeftJustifyFnV, "ABCDEF", 4, "CDEF"},
        {"LeftJustify", LeftJustifyFnV, "AB", 4, "AB  "},
        {"CopyN", CopyNFnV, "ABCDEF", 4, "ABCD"},
        {"CopyN", CopyNFnV, "A" + kKanji, 2, "A\x8a"},   // cut by bytes
        {"CopyN", CopyNFnV, "AB", 4, "AB" + Z(2)},
    };
    // TrimLeftPad drops leading single-byte and double-byte blanks and keeps the first n bytes;
    // TrimRight drops trailing blanks and keeps the last n of a long text; in both the freed bytes
    // become zeros.
    for (auto &c : cases)
        EXPECT_EQ(Layout(c.fn, c.src, c.n), c.want) << c.name << "(\"" << c.src << "\", " << c.n << ")";

    char fill[6] = "xxxxx";
    // Three stars and a zero are written, and the fifth byte keeps its x, so nothing goes past n +
    // 1 bytes.
    FillCharFnV(fill, '*', 3);
    EXPECT_EQ(std::string(fill, 5), std::string("***\0x", 5));
    CopyNFnV(nullptr, "A", 1);   // no destination: nothing
}

TEST(ValueFormat, LayoutsWorkInPlace)
{
    char buf[8] = "-12";
    // Source and destination are the same buffer, so a layout must not read bytes it has already
    // overwritten; -12 must still become -00012.
    ZeroPadFnV(buf, buf, 6);
    EXPECT_STREQ(buf, "-00012");
    strcpy(buf, "AB");
    RightJustifyFnV(buf, buf, 5);
    EXPECT_STREQ(buf, "   AB");
}

TEST(ValueFormat, ThousandSeparators)
{
    char sep[8] = "", point[8] = "";
    // The expected results depend on the user locale's separator and decimal point, so the test
    // stops unless they are a comma and a point.
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep);
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, point, sizeof point);
    ASSERT_STREQ(sep, ",") << "the cases are written for a comma";
    ASSERT_STREQ(point, ".");
    // The first two cases show integers padded with spaces and texts with a decimal part padded
    // with zeros; spaces around the source are dropped first, and output is cut at n even inside a
    // group.
    struct { std::string src; int n; std::string want; } add[] = {
        {"1234567", 12, "1,234,567   "},
        {"1234.5", 12, "1,234.5" + Z(5)},
        {"  123 ", 5, "123  "},
        {"1234", 4, "1,23"},            // positions at or beyond n stay unwritten
        {"1234567.25", 9, "1,234,567"}, // no room for the decimal part
        {"1000", 5, "1,000"},
    };
    for (auto &c : add)
        EXPECT_EQ(Layout(AddThousandSepFnV, c.src, c.n), c.want) << c.src << " into " << c.n;

    // An empty integer part writes nothing at all.
    char untouched[8] = "keep";
    AddThousandSepFnV(untouched, " .5", 6);
    EXPECT_STREQ(untouched, "keep");

    // Deleting drops every comma, including those after the point, and the leading spaces, then
    // fills with zeros: 12,3.4,5 becomes 123.45.
    struct { std::string src; int n; std::string want; } del[] = {
        {"  1,234,567", 9, "1234567" + Z(2)},
        {"1,234,567", 4, "1234"},
        {"12,3.4,5", 8, "123.45" + Z(2)},
    };
    for (auto &c : del)
        EXPECT_EQ(Layout(DelThousandSepFnV, c.src, c.n), c.want) << c.src;
}

TEST(ValueFormat, NumberBases)
{
    // The fraction is dropped, so 255.9 gives FF and 0.7 gives 0; negative, NaN and infinite
    // inputs give an empty text, and the return value is the buffer itself.
    struct { double x; std::string want; } hex[] = {
        {255.9, "FF"}, {0, "0"}, {0.7, "0"}, {-1, ""}, {-0.5, ""}, {4294967296.0, "100000000"},
        {NAN, ""}, {INFINITY, ""},
    };
    for (auto c : hex) {
        char buf[300];
        EXPECT_EQ(DblToHexFnPCH(c.x, buf, sizeof buf), buf);
        EXPECT_EQ(std::string(buf), c.want) << c.x;
    }
    // The largest double has 256 digits: in a buffer of 300 bytes they fit,
    // in one of 256 bytes nothing is written past it and the text is empty.
    char big[300];
    DblToHexFnPCH(1.7976931348623157e308, big, sizeof big);
    EXPECT_EQ(strlen(big), 256u);
    EXPECT_EQ(std::string(big, 14), "FFFFFFFFFFFFF8");
    // 256 digits need 257 bytes with the terminator, so a 256-byte space gets an empty text and
    // the guard bytes after it stay unchanged.
    std::string small(260, '\x7f');
    DblToHexFnPCH(1.7976931348623157e308, &small[0], 256);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small.substr(256), "\x7f\x7f\x7f\x7f");

    // Reading stops at the first byte that is not a hex digit, and both cases count; an empty or
    // unreadable text gives 0. Thirteen Fs are 2^52 - 1, still exact in a double.
    struct { const char *text; double want; } fromHex[] = {
        {"ff", 255}, {"FFz1", 255}, {"", 0}, {"g", 0}, {"0010", 16}, {"FFFFFFFFFFFFF", 4503599627370495.0},
    };
    for (auto c : fromHex)
        EXPECT_EQ(HexToDblFnD(c.text), c.want) << c.text;

    // Digits above 9 are upper-case letters: 1295 is 35 * 36 + 35, written ZZ.
    struct { uint32_t v; std::string want; } to36[] = {
        {1295, "ZZ"}, {0, "0"}, {35, "Z"}, {36, "10"}, {4294967295u, "1Z141Z3"},
    };
    for (auto c : to36) {
        char buf[16];
        ToBase36FnPCH(c.v, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.want) << c.v;
    }
    char tight[8];
    EXPECT_STREQ(ToBase36FnPCH(4294967295u, tight, 7), "");   // 7 digits need 8 bytes
    EXPECT_STREQ(ToBase36FnPCH(4294967295u, tight, 8), "1Z141Z3");

    // Lower case reads like upper case, and reading stops at other bytes; 1Z141Z4 is one above the
    // largest 32-bit value and gives 0, as does a leading minus.
    struct { const char *text; uint32_t want; } from36[] = {
        {"zz!", 1295}, {"ZZ", 1295}, {"", 0}, {"1z141z3", 4294967295u}, {"1Z141Z4", 0}, {"-1", 0},
    };
    for (auto c : from36)
        EXPECT_EQ(FromBase36FnI(c.text), c.want) << c.text;
}

TEST(ValueFormat, Widths)
{
    // n counts output bytes: a character that does not fit whole is left out, and its space
    // becomes zeros or, for full width, a space; a character with no other form is kept as it is.
    struct { const char *name; LayoutFn fn; std::string src; int n; std::string want; } cases[] = {
        {"half", ToHalfWidthFnV, "\x82\x60\x82\x61" "C", 4, "ABC" + Z(1)},     // ＡＢ
        {"half", ToHalfWidthFnV, kKanji + "\x82\x60", 2, kKanji},             // no half form: kept
        {"half", ToHalfWidthFnV, "A" + kKanji, 2, "A" + Z(1)},                // does not fit whole
        {"full", ToFullWidthFnV, "AB", 5, "\x82\x60\x82\x61 "},
        {"full", ToFullWidthFnV, "A" + kKanji, 5, "\x82\x60" + kKanji + " "},
        {"full", ToFullWidthFnV, "AB", 3, "\x82\x60 "},                       // B does not fit whole
        {"full", ToFullWidthFnV, "\xb1", 2, "\x83\x41"},                      // ｱ to ア
    };
    for (auto &c : cases)
        EXPECT_EQ(Layout(c.fn, c.src, c.n), c.want) << c.name << " " << Hex(c.src);
}

TEST(ValueFormat, KanjiNumerals)
{
    // 十二, 二十, 二十三, 二〇一六, 十, 十年
    struct { std::string text, want; int found; } cases[] = {
        {"\x8f\x5c\x93\xf1", "12", 1},
        {"\x93\xf1\x8f\x5c", "20", 1},
        {"\x93\xf1\x8f\x5c\x8e\x4f", "23", 1},
        {"\x93\xf1\x81\x5a\x88\xea\x98\x5a", "2016", 1},
        {"\x8f\x5c", "10", 1},
        {"x\x8f\x5c" "y", "xy", 1},     // ten inside a number before more digits
        {"28", "28", 0},
    };
    // The return is 1 when a numeral was turned into digits and 0 when the text had none, in which
    // case the text is copied unchanged.
    for (auto &c : cases) {
        char out[32];
        EXPECT_EQ(KanjiToDigitsFnI(c.text.c_str(), out), c.found) << Hex(c.text);
        EXPECT_EQ(std::string(out), c.want) << Hex(c.text);
    }
    // In these cases only equal gaps pass: 0, 3, 6 has gaps 3 and 3 and gives 0, while 0, 2, 6
    // (gaps 2 and 4) and 2, 5, 7 (gaps 3 and 2) give -1.
    struct { int p1, p2, p3; int16_t want; } gaps[] = {{0, 3, 6, 0}, {0, 2, 6, -1}, {2, 5, 7, -1}};
    for (auto g : gaps)
        EXPECT_EQ(CheckKanjiGapsFnSW(g.p1, g.p2, g.p3), g.want) << g.p1 << " " << g.p2 << " " << g.p3;
}

TEST(ValueFormat, DateReading)
{
    const std::string kanjiDate =   // 二十八年十二月三十一日
        "\x93\xf1\x8f\x5c\x94\xaa\x94\x4e\x8f\x5c\x93\xf1\x8c\x8e\x8e\x4f\x8f\x5c\x88\xea\x93\xfa";
    // Order 0, 1 and 2 read year-month-day, month-day-year and day-month-year. Separator kinds 0
    // to 4 are none, '/', '-', '.' and a space, and 5 is marks. Year form 1 reads 16 as 2016 and
    // 99 as 1999, and form 0 adds 1988, so 28 gives 2016. The result is 0 when read, -1 when
    // unreadable, and -3 for an unknown order or kind.
    struct { std::string text; int order, sep, yearForm, kanji; int16_t result; int y, m, d; } cases[] = {
        {"161231", 0, 0, 1, 0, 0, 2016, 12, 31},
        {"12/31/99", 1, 1, 1, 0, 0, 1999, 12, 31},
        {"28.02.2016", 2, 3, 1, 0, 0, 2016, 2, 28},
        {"2016//12/31", 0, 1, 1, 0, 0, 2016, 12, 31},
        {kanjiDate, 0, 5, 0, 1, 0, 2016, 12, 31},
        {"20161231", 0, 0, 1, 0, 0, 2016, 12, 31},
        {"12312016", 1, 0, 1, 0, 0, 2016, 12, 31},
        {"311216", 2, 0, 1, 0, 0, 2016, 12, 31},
        {"2016 1 5", 0, 4, 1, 0, 0, 2016, 1, 5},
        {"28-1-5", 0, 2, 0, 0, 0, 2016, 1, 5},
        {"1612311", 0, 0, 1, 0, -1, 0, 0, 0},      // seven digits
        {"161231", 3, 0, 1, 0, -3, 0, 0, 0},       // no such order
        {"16/12/31", 3, 1, 1, 0, -1, 0, 0, 0},
        {"16/12/31", 0, 6, 1, 0, -3, 0, 0, 0},     // no such separator kind
        {"16-12-31", 0, 1, 1, 0, -1, 0, 0, 0},     // no '/'
        {std::string(100, '1') + "/1/1", 0, 1, 1, 0, -1, 0, 0, 0},
        {"\x94\x4e\x8c\x8e\x93\xfa", 0, 5, 1, 0, -1, 0, 0, 0},   // marks side by side
    };
    for (auto &c : cases) {
        DateTimeSt date;
        // Filling with 0x55 shows which fields the parser leaves alone.
        memset(&date, 0x55, sizeof date);
        int16_t r = ParseDateFnSW(&date, c.text.c_str(), c.order, c.sep, c.yearForm, c.kanji);
        EXPECT_EQ(r, c.result) << Hex(c.text) << " order " << c.order << " kind " << c.sep;
        // Only dates read as expected are checked field by field.
        if (r != 0 || c.result != 0)
            continue;
        EXPECT_EQ(date.wYear, c.y) << c.text;
        EXPECT_EQ(date.wMonth, c.m) << c.text;
        EXPECT_EQ(date.wDay, c.d) << c.text;
        EXPECT_EQ(date.wWeekday + date.wHour + date.wMinute + date.wSecond, 0) << c.text;
        EXPECT_EQ(date.wJulian, 0x5555) << c.text << ": the eighth field is not the labeller's";
    }
    // A null date gives -1, and separator kind 5, the marks, is refused here with -2.
    EXPECT_EQ(ParseSeparatedDateFnSW(nullptr, "1/2/3", 0, 1), -1);
    DateTimeSt d = {};
    EXPECT_EQ(ParseSeparatedDateFnSW(&d, "1/2/3", 5, 1), -2);

    // In these cases valid dates lie from 1970-01-01 to 2037-12-31 and follow the 400-year leap
    // rule: 2000-02-29 passes and 2100-02-29 does not.
    struct { int y, m, dd; BOOL valid; } dates[] = {
        {2017, 2, 29, FALSE}, {2016, 2, 29, TRUE}, {1969, 12, 31, FALSE}, {2038, 1, 1, FALSE},
        {1970, 1, 1, TRUE}, {2037, 12, 31, TRUE}, {2000, 2, 29, TRUE}, {2100, 2, 29, FALSE},
        {2016, 4, 31, FALSE}, {2016, 13, 1, FALSE}, {2016, 0, 1, FALSE}, {2016, 1, 0, FALSE},
    };
    for (auto c : dates) {
        DateTimeSt date = {};
        date.wYear = (uint16_t)c.y, date.wMonth = (uint16_t)c.m, date.wDay = (uint16_t)c.dd;
        EXPECT_EQ(IsValidDateFnBL(&date), c.valid) << c.y << "-" << c.m << "-" << c.dd;
    }
}

// ---- files for the outside checks ----------------------------------------

std::string HexOf(const std::string &bytes)
{
    // Each byte becomes two lowercase hex digits, and an empty text becomes -, so no field of a
    // space-separated line is empty.
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes)
        h += digits[c >> 4], h += digits[c & 15];
    return h.empty() ? "-" : h;
}

// Kanji numerals digit by digit (2016 as 二〇一六) and in tens (31 as 三十一).
const char *const kNumeral[10] = {"\x81\x5a", "\x88\xea", "\x93\xf1", "\x8e\x4f", "\x8e\x6c",
                                  "\x8c\xdc", "\x98\x5a", "\x8e\xb5", "\x94\xaa", "\x8b\xe3"};
std::string DigitNumerals(int v)
{
    // Each decimal digit is replaced by its numeral from kNumeral.
    std::string s;
    for (char c : std::to_string(v))
        s += kNumeral[c - '0'];
    return s;
}
std::string TensNumerals(int v)
{
    // 31 gives kNumeral[3], the ten mark and kNumeral[1]; 10 gives the ten mark alone and 15 the
    // mark and kNumeral[5]; below 10, 0 included, only the digit's numeral is written.
    std::string s;
    if (v >= 20)
        s += kNumeral[v / 10];
    if (v >= 10)
        s += "\x8f\x5c";
    if (v % 10 || v < 10)
        s += kNumeral[v % 10];
    return s;
}

// Every day of 1969 to 2038, walked with the engine's month lengths, written
// in one of the notations and read back; then the invalid days.
TEST(ValueFormatFiles, DatesForPython)
{
    // D lines hold the day index, the true date, its validity, the text as hex, the notation, the
    // parse result and the date read; V lines hold a date and its validity.
    std::ofstream f(ProgramFolder() + "valuefmt_dates.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static const char kSep[] = {0, '/', '-', '.', ' '};
    int y = 1969, m = 1, d = 1;
    for (int i = 0; y <= 2038; i++) {
        // Notation by day: separator kind 0 to 5, order 0 to 2, year form.
        int sep = i % 6, order = (i / 6) % 3, western = (i / 18) % 4 != 3 || y < 1989, kanji = (i / 72) % 2;
        int shortYear = (i / 5) % 2;
        // A western year is shown in two digits when shortYear is set, except with marks;
        // otherwise the year less 1988 is shown, so 1989 appears as 1.
        int yearShown = western ? (shortYear && sep != 5 ? y % 100 : y) : y - 1988;
        char text[64] = "";
        if (sep == 5) {
            // With marks, the order is always year, month, day.
            order = 0;
            std::string t = (kanji ? (western ? DigitNumerals(yearShown) : TensNumerals(yearShown))
                                   : std::to_string(yearShown)) + "\x94\x4e" +
                            (kanji ? TensNumerals(m) : std::to_string(m)) + "\x8c\x8e" +
                            (kanji ? TensNumerals(d) : std::to_string(d)) + "\x93\xfa";
            snprintf(text, sizeof text, "%s", t.c_str());
        } else {
            int a = order == 0 ? yearShown : order == 1 ? m : d;
            int b = order == 0 ? m : order == 1 ? d : m;
            int c = order == 0 ? d : yearShown;
            // Without separators the fields run together, so their widths are fixed: 2 digits for
            // month and day and 2 or 4 for the year, giving 161231 for 2016-12-31 in order 0 with
            // a short year.
            int wa = order == 0 ? (shortYear || !western ? 2 : 4) : 2, wc = order == 0 ? 2 : (shortYear || !western ? 2 : 4);
            if (sep == 0)
                snprintf(text, sizeof text, "%0*d%02d%0*d", wa, a, b, wc, c);
            else
                snprintf(text, sizeof text, "%d%c%d%c%d", a, kSep[sep], b, kSep[sep], c);
        }
        DateTimeSt read = {};
        int16_t r = ParseDateFnSW(&read, text, order, sep, western ? DATE_YEAR_WESTERN : 0, kanji);
        DateTimeSt date = {};
        date.wYear = (uint16_t)y, date.wMonth = (uint16_t)m, date.wDay = (uint16_t)d;
        f << "D " << i << " " << y << " " << m << " " << d << " " << IsValidDateFnBL(&date) << " "
          << HexOf(text) << " " << order << " " << sep << " " << western << " " << kanji << " " << r << " "
          << read.wYear << " " << read.wMonth << " " << read.wDay << "\n";
        // February gets a day more in the years IsLeapYearFnBL accepts, so the walk follows the
        // engine's calendar until the year passes 2038.
        int length = kDays[m - 1] + (m == 2 && IsLeapYearFnBL(y) ? 1 : 0);
        if (++d > length) {
            d = 1;
            if (++m > 12)
                m = 1, y++;
        }
    }
    // For every year, months 0 to 13 and the listed days cover each edge of validity.
    for (int year = 1969; year <= 2038; year++)
        for (int month = 0; month <= 13; month++)
            for (int day : {0, 1, 28, 29, 30, 31, 32}) {
                DateTimeSt date = {};
                date.wYear = (uint16_t)year, date.wMonth = (uint16_t)month, date.wDay = (uint16_t)day;
                f << "V " << year << " " << month << " " << day << " " << IsValidDateFnBL(&date) << "\n";
            }
    ASSERT_TRUE(f.good());
}

// Hexadecimal, base 36 and grouped numbers for Python's int() and format().
TEST(ValueFormatFiles, NumbersForPython)
{
    std::ofstream f(ProgramFolder() + "valuefmt_numbers.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    // A fixed seed and a linear congruential step make the file the same on every run.
    unsigned seed = 4711;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    std::vector<double> doubles = {0, 0.5, 1, 15.99, 16, 255.9, -1, -1e300, 1e300, 1.7976931348623157e308,
                                   9007199254740993.0, 4294967295.5, 1e-300};
    for (int i = 0; i < 400; i++) {
        uint64_t bits = (uint64_t)next() << 32 | next();
        bits &= ~(0x7FFull << 52);
        bits |= (uint64_t)(1023 + (next() % 1100) - 60) << 52;   // exponents of about 2^-60 to 2^1040
        double x;
        memcpy(&x, &bits, sizeof x);
        doubles.push_back(x);
    }
    for (double x : doubles) {
        // The random exponent can reach the all-ones field, which gives infinities or NaN, and
        // those values are skipped.
        if (!isfinite(x))
            continue;
        char buf[300];
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        DblToHexFnPCH(x, buf, sizeof buf);
        char line[400];
        // The bits are written as 16 hex digits so the check can rebuild the exact double; an
        // empty result is written as -.
        snprintf(line, sizeof line, "D %016llx %s\n", (unsigned long long)bits, buf[0] ? buf : "-");
        f << line;
    }
    for (int i = 0; i < 300; i++) {
        std::string text;
        int len = 1 + (int)(next() % 13);
        for (int k = 0; k < len; k++)
            text += "0123456789abcdefABCDEF"[next() % 22];
        // Every third text gets a trailing letter that is not a hex digit, to check that reading
        // stops there.
        if (i % 3 == 0)
            text += "xyz"[next() % 3];
        double v = HexToDblFnD(text.c_str());
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        char line[100];
        snprintf(line, sizeof line, "H %s %016llx\n", text.c_str(), (unsigned long long)bits);
        f << line;
    }
    for (int i = 0; i < 300; i++) {
        static const uint32_t kFixed[] = {0, 35, 4294967295u};
        // Random values are shifted right by a random count so that small and large magnitudes
        // both occur.
        uint32_t v = i < 3 ? kFixed[i] : next() >> (next() % 32);
        char buf[16];
        ToBase36FnPCH(v, buf, sizeof buf);
        f << "B " << v << " " << buf << "\n";
        std::string text;
        int len = 1 + (int)(next() % 9);
        for (int k = 0; k < len; k++)
            text += "0123456789abcdefghijklmnopqrstuvwxyzABCXYZ"[next() % 42];
        f << "F " << text << " " << FromBase36FnI(text.c_str()) << "\n";
    }
    for (int i = 0; i < 300; i++) {
        static const unsigned long long kFixed[] = {0, 1, 12, 123, 999, 1000, 9999, 10000, 99999,
                                                    100000, 999999, 1000000};
        unsigned long long n = i < 12 ? kFixed[i] : ((unsigned long long)next() << 32 | next()) >> (next() % 64);
        std::string src = std::to_string(n);
        char dst[40];
        // 30 bytes hold any 64-bit value with its separators: 20 digits and 6 commas.
        AddThousandSepFnV(dst, src.c_str(), 30);
        f << "T " << src << " " << HexOf(dst) << "\n";
        char back[40];
        // Each grouped result has its separators deleted again, which checks the round trip.
        DelThousandSepFnV(back, dst, 30);
        f << "U " << HexOf(dst) << " " << back << "\n";
    }
    ASSERT_TRUE(f.good());
}

// Every double-byte character of the symbol, digit and kana rows to half
// width, and every single byte to full width, for the cp932 codec.
TEST(ValueFormatFiles, WidthsForPython)
{
    std::ofstream f(ProgramFolder() + "valuefmt_widths.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    // Lead bytes 0x81 to 0x83 with trail bytes 0x40 to 0xFC, except 0x7F, each go to half width
    // and are written as a Z line.
    for (int lead = 0x81; lead <= 0x83; lead++)
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            if (trail == 0x7F)
                continue;
            char src[3] = {(char)lead, (char)trail, 0}, dst[4];
            // n = 2 lets one double-byte character through, and dst has room for the 3 bytes a
            // layout may write.
            ToHalfWidthFnV(dst, src, 2);
            f << "Z " << HexOf(src) << " " << HexOf(dst) << "\n";
        }
    for (int c = 0x20; c <= 0xDF; c++) {
        // Bytes 0x7F to 0xA0 are skipped; the rest of 0x20 to 0xDF go to full width as H lines.
        if (c >= 0x7F && c <= 0xA0)
            continue;
        char src[2] = {(char)c, 0}, dst[4];
        ToFullWidthFnV(dst, src, 2);
        // Exactly the two output bytes are written, even where one of them is zero.
        f << "H " << HexOf(src) << " " << HexOf(std::string(dst, 2)) << "\n";
    }
    ASSERT_TRUE(f.good());
}

} // namespace
