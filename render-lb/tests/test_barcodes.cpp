// 1-D barcodes through DrawBarcodeFnSW and the encoders behind it: check
// arithmetic, the text written back with its check characters, bar extents
// by the width rules, refusals, Code 128 symbol values, the GS1-128
// preparation, the text band's geometry, reverse items and GS1 DataBar
// pictures. Every symbology is also drawn in four directions into
// barcodes_out/ (GS1 DataBar: databar_out/) for the outside check with
// zbarimg, zxing-cpp and zint.
#include "lbtest.h"
#include "boxwatch.h"
#include "barcodes/bcint.h"
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// Every field not set here starts at zero, so the anchor, direction, data length and DataBar
// parameter are 0 until a test sets them. The defaults are a module of 250 and a ratio of 25, and
// the expected widths below rest on them. At 8 dots/mm a 250 um module is 2 dots, which is where
// the 22-dot Code 128 symbol and the 234-dot EAN-13 in the measure table come from.
BarcodeItemSt Item(BYTE type, DWORD flags = 0, BYTE method = 0, WORD moduleUm = 250, WORD heightDmm = 100,
                   WORD ratio = 25)
{
    // Value-initialising the item keeps stray flags, control data and extents out of the drawer,
    // because each test compares the extent it writes back.
    BarcodeItemSt item = {};
    item.bBarcodeType = type;
    item.dwFlags = flags;
    item.bCheckMethod = method;
    item.wNarrowWidth = moduleUm;
    item.wBarHeight = heightDmm;
    item.wRatio = ratio;
    return item;
}

// A data buffer with room for the check characters written back.
struct DataBuf {
    // The buffer holds the data followed by 8 zero bytes. The drawer can then append check
    // characters in place (for example "A123B" becomes "A123-B") and the text still ends in a
    // zero.
    explicit DataBuf(const std::string &s) : bytes(s.size() + 8, '\0') { memcpy(&bytes[0], s.data(), s.size()); }
    char *get() { return &bytes[0]; }
    // This reads only up to the first zero byte, so it is the text as the drawer left it,
    // written-back check characters included.
    std::string text() const { return std::string(bytes.c_str()); }
    std::string bytes;
};

// The data length comes from strlen unless a length is passed. Passing 5 for "ABC" is how the
// refusal table declares a length that does not match the data. The result of DrawBarcodeFnSW is
// returned as is: the tests take 0 as drawn or measured and -1 as refused. dc may be null to
// measure without drawing.
short Draw(HDC dc, BarcodeItemSt *item, DataBuf *data, const char *control = nullptr, int length = -1)
{
    item->wDataLength = (WORD)(length >= 0 ? length : (int)strlen(data->get()));
    return DrawBarcodeFnSW(dc, item, data->get(), control);
}

// This lists the names matching ZOL*.tmp in the temporary folder reported by GetTempPathFnPUB,
// adding a backslash when it has none. The list is empty when nothing matches. The DataBar test
// compares two such lists to see that no picture file stays behind.
std::vector<std::string> TempFiles()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    std::string dir = GetTempPathFnPUB();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    HANDLE h = FindFirstFileA((dir + "ZOL*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// The drawn extent of an item (anchor and signed extent in dots) cut out of
// the canvas with a white margin of 30 dots, as a BMP file; false for an
// empty extent.
bool SaveDrawnItem(const MonoCanvas &canvas, const BarcodeItemSt &item, const std::string &path)
{
    // The anchor is one corner and each extent is signed. A negative extent reaches back from the
    // anchor, so the top-left corner is the anchor plus the negative part. Example: sY 540 with
    // sHeight -351 cuts rows from 189 to 539.
    int x0 = item.sX + (item.sWidth < 0 ? item.sWidth : 0), y0 = item.sY + (item.sHeight < 0 ? item.sHeight : 0);
    int w = abs(item.sWidth), h = abs(item.sHeight);
    if (w == 0 || h == 0) return false;
    // The 60 extra dots are the 30-dot white margin on each side; a new MonoCanvas is already
    // white, so only the item's dots are copied in.
    MonoCanvas cut(w + 60, h + 60);
    BitBlt(cut.dc(), 30, 30, w, h, canvas.dc(), x0, y0, SRCCOPY);
    return cut.Save(path);
}

// This is the Code 128 check value: the start value counts once, each later value is weighted by
// its position, and the sum is taken modulo 103. Example: {105, 12, 34} gives 105 + 12 + 2 * 34 =
// 185, and 185 % 103 = 82.
int Mod103(const std::vector<int> &v)
{
    // A long holds the weighted sum, which grows with the symbol count; values stay below 107.
    long s = v[0];
    for (size_t i = 1; i < v.size(); i++) s += (long)i * v[i];
    return (int)(s % 103);
}

}  // namespace

// Each case gives a check method, the digit values and the check value expected back. Method 0 and
// CHKDGT_MOD10_W31 both give 7 for 4901234, and method 5, outside the named methods, gives 0xFF.
TEST(BarcodeChecks, MethodsOverValues)
{
    struct {
        BYTE method;
        std::vector<BYTE> values;
        BYTE want;
    } cases[] = {
        {0, {4, 9, 0, 1, 2, 3, 4}, 7},
        {CHKDGT_MOD10_W31, {4, 9, 0, 1, 2, 3, 4}, 7},
        {CHKDGT_LUHN, {7, 9, 9, 2, 7, 3, 9, 8, 7, 1}, 3},
        {CHKDGT_MOD7, {1, 2, 3, 4}, 3},
        {CHKDGT_MOD10_W12, {1, 2, 3}, 8},
        {5, {1, 2, 3}, 0xFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DrwCheckValue(c.method, (int)c.values.size(), c.values.data()), c.want) << (int)c.method;
}

// The seed is fixed, so every run writes the same 2000 lines and the outside script can recompute
// them all.
TEST(BarcodeChecks, RandomCasesForOutsideCheck)
{
    // "digits method1 luhn" lines, the form check_stdnum.py reads: it
    // recomputes both digits with Python's stdnum.
    std::string out;
    unsigned seed = 20261215;
    for (int n = 0; n < 2000; n++) {
        // A linear congruential step. Only bits 16 and up feed the length and the digits, because
        // the low bits of such a generator repeat in short cycles.
        seed = seed * 1103515245u + 12345u;
        // The remainder runs 0 to 59, so each line holds 1 to 60 digits.
        int len = 1 + (seed >> 16) % 60;
        std::vector<BYTE> d;
        std::string text;
        for (int i = 0; i < len; i++) {
            seed = seed * 1103515245u + 12345u;
            d.push_back((BYTE)((seed >> 16) % 10));
            text += (char)('0' + d.back());
        }
        out += text + " " + std::to_string(DrwCheckValue(CHKDGT_MOD10_W31, len, d.data())) + " " +
               std::to_string(DrwCheckValue(CHKDGT_LUHN, len, d.data())) + "\n";
    }
    // The file goes into the program folder, where check_stdnum.py reads it after the run.
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "\\checkdigits.txt", out));
}

