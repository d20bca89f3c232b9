/* Half-width and full-width forms of Shift-JIS characters. */
#pragma once
#include "api.h"

/* Flag of XferHanToZenExFnV: caret control pairs (^B, ^X, ...) stay as they are. */
#define HANZEN_KEEP_CONTROL 0x0001

TQLIB_API WORD WINAPI hantozen(WORD c);
TQLIB_API WORD WINAPI zentohan(WORD code);
TQLIB_API int WINAPI XferHanToZenExFnV(char *dst, INT32 dstSize, const BYTE *src, INT32 srcLen, DWORD flags);
/* The full build makes every character double-byte; the server build keeps
 * characters without a full-width form (as XferHanToZenTFnV). */
TQLIB_API void WINAPI XferHanToZenFnV(char *dst, const BYTE *src, WORD n);
TQLIB_API void WINAPI XferHanToZenTFnV(char *dst, const BYTE *src, WORD n); /* TqLib only */
TQLIB_API int WINAPI XferZenToHanEXFnV(char *dst, const char *src, WORD n, int flag);
TQLIB_API int WINAPI XferZenToHanFnV(char *dst, const char *src, WORD n);
TQLIB_API int WINAPI HanToZenFnI(const char *src, char *dst, WORD size);
TQLIB_API BYTE WINAPI StrAllZenFnB(const char *text);
TQLIB_API BYTE WINAPI IsInvalidZenInStrFnB(const char *text);
