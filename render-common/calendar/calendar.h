/* The calendar under the date and time strings of both renderers: dates as
 * day numbers, shifts by days, months, years and hours, weekdays, month
 * lengths and days of the year, the English month and weekday names, the
 * era year of a base year handed in, the day's ordinal suffix and the tens
 * form of kanji numerals. Plain code over its arguments: no state, no
 * utility library and nothing of either renderer, so that TQDrw, the
 * printer server and QvDrw all link it.
 *
 * The leap-year rule is an argument. Under either rule the day numbers of
 * 1 March 1900 to 28 February 2100 are the same, so that both give the same
 * weekdays there; outside that span each rule counts its own days. */
#pragma once

enum LeapRule {
    LEAP_GREGORIAN,     /* every fourth year; a century only when divisible by 400 */
    LEAP_EVERY_FOURTH,  /* every year divisible by 4, centuries included */
};

/* How the era year of a year before the era's base year is written. */
enum EraBeforeBase {
    ERA_BEFORE_BASE_ZERO,   /* year 0 of the era */
    ERA_BEFORE_BASE_WRAPS,  /* counted on modulo 100 (one year before: 99) */
};

/* A date of the calendar. Month 1-12; the day may lie outside its month
 * where a function says so (it then counts on from the month's first day). */
struct CalDateSt {
    int year, month, day;
};

/* English names: "January" ..., "JAN" ..., "JA" "FE" "MR" "AL" "MA" "JN"
 * "JL" "AU" "SE" "OC" "NO" "DE" by month - 1; "Sunday" ..., "SUN" ... by
 * weekday (0 Sunday). */
extern const char *const CalMonthNames[12];
extern const char *const CalMonthAbbreviations[12];
extern const char *const CalMonthCodes[12];
extern const char *const CalWeekdayNames[7];
extern const char *const CalWeekdayAbbreviations[7];

/* Division rounded down and the remainder that goes with it (0 to b - 1);
 * b > 0. */
int CalFloorDiv(int a, int b);
int CalFloorMod(int a, int b);

bool CalIsLeapYear(int year, LeapRule rule);
int CalYearLength(int year, LeapRule rule);
/* Days of a month 1-12 (28 or 29 for February); 0 for another month. */
int CalMonthLength(int month, int year, LeapRule rule);
/* Days of the year before the first of a month 1-12. */
int CalDaysBeforeMonth(int month, int year, LeapRule rule);
/* Day of the year 1-366 of a valid date; 0 for a month outside 1-12 or a
 * day outside its month. */
int CalDayOfYear(CalDateSt d, LeapRule rule);

/* The day number of a date (month 1-12, any day: a day past the month's
 * end or below 1 counts on from its first day); consecutive days have
 * consecutive numbers. */
int CalDayNumber(CalDateSt d, LeapRule rule);
CalDateSt CalDateOfDayNumber(int number, LeapRule rule);
/* 0 Sunday to 6 Saturday, from the day number (month 1-12). */
int CalWeekday(CalDateSt d, LeapRule rule);

/* The date n days on (back for negative n), month 1-12; the year is not
 * limited. */
CalDateSt CalAddDays(CalDateSt d, int n, LeapRule rule);
/* The date n months on: the year carried by floor division, the day cut
 * to the new month's last day. The year is not limited. */
CalDateSt CalAddMonths(CalDateSt d, int n, LeapRule rule);
/* The date n years on; a day of February is cut to its last day. */
CalDateSt CalAddYears(CalDateSt d, int n, LeapRule rule);
/* The hour n hours on (0-23); *days gets the days carried (floor). */
int CalAddHours(int hour, int n, int *days);

/* The era year of a year from the era's base year, 0-99. */
int CalEraYear(int year, int baseYear, EraBeforeBase before);
/* "st" for day 1, "nd" for 2, "rd" for 3, "th" for every other day (21,
 * 22, 23 and 31 included). */
const char *CalDayOrdinalSuffix(int day);

/* The tens form of kanji numerals for a value 0-99, as numeral indexes:
 * 0-9 the digits, CAL_NUMERAL_TEN the tens character. 25 is 2, ten, 5; 10
 * is ten; 20 is 2, ten; 15 is ten, 5; 5 is 5, or 0, 5 with zeroFirst; 0 is
 * 0, or 0, 0. Writes 1 to 3 indexes and returns their count. */
#define CAL_NUMERAL_TEN 10
int CalTensForm(int value, bool zeroFirst, int numerals[3]);
