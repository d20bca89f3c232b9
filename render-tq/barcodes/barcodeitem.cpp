// DrawBarcodeFnSW: one barcode item onto the host's device context, bars of
// whole dots at the head density, turned by the direction, with the drawn
// extent written back into the item.
#include "barcode.h"
#include <string.h>

namespace {

bool EanFamily(int type)
{
    return type == BT_EAN8 || type == BT_EAN13 || type == BT_UPCA || type == BT_UPCE || type == BT_EAN13_PRICE4 ||
           type == BT_EAN13_PRICE5;
}

bool DataBar(int type) { return type >= BT_DATABAR && type <= BT_DATABAR_EXPANDED; }

// Runs the symbology's encoder; 0 refuses.
int Encode(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BarPatternSt *p, std::string *hri)
{
    switch (item->bBarcodeType) {
    case BT_EAN8: case BT_EAN13: case BT_UPCA: case BT_UPCE: case BT_EAN13_PRICE4: case BT_EAN13_PRICE5:
        return EncodeEan(item, data, n, p);
    case BT_ITF: case BT_MATRIX2OF5: return EncodeTwoOfFive(item, data, n, p);
    case BT_CODE39: return EncodeCode39(item, data, n, p);
    case BT_NW7: return EncodeNw7(item, data, n, p);
    case BT_POST: return EncodePostal(item, data, n, p);
    case BT_CODE128: case BT_GS1_128: return EncodeCode128(item, data, n, control, p, hri);
    default: return 0;
    }
}

void Draw(const BarcodeItemSt *item, const BarPatternSt *p, int extended, bool textAbove, BarList *bars)
{
    switch (item->bBarcodeType) {
    case BT_ITF: case BT_MATRIX2OF5: DrawTwoOfFiveBars(item, p, bars); break;
    case BT_CODE39: DrawCode39Bars(item, p, bars); break;
    case BT_NW7: DrawNw7Bars(item, p, bars); break;
    case BT_POST: DrawPostalBars(item, p, bars); break;
    case BT_CODE128: case BT_GS1_128: DrawCode128Bars(item, p, bars); break;
    default: DrawEanBars(item, p, extended, textAbove, bars); break;
    }
}

short Fail(const char *trace)
{
    s_printd(trace);
    SetDrwErrorCode(DRWERR_CANNOT_ENCODE);
    return -1;
}

}  // namespace

TQDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, BarcodeItemSt *item, const BYTE *data, const char *control,
                                       const WORD *printerType, const char *text)
{
    if (!item) return -1;
    {
        char shown[BAR_TEXT_SIZE + 1] = "";
        int k = 0;
        for (; data && k < item->wDataLength && k < BAR_TEXT_SIZE; k++) shown[k] = (char)data[k];
        shown[k] = '\0';
        s_printd("DrawBarcode(Num=%i, \"%s\", \"%s\")...\n", item->wDataLength, shown, text ? text : "NULL");
    }
    if (!dc) return -1;

    item->sWidth = item->sHeight = 0;
    short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    int n = data ? item->wDataLength : 0;
    if (n == 0) {
        s_printd("DrawBar - Num=0, exits.\n");
        item->sX = x, item->sY = y;
        return 0;
    }
    int type = item->bBarcodeType;
    int dir = item->wDirection;
    // A direction the drawers cannot turn to would leave a white box on the
    // label and report success: refuse it before anything is drawn.
    if (dir > 3) {
        s_printd("[ERR] DrawBarcode - bad Angel(%i) failed.\n", dir);
        return Fail("[ERR] DrawBar - failed@2, exits.\n");
    }
    if (!(type >= 14 && type <= 19)) {
        item->wBarHeight = (WORD)DmmToDots((short)item->wBarHeight);
        item->wNarrowWidth = BarModuleDots(item->wNarrowWidth);
    }

    if ((item->dwFlags & BCF_TRIM) || type == BT_POST) {
        int start = 0, end = 0;
        while (start < n && data[start] == ' ') start++;
        if (start == n || data[start] == 0) {
            s_printd("DrawBar - Blank text, exits.\n");
            item->sX = x, item->sY = y;
            return 0;
        }
        for (int i = start; i < n && data[i]; i++)
            if (data[i] != ' ') end = i + 1;
        data += start;
        n = end - start;
    }
    if (n > BAR_TEXT_SIZE) return Fail("[ERR] DrawBar - failed@2, exits.\n");

    // GS1-128: the element string with its code-set escapes, and an empty
    // control text of its own.
    std::string gs1;
    if (type == BT_GS1_128) {
        char buf[GS1_BUFFER_SIZE];
        if (n >= GS1_BUFFER_SIZE) return Fail("[ERR] DrawBar - failed@2, exits.\n");
        memcpy(buf, data, n);
        buf[n] = '\0';
        if (!ConvertGs1128(buf)) return Fail("[ERR] DrawBar - failed@2, exits.\n");
        gs1 = buf;
        data = (const BYTE *)gs1.c_str();
        n = (int)gs1.size();
        control = "";
    }

    BarPatternSt pattern = {};
    std::string hri;
    int codes = 0;
    int pictureW = 0, pictureH = 0;
    HBITMAP picture = NULL;
    std::string dataBarText;
    if (DataBar(type)) {
        // The text argument carries the symbol's data. A picture that cannot
        // be made fails the item: a label without its bars is no success.
        std::string prepared;
        if (!PrepareDataBarData(type, text, &prepared)) return Fail("[ERR] DrawBar - failed@2, exits.\n");
        picture = MakeDataBarPicture(item, prepared, &pictureW, &pictureH);
        if (!picture) return Fail("[ERR] DrawBar - failed@2, exits.\n");
        codes = 1;
        item->sWidth = (short)pictureW;
        item->sHeight = (short)pictureH;
        dataBarText = text[0] == ' ' ? text + 1 : text;
    } else {
        codes = Encode(item, data, n, control, &pattern, &hri);
        if (!codes && type == BT_EAN13) {
            item->bBarcodeType = BT_EAN8;
            codes = Encode(item, data, n, control, &pattern, &hri);
            if (!codes) item->bBarcodeType = BT_EAN13;
        }
    }
    int drawnType = item->bBarcodeType;
    auto restore = [&] { item->bBarcodeType = (BYTE)type; };
    if (!codes) {
        restore();
        return Fail("[ERR] DrawBar - failed@2, exits.\n");
    }
    int w = item->sWidth, h = item->sHeight;
    // Encoders give the upright size; a DataBar picture is already turned.
    if ((dir == 1 || dir == 3) && !DataBar(type)) {
        int t = w;
        w = h;
        h = t;
    }

    // The human-readable text: the caller's text, or the data with the
    // characters the symbol added.
    std::string shown;
    if (drawnType == BT_CODE128 || drawnType == BT_GS1_128) {
        shown = hri;
        item->wDataLength = (WORD)hri.size();
    } else {
        shown.assign((const char *)data, n);
        item->wDataLength = (WORD)n;
    }
    if (pattern.price && (drawnType == BT_EAN13_PRICE4 || drawnType == BT_EAN13_PRICE5)) {
        size_t k = drawnType == BT_EAN13_PRICE4 ? 4 : 5;
        if (shown.size() >= k) shown.insert(shown.size() - k, 1, pattern.price);
    }
    bool check = item->dwFlags & BCF_CHECK;
    if (check && pattern.check && !(drawnType == BT_CODE128 || drawnType == BT_POST || drawnType == BT_GS1_128)) {
        if (pattern.stop) {
            size_t cut = shown.find(pattern.stop, 1);
            if (cut != std::string::npos) shown.resize(cut);
        }
        if (item->dwFlags & BCF_CHECK_FIRST) shown.insert(shown.begin(), pattern.check);
        else shown += pattern.check;
        if (pattern.stop) shown += pattern.stop;
    }
    if (drawnType == BT_CODE39 && item->at32.bCode39Stars) shown = "*" + shown + "*";
    if (shown.size() > BAR_TEXT_SIZE) {
        restore();
        return Fail("[ERR] DrawBar - failed@2, exits.\n");
    }

    int G = 0;
    bool textAbove = item->dwFlags & BCF_TEXT_ABOVE;
    bool withText = (item->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) && drawnType != BT_POST;
    if (withText) {
        const char *t = DataBar(type) ? dataBarText.c_str() : text ? text : shown.c_str();
        int tl = DataBar(type) ? (int)dataBarText.size() : text ? (int)strlen(text) : (int)shown.size();
        G = DrawBarcodeText(dc, item, t, tl, printerType ? *printerType : 0, x, y, w, h);
        if (G < 0) {
            if (picture) DeleteObject(picture);
            restore();
            s_printd("[ERR] DrawBar - failed@5, exits.\n");
            return -1;
        }
    }
    int extend = (EanFamily(drawnType) && withText) ? 12 : 0;
    if (dir == 1 || dir == 3) w += extend;
    else h += extend;

    // The bars in a monochrome bitmap of their own.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = picture ? picture : CreateBitmap(w, h, 1, 1, NULL);
    if (!mem || !bitmap) {
        if (mem) DeleteDC(mem);
        if (bitmap) DeleteObject(bitmap);
        restore();
        return Fail("[ERR] DrawBar - failed@2, exits.\n");
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (!picture) {
        PatBlt(mem, 0, 0, w, h, WHITENESS);
        BarList bars;
        Draw(item, &pattern, extend, textAbove, &bars);
        bool sideways = dir == 1 || dir == 3;
        bars.Paint(mem, dir, sideways ? h : w, sideways ? w : h);
    }

    int left = x, top = y;
    if (dir == 1) top -= h;
    else if (dir == 2) left -= w, top -= h;
    else if (dir == 3) left -= w;
    if (textAbove && G) {
        int back = EanFamily(drawnType) ? 12 : 0;
        switch (dir) {
        case 0: top += G - back; break;
        case 1: left += G - back; break;
        case 2: top -= G - back; break;
        default: left -= G - back; break;
        }
    }
    // Whiten the bars' place, but not the strip the guards reach into the
    // text, then lay the bars on with AND.
    int wx = left, wy = top, ww = w, wh = h;
    if (extend) {
        bool below = !textAbove;
        switch (dir) {
        case 0: wh -= extend; if (!below) wy += extend; break;
        case 1: ww -= extend; if (!below) wx += extend; break;
        case 2: wh -= extend; if (below) wy += extend; break;
        default: ww -= extend; if (below) wx += extend; break;
        }
    }
    double r = g_Drw.dDispRate;
    if (r == 1.0) {
        PatBlt(dc, wx, wy, ww, wh, WHITENESS);
        BitBlt(dc, left, top, w, h, mem, 0, 0, SRCAND);
    } else {
        PatBlt(dc, (int)(wx * r), (int)(wy * r), (int)(ww * r), (int)(wh * r), WHITENESS);
        StretchBlt(dc, (int)(left * r), (int)(top * r), (int)(w * r), (int)(h * r), mem, 0, 0, w, h, SRCAND);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    if (dir == 1 || dir == 3) w -= extend;
    else h -= extend;

    switch (dir) {
    case 0: h += G; break;
    case 1: w += G; h = -h; break;
    case 2: w = -w; h = -(h + G); break;
    default: w = -(w + G); break;
    }
    if (w > 32767 || w < -32768 || h > 32767 || h < -32768) {
        restore();
        return Fail("[ERR] DrawBar - failed@2, exits.\n");
    }
    item->sWidth = (short)w;
    item->sHeight = (short)h;
    item->sX = x;
    item->sY = y;
    restore();
    return 0;
}
