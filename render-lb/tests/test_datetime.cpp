// Date and time strings: field codes over dates, character sets, hours and
// eras, the bound of GetTimeStrLenFnUW over every code, kanji numerals,
// every shift mode across month ends and limits, and the clock. The test
// also writes datetime.txt, from which Python's datetime and cp932 codec
// check shifts, weekdays, numerals and expanded templates afterwards.
#include "lbtest.h"
#include <fstream>
#include <string>
#include <vector>

namespace {

const BYTE kShiftJis = 128, kGb2312 = 134, kLatin = 0;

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
};

DateTimeSt Dt(int y, int m, int d, int wd = 0, int h = 0, int mi = 0, int s = 0)
{
    return {(uint16_t)d, (uint16_t)m, (uint16_t)y, (uint16_t)wd, (uint16_t)h, (uint16_t)mi, (uint16_t)s, 0};
}

// Expands into a buffer of exactly the size GetTimeStrLenFnUW asks for,
// with guard bytes after it that must stay.
std::string Expand(const DateTimeSt &dt, const std::string &text, BYTE charset = kShiftJis)
{
    Tmpl t(text);
    size_t room = (GetTimeStrLenFnUW(t.get()) & 0x7FFF) + 1;
    std::vector<char> out(room + 16, '\x7F');
    WORD n = GetTimeStringFnUW(out.data(), dt, t.get(), charset);
    EXPECT_EQ(strlen(out.data()), n) << text;
    for (size_t i = room; i < out.size(); i++) EXPECT_EQ(out[i], '\x7F') << text << ": written past " << room;
    return std::string(out.data(), n);
}

int BaseYear() { return (int)GetBaseYear(kShiftJis); }

// The era name of the settings for the length of a test.
class EraSetting {
public:
    explicit EraSetting(const char *era) { SetSetting(QV_ERA_SECTION, QV_ERA_KEY, era); }
    ~EraSetting() { SetSetting(QV_ERA_SECTION, QV_ERA_KEY, nullptr); }
};

} // namespace

TEST(TimeString, FieldCodes)
{
    // 2016-02-05, a Friday, 14:07:09.
    DateTimeSt dt = Dt(2016, 2, 5, 5, 14, 7, 9);
    struct Case { const char *text, *out; } cases[] = {
        {"~0", "2016"}, {"~1", "16"}, {"~2", "16"}, {"~5", "二〇一六"}, {"~6", "十六"}, {"~8", "2"},
        {"~9", "02"}, {"~@", "十六"}, {"~A", "February"}, {"~B", "FEB"}, {"~C", "FE"}, {"~D", "二"},
        {"~E", "5"}, {"~F", "05"}, {"~G", "5th"}, {"~H", "五"}, {"~J", "Friday"}, {"~K", "FRI"},
        {"~L", "金"}, {"~M", "14"}, {"~N", "14"}, {"~O", "十四"}, {"~P", "7"}, {"~Q", "07"}, {"~R", "七"},
        {"~S", "9"}, {"~T", "09"}, {"~U", "九"}, {"~\\", "14"},
        // Codes without a field consume the escape and write nothing.
        {"a~:b~?c~Id~]e~^f~\x1Bg", "abcdefg"},
        // Kanji and plain bytes of the template are copied.
        {"~0年~8月~E日 (~K)", "2016年2月5日 (FRI)"},
        // An escape at the very end has no code.
        {"x~", "x"},
    };
    for (const Case &c : cases) EXPECT_EQ(Expand(dt, c.text), c.out) << c.text;
}

