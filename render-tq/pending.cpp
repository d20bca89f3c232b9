// Parts of the drawing that later work supplies: the pictures of GS1
// DataBar symbols. Until then they refuse, and the items that need them fail
// cleanly.
#include "barcode.h"

HBITMAP MakeDataBarPicture(HDC, BarcodeItemSt *, const char *, int *w, int *h)
{
    *w = *h = 0;
    return NULL;
}
