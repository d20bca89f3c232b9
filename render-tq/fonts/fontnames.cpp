// The fixed name table of the device fonts: the kanji fonts of each printer
// family by number, and the roman fonts by number in their old (V1) and new
// (V2) spelling.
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
    // Roman fonts, V1 names.
    {"Sans-Narrow-Bold  8", "Sans-Narrow-Bold 10", "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 14",
     "Sans-Narrow-Bold 18", "Sans-Narrow-Bold 24", "Sans-Narrow-Bold 30", "OCRB-Standard  8",
     "OCRB-Standard 10", "OCRB-Standard 12", "OCRB-Standard 14", "Arial-Regular  6",
     "Arial-Regular  8", "Arial-Regular 10"},
    // Roman fonts, V2 names.
    {"Sans-Narrow-Bold 5.5", "Sans-Narrow-Bold 6.5", "Sans-Narrow-Bold 8", "Sans-Narrow-Bold 9.5",
     "Sans-Narrow-Bold 12", "Sans-Narrow-Bold 16", "Sans-Narrow-Bold 20", "OCRB-Standard 5.5",
     "OCRB-Standard 6.5", "OCRB-Standard 8", "OCRB-Standard 9.5", "Arial-Regular 4",
     "Arial-Regular 5.5", "Arial-Regular 6.5"},
};

const BYTE DevFontNameCount[FNT_TABLE_COUNT] = {15, 15, 13, 18, FNT_ROMAN_NAMES, FNT_ROMAN_NAMES};

// Font 4 is 160 although its V1 name ends in 18.
const WORD RomanFontFixedSize[FNT_ROMAN_NAMES] = {80, 100, 120, 140, 160, 240, 300,
                                                  80, 100, 120, 140, 60, 80, 100};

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
