// The rotation and BMP writer of the shared DIB code, reached from a unit
// of their own: their declarations come with the printer-family headers,
// which never meet QvDrw's in one unit.
#include <windows.h>
#define TQDRW_BUILDING 1
#include "tqdrw/dibfile.h"
#include "tqdrw/rotate.h"

BOOL DrwTurnDibPixels(const BYTE *pixels, int width, int height, int bits, HPALETTE palette, int direction,
                      BYTE **turned, int *turnedWidth, int *turnedHeight)
{
    INT32 w = 0, h = 0;
    *turned = NULL;
    if (RotateFile(pixels, width, height, turned, &w, &h, bits, palette, -90.0 * direction) & 0x8000) return FALSE;
    if (!*turned) return FALSE;
    *turnedWidth = w;
    *turnedHeight = h;
    return TRUE;
}

void DrwFreeTurnedPixels(BYTE *turned)
{
    if (turned) VirtualFree(turned, 0, MEM_RELEASE);
}

BOOL DrwWriteBitmapFile(HBITMAP bitmap, const char *path)
{
    return WriteBitmapL(bitmap, path, NULL) != 0;
}
