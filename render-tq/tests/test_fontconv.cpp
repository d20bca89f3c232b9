// Font conversions of text items: hand-computed cases per family,
// direction, roman and kanji, vertical text and block modes, and round
// trips where the arithmetic is exact.
#include "fontenv.h"
#include "tqfmt.h"

namespace {

FmtHeaderSt Header(WORD labelLength)
{
    FmtHeaderSt h = {};
    h.wLabelLength = labelLength;
    return h;
}

TextItemSt PcItem(const char *face, WORD direction, short x, short y)
{
    TextItemSt pc = {};
    SetFaceName(&pc, face);
    pc.wDirection = direction;
    pc.sX = x;
    pc.sY = y;
    pc.wWidthPercent = 100;
    pc.wHeightPercent = 100;
    return pc;
}

std::string Face(const TextItemSt &pc)
{
    char f[sizeof pc.szFaceName + 1];
    GetFaceName(&pc, f);
    return f;
}

// Ten characters of the printer's roman font at 100 % with a pitch of 12
// dots, converted to the PC: the item with the block the conversion
// measured written into it.
TqTextHeadSt MeasuredRoman(BYTE font, const FmtHeaderSt &head, BYTE options = 0)
{
    TqTextHeadSt p = {};
    p.bFont = font;
    p.bOptions = options;
    p.wCharWidth = 100;
    p.wCharHeight = 100;
    p.nCharPitch = 12;
    p.wLength = 10;
    TextItemSt pc = {};
    TransferRmFontTQ3KToPCMc(&p, &pc, 1, &head, 8, 120);
    return p;
}

// The standard roman fonts with a "W" 19 dots wide in font 2 (advance
// 1 + 19).
std::vector<RmFixtureFont> WideRomanFonts()
{
    std::vector<RmFixtureFont> wide = StandardRomanFonts(false);
    for (RmFixtureGlyph &g : wide[2].glyphs) {
        if (g.code != 'W') continue;
        g.width = 19;
        g.bits = FixtureBitmap(g.width, g.height, 7);
    }
    return wide;
}

} // namespace

class FontConversions : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
        fonts[4].h1 = 24;    // "Sans-Narrow-Bold 18": 24 dots high
        fonts[7].w1 = 20;    // "OCRB-Standard  8": cells of 20 x 27
        WriteRoman(fonts);
    }
};

// Leaves the stack below the caller full of non-zero bytes, so that a
// buffer the code under test forgets to fill shows.
__attribute__((noinline)) static void DirtyStack()
{
    volatile char junk[8192];
    for (size_t i = 0; i < sizeof junk; i++) junk[i] = 'Z';
}

TEST_F(FontConversions, RomanTq5AndTqc2ToPC)
{
    ASSERT_EQ(GetFontFamiliesFnV(0), 1);
    FmtHeaderSt head = Header(500);
    // Font 4 (24 dots high, second cell 26) at x = 80, y = 160 dots, density 80.
    struct Case { WORD dir; BYTE kind; WORD ratio; short x, y; } cases[] = {
        {0, 1, 100, 100, 270},   // 500 - (160 + 24) x 1.25 + 0.5
        {1, 1, 100, 70, 300},    // y = 500 - 200; x = (80 - 24) x 1.25
        {2, 1, 100, 100, 330},   // 500 - (160 - 24) x 1.25
        {3, 1, 100, 130, 300},   // x = (80 + 24) x 1.25
        {0, 1, 150, 100, 255},   // h = 36
        {0, 2, 100, 100, 268},   // h = 26: 267.5 + 0.5
    };
    for (const Case &c : cases) {
        for (bool tqc2 : {false, true}) {
            Tq5RmTextBodySt prt = {};
            prt.bFont = 4;
            prt.wMagWidth = 120;
            prt.wMagHeight = c.ratio;
            prt.nX = 80;
            prt.nY = 160;
            prt.nPitch = 8;
            prt.wChars = 6;
            TextItemSt pc = {};
            pc.wDirection = c.dir;
            EXPECT_TRUE((tqc2 ? TransferRmFontTQC2ToPCMc : TransferRmFontTQ5ToPCMc)(&prt, &pc, c.kind, &head, 0, 80));
            SCOPED_TRACE("direction " + std::to_string(c.dir) + (tqc2 ? " TQC2" : " TQ5"));
            EXPECT_EQ(Face(pc), "Sans-Narrow-Bold 18");
            EXPECT_EQ(pc.wSize, 160);
            EXPECT_EQ(pc.sX, c.x);
            EXPECT_EQ(pc.sY, c.y);
            EXPECT_EQ(pc.sCharPitch, 10);
            EXPECT_EQ(pc.wLength, 6);
            EXPECT_EQ(pc.wWidthPercent, 120);
            EXPECT_EQ(pc.wHeightPercent, c.ratio);
        }
    }
}

