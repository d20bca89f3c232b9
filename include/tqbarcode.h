/* Symbology codes and check-digit methods of barcode items, as the
 * printer-family rendering library and the printer conversions number them:
 * the symbology byte and the check-method byte of BarcodeItemSt
 * (itembody.h). */
#pragma once

/* TqBarcodeType: the symbology byte. 11, 14 and codes above 19 are refused. */
enum TqBarcodeType {
    BT_CODE39                = 0,
    BT_ITF                   = 1,
    BT_EAN8                  = 2,
    BT_EAN13                 = 3,   /* drawn as EAN-8 when the data fits EAN-8 and not EAN-13 */
    BT_UPCA                  = 4,
    BT_NW7                   = 5,
    BT_EAN13_PRICE4          = 6,   /* last 4 digits a price, with a price check digit */
    BT_EAN13_PRICE5          = 7,   /* last 5 digits a price, with a price check digit */
    BT_CODE128               = 8,
    BT_MATRIX2OF5            = 9,
    BT_POST                  = 10,  /* postal customer barcode */
    BT_GS1_128               = 12,
    BT_UPCE                  = 13,
    BT_DATABAR               = 15,
    BT_DATABAR_STACKED       = 16,
    BT_DATABAR_STACKED_OMNI  = 17,
    BT_DATABAR_LIMITED       = 18,
    BT_DATABAR_EXPANDED      = 19,
};
#define BT_LAST BT_DATABAR_EXPANDED

/* Check-digit methods: bits 0-3 of the check-method byte, and the first
 * argument of CalChkDgtFnUB. 0 asks for the symbology's own check. */
#define CHKDGT_NONE         0
#define CHKDGT_MOD10_W31    1   /* weights 3, 1 from the right; (10 - s mod 10) mod 10 */
#define CHKDGT_PRICE4       2   /* price check digit of 4 digits */
#define CHKDGT_PRICE5       3   /* price check digit of 5 digits */
#define CHKDGT_MOD7         4   /* sum mod 7 */
#define CHKDGT_LUHN         5   /* doubling every other digit from the right */
#define CHKDGT_MOD10_W12    6   /* weights 1, 2 from the left; s mod 10 */

/* Result of the check-digit operations for an unknown method or digits
 * that cannot be checked. */
#define CHKDGT_REFUSED      207
