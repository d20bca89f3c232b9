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

    // Each dot of the turned symbol comes from the module at its unturned
    // place: one coordinate follows the dot's column, the other its row. The
    // modules of the columns are found once, and a row whose module row is
    // the one before's is a copy of it.
    const int W0 = (int)w0, H0 = (int)h0, SW = (int)symbolW, SH = (int)symbolH;
    auto alongColumn = [&](int x) {   // the module of dot column x
        switch (rotation) {
        case 0: return x / moduleWidth;
        case 1: return (H0 - 1 - x) / moduleHeight;
        case 2: return (W0 - 1 - x) / moduleWidth;
        default: return x / moduleHeight;
        }
    };
    auto alongRow = [&](int y) {   // the module of dot row y
        switch (rotation) {
        case 0: return y / moduleHeight;
        case 1: return y / moduleWidth;
        case 2: return (H0 - 1 - y) / moduleHeight;
        default: return (W0 - 1 - y) / moduleWidth;
        }
    };
    std::vector<int> columnModule((size_t)SW);
    for (int x = 0; x < SW; x++) columnModule[(size_t)x] = alongColumn(x);
    const int left = margin / 2, top = margin / 2;
    const BYTE *previous = NULL;
    int previousModule = -1;
    for (int y = 0; y < SH; y++) {
        BYTE *row = bits + (height - 1 - (y + top)) * rowBytes;
        const int m = alongRow(y);
        if (previous && m == previousModule) {
            memcpy(row, previous, (size_t)rowBytes);
            continue;
        }
        for (int x = 0; x < SW; x++) {
            const int c = columnModule[(size_t)x];
            if (rotation & 1 ? grid.Dark(m, c) : grid.Dark(c, m)) {
                const int px = x + left;
                row[px >> 3] &= (BYTE) ~(0x80 >> (px & 7));
            }
        }
        previous = row;
        previousModule = m;
    }

    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(h, &file[0], (DWORD)file.size(), &written, NULL) && written == file.size();
    CloseHandle(h);
    if (!ok) DeleteFileA(path);
    return ok;
}
