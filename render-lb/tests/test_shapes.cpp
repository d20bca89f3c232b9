// Shape items on DIB sections: parallel one-dot lines, nested box outlines
// and corner arcs, filled and rounded boxes, slanted lines of pieces with
// their dash periods, circles with their radial points, polygons, the fill
// patterns of QvRes with their enlargement and colour, and captions along
// lines and around circles. Pies, chords and ellipses are written into
// shapes_out/ for the outside check against Pillow's drawing.
#include "lbtest.h"
#include "shapes/shapeint.h"
#include "gdiwatch.h"
#include "importpatch.h"
#include "boxwatch.h"
#include "text/textint.h"
#include <math.h>
#include <vector>

namespace {

// 10 dots a millimetre: a tenth of a millimetre is one dot.
constexpr WORD kDensity = 100;

ShapeItemSt Shape(DWORD flags, int x, int y, int w, int h, int lineWidth, BYTE penStyle = 0)
{
    ShapeItemSt s = {};
    s.dwFlags = flags;
    s.sX = (int16_t)x;
    s.sY = (int16_t)y;
    s.sWidth = (int16_t)w;
    s.sHeight = (int16_t)h;
    s.wLineWidth = (uint16_t)lineWidth;
    s.bPenStyle = penStyle;
    s.dwColor = RGB(0, 0, 0);
    return s;
}

// A caption of size tenths of a point and length bytes in IPAGothic, turned
// on, at full scale.
ShapeTextSt Caption(WORD size, WORD length)
{
    ShapeTextSt cap = {};
    cap.wSize = size;
    cap.bCaptionOn = 0x80;
    strcpy(cap.szFaceName, "IPAGothic");
    cap.wWidthPercent = cap.wHeightPercent = 100;
    cap.bCharset = SHIFTJIS_CHARSET;
    cap.wLength = length;
    return cap;
}

short LineBox(const MonoCanvas &c, ShapeItemSt *s, int pen = 1, int screen = 0, int grey = 0)
{
    return DrawLineBoxFnSW(c.dc(), s, nullptr, nullptr, screen, grey, pen);
}

// Rows (or columns) holding ink across a line, as offsets from a position.
std::vector<int> InkedRows(const MonoCanvas &c, int x, int y0, int y1)
{
    std::vector<int> rows;
    for (int y = y0; y <= y1; y++)
        if (c.Ink(x, y)) rows.push_back(y);
    return rows;
}

// The module context with QvRes's handle for the fill patterns.
class ShapeScope : public ContextScope {
public:
    explicit ShapeScope(double rate = 1.0) : ContextScope(kDensity, rate) { QvDrwAttach(); }
};

}  // namespace

TEST(ShapeLines, ParallelOneDotLines)
{
    ShapeScope scope;
    struct {
        const char *name;
        int w, h, width;
        std::vector<int> across;   // offsets of the inked rows (columns) from the line
    } cases[] = {
        {"horizontal 1", 100, 0, 1, {0}},
        {"horizontal 3", 100, 0, 3, {-1, 0, 1}},
        {"horizontal 4", 100, 0, 4, {-2, -1, 0, 1}},
        {"vertical 3", 0, 100, 3, {-1, 0, 1}},
        {"vertical 4 upwards", 0, -100, 4, {-2, -1, 0, 1}},
        {"both extents 3", 100, 50, 3, {}},
    };
    for (const auto &k : cases) {
        MonoCanvas c(300, 300);
        ShapeItemSt s = Shape(SHF_LINE, 100, 150, k.w, k.h, k.width);
        ASSERT_EQ(LineBox(c, &s), 0) << k.name;
        std::vector<int> got;
        if (k.h == 0 && k.w != 0) {
            for (int y : InkedRows(c, 150, 140, 160)) got.push_back(y - 150);
        } else if (k.w == 0) {
            int probe = k.h > 0 ? 200 : 100;
            for (int x = 90; x <= 110; x++)
                if (c.Ink(x, probe)) got.push_back(x - 100);
        } else {
            EXPECT_EQ(c.InkCount(), 0) << k.name;
            continue;
        }
        EXPECT_EQ(got, k.across) << k.name;
        EXPECT_EQ(s.sX, 100);
        EXPECT_EQ(s.sWidth, k.w);
        EXPECT_EQ(s.sHeight, k.h);
    }
}

TEST(ShapeLines, WhatDrawsNothing)
{
    ShapeScope scope;
    MonoCanvas c(200, 200);
    // No line width: the record stays in tenths of a millimetre.
    ContextScope dense(120, 1.0);
    QvDrwAttach();
    ShapeItemSt none = Shape(SHF_BOX, 100, 100, 50, 50, 0);
    EXPECT_EQ(LineBox(c, &none), 0);
    EXPECT_EQ(none.sX, 100);
    EXPECT_EQ(none.sWidth, 50);
    // No extent: x and y in dots, nothing drawn.
    ShapeItemSt dot = Shape(SHF_BOX, 100, 50, 0, 0, 3);
    EXPECT_EQ(LineBox(c, &dot), 0);
    EXPECT_EQ(dot.sX, 120);
    EXPECT_EQ(dot.sY, 60);
    // Without the pen flag a line has no pen.
    ShapeItemSt line = Shape(SHF_LINE, 10, 10, 100, 0, 2);
    EXPECT_EQ(LineBox(c, &line, 0), 0);
    EXPECT_EQ(c.InkCount(), 0);
}

