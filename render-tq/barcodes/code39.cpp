// Code 39.
#include "barcode.h"
#include "barcore.h"

namespace {

using barcore::kCode39Patterns;
const int START_STOP = barcore::CODE39_START_STOP;

int Value(BYTE c) { return barcore::Code39Value(c); }

// The first character from 0x20 upward whose value it is.
char TextOf(int value)
{
    // Returns 0 when no character from 0x20 to 0x7A has the value.
    for (int c = 0x20; c <= 0x7A; c++)
        if (Value((BYTE)c) == value) return (char)c;
    return 0;
}

}  // namespace

int EncodeCode39(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p)
{
    int i = 0;
    // A leading '*' is the start character that the code always draws itself, so it is skipped.
    if (n > 0 && data[0] == '*') i = 1;
    p->stop = 0;
    p->price = 0;
    p->check = 0;
    BYTE values[BAR_PATTERN_SIZE];
    int k = 0;
    for (; i < n; i++) {
        // A '*' ends the data: anything after it is ignored, and its presence is kept in p->stop.
        if (data[i] == '*') {
            p->stop = '*';
            break;
        }
        int v = Value(data[i]);
        if (data[i] < 0x20 || data[i] > 0x7A || v < 0) return 0;
        // Three places are kept free in p->codes: the check value and the start and stop codes.
        if (k + 3 > BAR_PATTERN_SIZE) return 0;
        values[k++] = (BYTE)v;
    }
    if (item->dwFlags & BCF_CHECK) {
        BYTE method = item->bCheckMethod & BC_CHECK_METHOD_MASK;
        int cv;
        if (method) {
            cv = CalChkDgtFnUB(method, (WORD)k, values);
            // Only 0-42 can be placed as a character, so a larger result ends the encoding.
            if (cv > 42) return 0;
        } else {
            int sum = 0;
            for (int j = 0; j < k; j++) sum += values[j];
            // Modulo 43 of the plain value sum; for example, values 10, 11 and 12 sum to 33, so cv
            // is 33.
            cv = sum % 43;
        }
        k = PlaceCheckValue(item, values, k, (BYTE)cv);
        p->check = TextOf(cv);
    }
    p->codes[0] = START_STOP;
    memcpy(p->codes + 1, values, k);
    p->codes[k + 1] = START_STOP;
    p->n = k + 2;
    int nd = item->wNarrowWidth, wd = WideDots(nd, item->wRatio);
    // wRatio is overwritten with the wide width in dots, so DrawCode39Bars reads it as such;
    // encoding must run before drawing.
    item->wRatio = (WORD)wd;
    long c = p->n;
    // Each character has 3 wide and 6 narrow elements plus a narrow gap, and 20 narrow widths go
    // to the quiet zones; with c = 4, nd = 2 and wd = 5, the width is 60 + 48 * 2 = 156.
    long width = 3 * c * wd + (7 * c + 20) * nd;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return p->n;
}

void DrawCode39Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars)
{
    int n = item->wNarrowWidth, w = item->wRatio, h = item->wBarHeight;
    int pos = 10 * n;
    for (int i = 0; i < p->n; i++) {
        pos += n;   // the narrow space before every character
        WORD pattern = kCode39Patterns[p->codes[i]];
        // Nine elements run from bit 8 down; a set bit is wide, and even bits are bars.
        for (int e = 8; e >= 0; e--) {
            int width = ((pattern >> e) & 1) ? w : n;
            if (e % 2 == 0) bars->Add(pos, width, 0, h);
            pos += width;
        }
    }
}
