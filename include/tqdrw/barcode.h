/* 1-D barcode and GS1 DataBar items (BarcodeItemSt of itembody.h). */
#pragma once
#include "api.h"
#include "../tqbarcode.h"

struct BarcodeItemSt;

/* data: the item's data (not zero-terminated, its length field counts it);
 * control: the control text of Code 128 (may be empty); printerType: the
 * printer type whose device font prints the text; text: the text to print
 * instead of the data (for GS1 DataBar its data), or NULL. Returns 0 or -1
 * (GetErrorCodeFnUW tells why). */
TQDRW_API short WINAPI DrawBarcodeFnSW(HDC dc, struct BarcodeItemSt *item, const BYTE *data, const char *control,
                                       const WORD *printerType, const char *text);
