// Extents of a string in the open device font: scaled by the item's rates
// for the drawing code, unscaled by the measure of the TQ3K family.
#include "textint.h"

static inline DWORD Pack(int width, int height)
{
    return ((DWORD)(WORD)height << 16) | (WORD)width;
}

// value × rate / 100, rounded half up.
static int Scale(int value, int rate)
{
    return (int)(value * rate / 100.0 + 0.5);
}

static DWORD KindOf(const TextItemSt *item)
{
    return (item->dwFlags & TXF_DEVFONT_MASK) >> TXF_DEVFONT_SHIFT;
}

// Sum of the kanji cells along the line when the tag record has words: a
// character whose first byte is marked half size takes half a cell.
static int KanjiRun(const StrInfoSt *info, WORD len, int cell)
{
    int sum = 0;
    for (DWORD k = 0; k < (DWORD)(len + 1) / 2; k++) {
        WORD word = StrTagWord(info, info->dwIndex + 2 * k);
        sum += (word & (STRTAG_H | STRTAG_F)) ? (cell + 1) / 2 : cell;
    }
    return sum;
}

// Advance of the proportional roman glyphs of len bytes: left offset plus
// width of each glyph (both signed bytes), the second cell's width for blanks, control bytes,
// bytes of 0x80 and above, and glyphs that cannot be read.
static int RomanAdvance(const BYTE *text, WORD len)
{
    const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
    int width = 0;
    for (WORD i = 0; i < len; i++) {
        BYTE c = text[i];
        RmGlyphEntrySt e;
        if (c >= 0x21 && c <= 0x7F && DevFontRomanEntry(c, &e))
            width += e.cLeft + (signed char)e.bWidth;
        else
            width += cell.wWidth2;
    }
    return width;
}

TQDRW_API DWORD WINAPI GetDevTextSizeFnDW(const TextItemSt *item, const BYTE *text, WORD len, const StrInfoSt *info)
try {
    if (!item) return 0;
    int rw = g_DevFont.wWidthRate, rh = g_DevFont.wHeightRate;
    DWORD kind = KindOf(item);
    if (kind == TXF_DEVFONT_KANJI) {
        int cw = g_DevFont.glyph.wCellWidth, ch = g_DevFont.glyph.wCellHeight;
        if (info && info->dwHasTags) {
            if (item->dwFlags & TXF_VERTICAL) return Pack(Scale(cw, rw), Scale(KanjiRun(info, len, ch), rh));
            return Pack(Scale(KanjiRun(info, len, cw), rw), Scale(ch, rh));
        }
        return Pack(Scale(cw, rw) * (len / 2), Scale(ch, rh));
    }
    const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
    if (kind == TXF_DEVFONT_ROMAN_F) return Pack(Scale(cell.wWidth2, rw) * len, Scale(cell.wHeight2, rh));
    if (!text) return Pack(Scale(cell.wWidth1, rw) * len, Scale(cell.wHeight1, rh));
    return Pack(Scale(RomanAdvance(text, len), rw), Scale(cell.wHeight1, rh));
} catch (...) {
    return ExportFailed<DWORD>(0);
}

TQDRW_API DWORD WINAPI GetTQ3KDevTextSizeFnDW(const TextItemSt *item, const BYTE *text, WORD len,
                                              const StrInfoSt *info, WORD *state, BOOL perGlyph)
try {
    if (!item) return 0;
    DWORD kind = KindOf(item);
    if (kind == TXF_DEVFONT_KANJI) {
        int cw = g_DevFont.glyph.wCellWidth, ch = g_DevFont.glyph.wCellHeight;
        if (info && info->dwHasTags) {
            if (state) *state = 1;
            if (item->dwFlags & TXF_VERTICAL) return Pack(cw, KanjiRun(info, len, ch));
            return Pack(KanjiRun(info, len, cw), ch);
        }
        return Pack(cw, ch);
    }
    const RomanDirSt &cell = g_FontCat.dir[g_DevFont.nRomanFont];
    if (kind == TXF_DEVFONT_ROMAN_F && !(state && *state == 2)) return Pack(cell.wWidth2, cell.wHeight2);
    if (!text) return Pack(cell.wWidth1, cell.wHeight1);
    if (kind == 0 && g_DevFont.nRomanFont >= 7 && g_DevFont.nRomanFont <= 11 && !perGlyph)
        return Pack(cell.wWidth1, cell.wHeight1);
    if (state) *state = 1;
    return Pack(RomanAdvance(text, len), cell.wHeight1);
} catch (...) {
    return ExportFailed<DWORD>(0);
}
