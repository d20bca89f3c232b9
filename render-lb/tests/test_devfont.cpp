// Roman device fonts: which directory entries a face opens, measuring fixed
// and proportional text at other percentages, glyphs drawn in four
// directions, fixed and proportional, reversed, at other percentages and
// display rates, and damaged font files.
#include "lbfonts.h"
#include <math.h>

namespace {

// A font whose glyphs show every rule of the fixed cell: cell 12 x 16,
// proportional width 10 and height 20.
RmFixtureFont TestFont()
{
    RmFixtureFont f;
    f.name = "Test-Font";
    f.w1 = 10;
    f.h1 = 20;
    f.w2 = 12;
    f.h2 = 16;
    struct { BYTE code; signed char left, top; BYTE width, rows; } glyphs[] = {
        {'A', 1, 3, 6, 8}, {'W', 3, 2, 11, 9}, {'M', 2, 1, 14, 7}, {'-', 0, 9, 6, 2}, {'+', 1, 4, 5, 5},
        {'x', 1, 5, 5, 10},
    };
    for (auto g : glyphs) {
        RmFixtureGlyph r;
        r.code = g.code;
        r.left = g.left;
        r.vertical = g.top;
        r.width = g.width;
        r.height = g.rows;
        r.bits = FixtureBitmap(g.width, g.rows, g.code * 7u + 3);
        f.glyphs.push_back(r);
    }
    return f;
}

// The test font first, then 13 standard fonts, a font of a 20-character
// name and a 15th entry.
std::vector<RmFixtureFont> FontFile()
{
    std::vector<RmFixtureFont> fonts = {TestFont()};
    std::vector<RmFixtureFont> standard = StandardRomanFonts(false);
    fonts.insert(fonts.end(), standard.begin(), standard.begin() + 12);
    RmFixtureFont longName = standard[0];
    longName.name = "Sans-Narrow-Bold 5.5";
    fonts.push_back(longName);
    RmFixtureFont extra = standard[1];
    extra.name = "Extra-15";
    fonts.push_back(extra);
    return fonts;
}

const RmFixtureGlyph *GlyphOf(const RmFixtureFont &f, BYTE code)
{
    for (const RmFixtureGlyph &g : f.glyphs)
        if (g.code == code) return &g;
    return nullptr;
}

// A 24-bit canvas, white, with black text colour and white background.
struct Canvas {
    static const int kSize = 96;
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    BYTE *bits;
    Canvas()
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kSize;
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void **)&bits, nullptr, 0);
        old = SelectObject(dc, bmp);
        memset(bits, 0xFF, (size_t)kSize * kSize * 3);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    bool Black(int x, int y) const { return bits[(size_t)y * kSize * 3 + x * 3] < 128; }
};

// Where a glyph lands: its box in the unturned frame.
struct Box { int bearing, top, width; };

// The canvas a glyph should give: each dot of the box, scaled by whole
// factors, turned about the reference point; ink is black unless reversed.
std::vector<bool> Expected(const RmFixtureGlyph &g, Box box, int dir, bool reverse, int fw, int fh, int X, int Y)
{
    std::vector<bool> black((size_t)Canvas::kSize * Canvas::kSize, false);
    int line = (g.width + 7) / 8;
    for (int gy = 0; gy < g.height; gy++)
        for (int gx = 0; gx < box.width; gx++) {
            bool ink = gx < g.width && (g.bits[(size_t)gy * line + gx / 8] & (0x80 >> (gx % 8)));
            if (ink == reverse) continue;
            for (int sy = 0; sy < fh; sy++)
                for (int sx = 0; sx < fw; sx++) {
                    int u = (box.bearing + gx) * fw + sx, v = (box.top + gy) * fh + sy, x, y;
                    switch (dir) {
                    case 1: x = X + v; y = Y - u - 1; break;
                    case 2: x = X - u - 1; y = Y - v - 1; break;
                    case 3: x = X - v - 1; y = Y + u; break;
                    default: x = X + u; y = Y + v; break;
                    }
                    if (x >= 0 && y >= 0 && x < Canvas::kSize && y < Canvas::kSize)
                        black[(size_t)y * Canvas::kSize + x] = true;
                }
        }
    return black;
}

