// Polygons: one closed figure through at most 30 points with the outline
// pen of the line width and the fill brush.
#include "shapeint.h"

QVDRW_API short WINAPI DrawPolygonFnSW(HDC dc, ShapeItemSt *item, const PolygonPointSt *points,
                                       int screenPatterns, int greyOutline, int penFlag)
try {
    if (!dc || !item || item->wLineWidth == 0) return 0;
    int count = item->wParam1;
    // More points than the point list holds: nothing is read or drawn.
    if (!points || count == 0 || count > SHAPE_POLYGON_MAX_POINTS) return 0;
    // The geometry of the record itself is not a polygon's: only the line
    // width is taken from the set-up.
    ShapeItemSt probe = *item;
    probe.sX = probe.sY = probe.sWidth = probe.sHeight = 0;
    ShapeSetupSt s = {};
    if (!DrwShapeSetup(&probe, FALSE, FALSE, FALSE, &s)) return 0;
    s.screen = screenPatterns, s.grey = greyOutline, s.pen = penFlag;
    POINT p[SHAPE_POLYGON_MAX_POINTS];
    for (int i = 0; i < count; i++) {
        short x, y;
        if (!DrwDmm2DotChecked(points[i].sX, 1, &x) || !DrwDmm2DotChecked(points[i].sY, 1, &y)) return 0;
        p[i].x = x, p[i].y = y;
        if (DrwRateStretches(FALSE)) {
            short sx, sy;
            if (!DrwScaleByRate(x, &sx) || !DrwScaleByRate(y, &sy)) return 0;
            p[i].x = sx, p[i].y = sy;
        }
    }
    {
        CopyPenMix mix(dc);
        FillColours colours(dc);
        ScopedSelect pen(dc, DrwOutlinePen(item, s, s.line));
        HBRUSH fill = (item->dwFlags & SHF_FILLED) && !greyOutline ? DrwShapeBrush(dc, item, s, FALSE) : NULL;
        ScopedSelect brush(dc, fill ? (HGDIOBJ)fill : GetStockObject(NULL_BRUSH));
        Polygon(dc, p, count);
    }
    return 0;
} catch (...) {
    SetDrwLastError(QVERR_NO_MEMORY);
    return ExportFailed<short>(-1);
}
