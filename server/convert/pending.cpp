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


short ConvertTq3KtoZolFmtFnSW(const char *, const char *) { return NotYetSW(); }
short ConvertTq7KtoZolFmtFnSW(const char *, const char *) { return NotYetSW(); }
