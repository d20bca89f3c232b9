// Lines and boxes: straight lines and box outlines built from one-dot
// lines side by side, rounded corners as quarter arcs, filled boxes with
// the fill brush, slanted lines as filled pieces along the line with the
// dash periods of their pen style.
#include "shapeint.h"
#include <math.h>
#include <utility>

namespace {

void Line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, NULL);
    LineTo(dc, x1, y1);
}

// A straight line: W one-dot lines side by side across a horizontal or a
// vertical line; a line of both extents is drawn only one dot wide.
void StraightLine(HDC dc, const ShapeSetupSt &s)
{
    int W = s.line;
    if (W == 1) {
        Line(dc, s.x, s.y, s.x + s.w, s.y + s.h);
        return;
    }
    int first = -(W / 2);
    if (s.h == 0) {
        for (int k = first; k < first + W; k++) Line(dc, s.x, s.y + k, s.x + s.w, s.y + k);
    } else if (s.w == 0) {
        for (int k = first; k < first + W; k++) Line(dc, s.x + k, s.y, s.x + k, s.y + s.h);
    }
}

// The normalised box.
RECT BoxOf(const ShapeSetupSt &s)
{
    RECT r = {s.x, s.y, s.x + s.w, s.y + s.h};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The outline of a box in the pen selected: nested one-dot rectangles, or
// with a corner size the edges between the corners and quarter arcs.
void BoxOutline(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s)
{
    RECT b = BoxOf(s);
    int W = s.line;
    int r = s.corner;
    if (r <= 0) {
        if (W == 1) {
            if (s.w == 0 || s.h == 0) {
                Line(dc, s.x, s.y, s.x + s.w, s.y + s.h);
                return;
            }
            POINT p[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
            Polyline(dc, p, 5);
            return;
        }
        for (int o = -((W - 1) / 2); o <= W / 2; o++) {
            POINT p[5] = {{b.left - o, b.top - o},
                          {b.right + o, b.top - o},
                          {b.right + o, b.bottom + o},
                          {b.left - o, b.bottom + o},
                          {b.left - o, b.top - o}};
            Polyline(dc, p, 5);
        }
        return;
    }
    // Edges shortened by the corner size at both ends.
    for (int o = -((W - 1) / 2); o <= W / 2; o++) {
        Line(dc, b.left + r, b.top - o, b.right - r, b.top - o);
        Line(dc, b.left + r, b.bottom + o, b.right - r, b.bottom + o);
        Line(dc, b.left - o, b.top + r, b.left - o, b.bottom - r);
        Line(dc, b.right + o, b.top + r, b.right + o, b.bottom - r);
    }
    // Corners: quarter arcs of radius r, a pen of the line width.
    HPEN arcPen = (s.grey || s.pen) ? CreatePen(PS_SOLID, W, s.grey ? SHAPE_LIGHT_GREY : item->dwColor)
                                    : (HPEN)GetStockObject(NULL_PEN);
    ScopedSelect pen(dc, arcPen);
    int d = W > 1 ? 1 : 0;
    int l = b.left + d, t = b.top + d, rr = b.right + d, bb = b.bottom + d;
    Arc(dc, l, t, l + 2 * r, t + 2 * r, l + r, t, l, t + r);                  // top left
    Arc(dc, rr - 2 * r, t, rr, t + 2 * r, rr, t + r, rr - r, t);              // top right
    Arc(dc, l, bb - 2 * r, l + 2 * r, bb, l, bb - r, l + r, bb);              // bottom left
    Arc(dc, rr - 2 * r, bb - 2 * r, rr, bb, rr - r, bb, rr, bb - r);          // bottom right
}

// A slanted line of W above 1: quadrilaterals along the line, one for a
// solid line, one a dash or dot for the others.
void SlantedPieces(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s)
{
    double L = sqrt((double)s.w * s.w + (double)s.h * s.h);
    if (L <= 0) return;
    int W = s.line;
    double px = s.h * (W - 1) / L / 2, py = s.w * (W - 1) / L / 2;
    double ux = s.w / L, uy = s.h / L;
    short dash = 0, dot = 0, gap = 0;
    DrwDmm2DotChecked(14, 1, &dash);
    DrwDmm2DotChecked(2, 1, &dot);
    DrwDmm2DotChecked(3, 1, &gap);
    // Pieces as (offset in the period, length) and the period.
    struct Piece {
        double start, length;
    } pieces[2];
    int count = 1;
    double period = 0;
    switch (item->bPenStyle) {
    case 1: pieces[0] = {0, (double)dash}, period = dash + gap; break;
    case 2: pieces[0] = {0, (double)dot}, period = dot + gap; break;
    case 3:
        pieces[0] = {0, (double)dash}, pieces[1] = {(double)(dash + gap), (double)dot};
        count = 2, period = dash + gap + dot + gap;
        break;
    default: break;
    }
    // A density too low for the dashes to have a length draws solid.
    if (period <= 0 || pieces[0].length <= 0) {
        pieces[0] = {0, L}, count = 1, period = 0;
    }
    HBRUSH brush = s.pen ? CreateSolidBrush(item->dwColor) : (HBRUSH)GetStockObject(NULL_BRUSH);
    HPEN pen = s.pen ? CreatePen(PS_SOLID, 1, item->dwColor) : (HPEN)GetStockObject(NULL_PEN);
    ScopedSelect selBrush(dc, brush), selPen(dc, pen);
    for (double base = 0; base <= L; base += period) {
        for (int k = 0; k < count; k++) {
            double a = base + pieces[k].start;
            if (a > L) break;
            double b = a + pieces[k].length > L ? L : a + pieces[k].length;
            double sx = s.x + a * ux, sy = s.y + a * uy, ex = s.x + b * ux, ey = s.y + b * uy;
            POINT q[4] = {{(LONG)lround(sx - px), (LONG)lround(sy + py)},
                          {(LONG)lround(sx + px), (LONG)lround(sy - py)},
                          {(LONG)lround(ex + px), (LONG)lround(ey - py)},
                          {(LONG)lround(ex - px), (LONG)lround(ey + py)}};
            Polygon(dc, q, 4);
        }
        if (period <= 0) break;
    }
}

void SlantedLine(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s)
{
    int W = s.line;
    if (s.grey) {
        ScopedSelect pen(dc, CreatePen(DrwPenStyle(item->bPenStyle), W, SHAPE_LIGHT_GREY));
        Line(dc, s.x, s.y, s.x + s.w, s.y + s.h);
        return;
    }
    if (W == 1) {
        ScopedSelect pen(dc, DrwOutlinePen(item, s, 1));
        Line(dc, s.x, s.y, s.x + s.w, s.y + s.h);
        return;
    }
    if (item->bPenStyle == 4) return;
    SlantedPieces(dc, item, s);
}

void FilledBox(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s)
{
    if (s.grey) {
        ScopedSelect pen(dc, DrwOutlinePen(item, s, 1));
        BoxOutline(dc, item, s);
        return;
    }
    RECT b = BoxOf(s);
    FillColours colours(dc);
    ScopedSelect pen(dc, DrwOutlinePen(item, s, s.line));
    HBRUSH fill = DrwShapeBrush(dc, item, s, TRUE);
    ScopedSelect brush(dc, fill ? (HGDIOBJ)fill : GetStockObject(NULL_BRUSH));
    if (s.corner > 0) RoundRect(dc, b.left, b.top, b.right, b.bottom, s.corner, s.corner);
    else Rectangle(dc, b.left, b.top, b.right, b.bottom);
}

}  // namespace

QVDRW_API short WINAPI DrawLineBoxFnSW(HDC dc, ShapeItemSt *item, ShapeTextSt *caption, const char *text,
                                       int screenPatterns, int greyOutline, int penFlag)
try {
    if (!dc || !item || item->wLineWidth == 0) return 0;
    int kind = item->dwFlags & SHF_KIND_MASK;
    bool isBox = kind == SHF_BOX || kind == SHF_FILLED_BOX;
    ShapeSetupSt s = {};
    if (!DrwShapeSetup(item, isBox, isBox, penFlag == 2, &s)) return 0;
    s.screen = screenPatterns, s.grey = greyOutline, s.pen = penFlag;
    item->sX = (int16_t)s.x1;
    item->sY = (int16_t)s.y1;
    if (s.w1 == 0 && s.h1 == 0) return 0;

    {
        CopyPenMix mix(dc);
        switch (kind) {
        case SHF_LINE: {
            ScopedSelect pen(dc, DrwOutlinePen(item, s, 1));
            StraightLine(dc, s);
            break;
        }
        case SHF_BOX: {
            ScopedSelect pen(dc, DrwOutlinePen(item, s, 1));
            BoxOutline(dc, item, s);
            break;
        }
        case SHF_SLANTED: SlantedLine(dc, item, s); break;
        default: FilledBox(dc, item, s); break;
        }
    }
    if (!greyOutline && (item->dwFlags & SHF_CAPTION) && caption && text && (caption->bCaptionOn & 0x80) &&
        caption->wLength)
        DrwLineCaptionFnV(dc, caption, text, s.x, s.y, s.w, s.h);
    item->sWidth = (int16_t)s.w1;
    item->sHeight = (int16_t)s.h1;
    return 0;
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
