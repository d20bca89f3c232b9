// Picture items and their loaders through the exports: BMP files written
// here from their layouts, made monochrome by grey thresholds and halftone
// cells, turned and mirrored; colour loads; the fits of the drawer on 1-bit
// DIB sections; the scaling utility; the refusals of damaged files. JPEG and
// GIF files that Pillow made before the program runs are decoded into
// pictures_out/ for the outside check against Pillow's decoding.
#include "lbtest.h"
#include "itembody.h"
#include "qvdecoders.h"
#include "decodecore.h"
#include "bmpbuild.h"
#include <functional>
#include <vector>

namespace {

std::string Grey24(int w, int h, BYTE grey)
{
    return Bmp(w, h, 24, {}, [&](int, int) { return (DWORD)grey * 0x010101; });
}

// The header fields of a written file, to damage them.
BITMAPFILEHEADER *FileHeader(std::string &bmp) { return (BITMAPFILEHEADER *)&bmp[0]; }
BITMAPINFOHEADER *InfoHeader(std::string &bmp) { return (BITMAPINFOHEADER *)&bmp[14]; }

std::string Put(const std::string &name, const std::string &bytes)
{
    std::string path = ProgramFolder() + "\\" + name;
    EXPECT_TRUE(WriteBytes(path, bytes)) << path;
    return path;
}

// A bitmap's dots, '#' black, '.' white, row 0 at the top.
std::vector<std::string> Dots(HBITMAP bitmap)
{
    BITMAP bm;
    if (!GetObjectA(bitmap, sizeof bm, &bm)) return {};
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info = {};
    info.h.biSize = 40;
    info.h.biWidth = bm.bmWidth;
    info.h.biHeight = -bm.bmHeight;
    info.h.biPlanes = 1;
    info.h.biBitCount = 32;
    std::vector<DWORD> px((size_t)bm.bmWidth * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, px.data(), (BITMAPINFO *)&info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    std::vector<std::string> rows;
    for (int y = 0; y < bm.bmHeight; y++) {
        std::string r;
        for (int x = 0; x < bm.bmWidth; x++) r += (px[(size_t)y * bm.bmWidth + x] & 0xFFFFFF) ? '.' : '#';
        rows.push_back(r);
    }
    return rows;
}

// A colour bitmap's pixel as 0xRRGGBB.
DWORD PixelOf(HBITMAP bitmap, int x, int y)
{
    BITMAP bm;
    GetObjectA(bitmap, sizeof bm, &bm);
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = bm.bmWidth;
    h.biHeight = -bm.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    std::vector<DWORD> px((size_t)bm.bmWidth * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, px.data(), (BITMAPINFO *)&h, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    return px[(size_t)y * bm.bmWidth + x] & 0xFFFFFF;
}

std::vector<std::string> LoadMono(const std::string &path, WORD direction, WORD flags, WORD mode)
{
    HBITMAP b = LoadImageFnHB(path.c_str(), direction, flags, mode);
    if (!b) return {"NULL"};
    std::vector<std::string> dots = Dots(b);
    DeleteObject(b);
    return dots;
}

// A picture item record: flags, anchor and box in tenths of a millimetre
// (dots at density 100), direction.
ImageItemSt Item(DWORD flags, int x, int y, int boxW, int boxH, WORD direction = 0)
{
    ImageItemSt item = {};
    item.dwFlags = flags;
    item.sX = (int16_t)x;
    item.sY = (int16_t)y;
    item.sBoxWidth = (int16_t)boxW;
    item.sBoxHeight = (int16_t)boxH;
    item.wDirection = direction;
    return item;
}

TEST(PictureMono, GreyThresholdsByDepth)
{
    // Mode 0: a colour table's grey is black below 127, a true colour's at
    // 144 or below.
    struct {
        int bits;
        BYTE grey;
        bool black;
    } cases[] = {
        {24, 144, true}, {24, 145, false}, {32, 144, true}, {32, 145, false}, {8, 126, true},
        {8, 127, false}, {4, 126, true},   {4, 127, false}, {24, 0, true},    {8, 255, false},
    };
    for (auto c : cases) {
        std::string bmp = c.bits > 8 ? Bmp(3, 2, c.bits, {}, [&](int, int) { return (DWORD)c.grey * 0x010101; })
                                     : Bmp(3, 2, c.bits, {{255, 255, 255}, {c.grey, c.grey, c.grey}},
                                           [](int, int) { return 1u; });
        auto dots = LoadMono(Put("grey.bmp", bmp), 0, 0, 0);
        std::vector<std::string> want(2, std::string(3, c.black ? '#' : '.'));
        EXPECT_EQ(dots, want) << c.bits << " bits, grey " << (int)c.grey;
    }
}

TEST(PictureMono, HalftoneCells)
{
    // Each pixel becomes the n x n cell of its level's pattern, set bits
    // white, bit k at row k / n and column k % n.
    struct {
        WORD mode;
        BYTE grey;
        std::vector<std::string> cell;
    } cases[] = {
        {1, 0, {"##", "##"}},
        {1, 255, {"..", ".."}},
        {1, 100, {".#", ".#"}},                          // level 2: 0x5, bits 0 and 2
        {2, 110, {"#.#", ".#.", "#.#"}},                 // level 4: 0x0AA
        {2, 127, {"#.#", ".#.", "#.#"}},
        {3, 128, {".#.#", "#.#.", ".#.#", "#.#."}},      // level 8: 0xA5A5
        {3, 16, {"####", "####", "##.#", "####"}},       // level 1: 0x0400, bit 10
    };
    for (auto &c : cases)
        for (int bits : {24, 8}) {
            std::string bmp = bits == 24 ? Grey24(2, 1, c.grey)
                                         : Bmp(2, 1, 8, {{c.grey, c.grey, c.grey}}, [](int, int) { return 0u; });
            auto dots = LoadMono(Put("cell.bmp", bmp), 0, 0, c.mode);
            std::vector<std::string> want;
            for (const std::string &r : c.cell) want.push_back(r + r);
            EXPECT_EQ(dots, want) << "mode " << c.mode << " grey " << (int)c.grey << " at " << bits << " bits";
        }
}

TEST(PictureMono, OneBitPicturesPrintTheirBlack)
{
    // Copied dot for dot whatever the halftone; a table of white then
    // black is the other way round, and its black pixels still print.
    auto pattern = [](int x, int y) { return (DWORD)((x + y) % 3 == 0); };
    std::vector<std::string> blackWhere = {"#..#.", "..#..", ".#..#"};
    std::vector<std::string> whiteWhere = {".##.#", "##.##", "#.##."};
    struct {
        std::vector<Rgb> table;
        WORD mode;
        const std::vector<std::string> *want;
    } cases[] = {
        {{{0, 0, 0}, {255, 255, 255}}, 0, &whiteWhere},
        {{{0, 0, 0}, {255, 255, 255}}, 3, &whiteWhere},
        {{{255, 255, 255}, {0, 0, 0}}, 0, &blackWhere},
        {{{255, 255, 255}, {0, 0, 0}}, 2, &blackWhere},
    };
    for (auto &c : cases)
        EXPECT_EQ(LoadMono(Put("one.bmp", Bmp(5, 3, 1, c.table, pattern)), 0, 0, c.mode), *c.want)
            << "first colour " << (int)c.table[0].r << ", mode " << c.mode;
}

TEST(PictureMono, TurnsThenMirrors)
{
    // Quarter turns counter-clockwise as seen, then the mirrors of the
    // turned picture; the rows are read at the file's pixel offset, past a
    // gap after the colour table.
    const std::vector<std::string> source = {"#..", "##."};
    auto black = [&](int x, int y) { return source[(size_t)y][(size_t)x] == '#' ? 0u : 0xFFFFFFu; };
    struct {
        WORD direction, flags;
        std::vector<std::string> want;
    } cases[] = {
        {0, 0, {"#..", "##."}},
        {1, 0, {"..", ".#", "##"}},
        {2, 0, {".##", "..#"}},
        {3, 0, {"##", "#.", ".."}},
        {0, IMF_MIRROR_H, {"..#", ".##"}},
        {0, IMF_MIRROR_V, {"##.", "#.."}},
        {1, IMF_MIRROR_V, {"##", ".#", ".."}},
        {3, IMF_MIRROR_H | IMF_MIRROR_V, {"..", ".#", "##"}},
    };
    const std::string files[] = {Put("turn24.bmp", Bmp(3, 2, 24, {}, black)),
                                 Put("turn8gap.bmp", Bmp(3, 2, 8, {{0, 0, 0}, {255, 255, 255}},
                                                         [&](int x, int y) { return black(x, y) ? 1u : 0u; }, 37))};
    for (auto &c : cases)
        for (const std::string &f : files)
            EXPECT_EQ(LoadMono(f, c.direction, c.flags, 0), c.want)
                << f << " direction " << c.direction << " flags " << c.flags;
    // Enlarged cells turn with the picture: 3 x 2 pixels of mode 1 at
    // direction 1 make 4 x 6 dots.
    auto big = LoadMono(files[0], 1, 0, 1);
    ASSERT_EQ(big.size(), 6u);
    EXPECT_EQ(big[0].size(), 4u);
    EXPECT_EQ(big[5], "####");
}

TEST(PictureMono, DamagedFilesRefused)
{
    const std::string good = Bmp(4, 3, 8, {{0, 0, 0}, {255, 255, 255}}, [](int x, int) { return (DWORD)(x & 1); });
    struct {
        const char *what;
        std::function<void(std::string &)> damage;
        WORD code;
    } cases[] = {
        {"not a BMP", [](std::string &b) { b[0] = 'X'; }, QVERR_NOT_BMP},
        {"core header", [](std::string &b) { InfoHeader(b)->biSize = 12; }, QVERR_NOT_BMP},
        {"run-length rows", [](std::string &b) { InfoHeader(b)->biCompression = BI_RLE8; }, QVERR_COMPRESSED},
        {"negative height", [](std::string &b) { InfoHeader(b)->biHeight = -3; }, QVERR_NOT_BMP},
        {"no width", [](std::string &b) { InfoHeader(b)->biWidth = 0; }, QVERR_NOT_BMP},
        {"overflowing width", [](std::string &b) { InfoHeader(b)->biWidth = 0x7FFFFFFF; }, QVERR_NOT_BMP},
        {"table past 2^bits", [](std::string &b) { InfoHeader(b)->biClrUsed = 257; }, QVERR_NOT_BMP},
        {"table past the file", [](std::string &b) { InfoHeader(b)->biClrUsed = 200; }, QVERR_NOT_BMP},
        {"rows inside the headers", [](std::string &b) { FileHeader(b)->bfOffBits = 30; }, QVERR_NOT_BMP},
        {"rows past the end", [](std::string &b) { FileHeader(b)->bfOffBits += 4; }, QVERR_NOT_BMP},
        {"short file", [](std::string &b) { b.resize(b.size() - 3); }, QVERR_NOT_BMP},
        {"headers cut", [](std::string &b) { b.resize(30); }, QVERR_NOT_BMP},
        {"bit count 2", [](std::string &b) { InfoHeader(b)->biBitCount = 2; }, QVERR_NOT_BMP},
    };
    for (auto &c : cases) {
        std::string bmp = good;
        c.damage(bmp);
        std::string path = Put("damaged.bmp", bmp);
        SetDrwLastError(0);
        EXPECT_EQ(LoadImageFnHB(path.c_str(), 1, 0, 2), nullptr) << c.what;
        EXPECT_EQ(GetErrorCodeFnUW(), c.code) << c.what;
        SetDrwLastError(0);
        EXPECT_EQ(DrwLoadImageFileFnHB(path.c_str(), 1, 0), nullptr) << c.what;
        EXPECT_EQ(GetErrorCodeFnUW(), c.code) << c.what;
    }
    SetDrwLastError(0);
    EXPECT_EQ(LoadImageFnHB((ProgramFolder() + "\\none.bmp").c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_FILE_OPEN);
    // A halftone mode past the table is refused; so is a 16-bit picture,
    // which has no converter, with a code of its own failure (the loader and
    // the item drawer alike), not the one an earlier failure left.
    std::string path = Put("good.bmp", good);
    EXPECT_EQ(LoadImageFnHB(path.c_str(), 0, 0, 4), nullptr);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NOT_BMP);
    std::string sixteen = Put("sixteen.bmp", Bmp(4, 2, 16, {}, [](int, int) { return 0u; }));
    SetDrwLastError(QVERR_GIF);
    EXPECT_EQ(LoadImageFnHB(sixteen.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NOT_BMP);
    SetDrwLastError(QVERR_GIF);
    MonoCanvas canvas(50, 50);
    ImageItemSt item = Item(IMF_MONO, 0, 0, 0, 0, 0);
    EXPECT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)sixteen.c_str(), 0), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_NOT_BMP);
}

TEST(PictureColour, LoadsTurnedWithColours)
{
    // Corners of four colours; direction d turns them d quarter turns
    // counter-clockwise, the 8-bit file through its palette.
    const DWORD red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    auto colour = [&](int x, int y) { return x == 0 && y == 0 ? red : x == 4 && y == 0 ? green : x == 0 && y == 2 ? blue : white; };
    std::vector<Rgb> table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    auto index = [&](int x, int y) {
        DWORD c = colour(x, y);
        return c == red ? 0u : c == green ? 1u : c == blue ? 2u : 3u;
    };
    const std::string files[] = {Put("c24.bmp", Bmp(5, 3, 24, {}, colour)), Put("c8.bmp", Bmp(5, 3, 8, table, index)),
                                 Put("c4.bmp", Bmp(5, 3, 4, table, index))};
    struct {
        WORD direction;
        int w, h;
        POINT red, green, blue;
    } cases[] = {
        {0, 5, 3, {0, 0}, {4, 0}, {0, 2}},
        {1, 3, 5, {0, 4}, {0, 0}, {2, 4}},
        {2, 5, 3, {4, 2}, {0, 2}, {4, 0}},
        {3, 3, 5, {2, 0}, {2, 4}, {0, 0}},
    };
    for (const std::string &f : files)
        for (auto &c : cases) {
            HBITMAP b = DrwLoadImageFileFnHB(f.c_str(), c.direction, 0);
            ASSERT_NE(b, nullptr) << f;
            BITMAP bm;
            GetObjectA(b, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, c.w) << f << " direction " << c.direction;
            EXPECT_EQ(bm.bmHeight, c.h) << f << " direction " << c.direction;
            EXPECT_EQ(PixelOf(b, c.red.x, c.red.y), red) << f << " direction " << c.direction;
            EXPECT_EQ(PixelOf(b, c.green.x, c.green.y), green) << f << " direction " << c.direction;
            EXPECT_EQ(PixelOf(b, c.blue.x, c.blue.y), blue) << f << " direction " << c.direction;
            DeleteObject(b);
        }
}

TEST(PictureColour, KindsAndDecoderFailures)
{
    struct {
        const char *name;
        std::string bytes;
        WORD code;
    } cases[] = {
        {"text.bmp", "plain text, no picture", QVERR_NOT_BMP},
        {"short.bmp", "BM", QVERR_FILE_OPEN},
        {"bad.jpg", std::string("\xFF\xD8\xFF\xC3\x00\x02", 6) + std::string(40, '\0'), QVERR_JPEG},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xDB\x00\x43\x00", 7) + std::string(20, '\x01'), QVERR_JPEG},
        {"bad.gif", std::string("GIF89a\x02\x00\x02\x00\x00\x00\x00;", 14), QVERR_GIF},
    };
    for (auto &c : cases) {
        SetDrwLastError(0);
        EXPECT_EQ(DrwLoadImageFileFnHB(Put(c.name, c.bytes).c_str(), 0, 0), nullptr) << c.name;
        EXPECT_EQ(GetErrorCodeFnUW(), c.code) << c.name;
    }
}

// A picture item drawn at (10, 10) dots (one dot a tenth of a millimetre at
// density 100) into a box of box dots.
struct DrawCase {
    const char *what;
    std::string picture;
    SIZE box;
    DWORD flags;
    WORD direction;
    POINT anchor;
    RECT ink;
};

TEST(PictureDraw, FitsInTheBox)
{
    ContextScope scope(100, 1.0);
    auto black = [](int w, int h) { return Bmp(w, h, 24, {}, [](int, int) { return 0u; }); };
    // A dot at the top-left and the bottom-right pixel only.
    auto corners = [](int w, int h) {
        return Bmp(w, h, 24, {}, [=](int x, int y) { return (x == 0 && y == 0) || (x == w - 1 && y == h - 1) ? 0u : 0xFFFFFFu; });
    };
    DrawCase cases[] = {
        {"own size", black(20, 10), {0, 0}, 0, 0, {10, 10}, {10, 10, 30, 20}},
        {"stretch", black(20, 10), {100, 60}, IMF_STRETCH, 0, {10, 10}, {10, 10, 110, 70}},
        {"proportional at the top", black(200, 100), {100, 100}, IMF_KEEP_ASPECT, 0, {10, 10}, {10, 10, 110, 60}},
        {"proportional at the bottom", black(200, 100), {100, 100}, IMF_KEEP_ASPECT, 2, {150, 150}, {50, 100, 150, 150}},
        {"proportional turned", black(200, 100), {100, 100}, IMF_KEEP_ASPECT, 1, {10, 150}, {10, 50, 60, 150}},
        {"natural cut at the top-left", corners(40, 40), {30, 30}, 0, 0, {10, 10}, {10, 10, 11, 11}},
        {"natural cut at the bottom-right", corners(40, 40), {30, 30}, 0, 2, {150, 150}, {149, 149, 150, 150}},
        {"inverted", Grey24(10, 10, 255), {0, 0}, IMF_INVERT, 0, {10, 10}, {10, 10, 20, 20}},
    };
    for (auto &c : cases) {
        MonoCanvas canvas(200, 200);
        ImageItemSt item = Item(c.flags, c.anchor.x, c.anchor.y, c.box.cx, c.box.cy, c.direction);
        std::string path = Put("draw.bmp", c.picture);
        ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 0), 0) << c.what;
        RECT r = canvas.InkBox();
        EXPECT_EQ(r.left, c.ink.left) << c.what;
        EXPECT_EQ(r.top, c.ink.top) << c.what;
        EXPECT_EQ(r.right, c.ink.right) << c.what;
        EXPECT_EQ(r.bottom, c.ink.bottom) << c.what;
        EXPECT_EQ(item.sX, c.anchor.x) << c.what;
        EXPECT_EQ(item.sY, c.anchor.y) << c.what;
    }
}

