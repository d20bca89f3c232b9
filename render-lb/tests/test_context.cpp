// The drawing context: dot conversions at the head densities, the
// micrometre rules, extents per direction, the error code, the resource
// library's handle, the routine that ANDs an item bitmap into a target, and
// the context's colours that every item leaves as it found them.
#include "lbtest.h"
#include "bmpbuild.h"
#include "importpatch.h"
#include "itembody.h"
#include <math.h>
#include <algorithm>
#include <functional>
#include <vector>

TEST(DotConversions, TenthsAndHundredthsAtEveryDensity)
{
    struct Case { WORD density; short v; BYTE n; short dots; } cases[] = {
        {80, 25, 1, 20}, {80, -25, 1, -20}, {80, 1, 1, 1}, {80, 0, 1, 0},   // 0.8 + 0.5
        {80, 6, 1, 5}, {80, -6, 1, -5}, {80, 125, 2, 10}, {80, 7, 2, 0},    // 0.56 + 0.05
        {80, -119, 2, -9},
        {120, 10, 1, 12}, {120, 1, 1, 1}, {120, -4, 1, -5},                  // -4.8 - 0.5
        {120, 125, 2, 15}, {120, 4, 2, 0},                                  // 0.48 + 0.05
        {240, 1, 1, 2}, {240, 3, 1, 7}, {240, -3, 1, -7}, {240, 2, 2, 0},   // 0.48 + 0.05
        {240, 1000, 1, 2400}, {240, 1365, 1, 3276},
    };
    for (const Case &c : cases) {
        ContextScope s(c.density, 1.0);
        EXPECT_EQ(DrwDmm2DotEx(c.v, c.n), c.dots) << c.v << " / 10^" << (int)c.n << " at " << c.density;
        if (c.n == 1) {
            EXPECT_EQ(DrwDmm2Dot(c.v), c.dots) << c.v << " at " << c.density;
        }
    }
}

TEST(DotConversions, BeyondSixteenBitsIsRefusedNotWrapped)
{
    ContextScope s(240, 1.0);
    short dots = 1;
    // 3277 tenths at 24 dots/mm are 7864.8 dots; 32767 tenths 78640.
    EXPECT_FALSE(DrwDmm2DotChecked(32767, 1, &dots));
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(DrwDmm2Dot(32767), 32767);
    EXPECT_EQ(DrwDmm2Dot(-32768), -32768);
    EXPECT_TRUE(DrwDmm2DotChecked(13653, 1, &dots));
    EXPECT_EQ(dots, 32767);
    EXPECT_FALSE(DrwDotsFromDouble(INFINITY, &dots));
    EXPECT_FALSE(DrwDotsFromDouble(NAN, &dots));
    EXPECT_FALSE(DrwDotsFromDouble(32768.0, &dots));
    EXPECT_TRUE(DrwDotsFromDouble(-32768.9, &dots));
    EXPECT_EQ(dots, -32768);
}

TEST(DotConversions, MicrometreRules)
{
    struct Case { WORD density; WORD um; short up, nearest; } cases[] = {
        {80, 330, 3, 3},       // 2.64 up; 2.64 + 0.5
        {120, 330, 4, 4},      // 3.96
        {80, 250, 2, 2},       // exactly 2: no rounding up
        {80, 251, 3, 2},
        {80, 180, 2, 1},       // 1.44
        {240, 1, 1, 0},
        {80, 0, 0, 0},
        {120, 65535, 787, 786},      // 786.42
    };
    for (const Case &c : cases) {
        ContextScope s(c.density, 1.0);
        short up = -1, nearest = -1;
        EXPECT_TRUE(DrwMicronsToDotsUp(c.um, &up));
        EXPECT_TRUE(DrwMicronsToDotsNearest(c.um, &nearest));
        EXPECT_EQ(up, c.up) << c.um << " at " << c.density;
        EXPECT_EQ(nearest, c.nearest) << c.um << " at " << c.density;
    }
}

TEST(DrawingContext, BeforeTheHostSetsIt)
{
    // Density and rate start at 0: sizes come out 0 and a rate that is no
    // number is refused, nothing divides by zero.
    ContextScope s(0, 0.0);
    EXPECT_EQ(DrwDmm2Dot(1000), 0);
    short dots = -1;
    EXPECT_TRUE(DrwMicronsToDotsUp(500, &dots));
    EXPECT_EQ(dots, 0);
    EXPECT_TRUE(DrwScaleByRate(400, &dots));
    EXPECT_EQ(dots, 0);
    SetDispRateFnV(INFINITY);
    EXPECT_FALSE(DrwScaleByRate(400, &dots));
    EXPECT_FALSE(DrwScaleByRate(0, &dots));  // 0 x infinity is no number
    SetDispRateFnV(NAN);
    EXPECT_FALSE(DrwScaleByRate(1, &dots));
}

