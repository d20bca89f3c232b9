/* Pixel access of one colour depth for the bitmap rotation. Colours travel
 * as 32-bit words with channel 0 in bits 0-7, channel 1 in bits 8-15 and
 * channel 2 in bits 16-23: red, green and blue for palette depths, the
 * pixel's bytes in stored order for 24 and 32 bits, and the 5-bit fields
 * themselves (0-31) for 16 bits. */
#pragma once
#include <windows.h>

class RotatePixels {
public:
    explicit RotatePixels(int bits) : bits_(bits) {}
    virtual ~RotatePixels() {}
    virtual DWORD ReadPixel(const BYTE *pixels, int width, int height, int x, int y) = 0;
    virtual void WritePixel(BYTE *pixels, int width, int height, int x, int y, DWORD colour) = 0;
    /* A zero-filled array, or NULL when its size overflows or memory lacks. */
    virtual BYTE *AllocPixels(int width, int height);
    virtual BYTE *CopyPixels(const BYTE *pixels, int width, int height);
    virtual void FreePixels(BYTE *pixels, int width, int height);

    /* Bytes of one row, or 0 when the row length overflows. */
    DWORD RowBytes(int width) const;
    int Bits() const { return bits_; }

protected:
    int bits_;
};

/* The access object of a depth (1, 2, 4, 8, 16, 24 or 32); NULL for any
 * other depth, and for a palette depth whose palette has no entries. */
RotatePixels *CreateRotatePixels(int bits, HPALETTE palette);
