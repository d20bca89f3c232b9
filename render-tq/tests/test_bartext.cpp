// The human-readable text of barcodes, drawn with a small OCR-B font whose
// glyphs are solid blocks: the EAN groups between the guards, the guard
// bars reaching into the text, the text below and above the bars in four
// directions with the extent written back, and the GS1 DataBar text sizes.
#include "fontenv.h"
#include "canvas.h"
#include "barcodes/barcode.h"
#include "text/textint.h"
#include "qrout.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// Glyphs as wide as the font's cell, their first 8 columns solid over 14
// lines, for the characters the symbols print.
std::vector<RmFixtureGlyph> BlockGlyphs(int cell)
{
    std::vector<RmFixtureGlyph> glyphs;
    int rowBytes = (cell + 7) / 8;
    for (const char *c = "0123456789*ABCX()"; *c; c++) {
        RmFixtureGlyph g;
        g.code = (BYTE)*c;
        g.left = 0;
        g.vertical = 2;
        g.width = (BYTE)cell;
        g.height = 14;
        g.bits.assign(14 * rowBytes, '\0');
        for (int y = 0; y < 14; y++) g.bits[y * rowBytes] = (char)0xFF;
        glyphs.push_back(g);
    }
    return glyphs;
}

class BarText : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // Printer type 0 reads the V1 names ("OCRB-Standard  8" is font 7),
        // printer type 8 the V2 names (the DataBar faces 7, 9 and 10).
        std::vector<RmFixtureFont> fonts = StandardRomanFonts(UseV2());
        // Cells of 10 x 20 for the linear text; for the DataBar faces cells
        // that fit their lines (5.5 point at 120 % in 26 dots).
        struct { int font, w, h; } cells[] = {{7, UseV2() ? 16 : 10, 20}, {9, 23, 30}, {10, 28, 36}};
        for (auto k : cells) {
            fonts[k.font].w1 = (WORD)k.w;
            fonts[k.font].h1 = (WORD)k.h;
            fonts[k.font].glyphs = BlockGlyphs(k.w);
        }
        WriteRoman(fonts);
        ASSERT_EQ(GetFontFamiliesFnV(0), 1);
    }
    void TearDown() override
    {
        g_UserFontResult = -1;
        FontTest::TearDown();
    }
    virtual bool UseV2() const { return false; }
};

class DataBarText : public BarText {
protected:
    bool UseV2() const override { return true; }
};

BarcodeItemSt BarItem(BYTE type, DWORD flags, WORD ratio, WORD dir, const std::string &data)
{
    BarcodeItemSt item = {};
    item.dwFlags = flags;
    item.sX = 500;   // 400 dots at 8 dots/mm
    item.sY = 500;
    item.bBarcodeType = type;
    item.wRatio = ratio;
    item.wNarrowWidth = 250;   // 2 dots
    item.wBarHeight = 100;     // 80 dots
    item.wDirection = dir;
    item.wDataLength = (WORD)data.size();
    return item;
}

short Draw(Canvas &c, BarcodeItemSt &item, const std::string &data, const char *text = NULL)
{
    WORD type = 0;
    return DrawBarcodeFnSW(c.dc(), &item, (const BYTE *)data.data(), "", &type, text);
}

// Black columns of the canvas between rows top and bottom (exclusive).
std::vector<int> InkColumns(const Canvas &c, int top, int bottom)
{
    std::vector<int> cols;
    for (int x = 0; x < c.width(); x++)
        for (int y = top; y < bottom; y++)
            if (c.Black(x, y)) {
                cols.push_back(x);
                break;
            }
    return cols;
}

// The first and last black column within [from, to); {-1, -1} when none.
std::pair<int, int> Span(const std::vector<int> &cols, int from, int to)
{
    std::pair<int, int> s(-1, -1);
    for (int x : cols)
        if (x >= from && x < to) {
            if (s.first < 0) s.first = x;
            s.second = x;
        }
    return s;
}

}  // namespace