TEST(DrawingContext, RateTolerance)
{
    struct Case { double rate; BOOL plain, tolerant; } cases[] = {
        {1.0, FALSE, FALSE}, {1.000001, TRUE, FALSE}, {0.999995, TRUE, FALSE},
        {1.00002, TRUE, TRUE}, {0.5, TRUE, TRUE}, {0.0, TRUE, TRUE},
    };
    for (const Case &c : cases) {
        ContextScope s(80, c.rate);
        EXPECT_EQ(DrwRateStretches(FALSE), c.plain) << c.rate;
        EXPECT_EQ(DrwRateStretches(TRUE), c.tolerant) << c.rate;
    }
}

TEST(DrawingContext, ErrorCodeSurvivesSuccessAndVersionIsKept)
{
    QvDrwContextSt saved = g_QvDrw;
    SetDrwLastError(QVERR_CODE_FAILED);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_CODE_FAILED);
    // Successful work leaves the code alone.
    short dots;
    EXPECT_TRUE(DrwDmm2DotChecked(10, 1, &dots));
    RECT r;
    EXPECT_TRUE(DrwTurnedRect(0, 0, 10, 10, 0, &r));
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_CODE_FAILED);
    SetDrawVersionFnV(0x12345678);
    EXPECT_EQ(g_QvDrw.dwDrawVersion, 0x12345678u);
    g_QvDrw = saved;
}

TEST(DrawingContext, AttachTakesTheResourceLibrary)
{
    typedef HINSTANCE(WINAPI * GetResInstanceFn)(void);
    HMODULE res = GetModuleHandleA("QvRes.dll");
    ASSERT_NE(res, nullptr);
    auto get = (GetResInstanceFn)(void *)GetProcAddress(res, "GetResInstance");
    ASSERT_NE(get, nullptr);
    HINSTANCE saved = g_QvDrw.hResInstance;
    g_QvDrw.hResInstance = NULL;
    QvDrwAttach();
    EXPECT_EQ(g_QvDrw.hResInstance, get());
    EXPECT_EQ(g_QvDrw.hResInstance, res);
    // The texts of the drawers' codes are in it.
    char text[256] = "";
    EXPECT_GT(LoadStringA(res, QVERR_CODE_FAILED, text, sizeof text), 0);
    g_QvDrw.hResInstance = saved;
}

TEST(ReturnContract, ExtentsPerDirection)
{
    // An item of unturned size 100 x 40 dots anchored at (200, 300).
    struct Case { int dir; RECT rect; short w, h; } cases[] = {
        {0, {200, 300, 300, 340}, 100, 40},
        {1, {200, 200, 240, 300}, 40, -100},
        {2, {100, 260, 200, 300}, -100, -40},
        {3, {160, 300, 200, 400}, -40, 100},
    };
    for (const Case &c : cases) {
        RECT r;
        ASSERT_TRUE(DrwTurnedRect(200, 300, 100, 40, c.dir, &r));
        EXPECT_EQ(r.left, c.rect.left) << c.dir;
        EXPECT_EQ(r.top, c.rect.top) << c.dir;
        EXPECT_EQ(r.right, c.rect.right) << c.dir;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.dir;
        BarcodeItemSt item = {};
        ASSERT_TRUE(DrwReturnExtent(200, 300, 100, 40, c.dir, &item.sX, &item.sY, &item.sWidth, &item.sHeight));
        EXPECT_EQ(item.sX, 200);
        EXPECT_EQ(item.sY, 300);
        EXPECT_EQ(item.sWidth, c.w) << c.dir;
        EXPECT_EQ(item.sHeight, c.h) << c.dir;
        // The two corners span the rectangle.
        EXPECT_EQ(std::min(item.sX, (int16_t)(item.sX + item.sWidth)), r.left) << c.dir;
        EXPECT_EQ(std::max(item.sY, (int16_t)(item.sY + item.sHeight)), r.bottom) << c.dir;
    }
}

