// Device-font text lines and whole device-font items, read back from a DIB
// section: placement by alignment mode, trailing blanks, the decorations of
// tagged texts in the four directions, the failures of a line, and the
// anchors and extents that DrawStringFnSW writes back.
#include "fontenv.h"
#include "canvas.h"
#include "text/textint.h"
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

class Line : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        WriteStandard("標準２４×２４", BuildKjFont(KjFontDesc()));
        // "Sans-Narrow-Bold 10": W1 11, H1 21, W2 13, H2 23; 'A' has its
        // left bearing 1 and 10 columns, the first of them all ink.
        std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
        for (RmFixtureGlyph &g : fonts[1].glyphs) {
            g.width = 10;
            g.height = 12;
            g.bits.assign(2 * 12, '\0');
            for (int y = 0; y < 12; y++) g.bits[2 * y] = (char)0x80;
        }
        WriteRoman(fonts);
        ASSERT_EQ(GetFontFamiliesFnV(0), 1);
    }
    void TearDown() override
    {
        g_UserFontResult = -1;
        FontTest::TearDown();
    }
    // A roman line of the box w x h in dots, drawn with the item's font open.
    short Draw(Canvas &c, const char *text, DWORD flags, int w, int h, short pitch = 0, WORD dir = 0,
               StrInfoSt *info = nullptr)
    {
        TextItemSt item = Item("Sans-Narrow-Bold 10", flags);
        item.wLength = (WORD)strlen(text);
        item.sWidth = (short)w;
        item.sHeight = (short)h;
        item.sCharPitch = pitch;
        item.wDirection = dir;
        short type = 0;
        EXPECT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0);
        std::string copy(text);
        TextItemSt before = item;
        short r = DrawLineStringExFnSW(c.dc(), &item, &copy[0], &type, info);
        DeleteUserFontFnV(NULL);
        EXPECT_EQ(memcmp(&before, &item, sizeof item), 0) << "fields not restored";
        return r;
    }
    // Columns holding ink, left to right.
    static std::vector<int> InkColumns(const Canvas &c)
    {
        std::vector<int> cols;
        for (int x = 0; x < c.width(); x++)
            for (int y = 0; y < c.height(); y++)
                if (c.Black(x, y)) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    }
};

}  // namespace

