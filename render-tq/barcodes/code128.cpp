// Code 128 and GS1-128 of TQDrw: the shared encoder (core/) with this
// library's work areas, and the drawer.
#include "barcode.h"
#include "barcore.h"
#include <string.h>

void DeriveCode128Control(const BYTE *data, int n, std::string *dataOut, std::string *control)
{
    barcore::DeriveCode128Control(data, n, ' ', dataOut, control);
}

bool ConvertGs1128(char *text) { return barcore::PrepareGs1128(text, GS1_BUFFER_SIZE); }

int EncodeCode128(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BarPatternSt *p,
                  std::string *hri)
{
    barcore::Code128Options opt = {};
    opt.gs1 = item->bBarcodeType == BT_GS1_128;
    // The value list is copied into p->codes below without a bound of its own, so the encoder is
    // held to the pattern array's size here.
    opt.maxValues = BAR_PATTERN_SIZE;
    std::vector<int> v;
    std::string shown;
    if (!barcore::EncodeCode128(data, n, control, opt, &v, &shown)) return 0;
    for (size_t i = 0; i < v.size(); i++) p->codes[i] = (BYTE)v[i];
    p->n = (int)v.size();
    p->check = 0;
    p->stop = 0;
    p->price = 0;
    // Each value takes 11 modules, and the count is the value count plus 2; for example, 5 values
    // at a narrow width of 2 dots give 11 * 2 * 7 = 154 dots.
    long width = 11L * item->wNarrowWidth * ((long)v.size() - 1 + 3);
    // sWidth is a short, so a wider symbol is refused with 0 rather than stored truncated.
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    if (hri) *hri = shown;
    return p->n;
}

void DrawCode128Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars)
{
    int n = item->wNarrowWidth, h = item->wBarHeight;
    // Drawing starts 10 narrow widths in, which leaves a quiet zone before the first bar.
    int pos = 10 * n;
    for (int i = 0; i < p->n; i++) {
        const char *pattern = barcore::kCode128Patterns[p->codes[i]];
        // Each pattern character is an element width in modules, and elements alternate bar and
        // space starting with a bar; for example, a '3' at a narrow width of 2 is 6 dots.
        for (int e = 0; pattern[e]; e++) {
            int width = (pattern[e] - '0') * n;
            if (e % 2 == 0) bars->Add(pos, width, 0, h);
            pos += width;
        }
    }
}
