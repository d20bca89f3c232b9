// The human-readable text of barcodes: the data in the printer's OCR-B
// device font, in groups between the guard bars for the EAN family and
// spread over the bars for the other linear symbologies, and the text under
// or over a GS1 DataBar picture. The text is laid out in a box bitmap of its
// own and copied beside the bars; the caller places the bars by the extent
// returned.
#include "barcode.h"
#include "text/textint.h"
#include "tqdrw/textdraw.h"
#include "tqdrw/textitem.h"
#include "tqdrw/devraster.h"
#include "dibhelpers.h"
#include "pictures/dibmessages.h"
#include <string.h>

namespace {

// Contexts, bitmaps and the DIB of one text box, released on every path.
struct TextBoxWork {
    HDC screen = NULL, mem = NULL, out = NULL;
    HBITMAP bmp = NULL, outBmp = NULL;
    HGDIOBJ oldBmp = NULL, oldOutBmp = NULL;
    BOOL fontOpen = FALSE;
    HPALETTE palette = NULL;
    HGLOBAL dib = NULL;
    void *dibBlock = NULL;

    void CloseFont()
    {
        if (fontOpen) DeleteUserFontFnV(mem);
        fontOpen = FALSE;
    }
    ~TextBoxWork()
    {
        CloseFont();
        if (oldBmp) SelectObject(mem, oldBmp);
        if (bmp) DeleteObject(bmp);
        if (oldOutBmp) SelectObject(out, oldOutBmp);
        if (outBmp) DeleteObject(outBmp);
        if (out) DeleteDC(out);
        if (mem) DeleteDC(mem);
        if (screen) ReleaseDC(NULL, screen);
        if (dibBlock) GlobalUnlock(dib);
        if (dib) GlobalFree(dib);
        if (palette) DeleteObject(palette);
    }

    // A memory context for the box: compatible with the screen for a raster
    // printer (the box goes to it as a DIB), else with the target.
    bool Open(HDC dc, bool rasterPrinter)
    {
        if (rasterPrinter) screen = GetDC(NULL);
        mem = CreateCompatibleDC(rasterPrinter ? screen : dc);
        return mem != NULL;
    }
    // A white box bitmap of w x h selected into the memory context.
    bool Box(int w, int h)
    {
        if (w <= 0 || h <= 0) return false;
        bmp = CreateCompatibleBitmap(mem, w, h);
        if (!bmp) return false;
        oldBmp = SelectObject(mem, bmp);
        PatBlt(mem, 0, 0, w, h, WHITENESS);
        return true;
    }
    // Copies the box to (x, y) of the target: through a two-colour DIB for a
    // raster printer, one to one at display rate 1.0, else stretched by the
    // rate. False when the DIB cannot be made.
    bool CopyTo(HDC dc, bool rasterPrinter, int x, int y, int w, int h)
    {
        HDC source = mem;
        if (rasterPrinter) {
            SelectObject(mem, oldBmp);
            oldBmp = NULL;
            palette = CreateMonoPalette();
            dib = palette ? BitmapToDibFnH(bmp, palette) : NULL;
            dibBlock = dib ? GlobalLock(dib) : NULL;
            if (!dibBlock) return false;
            CloseFont();
            out = CreateCompatibleDC(dc);
            outBmp = out ? CreateCompatibleBitmap(dc, w, h) : NULL;
            if (!outBmp) return false;
            oldOutBmp = SelectObject(out, outBmp);
            PatBlt(out, 0, 0, w, h, WHITENESS);
            SetDIBitsToDevice(out, 0, 0, w, h, 0, 0, 0, h, GetDibBitsFnPUB(dibBlock, DIB_MASKS_APART),
                              (const BITMAPINFO *)dibBlock, DIB_RGB_COLORS);
            source = out;
        }
        double r = g_Drw.dDispRate;
        if (r == 1.0) BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
        else StretchBlt(dc, (int)(x * r), (int)(y * r), (int)(w * r), (int)(h * r), source, 0, 0, w, h, SRCCOPY);
        return true;
    }
};

bool IsRasterPrinter(HDC dc) { return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER; }

void Whiten(HDC dc, int x, int y, int w, int h)
{
    double r = g_Drw.dDispRate;
    if (r == 1.0) PatBlt(dc, x, y, w, h, WHITENESS);
    else PatBlt(dc, (int)(x * r), (int)(y * r), (int)(w * r), (int)(h * r), WHITENESS);
}

// The box's top left on the target: from the anchor, past the bars when the
// text is below them, then to the corner the direction turns the box to.
void PlaceBox(int dir, bool below, int across, int boxW, int boxH, int *x, int *y)
{
    if (below) {
        switch (dir) {
        case 0: *y += across; break;
        case 1: *x += across; break;
        case 2: *y -= across; break;
        default: *x -= across; break;
        }
    }
    switch (dir) {
    case 1: *y -= boxH; break;
    case 2: *x -= boxW; *y -= boxH; break;
    case 3: *x -= boxW; break;
    default: break;
    }
}

int Cap8(int p) { return p > 8 ? 8 : p; }

// The group layout of the linear text inside its box: one call per group.
class LinearText {
public:
    LinearText(HDC mem, TextItemSt *item, const char *text, int length, int boxW, int boxH)
        : mem_(mem), item_(item), text_(text), length_(length), boxW_(boxW), boxH_(boxH)
    {
    }
    // Width along the text of characters [from, from + count) at pitch 0;
    // 0 when they cannot be measured.
    int Measure(int from, int count)
    {
        std::string s = Group(from, count);
        if (s.empty()) return 0;
        item_->sCharPitch = 0;
        item_->wLength = (WORD)s.size();
        DWORD size = GetStringSizeFnDW(mem_, item_, s.c_str(), FALSE);
        lastW_ = (short)LOWORD(size);
        lastH_ = (short)HIWORD(size);
        return (short)((item_->wDirection & 1) ? HIWORD(size) : LOWORD(size));
    }
    // Draws the group from start along the text with the pitch; 0 or -1.
    int Draw(int from, int count, int pitch, int start)
    {
        std::string s = Group(from, count);
        if (s.empty()) return 0;
        item_->sX = (short)start;
        item_->sY = 0;
        item_->sWidth = (short)boxW_;
        item_->sHeight = (short)boxH_;
        item_->sCharPitch = (short)pitch;
        item_->wLength = (WORD)s.size();
        return DrawLineString(mem_, item_, &s[0], NULL);
    }
    int Length() const { return length_; }
    // The extent of the last measure on the device.
    int LastW() const { return lastW_; }
    int LastH() const { return lastH_; }

private:
    // The characters of the group that the text has (a caller's own text
    // may be shorter than the symbol's).
    std::string Group(int from, int count) const
    {
        if (from >= length_ || count <= 0) return std::string();
        if (from + count > length_) count = length_ - from;
        return std::string(text_ + from, count);
    }

