/* Bitmap files: a device-dependent bitmap written as a BMP file. */
#pragma once
#include "api.h"

/* Writes the bitmap, fetched with the palette (or none), as a BMP file under
 * name; with no name under "C:\Bmp%04d.bmp", numbered by a process-wide
 * counter that passes over numbers whose file exists. 1 on success, 0 when
 * the bitmap cannot be fetched, the name does not fit MAX_PATH characters or
 * the file cannot be written. */
TQDRW_API LONG WINAPI WriteBitmapL(HBITMAP bitmap, const char *name, HPALETTE palette);