TEST(TimeString, YearsDaysAndMonths)
{
    struct Case { int y, m, d; const char *text, *out; } cases[] = {
        {2000, 1, 1, "~1", "00"}, {2005, 1, 1, "~1", "5"}, {2010, 1, 1, "~1", "10"},
        {2025, 1, 1, "~6", "二十五"}, {2005, 1, 1, "~@", "〇五"}, {2005, 1, 1, "~6", "五"},
        {2016, 1, 1, "~5", "二〇一六"}, {2010, 1, 1, "~6", "十"}, {2020, 1, 1, "~6", "二十"},
        {2000, 1, 1, "~6", "〇"}, {2000, 1, 1, "~@", "〇〇"}, {16, 1, 1, "~0", "0016"},
        // A year past 9999 (a day shift can make one) keeps four digits.
        {12345, 1, 1, "~0~5", "2345二三四五"},
        {2016, 1, 1, "~G", "1st"}, {2016, 1, 2, "~G", "2nd"}, {2016, 1, 3, "~G", "3rd"},
        {2016, 1, 11, "~G", "11th"}, {2016, 1, 21, "~G", "21th"}, {2016, 1, 22, "~G", "22th"},
        {2016, 1, 23, "~G", "23th"}, {2016, 1, 31, "~G", "31th"},
        {2016, 1, 10, "~H", "十"}, {2016, 1, 30, "~H", "三十"}, {2016, 12, 1, "~D", "十二"},
        {2016, 9, 1, "~A~B~C", "SeptemberSEPSE"}, {2016, 4, 1, "~C", "AL"}, {2016, 7, 1, "~C", "JL"},
        // A month outside 1-12 has no names.
        {2016, 13, 1, "<~A~B~C>~9", "<>13"}, {2016, 0, 1, "~9/~A", "00/"},
    };
    for (const Case &c : cases) EXPECT_EQ(Expand(Dt(c.y, c.m, c.d), c.text), c.out) << c.y << " " << c.text;
}

TEST(TimeString, TwelveHourRule)
{
    struct Case { int h; const char *text, *out; } cases[] = {
        {12, "~N~Y", "00PM"}, {0, "~N~Y", "00AM"}, {12, "~N", "12"}, {23, "~M~Z", "11pm"},
        {13, "~V~O時", "午後一時"}, {9, "~V~O時", "午前九時"}, {21, "~X ~\\", "p.m.  9"},
        {8, "~W~\\", "A.M. 8"}, {7, "~\\", " 7"}, {15, "~M:~Q", "15:00"}, {11, "~N~Y", "11AM"},
        // The rule holds for every hour field, wherever the switch stands.
        {18, "~N ~M ~O ~\\ ~W", "06 6 六  6 P.M."},
        // An escaped escape is no switch.
        {18, "~~Y~N", "Y18"},
    };
    for (const Case &c : cases) EXPECT_EQ(Expand(Dt(2016, 1, 1, 5, c.h), c.text), c.out) << c.h << " " << c.text;
}

TEST(TimeString, CharacterSets)
{
    DateTimeSt dt = Dt(2025, 3, 7, 5, 9, 30, 0);
    struct Case { BYTE charset; const char *text, *out; } cases[] = {
        {kShiftJis, "~6~L~V", "二十五金午前"},
        // Other character sets take the library's tables of their own.
        {kLatin, "~6|~5|~L|~V", "220055|22002255|Fr|A.M."},
        {kGb2312, "~V~L", "\xC9\xCF\xCE\xE7\xCE\xE5"},   // 上午 五
        {kGb2312, "~D", "\xC8\xFD"},                    // 三
    };
    for (const Case &c : cases)
        EXPECT_EQ(Expand(dt, c.text, c.charset), c.out) << (int)c.charset << " " << c.text;

    // No character set: the user interface's.
    Tmpl t("~5~V~L");
    char a[64], b[64];
    BYTE ui = (BYTE)GetSystemCharset();
    GetTimeStringExFnUW(a, dt, t.get(), nullptr);
    GetTimeStringExFnUW(b, dt, t.get(), &ui);
    EXPECT_STREQ(a, b);
}