TEST_F(BarText, Ean13GroupsSitBetweenTheGuards)
{
    DensityScope d(80);
    RateScope r(1.0);
    Canvas c(800, 700);
    BarcodeItemSt item = BarItem(BT_EAN13, BCF_CHECK | BCF_TEXT_BELOW, 0, 0, "490123456789");
    ASSERT_EQ(Draw(c, item, "490123456789"), 0);
    EXPECT_EQ(item.sWidth, 234);
    int G = item.sHeight - 80;
    ASSERT_GT(G, 4 + 14) << "the text box and its 4-dot gap";

    // Between the bars' end and the text only the guard bars reach down,
    // 12 dots: start guard at modules 11 and 13, centre at 57 and 59, end at
    // 103 and 105, 2 dots a module.
    std::vector<int> guards;
    for (int m : {11, 13, 57, 59, 103, 105}) guards.push_back(400 + 2 * m), guards.push_back(400 + 2 * m + 1);
    EXPECT_EQ(InkColumns(c, 481, 484), guards);
    EXPECT_TRUE(InkColumns(c, 492, 493).empty() || InkColumns(c, 492, 493).front() < 422)
        << "the guards stop 12 dots below the bars";
    for (int x : InkColumns(c, 492, 493)) EXPECT_FALSE(x == 422 || x == 426) << x;

    // Digit 1 left of the start guard from x = 1; digits 2-7 and 8-13
    // centred in the 42 modules of their halves.
    std::vector<int> text = InkColumns(c, 492, 400 + item.sHeight);
    auto first = Span(text, 400, 422), left = Span(text, 422, 520), right = Span(text, 520, 640);
    EXPECT_EQ(first.first, 401);
    EXPECT_LT(first.second, 422);
    ASSERT_GE(left.first, 428);
    EXPECT_LE(left.second, 512);
    EXPECT_LE(abs((left.first - 428) - (512 - left.second - 1)), 3);
    ASSERT_GE(right.first, 522);
    EXPECT_LE(right.second, 606);
    EXPECT_LE(abs((right.first - 522) - (606 - right.second - 1)), 3);
    EXPECT_EQ(right.first - left.first, 94) << "the halves are 47 modules apart";
    // Nothing is drawn past the text box.
    RECT ink = c.InkBox();
    EXPECT_LE(ink.bottom, 400 + item.sHeight);
}

TEST_F(BarText, GuardsReachUpIntoTextAbove)
{
    DensityScope d(80);
    RateScope r(1.0);
    Canvas c(800, 700);
    BarcodeItemSt item = BarItem(BT_EAN13, BCF_CHECK | BCF_TEXT_ABOVE, 0, 0, "490123456789");
    ASSERT_EQ(Draw(c, item, "490123456789"), 0);
    int G = item.sHeight - 80;
    ASSERT_GT(G, 4 + 14);
    // The bars start G dots below the anchor; the row above them, under the
    // glyphs, holds the guards alone.
    std::vector<int> guards;
    for (int m : {11, 13, 57, 59, 103, 105}) guards.push_back(400 + 2 * m), guards.push_back(400 + 2 * m + 1);
    EXPECT_EQ(InkColumns(c, 400 + G - 1, 400 + G), guards);
    EXPECT_GT(InkColumns(c, 400 + G, 400 + G + 1).size(), guards.size());
    RECT ink = c.InkBox();
    EXPECT_GE(ink.top, 400);
    EXPECT_EQ(ink.bottom, 400 + G + 80);
}

TEST_F(BarText, TextScalesWithTheRate)
{
    DensityScope d(80);
    RateScope r(0.5);
    Canvas c(800, 700);
    // Another item where the text box would lie at full size.
    RECT other = {450, 482, 460, 498};
    FillRect(c.dc(), &other, (HBRUSH)GetStockObject(BLACK_BRUSH));
    BarcodeItemSt item = BarItem(BT_CODE39, BCF_TEXT_BELOW, 30, 0, "ABC");
    ASSERT_EQ(Draw(c, item, "ABC"), 0);
    int G = item.sHeight - 80;
    EXPECT_TRUE(c.Black(455, 490)) << "the other item stays";
    // Bars and text within the item's rectangle at half size, the text below
    // the bars.
    std::vector<int> text = InkColumns(c, 200 + 40 + 2, 200 + (80 + G) / 2 + 1);
    ASSERT_FALSE(text.empty());
    EXPECT_GE(text.front(), 200);
    EXPECT_LE(text.back(), 200 + item.sWidth / 2);
    for (int y = 200 + (80 + G) / 2 + 1; y < 300; y++) EXPECT_FALSE(c.Black(230, y)) << y;
}

