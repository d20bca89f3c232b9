// DrawBarcodeFnSW: one barcode item onto the host's device context, bars of
// whole dots at the head density, turned by the direction, with the drawn
// extent written back into the item.
#include "barcode.h"
#include "typerestore.h"
#include <string.h>
#include <utility>

namespace {

bool EanFamily(int type)
{
    return type == BT_EAN8 || type == BT_EAN13 || type == BT_UPCA || type == BT_UPCE || type == BT_EAN13_PRICE4 ||
           type == BT_EAN13_PRICE5;
}

bool DataBar(int type) { return type >= BT_DATABAR && type <= BT_DATABAR_EXPANDED; }

// Directions 1 and 3 turn the symbol on its side.
bool Sideways(int dir) { return dir == 1 || dir == 3; }

// How far the guard bars of the EAN family reach into their text, in dots.
constexpr int EAN_GUARD_EXTENSION = 12;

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

short CannotEncode() { return Fail("[ERR] DrawBar - failed@2, exits.\n"); }

// The call in the trace: the data as far as it goes, and the text.
void TraceCall(const BarcodeItemSt *item, const BYTE *data, const char *text)
{
    char shown[BAR_TEXT_SIZE + 1] = "";
    int k = 0;
    for (; data && k < item->wDataLength && k < BAR_TEXT_SIZE; k++) shown[k] = (char)data[k];
    shown[k] = '\0';
    s_printd("DrawBarcode(Num=%i, \"%s\", \"%s\")...\n", item->wDataLength, shown, text ? text : "NULL");
}

// The data without its leading and trailing blanks (a zero byte also ends
// it); false when nothing but blanks is there.
bool TrimBlanks(const BYTE **data, int *n)
{
    const BYTE *d = *data;
    int start = 0, end = 0;
    while (start < *n && d[start] == ' ') start++;
    if (start == *n || d[start] == 0) return false;
    for (int i = start; i < *n && d[i]; i++)
        if (d[i] != ' ') end = i + 1;
    *data = d + start;
    *n = end - start;
    return true;
}

// GS1-128: the element string with its code-set escapes, kept in *gs1 and
// handed on as the data; false when it does not fit.
bool ToGs1ElementString(const BYTE **data, int *n, std::string *gs1)
{
    char buf[GS1_BUFFER_SIZE];
    if (*n >= GS1_BUFFER_SIZE) return false;
    memcpy(buf, *data, *n);
    buf[*n] = '\0';
    if (!ConvertGs1128(buf)) return false;
    *gs1 = buf;
    *data = (const BYTE *)gs1->c_str();
    *n = (int)gs1->size();
    return true;
}

// What encoding leaves for the drawing: a pattern of bars, or for DataBar
// a finished picture (already turned, deleted with the symbol unless the
// bars take it) and the text for under it.
struct EncodedSymbol {
    BarPatternSt pattern = {};
    std::string hri;
    HBITMAP picture = NULL;
    std::string dataBarText;