TEST_F(FontConversions, RomanPCToTq5AndTqc2)
{
    ASSERT_EQ(GetFontFamiliesFnV(0), 1);
    struct Case { WORD L; WORD dir; short x, y; short tq5x, tq5y, tqc2y; } cases[] = {
        {500, 0, 100, 270, 80, 160, 160},      // (500 - 270) x 0.8 - 24
        {501, 1, 100, 100, 104, 321, 321},     // 401 - 80 and dmm2dot(401); x = 24 + 80
        {503, 1, 100, 101, 104, 321, 322},     // 402 - 81 against dmm2dot(402)
        {500, 2, 100, 270, 80, 208, 208},      // 184 + 24
        {503, 3, 100, 101, 56, 321, 322},      // x = 80 - 24
    };
    for (const Case &c : cases) {
        FmtHeaderSt head = Header(c.L);
        TextItemSt pc = PcItem("Sans-Narrow-Bold 18", c.dir, c.x, c.y);
        pc.wLength = 5;
        Tq5RmTextBodySt tq5 = {}, tqc2 = {};
        TransferRmFontPCToTQ5Mc(&tq5, &pc, 1, &head, 0, 80);
        TransferRmFontPCToTQC2Mc(&tqc2, &pc, 1, &head, 0, 80);
        SCOPED_TRACE("direction " + std::to_string(c.dir) + " L " + std::to_string(c.L));
        EXPECT_EQ(tq5.bFont, 4);
        EXPECT_EQ(tq5.nX, c.tq5x);
        EXPECT_EQ(tq5.nY, c.tq5y);
        EXPECT_EQ(tqc2.nX, c.tq5x);
        EXPECT_EQ(tqc2.nY, c.tqc2y);
        EXPECT_EQ(tq5.wChars, 5);
    }
    // An unknown face becomes font 0.
    FmtHeaderSt head = Header(500);
    TextItemSt pc = PcItem("Nothing", 0, 0, 0);
    Tq5RmTextBodySt prt = {};
    prt.bFont = 9;
    TransferRmFontPCToTQ5Mc(&prt, &pc, 1, &head, 0, 80);
    EXPECT_EQ(prt.bFont, 0);
}

TEST_F(FontConversions, KanjiTq5AndTqc2BothWays)
{
    FmtHeaderSt head = Header(500);
    // 標準２４×２４ (type 0, number 0) at x = 80, y = 160 dots, characters of
    // 48 x 24 dots: 200 % and 100 %, 7 characters are 14 bytes.
    struct Case { WORD dir; DWORD flags; short x, y; } cases[] = {
        {0, 0, 100, 270}, {1, 0, 70, 300}, {2, 0, 100, 330}, {3, 0, 130, 300},
        {0, TXF_VERTICAL, 100, 300}, {1, TXF_VERTICAL, 100, 300}, {3, TXF_VERTICAL, 100, 300},
    };
    for (const Case &c : cases) {
        for (bool tqc2 : {false, true}) {
            SCOPED_TRACE("direction " + std::to_string(c.dir) + (c.flags ? " vertical" : "") + (tqc2 ? " TQC2" : " TQ5"));
            BYTE raw[20] = {}, back[20] = {};
            if (tqc2) {
                TqC2TextBlockSt *p = (TqC2TextBlockSt *)raw;
                p->bFont = 0; p->wCharWidth = 48; p->wCharHeight = 24; p->nX = 80; p->nY = 160; p->nPitch = 4;
                p->wChars = 7;
            } else {
                Tq5KjTextBodySt *p = (Tq5KjTextBodySt *)raw;
                p->bFont = 0; p->nCharWidth = 48; p->nCharHeight = 24; p->nX = 80; p->nY = 160; p->nPitch = 4;
                p->wChars = 7;
            }
            TextItemSt pc = {};
            pc.wDirection = c.dir;
            pc.dwFlags = c.flags;
            (tqc2 ? TransferKjFontTQC2ToPCMc : TransferKjFontTQ5ToPCMc)(raw, &pc, 0, &head, 0, 80);
            EXPECT_EQ(Face(pc), "標準２４×２４");
            EXPECT_EQ(pc.wWidthPercent, 200);
            EXPECT_EQ(pc.wHeightPercent, 100);
            EXPECT_EQ(pc.wSize, 85);     // 30 tenths of a millimetre in tenths of a point
            EXPECT_EQ(pc.wLength, 14);
            EXPECT_EQ(pc.sX, c.x);
            EXPECT_EQ(pc.sY, c.y);
            EXPECT_EQ(pc.sCharPitch, 5);

            // Back to the printer: positions on whole millimetre steps come back exactly.
            (tqc2 ? TransferKjFontPCToTQC2Mc : TransferKjFontPCToTQ5Mc)(back, &pc, 0, &head, 0, 80);
            EXPECT_EQ(Hex(std::string((char *)back, 18)), Hex(std::string((char *)raw, 18)));
        }
    }
    // An unknown kanji number has no cell: ratios 0, nothing divided by 0.
    Tq5KjTextBodySt p = {};
    p.bFont = 40;
    p.nCharWidth = 24;
    p.nCharHeight = 24;
    TextItemSt pc = {};
    TransferKjFontTQ5ToPCMc(&p, &pc, 0, &head, 0, 80);
    EXPECT_EQ(Face(pc), "未知フォント");
    EXPECT_EQ(pc.wWidthPercent, 0);
    EXPECT_EQ(pc.wHeightPercent, 0);

    // A printer type without kanji fonts names none: the face comes out
    // empty, not with whatever the stack held.
    for (WORD type : {5, 10}) {
        DirtyStack();
        TextItemSt none = {};
        TransferKjFontTQ5ToPCMc(&p, &none, 0, &head, type, 80);
        EXPECT_EQ(Face(none), "") << type;
    }
}

