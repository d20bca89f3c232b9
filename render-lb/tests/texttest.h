// Helpers of the text item tests: fixed metrics in place of GDI's, text
// records, and the line lists the layout produces.
#pragma once
#include "lbtest.h"
#include "text/textint.h"
#include <string>
#include <vector>

// While alive, the layout measures with fixed metrics and records the units
// it outputs instead of drawing them: a byte is the selected font's width
// wide, or half its height for a font of no width (10 dots when no font of
// a height is selected), 'W' one and a half times that, and every run is as
// high as the font. The device font measures 7 dots a byte,
// 16 high.
class FixedMetrics {
public:
    struct Unit {
        int x, y;
        std::string text;
        int height;  // of the font it was output in
    };
    FixedMetrics() : saved_(g_pTextMeasure)
    {
        g_pTextMeasure = &kFixed;
        Units().clear();
    }
    ~FixedMetrics() { g_pTextMeasure = saved_; }

    static std::vector<Unit> &Units()
    {
        static std::vector<Unit> units;
        return units;
    }
    static LOGFONTA FontOf(HDC dc)
    {
        LOGFONTA lf = {};
        HGDIOBJ font = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
        if (!font || !GetObjectA(font, sizeof lf, &lf) || lf.lfHeight == 0) lf.lfHeight = 20;
        if (lf.lfHeight < 0) lf.lfHeight = -lf.lfHeight;
        return lf;
    }
    static int FontHeight(HDC dc) { return FontOf(dc).lfHeight; }

private:
    static BOOL Extent(HDC dc, const char *text, int bytes, SIZE *out)
    {
        LOGFONTA lf = FontOf(dc);
        int w = lf.lfWidth ? lf.lfWidth : lf.lfHeight / 2;
        out->cx = 0;
        for (int i = 0; i < bytes; i++) out->cx += text[i] == 'W' ? w * 3 / 2 : w;
        out->cy = lf.lfHeight;
        return TRUE;
    }
    static BOOL Metrics(HDC dc, TEXTMETRICA *out)
    {
        *out = {};
        out->tmHeight = FontHeight(dc);
        out->tmAveCharWidth = out->tmHeight / 2;
        return TRUE;
    }
    static DWORD DevSize(const BYTE *, WORD bytes) { return MAKELONG(bytes * 7, 16); }
    static BOOL Output(HDC dc, int x, int y, const char *text, int bytes)
    {
        Units().push_back({x, y, std::string(text, bytes), FontHeight(dc)});
        return TRUE;
    }
    static constexpr TextMeasureSt kFixed = {Extent, Metrics, DevSize, Output};
    const TextMeasureSt *saved_;
};

// A text record of the face with the text's length.
inline TextItemSt TextItem(const char *face, const std::string &text, WORD charsPerLine = 0, DWORD flags = 0)
{
    TextItemSt item = {};
    strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
    item.wSize = 100;
    item.wWidthPercent = 100;
    item.wHeightPercent = 100;
    item.wCharsPerLine = charsPerLine;
    item.wLength = (WORD)text.size();
    item.dwFlags = flags;
    item.bCharset = SHIFTJIS_CHARSET;
    return item;
}

// The lines of table cut out of the stripped text.
inline std::vector<std::string> LinesOf(const char *text, const WORD *table, int count)
{
    std::vector<std::string> lines;
    for (int i = 0, at = 0; i < count; i++) {
        lines.push_back(std::string(text + at, table[i]));
        at += table[i];
    }
    return lines;
}

inline std::string Joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); i++) s += (i ? "|" : "") + lines[i];
    return s;
}

// The [System Data] DoReturn rule for the length of a test, both caches
// (the library's and the utility library's) dropped around it.
class DoReturnScope {
public:
    explicit DoReturnScope(const char *value)
    {
        SetSystemData("DoReturn", value);
        Drop();
    }
    ~DoReturnScope()
    {
        SetSystemData("DoReturn", nullptr);
        Drop();
    }
    static void Drop()
    {
        ChangeReturnCharFlagFnV();
        DoChangeDoReturn();
    }
};

// A white 1-bit DIB section in a memory DC (colour 0 black, 1 white), black
// text on it; the labeller's label bitmaps are such bitmaps.
class MonoCanvas {
public:
    MonoCanvas(int width, int height) : w_(width), h_(height), stride_((width + 31) / 32 * 4)
    {
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[2];
        } info = {};
        info.h.biSize = sizeof info.h;
        info.h.biWidth = width;
        info.h.biHeight = -height;
        info.h.biPlanes = 1;
        info.h.biBitCount = 1;
        info.colours[1] = {255, 255, 255, 0};
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, (BITMAPINFO *)&info, DIB_RGB_COLORS, (void **)&bits_, nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
        Clear();
    }
    ~MonoCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    void Clear()
    {
        PatBlt(dc_, 0, 0, w_, h_, WHITENESS);
        SetTextColor(dc_, RGB(0, 0, 0));
        SetBkColor(dc_, RGB(255, 255, 255));
        GdiFlush();
    }
    bool Ink(int x, int y) const
    {
        GdiFlush();
        return !((bits_[y * stride_ + x / 8] >> (7 - x % 8)) & 1);
    }
    int InkCount() const
    {
        int n = 0;
        for (int y = 0; y < h_; y++)
            for (int x = 0; x < w_; x++) n += Ink(x, y);
        return n;
    }
    // The smallest rectangle holding every black dot (empty: all 0).
    RECT InkBox() const
    {
        RECT r = {w_, h_, 0, 0};
        for (int y = 0; y < h_; y++)
            for (int x = 0; x < w_; x++)
                if (Ink(x, y)) {
                    r.left = x < r.left ? x : r.left;
                    r.top = y < r.top ? y : r.top;
                    r.right = x + 1 > r.right ? x + 1 : r.right;
                    r.bottom = y + 1 > r.bottom ? y + 1 : r.bottom;
                }
        if (r.right == 0) r = {0, 0, 0, 0};
        return r;
    }
    // The canvas as a 1-bit BMP file.
    bool Save(const std::string &path) const
    {
        GdiFlush();
        std::string file(14 + 40 + 8, '\0');
        BITMAPFILEHEADER fh = {};
        fh.bfType = 0x4D42;
        fh.bfOffBits = 14 + 40 + 8;
        fh.bfSize = (DWORD)(fh.bfOffBits + stride_ * h_);
        BITMAPINFOHEADER ih = {};
        ih.biSize = 40;
        ih.biWidth = w_;
        ih.biHeight = h_;
        ih.biPlanes = 1;
        ih.biBitCount = 1;
        ih.biSizeImage = (DWORD)(stride_ * h_);
        memcpy(&file[0], &fh, 14);
        memcpy(&file[14], &ih, 40);
        const BYTE colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        memcpy(&file[54], colours, 8);
        for (int y = h_ - 1; y >= 0; y--) file.append((const char *)bits_ + y * stride_, (size_t)stride_);
        return WriteBytes(path, file);
    }

private:
    int w_, h_, stride_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    BYTE *bits_ = nullptr;
};
