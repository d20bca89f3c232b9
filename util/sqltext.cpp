/* SQL text for statements built from names and conditions that users type.
 * Names are Shift-JIS: the bytes looked at here are all below 0x80 and are
 * only taken as such outside double-byte characters. */
#include "internal.h"
#include <string.h>

/* Words that SQL reads as keywords when they stand alone as a name. */
static const char *const kReservedWords[] = {
    "SELECT", "FROM", "WHERE",  "UPDATE", "INSERT", "DELETE",  "ORDER",  "ALTER",
    "CREATE", "DROP", "COUNT",  "BETWEEN", "IS",    "AND",     "OR",     "NOT",
    "BY",     "EXISTS", "GROUP", "OPTION", "OPEN",  "VALUES",  "NUMBER",
};

static const size_t kReservedCheckMax = 100;   /* longer names are no keyword */
static const size_t kQuotableMax = 1020;

static bool IsReservedWord(const char *name, size_t len)
{
    if (len > kReservedCheckMax) return false;
    char upper[kReservedCheckMax + 1];
    for (size_t i = 0; i < len; ++i) {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    upper[len] = '\0';
    for (const char *word : kReservedWords)
        if (!strcmp(upper, word)) return true;
    return false;
}

static bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

static bool IsTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

/* Length of the character at s: 2 for a double-byte character, 1 for any
 * other byte, 0 for a lead byte without its second byte. */
static size_t CharLength(const char *s)
{
    unsigned char c = (unsigned char)s[0];
    if (!IsDBCSLeadByte(c)) return 1;
    return IsTrailByte((unsigned char)s[1]) ? 2 : 0;
}

TQLIB_API int WINAPI CheckSqlNameFnV(char *name, WORD size)
{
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
        size_t n = CharLength(name + i);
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
        size_t n = CharLength(name + i);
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
}

/* Appends text to out (holding *pos bytes, at most limit), cutting on a
 * character boundary; false when it did not fit whole. */
static bool AppendCut(char *out, size_t *pos, size_t limit, const char *text, size_t len)
{
    size_t i = 0;
    while (i < len) {
        size_t step = (IsDBCSLeadByte((unsigned char)text[i]) && i + 1 < len) ? 2 : 1;
        if (*pos + step > limit) return false;
        memcpy(out + *pos, text + i, step);
        *pos += step;
        i += step;
    }
    return true;
}

TQLIB_API void WINAPI GetJointConditionSqlStringFnV(const char *conditions, char *out, WORD size)
{
    if (!out || !size) return;
    memset(out, 0, size);
    if (!conditions) return;
    const size_t limit = (size_t)size - 1;
    size_t pos = 0;
    for (int k = 0; k < SQL_CONDITION_COUNT; ++k) {
        const char *condition = conditions + (size_t)k * SQL_CONDITION_SIZE;
        size_t len = strnlen(condition, SQL_CONDITION_SIZE);
        if (!len) break;
        if ((k && !AppendCut(out, &pos, limit, " and ", 5)) || !AppendCut(out, &pos, limit, "(", 1) ||
            !AppendCut(out, &pos, limit, condition, len) || !AppendCut(out, &pos, limit, ")", 1))
            break;
    }
}

TQLIB_API int WINAPI GetColumnNameFnV(char *caption)
{
    if (!caption) return 0;
    size_t len = strlen(caption);
    for (size_t i = 0; i < len; ++i) {
        if (caption[i] == ' ' && caption[i + 1] == '[') {
            caption[i] = '\0';
            break;
        }
        if (IsDBCSLeadByte((unsigned char)caption[i]) && caption[i + 1]) ++i;
    }
    return (int)len;
}
