/* Text export of record files (first cut: the format dialog is not there yet). */
#include "internal.h"

TQLIB_API int WINAPI SetTextSeparaterFnV(HWND owner)
{
    (void)owner;
    return 0;
}