TEST_F(FontConversions, Tq3kKanjiNumbersAndToPC)
{
    FmtHeaderSt head = Header(1000);
    struct Num { BYTE printer, catalogue; const char *face; } numbers[] = {
        {23, 0, "アウトライン ゴシック"}, {24, 1, "アウトライン 明朝"}, {0, 2, "標準１５×１５"},
        {3, 5, "標準３５×３６"}, {4, 6, "標準２４×２４"}, {5, 10, "外部フォント１"}, {12, 17, "外部フォント８"},
        {21, 8, "標準２６×５４"}, {22, 9, "標準５３×５４"}, {30, 30, "未知フォント"},
    };
    for (const Num &n : numbers) {
        TqTextHeadSt p = {};
        p.bFont = n.printer;
        p.wCharWidth = 24;
        p.wCharHeight = 24;
        TextItemSt pc = {};
        TransferKjFontTQ3KToPCMc(&p, &pc, 0, &head, 8, 120);
        EXPECT_EQ(p.bFont, n.catalogue) << "the source item's font byte is rewritten";
        EXPECT_EQ(Face(pc), n.face);
        EXPECT_GE(pc.wWidthPercent, 100) << n.face << ": ratios are at least 100, also for a cell of 0";
        TextItemSt again = pc;
        TqTextHeadSt out = {};
        TransferKjFontPCToTQ3KMc(&out, &again, 0, &head, 8, 120);
        if (n.printer != 30) {
            EXPECT_EQ(out.bFont, n.printer) << n.face;
        }
    }

    // 標準２４×２４ with characters of 24 x 48 dots at x = 120, y = 240 dots,
    // a block of 240 x 96 dots (200 x 80 tenths), L = 1000, density 120.
    struct Case { WORD dir; BYTE options; WORD layout; WORD cpl; short x, y, w, h; } cases[] = {
        {0, 0, 0, 0, 100, 720, 200, 80},          // y = L - hb - y
        {1, 0, 0, 0, 20, 800, 80, 200},           // x = (120 - 96) x 100 / 120
        {2, 0, 0, 0, 100, 880, -200, -80},
        {3, 0, 0, 0, 180, 800, -80, -200},        // x = 100 + 80
        {1, 0x02, 0, 0, 100, 800, 80, 200},       // vertical: + |hb|
        {2, 0x02, 0, 0, 100, 800, -200, -80},
        {1, 0, 0x4000, 2, 20, 800, 80, -200},     // block mode 1, 2 characters a line of 10
        {3, 0, 0x4000, 2, 180, 800, -80, 200},
        {3, 0, 0x4000, 10, 180, 800, -80, -200},  // not fewer than the length: plain
        {1, 0x02, 0x8000, 0, 100, 800, 80, 200},  // block mode 2, vertical
        {2, 0, 0x8000, 0, 100, 880, 200, 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dir) + " options " + std::to_string(c.options) + " layout " +
                     std::to_string(c.layout));
        TqTextHeadSt p = {};
        p.bFont = 4;
        p.bOptions = c.options;
        p.wCharWidth = 24;
        p.wCharHeight = 48;
        p.nX = 120;
        p.nY = 240;
        p.nCharPitch = 12;
        p.nLinePitch = 24;
        p.wLength = 10;
        p.nBlockWidth = 240;
        p.nBlockHeight = 96;
        p.wLayout = c.layout;
        TextItemSt pc = {};
        pc.wDirection = c.dir;
        pc.wCharsPerLine = c.cpl;
        TransferKjFontTQ3KToPCMc(&p, &pc, 0, &head, 8, 120);
        EXPECT_EQ(pc.wWidthPercent, 100);
        EXPECT_EQ(pc.wHeightPercent, 200);
        EXPECT_EQ(pc.sCharPitch, 10);
        EXPECT_EQ(pc.sLinePitch, 20);
        EXPECT_EQ(pc.wLength, 10);
        EXPECT_EQ(pc.sX, c.x);
        EXPECT_EQ(pc.sY, c.y);
        EXPECT_EQ(pc.sWidth, c.w);
        EXPECT_EQ(pc.sHeight, c.h);
    }
}

