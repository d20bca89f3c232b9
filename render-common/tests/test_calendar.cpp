// The calendar under both leap-year rules: February and 1 March of 1900,
// 2000, 2024 and 2100, day, month, year and hour shifts across them, day
// numbers over four thousand years, era years and the tens form. The test
// also writes calendar.txt, whose weekdays, days of the year and shifts
// Python's datetime checks afterwards.
#include <gtest/gtest.h>
#include <fstream>
#include "calendar.h"

namespace {

// Both loops over kRules run their checks once per leap-year rule, so the day-number walk and
// calendar.txt cover each rule in this list.
const LeapRule kRules[] = {LEAP_GREGORIAN, LEAP_EVERY_FOURTH};
// Only failure messages use this; any rule other than LEAP_GREGORIAN prints as every-fourth.
const char *RuleName(LeapRule r) { return r == LEAP_GREGORIAN ? "gregorian" : "every-fourth"; }

::testing::AssertionResult SameDate(CalDateSt got, CalDateSt want)
{
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both dates,
    // for example "1900-2-29, want 1900-3-1".
    if (got.year == want.year && got.month == want.month && got.day == want.day)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.year << "-" << got.month << "-" << got.day << ", want "
                                         << want.year << "-" << want.month << "-" << want.day;
}

}  // namespace

TEST(Calendar, FebruaryAndMarchOfCenturiesAndLeapYears)
{
    // February's length and the day of the year of 1 March; G Gregorian,
    // E every fourth year.
    struct { int year, febG, marchG, febE, marchE; } cases[] = {
        {1900, 28, 60, 29, 61}, {2000, 29, 61, 29, 61}, {2024, 29, 61, 29, 61},
        {2100, 28, 60, 29, 61}, {2023, 28, 60, 28, 60}, {1600, 29, 61, 29, 61},
    };
    // The six years pick out the cases where the two rules part: 1900 and 2100 leap only under the
    // every-fourth rule, while 1600 and 2000 leap under both.
    for (auto c : cases) {
        EXPECT_EQ(CalMonthLength(2, c.year, LEAP_GREGORIAN), c.febG) << c.year;
        EXPECT_EQ(CalMonthLength(2, c.year, LEAP_EVERY_FOURTH), c.febE) << c.year;
        EXPECT_EQ(CalDayOfYear({c.year, 3, 1}, LEAP_GREGORIAN), c.marchG) << c.year;
        EXPECT_EQ(CalDayOfYear({c.year, 3, 1}, LEAP_EVERY_FOURTH), c.marchE) << c.year;
        // The eleven months other than February hold 337 days, so 1900 under the Gregorian rule
        // gives 337 + 28 = 365.
        EXPECT_EQ(CalYearLength(c.year, LEAP_GREGORIAN), 337 + c.febG) << c.year;
        // A 29 February that does not exist has day of the year 0, the same 0 the checks below
        // expect for month 13, 31 April and day 0.
        EXPECT_EQ(CalDayOfYear({c.year, 2, 29}, LEAP_GREGORIAN), c.febG == 29 ? 60 : 0) << c.year;
        EXPECT_EQ(CalDayOfYear({c.year, 12, 31}, LEAP_EVERY_FOURTH), 337 + c.febE) << c.year;
    }
    EXPECT_EQ(CalDayOfYear({2024, 13, 1}, LEAP_GREGORIAN), 0);
    EXPECT_EQ(CalDayOfYear({2024, 4, 31}, LEAP_GREGORIAN), 0);
    EXPECT_EQ(CalDayOfYear({2024, 1, 0}, LEAP_GREGORIAN), 0);
    EXPECT_EQ(CalMonthLength(0, 2024, LEAP_GREGORIAN), 0);
}

