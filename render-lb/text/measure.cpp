// Extents of text runs: the library's measuring seam over GDI and the open
// device font, and the widening of a run for bold, italic and style tags.
#include "textint.h"
#include <string.h>
#include <memory>
#include <new>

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

BOOL GdiOutput(HDC dc, int x, int y, const char *text, int bytes)
{
    return TextOutA(dc, x, y, text, bytes);
}

}  // namespace

// The measuring seam: by default it points at the GDI calls above, and the extents below call
// through g_pTextMeasure, so pointing it at another table changes how each run is measured and how
// device text is sized.
const TextMeasureSt kGdiTextMeasure = {GdiExtent, GdiMetrics, DevSize, GdiOutput};
const TextMeasureSt *g_pTextMeasure = &kGdiTextMeasure;

// A raw extent is zero when bytes is not positive or the call fails. Bold widens it by 1.2, italic
// adds a quarter of the height per btom count, and style tags widen it by 1.2 again. For example,
// 100 by 20 with a count of 5, bold and italic, gives 120 + 5 × 5 = 145. The result goes to cx and
// cy and is packed as a width in the low word and a height in the high word, each cut to 16 bits.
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

namespace {

// A font 20 units high, built from the item's face, weight, slant and charset, stays selected into
// dc for the object's lifetime and is put back and deleted when it goes. When turned, the
// escapement is the direction times 900, one step less for an at-sign face: direction 2 gives
// 1800, or 900.
struct MeasureFontSt {
    HDC dc;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    MeasureFontSt(HDC d, const TextItemSt *item, BOOL turned) : dc(d)
    {
        LOGFONTA lf = {};
        lf.lfHeight = 20;
        int direction = item->wDirection & TXD_DIRECTION_MASK;
        if (turned) lf.lfEscapement = (IsAtSignFace(item) ? direction - 1 : direction) * 900;
        lf.lfWeight = (item->dwFlags & TXF_BOLD) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (item->dwFlags & TXF_ITALIC) ? 1 : 0;
        lf.lfCharSet = item->bCharset;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = 4;
        // One byte short of the buffer is copied, so the zeroed last byte always ends the face
        // name.
        memcpy(lf.lfFaceName, item->szFaceName, sizeof lf.lfFaceName - 1);
        font = CreateFontIndirectA(&lf);
        if (font) old = SelectObject(dc, font);
    }
    ~MeasureFontSt()
    {
        if (old) SelectObject(dc, old);
        if (font) DeleteObject(font);
    }
    // The font must be created and selected, or the caller returns 0.
    BOOL ok() const { return font && old; }
};

// Extents scaled from the measurement font to the item's size.
struct ScaleSt {
    double x = 1.0, y = 1.0;
};
// The factor from the 20-unit measurement font to the item's size, across and along, stays at 1
// when the DC's own font is measured.
ScaleSt ScaleOf(const TextItemSt *item, BOOL measureFont)
{
    ScaleSt s;
    if (measureFont) {
        double base = item->wSize * g_QvDrw.dDispRate * g_QvDrw.dHeadDpm * 0.001765;
        s.x = base * item->wWidthPercent / 100.0;
        s.y = base * item->wHeightPercent / 100.0;
    }
    return s;
}

DWORD PackSize(double width, double height, const TextItemSt *item)
{
    // Sizes are truncated and held to 0..0x7FFF. An odd direction swaps them, so the high word
    // holds the width.
    int w = (int)width, h = (int)height;
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (w > 0x7FFF) w = 0x7FFF;
    if (h > 0x7FFF) h = 0x7FFF;
    if (item->wDirection & 1) return MAKELONG((WORD)h, (WORD)w);
    return MAKELONG((WORD)w, (WORD)h);
}

// Cells of a declared box: n characters a line, rows lines.
DWORD CellBox(double cw, double ch, int n, int rows, const TextItemSt *item)
{
    // The gaps between n characters take the pitch in tenths: n = 5 with pitch 20 gives 4 × 2 = 8
    // dots.
    double along = (n - 1) * item->sCharPitch * 0.1;
    double across = (double)item->sLinePitch * (rows - 1);
    if (item->dwFlags & TXF_VERTICAL) return PackSize(across + rows * cw + 0.5, along + n * ch + 0.5, item);
    // For example, cw 10, ch 20, n 5, rows 2, pitch 20 and line pitch 4 give 8 + 50 + 0.5, which
    // is 58 wide, and 4 + 40 + 0.5, which is 44 high.
    return PackSize(along + n * cw + 0.5, across + rows * ch + 0.5, item);
}

// Characters of a declared line: the count, or the length without one;
// full-width cells hold two bytes.
int DeclaredCharacters(const TextItemSt *item, BOOL fullWidth)
{
    int n = item->wCharsPerLine ? item->wCharsPerLine : item->wLength;
    // Five bytes of full-width cells make three characters.
    return fullWidth ? (n + 1) / 2 : n;
}

}  // namespace

