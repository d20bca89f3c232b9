// One glyph of the open device font put on a device context for the line
// drawer: fetched from the font file, turned by the item's direction, placed
// by the glyph's metrics and copied at the item's rates.
#include "textint.h"
#include "tqdrw/devraster.h"
#include <string.h>

#define DEV_GLYPH_BYTES 0x4000

// The raw glyph and the turned glyph. Each call clears what it reads of
// them before it is written: the turn fills its whole output, a glyph read
// from the file fills the raw bytes that the turn reads, and only a kanji
// code without a glyph turns a cleared raw glyph.
static BYTE s_Raw[DEV_GLYPH_BYTES];
static BYTE s_Turned[DEV_GLYPH_BYTES];

struct DevGlyphSt {
    int width, height;   // turned bitmap in dots
    int advance;         // g: the glyph's width along the line before turning
    int bearing;         // d
    int top;             // t
};

// The kanji glyph of a Shift-JIS code turned into s_Turned.
static short KanjiGlyph(WORD sjis, int dir, const TextItemSt *item, DevGlyphSt &g)
{
    if (!DevFontIsOpen() || !g_DevFont.bKanji) return -1;
    WORD jis = SJisToJisFnUW(sjis);
    if (jis == 0xFFFF) return -1;
    int gw = g_DevFont.glyph.wCellWidth, gh = g_DevFont.glyph.wCellHeight;
    int b = (gw + 7) / 8;
    if (gh * b > DEV_GLYPH_BYTES) return -1;
    DWORD offset = CalExtKanjiAdrFnUL(jis, item);
    if (offset != 0) {
        // The packed glyph is read into the turned buffer, which is free
        // until the turn.
        DWORD want = (DWORD)(b + 1) * gh;
        if (want > DEV_GLYPH_BYTES) return -1;
        if (!DevFontSeek(KJF_DATA_BASE + offset)) return -1;
        DWORD got = 0;
        if (!DevFontRead(s_Turned, want, &got) || got < 1) return -1;
        if (ExpandFontDataFnV(&g_DevFont.glyph, s_Turned, got, s_Raw, DEV_GLYPH_BYTES) == 0xFFFF) return -1;
    } else {
        memset(s_Raw, 0, (size_t)gh * b);
    }
    BYTE turns = (BYTE)((g_DevFont.glyph.bFlags & KJF_COLUMNS) ? (dir + 1) % 4 : dir);
    if (RotateFontFnV((WORD)gw, (WORD)gh, (WORD)gw, s_Raw, DEV_GLYPH_BYTES, s_Turned, DEV_GLYPH_BYTES, turns, 0) != 0)
        return -1;
    g.width = (dir & 1) ? gh : gw;
    g.height = (dir & 1) ? gw : gh;
    g.advance = gw;
    g.bearing = 0;
    g.top = 0;
    return 0;
}

// The roman glyph of a code 0x20-0x7F turned into s_Turned.
static short RomanGlyph(BYTE code, int dir, BOOL fixedCell, DevGlyphSt &g)
{
    if (!DevFontIsOpen() || g_DevFont.bKanji) return -1;
    if (code < 0x20 || code > 0x7F) return -1;
    RmGlyphEntrySt e;
    // Reads the entry (0x7F: that of 'x') and the bits, and logs a failed
    // seek.
    if (CalTQ3KRMFontAdrFnPUL(&e, s_Raw, code) != 0) return -1;
    int width = e.bWidth, height = e.bHeight;
    int d = e.cLeft, gAdv, t;
    if (fixedCell) {
        const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
        int w2 = cell.wWidth2, h2 = cell.wHeight2;
        if (w2 < width + d) d = w2 - width;
        if (d < 0) {
            d = 0;
            gAdv = w2;
        } else {
            gAdv = w2 - d;
        }
        t = (code == '-' || code == '+') ? (h2 - height) / 2 : h2 - height;
    } else {
        gAdv = width;
        t = e.cVertical;
        if (code == 0x7F) t += height / -5;
    }
    if (RotateFontFnV((WORD)gAdv, (WORD)height, (WORD)width, s_Raw, DEV_GLYPH_BYTES, s_Turned, DEV_GLYPH_BYTES,
                      (BYTE)dir, 0) != 0)
        return -1;
    g.width = (dir & 1) ? height : gAdv;
    g.height = (dir & 1) ? gAdv : height;
    g.advance = gAdv;
    g.bearing = d;
    g.top = t;
    return 0;
}