TEST(ShapeLines, WidthInDotsAndDisplayRate)
{
    struct {
        const char *name;
        double rate;
        int pen, width;
        int inkedRows, left, right;
    } cases[] = {
        {"tenths at rate 1", 1.0, 1, 4, 4, 20, 120},
        {"tenths at rate 0.5", 0.5, 1, 4, 2, 10, 60},
        {"dots at rate 0.5", 0.5, 2, 4, 4, 10, 60},
        {"rate 1.5 rounds", 1.5, 1, 3, 5, 30, 180},
    };
    for (const auto &k : cases) {
        ShapeScope scope(k.rate);
        MonoCanvas c(300, 300);
        ShapeItemSt s = Shape(SHF_LINE, 20, 100, 100, 0, k.width);
        ASSERT_EQ(LineBox(c, &s, k.pen), 0) << k.name;
        RECT ink = c.InkBox();
        EXPECT_EQ(ink.bottom - ink.top, k.inkedRows) << k.name;
        EXPECT_EQ(ink.left, k.left) << k.name;
        EXPECT_EQ(ink.right, k.right) << k.name;
        // The record comes back at rate 1.
        EXPECT_EQ(s.sX, 20) << k.name;
        EXPECT_EQ(s.sWidth, 100) << k.name;
    }
}

TEST(ShapeBoxes, OutlinesAndCorners)
{
    ShapeScope scope;
    struct {
        const char *name;
        int width, corner;
        RECT ink;   // the ink's bounding box
        std::vector<POINT> inked, clear;
    } cases[] = {
        {"one dot", 1, 0, {50, 50, 151, 101}, {{50, 50}, {150, 100}, {100, 50}, {50, 75}}, {{51, 51}, {100, 75}}},
        {"three dots", 3, 0, {49, 49, 152, 102}, {{49, 49}, {151, 101}, {51, 51}}, {{52, 52}}},
        {"four dots", 4, 0, {48, 48, 153, 103}, {{48, 48}, {152, 102}, {51, 51}}, {{52, 52}}},
        // Rounded: the corner itself stays white, the edges start r in.
        {"corner 10", 1, 10, {50, 50, 151, 101}, {{60, 50}, {120, 100}, {50, 75}, {53, 53}}, {{50, 50}, {150, 100}}},
    };
    for (const auto &k : cases) {
        MonoCanvas c(300, 200);
        ShapeItemSt s = Shape(SHF_BOX, 50, 50, 100, 50, k.width);
        s.wParam1 = (uint16_t)k.corner;
        ASSERT_EQ(LineBox(c, &s), 0) << k.name;
        RECT ink = c.InkBox();
        EXPECT_TRUE(EqualRect(&ink, &k.ink)) << k.name << ": " << ink.left << "," << ink.top << "," << ink.right
                                             << "," << ink.bottom;
        for (POINT p : k.inked) EXPECT_TRUE(c.Ink(p.x, p.y)) << k.name << " at " << p.x << "," << p.y;
        for (POINT p : k.clear) EXPECT_FALSE(c.Ink(p.x, p.y)) << k.name << " at " << p.x << "," << p.y;
    }
    // A box drawn from its far corner is the same box.
    MonoCanvas a(300, 200), b(300, 200);
    ShapeItemSt fwd = Shape(SHF_BOX, 50, 50, 100, 50, 3), back = Shape(SHF_BOX, 150, 100, -100, -50, 3);
    LineBox(a, &fwd);
    LineBox(b, &back);
    EXPECT_EQ(a.InkCount(), b.InkCount());
    RECT ra = a.InkBox(), rb = b.InkBox();
    EXPECT_TRUE(EqualRect(&ra, &rb));
}

TEST(ShapeBoxes, FilledWithPatterns)
{
    ShapeScope scope;
    struct {
        const char *name;
        BYTE pattern;
        int screen, corner;
        int minInterior, maxInterior;   // inked dots of the 40 x 40 interior
    } cases[] = {
        {"printer 0 solid", 0, 0, 0, 1600, 1600},
        {"printer 1 white", 1, 0, 0, 0, 0},
        {"printer 3 half", 3, 0, 0, 700, 900},      // 0x55/0xAA rows: a checker board
        {"screen 0 black", 0, 1, 0, 1600, 1600},
        {"screen 1 white", 1, 1, 0, 0, 0},
        {"extra 30 fine dots", 30, 0, 0, 350, 450},  // every other dot of every other row
        {"rounded solid", 0, 0, 20, 1600, 1600},
    };
    for (const auto &k : cases) {
        MonoCanvas c(200, 200);
        ShapeItemSt s = Shape(SHF_FILLED_BOX, 50, 50, 60, 60, 1);
        s.bPattern = k.pattern;
        s.wParam1 = (uint16_t)k.corner;
        ASSERT_EQ(LineBox(c, &s, 1, k.screen), 0) << k.name;
        int interior = 0;
        std::string where;
        for (int y = 60; y < 100; y++)
            for (int x = 60; x < 100; x++)
                if (c.Ink(x, y)) {
                    interior++;
                    if (where.size() < 80) where += std::to_string(x) + "," + std::to_string(y) + " ";
                }
        EXPECT_GE(interior, k.minInterior) << k.name;
        EXPECT_LE(interior, k.maxInterior) << k.name << ": " << where;
        EXPECT_TRUE(c.Ink(50, 80)) << k.name;   // the outline
        EXPECT_EQ(c.Ink(50, 50), k.corner == 0) << k.name;
    }
    // The grey outline draws no fill, in light grey.
    ColourCanvas g(200, 200);
    ShapeItemSt s = Shape(SHF_FILLED_BOX, 50, 50, 60, 60, 1);
    DrawLineBoxFnSW(g.dc(), &s, nullptr, nullptr, 0, 1, 1);
    EXPECT_EQ(g.At(50, 80), SHAPE_LIGHT_GREY);
    EXPECT_EQ(g.At(80, 80), RGB(255, 255, 255));
    // A coloured printer pattern: its black dots take the colour.
    ColourCanvas col(200, 200);
    ShapeItemSt red = Shape(SHF_FILLED_BOX, 50, 50, 60, 60, 1);
    red.bPattern = 3;
    red.dwColor = RGB(255, 0, 0);
    DrawLineBoxFnSW(col.dc(), &red, nullptr, nullptr, 0, 0, 0);
    int reds = 0, whites = 0;
    for (int y = 60; y < 100; y++)
        for (int x = 60; x < 100; x++) {
            reds += col.At(x, y) == RGB(255, 0, 0);
            whites += col.At(x, y) == RGB(255, 255, 255);
        }
    EXPECT_EQ(reds + whites, 1600);
    EXPECT_GT(reds, 600);
    EXPECT_GT(whites, 600);
}

