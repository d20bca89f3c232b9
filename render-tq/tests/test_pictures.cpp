// Picture items drawn as a host draws them: into a DIB section at a density
// of 10 dots a millimetre (one dot a tenth), then the pixels and the item
// read back. The BMP files that make_pictures.py made on the Linux side are
// drawn in every direction and mirror and left for check_pictures.py.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "drwtest.h"
#include "canvas.h"
#include "itembody.h"
#include "pictures/bmpload.h"

namespace {

// Written into the colour table as blue, green, red and a zero byte by BmpBytes.
struct Rgb {
    BYTE r, g, b;
};

// A BMP file of a small picture given as rows of letters, top row first:
// '#' black, '.' white, or a digit naming a colour of the table.
struct BmpRecipe {
    // At 24 bits each letter becomes a grey triplet. At 1, 4 or 8 bits each letter becomes a
    // packed palette index.
    int bits = 24;
    // Written in full after the info header, and its size becomes biClrUsed. It is left empty at
    // 24 bits.
    std::vector<Rgb> table;           // palette depths
    // Every row must be as long as the first, which sets the width.
    std::vector<std::string> rows;
    // Filled with 0x55 bytes and counted in bfOffBits, so a reader that takes the rows straight
    // after the table reads filler instead of pixels.
    DWORD gap = 0;                    // bytes between the table and the rows
};

// Builds the whole file in memory: file header, info header, table, gap, then the pixel rows
// bottom-up, each padded to a 4-byte boundary.
std::string BmpBytes(const BmpRecipe &s)
{
    int w = (int)s.rows[0].size(), h = (int)s.rows.size();
    // Rounds each row up to whole 32-bit words. Five pixels at 24 bits are 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes. Five pixels at 1 bit fit one word, 4 bytes.
    int stride = (w * s.bits + 31) / 32 * 4;
    std::string table;
    for (const Rgb &c : s.table) table += std::string{(char)c.b, (char)c.g, (char)c.r, 0};
    std::string pixels;
    // The last recipe row goes first because a positive biHeight makes the file bottom-up.
    for (int y = h - 1; y >= 0; y--) {
        std::string row(stride, '\0');
        for (int x = 0; x < w; x++) {
            char ch = s.rows[y][x];
            if (s.bits == 24) {
                // A digit d becomes grey d * 16, and the character after '9' continues the scale.
                // So '9' is 144 and ':' is 160, the two sides of the threshold tested below.
                BYTE v = ch == '#' ? 0 : ch == '.' ? 255 : (BYTE)((ch - '0') * 16);
                row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = (char)v;
            } else {
                // '#' and '.' name table entries 0 and 1. A digit is the index itself, so the
                // table must be that long.
                int index = ch == '#' ? 0 : ch == '.' ? 1 : ch - '0';
                // The leftmost pixel of a byte takes the highest bits. At 4 bits x = 0 shifts by 4
                // and x = 1 by 0. At 1 bit x = 3 shifts by 4.
                int per = 8 / s.bits, shift = (per - 1 - x % per) * s.bits;
                // ORed into the zero-filled row, so unused padding bits stay 0.
                row[x / per] = (char)((BYTE)row[x / per] | index << shift);
            }
        }
        pixels += row;
    }
    // Zeroed headers leave biCompression at BI_RGB and biSizeImage at 0, which BI_RGB allows.
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    // The pixel offset counts both headers, the table and the gap.
    fh.bfOffBits = (DWORD)(sizeof fh + sizeof ih + table.size() + s.gap);
    fh.bfSize = fh.bfOffBits + (DWORD)pixels.size();
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)s.bits;
    ih.biClrUsed = (DWORD)s.table.size();
    // The headers are copied as raw structure bytes. The Windows headers pack BITMAPFILEHEADER to
    // 14 bytes, which the field offsets in RefusedFilesSetTheirCode rely on.
    std::string bytes((const char *)&fh, sizeof fh);
    bytes.append((const char *)&ih, sizeof ih);
    bytes += table + std::string(s.gap, '\x55') + pixels;
    return bytes;
}