TEST(Calendar, DayAndHourShiftsAcrossFebruary)
{
    // The weekday follows the day number, so the every-fourth 1 March 1900 shares weekday 4 with
    // the Gregorian one, which has the same number.
    struct { LeapRule rule; CalDateSt from; int n; CalDateSt to; int weekday; } cases[] = {
        {LEAP_GREGORIAN, {1900, 2, 28}, 1, {1900, 3, 1}, 4},
        {LEAP_EVERY_FOURTH, {1900, 2, 28}, 1, {1900, 2, 29}, 3},
        {LEAP_GREGORIAN, {1900, 3, 1}, -1, {1900, 2, 28}, 3},
        {LEAP_EVERY_FOURTH, {1900, 3, 1}, -1, {1900, 2, 29}, 3},
        {LEAP_GREGORIAN, {2000, 2, 28}, 1, {2000, 2, 29}, 2},
        {LEAP_EVERY_FOURTH, {2000, 2, 28}, 2, {2000, 3, 1}, 3},
        {LEAP_GREGORIAN, {2024, 3, 1}, -1, {2024, 2, 29}, 4},
        {LEAP_EVERY_FOURTH, {2024, 2, 29}, 1, {2024, 3, 1}, 5},
        {LEAP_GREGORIAN, {2100, 2, 28}, 1, {2100, 3, 1}, 1},
        {LEAP_EVERY_FOURTH, {2100, 2, 28}, 1, {2100, 2, 29}, 1},
        {LEAP_EVERY_FOURTH, {2100, 2, 29}, 1, {2100, 3, 1}, 2},
        {LEAP_GREGORIAN, {2099, 3, 1}, 365, {2100, 3, 1}, 1},
        {LEAP_EVERY_FOURTH, {2099, 3, 1}, 365, {2100, 2, 29}, 1},
        {LEAP_GREGORIAN, {1899, 3, 1}, 365, {1900, 3, 1}, 4},
        {LEAP_EVERY_FOURTH, {1899, 3, 1}, 366, {1900, 3, 1}, 4},
        // A year's worth either way over 29 February 2000.
        {LEAP_GREGORIAN, {2000, 1, 1}, 366, {2001, 1, 1}, 1},
        {LEAP_EVERY_FOURTH, {2001, 1, 1}, -366, {2000, 1, 1}, 6},
        // A day outside its month counts on from the month's first day.
        {LEAP_GREGORIAN, {2100, 2, 30}, 0, {2100, 3, 2}, 2},
        {LEAP_GREGORIAN, {2016, 3, 0}, 0, {2016, 2, 29}, 1},
    };
    // Each case checks the shifted date, its weekday and that the two day numbers differ by
    // exactly n. With n 0 this means 2100-2-30 must get the same number as 2100-3-2.
    for (auto c : cases) {
        CalDateSt got = CalAddDays(c.from, c.n, c.rule);
        EXPECT_TRUE(SameDate(got, c.to)) << RuleName(c.rule) << " " << c.from.year << "-" << c.from.month << "-"
                                         << c.from.day << " by " << c.n;
        EXPECT_EQ(CalWeekday(got, c.rule), c.weekday) << RuleName(c.rule) << " " << c.to.year;
        EXPECT_EQ(CalDayNumber(got, c.rule) - CalDayNumber(c.from, c.rule), c.n) << c.from.year;
    }
    // Each hour shift wraps to 0..23 and reports whole days carried: 5 + 100 = 105 hours is 4 days
    // and hour 9, and 0 - 1 is hour 23 of the day before.
    struct { int hour, n, to, days; } hours[] = {
        {23, 1, 0, 1}, {0, -24, 0, -1}, {5, -6, 23, -1}, {5, 100, 9, 4}, {0, -1, 23, -1}, {12, 0, 12, 0},
    };
    for (auto h : hours) {
        // Starting at 99 makes a call that never sets the carried days fail even when 0 is
        // expected.
        int days = 99;
        EXPECT_EQ(CalAddHours(h.hour, h.n, &days), h.to) << h.hour << " by " << h.n;
        EXPECT_EQ(days, h.days) << h.hour << " by " << h.n;
    }
}

