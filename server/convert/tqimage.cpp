/* Printer pictures: Windows bitmaps to the printers' raw 1-bit images and
 * back. A printer image is an 8-byte header (bytes per row, image size,
 * width, height; u16 each) and its rows, top row first, the leftmost dot in
 * bit 7 of each byte, 1 = black; the whole file at most 64000 bytes. */
#include "convert/conversions.h"
#include "convert/tqimage.h"
#include "fileio.h"
#include "monobmp.h"
#include "msgids.h"
#include "sessionctx.h"
#include "tqlib.h"
#include <string.h>
#include <vector>

namespace {

short Refuse(DWORD reason)
{
    QvSetLastError(reason);
    SetLastError(reason);
    return -1;
}

/* BMP rows are padded to whole 32-bit words. */
int64_t BmpStride(int width, int bits)
{
    return (((int64_t)width * bits + 31) / 32) * 4;
}

void SetDot(BYTE *row, int x)
{
    row[x >> 3] |= (BYTE)(0x80 >> (x & 7));
}

} // namespace

BOOL IsWhiteColour(BYTE b, BYTE g, BYTE r)
{
    /* Weighted in this order, each step rounded to double precision (the
     * x87 unit would otherwise keep more bits and turn a grey of 145 into
     * 144.99...), then truncated. */
    volatile double blue = 0.11 * b;
    volatile double green = 0.59 * g;
    volatile double sum = blue + green;
    volatile double red = 0.30 * r;
    volatile double luminance = sum + red;
    return (int)luminance > 144;
}

