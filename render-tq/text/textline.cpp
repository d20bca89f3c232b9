// One line of a device-font text item: the line function places the line
// in its box by the alignment mode (start point and character pitch), the
// character loop draws each glyph and, for tagged texts, the reversed
// cells, underlines and frames around it. A line is laid out in its own
// frame (x along a horizontal line, y down) and mapped to the device by the
// item's direction.
#include "textint.h"

namespace {

inline BOOL IsKanjiKind(const TextItemSt *item)
{
    return ((item->dwFlags & TXF_DEVFONT_MASK) >> TXF_DEVFONT_SHIFT) == TXF_DEVFONT_KANJI;
}

// The mapping of the line's frame to the device: x' = a·x + c·y + e,
// y' = b·x + d·y + f.
struct Transform {
    float a, b, c, d, e, f;

    Transform(int dir, int w, int h)
    {
        switch (dir) {
        case 1: *this = {0, -1, 1, 0, 0, (float)h}; break;
        case 2: *this = {-1, 0, 0, -1, (float)w, (float)(h - 1)}; break;
        case 3: *this = {0, 1, -1, 0, (float)(w - 1), 0}; break;
        default: *this = {1, 0, 0, 1, 0, 0}; break;
        }
    }
    Transform(float a_, float b_, float c_, float d_, float e_, float f_) : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}
    POINT Map(int x, int y) const
    {
        return POINT{(LONG)(a * x + c * y + e), (LONG)(b * x + d * y + f)};
    }
};

void MoveTo(HDC dc, const Transform &t, int x, int y)
{
    POINT p = t.Map(x, y);
    MoveToEx(dc, p.x, p.y, NULL);
}

void LineTo(HDC dc, const Transform &t, int x, int y)
{
    POINT p = t.Map(x, y);
    ::LineTo(dc, p.x, p.y);
}

// Fills the rectangle between two corners of the line's frame, its corners
// ordered so that the first is the device's top left.
void FillRect(HDC dc, const Transform &t, int x1, int y1, int x2, int y2)
{
    POINT p = t.Map(x1, y1), q = t.Map(x2, y2);
    Rectangle(dc, p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.x < q.x ? q.x : p.x, p.y < q.y ? q.y : p.y);
}

// What the character loop changes in the device context, put back on
// every path.
struct DcState {
    HDC dc;
    HGDIOBJ pen, brush;
    int mode;

    explicit DcState(HDC d)
        : dc(d), pen(GetCurrentObject(d, OBJ_PEN)), brush(GetCurrentObject(d, OBJ_BRUSH)), mode(GetGraphicsMode(d))
    {
    }
    ~DcState()
    {
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        SetGraphicsMode(dc, mode);
    }
};

// The stock pens and brushes of a tagged line: ink and paper swap places
// in a reversed item.
struct LineInks {
    HGDIOBJ inkPen, paperPen, inkBrush, paperBrush;

    explicit LineInks(BOOL reversed)
        : inkPen(GetStockObject(reversed ? WHITE_PEN : BLACK_PEN)),
          paperPen(GetStockObject(reversed ? BLACK_PEN : WHITE_PEN)),
          inkBrush(GetStockObject(reversed ? WHITE_BRUSH : BLACK_BRUSH)),
          paperBrush(GetStockObject(reversed ? BLACK_BRUSH : WHITE_BRUSH))
    {
    }
};

// A character cell in the line's frame: its corner (u, v), its size X along
// the line and Y across it, and the pitch P to the next one.
struct LineCell {
    int u, v, X, Y, P;
    BOOL vertical;
};

// The device point of the character cell at (u, v) of the line's frame.
void CellDevicePoint(int dir, int w, int h, int u, int v, int *dx, int *dy)
{
    switch (dir) {
    case 1: *dx = v; *dy = h - u; break;
    case 2: *dx = w - u; *dy = h - v; break;
    case 3: *dx = w - v; *dy = u; break;
    default: *dx = u; *dy = v; break;
    }
}

