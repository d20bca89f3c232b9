// Date and time strings: the expansion of date templates in a character
// set, the longest text a template can give, the local clock, shifts of a
// date and time in the Gregorian calendar, and kanji numerals. The calendar
// itself is the one both renderers share (calendar.h).
//
// Callers size their buffers by GetTimeStrLenFnUW, so every field writes at
// most the bytes that function counts for it: digit fields keep their
// digits, texts from the utility library and the settings file are cut at
// a character boundary, and a lead byte is never paired with an ESC.
#include "qvdrw_internal.h"
#include "calendar.h"
#include <stdio.h>
#include <string.h>

namespace {

// Dates are shifted, and their weekdays counted, in the Gregorian
// calendar; the era year of a year before the era's base year counts on
// modulo 100.
const LeapRule kLeapRule = LEAP_GREGORIAN;
const EraBeforeBase kEraBefore = ERA_BEFORE_BASE_WRAPS;

// The morning and afternoon marks and the era name are counted 7 bytes by
// GetTimeStrLenFnUW; no text is counted above 0x7FFF bytes.
const BYTE kMarkMax = 7, kEraMax = 7;
const WORD kTimeStrMax = 0x7FFF;

bool MonthValid(const DateTimeSt *dt) { return dt->wMonth >= 1 && dt->wMonth <= 12; }

// A lead byte pairs with the byte after it unless that is missing or an
// ESC (which is never a trail byte): the expansion and the length measure
// then always meet the same field codes.
bool PairsWithNext(const BYTE *text, size_t i, size_t len, bool lead)
{
    return lead && i + 1 < len && text[i + 1] != TIMESTR_ESC;
}

// Bytes of text that fit in max bytes without splitting a character; a
// text that fits is kept whole.
size_t CharacterCut(const char *text, size_t max, UINT charset)
{
    if (strlen(text) <= max) return strlen(text);
    size_t n = 0;
    while (text[n]) {
        size_t step = 1;
        if (iskanjiex((BYTE)text[n], charset)) {
            // A lead byte without its trail byte goes too.
            if (!text[n + 1]) break;
            step = 2;
        }
        if (n + step > max) break;
        n += step;
    }
    return n;
}

// Output that never passes its limit: a piece that would is left out and
// ends the expansion.
struct Output {
    char *out;
    size_t at, limit;
    bool full;
    void Put(const char *bytes, size_t n)
    {
        if (full || at + n > limit) {
            full = true;
            return;
        }
        memcpy(out + at, bytes, n);
        at += n;
    }
    void Put(const char *text) { Put(text, strlen(text)); }
};

// The texts of a character set that the fields use.
struct DateTexts {
    UINT charset;
    char numerals[QV_NUMERALS_SIZE + 2];
    char weekdays[QV_WEEKDAYS_SIZE + 2];
    char am[kMarkMax + 1], pm[kMarkMax + 1];
    char era[QV_ERA_SIZE];
};

void LoadNumerals(DateTexts &t)
{
    memset(t.numerals, 0, sizeof t.numerals);
    QvGetConstStringEx(CONST_STRING_NUMERALS, t.numerals, QV_NUMERALS_SIZE, t.charset);
}

// A morning or afternoon mark: read as 16-bit units up to a zero unit, then
// cut to its field's length.
void LoadMark(char *mark, BYTE index, UINT charset)
{
    char raw[QV_MARK_SIZE + 2] = {};
    GetSpecialStringExFnSW(raw, QV_MARK_SIZE, index, charset);
    size_t n = 0;
    while (n + 1 < QV_MARK_SIZE && (raw[n] || raw[n + 1])) n += 2;
    raw[n] = '\0';
    size_t keep = CharacterCut(raw, kMarkMax, charset);
    memcpy(mark, raw, keep);
    mark[keep] = '\0';
}

void LoadTexts(DateTexts &t, UINT charset)
{
    t.charset = charset;
    LoadNumerals(t);
    memset(t.weekdays, 0, sizeof t.weekdays);
    GetSpecialStringExFnSW(t.weekdays, QV_WEEKDAYS_SIZE, STATIC_TEXT_WEEKDAYS, charset);
    LoadMark(t.am, STATIC_TEXT_AM, charset);
    LoadMark(t.pm, STATIC_TEXT_PM, charset);

    char defaultEra[QV_ERA_SIZE + 2] = {};
    GetSpecialStringExFnSW(defaultEra, QV_ERA_SIZE, STATIC_TEXT_ERA_NAME, charset);
    // Read whole, then cut to its 7 bytes without splitting a character.
    char era[64] = {};
    GetPrivateProfileStringA(QV_ERA_SECTION, QV_ERA_KEY, defaultEra, era, sizeof era, ZOLGetIniFileName());
    size_t keep = CharacterCut(era, kEraMax, charset);
    memcpy(t.era, era, keep);
    t.era[keep] = '\0';
}

// Numeral d (0-9) or the tens character (10): two bytes, fewer when the
// table is short.
void PutNumeral(Output &o, const DateTexts &t, int d)
{
    const char *p = t.numerals + 2 * d;
    o.Put(p, p[0] ? (p[1] ? 2 : 1) : 0);
}

// The tens form of a two-digit text, or the digits one by one; atSign
// writes the numeral for 0 before a single digit. Bytes that are no digit
// write nothing.
void PutKanjiDigits(Output &o, const DateTexts &t, const char *digits, bool atSign)
{
    size_t n = strlen(digits);
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    if (n == 2 && digit(digits[0]) >= 0 && digit(digits[1]) >= 0) {
        int numerals[3];
        int count = CalTensForm(digit(digits[0]) * 10 + digit(digits[1]), atSign, numerals);
        for (int i = 0; i < count; i++) PutNumeral(o, t, numerals[i]);
        return;
    }
    for (size_t i = 0; i < n; i++)
        if (digit(digits[i]) >= 0) PutNumeral(o, t, digit(digits[i]));
}

// A two-digit text without a leading 0.
const char *NoZero(const char *two) { return two[0] == '0' && two[1] ? two + 1 : two; }

WORD XferDigits(char *out, const char *digits, UINT charset, bool atSign)
{
    if (!out) return 0;
    out[0] = '\0';
    if (!digits) return 0;
    DateTexts t;
    t.charset = charset;
    LoadNumerals(t);
    Output o = {out, 0, kTimeStrMax, false};
    PutKanjiDigits(o, t, digits, atSign);
    out[o.at] = '\0';
    return (WORD)o.at;
}

// Whether the template holds a morning/afternoon field (ESC and V to Z).
bool HasAmPmField(const BYTE *text, size_t len, UINT charset)
{
    for (size_t i = 0; i < len;) {
        if (text[i] == TIMESTR_ESC) {
            if (i + 1 < len && text[i + 1] >= TF_AMPM_KANJI && text[i + 1] <= TF_AMPM_LOWER) return true;
            i += 2;
        } else {
            i += PairsWithNext(text, i, len, iskanjiex(text[i], charset)) ? 2 : 1;
        }
    }
    return false;
}

} // namespace

