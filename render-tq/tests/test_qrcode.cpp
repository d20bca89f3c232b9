// QR Code items drawn as a host draws them: into a DIB section, then the
// pixels and the item read back.
#include <gtest/gtest.h>
#include <string>
#include "drwtest.h"
#include "canvas.h"
#include "itembody.h"
#include "qrencode.h"
#include "qrout.h"

namespace {

// Anchor in tenths of a millimetre and module size as given. After drawing, wCellWidth holds dots
// a module and the anchor and extents hold dots.
Code2DItemSt QrItem(short x, short y, WORD moduleUm, BYTE level, WORD dir, const std::string &data)
{
    Code2DItemSt item = {};
    item.sX = x;
    item.sY = y;
    item.wCellWidth = moduleUm;
    item.bErrorLevel = level;
    item.wDirection = dir;
    // The length is set here while Draw passes the bytes separately, so both must come from one
    // string.
    item.wDataLength = (WORD)data.size();
    return item;
}

short Draw(Canvas &c, Code2DItemSt &item, const std::string &data)
{
    return DrawQrCodeFnSW(c.dc(), &item, (const BYTE *)data.data());
}

}  // namespace

TEST(QrItem, ModuleOfOneDotIsCopiedOneToOne)
{
    DensityScope d(80);
    RateScope r(1.0);
    Canvas c(200, 200);
    std::string data = "HELLO WORLD!";
    Code2DItemSt item = QrItem(100, 125, 100, 0, 0, data);   // 10 mm, 12.5 mm
    ASSERT_EQ(Draw(c, item, data), 0);
    // 0.8 + 0.5 truncated: one dot a module, written back.
    EXPECT_EQ(item.wCellWidth, 1);
    // At density 80, 100 tenths become 80 dots and 125 become 100.
    EXPECT_EQ(item.sX, 80);
    EXPECT_EQ(item.sY, 100);
    // g_qr holds the last encoded symbol, so at one dot a module the extent equals its size.
    EXPECT_EQ(item.sWidth, g_qr.size);
    EXPECT_EQ(item.sHeight, g_qr.size);
    // Level byte 0 asks for H; the data goes as one byte segment of 12.
    EXPECT_EQ(g_qr.level, QR_LEVEL_H);
    ASSERT_EQ(g_qr.segmentCount, 1);
    EXPECT_EQ(g_qr.segments[0].mode, QR_MODE_BYTE);
    EXPECT_EQ(g_qr.segments[0].length, 12);
    // Each module is compared with the canvas pixel offset by the anchor. ASSERT stops at the
    // first mismatch.
    for (int y = 0; y < g_qr.size; y++)
        for (int x = 0; x < g_qr.size; x++)
            ASSERT_EQ(c.Black(80 + x, 100 + y), QrModuleDark(x, y)) << x << "," << y;
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.left, 80);
    EXPECT_EQ(ink.top, 100);
}

