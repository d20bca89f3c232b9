// PDF417 items: the kit's setup from the item, its BMP image made into a
// bitmap and copied onto the host's device context.
#include <stdio.h>
#include "code2dcommon.h"
#include "itembody.h"
#include "pdf417kit.h"

TQDRW_API short WINAPI DrawPdfCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data)
try {
    if (!item) return RefuseCode2D();
    const BYTE *p = data;
    int n = p ? TrimCode2DData(item, &p) : 0;
    // Nothing left after trimming draws nothing and returns 0, with the item's extent untouched.
    if (n <= 0) return 0;

    // The extent is cleared first, so any failure below leaves it at zero.
    item->sWidth = item->sHeight = 0;
    short x = DmmToDots(item->sX), y = DmmToDots(item->sY);
    int module = Code2DModuleDots(item->wCellWidth);
    // A module of 0 dots is raised to 1.
    if (module == 0) module = 1;

    // "n:1" sets the rows' height in modules; ":" leaves the kit's default.
    char ratio[8] = ":";
    // Only with bit 0x10 set does the row ratio come from the item.
    if (item->bPdfOptions & 0x10) snprintf(ratio, sizeof ratio, "%u:1", item->pdf.bAspectRatio);
    BYTE options = item->bPdfOptions;
    PdfKitSetup(module, item->wModuleRatio, item->bErrorLevel, item->pdf.bPdfValue33, item->pdf.bPdfValue34,
                ratio, (options >> 2) & 1, (options >> 3) & 1, options & 3, item->wDirection);
    HGLOBAL image = NULL;
    long encoded = PdfKitEncode(n, p, &image);
    // A memory failure is reported as 9001; any other failure or a missing image is reported as
    // 9005.
    if (encoded == PDFKIT_ERR_MEMORY) return Code2DWithoutMemory();
    if (encoded < 0 || !image) return RefuseCode2D();

    BYTE *file = (BYTE *)GlobalLock(image);
    if (!file) {
        GlobalFree(image);
        return RefuseCode2D();
    }
    // The image is a whole BMP file: the file header, then the info header, with the pixels at
    // bfOffBits.
    BITMAPINFO *info = (BITMAPINFO *)(file + sizeof(BITMAPFILEHEADER));
    const BITMAPFILEHEADER *fh = (const BITMAPFILEHEADER *)file;
    int w = info->bmiHeader.biWidth, h = info->bmiHeader.biHeight;
    HBITMAP bitmap = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, file + fh->bfOffBits, info, DIB_RGB_COLORS);
    // The bitmap made from the pixels no longer needs the global image, so it is released here on
    // every path.
    GlobalUnlock(image);
    GlobalFree(image);
    if (!bitmap) return RefuseCode2D();
    // The source and drawn sizes are the same, so at display rate 1 the copy is a plain BitBlt.
    BOOL ok = PlaceCode2DBitmap(dc, item, bitmap, w, h, x, y, w, h);
    DeleteObject(bitmap);
    return ok ? 0 : RefuseCode2D();
} catch (...) {
    // Any exception is reported as a memory failure and returns -1.
    return ExportFailed<short>(Code2DWithoutMemory());
}