namespace {

// The rows of the fill pattern cells the pattern tests use (8 x 8 dots, the
// leftmost dot the most significant bit, 1 = ink).
bool CellInk(int n, int x, int y)
{
    static const BYTE kCells[4][8] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
        {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    };
    return (kCells[n][y % 8] >> (7 - x % 8)) & 1;
}

// The canvas that answers as a raster printer, and the side of the tile of
// the last pattern brush made (0: none since it was cleared).
ImportPatch *s_patternCaps = nullptr;
HDC s_patternPrinter = nullptr;
int s_patternTile = 0;

int WINAPI PatternDeviceCaps(HDC dc, int index)
{
    if (dc == s_patternPrinter && index == TECHNOLOGY) return DT_RASPRINTER;
    return s_patternCaps->original<int(WINAPI *)(HDC, int)>()(dc, index);
}

ImportPatch *s_monoBrush = nullptr;
HBRUSH WINAPI PatternBrushWatched(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObject(bitmap, sizeof info, &info);
    s_patternTile = info.bmWidth == info.bmHeight ? info.bmWidth : -1;
    return s_monoBrush->original<HBRUSH(WINAPI *)(HBITMAP)>()(bitmap);
}

ImportPatch *s_dibBrush = nullptr;
HBRUSH WINAPI DibPatternBrushWatched(const void *dib, UINT usage)
{
    const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)dib;
    s_patternTile = h->biWidth == abs(h->biHeight) ? h->biWidth : -1;
    return s_dibBrush->original<HBRUSH(WINAPI *)(const void *, UINT)>()(dib, usage);
}

}  // namespace

