// Quarter turns of glyph bitmaps and the copy of a glyph to a device
// context.
#include "textint.h"
#include "glyphbits.h"

TQDRW_API short WINAPI RotateFontFnV(WORD outWidth, WORD rows, WORD width, const BYTE *src, INT32 srcSize,
                                     BYTE *out, INT32 outCapacity, BYTE turn, BOOL setBits)
try {
    // The printers turn a glyph about its own width, whatever the width of
    // the bitmap it goes into.
    return TurnGlyphBits(outWidth, rows, width, width, src, srcSize, out, outCapacity, turn, setBits);
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API void WINAPI DrawTQ5BitImageFnV(HDC dc, GlyphPlaceSt place, BYTE invert, const BYTE *bits)
try {
    if (!dc || !bits || place.sWidth <= 0 || place.sHeight <= 0) return;
    HBITMAP bmp = CreateBitmap(place.sWidth, place.sHeight, 1, 1, bits);
    if (!bmp) return;
    HDC mem = TakeMemoryDc(dc);
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, 0, 0, place.sWidth, place.sHeight, mem, 0, 0, invert ? NOTSRCCOPY : SRCCOPY);
        SelectObject(mem, old);
        GiveMemoryDc(mem);
    }
    DeleteObject(bmp);
} catch (...) {
    ExportFailed();
}
