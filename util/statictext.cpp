/* Static texts (first cut: the version text only). */
#include "internal.h"
#include <stdio.h>

TQLIB_API const char *WINAPI GetVersionStringFnPUB(int index)
{
    static char text[256];
    snprintf(text, sizeof text, "%s %s", index == 5 ? "Ver." : "", "5.4");
    return text;
}
