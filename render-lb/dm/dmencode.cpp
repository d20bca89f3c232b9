// Data Matrix ECC 200 encoder: encodation with the look-ahead between the
// six encodation schemes, size choice and padding, Reed-Solomon blocks over
// GF(256) with the field polynomial 0x12D, and the placement of the
// codewords' bits in the mapping matrix with the finder patterns around
// each data region.
#include "dmencode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

// ---------------------------------------------------------------------------
// Symbol sizes: rows and columns, the size of one data region, data and
// error-correction codewords, interleaved blocks.

struct SizeInfo {
    int rows, cols, regionRows, regionCols, dataCw, ecCw, blocks;
};

constexpr SizeInfo kSizes[DM_SIZE_COUNT] = {
    {10, 10, 8, 8, 3, 5, 1},           {12, 12, 10, 10, 5, 7, 1},        {14, 14, 12, 12, 8, 10, 1},
    {16, 16, 14, 14, 12, 12, 1},       {18, 18, 16, 16, 18, 14, 1},      {20, 20, 18, 18, 22, 18, 1},
    {22, 22, 20, 20, 30, 20, 1},       {24, 24, 22, 22, 36, 24, 1},      {26, 26, 24, 24, 44, 28, 1},
    {32, 32, 14, 14, 62, 36, 1},       {36, 36, 16, 16, 86, 42, 1},      {40, 40, 18, 18, 114, 48, 1},
    {44, 44, 20, 20, 144, 56, 1},      {48, 48, 22, 22, 174, 68, 1},     {52, 52, 24, 24, 204, 84, 2},
    {64, 64, 14, 14, 280, 112, 2},     {72, 72, 16, 16, 368, 144, 4},    {80, 80, 18, 18, 456, 192, 4},
    {88, 88, 20, 20, 576, 224, 4},     {96, 96, 22, 22, 696, 272, 4},    {104, 104, 24, 24, 816, 336, 6},
    {120, 120, 18, 18, 1050, 408, 6},  {132, 132, 20, 20, 1304, 496, 8}, {144, 144, 22, 22, 1558, 620, 10},
    {8, 18, 6, 16, 5, 7, 1},           {8, 32, 6, 14, 10, 11, 1},        {12, 26, 10, 24, 16, 14, 1},
    {12, 36, 10, 16, 22, 18, 1},       {16, 36, 14, 16, 32, 24, 1},      {16, 48, 14, 22, 49, 28, 1},
};
constexpr int kSquareSizes = 24;

// ---------------------------------------------------------------------------
// Encodation. Counts of the look-ahead are kept in twelfths of a codeword,
// so that the thirds and quarters of the schemes stay exact.

enum Scheme { ASCII, C40, TEXT, X12, EDIFACT, BASE256, SCHEMES };

const uint8_t kLatch[SCHEMES] = {0, 230, 239, 238, 240, 231};
constexpr uint8_t kUnlatch = 254;       // from C40, Text and X12 back to ASCII
constexpr uint8_t kUpperShift = 235;
constexpr uint8_t kPad = 129;
constexpr int kEdifactUnlatch = 31;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(uint8_t c) { return c >= 'a' && c <= 'z'; }
bool IsX12Terminator(uint8_t c) { return c == 13 || c == '*' || c == '>'; }
bool IsX12(uint8_t c) { return IsX12Terminator(c) || c == ' ' || IsDigit(c) || IsUpper(c); }
bool IsC40Native(uint8_t c) { return c == ' ' || IsDigit(c) || IsUpper(c); }
bool IsTextNative(uint8_t c) { return c == ' ' || IsDigit(c) || IsLower(c); }
bool IsEdifact(uint8_t c) { return c >= 32 && c <= 94; }

int Ceil12(int v) { return (v + 11) / 12 * 12; }

int MinOf(const int *count, int skip1, int skip2 = -1)
{
    int m = 1 << 30;
    for (int s = 0; s < SCHEMES; s++)
        if (s != skip1 && s != skip2) m = std::min(m, count[s]);
    return m;
}

