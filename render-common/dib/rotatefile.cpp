// The rotation of a DIB's pixel array: an exact quarter turn, then the residual angle as three
// anti-aliased shears. Pixels are unpacked into colour words a row or a
// strip of columns at a time, worked on in those buffers and packed back.
#include <math.h>
#include <string.h>
#include <memory>
#include <new>
#include "dibhelpers.h"
#include "rotatepixels.h"

namespace {

const DWORD BACKGROUND = 0xFFFFFF;
const double PI = 3.14159265358979323846;

// Columns sheared together: the strip is read and written a run of each
// row at a time.
const int STRIP = 32;
// Rows of the source turned together by a quarter turn.
const int BAND = 32;

typedef std::unique_ptr<DWORD[]> Colours;

/* A buffer of n colours, or none when memory lacks. */
Colours NewColours(unsigned long long n)
{
    if (n > 0x3FFFFFFFull) return Colours();
    return Colours(new (std::nothrow) DWORD[n ? (size_t)n : 1]);
}

unsigned long long Larger(unsigned long long a, unsigned long long b)
{
    return a > b ? a : b;
}

BYTE *RowOf(BYTE *pixels, DWORD rowBytes, int y)
{
    return pixels + (size_t)y * rowBytes;
}

/* The part (DWORD)(v * f) of each channel value v that a skew carries to
 * the next pixel, worked out once per value met on a line. */
class CarriedParts {
public:
    explicit CarriedParts(double f) : f_(f) { memset(part_, 0xFF, sizeof part_); }
    DWORD Of(DWORD v)
    {
        if (part_[v] == UNKNOWN) part_[v] = (DWORD)(v * f_);
        return part_[v];
    }
    // The parts of the three channels of a colour.
    DWORD OfColour(DWORD p) { return Of(p & 255) | Of((p >> 8) & 255) << 8 | Of((p >> 16) & 255) << 16; }

private:
    static const DWORD UNKNOWN = 0xFFFFFFFFu;
    double f_;
    DWORD part_[256];
};

/* Skews n source colours, every step-th of src, into a destination line of
 * N colours, every step-th of dst, shifted by k whole pixels, with the
 * fraction f of each pixel carried to the next. */
void Skew(const DWORD *src, int n, DWORD *dst, int N, size_t step, int k, double f)
{
    for (int i = 0; i < k && i < N; i++) dst[i * step] = BACKGROUND;
    CarriedParts parts(f);
    // The first pixel takes the background as its carry, channel by
    // channel within 8 bits.
    DWORD first = src[0] & 0xFFFFFF, carry = parts.OfColour(first), q = 0;
    for (int ch = 0; ch < 24; ch += 8)
        q |= ((((first >> ch) & 255) - ((carry >> ch) & 255) + ((BACKGROUND >> ch) & 255)) & 255) << ch;
    if (k >= 0 && k < N) dst[k * step] = q;
    // Every later pixel keeps what it does not carry and takes what the
    // one before carried; no channel leaves its 8 bits, so the three are
    // worked on at once.
    DWORD last = first, left = carry;
    for (int i = 1; i < n; i++) {
        DWORD p = src[i * step] & 0xFFFFFF;
        if (p != last) {
            last = p;
            left = parts.OfColour(p);
        }
        if (i + k >= 0 && i + k < N) dst[(i + k) * step] = p - left + carry;
        carry = left;
    }
    int end = n + k;
    if (end >= 0 && end < N) dst[end * step] = carry;
    for (int i = end + 1 < 0 ? 0 : end + 1; i < N; i++) dst[i * step] = BACKGROUND;
}

/* The x87 unit works on 64-bit mantissas and rounds to a double only where
 * a value is stored; the geometry below keeps exactly the steps at which a
 * value is rounded, whatever the compiler keeps in registers: long double
 * for what stays unrounded, Rounded() where a double is taken. */
double Rounded(long double x)
{
    volatile double d = (double)x;
    return d;
}

/* The residual turn by r degrees (-45 < r <= 45, or above 315) of a w x h
 * array (r not 0); NULL when memory lacks. */
BYTE *Residual(RotatePixels *px, const BYTE *src, int w, int h, long double r, int *wOut, int *hOut)
{
    double theta = Rounded(r * PI / 180.0L), s = sin(theta), c = cos(theta);
    long double tangent = tan(theta / 2.0);
    double u = Rounded(tangent);

    long double widened = w + truncl(h * fabsl(tangent));
    long double tall = truncl((long double)w * fabs(s) + (long double)h * c) + 1;
    long double wide = truncl((long double)w * c + (long double)h * fabs(s)) + 1;
    if (widened > 0x7FFFFFFF || tall > 0x7FFFFFFF || wide > 0x7FFFFFFF) return NULL;
    int W1 = (int)widened, H2 = (int)tall, W3 = (int)wide;
    if (!px->RowBytes(W1) || !px->RowBytes(W3)) return NULL;
    DWORD srcRow = px->RowBytes(w), firstRow = px->RowBytes(W1), thirdRow = px->RowBytes(W3);

    // A row of any pass, or a strip of columns before and after its shear.
    unsigned long long longest = Larger(W1, W3);
    Colours in = NewColours(Larger(Larger(h, H2) * STRIP, longest));
    Colours out = NewColours(Larger((unsigned long long)H2 * STRIP, longest));
    if (!in || !out) return NULL;

    BYTE *first = px->AllocPixels(W1, h);
    if (!first) return NULL;
    for (int y = 0; y < h; y++) {
        long double t = u >= 0 ? (y + 0.5L) * u : (y - h + 0.5L) * u;
        long double k = floorl(t);
        px->ReadRun(RowOf((BYTE *)src, srcRow, y), 0, w, in.get());
        Skew(in.get(), w, out.get(), W1, 1, (int)k, Rounded(t - k));
        px->WriteRun(RowOf(first, firstRow, y), 0, W1, out.get());
    }

    BYTE *second = px->AllocPixels(W1, H2);
    if (!second) {
        px->FreePixels(first);
        return NULL;
    }
    // Each column's offset is worked out from the one before, rounded.
    long double offset = s > 0 ? (long double)(w - 1) * s : (long double)(W1 - w) * s;
    for (int x0 = 0; x0 < W1; x0 += STRIP) {
        int strip = W1 - x0 < STRIP ? W1 - x0 : STRIP;
        for (int y = 0; y < h; y++) px->ReadRun(RowOf(first, firstRow, y), x0, strip, in.get() + (size_t)y * STRIP);
        for (int j = 0; j < strip; j++, offset = Rounded(offset) - (long double)s) {
            long double k = floorl(offset);
            Skew(in.get() + j, h, out.get() + j, H2, STRIP, (int)k, Rounded(offset - k));
        }
        for (int y = 0; y < H2; y++) px->WriteRun(RowOf(second, firstRow, y), x0, strip, out.get() + (size_t)y * STRIP);
    }
    px->FreePixels(first);

    BYTE *third = px->AllocPixels(W3, H2);
    if (!third) {
        px->FreePixels(second);
        return NULL;
    }
    offset = s >= 0 ? (long double)-(w - 1) * s * u : ((long double)(1 - H2) - (long double)(w - 1) * s) * u;
    for (int y = 0; y < H2; y++, offset = Rounded(offset) + (long double)u) {
        long double k = floorl(offset);
        px->ReadRun(RowOf(second, firstRow, y), 0, W1, in.get());
        Skew(in.get(), W1, out.get(), W3, 1, (int)k, Rounded(offset - k));
        px->WriteRun(RowOf(third, thirdRow, y), 0, W3, out.get());
    }
    px->FreePixels(second);
    *wOut = W3;
    *hOut = H2;
    return third;
}

/* One pixel of SIZE bytes moved by a quarter turn: palette indexes through
 * remap, colours as they are. */
template <int SIZE>
inline void MovePixel(BYTE *to, const BYTE *from, const BYTE *remap)
{
    if (SIZE == 1) *to = remap[*from];
    else memcpy(to, from, SIZE);
}

/* The quarter turns of pixels of whole bytes, moved without unpacking,
 * source pixel (j, i) to the place QuarterTurn gives it. */
template <int SIZE>
void TurnBytes(const BYTE *src, DWORD srcRow, int w, int h, BYTE *dst, DWORD dstRow, int turns, const BYTE *remap)
{
    if (turns == 2) {
        for (int i = 0; i < h; i++) {
            const BYTE *from = src + (size_t)i * srcRow;
            BYTE *to = dst + (size_t)(h - 1 - i) * dstRow + (size_t)(w - 1) * SIZE;
            for (int j = 0; j < w; j++, from += SIZE, to -= SIZE) MovePixel<SIZE>(to, from, remap);
        }
        return;
    }
    // A band of source rows at a time: each of its columns becomes a run
    // of a row of the result, forwards (a quarter) or backwards (three).
    for (int i0 = 0; i0 < h; i0 += BAND) {
        int n = h - i0 < BAND ? h - i0 : BAND;
        for (int j = 0; j < w; j++) {
            const BYTE *from = src + (size_t)i0 * srcRow + (size_t)j * SIZE;
            BYTE *to = turns == 1 ? dst + (size_t)(w - 1 - j) * dstRow + (size_t)i0 * SIZE
                                  : dst + (size_t)j * dstRow + (size_t)(h - 1 - i0) * SIZE;
            for (int i = 0; i < n; i++, from += srcRow) {
                MovePixel<SIZE>(to, from, remap);
                if (turns == 1) to += SIZE;
                else to -= SIZE;
            }
        }
    }
}

/* The array turned by quarter turns (1 = 90, 2 = 180, 3 = 270 degrees
 * counter-clockwise); NULL when memory lacks. Source pixel (j, i) lands on
 * (i, w - 1 - j), (w - 1 - j, h - 1 - i) or (h - 1 - i, j). Packed and
 * 16-bit pixels go through their colours. */
BYTE *QuarterTurn(RotatePixels *px, const BYTE *src, int w, int h, int turns)
{
    int tw = turns == 2 ? w : h, th = turns == 2 ? h : w;
    DWORD srcRow = px->RowBytes(w), dstRow = px->RowBytes(tw);
    int bits = px->Bits();
    if (bits == 8 || bits == 24 || bits == 32) {
        // An index is written back as the entry its colour is nearest to,
        // which for a palette that repeats a colour is not the index read.
        BYTE remap[256];
        if (bits == 8) {
            BYTE indexes[256];
            DWORD colours[256];
            for (int i = 0; i < 256; i++) indexes[i] = (BYTE)i;
            px->ReadRun(indexes, 0, 256, colours);
            px->WriteRun(remap, 0, 256, colours);
        }
        BYTE *dst = px->AllocPixels(tw, th);
        if (!dst) return NULL;
        if (bits == 8) TurnBytes<1>(src, srcRow, w, h, dst, dstRow, turns, remap);
        else if (bits == 24) TurnBytes<3>(src, srcRow, w, h, dst, dstRow, turns, remap);
        else TurnBytes<4>(src, srcRow, w, h, dst, dstRow, turns, remap);
        return dst;
    }
    int band = turns == 2 ? 1 : BAND;
    Colours rows = NewColours((unsigned long long)w * band), run = NewColours(Larger(w, BAND));
    if (!rows || !run) return NULL;
    BYTE *dst = px->AllocPixels(tw, th);
    if (!dst) return NULL;
    for (int i0 = 0; i0 < h; i0 += band) {
        int n = h - i0 < band ? h - i0 : band;
        for (int i = 0; i < n; i++) px->ReadRun(RowOf((BYTE *)src, srcRow, i0 + i), 0, w, rows.get() + (size_t)i * w);
        if (turns == 2) {
            for (int j = 0; j < w; j++) run[w - 1 - j] = rows[j];
            px->WriteRun(RowOf(dst, dstRow, h - 1 - i0), 0, w, run.get());
            continue;
        }
        // Column j of the band becomes part of a row of the result: the
        // band's rows run forwards (a quarter) or backwards (three).
        for (int j = 0; j < w; j++) {
            for (int i = 0; i < n; i++) run[turns == 1 ? i : n - 1 - i] = rows[(size_t)i * w + j];
            if (turns == 1) px->WriteRun(RowOf(dst, dstRow, w - 1 - j), i0, n, run.get());
            else px->WriteRun(RowOf(dst, dstRow, j), h - i0 - n, n, run.get());
        }
    }
    return dst;
}

}  // namespace

