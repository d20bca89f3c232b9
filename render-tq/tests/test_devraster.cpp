// The kanji and roman rasterisers and the glyph output of the line drawer,
// read back from a DIB section at display rate 1.0, with fixture fonts whose
// glyphs are asymmetric so that turns, shifts and mirrors show. Items of the
// four directions are also written as BMP files for the checks on the Linux
// side (check_raster.py).
#include "fontenv.h"
#include "canvas.h"
#include "text/textint.h"
#include "tqdrw/devraster.h"
#include <string.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;
const int kCell = 24;

// A 24 x 24 glyph: the top row, the left column and a 3 x 3 block near the
// bottom right corner. Turned or mirrored it no longer matches itself.
std::string CornerGlyph()
{
    std::string s(3 * kCell, '\0');
    auto set = [&](int x, int y) { s[y * 3 + x / 8] |= (char)(0x80 >> (x % 8)); };
    for (int i = 0; i < kCell; i++) {
        set(i, 0);
        set(0, i);
    }
    for (int y = 18; y < 21; y++)
        for (int x = 18; x < 21; x++) set(x, y);
    return s;
}

// The fallback glyph of JIS 0x2121: a single dot at (5, 7).
std::string DotGlyph()
{
    std::string s(3 * kCell, '\0');
    s[7 * 3 + 0] = (char)(0x80 >> 5);
    return s;
}

bool GlyphInk(const std::string &g, int x, int y)
{
    return (g[y * 3 + x / 8] & (0x80 >> (x % 8))) != 0;
}

// The canvas rectangle as text: '#' ink, '.' paper.
std::string Cut(const Canvas &c, int x0, int y0, int w, int h)
{
    std::string s;
    for (int y = y0; y < y0 + h; y++) {
        for (int x = x0; x < x0 + w; x++) s += c.Black(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// A text image turned by quarter turns anticlockwise.
std::string TurnLeft(const std::string &img, int w, int h)
{
    std::string out;
    for (int y = 0; y < w; y++) {
        for (int x = 0; x < h; x++) out += img[x * (w + 1) + (w - 1 - y)];
        out += '\n';
    }
    return out;
}

class Raster : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        KjFontDesc fontDef;
        fontDef.glyphs = {{15, 0, CornerGlyph()}, {0, 0, DotGlyph()}};  // 亜 (JIS 0x3021), 0x2121
        WriteStandard("標準２４×２４", BuildKjFont(fontDef));
        KjFontDesc ext;
        ext.width = 16;
        ext.height = 20;
        ext.layout = 1;
        ext.glyphs = {{14, 0, FixtureBitmap(16, 20, 7)}};  // compact layout
        WriteExternal("MAC01", "外部フォント１", BuildKjFont(ext), true);
        WriteRoman(RomanFonts());
        ASSERT_EQ(GetFontFamiliesFnV(8), 1);
    }
    // The second roman font with digits, punctuation and a narrow 'i'.
    static std::vector<RmFixtureFont> RomanFonts()
    {
        std::vector<RmFixtureFont> fonts = StandardRomanFonts(true);
        RmFixtureFont &f = fonts[1];
        f.glyphs.clear();
        struct {
            BYTE code;
            BYTE w, h;
            signed char left, vertical;
        } shapes[] = {{'W', 12, 14, 1, 2}, {'8', 8, 14, 1, 2}, {'1', 8, 14, 1, 2}, {'2', 8, 14, 1, 2},
                      {'4', 8, 14, 1, 2},  {'A', 10, 14, 1, 2}, {'i', 3, 14, 1, 2}, {'x', 8, 10, 1, 2},
                      {'.', 3, 3, 2, 2},   {' ', 4, 1, 0, 0}};
        for (auto &s : shapes) {
            RmFixtureGlyph g;
            g.code = s.code;
            g.left = s.left;
            g.vertical = s.vertical;
            g.width = s.w;
            g.height = s.h;
            // Full first column and first row, so that placement shows.
            g.bits.assign((s.w + 7) / 8 * s.h, '\0');
            for (int x = 0; x < s.w; x++) g.bits[x / 8] |= (char)(0x80 >> (x % 8));
            for (int y = 0; y < s.h; y++) g.bits[y * ((s.w + 7) / 8)] |= (char)0x80;
            if (s.code == ' ') g.bits.assign(g.bits.size(), '\0');
            f.glyphs.push_back(g);
        }
        return fonts;
    }
    static TextItemSt Kanji(const char *text, int w, int h, DWORD flags = 0, WORD options = 0, int dir = 0)
    {
        TextItemSt item = Item("標準２４×２４", kKanji | flags);
        item.sWidth = (short)w;
        item.sHeight = (short)h;
        item.wLength = (WORD)strlen(text);
        item.prt.wPrtOptions = options;
        item.wDirection = (WORD)dir;
        return item;
    }
    short DrawKanji(Canvas &c, TextItemSt item, const char *text, BOOL reverseTag = FALSE)
    {
        c.Clear();
        short type = 8;
        std::string copy(text);
        return DrawKanjiStrFnSW(c.dc(), &item, &copy[0], &type, reverseTag);
    }
    // A roman item of "Sans-Narrow-Bold 6.5" opened as the printer entry does.
    short DrawRoman(Canvas &c, const char *text, int w, int h, WORD options = 0, BOOL numeric = FALSE,
                    DWORD flags = 0, WORD widthRate = 100)
    {
        TextItemSt item = Item("Sans-Narrow-Bold 6.5", flags);
        item.sWidth = (short)w;
        item.sHeight = (short)h;
        item.wLength = (WORD)strlen(text);
        item.prt.wPrtOptions = options;
        item.wWidthPercent = widthRate;
        WORD type = 8;
        EXPECT_EQ(OpenDeviceFontFnSW(&item, &type, TRUE), 0);
        c.Clear();
        short t = 8;
        std::string copy(text);
        return DrawRomanStrFnSW(c.dc(), &item, &copy[0], numeric, &t, FALSE);
    }
};

int FirstInkColumn(const Canvas &c, int y0, int y1)
{
    for (int x = 0; x < c.width(); x++)
        for (int y = y0; y < y1; y++)
            if (c.Black(x, y)) return x;
    return -1;
}

}  // namespace

