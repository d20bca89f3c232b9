// Text items drawn through the exports: placement of units, lines and
// blocks on fixed metrics in four directions, horizontal and vertical; real
// TrueType and device-font items on 1-bit DIB sections with their signed
// extents, display rates and effects; fonts that cannot be had, empty and
// oversized texts, and a drawing repeated until a leak would show. The
// turned drawings and the ink heights go to the outside checks.
#include "lbfonts.h"
#include "texttest.h"
#include "importpatch.h"
#include "boxwatch.h"
#include <fstream>
#include <functional>

namespace {

const char *kGothic = "IPAGothic";

// A record at (10 mm, 10 mm) of size 10 pt, in 0.1 mm as the engine hands it.
TextItemSt Record(const char *face, const char *text, WORD length, WORD count, DWORD flags, WORD direction = 0)
{
    TextItemSt item = TextItem(face, text, count, flags);
    item.wLength = length;
    item.wDirection = direction;
    item.sX = 100;
    item.sY = 100;
    return item;
}

struct Drawn {
    short rc;
    TextItemSt item;                        // as returned
    std::vector<FixedMetrics::Unit> units;  // positions relative to the anchor
};

// Draws on fixed metrics and returns the units output, relative to the
// anchor returned.
Drawn DrawFixed(TextItemSt item, const char *text, DWORD entryFlags = 0, int sizeFromText = 0)
{
    MonoCanvas canvas(8, 8);
    FixedMetrics::Units().clear();
    Drawn d;
    d.rc = DrawStringFnSW(canvas.dc(), &item, text, sizeFromText, entryFlags);
    d.item = item;
    for (FixedMetrics::Unit u : FixedMetrics::Units()) {
        u.x -= item.sX;
        u.y -= item.sY;
        d.units.push_back(u);
    }
    return d;
}

std::vector<int> Xs(const Drawn &d)
{
    std::vector<int> v;
    for (auto &u : d.units) v.push_back(u.x);
    return v;
}

TEST(TextPlace, UnitsAlongTheLine)
{
    // Size 10 pt at 8 dots/mm: the font is 28 dots high, a byte 14 dots
    // wide; the measuring font scales a byte to 14.12 dots, so a declared
    // box of six cells is 85 dots.
    FixedMetrics metrics;
    ContextScope context(80, 1.0);
    struct { DWORD flags; const char *text; WORD length; std::vector<int> xs; } cases[] = {
        {0x00, "abc", 6, {0, 14, 28}},
        {0x04, "abc", 6, {0, 14, 28}},
        {0x08, "abc", 6, {21, 35, 49}},
        {0x0C, "abc", 6, {43, 57, 71}},
        {0x10, "abc", 6, {7, 35, 63}},
        // Leading blanks go under a placement mode, trailing ones always.
        {0x08, "  abc ", 6, {21, 35, 49}},
        {0x00, "ab  ", 6, {0, 14}},
        // A line longer than its box is spread with a negative pitch.
        {0x00, "WWW", 3, {0, 10, 20}},
        {0x0C, "WWW", 3, {0, 10, 20}},
    };
    for (auto &c : cases) {
        Drawn d = DrawFixed(Record("Fixed", c.text, c.length, 0, c.flags), c.text);
        EXPECT_EQ(d.rc, 0);
        EXPECT_EQ(Xs(d), c.xs) << c.text << " flags " << c.flags;
        for (auto &u : d.units) EXPECT_EQ(u.y, 0) << c.text;
        EXPECT_EQ(d.item.sX, 80);
        EXPECT_EQ(d.item.sY, 80);
    }
    // Expanding: a short line grows along the box up to twice its width.
    Drawn d = DrawFixed(Record("Fixed", "ab", 6, 0, TXF_EXPAND), "ab");
    ASSERT_EQ(d.units.size(), 2u);
    EXPECT_EQ(d.item.sWidth, 85);
    EXPECT_GT(d.units[1].x, 14);
}

// The start of each line: the unit after each run of per bytes of text.
std::vector<std::pair<int, int>> LineStarts(const Drawn &d, size_t per)
{
    std::vector<std::pair<int, int>> v;
    for (size_t i = 0; i < d.units.size(); i += per) v.push_back({d.units[i].x, d.units[i].y});
    return v;
}

TEST(TextPlace, BlocksAcrossTheBox)
{
    // Two lines in four declared rows: 28 x 113 dots, an advance of 28.
    FixedMetrics metrics;
    ContextScope context(80, 1.0);
    using Starts = std::vector<std::pair<int, int>>;
    struct { DWORD flags; Starts starts; int fontHeight; } horizontal[] = {
        {0x0000, {{0, 0}, {0, 28}}, 28},
        {0x2000, {{0, 28}, {0, 56}}, 28},
        {0x4000, {{0, 57}, {0, 85}}, 28},
        {0x6000, {{0, 14}, {0, 70}}, 28},
        // Fit: two lines of four rows grow to twice the height.
        {0x8000, {{0, 0}, {0, 56}}, 56},
    };
    for (auto &c : horizontal) {
        Drawn d = DrawFixed(Record("Fixed", "abcd", 8, 2, c.flags), "abcd", 0x40);
        EXPECT_EQ(LineStarts(d, 2), c.starts) << "flags " << c.flags;
        ASSERT_FALSE(d.units.empty());
        EXPECT_EQ(d.units[0].height, c.fontHeight) << "flags " << c.flags;
        EXPECT_EQ(d.item.sWidth, 28);
        EXPECT_EQ(d.item.sHeight, 113);
    }
    // Vertical writing starts on the far side: cells of "W" 21.18 dots
    // wide, a box 85 x 56, an advance of 21 to the left.
    struct { DWORD flags; Starts starts; } vertical[] = {
        {0x0000, {{64, 0}, {43, 0}}},
        {0x2000, {{42, 0}, {21, 0}}},
        {0x4000, {{21, 0}, {0, 0}}},
        {0x6000, {{53, 0}, {11, 0}}},
    };
    for (auto &c : vertical) {
        Drawn d = DrawFixed(Record("Fixed", "abcd", 8, 2, c.flags | TXF_VERTICAL), "abcd", 0x40);
        EXPECT_EQ(LineStarts(d, 2), c.starts) << "flags " << c.flags;
        EXPECT_EQ(d.item.sWidth, 85);
        EXPECT_EQ(d.item.sHeight, 56);
    }
    // More lines than rows are distributed: four lines in two rows.
    Drawn d = DrawFixed(Record("Fixed", "a^Rb^Rc^Rdefgh", 14, 0, 0), "a^Rb^Rc^Rdefgh");
    EXPECT_EQ(LineStarts(d, 1).size(), 8u);
    std::vector<int> ys;
    for (auto &u : d.units) ys.push_back(u.y);
    EXPECT_EQ(ys, (std::vector<int>{-7, 7, 21, 35, 35, 35, 35, 35}));
}

TEST(TextPlace, VerticalWritingDrawsTheMinusAsABar)
{
    FixedMetrics metrics;
    ContextScope context(80, 1.0);
    const char *text = "1\x81\x7C" "2";  // 1－2
    struct { DWORD flags; const char *unit; } cases[] = {{0, "\x81\x7C"}, {TXF_VERTICAL, "\x81\x5C"}};
    for (auto c : cases) {
        Drawn d = DrawFixed(Record("Fixed", text, 4, 0, c.flags), text);
        ASSERT_EQ(d.units.size(), 3u);
        EXPECT_EQ(d.units[1].text, c.unit) << c.flags;
    }
}

// (a, b) of direction 0 turned by d quarter turns counter-clockwise.
std::pair<int, int> Turned(int a, int b, int d)
{
    switch (d) {
    case 1: return {b, -a};
    case 2: return {-a, -b};
    case 3: return {-b, a};
    default: return {a, b};
    }
}

TEST(TextPlace, DirectionsTurnTheLayout)
{
    FixedMetrics metrics;
    ContextScope context(80, 1.0);
    struct { const char *face, *text; WORD length, count; DWORD flags; } cases[] = {
        {"Fixed", "abc", 6, 0, 0x00},
        {"Fixed", "abc", 6, 0, 0x08},
        {"Fixed", "abc", 6, 0, 0x0C},
        {"Fixed", "abc", 6, 0, 0x10},
        {"Fixed", "WWW", 3, 0, 0x00},
        {"Fixed", "abcd", 8, 2, 0x2000},
        {"Fixed", "abcd", 8, 2, 0x4000},
        {"Fixed", "abcd", 8, 2, 0x6000},
        {"Fixed", "a^Hb^Hc^Fd^F", 12, 2, 0x0000},
        {"@Fixed", "abcd", 8, 2, 0x0000},
        {"@Fixed", "a^Hb^Hc^Fd^F", 12, 0, 0x08},
    };
    for (auto &c : cases)
        for (DWORD vertical : {(DWORD)0, (DWORD)TXF_VERTICAL}) {
            Drawn d0 = DrawFixed(Record(c.face, c.text, c.length, c.count, c.flags | vertical), c.text, 0x40);
            ASSERT_FALSE(d0.units.empty()) << c.face << " " << c.text;
            for (int d = 1; d < 4; d++) {
                Drawn dd = DrawFixed(Record(c.face, c.text, c.length, c.count, c.flags | vertical, (WORD)d), c.text,
                                     0x40);
                ASSERT_EQ(dd.units.size(), d0.units.size());
                for (size_t i = 0; i < d0.units.size(); i++) {
                    auto want = Turned(d0.units[i].x, d0.units[i].y, d);
                    EXPECT_EQ(std::make_pair(dd.units[i].x, dd.units[i].y), want)
                        << c.face << " " << c.text << " flags " << (c.flags | vertical) << " direction " << d
                        << " unit " << i;
                }
                EXPECT_EQ(std::make_pair((int)dd.item.sWidth, (int)dd.item.sHeight),
                          Turned(d0.item.sWidth, d0.item.sHeight, d))
                    << c.text << " direction " << d;
            }
        }
}

// ---- Real fonts ---------------------------------------------------------

// Draws item on a fresh canvas; the ink and the rectangle the returned
// anchor and extent span.
struct Real {
    short rc;
    TextItemSt item;
    RECT ink, extent;
    int inkCount;
};
Real DrawReal(MonoCanvas &canvas, TextItemSt item, const char *text, DWORD entryFlags = 0)
{
    canvas.Clear();
    Real r;
    r.rc = DrawStringFnSW(canvas.dc(), &item, text, 0, entryFlags);
    r.item = item;
    r.ink = canvas.InkBox();
    r.inkCount = canvas.InkCount();
    int x1 = item.sX + item.sWidth, y1 = item.sY + item.sHeight;
    r.extent = {std::min<int>(item.sX, x1), std::min<int>(item.sY, y1), std::max<int>(item.sX, x1),
                std::max<int>(item.sY, y1)};
    return r;
}

bool Inside(const RECT &ink, const RECT &box, int slack)
{
    return ink.left >= box.left - slack && ink.top >= box.top - slack && ink.right <= box.right + slack &&
           ink.bottom <= box.bottom + slack;
}

TEST(TextDraw, TrueTypeItemsInkInsideTheirExtent)
{
    ContextScope context(80, 1.0);
    MonoCanvas canvas(400, 400);
    struct { const char *face; DWORD flags; } kinds[] = {
        {kGothic, 0}, {kGothic, TXF_VERTICAL}, {"@IPAGothic", TXF_VERTICAL}, {kGothic, TXF_BOLD | TXF_ITALIC},
    };
    const char *text = "Ab\x93\x63";  // Ab and a kanji
    for (auto &k : kinds)
        for (WORD d = 0; d < 4; d++) {
            // Cells of full width: a box two kanji wide.
            TextItemSt item = Record(k.face, text, 4, 0, k.flags, d);
            item.sX = item.sY = 250;
            Real r = DrawReal(canvas, item, text, 0x20);
            EXPECT_EQ(r.rc, 0);
            EXPECT_GT(r.inkCount, 20) << k.face << " " << k.flags << " d" << d;
            EXPECT_TRUE(Inside(r.ink, r.extent, 2))
                << k.face << " " << k.flags << " d" << d << " ink " << r.ink.left << "," << r.ink.top << ","
                << r.ink.right << "," << r.ink.bottom << " extent " << r.extent.left << "," << r.extent.top << ","
                << r.extent.right << "," << r.extent.bottom;
            EXPECT_EQ(r.item.sX, 200);
            EXPECT_EQ(r.item.sY, 200);
            EXPECT_EQ(r.item.sWidth > 0, d == 0 || d == 1) << d;
            EXPECT_EQ(r.item.sHeight > 0, d == 0 || d == 3) << d;
        }
}

TEST(TextDraw, ExtentsAtOtherRatesAreReportedAtRateOne)
{
    MonoCanvas canvas(400, 400);
    const char *text = "Label 12";
    TextItemSt item = Record(kGothic, text, 8, 0, 0);
    Real one, half;
    {
        ContextScope context(80, 1.0);
        one = DrawReal(canvas, item, text);
    }
    {
        ContextScope context(80, 0.5);
        half = DrawReal(canvas, item, text);
    }
    EXPECT_NEAR(half.item.sWidth, one.item.sWidth, 3);
    EXPECT_NEAR(half.item.sHeight, one.item.sHeight, 3);
    // The preview draws at half the size, from half the anchor.
    EXPECT_NEAR(half.ink.right - half.ink.left, (one.ink.right - one.ink.left) / 2, 3);
    EXPECT_NEAR(half.ink.left, one.ink.left / 2, 2);
}

TEST(TextDraw, TurnedItemsForTheOutsideCheck)
{
    // Each direction of one item, saved for PIL's transpose.
    ContextScope context(120, 1.0);
    MonoCanvas canvas(360, 360);
    const char *text = "Ship^R\x8F\x6F\x89\xD7 42";  // two lines, one with kanji
    for (DWORD flags : {(DWORD)0, (DWORD)TXF_VERTICAL})
        for (WORD d = 0; d < 4; d++) {
            TextItemSt item = Record(kGothic, text, (WORD)strlen(text), 0, flags, d);
            item.sX = item.sY = 150;
            Real r = DrawReal(canvas, item, text);
            EXPECT_GT(r.inkCount, 50);
            char name[64];
            snprintf(name, sizeof name, "turn-%s-%d.bmp", flags ? "v" : "h", d);
            EXPECT_TRUE(canvas.Save(ProgramFolder() + name));
        }
}

TEST(TextDraw, InkHeightsForTheOutsideCheck)
{
    // "dpm size pixel-height ink-height" of a line of IPAGothic.
    std::ofstream f(ProgramFolder() + "inkheights.txt", std::ios::binary);
    for (WORD density : {80, 120})
        for (WORD size : {60, 80, 120, 240, 360}) {
            ContextScope context(density, 1.0);
            MonoCanvas canvas(600, 300);
            TextItemSt item = Record(kGothic, "Hxg", 3, 0, 0);
            item.wSize = size;
            Real r = DrawReal(canvas, item, "Hxg");
            int pixels = (int)(size * density / 10.0 * 0.0353 + 0.5);
            f << density / 10 << " " << size << " " << pixels << " " << (r.ink.bottom - r.ink.top) << "\n";
            EXPECT_GT(r.inkCount, 0);
        }
}

TEST(TextDraw, Effects)
{
    ContextScope context(80, 1.0);
    MonoCanvas canvas(400, 200);
    const char *text = "\x81\xA1\x81\xA1";  // two black squares
    Real plain = DrawReal(canvas, Record(kGothic, text, 4, 0, 0), text);
    ASSERT_GT(plain.inkCount, 100);

    // The tiles in the resource library: 64 dots wide, 64 a pattern.
    HINSTANCE savedRes = g_QvDrw.hResInstance;
    QvDrwAttach();
    struct { WORD id; LONG height; } bitmaps[] = {{2533, 24 * 64}, {2532, 8 * 64}};
    for (auto b : bitmaps) {
        HBITMAP bmp = LoadBitmapA(g_QvDrw.hResInstance, MAKEINTRESOURCEA(b.id));
        ASSERT_TRUE(bmp) << b.id;
        BITMAP info = {};
        GetObjectA(bmp, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 64) << b.id;
        EXPECT_EQ(info.bmHeight, b.height) << b.id;
        DeleteObject(bmp);
    }

    // Pattern-filled text: the ink of the tile inside the plain ink.
    struct { BYTE pattern; int low, high; } patterns[] = {
        {3, 35, 65}, {0, 90, 100}, {1, 0, 0}, {26, 5, 30}, {31, 60, 85},
    };
    for (auto p : patterns) {
        TextItemSt item = Record(kGothic, text, 4, 0, TXF_PATTERN);
        item.bPatternIndex = p.pattern;
        Real r = DrawReal(canvas, item, text);
        EXPECT_EQ(r.rc, 0);
        int percent = r.inkCount * 100 / plain.inkCount;
        EXPECT_GE(percent, p.low) << "pattern " << (int)p.pattern;
        EXPECT_LE(percent, p.high) << "pattern " << (int)p.pattern;
        if (r.inkCount) {
            EXPECT_TRUE(Inside(r.ink, plain.ink, 0)) << "pattern " << (int)p.pattern;
        }
    }

    // Without the resource library's tiles the line is not drawn.
    g_QvDrw.hResInstance = NULL;
    TextItemSt noTiles = Record(kGothic, text, 4, 0, TXF_PATTERN);
    Real none = DrawReal(canvas, noTiles, text);
    EXPECT_EQ(none.inkCount, 0);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
    g_QvDrw.hResInstance = savedRes;

    // The background fill with the text in the inverted colour.
    Real back = DrawReal(canvas, Record(kGothic, text, 4, 0, TXF_BACKGROUND), text);
    int box = (back.extent.right - back.extent.left) * (back.extent.bottom - back.extent.top);
    EXPECT_EQ(back.ink.left, back.extent.left);
    EXPECT_EQ(back.ink.bottom, back.extent.bottom);
    EXPECT_NEAR(back.inkCount, box - plain.inkCount, box / 50);

    // Underlined and shadowed runs; raised characters are smaller.
    Real under = DrawReal(canvas, Record(kGothic, "^Uab^U", 6, 0, 0), "^Uab^U");
    Real bare = DrawReal(canvas, Record(kGothic, "ab", 2, 0, 0), "ab");
    EXPECT_GT(under.ink.bottom, bare.ink.bottom);
    Real shadow = DrawReal(canvas, Record(kGothic, "ab", 2, 0, TXF_SHADOW), "ab");
    EXPECT_GE(shadow.inkCount, bare.inkCount);
    Real raised = DrawReal(canvas, Record(kGothic, "^HMM^H", 6, 0, 0), "^HMM^H");
    Real big = DrawReal(canvas, Record(kGothic, "MM", 2, 0, 0), "MM");
    EXPECT_LT(raised.ink.bottom - raised.ink.top, big.ink.bottom - big.ink.top);
    EXPECT_LT(raised.inkCount, big.inkCount);
}

class TextDeviceFont : public LbFontTest {
protected:
    void SetUp() override
    {
        LbFontTest::SetUp();
        WriteRoman(StandardRomanFonts(false));
        GetTQFontFamiliesFnV(1);
    }
};

TEST_F(TextDeviceFont, ItemsDrawFromTheirCellsAtEveryRate)
{
    MonoCanvas canvas(400, 400);
    const char *face = "#Sans-Narrow-Bold 10";
    for (WORD d = 0; d < 4; d++) {
        ContextScope context(80, 1.0);
        TextItemSt item = Record(face, "AB12", 4, 0, 0, d);
        item.sX = item.sY = 250;
        Real r = DrawReal(canvas, item, "AB12");
        EXPECT_EQ(r.rc, 0);
        EXPECT_GT(r.inkCount, 10) << d;
        EXPECT_TRUE(Inside(r.ink, r.extent, 1)) << d;
        TextItemSt probe = Record(face, "AB12", 4, 0, 0, d);
        ASSERT_EQ(OpenDeviceFontFnSW(&probe), 0);
        DWORD cells = GetTQStringSizeFnDW(canvas.dc(), &probe, (const char *)0);
        CloseDeviceFontFnV();
        EXPECT_EQ(abs(r.item.sWidth), LOWORD(cells)) << d;
        EXPECT_EQ(abs(r.item.sHeight), HIWORD(cells)) << d;
        EXPECT_EQ(r.item.sWidth > 0, d == 0 || d == 1) << d;
        EXPECT_EQ(r.item.sHeight > 0, d == 0 || d == 3) << d;

        // A preview reports the extent as measured.
        ContextScope preview(80, 0.5);
        Real half = DrawReal(canvas, item, "AB12");
        EXPECT_EQ(half.item.sWidth, r.item.sWidth) << d;
        EXPECT_EQ(half.item.sHeight, r.item.sHeight) << d;
    }
}

TEST_F(TextDeviceFont, FontsThatCannotBeHadDrawNothing)
{
    ContextScope context(80, 1.0);
    MonoCanvas canvas(200, 200);
    for (const char *face : {"#Unknown", "#Extra-15", "#"}) {
        TextItemSt item = Record(face, "AB", 2, 0, 0);
        Real r = DrawReal(canvas, item, "AB");
        EXPECT_EQ(r.rc, -1) << face;
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_TEXT_FONT) << face;
        EXPECT_EQ(r.inkCount, 0) << face;
        EXPECT_EQ(r.item.sWidth, 0) << face;
        EXPECT_EQ(r.item.sHeight, 0) << face;
    }
    // A good item after a failed one draws from its own font.
    Real good = DrawReal(canvas, Record("#Sans-Narrow-Bold 10", "AB", 2, 0, 0), "AB");
    EXPECT_EQ(good.rc, 0);
    EXPECT_GT(good.inkCount, 0);
}

