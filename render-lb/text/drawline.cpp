// One line of a text item: blanks, the line measured and placed in its box
// (start, centre, end, spread, expanded), then output unit by unit with
// the gaps spread over the line, tag fonts, raised and lowered positions
// and underlines.
#include "textint.h"
#include <string.h>

// Picks a direction record by the low bits of wDirection from the horizontal table, or from the
// vertical table when TXF_VERTICAL is set; vertical[d] equals horizontal[(d + 3) % 4], so a
// vertical text is its horizontal counterpart turned one step.
TextDirSt TextDirOf(const TextItemSt *item)
{
    static const TextDirSt horizontal[4] = {
        {1, 0, 0, 1, TRUE}, {0, -1, 1, 0, FALSE}, {-1, 0, 0, -1, TRUE}, {0, 1, -1, 0, FALSE}};
    static const TextDirSt vertical[4] = {
        {0, 1, -1, 0, FALSE}, {1, 0, 0, 1, TRUE}, {0, -1, 1, 0, FALSE}, {-1, 0, 0, -1, TRUE}};
    int d = item->wDirection & TXD_DIRECTION_MASK;
    return (item->dwFlags & TXF_VERTICAL) ? vertical[d] : horizontal[d];
}

namespace {

// A full-width space counts only when its second byte lies before n, so the test never reads past
// the line.
BOOL IsBlankAt(const char *text, int p, int n, UINT charset)
{
    if (text[p] == ' ') return TRUE;
    return p + 1 < n && IsFullWidthSpace(text + p, charset);
}

int Characters(const char *text, int bytes, UINT charset)
{
    return btom((const BYTE *)text, (WORD)bytes, charset);
}

// Moves the record's start by the direction's unit vector; the result is cut to short.
void MoveAlong(TextItemSt *item, const TextDirSt &d, int by)
{
    item->sX = (short)(item->sX + d.ux * by);
    item->sY = (short)(item->sY + d.uy * by);
}

// The index is relative to the current line, and wLineBase turns it into a place in the whole
// text's attribute words; an index outside the table reads as no style.
WORD StyleOf(int index)
{
    int i = index + g_QvText.wLineBase;
    return (i >= 0 && i < TEXT_ATTR_WORDS) ? g_QvText.awAttr[i] : 0;
}

// The line's record as it was given, put back however the line ends (a
// failed allocation included), with the font made again from it where the
// line made another.
class GivenRecord {
public:
    GivenRecord(HDC dc, TextItemSt *item) : dc_(dc), item_(item), saved_(*item) {}
    ~GivenRecord()
    {
        *item_ = saved_;
        // The font is rebuilt from the restored record only when the expansion made another, so
        // the caller's device context gets its own font back.
        if (remade) DrwRemakeFont(dc_, item_);
    }
    const TextItemSt &Saved() const { return saved_; }
    GivenRecord(const GivenRecord &) = delete;
    GivenRecord &operator=(const GivenRecord &) = delete;
    bool remade = false;

private:
    HDC dc_;
    TextItemSt *item_;
    const TextItemSt saved_;
};

}  // namespace

// Sets sCharPitch, in tenths of a dot, so that the line's measured length plus its pitch matches
// nominal. Vertical faces other than at-sign faces stack characters, so their length is chars
// times the height. For example, nominal 100, measured 90, four characters and pitch 0 give a
// pitch of floor(10 * 10 / 4) = 25.
void DrwAdjustPitchToNominalFnV(HDC dc, TextItemSt *item, const char *line, int nominal)
{
    int n = item->wLength;
    int chars = Characters(line, n, item->bCharset);
    if (chars < 1) chars = 1;
    int cx = 0, cy = 0;
    DrwGetTextExtentFnDW(dc, line, n, &cx, &cy, item);
    int real = ((item->dwFlags & TXF_VERTICAL) && !IsAtSignFace(item)) ? chars * cy : cx;
    real += item->sCharPitch * (chars - 1) / 10;
    item->sCharPitch = (short)(item->sCharPitch + (int)qvfloor((double)(nominal - real) * 10 / chars));
}

