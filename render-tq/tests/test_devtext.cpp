// Text items in device fonts and the glyph operations under them, with
// fixture fonts: extents by font kind and rate, the four size rules, the
// preparation and the exits of DrawStringFnSW, quarter turns, the glyph
// copy, the outline kanji and Shift-JIS to JIS. Turns, outline glyphs and
// JIS codes are also written for the checks on the Linux side.
#include "fontenv.h"
#include "canvas.h"
#include "text/textint.h"
#include "boxwatch.h"
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;
const DWORD kFixed = (DWORD)TXF_DEVFONT_ROMAN_F << TXF_DEVFONT_SHIFT;
const WORD kType0 = 0, kType8 = 8;

const BYTE *B(const char *s)
{
    return (const BYTE *)s;
}

class DevText : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        KjFontDesc fontDef;
        WriteStandard("標準２４×２４", BuildKjFont(fontDef));
        WriteRoman(StandardRomanFonts(false));
        // The catalogue first: the roman cells come from it.
        ASSERT_EQ(GetFontFamiliesFnV(kType0), 1);
    }
    void TearDown() override
    {
        g_UserFontResult = -1;
        FontTest::TearDown();
    }
    // Opens the item's font as the drawing code does.
    void Open(TextItemSt &item, WORD type = kType0)
    {
        short t = (short)type;
        ASSERT_EQ(CreateUserFontFnSW(NULL, &item, &t, FALSE), 0) << item.szFaceName;
    }
    static StrInfoSt Tags(std::vector<std::pair<int, WORD>> words)
    {
        StrInfoSt info = {};
        info.dwHasTags = 1;
        for (auto &w : words) info.awTags[w.first] = w.second;
        return info;
    }
};

}  // namespace

// "Sans-Narrow-Bold 10" of the fixture: W1 11, H1 21, W2 13, H2 23; 'A'
// advances 1 + 10, 'W' 1 + 14, a blank W2.
TEST_F(DevText, ExtentsByKindAndRate)
{
    StrInfoSt half = Tags({{2, STRTAG_H}, {3, STRTAG_H}});
    struct Case {
        const char *face;
        DWORD flags;
        WORD rw, rh;
        const char *text;
        WORD len;
        const StrInfoSt *info;
        int width, height;
    } cases[] = {
        {"標準２４×２４", kKanji, 100, 100, "亜亜", 4, nullptr, 48, 24},
        {"標準２４×２４", kKanji, 150, 50, "亜亜", 4, nullptr, 72, 12},
        {"標準２４×２４", kKanji, 33, 33, "亜", 2, nullptr, 8, 8},  // 7.92 rounds up
        {"標準２４×２４", kKanji, 100, 100, "亜亜亜", 6, &half, 60, 24},
        {"標準２４×２４", kKanji | TXF_VERTICAL, 100, 200, "亜亜亜", 6, &half, 24, 120},
        {"Sans-Narrow-Bold 10", kFixed, 100, 100, "AWx", 3, nullptr, 39, 23},
        {"Sans-Narrow-Bold 10", kFixed, 50, 50, "AWx", 3, nullptr, 21, 12},
        {"Sans-Narrow-Bold 10", 0, 100, 100, "AW", 2, nullptr, 26, 21},
        {"Sans-Narrow-Bold 10", 0, 100, 100, "A W\x88", 4, nullptr, 52, 21},
        {"Sans-Narrow-Bold 10", 0, 200, 100, "AW", 2, nullptr, 52, 21},
        {"Sans-Narrow-Bold 10", 0, 100, 100, nullptr, 3, nullptr, 33, 21},
    };
    for (const Case &c : cases) {
        TextItemSt item = Item(c.face, c.flags);
        item.wWidthPercent = c.rw;
        item.wHeightPercent = c.rh;
        Open(item);
        DWORD size = GetDevTextSizeFnDW(&item, B(c.text), c.len, c.info);
        EXPECT_EQ(LOWORD(size), c.width) << c.face << " " << (c.text ? c.text : "-") << " " << c.rw;
        EXPECT_EQ(HIWORD(size), c.height) << c.face << " " << (c.text ? c.text : "-") << " " << c.rh;
    }
}

