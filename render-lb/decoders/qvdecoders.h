/* The picture decoders QVJPG.dll and QVGIF.dll: each gives a packed 24-bit
 * device-independent bitmap in movable global memory (GlobalFree by the
 * caller), or NULL for a file it cannot open or decode, or when memory
 * fails. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif
HGLOBAL WINAPI ReadJPEGFile(const char *path);
/* The first image of a GIF file on its logical screen, transparent pixels
 * and the screen around the image white. The picture comes unturned and
 * unmirrored: direction and flags are taken for the calling convention and
 * the caller turns the result as it turns a BMP. */
HGLOBAL WINAPI LoadGifImageMemFnHB(const char *path, WORD direction, WORD flags);
#ifdef __cplusplus
}
#endif
