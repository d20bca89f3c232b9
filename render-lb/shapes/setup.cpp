// What every shape shares: its geometry in dots at the display rate, the
// outline pen, and the fill brushes from the pattern bitmaps of QvRes,
// enlarged for dense raster printers and coloured.
#include "shapeint.h"
#include "dibhelpers.h"
#include <math.h>
#include <string.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

BOOL Scaled(int dots, int *out)
{
    short v;
    if (!DrwScaleByRate(dots, &v)) return FALSE;
    *out = v;
    return TRUE;
}

// At least one dot, keeping the sign.
int AtLeastOne(int v)
{
    return v == 0 ? 1 : v;
}

}  // namespace

BOOL DrwShapeSetup(const ShapeItemSt *item, BOOL boxesAndCircles, BOOL withCorner, BOOL lineInDots,
                   ShapeSetupSt *s)
{
    short x, y, w, h, line = (short)item->wLineWidth, corner = 0;
    if (!DrwDmm2DotChecked(item->sX, 1, &x) || !DrwDmm2DotChecked(item->sY, 1, &y) ||
        !DrwDmm2DotChecked(item->sWidth, 1, &w) || !DrwDmm2DotChecked(item->sHeight, 1, &h))
        return FALSE;
    if (!lineInDots && (item->wLineWidth > 32767 || !DrwDmm2DotChecked((short)item->wLineWidth, 1, &line)))
        return FALSE;
    if (withCorner && (item->wParam1 > 32767 || !DrwDmm2DotChecked((short)item->wParam1, 1, &corner)))
        return FALSE;
    s->x1 = x, s->y1 = y, s->w1 = w, s->h1 = h;
    s->x = x, s->y = y, s->w = w, s->h = h;
    s->line = line;
    s->corner = corner;
    if (DrwRateStretches(FALSE)) {
        if (!Scaled(x, &s->x) || !Scaled(y, &s->y) || !Scaled(w, &s->w) || !Scaled(h, &s->h) ||
            !Scaled(corner, &s->corner))
            return FALSE;
        if (!lineInDots) {
            double scaled = floor(line * g_QvDrw.dDispRate + 0.5);
            if (!(scaled < 32768)) return FALSE;
            s->line = (int)scaled;
        }
        if (boxesAndCircles) {
            s->w = AtLeastOne(s->w);
            s->h = AtLeastOne(s->h);
        }
    }
    if (s->line < 1) s->line = 1;
    return TRUE;
}

int DrwPenStyle(BYTE style)
{
    return style <= PS_DASHDOTDOT ? style : PS_SOLID;
}

HPEN DrwOutlinePen(const ShapeItemSt *item, const ShapeSetupSt &s, int width)
{
    if (s.grey) return CreatePen(DrwPenStyle(item->bPenStyle), width, SHAPE_LIGHT_GREY);
    if (s.pen) return CreatePen(DrwPenStyle(item->bPenStyle), width, item->dwColor);
    return (HPEN)GetStockObject(NULL_PEN);
}

int DrwPatternEnlargement(HDC dc)
{
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) return 1;
    int e = (int)(g_QvDrw.dHeadDpm / 12 + 0.5);
    return e > 1 ? e : 1;
}

