// Check digits of barcode data: the six methods and the price check digit
// of in-store EAN-13 price codes. Sums are kept in 16 bits.
#include "tqdrw_internal.h"
#include "pricecheck.h"
#include <stdlib.h>

// Weighting functions of the price check digits.
static WORD F2Minus(WORD d) { return (WORD)((2 * d - d / 5) % 10); }
static WORD F5Plus(WORD d) { return (WORD)((5 * d) % 10 + d / 2); }
static WORD F5Minus(WORD d) { return (WORD)((WORD)(10 - F5Plus(d)) % 10); }

BYTE CalPriceChkDgt(BYTE n, const BYTE *d)
{
    WORD s;
    if (n == 4) {
        s = (WORD)(F2Minus(d[0]) + F2Minus(d[1]) + 3 * d[2] + F5Minus(d[3]));
        return (BYTE)((3 * s) % 10);
    }
    if (n == 5) {
        s = (WORD)(F5Plus(d[0]) + F2Minus(d[1]) + F5Minus(d[2]) + F5Plus(d[3]) + F2Minus(d[4]));
        WORD r = s % 10;
        return (BYTE)(r <= 4 ? 2 * r : 2 * r - 9);
    }
    return CHKDGT_REFUSED;
}

TQDRW_API BYTE WINAPI CalChkDgtFnUB(BYTE method, WORD count, const BYTE *digits)
{
    WORD s = 0;
    switch (method) {
    case CHKDGT_MOD10_W31:
        // From the right: the 1st, 3rd, 5th ... digits weigh 3.
        for (WORD i = 0; i < count; i++) {
            WORD d = digits[count - 1 - i];
            s = (WORD)(s + ((i % 2 == 0) ? 3 * d : d));
        }
        return (BYTE)((10 - s % 10) % 10);
    case CHKDGT_PRICE4:
    case CHKDGT_PRICE5: {
        BYTE n = method == CHKDGT_PRICE4 ? 4 : 5;
        if (count < n || !digits) return CHKDGT_REFUSED;
        return CalPriceChkDgt(n, digits);
    }
    case CHKDGT_MOD7:
        for (WORD i = 0; i < count; i++) s = (WORD)(s + digits[i]);
        return (BYTE)(s % 7);
    case CHKDGT_LUHN:
        for (WORD i = 0; i < count; i++) {
            WORD d = digits[count - 1 - i];
            if (i % 2 == 0) {
                WORD twice = (WORD)(2 * d);
                s = (WORD)(s + twice / 10 + twice % 10);
            } else {
                s = (WORD)(s + d);
            }
        }
        return (BYTE)((10 - s % 10) % 10);
    case CHKDGT_MOD10_W12:
        // From the left: the 2nd, 4th, 6th ... digits weigh 2.
        for (WORD i = 0; i < count; i++) s = (WORD)(s + ((i % 2 == 1) ? 2 * digits[i] : digits[i]));
        return (BYTE)(s % 10);
    default:
        return CHKDGT_REFUSED;
    }
}

TQDRW_API BYTE WINAPI CalChkDgtStrFnUB(BYTE method, WORD count, const char *text)
{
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
}