// The process id keeps concurrent test processes off each other's files. A failed write is
// recorded without stopping the test.
std::string TempBmp(const std::string &name, const std::string &bytes)
{
    char temp[MAX_PATH];
    // GetTempPathA ends the folder with a backslash, so the name is appended directly.
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "tqdrw_pic_" + std::to_string(GetCurrentProcessId()) + "_" + name;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

// A frame side of 0 leaves that side to the picture, as FitModesPlaceThePictureInTheFrame checks.
ImageItemSt Item(short x, short y, WORD dir, DWORD flags, short frameW = 0, short frameH = 0)
{
    // Zeroing also clears sWidth and sHeight, which the draw call fills in.
    ImageItemSt item = {};
    item.dwFlags = flags;
    item.sX = x;
    item.sY = y;
    item.wDirection = dir;
    item.sBoxWidth = frameW;
    item.sBoxHeight = frameH;
    return item;
}

// The picture argument is the path's bytes. HostBitmapIsDrawnAndNeverChanged passes a marked
// handle through the same parameter instead.
short Draw(Canvas &c, ImageItemSt &item, const std::string &path)
{
    return DrawImageFnSW(c.dc(), &item, (const BYTE *)path.c_str());
}

// The canvas as rows of '#' and '.' over a rectangle.
std::vector<std::string> Ink(const Canvas &c, int left, int top, int w, int h)
{
    std::vector<std::string> rows;
    for (int y = top; y < top + h; y++) {
        std::string row;
        // Each pixel is judged by the canvas's Black, so colours in between still come out as '#'
        // or '.'.
        for (int x = left; x < left + w; x++) row += c.Black(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// The rows turned counter-clockwise by quarter turns, then mirrored.
std::vector<std::string> Turned(const std::vector<std::string> &in, int dir, DWORD flags)
{
    int w = (int)in[0].size(), h = (int)in.size();
    // Odd directions swap the sides, so kShape's 7 x 4 becomes 4 x 7.
    int tw = dir & 1 ? h : w, th = dir & 1 ? w : h;
    std::vector<std::string> out(th, std::string(tw, '.'));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int tx = x, ty = y;
            // A counter-clockwise quarter turn sends (x, y) to (y, w - 1 - x). In kShape the
            // top-right pixel (6, 0) lands at (0, 0) and the top-left (0, 0) at (0, 6).
            if (dir == 1) tx = y, ty = w - 1 - x;
            if (dir == 2) tx = w - 1 - x, ty = h - 1 - y;
            // Three quarter turns send (x, y) to (h - 1 - y, x), so kShape's (0, 0) lands at (3,
            // 0).
            if (dir == 3) tx = h - 1 - y, ty = x;
            out[ty][tx] = in[y][x];
        }
    // Mirrors act on the rows after turning, the order the drawn item is compared in.
    if (flags & IMF_MIRROR_H)
        for (std::string &row : out) row = std::string(row.rbegin(), row.rend());
    if (flags & IMF_MIRROR_V) out = std::vector<std::string>(out.rbegin(), out.rend());
    return out;
}

// Not symmetric under either mirror or a half turn, so a wrong turn or mirror changes the rows
// compared.
const std::vector<std::string> kShape = {
    "#####..",
    "#......",
    "#..#...",
    "##.....",
};

}  // namespace

// Greys switch between 144, which is black, and 145, which is white. The colours show the channels
// weigh differently: full blue and full red are black, but full green is white.
TEST(Pictures, GreyThreshold)
{
    const struct {
        BYTE r, g, b;
        bool black;
    } cases[] = {
        {150, 150, 150, false}, {144, 144, 144, true}, {145, 145, 145, false}, {0, 0, 255, true},
        {255, 0, 0, true},      {0, 255, 0, false},    {255, 255, 0, false},   {0, 0, 0, true},
    };
    for (auto c : cases) EXPECT_EQ(IsBlackColour(c.r, c.g, c.b), c.black) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
}

TEST(Pictures, BlackAndWhiteRuleOfEveryDepth)
{
    // The same density and rate make an anchor of 50 ink from canvas pixel 50 in the tests below,
    // so item values and pixels compare directly.
    DensityScope d(100);
    RateScope r(1.0);
    // Greys 144 and below are black; palette entries follow the same rule;
    // 1-bit values are taken as they are, turned round when the second
    // colour is black.
    const struct {
        const char *what;
        BmpRecipe recipe;
        const char *want;
    } cases[] = {
        {"24-bit greys", {24, {}, {"#9:.#"}}, "##..#"},   // 144 black, 160 and 255 white
        {"8-bit palette", {8, {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}, {150, 150, 150}, {144, 144, 144}}, {"#.234"}},
         "#.#.#"},
        {"4-bit palette", {4, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {200, 200, 200}}, {"#.23."}}, "#.#.."},
        {"1-bit black first", {1, {{0, 0, 0}, {255, 255, 255}}, {"#..#."}}, "#..#."},
        {"1-bit white first", {1, {{255, 255, 255}, {0, 0, 0}}, {"#..#."}}, ".##.#"},
        {"1-bit odd colours", {1, {{255, 0, 0}, {0, 255, 0}}, {"#..#."}}, "#..#."},
        {"gapped rows", {8, {{0, 0, 0}, {255, 255, 255}}, {"#.#..", ".#..."}, 22}, "#.#.."},
    };
    // In the odd-colours case red counts as black and green as white by the threshold, so the
    // first colour is black and the bits are taken as they are. The gapped case has 22 filler
    // bytes before its rows.
    for (const auto &c : cases) {
        // A fresh canvas for each case, so ink left by an earlier case cannot pass the check.
        Canvas canvas(10, 4);
        std::string path = TempBmp("rule.bmp", BmpBytes(c.recipe));
        ImageItemSt item = Item(0, 0, 0, 0);
        // ASSERT ends the whole test at the first picture that fails to draw.
        ASSERT_EQ(Draw(canvas, item, path), 0) << c.what;
        // Only the top row is read. In the gapped case that row is the last one in the file,
        // reached only by following bfOffBits past the filler.
        EXPECT_EQ(Ink(canvas, 0, 0, 5, 1)[0], c.want) << c.what;
        DeleteFileA(path.c_str());
    }
}