TEST(TimeString, ErasFromTheSettings)
{
    const int base = BaseYear();
    struct Case { int year; const char *text, *out; } cases[] = {
        {base + 28, "~4|~3|~7", "28|28|二十八"},
        {base + 5, "~4|~3|~7", "05|5|五"},
        {base, "~4|~3|~7", "00|0|〇"},
        {base + 100, "~4", "00"},
        {base - 1, "~4", "99"},
    };
    EraSetting era("平成");
    for (const Case &c : cases)
        EXPECT_EQ(Expand(Dt(c.year, 1, 1), std::string("~[") + c.text), std::string("平成") + c.out) << c.year;
    {
        // A longer name is cut to 7 bytes at a character boundary.
        EraSetting longEra("令和元年号");
        EXPECT_EQ(Expand(Dt(2020, 1, 1), "<~[>"), "<令和元>");
        EraSetting latin("ABCDEFGHIJ");
        EXPECT_EQ(Expand(Dt(2020, 1, 1), "<~[>"), "<ABCDEFG>");
    }
    // Without the key the library's default era name.
    SetSetting(QV_ERA_SECTION, QV_ERA_KEY, nullptr);
    char def[QV_ERA_SIZE + 1] = {};
    GetSpecialStringExFnSW(def, QV_ERA_SIZE, STATIC_TEXT_ERA_NAME, kShiftJis);
    EXPECT_EQ(Expand(Dt(2020, 1, 1), "~["), std::string(def).substr(0, 7));
    EXPECT_FALSE(std::string(def).empty());
}

TEST(TimeString, EmptyTemplates)
{
    BYTE two[4] = {2, 0, TIMESTR_ESC, '0'};
    char out[16] = "junk";
    EXPECT_EQ(GetTimeStringFnUW(out, Dt(2016, 1, 1), (const TimeStrTemplate *)two, kShiftJis), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetTimeStrLenFnUW((const TimeStrTemplate *)two), 0);
    strcpy(out, "junk");
    EXPECT_EQ(GetTimeStringFnUW(out, Dt(2016, 1, 1), nullptr, kShiftJis), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetTimeStrLenFnUW(nullptr), 0);
}

TEST(TimeStrLength, CodeWeights)
{
    struct Case { const char *text; WORD length; } cases[] = {
        {"~A~5", 0x8011}, {"~0~G~W~X", 16}, {"~6", 0x8007}, {"~@~D~V~[", 0x801C},
        {"~7~H~O~R~U", 0x801E}, {"~A~J~B~K", 24}, {"~L", 0x8002}, {"~:~;~<~=~>~?~I", 0},
        {"~/~]~^~\x7F", 0}, {"~1~2~3~4~8~9~C~E~F~M~N~P~Q~S~T~Y~Z~\\", 36}, {"年ab", 0x8004},
        // A lead byte before an escape stands alone.
        {"\x82~0", 5},
    };
    for (const Case &c : cases) EXPECT_EQ(GetTimeStrLenFnUW(Tmpl(c.text).get()), c.length) << c.text;
}

TEST(TimeStrLength, BoundsEveryExpansion)
{
    // Every code after ESC, over dates with fields at and beyond their
    // ranges, in three character sets and with the longest era names.
    const DateTimeSt dates[] = {
        Dt(2016, 9, 30, 3, 21, 59, 59), Dt(9999, 12, 31, 6, 23, 0, 0), Dt(65535, 65535, 65535, 65535, 65535, 65535, 65535),
        Dt(0, 0, 0, 0, 0, 0, 0), Dt(10000, 13, 99, 7, 99, 99, 99), Dt(2000, 1, 1, 0, 12, 0, 0),
    };
    const BYTE charsets[] = {kShiftJis, kLatin, kGb2312};
    auto check = [&](const std::string &text) {
        for (BYTE cs : charsets)
            for (const DateTimeSt &dt : dates) {
                Tmpl t(text);
                WORD bound = GetTimeStrLenFnUW(t.get()) & 0x7FFF;
                std::vector<char> out(bound + 1 + 16, '\x7F');
                WORD n = GetTimeStringFnUW(out.data(), dt, t.get(), cs);
                ASSERT_LE(n, bound) << Hex(text) << " in " << (int)cs;
                for (size_t i = bound + 1; i < out.size(); i++)
                    ASSERT_EQ(out[i], '\x7F') << Hex(text) << " in " << (int)cs;
            }
    };
    // Each code alone, between a lead byte without its trail and a lone ESC.
    for (int code = 1; code < 256; code++) check(std::string("=~") + (char)code + "\x82\x82~");
    check("年~5月\x82~0\x82");
    // The era name and the marks with the longest texts the settings give.
    for (const char *era : {"令和元年号", "ABCDEFGHIJKLMNOP", "\x82\x82\x82\x82\x82\x82\x82\x82"}) {
        EraSetting setting(era);
        check("~[~V");
    }
}