TEST_F(BarText, UpcAAndUpcEPlaceTheirOuterDigits)
{
    DensityScope d(80);
    RateScope r(1.0);
    struct Case { BYTE type; const char *data; std::vector<int> starts; } cases[] = {
        // The number system before the guard, the check digit after it.
        {BT_UPCA, "01234567890", {401, 428, 522, 612}},
        // A "0" before the guard, six digits, the check digit at 62 modules.
        {BT_UPCE, "123456", {401, 428, 524}},
    };
    for (const Case &k : cases) {
        Canvas c(800, 700);
        BarcodeItemSt item = BarItem(k.type, BCF_CHECK | BCF_TEXT_BELOW, 0, 0, k.data);
        ASSERT_EQ(Draw(c, item, k.data), 0) << (int)k.type;
        std::vector<int> text = InkColumns(c, 492, 400 + item.sHeight);
        // Starts of the groups: a column with ink after a gap of more than
        // the pitch.
        std::vector<int> starts;
        for (size_t i = 0; i < text.size(); i++)
            if (i == 0 || text[i] - text[i - 1] > 10) starts.push_back(text[i]);
        ASSERT_EQ(starts.size(), k.starts.size()) << (int)k.type;
        EXPECT_EQ(starts, k.starts) << (int)k.type;
    }
}

// Code 39 text in four directions, below and above the bars: the extent
// from the anchor with its signs, the text on its side of the bars and
// centred along them, and nothing drawn outside the extent.
TEST_F(BarText, TextBelowAndAboveInFourDirections)
{
    DensityScope d(80);
    RateScope r(1.0);
    const int len = 15 * 6 + 55 * 2;   // "ABC" with stars, ratio 3
    for (DWORD side : {BCF_TEXT_BELOW, BCF_TEXT_ABOVE})
        for (WORD dir = 0; dir < 4; dir++) {
            SCOPED_TRACE(std::string(side == BCF_TEXT_BELOW ? "below" : "above") + " dir " + std::to_string(dir));
            Canvas c(800, 800);
            BarcodeItemSt item = BarItem(BT_CODE39, side, 30, dir, "ABC");
            ASSERT_EQ(Draw(c, item, "ABC"), 0);
            bool sideways = dir & 1;
            int along = sideways ? item.sHeight : item.sWidth, across = sideways ? item.sWidth : item.sHeight;
            EXPECT_EQ(abs(along), len);
            int G = abs(across) - 80;
            ASSERT_GT(G, 4 + 14);
            EXPECT_EQ(item.sWidth < 0, dir == 2 || dir == 3);
            EXPECT_EQ(item.sHeight < 0, dir == 1 || dir == 2);
            EXPECT_EQ(item.sX, 400);
            EXPECT_EQ(item.sY, 400);

            // Distances from the anchor across and along the symbol.
            int textFrom = side == BCF_TEXT_BELOW ? 80 : 0, textTo = textFrom + G;
            int barsFrom = side == BCF_TEXT_BELOW ? 0 : G;
            int textMin = 9999, textMax = -1, bars = 0, outside = 0;
            for (int y = 0; y < 800; y++)
                for (int x = 0; x < 800; x++) {
                    if (!c.Black(x, y)) continue;
                    int a, b;
                    switch (dir) {
                    case 0: a = y - 400, b = x - 400; break;
                    case 1: a = x - 400, b = 399 - y; break;
                    case 2: a = 399 - y, b = 399 - x; break;
                    default: a = 399 - x, b = y - 400; break;
                    }
                    if (a < 0 || a >= 80 + G || b < 0 || b >= len) outside++;
                    else if (a >= textFrom && a < textTo) textMin = std::min(textMin, b), textMax = std::max(textMax, b);
                    else if (a >= barsFrom && a < barsFrom + 80) bars++;
                }
            EXPECT_EQ(outside, 0);
            EXPECT_GT(bars, 0);
            ASSERT_GE(textMax, 0) << "no text";
            // Five characters spread over the bars, centred.
            EXPECT_LE(abs((textMin - 0) - (len - 1 - textMax)), 4) << textMin << ".." << textMax;
            EXPECT_GT(textMax - textMin, 5 * 8);
        }
}

