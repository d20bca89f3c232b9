/* The device font catalogue: font numbers and names of every printer type,
 * the lists offered to a host, cell sizes, V1 and V2 roman names. */
#pragma once
#include "api.h"

#define TQFONT_NAME_SIZE      64   /* one entry of the font lists */
#define TQFONT_ROMAN_LIST_MAX 24
#define TQFONT_KANJI_LIST_MAX 18
#define TQFONT_UNKNOWN_NAME   "未知フォント"

/* Kinds of GetDevFontSizeFnDW. */
#define DEVFONT_SIZE_KANJI    0
#define DEVFONT_SIZE_ROMAN1   1    /* roman cell W1 x H1 */
#define DEVFONT_SIZE_ROMAN2   2    /* roman second cell W2 x H2 */

/* Loads the module's font lists for a printer type; 1 or -1. */
TQDRW_API INT32 WINAPI GetFontFamiliesFnV(WORD printerType);
/* Fills the two lists (entries of TQFONT_NAME_SIZE bytes) and counts; 1, or
 * -1 when TQ5000.FNT cannot be read (nothing is written then). */
TQDRW_API INT32 WINAPI GetDeviceFontFnB(char *romanList, WORD *romanCount, char *kanjiList, WORD *kanjiCount,
                                        WORD printerType);
TQDRW_API char *WINAPI TQGetRomanFontsFn(void);
TQDRW_API char *WINAPI TQGetKanjiFontsFn(void);
TQDRW_API WORD WINAPI TQGetRomanFontNumFn(void);
TQDRW_API WORD WINAPI TQGetKanjiFontNumFn(void);
/* Name (TQFONT_NAME_SIZE bytes) and size of a font number; always 1. */
TQDRW_API BOOL WINAPI TransTQFontFnB(BYTE number, char *name, short *width, short *height, BOOL kanji,
                                     WORD printerType);
/* Number of a font name; 1 when found (isKanji 1 kanji, 0 roman), else 0. */
TQDRW_API BOOL WINAPI TransToTQFontFnB(const char *name, BYTE *number, INT32 *isKanji, WORD printerType);
/* (height << 16) | width in dots of a font number (DEVFONT_SIZE_ kind). */
TQDRW_API DWORD WINAPI GetDevFontSizeFnDW(BYTE number, BYTE kind, WORD printerType);
TQDRW_API WORD WINAPI GetTQFontSizeFnUW(BYTE number, BOOL kanji, BOOL height, WORD printerType);
/* Renames a roman font name in place between its two spellings; 0 when the
 * name is none of the roman fonts. */
TQDRW_API BOOL WINAPI RmFontNameV1ToV2(char *name);
TQDRW_API BOOL WINAPI RmFontNameV2ToV1(char *name);
TQDRW_API void WINAPI TqFont_SetPrinterInfo(void *info);
