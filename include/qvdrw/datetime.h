/* Date and time strings of the labeller side: expansion of a date template
 * (timestr.h) in a character set, the longest text a template can give,
 * the local clock, shifts of a date and time, and kanji numerals.
 *
 * The labeller side reads and writes the first seven fields of DateTimeSt
 * (14 bytes: day to second); a record passed by value is 16 bytes with the
 * last two 0. Years follow the Gregorian calendar. */
#pragma once
#include "api.h"
#include "../timestr.h"

/* The labeller side's part of DateTimeSt. */
#define QV_DATETIME_FIELDS_SIZE 14

/* Characters of the kanji numerals (0-9 and the tens character, two bytes
 * each) and of the weekdays, from the utility library's tables. */
#define QV_NUMERALS_SIZE      24
#define QV_WEEKDAYS_SIZE      16
#define QV_MARK_SIZE          32   /* morning and afternoon marks */
#define QV_ERA_SIZE           8    /* era name: at most 7 bytes */
#define QV_ERA_SECTION        "LM-510 Setting"
#define QV_ERA_KEY            "JapaneseYear"

/* Bit 15 of GetTimeStrLenFnUW: the text may hold double-byte characters. */
#define QV_TIMESTR_DOUBLE_BYTE 0x8000

/* Expands tmpl for dt into out in the character set *charset (NULL: the
 * user interface's); returns the length of the zero-terminated text. out
 * holds (GetTimeStrLenFnUW & 0x7FFF) + 1 bytes. */
QVDRW_API WORD WINAPI GetTimeStringExFnUW(char *out, DateTimeSt dt, const TimeStrTemplate *tmpl,
                                          const BYTE *charset);
QVDRW_API WORD WINAPI GetTimeStringFnUW(char *out, DateTimeSt dt, const TimeStrTemplate *tmpl, BYTE charset);
/* The most bytes tmpl can expand to (without the terminator), with
 * QV_TIMESTR_DOUBLE_BYTE when the text can hold double-byte characters. */
QVDRW_API WORD WINAPI GetTimeStrLenFnUW(const TimeStrTemplate *tmpl);

/* Kanji numerals of a digit text, followed by one zero byte: two digits in
 * the tens form (25 two-ten-five, 10 ten, 05 five), other lengths digit by
 * digit; the bytes written without the zero. */
QVDRW_API WORD WINAPI XferDigitToKanjiExFnUW(char *out, const char *digits, BYTE charset);
/* The same with a leading 0 of two digits written as the numeral for 0. */
QVDRW_API WORD WINAPI XferDigitToKanjiFnExUW(char *out, const char *digits, BYTE charset);
/* XferDigitToKanjiExFnUW in the user interface's character set. */
QVDRW_API WORD WINAPI XferDigitToKanjiFnUW(char *out, const char *digits);

/* The local date and time into the seven fields, weekday included. */
QVDRW_API void WINAPI GetRealTimeFnV(DateTimeSt *dt);
/* Shifts the seven fields by n months (SHIFT_MONTHS), years (SHIFT_YEARS),
 * hours (SHIFT_HOURS) or days (any other mode). Months and years stop at
 * 31 December 3999 when the year would leave 0 to 3999. */
QVDRW_API void WINAPI ShiftDateTimeFnV(DateTimeSt *dt, short n, BYTE mode);
