/* Locales, language ids, code pages and GDI character sets; text conversions
 * between multibyte code pages, UTF-16 and UTF-8 into the calling thread's
 * shared, growing buffer or into private allocations. */
#include "internal.h"
#include <stdlib.h>
#include <string.h>

/* ---- locales, language ids, code pages, character sets ---- */

TQLIB_API int WINAPI GetLocaleName(LCID lcid, char *buf, INT32 size)
try {
    // A null or non-positive buffer returns 0 without touching buf.
    if (!buf || size <= 0) return 0;
    // The count GetLocaleInfoA returns includes the terminator, so the length is taken again with
    // strlen.
    int n = GetLocaleInfoA(lcid, LOCALE_SLANGUAGE, buf, size);
    // An unknown lcid or a buffer that is too small leaves an empty string.
    if (n <= 0) {
        buf[0] = '\0';
        return 0;
    }
    return (int)strlen(buf);
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API UINT WINAPI ConvLocale2Codepage(LCID lcid)
try {
    char text[6];
    if (GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text) <= 0) return 0;
    // Text such as "932" becomes 932; a failed lookup returns 0.
    return (UINT)strtoul(text, NULL, 10);
} catch (...) {
    return ExportFailed<UINT>(0);
}

TQLIB_API UINT WINAPI ConvCodePage2Charset(UINT codePage)
try {
    CHARSETINFO info;
    // With TCI_SRCCODEPAGE the code page travels in the pointer argument's value, not behind it.
    if (!TranslateCharsetInfo((DWORD *)(UINT_PTR)codePage, &info, TCI_SRCCODEPAGE)) return 0;
    return info.ciCharset;
} catch (...) {
    return ExportFailed<UINT>(0);
}

TQLIB_API UINT WINAPI ConvLocale2Charset(LCID lcid)
try {
    // The charset of the locale's default ANSI code page; when the code page lookup fails, 0 is
    // passed on.
    return ConvCodePage2Charset(ConvLocale2Codepage(lcid));
} catch (...) {
    return ExportFailed<UINT>(0);
}

TQLIB_API UINT WINAPI ConvCharset2CodePage(UINT charset)
try {
    CHARSETINFO info;
    if (!TranslateCharsetInfo((DWORD *)(UINT_PTR)charset, &info, TCI_SRCCHARSET)) return 0;
    return info.ciACP;
} catch (...) {
    return ExportFailed<UINT>(0);
}

TQLIB_API UINT WINAPI ConvLangID2Charset(UINT langId)
try {
    // Only Chinese, Japanese, Korean and Thai are mapped; Chinese sublanguages other than the two
    // named here fall to DEFAULT_CHARSET.
    switch (PRIMARYLANGID(langId)) {
    case LANG_CHINESE:
        switch (SUBLANGID(langId)) {
        case SUBLANG_CHINESE_TRADITIONAL: return CHINESEBIG5_CHARSET;
        case SUBLANG_CHINESE_SIMPLIFIED: return GB2312_CHARSET;
        default: return DEFAULT_CHARSET;
        }
    case LANG_JAPANESE: return SHIFTJIS_CHARSET;
    case LANG_KOREAN: return HANGUL_CHARSET;
    case LANG_THAI: return THAI_CHARSET;
    default: return DEFAULT_CHARSET;
    }
} catch (...) {
    return ExportFailed<UINT>(DEFAULT_CHARSET);
}

TQLIB_API UINT WINAPI ConvCharset2LangID(UINT charset)
try {
    // Every charset not listed, DEFAULT_CHARSET among them, gives 0x409, which is also the value
    // returned on an exception.
    switch (charset) {
    case SHIFTJIS_CHARSET: return 0x411;
    case HANGUL_CHARSET: return 0x412;
    case GB2312_CHARSET: return 0x804;
    case CHINESEBIG5_CHARSET: return 0x404;
    case THAI_CHARSET: return 0x41E;
    default: return 0x409;
    }
} catch (...) {
    return ExportFailed<UINT>(0x409);
}

/* ---- the shared conversion buffer ---- */

/* One block per thread (in the thread's state of the library); it only
 * grows. A result in it is valid on the thread that asked for it until that
 * thread's next conversion, and no other thread's conversion touches it. */
static void *SharedBuffer(void)
{
    // Passing false creates no thread state; a thread that has none gets NULL.
    UtilThreadSt *t = UtilThreadState(false);
    return t ? t->pLangBuffer : NULL;
}

