// Picture items: a BMP file or a bitmap of the host, black and white, turned
// by the direction and copied into its frame.
#include <string.h>
#include "tqdrw_internal.h"
#include "bmpload.h"
#include "itembody.h"

namespace {

/* The bitmap handle after the 0xFF mark, when it is one. */
HBITMAP HostBitmap(const BYTE *picture)
{
    HBITMAP h;
    memcpy(&h, picture + 1, sizeof h);
    return GetObjectType(h) == OBJ_BITMAP ? h : NULL;
}

/* An inverted copy of a bitmap, of its own depth; NULL on failure. */
HBITMAP InvertedCopy(HDC dc, HBITMAP source, const BITMAP &bm)
{
    HBITMAP copy = bm.bmBitsPixel == 1 && bm.bmPlanes == 1
                       ? CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, NULL)
                       : CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight);
    if (!copy) return NULL;
    HDC from = CreateCompatibleDC(dc), to = CreateCompatibleDC(dc);
    bool ok = false;
    if (from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
        ok = oldFrom && oldTo && BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, NOTSRCCOPY);
        if (oldFrom) SelectObject(from, oldFrom);
        if (oldTo) SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    if (!ok) {
        DeleteObject(copy);
        return NULL;
    }
    return copy;
}

short Fail(WORD code)
{
    SetDrwErrorCode(code);
    return -1;
}

}  // namespace

TQDRW_API short WINAPI DrawImageFnSW(HDC dc, ImageItemSt *item, const BYTE *picture)
try {
    if (!item || !picture) return Fail(DRWERR_FILE_OPEN);
    const short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    const short frameW = DmmToDots(item->sBoxWidth), frameH = DmmToDots(item->sBoxHeight);
    item->sX = x;
    item->sY = y;
    item->sBoxWidth = frameW;
    item->sBoxHeight = frameH;
    const WORD direction = item->wDirection & 3;

    /* The bitmap to draw; owned is the one this call made and deletes. */
    HBITMAP bitmap, owned = NULL;
    if (picture[0] == IMAGE_HANDLE_MARK) {
        bitmap = HostBitmap(picture);
        if (!bitmap) return Fail(DRWERR_FILE_OPEN);
    } else {
        bitmap = owned = LoadBmpAsMonochrome((const char *)picture, direction, item->dwFlags);
        if (!bitmap) return -1;
    }
    BITMAP bm;
    if (!GetObjectA(bitmap, sizeof bm, &bm)) {
        if (owned) DeleteObject(owned);
        return Fail(DRWERR_NOT_BITMAP);
    }
    if (item->dwFlags & IMF_INVERT) {
        /* Inverted on a copy: the host's bitmap is never changed. */
        HBITMAP inverted = InvertedCopy(dc, bitmap, bm);
        if (owned) DeleteObject(owned);
        if (!inverted) return Fail(DRWERR_NO_MEMORY);
        bitmap = owned = inverted;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = mem ? SelectObject(mem, bitmap) : NULL;
    if (!old) {
        if (mem) DeleteDC(mem);
        if (owned) DeleteObject(owned);
        return Fail(DRWERR_NO_MEMORY);
    }

    const int B = bm.bmWidth, C = bm.bmHeight;
    const bool turned = direction == 1 || direction == 3;
    int W = turned ? frameH : frameW, H = turned ? frameW : frameH;
    /* A frame side of 0 takes the picture's own size. */
    if (W == 0) W = B;
    if (H == 0) H = C;
    /* Anchor corner of the frame: top-left, bottom-left, bottom-right or
     * top-right by direction. */
    const bool fromRight = direction == 2 || direction == 3, fromBottom = direction == 1 || direction == 2;
    item->sWidth = (short)(fromRight ? -W : W);
    item->sHeight = (short)(fromBottom ? -H : H);

    int dw, dh, sx = 0, sy = 0, sw = B, sh = C;
    if (B == W && C == H) {
        dw = W;
        dh = H;
    } else if (item->dwFlags & IMF_STRETCH) {
        dw = W;
        dh = H;
    } else if (item->dwFlags & IMF_KEEP_ASPECT) {
        double sWidth = (double)W / B, sHeight = (double)H / C, s = sWidth < sHeight ? sWidth : sHeight;
        dw = (int)(B * s + 0.5);
        dh = (int)(C * s + 0.5);
    } else {
        /* Natural size, cut on the sides away from the anchor. */
        dw = sw = W < B ? W : B;
        dh = sh = H < C ? H : C;
        if (fromRight) sx = B - sw;
        if (fromBottom) sy = C - sh;
    }
    int left = fromRight ? x - dw : x, top = fromBottom ? y - dh : y;

    const double rate = g_Drw.dDispRate;
    if (rate == 1.0) {
        if (dw == sw && dh == sh) BitBlt(dc, left, top, dw, dh, mem, sx, sy, SRCCOPY);
        else StretchBlt(dc, left, top, dw, dh, mem, sx, sy, sw, sh, SRCCOPY);
    } else {
        StretchBlt(dc, (int)(left * rate), (int)(top * rate), (int)(dw * rate), (int)(dh * rate), mem, sx, sy,
                   sw, sh, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    if (owned) DeleteObject(owned);
    return 0;
} catch (...) {
    SetDrwErrorCode(DRWERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
