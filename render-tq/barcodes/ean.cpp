// EAN-13, EAN-8, UPC-A, UPC-E and the in-store price EAN-13 codes.
#include "barcode.h"
#include "pricecheck.h"
#include "barcore.h"

namespace {

const uint8_t *const kSetA = barcore::kEanSetA;
const uint8_t *const kSetB = barcore::kEanSetB;
const uint8_t *const kSetC = barcore::kEanSetC;
using barcore::kEan13Parity;

// Sets of the six digits of UPC-E by its check digit: bit 5 for the first
// digit, 1 for set B.
const BYTE kUpcEParity[10] = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};

constexpr int QUIET = 11;

struct Shape {
    int digits;          // digits given with the check digit computed (flag bit 0)
    int symbolModules;   // without quiet zones
};

Shape ShapeOf(int type)
{
    switch (type) {
    case BT_EAN8: return {7, 67};
    case BT_UPCA: return {11, 95};
    case BT_UPCE: return {6, 51};
    case BT_EAN13_PRICE4:
    case BT_EAN13_PRICE5: return {11, 95};
    default: return {12, 95};
    }
}

// The UPC-A number that a UPC-E symbol of number system 0 stands for.
void ExpandUpcE(const BYTE *d, BYTE *out)
{
    BYTE r[11] = {0};
    switch (d[5]) {
    case 0: case 1: case 2:
        r[1] = d[0], r[2] = d[1], r[3] = d[5], r[8] = d[2], r[9] = d[3], r[10] = d[4];
        break;
    case 3:
        r[1] = d[0], r[2] = d[1], r[3] = d[2], r[9] = d[3], r[10] = d[4];
        break;
    case 4:
        r[1] = d[0], r[2] = d[1], r[3] = d[2], r[4] = d[3], r[10] = d[4];
        break;
    default:
        r[1] = d[0], r[2] = d[1], r[3] = d[2], r[4] = d[3], r[5] = d[4], r[10] = d[5];
        break;
    }
    memcpy(out, r, 11);
}

void AddModules(BarList *bars, int *pos, unsigned pattern, int count, int n, int length, int across = 0)
{
    for (int i = count - 1; i >= 0; i--, (*pos) += n)
        if ((pattern >> i) & 1) bars->Add(*pos, n, across, length);
}

}  // namespace

int EncodeEan(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p)
{
    int type = item->bBarcodeType;
    bool check = item->dwFlags & BCF_CHECK;
    Shape s = ShapeOf(type);
    int want = check ? s.digits : s.digits + 1;
    if (n != want) return 0;
    BYTE d[16];
    for (int i = 0; i < n; i++) {
        if (data[i] < '0' || data[i] > '9') return 0;
        d[i] = data[i] - '0';
    }
    p->price = 0;
    p->stop = 0;
    int count = n;
    if (type == BT_EAN13_PRICE4 || type == BT_EAN13_PRICE5) {
        // The price check digit stands before the price.
        int k = type == BT_EAN13_PRICE4 ? 4 : 5;
        BYTE price = CalPriceChkDgt((BYTE)k, d + count - k);
        if (price > 9) return 0;
        memmove(d + count - k + 1, d + count - k, k);
        d[count - k] = price;
        count++;
        p->price = (char)('0' + price);
    }
    BYTE method = item->bCheckMethod & BC_CHECK_METHOD_MASK;
    BYTE cd;
    if (check) {
        if (type == BT_UPCE && (method == CHKDGT_NONE || method == CHKDGT_MOD10_W31)) {
            // Scanners check a UPC-E symbol through the UPC-A number it
            // stands for.
            BYTE upca[11];
            ExpandUpcE(d, upca);
            cd = CalChkDgtFnUB(CHKDGT_MOD10_W31, 11, upca);
        } else {
            cd = CalChkDgtFnUB(method ? method : (BYTE)CHKDGT_MOD10_W31, (WORD)count, d);
        }
        if (cd > 9) return 0;
        count = PlaceCheckValue(item, d, count, cd);
    } else {
        cd = d[count - 1];
    }
    p->check = (char)('0' + cd);
    memcpy(p->codes, d, count);
    p->n = count;
    item->sWidth = (short)((s.symbolModules + 2 * QUIET) * item->wNarrowWidth);
    item->sHeight = (short)item->wBarHeight;
    return count;
}

void DrawEanBars(const BarcodeItemSt *item, const BarPatternSt *p, int extended, bool textAbove, BarList *bars)
{
    int n = item->wNarrowWidth, height = item->wBarHeight;
    // Guards reach into the text; the other bars keep the bar height.
    int guardLen = height + extended;
    int dataAcross = textAbove ? extended : 0;
    int pos = QUIET * n;
    const BYTE *d = p->codes;
    auto guard = [&](unsigned pattern, int count) { AddModules(bars, &pos, pattern, count, n, guardLen, 0); };
    auto digit = [&](BYTE pattern) { AddModules(bars, &pos, pattern, 7, n, height, dataAcross); };
    switch (item->bBarcodeType) {
    case BT_EAN8:
        guard(0x5, 3);
        for (int i = 0; i < 4; i++) digit(kSetA[d[i]]);
        guard(0x0A, 5);
        for (int i = 4; i < 8; i++) digit(kSetC[d[i]]);
        guard(0x5, 3);
        break;
    case BT_UPCA:
        guard(0x5, 3);
        for (int i = 0; i < 6; i++) digit(kSetA[d[i]]);
        guard(0x0A, 5);
        for (int i = 6; i < 12; i++) digit(kSetC[d[i]]);
        guard(0x5, 3);
        break;
    case BT_UPCE: {
        // Six digits in the sets chosen by the check digit.
        BYTE parity = kUpcEParity[p->check - '0'];
        bool first = item->dwFlags & BCF_CHECK_FIRST && item->dwFlags & BCF_CHECK;
        const BYTE *digits = first ? d + 1 : d;
        guard(0x5, 3);
        for (int i = 0; i < 6; i++) digit(((parity >> (5 - i)) & 1) ? kSetB[digits[i]] : kSetA[digits[i]]);
        guard(0x15, 6);
        break;
    }
    default: {   // EAN-13 and the price codes
        BYTE parity = kEan13Parity[d[0]];
        guard(0x5, 3);
        for (int i = 1; i < 7; i++) digit(((parity >> (6 - i)) & 1) ? kSetB[d[i]] : kSetA[d[i]]);
        guard(0x0A, 5);
        for (int i = 7; i < 13; i++) digit(kSetC[d[i]]);
        guard(0x5, 3);
        break;
    }
    }
}