std::string Diff(const Canvas &c, const std::vector<bool> &want)
{
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < Canvas::kSize; y++)
        for (int x = 0; x < Canvas::kSize; x++)
            if (c.Black(x, y) != want[(size_t)y * Canvas::kSize + x]) {
                if (!wrong++) firstX = x, firstY = y;
            }
    return wrong ? std::to_string(wrong) + " dots differ, first at " + std::to_string(firstX) + "," +
                       std::to_string(firstY)
                 : "";
}

} // namespace

class DeviceFont : public LbFontTest {
protected:
    void SetUp() override
    {
        LbFontTest::SetUp();
        WriteRoman(FontFile());
        GetTQFontFamiliesFnV(1);
    }
};

TEST_F(DeviceFont, FacesSelectAmongTheFirstFourteenEntries)
{
    struct Case { const char *face; short result; int font; } cases[] = {
        {"#Test-Font", 0, 0}, {"#Sans-Narrow-Bold 10", 0, 2}, {"#Arial-Regular  6", 0, 12},
        {"#Sans-Narrow-Bold 5.5", 0, 13},    // a name of all 20 bytes
        {"#Extra-15", -1, 0},                // listed, but the 15th entry
        {"#Unknown", -1, 0}, {"#", -1, 0}, {"#Test-Fon", -1, 0}, {"#Test-Font ", -1, 0},
    };
    ASSERT_EQ(TQGetRomanFontNumFn(), 15);
    for (const Case &c : cases) {
        TextItemSt item = Item(c.face, 0x80 | 3, TXF_BACKGROUND, 150, 50);
        EXPECT_EQ(OpenDeviceFontFnSW(&item), c.result) << c.face;
        EXPECT_EQ(g_QvDevFont.nFont, c.font) << c.face;
        if (c.result == 0) {
            EXPECT_EQ(g_QvDevFont.bDirection, 0x83) << c.face;
            EXPECT_TRUE(g_QvDevFont.bReverse) << c.face;
            EXPECT_EQ(g_QvDevFont.wWidthPercent, 150) << c.face;
        } else {
            // Nothing of an earlier item stays.
            EXPECT_EQ(g_QvDevFont.hFile, INVALID_HANDLE_VALUE) << c.face;
            EXPECT_EQ(g_QvDevFont.wWidthPercent, 0) << c.face;
            EXPECT_EQ(g_QvDevFont.bDirection, 0) << c.face;
            EXPECT_EQ(GetDevTextSizeFnDW((const BYTE *)"A", 1), 0u) << c.face;
        }
        CloseDeviceFontFnV();
    }
    // The file name is glued to the folder text: no backslash, no file.
    SetSystemData("DevFontPath", (dir_.path() + "\\fonts").c_str());
    TextItemSt item = Item("#Test-Font");
    EXPECT_EQ(OpenDeviceFontFnSW(&item), -1);
    SetSystemData("DevFontPath", (fonts_ + "missing\\").c_str());
    EXPECT_EQ(OpenDeviceFontFnSW(&item), -1);
    EXPECT_EQ(OpenDeviceFontFnSW(nullptr), -1);
}

