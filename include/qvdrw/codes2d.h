/* 2-D code items of the labeller-side renderer: QR Code, PDF417 and Data
 * Matrix, made by the outside maker qr3.dll (include/qr3.h) from QvDrw's
 * own folder while the print engine is in print mode. */
#pragma once
#include "api.h"
#include "../itembody.h"

/* Loads qr3.dll from the folder of QvDrw.dll, binds its entry points, sets
 * it up and draws three warm-up symbols; 1 ready, 0 otherwise (nothing
 * bound). Loading again first releases what an earlier load bound. */
QVDRW_API int WINAPI LoadQRMakerDLL(void);
/* Releases the maker when it has its release entry; otherwise nothing
 * happens and the maker stays bound. */
QVDRW_API void WINAPI UnLoadQRMakerDLL(void);

/* The drawers: the item's data (blank trimming with C2F_TRIM, file
 * includes ^T, ^U, ^V) made into a symbol by the maker and ANDed into dc.
 * 0, or -1 with the last error 40007 (a maker not loaded leaves the last
 * error as it was), or 40003 when memory fails; on success x, y hold the anchor and width, height the
 * signed extent in dots. */
QVDRW_API short WINAPI DrawQrCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data);
QVDRW_API short WINAPI DrawPdfCodeFnSW(HDC dc, Code2DItemSt *item, const BYTE *data);
QVDRW_API short WINAPI DrawDataMatrixFnSW(HDC dc, Code2DItemSt *item, const BYTE *data, int reserved);
