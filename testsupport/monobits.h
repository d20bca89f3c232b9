// A bitmap's pixels as the tests and stand-ins compare them: one bit a
// dot, white = 1, rows top first of (width + 31) / 32 * 4 bytes.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string.h>
#include <vector>

// Reads bitmap into out, its size into *width and *height; false when it
// cannot be read. A monochrome device bitmap is read as it lies, as the
// labeller driver reads it (rows of whole words, white = 1); any other
// through GetDIBits, black told by the colour table it reports.
inline bool ReadMonoBits(HBITMAP bitmap, std::vector<uint8_t> *out, int *width, int *height)
{
    BITMAP bm = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    size_t stride = (size_t)(bm.bmWidth + 31) / 32 * 4;
    out->assign(stride * (size_t)bm.bmHeight, 0xFF);
    if (!bm.bmBits && bm.bmBitsPixel == 1 && bm.bmPlanes == 1 && bm.bmWidthBytes > 0) {
        LONG size = bm.bmWidthBytes * bm.bmHeight;
        std::vector<uint8_t> raw((size_t)size);
        if (GetBitmapBits(bitmap, size, raw.data()) != size)
            return false;
        size_t row = (size_t)(bm.bmWidth + 7) / 8;
        for (int y = 0; y < bm.bmHeight; y++)
            memcpy(&(*out)[(size_t)y * stride], &raw[(size_t)y * bm.bmWidthBytes], row);
        return true;
    }
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info = {};
    info.h.biSize = sizeof info.h;
    info.h.biWidth = bm.bmWidth;
    info.h.biHeight = -bm.bmHeight;
    info.h.biPlanes = 1;
    info.h.biBitCount = 1;
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, bitmap, 0, (UINT)bm.bmHeight, out->data(), (BITMAPINFO *)&info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows == bm.bmHeight && info.colours[0].rgbRed == 0xFF && info.colours[1].rgbRed == 0)
        for (auto &b : *out)
            b = (uint8_t)~b;
    return rows == bm.bmHeight;
}
