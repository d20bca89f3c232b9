// 1-D barcodes drawn as a host draws them: into a DIB section at a head
// density, then the pixels and the rewritten item read back.
#include <gtest/gtest.h>
#include <string>
#include "drwtest.h"
#include "canvas.h"
#include "barcodes/barcode.h"
#include "qrout.h"

namespace {

// Builds an item from test units: sX and sY of 500 and heightDmm of 100 give 400 and 80 dots at 8
// dots/mm, and narrowUm of 250 gives 2 dots. Only the length is stored; the data itself goes to
// Draw or to an encoder separately.
BarcodeItemSt Item(BYTE type, DWORD flags, WORD narrowUm, WORD ratio, WORD heightDmm, WORD dir, const std::string &data)
{
    // Zeroing leaves bCheckMethod, sWidth and sHeight at 0 unless a test sets them after the call.
    BarcodeItemSt item = {};
    item.dwFlags = flags;
    item.sX = 500;   // 400 dots at 8 dots/mm
    item.sY = 500;
    item.bBarcodeType = type;
    item.wRatio = ratio;
    item.wNarrowWidth = narrowUm;
    item.wBarHeight = heightDmm;
    item.wDirection = dir;
    item.wDataLength = (WORD)data.size();
    return item;
}

// Draws the item into the canvas. DrawBarcodeFnSW rewrites the item in dots: anchor, signed
// extents, narrow width and bar height. It returns 0 when drawn and -1 when refused. The value
// left in type is not read, and NULL passes no replacement text.
short Draw(Canvas &c, BarcodeItemSt &item, const std::string &data, const char *control = "")
{
    WORD type = 0;
    return DrawBarcodeFnSW(c.dc(), &item, (const BYTE *)data.data(), control, &type, NULL);
}

// Joins the first p.n codes with single spaces, so codes 104, 33, 34 give "104 33 34", the form
// the expected strings use.
std::string Codes(const BarPatternSt &p)
{
    std::string s;
    for (int i = 0; i < p.n; i++) s += (i ? " " : "") + std::to_string(p.codes[i]);
    return s;
}

}  // namespace

// At 80 and rate 1.0 a 250 µm narrow element is 2 dots. Ratio 25 makes a wide element 5 dots and
// ratio 30 makes it 6, which is how the widths in the table are built.
TEST(Barcode, WidthsAndSignedExtentsByDirection)
{
    DensityScope d(80);
    RateScope r(1.0);
    // ITF of "1234" as an example: 9 wide elements of 5 dots plus 39 narrow of 2 dots give 45 + 78
    // = 123 dots.
    struct Case { const char *what; BYTE type; DWORD flags; WORD um, ratio; std::string data; int width; } cases[] = {
        {"EAN-13: 117 modules of 2 dots", BT_EAN13, BCF_CHECK, 250, 0, "490123456789", 234},
        {"EAN-8: 89 modules", BT_EAN8, BCF_CHECK, 250, 0, "1234567", 178},
        {"UPC-A", BT_UPCA, BCF_CHECK, 250, 0, "01234567890", 234},
        {"UPC-E: 73 modules", BT_UPCE, BCF_CHECK, 250, 0, "123456", 146},
        {"ITF of 4: 9 W + 39 n", BT_ITF, 0, 250, 25, "1234", 9 * 5 + 39 * 2},
        {"2 of 5 of 3: 8 W + 42 n", BT_MATRIX2OF5, 0, 250, 25, "123", 8 * 5 + 42 * 2},
        {"Code 39 of ABC: 5 characters", BT_CODE39, 0, 250, 30, "ABC", 15 * 6 + 55 * 2},
        {"NW-7 A123B: two of three wide", BT_NW7, 0, 250, 25, "A123B", (10 + 2) * 5 + (30 + 20 - 2) * 2},
        {"Code 128 of ABC with check", BT_CODE128, BCF_CHECK, 250, 0, "ABC", 11 * 2 * (5 + 3)},
        {"postal of 7 digits: 22 codes", BT_POST, 0, 250, 0, "1234567", 6 * 22 * 2},
    };
    for (const Case &k : cases)
        for (WORD dir = 0; dir < 4; dir++) {
            // A fresh canvas for each case and direction, so InkBox sees only this one draw.
            Canvas c(800, 800);
            BarcodeItemSt item = Item(k.type, k.flags, k.um, k.ratio, 100, dir, k.data);
            ASSERT_EQ(Draw(c, item, k.data), 0) << k.what;
            // The bar height of 100 in 0.1 mm becomes 80 dots.
            int w = k.width, h = 80;   // 10 mm at 8 dots/mm
            // Directions 1 and 3 turn the symbol, so its length runs down the page and its height
            // across.
            bool side = dir == 1 || dir == 3;
            int ew = side ? h : w, eh = side ? w : h;
            // The extents carry signs: directions 2 and 3 give a negative width, and directions 1
            // and 2 a negative height. EAN-13 in direction 2 gives -234 by -80, a box from (166,
            // 320) to (400, 400).
            EXPECT_EQ(item.sWidth, (dir == 2 || dir == 3) ? -ew : ew) << k.what << " dir " << dir;
            EXPECT_EQ(item.sHeight, (dir == 1 || dir == 2) ? -eh : eh) << k.what << " dir " << dir;
            // The anchor of 500 in 0.1 mm comes back as 400 dots.
            EXPECT_EQ(item.sX, 400);
            EXPECT_EQ(item.sY, 400);
            EXPECT_EQ(item.wNarrowWidth, 2);
            EXPECT_EQ(item.wBarHeight, 80);
            RECT ink = c.InkBox();
            // The corner of the box that the signed extents span from the anchor. The ink may fall
            // short of the box edges but never pass them.
            int left = (dir == 2 || dir == 3) ? 400 - ew : 400, top = (dir == 1 || dir == 2) ? 400 - eh : 400;
            EXPECT_GE(ink.left, left) << k.what << " dir " << dir;
            EXPECT_GE(ink.top, top) << k.what << " dir " << dir;
            EXPECT_LE(ink.right, left + ew) << k.what << " dir " << dir;
            EXPECT_LE(ink.bottom, top + eh) << k.what << " dir " << dir;
        }
}

