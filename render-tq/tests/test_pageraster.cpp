// The page raster and the glyph buffer of the printer rasterisers: small
// glyphs written as text rows ('#' ink, '.' paper) and the exact words that
// each operation leaves.
#include "drwtest.h"
#include "text/textint.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// A glyph in words with the given stride, from rows of '#' and '.'.
std::vector<WORD> Glyph(const std::vector<std::string> &rows, int stride)
{
    std::vector<WORD> bits(rows.size() * stride + 64, 0);
    for (size_t r = 0; r < rows.size(); r++)
        for (size_t x = 0; x < rows[r].size(); x++)
            if (rows[r][x] == '#') bits[r * stride + x / 16] |= (WORD)(0x8000 >> (x % 16));
    return bits;
}

// The rows of a glyph back as text.
std::vector<std::string> Rows(const WORD *bits, int w, int h, int stride)
{
    std::vector<std::string> rows;
    for (int r = 0; r < h; r++) {
        std::string s;
        for (int x = 0; x < w; x++) s += (bits[r * stride + x / 16] >> (15 - x % 16)) & 1 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

// The raster as text rows over a rectangle ('#' ink, '.' paper).
std::vector<std::string> RasterRows(int x, int y, int w, int h)
{
    const WORD *raster = PageRaster();
    std::vector<std::string> rows;
    for (int r = y; r < y + h; r++) {
        std::string s;
        for (int c = x; c < x + w; c++)
            s += (raster[r * PAGE_LINE_WORDS + c / 16] >> (15 - c % 16)) & 1 ? '.' : '#';
        rows.push_back(s);
    }
    return rows;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(GlyphBuffer, EnlargeSpreadsTheRunningRemainder)
{
    // 15 dots to 32: every column twice, the 8th and the 15th from the
    // right three times.
    std::string row15 = "#.#.#.#.#.#.#.#";
    std::vector<WORD> g = Glyph({row15}, 4);
    ASSERT_TRUE(EnlargeGlyph(15, 1, 32, 1, g.data(), 4));
    EXPECT_EQ(Rows(g.data(), 32, 1, 4)[0], "###..##..##..##...##..##..##..##");

    // Rows spread the same way, from the bottom up; the columns first.
    std::vector<WORD> h = Glyph({"#.", ".#", "##"}, 2);
    ASSERT_TRUE(EnlargeGlyph(2, 3, 3, 5, h.data(), 2));
    EXPECT_EQ(Rows(h.data(), 3, 5, 2), (Strings{"##.", "##.", "..#", "..#", "###"}));

    // Reduction is never done: a shrinking axis keeps its size.
    std::vector<WORD> r = Glyph({"##.#"}, 2);
    EXPECT_TRUE(EnlargeGlyph(4, 1, 2, 2, r.data(), 2));
    EXPECT_EQ(Rows(r.data(), 4, 2, 2), (Strings{"##.#", "##.#"}));
}

TEST(GlyphBuffer, EnlargementThatDoesNotFitIsRefusedUntouched)
{
    WORD *buffer = GlyphBuffer();
    std::vector<WORD> g = Glyph({"#..#", ".##."}, 2);
    memcpy(buffer, g.data(), 4 * sizeof(WORD));
    // 65535 % of a height: far beyond the 8 MB glyph buffer.
    EXPECT_FALSE(EnlargeGlyph(4, 2, 4, 65535 * 2, buffer, 80));
    // Wider than the stride.
    EXPECT_FALSE(EnlargeGlyph(4, 2, 40, 2, buffer, 2));
    EXPECT_FALSE(BoldEnlargeGlyph(4, 2, 8, 65535 * 2, buffer, 80));
    EXPECT_EQ(Rows(buffer, 4, 2, 2), (Strings{"#..#", ".##."}));
    // Near the end of the buffer the room left counts.
    WORD *tail = buffer + GLYPH_BUFFER_BYTES / 2 - 4;
    EXPECT_FALSE(EnlargeGlyph(2, 2, 2, 5, tail, 1));
    EXPECT_TRUE(EnlargeGlyph(2, 2, 2, 4, tail, 1));
}

TEST(GlyphBuffer, HalveThickenInvert)
{
    // Halving: two of four dots make ink; an isolated dot disappears; the
    // new stride is ceil(ceil(w / 2) / 16) + 1.
    std::vector<WORD> g = Glyph({"#..", "#..", "..#"}, 2);
    EXPECT_EQ(HalveGlyph(3, 3, g.data(), 2), 2);
    EXPECT_EQ(Rows(g.data(), 2, 2, 2), (Strings{"#.", ".."}));
    std::vector<WORD> wide = Glyph({std::string(40, '#'), std::string(40, '#')}, 4);
    EXPECT_EQ(HalveGlyph(40, 2, wide.data(), 4), 3);
    EXPECT_EQ(Rows(wide.data(), 20, 1, 3)[0], std::string(20, '#'));

    struct Case {
        const char *name;
        void (*op)(int, int, WORD *, int);
        int w;
        Strings in, out;
    } cases[] = {
        // More rows start with ink than end with it: grows to the right,
        // across the word boundary at dot 16.
        {"right", ThickenGlyphH, 18, {"#..............#..", "#.................", "..#..............."},
         {"##.............##.", "##................", "..##.............."}},
        // Otherwise to the left, never past dot 0.
        {"left", ThickenGlyphH, 18, {"................##", "#................#", "................#."},
         {"...............###", "#...............##", "...............##."}},
        // A fuller first row: one dot downwards.
        {"down", ThickenGlyphV, 3, {"##.", "...", "..#", "..."}, {"##.", "##.", "..#", "..#"}},
        // Otherwise upwards, rows 0 to h - 3 only.
        {"up", ThickenGlyphV, 3, {"...", "#..", "...", ".##"}, {"#..", "#..", "...", ".##"}},
        {"invert", [](int w, int h, WORD *b, int s) { InvertGlyph(w, h, b, s); }, 3, {"#..", ".#."},
         {".##", "#.#"}},
    };
    for (const Case &c : cases) {
        std::vector<WORD> b = Glyph(c.in, 3);
        c.op(c.w, (int)c.in.size(), b.data(), 3);
        EXPECT_EQ(Rows(b.data(), c.w, (int)c.in.size(), 3), c.out) << c.name;
    }
}

TEST(GlyphBuffer, BoldEnlargeBranches)
{
    // One dot in the top left corner of a 2 × 2 glyph, to each size class.
    struct Case {
        int nw, nh;
        Strings out;
    } cases[] = {
        {3, 3, {"###", "###", "..."}},            // less than double both ways: enlarge, thicken across
        {3, 4, {"##.", "##.", "##.", "..."}},     // double height: (2, 4), down, then to (3, 4)
        {4, 3, {"###.", "###.", "...."}},         // double width: (4, 2), right, then to (4, 3)
        {4, 4, {"###.", "###.", "###.", "...."}}, // both double: (4, 4), right and down
    };
    for (const Case &c : cases) {
        std::vector<WORD> g = Glyph({"#.", ".."}, 2);
        ASSERT_TRUE(BoldEnlargeGlyph(2, 2, c.nw, c.nh, g.data(), 2)) << c.nw << "x" << c.nh;
        EXPECT_EQ(Rows(g.data(), c.nw, c.nh, 2), c.out) << c.nw << "x" << c.nh;
    }
}

TEST(PageRaster, RectanglesClipAtEveryEdge)
{
    PaperRect({0, 0, 32, 8});
    PaperRect({7968, 12792, 32, 8});
    // Left and top: cut at the page's edge.
    InkRect({-3, -2, 6, 4});
    EXPECT_EQ(RasterRows(0, 0, 5, 3), (Strings{"###..", "###..", "....."}));
    InvertRect({1, 0, 4, 1});
    EXPECT_EQ(RasterRows(0, 0, 5, 1)[0], "#..##");
    // Right and bottom: 7990 + 40 is cut to 10 dots; 12800 is off the page.
    InkRect({7990, 12798, 40, 5});
    EXPECT_EQ(RasterRows(7984, 12797, 16, 3),
              (Strings{"................", "......##########", "......##########"}));
    InkRect({7968, 12800, 32, 4});
    InkRect({8000, 12792, 4, 4});
    EXPECT_EQ(RasterRows(7968, 12792, 32, 1)[0], std::string(32, '.'));

    // A rectangle by direction: odd directions swap w and h.
    PlaceSt p = {0, 0, 5, 3};
    PlaceSt d0 = RectByDirection(0, 100, 200, 10, 20, p), d1 = RectByDirection(1, 100, 200, 10, 20, p),
            d2 = RectByDirection(2, 100, 200, 10, 20, p);
    EXPECT_EQ((std::vector<int>{d0.x, d0.y, d0.w, d0.h}), (std::vector<int>{110, 220, 5, 3}));
    EXPECT_EQ((std::vector<int>{d1.x, d1.y, d1.w, d1.h}), (std::vector<int>{120, 210, 3, 5}));
    EXPECT_EQ((std::vector<int>{d2.x, d2.y, d2.w, d2.h}), (std::vector<int>{85, 177, 5, 3}));
}

TEST(PageRaster, BlitAndReadBack)
{
    std::vector<WORD> g = Glyph({"#...", ".#..", "..##"}, 2);
    // The whole rectangle is written: paper included; reversed swaps them.
    InkRect({96, 40, 8, 8});
    BlitGlyph({98, 41, 4, 3}, FALSE, g.data(), 2);
    EXPECT_EQ(RasterRows(96, 40, 8, 5), (Strings{"########", "###...##", "##.#..##", "##..####", "########"}));
    BlitGlyph({98, 41, 4, 3}, TRUE, g.data(), 2);
    EXPECT_EQ(RasterRows(98, 41, 4, 3), (Strings{".###", "#.##", "##.."}));

    // Across raster words, from a glyph row that spans two words.
    std::string wide = "#..#....##...#.#...#";
    std::vector<WORD> w = Glyph({wide}, 2);
    InkRect({0, 60, 48, 1});
    BlitGlyph({13, 60, 20, 1}, FALSE, w.data(), 2);
    EXPECT_EQ(RasterRows(8, 60, 30, 1)[0], "#####" + wide + "#####");

    // Read back: 1 = paper, rows of the given length, the rest 0xFF.
    BlitGlyph({98, 41, 4, 3}, FALSE, g.data(), 2);
    BYTE out[3 * 2];
    ReadBackRect({97, 41, 5, 3}, out, 2);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{0x3F, 0xFF, 0x5F, 0xFF, 0x67, 0xFF}));

    // Partly above and left of the page: the visible part stays at its true
    // place, for the glyph and for the read-back buffer.
    PaperRect({0, 0, 8, 8});
    BlitGlyph({-1, -1, 4, 3}, FALSE, g.data(), 2);
    EXPECT_EQ(RasterRows(0, 0, 4, 3), (Strings{"#...", ".##.", "...."}));
    BYTE clipped[3];
    ReadBackRect({-1, -1, 4, 3}, clipped, 1);
    EXPECT_EQ(std::vector<BYTE>(clipped, clipped + 3), (std::vector<BYTE>{0xFF, 0xBF, 0xCF}));
}
