// GS1 DataBar items: the makers of Rss.dll called directly, and the items
// drawn through DrawBarcodeFnSW with the pictures they make. Symbols are
// left in rss_out for the decoders run after the test program
// (check_databar.py).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "drwtest.h"
#include "canvas.h"
#include "barcodes/barcode.h"
#include "boxwatch.h"
#include "rss.h"
#include "testutil.h"

namespace {

// The shared signature of the DataBar makers: item, output picture path, picture kind, data. Each
// returns 0 or an RSS_ code.
typedef short(WINAPI *Maker)(BarcodeItemSt *, const char *, short, const char *);

struct Form {
    const char *name;
    BYTE type;
    Maker maker;
    int modulesWide, modulesHigh;  // at the least row height
    int lightEnds;                 // light modules at the two ends together
};
// Module counts per form at the least row height. The picture size tests multiply these by the
// module width in dots, e.g. omni at 2 dots is 192 by 66.
const Form kForms[] = {
    {"omni", BT_DATABAR, RSS14FnSW, 96, 33, 2},
    {"stacked", BT_DATABAR_STACKED, RSS14SFnSW, 50, 5 + 1 + 7, 2},
    {"stackedomni", BT_DATABAR_STACKED_OMNI, RSS14SOFnSW, 50, 33 + 3 + 33, 2},
    // 2 characters of 26 modules, a check character of 18, guards and five
    // light modules after the right guard
    {"limited", BT_DATABAR_LIMITED, RSSLimFnSW, 2 + 26 + 18 + 26 + 2 + 5, 10, 6},
    // 5 characters (4 of data holding the compressed item number, 1 check)
    // of 17 modules, 3 finders of 15, guards
    {"expanded", BT_DATABAR_EXPANDED, RSSExpFnSW, 5 * 17 + 3 * 15 + 4, 34, 2},
};

// Creates the output folder on each call; an existing folder is left as it is. Returns the path,
// so every test can write into it.
std::string OutFolder()
{
    std::string dir = ProgramFolder() + "\\rss_out";
    CreateDirectoryA(dir.c_str(), NULL);
    return dir;
}

// The temporary files of the utility library present now.
std::vector<std::string> TempFiles()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    // The temporary path may or may not end in a separator, so the pattern is tried with a
    // backslash first and then without.
    HANDLE h = FindFirstFileA((std::string(GetTempPathFnPUB()) + "\\ZOL*.tmp").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) h = FindFirstFileA((std::string(GetTempPathFnPUB()) + "ZOL*.tmp").c_str(), &fd);
    // No match gives an empty list, so "no files before and none after" still compares equal.
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// A missing string (LoadStringA returning 0) gives an empty string, not leftover buffer bytes.
std::string ResString(UINT id)
{
    char buf[1024];
    int n = LoadStringA(GetLibResInstance(), id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

// Anchors the item at 300, 300 with the module width given in hundredths of a millimetre, e.g. 25
// for 0.25 mm. The data length is set to 1 and the remaining fields are left zero.
BarcodeItemSt DataBarItem(BYTE type, WORD dir, short moduleHundredths)
{
    BarcodeItemSt item = {};
    item.sX = 300;
    item.sY = 300;
    item.bBarcodeType = type;
    item.wDirection = dir;
    item.sDataBarParam1 = moduleHundredths;
    item.wDataLength = 1;
    return item;
}

// The variable is passed by address, so the draw call receives a pointer to the value 8, not the
// value itself.
short DrawDataBar(Canvas &c, BarcodeItemSt &item, const char *text)
{
    WORD printer = 8;
    return DrawBarcodeFnSW(c.dc(), &item, (const BYTE *)"1", "", &printer, text);
}

// Width and height of a BMP file's picture.
bool BmpSize(const std::string &path, int *w, int *h)
{
    std::string bytes;
    // Files under 62 bytes are refused before the header fields are read. Width and height are
    // taken as stored, at offsets 18 and 22 of the BMP headers.
    if (!ReadBytes(path, &bytes) || bytes.size() < 62) return false;
    *w = *(const INT32 *)(bytes.data() + 18);
    *h = *(const INT32 *)(bytes.data() + 22);
    // A picture only counts when it has the BM signature and one bit per pixel, the value at
    // offset 28.
    return bytes[0] == 'B' && bytes[1] == 'M' && *(const WORD *)(bytes.data() + 28) == 1;
}

// The check digit of an item number's first 13 digits.
char ItemCheckDigit(const char *digits)
{
    // Weights run 3, 1, 3, … from the first digit. For "0491234567890" the sum is 116, and (10 -
    // 6) % 10 gives '4', matching "04912345678904".
    int sum = 0;
    for (int i = 0; i < 13; i++) sum += (digits[i] - '0') * (i % 2 ? 1 : 3);
    return (char)('0' + (10 - sum % 10) % 10);
}

}  // namespace

// Non-expanded forms receive the 13 digits without the check digit, and the limited case with only
// 13 characters is refused. Expanded data loses its parentheses and gains GS only after
// variable-length values that are followed by another field.
TEST(DataBarPreparation, DataHandedToTheMakers)
{
    struct Case { const char *what; BYTE type; const char *text; bool ok; std::string want; } cases[] = {
        {"item number: its 13 digits without the check digit", BT_DATABAR, "(01)04912345678904", true,
         "0491234567890"},
        {"stacked: the same rule", BT_DATABAR_STACKED, "04912345678904", true, "0491234567890"},
        {"fewer than 14 characters reach before the data", BT_DATABAR_LIMITED, "0491234567890", false, ""},
        {"expanded: parentheses go", BT_DATABAR_EXPANDED, "(01)04912345678904(17)201231", true,
         "010491234567890417201231"},
        {"a variable-length value ends with GS before the next identifier", BT_DATABAR_EXPANDED,
         "(10)AB-12(17)201231", true, "10AB-12\x1d" "17201231"},
        {"no GS after the last field", BT_DATABAR_EXPANDED, "(17)201231(21)A/B", true, "17201231" "21A/B"},
        {"letters and digits without parentheses", BT_DATABAR_EXPANDED, "0104912345678904", true,
         "0104912345678904"},
        {"a fixed-length value of the wrong length", BT_DATABAR_EXPANDED, "(01)049123(17)201231", false, ""},
        {"a character no element string holds", BT_DATABAR_EXPANDED, "(10)AB#1", false, ""},
        {"other characters without identifiers", BT_DATABAR_EXPANDED, "AB-12", false, ""},
        {"an identifier that is not digits", BT_DATABAR_EXPANDED, "(1A)ABC", false, ""},
    };
    for (const Case &k : cases) {
        std::string out;
        EXPECT_EQ(PrepareDataBarData(k.type, k.text, &out), k.ok) << k.what;
        // The output is checked only for accepted data; a refusal leaves no expected string.
        if (k.ok) {
            EXPECT_EQ(out, k.want) << k.what;
        }
    }
}

TEST(DataBarMaker, PictureFileOfEachForm)
{
    std::string dir = OutFolder();
    for (const Form &f : kForms)
        for (short module : {2, 3}) {
            // The expanded form takes element strings, not a bare 13-digit item number, so it is
            // tested separately below.
            if (f.type == BT_DATABAR_EXPANDED) continue;
            BarcodeItemSt item = {};
            item.bBarcodeType = 0;  // not read: each maker makes its own form
            item.sDataBarParam1 = module;
            std::string path = dir + "\\maker_" + f.name + "_" + std::to_string(module) + ".bmp";
            // Kind 1 is the picture kind the makers accept; the Errors test shows kind 2 failing.
            // The .data file beside each picture holds the 14 digits with their check digit for
            // the decoders.
            ASSERT_EQ(f.maker(&item, path.c_str(), 1, "0491234567890"), 0) << f.name;
            int w = 0, h = 0;
            ASSERT_TRUE(BmpSize(path, &w, &h)) << f.name;
            EXPECT_EQ(w, f.modulesWide * module) << f.name;
            EXPECT_EQ(h, f.modulesHigh * module) << f.name;
            ASSERT_TRUE(WriteBytes(dir + "\\maker_" + f.name + "_" + std::to_string(module) + ".data",
                                   "04912345678904"));
        }

    // Item numbers at the ends of the values, at the edges of the limited
    // form's character groups, and with each finder of the stacked
    // omnidirectional form's right half, for the comparison with zint.
    const char *const numbers[] = {
        "0000000000000", "1999999999999", "9999999999999", "0000000183063", "0000000183064",
        "0000001996939", "0402642570133", "1413240123456", "8858827685955", "7598773529474",
        "1403783840116", "2745618361697", "3393848494209", "5555555555555", "0123456789012",
    };
    for (const Form &f : kForms) {
        if (f.type == BT_DATABAR_EXPANDED) continue;
        int n = 0;
        for (const char *number : numbers) {
            // The limited form refuses item numbers whose first digit is above 1 (RSS_OUT_OF_RANGE
            // in Errors), so those are skipped. n counts only the files written, so each form's
            // names run without gaps.
            if (f.type == BT_DATABAR_LIMITED && number[0] > '1') continue;
            BarcodeItemSt item = {};
            item.sDataBarParam1 = 2;
            std::string base = dir + "\\maker_" + f.name + "_2_" + std::to_string(n++);
            ASSERT_EQ(f.maker(&item, (base + ".bmp").c_str(), 1, number), 0) << f.name << " " << number;
            std::string gtin = number;
            gtin += ItemCheckDigit(number);
            ASSERT_TRUE(WriteBytes(base + ".data", gtin));
        }
    }

    // A row height above the least grows the rows of bars, not the
    // separators; the stacked form keeps its rows.
    BarcodeItemSt item = {};
    item.sDataBarParam1 = 2;
    // The row height here is in dots: omni becomes 100 tall. Stacked omnidirectional has two such
    // rows plus a 3-module separator, 100 + 6 + 100. Stacked keeps its fixed 13 modules, 26 dots.
    item.sDataBarParam2 = 100;
    std::string path = dir + "\\maker_tall.bmp";
    int w = 0, h = 0;
    ASSERT_EQ(RSS14FnSW(&item, path.c_str(), 1, "0000000000000"), 0);
    ASSERT_TRUE(BmpSize(path, &w, &h));
    EXPECT_EQ(h, 100);
    ASSERT_EQ(RSS14SOFnSW(&item, path.c_str(), 1, "0000000000000"), 0);
    ASSERT_TRUE(BmpSize(path, &w, &h));
    EXPECT_EQ(h, 100 + 3 * 2 + 100);
    ASSERT_EQ(RSS14SFnSW(&item, path.c_str(), 1, "0000000000000"), 0);
    ASSERT_TRUE(BmpSize(path, &w, &h));
    EXPECT_EQ(h, 13 * 2);
    // All three calls reuse one path, so a single delete removes the picture.
    DeleteFileA(path.c_str());
}

// The labeller's forms of the same data make the same picture: 14 digits
// ending in their check digit, either after "(01)", and for the expanded
// form identifiers in parentheses. Code 16 in the item makes the truncated
// form, written for the comparison with zint.
TEST(DataBarMaker, LabellerDataAndTruncatedForm)
{
    std::string dir = OutFolder();
    // Returns the picture's bytes, or "refused N" when the maker fails or the file cannot be read.
    // Mismatches then show the failure code instead of comparing empty strings.
    auto picture = [&](Maker maker, BYTE type, const char *data) {
        BarcodeItemSt item = {};
        item.bBarcodeType = type;
        item.sDataBarParam1 = 2;
        std::string path = dir + "\\maker_same.bmp", bytes;
        short r = maker(&item, path.c_str(), 1, data);
        if (r != 0 || !ReadBytes(path, &bytes)) bytes = "refused " + std::to_string(r);
        DeleteFileA(path.c_str());
        return bytes;
    };
    for (const Form &f : kForms) {
        if (f.type == BT_DATABAR_EXPANDED) continue;
        std::string want = picture(f.maker, 0, "0491234567890");
        // Guards against a refusal as the reference, since every other data form would then pass
        // by being refused the same way.
        ASSERT_NE(want.compare(0, 7, "refused"), 0) << f.name << ": " << want.substr(0, 12);
        for (const char *data : {"04912345678904", "(01)0491234567890", "(01)04912345678904"})
            EXPECT_EQ(picture(f.maker, 0, data), want) << f.name << " " << data;
    }
    // Each pair gives the same element strings with parentheses and raw, with GS after the
    // variable-length value that is followed by another field; both pictures must be byte for byte
    // equal.
    struct { const char *raw, *parenthesised; } expanded[] = {
        {"0104912345678904" "10ABC", "(01)04912345678904(10)ABC"},
        {"10AB\x1d" "21X", "(10)AB(21)X"},
    };
    for (const auto &e : expanded)
        EXPECT_EQ(picture(RSSExpFnSW, 20, e.parenthesised), picture(RSSExpFnSW, 20, e.raw)) << e.parenthesised;

    for (short module : {2, 3}) {
        BarcodeItemSt item = {};
        item.bBarcodeType = 16;
        item.sDataBarParam1 = module;
        std::string base = dir + "\\maker_truncated_" + std::to_string(module);
        ASSERT_EQ(RSS14FnSW(&item, (base + ".bmp").c_str(), 1, "(01)04912345678904"), 0);
        int w = 0, h = 0;
        ASSERT_TRUE(BmpSize(base + ".bmp", &w, &h));
        EXPECT_EQ(w, 96 * module);
        // The truncated form is always 13 modules tall at the least row, e.g. 26 dots for a 2-dot
        // module, against 33 modules for omni.
        EXPECT_EQ(h, 13 * module) << "the truncated form's least row";
        ASSERT_TRUE(WriteBytes(base + ".data", "04912345678904"));
        // A row height of 40 dots replaces the least row, and this time the 13-digit form of the
        // data is used.
        item.sDataBarParam2 = 40;
        ASSERT_EQ(RSS14FnSW(&item, (base + "_tall.bmp").c_str(), 1, "0491234567890"), 0);
        ASSERT_TRUE(BmpSize(base + "_tall.bmp", &w, &h));
        EXPECT_EQ(h, 40) << "a taller row";
        DeleteFileA((base + "_tall.bmp").c_str());
    }
}

// The expanded form stacked by its segments per row: every row count and
// the short last rows, left for a module-by-module comparison with zint.
// Settings other than an even 2-22 make one row.
TEST(DataBarMaker, ExpandedSegmentsPerRow)
{
    std::string dir = OutFolder();
    struct Case { WORD segments; const char *data; int rows; } cases[] = {
        {2, "10ABCDEFGHIJKLMNOP", 6}, {4, "10ABCDEFGHIJKLMNOP", 3}, {6, "10ABCDEFGHIJKLMNOP", 2},
        {8, "10ABCDEFGHIJKLMNOP", 2}, {4, "21abcdefghijklmnopqrs", 4}, {12, "10abcdefghijklmnopqrst", 2},
        {22, "10ABCDEFGHIJKLMNOP", 1}, {3, "10ABCDEFGHIJKLMNOP", 1}, {24, "10ABCDEFGHIJKLMNOP", 1},
        {0, "10ABCDEFGHIJKLMNOP", 1},
    };
    for (const auto &k : cases) {
        BarcodeItemSt item = {};
        item.sDataBarParam1 = 2;
        item.wDataBarSegments = k.segments;
        std::string name = "maker_expandedstacked_" + std::to_string(k.segments) + "_" + std::string(k.data, 2);
        std::string path = dir + "\\" + name + ".bmp";
        ASSERT_EQ(RSSExpFnSW(&item, path.c_str(), 1, k.data), 0) << name;
        int w = 0, h = 0;
        ASSERT_TRUE(BmpSize(path, &w, &h)) << name;
        // Each row is 34 modules and the rows are separated by 3-module bands, all at 2 dots per
        // module. With 3 rows: (102 + 6) × 2 = 216.
        EXPECT_EQ(h, (34 * k.rows + 3 * (k.rows - 1)) * 2) << name;
        // zint's columns are pairs of segments; one row is its plain form.
        std::string zint = k.rows == 1 ? "31" : "81 " + std::to_string(k.segments / 2);
        ASSERT_TRUE(WriteBytes(dir + "\\" + name + ".zint",
                               zint + "\n[" + std::string(k.data, 2) + "]" + std::string(k.data + 2)))
            << name;
    }
}

// Element strings of every encodation of the expanded form: the item
// number compressed with a weight, a date or an amount where the data
// allows it, general-purpose data after it, and the data characters each
// needs in one row. The pictures are left for a module-by-module
// comparison with zint.
TEST(DataBarMaker, ExpandedEncodations)
{
    std::string dir = OutFolder();
    struct Case { const char *name, *data, *zint; WORD segments; int dataChars; } cases[] = {
        // General purpose: from ISO/IEC 646 mode to numeric where four
        // digits (a GS counted as one) come first in what alphanumeric mode
        // would take, to alphanumeric before the data's last five
        // characters; the last single digit short or with a GS.
        {"isotonumeric", "91x1234ABCDEFz", "[91]x1234ABCDEFz", 0, 9},
        {"isotonumericgs", "91x9\x1d" "10Z", "[91]x9[10]Z", 0, 5},
        {"isotoalpha", "91x12ABC", "[91]x12ABC", 0, 6},
        {"lastdigitshort", "101234567890123", "[10]1234567890123", 0, 5},
        {"lastdigitwithgs", "1012345", "[10]12345", 0, 3},
        {"itemalone", "0100012345678905", "[01]00012345678905", 0, 4},
        {"itemthenmodes", "010491234567890410AB-12\x1d" "21x/y", "[01]04912345678904[10]AB-12[21]x/y", 0, 11},
        {"itemnotnine", "01123456789012313103012233", "[01]12345678901231[3103]012233", 0, 7},
        {"kilograms", "01988987654321063103012233", "[01]98898765432106[3103]012233", 0, 5},
        {"kilogramsmost", "01988987654321063103032767", "[01]98898765432106[3103]032767", 0, 5},
        {"pounds2", "01988987654321063202009999", "[01]98898765432106[3202]009999", 0, 5},
        {"pounds3", "01988987654321063203022767", "[01]98898765432106[3203]022767", 0, 5},
        {"kilogramsnodate", "01988987654321063103032768", "[01]98898765432106[3103]032768", 0, 7},
        {"poundsnodate", "01988987654321063202010000", "[01]98898765432106[3202]010000", 0, 7},
        {"weight11", "0198898765432106310200175011201231", "[01]98898765432106[3102]001750[11]201231", 0, 7},
        {"weight13", "0198898765432106310000000013000100", "[01]98898765432106[3100]000000[13]000100", 0, 7},
        {"weight15", "0198898765432106320101234515251130", "[01]98898765432106[3201]012345[15]251130", 0, 7},
        {"weight17", "0198898765432106320509999917991231", "[01]98898765432106[3205]099999[17]991231", 0, 7},
        {"weightheavy", "0198898765432106310310000017201231", "[01]98898765432106[3103]100000[17]201231", 0, 10},
        {"amount", "019889876543210639221234", "[01]98898765432106[3922]1234", 0, 6},
        {"amountlongest", "01988987654321063920123456789012345", "[01]98898765432106[3920]123456789012345", 0, 9},
        {"amountthen", "0198898765432106392199\x1d" "10AB", "[01]98898765432106[3921]99[10]AB", 0, 8},
        {"currency", "01988987654321063932978123", "[01]98898765432106[3932]978123", 0, 6},
        {"currencythen", "019889876543210639339780011\x1d" "21x", "[01]98898765432106[3933]9780011[21]x", 0, 9},
        {"weightstacked", "0198898765432106310200175011201231", "[01]98898765432106[3102]001750[11]201231", 2, 0},
        // Stacked, the last row needs another character: the last digit no
        // longer takes its short form.
        {"amountstacked", "019579988552763139207320340967553", "[01]95799885527631[3920]7320340967553", 8, 0},
        {"currencystacked", "01988987654321063932978123\x1d" "21ABCDEFGHIJ", "[01]98898765432106[3932]978123[21]ABCDEFGHIJ", 4, 0},
    };
    for (const auto &k : cases) {
        BarcodeItemSt item = {};
        item.sDataBarParam1 = 2;
        item.wDataBarSegments = k.segments;
        std::string name = std::string("maker_expandedmethod_") + k.name;
        std::string path = dir + "\\" + name + ".bmp";
        ASSERT_EQ(RSSExpFnSW(&item, path.c_str(), 1, k.data), 0) << k.name;
        if (k.dataChars) {
            // Characters of 17 modules, a finder of 15 for each pair, guards.
            int chars = k.dataChars + 1, w = 0, h = 0;
            ASSERT_TRUE(BmpSize(path, &w, &h)) << k.name;
            EXPECT_EQ(w, (chars * 17 + (chars + 1) / 2 * 15 + 4) * 2) << k.name;
        }
        // Stacked cases give zint the column count, half the segments, and plain cases the one-row
        // symbology; dataChars 0 skips the width check for the stacked ones.
        std::string zint = k.segments ? "81 " + std::to_string(k.segments / 2) : "31";
        ASSERT_TRUE(WriteBytes(dir + "\\" + name + ".zint", zint + "\n" + k.zint)) << k.name;
    }
}

TEST(DataBarMaker, Errors)
{
    std::string dir = OutFolder();
    std::string good = dir + "\\maker_error.bmp";
    std::string nowhere = dir + "\\no such folder\\x.bmp";
    // Row height 32000 is accepted for the one-row omni form but refused for stacked
    // omnidirectional, whose two rows and separator would make 64006 dots. The two expanded cases
    // at the end differ by two digits, which push the data past 21 data characters.
    struct Case { const char *what; Maker maker; short module, rowHeight; const char *path; short kind; const char *data; short want; } cases[] = {
        {"12 digits", RSS14FnSW, 2, 0, good.c_str(), 1, "049123456789", RSS_BAD_DATA},
        {"14 digits with a wrong check digit", RSS14SFnSW, 2, 0, good.c_str(), 1, "04912345678905", RSS_BAD_DATA},
        {"(01) and 14 digits with a wrong check digit", RSS14FnSW, 2, 0, good.c_str(), 1, "(01)04912345678905",
         RSS_BAD_DATA},
        {"another identifier before the item number", RSSLimFnSW, 2, 0, good.c_str(), 1, "(02)0491234567890",
         RSS_BAD_DATA},
        {"15 digits", RSS14FnSW, 2, 0, good.c_str(), 1, "049123456789040", RSS_BAD_DATA},
        {"expanded: identifiers in parentheses of a wrong length", RSSExpFnSW, 2, 0, good.c_str(), 1,
         "(01)0491234567890", RSS_BAD_DATA},
        {"a letter", RSS14SOFnSW, 2, 0, good.c_str(), 1, "049123456789X", RSS_BAD_DATA},
        {"limited indicator 2", RSSLimFnSW, 2, 0, good.c_str(), 1, "2491234567890", RSS_OUT_OF_RANGE},
        {"module width 0", RSS14FnSW, 0, 0, good.c_str(), 1, "0491234567890", RSS_BAD_SIZE},
        {"module width too wide", RSS14FnSW, RSS_MAX_MODULE + 1, 0, good.c_str(), 1, "0491234567890", RSS_BAD_SIZE},
        {"negative row height", RSS14FnSW, 2, -1, good.c_str(), 1, "0491234567890", RSS_BAD_SIZE},
        {"picture beyond 16-bit sizes", RSS14FnSW, 2, 32000, good.c_str(), 1, "0491234567890", 0},
        {"tall stacked omnidirectional", RSS14SOFnSW, 2, 32000, good.c_str(), 1, "0491234567890", RSS_BAD_SIZE},
        {"folder missing", RSS14FnSW, 2, 0, nowhere.c_str(), 1, "0491234567890", RSS_NOT_WRITTEN},
        {"another picture kind", RSS14FnSW, 2, 0, good.c_str(), 2, "0491234567890", RSS_FAILED},
        {"expanded beyond 21 data characters", RSSExpFnSW, 2, 0, good.c_str(), 1,
         "10123456789012345678901234567890123456789012345678901234567890123456789012", RSS_OUT_OF_RANGE},
        {"expanded: a character outside ISO/IEC 646", RSSExpFnSW, 2, 0, good.c_str(), 1, "10AB\x7f", RSS_BAD_DATA},
        {"expanded: nothing", RSSExpFnSW, 2, 0, good.c_str(), 1, "", RSS_BAD_DATA},
        {"expanded: an item number whose check digit is wrong", RSSExpFnSW, 2, 0, good.c_str(), 1,
         "01988987654321073103012233", RSS_BAD_DATA},
        {"expanded: an item number of 12 digits", RSSExpFnSW, 2, 0, good.c_str(), 1, "01988987654321", RSS_BAD_DATA},
        {"expanded: an item number and digits filling 21 data characters", RSSExpFnSW, 2, 0, good.c_str(), 1,
         "010001234567890510" "11111111111111111111111111111111111111111111111111111111", 0},
        {"expanded: two digits more", RSSExpFnSW, 2, 0, good.c_str(), 1,
         "010001234567890510" "1111111111111111111111111111111111111111111111111111111111", RSS_OUT_OF_RANGE},
    };
    for (const Case &k : cases) {
        BarcodeItemSt item = {};
        item.sDataBarParam1 = k.module;
        // A fresh zeroed item per case keeps one case's module and row height from leaking into
        // the next.
        item.sDataBarParam2 = k.rowHeight;
        EXPECT_EQ(k.maker(&item, k.path, k.kind, k.data), k.want) << k.what;
    }
    DeleteFileA(good.c_str());
}

TEST(DataBarItem, EveryFormInFourDirectionsAtBothDensities)
{
    // The display rate is fixed at 1.0 for the whole test, so item positions convert only by
    // density.
    RateScope r(1.0);
    std::string dir = OutFolder();
    for (WORD density : {80, 120})
        for (const Form &f : kForms)
            for (WORD d = 0; d < 4; d++) {
                DensityScope ds(density);
                Canvas c(1400, 1400);
                // 25 hundredths of a millimetre is 2 dots at density 80 and 3 at 120. The anchor
                // of 700 tenths of a millimetre (70 mm) becomes 560 or 840 dots.
                BarcodeItemSt item = DataBarItem(f.type, d, 25);
                item.sX = item.sY = 700;
                // 1000 hundredths, 10 mm, becomes 80 or 120 dots. Forms with fixed rows ignore it.
                item.sDataBarParam2 = 1000;  // 10 mm rows where the form lets them grow
                std::string what = std::string(f.name) + " density " + std::to_string(density) + " dir " +
                                   std::to_string(d);
                ASSERT_EQ(DrawDataBar(c, item, "(01)04912345678904"), 0) << what;
                int module = density == 80 ? 2 : 3;  // 0.25 mm
                int rowDots = density == 80 ? 80 : 120;
                // The draw writes the module width and row height back into the item in dots; the
                // asserts read them back from there.
                EXPECT_EQ(item.sDataBarParam1, module) << what;
                EXPECT_EQ(item.sDataBarParam2, rowDots) << what;
                int along = f.modulesWide * module;
                // One-row forms are as tall as the row. Stacked is a fixed 13 modules. Stacked
                // omnidirectional is two rows and a 3-module separator, e.g. 160 + 6 = 166 dots at
                // density 80.
                int across = f.type == BT_DATABAR || f.type == BT_DATABAR_EXPANDED || f.type == BT_DATABAR_LIMITED ? rowDots
                             : f.type == BT_DATABAR_STACKED ? 13 * module : 2 * rowDots + 3 * module;
                // Directions 1 and 3 turn the symbol a quarter, so width and height swap.
                int w = (d == 1 || d == 3) ? across : along, h = (d == 1 || d == 3) ? along : across;
                int ax = density == 80 ? 560 : 840;
                EXPECT_EQ(item.sX, ax) << what;
                EXPECT_EQ(item.sY, ax) << what;
                // The extent is signed from the anchor: directions 2 and 3 reach left (negative
                // width), and directions 1 and 2 reach up (negative height).
                EXPECT_EQ(item.sWidth, d == 2 || d == 3 ? -w : w) << what;
                EXPECT_EQ(item.sHeight, d == 1 || d == 2 ? -h : h) << what;
                // The symbol lies in the rectangle of the extent; only a light
                // guard module at either end may be left without ink.
                RECT ink = c.InkBox();
                // Builds the extent's rectangle from the anchor and those signs; the ink box must
                // lie inside it.
                int left = d == 2 || d == 3 ? ax - w : ax, top = d == 1 || d == 2 ? ax - h : ax;
                EXPECT_GE(ink.left, left) << what;
                EXPECT_GE(ink.top, top) << what;
                EXPECT_LE(ink.right, left + w) << what;
                EXPECT_LE(ink.bottom, top + h) << what;
                // Only the side running along the bars may fall short of the extent, by the form's
                // light end modules, e.g. 6 modules (12 dots) for limited at density 80.
                EXPECT_GE(ink.right - ink.left, w - ((d == 1 || d == 3) ? 0 : f.lightEnds * module)) << what;
                EXPECT_GE(ink.bottom - ink.top, h - ((d == 1 || d == 3) ? f.lightEnds * module : 0)) << what;
                std::string base = dir + "\\item_" + f.name + "_" + std::to_string(density) + "_dir" +
                                   std::to_string(d);
                ASSERT_TRUE(c.SaveBmp(base + ".bmp")) << what;
                // The .data file holds what a decoder should read: the element string for
                // expanded, the 14 digits for the other forms. Expanded also gets its
                // human-readable text.
                ASSERT_TRUE(WriteBytes(base + ".data", f.type == BT_DATABAR_EXPANDED ? "0104912345678904"
                                                                                  : "04912345678904"))
                    << what;
                if (f.type == BT_DATABAR_EXPANDED) {
                    ASSERT_TRUE(WriteBytes(base + ".hri", "(01)04912345678904")) << what;
                }
            }
}

// Element strings of every kind of character, variable-length values ended
// by GS, and the longest the form holds.
TEST(DataBarItem, ExpandedElementStrings)
{
    DensityScope ds(80);
    RateScope r(1.0);
    std::string dir = OutFolder();
    // The raw form is what a decoder should return, with GS after each variable-length value
    // followed by another identifier.
    struct Case { const char *name; const char *text; const char *raw; short want; } cases[] = {
        {"gs", "(10)AB-12(17)201231", "10AB-12\x1d" "17201231", 0},
        {"iso", "(90)lower-case!?_%(21)X/1", "90lower-case!?_%\x1d" "21X/1", 0},
        {"numeric", "(01)04912345678904(17)201231(10)12345678901234567890", "0104912345678904172012311012345678901234567890", 0},
        {"kilograms", "(01)98898765432106(3103)012233", "01988987654321063103012233", 0},
        {"pounds", "(01)98898765432106(3203)022767", "01988987654321063203022767", 0},
        {"weightalone", "(01)98898765432106(3202)012345", "01988987654321063202012345", 0},
        {"weightdate", "(01)98898765432106(3102)001750(17)201231", "0198898765432106310200175017201231", 0},
        {"amount", "(01)98898765432106(3922)1234(10)AB1", "019889876543210639221234\x1d" "10AB1", 0},
        {"currency", "(01)98898765432106(3932)978123", "01988987654321063932978123", 0},
        {"long", "(10)123456789012345678901234567890123456789012345678901234567890123456789", "", -1},
    };
    for (const auto &k : cases) {
        BoxWatch watch;
        Canvas c(1000, 300);
        BarcodeItemSt item = DataBarItem(BT_DATABAR_EXPANDED, 0, 25);
        item.sX = item.sY = 100;
        EXPECT_EQ(DrawDataBar(c, item, k.text), k.want) << k.name;
        // The over-long element string fails with -1 and exactly one message box, whose text is
        // resource string 11101, the same one shown for the limited indicator out of range.
        if (k.want < 0) {
            ASSERT_EQ(watch.seen.size(), 1u) << k.name << Describe(watch);
            EXPECT_EQ(watch.seen[0].text, ResString(11101)) << k.name;
            continue;
        }
        EXPECT_TRUE(watch.seen.empty()) << k.name << Describe(watch);
        // Every accepted string fits one row: 34 modules at 2 dots is 68.
        EXPECT_EQ(item.sHeight, 68) << k.name;
        std::string base = dir + "\\item_expanded_" + k.name + "_dir0";
        ASSERT_TRUE(c.SaveBmp(base + ".bmp")) << k.name;
        ASSERT_TRUE(WriteBytes(base + ".data", k.raw)) << k.name;
        ASSERT_TRUE(WriteBytes(base + ".hri", k.text)) << k.name;
    }
}

TEST(DataBarItem, FailuresDrawNothingAndLeaveNoFile)
{
    DensityScope ds(80);
    RateScope r(1.0);
    // Box ids 11100, 11101 and 11102 pair with bad data, out of range and bad size. Five
    // hundredths of a millimetre is 0.4 dots at density 80, so the module width comes to 0. Cases
    // with box 0 fail without any message.
    struct Case { const char *what; BYTE type; short module; const char *text; int box; } cases[] = {
        {"characters the form cannot take", BT_DATABAR, 25, "(01)0491234X678904", 11100},
        {"limited indicator above 1", BT_DATABAR_LIMITED, 25, "(01)24912345678904", 11101},
        {"module width of 0 dots", BT_DATABAR_STACKED, 5, "(01)04912345678904", 11102},
        {"expanded item number with a wrong check digit", BT_DATABAR_EXPANDED, 25, "(01)04912345678905(10)A", 11100},
        {"too short to hold an item number", BT_DATABAR, 25, "0491234567890", 0},
        {"no data", BT_DATABAR_STACKED_OMNI, 25, nullptr, 0},
        {"expanded data that is not an element string", BT_DATABAR_EXPANDED, 25, "(01)12", 0},
    };
    // Snapshot of the utility library's temporary files. Every failing case must leave this list
    // exactly as it was.
    std::vector<std::string> before = TempFiles();
    for (const Case &k : cases) {
        BoxWatch watch;
        Canvas c(500, 500);
        BarcodeItemSt item = DataBarItem(k.type, 0, k.module);
        // Clearing the code first ensures that DRWERR_CANNOT_ENCODE comes from this draw and not
        // an earlier one.
        SetDrwErrorCode(0);
        EXPECT_EQ(DrawDataBar(c, item, k.text), -1) << k.what;
        EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE) << k.what;
        // A failure leaves no extent and no ink on the canvas.
        EXPECT_EQ(item.sWidth, 0) << k.what;
        EXPECT_EQ(item.sHeight, 0) << k.what;
        EXPECT_EQ(c.InkBox().right, 0) << k.what;
        if (k.box) {
            ASSERT_EQ(watch.seen.size(), 1u) << k.what << Describe(watch);
            EXPECT_EQ(watch.seen[0].text, ResString(k.box)) << k.what;
            EXPECT_FALSE(watch.seen[0].text.empty()) << k.what;
        } else {
            EXPECT_TRUE(watch.seen.empty()) << k.what << Describe(watch);
        }
        EXPECT_EQ(TempFiles(), before) << k.what;
    }
}
