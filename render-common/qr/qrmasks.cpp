// The masks of a QR Code: each mask's pattern, the score of a masked
// symbol, and the mask chosen and applied over the modules open to data.
#include "qrint.h"

#include <cstdlib>
#include <cstring>

namespace qrenc {

namespace {

bool MaskBit(int mask, int x, int y)
{
    switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
    }
}

// Every mask repeats itself every 12 rows (and every 6 columns), so the
// rows of each mask are kept once as bytes of the matrix's form, to be
// laid over the modules open to data (g_open) a byte at a time.
constexpr int kMaskPeriod = 12;
uint8_t g_maskRows[8][kMaskPeriod][QR_ROW_BYTES];

// Mask scores on the matrix as 32-bit words: in a lane row, bit i of word w
// is module 32 w + i of the line (the matrix rows, or its columns after a
// transposition), so that one word operation looks at 32 lines at once
// when the score walks along the other direction. Four light rows come
// before the symbol and light rows follow it, so that the finder-pattern
// test may look past either edge.

constexpr int kLaneWords = 6;                  // 192 lanes, more than the 177 modules of version 40
constexpr int kLanes = 32 * kLaneWords;
constexpr int kLead = 4;
typedef uint32_t LaneRows[kLead + kLanes + 11][kLaneWords];

LaneRows g_rows, g_columns;

int Ones(uint32_t v)
{
    v -= (v >> 1) & 0x55555555;
    v = (v & 0x33333333) + ((v >> 2) & 0x33333333);
    v = (v + (v >> 4)) & 0x0F0F0F0F;
    return int((v * 0x01010101) >> 24);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "matrix bytes are read as little-endian words");
static_assert(QR_ROW_BYTES <= sizeof(uint32_t) * kLaneWords, "a matrix row fits a lane row");

// The matrix's rows into lane rows: lane x of row y is module (x, y). The
// rows past the symbol that the scores read stay light.
void ToLaneRows(const Matrix &m, LaneRows &out)
{
    int n = g_qr.size;
    for (int y = 0; y < n; y++) {
        out[kLead + y][kLaneWords - 1] = 0;
        memcpy(out[kLead + y], m[y], QR_ROW_BYTES);
    }
    int end = (n + 31) / 32 * 32;
    if (end < n + 11) end = n + 11;
    memset(out[kLead + n], 0, sizeof out[0] * (end - n));
}

// Transposes 32 x 32 bits in place: bit j of a[i] goes to bit i of a[j].
void Transpose32(uint32_t *a)
{
    uint32_t mask = 0x0000FFFF;
    for (int j = 16; j; j >>= 1, mask ^= mask << j)
        for (int k = 0; k < 32; k = (k + j + 1) & ~j) {
            uint32_t t = ((a[k] >> j) ^ a[k + j]) & mask;
            a[k] ^= t << j;
            a[k + j] ^= t;
        }
}

// The columns of the lane rows as lane rows: lane y of row x is module (x, y).
void TransposeLanes(const LaneRows &in, LaneRows &out)
{
    uint32_t block[32];
    int n = g_qr.size, blocks = (n + 31) / 32;
    memset(out[kLead + 32 * blocks], 0, sizeof out[0] * 11);
    for (int by = 0; by < blocks; by++)
        for (int bx = 0; bx < blocks; bx++) {
            for (int i = 0; i < 32; i++) block[i] = in[kLead + 32 * by + i][bx];
            Transpose32(block);
            for (int i = 0; i < 32; i++) out[kLead + 32 * bx + i][by] = block[i];
        }
}

// The lanes that hold modules of the symbol.
void SymbolLanes(uint32_t *lanes)
{
    int n = g_qr.size;
    for (int w = 0; w < kLaneWords; w++) {
        int left = n - 32 * w;
        lanes[w] = left >= 32 ? ~0u : left > 0 ? (1u << left) - 1 : 0;
    }
}

// 2 x 2 blocks of one colour.
int BlockScore(const Matrix &m)
{
    int n = g_qr.size, blocks = 0;
    ToLaneRows(m, g_rows);
    uint32_t lanes[kLaneWords];
    SymbolLanes(lanes);
    // A block's left column must have a column to its right.
    int last = (n - 2) / 32;
    lanes[last] &= (n - 1) % 32 ? (1u << ((n - 1) % 32)) - 1 : ~0u;
    for (int w = last + 1; w < kLaneWords; w++) lanes[w] = 0;
    for (int y = 0; y + 1 < n; y++) {
        const uint32_t *a = g_rows[kLead + y], *b = g_rows[kLead + y + 1];
        for (int w = 0; w < kLaneWords; w++) {
            uint32_t same = ~(a[w] ^ b[w]);
            uint32_t nextA = (a[w] >> 1) | (w + 1 < kLaneWords ? a[w + 1] << 31 : 0);
            uint32_t nextSame = (same >> 1) | (w + 1 < kLaneWords ? ~(a[w + 1] ^ b[w + 1]) << 31 : 0);
            blocks += Ones(same & nextSame & ~(a[w] ^ nextA) & lanes[w]);
        }
    }
    return 20888 - 3 * blocks;
}

// Long runs and finder-like patterns along every lane of the lane rows,
// walking the rows.
int LanePenalties(const LaneRows &r)
{
    int n = g_qr.size, penalty = 0;
    uint32_t lanes[kLaneWords];
    SymbolLanes(lanes);
    for (int w = 0; w < kLaneWords; w++) {
        if (!lanes[w]) break;
        // A run of five or more modules of one colour scores 3 and 1 for
        // each module past five: same[y] marks a module equal to the next,
        // four of them in a row a run of at least five from y, and a run of
        // length L holds L - 4 such places; the first of them adds 2.
        auto same = [&](int y) -> uint32_t { return ~(r[kLead + y][w] ^ r[kLead + y + 1][w]) & lanes[w]; };
        uint32_t s0 = same(0), s1 = same(1), s2 = same(2), previous = 0;
        for (int y = 0; y + 4 < n; y++) {
            uint32_t s3 = same(y + 3);
            uint32_t five = s0 & s1 & s2 & s3;
            penalty += Ones(five) + 2 * Ones(five & ~previous);
            previous = five;
            s0 = s1, s1 = s2, s2 = s3;
        }
        // Dark, light, three dark, light, dark with four light modules
        // before or after: 40.
        for (int y = 0; y + 7 <= n; y++) {
            auto at = [&](int k) -> uint32_t { return r[kLead + y + k][w]; };
            uint32_t finder = at(0) & ~at(1) & at(2) & at(3) & at(4) & ~at(5) & at(6);
            if (!finder) continue;
            uint32_t before = ~(at(-1) | at(-2) | at(-3) | at(-4));
            uint32_t after = ~(at(7) | at(8) | at(9) | at(10));
            penalty += 40 * Ones(finder & (before | after));
        }
    }
    return penalty;
}

// The remaining penalties: long runs, finder-like patterns and the balance
// of dark and light modules.
int LinePenalties(const Matrix &m)
{
    int n = g_qr.size, dark = 0;
    ToLaneRows(m, g_rows);
    TransposeLanes(g_rows, g_columns);
    for (int y = 0; y < n; y++)
        for (int w = 0; w < kLaneWords; w++) dark += Ones(g_rows[kLead + y][w]);
    int penalty = LanePenalties(g_rows) + LanePenalties(g_columns);
    int total = n * n;
    penalty += 10 * (abs(dark * 20 - total * 10) / total);
    return penalty;
}

Matrix g_trial;

// The symbol with a mask and its format information, in g_trial.
void MaskedTrial(int level, int mask)
{
    memcpy(g_trial, g_qr.matrix, sizeof g_trial[0] * g_qr.size);
    ApplyMask(g_trial, mask);
    DrawFormat(g_trial, level, mask, false);
}

}  // namespace

