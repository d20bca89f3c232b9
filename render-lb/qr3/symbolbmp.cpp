// The symbol as a BMP file: rows of the turned symbol with its margin,
// bottom row first, colour 0 black and 1 white.
#include "symbolbmp.h"

#include <string.h>

BOOL WriteSymbolBmp(const SymbolGrid &grid, int moduleWidth, int moduleHeight, int rotation, int margin,
                    int resolution, const char *path)
{
    if (!path || grid.columns <= 0 || grid.rows <= 0 || moduleWidth <= 0 || moduleHeight <= 0 || rotation < 0 ||
        rotation > 3)
        return FALSE;
    if (margin < 0) margin = 0;
    long long w0 = (long long)grid.columns * moduleWidth, h0 = (long long)grid.rows * moduleHeight;
    bool swap = rotation & 1;
    long long symbolW = swap ? h0 : w0, symbolH = swap ? w0 : h0;
    long long width = symbolW + margin, height = symbolH + margin;
    if (width > 32767 || height > 32767) return FALSE;
    long long rowBytes = (width + 31) / 32 * 4;
    long long image = rowBytes * height;
    std::vector<BYTE> file((size_t)(14 + 40 + 8 + image), 0);

    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = (DWORD)file.size();
    fh.bfOffBits = 14 + 40 + 8;
    BITMAPINFOHEADER ih = {};
    ih.biSize = 40;
    ih.biWidth = (LONG)width;
    ih.biHeight = (LONG)height;
    ih.biPlanes = 1;
    ih.biBitCount = 1;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = (DWORD)image;
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = (LONG)(resolution * 10000LL / 254);
    ih.biClrUsed = 2;
    ih.biClrImportant = 2;
    memcpy(&file[0], &fh, 14);
    memcpy(&file[14], &ih, 40);
    static const BYTE kPalette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    memcpy(&file[54], kPalette, 8);
    BYTE *bits = &file[62];
    memset(bits, 0xFF, (size_t)image);

    int left = margin / 2, top = margin / 2;
    for (long long y = 0; y < symbolH; y++) {
        BYTE *row = bits + (height - 1 - (y + top)) * rowBytes;
        for (long long x = 0; x < symbolW; x++) {
            long long sx, sy;   // the dot of the unturned symbol
            switch (rotation) {
            case 0: sx = x, sy = y; break;
            case 1: sx = y, sy = h0 - 1 - x; break;
            case 2: sx = w0 - 1 - x, sy = h0 - 1 - y; break;
            default: sx = w0 - 1 - y, sy = x; break;
            }
            if (grid.Dark((int)(sx / moduleWidth), (int)(sy / moduleHeight))) {
                long long px = x + left;
                row[px >> 3] &= (BYTE) ~(0x80 >> (px & 7));
            }
        }
    }

    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(h, &file[0], (DWORD)file.size(), &written, NULL) && written == file.size();
    CloseHandle(h);
    if (!ok) DeleteFileA(path);
    return ok;
}