TQLIB_API BOOL WINAPI ReserveLangBuffer(INT32 n, BOOL wide)
try {
    if (n < 0) n = 0;
    // Wide text needs 2 bytes per unit plus a 2-byte terminator. The arithmetic is 64-bit, so n =
    // 0x7FFFFFFF gives 0x100000000, which the cap below rejects.
    unsigned long long need = wide ? (unsigned long long)n * 2 + 2 : (unsigned long long)n + 1;
    UtilThreadSt *t = UtilThreadState(true);
    if (!t) return FALSE;
    // The buffer only grows: a smaller request keeps the larger block and its contents.
    if (need <= t->nLangBufferSize) return TRUE;
    // The old block is freed before the malloc, so its contents are lost; if the malloc fails, the
    // thread is left with no buffer and size 0.
    free(t->pLangBuffer);
    t->pLangBuffer = NULL;
    t->nLangBufferSize = 0;
    if (need > 0x7FFFFFFFull) return FALSE;
    t->pLangBuffer = malloc((size_t)need);
    if (!t->pLangBuffer) return FALSE;
    t->nLangBufferSize = (size_t)need;
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API INT32 WINAPI GetLangBufferLength(BOOL wide)
try {
    UtilThreadSt *t = UtilThreadState(false);
    size_t size = t ? t->nLangBufferSize : 0;
    // The size in units of the chosen width, room for the terminator included: 10 bytes give 5
    // wide units.
    return (INT32)(wide ? size / 2 : size);
} catch (...) {
    return ExportFailed<INT32>(0);
}

TQLIB_API void WINAPI ReleaseLangBuffer(void)
try {
    UtilThreadSt *t = UtilThreadState(false);
    if (!t) return;
    free(t->pLangBuffer);
    t->pLangBuffer = NULL;
    t->nLangBufferSize = 0;
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI FreeConvBuffer(void *p)
try {
    // Only private results are freed; NULL and the thread's shared buffer get the debug message
    // instead.
    if (!p || p == SharedBuffer()) {
        OutputDebugStringA("Illegal call to free common buffer in lang\r\n");
        return;
    }
    free(p);
} catch (...) {
    ExportFailed();
}

/* Room for units characters of the given width and a terminator: the
 * thread's shared buffer or a private block. */
static void *ResultBuffer(INT32 units, bool wide, DWORD flags)
{
    // Three wide units need (3 + 1) * 2 = 8 bytes.
    if (flags & CONV_PRIVATE_BUFFER) return malloc(((size_t)units + 1) * (wide ? 2 : 1));
    // The shared buffer may still hold this thread's previous result, which the new conversion
    // overwrites.
    return ReserveLangBuffer(units, wide) ? SharedBuffer() : NULL;
}

/* ---- text conversions ---- */

TQLIB_API WCHAR *WINAPI ConvMultiByte2WideChar(UINT codePage, DWORD flags, const char *src, INT32 srcLen,
                                               INT32 *outLen)
try {
    if (outLen) *outLen = 0;
    if (!src) return NULL;
    // A negative length means the text ends at its NUL, and the NUL itself is not converted.
    if (srcLen < 0) srcLen = (INT32)strlen(src);
    int units = 0;
    // Empty input skips the API and gives an empty string in the result buffer.
    if (srcLen > 0) {
        // This first call only measures the number of units; it writes nothing.
        units = MultiByteToWideChar(codePage, 0, src, srcLen, NULL, 0);
        if (units <= 0) return NULL;
    }
    WCHAR *out = (WCHAR *)ResultBuffer(units, true, flags);
    if (!out) return NULL;
    if (units && MultiByteToWideChar(codePage, 0, src, srcLen, out, units) != units) {
        // The shared buffer belongs to the thread, so it is not freed on failure.
        if (flags & CONV_PRIVATE_BUFFER) free(out);
        return NULL;
    }
    // Fits because ResultBuffer reserved units + 1.
    out[units] = 0;
    if (outLen) *outLen = units;
    return out;
} catch (...) {
    return ExportFailed<WCHAR *>(NULL);
}

TQLIB_API char *WINAPI ConvWideChar2MultiByte(UINT codePage, DWORD flags, const WCHAR *src, INT32 srcLen,
                                              INT32 *outLen)
try {
    if (outLen) *outLen = 0;
    if (!src) return NULL;
    if (srcLen < 0) srcLen = (INT32)wcslen(src);
    int bytes = 0;
    if (srcLen > 0) {
        // This first call only measures the number of bytes; no default character is requested.
        bytes = WideCharToMultiByte(codePage, 0, src, srcLen, NULL, 0, NULL, NULL);
        if (bytes <= 0) return NULL;
    }
    char *out = (char *)ResultBuffer(bytes, false, flags);
    if (!out) return NULL;
    if (bytes && WideCharToMultiByte(codePage, 0, src, srcLen, out, bytes, NULL, NULL) != bytes) {
        if (flags & CONV_PRIVATE_BUFFER) free(out);
        return NULL;
    }
    // Fits because ResultBuffer reserved bytes + 1.
    out[bytes] = '\0';
    if (outLen) *outLen = bytes;
    return out;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI ConvMultiBytes2MultiBytes(UINT fromCodePage, UINT toCodePage, DWORD flags,
                                                 const char *src, INT32 srcLen, INT32 *outLen)
try {
    if (outLen) *outLen = 0;
    INT32 units = 0;
    // The intermediate text is always private, so a second conversion into the shared buffer
    // cannot overwrite its own input.
    WCHAR *wide = ConvMultiByte2WideChar(fromCodePage, CONV_PRIVATE_BUFFER, src, srcLen, &units);
    if (!wide) return NULL;
    // The caller's flags decide only where the final text goes.
    char *out = ConvWideChar2MultiByte(toCodePage, flags, wide, units, outLen);
    free(wide);
    return out;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI ConvACP2UTF8(DWORD flags, const char *src, INT32 srcLen, INT32 *outLen)
try {
    return ConvMultiBytes2MultiBytes(CP_ACP, CP_UTF8, flags, src, srcLen, outLen);
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI ConvUTF82ACP(DWORD flags, const char *src, INT32 srcLen, INT32 *outLen)
try {
    return ConvMultiBytes2MultiBytes(CP_UTF8, CP_ACP, flags, src, srcLen, outLen);
} catch (...) {
    return ExportFailed<char *>(NULL);
}
