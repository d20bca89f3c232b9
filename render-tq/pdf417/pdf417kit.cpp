// The kit's two calls: the setup values and the encoding into a 1-bit BMP
// file image, rows of start pattern, row indicators, data columns and stop
// pattern, turned by the direction.
#include "pdf417kit.h"
#include "pdf417kit_internal.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Holds the values of the last setup call, which every encoding reads. When any value is out of
// range, valid is false and encoding refuses.
struct Setup {
    int moduleDots = 1, columns = 0, level = 2, rows = 0, reserved = 0;
    int rowModules = 3, truncated = 0, raiseLevel = 0, compaction = 0, direction = 0;
    bool valid = true;
} g_setup;

const uint32_t kStart = 0x1FEA8;         // 17 modules
const uint32_t kStop = 0x3FA29;          // 18 modules

// Gives the level for a count of data codewords: 41 gives 3 and 161 gives 4. It is used only when
// raising is asked for.
int RecommendedLevel(int dataCodewords)
{
    return dataCodewords <= 40 ? 2 : dataCodewords <= 160 ? 3 : dataCodewords <= 320 ? 4 : 5;
}

// Rows and columns for n codewords: as given, or chosen so that the symbol
// is about as high as wide. False when no shape within the limits holds n.
bool ChooseShape(int n, int *rows, int *columns)
{
    // Given rows and columns are used as they are, and are only checked against n and the
    // 928-codeword limit.
    int r = g_setup.rows, c = g_setup.columns;
    if (r && c) {
        *rows = r, *columns = c;
        return r * c >= n && r * c <= 928;
    }
    if (c) {
        // With only columns given, rows are rounded up with a floor of 3: n 10 in 4 columns gives
        // 3 rows.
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
    // With neither given, each column count from 1 to 30 is tried, and the one whose module width
    // is closest to the height wins. For n 10 at 3 modules a row, 1 column gives 86 against 30,
    // which beats 2 columns at 103 against 15.
    int best = -1, bestDiff = 0;
    for (c = 1; c <= 30; c++) {
        r = (n + c - 1) / c;
        if (r < 3) r = 3;
        if (r > 90 || r * c > 928) continue;
        // The 69 modules are start, two row indicators and stop (17 + 17 + 17 + 18). When
        // truncated, 35 are start, the left indicator and the closing bar.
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

void PutModules(std::vector<uint8_t> &row, int *x, uint32_t pattern, int count)
{
    // Writes count modules, most significant bit first, and moves x past them.
    for (int i = count - 1; i >= 0; i--) row[(*x)++] = (uint8_t)((pattern >> i) & 1);
}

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
    // The ratio text sets the row height in modules: "4" gives 4. An empty or null text, one
    // starting with a colon, or a value outside 1 to 99 keeps 3.
    if (ratio && ratio[0] && ratio[0] != ':') {
        int n = atoi(ratio);
        if (n > 0 && n <= 99) s.rowModules = n;
    }
    s.truncated = truncated ? 1 : 0;
    s.raiseLevel = raiseLevel ? 1 : 0;
    s.compaction = compaction & 3;
    s.direction = direction;
    // The setup is stored even when invalid, and PdfKitEncode then refuses with the argument
    // error.
    s.valid = columns >= 0 && columns <= 30 && (rows == 0 || (rows >= 3 && rows <= 90)) && level >= 0 &&
              level <= 8 && direction >= 0 && direction <= 3 && s.moduleDots <= 255;
    g_setup = s;
}

long PdfKitEncode(int length, const BYTE *data, HGLOBAL *image)
{
    if (image) *image = NULL;
    if (!g_setup.valid || !image || !data || length <= 0) return PDFKIT_ERR_ARGUMENT;

    std::vector<int> body;
    Pdf417Compact(data, length, g_setup.compaction, &body);
    int level = g_setup.level;
    // The one extra codeword is the length descriptor in front of the data.
    int dataCount = 1 + (int)body.size();
    if (g_setup.raiseLevel && level < RecommendedLevel(dataCount)) level = RecommendedLevel(dataCount);
    // The number of error codewords doubles with each level: level 2 gives 8.
    int ecCount = 2 << level;
    int rows, columns;
    if (dataCount > 926 || !ChooseShape(dataCount + ecCount, &rows, &columns)) return PDFKIT_ERR_TOO_LARGE;

    // Length descriptor, data, padding, error correction.
    std::vector<int> cw;
    cw.reserve(rows * columns);
    // The descriptor counts itself, the data and the padding: 4 rows of 3 at level 0 give 12 - 2 =
    // 10.
    int descriptor = rows * columns - ecCount;
    cw.push_back(descriptor);
    cw.insert(cw.end(), body.begin(), body.end());
    while ((int)cw.size() < descriptor) cw.push_back(900);
    std::vector<int> ec = Pdf417ErrorCorrection(cw, level);
    cw.insert(cw.end(), ec.begin(), ec.end());

    // The symbol in modules, one line a row.
    int widthModules = 17 * (columns + (g_setup.truncated ? 2 : 4)) + (g_setup.truncated ? 1 : 1);
    std::vector<std::vector<uint8_t>> lines(rows, std::vector<uint8_t>(widthModules, 0));
    for (int r = 0; r < rows; r++) {
        // The rows use the three clusters of patterns in turn, and the row indicator values step
        // by 30 every three rows.
        int cluster = r % 3, base = 30 * (r / 3);
        int left, right;
        // By cluster, the indicators carry the row count, the level with the rows' remainder, and
        // the column count, each on a different side.
        if (cluster == 0) left = base + (rows - 1) / 3, right = base + columns - 1;
        else if (cluster == 1) left = base + level * 3 + (rows - 1) % 3, right = base + (rows - 1) / 3;
        else left = base + columns - 1, right = base + level * 3 + (rows - 1) % 3;
        int x = 0;
        std::vector<uint8_t> &line = lines[r];
        PutModules(line, &x, kStart, 17);
        PutModules(line, &x, kPdf417Patterns[cluster][left], 17);
        for (int c = 0; c < columns; c++) PutModules(line, &x, kPdf417Patterns[cluster][cw[r * columns + c]], 17);
        if (g_setup.truncated) {
            line[x++] = 1;
        } else {
            PutModules(line, &x, kPdf417Patterns[cluster][right], 17);
            PutModules(line, &x, kStop, 18);
        }
    }

    // Pixels before turning, then turned counter-clockwise by the direction.
    long w0 = (long)widthModules * g_setup.moduleDots;
    long h0 = (long)rows * g_setup.rowModules * g_setup.moduleDots;
    // Directions 1 and 3 are quarter turns, so width and height swap.
    bool swap = g_setup.direction == 1 || g_setup.direction == 3;
    long w = swap ? h0 : w0, h = swap ? w0 : h0;
    if (w > 32767 || h > 32767) return PDFKIT_ERR_TOO_LARGE;
    // Each BMP row is padded to 4 bytes: 86 pixels need 12.
    long rowBytes = ((w + 31) / 32) * 4;
    // The file header, the info header and the two palette entries come before the pixels.
    long size = 14 + 40 + 8 + rowBytes * h;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size);
    if (!mem) return PDFKIT_ERR_MEMORY;
    BYTE *p = (BYTE *)GlobalLock(mem);
    if (!p) {
        GlobalFree(mem);
        return PDFKIT_ERR_MEMORY;
    }
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = (DWORD)size;
    fh.bfOffBits = 14 + 40 + 8;
    BITMAPINFOHEADER ih = {};
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 1;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = (DWORD)(rowBytes * h);
    ih.biClrUsed = 2;
    ih.biClrImportant = 2;
    memcpy(p, &fh, 14);
    memcpy(p + 14, &ih, 40);
    static const BYTE kPalette[8] = {0, 0, 0, 0, 255, 255, 255, 0};   // 0 black, 1 white
    memcpy(p + 54, kPalette, 8);
    BYTE *bits = p + 62;
    // All pixels start as index 1, white, and only bars are cleared to 0 below.
    memset(bits, 0xFF, (size_t)(rowBytes * h));
    // One packed line of pixels per symbol row (1 white, bars 0), repeated
    // for the row's height.
    int m = g_setup.moduleDots, rh = g_setup.rowModules * m;
    // Packed lines are not padded, and one of them serves all the pixel lines of its symbol row.
    long lineBytes = (w0 + 7) / 8;
    std::vector<BYTE> packed((size_t)lineBytes * rows, 0xFF);
    for (int r = 0; r < rows; r++) {
        BYTE *dst = &packed[(size_t)r * lineBytes];
        const std::vector<uint8_t> &line = lines[r];
        long px = 0;
        for (int mod = 0; mod < widthModules; mod++)
            for (int k = 0; k < m; k++, px++)
                if (line[mod]) dst[px >> 3] &= (BYTE)~(0x80 >> (px & 7));
    }
    if (g_setup.direction == 0) {
        // BMP rows run bottom-up, so output line y goes to row h-1-y, and each symbol row fills rh
        // lines.
        for (long y = 0; y < h; y++) memcpy(bits + (h - 1 - y) * rowBytes, &packed[(size_t)(y / rh) * lineBytes], lineBytes);
    } else {
        for (long y = 0; y < h; y++)
            for (long x = 0; x < w; x++) {
                long sx, sy;   // the pixel of the unturned symbol
                switch (g_setup.direction) {
                // For each output pixel the unturned source pixel is found, and a bar there clears
                // the output bit.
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
    // The result is the file size in bytes, and the unlocked memory handle is left in *image.
    return size;
}