// Measured without a device context at 8 dots/mm: module 2 dots, wide
// element 5 dots, bars 80 dots high.
TEST(BarcodeMeasure, TextWrittenBackAndBarExtent)
{
    // A head density of 80 (8 dots/mm per the comment above) and rate 1; ContextScope puts the
    // whole QvDrw context back when the test ends. Worked widths: a Code 39 character is 29 dots
    // and the 40 extra dots are two 10-module quiet zones of 2 dots each, so "*ABCX*" (start, A,
    // B, C, check, stop) is 6 * 29 + 40. A Code 128 symbol value is 11 modules, 22 dots.
    ContextScope scope(80, 1.0);
    struct {
        const char *what;
        BYTE type;
        DWORD flags;
        BYTE method;
        const char *data;
        const char *want;   // the caller's buffer afterwards
        int width;          // bar sequence in dots
    } cases[] = {
        {"EAN-13 with its check digit", BT_EAN13, BCF_CHECK, 0, "490123456789", "4901234567894", 234},
        {"EAN-13 check digit by method 1 whatever the method", BT_EAN13, BCF_CHECK, CHKDGT_LUHN, "490123456789",
         "4901234567894", 234},
        {"code 3 with seven digits drawn as EAN-8", BT_EAN13, BCF_CHECK, 0, "4901234", "49012347", 178},
        {"EAN-8 given whole", BT_EAN8, 0, 0, "49012347", "49012347", 178},
        {"UPC-A", BT_UPCA, BCF_CHECK, 0, "03600029145", "036000291452", 234},
        {"4-digit price code", BT_EAN13_PRICE4, BCF_CHECK, 0, "29012341234", "2901234912344", 234},
        {"5-digit price code", BT_EAN13_PRICE5, BCF_CHECK, 0, "20123412345", "2012348123455", 234},
        {"inner check digit", BT_EAN13_INNER_CD, BCF_CHECK, 0, "12345678901", "1234567089010", 234},
        {"Code 39 check before the stop", BT_CODE39, BCF_CHECK, 0, "*ABC*", "*ABCX*", 6 * 29 + 40},
        {"Code 39 lower case", BT_CODE39, 0, 0, "abc", "abc", 5 * 29 + 40},
        {"Code 39 check by method 2", BT_CODE39, BCF_CHECK, CHKDGT_MOD7, "12", "123", 5 * 29 + 40},
        {"NW-7 check before the stop", BT_NW7, BCF_CHECK, 0, "A123B", "A123-B", 6 * 22 + 2 * 3 + 40},
        {"NW-7 without start and stop", BT_NW7, 0, 0, "123", "123", 5 * 22 + 2 * 3 + 40},
        {"ITF odd digits made even by the check", BT_ITF, BCF_CHECK, 0, "12345", "123457", 5 * 13 + 6 * 15},
        {"Matrix 2 of 5", BT_MATRIX2OF5, 0, 0, "1234", "1234", 2 * 46 + 10 * 5},
        {"ordered 2 of 5", BT_2OF5_ORDERED, 0, 0, "1234", "1234", 2 * (5 * 6 + 4 * 10)},
        {"customer barcode check giving the hyphen", BT_POST, BCF_CHECK, 0, "9", "9-", 12 * 23},
        {"customer barcode without check", BT_POST, 0, 0, "1-2A", "1-2A", 12 * 22},
        {"customer barcode trimmed without the flag", BT_POST, 0, 0, "  123  ", "  123", 12 * 22},
        {"Code 128 data left as it is", BT_CODE128, BCF_CHECK, 0, "ABC", "ABC", 22 * 8},
        {"Code 128 in code set C", BT_CODE128, 0, 0, "^c1234", "^c1234", 22 * 7},
        {"GS1-128", BT_GS1_128, 0, 0, "(01)04912345678904(10)ABC123", "(01)04912345678904(10)ABC123", 22 * 22},
    };
    for (const auto &c : cases) {
        // Each case is measured in all four directions. An odd direction turns the symbol a
        // quarter, so the bar height and the bar sequence swap between sWidth and sHeight.
        for (WORD dir = 0; dir < 4; dir++) {
            BarcodeItemSt item = Item(c.type, c.flags, c.method);
            item.wDirection = dir;
            // A fresh buffer for every direction: the check characters written back on one pass
            // must not become data on the next.
            DataBuf data(c.data);
            ASSERT_EQ(Draw(nullptr, &item, &data), 0) << c.what;
            EXPECT_EQ(data.text(), c.want) << c.what;
            // The type is not rewritten even when seven digits under type 3 are drawn as EAN-8.
            EXPECT_EQ(item.bBarcodeType, c.type) << c.what;
            int w = dir & 1 ? 80 : c.width, h = dir & 1 ? c.width : 80;
            EXPECT_EQ(item.sWidth, w) << c.what << " direction " << dir;
            EXPECT_EQ(item.sHeight, h) << c.what << " direction " << dir;
        }
    }
}

