// Fonts of text items: the TrueType font made from a record (a metric font
// first, then the final font from its metrics), the device font of '#'
// faces, and the tag fonts of bold, italic, raised and lowered runs.
#include "textint.h"
#include <stddef.h>
#include <string.h>
#include <vector>

namespace {

// The record's font height in dots at the display rate, before rounding.
double NominalHeight(const TextItemSt *item)
{
    return item->wSize * g_QvDrw.dDispRate * g_QvDrw.dHeadDpm * 0.0353;
}

LOGFONTA FontOf(int height, int width, int escapement, int orientation, int weight, BOOL italic, BOOL underline,
                const TextItemSt *item, BYTE pitchAndFamily)
{
    LOGFONTA lf = {};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfCharSet = item->bCharset;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = pitchAndFamily;
    memcpy(lf.lfFaceName, item->szFaceName, sizeof lf.lfFaceName - 1);
    return lf;
}

HFONT MakeFont(int height, int width, int escapement, int orientation, int weight, BOOL italic, BOOL underline,
               const TextItemSt *item, BYTE pitchAndFamily)
{
    LOGFONTA lf = FontOf(height, width, escapement, orientation, weight, italic, underline, item, pitchAndFamily);
    return CreateFontIndirectA(&lf);
}

// The metrics of metric fonts already measured. A font's metrics in pixels
// depend on its description and the resolution only where the context
// maps logical units one to one and no world transform turns them: on
// contexts of the display's kind (memory contexts included) in MM_TEXT and
// the compatible graphics mode. Memory only, no GDI object is held; the
// metrics go with the library.
struct MetricsSt {
    LOGFONTA lf;   // the face name's bytes after its end zeroed
    int dpi;
    TEXTMETRICA tm;
};
const size_t kMetricsKept = 64;
SRWLOCK s_MetricsLock = SRWLOCK_INIT;
std::vector<MetricsSt> s_Metrics;
size_t s_MetricsNext = 0;   // replaced next once full

bool SameFont(const MetricsSt &m, const LOGFONTA &lf, int dpi)
{
    return m.dpi == dpi && memcmp(&m.lf, &lf, sizeof lf) == 0;
}

}  // namespace

BOOL DrwFontMetricsFnBL(HDC dc, const LOGFONTA &font, TEXTMETRICA *tm, BOOL (*metrics)(HDC, TEXTMETRICA *))
{
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    memcpy(&lf, &font, offsetof(LOGFONTA, lfFaceName));
    strncpy(lf.lfFaceName, font.lfFaceName, sizeof lf.lfFaceName);
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = '\0';
    // Only the library's own measure gives what GDI gives.
    bool kept = metrics == kGdiTextMeasure.pfnMetrics && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY &&
                GetMapMode(dc) == MM_TEXT && GetGraphicsMode(dc) == GM_COMPATIBLE;
    int dpi = kept ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (kept) {
        bool found = false;
        AcquireSRWLockShared(&s_MetricsLock);
        for (const MetricsSt &m : s_Metrics)
            if (SameFont(m, lf, dpi)) {
                *tm = m.tm;
                found = true;
                break;
            }
        ReleaseSRWLockShared(&s_MetricsLock);
        if (found) return TRUE;
    }
    HFONT metricFont = CreateFontIndirectA(&font);
    if (!metricFont) return FALSE;
    HGDIOBJ displaced = SelectObject(dc, metricFont);
    BOOL ok = displaced && metrics(dc, tm);
    if (displaced) SelectObject(dc, displaced);
    DeleteObject(metricFont);
    if (ok && kept) {
        AcquireSRWLockExclusive(&s_MetricsLock);
        bool known = false;
        for (const MetricsSt &m : s_Metrics) known = known || SameFont(m, lf, dpi);
        if (!known) {
            MetricsSt m = {lf, dpi, *tm};
            if (s_Metrics.size() < kMetricsKept) {
                try {
                    s_Metrics.push_back(m);
                } catch (...) {
                    // Not kept: the next call measures again.
                }
            } else {
                s_Metrics[s_MetricsNext] = m;
                s_MetricsNext = (s_MetricsNext + 1) % kMetricsKept;
            }
        }
        ReleaseSRWLockExclusive(&s_MetricsLock);
    }
    return ok;
}

namespace {

int RoundedDots(double v)
{
    return (int)(v + 0.5);
}

}  // namespace

