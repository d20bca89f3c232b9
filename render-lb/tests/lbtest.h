// Helpers shared by the tests of QvDrw: the settings of the host program,
// the module context for the length of a test, and the files the outside
// checks read.
#pragma once
#include <gtest/gtest.h>
#include "fonts/qvfont_internal.h"
#include "testutil.h"
#include <string>
#include <vector>

// Writes (or, with a null value, removes) a key of the settings file that
// the library reads.
inline void SetSetting(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
}
inline void SetSystemData(const char *key, const char *value)
{
    SetSetting("System Data", key, value);
}

// Head density and display rate for the length of a test, restored after.
class ContextScope {
public:
    ContextScope(WORD density, double rate) : saved_(g_QvDrw)
    {
        SetHeadDpmFnV(density);
        SetDispRateFnV(rate);
    }
    ~ContextScope() { g_QvDrw = saved_; }

private:
    QvDrwContextSt saved_;
};

// Bytes as upper-case hex without blanks ("-" for none), as the outside
// checks read them.
inline std::string HexOf(const std::string &s)
{
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X", c);
        h += b;
    }
    return h.empty() ? "-" : h;
}

// The 2-D code maker bound to the library linked into the test program:
// qr3.dll copied beside the program, where the library looks for it, and
// loaded; released at the end.
class LinkedMaker {
public:
    LinkedMaker()
    {
        CopyFileA((SuiteBinFolder() + "qr3.dll").c_str(), (ProgramFolder() + "qr3.dll").c_str(), FALSE);
        ready = LoadQRMakerDLL() == 1;
    }
    ~LinkedMaker()
    {
        if (ready) UnLoadQRMakerDLL();
    }
    bool ready = false;
};

// A white text item "ABC" at (20, 20): drawn before another item, it leaves
// white as the label context's text colour.
inline TextItemSt WhiteTextItem()
{
    TextItemSt white = {};
    strcpy(white.szFaceName, "IPAGothic");
    white.wSize = 100;
    white.wWidthPercent = white.wHeightPercent = 100;
    white.wLength = 3;
    white.bCharset = SHIFTJIS_CHARSET;
    white.dwColor = RGB(255, 255, 255);
    white.sX = 20;
    white.sY = 20;
    return white;
}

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
    int width() const { return w_; }
    int height() const { return h_; }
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
    void SetInk(int x, int y) { bits_[y * stride_ + x / 8] &= (BYTE) ~(0x80 >> (x % 8)); }
    // Every row of dots as it lies in the bitmap, the top row first.
    std::string Rows() const
    {
        GdiFlush();
        return std::string((const char *)bits_, (size_t)stride_ * h_);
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

// A 32-bit colour DIB section, white: for the colours of outlines and
// patterns, and for the items a colour label takes as pictures.
class ColourCanvas {
public:
    ColourCanvas(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, (void **)&bits_, nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
        GdiFlush();
    }
    ~ColourCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        DWORD v = bits_[y * w_ + x];
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    int Count(COLORREF c) const
    {
        int n = 0;
        for (int y = 0; y < h_; y++)
            for (int x = 0; x < w_; x++) n += At(x, y) == c;
        return n;
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    DWORD *bits_ = nullptr;
};

// A white monochrome device bitmap in a memory DC (white at 1), black text
// on it, as the print engine's label canvases are. ReadInto copies its dots
// into a MonoCanvas of the same size to be looked at.
class DeviceMonoCanvas {
public:
    DeviceMonoCanvas(int width, int height) : w_(width), h_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateBitmap(width, height, 1, 1, nullptr);
        old_ = SelectObject(dc_, bmp_);
        PatBlt(dc_, 0, 0, w_, h_, WHITENESS);
        SetTextColor(dc_, RGB(0, 0, 0));
        SetBkColor(dc_, RGB(255, 255, 255));
    }
    ~DeviceMonoCanvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The rows as GetBitmapBits gives them (whole 16-bit words, top first).
    bool ReadInto(MonoCanvas *view) const
    {
        GdiFlush();
        const int stride = (w_ + 15) / 16 * 2;
        std::vector<BYTE> rows((size_t)stride * h_);
        if (view->width() != w_ || view->height() != h_ ||
            GetBitmapBits(bmp_, (LONG)rows.size(), rows.data()) != (LONG)rows.size())
            return false;
        view->Clear();
        for (int y = 0; y < h_; y++)
            for (int x = 0; x < w_; x++)
                if (!((rows[(size_t)y * stride + x / 8] >> (7 - x % 8)) & 1)) view->SetInk(x, y);
        return true;
    }

private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
};