TEST(ReturnContract, CornersBeyondSixteenBitsAreRefused)
{
    int16_t x = 7, y = 7, w = 7, h = 7;
    EXPECT_FALSE(DrwReturnExtent(32000, 0, 1000, 10, 0, &x, &y, &w, &h));
    EXPECT_FALSE(DrwReturnExtent(100, -32000, 1000, 10, 1, &x, &y, &w, &h));
    EXPECT_FALSE(DrwReturnExtent(40000, 0, 1, 1, 0, &x, &y, &w, &h));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(w, 7);
    RECT r;
    EXPECT_FALSE(DrwTurnedRect(-32000, 0, 10, 1000, 3, &r));
    EXPECT_TRUE(DrwReturnExtent(-32000, 0, 10, 1000, 1, &x, &y, &w, &h));
}

namespace {

// A monochrome item bitmap of w x h with a black left half.
HBITMAP HalfBlackItem(int w, int h)
{
    int line = (w + 15) / 16 * 2;
    std::vector<BYTE> rows((size_t)line * h, 0xFF);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w / 2; x++) rows[(size_t)y * line + x / 8] &= (BYTE)~(0x80 >> (x % 8));
    return CreateBitmap(w, h, 1, 1, rows.data());
}

} // namespace

TEST(CombineItemBitmap, AndsAtRateOneAndStretchesAtOtherRates)
{
    struct Case { double rate; int x0, x1, y0, y1; } cases[] = {
        // An 8 x 4 item at (4, 2): black over x 4..7 at rate 1.
        {1.0, 4, 8, 2, 6},
        // At rate 2 the place and size double: black over x 8..15, y 4..11.
        {2.0, 8, 16, 4, 12},
    };
    for (const Case &c : cases) {
        ContextScope s(80, c.rate);
        MonoCanvas t(32, 16);
        // A black dot of the label under the item's white half stays.
        t.SetInk(c.x1 + 1, c.y0);
        HBITMAP item = HalfBlackItem(8, 4);
        ASSERT_TRUE(DrwCombineItemBitmap(t.dc(), item, 4, 2, 8, 4, FALSE)) << c.rate;
        DeleteObject(item);
        for (int y = 0; y < t.height(); y++) {
            for (int x = 0; x < t.width(); x++) {
                bool want = (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) || (x == c.x1 + 1 && y == c.y0);
                ASSERT_EQ(t.Ink(x, y), want) << "rate " << c.rate << " at " << x << "," << y;
            }
        }
    }
}

namespace {

// An item of bw x bh ANDed into a label at (x, y) over w x h, with the
// label's text and background colours.
struct ItemCase {
    int bw, bh, x, y, w, h;
    COLORREF text, back;
};

// Through the combining routine and through a plain blit, onto labels of
// 640 x 48 with a few dots of their own: the same pixels.
void ExpectTheBlitsPixels(const ItemCase &c, const char *route, const std::function<HDC(MonoCanvas &)> &target)
{
    const int line = (c.bw + 15) / 16 * 2;
    std::vector<BYTE> rows((size_t)line * c.bh);
    for (int y = 0; y < c.bh; y++)
        for (int x = 0; x < c.bw; x++)
            if ((x + 2 * y + x * y) % 11 < 5) rows[(size_t)y * line + x / 8] |= (BYTE)(0x80 >> (x % 8));
    HBITMAP item = CreateBitmap(c.bw, c.bh, 1, 1, rows.data());
    MonoCanvas combined(640, 48), blit(640, 48);
    for (MonoCanvas *t : {&combined, &blit}) {
        for (int k = 0; k < 48; k++) t->SetInk((k * 13) % 640, k);
        SetTextColor(t->dc(), c.text);
        SetBkColor(t->dc(), c.back);
    }
    EXPECT_TRUE(DrwCombineItemBitmap(target(combined), item, c.x, c.y, c.w, c.h, FALSE))
        << route << ", " << c.bw << " x " << c.bh << " at " << c.x << "," << c.y;
    HDC mem = CreateCompatibleDC(blit.dc());
    HGDIOBJ old = SelectObject(mem, item);
    BitBlt(blit.dc(), c.x, c.y, c.w, c.h, mem, 0, 0, SRCAND);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(item);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 640; x++)
            ASSERT_EQ(combined.Ink(x, y), blit.Ink(x, y))
                << route << ", " << c.bw << " x " << c.bh << " at " << c.x << "," << c.y << ": dot " << x << "," << y;
}

const COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

} // namespace

