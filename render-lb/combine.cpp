// From a finished item bitmap to the target device context: barcodes, 2-D
// codes and pictures are built in a memory device context and then ANDed
// into the label, so that white leaves the label as it was and black
// prints.
#include "qvdrw_internal.h"
#include "dibhelpers.h"

namespace {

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
