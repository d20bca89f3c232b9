// Value formatting: fixed-length layouts of item values, number bases,
// half- and full-width forms and date reading. Plain functions on
// Shift-JIS byte strings; none keeps state.
//
// A layout routine writes into a destination of n + 1 bytes: at most n
// characters and a terminating zero at position n or earlier ("zero-filled
// to n": every byte from the end of the text up to n is 0). Source and
// destination may be the same buffer.
#pragma once
#include <stdint.h>
#include "timestr.h"

void FillCharFnV(char *dst, char c, int n);
// Exactly n bytes of src (cut by bytes) and a zero at n; nothing when dst is
// null. Bytes after the end of a shorter src are zeros.
void CopyNFnV(char *dst, const char *src, int n);
// A number right-justified in n with '0' after its sign (- + \x5C #).
void ZeroPadFnV(char *dst, const char *src, int n);
// A number without its leading zeros (one 0 stays), after its sign.
void ZeroPadNulFnV(char *dst, const char *src, int n);
// Leading half- and full-width blanks removed, the first n bytes kept.
void TrimLeftPadFnV(char *dst, const char *src, int n);
// Trailing blanks removed; a longer rest keeps its last n bytes.
void TrimRightFnV(char *dst, const char *src, int n);
// A shorter src after n - m spaces; a longer one's first n bytes.
void RightJustifyFnV(char *dst, const char *src, int n);
// A shorter src before n - m spaces; a longer one's last n bytes.
void LeftJustifyFnV(char *dst, const char *src, int n);
// The integer part grouped by the user locale's thousands separator, the
// decimal part after it; spaces up to n. An empty integer part writes
// nothing.
void AddThousandSepFnV(char *dst, const char *src, int n);
// Leading spaces skipped, thousands separators dropped.
void DelThousandSepFnV(char *dst, const char *src, int n);

// floor(x) in upper-case hexadecimal into buf of size bytes: "0" for 0, the
// empty text for a negative value, and also for one whose digits do not fit
// (a large double has over 250 of them) or that is not finite.
char *DblToHexFnPCH(double x, char *buf, int size);
// Value of the leading hexadecimal digits; 0 for none.
double HexToDblFnD(const char *text);
// v in base 36 (0-9, A-Z); the empty text when it does not fit in size.
char *ToBase36FnPCH(uint32_t v, char *buf, int size);
// Leading base-36 digits (a-z as A-Z), wrapping at 32 bits.
uint32_t FromBase36FnI(const char *text);

// Double-byte characters in their half-width form where there is one.
void ToHalfWidthFnV(char *dst, const char *src, int n);
// Single bytes in their full-width form where there is one; filled up to n
// with half-width spaces.
void ToFullWidthFnV(char *dst, const char *src, int n);

BOOL IsLeapYearFnBL(int year);
// 1970 to 2037, a month 1 to 12 and a day of that month.
BOOL IsValidDateFnBL(const DateTimeSt *date);

// Date orders and separator kinds of the date reading.
#define DATE_ORDER_YMD 0
#define DATE_ORDER_MDY 1
#define DATE_ORDER_DMY 2
#define DATE_SEP_NONE   0   // six or eight digits
#define DATE_SEP_SLASH  1
#define DATE_SEP_DASH   2
#define DATE_SEP_DOT    3
#define DATE_SEP_SPACE  4
#define DATE_SEP_KANJI  5   // year, month and day marks
#define DATE_YEAR_WESTERN 1 // any other form: years of the era that began in 1989

// Reads a date typed in one of the orders and notations into day, month,
// year; weekday, hour, minute and second become 0 (the last field of the
// record is left alone). 0, -1 text not readable, -3 order or separator
// kind not defined. The caller checks the date with IsValidDateFnBL.
int16_t ParseDateFnSW(DateTimeSt *date, const char *text, int order, int sepKind, int yearForm, int kanji);
// Separator kinds 1 to 4: 0, -1, -2 order not defined.
int16_t ParseSeparatedDateFnSW(DateTimeSt *date, const char *text, int order, int sepKind);
// Separator kind 5: 0 or -1.
int16_t ParseKanjiDateFnSW(DateTimeSt *date, const char *text, int kanji);
// 0 when the three two-byte marks at p1 < p2 < p3 are a character apart.
int16_t CheckKanjiGapsFnSW(int p1, int p2, int p3);
// Kanji numerals turned into digits (out takes strlen(text) + 1 bytes);
// 1 when at least one numeral was found.
int KanjiToDigitsFnI(const char *text, char *out);
