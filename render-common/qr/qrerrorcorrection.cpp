// Reed-Solomon error correction of a QR Code over GF(256), polynomial
// 0x11D: the data codewords split into the version's blocks, each given its
// error-correction codewords, and all of them interleaved.
#include "qrint.h"

#include <cstring>

namespace qrenc {

namespace {

// Block sizes for which the encoder holds a generator polynomial.
const uint8_t kPolyDegrees[] = {7,  10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36,
                                40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68};

uint8_t g_exp[512], g_log[256];
// The generators' coefficients as logarithms, kZeroLog for a zero one;
// g_product[kZeroLog + l] is 0 for every logarithm l.
constexpr int kZeroLog = 510;
uint16_t g_generatorLogs[sizeof kPolyDegrees][69];
uint8_t g_product[kZeroLog + 256];

// The generator of a degree as logarithms of its coefficients.
const uint16_t *Generator(int degree)
{
    for (size_t k = 0; k < sizeof kPolyDegrees; k++)
        if (kPolyDegrees[k] == degree) return g_generatorLogs[k];
    return nullptr;
}

void ReedSolomon(const uint8_t *data, int n, const uint16_t *gen, int degree, uint8_t *out)
{
    memset(out, 0, degree);
    for (int i = 0; i < n; i++) {
        uint8_t factor = data[i] ^ out[0];
        if (factor) {
            const uint8_t *times = g_product + g_log[factor];
            for (int j = 0; j + 1 < degree; j++) out[j] = out[j + 1] ^ times[gen[j]];
            out[degree - 1] = times[gen[degree - 1]];
        } else {
            memmove(out, out + 1, degree - 1);
            out[degree - 1] = 0;
        }
    }
}

}  // namespace

uint8_t g_final[QR_CODEWORDS];

void PrepareErrorCorrection()
{
    int x = 1;
    for (int i = 0; i < 255; i++) {
        g_exp[i] = uint8_t(x);
        g_log[x] = uint8_t(i);
        x <<= 1;
        if (x & 0x100) x ^= 0x11D;
    }
    for (int i = 255; i < 512; i++) g_exp[i] = g_exp[i - 255];
    // Generator of degree d: the product of (x - a^i) for i = 0 .. d-1,
    // coefficients from the highest power down, the leading 1 left out.
    for (size_t k = 0; k < sizeof kPolyDegrees; k++) {
        int d = kPolyDegrees[k];
        uint8_t poly[69] = {1};
        for (int i = 0; i < d; i++) {
            // multiply poly (degree i) by (x + a^i)
            for (int j = i + 1; j >= 1; j--) {
                uint8_t term = poly[j - 1];
                uint8_t prod = term ? g_exp[g_log[term] + i] : 0;
                poly[j] ^= prod;
            }
        }
        for (int j = 0; j < d; j++) g_generatorLogs[k][j] = poly[j + 1] ? g_log[poly[j + 1]] : kZeroLog;
    }
    memcpy(g_product, g_exp, kZeroLog);
}

// Splits the data into blocks, adds their error correction and interleaves.
int BuildCodewords(int version, int level)
{
    int total = TotalCodewords(version);
    int blocks = kBlocks[level][version - 1], ec = kEcPerBlock[level][version - 1];
    const uint16_t *gen = Generator(ec);
    if (!gen) return QR_ERR_POLYNOMIAL;
    int shortBlocks = blocks - total % blocks;
    int shortData = total / blocks - ec;
    static uint8_t ecc[81][68];
    int offsets[81];
    for (int b = 0, off = 0; b < blocks; b++) {
        int len = shortData + (b >= shortBlocks);
        offsets[b] = off;
        ReedSolomon(g_qr.codewords + off, len, gen, ec, ecc[b]);
        off += len;
    }
    int k = 0;
    for (int i = 0; i <= shortData; i++)
        for (int b = 0; b < blocks; b++)
            if (i < shortData || b >= shortBlocks) g_final[k++] = g_qr.codewords[offsets[b] + i];
    for (int i = 0; i < ec; i++)
        for (int b = 0; b < blocks; b++) g_final[k++] = ecc[b][i];
    return k == total ? QR_OK : QR_ERR_POLYNOMIAL;
}

}  // namespace qrenc
