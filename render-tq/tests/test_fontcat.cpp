// The device font catalogue: the lists of every printer type, font numbers
// to names and sizes and back, and the V1 and V2 roman names. The kanji
// lists of every type are also written to a file whose names Python's cp932
// codec reads back (check_fontnames.py).
#include "fontenv.h"

// A fixture that, before each test, writes two external kanji fonts and the standard roman font
// file, so that every listing in these tests includes both a present external font and an absent
// one.
class FontCatalogue : public FontTest {
protected:
    void SetUp() override
    {
        // The base setup runs first so that the font files below are written into the folders it
        // prepares.
        FontTest::SetUp();
        // One 20 × 22 font with the text "EXT TEXT" serves both external slots; the kanji lists
        // later show it as "(20X22)EXT TEXT" after the slot's name.
        KjFontDesc fontDef;
        fontDef.width = 20;
        fontDef.height = 22;
        fontDef.fontText = "EXT TEXT";
        std::string font = BuildKjFont(fontDef);
        // Slot 1 comes from "MAC01" and slot 5 from "COMMON"; slots 2 to 4 and 6 to 8 have no file
        // and are listed with "(なし)".
        WriteExternal("MAC01", "外部フォント１", font, true);
        WriteExternal("COMMON", "外部フォント５", font, false);
        // The standard roman file as it is, without the renamed and extra fonts that
        // RomanListsAndTheirCells writes over it.
        WriteRoman(StandardRomanFonts(false));
    }

    // Returns the kanji names left by the latest GetFontFamiliesFnV call. Each entry takes a fixed
    // slot of TQFONT_NAME_SIZE bytes in one buffer and is read up to its first zero byte.
    static std::vector<std::string> KanjiList()
    {
        std::vector<std::string> names;
        for (int i = 0; i < TQGetKanjiFontNumFn(); i++) names.push_back(TQGetKanjiFontsFn() + TQFONT_NAME_SIZE * i);
        return names;
    }
    // The roman counterpart of KanjiList, with the same slot layout and read from the latest load.
    static std::vector<std::string> RomanList()
    {
        std::vector<std::string> names;
        for (int i = 0; i < TQGetRomanFontNumFn(); i++) names.push_back(TQGetRomanFontsFn() + TQFONT_NAME_SIZE * i);
        return names;
    }
};

TEST_F(FontCatalogue, KanjiListsOfEveryPrinterType)
{
    const std::string ext1 = "外部フォント１(20X22)EXT TEXT", ext5 = "外部フォント５(20X22)EXT TEXT";
    struct Case { WORD type; std::vector<std::string> names; } cases[] = {
        {0, {"標準１６×１６", "標準２４×２４", "標準３２×３２", ext1, "外部フォント２(なし)", "外部フォント３(なし)",
             "外部フォント４(なし)", ext5, "外部フォント６(なし)", "外部フォント７(なし)", "外部フォント８(なし)",
             "標準１５×１５", "標準１８×２１", "標準２３×２３", "標準３５×３６"}},
        {2, {"標準１５×１５", "標準１８×２１", "標準２３×２３", "標準２４×２４", "標準３５×３６", ext1,
             "外部フォント２(なし)", "外部フォント３(なし)", "外部フォント４(なし)", ext5, "外部フォント６(なし)",
             "外部フォント７(なし)", "外部フォント８(なし)"}},
        {6, {"標準１５×１５", "標準１８×２１", "標準２３×２３", "標準２４×２４", "標準３５×３６", ext1,
             "外部フォント２(なし)", "外部フォント３(なし)", "外部フォント４(なし)", ext5, "外部フォント６(なし)",
             "外部フォント７(なし)", "外部フォント８(なし)"}},
        {9, {"アウトライン ゴシック", "アウトライン 明朝", "標準１５×１５", "標準１８×２１", "標準２３×２３",
             "標準２４×２４", "標準３５×３６", "標準２７×３２", "標準２６×５４", "標準５３×５４", ext1,
             "外部フォント２(なし)", "外部フォント３(なし)", "外部フォント４(なし)", ext5, "外部フォント６(なし)",
             "外部フォント７(なし)", "外部フォント８(なし)"}},
    };
    for (const Case &c : cases) {
        // Loading returns 1 for each of these types.
        ASSERT_EQ(GetFontFamiliesFnV(c.type), 1) << c.type;
        std::vector<std::string> got = KanjiList();
        ASSERT_EQ(got.size(), c.names.size()) << c.type;
        for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], c.names[i]) << "type " << c.type << " #" << i;
    }
    // Types 1, 3, 4 and 7 list like 0, 6, 6 and 6.
    for (auto pair : std::vector<std::pair<WORD, WORD>>{{1, 0}, {3, 6}, {4, 6}, {7, 6}, {8, 9}}) {
        // The reference type is loaded first and the compared type second, so the second call must
        // replace the whole list.
        GetFontFamiliesFnV(pair.second);
        std::vector<std::string> want = KanjiList();
        GetFontFamiliesFnV(pair.first);
        EXPECT_EQ(KanjiList(), want) << pair.first;
    }
    // Type 5 and unknown types leave the kanji list alone and list no roman font.
    for (WORD type : {5, 10, 300}) {
        // Type 9 is loaded first so the list holds 18 names, and any change made by the next call
        // would show.
        GetFontFamiliesFnV(9);
        std::vector<std::string> before = KanjiList();
        // The call still reports success even though it changes nothing.
        ASSERT_EQ(GetFontFamiliesFnV(type), 1);
        EXPECT_EQ(KanjiList(), before) << type;
        EXPECT_EQ(TQGetRomanFontNumFn(), 0) << type;
    }
    EXPECT_TRUE(CopiesLeft().empty()) << "listing external fonts leaves no decoded copy";
}