TEST_F(Line, PlacementByAlignment)
{
    SetDispRateFnV(1.0);
    Canvas c(80, 30);
    // Each glyph inks one column at its cell start + 1 (its bearing); the
    // box is 60 dots, the declared cell 11 dots a character.
    struct Case {
        const char *what;
        const char *text;
        DWORD align;
        short pitch;
        std::vector<int> columns;
    } cases[] = {
        {"left", "AA", 0x04, 0, {1, 12}},
        // A pitch in the declared size spreads the characters by it.
        {"left with pitch", "AA", 0x04, 3, {1, 15}},
        {"right", "AA", 0x0C, 0, {39, 50}},
        {"centred", "AA", 0x08, 0, {20, 31}},
        // Fit: the free 38 dots spread as a pitch of 19, half of it first.
        {"fit", "AA", 0x10, 0, {10, 40}},
        {"fit single", "A", 0x10, 0, {25}},
        // 'W' advances 11 like the cell: one character centred and right.
        {"centred single", "W", 0x08, 0, {25}},
        {"right single", "W", 0x0C, 0, {50}},
        // Longer than the box: a negative pitch makes the characters overlap.
        {"fit overlapping", "AAAAAAAA", 0x10, 0, {1, 8, 15, 22, 29, 36, 43, 50}},
        // Modes 0x14 to 0x1C place as left.
        {"mode 0x18", "AA", 0x18, 0, {1, 12}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        c.Clear();
        ASSERT_EQ(Draw(c, k.text, k.align, 60, 21, k.pitch), 0);
        EXPECT_EQ(InkColumns(c), k.columns);
    }
}

TEST_F(Line, TrailingBlanksAndEmptyLines)
{
    SetDispRateFnV(1.0);
    Canvas c(80, 30);
    // Right alignment shows what is left of the text after the blanks.
    ASSERT_EQ(Draw(c, "AA  ", 0x0C, 60, 21), 0);
    EXPECT_EQ(InkColumns(c), (std::vector<int>{39, 50}));

    std::string log = StartTrace();
    c.Clear();
    EXPECT_EQ(Draw(c, "   ", 0x04, 60, 21), -1);
    s_enable_log(0, nullptr);
    EXPECT_NE(ReadTrace(log).find("DrawLineStringExFnSW: InfoPST->NumUW==0\n"), std::string::npos);
    EXPECT_EQ(c.InkBox().right, 0);
    // Bit 31 keeps them (and measures the second cell: 13 dots).
    EXPECT_EQ(Draw(c, "   ", 0x04 | TXF_KEEP_TRAILING, 60, 23), 0);
    EXPECT_EQ(InkColumns(c), (std::vector<int>{1, 14, 27}));
}

TEST_F(Line, DecorationsInFourDirections)
{
    SetDispRateFnV(1.0);
    // Kanji cells of 24 x 24 (blank glyphs) with a pitch of 3: two reversed
    // and framed characters at 0 and 27 along the line, a plain one at 54.
    const int L = 90, T = 24;
    // Logical points (along, across) and whether they are ink.
    struct Probe {
        int x, y;
        bool ink;
        const char *what;
    };
    std::vector<Probe> reversedFramed = {
        {25, 12, true, "gap between the reversed cells filled"},
        {5, 12, true, "reversed cell"},
        {52, 12, false, "after the reversed run"},
        {60, 12, false, "plain blank character"},
        // The frame of a reversed run is drawn in paper over its cells.
        {0, 5, false, "left edge of the frame"},
        {25, 0, false, "top edge across the gap"},
        {50, 5, false, "right edge of the frame"},
        {23, 5, true, "no edge between the framed cells"},
    };
    // The same run framed and underlined in ink.
    std::vector<Probe> framedUnderlined = {
        {0, 5, true, "left edge"},
        {50, 5, true, "right edge"},
        {23, 5, false, "no edge between the framed cells"},
        {25, 0, true, "top edge across the gap"},
        {25, 23, true, "underline across the gap"},
        {52, 23, false, "underline ends with the run"},
        {60, 23, false, "plain character"},
    };
    for (WORD tags : {(WORD)(STRTAG_X | STRTAG_K), (WORD)(STRTAG_K | STRTAG_UNDERLINE)})
    for (WORD dir = 0; dir < 4; dir++) {
        StrInfoSt info = {};
        info.dwHasTags = 1;
        for (int i = 0; i < 4; i++) info.awTags[i] = tags;
        const std::vector<Probe> &probes = (tags & STRTAG_X) ? reversedFramed : framedUnderlined;
        int w = (dir & 1) ? T : L, h = (dir & 1) ? L : T;
        Canvas c(w, h);
        TextItemSt item = Item("標準２４×２４", (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT | 0x04);
        item.wLength = 6;
        item.sWidth = (short)w;
        item.sHeight = (short)h;
        item.sCharPitch = 3;
        item.wDirection = dir;
        short type = 0;
        ASSERT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0);
        char text[] = "亜亜亜";
        ASSERT_EQ(DrawLineStringExFnSW(c.dc(), &item, text, &type, &info), 0);
        DeleteUserFontFnV(NULL);
        for (const Probe &p : probes) {
            int dx, dy;
            switch (dir) {
            case 1: dx = p.y; dy = h - p.x; break;
            case 2: dx = w - p.x; dy = h - 1 - p.y; break;
            case 3: dx = w - 1 - p.y; dy = p.x; break;
            default: dx = p.x; dy = p.y; break;
            }
            // Directions 1 and 2 map the line's first column just past the
            // bitmap's edge: a left edge there is not seen.
            bool inside = dx >= 0 && dy >= 0 && dx < w && dy < h;
            EXPECT_EQ(c.Black(dx, dy), p.ink && inside) << p.what << " dir " << dir << " tags " << tags;
        }
    }
}

TEST_F(Line, FailuresOfTheLine)
{
    SetDispRateFnV(1.0);
    Canvas c(80, 30);
    // A byte the roman font cannot draw ends the line; what was drawn stays.
    std::string log = StartTrace();
    EXPECT_EQ(Draw(c, "A\x88" "A", 0x04, 60, 21), -1);
    s_enable_log(0, nullptr);
    std::string trace = ReadTrace(log);
    EXPECT_NE(trace.find("[ERR] DDFT - Roman OutputDevText(\x88) failed.\n"), std::string::npos);
    EXPECT_NE(trace.find("DrawLineString - DrawTrueTypeTextFnV() failed.\n"), std::string::npos);
    EXPECT_EQ(InkColumns(c), (std::vector<int>{1}));

    // A kanji line of one byte has no character: fit mode must not divide.
    TextItemSt item = Item("標準２４×２４", (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT);
    char text[] = "\x88\x9F";
    item.sWidth = 80;
    item.sHeight = 24;
    short type = 0;
    item.dwFlags |= 0x10;
    item.wLength = 1;
    ASSERT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0);
    EXPECT_EQ(DrawLineStringExFnSW(c.dc(), &item, text, &type, nullptr), 0);
    DeleteUserFontFnV(NULL);
}

TEST_F(Line, LineRestoresTheHostsDeviceContext)
{
    SetDispRateFnV(1.0);
    Canvas c(30, 80);
    StrInfoSt info = {};
    info.dwHasTags = 1;
    info.awTags[0] = STRTAG_X;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(c.dc(), pen), oldBrush = SelectObject(c.dc(), brush);
    SetGraphicsMode(c.dc(), GM_COMPATIBLE);
    ASSERT_EQ(Draw(c, "AA", 0x04, 30, 80, 0, 1, &info), 0);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), (HGDIOBJ)pen);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BRUSH), (HGDIOBJ)brush);
    EXPECT_EQ(GetGraphicsMode(c.dc()), GM_COMPATIBLE);
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(Line, WholeItemsAnchorsAndExtents)
{
    DensityScope density(80);
    Canvas c(200, 200);
    // "AA" at (10 mm, 10 mm) = (80, 80) dots: the extent is 22 x 21.
    struct Case {
        WORD dir;
        double rate;
        short w, h;
        RECT ink;  // where the bitmap lands
    } cases[] = {
        {0, 1.0, 22, 21, {80, 80, 102, 101}},
        {1, 1.0, 21, -22, {80, 58, 101, 80}},
        {2, 1.0, -22, -21, {58, 59, 80, 80}},
        {3, 1.0, -21, 22, {59, 80, 80, 102}},
        // Twice the display rate doubles where the bitmap goes, not the size.
        {0, 2.0, 22, 21, {160, 160, 204, 202}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << k.dir << " rate " << k.rate);
        RateScope rate(k.rate);
        c.Clear();
        TextItemSt item = Item("Sans-Narrow-Bold 10");
        item.sX = 100;
        item.sY = 100;
        item.wLength = 2;
        item.wDirection = k.dir;
        char text[] = "AA";
        short type = 0;
        ASSERT_EQ(DrawStringFnSW(c.dc(), &item, text, TRUE, 0, FALSE, &type), 0);
        EXPECT_EQ(item.sX, 80);
        EXPECT_EQ(item.sY, 80);
        EXPECT_EQ(item.sWidth, k.w);
        EXPECT_EQ(item.sHeight, k.h);
        RECT ink = c.InkBox();
        EXPECT_TRUE(ink.left >= k.ink.left && ink.top >= k.ink.top && ink.right <= k.ink.right &&
                    ink.bottom <= k.ink.bottom)
            << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
        EXPECT_GT(ink.right, ink.left);
    }
}