// The least count of the schemes other than s, for every s.
void LeastOfOthers(const int *count, int *least)
{
    int m = 1 << 30;
    for (int s = 0; s < SCHEMES; s++) {
        least[s] = m;
        m = std::min(m, count[s]);
    }
    m = 1 << 30;
    for (int s = SCHEMES - 1; s >= 0; s--) {
        least[s] = std::min(least[s], m);
        m = std::min(m, count[s]);
    }
}

// The scheme the data from p on is best encoded in, seen from the current
// scheme.
int LookAhead(const uint8_t *d, int n, int p, int current)
{
    int count[SCHEMES];
    if (current == ASCII) {
        count[ASCII] = 0, count[C40] = count[TEXT] = count[X12] = count[EDIFACT] = 12, count[BASE256] = 15;
    } else {
        count[ASCII] = 12, count[C40] = count[TEXT] = count[X12] = count[EDIFACT] = 24, count[BASE256] = 27;
        count[current] = 0;
    }
    for (int k = 0;; k++) {
        int i = p + k;
        if (i >= n) {
            for (int s = 0; s < SCHEMES; s++) count[s] = Ceil12(count[s]);
            if (count[ASCII] <= MinOf(count, ASCII)) return ASCII;
            if (count[BASE256] < MinOf(count, BASE256)) return BASE256;
            if (count[EDIFACT] < MinOf(count, EDIFACT)) return EDIFACT;
            if (count[TEXT] < MinOf(count, TEXT)) return TEXT;
            if (count[X12] < MinOf(count, X12)) return X12;
            return C40;
        }
        uint8_t c = d[i];
        bool extended = c > 127;
        if (IsDigit(c)) count[ASCII] += 6;
        else count[ASCII] = Ceil12(count[ASCII]) + (extended ? 24 : 12);
        count[C40] += IsC40Native(c) ? 8 : extended ? 32 : 16;
        count[TEXT] += IsTextNative(c) ? 8 : extended ? 32 : 16;
        count[X12] += IsX12(c) ? 8 : extended ? 52 : 40;
        count[EDIFACT] += IsEdifact(c) ? 9 : extended ? 51 : 39;
        count[BASE256] += 12;
        if (k < 3) continue;
        int least[SCHEMES];
        LeastOfOthers(count, least);
        if (count[ASCII] + 12 <= least[ASCII]) return ASCII;
        if (count[BASE256] + 12 <= count[ASCII] || count[BASE256] + 12 < MinOf(count, BASE256, ASCII))
            return BASE256;
        if (count[EDIFACT] + 12 < least[EDIFACT]) return EDIFACT;
        if (count[TEXT] + 12 < least[TEXT]) return TEXT;
        if (count[X12] + 12 < least[X12]) return X12;
        if (count[C40] + 12 < MinOf(count, C40, X12)) {
            if (count[C40] < count[X12]) return C40;
            if (count[C40] == count[X12]) {
                // X12 when a terminator comes before anything X12 cannot take.
                for (int j = i + 1; j < n && IsX12(d[j]); j++)
                    if (IsX12Terminator(d[j])) return X12;
                return C40;
            }
        }
    }
}