DWORD DrwStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, int useMeasureFont, int rows)
{
    if (!dc || !item) return 0;
    // A null text or the full-width marker asks for a box of cells, which can only be measured
    // with the measurement font; a cell font is not turned.
    BOOL cell = text == nullptr || text == TEXT_FULL_WIDTH_CELL;
    if (cell && !useMeasureFont) return 0;
    std::unique_ptr<MeasureFontSt> measure;
    if (useMeasureFont) {
        measure.reset(new MeasureFontSt(dc, item, !cell));
        if (!measure->ok()) return 0;
    }
    ScaleSt scale = ScaleOf(item, useMeasureFont);
    BOOL at = IsAtSignFace(item);
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    int cx = 0, cy = 0;
    DWORD size;
    if (cell) {
        const char *sample = text == TEXT_FULL_WIDTH_CELL ? "\x8F\x41" : (vertical && !at) ? "W" : "A";
        DrwGetTextExtentFnDW(dc, sample, lstrlenA(sample), &cx, &cy, item);
        if (vertical && at) {
            int t = cx;
            cx = cy;
            cy = t;
        }
        size = CellBox(cx * scale.x, cy * scale.y, DeclaredCharacters(item, text == TEXT_FULL_WIDTH_CELL), rows, item);
    } else if (!vertical) {
        // The declared length is measured whole, short texts padded with NULs.
        int n = item->wLength;
        int len = 0;
        while (len < n && text[len]) len++;
        // A failed buffer throws, and the export wrapper turns that into 0; the unique_ptr still
        // gives back the measurement font.
        char *padded = (char *)GetTmpBufFnPV(n + 1);
        if (!padded) throw std::bad_alloc();
        memset(padded, 0, (size_t)n + 1);
        memcpy(padded, text, (size_t)len);
        DrwGetTextExtentFnDW(dc, padded, n, &cx, &cy, item);
        int chars = btom((const BYTE *)padded, (WORD)n, item->bCharset);
        FreeTmpBufFnV(padded);
        // The scaled extent is rounded, then one character pitch in tenths is added for each gap
        // between characters.
        double w = (double)(int)(cx * scale.x + 0.5) + (double)item->sCharPitch * (chars - 1) / 10;
        size = PackSize(w, (int)(cy * scale.y + 0.5), item);
    } else {
        double height = 0, width = 0;
        // Vertical text is stacked unit by unit: heights and pitches add up and the widest unit
        // sets the width. The loop stops at a unit of zero or one that runs past the length.
        for (int p = 0; p < item->wLength && text[p];) {
            int unit = getwordlength(text, p, item->bCharset);
            if (unit <= 0 || p + unit > item->wLength) break;
            DrwGetTextExtentFnDW(dc, text + p, unit, &cx, &cy, item);
            if (at) {
                int t = cx;
                cx = cy;
                cy = t;
            }
            height += cy * scale.y + item->sCharPitch / 10.0;
            if (cx * scale.x > width) width = cx * scale.x;
            p += unit;
        }
        // The pitch after the last unit is taken off.
        if (height > 0) height -= item->sCharPitch / 10.0;
        size = PackSize(width + 0.5, height + 0.5, item);
    }
    return size;
}

QVDRW_API DWORD WINAPI GetStringSizeFnDW(HDC dc, TextItemSt *item, const char *text, int useMeasureFont, int rows)
try {
    // Any exception leaves the export as ExportFailed's zero.
    return DrwStringSizeFnDW(dc, item, text, useMeasureFont, rows);
} catch (...) {
    return ExportFailed<DWORD>(0);
}

QVDRW_API DWORD WINAPI GetTQStringSizeFnDW(HDC dc, TextItemSt *item, const char *text)
try {
    (void)dc;
    if (!item) return 0;
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    BOOL bold = (item->dwFlags & TXF_BOLD) != 0;
    UINT_PTR cellKind = (UINT_PTR)text;
    // A text value of 2 or less is a cell kind, not a pointer. Kind 2 takes the cell metrics, kind
    // 1 counts full-width characters, and an out-of-range device font gives 0.
    if (cellKind <= 2) {
        int font = g_QvDevFont.nFont;
        if (font < 0 || font >= QVFONT_ROMAN_LIST_MAX) return 0;
        const DevFontMetricsSt &m = g_QvFontCat.metrics[font];
        int cw = (cellKind == 2 ? m.wCellWidth : m.wWidth) * item->wWidthPercent / 100;
        int ch = (cellKind == 2 ? m.wCellHeight : m.wHeight) * item->wHeightPercent / 100;
        if (bold) cw = cw * 11 / 10;
        int count = item->wCharsPerLine;
        // Rows round up: a length of 10 with a count of 4 gives 3.
        int rows = count ? (item->wLength + count - 1) / count : 1;
        if (rows < 1) rows = 1;
        return CellBox(cw, ch, DeclaredCharacters(item, cellKind == 1), rows, item);
    }
    int n = 0;
    while (n < item->wLength && text[n]) n++;
    double width = 0, height = 0;
    if (!vertical) {
        // A horizontal run takes the device size plus one pitch per character gap.
        DWORD s = g_pTextMeasure->pfnDevSize((const BYTE *)text, (WORD)n);
        int chars = btom((const BYTE *)text, (WORD)n, item->bCharset);
        width = LOWORD(s) + (double)item->sCharPitch * (chars - 1) / 10;
        height = HIWORD(s);
    } else {
        for (int p = 0; p < n;) {
            int unit = getwordlength(text, p, item->bCharset);
            if (unit <= 0 || p + unit > n) break;
            DWORD s = g_pTextMeasure->pfnDevSize((const BYTE *)text + p, (WORD)unit);
            height += HIWORD(s) + item->sCharPitch / 10.0;
            if (LOWORD(s) > width) width = LOWORD(s);
            p += unit;
        }
        if (height > 0) height -= item->sCharPitch / 10.0;
    }
    // Bold widens the truncated width by 1.1 after the runs are summed.
    if (bold) width = (int)width * 11 / 10;
    return PackSize(width, height, item);
} catch (...) {
    return ExportFailed<DWORD>(0);
}
