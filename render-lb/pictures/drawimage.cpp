// Picture items: the picture loaded (or the host's bitmap taken over),
// inverted if asked, and ANDed into the item's box natural, stretched,
// proportional or tiled.
#include <string.h>
#include "picint.h"
#include "itembody.h"
#include "dibhelpers.h"
#include "tqlib.h"

namespace {

/* A picture of an item is taken as 12 pixels a millimetre: raster printers
 * scale natural and tiled pictures by their density over this. */
const double PICTURE_DPM = 12.0;

/* Tiling copies the picture once a tile up to this many tiles; past it
 * the tiles are put together in a block first (DrawTiles). */
const long long TILES_ONE_BY_ONE = 1024;
/* A block of tiles spans about this many dots a side, and holds at most
 * BLOCK_MAX_DOTS. */
const int BLOCK_SIDE = 1024;
const long long BLOCK_MAX_DOTS = 4 << 20;

short Fail(WORD code)
{
    SetDrwLastError(code);
    return -1;
}

/* One copy of (part of) the bitmap into the target at display rate 1. */
struct PieceSt {
    int dx, dy, dw, dh;   /* destination in dots */
    int sx, sy, sw, sh;   /* source in the bitmap's pixels, from its top */
};

class PictureTarget {
public:
    PictureTarget(HDC target, HDC mem, HBITMAP bitmap, int bh)
        : target_(target), mem_(mem), bitmap_(bitmap), bh_(bh)
    {
        stretch_ = DrwRateStretches(FALSE) != FALSE;
        raster_ = !stretch_ && GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER;
    }
    ~PictureTarget()
    {
        if (dib_) {
            GlobalUnlock(dib_);
            GlobalFree(dib_);
        }
    }
    bool Raster() const { return raster_; }
    HDC Target() const { return target_; }
    bool Put(const PieceSt &p)
    {
        if (p.dw <= 0 || p.dh <= 0 || p.sw <= 0 || p.sh <= 0) return true;
        if (stretch_) {
            short x, y, r, b;
            if (!DrwScaleByRate(p.dx, &x) || !DrwScaleByRate(p.dy, &y) || !DrwScaleByRate(p.dx + p.dw, &r) ||
                !DrwScaleByRate(p.dy + p.dh, &b))
                return false;
            if (r == x || b == y) return true;
            return StretchBlt(target_, x, y, r - x, b - y, mem_, p.sx, p.sy, p.sw, p.sh, SRCAND) != 0;
        }
        if (raster_) {
            /* Raster printer drivers take device-independent bitmaps; their
             * rows count from the bottom. */
            if (!dib_) {
                dib_ = BitmapToDibFnH(bitmap_, NULL);
                block_ = dib_ ? GlobalLock(dib_) : NULL;
                if (!block_) return false;
            }
            return StretchDIBits(target_, p.dx, p.dy, p.dw, p.dh, p.sx, bh_ - p.sy - p.sh, p.sw, p.sh,
                                 GetDibBitsFnPUB(block_, QV_DIB_MASKS), (const BITMAPINFO *)block_, DIB_RGB_COLORS,
                                 SRCAND) != 0;
        }
        if (p.dw == p.sw && p.dh == p.sh) return BitBlt(target_, p.dx, p.dy, p.dw, p.dh, mem_, p.sx, p.sy, SRCAND) != 0;
        return StretchBlt(target_, p.dx, p.dy, p.dw, p.dh, mem_, p.sx, p.sy, p.sw, p.sh, SRCAND) != 0;
    }

private:
    HDC target_, mem_;
    HBITMAP bitmap_;
    int bh_;
    bool stretch_ = false, raster_ = false;
    HGLOBAL dib_ = NULL;
    void *block_ = NULL;
};

/* The bitmap of the item: NULL after setting the last error (an
 * unsupported depth of the monochrome path keeps it). */
HBITMAP LoadItemBitmap(const ImageItemSt *item, const BYTE *data, WORD direction)
{
    const char *path = (const char *)data;
    if (!(item->dwFlags & IMF_MONO)) return DrwLoadImageFileFnHB(path, direction, (WORD)item->dwFlags);
    if (DrwImageFileKindFnI(path) == 1)
        return LoadImageFnHB(path, direction, (WORD)item->dwFlags, item->bHalftone);
    /* JPEG and GIF pictures reach the halftones through a BMP file. */
    HBITMAP colour = DrwLoadImageFileFnHB(path, direction, (WORD)item->dwFlags);
    if (!colour) return NULL;
    char temp[MAX_PATH] = "";
    BOOL written = GetTempFileNameFnPUB(temp) && WriteBitmapFile(colour, temp, NULL, QV_DIB_MASKS);
    DeleteObject(colour);
    HBITMAP mono = NULL;
    if (written) mono = LoadImageFnHB(temp, 0, (WORD)item->dwFlags, item->bHalftone);
    else SetDrwLastError(QVERR_BMP_WRITE);
    if (temp[0]) DeleteFileA(temp);
    return mono;
}

/* Tiles needed along a side of n dots, tiles of t dots. */
long long TilesAlong(int n, int t) { return n <= 0 ? 0 : (n + t - 1) / t; }

/* Fit 6: copies of the picture side by side from the box's top-left
 * corner, the last row and column cut at the box's edges, each tile tw x
 * th dots. Few tiles are copied one by one. Many (a small picture in a
 * large box) are first put together in a block: a bitmap of the picture's
 * own format that takes the first tile and is filled by doubling what it
 * holds across and then down; the block is then ANDed into the box block
 * by block. On a memory or screen target at display rate 1 that gives the
 * same dots as copying every tile; on a raster printer and at another
 * display rate the block is scaled as a whole instead of tile by tile. */
bool DrawTiles(PictureTarget &target, HDC mem, int bw, int bh, const RECT &box, double scale)
{
    const int W = box.right - box.left, H = box.bottom - box.top;
    const int tw = (int)(bw * scale), th = (int)(bh * scale);
    if (tw <= 0 || th <= 0 || W <= 0 || H <= 0) return true;
    if (TilesAlong(W, tw) * TilesAlong(H, th) <= TILES_ONE_BY_ONE) {
        bool drawn = true;
        for (int ty = box.top; ty < box.bottom && drawn; ty += th)
            for (int tx = box.left; tx < box.right && drawn; tx += tw) {
                int dw = box.right - tx < tw ? box.right - tx : tw;
                int dh = box.bottom - ty < th ? box.bottom - ty : th;
                drawn = target.Put({tx, ty, dw, dh, 0, 0, (int)(dw / scale), (int)(dh / scale)});
            }
        return drawn;
    }
    /* Whole tiles across and down, within the box and the block's size. */
    long long across = (BLOCK_SIDE + tw - 1) / tw, down = (BLOCK_SIDE + th - 1) / th;
    int blockW = (int)(across * tw < W ? across * tw : W);
    long long most = BLOCK_MAX_DOTS / blockW / th;
    if (down > most) down = most > 0 ? most : 1;
    int blockH = (int)(down * th < H ? down * th : H);

    HDC blockDc = CreateCompatibleDC(mem);
    HBITMAP block = blockDc ? CreateCompatibleBitmap(mem, blockW, blockH) : NULL;
    HGDIOBJ old = block ? SelectObject(blockDc, block) : NULL;
    bool drawn = old != NULL;
    if (drawn) {
        const int firstW = tw < blockW ? tw : blockW, firstH = th < blockH ? th : blockH;
        if (tw == bw && th == bh) {
            drawn = BitBlt(blockDc, 0, 0, firstW, firstH, mem, 0, 0, SRCCOPY) != 0;
        } else {
            SetStretchBltMode(blockDc, BLACKONWHITE);
            drawn = StretchBlt(blockDc, 0, 0, tw, th, mem, 0, 0, bw, bh, SRCCOPY) != 0;
        }
        for (int filled = tw; drawn && filled < blockW;) {
            int n = blockW - filled < filled ? blockW - filled : filled;
            drawn = BitBlt(blockDc, filled, 0, n, firstH, blockDc, 0, 0, SRCCOPY) != 0;
            filled += n;
        }
        for (int filled = th; drawn && filled < blockH;) {
            int n = blockH - filled < filled ? blockH - filled : filled;
            drawn = BitBlt(blockDc, 0, filled, blockW, n, blockDc, 0, 0, SRCCOPY) != 0;
            filled += n;
        }
        PictureTarget blocks(target.Target(), blockDc, block, blockH);
        for (int y = box.top; drawn && y < box.bottom; y += blockH)
            for (int x = box.left; drawn && x < box.right; x += blockW) {
                int dw = box.right - x < blockW ? box.right - x : blockW;
                int dh = box.bottom - y < blockH ? box.bottom - y : blockH;
                drawn = blocks.Put({x, y, dw, dh, 0, 0, dw, dh});
            }
        SelectObject(blockDc, old);
    }
    if (block) DeleteObject(block);
    if (blockDc) DeleteDC(blockDc);
    return drawn;
}

}  // namespace

