// What each QR Code version holds: its error-correction blocks by level,
// its codewords, and the bits a segment takes in it.
#include "qrint.h"

namespace qrenc {

// Version tables (ISO/IEC 18004): error-correction codewords per block and
// number of blocks, by level L, M, Q, H and version 1-40.

const uint8_t kEcPerBlock[4][40] = {
    {7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};

const uint8_t kBlocks[4][40] = {
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Count-indicator lengths by mode and length class (versions 1-9, 10-26, 27-40).
const uint8_t kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};

int LengthClass(int version) { return version <= 9 ? 0 : version <= 26 ? 1 : 2; }

namespace {

int DataBits(int mode, int length)
{
    switch (mode) {
    case QR_MODE_NUMERIC: return 10 * (length / 3) + (length % 3 == 1 ? 4 : length % 3 == 2 ? 7 : 0);
    case QR_MODE_ALNUM: return 11 * (length / 2) + 6 * (length % 2);
    case QR_MODE_BYTE: return 8 * length;
    default: return 13 * ((length + 1) / 2);
    }
}

}  // namespace

int SegmentBits(int mode, int length, int lengthClass)
{
    return 4 + kCountBits[mode][lengthClass] + DataBits(mode, length);
}

int TotalCodewords(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7) modules -= 36;
    }
    return modules / 8;
}

int DataCodewords(int version, int level)
{
    return TotalCodewords(version) - kEcPerBlock[level][version - 1] * kBlocks[level][version - 1];
}

}  // namespace qrenc
