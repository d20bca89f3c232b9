// The one open device font of the library: opening a kanji or roman font for
// an item, the glyph of a kanji code in its three code layouts, the glyph
// decoding, and the glyph of a roman code.
#include "fontint.h"
#include "glyphbits.h"
#include <string.h>

// Roman font state filled by OpenRomanFont. Its handle is copied into g_DevFont, and
// CloseDeviceFontFnV closes it through that copy.
static RomanFontSt s_DrawRoman = {INVALID_HANDLE_VALUE, 0, 0, FALSE, 0, 0};

// The seven standard kanji files; a path ending in one of them has the
// standard code layout.
static const char *const kStandardFiles[] = {
    "標準２４×２４.FON", "標準１６×１６.FON", "標準３２×３２.FON", "標準１５×１５.FON",
    "標準１８×２１.FON", "標準２３×２３.FON", "標準３５×３６.FON",
};

// Keeps the item's direction (cut to a byte), its reverse flag and its ratios in the shared
// g_DevFont, for glyph calls made without the item.
static void KeepItemState(const TextItemSt *item)
{
    g_DevFont.bDirection = (BYTE)item->wDirection;
    g_DevFont.bReverse = (item->dwFlags & TXF_REVERSE) != 0;
    g_DevFont.wWidthRate = item->wWidthPercent;
    g_DevFont.wHeightRate = item->wHeightPercent;
}

// Can run with nothing open, since every step tests or resets its state. It also deletes the
// decoded copy that the last kanji open made.
TQDRW_API void WINAPI CloseDeviceFontFnV(void)
try {
    if (g_DevFont.hFile != INVALID_HANDLE_VALUE) CloseHandle(g_DevFont.hFile);
    g_DevFont.hFile = INVALID_HANDLE_VALUE;
    ReleaseFontImage(g_DevFont.image);
    g_DevFont.image = NULL;
    g_DevFont.szPath[0] = '\0';
    // Only reset here, since the handle was already closed through g_DevFont above.
    s_DrawRoman.hFile = INVALID_HANDLE_VALUE;
    if (g_DevFont.szOwnCopy[0]) DeleteFileA(g_DevFont.szOwnCopy);
    g_DevFont.szOwnCopy[0] = '\0';
} catch (...) {
    ExportFailed();
}

// The code layout of a font file that the path step left open: the
// standard files by their names, the others by the printer type.
static int LayoutOfPath(const char *path, WORD printerType)
{
    // Each standard name is matched as a suffix of the path, over the name's full length.
    size_t n = strlen(path);
    for (const char *std : kStandardFiles) {
        size_t m = strlen(std);
        if (n >= m && SjisEqualNoCase(path + n - m, std, m)) return KJF_LAYOUT_STANDARD;
    }
    BOOL compact = printerType == 2 || printerType == 3 || printerType == 4 || printerType == 6 || printerType == 7 ||
                   printerType == 8 || printerType == 9;
    return compact ? KJF_LAYOUT_COMPACT : KJF_LAYOUT_SHORT;
}

