// BMP files made monochrome bitmaps: every pixel black or white by its grey
// value, or enlarged into a cell of a halftone pattern, turned by the
// direction and mirrored.
#include <string.h>
#include "picint.h"
#include "itembody.h"
#include "qvdrw/pictures.h"

namespace {

struct HalftoneModeSt {
    int cell;        /* n: each source pixel becomes n x n dots */
    int levels;      /* b */
    WORD patterns[17]; /* by level 0..b; bit k is cell row k / n, column k % n; set = white */
};

const HalftoneModeSt HalftoneModeTable[] = {
    {1, 1, {0}},
    {2, 4, {0x0, 0x1, 0x5, 0xB, 0xF}},
    {3, 9, {0x000, 0x001, 0x028, 0x10A, 0x0AA, 0x0BD, 0x155, 0x0F7, 0x0FF, 0x1FF}},
    {4, 16, {0x0000, 0x0400, 0x0401, 0x0501, 0x0505, 0x0525, 0xA425, 0xA4A5, 0xA5A5, 0xA7A5, 0xE5B5, 0xF5B6,
             0xF5F5, 0xF5FD, 0xF7FD, 0xF7FF, 0xFFFF}},
};
const int HALFTONE_MODES = sizeof HalftoneModeTable / sizeof HalftoneModeTable[0];
/* Mode 0 without a colour table: black at this grey or below. */
const int TRUE_COLOUR_BLACK = 144;

inline unsigned RowBytes16(unsigned width) { return (width + 15) / 16 * 2; }

HBITMAP Fail(WORD code)
{
    SetDrwLastError(code);
    return NULL;
}

/* The 1-bit canvas of the unturned, enlarged picture: all white, rows
 * padded to 16 bits. */
class MonoImage {
public:
    void Create(unsigned width, unsigned height)
    {
        w_ = width;
        h_ = height;
        row_ = RowBytes16(width);
        bits_.assign((size_t)row_ * height, 0xFF);
    }
    void SetBlack(unsigned x, unsigned y) { bits_[(size_t)y * row_ + x / 8] &= (BYTE) ~(0x80 >> (x & 7)); }
    /* A cell of the pattern at cell position (cx, cy). */
    void PutCell(unsigned cx, unsigned cy, int n, WORD pattern)
    {
        for (int k = 0; k < n * n; k++)
            if (!(pattern >> k & 1)) SetBlack(cx * n + k % n, cy * n + k / n);
    }
    std::vector<BYTE> &Bits() { return bits_; }
    unsigned Width() const { return w_; }
    unsigned Height() const { return h_; }
    unsigned Row() const { return row_; }

private:
    std::vector<BYTE> bits_;
    unsigned w_ = 0, h_ = 0, row_ = 0;
};

/* The source pixel reader of one depth: for a pixel, its colour-table
 * entry, or its colour. */
struct PixelSource {
    const BmpViewSt *view;
    int Index(const BYTE *row, unsigned x) const
    {
        switch (view->ih.biBitCount) {
        case 1: return row[x / 8] >> (7 - (x & 7)) & 1;
        case 4: return row[x / 2] >> (x & 1 ? 0 : 4) & 15;
        default: return row[x];
        }
    }
};

/* Converters: the pixels of the file into black dots of the canvas, by the
 * level of each pixel's grey. */
void DrwMonoFromIndexed(const BmpViewSt &v, const BYTE levels[256], const HalftoneModeSt &mode, MonoImage &img)
{
    const unsigned w = (unsigned)v.ih.biWidth, h = (unsigned)v.ih.biHeight;
    PixelSource src = {&v};
    for (unsigned fileRow = 0; fileRow < h; fileRow++) {
        const BYTE *row = v.pixels + (size_t)v.rowBytes * fileRow;
        const unsigned y = h - 1 - fileRow;
        for (unsigned x = 0; x < w; x++) {
            int index = src.Index(row, x);
            /* An index past the table reads as white. */
            if ((DWORD)index >= v.colours) continue;
            int level = levels[index];
            if (mode.cell == 1) {
                if (level == 0) img.SetBlack(x, y);
            } else {
                img.PutCell(x, y, mode.cell, mode.patterns[level]);
            }
        }
    }
}

void DrwMonoFrom1BitFnHB(const BmpViewSt &v, MonoImage &img)
{
    const unsigned w = (unsigned)v.ih.biWidth, h = (unsigned)v.ih.biHeight;
    for (unsigned fileRow = 0; fileRow < h; fileRow++) {
        const BYTE *row = v.pixels + (size_t)v.rowBytes * fileRow;
        const unsigned y = h - 1 - fileRow;
        for (unsigned x = 0; x < w; x++)
            if (!(row[x / 8] >> (7 - (x & 7)) & 1)) img.SetBlack(x, y);
    }
}

void DrwMonoFromTrueColourFnHB(const BmpViewSt &v, const HalftoneModeSt &mode, MonoImage &img)
{
    const unsigned w = (unsigned)v.ih.biWidth, h = (unsigned)v.ih.biHeight;
    const unsigned step = v.ih.biBitCount / 8;
    for (unsigned fileRow = 0; fileRow < h; fileRow++) {
        const BYTE *row = v.pixels + (size_t)v.rowBytes * fileRow;
        const unsigned y = h - 1 - fileRow;
        for (unsigned x = 0; x < w; x++) {
            const BYTE *p = row + (size_t)x * step;
            int grey = DrwGreyOf(p[2], p[1], p[0]);
            if (mode.cell == 1) {
                if (grey <= TRUE_COLOUR_BLACK) img.SetBlack(x, y);
            } else {
                img.PutCell(x, y, mode.cell, mode.patterns[(grey * mode.levels + 128) / 255]);
            }
        }
    }
}

}  // namespace