TEST(BarcodeMeasure, RefusalsDrawNothing)
{
    // Each refusal draws on its own canvas at (50, 50) in the item's units.
    ContextScope scope(80, 1.0);
    struct {
        const char *what;
        BYTE type;
        DWORD flags;
        BYTE method;
        std::string data;
        int length;   // -1: the data's
        WORD moduleUm;
    } cases[] = {
        {"ITF with an odd count after the check", BT_ITF, BCF_CHECK, 0, "1234", -1, 250},
        {"EAN-13 with a letter", BT_EAN13, 0, 0, "490123456789X", -1, 250},
        {"code 3 fitting neither EAN-13 nor EAN-8", BT_EAN13, BCF_CHECK, 0, "49012345678", -1, 250},
        {"Code 39 with a semicolon", BT_CODE39, 0, 0, "AB;C", -1, 250},
        {"NW-7 with a letter of no value", BT_NW7, 0, 0, "A1E2B", -1, 250},
        {"customer barcode with a symbol", BT_POST, 0, 0, "12#3", -1, 250},
        {"Code 128 shift right after a shift", BT_CODE128, 0, 0, "A^S^Sb", -1, 250},
        {"Code 128 lower case in code set A", BT_CODE128, 0, 0, "^aabc", -1, 250},
        {"Code 128 FNC2 in code set C", BT_CODE128, 0, 0, "^c12^234", -1, 250},
        {"Code 128 start in the middle", BT_CODE128, 0, 0, "AB^aCD", -1, 250},
        {"Code 128 FNC1 at the start", BT_CODE128, 0, 0, "^1ABC", -1, 250},
        {"Code 128 declared length differs", BT_CODE128, 0, 0, "ABC", 5, 250},
        {"Code 128 beyond the element list", BT_CODE128, 0, 0, std::string(600, 'A'), -1, 250},
        {"Code 39 beyond the element list", BT_CODE39, 0, 0, std::string(500, 'A'), -1, 125},
        {"Code 128 beyond 16 bits", BT_CODE128, 0, 0, std::string(400, 'A'), -1, 1000},
        {"GS1-128 beyond its buffer", BT_GS1_128, 0, 0, "(10)" + std::string(296, 'A'), -1, 250},
        {"code 14", 14, 0, 0, "123", -1, 250},
        {"code 21", 21, 0, 0, "123", -1, 250},
        {"code 255", 255, 0, 0, "123", -1, 250},
        {"check method 5", BT_CODE39, BCF_CHECK, 5, "ABC", -1, 250},
        {"a module of 0 dots", BT_CODE39, 0, 0, "ABC", -1, 0},
    };
    for (const auto &c : cases) {
        MonoCanvas canvas(300, 200);
        BarcodeItemSt item = Item(c.type, c.flags, c.method, c.moduleUm);
        item.sX = item.sY = 50;
        DataBuf data(c.data);
        // The last error is cleared first, so the QVERR_CODE_FAILED read back can only come from
        // this call.
        SetDrwLastError(0);
        EXPECT_EQ(Draw(canvas.dc(), &item, &data, nullptr, c.length), -1) << c.what;
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_CODE_FAILED) << c.what;
        EXPECT_EQ(canvas.InkCount(), 0) << c.what;
        // A refused item must leave the caller's buffer as it was. The comparison stops at the
        // first zero byte, as text() does.
        EXPECT_EQ(data.text(), c.data.substr(0, strlen(c.data.c_str()))) << c.what << ": the data stays";
    }
    // Trimming lets a declared length with blanks through.
    BarcodeItemSt item = Item(BT_CODE128, BCF_TRIM);
    // Five bytes are declared, two of them trailing blanks. With BCF_TRIM the blanks are dropped
    // before the length check, so this draws exactly like "ABC", as 8 symbol widths.
    DataBuf data("ABC  ");
    EXPECT_EQ(Draw(nullptr, &item, &data, nullptr, 5), 0);
    EXPECT_EQ(item.sWidth, 22 * 8) << "start, three letters, check and stop";
    // Empty and all-blank data: nothing drawn, success.
    for (DWORD flags : {(DWORD)0, (DWORD)BCF_TRIM}) {
        BarcodeItemSt blank = Item(BT_CODE39, flags);
        DataBuf spaces(flags ? "   " : "");
        EXPECT_EQ(Draw(nullptr, &blank, &spaces), 0) << flags;
        EXPECT_EQ(blank.sWidth, 0) << flags;
    }
}

