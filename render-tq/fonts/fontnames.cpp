// The fixed name table of the device fonts: the kanji fonts of each printer
// family by number. The roman fonts' names are fontfile.h's.
#include "fontint.h"

const char DevFontNameTable[FNT_TABLE_COUNT][18][FNT_NAME_SIZE] = {
    // Printer types 0, 1: external font 5 stands at number 3.
    {"標準２４×２４", "標準１６×１６", "外部フォント１", "外部フォント５", "標準３２×３２",
     "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント６", "外部フォント７",
     "外部フォント８", "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６"},
    // Printer type 2.
    {"標準２４×２４", "標準１６×１６", "外部フォント１", "外部フォント２", "標準３２×３２",
     "外部フォント３", "外部フォント４", "外部フォント５", "外部フォント６", "外部フォント７",
     "外部フォント８", "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６"},
    // Printer types 3, 4, 6, 7.
    {"標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６", "標準２４×２４",
     "外部フォント１", "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント５",
     "外部フォント６", "外部フォント７", "外部フォント８"},
    // Printer types 8, 9: two outline fonts, the standard fonts (7-9 stored
    // encoded), the external fonts.
    {"アウトライン ゴシック", "アウトライン 明朝", "標準１５×１５", "標準１８×２１", "標準２３×２３",
     "標準３５×３６", "標準２４×２４", "標準２７×３２", "標準２６×５４", "標準５３×５４",
     "外部フォント１", "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント５",
     "外部フォント６", "外部フォント７", "外部フォント８"},
};

const BYTE DevFontNameCount[FNT_TABLE_COUNT] = {15, 15, 13, 18};

int KanjiTableOfType(WORD printerType)
{
    switch (printerType) {
    case 0: case 1: return FNT_KANJI_TQ5A;
    case 2: return FNT_KANJI_TQ5B;
    case 3: case 4: case 6: case 7: return FNT_KANJI_TQC2;
    case 8: case 9: return FNT_KANJI_TQ3K;
    default: return -1;
    }
}

BOOL UsesV2RomanNames(WORD printerType)
{
    return printerType == 4 || printerType == 7 || printerType == 8 || printerType == 9;
}

BOOL IsExternalKanjiFont(WORD printerType, BYTE number)
{
    switch (KanjiTableOfType(printerType)) {
    case FNT_KANJI_TQ5A:
    case FNT_KANJI_TQ5B: return number == 2 || number == 3 || (number >= 5 && number <= 10);
    case FNT_KANJI_TQC2: return number >= 5 && number <= 12;
    case FNT_KANJI_TQ3K: return number >= 10 && number <= 17;
    default: return FALSE;
    }
}
