// Check characters by the labeller's method numbers, over the arithmetic
// both rendering libraries share.
#include "bcint.h"
#include "barcore.h"

BYTE DrwCheckValue(BYTE method, int count, const BYTE *values)
{
    switch (method) {
    case 0:
    case CHKDGT_MOD10_W31: return barcore::CheckMod10W31((unsigned)count, values);
    case CHKDGT_MOD7: return barcore::CheckMod7((unsigned)count, values);
    case CHKDGT_LUHN: return barcore::CheckLuhn((unsigned)count, values);
    case CHKDGT_MOD10_W12: return barcore::CheckMod10W12((unsigned)count, values);
    default: return 0xFF;
    }
}