// Every case must give -1, set DRWERR_CANNOT_ENCODE, leave the canvas blank and keep the type byte
// unchanged. Type numbers 11, 14 and 20 are refused as types.
TEST(Barcode, Refusals)
{
    DensityScope d(80);
    struct Case { const char *what; BYTE type; DWORD flags; WORD dir; std::string data; } cases[] = {
        {"code 11", 11, 0, 0, "123"},
        {"code 14", 14, 0, 0, "123"},
        {"code 20", 20, 0, 0, "123"},
        {"ITF of 5 digits", BT_ITF, 0, 0, "12345"},
        {"Code 39 with #", BT_CODE39, 0, 0, "AB#C"},
        {"EAN-13 of 10 digits", BT_EAN13, BCF_CHECK, 0, "1234567890"},
        {"EAN-8 with a letter", BT_EAN8, 0, 0, "1234567A"},
        {"NW-7 with a letter", BT_NW7, 0, 0, "A12X3B"},
        {"postal with #", BT_POST, 0, 0, "12#3"},
        {"direction 4", BT_CODE39, 0, 4, "ABC"},
        {"Code 128 ^2 in code set C", BT_CODE128, 0, 0, "^c12^234"},
        {"Code 128 ^a in the middle", BT_CODE128, 0, 0, "AB^aCD"},
        {"Code 128 ^1 at the start", BT_CODE128, 0, 0, "^1ABC"},
        {"Code 128 odd digits in code set C", BT_CODE128, 0, 0, "^c123"},
        {"data longer than the work area", BT_CODE128, 0, 0, std::string(600, 'A')},
        {"extent beyond 16 bits", BT_CODE128, 0, 0, std::string(300, 'A')},
    };
    for (const Case &k : cases) {
        // Cleared first, so the check below reads this draw's code and not a leftover one.
        SetDrwErrorCode(0);
        Canvas c(300, 300);
        // The 300-character case gets a 1500 µm narrow element (12 dots a module), which pushes
        // 300 characters of 11 modules past 39,000 dots. The 600-character case keeps 250 µm and
        // fails on length alone.
        BarcodeItemSt item = Item(k.type, k.flags, k.data.size() == 300 ? 1500 : 250, 25, 100, k.dir, k.data);
        EXPECT_EQ(Draw(c, item, k.data), -1) << k.what;
        EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE) << k.what;
        // A right edge of 0 from InkBox means no black pixel at all.
        EXPECT_EQ(c.InkBox().right, 0) << k.what << ": nothing drawn";
        EXPECT_EQ(item.bBarcodeType, k.type) << k.what;
    }
    // ITF of 5 digits goes with its check digit.
    Canvas c(300, 300);
    // With the check flag the fifth digit gains a check digit, giving the even digit count that
    // interleaved pairs need.
    BarcodeItemSt item = Item(BT_ITF, BCF_CHECK, 250, 25, 100, 0, "12345");
    EXPECT_EQ(Draw(c, item, "12345"), 0);
}

