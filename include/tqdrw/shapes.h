/* Lines, boxes, circles and polygons (ShapeItemSt of itembody.h). Lengths
 * come in tenths of a millimetre; x, y, dx and dy go back in dots before the
 * display rate, the line width (and a box's radius) in dots, a circle's
 * angles modulo 3600 with its two radial points. Every call returns 0. */
#pragma once
#include "api.h"

struct ShapeItemSt;
struct PolygonPointSt;

/* Fill patterns: bitmap resources SHAPE_PATTERN_FIRST + pattern (0-23). */
#define SHAPE_PATTERN_FIRST 8001
#define SHAPE_PATTERN_COUNT 24
/* Points a polygon may have; a longer list draws nothing. */
#define POLYGON_MAX_POINTS  30

TQDRW_API short WINAPI DrawLineBoxFnSW(HDC dc, struct ShapeItemSt *item);
TQDRW_API short WINAPI DrawCircleFnSW(HDC dc, struct ShapeItemSt *item);
TQDRW_API short WINAPI DrawPolygonFnSW(HDC dc, struct ShapeItemSt *item, const struct PolygonPointSt *points);