TEST(PictureDraw, TilesAndExtents)
{
    ContextScope scope(100, 1.0);
    // 40 x 40 tiles with one dot at their top-left: 3 x 3 copies in a
    // 100 x 100 box, the last ones cut to 20 dots.
    std::string tile = Bmp(40, 40, 24, {}, [](int x, int y) { return x == 0 && y == 0 ? 0u : 0xFFFFFFu; });
    std::string path = Put("tile.bmp", tile);
    MonoCanvas canvas(200, 200);
    ImageItemSt item = Item(IMF_FIT, 10, 10, 100, 100);
    ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 0), 0);
    EXPECT_EQ(canvas.InkCount(), 9);
    for (int ty : {10, 50, 90})
        for (int tx : {10, 50, 90}) EXPECT_TRUE(canvas.Ink(tx, ty)) << tx << "," << ty;

    // The signed extent of the box by direction: a 30 x 20 box.
    struct {
        WORD direction;
        int16_t w, h;
    } cases[] = {{0, 30, 20}, {1, 20, -30}, {2, -30, -20}, {3, -20, 30}};
    for (auto c : cases) {
        MonoCanvas small(100, 100);
        ImageItemSt it = Item(IMF_STRETCH, 50, 50, 30, 20, c.direction);
        ASSERT_EQ(DrawImageFnSW(small.dc(), &it, (const BYTE *)path.c_str(), 0), 0);
        EXPECT_EQ(it.sWidth, c.w) << "direction " << c.direction;
        EXPECT_EQ(it.sHeight, c.h) << "direction " << c.direction;
    }
}

