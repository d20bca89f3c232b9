// Lines, boxes, circles and polygons drawn with Windows pens and brushes.
// Lines wider than one dot are emulated with one-dot lines or polygons so
// that the printers' line styles survive the width.
#include <math.h>
#include <stdlib.h>
#include "tqdrw_internal.h"
#include "itembody.h"
#include "tqdrw/shapes.h"

namespace {

const double PI = 3.14159265358979323846;

// Styles 1 to 3 map to GDI dash styles; 0 and anything above 3 give a solid pen.
int PenStyle(BYTE style)
{
    switch (style) {
    case 1: return PS_DASH;
    case 2: return PS_DOT;
    case 3: return PS_DASHDOT;
    default: return PS_SOLID;  /* styles above 3 draw solid */
    }
}

/* Scaling by the display rate when it is not exactly 1.0. */
struct Rate {
    // The rate is read from g_Drw once, when the object is made. Pos truncates toward zero.
    double r = g_Drw.dDispRate;
    bool active() const { return r != 1.0; }
    int Pos(int v) const { return (int)(v * r); }
    // Width rounds half up and never returns 0, so a line stays visible. For example, w 1 at rate
    // 0.4 gives (int)0.9 = 0, which becomes 1, and w 3 at 1.5 gives 5.
    int Width(int w) const
    {
        int s = (int)(w * r + 0.5);
        return s == 0 ? 1 : s;
    }
};

/* A pen or brush selected into the device context for the length of a
 * scope, then selected out and deleted. */
class Selected {
public:
    // A null object selects nothing. Stock objects are passed with owned false so they are not
    // deleted. The destructor selects the old object back before deleting, because GDI does not
    // delete an object still selected into a DC.
    Selected(HDC dc, HGDIOBJ obj, bool owned = true) : dc_(dc), obj_(obj), owned_(owned && obj)
    {
        old_ = obj ? SelectObject(dc, obj) : NULL;
    }
    ~Selected()
    {
        if (old_) SelectObject(dc_, old_);
        if (owned_) DeleteObject(obj_);
    }
    Selected(const Selected &) = delete;
    Selected &operator=(const Selected &) = delete;

private:
    HDC dc_;
    HGDIOBJ obj_, old_;
    bool owned_;
};

/* The pattern brush of a fill pattern, or the null brush when the pattern's
 * bitmap cannot be had. The bitmap is deleted with the brush. */
class PatternBrush {
public:
    // A pattern at or above SHAPE_PATTERN_COUNT, or a bitmap that fails to load, selects the null
    // brush, so the shape's inside is left unpainted.
    PatternBrush(HDC dc, BYTE pattern)
    {
        bitmap_ = pattern < SHAPE_PATTERN_COUNT
                      ? LoadBitmapA(g_Drw.hInstance, MAKEINTRESOURCEA(SHAPE_PATTERN_FIRST + pattern))
                      : NULL;
        brush_ = bitmap_ ? CreatePatternBrush(bitmap_) : NULL;
        HGDIOBJ b = brush_ ? (HGDIOBJ)brush_ : GetStockObject(NULL_BRUSH);
        dc_ = dc;
        old_ = SelectObject(dc, b);
    }
    // The order is: old brush restored, then the brush deleted, then its bitmap.
    ~PatternBrush()
    {
        if (old_) SelectObject(dc_, old_);
        if (brush_) DeleteObject(brush_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    PatternBrush(const PatternBrush &) = delete;
    PatternBrush &operator=(const PatternBrush &) = delete;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HBRUSH brush_;
    HGDIOBJ old_;
};

// LineTo leaves out the end point itself.
void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, NULL);
    LineTo(dc, x2, y2);
}

/* Kind 0: parallel one-dot lines, horizontal or vertical only. */
void StraightLine(HDC dc, const ShapeItemSt *item, int x, int y, int dx, int dy, int w)
{
    Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), 1, item->dwColor));
    if (w <= 1) {
        Line(dc, x, y, x + dx, y + dy);
        return;
    }
    // The one-dot lines are centred on the given line. For example, w 3 gives offsets -1 to 1, and
    // w 4 gives -2 to 1, so the extra dot of an even width goes to the negative side.
    for (int k = -(w / 2); k <= (w + 1) / 2 - 1; k++) {
        if (dy == 0) Line(dc, x, y + k, x + dx, y + k);
        else if (dx == 0) Line(dc, x + k, y, x + k, y + dy);
    }
}