// The values of one character in C40 (text = false) or Text: the basic set
// as it is, the others behind shift 1, 2 or 3, bytes above 127 behind shift
// 2 and the upper shift.
void CharValues(uint8_t c, bool text, std::vector<uint8_t> &v)
{
    if (c > 127) {
        v.push_back(1);
        v.push_back(30);
        c = uint8_t(c - 128);
    }
    bool native = text ? IsTextNative(c) : IsC40Native(c);
    if (native) {
        if (c == ' ') v.push_back(3);
        else if (IsDigit(c)) v.push_back(uint8_t(c - '0' + 4));
        else v.push_back(uint8_t((text ? c - 'a' : c - 'A') + 14));
    } else if (c < 32) {
        v.push_back(0), v.push_back(c);
    } else if (c <= 47) {
        v.push_back(1), v.push_back(uint8_t(c - 33));
    } else if (c >= 58 && c <= 64) {
        v.push_back(1), v.push_back(uint8_t(c - 58 + 15));
    } else if (c >= 91 && c <= 95) {
        v.push_back(1), v.push_back(uint8_t(c - 91 + 22));
    } else if (text && IsUpper(c)) {
        v.push_back(2), v.push_back(uint8_t(c - 64));
    } else {
        // C40: ` a-z { | } ~ DEL; Text: ` { | } ~ DEL.
        v.push_back(2), v.push_back(uint8_t(c - 96));
    }
}

int X12Value(uint8_t c)
{
    if (c == 13) return 0;
    if (c == '*') return 1;
    if (c == '>') return 2;
    if (c == ' ') return 3;
    if (IsDigit(c)) return c - '0' + 4;
    return c - 'A' + 14;
}

uint8_t Randomise255(int value, int position)
{
    int r = (149 * position) % 255 + 1;
    int v = value + r;
    return uint8_t(v <= 255 ? v : v - 256);
}

class Encoder {
public:
    Encoder(const uint8_t *d, int n) : d_(d), n_(n) {}

    std::vector<uint8_t> cw;
    int lastEdifactGroup = -1;    // where the last EDIFACT group began
    bool endsInTripletUnlatch = false;

    void Auto()
    {
        int i = 0;
        while (i < n_) {
            endsInTripletUnlatch = false;
            if (i + 1 < n_ && IsDigit(d_[i]) && IsDigit(d_[i + 1])) {
                cw.push_back(uint8_t(130 + (d_[i] - '0') * 10 + (d_[i + 1] - '0')));
                i += 2;
                continue;
            }
            int next = LookAhead(d_, n_, i, ASCII);
            int after = i;
            switch (next) {
            case C40:
            case TEXT:
            case X12: after = Triplets(i, next); break;
            case EDIFACT: after = IsEdifact(d_[i]) ? Edifact(i) : i; break;
            case BASE256: after = Base256(i, false); break;
            default: break;
            }
            if (after > i) {
                i = after;
            } else {
                // ASCII, also where another scheme would take no whole
                // group here.
                if (d_[i] > 127) {
                    cw.push_back(kUpperShift);
                    cw.push_back(uint8_t(d_[i] - 127));
                } else {
                    cw.push_back(uint8_t(d_[i] + 1));
                }
                i++;
            }
        }
    }

    void AllBase256() { Base256(0, true); }

private:
    const uint8_t *d_;
    int n_;

    // C40, Text or X12 from i: whole triplets only; characters of an
    // unfinished triplet at the end go back to ASCII after the unlatch.
    // Nothing is written, and i is returned, when not one triplet forms.
    int Triplets(int i, int scheme)
    {
        std::vector<uint8_t> values;
        std::vector<std::pair<int, size_t>> ends;   // (next character, values so far)
        int j = i;
        while (j < n_) {
            if (scheme == X12) {
                if (!IsX12(d_[j])) break;
                values.push_back(uint8_t(X12Value(d_[j])));
            } else {
                CharValues(d_[j], scheme == TEXT, values);
            }
            j++;
            ends.push_back({j, values.size()});
            if (values.size() % 3 == 0 && j < n_ && LookAhead(d_, n_, j, scheme) != scheme) break;
        }
        while (values.size() % 3) {
            ends.pop_back();
            j = ends.empty() ? i : ends.back().first;
            values.resize(ends.empty() ? 0 : ends.back().second);
        }
        if (j == i) return i;
        cw.push_back(kLatch[scheme]);
        for (size_t k = 0; k < values.size(); k += 3) {
            int v = 1600 * values[k] + 40 * values[k + 1] + values[k + 2] + 1;
            cw.push_back(uint8_t(v / 256));
            cw.push_back(uint8_t(v % 256));
        }
        cw.push_back(kUnlatch);
        endsInTripletUnlatch = true;
        return j;
    }