HBITMAP DrwPatternBitmap(int n, BOOL screen, int enlarge, BOOL box, COLORREF colour)
{
    int id = n > PATTERN_COLOURED_LAST ? PATTERN_EXTRA_BASE + n
           : screen                    ? PATTERN_SCREEN_FIRST + n
                                       : PATTERN_PRINTER_FIRST + n;
    HBITMAP source = LoadBitmapA(g_QvDrw.hResInstance, MAKEINTRESOURCEA(id));
    if (!source) return NULL;

    // A 32-bit copy with exact black and white (a copy compatible with the
    // screen would take the screen's depth, and a white of a 16-bit screen
    // is no white on a label); the box part or the whole, stretched by the
    // enlargement.
    BITMAP info = {};
    GetObject(source, sizeof info, &info);
    if (screen) enlarge = 1;
    int sw = box && enlarge > 1 ? info.bmWidth / 4 : info.bmWidth;
    int sh = box && enlarge > 1 ? info.bmHeight / 4 : info.bmHeight;
    if (sw < 1) sw = 1;
    if (sh < 1) sh = 1;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = sw * enlarge;
    bi.bmiHeader.biHeight = sh * enlarge;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = NULL;
    HBITMAP copy = CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC from = CreateCompatibleDC(NULL), to = CreateCompatibleDC(NULL);
    BOOL ok = copy && from && to;
    if (ok) {
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
        SetTextColor(to, RGB(0, 0, 0));
        SetBkColor(to, RGB(255, 255, 255));
        SetStretchBltMode(to, COLORONCOLOR);
        ok = StretchBlt(to, 0, 0, sw * enlarge, sh * enlarge, from, 0, 0, sw, sh, SRCCOPY);
        if (ok && !screen && n <= PATTERN_COLOURED_LAST) {
            // Black takes the colour, white stays white.
            HPEN pen = CreatePen(PS_SOLID, 1, colour);
            HBRUSH brush = CreateSolidBrush(colour);
            HGDIOBJ oldPen = SelectObject(to, pen), oldBrush = SelectObject(to, brush);
            int rop = SetROP2(to, R2_MERGEPEN);
            Rectangle(to, 0, 0, sw * enlarge + 1, sh * enlarge + 1);
            SetROP2(to, rop);
            SelectObject(to, oldPen);
            SelectObject(to, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        }
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    DeleteObject(source);
    if (!ok && copy) {
        DeleteObject(copy);
        copy = NULL;
    }
    return copy;
}

namespace {

// The patterns of fill brushes once made, as bytes: the rows of a one-bit
// pattern as CreateBitmap takes them, or a packed DIB. Making a pattern
// takes a resource bitmap, two copies and four device contexts; a label
// fills with few patterns, so each is made once and every brush after is
// made from its bytes. Memory only: no GDI object is held between calls,
// and the bytes go with the library.
struct PatternKeySt {
    int n, enlarge;
    BOOL screen, box, mono;
    COLORREF colour;
    bool operator==(const PatternKeySt &o) const
    {
        return n == o.n && enlarge == o.enlarge && screen == o.screen && box == o.box && mono == o.mono &&
               colour == o.colour;
    }
};

struct PatternBytesSt {
    PatternKeySt key;
    int width, height;          // one-bit rows
    std::vector<BYTE> bytes;    // the rows, or the packed DIB
};

const size_t kPatternsKept = 32;
SRWLOCK s_PatternLock = SRWLOCK_INIT;
std::vector<PatternBytesSt> s_Patterns;   // the oldest first
size_t s_PatternNext = 0;                 // replaced next once full

bool FindPattern(const PatternKeySt &key, PatternBytesSt *out)
{
    AcquireSRWLockShared(&s_PatternLock);
    bool found = false;
    try {
        for (const PatternBytesSt &p : s_Patterns)
            if (p.key == key) {
                *out = p;
                found = true;
                break;
            }
    } catch (...) {
        found = false;   // made afresh
    }
    ReleaseSRWLockShared(&s_PatternLock);
    return found;
}

void KeepPattern(PatternBytesSt &&pattern)
{
    AcquireSRWLockExclusive(&s_PatternLock);
    bool known = false;
    for (const PatternBytesSt &p : s_Patterns) known = known || p.key == pattern.key;
    if (!known) {
        if (s_Patterns.size() < kPatternsKept) {
            try {
                s_Patterns.push_back(std::move(pattern));
            } catch (...) {
                // Not kept: the next fill makes it again.
            }
        } else {
            s_Patterns[s_PatternNext] = std::move(pattern);
            s_PatternNext = (s_PatternNext + 1) % kPatternsKept;
        }
    }
    ReleaseSRWLockExclusive(&s_PatternLock);
}

// 0 when every dot of a one-bit pattern is black, 1 when every dot is
// white, -1 when it mixes them.
int UniformDots(const PatternBytesSt &p)
{
    const size_t stride = (size_t)(p.width + 15) / 16 * 2;
    int seen = -1;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            int dot = (p.bytes[(size_t)y * stride + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1;
            if (seen >= 0 && dot != seen) return -1;
            seen = dot;
        }
    return seen;
}

HBRUSH BrushOf(const PatternBytesSt &p)
{
    if (!p.key.mono) return CreateDIBPatternBrushPt(p.bytes.data(), DIB_RGB_COLORS);
    // A pattern of one kind of dot fills as the stock brush of its colour
    // does under FillColours (black text, white background).
    int uniform = UniformDots(p);
    if (uniform == 0) return (HBRUSH)GetStockObject(BLACK_BRUSH);
    if (uniform == 1) return (HBRUSH)GetStockObject(WHITE_BRUSH);
    HBITMAP mono = CreateBitmap(p.width, p.height, 1, 1, p.bytes.data());
    if (!mono) return NULL;
    HBRUSH brush = CreatePatternBrush(mono);
    DeleteObject(mono);
    return brush;
}

// The pattern of key as bytes, from its 32-bit bitmap. A one-bit label
// takes the pattern as a one-bit pattern brush, every dot that is not
// white black: a device-independent pattern brush would be dithered into
// it, which leaves stray dots even on white. A failed allocation throws,
// and the brush is not made.
bool MakePattern(const PatternKeySt &key, HBITMAP bitmap, PatternBytesSt *out)
{
    out->key = key;
    out->width = out->height = 0;
    out->bytes.clear();
    if (!key.mono) {
        HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
        if (!dib) return false;
        std::unique_ptr<void, HGLOBAL(WINAPI *)(HGLOBAL)> held(dib, GlobalFree);
        out->bytes.resize(GlobalSize(dib));
        const BYTE *block = (const BYTE *)GlobalLock(dib);
        if (!block) return false;
        memcpy(out->bytes.data(), block, out->bytes.size());
        GlobalUnlock(dib);
        return !out->bytes.empty();
    }
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    // Rows of whole 16-bit words, as CreateBitmap takes them, sized before
    // the copy's GDI objects are made.
    LONG size = (info.bmWidth + 15) / 16 * 2 * info.bmHeight;
    if (size <= 0) return false;
    out->bytes.resize((size_t)size);
    HBITMAP mono = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, NULL);
    HDC from = CreateCompatibleDC(NULL), to = CreateCompatibleDC(NULL);
    bool ok = false;
    if (mono && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, mono);
        SetBkColor(from, RGB(255, 255, 255));
        ok = BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY) != FALSE;
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (ok) {
        ok = GetBitmapBits(mono, size, out->bytes.data()) == size;
        out->width = info.bmWidth;
        out->height = info.bmHeight;
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    if (mono) DeleteObject(mono);
    return ok;
}

}  // namespace

HBRUSH DrwShapeBrush(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s, BOOL box)
{
    int n = item->bPattern;
    if (!s.screen && n == 0) return CreateSolidBrush(item->dwColor);
    BITMAP target = {};
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_BITMAP);
    PatternKeySt key = {n, s.screen ? 1 : DrwPatternEnlargement(dc), s.screen != 0, box,
                        selected && GetObject(selected, sizeof target, &target) && target.bmBitsPixel == 1,
                        item->dwColor};
    PatternBytesSt pattern;
    if (FindPattern(key, &pattern)) return BrushOf(pattern);
    HBITMAP bitmap = DrwPatternBitmap(n, key.screen, key.enlarge, box, item->dwColor);
    if (!bitmap) return NULL;
    std::unique_ptr<void, BOOL(WINAPI *)(HGDIOBJ)> held(bitmap, DeleteObject);
    if (!MakePattern(key, bitmap, &pattern)) return NULL;
    HBRUSH brush = BrushOf(pattern);
    if (brush) KeepPattern(std::move(pattern));
    return brush;
}

QVDRW_API HBRUSH WINAPI CreateDIBPatternBrushFromBMP(HDC, HBITMAP bitmap)
try {
    if (!bitmap) return NULL;
    HGLOBAL dib = BitmapToDibFnH(bitmap, NULL);
    if (!dib) return NULL;
    HBRUSH brush = NULL;
    void *block = GlobalLock(dib);
    if (block) {
        brush = CreateDIBPatternBrushPt(block, DIB_RGB_COLORS);
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return brush;
} catch (...) {
    return ExportFailed<HBRUSH>(NULL);
}