// Blank data with BCF_TRIM, and empty data, both succeed with no error and no ink.
TEST(Barcode, NothingToDraw)
{
    DensityScope d(80);
    Canvas c(100, 100);
    BarcodeItemSt item = Item(BT_CODE39, BCF_TRIM, 250, 25, 100, 0, "   ");
    // Reset, so the later check proves that neither empty draw set an error.
    SetDrwErrorCode(0);
    EXPECT_EQ(Draw(c, item, "   "), 0);
    item = Item(BT_CODE39, 0, 250, 25, 100, 0, "");
    EXPECT_EQ(Draw(c, item, ""), 0);
    EXPECT_EQ(GetErrorCodeFnUW(), 0);
    EXPECT_EQ(c.InkBox().right, 0);
    // Leading blanks are data unless trimmed; Code 39 refuses none of them.
    item = Item(BT_CODE39, 0, 250, 25, 100, 0, " AB");
    // The leading blank stays in the data, so the stored length is still 3.
    EXPECT_EQ(Draw(c, item, " AB"), 0);
    EXPECT_EQ(item.wDataLength, 3);
}

// Seven digits under the EAN-13 type are drawn as EAN-8: 89 modules of 2 dots, 178 dots. The type
// byte still reads EAN-13.
TEST(Barcode, Ean13FallsBackToEan8)
{
    DensityScope d(80);
    Canvas c(400, 200);
    BarcodeItemSt item = Item(BT_EAN13, BCF_CHECK, 250, 0, 100, 0, "1234567");
    ASSERT_EQ(Draw(c, item, "1234567"), 0);
    EXPECT_EQ(item.sWidth, 89 * 2);
    EXPECT_EQ(item.bBarcodeType, BT_EAN13);
    // Eight digits without the check flag: the last digit is taken as the given check digit, so
    // the width is the same.
    item = Item(BT_EAN13, 0, 250, 0, 100, 0, "12345670");
    ASSERT_EQ(Draw(c, item, "12345670"), 0);
    EXPECT_EQ(item.sWidth, 89 * 2);
}