TEST(QrItem, DirectionsTurnTheSymbolAroundTheAnchor)
{
    DensityScope d(80);
    RateScope r(1.0);
    std::string data = "Direction test 0123";
    const int ax = 150, ay = 150;   // dots of the anchor
    Canvas base(300, 300);
    // 150 * 10 / 8 is 187 tenths, which must convert back to 150 dots as checked below. 375 µm at
    // 8 dots a millimetre is 3 dots a module.
    Code2DItemSt item0 = QrItem(ax * 10 / 8, ay * 10 / 8, 375, 2, 0, data);   // 3 dots a module
    ASSERT_EQ(Draw(base, item0, data), 0);
    int n = item0.sWidth;
    ASSERT_EQ(item0.wCellWidth, 3);
    ASSERT_EQ(n, g_qr.size * 3);
    // Per direction: 1 grows upward, 2 left and upward, 3 leftward.
    struct Case { WORD dir; int signW, signH; } cases[] = {{1, 1, -1}, {2, -1, -1}, {3, -1, 1}};
    for (const Case &k : cases) {
        Canvas c(300, 300);
        Code2DItemSt item = QrItem(ax * 10 / 8, ay * 10 / 8, 375, 2, k.dir, data);
        ASSERT_EQ(Draw(c, item, data), 0);
        EXPECT_EQ(item.sX, ax);
        EXPECT_EQ(item.sY, ay);
        EXPECT_EQ(item.sWidth, k.signW * n) << k.dir;
        EXPECT_EQ(item.sHeight, k.signH * n) << k.dir;
        int left = k.signW > 0 ? ax : ax - n, top = k.signH > 0 ? ay : ay - n;
        // Turned counter-clockwise by k.dir quarter turns.
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                int sx, sy;
                switch (k.dir) {
                // Each pixel of the turned box is traced to its source in the unturned symbol. For
                // direction 1, box pixel (x, y) comes from (n - 1 - y, x).
                case 1: sx = n - 1 - y; sy = x; break;
                case 2: sx = n - 1 - x; sy = n - 1 - y; break;
                default: sx = y; sy = n - 1 - x; break;
                }
                ASSERT_EQ(c.Black(left + x, top + y), base.Black(ax + sx, ay + sy))
                    << "direction " << k.dir << " at " << x << "," << y;
            }
        // The symbol is copied with a 20-dot blank margin all round and left with its data for an
        // outside decoder.
        Canvas out(n + 40, n + 40);
        BitBlt(out.dc(), 20, 20, n, n, c.dc(), left, top, SRCCOPY);
        LeaveForDecoder("item_dir" + std::to_string(k.dir), out, data);
    }
    Canvas out(n + 40, n + 40);
    BitBlt(out.dc(), 20, 20, n, n, base.dc(), ax, ay, SRCCOPY);
    LeaveForDecoder("item_dir0", out, data);
}

TEST(QrItem, BlanksAreTrimmedByWholeCharacters)
{
    DensityScope d(80);
    struct Case { std::string data; int length; } cases[] = {
        {"  ABC  ", 3},
        {"\x81\x40" "ABC\x81\x40 ", 3},          // full-width blanks at both ends
        {"\x88\x81" "@", 3},                      // 0x81 0x40 here is a kanji's tail and '@'
        {" \x81\x40\x93\xFA\x81\x40", 2},
    };
    // Lengths are the bytes left after trimming. Blanks of one or two bytes go whole from both
    // ends, so the 7 bytes of the first case leave 3.
    for (const Case &k : cases) {
        Canvas c(120, 120);
        Code2DItemSt item = QrItem(0, 0, 250, 2, 0, k.data);
        // Set after QrItem, which leaves dwFlags zero.
        item.dwFlags = C2F_TRIM;
        ASSERT_EQ(Draw(c, item, k.data), 0);
        ASSERT_EQ(g_qr.segmentCount, 1);
        EXPECT_EQ(g_qr.segments[0].length, k.length) << k.data;
    }
    // Without the flag, blanks are data.
    Canvas c(120, 120);
    std::string data = "  ABC  ";
    Code2DItemSt item = QrItem(0, 0, 250, 2, 0, data);
    ASSERT_EQ(Draw(c, item, data), 0);
    EXPECT_EQ(g_qr.segments[0].length, 7);
}

TEST(QrItem, NothingToDrawAndRefusals)
{
    DensityScope d(80);
    RateScope r(1.0);
    Canvas c(100, 100);
    // Only blanks, so trimming leaves no data.
    std::string blanks = " \x81\x40  ";
    Code2DItemSt item = QrItem(100, 100, 250, 2, 0, blanks);
    item.dwFlags = C2F_TRIM;
    SetDrwErrorCode(0);
    // Nothing to draw is not an error: the call returns 0, the code stays 0, and nothing is inked.
    EXPECT_EQ(Draw(c, item, blanks), 0);
    EXPECT_EQ(item.sX, 100);            // nothing converted
    EXPECT_EQ(GetErrorCodeFnUW(), 0);
    RECT none = c.InkBox();
    EXPECT_EQ(none.right, 0);

    // Far longer than a symbol holds; the call returns -1.
    std::string big(7363, 'x');
    item = QrItem(100, 100, 250, 2, 0, big);
    EXPECT_EQ(Draw(c, item, big), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE);

    // The refusal above set a code, so it is cleared again.
    SetDrwErrorCode(0);
    std::string tooLong(3000, 'x');     // more than version 40 holds at level H
    item = QrItem(100, 100, 250, 0, 0, tooLong);
    EXPECT_EQ(Draw(c, item, tooLong), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE);

    SetDrwErrorCode(0);
    std::string data(2000, '7');         // modules of 720 dots: extents beyond 16 bits
    item = QrItem(100, 100, 60000, 3, 0, data);
    // Declared after the item but before drawing, so the module of 60000 µm is taken at 120 and
    // becomes 720 dots.
    DensityScope d2(120);
    EXPECT_EQ(Draw(c, item, data), -1);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE);
    // The refusal comes before anything is drawn.
    EXPECT_EQ(c.InkBox().right, 0);
}