TEST(Pictures, EveryDirectionAndMirrorKeepsTheFrameCornerAtTheAnchor)
{
    DensityScope d(100);
    RateScope r(1.0);
    std::string path = TempBmp("shape.bmp", BmpBytes({24, {}, kShape}));
    // The anchor sits in the middle of a 40 x 40 canvas, so the 7 x 4 shape fits on whichever side
    // a direction puts it.
    const int W = 7, H = 4, X = 20, Y = 20;
    for (int dir = 0; dir < 4; dir++)
        for (DWORD flags : {0u, 8u, 16u, 24u}) {
            Canvas c(40, 40);
            ImageItemSt item = Item(X, Y, (WORD)dir, flags);
            ASSERT_EQ(Draw(c, item, path), 0);
            int tw = dir & 1 ? H : W, th = dir & 1 ? W : H;
            // The extent is signed by direction; the picture lies on the
            // side of the anchor the signs say.
            EXPECT_EQ(item.sWidth, dir >= 2 ? -tw : tw) << dir;
            EXPECT_EQ(item.sHeight, dir == 1 || dir == 2 ? -th : th) << dir;
            EXPECT_EQ(item.sX, X);
            EXPECT_EQ(item.sY, Y);
            // Negative extents put the box before the anchor. Direction 2 gives -7 and -4, so left
            // is 13, top is 16, and the picture ends at (20, 20).
            int left = item.sWidth < 0 ? X - tw : X, top = item.sHeight < 0 ? Y - th : Y;
            EXPECT_EQ(Ink(c, left, top, tw, th), Turned(kShape, dir, flags)) << "direction " << dir << " flags " << flags;
            // InkBox right and bottom are exclusive (a 10-wide picture at 50 has right 60 below),
            // so these checks keep every black pixel inside the box.
            RECT ink = c.InkBox();
            EXPECT_GE(ink.left, left);
            EXPECT_GE(ink.top, top);
            EXPECT_LE(ink.right, left + tw);
            EXPECT_LE(ink.bottom, top + th);
        }
    DeleteFileA(path.c_str());
}

