/* The printers' 1-bit picture and the row converters of Bmp2TQImageFnSW
 * (conversions.h). */
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#define TQIMAGE_MAX_FILE 64000   /* header and rows */

#pragma pack(push, 1)
typedef struct TqImageHeaderSt {
    uint16_t wBytesPerRow;   /* 0 (width + 7) / 8 */
    uint16_t wImageSize;     /* 2 bytes per row x height */
    uint16_t wWidth;         /* 4 dots */
    uint16_t wHeight;        /* 6 dots */
} TqImageHeaderSt;
#pragma pack(pop)
static_assert(sizeof(TqImageHeaderSt) == 8, "TqImageHeaderSt size");
static_assert(offsetof(TqImageHeaderSt, wHeight) == 6, "wHeight");

/* A colour is white when 0.11 B + 0.59 G + 0.30 R, truncated, is above
 * 144. */
BOOL IsWhiteColour(BYTE b, BYTE g, BYTE r);
/* Converts the rows of an open BMP positioned at its pixels (bottom row
 * first, rows padded to 4 bytes) of 1, 4, 8 or 24 bits into image rows
 * written to the open image file after its header. The palette entries'
 * fourth byte tells white (0xFF) from black (0); the 24-bit rows take
 * none. An index outside the palette or a short row refuses the picture
 * before anything is written. 0 or -1. */
short BmpRowsToImageFnSW(int bits, HANDLE bmp, int width, int height, const RGBQUAD *palette, int paletteCount,
                         HANDLE image);