TEST(TimeStrLength, VeryLongTemplatesStopAtTheSameLimit)
{
    std::string text;
    for (int i = 0; i < 8000; i++) text += "~A";
    Tmpl t(text);
    WORD bound = GetTimeStrLenFnUW(t.get());
    EXPECT_EQ(bound, 0x7FFF);
    std::vector<char> out(0x7FFF + 1 + 16, '\x7F');
    WORD n = GetTimeStringFnUW(out.data(), Dt(2016, 9, 1), t.get(), kShiftJis);
    EXPECT_LE(n, 0x7FFF);
    EXPECT_GT(n, 0x7FFF - 9);
    EXPECT_EQ(out[0x7FFF + 1], '\x7F');
}

TEST(KanjiNumerals, TensFormAndDigitByDigit)
{
    struct Case { const char *digits; BYTE charset; bool atSign; const char *out; } cases[] = {
        {"25", kShiftJis, false, "二十五"}, {"10", kShiftJis, false, "十"}, {"20", kShiftJis, false, "二十"},
        {"05", kShiftJis, false, "五"}, {"05", kShiftJis, true, "〇五"}, {"00", kShiftJis, false, "〇"},
        {"19", kShiftJis, true, "十九"}, {"2016", kShiftJis, false, "二〇一六"}, {"7", kShiftJis, true, "七"},
        {"", kShiftJis, false, ""}, {"1a", kShiftJis, false, "一"}, {"25", kLatin, false, "220055"},
    };
    for (const Case &c : cases) {
        char out[32];
        memset(out, 0x7F, sizeof out);
        WORD n = c.atSign ? XferDigitToKanjiFnExUW(out, c.digits, c.charset)
                          : XferDigitToKanjiExFnUW(out, c.digits, c.charset);
        EXPECT_EQ(n, strlen(c.out)) << c.digits;
        EXPECT_STREQ(out, c.out) << c.digits;
    }
    char ui[16], explicitUi[16];
    XferDigitToKanjiFnUW(ui, "31");
    XferDigitToKanjiExFnUW(explicitUi, "31", (BYTE)GetSystemCharset());
    EXPECT_STREQ(ui, explicitUi);
}

namespace {

DateTimeSt Shifted(DateTimeSt dt, short n, BYTE mode)
{
    ShiftDateTimeFnV(&dt, n, mode);
    return dt;
}

} // namespace