HBITMAP DrwLoadMonoImageFnHB(const char *path, WORD direction, WORD flags, WORD halftone)
{
    std::vector<BYTE> file;
    if (!DrwReadWholeFile(path, &file)) return Fail(QVERR_FILE_OPEN);
    BmpViewSt v;
    if (WORD code = DrwCheckBmp(file.data(), file.size(), &v)) return Fail(code);
    if (halftone >= HALFTONE_MODES) return Fail(QVERR_NOT_BMP);
    const WORD bits = v.ih.biBitCount;
    /* 16-bit pictures have no converter: refused as a BMP this path does
     * not read. */
    if (bits == 16) return Fail(QVERR_NOT_BMP);

    /* A 1-bit picture is copied dot for dot: no halftone, no enlargement. */
    const HalftoneModeSt &mode = HalftoneModeTable[bits == 1 ? 0 : halftone];
    const unsigned n = (unsigned)mode.cell;
    const unsigned w = (unsigned)v.ih.biWidth * n, h = (unsigned)v.ih.biHeight * n;
    if (w > 0xFFFF || h > 0xFFFF) return Fail(QVERR_NO_MEMORY);
    MonoImage img;
    img.Create(w, h);

    if (bits == 1) {
        DrwMonoFrom1BitFnHB(v, img);
    } else if (bits <= 8) {
        /* Each entry's level for the mode, kept beside the table. */
        BYTE levels[256] = {};
        for (DWORD i = 0; i < v.colours; i++) {
            const BYTE *e = v.table + i * sizeof(RGBQUAD);
            levels[i] = (BYTE)((DrwGreyOf(e[2], e[1], e[0]) * mode.levels + 128) / 255);
        }
        DrwMonoFromIndexed(v, levels, mode, img);
    } else {
        DrwMonoFromTrueColourFnHB(v, mode, img);
    }

    direction &= 3;
    const bool odd = direction & 1;
    const unsigned outW = odd ? h : w, outH = odd ? w : h, outRow = RowBytes16(outW);
    std::vector<BYTE> turned;
    if (direction) {
        turned.assign((size_t)outRow * outH, 0xFF);
        RotateImageFnV((WORD)w, (WORD)h, img.Bits().data(), turned.data(), direction);
    } else {
        turned.swap(img.Bits());
    }
    /* A 1-bit file whose second colour is black holds its values the other
     * way round: inverted, its black pixels print black. */
    if (bits == 1 && v.colours >= 2) {
        const BYTE *second = v.table + sizeof(RGBQUAD);
        if (second[0] == 0 && second[1] == 0 && second[2] == 0)
            for (BYTE &b : turned) b = (BYTE)~b;
    }
    if (flags & IMF_MIRROR_H) MirrorImageFnV((WORD)outW, (WORD)outH, 0, turned.data(), (WORD)outRow);
    if (flags & IMF_MIRROR_V) MirrorImageFnV((WORD)outW, (WORD)outH, 1, turned.data(), (WORD)outRow);
    HBITMAP bitmap = CreateBitmap((int)outW, (int)outH, 1, 1, turned.data());
    if (!bitmap) return Fail(QVERR_NO_MEMORY);
    return bitmap;
}

QVDRW_API HBITMAP WINAPI LoadImageFnHB(const char *path, WORD direction, WORD flags, WORD halftone)
try {
    return DrwLoadMonoImageFnHB(path, direction, flags, halftone);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<HBITMAP>(NULL);
}
