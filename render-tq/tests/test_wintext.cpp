// Windows fonts of text items and the real size of texts in them, called
// through TQDrw.dll as a host calls them: the library reads FixVerNo when it
// is attached, so each setting gets a freshly loaded library.
#include "drwtest.h"
#include "text/textint.h"
#include "boxwatch.h"
#include <string.h>
#include <string>
#include <vector>
#include <algorithm>
#include <initializer_list>

namespace {

const char kGothic[] = "ＭＳ ゴシック";

TextItemSt FontItem(const char *face, WORD size, WORD wp = 100, WORD hp = 100, DWORD flags = 0, WORD dir = 0)
{
    TextItemSt item = {};
    strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
    item.wSize = size;
    item.wWidthPercent = wp;
    item.wHeightPercent = hp;
    item.dwFlags = flags;
    item.wDirection = dir;
    item.bCharset = 128;
    return item;
}

LOGFONTA SelectedFont(HDC dc)
{
    LOGFONTA lf = {};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
    return lf;
}

// The library as a host loads it, after the settings it reads at attach.
struct Library {
    HMODULE lib;
    void(WINAPI *setDpm)(WORD);
    void(WINAPI *setDrawVersion)(INT32);
    short(WINAPI *createFont)(HDC, TextItemSt *);
    POINT(WINAPI *realSize)(HDC, TextItemSt *, const char *, short, BOOL);
    // The same export seen as a function that returns its value in EDX:EAX.
    ULONGLONG(WINAPI *realSizeRegs)(HDC, TextItemSt *, const char *, short, BOOL);

    explicit Library(const char *fixVerNo)
    {
        SetSystemData("FixVerNo", fixVerNo);
        lib = LoadLibraryA((SuiteBinFolder() + "TQDrw.dll").c_str());
        setDpm = (void(WINAPI *)(WORD))(void *)GetProcAddress(lib, "SetHeadDpmFnV");
        setDrawVersion = (void(WINAPI *)(INT32))(void *)GetProcAddress(lib, "SetDrawVersionFnV");
        createFont = (short(WINAPI *)(HDC, TextItemSt *))(void *)GetProcAddress(lib, "CreateWindowFontFnSW");
        realSize = (POINT(WINAPI *)(HDC, TextItemSt *, const char *, short, BOOL))(void *)GetProcAddress(
            lib, "GetStringRealSizeFnPT");
        realSizeRegs = (ULONGLONG(WINAPI *)(HDC, TextItemSt *, const char *, short, BOOL))(void *)realSize;
    }
    ~Library()
    {
        FreeLibrary(lib);
        SetSystemData("FixVerNo", nullptr);
    }
};

// A memory context with the item font of IPAGothic 10 pt selected, as the
// library's measuring at 8 dots a millimetre sees it.
struct MeasuringDc {
    Library lib{"999999"};
    HDC dc = CreateCompatibleDC(NULL);
    bool ready = false;
    MeasuringDc()
    {
        if (!lib.lib || !lib.createFont || !lib.realSize) return;
        lib.setDpm(80);
        lib.setDrawVersion(0);
        TextItemSt font = FontItem(kGothic, 100);
        ready = lib.createFont(dc, &font) == 0;
    }
    ~MeasuringDc()
    {
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
        DeleteDC(dc);
    }
};

// Extent of one character in the font selected into dc.
SIZE Extent(HDC dc, const char *ch, int n)
{
    SIZE s = {};
    GetTextExtentPoint32A(dc, ch, n, &s);
    return s;
}

}  // namespace

