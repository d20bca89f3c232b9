// NW-7 (Codabar).
#include "barcode.h"
#include "barcore.h"

namespace {

using barcore::kNw7Patterns;
using barcore::kNw7Text;

int Value(BYTE c) { return barcore::Nw7Value(c); }
bool StartStop(int v) { return barcore::Nw7StartStop(v); }
bool ThreeWide(int v) { return barcore::Nw7ThreeWide(v); }

}  // namespace

int EncodeNw7(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p)
{
    // Without start or stop characters in the data, value 16 is used for both.
    int i = 0, start = 16, stop = 16;
    p->stop = 0;
    p->price = 0;
    p->check = 0;
    // The first character counts as the start only when its value is a start/stop one; otherwise
    // it is data.
    if (n > 0 && Value(data[0]) >= 0 && StartStop(Value(data[0]))) start = Value(data[0]), i = 1;
    BYTE values[BAR_PATTERN_SIZE];
    int k = 0;
    bool stopGiven = false;
    for (; i < n; i++) {
        int v = Value(data[i]);
        if (v < 0) return 0;
        // A start/stop character inside the data ends it; the rest is ignored, and the character
        // is kept in p->stop.
        if (StartStop(v)) {
            stop = v;
            stopGiven = true;
            break;
        }
        // Four places are kept free: this value, the check value, the start and the stop.
        if (k + 4 > BAR_PATTERN_SIZE) return 0;
        values[k++] = (BYTE)v;
    }
    if (stopGiven) p->stop = (char)data[i];
    if (item->dwFlags & BCF_CHECK) {
        BYTE method = item->bCheckMethod & BC_CHECK_METHOD_MASK;
        int cv;
        if (method) {
            cv = CalChkDgtFnUB(method, (WORD)k, values);
            if (cv > 15) return 0;
        } else {
            // The sum includes start and stop, and cv brings the total to a multiple of 16; for
            // example, 16 + 16 + 1 + 2 = 35 gives 35 % 16 = 3 and cv 13, so 48 in all. The outer %
            // 16 turns 16 into 0.
            int sum = start + stop;
            for (int j = 0; j < k; j++) sum += values[j];
            cv = (16 - sum % 16) % 16;
        }
        k = PlaceCheckValue(item, values, k, (BYTE)cv);
        p->check = kNw7Text[cv];
    }
    p->codes[0] = (BYTE)start;
    memcpy(p->codes + 1, values, k);
    p->codes[k + 1] = (BYTE)stop;
    p->n = k + 2;
    int nd = item->wNarrowWidth, wd = WideDots(nd, item->wRatio);
    // As in Code 39, wRatio now holds the wide width in dots for DrawNw7Bars.
    item->wRatio = (WORD)wd;
    long c = p->n, t = 0;
    for (int j = 0; j < p->n; j++) t += ThreeWide(p->codes[j]);
    // A character normally has 2 wide and 6 narrow widths, gap included; a three-wide one trades a
    // narrow for a wide. With c = 3, t = 2, nd = 2 and wd = 5, the width is 40 + 36 * 2 = 112.
    long width = (2 * c + t) * wd + (6 * c + 20 - t) * nd;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return p->n;
}

void DrawNw7Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars)
{
    int n = item->wNarrowWidth, w = item->wRatio, h = item->wBarHeight;
    int pos = 10 * n;
    for (int i = 0; i < p->n; i++) {
        pos += n;
        BYTE pattern = kNw7Patterns[p->codes[i]];
        // Seven elements run from bit 6 down; a set bit is wide, and even bits are bars.
        for (int e = 6; e >= 0; e--) {
            int width = ((pattern >> e) & 1) ? w : n;
            if (e % 2 == 0) bars->Add(pos, width, 0, h);
            pos += width;
        }
    }
}
