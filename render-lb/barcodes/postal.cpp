// The customer barcode: four-state bars, a start symbol, 20 data
// positions, the modulus 19 check symbol and a stop symbol.
#include "bcint.h"

namespace {

enum { BAR_NONE, BAR_LONG, BAR_UPPER, BAR_LOWER, BAR_TIMING };
enum { SYM_HYPHEN = 10, SYM_CC1 = 11, SYM_CC4 = 14, SYM_START = 19, SYM_STOP = 20, POSITIONS = 20 };

// Three bars a symbol: 0-9, hyphen, CC1-CC8, start, stop.
const BYTE kBars[21][3] = {
    {BAR_LONG, BAR_TIMING, BAR_TIMING},  {BAR_LONG, BAR_LONG, BAR_TIMING},    {BAR_LONG, BAR_LOWER, BAR_UPPER},
    {BAR_LOWER, BAR_LONG, BAR_UPPER},    {BAR_LONG, BAR_UPPER, BAR_LOWER},    {BAR_LONG, BAR_TIMING, BAR_LONG},
    {BAR_LOWER, BAR_UPPER, BAR_LONG},    {BAR_UPPER, BAR_LONG, BAR_LOWER},    {BAR_UPPER, BAR_LOWER, BAR_LONG},
    {BAR_TIMING, BAR_LONG, BAR_LONG},    {BAR_TIMING, BAR_LONG, BAR_TIMING},  {BAR_LOWER, BAR_UPPER, BAR_TIMING},
    {BAR_LOWER, BAR_TIMING, BAR_UPPER},  {BAR_UPPER, BAR_LOWER, BAR_TIMING},  {BAR_TIMING, BAR_LOWER, BAR_UPPER},
    {BAR_UPPER, BAR_TIMING, BAR_LOWER},  {BAR_TIMING, BAR_UPPER, BAR_LOWER},  {BAR_TIMING, BAR_TIMING, BAR_LONG},
    {BAR_LONG, BAR_LONG, BAR_LONG},      {BAR_NONE, BAR_LONG, BAR_LOWER},     {BAR_LOWER, BAR_LONG, BAR_NONE},
};

}  // namespace

int DrwEncodePostal(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements)
{
    // The data positions: a letter takes two (its control symbol and a
    // digit); the symbol has exactly 20, so a letter that begins at the last
    // one keeps only its control symbol, and data beyond them is left out.
    BYTE positions[POSITIONS];
    int k = 0;
    for (int i = 0; i < n; i++) {
        BYTE c = data[i];
        if (c >= 'a' && c <= 'z') c = (BYTE)(c - 'a' + 'A');
        BYTE pair[2];
        int used;
        if (c >= '0' && c <= '9') {
            pair[0] = (BYTE)(c - '0');
            used = 1;
        } else if (c == '-') {
            pair[0] = SYM_HYPHEN;
            used = 1;
        } else if (c >= 'A' && c <= 'Z') {
            int off = c - 'A';
            pair[0] = (BYTE)(SYM_CC1 + off / 10);
            pair[1] = (BYTE)(off % 10);
            used = 2;
        } else {
            return 0;
        }
        for (int j = 0; j < used && k < POSITIONS; j++) positions[k++] = pair[j];
    }
    while (k < POSITIONS) positions[k++] = SYM_CC4;
    int count = 0;
    elements[count++] = SYM_START;
    int sum = 0;
    for (int i = 0; i < POSITIONS; i++) {
        elements[count++] = positions[i];
        sum += positions[i];
    }
    char checkText = 0;
    if (item->dwFlags & BCF_CHECK) {
        int check = (19 - sum % 19) % 19;
        elements[count++] = (BYTE)check;
        checkText = check <= 9 ? (char)('0' + check) : check == SYM_HYPHEN ? '-' : 0;
    }
    elements[count++] = SYM_STOP;
    BarTextBytesSt *t = BarTextBytesOf(elements, count);
    t->check = checkText;
    t->stop = 0;
    t->inner = 0;
    long width = 6L * count * item->wNarrowWidth;
    if (width > 32767) return 0;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return count;
}

void DrwPaintPostal(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p)
{
    // Bar kinds by thirds of the bar height, in the upright symbol: the
    // painter turns them with the direction.
    int m = item->wNarrowWidth, h = item->wBarHeight;
    int third = h / 3, twoThirds = 2 * h / 3;
    int pos = 0;
    for (int i = 0; i < item->wDataLength; i++)
        for (int b = 0; b < 3; b++, pos += 2 * m) {
            switch (kBars[d[i]][b]) {
            case BAR_LONG: p.Bar(pos, m, 0, h); break;
            case BAR_UPPER: p.Bar(pos, m, 0, twoThirds); break;
            case BAR_LOWER: p.Bar(pos, m, third, h - third); break;
            case BAR_TIMING: p.Bar(pos, m, third, twoThirds - third); break;
            default: break;
            }
        }
}