// Opens the kanji font of face and fills the shared glyph header, layout and item state. On any
// failure CloseDeviceFontFnV undoes the partial state and -1 is returned.
static short OpenKanjiFont(const TextItemSt *item, WORD printerType, const char *face)
{
    if (strcmp(face, "ＭＳ ゴシック") == 0 || strcmp(face, "ＭＳ 明朝") == 0) {
        // Drawn with Windows fonts: no file.
        g_DevFont.glyph.bFlags = 30;
        g_DevFont.glyph.wGlyphLength = 128;
        g_DevFont.glyph.wCellWidth = 32;
        g_DevFont.glyph.wCellHeight = 32;
        g_DevFont.nLayout = KJF_LAYOUT_STANDARD;
        g_DevFont.bVertical = (item->dwFlags & TXF_VERTICAL) != 0;
        g_DevFont.bKanji = TRUE;
        KeepItemState(item);
        return 0;
    }
    // A value of -1 marks the layout as unknown until the file is open.
    g_DevFont.nLayout = -1;
    char path[MAX_PATH];
    BOOL ownCopy = FALSE;
    if (!GetKanjiFontPath(face, path, sizeof path, printerType, &ownCopy)) {
        s_printd("OpenDeviceFontFnSW - QvDrwGetTQFontFullPath(%s) failed.\r\n", face);
        return -1;
    }
    // Remembered so that CloseDeviceFontFnV can delete the copy.
    if (ownCopy) strcpy(g_DevFont.szOwnCopy, path);
    // A decoded copy is made anew for every open: it is read from its file.
    HANDLE h = INVALID_HANDLE_VALUE;
    // A kept file may come back as an image, a handle or both. The open fails only when neither
    // came back.
    if (ownCopy) h = OpenFontFileForRead(path);
    else g_DevFont.image = OpenKeptFontFile(path, &h);
    if (h == INVALID_HANDLE_VALUE && !g_DevFont.image) {
        s_printd("OpenDeviceFontFnSW - OpenFileFnHF(%s) failed.\r\n", path);
        CloseDeviceFontFnV();
        return -1;
    }
    g_DevFont.hFile = h;
    strcpy(g_DevFont.szPath, path);
    if (g_DevFont.nLayout < 0) g_DevFont.nLayout = LayoutOfPath(path, printerType);
    KjFontHeaderSt head;
    const FontFileSt file = DevFontFile();
    if (!ReadKanjiFontHeader(&file, &head)) {
        s_printd("OpenDeviceFontFnSW - Bad font file: (%s).\r\n", face);
        CloseDeviceFontFnV();
        return -1;
    }
    // This glyph header drives the decoding in CalTQ3KKJFontAdrFnPUL.
    g_DevFont.glyph = head.glyph;
    g_DevFont.bVertical = (item->dwFlags & TXF_VERTICAL) != 0;
    g_DevFont.bKanji = TRUE;
    KeepItemState(item);
    return 0;
}

// Closes whatever was open first, so a failed open leaves no font open. If the first byte is the
// lead byte of a two-byte code, the kanji path runs, and any other byte selects the roman path.
TQDRW_API short WINAPI OpenDeviceFontFnSW(const TextItemSt *item, const WORD *printerType, BOOL tolerant)
try {
    FileStampScope stamps;
    CloseDeviceFontFnV();
    if (!item || !printerType) return -1;
    char face[sizeof item->szFaceName + 1];
    // szFaceName need not be terminated, so a terminated copy is made.
    memcpy(face, item->szFaceName, sizeof item->szFaceName);
    face[sizeof item->szFaceName] = '\0';
    if (iskanji((BYTE)face[0])) return OpenKanjiFont(item, *printerType, face);

    char path[MAX_PATH];
    const FontImageSt *image = NULL;
    if (OpenRomanFont(&s_DrawRoman, item, *printerType, tolerant, path, &image) != 0) return -1;
    g_DevFont.hFile = s_DrawRoman.hFile;
    g_DevFont.image = image;
    g_DevFont.bKanji = FALSE;
    g_DevFont.nRomanFont = s_DrawRoman.nFont;
    KeepItemState(item);
    return 0;
} catch (...) {
    return ExportFailed<short>(-1);
}

// Reuses the open kanji font only when it is a kept file rather than a decoded copy, and only when
// it has the same path and layout that the face would give now. Otherwise a full open runs. On
// reuse only the vertical flag and the item state change.
short ReopenKanjiFont(const TextItemSt *item, WORD printerType)
{
    char face[sizeof item->szFaceName + 1];
    memcpy(face, item->szFaceName, sizeof item->szFaceName);
    face[sizeof item->szFaceName] = '\0';
    char path[MAX_PATH];
    BOOL same = DevFontIsOpen() && g_DevFont.bKanji && !g_DevFont.szOwnCopy[0] &&
                g_DevFont.szPath[0] && iskanji((BYTE)face[0]) &&
                PlainKanjiFontPath(face, path, sizeof path, printerType) && strcmp(path, g_DevFont.szPath) == 0 &&
                LayoutOfPath(path, printerType) == g_DevFont.nLayout;
    if (!same) return OpenDeviceFontFnSW(item, &printerType, FALSE);
    g_DevFont.bVertical = (item->dwFlags & TXF_VERTICAL) != 0;
    KeepItemState(item);
    return 0;
}

