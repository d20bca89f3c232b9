// PDF417 items and the kit behind them: shapes, levels, compaction and
// directions, with symbols left for the outside decoder.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "drwtest.h"
#include "canvas.h"
#include "itembody.h"
#include "pdf417kit.h"
#include "qrout.h"

namespace {

// Builds a PDF417 item with every other field zeroed: columns go in wModuleRatio and rows in
// pdf.bPdfValue33, and a 0 in either leaves that part of the shape to the encoder, which is why
// the tests check width or height only when they set them.
Code2DItemSt PdfItem(WORD moduleUm, BYTE level, WORD columns, BYTE rows, WORD dir, const std::string &data)
{
    Code2DItemSt item = {};
    item.sX = 625;   // 500 dots at 8 dots/mm
    item.sY = 625;
    item.wCellWidth = moduleUm;
    item.bErrorLevel = level;
    item.wModuleRatio = columns;
    item.pdf.bPdfValue33 = rows;
    item.wDirection = dir;
    // Only the length is stored in the item; the bytes themselves are passed to DrawPdfCodeFnSW
    // separately.
    item.wDataLength = (WORD)data.size();
    return item;
}

// Draws the item at (500, 500) dots of a canvas big enough for it, with a
// white margin around, and returns the canvas.
std::unique_ptr<Canvas> DrawWithMargin(Code2DItemSt &item, const std::string &data, short *rc)
{
    // At 500 dots from each edge, a symbol drawn in a negative direction, which extends up or left
    // of its anchor, still lands inside the canvas.
    auto c = std::make_unique<Canvas>(1800, 1800);
    *rc = DrawPdfCodeFnSW(c->dc(), &item, (const BYTE *)data.data());
    return c;
}

// Copies the drawn symbol with a margin of 20 dots into a canvas of its own.
void Leave(const std::string &name, const Canvas &c, const Code2DItemSt &item, const std::string &data)
{
    // The ink bounding box is copied with a 20-dot white border on every side, so the symbol the
    // decoder gets has a quiet zone.
    RECT ink = c.InkBox();
    int w = ink.right - ink.left, h = ink.bottom - ink.top;
    Canvas out(w + 40, h + 40);
    BitBlt(out.dc(), 20, 20, w, h, c.dc(), ink.left, ink.top, SRCCOPY);
    (void)item;
    LeaveForDecoder(name, out, data);
}

}  // namespace

TEST(PdfItem, ExtentAndPlacementByDirection)
{
    DensityScope d(80);
    RateScope r(1.0);
    std::string data = "PDF417 direction test";
    short rc;
    Code2DItemSt base = PdfItem(250, 2, 3, 0, 0, data);   // 2 dots a module
    auto c0 = DrawWithMargin(base, data, &rc);
    ASSERT_EQ(rc, 0);
    // Drawing converted the anchor in place, from 625 to 500 dots.
    EXPECT_EQ(base.sX, 500);
    EXPECT_EQ(base.sY, 500);
    // 3 columns: 17 x (3 + 4) + 1 modules of 2 dots.
    EXPECT_EQ(base.sWidth, 120 * 2);
    EXPECT_GT(base.sHeight, 0);
    // Each row is 3 modules of 2 dots, so the height is a whole number of 6-dot rows.
    EXPECT_EQ(base.sHeight % 6, 0);     // rows of 3 modules
    RECT ink = c0->InkBox();
    EXPECT_EQ(ink.left, 500);
    EXPECT_EQ(ink.top, 500);
    Leave("pdf_dir0", *c0, base, data);
    // Extents are signed: a negative width or height means the symbol runs left or up from (500,
    // 500). With direction 2, for example, sWidth is -240 and the ink starts at 260.
    struct Case { WORD dir; int signW, signH; } cases[] = {{1, 1, -1}, {2, -1, -1}, {3, -1, 1}};
    for (const Case &k : cases) {
        Code2DItemSt item = PdfItem(250, 2, 3, 0, k.dir, data);
        auto c = DrawWithMargin(item, data, &rc);
        ASSERT_EQ(rc, 0);
        // Directions 1 and 3 turn the symbol a quarter turn and swap its sides; direction 2 keeps
        // its shape.
        bool swap = k.dir != 2;
        int w = swap ? base.sHeight : base.sWidth, h = swap ? base.sWidth : base.sHeight;
        EXPECT_EQ(item.sWidth, k.signW * w) << k.dir;
        EXPECT_EQ(item.sHeight, k.signH * h) << k.dir;
        RECT box = c->InkBox();
        EXPECT_EQ(box.left, k.signW > 0 ? 500 : 500 - w) << k.dir;
        EXPECT_EQ(box.top, k.signH > 0 ? 500 : 500 - h) << k.dir;
        Leave("pdf_dir" + std::to_string(k.dir), *c, item, data);
    }
}

