/* Pictures and 1-bit images. A 1-bit image holds rows top to bottom, each
 * row padded to a multiple of 2 bytes ((width + 15) / 16 * 2); pixel x sits
 * in byte x / 8 under the mask 0x80 >> (x % 8); 1 is white, 0 black. */
#pragma once
#include "api.h"

struct ImageItemSt;

/* Bytes of one row of a 1-bit image of the given width. */
#define MONO_ROW_BYTES(width) ((((unsigned)(width) + 15) / 16) * 2)

/* axis 0 swaps the columns x and width - 1 - x of every row, any other axis
 * the rows y and height - 1 - y. */
TQDRW_API void WINAPI MirrorImageFnV(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes);
/* Fills the destination white and copies the black pixels of the source
 * turned counter-clockwise by direction quarter turns (1-3); directions 1
 * and 3 give an image height wide and width high. Any other direction
 * leaves the destination as it is. */
TQDRW_API void WINAPI RotateImageFnV(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction);

/* Draws a picture item: picture is a zero-terminated BMP file path, or the
 * byte 0xFF followed by a bitmap handle of the host. Converts x, y and the
 * frame to dots and writes them back with the drawn extent (w, h), signed
 * by direction. 0, or -1 with the reason in GetErrorCodeFnUW. */
TQDRW_API short WINAPI DrawImageFnSW(HDC dc, struct ImageItemSt *item, const BYTE *picture);
