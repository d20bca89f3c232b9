/* Bitmap rotation: the pixel array of a DIB turned by any angle. */
#pragma once
#include "api.h"

#define ROTATE_FAILED 0xFFFF

/* Turns the pixel array src (rows of ((width * bits + 31) / 32) * 4 bytes,
 * row 0 first) by angle degrees counter-clockwise, on a white background.
 * On success (0) *out holds a new array of *widthOut x *heightOut pixels
 * that the caller releases with VirtualFree (MEM_RELEASE). ROTATE_FAILED for
 * a depth other than 1, 2, 4, 8, 16, 24 or 32, no source, sizes that are not
 * positive or too large, a palette depth (1-8) without a usable palette, or
 * lacking memory; *out is then NULL. */
TQDRW_API WORD WINAPI RotateFile(const BYTE *src, INT32 width, INT32 height, BYTE **out, INT32 *widthOut,
                                 INT32 *heightOut, INT32 bits, HPALETTE palette, double angle);
