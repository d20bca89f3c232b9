// Private to the QR Code encoder: what its stages share. The entries
// (qrencode.cpp) read the command and run the stages over the work area
// g_qr: the segments of the data (qrsegments.cpp), the bit stream in the
// smallest version that holds it (qrstream.cpp, with the capacities of the
// versions in qrversions.cpp), the error-correction blocks
// (qrerrorcorrection.cpp), the function patterns and the codewords laid into
// the matrix (qrplacement.cpp), and the mask chosen and applied
// (qrmasks.cpp).
#pragma once

#include "qrencode.h"

namespace qrenc {

// ---- Versions and their capacities (qrversions.cpp) ---------------------

// Error-correction codewords per block and number of blocks, by level L, M,
// Q, H and version 1-40.
extern const uint8_t kEcPerBlock[4][40];
extern const uint8_t kBlocks[4][40];
// Count-indicator lengths by mode and length class.
extern const uint8_t kCountBits[4][3];

// The length class of a version: 0 for versions 1-9, 1 for 10-26, 2 for 27-40.
int LengthClass(int version);
// Bits a segment of a mode and length takes: mode indicator, count and data.
int SegmentBits(int mode, int length, int lengthClass);
// Codewords of a version, data and error correction together.
int TotalCodewords(int version);
// Data codewords of a version at a level.
int DataCodewords(int version, int level);

// ---- Segments (qrsegments.cpp) --------------------------------------------

// A command being read; past its end it reads 0xFF.
struct Reader {
    const uint8_t *p;
    int length, pos = 0;
    int At(int i) const { return i < length ? p[i] : 0xFF; }
    int Peek() const { return At(pos); }
};

inline int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The value of an alphanumeric-mode character, -1 for another byte.
int AlnumValue(uint8_t c);

// Segments of the first length bytes of g_qr.data by the run rules; kanji:
// double-byte characters are kept together and go to kanji mode where it
// can carry them, without it every byte stands alone. QR_OK or a negative
// code.
int SegmentAutomatically(int length, bool kanji = true);
// The manual segments of a command from the reader's position: their bytes
// copied into g_qr.data and listed. QR_OK or a negative code.
int ParseManualSegments(Reader &r);

// ---- Bit stream (qrstream.cpp) --------------------------------------------

// The smallest version from minVersion up that holds the segments at the
// level (with a structured-append header when append), 0 when none does.
int ChooseVersion(int level, bool append, int minVersion);
// The data codewords of the version into g_qr.codewords: the header, the
// segments, the terminator and the pad codewords.
void WriteStream(int version, int level, bool append, int position, int total, int parity);

// ---- Error correction (qrerrorcorrection.cpp) ----------------------------

// The Galois field tables and the generator polynomials, made once.
void PrepareErrorCorrection();
// The codewords in the order they are placed: data and error-correction
// codewords of every block, interleaved.
extern uint8_t g_final[QR_CODEWORDS];
// Splits g_qr.codewords into the version's blocks, adds their error
// correction and interleaves them into g_final. QR_OK or
// QR_ERR_POLYNOMIAL.
int BuildCodewords(int version, int level);

// ---- Placement (qrplacement.cpp) ------------------------------------------

// A module matrix in the form of g_qr.matrix.
typedef uint8_t Matrix[QR_MAX_SIZE][QR_ROW_BYTES];

inline void Put(Matrix &m, int x, int y, bool dark)
{
    if (dark) m[y][x >> 3] |= uint8_t(1 << (x & 7));
    else m[y][x >> 3] &= uint8_t(~(1 << (x & 7)));
}

// The modules open to data of the symbol being built.
extern Matrix g_open;

// Finder, timing and alignment patterns, the format area and the version
// information of a g_qr.size symbol, into a cleared g_qr.matrix and marked
// in g_qr.function.
void DrawFunctionPatterns(int version, int level);
// The format information of a level and mask into m; function: also
// marked as function modules.
void DrawFormat(Matrix &m, int level, int mask, bool function);
// g_open from g_qr.function.
void MarkOpenModules();
// The first count codewords of g_final into the open modules, in the
// zigzag of two-module columns from the bottom right.
void PlaceCodewords(int count);

// ---- Masks (qrmasks.cpp) ---------------------------------------------------

// The rows of every mask, made once.
void PrepareMaskRows();
// The mask over the open modules of m.
void ApplyMask(Matrix &m, int mask);
// The mask whose masked symbol scores best.
int ChooseMask(int level);

}  // namespace qrenc
