// The bars of an upright symbol painted into the item's bitmap, turned
// counter-clockwise by the direction: the sequence runs along +x for 0,
// upwards for 1, along -x for 2 and downwards for 3.
#include "bcint.h"

void DrwBarPainter::Bar(int along, int width, int across, int length) const
{
    if (width <= 0 || length <= 0) return;
    int x, y, w, h;
    switch (dir_) {
    case 0: x = along, y = across, w = width, h = length; break;
    case 1: x = across, y = w_ - along - width, w = length, h = width; break;
    case 2: x = w_ - along - width, y = h_ - across - length, w = width, h = length; break;
    default: x = h_ - across - length, y = along, w = length, h = width; break;
    }
    PatBlt(dc_, x, y, w, h, BLACKNESS);
}