// The encoders are called directly. p.check holds the check character and p.stop the stop
// character the pattern keeps.
TEST(Barcode, EncodersLeaveTheirCodesAndCheckCharacters)
{
    // Worked checks. EAN-13 "490123456789": 4+0+2+4+6+8 = 24 and 3 × (9+1+3+5+7+9) = 102 give 126,
    // so the check is 4. Code 39 "ABC": 10+11+12 = 33, the code of 'X'. Code 128 "ABC": 104 + 33 +
    // 2×34 + 3×35 = 310, and 310 mod 103 = 1.
    struct Case { const char *what; BYTE type; DWORD flags; BYTE method; std::string data; std::string codes; char check, stop; } cases[] = {
        {"EAN-8 1-7", BT_EAN8, BCF_CHECK, 0, "1234567", "1 2 3 4 5 6 7 0", '0', 0},
        {"EAN-8 check first", BT_EAN8, BCF_CHECK | BCF_CHECK_FIRST, 0, "1234567", "0 1 2 3 4 5 6 7", '0', 0},
        {"EAN-13", BT_EAN13, BCF_CHECK, 0, "490123456789", "4 9 0 1 2 3 4 5 6 7 8 9 4", '4', 0},
        {"EAN-13 by weights 1, 2", BT_EAN13, BCF_CHECK, CHKDGT_MOD10_W12, "490123456789", "4 9 0 1 2 3 4 5 6 7 8 9 2", '2', 0},
        {"price of 4", BT_EAN13_PRICE4, BCF_CHECK, 0, "21234562875", "2 1 2 3 4 5 6 9 2 8 7 5 4", '4', 0},
        {"UPC-E through its UPC-A number", BT_UPCE, BCF_CHECK, 0, "123456", "1 2 3 4 5 6 5", '5', 0},
        {"UPC-E with its check digit given", BT_UPCE, 0, 0, "1234565", "1 2 3 4 5 6 5", '5', 0},
        {"ITF", BT_ITF, BCF_CHECK, 0, "12345", "1 2 3 4 5 7", '7', 0},
        {"Code 39 ABC", BT_CODE39, BCF_CHECK, 0, "ABC", "43 10 11 12 33 43", 'X', 0},
        {"Code 39 between stars", BT_CODE39, 0, 0, "*AB*CD", "43 10 11 43", 0, '*'},
        {"Code 39 lower case", BT_CODE39, 0, 0, "ab", "43 10 11 43", 0, 0},
        {"NW-7 A123B", BT_NW7, BCF_CHECK, 0, "A123B", "16 1 2 3 9 17", '9', 'B'},
        {"NW-7 without start", BT_NW7, 0, 0, "123", "16 1 2 3 16", 0, 0},
        {"postal of 7 digits", BT_POST, 0, 0, "1234567",
         "19 1 2 3 4 5 6 7 14 14 14 14 14 14 14 14 14 14 14 14 14 20", 0, 0},
        {"postal letter at position 20", BT_POST, 0, 0, "1234567890123456789A",
         "19 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 11 0 20", 0, 0},
        // Code 128 always ends in its mod 103 check character, whatever
        // the check flag and the method byte say.
        {"Code 128 ABC", BT_CODE128, BCF_CHECK, 0, "ABC", "104 33 34 35 1 106", 0, 0},
        {"Code 128 ABC, check flag clear", BT_CODE128, 0, 0, "ABC", "104 33 34 35 1 106", 0, 0},
        {"Code 128 ABC, another method", BT_CODE128, BCF_CHECK, CHKDGT_MOD10_W31, "ABC", "104 33 34 35 1 106", 0, 0},
        {"Code 128 ABC, flag clear, another method", BT_CODE128, 0, CHKDGT_MOD7, "ABC", "104 33 34 35 1 106", 0, 0},
        {"Code 128 with a literal caret", BT_CODE128, 0, 0, "A^^B", "104 33 62 34 54 106", 0, 0},
        {"Code 128 in code set C", BT_CODE128, 0, 0, "^c1234^BX", "105 12 34 100 56 91 106", 0, 0},
    };
    for (const Case &k : cases) {
        BarcodeItemSt item = Item(k.type, k.flags, 2, 25, 80, 0, k.data);
        // The method byte picks the check method. The Code 128 cases show that this symbology
        // ignores it.
        item.bCheckMethod = k.method;
        BarPatternSt p = {};
        std::string hri;
        int n;
        switch (k.type) {
        case BT_CODE39: n = EncodeCode39(&item, (const BYTE *)k.data.data(), (int)k.data.size(), &p); break;
        case BT_NW7: n = EncodeNw7(&item, (const BYTE *)k.data.data(), (int)k.data.size(), &p); break;
        case BT_ITF: n = EncodeTwoOfFive(&item, (const BYTE *)k.data.data(), (int)k.data.size(), &p); break;
        case BT_POST: n = EncodePostal(&item, (const BYTE *)k.data.data(), (int)k.data.size(), &p); break;
        case BT_CODE128:
            n = EncodeCode128(&item, (const BYTE *)k.data.data(), (int)k.data.size(), "", &p, &hri);
            break;
        default: n = EncodeEan(&item, (const BYTE *)k.data.data(), (int)k.data.size(), &p); break;
        }
        // A count of 0 or less means the encoder refused the data; ASSERT stops the test before
        // Codes reads an unfilled pattern.
        ASSERT_GT(n, 0) << k.what;
        EXPECT_EQ(Codes(p), k.codes) << k.what;
        // A check of 0 in the table means no check character is compared for that case.
        if (k.check) {
            EXPECT_EQ(p.check, k.check) << k.what;
        }
        EXPECT_EQ(p.stop, k.stop) << k.what;
    }
}

