// Parts of the drawing that later work supplies: the pictures of GS1
// DataBar symbols and the human-readable text under and over the bars.
// Until then they refuse, and the items that need them fail cleanly.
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