TEST(WindowFont, TwoStepFontOfTheItem)
{
    DensityScope density(80);  // 8 dots/mm: 10 pt asks for 28 units (28.24)
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ own = GetCurrentObject(dc, OBJ_FONT);
    // The average width that the first font gives the width scale.
    auto metrics = [&](const char *face) {
        HFONT probe = CreateFontA(28, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 2, 4, face);
        HGDIOBJ old = SelectObject(dc, probe);
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(probe);
        return tm;
    };
    TEXTMETRICA side = metrics("@ＭＳ ゴシック"), tm = metrics(kGothic);

    struct Case {
        const char *face;
        WORD wp, hp;
        DWORD flags;
        WORD dir;
        LONG height, width, escapement, weight;
        BYTE italic;
    } cases[] = {
        {kGothic, 100, 100, 0, 0, 28, tm.tmAveCharWidth, 0, 400, 0},
        {kGothic, 50, 200, TXF_BOLD, 1, 56, (LONG)(0.5f * tm.tmAveCharWidth), 900, 700, 0},
        {kGothic, 150, 100, TXF_ITALIC, 3, 28, (LONG)(1.5f * tm.tmAveCharWidth), 2700, 400, 1},
        // A face on its side swaps the scales and turns one quarter less.
        {"@ＭＳ ゴシック", 200, 50, 0, 1, (LONG)(side.tmHeight * 2.0f), (LONG)(0.5f * side.tmAveCharWidth), 0, 400, 0},
        {"@ＭＳ ゴシック", 100, 100, 0, 0, side.tmHeight, side.tmAveCharWidth, -900, 400, 0},
    };
    for (const Case &c : cases) {
        TextItemSt item = FontItem(c.face, 100, c.wp, c.hp, c.flags, c.dir);
        SCOPED_TRACE(std::string(c.face) + " dir " + std::to_string(c.dir));
        ASSERT_EQ(CreateWindowFontFnSW(dc, &item), 0);
        LOGFONTA lf = SelectedFont(dc);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWidth, c.width);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfOrientation, 0);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfCharSet, 1);
        EXPECT_EQ(lf.lfQuality, 2);
        EXPECT_EQ(lf.lfPitchAndFamily, 4);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        // The slot holds the DC's own font; putting it back frees the item's.
        EXPECT_EQ((HGDIOBJ)g_UserFontResult, own);
        DeleteObject(SelectObject(dc, own));
    }
    g_UserFontResult = -1;
    DeleteDC(dc);
}

TEST(WindowFont, RealSizeByMeasuringRules)
{
    // 'A', 'B' and 'あ' with bold or italic under the two measuring rules.
    const char text[] = "AB\x82\xA0";
    struct Case {
        const char *fixVerNo;
        INT32 drawVer;
        DWORD flags;
        bool widened;
    } cases[] = {
        {"451007", 0, TXF_BOLD, true},
        {"451007", 0, TXF_ITALIC, true},
        {"451008", 0, TXF_BOLD, false},
        {"999999", 0, TXF_ITALIC, false},
        {"999999", 1026, TXF_BOLD, true},
        {"999999", 1026, TXF_ITALIC, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixVerNo) + " " + std::to_string(c.drawVer) + " flags " + std::to_string(c.flags));
        Library lib(c.fixVerNo);
        ASSERT_TRUE(lib.lib && lib.createFont && lib.realSize);
        lib.setDpm(80);
        lib.setDrawVersion(c.drawVer);
        HDC dc = CreateCompatibleDC(NULL);
        TextItemSt item = FontItem(kGothic, 100, 100, 100, c.flags);
        item.wLength = 4;
        item.sCharPitch = 25;  // 2.5 units between characters
        ASSERT_EQ(lib.createFont(dc, &item), 0);
        LONG want = 0, height = 0;
        for (auto ch : {std::string("A"), std::string("B"), std::string("\x82\xA0")}) {
            SIZE s = Extent(dc, ch.c_str(), (int)ch.size());
            LONG w = s.cx;
            if (c.widened && (c.flags & TXF_BOLD)) w = w * 12 / 10;
            if (c.widened && (c.flags & TXF_ITALIC)) w += s.cy / 4;
            want += w;
            height = s.cy;
        }
        POINT p = lib.realSize(dc, &item, text, 1, FALSE);
        EXPECT_EQ(p.x, (LONG)(want + 2 * 2.5 + 0.5));
        EXPECT_EQ(p.y, height);
        ULONGLONG regs = lib.realSizeRegs(dc, &item, text, 1, FALSE);
        EXPECT_EQ((LONG)(regs & 0xFFFFFFFF), p.x) << "x in EAX";
        EXPECT_EQ((LONG)(regs >> 32), p.y) << "y in EDX";
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
        DeleteDC(dc);
    }
}

