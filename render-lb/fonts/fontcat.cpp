// The printer font catalogue: the roman fonts of "TQ5000.FNT" with their
// metrics, the kanji names of each printer type, numbers and names both
// ways, cell sizes, and the two spellings of the roman names.
#include "qvfont_internal.h"
#include <string.h>

// Shared by every export below: GetDeviceFontFnB refreshes metrics, GetTQFontFamiliesFnV refreshes
// the name lists and counts, and the getters read them as they stand, so pointers they hand out
// see later reloads.
FontCatalogueSt g_QvFontCat;

namespace {

// Positions in the type's kanji rows of the lists of types 50 and 51/52.
const BYTE kListType50[13] = {11, 12, 13, 0, 14, 2, 3, 5, 6, 7, 8, 9, 10};
// Slot i of a list shows the name at position order[i] of the type's kanji rows; for example, type
// 50 slot 3 shows row + 0. Type 50 takes the first table and every type from 51 up takes this one.
const BYTE kListType51[13] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12};

// Kanji cells (width, height) by font number: types 1, 3 and 50, and the
// others; 0 x 0 stands for "from the font file".
struct Cell { BYTE w, h; };
// Indexed by font number for types 1, 3 and 50. For example, number 12 gives 18 wide and 21 high,
// packed as 21 << 16 | 18, while number 2 has width 0 and so is read from the font file.
const Cell kCellType1[15] = {{24, 24}, {16, 16}, {0, 0}, {0, 0}, {32, 32}, {0, 0}, {0, 0}, {0, 0},
                             {0, 0},   {0, 0},   {0, 0}, {15, 15}, {18, 21}, {23, 23}, {35, 36}};
