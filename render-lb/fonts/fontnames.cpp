// The device font names by printer type and font number. Shift-JIS, as the
// format files and the printers have them (the sources are compiled with
// code page 932 literals).
#include "qvfont_internal.h"

const char DevFontNameTable[QVFONT_TABLE_ROWS][QVFONT_NAME_SIZE] = {
    // 0-14: kanji fonts of printer types 1 and 3.
    "標準２４×２４", "標準１６×１６", "外部フォント１", "外部フォント５", "標準３２×３２",
    "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント６", "外部フォント７",
    "外部フォント８", "ゴシック１５×１５", "ゴシック１８×２１", "ゴシック２３×２３", "ゴシック３５×３６",
    // 15-29: kanji fonts of printer type 50.
    "標準２４×２４", "標準１６×１６", "外部フォント１", "外部フォント２", "標準３２×３２",
    "外部フォント３", "外部フォント４", "外部フォント５", "外部フォント６", "外部フォント７",
    "外部フォント８", "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６",
    // 30-42: kanji fonts of printer types 51 and 52; 43-47 unused.
    "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６", "標準２４×２４",
    "外部フォント１", "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント５",
    "外部フォント６", "外部フォント７", "外部フォント８", "", "", "", "", "",
    // 48-61: roman names, first spelling; 62-75: the second spelling, in
    // the same order.
    ROMAN_FONT_NAMES_V1,
    ROMAN_FONT_NAMES_V2,
};
static_assert(QVFONT_ROWS_ROMAN_V2 - QVFONT_ROWS_ROMAN_V1 == ROMAN_FONT_NAMES, "one row a roman name");

BOOL KanjiRowsOfType(WORD printerType, int *first, int *count)
{
    switch (printerType) {
    case 1:
    case 3: *first = QVFONT_ROWS_TYPE1; *count = 15; return TRUE;
    case 50: *first = QVFONT_ROWS_TYPE50; *count = 15; return TRUE;
    case 51:
    case 52: *first = QVFONT_ROWS_TYPE51; *count = 13; return TRUE;
    default: return FALSE;
    }
}
