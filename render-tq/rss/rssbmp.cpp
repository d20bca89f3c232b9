// The picture file: the symbol's rows scaled to dots as an uncompressed
// 1-bit BMP, dark modules on palette entry 0 (black).
#include "rssfile.h"
#include <string.h>

namespace rss {

// Width is the first row's module count times the module size, and height is the sum of RowDots
// over every row. For example, 96 modules at module 2 give 192 dots wide. Having no rows gives
// RSS_FAILED. A dimension that is not positive or exceeds 32767 gives RSS_BAD_SIZE, and in those
// cases the outputs are left untouched.
int PictureSize(const std::vector<Row> &rows, int module, int rowHeight, int *width, int *height)
{
    if (rows.empty()) return RSS_FAILED;
    long w = (long)rows[0].modules.size() * module, h = 0;
    for (const Row &r : rows) h += RowDots(r, module, rowHeight);
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return RSS_BAD_SIZE;
    *width = (int)w;
    *height = (int)h;
    return RSS_OK;
}

// Rows of height 1 (the separators) always get height × module dots. Taller rows get rowHeight
// only when it exceeds that least height. For example, height 33 at module 2 needs 66 dots:
// rowHeight 100 gives 100, while rowHeight 50 or 0 gives 66.
int RowDots(const Row &row, int module, int rowHeight)
{
    int least = row.height * module;
    return row.height > 1 && rowHeight > least ? rowHeight : least;
}

int WritePicture(const char *path, const std::vector<Row> &rows, int module, int rowHeight)
{
    int width = 0, height = 0;
    int r = PictureSize(rows, module, rowHeight, &width, &height);
    if (r != RSS_OK) return r;
    // Each BMP line is padded to a multiple of 4 bytes. A width of 100 dots gives (100 + 31) / 32
    // × 4 = 16 bytes, although the bits need only 13.
    DWORD stride = ((DWORD)width + 31) / 32 * 4;
    // This is the 14-byte file header, the 40-byte info header and two 4-byte palette entries,
    // which puts the pixels at byte 62.
    DWORD offset = 14 + 40 + 2 * 4;
    DWORD imageSize = stride * (DWORD)height;
    // The buffer starts zeroed, so reserved header fields and the padding bits of each line stay
    // 0.
    std::vector<BYTE> file(offset + imageSize, 0);

    BYTE *p = file.data();
    auto put16 = [](BYTE *at, WORD v) { memcpy(at, &v, 2); };
    auto put32 = [](BYTE *at, DWORD v) { memcpy(at, &v, 4); };
    p[0] = 'B', p[1] = 'M';
    put32(p + 2, (DWORD)file.size());
    put32(p + 10, offset);
    put32(p + 14, 40);
    put32(p + 18, (DWORD)width);
    // A positive height makes the picture bottom-up: the first line stored is the bottom one.
    put32(p + 22, (DWORD)height);
    put16(p + 26, 1);
    put16(p + 28, 1);
    put32(p + 30, BI_RGB);
    put32(p + 34, imageSize);
    put32(p + 38, 3780);  // 96 dots per inch; the loader does not read it
    put32(p + 42, 3780);
    put32(p + 46, 2);
    put32(p + 50, 2);
    // Palette: 0 black, 1 white (blue, green, red, reserved).
    static const BYTE palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    memcpy(p + 54, palette, 8);

    // Bottom-up rows; a set bit is white.
    int y = height;
    // Since y starts at height and drops before each copy, the first symbol row lands at the top
    // of the picture, in the last lines of the file.
    for (const Row &row : rows) {
        std::vector<BYTE> line(stride, 0);
        for (size_t m = 0; m < row.modules.size(); m++) {
            // Dark modules leave their bits 0, which is palette entry 0.
            if (row.modules[m]) continue;
            for (int d = 0; d < module; d++) {
                size_t x = m * module + d;
                // Bit 7 of each byte is the leftmost dot of the eight.
                line[x / 8] |= (BYTE)(0x80 >> (x % 8));
            }
        }
        // One packed line is copied once for each dot of the row's height.
        for (int k = RowDots(row, module, rowHeight); k > 0; k--) {
            y--;
            memcpy(p + offset + (DWORD)y * stride, line.data(), stride);
        }
    }

    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return RSS_NOT_WRITTEN;
    DWORD written = 0;
    // Success needs every byte written and the handle closed without error.
    BOOL ok = WriteFile(f, file.data(), (DWORD)file.size(), &written, NULL) && written == file.size();
    if (!CloseHandle(f)) ok = FALSE;
    return ok ? RSS_OK : RSS_NOT_WRITTEN;
}

}  // namespace rss
