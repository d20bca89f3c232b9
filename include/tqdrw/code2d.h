/* QR Code and PDF417 items (Code2DItemSt of itembody.h). The item's anchor
 * comes in tenths of a millimetre and goes back in dots, with the drawn
 * extent signed by the direction. */
#pragma once
#include "api.h"

struct Code2DItemSt;

TQDRW_API short WINAPI DrawQrCodeFnSW(HDC dc, struct Code2DItemSt *item, const BYTE *data);
TQDRW_API short WINAPI DrawPdfCodeFnSW(HDC dc, struct Code2DItemSt *item, const BYTE *data);
