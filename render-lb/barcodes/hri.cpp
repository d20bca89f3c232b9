// The human-readable text band of a 1-D barcode: the text in the OCR-B face
// sized from the module, laid out in groups under the digits of the EAN/UPC
// family or spread over the bars, in a band bitmap of its own that goes
// above or below the bars.
#include "bcint.h"
#include "text/textint.h"
#include <math.h>
#include <string.h>

namespace {

// The character pitch is capped at 8 dots.
const int MAX_PITCH = 8;

// A piece of the text: its first byte and count, and where its box lies
// along the band.
struct PieceSt {
    int first, count;
    int boxStart, boxLength;   // the box the piece is centred in; length 0: no box
    bool alone;                // drawn at boxStart with pitch 0
    bool endsAtBox;            // alone, ending at boxStart
    bool whole;                // the whole text spread over the bars
};

class BandDc {
public:
    BandDc() : dc_(CreateCompatibleDC(NULL)) {}
    ~BandDc()
    {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    BandDc(const BandDc &) = delete;
    BandDc &operator=(const BandDc &) = delete;
    HDC dc() const { return dc_; }
    // The bitmap out of the context, ready to be combined elsewhere.
    HBITMAP Detach()
    {
        if (old_) SelectObject(dc_, old_);
        old_ = NULL;
        return bitmap_;
    }
    bool Make(int w, int h)
    {
        bitmap_ = CreateBitmap(w, h, 1, 1, NULL);
        if (!bitmap_) return false;
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
        return true;
    }

private:
    HDC dc_;
    HBITMAP bitmap_ = NULL;
    HGDIOBJ old_ = NULL;
};

// The display rate of 1.0 while the band is laid out, the rate before put
// back by PutBack or, when a failed allocation ends the drawing first, as
// the scope is left.
class RateOfOne {
public:
    RateOfOne() : saved_(g_QvDrw.dDispRate) { g_QvDrw.dDispRate = 1.0; }
    ~RateOfOne() { PutBack(); }
    void PutBack() { g_QvDrw.dDispRate = saved_; }
    RateOfOne(const RateOfOne &) = delete;
    RateOfOne &operator=(const RateOfOne &) = delete;

private:
    double saved_;
};

// The measured length of bytes of text along the line.
int AlongOf(HDC dc, TextItemSt *t, const char *text, int count)
{
    char piece[BAR_ELEMENT_BYTES + 1];
    if (count > BAR_ELEMENT_BYTES) count = BAR_ELEMENT_BYTES;
    memcpy(piece, text, (size_t)count);
    piece[count] = '\0';
    WORD saved = t->wLength;
    t->wLength = (WORD)count;
    DWORD size = DrwStringSizeFnDW(dc, t, piece, 1, 0);
    t->wLength = saved;
    return (t->wDirection & 1) ? HIWORD(size) : LOWORD(size);
}

// The pieces of the symbology's text.
int PiecesOf(int type, int n, int m, int L, PieceSt *out)
{
    auto group = [&](int first, int count, int start, int length) {
        return PieceSt{first, count, start, length, false, false, false};
    };
    if ((type == BT_EAN8) && n == 8) {
        out[0] = group(0, 4, 14 * m, 28 * m);
        out[1] = group(4, 4, 47 * m, 28 * m);
        return 2;
    }
    if ((type == BT_EAN13 || type == BT_EAN13_PRICE4 || type == BT_EAN13_PRICE5 || type == BT_EAN13_INNER_CD) &&
        n == 13) {
        out[0] = {0, 1, 1, 0, true, false, false};
        out[1] = group(1, 6, 14 * m, 42 * m);
        out[2] = group(7, 6, 61 * m, 42 * m);
        return 3;
    }
    if (type == BT_UPCA && n == 12) {
        out[0] = {0, 1, 11 * m, 0, true, true, false};
        out[1] = group(1, 5, 21 * m, 35 * m);
        out[2] = group(6, 5, 61 * m, 35 * m);
        out[3] = {11, 1, 106 * m, 0, true, false, false};
        return 4;
    }
    out[0] = {0, n, 0, L, false, false, true};
    return 1;
}

}  // namespace

int DrwDrawHriFnUW(HDC dc, BarcodeItemSt *item, const char *text, int length, int L, int x, int y)
{
    int dir = item->wDirection & 3;
    int m = item->wNarrowWidth;
    TextItemSt t = {};
    lstrcpyA(t.szFaceName, "OCR-B");
    double dpm = g_QvDrw.dHeadDpm > 0 ? g_QvDrw.dHeadDpm : 8.0;
    t.wSize = (WORD)floor(m * 300 / dpm + 0.000005);
    t.wWidthPercent = t.wHeightPercent = 100;
    t.wDirection = (WORD)dir;
    t.wLength = (WORD)length;

    RateOfOne rate;
    BandDc band;
    int H = 0;
    bool ok = band.dc() && CreateUserFontFnSW(band.dc(), &t) == 0;
    UserFontScope font(band.dc(), ok);
    if (ok) {
        int cx = 0, cy = 0;
        DrwGetTextExtentFnDW(band.dc(), text, length, &cx, &cy, &t);
        H = cy;
        ok = H > 0 && (dir & 1 ? band.Make(H, L) : band.Make(L, H));
    }
    if (ok) {
        PieceSt pieces[4];
        int count = PiecesOf(item->bBarcodeType, length, m, L, pieces);
        for (int i = 0; i < count; i++) {
            const PieceSt &pc = pieces[i];
            int N = AlongOf(band.dc(), &t, text + pc.first, pc.count);
            int P = 0, p;
            if (pc.alone) {
                p = pc.endsAtBox ? pc.boxStart - N : pc.boxStart;
            } else if (pc.whole) {
                // The whole text over the bars: not limited below, so that
                // a long text is drawn with its characters closer.
                P = pc.count ? (L - N - 20 * m) / pc.count : 0;
                if (P > MAX_PITCH) P = MAX_PITCH;
                p = (L - (N + (pc.count - 1) * P)) / 2;
            } else {
                P = (pc.boxLength - N) / (pc.count - 1);
                if (P > MAX_PITCH) P = MAX_PITCH;
                p = pc.boxStart + (pc.boxLength - (pc.count - 1) * P - N) / 2;
            }
            int b = N + (pc.count - 1) * P;
            if (b < 1) b = 1;
            TextItemSt line = t;
            line.sCharPitch = (short)(P * 10);
            line.wLength = (WORD)pc.count;
            switch (dir) {
            case 0: line.sX = (short)p, line.sY = 0, line.sWidth = (short)b, line.sHeight = (short)H; break;
            case 1: line.sX = 0, line.sY = (short)(L - p - b), line.sWidth = (short)H, line.sHeight = (short)b; break;
            case 2: line.sX = (short)(L - p - b), line.sY = 0, line.sWidth = (short)b, line.sHeight = (short)H; break;
            default: line.sX = 0, line.sY = (short)p, line.sWidth = (short)H, line.sHeight = (short)b; break;
            }
            char piece[BAR_ELEMENT_BYTES + 1];
            int k = pc.count < BAR_ELEMENT_BYTES ? pc.count : BAR_ELEMENT_BYTES;
            memcpy(piece, text + pc.first, (size_t)k);
            piece[k] = '\0';
            DrwDrawLineFnSW(band.dc(), &line, piece);
        }
    }
    font.Delete();
    rate.PutBack();
    if (!ok) {
        SetDrwLastError(QVERR_CODE_FAILED);
        return -1;
    }

    // The band's place: below the bars or at the anchor, turned with the
    // item, then 4 dots further down the item.
    static const int down[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    int bw = dir & 1 ? H : L, bh = dir & 1 ? L : H;
    int bx = x, by = y;
    if (item->dwFlags & BCF_TEXT_BELOW) {
        bx += down[dir][0] * item->wBarHeight;
        by += down[dir][1] * item->wBarHeight;
    }
    if (dir == 1) by -= bh;
    else if (dir == 2) bx -= bw, by -= bh;
    else if (dir == 3) bx -= bw;
    if (item->dwFlags & BCF_REVERSE) {
        short sx, sy, sw, sh;
        if (DrwScaleByRate(bx, &sx) && DrwScaleByRate(by, &sy) && DrwScaleByRate(bw, &sw) && DrwScaleByRate(bh, &sh))
            PatBlt(dc, sx, sy, sw, sh, WHITENESS);
    }
    bx += 4 * down[dir][0];
    by += 4 * down[dir][1];
    // The band's context, its bitmap taken out of it, serves the copy.
    HBITMAP bitmap = band.Detach();
    if (!DrwCombineBlackOnWhite(dc, bitmap, bx, by, bw, bh, FALSE, band.dc())) return -1;
    return H + 4;
}
