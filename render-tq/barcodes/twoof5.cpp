// Interleaved 2 of 5 and 2 of 5 with three bars (matrix form).
#include "barcode.h"
#include "barcore.h"

namespace {

const uint8_t *const kDigits = barcore::kTwoOfFiveDigits;
const BYTE kMatrixStartStop = 0x10;   // W n n n n

}  // namespace

int EncodeTwoOfFive(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p)
{
    // One place is kept free for a check digit.
    if (n <= 0 || n + 1 > BAR_PATTERN_SIZE) return 0;
    BYTE d[BAR_PATTERN_SIZE];
    for (int i = 0; i < n; i++) {
        if (data[i] < '0' || data[i] > '9') return 0;
        d[i] = data[i] - '0';
    }
    int k = n;
    p->check = 0;
    p->stop = 0;
    p->price = 0;
    if (item->dwFlags & BCF_CHECK) {
        BYTE method = item->bCheckMethod & BC_CHECK_METHOD_MASK;
        // Without a method of its own, the item uses CHKDGT_MOD10_W31.
        BYTE cd = CalChkDgtFnUB(method ? method : (BYTE)CHKDGT_MOD10_W31, (WORD)k, d);
        if (cd > 9) return 0;
        k = PlaceCheckValue(item, d, k, cd);
        p->check = (char)('0' + cd);
    }
    bool itf = item->bBarcodeType == BT_ITF;
    // Interleaved digits go in pairs, so an odd count, check digit included, is refused.
    if (itf && k % 2) return 0;
    memcpy(p->codes, d, k);
    p->n = k;
    int nd = item->wNarrowWidth, wd = WideDots(nd, item->wRatio);
    // wRatio now holds the wide width in dots, which DrawTwoOfFiveBars reads.
    item->wRatio = (WORD)wd;
    // For k = 4, nd = 2 and wd = 5: ITF gives 9 * 5 + 39 * 2 = 123 and the matrix form gives 10 *
    // 5 + 46 * 2 = 142.
    long width = itf ? (2L * k + 1) * wd + 3L * (k + 9) * nd : 2L * (k + 1) * wd + (4L * k + 30) * nd;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return k;
}

void DrawTwoOfFiveBars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars)
{
    int n = item->wNarrowWidth, w = item->wRatio, h = item->wBarHeight;
    int pos = 10 * n;
    // Each element, bar or space, moves pos by its width; only bars are added.
    auto element = [&](bool bar, bool wide) {
        int width = wide ? w : n;
        if (bar) bars->Add(pos, width, 0, h);
        pos += width;
    };
    if (item->bBarcodeType == BT_ITF) {
        barcore::InterleavedTwoOfFiveElements(p->codes, p->n, element);
        return;
    }
    auto character = [&](BYTE pattern) {
        // Every matrix character, start and stop included, is preceded by a narrow space.
        element(false, false);
        // Five elements run from bit 4 down; even bits are the three bars, and a set bit is wide.
        for (int e = 4; e >= 0; e--) element(e % 2 == 0, (pattern >> e) & 1);
    };
    character(kMatrixStartStop);
    for (int i = 0; i < p->n; i++) character(kDigits[p->codes[i]]);
    character(kMatrixStartStop);
}
