/* Shape items of the labeller-side renderer: lines, boxes, circles and
 * polygons drawn straight into the device context with pens and brushes,
 * fills in a colour or a pattern of QvRes, captions along lines and boxes
 * and around circles. */
#pragma once
#include "api.h"
#include "../itembody.h"

/* Most points of a polygon; a polygon with more draws nothing. */
#define SHAPE_POLYGON_MAX_POINTS 30

/* screenPatterns: the screen set of pattern bitmaps; greyOutline: only the
 * outline, in light grey (no fill, no caption); penFlag: the outline in the
 * record's style, width and colour (0: no outline), 2 for lines and boxes:
 * the line width is in dots already. All return 0, or -1 with
 * QVERR_NO_MEMORY when the memory of a fill pattern fails; lines, boxes
 * and circles leave the start corner and the extent in dots in the
 * record. */
QVDRW_API short WINAPI DrawLineBoxFnSW(HDC dc, ShapeItemSt *item, ShapeTextSt *caption, const char *text,
                                       int screenPatterns, int greyOutline, int penFlag);
QVDRW_API short WINAPI DrawCircleFnSW(HDC dc, ShapeItemSt *item, ShapeTextSt *caption, const char *text,
                                      int screenPatterns, int greyOutline, int penFlag);
QVDRW_API short WINAPI DrawPolygonFnSW(HDC dc, ShapeItemSt *item, const PolygonPointSt *points,
                                       int screenPatterns, int greyOutline, int penFlag);
/* A pattern brush of a copy of the bitmap (RGB colour table); NULL. The
 * device context is not used. */
QVDRW_API HBRUSH WINAPI CreateDIBPatternBrushFromBMP(HDC dc, HBITMAP bitmap);