QVDRW_API WORD WINAPI GetTimeStringExFnUW(char *out, DateTimeSt dt, const TimeStrTemplate *tmpl,
                                          const BYTE *charsetIn)
try {
    if (!out) return 0;
    out[0] = '\0';
    if (!tmpl || tmpl->wLength < 3) return 0;
    UINT charset = charsetIn ? *charsetIn : GetSystemCharset();
    const BYTE *text = TIMESTR_TEXT_C(tmpl);
    const size_t len = (size_t)tmpl->wLength - TIMESTR_HEAD_SIZE;

    DateTexts t;
    LoadTexts(t, charset);
    int hour = dt.wHour;
    bool afternoon = false;
    if (HasAmPmField(text, len, charset) && hour > 11) {
        afternoon = true;
        hour -= 12;
    }

    // The digit texts, each of its own length whatever the record holds.
    char year[8], year2[4], era[4], month[4], day[4], hh[4], minute[4], second[4];
    snprintf(year, sizeof year, "%04u", dt.wYear % 10000u);
    memcpy(year2, year + 2, 3);
    snprintf(era, sizeof era, "%02d", CalEraYear(dt.wYear, (int)GetBaseYear(charset), kEraBefore));
    snprintf(month, sizeof month, "%02u", dt.wMonth % 100u);
    snprintf(day, sizeof day, "%02u", dt.wDay % 100u);
    snprintf(hh, sizeof hh, "%02u", (unsigned)hour % 100u);
    snprintf(minute, sizeof minute, "%02u", dt.wMinute % 100u);
    snprintf(second, sizeof second, "%02u", dt.wSecond % 100u);
    const bool monthOk = MonthValid(&dt), weekdayOk = dt.wWeekday <= 6;
    const int m = dt.wMonth - 1, wd = dt.wWeekday;

    Output o = {out, 0, kTimeStrMax, false};
    for (size_t i = 0; i < len && !o.full;) {
        BYTE c = text[i];
        if (c != TIMESTR_ESC) {
            size_t n = PairsWithNext(text, i, len, iskanjiex(c, charset)) ? 2 : 1;
            o.Put((const char *)text + i, n);
            i += n;
            continue;
        }
        if (i + 1 >= len) break;  // an escape without its code
        BYTE code = text[i + 1];
        i += 2;
        switch (code) {
        case TF_YEAR4: o.Put(year); break;
        case TF_YEAR2_Z: o.Put(strcmp(year2, "00") == 0 ? year2 : NoZero(year2)); break;
        case TF_YEAR2: o.Put(year2); break;
        case TF_ERA_YEAR_Z: o.Put(NoZero(era)); break;
        case TF_ERA_YEAR: o.Put(era); break;
        case TF_YEAR4_KANJI: PutKanjiDigits(o, t, year, false); break;
        case TF_YEAR2_KANJI: PutKanjiDigits(o, t, year2, false); break;
        case TF_ERA_YEAR_KANJI: PutKanjiDigits(o, t, era, false); break;
        case TF_MONTH_Z: o.Put(NoZero(month)); break;
        case TF_MONTH: o.Put(month); break;
        case TF_YEAR2_KANJI0: PutKanjiDigits(o, t, year2, true); break;
        case TF_MONTH_NAME: if (monthOk) o.Put(CalMonthNames[m]); break;
        case TF_MONTH_ABBR: if (monthOk) o.Put(CalMonthAbbreviations[m]); break;
        case TF_MONTH_CODE: if (monthOk) o.Put(CalMonthCodes[m]); break;
        case TF_MONTH_KANJI: PutKanjiDigits(o, t, month, false); break;
        case TF_DAY_Z: o.Put(NoZero(day)); break;
        case TF_DAY: o.Put(day); break;
        case TF_DAY_ORDINAL: {
            o.Put(NoZero(day));
            o.Put(CalDayOrdinalSuffix(dt.wDay % 100));
            break;
        }
        case TF_DAY_KANJI: PutKanjiDigits(o, t, day, false); break;
        case TF_WEEKDAY_NAME: if (weekdayOk) o.Put(CalWeekdayNames[wd]); break;
        case TF_WEEKDAY_ABBR: if (weekdayOk) o.Put(CalWeekdayAbbreviations[wd]); break;
        case TF_WEEKDAY_KANJI:
            if (weekdayOk) {
                const char *p = t.weekdays + 2 * wd;
                o.Put(p, p[0] ? (p[1] ? 2 : 1) : 0);
            }
            break;
        case TF_HOUR_Z: o.Put(NoZero(hh)); break;
        case TF_HOUR: o.Put(hh); break;
        case TF_HOUR_KANJI: PutKanjiDigits(o, t, hh, false); break;
        case TF_MINUTE_Z: o.Put(NoZero(minute)); break;
        case TF_MINUTE: o.Put(minute); break;
        case TF_MINUTE_KANJI: PutKanjiDigits(o, t, minute, false); break;
        case TF_SECOND_Z: o.Put(NoZero(second)); break;
        case TF_SECOND: o.Put(second); break;
        case TF_SECOND_KANJI: PutKanjiDigits(o, t, second, false); break;
        case TF_AMPM_KANJI: o.Put(afternoon ? t.pm : t.am); break;
        case TF_AMPM_DOTTED: o.Put(afternoon ? "P.M." : "A.M."); break;
        case TF_AMPM_DOTTED_LOWER: o.Put(afternoon ? "p.m." : "a.m."); break;
        case TF_AMPM: o.Put(afternoon ? "PM" : "AM"); break;
        case TF_AMPM_LOWER: o.Put(afternoon ? "pm" : "am"); break;
        case TF_ERA_NAME: o.Put(t.era); break;
        case TF_HOUR_SPACE: {
            char two[3] = {hh[0] == '0' ? ' ' : hh[0], hh[1], '\0'};
            o.Put(two);
            break;
        }
        default: break;  // codes without a field write nothing
        }
    }
    out[o.at] = '\0';
    return (WORD)o.at;
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI GetTimeStringFnUW(char *out, DateTimeSt dt, const TimeStrTemplate *tmpl, BYTE charset)
try {
    return GetTimeStringExFnUW(out, dt, tmpl, &charset);
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI GetTimeStrLenFnUW(const TimeStrTemplate *tmpl)
try {
    if (!tmpl || tmpl->wLength < 3) return 0;
    const UINT charset = GetSystemCharset();
    const BYTE *text = TIMESTR_TEXT_C(tmpl);
    const size_t len = (size_t)tmpl->wLength - TIMESTR_HEAD_SIZE;
    size_t total = 0;
    bool wide = false;
    for (size_t i = 0; i < len;) {
        BYTE c = text[i];
        if (c == TIMESTR_ESC && i + 1 < len) {
            BYTE code = text[i + 1];
            i += 2;
            switch (code) {
            case '0': case 'G': case 'W': case 'X': total += 4; break;
            case '5': total += 8; wide = true; break;
            case '6': case '@': case 'D': case 'V': case '[': total += 7; wide = true; break;
            case '7': case 'H': case 'O': case 'R': case 'U': total += 6; wide = true; break;
            case 'A': case 'J': total += 9; break;
            case 'B': case 'K': total += 3; break;
            case 'L': total += 2; wide = true; break;
            default:
                if (code < '0' || code > '\\' || (code >= ':' && code <= '?') || code == 'I') break;
                total += 2;
                break;
            }
        } else if (PairsWithNext(text, i, len, iskanjiex(c, charset))) {
            total += 2;
            wide = true;
            i += 2;
        } else {
            total += 1;
            i += 1;
        }
    }
    // The expansion stops at the same limit.
    if (total > kTimeStrMax) total = kTimeStrMax;
    return (WORD)(total | (wide ? QV_TIMESTR_DOUBLE_BYTE : 0));
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI XferDigitToKanjiExFnUW(char *out, const char *digits, BYTE charset)
try {
    return XferDigits(out, digits, charset, false);
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI XferDigitToKanjiFnExUW(char *out, const char *digits, BYTE charset)
try {
    return XferDigits(out, digits, charset, true);
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI XferDigitToKanjiFnUW(char *out, const char *digits)
try {
    return XferDigits(out, digits, GetSystemCharset(), false);
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API void WINAPI GetRealTimeFnV(DateTimeSt *dt)
try {
    if (!dt) return;
    SYSTEMTIME st;
    GetLocalTime(&st);
    dt->wDay = st.wDay;
    dt->wMonth = st.wMonth;
    dt->wYear = st.wYear;
    dt->wWeekday = st.wDayOfWeek;
    dt->wHour = st.wHour;
    dt->wMinute = st.wMinute;
    dt->wSecond = st.wSecond;
} catch (...) {
    ExportFailed();
}

namespace {

CalDateSt DateOf(const DateTimeSt *dt) { return {dt->wYear, dt->wMonth, dt->wDay}; }

void SetDate(DateTimeSt *dt, CalDateSt d)
{
    dt->wYear = (uint16_t)d.year;
    dt->wMonth = (uint16_t)d.month;
    dt->wDay = (uint16_t)d.day;
}

void SetLastDay(DateTimeSt *dt) { SetDate(dt, {DATETIME_YEAR_MAX, 12, 31}); }

} // namespace

QVDRW_API void WINAPI ShiftDateTimeFnV(DateTimeSt *dt, short n, BYTE mode)
try {
    if (!dt || n == 0) return;
    switch (mode) {
    case SHIFT_MONTHS:
    case SHIFT_YEARS: {
        CalDateSt to = mode == SHIFT_MONTHS ? CalAddMonths(DateOf(dt), n, kLeapRule)
                                            : CalAddYears(DateOf(dt), n, kLeapRule);
        if (to.year < 0 || to.year > DATETIME_YEAR_MAX) {
            SetLastDay(dt);
            return;
        }
        SetDate(dt, to);
        break;
    }
    case SHIFT_HOURS: {
        int carry;
        dt->wHour = (uint16_t)CalAddHours(dt->wHour, n, &carry);
        if (carry == 0) return;
        // A month outside 1 to 12 has no day of the year: the date stays.
        if (!MonthValid(dt)) return;
        SetDate(dt, CalAddDays(DateOf(dt), carry, kLeapRule));
        break;
    }
    default:
        if (!MonthValid(dt)) return;
        SetDate(dt, CalAddDays(DateOf(dt), n, kLeapRule));
        break;
    }
    if (MonthValid(dt)) dt->wWeekday = (uint16_t)CalWeekday(DateOf(dt), kLeapRule);
} catch (...) {
    ExportFailed();
}
