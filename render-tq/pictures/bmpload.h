/* The BMP loader of picture items. */
#pragma once
#include <windows.h>

/* Loads an uncompressed 1, 4, 8 or 24-bit BMP file as a monochrome bitmap
 * turned counter-clockwise by direction quarter turns and mirrored by flag
 * bits 3 (left-right) and 4 (top-bottom); NULL after setting the error code
 * (9001 memory, 9002 not opened, 9003 not an acceptable bitmap file, 9004
 * compressed), which *failure receives too when given. Throws nothing: the
 * DataBar picture steps delete the picture's file after it. */
HBITMAP LoadBmpAsMonochrome(const char *path, WORD direction, DWORD flags, WORD *failure = NULL);

/* The black-and-white rule of colours: grey 0.30 R + 0.59 G + 0.11 B,
 * truncated, black at 144 or below. */
bool IsBlackColour(BYTE red, BYTE green, BYTE blue);
