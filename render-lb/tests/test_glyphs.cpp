// Kanji and glyph helpers: quarter turns of glyphs (and turns.txt for the
// check against PIL), Shift-JIS to JIS (and sjis2jis.txt for the check
// against Python's codecs), glyph addresses in the three code layouts with
// the vertical forms, and the unpacking of packed glyphs with the row pass.
#include "lbfonts.h"
#include <fstream>

namespace {

std::string TurnedBits(WORD width, WORD rows, WORD glyphWidth, const std::string &glyph, BYTE dir, bool reverse)
{
    g_QvDevFont.bReverse = reverse;
    bool across = dir & 1;
    size_t size = (size_t)((across ? rows : width) + 15) / 16 * 2 * (across ? width : rows);
    std::string out(size + 8, '\x5A');
    RotateFontFnV(width, rows, glyphWidth, (const BYTE *)glyph.data(), (BYTE *)&out[0], dir);
    g_QvDevFont.bReverse = FALSE;
    for (size_t i = size; i < out.size(); i++) EXPECT_EQ(out[i], '\x5A') << "written past the bitmap";
    return out.substr(0, size);
}

bool Bit(const std::string &bits, int line, int x, int y) { return bits[(size_t)y * line + x / 8] & (0x80 >> (x % 8)); }

} // namespace

TEST(GlyphTurns, WritesTurnsForTheOutsideCheck)
{
    const WORD w = 13, h = 9;
    std::string glyph = FixtureBitmap(w, h, 77);
    std::string text = "src " + std::to_string(w) + " " + std::to_string(h) + " " + HexOf(glyph) + "\n";
    for (BYTE turn = 0; turn < 4; turn++)
        for (bool reverse : {false, true})
            text += "turn " + std::to_string(turn) + " " + std::to_string(reverse ? 1 : 0) + " " +
                    HexOf(TurnedBits(w, h, w, glyph, turn, reverse)) + "\n";
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "turns.txt", text));
    // The direction byte's other bits (fixed pitch) do not turn anything.
    EXPECT_EQ(TurnedBits(w, h, w, glyph, 0x81, false), TurnedBits(w, h, w, glyph, 1, false));
}

TEST(GlyphTurns, ABoxWiderOrNarrowerThanItsGlyph)
{
    // A 3 x 2 glyph, all black, in a box 5 wide: turned, the blank columns
    // of the box's right end come first.
    std::string glyph = {(char)0xE0, (char)0xE0};
    struct Case { WORD box; BYTE dir; int x, y; bool ink; } cases[] = {
        {5, 0, 2, 1, true}, {5, 0, 3, 0, false},
        {5, 1, 0, 4, true}, {5, 1, 1, 2, true}, {5, 1, 0, 1, false}, {5, 1, 1, 0, false},
        {5, 2, 2, 0, true}, {5, 2, 1, 1, false}, {5, 2, 4, 1, true},
        {5, 3, 0, 0, true}, {5, 3, 1, 2, true}, {5, 3, 0, 3, false},
        // A box narrower than the glyph cuts its right end.
        {2, 1, 0, 0, true}, {2, 1, 1, 1, true}, {2, 2, 0, 0, true}, {2, 3, 1, 1, true},
    };
    for (const Case &c : cases) {
        std::string out = TurnedBits(c.box, 2, 3, glyph, c.dir, true);
        int line = ((c.dir & 1 ? 2 : c.box) + 15) / 16 * 2;
        EXPECT_EQ(Bit(out, line, c.x, c.y), c.ink) << "box " << c.box << " dir " << (int)c.dir << " at " << c.x << ","
                                                    << c.y;
    }
}

TEST(SjisToJis, FixedRulesAndTheStandardOne)
{
    struct Case { WORD sjis, jis; } cases[] = {
        {0x2020, 0x2121}, {0x8140, 0x2121}, {0x889F, 0x3021}, {0x829F, 0x2421}, {0x9FFC, 0x5E7E},
        {0xE040, 0x5F21}, {0xEAA4, 0x7426}, {0x81BE, 0x2240}, {0x817E, 0x215F}, {0x8180, 0x2160},
        // Kept as they are.
        {0xF040, 0xF040}, {0xFFFF, 0xFFFF}, {0xA5B1, 0xA5B1}, {0xDF40, 0xDF40},
        // A high byte 0x80 or a low byte below 0x20 moves by 0x6000.
        {0x8041, 0x2041}, {0x8210, 0x2210}, {0x0D0A, 0xAD0A},
    };
    for (const Case &c : cases) EXPECT_EQ(SJisToJisFnUW(c.sjis), c.jis) << std::hex << c.sjis;

    std::string text;
    char line[16];
    for (int lead = 0x81; lead <= 0xFC; lead++)
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            snprintf(line, sizeof line, "%04X %04X\n", lead << 8 | trail, SJisToJisFnUW((WORD)(lead << 8 | trail)));
            text += line;
        }
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "sjis2jis.txt", text));
}

