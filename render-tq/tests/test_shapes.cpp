// Lines, boxes, circles and polygons drawn into a DIB section and read back
// pixel by pixel. Straight edges are checked exactly; arcs within a dot, as
// GDI implementations round curves their own way.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "drwtest.h"
#include "canvas.h"
#include "itembody.h"

namespace {

// The fill-pattern bitmaps are resources of TQDrw.dll: the library's
// instance handle is pointed at the built DLL for the length of a test.
struct PatternLibrary {
    PatternLibrary() : saved(g_Drw.hInstance), lib(LoadLibraryA("TQDrw.dll")) { g_Drw.hInstance = lib; }
    ~PatternLibrary()
    {
        g_Drw.hInstance = saved;
        if (lib) FreeLibrary(lib);
    }
    HINSTANCE saved;
    HMODULE lib;
};

ShapeItemSt Shape(DWORD flags, short x, short y, short dx, short dy, WORD width, BYTE style = 0)
{
    ShapeItemSt s = {};
    s.dwFlags = flags;
    s.sX = x;
    s.sY = y;
    s.sWidth = dx;
    s.sHeight = dy;
    s.wLineWidth = width;
    s.bPenStyle = style;
    return s;
}

// Black runs along a row: (start, length) pairs.
std::vector<std::pair<int, int>> Runs(const Canvas &c, int y, int from, int to)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = from; x < to; x++)
        if (c.Black(x, y)) {
            int start = x;
            while (x < to && c.Black(x, y)) x++;
            runs.push_back({start, x - start});
        }
    return runs;
}

int CountBlack(const Canvas &c)
{
    int n = 0;
    for (int y = 0; y < c.height(); y++)
        for (int x = 0; x < c.width(); x++) n += c.Black(x, y);
    return n;
}

const BYTE kCells[24][8] = {
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x08, 0x00, 0x80, 0x00, 0x08, 0x00, 0x80, 0x00}, {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},
    {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}, {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA}, {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99}, {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0x08, 0x00, 0x08, 0x00, 0xAA, 0x00, 0x08, 0x00},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}, {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, {0x88, 0x51, 0x22, 0x15, 0x88, 0x45, 0x22, 0x54},
};

}  // namespace

TEST(Shapes, ParallelLinesOfKindZero)
{
    DensityScope d(80);
    RateScope r(1.0);
    // 10 mm long (80 dots) at (5 mm, 5 mm) = (40, 40) dots.
    const struct {
        const char *what;
        short dx, dy;
        WORD width;
        int lines, first;  // lines drawn and the offset of the first
    } cases[] = {
        {"0.5 mm is 4 lines at y - 2 .. y + 1", 100, 0, 5, 4, -2},
        {"0.1 mm is one line", 100, 0, 1, 1, 0},
        {"0.4 mm is 3 lines at y - 1 .. y + 1", 100, 0, 4, 3, -1},
        {"vertical, 4 columns", 0, 100, 5, 4, -2},
        {"slanted and wide: nothing", 100, 50, 5, 0, 0},
    };
    for (const auto &c : cases) {
        Canvas canvas(160, 160);
        ShapeItemSt s = Shape(SHF_LINE, 50, 50, c.dx, c.dy, c.width);
        ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
        RECT ink = canvas.InkBox();
        if (c.lines == 0) {
            EXPECT_EQ(ink.right, 0) << c.what;
            continue;
        }
        bool horizontal = c.dy == 0;
        int along0 = horizontal ? ink.left : ink.top, along1 = horizontal ? ink.right : ink.bottom;
        int across0 = horizontal ? ink.top : ink.left, across1 = horizontal ? ink.bottom : ink.right;
        EXPECT_EQ(along0, 40) << c.what;
        EXPECT_EQ(along1, 120) << c.what;  // LineTo leaves the end point
        EXPECT_EQ(across0, 40 + c.first) << c.what;
        EXPECT_EQ(across1 - across0, c.lines) << c.what;
        EXPECT_EQ(CountBlack(canvas), 80 * c.lines) << c.what;
        // Dots come back, before the display rate.
        EXPECT_EQ(s.sX, 40);
        EXPECT_EQ(s.sWidth, c.dx * 8 / 10);
        EXPECT_EQ(s.sHeight, c.dy * 8 / 10);
        EXPECT_EQ(s.wLineWidth, c.width * 8 / 10 + (c.width * 8 % 10 >= 5));
    }
    // Width 0 draws nothing and leaves the item as it was.
    Canvas canvas(50, 50);
    ShapeItemSt s = Shape(SHF_LINE, 50, 50, 100, 0, 0);
    ShapeItemSt before = s;
    EXPECT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
    EXPECT_EQ(memcmp(&s, &before, sizeof s), 0);
    EXPECT_EQ(canvas.InkBox().right, 0);
}

