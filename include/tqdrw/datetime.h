/* Date and time strings: expansion of a date template (timestr.h), its
 * display length, the local clock, shifting a date and time, and kanji
 * numerals. The printer server compiles the same operations into its own
 * program. */
#pragma once
#include "api.h"
#include "../timestr.h"

/* Expands the template into out, zero-terminated; returns the bytes written
 * without the terminator. out must hold TIMESTR_OUT_SIZE of the template's
 * text length. zeroFlag 1 writes a leading zero of the kanji era year. */
TQDRW_API WORD WINAPI GetTimeStringFnUW(char *out, DateTimeEraSt dt, const TimeStrTemplate *tmpl,
                                        INT32 zeroFlag);
/* Character cells of the expansion; 2 x cells | 0x8000 when it may hold
 * double-byte characters. */
TQDRW_API WORD WINAPI GetTimeStrLenFnUW(const TimeStrTemplate *tmpl);
TQDRW_API void WINAPI GetRealTimeFnV(DateTimeSt *out);
/* Adds n months, years, hours or days (SHIFT_ modes) in the Gregorian
 * calendar; the weekday and the day of the year follow the new date. */
TQDRW_API void WINAPI ShiftDateTimeFnV(DateTimeSt *dt, INT16 n, BYTE mode);

/* Digit strings to kanji numerals (two bytes each, high byte first),
 * followed by a two-byte zero; the result is the bytes written without it.
 * Two digits take the tens form, other lengths go digit by digit; a string
 * holding anything but digits writes nothing. */
TQDRW_API WORD WINAPI XferDigitToKanjiFnUW(char *out, const char *digits);
/* The tens form; flag 1 writes a leading zero as the kanji zero. */
TQDRW_API WORD WINAPI XferDigitToKanjiYearFnUW(char *out, const char *digits, BYTE flag);
/* The tens form with a leading zero always written. */
TQDRW_API WORD WINAPI XferDigitToKanjiFnExUW(char *out, const char *digits);
/* The hundreds form of a value 0-999; no terminating zero. */
TQDRW_API WORD WINAPI XferDigitToKanjiExtFnUW(char *out, const char *digits);