TEST(PictureDraw, ManyTilesPutTogetherByDoubling)
{
    ContextScope scope(100, 1.0);
    // A 3 x 2 picture with one white dot, tiled into boxes of thousands of
    // tiles, in colour and black and white, the box partly off the canvas:
    // every dot is the picture's dot at its place in the tile.
    std::string tile = Bmp(3, 2, 24, {}, [](int x, int y) { return x == 1 && y == 1 ? 0xFFFFFFu : 0u; });
    std::string path = Put("small_tile.bmp", tile);
    for (DWORD mono : {0ul, (DWORD)IMF_MONO}) {
        MonoCanvas canvas(400, 300);
        ImageItemSt item = Item(IMF_FIT | mono, 7, 5, 500, 350);
        ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 0), 0) << mono;
        int wrong = 0;
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 400; x++) {
                bool inBox = x >= 7 && y >= 5;
                bool ink = inBox && !((x - 7) % 3 == 1 && (y - 5) % 2 == 1);
                wrong += canvas.Ink(x, y) != ink;
            }
        EXPECT_EQ(wrong, 0) << "flags " << mono;
    }

    // A single dot in the largest box an item holds (32767 dots a side,
    // over a billion tiles), printed and previewed: done within a second.
    std::string dot = Put("dot.bmp", Grey24(1, 1, 0));
    for (double rate : {1.0, 0.5}) {
        SetDispRateFnV(rate);
        MonoCanvas canvas(300, 200);
        ImageItemSt item = Item(IMF_FIT, 0, 0, 32767, 32767);
        DWORD start = GetTickCount();
        ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)dot.c_str(), 0), 0) << rate;
        EXPECT_LT(GetTickCount() - start, 1000u) << rate;
        EXPECT_EQ(canvas.InkCount(), 300 * 200) << rate;
    }
}