// The Code 128 encoder is called directly with a 1-dot module and height 10. It fills elements
// with the symbol values, then its check value and the stop (106), and shown with the readable
// text. Example "^c1234": start C 105, then the pairs 12 and 34, then check 82 and stop 106, five
// values in all. A doubled caret is one data caret (value 62), while a caret before any other byte
// stays data.
TEST(BarcodeEncode, Code128SymbolValues)
{
    struct {
        const char *what;
        BYTE type;
        const char *data;
        const char *control;
        std::vector<int> want;   // without the check and the stop
        const char *shown;
    } cases[] = {
        {"a data caret", BT_CODE128, "ABC^^D", "", {104, 33, 34, 35, 62, 36}, "ABC^D"},
        {"code set C", BT_CODE128, "^c1234", "", {105, 12, 34}, "1234"},
        {"a caret before another byte stays data", BT_CODE128, "A^x", "", {104, 33, 62, 88}, "A^x"},
        {"shift in code set A", BT_CODE128, "^aAB^Sa", "", {103, 33, 34, 98, 65}, "ABa"},
        {"control string", BT_CODE128, "AB12", "00^C00", {104, 33, 34, 99, 12}, ""},
        {"controls after the last data byte", BT_CODE128, "AB", "00^1", {104, 33, 34, 102}, "AB"},
        {"end of the data", BT_CODE128, "ABCD", "00^s^100", {104, 33, 34, 102}, "AB"},
        {"GS1-128 FNC1 after the start", BT_GS1_128, "^c(10)12", "", {105, 102, 10, 12}, "(10)12"},
        {"GS1-128 text keeps a closing parenthesis", BT_GS1_128, "^b(10)", "", {104, 102, 17, 16}, "(10)"},
    };
    for (const auto &c : cases) {
        BarcodeItemSt item = Item(c.type);
        item.wNarrowWidth = 1;
        item.wBarHeight = 10;
        BYTE elements[BAR_ELEMENT_BYTES];
        std::string shown;
        // The return value is the number of symbol values, check and stop included.
        int n = DrwEncodeCode128(&item, (const BYTE *)c.data, (int)strlen(c.data), c.control, elements, &shown);
        std::vector<int> want = c.want;
        want.push_back(Mod103(c.want));
        want.push_back(106);
        ASSERT_EQ(n, (int)want.size()) << c.what;
        EXPECT_EQ(std::vector<int>(elements, elements + n), want) << c.what;
        // Cases with an empty shown string leave the readable text unchecked.
        if (*c.shown) {
            EXPECT_EQ(shown, c.shown) << c.what;
        }
        // With a 1-dot module each symbol value adds 11 dots, and 22 more are added on top.
        // Example: "^c1234" gives n = 5, so 77 dots.
        EXPECT_EQ(item.sWidth, 11 * (n + 2)) << c.what;
    }
}

// The preparation rewrites the buffer in place, adding code-set escapes, and returns the new
// length. Example: "(21)12345" becomes "(^c21)1234^B5": digit pairs go in set C, and the odd last
// digit switches to set B.
TEST(BarcodeEncode, Gs1Preparation)
{
    struct {
        const char *in, *want;
    } cases[] = {
        {"(21)12345", "(^c21)1234^B5"},
        {"(10)ABC", "^b(10)ABC"},
        {"(01)04912345678904(10)ABC123", "(^c01)04912345678904(10)^BABC123"},
        {"(10)AB(21)1234", "^b(10)AB(^C21)1234"},
    };
    for (const auto &c : cases) {
        // The buffer is GS1_PREPARE_BYTES long, the size the preparation works within.
        char buf[GS1_PREPARE_BYTES] = "";
        strcpy(buf, c.in);
        EXPECT_EQ(DrwPrepareGs1FnI(buf), (int)strlen(c.want)) << c.in;
        EXPECT_STREQ(buf, c.want) << c.in;
    }
    char big[GS1_PREPARE_BYTES] = "";
    // The zero initialiser leaves the last three bytes at zero, so the run of '1's stays
    // terminated. The escapes needed for that run no longer fit, so -1 comes back with the buffer
    // unchanged.
    memset(big, '1', GS1_PREPARE_BYTES - 3);
    EXPECT_EQ(DrwPrepareGs1FnI(big), -1) << "escapes that do not fit the buffer";
    EXPECT_EQ(strlen(big), (size_t)GS1_PREPARE_BYTES - 3) << "the data stays";
}

