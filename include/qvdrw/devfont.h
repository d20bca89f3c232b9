/* Roman device fonts drawn as the printer prints them: the font a text item
 * names ('#' and a directory name of "TQ5000.FNT"), measuring and drawing
 * its glyphs, and the helpers of kanji device-font glyphs. */
#pragma once
#include "api.h"
#include "../devfont.h"
#include "../itembody.h"

/* Fonts of the file that a face can select. */
#define QVDEV_SELECTABLE_FONTS 14

/* Opens "TQ5000.FNT" of [System Data] DevFontPath and selects the font the
 * face names among the first 14 directory entries; the item's direction
 * (bit 7: fixed pitch), reverse flag (TXF_BACKGROUND) and percentages apply
 * to the following measurements and glyphs. 0 or -1 (then nothing is open
 * and nothing measures or draws). */
QVDRW_API short WINAPI OpenDeviceFontFnSW(const TextItemSt *item);
QVDRW_API void WINAPI CloseDeviceFontFnV(void);
/* (height << 16) | width in dots, before the display rate, of count bytes
 * of text; 0 when nothing is open or the file cannot be read. */
QVDRW_API DWORD WINAPI GetDevTextSizeFnDW(const BYTE *text, WORD count);
/* Draws one character with its top-left reference at (x, y) in dots. */
QVDRW_API void WINAPI OutputDevTextFnV(HDC dc, int x, int y, WORD character, const TextItemSt *item);

/* Turns a glyph (height rows of ceil(glyphWidth / 8) bytes, 1 = black) by
 * direction quarter turns counter-clockwise into a bitmap width dots wide
 * before the turn, rows padded to 16 bits: inverted with the rest all 1,
 * or under the open font's reverse flag as it is with the rest all 0. */
QVDRW_API void WINAPI RotateFontFnV(WORD width, WORD height, WORD glyphWidth, const BYTE *src, BYTE *dst,
                                    BYTE direction);
/* Shift-JIS to JIS X 0208. */
QVDRW_API WORD WINAPI SJisToJisFnUW(WORD code);
/* Address of a kanji glyph in the open kanji font, counted from offset 64
 * as the row starts are (KjFontFile); 0 for none. Vertical writing
 * (TXF_VERTICAL) takes the vertical forms of the standard layout. */
QVDRW_API DWORD WINAPI CalExtKanjiAdrFnUL(WORD jis, const TextItemSt *item);
/* Unpacks a kanji glyph by its header's method into dst, which holds
 * ceil(w / 8) x ceil(h / 8) x 8 bytes. */
QVDRW_API void WINAPI ExpandFontDataFnV(const KjGlyphHeaderSt *header, const BYTE *packed, BYTE *dst);