WORD RotateDibPixels(const BYTE *src, INT32 width, INT32 height, BYTE **out, INT32 *widthOut, INT32 *heightOut,
                     INT32 bits, HPALETTE palette, double angle)
{
    if (out) *out = NULL;
    if (!src || !out || !widthOut || !heightOut || width <= 0 || height <= 0 || !isfinite(angle))
        return DIB_ROTATE_FAILED;
    RotatePixels *px = CreateRotatePixels(bits, palette);
    if (!px) return DIB_ROTATE_FAILED;
    if (px->RowBytes(width) == 0 || (unsigned long long)px->RowBytes(width) * (unsigned)height > 0xFFFFFFFFull) {
        delete px;
        return DIB_ROTATE_FAILED;
    }

    long double a = fmod(angle, 360.0);
    if (a < 0) a += 360.0L;
    int turns = a <= 45 || a > 315 ? 0 : a <= 135 ? 1 : a <= 225 ? 2 : 3;
    // What is left after a quarter turn is rounded; a residual of the whole
    // angle is not.
    long double r = turns == 0 ? a : (long double)Rounded(a - 90.0L * turns);

    BYTE *turned = NULL;
    int w = width, h = height;
    if (turns) {
        turned = QuarterTurn(px, src, width, height, turns);
        if (!turned) {
            delete px;
            return DIB_ROTATE_FAILED;
        }
        if (turns != 2) {
            w = height;
            h = width;
        }
    }
    // A whole number of quarter turns is the turned array itself; no turn
    // at all is a copy of the source.
    int rw = w, rh = h;
    BYTE *result = r != 0.0 ? Residual(px, turned ? turned : src, w, h, r, &rw, &rh)
                   : turned ? turned
                            : px->CopyPixels(src, w, h);
    if (turned && result != turned) px->FreePixels(turned);
    delete px;
    if (!result) return DIB_ROTATE_FAILED;
    *out = result;
    *widthOut = rw;
    *heightOut = rh;
    return 0;
}
