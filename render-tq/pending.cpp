// Parts of the drawing that later work supplies: the pictures of GS1
// DataBar symbols, the human-readable text under and over the bars, the
// glyph output of device fonts and the printer rasterisers. Until then they
// refuse, and the items that need them fail cleanly.
#include "barcode.h"
#include "textint.h"

HBITMAP MakeDataBarPicture(HDC, BarcodeItemSt *, const char *, int *w, int *h)
{
    *w = *h = 0;
    return NULL;
}

int DrawBarcodeText(HDC, BarcodeItemSt *, const char *, int, WORD, int, int, int, int)
{
    s_printd("DrawBarcodeText - device-font text is not available.\n");
    return -1;
}

TQDRW_API short WINAPI OutputDevTextFnV(HDC, short, short, DWORD, TextItemSt *, StrInfoSt *)
{
    s_printd("OutputDevTextFnV: not available\n");
    return -1;
}

TQDRW_API short WINAPI DrawKanjiStrFnSW(HDC, TextItemSt *, char *, short *, BOOL)
{
    s_printd("DrawKanjiStrFnSW: not available\n");
    return -1;
}

TQDRW_API short WINAPI DrawRomanStrFnSW(HDC, TextItemSt *, char *, BOOL, short *, BOOL)
{
    s_printd("DrawRomanStrFnSW: not available\n");
    return -1;
}
