// Private to TQDrw's 1-D barcodes: the module pattern an encoder leaves for
// its drawer, and the bars a drawer paints.
#pragma once
#include "tqdrw_internal.h"
#include "itembody.h"
#include "tqbarcode.h"
#include <string.h>
#include <string>
#include <vector>

// Room of the per-call work areas.
constexpr int BAR_PATTERN_SIZE = 500;
constexpr int BAR_TEXT_SIZE = 500;
constexpr int GS1_BUFFER_SIZE = 400;

// The encoder's result: n symbol codes, then, as text, the check character
// (meaningful with a check digit), a stop character to put back into the
// text (0 for none) and the price check digit of the price codes.
struct BarPatternSt {
    BYTE codes[BAR_PATTERN_SIZE];
    int n;
    char check;
    char stop;
    char price;
};

// One bar of the upright symbol: along is its left edge from the symbol's
// left (quiet zone included), across its top from the bitmap's top, both
// in dots.
struct BarSt {
    int along, width, across, length;
};

// Bars collected by a drawer, then painted turned by the direction.
class BarList {
public:
    void Add(int along, int width, int across, int length)
    {
        if (width > 0 && length > 0) bars_.push_back({along, width, across, length});
    }
    // Paints the bars black into a bitmap that is already white; symbolWidth
    // and symbolHeight are the upright symbol's size.
    void Paint(HDC dc, int direction, int symbolWidth, int symbolHeight) const;

private:
    std::vector<BarSt> bars_;
};

// Encoders: fill the pattern and set the item's w (quiet zones included)
// and h (bar height) in dots; 0 refuses the data. The data text is only
// read; n is its length.
int EncodeEan(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p);
int EncodeTwoOfFive(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p);
int EncodeCode39(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p);
int EncodeNw7(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p);
int EncodePostal(BarcodeItemSt *item, const BYTE *data, int n, BarPatternSt *p);

// Drawers: the bars of the pattern, upright; extended is the length the
// guard bars of the EAN family reach into the text (0 without text), and
// textAbove where that text stands.
void DrawEanBars(const BarcodeItemSt *item, const BarPatternSt *p, int extended, bool textAbove, BarList *bars);
void DrawTwoOfFiveBars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars);
void DrawCode39Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars);
void DrawNw7Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars);
void DrawPostalBars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars);

// Code 128 and GS1-128.
// The caret escapes of a data text moved into a control text of their own.
void DeriveCode128Control(const BYTE *data, int n, std::string *dataOut, std::string *control);
// Inserts the code-set escapes into a zero-terminated GS1-128 element string
// in a buffer of GS1_BUFFER_SIZE bytes; false when the result does not fit.
bool ConvertGs1128(char *text);
// Encodes data and control text into symbol values (stop included) and
// leaves the text for under the bars in *hri; 0 refuses.
int EncodeCode128(BarcodeItemSt *item, const BYTE *data, int n, const char *control, BarPatternSt *p,
                  std::string *hri);
void DrawCode128Bars(const BarcodeItemSt *item, const BarPatternSt *p, BarList *bars);

// Puts a check value among n values: first with the item's check-first
// flag, else last; returns the new count.
inline int PlaceCheckValue(const BarcodeItemSt *item, BYTE *values, int n, BYTE check)
{
    if (item->dwFlags & BCF_CHECK_FIRST) {
        memmove(values + 1, values, n);
        values[0] = check;
    } else {
        values[n] = check;
    }
    return n + 1;
}

// The wide element in dots for a narrow width in dots and a ratio x 10.
inline int WideDots(int narrow, int ratio) { return (narrow * ratio + 9) / 10; }

// GS1 DataBar (codes 15-19). The data handed to the item's maker, made
// from the text argument of DrawBarcodeFnSW; false refuses it.
bool PrepareDataBarData(int type, const char *text, std::string *out);
// The picture the maker draws for the prepared data, turned by the item's
// direction, and its size in dots; NULL when there is none (a maker's own
// error has been shown as a message), std::bad_alloc when the picture made
// could not be loaded for want of memory. The item's DataBar sizes are in
// dots afterwards.
HBITMAP MakeDataBarPicture(BarcodeItemSt *item, const std::string &data, int *w, int *h);

// The human-readable text of a barcode drawn onto dc, beside bars of w x h
// dots placed for the item's anchor (x, y) and direction; returns its extent
// across the bars in dots (G) or -1 when it cannot be drawn.
int DrawBarcodeText(HDC dc, BarcodeItemSt *item, const char *text, int length, WORD printerType, int x,
                    int y, int w, int h);
// The text of a GS1 DataBar picture of w x h dots at the anchor (x, y), in
// the OCR-B face its length calls for, wrapped over the picture's length
// when the item asks; returns the box's depth across the picture (G), 0
// when there is no text or no font for it, -1 on failure. DrawBarcodeText
// hands DataBar items to it.
int DrawDataBarText(HDC dc, BarcodeItemSt *item, const char *text, int length, int x, int y, int w, int h);