TEST_F(DeviceFont, MeasuresFixedAndProportionalText)
{
    struct Case { WORD direction, wp, hp; const char *text; WORD count; DWORD size; } cases[] = {
        // A 7, W 14, M 16, '-' 6, 0x7F as 'x' 6, a blank the cell's 12.
        {0, 100, 100, "AWM-\x7F ", 6, 20u << 16 | 61},
        {1, 150, 50, "AWM-\x7F ", 6, 10u << 16 | 91},
        {0, 100, 100, "z", 1, 20u << 16 | 0},        // a code without glyph adds nothing
        {0, 100, 100, "\xB1", 1, 20u << 16 | 12},    // other bytes take the cell
        {0, 100, 100, "A", 0, 20u << 16 | 0},
        {0x80, 100, 100, "AWM-\x7F ", 6, 16u << 16 | 72},
        {0x82, 150, 50, "AWM-\x7F ", 6, 8u << 16 | 108},
        {0x80, 0, 0, "AW", 2, 0},
        // Double-byte text takes the kanji cell, which no font gives.
        {0, 100, 100, "\x82\xA0", 2, 0}, {0x80, 100, 100, "\x82\xA0", 2, 0},
    };
    for (const Case &c : cases) {
        TextItemSt item = Item("#Test-Font", c.direction, 0, c.wp, c.hp);
        ASSERT_EQ(OpenDeviceFontFnSW(&item), 0);
        EXPECT_EQ(GetDevTextSizeFnDW((const BYTE *)c.text, c.count), c.size) << Hex(c.text) << " dir " << c.direction;
    }
    EXPECT_EQ(GetDevTextSizeFnDW(nullptr, 3), 0u);
    CloseDeviceFontFnV();
    EXPECT_EQ(GetDevTextSizeFnDW((const BYTE *)"A", 1), 0u);
}

TEST_F(DeviceFont, GlyphsInFourDirections)
{
    const RmFixtureFont font = TestFont();
    struct Case { BYTE code; bool fixed; Box box; } cases[] = {
        {'A', false, {1, 3, 6}}, {'W', false, {3, 2, 11}}, {'M', false, {2, 1, 14}},
        {'-', false, {0, 9, 6}}, {0x7F, false, {1, 3, 5}},     // 'x' raised by 10 / 5
        // The fixed cell: widened to its right edge, pushed back into it,
        // cut to it; '-' and '+' centred, the rest on the bottom line.
        {'A', true, {1, 8, 11}}, {'W', true, {1, 7, 11}}, {'M', true, {0, 9, 12}},
        {'-', true, {0, 7, 12}}, {'+', true, {1, 5, 11}}, {0x7F, true, {1, 6, 11}},
    };
    for (const Case &c : cases)
        for (int dir = 0; dir < 4; dir++)
            for (bool reverse : {false, true}) {
                TextItemSt item = Item("#Test-Font", (WORD)(dir | (c.fixed ? 0x80 : 0)), reverse ? TXF_BACKGROUND : 0);
                ASSERT_EQ(OpenDeviceFontFnSW(&item), 0);
                ContextScope s(80, 1.0);
                Canvas canvas;
                OutputDevTextFnV(canvas.dc, 48, 48, c.code, &item);
                GdiFlush();
                const RmFixtureGlyph *g = GlyphOf(font, c.code == 0x7F ? 'x' : c.code);
                EXPECT_EQ(Diff(canvas, Expected(*g, c.box, dir, reverse, 1, 1, 48, 48)), "")
                    << "code " << (int)c.code << (c.fixed ? " fixed" : "") << " dir " << dir << (reverse ? " reversed" : "");
            }
}

TEST_F(DeviceFont, GlyphsAtOtherPercentagesAndRates)
{
    const RmFixtureFont font = TestFont();
    struct Case { WORD wp, hp; double rate; int fw, fh; } cases[] = {
        {200, 100, 1.0, 2, 1}, {100, 300, 1.0, 1, 3}, {100, 100, 2.0, 2, 2},
        // Percentages and rate that multiply to 100 copy the glyph as it is.
        {50, 50, 2.0, 1, 1}, {200, 200, 0.5, 1, 1},
    };
    for (const Case &c : cases)
        for (int dir = 0; dir < 4; dir++)
            for (BYTE code : {(BYTE)'A', (BYTE)'W'}) {
                TextItemSt item = Item("#Test-Font", (WORD)dir, 0, c.wp, c.hp);
                ASSERT_EQ(OpenDeviceFontFnSW(&item), 0);
                ContextScope s(80, c.rate);
                Canvas canvas;
                OutputDevTextFnV(canvas.dc, 48, 48, code, &item);
                GdiFlush();
                Box box = code == 'A' ? Box{1, 3, 6} : Box{3, 2, 11};
                EXPECT_EQ(Diff(canvas, Expected(*GlyphOf(font, code), box, dir, false, c.fw, c.fh, 48, 48)), "")
                    << code << " at " << c.wp << "/" << c.hp << "% rate " << c.rate << " dir " << dir;
            }
}