short DrwDrawLineFnSW(HDC dc, TextItemSt *item, const char *text)
{
    if (!dc || !item || !text) return 0;
    GivenRecord given(dc, item);
    const TextItemSt &saved = given.Saved();
    UINT charset = item->bCharset;
    int n = 0;
    while (n < item->wLength && text[n]) n++;
    int s = 0;
    // Leading blanks are skipped only when an alignment mode is set; start-aligned text keeps
    // them.
    if (item->dwFlags & TEXT_MODE_MASK)
        while (s < n && IsBlankAt(text, s, n, charset)) s += text[s] == ' ' ? 1 : 2;
    int end = s + TextLengthWithoutTrailingBlanks(text + s, n - s, charset);
    // Without this, a line of blanks only would trim to nothing and not be drawn.
    if (end == s && n > s) end = n;  // a line of blanks only is kept
    const char *line = text + s;
    n = end - s;
    if (n <= 0) return 0;
    // The shortened length is written into the record for the measuring calls; given restores the
    // caller's length on every return.
    item->wLength = (WORD)n;

    BOOL device = IsDeviceFace(item);
    DWORD size = device ? GetTQStringSizeFnDW(dc, item, line) : DrwStringSizeFnDW(dc, item, line, 1, 0);
    if (!size) return 0;
    TextDirSt dir = TextDirOf(item);
    // The box is taken from the saved record, so an earlier MoveAlong or pitch change cannot alter
    // it.
    int boxAlong = AlongOf(dir, saved.sWidth, saved.sHeight);
    int lineAlong = AlongOf(dir, LOWORD(size), HIWORD(size));
    int room = boxAlong - lineAlong;
    // A line longer than its box is forced into spread mode, whose negative pitch squeezes it back
    // in.
    if (room < 0) item->dwFlags = (item->dwFlags & ~TEXT_MODE_MASK) | TEXT_MODE_SPREAD;
    if (!device) DrwAdjustPitchToNominalFnV(dc, item, line, lineAlong);

    if ((item->dwFlags & TXF_EXPAND) && lineAlong > 0) {
        // The factor is in tenths and capped at 20. For example, a box of 150 and a line of 100
        // give f = 15, so the width percent grows by half; at f = 10 or less nothing changes.
        int f = boxAlong * 10 / lineAlong;
        if (f > 10) {
            if (f > 20) f = 20;
            WORD &percent = (item->dwFlags & TXF_VERTICAL) ? item->wHeightPercent : item->wWidthPercent;
            percent = (WORD)(percent * f / 10);
            DrwRemakeFont(dc, item);
            given.remade = true;
            // The line is measured again in the widened font, and the room is worked out anew.
            size = device ? GetTQStringSizeFnDW(dc, item, line) : DrwStringSizeFnDW(dc, item, line, 0, 0);
            room = boxAlong - AlongOf(dir, LOWORD(size), HIWORD(size));
            if (room < 0) item->dwFlags = (item->dwFlags & ~TEXT_MODE_MASK) | TEXT_MODE_SPREAD;
        }
    }

    switch (item->dwFlags & TEXT_MODE_MASK) {
    case TEXT_MODE_CENTRE: MoveAlong(item, dir, room / 2); break;
    case TEXT_MODE_END: MoveAlong(item, dir, room); break;
    case TEXT_MODE_SPREAD: {
        int chars = Characters(line, n, charset);
        if (chars < 1) chars = 1;
        // In spread mode the room and the current pitch are pooled into r. A negative r becomes
        // all pitch; otherwise half of r/chars is kept as a margin at each end and the rest
        // becomes pitch. For example, room 40, five characters and pitch 0 give r = 40 and g = 4,
        // then a pitch of 320, which the output splits into four gaps of 8.
        int r = room + item->sCharPitch * (chars - 1) / 10;
        if (r <= 0) {
            item->sCharPitch = (short)(r * 10);
        } else {
            int g = (r / chars) / 2;
            MoveAlong(item, dir, g);
            item->sCharPitch = (short)((r - 2 * g) * 10);
        }
        break;
    }
    default: break;
    }

    // The original record is put back by given after the output.
    DrwOutputLineEffectsFnV(dc, item, line);
    return 0;
}