TEST_F(Raster, KanjiGlyphsAtTheirCells)
{
    Canvas c(120, 60);
    ASSERT_EQ(DrawKanji(c, Kanji("亜亜", 48, 24), "亜亜"), 0);
    std::string g = CornerGlyph();
    for (int k = 0; k < 2; k++)
        for (int y = 0; y < kCell; y++)
            for (int x = 0; x < kCell; x++)
                ASSERT_EQ(c.Black(k * kCell + x, y), GlyphInk(g, x, y)) << k << " " << x << "," << y;
    // Nothing outside the item's rectangle.
    RECT box = c.InkBox();
    EXPECT_LE(box.right, 48);
    EXPECT_LE(box.bottom, 24);
}

TEST_F(Raster, FourDirectionsAreTurnsOfTheFirst)
{
    Canvas c(120, 120);
    ASSERT_EQ(DrawKanji(c, Kanji("亜亞", 48, 24), "亜亞"), 0);
    std::string img0 = Cut(c, 0, 0, 48, 24);
    ASSERT_NE(img0.find('#'), std::string::npos);
    c.SaveBmp("raster_dir0.bmp");
    std::string expect = img0;
    int w = 48, h = 24;
    for (int dir = 1; dir < 4; dir++) {
        expect = TurnLeft(expect, w, h);
        std::swap(w, h);
        // Odd directions give the box across the page.
        ASSERT_EQ(DrawKanji(c, Kanji("亜亞", w, h, 0, 0, dir), "亜亞"), 0);
        EXPECT_EQ(Cut(c, 0, 0, w, h), expect) << "dir " << dir;
        c.SaveBmp("raster_dir" + std::to_string(dir) + ".bmp");
    }
}

TEST_F(Raster, EnlargedByWholeFactors)
{
    // The fixture glyph and the item at 200 % and at 300 % x 200 %, for the
    // comparison with a nearest-neighbour resize on the Linux side.
    std::string g = CornerGlyph();
    std::string pbm = "P4\n24 24\n" + g;
    ASSERT_TRUE(WriteBytes("raster_glyph.pbm", pbm));
    Canvas c(120, 60);
    struct {
        WORD rw, rh;
        const char *file;
    } cases[] = {{200, 200, "raster_x2.bmp"}, {300, 200, "raster_x3w2h.bmp"}};
    for (auto &k : cases) {
        TextItemSt item = Kanji("亜", 24 * k.rw / 100, 24 * k.rh / 100);
        item.wWidthPercent = k.rw;
        item.wHeightPercent = k.rh;
        ASSERT_EQ(DrawKanji(c, item, "亜"), 0);
        RECT box = c.InkBox();
        EXPECT_EQ(box.right, 24 * k.rw / 100) << k.file;
        EXPECT_EQ(box.bottom, 24 * k.rh / 100) << k.file;
        // The block of 3 x 3 dots grows by the factors.
        EXPECT_TRUE(c.Black(18 * k.rw / 100, 18 * k.rh / 100)) << k.file;
        EXPECT_FALSE(c.Black(21 * k.rw / 100, 18 * k.rh / 100)) << k.file;
        ASSERT_TRUE(c.SaveBmp(k.file));
    }
}

