// The placement of a QR Code: the function patterns (finders, timing,
// alignment, format and version information) and the codewords laid into
// the modules left open to data.
#include "qrint.h"

#include <cstdlib>
#include <cstring>

namespace qrenc {

namespace {

// Format information bits of the levels L, M, Q, H.
const uint8_t kLevelBits[4] = {1, 0, 3, 2};

// Sets the module and marks it in g_qr.function, whose complement MarkOpenModules makes g_open, so
// such a module never takes data or mask.
void FunctionModule(int x, int y, bool dark)
{
    Put(g_qr.matrix, x, y, dark);
    Put(g_qr.function, x, y, true);
}

// Draws the 9 x 9 square by Chebyshev distance d: dark at 0, 1 and 3, light at 2 and at the
// separator ring 4; with cx = 3 the ring at dx = -4 (x = -1) falls off the symbol and is skipped.
void DrawFinder(int cx, int cy)
{
    int n = g_qr.size;
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++) {
            int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= n || y >= n) continue;
            int d = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            FunctionModule(x, y, d != 2 && d != 4);
        }
}

void DrawAlignment(int cx, int cy)
{
    for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
            int d = abs(dx) > abs(dy) ? abs(dx) : abs(dy);
            FunctionModule(cx + dx, cy + dy, d != 1);
        }
}

// Fills pos with the centres, first 6 and last size - 7, the rest step apart downward, and returns
// their count. Version 7: count 3, step (28 + 6 + 1) / 4 * 2 = 16, size 45, so 6, 22, 38; version
// 40 reaches 7, the caller's array size.
int AlignmentPositions(int version, int *pos)
{
    if (version == 1) return 0;
    int count = version / 7 + 2;
    int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    int size = 17 + 4 * version;
    pos[0] = 6;
    for (int i = count - 1, p = size - 7; i >= 1; i--, p -= step) pos[i] = p;
    return count;
}

}  // namespace

Matrix g_open;

// The five data bits get a 10-bit remainder by 0x537, and all 15 bits are XORed with 0x5412.
void DrawFormat(Matrix &m, int level, int mask, bool function)
{
    int data = (kLevelBits[level] << 3) | mask, rem = data;
    for (int i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    int bits = ((data << 10) | rem) ^ 0x5412;
    int n = g_qr.size;
    auto set = [&](int x, int y, bool dark) {
        Put(m, x, y, dark);
        if (function) Put(g_qr.function, x, y, true);
    };
    // The first copy steps over row 6 and column 6 of the timing lines; the second is split along
    // row 8 at the right and column 8 at the bottom.
    for (int i = 0; i <= 5; i++) set(8, i, (bits >> i) & 1);
    set(8, 7, (bits >> 6) & 1);
    set(8, 8, (bits >> 7) & 1);
    set(7, 8, (bits >> 8) & 1);
    for (int i = 9; i < 15; i++) set(14 - i, 8, (bits >> i) & 1);
    for (int i = 0; i < 8; i++) set(n - 1 - i, 8, (bits >> i) & 1);
    for (int i = 8; i < 15; i++) set(8, n - 15 + i, (bits >> i) & 1);
    set(8, n - 8, true);
}

void DrawFunctionPatterns(int version, int level)
{
    int n = g_qr.size;
    memset(g_qr.matrix, 0, sizeof g_qr.matrix);
    memset(g_qr.function, 0, sizeof g_qr.function);
    for (int i = 0; i < n; i++) {
        FunctionModule(6, i, i % 2 == 0);
        FunctionModule(i, 6, i % 2 == 0);
    }
    DrawFinder(3, 3);
    DrawFinder(n - 4, 3);
    DrawFinder(3, n - 4);
    int pos[7];
    int count = AlignmentPositions(version, pos);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++) {
            // The three corners that would overlap the finders are skipped.
            if ((i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0)) continue;
            DrawAlignment(pos[i], pos[j]);
        }
    // Mask 0 here only reserves the format area as function modules; DrawFormat redraws its bits
    // for each mask.
    DrawFormat(g_qr.matrix, level, 0, true);
    // Six version bits with a 12-bit remainder by 0x1F25, laid as a 6 x 3 block at x = n - 11 on
    // top and mirrored at the bottom left.
    if (version >= 7) {
        int rem = version;
        for (int i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        long bits = (long(version) << 12) | rem;
        for (int i = 0; i < 18; i++) {
            bool dark = (bits >> i) & 1;
            int a = n - 11 + i % 3, b = i / 3;
            FunctionModule(a, b, dark);
            FunctionModule(b, a, dark);
        }
    }
}

// The modules open to data: not a function module and within the symbol.
void MarkOpenModules()
{
    int n = g_qr.size;
    memset(g_open, 0, sizeof g_open);
    for (int y = 0; y < n; y++) {
        // Bits past column n - 1 stay closed so ApplyMask's whole-byte XOR leaves them; for n = 21
        // the third byte keeps only its 5 low bits.
        for (int b = 0; b < n / 8; b++) g_open[y][b] = uint8_t(~g_qr.function[y][b]);
        if (n % 8) g_open[y][n / 8] = uint8_t(~g_qr.function[y][n / 8] & ((1 << (n % 8)) - 1));
    }
}

void PlaceCodewords(int count)
{
    int n = g_qr.size, bit = 0, totalBits = count * 8;
    for (int right = n - 1; right >= 1; right -= 2) {
        // Column 6 is the vertical timing line, so that pair shifts to (5, 4); for n = 21 the
        // direction still alternates: 20 up, 18 down, ..., 8 up, 5 down.
        if (right == 6) right = 5;
        bool upward = ((right + 1) & 2) == 0;
        for (int v = 0; v < n; v++) {
            int y = upward ? n - 1 - v : v;
            for (int j = 0; j < 2; j++) {
                int x = right - j;
                uint8_t place = uint8_t(1 << (x & 7));
                if (!(g_open[y][x >> 3] & place)) continue;
                // The modules open to data are all light until here.
                if (bit < totalBits && ((g_final[bit >> 3] >> (7 - (bit & 7))) & 1)) g_qr.matrix[y][x >> 3] |= place;
                bit++;
            }
        }
    }
}

}  // namespace qrenc
