// The kit's two calls: the setup values and the encoding into a 1-bit BMP
// file image, rows of start pattern, row indicators, data columns and stop
// pattern, turned by the direction.
#include "pdf417kit.h"
#include "pdf417kit_internal.h"
#include "monobmp.h"

#include <stdlib.h>
#include <string.h>

namespace {

struct Setup {
    int moduleDots = 1, columns = 0, level = 2, rows = 0, reserved = 0;
    int rowModules = 3, truncated = 0, raiseLevel = 0, compaction = 0, direction = 0;
    bool valid = true;
} g_setup;

const uint32_t kStart = 0x1FEA8;         // 17 modules
const uint32_t kStop = 0x3FA29;          // 18 modules

int RecommendedLevel(int dataCodewords)
{
    return dataCodewords <= 40 ? 2 : dataCodewords <= 160 ? 3 : dataCodewords <= 320 ? 4 : 5;
}

// Rows and columns for n codewords: as given, or chosen so that the symbol
// is about as high as wide. False when no shape within the limits holds n.
bool ChooseShape(int n, int *rows, int *columns)
{
    int r = g_setup.rows, c = g_setup.columns;
    if (r && c) {
        *rows = r, *columns = c;
        return r * c >= n && r * c <= 928;
    }
    if (c) {
        r = (n + c - 1) / c;
        if (r < 3) r = 3;
        *rows = r, *columns = c;
        return r <= 90 && r * c <= 928;
    }
    if (r) {
        c = (n + r - 1) / r;
        *rows = r, *columns = c;
        return c >= 1 && c <= 30 && r * c <= 928;
    }
    int best = -1, bestDiff = 0;
    for (c = 1; c <= 30; c++) {
        r = (n + c - 1) / c;
        if (r < 3) r = 3;
        if (r > 90 || r * c > 928) continue;
        int width = 17 * c + (g_setup.truncated ? 35 : 69);
        int height = r * g_setup.rowModules;
        int diff = abs(width - height);
        if (best < 0 || diff < bestDiff) best = c, bestDiff = diff;
    }
    if (best < 0) return false;
    *columns = best;
    *rows = (n + best - 1) / best < 3 ? 3 : (n + best - 1) / best;
    return true;
}

// A line of pixels packed 8 to a byte, the first in the high bit, written
// from the left: 1 white, 0 a bar.
class PackedLine {
public:
    explicit PackedLine(BYTE *dst) : dst_(dst) {}
    // The modules of a pattern, its highest of count bits first (1 a bar),
    // each moduleDots pixels wide.
    void Modules(uint32_t pattern, int count, int moduleDots)
    {
        if (moduleDots == 1) {
            Pixels(~pattern & ((1u << count) - 1), count);
            return;
        }
        for (int i = count - 1; i >= 0; i--) {
            uint32_t white = (pattern >> i) & 1 ? 0 : 0xFFFF;
            for (int left = moduleDots; left > 0; left -= 16) Pixels(white, left < 16 ? left : 16);
        }
    }
    // The rest of the last byte white.
    void Finish()
    {
        if (held_) *dst_ = (BYTE)((acc_ << (8 - held_)) | ((1u << (8 - held_)) - 1));
    }

private:
    BYTE *dst_;
    uint32_t acc_ = 0;   // the pixels not yet written, the last in bit 0
    int held_ = 0;       // how many: at most 7 between calls

    void Pixels(uint32_t bits, int count)   // count at most 24
    {
        acc_ = (acc_ << count) | (bits & ((1u << count) - 1));
        held_ += count;
        while (held_ >= 8) {
            held_ -= 8;
            *dst_++ = (BYTE)(acc_ >> held_);
        }
    }
};

}  // namespace

void PdfKitSetup(int moduleDots, int columns, int level, int rows, int reserved, const char *ratio,
                 int truncated, int raiseLevel, int compaction, int direction)
{
    Setup s;
    s.moduleDots = moduleDots <= 0 ? 1 : moduleDots;
    s.columns = columns;
    s.level = level;
    s.rows = rows;
    s.reserved = reserved;
    s.rowModules = 3;
    if (ratio && ratio[0] && ratio[0] != ':') {
        int n = atoi(ratio);
        if (n > 0 && n <= 99) s.rowModules = n;
    }
    s.truncated = truncated ? 1 : 0;
    s.raiseLevel = raiseLevel ? 1 : 0;
    s.compaction = compaction & 3;
    s.direction = direction;
    s.valid = columns >= 0 && columns <= 30 && (rows == 0 || (rows >= 3 && rows <= 90)) && level >= 0 &&
              level <= 8 && direction >= 0 && direction <= 3 && s.moduleDots <= 255;
    g_setup = s;
}