TEST(ShiftDateTime, MonthEndsLeapYearsAndLimits)
{
    struct Case { DateTimeSt from; short n; BYTE mode; DateTimeSt want; } cases[] = {
        {Dt(2015, 1, 31, 6), 1, SHIFT_MONTHS, Dt(2015, 2, 28, 6)},
        {Dt(2016, 1, 31, 0), 1, SHIFT_MONTHS, Dt(2016, 2, 29, 1)},
        {Dt(2016, 3, 31, 4), -1, SHIFT_MONTHS, Dt(2016, 2, 29, 1)},
        {Dt(2015, 3, 31, 2), -1, SHIFT_MONTHS, Dt(2015, 2, 28, 6)},
        {Dt(2016, 1, 15, 5), -12, SHIFT_MONTHS, Dt(2015, 1, 15, 4)},
        {Dt(2016, 1, 15, 5), -13, SHIFT_MONTHS, Dt(2014, 12, 15, 1)},
        // Centuries are leap years only when divisible by 400.
        {Dt(2100, 1, 31, 0), 1, SHIFT_MONTHS, Dt(2100, 2, 28, 0)},
        {Dt(2000, 1, 31, 1), 1, SHIFT_MONTHS, Dt(2000, 2, 29, 2)},
        {Dt(2096, 2, 29, 3), 4, SHIFT_YEARS, Dt(2100, 2, 28, 0)},
        {Dt(2100, 2, 28, 0), 1, SHIFT_DAYS, Dt(2100, 3, 1, 1)},
        {Dt(2000, 2, 28, 1), 1, SHIFT_DAYS, Dt(2000, 2, 29, 2)},
        {Dt(1900, 3, 1, 4), -1, SHIFT_DAYS, Dt(1900, 2, 28, 3)},
        // Hours carry whole days.
        {Dt(2016, 1, 1, 5, 0, 30), -24, SHIFT_HOURS, Dt(2015, 12, 31, 4, 0, 30)},
        {Dt(2016, 1, 1, 5, 23), 1, SHIFT_HOURS, Dt(2016, 1, 2, 6, 0)},
        {Dt(2016, 3, 1, 2, 5), -30, SHIFT_HOURS, Dt(2016, 2, 28, 0, 23)},
        // Without a carry the date and its weekday stay as they were.
        {Dt(2016, 1, 1, 9, 3), 5, SHIFT_HOURS, Dt(2016, 1, 1, 9, 8)},
        // Months and years stop at 31 December 3999, weekday unchanged.
        {Dt(3999, 12, 31, 9), 1, SHIFT_YEARS, Dt(3999, 12, 31, 9)},
        {Dt(3999, 6, 10, 9), 7, SHIFT_MONTHS, Dt(3999, 12, 31, 9)},
        {Dt(1, 3, 10, 9), -27, SHIFT_MONTHS, Dt(3999, 12, 31, 9)},
        {Dt(2, 3, 10, 9), -3, SHIFT_YEARS, Dt(3999, 12, 31, 9)},
        {Dt(1, 3, 10, 9), -1, SHIFT_YEARS, Dt(0, 3, 10, 5)},
        // Days are not limited.
        {Dt(3999, 12, 31, 5), 1, SHIFT_DAYS, Dt(4000, 1, 1, 6)},
        {Dt(2016, 7, 4, 1), 0, SHIFT_DAYS, Dt(2016, 7, 4, 1)},
        {Dt(2016, 7, 4, 1), 32767, SHIFT_DAYS, Dt(2106, 3, 22, 1)},
        {Dt(2016, 7, 4, 1), -32768, SHIFT_DAYS, Dt(1926, 10, 17, 0)},
        // Any other mode shifts by days.
        {Dt(2016, 7, 4, 1), 2, 77, Dt(2016, 7, 6, 3)},
    };
    for (const Case &c : cases) {
        DateTimeSt got = c.from;
        got.wJulian = 0xBEEF;
        ShiftDateTimeFnV(&got, c.n, c.mode);
        std::string what = std::to_string(c.from.wYear) + "-" + std::to_string(c.from.wMonth) + "-" +
                           std::to_string(c.from.wDay) + " by " + std::to_string(c.n) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(got.wYear, c.want.wYear) << what;
        EXPECT_EQ(got.wMonth, c.want.wMonth) << what;
        EXPECT_EQ(got.wDay, c.want.wDay) << what;
        EXPECT_EQ(got.wWeekday, c.want.wWeekday) << what;
        EXPECT_EQ(got.wHour, c.want.wHour) << what;
        EXPECT_EQ(got.wMinute, c.want.wMinute) << what;
        // Only the seven fields are the labeller's.
        EXPECT_EQ(got.wJulian, 0xBEEF) << what;
    }
}

