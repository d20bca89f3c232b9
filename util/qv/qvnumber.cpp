/* Arithmetic of the labeller build: floor and ceiling as doubles, the
 * remainder of long digit texts (check digits of numbers longer than any
 * integer type) and the base years of eras. */
#include "internal.h"
#include <math.h>

TQLIB_API double WINAPI qvfloor(double x)
try {
    return floor(x);
} catch (...) {
    return ExportFailed<double>(0.0);
}

TQLIB_API double WINAPI qvceil(double x)
try {
    return ceil(x);
} catch (...) {
    return ExportFailed<double>(0.0);
}

/* The failure flag of the last qvmod, per thread; a thread whose state
 * cannot be had shares this one. */
static volatile LONG s_qvErrnoFallback;

static void SetQvErrno(int value) noexcept
{
    UtilThreadSt *t = UtilThreadState(value != 0);
    if (t) t->nQvErrno = value;
    else InterlockedExchange(&s_qvErrnoFallback, value);
}

TQLIB_API int WINAPI qverrno(void)
try {
    UtilThreadSt *t = UtilThreadState(false);
    if (t && t->nQvErrno) return t->nQvErrno;
    return (int)s_qvErrnoFallback;
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API int WINAPI qvmod(const char *digits, int divisor)
try {
    InterlockedExchange(&s_qvErrnoFallback, 0);
    if (!digits || !digits[0] || divisor < 1) {
        SetQvErrno(1);
        return -1;
    }
    /* Digit by digit: (r * 10 + d) stays below 10 * divisor. */
    long long r = 0;
    for (const char *p = digits; *p; p++) {
        if (*p < '0' || *p > '9') {
            SetQvErrno(1);
            return -1;
        }
        r = (r * 10 + (*p - '0')) % divisor;
    }
    SetQvErrno(0);
    return (int)r;
} catch (...) {
    SetQvErrno(1);
    return ExportFailed<int>(-1);
}

TQLIB_API int WINAPI GetBaseYear(UINT charset)
try {
    switch (UtilResolveCharset(charset)) {
    case TQ_CHARSET_SHIFTJIS: return 2018;  /* 2019 is the era's first year */
    case TQ_CHARSET_BIG5: return 1911;      /* 1912 is year 1 */
    default: return 0;
    }
} catch (...) {
    return ExportFailed<int>(0);
}
