// QVGIF: the first image of a GIF file (87a or 89a) decoded into a packed
// 24-bit DIB: global or local colour table, interlaced rows, the
// transparent index of a graphic control extension as white.
#include <string.h>
#include <stdint.h>
#include <vector>
#include "decodecore.h"
#include "packeddib.h"

namespace {

// LZW code widths stop growing at 12 bits, so the string table never holds more than 4096 entries;
// this sizes the arrays in Lzw and bounds its checks.
const int MAX_CODES = 4096;

// One cursor p_ moves forward through [p_, end_), and every read is checked first with Need.
// Decode reads the header and blocks and calls SkipBlocks and Lzw, which advance that same cursor.
class GifReader {
public:
    GifReader(const uint8_t *p, size_t n) : p_(p), end_(p + n) {}
    HGLOBAL Decode();

private:
    // Compares the bytes left with n instead of forming p_ + n, so no pointer is ever made past
    // end_.
    bool Need(size_t n) const { return (size_t)(end_ - p_) >= n; }
    unsigned Le16(const uint8_t *q) const { return q[0] | (unsigned)q[1] << 8; }
    bool SkipBlocks();
    bool Lzw(int minSize, std::vector<uint8_t> &indices, size_t count);

    const uint8_t *p_, *end_;
};

// Each sub-block starts with a length byte, and a zero length ends the sequence. Returns true once
// that terminator is consumed, false if the data ends first.
bool GifReader::SkipBlocks()
{
    while (Need(1)) {
        unsigned n = *p_++;
        if (n == 0) return true;
        if (!Need(n)) return false;
        p_ += n;
    }
    return false;
}

/* The image's colour indices, count of them; a stream that ends early
 * leaves the rest at index 0, as decoders commonly show a cut file. */
bool GifReader::Lzw(int minSize, std::vector<uint8_t> &indices, size_t count)
{
    // Values from 2 to 11 keep the starting width, minSize + 1, at 12 bits or less.
    if (minSize < 2 || minSize > 11) return false;
    uint16_t prefix[MAX_CODES];
    uint8_t suffix[MAX_CODES], first[MAX_CODES];
    uint8_t stack[MAX_CODES + 1];
    // With minSize 2, for example, clear is 4, stop is 5, the first new entry is 6, and codes
    // start 3 bits wide.
    const int clear = 1 << minSize, stop = clear + 1;
    for (int i = 0; i < clear; i++) {
        prefix[i] = 0xFFFF;
        suffix[i] = first[i] = (uint8_t)i;
    }
    // previous < 0 means no code has come since a clear, so the next code must be a literal.
    int size = minSize + 1, next = clear + 2, previous = -1;
    uint32_t acc = 0;
    int bits = 0;
    size_t out = 0;
    unsigned blockLeft = 0;
    bool ended = false;
    while (out < count && !ended) {
        // Codes are packed least significant bit first. When blockLeft reaches 0 a new length byte
        // is read, and a zero length marks the end of the image data.
        while (bits < size) {
            if (blockLeft == 0) {
                if (!Need(1)) return false;
                blockLeft = *p_++;
                if (blockLeft == 0) {
                    ended = true;
                    break;
                }
            }
            if (!Need(1)) return false;
            acc |= (uint32_t)*p_++ << bits;
            bits += 8;
            blockLeft--;
        }
        if (ended) break;
        // If acc holds 0b101101 and size is 3, code is 5 and acc becomes 0b101.
        int code = (int)(acc & ((1u << size) - 1));
        acc >>= size;
        bits -= size;
        if (code == clear) {
            size = minSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == stop) break;
        int depth = 0, walk = 0;
        if (previous < 0) {
            if (code >= clear) return false;
            stack[depth++] = (uint8_t)code;
        } else {
            // code == next is the case where the code is not in the table yet: its string is
            // previous's string plus previous's first byte. Any code above next is rejected.
            if (code > next || (code == next && next >= MAX_CODES)) return false;
            walk = code == next ? previous : code;
            if (code == next) stack[depth++] = first[previous];
            // Follows prefix links back to a root, pushing suffixes on the way; popping the stack
            // gives them in reading order.
            while (walk >= clear) {
                if (depth >= MAX_CODES) return false;
                stack[depth++] = suffix[walk];
                walk = prefix[walk];
            }
            stack[depth++] = (uint8_t)walk;
            // A full table takes no new entries until a clear. The width grows when next reaches 1
            // << size: with size 3, adding entry 7 makes next 8, so later codes are read at 4
            // bits.
            if (next < MAX_CODES) {
                prefix[next] = (uint16_t)previous;
                suffix[next] = (uint8_t)walk;
                first[next] = first[previous];
                next++;
                if (next == (1 << size) && size < 12) size++;
            }
        }
        // Values beyond count are dropped, so indices never overflows.
        previous = code;
        while (depth > 0 && out < count) indices[out++] = stack[--depth];
    }
    /* Whatever data blocks are left after the image's end code. */
    if (!ended && blockLeft) {
        if (!Need(blockLeft)) return false;
        p_ += blockLeft;
        return SkipBlocks();
    }
    // If ended is set, the terminator has already been read; otherwise the sub-blocks after the
    // stop code are skipped.
    return ended || SkipBlocks();
}

HGLOBAL GifReader::Decode()
{
    // The 13-byte header holds the signature, the version, the screen size (little endian) and the
    // packed flags; the last two bytes are not used.
    if (!Need(13) || memcmp(p_, "GIF8", 4) != 0 || (p_[4] != '7' && p_[4] != '9') || p_[5] != 'a') return NULL;
    const unsigned screenW = Le16(p_ + 6), screenH = Le16(p_ + 8);
    const uint8_t packed = p_[10];
    p_ += 13;
    uint8_t globalTable[256 * 3];
    unsigned globalCount = 0;
    if (packed & 0x80) {
        // The table holds 2^(n+1) entries, so n = 7 gives 256 entries of 3 bytes each, 768 bytes.
        globalCount = 2u << (packed & 7);
        if (!Need(globalCount * 3)) return NULL;
        memcpy(globalTable, p_, globalCount * 3);
        p_ += globalCount * 3;
    }
    int transparent = -1;
    // Extensions are skipped. The first image descriptor found is decoded and returned.
    while (Need(1)) {
        uint8_t kind = *p_++;
        if (kind == 0x3B) return NULL; /* trailer before any image */
        if (kind == 0x21) {
            if (!Need(1)) return NULL;
            uint8_t label = *p_++;
            // In a graphic control extension, p_[0] is the block size, bit 0 of p_[1] marks the
            // index as valid, and p_[4] is that index. SkipBlocks then passes over the whole
            // extension. A later extension replaces an earlier one's index.
            if (label == 0xF9 && Need(5) && p_[0] >= 4) {
                if (p_[1] & 1) transparent = p_[4];
            }
            if (!SkipBlocks()) return NULL;
            continue;
        }
        if (kind != 0x2C) return NULL;
        if (!Need(9)) return NULL;
        const unsigned left = Le16(p_), top = Le16(p_ + 2), w = Le16(p_ + 4), h = Le16(p_ + 6);
        const uint8_t flags = p_[8];
        p_ += 9;
        const uint8_t *table = globalTable;
        unsigned tableCount = globalCount;
        uint8_t localTable[256 * 3];
        if (flags & 0x80) {
            tableCount = 2u << (flags & 7);
            if (!Need(tableCount * 3)) return NULL;
            memcpy(localTable, p_, tableCount * 3);
            p_ += tableCount * 3;
            table = localTable;
        }
        if (!tableCount || !w || !h || !Need(1)) return NULL;
        /* A screen smaller than its image (or of size 0) takes the image's
         * extent. The picture as a whole must be within the budget before
         * the image's indices are allocated and decoded. */
        unsigned outW = screenW, outH = screenH;
        // For a screen 100 wide and an image at left 90 that is 20 wide, outW becomes 110.
        if (outW < left + w) outW = left + w;
        if (outH < top + h) outH = top + h;
        if (!PictureWithinBudget(outW, outH)) return NULL;
        int minSize = *p_++;
        std::vector<uint8_t> indices;
        try {
            indices.assign((size_t)w * h, 0);
        } catch (...) {
            return NULL;
        }
        if (!Lzw(minSize, indices, indices.size())) return NULL;

        PackedDib24 dib;
        if (!dib.Create(outW, outH)) return NULL;
        /* Interlaced rows come in four passes: every 8th from 0, every 8th
         * from 4, every 4th from 2, every 2nd from 1. */
        std::vector<unsigned> rowOrder;
        // For an interlaced image with h = 10, rows come in the order 0, 8, 4, 2, 6, 1, 3, 5, 7,
        // 9.
        if (flags & 0x40) {
            static const unsigned start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; pass++)
                for (unsigned y = start[pass]; y < h; y += step[pass]) rowOrder.push_back(y);
        } else {
            for (unsigned y = 0; y < h; y++) rowOrder.push_back(y);
        }
        for (unsigned i = 0; i < h; i++) {
            // The i-th decoded row goes to image row rowOrder[i], shifted by top and left. The DIB
            // stores blue, green, red, so each RGB table entry is written in reverse.
            BYTE *row = dib.RowOf(top + rowOrder[i]) + (size_t)left * 3;
            const uint8_t *src = &indices[(size_t)i * w];
            for (unsigned x = 0; x < w; x++, row += 3) {
                unsigned index = src[x];
                if ((int)index == transparent || index >= tableCount) continue; /* stays white */
                row[0] = table[index * 3 + 2];
                row[1] = table[index * 3 + 1];
                row[2] = table[index * 3];
            }
        }
        return dib.Release();
    }
    return NULL;
}

}  // namespace

// A null pointer, and any exception thrown while decoding, both give NULL.
HGLOBAL DecodeGifBytes(const BYTE *data, size_t size)
{
    if (!data) return NULL;
    try {
        GifReader reader(data, size);
        return reader.Decode();
    } catch (...) {
        return NULL;
    }
}
