/* Locales, language ids, code pages and GDI character sets, and text
 * conversions between code pages, UTF-16 and UTF-8. */
#pragma once
#include "api.h"

/* Flags of the text conversions: the result is a private allocation that the
 * caller gives back with FreeConvBuffer, instead of the calling thread's
 * shared buffer that the thread's next conversion overwrites. */
#define CONV_PRIVATE_BUFFER 0x0001

TQLIB_API int WINAPI GetLocaleName(LCID lcid, char *buf, INT32 size);
TQLIB_API UINT WINAPI ConvLocale2Codepage(LCID lcid);
TQLIB_API UINT WINAPI ConvLocale2Charset(LCID lcid);
TQLIB_API UINT WINAPI ConvCodePage2Charset(UINT codePage);
TQLIB_API UINT WINAPI ConvCharset2CodePage(UINT charset);
TQLIB_API UINT WINAPI ConvLangID2Charset(UINT langId);
TQLIB_API UINT WINAPI ConvCharset2LangID(UINT charset);

TQLIB_API BOOL WINAPI ReserveLangBuffer(INT32 n, BOOL wide);
TQLIB_API INT32 WINAPI GetLangBufferLength(BOOL wide);
TQLIB_API void WINAPI ReleaseLangBuffer(void);

TQLIB_API WCHAR *WINAPI ConvMultiByte2WideChar(UINT codePage, DWORD flags, const char *src, INT32 srcLen,
                                               INT32 *outLen);
TQLIB_API char *WINAPI ConvWideChar2MultiByte(UINT codePage, DWORD flags, const WCHAR *src, INT32 srcLen,
                                              INT32 *outLen);
TQLIB_API char *WINAPI ConvMultiBytes2MultiBytes(UINT fromCodePage, UINT toCodePage, DWORD flags,
                                                 const char *src, INT32 srcLen, INT32 *outLen);
TQLIB_API char *WINAPI ConvACP2UTF8(DWORD flags, const char *src, INT32 srcLen, INT32 *outLen);
TQLIB_API char *WINAPI ConvUTF82ACP(DWORD flags, const char *src, INT32 srcLen, INT32 *outLen);
TQLIB_API void WINAPI FreeConvBuffer(void *p);