TEST_F(DevText, ExtentsOfThePrinterMeasure)
{
    // Unscaled; the state says when the text itself was measured.
    StrInfoSt half = Tags({{0, STRTAG_F}});
    struct Case {
        const char *face;
        DWORD flags;
        const char *text;
        WORD len;
        const StrInfoSt *info;
        WORD stateIn;
        BOOL perGlyph;
        int width, height;
        WORD stateOut;
    } cases[] = {
        {"標準２４×２４", kKanji, "亜亜", 4, nullptr, 0, FALSE, 24, 24, 0},
        {"標準２４×２４", kKanji, "亜亜", 4, &half, 0, FALSE, 36, 24, 1},
        {"Sans-Narrow-Bold 10", kFixed, "AW", 2, nullptr, 0, FALSE, 13, 23, 0},
        {"Sans-Narrow-Bold 10", kFixed, "AW", 2, nullptr, 2, FALSE, 26, 21, 1},
        {"Sans-Narrow-Bold 10", 0, nullptr, 2, nullptr, 0, FALSE, 11, 21, 0},
        {"Sans-Narrow-Bold 10", 0, "AW", 2, nullptr, 0, FALSE, 26, 21, 1},
        // Fonts 7 to 11 measure one cell unless asked glyph by glyph.
        {"OCRB-Standard  8", 0, "AW", 2, nullptr, 0, FALSE, 17, 27, 0},
        {"OCRB-Standard  8", 0, "AW", 2, nullptr, 0, TRUE, 26, 27, 1},
    };
    for (const Case &c : cases) {
        TextItemSt item = Item(c.face, c.flags);
        item.wWidthPercent = 300;  // never applied here
        Open(item);
        WORD state = c.stateIn;
        DWORD size = GetTQ3KDevTextSizeFnDW(&item, B(c.text), c.len, c.info, &state, c.perGlyph);
        SCOPED_TRACE(std::string(c.face) + " " + (c.text ? c.text : "-"));
        EXPECT_EQ(LOWORD(size), c.width);
        EXPECT_EQ(HIWORD(size), c.height);
        EXPECT_EQ(state, c.stateOut);
    }
}