/* Kind 1 without a radius. */
void PlainOutline(HDC dc, const ShapeItemSt *item, int x, int y, int dx, int dy, int w)
{
    Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), 1, item->dwColor));
    if (w <= 1) {
        if (dx == 0 || dy == 0) {
            Line(dc, x, y, x + dx, y + dy);
            return;
        }
        MoveToEx(dc, x, y, NULL);
        LineTo(dc, x + dx, y);
        LineTo(dc, x + dx, y + dy);
        LineTo(dc, x, y + dy);
        LineTo(dc, x, y);
        return;
    }
    // Left, right, top and bottom are normalised whatever the signs of dx and dy.
    int l = dx < 0 ? x + dx : x, r = dx < 0 ? x : x + dx;
    int t = dy < 0 ? y + dy : y, b = dy < 0 ? y : y + dy;
    // a and o split the width around the outline: w 3 gives a 1, o 1, and w 4 gives a 1, o 2.
    int a = (w - 1) / 2, o = w / 2;
    for (int k = 0; k < w; k++) {
        // A box at most one dot across becomes a single band of w lines. The far end gets +1
        // because LineTo omits its last point.
        if (abs(dx) <= 1) {
            Line(dc, l - o + k, t, l - o + k, b + 1);
        } else if (abs(dy) <= 1) {
            Line(dc, l, t + o - k, r + 1, t + o - k);
        } else {
            // Each side is w one-dot lines stepping across the band. With o 1, the top side lies
            // at t+1, t and t-1 for k 0 to 2.
            Line(dc, l - o, t + o - k, r + a, t + o - k);
            Line(dc, r - o + k, t - a, r - o + k, b + o);
            Line(dc, r + a, b + o - k, l - o, b + o - k);
            Line(dc, l - o + k, b + o, l - o + k, t - a);
        }
    }
}

/* The four quarter arcs of a rounded box l, t, r, b with radius R. */
void QuarterArcs(HDC dc, int l, int t, int r, int b, int R)
{
    // Each quarter uses a 2R square at its corner and runs counter-clockwise, GDI's default, from
    // the radial of the first point to that of the second. The top-left one runs from (l+R, t) to
    // (l, t+R).
    Arc(dc, l, t, l + 2 * R, t + 2 * R, l + R, t, l, t + R);
    Arc(dc, r - 2 * R, t, r, t + 2 * R, r, t + R, r - R, t);
    Arc(dc, r - 2 * R, b - 2 * R, r, b, r - R, b, r, b - R);
    Arc(dc, l, b - 2 * R, l + 2 * R, b, l, b - R, l + R, b);
}

/* Kind 1 with a radius. */
void RoundedOutline(HDC dc, const ShapeItemSt *item, int x, int y, int dx, int dy, int w, int R)
{
    int l = dx < 0 ? x + dx : x, r = dx < 0 ? x : x + dx;
    int t = dy < 0 ? y + dy : y, b = dy < 0 ? y : y + dy;
    {
        // The braces end this styled one-dot pen before the solid pen of the arcs is selected.
        Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), 1, item->dwColor));
        if (w <= 1) {
            if (dx == 0 || dy == 0) {
                Line(dc, x, y, x + dx, y + dy);
                return;
            }
            // The straight sides stop R short of each corner, leaving room for the arcs.
            Line(dc, l + R, t, r - R, t);
            Line(dc, r, t + R, r, b - R);
            Line(dc, r - R, b, l + R, b);
            Line(dc, l, b - R, l, t + R);
        } else {
            int a = (w - 1) / 2;
            for (int k = 0; k < w; k++) {
                if (dx == 0) {
                    Line(dc, l - a + k, t - a, l - a + k, b + w / 2);
                } else if (dy == 0) {
                    Line(dc, l - a, t - a + k, r + w / 2, t - a + k);
                } else {
                    Line(dc, l + R, t - a + k, r - R, t - a + k);
                    Line(dc, r - a + k, t + R, r - a + k, b - R);
                    Line(dc, r - R, b - a + k, l + R, b - a + k);
                    Line(dc, l - a + k, b - R, l - a + k, t + R);
                }
            }
            // A zero-height or zero-width box is only a band of lines, with no arcs.
            if (dx == 0 || dy == 0) return;
        }
    }
    // Arcs are always drawn solid at full width, so the line style reaches only the straight
    // sides. Wide arcs are shifted one dot right and down.
    Selected pen(dc, CreatePen(PS_SOLID, w <= 1 ? 1 : w, item->dwColor));
    if (w <= 1) QuarterArcs(dc, l, t, r, b, R);
    else QuarterArcs(dc, l + 1, t + 1, r + 1, b + 1, R);
}

