// RotateFile: an exact quarter turn, then the residual angle as three
// anti-aliased shears.
#include <math.h>
#include <string.h>
#include "rotatepixels.h"
#define TQDRW_BUILDING 1
#include "tqdrw/rotate.h"

namespace {

// Fills every pixel that no source pixel covers: all three channels at 255. The 16-bit access
// stores this as 31 in each field, and the palette depths store the index of the nearest entry.
const DWORD BACKGROUND = 0xFFFFFF;
const double PI = 3.14159265358979323846;

/* One line of pixels, a row or a column, of a pixel array. */
struct Line {
    // The whole array and its size. Every access goes through ReadPixel and WritePixel with these,
    // so a line never copies pixels.
    BYTE *pixels;
    int width, height;
    bool column;
    // For a row this is its y; for a column it is its x. Get and Put pass i as the other
    // coordinate.
    int index;
};

DWORD Get(RotatePixels *px, const Line &l, int i)
{
    return l.column ? px->ReadPixel(l.pixels, l.width, l.height, l.index, i)
                    : px->ReadPixel(l.pixels, l.width, l.height, i, l.index);
}

void Put(RotatePixels *px, const Line &l, int i, DWORD c)
{
    if (l.column) px->WritePixel(l.pixels, l.width, l.height, l.index, i, c);
    else px->WritePixel(l.pixels, l.width, l.height, i, l.index, c);
}

/* Skews n source pixels into a destination line of N pixels, shifted by k
 * whole pixels, with the fraction f of each pixel carried to the next. */
void Skew(RotatePixels *px, const Line &src, int n, const Line &dst, int N, int k, double f)
{
    // The first k destination pixels lie before the shifted source. A negative k leaves none here;
    // instead, the write below drops the first -k source pixels.
    for (int i = 0; i < k && i < N; i++) Put(px, dst, i, BACKGROUND);
    DWORD carry = BACKGROUND;
    for (int i = 0; i < n; i++) {
        DWORD p = Get(px, src, i), left = 0, q = 0;
        // For each channel, the truncated part v*f moves into the next pixel, and the rest joins
        // what the previous pixel carried. For example, v = 200 and f = 0.25 keep 150 here and
        // carry 50.
        for (int ch = 0; ch < 24; ch += 8) {
            DWORD v = (p >> ch) & 255;
            DWORD l = (DWORD)(v * f);
            left |= l << ch;
            q |= ((v - l + ((carry >> ch) & 255)) & 255) << ch;
        }
        // Pixels shifted past either end are not written, but their fraction is still carried on.
        if (i + k >= 0 && i + k < N) Put(px, dst, i + k, q);
        carry = left;
    }
    int end = n + k;
    // The last pixel's carried fraction lands one place past the shifted source, if that place is
    // inside the line.
    if (end >= 0 && end < N) Put(px, dst, end, carry);
    // Everything after it is background; the fill starts at 0 when end is negative.
    for (int i = end + 1 < 0 ? 0 : end + 1; i < N; i++) Put(px, dst, i, BACKGROUND);
}

Line Row(BYTE *p, int w, int h, int y) { return Line{p, w, h, false, y}; }
Line Column(BYTE *p, int w, int h, int x) { return Line{p, w, h, true, x}; }

/* The residual turn by r degrees (-45 < r <= 45, or above 315) of a w x h
 * array; NULL when memory lacks. */
BYTE *Residual(RotatePixels *px, BYTE *src, int w, int h, double r, int *wOut, int *hOut)
{
    // With no residual the result is a plain copy, so the caller always gets an array of its own
    // to free.
    if (r == 0.0) {
        *wOut = w;
        *hOut = h;
        return px->CopyPixels(src, w, h);
    }
    // The turn uses the three-shear form: rows are shifted by tan(r/2), then columns by sin r,
    // then rows again by tan(r/2). Skew makes each shift fractional.
    double theta = r * PI / 180.0, s = sin(theta), c = cos(theta), u = tan(theta / 2.0);

    // Sizes of the intermediate arrays. For example, w = 100, h = 50 and r = 30 give W1 = 100 + 13
    // = 113, H2 = trunc(50 + 43.3) + 1 = 94 and W3 = trunc(86.6 + 25) + 1 = 112.
    double widened = w + trunc(h * fabs(u));
    double tall = trunc(w * fabs(s) + h * c) + 1;
    double wide = trunc(w * c + h * fabs(s)) + 1;
    // A size beyond int is refused in the same way as a failed allocation.
    if (widened > 0x7FFFFFFF || tall > 0x7FFFFFFF || wide > 0x7FFFFFFF) return NULL;
    int W1 = (int)widened, H2 = (int)tall, W3 = (int)wide;

    BYTE *first = px->AllocPixels(W1, h);
    if (!first) return NULL;
    for (int y = 0; y < h; y++) {
        // The shift of row y stays between 0 and h*|u| whatever the sign of u, so every row fits
        // in W1. For example, u = 0.268 and y = 0 give t = 0.134, so k = 0 and the fraction is
        // 0.134.
        double t = u >= 0 ? (y + 0.5) * u : (y - h + 0.5) * u;
        double k = floor(t);
        Skew(px, Row(src, w, h, y), w, Row(first, W1, h, y), W1, (int)k, t - k);
    }

    BYTE *second = px->AllocPixels(W1, H2);
    if (!second) {
        px->FreePixels(first, W1, h);
        return NULL;
    }
    // The vertical shift of column 0, lowered by s for each column to the right.
    double offset = s > 0 ? (w - 1) * s : (W1 - w) * s;
    for (int x = 0; x < W1; x++, offset -= s) {
        double k = floor(offset);
        Skew(px, Column(first, W1, h, x), h, Column(second, W1, H2, x), H2, (int)k, offset - k);
    }
    // Each intermediate array is freed once the next shear has read it, so at most two exist at a
    // time.
    px->FreePixels(first, W1, h);

    BYTE *third = px->AllocPixels(W3, H2);
    if (!third) {
        px->FreePixels(second, W1, H2);
        return NULL;
    }
    // The horizontal shift of row 0 in the last shear, raised by u for each row.
    offset = s >= 0 ? -(w - 1) * s * u : ((1 - H2) - (w - 1) * s) * u;
    for (int y = 0; y < H2; y++, offset += u) {
        double k = floor(offset);
        Skew(px, Row(second, W1, H2, y), W1, Row(third, W3, H2, y), W3, (int)k, offset - k);
    }
    px->FreePixels(second, W1, H2);
    *wOut = W3;
    *hOut = H2;
    return third;
}

/* The array turned by quarter turns (1 = 90, 2 = 180, 3 = 270 degrees
 * counter-clockwise); NULL when memory lacks. */
BYTE *QuarterTurn(RotatePixels *px, const BYTE *src, int w, int h, int turns)
{
    // One and three quarter turns swap width and height.
    int tw = turns == 2 ? w : h, th = turns == 2 ? h : w;
    BYTE *dst = px->AllocPixels(tw, th);
    if (!dst) return NULL;
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) {
            DWORD c = px->ReadPixel(src, w, h, j, i);
            switch (turns) {
            // Source column j, row i goes to column i, row w-1-j. For example, with w = 3 the
            // pixel at (2, 0) lands at (0, 0).
            case 1: px->WritePixel(dst, tw, th, i, w - 1 - j, c); break;
            case 2: px->WritePixel(dst, tw, th, w - 1 - j, h - 1 - i, c); break;
            // For three quarter turns, (j, i) goes to (h-1-i, j).
            default: px->WritePixel(dst, tw, th, h - 1 - i, j, c); break;
            }
        }
    return dst;
}

}  // namespace

