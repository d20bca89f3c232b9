// Geometry of the preview: the box the front end gives, the zoom that fits
// the label into it and whether the front end must scroll.
#pragma once
#include "macrec.h"

// Box size in screen pixels, kept in format units.
void SetPreviewSizeFnV(MacRecSt *r, int width, int height);
// Fits Zoom to the box (width along the label width, height along its
// length, exchanged for quarter turns); FitZoom = Zoom, NeedsScroll = 0.
void CalcPreviewZoomFnV(MacRecSt *r);
void CheckScrollFnV(MacRecSt *r);
int GetPreviewWidthFnI(const MacRecSt *r);
int GetPreviewHeightFnI(const MacRecSt *r);
// Recomputes the fit and returns Zoom.
double GetMacZoomFnDB(MacRecSt *r);
