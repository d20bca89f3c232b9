// QvDrw's side of the shared DIB code: the exports of the 1-bit mirror and
// turn, and the turn of a picture's pixels by an item's direction. The
// labeller side counts the colour masks of a BI_BITFIELDS header as colour-
// table entries (QV_DIB_MASKS).
#include "picint.h"

QVDRW_API void WINAPI MirrorImageFnV(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes)
try {
    MirrorMonoImage(width, height, axis, image, rowBytes);
} catch (...) {
    ExportFailed();
}

QVDRW_API void WINAPI RotateImageFnV(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction)
try {
    TurnMonoImage(width, height, src, dst, direction);
} catch (...) {
    ExportFailed();
}

BOOL DrwTurnDibPixels(const BYTE *pixels, int width, int height, int bits, HPALETTE palette, int direction,
                      BYTE **turned, int *turnedWidth, int *turnedHeight)
{
    INT32 w = 0, h = 0;
    *turned = NULL;
    if (RotateDibPixels(pixels, width, height, turned, &w, &h, bits, palette, -90.0 * direction) & 0x8000)
        return FALSE;
    if (!*turned) return FALSE;
    *turnedWidth = w;
    *turnedHeight = h;
    return TRUE;
}

void DrwFreeTurnedPixels(BYTE *turned)
{
    if (turned) VirtualFree(turned, 0, MEM_RELEASE);
}