// Each pair must encode to the same elements. The second string of a pair differs only past the 20
// encoded positions, or in positions beyond that limit once a letter's two positions are counted.
TEST(BarcodeEncode, CustomerBarcodePositions)
{
    // Data beyond 20 positions is not encoded; a letter takes two.
    struct {
        const char *a, *b;
    } same[] = {
        {"12345678901234567890", "1234567890123456789012345"},
        {"1234567890123456789A", "1234567890123456789AB"},
        {"ABC", "A0B0C0"},
    };
    for (const auto &c : same) {
        BYTE ea[BAR_ELEMENT_BYTES], eb[BAR_ELEMENT_BYTES];
        // A 1-dot module with BCF_CHECK, so 23 elements come back whatever the data length.
        BarcodeItemSt item = Item(BT_POST, BCF_CHECK, 0, 1, 10);
        int na = DrwEncodePostal(&item, (const BYTE *)c.a, (int)strlen(c.a), ea);
        int nb = DrwEncodePostal(&item, (const BYTE *)c.b, (int)strlen(c.b), eb);
        ASSERT_EQ(na, 23) << c.a;
        if (strcmp(c.a, "ABC") != 0) {
            ASSERT_EQ(nb, na) << c.b;
            EXPECT_EQ(std::vector<BYTE>(ea, ea + na), std::vector<BYTE>(eb, eb + nb)) << c.b;
        } else {
            // A letter takes two elements, a CC1 element and a digit. The positions left over are
            // filled with CC4.
            EXPECT_EQ(ea[1], 11) << "A is CC1 and 0";
            EXPECT_EQ(ea[2], 0);
            EXPECT_EQ(ea[3], 11) << "B is CC1 and 1";
            EXPECT_EQ(ea[4], 1);
            EXPECT_EQ(ea[7], 14) << "CC4 fills";
        }
    }
}

// Bars and band at 12 dots/mm: module 3 dots (250 um), bars 150 dots.
TEST(BarcodeDraw, Ean13BandBelowAndAbove)
{
    // Density 120 is 12 dots/mm, so the 250 um module is 3 dots, the 12.5 mm bars are 150 dots,
    // and the 117-module symbol L is 351 dots.
    ContextScope scope(120, 1.0);
    const int m = 3, H = 150, L = 117 * m;
    // Direction 0, text below: long guards reach 6 modules into the band.
    MonoCanvas canvas(500, 300);
    BarcodeItemSt item = Item(BT_EAN13, BCF_CHECK | BCF_TEXT_BELOW, 0, 250, 125);
    // The drawer converts the anchor to dots in place, so sX and sY read back as 120.
    item.sX = item.sY = 100;   // 10 mm: 120 dots
    DataBuf data("490123456789");
    ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0);
    int x = 120, y = 120;
    EXPECT_EQ(item.sX, x);
    EXPECT_EQ(item.sY, y);
    EXPECT_EQ(item.sWidth, L);
    // G is the height of the text band, the part of the extent beyond the bars.
    int G = item.sHeight - H;
    EXPECT_GT(G, 4 + 10) << "a band of OCR-B digits";
    EXPECT_LT(G, 60);
    // The left guard's first bar at 11 modules; the first data bar (digit 9
    // in set A or B after the guard) stops at the bar height.
    EXPECT_TRUE(canvas.Ink(x + 11 * m, y + H + 6 * m - 1)) << "long guard";
    EXPECT_FALSE(canvas.Ink(x + 11 * m, y + H + 6 * m)) << "the guard ends 6 modules into the band";
    int dataBar = -1;
    // Between modules 14 and 21 at mid-height, just past the 3-module guard, the first inked
    // column is the first data bar.
    for (int px = x + 14 * m; px < x + 21 * m; px++)
        if (canvas.Ink(px, y + H / 2)) {
            dataBar = px;
            break;
        }
    ASSERT_GE(dataBar, 0);
    EXPECT_TRUE(canvas.Ink(dataBar, y + H - 1));
    EXPECT_FALSE(canvas.Ink(dataBar, y + H + 1)) << "data bars keep the bar height";
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.top, y);
    EXPECT_LE(ink.bottom, y + H + G);
    EXPECT_GT(ink.bottom, y + H + 6 * m) << "digits below the guards' reach";
    EXPECT_GE(ink.left, x) << "the first digit stands in the quiet zone";

    // Direction 1, text above: the band lies left of the bars.
    MonoCanvas turned(400, 600);
    BarcodeItemSt up = Item(BT_EAN13, BCF_CHECK | BCF_TEXT_ABOVE, 0, 250, 125);
    up.sX = 100, up.sY = 450;   // anchor (120, 540)
    up.wDirection = 1;
    DataBuf data2("490123456789");
    ASSERT_EQ(Draw(turned.dc(), &up, &data2), 0);
    EXPECT_EQ(up.sHeight, -L);
    EXPECT_EQ(up.sWidth, H + G);
    RECT box = turned.InkBox();
    EXPECT_GE(box.left, 120);
    EXPECT_EQ(box.right, 120 + H + G);
    EXPECT_LE(box.bottom, 540);
    EXPECT_GT(box.bottom, 540 - 11 * m) << "the first digit stands in the quiet zone";
    // Bars fill the far side; the band's first 4 dots stay white.
    EXPECT_TRUE(turned.Ink(120 + G + H - 1, 540 - 11 * m - 1)) << "the left guard's first bar";
    // The band's first 4 columns stay white along the whole symbol, the gap that the lower bound
    // of 4 + 10 on G allows for.
    for (int px = 120; px < 124; px++)
        for (int py = 540 - L; py < 540; py++) ASSERT_FALSE(turned.Ink(px, py)) << px << "," << py;
}

