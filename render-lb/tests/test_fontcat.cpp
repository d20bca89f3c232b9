// The printer font catalogue: lists per printer type, malformed catalogue
// files, numbers and names both ways with their sizes, the files of the
// kanji fonts (built-in, the printer's folder, COMMON, missing), kanji cells
// from font files and the two spellings of the roman names. The test also
// writes catalogue.txt, the name table and lists in Shift-JIS, which
// Python's cp932 codec checks afterwards.
#include "lbfonts.h"
#include <fstream>

namespace {

std::vector<std::string> List(const char *names, WORD count)
{
    std::vector<std::string> out;
    for (WORD i = 0; i < count; i++) out.push_back(names + (size_t)i * QVFONT_NAME_SIZE);
    return out;
}

const char *const kV1[14] = {"Sans-Narrow-Bold  8", "Sans-Narrow-Bold 10", "Sans-Narrow-Bold 12",
                             "Sans-Narrow-Bold 14", "Sans-Narrow-Bold 18", "Sans-Narrow-Bold 24",
                             "Sans-Narrow-Bold 30", "OCRB-Standard  8",    "OCRB-Standard 10",
                             "OCRB-Standard 12",    "OCRB-Standard 14",    "Arial-Regular  6",
                             "Arial-Regular  8",    "Arial-Regular 10"};
const char *const kV2[14] = {"Sans-Narrow-Bold 5.5", "Sans-Narrow-Bold 6.5", "Sans-Narrow-Bold 8",
                             "Sans-Narrow-Bold 9.5", "Sans-Narrow-Bold 12",  "Sans-Narrow-Bold 16",
                             "Sans-Narrow-Bold 20",  "OCRB-Standard 5.5",    "OCRB-Standard 6.5",
                             "OCRB-Standard 8",      "OCRB-Standard 9.5",    "Arial-Regular 4",
                             "Arial-Regular 5.5",    "Arial-Regular 6.5"};

// Sixteen fonts: the fourteen of the first spelling and two more.
std::vector<RmFixtureFont> SixteenFonts()
{
    std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
    for (int i = 0; i < 2; i++) {
        RmFixtureFont f = fonts[0];
        f.name = i ? "Extra-16" : "Extra-15";
        f.w1 = (WORD)(40 + i);
        fonts.push_back(f);
    }
    return fonts;
}

const std::vector<std::string> kType1 = {
    "標準２４×２４", "標準１６×１６", "外部フォント１", "外部フォント５", "標準３２×３２", "外部フォント２",
    "外部フォント３", "外部フォント４", "外部フォント６", "外部フォント７", "外部フォント８",
    "ゴシック１５×１５", "ゴシック１８×２１", "ゴシック２３×２３", "ゴシック３５×３６"};
const std::vector<std::string> kType50 = {
    "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準２４×２４", "標準３５×３６", "外部フォント１",
    "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント５", "外部フォント６", "外部フォント７",
    "外部フォント８"};
const std::vector<std::string> kType51 = {
    "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準２４×２４", "標準３５×３６", "外部フォント１",
    "外部フォント２", "外部フォント３", "外部フォント４", "外部フォント５", "外部フォント６", "外部フォント７",
    "外部フォント８"};

} // namespace