TEST(Calendar, MonthAndYearShiftsCutToTheLastDay)
{
    // A day past the new month's end is cut to its last day, so 31 January 2100 plus one month is
    // 28 February under the Gregorian rule but 29 under the other.
    struct { LeapRule rule; CalDateSt from; int months, years; CalDateSt to; } cases[] = {
        {LEAP_GREGORIAN, {2100, 1, 31}, 1, 0, {2100, 2, 28}},
        {LEAP_EVERY_FOURTH, {2100, 1, 31}, 1, 0, {2100, 2, 29}},
        {LEAP_GREGORIAN, {1900, 3, 31}, -1, 0, {1900, 2, 28}},
        {LEAP_GREGORIAN, {2000, 3, 31}, -1, 0, {2000, 2, 29}},
        {LEAP_GREGORIAN, {2024, 5, 31}, 1, 0, {2024, 6, 30}},
        {LEAP_GREGORIAN, {2016, 1, 15}, -12, 0, {2015, 1, 15}},
        {LEAP_GREGORIAN, {2016, 1, 15}, -13, 0, {2014, 12, 15}},
        {LEAP_EVERY_FOURTH, {2016, 12, 15}, 1, 0, {2017, 1, 15}},
        {LEAP_GREGORIAN, {2024, 2, 29}, 0, 1, {2025, 2, 28}},
        {LEAP_GREGORIAN, {2096, 2, 29}, 0, 4, {2100, 2, 28}},
        {LEAP_EVERY_FOURTH, {2096, 2, 29}, 0, 4, {2100, 2, 29}},
        {LEAP_GREGORIAN, {2096, 3, 31}, 0, 4, {2100, 3, 31}},
        {LEAP_GREGORIAN, {2000, 2, 29}, 0, -100, {1900, 2, 28}},
    };
    for (auto c : cases) {
        // A nonzero month count picks the month shift and the year count is then not used, so each
        // case sets only one of the two.
        CalDateSt got = c.months ? CalAddMonths(c.from, c.months, c.rule) : CalAddYears(c.from, c.years, c.rule);
        EXPECT_TRUE(SameDate(got, c.to)) << RuleName(c.rule) << " " << c.from.year << "-" << c.from.month << "-"
                                         << c.from.day << " by " << c.months << " months, " << c.years << " years";
    }
}

TEST(Calendar, DayNumbersFollowEveryDayOfFourThousandYears)
{
    for (LeapRule rule : kRules) {
        // The walk starts from the day number of 1 January of year 0 and expects each real day,
        // month lengths taken from CalMonthLength, to add exactly one. The conversion back must
        // give the same date.
        int number = CalDayNumber({0, 1, 1}, rule);
        for (int year = 0; year <= 4000; year++)
            for (int month = 1; month <= 12; month++)
                for (int day = 1; day <= CalMonthLength(month, year, rule); day++, number++) {
                    CalDateSt d = {year, month, day};
                    // ASSERT stops this test at the first gap so one wrong month cannot flood the
                    // log across about 1.46 million days.
                    ASSERT_EQ(CalDayNumber(d, rule), number) << RuleName(rule) << " " << year << "-" << month;
                    ASSERT_TRUE(SameDate(CalDateOfDayNumber(number, rule), d)) << RuleName(rule);
                }
    }
    // Both rules number 1 March 1900 to 28 February 2100 alike, and no
    // other day.
    EXPECT_EQ(CalDayNumber({1900, 3, 1}, LEAP_GREGORIAN), CalDayNumber({1900, 3, 1}, LEAP_EVERY_FOURTH));
    EXPECT_EQ(CalDayNumber({2100, 2, 28}, LEAP_GREGORIAN), CalDayNumber({2100, 2, 28}, LEAP_EVERY_FOURTH));
    // Under the every-fourth rule 29 February 1900 lies between 28 February and the shared 1
    // March, so the two numbers for 28 February differ by one.
    EXPECT_NE(CalDayNumber({1900, 2, 28}, LEAP_GREGORIAN), CalDayNumber({1900, 2, 28}, LEAP_EVERY_FOURTH));
    // Likewise the every-fourth 29 February 2100 pushes its 1 March one number past the Gregorian
    // one.
    EXPECT_NE(CalDayNumber({2100, 3, 1}, LEAP_GREGORIAN), CalDayNumber({2100, 3, 1}, LEAP_EVERY_FOURTH));
    // Years before 0 count on.
    EXPECT_TRUE(SameDate(CalAddDays({0, 1, 1}, -1, LEAP_GREGORIAN), {-1, 12, 31}));
    // Year -1 runs into year 0 under both rules, so the functions take years below 0.
    EXPECT_TRUE(SameDate(CalAddDays({-1, 12, 31}, 1, LEAP_EVERY_FOURTH), {0, 1, 1}));
}