TEST(WindowFont, RealSizeOfLines)
{
    MeasuringDc m;
    ASSERT_TRUE(m.ready);
    Library &lib = m.lib;
    HDC dc = m.dc;
    auto width = [&](const char *s) {
        LONG w = 0;
        for (; *s; s++) w += Extent(dc, s, 1).cx;
        return w;
    };
    LONG h = Extent(dc, "A", 1).cy;
    auto widest = [&](std::initializer_list<const char *> lines) {
        LONG most = 0;
        for (const char *l : lines) most = std::max(most, width(l));
        return most;
    };

    struct Case {
        const char *what;
        std::string text;  // bytes after the terminator must never be read
        WORD length, cpl;
        short lines;
        BOOL perLine;
        DWORD flags;
        WORD dir;
        LONG x, y;
        WORD lengthAfter;
    } cases[] = {
        // Lines of two characters: ABC|DE|F; the widest line and three heights.
        {"per line", std::string("ABCDEF\0ZZZZ", 11), 6, 2, 3, TRUE, 0, 0, widest({"AB", "CD", "EF"}) + 1, 3 * h + 2 * 7, 2},
        {"per line dir 1", std::string("ABCDEF\0ZZZZ", 11), 6, 2, 3, TRUE, 0, 1, 3 * h + 2 * 7, widest({"AB", "CD", "EF"}) + 1, 2},
        // A last line with nothing left measures empty.
        {"nothing left", std::string("ABCDE\0ZZZZ", 10), 5, 4, 3, TRUE, 0, 0, width("ABCD") + 3, 2 * h + 2 * 7, 0},
        // The declared length runs past the text: copying stops at its end.
        {"short text", std::string("AB\0ZZZZZZZZ", 11), 8, 0, 2, FALSE, 0, 0, width("AB") + 1, h + 7, 8},
        // Columns: characters stacked, the column widths summed.
        {"vertical", std::string("AB\0ZZ", 5), 2, 0, 1, FALSE, TXF_VERTICAL, 0, widest({"A", "B"}), 2 * h + 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TextItemSt item = FontItem(kGothic, 100, 100, 100, c.flags, c.dir);
        item.wLength = c.length;
        item.wCharsPerLine = c.cpl;
        item.sCharPitch = 10;  // one unit
        item.sLinePitch = 7;
        POINT p = lib.realSize(dc, &item, c.text.data(), c.lines, c.perLine);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(item.wLength, c.lengthAfter);
    }
}

// A character that cannot be measured (no working buffer of the utility
// library left for it) fails the measuring: the size answered is the
// failure's, never a text measured short, the record's length is as it was
// given, and the line's buffer goes back to the pool. With every buffer
// free the same lines measure whole.
TEST(WindowFont, ARealSizeThatCannotMeasureACharacterFails)
{
    MeasuringDc m;
    ASSERT_TRUE(m.ready);
    BoxWatch watch;
    // Three lines of two characters, each measured with the line's length
    // in the record.
    TextItemSt item;
    auto measure = [&] {
        item = FontItem(kGothic, 100);
        item.wLength = 6;
        item.wCharsPerLine = 2;
        item.sCharPitch = 25;
        return m.lib.realSize(m.dc, &item, "ABCDEF", 3, TRUE);
    };
    // All but one buffer in use: the line takes the last one.
    void *held[TMPBUF_SLOTS - 1];
    for (void *&b : held) ASSERT_NE(b = GetTmpBufFnPV(16), nullptr);
    SetLastError(0);
    POINT failed = measure();
    DWORD error = GetLastError();
    for (void *b : held) FreeTmpBufFnV(b);
    EXPECT_EQ(failed.x, 0);
    EXPECT_EQ(failed.y, 0);
    EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(item.wLength, 6) << "the record keeps a line's length";
    // Every buffer of the pool can be had again.
    void *all[TMPBUF_SLOTS];
    for (void *&b : all) EXPECT_NE(b = GetTmpBufFnPV(16), nullptr) << "a buffer was kept";
    for (void *b : all) FreeTmpBufFnV(b);

    POINT whole = measure();
    EXPECT_GT(whole.x, 0);
    EXPECT_GT(whole.y, 0);
    EXPECT_EQ(item.wLength, 2);

    // No buffer at all, not even for the line: the same failure.
    void *every[TMPBUF_SLOTS];
    for (void *&b : every) ASSERT_NE(b = GetTmpBufFnPV(16), nullptr);
    SetLastError(0);
    POINT none = measure();
    error = GetLastError();
    for (void *b : every) FreeTmpBufFnV(b);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(item.wLength, 6);
}