TEST(BarcodeDraw, BothTextFlagsDrawTheTextBelow)
{
    ContextScope scope(80, 1.0);
    // For both types, asking for the text above and below draws the same dots and extent as asking
    // for below only.
    for (BYTE type : {(BYTE)BT_CODE39, (BYTE)BT_EAN13}) {
        MonoCanvas below(400, 250), both(400, 250);
        BarcodeItemSt a = Item(type, BCF_CHECK | BCF_TEXT_BELOW), b = Item(type, BCF_CHECK | BCF_TEXT_BELOW | BCF_TEXT_ABOVE);
        a.sX = a.sY = b.sX = b.sY = 125;
        const char *digits = type == BT_CODE39 ? "AB12" : "490123456789";
        DataBuf da(digits), db(digits);
        ASSERT_EQ(Draw(below.dc(), &a, &da), 0);
        ASSERT_EQ(Draw(both.dc(), &b, &db), 0);
        EXPECT_EQ(b.sHeight, a.sHeight) << (int)type;
        RECT ra = below.InkBox(), rb = both.InkBox();
        EXPECT_TRUE(EqualRect(&ra, &rb)) << (int)type;
        EXPECT_EQ(both.InkCount(), below.InkCount()) << (int)type;
        // An anchor of 125 is 100 dots, so x 122 is the first bar after the quiet zone. This is
        // checked for Code 39 only.
        EXPECT_TRUE(both.Ink(100 + 11 * 2, 100 + 1) || type == BT_EAN13) << "bars from the anchor";
    }
}

// A preview at half size: the extent stays in dots at rate 1, bars and band
// land inside its half-size place.
TEST(BarcodeDraw, PreviewRateScalesBarsAndBand)
{
    // The first drawing is at rate 1; the second is at rate 0.5 inside the same scope, which
    // restores the rate afterwards.
    ContextScope full(80, 1.0);
    MonoCanvas one(400, 250);
    BarcodeItemSt a = Item(BT_CODE39, BCF_TEXT_BELOW);
    a.sX = a.sY = 125;
    DataBuf da("AB12");
    ASSERT_EQ(Draw(one.dc(), &a, &da), 0);
    SetDispRateFnV(0.5);
    MonoCanvas half(400, 250);
    BarcodeItemSt b = Item(BT_CODE39, BCF_TEXT_BELOW);
    b.sX = b.sY = 125;
    DataBuf db("AB12");
    ASSERT_EQ(Draw(half.dc(), &b, &db), 0);
    // The extent written back stays in dots at rate 1 whatever the display rate.
    EXPECT_EQ(b.sWidth, a.sWidth);
    EXPECT_EQ(b.sHeight, a.sHeight);
    // At half rate the 100-dot anchor lands at 50, and the ink must stay within half the full
    // extent.
    RECT r = half.InkBox();
    EXPECT_GE(r.left, 50);
    EXPECT_GE(r.top, 50);
    EXPECT_LE(r.right, 50 + a.sWidth / 2 + 1);
    EXPECT_LE(r.bottom, 50 + a.sHeight / 2 + 1);
    // Half of the 80-dot bars is 40, so ink below 92 can only be the band.
    EXPECT_GT(r.bottom, 50 + 40 + 2) << "the band is drawn below the half-size bars";
}

// The customer barcode has no text band, whatever the flags say.
TEST(BarcodeDraw, CustomerBarcodeHasNoBand)
{
    ContextScope scope(80, 1.0);
    MonoCanvas canvas(400, 200);
    // A 500 um module is 4 dots and the 4 mm height is 32 dots. The width is 23 elements of 6
    // modules each, 552 dots.
    BarcodeItemSt item = Item(BT_POST, BCF_CHECK | BCF_TEXT_BELOW, 0, 500, 40);
    item.sX = item.sY = 125;
    DataBuf data("1060071");
    ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0);
    EXPECT_EQ(item.sHeight, 32);
    EXPECT_EQ(item.sWidth, 6 * 4 * 23);
    // The ink ends exactly at the bar height: no band below, although BCF_TEXT_BELOW is set.
    EXPECT_EQ(canvas.InkBox().bottom, 100 + 32);
}

TEST(BarcodeDraw, ReverseIsWhiteOnBlack)
{
    ContextScope scope(80, 1.0);
    MonoCanvas canvas(400, 300);
    // Reverse paints the whole extent black and draws the bars and text in white.
    BarcodeItemSt item = Item(BT_CODE39, BCF_TEXT_BELOW | BCF_REVERSE);
    item.sX = item.sY = 125;   // 12.5 mm: 100 dots
    DataBuf data("AB12");
    ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0);
    int x = item.sX, y = item.sY, w = item.sWidth, h = item.sHeight;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 80);
    // The ink box matching the extent exactly shows that the black background covers the quiet
    // zones and the band.
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, x);
    EXPECT_EQ(ink.top, y);
    EXPECT_EQ(ink.right, x + w);
    EXPECT_EQ(ink.bottom, y + h);
    EXPECT_TRUE(canvas.Ink(x + 5, y + 5)) << "the quiet zone is black";
    // The start character's first bar (after the 10-module quiet zone and
    // its narrow space) is white.
    EXPECT_FALSE(canvas.Ink(x + 11 * 2, y + 40));
    int white = 0;
    // The rows from 84 dots down lie below the 80-dot bars, in the band. White dots there can only
    // be the reversed text.
    for (int py = y + 84; py < y + h; py++)
        for (int px = x; px < x + w; px++) white += !canvas.Ink(px, py);
    EXPECT_GT(white, 20) << "white text in the band";
}

