// Mirroring and quarter turns of 1-bit images.
#include "dibhelpers.h"
#include <string.h>

namespace {

// A pixel is black when its bit is clear, since 1 means white; row is the row length in bytes.
inline bool Black(const BYTE *image, unsigned row, unsigned x, unsigned y)
{
    return !(image[y * row + (x >> 3)] & (0x80 >> (x & 7)));
}

inline void SetBlack(BYTE *image, unsigned row, unsigned x, unsigned y)
{
    image[y * row + (x >> 3)] &= (BYTE)~(0x80 >> (x & 7));
}

}  // namespace

void MirrorMonoImage(WORD width, WORD height, WORD axis, BYTE *image, WORD rowBytes)
{
    if (!image || rowBytes == 0) return;
    if (axis == 0) {
        for (unsigned y = 0; y < height; y++)
            for (unsigned x = 0, z = width - 1u; width && x < z; x++, z--) {
                bool a = Black(image, rowBytes, x, y), b = Black(image, rowBytes, z, y);
                // Equal pixels need no swap; differing ones are swapped by flipping both bits,
                // leaving the other bits of a shared byte untouched.
                if (a == b) continue;
                BYTE *pa = image + y * rowBytes + (x >> 3), *pb = image + y * rowBytes + (z >> 3);
                *pa ^= (BYTE)(0x80 >> (x & 7));
                *pb ^= (BYTE)(0x80 >> (z & 7));
            }
        return;
    }
    // Whole rows are swapped byte by byte, padding included; the height test skips height 0, where
    // height - 1u would wrap.
    for (unsigned y = 0, z = height - 1u; height && y < z; y++, z--)
        for (unsigned i = 0; i < rowBytes; i++) {
            BYTE t = image[y * rowBytes + i];
            image[y * rowBytes + i] = image[z * rowBytes + i];
            image[z * rowBytes + i] = t;
        }
}

void TurnMonoImage(WORD width, WORD height, const BYTE *src, BYTE *dst, WORD direction)
{
    if (!src || !dst || direction < 1 || direction > 3) return;
    unsigned srcRow = MONO_IMAGE_ROW_BYTES(width);
    unsigned dstWidth = direction == 2 ? width : height;
    unsigned dstHeight = direction == 2 ? height : width;
    unsigned dstRow = MONO_IMAGE_ROW_BYTES(dstWidth);
    // The result starts all white, so only black source pixels need copying.
    memset(dst, 0xFF, (size_t)dstRow * dstHeight);
    for (unsigned i = 0; i < dstHeight; i++)
        for (unsigned j = 0; j < dstWidth; j++) {
            unsigned sx, sy;
            switch (direction) {
            // With direction 1, a 3 x 2 source gives a 2 x 3 result whose pixel (0, 0) comes from
            // source (2, 0), the top-right corner.
            case 1: sx = width - 1 - i; sy = j; break;
            case 2: sx = width - 1 - j; sy = height - 1 - i; break;
            default: sx = i; sy = height - 1 - j; break;
            }
            if (Black(src, srcRow, sx, sy)) SetBlack(dst, dstRow, j, i);
        }
}