namespace {

// The context under test measures fonts otherwise than the memory context
// the metrics were first measured on: the program's GetTextMetricsA answers
// two dots taller there (whether GDI's own answer differs in such a context
// depends on the font and the transform), so that metrics served from what
// the first context measured show. It may also answer as a raster printer.
ImportPatch *s_metricsCaps = nullptr;
ImportPatch *s_metricsOf = nullptr;
HDC s_measuredOtherwise = nullptr;
HDC s_metricsPrinter = nullptr;

int WINAPI MetricsDeviceCaps(HDC dc, int index)
{
    if (dc == s_metricsPrinter && index == TECHNOLOGY) return DT_RASPRINTER;
    return s_metricsCaps->original<int(WINAPI *)(HDC, int)>()(dc, index);
}

BOOL WINAPI MetricsOtherwise(HDC dc, TEXTMETRICA *tm)
{
    BOOL ok = s_metricsOf->original<BOOL(WINAPI *)(HDC, TEXTMETRICA *)>()(dc, tm);
    if (ok && dc == s_measuredOtherwise) {
        tm->tmHeight += 2;
        tm->tmAscent += 2;
    }
    return ok;
}

// What the context gives for the font.
TEXTMETRICA MeasuredIn(HDC dc, const LOGFONTA &lf)
{
    TEXTMETRICA tm = {};
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    SelectObject(dc, old);
    DeleteObject(font);
    return tm;
}

}  // namespace