// A pattern once made serves every later fill of the same pattern: a fill
// that differs in colour, in the kind of canvas, in the set (the screen's
// takes no colour), in the enlargement of a dense raster printer or in
// taking the box's part of the pattern rather than the whole is a pattern
// of its own, in the first round and the second alike. Each fill is the
// pattern's cell tiled from the canvas's origin, each dot of the cell as
// many dots wide and high as the enlargement, in its colour (black on a
// one-bit canvas and for the screen's set); the brush holds the tile the
// fill's own bitmap has (none: a stock brush for a one-bit pattern of one
// colour).
TEST(ShapePatterns, EachFillTakesItsOwnPatternWhenTheyFollowEachOther)
{
    ShapeScope scope;
    ImportPatch caps(GetModuleHandleA(nullptr), "gdi32.dll", "GetDeviceCaps", (void *)&PatternDeviceCaps);
    ImportPatch mono(GetModuleHandleA(nullptr), "gdi32.dll", "CreatePatternBrush", (void *)&PatternBrushWatched);
    ImportPatch dib(GetModuleHandleA(nullptr), "gdi32.dll", "CreateDIBPatternBrushPt",
                    (void *)&DibPatternBrushWatched);
    ASSERT_TRUE(caps.ok() && mono.ok() && dib.ok());
    s_patternCaps = &caps;
    s_monoBrush = &mono;
    s_dibBrush = &dib;
    const COLORREF black = RGB(0, 0, 0), red = RGB(255, 0, 0);
    struct {
        const char *name;
        BYTE pattern;
        int screen;
        COLORREF colour;
        bool mono;
        bool printer24;   // a raster printer at 24 dots/mm: printer patterns enlarged twice
        bool circle;      // an ellipse's fill: the whole pattern, not the box's part
        COLORREF ink;     // the colour of the cell's dots on a colour canvas
        int scale;        // dots a dot of the cell
        int tile;         // side of the brush's tile; 0: a stock brush
    } cases[] = {
        {"printer 3 black, colour canvas", 3, 0, black, false, false, false, black, 1, 32},
        {"printer 3 red, colour canvas", 3, 0, red, false, false, false, red, 1, 32},
        {"printer 3 blue, colour canvas", 3, 0, RGB(0, 0, 255), false, false, false, RGB(0, 0, 255), 1, 32},
        {"screen 3 red, colour canvas", 3, 1, red, false, false, false, black, 1, 32},
        {"printer 3 red, one-bit canvas", 3, 0, red, true, false, false, black, 1, 32},
        {"printer 3 red, one-bit raster printer at 24 dots/mm", 3, 0, red, true, true, false, black, 2, 16},
        {"printer 3 red circle, one-bit raster printer at 24 dots/mm", 3, 0, red, true, true, true, black, 2, 64},
        // On a one-bit canvas every dot of the pattern that is not white is
        // black, even a light one.
        {"printer 3 yellow, colour canvas", 3, 0, RGB(255, 255, 0), false, false, false, RGB(255, 255, 0), 1, 32},
        {"printer 3 yellow, one-bit canvas", 3, 0, RGB(255, 255, 0), true, false, false, black, 1, 32},
        {"screen 0 black, one-bit canvas", 0, 1, black, true, false, false, black, 1, 0},
        {"screen 1 white, one-bit canvas", 1, 1, black, true, false, false, black, 1, 0},
        {"printer 1 white, one-bit canvas", 1, 0, black, true, false, false, black, 1, 0},
        {"printer 3 red again, colour canvas", 3, 0, red, false, false, false, red, 1, 32},
    };
    for (int round = 0; round < 2; round++)
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", round " + std::to_string(round));
            // The box or the ellipse of 60 x 60 at (50, 50) in tenths of a
            // millimetre; the dots checked lie within 18 of its centre.
            ContextScope density(k.printer24 ? 240 : kDensity, 1.0);
            const int dpm = k.printer24 ? 24 : 10;
            const int from = (80 - 18) * dpm / 10, to = (80 + 18) * dpm / 10;
            ShapeItemSt s = Shape(k.circle ? SHF_CIRCLE_ELLIPSE | SHF_FILLED : SHF_FILLED_BOX, 50, 50, 60, 60, 1);
            s.bPattern = k.pattern;
            s.dwColor = k.colour;
            auto draw = [&](HDC dc) {
                s_patternTile = 0;
                return k.circle ? DrawCircleFnSW(dc, &s, nullptr, nullptr, k.screen, 0, 1)
                                : DrawLineBoxFnSW(dc, &s, nullptr, nullptr, k.screen, 0, 1);
            };
            int wrong = 0;
            std::string where;
            auto check = [&](int x, int y, bool right) {
                if (right) return;
                if (wrong++ < 4) where += " " + std::to_string(x) + "," + std::to_string(y);
            };
            if (k.mono) {
                MonoCanvas c(300, 300);
                s_patternPrinter = k.printer24 ? c.dc() : nullptr;
                ASSERT_EQ(draw(c.dc()), 0);
                s_patternPrinter = nullptr;
                for (int y = from; y < to; y++)
                    for (int x = from; x < to; x++)
                        check(x, y, c.Ink(x, y) == CellInk(k.pattern, x / k.scale, y / k.scale));
            } else {
                ColourCanvas c(300, 300);
                ASSERT_EQ(draw(c.dc()), 0);
                for (int y = from; y < to; y++)
                    for (int x = from; x < to; x++)
                        check(x, y, c.At(x, y) == (CellInk(k.pattern, x / k.scale, y / k.scale) ? k.ink
                                                                                                 : RGB(255, 255, 255)));
            }
            EXPECT_EQ(wrong, 0) << "dots unlike the pattern's, first at" << where;
            EXPECT_EQ(s_patternTile, k.tile);
        }
    s_patternCaps = s_monoBrush = s_dibBrush = nullptr;
}

TEST(ShapePatterns, BitmapsBySetNumberAndEnlargement)
{
    ShapeScope scope;
    struct {
        const char *name;
        int n;
        BOOL screen;
        int enlarge;
        BOOL box;
        int w;
    } cases[] = {
        {"screen 5", 5, TRUE, 1, FALSE, 32},  {"printer 5", 5, FALSE, 1, FALSE, 32},
        {"printer 5 E2 box", 5, FALSE, 2, TRUE, 16}, {"printer 5 E2 circle", 5, FALSE, 2, FALSE, 64},
        {"extra 30 screen", 30, TRUE, 1, FALSE, 32}, {"extra 30 printer", 30, FALSE, 1, FALSE, 32},
    };
    for (const auto &k : cases) {
        HBITMAP b = DrwPatternBitmap(k.n, k.screen, k.enlarge, k.box, RGB(0, 0, 0));
        ASSERT_TRUE(b) << k.name;
        BITMAP info = {};
        GetObject(b, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, k.w) << k.name;
        EXPECT_EQ(info.bmHeight, k.w) << k.name;
        DeleteObject(b);
    }
    // Pattern 30 is bitmap 19607 in both sets.
    EXPECT_TRUE(LoadBitmapA(g_QvDrw.hResInstance, MAKEINTRESOURCEA(19607)));
    EXPECT_FALSE(LoadBitmapA(g_QvDrw.hResInstance, MAKEINTRESOURCEA(19600)));
    // Only raster printers enlarge; at 24 dots/mm by 2, at 8 and 12 not.
    MonoCanvas c(10, 10);
    ContextScope dense(240, 1.0);
    EXPECT_EQ(DrwPatternEnlargement(c.dc()), 1);
    // A pattern brush from a bitmap, its copy freed.
    HBITMAP b = DrwPatternBitmap(3, TRUE, 1, FALSE, 0);
    HBRUSH brush = CreateDIBPatternBrushFromBMP(nullptr, b);
    EXPECT_TRUE(brush);
    EXPECT_FALSE(CreateDIBPatternBrushFromBMP(nullptr, nullptr));
    DeleteObject(brush);
    DeleteObject(b);
}