short BmpRowsToImageFnSW(int bits, HANDLE bmp, int width, int height, const RGBQUAD *palette, int paletteCount,
                         HANDLE image)
{
    int bpr = (width + 7) / 8;
    int64_t stride = BmpStride(width, bits);
    std::vector<BYTE> in, out;
    try {
        in.resize((size_t)stride);
        out.assign((size_t)bpr * (size_t)height, 0);
    } catch (...) {
        return Refuse(ZS_MSG_NO_MEMORY);
    }
    bool invert = bits == 1 && palette && paletteCount > 0 && palette[0].rgbReserved == 0;
    for (int i = 0; i < height; i++) {
        if (SessionQuitting()) return Refuse(ERROR_OPERATION_ABORTED);
        if (!ReadWhole(bmp, in.data(), (DWORD)stride)) return Refuse(ZS_MSG_SHORT_READ);
        BYTE *row = out.data() + (size_t)(height - 1 - i) * bpr;
        switch (bits) {
        case 1:
            for (int k = 0; k < bpr; k++) row[k] = invert ? (BYTE)~in[k] : in[k];
            if (width & 7) row[bpr - 1] &= (BYTE)(0xFF00 >> (width & 7));
            break;
        case 4:
        case 8:
            for (int x = 0; x < width; x++) {
                unsigned index = bits == 8 ? in[x] : (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
                if ((int)index >= paletteCount) return Refuse(ZS_MSG_WRONG_KIND);
                if (palette[index].rgbReserved == 0) SetDot(row, x);
            }
            break;
        case 24:
            for (int x = 0; x < width; x++) {
                const BYTE *p = in.data() + 3 * x;
                if (!IsWhiteColour(p[0], p[1], p[2])) SetDot(row, x);
            }
            break;
        default:
            return Refuse(ZS_MSG_WRONG_KIND);
        }
    }
    if (!WriteWhole(image, out.data(), (DWORD)out.size())) return Refuse(ZS_MSG_SHORT_WRITE);
    return 0;
}

short Bmp2TQImageFnSW(const char *bmpPath, const char *imagePath)
{
    if (!bmpPath || !imagePath) return Refuse(ERROR_INVALID_PARAMETER);
    HANDLE in = CreateFileA(bmpPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (in == INVALID_HANDLE_VALUE) return Refuse(ZS_MSG_CANNOT_OPEN);
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    RGBQUAD palette[256];
    int count = 0;
    DWORD reason = ZS_MSG_WRONG_KIND;
    int bits = 0, width = 0, height = 0, bpr = 0;
    int64_t stride = 0;
    bool ok = ReadWhole(in, &fh, sizeof fh) && ReadWhole(in, &ih, sizeof ih) && fh.bfType == 0x4D42 &&
              ih.biSize == sizeof ih && ih.biCompression == BI_RGB;
    if (ok) {
        bits = ih.biBitCount;
        width = ih.biWidth;
        height = ih.biHeight;
        /* A top-down picture (negative height) and an empty one are not
         * pictures a printer takes; nor are depths it has no rows for. */
        ok = width > 0 && height > 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
    }
    if (ok) {
        count = ih.biClrUsed ? (int)ih.biClrUsed : (bits < 24 ? 1 << bits : 0);
        ok = ih.biClrUsed <= 256 && (bits == 24 || count <= (1 << bits)) && (bits != 1 || count == 2);
    }
    if (ok) {
        /* The printer's header holds the width in 16 bits. */
        bpr = (width + 7) / 8;
        reason = ZS_MSG_OVERFLOW;
        ok = width <= 0xFFFF && 8 + (int64_t)bpr * height <= TQIMAGE_MAX_FILE;
    }
    if (ok) {
        reason = ZS_MSG_SHORT_READ;
        ok = ReadWhole(in, palette, (DWORD)count * sizeof(RGBQUAD));
        stride = BmpStride(width, bits);
        ok = ok && FileSizeOf(in) >= (int64_t)fh.bfOffBits + stride * height && SeekTo(in, fh.bfOffBits);
    }
    if (!ok) {
        CloseHandle(in);
        return Refuse(reason);
    }
    for (int i = 0; i < count; i++)
        palette[i].rgbReserved = IsWhiteColour(palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed) ? 0xFF : 0;

    HANDLE out = CreateFileA(imagePath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return Refuse(ZS_MSG_CANNOT_OPEN);
    }
    /* A name that stood before the call is its caller's (a session's
     * temporary name): the caller removes it. Once freed here, the name
     * could be handed to another writer before the caller's own delete. */
    const bool ownName = GetLastError() != ERROR_ALREADY_EXISTS;
    TqImageHeaderSt th;
    th.wBytesPerRow = (uint16_t)bpr;
    th.wImageSize = (uint16_t)(bpr * height);
    th.wWidth = (uint16_t)width;
    th.wHeight = (uint16_t)height;
    short r = WriteWhole(out, &th, sizeof th) ? BmpRowsToImageFnSW(bits, in, width, height, palette, count, out)
                                              : Refuse(ZS_MSG_SHORT_WRITE);
    DWORD ec = GetLastError();
    CloseHandle(out);
    CloseHandle(in);
    if (r != 0) {
        /* A picture refused part way leaves nothing behind under a name
         * made here. */
        if (ownName) DeleteFileA(imagePath);
        SetLastError(ec);
    }
    return r;
}

short TQImage2BmpFnSW(const char *imagePath, const char *bmpPath)
{
    if (!imagePath || !bmpPath) return Refuse(ERROR_INVALID_PARAMETER);
    HANDLE in = CreateFileA(imagePath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (in == INVALID_HANDLE_VALUE) return Refuse(ZS_MSG_CANNOT_OPEN);
    TqImageHeaderSt th;
    bool ok = ReadWhole(in, &th, sizeof th) && th.wHeight != 0 && th.wBytesPerRow == (th.wWidth + 7) / 8 &&
              (uint32_t)th.wBytesPerRow * th.wHeight == th.wImageSize &&
              FileSizeOf(in) >= (int64_t)sizeof th + th.wImageSize;
    if (!ok) {
        CloseHandle(in);
        return Refuse(ZS_MSG_WRONG_KIND);
    }
    int width = th.wWidth, height = th.wHeight, bpr = th.wBytesPerRow;
    int stride = (int)BmpStride(width, 1);
    std::vector<BYTE> rows((size_t)bpr * height), line((size_t)stride);
    if (!ReadWhole(in, rows.data(), (DWORD)rows.size())) {
        CloseHandle(in);
        return Refuse(ZS_MSG_SHORT_READ);
    }
    CloseHandle(in);

    // Colour 0 black, 1 white; the palette's size left to the bit count.
    BYTE head[kMonoBmpHeaderBytes];
    WriteMonoBmpHeaders(head, width, height, (DWORD)stride, 0, 0);
    HANDLE out = CreateFileA(bmpPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) return Refuse(ZS_MSG_CANNOT_OPEN);
    ok = WriteWhole(out, head, sizeof head);
    for (int y = height - 1; ok && y >= 0; y--) {
        memset(line.data(), 0, line.size());
        const BYTE *row = rows.data() + (size_t)y * bpr;
        for (int k = 0; k < bpr; k++) line[k] = (BYTE)~row[k];
        ok = WriteWhole(out, line.data(), (DWORD)line.size());
    }
    CloseHandle(out);
    return ok ? 0 : Refuse(ZS_MSG_SHORT_WRITE);
}
