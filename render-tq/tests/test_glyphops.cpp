// Glyph operations that need no font file: quarter turns, the copy of a
// glyph to a device context, the outline kanji drawn with Windows fonts and
// Shift-JIS to JIS codes. The turns, the outline glyphs and the JIS codes
// of every two-byte code are written into the program's folder for the
// checks on the Linux side (check_glyphs.py).
#include "drwtest.h"
#include "canvas.h"
#include "text/textint.h"
#include <string.h>
#include <string>
#include <vector>

namespace {

// An asymmetric 13 × 7 glyph: a turn, a mirror or a shift shows.
const char *const kGlyphRows[] = {
    "#############", "#............", "#..######....", "#..#.........", "#..#...###...", "#......#.....",
    "##.....#.....",
};
const int kW = 13, kH = 7;

std::vector<BYTE> SourceGlyph()
{
    std::vector<BYTE> bits(kH * 2, 0);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            if (kGlyphRows[y][x] == '#') bits[y * 2 + x / 8] |= (BYTE)(0x80 >> (x % 8));
    return bits;
}

std::string Hex(const BYTE *p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02X", p[i]);
        s += b;
    }
    return s;
}

// A 1-bit image as PBM (rows of ceil(w / 8) bytes, 1 = black).
bool WritePbm(const std::string &path, int w, int h, const BYTE *bits)
{
    char head[64];
    snprintf(head, sizeof head, "P4\n%d %d\n", w, h);
    return WriteBytes(path, std::string(head) + std::string((const char *)bits, (size_t)((w + 7) / 8) * h));
}

// Opens an outline kanji font (no file) so that its 32 × 32 cell is the
// open cell.
void OpenOutline(TextItemSt &item, const char *face, WORD rate)
{
    memset(&item, 0, sizeof item);
    strcpy(item.szFaceName, face);
    item.dwFlags = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;
    item.wWidthPercent = rate;
    item.wHeightPercent = rate;
    WORD type = 8;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
}

int InkOf(const std::vector<BYTE> &bits)
{
    int n = 0;
    for (BYTE b : bits)
        for (int k = 0; k < 8; k++) n += (b >> k) & 1;
    return n;
}

}  // namespace

TEST(GlyphOps, RotateRefusalsAndSizes)
{
    std::vector<BYTE> src(24 * 3, 0xA5), out(4096);
    struct Case {
        const char *what;
        WORD outW, rows, width;
        INT32 srcSize, cap;
        BYTE turn;
        short result;
    } cases[] = {
        {"turn 1 of 24 x 16: 24 lines of 2 bytes", 24, 16, 24, 48, 48, 1, 0},
        {"one byte short", 24, 16, 24, 48, 47, 1, -1},
        {"turn 0: 16 lines of 4 bytes", 24, 16, 24, 48, 64, 0, 0},
        {"turn 2 short", 24, 16, 24, 48, 63, 2, -1},
        {"source short", 24, 16, 24, 47, 4096, 1, -1},
        {"rows 0x8000", 24, 0x8000, 24, 0x7FFFFFFF, 4096, 1, -1},
        {"width 0x8000", 0x8000, 1, 0x8000, 0x7FFFFFFF, 0x7FFFFFFF, 0, -1},
    };
    for (const Case &c : cases) {
        memset(out.data(), 0x11, out.size());
        EXPECT_EQ(RotateFontFnV(c.outW, c.rows, c.width, src.data(), c.srcSize, out.data(), c.cap, c.turn, FALSE),
                  c.result)
            << c.what;
        if (c.result == -1) {
            EXPECT_EQ(out[0], 0x11) << c.what << ": written before refusing";
        }
    }
    // Another turn value leaves only the fill.
    std::vector<BYTE> glyph = SourceGlyph();
    ASSERT_EQ(RotateFontFnV(kW, kH, kW, glyph.data(), (INT32)glyph.size(), out.data(), 4096, 7, TRUE), 0);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + kH * 2), std::vector<BYTE>(kH * 2, 0));
}

TEST(GlyphOps, TurnsWrittenForTheOutsideCheck)
{
    std::vector<BYTE> glyph = SourceGlyph();
    std::string text = "src " + std::to_string(kW) + " " + std::to_string(kH) + " " + Hex(glyph.data(), glyph.size()) + "\n";
    for (BYTE turn = 0; turn < 4; turn++)
        for (BOOL setBits : {TRUE, FALSE}) {
            std::vector<BYTE> out(64, 0x33);
            ASSERT_EQ(RotateFontFnV(kW, kH, kW, glyph.data(), (INT32)glyph.size(), out.data(), 64, turn, setBits), 0);
            int lines = (turn & 1) ? kW : kH;
            int lineBytes = (turn & 1) ? (kH + 15) / 16 * 2 : (kW + 15) / 16 * 2;
            text += "turn " + std::to_string(turn) + " " + std::to_string(setBits) + " " +
                    Hex(out.data(), (size_t)lines * lineBytes) + "\n";
            EXPECT_EQ(out[(size_t)lines * lineBytes], 0x33) << "written past the output";
        }
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "turns.txt", text));
}