TEST(ShapeSlanted, PiecesAndDashPeriods)
{
    ShapeScope scope;
    // Along a horizontal slanted line of 3 dots at 10 dots/mm: dashes of
    // 14 dots every 17, dots of 2 every 5, dash-dot 14 + 2 every 22.
    struct {
        const char *name;
        BYTE style;
        int width, pen;
        std::vector<std::pair<int, int>> runs;   // inked runs along the line (from, to)
    } cases[] = {
        {"solid", 0, 3, 1, {{20, 220}}},
        {"dash", 1, 3, 1, {{20, 34}, {37, 51}, {54, 68}}},
        {"dot", 2, 3, 1, {{20, 22}, {25, 27}, {30, 32}}},
        {"dash-dot", 3, 3, 1, {{20, 34}, {37, 39}, {42, 56}, {59, 61}}},
        {"style 4", 4, 3, 1, {}},
        {"no pen flag", 1, 3, 0, {}},
    };
    for (const auto &k : cases) {
        MonoCanvas c(300, 100);
        ShapeItemSt s = Shape(SHF_SLANTED, 20, 50, 200, 0, k.width, k.style);
        ASSERT_EQ(LineBox(c, &s, k.pen), 0) << k.name;
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < 300; x++) {
            if (!c.Ink(x, 50)) continue;
            if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
            else runs.push_back({x, x});
        }
        if (runs.size() > k.runs.size()) runs.resize(k.runs.size());
        ASSERT_EQ(runs.size(), k.runs.size()) << k.name;
        for (size_t i = 0; i < runs.size(); i++) {
            EXPECT_NEAR(runs[i].first, k.runs[i].first, 1) << k.name << " run " << i;
            EXPECT_NEAR(runs[i].second, k.runs[i].second, 1) << k.name << " run " << i;
        }
        if (!k.runs.empty()) {
            // Three dots thick: y - 1 to y + 1.
            EXPECT_TRUE(c.Ink(k.runs[0].first + 1, 49)) << k.name;
            EXPECT_TRUE(c.Ink(k.runs[0].first + 1, 51)) << k.name;
            EXPECT_FALSE(c.Ink(k.runs[0].first + 1, 53)) << k.name;
        }
    }
    // A diagonal: ink on the line, one line for width 1.
    MonoCanvas d(300, 300);
    ShapeItemSt diag = Shape(SHF_SLANTED, 20, 20, 200, 200, 5, 0);
    LineBox(d, &diag);
    EXPECT_TRUE(d.Ink(120, 120));
    EXPECT_FALSE(d.Ink(120, 140));
    MonoCanvas thin(300, 300);
    ShapeItemSt one = Shape(SHF_SLANTED, 20, 20, 200, 200, 1, 1);
    LineBox(thin, &one);
    EXPECT_TRUE(thin.Ink(21, 21));
    // A rate that shrinks the line to nothing draws nothing and divides by
    // nothing.
    ShapeScope tiny(0.001);
    MonoCanvas t(50, 50);
    ShapeItemSt small = Shape(SHF_SLANTED, 20, 20, 200, 100, 30, 1);
    EXPECT_EQ(LineBox(t, &small), 0);
}