    HDC mem_;
    TextItemSt *item_;
    const char *text_;
    int length_;
    int boxW_, boxH_;
    int lastW_ = 0, lastH_ = 0;
};

// Lays the text out in its box by the symbology; 0 or -1 (traced).
int LayOut(int type, LinearText &t, int n, int F)
{
    switch (type) {
    case BT_EAN8:
        for (int g = 0; g < 2; g++) {
            int tw = t.Measure(4 * g, 4);
            if (!tw) {
                s_printd("[ERR] DReadCode - GetSize() failed@EAN8\n");
                return -1;
            }
            int p = Cap8((28 * n - tw) / 3);
            int x = (28 * n - 3 * p - tw) / 2 + (g ? 47 : 14) * n;
            if (t.Draw(4 * g, 4, p, x) != 0) {
                s_printd("[ERR] DReadCode - DrawLineString() failed@EAN8\n");
                return -1;
            }
        }
        return 0;
    case BT_EAN13:
    case BT_EAN13_PRICE4:
    case BT_EAN13_PRICE5: {
        if (t.Draw(0, 1, 0, 1) != 0) {
            s_printd("[ERR] DReadCode - DrawLineString() failed@EAN13\n");
            return -1;
        }
        for (int g = 0; g < 2; g++) {
            int tw = t.Measure(1 + 6 * g, 6);
            if (!tw) {
                s_printd("DReadCode - GetSize()=(%i, %i) failed @EAN13\n", t.LastW(), t.LastH());
                return -1;
            }
            int p = Cap8((42 * n - tw) / 5);
            int x = (42 * n - 5 * p - tw) / 2 + (g ? 61 : 14) * n;
            if (t.Draw(1 + 6 * g, 6, p, x) != 0) {
                s_printd("[ERR] DReadCode - DrawLineString() failed@EAN13\n");
                return -1;
            }
        }
        return 0;
    }
    case BT_UPCA: {
        // The number system and check digits stand outside the guards.
        const int from[4] = {0, 1, 6, 11}, count[4] = {1, 5, 5, 1}, start[4] = {1, 14 * n, 61 * n, 106 * n};
        for (int g = 0; g < 4; g++) {
            int p = 0;
            if (count[g] > 1) {
                int tw = t.Measure(from[g], count[g]);
                if (!tw) {
                    s_printd("[ERR] DReadCode - GetSize() failed@UPCA\n");
                    return -1;
                }
                p = Cap8((42 * n - tw) / 5);
            }
            if (t.Draw(from[g], count[g], p, start[g]) != 0) {
                s_printd("[ERR] DReadCode - DrawLineString() failed@UPCA\n");
                return -1;
            }
        }
        return 0;
    }
    default:
        break;
    }
    int L = t.Length();
    int p = Cap8((F - 20 * n) / L);
    if (t.Draw(0, L, p, (F - (L - 1) * p) / 2) != 0) {
        s_printd("DReadCode - DrawLineString() failed@OTHERS\n");
        return -1;
    }
    return 0;
}

// UPC-E: the number system "0" before the guard, the six digits, and the
// check digit after the guard.
int LayOutUpcE(HDC mem, TextItemSt *item, const char *text, int length, int boxW, int boxH, int n)
{
    static const char zero[] = "0";
    LinearText system(mem, item, zero, 1, boxW, boxH);
    if (system.Draw(0, 1, 0, 1) != 0) {
        s_printd("[ERR] DReadCode - DrawLineString() failed@UPCE\n");
        return -1;
    }
    LinearText t(mem, item, text, length, boxW, boxH);
    int tw = t.Measure(0, 6);
    if (!tw) {
        s_printd("DReadCode - GetSize() failed@UPCE\n");
        return -1;
    }
    int p = Cap8((42 * n - tw) / 5);
    if (t.Draw(0, 6, p, 14 * n) != 0 || t.Draw(6, 1, 0, 62 * n) != 0) {
        s_printd("[ERR] DReadCode - DrawLineString() failed@UPCE\n");
        return -1;
    }
    return 0;
}

}  // namespace