TEST(Pictures, FitModesPlaceThePictureInTheFrame)
{
    DensityScope d(100);
    RateScope r(1.0);
    // A black 10 x 6 picture in frames of dots.
    std::vector<std::string> rows(6, std::string(10, '#'));
    std::string path = TempBmp("fit.bmp", BmpBytes({24, {}, rows}));
    const struct {
        const char *what;
        WORD dir;
        DWORD flags;
        short fw, fh;
        RECT ink;  // anchor at (50, 50)
        // Signed extents expected back in the item.
        short w, h;
    } cases[] = {
        {"one to one", 0, 0, 10, 6, {50, 50, 60, 56}, 10, 6},
        {"natural, frame larger", 0, 0, 20, 20, {50, 50, 60, 56}, 20, 20},
        {"natural, side 0 takes the picture", 0, 0, 0, 20, {50, 50, 60, 56}, 10, 20},
        {"stretch", 0, IMF_STRETCH, 20, 20, {50, 50, 70, 70}, 20, 20},
        {"proportions", 0, IMF_KEEP_ASPECT, 20, 20, {50, 50, 70, 62}, 20, 20},
        {"proportions, direction 2", 2, IMF_KEEP_ASPECT, 20, 30, {30, 38, 50, 50}, -20, -30},
        {"cut to the frame", 0, 0, 4, 3, {50, 50, 54, 53}, 4, 3},
        {"cut, direction 2", 2, 0, 4, 3, {46, 47, 50, 50}, -4, -3},
        // Direction 1 swaps the frame: 100 x 50 dots is 50 wide, 100 high.
        {"direction 1 frame", 1, IMF_STRETCH, 100, 50, {50, -50, 100, 50}, 50, -100},
    };
    // Without IMF_STRETCH or IMF_KEEP_ASPECT the picture keeps its size and is cut to the frame,
    // while the item takes the frame's size. Keeping proportions scales by the smaller ratio: 10 x
    // 6 in 20 x 20 scales by 2 to 20 x 12. In a 20 x 30 frame at direction 2 the same 20 x 12 ends
    // at the anchor, from (30, 38) to (50, 50).
    for (const auto &c : cases) {
        Canvas canvas(120, 120);
        ImageItemSt item = Item(50, 50, c.dir, c.flags, c.fw, c.fh);
        ASSERT_EQ(Draw(canvas, item, path), 0) << c.what;
        EXPECT_EQ(item.sWidth, c.w) << c.what;
        EXPECT_EQ(item.sHeight, c.h) << c.what;
        RECT ink = canvas.InkBox(), want = c.ink;
        // Direction 1 with a height of -100 would start at -50, above the canvas. Ink is found
        // only from row 0, so the expected top is clamped.
        if (want.top < 0) want.top = 0;
        EXPECT_EQ(ink.left, want.left) << c.what;
        EXPECT_EQ(ink.top, want.top) << c.what;
        EXPECT_EQ(ink.right, want.right) << c.what;
        EXPECT_EQ(ink.bottom, want.bottom) << c.what;
    }
    DeleteFileA(path.c_str());
}