TEST(GlyphOps, GlyphCopiedToTheDeviceContext)
{
    // Turn 0 without set bits gives the monochrome bitmap's form (0 = black).
    std::vector<BYTE> glyph = SourceGlyph(), bits(kH * 2);
    ASSERT_EQ(RotateFontFnV(kW, kH, kW, glyph.data(), (INT32)glyph.size(), bits.data(), (INT32)bits.size(), 0, FALSE), 0);
    GlyphPlaceSt place = {};
    place.sWidth = kW;
    place.sHeight = kH;
    for (BYTE invert : {0, 1}) {
        Canvas canvas(40, 20);
        DrawTQ5BitImageFnV(canvas.dc(), place, invert, bits.data());
        std::string got;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                if (canvas.Black(x, y) != (invert ? kGlyphRows[y][x] == '.' : kGlyphRows[y][x] == '#'))
                    got += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        EXPECT_EQ(got, "") << "invert " << (int)invert;
        RECT box = canvas.InkBox();
        EXPECT_LE(box.right, kW);
        EXPECT_LE(box.bottom, kH);
    }
}

TEST(GlyphOps, OutlineKanjiWithWindowsFonts)
{
    // 亜 (0x889F) in both outline faces at 100 % and 200 %.
    Canvas canvas(80, 80);
    std::string index;
    std::vector<std::vector<BYTE>> at100;
    struct Face {
        const char *name, *file;
    } faces[] = {{"ＭＳ ゴシック", "gothic"}, {"ＭＳ 明朝", "mincho"}};
    for (const Face &f : faces) {
        const char *face = f.name;
        for (WORD rate : {100, 200}) {
            TextItemSt item;
            OpenOutline(item, face, rate);
            int cell = 32 * rate / 100;
            HFONT font = CreateFontA(-cell, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, face);
            ASSERT_NE(font, nullptr);
            HGDIOBJ old = SelectObject(canvas.dc(), font);
            TEXTMETRICA tm;
            ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
            EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET) << face;
            std::vector<BYTE> out(GLYPH_BYTES_MAX, 0xEE);
            EXPECT_EQ(CalTQ3KOutLineFontFnPUL(canvas.dc(), out.data(), 0x889F, 0, &item, 0), 0);
            SelectObject(canvas.dc(), old);
            DeleteObject(font);
            size_t size = (size_t)(cell + 7) / 8 * cell;
            EXPECT_EQ(out[size], 0xEE) << "written past the glyph";
            out.resize(size);
            int ink = InkOf(out);
            EXPECT_GT(ink, cell * cell / 10) << face << " " << rate;
            EXPECT_LT(ink, cell * cell / 2) << face << " " << rate;
            if (rate == 100) at100.push_back(out);
            std::string name = std::string(f.file) + "_" + std::to_string(rate) + ".pbm";
            ASSERT_TRUE(WritePbm(ProgramFolder() + "outline_" + name, cell, cell, out.data()));
            index += name + " " + std::to_string(cell) + "\n";
            CloseDeviceFontFnV();
        }
    }
    ASSERT_EQ(at100.size(), 2u);
    EXPECT_NE(at100[0], at100[1]) << "both faces gave the same glyph";
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "outline.txt", index));

    // A code without high byte, a cell too large, a font number that is no
    // outline font: nothing rendered.
    TextItemSt item;
    OpenOutline(item, "ＭＳ ゴシック", 100);
    std::vector<BYTE> out(64, 0xEE);
    EXPECT_EQ(CalTQ3KOutLineFontFnPUL(canvas.dc(), out.data(), 0x0041, 0, &item, 0), 0);
    EXPECT_EQ(CalTQ3KOutLineFontFnPUL(canvas.dc(), out.data(), 0x889F, 2, &item, 0), 0);
    EXPECT_EQ(out, std::vector<BYTE>(64, 0xEE));
    g_DevFont.glyph.wCellWidth = 1024;
    g_DevFont.glyph.wCellHeight = 129;
    EXPECT_EQ(CalTQ3KOutLineFontFnPUL(canvas.dc(), out.data(), 0x889F, 0, &item, 0), -1);
    // A scaled glyph beyond 16384 bytes is not rendered.
    g_DevFont.glyph.wCellWidth = 32;
    g_DevFont.glyph.wCellHeight = 32;
    item.wWidthPercent = item.wHeightPercent = 1200;
    EXPECT_EQ(GetTQ3KOutLineFontFnPBL(canvas.dc(), out.data(), 0x889F, 0, &item), 0);
    EXPECT_EQ(out, std::vector<BYTE>(64, 0xEE));
    CloseDeviceFontFnV();
}

