// Check digits of barcode data: the six methods and the price check digit
// of in-store EAN-13 price codes. Sums are kept in 16 bits.
#include "tqdrw_internal.h"
#include "pricecheck.h"
#include "barcore.h"
#include <stdlib.h>

BYTE CalPriceChkDgt(BYTE n, const BYTE *d)
{
    BYTE r = barcore::PriceCheckDigit(n, d);
    return r > 9 ? (BYTE)CHKDGT_REFUSED : r;
}

TQDRW_API BYTE WINAPI CalChkDgtFnUB(BYTE method, WORD count, const BYTE *digits)
try {
    switch (method) {
    case CHKDGT_MOD10_W31: return barcore::CheckMod10W31(count, digits);
    case CHKDGT_PRICE4:
    case CHKDGT_PRICE5: {
        BYTE n = method == CHKDGT_PRICE4 ? 4 : 5;
        if (count < n || !digits) return CHKDGT_REFUSED;
        return CalPriceChkDgt(n, digits);
    }
    case CHKDGT_MOD7: return barcore::CheckMod7(count, digits);
    case CHKDGT_LUHN: return barcore::CheckLuhn(count, digits);
    case CHKDGT_MOD10_W12: return barcore::CheckMod10W12(count, digits);
    default: return CHKDGT_REFUSED;
    }
} catch (...) {
    return ExportFailed<BYTE>(CHKDGT_REFUSED);
}

TQDRW_API BYTE WINAPI CalChkDgtStrFnUB(BYTE method, WORD count, const char *text)
try {
    BYTE local[100] = {};
    BYTE *work = local;
    if (count > sizeof local) {
        work = (BYTE *)malloc(count);
        // Without its work area there is no digit to give: 0 would be a
        // valid one.
        if (!work) return CHKDGT_REFUSED;
    }
    for (WORD i = 0; i < count; i++) work[i] = (BYTE)(text[i] - '0');
    BYTE result = CalChkDgtFnUB(method, count, work);
    if (work != local) free(work);
    return result;
} catch (...) {
    return ExportFailed<BYTE>(CHKDGT_REFUSED);
}