TEST(Shapes, BoxOutlinesAreSolidRingsOfTheirWidth)
{
    DensityScope d(100);  // one dot a tenth
    RateScope r(1.0);
    const struct {
        short x, y, dx, dy;
        WORD width;
    } cases[] = {
        {20, 20, 40, 30, 1}, {20, 20, 40, 30, 3}, {20, 20, 40, 30, 4}, {60, 50, -40, -30, 3}, {20, 20, 40, 30, 6},
    };
    for (auto c : cases) {
        Canvas canvas(100, 100);
        ShapeItemSt s = Shape(SHF_BOX, c.x, c.y, c.dx, c.dy, c.width);
        ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
        int w = c.width, o = w / 2, a = (w - 1) / 2;
        int l = 20, t = 20, rr = 60, b = 50;
        // The ring reaches o dots out and a dots in from the box edges
        // (one dot for the width-1 outline).
        int outL = w == 1 ? l : l - o, outT = w == 1 ? t : t - a, outR = w == 1 ? rr : rr + a,
            outB = w == 1 ? b : b + o;
        RECT ink = canvas.InkBox();
        EXPECT_EQ(ink.left, outL) << w;
        EXPECT_EQ(ink.top, outT) << w;
        EXPECT_EQ(ink.right, outR + 1) << w;
        EXPECT_EQ(ink.bottom, outB + 1) << w;
        for (int y = outT; y <= outB; y++)
            for (int x = outL; x <= outR; x++) {
                bool inRing = x < outL + w || x > outR - w || y < outT + w || y > outB - w;
                ASSERT_EQ(canvas.Black(x, y), inRing) << "width " << w << " at " << x << "," << y;
            }
        EXPECT_EQ(s.sX, c.x);
        EXPECT_EQ(s.sWidth, c.dx);
    }
}

TEST(Shapes, RoundedBoxCutsItsCornersByTheRadius)
{
    DensityScope d(100);
    RateScope r(1.0);
    for (WORD width : {1, 3}) {
        Canvas canvas(120, 120);
        ShapeItemSt s = Shape(SHF_BOX, 20, 20, 80, 60, width);
        s.wParam1 = 10;
        ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
        int a = (width - 1) / 2;
        // The straight parts start R dots from the corners; the corners
        // themselves stay white; the arcs meet the edges within a dot.
        EXPECT_TRUE(canvas.Black(60, 20 - a + width - 1)) << width;
        EXPECT_TRUE(canvas.Black(30, 20)) << width;
        EXPECT_TRUE(canvas.Black(20, 60)) << width;
        EXPECT_FALSE(canvas.Black(20, 20)) << width;
        EXPECT_FALSE(canvas.Black(100, 80)) << width;
        RECT ink = canvas.InkBox();
        EXPECT_NEAR(ink.left, 20 - a, 1) << width;
        EXPECT_NEAR(ink.right, 101 + width / 2, 1) << width;
        EXPECT_NEAR(ink.bottom, 81 + width / 2, 1) << width;
        // Something on the 45-degree diagonal of the top-left corner.
        bool arc = false;
        for (int k = 0; k < 8; k++) arc = arc || canvas.Black(20 + k, 20 + k);
        EXPECT_TRUE(arc) << width;
        EXPECT_EQ(s.wParam1, 10);
    }
}

TEST(Shapes, StyledThickLinesRepeatTheirSegments)
{
    DensityScope d(80);
    RateScope r(1.0);
    // 0.5 mm wide (4 dots), 20 mm long from (5 mm, 5 mm): dash 14 -> 11
    // dots every 13, dot 2 -> 2 dots every 4, dash-dot 11 + 2 + 2 gaps.
    const struct {
        const char *what;
        BYTE style;
        std::vector<int> starts;
    } cases[] = {
        {"solid", 0, {40}},
        {"dash", 1, {40, 53, 66, 79, 92, 105, 118, 131, 144, 157, 170, 183, 196}},
        {"dash-dot", 3, {40, 53, 57, 70, 74, 87, 91, 104, 108, 121, 125, 138, 142, 155, 159, 172, 176, 189, 193}},
    };
    for (const auto &c : cases) {
        Canvas canvas(240, 80);
        ShapeItemSt s = Shape(SHF_SLANTED, 50, 50, 200, 0, 5, c.style);
        ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0) << c.what;
        std::vector<std::pair<int, int>> runs = Runs(canvas, 40, 0, 240);
        ASSERT_EQ(runs.size(), c.starts.size()) << c.what;
        for (size_t i = 0; i < runs.size(); i++) EXPECT_EQ(runs[i].first, c.starts[i]) << c.what << " segment " << i;
        // Segments are 4 dots thick around the line.
        RECT ink = canvas.InkBox();
        EXPECT_NEAR(ink.top, 38, 1) << c.what;
        EXPECT_NEAR(ink.bottom - ink.top, 4, 1) << c.what;
        EXPECT_LE(ink.right, 40 + 160 + 1) << c.what;
    }
    // A dotted line: starts every 4 dots.
    Canvas canvas(240, 80);
    ShapeItemSt s = Shape(SHF_SLANTED, 50, 50, 100, 0, 5, 2);
    ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
    std::vector<std::pair<int, int>> runs = Runs(canvas, 40, 0, 240);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1].first - runs[0].first, 4);
}