namespace {

// Fills a stretch of the stack with runs of 'C' ended by a NUL, as a
// buffer left uninitialised there would hold them.
__attribute__((noinline)) void PoisonStack()
{
    volatile char fill[16384];
    for (size_t i = 0; i < sizeof fill; i++) fill[i] = i % 9 == 8 ? '\0' : 'C';
}

// The stack poisoned, then a picture item drawn from a frame moved down by
// shift x 16 bytes, so that the drawer's buffers meet the runs at another
// place each time.
__attribute__((noinline)) short PoisonedDraw(int shift, HDC dc, ImageItemSt *item, const char *path)
{
    volatile char *pad = (volatile char *)__builtin_alloca(16 * shift + 1);
    pad[0] = 0;
    PoisonStack();
    return DrawImageFnSW(dc, item, (const BYTE *)path, 0);
}

} // namespace

TEST(PictureDraw, NoTemporaryNameNoFileDeleted)
{
    // A GIF drawn black and white goes through a temporary BMP file. With
    // the library's temporary folder unusable no name is made: the drawer
    // fails with the write code and deletes nothing, although the stack
    // under it holds names of files in the current folder.
    ContextScope scope(100, 1.0);
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF\x2C\x00\x00\x00\x00"
                          "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 35);
    ScratchDir dir("canary");
    std::string picture = dir.file("dot.gif");
    ASSERT_TRUE(WriteBytes(picture, gif));
    std::vector<std::string> canaries;
    for (int n = 1; n <= 8; n++) {
        canaries.push_back(std::string((size_t)n, 'C'));
        ASSERT_TRUE(WriteBytes(dir.file(canaries.back()), "canary"));
    }
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    char *temp = const_cast<char *>(GetTempPathFnPUB());
    const std::string savedTemp = temp;
    strcpy(temp, (dir.path() + "\\no such folder\\").c_str());
    MonoCanvas canvas(20, 20);
    for (int shift = 0; shift < 9; shift++) {
        ImageItemSt item = Item(IMF_MONO, 2, 2, 0, 0);
        SetDrwLastError(0);
        EXPECT_EQ(PoisonedDraw(shift, canvas.dc(), &item, picture.c_str()), -1) << shift;
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_BMP_WRITE) << shift;
    }
    strcpy(temp, savedTemp.c_str());
    SetCurrentDirectoryA(cwd);
    for (const std::string &c : canaries) EXPECT_TRUE(FileExists(dir.file(c))) << c;
    ImageItemSt item = Item(IMF_MONO, 2, 2, 0, 0);
    EXPECT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)picture.c_str(), 0), 0) << "with the folder back";
}

