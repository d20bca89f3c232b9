// The blank-band shrink of the liner-less labeller: blank rows found in the
// format's collapsible bands of the drawn label are cut out, the label is
// shortened and the items below move up; the next refresh restores the
// format. Also the preview file of a record.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "macrec.h"

// Shortest label a shrink leaves, in format units (28 mm).
#define BAND_MIN_LENGTH 280

// Measures the blank rows of each band in the print canvas (BandShrink).
void ScanBlankBandsFnV(MacRecSt *r);
// Scan, shorten the label and move the printable items.
void ShrinkBlankBandsFnV(MacRecSt *r);
// Undoes the shrink: the label length, the canvas and the items moved.
void RestoreBandsFnV(MacRecSt *r);
// One item's vertical extent (format units; a negative height reaches up
// from y) moved or shortened by the cut bands.
void AdjustForBandsFnV(const MacRecSt *r, int x, int *y, int w, int *h, int inclusive);
// Frees the polygon copies and forgets every saved position.
void ForgetSavedGeometryFnV(MacRecSt *r);

// The save/restore family: restore 0 keeps item i's y and height and moves
// it for the cut bands (when it has something to draw), 1 puts them back.
void SaveTextPosFnV(MacRecSt *r, int i, int restore);
void SaveImagePosFnV(MacRecSt *r, int i, int restore);
void SaveBarcodePosFnV(MacRecSt *r, int i, int restore);
void SaveCodePosFnV(MacRecSt *r, int i, int restore);
void SaveLinePosFnV(MacRecSt *r, int i, int restore);
void SavePolygonPosFnV(MacRecSt *r, int i, int restore);
// The member of item i's kind.
void SaveItemPosFnV(MacRecSt *r, int i, int restore);

// Draws the preview and writes it to a new temporary BMP file named in
// PreviewFile: 1 written, -1 not written, 0xFFFF not drawn, 0 when the
// partial redraw changed nothing.
int16_t MakePreviewFileFnSW(MacRecSt *r);
