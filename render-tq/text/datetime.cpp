// Date and time strings: the expansion of date templates, their display
// length, the local clock, shifting a date and time in the Gregorian
// calendar, and kanji numerals. The calendar itself is the one both
// renderers share (calendar.h). The printer server compiles this file into
// its own program as well (TQDRW_SERVER_BUILD).
#ifndef TQDRW_SERVER_BUILD
#define TQDRW_BUILDING 1
#endif
#include "tqdrw.h"
#include "tqlib.h"
#include "exportboundary.h"
#include "calendar.h"
#include <stdio.h>
#include <string.h>

namespace {

// Shift-JIS kanji numerals, two bytes each.
const char *const kKanjiDigit[10] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// The ten and hundred numerals are written without a digit before them for the value 1, as in
// XferDigitToKanjiExtFnUW, where 115 gives hundred, ten, five.
const char kKanjiTen[] = "十";
const char kKanjiHundred[] = "百";

// Indexed by the record's weekday 0-6, which GetTimeStringFnUW checks before it reads this table.
const char *const kWeekdayKanji[7] = {"日", "月", "火", "水", "木", "金", "土"};

// Dates are shifted, and their weekdays and days of the year counted, in
// the Gregorian calendar; the era year of a year before the era's base
// year is 0.
const LeapRule kLeapRule = LEAP_GREGORIAN;
const EraBeforeBase kEraBefore = ERA_BEFORE_BASE_ZERO;

// Writes exactly two bytes and no terminator, so digit must be 0-9; callers pass digit characters
// after AllDigits has passed, or place values they computed.
WORD PutKanji(char *out, WORD at, int digit)
{
    memcpy(out + at, kKanjiDigit[digit], 2);
    return (WORD)(at + 2);
}

WORD PutTwo(char *out, WORD at, const char *two)
{
    memcpy(out + at, two, 2);
    return (WORD)(at + 2);
}

// An empty string passes, because the loop never runs; TensForm then writes nothing for it and
// returns 0.
bool AllDigits(const char *s)
{
    for (; *s; s++)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The tens form of two digits; leadZero writes a leading 0 as the kanji zero.
WORD TensForm(char *out, const char *digits, bool leadZero)
{
    // A non-number writes nothing. A string whose length is not 2 gets one numeral per digit, so
    // "2024" gives four numerals and 8 bytes. Only exactly two digits go through CalTensForm,
    // where CAL_NUMERAL_TEN marks the ten sign.
    size_t n = strlen(digits);
    WORD at = 0;
    if (!AllDigits(digits)) {
        // Nothing for a string that is not a number.
    } else if (n != 2) {
        for (size_t i = 0; i < n; i++) at = PutKanji(out, at, digits[i] - '0');
    } else {
        int numerals[3];
        int count = CalTensForm((digits[0] - '0') * 10 + digits[1] - '0', leadZero, numerals);
        for (int i = 0; i < count; i++)
            at = numerals[i] == CAL_NUMERAL_TEN ? PutTwo(out, at, kKanjiTen) : PutKanji(out, at, numerals[i]);
    }
    // Two NUL bytes follow the numerals, so out needs two bytes past the returned length; the
    // return is a byte count, not a numeral count.
    out[at] = out[at + 1] = '\0';
    return at;
}

// The record's date; its year is read as a signed 16-bit value.
CalDateSt DateOf(const DateTimeSt *dt)
{
    // The signed read makes a stored 0xFFFF read as -1, so ShiftDateTimeFnV can tell a year that
    // went below 0.
    return {(int16_t)dt->wYear, dt->wMonth, dt->wDay};
}

void SetDate(DateTimeSt *dt, CalDateSt d)
{
    dt->wYear = (uint16_t)d.year;
    dt->wMonth = (uint16_t)d.month;
    dt->wDay = (uint16_t)d.day;
}

bool MonthValid(const DateTimeSt *dt) { return dt->wMonth >= 1 && dt->wMonth <= 12; }

// The weekday (0 for a month outside 1-12) and the day of the year (0 for
// a date that does not exist) of the record's date.
void Recompute(DateTimeSt *dt)
{
    // Run after every date change in ShiftDateTimeFnV, so the weekday and day of the year follow
    // the new date.
    dt->wWeekday = (uint16_t)(MonthValid(dt) ? CalWeekday(DateOf(dt), kLeapRule) : 0);
    dt->wJulian = (uint16_t)CalDayOfYear(DateOf(dt), kLeapRule);
}

// The date a shift falls back to when its result would leave the years 0 to DATETIME_YEAR_MAX; the
// time fields are not changed.
void SetLastDay(DateTimeSt *dt)
{
    dt->wYear = DATETIME_YEAR_MAX;
    dt->wMonth = 12;
    dt->wDay = 31;
}

void AddDays(DateTimeSt *dt, int n)
{
    // A month outside 1-12 leaves the date as it was.
    if (!MonthValid(dt)) return;
    SetDate(dt, CalAddDays(DateOf(dt), n, kLeapRule));
}

// Copies a fixed text and returns the new output position.
WORD PutText(char *out, WORD at, const char *text)
{
    // Writes no terminator; GetTimeStringFnUW ends the whole output once, after its loop.
    size_t n = strlen(text);
    memcpy(out + at, text, n);
    return (WORD)(at + n);
}

// Drops a leading '0' of a two-digit field.
const char *NoZero(const char *two)
{
    // "05" becomes "5" and "00" becomes "0", while a one-character string such as "0" is kept,
    // since its second byte is the terminator.
    return two[0] == '0' && two[1] ? two + 1 : two;
}

} // namespace

TQDRW_API WORD WINAPI XferDigitToKanjiFnUW(char *out, const char *digits)
try {
    return TensForm(out, digits, false);
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API WORD WINAPI XferDigitToKanjiYearFnUW(char *out, const char *digits, BYTE flag)
try {
    // Only a flag of exactly 1 writes a leading zero as the kanji zero.
    return TensForm(out, digits, flag == 1);
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API WORD WINAPI XferDigitToKanjiFnExUW(char *out, const char *digits)
try {
    return TensForm(out, digits, true);
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API WORD WINAPI XferDigitToKanjiExtFnUW(char *out, const char *digits)
try {
    // Empty or non-digit input, or any prefix above 999, returns 0 without writing. The limit is
    // checked while the digits are added up, so a long string never overflows n. No terminator is
    // written.
    if (!AllDigits(digits) || !*digits) return 0;
    int n = 0;
    for (const char *p = digits; *p; p++) {
        n = n * 10 + (*p - '0');
        if (n > 999) return 0;
    }
    WORD at = 0;
    // For 365, h=3, t=6 and u=5, giving 3, hundred, 6, ten, 5 in 10 bytes; 0 writes nothing and
    // returns 0.
    int h = n / 100, t = n / 10 % 10, u = n % 10;
    if (h >= 1) {
        if (h >= 2) at = PutKanji(out, at, h);
        at = PutTwo(out, at, kKanjiHundred);
    }
    if (t >= 1) {
        if (t >= 2) at = PutKanji(out, at, t);
        at = PutTwo(out, at, kKanjiTen);
    }
    if (u != 0) at = PutKanji(out, at, u);
    return at;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API WORD WINAPI GetTimeStringFnUW(char *out, DateTimeEraSt dt, const TimeStrTemplate *tmpl,
                                        INT32 zeroFlag)
try {
    if (!out) return 0;
    out[0] = '\0';
    if (!tmpl || tmpl->wLength < 3) return 0;
    const BYTE *text = TIMESTR_TEXT_C(tmpl);
    // wLength counts the template's head as well, so len is the number of text bytes after
    // TIMESTR_HEAD_SIZE.
    const size_t len = (size_t)tmpl->wLength - TIMESTR_HEAD_SIZE;

    // Any morning/afternoon field turns every hour field to 12 hours.
    int hour = dt.dt.wHour;
    bool afternoon = false;
    // Each such field takes 12 hours off while the hour is still above 11, so hour 15 becomes 03
    // and hour 12 becomes 00, both afternoon; a second field then finds the hour at 11 or less.
    for (size_t i = 0; i + 1 < len; i++) {
        if (text[i] == TIMESTR_ESC && text[i + 1] >= TF_AMPM_KANJI && text[i + 1] <= TF_AMPM_LOWER &&
            hour > 11) {
            hour -= 12;
            afternoon = true;
        }
    }

    char year[8], hh[8], day[8], era[8], month[8], minute[8], second[8], julian[8];
    // Every field is made into digit text first, so NoZero and the kanji converters work on
    // strings. year is four digits ("0005" for year 5), and the day of the year has no padding
    // ("45").
    int eraYear = CalEraYear(dt.dt.wYear, dt.wEraBase, kEraBefore);
    snprintf(year, sizeof year, "%04d", dt.dt.wYear);
    snprintf(hh, sizeof hh, "%02d", hour);
    snprintf(day, sizeof day, "%02d", dt.dt.wDay);
    snprintf(era, sizeof era, "%02d", eraYear);
    snprintf(month, sizeof month, "%02d", dt.dt.wMonth);
    snprintf(minute, sizeof minute, "%02d", dt.dt.wMinute);
    snprintf(second, sizeof second, "%02d", dt.dt.wSecond);
    snprintf(julian, sizeof julian, "%d", dt.dt.wJulian);
    // The last two characters of the year, for example "24" from "2024".
    const char *year2 = year + strlen(year) - 2;
    const int m = dt.dt.wMonth, wd = dt.dt.wWeekday;
    const bool monthOk = m >= 1 && m <= 12, weekdayOk = wd >= 0 && wd <= 6;

    WORD at = 0;
    size_t i = 0;
    // An escape byte and its code expand a field, a Shift-JIS lead byte copies itself and its
    // trail byte, and any other byte is copied. Each converter writes at o and returns its byte
    // count, which is added to at.
    while (i < len) {
        BYTE c = text[i];
        if (c == TIMESTR_ESC) {
            if (i + 1 >= len) break;  // an escape without its code
            BYTE code = text[i + 1];
            i += 2;
            char *o = out + at;
            switch (code) {
            case TF_YEAR4: at = PutText(out, at, year); break;
            case TF_YEAR2_Z: at = PutText(out, at, NoZero(year2)); break;
            case TF_YEAR2: at = PutText(out, at, year2); break;
            case TF_ERA_YEAR_Z: at = PutText(out, at, NoZero(era)); break;
            case TF_ERA_YEAR: at = PutText(out, at, era); break;
            case TF_YEAR4_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, year)); break;
            case TF_YEAR2_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, year2)); break;
            // zeroFlag is cut to a byte, so only a value whose low byte is 1 turns on the leading
            // kanji zero.
            case TF_ERA_YEAR_KANJI: at = (WORD)(at + XferDigitToKanjiYearFnUW(o, era, (BYTE)zeroFlag)); break;
            case TF_MONTH_Z: at = PutText(out, at, NoZero(month)); break;
            case TF_MONTH: at = PutText(out, at, month); break;
            case TF_YEAR2_KANJI0: at = (WORD)(at + XferDigitToKanjiFnExUW(o, year2)); break;
            case TF_MONTH_NAME: if (monthOk) at = PutText(out, at, CalMonthNames[m - 1]); break;
            case TF_MONTH_ABBR: if (monthOk) at = PutText(out, at, CalMonthAbbreviations[m - 1]); break;
            case TF_MONTH_CODE: if (monthOk) at = PutText(out, at, CalMonthCodes[m - 1]); break;
            case TF_MONTH_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, month)); break;
            case TF_DAY_Z: at = PutText(out, at, NoZero(day)); break;
            case TF_DAY: at = PutText(out, at, day); break;
            case TF_DAY_ORDINAL: {
                at = PutText(out, at, NoZero(day));
                at = PutText(out, at, CalDayOrdinalSuffix(dt.dt.wDay));
                break;
            }
            case TF_DAY_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, day)); break;
            case TF_WEEKDAY_NAME: if (weekdayOk) at = PutText(out, at, CalWeekdayNames[wd]); break;
            case TF_WEEKDAY_ABBR: if (weekdayOk) at = PutText(out, at, CalWeekdayAbbreviations[wd]); break;
            case TF_WEEKDAY_KANJI: if (weekdayOk) at = PutText(out, at, kWeekdayKanji[wd]); break;
            case TF_HOUR_Z: at = PutText(out, at, NoZero(hh)); break;
            case TF_HOUR: at = PutText(out, at, hh); break;
            case TF_HOUR_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, hh)); break;
            case TF_MINUTE_Z: at = PutText(out, at, NoZero(minute)); break;
            case TF_MINUTE: at = PutText(out, at, minute); break;
            case TF_MINUTE_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, minute)); break;
            case TF_SECOND_Z: at = PutText(out, at, NoZero(second)); break;
            case TF_SECOND: at = PutText(out, at, second); break;
            case TF_SECOND_KANJI: at = (WORD)(at + XferDigitToKanjiFnUW(o, second)); break;
            case TF_AMPM_KANJI: at = PutText(out, at, afternoon ? "午後" : "午前"); break;
            case TF_AMPM_DOTTED: at = PutText(out, at, afternoon ? "P.M." : "A.M."); break;
            case TF_AMPM_DOTTED_LOWER: at = PutText(out, at, afternoon ? "p.m." : "a.m."); break;
            case TF_AMPM: at = PutText(out, at, afternoon ? "PM" : "AM"); break;
            case TF_AMPM_LOWER: at = PutText(out, at, afternoon ? "pm" : "am"); break;
            case TF_ERA_NAME: {
                size_t n = 0;
                while (n < ERA_NAME_SHOWN && dt.szEra[n]) n++;
                memcpy(o, dt.szEra, n);
                at = (WORD)(at + n);
                break;
            }
            case TF_HOUR_SPACE:
                // The tens digit 0 becomes a space, so "07" is written " 7" and "12" stays "12";
                // PutText then writes the units digit over o[1].
                o[0] = hh[0] == '0' ? ' ' : hh[0];
                o[1] = '\0';
                at = PutText(out, (WORD)(at + 1), hh + 1);
                break;
            case TF_JULIAN: at = PutText(out, at, julian); break;
            // A day of the year of 0 writes nothing here, because the converter returns 0 for it.
            case TF_JULIAN_KANJI: at = (WORD)(at + XferDigitToKanjiExtFnUW(o, julian)); break;
            default: break;  // codes without a field write nothing
            }
        } else if (iskanji(c)) {
            if (i + 1 >= len) break;  // a lead byte without its trail byte
            out[at++] = (char)c;
            out[at++] = (char)text[i + 1];
            i += 2;
        } else {
            out[at++] = (char)c;
            i++;
        }
    }
    // The return is the output's length in bytes, not counting this terminator.
    out[at] = '\0';
    return at;
} catch (...) {
    return ExportFailed<WORD>(0);
}

