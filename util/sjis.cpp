/* Double-byte text helpers: which bytes start and continue a character in
 * each character set, counting and searching without splitting characters,
 * trimming, character classes, caret control pairs of printer strings and
 * JIS codes. Also decides the language and character set of the user
 * interface that the one-argument forms use. */
#include "internal.h"
#include <string.h>

/* ---- language and character set of the user interface ---- */

#if !defined(UTIL_ZSLIB)
/* [System Data] DefLang when it names a language the library has texts for,
 * otherwise the resource library's default; read once. */
static volatile LONG s_languageId = 0xFFFF;

static WORD ReadLanguageId(void)
{
    static const UINT known[] = {1033, 1041, 1042, 1054, 2052};
    UINT id = UtilIniGetInt("System Data", "DefLang", 0);
    for (UINT k : known)
        if (id == k) return (WORD)id;
    return (WORD)GetDefLanguageId();
}
#endif

TQLIB_API WORD WINAPI GetLanguageId(void)
try {
#if defined(UTIL_ZSLIB)
    return LangCurrentIdFnUW();
#else
    LONG id = s_languageId;
    if (id == 0xFFFF) {
        DWORD err = GetLastError();
        id = ReadLanguageId();
        SetLastError(err);
        InterlockedExchange(&s_languageId, id);
    }
    return (WORD)id;
#endif
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQLIB_API UINT WINAPI GetSystemCharset(void)
try {
    return ConvLangID2Charset(GetLanguageId());
} catch (...) {
    return ExportFailed<UINT>(DEFAULT_CHARSET);
}

UINT UtilResolveCharset(UINT charset)
{
    return charset == TQ_CHARSET_UI ? GetSystemCharset() : charset;
}

TQLIB_API BOOL WINAPI IsMultiByteWindowFnBL(void)
try {
    WORD id = GetLanguageId();
    return id == 1041 || id == 1042 || id == 2052;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API BOOL WINAPI IsMBCharsetFnBL(UINT charset)
try {
    return charset == TQ_CHARSET_SHIFTJIS || charset == TQ_CHARSET_HANGUL ||
           charset == TQ_CHARSET_GB2312 || charset == TQ_CHARSET_BIG5;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#endif

/* ---- byte classes ---- */

static inline bool SjisLead(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

/* The server and labeller builds tell lead bytes by the character set; the
 * master build reads Shift-JIS lead bytes whatever the character set. */
#if defined(UTIL_ZSLIB) || defined(UTIL_QVLIB)
#define UTIL_LEAD_BY_CHARSET 1
#endif

#if defined(UTIL_LEAD_BY_CHARSET)
/* Lead bytes of a resolved character set. */
static bool LeadIn(BYTE b, UINT charset)
{
    switch (charset) {
    case TQ_CHARSET_SHIFTJIS: return SjisLead(b);
    case TQ_CHARSET_HANGUL:
    case TQ_CHARSET_GB2312: return b > 0x80;
    case TQ_CHARSET_BIG5: return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
    default: return false;
    }
}
#endif

/* Trail bytes of a resolved character set. */
static bool TrailIn(BYTE b, UINT charset)
{
    switch (charset) {
    case TQ_CHARSET_SHIFTJIS: return b >= 0x40 && b <= 0xFC && b != 0x7F;
    case TQ_CHARSET_HANGUL:
    case TQ_CHARSET_GB2312: return b >= 0x40 && b <= 0xFE && b != 0x7F;
    case TQ_CHARSET_BIG5: return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    default: return false;
    }
}

TQLIB_API BOOL WINAPI iskanjiex(BYTE b, UINT charset)
try {
#if defined(UTIL_LEAD_BY_CHARSET)
    return LeadIn(b, UtilResolveCharset(charset));
#else
    /* The full build always reads Shift-JIS lead bytes. */
    (void)charset;
    return SjisLead(b);
#endif
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI iskanji(BYTE b)
try {
#if defined(UTIL_LEAD_BY_CHARSET)
    return LeadIn(b, GetSystemCharset());
#else
    return SjisLead(b);
#endif
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI iskanji2ex(BYTE b, UINT charset)
try {
    return TrailIn(b, UtilResolveCharset(charset));
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI iskanji2(BYTE b)
try {
    return TrailIn(b, GetSystemCharset());
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI ishankatakana(BYTE b)
try {
    return b >= 0xA2 && b <= 0xDF;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

/* Walks text from its start and gives the type of the byte at index n (see
 * nthctype). The lead test of the full build is always the interface's. */
static int TypeAt(const char *text, WORD n, UINT charset)
{
    if (!text) return -1;
    charset = UtilResolveCharset(charset);
    bool afterLead = false;
    int type = -1;
    for (UINT i = 0; i <= n; i++) {
        BYTE b = (BYTE)text[i];
        if (b == 0) return -1;
        if (afterLead) {
            type = TrailIn(b, charset) ? 2 : -1;
            afterLead = false;
        } else {
#if defined(UTIL_LEAD_BY_CHARSET)
            afterLead = LeadIn(b, charset);
#else
            afterLead = iskanji(b);
#endif
            type = afterLead ? 1 : 0;
        }
    }
    return type;
}

TQLIB_API int WINAPI nthctype_ex(const char *text, WORD n, UINT charset)
try {
    return TypeAt(text, n, charset);
} catch (...) {
    return ExportFailed<int>(-1);
}

TQLIB_API int WINAPI nthctype(const char *text, WORD n)
try {
    return TypeAt(text, n, TQ_CHARSET_UI);
} catch (...) {
    return ExportFailed<int>(-1);
}

/* ---- counting and searching ---- */

/* Characters in the first nbytes bytes with the given lead and trail tests:
 * a lead byte with a trail byte counts once (the pair may reach one byte past
 * nbytes), a lead byte before the NUL counts once and ends the count, and a
 * lead byte before any other byte counts alone. */
template <class Lead, class Trail>
static UINT CountCharacters(const BYTE *text, UINT nbytes, Lead lead, Trail trail)
{
    UINT count = 0;
    UINT i = 0;
    while (i < nbytes && text[i]) {
        count++;
        if (lead(text[i])) {
            if (text[i + 1] == 0) break;
            i += trail(text[i + 1]) ? 2 : 1;
        } else {
            i++;
        }
    }
    return count;
}

#if !defined(UTIL_ZSLIB)
/* Characters in the first nbytes bytes of text in a character set. */
static int CountCharactersIn(const BYTE *text, WORD nbytes, UINT charset)
{
    UINT cs = UtilResolveCharset(charset);
    return CountCharacters(
        text, nbytes, [charset](BYTE b) { return iskanjiex(b, charset) != 0; },
        [cs](BYTE b) { return TrailIn(b, cs); });
}
#endif

#if defined(UTIL_QVLIB)
TQLIB_API WORD WINAPI btom(const BYTE *text, WORD nbytes, UINT charset)
try {
    if (!text) return 0xFFFF;
    return (WORD)CountCharactersIn(text, nbytes, charset);
} catch (...) {
    return ExportFailed<WORD>(0xFFFF);
}
#else
TQLIB_API WORD WINAPI btom(const BYTE *text, WORD nbytes)
try {
    if (!text) return 0xFFFF;
    return (WORD)CountCharacters(
        text, nbytes, [](BYTE b) { return SjisLead(b); },
        [](BYTE b) { return TrailIn(b, TQ_CHARSET_SHIFTJIS); });
} catch (...) {
    return ExportFailed<WORD>(0xFFFF);
}
#endif

#if !defined(UTIL_ZSLIB)
TQLIB_API short WINAPI btomLEX(const char *text, WORD nbytes, UINT charset)
try {
    if (!text) return -1;
    return (short)CountCharactersIn((const BYTE *)text, nbytes, charset);
} catch (...) {
    return ExportFailed<short>(-1);
}
#endif

/* Calls visit(p) for every byte of text that is not the trail byte of a
 * double-byte character of the interface's character set; stops when visit
 * returns true. */
template <class Visit>
static void ForEachNonTrail(char *text, Visit visit)
{
    UINT cs = GetSystemCharset();
    bool afterLead = false;
    for (char *p = text; *p; p++) {
        BYTE b = (BYTE)*p;
        if (afterLead) {
            afterLead = false;
            if (TrailIn(b, cs)) continue;
        } else {
            afterLead = iskanji(b) != 0;
        }
        if (visit(p)) return;
    }
}

TQLIB_API char *WINAPI mbstrchr(char *text, int c)
try {
    if (!text) return NULL;
    if ((char)c == '\0') return text + strlen(text);
    char *found = NULL;
    ForEachNonTrail(text, [&](char *p) {
        if (*p != (char)c) return false;
        found = p;
        return true;
    });
    return found;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI mbstrrchr(char *text, int c)
try {
    if (!text) return NULL;
    if ((char)c == '\0') return text + strlen(text);
    char *found = NULL;
    ForEachNonTrail(text, [&](char *p) {
        if (*p == (char)c) found = p;
        return false;
    });
    return found;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API INT32 WINAPI FindByteArray(const char *data, INT32 len, int c)
try {
    if (!data) return -1;
    for (INT32 i = 0; i < len; i++)
        if (data[i] == (char)c) return i;
    return -1;
} catch (...) {
    return ExportFailed<INT32>(-1);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API INT32 WINAPI qv_strnlen(const char *text, INT32 max)
try {
    if (!text) return 0;
    INT32 i = 0;
    while (i < max && text[i]) i++;
    return i;
} catch (...) {
    return ExportFailed<INT32>(0);
}
#endif

/* ---- character classes ---- */

TQLIB_API BOOL WINAPI isdigit2(BYTE c)
try {
    return (c >= 0x2A && c <= 0x3F) || c == 0x0D || c == 0x1B;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI isroman2(BYTE c)
try {
    return c < 0x80;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI IsOnlyDigitFnBL(const char *text)
try {
    if (!text) return FALSE;
    for (; *text; text++)
        if (!isdigit2((BYTE)*text)) return FALSE;
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI IsOnlyRomanFnBL(const char *text)
try {
    if (!text) return FALSE;
    for (; *text; text++)
        if (!isroman2((BYTE)*text)) return FALSE;
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API DWORD WINAPI ParseStringFnUL(const BYTE *text, DWORD n)
try {
    if (!text) return 0;
    DWORD flags = 0;
    for (DWORD i = 0; i < n && text[i]; i++) {
        BYTE b = text[i];
        if (iskanji(b) && i + 1 < n && text[i + 1]) {
            flags |= PARSE_DOUBLE;
            i++;
        } else if (b > 0x80) {
            flags |= PARSE_HIGH_BYTE;
        } else if (b >= '0' && b <= '9') {
            flags |= PARSE_DIGIT;
        } else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) {
            flags |= PARSE_LETTER;
        } else if (b < 0x20) {
            flags |= PARSE_CONTROL;
        } else {
            flags |= PARSE_OTHER;
        }
    }
    return flags;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

TQLIB_API BOOL WINAPI TQIsRomaEscChar(int c)
try {
    return c == 'B' || c == 'D' || c == 'K' || c == 'M' || c == 'R' || c == 'U' || c == 'X';
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI TQ3Kisdigit(int c)
try {
    return (c >= '0' && c <= '9') || c == '+' || c == ',' || c == '-' || c == '.' || c == '\\';
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#endif

/* ---- trimming and filling ---- */

/* Index where the trailing run of blanks (as isBlank takes them) starts within
 * the first len bytes of buf, or -1 when the text does not end in one.
 * isBlank gets the position and the bytes left and returns the width of the
 * blank there (0: not a blank); other double-byte characters are stepped
 * over as pairs when pairsWithinLen allows it. */
template <class Blank>
static INT32 TrailingRun(const char *buf, INT32 len, Blank isBlank, bool pairsWithinLen)
{
    INT32 run = -1;
    INT32 i = 0;
    while (i < len && buf[i]) {
        int w = isBlank(buf + i, len - i);
        if (w) {
            if (run < 0) run = i;
            i += w;
            continue;
        }
        run = -1;
        if (iskanji((BYTE)buf[i]) && buf[i + 1] && (!pairsWithinLen || i + 1 < len)) i += 2;
        else i++;
    }
    return run;
}

TQLIB_API void WINAPI TrimTailFnV(char *buf, INT32 len)
try {
    if (!buf || len <= 0) return;
    INT32 cut = TrailingRun(buf, len, [](const char *p, INT32) { return *p == ' ' ? 1 : 0; }, false);
    if (cut >= 0) buf[cut] = '\0';
} catch (...) {
    ExportFailed();
}

TQLIB_API int WINAPI QvRTrim2(char *buf, INT32 len)
try {
    if (!buf) return -1;
    if (len == -1) len = (INT32)strlen(buf);
    else if (len <= 0) return -1;
    INT32 cut = TrailingRun(
        buf, len,
        [](const char *p, INT32 left) {
            if (*p == ' ' || *p == '\t') return 1;
            if ((BYTE)p[0] == 0x81 && left >= 2 && (BYTE)p[1] == 0x40) return 2;
            return 0;
        },
        true);
    if (cut >= 0) buf[cut] = '\0';
    return cut;
} catch (...) {
    return ExportFailed<int>(-1);
}

/* Width of the blank at p: 1 for an ASCII blank, 2 for the interface's
 * full-width blank, 0 for anything else. */
static int UiBlankWidth(const char *p)
{
    if (*p == ' ') return 1;
    WORD blank = QvGetConstWChar(0, 1);
    if ((BYTE)p[0] == (blank >> 8) && (BYTE)p[1] == (blank & 0xFF) && p[1]) return 2;
    return 0;
}

TQLIB_API void WINAPI DeleteSpaceFnV(char *text)
try {
    if (!text) return;
    INT32 len = (INT32)strlen(text);
    INT32 cut = TrailingRun(text, len, [](const char *p, INT32) { return UiBlankWidth(p); }, false);
    if (cut >= 0) text[cut] = '\0';
} catch (...) {
    ExportFailed();
}

TQLIB_API BYTE WINAPI IsEmptyStrFnB(const char *text, INT32 len)
try {
    if (!text) return 1;
    if (len < 0) len = (INT32)strlen(text);
    INT32 i = 0;
    while (i < len && text[i]) {
        int w = UiBlankWidth(text + i);
        if (!w) return 0;
        i += w;
    }
    return 1;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

TQLIB_API int WINAPI AppendNullFnV(char *buf, INT32 len)
try {
    if (!buf || len < 0) return 0;
    int n = (int)strlen(buf);
    int result = 0;
    if (n < len) memset(buf + n, 0, (size_t)(len - n));
    else result = n;
    buf[len] = '\0';
    return result;
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API char *WINAPI qv_strncpy2(char *dst, const char *src, UINT len, UINT n)
try {
    if (!dst || !src) return dst;
    UINT written = 0, chars = 0;
    bool afterLead = false;
    enum { FULL, ENOUGH, END } stop = FULL;
    while (written < len) {
        if (!afterLead && chars >= n) {
            stop = ENOUGH;
            break;
        }
        char c = src[written];
        dst[written++] = c;
        if (c == '\0') {
            stop = END;
            break;
        }
        if (afterLead) {
            afterLead = false;
            chars++;
        } else if (iskanji((BYTE)c) && src[written]) {
            afterLead = true;
        } else {
            chars++;
        }
    }
    /* After the source's end the rest of dst is cleared; after n characters
     * the last byte of dst is left as it was. */
    UINT end = stop == END ? len : stop == ENOUGH ? (len ? len - 1 : 0) : 0;
    if (stop != FULL)
        for (UINT i = written; i < end; i++) dst[i] = '\0';
    return dst;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API int WINAPI lstrrev(char *text)
try {
    if (!text) return 1;
    size_t n = strlen(text);
    for (size_t i = 0, j = n; i + 1 < j; i++, j--) {
        char t = text[i];
        text[i] = text[j - 1];
        text[j - 1] = t;
    }
    return 1;
} catch (...) {
    return ExportFailed<int>(0);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API int WINAPI qv_uintdigits(UINT32 v)
try {
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        digits++;
    }
    return digits;
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API int WINAPI qv_intdigits(INT32 v)
try {
    UINT32 magnitude = v < 0 ? 0u - (UINT32)v : (UINT32)v;
    return qv_uintdigits(magnitude);
} catch (...) {
    return ExportFailed<int>(0);
}

/* ---- control pairs of printer strings ---- */

/* Flag of a control letter after a caret; kanji strings know F and H too. */
static UINT ControlFlag(BYTE letter, bool kanji, bool *isControl)
{
    static const struct {
        char letter;
        UINT flag;
        bool kanjiOnly;
    } kControls[] = {
        {'B', CTRL_FLAG_B, false}, {'X', CTRL_FLAG_X, false}, {'K', CTRL_FLAG_K, false},
        {'U', CTRL_FLAG_U, false}, {'M', CTRL_FLAG_M, false}, {'D', CTRL_FLAG_D, false},
        {'R', CTRL_FLAG_R, false}, {'F', CTRL_FLAG_F, true},  {'H', CTRL_FLAG_H, true},
    };
    for (auto &c : kControls) {
        if ((BYTE)c.letter != letter) continue;
        *isControl = true;
        return (c.kanjiOnly && !kanji) ? 0 : c.flag;
    }
    *isControl = false;
    return 0;
}

static UINT ControlFlags(const BYTE *text, INT32 len, bool kanji)
{
    if (!text) return 0;
    if (len < 0) len = (INT32)strlen((const char *)text);
    UINT flags = 0;
    INT32 i = 0;
    while (len - i >= 2 && text[i]) {
        if (kanji && iskanji(text[i]) && text[i + 1]) {
            i += 2;
            continue;
        }
        bool control = false;
        if (text[i] == '^') {
            UINT f = ControlFlag(text[i + 1], kanji, &control);
            if (control) {
                flags |= f;
                i += 2;
                continue;
            }
        }
        i++;
    }
    return flags;
}

TQLIB_API UINT WINAPI GetKJStringControlFlgFnV(const BYTE *text, INT32 len)
try {
    return ControlFlags(text, len, true);
} catch (...) {
    return ExportFailed<UINT>(0);
}

TQLIB_API UINT WINAPI GetRMStringControlFlgFnV(const BYTE *text, INT32 len)
try {
    return ControlFlags(text, len, false);
} catch (...) {
    return ExportFailed<UINT>(0);
}
#endif

/* ---- JIS codes ---- */

TQLIB_API WORD WINAPI JisToSJisFnUW(WORD jis)
try {
    if (jis == 0x2020) return 0x8140;
    UINT j1 = jis >> 8, j2 = jis & 0xFF;
    if (j1 == 0x20 || j2 < 0x20) return (WORD)(jis + 0x6000);
    UINT high = (((j1 - 0x21) >> 1) + 0x81) & 0xFF;
    if (high >= 0xA0) high += 0x40;
    UINT low = (j1 & 1) ? j2 + 0x1F : j2 + 0x7D;
    if (low >= 0x7F) low++;
    return (WORD)((high << 8) + low);
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQLIB_API WORD WINAPI JisSToSJisSFnUW(BYTE *text)
try {
    if (!text) return 0;
    size_t n = strlen((const char *)text);
    for (size_t i = 0; i < (n + 1) / 2; i++) {
        WORD s = JisToSJisFnUW((WORD)(text[2 * i] << 8 | text[2 * i + 1]));
        text[2 * i] = (BYTE)(s >> 8);
        text[2 * i + 1] = (BYTE)s;
    }
    return (WORD)strlen((const char *)text);
} catch (...) {
    return ExportFailed<WORD>(0);
}