TEST_F(Raster, FallbackGlyphAndBlankSingleBytes)
{
    Canvas c(120, 40);
    // 亞 has no glyph in the font: the glyph of 0x2121 (one dot) stands in.
    ASSERT_EQ(DrawKanji(c, Kanji("亞", 24, 24), "亞"), 0);
    EXPECT_EQ(Cut(c, 0, 0, 24, 24), [] {
        std::string s;
        for (int y = 0; y < 24; y++)
            s += (y == 7 ? ".....#" + std::string(18, '.') : std::string(24, '.')) + "\n";
        return s;
    }());
    // Single bytes stay blank but take half a cell: the kanji after "AB"
    // starts 24 dots in.
    ASSERT_EQ(DrawKanji(c, Kanji("AB亜", 72, 24), "AB亜"), 0);
    EXPECT_EQ(FirstInkColumn(c, 0, 24), 24);
}

TEST_F(Raster, HorizontalAlignments)
{
    struct Case {
        DWORD align;
        int first;  // first ink column
    } cases[] = {{0, 0}, {1, 0}, {2, 12}, {3, 24}, {4, 3}};
    Canvas c(130, 30);
    for (const Case &k : cases) {
        ASSERT_EQ(DrawKanji(c, Kanji("亜亜亜亜", 120, 24, k.align << TXF_ALIGN_SHIFT), "亜亜亜亜"), 0);
        EXPECT_EQ(FirstInkColumn(c, 0, 24), k.first) << "align " << k.align;
    }
    // Spread: pitch (120 - 96) / 4 = 6, so the second glyph starts at 3 + 30.
    ASSERT_EQ(DrawKanji(c, Kanji("亜亜亜亜", 120, 24, 4u << TXF_ALIGN_SHIFT), "亜亜亜亜"), 0);
    EXPECT_TRUE(c.Black(33, 5));
    EXPECT_FALSE(c.Black(32, 5));
}

