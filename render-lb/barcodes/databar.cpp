// GS1 DataBar items (codes 15 to 20): the symbol made by the makers of
// Rss.dll into a temporary BMP file, loaded as a monochrome bitmap turned
// by the item's direction.
#include "bcint.h"
#include "databarpicture.h"
#include "pictures/picint.h"
#include "rss.h"

namespace {

DataBarMakerFn MakerOf(int type)
{
    switch (type) {
    case BT_DATABAR:
    case BT_DATABAR_ALT: return RSS14FnSW;   // the maker reads the code from the record
    case BT_DATABAR_STACKED: return RSS14SFnSW;
    case BT_DATABAR_STACKED_OMNI: return RSS14SOFnSW;
    case BT_DATABAR_LIMITED: return RSSLimFnSW;
    case BT_DATABAR_EXPANDED: return RSSExpFnSW;
    default: return nullptr;
    }
}

// The labeller side of the picture steps: its dots, its picture loader, and
// its messages QVERR_DATABAR_FIRST on for the maker's failures.
short DataBarDots(short hundredths) { return DrwDmm2DotEx(hundredths, 2); }

HBITMAP LoadDataBarPicture(const char *path, WORD direction) { return DrwLoadMonoImageFnHB(path, direction, 0, 0); }

void DataBarMakerFailed(short r)
{
    if (r <= -2 && r >= -5) ErrorMessageFnV(GetFocus(), (UINT)(QVERR_DATABAR_FIRST + (-2 - r)), NULL);
}

}  // namespace

HBITMAP DrwDataBarBitmapFnHB(BarcodeItemSt *item, const char *data)
{
    static const DataBarSideSt side = {DataBarDots, GetTempFileNameFnPUB, LoadDataBarPicture, NULL,
                                       DataBarMakerFailed};
    int w, h;
    HBITMAP picture = MakeDataBarBitmap(MakerOf(item->bBarcodeType), item, data, side, &w, &h);
    if (picture) {
        item->sWidth = (short)w;
        item->sHeight = (short)h;
    }
    return picture;
}
