// GS1 DataBar items (codes 15-19): the data handed to the makers of Rss.dll
// and the picture they write, loaded as the item's bars.
#include "barcode.h"
#include "pictures/bmpload.h"
#include "rss.h"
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

// Application identifiers whose element string has a predefined length (the
// identifier included), by their first two digits; every other value ends
// with a GS byte when another identifier follows it.
int PredefinedLength(const char *ai)
{
    static const struct {
        char prefix[3];
        int length;
    } kTable[] = {
        {"00", 20}, {"01", 16}, {"02", 16}, {"03", 16}, {"04", 18}, {"11", 8},  {"12", 8},
        {"13", 8},  {"14", 8},  {"15", 8},  {"16", 8},  {"17", 8},  {"18", 8},  {"19", 8},
        {"20", 4},  {"31", 10}, {"32", 10}, {"33", 10}, {"34", 10}, {"35", 10}, {"36", 10},
        {"41", 16},
    };
    for (const auto &e : kTable)
        if (ai[0] == e.prefix[0] && ai[1] == e.prefix[1]) return e.length;
    return 0;
}

bool OnlyLettersAndDigits(const char *text)
{
    for (const char *p = text; *p; p++)
        if (*p != '(' && *p != ')' && !isalnum((unsigned char)*p)) return false;
    return true;
}

// Element string of data written as "(AI)value(AI)value...": identifiers
// of 2 to 4 digits, values of the characters a GS1 element string may hold;
// false for data of any other shape or a value of the wrong length.
bool ElementString(const char *text, std::string *out)
{
    out->clear();
    const char *p = text;
    if (*p != '(') return false;
    while (*p) {
        if (*p != '(') return false;
        const char *close = strchr(p, ')');
        if (!close || close - p - 1 < 2 || close - p - 1 > 4) return false;
        std::string ai(p + 1, close);
        for (char c : ai)
            if (c < '0' || c > '9') return false;
        const char *end = strchr(close + 1, '(');
        if (!end) end = close + 1 + strlen(close + 1);
        std::string value(close + 1, end);
        if (value.empty()) return false;
        for (char c : value)
            if (c <= ' ' || c > 'z' || strchr("#$@[\\]^`", c)) return false;
        int fixed = PredefinedLength(ai.c_str());
        if (fixed && (int)(ai.size() + value.size()) != fixed) return false;
        *out += ai;
        *out += value;
        if (!fixed && *end) *out += '\x1d';
        p = end;
    }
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
    if (text[0] == '(') return ElementString(text, out) && !out->empty();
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