// Conversion works in place. An even run of digits goes into code set C and a trailing odd digit
// into B. "(10)12345" becomes "(^c10)1234^B5": pairs 10, 12, 34, then 5 in code set B.
TEST(Barcode, Gs1128Conversion)
{
    struct Case { const char *in, *out; } cases[] = {
        {"(01)04912345678904(10)ABC", "(^c01)04912345678904(10)^BABC"},
        {"(10)12345", "(^c10)1234^B5"},
        {"(10)123)", "(^c10)12^B3)"},
        {"(21)12345(10)1", "(^c21)12345(10)1"},          // one even run to the end
        {"ABC", "^bABC"},
        {"(10)1234567)", "(^c10)123456^B7)"},
    };
    for (const Case &k : cases) {
        char buf[GS1_BUFFER_SIZE];
        // The buffer is GS1_BUFFER_SIZE because the inserted escapes lengthen the string in place.
        strcpy(buf, k.in);
        ASSERT_TRUE(ConvertGs1128(buf)) << k.in;
        EXPECT_STREQ(buf, k.out) << k.in;
    }
    // The encoder: Start C, FNC1, the pairs, code set B, the letters.
    BarcodeItemSt item = Item(BT_GS1_128, 0, 2, 0, 80, 0, "");
    char buf[GS1_BUFFER_SIZE] = "(10)12345";
    ASSERT_TRUE(ConvertGs1128(buf));
    BarPatternSt p = {};
    std::string hri;
    ASSERT_GT(EncodeCode128(&item, (const BYTE *)buf, (int)strlen(buf), "", &p, &hri), 0);
    // The first 20 characters are exactly the first six codes: Start C (105), FNC1 (102), 10, 12,
    // 34, then 100 to enter code set B. The human-readable text keeps the input without escapes.
    EXPECT_EQ(Codes(p).substr(0, 20), "105 102 10 12 34 100");
    EXPECT_EQ(hri, "(10)12345");
    // A string of ones fills the buffer to two bytes short of its size, with NULs after it,
    // leaving no room for the escapes conversion would add.
    std::string big(GS1_BUFFER_SIZE - 2, '1');
    std::vector<char> huge(big.begin(), big.end());
    huge.resize(GS1_BUFFER_SIZE, 0);
    EXPECT_FALSE(ConvertGs1128(huge.data())) << "escapes that would not fit are refused";
}

// At rate 0.5 the drawing is halved. sWidth still reports 154 full-size dots, and the anchor of
// 400 lands at 200.
TEST(Barcode, OtherRatesScaleTheWhiteningAndTheBars)
{
    DensityScope d(80);
    RateScope r(0.5);
    Canvas c(400, 400);
    // Another item already on the label right of where the bars go.
    RECT other = {340, 200, 360, 220};
    // Drawn before the barcode, so a whitened area that reached x = 350 would erase it.
    FillRect(c.dc(), &other, (HBRUSH)GetStockObject(BLACK_BRUSH));
    BarcodeItemSt item = Item(BT_CODE128, 0, 250, 0, 100, 0, "AB");
    ASSERT_EQ(Draw(c, item, "AB"), 0);
    EXPECT_EQ(item.sWidth, 11 * 2 * 7);
    EXPECT_TRUE(c.Black(350, 210)) << "the other item stays";
    RECT ink = c.InkBox();
    EXPECT_GE(ink.left, 200);   // bars begin after the quiet zone, at half size
    EXPECT_LE(ink.left, 212);
}

// This test has no font fixture, so a barcode that needs its text fails whole rather than drawing
// bars alone.
TEST(Barcode, TextWithoutItsFontFails)
{
    DensityScope d(80);
    Canvas c(400, 200);
    // No font folder: the text cannot be drawn and neither are the bars.
    BarcodeItemSt item = Item(BT_EAN13, BCF_CHECK | BCF_TEXT_BELOW, 250, 0, 100, 0, "490123456789");
    EXPECT_EQ(Draw(c, item, "490123456789"), -1);
    EXPECT_EQ(c.InkBox().right, 0);
    // GS1 DataBar pictures are not made yet either.
    item = Item(BT_DATABAR, 0, 250, 0, 100, 0, "0123456789012");
    EXPECT_EQ(Draw(c, item, "0123456789012"), -1);
}

