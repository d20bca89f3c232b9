// GS1 DataBar items (codes 15 to 20): the symbol made by the makers of
// Rss.dll into a temporary BMP file, loaded as a monochrome bitmap turned
// by the item's direction.
#include "bcint.h"
#include "rss.h"

namespace {

typedef short(WINAPI *DataBarMaker)(BarcodeItemSt *, const char *, short, const char *);

DataBarMaker MakerOf(int type)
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

}  // namespace

HBITMAP DrwDataBarBitmapFnHB(BarcodeItemSt *item, const char *data)
{
    DataBarMaker maker = MakerOf(item->bBarcodeType);
    if (!maker) return NULL;
    item->sDataBarParam3 = DrwDmm2DotEx(item->sDataBarParam3, 2);
    item->sDataBarParam2 = DrwDmm2DotEx(item->sDataBarParam2, 2);
    item->sDataBarParam1 = DrwDmm2DotEx(item->sDataBarParam1, 2);

    char path[MAX_PATH] = "";
    if (!GetTempFileNameFnPUB(path)) return NULL;
    short r = maker(item, path, RSS_PICTURE_BMP, data);
    HBITMAP picture = NULL;
    if (r < 0) {
        if (r <= -2 && r >= -5) ErrorMessageFnV(GetFocus(), (UINT)(QVERR_DATABAR_FIRST + (-2 - r)), NULL);
    } else {
        picture = LoadImageFnHB(path, item->wDirection, 0, 0);
        if (picture) {
            BITMAP info = {};
            GetObject(picture, sizeof info, &info);
            item->sWidth = (short)info.bmWidth;
            item->sHeight = (short)info.bmHeight;
        }
    }
    DeleteFileA(path);
    return picture;
}