    // EDIFACT from i, four values to three codewords, ended by the
    // unlatch value and zero bits up to the next whole codeword.
    int Edifact(int i)
    {
        cw.push_back(kLatch[EDIFACT]);
        std::vector<uint8_t> values;
        int j = i;
        while (j < n_ && IsEdifact(d_[j])) {
            values.push_back(uint8_t(d_[j] & 0x3F));
            j++;
            if (values.size() % 4 == 0 && j < n_ && LookAhead(d_, n_, j, EDIFACT) != EDIFACT) break;
        }
        values.push_back(kEdifactUnlatch);
        for (size_t k = 0; k < values.size(); k += 4) {
            lastEdifactGroup = (int)cw.size();
            unsigned bits = 0;
            int used = 0;
            for (size_t m = k; m < k + 4 && m < values.size(); m++, used += 6) bits |= unsigned(values[m]) << (18 - used);
            for (int b = 0; b < (used + 7) / 8; b++) cw.push_back(uint8_t(bits >> (16 - 8 * b)));
        }
        return j;
    }

    // Base 256 from i: a length field and the bytes, each randomised by
    // its position.
    int Base256(int i, bool all)
    {
        cw.push_back(kLatch[BASE256]);
        int j = i;
        while (j < n_) {
            j++;
            if (!all && j < n_ && LookAhead(d_, n_, j, BASE256) != BASE256) break;
        }
        int length = j - i;
        if (length <= 249) {
            cw.push_back(Randomise255(length, (int)cw.size() + 1));
        } else {
            cw.push_back(Randomise255(249 + length / 250, (int)cw.size() + 1));
            cw.push_back(Randomise255(length % 250, (int)cw.size() + 1));
        }
        for (int k = i; k < j; k++) cw.push_back(Randomise255(d_[k], (int)cw.size() + 1));
        return j;
    }
};

// ---------------------------------------------------------------------------
// Reed-Solomon.

// The field's powers and logarithms and, for every block size the symbols
// use, the generator polynomial times each field element: tables the
// compiler computes, so that an encoding makes nothing of them at run time.
constexpr int kMaxDegree = 68;
// The bytes of a row of the generator's products: whole 32-bit words.
constexpr int Stride(int k) { return (k + 3) & ~3; }
// Whether the blocks of some size have k correction codewords.
constexpr bool DegreeUsed(int k)
{
    for (const SizeInfo &s : kSizes)
        if (s.ecCw / s.blocks == k) return true;
    return false;
}
// The bytes of the rows of every degree used.
constexpr size_t TimesBytes()
{
    size_t n = 0;
    for (int k = 0; k <= kMaxDegree; k++)
        if (DegreeUsed(k)) n += (size_t)256 * Stride(k);
    return n;
}

struct Field {
    uint8_t exp[512], log[256];
    // The rows of degree k from timesAt[k]: 256 rows of Stride(k) bytes, row
    // f the coefficients of x^(k - 1) down to x^0 of f times the generator
    // with the roots 2^1 to 2^k (its leading 1 left out), zeros after them.
    size_t timesAt[kMaxDegree + 1];
    uint8_t times[TimesBytes()];