const Cell kCellOther[15] = {{15, 15}, {18, 21}, {23, 23}, {35, 36}, {24, 24}, {0, 0}, {0, 0}, {0, 0},
                             {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {16, 16}, {16, 16}};
// Numbers 15 and above take this cell without looking at the rows of the type.
const Cell kCellAbove = {16, 16};

void CopyName(char *dst, const char *src)
{
    // At most QVFONT_NAME_SIZE - 1 bytes are copied and a NUL is always written, so dst needs
    // QVFONT_NAME_SIZE bytes even when src is longer.
    size_t n = strnlen(src, QVFONT_NAME_SIZE - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// The kanji cell of a number for a type, as (height << 16) | width.
DWORD KanjiCell(BYTE number, WORD printerType)
{
    bool first = printerType == 1 || printerType == 3 || printerType == 50;
    Cell c = number < 15 ? (first ? kCellType1 : kCellOther)[number] : kCellAbove;
    // Only the width decides; a nonzero width returns the table cell directly.
    if (c.w) return (DWORD)c.h << 16 | c.w;
    // From the font file of the number's name.
    int row, count;
    // A number past the type's kanji rows, or a type without rows, gives 0 x 0.
    if (!KanjiRowsOfType(printerType, &row, &count) || number >= count) return 0;
    WORD wh = GetKjDeviceFontSizeFnSW(DevFontNameTable[row + number], printerType);
    // The word from the font file holds the width in its high byte and the height in its low byte.
    // For example, 0x1810 becomes height 16 and width 24, returned as 0x00100018.
    return (DWORD)(wh & 0xFF) << 16 | (DWORD)(wh >> 8);
}

// Reads the catalogue of "TQ5000.FNT" into the given lists and metrics.
bool ReadRomanFonts(char (*names)[QVFONT_NAME_SIZE], DevFontMetricsSt *metrics, WORD *count, WORD printerType)
{
    char path[MAX_PATH];
    if (!RomanFontFilePath(path, sizeof path)) return false;
    HANDLE h = OpenFontFileForRead(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FontFileSt file = FontFileOfHandle(h);
    RmFontFileHeaderSt head;
    RomanFontInfoSt fonts[RMF_MAX_FONTS];
    // The count is checked against RMF_MAX_FONTS before the directory read, because fonts has only
    // that many slots.
    bool ok = ReadRomanFileHeader(&file, &head) && head.bFontCount <= RMF_MAX_FONTS &&
              ReadRomanDirectory(&file, head.bFontCount, fonts);
    // The file is closed before any name or metric is copied, on success and on failure alike.
    CloseHandle(h);
    if (!ok) return false;
    for (int i = 0; i < head.bFontCount; i++) {
        // Type 51 lists the second spelling of the names.
        if (printerType == 51 && i < QVFONT_ROMAN_NAMES) CopyName(names[i], DevFontNameTable[QVFONT_ROWS_ROMAN_V2 + i]);
        else memcpy(names[i], fonts[i].szName, RMF_NAME_SIZE + 1);
        const RmFontHeaderSt &f = fonts[i].header;
        metrics[i] = {fonts[i].dwPosition, f.wWidth1, f.wHeight1, f.wWidth2, f.wHeight2};
    }
    *count = head.bFontCount;
    return true;
}

// The kanji list of a type; FALSE for a type without one.
bool KanjiList(WORD printerType, char (*names)[QVFONT_NAME_SIZE], WORD *count)
{
    int row, n;
    if (!KanjiRowsOfType(printerType, &row, &n)) return false;
    // Types below 50 list all n rows in order, while types 50 and up always list 13 names through
    // their order table.
    const BYTE *order = printerType == 50 ? kListType50 : printerType >= 51 ? kListType51 : NULL;
    int listed = order ? 13 : n;
    for (int i = 0; i < listed; i++) CopyName(names[i], DevFontNameTable[row + (order ? order[i] : i)]);
    *count = (WORD)listed;
    return true;
}

} // namespace

QVDRW_API INT32 WINAPI GetDeviceFontFnB(char *romanList, WORD *romanCount, char *kanjiList, WORD *kanjiCount,
                                        WORD printerType)
try {
    char roman[QVFONT_ROMAN_LIST_MAX][QVFONT_NAME_SIZE] = {};
    DevFontMetricsSt metrics[QVFONT_ROMAN_LIST_MAX] = {};
    WORD n = 0;
    // A failed roman read returns -1 before anything is written, so the catalogue and the caller's
    // outputs stay as they were.
    if (!ReadRomanFonts(roman, metrics, &n, printerType)) return -1;
    // The whole array is copied, so metric entries past the new count become zero.
    memcpy(g_QvFontCat.metrics, metrics, sizeof metrics);
    // romanList must hold n names at QVFONT_NAME_SIZE strides. The kanji outputs are left
    // untouched when the type has no kanji list, yet the call still returns 1.
    if (romanList) memcpy(romanList, roman, (size_t)n * QVFONT_NAME_SIZE);
    if (romanCount) *romanCount = n;
    char kanji[QVFONT_KANJI_LIST_MAX][QVFONT_NAME_SIZE] = {};
    WORD k = 0;
    if (KanjiList(printerType, kanji, &k)) {
        if (kanjiList) memcpy(kanjiList, kanji, (size_t)k * QVFONT_NAME_SIZE);
        if (kanjiCount) *kanjiCount = k;
    }
    return 1;
} catch (...) {
    return ExportFailed<INT32>(-1);
}

QVDRW_API void WINAPI GetTQFontFamiliesFnV(WORD printerType)
try {
    // The lists are built aside, so that a failed load leaves them whole,
    // and slots past the new counts are cleared.
    FontCatalogueSt next = g_QvFontCat;
    // Roman slots are cleared before the call because GetDeviceFontFnB writes only the first n.
    // Kanji slots are cleared afterwards, once the count is known.
    memset(next.szRoman, 0, sizeof next.szRoman);
    if (GetDeviceFontFnB(next.szRoman[0], &next.wRomanCount, next.szKanji[0], &next.wKanjiCount, printerType) != 1)
        return;
    for (int i = next.wKanjiCount; i < QVFONT_KANJI_LIST_MAX; i++) memset(next.szKanji[i], 0, QVFONT_NAME_SIZE);
    memcpy(g_QvFontCat.szRoman, next.szRoman, sizeof next.szRoman);
    g_QvFontCat.wRomanCount = next.wRomanCount;
    memcpy(g_QvFontCat.szKanji, next.szKanji, sizeof next.szKanji);
    g_QvFontCat.wKanjiCount = next.wKanjiCount;
} catch (...) {
    ExportFailed();
}

QVDRW_API char *WINAPI TQGetRomanFontsFn(void)
try {
    // The names follow one another at QVFONT_NAME_SIZE-byte strides and change with the next
    // GetTQFontFamiliesFnV.
    return g_QvFontCat.szRoman[0];
} catch (...) {
    return ExportFailed<char *>(NULL);
}

QVDRW_API char *WINAPI TQGetKanjiFontsFn(void)
try {
    return g_QvFontCat.szKanji[0];
} catch (...) {
    return ExportFailed<char *>(NULL);
}

QVDRW_API WORD WINAPI TQGetRomanFontNumFn(void)
try {
    return g_QvFontCat.wRomanCount;
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API WORD WINAPI TQGetKanjiFontNumFn(void)
try {
    return g_QvFontCat.wKanjiCount;
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API BOOL WINAPI TransTQFontFnB(BYTE number, char *name, short *width, short *height, BOOL kanji,
                                     WORD printerType)
try {
    short w = 0, h = 0;
    if (kanji) {
        int row, count;
        if (KanjiRowsOfType(printerType, &row, &count)) {
            // A number past the rows gives the unknown name and a 0 x 0 size. A type without kanji
            // rows leaves name untouched, and TRUE comes back either way.
            if (number < count) {
                if (name) CopyName(name, DevFontNameTable[row + number]);
                DWORD cell = KanjiCell(number, printerType);
                w = (short)LOWORD(cell);
                h = (short)HIWORD(cell);
            } else if (name) {
                CopyName(name, QVFONT_UNKNOWN_NAME);
            }
        }
    } else {
        // Only numbers 1 to 13 pick their own slot; any other number shows slot 0's name. Width
        // and height both take RomanFontFixedSize.
        int entry = number >= 1 && number <= 13 ? number : 0;
        if (name) CopyName(name, g_QvFontCat.szRoman[entry]);
        w = h = (short)RomanFontFixedSize(number);
    }
    if (width) *width = w;
    if (height) *height = h;
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API BOOL WINAPI TransToTQFontFnB(const char *name, BYTE *number, INT32 *kanji, WORD printerType)
try {
    BYTE n = 0;
    INT32 k = 0;
    BOOL found = FALSE;
    int row, count;
    // Kanji rows are searched first, so a name found there is reported as kanji number i, even if
    // a roman name matches too.
    if (name && name[0] && KanjiRowsOfType(printerType, &row, &count)) {
        for (int i = 0; i < count && !found; i++) {
            if (strncmp(name, DevFontNameTable[row + i], QVFONT_NAME_SIZE) == 0) {
                n = (BYTE)i;
                k = 1;
                found = TRUE;
            }
        }
    }
    // Roman matching covers the loaded count, capped at QVFONT_ROMAN_NAMES. With no match, number
    // and kanji are set to 0 and FALSE is returned.
    int romans = g_QvFontCat.wRomanCount < QVFONT_ROMAN_NAMES ? g_QvFontCat.wRomanCount : QVFONT_ROMAN_NAMES;
    for (int i = 0; name && name[0] && i < romans && !found; i++) {
        if (strncmp(name, g_QvFontCat.szRoman[i], QVFONT_NAME_SIZE) == 0) {
            n = (BYTE)i;
            found = TRUE;
        }
    }
    if (number) *number = n;
    if (kanji) *kanji = k;
    return found;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API DWORD WINAPI GetDevFontSizeFnDW(BYTE number, BYTE kind, WORD printerType)
try {
    // Kanji numbers skip the bound below, because KanjiCell itself handles numbers from 15 up.
    if (kind == QVFONT_SIZE_KANJI) return KanjiCell(number, printerType);
    // A roman number past the metrics array, or an unknown kind, gives 0.
    if (number >= QVFONT_ROMAN_LIST_MAX) return 0;
    const DevFontMetricsSt &m = g_QvFontCat.metrics[number];
    if (kind == QVFONT_SIZE_ROMAN) return (DWORD)m.wHeight << 16 | m.wWidth;
    if (kind == QVFONT_SIZE_ROMAN_CELL) return (DWORD)m.wCellHeight << 16 | m.wCellWidth;
    return 0;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

QVDRW_API WORD WINAPI GetTQFontSizeFnUW(BYTE number, BOOL kanji, BOOL wantHeight, WORD printerType)
try {
    DWORD size = GetDevFontSizeFnDW(number, kanji ? QVFONT_SIZE_KANJI : QVFONT_SIZE_ROMAN, printerType);
    // HIWORD is the height in both kinds, because each packs height << 16 | width.
    return wantHeight ? HIWORD(size) : LOWORD(size);
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API BOOL WINAPI RmFontNameV1ToV2(char *name)
try {
    return RenameRomanFont(name, ROMAN_SPELLING_V1);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API BOOL WINAPI RmFontNameV2ToV1(char *name)
try {
    return RenameRomanFont(name, ROMAN_SPELLING_V2);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API BOOL WINAPI IsKanjiFont(const char *name)
try {
    // Only the first byte is tested; a null name gives FALSE.
    return name && iskanji((BYTE)name[0]);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API void WINAPI QvDrwSetTQFmtInfo(const INT32 *info)
try {
    if (!info) return;
    // Exactly two values are read, so info must point at no fewer than two.
    g_QvFontCat.nFmtInfo[0] = info[0];
    g_QvFontCat.nFmtInfo[1] = info[1];
} catch (...) {
    ExportFailed();
}

QVDRW_API void WINAPI TqFont_SetPrinterInfo(INT32)
try {
} catch (...) {
    ExportFailed();
}
