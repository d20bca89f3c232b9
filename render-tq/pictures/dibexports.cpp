// TQDrw's exports of the shared DIB code: the BMP file writer, the mirror
// and quarter turns of 1-bit images and the bitmap rotation. TQDrw does not
// count the colour masks of a BI_BITFIELDS header as colour-table entries.
#define TQDRW_BUILDING 1
#include "tqdrw.h"
#include "exportboundary.h"
#include "dibhelpers.h"

static_assert(ROTATE_FAILED == DIB_ROTATE_FAILED, "one failure value of the rotation");

TQDRW_API LONG WINAPI WriteBitmapL(HBITMAP bitmap, const char *name, HPALETTE palette)
try {
    return WriteBitmapFile(bitmap, name, palette, DIB_MASKS_APART);
} catch (...) {
    return ExportFailed<LONG>(0);
}

TQDRW_API void WINAPI MirrorImageFnV(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes)
try {
    MirrorMonoImage(width, height, axis, image, rowBytes);
} catch (...) {
    ExportFailed();
}

TQDRW_API void WINAPI RotateImageFnV(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction)
try {
    TurnMonoImage(width, height, src, dst, direction);
} catch (...) {
    ExportFailed();
}

TQDRW_API WORD WINAPI RotateFile(const BYTE *src, INT32 width, INT32 height, BYTE **out, INT32 *widthOut,
                                 INT32 *heightOut, INT32 bits, HPALETTE palette, double angle)
try {
    return RotateDibPixels(src, width, height, out, widthOut, heightOut, bits, palette, angle);
} catch (...) {
    return ExportFailed<WORD>(ROTATE_FAILED);
}
