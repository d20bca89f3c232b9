// Pixel access of each colour depth for the bitmap rotation.
#include "rotatepixels.h"
#include <string.h>
#include <new>

DWORD RotatePixels::RowBytes(int width) const
{
    // The bit count of a row is rounded up to a multiple of 32 and turned into bytes, in 64 bits
    // so that no product overflows. For example, width 10 at 24 bits gives 240 bits; (240 + 31) /
    // 32 = 8 words, so 32 bytes. A negative width becomes a huge unsigned value and fails the next
    // check.
    unsigned long long row = ((unsigned long long)(unsigned)width * (unsigned)bits_ + 31) / 32 * 4;
    // Zero stands for failure, and AllocPixels rejects it.
    return row > 0x7FFFFFFFull ? 0 : (DWORD)row;
}

BYTE *RotatePixels::AllocPixels(int width, int height)
{
    if (width <= 0 || height <= 0) return NULL;
    // The product is taken in 64 bits, so a wrap of the 32-bit size is caught before the
    // allocation.
    unsigned long long size = (unsigned long long)RowBytes(width) * (unsigned)height;
    if (size == 0 || size > 0xFFFFFFFFull) return NULL;
    // Pages committed by VirtualAlloc come zero-filled. They must go back through FreePixels,
    // never through delete or free.
    return (BYTE *)VirtualAlloc(NULL, (SIZE_T)size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

BYTE *RotatePixels::CopyPixels(const BYTE *pixels, int width, int height)
{
    BYTE *copy = AllocPixels(width, height);
    // The caller's pixels must hold at least RowBytes(width) * height bytes. The size fits, since
    // AllocPixels succeeded with the same arguments.
    if (copy) memcpy(copy, pixels, (size_t)RowBytes(width) * (unsigned)height);
    return copy;
}

void RotatePixels::FreePixels(BYTE *pixels)
{
    // MEM_RELEASE takes a size of 0 and the base address that VirtualAlloc returned.
    if (pixels) VirtualFree(pixels, 0, MEM_RELEASE);
}

namespace {

class RotatePixels32 : public RotatePixels {
public:
    RotatePixels32() : RotatePixels(32) {}
    // All four bytes travel unchanged in both directions, byte 3 included.
    void ReadRun(const BYTE *row, int x, int n, DWORD *c) override { memcpy(c, row + (size_t)x * 4, (size_t)n * 4); }
    void WriteRun(BYTE *row, int x, int n, const DWORD *c) override { memcpy(row + (size_t)x * 4, c, (size_t)n * 4); }
};

class RotatePixels24 : public RotatePixels {
public:
    RotatePixels24() : RotatePixels(24) {}
    void ReadRun(const BYTE *row, int x, int n, DWORD *c) override
    {
        const BYTE *q = row + (size_t)x * 3;
        // Bits 24-31 come out zero. For example, bytes 0x0A 0x14 0x1E give 0x1E140A.
        for (int i = 0; i < n; i++, q += 3) c[i] = q[0] | (DWORD)q[1] << 8 | (DWORD)q[2] << 16;
    }
    void WriteRun(BYTE *row, int x, int n, const DWORD *c) override
    {
        BYTE *q = row + (size_t)x * 3;
        for (int i = 0; i < n; i++, q += 3) {
            // Only the low three bytes are stored; bits 24-31 of the colour are dropped.
            q[0] = (BYTE)c[i];
            q[1] = (BYTE)(c[i] >> 8);
            q[2] = (BYTE)(c[i] >> 16);
        }
    }
};

/* 5-5-5 pixels; the channels stay 5-bit values. */
class RotatePixels16 : public RotatePixels {
public:
    RotatePixels16() : RotatePixels(16) {}
    void ReadRun(const BYTE *row, int x, int n, DWORD *c) override
    {
        const WORD *q = (const WORD *)row + x;
        // The field in bits 10-14 goes to channel 0, bits 5-9 to channel 1 and bits 0-4 to channel
        // 2; bit 15 is ignored. For example, 0x7C00 reads as 31.
        for (int i = 0; i < n; i++) c[i] = ((q[i] >> 10) & 31) | (DWORD)((q[i] >> 5) & 31) << 8 | (DWORD)(q[i] & 31) << 16;
    }
    void WriteRun(BYTE *row, int x, int n, const DWORD *c) override
    {
        WORD *q = (WORD *)row + x;
        // The mirror of ReadRun. Channel bits above 31 are masked off, and bit 15 is written as 0.
        for (int i = 0; i < n; i++)
            q[i] = (WORD)((c[i] & 31) << 10 | ((c[i] >> 8) & 31) << 5 | ((c[i] >> 16) & 31));
    }
};

/* Depths that index a palette. The entries are read once; a colour is
 * written as the index of the nearest entry (least squared distance, the
 * first of equals), remembered for the colours met most recently. */
class PalettePixels : public RotatePixels {
public:
    PalettePixels(int bits, HPALETTE palette) : RotatePixels(bits), palette_(palette)
    {
        PALETTEENTRY entries[256];
        // GetPaletteEntries returns 0 on failure, as a NULL palette does, and Usable then reports
        // false.
        count_ = palette ? (int)GetPaletteEntries(palette, 0, 256, entries) : 0;
        // The count is capped at 2^bits, so Nearest never returns an index the depth cannot store.
        // For example, 4 bits with a 256-entry palette keeps 16 entries.
        if (count_ > (1 << bits)) count_ = 1 << bits;
        // Slots past the count are zeroed, so a stored index beyond the palette reads as 0.
        for (int i = 0; i < 256; i++)
            colours_[i] = i < count_ ? entries[i].peRed | (DWORD)entries[i].peGreen << 8 |
                                           (DWORD)entries[i].peBlue << 16
                                     : 0;
        // No masked colour (at most 0xFFFFFF) equals 0xFFFFFFFF, so every slot starts empty.
        for (int i = 0; i < CACHE; i++) cacheKey_[i] = 0xFFFFFFFFu;
    }
    // The factory deletes any object without entries.
    bool Usable() const { return count_ > 0; }

protected:
    // Masking with 255 keeps any index inside colours_.
    DWORD Colour(unsigned index) const { return colours_[index & 255]; }
    BYTE Nearest(DWORD c)
    {
        // The top byte is dropped, so the cache key and the distance use only the three channels.
        c &= 0xFFFFFF;
        // The XOR folds high bits into a slot number; CACHE must be a power of two for this mask.
        // On a collision the newer colour replaces the older one.
        unsigned slot = (c ^ (c >> 9) ^ (c >> 17)) & (CACHE - 1);
        if (cacheKey_[slot] == c) return cacheIndex_[slot];
        int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
        // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always beats
        // this start.
        long best = 0x7FFFFFFF;
        BYTE index = 0;
        for (int i = 0; i < count_; i++) {
            int dr = r - (int)(colours_[i] & 255), dg = g - (int)((colours_[i] >> 8) & 255),
                db = b - (int)((colours_[i] >> 16) & 255);
            long d = (long)dr * dr + (long)dg * dg + (long)db * db;
            // The strict comparison keeps the first of equal distances, and an exact match ends
            // the search.
            if (d < best) {
                best = d;
                index = (BYTE)i;
                if (d == 0) break;
            }
        }
        cacheKey_[slot] = c;
        cacheIndex_[slot] = index;
        return index;
    }

    HPALETTE palette_;

private:
    static const int CACHE = 1024;
    int count_;
    DWORD colours_[256];
    DWORD cacheKey_[CACHE];
    BYTE cacheIndex_[CACHE];
};

class RotatePixels8 : public PalettePixels {
public:
    explicit RotatePixels8(HPALETTE palette) : PalettePixels(8, palette) {}
    void ReadRun(const BYTE *row, int x, int n, DWORD *c) override
    {
        // Each byte is an index, looked up through the masked palette table.
        for (int i = 0; i < n; i++) c[i] = Colour(row[x + i]);
    }
    void WriteRun(BYTE *row, int x, int n, const DWORD *c) override
    {
        for (int i = 0; i < n; i++) row[x + i] = Nearest(c[i]);
    }
};

/* 1, 2 and 4 bits: the leftmost pixel in the high bits of a byte. */
class PackedPixels : public PalettePixels {
public:
    PackedPixels(int bits, HPALETTE palette) : PalettePixels(bits, palette) {}
    void ReadRun(const BYTE *row, int x, int n, DWORD *c) override
    {
        // For example, 2 bits gives 4 pixels per byte.
        int perByte = 8 / bits_;
        unsigned mask = (1u << bits_) - 1;
        for (int i = 0; i < n; i++, x++) {
            // For example, bits 2 and x 5: 5 % 4 = 1, and (4 - 1 - 1) * 2 = 4, so the pixel is
            // bits 4-5 of byte 1.
            int shift = (perByte - 1 - x % perByte) * bits_;
            c[i] = Colour((row[x / perByte] >> shift) & mask);
        }
    }
    void WriteRun(BYTE *row, int x, int n, const DWORD *c) override
    {
        int perByte = 8 / bits_;
        for (int i = 0; i < n; i++, x++) {
            int shift = (perByte - 1 - x % perByte) * bits_;
            // The mask covers only this pixel's bits, so its neighbours in the same byte keep
            // their values.
            BYTE mask = (BYTE)(((1u << bits_) - 1) << shift);
            BYTE *q = row + x / perByte;
            *q = (BYTE)((*q & ~mask) | ((Nearest(c[i]) << shift) & mask));
        }
    }
};

}  // namespace

RotatePixels *CreateRotatePixels(int bits, HPALETTE palette)
{
    switch (bits) {
    case 32: return new (std::nothrow) RotatePixels32();
    case 24: return new (std::nothrow) RotatePixels24();
    case 16: return new (std::nothrow) RotatePixels16();
    case 8:
    case 4:
    case 2:
    case 1: {
        // The cast gives both arms of the conditional a common type.
        PalettePixels *p = bits == 8 ? (PalettePixels *)new (std::nothrow) RotatePixels8(palette)
                                     : new (std::nothrow) PackedPixels(bits, palette);
        if (!p) return NULL;
        // An empty or unreadable palette yields NULL, as the header promises.
        if (!p->Usable()) {
            delete p;
            return NULL;
        }
        return p;
    }
    // Any depth outside the seven handled returns NULL.
    default: return NULL;
    }
}