TEST(ShiftDateTime, ClockFillsSevenFields)
{
    SYSTEMTIME before, after;
    DateTimeSt dt = {};
    dt.wJulian = 0xBEEF;
    GetLocalTime(&before);
    GetRealTimeFnV(&dt);
    GetLocalTime(&after);
    EXPECT_EQ(dt.wJulian, 0xBEEF);
    EXPECT_TRUE(dt.wYear == before.wYear || dt.wYear == after.wYear);
    EXPECT_TRUE(dt.wDay == before.wDay || dt.wDay == after.wDay);
    // The weekday the clock gives is the calendar's.
    DateTimeSt again = Shifted(Shifted(dt, 1, SHIFT_DAYS), -1, SHIFT_DAYS);
    EXPECT_EQ(again.wWeekday, dt.wWeekday);
}

// Cases for the outside check (check_datetime.py --labeller).
TEST(ShiftDateTime, WritesCasesForTheOutsideCheck)
{
    std::ofstream f(ProgramFolder() + "datetime.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < 4000; i++) {
        int y = 1 + (int)next(3999), m = 1 + (int)next(12);
        int d = 1 + (int)next((unsigned)kDays[m - 1]), h = (int)next(24);
        BYTE mode = (BYTE)next(4);
        short n = (short)((int)next(2 * 4000 + 1) - 4000);
        if (i % 7 == 0) n = (short)((int)next(65536) - 32768);
        if (y < 200 && mode != SHIFT_MONTHS && mode != SHIFT_YEARS) y += 200;
        if (y > 3800 && mode != SHIFT_MONTHS && mode != SHIFT_YEARS) y -= 200;
        DateTimeSt dt = Dt(y, m, d, 9, h);
        ShiftDateTimeFnV(&dt, n, mode);
        f << "S " << (int)mode << " " << n << " " << y << " " << m << " " << d << " " << h << " " << dt.wYear << " "
          << dt.wMonth << " " << dt.wDay << " " << dt.wHour << " " << dt.wWeekday << " 0\n";
    }
    for (int v = 0; v < 100; v++) {
        char digits[4], out[16];
        snprintf(digits, sizeof digits, "%02d", v);
        XferDigitToKanjiExFnUW(out, digits, kShiftJis);
        f << "K " << v << " tens " << HexOf(out) << "\n";
        XferDigitToKanjiFnExUW(out, digits, kShiftJis);
        f << "K " << v << " tens0 " << HexOf(out) << "\n";
    }
    EraSetting era("令和");
    const int base = BaseYear();
    Tmpl t("~0年~9月~F日(~L) ~V~O時~R分~U秒 ~[~7年 ~J ~A ~G");
    for (int i = 0; i < 400; i++) {
        int y = base + 1 + (int)next(120), m = 1 + (int)next(12), d = 1 + (int)next(28), h = (int)next(24);
        // The weekday from a shift there and back.
        DateTimeSt dt = Dt(y, m, d, 0, h, 30, 15);
        dt = Shifted(Shifted(dt, 1, SHIFT_DAYS), -1, SHIFT_DAYS);
        std::vector<char> out((GetTimeStrLenFnUW(t.get()) & 0x7FFF) + 1);
        GetTimeStringFnUW(out.data(), dt, t.get(), kShiftJis);
        f << "E " << y << " " << m << " " << d << " " << h << " " << base << " " << HexOf(out.data()) << "\n";
    }
    // The library's texts that the fields use.
    char text[64] = {};
    QvGetConstStringEx(CONST_STRING_NUMERALS, text, QV_NUMERALS_SIZE, kShiftJis);
    f << "T numerals " << HexOf(text) << "\n";
    memset(text, 0, sizeof text);
    GetSpecialStringExFnSW(text, QV_WEEKDAYS_SIZE, STATIC_TEXT_WEEKDAYS, kShiftJis);
    f << "T weekdays " << HexOf(text) << "\n";
    f << "T am " << HexOf(Expand(Dt(2016, 1, 1, 0, 9), "~V")) << "\n";
    f << "T pm " << HexOf(Expand(Dt(2016, 1, 1, 0, 21), "~V")) << "\n";
    SetSetting(QV_ERA_SECTION, QV_ERA_KEY, nullptr);
    f << "T era " << HexOf(Expand(Dt(2016, 1, 1), "~[")) << "\n";
    EXPECT_TRUE(f.good());
}