TEST(ShapeCircles, ArcsPiesChordsAndRadialPoints)
{
    ShapeScope scope;
    // A circle of 100 dots at (50, 50): centre (100, 100). Ink is counted
    // by quarter (top left, top right, bottom left, bottom right), two dots
    // off the axes.
    struct {
        const char *name;
        DWORD flags;
        int a1, a2;
        bool quarters[4];
        bool centre;
        int x1, y1, x2, y2;   // radial points of the smaller and the larger angle
    } cases[] = {
        // A quarter from 9 o'clock to 12 o'clock, clockwise.
        {"arc 0-900", SHF_CIRCLE_EQUAL | SHF_ARC_ONLY, 0, 900, {true, false, false, false}, false, -50, 0, 0, -50},
        {"pie 1800-900 filled", SHF_CIRCLE_EQUAL | SHF_CIRCLE_PIE | SHF_FILLED, 1800, 900,
         {false, true, false, false}, true, 0, -50, 50, 0},
        {"chord 0-1800 filled", SHF_CIRCLE_EQUAL | SHF_FILLED, 0, 1800, {true, true, false, false}, true, -50, 0,
         50, 0},
        {"chord 900-2700", SHF_CIRCLE_EQUAL, 900, 2700, {false, true, false, true}, false, 0, -50, 0, 50},
        {"ellipse", SHF_CIRCLE_EQUAL | SHF_CIRCLE_ELLIPSE | SHF_FILLED, 0, 0, {true, true, true, true}, true, 0, 0, 0,
         0},
    };
    for (const auto &k : cases) {
        MonoCanvas c(200, 200);
        ShapeItemSt s = Shape(k.flags, 50, 50, 100, 37, 1);
        s.wParam1 = (uint16_t)k.a1;
        s.wEndAngle = (uint16_t)k.a2;
        ASSERT_EQ(DrawCircleFnSW(c.dc(), &s, nullptr, nullptr, 0, 0, 1), 0) << k.name;
        int quarter[4] = {};
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 200; x++)
                if (c.Ink(x, y) && abs(x - 100) > 2 && abs(y - 100) > 2) quarter[(y > 100) * 2 + (x > 100)]++;
        for (int q = 0; q < 4; q++) EXPECT_EQ(quarter[q] > 0, k.quarters[q]) << k.name << " quarter " << q;
        EXPECT_EQ(c.Ink(97, 97) || c.Ink(103, 97), k.centre) << k.name;
        EXPECT_EQ(s.sArcX1, k.x1) << k.name;
        EXPECT_EQ(s.sArcY1, k.y1) << k.name;
        EXPECT_EQ(s.sArcX2, k.x2) << k.name;
        EXPECT_EQ(s.sArcY2, k.y2) << k.name;
        // The circle's height follows its width; the angles stay.
        EXPECT_EQ(s.sHeight, 100) << k.name;
        EXPECT_EQ(s.wParam1, k.a1) << k.name;
        EXPECT_EQ(s.wEndAngle, k.a2) << k.name;
    }
    // Radial points of an ellipse at 45 degrees (tenths 1350 from 9
    // o'clock clockwise: mathematical 45), written back at rate 1.
    ShapeScope half(0.5);
    MonoCanvas c(200, 200);
    ShapeItemSt e = Shape(SHF_CIRCLE_PIE, 20, 20, 200, 100, 1);
    e.wParam1 = 1350;
    e.wEndAngle = 1800;
    DrawCircleFnSW(c.dc(), &e, nullptr, nullptr, 0, 0, 1);
    double u = 50.0 * 25 / sqrt(50.0 * 50 + 25.0 * 25);   // the half-size box, 100 x 50
    EXPECT_EQ(e.sArcX1, (int16_t)lround(u / 0.5));
    EXPECT_EQ(e.sArcY1, (int16_t)lround(-u / 0.5));
    EXPECT_EQ(e.sArcX2, 100);
    EXPECT_EQ(e.sArcY2, 0);
    // No size or no line: nothing, the record untouched.
    ShapeItemSt flat = Shape(SHF_CIRCLE_ELLIPSE, 20, 20, 0, 50, 1);
    EXPECT_EQ(DrawCircleFnSW(c.dc(), &flat, nullptr, nullptr, 0, 0, 1), 0);
    EXPECT_EQ(flat.sX, 20);
}

TEST(ShapeCircles, ForTheOutsideCheck)
{
    ShapeScope scope;
    std::string folder = ProgramFolder() + "shapes_out";
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    // name, kind flags, box and angles; Pillow draws the same from the list.
    struct {
        const char *name;
        DWORD flags;
        int x, y, w, h, a1, a2;
    } cases[] = {
        {"ellipse", SHF_CIRCLE_ELLIPSE | SHF_FILLED, 20, 30, 160, 90, 0, 0},
        {"circle", SHF_CIRCLE_ELLIPSE | SHF_FILLED | SHF_CIRCLE_EQUAL, 30, 30, 140, 5, 0, 0},
        {"pie", SHF_CIRCLE_PIE | SHF_FILLED, 20, 20, 160, 160, 300, 1500},
        {"pie_wide", SHF_CIRCLE_PIE | SHF_FILLED, 10, 40, 180, 100, 2000, 3300},
        {"chord", SHF_FILLED, 20, 20, 160, 160, 450, 2250},
        {"chord_wide", SHF_FILLED, 10, 50, 180, 90, 0, 2700},
    };
    std::string list;
    for (const auto &k : cases) {
        MonoCanvas c(200, 200);
        ShapeItemSt s = Shape(k.flags, k.x, k.y, k.w, k.h, 1);
        s.wParam1 = (uint16_t)k.a1;
        s.wEndAngle = (uint16_t)k.a2;
        ASSERT_EQ(DrawCircleFnSW(c.dc(), &s, nullptr, nullptr, 0, 0, 1), 0) << k.name;
        ASSERT_TRUE(c.Save(folder + "\\" + k.name + ".bmp"));
        list += std::string(k.name) + " " + std::to_string(k.flags) + " " + std::to_string(s.sX) + " " +
                std::to_string(s.sY) + " " + std::to_string(s.sWidth) + " " + std::to_string(s.sHeight) + " " +
                std::to_string(k.a1) + " " + std::to_string(k.a2) + " " + std::to_string(s.sArcX1) + " " +
                std::to_string(s.sArcY1) + " " + std::to_string(s.sArcX2) + " " + std::to_string(s.sArcY2) + "\n";
    }
    ASSERT_TRUE(WriteBytes(folder + "\\shapes.txt", list));
}

