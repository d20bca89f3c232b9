// A host's drawing surface for the tests: a 32-bit DIB section selected into
// a memory device context, white to begin with, read back pixel by pixel and
// saved as a BMP file for the checks that run on the Linux side.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include <cstdint>
#include <cstdio>

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(NULL);
        dib_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, (void **)&bits_, NULL, 0);
        old_ = SelectObject(dc_, dib_);
        Clear();
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteObject(dib_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void Clear()
    {
        GdiFlush();
        for (int i = 0; i < width_ * height_; i++) bits_[i] = 0xFFFFFF;
    }
    bool Black(int x, int y) const
    {
        GdiFlush();
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
        return (bits_[y * width_ + x] & 0xFFFFFF) == 0;
    }
    // Every pixel, top row first, as 0x00RRGGBB.
    std::vector<uint32_t> Pixels() const
    {
        GdiFlush();
        return std::vector<uint32_t>(bits_, bits_ + (size_t)width_ * height_);
    }
    // The smallest rectangle holding every black pixel (right and bottom
    // exclusive); empty when there is none.
    RECT InkBox() const
    {
        RECT r = {width_, height_, 0, 0};
        for (int y = 0; y < height_; y++)
            for (int x = 0; x < width_; x++)
                if (Black(x, y)) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    // Saves the canvas as an uncompressed 24-bit BMP file.
    bool SaveBmp(const std::string &path) const
    {
        GdiFlush();
        int rowBytes = (width_ * 3 + 3) & ~3;
        BITMAPFILEHEADER fh = {};
        BITMAPINFOHEADER ih = {};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof ih;
        fh.bfSize = fh.bfOffBits + rowBytes * height_;
        ih.biSize = sizeof ih;
        ih.biWidth = width_;
        ih.biHeight = height_;
        ih.biPlanes = 1;
        ih.biBitCount = 24;
        std::vector<uint8_t> rows((size_t)rowBytes * height_);
        for (int y = 0; y < height_; y++)
            for (int x = 0; x < width_; x++) {
                uint32_t px = bits_[y * width_ + x];
                uint8_t *d = &rows[(size_t)(height_ - 1 - y) * rowBytes + x * 3];
                d[0] = px & 0xFF;
                d[1] = (px >> 8) & 0xFF;
                d[2] = (px >> 16) & 0xFF;
            }
        FILE *f = fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&ih, sizeof ih, 1, f) == 1 &&
                  fwrite(rows.data(), rows.size(), 1, f) == 1;
        return fclose(f) == 0 && ok;
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP dib_;
    HGDIOBJ old_;
    uint32_t *bits_ = nullptr;
};

// A two-colour drawing surface in a memory device context: a device-
// dependent bitmap (which the text code may read and write as bits) or a DIB
// section (which it draws on through GDI only).
struct MonoSurface {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    int w, h;
    MonoSurface(int width, int height, bool section) : w(width), h(height)
    {
        dc = CreateCompatibleDC(NULL);
        if (section) {
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD colours[2];
            } info = {};
            info.h = {sizeof info.h, width, -height, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
            info.colours[1] = {255, 255, 255, 0};
            void *bits = nullptr;
            bmp = CreateDIBSection(dc, (BITMAPINFO *)&info, DIB_RGB_COLORS, &bits, NULL, 0);
        } else {
            bmp = CreateBitmap(width, height, 1, 1, NULL);
        }
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    MonoSurface(const MonoSurface &) = delete;
    MonoSurface &operator=(const MonoSurface &) = delete;
    ~MonoSurface()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // The pixels, top row first, one byte each (1 white).
    std::vector<BYTE> Pixels() const
    {
        std::vector<BYTE> out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) out.push_back(GetPixel(dc, x, y) == RGB(255, 255, 255));
        return out;
    }
};
