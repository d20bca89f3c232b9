// Internal check-digit operations of the barcode drawers.
#pragma once
#include <windows.h>

// The price check digit of n = 4 or 5 price digits (methods CHKDGT_PRICE4
// and CHKDGT_PRICE5); CHKDGT_REFUSED for any other n.
BYTE CalPriceChkDgt(BYTE n, const BYTE *digits);
