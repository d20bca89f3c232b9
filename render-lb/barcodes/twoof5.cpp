// The 2 of 5 family: Interleaved 2 of 5, Matrix 2 of 5 and the 2 of 5 with
// the ordered digit table (3 bars and 2 spaces a digit).
#include "bcint.h"
#include "barcore.h"

namespace {

// The ordered digit table and its start and stop characters, five elements
// bit 4 first, 1 wide.
const BYTE kOrderedDigits[10] = {0x18, 0x03, 0x05, 0x06, 0x09, 0x0A, 0x0C, 0x11, 0x12, 0x14};
const BYTE kOrderedStart = 0x05;   // n n W n W
const BYTE kOrderedStop = 0x03;    // n n n W W
const BYTE kMatrixStartStop = 0x10;   // W n n n n

}  // namespace

int DrwEncodeTwoOfFive(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements)
{
    if (n <= 0 || n + 1 + (int)sizeof(BarTextBytesSt) > BAR_ELEMENT_BYTES) return 0;
    for (int i = 0; i < n; i++) {
        if (data[i] < '0' || data[i] > '9') return 0;
        elements[i] = (BYTE)(data[i] - '0');
    }
    int L = n;
    char checkText = 0;
    if (item->dwFlags & BCF_CHECK) {
        BYTE cd = DrwCheckValue(item->bCheckMethod, L, elements);
        if (cd > 9) return 0;
        elements[L++] = cd;
        checkText = (char)('0' + cd);
    }
    int type = item->bBarcodeType;
    if (type == BT_ITF && L % 2) return 0;
    BarTextBytesSt *t = BarTextBytesOf(elements, L);
    t->check = checkText;
    t->stop = 0;
    t->inner = 0;
    long m = item->wNarrowWidth, c = (m * item->wRatio + 9) / 10;
    item->wRatio = (WORD)c;
    long width;
    if (type == BT_ITF) width = c * (2 * L + 1) + 3 * m * (L + 9);
    else if (type == BT_MATRIX2OF5) width = m * (4 * L + 30) + 2 * c * (L + 1);
    else width = 2 * (c * (L + 2) + 2 * m * (L + 6));
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return L;
}

void DrwPaintTwoOfFive(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p)
{
    int m = item->wNarrowWidth, c = item->wRatio, h = item->wBarHeight;
    int L = item->wDataLength;
    int pos = 10 * m;
    auto element = [&](bool bar, bool wide) {
        int width = wide ? c : m;
        if (bar) p.Bar(pos, width, 0, h);
        pos += width;
    };
    int type = item->bBarcodeType;
    if (type == BT_ITF) {
        barcore::InterleavedTwoOfFiveElements(d, L, element);
        return;
    }
    // A character: a narrow space, then bar, space, bar, space, bar; the
    // ordered table's start and stop leave out the space and their first
    // bar (short).
    auto character = [&](BYTE pattern, bool isShort) {
        if (!isShort) element(false, false);
        for (int e = isShort ? 3 : 4; e >= 0; e--) element(e % 2 == 0, (pattern >> e) & 1);
    };
    const BYTE *digits = type == BT_MATRIX2OF5 ? barcore::kTwoOfFiveDigits : kOrderedDigits;
    if (type == BT_MATRIX2OF5) character(kMatrixStartStop, false);
    else character(kOrderedStart, true);
    for (int i = 0; i < L; i++) character(digits[d[i]], false);
    if (type == BT_MATRIX2OF5) character(kMatrixStartStop, false);
    else character(kOrderedStop, true);
}
