// Entries whose work is not built yet: each logs one line and fails, so
// that the items drawn through them fail cleanly.
#include "textint.h"

TQDRW_API short WINAPI DrawLineStringExFnSW(HDC dc, TextItemSt *item, char *text, short *printerType,
                                            StrInfoSt *info)
{
    (void)dc;
    (void)item;
    (void)text;
    (void)printerType;
    (void)info;
    s_printd("DrawLineStringExFnSW: not available\n");
    return -1;
}
