// Date and time strings: field codes over chosen dates and eras, the
// 12-hour rule, the length measure, kanji numerals and every shift mode at
// its limits. The test also writes datetime.txt, from which Python's
// datetime and cp932 codec check weekdays, days of the year, shifts and the
// Shift-JIS text after this program has run.
#include "drwtest.h"
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A template of the given text: ESC written as '~' in the test texts.
struct Tmpl {
    std::vector<BYTE> bytes;
    explicit Tmpl(const std::string &text)
    {
        bytes.resize(2);
        for (char c : text) bytes.push_back(c == '~' ? (BYTE)TIMESTR_ESC : (BYTE)c);
        WORD n = (WORD)bytes.size();
        memcpy(bytes.data(), &n, 2);
    }
    const TimeStrTemplate *get() const { return (const TimeStrTemplate *)bytes.data(); }
    size_t textLen() const { return bytes.size() - 2; }
};

DateTimeEraSt Era(int y, int m, int d, int wd, int h = 0, int mi = 0, int s = 0, int jul = 0,
                  int base = 0, const char *era = "")
{
    DateTimeEraSt e = {};
    e.dt = {(uint16_t)d, (uint16_t)m, (uint16_t)y, (uint16_t)wd, (uint16_t)h, (uint16_t)mi, (uint16_t)s,
            (uint16_t)jul};
    e.wEraBase = (uint16_t)base;
    memcpy(e.szEra, era, std::min(strlen(era), sizeof e.szEra - 1));
    return e;
}

std::string Expand(const DateTimeEraSt &e, const std::string &text, int flag = 0)
{
    Tmpl t(text);
    std::vector<char> out(TIMESTR_OUT_SIZE(t.textLen()) + 8, '\x7F');
    WORD n = GetTimeStringFnUW(out.data(), e, t.get(), flag);
    EXPECT_EQ(strlen(out.data()), n) << text;
    EXPECT_LE(n + 1u, TIMESTR_OUT_SIZE(t.textLen())) << text;
    return std::string(out.data(), n);
}

std::string HexOf(const std::string &s)
{
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X", c);
        h += b;
    }
    return h.empty() ? "-" : h;
}

std::string OutsideFile()
{
    return "datetime.txt";
}

} // namespace

TEST(TimeString, FieldCodes)
{
    // 2016-02-05 (Friday), 14:07:09, day 36, era from 1988.
    DateTimeEraSt e = Era(2016, 2, 5, 5, 14, 7, 9, 36, 1988, "平成");
    struct Case { const char *text; const char *out; } cases[] = {
        {"~0", "2016"}, {"~1", "16"}, {"~2", "16"}, {"~3", "28"}, {"~4", "28"},
        {"~5", "二〇一六"}, {"~6", "十六"}, {"~7", "二十八"}, {"~8", "2"}, {"~9", "02"},
        {"~@", "十六"}, {"~A", "February"}, {"~B", "FEB"}, {"~C", "FE"}, {"~D", "二"},
        {"~E", "5"}, {"~F", "05"}, {"~G", "5th"}, {"~H", "五"}, {"~J", "Friday"}, {"~K", "FRI"},
        {"~L", "金"}, {"~M", "14"}, {"~N", "14"}, {"~O", "十四"}, {"~P", "7"}, {"~Q", "07"},
        {"~R", "七"}, {"~S", "9"}, {"~T", "09"}, {"~U", "九"}, {"~[", "平成"}, {"~\\", "14"},
        {"~]", "36"}, {"~^", "三十六"},
        // Codes without a field consume the escape and write nothing.
        {"a~:b~?c~Id~_e", "abcde"},
        // Kanji and plain bytes of the template are copied.
        {"~0年~8月~E日 (~K)", "2016年2月5日 (FRI)"},
        {"day ~] of ~0", "day 36 of 2016"},
        // An escape at the very end has no code.
        {"x~", "x"},
    };
    for (const Case &c : cases) EXPECT_EQ(Expand(e, c.text), c.out) << c.text;
}