TEST_F(LbFontTest, ListsPerPrinterType)
{
    WriteRoman(SixteenFonts());
    std::vector<std::string> fileNames(kV1, kV1 + 14), v2Names(kV2, kV2 + 14);
    fileNames.push_back("Extra-15");
    fileNames.push_back("Extra-16");
    v2Names.push_back("Extra-15");
    v2Names.push_back("Extra-16");
    struct Case { WORD type; const std::vector<std::string> *roman, *kanji; } cases[] = {
        {1, &fileNames, &kType1}, {3, &fileNames, &kType1}, {50, &fileNames, &kType50},
        {51, &v2Names, &kType51}, {52, &fileNames, &kType51},
        // Another type lists the file's names and keeps the kanji list.
        {7, &fileNames, &kType51},
    };
    for (const Case &c : cases) {
        GetTQFontFamiliesFnV(c.type);
        EXPECT_EQ(List(TQGetRomanFontsFn(), TQGetRomanFontNumFn()), *c.roman) << c.type;
        EXPECT_EQ(List(TQGetKanjiFontsFn(), TQGetKanjiFontNumFn()), *c.kanji) << c.type;
        for (BYTE i = 0; i < 16; i++) {
            WORD w1 = i < 14 ? 10 + i : 40 + (i - 14);
            EXPECT_EQ(GetDevFontSizeFnDW(i, QVFONT_SIZE_ROMAN, c.type), (DWORD)(i < 14 ? 20 + i : 20) << 16 | w1) << (int)i;
            EXPECT_EQ(GetDevFontSizeFnDW(i, QVFONT_SIZE_ROMAN_CELL, c.type), (DWORD)(i < 14 ? 22 + i : 22) << 16 |
                                                                                (i < 14 ? 12 + i : 12)) << (int)i;
        }
        EXPECT_EQ(GetDevFontSizeFnDW(0, 3, c.type), 0u);
        EXPECT_EQ(GetDevFontSizeFnDW(24, QVFONT_SIZE_ROMAN, c.type), 0u);
    }

    // The same through the caller's own lists.
    char roman[QVFONT_ROMAN_LIST_MAX][QVFONT_NAME_SIZE] = {}, kanji[QVFONT_KANJI_LIST_MAX][QVFONT_NAME_SIZE] = {};
    WORD nr = 0, nk = 0;
    ASSERT_EQ(GetDeviceFontFnB(roman[0], &nr, kanji[0], &nk, 50), 1);
    EXPECT_EQ(List(roman[0], nr), fileNames);
    EXPECT_EQ(List(kanji[0], nk), kType50);
}

