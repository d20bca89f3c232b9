/* Numbers read from a text as scanf reads them ("%x,%x", "%d %d %d"),
 * without the runtime's scanf: it takes memory for every number it reads
 * and writes through what it got without looking, so that a failed
 * allocation there would end the process. strtol and strtoul take none.
 * Header-only: the libraries link their own runtimes and each takes its own
 * copy. */
#pragma once
#include <stdlib.h>

/* Reads the number at *p (white space before it skipped) into *value and
 * moves *p past it; false, with both left as they were, when no number
 * stands there. Base 16 reads an unsigned word, as %x does; base 10 a
 * signed one, as %d does. */
inline bool ReadNumberAt(const char **p, int base, long *value)
{
    char *end;
    long v = base == 16 ? (long)strtoul(*p, &end, 16) : strtol(*p, &end, base);
    if (end == *p) return false;
    *value = v;
    *p = end;
    return true;
}

/* Reads up to max numbers of text into values and answers how many were
 * read; the reading stops at the first that is not there. Each number may
 * have white space before it; between two numbers stands the separator sep
 * (',' where scanf's format has a comma), or only white space when sep is a
 * blank. */
inline int ReadNumbersText(const char *text, int base, char sep, long *values, int max)
{
    const char *p = text;
    for (int i = 0; i < max; i++) {
        if (i > 0 && sep != ' ') {
            if (*p != sep) return i;
            p++;
        }
        if (!ReadNumberAt(&p, base, &values[i])) return i;
    }
    return max;
}