TQDRW_API WORD WINAPI RotateFile(const BYTE *src, INT32 width, INT32 height, BYTE **out, INT32 *widthOut,
                                 INT32 *heightOut, INT32 bits, HPALETTE palette, double angle)
{
    // Cleared first so that *out is NULL after every failure.
    if (out) *out = NULL;
    if (!src || !out || !widthOut || !heightOut || width <= 0 || height <= 0 || !isfinite(angle))
        return ROTATE_FAILED;
    RotatePixels *px = CreateRotatePixels(bits, palette);
    if (!px) return ROTATE_FAILED;
    // A row length that overflows, or a whole array above 4 GiB, is refused before any allocation.
    if (px->RowBytes(width) == 0 || (unsigned long long)px->RowBytes(width) * (unsigned)height > 0xFFFFFFFFull) {
        delete px;
        return ROTATE_FAILED;
    }

    // Brings the angle into [0, 360); for example, -30 becomes 330.
    double a = fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    // Quarter turns are chosen so that the residual stays within 45 degrees. For example, 100
    // gives one turn and 10, 200 gives two turns and 20, and 136 gives two turns and -44. Angles
    // up to 45 and above 315 need no turn and pass the angle itself.
    int turns = a <= 45 || a > 315 ? 0 : a <= 135 ? 1 : a <= 225 ? 2 : 3;
    double r = turns == 0 ? a : a - 90.0 * turns;

    BYTE *turned = NULL;
    int w = width, h = height;
    if (turns) {
        turned = QuarterTurn(px, src, width, height, turns);
        if (!turned) {
            delete px;
            return ROTATE_FAILED;
        }
        if (turns != 2) {
            w = height;
            h = width;
        }
    }
    int rw = 0, rh = 0;
    // The caller's array is only read here, never written.
    BYTE *result = Residual(px, turned ? turned : (BYTE *)src, w, h, r, &rw, &rh);
    // At this point w and h already hold the turned array's size.
    if (turned) px->FreePixels(turned, w, h);
    delete px;
    if (!result) return ROTATE_FAILED;
    *out = result;
    *widthOut = rw;
    *heightOut = rh;
    return 0;
}
