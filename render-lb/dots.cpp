// Conversions into dots, the display-rate scaling and the drawers' return
// contract. Every computed length passes DrwDotsFromDouble, so that a host
// drawing before it set the context, or a size beyond 16 bits, gives a
// refusal rather than a wrapped or undefined value.
#include "qvdrw_internal.h"
#include <math.h>

BOOL DrwDotsFromDouble(double value, short *out)
{
    if (!isfinite(value)) return FALSE;
    double t = trunc(value);
    if (t < -32768.0 || t > 32767.0) return FALSE;
    *out = (short)t;
    return TRUE;
}

BOOL DrwDotsFromInt(long long value, short *out)
{
    if (value < -32768 || value > 32767) return FALSE;
    *out = (short)value;
    return TRUE;
}

BOOL DrwDmm2DotChecked(short value, BYTE n, short *out)
{
    double unit = pow(10.0, n);
    double bias = (value >= 0 ? 5.0 : -5.0) / unit;
    return DrwDotsFromDouble(value / unit * g_QvDrw.dHeadDpm + bias, out);
}

QVDRW_API short WINAPI DrwDmm2DotEx(short value, BYTE n)
try {
    short dots;
    if (DrwDmm2DotChecked(value, n, &dots)) return dots;
    // Beyond 16 bits the result keeps its sign at the end of the range.
    return value >= 0 ? 32767 : -32768;
} catch (...) {
    return ExportFailed<short>(0);
}

QVDRW_API short WINAPI DrwDmm2Dot(short value)
try {
    return DrwDmm2DotEx(value, 1);
} catch (...) {
    return ExportFailed<short>(0);
}

BOOL DrwMicronsToDotsUp(WORD um, short *out)
{
    return DrwDotsFromDouble((um * g_QvDrw.dHeadDpm + 999.0) / 1000.0, out);
}

BOOL DrwMicronsToDotsNearest(WORD um, short *out)
{
    return DrwDotsFromDouble(um * g_QvDrw.dHeadDpm / 1000.0 + 0.5, out);
}

BOOL DrwScaleByRate(int dots, short *out)
{
    return DrwDotsFromDouble(dots * g_QvDrw.dDispRate, out);
}

BOOL DrwRateStretches(BOOL tolerant)
{
    double r = g_QvDrw.dDispRate;
    if (tolerant) return !(r >= 0.99999 && r <= 1.00001);
    return r != 1.0;
}

BOOL DrwTurnedRect(int x, int y, int width, int height, int direction, RECT *out)
{
    long long w = (direction & 1) ? height : width;   // the turned extents
    long long h = (direction & 1) ? width : height;
    long long left = x, top = y;
    switch (direction & 3) {
    case 1: top -= h; break;
    case 2: left -= w; top -= h; break;
    case 3: left -= w; break;
    default: break;
    }
    short l, t, r, b;
    if (!DrwDotsFromInt(left, &l) || !DrwDotsFromInt(top, &t) || !DrwDotsFromInt(left + w, &r) ||
        !DrwDotsFromInt(top + h, &b))
        return FALSE;
    out->left = l;
    out->top = t;
    out->right = r;
    out->bottom = b;
    return TRUE;
}

BOOL DrwReturnExtent(int x, int y, int width, int height, int direction, int16_t *sX, int16_t *sY,
                     int16_t *sWidth, int16_t *sHeight)
{
    long long w = (direction & 1) ? height : width;
    long long h = (direction & 1) ? width : height;
    switch (direction & 3) {
    case 1: h = -h; break;
    case 2: w = -w; h = -h; break;
    case 3: w = -w; break;
    default: break;
    }
    // The opposite corner must be a dot position as well.
    short ax, ay, ew, eh, cx, cy;
    if (!DrwDotsFromInt(x, &ax) || !DrwDotsFromInt(y, &ay) || !DrwDotsFromInt(w, &ew) ||
        !DrwDotsFromInt(h, &eh) || !DrwDotsFromInt(x + w, &cx) || !DrwDotsFromInt(y + h, &cy))
        return FALSE;
    *sX = ax;
    *sY = ay;
    *sWidth = ew;
    *sHeight = eh;
    return TRUE;
}