TEST_F(BarText, CallersTextAndPostalItems)
{
    DensityScope d(80);
    RateScope r(1.0);
    // The caller's text is printed instead of the data.
    Canvas c(800, 700);
    BarcodeItemSt item = BarItem(BT_CODE39, BCF_TEXT_BELOW, 30, 0, "ABC");
    ASSERT_EQ(Draw(c, item, "ABC", "0"), 0);
    std::vector<int> text = InkColumns(c, 490, 400 + item.sHeight);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back() - text.front(), 7) << "one glyph";

    // Postal items print no text; the bars alone make the extent.
    Canvas p(800, 700);
    item = BarItem(BT_POST, BCF_TEXT_BELOW, 0, 0, "1234567");
    ASSERT_EQ(Draw(p, item, "1234567"), 0);
    EXPECT_EQ(item.sHeight, 80);
}

TEST_F(BarText, TextLongerThanTheSymbolOverlaps)
{
    DensityScope d(80);
    RateScope r(1.0);
    Canvas c(800, 700);
    // Code 128 "AB" with its check character: 154 dots. Twenty characters
    // of 10 dots leave F = -46 and a pitch of (-46 - 40) / 20 = -4: the
    // glyphs step 6 dots from (-46 + 76) / 2 = 15, inside the symbol.
    BarcodeItemSt item = BarItem(BT_CODE128, BCF_CHECK | BCF_TEXT_BELOW, 0, 0, "AB");
    ASSERT_EQ(Draw(c, item, "AB", "0123456789ABC0123456"), 0);
    EXPECT_EQ(item.sWidth, 154);
    std::vector<int> text = InkColumns(c, 490, 400 + item.sHeight);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), 415);
    EXPECT_EQ(text.back(), 415 + 19 * 6 + 7);
    EXPECT_EQ(text.size(), (size_t)(19 * 6 + 8)) << "one solid run";
}

// Symbols with their text, for the decoders run after the test program.
TEST_F(BarText, SymbolsWithTextForTheOutsideDecoders)
{
    DensityScope d(80);
    RateScope r(1.0);
    struct Case { const char *name; BYTE type; DWORD flags; WORD ratio; std::string data, expect; } cases[] = {
        {"ean13text", BT_EAN13, BCF_CHECK | BCF_TEXT_BELOW, 0, "490123456789", "4901234567894"},
        {"code39text", BT_CODE39, BCF_TEXT_ABOVE, 30, "ABC", "ABC"},
    };
    for (const Case &k : cases)
        for (WORD dir = 0; dir < 4; dir++) {
            Canvas c(1700, 1700);
            BarcodeItemSt item = BarItem(k.type, k.flags, k.ratio, dir, k.data);
            item.wBarHeight = 150;
            item.sX = item.sY = 1000;
            ASSERT_EQ(Draw(c, item, k.data), 0) << k.name;
            RECT ink = c.InkBox();
            int w = ink.right - ink.left, h = ink.bottom - ink.top;
            Canvas out(w + 60, h + 60);
            BitBlt(out.dc(), 30, 30, w, h, c.dc(), ink.left, ink.top, SRCCOPY);
            LeaveForDecoder(std::string("bar_") + k.name + "_dir" + std::to_string(dir), out, k.expect);
        }
}

