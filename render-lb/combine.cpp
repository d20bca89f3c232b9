// From a finished item bitmap to the target device context: barcodes, 2-D
// codes and pictures are built in a memory device context and then ANDed
// into the label, so that white leaves the label as it was and black
// prints.
#include "qvdrw_internal.h"
#include "dibhelpers.h"

DrwRowPathsSt g_DrwRowPaths;

namespace {

enum RowPath { ROWS_DRAWN, ROWS_NOT_TAKEN, ROWS_NO_MEMORY };

// A monochrome device-dependent bitmap ANDed into a 1-bit DIB section. A
// blit from the one kind into the other maps every pixel through the
// colours on its own; the same pixels come out of the bitmap's packed DIB
// (its rows copied as they are) whose two colours are the ones the blit
// maps black and white to (the target's text and background colours), at
// a fraction of the time. ROWS_NOT_TAKEN when the bitmap is of another
// kind or smaller than the rectangle, or the DIB cannot be drawn: the
// caller blits it.
RowPath AndMonoIntoOneBitDib(HDC target, HBITMAP bitmap, int x, int y, int width, int height)
{
    BITMAP bm;
    DIBSECTION ds;
    if (GetObject(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmBitsPixel != 1 || bm.bmPlanes != 1 ||
        GetObject(bitmap, sizeof ds, &ds) == sizeof ds || width > bm.bmWidth || height > bm.bmHeight ||
        !DrwDrawsIntoOneBitDib(target))
        return ROWS_NOT_TAKEN;
    HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
    if (!dib) return ROWS_NO_MEMORY;
    BOOL ok = FALSE;
    if (BITMAPINFO *block = (BITMAPINFO *)GlobalLock(dib)) {
        const COLORREF black = GetTextColor(target), white = GetBkColor(target);
        block->bmiColors[0] = {GetBValue(black), GetGValue(black), GetRValue(black), 0};
        block->bmiColors[1] = {GetBValue(white), GetGValue(white), GetRValue(white), 0};
        // The DIB's rows run bottom up: the bitmap's top rows are its last.
        ok = StretchDIBits(target, x, y, width, height, 0, bm.bmHeight - height, width, height,
                           GetDibBitsFnPUB(block, QV_DIB_MASKS), block, DIB_RGB_COLORS, SRCAND) != 0;
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    if (!ok) return ROWS_NOT_TAKEN;
    g_DrwRowPaths.lItemRows++;
    return ROWS_DRAWN;
}

// A stretch of a packed device-independent copy of the bitmap, as raster
// printer drivers take bitmaps best. Like the blit, it takes the bitmap's
// top rows.
BOOL AndThroughDib(HDC target, HBITMAP bitmap, int x, int y, int width, int height)
{
    HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
    if (!dib) return FALSE;
    BOOL ok = FALSE;
    void *block = GlobalLock(dib);
    if (block) {
        // The DIB's rows run bottom up: the bitmap's top rows are its last.
        const LONG rows = ((const BITMAPINFOHEADER *)block)->biHeight;
        ok = StretchDIBits(target, x, y, width, height, 0, rows - height, width, height,
                           GetDibBitsFnPUB(block, QV_DIB_MASKS), (const BITMAPINFO *)block, DIB_RGB_COLORS,
                           SRCAND) != 0;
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

BOOL DrwCombineItemBitmap(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant, HDC spare)
{
    if (!target || !bitmap || GetObjectType(bitmap) != OBJ_BITMAP || width <= 0 || height <= 0) {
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
    HDC mem = spare ? spare : CreateCompatibleDC(target);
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
    if (mem != spare) DeleteDC(mem);
    if (!ok) SetDrwLastError(QVERR_NO_MEMORY);
    return ok;
}

BOOL DrwCombineBlackOnWhite(HDC target, HBITMAP bitmap, int x, int y, int width, int height, BOOL tolerant,
                            HDC spare)
{
    if (!target) return DrwCombineItemBitmap(target, bitmap, x, y, width, height, tolerant, spare);
    const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(target, RGB(255, 255, 255));
    const BOOL ok = DrwCombineItemBitmap(target, bitmap, x, y, width, height, tolerant, spare);
    if (text != CLR_INVALID) SetTextColor(target, text);
    if (back != CLR_INVALID) SetBkColor(target, back);
    return ok;
}
