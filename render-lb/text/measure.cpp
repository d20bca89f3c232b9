// Extents of text runs: the library's measuring seam over GDI and the open
// device font, and the widening of a run for bold, italic and style tags.
#include "textint.h"

namespace {

BOOL GdiExtent(HDC dc, const char *text, int bytes, SIZE *out)
{
    return GetTextExtentPoint32A(dc, text, bytes, out);
}

BOOL GdiMetrics(HDC dc, TEXTMETRICA *out)
{
    return GetTextMetricsA(dc, out);
}

DWORD DevSize(const BYTE *text, WORD bytes)
{
    return GetDevTextSizeFnDW(text, bytes);
}

}  // namespace

const TextMeasureSt kGdiTextMeasure = {GdiExtent, GdiMetrics, DevSize};
const TextMeasureSt *g_pTextMeasure = &kGdiTextMeasure;

DWORD DrwGetTextExtentFnDW(HDC dc, const char *text, int bytes, int *cx, int *cy, const TextItemSt *item)
{
    SIZE size = {0, 0};
    if (bytes > 0 && !g_pTextMeasure->pfnExtent(dc, text, bytes, &size)) size.cx = size.cy = 0;
    int x = size.cx, y = size.cy;
    if (item->dwFlags & TXF_BOLD) x = x * 12 / 10;
    if (item->dwFlags & TXF_ITALIC) x += btom((const BYTE *)text, (WORD)bytes, item->bCharset) * (y / 4);
    if (g_QvText.bBoldItalicTagsPresent) x = x * 12 / 10;
    *cx = x;
    *cy = y;
    return MAKELONG((WORD)x, (WORD)y);
}
