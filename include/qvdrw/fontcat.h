/* The labeller side's catalogue of the printers' device fonts: names by
 * printer type and font number, the lists offered to a host, cell sizes,
 * the files of the kanji fonts, and the two spellings of the roman names.
 * Printer types 1 and 3, 50, and 51 and 52 have kanji lists of their own;
 * type 51 names the roman fonts by their second spelling. */
#pragma once
#include "api.h"

#define QVFONT_NAME_SIZE      32   /* one slot of the name table and the lists */
#define QVFONT_ROMAN_NAME_MAX 20   /* characters of a roman name */
#define QVFONT_ROMAN_LIST_MAX 24
#define QVFONT_KANJI_LIST_MAX 15
#define QVFONT_ROMAN_NAMES    14   /* each spelling of the roman names */
#define QVFONT_UNKNOWN_NAME   "未知フォント"
#define QVFONT_KANJI_CELL_DEFAULT 24

/* Rows of the name table (QVFONT_TABLE_ROWS slots of QVFONT_NAME_SIZE). */
#define QVFONT_TABLE_ROWS     76
#define QVFONT_ROWS_TYPE1     0    /* kanji, printer types 1 and 3: 15 rows */
#define QVFONT_ROWS_TYPE50    15   /* kanji, printer type 50: 15 rows */
#define QVFONT_ROWS_TYPE51    30   /* kanji, printer types 51 and 52: 13 rows */
#define QVFONT_ROWS_ROMAN_V1  48
#define QVFONT_ROWS_ROMAN_V2  62

/* Kinds of GetDevFontSizeFnDW. */
#define QVFONT_SIZE_KANJI     0    /* the kanji cell */
#define QVFONT_SIZE_ROMAN     1    /* the roman font's height and proportional width */
#define QVFONT_SIZE_ROMAN_CELL 2   /* its fixed cell */

/* Loads the lists and the metrics of the roman fonts for the printer type. */
QVDRW_API void WINAPI GetTQFontFamiliesFnV(WORD printerType);
/* Fills two lists of QVFONT_NAME_SIZE slots and their counts from
 * "TQ5000.FNT" in [System Data] DevFontPath (a folder ending in a
 * backslash); 1, or -1 when the file cannot be read or is malformed, which
 * leaves lists, counts and metrics as they were. Printer types without a
 * kanji list leave the kanji outputs alone. */
QVDRW_API INT32 WINAPI GetDeviceFontFnB(char *romanList, WORD *romanCount, char *kanjiList, WORD *kanjiCount,
                                        WORD printerType);
QVDRW_API char *WINAPI TQGetRomanFontsFn(void);
QVDRW_API char *WINAPI TQGetKanjiFontsFn(void);
QVDRW_API WORD WINAPI TQGetRomanFontNumFn(void);
QVDRW_API WORD WINAPI TQGetKanjiFontNumFn(void);

/* Name (QVFONT_NAME_SIZE bytes) and size in dots of a font number; the size
 * outputs may be NULL. Always 1. */
QVDRW_API BOOL WINAPI TransTQFontFnB(BYTE number, char *name, short *width, short *height, BOOL kanji,
                                     WORD printerType);
/* Number of a font name: TRUE with *kanji 1 for a kanji name of the type, 0
 * for one of the first 14 roman fonts listed; FALSE, number 0 otherwise. */
QVDRW_API BOOL WINAPI TransToTQFontFnB(const char *name, BYTE *number, INT32 *kanji, WORD printerType);
/* (height << 16) | width in dots by QVFONT_SIZE_ kind; 0 for another kind. */
QVDRW_API DWORD WINAPI GetDevFontSizeFnDW(BYTE number, BYTE kind, WORD printerType);
QVDRW_API WORD WINAPI GetTQFontSizeFnUW(BYTE number, BOOL kanji, BOOL wantHeight, WORD printerType);

/* Path of a kanji font's file: built-in fonts in DevFontPath (not tested
 * for existence); external fonts from the printer's folder or COMMON under
 * [System Data] Directory, decoded into "<temporary folder>\exfNN.tmp",
 * which the caller then owns. A NULL path asks only whether the font is
 * found. FALSE for a roman or unknown name or a path that does not fit. */
QVDRW_API BOOL WINAPI QvDrwGetTQFontFullPath(const char *name, char *path, DWORD size, WORD printerType);
/* (cell width << 8) | cell height of a kanji font's file; 24 for a name
 * that is no kanji name or a file without a valid cell, 0 when no file is
 * found. */
QVDRW_API WORD WINAPI GetKjDeviceFontSizeFnSW(const char *name, WORD printerType);

/* Replace a roman name in place by its other spelling (case ignored);
 * FALSE when the name is none of the 14. */
QVDRW_API BOOL WINAPI RmFontNameV1ToV2(char *name);
QVDRW_API BOOL WINAPI RmFontNameV2ToV1(char *name);
/* The name's first byte is a double-byte lead byte. */
QVDRW_API BOOL WINAPI IsKanjiFont(const char *name);
/* info[0] low 16 bits: the printer number of the external font folders
 * ("TQ-" and the number + 1); info[1] kept. */
QVDRW_API void WINAPI QvDrwSetTQFmtInfo(const INT32 *info);
/* Accepted and ignored. */
QVDRW_API void WINAPI TqFont_SetPrinterInfo(INT32 value);
