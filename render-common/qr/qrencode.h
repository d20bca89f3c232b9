// QR Code (model 2, versions 1-40) encoder driven by a command string.
//
// The command names the error-correction level, an optional mask, the
// segments of the data and optionally a structured-append header; the
// encoder writes the module matrix into one module-wide work area, which
// the drawing code reads afterwards. One encoding at a time per process.
#pragma once

#include <cstdint>

// Result codes of QrEncodeCommand.
enum {
    QR_OK = 0,
    QR_ERR_COMMAND = -1,       // a manual segment holds what its mode cannot encode
    QR_ERR_APPEND = -2,        // malformed structured-append header
    QR_ERR_TOO_LONG = -3,      // the data does not fit version 40 at the level
    QR_ERR_MANUAL_DATA = -4,   // manual segments hold more than QR_MAX_DATA bytes
    QR_ERR_AUTO_DATA = -5,     // automatic data longer than QR_MAX_DATA bytes
    QR_ERR_SEGMENTS = -6,      // more than QR_MAX_SEGMENTS segments
    QR_ERR_POLYNOMIAL = -7,    // no generator polynomial for a block's count
};

enum { QR_MODE_NUMERIC = 0, QR_MODE_ALNUM = 1, QR_MODE_BYTE = 2, QR_MODE_KANJI = 3 };
enum { QR_LEVEL_L = 0, QR_LEVEL_M = 1, QR_LEVEL_Q = 2, QR_LEVEL_H = 3 };

constexpr int QR_MAX_SEGMENTS = 200;
constexpr int QR_MAX_DATA = 7366;
constexpr int QR_CODEWORDS = 3808;
constexpr int QR_MAX_SIZE = 177;
constexpr int QR_ROW_BYTES = 23;

struct QrSegment {
    uint8_t mode;       // QR_MODE_
    uint16_t length;    // bytes of data (a kanji counts two)
    uint16_t start;     // position in the data copy
};

// The module-wide work area. The matrix holds N rows of QR_ROW_BYTES bytes:
// module x of a row is bit (x mod 8), least significant first, of byte x / 8;
// 1 is dark.
struct QrWorkArea {
    QrSegment segments[QR_MAX_SEGMENTS];
    int segmentCount;
    uint8_t data[QR_MAX_DATA];
    uint8_t codewords[QR_CODEWORDS];
    int size;           // N = 21 + 4 * (version - 1); 0 without a valid symbol
    int version;
    int level;          // QR_LEVEL_
    int mask;
    uint8_t matrix[QR_MAX_SIZE][QR_ROW_BYTES];
    uint8_t function[QR_MAX_SIZE][QR_ROW_BYTES];   // modules not open to data
};

extern QrWorkArea g_qr;

// Encodes a command of the given length (it also ends at 0xFF). Returns
// QR_OK or one of the negative codes; after a failure g_qr.size is 0.
int QrEncodeCommand(int length, const uint8_t *command);

// How QrEncodeData splits the data into segments.
enum {
    QR_SEGMENT_AUTO = 0,       // numeric, alphanumeric, byte and kanji runs as the data suits
    QR_SEGMENT_BYTES = 1,      // the whole data as one byte-mode segment
    QR_SEGMENT_NO_KANJI = 2,   // numeric, alphanumeric and byte runs; no kanji mode
};

// Encodes length bytes of data, every byte value included, at the level
// (QR_LEVEL_) in the smallest version from minVersion (1-40) up that holds
// them; mask 0-7, or -1 to choose the best. Returns QR_OK or a negative
// code (QR_ERR_COMMAND for an argument out of range); after a failure
// g_qr.size is 0.
int QrEncodeData(int level, int mask, int minVersion, int segmentation, int length, const uint8_t *data);

inline bool QrModuleDark(int x, int y)
{
    return (g_qr.matrix[y][x >> 3] >> (x & 7)) & 1;
}
