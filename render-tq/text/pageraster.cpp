// The page raster and the glyph buffer of the printer rasterisers, and the
// operations on them. Both buffers are static and live for the process;
// dots are bits of 16-bit words, the most significant bit leftmost.
#include "textint.h"
#include <string.h>

static WORD s_Raster[PAGE_LINES * PAGE_LINE_WORDS];
static WORD s_Glyph[GLYPH_BUFFER_BYTES / 2];
static BOOL s_RasterReady = FALSE;

WORD *PageRaster(void)
{
    if (!s_RasterReady) {
        memset(s_Raster, 0, sizeof s_Raster);
        s_RasterReady = TRUE;
    }
    return s_Raster;
}

WORD *GlyphBuffer(void)
{
    return s_Glyph;
}

static inline BOOL GetDot(const WORD *row, int x)
{
    return (row[x >> 4] >> (15 - (x & 15))) & 1;
}

static inline void PutDot(WORD *row, int x, BOOL v)
{
    WORD m = (WORD)(0x8000 >> (x & 15));
    if (v) row[x >> 4] |= m;
    else row[x >> 4] &= (WORD)~m;
}

// The part of a rectangle inside the page: [x0, x1) × [y0, y1); FALSE when
// nothing is left.
static BOOL ClipToPage(const PlaceSt &p, int &x0, int &y0, int &x1, int &y1)
{
    x0 = p.x < 0 ? 0 : p.x;
    y0 = p.y < 0 ? 0 : p.y;
    x1 = p.x + p.w > PAGE_WIDTH ? PAGE_WIDTH : p.x + p.w;
    y1 = p.y + p.h > PAGE_LINES ? PAGE_LINES : p.y + p.h;
    return x0 < x1 && y0 < y1;
}

// 16 dots of a glyph row from dot offset o, the first one in the top bit;
// dots past the row's stride read as paper.
static inline WORD GlyphWord(const WORD *row, int stride, int o)
{
    int k = o >> 4, s = o & 15;
    WORD v = (WORD)(row[k] << s);
    if (s && k + 1 < stride) v |= (WORD)(row[k + 1] >> (16 - s));
    return v;
}

void BlitGlyph(PlaceSt p, BOOL reverse, const WORD *glyph, int stride)
{
    int x0, y0, x1, y1;
    if (!ClipToPage(p, x0, y0, x1, y1)) return;
    WORD *raster = PageRaster();
    for (int y = y0; y < y1; y++) {
        WORD *row = raster + (size_t)y * PAGE_LINE_WORDS;
        const WORD *src = glyph + (size_t)(y - p.y) * stride;
        // One raster word at a time: the glyph dots aligned to it, written
        // under a mask of the dots the rectangle covers.
        for (int x = x0; x < x1;) {
            int bit = x & 15, n = 16 - bit < x1 - x ? 16 - bit : x1 - x;
            WORD ink = (WORD)(GlyphWord(src, stride, x - p.x) >> bit);
            WORD mask = (WORD)((0xFFFFu >> bit) & (0xFFFFu << (16 - bit - n)));
            WORD value = reverse ? ink : (WORD)~ink;
            row[x >> 4] = (WORD)((row[x >> 4] & ~mask) | (value & mask));
            x += n;
        }
    }
}

void ReadBackRect(PlaceSt p, BYTE *out, int rowBytes)
{
    if (p.h > 0 && rowBytes > 0) memset(out, 0xFF, (size_t)p.h * rowBytes);
    int x0, y0, x1, y1;
    if (!ClipToPage(p, x0, y0, x1, y1)) return;
    const WORD *raster = PageRaster();
    int end = x1 - p.x < rowBytes * 8 ? x1 - p.x : rowBytes * 8;  // dots of a row read back
    for (int y = y0; y < y1; y++) {
        const WORD *row = raster + (size_t)y * PAGE_LINE_WORDS;
        BYTE *dst = out + (size_t)(y - p.y) * rowBytes;
        if (p.x >= 0) {
            // Eight dots at a time from the two raster words under them.
            for (int k = 0; 8 * k < end; k++) {
                int x = p.x + 8 * k;
                DWORD v = (DWORD)row[x >> 4] << 16 | row[(x >> 4) + 1];
                BYTE dots = (BYTE)(v >> (24 - (x & 15)));
                int n = end - 8 * k < 8 ? end - 8 * k : 8;
                BYTE mask = (BYTE)(0xFF00 >> n);
                dst[k] &= (BYTE)(dots | ~mask);
            }
            continue;
        }
        for (int x = x0; x < x1; x++) {
            int ox = x - p.x;
            if (ox >= rowBytes * 8) break;
            if (!GetDot(row, x)) dst[ox >> 3] &= (BYTE)~(0x80 >> (ox & 7));
        }
    }
}