namespace {

// A kanji font file opened as the kanji font of the glyph helpers.
class KanjiFontFile : public LbFontTest {
protected:
    void Open(const KjFontDesc &desc, WORD layout)
    {
        path_ = fonts_ + "kanji.fon";
        bytes_ = BuildKjFont(desc);
        ASSERT_TRUE(WriteBytes(path_, bytes_));
        g_QvKanjiFont.hFile = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                          nullptr);
        ASSERT_NE(g_QvKanjiFont.hFile, INVALID_HANDLE_VALUE);
        g_QvKanjiFont.wLayout = layout;
        memcpy(&g_QvKanjiFont.glyph, &bytes_[57], sizeof g_QvKanjiFont.glyph);
    }
    // The glyph that the address of a code leads to, unpacked.
    std::string GlyphAt(WORD jis, const TextItemSt *item)
    {
        DWORD at = CalExtKanjiAdrFnUL(jis, item);
        if (!at) return "";
        const KjGlyphHeaderSt &h = g_QvKanjiFont.glyph;
        std::string out(((h.wCellWidth + 7) / 8) * ((h.wCellHeight + 7) / 8) * 8, '\x33');
        std::string packed = bytes_.substr(64 + at);
        packed.resize(packed.size() + 0x10000, '\0');
        ExpandFontDataFnV(&h, (const BYTE *)packed.data(), (BYTE *)&out[0]);
        return out;
    }
    // The unpacked area holds the glyph and zeros after it.
    static bool SameGlyph(const std::string &got, const std::string &want)
    {
        if (got.size() < want.size() || got.compare(0, want.size(), want) != 0) return false;
        return got.find_first_not_of('\0', want.size()) == std::string::npos;
    }
    std::string path_, bytes_;
};

} // namespace

TEST_F(KanjiFontFile, AddressesByLayoutAndUnpackedGlyphs)
{
    struct Case { int layout, method; bool columns; WORD w, h; } fonts[] = {
        {0, 0, false, 24, 24}, {0, 1, false, 24, 24}, {0, 2, false, 16, 16}, {0, 3, true, 24, 24},
        {0, 4, false, 32, 32}, {1, 2, false, 18, 21}, {2, 1, true, 23, 23}, {0, 6, false, 15, 15},
        {1, 3, true, 35, 36},
    };
    for (const Case &f : fonts) {
        KjFontDesc desc;
        desc.layout = f.layout;
        desc.method = f.method;
        desc.columns = f.columns;
        desc.width = f.w;
        desc.height = f.h;
        // Codes 0x2121 and 0x3021 and, by layout, where the file keeps them.
        BYTE row3021 = f.layout == 1 ? 0x0E : f.layout == 2 ? 0x07 : 0x0F;
        desc.glyphs = {{0, 0, FixtureBitmap(f.w, f.h, 1)}, {row3021, 0, FixtureBitmap(f.w, f.h, 2)},
                       {0, 5, FixtureBitmap(f.w, f.h, 3)}};
        Open(desc, (WORD)f.layout);
        std::string what = "layout " + std::to_string(f.layout) + " method " + std::to_string(f.method);
        EXPECT_TRUE(SameGlyph(GlyphAt(0x2121, nullptr), DecodedGlyph(desc, desc.glyphs[0].bitmap))) << what;
        EXPECT_TRUE(SameGlyph(GlyphAt(0x3021, nullptr), DecodedGlyph(desc, desc.glyphs[1].bitmap))) << what;
        EXPECT_TRUE(SameGlyph(GlyphAt(0x2126, nullptr), DecodedGlyph(desc, desc.glyphs[2].bitmap))) << what;
        // No glyph, codes outside the table.
        EXPECT_EQ(CalExtKanjiAdrFnUL(0x2122, nullptr), 0u) << what;
        EXPECT_EQ(CalExtKanjiAdrFnUL(0x2100, nullptr), 0u) << what;
        EXPECT_EQ(CalExtKanjiAdrFnUL(0x217F, nullptr), 0u) << what;
        Reset();
    }
}

