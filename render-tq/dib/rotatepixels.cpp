// Pixel access of each colour depth for the bitmap rotation.
#include "rotatepixels.h"
#include <string.h>

DWORD RotatePixels::RowBytes(int width) const
{
    // The row's bits are rounded up to a multiple of 32 and counted in bytes. For example, 10
    // pixels at 24 bits are 240 bits, or 8 words, which is 32 bytes; at 1 bit they take 4 bytes.
    unsigned long long row = ((unsigned long long)(unsigned)width * (unsigned)bits_ + 31) / 32 * 4;
    // A result of 0 marks a row above 0x7FFFFFFF bytes; AllocPixels and RotateFile treat it as
    // failure.
    return row > 0x7FFFFFFFull ? 0 : (DWORD)row;
}

BYTE *RotatePixels::AllocPixels(int width, int height)
{
    // Empty or negative sizes get no array.
    if (width <= 0 || height <= 0) return NULL;
    unsigned long long size = (unsigned long long)RowBytes(width) * (unsigned)height;
    // A size of 0 comes from an overflowed row. A size above 4 GiB would not fit a 32-bit SIZE_T.
    if (size == 0 || size > 0xFFFFFFFFull) return NULL;
    // Pages committed by VirtualAlloc start zeroed, which gives the zero-filled array. The array
    // is released only through VirtualFree in FreePixels.
    return (BYTE *)VirtualAlloc(NULL, (SIZE_T)size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

BYTE *RotatePixels::CopyPixels(const BYTE *pixels, int width, int height)
{
    BYTE *copy = AllocPixels(width, height);
    // The source must hold height rows of RowBytes(width) bytes, the same stride the copy uses.
    if (copy) memcpy(copy, pixels, (size_t)RowBytes(width) * (unsigned)height);
    return copy;
}

void RotatePixels::FreePixels(BYTE *pixels, int, int)
{
    // MEM_RELEASE frees the whole region from its base, so the size arguments are not needed; NULL
    // is ignored.
    if (pixels) VirtualFree(pixels, 0, MEM_RELEASE);
}

namespace {

class RotatePixels32 : public RotatePixels {
public:
    RotatePixels32() : RotatePixels(32) {}
    DWORD ReadPixel(const BYTE *p, int w, int, int x, int y) override
    {
        // Rows start at multiples of the padded row length, so the row stride is needed as well as
        // x to find a pixel.
        return *(const DWORD *)(p + (size_t)y * RowBytes(w) + (size_t)x * 4);
    }
    void WritePixel(BYTE *p, int w, int, int x, int y, DWORD c) override
    {
        *(DWORD *)(p + (size_t)y * RowBytes(w) + (size_t)x * 4) = c;
    }
};

class RotatePixels24 : public RotatePixels {
public:
    RotatePixels24() : RotatePixels(24) {}
    DWORD ReadPixel(const BYTE *p, int w, int, int x, int y) override
    {
        const BYTE *q = p + (size_t)y * RowBytes(w) + (size_t)x * 3;
        // The three stored bytes become channels 0, 1 and 2 in order, and WritePixel stores them
        // back the same way.
        return q[0] | (DWORD)q[1] << 8 | (DWORD)q[2] << 16;
    }
    void WritePixel(BYTE *p, int w, int, int x, int y, DWORD c) override
    {
        BYTE *q = p + (size_t)y * RowBytes(w) + (size_t)x * 3;
        q[0] = (BYTE)c;
        q[1] = (BYTE)(c >> 8);
        q[2] = (BYTE)(c >> 16);
    }
};

/* 5-5-5 pixels; the channels stay 5-bit values. */
class RotatePixels16 : public RotatePixels {
public:
    RotatePixels16() : RotatePixels(16), bytesPerPixel_(2) {}
    DWORD ReadPixel(const BYTE *p, int w, int, int x, int y) override
    {
        WORD v = *(const WORD *)(p + (size_t)y * RowBytes(w) + (size_t)x * bytesPerPixel_);
        // Bits 10-14 go to channel 0, bits 5-9 to channel 1 and bits 0-4 to channel 2; bit 15 is
        // dropped. For example, 0x7C00 reads as 31 in channel 0.
        return ((v >> 10) & 31) | (DWORD)((v >> 5) & 31) << 8 | (DWORD)(v & 31) << 16;
    }
    void WritePixel(BYTE *p, int w, int, int x, int y, DWORD c) override
    {
        // Each channel is cut to 5 bits, so a channel of 255 is stored as 31 and 0xFFFFFF as
        // 0x7FFF.
        WORD v = (WORD)((c & 31) << 10 | ((c >> 8) & 31) << 5 | ((c >> 16) & 31));
        *(WORD *)(p + (size_t)y * RowBytes(w) + (size_t)x * bytesPerPixel_) = v;
    }

private:
    int bytesPerPixel_;
};

/* Depths that index a palette. The entries are read once; a colour is
 * written as the index of the nearest entry (least squared distance, the
 * first of equals), remembered for the colours met most recently. */
class PalettePixels : public RotatePixels {
public:
    PalettePixels(int bits, HPALETTE palette) : RotatePixels(bits), palette_(palette)
    {
        PALETTEENTRY entries[256];
        // GetPaletteEntries returns the number of entries copied, or 0 on failure.
        count_ = palette ? (int)GetPaletteEntries(palette, 0, 256, entries) : 0;
        // Keeps no more entries than the depth can index: 16 at 4 bits, 2 at 1 bit.
        if (count_ > (1 << bits)) count_ = 1 << bits;
        // Entries are packed red, green and blue into channels 0-2; slots past count_ are black.
        for (int i = 0; i < 256; i++)
            colours_[i] = i < count_ ? entries[i].peRed | (DWORD)entries[i].peGreen << 8 |
                                           (DWORD)entries[i].peBlue << 16
                                     : 0;
        // No masked colour can equal this key, so every slot starts empty.
        for (int i = 0; i < CACHE; i++) cacheKey_[i] = 0xFFFFFFFFu;
    }
    bool Usable() const { return count_ > 0; }

protected:
    // The mask keeps any stored value inside the table; indices at or past count_ read as black.
    DWORD Colour(unsigned index) const { return colours_[index & 255]; }
    BYTE Nearest(DWORD c)
    {
        c &= 0xFFFFFF;
        // The cache is direct-mapped: each colour has one slot, chosen by folding its bits. For
        // example, 0x0000FF falls in slot 255.
        unsigned slot = (c ^ (c >> 9) ^ (c >> 17)) & (CACHE - 1);
        if (cacheKey_[slot] == c) return cacheIndex_[slot];
        int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
        long best = 0x7FFFFFFF;
        BYTE index = 0;
        for (int i = 0; i < count_; i++) {
            int dr = r - (int)(colours_[i] & 255), dg = g - (int)((colours_[i] >> 8) & 255),
                db = b - (int)((colours_[i] >> 16) & 255);
            long d = (long)dr * dr + (long)dg * dg + (long)db * db;
            // The strict less-than keeps the first of equally near entries, and an exact match
            // ends the search.
            if (d < best) {
                best = d;
                index = (BYTE)i;
                if (d == 0) break;
            }
        }
        // Any colour that held this slot before is forgotten.
        cacheKey_[slot] = c;
        cacheIndex_[slot] = index;
        return index;
    }

    HPALETTE palette_;

private:
    // A power of two, so masking with CACHE - 1 picks the slot.
    static const int CACHE = 1024;
    int count_;
    DWORD colours_[256];
    DWORD cacheKey_[CACHE];
    BYTE cacheIndex_[CACHE];
};

class RotatePixels8 : public PalettePixels {
public:
    explicit RotatePixels8(HPALETTE palette) : PalettePixels(8, palette), bytesPerPixel_(1) {}
    DWORD ReadPixel(const BYTE *p, int w, int, int x, int y) override
    {
        // The stored byte is a palette index, and the reader returns that entry's colour.
        return Colour(p[(size_t)y * RowBytes(w) + (size_t)x * bytesPerPixel_]);
    }
    void WritePixel(BYTE *p, int w, int, int x, int y, DWORD c) override
    {
        // The colour is stored as the index of the nearest entry, so colours not in the palette
        // are approximated.
        p[(size_t)y * RowBytes(w) + (size_t)x * bytesPerPixel_] = Nearest(c);
    }

private:
    int bytesPerPixel_;
};

/* 1, 2 and 4 bits: the leftmost pixel in the high bits of a byte. */
class PackedPixels : public PalettePixels {
protected:
    PackedPixels(int bits, HPALETTE palette) : PalettePixels(bits, palette) {}

public:
    DWORD ReadPixel(const BYTE *p, int w, int, int x, int y) override
    {
        // Pixels per byte, and the field's shift with the leftmost pixel highest. For example, 2
        // bits and x = 5 give 4 pixels per byte, byte 1 and shift 4.
        int perByte = 8 / bits_, shift = (perByte - 1 - x % perByte) * bits_;
        BYTE v = p[(size_t)y * RowBytes(w) + (size_t)x / perByte];
        return Colour((v >> shift) & ((1u << bits_) - 1));
    }
    void WritePixel(BYTE *p, int w, int, int x, int y, DWORD c) override
    {
        int perByte = 8 / bits_, shift = (perByte - 1 - x % perByte) * bits_;
        // A read-modify-write of the one field keeps the other pixels of the byte intact.
        BYTE mask = (BYTE)(((1u << bits_) - 1) << shift);
        BYTE *q = p + (size_t)y * RowBytes(w) + (size_t)x / perByte;
        *q = (BYTE)((*q & ~mask) | ((Nearest(c) << shift) & mask));
    }
};

class RotatePixels4 : public PackedPixels {
public:
    explicit RotatePixels4(HPALETTE palette) : PackedPixels(4, palette) {}
};

class RotatePixels2 : public PackedPixels {
public:
    explicit RotatePixels2(HPALETTE palette) : PackedPixels(2, palette) {}
};

class RotatePixels1 : public PackedPixels {
public:
    explicit RotatePixels1(HPALETTE palette) : PackedPixels(1, palette) {}
};

}  // namespace

// The caller owns the returned object and deletes it.
RotatePixels *CreateRotatePixels(int bits, HPALETTE palette)
{
    switch (bits) {
    case 32: return new RotatePixels32();
    case 24: return new RotatePixels24();
    case 16: return new RotatePixels16();
    case 8:
    case 4:
    case 2:
    case 1: {
        PalettePixels *p = bits == 8   ? (PalettePixels *)new RotatePixels8(palette)
                           : bits == 4 ? (PalettePixels *)new RotatePixels4(palette)
                           : bits == 2 ? (PalettePixels *)new RotatePixels2(palette)
                                       : (PalettePixels *)new RotatePixels1(palette);
        // A palette depth without entries could map no colour, so it is refused.
        if (!p->Usable()) {
            delete p;
            return NULL;
        }
        return p;
    }
    default: return NULL;
    }
}