// Applies op to every dot of the clipped rectangle: 0 ink, 1 paper, 2 invert.
static void RectOp(const PlaceSt &p, int op)
{
    int x0, y0, x1, y1;
    if (!ClipToPage(p, x0, y0, x1, y1)) return;
    WORD *raster = PageRaster();
    for (int y = y0; y < y1; y++) {
        WORD *row = raster + (size_t)y * PAGE_LINE_WORDS;
        for (int x = x0; x < x1;) {
            // Whole words where the rectangle covers them, single dots at its ends.
            if ((x & 15) == 0 && x + 16 <= x1) {
                WORD &w = row[x >> 4];
                w = op == 0 ? 0 : op == 1 ? 0xFFFF : (WORD)~w;
                x += 16;
                continue;
            }
            PutDot(row, x, op == 0 ? FALSE : op == 1 ? TRUE : !GetDot(row, x));
            x++;
        }
    }
}

void PaperRect(PlaceSt p) { RectOp(p, 1); }
void InkRect(PlaceSt p) { RectOp(p, 0); }
void InvertRect(PlaceSt p) { RectOp(p, 2); }

PlaceSt RectByDirection(int dir, int baseX, int baseY, int along, int across, PlaceSt p)
{
    if (dir & 1) {
        short t = p.w;
        p.w = p.h;
        p.h = t;
    }
    switch (dir) {
    case 0:
        p.x = (short)(baseX + along);
        p.y = (short)(baseY + across);
        break;
    case 2:
        p.x = (short)(baseX - p.w - along);
        p.y = (short)(baseY - p.h - across);
        break;
    default:
        p.x = (short)(baseX + across);
        p.y = (short)(baseY + along);
        break;
    }
    return p;
}

/* ---- Glyph buffer ------------------------------------------------------ */

static inline int WordsOf(int dots)
{
    return (dots + 15) / 16;
}

void InvertGlyph(int width, int lines, WORD *bits, int stride)
{
    int n = WordsOf(width);
    for (int i = 0; i < lines; i++)
        for (int k = 0; k < n; k++) bits[(size_t)i * stride + k] = (WORD)~bits[(size_t)i * stride + k];
}

// Whether a glyph of lines rows of width dots at bits fits: its rows fit the
// stride, and the rows fit the glyph buffer when bits lie in it.
static BOOL GlyphFits(int width, int lines, const WORD *bits, int stride)
{
    if (width < 0 || lines < 0 || stride <= 0 || WordsOf(width) > stride) return FALSE;
    const WORD *end = s_Glyph + GLYPH_BUFFER_BYTES / 2;
    size_t words = (size_t)lines * stride;
    if (bits >= s_Glyph && bits < end) return words <= (size_t)(end - bits);
    return words <= GLYPH_BUFFER_BYTES / 2;
}

// Spreads count source units over newCount destination units from the
// last one down: unit c gets newCount / count copies, one more whenever the
// running remainder reaches count. copy(src, dst) moves one unit.
template <class Copy> static void Spread(int count, int newCount, Copy copy)
{
    int base = newCount / count, rest = newCount % count, sum = 0;
    int pos = newCount;
    for (int c = count - 1; c >= 0; c--) {
        int k = base;
        sum += rest;
        if (sum >= count) {
            k++;
            sum -= count;
        }
        // Read first: the destination may cover the source unit itself.
        for (int i = 0; i < k; i++) copy(c, --pos);
    }
}

BOOL EnlargeGlyph(int w, int h, int newW, int newH, WORD *bits, int stride)
{
    if (w <= 0 || h <= 0) return TRUE;
    // Only enlargement: an axis asked to shrink keeps its size.
    if (newW < w) newW = w;
    if (newH < h) newH = h;
    if (!GlyphFits(newW, newH, bits, stride)) return FALSE;
    if (newW > w) {
        for (int r = 0; r < h; r++) {
            WORD *row = bits + (size_t)r * stride;
            Spread(w, newW, [row](int s, int d) { PutDot(row, d, GetDot(row, s)); });
        }
    }
    if (newH > h) {
        int n = WordsOf(newW);
        Spread(h, newH, [bits, stride, n](int s, int d) {
            if (s != d) memmove(bits + (size_t)d * stride, bits + (size_t)s * stride, (size_t)n * 2);
        });
    }
    return TRUE;
}

