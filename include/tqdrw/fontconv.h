/* Font conversions of device-font text items between the PC's TextItemSt
 * and the printer items of the four printer families (TQ5, TQC2, TQ3K,
 * TQ7K), in both directions. The printer server compiles the same
 * operations into its own program.
 *
 * Arguments of all sixteen: the printer item (source of the printer-to-PC
 * direction, destination of the other), the PC item, the size kind of
 * GetDevFontSizeFnDW (DEVFONT_SIZE_ROMAN1 or 2 for roman fonts,
 * DEVFONT_SIZE_KANJI for kanji fonts), the designer format header whose
 * label length (wLabelLength) is L, the printer type and the density in
 * dots per 10 mm. The caller sets the PC item's direction first, and loads
 * the font lists of the printer type (GetFontFamiliesFnV) before a roman
 * conversion; the roman conversions that follow a load measure in the
 * TQ5000.FNT that DevFontPath names when the first of them opens it.
 * Every conversion returns 1. The printer-to-PC conversions of
 * the TQ3K and TQ7K families rewrite their source item (the kanji font
 * number, the roman block size). */
#pragma once
#include "api.h"
#include "../itembody.h"
#include "../fmtfile.h"

#define TRANSFER_FONT_ARGS \
    void *prtItem, TextItemSt *pcItem, BYTE sizeKind, const FmtHeaderSt *header, WORD printerType, WORD density

TQDRW_API BOOL WINAPI TransferRmFontTQ5ToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontTQC2ToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontTQ3KToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontTQ7KToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontTQ5ToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontTQC2ToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontTQ3KToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontTQ7KToPCMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontPCToTQ5Mc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontPCToTQC2Mc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontPCToTQ3KMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferRmFontPCToTQ7KMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontPCToTQ5Mc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontPCToTQC2Mc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontPCToTQ3KMc(TRANSFER_FONT_ARGS);
TQDRW_API BOOL WINAPI TransferKjFontPCToTQ7KMc(TRANSFER_FONT_ARGS);
