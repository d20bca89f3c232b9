// What every shape shares: its geometry in dots at the display rate, the
// outline pen, and the fill brushes from the pattern bitmaps of QvRes,
// enlarged for dense raster printers and coloured.
#include "shapeint.h"
#include "dibhelpers.h"
#include <math.h>

namespace {

BOOL Scaled(int dots, int *out)
{
    short v;
    if (!DrwScaleByRate(dots, &v)) return FALSE;
    *out = v;
    return TRUE;
}

// At least one dot, keeping the sign.
int AtLeastOne(int v)
{
    return v == 0 ? 1 : v;
}

}  // namespace

BOOL DrwShapeSetup(const ShapeItemSt *item, BOOL boxesAndCircles, BOOL withCorner, BOOL lineInDots,
                   ShapeSetupSt *s)
{
    short x, y, w, h, line = (short)item->wLineWidth, corner = 0;
    if (!DrwDmm2DotChecked(item->sX, 1, &x) || !DrwDmm2DotChecked(item->sY, 1, &y) ||
        !DrwDmm2DotChecked(item->sWidth, 1, &w) || !DrwDmm2DotChecked(item->sHeight, 1, &h))
        return FALSE;
    if (!lineInDots && (item->wLineWidth > 32767 || !DrwDmm2DotChecked((short)item->wLineWidth, 1, &line)))
        return FALSE;
    if (withCorner && (item->wParam1 > 32767 || !DrwDmm2DotChecked((short)item->wParam1, 1, &corner)))
        return FALSE;
    s->x1 = x, s->y1 = y, s->w1 = w, s->h1 = h;
    s->x = x, s->y = y, s->w = w, s->h = h;
    s->line = line;
    s->corner = corner;
    if (DrwRateStretches(FALSE)) {
        if (!Scaled(x, &s->x) || !Scaled(y, &s->y) || !Scaled(w, &s->w) || !Scaled(h, &s->h) ||
            !Scaled(corner, &s->corner))
            return FALSE;
        if (!lineInDots) {
            double scaled = floor(line * g_QvDrw.dDispRate + 0.5);
            if (!(scaled < 32768)) return FALSE;
            s->line = (int)scaled;
        }
        if (boxesAndCircles) {
            s->w = AtLeastOne(s->w);
            s->h = AtLeastOne(s->h);
        }
    }
    if (s->line < 1) s->line = 1;
    return TRUE;
}

int DrwPenStyle(BYTE style)
{
    return style <= PS_DASHDOTDOT ? style : PS_SOLID;
}

HPEN DrwOutlinePen(const ShapeItemSt *item, const ShapeSetupSt &s, int width)
{
    if (s.grey) return CreatePen(DrwPenStyle(item->bPenStyle), width, SHAPE_LIGHT_GREY);
    if (s.pen) return CreatePen(DrwPenStyle(item->bPenStyle), width, item->dwColor);
    return (HPEN)GetStockObject(NULL_PEN);
}

int DrwPatternEnlargement(HDC dc)
{
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) return 1;
    int e = (int)(g_QvDrw.dHeadDpm / 12 + 0.5);
    return e > 1 ? e : 1;
}

HBITMAP DrwPatternBitmap(int n, BOOL screen, int enlarge, BOOL box, COLORREF colour)
{
    int id = n > PATTERN_COLOURED_LAST ? PATTERN_EXTRA_BASE + n
           : screen                    ? PATTERN_SCREEN_FIRST + n
                                       : PATTERN_PRINTER_FIRST + n;
    HBITMAP source = LoadBitmapA(g_QvDrw.hResInstance, MAKEINTRESOURCEA(id));
    if (!source) return NULL;

    // A 32-bit copy with exact black and white (a copy compatible with the
    // screen would take the screen's depth, and a white of a 16-bit screen
    // is no white on a label); the box part or the whole, stretched by the
    // enlargement.
    BITMAP info = {};
    GetObject(source, sizeof info, &info);
    if (screen) enlarge = 1;
    int sw = box && enlarge > 1 ? info.bmWidth / 4 : info.bmWidth;
    int sh = box && enlarge > 1 ? info.bmHeight / 4 : info.bmHeight;
    if (sw < 1) sw = 1;
    if (sh < 1) sh = 1;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = sw * enlarge;
    bi.bmiHeader.biHeight = sh * enlarge;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HBITMAP copy = CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC from = CreateCompatibleDC(NULL), to = CreateCompatibleDC(NULL);
    BOOL ok = copy && from && to;
    if (ok) {
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
        SetTextColor(to, RGB(0, 0, 0));
        SetBkColor(to, RGB(255, 255, 255));
        SetStretchBltMode(to, COLORONCOLOR);
        ok = StretchBlt(to, 0, 0, sw * enlarge, sh * enlarge, from, 0, 0, sw, sh, SRCCOPY);
        if (ok && !screen && n <= PATTERN_COLOURED_LAST) {
            // Black takes the colour, white stays white.
            HPEN pen = CreatePen(PS_SOLID, 1, colour);
            HBRUSH brush = CreateSolidBrush(colour);
            HGDIOBJ oldPen = SelectObject(to, pen), oldBrush = SelectObject(to, brush);
            int rop = SetROP2(to, R2_MERGEPEN);
            Rectangle(to, 0, 0, sw * enlarge + 1, sh * enlarge + 1);
            SetROP2(to, rop);
            SelectObject(to, oldPen);
            SelectObject(to, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        }
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    DeleteObject(source);
    if (!ok && copy) {
        DeleteObject(copy);
        copy = NULL;
    }
    return copy;
}

HBRUSH DrwShapeBrush(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s, BOOL box)
{
    int n = item->bPattern;
    if (!s.screen && n == 0) return CreateSolidBrush(item->dwColor);
    HBITMAP bitmap = DrwPatternBitmap(n, s.screen != 0, s.screen ? 1 : DrwPatternEnlargement(dc), box,
                                      item->dwColor);
    if (!bitmap) return NULL;
    HBRUSH brush = NULL;
    BITMAP target = {};
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    if (selected && GetObject(selected, sizeof target, &target) && target.bmBitsPixel == 1) {
        // A one-bit label takes the pattern as a one-bit pattern brush,
        // every dot that is not white black: a device-independent pattern
        // brush would be dithered into it, which leaves stray dots even on
        // white.
        BITMAP info = {};
        GetObject(bitmap, sizeof info, &info);
        HBITMAP mono = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, NULL);
        HDC from = CreateCompatibleDC(NULL), to = CreateCompatibleDC(NULL);
        if (mono && from && to) {
            HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, mono);
            SetBkColor(from, RGB(255, 255, 255));
            BOOL ok = BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
            SelectObject(from, oldFrom);
            SelectObject(to, oldTo);
            if (ok) brush = CreatePatternBrush(mono);
        }
        if (from) DeleteDC(from);
        if (to) DeleteDC(to);
        if (mono) DeleteObject(mono);
    } else {
        brush = CreateDIBPatternBrushFromBMP(dc, bitmap);
    }
    DeleteObject(bitmap);
    return brush;
}

QVDRW_API HBRUSH WINAPI CreateDIBPatternBrushFromBMP(HDC, HBITMAP bitmap)
{
    if (!bitmap) return NULL;
    HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
    if (!dib) return NULL;
    HBRUSH brush = NULL;
    void *block = GlobalLock(dib);
    if (block) {
        brush = CreateDIBPatternBrushPt(block, DIB_RGB_COLORS);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return brush;
}