TEST(PictureDraw, PreviewRateAndGreyText)
{
    ContextScope scope(100, 0.5);
    MonoCanvas canvas(100, 100);
    ImageItemSt item = Item(IMF_STRETCH, 10, 10, 100, 60);
    std::string path = Put("rate.bmp", Grey24(20, 10, 0));
    ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 1), 0);
    RECT r = canvas.InkBox();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 55);
    EXPECT_EQ(r.bottom, 35);
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(0, 0, 0)) << "the context's own text colour back";
}

TEST(PictureDraw, HostBitmapTakenOver)
{
    ContextScope scope(100, 1.0);
    MonoCanvas canvas(50, 50);
    ImageItemSt item = Item(0, 5, 5, 0, 0);
    HBITMAP host = CreateBitmap(8, 8, 1, 1, nullptr);
    {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, host);
        PatBlt(mem, 0, 0, 8, 8, BLACKNESS);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    BYTE data[1 + sizeof(HBITMAP)] = {IMAGE_HANDLE_MARK};
    memcpy(data + 1, &host, sizeof host);
    ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, data, 0), 0);
    EXPECT_EQ(canvas.InkCount(), 64);
    EXPECT_EQ(GetObjectType(host), 0u) << "the bitmap passed is deleted";

    // A handle that is no bitmap: refused, and left alone.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    memcpy(data + 1, &brush, sizeof brush);
    SetDrwLastError(0);
    EXPECT_EQ(DrawImageFnSW(canvas.dc(), &item, data, 0), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), QVERR_FILE_OPEN);
    EXPECT_EQ(GetObjectType(brush), (DWORD)OBJ_BRUSH);
    DeleteObject(brush);
}