// Drawn in a two-colour bitmap of the caller's (as the emulated text draws),
// an outline glyph is read from that bitmap itself; its bytes are those the
// copy through a bitmap of the glyph's size gives (taken for a two-colour
// DIB section), at widths that end inside a byte too.
TEST(GlyphOps, OutlineGlyphFromATwoColourDrawing)
{
    MonoSurface drawings[2] = {{70, 50, false}, {70, 50, true}};
    for (const char *face : {"ＭＳ ゴシック", "ＭＳ 明朝"}) {
        for (WORD rate : {100, 110, 75, 130}) {
            TextItemSt item;
            OpenOutline(item, face, rate);
            int cell = 32 * rate / 100;
            std::vector<BYTE> got[2];
            for (int i = 0; i < 2; i++) {
                got[i].assign(GLYPH_BYTES_MAX, 0xEE);
                HFONT font = CreateFontA(-cell, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, face);
                HGDIOBJ old = SelectObject(drawings[i].dc, font);
                EXPECT_EQ(GetTQ3KOutLineFontFnPBL(drawings[i].dc, got[i].data(), 0x889F, 0, &item), 0);
                SelectObject(drawings[i].dc, old);
                DeleteObject(font);
            }
            EXPECT_EQ(got[0], got[1]) << face << " " << rate;
            EXPECT_GT(InkOf(std::vector<BYTE>(got[0].begin(), got[0].begin() + (cell + 7) / 8 * cell)), cell);
            CloseDeviceFontFnV();
        }
    }
}

TEST(GlyphOps, ShiftJisToJis)
{
    struct Case {
        WORD sjis, jis;
    } cases[] = {
        {0x889F, 0x3021}, {0x8140, 0x2121}, {0x81BE, 0x2D7C}, {0xEEE4, 0x2820}, {0x2020, 0x2121},
        {0x0D0A, 0x0D0A}, {0xF040, 0xF040}, {0xF9FC, 0xF9FC}, {0xB1DF, 0xB1DF}, {0x8041, 0x2041},
        {0x8810, 0x2810}, {0x9FFC, 0x5E7E}, {0xE040, 0x5F21}, {0xEAA4, 0x7426},
    };
    for (const Case &c : cases) EXPECT_EQ(SJisToJisFnUW(c.sjis), c.jis) << std::hex << c.sjis;
    // Every lead and trail byte, for the comparison with Python's codecs.
    std::string text;
    char line[16];
    for (int lead = 0x81; lead <= 0xFC; lead++)
        for (int trail = 0x40; trail <= 0xFC; trail++) {
            WORD code = (WORD)(lead << 8 | trail);
            snprintf(line, sizeof line, "%04X %04X\n", code, SJisToJisFnUW(code));
            text += line;
        }
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "sjis2jis.txt", text));
}

TEST(GlyphOps, ThroughTheLibrary)
{
    // As a host calls them: the glyph record by value, the stdcall sizes.
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "TQDrw.dll").c_str());
    ASSERT_NE(lib, nullptr);
    auto draw = (void(WINAPI *)(HDC, GlyphPlaceSt, BYTE, const BYTE *))(void *)GetProcAddress(lib, "DrawTQ5BitImageFnV");
    auto rotate = (short(WINAPI *)(WORD, WORD, WORD, const BYTE *, INT32, BYTE *, INT32, BYTE, BOOL))(void *)GetProcAddress(
        lib, "RotateFontFnV");
    auto toJis = (WORD(WINAPI *)(WORD))(void *)GetProcAddress(lib, "SJisToJisFnUW");
    auto tagLength = (WORD(WINAPI *)(const char *, short))(void *)GetProcAddress(lib, "GetTagStringLengthFnUW");
    ASSERT_TRUE(draw && rotate && toJis && tagLength);
    EXPECT_EQ(toJis(0x889F), 0x3021);
    EXPECT_EQ(tagLength("^Babc", -1), 3);

    std::vector<BYTE> glyph = SourceGlyph(), turned(kW * 2);
    ASSERT_EQ(rotate(kW, kH, kW, glyph.data(), (INT32)glyph.size(), turned.data(), (INT32)turned.size(), 3, FALSE), 0);
    GlyphPlaceSt place = {};
    place.sWidth = kH;  // a quarter turn: kH wide, kW high
    place.sHeight = kW;
    Canvas canvas(20, 20);
    draw(canvas.dc(), place, 0, turned.data());
    // Turned clockwise: source (x, y) lands at (kH - 1 - y, x).
    int wrong = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) wrong += canvas.Black(kH - 1 - y, x) != (kGlyphRows[y][x] == '#');
    EXPECT_EQ(wrong, 0);
    FreeLibrary(lib);
}
