/* Check digits of barcode data (methods CHKDGT_ of tqbarcode.h). */
#pragma once
#include "api.h"
#include "../tqbarcode.h"

/* The check value of count digit values (0-9, leftmost first), or
 * CHKDGT_REFUSED for an unknown method, or for a price method given fewer
 * than its 4 or 5 digits. */
TQDRW_API BYTE WINAPI CalChkDgtFnUB(BYTE method, WORD count, const BYTE *digits);
/* The same over count ASCII digit characters. */
TQDRW_API BYTE WINAPI CalChkDgtStrFnUB(BYTE method, WORD count, const char *text);