    constexpr Field() : exp(), log(), timesAt(), times()
    {
        int x = 1;
        for (int i = 0; i < 255; i++) {
            exp[i] = exp[i + 255] = uint8_t(x);
            log[x] = uint8_t(i);
            x <<= 1;
            if (x & 0x100) x ^= 0x12D;
        }
        size_t at = 0;
        for (int k = 0; k <= kMaxDegree; k++) {
            if (!DegreeUsed(k)) continue;
            timesAt[k] = at;
            // g[0] is the coefficient of x^k.
            uint8_t g[kMaxDegree + 1] = {1};
            for (int i = 1; i <= k; i++)
                for (int j = i; j >= 1; j--) g[j] ^= Mul(g[j - 1], exp[i]);
            for (int f = 1; f < 256; f++)
                for (int j = 0; j < k; j++) times[at + (size_t)f * Stride(k) + j] = Mul(uint8_t(f), g[j + 1]);
            at += (size_t)256 * Stride(k);
        }
    }
    constexpr uint8_t Mul(uint8_t a, uint8_t b) const { return (a && b) ? exp[log[a] + log[b]] : 0; }
    const uint8_t *Times(int k) const { return times + timesAt[k]; }
};

constexpr Field kField;

// Error-correction codewords of one block, the data taken from every
// step-th codeword: the remainder by the generator with the roots 2^1 to
// 2^k.
void BlockCorrection(const uint8_t *data, int n, int step, int k, uint8_t *ec)
{
    const uint8_t *rows = kField.Times(k);
    int stride = Stride(k);
    // The remainder, shifted a byte and added to the generator times the
    // feedback four bytes at a time; the bytes past the remainder stay 0.
    uint8_t reg[kMaxDegree + 8] = {};
    for (int i = 0; i < n; i++) {
        const uint8_t *times = rows + (size_t)(data[i * step] ^ reg[0]) * stride;
        for (int j = 0; j < stride; j += 4) {
            uint32_t a, b;
            memcpy(&a, reg + j + 1, 4);
            memcpy(&b, times + j, 4);
            a ^= b;
            memcpy(reg + j, &a, 4);
        }
    }
    memcpy(ec, reg, k);
}

void AddCorrection(std::vector<uint8_t> &cw, const SizeInfo &s)
{
    int perBlock = s.ecCw / s.blocks;
    // In the 144 x 144 symbol, whose first eight blocks hold one data
    // codeword more than the last two, readers take the correction of
    // block b from the places of block b + 2 (modulo the ten blocks).
    int shift = s.dataCw % s.blocks ? s.blocks - s.dataCw % s.blocks : 0;
    cw.resize(s.dataCw + s.ecCw, 0);
    uint8_t ec[kMaxDegree];
    for (int b = 0; b < s.blocks; b++) {
        int n = (s.dataCw - b + s.blocks - 1) / s.blocks;
        BlockCorrection(cw.data() + b, n, s.blocks, perBlock, ec);
        int place = (b + shift) % s.blocks;
        for (int j = 0; j < perBlock; j++) cw[s.dataCw + place + j * s.blocks] = ec[j];
    }
}

// ---------------------------------------------------------------------------
// Placement of the codewords' bits in the mapping matrix: each cell holds
// 10 x codeword number + bit number (1 the most significant), or 1 for a
// dark module of the fixed corner.

class Placement {
public:
    Placement(int nrow, int ncol) : nrow_(nrow), ncol_(ncol), cells_((size_t)nrow * ncol, 0) { Place(); }
    int At(int row, int col) const { return cells_[(size_t)row * ncol_ + col]; }

private:
    int nrow_, ncol_;
    std::vector<int> cells_;

