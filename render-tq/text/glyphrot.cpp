// Quarter turns of glyph bitmaps and the copy of a glyph to a device
// context.
#include "textint.h"
#include <string.h>

TQDRW_API short WINAPI RotateFontFnV(WORD outWidth, WORD rows, WORD width, const BYTE *src, INT32 srcSize,
                                     BYTE *out, INT32 outCapacity, BYTE turn, BOOL setBits)
{
    if (outWidth >= 0x8000 || rows >= 0x8000 || width >= 0x8000 || !src || !out) return -1;
    int srcLine = (width + 7) / 8;
    if (srcSize < 0 || srcSize < rows * srcLine) return -1;
    BOOL across = turn == 1 || turn == 3;
    int outLine = across ? (rows + 15) / 16 * 2 : (outWidth + 15) / 16 * 2;
    int outLines = across ? outWidth : rows;
    if (outCapacity < 0 || (INT64)outLine * outLines > outCapacity) return -1;
    memset(out, setBits ? 0x00 : 0xFF, (size_t)outLine * outLines);
    if (turn == 0) {
        // Lines copied byte by byte: the dots past the width left out, and
        // the bytes past the output line.
        int bytes = srcLine < outLine ? srcLine : outLine;
        BYTE lastMask = (width & 7) ? (BYTE)(0xFF << (8 - (width & 7))) : 0xFF;
        for (int y = 0; y < rows; y++) {
            const BYTE *line = src + (size_t)y * srcLine;
            BYTE *dst = out + (size_t)y * outLine;
            for (int k = 0; k < bytes; k++) {
                BYTE b = k == srcLine - 1 ? (BYTE)(line[k] & lastMask) : line[k];
                if (setBits) dst[k] |= b;
                else dst[k] &= (BYTE)~b;
            }
        }
        return 0;
    }

    for (int y = 0; y < rows; y++) {
        const BYTE *line = src + (size_t)y * srcLine;
        for (int x = 0; x < width; x++) {
            if (!(line[x >> 3] & (0x80 >> (x & 7)))) continue;
            int i, j;  // output line and dot
            switch (turn) {
            case 0: i = y; j = x; break;
            case 1: i = width - 1 - x; j = y; break;
            case 2: i = rows - 1 - y; j = width - 1 - x; break;
            case 3: i = x; j = rows - 1 - y; break;
            default: return 0;
            }
            if (i < 0 || i >= outLines || j < 0 || j >= outLine * 8) continue;
            BYTE &b = out[(size_t)i * outLine + (j >> 3)];
            BYTE m = (BYTE)(0x80 >> (j & 7));
            if (setBits) b |= m;
            else b &= (BYTE)~m;
        }
    }
    return 0;
}

TQDRW_API void WINAPI DrawTQ5BitImageFnV(HDC dc, GlyphPlaceSt place, BYTE invert, const BYTE *bits)
{
    if (!dc || !bits || place.sWidth <= 0 || place.sHeight <= 0) return;
    HBITMAP bmp = CreateBitmap(place.sWidth, place.sHeight, 1, 1, bits);
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(dc);
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, 0, 0, place.sWidth, place.sHeight, mem, 0, 0, invert ? NOTSRCCOPY : SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(bmp);
}
