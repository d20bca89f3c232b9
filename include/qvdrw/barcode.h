/* Symbology codes and check-character methods of barcode items as the
 * labeller side numbers them (BarcodeItemSt.bBarcodeType, bCheckMethod).
 * Codes 0 to 10 and 12 are the printer family's; 11, 13 and 15 to 20 and
 * the methods from 2 differ. */
#pragma once
#include "api.h"

enum QvBarcodeType {
    BT_CODE39               = 0,
    BT_ITF                  = 1,
    BT_EAN8                 = 2,
    BT_EAN13                = 3,   /* data EAN-13 refuses is tried as EAN-8 */
    BT_UPCA                 = 4,
    BT_NW7                  = 5,
    BT_EAN13_PRICE4         = 6,
    BT_EAN13_PRICE5         = 7,
    BT_CODE128              = 8,
    BT_MATRIX2OF5           = 9,
    BT_POST                 = 10,
    BT_2OF5_ORDERED         = 11,
    BT_GS1_128              = 12,
    BT_EAN13_INNER_CD       = 13,  /* inner check digit after the 7th digit */
    BT_DATABAR              = 15,
    BT_DATABAR_ALT          = 16,
    BT_DATABAR_STACKED      = 17,
    BT_DATABAR_STACKED_OMNI = 18,
    BT_DATABAR_LIMITED      = 19,
    BT_DATABAR_EXPANDED     = 20
};

/* bCheckMethod; 0 means CHKDGT_MOD10_W31. */
#define CHKDGT_MOD10_W31   1   /* weight 3 on the rightmost; 10 - s mod 10, 0 for 0 */
#define CHKDGT_MOD7        2   /* sum mod 7 */
#define CHKDGT_LUHN        3   /* doubled digit sums from the rightmost */
#define CHKDGT_MOD10_W12   4   /* weights 1, 2 from the left; s mod 10 */

struct BarcodeItemSt;
/* Draws a 1-D barcode or GS1 DataBar item (x, y in 0.1 mm, module in
 * micrometres, bar height in 0.1 mm; the record is scratch) into dc with
 * its human-readable text band, or with dc NULL only measures it. data
 * holds wDataLength bytes (zero-terminated for Code 128 and GS1-128); for
 * every code but those two the check characters computed are written back
 * into it (room for two more bytes). control: Code 128's control string,
 * "" or NULL to take the escapes from the data. 0 with x, y the anchor and
 * w, h the signed extent in dots (measuring: the unsigned bar extent), or
 * -1 with QVERR_CODE_FAILED, or with QVERR_NO_MEMORY when memory fails. */
QVDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, struct BarcodeItemSt *item, char *data, const char *control);
