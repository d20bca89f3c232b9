// The three 2-D code drawers: the data prepared, a parameter block for the
// maker filled, the symbol made into a temporary BMP file, loaded, placed
// by the item's direction and ANDed into the target. They differ in the
// maker's entry, the rounding of the module, the block, where the binary
// length is checked and how the drawn size is found.
#include "codes2d.h"
#include <math.h>
#include <memory>
#include <stdlib.h>
#include <string.h>

namespace {

enum Code2DKind { KIND_QR, KIND_PDF, KIND_DM };

struct FreeBlock {
    void operator()(void *p) const { free(p); }
};

// Fills the maker's block of the kind and calls the maker; the result is
// the maker's (QR3_FAILED on failure).
int CallMaker(Code2DKind kind, const Code2DItemSt *item, const std::string &data, int module, int margin,
              const char *path)
{
    int rotation = (4 - (item->wDirection & 3)) % 4;   // counter-clockwise turns as clockwise ones
    WORD dpi = DrwDpiFromDensityFnUW();
    size_t size = kind == KIND_QR ? sizeof(QrMakerBlock) : kind == KIND_PDF ? sizeof(PdfMakerBlock)
                                                                              : sizeof(DmMakerBlock);
    std::unique_ptr<void, FreeBlock> memory(calloc(1, size));
    if (!memory) return QR3_FAILED;
    switch (kind) {
    case KIND_QR: {
        QrMakerBlock *b = (QrMakerBlock *)memory.get();
        b->lVersion = item->lbl.bVersion + 1;
        b->lRotation = rotation;
        b->lLevel = 3 - item->bErrorLevel;
        b->lDataLength = (int32_t)data.size();
        b->wResolution = dpi;
        b->wCell = (uint16_t)module;
        b->sMargin = (int16_t)margin;
        b->wOption = item->bParamA;
        b->bIncludeMode = item->lbl.bIncludeMode;
        memcpy(b->bData, data.data(), data.size());
        strcpy(b->szPath, path);
        return g_QrMaker.pDrawQr(b);
    }
    case KIND_PDF: {
        PdfMakerBlock *b = (PdfMakerBlock *)memory.get();
        b->lKind = (item->bPdfOptions & 0x04) ? 2 : (item->bPdfOptions & 0x10) ? 3 : 1;
        b->lRotation = rotation;
        b->lLevel = item->bErrorLevel;
        b->lDataLength = (int32_t)data.size();
        b->wResolution = dpi;
        b->wModule = (uint16_t)module;
        b->sRows = item->cParamC;
        b->wColumns = item->lbl.bVersion;
        b->wMargin = (uint8_t)margin;
        b->wCompaction = (uint16_t)(item->bParamB + 1);
        b->wRowHeight = (uint16_t)(item->bParamA + 1);
        b->bIncludeMode = item->lbl.bIncludeMode;
        memcpy(b->bData, data.data(), data.size());
        strcpy(b->szPath, path);
        return g_QrMaker.pDrawPdf(b);
    }
    default: {
        DmMakerBlock *b = (DmMakerBlock *)memory.get();
        b->lSize = item->lbl.bVersion;
        b->lRotation = rotation;
        b->lDataLength = (int32_t)data.size();
        b->wResolution = dpi;
        b->wCell = (uint16_t)module;
        b->sMargin = (int16_t)margin;
        b->bIncludeMode = item->lbl.bIncludeMode;
        memcpy(b->bData, data.data(), data.size());
        strcpy(b->szPath, path);
        return g_QrMaker.pDrawDataMatrix(b);
    }
    }
}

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
    BOOL ok = w == 0 || h == 0 || StretchBlt(target, x, y, w, h, mem, 0, 0, pw, ph, SRCAND);
    SelectObject(mem, old);
    DeleteDC(mem);
    return ok;
}

bool Bound(Code2DKind kind)
{
    switch (kind) {
    case KIND_QR: return g_QrMaker.pDrawQr && g_QrMaker.pGetQrVersion;
    case KIND_PDF: return g_QrMaker.pDrawPdf != NULL;
    default: return g_QrMaker.pDrawDataMatrix != NULL;
    }
}

short Fail(void)
{
    SetDrwLastError(QVERR_CODE_FAILED);
    return -1;
}

short Draw2DCode(Code2DKind kind, HDC dc, Code2DItemSt *item, const BYTE *data)
{
    if (!Bound(kind)) return -1;
    if (!dc || !item) return Fail();
    std::string prepared;
    if (!DrwPrepare2DData(item, data, &prepared) || prepared.empty()) return Fail();

    short x, y, module;
    if (!DrwDmm2DotChecked(item->sX, 1, &x) || !DrwDmm2DotChecked(item->sY, 1, &y)) return Fail();
    item->sX = x;
    item->sY = y;
    item->sWidth = item->sHeight = 0;
    BOOL moduleOk = kind == KIND_QR ? DrwMicronsToDotsUp(item->wCellWidth, &module)
                                    : DrwMicronsToDotsNearest(item->wCellWidth, &module);
    if (!moduleOk) return Fail();
    if (module < 1) module = 1;
    // A negative quiet zone counts as none, for the maker and the size alike.
    int margin = item->lbl.cMargin > 0 ? item->lbl.cMargin : 0;
    bool binary = item->lbl.bIncludeMode == QR3_INCLUDE_BINARY || item->lbl.bIncludeMode == QR3_INCLUDE_MIXED;
    bool tooLong = binary && prepared.size() > QR3_BINARY_LIMIT;
    if (tooLong && kind != KIND_DM) return Fail();

    char path[MAX_PATH];
    if (!GetTempFileNameA(GetTempPathFnPUB(), "BMP", 0, path)) return Fail();
    if (tooLong || CallMaker(kind, item, prepared, module, margin, path) == QR3_FAILED) {
        DeleteFileA(path);
        return Fail();
    }

    HBITMAP picture = DrwLoadImageFileFnHB(path, 0, 0);
    DeleteFileA(path);
    if (!picture) return Fail();
    BITMAP info = {};
    GetObject(picture, sizeof info, &info);
    int direction = item->wDirection & 3;
    bool odd = direction & 1;
    int width, height;   // unturned
    if (kind == KIND_QR) {
        int version = g_QrMaker.pGetQrVersion();
        width = height = module * (4 * version + 17) + margin;
    } else {
        width = odd ? info.bmHeight : info.bmWidth;
        height = odd ? info.bmWidth : info.bmHeight;
    }
    RECT place;
    BOOL tolerant = kind != KIND_DM;
    BOOL ok = width > 0 && height > 0 && DrwTurnedRect(x, y, width, height, direction, &place);
    if (ok) {
        int pw = place.right - place.left, ph = place.bottom - place.top;
        ok = (info.bmWidth == pw && info.bmHeight == ph)
                 ? DrwCombineItemBitmap(dc, picture, place.left, place.top, pw, ph, tolerant)
                 : StretchIntoPlace(dc, picture, info.bmWidth, info.bmHeight, place, tolerant);
    }
    DeleteObject(picture);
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
{
    return Draw2DCode(KIND_QR, dc, item, data);
}

QVDRW_API short WINAPI DrawPdfCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data)
{
    return Draw2DCode(KIND_PDF, dc, item, data);
}

QVDRW_API short WINAPI DrawDataMatrixFnSW(HDC dc, Code2DItemSt *item, const BYTE *data, int)
{
    return Draw2DCode(KIND_DM, dc, item, data);
}