// Before the glyph: the ink block of a reversed cell (joined to a reversed
// neighbour across the pitch gap), or the paper brush for the glyph.
void DrawCellBackground(HDC dc, const Transform &t, const LineInks &inks, const LineCell &c, WORD word,
                        WORD before)
{
    if (!(word & STRTAG_X)) {
        SelectObject(dc, inks.paperBrush);
        return;
    }
    SelectObject(dc, inks.inkBrush);
    SelectObject(dc, inks.inkPen);
    int u = c.u, v = c.v, X = c.X, Y = c.Y, P = c.P;
    if (before & STRTAG_X) {
        if (c.vertical) FillRect(dc, t, u, v - P, u + Y, v);
        else FillRect(dc, t, u - P, v, u, v + Y - 1);
    }
    if (c.vertical) FillRect(dc, t, u, v, u + Y - 1, v + X);
    else FillRect(dc, t, u, v, u + X, v + Y - 1);
}

// The underline of a cell, joined to an underlined cell before it.
void DrawCellUnderline(HDC dc, const Transform &t, const LineCell &c, WORD before)
{
    int u = c.u, v = c.v, X = c.X, Y = c.Y;
    int back = (before & STRTAG_UNDERLINE) ? c.P : 0;
    if (c.vertical) {
        MoveTo(dc, t, u, v - back);
        LineTo(dc, t, u, v + X + 1);
    } else {
        MoveTo(dc, t, u - back, v + Y - 1);
        LineTo(dc, t, u + X + 1, v + Y - 1);
    }
}

// A cell's part of a frame: its sides along the line (joined to a framed
// cell before it), the closing side at the frame's first and last cell.
void DrawCellFrame(HDC dc, const Transform &t, const LineCell &c, WORD before, WORD after)
{
    int u = c.u, v = c.v, X = c.X, Y = c.Y, P = c.P;
    BOOL joined = (before & STRTAG_K) != 0;
    if (c.vertical) {
        int from = joined ? v - P : v;
        if (!joined) {
            MoveTo(dc, t, u + Y - 1, v);
            LineTo(dc, t, u, v);
        }
        MoveTo(dc, t, u, from);
        LineTo(dc, t, u, v + X);
        MoveTo(dc, t, u + Y - 1, from);
        LineTo(dc, t, u + Y - 1, v + X);
        if (!(after & STRTAG_K)) {
            MoveTo(dc, t, u + Y - 1, v + X - 1);
            LineTo(dc, t, u, v + X - 1);
        }
    } else {
        int from = joined ? u - P - 1 : u;
        if (!joined) {
            MoveTo(dc, t, u, v + Y - 1);
            LineTo(dc, t, u, v);
        }
        MoveTo(dc, t, from, v);
        LineTo(dc, t, u + X, v);
        MoveTo(dc, t, from, v + Y - 1);
        LineTo(dc, t, u + X, v + Y - 1);
        if (!(after & STRTAG_K)) {
            MoveTo(dc, t, u + X - 1, v + Y - 1);
            LineTo(dc, t, u + X - 1, v);
        }
    }
}

// After the glyph: the cell's underline and frame, in the pen that shows
// on its background.
void DrawCellLines(HDC dc, const Transform &t, const LineInks &inks, const LineCell &c, WORD word, WORD before,
                   WORD after)
{
    SelectObject(dc, (word & STRTAG_X) ? inks.paperPen : inks.inkPen);
    if (word & STRTAG_UNDERLINE) DrawCellUnderline(dc, t, c, before);
    if (word & STRTAG_K) DrawCellFrame(dc, t, c, before, after);
}

// The next cell: along the line in the frame, and on the device by the
// direction.
void StepCell(int dir, BOOL vertical, int step, int *u, int *v, int *dx, int *dy)
{
    if (vertical) {
        *v += step;
        switch (dir) {
        case 1: *dx += step; break;
        case 2: *dy -= step; break;
        case 3: *dx -= step; break;
        default: *dy += step; break;
        }
    } else {
        *u += step;
        switch (dir) {
        case 1: *dy -= step; break;
        case 2: *dx -= step; break;
        case 3: *dy += step; break;
        default: *dx += step; break;
        }
    }
}

}  // namespace

