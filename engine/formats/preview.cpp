// Preview geometry.
#include "preview.h"
#include "driver.h"

void SetPreviewSizeFnV(MacRecSt *r, int width, int height)
{
    r->PreviewBoxWidth = (uint16_t)DotToUnitFnSW((int16_t)width);
    r->PreviewBoxHeight = (uint16_t)DotToUnitFnSW((int16_t)height);
}

static bool Turned(const MacRecSt *r)
{
    return r->Rotation == 1 || r->Rotation == 3;
}

// The label's extent along the box's x and y axes, in format units.
static void LabelAlongBox(const MacRecSt *r, double *x, double *y)
{
    double w = r->Header.wLabelWidth, l = r->Header.wLabelLength;
    *x = Turned(r) ? l : w;
    *y = Turned(r) ? w : l;
}

void CalcPreviewZoomFnV(MacRecSt *r)
{
    double x, y;
    LabelAlongBox(r, &x, &y);
    if (x > 0 && y > 0 && r->PreviewBoxWidth && r->PreviewBoxHeight) {
        double zx = r->PreviewBoxWidth / x, zy = r->PreviewBoxHeight / y;
        r->Zoom = zx < zy ? zx : zy;
    } else if (r->Zoom <= 0) {
        // No label or no box yet: the preview is drawn at its own size.
        r->Zoom = 1.0;
    }
    r->FitZoom = r->Zoom;
    r->ZoomFitted = 1;
    r->NeedsScroll = 0;
}

void CheckScrollFnV(MacRecSt *r)
{
    double x, y;
    LabelAlongBox(r, &x, &y);
    r->NeedsScroll = (x * r->Zoom > r->PreviewBoxWidth + 0.0001 || y * r->Zoom > r->PreviewBoxHeight) ? 1 : 0;
}

int GetPreviewWidthFnI(const MacRecSt *r)
{
    return (int)((Turned(r) ? r->LabelLengthDots : r->LabelWidthDots) * r->Zoom);
}

int GetPreviewHeightFnI(const MacRecSt *r)
{
    return (int)((Turned(r) ? r->LabelWidthDots : r->LabelLengthDots) * r->Zoom);
}

double GetMacZoomFnDB(MacRecSt *r)
{
    CalcPreviewZoomFnV(r);
    return r->Zoom;
}