GlyphSurfaceSt::~GlyphSurfaceSt()
{
    if (direct == 1) SetBitmapBits(target, (DWORD)rows.size(), rows.data());
    if (oldBmp) SelectObject(mem, oldBmp);
    GiveMemoryDc(mem);
    for (const Bitmap &b : bitmaps) DeleteObject(b.bmp);
}

// A 1-bit bitmap of the turned glyph selected into the surface's memory
// DC: one of the sizes made before, its bits replaced, or a new one.
static BOOL SelectGlyphBitmap(GlyphSurfaceSt &surface, HDC target, int width, int height)
{
    if (!surface.mem) {
        surface.mem = TakeMemoryDc(target);
        if (!surface.mem) return FALSE;
    }
    HBITMAP bmp = NULL;
    for (const GlyphSurfaceSt::Bitmap &b : surface.bitmaps)
        if (b.width == width && b.height == height) bmp = b.bmp;
    if (bmp) {
        LONG bytes = (LONG)MONO_ROW_BYTES(width) * height;
        if (SetBitmapBits(bmp, bytes, s_Turned) != bytes) return FALSE;
    } else {
        // The list has room for it before it is made: a bitmap made is kept.
        surface.bitmaps.reserve(surface.bitmaps.size() + 1);
        bmp = CreateBitmap(width, height, 1, 1, s_Turned);
        if (!bmp) return FALSE;
        surface.bitmaps.push_back({width, height, bmp});
    }
    HGDIOBJ old = SelectObject(surface.mem, bmp);
    if (!surface.oldBmp) surface.oldBmp = old;
    return TRUE;
}

// Whether the glyphs of the surface go into a copy of the device context's
// bits: a two-colour device-dependent bitmap drawn on in device units, with
// no clipping but its own edges. The bits are read at the first glyph.
static BOOL DirectSurface(GlyphSurfaceSt &surface, HDC dc)
{
    if (surface.direct >= 0) return surface.direct == 1;
    surface.direct = 0;
    if (!surface.allowDirect) return FALSE;
    HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
    BITMAP b = {};
    if (!bmp || GetObjectA(bmp, sizeof b, &b) != sizeof b || b.bmBitsPixel != 1 || b.bmPlanes != 1 || b.bmBits)
        return FALSE;
    POINT viewport, window;
    XFORM xf;
    RECT clip;
    if (GetMapMode(dc) != MM_TEXT || !GetViewportOrgEx(dc, &viewport) || !GetWindowOrgEx(dc, &window) ||
        viewport.x || viewport.y || window.x || window.y || !GetWorldTransform(dc, &xf) || xf.eM11 != 1 ||
        xf.eM12 != 0 || xf.eM21 != 0 || xf.eM22 != 1 || xf.eDx != 0 || xf.eDy != 0)
        return FALSE;
    if (GetClipBox(dc, &clip) != SIMPLEREGION || clip.left != 0 || clip.top != 0 || clip.right != b.bmWidth ||
        clip.bottom != b.bmHeight)
        return FALSE;
    surface.rows.resize((size_t)b.bmWidthBytes * b.bmHeight);
    LONG bytes = (LONG)surface.rows.size();
    if (bytes == 0 || GetBitmapBits((HBITMAP)bmp, bytes, surface.rows.data()) != bytes) return FALSE;
    surface.target = (HBITMAP)bmp;
    surface.width = b.bmWidth;
    surface.height = b.bmHeight;
    surface.stride = b.bmWidthBytes;
    surface.direct = 1;
    return TRUE;
}

