/* Static texts per character set (samples, numerals, weekdays, captions of
 * generated record files, the version text) and the line-break classes of
 * double-byte characters. */
#pragma once
#include "api.h"

/* Entries of the static text tables. */
#define STATIC_TEXT_COUNT        23
#define STATIC_TEXT_SIZE         64
#define STATIC_TEXT_SAMPLE       0
#define STATIC_TEXT_SENTENCE     1
#define STATIC_TEXT_NUMERALS     2   /* 0 to 10, two bytes each */
#define STATIC_TEXT_WEEKDAYS     3   /* Sunday first, two bytes each */
#define STATIC_TEXT_CAPTION      4   /* 4 to 7: the product caption */
#define STATIC_TEXT_VERSION      5
#define STATIC_TEXT_PRINTERS     8   /* comma list of default printer types */
#define STATIC_TEXT_FULL_BLANK   19
#define STATIC_TEXT_AM           20
#define STATIC_TEXT_PM           21
#define STATIC_TEXT_DATE_WORDS   22
#define STATIC_TEXT_ERA_NAME     25  /* QVLIB only: the default era name */

/* Indexes of QvGetConstString. */
#define CONST_STRING_NUMERALS    10
#define CONST_STRING_WEEKDAYS    11
#define CONST_STRING_SUNDAY      12  /* 12 to 18: one weekday */

TQLIB_API const char *WINAPI GetStaticStringExFnPUB(BYTE index, UINT charset);
TQLIB_API const char *WINAPI GetStaticStringFnPUB(BYTE index);
TQLIB_API short WINAPI GetSpecialStringExFnSW(char *dst, WORD size, BYTE index, UINT charset);
TQLIB_API short WINAPI GetSpecialStringFnSW(char *dst, WORD size, BYTE index);
TQLIB_API const char *WINAPI GetVersionStringFnPUB(int index);
TQLIB_API char *WINAPI QvGetConstStringEx(UINT index, char *out, WORD size, UINT charset);
TQLIB_API char *WINAPI QvGetConstString(UINT index, char *out, WORD size);
TQLIB_API WORD WINAPI QvGetConstWCharEx(int i, int swap, UINT charset);
TQLIB_API WORD WINAPI QvGetConstWChar(int i, int swap);
TQLIB_API const char *WINAPI GetDefPrinterTypeList(void);

/* Line-break classes; w holds a double-byte character with its first byte in
 * the low byte. */
#if defined(TQLIB_QVLIB)
/* Closing marks of the character set that may not begin a line; none while
 * [System Data] DoReturn (default 1, read once, see DoChangeDoReturn) is 0. */
TQLIB_API BOOL WINAPI IsNoReturnKanjiCharFnBL(WORD w, UINT charset);
#else
TQLIB_API BOOL WINAPI IsNoReturnKanjiCharFnBL(WORD w);
#endif
TQLIB_API BOOL WINAPI IsMustReturnKanjiCharFnBL(WORD w);
TQLIB_API BOOL WINAPI NotValidForLineHeadDBFnBL(WORD w, WORD langId);