// The metrics of a metric font, once measured on a memory context, serve
// every context whose metrics the font and the resolution alone decide:
// another memory context. A context of another technology, one in another
// mapping mode and one in the advanced graphics mode under a world
// transform are measured themselves.
TEST(TextFonts, KeptMetricsServeOnlyContextsWhereTheFontAloneDecides)
{
    ContextScope context(80, 1.0);
    ImportPatch caps(GetModuleHandleA(nullptr), "gdi32.dll", "GetDeviceCaps", (void *)&MetricsDeviceCaps);
    ImportPatch metrics(GetModuleHandleA(nullptr), "gdi32.dll", "GetTextMetricsA", (void *)&MetricsOtherwise);
    ASSERT_TRUE(caps.ok() && metrics.ok());
    s_metricsCaps = &caps;
    s_metricsOf = &metrics;
    LOGFONTA lf = {};
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 4;
    strcpy(lf.lfFaceName, kGothic);
    struct {
        const char *name;
        std::function<void(HDC)> set;
        bool served;
    } cases[] = {
        {"another memory context", [](HDC) {}, true},
        {"a raster printer", [](HDC dc) { s_metricsPrinter = dc; }, false},
        {"MM_ANISOTROPIC, three times as high",
         [](HDC dc) {
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 1, 1, nullptr);
             SetViewportExtEx(dc, 1, 3, nullptr);
         },
         false},
        {"GM_ADVANCED, three times as high",
         [](HDC dc) {
             SetGraphicsMode(dc, GM_ADVANCED);
             XFORM x = {1, 0, 0, 3, 0, 0};
             SetWorldTransform(dc, &x);
         },
         false},
    };
    int height = 41;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        lf.lfHeight = -(height++);   // a font of its own for each case
        MonoCanvas first(8, 8), other(8, 8);
        TEXTMETRICA kept = {}, got = {};
        ASSERT_TRUE(DrwFontMetricsFnBL(first.dc(), lf, &kept, kGdiTextMeasure.pfnMetrics));
        const TEXTMETRICA plain = MeasuredIn(first.dc(), lf);
        EXPECT_EQ(memcmp(&kept, &plain, sizeof kept), 0);
        s_measuredOtherwise = other.dc();
        k.set(other.dc());
        TEXTMETRICA own = MeasuredIn(other.dc(), lf);
        ASSERT_NE(own.tmHeight, kept.tmHeight);
        ASSERT_TRUE(DrwFontMetricsFnBL(other.dc(), lf, &got, kGdiTextMeasure.pfnMetrics));
        s_measuredOtherwise = s_metricsPrinter = nullptr;
        const TEXTMETRICA &want = k.served ? kept : own;
        EXPECT_EQ(memcmp(&got, &want, sizeof got), 0)
            << "height " << got.tmHeight << ", ascent " << got.tmAscent << "; the " << (k.served ? "kept" : "context's own")
            << " metrics: " << want.tmHeight << ", " << want.tmAscent;
    }
    s_metricsCaps = s_metricsOf = nullptr;
}