    EncodedSymbol() = default;
    EncodedSymbol(const EncodedSymbol &) = delete;
    EncodedSymbol &operator=(const EncodedSymbol &) = delete;
    ~EncodedSymbol()
    {
        if (picture) DeleteObject(picture);
    }
};

// Encodes the item's data, or for DataBar has the picture made from the
// text argument, which carries the symbol's data there. An EAN-13 item
// whose data does not make an EAN-13 is tried as EAN-8 (the item then says
// EAN-8 until the caller restores it). The item's w and h are the symbol's
// afterwards. False refuses: a label without its bars is no success.
bool EncodeSymbol(BarcodeItemSt *item, const BYTE *data, int n, const char *control, const char *text,
                  EncodedSymbol *s)
{
    int type = item->bBarcodeType;
    if (DataBar(type)) {
        std::string prepared;
        if (!PrepareDataBarData(type, text, &prepared)) return false;
        int w = 0, h = 0;
        s->picture = MakeDataBarPicture(item, prepared, &w, &h);
        if (!s->picture) return false;
        item->sWidth = (short)w;
        item->sHeight = (short)h;
        s->dataBarText = text[0] == ' ' ? text + 1 : text;
        return true;
    }
    int codes = Encode(item, data, n, control, &s->pattern, &s->hri);
    if (!codes && type == BT_EAN13) {
        item->bBarcodeType = BT_EAN8;
        codes = Encode(item, data, n, control, &s->pattern, &s->hri);
        if (!codes) item->bBarcodeType = BT_EAN13;
    }
    return codes != 0;
}

// The human-readable text as the symbol has it: the data with the price
// check digit, the check character (before a stop character that the data
// carries) and the stars of Code 39; the item's data length becomes the
// length of the data shown.
std::string ShownText(BarcodeItemSt *item, int drawnType, const EncodedSymbol &s, const BYTE *data, int n)
{
    std::string shown;
    if (drawnType == BT_CODE128 || drawnType == BT_GS1_128) {
        shown = s.hri;
        item->wDataLength = (WORD)s.hri.size();
    } else {
        shown.assign((const char *)data, n);
        item->wDataLength = (WORD)n;
    }
    const BarPatternSt &p = s.pattern;
    if (p.price && (drawnType == BT_EAN13_PRICE4 || drawnType == BT_EAN13_PRICE5)) {
        size_t k = drawnType == BT_EAN13_PRICE4 ? 4 : 5;
        if (shown.size() >= k) shown.insert(shown.size() - k, 1, p.price);
    }
    bool check = item->dwFlags & BCF_CHECK;
    if (check && p.check && !(drawnType == BT_CODE128 || drawnType == BT_POST || drawnType == BT_GS1_128)) {
        if (p.stop) {
            size_t cut = shown.find(p.stop, 1);
            if (cut != std::string::npos) shown.resize(cut);
        }
        if (item->dwFlags & BCF_CHECK_FIRST) shown.insert(shown.begin(), p.check);
        else shown += p.check;
        if (p.stop) shown += p.stop;
    }
    if (drawnType == BT_CODE39 && item->at32.bCode39Stars) shown = "*" + shown + "*";
    return shown;
}

// The bars in a monochrome bitmap of w x h dots (the symbol as turned),
// selected into a memory context of their own: a DataBar picture as it
// is (taken from the symbol), else a white bitmap with the pattern's bars
// painted in. Released on every path.
struct BarBitmap {
    HDC mem = NULL;
    HBITMAP bitmap = NULL;
    HGDIOBJ old = NULL;

    BarBitmap() = default;
    BarBitmap(const BarBitmap &) = delete;
    BarBitmap &operator=(const BarBitmap &) = delete;
    ~BarBitmap() { Release(); }

    bool Make(HDC dc, const BarcodeItemSt *item, EncodedSymbol &s, int dir, int w, int h, int extend,
              bool textAbove)
    {
        bool picture = s.picture != NULL;
        bitmap = picture ? s.picture : CreateBitmap(w, h, 1, 1, NULL);
        s.picture = NULL;
        mem = CreateCompatibleDC(dc);
        if (!mem || !bitmap) {
            Release();
            return false;
        }
        old = SelectObject(mem, bitmap);
        if (!picture) {
            PatBlt(mem, 0, 0, w, h, WHITENESS);
            BarList bars;
            Draw(item, &s.pattern, extend, textAbove, &bars);
            bars.Paint(mem, dir, Sideways(dir) ? h : w, Sideways(dir) ? w : h);
        }
        return true;
    }
    void Release()
    {
        if (old) SelectObject(mem, old);
        if (bitmap) DeleteObject(bitmap);
        if (mem) DeleteDC(mem);
        mem = NULL, bitmap = NULL, old = NULL;
    }
};

// Copies the bars of w x h dots onto the host's context at their place
// for the anchor (x, y) and the direction, moved off a text of G dots
// above them. The bars' place is whitened first, but not the strip of
// extend dots that the guards reach into the text; the bars go on with
// AND, at the display rate.
void CopyBars(HDC dc, HDC mem, int dir, int x, int y, int w, int h, int G, int extend, bool textAbove, bool ean)
{
    int left = x, top = y;
    if (dir == 1) top -= h;
    else if (dir == 2) left -= w, top -= h;
    else if (dir == 3) left -= w;
    if (textAbove && G) {
        int back = ean ? EAN_GUARD_EXTENSION : 0;
        switch (dir) {
        case 0: top += G - back; break;
        case 1: left += G - back; break;
        case 2: top -= G - back; break;
        default: left -= G - back; break;
        }
    }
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
}

// The drawn extent of bars of w x h dots (as turned) with a text of G
// dots, signed by the direction as the item keeps it; false when it does
// not fit the item's fields.
bool StoreExtent(BarcodeItemSt *item, int dir, int w, int h, int G)
{
    switch (dir) {
    case 0: h += G; break;
    case 1: w += G; h = -h; break;
    case 2: w = -w; h = -(h + G); break;
    default: w = -(w + G); break;
    }
    if (w > 32767 || w < -32768 || h > 32767 || h < -32768) return false;
    item->sWidth = (short)w;
    item->sHeight = (short)h;
    return true;
}

}  // namespace

TQDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, BarcodeItemSt *item, const BYTE *data, const char *control,
                                       const WORD *printerType, const char *text)
try {
    if (!item) return -1;
    TraceCall(item, data, text);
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
        return CannotEncode();
    }
    // DataBar items keep their sizes in units of their own, and code 14 is
    // refused by every encoder.
    if (!(type == 14 || DataBar(type))) {
        item->wBarHeight = (WORD)DmmToDots((short)item->wBarHeight);
        item->wNarrowWidth = BarModuleDots(item->wNarrowWidth);
    }
    if (((item->dwFlags & BCF_TRIM) || type == BT_POST) && !TrimBlanks(&data, &n)) {
        s_printd("DrawBar - Blank text, exits.\n");
        item->sX = x, item->sY = y;
        return 0;
    }
    if (n > BAR_TEXT_SIZE) return CannotEncode();

    // GS1-128 brings an empty control text of its own.
    std::string gs1;
    if (type == BT_GS1_128) {
        if (!ToGs1ElementString(&data, &n, &gs1)) return CannotEncode();
        control = "";
    }

    BarcodeTypeRestore restore(item);
    EncodedSymbol symbol;
    if (!EncodeSymbol(item, data, n, control, text, &symbol)) return CannotEncode();
    int drawnType = item->bBarcodeType;
    // Encoders give the upright size; a DataBar picture is already turned.
    int w = item->sWidth, h = item->sHeight;
    if (Sideways(dir) && !DataBar(type)) std::swap(w, h);

    std::string shown = ShownText(item, drawnType, symbol, data, n);
    if (shown.size() > BAR_TEXT_SIZE) return CannotEncode();

    // The human-readable text, G dots across the bars: the caller's text, or
    // the data with the characters the symbol added.
    int G = 0;
    bool textAbove = item->dwFlags & BCF_TEXT_ABOVE;
    bool withText = (item->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) && drawnType != BT_POST;
    if (withText) {
        std::string under = DataBar(type) ? symbol.dataBarText : text ? std::string(text) : shown;
        G = DrawBarcodeText(dc, item, under.c_str(), (int)under.size(), printerType ? *printerType : 0, x, y, w,
                            h);
        if (G < 0) {
            s_printd("[ERR] DrawBar - failed@5, exits.\n");
            return -1;
        }
    }
    int extend = (EanFamily(drawnType) && withText) ? EAN_GUARD_EXTENSION : 0;
    if (Sideways(dir)) w += extend;
    else h += extend;

    BarBitmap bars;
    if (!bars.Make(dc, item, symbol, dir, w, h, extend, textAbove)) return CannotEncode();
    CopyBars(dc, bars.mem, dir, x, y, w, h, G, extend, textAbove, EanFamily(drawnType));
    bars.Release();
    if (Sideways(dir)) w -= extend;
    else h -= extend;

    if (!StoreExtent(item, dir, w, h, G)) return CannotEncode();
    item->sX = x;
    item->sY = y;
    return 0;
} catch (...) {
    SetDrwErrorCode(DRWERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