TEST_F(Line, ReversedWholeItems)
{
    DensityScope density(80);
    SetDispRateFnV(1.0);
    Canvas c(100, 60);
    TextItemSt item = Item("Sans-Narrow-Bold 10", TXF_REVERSE);
    item.wLength = 2;
    char text[] = "AA";
    short type = 0;
    ASSERT_EQ(DrawStringFnSW(c.dc(), &item, text, TRUE, 0, FALSE, &type), 0);
    // White glyph columns on a black 22 x 21 block.
    EXPECT_TRUE(c.Black(0, 0));
    EXPECT_TRUE(c.Black(21, 20));
    EXPECT_FALSE(c.Black(22, 0));
    EXPECT_FALSE(c.Black(1, 5));
    EXPECT_FALSE(c.Black(12, 5));
}

namespace {

// The line fixture with a kanji glyph that no turn maps onto itself: its
// top row, its left column and a block near the bottom right.
class LineGlyph : public Line {
protected:
    void SetUp() override
    {
        Line::SetUp();
        std::string g(3 * 24, '\0');
        auto set = [&](int x, int y) { g[y * 3 + x / 8] |= (char)(0x80 >> (x % 8)); };
        for (int i = 0; i < 24; i++) {
            set(i, 0);
            set(0, i);
        }
        for (int y = 18; y < 21; y++)
            for (int x = 18; x < 21; x++) set(x, y);
        KjFontDesc fontDef;
        fontDef.glyphs = {{15, 0, g}};  // 亜
        WriteStandard("標準２４×２４", BuildKjFont(fontDef));
    }
};

}  // namespace