TEST(TextFaults, EmptyAndOversizedTexts)
{
    ContextScope context(80, 1.0);
    MonoCanvas canvas(300, 300);
    // Nothing to draw: 0, the anchor untouched, no extent.
    struct { const char *text; WORD length; } empty[] = {
        {"", 0}, {"abc", 0}, {"\x82", 1}, {"^B^I", 4}, {"^R", 2}, {"\x82\xA0", 1},
    };
    for (auto e : empty) {
        TextItemSt item = Record(kGothic, e.text, e.length, 0, 0);
        item.sWidth = item.sHeight = 77;
        Real r = DrawReal(canvas, item, e.text);
        EXPECT_EQ(r.rc, 0) << Hex(e.text);
        EXPECT_EQ(r.item.sX, 100) << Hex(e.text);
        EXPECT_EQ(r.item.sY, 100) << Hex(e.text);
        EXPECT_EQ(r.item.sWidth, 0) << Hex(e.text);
        EXPECT_EQ(r.item.sHeight, 0) << Hex(e.text);
        EXPECT_EQ(r.inkCount, 0) << Hex(e.text);
    }
    // Texts beyond the work buffer and the stripped limit, with and without
    // a count, kanji cut anywhere, runs of ^R: drawn, nothing overrun.
    std::string kanji, tagged, marks;
    for (int i = 0; i < 2500; i++) kanji += "\x88\x9F";
    for (int i = 0; i < 1500; i++) tagged += "^Bx";
    for (int i = 0; i < 2100; i++) marks += "^R";
    marks += "end";
    struct { const std::string *text; WORD count; } longs[] = {
        {&kanji, 0}, {&kanji, 7}, {&tagged, 0}, {&tagged, 5}, {&marks, 0}, {&marks, 3},
    };
    for (auto l : longs) {
        TextItemSt item = Record(kGothic, "", (WORD)l.text->size(), l.count, 0);
        item.wSize = 20;
        Real r = DrawReal(canvas, item, l.text->c_str());
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.item.wLength, l.text->size());
        EXPECT_EQ(r.item.wCharsPerLine, l.count);
    }
    // The length bounds what is read: a longer length stops at the text's end.
    TextItemSt item = Record(kGothic, "", 4000, 0, 0);
    EXPECT_EQ(DrawReal(canvas, item, "abc").rc, 0);
}