    void Module(int row, int col, int chr, int bit)
    {
        if (row < 0) {
            row += nrow_;
            col += 4 - ((nrow_ + 4) % 8);
        }
        if (col < 0) {
            col += ncol_;
            row += 4 - ((ncol_ + 4) % 8);
        }
        cells_[(size_t)row * ncol_ + col] = 10 * chr + bit;
    }
    void Utah(int row, int col, int chr)
    {
        Module(row - 2, col - 2, chr, 1);
        Module(row - 2, col - 1, chr, 2);
        Module(row - 1, col - 2, chr, 3);
        Module(row - 1, col - 1, chr, 4);
        Module(row - 1, col, chr, 5);
        Module(row, col - 2, chr, 6);
        Module(row, col - 1, chr, 7);
        Module(row, col, chr, 8);
    }
    // The four corner shapes, each eight (row, col) pairs for bits 1 to 8.
    void Corner(const int (&rc)[16], int chr)
    {
        for (int b = 0; b < 8; b++) {
            int r = rc[2 * b], c = rc[2 * b + 1];
            Module(r < 0 ? nrow_ + r : r, c < 0 ? ncol_ + c : c, chr, b + 1);
        }
    }
    void Place()
    {
        // Negative numbers count from the far edge (-1 the last row or column).
        const int corner1[16] = {-1, 0, -1, 1, -1, 2, 0, -2, 0, -1, 1, -1, 2, -1, 3, -1};
        const int corner2[16] = {-3, 0, -2, 0, -1, 0, 0, -4, 0, -3, 0, -2, 0, -1, 1, -1};
        const int corner3[16] = {-3, 0, -2, 0, -1, 0, 0, -2, 0, -1, 1, -1, 2, -1, 3, -1};
        const int corner4[16] = {-1, 0, -1, -1, 0, -3, 0, -2, 0, -1, 1, -3, 1, -2, 1, -1};
        int chr = 1, row = 4, col = 0;
        do {
            if (row == nrow_ && col == 0) Corner(corner1, chr++);
            if (row == nrow_ - 2 && col == 0 && ncol_ % 4) Corner(corner2, chr++);
            if (row == nrow_ - 2 && col == 0 && ncol_ % 8 == 4) Corner(corner3, chr++);
            if (row == nrow_ + 4 && col == 2 && !(ncol_ % 8)) Corner(corner4, chr++);
            do {
                if (row < nrow_ && col >= 0 && !At(row, col)) Utah(row, col, chr++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < ncol_);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < ncol_ && !At(row, col)) Utah(row, col, chr++);
                row += 2;
                col -= 2;
            } while (row < nrow_ && col >= 0);
            row += 3;
            col += 1;
        } while (row < nrow_ || col < ncol_);
        if (!At(nrow_ - 1, ncol_ - 1)) {
            cells_[(size_t)nrow_ * ncol_ - 1] = 1;
            cells_[(size_t)(nrow_ - 1) * ncol_ - 2] = 1;
        }
    }
};

// What each module of a size shows: kLight or kDark for the finder
// patterns and the fixed corner, or kFirstBit + the number of a codeword
// bit (8 a codeword, the most significant first).
enum : uint16_t { kLight = 0, kDark = 1, kFirstBit = 2 };

uint16_t *MakeLayout(const SizeInfo &s)
{
    // Held until it is whole: a placement that cannot be had frees it.
    std::unique_ptr<uint16_t[]> layout(new uint16_t[(size_t)s.rows * s.cols]);
    int regionH = s.regionRows + 2, regionW = s.regionCols + 2;
    for (int y = 0; y < s.rows; y++)
        for (int x = 0; x < s.cols; x++) {
            int ry = y % regionH, rx = x % regionW;
            bool on;
            if (rx == 0 || ry == regionH - 1) on = true;            // solid left and bottom edges
            else if (ry == 0) on = rx % 2 == 0;                     // clock track along the top
            else if (rx == regionW - 1) on = ry % 2 == 1;           // and down the right
            else continue;
            layout[(size_t)y * s.cols + x] = on ? kDark : kLight;
        }
    int nrow = s.rows / regionH * s.regionRows, ncol = s.cols / regionW * s.regionCols;
    Placement p(nrow, ncol);
    for (int r = 0; r < nrow; r++)
        for (int c = 0; c < ncol; c++) {
            int v = p.At(r, c);
            uint16_t what = v == 1 ? uint16_t(kDark) : v >= 10 ? uint16_t(kFirstBit + 8 * (v / 10 - 1) + v % 10 - 1) : uint16_t(kLight);
            int y = r + 1 + 2 * (r / s.regionRows), x = c + 1 + 2 * (c / s.regionCols);
            layout[(size_t)y * s.cols + x] = what;
        }
    return layout.release();
}

