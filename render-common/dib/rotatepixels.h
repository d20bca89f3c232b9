/* Pixel access of one colour depth for the bitmap rotation. Colours travel
 * as 32-bit words with channel 0 in bits 0-7, channel 1 in bits 8-15 and
 * channel 2 in bits 16-23: red, green and blue for palette depths, the
 * pixel's bytes in stored order for 24 and 32 bits, and the 5-bit fields
 * themselves (0-31) for 16 bits. Pixels are read and written a run of one
 * row at a time, so that the rotation pays no call per pixel. */
#pragma once
#include <windows.h>

class RotatePixels {
public:
    explicit RotatePixels(int bits) : bits_(bits) {}
    virtual ~RotatePixels() {}
    /* The colours of n pixels of row, from pixel x on. */
    virtual void ReadRun(const BYTE *row, int x, int n, DWORD *colours) = 0;
    /* Writes n colours into row from pixel x on; the other pixels of the
     * row keep their values. */
    virtual void WriteRun(BYTE *row, int x, int n, const DWORD *colours) = 0;
    /* A zero-filled array, or NULL when its size overflows or memory lacks. */
    BYTE *AllocPixels(int width, int height);
    BYTE *CopyPixels(const BYTE *pixels, int width, int height);
    void FreePixels(BYTE *pixels);

    /* Bytes of one row, or 0 when the row length overflows. */
    DWORD RowBytes(int width) const;
    int Bits() const { return bits_; }

protected:
    int bits_;
};

/* The access object of a depth (1, 2, 4, 8, 16, 24 or 32); NULL for any
 * other depth, for a palette depth whose palette has no entries, and when
 * memory lacks. */
RotatePixels *CreateRotatePixels(int bits, HPALETTE palette);