TEST(Shapes, SlantedLineEndsAtItsOwnRoundedEndPoint)
{
    DensityScope d(80);
    RateScope r(1.0);
    // x = 0.3 mm (2 dots), end at 0.3 + 1.3 mm = 1.6 mm = 13 dots, whereas
    // 1.3 mm alone is 10 dots.
    Canvas canvas(40, 40);
    ShapeItemSt s = Shape(SHF_SLANTED, 3, 3, 13, 13, 1);
    ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
    EXPECT_EQ(s.sX, 2);
    EXPECT_EQ(s.sWidth, 11);
    EXPECT_EQ(s.sHeight, 11);
    EXPECT_TRUE(canvas.Black(2, 2));
    EXPECT_TRUE(canvas.Black(12, 12));
    EXPECT_FALSE(canvas.Black(13, 13));
}

TEST(Shapes, EachPatternPaintsItsCell)
{
    DensityScope d(100);
    RateScope r(1.0);
    PatternLibrary lib;
    ASSERT_TRUE(lib.lib);
    for (int p = 0; p < 24; p++) {
        Canvas canvas(64, 64);
        ShapeItemSt s = Shape(SHF_FILLED_BOX, 4, 4, 56, 56, 1);
        s.bPattern = (BYTE)p;
        ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
        for (int y = 8; y < 56; y++)
            for (int x = 8; x < 56; x++)
                ASSERT_EQ(canvas.Black(x, y), ((kCells[p][y % 8] << (x % 8)) & 0x80) != 0)
                    << "pattern " << p << " at " << x << "," << y;
        // The outline is drawn with the item's pen.
        EXPECT_TRUE(canvas.Black(4, 30)) << p;
    }
    // A pattern past the table fills nothing.
    Canvas canvas(64, 64);
    ShapeItemSt s = Shape(SHF_FILLED_BOX, 4, 4, 56, 56, 1);
    s.bPattern = 24;
    ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
    EXPECT_FALSE(canvas.Black(30, 30));
    EXPECT_TRUE(canvas.Black(4, 30));
}

TEST(Shapes, DisplayRateDrawsLargerAndReturnsDots)
{
    DensityScope d(100);
    RateScope r(2.0);
    Canvas canvas(100, 100);
    ShapeItemSt s = Shape(SHF_BOX, 10, 10, 10, 10, 1);
    ASSERT_EQ(DrawLineBoxFnSW(canvas.dc(), &s), 0);
    // Width 1 at rate 2 is 2.5 -> 2 dots: a ring of two lines, one dot
    // out on the left and bottom.
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, 19);
    EXPECT_EQ(ink.top, 20);
    EXPECT_EQ(ink.right, 41);
    EXPECT_EQ(ink.bottom, 42);
    EXPECT_TRUE(canvas.Black(19, 30) && canvas.Black(20, 30) && !canvas.Black(21, 30));
    EXPECT_EQ(s.sX, 10);
    EXPECT_EQ(s.sY, 10);
    EXPECT_EQ(s.sWidth, 10);
    EXPECT_EQ(s.sHeight, 10);
    EXPECT_EQ(s.wLineWidth, 1);

    // A thick styled line that the rate shrinks to a point draws nothing.
    SetDispRateFnV(0.01);
    Canvas tiny(20, 20);
    ShapeItemSt line = Shape(SHF_SLANTED, 10, 10, 20, 20, 5, 1);
    EXPECT_EQ(DrawLineBoxFnSW(tiny.dc(), &line), 0);
    EXPECT_EQ(line.sWidth, 20);
}