TEST_F(DevText, SizeRules)
{
    DensityScope density(80);
    StrInfoSt half = Tags({{0, STRTAG_H}, {1, STRTAG_H}});
    struct Case {
        const char *what;
        const char *face;
        DWORD flags;
        WORD type, dir, length, cpl, options;
        short pitch, linePitch, w, h;
        WORD rw;
        const char *text;
        const StrInfoSt *info;
        BOOL cell;
        int b, a;        // width and height before packing
        int storedW;     // -1: the item's w is left alone
        WORD rwAfter;
    } cases[] = {
        // Text given, other printers: whole string across, character by character down.
        {"text across", "Sans-Narrow-Bold 10", 0, 0, 0, 2, 0, 0, 3, 0, 0, 0, 100, "AW", nullptr, 0, 29, 21, -1, 100},
        {"text across dir 1", "Sans-Narrow-Bold 10", 0, 0, 1, 2, 0, 0, 3, 0, 0, 0, 100, "AW", nullptr, 0, 29, 21, -1, 100},
        {"text down", "標準２４×２４", kKanji | TXF_VERTICAL, 0, 0, 4, 0, 0, 2, 0, 0, 0, 100, "亜亜", nullptr, 0, 24, 50, -1, 100},
        // Types 8 and 9 with text: a measured text as it is, a cell laid out
        // in lines, a box from w and h.
        {"measured", "Sans-Narrow-Bold 10", 0, 8, 0, 2, 0, 0, 3, 0, 0, 0, 50, "AW", nullptr, 0, 26, 21, 26, 50},
        {"cell grid", "標準２４×２４", kKanji, 9, 0, 4, 0, 0, 2, 0, 0, 0, 50, "亜亜", nullptr, 0, 50, 24, 50, 100},
        {"cell grid lines", "標準２４×２４", kKanji, 9, 0, 8, 4, TXP_LAYOUT_LINES, 2, 5, 0, 0, 100, "亜亜亜亜", nullptr, 0, 50, 53, 50, 100},
        {"box", "標準２４×２４", kKanji, 8, 0, 4, 0, TXP_LAYOUT_BOX, 2, 0, 100, 50, 100, "亜亜", nullptr, 0, 80, 40, 80, 100},
        // Types 8 and 9 without text.
        {"fixed cell", "Sans-Narrow-Bold 10", 0, 8, 0, 3, 0, 0, 2, 0, 0, 0, 50, nullptr, nullptr, 1, 43, 23, -1, 100},
        {"fixed cell box", "Sans-Narrow-Bold 10", 0, 8, 0, 3, 2, TXP_BOX_MODE | TXP_LAYOUT_LINES, 2, 5, 0, 0, 100, nullptr, nullptr, 1, 28, 51, 28, 100},
        {"font 7 cell", "OCRB-Standard  8", 0, 8, 0, 2, 0, 0, 0, 0, 0, 0, 100, nullptr, nullptr, 0, 34, 27, -1, 100},
        {"W measured", "Sans-Narrow-Bold 10", 0, 8, 0, 2, 0, 0, 0, 0, 0, 0, 200, nullptr, nullptr, 0, 60, 21, -1, 200},
        // Other printers without text.
        {"roman length", "Sans-Narrow-Bold 10", 0, 0, 0, 3, 0, 0, 2, 0, 0, 0, 100, nullptr, nullptr, 0, 37, 21, -1, 100},
        {"roman lines", "Sans-Narrow-Bold 10", 0, 0, 0, 3, 2, 0, 2, 5, 0, 0, 100, nullptr, nullptr, 0, 24, 47, -1, 100},
        {"fixed roman", "Sans-Narrow-Bold 10", kFixed, 0, 0, 3, 0, 0, 2, 0, 0, 0, 100, nullptr, nullptr, 0, 43, 23, -1, 100},
        {"kanji length", "標準２４×２４", kKanji, 0, 0, 4, 0, 0, 2, 0, 0, 0, 100, nullptr, nullptr, 0, 50, 24, -1, 100},
        {"kanji down", "標準２４×２４", kKanji | TXF_VERTICAL, 0, 0, 4, 0, 0, 2, 0, 0, 0, 100, nullptr, nullptr, 0, 24, 50, -1, 100},
        {"kanji half tag", "標準２４×２４", kKanji, 0, 0, 4, 0, 0, 2, 0, 0, 0, 100, nullptr, &half, 0, 38, 24, -1, 100},
        // The pad kinds stand for no text.
        {"text 1", "Sans-Narrow-Bold 10", 0, 0, 0, 3, 0, 0, 2, 0, 0, 0, 100, (const char *)1, nullptr, 0, 37, 21, -1, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextItemSt item = Item(c.face, c.flags);
        item.prt.wPrtType = c.type;
        item.prt.wPrtOptions = c.options;
        item.wDirection = c.dir;
        item.wLength = c.length;
        item.wCharsPerLine = c.cpl;
        item.sCharPitch = c.pitch;
        item.sLinePitch = c.linePitch;
        item.sWidth = c.w;
        item.sHeight = c.h;
        Open(item);
        item.wWidthPercent = c.rw;
        g_DevFont.wWidthRate = c.rw;
        DWORD size = GetStringSizeExFnDW(NULL, &item, c.text, (StrInfoSt *)c.info, c.cell);
        DWORD want = (c.dir & 1) ? ((DWORD)c.b << 16 | (WORD)c.a) : ((DWORD)c.a << 16 | (WORD)c.b);
        EXPECT_EQ(size, want) << LOWORD(size) << " " << HIWORD(size);
        if (c.storedW >= 0) {
            EXPECT_EQ(item.sWidth, c.storedW);
            EXPECT_EQ(item.sHeight, c.a);
        } else {
            EXPECT_EQ(item.sWidth, c.w);
        }
        EXPECT_EQ(item.wWidthPercent, c.rwAfter);
    }
    // No length to lay out: 0.
    TextItemSt item = Item("標準２４×２４", kKanji);
    item.prt.wPrtType = 8;
    Open(item);
    EXPECT_EQ(GetStringSizeExFnDW(NULL, &item, "亜", nullptr, 0), 0u);
    item.prt.wPrtOptions = TXP_BOX_MODE;
    EXPECT_EQ(GetStringSizeExFnDW(NULL, &item, nullptr, nullptr, 0), 0u);
}

TEST_F(DevText, DrawStringPreparesTheText)
{
    // The text buffer shows the preparation, and the device font is closed
    // after the drawing whatever the line drawer made of the text.
    DensityScope density(80);
    SetDispRateFnV(1.0);
    Canvas canvas(200, 100);
    struct Case {
        const char *what;
        std::string text;
        WORD length;
        DWORD flags;
        short pad;
        BOOL digits;
        std::string want;
        WORD widthPercent;
    } cases[] = {
        {"right end kept", "ABCDEFGHIJKL", 8, 0x0C, 0, FALSE, "EFGHIJKL", 100},
        {"control bytes", "A\tB\r\nC", 6, 0, 0, FALSE, "A B  C", 100},
        {"digits only", "12A4+,-.\\x", 12, 0, 0, FALSE, "12A4+,-.\\x", 100},
        {"digits only", "12A4+,-.\\x", 12, 0, 0, TRUE, "12 4+,-.\\", 100},
        {"leading blanks kept", "  AB  ", 6, 0x00, 0, FALSE, "  AB", 100},
        {"leading blanks dropped", "  AB", 6, 0x08, 0, FALSE, "AB", 100},
        {"fixed cells", " AB", 5, 0x10, 2, FALSE, "AB", 100},
        {"full width", "^B亜", 6, 0x04, 1, FALSE, "亜", 100},
        {"full width doubled", "　亜", 6, 0x04 | TXF_DOUBLE_SIZE, 1, FALSE, "亜", 200},
        {"full width after a half-width character", "A　　", 5, 0x04, 1, FALSE, "A", 100},
        {"full width not doubled", "亜亜", 6, 0x04 | TXF_DOUBLE_SIZE, 1, FALSE, "亜亜", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> buf(c.text.begin(), c.text.end());
        buf.resize(std::max<size_t>(c.length, buf.size()) + 1, '\0');
        TextItemSt item = Item("Sans-Narrow-Bold 10", c.flags);
        item.wLength = c.length;
        item.sX = 100;
        short type = 0;
        DrawStringFnSW(canvas.dc(), &item, buf.data(), TRUE, c.pad, c.digits, &type);
        EXPECT_EQ(std::string(buf.data()), c.want);
        EXPECT_EQ(item.wWidthPercent, c.widthPercent);
        EXPECT_FALSE(DevFontIsOpen()) << "device font left open";
    }
}

// Every working buffer of the utility library in use: the tags of a
// full-width text cannot be stripped, and the text is not drawn as it
// stands; the call fails, and the record is as it was given, with no
// extent. With a buffer free again it is drawn, its tags stripped.
TEST_F(DevText, AFullWidthTextWhoseTagsCannotBeStrippedIsNotDrawn)
{
    DensityScope density(80);
    SetDispRateFnV(1.0);
    Canvas canvas(200, 100);
    BoxWatch watch;
    std::string buf;
    TextItemSt given = Item("標準２４×２４", kKanji);
    given.wLength = 4;
    given.sX = 75;
    given.sY = 50;
    given.sLinePitch = 30;
    given.sCharPitch = 5;
    given.sWidth = given.sHeight = 77;
    TextItemSt item;
    auto draw = [&] {
        buf = std::string("^B亜") + std::string(4, '\0');
        item = given;
        short type = 0;
        return DrawStringFnSW(canvas.dc(), &item, &buf[0], TRUE, TEXT_PAD_FULLWIDTH, FALSE, &type);
    };
    void *held[TMPBUF_SLOTS];
    for (void *&b : held) ASSERT_NE(b = GetTmpBufFnPV(16), nullptr);
    short failed = draw();
    for (void *b : held) FreeTmpBufFnV(b);
    EXPECT_EQ(failed, -1) << "drawn as " << buf.c_str();
    TextItemSt noExtent = given;
    noExtent.sWidth = noExtent.sHeight = 0;
    EXPECT_EQ(memcmp(&item, &noExtent, sizeof item), 0) << "the record changed";
    EXPECT_FALSE(DevFontIsOpen()) << "device font left open";
    EXPECT_FALSE(watch.seen.empty()) << "the utility library told of no refused buffer";

    EXPECT_EQ(draw(), 0);
    EXPECT_EQ(std::string(buf.c_str()), "亜");
}

TEST_F(DevText, DrawStringExits)
{
    DensityScope density(80);
    SetDispRateFnV(1.0);
    Canvas canvas(100, 50);
    short type = 0;
    struct Case {
        const char *what;
        const char *face;
        std::string text;
        WORD length;
        short result;
        const char *line;
    } cases[] = {
        {"no length", "Sans-Narrow-Bold 10", "AB", 0, 0, "DrawStringFnSW: InfoPST->NumUW==0\n"},
        {"single lead byte", "Sans-Narrow-Bold 10", "\x88", 1, 0, "DrawStringFnSW: a single lead byte\n"},
        {"no font", "Nothing-Like-This 10", "AB", 2, -1, "[ERR]DrawString - CreateUserFont() failed!\n"},
        {"no kanji font", "標準３２×３２", "亜", 2, -1, "[ERR]DrawString - CreateUserFont() failed!\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string buf = c.text + std::string(4, '\0');
        TextItemSt item = Item(c.face);
        item.wLength = c.length;
        item.sWidth = 7;
        item.sHeight = 9;
        std::string log = StartTrace();
        EXPECT_EQ(DrawStringFnSW(canvas.dc(), &item, &buf[0], TRUE, 0, FALSE, &type), c.result);
        s_enable_log(0, nullptr);
        EXPECT_NE(ReadTrace(log).find(c.line), std::string::npos) << ReadTrace(log);
        if (c.result == 0) {
            EXPECT_EQ(item.sWidth, 0);
            EXPECT_EQ(item.sHeight, 0);
        }
        EXPECT_EQ(canvas.InkBox().right, 0);
    }
}

TEST_F(DevText, UserFontRemembersItsResult)
{
    short type = 0;
    TextItemSt missing = Item("Nothing-Like-This 10");
    TextItemSt roman = Item("Sans-Narrow-Bold 10");
    ASSERT_EQ(CreateUserFontFnSW(NULL, &roman, &type, FALSE), 0);
    ASSERT_TRUE(DevFontIsOpen());
    DeleteUserFontFnV(NULL);
    EXPECT_FALSE(DevFontIsOpen());
    // After a failed open, deleting leaves a font opened elsewhere alone.
    EXPECT_EQ(CreateUserFontFnSW(NULL, &missing, &type, FALSE), -1);
    ASSERT_EQ(OpenDeviceFontFnSW(&roman, (const WORD *)&type, FALSE), 0);
    DeleteUserFontFnV(NULL);
    EXPECT_TRUE(DevFontIsOpen());
}

TEST(GlyphOps, NumericBytes)
{
    std::string yes, no;
    for (int c = 1; c < 256; c++) (IsNumericCharFnB((BYTE)c) ? yes : no) += (char)c;
    EXPECT_EQ(yes, "+,-.0123456789\\");
}
