/* QvCalc.dll: arithmetic on a text, for the calculation items of the print
 * engine.
 *
 * TextCal reads the whole text as one expression of this grammar (blanks
 * and tabs may stand between any two tokens):
 *
 *     expression := term { ("+" | "-") term }
 *     term       := factor { ("*" | "/") factor }
 *     factor     := ("+" | "-") factor | "(" expression ")" | number
 *     number     := digits [ "." [ digits ] ] | "." digits
 *
 * Operators of one level apply from left to right; "*" and "/" bind tighter
 * than "+" and "-"; a sign binds tighter than both. Numbers are decimal
 * without an exponent. Arithmetic is in doubles.
 *
 * Returns non-zero with the value in *out when the text is a valid
 * expression; 0 (and *out = 0) for an empty or malformed text, a division
 * by zero, a result that is not finite, parentheses nested deeper than
 * QVCALC_DEPTH_MAX, or a text longer than QVCALC_TEXT_MAX bytes. */
#pragma once
#include <windows.h>

#ifdef QVCALC_BUILDING
#define QVCALC_API __declspec(dllexport)
#else
#define QVCALC_API __declspec(dllimport)
#endif

#define QVCALC_DEPTH_MAX 64
#define QVCALC_TEXT_MAX  4096

#ifdef __cplusplus
extern "C" {
#endif
QVCALC_API int WINAPI TextCal(const char *text, double *out);
#ifdef __cplusplus
}
#endif