TEST_F(FontCatalogue, RomanListsAndTheirCells)
{
    // The file holds the V1 names; types 4, 7, 8 and 9 show the V2 names.
    std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
    // The file's font 13 is renamed and a copy of font 0 is appended, giving 15 fonts in total.
    // This shows which names come from the file and which come from the catalogue.
    fonts[13].name = "File Name 13";
    RmFixtureFont extra = fonts[0];
    extra.name = "Extra Font";
    fonts.push_back(extra);
    WriteRoman(fonts);
    for (WORD type : {0, 1, 2, 3, 6}) {
        ASSERT_EQ(GetFontFamiliesFnV(type), 1);
        std::vector<std::string> got = RomanList();
        // All 15 fonts are listed, including the appended one.
        ASSERT_EQ(got.size(), 15u);
        EXPECT_EQ(got[0], "Sans-Narrow-Bold  8") << type;
        EXPECT_EQ(got[13], "File Name 13") << type;
        EXPECT_EQ(got[14], "Extra Font") << type;
    }
    for (WORD type : {4, 7, 8, 9}) {
        ASSERT_EQ(GetFontFamiliesFnV(type), 1);
        std::vector<std::string> got = RomanList();
        ASSERT_EQ(got.size(), 15u);
        EXPECT_EQ(got[0], "Sans-Narrow-Bold 5.5") << type;
        EXPECT_EQ(got[13], "Arial-Regular 6.5") << type;
        EXPECT_EQ(got[14], "Extra Font") << type << ": fonts beyond the named ones keep the file's name";
    }
    // Cells from the font headers; numbers outside the directory have none.
    EXPECT_EQ(GetDevFontSizeFnDW(3, DEVFONT_SIZE_ROMAN1, 9), (23u << 16) | 13);
    EXPECT_EQ(GetDevFontSizeFnDW(3, DEVFONT_SIZE_ROMAN2, 9), (25u << 16) | 15);
    // The directory holds numbers 0 to 14, so 15 and 255 have no entry. A size kind of 3 is not a
    // known kind and also gives 0.
    EXPECT_EQ(GetDevFontSizeFnDW(15, DEVFONT_SIZE_ROMAN1, 9), 0u);
    EXPECT_EQ(GetDevFontSizeFnDW(255, DEVFONT_SIZE_ROMAN2, 9), 0u);
    EXPECT_EQ(GetDevFontSizeFnDW(3, 3, 9), 0u);
    // The third argument chooses the height (TRUE) or the width (FALSE) from the same first cell.
    EXPECT_EQ(GetTQFontSizeFnUW(3, FALSE, TRUE, 9), 23);
    EXPECT_EQ(GetTQFontSizeFnUW(3, FALSE, FALSE, 9), 13);
}

