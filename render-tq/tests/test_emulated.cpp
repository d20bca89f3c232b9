// Text items rasterised as the TQ3K printers build them, called as a host
// calls them: items turned after rasterising against their unturned
// drawing, face replacement, padding, background combination, and many
// outline-face items in a row. The turned items are also written as BMP
// files for the check on the Linux side (check_emulated.py).
#include "fontenv.h"
#include "canvas.h"
#include "text/textint.h"
#include "gdiwatch.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;

// A 24 x 24 glyph that no turn or mirror maps onto itself.
std::string CornerGlyph()
{
    std::string s(3 * 24, '\0');
    auto set = [&](int x, int y) { s[y * 3 + x / 8] |= (char)(0x80 >> (x % 8)); };
    for (int i = 0; i < 24; i++) {
        set(i, 0);
        set(0, i);
    }
    for (int y = 18; y < 21; y++)
        for (int x = 18; x < 21; x++) set(x, y);
    return s;
}

// The pixels of a rectangle as rows of '#' and '.'.
struct Image {
    int w = 0, h = 0;
    std::string px;
    char at(int x, int y) const { return px[(size_t)y * w + x]; }
};

Image Cut(const Canvas &c, RECT r)
{
    Image img;
    img.w = r.right - r.left;
    img.h = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) img.px += c.Black(x, y) ? '#' : '.';
    return img;
}

// Turned by quarter turns anticlockwise.
Image Turn(const Image &src, int turns)
{
    Image img = src;
    for (int t = 0; t < turns; t++) {
        Image out;
        out.w = img.h;
        out.h = img.w;
        out.px.assign(img.px.size(), '.');
        for (int y = 0; y < img.h; y++)
            for (int x = 0; x < img.w; x++) out.px[(size_t)(img.w - 1 - x) * out.w + y] = img.at(x, y);
        img = out;
    }
    return img;
}

void SaveImage(const Image &img, const std::string &path)
{
    Canvas c(img.w, img.h);
    for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
            if (img.at(x, y) == '#') SetPixel(c.dc(), x, y, RGB(0, 0, 0));
    c.SaveBmp(path);
}

// Where an item landed, from the anchor and the signed extent it wrote back.
RECT Landed(const TextItemSt &item)
{
    RECT r;
    r.left = item.sWidth < 0 ? item.sX + item.sWidth : item.sX;
    r.top = item.sHeight < 0 ? item.sY + item.sHeight : item.sY;
    r.right = r.left + abs(item.sWidth);
    r.bottom = r.top + abs(item.sHeight);
    return r;
}

class Emulated : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        KjFontDesc fontDef;
        fontDef.glyphs = {{15, 0, CornerGlyph()}};  // 亜
        WriteStandard("標準２４×２４", BuildKjFont(fontDef));
        WriteRoman(StandardRomanFonts(true));
        ASSERT_EQ(GetFontFamiliesFnV(8), 1);
        SetHeadDpmFnV(100);  // 0.1 mm is one dot
        SetDispRateFnV(1.0);
    }
    void TearDown() override
    {
        g_UserFontResult = -1;
        FontTest::TearDown();
    }
    static TextItemSt Kanji(const char *face, const char *text, DWORD flags = 0, WORD options = 0, WORD dir = 0)
    {
        TextItemSt item = Item(face, kKanji | flags);
        item.wLength = (WORD)strlen(text);
        item.prt.wPrtType = 8;
        item.prt.wPrtOptions = options;
        item.wDirection = dir;
        item.sX = 100;
        item.sY = 100;
        return item;
    }
    static TextItemSt Roman(const char *text, DWORD flags = 0, WORD options = 0, WORD dir = 0)
    {
        TextItemSt item = Item("Sans-Narrow-Bold 6.5", flags);
        item.wLength = (WORD)strlen(text);
        item.prt.wPrtType = 8;
        item.prt.wPrtOptions = options;
        item.wDirection = dir;
        item.sX = 100;
        item.sY = 100;
        return item;
    }
    // Draws a fresh copy of the item and its text, as a host does.
    static short Draw(Canvas &c, TextItemSt &item, const char *text, bool kanji, BOOL numeric = FALSE)
    {
        std::vector<char> buf(text, text + strlen(text));
        buf.resize(std::max<size_t>(item.wLength, buf.size()) + 1, '\0');
        short type = 8;
        return kanji ? DrawStringTQ3K_KANJI_FnSW(c.dc(), &item, buf.data(), 0, 0, 0, &type)
                     : DrawStringTQ3K_ROMA_FnSW(c.dc(), &item, buf.data(), 0, numeric, &type);
    }
};

}  // namespace