TEST(Pictures, CutKeepsThePartAtTheAnchor)
{
    DensityScope d(100);
    RateScope r(1.0);
    std::string path = TempBmp("cut.bmp", BmpBytes({24, {}, kShape}));
    // A 3 x 2 frame: direction 0 keeps the top-left of the picture,
    // direction 2 (turned 180) the top-left of the original too, which is
    // the bottom-right of the turned picture.
    Canvas c(20, 20);
    ImageItemSt item = Item(5, 5, 0, 0, 3, 2);
    ASSERT_EQ(Draw(c, item, path), 0);
    EXPECT_EQ(Ink(c, 5, 5, 3, 2), (std::vector<std::string>{"###", "#.."}));
    Canvas c2(20, 20);
    // At direction 2 the extents are -3 and -2, so the frame covers (12, 13) to (15, 15). kShape's
    // top-left rows "###" and "#..", after a half turn, read "..#" then "###".
    item = Item(15, 15, 2, 0, 3, 2);
    ASSERT_EQ(Draw(c2, item, path), 0);
    EXPECT_EQ(Ink(c2, 12, 13, 3, 2), (std::vector<std::string>{"..#", "###"}));
    EXPECT_EQ(c2.InkBox().left, 12);
    DeleteFileA(path.c_str());
}

TEST(Pictures, DisplayRateScalesTheCopyNotTheItem)
{
    DensityScope d(100);
    RateScope r(2.0);
    std::vector<std::string> rows(6, std::string(10, '#'));
    std::string path = TempBmp("rate.bmp", BmpBytes({24, {}, rows}));
    Canvas c(100, 100);
    ImageItemSt item = Item(10, 5, 0, 0);
    ASSERT_EQ(Draw(c, item, path), 0);
    // The item keeps printer dots: anchor (10, 5) and extent 10 x 6, as at rate 1.0.
    EXPECT_EQ(item.sX, 10);
    EXPECT_EQ(item.sY, 5);
    EXPECT_EQ(item.sWidth, 10);
    EXPECT_EQ(item.sHeight, 6);
    RECT ink = c.InkBox();
    // The copy is doubled. Anchor (10, 5) becomes (20, 10) and 10 x 6 becomes 20 x 12, so the ink
    // ends at (40, 22).
    EXPECT_EQ(ink.left, 20);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 40);
    EXPECT_EQ(ink.bottom, 22);
    DeleteFileA(path.c_str());
}

TEST(Pictures, HostBitmapIsDrawnAndNeverChanged)
{
    DensityScope d(100);
    RateScope r(1.0);
    // 16 x 2, one black pixel at (1, 0); bit 1 is white.
    BYTE bits[4] = {0xBF, 0xFF, 0xFF, 0xFF};
    // A 16 x 2 monochrome bitmap has 2 bytes a row, 4 in all, which GetBitmapBits reads back
    // below.
    HBITMAP host = CreateBitmap(16, 2, 1, 1, bits);
    // A mark byte followed by the handle's own bytes.
    BYTE picture[1 + sizeof(HBITMAP)];
    picture[0] = IMAGE_HANDLE_MARK;
    memcpy(picture + 1, &host, sizeof host);
    for (DWORD flags : {0u, 1u, 1u}) {  // IMF_INVERT twice: the host's bitmap stays as it was
        Canvas c(30, 10);
        // Anchor (2, 3) puts pixel (1, 0) at (3, 3). Pixels (4, 3) and (2, 4) are the white (2, 0)
        // and (0, 1), which turn black when inverted.
        ImageItemSt item = Item(2, 3, 0, flags);
        ASSERT_EQ(DrawImageFnSW(c.dc(), &item, picture), 0);
        EXPECT_EQ(c.Black(3, 3), !(flags & IMF_INVERT)) << flags;
        EXPECT_EQ(c.Black(4, 3), (flags & IMF_INVERT) != 0) << flags;
        EXPECT_EQ(c.Black(2, 4), (flags & IMF_INVERT) != 0) << flags;
        BYTE now[4] = {};
        GetBitmapBits(host, sizeof now, now);
        EXPECT_EQ(memcmp(now, bits, sizeof now), 0) << "the host's bitmap changed";
    }
    DeleteObject(host);

    // A handle that is no bitmap is refused.
    HBRUSH brush = CreateSolidBrush(0);
    // Only the handle bytes change; the mark stays in place.
    memcpy(picture + 1, &brush, sizeof brush);
    Canvas c(10, 10);
    ImageItemSt item = Item(0, 0, 0, 0);
    // Reset before each refused call, so the code checked comes from that call.
    g_Drw.wErrorCode = 0;
    EXPECT_EQ(DrawImageFnSW(c.dc(), &item, picture), -1);
    // A handle that is not a bitmap gets the same code as a file that cannot be opened.
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_FILE_OPEN);
    DeleteObject(brush);
    HANDLE none = NULL;
    memcpy(picture + 1, &none, sizeof none);
    g_Drw.wErrorCode = 0;
    EXPECT_EQ(DrawImageFnSW(c.dc(), &item, picture), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_FILE_OPEN);
}

