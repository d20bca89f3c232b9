// Painting the bars of an upright symbol into the drawer's bitmap, turned
// counter-clockwise by the item's direction.
#include "barcode.h"

void BarList::Paint(HDC dc, int direction, int symbolWidth, int symbolHeight) const
{
    for (const BarSt &b : bars_) {
        int x, y, w, h;
        switch (direction) {
        case 0: x = b.along, y = b.across, w = b.width, h = b.length; break;
        case 1: x = b.across, y = symbolWidth - b.along - b.width, w = b.length, h = b.width; break;
        case 2:
            x = symbolWidth - b.along - b.width, y = symbolHeight - b.across - b.length, w = b.width, h = b.length;
            break;
        case 3: x = symbolHeight - b.across - b.length, y = b.along, w = b.length, h = b.width; break;
        default: return;   // the bitmap stays white
        }
        PatBlt(dc, x, y, w, h, BLACKNESS);
    }
}
