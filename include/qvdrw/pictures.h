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

/* ---- Picture items ----------------------------------------------------- */
struct ImageItemSt;

/* Draws a picture item: data is a file path (BMP, JPEG or GIF), or the byte
 * 0xFF and a bitmap handle, which is taken over (deleted when the drawing
 * ends). greyText sets the text colour to 0x808080 first. 0, or -1 with the
 * last error; on success the item's x, y, width and height hold the anchor
 * and the signed extent of its box in dots. */
QVDRW_API short WINAPI DrawImageFnSW(HDC dc, struct ImageItemSt *item, const BYTE *data, int greyText);
/* A picture file as a colour bitmap compatible with the screen, turned by
 * direction quarter turns counter-clockwise; NULL with the last error
 * (40003, 40004, 40005, 40006, 40175 JPEG, 40176 GIF). */
QVDRW_API HBITMAP WINAPI DrwLoadImageFileFnHB(const char *path, WORD direction, WORD flags);
/* A BMP file as a monochrome bitmap: black and white by grey (halftone 0)
 * or halftone cells of 2, 3 or 4 dots a pixel (1-3), turned by direction,
 * mirrored by IMF_MIRROR_H and IMF_MIRROR_V of flags; NULL with the last
 * error (40003, 40004, 40005, 40006; a 16-bit picture keeps it). */
QVDRW_API HBITMAP WINAPI LoadImageFnHB(const char *path, WORD direction, WORD flags, WORD halftone);
/* Scales a BMP file by factor into a new file; 0 or the error code (the
 * last error is not set). */
QVDRW_API WORD WINAPI StrentchBitmapFnUW(const char *source, const char *target, double factor);
/* A 32-bit bitmap of the bitmap's size, every pixel the colour; NULL. */
QVDRW_API HBITMAP WINAPI ReplaceColor(HBITMAP bitmap, COLORREF colour);