// A 1-bit label takes an item's rows without a blit between the two kinds
// of bitmap: the pixels must be the blit's, whatever the widths (rows of
// the item padded to 16 bits, of the label to 32), the part of the item
// used, an item across the label's edges and the text and background
// colours the blit maps black and white to.
TEST(CombineItemBitmap, OneBitLabelsGetTheBlitsPixels)
{
    ContextScope s(80, 1.0);
    const ItemCase cases[] = {
        {13, 5, 3, 1, 13, 5, kBlack, kWhite},
        {613, 37, 5, 2, 611, 30, kBlack, kWhite},
        {47, 9, 33, 0, 40, 9, kWhite, kBlack},
        {47, 9, 1, 3, 47, 9, RGB(200, 0, 0), RGB(0, 0, 90)},
        // Across the left and top edges, the right and bottom ones, and
        // white on black across the left and bottom ones.
        {47, 9, -5, -3, 47, 9, kBlack, kWhite},
        {47, 12, 611, 41, 47, 9, kBlack, kWhite},
        {47, 9, -9, 43, 40, 9, kWhite, kBlack},
    };
    for (const ItemCase &c : cases) {
        const LONG rowsBefore = g_DrwRowPaths.lItemRows;
        ExpectTheBlitsPixels(c, "a 1-bit label", [](MonoCanvas &t) { return t.dc(); });
        EXPECT_EQ(g_DrwRowPaths.lItemRows - rowsBefore, 1) << c.bw << " x " << c.bh << ": through the rows";
    }
}

namespace {

// The label whose device context answers as a raster printer's.
ImportPatch *s_deviceCaps = nullptr;
HDC s_printerDc = nullptr;

int WINAPI PrinterDeviceCaps(HDC dc, int index)
{
    if (dc == s_printerDc && index == TECHNOLOGY) return DT_RASPRINTER;
    return s_deviceCaps->original<int(WINAPI *)(HDC, int)>()(dc, index);
}

} // namespace

// A raster printer takes the item through a packed DIB, black on white: the
// blit's pixels, the top rows of an item taller than its rectangle among
// them.
TEST(CombineItemBitmap, RasterPrintersGetTheBlitsPixels)
{
    ContextScope s(80, 1.0);
    ImportPatch patch(GetModuleHandleA(nullptr), "gdi32.dll", "GetDeviceCaps", (void *)&PrinterDeviceCaps);
    ASSERT_TRUE(patch.ok());
    s_deviceCaps = &patch;
    const ItemCase cases[] = {
        {13, 5, 3, 1, 13, 5, kBlack, kWhite},
        {613, 37, 5, 2, 611, 30, kBlack, kWhite},
        {47, 19, 33, 4, 40, 9, kBlack, kWhite},
        {47, 9, -5, -3, 47, 9, kBlack, kWhite},
        {47, 12, 611, 41, 47, 9, kBlack, kWhite},
    };
    for (const ItemCase &c : cases) {
        const LONG rowsBefore = g_DrwRowPaths.lItemRows;
        ExpectTheBlitsPixels(c, "a raster printer", [](MonoCanvas &t) {
            s_printerDc = t.dc();
            EXPECT_EQ(GetDeviceCaps(t.dc(), TECHNOLOGY), DT_RASPRINTER);
            return t.dc();
        });
        EXPECT_EQ(g_DrwRowPaths.lItemRows, rowsBefore) << c.bw << " x " << c.bh << ": not through the rows";
    }
    s_printerDc = nullptr;
    s_deviceCaps = nullptr;
}

TEST(CombineItemBitmap, ToleranceOfTwoDimensionalCodesAndRefusals)
{
    // Within the tolerance a 2-D code is copied one to one.
    ContextScope s(80, 1.000005);
    MonoCanvas t(32, 16);
    HBITMAP item = HalfBlackItem(8, 4);
    ASSERT_TRUE(DrwCombineItemBitmap(t.dc(), item, 0, 0, 8, 4, TRUE));
    EXPECT_TRUE(t.Ink(3, 3));
    EXPECT_FALSE(t.Ink(4, 0));
    // A rate that is no number, or no bitmap (none, or an object of
    // another kind), fails with the memory code and draws nothing.
    QvDrwContextSt saved = g_QvDrw;
    SetDispRateFnV(INFINITY);
    g_QvDrw.wLastError = 0;
    EXPECT_FALSE(DrwCombineItemBitmap(t.dc(), item, 0, 0, 8, 4, FALSE));
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
    g_QvDrw = saved;
    g_QvDrw.wLastError = 0;
    EXPECT_FALSE(DrwCombineItemBitmap(t.dc(), nullptr, 0, 0, 8, 4, FALSE));
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
    g_QvDrw = saved;
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    MonoCanvas clean(32, 16);
    g_QvDrw.wLastError = 0;
    EXPECT_FALSE(DrwCombineItemBitmap(clean.dc(), (HBITMAP)font, 0, 0, 8, 4, FALSE));
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
    EXPECT_EQ(clean.InkCount(), 0);
    g_QvDrw = saved;
    DeleteObject(font);
    DeleteObject(item);
}