// Every working buffer of the utility library in use: a text cannot be
// read, whether it has tags to strip or none. It is not drawn and the call
// fails with the no-memory code, the record as it was given but with no
// extent (as any other failure leaves it), and the utility library tells of
// the buffer it refused; with a buffer free again the same call draws it.
TEST(TextFaults, ATextWhoseTagsCannotBeReadIsNotDrawn)
{
    ContextScope context(80, 1.0);
    MonoCanvas canvas(400, 200);
    BoxWatch watch;
    const char *texts[] = {"ab", "a^Bb^B"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        TextItemSt item = Record(kGothic, text, (WORD)strlen(text), 0, 0);
        item.sWidth = item.sHeight = 77;
        void *held[TMPBUF_SLOTS];
        for (void *&b : held) ASSERT_NE(b = GetTmpBufFnPV(16), nullptr);
        SetDrwLastError(0);
        Real failed = DrawReal(canvas, item, text);
        for (void *b : held) FreeTmpBufFnV(b);
        EXPECT_EQ(failed.rc, -1);
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NO_MEMORY);
        EXPECT_EQ(failed.inkCount, 0);
        EXPECT_EQ(failed.item.sWidth, 0);
        EXPECT_EQ(failed.item.sHeight, 0);
        TextItemSt noExtent = item;
        noExtent.sWidth = noExtent.sHeight = 0;
        EXPECT_EQ(memcmp(&failed.item, &noExtent, sizeof item), 0) << "the record changed";

        Real drawn = DrawReal(canvas, item, text);
        EXPECT_EQ(drawn.rc, 0);
        EXPECT_GT(drawn.inkCount, 20);
    }
    EXPECT_FALSE(watch.seen.empty()) << "the utility library told of no refused buffer";
}

TEST(TextFaults, RepeatedDrawingKeepsWorking)
{
    // Every GDI object of a drawing is released: a leak of one per drawing
    // would run out of handles long before the end.
    ContextScope context(80, 1.0);
    MonoCanvas canvas(200, 100);
    const char *text = "^Ba^B^Hb^H^Uc^U";
    for (int i = 0; i < 20000; i++) {
        TextItemSt item = Record(kGothic, text, 15, 2, (i & 1) ? TXF_PATTERN | TXF_BACKGROUND : TXF_EXPAND | 0x8000);
        item.bPatternIndex = (BYTE)(i % 32);
        ASSERT_EQ(DrawStringFnSW(canvas.dc(), &item, text, 0, 0x40), 0) << i;
    }
    Real last = DrawReal(canvas, Record(kGothic, "ab", 2, 0, 0), "ab");
    EXPECT_GT(last.inkCount, 0);
}

}  // namespace