// Any exception is reported as QVERR_NO_MEMORY with a result of -1.
QVDRW_API short WINAPI DrawLineStringFnSW(HDC dc, TextItemSt *item, const char *text)
try {
    return DrwDrawLineFnSW(dc, item, text);
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}

void DrwOutputLineFnV(HDC dc, TextItemSt *item, const char *line)
{
    UINT charset = item->bCharset;
    int n = item->wLength;
    BOOL device = IsDeviceFace(item);
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    BOOL at = IsAtSignFace(item);
    COLORREF colour = item->dwColor;
    if (item->dwFlags & TXF_BACKGROUND) colour ^= 0xFFFFFF;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);

    // The extra pitch spread over the gaps: q whole dots a gap and a
    // remainder r collected in an accumulator.
    int chars = Characters(line, n, charset);
    BOOL spread = (item->dwFlags & TEXT_MODE_MASK) == TEXT_MODE_SPREAD;
    // In spread mode the whole dots of pitch are divided over the chars - 1 gaps, and the
    // remainder is fed out through acc with divisor chars. Otherwise q is whole dots and r is
    // tenths with divisor 10. For example, a pitch of 25 gives gaps of 2, 2, 3, 2, 2, 3. With one
    // character both stay 0.
    int q = 0, r = 0, divisor = spread ? (chars > 0 ? chars : 1) : 10;
    if (chars > 1) {
        if (spread) {
            q = (item->sCharPitch / 10) / (chars - 1);
            r = (item->sCharPitch / 10) % (chars - 1);
        } else {
            q = item->sCharPitch / 10;
            r = item->sCharPitch % 10;
        }
    }
    int acc = 0;

    TextDirSt dir = TextDirOf(item);
    int x = item->sX, y = item->sY;
    // Moves the origin to the corner of the box that the direction starts from.
    switch (item->wDirection & TXD_DIRECTION_MASK) {
    case 1: y += item->sHeight; break;
    case 2: x += item->sWidth; y += item->sHeight; break;
    case 3: x += item->sWidth; break;
    }

    HPEN pen = nullptr;
    for (int p = 0; p < n;) {
        int unit = getwordlength(line, p, charset);
        // A unit that is empty or that runs past the line ends the output, so a cut double-byte
        // character is never drawn.
        if (unit <= 0 || p + unit > n) break;
        int cx = 0, cy = 0;
        if (device) {
            DWORD s = g_pTextMeasure->pfnDevSize((const BYTE *)line + p, 1);
            cx = (int)(LOWORD(s) * g_QvDrw.dDispRate);
            cy = (int)(HIWORD(s) * g_QvDrw.dDispRate);
            // A double-byte unit is passed with its lead byte in the high half.
            WORD code = unit == 2 ? (WORD)((BYTE)line[p] << 8 | (BYTE)line[p + 1]) : (BYTE)line[p];
            OutputDevTextFnV(dc, x, y, code, item);
        } else {
            DrwGetTextExtentFnDW(dc, line + p, unit, &cx, &cy, item);
            DrwOutputTaggedTextFnV(dc, x, y, cx, cy, line + p, p, unit, item);
        }
        // Vertical text advances by height unless it uses an at-sign face, which is laid out
        // sideways and advances by width.
        int extent = !vertical ? cx : (at ? cx : cy);
        int gap = q + acc / divisor;
        acc = acc % divisor + r;
        BOOL last = p + unit >= n;

        WORD style = StyleOf(p);
        if (style & TA_UNDERLINE) {
            // One pen serves the whole line; it is made at the first underlined unit and deleted
            // after the loop.
            if (!pen) {
                int width = (int)(item->wSize * g_QvDrw.dHeadDpm * g_QvDrw.dDispRate * 0.0353 / 15);
                pen = CreatePen(PS_SOLID, width, item->dwColor);
            }
            int length = extent + 1;
            // When the next unit is underlined too, the line also bridges the gap between them, so
            // the underline runs without breaks.
            if (!last && (StyleOf(p + unit) & TA_UNDERLINE) && q >= 1) length = extent + q + r;
            int x0, y0;
            // In horizontal text the underline sits one unit height along the cross vector.
            if (!vertical) {
                x0 = x + dir.vx * cy;
                y0 = y + dir.vy * cy;
            } else {
                // Along the record's box on the side the lines start from.
                x0 = x;
                y0 = y;
                switch (item->wDirection & TXD_DIRECTION_MASK) {
                case 0: x0 = item->sX + item->sWidth; break;
                case 1:
                case 3: y0 = item->sY; break;
                case 2: x0 = item->sX; break;
                }
            }
            HGDIOBJ oldPen = SelectObject(dc, pen);
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x0 + dir.ux * length, y0 + dir.uy * length);
            SelectObject(dc, oldPen);
        }

        // Raised and lowered runs close up: half the gap and half a unit.
        int step = extent + gap;
        // Two neighbouring raised or lowered units step only half the gap plus half the extent, so
        // that script runs sit close together.
        if (!last && (style & (TA_RAISED | TA_LOWERED)) && (StyleOf(p + unit) & (TA_RAISED | TA_LOWERED)))
            step = gap / 2 + extent / 2;
        x += dir.ux * step;
        y += dir.uy * step;
        p += unit;
    }
    if (pen) DeleteObject(pen);
}