// Draws the characters of the item's text from its start point (x, y) with
// the item's character pitch.
static short DrawTrueTypeTextFnV(HDC dc, TextItemSt *item, const char *text, StrInfoSt *info)
{
    BOOL decorate = info && info->dwHasTags;
    LineInks inks((item->dwFlags & TXF_REVERSE) != 0);
    DcState saved(dc);
    if (decorate) {
        SelectObject(dc, inks.inkPen);
        SelectObject(dc, inks.paperBrush);
    }

    int dir = item->wDirection & TXD_DIRECTION_MASK;
    int w = item->sWidth, h = item->sHeight;
    if (dir != 0) SetGraphicsMode(dc, GM_ADVANCED);
    Transform t(dir, w, h);
    int u = item->sX, v = item->sY;
    int dx, dy;  // the device point of the character cell
    CellDevicePoint(dir, w, h, u, v, &dx, &dy);

    BOOL kanji = IsKanjiKind(item), vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    int length = item->wLength, P = item->sCharPitch;
    GlyphSurfaceSt surface;
    // Without tags nothing but glyphs is drawn on the line.
    surface.allowDirect = !decorate;
    const BYTE *s = (const BYTE *)text;
    for (int i = 0; i < length && s[i];) {
        int n = kanji ? 2 : 1;
        if (kanji && info) info->dwIndex = (DWORD)i;
        DWORD size = GetDevTextSizeFnDW(item, s + i, (WORD)n, info);
        int cw = LOWORD(size), ch = HIWORD(size);
        if (cw == 0 || ch == 0) {
            if (!kanji) {
                s_printd("[ERR] DDFT - Roman GetDevTextSize(%c) failed\n", s[i]);
                return -1;
            }
            s_printd("[ERR] DDFT - Kanji GetDevTextSize(%c) failed\n", s[i]);
            i += n;
            continue;
        }
        LineCell cell = {u, v, vertical ? ch : cw, vertical ? cw : ch, P, vertical};
        WORD word = decorate ? StrTagWord(info, i) : 0;
        WORD before = (decorate && i > 0) ? StrTagWord(info, i - 1) : 0;
        BOOL more = i + n < length && s[i + n];
        WORD after = (decorate && more) ? StrTagWord(info, i + n) : 0;

        if (decorate) DrawCellBackground(dc, t, inks, cell, word, before);

        DWORD code = kanji ? ((DWORD)s[i] << 8 | s[i + 1]) : (s[i] | (item->dwFlags & TXF_DEVFONT_MASK));
        if (OutputDevGlyph(dc, (short)dx, (short)dy, code, item, info, surface) == -1) {
            if (!kanji) {
                s_printd("[ERR] DDFT - Roman OutputDevText(%c) failed.\n", s[i]);
                return -1;
            }
            s_printd("[ERR] DDFT - Kanji OutputDevText(%c) failed.\n", s[i]);
            i += n;
            continue;
        }

        if (decorate) DrawCellLines(dc, t, inks, cell, word, before, after);
        StepCell(dir, vertical, cell.X + P, &u, &v, &dx, &dy);
        i += n;
    }
    return 0;
}

// The size along the line of a packed extent.
static int AlongLine(const TextItemSt *item, DWORD size)
{
    // The extent comes packed for the device: its low word runs across for
    // directions 1 and 3.
    int b = (item->wDirection & 1) ? HIWORD(size) : LOWORD(size);
    int a = (item->wDirection & 1) ? LOWORD(size) : HIWORD(size);
    return (short)((item->dwFlags & TXF_VERTICAL) ? a : b);
}