// The turned glyph (a set bit white) copied into the surface's bits at
// (x, y) as a copy or an inverted copy, cut at the bitmap's edges.
static void CopyGlyphBits(GlyphSurfaceSt &surface, int x, int y, int width, int height, BOOL inverted)
{
    const int srcRow = MONO_ROW_BYTES(width);
    for (int row = 0; row < height; row++) {
        const int ty = y + row;
        if (ty < 0 || ty >= surface.height) continue;
        const BYTE *src = s_Turned + (size_t)row * srcRow;
        BYTE *dst = surface.rows.data() + (size_t)ty * surface.stride;
        for (int col = 0; col < width; col++) {
            const int tx = x + col;
            if (tx < 0 || tx >= surface.width) continue;
            BOOL white = (src[col >> 3] >> (7 - (col & 7))) & 1;
            if (inverted) white = !white;
            const BYTE mask = (BYTE)(0x80 >> (tx & 7));
            if (white) dst[tx >> 3] |= mask;
            else dst[tx >> 3] &= (BYTE)~mask;
        }
    }
}

TQDRW_API short WINAPI OutputDevTextFnV(HDC dc, short x, short y, DWORD code, TextItemSt *item, StrInfoSt *info)
try {
    GlyphSurfaceSt surface;
    return OutputDevGlyph(dc, x, y, code, item, info, surface);
} catch (...) {
    return ExportFailed<short>(-1);
}

short OutputDevGlyph(HDC dc, short x, short y, DWORD code, TextItemSt *item, StrInfoSt *info,
                     GlyphSurfaceSt &surface)
{
    int wp = g_DevFont.wWidthRate, hp = g_DevFont.wHeightRate;
    BOOL reversed = g_DevFont.bReverse;
    int dir = g_DevFont.bDirection & 3;
    BOOL fixedCell = (g_DevFont.bDirection & 0x80) != 0;
    WORD tag = (info && info->dwHasTags) ? StrTagWord(info, info->dwIndex) : 0;

    DevGlyphSt g;
    WORD c = (WORD)code;
    if (c >= 0x8000) {
        if (tag & (STRTAG_H | STRTAG_F)) {
            wp = (wp + 1) / 2;
            hp = (hp + 1) / 2;
        }
        if (tag & STRTAG_X) reversed = TRUE;
        if (KanjiGlyph(c, dir, item, g) != 0) return -1;
    } else {
        if (RomanGlyph((BYTE)c, dir, fixedCell, g) != 0) return -1;
    }
    if (g.width <= 0 || g.height <= 0) return 0;

    int px = x, py = y;
    switch (dir) {
    case 0:
        px += g.bearing * wp / 100;
        py += hp * g.top / 100;
        break;
    case 1:
        px += hp * g.top / 100;
        py -= (g.bearing + g.advance) * wp / 100;
        break;
    case 2:
        px -= (g.bearing + g.advance) * wp / 100;
        py -= hp * (g.height + g.top) / 100;
        break;
    default:
        px -= hp * (g.width + g.top) / 100;
        py += g.bearing * wp / 100;
        break;
    }
    if (info) {
        int r = hp * g.height / 100, q = hp * g.width / 100;
        if ((tag & STRTAG_H) && g_DevFont.bVertical) {
            static const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, -1, 0, 1};
            px += dx[dir] * q;
            py += dy[dir] * r;
        } else if ((tag & STRTAG_F) && !(tag & STRTAG_H) && !g_DevFont.bVertical) {
            static const int dx[4] = {0, 1, 0, -1}, dy[4] = {1, 0, -1, 0};
            px += dx[dir] * r;
            py += dy[dir] * r;
        }
    }
    px = (short)px;
    py = (short)py;

    if (wp == 100 && hp == 100 && DirectSurface(surface, dc)) {
        CopyGlyphBits(surface, px, py, g.width, g.height, reversed);
        return 0;
    }
    if (!SelectGlyphBitmap(surface, dc, g.width, g.height)) return -1;
    HDC mem = surface.mem;
    DWORD rop = reversed ? NOTSRCCOPY : SRCCOPY;
    if (wp == 100 && hp == 100) {
        BitBlt(dc, px, py, g.width, g.height, mem, 0, 0, rop);
    } else {
        BOOL odd = dir & 1;
        int dw = g.width * (odd ? hp : wp) / 100, dh = g.height * (odd ? wp : hp) / 100;
        StretchBlt(dc, px, py, dw, dh, mem, 0, 0, g.width, g.height, rop);
    }
    return 0;
}
