/* Numbers read from texts, such as the values of the settings file, without
 * the runtime's scanf: it takes memory for every number it reads and writes
 * through what it got without looking, so that a failed allocation there
 * would end the process. */
#include "internal.h"
#include <stdlib.h>

int UtilReadNumbers(const char *text, int base, long *values, int max)
{
    const char *p = text;
    for (int i = 0; i < max; i++) {
        if (i > 0) {
            if (*p != ',') return i;
            p++;
        }
        char *end;
        /* Hexadecimal words are unsigned, as scanf's %x reads them. */
        long v = base == 16 ? (long)strtoul(p, &end, 16) : strtol(p, &end, base);
        if (end == p) return i;
        values[i] = v;
        p = end;
    }
    return max;
}