TEST_F(LineGlyph, GlyphTurnsWithTheLine)
{
    // The glyph's ink cut from lines of the four directions; the check on
    // the Linux side turns each back and compares it with direction 0.
    DensityScope density(80);
    SetDispRateFnV(1.0);
    CreateDirectoryA("line_out", nullptr);
    std::vector<SIZE> sizes;
    for (WORD dir = 0; dir < 4; dir++) {
        Canvas c(120, 120);
        TextItemSt item = Item("標準２４×２４", (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT);
        item.sX = 75;
        item.sY = 75;
        item.wLength = 2;
        item.wDirection = dir;
        char text[] = "亜";
        short type = 0;
        ASSERT_EQ(DrawStringFnSW(c.dc(), &item, text, TRUE, 1, FALSE, &type), 0) << dir;
        RECT ink = c.InkBox();
        ASSERT_GT(ink.right, ink.left) << dir;
        Canvas cut(ink.right - ink.left, ink.bottom - ink.top);
        BitBlt(cut.dc(), 0, 0, cut.width(), cut.height(), c.dc(), ink.left, ink.top, SRCCOPY);
        cut.SaveBmp("line_out\\glyph_" + std::to_string(dir) + ".bmp");
        sizes.push_back(SIZE{cut.width(), cut.height()});
    }
    EXPECT_EQ(sizes[1].cx, sizes[0].cy);
    EXPECT_EQ(sizes[2].cx, sizes[0].cx);
    EXPECT_EQ(sizes[3].cy, sizes[0].cx);
}

TEST(PrinterRoute, DrawingPassesThroughATwoColourDib)
{
    // The test prefix has no printer to give a printer DC, so the route that
    // a raster printer's items take is run here onto a DIB section.
    Canvas target(60, 40);
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP drawing = CreateCompatibleBitmap(screen, 40, 20);
    HGDIOBJ old = SelectObject(mem, drawing);
    PatBlt(mem, 0, 0, 40, 20, WHITENESS);
    PatBlt(mem, 5, 5, 10, 5, BLACKNESS);
    PatBlt(mem, 39, 0, 1, 20, BLACKNESS);
    SelectObject(mem, old);
    {
        DibRouteSt route;
        ASSERT_TRUE(CopyThroughMonoDib(target.dc(), drawing, 40, 20, FALSE, route));
        BitBlt(target.dc(), 0, 0, 40, 20, route.out, 0, 0, SRCCOPY);
    }
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 60; x++) {
            bool ink = (x >= 5 && x < 15 && y >= 5 && y < 10) || (x == 39 && y < 20);
            ASSERT_EQ(target.Black(x, y), ink) << x << "," << y;
        }
    DeleteObject(drawing);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
}


// An untagged line on a two-colour device-dependent bitmap has exactly the
// pixels of the same line blitted glyph by glyph: in every direction,
// reversed, and with glyphs cut at the bitmap's edges.
TEST_F(Line, GlyphsCopiedIntoTheBitmapMatchBlits)
{
    SetDispRateFnV(1.0);
    KjFontDesc desc;
    for (int k = 0; k < 3; k++) desc.glyphs.push_back({15, (BYTE)k, FixtureBitmap(24, 24, 100 + k)});
    WriteStandard("標準２４×２４", BuildKjFont(desc));
    const DWORD kanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;
    struct {
        const char *face;
        DWORD flags;
        const char *text;
        int w, h;
    } cases[] = {
        {"Sans-Narrow-Bold 10", 0x04, "AxWAx", 70, 30},
        {"Sans-Narrow-Bold 10", 0x04 | TXF_REVERSE, "WAxA", 60, 30},
        {"Sans-Narrow-Bold 10", 0x04, "AWAWAWAWAW", 37, 17},   // cut at the right and bottom
        {"標準２４×２４", kanji | 0x04, "\x88\x9F\x88\xA0\x88\xA1", 80, 30},
        {"標準２４×２４", kanji | 0x04, "\x88\x9F\x88\xA0\x88\xA1", 50, 19},
    };
    for (auto &c : cases) {
        for (WORD dir = 0; dir < 4; dir++) {
            std::vector<BYTE> pixels[2];
            for (int section = 0; section < 2; section++) {
                int w = (dir & 1) ? c.h : c.w, h = (dir & 1) ? c.w : c.h;
                MonoSurface s(w, h, section == 1);
                TextItemSt item = Item(c.face, c.flags);
                item.wLength = (WORD)strlen(c.text);
                item.sWidth = (short)w;
                item.sHeight = (short)h;
                item.wDirection = dir;
                short type = 0;
                ASSERT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0);
                std::string copy(c.text);
                EXPECT_EQ(DrawLineStringExFnSW(s.dc, &item, &copy[0], &type, nullptr), 0);
                DeleteUserFontFnV(NULL);
                pixels[section] = s.Pixels();
            }
            EXPECT_EQ(pixels[0], pixels[1]) << c.face << " " << c.w << "x" << c.h << " direction " << dir;
            EXPECT_NE(std::count(pixels[0].begin(), pixels[0].end(), 0), 0) << "no ink";
        }
    }
}
