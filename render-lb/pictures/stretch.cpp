// Two picture utilities: a BMP file scaled into a new file, and a bitmap of
// one colour the size of another.
#include <math.h>
#include <string.h>
#include "picint.h"

namespace {

/* Writes all of the bytes; false otherwise. */
bool WriteAll(HANDLE f, const void *p, DWORD n)
{
    DWORD put = 0;
    // A short write, where fewer bytes went out than asked, counts as a failure just as a failed
    // call does.
    return WriteFile(f, p, n, &put, NULL) && put == n;
}

}  // namespace

/* Returns its code instead of setting the last error. */
QVDRW_API WORD WINAPI StrentchBitmapFnUW(const char *source, const char *target, double factor)
try {
    if (!source || !target) return QVERR_FILE_OPEN;
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (in == INVALID_HANDLE_VALUE) return QVERR_FILE_OPEN;
    // Only the low part of the size is used, so a file of 4 GiB or more (high set), or of 1 GiB or
    // more, is refused as unreadable before anything is allocated.
    DWORD high = 0, size = GetFileSize(in, &high);
    std::vector<BYTE> file;
    WORD code = 0;
    if (size == INVALID_FILE_SIZE || high || size >= 0x40000000) code = QVERR_BMP_READ;
    if (!code) {
        try {
            file.resize(size);
        } catch (...) {
            // The handle is still open here, so the failure is recorded rather than returned, and
            // the CloseHandle below still runs.
            code = QVERR_NO_MEMORY;
        }
    }
    DWORD got = 0;
    // An empty file skips the read, and DrwCheckBmp then has to refuse it.
    if (!code && size && !(ReadFile(in, file.data(), size, &got, NULL) && got == size)) code = QVERR_BMP_READ;
    CloseHandle(in);
    if (code) return code;

    BmpViewSt v;
    if ((code = DrwCheckBmp(file.data(), file.size(), &v)) != 0) return code;
    // Only uncompressed files are scaled: a bit-field file that DrwCheckBmp accepts is still
    // refused here.
    if (v.ih.biCompression != BI_RGB) return QVERR_COMPRESSED;
    /* A factor of 0 or below (or not a number) scales to nothing. */
    if (!(factor > 0.0) || !isfinite(factor)) return QVERR_NOT_BMP;
    // New sizes are truncated: a width of 100 at factor 1.5 gives 150, while a width of 3 at
    // factor 0.3 gives 0 and is refused below.
    const double nw = trunc(v.ih.biWidth * factor), nh = trunc(v.ih.biHeight * factor);
    if (nw < 1 || nh < 1) return QVERR_NOT_BMP;
    if (nw > 0x7FFF || nh > 0x7FFF) return QVERR_NO_MEMORY;
    const int W = (int)nw, H = (int)nh, bits = v.ih.biBitCount;
    // Rows are padded to 4 bytes: 150 pixels at 24 bits give (3600 + 31) / 32 * 4 = 452 bytes, two
    // more than the 450 of the pixels.
    const DWORD row = ((DWORD)W * bits + 31) / 32 * 4;
    const unsigned long long image = (unsigned long long)row * H;
    if (image + v.fh.bfOffBits > 0x7FFFFFFF) return QVERR_NO_MEMORY;

    /* The headers and colour table as they were, up to the pixel data,
     * with the new sizes. */
    std::vector<BYTE> out;
    try {
        out.assign(v.fh.bfOffBits + (size_t)image, 0);
    } catch (...) {
        return QVERR_NO_MEMORY;
    }
    // The old headers and table are copied first, and the two headers with the new sizes then
    // overwrite their start, so this order matters.
    memcpy(out.data(), file.data(), v.fh.bfOffBits);
    BITMAPFILEHEADER fh = v.fh;
    fh.bfSize = (DWORD)(v.fh.bfOffBits + image);
    BITMAPINFOHEADER ih = v.ih;
    ih.biWidth = W;
    ih.biHeight = H;
    ih.biSizeImage = (DWORD)image;
    memcpy(out.data(), &fh, sizeof fh);
    memcpy(out.data() + sizeof fh, &ih, sizeof ih);

    BYTE *pixels = out.data() + v.fh.bfOffBits;
    const int srcW = v.ih.biWidth, srcH = v.ih.biHeight;
    for (int j = 0; j < H; j++) {
        // Each new dot takes the source pixel at its position divided by the factor, truncated: at
        // factor 1.5, new row 149 reads source row 99. The clamp keeps a rounded-up index inside
        // the source.
        int sj = (int)(j / factor);
        if (sj >= srcH) sj = srcH - 1;
        const BYTE *from = v.pixels + (size_t)v.rowBytes * sj;
        BYTE *to = pixels + (size_t)row * j;
        for (int i = 0; i < W; i++) {
            int si = (int)(i / factor);
            if (si >= srcW) si = srcW - 1;
            switch (bits) {
            case 1:
                // The buffer starts at zero, so only set bits and non-zero nibbles need ORing in;
                // in a 4-bit row the high nibble is the left pixel.
                if (from[si / 8] & (0x80 >> (si & 7))) to[i / 8] |= (BYTE)(0x80 >> (i & 7));
                break;
            case 4: {
                BYTE value = (BYTE)(from[si / 2] >> (si & 1 ? 0 : 4) & 15);
                to[i / 2] |= (BYTE)(i & 1 ? value : value << 4);
                break;
            }
            case 8: to[i] = from[si]; break;
            case 24: memcpy(to + 3 * i, from + 3 * si, 3); break;
            case 32: memcpy(to + 4 * i, from + 4 * si, 4); break;
            default: break;   /* other depths stay zero */
            }
        }
    }

    // CREATE_NEW fails when the target already exists, so an existing file is never overwritten.
    HANDLE f = CreateFileA(target, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return QVERR_INCLUDE_MISSING;
    bool headers = WriteAll(f, out.data(), v.fh.bfOffBits);
    bool rows = headers && WriteAll(f, pixels, (DWORD)image);
    CloseHandle(f);
    if (!headers || !rows) {
        DeleteFileA(target);
        return QVERR_BMP_WRITE;
    }
    return 0;
} catch (...) {
    return ExportFailed<WORD>(QVERR_NO_MEMORY);
}

QVDRW_API HBITMAP WINAPI ReplaceColor(HBITMAP bitmap, COLORREF colour)
try {
    if (!bitmap) return NULL;
    BITMAP bm;
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return NULL;
    HDC mem = CreateCompatibleDC(NULL);
    if (!mem) return NULL;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = NULL;
    HBITMAP result = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    if (result && bits) {
        // A 32-bit BI_RGB pixel holds blue in its low byte, the reverse of COLORREF's order, so
        // red moves up to bits 16-23.
        DWORD pixel = (DWORD)GetRValue(colour) << 16 | (DWORD)GetGValue(colour) << 8 | GetBValue(colour);
        DWORD *p = (DWORD *)bits;
        // The new bitmap only takes the size of the given one; none of its pixels are read.
        for (size_t i = 0, n = (size_t)bm.bmWidth * bm.bmHeight; i < n; i++) p[i] = pixel;
    }
    DeleteDC(mem);
    return result;
} catch (...) {
    return ExportFailed<HBITMAP>(NULL);
}