// Width, height and the pixel bytes of a BMP file.
struct BmpRead {
    int w = 0, h = 0, bits = 0, row = 0;
    std::string pixels;
};
BmpRead ReadBmp(const std::string &path)
{
    std::string f;
    BmpRead r;
    if (!ReadBytes(path, &f) || f.size() < 54) return r;
    BITMAPFILEHEADER *fh = FileHeader(f);
    BITMAPINFOHEADER *ih = InfoHeader(f);
    r.w = ih->biWidth;
    r.h = ih->biHeight;
    r.bits = ih->biBitCount;
    r.row = (r.w * r.bits + 31) / 32 * 4;
    r.pixels = f.substr(fh->bfOffBits);
    EXPECT_EQ(fh->bfSize, f.size()) << path;
    EXPECT_EQ(ih->biSizeImage, (DWORD)(r.row * r.h)) << path;
    return r;
}

TEST(PictureStretch, ScalesEveryDepth)
{
    // Each new pixel (i, j) takes the source pixel (i / factor, j /
    // factor), truncated.
    for (int bits : {1, 4, 8, 24, 32})
        for (double factor : {0.5, 1.5}) {
            std::vector<Rgb> table;
            if (bits <= 8)
                for (int i = 0; i < (1 << bits); i++) table.push_back({(BYTE)i, (BYTE)i, (BYTE)i});
            auto value = [&](int x, int y) {
                DWORD v = (DWORD)(x * 7 + y * 3);
                return bits <= 8 ? v % (1u << bits) : v * 0x010203u;
            };
            std::string src = Put("stretch_src.bmp", Bmp(101, 51, bits, table, value));
            std::string dst = ProgramFolder() + "\\stretch_dst.bmp";
            DeleteFileA(dst.c_str());
            ASSERT_EQ(StrentchBitmapFnUW(src.c_str(), dst.c_str(), factor), 0) << bits << " bits x" << factor;
            BmpRead s = ReadBmp(src), d = ReadBmp(dst);
            EXPECT_EQ(d.w, (int)(101 * factor)) << bits;
            EXPECT_EQ(d.h, (int)(51 * factor)) << bits;
            // Rows as the files store them, bottom row first.
            auto at = [](const BmpRead &b, int x, int j) {
                const BYTE *row = (const BYTE *)b.pixels.data() + (size_t)b.row * j;
                switch (b.bits) {
                case 1: return (DWORD)(row[x / 8] >> (7 - x % 8) & 1);
                case 4: return (DWORD)(row[x / 2] >> (x % 2 ? 0 : 4) & 15);
                case 8: return (DWORD)row[x];
                default: return (DWORD)(row[x * b.bits / 8] | row[x * b.bits / 8 + 1] << 8 | row[x * b.bits / 8 + 2] << 16);
                }
            };
            int wrong = 0;
            for (int j = 0; j < d.h; j++)
                for (int i = 0; i < d.w; i++) wrong += at(d, i, j) != at(s, (int)(i / factor), (int)(j / factor));
            EXPECT_EQ(wrong, 0) << bits << " bits x" << factor;
        }
}

