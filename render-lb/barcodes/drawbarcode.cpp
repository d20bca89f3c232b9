// DrawBarcodeFnSW: one 1-D barcode or GS1 DataBar item. The data is
// trimmed and copied where the symbology asks, encoded into elements,
// painted into a monochrome bitmap turned by the item's direction, given
// its text band and ANDed into the target; without a target only measured,
// with the check characters written back into the caller's data.
#include "bcint.h"
#include "typerestore.h"
#include "text/textint.h"
#include <string.h>
#include <stdlib.h>
#include <utility>
#include <vector>

namespace {

short Fail()
{
    SetDrwLastError(QVERR_CODE_FAILED);
    return -1;
}

// Symbologies whose check character follows the item's method.
bool UsesCheckMethod(int type)
{
    return type == BT_CODE39 || type == BT_ITF || type == BT_NW7 || type == BT_MATRIX2OF5 ||
           type == BT_2OF5_ORDERED;
}

int Encode(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BYTE *elements, std::string *shown)
{
    switch (item->bBarcodeType) {
    case BT_EAN8: case BT_EAN13: case BT_UPCA: case BT_EAN13_PRICE4: case BT_EAN13_PRICE5: case BT_EAN13_INNER_CD:
        return DrwEncodeEan(item, data, n, elements);
    case BT_ITF: case BT_MATRIX2OF5: case BT_2OF5_ORDERED: return DrwEncodeTwoOfFive(item, data, n, elements);
    case BT_CODE39: return DrwEncodeCode39(item, data, n, elements);
    case BT_NW7: return DrwEncodeNw7(item, data, n, elements);
    case BT_CODE128: case BT_GS1_128: return DrwEncodeCode128(item, data, n, control, elements, shown);
    case BT_POST: return DrwEncodePostal(item, data, n, elements);
    default: return 0;
    }
}

void Paint(const BarcodeItemSt *item, const BYTE *elements, const DrwBarPainter &p, bool longBars, bool textAbove)
{
    switch (item->bBarcodeType) {
    case BT_ITF: case BT_MATRIX2OF5: case BT_2OF5_ORDERED: DrwPaintTwoOfFive(item, elements, p); break;
    case BT_CODE39: DrwPaintCode39(item, elements, p); break;
    case BT_NW7: DrwPaintNw7(item, elements, p); break;
    case BT_CODE128: case BT_GS1_128: DrwPaintCode128(item, elements, p); break;
    case BT_POST: DrwPaintPostal(item, elements, p); break;
    default: DrwPaintEan(item, elements, p, longBars, textAbove); break;
    }
}

// The text with the check characters the encoder made: for the EAN/UPC
// family the digits as encoded, else the data with the check character
// before a stop character the data ends with, or appended.
std::string TextWithChecks(const BarcodeItemSt *item, const BYTE *data, int n, const BYTE *elements, int count)
{
    std::string text((const char *)data, (size_t)n);
    if (IsEanFamily(item->bBarcodeType)) {
        text.clear();
        for (int i = 0; i < count; i++) text += (char)('0' + elements[i]);
        return text;
    }
    const BarTextBytesSt *t = BarTextBytesOf((BYTE *)elements, count);
    if ((item->dwFlags & BCF_CHECK) && t->check) {
        if (t->stop && !text.empty() && text.back() == t->stop) text.insert(text.size() - 1, 1, t->check);
        else text += t->check;
    }
    return text;
}

// A monochrome bitmap of the bars in a memory context of its own.
class BarBitmap {
public:
    BarBitmap() : dc_(CreateCompatibleDC(NULL)) {}
    ~BarBitmap()
    {
        Detach();
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    BarBitmap(const BarBitmap &) = delete;
    BarBitmap &operator=(const BarBitmap &) = delete;
    HDC dc() const { return dc_; }
    bool Make(int w, int h)
    {
        if (!dc_) return false;
        bitmap_ = CreateBitmap(w, h, 1, 1, NULL);
        if (!bitmap_) return false;
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
        return true;
    }
    void Adopt(HBITMAP picture) { bitmap_ = picture; }
    HBITMAP Detach()
    {
        if (old_) SelectObject(dc_, old_);
        old_ = NULL;
        return bitmap_;
    }

private:
    HDC dc_;
    HBITMAP bitmap_ = NULL;
    HGDIOBJ old_ = NULL;
};

void WhiteRect(HDC dc, int x, int y, int w, int h, DWORD rop)
{
    short sx, sy, sw, sh;
    if (DrwScaleByRate(x, &sx) && DrwScaleByRate(y, &sy) && DrwScaleByRate(w, &sw) && DrwScaleByRate(h, &sh))
        PatBlt(dc, sx, sy, sw, sh, rop);
}

}  // namespace

QVDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, BarcodeItemSt *item, char *data, const char *control)
{
    if (!item) return Fail();
    // The band's text is drawn without tags.
    memset(g_QvText.awAttr, 0, sizeof g_QvText.awAttr);
    g_QvText.bTagsPresent = FALSE;
    g_QvText.bBoldItalicTagsPresent = FALSE;

    int x = DrwDmm2Dot(item->sX), y = DrwDmm2Dot(item->sY);
    item->sWidth = item->sHeight = 0;
    int n = item->wDataLength;
    if (n == 0) {
        item->sX = (short)x, item->sY = (short)y;
        return 0;
    }
    if (!data) return Fail();
    int type = item->bBarcodeType;
    int dir = item->wDirection & 3;
    bool dataBar = IsDataBarGroup(type);
    // Codes without an encoder, a method no check character is defined
    // for, and a direction the painters cannot turn to are refused.
    if (!(type <= BT_EAN13_INNER_CD || dataBar) || item->wDirection > 3) return Fail();
    if ((item->dwFlags & BCF_CHECK) && UsesCheckMethod(type) && !DrwCheckMethodKnown(item->bCheckMethod))
        return Fail();
    short barHeight = 0, module = 0;
    if (!DrwDmm2DotChecked((short)item->wBarHeight, 1, &barHeight) || barHeight < 0 ||
        !DrwMicronsToDotsUp(item->wNarrowWidth, &module))
        return Fail();
    if (!dataBar && module <= 0) return Fail();
    item->wBarHeight = (WORD)barHeight;
    item->wNarrowWidth = (WORD)module;

    // Blanks: trimmed when asked, and always for the customer barcode.
    int lead = 0;
    if ((item->dwFlags & BCF_TRIM) || type == BT_POST) {
        while (lead < n && data[lead] == ' ') lead++;
        if (lead == n || data[lead] == 0) {
            item->sX = (short)x, item->sY = (short)y;
            return 0;
        }
        int end = lead;
        while (end < n && data[end]) end++;
        while (end > lead && data[end - 1] == ' ') end--;
        n = end - lead;
    } else if ((type == BT_CODE128 || type == BT_GS1_128) && (int)strnlen(data, (size_t)n + 1) != n) {
        return Fail();
    }
    const BYTE *work = (const BYTE *)data + lead;

    // Working copies: Code 128 keeps the caller's data as it is; GS1-128
    // gets its code-set escapes and takes them from the data.
    std::string copy;
    if (type == BT_CODE128) {
        copy.assign((const char *)work, (size_t)n);
        work = (const BYTE *)copy.c_str();
    } else if (type == BT_GS1_128) {
        if (n >= GS1_PREPARE_BYTES) return Fail();
        char gs1[GS1_PREPARE_BYTES];
        memcpy(gs1, work, (size_t)n);
        gs1[n] = '\0';
        int prepared = DrwPrepareGs1FnI(gs1);
        if (prepared < 0) return Fail();
        copy.assign(gs1, (size_t)prepared);
        work = (const BYTE *)copy.c_str();
        n = prepared;
        control = "";
    } else {
        control = "";
    }

    BarcodeTypeRestore restore(item);
    BYTE elements[BAR_ELEMENT_BYTES];
    std::string shown;
    int count;
    if (dataBar) {
        // The maker takes the data as a string and makes the picture itself.
        copy.assign((const char *)work, (size_t)n);
        count = n;
    } else {
        count = Encode(item, work, n, control, elements, &shown);
        if (!count && type == BT_EAN13) {
            item->bBarcodeType = BT_EAN8;
            count = Encode(item, work, n, control, elements, &shown);
            if (!count) item->bBarcodeType = BT_EAN13;
        }
        if (!count) return Fail();
    }
    int drawnType = item->bBarcodeType;

    // The human-readable text, written back into the caller's data for every
    // code but Code 128 and GS1-128.
    std::string text;
    if (drawnType == BT_CODE128 || drawnType == BT_GS1_128) {
        text = shown;
    } else if (dataBar) {
        text = copy;
    } else {
        text = TextWithChecks(item, work, n, elements, count);
        memcpy(data + lead, text.c_str(), text.size() + 1);
    }
    item->wDataLength = (WORD)text.size();

    HBITMAP picture = NULL;
    int w, h;   // the bars as turned
    if (dataBar) {
        if (!dc) {
            item->sX = (short)x, item->sY = (short)y;
            return 0;
        }
        picture = DrwDataBarBitmapFnHB(item, copy.c_str());
        if (!picture) return Fail();
        w = item->sWidth, h = item->sHeight;
    } else {
        w = item->sWidth, h = item->sHeight;
        if (dir & 1) std::swap(w, h);
    }
    int L = (dir & 1) ? h : w;   // the bar sequence along the item

    if (!dc) {
        item->sX = (short)x, item->sY = (short)y;
        item->sWidth = (short)w, item->sHeight = (short)h;
        return 0;
    }

    static const int down[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // With both text flags the text goes below, and the bars stay where
    // they are: moved down as well, they would lie under the band.
    bool textAbove = (item->dwFlags & BCF_TEXT_ABOVE) && !(item->dwFlags & BCF_TEXT_BELOW);
    bool withText = (item->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) && drawnType != BT_POST && !dataBar;
    int G = 0;
    if (withText) {
        G = DrwDrawHriFnUW(dc, item, text.c_str(), (int)text.size(), L, x, y);
        if (G < 0) {
            if (picture) DeleteObject(picture);
            return -1;
        }
    }

    // The bitmap: the EAN/UPC family with text is 6 modules longer across
    // the bars, so that the long bars reach into the band.
    bool ean = IsEanFamily(drawnType);
    int extension = (ean && withText) ? EAN_LONG_BAR_MODULES * module : 0;
    int bw = w + ((dir & 1) ? extension : 0), bh = h + ((dir & 1) ? 0 : extension);
    BarBitmap bars;
    if (picture) {
        bars.Adopt(picture);
    } else {
        if (!bars.Make(bw, bh)) return Fail();
        item->wDataLength = (WORD)count;
        int uprightW = (dir & 1) ? bh : bw, uprightH = (dir & 1) ? bw : bh;
        Paint(item, elements, DrwBarPainter(bars.dc(), dir, uprightW, uprightH), withText && ean,
              withText && textAbove);
        item->wDataLength = (WORD)text.size();
    }

    int bx = x, by = y;
    if (dir == 1) by -= bh;
    else if (dir == 2) bx -= bw, by -= bh;
    else if (dir == 3) bx -= bw;
    if (withText && textAbove) {
        int shift = G - extension;
        bx += down[dir][0] * shift;
        by += down[dir][1] * shift;
    }
    if (item->dwFlags & BCF_REVERSE) {
        // The bars' own rectangle, without the long bars' reach: that lies
        // on the upright symbol's top (text above) or bottom (text below).
        bool reachAtLeftOrTop = textAbove ? (dir == 0 || dir == 1) : (dir == 2 || dir == 3);
        int rx = bx, ry = by;
        if (extension && reachAtLeftOrTop) {
            if (dir & 1) rx += extension;
            else ry += extension;
        }
        WhiteRect(dc, rx, ry, w, h, WHITENESS);
    }
    HBITMAP bitmap = bars.Detach();
    if (!DrwCombineItemBitmap(dc, bitmap, bx, by, bw, bh, FALSE)) return -1;

    // The extent: the bars and the band, signed by the direction.
    int uw = (dir & 1) ? h : w, uh = (dir & 1) ? w : h;
    if (!DrwReturnExtent(x, y, uw, uh + G, dir, &item->sX, &item->sY, &item->sWidth, &item->sHeight))
        return Fail();
    if (item->dwFlags & BCF_REVERSE) {
        int ex = item->sWidth < 0 ? x + item->sWidth : x, ey = item->sHeight < 0 ? y + item->sHeight : y;
        WhiteRect(dc, ex, ey, abs(item->sWidth), abs(item->sHeight), DSTINVERT);
    }
    return 0;
}