TEST(TimeString, YearsErasAndDays)
{
    struct Case { int y, base, d; const char *text; int flag; const char *out; } cases[] = {
        {2010, 0, 1, "~1", 0, "10"}, {2005, 0, 1, "~1", 0, "5"}, {2000, 0, 1, "~1", 0, "0"},
        {2005, 0, 1, "~6", 0, "五"}, {2005, 0, 1, "~@", 0, "〇五"}, {2000, 0, 1, "~6", 0, "〇"},
        {2020, 0, 1, "~6", 0, "二十"}, {2010, 0, 1, "~6", 0, "十"}, {2015, 0, 1, "~6", 0, "十五"},
        {16, 0, 1, "~0", 0, "0016"},
        // Era year: the year after the base, modulo 100; none at or before it.
        {2016, 1988, 1, "~7", 0, "二十八"}, {2016, 2016, 1, "~3", 0, "0"},
        {2016, 2016, 1, "~7", 1, "〇〇"}, {2016, 2016, 1, "~7", 0, "〇"},
        {2019, 2018, 1, "~7", 1, "〇一"}, {2019, 2018, 1, "~4", 0, "01"},
        {2016, 2020, 1, "~4", 0, "00"}, {2150, 2000, 1, "~4", 0, "50"},
        // Ordinals: "th" for every day but 1, 2 and 3.
        {2016, 0, 1, "~G", 0, "1st"}, {2016, 0, 2, "~G", 0, "2nd"}, {2016, 0, 3, "~G", 0, "3rd"},
        {2016, 0, 11, "~G", 0, "11th"}, {2016, 0, 21, "~G", 0, "21th"},
        {2016, 0, 22, "~G", 0, "22th"}, {2016, 0, 23, "~G", 0, "23th"},
        {2016, 0, 31, "~G", 0, "31th"},
        {2016, 0, 10, "~H", 0, "十"}, {2016, 0, 30, "~H", 0, "三十"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Expand(Era(c.y, 1, c.d, 0, 0, 0, 0, 1, c.base), c.text, c.flag), c.out)
            << c.y << " " << c.text;
}

TEST(TimeString, TwelveHourRule)
{
    struct Case { int h; const char *text; const char *out; } cases[] = {
        {12, "~N~Y", "00PM"}, {0, "~N~Y", "00AM"}, {12, "~N", "12"}, {23, "~M~Z", "11pm"},
        {13, "~V~O時", "午後一時"}, {9, "~V~O時", "午前九時"}, {21, "~X ~\\", "p.m.  9"},
        {8, "~W~\\", "A.M. 8"}, {15, "~M:~Q", "15:00"},
        // The rule holds for every hour field, wherever the switch stands.
        {18, "~N ~M ~O ~\\ ~W", "06 6 六  6 P.M."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Expand(Era(2016, 1, 1, 5, c.h), c.text), c.out) << c.h << " " << c.text;
}

TEST(TimeString, EmptyTemplatesAndBadRecords)
{
    DateTimeEraSt e = Era(2016, 1, 1, 5);
    BYTE two[4] = {2, 0, TIMESTR_ESC, '0'};
    char out[16] = "junk";
    EXPECT_EQ(GetTimeStringFnUW(out, e, (const TimeStrTemplate *)two, 0), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetTimeStrLenFnUW((const TimeStrTemplate *)two), 0);
    // A month or weekday outside its table writes nothing for its field.
    DateTimeEraSt bad = Era(2016, 13, 1, 7);
    EXPECT_EQ(Expand(bad, "<~A~B~C~J~K~L>"), "<>");
    EXPECT_EQ(Expand(Era(2016, 0, 1, 9), "~9/~A"), "00/");
    // A long era name shows its first 8 bytes.
    EXPECT_EQ(Expand(Era(2016, 1, 1, 5, 0, 0, 0, 1, 0, "ABCDEFGHI"), "~["), "ABCDEFGH");
}

TEST(TimeString, DisplayLength)
{
    struct Case { const char *text; WORD cells; } cases[] = {
        {"~A~F", 11}, {"~5年", 0x8000 | 10}, {"~0/~9/~F", 10}, {"~J ~K", 13},
        {"~H", 0x8000 | 6}, {"~:~I~@~]~^", 0}, {"~G~W~X", 12}, {"ab", 2},
        {"~N:~Q", 5}, {"~[~3", 0x8000 | 8},
    };
    for (const Case &c : cases) EXPECT_EQ(GetTimeStrLenFnUW(Tmpl(c.text).get()), c.cells) << c.text;
}

TEST(TimeString, KanjiNumerals)
{
    char out[40];
    struct Case { const char *digits; int form; const char *kanji; } cases[] = {
        // form 0 plain, 1 year flag 1, 2 year flag 0, 3 leading zero, 4 hundreds
        {"20", 0, "二十"}, {"25", 0, "二十五"}, {"10", 0, "十"}, {"15", 0, "十五"},
        {"05", 0, "五"}, {"00", 0, "〇"}, {"2016", 0, "二〇一六"}, {"7", 0, "七"},
        {"05", 1, "〇五"}, {"05", 2, "五"}, {"05", 3, "〇五"}, {"00", 3, "〇〇"}, {"31", 3, "三十一"},
        {"365", 4, "三百六十五"}, {"110", 4, "百十"}, {"100", 4, "百"}, {"0", 4, ""},
        {"036", 4, "三十六"}, {"999", 4, "九百九十九"}, {"211", 4, "二百十一"},
        // Anything but a number writes nothing.
        {"1a", 0, ""}, {"x", 0, ""}, {"1000", 4, ""}, {"-5", 4, ""},
    };
    for (const Case &c : cases) {
        memset(out, 0x7F, sizeof out);
        WORD n = 0;
        switch (c.form) {
        case 0: n = XferDigitToKanjiFnUW(out, c.digits); break;
        case 1: n = XferDigitToKanjiYearFnUW(out, c.digits, 1); break;
        case 2: n = XferDigitToKanjiYearFnUW(out, c.digits, 0); break;
        case 3: n = XferDigitToKanjiFnExUW(out, c.digits); break;
        case 4: n = XferDigitToKanjiExtFnUW(out, c.digits); break;
        }
        EXPECT_EQ(std::string(out, n), c.kanji) << c.digits << " form " << c.form;
        if (c.form != 4) {
            EXPECT_EQ(out[n], 0);
            EXPECT_EQ(out[n + 1], 0);
        } else {
            EXPECT_EQ((BYTE)out[n], 0x7F) << "the hundreds form writes no terminator";
        }
    }
}

namespace {
struct Ymd { int y, m, d, h; };
DateTimeSt Dt(Ymd v)
{
    DateTimeSt d = {(uint16_t)v.d, (uint16_t)v.m, (uint16_t)v.y, 0, (uint16_t)v.h, 30, 15, 0};
    return d;
}
}

TEST(ShiftDateTime, EveryModeAndLimit)
{
    struct Case { Ymd from; int n; BYTE mode; Ymd to; int weekday, julian; } cases[] = {
        {{2016, 3, 31, 0}, -1, SHIFT_MONTHS, {2016, 2, 29, 0}, 1, 60},
        {{2015, 1, 31, 0}, 1, SHIFT_MONTHS, {2015, 2, 28, 0}, 6, 59},
        {{2016, 1, 15, 0}, -12, SHIFT_MONTHS, {2015, 1, 15, 0}, 4, 15},
        {{2016, 1, 31, 0}, -2, SHIFT_MONTHS, {2015, 11, 30, 0}, 1, 334},
        {{2016, 5, 31, 0}, 25, SHIFT_MONTHS, {2018, 6, 30, 0}, 6, 181},
        {{3999, 6, 1, 7}, 7, SHIFT_MONTHS, {3999, 12, 31, 7}, -1, 365},
        {{0, 1, 10, 0}, -1, SHIFT_MONTHS, {3999, 12, 31, 0}, -1, 365},
        {{2100, 2, 29, 0}, 1, SHIFT_YEARS, {2101, 2, 28, 0}, -1, 59},
        {{2016, 2, 29, 0}, 4, SHIFT_YEARS, {2020, 2, 29, 0}, 6, 60},
        {{2016, 3, 31, 0}, -1, SHIFT_YEARS, {2015, 3, 31, 0}, 2, 90},
        {{3990, 3, 1, 0}, 10, SHIFT_YEARS, {3999, 12, 31, 0}, -1, 365},
        {{5, 3, 1, 0}, -6, SHIFT_YEARS, {3999, 12, 31, 0}, -1, 365},
        {{2016, 12, 31, 23}, 1, SHIFT_HOURS, {2017, 1, 1, 0}, 0, 1},
        {{2016, 3, 1, 0}, -24, SHIFT_HOURS, {2016, 2, 29, 0}, 1, 60},
        {{2016, 3, 1, 5}, -6, SHIFT_HOURS, {2016, 2, 29, 23}, 1, 60},
        {{2016, 3, 1, 5}, 100, SHIFT_HOURS, {2016, 3, 5, 9}, 6, 65},
        {{2016, 12, 31, 0}, 1, SHIFT_DAYS, {2017, 1, 1, 0}, 0, 1},
        {{2016, 1, 1, 0}, -1, SHIFT_DAYS, {2015, 12, 31, 0}, 4, 365},
        {{2016, 2, 28, 0}, 1, 7, {2016, 2, 29, 0}, 1, 60},
        {{2000, 1, 1, 0}, 10000, SHIFT_DAYS, {2027, 5, 19, 0}, 3, 139},
        {{2000, 1, 1, 0}, -32768, SHIFT_DAYS, {1910, 4, 15, 0}, 5, 105},
        {{3999, 12, 31, 0}, 1, SHIFT_DAYS, {4000, 1, 1, 0}, -1, 1},
        // Centuries are leap years only when divisible by 400: no shift
        // reaches a 29 February that does not exist.
        {{2100, 2, 28, 0}, 1, SHIFT_DAYS, {2100, 3, 1, 0}, 1, 60},
        {{2100, 3, 1, 0}, -1, SHIFT_DAYS, {2100, 2, 28, 0}, 0, 59},
        {{2100, 3, 2, 0}, -48, SHIFT_HOURS, {2100, 2, 28, 0}, 0, 59},
        {{2100, 1, 31, 0}, 1, SHIFT_MONTHS, {2100, 2, 28, 0}, 0, 59},
        {{2096, 2, 29, 0}, 4, SHIFT_YEARS, {2100, 2, 28, 0}, 0, 59},
        {{1900, 3, 1, 0}, -1, SHIFT_DAYS, {1900, 2, 28, 0}, 3, 59},
        {{2000, 2, 28, 0}, 1, SHIFT_DAYS, {2000, 2, 29, 0}, 2, 60},
        {{2099, 3, 1, 0}, 365, SHIFT_DAYS, {2100, 3, 1, 0}, 1, 60},
    };
    for (const Case &c : cases) {
        DateTimeSt d = Dt(c.from);
        ShiftDateTimeFnV(&d, (INT16)c.n, c.mode);
        EXPECT_EQ(d.wYear, c.to.y) << c.from.y << "-" << c.from.m << "-" << c.from.d << " by " << c.n;
        EXPECT_EQ(d.wMonth, c.to.m) << c.from.y << "-" << c.from.m << "-" << c.from.d << " by " << c.n;
        EXPECT_EQ(d.wDay, c.to.d) << c.from.y << "-" << c.from.m << "-" << c.from.d << " by " << c.n;
        EXPECT_EQ(d.wHour, c.to.h) << c.from.y << "-" << c.from.m << "-" << c.from.d << " by " << c.n;
        if (c.weekday >= 0) {
            EXPECT_EQ(d.wWeekday, c.weekday) << c.from.y << " by " << c.n;
        }
        EXPECT_EQ(d.wJulian, c.julian) << c.from.y << " by " << c.n;
        EXPECT_EQ(d.wMinute, 30);
        EXPECT_EQ(d.wSecond, 15);
    }
    // n = 0 changes nothing, not even the derived fields.
    DateTimeSt d = Dt({2016, 2, 30, 0});
    d.wWeekday = 9;
    ShiftDateTimeFnV(&d, 0, SHIFT_DAYS);
    EXPECT_EQ(d.wDay, 30);
    EXPECT_EQ(d.wWeekday, 9);
}

TEST(ShiftDateTime, RealTime)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    DateTimeSt d = {};
    GetRealTimeFnV(&d);
    EXPECT_EQ(d.wYear, st.wYear);
    EXPECT_EQ(d.wWeekday, st.wDayOfWeek);
    DateTimeSt same = d;
    ShiftDateTimeFnV(&same, 1, SHIFT_DAYS);
    ShiftDateTimeFnV(&same, -1, SHIFT_DAYS);
    EXPECT_EQ(same.wJulian, d.wJulian);
    EXPECT_GE(d.wJulian, 1);
}

// Cases for the outside check. Lines:
//   S mode n  y m d h  y m d h weekday julian      a shift and its result
//   K value hex                                      kanji forms of a value
//   E y m d h base hex                               an expanded template
TEST(TimeString, WritesOutsideCases)
{
    std::ofstream f(OutsideFile());
    ASSERT_TRUE(f.good());
    auto shift = [&](Ymd v, int n, BYTE mode) {
        DateTimeSt d = Dt(v);
        ShiftDateTimeFnV(&d, (INT16)n, mode);
        f << "S " << (int)mode << " " << n << " " << v.y << " " << v.m << " " << v.d << " " << v.h << " "
          << d.wYear << " " << d.wMonth << " " << d.wDay << " " << d.wHour << " " << d.wWeekday << " "
          << d.wJulian << "\n";
    };
    // Every tenth day of 1901-2098 and its weekday and day of the year,
    // shifted by days, hours, months and years.
    unsigned seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (unsigned)range);
    };
    DateTimeSt day = Dt({1901, 1, 1, 0});
    while (day.wYear < 2099) {
        Ymd v = {day.wYear, day.wMonth, day.wDay, next(24)};
        // Results stay within 1901-2099, where leap years by 4 are the
        // calendar's.
        if (v.y > 1903 && v.y < 2097) {
            shift(v, next(2001) - 1000, SHIFT_DAYS);
            shift(v, next(4001) - 2000, SHIFT_HOURS);
        }
        if (v.y > 1910 && v.y < 2090) {
            shift(v, next(121) - 60, SHIFT_MONTHS);
            shift(v, next(19) - 9, SHIFT_YEARS);
        }
        ShiftDateTimeFnV(&day, 10, SHIFT_DAYS);
    }
    char buf[64];
    for (int v = 0; v <= 999; v++) {
        char digits[8];
        std::string hex;
        snprintf(digits, sizeof digits, "%d", v);
        WORD n = XferDigitToKanjiExtFnUW(buf, digits);
        hex = HexOf(std::string(buf, n));
        f << "K " << v << " hundreds " << hex << "\n";
        if (v < 100) {
            snprintf(digits, sizeof digits, "%02d", v);
            n = XferDigitToKanjiFnUW(buf, digits);
            f << "K " << v << " tens " << HexOf(std::string(buf, n)) << "\n";
            n = XferDigitToKanjiFnExUW(buf, digits);
            f << "K " << v << " tens0 " << HexOf(std::string(buf, n)) << "\n";
        }
    }
    const char *tmpl = "~0年~9月~F日(~L) ~V~O時~R分~U秒 ~[~7年 ~J ~A ~G ~]日目 ~^";
    for (int i = 0; i < 400; i++) {
        Ymd v = {1901 + next(198), 1 + next(12), 1 + next(28), next(24)};
        DateTimeSt d = Dt(v);
        ShiftDateTimeFnV(&d, 1, SHIFT_DAYS);  // fills the weekday and the day of the year
        ShiftDateTimeFnV(&d, -1, SHIFT_DAYS);
        DateTimeEraSt e = {};
        e.dt = d;
        e.wEraBase = (uint16_t)(1868 + next(150));
        strcpy(e.szEra, "令和");
        f << "E " << v.y << " " << v.m << " " << v.d << " " << v.h << " " << e.wEraBase << " "
          << HexOf(Expand(e, tmpl, 1)) << "\n";
    }
    ASSERT_TRUE(f.good());
}
