/* Private to QvDrw's device-font code: the catalogue's lists and metrics,
 * the open roman device font, and the kanji font state that the glyph
 * helpers read. One copy per process, no lock. */
#pragma once
#include "qvdrw_internal.h"
#include "devfont.h"
#include "fontfile.h"
#include "itembody.h"

#define QVFONT_SYSTEM_SECTION "System Data"

/* The name table: QVFONT_TABLE_ROWS rows of QVFONT_NAME_SIZE bytes. */
extern const char DevFontNameTable[QVFONT_TABLE_ROWS][QVFONT_NAME_SIZE];

/* Metrics of a roman font of "TQ5000.FNT" (dots). */
struct DevFontMetricsSt {
    DWORD dwDataOffset;        /* the font's header in the file */
    WORD  wWidth;              /* proportional width */
    WORD  wHeight;
    WORD  wCellWidth;          /* fixed cell */
    WORD  wCellHeight;
};

struct FontCatalogueSt {
    char  szRoman[QVFONT_ROMAN_LIST_MAX][QVFONT_NAME_SIZE];   /* DrwRomanFontList */
    WORD  wRomanCount;
    char  szKanji[QVFONT_KANJI_LIST_MAX][QVFONT_NAME_SIZE];   /* DrwKanjiFontList */
    WORD  wKanjiCount;
    DevFontMetricsSt metrics[QVFONT_ROMAN_LIST_MAX];           /* DevFontMetrics */
    INT32 nFmtInfo[2];                                        /* QvDrwSetTQFmtInfo */
};
extern FontCatalogueSt g_QvFontCat;

/* The open roman device font (DevFontState). */
struct DevFontStateSt {
    HANDLE hFile;              /* INVALID_HANDLE_VALUE when closed */
    int    nFont;              /* selected entry, 0-13 */
    DWORD  dwDataOffset;       /* of the selected font, from its directory entry */
    BYTE   bDirection;         /* bits 0-1 quarter turns, bit 7 fixed pitch */
    BOOL   bReverse;           /* TXF_BACKGROUND of the item */
    WORD   wWidthPercent, wHeightPercent;
};
extern DevFontStateSt g_QvDevFont;

/* A kanji device font as the glyph helpers read it. The library opens none
 * (a device-font item names a roman font), so the handle stays closed and
 * the header zero: double-byte characters measure as zero and draw
 * nothing. */
struct KanjiFontStateSt {
    HANDLE hFile;
    WORD   wLayout;            /* code layout word: 0, 1, 2 or other */
    KjGlyphHeaderSt glyph;     /* method, cell width and height */
};
extern KanjiFontStateSt g_QvKanjiFont;

/* [System Data] key of the settings file read whole into out; FALSE (out
 * empty) when the value does not fit. */
BOOL ReadFontSetting(const char *key, char *out, DWORD size);
/* "TQ5000.FNT" of DevFontPath (glued to the folder text); FALSE when the
 * path does not fit. */
BOOL RomanFontFilePath(char *out, DWORD size);

/* The kanji sub-table of a printer type: its first row and its length; FALSE
 * for a type without kanji names. */
BOOL KanjiRowsOfType(WORD printerType, int *first, int *count);
