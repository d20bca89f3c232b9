// Packed DIB helpers and the BMP file writer.
#include "dibhelpers.h"
#include <stdio.h>
#include <string.h>

namespace {

WORD ColoursByBitCount(WORD bits)
{
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool IsInfoHeader(const void *dib)
{
    return ((const BITMAPINFOHEADER *)dib)->biSize == sizeof(BITMAPINFOHEADER);
}

/* Numbers the files that WriteBitmapFile writes without a name. */
int g_unnamedCounter = 0;
/* Numbers tried for one unnamed file before giving up. */
const int UNNAMED_TRIES = 10000;

/* A monochrome device bitmap's rows as a 1-bit DIB's: GetBitmapBits gives
 * them top row first in whole 16-bit words, copied as they are (0 black,
 * 1 white) into the DIB's bottom-up rows of 32-bit words, with the bits
 * past the width clear. GetDIBits would convert them dot by dot. False
 * when the rows cannot be read. */
bool MonoRowsIntoDib(HBITMAP bitmap, const BITMAP &bm, BITMAPINFOHEADER *block)
{
    const size_t from = ((size_t)bm.bmWidth + 15) / 16 * 2, to = ((size_t)bm.bmWidth + 31) / 32 * 4;
    const size_t used = ((size_t)bm.bmWidth + 7) / 8, height = (size_t)bm.bmHeight;
    BYTE *rows = (BYTE *)HeapAlloc(GetProcessHeap(), 0, from * height);
    if (!rows) return false;
    const bool read = GetBitmapBits(bitmap, (LONG)(from * height), rows) == (LONG)(from * height);
    if (read) {
        RGBQUAD *table = (RGBQUAD *)(block + 1);
        table[0] = {0, 0, 0, 0};
        table[1] = {255, 255, 255, 0};
        const BYTE last = (BYTE)(0xFF00 >> (bm.bmWidth % 8 ? bm.bmWidth % 8 : 8));
        BYTE *bits = (BYTE *)(table + 2);
        for (size_t y = 0; y < height; y++) {
            BYTE *row = bits + (height - 1 - y) * to;
            memcpy(row, rows + y * from, used);
            row[used - 1] &= last;
        }
    }
    HeapFree(GetProcessHeap(), 0, rows);
    return read;
}

}  // namespace

WORD GetDibColorNumFnUW(const void *dib, DibMasks masks)
{
    if (IsInfoHeader(dib)) {
        const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)dib;
        if (h->biClrUsed != 0) return (WORD)h->biClrUsed;
        if (masks == DIB_MASKS_AS_COLOURS && h->biCompression == BI_BITFIELDS) return 3;
        return ColoursByBitCount(h->biBitCount);
    }
    return ColoursByBitCount(((const BITMAPCOREHEADER *)dib)->bcBitCount);
}

WORD GetDibPaletteSizeFnUW(const void *dib, DibMasks masks)
{
    return (WORD)(GetDibColorNumFnUW(dib, masks) * (IsInfoHeader(dib) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE)));
}

BYTE *GetDibBitsFnPUB(void *dib, DibMasks masks)
{
    return (BYTE *)dib + *(const DWORD *)dib + GetDibPaletteSizeFnUW(dib, masks);
}

void InitDibHeader(BITMAPINFOHEADER *header, DWORD width, DWORD height, WORD bits)
{
    memset(header, 0, sizeof *header);
    WORD count = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    header->biSize = sizeof *header;
    header->biWidth = (LONG)width;
    header->biHeight = (LONG)height;
    header->biPlanes = 1;
    header->biBitCount = count;
    header->biCompression = BI_RGB;
    header->biSizeImage = height * ((width * count + 31) / 32 * 4);
}