TEST_F(FontConversions, Tq3kKanjiToPrinter)
{
    FmtHeaderSt head = Header(1000);
    struct Case { WORD dir; DWORD flags; WORD options; WORD layout; short x, y, w, h; } cases[] = {
        {0, 0, 0, 0, 120, 864, 240, 96},                 // y = 960 - 96
        {1, 0, 0, 0, 360, 960, 96, 240},                 // x = Wb + X; block turned
        {2, 0, 0, 0, 120, 864, 240, 96},
        {3, 0, 0, 0, 360, 960, 96, 240},
        {0, TXF_VERTICAL, 1, 0, 120, 960, 240, 96},      // vertical: y = Y
        {2, 0, 0, 0x8000, 120, 1056, 240, 96},           // block mode 2: Y + Hb
        {3, 0, 0, 0x8000, 24, 960, 240, 96},             // X - Hb
        {1, TXF_VERTICAL, 1, 0x8000, 120, 960, 96, 240}, // (X - Hb) + |Hb|, block exchanged
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dir) + " layout " + std::to_string(c.layout));
        TextItemSt pc = PcItem("標準２４×２４", c.dir, 100, 200);
        pc.dwFlags = c.flags;
        pc.prt.wPrtOptions = c.options;
        pc.wHeightPercent = 200;
        pc.wLength = 10;
        pc.sWidth = 200;
        pc.sHeight = 80;
        TqTextHeadSt p = {};
        p.wLayout = c.layout;
        TransferKjFontPCToTQ3KMc(&p, &pc, 0, &head, 8, 120);
        EXPECT_EQ(p.bFont, 4);
        EXPECT_EQ(p.wCharWidth, 24);
        EXPECT_EQ(p.wCharHeight, 48);
        EXPECT_EQ(p.nX, c.x);
        EXPECT_EQ(p.nY, c.y);
        EXPECT_EQ(p.nBlockWidth, c.w);
        EXPECT_EQ(p.nBlockHeight, c.h);
    }

    // Without a block size the text's block is measured: 10 bytes, 4 a
    // line (0x10) make 2 characters a line and 3 lines.
    TextItemSt pc = PcItem("標準２４×２４", 0, 100, 200);
    pc.wLength = 10;
    pc.wCharsPerLine = 4;
    pc.prt.wPrtOptions = 0x11;
    pc.sCharPitch = 10;
    pc.sLinePitch = 10;
    pc.wWidthPercent = 50;    // raised to 100
    TqTextHeadSt p = {};
    TransferKjFontPCToTQ3KMc(&p, &pc, 0, &head, 8, 120);
    EXPECT_EQ(pc.wWidthPercent, 100);
    EXPECT_EQ(pc.sWidth, 50);      // 12 + 2 x 24 = 60 dots
    EXPECT_EQ(pc.sHeight, 80);     // 2 x 12 + 3 x 24 = 96 dots
    EXPECT_EQ(p.nBlockWidth, 60);
    EXPECT_EQ(p.nBlockHeight, 96);
}

