/* SQL text for statements built from names and conditions that users type.
 * Names and values are Shift-JIS: the bytes looked at here are all below
 * 0x80 and are only taken as such outside double-byte characters, which are
 * told in code page 932 (sqlname.h) whatever the process's own code page
 * is: the ODBC library reads every statement in 932, so a writer that took
 * a character apart otherwise could let a quote end a name or a literal. */
#include "internal.h"
#include <string.h>
#include <string>
#include "sqlname.h"

static const size_t kQuotableMax = 1020;

static bool IsReservedWord(const char *name, size_t len)
{
    return SqlNameIsReservedWord(name, len);
}

static bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

/* Length of the character at s (at most left bytes, s[left] being its
 * terminator): 2 for a double-byte character, 1 for any other byte, 0 for a
 * lead byte without its second byte. */
static size_t CharLength(const char *s, size_t left)
{
    return SqlNameCharLength(s, left);
}

TQLIB_API int WINAPI CheckSqlNameFnV(char *name, WORD size)
try {
    if (!name) return 0;
    size_t len = strlen(name);
    /* A name that holds anything but letters, digits, '_', '.' and
     * double-byte characters would change the statement it is written
     * into: it is quoted, inner double quotes doubled, and a broken
     * double-byte character (which would swallow the byte after it) is
     * written as '?'. */
    bool special = false;
    size_t quotes = 0;
    for (size_t i = 0; i < len;) {
        size_t n = CharLength(name + i, len - i);
        if (n == 1 && !IsPlainNameByte((unsigned char)name[i]) && (unsigned char)name[i] < 0x80) special = true;
        if (n == 0) special = true;
        if (name[i] == '"') ++quotes;
        i += n ? n : 1;
    }
    const size_t need = len + quotes + 3;
    if (!special) {
        if (!IsReservedWord(name, len) || len > kQuotableMax || need > size) return 0;
    } else if (len > kQuotableMax || need > size) {
        /* It cannot be written safely: an empty name fails the statement
         * instead of changing it. */
        name[0] = '\0';
        return 0;
    }
    char quoted[2 * kQuotableMax + 4];
    size_t q = 0;
    quoted[q++] = '"';
    for (size_t i = 0; i < len;) {
        size_t n = CharLength(name + i, len - i);
        if (n == 0) {
            quoted[q++] = '?';
            i += 1;
            continue;
        }
        if (name[i] == '"') quoted[q++] = '"';
        memcpy(quoted + q, name + i, n);
        q += n;
        i += n;
    }
    quoted[q++] = '"';
    quoted[q] = '\0';
    memcpy(name, quoted, q + 1);
    return (int)need;
} catch (...) {
    return ExportFailed<int>(0);
}

/* Copies text to out, which holds size bytes with the terminator; false
 * (out emptied) when it does not fit whole. */
static bool PutWhole(char *out, size_t size, const std::string &text)
{
    if (text.size() + 1 > size) {
        if (size) out[0] = '\0';
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

/* The writers build their text in a buffer of their own: one that cannot
 * be had fails the call at the export's boundary, out staying empty (it is
 * written only with the whole text). */
static int WriteSqlName(const char *name, WORD kind, char quote, char *out, WORD size)
{
    std::string text;
    if (!AppendSqlName(&text, name, strlen(name), kind, quote) || !PutWhole(out, size, text)) return -1;
    return (int)text.size();
}

TQLIB_API int WINAPI WriteSqlNameFnI(const char *name, WORD kind, char quote, char *out, WORD size)
try {
    if (!out || !size) return -1;
    out[0] = '\0';
    if (!name) return -1;
    return WriteSqlName(name, kind, quote, out, size);
} catch (...) {
    return ExportFailed<int>(-1);
}

static int WriteSqlLiteral(const char *value, BOOL numeric, char *out, WORD size)
{
    size_t len = strlen(value);
    std::string text;
    if (numeric) {
        /* Optional sign, digits, at most one decimal point. */
        size_t i = (value[0] == '+' || value[0] == '-') ? 1 : 0;
        bool digit = false, point = false;
        for (; i < len; ++i) {
            if (value[i] >= '0' && value[i] <= '9') {
                digit = true;
            } else if (value[i] == '.' && !point) {
                point = true;
            } else {
                return -1;
            }
        }
        if (!digit) return -1;
        text.assign(value, len);
    } else {
        /* Only a text that the ODBC library takes as a value is written:
         * the caller learns here, not from the data source. */
        if (!SqlTextIsShiftJis(value, len)) return -1;
        text += '\'';
        for (size_t i = 0; i < len;) {
            size_t n = CharLength(value + i, len - i);
            /* A lead byte without its second byte would take the closing
             * quote (or the byte after it) for its own. */
            if (!n) return -1;
            if (value[i] == '\'') text += '\'';
            text.append(value + i, n);
            i += n;
        }
        text += '\'';
    }
    if (!PutWhole(out, size, text)) return -1;
    return (int)text.size();
}

TQLIB_API int WINAPI WriteSqlLiteralFnI(const char *value, BOOL numeric, char *out, WORD size)
try {
    if (!out || !size) return -1;
    out[0] = '\0';
    if (!value) return -1;
    return WriteSqlLiteral(value, numeric, out, size);
} catch (...) {
    return ExportFailed<int>(-1);
}

static void JoinConditions(const char *conditions, char *out, WORD size)
{
    std::string joined;
    for (int k = 0; k < SQL_CONDITION_COUNT; ++k) {
        const char *condition = conditions + (size_t)k * SQL_CONDITION_SIZE;
        size_t len = strnlen(condition, SQL_CONDITION_SIZE);
        if (!len) break;
        if (k) joined += " and ";
        joined += '(';
        joined.append(condition, len);
        joined += ')';
    }
    /* A cut would leave a condition that means something else, or drop
     * one: what does not fit whole is not written at all. */
    PutWhole(out, size, joined);
}

TQLIB_API void WINAPI GetJointConditionSqlStringFnV(const char *conditions, char *out, WORD size)
try {
    if (!out || !size) return;
    memset(out, 0, size);
    if (!conditions) return;
    JoinConditions(conditions, out, size);
} catch (...) {
    /* Nothing written: out stays empty. */
    ExportFailed();
}

TQLIB_API int WINAPI GetColumnNameFnV(char *caption)
try {
    if (!caption) return 0;
    size_t len = strlen(caption);
    for (size_t i = 0; i < len; ++i) {
        if (caption[i] == ' ' && caption[i + 1] == '[') {
            caption[i] = '\0';
            break;
        }
        if (IsDBCSLeadByteEx(SQL_TEXT_CODE_PAGE, (BYTE)caption[i]) && caption[i + 1]) ++i;
    }
    return (int)len;
} catch (...) {
    return ExportFailed<int>(0);
}
