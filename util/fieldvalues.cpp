/* Field values of record files: the date and time forms of a column's text,
 * decimal numbers, and the typed comparison of two values that the sort and
 * the callers that filter records share. */
#include "fieldvalues.h"
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

/* How a column's text is read as a date or time. A column flagged as time
 * is a time column whatever else it carries, then date, then date-and-time. */
enum ColumnKind { COLUMN_TIME, COLUMN_DATE, COLUMN_DATETIME, COLUMN_OTHER };

static ColumnKind KindOfColumn(WORD flags)
{
    if (flags & DBS_FF_TIME) return COLUMN_TIME;
    if (flags & DBS_FF_DATE) return COLUMN_DATE;
    if (flags & DBS_FF_DATETIME) return COLUMN_DATETIME;
    return COLUMN_OTHER;
}

/* Calls fn(token, length) for every token of the text that is made of the
 * digits 0-9 only, tokens being separated by runs of the column's
 * delimiters; fn returns false to stop. */
template <class Fn>
static void ForEachNumber(const char *text, ColumnKind kind, Fn fn)
{
    const char *delimiters = kind == COLUMN_TIME   ? ": "
                             : kind == COLUMN_DATE ? "/.- "
                                                   : "/.-: ";
    char work[VALUE_MAX + 1];
    UtilCopyText(work, sizeof work, text);
    const char *p = work;
    for (;;) {
        while (*p && strchr(delimiters, *p)) p++;
        if (!*p) return;
        const char *start = p;
        bool digits = true;
        while (*p && !strchr(delimiters, *p)) {
            if (*p < '0' || *p > '9') digits = false;
            p++;
        }
        if (digits && !fn(start, (size_t)(p - start))) return;
    }
}