TEST_F(FontConversions, Tq3kRomanBothWays)
{
    ASSERT_EQ(GetFontFamiliesFnV(8), 1);
    FmtHeaderSt head = Header(1000);
    // "OCRB-Standard 5.5" (font 7, cells 20 x 27) at x = 120, y = 240 dots;
    // 10 characters on one line with a pitch of 12 dots: 10 x 20 + 9 x 12
    // = 308 by 27 dots (257 x 23 tenths), the printer's width and height
    // exchanged for odd directions.
    struct Case { WORD dir; WORD layout; WORD cpl; short x, y; } cases[] = {
        {0, 0, 0, 100, 778},          // 1000 - (240 + 27) / 1.2 + 0.5
        {1, 0, 0, 78, 800},           // x = (120 - 27) / 1.2 + 0.5
        {0, 0x4000, 2, 100, 777},     // L - y - hb
        {1, 0x4000, 2, 78, 800},      // x = (120 - Wb) / 1.2, rounded
        {3, 0x4000, 2, 77, 800},      // x - wb
        {2, 0x8000, 0, 100, 823},     // L - y + hb
        {3, 0x8000, 0, 357, 800},     // x + hb
        {0, 0x4000, 10, 100, 778},    // not fewer per line than the length: plain
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.dir) + " layout " + std::to_string(c.layout));
        TqTextHeadSt p = {};
        p.bFont = 7;
        p.wCharWidth = 100;
        p.wCharHeight = 100;
        p.nX = 120;
        p.nY = 240;
        p.nCharPitch = 12;
        p.nLinePitch = 30;
        p.wLength = 10;
        p.wLayout = c.layout;
        TextItemSt pc = {};
        pc.wDirection = c.dir;
        pc.wCharsPerLine = c.cpl;
        TransferRmFontTQ3KToPCMc(&p, &pc, 1, &head, 8, 120);
        EXPECT_EQ(Face(pc), "OCRB-Standard 5.5");
        EXPECT_EQ(pc.wSize, 80);
        EXPECT_EQ(pc.sLinePitch, 25);
        bool odd = c.dir & 1;
        EXPECT_EQ(p.nBlockWidth, odd ? 27 : 308) << "the measured block is written into the source item";
        EXPECT_EQ(p.nBlockHeight, odd ? 308 : 27);
        EXPECT_EQ(pc.sWidth, odd ? 23 : 257);
        EXPECT_EQ(pc.sHeight, odd ? 257 : 23);
        EXPECT_EQ(pc.sX, c.x);
        EXPECT_EQ(pc.sY, c.y);
    }

    // Measured on "W" for the other fonts (advance 1 + 15 for font 2),
    // fixed cells take W2.
    struct Measure { BYTE font; BYTE options; WORD width, height; } measures[] = {
        {2, 0, 10 * 16 + 9 * 12, 22},
        {2, 0x02, 10 * 14 + 9 * 12, 22},
    };
    for (const Measure &m : measures) {
        TqTextHeadSt p = MeasuredRoman(m.font, head, m.options);
        EXPECT_EQ(p.nBlockWidth, m.width) << (int)m.options;
        EXPECT_EQ(p.nBlockHeight, m.height) << (int)m.options;
    }

    // PC to printer: the anchor by block mode.
    struct Back { WORD dir; WORD layout; WORD cpl; short x, y; } backs[] = {
        {0, 0, 0, 120, 239},          // 266.4 - 27 + 0.5
        {1, 0, 0, 147, 266},          // y = dmm2dot(222); x = 120 + 27
        {0, 0x4000, 2, 120, 242},     // 266.4 - 24, truncated
        {3, 0x4000, 2, 428, 266},     // y = 1200 - 934; x = 120 + 308
        {2, 0x8000, 0, 120, 290},     // 266.4 + 24
        {3, 0x8000, 0, 96, 266},      // 120 - 24
    };
    for (const Back &b : backs) {
        SCOPED_TRACE("to the printer, direction " + std::to_string(b.dir) + " layout " + std::to_string(b.layout));
        TextItemSt pc = PcItem("OCRB-Standard 5.5", b.dir, 100, 778);
        pc.wLength = 10;
        pc.wCharsPerLine = b.cpl;
        pc.sWidth = 257;
        pc.sHeight = 20;
        pc.sLinePitch = 25;
        TqTextHeadSt p = {};
        p.wLayout = b.layout;
        TransferRmFontPCToTQ3KMc(&p, &pc, 1, &head, 8, 120);
        EXPECT_EQ(p.bFont, 7);
        EXPECT_EQ(p.nLinePitch, 30);
        EXPECT_EQ(p.nBlockWidth, 308);
        EXPECT_EQ(p.nBlockHeight, 24);
        EXPECT_EQ(p.nX, b.x);
        EXPECT_EQ(p.nY, b.y);
    }
}

