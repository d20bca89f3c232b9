// The picture file: the symbol's rows scaled to dots as an uncompressed
// 1-bit BMP, dark modules on palette entry 0 (black).
#include "rssfile.h"
#include "monobmp.h"
#include <string.h>

namespace rss {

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
    DWORD stride = ((DWORD)width + 31) / 32 * 4;
    DWORD offset = kMonoBmpHeaderBytes;
    std::vector<BYTE> file(offset + stride * (DWORD)height, 0);
    BYTE *p = file.data();
    // 96 dots per inch; the loader does not read it.
    WriteMonoBmpHeaders(p, width, height, stride, 3780);

    // Bottom-up rows; a set bit is white.
    int y = height;
    for (const Row &row : rows) {
        std::vector<BYTE> line(stride, 0);
        for (size_t m = 0; m < row.modules.size(); m++) {
            if (row.modules[m]) continue;
            for (int d = 0; d < module; d++) {
                size_t x = m * module + d;
                line[x / 8] |= (BYTE)(0x80 >> (x % 8));
            }
        }
        for (int k = RowDots(row, module, rowHeight); k > 0; k--) {
            y--;
            memcpy(p + offset + (DWORD)y * stride, line.data(), stride);
        }
    }

    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return RSS_NOT_WRITTEN;
    DWORD written = 0;
    BOOL ok = WriteFile(f, file.data(), (DWORD)file.size(), &written, NULL) && written == file.size();
    if (!CloseHandle(f)) ok = FALSE;
    return ok ? RSS_OK : RSS_NOT_WRITTEN;
}

}  // namespace rss
