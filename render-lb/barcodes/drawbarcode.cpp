// DrawBarcodeFnSW: one 1-D barcode or GS1 DataBar item, in four steps over
// the symbology table (symbologies.cpp): the data prepared (checked,
// trimmed and copied where the symbology asks), encoded into elements with
// the text that goes with them, painted into a monochrome bitmap turned by
// the item's direction (or made whole by the DataBar maker), and placed:
// the text band drawn, the bars ANDed into the target and the extent
// returned. Without a target the item is only measured, with the check
// characters written back into the caller's data.
#include "bcint.h"
#include "typerestore.h"
#include "text/textint.h"
#include <string.h>
#include <stdlib.h>
#include <utility>

namespace {

short Fail()
{
    SetDrwLastError(QVERR_CODE_FAILED);
    return -1;
}

// The item through its steps: where it is, what it is, and what each step
// made of it.
struct BarItemSt {
    int x, y;                     // the anchor in dots
    int dir;                      // the direction, 0-3
    int lead;                     // blanks trimmed before the data
    int module;                   // the narrow module in dots
    const DrwSymbologySt *sym;    // as asked for
    const DrwSymbologySt *drawn;  // as encoded (EAN-13 may be drawn as EAN-8)
    DrwBarJobSt job;
    std::string text;             // the human-readable text
    int w, h;                     // the bars as turned
    bool withText, textAbove;     // a text band, and on which side
    int extension;                // the long bars' reach across the bars
    int G;                        // the band's height and its gap
};

// An item that draws nothing: its anchor in dots, no extent.
short Anchored(BarcodeItemSt *item, const BarItemSt &b)
{
    item->sX = (short)b.x, item->sY = (short)b.y;
    return 0;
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

enum BarStep { BAR_GO, BAR_EMPTY, BAR_REFUSED };

// 1. Preparation: the anchor and sizes into dots, what cannot be drawn
// refused, blanks trimmed and the data readied for the encoder.
BarStep PrepareBarcode(BarcodeItemSt *item, char *data, const char *control, BarItemSt *b)
{
    b->x = DrwDmm2Dot(item->sX), b->y = DrwDmm2Dot(item->sY);
    item->sWidth = item->sHeight = 0;
    int n = item->wDataLength;
    if (n == 0) return BAR_EMPTY;
    if (!data) return BAR_REFUSED;
    // Codes without a symbology, a method no check character is defined
    // for, and a direction the painters cannot turn to are refused.
    b->sym = DrwSymbologyOf(item->bBarcodeType);
    b->dir = item->wDirection & 3;
    if (!b->sym || item->wDirection > 3) return BAR_REFUSED;
    if ((item->dwFlags & BCF_CHECK) && (b->sym->bFlags & SYM_CHECK_METHOD) && !DrwCheckMethodKnown(item->bCheckMethod))
        return BAR_REFUSED;
    short barHeight = 0, module = 0;
    if (!DrwDmm2DotChecked((short)item->wBarHeight, 1, &barHeight) || barHeight < 0 ||
        !DrwMicronsToDotsUp(item->wNarrowWidth, &module))
        return BAR_REFUSED;
    if (b->sym->pEncode && module <= 0) return BAR_REFUSED;
    item->wBarHeight = (WORD)barHeight;
    item->wNarrowWidth = (WORD)module;
    b->module = module;

    // Blanks: trimmed when asked, and always where the symbology wants.
    b->lead = 0;
    if ((item->dwFlags & BCF_TRIM) || (b->sym->bFlags & SYM_ALWAYS_TRIM)) {
        int lead = 0;
        while (lead < n && data[lead] == ' ') lead++;
        if (lead == n || data[lead] == 0) return BAR_EMPTY;
        int end = lead;
        while (end < n && data[end]) end++;
        while (end > lead && data[end - 1] == ' ') end--;
        n = end - lead;
        b->lead = lead;
    } else if ((b->sym->bFlags & SYM_TERMINATED) && (int)strnlen(data, (size_t)n + 1) != n) {
        return BAR_REFUSED;
    }
    DrwBarJobSt &job = b->job;
    job.work = (const BYTE *)data + b->lead;
    job.n = n;
    job.control = control;
    return b->sym->pReady(&job) ? BAR_GO : BAR_REFUSED;
}

// 2. Encoding: the elements, EAN-13 tried as EAN-8 where it refuses the
// data, and the human-readable text, written back into the caller's data
// where the symbology asks. For a maker's picture the data stays as it is.
bool EncodeBarcode(BarcodeItemSt *item, char *data, BarItemSt *b)
{
    DrwBarJobSt &job = b->job;
    if (!b->sym->pEncode) {
        job.count = job.n;
    } else {
        job.count = b->sym->pEncode(item, &job);
        if (!job.count && b->sym->bFallback != SYM_NO_FALLBACK) {
            int asked = item->bBarcodeType;
            item->bBarcodeType = b->sym->bFallback;
            job.count = DrwSymbologyOf(item->bBarcodeType)->pEncode(item, &job);
            if (!job.count) item->bBarcodeType = (BYTE)asked;
        }
        if (!job.count) return false;
    }
    b->drawn = DrwSymbologyOf(item->bBarcodeType);
    b->text = b->drawn->pText(item, job);
    if (b->drawn->bFlags & SYM_WRITE_BACK) memcpy(data + b->lead, b->text.c_str(), b->text.size() + 1);
    item->wDataLength = (WORD)b->text.size();

    b->w = item->sWidth, b->h = item->sHeight;
    if (b->dir & 1) std::swap(b->w, b->h);
    // With both text flags the text goes below, and the bars stay where
    // they are: moved down as well, they would lie under the band.
    b->textAbove = (item->dwFlags & BCF_TEXT_ABOVE) && !(item->dwFlags & BCF_TEXT_BELOW);
    b->withText = (item->dwFlags & (BCF_TEXT_BELOW | BCF_TEXT_ABOVE)) && (b->drawn->bFlags & SYM_TEXT_BAND);
    // The EAN/UPC family with text is 6 modules longer across the bars, so
    // that the long bars reach into the band.
    b->extension = ((b->drawn->bFlags & SYM_LONG_BARS) && b->withText) ? EAN_LONG_BAR_MODULES * b->module : 0;
    return true;
}

// The text band at the anchor; its height and gap in b->G, -1 when it
// cannot be drawn.
short DrawBand(HDC dc, BarcodeItemSt *item, BarItemSt *b)
{
    b->G = 0;
    if (!b->withText) return 0;
    int L = (b->dir & 1) ? b->h : b->w;   // the bar sequence along the item
    b->G = DrwDrawHriFnUW(dc, item, b->text.c_str(), (int)b->text.size(), L, b->x, b->y);
    return b->G < 0 ? -1 : 0;
}

// 3. The bitmap: the maker's picture, its size the bars' size, or the
// elements painted into a white bitmap of the bars and the long bars'
// reach.
bool MakeBarBitmap(BarcodeItemSt *item, BarItemSt *b, BarBitmap *bars)
{
    if (b->sym->pPicture) {
        HBITMAP picture = b->sym->pPicture(item, b->job.copy.c_str());
        if (!picture) return false;
        bars->Adopt(picture);
        b->w = item->sWidth, b->h = item->sHeight;
        return true;
    }
    int bw = b->w + ((b->dir & 1) ? b->extension : 0), bh = b->h + ((b->dir & 1) ? 0 : b->extension);
    if (!bars->Make(bw, bh)) return false;
    item->wDataLength = (WORD)b->job.count;
    int uprightW = (b->dir & 1) ? bh : bw, uprightH = (b->dir & 1) ? bw : bh;
    b->drawn->pPaint(item, b->job.elements, DrwBarPainter(bars->dc(), b->dir, uprightW, uprightH),
                     b->withText && (b->drawn->bFlags & SYM_LONG_BARS), b->withText && b->textAbove);
    item->wDataLength = (WORD)b->text.size();
    return true;
}

// 4. Placement: the bitmap by the direction from the anchor, past a band
// above, white under the bars of a reverse item, ANDed into the target;
// the extent of the bars and the band, signed by the direction.
short PlaceBarcode(HDC dc, BarcodeItemSt *item, const BarItemSt &b, BarBitmap *bars)
{
    static const int down[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int dir = b.dir, extension = b.extension;
    int bw = b.w + ((dir & 1) ? extension : 0), bh = b.h + ((dir & 1) ? 0 : extension);
    int bx = b.x, by = b.y;
    if (dir == 1) by -= bh;
    else if (dir == 2) bx -= bw, by -= bh;
    else if (dir == 3) bx -= bw;
    if (b.withText && b.textAbove) {
        int shift = b.G - extension;
        bx += down[dir][0] * shift;
        by += down[dir][1] * shift;
    }
    if (item->dwFlags & BCF_REVERSE) {
        // The bars' own rectangle, without the long bars' reach: that lies
        // on the upright symbol's top (text above) or bottom (text below).
        bool reachAtLeftOrTop = b.textAbove ? (dir == 0 || dir == 1) : (dir == 2 || dir == 3);
        int rx = bx, ry = by;
        if (extension && reachAtLeftOrTop) {
            if (dir & 1) rx += extension;
            else ry += extension;
        }
        WhiteRect(dc, rx, ry, b.w, b.h, WHITENESS);
    }
    // The bars' context, their bitmap taken out of it, serves the copy.
    HBITMAP bitmap = bars->Detach();
    if (!DrwCombineBlackOnWhite(dc, bitmap, bx, by, bw, bh, FALSE, bars->dc())) return -1;

    int uw = (dir & 1) ? b.h : b.w, uh = (dir & 1) ? b.w : b.h;
    if (!DrwReturnExtent(b.x, b.y, uw, uh + b.G, dir, &item->sX, &item->sY, &item->sWidth, &item->sHeight))
        return Fail();
    if (item->dwFlags & BCF_REVERSE) {
        int ex = item->sWidth < 0 ? b.x + item->sWidth : b.x, ey = item->sHeight < 0 ? b.y + item->sHeight : b.y;
        WhiteRect(dc, ex, ey, abs(item->sWidth), abs(item->sHeight), DSTINVERT);
    }
    return 0;
}


}  // namespace

QVDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, BarcodeItemSt *item, char *data, const char *control)
try {
    if (!item) return Fail();
    // The band's text is drawn without tags.
    memset(g_QvText.awAttr, 0, sizeof g_QvText.awAttr);
    g_QvText.bTagsPresent = FALSE;
    g_QvText.bBoldItalicTagsPresent = FALSE;

    BarItemSt b;
    switch (PrepareBarcode(item, data, control, &b)) {
    case BAR_EMPTY: return Anchored(item, b);
    case BAR_REFUSED: return Fail();
    case BAR_GO: break;
    }
    BarcodeTypeRestore restore(item);
    if (!EncodeBarcode(item, data, &b)) return Fail();
    if (!dc) {
        // Measured: the anchor and the unsigned extent of the bars.
        item->sX = (short)b.x, item->sY = (short)b.y;
        item->sWidth = (short)b.w, item->sHeight = (short)b.h;
        return 0;
    }
    if (DrawBand(dc, item, &b) < 0) return -1;
    BarBitmap bars;
    if (!MakeBarBitmap(item, &b, &bars)) return Fail();
    return PlaceBarcode(dc, item, b, &bars);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