// Row count of the row table of a code layout.
static DWORD LayoutRows(int layout)
{
    if (layout == KJF_LAYOUT_COMPACT) return KJF_ROWS_LAYOUT1;
    if (layout == KJF_LAYOUT_SHORT) return KJF_ROWS_LAYOUT2;
    return KJF_ROWS_LAYOUT0;
}

// Returns the glyph position relative to KJF_DATA_BASE. Returns 0 when the font is closed or
// roman, or when it has no glyph for the code.
TQDRW_API DWORD WINAPI CalExtKanjiAdrFnUL(WORD code, const TextItemSt *item)
try {
    if (!DevFontIsOpen() || !g_DevFont.bKanji) return 0;
    int layout = g_DevFont.nLayout;
    WORD c = code;
    // Each threshold applies to the code as already moved, so their order matters. Example: 0x3021
    // in the compact layout becomes 0x2F21, so v is 0x0E00, which is row 14, column 0.
    if (layout == KJF_LAYOUT_COMPACT) {
        if (c >= 0x3000) c -= 0x0100;
        if (c >= 0x7900) c -= 0x0400;
        if (c >= 0x9300) c -= 0x1600;
    } else if (layout == KJF_LAYOUT_SHORT) {
        if (c >= 0x3000) c -= 0x0800;
    }
    // A code below 0x2121 wraps to a large row and is rejected below.
    WORD v = (WORD)(c - 0x2121);
    BOOL vertical = item ? (item->dwFlags & TXF_VERTICAL) != 0 : g_DevFont.bVertical;
    // Without an item, the vertical flag kept at open time decides.
    if (layout == KJF_LAYOUT_STANDARD && vertical) {
        // Row 0x77 holds the vertical forms of brackets, dashes, the long
        // vowel mark, comma and full stop.
        if ((v >= 0x0020 && v <= 0x005B) || v == 0x001B) v = (WORD)(v + 0x7700);
        else if (v == 0x0001) v = 0x774B;
        else if (v == 0x0002) v = 0x774A;
    }
    DWORD rows = LayoutRows(layout);
    DWORD row = v >> 8, column = v & 0xFF;
    if (row >= rows || column >= KJF_CODES_PER_ROW) return 0;

    WORD offset = 0;
    // Past KJF_DATA_BASE lies one 3-byte start for each row, then one 2-byte offset for each row
    // and column pair. The position is the row's little-endian start plus the code's offset.
    if (!DevFontReadAt(KJF_DATA_BASE + 3 * rows + 2 * (row * KJF_CODES_PER_ROW + column), &offset, sizeof offset))
        return 0;
    if (offset == KJF_NO_GLYPH) return 0;
    BYTE start[3];
    if (!DevFontReadAt(KJF_DATA_BASE + 3 * row, start, sizeof start)) return 0;
    return (DWORD)start[0] + ((DWORD)start[1] << 8) + ((DWORD)start[2] << 16) + offset;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

static void XorLine(BYTE *dst, const BYTE *src, DWORD n)
{
    for (DWORD i = 0; i < n; i++) dst[i] ^= src[i];
}

// The output is the cell rounded up to whole bytes in both directions, times 8: a 24 by 24 cell
// needs 3*3*8 = 72 bytes. Bad arguments or too small a buffer return 0xFFFF, and everything else
// returns 0.
TQDRW_API WORD WINAPI ExpandFontDataFnV(const KjGlyphHeaderSt *header, const BYTE *src, DWORD srcLen, BYTE *dst,
                                        DWORD capacity)
try {
    if (!header || !dst) return 0xFFFF;
    DWORD a = (header->wCellWidth + 7u) / 8, b = (header->wCellHeight + 7u) / 8;
    DWORD need = a * b * 8;
    if (capacity < need) return 0xFFFF;
    memset(dst, 0, need);
    if (!src) srcLen = 0;
    int method = header->bFlags & KJF_METHOD_MASK;
    // Methods 0 and 5 and up hold the glyph raw. It is copied as it is, cut to the source length
    // and to the capacity.
    if (method == 0 || method >= 5) {
        DWORD n = header->wGlyphLength;
        if (n > srcLen) n = srcLen;
        if (n > capacity) n = capacity;
        memcpy(dst, src, n);
        return 0;
    }
    UnpackGlyphFlagTree(method, header->wGlyphLength, src, srcLen, dst, capacity);

    // Delta decoding from both ends, over rows or columns.
    BOOL columns = (header->bFlags & KJF_COLUMNS) != 0;
    DWORD line = columns ? b : a;
    DWORD n = columns ? header->wCellWidth : header->wCellHeight;
    DWORD h = (n + 1) / 2;
    // When the lines do not fit, the unpacked data stays as it is and 0 is returned.
    if (n * line > capacity) return 0;
    // Each line holds its difference from the neighbour nearer its end, so lines are rebuilt from
    // both ends inward. For 24 rows h is 12: rows 1 to 11 are rebuilt from the top and rows 22
    // down to 12 from the bottom.
    for (DWORD t = 1; t < h; t++) {
        XorLine(dst + t * line, dst + (t - 1) * line, line);
        XorLine(dst + (n - 1 - t) * line, dst + (n - t) * line, line);
    }
    return 0;
} catch (...) {
    return ExportFailed<WORD>(0xFFFF);
}

// The buffer is always cleared first. Single-byte codes, font numbers below 2 and codes with no
// glyph return 0 with a blank glyph. Only a null buffer, an oversized cell or a failed seek or
// read returns -1.
TQDRW_API INT32 WINAPI CalTQ3KKJFontAdrFnPUL(BYTE *buffer, WORD code, BYTE fontNumber, const TextItemSt *item,
                                             DWORD reserved)
try {
    (void)reserved;
    if (!buffer) return -1;
    memset(buffer, 0, KJF_GLYPH_MAX);
    if ((code >> 8) == 0) return 0;
    DWORD a = (g_DevFont.glyph.wCellWidth + 7u) / 8;
    DWORD height = g_DevFont.glyph.wCellHeight;
    if (a * height > KJF_GLYPH_MAX) return -1;
    if (fontNumber < 2) return 0;
    DWORD position = CalExtKanjiAdrFnUL(code, item);
    if (position == 0) return 0;

    static BYTE work[KJF_GLYPH_MAX];
    // Reads one byte more than the cell width for each row. A short read still passes the bytes it
    // got to the decoder, but an empty read fails.
    DWORD want = (a + 1) * height;
    if (want > sizeof work) return -1;
    // The decoder reads only the bytes read: the rest of the work buffer
    // needs no clearing.
    memset(work, 0, want);
    if (!DevFontSeek(KJF_DATA_BASE + position)) return -1;
    DWORD got = 0;
    if (!DevFontRead(work, want, &got) || got == 0) return -1;
    ExpandFontDataFnV(&g_DevFont.glyph, work, got, buffer, KJF_GLYPH_MAX);
    return 0;
} catch (...) {
    return ExportFailed<INT32>(-1);
}

// The glyph bits lie after the font's header, at the entry's offset from the font's position in
// the directory that GetDeviceFontFnB filled. Exactly height times bytes per row are read, and a
// short read fails.
TQDRW_API INT32 WINAPI CalTQ3KRMFontAdrFnPUL(RmGlyphEntrySt *entry, BYTE *bits, BYTE code)
try {
    if (!entry || !bits) return -1;
    if (!DevFontIsOpen() || g_DevFont.bKanji) return -1;
    if (code < RMF_FIRST_CODE || code > RMF_LAST_CODE) return -1;
    if (!DevFontRomanEntry(code, entry)) return -1;
    DWORD pos = g_FontCat.dir[g_DevFont.nRomanFont].dwPosition + sizeof(RmFontHeaderSt) + entry->wOffset;
    if (!DevFontSeek(pos)) {
        s_printd("[WRN] ODT - llseek(%i, %i) failed, err=%i\n", (int)(INT_PTR)g_DevFont.hFile, (int)pos,
                 (int)GetLastError());
        return -1;
    }
    DWORD n = (DWORD)entry->bHeight * ((entry->bWidth + 7u) / 8), got = 0;
    if (!DevFontRead(bits, n, &got) || got != n) return -1;
    return 0;
} catch (...) {
    return ExportFailed<INT32>(-1);
}
