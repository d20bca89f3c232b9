// The symbol as a BMP file: rows of the turned symbol with its margin,
// bottom row first, colour 0 black and 1 white.
#include "symbolbmp.h"
#include "monobmp.h"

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
    std::vector<BYTE> file((size_t)(kMonoBmpHeaderBytes + image), 0);
    WriteMonoBmpHeaders(&file[0], (LONG)width, (LONG)height, (DWORD)rowBytes, (LONG)(resolution * 10000LL / 254));
    BYTE *bits = &file[kMonoBmpHeaderBytes];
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
