/* Printf conversions of texts that may be used as formats. A text that
 * replaces one of the library's own texts (from a language file) must take
 * exactly the arguments the code passes for the original, or printf would
 * read arguments that are not there. */
#include "internal.h"
#include <string.h>

namespace {

/* What one conversion takes from the argument list. */
enum ArgClass : char {
    ARG_INT = 'i',     /* 32-bit integer or character */
    ARG_INT64 = 'I',   /* 64-bit integer */
    ARG_DOUBLE = 'd',
    ARG_LDOUBLE = 'L',
    ARG_STRING = 's',  /* narrow string */
    ARG_WSTRING = 'w', /* wide string */
    ARG_POINTER = 'p',
};

enum { MAX_ARGS = 32 };

struct ArgListSt {
    int count;
    char args[MAX_ARGS];
};

bool Push(ArgListSt *list, char c)
{
    if (list->count >= MAX_ARGS) return false;
    list->args[list->count++] = c;
    return true;
}

/* The arguments text takes as a format; false when a conversion is
 * malformed, writes through a pointer (%n) or is not one the runtime knows. */
bool ParseFormat(const char *text, ArgListSt *list)
{
    list->count = 0;
    for (const char *p = text; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p && strchr("-+ #0", *p)) p++;
        if (*p == '*') {
            if (!Push(list, ARG_INT)) return false;
            p++;
        } else {
            while (*p >= '0' && *p <= '9') p++;
        }
        if (*p == '.') {
            p++;
            if (*p == '*') {
                if (!Push(list, ARG_INT)) return false;
                p++;
            } else {
                while (*p >= '0' && *p <= '9') p++;
            }
        }
        /* Length modifier. */
        enum { LEN_NONE, LEN_SHORT, LEN_LONG, LEN_64, LEN_LDOUBLE } len = LEN_NONE;
        if (p[0] == 'h') {
            len = LEN_SHORT;
            p += (p[1] == 'h') ? 2 : 1;
        } else if (p[0] == 'l') {
            if (p[1] == 'l') {
                len = LEN_64;
                p += 2;
            } else {
                len = LEN_LONG;
                p++;
            }
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            len = LEN_64;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I' || p[0] == 'z' || p[0] == 't') {
            p++; /* pointer-sized: 32 bits here */
        } else if (p[0] == 'j') {
            len = LEN_64;
            p++;
        } else if (p[0] == 'L') {
            len = LEN_LDOUBLE;
            p++;
        } else if (p[0] == 'w') {
            len = LEN_LONG;
            p++;
        }
        char c = *p;
        if (!c) return false;
        char arg;
        if (strchr("diouxX", c)) {
            if (len == LEN_LDOUBLE) return false;
            arg = (len == LEN_64) ? ARG_INT64 : ARG_INT;
        } else if (c == 'c' || c == 'C') {
            if (len == LEN_64 || len == LEN_LDOUBLE) return false;
            arg = ARG_INT;
        } else if (strchr("eEfFgGaA", c)) {
            if (len == LEN_SHORT || len == LEN_64) return false;
            arg = (len == LEN_LDOUBLE) ? ARG_LDOUBLE : ARG_DOUBLE;
        } else if (c == 's') {
            if (len == LEN_64 || len == LEN_LDOUBLE) return false;
            arg = (len == LEN_LONG) ? ARG_WSTRING : ARG_STRING;
        } else if (c == 'S') {
            if (len == LEN_64 || len == LEN_LDOUBLE) return false;
            arg = (len == LEN_SHORT) ? ARG_STRING : ARG_WSTRING;
        } else if (c == 'p') {
            if (len != LEN_NONE) return false;
            arg = ARG_POINTER;
        } else {
            return false; /* %n and everything unknown */
        }
        if (!Push(list, arg)) return false;
    }
    return true;
}

} // namespace

bool UtilFormatFits(const char *text, const char *reference)
{
    if (!text) return false;
    ArgListSt mine, theirs;
    if (!ParseFormat(text, &mine)) return false;
    if (!reference || !ParseFormat(reference, &theirs)) {
        /* The reference is no format at all: only a text that takes no
         * arguments is as safe as it. */
        return mine.count == 0;
    }
    return mine.count == theirs.count && memcmp(mine.args, theirs.args, (size_t)mine.count) == 0;
}