TEST(Calendar, EraYearsOrdinalsAndTensForm)
{
    // Years count from the base year as 0. Years before it give 0 in one mode and wrap modulo 100
    // in the other: 2015 from 2016 gives 99, and 1900 from 2019 is -119, giving 81. Years 100 or
    // more past the base wrap in both modes, so 2120 from 2019 gives 1.
    struct { int year, base, zero, wraps; } eras[] = {
        {2016, 1988, 28, 28}, {2016, 2016, 0, 0}, {2015, 2016, 0, 99}, {2120, 2019, 1, 1}, {1900, 2019, 0, 81},
    };
    for (auto e : eras) {
        EXPECT_EQ(CalEraYear(e.year, e.base, ERA_BEFORE_BASE_ZERO), e.zero) << e.year << " from " << e.base;
        EXPECT_EQ(CalEraYear(e.year, e.base, ERA_BEFORE_BASE_WRAPS), e.wraps) << e.year << " from " << e.base;
    }
    // Only 1, 2 and 3 take st, nd and rd here; 21, 22, 23 and 31 are expected as th.
    struct { int day; const char *suffix; } days[] = {
        {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {21, "th"}, {22, "th"}, {23, "th"}, {31, "th"},
    };
    for (auto d : days) EXPECT_STREQ(CalDayOrdinalSuffix(d.day), d.suffix) << d.day;
    // The tens form writes a ten sign T between the tens and the units. A tens digit of 1 and a
    // units digit of 0 are left out, so 15 is T 5, 20 is 2 T and 10 is T alone. zeroFirst puts 0
    // before values under 10.
    const int T = CAL_NUMERAL_TEN;
    struct { int value; bool zeroFirst; int n, numerals[3]; } forms[] = {
        {25, false, 3, {2, T, 5}}, {10, false, 1, {T}}, {20, false, 2, {2, T}}, {15, false, 2, {T, 5}},
        {5, false, 1, {5}}, {5, true, 2, {0, 5}}, {0, false, 1, {0}}, {0, true, 2, {0, 0}}, {99, true, 3, {9, T, 9}},
    };
    for (auto f : forms) {
        int got[3] = {-1, -1, -1};
        // Checking the count with ASSERT first keeps the loop from reading slots the call did not
        // fill.
        ASSERT_EQ(CalTensForm(f.value, f.zeroFirst, got), f.n) << f.value;
        for (int i = 0; i < f.n; i++) EXPECT_EQ(got[i], f.numerals[i]) << f.value << " numeral " << i;
    }
}

// Cases for the outside check. Lines:
//   W rule y m d weekday day-of-year            a date
//   S rule y m d n y m d weekday                a day shift and its result
// rule G or E.
TEST(Calendar, WritesOutsideCases)
{
    // The file is written to the working directory, where the later datetime check reads it.
    std::ofstream f("calendar.txt");
    ASSERT_TRUE(f.good());
    for (LeapRule rule : kRules) {
        const char r = rule == LEAP_GREGORIAN ? 'G' : 'E';
        auto date = [&](CalDateSt d) {
            f << "W " << r << " " << d.year << " " << d.month << " " << d.day << " " << CalWeekday(d, rule) << " "
              << CalDayOfYear(d, rule) << "\n";
        };
        auto shift = [&](CalDateSt d, int n) {
            CalDateSt to = CalAddDays(d, n, rule);
            f << "S " << r << " " << d.year << " " << d.month << " " << d.day << " " << n << " " << to.year << " "
              << to.month << " " << to.day << " " << CalWeekday(to, rule) << "\n";
        };
        // February and March around the centuries and a leap year, each
        // day shifted across the others.
        for (int year : {1800, 1900, 2000, 2024, 2100, 2200, 2400}) {
            for (int day = 20; day <= CalMonthLength(2, year, rule); day++) date({year, 2, day});
            for (int day = 1; day <= 5; day++) date({year, 3, day});
            // Shifts run from a day or two through one and four years (1461 days) to 36524, from
            // both sides of the end of February.
            for (int n : {-400, -366, -365, -2, -1, 1, 2, 365, 366, 1461, 36524})
                for (CalDateSt d : {CalDateSt{year, 2, 28}, CalDateSt{year, 3, 1}}) shift(d, n);
        }
        // Every 29th day of years 1 to 3999.
        for (int number = CalDayNumber({1, 1, 1}, rule); CalDateOfDayNumber(number, rule).year < 4000; number += 29) {
            CalDateSt d = CalDateOfDayNumber(number, rule);
            date(d);
            // About one sampled day in seven is also shifted, by an amount taken from its own day
            // number, which varies the shifts from case to case.
            if (number % 7 == 0 && d.year > 3 && d.year < 3996) shift(d, number % 2000 - 1000);
        }
    }
    // Checking the stream again after writing catches a write that failed part way.
    ASSERT_TRUE(f.good());
}
