/* Texts of string ids, as every box and dialog of the library fetches them. */
#include "internal.h"

int UtilLoadText(UINT id, char *buf, int size)
{
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
#if defined(UTIL_ZSLIB)
    int n = LoadStringFnI(id, buf, size);
#else
    int n = LoadStringA(g_UtilFrame.hResource, id, buf, size);
#endif
    if (n < 0) n = 0;
    if (n >= size) n = size - 1;
    buf[n] = '\0';
    return n;
}