/* Kind 2 wider than one dot: the line as filled quadrilaterals, one per
 * dash, dot or (solid) the whole line. */
void StyledThickLine(HDC dc, const ShapeItemSt *item, int x, int y, int dx, int dy, int w)
{
    // ox and oy are half of w-1 across the line. For example, dx 100, dy 0 and w 5 give ox 0 and
    // oy 2, so each quadrilateral spans from py-2 to py+2.
    const double L = sqrt((double)dx * dx + (double)dy * dy);
    if (L == 0) return;
    const double ox = dy * (w - 1) / L / 2, oy = dx * (w - 1) / L / 2;
    const int dash = DmmToDots(14), gap = DmmToDots(3), dot = DmmToDots(2);
    const int style = item->bPenStyle <= 3 ? item->bPenStyle : 0;

    Selected pen(dc, CreatePen(PS_SOLID, 1, item->dwColor));
    Selected brush(dc, CreateSolidBrush(item->dwColor));
    for (int i = 0;; i++) {
        int s, g;
        switch (style) {
        // s is where piece i starts along the line and g is its length. Style 3 alternates dash
        // and dot: i 0 starts at 0 (a dash), i 1 at dash+gap (a dot), and i 2 at dash+dot+2·gap.
        case 1: s = i * (dash + gap); g = dash; break;
        case 2: s = i * (gap + dot); g = dot; break;
        case 3:
            s = i / 2 * (dash + dot + 2 * gap) + (i & 1 ? dash + gap : 0);
            g = i & 1 ? dot : dash;
            break;
        default: s = 0; g = (int)L; break;
        }
        /* A period that the density made 0 would never move on: draw the
         * first segment only. */
        if (i > 0 && s == 0) break;
        int px = x + (int)(dx * s / L), py = y + (int)(dy * s / L);
        // A piece starting beyond the line's end stops the loop. A piece's end is clamped to the
        // line's end.
        if (abs(px - x) > abs(dx) || abs(py - y) > abs(dy)) break;
        int ex = px + (int)(dx * g / L), ey = py + (int)(dy * g / L);
        if (abs(ex - x) > abs(dx)) ex = x + dx;
        if (abs(ey - y) > abs(dy)) ey = y + dy;
        POINT q[4] = {
            {(int)(px - ox), (int)(py + oy + 0.5)},
            {(int)(px + ox), (int)(py - oy + 0.5)},
            {(int)(ex + ox), (int)(ey - oy + 0.5)},
            {(int)(ex - ox), (int)(ey + oy + 0.5)},
        };
        Polygon(dc, q, 4);
        // A solid line is a single quadrilateral.
        if (style == 0) break;
    }
}

/* The radial point of angle theta (tenths of a degree) on the ellipse of
 * w x h, relative to its centre. */
void RadialPoint(int theta, int w, int h, int *px, int *py)
{
    // At 90 and 270 the tangent is infinite, so those points are set directly; device y grows
    // downward.
    if (theta == 900) {
        *px = 0;
        *py = -h / 2;
        return;
    }
    if (theta == 2700) {
        *px = 0;
        *py = h / 2;
        return;
    }
    // The ray meets the ellipse at x = w·h / (2·sqrt(h² + w²·t²)), taking the sign from the
    // quadrant. With w = h = 100 at 450, t is 1 and p is 35, giving (35, -35). When both t and h
    // are 0, p is 0.
    double t = tan(theta * PI / 1800.0);
    double root = sqrt(t * t * w * w + (double)h * h);
    int p = root == 0 ? 0 : (int)(w * (double)h / root / 2);
    *px = theta <= 900 || theta >= 2700 ? p : -p;
    *py = (int)(-t * *px);
}

/* A point in dots divided by the display rate, rounded half away from
 * zero. */