TEST_F(KanjiFontFile, VerticalFormsOfTheStandardLayout)
{
    KjFontDesc desc;
    desc.method = 1;
    desc.glyphs = {{0x00, 0x22, FixtureBitmap(24, 24, 10)}, {0x77, 0x22, FixtureBitmap(24, 24, 11)},
                   {0x00, 0x01, FixtureBitmap(24, 24, 12)}, {0x77, 0x4B, FixtureBitmap(24, 24, 13)},
                   {0x77, 0x4A, FixtureBitmap(24, 24, 14)}, {0x00, 0x02, FixtureBitmap(24, 24, 15)}};
    TextItemSt across = LbFontTest::Item("x"), down = LbFontTest::Item("x", 0, TXF_VERTICAL);
    struct Case { WORD layout, jis; const TextItemSt *item; int glyph; } cases[] = {
        {0, 0x2143, &across, 0}, {0, 0x2143, &down, 1}, {0, 0x2122, &across, 2}, {0, 0x2122, &down, 3},
        {0, 0x2123, &down, 4}, {0, 0x2123, &across, 5},
        // Other layouts have no vertical forms.
        {1, 0x2143, &down, 0},
    };
    for (const Case &c : cases) {
        desc.layout = c.layout;
        Open(desc, c.layout);
        EXPECT_TRUE(SameGlyph(GlyphAt(c.jis, c.item), DecodedGlyph(desc, desc.glyphs[c.glyph].bitmap)))
            << std::hex << c.jis << (c.item == &down ? " down" : "");
        Reset();
    }
    EXPECT_EQ(CalExtKanjiAdrFnUL(0x2143, &down), 0u);   // no kanji font open
}

TEST(PackedGlyphs, RowPassAsStored)
{
    // Method 1 with one flag byte: the first four bytes from the data, then
    // the difference rows from both ends. Columns (bit 6) of a glyph 4 wide
    // and 3 high: row 3 is left as stored, as the pass counts from row 2.
    struct Case { BYTE flags; WORD w, h; BYTE out[4]; } cases[] = {
        {0x01, 16, 4, {0x01, 0x02, 0x05, 0x0A}},   // rows of 2 bytes: row 1 ^= row 0
        {0x01, 8, 4, {0x01, 0x03, 0x0C, 0x08}},    // rows 1 ^= 0, 2 ^= 3
        {0x01, 8, 3, {0x01, 0x07, 0x04, 0x08}},    // row 1 ^= 0 ^ 2; 3 is past the glyph
        {0x41, 4, 3, {0x01, 0x07, 0x04, 0x08}},    // columns 1 ^= 0 ^ 2, 3 as stored
        {0x41, 4, 4, {0x01, 0x03, 0x0C, 0x08}},
        {0x41, 1, 1, {0x01, 0x02, 0x04, 0x08}},    // fewer than 2 pairs: no pass
    };
    const BYTE packed[] = {0xF0, 0x01, 0x02, 0x04, 0x08};
    for (const Case &c : cases) {
        KjGlyphHeaderSt h = {c.flags, 1, c.w, c.h};
        BYTE out[64];
        memset(out, 0x77, sizeof out);
        ExpandFontDataFnV(&h, packed, out);
        EXPECT_EQ(memcmp(out, c.out, 4), 0) << std::hex << (int)c.flags << " " << c.w << "x" << c.h << ": "
                                            << (int)out[0] << " " << (int)out[1] << " " << (int)out[2] << " " << (int)out[3];
        size_t size = (size_t)((c.w + 7) / 8) * ((c.h + 7) / 8) * 8;
        for (size_t i = 4; i < size; i++) EXPECT_EQ(out[i], 0) << i;
        for (size_t i = size; i < sizeof out; i++) EXPECT_EQ(out[i], 0x77) << "written past " << size;
    }
    // Methods 0 and 5-7 copy the count of bytes as they are.
    KjGlyphHeaderSt copy = {0x05, 3, 8, 8};
    BYTE out[64];
    ExpandFontDataFnV(&copy, packed, out);
    EXPECT_EQ(memcmp(out, packed, 3), 0);
    EXPECT_EQ(out[3], 0);
}
