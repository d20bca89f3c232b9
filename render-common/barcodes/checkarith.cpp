// Check-digit arithmetic over lists of values. Sums are kept in 16 bits.
#include "barcore.h"

namespace barcore {

namespace {

// Weighting functions of the price check digits.
uint16_t W2Minus(uint16_t d) { return (uint16_t)((2 * d - d / 5) % 10); }
// W5Plus(7) = 35 % 10 + 7 / 2 = 5 + 3 = 8, and W5Minus(7) = (10 - 8) % 10 = 2.
uint16_t W5Plus(uint16_t d) { return (uint16_t)((5 * d) % 10 + d / 2); }
uint16_t W5Minus(uint16_t d) { return (uint16_t)((uint16_t)(10 - W5Plus(d)) % 10); }

}  // namespace

uint8_t CheckMod10W31(unsigned count, const uint8_t *d)
{
    uint16_t s = 0;
    for (unsigned i = 0; i < count; i++) {
        uint16_t v = d[count - 1 - i];
        s = (uint16_t)(s + ((i % 2 == 0) ? 3 * v : v));
    }
    // Digits 1, 2, 3 weighted from the right give 3*3 + 2 + 3*1 = 14, so the check digit is (10 -
    // 4) % 10 = 6. The outer % 10 turns a sum ending in 0 into 0.
    return (uint8_t)((10 - s % 10) % 10);
}

uint8_t CheckMod7(unsigned count, const uint8_t *d)
{
    uint16_t s = 0;
    for (unsigned i = 0; i < count; i++) s = (uint16_t)(s + d[i]);
    return (uint8_t)(s % 7);
}

uint8_t CheckLuhn(unsigned count, const uint8_t *d)
{
    uint16_t s = 0;
    for (unsigned i = 0; i < count; i++) {
        uint16_t v = d[count - 1 - i];
        if (i % 2 == 0) {
            uint16_t twice = (uint16_t)(2 * v);
            // A doubled value adds its digit sum: 7 doubles to 14, which adds 1 + 4 = 5.
            s = (uint16_t)(s + twice / 10 + twice % 10);
        } else {
            s = (uint16_t)(s + v);
        }
    }
    return (uint8_t)((10 - s % 10) % 10);
}

uint8_t CheckMod10W12(unsigned count, const uint8_t *d)
{
    uint16_t s = 0;
    for (unsigned i = 0; i < count; i++) s = (uint16_t)(s + ((i % 2 == 1) ? 2 * d[i] : d[i]));
    return (uint8_t)(s % 10);
}

uint8_t PriceCheckDigit(unsigned count, const uint8_t *d)
{
    if (count == 4) {
        uint16_t s = (uint16_t)(W2Minus(d[0]) + W2Minus(d[1]) + 3 * d[2] + W5Minus(d[3]));
        return (uint8_t)((3 * s) % 10);
    }
    if (count == 5) {
        uint16_t s = (uint16_t)(W5Plus(d[0]) + W2Minus(d[1]) + W5Minus(d[2]) + W5Plus(d[3]) + W2Minus(d[4]));
        uint16_t r = s % 10;
        // A remainder of 0 to 4 becomes 2r and one of 5 to 9 becomes 2r - 9, so r = 7 gives 5.
        // Each of the ten remainders maps to a different digit from 0 to 9.
        return (uint8_t)(r <= 4 ? 2 * r : 2 * r - 9);
    }
    return 255;
}

}  // namespace barcore
