// The device font catalogue: the font lists of a printer type, font numbers
// to names and sizes and back, and the two spellings of roman names.
#include "fontint.h"
#include <stdio.h>
#include <string.h>

namespace {

// A kanji font number together with the width and height of its standard cell.
struct CellSt { BYTE number, width, height; };

const CellSt kCellsTq5[] = {{0, 24, 24}, {1, 16, 16}, {4, 32, 32}, {11, 15, 15},
                            {12, 18, 21}, {13, 23, 23}, {14, 35, 36}};
const CellSt kCellsTqc2[] = {{0, 15, 15}, {1, 18, 21}, {2, 23, 23}, {3, 35, 36}, {4, 24, 24}};
const CellSt kCellsTq3k[] = {{0, 32, 32}, {1, 32, 32}, {2, 15, 15}, {3, 18, 21}, {4, 23, 23},
                             {5, 35, 36}, {6, 24, 24}, {7, 27, 32}, {8, 26, 54}, {9, 53, 54}};

// Display order of the kanji list by sub-table.
const BYTE kOrderTq5A[] = {1, 0, 4, 2, 5, 6, 7, 3, 8, 9, 10, 11, 12, 13, 14};
const BYTE kOrderTq5B[] = {11, 12, 13, 0, 14, 2, 3, 5, 6, 7, 8, 9, 10};
const BYTE kOrderTqc2[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12};
const BYTE kOrderTq3k[] = {0, 1, 2, 3, 4, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// The standard cell of a kanji number; FALSE for external and unknown numbers.
BOOL StandardCell(int table, BYTE number, WORD *width, WORD *height)
{
    const CellSt *cells = kCellsTqc2;
    size_t n = sizeof kCellsTqc2 / sizeof kCellsTqc2[0];
    if (table == FNT_KANJI_TQ5A || table == FNT_KANJI_TQ5B) {
        cells = kCellsTq5;
        n = sizeof kCellsTq5 / sizeof kCellsTq5[0];
    } else if (table == FNT_KANJI_TQ3K) {
        cells = kCellsTq3k;
        n = sizeof kCellsTq3k / sizeof kCellsTq3k[0];
    }
    for (size_t i = 0; i < n; i++) {
        if (cells[i].number == number) {
            *width = cells[i].width;
            *height = cells[i].height;
            return TRUE;
        }
    }
    return FALSE;
}

// Names are compared over their whole length, so a name that only starts with an external name
// does not match.
BOOL IsExternalName(const char *name)
{
    static const char *const kExternal[] = {"外部フォント１", "外部フォント２", "外部フォント３", "外部フォント４",
                                            "外部フォント５", "外部フォント６", "外部フォント７", "外部フォント８"};
    size_t n = strlen(name);
    for (const char *e : kExternal)
        if (strlen(e) == n && SjisEqualNoCase(name, e, n)) return TRUE;
    return FALSE;
}

// Copies at most FNT_NAME_SIZE - 1 bytes and always adds a terminator, so out must hold
// FNT_NAME_SIZE bytes.
void CopyName(char *out, const char *name)
{
    size_t n = strnlen(name, FNT_NAME_SIZE - 1);
    memcpy(out, name, n);
    out[n] = '\0';
}

} // namespace

// Reads the roman font file in the DevFontPath folder and publishes its names and directory, then
// builds the kanji list for the type. Returns -1 when the path, the file or its header cannot be
// used, and 1 otherwise.
TQDRW_API INT32 WINAPI GetDeviceFontFnB(char *romanList, WORD *romanCount, char *kanjiList, WORD *kanjiCount,
                                        WORD printerType)
try {
    // The conversions that follow read the font file of this load.
    ReleaseConversionRomanFile();
    char path[MAX_PATH], folder[MAX_PATH];
    // sizeof RMF_FILE_NAME counts the terminator, so the check leaves room for the joined path and
    // its end.
    if (!ReadSystemDataText("DevFontPath", folder, sizeof folder) ||
        strlen(folder) + sizeof RMF_FILE_NAME > sizeof path)
        return -1;
    strcpy(path, folder);
    strcat(path, RMF_FILE_NAME);
    HANDLE h = OpenFontFileForRead(path);
    if (h == INVALID_HANDLE_VALUE) return -1;

    // Everything is read before anything is written, so that a damaged
    // file leaves the lists as they were. Type 5 has no device fonts, and
    // types above 9 none that are known: their directory is not read.
    const FontFileSt file = FontFileOfHandle(h);
    RmFontFileHeaderSt head;
    RomanFontInfoSt fonts[RMF_MAX_FONTS];
    BOOL listed = printerType <= 9 && printerType != 5;
    BOOL ok = ReadRomanFileHeader(&file, &head) && head.bFontCount <= RMF_MAX_FONTS &&
              ReadRomanDirectory(&file, listed ? head.bFontCount : 0, fonts);
    CloseHandle(h);
    if (!ok) return -1;
    int count = listed ? head.bFontCount : 0;
    // The whole name array is copied out, so romanList must hold RMF_MAX_FONTS names of
    // FNT_NAME_SIZE bytes, whatever the count.
    static char names[RMF_MAX_FONTS][FNT_NAME_SIZE];
    RomanDirSt dir[RMF_MAX_FONTS] = {};
    memset(names, 0, sizeof names);
    for (int i = 0; i < count; i++) {
        // Fonts beyond the named ones keep the file's names.
        if (UsesV2RomanNames(printerType) && i < FNT_ROMAN_NAMES)
            CopyName(names[i], RomanFontNames[ROMAN_SPELLING_V2][i]);
        else memcpy(names[i], fonts[i].szName, RMF_NAME_SIZE);
        dir[i].dwPosition = fonts[i].dwPosition;
        dir[i].wWidth1 = fonts[i].header.wWidth1;
        dir[i].wHeight1 = fonts[i].header.wHeight1;
        dir[i].wWidth2 = fonts[i].header.wWidth2;
        dir[i].wHeight2 = fonts[i].header.wHeight2;
    }

    if (romanList) memcpy(romanList, names, sizeof names);
    if (romanCount) *romanCount = (WORD)count;
    // GetDevFontSizeFnDW and the roman glyph reads use this directory afterwards. Entries past the
    // count are zero.
    memcpy(g_FontCat.dir, dir, sizeof dir);
    g_FontCat.wRomanCount = (WORD)count;

    int table = KanjiTableOfType(printerType);
    const BYTE *order = nullptr;
    int n = 0;
    switch (table) {
    case FNT_KANJI_TQ5A: order = kOrderTq5A; n = sizeof kOrderTq5A; break;
    case FNT_KANJI_TQ5B: order = kOrderTq5B; n = sizeof kOrderTq5B; break;
    case FNT_KANJI_TQC2: order = kOrderTqc2; n = sizeof kOrderTqc2; break;
    case FNT_KANJI_TQ3K: order = kOrderTq3k; n = sizeof kOrderTq3k; break;
    default: return 1;   // the kanji list stays as it was
    }
    // Entries follow the display order of the sub-table. Without a kanjiList nothing is written,
    // but the count is still reported.
    for (int i = 0; i < n; i++) {
        const char *name = DevFontNameTable[table][order[i]];
        char *entry = kanjiList ? kanjiList + FNT_NAME_SIZE * i : nullptr;
        if (!entry) continue;
        if (!IsExternalName(name)) {
            CopyName(entry, name);
            continue;
        }
        // The size packs the width in the high byte and the height in the low byte, so 0x1818
        // gives 24X24. A zero in either byte marks the external font as absent.
        WORD size = GetKjDeviceFontSizeFnSW(name, printerType);
        int w = size >> 8, ht = size & 0xFF;
        if (w && ht) snprintf(entry, FNT_NAME_SIZE, "%s(%dX%d)%s", name, w, ht, g_FontCat.szFontText);
        else snprintf(entry, FNT_NAME_SIZE, "%s(なし)", name);
    }
    if (kanjiCount) *kanjiCount = (WORD)n;
    return 1;
} catch (...) {
    return ExportFailed<INT32>(-1);
}

// Fills the catalogue's own lists, which the four getters below return.
TQDRW_API INT32 WINAPI GetFontFamiliesFnV(WORD printerType)
try {
    return GetDeviceFontFnB(g_FontCat.szRoman[0], &g_FontCat.wRomanCount, g_FontCat.szKanji[0],
                            &g_FontCat.wKanjiCount, printerType);
} catch (...) {
    return ExportFailed<INT32>(-1);
}

TQDRW_API char *WINAPI TQGetRomanFontsFn(void)
try {
    return g_FontCat.szRoman[0];
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQDRW_API char *WINAPI TQGetKanjiFontsFn(void)
try {
    return g_FontCat.szKanji[0];
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQDRW_API WORD WINAPI TQGetRomanFontNumFn(void)
try {
    return g_FontCat.wRomanCount;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API WORD WINAPI TQGetKanjiFontNumFn(void)
try {
    return g_FontCat.wKanjiCount;
} catch (...) {
    return ExportFailed<WORD>(0);
}

// Cell of a kanji number of a sub-table: standard, or from the font's file.
static void KanjiCell(int table, BYTE number, WORD printerType, WORD *width, WORD *height)
{
    if (StandardCell(table, number, width, height)) return;
    WORD size = GetKjDeviceFontSizeFnSW(DevFontNameTable[table][number], printerType);
    *width = size >> 8;
    *height = size & 0xFF;
}

// Roman numbers outside 1 to FNT_ROMAN_NAMES - 1 take the name of number 0, and both roman sizes
// come from RomanFontFixedSize. Kanji numbers past the table get the unknown name and zero sizes,
// and an unknown type leaves the name untouched. The result is always TRUE.
TQDRW_API BOOL WINAPI TransTQFontFnB(BYTE number, char *name, short *width, short *height, BOOL kanji,
                                     WORD printerType)
try {
    WORD w = 0, h = 0;
    if (!kanji) {
        if (name) CopyName(name, g_FontCat.szRoman[number >= 1 && number < FNT_ROMAN_NAMES ? number : 0]);
        w = h = RomanFontFixedSize(number);
    } else {
        int table = KanjiTableOfType(printerType);
        if (table >= 0) {
            if (number < DevFontNameCount[table]) {
                if (name) CopyName(name, DevFontNameTable[table][number]);
                KanjiCell(table, number, printerType, &w, &h);
            } else if (name) {
                CopyName(name, TQFONT_UNKNOWN_NAME);
            }
        }
    }
    if (width) *width = (short)w;
    if (height) *height = (short)h;
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

// Kanji names are searched first, so a name in both lists resolves as kanji. Roman names are
// searched only up to the loaded count. On a miss the outputs stay zero and FALSE is returned.
TQDRW_API BOOL WINAPI TransToTQFontFnB(const char *name, BYTE *number, INT32 *isKanji, WORD printerType)
try {
    if (number) *number = 0;
    if (isKanji) *isKanji = 0;
    if (!name) return FALSE;
    int table = KanjiTableOfType(printerType);
    if (table >= 0) {
        for (int i = 0; i < DevFontNameCount[table]; i++) {
            if (strcmp(name, DevFontNameTable[table][i]) == 0) {
                if (number) *number = (BYTE)i;
                if (isKanji) *isKanji = 1;
                return TRUE;
            }
        }
    }
    int limit = g_FontCat.wRomanCount < FNT_ROMAN_NAMES ? g_FontCat.wRomanCount : FNT_ROMAN_NAMES;
    for (int i = 0; i < limit; i++) {
        if (strcmp(name, g_FontCat.szRoman[i]) == 0) {
            if (number) *number = (BYTE)i;
            return TRUE;
        }
    }
    return FALSE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

// Packs the height into the high word and the width into the low word. Kanji numbers past the
// table give 16 by 16. Roman sizes come from the directory of the last GetDeviceFontFnB, and they
// are 0 when the number is out of range or the kind is any other.
TQDRW_API DWORD WINAPI GetDevFontSizeFnDW(BYTE number, BYTE kind, WORD printerType)
try {
    WORD w = 0, h = 0;
    if (kind == DEVFONT_SIZE_KANJI) {
        int table = KanjiTableOfType(printerType);
        // Every other type takes the sizes of types 3, 4, 6, 7.
        if (table < 0) table = FNT_KANJI_TQC2;
        if (number < DevFontNameCount[table]) KanjiCell(table, number, printerType, &w, &h);
        else w = h = 16;
    } else if (kind == DEVFONT_SIZE_ROMAN1 || kind == DEVFONT_SIZE_ROMAN2) {
        if (number < g_FontCat.wRomanCount && number < RMF_MAX_FONTS) {
            const RomanDirSt &d = g_FontCat.dir[number];
            w = kind == DEVFONT_SIZE_ROMAN1 ? d.wWidth1 : d.wWidth2;
            h = kind == DEVFONT_SIZE_ROMAN1 ? d.wHeight1 : d.wHeight2;
        }
    }
    return ((DWORD)h << 16) | w;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

TQDRW_API WORD WINAPI GetTQFontSizeFnUW(BYTE number, BOOL kanji, BOOL height, WORD printerType)
try {
    // Roman fonts always report their first size pair.
    DWORD size = GetDevFontSizeFnDW(number, kanji ? DEVFONT_SIZE_KANJI : DEVFONT_SIZE_ROMAN1, printerType);
    return height ? HIWORD(size) : LOWORD(size);
} catch (...) {
    return ExportFailed<WORD>(0);
}

// RenameRomanFont is given the spelling the name has now.
TQDRW_API BOOL WINAPI RmFontNameV1ToV2(char *name)
try {
    return RenameRomanFont(name, ROMAN_SPELLING_V1);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
TQDRW_API BOOL WINAPI RmFontNameV2ToV1(char *name)
try {
    return RenameRomanFont(name, ROMAN_SPELLING_V2);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

// The info is accepted and ignored.
TQDRW_API void WINAPI TqFont_SetPrinterInfo(void *info)
try {
    (void)info;
} catch (...) {
    ExportFailed();
}