TEST(Shapes, CirclesStoreTheirRadialPoints)
{
    DensityScope d(100);
    const struct {
        const char *what;
        double rate;
        DWORD flags;
        short dx, dy;
        WORD start, end;
        short wantDy, sx, sy, ex, ey;
        WORD storedStart, storedEnd;
    } cases[] = {
        {"pie 0-900", 1.0, 0x08, 100, 100, 0, 900, 100, 50, 0, 0, -50, 0, 900},
        {"pie at rate 2", 2.0, 0x08, 100, 100, 0, 900, 100, 50, 0, 0, -50, 0, 900},
        {"chord 1800-2700", 1.0, 0x00, 100, 60, 1800, 2700, 60, -50, 0, 0, 30, 1800, 2700},
        // tan 45 degrees is a hair below 1: -t * 35 truncates to -34.
        {"angles modulo 3600", 1.0, 0x0C, 100, 100, 3600 + 450, 7200, 100, 35, -34, 50, 0, 450, 0},
        {"equal sides", 1.0, 0x09, 100, -50, 0, 900, -100, 50, 0, 0, -50, 0, 900},
    };
    for (const auto &c : cases) {
        RateScope r(c.rate);
        Canvas canvas(300, 300);
        ShapeItemSt s = Shape(c.flags, 20, 150, c.dx, c.dy, 1);
        s.wParam1 = c.start;
        s.wEndAngle = c.end;
        ASSERT_EQ(DrawCircleFnSW(canvas.dc(), &s), 0) << c.what;
        EXPECT_EQ(s.sX, 20) << c.what;
        EXPECT_EQ(s.sWidth, c.dx) << c.what;
        EXPECT_EQ(s.sHeight, c.wantDy) << c.what;
        EXPECT_EQ(s.sArcX1, c.sx) << c.what;
        EXPECT_EQ(s.sArcY1, c.sy) << c.what;
        EXPECT_EQ(s.sArcX2, c.ex) << c.what;
        EXPECT_EQ(s.sArcY2, c.ey) << c.what;
        EXPECT_EQ(s.wParam1, c.storedStart) << c.what;
        EXPECT_EQ(s.wEndAngle, c.storedEnd) << c.what;
        EXPECT_GT(CountBlack(canvas), 0) << c.what;
    }
}

TEST(Shapes, EllipsesAndPiesFillTheirBox)
{
    DensityScope d(100);
    RateScope r(1.0);
    PatternLibrary lib;
    // A filled ellipse (pattern 0, all black) within a dot of its box.
    Canvas canvas(200, 200);
    ShapeItemSt s = Shape(0x04 | SHF_FILLED, 20, 30, 100, 60, 1);
    ASSERT_EQ(DrawCircleFnSW(canvas.dc(), &s), 0);
    RECT ink = canvas.InkBox();
    EXPECT_NEAR(ink.left, 20, 1);
    EXPECT_NEAR(ink.top, 30, 1);
    EXPECT_NEAR(ink.right, 120, 1);
    EXPECT_NEAR(ink.bottom, 90, 1);
    EXPECT_TRUE(canvas.Black(70, 60));
    EXPECT_FALSE(canvas.Black(22, 32));

    // An unfilled pie of the first quarter: the top-right quarter only.
    Canvas pie(200, 200);
    s = Shape(0x08, 20, 20, 100, 100, 1);
    s.wEndAngle = 900;
    ASSERT_EQ(DrawCircleFnSW(pie.dc(), &s), 0);
    ink = pie.InkBox();
    EXPECT_NEAR(ink.left, 69, 1);
    EXPECT_NEAR(ink.top, 20, 1);
    EXPECT_NEAR(ink.right, 120, 1);
    EXPECT_NEAR(ink.bottom, 70, 1);
    EXPECT_FALSE(pie.Black(90, 50));  // null brush: the inside stays white

    // A side of 0 draws a line and divides by nothing.
    Canvas flat(200, 200);
    s = Shape(0x08, 20, 20, 100, 0, 1);
    s.wEndAngle = 450;
    EXPECT_EQ(DrawCircleFnSW(flat.dc(), &s), 0);
    // Width 0 or no extent: nothing.
    s = Shape(0x04, 20, 20, 100, 100, 0);
    EXPECT_EQ(DrawCircleFnSW(flat.dc(), &s), 0);
    EXPECT_EQ(s.sX, 20);
}

