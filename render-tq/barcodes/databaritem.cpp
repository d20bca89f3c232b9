// GS1 DataBar items (codes 15-19): the data handed to the makers of Rss.dll
// and the picture they write, loaded as the item's bars.
#include "barcode.h"
#include "pictures/bmpload.h"
#include "rss.h"
#include "rsselement.h"
#include <ctype.h>
#include <string.h>

namespace {

typedef short(WINAPI *DataBarMaker)(BarcodeItemSt *, const char *, short, const char *);

DataBarMaker MakerOf(int type)
{
    switch (type) {
    case BT_DATABAR: return RSS14FnSW;
    case BT_DATABAR_STACKED: return RSS14SFnSW;
    case BT_DATABAR_STACKED_OMNI: return RSS14SOFnSW;
    case BT_DATABAR_LIMITED: return RSSLimFnSW;
    case BT_DATABAR_EXPANDED: return RSSExpFnSW;
    default: return nullptr;
    }
}

bool OnlyLettersAndDigits(const char *text)
{
    for (const char *p = text; *p; p++)
        if (*p != '(' && *p != ')' && !isalnum((unsigned char)*p)) return false;
    return true;
}

}  // namespace

bool PrepareDataBarData(int type, const char *text, std::string *out)
{
    out->clear();
    if (!text) return false;
    size_t n = strlen(text);
    if (type != BT_DATABAR_EXPANDED) {
        // The item number without its check digit: the 13 characters before
        // the last.
        if (n < 14) return false;
        out->assign(text + n - 14, 13);
        return true;
    }
    // An element string in parentheses is read field by field, so that a
    // value of variable length ends where its identifier's field does.
    if (text[0] == '(') return rss::ElementString(text, out) && !out->empty();
    for (const char *p = text; *p; p++)
        if (isalnum((unsigned char)*p)) *out += *p;
    return !out->empty() && OnlyLettersAndDigits(text);
}

HBITMAP MakeDataBarPicture(BarcodeItemSt *item, const std::string &data, int *w, int *h)
{
    *w = *h = 0;
    DataBarMaker maker = MakerOf(item->bBarcodeType);
    if (!maker) return NULL;
    item->sDataBarParam1 = DecimalToDots(item->sDataBarParam1, 2);
    item->sDataBarParam2 = DecimalToDots(item->sDataBarParam2, 2);
    item->sDataBarParam3 = DecimalToDots(item->sDataBarParam3, 2);

    char path[MAX_PATH] = "";
    if (!GetTempFileNameFnPUB(path)) {
        s_printd("[ERR] DrawBar - no temporary file for the DataBar picture.\n");
        return NULL;
    }
    short r = maker(item, path, RSS_PICTURE_BMP, data.c_str());
    HBITMAP picture = NULL;
    if (r < 0) {
        s_printd("[ERR] DrawBar - DataBar maker returned %i.\n", r);
        if (r >= RSS_NOT_WRITTEN && r <= RSS_BAD_DATA) ErrorMessageFnV(GetFocus(), 11100 + (-2 - r), NULL);
    } else {
        picture = LoadBmpAsMonochrome(path, item->wDirection, 0);
        if (picture) {
            BITMAP info = {};
            GetObject(picture, sizeof info, &info);
            *w = info.bmWidth;
            *h = info.bmHeight;
        }
    }
    DeleteFileA(path);
    return picture;
}