void PrepareMaskRows()
{
    for (int mask = 0; mask < 8; mask++)
        for (int y = 0; y < kMaskPeriod; y++)
            for (int x = 0; x < QR_ROW_BYTES * 8; x++)
                if (MaskBit(mask, x, y)) g_maskRows[mask][y][x >> 3] |= uint8_t(1 << (x & 7));
}

void ApplyMask(Matrix &m, int mask)
{
    int n = g_qr.size, bytes = (n + 7) / 8;
    for (int y = 0; y < n; y++) {
        const uint8_t *pattern = g_maskRows[mask][y % kMaskPeriod];
        for (int b = 0; b < bytes; b++) m[y][b] ^= pattern[b] & g_open[y][b];
    }
}

int ChooseMask(int level)
{
    int score[8];
    for (int mask = 0; mask < 8; mask++) {
        MaskedTrial(level, mask);
        score[mask] = BlockScore(g_trial);
    }
    int best[3] = {-1, -1, -1};
    for (int k = 0; k < 3; k++)
        for (int mask = 0; mask < 8; mask++) {
            if (mask == best[0] || mask == best[1]) continue;
            if (best[k] < 0 || score[mask] > score[best[k]]) best[k] = mask;
        }
    int chosen = best[0], chosenScore = 0;
    for (int k = 0; k < 3; k++) {
        MaskedTrial(level, best[k]);
        int s = score[best[k]] - LinePenalties(g_trial);
        if (k == 0 || s > chosenScore) {
            chosen = best[k];
            chosenScore = s;
        }
    }
    return chosen;
}

}  // namespace qrenc