namespace {

// A symbol's codewords, row by row, and its shape.
struct Symbol {
    int rows = 0, columns = 0, level = 0;
    int widthModules = 0;   // start, row indicators, data columns and stop
    std::vector<int> cw;
};

// The symbol of the data under the setup: PDFKIT_OK, or a negative
// PDFKIT_ERR_.
int BuildSymbol(int length, const BYTE *data, Symbol *s)
{
    if (!g_setup.valid || !data || length <= 0) return PDFKIT_ERR_ARGUMENT;
    std::vector<int> body;
    Pdf417Compact(data, length, g_setup.compaction, &body);
    int level = g_setup.level;
    int dataCount = 1 + (int)body.size();
    if (g_setup.raiseLevel && level < RecommendedLevel(dataCount)) level = RecommendedLevel(dataCount);
    int ecCount = 2 << level;
    int rows, columns;
    if (dataCount > 926 || !ChooseShape(dataCount + ecCount, &rows, &columns)) return PDFKIT_ERR_TOO_LARGE;

    // Length descriptor, data, padding, error correction.
    std::vector<int> &cw = s->cw;
    cw.clear();
    cw.reserve(rows * columns);
    int descriptor = rows * columns - ecCount;
    cw.push_back(descriptor);
    cw.insert(cw.end(), body.begin(), body.end());
    while ((int)cw.size() < descriptor) cw.push_back(900);
    std::vector<int> ec = Pdf417ErrorCorrection(cw, level);
    cw.insert(cw.end(), ec.begin(), ec.end());
    s->rows = rows;
    s->columns = columns;
    s->level = level;
    s->widthModules = 17 * (columns + (g_setup.truncated ? 2 : 4)) + 1;
    return PDFKIT_OK;
}

// Row r of the symbol as one packed line of pixels (1 white, bars 0), each
// module m pixels wide: start pattern, left row indicator, data columns,
// right row indicator and stop pattern, or one bar where a truncated symbol
// ends.
void PackRow(const Symbol &s, int r, int m, BYTE *out)
{
    int cluster = r % 3, base = 30 * (r / 3);
    int left, right;
    if (cluster == 0) left = base + (s.rows - 1) / 3, right = base + s.columns - 1;
    else if (cluster == 1) left = base + s.level * 3 + (s.rows - 1) % 3, right = base + (s.rows - 1) / 3;
    else left = base + s.columns - 1, right = base + s.level * 3 + (s.rows - 1) % 3;
    const uint32_t *patterns = kPdf417Patterns[cluster];
    PackedLine line(out);
    line.Modules(kStart, 17, m);
    line.Modules(patterns[left], 17, m);
    for (int c = 0; c < s.columns; c++) line.Modules(patterns[s.cw[r * s.columns + c]], 17, m);
    if (g_setup.truncated) {
        line.Modules(1, 1, m);
    } else {
        line.Modules(patterns[right], 17, m);
        line.Modules(kStop, 18, m);
    }
    line.Finish();
}

}  // namespace

long PdfKitEncode(int length, const BYTE *data, HGLOBAL *image)
{
    if (image) *image = NULL;
    if (!image) return PDFKIT_ERR_ARGUMENT;
    Symbol symbol;
    int rc = BuildSymbol(length, data, &symbol);
    if (rc != PDFKIT_OK) return rc;
    const int rows = symbol.rows;

    // Pixels before turning, then turned counter-clockwise by the direction.
    long w0 = (long)symbol.widthModules * g_setup.moduleDots;
    long h0 = (long)rows * g_setup.rowModules * g_setup.moduleDots;
    bool swap = g_setup.direction == 1 || g_setup.direction == 3;
    long w = swap ? h0 : w0, h = swap ? w0 : h0;
    if (w > 32767 || h > 32767) return PDFKIT_ERR_TOO_LARGE;
    long rowBytes = ((w + 31) / 32) * 4;
    long size = kMonoBmpHeaderBytes + rowBytes * h;
    // One packed line of pixels per symbol row, repeated for the row's
    // height; packed before the image is taken, which a failure here would
    // leave behind.
    int rh = g_setup.rowModules * g_setup.moduleDots;
    long lineBytes = (w0 + 7) / 8;
    std::vector<BYTE> packed((size_t)lineBytes * rows);
    for (int r = 0; r < rows; r++) PackRow(symbol, r, g_setup.moduleDots, &packed[(size_t)r * lineBytes]);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
    if (!mem) return PDFKIT_ERR_MEMORY;
    BYTE *p = (BYTE *)GlobalLock(mem);
    if (!p) {
        GlobalFree(mem);
        return PDFKIT_ERR_MEMORY;
    }
    WriteMonoBmpHeaders(p, w, h, (DWORD)rowBytes, 0);
    BYTE *bits = p + kMonoBmpHeaderBytes;
    memset(bits, 0xFF, (size_t)(rowBytes * h));
    if (g_setup.direction == 0) {
        for (long y = 0; y < h; y++) memcpy(bits + (h - 1 - y) * rowBytes, &packed[(size_t)(y / rh) * lineBytes], lineBytes);
    } else {
        for (long y = 0; y < h; y++)
            for (long x = 0; x < w; x++) {
                long sx, sy;   // the pixel of the unturned symbol
                switch (g_setup.direction) {
                case 1: sx = w0 - 1 - y; sy = x; break;
                case 2: sx = w0 - 1 - x; sy = h0 - 1 - y; break;
                default: sx = y; sy = h0 - 1 - x; break;
                }
                if (!(packed[(size_t)(sy / rh) * lineBytes + (sx >> 3)] & (0x80 >> (sx & 7))))
                    bits[(h - 1 - y) * rowBytes + (x >> 3)] &= (BYTE)~(0x80 >> (x & 7));
            }
    }
    GlobalUnlock(mem);
    *image = mem;
    return size;
}

int PdfKitEncodeGrid(int length, const BYTE *data, std::vector<uint8_t> *dark, int *columns, int *rows)
{
    Symbol symbol;
    int rc = BuildSymbol(length, data, &symbol);
    if (rc != PDFKIT_OK || !dark || !columns || !rows) return rc != PDFKIT_OK ? rc : PDFKIT_ERR_ARGUMENT;
    const int width = symbol.widthModules;
    std::vector<BYTE> line((size_t)(width + 7) / 8);
    dark->assign((size_t)width * symbol.rows, 0);
    for (int r = 0; r < symbol.rows; r++) {
        PackRow(symbol, r, 1, line.data());
        for (int x = 0; x < width; x++) (*dark)[(size_t)r * width + x] = !(line[x >> 3] & (0x80 >> (x & 7)));
    }
    *columns = width;
    *rows = symbol.rows;
    return PDFKIT_OK;
}
