// Code 39 and NW-7 (Codabar): characters with a narrow space before each,
// check characters by the item's method or the symbology's own modulus,
// and the stop characters the data may carry.
#include "bcint.h"
#include "barcore.h"

namespace {

// The first byte from `from` upward whose value is v (the check character
// as text).
char TextOfValue(int v, int from, int (*valueOf)(uint8_t))
{
    for (int c = from; c <= 0x7A; c++)
        if (valueOf((uint8_t)c) == v) return (char)c;
    return 0;
}

// Room for n elements and the text bytes.
bool Fits(int n) { return n + (int)sizeof(BarTextBytesSt) <= BAR_ELEMENT_BYTES; }

// The wide width in dots into wRatio.
long WideInto(BarcodeItemSt *item)
{
    long c = ((long)item->wNarrowWidth * item->wRatio + 9) / 10;
    item->wRatio = (WORD)c;
    return c;
}

bool SetWidth(BarcodeItemSt *item, long width)
{
    if (width > 32767) return false;
    item->sWidth = (short)width;
    item->sHeight = (short)item->wBarHeight;
    return true;
}

// Characters of `count` elements each (bar first, the highest bit first, 1
// wide) after the quiet zone, a narrow space before each.
template <typename Pattern>
void PaintCharacters(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p, const Pattern *patterns,
                     int count)
{
    int m = item->wNarrowWidth, c = item->wRatio, h = item->wBarHeight;
    int pos = 10 * m;
    for (int i = 0; i < item->wDataLength; i++) {
        pos += m;
        unsigned pattern = patterns[d[i]];
        for (int e = count - 1; e >= 0; e--) {
            int width = ((pattern >> e) & 1) ? c : m;
            if (e % 2 == 0) p.Bar(pos, width, 0, h);
            pos += width;
        }
    }
}

}  // namespace

int DrwEncodeCode39(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements)
{
    BYTE values[BAR_ELEMENT_BYTES];
    int k = 0, i = 0;
    char stop = 0;
    if (n > 0 && data[0] == '*') i = 1;
    for (; i < n; i++) {
        if (data[i] == '*') {
            stop = '*';
            break;
        }
        int v = barcore::Code39Value(data[i]);
        if (data[i] < 0x20 || data[i] > 0x7A || v < 0) return 0;
        if (!Fits(k + 4)) return 0;
        values[k++] = (BYTE)v;
    }
    char checkText = 0;
    if (item->dwFlags & BCF_CHECK) {
        int cv;
        if (item->bCheckMethod) {
            cv = DrwCheckValue(item->bCheckMethod, k, values);
            if (cv > 42) return 0;
        } else {
            int sum = 0;
            for (int j = 0; j < k; j++) sum += values[j];
            cv = sum % 43;
        }
        values[k++] = (BYTE)cv;
        checkText = TextOfValue(cv, 0x20, barcore::Code39Value);
    }
    int count = 0;
    elements[count++] = barcore::CODE39_START_STOP;
    for (int j = 0; j < k; j++) elements[count++] = values[j];
    elements[count++] = barcore::CODE39_START_STOP;
    BarTextBytesSt *t = BarTextBytesOf(elements, count);
    t->check = checkText;
    t->stop = stop;
    t->inner = 0;
    long m = item->wNarrowWidth, c = WideInto(item);
    if (!SetWidth(item, count * (3 * c + 7 * m) + 20 * m)) return 0;
    return count;
}

void DrwPaintCode39(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p)
{
    PaintCharacters(item, d, p, barcore::kCode39Patterns, 9);
}

int DrwEncodeNw7(BarcodeItemSt *item, const BYTE *data, int n, BYTE *elements)
{
    BYTE values[BAR_ELEMENT_BYTES];
    int k = 0, i = 0, start = 16, stopValue = 16;
    char stop = 0;
    if (n > 0 && barcore::Nw7Value(data[0]) >= 0 && barcore::Nw7StartStop(barcore::Nw7Value(data[0]))) {
        start = barcore::Nw7Value(data[0]);
        i = 1;
    }
    for (; i < n; i++) {
        int v = barcore::Nw7Value(data[i]);
        if (data[i] < 0x24 || data[i] > 0x64 || v < 0) return 0;
        if (barcore::Nw7StartStop(v)) {
            stopValue = v;
            stop = (char)data[i];
            break;
        }
        if (!Fits(k + 4)) return 0;
        values[k++] = (BYTE)v;
    }
    char checkText = 0;
    if (item->dwFlags & BCF_CHECK) {
        int cv;
        if (item->bCheckMethod) {
            cv = DrwCheckValue(item->bCheckMethod, k, values);
            if (cv > 15) return 0;
        } else {
            // Start and stop characters are not in the sum.
            int sum = 0;
            for (int j = 0; j < k; j++) sum += values[j];
            cv = (16 - sum % 16) % 16;
        }
        values[k++] = (BYTE)cv;
        checkText = TextOfValue(cv, 0x24, barcore::Nw7Value);
    }
    int count = 0;
    elements[count++] = (BYTE)start;
    for (int j = 0; j < k; j++) elements[count++] = values[j];
    elements[count++] = (BYTE)stopValue;
    BarTextBytesSt *t = BarTextBytesOf(elements, count);
    t->check = checkText;
    t->stop = stop;
    t->inner = 0;
    long m = item->wNarrowWidth, c = WideInto(item), w = 0;
    for (int j = 0; j < count; j++) w += barcore::Nw7ThreeWide(elements[j]);
    if (!SetWidth(item, count * (2 * c + 6 * m) + w * (c - m) + 20 * m)) return 0;
    return count;
}

void DrwPaintNw7(const BarcodeItemSt *item, const BYTE *d, const DrwBarPainter &p)
{
    PaintCharacters(item, d, p, barcore::kNw7Patterns, 7);
}
