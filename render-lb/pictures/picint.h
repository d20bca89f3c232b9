/* Private to QvDrw's pictures: the checked view of a BMP held in memory,
 * the grey levels of the halftone modes, and the turn of a picture's
 * pixels by the shared bitmap rotation. */
#pragma once
#include "qvdrw_internal.h"
#include "dibhelpers.h"
#include <vector>

/* A BMP file whose headers, colour table and rows were checked to lie
 * inside its bytes. */
struct BmpViewSt {
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    const BYTE *table;     /* colour table (or the three masks) */
    DWORD colours;         /* its entries */
    const BYTE *pixels;    /* the rows at the file's pixel offset, bottom row first */
    DWORD rowBytes;
};

/* Checks a whole BMP file: 0, or QVERR_NOT_BMP for a file that is no BMP
 * with a 40-byte header, or whose sizes, colour table or pixel offset do
 * not fit its bytes (negative heights included), QVERR_COMPRESSED for a
 * compression other than none or bit fields. */
WORD DrwCheckBmp(const BYTE *file, size_t size, BmpViewSt *view);

/* DrwLoadImageFileFnHB and LoadImageFnHB as the library's own drawers call
 * them: NULL with the last error set, except that a failed allocation
 * throws std::bad_alloc through to the drawer's export. */
HBITMAP DrwLoadColourImageFnHB(const char *path, WORD direction, WORD flags);
HBITMAP DrwLoadMonoImageFnHB(const char *path, WORD direction, WORD flags, WORD halftone);

/* Reads a whole file: FALSE when it cannot be opened or read; a failed
 * allocation throws. */
BOOL DrwReadWholeFile(const char *path, std::vector<BYTE> *bytes);

/* 1 BMP, 2 JPEG, 3 GIF by the first four bytes, 0 another file, -1 when
 * the file cannot be opened. */
int DrwImageFileKindFnI(const char *path);

/* Grey value 0-255 of a colour: 0.30 R + 0.59 G + 0.11 B, truncated. */
int DrwGreyOf(BYTE red, BYTE green, BYTE blue);

/* The rows of a DIB (bottom row first) turned by -90 x direction degrees,
 * that is direction quarter turns counter-clockwise as seen: TRUE with a
 * new buffer (DrwFreeTurnedPixels) and its size. */
BOOL DrwTurnDibPixels(const BYTE *pixels, int width, int height, int bits, HPALETTE palette, int direction,
                      BYTE **turned, int *turnedWidth, int *turnedHeight);
void DrwFreeTurnedPixels(BYTE *turned);
