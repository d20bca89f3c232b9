// The headers of a 1-bit BMP file as the 2-D code makers write it: colour
// 0 black and 1 white, rows bottom first, each rowBytes long.
#pragma once
#include <windows.h>
#include <string.h>

// Bytes before the image: file header, information header and the palette.
constexpr DWORD kMonoBmpHeaderBytes = 14 + 40 + 8;

// Writes the headers of a width x height dot image to the start of file;
// pelsPerMeter is the resolution given (0 none), coloursUsed what the
// information header says of the palette (2, or 0 for "as the bit count
// gives").
inline void WriteMonoBmpHeaders(BYTE *file, LONG width, LONG height, DWORD rowBytes, LONG pelsPerMeter,
                                DWORD coloursUsed = 2)
{
    DWORD image = rowBytes * (DWORD)height;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = kMonoBmpHeaderBytes + image;
    fh.bfOffBits = kMonoBmpHeaderBytes;
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 1;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = image;
    ih.biXPelsPerMeter = ih.biYPelsPerMeter = pelsPerMeter;
    ih.biClrUsed = coloursUsed;
    ih.biClrImportant = coloursUsed;
    static const BYTE kPalette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    memcpy(file, &fh, 14);
    memcpy(file + 14, &ih, 40);
    memcpy(file + 54, kPalette, 8);
}
