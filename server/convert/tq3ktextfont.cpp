/* The device-font side of TQ3K and TQ7K text items: the one place where the
 * format writer meets the font catalogue and its conversions.
 *
 * This build of the server does not hold the device-font conversions of
 * the two printer families yet. A text-class item is then refused: the
 * format is not written (no file with wrong font numbers or positions
 * reaches a printer), the debug log and the last error say why, and the
 * session answers the printer as for any failed conversion. */
#include "tq3kconv.h"
#include "tqlib.h"
#include <stdio.h>
#include <string.h>

void Tq3KLoadFontListsFnV(WORD printerType)
{
    (void)printerType;
}

short Tq3KTextFontFnSW(BYTE *printerBody, TextItemSt *text, BYTE sizeKind, FmtHeaderSt *hdr,
                       WORD printerType, BOOL kanji)
{
    (void)printerBody;
    (void)text;
    (void)hdr;
    char line[160];
    int n = snprintf(line, sizeof line,
                     "TQ3K format: no device-font conversion for printer type %u (%s font, size kind %u); "
                     "text items cannot be converted\r\n",
                     (unsigned)printerType, kanji ? "kanji" : "roman", (unsigned)sizeKind);
    if (n > 0) s_log(line, (INT32)strlen(line), 1);
    QvSetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return -1;
}