/* A token's number; absurdly long tokens stop growing at the int range. */
static int NumberOf(const char *digits, size_t n)
{
    long long v = 0;
    for (size_t i = 0; i < n; i++) {
        v = v * 10 + (digits[i] - '0');
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return (int)v;
}

/* Splits a token of 8 digits (yyyymmdd) or 6 digits (three pairs) into the
 * first three parts. */
static void SplitDateToken(const char *t, size_t n, int *part)
{
    if (n == 8) {
        part[0] = NumberOf(t, 4);
        part[1] = NumberOf(t + 4, 2);
        part[2] = NumberOf(t + 6, 2);
    } else {
        part[0] = NumberOf(t, 2);
        part[1] = NumberOf(t + 2, 2);
        part[2] = NumberOf(t + 4, 2);
    }
}

TQLIB_API BOOL WINAPI ChkDateTimeFmtFnBL(const char *text, WORD fieldFlags)
try {
    if (!text) return 0;
    ColumnKind kind = KindOfColumn(fieldFlags);
    int part[6] = {255, 255, 255, 255, 255, 255};
    int taken = 0;
    bool any = false, whole = false;
    ForEachNumber(text, kind, [&](const char *t, size_t n) {
        any = true;
        if ((n == 8 || n == 6) && kind == COLUMN_DATE) {
            whole = true; /* a date written without separators */
            return false;
        }
        if ((n == 8 || n == 6) && kind == COLUMN_DATETIME) {
            SplitDateToken(t, n, part);
            taken = 3;
            return true;
        }
        part[taken++] = NumberOf(t, n);
        return taken < 6;
    });
    if (whole) return 1;
    if (!any) return 0;
    /* The first part (year or hour) has no limit. */
    int last = (kind == COLUMN_DATE || kind == COLUMN_TIME) ? 2 : 5;
    for (int i = 1; i <= last; i++)
        if (part[i] > 99) return 0;
    return 1;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API void WINAPI ConvertDateTimeFmtFnV(const char *src, char *dst, WORD fieldFlags,
                                            WORD dateFormat)
try {
    if (!dst) return;
    ColumnKind kind = KindOfColumn(fieldFlags);
    int part[6] = {0, 0, 0, 0, 0, 0};
    int taken = 0;
    ForEachNumber(src ? src : "", kind, [&](const char *t, size_t n) {
        if (n == 8 || n == 6) {
            if (kind != COLUMN_TIME && (kind != COLUMN_DATETIME || taken == 0)) {
                SplitDateToken(t, n, part);
                taken = 3;
            }
            return true;
        }
        part[taken++] = NumberOf(t, n);
        return taken < 6;
    });

    bool time = kind == COLUMN_TIME;
    unsigned form = time ? (dateFormat & 0x0F) : (unsigned)(dateFormat >> 4);
    char sep = time ? ':' : '/';
    char out[128];
    int len = snprintf(out, sizeof out, part[0] <= 100 ? "%02d" : "%04d", part[0]);
    if (form == 1) len += snprintf(out + len, sizeof out - len, "%c%02d", sep, part[1]);
    else if (form != 2)
        len += snprintf(out + len, sizeof out - len, "%c%02d%c%02d", sep, part[1], sep, part[2]);
    if (kind == COLUMN_DATETIME) {
        unsigned tform = dateFormat & 0x0F;
        if (tform == 1) snprintf(out + len, sizeof out - len, " %02d:%02d", part[3], part[4]);
        else if (tform == 2) snprintf(out + len, sizeof out - len, " %02d", part[3]);
        else snprintf(out + len, sizeof out - len, " %02d:%02d:%02d", part[3], part[4], part[5]);
    }
    strcpy(dst, out);
} catch (...) {
    ExportFailed();
}

/* The decimal number at the start of a value of at most n bytes (stopping
 * at a NUL): blanks, a sign, digits with a fraction and an exponent, as
 * atof reads them; 0 when there is none. Nothing else (no hexadecimal, no
 * "inf" or "nan" words) is taken, so every value compares as a number. */
static double DecimalOf(const char *text, size_t n)
{
    if (n > VALUE_MAX) n = VALUE_MAX;
    size_t p = 0;
    while (p < n && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) p++;
    size_t start = p;
    if (p < n && (text[p] == '+' || text[p] == '-')) p++;
    size_t digits = 0;
    INT64 whole = 0;
    while (p < n && text[p] >= '0' && text[p] <= '9') {
        if (digits < 15) whole = whole * 10 + (text[p] - '0');
        digits++;
        p++;
    }
    /* A plain integer of up to 15 digits is exact in a double. */
    bool more = p < n && (text[p] == '.' || text[p] == 'e' || text[p] == 'E');
    if (digits && digits <= 15 && !more) {
        double d = (double)whole;
        return text[start] == '-' ? -d : d;
    }
    if (p < n && text[p] == '.') {
        p++;
        while (p < n && text[p] >= '0' && text[p] <= '9') p++, digits++;
    }
    if (!digits) return 0.0;
    if (p < n && (text[p] == 'e' || text[p] == 'E')) {
        size_t q = p + 1;
        if (q < n && (text[q] == '+' || text[q] == '-')) q++;
        if (q < n && text[q] >= '0' && text[q] <= '9') {
            while (q < n && text[q] >= '0' && text[q] <= '9') q++;
            p = q;
        }
    }
    char buf[VALUE_MAX + 1];
    memcpy(buf, text + start, p - start);
    buf[p - start] = '\0';
    return strtod(buf, NULL);
}

/* The bits of DecimalOf's double of a value, a negative zero made zero (it
 * compares equal to zero). Plain integers, the usual case, are converted
 * with integer arithmetic alone. */
UINT64 DecimalBitsOf(const char *text, size_t n)
{
    if (n > VALUE_MAX) n = VALUE_MAX;
    size_t p = 0;
    while (p < n && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) p++;
    bool negative = p < n && text[p] == '-';
    if (p < n && (text[p] == '+' || text[p] == '-')) p++;
    size_t digits = 0;
    UINT64 whole = 0;
    while (p < n && digits < 16 && text[p] >= '0' && text[p] <= '9') {
        whole = whole * 10 + (UINT64)(text[p] - '0');
        digits++;
        p++;
    }
    bool more = p < n && (text[p] == '.' || text[p] == 'e' || text[p] == 'E');
    UINT64 bits;
    if (digits && digits <= 15 && !more) {
        /* Below 10^15 < 2^50: the highest bit becomes the hidden one, the
         * others the fraction, exactly. */
        if (!whole) return 0;
        int top = 63 - __builtin_clzll(whole);
        bits = ((UINT64)(1023 + top) << 52) | ((whole << (52 - top)) & 0x000FFFFFFFFFFFFFULL);
        if (negative) bits |= 0x8000000000000000ULL;
        return bits;
    }
    double d = DecimalOf(text, n);
    memcpy(&bits, &d, sizeof bits);
    return bits == 0x8000000000000000ULL ? 0 : bits;
}

/* Byte-wise unsigned comparison up to the first difference or NUL. */
static int CompareBytes(const char *a, const char *b)
{
    const BYTE *x = (const BYTE *)a, *y = (const BYTE *)b;
    while (*x && *x == *y) x++, y++;
    return *x < *y ? -1 : *x > *y ? 1 : 0;
}

TQLIB_API int WINAPI StrcmpByFlagFNI(const char *a, const char *b, UINT32 len, WORD fieldFlags,
                                     WORD dateFormat)
try {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    if (fieldFlags & DBS_FF_NUMERIC) {
        bool emptyA = len == 0 || !a[0], emptyB = len == 0 || !b[0];
        if (emptyA || emptyB) return emptyA && emptyB ? 0 : emptyA ? -1 : 1;
        double x = DecimalOf(a, len), y = DecimalOf(b, len);
        return x > y ? 1 : x < y ? -1 : 0;
    }
    /* The values need not end in a NUL inside their width. */
    char x[VALUE_MAX + 1] = "", y[VALUE_MAX + 1] = "";
    size_t n = len < VALUE_MAX ? len : VALUE_MAX;
    for (size_t i = 0; i < n && a[i]; i++) x[i] = a[i];
    for (size_t i = 0; i < n && b[i]; i++) y[i] = b[i];
    if (fieldFlags & (DBS_FF_DATE | DBS_FF_TIME | DBS_FF_DATETIME)) {
        ConvertDateTimeFmtFnV(x, x, fieldFlags, dateFormat);
        ConvertDateTimeFmtFnV(y, y, fieldFlags, dateFormat);
    }
    return CompareBytes(x, y);
} catch (...) {
    return ExportFailed<int>(0);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API void WINAPI GetJuliandateFnV(INT32 year, BYTE month, BYTE day, INT16 *out)
try {
    static const BYTE monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (!out) return;
    *out = 0;
    if (month < 1 || month > 12) return;
    /* Every year divisible by four is a leap year here. */
    int length = monthDays[month - 1] + (month == 2 && (year & 3) == 0 ? 1 : 0);
    if (day < 1 || day > length) return;
    int n = day;
    for (int m = 1; m < month; m++) n += monthDays[m - 1] + (m == 2 && (year & 3) == 0 ? 1 : 0);
    *out = (INT16)n;
} catch (...) {
    ExportFailed();
}
#endif
