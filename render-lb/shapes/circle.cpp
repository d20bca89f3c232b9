// Circles and ellipses, whole or as arcs, pies and chords between two
// angles measured clockwise from 9 o'clock in tenths of a degree.
#include "shapeint.h"
#include <math.h>
#include <utility>

namespace {

const double kPi = 3.14159265358979323846;

// The point at the mathematical angle t (degrees, counter-clockwise from
// 3 o'clock, y up) on the ellipse of the box w x h, relative to its centre
// in screen coordinates (y down).
void RadialPoint(double t, double w, double h, double *x, double *y)
{
    // Straight up and straight down are taken apart from the rest because the tangent has no
    // finite value at 90 and 270 degrees.
    if (t == 90) {
        *x = 0, *y = -h / 2;
        return;
    }
    if (t == 270) {
        *x = 0, *y = h / 2;
        return;
    }
    double tn = tan(t * kPi / 180);
    // The x at which the ray with slope tn meets the ellipse with semi-axes w/2 and h/2. For
    // example, at t 45 in a 100 x 100 box, u is about 35.36, so the point is (35.36, -35.36).
    double u = h * w / sqrt(tn * tn * w * w + h * h) / 2;
    *x = (t <= 90 || t >= 270) ? u : -u;
    *y = -*x * tn;
}

// Tenths of a degree clockwise from 9 o'clock as a mathematical angle in
// degrees, 0 to below 360.
double MathAngle(int tenths)
{
    // For example, 0 tenths (9 o'clock) gives 180 and 900 gives 90. 2700 gives -90, which the next
    // line turns into 270.
    double t = fmod(180.0 - tenths / 10.0, 360.0);
    return t < 0 ? t + 360 : t;
}

// Divides by the display rate and rounds. For example, 35.36 at rate 2 gives 18. The result is
// clamped to the int16 range.
int16_t BackAtRateOne(double v)
{
    double r = g_QvDrw.dDispRate;
    double back = (r != 0 && r != 1.0) ? v / r : v;
    back = floor(back + 0.5);
    return (int16_t)(back < -32768 ? -32768 : back > 32767 ? 32767 : back);
}

}  // namespace

QVDRW_API short WINAPI DrawCircleFnSW(HDC dc, ShapeItemSt *item, ShapeTextSt *caption, const char *text,
                                      int screenPatterns, int greyOutline, int penFlag)
try {
    if (!dc || !item || item->wLineWidth == 0 || item->sWidth == 0 || item->sHeight == 0) return 0;
    ShapeItemSt probe = *item;
    // An equal circle takes the width's size for its height and keeps the height's sign.
    if (item->dwFlags & SHF_CIRCLE_EQUAL) {
        int size = abs(item->sWidth);
        probe.sHeight = (int16_t)(item->sHeight < 0 ? -size : size);
    }
    ShapeSetupSt s = {};
    if (!DrwShapeSetup(&probe, TRUE, FALSE, FALSE, &s)) return 0;
    // The pen and brush helpers read these three flags from the set-up.
    s.screen = screenPatterns, s.grey = greyOutline, s.pen = penFlag;

    int a1 = item->wParam1, a2 = item->wEndAngle;
    int lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
    RECT b = {s.x, s.y, s.x + s.w, s.y + s.h};
    if (b.left > b.right) std::swap(b.left, b.right);
    if (b.top > b.bottom) std::swap(b.top, b.bottom);
    double W = b.right - b.left, H = b.bottom - b.top;
    double xLo, yLo, xHi, yHi;
    RadialPoint(MathAngle(lo), W, H, &xLo, &yLo);
    RadialPoint(MathAngle(hi), W, H, &xHi, &yHi);

    {
        CopyPenMix mix(dc);
        FillColours colours(dc);
        ScopedSelect pen(dc, DrwOutlinePen(item, s, s.line));
        // Only the flagged shapes are filled, and never in grey outline or as an arc.
        bool filled = (item->dwFlags & SHF_FILLED) && !greyOutline && !(item->dwFlags & SHF_ARC_ONLY);
        HBRUSH fill = filled ? DrwShapeBrush(dc, item, s, FALSE) : NULL;
        ScopedSelect brush(dc, fill ? (HGDIOBJ)fill : GetStockObject(NULL_BRUSH));
        int kind = item->dwFlags & SHF_CIRCLE_KIND;
        if (kind == SHF_CIRCLE_ELLIPSE) {
            Ellipse(dc, b.left, b.top, b.right, b.bottom);
        } else {
            bool pie = kind == SHF_CIRCLE_PIE && !(item->dwFlags & SHF_ARC_ONLY);
            double cx = b.left + (pie ? (W - 1) / 2 : W / 2), cy = b.top + (pie ? (H - 1) / 2 : H / 2);
            // Arc, Pie and Chord run counter-clockwise from start to end under the default arc
            // direction. Starting at hi's point therefore covers the clockwise span from lo to hi.
            int sx = (int)lround(cx + xHi), sy = (int)lround(cy + yHi);
            int ex = (int)lround(cx + xLo), ey = (int)lround(cy + yLo);
            if (item->dwFlags & SHF_ARC_ONLY) Arc(dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
            else if (pie) Pie(dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
            else Chord(dc, b.left, b.top, b.right, b.bottom, sx, sy, ex, ey);
            // These are the arc end offsets from the centre, stored at rate one. An ellipse leaves
            // them unchanged.
            item->sArcX1 = BackAtRateOne(xLo);
            item->sArcY1 = BackAtRateOne(yLo);
            item->sArcX2 = BackAtRateOne(xHi);
            item->sArcY2 = BackAtRateOne(yHi);
        }
    }
    item->wParam1 = (uint16_t)a1;
    item->wEndAngle = (uint16_t)a2;
    // The caption follows the outline, after the pen and brush scopes have put back the device
    // context.
    if (!greyOutline && (item->dwFlags & SHF_CAPTION) && caption && text && (caption->bCaptionOn & 0x80) &&
        caption->wLength) {
        if (W == H) DrwCircleCaptionFnV(dc, caption, text, b.left, b.top, (int)W, (int)H, a1, a2);
        else DrwEllipseCaptionFnV(dc, caption, text, b.left, b.top, (int)W, (int)H, a1, a2);
    }
    // The record gets its geometry in dots before rate scaling, including any forced equal height.
    item->sX = (int16_t)s.x1;
    item->sY = (int16_t)s.y1;
    item->sWidth = (int16_t)s.w1;
    item->sHeight = (int16_t)s.h1;
    return 0;
} catch (...) {
    // Any exception is reported as lack of memory.
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