TEST(Pictures, RefusedFilesSetTheirCode)
{
    DensityScope d(100);
    RateScope r(1.0);
    // A valid 8-bit 5 x 2 file with two colours: 8-byte rows and 16 bytes of pixels. Each case
    // below spoils one thing in a copy of it.
    std::string good = BmpBytes({8, {{0, 0, 0}, {255, 255, 255}}, {"#.#..", ".#..."}});
    // Takes the string by value and returns the patched copy, so good stays intact for the next
    // case.
    auto patch32 = [](std::string b, size_t at, DWORD v) {
        memcpy(&b[at], &v, 4);
        return b;
    };
    auto patch16 = [](std::string b, size_t at, WORD v) {
        memcpy(&b[at], &v, 2);
        return b;
    };
    // File offsets: bfOffBits is at 10 in the 14-byte file header. The info header follows,
    // putting biSize at 14, biWidth at 18, biHeight at 22, biBitCount at 28, biCompression at 30
    // and biClrUsed at 46.
    const size_t OFFBITS = 10, SIZE = 14, WIDTH = 18, HEIGHT = 22, BITS = 28, COMPRESSION = 30, USED = 46;
    const struct {
        const char *what;
        std::string bytes;
        WORD code;
    } cases[] = {
        {"no BM", std::string("XM") + good.substr(2), DRWERR_NOT_BITMAP},
        {"core header", patch32(good, SIZE, 12), DRWERR_NOT_BITMAP},
        {"version 5 header", patch32(good, SIZE, 124), DRWERR_NOT_BITMAP},
        {"run-length encoded", patch32(good, COMPRESSION, BI_RLE8), DRWERR_COMPRESSED},
        {"16 bits", patch16(good, BITS, 16), DRWERR_NOT_BITMAP},
        {"32 bits", patch16(good, BITS, 32), DRWERR_NOT_BITMAP},
        {"300 colours", patch32(good, USED, 300), DRWERR_NOT_BITMAP},
        {"top-down", patch32(good, HEIGHT, (DWORD)-2), DRWERR_NOT_BITMAP},
        {"width 0", patch32(good, WIDTH, 0), DRWERR_NOT_BITMAP},
        {"huge width", patch32(good, WIDTH, 0x40000000), DRWERR_NOT_BITMAP},
        {"huge height", patch32(good, HEIGHT, 0x7FFFFFFF), DRWERR_NOT_BITMAP},
        {"rows cut short", good.substr(0, good.size() - 3), DRWERR_NOT_BITMAP},
        {"offset inside the headers", patch32(good, OFFBITS, 20), DRWERR_NOT_BITMAP},
        {"offset past the end", patch32(good, OFFBITS, 5000), DRWERR_NOT_BITMAP},
        {"header cut short", good.substr(0, 30), DRWERR_NOT_BITMAP},
        {"empty file", std::string(), DRWERR_NOT_BITMAP},
    };
    // Only run-length encoding gets DRWERR_COMPRESSED. Every other case listed gets
    // DRWERR_NOT_BITMAP, including an offset of 20 that points inside the 54 header bytes.
    for (const auto &c : cases) {
        std::string path = TempBmp("bad.bmp", c.bytes);
        Canvas canvas(10, 10);
        ImageItemSt item = Item(0, 0, 0, 0);
        g_Drw.wErrorCode = 0;
        EXPECT_EQ(Draw(canvas, item, path), -1) << c.what;
        EXPECT_EQ(GetErrorCodeFnUW(), c.code) << c.what;
        // A right edge of 0 means nothing was inked.
        EXPECT_EQ(canvas.InkBox().right, 0) << c.what;
        DeleteFileA(path.c_str());
    }
    Canvas canvas(10, 10);
    ImageItemSt item = Item(0, 0, 0, 0);
    g_Drw.wErrorCode = 0;
    // A path that cannot be opened gets DRWERR_FILE_OPEN, unlike the read but refused files above.
    EXPECT_EQ(Draw(canvas, item, "Z:\\no\\such\\picture.bmp"), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_FILE_OPEN);
}