TEST(PdfItem, LevelsCompactionAndShapesDecode)
{
    DensityScope d(80);
    RateScope r(1.0);
    // A fixed seed makes the random data, and so the images left for the decoder, the same on
    // every run.
    std::mt19937 rng(417);
    auto text = [&](int n, const char *alphabet) {
        std::string s;
        size_t k = strlen(alphabet);
        for (int i = 0; i < n; i++) s += alphabet[rng() % k];
        return s;
    };
    std::string mixed = "Label 0123456789012345 lower UPPER #$%&*()[]{} \x93\xFA\x96\x7B\x8C\xEA" "end";
    struct Case { std::string name, data; BYTE level; WORD columns; BYTE rows; BYTE options; } cases[] = {
        {"pdf_level0", "HELLO", 0, 0, 0, 0},
        {"pdf_level4_mixed", mixed, 4, 0, 0, 0},
        {"pdf_level8", text(60, "ABCDEFGHIJ"), 8, 0, 0, 0},
        {"pdf_numeric", text(200, "0123456789"), 3, 6, 0, 0},
        {"pdf_text", text(300, "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ.,:-/"), 2, 0, 0, 0},
        {"pdf_bytes", mixed, 2, 0, 0, 2},                       // byte compaction only
        {"pdf_notnumeric", text(80, "0123456789"), 2, 0, 0, 1},
        {"pdf_90rows", text(150, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 5, 3, 90, 0},
        {"pdf_30cols", text(900, "0123456789"), 4, 30, 0, 0},
        {"pdf_truncated", "TRUNCATED SYMBOL 12345", 2, 0, 0, 4},
        {"pdf_raised", text(200, "abcdefgh"), 0, 0, 0, 8},
    };
    for (const Case &k : cases) {
        Code2DItemSt item = PdfItem(250, k.level, k.columns, k.rows, 0, k.data);
        item.bPdfOptions = k.options;
        short rc;
        auto c = DrawWithMargin(item, k.data, &rc);
        ASSERT_EQ(rc, 0) << k.name;
        if (k.rows) {
            // With 3 modules of 2 dots per row, 90 rows give 540 dots.
            EXPECT_EQ(item.sHeight, k.rows * 6) << k.name;
        }
        if (k.columns) {
            // 30 columns, for example, give 17 × 34 + 1 = 579 modules, which is 1158 dots.
            EXPECT_EQ(item.sWidth, (17 * (k.columns + 4) + 1) * 2) << k.name;
        }
        Leave(k.name, *c, item, k.data);
    }
}

TEST(PdfItem, AspectRatioSetsTheRowHeight)
{
    DensityScope d(80);
    RateScope r(1.0);
    std::string data = "ROW HEIGHT";
    short rc;
    Code2DItemSt item = PdfItem(125, 0, 3, 5, 0, data);       // 1 dot a module, 5 rows
    // Option 0x10 takes the row height from bAspectRatio, so each of the 5 rows is 4 modules and 1
    // dot each, for a height of 20.
    item.bPdfOptions = 0x10;
    item.pdf.bAspectRatio = 4;
    auto c = DrawWithMargin(item, data, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(item.sHeight, 5 * 4);
    item = PdfItem(125, 0, 3, 5, 0, data);                    // ":" keeps 3 modules
    c = DrawWithMargin(item, data, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(item.sHeight, 5 * 3);
    item = PdfItem(0, 0, 3, 5, 0, data);                      // module 0 becomes 1
    c = DrawWithMargin(item, data, &rc);
    ASSERT_EQ(rc, 0);
    // 3 columns at 1 dot a module give 17 × (3 + 4) + 1 = 120 dots.
    EXPECT_EQ(item.sWidth, 17 * 7 + 1);
}

TEST(PdfItem, Refusals)
{
    DensityScope d(80);
    RateScope r(1.0);
    struct Case { const char *what; std::string data; BYTE level; WORD columns; BYTE rows; WORD dir; WORD um; } cases[] = {
        {"level above 8", "ABC", 9, 0, 0, 0, 250},
        {"direction above 3", "ABC", 2, 0, 0, 4, 250},
        {"more than 30 columns", "ABC", 2, 31, 0, 0, 250},
        {"rows outside 3-90", "ABC", 2, 0, 91, 0, 250},
        {"too much for the symbol", std::string(2000, 'x'), 5, 0, 0, 0, 250},
        {"too much for the rows and columns", std::string(200, 'x'), 2, 2, 3, 0, 250},
        {"extent beyond 16 bits", std::string(600, '7'), 2, 30, 0, 0, 20000},
    };
    for (const Case &k : cases) {
        // Clearing the error code first means the check below sees only this case's error.
        SetDrwErrorCode(0);
        Code2DItemSt item = PdfItem(k.um, k.level, k.columns, k.rows, k.dir, k.data);
        Canvas c(64, 64);
        EXPECT_EQ(DrawPdfCodeFnSW(c.dc(), &item, (const BYTE *)k.data.data()), -1) << k.what;
        EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE) << k.what;
        // A right edge of 0 means no ink at all, so a refusal draws nothing.
        EXPECT_EQ(c.InkBox().right, 0) << k.what;
    }
    // Blank data draws nothing and succeeds.
    std::string blanks = "   ";
    Code2DItemSt item = PdfItem(250, 2, 0, 0, 0, blanks);
    item.dwFlags = C2F_TRIM;
    Canvas c(64, 64);
    // With C2F_TRIM, data that is only blanks succeeds with nothing drawn.
    EXPECT_EQ(DrawPdfCodeFnSW(c.dc(), &item, (const BYTE *)blanks.data()), 0);
    // sX still holds 625, so this path returns before the anchor is converted to dots.
    EXPECT_EQ(item.sX, 625);
}

TEST(PdfKit, ImageIsAOneBitBmpTurnedByTheDirection)
{
    std::string data = "KIT";
    long sizes[4];
    LONG widths[4], heights[4];
    for (int dir = 0; dir < 4; dir++) {
        // Module 2 dots, 2 columns, level 1, 4 rows and a ":" ratio, turned by dir; the expected
        // size is 103 by 12 modules, or 206 by 24 dots.
        PdfKitSetup(2, 2, 1, 4, 0, ":", 0, 0, 0, dir);
        HGLOBAL image = NULL;
        // Returns the image's byte size, and the caller owns the HGLOBAL it fills in and frees it
        // below.
        sizes[dir] = PdfKitEncode((int)data.size(), (const BYTE *)data.data(), &image);
        ASSERT_GT(sizes[dir], 0);
        ASSERT_TRUE(image != NULL);
        const BYTE *p = (const BYTE *)GlobalLock(image);
        EXPECT_EQ(p[0], 'B');
        EXPECT_EQ(p[1], 'M');
        // A 14-byte file header comes first, then the 40-byte info header.
        const BITMAPINFOHEADER *ih = (const BITMAPINFOHEADER *)(p + 14);
        EXPECT_EQ(ih->biSize, 40u);
        EXPECT_EQ(ih->biBitCount, 1);
        // Pixel data starts at 14 + 40 + 8 bytes, after a two-entry palette.
        EXPECT_EQ(*(const DWORD *)(p + 10), 62u);
        widths[dir] = ih->biWidth;
        heights[dir] = ih->biHeight;
        GlobalUnlock(image);
        // The returned size is exactly the size of the global block.
        EXPECT_EQ((long)GlobalSize(image), sizes[dir]);
        GlobalFree(image);
    }
    EXPECT_EQ(widths[0], (17 * 6 + 1) * 2);
    EXPECT_EQ(heights[0], 4 * 3 * 2);
    EXPECT_EQ(widths[1], heights[0]);
    EXPECT_EQ(heights[1], widths[0]);
    EXPECT_EQ(widths[2], widths[0]);
    EXPECT_EQ(widths[3], heights[0]);
}

// The grid a maker draws the modules from is the image at one dot a module
// and a row one module high, for plain and truncated symbols of chosen and
// given shapes.
TEST(PdfKit, GridIsTheImageAtOneDotAModule)
{
    struct { const char *data; int columns, level, rows, truncated, compaction; } cases[] = {
        {"KIT", 2, 1, 4, 0, 0}, {"0123456789012345678901234567890123456789", 0, 2, 0, 0, 0},
        {"Mixed text, 1234567 and bytes \xB1\xB2", 3, 3, 0, 1, 0}, {"bytes", 0, 0, 6, 1, 2},
    };
    for (auto c : cases) {
        std::string data = c.data;
        // One dot a module and a 1:1 ratio make each row one module high, so the image and the
        // grid share one scale.
        PdfKitSetup(1, c.columns, c.level, c.rows, 0, "1:1", c.truncated, 0, c.compaction, 0);
        HGLOBAL image = NULL;
        ASSERT_GT(PdfKitEncode((int)data.size(), (const BYTE *)data.data(), &image), 0) << c.data;
        std::vector<uint8_t> dark;
        int columns = 0, rows = 0;
        // The grid is row-major from the top, one byte per module, with nonzero meaning dark.
        ASSERT_EQ(PdfKitEncodeGrid((int)data.size(), (const BYTE *)data.data(), &dark, &columns, &rows), PDFKIT_OK);
        const BYTE *p = (const BYTE *)GlobalLock(image);
        const BITMAPFILEHEADER *fh = (const BITMAPFILEHEADER *)p;
        const BITMAPINFOHEADER *ih = (const BITMAPINFOHEADER *)(p + sizeof *fh);
        ASSERT_EQ(ih->biWidth, columns) << c.data;
        ASSERT_EQ(ih->biHeight, rows) << c.data;
        ASSERT_EQ(dark.size(), (size_t)columns * rows);
        // BMP rows are padded to 4 bytes: 103 columns, for example, need (103 + 31) / 32 × 4 = 16
        // bytes.
        long rowBytes = (columns + 31) / 32 * 4;
        int differ = 0;
        for (int y = 0; y < rows; y++) {
            // A BMP stores its rows from the bottom up, so top row y sits at rows - 1 - y.
            const BYTE *row = p + fh->bfOffBits + (rows - 1 - y) * rowBytes;
            // In the image a 0 bit is dark, so a mismatch is counted wherever the grid and the
            // inverted bit disagree.
            for (int x = 0; x < columns; x++)
                differ += dark[(size_t)y * columns + x] != !((row[x >> 3] >> (7 - (x & 7))) & 1);
        }
        EXPECT_EQ(differ, 0) << c.data;
        GlobalUnlock(image);
        GlobalFree(image);
    }
    std::vector<uint8_t> dark;
    int columns = 0, rows = 0;
    // 31 columns is above the limit of 30, so the arguments are refused.
    PdfKitSetup(1, 31, 2, 0, 0, "1:1", 0, 0, 0, 0);
    EXPECT_EQ(PdfKitEncodeGrid(3, (const BYTE *)"abc", &dark, &columns, &rows), PDFKIT_ERR_ARGUMENT);
    // Level 8 needs 512 error-correction codewords, far more than 1 column × 3 rows can hold, so
    // the symbol is too large.
    PdfKitSetup(1, 1, 8, 3, 0, "1:1", 0, 0, 0, 0);
    EXPECT_EQ(PdfKitEncodeGrid(3, (const BYTE *)"abc", &dark, &columns, &rows), PDFKIT_ERR_TOO_LARGE);
}