TEST(ShapePolygons, PointsUpToThirty)
{
    ShapeScope scope;
    struct {
        const char *name;
        int count;
        DWORD flags;
        bool drawn;
    } cases[] = {{"triangle", 3, 0, true}, {"thirty filled", 30, SHF_FILLED, true}, {"thirty-one", 31, 0, false}};
    for (const auto &k : cases) {
        std::vector<PolygonPointSt> p(64);
        for (int i = 0; i < k.count; i++) {
            double t = 2 * 3.14159265358979 * i / k.count;
            p[i] = {(int16_t)lround(100 + 80 * cos(t)), (int16_t)lround(100 + 80 * sin(t))};
        }
        MonoCanvas c(200, 200);
        ShapeItemSt s = Shape(k.flags, 7, 7, 7, 7, 1);
        s.wParam1 = (uint16_t)k.count;
        ASSERT_EQ(DrawPolygonFnSW(c.dc(), &s, p.data(), 0, 0, 1), 0) << k.name;
        EXPECT_EQ(c.InkCount() > 0, k.drawn) << k.name;
        EXPECT_EQ(c.Ink(100, 100), (k.flags & SHF_FILLED) != 0) << k.name;
        if (k.drawn) {
            EXPECT_TRUE(c.Ink(180, 100)) << k.name;   // the first point
        }
        EXPECT_EQ(s.sX, 7) << k.name;
    }
}

TEST(ShapeCaptions, AlongLinesInFourDirections)
{
    ShapeScope scope;
    ShapeTextSt cap = {};
    cap.wSize = 200;   // 20 pt: 71 dots at 10 dots/mm
    cap.bCaptionOn = 0x80;
    cap.wFlags = 0x04;   // from the start
    strcpy(cap.szFaceName, "IPAGothic");
    cap.dwColor = RGB(0, 0, 0);
    cap.wWidthPercent = cap.wHeightPercent = 100;
    cap.bCharset = SHIFTJIS_CHARSET;
    const char *text = "AB";
    cap.wLength = 2;
    // A horizontal line at y = 200 from x = 100 to 400: direction 0 stands
    // the characters on the line, 2 hangs them upside down above it from
    // the start, 1 and 3 lay them along the line turned.
    RECT boxes[4];
    for (WORD d = 0; d < 4; d++) {
        MonoCanvas c(500, 400);
        ShapeItemSt s = Shape(SHF_LINE | SHF_CAPTION, 100, 200, 300, 0, 1);
        cap.wDirection = d;
        ASSERT_EQ(DrawLineBoxFnSW(c.dc(), &s, &cap, text, 0, 0, 0), 0) << d;
        boxes[d] = c.InkBox();
        EXPECT_GT(c.InkCount(), 200) << d;
        EXPECT_GE(boxes[d].left, 100 - 80) << d;
        EXPECT_LE(boxes[d].right, 400) << d;
    }
    EXPECT_LE(boxes[0].bottom, 202);   // on the line
    EXPECT_GE(boxes[0].top, 200 - 80);
    for (int d = 1; d < 4; d++) EXPECT_FALSE(EqualRect(&boxes[0], &boxes[d])) << d;
    // Placement at the end puts the text at the far end of the line.
    MonoCanvas c(500, 400);
    ShapeItemSt s = Shape(SHF_LINE | SHF_CAPTION, 100, 200, 300, 0, 1);
    cap.wDirection = 0;
    cap.wFlags = 0x0C;
    DrawLineBoxFnSW(c.dc(), &s, &cap, text, 0, 0, 0);
    EXPECT_GT(c.InkBox().left, 300);
    EXPECT_LE(c.InkBox().right, 402);
    // A caption of tags only, one character, a grey outline: no division
    // by zero, nothing drawn where nothing may be.
    struct {
        const char *text;
        int grey;
        bool ink;
    } edge[] = {{"^B^B", 0, false}, {"X", 0, true}, {"XY", 1, false}};
    for (const auto &e : edge) {
        // Ink beyond what the same line draws without its caption.
        MonoCanvas k(500, 400), bare(500, 400);
        ShapeItemSt line = Shape(SHF_LINE | SHF_CAPTION, 100, 200, 300, 0, 1);
        ShapeItemSt plain = Shape(SHF_LINE, 100, 200, 300, 0, 1);
        cap.wFlags = 0;
        cap.wLength = (uint16_t)strlen(e.text);
        DrawLineBoxFnSW(k.dc(), &line, &cap, e.text, 0, e.grey, 0);
        DrawLineBoxFnSW(bare.dc(), &plain, nullptr, nullptr, 0, e.grey, 0);
        EXPECT_EQ(k.InkCount() > bare.InkCount(), e.ink) << e.text;
    }
}