TEST(Pictures, LeavesOutsideFilesDrawnForPillow)
{
    DensityScope d(100);
    RateScope r(1.0);
    std::string in = ProgramFolder() + "\\pictures_in", out = ProgramFolder() + "\\pictures_out";
    // Removed and remade so the checker sees only this run's files.
    RemoveTree(out);
    CreateDirectoryA(out.c_str(), NULL);
    WIN32_FIND_DATAA f;
    HANDLE find = FindFirstFileA((in + "\\*.bmp").c_str(), &f);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << "make_pictures.py has made no pictures in " << in;
    int drawn = 0;
    do {
        std::string name = f.cFileName, path = in + "\\" + name, base = name.substr(0, name.size() - 4);
        // Files named bad_ are not drawn. Their return value and error code go to a .code file as
        // two numbers separated by a space.
        if (name.compare(0, 4, "bad_") == 0) {
            Canvas c(4, 4);
            ImageItemSt item = Item(0, 0, 0, 0);
            g_Drw.wErrorCode = 0;
            short result = Draw(c, item, path);
            ASSERT_TRUE(WriteBytes(out + "\\" + base + ".code",
                                   std::to_string(result) + " " + std::to_string(GetErrorCodeFnUW())));
            // In a do-while, continue jumps to the condition, so FindNextFileA still fetches the
            // next file.
            continue;
        }
        for (int dir = 0; dir < 4; dir++)
            for (DWORD flags : {0u, 8u, 16u}) {
                // The canvas is the turned picture: the anchor sits at the
                // frame's corner of the direction.
                Canvas probe(1, 1);
                // The probe draw at anchor (0, 0) on a 1 x 1 canvas serves only to learn the
                // extents.
                ImageItemSt item = Item(0, 0, (WORD)dir, flags);
                ASSERT_EQ(Draw(probe, item, path), 0) << name;
                int tw = abs(item.sWidth), th = abs(item.sHeight);
                Canvas c(tw, th);
                // The anchor goes at the corner where the direction ends. Direction 2 uses (tw,
                // th), so the box from (0, 0) to (tw, th) fills the canvas exactly.
                item = Item(dir >= 2 ? (short)tw : 0, dir == 1 || dir == 2 ? (short)th : 0, (WORD)dir, flags);
                ASSERT_EQ(Draw(c, item, path), 0) << name;
                char suffix[32];
                // For example "_d2_m16.bmp" for direction 2 with flags 16.
                snprintf(suffix, sizeof suffix, "_d%d_m%u.bmp", dir, (unsigned)flags);
                ASSERT_TRUE(c.SaveBmp(out + "\\" + base + suffix));
                drawn++;
            }
    } while (FindNextFileA(find, &f));
    FindClose(find);
    // Refused bad_ files are not counted, so a folder holding only those fails here.
    EXPECT_GT(drawn, 0);
}