TEST_F(FontConversions, Tq3kRomanMeasuresInTheFileOfTheLatestLoad)
{
    // A second TQ5000.FNT whose font 2 has a wider "W" and a taller cell.
    std::string other = dir_.path() + "\\other\\", missing = dir_.path() + "\\nowhere\\";
    CreateDirectoryA(other.c_str(), nullptr);
    std::vector<RmFixtureFont> wide = WideRomanFonts();
    wide[2].h1 = 30;
    ASSERT_TRUE(WriteFontFile(other + "TQ5000.FNT", BuildRmFontFile(wide), false));
    std::string log = StartTrace();
    FmtHeaderSt head = Header(1000);
    // Ten characters of font 2 with a pitch of 12 dots, measured on "W"
    // (advance 1 + 15, or 1 + 19 in the wide file); no file, no block.
    struct Step { const std::string *folder; short width, height; } steps[] = {
        {&fonts_, 10 * 16 + 9 * 12, 22},
        {&other, 10 * 20 + 9 * 12, 30},
        {&fonts_, 10 * 16 + 9 * 12, 22},
        {&missing, 0, 0},
        {&other, 10 * 20 + 9 * 12, 30},
    };
    for (const Step &s : steps) {
        SetSystemData("DevFontPath", s.folder->c_str());
        GetFontFamiliesFnV(8);
        for (int item = 1; item <= 2; item++) {
            SCOPED_TRACE(*s.folder + ", item " + std::to_string(item));
            TqTextHeadSt p = MeasuredRoman(2, head);
            EXPECT_EQ(p.nBlockWidth, s.width);
            EXPECT_EQ(p.nBlockHeight, s.height);
        }
    }
    // Every item that found no file says so in the trace.
    std::string trace = ReadTrace(log);
    std::string line = "OpenDeviceFontFnSW - OpenFileFnHF(" + missing + "TQ5000.FNT) failed.\r\n";
    size_t first = trace.find(line);
    ASSERT_NE(first, std::string::npos) << trace;
    EXPECT_NE(trace.find(line, first + line.size()), std::string::npos) << trace;
}

TEST_F(FontConversions, Tq3kRomanHoldsNoFontFileOpenOnceConverted)
{
    // The same fonts with a wider "W" in font 2 (advance 1 + 19).
    std::vector<RmFixtureFont> wide = WideRomanFonts();
    const std::string file = fonts_ + "TQ5000.FNT", staged = dir_.path() + "\\TQ5000.NEW";
    FmtHeaderSt head = Header(1000);
    auto measure = [&]() { return MeasuredRoman(2, head).nBlockWidth; };
    // A file that has settled is measured from the kept bytes, one written
    // just now through a handle: after the conversion neither holds the
    // file, so an installer can move a new font file over it and delete it.
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "written just now" : "settled");
        WriteRoman(StandardRomanFonts(false), -1, fresh);
        ASSERT_EQ(GetFontFamiliesFnV(8), 1);
        EXPECT_EQ(measure(), 10 * 16 + 9 * 12);
        ASSERT_TRUE(WriteFontFile(staged, BuildRmFontFile(wide), false));
        EXPECT_TRUE(MoveFileExA(staged.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) << GetLastError();
        ASSERT_EQ(GetFontFamiliesFnV(8), 1);
        EXPECT_EQ(measure(), 10 * 20 + 9 * 12) << "the installed file is measured after the next load";
        EXPECT_TRUE(DeleteFileA(file.c_str())) << GetLastError();
        DeleteFileA(staged.c_str());
    }
}

TEST_F(FontConversions, LengthsAtTheFixedDensity)
{
    struct Case { int dmm, dots; } cases[] = {{10, 12}, {-10, -12}, {4, 5}, {-4, -5}, {0, 0}, {1, 1}};
    for (const Case &c : cases) EXPECT_EQ(DmmToDots120(c.dmm), c.dots) << c.dmm;
    struct Back { int dots, dmm; } backs[] = {{12, 10}, {-12, -10}, {27, 23}, {-27, -23}, {1, 1}};
    for (const Back &b : backs) EXPECT_EQ(Dots120ToDmm(b.dots), b.dmm) << b.dots;
}