TEST_F(Raster, LineSplittingAndPlacement)
{
    Canvas c(60, 130);
    // The third glyph does not fit 50 dots and starts the second line, one
    // line height lower, in and out of box mode.
    for (WORD options : {(WORD)0, (WORD)TXP_BOX_MODE}) {
        ASSERT_EQ(DrawKanji(c, Kanji("亜亜亜", 50, 48, 0, options), "亜亜亜"), 0);
        EXPECT_TRUE(c.Black(0, 24) && c.Black(23, 24)) << options;
        EXPECT_FALSE(c.Black(24, 24)) << options;
    }
    // ^R ends the line; trailing blanks do not count.
    ASSERT_EQ(DrawKanji(c, Kanji("亜^R亜　", 50, 48), "亜^R亜　"), 0);
    EXPECT_TRUE(c.Black(0, 24));
    EXPECT_FALSE(c.Black(24, 24));
    // Lines that do not fit are left out: the first two of three at the
    // top, the last two at the bottom.
    ASSERT_EQ(DrawKanji(c, Kanji("亜^R亞^R亜", 24, 48, 0, TXP_BOX_MODE), "亜^R亞^R亜"), 0);
    EXPECT_EQ(c.InkBox().bottom, 24 + 8);  // the dot of the fallback glyph, no third line
    EXPECT_TRUE(c.Black(0, 0));
    EXPECT_FALSE(c.Black(0, 24));
    WORD bottom = TXP_BOX_MODE | (2 << TXP_VALIGN_SHIFT);
    ASSERT_EQ(DrawKanji(c, Kanji("亜^R亞^R亜", 24, 48, 0, bottom), "亜^R亞^R亜"), 0);
    EXPECT_FALSE(c.Black(0, 0));
    EXPECT_TRUE(c.Black(0, 24));
    // A first character wider than the box draws nothing.
    ASSERT_EQ(DrawKanji(c, Kanji("亜", 10, 24), "亜"), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    // Vertical spread of 3 lines in 100 dots: pitch 9, offset 4.
    WORD spread = TXP_BOX_MODE | (3 << TXP_VALIGN_SHIFT);
    ASSERT_EQ(DrawKanji(c, Kanji("亜^R亜^R亜", 24, 100, 0, spread), "亜^R亜^R亜"), 0);
    for (int top : {4, 37, 70}) {
        EXPECT_TRUE(c.Black(5, top)) << top;
        EXPECT_FALSE(c.Black(5, top - 1)) << top;
    }
    // Centred and bottom: one line in 60 dots.
    struct {
        WORD v;
        int top;
    } vcases[] = {{0, 0}, {1, 18}, {2, 36}};
    for (auto &v : vcases) {
        ASSERT_EQ(DrawKanji(c, Kanji("亜", 24, 60, 0, TXP_BOX_MODE | (v.v << TXP_VALIGN_SHIFT)), "亜"), 0);
        EXPECT_EQ(c.InkBox().top, v.top) << v.v;
    }
    // A negative pitch eating the whole line height lays out as pitch 0.
    TextItemSt item = Kanji("亜亜", 24, 48);
    item.sLinePitch = -30;
    ASSERT_EQ(DrawKanji(c, item, "亜亜"), 0);
    EXPECT_TRUE(c.Black(0, 24));
}

TEST_F(Raster, LongTextsStayInTheirTables)
{
    // More than 256 characters on a line and more than 256 lines.
    std::string line;
    for (int i = 0; i < 300; i++) line += "亜";
    Canvas wide(7200, 24);
    ASSERT_EQ(DrawKanji(wide, Kanji(line.c_str(), 7200, 24), line.c_str()), 0);
    EXPECT_TRUE(wide.Black(299 * 24, 5));
    EXPECT_TRUE(wide.Black(299 * 24 + 23, 0));
    std::string column = "亜";
    for (int i = 1; i < 300; i++) column += "^R亜";
    Canvas tall(24, 7200);
    ASSERT_EQ(DrawKanji(tall, Kanji(column.c_str(), 24, 7200), column.c_str()), 0);
    EXPECT_TRUE(tall.Black(0, 299 * 24));
    EXPECT_TRUE(tall.Black(0, 299 * 24 + 23) && tall.Black(23, 299 * 24));
}

TEST_F(Raster, VerticalBoxStacksUprightGlyphs)
{
    Canvas c(60, 60);
    ASSERT_EQ(DrawKanji(c, Kanji("亜亞", 48, 24), "亜亞"), 0);
    std::string horizontal = Cut(c, 0, 0, 48, 24);
    // In box mode the same glyphs stand one under the other.
    ASSERT_EQ(DrawKanji(c, Kanji("亜亞", 24, 48, TXF_VERTICAL, TXP_BOX_MODE), "亜亞"), 0);
    EXPECT_EQ(Cut(c, 0, 0, 24, 48), [&] {
        std::string s;
        for (int k = 0; k < 2; k++)
            for (int y = 0; y < 24; y++) s += horizontal.substr(y * 49 + k * 24, 24) + "\n";
        return s;
    }());
}

TEST_F(Raster, AttributesOfTheCell)
{
    Canvas c(120, 60);
    std::string g = CornerGlyph();
    // Double width when the line has room: the glyph spreads over 48 dots.
    ASSERT_EQ(DrawKanji(c, Kanji("亜", 100, 24, TXF_DOUBLE_SIZE), "亜"), 0);
    EXPECT_EQ(c.InkBox().right, 48);
    // ^D doubles one character.
    ASSERT_EQ(DrawKanji(c, Kanji("^D亜^D亜", 100, 24), "^D亜^D亜"), 0);
    EXPECT_EQ(c.InkBox().right, 72);
    // ^H halves it.
    ASSERT_EQ(DrawKanji(c, Kanji("^H亜", 100, 24), "^H亜"), 0);
    EXPECT_EQ(c.InkBox().right, 12);
    EXPECT_EQ(c.InkBox().bottom, 12);
    // ^F halves it and puts it on the bottom of the line.
    ASSERT_EQ(DrawKanji(c, Kanji("^F亜", 100, 24), "^F亜"), 0);
    EXPECT_EQ(c.InkBox().top, 12);
    // Bold grows the strokes by one dot.
    ASSERT_EQ(DrawKanji(c, Kanji("^B亜", 24, 24), "^B亜"), 0);
    EXPECT_TRUE(c.Black(1, 5));
    EXPECT_FALSE(c.Black(2, 5));
}

TEST_F(Raster, FramesLinesAndReversedRuns)
{
    Canvas c(120, 60);
    // An underlined run: the last row of the line (t = 1) under both cells.
    ASSERT_EQ(DrawKanji(c, Kanji("^U亜亜^U", 72, 24), "^U亜亜^U"), 0);
    EXPECT_TRUE(c.Black(30, 23));
    EXPECT_FALSE(c.Black(50, 23));
    // A middle line at (24 - 1) / 2.
    ASSERT_EQ(DrawKanji(c, Kanji("^M亜^M亜", 72, 24), "^M亜^M亜"), 0);
    EXPECT_TRUE(c.Black(10, 11));
    EXPECT_FALSE(c.Black(34, 11));
    // A frame around the first cell.
    ASSERT_EQ(DrawKanji(c, Kanji("^K亜^K亜", 72, 24), "^K亜^K亜"), 0);
    EXPECT_TRUE(c.Black(23, 10));
    EXPECT_TRUE(c.Black(10, 23));
    EXPECT_FALSE(c.Black(47, 10));
    // ^X with the reverse-tag flag: the second cell inverted; paper of the
    // glyph comes out ink.
    ASSERT_EQ(DrawKanji(c, Kanji("亜^X亜^X", 72, 24), "亜^X亜^X", TRUE), 0);
    EXPECT_FALSE(c.Black(10, 10));
    EXPECT_TRUE(c.Black(34, 10));
    EXPECT_FALSE(c.Black(24, 5));  // its ink comes out paper
    // Without the flag the running state reverses the glyph itself.
    ASSERT_EQ(DrawKanji(c, Kanji("亜^X亜^X", 72, 24), "亜^X亜^X", FALSE), 0);
    EXPECT_TRUE(c.Black(34, 10));
    EXPECT_FALSE(c.Black(24, 5));
    // A reversed item whose text holds the pair: the cells outside the pair
    // come out reversed, the one inside plain.
    ASSERT_EQ(DrawKanji(c, Kanji("亜^X亜^X", 48, 24, TXF_REVERSE, TXP_BOX_MODE), "亜^X亜^X", TRUE), 0);
    EXPECT_TRUE(c.Black(10, 10));
    EXPECT_FALSE(c.Black(0, 10));
    EXPECT_FALSE(c.Black(34, 10));
    EXPECT_TRUE(c.Black(24, 10));
    // A reversed box: ink background, the glyph in paper.
    ASSERT_EQ(DrawKanji(c, Kanji("亜", 30, 24, 0, TXP_BOX_MODE | TXP_REVERSE_BOX), "亜"), 0);
    EXPECT_TRUE(c.Black(10, 10));
    EXPECT_TRUE(c.Black(27, 10));
    EXPECT_FALSE(c.Black(0, 10));
}

TEST_F(Raster, FontTableAndFailures)
{
    Canvas c(120, 60);
    // No file for the face: nothing drawn, 0.
    TextItemSt missing = Kanji("亜", 48, 24);
    strcpy(missing.szFaceName, "標準３５×３６");
    EXPECT_EQ(DrawKanji(c, missing, "亜"), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    // A file that cannot be opened as a font, with no box given: nothing
    // drawn, 0, and no cell taken from the font opened before.
    KjFontDesc bad;
    bad.valid = false;
    WriteStandard("標準１８×２１", BuildKjFont(bad));
    TextItemSt unopened = Kanji("亜", 0, 0);
    strcpy(unopened.szFaceName, "標準１８×２１");
    ASSERT_EQ(DrawKanji(c, Kanji("亜", 24, 24), "亜"), 0);
    EXPECT_EQ(DrawKanji(c, unopened, "亜"), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    // An external font draws with its own cell enlarged to the cell.
    TextItemSt ext = Kanji("亜A", 48, 30);
    QvDrwSetTQFmtInfo(std::vector<INT32>{0, 0}.data());
    strcpy(ext.szFaceName, "外部フォント１");
    ASSERT_EQ(DrawKanji(c, ext, "亜A"), 0);
    EXPECT_GT(c.InkBox().right, 0);
    EXPECT_LE(c.InkBox().right, 16);
    // Rates too large for the glyph buffer fail before anything is drawn.
    TextItemSt huge = Kanji("亜", 8000, 9700);
    huge.wWidthPercent = 30000;
    huge.wHeightPercent = 40000;
    EXPECT_EQ(DrawKanji(c, huge, "亜"), -1);
    EXPECT_EQ(c.InkBox().right, 0);
}

TEST_F(Raster, OutlineFontThroughTheSelectedFace)
{
    Canvas c(80, 40);
    HFONT font = CreateFontA(-32, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(c.dc(), font);
    TextItemSt item = Kanji("亜", 32, 32);
    strcpy(item.szFaceName, "ＭＳ ゴシック");
    ASSERT_EQ(DrawKanji(c, item, "亜"), 0);
    RECT box = c.InkBox();
    EXPECT_GT(box.right - box.left, 16);
    EXPECT_LE(box.right, 32);
    c.SaveBmp("raster_outline.bmp");
    SelectObject(c.dc(), old);
    DeleteObject(font);
}

TEST_F(Raster, RomanPlacementAndModes)
{
    Canvas c(200, 60);
    // The cell is that of "W": 1 + 12 = 13 wide, 21 high.
    // Numeric mode: 12A4 draws 1, 2 and 4 and leaves A's cell empty; cells
    // of "8" (9 wide), glyphs centred.
    ASSERT_EQ(DrawRoman(c, "12A4", 100, 21, 0, TRUE), 0);
    for (int cell : {0, 1, 3}) EXPECT_TRUE(c.Black(cell * 9 + 0, 10)) << cell;
    EXPECT_FALSE(c.Black(2 * 9, 10));
    EXPECT_FALSE(c.Black(2 * 9 + 4, 10));
    // Fixed spacing: 'i' (3 wide) centred in a 13-dot cell.
    ASSERT_EQ(DrawRoman(c, "ii", 100, 21), 0);
    EXPECT_EQ(FirstInkColumn(c, 0, 21), 5);
    EXPECT_FALSE(c.Black(6, 10));
    // Item flag 0x80 makes it bold, in and out of box mode.
    for (WORD options : {(WORD)0, (WORD)TXP_BOX_MODE}) {
        ASSERT_EQ(DrawRoman(c, "ii", 100, 21, options, FALSE, TXF_BOLD), 0);
        EXPECT_TRUE(c.Black(6, 10)) << options;
    }
    // Proportional spacing in box mode: 'i' advances 1 + 3 and sits at its
    // bearing.
    ASSERT_EQ(DrawRoman(c, "ii", 100, 21, TXP_BOX_MODE | TXP_PROPORTIONAL), 0);
    EXPECT_EQ(FirstInkColumn(c, 0, 21), 1);
    EXPECT_TRUE(c.Black(5, 10));
    // Code 0x7F draws the glyph of 'x', a fifth of its height lower.
    ASSERT_EQ(DrawRoman(c, "x", 13, 21), 0);
    RECT x = c.InkBox();
    ASSERT_EQ(DrawRoman(c, "\x7F", 13, 21), 0);
    RECT del = c.InkBox();
    EXPECT_EQ(del.left, x.left);
    EXPECT_EQ(del.top, x.top + 2);
    // The pinned underline holds outside box mode.
    ASSERT_EQ(DrawRoman(c, "W", 13, 21, TXP_CHAR_UNDERLINE), 0);
    EXPECT_TRUE(c.Black(6, 20));
    // A framed run has all four sides.
    ASSERT_EQ(DrawRoman(c, "^KW^KW", 26, 21), 0);
    for (POINT p : {POINT{12, 10}, POINT{6, 0}, POINT{6, 20}, POINT{0, 1}}) EXPECT_TRUE(c.Black(p.x, p.y)) << p.x;
    EXPECT_FALSE(c.Black(19, 0));
    // Blanks at the end of the text go; a blank that ends a line gives back
    // half a cell only: right-aligned, "W " puts W at 100 - (13 + 13 - 7).
    ASSERT_EQ(DrawRoman(c, "W ", 100, 21, 0, FALSE, 3u << TXF_ALIGN_SHIFT), 0);
    EXPECT_EQ(FirstInkColumn(c, 0, 21), 87);
    ASSERT_EQ(DrawRoman(c, "W ^RW", 100, 42, 0, FALSE, 3u << TXF_ALIGN_SHIFT), 0);
    EXPECT_EQ(FirstInkColumn(c, 0, 21), 81);
    EXPECT_EQ(FirstInkColumn(c, 21, 42), 87);
}

TEST_F(Raster, RomanDirectionsAreTurnsOfTheFirst)
{
    Canvas c(60, 60);
    auto draw = [&](int dir, int w, int h) {
        TextItemSt item = Item("Sans-Narrow-Bold 6.5");
        item.sWidth = (short)w;
        item.sHeight = (short)h;
        item.wLength = 2;
        item.wDirection = (WORD)dir;
        WORD type = 8;
        EXPECT_EQ(OpenDeviceFontFnSW(&item, &type, TRUE), 0);
        c.Clear();
        short t = 8;
        char text[] = "Ai";
        return DrawRomanStrFnSW(c.dc(), &item, text, FALSE, &t, FALSE);
    };
    ASSERT_EQ(draw(0, 26, 21), 0);
    std::string expect = Cut(c, 0, 0, 26, 21);
    ASSERT_NE(expect.find('#'), std::string::npos);
    int w = 26, h = 21;
    for (int dir = 1; dir < 4; dir++) {
        expect = TurnLeft(expect, w, h);
        std::swap(w, h);
        ASSERT_EQ(draw(dir, w, h), 0);
        EXPECT_EQ(Cut(c, 0, 0, w, h), expect) << "dir " << dir;
    }
}

TEST_F(Raster, RomanRemainderDistributions)
{
    Canvas c(200, 120);
    // Spread: 3 characters of 13 in 48 dots: pitch (48 - 39) / 2 = 4 and
    // the remainder dot goes to the last character.
    ASSERT_EQ(DrawRoman(c, "WWW", 48, 21, 0, FALSE, 4u << TXF_ALIGN_SHIFT), 0);
    EXPECT_TRUE(c.Black(0, 10));
    EXPECT_TRUE(c.Black(17, 10));  // 13 + 4
    EXPECT_TRUE(c.Black(35, 10));  // 2 × 17 + 1
    EXPECT_FALSE(c.Black(34, 10));
    // Vertical spread of 3 lines of 21 in 100 dots: pitch 18, remainder 1
    // to the last line (glyphs 5 rows down their line).
    WORD spread = TXP_BOX_MODE | (3 << TXP_VALIGN_SHIFT);
    ASSERT_EQ(DrawRoman(c, "W^RW^RW", 13, 100, spread), 0);
    for (int row : {10, 49, 89}) EXPECT_TRUE(c.Black(0, row)) << row;
    EXPECT_FALSE(c.Black(0, 83));
    EXPECT_TRUE(c.Black(0, 84));
}

TEST_F(Raster, GlyphOutput)
{
    Canvas c(120, 120);
    TextItemSt item = Kanji("", 0, 0);
    WORD type = 8;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    std::string g = CornerGlyph();
    // Plain: the glyph at (x, y).
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x889F, &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().left, 10);
    EXPECT_EQ(c.InkBox().top, 20);
    EXPECT_TRUE(c.Black(10 + 19, 20 + 19));
    // A code with no glyph draws a blank cell; reversed it shows the cell.
    c.Clear();
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x88A0, &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    StrInfoSt info = {};
    info.dwHasTags = 1;
    info.awTags[0] = STRTAG_X;
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x88A0, &item, &info), 0);
    RECT cell = c.InkBox();
    EXPECT_EQ(cell.right - cell.left, 24);
    EXPECT_EQ(cell.bottom - cell.top, 24);
    // A tag index past the record has no attributes.
    c.Clear();
    info.dwIndex = 5000;
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x88A0, &item, &info), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    // Half size with ^H in a horizontal item: half the size, no shift.
    c.Clear();
    info.dwIndex = 0;
    info.awTags[0] = STRTAG_H;
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x889F, &item, &info), 0);
    EXPECT_EQ(c.InkBox().right - 10, 12);
    // ^F in a horizontal item: half size, shifted down by half a cell.
    c.Clear();
    info.awTags[0] = STRTAG_F;
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x889F, &item, &info), 0);
    EXPECT_EQ(c.InkBox().top, 32);
    // Turned by the direction: dir 2 puts the glyph above and left of (x, y)
    // turned twice.
    item.wDirection = 2;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    c.Clear();
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 60, 60, 0x889F, &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().right, 60);
    EXPECT_EQ(c.InkBox().bottom, 60);
    EXPECT_TRUE(c.Black(59, 59));  // the top left corner turned
    // The odd directions: the turned glyph above (dir 1) or left of (dir 3)
    // the origin.
    struct {
        WORD dir;
        LONG left, top;
        POINT corner;  // the glyph's top left dot, turned
    } turns[] = {{1, 60, 36, {60, 59}}, {3, 36, 60, {59, 60}}};
    for (auto &k : turns) {
        item.wDirection = k.dir;
        ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
        c.Clear();
        ASSERT_EQ(OutputDevTextFnV(c.dc(), 60, 60, 0x889F, &item, nullptr), 0);
        EXPECT_EQ(c.InkBox().left, k.left) << k.dir;
        EXPECT_EQ(c.InkBox().top, k.top) << k.dir;
        EXPECT_TRUE(c.Black(k.corner.x, k.corner.y)) << k.dir;
    }
    // ^H in a vertical item moves the half-size glyph across by half a cell.
    TextItemSt vert = item;
    vert.wDirection = 0;
    vert.dwFlags |= TXF_VERTICAL;
    ASSERT_EQ(OpenDeviceFontFnSW(&vert, &type, FALSE), 0);
    c.Clear();
    info.awTags[0] = STRTAG_H;
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 0x889F, &vert, &info), 0);
    EXPECT_EQ(c.InkBox().left, 22);
    EXPECT_EQ(c.InkBox().top, 20);
    // Scaled 200 %: StretchBlt to 48 × 48.
    item.wDirection = 0;
    item.wWidthPercent = item.wHeightPercent = 200;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    c.Clear();
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x889F, &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().right, 48);
    EXPECT_EQ(c.InkBox().bottom, 48);
    // Glyphs stored turned (header bit 0x40) take one more quarter turn:
    // the top row becomes the left column.
    KjFontDesc turned;
    turned.columns = true;
    turned.glyphs = {{15, 0, CornerGlyph()}};
    WriteStandard("標準１５×１５", BuildKjFont(turned));
    TextItemSt t = Kanji("", 0, 0);
    strcpy(t.szFaceName, "標準１５×１５");
    ASSERT_EQ(OpenDeviceFontFnSW(&t, &type, FALSE), 0);
    c.Clear();
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x889F, &t, nullptr), 0);
    EXPECT_TRUE(c.Black(0, 12) && c.Black(12, 23));
    EXPECT_FALSE(c.Black(12, 0));
    // A glyph of more than 16384 bytes.
    KjFontDesc big;
    big.width = big.height = 400;
    WriteStandard("標準２３×２３", BuildKjFont(big));
    strcpy(t.szFaceName, "標準２３×２３");
    ASSERT_EQ(OpenDeviceFontFnSW(&t, &type, FALSE), 0);
    EXPECT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x889F, &t, nullptr), -1);
    // Codes that cannot be produced.
    EXPECT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x41, &item, nullptr), -1);   // single byte, kanji font
    CloseDeviceFontFnV();
    EXPECT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x889F, &item, nullptr), -1); // no font open
}

TEST_F(Raster, RomanGlyphOutput)
{
    Canvas c(120, 120);
    TextItemSt item = Item("Sans-Narrow-Bold 6.5");
    WORD type = 8;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, TRUE), 0);
    // 'i': bearing 1, top offset 2.
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 'i', &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().left, 11);
    EXPECT_EQ(c.InkBox().top, 22);
    // Fixed cells (style bit 0x80): on the cell's bottom, H2 = 23.
    item.wDirection = 0x80;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, TRUE), 0);
    c.Clear();
    ASSERT_EQ(OutputDevTextFnV(c.dc(), 10, 20, 'i', &item, nullptr), 0);
    EXPECT_EQ(c.InkBox().top, 20 + 23 - 14);
    for (DWORD bad : {0x1Fu, 0x80u, 0xFFu}) EXPECT_EQ(OutputDevTextFnV(c.dc(), 0, 0, bad, &item, nullptr), -1);
    // A double-byte code with the roman font open.
    EXPECT_EQ(OutputDevTextFnV(c.dc(), 0, 0, 0x889F, &item, nullptr), -1);
}