// Every symbology in four directions, with a white margin, for the
// decoders run after the test program.
TEST(Barcode, SymbolsForTheOutsideDecoders)
{
    DensityScope d(80);
    RateScope r(1.0);
    // An empty expect marks Code 39, whose decoded text is computed below with its check
    // character.
    struct Case { const char *name; BYTE type; DWORD flags; WORD ratio; std::string data, expect; BYTE method = 0; } cases[] = {
        {"ean13", BT_EAN13, BCF_CHECK, 0, "490123456789", "4901234567894"},
        {"ean8", BT_EAN8, BCF_CHECK, 0, "1234567", "12345670"},
        {"upca", BT_UPCA, BCF_CHECK, 0, "01234567890", "012345678905"},
        {"upce", BT_UPCE, BCF_CHECK, 0, "123456", "01234565"},
        {"itf", BT_ITF, BCF_CHECK, 25, "1234567", "12345670"},
        {"code39", BT_CODE39, BCF_CHECK, 30, "CODE-39 TEST", ""},
        {"nw7", BT_NW7, 0, 25, "A40156B", "A40156B"},
        {"code128", BT_CODE128, BCF_CHECK, 0, "Code 128 ^^ test", "Code 128 ^ test"},
        {"code128c", BT_CODE128, BCF_CHECK, 0, "^c123456^BAB", "123456AB"},
        // Check flag clear and another method: still a readable symbol.
        {"code128flagclear", BT_CODE128, 0, 0, "Flag 0 ^^ ABC", "Flag 0 ^ ABC", CHKDGT_LUHN},
        {"gs1128", BT_GS1_128, 0, 0, "(01)04912345678904(10)ABC123", "(01)04912345678904(10)ABC123"},
        // FNC1 after a variable-length identifier that another follows.
        {"gs1128sep", BT_GS1_128, 0, 0, "(10)ABC123^1(21)XYZ789", "(10)ABC123^1(21)XYZ789"},
        {"gs1128lot", BT_GS1_128, 0, 0, "(01)04912345678904(17)261215(10)LOT7^1(21)S42",
         "(01)04912345678904(17)261215(10)LOT7^1(21)S42"},
        {"matrix2of5", BT_MATRIX2OF5, 0, 25, "12345670", "12345670"},
        {"postal", BT_POST, BCF_CHECK, 0, "1234567-A1", "1234567-A1"},
    };
    for (const Case &k : cases)
        for (WORD dir = 0; dir < 4; dir++) {
            // The anchor of 1000 is 800 dots, leaving room for the symbol in every direction on a
            // 1700-dot canvas.
            Canvas c(1700, 1700);
            BarcodeItemSt item = Item(k.type, k.flags, 250, k.ratio, 150, dir, k.data);
            item.bCheckMethod = k.method;
            item.sX = item.sY = 1000;   // 800 dots: room on every side
            ASSERT_EQ(Draw(c, item, k.data), 0) << k.name;
            RECT ink = c.InkBox();
            // The ink box is copied into a canvas 60 dots larger, at offset 30, giving 30 dots of
            // margin on each side.
            int w = ink.right - ink.left, h = ink.bottom - ink.top;
            Canvas out(w + 60, h + 60);
            BitBlt(out.dc(), 30, 30, w, h, c.dc(), ink.left, ink.top, SRCCOPY);
            // Files are named like bar_ean13_dir2, one pair for each case and direction.
            std::string name = std::string("bar_") + k.name + "_dir" + std::to_string(dir);
            std::string expect = k.expect;
            if (expect.empty()) {   // Code 39: the data and its check character
                BarPatternSt p = {};
                // The probe uses the same type, flags and ratio as the drawn item, so p.check is
                // the check character the symbol carries, which a decoder reports after the data.
                BarcodeItemSt probe = Item(k.type, k.flags, 2, k.ratio, 80, 0, k.data);
                EncodeCode39(&probe, (const BYTE *)k.data.data(), (int)k.data.size(), &p);
                expect = k.data + p.check;
            }
            LeaveForDecoder(name, out, expect);
        }
}