TEST(Shapes, Polygons)
{
    DensityScope d(100);
    RateScope r(1.0);
    PatternLibrary lib;
    PolygonPointSt triangle[3] = {{10, 10}, {90, 10}, {10, 90}};
    Canvas canvas(100, 100);
    ShapeItemSt s = Shape(SHF_FILLED, 0, 0, 0, 0, 1);
    s.wParam1 = 3;
    ASSERT_EQ(DrawPolygonFnSW(canvas.dc(), &s, triangle), 0);
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_NEAR(ink.right, 91, 1);
    EXPECT_NEAR(ink.bottom, 91, 1);
    EXPECT_TRUE(canvas.Black(30, 30));
    EXPECT_FALSE(canvas.Black(70, 70));
    EXPECT_EQ(s.wLineWidth, 1);

    // At rate 0.5 the points are halved.
    {
        RateScope half(0.5);
        Canvas small(100, 100);
        ShapeItemSt t = Shape(0, 0, 0, 0, 0, 1);
        t.wParam1 = 3;
        ASSERT_EQ(DrawPolygonFnSW(small.dc(), &t, triangle), 0);
        RECT k = small.InkBox();
        EXPECT_EQ(k.left, 5);
        EXPECT_NEAR(k.right, 46, 1);
        EXPECT_FALSE(small.Black(15, 15));  // not filled
    }

    // More points than a polygon may have: nothing read, nothing drawn.
    std::vector<PolygonPointSt> many(31, PolygonPointSt{50, 50});
    many[1] = {90, 50};
    many[2] = {50, 90};
    Canvas none(100, 100);
    s = Shape(SHF_FILLED, 0, 0, 0, 0, 1);
    s.wParam1 = 31;
    EXPECT_EQ(DrawPolygonFnSW(none.dc(), &s, many.data()), 0);
    EXPECT_EQ(none.InkBox().right, 0);
    s.wParam1 = 30;
    EXPECT_EQ(DrawPolygonFnSW(none.dc(), &s, many.data()), 0);
    EXPECT_GT(none.InkBox().right, 0);
}

TEST(Shapes, PenAndBrushesAreGivenBack)
{
    DensityScope d(100);
    RateScope r(1.0);
    PatternLibrary lib;
    Canvas canvas(100, 100);
    HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN), brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    PolygonPointSt pts[3] = {{10, 10}, {90, 10}, {10, 90}};
    for (int i = 0; i < 200; i++) {
        ShapeItemSt s = Shape((DWORD)(i & 3), 10, 10, 50, 40, (WORD)(1 + i % 5), (BYTE)(i % 5));
        s.wParam1 = (WORD)(i % 3 * 5);
        s.bPattern = (BYTE)(i % 24);
        DrawLineBoxFnSW(canvas.dc(), &s);
        s = Shape((DWORD)(i & 0x0F), 10, 10, 50, 40, (WORD)(1 + i % 5), (BYTE)(i % 4));
        s.wEndAngle = (WORD)(i * 37);
        s.bPattern = (BYTE)(i % 24);
        DrawCircleFnSW(canvas.dc(), &s);
        s = Shape(SHF_FILLED, 0, 0, 0, 0, 2);
        s.wParam1 = 3;
        DrawPolygonFnSW(canvas.dc(), &s, pts);
        ASSERT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen) << i;
        ASSERT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush) << i;
    }
}

TEST(Shapes, TheLibraryFillsWithItsOwnPatternResources)
{
    // Through the DLL as a host loads it: its own instance handle, density
    // and rate.
    HMODULE lib = LoadLibraryA("TQDrw.dll");
    ASSERT_TRUE(lib);
    typedef void(WINAPI * SetDpmFn)(WORD);
    typedef void(WINAPI * SetRateFn)(double);
    typedef short(WINAPI * DrawFn)(HDC, ShapeItemSt *);
    SetDpmFn setDpm = (SetDpmFn)(void *)GetProcAddress(lib, "SetHeadDpmFnV");
    SetRateFn setRate = (SetRateFn)(void *)GetProcAddress(lib, "SetDispRateFnV");
    DrawFn draw = (DrawFn)(void *)GetProcAddress(lib, "DrawLineBoxFnSW");
    ASSERT_TRUE(setDpm && setRate && draw);
    setDpm(100);
    setRate(1.0);
    Canvas canvas(64, 64);
    ShapeItemSt s = Shape(SHF_FILLED_BOX, 4, 4, 56, 56, 1);
    s.bPattern = 3;  // a checkerboard
    ASSERT_EQ(draw(canvas.dc(), &s), 0);
    for (int y = 8; y < 56; y++)
        for (int x = 8; x < 56; x++) ASSERT_EQ(canvas.Black(x, y), (x + y) % 2 == 0) << x << "," << y;
    FreeLibrary(lib);
}
