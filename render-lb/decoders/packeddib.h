/* The result of the picture decoders: a packed device-independent bitmap of
 * 24 bits (40-byte information header, then the rows bottom-up, each padded
 * to 4 bytes) in movable global memory, as a BMP file holds it after its
 * 14-byte file header. Rows are filled top row first through RowOf. */
#pragma once
#include <windows.h>
#include "picturebudget.h"

class PackedDib24 {
public:
    PackedDib24() {}
    ~PackedDib24()
    {
        if (block_) {
            GlobalUnlock(block_);
            GlobalFree(block_);
        }
    }
    /* Allocates a white picture; false when the size is not positive,
     * beyond the picture budget or memory lacks. */
    bool Create(unsigned width, unsigned height)
    {
        if (!PictureWithinBudget(width, height)) return false;
        stride_ = (width * 3 + 3) & ~3u;
        unsigned long long bytes = sizeof(BITMAPINFOHEADER) + (unsigned long long)stride_ * height;
        if (bytes > 0x7FFFFFFF) return false;
        block_ = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)bytes);
        if (!block_) return false;
        base_ = (BYTE *)GlobalLock(block_);
        if (!base_) {
            GlobalFree(block_);
            block_ = NULL;
            return false;
        }
        BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)base_;
        ZeroMemory(h, sizeof *h);
        h->biSize = sizeof *h;
        h->biWidth = (LONG)width;
        h->biHeight = (LONG)height;
        h->biPlanes = 1;
        h->biBitCount = 24;
        h->biCompression = BI_RGB;
        h->biSizeImage = stride_ * height;
        h->biXPelsPerMeter = h->biYPelsPerMeter = 11811; /* 300 per inch */
        FillMemory(base_ + sizeof *h, (SIZE_T)stride_ * height, 0xFF);
        width_ = width;
        height_ = height;
        return true;
    }
    /* Blue, green, red triples of picture row y, counted from the top. */
    BYTE *RowOf(unsigned y) { return base_ + sizeof(BITMAPINFOHEADER) + (SIZE_T)stride_ * (height_ - 1 - y); }
    /* Hands the finished block over: unlocked, no longer freed here. */
    HGLOBAL Release()
    {
        HGLOBAL b = block_;
        if (b) GlobalUnlock(b);
        block_ = NULL;
        base_ = NULL;
        return b;
    }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }

private:
    HGLOBAL block_ = NULL;
    BYTE *base_ = NULL;
    unsigned stride_ = 0, width_ = 0, height_ = 0;
};
