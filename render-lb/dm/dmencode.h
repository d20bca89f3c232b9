// Data Matrix ECC 200 encoder: the data in ASCII, C40, Text, X12, EDIFACT
// and Base 256 encodation as the look-ahead picks them, the symbol sizes
// square and rectangular, interleaved Reed-Solomon blocks and the module
// placement. Plain C++ with no system calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum {
    DM_OK = 0,
    DM_ERR_ARGUMENT = -1,   // a size number out of range, no data pointer
    DM_ERR_TOO_LONG = -2,   // the data does not fit the size asked for (or the largest)
};

// Size numbers: 0 the smallest square symbol that holds the data, 1-24 the
// square sizes 10 x 10 to 144 x 144, 25-30 the rectangular sizes 8 x 18,
// 8 x 32, 12 x 26, 12 x 36, 16 x 36 and 16 x 48 (rows x columns).
constexpr int DM_SIZE_AUTO = 0;
constexpr int DM_SIZE_COUNT = 30;
constexpr int DM_MAX_DATA = 3116;   // the most digits the largest symbol takes

// How the data is encoded.
enum {
    DM_ENCODE_AUTO = 0,      // every encodation, as the look-ahead chooses
    DM_ENCODE_BASE256 = 1,   // the whole data as one Base 256 field
};

struct DmSymbol {
    int rows = 0, cols = 0;          // modules, finder patterns included
    int size = 0;                    // the size number used (1-30)
    std::vector<uint8_t> codewords;  // data codewords with their padding, then error correction
    int dataCodewords = 0;
    std::vector<uint8_t> dark;       // rows x cols, row by row from the top, 1 dark
    bool Dark(int x, int y) const { return dark[std::size_t(y) * cols + x] != 0; }
};

// Rows and columns of a size number (1-30); false for another number.
bool DmSizeOf(int size, int *rows, int *cols);

// Encodes length bytes of data (any byte values). Returns DM_OK or a
// negative DM_ERR_; *out is filled on success only.
int DmEncode(const uint8_t *data, int length, int size, int encoding, DmSymbol *out);
