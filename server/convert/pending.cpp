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


short ConvertZoltoTqFmtFnSW(const char *, const char *, int) { return NotYetSW(); }
short ConvertZoltoTqC2FmtFnSW(const char *, const char *, int) { return NotYetSW(); }
short ConvertTq5toZolFmtFnSW(const char *, const char *, int) { return NotYetSW(); }
short ConvertTqC2toZolFmtFnSW(const char *, const char *, int) { return NotYetSW(); }
