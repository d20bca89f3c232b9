// A whole text item: the text stripped of its tags and cut into lines, the
// item's box measured, the block of lines placed across the box (start,
// centre, end, distribute, fit), each line drawn, and the extent returned
// with the signs of the item's direction. The steps are numbered in the
// order DrawStringFnSW takes them.
#include "textint.h"
#include "textrules.h"
#include <string.h>

namespace {

// The work buffer of one item: the text with its tags, cut on a character
// boundary, then the stripped text.
char g_WorkText[TEXT_WORK_BYTES];

short Clamp16(long long v)
{
    return (short)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

BOOL HasLeadByte(const char *text, UINT charset)
{
    for (int i = 0; text[i]; i++)
        if (iskanjiex((BYTE)text[i], charset)) return TRUE;
    return FALSE;
}

// The box of the declared cells ('#' faces: always).
DWORD DeclaredBox(HDC dc, TextItemSt *item, BOOL fullWidth, int rows)
{
    if (IsDeviceFace(item)) return GetTQStringSizeFnDW(dc, item, (const char *)(UINT_PTR)(fullWidth ? 1 : 0));
    return DrwStringSizeFnDW(dc, item, fullWidth ? TEXT_FULL_WIDTH_CELL : nullptr, 1, rows);
}

// The record's fields a drawing changes, put back when it ends.
struct SavedFieldsSt {
    short x, y;          // the anchor in dots
    WORD length, count;  // the text's length and the characters a line
};

void PutBack(TextItemSt *item, const SavedFieldsSt &saved)
{
    item->sX = saved.x;
    item->sY = saved.y;
    item->wLength = saved.length;
    item->wCharsPerLine = saved.count;
}

// The fields put back, with no extent, when a drawing ends before its
// step 15: its font could not be had, or an allocation failed.
class FieldsBackUnlessDrawn {
public:
    FieldsBackUnlessDrawn(TextItemSt *item, const SavedFieldsSt &saved) : item_(item), saved_(saved) {}
    ~FieldsBackUnlessDrawn()
    {
        if (drawn) return;
        PutBack(item_, saved_);
        item_->sWidth = item_->sHeight = 0;
    }
    FieldsBackUnlessDrawn(const FieldsBackUnlessDrawn &) = delete;
    FieldsBackUnlessDrawn &operator=(const FieldsBackUnlessDrawn &) = delete;
    bool drawn = false;

private:
    TextItemSt *item_;
    const SavedFieldsSt saved_;
};

// 1. The text into the work buffer (never past the length, never ending in
// half a double-byte character), the caption state cleared, the tags
// stripped.
char *WorkTextOf(const TextItemSt *item, const char *text)
{
    int n = 0;
    if (text)
        while (n < item->wLength && n < TEXT_WORK_BYTES - 1 && text[n]) n++;
    if (n > 0) memcpy(g_WorkText, text, (size_t)n);
    if (n > 0 && nthctype_ex(g_WorkText, (WORD)(n - 1), item->bCharset) == 1) n--;
    g_WorkText[n] = '\0';
    g_QvText.bAngledCaption = FALSE;
    g_QvText.nCaptionEscapement = 0;
    TextItemSt parseItem = *item;
    parseItem.wLength = (WORD)n;
    DrwParseTextTagsFnV(g_WorkText, g_QvText.awAttr, &parseItem);
    return g_WorkText;
}

// 2. Nothing to draw: no text, a single lead byte, or only tags.
bool NothingToDraw(const TextItemSt *item, const char *text, const char *work)
{
    return item->wLength == 0 || !text || (item->wLength == 1 && iskanjiex((BYTE)text[0], item->bCharset)) ||
           !work[0];
}

// 3. Positions and pitches into dots (the character pitch from tenths).
void ToDots(TextItemSt *item, double dpm)
{
    item->sX = DrwDmm2Dot(item->sX);
    item->sY = DrwDmm2Dot(item->sY);
    item->sLinePitch = DrwDmm2Dot(item->sLinePitch);
    double pitch = item->sCharPitch * dpm;
    item->sCharPitch = Clamp16((long long)(pitch + (pitch < 0 ? -0.5 : 0.5)));
}

// 5. Positions and pitches at the display rate.
void AtDisplayRate(TextItemSt *item, double rate)
{
    if (rate == 1.0 || rate <= 0) return;
    item->sX = Clamp16((long long)(item->sX * rate));
    item->sY = Clamp16((long long)(item->sY * rate));
    item->sLinePitch = Clamp16((long long)(item->sLinePitch * rate));
    double p = item->sCharPitch * rate;
    item->sCharPitch = Clamp16((long long)(p + (p < 0 ? -0.5 : 0.5)));
}

// 7. The item's box: the declared cells, or the text's own size.
DWORD BoxOf(HDC dc, TextItemSt *item, const char *work, int sizeFromText, BOOL fullWidth, int rows)
{
    if (IsDeviceFace(item) || item->wCharsPerLine || !sizeFromText) return DeclaredBox(dc, item, fullWidth, rows);
    return DrwStringSizeFnDW(dc, item, work, 1, 0);
}

// 9. The anchor to the box's top-left corner.
void AnchorToCorner(TextItemSt *item, int direction, int w, int h)
{
    int x = item->sX, y = item->sY;
    if (direction == 1 || direction == 2) y -= h;
    if (direction == 2 || direction == 3) x -= w;
    item->sX = Clamp16(x);
    item->sY = Clamp16(y);
}

// 10. The background in the item's colour.
void FillBackground(HDC dc, const TextItemSt *item, int w, int h)
{
    HBRUSH brush = CreateSolidBrush(item->dwColor);
    if (!brush) return;
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, item->sX, item->sY, w, h, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// 12. Where the k lines go across a box of rows declared rows, E across:
// the pitch from line to line and the offset of the first, by the item's
// block placement. A fitted item of fewer lines than rows gets a font up to
// twice as large across, and more lines than rows are distributed.
struct BlockSt {
    int P;        // line pitch
    int offset;   // of the first line
};

BlockSt PlaceBlock(HDC dc, TextItemSt *item, const TextDirSt &dir, WORD k, int rows, int E, BOOL fullWidth)
{
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    int L = item->sLinePitch;
    int P = (E + L) / rows;
    DWORD block = item->dwFlags & TXF_BLOCK_MASK;
    if ((item->dwFlags & TXF_FIT) && k < rows) {
        int f = rows * 10 / k;
        if (f > 20) f = 20;
        WORD &percent = vertical ? item->wWidthPercent : item->wHeightPercent;
        percent = (WORD)(percent * f / 10);
        DrwRemakeFont(dc, item);
        DWORD again = DeclaredBox(dc, item, fullWidth, rows);
        P = (AcrossOf(dir, LOWORD(again), HIWORD(again)) + L) / rows;
    }
    if (k > rows && !block) {
        block = TEXT_BLOCK_DISTRIBUTE;
        item->dwFlags |= TEXT_BLOCK_DISTRIBUTE;
    }
    int g = 0;
    if (block == TEXT_BLOCK_DISTRIBUTE) {
        g = (E - (P - L) * k) / k;
        P = P + g - L;
    }
    int offset;
    switch (block) {
    case TEXT_BLOCK_CENTRE: offset = (E + L - P * k) / 2; break;
    case TEXT_BLOCK_END: offset = vertical ? 0 : E + L - P * k; break;
    case TEXT_BLOCK_DISTRIBUTE: offset = (g - P * k + E) / 2; break;
    default: offset = vertical ? E + L - P * k : 0; break;
    }
    return {P, offset};
}

// 13 and 14. The k lines of the work text, one after the other from the
// box's corner.
void DrawLines(HDC dc, TextItemSt *item, const char *work, WORD k, int rows, int w, int h, BOOL fullWidth)
{
    TextDirSt dir = TextDirOf(item);
    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    BlockSt b = PlaceBlock(dc, item, dir, k, rows, AcrossOf(dir, w, h), fullWidth);
    int P = b.P;
    // Vertical writing starts on the far side of the box.
    int by = vertical ? -(b.offset + (k - 1) * P) : b.offset;
    int lx = item->sX + dir.vx * by, ly = item->sY + dir.vy * by;
    int base = 0;
    for (int line = 0; line < k; line++) {
        item->sX = Clamp16(lx);
        item->sY = Clamp16(ly);
        item->wLength = g_QvText.awLineLength[line];
        g_QvText.wLineBase = (WORD)base;
        if (item->wLength) DrwDrawLineFnSW(dc, item, work + base);
        lx += dir.vx * P;
        ly += dir.vy * P;
        base += g_QvText.awLineLength[line];
    }
}

// 16. The extent at display rate 1 (device fonts as measured), signed by
// the direction.
void ReturnExtent(TextItemSt *item, int direction, int w, int h, double rate)
{
    if (rate != 1.0 && rate > 0) {
        w = (int)(w / rate);
        h = (int)(h / rate);
        if (IsDeviceFace(item)) {
            w = (int)(w * rate);
            h = (int)(h * rate);
        }
    }
    if (direction == 1 || direction == 2) h = -h;
    if (direction == 2 || direction == 3) w = -w;
    item->sWidth = Clamp16(w);
    item->sHeight = Clamp16(h);
}

}  // namespace

QVDRW_API short WINAPI DrawStringFnSW(HDC dc, TextItemSt *item, const char *text, int sizeFromText,
                                      DWORD entryFlags)
try {
    if (!item) return 0;
    // No extent until the text is drawn, however the call ends.
    item->sWidth = item->sHeight = 0;
    char *work = WorkTextOf(item, text);
    if (NothingToDraw(item, text, work) || !dc) return 0;

    double rate = g_QvDrw.dDispRate;
    ToDots(item, g_QvDrw.dHeadDpm);
    const SavedFieldsSt saved = {item->sX, item->sY, item->wLength, item->wCharsPerLine};
    FieldsBackUnlessDrawn back(item, saved);
    if (item->wCharsPerLine >= item->wLength) item->wCharsPerLine = 0;

    // 4. Lines by count and marks.
    WORD k = DrwSplitLinesFnUW(item, work, g_QvText.awLineLength);
    int rows = item->wCharsPerLine ? item->wLength / item->wCharsPerLine : 1;
    if (rows < 1) rows = 1;

    AtDisplayRate(item, rate);

    // 6. The font; an item whose font cannot be had is not drawn.
    if (CreateUserFontFnSW(dc, item) != 0) {
        DeleteUserFontFnV(dc);
        PutBack(item, saved);
        item->sWidth = item->sHeight = 0;
        SetDrwLastError(QVERR_TEXT_FONT);
        return -1;
    }
    UserFontScope font(dc, true);

    BOOL fullWidth = (entryFlags & 0x20) != 0;
    DWORD box = BoxOf(dc, item, work, sizeFromText, fullWidth, rows);
    int w = LOWORD(box), h = HIWORD(box);
    item->sWidth = (short)w;
    item->sHeight = (short)h;

    // 8. Single-byte text with a count is wrapped by width.
    if (!(entryFlags & 0x60) && item->wCharsPerLine && !HasLeadByte(work, item->bCharset)) {
        WORD wrapped = DrwWrapWordsFnUW(dc, item, work, g_QvText.awLineLength);
        if (wrapped != 0xFFFF) k = wrapped;
    }

    int direction = item->wDirection & TXD_DIRECTION_MASK;
    AnchorToCorner(item, direction, w, h);
    if (item->dwFlags & TXF_BACKGROUND) FillBackground(dc, item, w, h);

    // 11. Vertical writing's minus.
    if (item->dwFlags & TXF_VERTICAL) VerticalBarsOf(work, item->bCharset, iskanjiex);

    // 12 to 14. The lines: one without a count, else placed as a block.
    if (!item->wCharsPerLine) {
        g_QvText.wLineBase = 0;
        DrwDrawLineFnSW(dc, item, work);
    } else if (k > 0) {
        DrawLines(dc, item, work, k, rows, w, h, fullWidth);
    }

    // 15. The font deleted, the record's fields back.
    font.Delete();
    back.drawn = true;
    PutBack(item, saved);
    ReturnExtent(item, direction, w, h, rate);
    return 0;
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