TEST_F(FontCatalogue, NumbersToNames)
{
    // Only type 0 is loaded, yet the cases pass other types directly. The type argument is enough
    // for the conversion.
    ASSERT_EQ(GetFontFamiliesFnV(0), 1);
    // Catalogue numbers are not list positions: in type 1, number 3 names external font 5, while
    // position 3 of the list is external font 1. The names also come back without the size and
    // text suffix.
    struct Case { BYTE number; BOOL kanji; WORD type; const char *name; short w, h; } cases[] = {
        {3, TRUE, 1, "外部フォント５", 20, 22},      // size from its file
        {12, TRUE, 1, "標準１８×２１", 18, 21},
        {2, TRUE, 2, "外部フォント１", 20, 22},
        {15, TRUE, 0, "未知フォント", 0, 0},
        {4, TRUE, 3, "標準２４×２４", 24, 24},
        {13, TRUE, 7, "未知フォント", 0, 0},
        {0, TRUE, 8, "アウトライン ゴシック", 32, 32},
        {9, TRUE, 9, "標準５３×５４", 53, 54},
        {11, TRUE, 8, "外部フォント２", 0, 0},        // no file
        {18, TRUE, 8, "未知フォント", 0, 0},
        {4, FALSE, 0, "Sans-Narrow-Bold 18", 160, 160},
        {13, FALSE, 0, "Arial-Regular 10", 100, 100},
        {0, FALSE, 0, "Sans-Narrow-Bold  8", 80, 80},
        {14, FALSE, 0, "Sans-Narrow-Bold  8", 80, 80},
    };
    for (const Case &c : cases) {
        // The name and sizes are prefilled so that any output the call leaves unwritten shows up.
        char name[TQFONT_NAME_SIZE] = "unchanged";
        short w = -1, h = -1;
        EXPECT_TRUE(TransTQFontFnB(c.number, name, &w, &h, c.kanji, c.type));
        EXPECT_STREQ(name, c.name) << (int)c.number << " type " << c.type;
        EXPECT_EQ(w, c.w) << c.name;
        EXPECT_EQ(h, c.h) << c.name;
    }
    // For these types the call still returns TRUE, keeps the name untouched and zeroes both sizes.
    for (WORD type : {5, 10}) {
        char name[TQFONT_NAME_SIZE] = "unchanged";
        short w = -1, h = -1;
        EXPECT_TRUE(TransTQFontFnB(0, name, &w, &h, TRUE, type));
        EXPECT_STREQ(name, "unchanged");
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(GetDevFontSizeFnDW(12, DEVFONT_SIZE_KANJI, 1), (21u << 16) | 18);
    EXPECT_EQ(GetDevFontSizeFnDW(0, DEVFONT_SIZE_KANJI, 5), (15u << 16) | 15) << "types 3, 4, 6, 7 sizes";
    // Number 40 has no name in type 0, yet it still gets a 16 × 16 cell.
    EXPECT_EQ(GetDevFontSizeFnDW(40, DEVFONT_SIZE_KANJI, 0), (16u << 16) | 16);
    // Type 8 lists like type 9, and its number 8 is 標準２６×５４, so the height is 54.
    EXPECT_EQ(GetTQFontSizeFnUW(8, TRUE, TRUE, 8), 54);
}

TEST_F(FontCatalogue, NamesAndNumbersBothWays)
{
    for (WORD type = 0; type <= 9; type++) {
        // Type 5 has no kanji list, so there is nothing to round-trip.
        if (type == 5) continue;
        ASSERT_EQ(GetFontFamiliesFnV(type), 1);
        // The count follows the list sizes seen earlier: 18 for the TQ3K table, 13 for TQC2 and 15
        // otherwise.
        int count = KanjiTableOfType(type) == FNT_KANJI_TQ3K ? 18 : KanjiTableOfType(type) == FNT_KANJI_TQC2 ? 13 : 15;
        for (int n = 0; n < count; n++) {
            char name[TQFONT_NAME_SIZE];
            TransTQFontFnB((BYTE)n, name, nullptr, nullptr, TRUE, type);
            // Sentinels show whether the reverse lookup wrote both outputs.
            BYTE back = 0xEE;
            INT32 kanji = -1;
            EXPECT_TRUE(TransToTQFontFnB(name, &back, &kanji, type)) << name;
            EXPECT_EQ(back, n) << name << " type " << type;
            EXPECT_EQ(kanji, 1);
        }
        // Number 14 takes font 0's name, so it could not come back as 14 and stays outside this
        // range.
        for (int n = 1; n < 14; n++) {
            char name[TQFONT_NAME_SIZE];
            TransTQFontFnB((BYTE)n, name, nullptr, nullptr, FALSE, type);
            BYTE back = 0xEE;
            INT32 kanji = -1;
            EXPECT_TRUE(TransToTQFontFnB(name, &back, &kanji, type)) << name;
            EXPECT_EQ(back, n) << name;
            EXPECT_EQ(kanji, 0);
        }
    }
    // A failed lookup still writes 0 to both outputs, replacing the 0xEE and -1 sentinels.
    struct Case { const char *name; WORD type; BOOL found; BYTE number; INT32 kanji; } cases[] = {
        {"標準２４×２４", 3, TRUE, 4, 1},
        {"標準２４×２４", 5, FALSE, 0, 0},          // type 5 looks only among roman names
        {"外部フォント１(20X22)EXT TEXT", 0, FALSE, 0, 0},
        {"", 0, FALSE, 0, 0},
        {"sans-narrow-bold 10", 0, FALSE, 0, 0},    // byte for byte
    };
    GetFontFamiliesFnV(0);
    for (const Case &c : cases) {
        BYTE n = 0xEE;
        INT32 kanji = -1;
        EXPECT_EQ(TransToTQFontFnB(c.name, &n, &kanji, c.type), c.found) << c.name;
        EXPECT_EQ(n, c.number) << c.name;
        EXPECT_EQ(kanji, c.kanji) << c.name;
    }
}

TEST_F(FontCatalogue, RomanNamesRenamedBetweenSpellings)
{
    // Input is matched without regard to case, but the output takes the catalogue's spelling, as
    // in "ocrb-standard 10" becoming "OCRB-Standard 6.5". A FALSE result leaves the buffer exactly
    // as given.
    struct Case { const char *in; BOOL toV2; BOOL done; const char *out; } cases[] = {
        {"ocrb-standard 10", TRUE, TRUE, "OCRB-Standard 6.5"},
        {"Sans-Narrow-Bold  8", TRUE, TRUE, "Sans-Narrow-Bold 5.5"},
        {"Sans-Narrow-Bold 8", TRUE, FALSE, "Sans-Narrow-Bold 8"},   // V1 keeps two blanks
        {"Arial-Regular 6.5", FALSE, TRUE, "Arial-Regular 10"},
        {"SANS-NARROW-BOLD 12", FALSE, TRUE, "Sans-Narrow-Bold 18"},
        {"Helvetica 10", FALSE, FALSE, "Helvetica 10"},
        {"標準１５×１５", TRUE, FALSE, "標準１５×１５"},
    };
    for (const Case &c : cases) {
        char name[TQFONT_NAME_SIZE];
        strcpy(name, c.in);
        EXPECT_EQ(c.toV2 ? RmFontNameV1ToV2(name) : RmFontNameV2ToV1(name), c.done) << c.in;
        EXPECT_STREQ(name, c.out);
    }
    EXPECT_FALSE(RmFontNameV1ToV2(nullptr));
    // There is no expectation here; the call with null only has to return.
    TqFont_SetPrinterInfo(nullptr);
}

TEST_F(FontCatalogue, CaseBlindComparesKeepTrailBytes)
{
    // 0x83 0x41 (ア) and 0x83 0x61 (ャ) differ only in what a case fold of
    // the trail byte would erase.
    EXPECT_FALSE(SjisEqualNoCase("\x83\x41", "\x83\x61", 2));
    // The ASCII bytes before the Shift-JIS pair are folded, so "ab" equals "AB".
    EXPECT_TRUE(SjisEqualNoCase("ab\x83\x41", "AB\x83\x41", 4));
    EXPECT_FALSE(RomanFontNameMatches("\x83\x41 8", "\x83\x61 8"));
    // The name matcher looks past both the number of blanks and "8" against "8.0".
    EXPECT_TRUE(RomanFontNameMatches("abc  8", "ABC 8.0"));
    EXPECT_FALSE(RomanFontNameMatches(nullptr, "ABC 8"));
}

TEST_F(FontCatalogue, ListsForTheCodePageCheck)
{
    // "type<TAB>index<TAB>name" lines in Shift-JIS; check_fontnames.py
    // decodes them with Python's cp932 codec.
    std::string out;
    for (WORD type = 0; type <= 9; type++) {
        if (type == 5) continue;
        ASSERT_EQ(GetFontFamiliesFnV(type), 1);
        std::vector<std::string> names = KanjiList();
        for (size_t i = 0; i < names.size(); i++)
            out += std::to_string(type) + "\t" + std::to_string(i) + "\t" + names[i] + "\n";
    }
    // Number 40 gets the unknown-font name, which is appended so the check also decodes that
    // fallback string.
    char unknown[TQFONT_NAME_SIZE];
    TransTQFontFnB(40, unknown, nullptr, nullptr, TRUE, 0);
    out += std::string("unknown\t0\t") + unknown + "\n";
    // The lines go to fontlists.txt in the program folder for the cp932 check.
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "fontlists.txt", out));
}