HGLOBAL BitmapToDibFnH(HBITMAP bitmap, HPALETTE palette)
{
    // Another kind of object can give as many bytes, its own fields read as
    // a size: the kind is asked first.
    BITMAP bm;
    if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP || GetObjectA(bitmap, sizeof bm, &bm) != (int)sizeof bm)
        return NULL;
    BITMAPINFOHEADER header;
    InitDibHeader(&header, (DWORD)bm.bmWidth, (DWORD)bm.bmHeight, (WORD)(bm.bmPlanes * bm.bmBitsPixel));
    // A BI_RGB header: the masks never count.
    DWORD size = header.biSize + GetDibPaletteSizeFnUW(&header, DIB_MASKS_APART) + header.biSizeImage;
    HGLOBAL dib = GlobalAlloc(GHND, size);
    if (!dib) return NULL;
    BITMAPINFOHEADER *block = (BITMAPINFOHEADER *)GlobalLock(dib);
    if (!block) {
        GlobalFree(dib);
        return NULL;
    }
    *block = header;
    DIBSECTION section;
    if (bm.bmBitsPixel == 1 && bm.bmPlanes == 1 && !palette && bm.bmWidth > 0 && bm.bmHeight > 0 &&
        GetObjectA(bitmap, sizeof section, &section) != sizeof section && MonoRowsIntoDib(bitmap, bm, block)) {
        GlobalUnlock(dib);
        return dib;
    }
    HDC screen = GetDC(NULL);
    HPALETTE previous = NULL;
    if (palette) {
        previous = SelectPalette(screen, palette, TRUE);
        RealizePalette(screen);
    }
    int rows = GetDIBits(screen, bitmap, 0, (UINT)bm.bmHeight, GetDibBitsFnPUB(block, DIB_MASKS_APART),
                         (BITMAPINFO *)block, DIB_RGB_COLORS);
    if (previous) SelectPalette(screen, previous, TRUE);
    ReleaseDC(NULL, screen);
    GlobalUnlock(dib);
    if (rows == 0) {
        GlobalFree(dib);
        return NULL;
    }
    return dib;
}

BOOL WriteDibFile(const char *name, HGLOBAL dib, DWORD creation, DibMasks masks)
{
    if (!dib || !name) return 0;
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, creation,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BOOL ok = 0;
    void *block = GlobalLock(dib);
    if (block) {
        DWORD blockSize = (DWORD)GlobalSize(dib);
        BITMAPFILEHEADER fh;
        fh.bfType = 0x4D42;
        fh.bfSize = blockSize + sizeof fh;
        fh.bfReserved1 = fh.bfReserved2 = 0;
        fh.bfOffBits = *(const DWORD *)block + GetDibPaletteSizeFnUW(block, masks) + sizeof fh;
        DWORD put = 0;
        ok = WriteFile(file, &fh, sizeof fh, &put, NULL) && put == sizeof fh &&
             WriteFile(file, block, blockSize, &put, NULL) && put == blockSize;
        GlobalUnlock(dib);
    }
    CloseHandle(file);
    return ok;
}

LONG WriteBitmapFile(HBITMAP bitmap, const char *name, HPALETTE palette, DibMasks masks)
{
    char path[MAX_PATH];
    if (name) {
        /* A name that does not fit is refused rather than cut short. */
        if (strlen(name) >= sizeof path) return 0;
        strcpy(path, name);
    }
    HGLOBAL dib = BitmapToDibFnH(bitmap, palette);
    if (!dib) return 0;
    BOOL ok = 0;
    if (name) {
        ok = WriteDibFile(path, dib, CREATE_ALWAYS, masks);
    } else {
        /* Unnamed files are numbered; a number whose file exists is passed
         * over, so that no existing file is ever emptied. */
        for (int tries = 0; tries < UNNAMED_TRIES && !ok; tries++) {
            snprintf(path, sizeof path, "C:\\Bmp%04d.bmp", g_unnamedCounter++);
            ok = WriteDibFile(path, dib, CREATE_NEW, masks);
            if (!ok && GetLastError() != ERROR_FILE_EXISTS) break;
        }
    }
    GlobalFree(dib);
    return ok;
}