short DrawLineString(HDC dc, TextItemSt *item, char *text, StrInfoSt *info)
{
    FileStampScope stamps;
    if (!item || !text) return -1;
    const TextItemSt saved = *item;
    struct Restore {
        TextItemSt *item;
        const TextItemSt &saved;
        ~Restore()
        {
            item->sX = saved.sX;
            item->sY = saved.sY;
            item->sWidth = saved.sWidth;
            item->sHeight = saved.sHeight;
            item->sCharPitch = saved.sCharPitch;
            item->wWidthPercent = saved.wWidthPercent;
            item->wHeightPercent = saved.wHeightPercent;
            item->wLength = saved.wLength;
            item->dwFlags = saved.dwFlags;
        }
    } restore{item, saved};

    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    BOOL alongH = (item->wDirection & 1) != (vertical ? 1 : 0);
    int s = vertical ? item->sY : item->sX;
    int e = alongH ? item->sHeight : item->sWidth;
    int A = e - s;

    // Trailing blanks go unless the item keeps them.
    int length = item->wLength, run = -1, k = 0;
    const BYTE *p = (const BYTE *)text;
    while (k < length && p[k]) {
        if (p[k] == ' ' || (p[k] == 0x81 && k + 1 < length && p[k + 1] == 0x40)) {
            if (run < 0) run = k;
            k += p[k] == ' ' ? 1 : 2;
            continue;
        }
        run = -1;
        k += (iskanjiex(p[k], item->bCharset) && k + 1 < length && p[k + 1]) ? 2 : 1;
    }
    if (run >= 0 && !(item->dwFlags & TXF_KEEP_TRAILING)) length = run;
    item->wLength = (WORD)length;
    if (length == 0) {
        s_printd("DrawLineStringExFnSW: InfoPST->NumUW==0\n");
        return -1;
    }
    int n = IsKanjiKind(item) ? length / 2 : length;

    int B = AlongLine(item, GetStringSizeExFnDW(dc, item, NULL, info, 0));
    if (B > A) B = A;
    item->sCharPitch = 0;
    int T = AlongLine(item, GetStringSizeExFnDW(dc, item, text, info, 0));
    // The box rules of some printers store their box into w and h.
    item->sWidth = saved.sWidth;
    item->sHeight = saved.sHeight;
    int D = e - B, S = B - T;

    if (D < 0) item->dwFlags = (item->dwFlags & ~0x0Cu) | 0x10u;
    DWORD align = item->dwFlags & TXF_ALIGN_MASK;
    int pitch;
    if (align == 0x10) {
        int R = D + S;
        if (R >= 0) {
            // A kanji line shorter than one character has no characters to
            // spread over.
            pitch = n > 0 ? R / n : 0;
            s += pitch / 2;
        } else {
            pitch = n > 1 ? R / (n - 1) : 0;
        }
    } else {
        pitch = n > 1 ? S / (n - 1) : S / 2;
        if (align == 0x08) {
            s += D / 2;
            if (n == 1) s += pitch;
        } else if (align == 0x0C) {
            s += D;
            if (n == 1) s += S;
        }
    }
    if (vertical) item->sY = (short)s;
    else item->sX = (short)s;
    item->sCharPitch = (short)pitch;

    if (DrawTrueTypeTextFnV(dc, item, text, info) == -1) {
        s_printd("DrawLineString - DrawTrueTypeTextFnV() failed.\n");
        return -1;
    }
    return 0;
}

TQDRW_API short WINAPI DrawLineStringExFnSW(HDC dc, TextItemSt *item, char *text, short *printerType, StrInfoSt *info)
try {
    (void)printerType;
    return DrawLineString(dc, item, text, info);
} catch (...) {
    return ExportFailed<short>(-1);
}

TQDRW_API short WINAPI DrawLineStringFnSW(HDC dc, TextItemSt *item, char *text, short *printerType)
try {
    (void)printerType;
    return DrawLineString(dc, item, text, NULL);
} catch (...) {
    return ExportFailed<short>(-1);
}
