/* The state of one run of the TQ3K writer, shared by its header and item
 * steps. */
#pragma once
#include "tq3kbody.h"

struct Tq3KWriterSt {
    FmtHeaderSt   *hdr;
    FmtItemSt     *items;
    BYTE          *data;
    DWORD          dwDataSize;     /* bytes of the caller's item data area */
    WORD           wPrinterType;   /* 8 or 9 */
    Tq3KTextFontFn textFont;
    TqFmtImageSt   img;
    BYTE          *pCopy;          /* one body copy and its zero tail */
};

/* Converts a text-class item (texts, dates, shifted dates, counters,
 * calculations, serials, totals, quantities, look-ups, printer values),
 * a link or a conditional text into the room of its entry. */
short Tq3KTextItemFnSW(Tq3KWriterSt *w, int index, const FmtBodyViewSt *body, BYTE *room,
                       DWORD roomSize, Tq3KItemOutSt *out);