short Unscaled(int v, double rate)
{
    // For example, v -5 at rate 2 gives -2.5, which becomes -3.
    double d = v / rate;
    return (short)(int)(d + (d < 0 ? -0.5 : 0.5));
}

}  // namespace

// Position, size, line width and radius arrive in dmm and are converted to dots, and the dot
// values are written back into the item. Display-rate scaling applies only to drawing. A zero size
// returns after sX and sY already hold dots. Exceptions become ExportFailed(-1).
TQDRW_API short WINAPI DrawLineBoxFnSW(HDC dc, ShapeItemSt *item)
try {
    if (!item || item->wLineWidth == 0) return 0;
    const short xDmm = item->sX, yDmm = item->sY;
    const short x0 = DmmToDots(xDmm), y0 = DmmToDots(yDmm);
    item->sX = x0;
    item->sY = y0;
    if (item->sWidth == 0 && item->sHeight == 0) return 0;
    const int kind = item->dwFlags & SHF_KIND_MASK;
    short dx0, dy0;
    // The far end is converted from its own dmm position, so the dot length is the difference of
    // two rounded points.
    if (kind == SHF_SLANTED) {
        /* The end point is rounded by itself. */
        dx0 = (short)(DmmToDots((short)(xDmm + item->sWidth)) - x0);
        dy0 = (short)(DmmToDots((short)(yDmm + item->sHeight)) - y0);
    } else {
        dx0 = DmmToDots(item->sWidth);
        dy0 = DmmToDots(item->sHeight);
    }
    const short w0 = DmmToDots((short)item->wLineWidth), R0 = DmmToDots((short)item->wParam1);
    item->wLineWidth = (WORD)w0;
    item->wParam1 = (WORD)R0;

    int x = x0, y = y0, dx = dx0, dy = dy0, w = w0, R = R0;
    const Rate rate;
    if (rate.active()) {
        x = rate.Pos(x);
        y = rate.Pos(y);
        dx = rate.Pos(dx);
        dy = rate.Pos(dy);
        R = rate.Pos(R);
        w = rate.Width(w);
        // After scaling, boxes keep at least one dot in each direction.
        if (kind == SHF_BOX || kind == SHF_FILLED_BOX) {
            if (dx == 0) dx = 1;
            if (dy == 0) dy = 1;
        }
    }

    switch (kind) {
    case SHF_LINE: StraightLine(dc, item, x, y, dx, dy, w); break;
    case SHF_BOX:
        if (R) RoundedOutline(dc, item, x, y, dx, dy, w, R);
        else PlainOutline(dc, item, x, y, dx, dy, w);
        break;
    case SHF_SLANTED:
        if (w <= 1) {
            Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), 1, item->dwColor));
            Line(dc, x, y, x + dx, y + dy);
        } else {
            StyledThickLine(dc, item, x, y, dx, dy, w);
        }
        break;
    default: {
        Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), w, item->dwColor));
        PatternBrush brush(dc, item->bPattern);
        if (R) RoundRect(dc, x, y, x + dx, y + dy, R, R);
        else Rectangle(dc, x, y, x + dx, y + dy);
        break;
    }
    }
    // On return the item holds the unscaled dot values, not the dmm it came with.
    item->sX = x0;
    item->sY = y0;
    item->sWidth = dx0;
    item->sHeight = dy0;
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI DrawCircleFnSW(HDC dc, ShapeItemSt *item)
try {
    if (!item || item->wLineWidth == 0 || (item->sWidth == 0 && item->sHeight == 0)) return 0;
    const short x0 = DmmToDots(item->sX), y0 = DmmToDots(item->sY);
    short dx0 = DmmToDots(item->sWidth), dy0 = DmmToDots(item->sHeight);
    const short w0 = DmmToDots((short)item->wLineWidth);
    // Height takes the width's magnitude and keeps its own sign.
    if (item->dwFlags & SHF_CIRCLE_EQUAL) {
        short side = (short)abs(dx0);
        dy0 = dy0 < 0 ? (short)-side : side;
    }
    item->wLineWidth = (WORD)w0;

    int x = x0, y = y0, dx = dx0, dy = dy0, w = w0;
    const Rate rate;
    if (rate.active()) {
        x = rate.Pos(x);
        y = rate.Pos(y);
        dx = rate.Pos(dx);
        dy = rate.Pos(dy);
        w = rate.Width(w);
        if (dx == 0) dx = 1;
        if (dy == 0) dy = 1;
    }

    {
        Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), w, item->dwColor));
        bool filled = (item->dwFlags & SHF_FILLED) != 0;
        // The pattern brush is made only for filled shapes. Unfilled ones get the stock null
        // brush, which is not owned.
        PatternBrush *pattern = filled ? new PatternBrush(dc, item->bPattern) : NULL;
        Selected none(dc, filled ? NULL : GetStockObject(NULL_BRUSH), false);
        // Bits 2 and 3 of the flags choose the shape: 1 is an ellipse, 2 a pie, and 0 or 3 a
        // chord.
        const int kind = (item->dwFlags >> 2) & 3;
        if (kind == 1) {
            Ellipse(dc, x, y, x + dx, y + dy);
        } else {
            // The rectangle is made positive before the radial points are measured from its
            // centre.
            if (dx < 0) {
                x += dx;
                dx = -dx;
            }
            if (dy < 0) {
                y += dy;
                dy = -dy;
            }
            // The angles, in tenths of a degree, are reduced below 3600 and written back into the
            // item.
            item->wParam1 %= 3600;
            item->wEndAngle %= 3600;
            int sx, sy, ex, ey;
            RadialPoint(item->wParam1, dx, dy, &sx, &sy);
            RadialPoint(item->wEndAngle, dx, dy, &ex, &ey);
            if (kind == 2) {
                // The pie centre uses (dx-1)/2 and the chord uses dx/2, so for dx 10 they are 4
                // and 5.
                int cx = x + (dx - 1) / 2, cy = y + (dy - 1) / 2;
                Pie(dc, x, y, x + dx, y + dy, cx + sx, cy + sy, cx + ex, cy + ey);
            } else {
                int cx = x + dx / 2, cy = y + dy / 2;
                Chord(dc, x, y, x + dx, y + dy, cx + sx, cy + sy, cx + ex, cy + ey);
            }
            // The radial offsets are stored divided by the rate, so the item holds them at
            // unscaled dot size.
            double r = rate.active() ? rate.r : 1.0;
            item->sArcX1 = Unscaled(sx, r);
            item->sArcY1 = Unscaled(sy, r);
            item->sArcX2 = Unscaled(ex, r);
            item->sArcY2 = Unscaled(ey, r);
        }
        // Deleting the pattern brush restores the earlier brush before the pen scope ends.
        delete pattern;
    }
    item->sX = x0;
    item->sY = y0;
    item->sWidth = dx0;
    item->sHeight = dy0;
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI DrawPolygonFnSW(HDC dc, ShapeItemSt *item, const PolygonPointSt *points)
try {
    if (!item || item->wLineWidth == 0) return 0;
    int w = DmmToDots((short)item->wLineWidth);
    // The converted width is stored back before the point count is checked.
    item->wLineWidth = (WORD)w;
    const int count = item->wParam1;
    /* More points than a polygon may have: nothing is read or drawn. */
    if (!points || count == 0 || count > POLYGON_MAX_POINTS) return 0;
    POINT p[POLYGON_MAX_POINTS];
    const Rate rate;
    for (int i = 0; i < count; i++) {
        p[i].x = DmmToDots(points[i].sX);
        p[i].y = DmmToDots(points[i].sY);
        if (rate.active()) {
            p[i].x = rate.Pos(p[i].x);
            p[i].y = rate.Pos(p[i].y);
        }
    }
    // The width is rounded as in Rate::Width. A zero width becomes 1 even at rate 1.0, where the
    // dmm conversion alone gave 0.
    if (rate.active()) w = (int)(w * rate.r + 0.5);
    if (w == 0) w = 1;
    Selected pen(dc, CreatePen(PenStyle(item->bPenStyle), w, item->dwColor));
    bool filled = (item->dwFlags & SHF_FILLED) != 0;
    PatternBrush *pattern = filled ? new PatternBrush(dc, item->bPattern) : NULL;
    {
        // The null brush is selected out after Polygon, then the pattern brush is deleted, and
        // finally the pen goes at the end of the function.
        Selected none(dc, filled ? NULL : GetStockObject(NULL_BRUSH), false);
        Polygon(dc, p, count);
    }
    delete pattern;
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}
