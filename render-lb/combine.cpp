// From a finished item bitmap to the target device context: barcodes, 2-D
// codes and pictures are built in a memory device context and then ANDed
// into the label, so that white leaves the label as it was and black
// prints.
#include "qvdrw_internal.h"
#include "dibhelpers.h"
#include <string.h>
#include <new>
#include <vector>

DrwRowPathsSt g_DrwRowPaths;

namespace {

enum RowPath { ROWS_DRAWN, ROWS_NOT_TAKEN, ROWS_NO_MEMORY };

// A monochrome device-dependent bitmap ANDed into a 1-bit DIB section. A
// blit from the one kind into the other maps every pixel through the
// colours on its own; the same pixels come out of the bitmap's rows handed
// over as a DIB whose two colours are the ones the blit maps black and
// white to (the target's text and background colours), at a fraction of
// the time. ROWS_NOT_TAKEN when the bitmap is of another kind or smaller
// than the rectangle, or its rows cannot be read: the caller blits it.
RowPath AndMonoIntoOneBitDib(HDC target, HBITMAP bitmap, int x, int y, int width, int height)
{
    BITMAP bm;
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmBitsPixel != 1 || bm.bmPlanes != 1 ||
        GetObject(bitmap, sizeof ds, &ds) == sizeof ds || width > bm.bmWidth || height > bm.bmHeight ||
        !DrwDrawsIntoOneBitDib(target))
        return ROWS_NOT_TAKEN;
    const size_t ddbRow = (size_t)bm.bmWidthBytes, dibRow = ((size_t)width + 31) / 32 * 4;
    // Copies of the item's rows: no exception may leave the library.
    std::vector<BYTE> rows, dib;
    try {
        rows.resize(ddbRow * (size_t)bm.bmHeight);
        dib.resize(dibRow * (size_t)height);
    } catch (const std::bad_alloc &) {
        return ROWS_NO_MEMORY;
    }
    if (GetBitmapBits(bitmap, (LONG)rows.size(), rows.data()) != (LONG)rows.size()) return ROWS_NOT_TAKEN;
    for (int r = 0; r < height; r++) memcpy(&dib[dibRow * r], &rows[ddbRow * r], ((size_t)width + 7) / 8);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info = {};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = width;
    info.h.biHeight = -height;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    const COLORREF black = GetTextColor(target), white = GetBkColor(target);
    info.colours[0] = {GetBValue(black), GetGValue(black), GetRValue(black), 0};
    info.colours[1] = {GetBValue(white), GetGValue(white), GetRValue(white), 0};
    if (StretchDIBits(target, x, y, width, height, 0, 0, width, height, dib.data(), (const BITMAPINFO *)&info,
                      DIB_RGB_COLORS, SRCAND) == 0)
        return ROWS_NOT_TAKEN;
    g_DrwRowPaths.lItemRows++;
    return ROWS_DRAWN;
}

// A stretch of a packed device-independent copy of the bitmap, as raster
// printer drivers take bitmaps best.
BOOL AndThroughDib(HDC target, HBITMAP bitmap, int x, int y, int width, int height)
{
    HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
    if (!dib) return FALSE;
    BOOL ok = FALSE;
    void *block = GlobalLock(dib);
    if (block) {
        ok = StretchDIBits(target, x, y, width, height, 0, 0, width, height, GetDibBitsFnPUB(block, QV_DIB_MASKS),
                           (const BITMAPINFO *)block, DIB_RGB_COLORS, SRCAND) != 0;
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return ok;
}

} // namespace

BOOL DrwDrawsIntoOneBitDib(HDC dc)
{
    if (!dc || GetObjectType(dc) != OBJ_MEMDC) return FALSE;
    DIBSECTION ds;
    HGDIOBJ canvas = GetCurrentObject(dc, OBJ_BITMAP);
    return canvas && GetObject(canvas, sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBitsPixel == 1;
}

BOOL DrwDrawsIntoMonoBitmap(HDC dc)
{
    if (!dc || GetObjectType(dc) != OBJ_MEMDC) return FALSE;
    BITMAP bm;
    DIBSECTION ds;
    HGDIOBJ canvas = GetCurrentObject(dc, OBJ_BITMAP);
    return canvas && GetObject(canvas, sizeof bm, &bm) == sizeof bm && bm.bmBitsPixel == 1 && bm.bmPlanes == 1 &&
           GetObject(canvas, sizeof ds, &ds) != sizeof ds;
}

BOOL DrwCombineItemBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant)
{
    if (!target || !bitmap || width <= 0 || height <= 0) {
        SetDrwLastError(QVERR_NO_MEMORY);
        return FALSE;
    }
    if (!DrwRateStretches(tolerant) && GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER) {
        if (AndThroughDib(target, bitmap, x, y, width, height)) return TRUE;
        SetDrwLastError(QVERR_NO_MEMORY);
        return FALSE;
    }

    short sx = 0, sy = 0, sw = 0, sh = 0;
    BOOL stretch = DrwRateStretches(tolerant);
    if (stretch && !(DrwScaleByRate(x, &sx) && DrwScaleByRate(y, &sy) && DrwScaleByRate(width, &sw) &&
                     DrwScaleByRate(height, &sh))) {
        SetDrwLastError(QVERR_NO_MEMORY);
        return FALSE;
    }
    if (!stretch) {
        switch (AndMonoIntoOneBitDib(target, bitmap, x, y, width, height)) {
        case ROWS_DRAWN: return TRUE;
        case ROWS_NO_MEMORY: SetDrwLastError(QVERR_NO_MEMORY); return FALSE;
        case ROWS_NOT_TAKEN: break;
        }
    }
    HDC mem = CreateCompatibleDC(target);
    if (!mem) {
        SetDrwLastError(QVERR_NO_MEMORY);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    BOOL ok;
    if (stretch) {
        // Preview zoom: a rate that shrinks the item to nothing draws
        // nothing.
        ok = sw == 0 || sh == 0 || StretchBlt(target, sx, sy, sw, sh, mem, 0, 0, width, height, SRCAND);
    } else {
        ok = BitBlt(target, x, y, width, height, mem, 0, 0, SRCAND);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    if (!ok) SetDrwLastError(QVERR_NO_MEMORY);
    return ok;
}

BOOL DrwCombineBlackOnWhite(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant)
{
    if (!target) return DrwCombineItemBitmap(target, bitmap, x, y, width, height, tolerant);
    const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(target, RGB(255, 255, 255));
    const BOOL ok = DrwCombineItemBitmap(target, bitmap, x, y, width, height, tolerant);
    if (text != CLR_INVALID) SetTextColor(target, text);
    if (back != CLR_INVALID) SetBkColor(target, back);
    return ok;
}
