// The roman device font of a text item: opening it from "TQ5000.FNT",
// measuring text by the file's metrics and drawing one glyph, turned by the
// item's direction and stretched by its percentages and the display rate.
// The file is outside data: every offset, metric and glyph is checked
// against it before use.
#include "qvfont_internal.h"
#include <string.h>

DevFontStateSt g_QvDevFont = {INVALID_HANDLE_VALUE, 0, 0, 0, FALSE, 0, 0};

namespace {

const BYTE kFirstCode = 0x21, kLastCode = 0x7F;
const int kCodes = kLastCode - kFirstCode + 1;
const BYTE kFixedPitch = 0x80;

// The metric entries of the open font, read when it is opened.
RmGlyphEntrySt s_Metrics[kCodes];

const RmGlyphEntrySt &EntryOf(BYTE code)
{
    return s_Metrics[(code == kLastCode ? RMF_CODE_7F_ENTRY : code) - kFirstCode];
}

bool IsOpen() { return g_QvDevFont.hFile != INVALID_HANDLE_VALUE; }

// Whether a directory entry names the face: its name (up to a NUL within
// its 20 bytes) equals the face text, or all 24 bytes equal the face's.
bool EntryNamesFace(const RmFontDirEntrySt &entry, const char *face, size_t faceSize)
{
    char name[RMF_NAME_SIZE + 1];
    memcpy(name, entry.szName, RMF_NAME_SIZE);
    name[RMF_NAME_SIZE] = '\0';
    if (strnlen(face, faceSize) < faceSize && strcmp(name, face) == 0) return true;
    return faceSize >= sizeof entry && memcmp(&entry, face, sizeof entry) == 0;
}

// Clamps a measured extent to the 16 bits it is packed into.
DWORD Packed(long long height, long long width)
{
    auto clamp = [](long long v) { return (DWORD)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
    return clamp(height) << 16 | clamp(width);
}

} // namespace

QVDRW_API void WINAPI CloseDeviceFontFnV(void)
try {
    if (IsOpen()) CloseHandle(g_QvDevFont.hFile);
    g_QvDevFont = {INVALID_HANDLE_VALUE, 0, 0, 0, FALSE, 0, 0};
    memset(s_Metrics, 0, sizeof s_Metrics);
} catch (...) {
    ExportFailed();
}

QVDRW_API short WINAPI OpenDeviceFontFnSW(const TextItemSt *item)
try {
    CloseDeviceFontFnV();
    if (!item) return -1;
    const char *face = item->szFaceName;
    size_t faceSize = sizeof item->szFaceName;
    if (face[0] == '#') {
        face++;
        faceSize--;
    }
    char path[MAX_PATH];
    if (!RomanFontFilePath(path, sizeof path)) return -1;
    HANDLE h = OpenFontFileForRead(path);
    if (h == INVALID_HANDLE_VALUE) return -1;

    const FontFileSt file = FontFileOfHandle(h);
    RmFontFileHeaderSt head;
    int found = -1;
    RmFontDirEntrySt entry = {};
    if (ReadRomanFileHeader(&file, &head)) {
        int fonts = head.bFontCount < QVDEV_SELECTABLE_FONTS ? head.bFontCount : QVDEV_SELECTABLE_FONTS;
        for (int i = 0; i < fonts && found < 0; i++) {
            if (!ReadRomanFontEntry(&file, i, &entry)) break;
            if (EntryNamesFace(entry, face, faceSize)) found = i;
        }
    }
    // The font's metric table must lie in the file.
    DWORD offset = 0;
    if (found < 0 || !RomanFontPosition(&entry, &offset) ||
        !ReadRomanGlyphEntries(&file, offset, kFirstCode, kCodes, s_Metrics)) {
        CloseHandle(h);
        memset(s_Metrics, 0, sizeof s_Metrics);
        return -1;
    }
    g_QvDevFont.hFile = h;
    g_QvDevFont.nFont = found;
    g_QvDevFont.dwDataOffset = offset;
    g_QvDevFont.bDirection = (BYTE)item->wDirection;
    g_QvDevFont.bReverse = (item->dwFlags & TXF_BACKGROUND) != 0;
    g_QvDevFont.wWidthPercent = item->wWidthPercent;
    g_QvDevFont.wHeightPercent = item->wHeightPercent;
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}

QVDRW_API DWORD WINAPI GetDevTextSizeFnDW(const BYTE *text, WORD count)
try {
    if (!IsOpen() || !text) return 0;
    const DevFontStateSt &f = g_QvDevFont;
    const DevFontMetricsSt &m = g_QvFontCat.metrics[f.nFont];
    const long long wp = f.wWidthPercent, hp = f.wHeightPercent;
    if (count && iskanji(text[0])) {
        // Kanji cells come from a kanji font's header, which stays empty.
        const KjGlyphHeaderSt &k = g_QvKanjiFont.glyph;
        return Packed(k.wCellHeight * hp / 100, k.wCellWidth * wp / 100 * count);
    }
    if (f.bDirection & kFixedPitch) return Packed(m.wCellHeight * hp / 100, m.wCellWidth * wp / 100 * count);
    long long sum = 0;
    for (WORD i = 0; i < count; i++) {
        BYTE c = text[i];
        if (c >= kFirstCode && c <= kLastCode) {
            const RmGlyphEntrySt &e = EntryOf(c);
            sum += (int8_t)e.cLeft + (int8_t)e.bWidth;
        } else {
            sum += m.wCellWidth;
        }
    }
    return Packed(m.wHeight * hp / 100, sum * wp / 100);
} catch (...) {
    return ExportFailed<DWORD>(0);
}

namespace {

// A glyph ready to draw: its bits and box in the unturned frame.
struct GlyphBox {
    int bearing, top, width, glyphWidth, rows;
    BYTE bits[16 * 255];
};

bool LoadGlyph(BYTE code, GlyphBox &g)
{
    const DevFontStateSt &f = g_QvDevFont;
    const RmGlyphEntrySt &e = EntryOf(code);
    // A negative or empty size draws nothing.
    int width = (int8_t)e.bWidth, rows = e.bHeight;
    if (width <= 0 || rows <= 0) return false;
    DWORD n = (DWORD)((width + 7) / 8) * rows;
    const FontFileSt file = FontFileOfHandle(f.hFile);
    if (!ReadFontFileAt(&file, f.dwDataOffset + sizeof(RmFontHeaderSt) + e.wOffset, g.bits, n)) return false;
    g.bearing = (int8_t)e.cLeft;
    g.width = g.glyphWidth = width;
    g.rows = rows;
    if (f.bDirection & kFixedPitch) {
        // The fixed cell is the box: the glyph pushed back into it, or the
        // box widened to the cell's right edge; '-' and '+' centred, the
        // rest on the cell's bottom line.
        const DevFontMetricsSt &m = g_QvFontCat.metrics[f.nFont];
        int cw = m.wCellWidth, ch = m.wCellHeight;
        if (g.bearing + g.width > cw) {
            g.bearing = cw - g.width;
            if (g.bearing < 0) {
                g.width += g.bearing;
                g.bearing = 0;
            }
        } else {
            g.width = cw - g.bearing;
        }
        g.top = (code == '-' || code == '+') ? (ch - rows) / 2 : ch - rows;
    } else {
        g.top = (int8_t)e.cVertical;
        // 0x7F is an 'x' raised by a fifth of its height.
        if (code == kLastCode) g.top -= rows / 5;
    }
    return g.width > 0;
}

} // namespace

QVDRW_API void WINAPI OutputDevTextFnV(HDC dc, int x, int y, WORD character, const TextItemSt *)
try {
    if (!IsOpen() || !dc) return;
    // Double-byte codes would take a kanji font's cell, which stays empty:
    // they leave a blank cell.
    if (character < kFirstCode || character > kLastCode) return;
    static GlyphBox g;
    if (!LoadGlyph((BYTE)character, g)) return;
    const DevFontStateSt &f = g_QvDevFont;
    const BYTE turn = f.bDirection & 3;
    const bool across = turn & 1;

    static BYTE turned[(255 + 15) / 16 * 2 * 255 + 64];
    const int bw = across ? g.rows : g.width, bh = across ? g.width : g.rows;
    if ((size_t)((bw + 15) / 16 * 2) * bh > sizeof turned) return;
    RotateFontFnV((WORD)g.width, (WORD)g.rows, (WORD)g.glyphWidth, g.bits, turned, turn);

    // Distances along the glyph's own width and height, scaled.
    const double wf = f.wWidthPercent * g_QvDrw.dDispRate / 100.0;
    const double hf = f.wHeightPercent * g_QvDrw.dDispRate / 100.0;
    short bearingW, widthBearingW, topH, topRowsH, sw, sh;
    if (!DrwDotsFromDouble(g.bearing * wf, &bearingW) || !DrwDotsFromDouble((g.width + g.bearing) * wf, &widthBearingW) ||
        !DrwDotsFromDouble(g.top * hf, &topH) || !DrwDotsFromDouble((g.top + g.rows) * hf, &topRowsH) ||
        !DrwDotsFromDouble(bw * (across ? hf : wf), &sw) || !DrwDotsFromDouble(bh * (across ? wf : hf), &sh))
        return;
    int dx, dy;
    switch (turn) {
    case 1: dx = x + topH; dy = y - widthBearingW; break;
    case 2: dx = x - widthBearingW; dy = y - topRowsH; break;
    case 3: dx = x - topRowsH; dy = y + bearingW; break;
    default: dx = x + bearingW; dy = y + topH; break;
    }

    HBITMAP bmp = CreateBitmap(bw, bh, 1, 1, turned);
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(dc);
    if (mem) {
        HGDIOBJ old = SelectObject(mem, bmp);
        // 0 bits take the text colour and 1 bits the background colour;
        // the turn left the ink 0, or 1 under the reverse flag.
        if (wf * 100.0 == 100.0 && hf * 100.0 == 100.0) BitBlt(dc, dx, dy, bw, bh, mem, 0, 0, SRCCOPY);
        else if (sw > 0 && sh > 0) StretchBlt(dc, dx, dy, sw, sh, mem, 0, 0, bw, bh, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    DeleteObject(bmp);
} catch (...) {
    ExportFailed();
}
