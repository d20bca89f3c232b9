// TextCal: a recursive-descent reader of the grammar in qvcalc.h that
// computes while it reads.
#include "qvcalc.h"
#include "exportboundary.h"
#include <math.h>
#include <string.h>

namespace {

// p is the next character to read; depth counts the signs and parentheses open; once failed is
// set, every level returns 0 and TextCal rejects the text.
struct Reader {
    const char *p;
    int depth;
    bool failed;
};

void SkipBlanks(Reader *r)
{
    while (*r->p == ' ' || *r->p == '\t')
        r->p++;
}

// Declared ahead because a parenthesis in Factor reads a whole Expression again.
double Expression(Reader *r);

// Digits with an optional fraction; the value is built from the digits as
// text so that it is the nearest double to the decimal number.
double Number(Reader *r)
{
    char text[400];
    size_t n = 0;
    bool digits = false;
    while (*r->p >= '0' && *r->p <= '9') {
        // Digits past the buffer are still read but not stored; the check below then rejects the
        // number instead of cutting it.
        if (n + 1 < sizeof text) text[n++] = *r->p;
        r->p++;
        digits = true;
    }
    if (*r->p == '.') {
        if (n + 1 < sizeof text) text[n++] = '.';
        r->p++;
        while (*r->p >= '0' && *r->p <= '9') {
            if (n + 1 < sizeof text) text[n++] = *r->p;
            r->p++;
            digits = true;
        }
    }
    // A lone "." or no digits fails; "5." reads as 5 and ".5" as 0.5.
    if (!digits || n + 1 >= sizeof text) {
        r->failed = true;
        return 0;
    }
    text[n] = '\0';
    return strtod(text, nullptr);
}

double Factor(Reader *r)
{
    SkipBlanks(r);
    if (r->failed) return 0;
    char c = *r->p;
    if (c == '+' || c == '-') {
        // Each sign counts as one level, so "--5" reaches depth 2; past QVCALC_DEPTH_MAX the text
        // fails, which bounds the recursion.
        if (++r->depth > QVCALC_DEPTH_MAX) {
            r->failed = true;
            return 0;
        }
        r->p++;
        double v = Factor(r);
        r->depth--;
        return c == '-' ? -v : v;
    }
    if (c == '(') {
        if (++r->depth > QVCALC_DEPTH_MAX) {
            r->failed = true;
            return 0;
        }
        r->p++;
        double v = Expression(r);
        SkipBlanks(r);
        // An unclosed parenthesis fails the whole text.
        if (*r->p != ')') {
            r->failed = true;
            return 0;
        }
        r->p++;
        r->depth--;
        return v;
    }
    return Number(r);
}

double Term(Reader *r)
{
    double v = Factor(r);
    for (;;) {
        SkipBlanks(r);
        char c = *r->p;
        // Left to right: "8/2*2" gives 8.
        if (r->failed || (c != '*' && c != '/')) return v;
        r->p++;
        double w = Factor(r);
        if (c == '*') {
            v *= w;
        } else if (w == 0) {
            r->failed = true;
            return 0;
        } else {
            v /= w;
        }
    }
}

double Expression(Reader *r)
{
    double v = Term(r);
    for (;;) {
        SkipBlanks(r);
        char c = *r->p;
        if (r->failed || (c != '+' && c != '-')) return v;
        r->p++;
        double w = Term(r);
        // Left to right: "1-2+3" gives 2.
        v = c == '+' ? v + w : v - w;
    }
}

}  // namespace

QVCALC_API int WINAPI TextCal(const char *text, double *out)
try {
    double ignored;
    // A null out still lets the text be checked.
    if (!out) out = &ignored;
    *out = 0;
    // Null text or text longer than QVCALC_TEXT_MAX is refused; strnlen reads at most one
    // character past that limit.
    if (!text || strnlen(text, QVCALC_TEXT_MAX + 1) > QVCALC_TEXT_MAX) return 0;
    Reader r = {text, 0, false};
    double v = Expression(&r);
    SkipBlanks(&r);
    // Characters left over ("1 2"), any failure or a result that is not finite return 0 with *out
    // left at 0.
    if (r.failed || *r.p != '\0' || !isfinite(v)) return 0;
    *out = v;
    return 1;
} catch (...) {
    return ExportFailed<int>(0);
}