TEST_F(DeviceFont, WhatDrawsNothing)
{
    TextItemSt item = Item("#Test-Font");
    ContextScope s(80, 1.0);
    struct Case { WORD code; bool open; double rate; } cases[] = {
        {' ', true, 1.0}, {0x80, true, 1.0}, {0x8140, true, 1.0}, {0x20, true, 1.0}, {'z', true, 1.0},
        {'A', false, 1.0}, {'A', true, 0.0}, {'A', true, INFINITY},
    };
    for (const Case &c : cases) {
        if (c.open) ASSERT_EQ(OpenDeviceFontFnSW(&item), 0);
        else CloseDeviceFontFnV();
        SetDispRateFnV(c.rate);
        Canvas canvas;
        OutputDevTextFnV(canvas.dc, 48, 48, c.code, &item);
        GdiFlush();
        EXPECT_EQ(Diff(canvas, std::vector<bool>((size_t)Canvas::kSize * Canvas::kSize, false)), "") << c.code;
    }
    OutputDevTextFnV(nullptr, 0, 0, 'A', &item);
}

namespace {

// Offset in a built TQ5000.FNT of font i's metric entry of a code.
size_t EntryAt(const std::string &file, int font, BYTE code)
{
    size_t e = 24 + 24 * (size_t)font + 20;
    DWORD pos = (BYTE)file[e] | (BYTE)file[e + 1] << 8 | (BYTE)file[e + 2] << 16 | (DWORD)(BYTE)file[e + 3] << 24;
    return pos - 0xA00000 + 10 + 6 * (size_t)(code - 0x20);
}

} // namespace

TEST_F(DeviceFont, DamagedFontFiles)
{
    const std::string good = BuildRmFontFile(FontFile());
    // Glyphs whose bits lie outside the file or whose width is negative are
    // skipped; the other glyphs still draw.
    std::string bad = good;
    size_t a = EntryAt(bad, 0, 'A'), w = EntryAt(bad, 0, 'W');
    bad[a] = (char)0xF0;                  // glyph offset far past the end
    bad[a + 1] = (char)0xFF;
    bad[w + 4] = (char)0xF5;              // width -11
    ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", bad));
    TextItemSt item = Item("#Test-Font");
    ASSERT_EQ(OpenDeviceFontFnSW(&item), 0);
    ContextScope s(80, 1.0);
    for (BYTE code : {(BYTE)'A', (BYTE)'W'}) {
        Canvas canvas;
        OutputDevTextFnV(canvas.dc, 48, 48, code, &item);
        GdiFlush();
        EXPECT_EQ(Diff(canvas, std::vector<bool>((size_t)Canvas::kSize * Canvas::kSize, false)), "") << code;
    }
    Canvas canvas;
    OutputDevTextFnV(canvas.dc, 48, 48, 'M', &item);
    GdiFlush();
    EXPECT_NE(Diff(canvas, std::vector<bool>((size_t)Canvas::kSize * Canvas::kSize, false)), "");
    // The negative width counts as it is: 3 - 11.
    EXPECT_EQ(GetDevTextSizeFnDW((const BYTE *)"W", 1), 20u << 16 | 0);
    EXPECT_EQ(GetDevTextSizeFnDW((const BYTE *)"MW", 2), 20u << 16 | 8);
    CloseDeviceFontFnV();

    // Files that open nothing.
    std::string noCount = good, lowPosition = good, cutMetrics = good.substr(0, EntryAt(good, 0, 0x50));
    noCount[4] = 0;
    lowPosition[24 + 20 + 2] = 0;
    std::string noMarker = good;
    noMarker[0] = 0;
    for (const std::string &bytes : {noCount, lowPosition, cutMetrics, noMarker, good.substr(0, 30)}) {
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", bytes));
        EXPECT_EQ(OpenDeviceFontFnSW(&item), -1) << bytes.size();
        EXPECT_EQ(g_QvDevFont.hFile, INVALID_HANDLE_VALUE);
    }
}