TEST(PictureStretch, CodesAsResults)
{
    std::string good = Put("scale_good.bmp", Grey24(101, 51, 9));
    std::string rle = Bmp(4, 2, 8, {{0, 0, 0}}, [](int, int) { return 0u; });
    InfoHeader(rle)->biCompression = BI_RLE8;
    std::string rlePath = Put("scale_rle.bmp", rle);
    std::string taken = Put("scale_taken.bmp", "x");
    std::string fresh = ProgramFolder() + "\\scale_new.bmp";
    struct {
        const char *what;
        std::string source, target;
        double factor;
        WORD code;
    } cases[] = {
        {"factor 0", good, fresh, 0.0, QVERR_NOT_BMP},
        {"negative factor", good, fresh, -2.0, QVERR_NOT_BMP},
        {"no source", ProgramFolder() + "\\none.bmp", fresh, 1.0, QVERR_FILE_OPEN},
        {"compressed", rlePath, fresh, 1.0, QVERR_COMPRESSED},
        {"not a BMP", taken, fresh, 1.0, QVERR_NOT_BMP},
        {"target exists", good, taken, 1.0, QVERR_INCLUDE_MISSING},
    };
    for (auto &c : cases) {
        DeleteFileA(fresh.c_str());
        SetDrwLastError(0);
        EXPECT_EQ(StrentchBitmapFnUW(c.source.c_str(), c.target.c_str(), c.factor), c.code) << c.what;
        EXPECT_EQ(GetErrorCodeFnUW(), 0) << c.what << ": the last error is not set";
        EXPECT_FALSE(c.target == fresh && FileExists(fresh)) << c.what;
    }
}

TEST(PictureUtility, ReplaceColor)
{
    HBITMAP b = CreateBitmap(7, 5, 1, 1, nullptr);
    HBITMAP r = ReplaceColor(b, RGB(10, 20, 30));
    ASSERT_NE(r, nullptr);
    BITMAP bm;
    GetObjectA(r, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(PixelOf(r, 6, 4), 0x0A141Eu);
    DeleteObject(r);
    DeleteObject(b);
    EXPECT_EQ(ReplaceColor(nullptr, 0), nullptr);
}

// A packed DIB of a decoder as a BMP file.
bool SaveDib(HGLOBAL dib, const std::string &path)
{
    const BYTE *p = (const BYTE *)GlobalLock(dib);
    std::string body((const char *)p, GlobalSize(dib));
    GlobalUnlock(dib);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = 54;
    fh.bfSize = (DWORD)(14 + body.size());
    return WriteBytes(path, std::string((const char *)&fh, 14) + body);
}

std::vector<std::string> FilesIn(const std::string &folder, const char *pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

TEST(PictureDecoders, PillowFilesForTheOutsideCheck)
{
    // Each decoded picture, and each drawn black and white at direction 1
    // through the item drawer (a temporary BMP on the way), for the check
    // against Pillow's decoding.
    ContextScope scope(100, 1.0);
    const std::string in = ProgramFolder() + "\\pictures_in", out = ProgramFolder() + "\\pictures_out";
    CreateDirectoryA(out.c_str(), nullptr);
    std::vector<std::string> names = FilesIn(in, "*.jpg"), gifs = FilesIn(in, "*.gif");
    names.insert(names.end(), gifs.begin(), gifs.end());
    ASSERT_GE(names.size(), 2u) << "the pictures are made before the program runs";
    for (const std::string &name : names) {
        std::string path = in + "\\" + name;
        bool gif = name.find(".gif") != std::string::npos;
        HGLOBAL dib = gif ? LoadGifImageMemFnHB(path.c_str(), 1, 0x18) : ReadJPEGFile(path.c_str());
        ASSERT_NE(dib, nullptr) << name;
        EXPECT_TRUE(SaveDib(dib, out + "\\" + name + ".bmp")) << name;
        GlobalFree(dib);

        ImageItemSt item = Item(IMF_MONO, 0, 100, 0, 0, 1);
        MonoCanvas canvas(100, 100);
        ASSERT_EQ(DrawImageFnSW(canvas.dc(), &item, (const BYTE *)path.c_str(), 0), 0) << name;
        RECT r = {0, 100 + item.sHeight, item.sWidth, 100};
        MonoCanvas cut(r.right - r.left, r.bottom - r.top);
        BitBlt(cut.dc(), 0, 0, cut.width(), cut.height(), canvas.dc(), r.left, r.top, SRCCOPY);
        EXPECT_TRUE(cut.Save(out + "\\" + name + ".mono_d1.bmp")) << name;
    }
}

// An input placed flush against a page that cannot be read, so that any
// read past its last byte faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string &bytes)
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        const size_t page = si.dwPageSize, span = (bytes.size() + page - 1) / page * page;
        base_ = (BYTE *)VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD was;
        if (!base_ || !VirtualProtect(base_ + span, page, PAGE_NOACCESS, &was)) return;
        data_ = base_ + span - bytes.size();
        memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~GuardedBytes()
    {
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
    }
    bool ok() const { return data_ != nullptr; }
    const BYTE *data() const { return data_; }
    size_t size() const { return size_; }

private:
    BYTE *base_ = nullptr, *data_ = nullptr;
    size_t size_ = 0;
};

// Decodes bytes through the decoders' core, the input flush against a
// no-access page; true when a picture came out.
bool DecodeGuarded(bool gif, const std::string &bytes)
{
    GuardedBytes in(bytes);
    EXPECT_TRUE(in.ok());
    HGLOBAL dib = gif ? DecodeGifBytes(in.data(), in.size()) : DecodeJpegBytes(in.data(), in.size());
    if (dib) GlobalFree(dib);
    return dib != nullptr;
}

TEST(PictureDecoders, DamagedFilesNeverReadOutside)
{
    // Every file whole, cut short at many lengths and with bytes
    // overwritten through its headers decodes to a picture or to NULL,
    // never reading past its last byte: that read would fault.
    const std::string in = ProgramFolder() + "\\pictures_in";
    std::vector<std::string> names = FilesIn(in, "*.jpg"), gifs = FilesIn(in, "*.gif");
    names.insert(names.end(), gifs.begin(), gifs.end());
    ASSERT_FALSE(names.empty());
    for (const std::string &name : names) {
        std::string bytes;
        ASSERT_TRUE(ReadBytes(in + "\\" + name, &bytes));
        bool gif = name.find(".gif") != std::string::npos;
        EXPECT_TRUE(DecodeGuarded(gif, bytes)) << name;
        for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 40) DecodeGuarded(gif, bytes.substr(0, cut));
        for (size_t at = 2; at < bytes.size() && at < 700; at += 7) {
            std::string b = bytes;
            b[at] = (char)(b[at] ^ 0xA5);
            DecodeGuarded(gif, b);
        }
    }
}

