// The five exported makers: the item's sizes checked, the symbol made from
// the data, the picture written.
#include "rss.h"
#include "exportboundary.h"
#include "rssfile.h"
#include "rsselement.h"
#include <string.h>

namespace {

// Longest data the makers read; longer data cannot fit any form.
constexpr size_t kMaxData = 256;
// The labeller's symbology code that asks RSS14FnSW for the truncated form.
constexpr BYTE kTruncatedCode = 16;
// The truncated form's least row of bars, in modules.
constexpr int kTruncatedRow = 13;

// The 13 digits a fixed form encodes: the data as they are, or 14 digits
// whose last is the item number's right check digit, either of them after
// "(01)"; false for anything else.
bool ItemDigits(const std::string &data, std::string *digits)
{
    std::string d = data.compare(0, 4, "(01)") == 0 ? data.substr(4) : data;
    for (char c : d)
        if (c < '0' || c > '9') return false;
    if (d.size() == 14) {
        int sum = 0;
        for (int i = 0; i < 13; i++) sum += (d[12 - i] - '0') * (i % 2 == 0 ? 3 : 1);
        if ((10 - sum % 10) % 10 != d[13] - '0') return false;
        d.resize(13);
    }
    if (d.size() != 13) return false;
    *digits = d;
    return true;
}

short Make(rss::Form form, const BarcodeItemSt *item, const char *path, short kind, const char *data,
           bool truncated = false)
{
    if (!item || !path || !data || kind != RSS_PICTURE_BMP) return RSS_FAILED;
    int module = item->sDataBarParam1, rowHeight = item->sDataBarParam2;
    if (module < 1 || module > RSS_MAX_MODULE || rowHeight < 0) return RSS_BAD_SIZE;
    size_t n = strnlen(data, kMaxData + 1);
    if (n > kMaxData) return form == rss::FORM_EXPANDED ? RSS_OUT_OF_RANGE : RSS_BAD_DATA;

    std::vector<rss::Row> rows;
    std::string text(data, n);
    int r;
    if (form == rss::FORM_EXPANDED) {
        int segments = item->wDataBarSegments;
        if (segments < 2 || segments > 22 || segments % 2) segments = 0;
        // Data starting with '(' names its identifiers in parentheses.
        std::string elements;
        if (text[0] == '(' && !rss::ElementString(text.c_str(), &elements)) return RSS_BAD_DATA;
        r = rss::MakeExpanded(text[0] == '(' ? elements : text, segments, &rows);
    } else {
        std::string digits;
        // Digits of another shape go on to the form, which refuses them.
        r = rss::MakeFixed(form, ItemDigits(text, &digits) ? digits : text, &rows);
    }
    if (r != RSS_OK) return (short)r;
    if (truncated) rows[0].height = kTruncatedRow;
    if (form == rss::FORM_STACKED) rowHeight = 0;  // its rows keep their 5 and 7 modules
    return (short)rss::WritePicture(path, rows, module, rowHeight);
}

}  // namespace

extern "C" {

RSS_API short WINAPI RSS14FnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
try {
    return Make(rss::FORM_OMNI, item, path, kind, data, item && item->bBarcodeType == kTruncatedCode);
} catch (...) {
    return ExportFailed<short>(RSS_FAILED);
}

RSS_API short WINAPI RSS14SFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
try {
    return Make(rss::FORM_STACKED, item, path, kind, data);
} catch (...) {
    return ExportFailed<short>(RSS_FAILED);
}

RSS_API short WINAPI RSS14SOFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
try {
    return Make(rss::FORM_STACKED_OMNI, item, path, kind, data);
} catch (...) {
    return ExportFailed<short>(RSS_FAILED);
}

RSS_API short WINAPI RSSLimFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
try {
    return Make(rss::FORM_LIMITED, item, path, kind, data);
} catch (...) {
    return ExportFailed<short>(RSS_FAILED);
}

RSS_API short WINAPI RSSExpFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
try {
    return Make(rss::FORM_EXPANDED, item, path, kind, data);
} catch (...) {
    return ExportFailed<short>(RSS_FAILED);
}

}  // extern "C"
