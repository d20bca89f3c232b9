// The five exported makers: the item's sizes checked, the symbol made from
// the data, the picture written.
#include "rss.h"
#include "rssfile.h"
#include <string.h>

namespace {

// Longest data the makers read; longer data cannot fit any form.
constexpr size_t kMaxData = 256;

// Make checks its arguments. Module size comes from sDataBarParam1 and must be 1 to
// RSS_MAX_MODULE. Row height comes from sDataBarParam2 and must not be negative. It then makes the
// rows for the form and writes them as a BMP. Every result, including the maker's own error codes,
// is returned as a short.
short Make(rss::Form form, const BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    if (!item || !path || !data || kind != RSS_PICTURE_BMP) return RSS_FAILED;
    int module = item->sDataBarParam1, rowHeight = item->sDataBarParam2;
    if (module < 1 || module > RSS_MAX_MODULE || rowHeight < 0) return RSS_BAD_SIZE;
    // strnlen reads at most kMaxData + 1 bytes, so any n above kMaxData means the data is too
    // long. The expanded form reports that as out of range; the other forms report bad data.
    size_t n = strnlen(data, kMaxData + 1);
    if (n > kMaxData) return form == rss::FORM_EXPANDED ? RSS_OUT_OF_RANGE : RSS_BAD_DATA;

    std::vector<rss::Row> rows;
    std::string text(data, n);
    int r;
    if (form == rss::FORM_EXPANDED) {
        int segments = item->wDataBarSegments;
        // An odd segment count, or one outside 2 to 22, becomes 0. MakeExpanded then puts every
        // block in a single row.
        if (segments < 2 || segments > 22 || segments % 2) segments = 0;
        r = rss::MakeExpanded(text, segments, &rows);
    } else {
        r = rss::MakeFixed(form, text, &rows);
    }
    if (r != RSS_OK) return (short)r;
    // A rowHeight of 0 never exceeds a row's least height in RowDots.
    if (form == rss::FORM_STACKED) rowHeight = 0;  // its rows keep their 5 and 7 modules
    return (short)rss::WritePicture(path, rows, module, rowHeight);
}

}  // namespace

extern "C" {

// Each exported entry only picks its form; all checks and work happen in Make.
RSS_API short WINAPI RSS14FnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    return Make(rss::FORM_OMNI, item, path, kind, data);
}

RSS_API short WINAPI RSS14SFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    return Make(rss::FORM_STACKED, item, path, kind, data);
}

RSS_API short WINAPI RSS14SOFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    return Make(rss::FORM_STACKED_OMNI, item, path, kind, data);
}

RSS_API short WINAPI RSSLimFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    return Make(rss::FORM_LIMITED, item, path, kind, data);
}

RSS_API short WINAPI RSSExpFnSW(BarcodeItemSt *item, const char *path, short kind, const char *data)
{
    return Make(rss::FORM_EXPANDED, item, path, kind, data);
}

}  // extern "C"