int DrawBarcodeText(HDC dc, BarcodeItemSt *item, const char *text, int length, WORD printerType, int x, int y,
                    int w, int h)
{
    int type = item->bBarcodeType;
    if (type >= BT_DATABAR && type <= BT_DATABAR_EXPANDED)
        return DrawDataBarText(dc, item, text, length, x, y, w, h);
    if (type == BT_POST) {
        s_printd("DReadCode - BT_POST, exits.\n");
        return 0;
    }
    bool below = item->dwFlags & BCF_TEXT_BELOW;
    if (!below && !(item->dwFlags & BCF_TEXT_ABOVE)) return 0;
    if (!text || length <= 0) return 0;
    std::string shown(text, length);
    s_printd("DrawReadCode(\"%s\")...\n", shown.c_str());

    int dir = item->wDirection & 3;
    bool sideways = dir & 1;
    bool raster = IsRasterPrinter(dc);
    TextBoxWork work;
    if (!work.Open(dc, raster)) return -1;

    TextItemSt ti = {};
    strcpy(ti.szFaceName, "OCRB-Standard  8");
    ti.wSize = 80;
    ti.wDirection = (WORD)dir;
    ti.wWidthPercent = 100;
    ti.wHeightPercent = 100;
    ti.wLength = (WORD)length;
    short pt = (short)printerType;
    if (CreateUserFontFnSW(work.mem, &ti, &pt, FALSE) != 0) {
        s_printd("DReadCode - CreateUserFont() failed\n");
        return -1;
    }
    work.fontOpen = TRUE;
    DWORD size = GetStringSizeFnDW(work.mem, &ti, shown.c_str(), FALSE);
    int tw = (short)LOWORD(size), th = (short)HIWORD(size);
    if (tw == 0 || th == 0) {
        s_printd("DReadCode - GetSize()=(%i, %i) failed@1\n", tw, th);
        return -1;
    }
    // The box runs along the symbol and is as deep as the text.
    int symbolLength = sideways ? h : w;
    int boxW = sideways ? tw : w, boxH = sideways ? h : th;
    int F = symbolLength - (sideways ? th : tw);
    if (!work.Box(boxW, boxH)) return -1;

    int n = item->wNarrowWidth;
    int r;
    if (type == BT_UPCE) {
        r = LayOutUpcE(work.mem, &ti, shown.c_str(), length, boxW, boxH, n);
    } else {
        LinearText t(work.mem, &ti, shown.c_str(), length, boxW, boxH);
        r = LayOut(type, t, n, F);
    }
    if (r != 0) return -1;

    int bx = x, by = y;
    PlaceBox(dir, below, sideways ? w : h, boxW, boxH, &bx, &by);
    Whiten(dc, bx, by, boxW, boxH);
    // A 4-dot gap between the bars and the text.
    switch (dir) {
    case 0: by += 4; break;
    case 1: bx += 4; break;
    case 2: by -= 4; break;
    default: bx -= 4; break;
    }
    if (!work.CopyTo(dc, raster, bx, by, boxW, boxH)) {
        s_printd("DReadCode - BitmapToDib() failed\n");
        return -1;
    }
    return (sideways ? boxW : boxH) + 4;
}