TEST(QrItem, OtherDisplayRatesScaleOnlyTheDestination)
{
    DensityScope d(80);
    RateScope r(2.0);
    Canvas c(300, 300);
    std::string data = "RATE";
    Code2DItemSt item = QrItem(125, 125, 250, 3, 0, data);   // anchor 100 dots, 2 dots a module
    ASSERT_EQ(Draw(c, item, data), 0);
    int n = g_qr.size * 2;
    EXPECT_EQ(item.sWidth, n);          // the extent stays in printer dots
    RECT ink = c.InkBox();
    // The anchor of 100 dots is drawn at 200 at rate 2.0.
    EXPECT_EQ(ink.left, 200);
    EXPECT_EQ(ink.top, 200);
    // The right edge may fall up to 4 dots short of 200 + 2n.
    EXPECT_LE(ink.right, 200 + 2 * n);
    EXPECT_GE(ink.right, 200 + 2 * n - 4);
}

TEST(OneBitImages, QuarterTurnsAndMirrors)
{
    // A 3 x 2 image with its black pixels at (0,0) and (2,1).
    BYTE src[4] = {0x7F, 0xFF, 0xDF, 0xFF};
    // Room for the turned image, 2 wide and 3 high.
    BYTE dst[6];
    auto black = [](const BYTE *img, int w, int x, int y) {
        // A clear bit is black and a set bit white, with the leftmost pixel in the highest bit.
        return !(img[y * MONO_ROW_BYTES(w) + x / 8] & (0x80 >> (x % 8)));
    };
    // A quarter turn sends (x, y) to (y, w - 1 - x), as Turned does: (0, 0) goes to (0, 2) and (2,
    // 1) to (1, 0).
    RotateImageFnV(3, 2, src, dst, 1);   // 2 wide, 3 high
    EXPECT_TRUE(black(dst, 2, 0, 2));
    EXPECT_TRUE(black(dst, 2, 1, 0));
    EXPECT_FALSE(black(dst, 2, 0, 0));
    // Three quarter turns send (x, y) to (h - 1 - y, x): (0, 0) goes to (1, 0) and (2, 1) to (0,
    // 2).
    RotateImageFnV(3, 2, src, dst, 3);
    EXPECT_TRUE(black(dst, 2, 1, 0));
    EXPECT_TRUE(black(dst, 2, 0, 2));
    BYTE twice[4];
    RotateImageFnV(3, 2, src, dst, 2);
    // Two half turns must give back the source bytes exactly, padding bits included.
    RotateImageFnV(3, 2, dst, twice, 2);
    EXPECT_EQ(0, memcmp(twice, src, 4));
    BYTE untouched[4] = {1, 2, 3, 4};
    // A direction of 4 leaves the destination's first byte as it was.
    RotateImageFnV(3, 2, src, untouched, 4);
    EXPECT_EQ(untouched[0], 1);

    BYTE m[4] = {0x7F, 0xFF, 0xDF, 0xFF};
    // Works in place. With 0 the pixels flip left to right: (0, 0) goes to (2, 0) and (2, 1) to
    // (0, 1).
    MirrorImageFnV(3, 2, 0, m, 2);
    EXPECT_TRUE(black(m, 3, 2, 0));
    EXPECT_TRUE(black(m, 3, 0, 1));
    // With 1 the rows swap top and bottom on the already flipped image, giving (2, 1) and (0, 0).
    MirrorImageFnV(3, 2, 1, m, 2);
    EXPECT_TRUE(black(m, 3, 2, 1));
    EXPECT_TRUE(black(m, 3, 0, 0));
}