TEST_F(DataBarText, SizeRuleAndWrapping)
{
    DensityScope d(80);
    RateScope r(1.0);
    const std::string t18 = "012345678901234567";
    struct Case {
        const char *what;
        BYTE type;
        DWORD flags;
        WORD narrow;
        BYTE method;
        int A;
        std::string text;
        int G;
    } cases[] = {
        {"q 27: 8 point, one line", BT_DATABAR_STACKED, BCF_TEXT_BELOW, 2, 0, 500, t18, 36},
        {"q 11: 5.5 point at 120 %", BT_DATABAR_STACKED, BCF_TEXT_BELOW, 2, 0, 200, t18, 26},
        {"q 11, Expanded", BT_DATABAR_EXPANDED, BCF_TEXT_BELOW, 2, 0, 200, t18, 36},
        {"q 30: 9.5 point", BT_DATABAR_LIMITED, BCF_TEXT_ABOVE, 2, 0, 600, t18, 43},
        {"wrapped over two lines", BT_DATABAR_STACKED, BCF_TEXT_BELOW | BCF_DATABAR_WRAP, 2, 0, 150, t18, 52},
        {"plain DataBar, one line", BT_DATABAR, BCF_TEXT_BELOW | BCF_DATABAR_WRAP, 2, 0, 150, t18, 26},
        {"plain DataBar with options", BT_DATABAR, BCF_TEXT_BELOW | BCF_DATABAR_WRAP, 2, 0x10, 150, t18, 52},
        {"picture narrower than a cell", BT_DATABAR_STACKED, BCF_TEXT_BELOW | BCF_DATABAR_WRAP, 2, 0, 8, "012", 78},
        {"one character: q 100", BT_DATABAR_STACKED, BCF_TEXT_BELOW, 2, 0, 100, "7", 43},
        {"no text flag", BT_DATABAR_STACKED, 0, 2, 0, 500, t18, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c(900, 900);
        BarcodeItemSt item = BarItem(k.type, k.flags, 0, 0, k.text);
        item.wNarrowWidth = k.narrow;
        item.bCheckMethod = k.method;
        int pictureH = 60;
        int G = DrawDataBarText(c.dc(), &item, k.text.c_str(), (int)k.text.size(), 100, 400, k.A, pictureH);
        EXPECT_EQ(G, k.G);
        RECT ink = c.InkBox();
        // A picture shorter than one cell leaves no room for a glyph.
        if (k.G == 0 || k.A < 16) {
            EXPECT_EQ(ink.right, 0);
            continue;
        }
        ASSERT_GT(ink.right, 0);
        // The box lies beside the picture on the text's side.
        int top = k.flags & BCF_TEXT_BELOW ? 400 + pictureH : 400;
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + G);
    }
    // 18 characters over 500 dots in cells of 23: pitch (500 - 414) / 17 =
    // 5, the text 499 dots from the picture's start; the glyphs ink their
    // first 8 columns.
    Canvas c(900, 900);
    BarcodeItemSt item = BarItem(BT_DATABAR_STACKED, BCF_TEXT_BELOW, 0, 0, t18);
    ASSERT_EQ(DrawDataBarText(c.dc(), &item, t18.c_str(), 18, 100, 400, 500, 60), 36);
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.right, 100 + 17 * 28 + 8);
}

TEST_F(DataBarText, TurnsWithTheDirection)
{
    DensityScope d(80);
    RateScope r(1.0);
    const std::string t = "0123456789";
    // A picture of 300 x 60 dots (along x along the text): q = 30, one line
    // of 43 dots below it.
    for (WORD dir = 0; dir < 4; dir++) {
        SCOPED_TRACE(dir);
        Canvas c(900, 900);
        BarcodeItemSt item = BarItem(BT_DATABAR_LIMITED, BCF_TEXT_BELOW, 0, dir, t);
        bool sideways = dir & 1;
        int w = sideways ? 60 : 300, h = sideways ? 300 : 60;
        ASSERT_EQ(DrawDataBarText(c.dc(), &item, t.c_str(), (int)t.size(), 450, 450, w, h), 43);
        RECT ink = c.InkBox();
        ASSERT_GT(ink.right, 0);
        switch (dir) {
        case 0: EXPECT_GE(ink.top, 510); EXPECT_LE(ink.bottom, 553); break;
        case 1: EXPECT_GE(ink.left, 510); EXPECT_LE(ink.right, 553); break;
        case 2: EXPECT_LE(ink.bottom, 390); EXPECT_GE(ink.top, 347); break;
        default: EXPECT_LE(ink.right, 390); EXPECT_GE(ink.left, 347); break;
        }
    }
}
