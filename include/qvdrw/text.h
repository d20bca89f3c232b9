/* Text items of the labeller-side renderer: inline style tags, the length
 * of a tagged text and the line-breaking rule of half-width characters.
 *
 * Tags inside a text: ^B bold, ^I italic, ^U underline, ^H raised small
 * characters, ^F lowered small characters (each toggles), ^R a line break
 * before the next character, ^^ one caret. A caret before any other byte
 * is text. */
#pragma once
#include "api.h"
#include "../itembody.h"

/* Code of GetErrorCodeFnUW when a text item's font cannot be opened or made
 * (a '#' face that is no font of the printer's font file, or a TrueType
 * font GDI refuses). */
#define QVERR_TEXT_FONT 40031

/* Draws a text item (x, y in 0.1 mm) into dc: tags, lines by count, marks or
 * width, the block and each line placed in the item's box, turned by its
 * direction. sizeFromText: without a characters-per-line count the box is
 * measured from the text, else from the declared length; entryFlags is the
 * format item's flag word (0x20: the length counts full-width cells; 0x20
 * or 0x40: no word wrap). On return x, y hold the anchor and w, h the
 * signed extent in dots; 0, or -1 with QVERR_TEXT_FONT (nothing drawn,
 * w = h = 0), or -1 with QVERR_NO_MEMORY when memory fails part way. An
 * empty text returns 0 with x, y untouched. */
QVDRW_API short WINAPI DrawStringFnSW(HDC dc, TextItemSt *item, const char *text, int sizeFromText,
                                      DWORD entryFlags);
/* One line of at most length bytes into the box (x, y, w, h in dots) with
 * the font already made; every field changed is restored. 0, or -1 with
 * QVERR_NO_MEMORY. */
QVDRW_API short WINAPI DrawLineStringFnSW(HDC dc, TextItemSt *item, const char *text);
/* The text argument of GetStringSizeFnDW for one full-width cell (NULL: one
 * half-width cell). */
#define TEXT_FULL_WIDTH_CELL ((const char *)1)
/* (height << 16) | width in dots (exchanged for odd directions) of a text,
 * or of the declared cells with rows lines. useMeasureFont: measured with a
 * 20-unit font of the face and scaled to the item's size (cells only so);
 * else with the font selected into dc. 0 when no font can be made. */
QVDRW_API DWORD WINAPI GetStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, int useMeasureFont, int rows);
/* The same for a '#' face from the open device font: text a string, or 0,
 * 1, 2 for the declared cells of proportional, full-width and fixed cells. */
QVDRW_API DWORD WINAPI GetTQStringSizeFnDW(HDC dc, TextItemSt *item, const char *text);
/* Opens the device font of a '#' face, or makes and selects the record's
 * TrueType font; 0 or -1. */
QVDRW_API short WINAPI CreateUserFontFnSW(HDC dc, TextItemSt *item);
/* Selects the displaced font back and deletes the made one; closes the
 * device font when no TrueType font was made. */
QVDRW_API void WINAPI DeleteUserFontFnV(HDC dc);

/* Bytes of the text once its tags are stripped: a tag counts 0, a doubled
 * caret 1, any other caret 1. */
QVDRW_API WORD WINAPI GetTagStringLengthFnUW(const char *text);
/* TRUE when line-breaking rules are on ([System Data] DoReturn, default 1,
 * read once) and the half-width character ch may not begin a line: a blank,
 * a double quote or one of ! ' ) , . ; > ? ]. */
QVDRW_API BOOL WINAPI IsNoReturnCharFnBL(int ch);
/* Forgets the DoReturn value read, so that the next rule test reads the
 * settings file again. */
QVDRW_API void WINAPI ChangeReturnCharFlagFnV(void);