TEST_F(Emulated, TurnedAfterwardsEqualsTheUnturnedItemTurned)
{
    CreateDirectoryA("emulated_out", nullptr);
    struct Case {
        const char *name;
        bool kanji;
        const char *face, *text;
        DWORD flags;
        WORD options;
        short w, h;  // box in 0.1 mm for option 0x20
        WORD dir;
    } cases[] = {
        {"double_odd", true, "標準２４×２４", "亜亜", TXF_DOUBLE_SIZE, 0, 0, 0, 1},
        {"box_valign_odd", true, "標準２４×２４", "亜亜", 0, TXP_BOX_MODE | TXP_LAYOUT_BOX | 0x40, 70, 40, 3},
        {"vertical", true, "標準２４×２４", "亜亜", TXF_VERTICAL, 0, 0, 0, 1},
        {"half_tag", true, "標準２４×２４", "^F亜亜", 0, 0, 0, 0, 2},
        {"reverse_tag", true, "標準２４×２４", "亜^X亜", 0, 0, 0, 0, 3},
        {"outline", true, "ＭＳ ゴシック", "亜亜", 0, 0, 0, 0, 1},
        {"roman_proportional", false, "", "AWx", 0, TXP_BOX_MODE | TXP_PROPORTIONAL, 0, 0, 1},
        {"roman_reverse_tag", false, "", "A^XWx", 0, 0, 0, 0, 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas flat(300, 300), turned(300, 300);
        auto make = [&](WORD dir) {
            TextItemSt item = k.kanji ? Kanji(k.face, k.text, k.flags, k.options, dir)
                                      : Roman(k.text, k.flags, k.options, dir);
            item.sWidth = k.w;
            item.sHeight = k.h;
            return item;
        };
        TextItemSt a = make(0), b = make(k.dir);
        ASSERT_EQ(Draw(flat, a, k.text, k.kanji), 0);
        ASSERT_EQ(Draw(turned, b, k.text, k.kanji), 0);
        // Extents swap for odd turns and take the signs of the direction.
        int aw = a.sWidth, ah = a.sHeight;
        ASSERT_GT(aw, 0);
        ASSERT_GT(ah, 0);
        struct { short w, h; } want[4] = {{(short)aw, (short)ah}, {(short)ah, (short)-aw},
                                          {(short)-aw, (short)-ah}, {(short)-ah, (short)aw}};
        EXPECT_EQ(b.sWidth, want[k.dir].w);
        EXPECT_EQ(b.sHeight, want[k.dir].h);
        EXPECT_EQ(b.sX, 100);
        EXPECT_EQ(b.sY, 100);
        Image dir0 = Cut(flat, Landed(a)), dirN = Cut(turned, Landed(b));
        EXPECT_NE(dir0.px.find('#'), std::string::npos) << "nothing drawn";
        Image expected = Turn(dir0, k.dir);
        EXPECT_EQ(dirN.px, expected.px);
        SaveImage(dir0, std::string("emulated_out\\") + k.name + "_0.bmp");
        SaveImage(dirN, std::string("emulated_out\\") + k.name + "_" + std::to_string(k.dir) + ".bmp");
        // Nothing outside the item.
        EXPECT_EQ(Cut(turned, RECT{0, 0, 300, 300}).px.find('#') != std::string::npos,
                  dirN.px.find('#') != std::string::npos);
    }
}

TEST_F(Emulated, PreparationOfTheText)
{
    Canvas c(300, 200);
    struct Case {
        const char *what;
        const char *text;
        WORD length;
        BOOL numeric;
        const char *want;
    } cases[] = {
        // A caret before a control letter stays with it; other bytes that
        // are no part of a number become blanks, and trailing blanks go.
        {"numeric", "12^Bx", 6, TRUE, "12^B"},
        {"numeric other caret", "1^a2", 4, TRUE, "1  2"},
        {"plain", "A\tW", 5, FALSE, "A W"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        TextItemSt item = Roman(k.text);
        item.wLength = k.length;
        std::vector<char> buf(k.text, k.text + strlen(k.text));
        buf.resize(std::max<size_t>(k.length, buf.size()) + 1, '\0');
        short type = 8;
        EXPECT_EQ(DrawStringTQ3K_ROMA_FnSW(c.dc(), &item, buf.data(), 0, k.numeric, &type), 0);
        EXPECT_STREQ(buf.data(), k.want);
        EXPECT_EQ(item.wLength, k.length);
    }
}

TEST_F(Emulated, OutlineFacesAreReplacedAndLeaveNoObjectBehind)
{
    Canvas c(300, 200);
    TextItemSt item = Kanji("アウトライン 明朝", "亜亜");
    item.wSize = 100;
    ASSERT_EQ(Draw(c, item, "亜亜", true), 0);
    EXPECT_STREQ(item.szFaceName, "ＭＳ 明朝");
    Image first = Cut(c, Landed(item));
    EXPECT_NE(first.px.find('#'), std::string::npos);
    EXPECT_FALSE(DevFontIsOpen());

    // Many items in a row: an object left per call would use up the
    // process's GDI handles long before the end.
    HGDIOBJ font = GetCurrentObject(c.dc(), OBJ_FONT);
    ASSERT_TRUE(GdiCountMoves());
    DWORD before = GdiObjectCount();
    for (int i = 0; i < 20000; i++) {
        TextItemSt again = Kanji("アウトライン ゴシック", "亜亜", 0, 0, (WORD)(i % 4));
        again.wSize = 100;
        ASSERT_EQ(Draw(c, again, "亜亜", true), 0) << "call " << i;
    }
    DWORD after = GdiObjectCount();
    EXPECT_LE(after, before + 2);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_FONT), font);
    c.Clear();
    TextItemSt last = Kanji("アウトライン 明朝", "亜亜");
    last.wSize = 100;
    ASSERT_EQ(Draw(c, last, "亜亜", true), 0);
    EXPECT_EQ(Cut(c, Landed(last)).px, first.px);
}

