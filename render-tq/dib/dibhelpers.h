/* Helpers over packed DIBs: one block of movable global memory holding an
 * information header (or a core header), the colour table and the pixel
 * rows, exactly as they follow the 14-byte file header of a BMP file.
 *
 * This code is also compiled into the labeller-side renderer and print
 * engine, so it keeps to Windows itself: no module state of TQDrw, no
 * utility library. Compiled with TQDIB_LABELLER_SIDE it counts the three
 * colour masks of a BI_BITFIELDS header as its colour table. */
#pragma once
#include <windows.h>

/* Entries of the colour table. */
WORD GetDibColorNumFnUW(const void *dib);
/* Bytes of the colour table (4 per entry after an information header, 3
 * after a core header), kept in 16 bits. */
WORD GetDibPaletteSizeFnUW(const void *dib);
/* Start of the pixel rows. */
BYTE *GetDibBitsFnPUB(void *dib);
/* An information header for the given size; the bit count is raised to 1,
 * 4, 8 or 24 and every row is padded to 4 bytes. */
void InitDibHeader(BITMAPINFOHEADER *header, DWORD width, DWORD height, WORD bits);
/* A packed DIB of the bitmap with RGB colour-table entries, fetched through
 * the screen's device context with the palette realised; NULL on failure. */
HGLOBAL BitmapToDibFnH(HBITMAP bitmap, HPALETTE palette);
/* Writes a BMP file: the file header, then the whole DIB block. creation is
 * CREATE_ALWAYS or CREATE_NEW. 1 on success, 0 otherwise. */
BOOL WriteDibFile(const char *name, HGLOBAL dib, DWORD creation);
