// Parts of the drawing that later work supplies: the pictures of GS1
// DataBar symbols, the human-readable text under and over the bars, and the
// line drawer of device-font text items. Until then they refuse, and the
// items that need them fail cleanly.
#include "barcode.h"
#include "textint.h"

int DrawBarcodeText(HDC, BarcodeItemSt *, const char *, int, WORD, int, int, int, int)
{
    s_printd("DrawBarcodeText - device-font text is not available.\n");
    return -1;
}

TQDRW_API short WINAPI DrawLineStringExFnSW(HDC, TextItemSt *, char *, short *, StrInfoSt *)
{
    s_printd("DrawLineStringExFnSW: not available\n");
    return -1;
}