TEST(ShapeCaptions, AroundCircles)
{
    ShapeScope scope;
    ShapeTextSt cap = Caption(100, 6);
    const char *text = "CIRCLE";
    // The upper half of a circle of radius 150 at (250, 250): every caption
    // dot lies within a character's height inside the circle, above the
    // centre.
    for (WORD placement : {0, 0x04, 0x08, 0x0C}) {
        MonoCanvas c(500, 500);
        ShapeItemSt s = Shape(SHF_CIRCLE_EQUAL | SHF_ARC_ONLY | SHF_CAPTION, 100, 100, 300, 300, 1);
        s.wParam1 = 0;
        s.wEndAngle = 1800;
        cap.wFlags = placement;
        ASSERT_EQ(DrawCircleFnSW(c.dc(), &s, &cap, text, 0, 0, 0), 0);
        int ink = 0, outside = 0;
        for (int y = 0; y < 500; y++)
            for (int x = 0; x < 500; x++) {
                if (!c.Ink(x, y)) continue;
                ink++;
                double r = hypot(x - 250.0, y - 250.0);
                if (r > 152 || r < 150 - 45 || y > 252) outside++;
            }
        EXPECT_GT(ink, 100) << placement;
        EXPECT_EQ(outside, 0) << placement;
    }
    // An ellipse caption and a caption of one character on a circle.
    MonoCanvas c(500, 500);
    ShapeItemSt e = Shape(SHF_CIRCLE_ELLIPSE | SHF_CAPTION, 50, 150, 400, 200, 1);
    e.wEndAngle = 1800;
    cap.wFlags = 0;
    DrawCircleFnSW(c.dc(), &e, &cap, text, 0, 0, 0);
    EXPECT_GT(c.InkCount(), 100);
    MonoCanvas one(500, 500);
    ShapeItemSt s = Shape(SHF_CIRCLE_EQUAL | SHF_ARC_ONLY | SHF_CAPTION, 100, 100, 300, 300, 1);
    s.wEndAngle = 1800;
    cap.wLength = 1;
    DrawCircleFnSW(one.dc(), &s, &cap, "O", 0, 0, 0);
    EXPECT_GT(one.InkCount(), 20);
}

// A caption whose tags cannot be stripped (every working buffer of the
// utility library in use) fails the drawing with the no-memory code and
// leaves the module's text state as it was: a text drawn next is no
// caption. With a buffer free again the same line takes its caption.
TEST(ShapeCaptions, ACaptionThatCannotBeReadFailsTheDrawing)
{
    ShapeScope scope;
    BoxWatch watch;
    ShapeTextSt cap = Caption(200, 2);
    const QvTextStateSt before = g_QvText;
    ASSERT_FALSE(before.bAngledCaption);
    MonoCanvas c(500, 400), whole(500, 400);
    ShapeItemSt s = Shape(SHF_LINE | SHF_CAPTION, 100, 200, 300, 0, 1);
    void *held[TMPBUF_SLOTS];
    for (void *&b : held) ASSERT_NE(b = GetTmpBufFnPV(16), nullptr);
    SetDrwLastError(0);
    short rc = DrawLineBoxFnSW(c.dc(), &s, &cap, "AB", 0, 0, 0);
    for (void *b : held) FreeTmpBufFnV(b);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
    EXPECT_FALSE(g_QvText.bAngledCaption) << "the text state was left a caption's";
    EXPECT_EQ(g_QvText.nCaptionEscapement, before.nCaptionEscapement);

    ShapeItemSt again = Shape(SHF_LINE | SHF_CAPTION, 100, 200, 300, 0, 1);
    ShapeItemSt bare = Shape(SHF_LINE, 100, 200, 300, 0, 1);
    MonoCanvas line(500, 400);
    ASSERT_EQ(DrawLineBoxFnSW(whole.dc(), &again, &cap, "AB", 0, 0, 0), 0);
    ASSERT_EQ(DrawLineBoxFnSW(line.dc(), &bare, nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_GT(whole.InkCount(), line.InkCount() + 200);
}

TEST(ShapeResources, ManyDrawingsLeakNoGdiObject)
{
    ShapeScope scope;
    MonoCanvas c(300, 300);
    ShapeTextSt cap = {};
    cap.wSize = 80;
    cap.bCaptionOn = 0x80;
    strcpy(cap.szFaceName, "IPAGothic");
    cap.wWidthPercent = cap.wHeightPercent = 100;
    cap.wLength = 3;
    PolygonPointSt points[4] = {{10, 10}, {100, 20}, {80, 90}, {20, 70}};
    HGDIOBJ pen = GetCurrentObject(c.dc(), OBJ_PEN), brush = GetCurrentObject(c.dc(), OBJ_BRUSH);
    HGDIOBJ font = GetCurrentObject(c.dc(), OBJ_FONT);
    ASSERT_TRUE(GdiCountMoves());
    DWORD before = GdiObjectCount();
    for (int i = 0; i < 3000; i++) {
        ShapeItemSt box = Shape(SHF_FILLED_BOX | SHF_CAPTION, 20, 20, 100, 60, 3);
        box.bPattern = (BYTE)(i % 32);
        box.wParam1 = (uint16_t)(i % 2 ? 10 : 0);
        DrawLineBoxFnSW(c.dc(), &box, &cap, "Box", i % 2, 0, 1);
        ShapeItemSt slant = Shape(SHF_SLANTED, 20, 20, 100, 60, 3, (BYTE)(i % 4));
        DrawLineBoxFnSW(c.dc(), &slant, nullptr, nullptr, 0, i % 3 == 0, 1);
        ShapeItemSt circle = Shape(SHF_CIRCLE_PIE | SHF_FILLED | SHF_CAPTION, 20, 20, 120, 120, 2);
        circle.bPattern = (BYTE)(i % 32);
        circle.wEndAngle = 2000;
        DrawCircleFnSW(c.dc(), &circle, &cap, "Pie", 0, 0, 1);
        ShapeItemSt poly = Shape(SHF_FILLED, 0, 0, 0, 0, 1);
        poly.wParam1 = 4;
        poly.bPattern = (BYTE)(i % 32);
        DrawPolygonFnSW(c.dc(), &poly, points, i % 2, 0, 1);
    }
    DWORD after = GdiObjectCount();
    EXPECT_LE(after, before + 2);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_FONT), font);
}
