// EAN-13, EAN-8, UPC-A, the in-store price codes and the EAN-13 with an
// inner check digit: digits, the inserted and appended check digits, and
// the bars with their long guards.
#include "bcint.h"
#include "barcore.h"
#include <string.h>

namespace {

const int QUIET_MODULES = 11;

// Digits given with the check digit to be computed, and modules without
// the quiet zones.
struct EanShapeSt {
    int digits;
    int modules;
};

EanShapeSt ShapeOf(int type)
{
    switch (type) {
    case BT_EAN8: return {7, 67};
    case BT_UPCA: return {11, 95};
    case BT_EAN13: return {12, 95};
    default: return {11, 95};   // the price codes and the inner check digit code
    }
}

// The inner check digit over seven digits.
BYTE InnerCheckDigit(const BYTE *d)
{
    int s = 3 * (d[0] + d[2] + d[4] + d[6]) + (d[1] + d[3] + d[5]);
    int r = s % 10;
    return (BYTE)(r < 6 ? r : 10 - r);
}

void Insert(BYTE *d, int *count, int at, BYTE digit)
{
    memmove(d + at + 1, d + at, (size_t)(*count - at));
    d[at] = digit;
    (*count)++;
}

}  // namespace

int DrwEncodeEan(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements)
{
    int type = item->bBarcodeType;
    bool check = (item->dwFlags & BCF_CHECK) != 0;
    EanShapeSt s = ShapeOf(type);
    if (n != (check ? s.digits : s.digits + 1)) return 0;
    BYTE d[16];
    for (int i = 0; i < n; i++) {
        if (data[i] < '0' || data[i] > '9') return 0;
        d[i] = (BYTE)(data[i] - '0');
    }
    int count = n;
    char inner = 0;
    if (type == BT_EAN13_PRICE4 || type == BT_EAN13_PRICE5) {
        // The price: the last 4 or 5 digits before the EAN check digit.
        int k = type == BT_EAN13_PRICE4 ? 4 : 5;
        int at = (check ? count : count - 1) - k;
        BYTE price = barcore::PriceCheckDigit((unsigned)k, d + at);
        Insert(d, &count, at, price);
        inner = (char)('0' + price);
    } else if (type == BT_EAN13_INNER_CD) {
        BYTE digit = InnerCheckDigit(d);
        Insert(d, &count, 7, digit);
        inner = (char)('0' + digit);
    }
    // The symbology's own check digit: a scanner checks it by method 1,
    // whatever the item's method says.
    char checkText = 0;
    if (check) {
        BYTE cd = barcore::CheckMod10W31((unsigned)count, d);
        d[count++] = cd;
        checkText = (char)('0' + cd);
    }
    memcpy(elements, d, (size_t)count);
    BarTextBytesSt *t = BarTextBytesOf(elements, count);
    t->check = checkText;
    t->stop = 0;
    t->inner = inner;
    long width = (long)(s.modules + 2 * QUIET_MODULES) * item->wNarrowWidth;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return count;
}

void DrwPaintEan(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p, bool longBars, bool textAbove)
{
    int m = item->wNarrowWidth, height = item->wBarHeight;
    int extension = longBars ? EAN_LONG_BAR_MODULES * m : 0;
    // Long bars reach the text side; the others keep the bar height and
    // start lower when the text stands above.
    int longLength = height + extension;
    int shortAcross = textAbove ? extension : 0;
    int pos = QUIET_MODULES * m;
    auto modules = [&](unsigned pattern, int count, bool isLong) {
        for (int i = count - 1; i >= 0; i--, pos += m)
            if ((pattern >> i) & 1) {
                if (isLong) p.Bar(pos, m, 0, longLength);
                else p.Bar(pos, m, shortAcross, height);
            }
    };
    const unsigned GUARD = 0x5, CENTRE = 0x0A;
    switch (item->bBarcodeType) {
    case BT_EAN8:
        modules(GUARD, 3, true);
        for (int i = 0; i < 4; i++) modules(barcore::kEanSetA[d[i]], 7, false);
        modules(CENTRE, 5, true);
        for (int i = 4; i < 8; i++) modules(barcore::kEanSetC[d[i]], 7, false);
        modules(GUARD, 3, true);
        break;
    case BT_UPCA:
        // The bars of the first and the last digit are long as well.
        modules(GUARD, 3, true);
        for (int i = 0; i < 6; i++) modules(barcore::kEanSetA[d[i]], 7, i == 0);
        modules(CENTRE, 5, true);
        for (int i = 6; i < 12; i++) modules(barcore::kEanSetC[d[i]], 7, i == 11);
        modules(GUARD, 3, true);
        break;
    default: {
        BYTE parity = barcore::kEan13Parity[d[0]];
        modules(GUARD, 3, true);
        for (int i = 1; i < 7; i++)
            modules(((parity >> (6 - i)) & 1) ? barcore::kEanSetB[d[i]] : barcore::kEanSetA[d[i]], 7, false);
        modules(CENTRE, 5, true);
        for (int i = 7; i < 13; i++) modules(barcore::kEanSetC[d[i]], 7, false);
        modules(GUARD, 3, true);
        break;
    }
    }
}
