/* Sorting record files by several key columns, and the date, time and
 * typed comparisons of field values. */
#pragma once
#include "api.h"
#include "../dbsfile.h"

/* Key flags of SortMultiColumnFnV and ShellSortFnV. */
#define SORT_KEY_DESCENDING 0x80
#define SORT_KEY_NUMERIC    0x40

TQLIB_API void WINAPI SortMultiColumnFnV(HFILE file, DbsHeaderSt header, const DbsFieldSt *fields,
                                         INT32 recordsOffset, const INT32 *keys,
                                         const BYTE *keyFlags);
TQLIB_API void WINAPI ShellSortFnV(INT32 *index, const BYTE *keySlots, UINT32 slotWidth,
                                   UINT32 count, BYTE flags);
TQLIB_API BOOL WINAPI ChkDateTimeFmtFnBL(const char *text, WORD fieldFlags);
TQLIB_API void WINAPI ConvertDateTimeFmtFnV(const char *src, char *dst, WORD fieldFlags,
                                            WORD dateFormat);
TQLIB_API int WINAPI StrcmpByFlagFNI(const char *a, const char *b, UINT32 len, WORD fieldFlags,
                                     WORD dateFormat);
TQLIB_API void WINAPI GetJuliandateFnV(INT32 year, BYTE month, BYTE day, INT16 *out); /* TqLib only */