int HalveGlyph(int w, int h, WORD *bits, int stride)
{
    int outW = (w + 1) / 2, outH = (h + 1) / 2;
    int newStride = WordsOf(outW) + 1;
    static WORD line[2100];  // the widest glyph (65535 dots) halved
    if (newStride > (int)(sizeof line / sizeof line[0])) return newStride;
    for (int i = 0; i < outH; i++) {
        memset(line, 0, (size_t)newStride * 2);
        const WORD *r0 = bits + (size_t)(2 * i) * stride;
        const WORD *r1 = 2 * i + 1 < h ? r0 + stride : nullptr;
        for (int j = 0; j < outW; j++) {
            int x = 2 * j, ink = GetDot(r0, x);
            if (x + 1 < w) ink += GetDot(r0, x + 1);
            if (r1) {
                ink += GetDot(r1, x);
                if (x + 1 < w) ink += GetDot(r1, x + 1);
            }
            if (ink >= 2) PutDot(line, j, TRUE);
        }
        // The output row may lie over the input row just read.
        memcpy(bits + (size_t)i * newStride, line, (size_t)newStride * 2);
    }
    return newStride;
}

void ThickenGlyphH(int w, int h, WORD *bits, int stride)
{
    if (w <= 0) return;
    int left = 0, right = 0;
    for (int r = 0; r < h; r++) {
        const WORD *row = bits + (size_t)r * stride;
        left += GetDot(row, 0);
        right += GetDot(row, w - 1);
    }
    BOOL toRight = right < left;
    int n = WordsOf(w);
    WORD lastMask = (w & 15) ? (WORD)(0xFFFF << (16 - (w & 15))) : 0xFFFF;
    for (int r = 0; r < h; r++) {
        WORD *row = bits + (size_t)r * stride;
        WORD keep = (WORD)(row[n - 1] & ~lastMask);  // dots past the width stay as they are
        row[n - 1] &= lastMask;
        if (toRight) {
            // Each dot inks its right neighbour: the word shifted right, with
            // the last dot of the word before carried in.
            WORD carry = 0;
            for (int k = 0; k < n; k++) {
                WORD v = row[k];
                row[k] = (WORD)(v | (v >> 1) | carry);
                carry = (WORD)((v & 1) << 15);
            }
        } else {
            for (int k = 0; k < n; k++) {
                WORD v = row[k];
                WORD next = k + 1 < n ? (WORD)(row[k + 1] >> 15) : 0;
                row[k] = (WORD)(v | (WORD)(v << 1) | next);
            }
        }
        row[n - 1] = (WORD)((row[n - 1] & lastMask) | keep);
    }
}

void ThickenGlyphV(int w, int h, WORD *bits, int stride)
{
    if (h <= 0 || w <= 0) return;
    int n = WordsOf(w);
    int top = 0, bottom = 0;
    for (int x = 0; x < w; x++) {
        top += GetDot(bits, x);
        bottom += GetDot(bits + (size_t)(h - 1) * stride, x);
    }
    if (bottom < top) {
        // One dot downwards: from the last row up, each row takes the one above.
        for (int r = h - 1; r >= 1; r--)
            for (int k = 0; k < n; k++) bits[(size_t)r * stride + k] |= bits[(size_t)(r - 1) * stride + k];
    } else {
        for (int r = 0; r <= h - 3; r++)
            for (int k = 0; k < n; k++) bits[(size_t)r * stride + k] |= bits[(size_t)(r + 1) * stride + k];
    }
}

BOOL BoldEnlargeGlyph(int w, int h, int newW, int newH, WORD *bits, int stride)
{
    BOOL wideX = newW >= 2 * w, wideY = newH >= 2 * h;
    if (!wideX && !wideY) {
        if (!EnlargeGlyph(w, h, newW, newH, bits, stride)) return FALSE;
        ThickenGlyphH(newW, newH, bits, stride);
        return TRUE;
    }
    int midW = wideX ? 2 * w : w, midH = wideY ? 2 * h : h;
    if (!GlyphFits(midW, midH, bits, stride) || !GlyphFits(newW, newH, bits, stride)) return FALSE;
    EnlargeGlyph(w, h, midW, midH, bits, stride);
    if (wideX) ThickenGlyphH(midW, midH, bits, stride);
    if (wideY) ThickenGlyphV(midW, midH, bits, stride);
    EnlargeGlyph(midW, midH, newW, newH, bits, stride);
    return TRUE;
}
