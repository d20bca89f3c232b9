// Windows fonts for text items: the font built in two steps (a first font
// at the item's point size gives the average character width that the
// item's scale applies to), and the printed size of a text of one or more
// lines measured in the font selected into a device context.
#include "textint.h"
#include <string.h>
#include <new>
#include <utility>

// Point size in tenths to a font height in device units: 0.1 pt is 0.0353 mm.
static const double kTenthPointMm = 0.0353;

// A scale factor held in single precision: a per cent times 0.01, rounded
// to a float in memory so that 100 % is exactly 1 whatever precision the
// arithmetic runs in.
static float Factor(WORD percent)
{
    volatile float f = percent * 0.01f;
    return f;
}

static HFONT MakeFont(int height, int width, int escapement, int weight, BOOL italic, const char *face)
{
    return CreateFontA(height, width, escapement, 0, weight, italic ? 1 : 0, 0, 0, 1, 0, 0, 2, 4, face);
}

TQDRW_API short WINAPI CreateWindowFontFnSW(HDC dc, TextItemSt *item)
try {
    if (!dc || !item) return -1;
    char face[sizeof item->szFaceName + 1] = {};
    memcpy(face, item->szFaceName, sizeof item->szFaceName);
    BOOL at = face[0] == '@';

    int height0 = (int)(item->wSize * g_Drw.dHeadDpm * kTenthPointMm);
    HFONT first = MakeFont(height0, 0, 0, FW_NORMAL, FALSE, face);
    if (!first) return -1;
    HGDIOBJ replaced = SelectObject(dc, first);
    g_UserFontResult = (INT_PTR)replaced;
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);

    // An '@' face lies on its side: its width runs along the item's height.
    float widthFactor = Factor(at ? item->wHeightPercent : item->wWidthPercent);
    float heightFactor = Factor(at ? item->wWidthPercent : item->wHeightPercent);
    int dir = item->wDirection & TXD_DIRECTION_MASK;
    HFONT final = MakeFont((int)(tm.tmHeight * heightFactor), (int)(widthFactor * tm.tmAveCharWidth),
                           (at ? dir - 1 : dir) * 900, (item->dwFlags & TXF_BOLD) ? FW_BOLD : FW_NORMAL,
                           (item->dwFlags & TXF_ITALIC) != 0, face);
    if (!final) {
        SelectObject(dc, replaced);
        DeleteObject(first);
        return -1;
    }
    SelectObject(dc, final);
    DeleteObject(first);
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI CreateWindowFontTQ3KFnSW(HDC dc, TextItemSt *item)
try {
    return CreateWindowFontFnSW(dc, item);
} catch (...) {
    return ExportFailed<short>(-1);
}

static LONG Clamp(long long v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)v;
}

// Size of one character (n = 1 or 2 bytes) in the selected font, with the
// bold and italic widening of the measuring rules in force.
static SIZE MeasureChar(HDC dc, const TextItemSt *item, const char *ch, int n)
{
    SIZE size = {0, 0};
    // A character that cannot be measured fails the measuring: a size of 0
    // would be answered as the text's.
    char *buf = (char *)GetTmpBufFnPV(n + 16);
    if (!buf) throw std::bad_alloc();
    memcpy(buf, ch, n);
    BOOL widen;
    if (g_Drw.dwFixVerNo <= 451007) {
        if (!GetTextExtentPoint32A(dc, buf, n, &size)) size.cx = 0;
        widen = TRUE;
    } else {
        if (!GetTextExtentPoint32A(dc, buf, lstrlenA(buf), &size)) size.cx = size.cy = 0;
        widen = g_Drw.nDrawVersion == 1026;
    }
    long long cx = size.cx, cy = size.cy;
    if (widen) {
        if (item->dwFlags & TXF_BOLD) cx = cx * 12 / 10;
        if (item->dwFlags & TXF_ITALIC) cx += (long long)btomLEX(buf, (WORD)n, item->bCharset) * (cy / 4);
    }
    FreeTmpBufFnV(buf);
    size.cx = Clamp(cx);
    size.cy = Clamp(cy);
    return size;
}

TQDRW_API POINT WINAPI GetStringRealSizeFnPT(HDC dc, TextItemSt *item, const char *text, short lineCount,
                                             BOOL perLine)
try {
    POINT result = {0, 0};
    if (!item || !text) return result;
    int total = item->wLength;
    char *line = (char *)GetTmpBufFnPV(total + 16);
    if (!line) throw std::bad_alloc();
    // The line given back to the pool, and the record's length put back
    // when the measuring fails part way, however the measuring ends.
    struct Held {
        char *line;
        TextItemSt *item;
        WORD length;
        bool measured;
        ~Held()
        {
            FreeTmpBufFnV(line);
            if (!measured) item->wLength = length;
        }
    } held = {line, item, item->wLength, false};

    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0, at = item->szFaceName[0] == '@';
    int cpl = item->wCharsPerLine;
    long long widest = 0, sumHeights = 0, tallest = 0, sumWidths = 0;
    int mostChars = 0;
    const char *next = text;  // the text left for the following lines
    for (int i = 0; i < lineCount; i++) {
        int length = total;
        if (cpl && perLine) {
            length = total - cpl * i;
            if (length > cpl) length = cpl;
            item->wLength = (WORD)(length > 0 ? length : 0);
        }
        // Copy the line, never past the end of the text; a line without a
        // length measures empty.
        int copied = 0;
        while (copied < length && next[copied]) copied++;
        memset(line, 0, (size_t)total + 16);
        memcpy(line, next, copied);
        next += copied;

        long long lineWidth = 0, lineHeight = 0, column = 0, columnWidth = 0;
        int chars = 0;
        for (int k = 0; k < copied;) {
            int n = (iskanjiex((BYTE)line[k], item->bCharset) && k + 1 < copied) ? 2 : 1;
            SIZE s = MeasureChar(dc, item, line + k, n);
            if (vertical) {
                if (at) std::swap(s.cx, s.cy);
                column += s.cy;
                if (s.cx > columnWidth) columnWidth = s.cx;
            } else {
                lineWidth += s.cx;
                lineHeight = s.cy;
            }
            chars++;
            k += n;
        }
        if (lineWidth > widest) widest = lineWidth;
        sumHeights += lineHeight;
        if (column > tallest) tallest = column;
        sumWidths += columnWidth;
        if (chars > mostChars) mostChars = chars;
    }

    // The pitch between characters counts only where two characters meet.
    int gaps = mostChars > 0 ? mostChars - 1 : 0;
    int lines = lineCount > 0 ? lineCount - 1 : 0;
    double x, y;
    if (vertical) {
        x = (double)sumWidths + item->sLinePitch * lines;
        y = (double)tallest + gaps * item->sCharPitch * 0.1;
    } else {
        x = (double)widest + gaps * item->sCharPitch * 0.1;
        y = (double)sumHeights + item->sLinePitch * lines;
    }
    result.x = (LONG)(x + 0.5);
    result.y = (LONG)(y + 0.5);
    if (item->wDirection & 1) std::swap(result.x, result.y);
    held.measured = true;
    return result;
} catch (...) {
    return ExportFailed<POINT>(POINT{0, 0});
}
