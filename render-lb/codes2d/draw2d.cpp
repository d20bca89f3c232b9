// The three 2-D code drawers over one table of the 2-D kinds: the data
// prepared, a parameter block for the kind's maker filled, the symbol made
// into a temporary BMP file, loaded, placed by the item's direction and
// ANDed into the target. The kinds differ in the maker's entry and block,
// the rounding of the module, where the binary length is checked, how the
// drawn size is found and whether the display rate may stretch the
// picture.
#include "codes2d.h"
#include "pictures/picint.h"
#include <math.h>
#include <memory>
#include <string.h>

namespace {

// What a drawer hands its maker.
struct MakerCallSt {
    const Code2DItemSt *item;
    const std::string *data;
    int module, margin;
    int rotation;   // counter-clockwise turns as clockwise ones
    WORD dpi;
    const char *path;
};

// A zeroed block of a maker with the fields every kind has filled.
template <class Block> std::unique_ptr<Block> NewBlock(const MakerCallSt &c)
{
    std::unique_ptr<Block> b(new Block());
    b->lRotation = c.rotation;
    b->lDataLength = (int32_t)c.data->size();
    b->wResolution = c.dpi;
    b->bIncludeMode = c.item->lbl.bIncludeMode;
    memcpy(b->bData, c.data->data(), c.data->size());
    strcpy(b->szPath, c.path);
    return b;
}

// ---- The kinds' makers: each fills its block and calls its entry; the
// result is the maker's (QR3_FAILED on failure).

int MakeQrCode(const MakerCallSt &c)
{
    auto b = NewBlock<QrMakerBlock>(c);
    b->lVersion = c.item->lbl.bVersion + 1;
    b->lLevel = 3 - c.item->bErrorLevel;
    b->wCell = (uint16_t)c.module;
    b->sMargin = (int16_t)c.margin;
    b->wOption = c.item->bParamA;
    return g_QrMaker.pDrawQr(b.get());
}

int MakePdf417(const MakerCallSt &c)
{
    auto b = NewBlock<PdfMakerBlock>(c);
    const Code2DItemSt *item = c.item;
    b->lKind = (item->bPdfOptions & 0x04) ? 2 : (item->bPdfOptions & 0x10) ? 3 : 1;
    b->lLevel = item->bErrorLevel;
    b->wModule = (uint16_t)c.module;
    b->sRows = item->cParamC;
    b->wColumns = item->lbl.bVersion;
    b->wMargin = (uint8_t)c.margin;
    b->wCompaction = (uint16_t)(item->bParamB + 1);
    b->wRowHeight = (uint16_t)(item->bParamA + 1);
    return g_QrMaker.pDrawPdf(b.get());
}

int MakeDataMatrix(const MakerCallSt &c)
{
    auto b = NewBlock<DmMakerBlock>(c);
    b->lSize = c.item->lbl.bVersion;
    b->wCell = (uint16_t)c.module;
    b->sMargin = (int16_t)c.margin;
    return g_QrMaker.pDrawDataMatrix(b.get());
}

// ---- Whether the maker's entries of a kind are bound.

bool QrCodeBound() { return g_QrMaker.pDrawQr && g_QrMaker.pGetQrVersion; }
bool Pdf417Bound() { return g_QrMaker.pDrawPdf != NULL; }
bool DataMatrixBound() { return g_QrMaker.pDrawDataMatrix != NULL; }

// ---- The drawn size, unturned.

// QR Code: the square of the version the maker chose and the margin.
void SizeOfVersion(int module, int margin, const BITMAP &, bool, int *width, int *height)
{
    int version = g_QrMaker.pGetQrVersion();
    *width = *height = module * (4 * version + 17) + margin;
}

// The picture the maker drew, turned back (odd: turned a quarter).
void SizeOfPicture(int, int, const BITMAP &info, bool odd, int *width, int *height)
{
    *width = odd ? info.bmHeight : info.bmWidth;
    *height = odd ? info.bmWidth : info.bmHeight;
}

// ---- The table.

struct Code2DKindSt {
    bool (*pBound)(void);
    int (*pMake)(const MakerCallSt &call);
    BOOL (*pModuleDots)(WORD um, short *dots);   // the module from micrometres
    bool bLengthFirst;   // long binary data refused before a temporary file is named
    void (*pSize)(int module, int margin, const BITMAP &picture, bool odd, int *width, int *height);
    BOOL bTolerant;      // the display rate may stretch the picture
};

enum Code2DKind { KIND_QR, KIND_PDF, KIND_DM };

const Code2DKindSt kKinds[] = {
    /* KIND_QR */ {QrCodeBound, MakeQrCode, DrwMicronsToDotsUp, true, SizeOfVersion, TRUE},
    /* KIND_PDF */ {Pdf417Bound, MakePdf417, DrwMicronsToDotsNearest, true, SizeOfPicture, TRUE},
    /* KIND_DM */ {DataMatrixBound, MakeDataMatrix, DrwMicronsToDotsNearest, false, SizeOfPicture, FALSE},
};

// A picture of another size than its place, stretched into it (scaled by
// the display rate when it asks for that).
BOOL StretchIntoPlace(HDC target, HBITMAP picture, int pw, int ph, const RECT &place, BOOL tolerant)
{
    short x = (short)place.left, y = (short)place.top;
    short w = (short)(place.right - place.left), h = (short)(place.bottom - place.top);
    if (DrwRateStretches(tolerant) && !(DrwScaleByRate(place.left, &x) && DrwScaleByRate(place.top, &y) &&
                                        DrwScaleByRate(w, &w) && DrwScaleByRate(h, &h)))
        return FALSE;
    HDC mem = CreateCompatibleDC(target);
    if (!mem) return FALSE;
    HGDIOBJ old = SelectObject(mem, picture);
    // Black on white whatever colours an earlier item left on the target.
    const COLORREF text = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF back = SetBkColor(target, RGB(255, 255, 255));
    BOOL ok = w == 0 || h == 0 || StretchBlt(target, x, y, w, h, mem, 0, 0, pw, ph, SRCAND);
    if (text != CLR_INVALID) SetTextColor(target, text);
    if (back != CLR_INVALID) SetBkColor(target, back);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

// A 1-bit symbol of black and white entries as a monochrome device bitmap
// (white at 1), its rows taken from the file's: the same dots a blit of the
// symbol loaded as a picture leaves in a monochrome label, since that blit
// keeps white white and makes every other colour black. Null for a table
// with any other colour, or when the bitmap cannot be made; a failed
// allocation throws.
HBITMAP MonoBitmapOfRows(const BmpViewSt &view)
{
    if (view.ih.biBitCount != 1 || view.ih.biCompression != BI_RGB || view.colours < 2) return NULL;
    BYTE whiteAt[2];
    for (int k = 0; k < 2; k++) {
        const BYTE *e = view.table + k * sizeof(RGBQUAD);
        const bool white = e[0] == 255 && e[1] == 255 && e[2] == 255, black = !e[0] && !e[1] && !e[2];
        if (!white && !black) return NULL;
        whiteAt[k] = white ? 0xFF : 0x00;
    }
    const int width = view.ih.biWidth, height = view.ih.biHeight;
    const size_t stride = ((size_t)width + 15) / 16 * 2;
    std::vector<BYTE> rows(stride * (size_t)height);
    for (int y = 0; y < height; y++) {
        const BYTE *from = view.pixels + (size_t)(height - 1 - y) * view.rowBytes;
        BYTE *to = &rows[stride * (size_t)y];
        for (size_t k = 0; k < stride; k++) to[k] = (BYTE)((from[k] & whiteAt[1]) | (~from[k] & whiteAt[0]));
    }
    return CreateBitmap(width, height, 1, 1, rows.data());
}

short Fail(void)
{
    SetDrwLastError(QVERR_CODE_FAILED);
    return -1;
}

short Draw2DCode(const Code2DKindSt &kind, HDC dc, Code2DItemSt *item, const BYTE *data)
{
    if (!kind.pBound()) return -1;
    if (!dc || !item) return Fail();
    std::string prepared;
    if (!DrwPrepare2DData(item, data, &prepared) || prepared.empty()) return Fail();

    short x, y, module;
    if (!DrwDmm2DotChecked(item->sX, 1, &x) || !DrwDmm2DotChecked(item->sY, 1, &y)) return Fail();
    item->sX = x;
    item->sY = y;
    item->sWidth = item->sHeight = 0;
    if (!kind.pModuleDots(item->wCellWidth, &module)) return Fail();
    if (module < 1) module = 1;
    // A negative quiet zone counts as none, for the maker and the size alike.
    int margin = item->lbl.cMargin > 0 ? item->lbl.cMargin : 0;
    bool binary = item->lbl.bIncludeMode == QR3_INCLUDE_BINARY || item->lbl.bIncludeMode == QR3_INCLUDE_MIXED;
    bool tooLong = binary && prepared.size() > QR3_BINARY_LIMIT;
    if (tooLong && kind.bLengthFirst) return Fail();

    SymbolFile symbolFile;
    if (!symbolFile.Reserve()) return Fail();
    const char *path = symbolFile.Path();
    MakerCallSt call = {item, &prepared, module, margin, (4 - (item->wDirection & 3)) % 4, DrwDpiFromDensityFnUW(),
                        path};
    if (tooLong || kind.pMake(call) == QR3_FAILED) return Fail();

    // A 1-bit symbol the size of its place ANDed into a 1-bit label from the
    // maker's rows: into a DIB section straight, into a monochrome device
    // bitmap (the print engine's canvas) as a device bitmap made of them;
    // any other symbol or target through the symbol loaded as a picture.
    std::vector<BYTE> file;
    BmpViewSt view;
    const bool oneBitDib = DrwDrawsIntoOneBitDib(dc) != FALSE;
    const bool rows = (oneBitDib || DrwDrawsIntoMonoBitmap(dc)) && DrwReadWholeFile(path, &file) &&
                      DrwCheckBmp(file.data(), file.size(), &view) == 0 && view.ih.biBitCount == 1 &&
                      view.ih.biCompression == BI_RGB;
    HBITMAP picture = rows ? NULL : DrwLoadColourImageFnHB(path, 0, 0);
    if (!rows && !picture) return Fail();
    BITMAP info = {};
    if (rows) info.bmWidth = view.ih.biWidth, info.bmHeight = view.ih.biHeight;
    else GetObject(picture, sizeof info, &info);
    int direction = item->wDirection & 3;
    bool odd = direction & 1;
    int width, height;   // unturned
    kind.pSize(module, margin, info, odd, &width, &height);
    RECT place;
    BOOL ok = width > 0 && height > 0 && DrwTurnedRect(x, y, width, height, direction, &place);
    if (ok) {
        int pw = place.right - place.left, ph = place.bottom - place.top;
        const bool sameSize = info.bmWidth == pw && info.bmHeight == ph;
        HBITMAP symbol = rows && sameSize && !oneBitDib && !DrwRateStretches(kind.bTolerant)
                             ? MonoBitmapOfRows(view)
                             : NULL;
        if (symbol) {
            ok = DrwCombineBlackOnWhite(dc, symbol, place.left, place.top, pw, ph, kind.bTolerant);
            DeleteObject(symbol);
            if (ok) g_DrwRowPaths.lSymbolRows++;
        } else if (rows && sameSize && oneBitDib && !DrwRateStretches(kind.bTolerant)) {
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD colours[2];
            } header = {};
            header.h = view.ih;
            memcpy(header.colours, view.table, (view.colours < 2 ? view.colours : 2) * sizeof(RGBQUAD));
            ok = StretchDIBits(dc, place.left, place.top, pw, ph, 0, 0, pw, ph, view.pixels,
                               (const BITMAPINFO *)&header, DIB_RGB_COLORS, SRCAND) != 0;
            if (ok) g_DrwRowPaths.lSymbolRows++;
        } else {
            if (rows) picture = DrwLoadColourImageFnHB(path, 0, 0);
            ok = picture &&
                 (sameSize ? DrwCombineBlackOnWhite(dc, picture, place.left, place.top, pw, ph, kind.bTolerant)
                           : StretchIntoPlace(dc, picture, info.bmWidth, info.bmHeight, place, kind.bTolerant));
        }
    }
    if (picture) DeleteObject(picture);
    if (!ok || !DrwReturnExtent(x, y, width, height, direction, &item->sX, &item->sY, &item->sWidth,
                                &item->sHeight))
        return Fail();
    return 0;
}

}  // namespace

WORD DrwDpiFromDensityFnUW(void)
{
    // Dots per 10 mm; the small bias keeps 11.8 from becoming 117.99...
    int d = (int)(g_QvDrw.dHeadDpm * 10 + 1e-6);
    if (d == 118) return 299;
    if (d == 235) return 598;
    double dpi = d * 2.54;
    return dpi > 0 && dpi < 65536 ? (WORD)dpi : 0;
}

QVDRW_API short WINAPI DrawQrCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data)
try {
    return Draw2DCode(kKinds[KIND_QR], dc, item, data);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}

QVDRW_API short WINAPI DrawPdfCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data)
try {
    return Draw2DCode(kKinds[KIND_PDF], dc, item, data);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}

QVDRW_API short WINAPI DrawDataMatrixFnSW(HDC dc, Code2DItemSt *item, const BYTE *data, int)
try {
    return Draw2DCode(kKinds[KIND_DM], dc, item, data);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