TEST(BarcodeDraw, DataBarPictureAndFailures)
{
    ContextScope scope(80, 1.0);
    // The ZOL*.tmp files present before, to compare against when the test ends.
    std::vector<std::string> before = TempFiles();
    {
        MonoCanvas canvas(600, 300);
        BarcodeItemSt item = Item(BT_DATABAR);
        // The DataBar module comes from sDataBarParam1 in hundredths of a millimetre, not from
        // wNarrowWidth.
        item.sDataBarParam1 = 25;   // 0.25 mm: 2 dots
        item.sX = item.sY = 125;
        DataBuf data("0491234567890");
        BoxWatch watch;
        ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0);
        // A successful drawing shows no box.
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        // The omnidirectional form is 96 modules wide, 192 dots at 2 dots a module.
        EXPECT_EQ(item.sWidth, 96 * 2) << "96 modules";
        EXPECT_GE(item.sHeight, 33 * 2);
        RECT ink = canvas.InkBox();
        EXPECT_GE(ink.left, 100);
        EXPECT_LE(ink.left, 100 + 2);
        EXPECT_EQ(ink.top, 100);
    }
    struct {
        const char *what;
        const char *data;
        short module;
        // Each failure must show exactly one box, and the maker's result code must appear in its
        // text.
        const char *result;   // the maker's result in the box's text
    } failures[] = {
        {"a letter the maker refuses", "04912X4567890", 25, "-2)"},
        {"a module of 0 dots", "0491234567890", 0, "-4)"},
    };
    for (const auto &f : failures) {
        MonoCanvas canvas(600, 300);
        BarcodeItemSt item = Item(BT_DATABAR_STACKED);
        item.sDataBarParam1 = f.module;
        DataBuf data(f.data);
        BoxWatch watch;
        SetDrwLastError(0);
        EXPECT_EQ(Draw(canvas.dc(), &item, &data), -1) << f.what;
        EXPECT_EQ(GetErrorCodeFnUW(), QVERR_CODE_FAILED) << f.what;
        EXPECT_EQ(canvas.InkCount(), 0) << f.what;
        ASSERT_EQ(watch.seen.size(), 1u) << f.what << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(f.result), std::string::npos) << f.what << Describe(watch);
    }
    // Both the successful drawing and the failed ones must remove their temporary picture files.
    EXPECT_EQ(TempFiles(), before) << "no picture file is left behind";
}

// Every symbology in four directions, cut out with a white margin, for the
// outside check: bar_<name>_dir<d>.bmp and .data (what a decoder must read).
TEST(BarcodeDraw, SymbologiesForOutsideCheck)
{
    ContextScope scope(80, 1.0);
    // A fresh folder: the outside check judges this run's symbols only.
    std::string out = ProgramFolder() + "\\barcodes_out";
    // Earlier output is removed so that only this run's files are judged.
    RemoveTree(out);
    CreateDirectoryA(out.c_str(), nullptr);
    struct {
        const char *name;
        BYTE type;
        DWORD flags;
        const char *data;
        const char *reads;   // "": the text written back
    } cases[] = {
        {"ean13", BT_EAN13, BCF_CHECK, "490123456789", ""},
        {"ean13text", BT_EAN13, BCF_CHECK | BCF_TEXT_BELOW, "490123456789", ""},
        {"ean8", BT_EAN13, BCF_CHECK, "4901234", ""},
        {"ean8text", BT_EAN8, BCF_CHECK | BCF_TEXT_ABOVE, "1234567", ""},
        {"upcatext", BT_UPCA, BCF_CHECK | BCF_TEXT_ABOVE, "03600029145", ""},
        {"ean13price4", BT_EAN13_PRICE4, BCF_CHECK, "29012341234", ""},
        {"ean13price5", BT_EAN13_PRICE5, BCF_CHECK, "20123412345", ""},
        {"ean13inner", BT_EAN13_INNER_CD, BCF_CHECK, "12345678901", ""},
        {"itf", BT_ITF, BCF_CHECK, "1234567", ""},
        {"code39text", BT_CODE39, BCF_CHECK | BCF_TEXT_BELOW, "CODE-39 TEST", ""},
        {"nw7", BT_NW7, BCF_CHECK, "A40156B", ""},
        {"code128", BT_CODE128, 0, "Code 128 ^^ test", "Code 128 ^ test"},
        {"code128text", BT_CODE128, BCF_TEXT_BELOW, "^c123456^BAB", "123456AB"},
        {"code128seta", BT_CODE128, 0, "^aABC^Sd", "ABCd"},
        {"gs1128text", BT_GS1_128, BCF_TEXT_BELOW, "(01)04912345678904(10)ABC123", "(01)04912345678904(10)ABC123"},
        // FNC1 after a variable-length identifier that another follows.
        {"gs1128sep", BT_GS1_128, 0, "(10)ABC123^1(21)XYZ789", "(10)ABC123^1(21)XYZ789"},
        {"gs1128lot", BT_GS1_128, 0, "(01)04912345678904(17)261215(10)LOT7^1(21)S42",
         "(01)04912345678904(17)261215(10)LOT7^1(21)S42"},
        {"matrix2of5", BT_MATRIX2OF5, 0, "12345670", ""},
        {"postal", BT_POST, BCF_CHECK, "1060071-2-3A12", "1060071-2-3A12"},
    };
    for (const auto &c : cases) {
        for (WORD dir = 0; dir < 4; dir++) {
            MonoCanvas canvas(1300, 1300);
            // The postal code gets a 500 um module; the others get 250 um and 15 mm bars.
            BarcodeItemSt item = Item(c.type, c.flags, 0, c.type == BT_POST ? 500 : 250, 150);
            item.wDirection = dir;
            item.sX = item.sY = 813;   // 650 dots: room on every side
            DataBuf data(c.data);
            ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0) << c.name << " " << dir;
            std::string base = out + "\\bar_" + c.name + "_dir" + std::to_string(dir);
            // The cut-out bitmap holds exactly the item's extent inside the margin, in the
            // direction it was drawn.
            ASSERT_TRUE(SaveDrawnItem(canvas, item, base + ".bmp")) << c.name;
            // The .data file holds what a decoder must read: the given string where the escapes or
            // control bytes differ from the readable text, otherwise the buffer after drawing,
            // with the check characters written back.
            ASSERT_TRUE(WriteBytes(base + ".data", *c.reads ? std::string(c.reads) : data.text())) << c.name;
        }
    }
}

