/* Conversions that this server does not have yet. Each one fails at once,
 * with ERROR_CALL_NOT_IMPLEMENTED as the last error, writing nothing: the
 * session then answers as it does for any failed conversion. A conversion
 * that is built replaces its one definition here. */
#include "convert/conversions.h"
#include "tqlib.h"
#include <string.h>

static short NotYetSW(void)
{
    QvSetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return -1;
}

static int NotYetBL(void)
{
    NotYetSW();
    return 0;
}

short ConvertZoltoTq3KFmtFnSW(const char *, const char *, int) { return NotYetSW(); }
short ConvertTqC2toZolFmtFnSW(const char *, const char *, int) { return NotYetSW(); }
short ConvertTq3KtoZolFmtFnSW(const char *, const char *) { return NotYetSW(); }
short ConvertTq7KtoZolFmtFnSW(const char *, const char *) { return NotYetSW(); }

short Bmp2TQImageFnSW(const char *, const char *) { return NotYetSW(); }
short TQImage2BmpFnSW(const char *, const char *) { return NotYetSW(); }

int ConvertHistoryToDbs(const char *, const char *, int, HstExportSt *) { return NotYetBL(); }
int ConvertHistoryToDbs2(const char *, const char *, int, HstExportSt *) { return NotYetBL(); }
int MergeUploadedHistory(const char *, const char *, const SessionCtxSt *, int) { return NotYetBL(); }

/* Not a conversion, but it belongs with the history merge and moves there
 * with it; it works already. */
void StripNamePrefix(const char *text, char *out, int outSize)
{
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    if (!text) return;
    const char *from = text;
    for (const char *p = text; *p;) {
        if ((BYTE)p[0] == 0x81 && (BYTE)p[1] == 0x9D) {
            from = p + 2;
            break;
        }
        p += IsDBCSLeadByteEx(932, (BYTE)*p) && p[1] ? 2 : 1;
    }
    strncpy(out, from, (size_t)outSize - 1);
    out[outSize - 1] = '\0';
}
