/* Mirroring and quarter turns of 1-bit images, the same code as the
 * printer-family library's and the print engine's. */
#pragma once
#include "api.h"

/* Mirrors a 1-bit image in place: axis 0 left to right, 1 top to bottom. */
QVDRW_API void WINAPI MirrorImageFnV(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes);
/* Writes src (rows padded to 16 bits) turned by direction quarter turns
 * counter-clockwise into dst, which starts all 1 and takes every 0 bit of
 * the source; a direction other than 1, 2 or 3 leaves dst untouched. */
QVDRW_API void WINAPI RotateImageFnV(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction);