// The six GS1 DataBar codes in four directions, cut out with a white margin,
// for the outside check: item_<form>_80_dir<d>.bmp with the item number
// (GTIN-14) in .data, or for the expanded form its element string in .data
// and the item's data in .hri.
TEST(BarcodeDraw, DataBarFormsForOutsideCheck)
{
    ContextScope scope(80, 1.0);
    // A fresh folder: the outside check judges this run's items only.
    std::string out = ProgramFolder() + "\\databar_out";
    RemoveTree(out);
    CreateDirectoryA(out.c_str(), nullptr);
    struct {
        const char *form;
        BYTE type;
        const char *data;
        int modulesWide;
    } cases[] = {
        {"omni", BT_DATABAR, "(01)04912345678904", 96},
        {"truncated", BT_DATABAR_ALT, "04912345678904", 96},
        {"stacked", BT_DATABAR_STACKED, "0491234567890", 50},
        {"stackedomni", BT_DATABAR_STACKED_OMNI, "(01)0491234567890", 50},
        {"limited", BT_DATABAR_LIMITED, "(01)14912345678901", 79},
        {"expanded", BT_DATABAR_EXPANDED, "(01)04912345678904(10)ABC123", 0},
    };
    for (const auto &c : cases) {
        for (WORD dir = 0; dir < 4; dir++) {
            MonoCanvas canvas(1200, 1200);
            BarcodeItemSt item = Item(c.type);
            item.sDataBarParam1 = 25;   // 0.25 mm: 2 dots
            item.wDirection = dir;
            item.sX = item.sY = 750;    // 600 dots
            DataBuf data(c.data);
            ASSERT_EQ(Draw(canvas.dc(), &item, &data), 0) << c.form << " " << dir;
            // DataBar data, check digits and parentheses included, must come back unchanged.
            EXPECT_EQ(data.text(), c.data) << "DataBar data is written back as it was";
            // The extent along the symbol is taken from whichever side the direction puts it on.
            // The expanded form's width is not fixed, so it is left unchecked.
            int along = dir & 1 ? abs(item.sHeight) : abs(item.sWidth);
            if (c.modulesWide) {
                EXPECT_EQ(along, 2 * c.modulesWide) << c.form << " " << dir;
            }
            std::string base = out + "\\item_" + c.form + "_80_dir" + std::to_string(dir);
            ASSERT_TRUE(SaveDrawnItem(canvas, item, base + ".bmp")) << c.form;
            if (c.type == BT_DATABAR_EXPANDED) {
                // For the expanded form the element string has the parentheses removed, and the
                // item's data, parentheses included, goes to .hri.
                ASSERT_TRUE(WriteBytes(base + ".data", "010491234567890410ABC123"));
                ASSERT_TRUE(WriteBytes(base + ".hri", c.data));
            } else {
                ASSERT_TRUE(WriteBytes(base + ".data", c.type == BT_DATABAR_LIMITED ? "14912345678901" : "04912345678904"));
            }
        }
    }
}

// A label's items go one after another onto one canvas: bars drawn after a
// white text item look the same as bars drawn on a fresh canvas, whatever
// colours the text left on the context, at full size and in a preview.
TEST(BarcodeMeasure, BarsAfterWhiteTextAreTheSame)
{
    // Density and rate are set directly, with no ContextScope, for each rate in turn.
    for (double rate : {1.0, 0.5}) {
        SetHeadDpmFnV(80);
        SetDispRateFnV(rate);
        // Type 0 with "ABC" data, drawn once on a fresh canvas and once after the white text item.
        BarcodeItemSt item = Item(0);
        item.sX = 100;
        item.sY = 100;
        MonoCanvas alone(300, 300);
        DataBuf data("ABC");
        ASSERT_EQ(Draw(alone.dc(), &item, &data), 0) << rate;

        MonoCanvas label(300, 300);
        TextItemSt white = WhiteTextItem();
        // The white item leaves white as the context's text colour. The bars drawn next must not
        // take that colour.
        ASSERT_EQ(DrawStringFnSW(label.dc(), &white, "ABC", 0, 0), 0) << rate;
        item = Item(0);
        item.sX = 100;
        item.sY = 100;
        DataBuf again("ABC");
        ASSERT_EQ(Draw(label.dc(), &item, &again), 0) << rate;
        EXPECT_GT(alone.InkCount(), 100) << rate;
        int differ = 0;
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 300; x++) differ += alone.Ink(x, y) != label.Ink(x, y);
        EXPECT_EQ(differ, 0) << "at rate " << rate;
    }
    // The rate goes back to 1 so that later tests start at full size.
    SetDispRateFnV(1.0);
}
