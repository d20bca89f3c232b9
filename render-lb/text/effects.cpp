// A line with its effects: the grey shadow pass and pattern-filled text,
// whose 64-dot tiles come from the resource library's pattern bitmaps.
#include "textint.h"
#include "dibhelpers.h"

namespace {

#define PATTERN_TILE        64     /* dots of a tile in the bitmaps */
#define PATTERN_FIRST_SET   24     /* patterns from here are in the second bitmap */
#define PATTERN_BITMAP_LOW  2533   /* tiles of patterns 0-23, one under the other */
#define PATTERN_BITMAP_HIGH 2532   /* tiles of patterns 24 and up */

// GDI objects of the pattern pass, released whatever path it takes.
struct PatternPassSt {
    HDC mem = nullptr, tileDc = nullptr;
    HBITMAP bmp = nullptr, tile = nullptr, source = nullptr;
    HGDIOBJ oldBmp = nullptr, oldTile = nullptr;
    ~PatternPassSt()
    {
        if (oldBmp) SelectObject(mem, oldBmp);
        if (oldTile) SelectObject(tileDc, oldTile);
        if (mem) DeleteDC(mem);
        if (tileDc) DeleteDC(tileDc);
        if (bmp) DeleteObject(bmp);
        if (tile) DeleteObject(tile);
        if (source) DeleteObject(source);
    }
};

BOOL IsRasterPrinter(HDC dc)
{
    return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
}

// A 1-bit bitmap of w x h, white.
HBITMAP WhiteMonoBitmap(HDC mem, int w, int h)
{
    HBITMAP b = CreateBitmap(w, h, 1, 1, nullptr);
    if (!b) return nullptr;
    HGDIOBJ old = SelectObject(mem, b);
    PatBlt(mem, 0, 0, w, h, WHITENESS);
    SelectObject(mem, old);
    return b;
}

// Combines the finished bitmap (selected into no DC) with the target by
// rop, black for its 0 bits and white for its 1 bits; on a raster printer
// through a device-independent bitmap.
BOOL PutBitmap(HDC dc, HDC mem, HBITMAP bmp, int x, int y, int w, int h, DWORD rop)
{
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    BOOL ok = FALSE;
    if (!IsRasterPrinter(dc)) {
        HGDIOBJ old = SelectObject(mem, bmp);
        ok = BitBlt(dc, x, y, w, h, mem, 0, 0, rop);
        SelectObject(mem, old);
    } else if (HGLOBAL dib = BitmapToDibFnH(bmp, NULL)) {
        BITMAPINFO *info = (BITMAPINFO *)GlobalLock(dib);
        if (info) {
            ok = StretchDIBits(dc, x, y, w, h, 0, 0, w, h, GetDibBitsFnPUB(info, QV_DIB_MASKS), info, DIB_RGB_COLORS,
                               rop) != 0;
            GlobalUnlock(dib);
        }
        GlobalFree(dib);
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    return ok;
}

BOOL OutputPatternLine(HDC dc, TextItemSt *item, const char *line, int grow)
{
    int index = item->bPatternIndex;
    BOOL reverse = (item->dwFlags & TXF_BACKGROUND) != 0;
    int w = item->sWidth + grow, h = item->sHeight + grow;
    if (w <= 0 || h <= 0) return TRUE;
    int tileDots = IsRasterPrinter(dc) ? (int)(g_QvDrw.dHeadDpm / 12 * 64 + 0.5) : PATTERN_TILE;
    if (tileDots < 1) tileDots = 1;

    PatternPassSt pass;
    pass.mem = CreateCompatibleDC(dc);
    pass.tileDc = CreateCompatibleDC(dc);
    if (pass.mem) pass.bmp = WhiteMonoBitmap(pass.mem, w, h);
    if (pass.tileDc) pass.tile = CreateBitmap(tileDots, tileDots, 1, 1, nullptr);
    int row = index < PATTERN_FIRST_SET ? index : index - PATTERN_FIRST_SET;
    pass.source = (HBITMAP)LoadImageA(g_QvDrw.hResInstance,
                                      MAKEINTRESOURCEA(index < PATTERN_FIRST_SET ? PATTERN_BITMAP_LOW
                                                                                 : PATTERN_BITMAP_HIGH),
                                      IMAGE_BITMAP, 0, 0, LR_MONOCHROME);
    BITMAP info = {};
    if (!pass.mem || !pass.tileDc || !pass.bmp || !pass.tile || !pass.source ||
        !GetObjectA(pass.source, sizeof info, &info) || (row + 1) * PATTERN_TILE > info.bmHeight) {
        SetDrwLastError(QVERR_NO_MEMORY);
        return FALSE;
    }

    // The tile: its row of the bitmap stretched to the tile's dots; the
    // first set is merged with the colour.
    {
        HDC src = CreateCompatibleDC(dc);
        if (!src) {
            SetDrwLastError(QVERR_NO_MEMORY);
            return FALSE;
        }
        HGDIOBJ oldSrc = SelectObject(src, pass.source);
        pass.oldTile = SelectObject(pass.tileDc, pass.tile);
        SetStretchBltMode(pass.tileDc, COLORONCOLOR);
        StretchBlt(pass.tileDc, 0, 0, tileDots, tileDots, src, 0, row * PATTERN_TILE, PATTERN_TILE, PATTERN_TILE,
                   SRCCOPY);
        SelectObject(src, oldSrc);
        DeleteDC(src);
        if (index < PATTERN_FIRST_SET) {
            HBRUSH brush = CreateSolidBrush(item->dwColor);
            if (brush) {
                HGDIOBJ oldBrush = SelectObject(pass.tileDc, brush);
                HGDIOBJ oldPen = SelectObject(pass.tileDc, GetStockObject(NULL_PEN));
                int oldRop = SetROP2(pass.tileDc, R2_MERGEPEN);
                Rectangle(pass.tileDc, 0, 0, tileDots + 1, tileDots + 1);
                SetROP2(pass.tileDc, oldRop);
                SelectObject(pass.tileDc, oldPen);
                SelectObject(pass.tileDc, oldBrush);
                DeleteObject(brush);
            }
        }
        if (reverse) PatBlt(pass.tileDc, 0, 0, tileDots, tileDots, DSTINVERT);
    }

    // The line in black on white (reversed: white on the box painted
    // black), the tile laid over it, and the result combined with the
    // target: AND, or OR over a reversed item's filled box.
    pass.oldBmp = SelectObject(pass.mem, pass.bmp);
    if (reverse) PatBlt(pass.mem, 0, 0, w, h, BLACKNESS);
    HGDIOBJ oldFont = g_QvText.hCreatedFont ? SelectObject(pass.mem, g_QvText.hCreatedFont) : nullptr;
    TextItemSt local = *item;
    local.sX = 0;
    local.sY = 0;
    local.dwColor = reverse ? 0xFFFFFF : 0x000000;
    local.dwFlags &= ~TXF_BACKGROUND;
    DrwOutputLineFnV(pass.mem, &local, line);
    if (oldFont) SelectObject(pass.mem, oldFont);
    for (int ty = 0; ty < h; ty += tileDots)
        for (int tx = 0; tx < w; tx += tileDots)
            BitBlt(pass.mem, tx, ty, tileDots, tileDots, pass.tileDc, 0, 0, reverse ? SRCAND : SRCPAINT);
    SelectObject(pass.mem, pass.oldBmp);
    pass.oldBmp = nullptr;
    return PutBitmap(dc, pass.mem, pass.bmp, item->sX, item->sY, w, h, reverse ? SRCPAINT : SRCAND);
}

}  // namespace

BOOL DrwOutputLineEffectsFnV(HDC dc, TextItemSt *item, const char *line)
{
    // The line's characters take the item's colour on a transparent
    // background; the label's context gets its own colour and mode back, so
    // that the next item finds them as they were (a white or grey text
    // colour left behind would whiten the black of a picture copied next).
    const COLORREF text = GetTextColor(dc);
    const int mode = SetBkMode(dc, TRANSPARENT);
    int grow = 0;
    if (item->dwFlags & TXF_SHADOW) {
        TextItemSt grey = *item;
        grey.dwColor = 0x808080;
        grey.dwFlags &= ~TXF_BACKGROUND;
        DrwOutputLineFnV(dc, &grey, line);
        grow = 3;
    }
    BOOL ok = TRUE;
    if (item->dwFlags & TXF_PATTERN) ok = OutputPatternLine(dc, item, line, grow);
    else DrwOutputLineFnV(dc, item, line);
    if (text != CLR_INVALID) SetTextColor(dc, text);
    if (mode) SetBkMode(dc, mode);
    return ok;
}
