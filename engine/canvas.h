// The two drawing surfaces of a labeller record (the print canvas the driver
// sends and the preview canvas the front end shows), the label geometry in
// dots, item rectangles, the dirty list of the partial redraw, the
// pre-print comparison and the head-check stripe bitmap.
#pragma once
#include <windows.h>
#include "macrec.h"

// Both in format units; when both are not 0 the sizes in dots are set and
// the canvas of the current mode is made (when needed) and cleared.
void SetLabelSizeFnV(MacRecSt *r, int width, int length);
// Empty the dirty list / zero all 999 item rectangles.
void ClearDirtyRectsFnV(MacRecSt *r);
void ClearItemRectsFnV(MacRecSt *r);