// The layouts of the sizes used so far, each made once and kept for the
// life of the program; a layout two threads make at once is kept once.
class Layouts {
public:
    ~Layouts()
    {
        for (auto &slot : slots_) delete[] slot.load();
    }
    const uint16_t *Of(int size)
    {
        std::atomic<uint16_t *> &slot = slots_[size - 1];
        uint16_t *layout = slot.load(std::memory_order_acquire);
        if (layout) return layout;
        uint16_t *made = MakeLayout(kSizes[size - 1]);
        if (slot.compare_exchange_strong(layout, made, std::memory_order_acq_rel)) return made;
        delete[] made;
        return layout;
    }

private:
    std::atomic<uint16_t *> slots_[DM_SIZE_COUNT] = {};
};

Layouts g_layouts;

void DrawSymbol(int size, const std::vector<uint8_t> &cw, std::vector<uint8_t> &dark)
{
    const SizeInfo &s = kSizes[size - 1];
    const uint16_t *layout = g_layouts.Of(size);
    size_t modules = (size_t)s.rows * s.cols;
    dark.resize(modules);
    for (size_t i = 0; i < modules; i++) {
        unsigned what = layout[i];
        if (what < kFirstBit) {
            dark[i] = uint8_t(what);
        } else {
            unsigned bit = what - kFirstBit;
            dark[i] = (cw[bit >> 3] >> (7 - (bit & 7))) & 1;
        }
    }
}

// Whether a size takes the codewords: all of them, and three codewords
// from the last EDIFACT group on, so that a reader does not take the
// group's last codewords for ASCII.
bool Fits(const SizeInfo &s, const Encoder &e)
{
    if ((int)e.cw.size() > s.dataCw) return false;
    return e.lastEdifactGroup < 0 || s.dataCw - e.lastEdifactGroup >= 3;
}

}  // namespace

bool DmSizeOf(int size, int *rows, int *cols)
{
    if (size < 1 || size > DM_SIZE_COUNT) return false;
    *rows = kSizes[size - 1].rows;
    *cols = kSizes[size - 1].cols;
    return true;
}

int DmEncode(const uint8_t *data, int length, int size, int encoding, DmSymbol *out)
{
    if (!out || length < 0 || (length > 0 && !data) || size < 0 || size > DM_SIZE_COUNT) return DM_ERR_ARGUMENT;
    if (length > DM_MAX_DATA) return DM_ERR_TOO_LONG;
    Encoder e(data, length);
    if (encoding == DM_ENCODE_BASE256) e.AllBase256();
    else e.Auto();

    int chosen = 0;
    if (size == DM_SIZE_AUTO) {
        for (int k = 1; k <= kSquareSizes && !chosen; k++)
            if (Fits(kSizes[k - 1], e)) chosen = k;
    } else if (Fits(kSizes[size - 1], e)) {
        chosen = size;
    }
    if (!chosen) return DM_ERR_TOO_LONG;
    const SizeInfo &s = kSizes[chosen - 1];

    std::vector<uint8_t> cw = e.cw;
    if ((int)cw.size() == s.dataCw && e.endsInTripletUnlatch) {
        // A full symbol ends C40, Text and X12 by itself; the reader takes
        // the last codeword as ASCII, where it pads.
        cw.back() = kPad;
    }
    if ((int)cw.size() < s.dataCw) cw.push_back(kPad);
    while ((int)cw.size() < s.dataCw) {
        int position = (int)cw.size() + 1;
        int v = kPad + (149 * position) % 253 + 1;
        cw.push_back(uint8_t(v <= 254 ? v : v - 254));
    }
    AddCorrection(cw, s);

    out->rows = s.rows;
    out->cols = s.cols;
    out->size = chosen;
    out->dataCodewords = s.dataCw;
    out->codewords = cw;
    DrawSymbol(chosen, cw, out->dark);
    return DM_OK;
}
