// The calendar: day numbers under either leap-year rule, shifts, names,
// era years and the tens form.
#include "calendar.h"

const char *const CalMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
const char *const CalMonthAbbreviations[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char *const CalMonthCodes[12] = {"JA", "FE", "MR", "AL", "MA", "JN", "JL", "AU", "SE", "OC", "NO", "DE"};
const char *const CalWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
const char *const CalWeekdayAbbreviations[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

namespace {

// Days before each month in a common year, and the months' lengths.
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The Gregorian rule drops 15 leap days between year 1 and 1 March 1900
// and none more until 1 March 2100: the every-fourth rule's count takes
// them off, so that both number those 200 years alike.
const int kDroppedBy1900 = 15;

// Days from the start of the count to 1 January of a year; day number 1
// is 1 January of year 1 in the Gregorian count.
int DaysBeforeYear(int year, LeapRule rule)
{
    int y = year - 1;
    int days = 365 * y + CalFloorDiv(y, 4);
    if (rule == LEAP_GREGORIAN) return days - CalFloorDiv(y, 100) + CalFloorDiv(y, 400);
    return days - kDroppedBy1900;
}

}  // namespace

int CalFloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CalFloorMod(int a, int b) { return a - CalFloorDiv(a, b) * b; }

bool CalIsLeapYear(int year, LeapRule rule)
{
    if (CalFloorMod(year, 4) != 0) return false;
    return rule == LEAP_EVERY_FOURTH || CalFloorMod(year, 100) != 0 || CalFloorMod(year, 400) == 0;
}

int CalYearLength(int year, LeapRule rule) { return CalIsLeapYear(year, rule) ? 366 : 365; }

int CalMonthLength(int month, int year, LeapRule rule)
{
    if (month < 1 || month > 12) return 0;
    return kMonthDays[month - 1] + (month == 2 && CalIsLeapYear(year, rule) ? 1 : 0);
}

int CalDaysBeforeMonth(int month, int year, LeapRule rule)
{
    return kDaysBefore[month - 1] + (month > 2 && CalIsLeapYear(year, rule) ? 1 : 0);
}

int CalDayOfYear(CalDateSt d, LeapRule rule)
{
    if (d.day < 1 || d.day > CalMonthLength(d.month, d.year, rule)) return 0;
    return CalDaysBeforeMonth(d.month, d.year, rule) + d.day;
}

int CalDayNumber(CalDateSt d, LeapRule rule)
{
    return DaysBeforeYear(d.year, rule) + CalDaysBeforeMonth(d.month, d.year, rule) + d.day;
}

CalDateSt CalDateOfDayNumber(int number, LeapRule rule)
{
    // The year by the mean length of 400 years, then put right a year at
    // a time.
    long long estimate = (long long)(number - 1) * 400;
    CalDateSt d = {(int)(estimate >= 0 ? estimate / 146097 : -((-estimate + 146096) / 146097)) + 1, 1, 1};
    while (number - DaysBeforeYear(d.year, rule) < 1) d.year--;
    while (number - DaysBeforeYear(d.year + 1, rule) >= 1) d.year++;
    int t = number - DaysBeforeYear(d.year, rule);
    d.month = 12;
    while (d.month > 1 && CalDaysBeforeMonth(d.month, d.year, rule) >= t) d.month--;
    d.day = t - CalDaysBeforeMonth(d.month, d.year, rule);
    return d;
}

int CalWeekday(CalDateSt d, LeapRule rule)
{
    // Day 1 of the Gregorian count, 1 January of year 1, was a Monday.
    return CalFloorMod(CalDayNumber(d, rule), 7);
}

CalDateSt CalAddDays(CalDateSt d, int n, LeapRule rule)
{
    return CalDateOfDayNumber(CalDayNumber(d, rule) + n, rule);
}

CalDateSt CalAddMonths(CalDateSt d, int n, LeapRule rule)
{
    int t = d.month - 1 + n;
    d.year += CalFloorDiv(t, 12);
    d.month = CalFloorMod(t, 12) + 1;
    int last = CalMonthLength(d.month, d.year, rule);
    if (d.day > last) d.day = last;
    return d;
}

CalDateSt CalAddYears(CalDateSt d, int n, LeapRule rule)
{
    d.year += n;
    if (d.month == 2) {
        int last = CalMonthLength(2, d.year, rule);
        if (d.day > last) d.day = last;
    }
    return d;
}

int CalAddHours(int hour, int n, int *days)
{
    *days = CalFloorDiv(hour + n, 24);
    return CalFloorMod(hour + n, 24);
}

int CalEraYear(int year, int baseYear, EraBeforeBase before)
{
    int years = year - baseYear;
    if (before == ERA_BEFORE_BASE_ZERO) return years > 0 ? years % 100 : 0;
    return CalFloorMod(years, 100);
}

const char *CalDayOrdinalSuffix(int day)
{
    return day == 1 ? "st" : day == 2 ? "nd" : day == 3 ? "rd" : "th";
}

int CalTensForm(int value, bool zeroFirst, int numerals[3])
{
    int tens = value / 10 % 10, units = value % 10, n = 0;
    if (tens >= 1) {
        if (tens >= 2) numerals[n++] = tens;
        numerals[n++] = CAL_NUMERAL_TEN;
        if (units != 0) numerals[n++] = units;
    } else {
        if (zeroFirst) numerals[n++] = 0;
        numerals[n++] = units;
    }
    return n;
}
