/* The printers' device-font rasterisers and the glyph output of the line
 * drawer: kanji and roman text items laid out in their box the way the
 * TQ3K-family printers do it, and one glyph of the open device font put on a
 * device context. */
#pragma once
#include "api.h"
#include "strtag.h"
#include "../itembody.h"

/* Lays out and draws a kanji text item (text of the item's length) into the
 * page raster and copies the item's rectangle to (0, 0) of dc. 0 when done
 * or when there is nothing to draw, -1 for a font number out of the table or
 * a glyph that does not fit. reverseTag: the text holds a ^X pair. */
TQDRW_API short WINAPI DrawKanjiStrFnSW(HDC dc, TextItemSt *item, char *text, short *printerType, BOOL reverseTag);
/* The same for a roman text item in the open roman font; numeric: only the
 * bytes of the numeric set are drawn. */
TQDRW_API short WINAPI DrawRomanStrFnSW(HDC dc, TextItemSt *item, char *text, BOOL numeric, short *printerType,
                                        BOOL reverseTag);
/* Puts the glyph of code (>= 0x8000: Shift-JIS double-byte) of the open
 * device font with its cell origin at (x, y) of dc, scaled, turned and
 * reversed as the open font's state and the tag word at info's index say.
 * 0, or -1 when the glyph cannot be produced. */
TQDRW_API short WINAPI OutputDevTextFnV(HDC dc, short x, short y, DWORD code, TextItemSt *item, StrInfoSt *info);