QVDRW_API short WINAPI DrawImageFnSW(HDC dc, ImageItemSt *item, const BYTE *data, int greyText)
try {
    if (!dc || !item || !data) return Fail(QVERR_FILE_OPEN);
    const WORD direction = item->wDirection & 3;
    const bool odd = direction & 1;
    const int x = DrwDmm2Dot(item->sX), y = DrwDmm2Dot(item->sY);
    int boxW = DrwDmm2Dot(item->sBoxWidth), boxH = DrwDmm2Dot(item->sBoxHeight);

    HBITMAP bitmap;
    if (data[0] == IMAGE_HANDLE_MARK) {
        /* The host's bitmap, taken over; anything else is left alone. */
        memcpy(&bitmap, data + 1, sizeof bitmap);
        if (GetObjectType(bitmap) != OBJ_BITMAP) return Fail(QVERR_FILE_OPEN);
    } else {
        bitmap = LoadItemBitmap(item, data, direction);
        if (!bitmap) return -1;
    }
    BITMAP bm;
    HDC mem = CreateCompatibleDC(NULL);
    HGDIOBJ old = mem && GetObjectA(bitmap, sizeof bm, &bm) ? SelectObject(mem, bitmap) : NULL;
    if (!old) {
        if (mem) DeleteDC(mem);
        DeleteObject(bitmap);
        return Fail(QVERR_NO_MEMORY);
    }
    const int bw = bm.bmWidth, bh = bm.bmHeight;
    if (item->dwFlags & IMF_INVERT) PatBlt(mem, 0, 0, bw, bh, DSTINVERT);

    /* The box as seen, a side of 0 taking the bitmap's own. */
    int W = odd ? boxH : boxW, H = odd ? boxW : boxH;
    if (W <= 0) W = bw;
    if (H <= 0) H = bh;
    RECT box;
    bool ok16 = DrwTurnedRect(x, y, odd ? H : W, odd ? W : H, direction, &box) &&
                 DrwReturnExtent(x, y, odd ? H : W, odd ? W : H, direction, &item->sX, &item->sY, &item->sWidth,
                                 &item->sHeight);
    if (!ok16) {
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bitmap);
        return Fail(QVERR_NO_MEMORY);
    }

    /* A monochrome picture's black dots take the text colour and its white
     * ones the background colour: black (grey for greyText) on white,
     * whatever an earlier item left on the label's context, which gets its
     * own colours back afterwards. */
    const int oldMode = SetStretchBltMode(dc, BLACKONWHITE);
    const COLORREF oldText = SetTextColor(dc, greyText ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    PictureTarget target(dc, mem, bitmap, bh);
    /* Where the anchor lies: direction 0 top-left, 1 bottom-left, 2
     * bottom-right, 3 top-right. */
    const bool fromRight = direction == 2 || direction == 3, fromBottom = direction == 1 || direction == 2;
    const double scale = target.Raster() && g_QvDrw.dHeadDpm > 0 ? g_QvDrw.dHeadDpm / PICTURE_DPM : 1.0;
    bool drawn = true;
    const DWORD fit = item->dwFlags & IMF_FIT;
    if (bw == W && bh == H) {
        drawn = target.Put({box.left, box.top, W, H, 0, 0, bw, bh});
    } else if (fit == IMF_STRETCH) {
        drawn = target.Put({box.left, box.top, W, H, 0, 0, bw, bh});
    } else if (fit == IMF_KEEP_ASPECT) {
        double sx = (double)W / bw, sy = (double)H / bh, s = sx < sy ? sx : sy;
        int dw = (int)(s * bw + 0.5), dh = (int)(s * bh + 0.5);
        drawn = target.Put({fromRight ? box.right - dw : box.left, fromBottom ? box.bottom - dh : box.top, dw, dh, 0,
                            0, bw, bh});
    } else if (fit == IMF_FIT) {
        drawn = DrawTiles(target, mem, bw, bh, box, scale);
    } else {
        /* Natural size, cut to the box at the anchor's corner; the part of
         * the picture shown is the one at that corner. */
        const int nw = (int)(bw * scale), nh = (int)(bh * scale);
        const int dw = nw < W ? nw : W, dh = nh < H ? nh : H;
        const int sw = dw == nw ? bw : (int)(dw / scale), sh = dh == nh ? bh : (int)(dh / scale);
        drawn = target.Put({fromRight ? box.right - dw : box.left, fromBottom ? box.bottom - dh : box.top, dw, dh,
                            fromRight ? bw - sw : 0, fromBottom ? bh - sh : 0, sw, sh});
    }
    SetStretchBltMode(dc, oldMode);
    if (oldText != CLR_INVALID) SetTextColor(dc, oldText);
    if (oldBack != CLR_INVALID) SetBkColor(dc, oldBack);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
    if (!drawn) return Fail(QVERR_NO_MEMORY);
    return 0;
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