int DrawDataBarText(HDC dc, BarcodeItemSt *item, const char *text, int length, int x, int y, int w, int h)
{
    bool below = item->dwFlags & BCF_TEXT_BELOW;
    if (!below && !(item->dwFlags & BCF_TEXT_ABOVE)) return 0;
    std::string shown(text ? text : "", text && length > 0 ? length : 0);
    s_printd("DrawGS1ReadCodeFnSW(\"%s\")...\n", shown.c_str());
    int L = (int)shown.size();
    if (L == 0) return 0;

    int dir = item->wDirection & 3;
    bool sideways = dir & 1;
    bool raster = IsRasterPrinter(dc);
    TextBoxWork work;
    if (!work.Open(dc, raster)) return -1;

    int type = item->bBarcodeType;
    int A = sideways ? h : w;
    int q = A / L;
    const char *face;
    int c, lineH, heightPercent = 100;
    if (q <= 22) {
        face = "OCRB-Standard 5.5";
        c = 16;
        lineH = type == BT_DATABAR_EXPANDED ? 36 : 26;
        if (type != BT_DATABAR_EXPANDED) heightPercent = 120;
    } else if (q <= 27) {
        face = "OCRB-Standard 8";
        c = 23;
        lineH = type == BT_DATABAR_EXPANDED ? 43 : 36;
    } else {
        face = "OCRB-Standard 9.5";
        c = 28;
        lineH = 43;
    }
    // Pitch rounded toward minus infinity and held within -5 and 8; a
    // single character has no gaps to share.
    int p = 0;
    if (L > 1) {
        int num = A - L * c;
        p = num / (L - 1);
        if (num % (L - 1) != 0 && num < 0) p--;
        if (p < -5) p = -5;
        if (p > 8) p = 8;
    }
    int T = L * (c + p) - p;

    TextItemSt ti = {};
    strcpy(ti.szFaceName, face);
    ti.wDirection = (WORD)dir;
    ti.wWidthPercent = 100;
    ti.wHeightPercent = (WORD)heightPercent;
    ti.sCharPitch = (short)p;
    ti.wLength = (WORD)L;
    ti.prt.wPrtType = 8;

    int boxW = T, boxH = lineH;
    bool wrap = item->dwFlags & BCF_DATABAR_WRAP;
    if (wrap) {
        int k = A / (c + p);
        if (A % (c + p) == 0) k--;
        // At least one character a line, also over a picture shorter than
        // one cell.
        if (k < 1) k = 1;
        int m = (L + k - 1) / k;
        bool oneLine = type == BT_DATABAR && (item->wNarrowWidth >= 3 || (item->bCheckMethod & 0x30) == 0);
        if (oneLine) m = 1;
        boxW = A;
        boxH = m * lineH;
        ti.prt.wPrtOptions = (WORD)((ti.prt.wPrtOptions | TXP_BOX_MODE | TXP_LAYOUT_BOX) & ~TXP_LAYOUT_LINES);
    }
    int o = A - T >= 0 ? (A - T) / 2 : 0;

    short pt = 8;
    if (CreateUserFontFnSW(work.mem, &ti, &pt, FALSE) != 0) return 0;
    work.fontOpen = TRUE;
    // The box on the device: turned for directions 1 and 3.
    int devW = sideways ? boxH : boxW, devH = sideways ? boxW : boxH;
    if (!work.Box(devW, devH)) return -1;
    ti.sWidth = (short)devW;
    ti.sHeight = (short)devH;
    ti.sX = (short)((dir == 1 || dir == 2 || dir == 3) ? devW : 0);
    ti.sY = (short)(dir == 2 ? devH : 0);
    std::string copy = shown;
    if (DrawRomanStr(work.mem, &ti, &copy[0], FALSE, FALSE) != 0) return -1;

    int bx = x, by = y;
    switch (dir) {
    case 0: bx += o; if (below) by += h; break;
    case 1: by -= o; if (below) bx += w; break;
    case 2: bx -= o; if (below) by -= h; break;
    default: by += o; if (below) bx -= w; break;
    }
    PlaceBox(dir, false, 0, devW, devH, &bx, &by);
    Whiten(dc, bx, by, devW, devH);
    if (!work.CopyTo(dc, raster, bx, by, devW, devH)) return -1;
    return boxH;
}
