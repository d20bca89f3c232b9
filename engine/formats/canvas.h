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
// The canvas of the current mode (PrintMode), unless one of the same size,
// printer type and zoom is there; 40003 when it cannot be made.
void CreateCanvasFnV(MacRecSt *r);
// Frees the canvas of the current mode, its backing file included.
void FreeCanvasFnV(MacRecSt *r);
// Frees both canvases; PrintMode ends as 1.
void FreeCanvasesFnV(MacRecSt *r);
// Frees both canvases' objects and files and nothing else (no wait cursor):
// the end of a record.
void ReleaseCanvasesFnV(MacRecSt *r);
// Fills the current canvas white.
void ClearCanvasFnV(MacRecSt *r);
// The bitmap of a monochrome labeller's canvas: a monochrome device bitmap
// (white = 1), which the labeller driver reads through GetObject and
// GetBitmapBits, and into which QvDrw copies its monochrome item bitmaps
// and 2-D symbols as they are. Null when it cannot be made (the caller
// then makes a 1-bit DIB section on a temporary file).
HBITMAP MakeMonoCanvasFnH(int width, int height);
// The canvas size (before any zoom of the preview) of a mode.
void CanvasSizeFnV(const MacRecSt *r, int printMode, int *width, int *height);

// Turns the label geometry (sizes in dots, the header's sizes, factors and
// side values) by Rotation quarter turns (direction 1) or back (0).
void RotateLabelGeometryFnV(MacRecSt *r, int direction);
// A rectangle turned by Rotation, its pairs in order.
MacRectSt *RotateRectFnP(const MacRecSt *r, MacRectSt *out, int l, int t, int rt, int b);
// Clips a rectangle to the label area.
void ClipRectFnV(const MacRecSt *r, MacRectSt *rect);

// Empty the dirty list / zero all 999 item rectangles.
void ClearDirtyRectsFnV(MacRecSt *r);
void ClearItemRectsFnV(MacRecSt *r);
// Index of the new dirty rectangle, or -1 when not printing in partial mode.
int16_t AddDirtyRectFnSW(MacRecSt *r, int l, int t, int rt, int b);
// Item i's rectangle, ordered and clipped: 1, or 0 when not printing.
int StoreItemRectFnI(MacRecSt *r, int i, int x, int y, int w, int h);
// Whitens item i's last rectangle (partial mode).
void EraseItemRectFnV(MacRecSt *r, int i);
// Marks the static items that overlap item i for a redraw.
void MarkOverlapsFnV(MacRecSt *r, int i);
BOOL HasNoDirtyRectsFnBL(const MacRecSt *r);
// Sends the dirty rectangles of the print canvas to the driver; 1 when
// there are none.
int SendDirtyRectsFnSW(MacRecSt *r);

// Compares the pre-print area of the print canvas with the last one and
// keeps the new one; true when they differed.
BOOL CheckPrePrintBufFnBL(MacRecSt *r);
// The head-check stripe bitmap (null when it cannot be made).
HBITMAP MakeStripeBitmapFnH(MacRecSt *r);
void DeleteStripeBitmapFnV(MacRecSt *r);
