// BMP files written from their layouts for the picture tests and the fuzz
// of the labeller side.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
    BYTE r, g, b;
};

// A BMP file: value(x, y) is the colour-table index (1 to 8 bits), the
// 16-bit pixel (16 bits) or 0xRRGGBB (24 and 32 bits) of the pixel at x, y
// counted from the top; table is the colour table (or the three masks of a
// bit-field picture, compression set apart).
inline std::string Bmp(int w, int h, int bits, const std::vector<Rgb> &table, std::function<DWORD(int, int)> value,
                       int gap = 0)
{
    const int row = (w * bits + 31) / 32 * 4;
    std::string pixels;
    for (int y = h - 1; y >= 0; y--) {
        std::string r((size_t)row, '\0');
        for (int x = 0; x < w; x++) {
            DWORD v = value(x, y);
            switch (bits) {
            case 1: r[(size_t)x / 8] = (char)(r[(size_t)x / 8] | (v & 1) << (7 - x % 8)); break;
            case 4: r[(size_t)x / 2] = (char)(r[(size_t)x / 2] | (v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: r[(size_t)x] = (char)v; break;
            case 16:
                r[(size_t)x * 2] = (char)(v & 255);
                r[(size_t)x * 2 + 1] = (char)(v >> 8 & 255);
                break;
            default:
                r[(size_t)x * (bits / 8)] = (char)(v & 255);
                r[(size_t)x * (bits / 8) + 1] = (char)(v >> 8 & 255);
                r[(size_t)x * (bits / 8) + 2] = (char)(v >> 16 & 255);
            }
        }
        pixels += r;
    }
    std::string colours;
    for (const Rgb &c : table) colours += std::string{(char)c.b, (char)c.g, (char)c.r, '\0'};
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = (DWORD)(14 + 40 + colours.size() + gap);
    fh.bfSize = (DWORD)(fh.bfOffBits + pixels.size());
    ih.biSize = 40;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)bits;
    ih.biClrUsed = (DWORD)table.size();
    ih.biSizeImage = (DWORD)pixels.size();
    return std::string((const char *)&fh, 14) + std::string((const char *)&ih, 40) + colours +
           std::string((size_t)gap, '\x55') + pixels;
}