TEST_F(LbFontTest, MalformedCataloguesChangeNothing)
{
    WriteRoman(StandardRomanFonts(false));
    GetTQFontFamiliesFnV(1);
    ASSERT_EQ(TQGetRomanFontNumFn(), 14);
    const FontCatalogueSt before = g_QvFontCat;

    std::string good = BuildRmFontFile(StandardRomanFonts(false));
    std::string badMarker = good, tooMany = good, lowOffset = good, pastEnd = good;
    badMarker[1] = 0x55;
    tooMany[4] = 25;
    lowOffset[24 + 20 + 2] = 0;              // first position below the bias
    pastEnd[24 + 24 * 3 + 20 + 3] = 0x01;    // fourth font far past the end
    struct Case { const char *what; std::string bytes; } cases[] = {
        {"marker", badMarker}, {"count", tooMany}, {"position below the bias", lowOffset},
        {"position past the end", pastEnd}, {"header only", good.substr(0, 20)},
        {"directory cut", good.substr(0, 24 + 24 * 5)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", c.bytes));
        char roman[QVFONT_ROMAN_LIST_MAX][QVFONT_NAME_SIZE];
        WORD n = 77;
        EXPECT_EQ(GetDeviceFontFnB(roman[0], &n, nullptr, nullptr, 1), -1) << c.what;
        EXPECT_EQ(n, 77) << c.what;
        GetTQFontFamiliesFnV(3);
        EXPECT_EQ(memcmp(&before, &g_QvFontCat, sizeof before), 0) << c.what;
    }
    // No file, a folder without its backslash, a folder too long for a path.
    DeleteFileA((fonts_ + "TQ5000.FNT").c_str());
    EXPECT_EQ(GetDeviceFontFnB(nullptr, nullptr, nullptr, nullptr, 1), -1);
    WriteRoman(StandardRomanFonts(false));
    SetSystemData("DevFontPath", dir_.path().c_str());
    EXPECT_EQ(GetDeviceFontFnB(nullptr, nullptr, nullptr, nullptr, 1), -1);
    std::string longPath = fonts_ + std::string(300, 'x') + "\\";
    SetSystemData("DevFontPath", longPath.c_str());
    EXPECT_EQ(GetDeviceFontFnB(nullptr, nullptr, nullptr, nullptr, 1), -1);
    EXPECT_EQ(memcmp(&before, &g_QvFontCat, sizeof before), 0);
}

TEST_F(LbFontTest, NumbersToNamesAndSizes)
{
    WriteRoman(StandardRomanFonts(false));
    GetTQFontFamiliesFnV(1);
    // External fonts 1 and 5 of printer 3 exist, with cells of their own.
    INT32 info[2] = {2, 0};
    QvDrwSetTQFmtInfo(info);
    WriteExternal("TQ-03\\1", "外部フォント１", KanjiFont(20, 22));
    WriteExternal("COMMON\\2", "外部フォント５", KanjiFont(28, 30));
    WriteExternal("COMMON\\0", "外部フォント１", KanjiFont(40, 41));
    struct Case { BYTE number; BOOL kanji; WORD type; const char *name; short w, h; } cases[] = {
        {0, TRUE, 1, "標準２４×２４", 24, 24}, {1, TRUE, 3, "標準１６×１６", 16, 16},
        {4, TRUE, 1, "標準３２×３２", 32, 32}, {12, TRUE, 1, "ゴシック１８×２１", 18, 21},
        {2, TRUE, 1, "外部フォント１", 20, 22}, {3, TRUE, 1, "外部フォント５", 28, 30},
        {5, TRUE, 1, "外部フォント２", 0, 0},            // not found anywhere
        {15, TRUE, 1, "未知フォント", 0, 0},
        {0, TRUE, 50, "標準２４×２４", 24, 24}, {11, TRUE, 50, "標準１５×１５", 15, 15},
        {2, TRUE, 50, "外部フォント１", 40, 41},       // variant 0 of COMMON
        {0, TRUE, 51, "標準１５×１５", 15, 15}, {4, TRUE, 52, "標準２４×２４", 24, 24},
        {12, TRUE, 51, "外部フォント８", 0, 0}, {13, TRUE, 51, "未知フォント", 0, 0},
        {4, FALSE, 1, "Sans-Narrow-Bold 18", 160, 160}, {1, FALSE, 1, "Sans-Narrow-Bold 10", 100, 100},
        {11, FALSE, 1, "Arial-Regular  6", 60, 60}, {13, FALSE, 1, "Arial-Regular 10", 100, 100},
        {0, FALSE, 1, "Sans-Narrow-Bold  8", 80, 80}, {14, FALSE, 1, "Sans-Narrow-Bold  8", 80, 80},
    };
    for (const Case &c : cases) {
        char name[QVFONT_NAME_SIZE] = "";
        short w = -1, h = -1;
        EXPECT_TRUE(TransTQFontFnB(c.number, name, &w, &h, c.kanji, c.type));
        EXPECT_STREQ(name, c.name) << (int)c.number << " of type " << c.type;
        EXPECT_EQ(w, c.w) << (int)c.number << " of type " << c.type;
        EXPECT_EQ(h, c.h) << (int)c.number << " of type " << c.type;
        if (c.kanji) {
            // The cell table knows numbers beyond the names.
            WORD cellHeight = strcmp(c.name, "未知フォント") == 0 ? 16 : (WORD)c.h;
            EXPECT_EQ(GetTQFontSizeFnUW(c.number, TRUE, TRUE, c.type), cellHeight) << (int)c.number;
            EXPECT_EQ(GetTQFontSizeFnUW(c.number, TRUE, FALSE, c.type), cellHeight == 16 && c.w == 0 ? 16 : c.w);
        } else {
            EXPECT_EQ(GetTQFontSizeFnUW(c.number, FALSE, TRUE, c.type), c.number < 14 ? 20 + c.number : 0);
        }
    }
    // A type without kanji names leaves the name and gives no size.
    char name[QVFONT_NAME_SIZE] = "kept";
    short w = -1, h = -1;
    EXPECT_TRUE(TransTQFontFnB(0, name, &w, &h, TRUE, 9));
    EXPECT_STREQ(name, "kept");
    EXPECT_EQ(w, 0);
    EXPECT_TRUE(TransTQFontFnB(0, nullptr, nullptr, nullptr, FALSE, 1));
    // Kanji cells by the table for the other types.
    EXPECT_EQ(GetDevFontSizeFnDW(13, QVFONT_SIZE_KANJI, 51), 16u << 16 | 16);
    EXPECT_EQ(GetDevFontSizeFnDW(1, QVFONT_SIZE_KANJI, 9), 21u << 16 | 18);
    EXPECT_EQ(GetDevFontSizeFnDW(40, QVFONT_SIZE_KANJI, 1), 16u << 16 | 16);
    EXPECT_EQ(GetDevFontSizeFnDW(14, QVFONT_SIZE_KANJI, 50), 36u << 16 | 35);
}

TEST_F(LbFontTest, NamesToNumbers)
{
    WriteRoman(StandardRomanFonts(false));
    GetTQFontFamiliesFnV(1);
    struct Case { const char *name; WORD type; BOOL found; BYTE number; INT32 kanji; } cases[] = {
        {"標準２４×２４", 1, TRUE, 0, 1}, {"ゴシック３５×３６", 3, TRUE, 14, 1},
        {"標準２４×２４", 51, TRUE, 4, 1}, {"外部フォント８", 52, TRUE, 12, 1},
        {"標準３５×３６", 50, TRUE, 14, 1}, {"ゴシック１５×１５", 51, FALSE, 0, 0},
        {"Arial-Regular 10", 1, TRUE, 13, 0}, {"OCRB-Standard  8", 50, TRUE, 7, 0},
        {"arial-regular 10", 1, FALSE, 0, 0}, {"標準２４×２４", 9, FALSE, 0, 0}, {"", 1, FALSE, 0, 0},
    };
    for (const Case &c : cases) {
        BYTE number = 99;
        INT32 kanji = 99;
        EXPECT_EQ(TransToTQFontFnB(c.name, &number, &kanji, c.type), c.found) << c.name << " " << c.type;
        EXPECT_EQ(number, c.number) << c.name << " " << c.type;
        EXPECT_EQ(kanji, c.kanji) << c.name << " " << c.type;
    }
    BYTE number;
    EXPECT_TRUE(TransToTQFontFnB("標準１６×１６", &number, nullptr, 1));
    EXPECT_FALSE(TransToTQFontFnB(nullptr, &number, nullptr, 1));
}

TEST_F(LbFontTest, KanjiFontFiles)
{
    INT32 info[2] = {2, 7};
    QvDrwSetTQFmtInfo(info);
    std::string font1 = KanjiFont(20, 22), common1 = KanjiFont(30, 30), font6 = KanjiFont(18, 18);
    WriteExternal("TQ-03\\1", "外部フォント１", font1);
    WriteExternal("COMMON\\1", "外部フォント１", common1);
    WriteExternal("COMMON\\2", "外部フォント６", font6);
    struct Case { const char *name; WORD type; BOOL found; std::string path; const std::string *bytes; } cases[] = {
        // Built-in fonts: DevFontPath and the name, whether the file is there or not.
        {"標準２４×２４", 1, TRUE, fonts_ + "標準２４×２４.fon", nullptr},
        {"ゴシック２３×２３", 3, TRUE, fonts_ + "ゴシック２３×２３.fon", nullptr},
        {"標準２４×２４", 51, TRUE, fonts_ + "標準２４×２４.fon", nullptr},
        // External: the printer's folder before COMMON, decoded into the copy.
        {"外部フォント１", 1, TRUE, TempCopy(2), &font1},
        {"外部フォント６", 1, TRUE, TempCopy(8), &font6},
        {"外部フォント２", 1, FALSE, "", nullptr},
        {"Sans-Narrow-Bold 10", 1, FALSE, "", nullptr},
        {"未知フォント", 1, FALSE, "", nullptr},
    };
    for (const Case &c : cases) {
        char path[MAX_PATH] = "";
        EXPECT_EQ(QvDrwGetTQFontFullPath(c.name, path, sizeof path, c.type), c.found) << c.name;
        EXPECT_EQ(std::string(path), c.path) << c.name;
        if (c.bytes) {
            std::string copy;
            EXPECT_TRUE(ReadBytes(path, &copy)) << c.name;
            EXPECT_TRUE(copy == *c.bytes) << c.name << ": the copy is not the plain font";
        }
        // Asking only whether the font is found answers the same.
        EXPECT_EQ(QvDrwGetTQFontFullPath(c.name, nullptr, 0, c.type), c.found) << c.name;
    }
    // The copy returned stays the caller's: asking again without a buffer,
    // or reading a cell size, leaves it.
    EXPECT_TRUE(FileExists(TempCopy(2)));
    // Without the printer's own file, COMMON's.
    DeleteFileA((ext_ + "TQ-03\\1\\外部フォント１.fon").c_str());
    char path[MAX_PATH];
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント１", path, sizeof path, 1));
    std::string copy;
    ASSERT_TRUE(ReadBytes(path, &copy));
    EXPECT_TRUE(copy == common1);
    // A buffer too short for the path fails rather than give a cut path.
    char small[8] = "same";
    EXPECT_FALSE(QvDrwGetTQFontFullPath("外部フォント１", small, sizeof small, 1));
    EXPECT_FALSE(QvDrwGetTQFontFullPath("標準２４×２４", small, sizeof small, 1));
    EXPECT_STREQ(small, "same");
    // A folder named without its backslash still takes the name as a
    // path component; no Directory, no external font.
    SetSystemData("DevFontPath", (dir_.path() + "\\fonts").c_str());
    ASSERT_TRUE(QvDrwGetTQFontFullPath("標準２４×２４", path, sizeof path, 1));
    EXPECT_EQ(std::string(path), fonts_ + "標準２４×２４.fon");
    SetSystemData("Directory", nullptr);
    EXPECT_FALSE(QvDrwGetTQFontFullPath("外部フォント１", path, sizeof path, 1));
}

// Font folders whose names end in a character whose second byte has the
// code of a backslash (表), given without their trailing backslash: the
// built-in fonts are named inside DevFontPath, and the external fonts are
// found in the printer's folder inside Directory.
TEST_F(LbFontTest, KanjiFontFoldersEndingInADoubleByteCharacter)
{
    INT32 info[2] = {2, 7};
    QvDrwSetTQFmtInfo(info);
    const std::string fonts = dir_.path() + "\\字体表", ext = dir_.path() + "\\外字表";
    for (const std::string &d : {fonts, ext, ext + "\\TQ-03", ext + "\\TQ-03\\1"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    const std::string font1 = KanjiFont(20, 22);
    ASSERT_TRUE(WriteFontFile(ext + "\\TQ-03\\1\\外部フォント１.fon", font1, true));
    SetSystemData("DevFontPath", fonts.c_str());
    SetSystemData("Directory", ext.c_str());

    char path[MAX_PATH] = "";
    EXPECT_TRUE(QvDrwGetTQFontFullPath("標準２４×２４", path, sizeof path, 1));
    EXPECT_EQ(std::string(path), fonts + "\\標準２４×２４.fon");
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント１", path, sizeof path, 1));
    std::string copy;
    ASSERT_TRUE(ReadBytes(path, &copy));
    EXPECT_TRUE(copy == font1) << "the copy is not the printer's font";
}

TEST_F(LbFontTest, KanjiCellsFromFontFiles)
{
    INT32 info[2] = {0, 0};
    QvDrwSetTQFmtInfo(info);
    WriteExternal("TQ-01\\1", "外部フォント１", KanjiFont(20, 22));
    WriteExternal("TQ-01\\1", "外部フォント２", KanjiFont(20, 22, false));
    WriteExternal("TQ-01\\1", "外部フォント３", KanjiFont(20, 22, true, "TQ-1400 PRINTER"));
    ASSERT_TRUE(WriteBytes(fonts_ + "標準１６×１６.fon", KanjiFont(17, 19)));
    struct Case { const char *name; WORD cell; } cases[] = {
        {"外部フォント１", 20 << 8 | 22}, {"外部フォント２", 24}, {"外部フォント３", 24},
        {"外部フォント４", 0},          // found nowhere
        {"標準１６×１６", 17 << 8 | 19}, {"標準２４×２４", 24},   // no file
        {"Sans-Narrow-Bold 10", 24}, {"", 24},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetKjDeviceFontSizeFnSW(c.name, 1), c.cell) << c.name;
        // The copy made to read the cell is gone.
        EXPECT_FALSE(FileExists(TempCopy(2))) << c.name;
        EXPECT_FALSE(FileExists(TempCopy(5))) << c.name;
    }
    EXPECT_EQ(GetKjDeviceFontSizeFnSW(nullptr, 1), 24);
}

TEST(RomanNames, BothSpellings)
{
    for (int i = 0; i < 14; i++) {
        char name[QVFONT_NAME_SIZE];
        strcpy(name, kV1[i]);
        EXPECT_TRUE(RmFontNameV1ToV2(name)) << kV1[i];
        EXPECT_STREQ(name, kV2[i]);
        EXPECT_TRUE(RmFontNameV2ToV1(name)) << kV2[i];
        EXPECT_STREQ(name, kV1[i]);
    }
    struct Case { const char *name; bool v1ToV2; BOOL ok; const char *out; } cases[] = {
        {"sans-narrow-bold 10", true, TRUE, "Sans-Narrow-Bold 6.5"},
        {"ARIAL-REGULAR 4", false, TRUE, "Arial-Regular  6"},
        {"Sans-Narrow-Bold 8", true, FALSE, "Sans-Narrow-Bold 8"},   // already the second spelling
        {"Sans-Narrow-Bold  8", false, FALSE, "Sans-Narrow-Bold  8"},
        {"SansNarrow-Bold 10", true, FALSE, "SansNarrow-Bold 10"},
    };
    for (const Case &c : cases) {
        char name[QVFONT_NAME_SIZE];
        strcpy(name, c.name);
        EXPECT_EQ(c.v1ToV2 ? RmFontNameV1ToV2(name) : RmFontNameV2ToV1(name), c.ok) << c.name;
        EXPECT_STREQ(name, c.out);
    }
    EXPECT_FALSE(RmFontNameV1ToV2(nullptr));
    struct K { const char *name; BOOL kanji; } kanji[] = {
        {"標準２４×２４", TRUE}, {"Arial-Regular 4", FALSE}, {"", FALSE}, {"ｱ", FALSE},
    };
    for (const K &k : kanji) EXPECT_EQ(IsKanjiFont(k.name), k.kanji) << k.name;
    EXPECT_FALSE(IsKanjiFont(nullptr));
    TqFont_SetPrinterInfo(5);
}

// The name table and a list of every type for the cp932 check.
TEST_F(LbFontTest, WritesNamesForTheOutsideCheck)
{
    WriteRoman(StandardRomanFonts(false));
    std::ofstream f(ProgramFolder() + "catalogue.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    for (int row = 0; row < QVFONT_TABLE_ROWS; row++) {
        // Each row is its 32 bytes, zero-filled after the name.
        const char *r = DevFontNameTable[row];
        size_t n = strlen(r);
        ASSERT_LT(n, (size_t)QVFONT_NAME_SIZE) << row;
        for (size_t i = n; i < QVFONT_NAME_SIZE; i++) ASSERT_EQ(r[i], 0) << row;
        f << "row\t" << row << "\t" << HexOf(r) << "\n";
    }
    for (WORD type : {1, 3, 50, 51, 52}) {
        GetTQFontFamiliesFnV(type);
        for (WORD i = 0; i < TQGetKanjiFontNumFn(); i++)
            f << "kanji" << type << "\t" << i << "\t" << HexOf(TQGetKanjiFontsFn() + i * QVFONT_NAME_SIZE) << "\n";
    }
    char unknown[QVFONT_NAME_SIZE];
    TransTQFontFnB(20, unknown, nullptr, nullptr, TRUE, 1);
    f << "unknown\t0\t" << HexOf(unknown) << "\n";
    EXPECT_TRUE(f.good());
}