TEST_F(Emulated, BackgroundCombination)
{
    // An empty text with the background option leaves the target as it was;
    // without the option the item paints its paper over it.
    for (bool combine : {false, true}) {
        SCOPED_TRACE(combine ? "combined" : "plain");
        Canvas c(300, 200);
        PatBlt(c.dc(), 100, 100, 10, 40, BLACKNESS);
        TextItemSt item = Roman("", 0, combine ? TXP_BACKGROUND : 0);
        item.wLength = 3;
        ASSERT_EQ(Draw(c, item, "", false), 0);
        RECT r = Landed(item);
        ASSERT_GT(r.right, 105);
        EXPECT_EQ(c.Black(105, 105), combine);
        EXPECT_FALSE(c.Black(r.right - 1, 105));
    }
}

TEST_F(Emulated, ReversedItemWithALineBreak)
{
    // The line break shares its control flag with the reverse pair: a
    // reversed box item with a break must keep its background like one
    // without.
    Canvas c(300, 300);
    std::vector<bool> corners;
    for (const char *text : {"亜亜", "亜^R亜"}) {
        SCOPED_TRACE(text);
        c.Clear();
        TextItemSt item = Kanji("標準２４×２４", text, TXF_REVERSE, TXP_BOX_MODE | TXP_LAYOUT_BOX);
        item.sWidth = 80;
        item.sHeight = 80;
        ASSERT_EQ(Draw(c, item, text, true), 0);
        RECT r = Landed(item);
        corners.push_back(c.Black(r.right - 2, r.bottom - 2));
    }
    EXPECT_EQ(corners[0], corners[1]) << "corner of the reversed box";
}

TEST_F(Emulated, ItemLargerThanTheTurningArea)
{
    // 2000 x 1400 dots take 350,000 bytes at one bit a dot: more than the
    // turning area holds, so the item is turned in an area of its own size.
    Canvas flat(2200, 1600), turned(1600, 2200);
    auto make = [&](WORD dir) {
        TextItemSt item = Kanji("標準２４×２４", "亜亜", 0, TXP_BOX_MODE | TXP_LAYOUT_BOX | 0x40, dir);
        item.sWidth = 2000;
        item.sHeight = 1400;
        return item;
    };
    TextItemSt a = make(0), b = make(1);
    ASSERT_EQ(Draw(flat, a, "亜亜", true), 0);
    b.sY = 2100;
    ASSERT_EQ(Draw(turned, b, "亜亜", true), 0);
    ASSERT_EQ(a.sWidth, 2000);
    ASSERT_EQ(a.sHeight, 1400);
    EXPECT_EQ(b.sWidth, 1400);
    EXPECT_EQ(b.sHeight, -2000);
    Image dir0 = Cut(flat, Landed(a));
    EXPECT_NE(dir0.px.find('#'), std::string::npos);
    EXPECT_EQ(Cut(turned, Landed(b)).px, Turn(dir0, 1).px);
}
