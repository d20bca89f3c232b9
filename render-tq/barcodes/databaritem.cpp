// GS1 DataBar items (codes 15-19): the data handed to the makers of Rss.dll
// and the picture they write, loaded as the item's bars.
#include "barcode.h"
#include "pictures/bmpload.h"
#include "databarpicture.h"
#include "rss.h"
#include "rsselement.h"
#include <ctype.h>
#include <string.h>
#include <new>

namespace {

DataBarMakerFn MakerOf(int type)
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

// The printer side of the picture steps: its dots, its BMP loader, and its
// trace and message numbers 11100-11103 for the maker's failures.
short DataBarDots(short hundredths) { return DecimalToDots(hundredths, 2); }

// Whether the picture of the drawing under way could not be loaded for want
// of memory: the drawing then fails as such once the picture's file is gone.
// One drawing at a time, as every call of the library.
bool s_pictureLackedMemory;

HBITMAP LoadDataBarPicture(const char *path, WORD direction)
{
    WORD failure = 0;
    HBITMAP picture = LoadBmpAsMonochrome(path, direction, 0, &failure);
    s_pictureLackedMemory = failure == DRWERR_NO_MEMORY;
    return picture;
}

void NoDataBarTempFile() { s_printd("[ERR] DrawBar - no temporary file for the DataBar picture.\n"); }

void DataBarMakerFailed(short r)
{
    s_printd("[ERR] DrawBar - DataBar maker returned %i.\n", r);
    if (r >= RSS_NOT_WRITTEN && r <= RSS_BAD_DATA) ErrorMessageFnV(GetFocus(), 11100 + (-2 - r), NULL);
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
    static const DataBarSideSt side = {DataBarDots, GetTempFileNameFnPUB, LoadDataBarPicture, NoDataBarTempFile,
                                       DataBarMakerFailed};
    s_pictureLackedMemory = false;
    HBITMAP picture = MakeDataBarBitmap(MakerOf(item->bBarcodeType), item, data.c_str(), side, w, h);
    if (!picture && s_pictureLackedMemory) throw std::bad_alloc();
    return picture;
}