// A label's items go one after another onto one canvas. A white, a
// reversed or a grey text item leaves the context's text and background
// colours and mode as it found them, and every kind of item drawn after one
// gives the dots it gives alone (the two items lie apart, so the label
// holds the ink of both).
TEST(LabelContext, EveryItemAfterWhiteReversedAndGreyText)
{
    ContextScope scope(80, 1.0);
    QvDrwAttach();
    LinkedMaker maker;
    ASSERT_TRUE(maker.ready);
    // A 1-bit picture of stripes and a 24-bit one of black blocks on white.
    const std::string mono = ProgramFolder() + "context_mono.bmp", colour = ProgramFolder() + "context_colour.bmp";
    ASSERT_TRUE(WriteBytes(mono, Bmp(41, 23, 1, {{0, 0, 0}, {255, 255, 255}},
                                     [](int x, int y) { return (DWORD)((x + y) % 5 < 2 ? 0 : 1); })));
    ASSERT_TRUE(WriteBytes(colour, Bmp(30, 20, 24, {}, [](int x, int y) {
                               return (DWORD)((x / 5 + y / 5) % 2 ? 0xFFFFFF : 0);
                           })));

    auto text = [](DWORD colour, DWORD flags) {
        TextItemSt t = WhiteTextItem();
        t.dwColor = colour;
        t.dwFlags |= flags;
        return t;
    };
    struct Before {
        const char *name;
        TextItemSt item;
    } befores[] = {
        {"white text", text(RGB(255, 255, 255), 0)},
        {"reversed text", text(RGB(0, 0, 0), TXF_BACKGROUND)},
        {"grey text", text(RGB(0x80, 0x80, 0x80), 0)},
    };

    // Every kind of item, anchored 25 mm or more from the text.
    auto picture = [](const std::string &path, DWORD flags, int boxW, int boxH) {
        return [=](HDC dc) {
            ImageItemSt item = {};
            item.dwFlags = flags;
            item.sX = 250;
            item.sY = 300;
            item.sBoxWidth = (int16_t)boxW;
            item.sBoxHeight = (int16_t)boxH;
            return DrawImageFnSW(dc, &item, (const BYTE *)path.c_str(), 0);
        };
    };
    auto shape = [](DWORD flags, BYTE pattern) {
        ShapeItemSt s = {};
        s.dwFlags = flags;
        s.sX = 250;
        s.sY = 300;
        s.sWidth = 300;
        s.sHeight = 200;
        s.wLineWidth = 5;
        s.bPattern = pattern;
        return s;
    };
    auto code2d = [](char kind) {
        return [=](HDC dc) {
            Code2DItemSt item = {};
            item.sX = 250;
            item.sY = 300;
            item.wCellWidth = 500;
            item.wDataLength = 9;
            const BYTE *data = (const BYTE *)"HELLO 123";
            return kind == 'Q' ? DrawQrCodeFnSW(dc, &item, data)
                   : kind == 'P' ? DrawPdfCodeFnSW(dc, &item, data)
                                 : DrawDataMatrixFnSW(dc, &item, data, 0);
        };
    };
    struct Kind {
        const char *name;
        std::function<short(HDC)> draw;
    } kinds[] = {
        {"text", [](HDC dc) {
             TextItemSt t = WhiteTextItem();
             t.dwColor = RGB(0, 0, 0);
             t.sX = 250;
             t.sY = 300;
             return DrawStringFnSW(dc, &t, "XYZ", 0, 0);
         }},
        {"barcode with its text", [](HDC dc) {
             BarcodeItemSt b = {};
             b.bBarcodeType = BT_CODE39;
             b.wNarrowWidth = 250;
             b.wBarHeight = 100;
             b.wRatio = 25;
             b.dwFlags = BCF_TEXT_BELOW;
             b.sX = 250;
             b.sY = 300;
             char data[16] = "ABC";
             b.wDataLength = 3;
             return DrawBarcodeFnSW(dc, &b, data, nullptr);
         }},
        {"QR Code", code2d('Q')},
        {"PDF417", code2d('P')},
        {"Data Matrix", code2d('D')},
        {"monochrome picture", picture(mono, IMF_MONO, 0, 0)},
        {"monochrome picture stretched", picture(mono, IMF_MONO | IMF_STRETCH, 130, 90)},
        {"monochrome picture tiled", picture(mono, IMF_MONO | IMF_FIT, 200, 150)},
        {"colour picture", picture(colour, IMF_STRETCH, 100, 80)},
        {"box of a pattern", [=](HDC dc) {
             ShapeItemSt s = shape(SHF_FILLED_BOX, 3);
             return DrawLineBoxFnSW(dc, &s, nullptr, nullptr, 0, 0, 1);
         }},
        {"box of the screen's pattern", [=](HDC dc) {
             ShapeItemSt s = shape(SHF_FILLED_BOX, 30);
             return DrawLineBoxFnSW(dc, &s, nullptr, nullptr, 1, 0, 1);
         }},
        {"filled circle", [=](HDC dc) {
             ShapeItemSt s = shape(SHF_CIRCLE_EQUAL | SHF_CIRCLE_ELLIPSE | SHF_FILLED, 3);
             return DrawCircleFnSW(dc, &s, nullptr, nullptr, 0, 0, 1);
         }},
        {"filled polygon", [=](HDC dc) {
             ShapeItemSt s = shape(SHF_FILLED, 5);
             s.wParam1 = 3;
             const PolygonPointSt points[3] = {{250, 300}, {380, 300}, {300, 390}};
             return DrawPolygonFnSW(dc, &s, points, 0, 0, 1);
         }},
    };

    for (double rate : {1.0, 0.5})
        for (const Kind &k : kinds) {
            SetDispRateFnV(rate);
            MonoCanvas alone(400, 400);
            ASSERT_EQ(k.draw(alone.dc()), 0) << k.name << " at rate " << rate;
            EXPECT_GT(alone.InkCount(), 20) << k.name << " at rate " << rate;
            for (const Before &b : befores) {
                MonoCanvas textOnly(400, 400), label(400, 400);
                for (MonoCanvas *c : {&textOnly, &label}) {
                    TextItemSt t = b.item;
                    ASSERT_EQ(DrawStringFnSW(c->dc(), &t, "ABC", 0, 0), 0) << b.name;
                    EXPECT_EQ(GetTextColor(c->dc()), RGB(0, 0, 0)) << b.name;
                    EXPECT_EQ(GetBkColor(c->dc()), RGB(255, 255, 255)) << b.name;
                    EXPECT_EQ(GetBkMode(c->dc()), OPAQUE) << b.name;
                }
                const std::string what = std::string(k.name) + " after " + b.name + " at rate " + std::to_string(rate);
                ASSERT_EQ(k.draw(label.dc()), 0) << what;
                EXPECT_EQ(GetTextColor(label.dc()), RGB(0, 0, 0)) << what;
                EXPECT_EQ(GetBkColor(label.dc()), RGB(255, 255, 255)) << what;
                int differ = 0;
                for (int y = 0; y < 400; y++)
                    for (int x = 0; x < 400; x++)
                        differ += label.Ink(x, y) != (alone.Ink(x, y) || textOnly.Ink(x, y));
                EXPECT_EQ(differ, 0) << what;
            }
            // Whatever colours the context holds (here white on black, as
            // a host may leave them), the item sets those it needs and
            // gives the context's back.
            MonoCanvas inverted(400, 400);
            SetTextColor(inverted.dc(), RGB(255, 255, 255));
            SetBkColor(inverted.dc(), RGB(0, 0, 0));
            const std::string what = std::string(k.name) + " on white-on-black colours at rate " + std::to_string(rate);
            ASSERT_EQ(k.draw(inverted.dc()), 0) << what;
            EXPECT_EQ(GetTextColor(inverted.dc()), RGB(255, 255, 255)) << what;
            EXPECT_EQ(GetBkColor(inverted.dc()), RGB(0, 0, 0)) << what;
            int differ = 0;
            for (int y = 0; y < 400; y++)
                for (int x = 0; x < 400; x++)
                    differ += inverted.Ink(x, y) != alone.Ink(x, y);
            EXPECT_EQ(differ, 0) << what;
        }
}
