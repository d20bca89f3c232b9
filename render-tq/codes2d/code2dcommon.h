// What the QR Code and PDF417 items share: blank trimming, placement by
// direction and the copy onto the host's device context.
#pragma once
#include "tqdrw_internal.h"

struct Code2DItemSt;

// Records that the symbol cannot be made (9005) and returns -1.
inline short RefuseCode2D()
{
    SetDrwErrorCode(DRWERR_CANNOT_ENCODE);
    return -1;
}

// Records that the symbol's memory could not be had (9001) and returns -1.
inline short Code2DWithoutMemory() noexcept
{
    SetDrwErrorCode(DRWERR_NO_MEMORY);
    return -1;
}

// With the item's trim flag set, skips leading and cuts trailing blanks,
// half-width and full-width alike, stepping over whole characters. Returns
// the length left (0: nothing to draw) and moves *data to its start.
int TrimCode2DData(const Code2DItemSt *item, const BYTE **data);

// Copies a w x h bitmap (already turned) onto dc with its anchor corner at
// (x, y) for the direction, scaled from the bitmap's own bw x bh, writes the
// signed extent and the anchor back into the item. Returns FALSE when GDI
// refuses.
BOOL PlaceCode2DBitmap(HDC dc, Code2DItemSt *item, HBITMAP bitmap, int bw, int bh,
                       short x, short y, int w, int h);