// Big-endian 16-bit field of a JPEG marker.
std::string Be16(unsigned v) { return std::string{(char)(v >> 8), (char)(v & 255)}; }

// A JPEG of one grey component and a frame of w x h: quantisation, a DC
// and an AC table of one code each (a zero bit: no difference, end of
// block), the frame of the marker given (0xC0 baseline, 0xC2 progressive),
// then the scans given and the end.
std::string JpegFrame(unsigned marker, unsigned w, unsigned h, const std::string &scans)
{
    std::string f("\xFF\xD8", 2);
    f += std::string("\xFF\xDB", 2) + Be16(67) + std::string(1, '\0') + std::string(64, '\x01');
    const std::string oneCode = std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
    f += std::string("\xFF\xC4", 2) + Be16(38) + std::string(1, '\x00') + oneCode + std::string(1, '\x10') + oneCode;
    f += std::string{'\xFF', (char)marker} + Be16(11) + std::string(1, '\x08') + Be16(h) + Be16(w) +
         std::string("\x01\x01\x11\x00", 4);
    return f + scans + std::string("\xFF\xD9", 2);
}

// The first DC scan of the one component, with entropy-coded bytes after it.
std::string DcScan(const std::string &data = std::string())
{
    return std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10) + data;
}

// A GIF whose logical screen and one image are w x h, with a short LZW
// stream (clear, index 0, end).
std::string GifOf(unsigned w, unsigned h)
{
    auto le16 = [](unsigned v) { return std::string{(char)(v & 255), (char)(v >> 8)}; };
    std::string g = "GIF89a" + le16(w) + le16(h) + std::string("\x80\x00\x00", 3) + std::string("\0\0\0\xFF\xFF\xFF", 6);
    g += std::string(1, '\x2C') + le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, '\0');
    return g + std::string("\x02\x02\x44\x01\x00\x3B", 6);
}

TEST(PictureDecoders, OutsizedAndEndlessFilesRefusedAtOnce)
{
    // Frames and images beyond the picture budget, and a progressive file
    // of ten thousand scans over a 4000 x 4000 frame: each refused within a
    // second, with nothing of its size allocated (a 32767 x 32767 frame
    // would need gigabytes of coefficients, a 12000 x 12000 one hundreds of
    // megabytes and seconds of decoding).
    std::string manyScans;
    for (int i = 0; i < 10000; i++) manyScans += DcScan();
    struct {
        const char *what;
        bool gif;
        std::string bytes;
    } cases[] = {
        {"a 32767 x 32767 frame", false, JpegFrame(0xC0, 32767, 32767, DcScan(std::string(64, '\0')))},
        {"a 12000 x 12000 frame", false, JpegFrame(0xC0, 12000, 12000, DcScan(std::string(64, '\0')))},
        {"a 65535 x 65535 image", true, GifOf(65535, 65535)},
        {"a 16000 x 16000 image", true, GifOf(16000, 16000)},
        {"10,000 scan headers", false, JpegFrame(0xC2, 4000, 4000, manyScans)},
    };
    for (auto &c : cases) {
        LARGE_INTEGER f, t0, t1;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        EXPECT_FALSE(DecodeGuarded(c.gif, c.bytes)) << c.what;
        QueryPerformanceCounter(&t1);
        double seconds = (double)(t1.QuadPart - t0.QuadPart) / (double)f.QuadPart;
        EXPECT_LT(seconds, 1.0) << c.what;
    }
    // The same files within the budget are pictures: what refused them was
    // their size and their count of scans.
    EXPECT_TRUE(DecodeGuarded(false, JpegFrame(0xC0, 64, 48, DcScan(std::string(64, '\0')))));
    EXPECT_TRUE(DecodeGuarded(true, GifOf(64, 48)));
    std::string someScans;
    for (int i = 0; i < 8; i++) someScans += DcScan(std::string(8, '\0'));
    EXPECT_TRUE(DecodeGuarded(false, JpegFrame(0xC2, 64, 48, someScans)));
}

}  // namespace