short DrwCreateGdiFontFnSW(HDC dc, const TextItemSt *item)
{
    int h0 = RoundedDots(NominalHeight(item));
    if (h0 < 1) h0 = 1;
    TEXTMETRICA tm;
    if (!DrwFontMetricsFnBL(dc, FontOf(h0, 0, 0, 0, FW_NORMAL, FALSE, FALSE, item, 4), &tm,
                            g_pTextMeasure->pfnMetrics))
        return -1;

    BOOL at = IsAtSignFace(item);
    double heightFactor = (at ? item->wWidthPercent : item->wHeightPercent) / 100.0;
    double widthFactor = (at ? item->wHeightPercent : item->wWidthPercent) / 100.0;
    int weight = (item->dwFlags & TXF_BOLD) ? FW_BOLD : FW_NORMAL;
    BOOL italic = (item->dwFlags & TXF_ITALIC) != 0;
    int direction = item->wDirection & TXD_DIRECTION_MASK;
    HFONT font;
    if (!g_QvText.bAngledCaption) {
        int height = RoundedDots(heightFactor * tm.tmHeight);
        int width = RoundedDots(widthFactor * tm.tmAveCharWidth);
        // At-sign faces stand their characters upright in a line turned a
        // quarter back.
        int escapement = (at ? direction - 1 : direction) * 900;
        font = MakeFont(height ? height : 1, width, escapement, 0, weight, italic, FALSE, item, 4);
    } else {
        int height = (int)NominalHeight(item);
        font = MakeFont(height ? height : 1, 0, g_QvText.nCaptionEscapement, g_QvText.nCaptionEscapement, weight,
                        italic, (item->dwFlags & TXF_UNDERLINE) != 0, item, 0);
    }
    if (!font) return -1;
    HGDIOBJ displaced = SelectObject(dc, font);
    if (!displaced) {
        DeleteObject(font);
        return -1;
    }
    g_QvText.hCreatedFont = font;
    g_QvText.hDisplacedFont = displaced;
    return 0;
}

QVDRW_API short WINAPI CreateUserFontFnSW(HDC dc, TextItemSt *item)
try {
    if (!dc || !item) return -1;
    if (IsDeviceFace(item)) return OpenDeviceFontFnSW(item) == 0 ? 0 : -1;
    return DrwCreateGdiFontFnSW(dc, item);
} catch (...) {
    return ExportFailed<short>(-1);
}

QVDRW_API void WINAPI DeleteUserFontFnV(HDC dc)
try {
    if (g_QvText.hCreatedFont) {
        if (dc && g_QvText.hDisplacedFont) SelectObject(dc, g_QvText.hDisplacedFont);
        DeleteObject(g_QvText.hCreatedFont);
        g_QvText.hCreatedFont = nullptr;
        g_QvText.hDisplacedFont = nullptr;
    } else {
        CloseDeviceFontFnV();
    }
} catch (...) {
    ExportFailed();
}

short DrwRemakeFont(HDC dc, TextItemSt *item)
{
    DeleteUserFontFnV(dc);
    return CreateUserFontFnSW(dc, item);
}

HFONT DrwSelectTagFontFnH(HDC dc, int index, TextItemSt item)
{
    if (!g_QvText.bTagsPresent || !g_QvText.hCreatedFont || index < 0 ||
        index + g_QvText.wLineBase >= TEXT_ATTR_WORDS)
        return nullptr;
    WORD attr = g_QvText.awAttr[index + g_QvText.wLineBase];
    TextItemSt copy = item;
    // The record's own styles win; the tags add to them.
    if (attr & TA_BOLD) copy.dwFlags |= TXF_BOLD;
    if (attr & TA_ITALIC) copy.dwFlags |= TXF_ITALIC;
    if ((attr & TA_UNDERLINE) && g_QvText.bAngledCaption) copy.dwFlags |= TXF_UNDERLINE;
    if (attr & (TA_RAISED | TA_LOWERED)) {
        copy.wSize = (WORD)(copy.wSize * 3 / 4);
        copy.wWidthPercent = (WORD)(copy.wWidthPercent * 3 / 4);
        copy.wHeightPercent = (WORD)(copy.wHeightPercent * 3 / 4);
    }
    if (copy.dwFlags == item.dwFlags && copy.wSize == item.wSize) return nullptr;

    HFONT previous = g_QvText.hCreatedFont;
    HGDIOBJ displaced = g_QvText.hDisplacedFont;
    SelectObject(dc, displaced);
    g_QvText.hCreatedFont = nullptr;
    if (DrwCreateGdiFontFnSW(dc, &copy) != 0) {
        // No tag font: the unit keeps the item's font.
        SelectObject(dc, previous);
        g_QvText.hCreatedFont = previous;
        g_QvText.hDisplacedFont = displaced;
        return nullptr;
    }
    return previous;
}

void DrwReleaseTagFont(HDC dc, HFONT previous)
{
    if (!previous) return;
    SelectObject(dc, previous);
    if (g_QvText.hCreatedFont) DeleteObject(g_QvText.hCreatedFont);
    g_QvText.hCreatedFont = previous;
}
