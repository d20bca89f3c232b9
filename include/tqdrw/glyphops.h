/* Glyph operations on the open device font: string extents, quarter turns
 * of glyph bitmaps, the outline kanji drawn with Windows fonts, the copy of
 * a glyph to a device context, and Shift-JIS to JIS codes. */
#pragma once
#include "api.h"
#include <stddef.h>
#include "strtag.h"
#include "../itembody.h"

/* Size of the outline kanji cell and the largest glyph bitmap. */
#define OUTLINE_CELL        32
#define GLYPH_BYTES_MAX     16384

#pragma pack(push, 1)
/* Placement of a glyph as the rasterisers keep it; DrawTQ5BitImageFnV reads
 * only the size in the third word. */
typedef struct GlyphPlaceSt {
    uint32_t adwReserved0[2];  /*  0 */
    int16_t  sWidth;           /*  8 dots */
    int16_t  sHeight;          /* 10 dots */
    uint32_t adwReserved12[13];/* 12 */
} GlyphPlaceSt;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(GlyphPlaceSt) == 64, "GlyphPlaceSt size");
static_assert(offsetof(GlyphPlaceSt, sWidth) == 8, "sWidth");
#endif

/* (height << 16) | width in dots of len bytes in the open device font,
 * scaled by the item's rates. */
TQDRW_API DWORD WINAPI GetDevTextSizeFnDW(const TextItemSt *item, const BYTE *text, WORD len, const StrInfoSt *info);
/* The same unscaled, by the measure of the TQ3K family; *state becomes 1
 * when the text itself was measured. */
TQDRW_API DWORD WINAPI GetTQ3KDevTextSizeFnDW(const TextItemSt *item, const BYTE *text, WORD len,
                                              const StrInfoSt *info, WORD *state, BOOL perGlyph);
/* Turns a glyph (rows lines of ceil(width / 8) bytes, 1 = black) by turn
 * quarter turns into out (lines padded to 16 bits); setBits: 1 = black in
 * the output, else 0 = black. 0 or -1. */
TQDRW_API short WINAPI RotateFontFnV(WORD outWidth, WORD rows, WORD width, const BYTE *src, INT32 srcSize,
                                     BYTE *out, INT32 outCapacity, BYTE turn, BOOL setBits);
/* The glyph of an outline kanji font (numbers 0 and 1) drawn with the
 * Windows font selected into dc; 0, or -1 when the cell does not fit. */
TQDRW_API INT32 WINAPI CalTQ3KOutLineFontFnPUL(HDC dc, BYTE *out, WORD code, BYTE fontNumber, TextItemSt *item,
                                               DWORD reserved);
TQDRW_API INT32 WINAPI GetTQ3KOutLineFontFnPBL(HDC dc, BYTE *out, WORD code, BYTE fontNumber, TextItemSt *item);
/* Copies a 1-bit glyph (16-bit padded lines, 1 = black) to (0, 0) of dc. */
TQDRW_API void WINAPI DrawTQ5BitImageFnV(HDC dc, GlyphPlaceSt place, BYTE invert, const BYTE *bits);
TQDRW_API WORD WINAPI SJisToJisFnUW(WORD code);
