// Picture files loaded in colour: BMP files read here, JPEG and GIF files
// through their decoders, each turned by the direction and made a bitmap
// compatible with the screen.
#include <string.h>
#include <memory>
#include "picint.h"
#include "qvdecoders.h"

namespace {

const DWORD LOGICAL_PALETTE_ROOM = 1014;  /* a logical palette in front of the file's bytes */

/* A decoder's packed DIB, freed when it goes. */
typedef std::unique_ptr<void, HGLOBAL(WINAPI *)(HGLOBAL)> DecodedDib;

HBITMAP Fail(WORD code)
{
    SetDrwLastError(code);
    return NULL;
}

/* A decoder's packed DIB as the bytes of a BMP file (a file header made up
 * in front), so that one path serves every kind. */
bool DibAsFile(HGLOBAL dib, std::vector<BYTE> *file)
{
    const SIZE_T size = GlobalSize(dib);
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    file->assign(sizeof(BITMAPFILEHEADER) + size, 0);
    const BYTE *p = (const BYTE *)GlobalLock(dib);
    if (!p) return false;
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = (DWORD)file->size();
    const BITMAPINFOHEADER *ih = (const BITMAPINFOHEADER *)p;
    DWORD colours = ih->biCompression == BI_BITFIELDS ? 3
                    : ih->biClrUsed                   ? ih->biClrUsed
                    : ih->biBitCount <= 8             ? 1u << ih->biBitCount
                                                      : 0;
    fh.bfOffBits = (DWORD)(sizeof fh + ih->biSize + colours * sizeof(RGBQUAD));
    memcpy(file->data(), &fh, sizeof fh);
    memcpy(file->data() + sizeof fh, p, size);
    GlobalUnlock(dib);
    return true;
}

/* The logical palette of a colour table, for the rotation of palette
 * depths; NULL when it cannot be made. */
HPALETTE PaletteOf(const BmpViewSt &v)
{
    if (v.ih.biBitCount > 8 || v.colours == 0) return NULL;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + v.colours * sizeof(PALETTEENTRY));
    LOGPALETTE *lp = (LOGPALETTE *)block.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)v.colours;
    for (DWORD i = 0; i < v.colours; i++) {
        const BYTE *e = v.table + i * sizeof(RGBQUAD);
        lp->palPalEntry[i].peRed = e[2];
        lp->palPalEntry[i].peGreen = e[1];
        lp->palPalEntry[i].peBlue = e[0];
        lp->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(lp);
}

}  // namespace

HBITMAP DrwLoadColourImageFnHB(const char *path, WORD direction, WORD flags)
{
    std::vector<BYTE> file;
    if (!DrwReadWholeFile(path, &file) || file.size() < sizeof(BITMAPFILEHEADER)) return Fail(QVERR_FILE_OPEN);
    if (file[0] == 0xFF && file[1] == 0xD8) {
        DecodedDib dib(ReadJPEGFile(path), GlobalFree);
        if (!dib || !DibAsFile(dib.get(), &file)) return Fail(QVERR_JPEG);
    } else if (memcmp(file.data(), "GIF8", 4) == 0) {
        DecodedDib dib(LoadGifImageMemFnHB(path, direction, flags), GlobalFree);
        if (!dib || !DibAsFile(dib.get(), &file)) return Fail(QVERR_GIF);
    } else if (file[0] != 'B' || file[1] != 'M') {
        return Fail(QVERR_NOT_BMP);
    }
    if (file.size() > 0x7FFFFFFF - LOGICAL_PALETTE_ROOM) return Fail(QVERR_NO_MEMORY);
    BmpViewSt v;
    if (WORD code = DrwCheckBmp(file.data(), file.size(), &v)) return Fail(code);

    /* The information header and colour table as CreateDIBitmap takes
     * them, with the size of the picture after the turn. */
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + v.colours * sizeof(RGBQUAD));
    memcpy(info.data(), &v.ih, sizeof v.ih);
    if (v.colours) memcpy(info.data() + sizeof v.ih, v.table, v.colours * sizeof(RGBQUAD));
    BITMAPINFOHEADER *ih = (BITMAPINFOHEADER *)info.data();
    ih->biSizeImage = 0;

    const BYTE *pixels = v.pixels;
    BYTE *turned = NULL;
    direction &= 3;
    if (direction) {
        HPALETTE palette = PaletteOf(v);
        if (v.ih.biBitCount <= 8 && !palette) return Fail(QVERR_NO_MEMORY);
        int tw = 0, th = 0;
        BOOL ok = DrwTurnDibPixels(v.pixels, v.ih.biWidth, v.ih.biHeight, v.ih.biBitCount, palette, direction,
                                   &turned, &tw, &th);
        if (palette) DeleteObject(palette);
        /* A picture left unturned would be drawn wrongly: a failed turn
         * fails the load. */
        if (!ok) return Fail(QVERR_NO_MEMORY);
        ih->biWidth = tw;
        ih->biHeight = th;
        pixels = turned;
    }
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = screen ? CreateDIBitmap(screen, ih, CBM_INIT, pixels, (const BITMAPINFO *)info.data(),
                                             DIB_RGB_COLORS)
                            : NULL;
    if (screen) ReleaseDC(NULL, screen);
    DrwFreeTurnedPixels(turned);
    if (!bitmap) return Fail(QVERR_NO_MEMORY);
    return bitmap;
}

QVDRW_API HBITMAP WINAPI DrwLoadImageFileFnHB(const char *path, WORD direction, WORD flags)
try {
    return DrwLoadColourImageFnHB(path, direction, flags);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<HBITMAP>(NULL);
}
