/* Text items in device fonts: drawing a whole item, its size in dots, and
 * the device font that the item names. */
#pragma once
#include "api.h"
#include "strtag.h"
#include "../itembody.h"

/* Pad kinds of DrawStringFnSW. */
#define TEXT_PAD_BLANKS      0   /* half-width blanks */
#define TEXT_PAD_FULLWIDTH   1   /* full-width blanks; the text may hold tags */
#define TEXT_PAD_FIXED_CELLS 2   /* half-width blanks, fixed-cell roman glyphs */

/* Draws the item's text at its anchor; the text buffer is changed in place
 * and must hold the item's length plus a terminator. 0 (also when nothing
 * is drawn) or -1. */
TQDRW_API short WINAPI DrawStringFnSW(HDC dc, TextItemSt *item, char *text, BOOL sizeFromText, short padKind,
                                      BOOL digitsOnly, short *printerType);
/* Size of the text as drawn: width in the low word, height in the high word
 * (swapped for directions 1 and 3). A text of 0, 1 or 2 measures the
 * declared length. */
TQDRW_API DWORD WINAPI GetStringSizeExFnDW(HDC dc, TextItemSt *item, const char *text, StrInfoSt *info,
                                           BOOL fixedCell);
TQDRW_API DWORD WINAPI GetStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, BOOL fixedCell);
/* Opens the item's device font and remembers the result; 0 or -1. */
TQDRW_API short WINAPI CreateUserFontFnSW(HDC dc, TextItemSt *item, short *printerType, BOOL tolerant);
/* Closes the device font when the last CreateUserFontFnSW opened it. */
TQDRW_API void WINAPI DeleteUserFontFnV(HDC dc);