void DrwOutputTaggedTextFnV(HDC dc, int x, int y, int cx, int cy, const char *text, int index, int bytes,
                            TextItemSt *item)
{
    // The font chosen for this unit's tags is selected here and released at the end.
    HFONT previous = DrwSelectTagFontFnH(dc, index, *item);
    WORD style = StyleOf(index);
    // Raised units shift by a tenth of the unit's width; lowered units drop by 2/5 of its height,
    // or by 3/5 in at-sign faces, which also move every unit by a full height.
    int t = cx / 10;
    int d = item->wDirection & TXD_DIRECTION_MASK;
    BOOL at = IsAtSignFace(item);
    struct { int dx, dy; } pos[3];  // plain, raised, lowered
    if (!at) {
        static const int raised[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        pos[0] = {0, 0};
        pos[1] = {raised[d][0] * t, raised[d][1] * t};
        int l = 2 * cy / 5;
        const int lowered[4][2] = {{t, l}, {l, -t}, {-t, -l}, {-l, t}};
        pos[2] = {lowered[d][0], lowered[d][1]};
    } else {
        const int plain[4][2] = {{cy, 0}, {0, -cy}, {-cy, 0}, {0, cy}};
        const int raised[4][2] = {{cy, t}, {t, -cy}, {-cy, -t}, {-t, cy}};
        int l = 3 * cy / 5;
        const int lowered[4][2] = {{l, t}, {t, -l}, {-l, -t}, {-t, l}};
        pos[0] = {plain[d][0], plain[d][1]};
        pos[1] = {raised[d][0], raised[d][1]};
        pos[2] = {lowered[d][0], lowered[d][1]};
    }
    // A unit both raised and lowered is output in both places.
    BOOL plain = !(style & (TA_RAISED | TA_LOWERED));
    for (int k = 0; k < 3; k++)
        if ((k == 0 && plain) || (k == 1 && (style & TA_RAISED)) || (k == 2 && (style & TA_LOWERED)))
            g_pTextMeasure->pfnOutput(dc, x + pos[k].dx, y + pos[k].dy, text, bytes);
    DrwReleaseTagFont(dc, previous);
}
