// Private to QvDrw's shape items: the common set-up of a shape in dots,
// the pens and the pattern brushes, the captions.
#pragma once
#include "qvdrw_internal.h"

#define SHAPE_LIGHT_GREY RGB(0xC0, 0xC0, 0xC0)

// Bitmaps of the fill patterns in QvRes.
#define PATTERN_SCREEN_FIRST   2537   /* + n for n up to 23 */
#define PATTERN_PRINTER_FIRST  2561   /* + n for n up to 23 */
#define PATTERN_EXTRA_BASE     19577  /* + n above 23, both sets */
#define PATTERN_COLOURED_LAST  23

// A shape's geometry in dots and its drawing arguments.
struct ShapeSetupSt {
    int x, y, w, h;        // at the display rate
    int x1, y1, w1, h1;    // at rate 1, for the return
    int line;              // line width at the display rate, at least 1
    int corner;            // boxes: corner size at the display rate
    int screen, grey, pen;
};

// Converts the record's start corner, extent and line width (and for boxes
// the corner size) into dots and applies the display rate; boxesAndCircles
// keeps at least one dot of width and height. lineInDots: the width is in
// dots already and is not scaled. FALSE when a value leaves 16 bits.
BOOL DrwShapeSetup(const ShapeItemSt *item, BOOL boxesAndCircles, BOOL withCorner, BOOL lineInDots,
                   ShapeSetupSt *s);
// The GDI style of a record's pen style (0 solid to 4 dash-dot-dot).
int DrwPenStyle(BYTE style);
// The outline pen: light grey in the record's style with greyOutline, the
// record's style and colour with penFlag, else the null pen (a stock
// object, which DeleteObject leaves alone).
HPEN DrwOutlinePen(const ShapeItemSt *item, const ShapeSetupSt &s, int width);

// The fill pattern bitmap of n as the brush takes it: the screen or the
// printer set, enlarged by enlarge (the box part, a quarter of each side,
// for boxes) and, for printer patterns up to 23, coloured. NULL when it
// cannot be loaded.
HBITMAP DrwPatternBitmap(int n, BOOL screen, int enlarge, BOOL box, COLORREF colour);
// The fill brush of a filled shape: the pattern's brush, or a solid brush
// in the colour for printer pattern 0; NULL when none can be made. On a
// one-bit target the pattern is a one-bit brush, drawn under FillColours.
HBRUSH DrwShapeBrush(HDC dc, const ShapeItemSt *item, const ShapeSetupSt &s, BOOL box);
// The enlargement of printer patterns on a raster printer: E =
// trunc(dots per mm / 12 + 0.5) when above 1, else 1.
int DrwPatternEnlargement(HDC dc);

// Captions: along a line or a box edge, around a circle or an ellipse.
// (x, y, w, h) is the shape in dots at the display rate.
void DrwLineCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *text, int x, int y, int w, int h);
void DrwCircleCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *text, int x, int y, int w, int h,
                         int a1, int a2);
void DrwEllipseCaptionFnV(HDC dc, const ShapeTextSt *caption, const char *text, int x, int y, int w, int h,
                          int a1, int a2);

// Black text and white background colours while a one-bit pattern brush
// fills (its 0 dots take the text colour, its 1 dots the background).
class FillColours {
public:
    explicit FillColours(HDC dc) : dc_(dc)
    {
        text_ = SetTextColor(dc, RGB(0, 0, 0));
        back_ = SetBkColor(dc, RGB(255, 255, 255));
    }
    ~FillColours()
    {
        SetTextColor(dc_, text_);
        SetBkColor(dc_, back_);
    }
    FillColours(const FillColours &) = delete;
    FillColours &operator=(const FillColours &) = delete;

private:
    HDC dc_;
    COLORREF text_, back_;
};

// The copy mix mode while a shape's outline and fill are drawn, the mode
// before given back as the scope is left, a failed allocation included.
class CopyPenMix {
public:
    explicit CopyPenMix(HDC dc) : dc_(dc), mix_(SetROP2(dc, R2_COPYPEN)) {}
    ~CopyPenMix()
    {
        if (mix_) SetROP2(dc_, mix_);
    }
    CopyPenMix(const CopyPenMix &) = delete;
    CopyPenMix &operator=(const CopyPenMix &) = delete;

private:
    HDC dc_;
    int mix_;
};

// Selects an object into dc for the life of the scope and deletes it after
// (stock objects and NULL are left alone).
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), object_(object)
    {
        old_ = object ? SelectObject(dc, object) : NULL;
    }
    ~ScopedSelect()
    {
        if (old_) SelectObject(dc_, old_);
        if (object_) DeleteObject(object_);
    }
    ScopedSelect(const ScopedSelect &) = delete;
    ScopedSelect &operator=(const ScopedSelect &) = delete;

private:
    HDC dc_;
    HGDIOBJ object_, old_;
};
