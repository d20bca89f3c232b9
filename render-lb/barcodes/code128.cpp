// Code 128 and GS1-128 of QvDrw: the shared encoder with the labeller's
// element list and GS1 buffer; code set A takes no lower-case bytes.
#include "bcint.h"
#include "barcore.h"
#include <string.h>
#include <vector>

// The data is rewritten in place within GS1_PREPARE_BYTES, so its new length is measured with
// strlen; a refused preparation gives -1.
int DrwPrepareGs1FnI(char *data)
{
    if (!barcore::PrepareGs1128(data, GS1_PREPARE_BYTES)) return -1;
    return (int)strlen(data);
}

int DrwEncodeCode128(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BYTE *elements,
                     std::string *shown)
{
    barcore::Code128Options opt = {};
    opt.gs1 = item->bBarcodeType == BT_GS1_128;
    opt.setARefusesLower = true;
    opt.gs1StartFnc1 = true;
    // The cap leaves room after the values for the three text bytes of BarTextBytesSt within
    // BAR_ELEMENT_BYTES.
    opt.maxValues = BAR_ELEMENT_BYTES - (int)sizeof(BarTextBytesSt);
    std::vector<int> v;
    if (!barcore::EncodeCode128(data, n, control, opt, &v, shown)) return 0;
    int k = (int)v.size();
    for (int i = 0; i < k; i++) elements[i] = (BYTE)v[i];
    BarTextBytesSt *t = BarTextBytesOf(elements, k);
    t->check = t->stop = t->inner = 0;
    // Each value spans 11 modules, and k + 2 adds 22 more; e.g. 5 values at 2 dots give 11 * 2 * 7
    // = 154.
    long width = 11L * item->wNarrowWidth * (k + 2);
    // sWidth is a short, so a longer symbol is refused.
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return k;
}

void DrwPaintCode128(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p)
{
    int m = item->wNarrowWidth, h = item->wBarHeight;
    int pos = 10 * m;
    for (int i = 0; i < item->wDataLength; i++) {
        const char *pattern = barcore::kCode128Patterns[d[i]];
        for (int e = 0; pattern[e]; e++) {
            // Each pattern digit is a width in modules; even-indexed digits are bars, odd ones
            // spaces.
            int width = (pattern[e] - '0') * m;
            if (e % 2 == 0) p.Bar(pos, width, 0, h);
            pos += width;
        }
    }
}
