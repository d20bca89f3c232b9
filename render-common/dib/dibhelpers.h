/* The DIB code of both renderers and the print engine: packed DIBs (one
 * block of movable global memory holding an information header, or a core
 * header, the colour table and the pixel rows, exactly as they follow the
 * 14-byte file header of a BMP file), the BMP file writer, the mirror and
 * quarter turns of 1-bit images, and the rotation of a DIB's pixel array by
 * any angle.
 *
 * It keeps to Windows itself: no module state of either renderer and no
 * utility library. Where the two sides' rules differ the difference is an
 * argument (DibMasks); each library exports these operations under its own
 * names through thin wrappers of its own. */
#pragma once
#include <windows.h>

/* What the three colour masks after the information header of a
 * BI_BITFIELDS DIB with no colour-used count are: not counted as colour
 * table entries (the printer-family library), or counted as its three
 * entries (the labeller side and the print engine). */
enum DibMasks {
    DIB_MASKS_APART,
    DIB_MASKS_AS_COLOURS,
};

/* Entries of the colour table. */
WORD GetDibColorNumFnUW(const void *dib, DibMasks masks);
/* Bytes of the colour table (4 per entry after an information header, 3
 * after a core header), kept in 16 bits. */
WORD GetDibPaletteSizeFnUW(const void *dib, DibMasks masks);
/* Start of the pixel rows. */
BYTE *GetDibBitsFnPUB(void *dib, DibMasks masks);
/* An information header for the given size; the bit count is raised to 1,
 * 4, 8 or 24 and every row is padded to 4 bytes. */
void InitDibHeader(BITMAPINFOHEADER *header, DWORD width, DWORD height, WORD bits);
/* A packed DIB of the bitmap with RGB colour-table entries (BI_RGB, no
 * masks), fetched through the screen's device context with the palette
 * realised (a monochrome device bitmap without a palette: its rows copied
 * as they are, black and white, the bits past the width clear); NULL on
 * failure. */
HGLOBAL BitmapToDibFnH(HBITMAP bitmap, HPALETTE palette);
/* Writes a BMP file: the file header, then the whole DIB block. creation is
 * CREATE_ALWAYS or CREATE_NEW. 1 on success, 0 otherwise. */
BOOL WriteDibFile(const char *name, HGLOBAL dib, DWORD creation, DibMasks masks);
/* Writes the bitmap, fetched with the palette (or none), as a BMP file under
 * name; with no name under "C:\Bmp%04d.bmp", numbered by a counter of the
 * module that passes over numbers whose file exists. 1 on success, 0 when
 * the bitmap cannot be fetched, the name does not fit MAX_PATH characters or
 * the file cannot be written. */
LONG WriteBitmapFile(HBITMAP bitmap, const char *name, HPALETTE palette, DibMasks masks);

/* 1-bit images: rows top to bottom, each padded to a multiple of 2 bytes;
 * pixel x sits in byte x / 8 under the mask 0x80 >> (x % 8); 1 is white. */
#define MONO_IMAGE_ROW_BYTES(width) ((((unsigned)(width) + 15) / 16) * 2)
/* axis 0 swaps the columns x and width - 1 - x of every row, any other axis
 * the rows y and height - 1 - y. */
void MirrorMonoImage(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes);
/* Fills dst white and copies the black pixels of src turned counter-
 * clockwise by direction quarter turns (1-3); directions 1 and 3 give an
 * image height wide and width high. Any other direction leaves dst as it
 * is. */
void TurnMonoImage(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction);

#define DIB_ROTATE_FAILED 0xFFFF
/* Turns the pixel array src (rows of ((width * bits + 31) / 32) * 4 bytes,
 * row 0 first) by angle degrees counter-clockwise, on a white background.
 * On success (0) *out holds a new array of *widthOut x *heightOut pixels
 * that the caller releases with VirtualFree (MEM_RELEASE).
 * DIB_ROTATE_FAILED for a depth other than 1, 2, 4, 8, 16, 24 or 32, no
 * source, sizes that are not positive or too large, a palette depth (1-8)
 * without a usable palette, or lacking memory; *out is then NULL. */
WORD RotateDibPixels(const BYTE *src, INT32 width, INT32 height, BYTE **out, INT32 *widthOut, INT32 *heightOut,
                     INT32 bits, HPALETTE palette, double angle);