// Counts the display cells the template would fill, adding a fixed width for each escape code. If
// any code or character is two-byte, the result is twice the count with bit 15 set.
TQDRW_API WORD WINAPI GetTimeStrLenFnUW(const TimeStrTemplate *tmpl)
try {
    if (!tmpl || tmpl->wLength < 3) return 0;
    const BYTE *text = TIMESTR_TEXT_C(tmpl);
    const size_t len = (size_t)tmpl->wLength - TIMESTR_HEAD_SIZE;
    unsigned cells = 0;
    bool wide = false;
    size_t i = 0;
    while (i < len) {
        BYTE c = text[i];
        // An escape in the last byte has no code, and the later branches count it as a plain
        // character.
        if (c == TIMESTR_ESC && i + 1 < len) {
            BYTE code = text[i + 1];
            i += 2;
            switch (code) {
            case '0': case 'G': case 'W': case 'X': cells += 4; break;
            case '5': cells += 4; wide = true; break;
            case '6': case '7': case 'D': case 'L': case 'V': case '[': cells += 2; wide = true; break;
            case 'H': case 'O': case 'R': case 'U': cells += 3; wide = true; break;
            case 'A': case 'J': cells += 9; break;
            case 'B': case 'K': cells += 3; break;
            default:
                // Codes ':' to '@' and 'I' add nothing; other codes from '1' to '\\' add two
                // cells, and codes outside that range add none.
                if ((code >= ':' && code <= 0x40) || code == 'I') break;
                if (code >= '1' && code <= '\\') cells += 2;
                break;
            }
        } else if (iskanji(c)) {
            cells++;
            wide = true;
            i += 2;
        } else {
            cells++;
            i++;
        }
    }
    // For example, one two-byte character and code '0' give 5 cells, so the result is 10 | 0x8000
    // = 0x800A.
    return wide ? (WORD)((2 * cells) | 0x8000) : (WORD)cells;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API void WINAPI GetRealTimeFnV(DateTimeSt *out)
try {
    if (!out) return;
    SYSTEMTIME st;
    // The weekday is copied from SYSTEMTIME, which counts from 0 for Sunday; the day of the year
    // is worked out here because SYSTEMTIME has no such field.
    GetLocalTime(&st);
    out->wDay = st.wDay;
    out->wMonth = st.wMonth;
    out->wYear = st.wYear;
    out->wWeekday = st.wDayOfWeek;
    out->wHour = st.wHour;
    out->wMinute = st.wMinute;
    out->wSecond = st.wSecond;
    out->wJulian = (uint16_t)CalDayOfYear({st.wYear, st.wMonth, st.wDay}, kLeapRule);
} catch (...) {
    ExportFailed();
}

TQDRW_API void WINAPI ShiftDateTimeFnV(DateTimeSt *dt, INT16 n, BYTE mode)
try {
    // With no shift, Recompute is not run and the record is left exactly as it was.
    if (!dt || n == 0) return;
    const int year = (int16_t)dt->wYear;
    switch (mode) {
    case SHIFT_MONTHS: {
        CalDateSt to = CalAddMonths(DateOf(dt), n, kLeapRule);
        // The truncated carry guards the upper limit; a year below 0 is
        // refused as well.
        int carryYear = year + (n + (int)dt->wMonth) / 12;
        if (carryYear > DATETIME_YEAR_MAX || carryYear < 0 || to.year < 0) SetLastDay(dt);
        else SetDate(dt, to);
        break;
    }
    case SHIFT_YEARS:
        // For example, year 5 with n=-6 gives -1 and falls back to the last day.
        if (year + n > DATETIME_YEAR_MAX || year + n < 0) SetLastDay(dt);
        else SetDate(dt, CalAddYears(DateOf(dt), n, kLeapRule));
        break;
    case SHIFT_HOURS: {
        int days;
        // CalAddHours gives the new hour and writes the whole days carried into days; with no
        // carry, the date, weekday and day of the year stay as they were.
        dt->wHour = (uint16_t)CalAddHours(dt->wHour, n, &days);
        if (days == 0) return;
        AddDays(dt, days);
        break;
    }
    default:
        // Any other mode shifts the date by n days.
        AddDays(dt, n);
        break;
    }
    Recompute(dt);
} catch (...) {
    ExportFailed();
}
