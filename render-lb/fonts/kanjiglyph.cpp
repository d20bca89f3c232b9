// Glyph helpers of the device fonts: the quarter turn of a glyph into a
// bitmap, Shift-JIS to JIS codes, the address of a kanji glyph in a kanji
// font file by its code layout, and the unpacking of packed kanji glyphs.
#include "qvfont_internal.h"
#include "glyphbits.h"
#include <string.h>

KanjiFontStateSt g_QvKanjiFont = {INVALID_HANDLE_VALUE, 0, {0, 0, 0, 0}};

QVDRW_API void WINAPI RotateFontFnV(WORD width, WORD height, WORD glyphWidth, const BYTE *src, BYTE *dst,
                                    BYTE direction)
try {
    BYTE turn = direction & 3;
    bool across = turn & 1;
    INT32 outLine = across ? (height + 15) / 16 * 2 : (width + 15) / 16 * 2;
    INT32 outSize = outLine * (across ? width : height);
    INT32 srcSize = (INT32)height * ((glyphWidth + 7) / 8);
    // Turned about the bitmap, so that a glyph narrower or wider than its
    // box keeps its place in the box.
    TurnGlyphBits(width, height, glyphWidth, width, src, srcSize, dst, outSize, turn, g_QvDevFont.bReverse);
} catch (...) {
    ExportFailed();
}

QVDRW_API WORD WINAPI SJisToJisFnUW(WORD code)
try {
    if (code == 0x2020) return 0x2121;
    BYTE hi = HIBYTE(code), lo = LOBYTE(code);
    if (code >= 0xF000 || (hi >= 0xA0 && hi <= 0xDF)) return code;
    if (hi == 0x80 || lo < 0x20) return (WORD)(code - 0x6000);
    int j1 = hi <= 0x9F ? hi - 0x71 : hi - 0xB1;
    int j2 = lo;
    j1 = j1 * 2 + 1;
    if (j2 > 0x7F) j2--;
    if (j2 >= 0x9E) {
        j2 -= 0x7D;
        j1++;
    } else {
        j2 -= 0x1F;
    }
    return (WORD)((j1 & 0xFF) << 8 | (j2 & 0xFF));
} catch (...) {
    return ExportFailed<WORD>(0);
}

namespace {

// Entries of the index table before the row table ends, by layout.
const DWORD kIndexBase[3] = {0x18C, 0x114, 0xE1};
// Row 0x77 of the standard layout holds the vertical forms.
const WORD kVerticalRow = 0x77;

} // namespace

QVDRW_API DWORD WINAPI CalExtKanjiAdrFnUL(WORD jis, const TextItemSt *item)
try {
    const KanjiFontStateSt &k = g_QvKanjiFont;
    if (k.hFile == INVALID_HANDLE_VALUE) return 0;
    DWORD entryAt, row;
    if (k.wLayout <= 2) {
        WORD code = jis;
        if (k.wLayout == 1) {
            if (code > 0x2FFF) code -= 0x100;
            if (code > 0x78FF) code -= 0x400;
            if (code > 0x92FF) code -= 0x1600;
        } else if (k.wLayout == 2) {
            if (code > 0x2FFF) code -= 0x800;
        }
        int r = HIBYTE(code) - 0x21, c = LOBYTE(code) - 0x21;
        if (k.wLayout == 0 && item && (item->dwFlags & TXF_VERTICAL)) {
            if (code >= 0x2143 && code <= 0x217C) {
                r += kVerticalRow;
            } else if (code == 0x2122 || code == 0x2123) {
                r = kVerticalRow;
                c = code == 0x2122 ? 0x4B : 0x4A;
            }
        }
        if (r < 0 || c < 0 || c >= KJF_CODES_PER_ROW) return 0;
        entryAt = KJF_DATA_BASE + kIndexBase[k.wLayout] + 2 * ((DWORD)r * KJF_CODES_PER_ROW + c);
        row = (DWORD)r;
    } else {
        // Other layouts index the table by the code itself.
        entryAt = KJF_DATA_BASE + jis;
        row = HIBYTE(jis);
    }
    const FontFileSt file = FontFileOfHandle(k.hFile);
    WORD entry;
    BYTE base[3];
    if (!ReadFontFileAt(&file, entryAt, &entry, sizeof entry) || entry == KJF_NO_GLYPH ||
        !ReadFontFileAt(&file, KJF_DATA_BASE + 3 * row, base, sizeof base))
        return 0;
    return ((DWORD)base[0] | (DWORD)base[1] << 8 | (DWORD)base[2] << 16) + entry;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

QVDRW_API void WINAPI ExpandFontDataFnV(const KjGlyphHeaderSt *header, const BYTE *packed, BYTE *dst)
try {
    if (!header || !dst) return;
    const DWORD width = header->wCellWidth, height = header->wCellHeight;
    const DWORD a = (width + 7) / 8, b = (height + 7) / 8;
    const DWORD size = a * b * 8;
    memset(dst, 0, size);
    if (!packed) return;
    const int method = header->bFlags & KJF_METHOD_MASK;
    if (method < 1 || method > 4) {
        DWORD n = header->wGlyphLength < size ? header->wGlyphLength : size;
        memcpy(dst, packed, n);
        return;
    }
    // The positions in the packed data are 16-bit counters.
    UnpackGlyphFlagTree(method, header->wGlyphLength, packed, 0x10000, dst, size);

    // Rows (columns under KJF_COLUMNS) are stored as differences, from
    // both ends towards the middle.
    const bool columns = (header->bFlags & KJF_COLUMNS) != 0;
    const DWORD s = columns ? b : a;
    const DWORD count = columns ? width : height;
    const DWORD d = (count + 1) / 2;
    if (d < 2) return;
    const bool oddEnd = (height & 1) || (columns && (width & 1));
    const DWORD e = oddEnd ? 2 * d - 2 : 2 * d - 1;
    for (DWORD k = 0; k + 2 <= d; k++) {
        for (DWORD i = 0; i < s; i++) dst[(k + 1) * s + i] ^= dst[k * s + i];
        for (DWORD i = 0; i < s; i++) dst[(e - k - 1) * s + i] ^= dst[(e - k) * s + i];
    }
} catch (...) {
    ExportFailed();
}
