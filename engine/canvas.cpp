// Label canvases and their geometry.
#include "canvas.h"
#include <string.h>
#include "driver.h"

void SetLabelSizeFnV(MacRecSt *r, int width, int length)
{
    // A zero width or length leaves both dot sizes as they were.
    if (!width || !length)
        return;
    // Values are cut to 16 bits before conversion: 70000 becomes 4464.
    r->LabelWidthDots = (uint16_t)UnitToDotFnSW((int16_t)width);
    r->LabelLengthDots = (uint16_t)UnitToDotFnSW((int16_t)length);
}

void ClearDirtyRectsFnV(MacRecSt *r)
{
    r->DirtyCount = 0;
    memset(r->DirtyRects, 0, sizeof r->DirtyRects);
}

void ClearItemRectsFnV(MacRecSt *r)
{
    memset(r->ItemRects, 0, sizeof r->ItemRects);
}
