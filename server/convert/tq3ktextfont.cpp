/* The device-font side of TQ3K and TQ7K text items: the one place where the
 * format writer meets the font catalogue and its conversions (compiled
 * into the server, one caller at a time under the converter lock). */
#include "tq3kconv.h"
#include "tqdrw/fontcat.h"
#include "tqdrw/fontconv.h"

void Tq3KLoadFontListsFnV(WORD printerType)
{
    GetFontFamiliesFnV(printerType);
}

short Tq3KTextFontFnSW(BYTE *printerBody, TextItemSt *text, BYTE sizeKind, FmtHeaderSt *hdr,
                       WORD printerType, BOOL kanji)
{
    const bool tq7k = printerType == PRT_TYPE_TQ7000;
    if (kanji) {
        if (tq7k) TransferKjFontPCToTQ7KMc(printerBody, text, sizeKind, hdr, printerType, TQ3K_DENSITY);
        else TransferKjFontPCToTQ3KMc(printerBody, text, sizeKind, hdr, printerType, TQ3K_DENSITY);
    } else {
        if (tq7k) TransferRmFontPCToTQ7KMc(printerBody, text, sizeKind, hdr, printerType, TQ3K_DENSITY);
        else TransferRmFontPCToTQ3KMc(printerBody, text, sizeKind, hdr, printerType, TQ3K_DENSITY);
    }
    return 0;
}
