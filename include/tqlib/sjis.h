/* Shift-JIS (and other double-byte) text: byte classes, counting, searching,
 * trimming, caret control pairs of printer strings, JIS codes, and the
 * language and character set of the user interface. */
#pragma once
#include "api.h"

/* GDI character sets the text functions know; 1 (DEFAULT_CHARSET) stands for
 * the character set of the user interface wherever a charset is taken. */
#define TQ_CHARSET_UI        1
#define TQ_CHARSET_SHIFTJIS  128
#define TQ_CHARSET_HANGUL    129
#define TQ_CHARSET_GB2312    134
#define TQ_CHARSET_BIG5      136
#define TQ_CHARSET_THAI      222

/* Control pairs of printer strings: a caret followed by one of these letters. */
#define CTRL_FLAG_B 0x01
#define CTRL_FLAG_X 0x02
#define CTRL_FLAG_K 0x08
#define CTRL_FLAG_U 0x10
#define CTRL_FLAG_M 0x20
#define CTRL_FLAG_D 0x40
#define CTRL_FLAG_R 0x52
#define CTRL_FLAG_F 0x80
#define CTRL_FLAG_H 0x100

/* Language and character set of the user interface. */
TQLIB_API WORD WINAPI GetLanguageId(void);
TQLIB_API UINT WINAPI GetSystemCharset(void);
TQLIB_API BOOL WINAPI IsMultiByteWindowFnBL(void);
TQLIB_API BOOL WINAPI IsMBCharsetFnBL(UINT charset); /* TqLib only */

/* Byte classes. */
TQLIB_API BOOL WINAPI iskanji(BYTE b);
TQLIB_API BOOL WINAPI iskanjiex(BYTE b, UINT charset);
TQLIB_API BOOL WINAPI iskanji2(BYTE b);
TQLIB_API BOOL WINAPI iskanji2ex(BYTE b, UINT charset);
TQLIB_API BOOL WINAPI ishankatakana(BYTE b);
/* Type of the byte at index n: 0 single, 1 lead, 2 trail, -1 neither or past the end. */
TQLIB_API int WINAPI nthctype(const char *text, WORD n);
TQLIB_API int WINAPI nthctype_ex(const char *text, WORD n, UINT charset);

/* Counting and searching. */
#if defined(TQLIB_QVLIB)
/* Characters in the first nbytes bytes of text in the given character set. */
TQLIB_API WORD WINAPI btom(const BYTE *text, WORD nbytes, UINT charset);
#else
TQLIB_API WORD WINAPI btom(const BYTE *text, WORD nbytes);
#endif
TQLIB_API short WINAPI btomLEX(const char *text, WORD nbytes, UINT charset); /* TqLib only */
TQLIB_API char *WINAPI mbstrchr(char *text, int c);
TQLIB_API char *WINAPI mbstrrchr(char *text, int c);
TQLIB_API INT32 WINAPI FindByteArray(const char *data, INT32 len, int c);
TQLIB_API INT32 WINAPI qv_strnlen(const char *text, INT32 max); /* TqLib only */

/* Character classes. */
TQLIB_API BOOL WINAPI isdigit2(BYTE c);
TQLIB_API BOOL WINAPI isroman2(BYTE c);
TQLIB_API BOOL WINAPI IsOnlyDigitFnBL(const char *text);
TQLIB_API BOOL WINAPI IsOnlyRomanFnBL(const char *text);
TQLIB_API DWORD WINAPI ParseStringFnUL(const BYTE *text, DWORD n); /* TqLib only */
TQLIB_API BOOL WINAPI TQIsRomaEscChar(int c);                      /* TqLib only */
TQLIB_API BOOL WINAPI TQ3Kisdigit(int c);                          /* TqLib only */

/* Flags of ParseStringFnUL. */
#define PARSE_DIGIT      0x0001
#define PARSE_LETTER     0x0002
#define PARSE_OTHER      0x0004
#define PARSE_CONTROL    0x0008
#define PARSE_HIGH_BYTE  0x1000
#define PARSE_DOUBLE     0x8000

/* Trimming and filling. A len of -1 means the whole text where noted. */
TQLIB_API void WINAPI TrimTailFnV(char *buf, INT32 len);
TQLIB_API int WINAPI QvRTrim2(char *buf, INT32 len);
TQLIB_API void WINAPI DeleteSpaceFnV(char *text);
TQLIB_API BYTE WINAPI IsEmptyStrFnB(const char *text, INT32 len);
TQLIB_API int WINAPI AppendNullFnV(char *buf, INT32 len);
TQLIB_API char *WINAPI qv_strncpy2(char *dst, const char *src, UINT len, UINT n);
TQLIB_API int WINAPI lstrrev(char *text);
TQLIB_API int WINAPI qv_intdigits(INT32 v);   /* TqLib only */
TQLIB_API int WINAPI qv_uintdigits(UINT32 v); /* TqLib only */

/* Control pairs of printer strings (TqLib only). */
TQLIB_API UINT WINAPI GetKJStringControlFlgFnV(const BYTE *text, INT32 len);
TQLIB_API UINT WINAPI GetRMStringControlFlgFnV(const BYTE *text, INT32 len);

/* JIS X 0208 codes to Shift-JIS. */
TQLIB_API WORD WINAPI JisToSJisFnUW(WORD jis);
TQLIB_API WORD WINAPI JisSToSJisSFnUW(BYTE *text);
