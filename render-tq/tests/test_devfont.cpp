// Device font files: glyphs of every code layout and coding method through
// the exports, roman glyphs, font paths and their decoded copies, damaged
// files, and the trace lines of failing opens.
#include "fontenv.h"
#include "fulldisk.h"
#include "tempnames.h"

namespace {

// Printer types for the lookups: OpenDeviceFontFnSW takes the type by address, while the path and
// size calls take it by value. Other types appear as plain numbers in the case tables.
const WORD kType0 = 0, kType8 = 8;

// Reads the glyph of a code through the open kanji font.
std::string GlyphOf(WORD code, const TextItemSt &item, INT32 *result = nullptr)
{
    // The buffer is prefilled with 0x5A, so any byte the call leaves untouched is nonzero. The
    // AllZero checks after the glyph can therefore tell that the call cleared the rest of the
    // buffer.
    std::string buf(KJF_GLYPH_MAX, '\x5A');
    // The whole KJF_GLYPH_MAX buffer is returned, not just the glyph, so callers can check both
    // the glyph bytes and the padding after them. The result code reaches the caller only when
    // result is given.
    INT32 r = CalTQ3KKJFontAdrFnPUL((BYTE *)&buf[0], code, 5, &item, 0);
    if (result) *result = r;
    return buf;
}

// Returns true when every byte from index from to the end is zero. A from at or past the end gives
// an empty range and so returns true.
bool AllZero(const std::string &s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); i++)
        if (s[i]) return false;
    return true;
}

} // namespace

// The fixture supplies Item, the Write and Build helpers, fonts_, dir_ and CopiesLeft that the
// tests below rely on.
class DevFont : public FontTest {};

TEST_F(DevFont, GlyphsOfEveryLayoutAndCodingMethod)
{
    // Where each layout comes from, and a code whose table position was
    // worked out by hand for it.
    struct Source { const char *what; int layout; WORD code; BYTE row, column; };
    // Each entry's index picks, in the switch below, how the font file is written, the face name
    // and the printer type. The layout field is the value g_DevFont.nLayout must report once the
    // font is open.
    const Source sources[] = {
        {"standard file name, type 0", 0, 0x2422, 0x03, 0x01},
        {"scrambled external font, type 8", 1, 0x7A21, 0x54, 0x00},   // - 0x100 - 0x400
        {"scrambled external font, type 0", 2, 0x3021, 0x07, 0x00},   // - 0x800
        {"plain external font, type 0", 0, 0x2422, 0x03, 0x01},
        {"scrambled encoded standard font, type 8", 1, 0x3021, 0x0E, 0x00},
    };
    // Cells are taken in turn, so successive fonts get different sizes. Two of the three cells
    // have a width of 18 or 16 and a height of 21 or 5, which are not the same as their widths.
    struct Cell { WORD w, h; } cells[] = {{24, 24}, {18, 21}, {16, 5}};
    // n is incremented before it seeds the bitmap. The first run takes cells[0] (24x24), leaves n
    // at 1 and seeds the bitmap with 7.
    int n = 0;
    for (const Source &src : sources) {
        for (int method = 0; method < 8; method++) {
            for (bool columns : {false, true}) {
                // The column variant runs only for methods 1 to 4. That gives 8 + 4 = 12 runs per
                // source and 60 in all.
                if (columns && (method == 0 || method > 4)) continue;
                Cell cell = cells[n++ % 3];
                KjFontDesc fontDef;
                fontDef.width = cell.w;
                fontDef.height = cell.h;
                fontDef.layout = src.layout;
                fontDef.method = method;
                fontDef.columns = columns;
                std::string bitmap = FixtureBitmap(cell.w, cell.h, 7u * n);
                fontDef.glyphs.push_back({src.row, src.column, bitmap});
                // A neighbour in the same row, so that offsets within a row count.
                fontDef.glyphs.push_back({src.row, (BYTE)(src.column + 2), FixtureBitmap(cell.w, cell.h, 99)});
                // The fixture turns fontDef into the bytes of a font file. The switch below then
                // stores those bytes under a standard or an external name, scrambled or plain as
                // its last argument asks.
                std::string file = BuildKjFont(fontDef);

                WORD type = kType0;
                const char *face = "標準２４×２４";
                // The pointer difference gives the index of src within sources.
                switch (&src - sources) {
                case 0: WriteStandard(face, file); break;
                case 1: type = kType8; face = "外部フォント１"; WriteExternal("MAC01", face, file, true); break;
                case 2: face = "外部フォント１"; WriteExternal("MAC01", face, file, true); break;
                case 3: face = "外部フォント１"; WriteExternal("MAC01", face, file, false); break;
                case 4: type = kType8; face = "標準２７×３２"; WriteStandard(face, file, true); break;
                }
                SCOPED_TRACE(std::string(src.what) + ", method " + std::to_string(method) +
                             (columns ? ", columns" : ", rows") + ", cell " + std::to_string(cell.w) + "x" +
                             std::to_string(cell.h));
                TextItemSt item = Item(face);
                // Opening must succeed for every combination before its glyph is read.
                ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
                EXPECT_EQ(g_DevFont.nLayout, src.layout);
                INT32 r = -1;
                std::string glyph = GlyphOf(src.code, item, &r);
                EXPECT_EQ(r, 0);
                // Expected and actual bytes are compared as hex so that a failure prints readably.
                // Only the decoded length is compared, and the rest must be zero.
                std::string want = DecodedGlyph(fontDef, bitmap);
                EXPECT_EQ(Hex(glyph.substr(0, want.size())), Hex(want));
                EXPECT_TRUE(AllZero(glyph, want.size()));
                // Each font is closed before the next iteration writes a new file under the same
                // name.
                CloseDeviceFontFnV();
            }
        }
    }
    EXPECT_TRUE(CopiesLeft().empty()) << "closing the font removes its decoded copy";
}

TEST_F(DevFont, VerticalFormsAndCodesWithoutGlyph)
{
    KjFontDesc fontDef;
    std::string vertical = FixtureBitmap(24, 24, 1), plain = FixtureBitmap(24, 24, 2);
    fontDef.glyphs = {{0x77, 0x4B, vertical}, {0x00, 0x01, plain}};
    // Row 0x77 column 0x4B holds the vertical glyph and row 0 column 1 the plain one. Both are
    // 24x24 cells of 72 bytes each: 24 rows of 3 bytes.
    WriteStandard("標準２４×２４", BuildKjFont(fontDef));
    TextItemSt item = Item("標準２４×２４", TXF_VERTICAL);
    WORD type = kType0;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    // The same code 0x2122 gives the vertical bitmap only when the item carries TXF_VERTICAL.
    EXPECT_EQ(GlyphOf(0x2122, item).substr(0, 72), vertical) << "vertical comma from row 0x77";
    TextItemSt across = Item("標準２４×２４");
    EXPECT_EQ(GlyphOf(0x2122, across).substr(0, 72), plain);

    // Each of these codes yields an all-zero glyph with result 0, so a missing glyph is not
    // reported as an error.
    struct Case { WORD code; const char *why; } empty[] = {
        {0x0041, "single-byte code"},
        {0x2123, "code-table entry 0xFFFF"},
        {0x7E7E, "row inside the table but no glyph"},
        {0x2100, "column before the first"},
        {0xFFFF, "row beyond the row table"},
    };
    for (const Case &c : empty) {
        INT32 r = -1;
        EXPECT_TRUE(AllZero(GlyphOf(c.code, across, &r))) << c.why;
        EXPECT_EQ(r, 0) << c.why;
    }
    // The address lookup returns 0 for the code whose table entry is 0xFFFF, and nonzero for a
    // code that has a glyph.
    EXPECT_EQ(CalExtKanjiAdrFnUL(0x2123, &across), 0u);
    EXPECT_NE(CalExtKanjiAdrFnUL(0x2122, &across), 0u);
}

TEST_F(DevFont, ExpandRefusesASmallDestination)
{
    // A 24 by 24 cell expands to 72 bytes. A destination of 71 is refused with 0xFFFF, while one
    // of exactly 72 returns 0.
    KjGlyphHeaderSt h = {KJF_VALID | 1, 9, 24, 24};
    std::vector<BYTE> src(96, 0), dst(72, 0);
    EXPECT_EQ(ExpandFontDataFnV(&h, src.data(), 96, dst.data(), 71), 0xFFFF);
    EXPECT_EQ(ExpandFontDataFnV(&h, src.data(), 96, dst.data(), 72), 0);

    // Flag bytes that ask for more than the source holds stop at its end.
    KjGlyphHeaderSt four = {KJF_VALID | 4, 1, 24, 24};
    std::vector<BYTE> flags(3, 0xFF), out(72, 0x11);
    // Only the return code is checked here. The contents of out after the call are not examined.
    EXPECT_EQ(ExpandFontDataFnV(&four, flags.data(), 3, out.data(), 72), 0);
}

TEST_F(DevFont, RomanGlyphs)
{
    std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
    WriteRoman(fonts);
    // Loading the catalogue returns 1 here. The damaged-file cases below return -1.
    ASSERT_EQ(GetFontFamiliesFnV(kType0), 1);

    TextItemSt item = Item("Sans-Narrow-Bold 10");
    WORD type = kType0;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    // The face names font 1 of the fixture, whose glyphs the loop below reads back.
    EXPECT_EQ(g_DevFont.nRomanFont, 1);
    RmGlyphEntrySt e;
    std::string bits(8192, '\0');
    for (const RmFixtureGlyph &g : fonts[1].glyphs) {
        // Each lookup fills e with the glyph's width, height and vertical offset and writes its
        // bits from the start of the buffer. Only as many bytes as the fixture glyph holds are
        // compared.
        ASSERT_EQ(CalTQ3KRMFontAdrFnPUL(&e, (BYTE *)&bits[0], g.code), 0) << g.code;
        EXPECT_EQ(e.bWidth, g.width);
        EXPECT_EQ(e.bHeight, g.height);
        EXPECT_EQ(e.cVertical, g.vertical);
        EXPECT_EQ(bits.substr(0, g.bits.size()), g.bits) << g.code;
    }
    ASSERT_EQ(CalTQ3KRMFontAdrFnPUL(&e, (BYTE *)&bits[0], 0x7F), 0);
    EXPECT_EQ(e.bWidth, fonts[1].glyphs[2].width) << "0x7F borrows the entry of 0x78";
    // 0x1F and 0x80, one on each side of the accepted codes, both return -1.
    EXPECT_EQ(CalTQ3KRMFontAdrFnPUL(&e, (BYTE *)&bits[0], 0x1F), -1);
    EXPECT_EQ(CalTQ3KRMFontAdrFnPUL(&e, (BYTE *)&bits[0], 0x80), -1);

    // V1 types want the V1 name exactly; asked to be tolerant, the V2
    // names match in any spelling of their number.
    struct Case { const char *face; WORD type; BOOL tolerant; int font; } cases[] = {
        {"Sans-Narrow-Bold  8", 0, FALSE, 0},
        {"sans-narrow-bold  8", 0, FALSE, -1},
        {"sans-narrow-bold 8.0", 0, TRUE, 2},
        {"Sans-Narrow-Bold5.5", 7, FALSE, 0},
        {"ARIAL-REGULAR 6.50", 8, FALSE, 13},
        {"OCRB-Standard 6.5001", 9, FALSE, 8},     // within 0.0001
        {"OCRB-Standard 6.501", 9, FALSE, -1},
        {"OCRB-Standard", 9, FALSE, -1},
        {"Sans-Narrow-Bold 18", 4, FALSE, -1},     // no V2 name ends in 18
    };
    // A negative font index means the open must return -1. Otherwise it must return 0 and select
    // that roman font. For example, "OCRB-Standard 6.5001" selects font 8, but 6.501 fails.
    for (const Case &c : cases) {
        TextItemSt it = Item(c.face);
        short r = OpenDeviceFontFnSW(&it, &c.type, c.tolerant);
        EXPECT_EQ(r, c.font < 0 ? -1 : 0) << c.face;
        if (c.font >= 0) {
            EXPECT_EQ(g_DevFont.nRomanFont, c.font) << c.face;
        }
    }
}

TEST_F(DevFont, FontPaths)
{
    KjFontDesc fontDef;
    fontDef.glyphs = {{3, 1, FixtureBitmap(24, 24, 5)}};
    std::string font = BuildKjFont(fontDef);
    // The same font bytes are stored five times, under standard and external names, scrambled and
    // plain, in COMMON and MAC02, so that each lookup below can be checked against them.
    WriteStandard("標準２４×２４", font);
    WriteStandard("標準２７×３２", font, true);
    WriteExternal("COMMON", "外部フォント２", font, false);
    WriteExternal("MAC02", "外部フォント２", font, true);
    WriteExternal("COMMON", "外部フォント３", font, true);

    char path[MAX_PATH];
    ASSERT_TRUE(QvDrwGetTQFontFullPath("標準２４×２４", path, sizeof path, kType0));
    // A plain standard font of type 0 is found in place, with no copy.
    EXPECT_EQ(std::string(path), fonts_ + "標準２４×２４.fon");

    // Encoded standard fonts of types 8 and 9 come back decoded.
    ASSERT_TRUE(QvDrwGetTQFontFullPath("標準２７×３２", path, sizeof path, kType8));
    // The decoded copy lands at the fixture's TempCopy(7) name and must equal the original bytes.
    // It belongs to the caller, so the test deletes it.
    EXPECT_EQ(std::string(path), TempCopy(7));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_TRUE(bytes == font);
    DeleteFileA(path);

    // Machine 1 looks in MAC02 before COMMON; machine 0 finds only COMMON.
    INT32 info[2] = {1, 0};
    QvDrwSetTQFmtInfo(info);
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント２", path, sizeof path, kType8));
    EXPECT_EQ(std::string(path), TempCopy(11));
    // The path lookup also sets g_DevFont.nLayout from the copy it chose.
    EXPECT_EQ(g_DevFont.nLayout, KJF_LAYOUT_COMPACT) << "the MAC02 copy is the scrambled one";
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_TRUE(bytes == font);
    info[0] = 0;
    QvDrwSetTQFmtInfo(info);
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント２", path, sizeof path, kType8));
    EXPECT_EQ(g_DevFont.nLayout, KJF_LAYOUT_STANDARD) << "the COMMON copy is plain";
    DeleteFileA(path);

    struct Case { const char *name; WORD type; BOOL exists; } cases[] = {
        {"標準２４×２４", 0, TRUE},
        {"標準１６×１６", 0, FALSE},          // no file
        {"外部フォント３", 8, TRUE},
        {"外部フォント４", 8, FALSE},
        {"アウトライン ゴシック", 8, FALSE},  // outline fonts have no file
        {"標準２４×２４", 5, FALSE},          // type 5 has no kanji fonts
        {"Sans-Narrow-Bold 10", 0, FALSE},    // not a kanji font
        {"未知", 0, FALSE},
    };
    for (const Case &c : cases) {
        // A null buffer with size 0 only asks whether the font exists.
        EXPECT_EQ(QvDrwGetTQFontFullPath(c.name, nullptr, 0, c.type), c.exists) << c.name;
        EXPECT_TRUE(CopiesLeft().empty()) << "asking whether " << c.name << " exists decodes nothing";
    }

    // A copy handed to a caller is the caller's: asking whether the font
    // exists leaves it.
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント３", path, sizeof path, kType8));
    // The existence query must leave the earlier copy in place. The delete below is therefore the
    // only one.
    EXPECT_TRUE(QvDrwGetTQFontFullPath("外部フォント３", nullptr, 0, kType8));
    EXPECT_TRUE(FileExists(path));
    DeleteFileA(path);

    // A standard font of printer type 0 whose file is missing has no path,
    // with a buffer or without one, and so no cell size.
    char none[MAX_PATH] = "";
    EXPECT_FALSE(QvDrwGetTQFontFullPath("標準１６×１６", none, sizeof none, kType0));
    EXPECT_FALSE(QvDrwGetTQFontFullPath("標準１６×１６", nullptr, 0, kType0));
    // Without a path there is no cell size, so 0 comes back.
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("標準１６×１６", kType0), 0);

    // A path buffer too small fails without writing past it.
    char small[12];
    // The small buffer is filled with 'q' before both lookups. The checks below cover the return
    // values and that no decoded copy stays behind, even for the scrambled external font.
    memset(small, 'q', sizeof small);
    EXPECT_FALSE(QvDrwGetTQFontFullPath("標準２４×２４", small, sizeof small, kType0));
    EXPECT_FALSE(QvDrwGetTQFontFullPath("外部フォント３", small, sizeof small, kType8));
    EXPECT_TRUE(CopiesLeft().empty());

    // DevFontPath without its backslash still finds the kanji fonts.
    std::string bare = fonts_.substr(0, fonts_.size() - 1);
    SetSystemData("DevFontPath", bare.c_str());
    // With no trailing backslash on DevFontPath, the lookup must still join folder and file name.
    EXPECT_TRUE(QvDrwGetTQFontFullPath("標準２４×２４", path, sizeof path, kType0));
}

// Font folders whose names end in a character whose second byte has the
// code of a backslash (表), given without their trailing backslash: the
// standard and the external kanji fonts are found inside them.
TEST_F(DevFont, FolderNamesEndingInADoubleByteCharacter)
{
    KjFontDesc fontDef;
    fontDef.glyphs = {{3, 1, FixtureBitmap(24, 24, 5)}};
    const std::string font = BuildKjFont(fontDef);
    const std::string fonts = dir_.path() + "\\字体表", ext = dir_.path() + "\\外字表";
    // ext must exist before its COMMON subfolder can be created, so the order of this list
    // matters.
    for (const std::string &d : {fonts, ext, ext + "\\COMMON"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    ASSERT_TRUE(WriteFontFile(fonts + "\\標準２４×２４.fon", font, false));
    ASSERT_TRUE(WriteFontFile(ext + "\\COMMON\\外部フォント３.fon", font, true));
    // Both folders are set without a trailing backslash, so the lookups must add the separator
    // after the double-byte final character.
    SetFontSetting("DevFontPath", fonts.c_str());
    SetFontSetting("Directory", ext.c_str());

    char path[MAX_PATH] = "";
    EXPECT_TRUE(QvDrwGetTQFontFullPath("標準２４×２４", path, sizeof path, kType0));
    // The expected path joins folder and file with exactly one backslash.
    EXPECT_EQ(std::string(path), fonts + "\\標準２４×２４.fon");
    ASSERT_TRUE(QvDrwGetTQFontFullPath("外部フォント３", path, sizeof path, kType8));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_TRUE(bytes == font) << "the copy is not the external font";
    DeleteFileA(path);
}

TEST_F(DevFont, CellSizesLeaveNoCopyBehind)
{
    KjFontDesc fontDef;
    fontDef.width = 26;
    fontDef.height = 54;
    fontDef.fontText = "TEXT OF THE FONT";
    WriteExternal("MAC01", "外部フォント１", BuildKjFont(fontDef), true);
    KjFontDesc bad = fontDef;
    bad.valid = false;
    WriteExternal("COMMON", "外部フォント２", BuildKjFont(bad), false);

    // The width goes in the high byte and the height in the low: (26 << 8) | 54 = 6710. The same
    // call fills g_FontCat.szFontText from the file.
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("外部フォント１", kType8), (26 << 8) | 54);
    EXPECT_STREQ(g_FontCat.szFontText, "TEXT OF THE FONT");
    EXPECT_TRUE(CopiesLeft().empty());
    // A file without the valid bit and a name that is not kanji both give 24, while a missing file
    // gives 0.
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("外部フォント２", kType8), 24) << "no valid bit";
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("外部フォント３", kType8), 0) << "no file";
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("Sans", kType8), 24) << "not a kanji name";
    EXPECT_TRUE(CopiesLeft().empty());

    // A copy that another process holds open cannot be replaced: the
    // lookup fails and the held file is left as it is.
    HANDLE held = CreateFileA(TempCopy(10).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    char path[MAX_PATH];
    EXPECT_FALSE(QvDrwGetTQFontFullPath("外部フォント１", path, sizeof path, kType8));
    EXPECT_EQ(GetKjDeviceFontSizeFnSW("外部フォント１", kType8), 0);
    CloseHandle(held);
    DeleteFileA(TempCopy(10).c_str());
}

// A decoded copy that fails part way (a full disk) deletes no temporary name
// twice: once deleted, such a name can be handed to another writer, whose
// file a second delete would take. Nothing is left in the temporary folder,
// and once the disk has room the copy is made as before. Through the library
// linked in here and through TQDrw.dll.
TEST_F(DevFont, AFailedCopyDeletesNoNameTwice)
{
    KjFontDesc fontDef;
    fontDef.glyphs = {{3, 1, FixtureBitmap(24, 24, 5)}};
    const std::string font = BuildKjFont(fontDef);
    WriteExternal("COMMON", "外部フォント３", font, true);
    // The same lookup is run through the DLL from the suite's bin folder as well as through the
    // linked-in code.
    HMODULE dll = LoadLibraryA((SuiteBinFolder() + "TQDrw.dll").c_str());
    ASSERT_NE(dll, nullptr);
    // The pointer type matches the export's signature, so the cast from GetProcAddress calls it
    // correctly.
    typedef BOOL(WINAPI * FullPathFn)(const char *, char *, DWORD, WORD);
    struct Way { const char *what; HMODULE module; FullPathFn fullPath; } ways[] = {
        {"linked in", GetModuleHandleA(nullptr), QvDrwGetTQFontFullPath},
        {"TQDrw.dll", dll, (FullPathFn)(void *)GetProcAddress(dll, "QvDrwGetTQFontFullPath")},
    };
    HMODULE library = GetModuleHandleA("TqLib.dll");
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_NE(way.fullPath, nullptr);
        char path[MAX_PATH] = "";
        // The watch records every temporary name handed out and every delete made from TqLib.dll
        // and from the module under test.
        TempNameWatch names;
        ASSERT_TRUE(names.WatchNames(library) && names.WatchNames(way.module) && names.WatchDeletes(library) &&
                    names.WatchDeletes(way.module));
        {
            // The filling disk lasts only for this block, so the second lookup below runs with
            // room to write.
            FillingDisk libraryWrites(library);
            ASSERT_TRUE(libraryWrites.ok());
            EXPECT_FALSE(way.fullPath("外部フォント３", path, sizeof path, kType8));
        }
        EXPECT_FALSE(names.handedOut().empty()) << "the copy is made under a temporary name";
        EXPECT_TRUE(CopiesLeft().empty()) << "after the full disk";
        EXPECT_TRUE(way.fullPath("外部フォント３", path, sizeof path, kType8));
        // Recording stops before the check, so the deletes done by the test itself are not
        // counted.
        names.Stop();
        names.ExpectEachDeletedOnceAtMostAndGone();
        std::string bytes;
        EXPECT_TRUE(ReadBytes(path, &bytes));
        EXPECT_TRUE(bytes == font);
        DeleteFileA(path);
        EXPECT_TRUE(CopiesLeft().empty());
    }
    FreeLibrary(dll);
}

TEST_F(DevFont, DamagedFontFiles)
{
    KjFontDesc good;
    good.glyphs = {{3, 1, FixtureBitmap(24, 24, 3)}};
    std::string file = BuildKjFont(good);
    // This offset is used by two cases: one cuts the file one byte past it, the other overwrites
    // the byte after it.
    const size_t codeEntry = 64 + 3 * 132 + 2 * (3 * 94 + 1);

    // For each file, open is the expected return of OpenDeviceFontFnSW and glyph the expected
    // result of reading code 0x2422. A cut code table or glyph still opens and reads with 0.
    struct Case { const char *what; std::string bytes; short open; INT32 glyph; } cases[] = {
        {"cut inside the header", file.substr(0, 40), -1, 0},
        {"wrong signature", "TQ-1500 PRINTEX" + file.substr(15), -1, 0},
        {"cut inside the code table", file.substr(0, codeEntry + 1), 0, 0},
        {"cut inside the glyph", file.substr(0, file.size() - 60), 0, 0},
        {"glyph cut to nothing", file.substr(0, file.size() - 72), 0, -1},
        {"row start beyond the file", [&] { std::string f = file; f[64 + 9 + 2] = 0x70; return f; }(), 0, -1},
        {"code offset beyond the file", [&] { std::string f = file; f[codeEntry + 1] = 0x7F; return f; }(), 0, -1},
        {"cell too large", [&] { std::string f = file; f[60] = (char)0x00; f[61] = 0x10; f[62] = 0; f[63] = 0x10;
                                 // Bytes 60 to 63 are overwritten to give the file a cell too
                                 // large for the glyph buffer.
                                 return f; }(), 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteStandard("標準２４×２４", c.bytes);
        TextItemSt item = Item("標準２４×２４");
        WORD type = kType0;
        ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), c.open);
        // A failed open skips the glyph read and needs no close.
        if (c.open != 0) continue;
        // r starts at 1, which is neither expected value, so a call that never sets it fails the
        // check.
        INT32 r = 1;
        std::string glyph = GlyphOf(0x2422, item, &r);
        EXPECT_EQ(r, c.glyph);
        if (r != 0) {
            EXPECT_TRUE(AllZero(glyph));
        }
        CloseDeviceFontFnV();
    }

    // Roman files: a count above 24, a wrong marker, a font header beyond
    // the end, a glyph beyond the end.
    std::vector<RmFixtureFont> fonts = StandardRomanFonts(false);
    std::string roman = BuildRmFontFile(fonts);
    struct RomanCase { const char *what; std::string bytes; INT32 load; } romanCases[] = {
        {"25 fonts", BuildRmFontFile(fonts, 25), -1},
        {"wrong marker", "\x55\xAB" + roman.substr(2), -1},
        {"header beyond the end", [&] { std::string f = roman; f[24 + 24 * 13 + 22] = 0x7F; return f; }(), -1},
        {"cut", roman.substr(0, 24 + 24 * 3), -1},
    };
    for (const RomanCase &c : romanCases) {
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", c.bytes));
        EXPECT_EQ(GetFontFamiliesFnV(kType0), c.load) << c.what;
        // No load in this test succeeds before these cases, so the roman font count must stay 0
        // after each failure.
        EXPECT_EQ(TQGetRomanFontNumFn(), 0) << c.what << ": the lists stay as they were";
    }
    // Cutting the last 20 bytes still lets the catalogue load. The damage only shows when the last
    // glyph is read.
    ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", roman.substr(0, roman.size() - 20)));
    ASSERT_EQ(GetFontFamiliesFnV(kType0), 1);
    TextItemSt item = Item("Arial-Regular 10");
    WORD type = kType0;
    ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0);
    RmGlyphEntrySt e;
    std::string bits(8192, '\0');
    EXPECT_EQ(CalTQ3KRMFontAdrFnPUL(&e, (BYTE *)&bits[0], ' '), -1) << "the last glyph's bits are cut";
}

TEST_F(DevFont, TracesOfFailingOpens)
{
    WriteRoman(StandardRomanFonts(false));
    WriteStandard("標準１６×１６", "TQ-1500 PRINTER but nothing more");
    // StartTrace turns tracing on and returns the log's path, which is read back once tracing is
    // stopped below.
    std::string log = StartTrace();
    WORD type = kType0;

    // Before the catalogue is loaded no roman name is known.
    TextItemSt roman = Item("Sans-Narrow-Bold 10");
    // The catalogue is loaded only further down, so this roman name fails with "Bad font num".
    EXPECT_EQ(OpenDeviceFontFnSW(&roman, &type, FALSE), -1);
    TextItemSt missing = Item("標準２４×２４");
    EXPECT_EQ(OpenDeviceFontFnSW(&missing, &type, FALSE), -1);
    // A font file there that cannot be opened: another handle holds it.
    WriteStandard("標準３２×３２", "TQ-1500 PRINTER but nothing more");
    // An exclusive handle keeps the font file from being opened until CloseHandle.
    HANDLE held = CreateFileA((fonts_ + "標準３２×３２.fon").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TextItemSt locked = Item("標準３２×３２");
    EXPECT_EQ(OpenDeviceFontFnSW(&locked, &type, FALSE), -1);
    CloseHandle(held);
    TextItemSt external = Item("外部フォント４");
    EXPECT_EQ(OpenDeviceFontFnSW(&external, &type, FALSE), -1);
    TextItemSt bad = Item("標準１６×１６");
    EXPECT_EQ(OpenDeviceFontFnSW(&bad, &type, FALSE), -1);
    ASSERT_EQ(GetFontFamiliesFnV(kType0), 1);
    // A DevFontPath naming a missing folder shows up in the trace with its full path.
    SetSystemData("DevFontPath", (dir_.path() + "\\nowhere\\").c_str());
    EXPECT_EQ(OpenDeviceFontFnSW(&roman, &type, FALSE), -1);
    // With a 300-character path, longer than MAX_PATH, the trace line names TQ5000.FNT alone.
    std::string longPath(300, 'd');
    SetSystemData("DevFontPath", longPath.c_str());
    EXPECT_EQ(OpenDeviceFontFnSW(&roman, &type, FALSE), -1);
    // With DevFontPath no longer leading to the font folder, the damaged standard font now fails
    // at its path lookup rather than as a bad file.
    EXPECT_EQ(OpenDeviceFontFnSW(&bad, &type, FALSE), -1);
    s_enable_log(0, nullptr);

    std::string text = ReadTrace(log);
    // Each expected line is searched for anywhere in the trace, so the order of the lines is not
    // checked.
    for (std::string line : {std::string("OpenDeviceFontFnSW - Bad font num:(Sans-Narrow-Bold 10).\r\n"),
                             std::string("OpenDeviceFontFnSW - QvDrwGetTQFontFullPath(標準２４×２４) failed.\r\n"),
                             "OpenDeviceFontFnSW - OpenFileFnHF(" + fonts_ + "標準３２×３２.fon) failed.\r\n",
                             std::string("OpenDeviceFontFnSW - QvDrwGetTQFontFullPath(外部フォント４) failed.\r\n"),
                             std::string("OpenDeviceFontFnSW - Bad font file: (標準１６×１６).\r\n"),
                             "OpenDeviceFontFnSW - OpenFileFnHF(" + dir_.path() + "\\nowhere\\TQ5000.FNT) failed.\r\n",
                             std::string("OpenDeviceFontFnSW - OpenFileFnHF(TQ5000.FNT) failed.\r\n"),
                             std::string("OpenDeviceFontFnSW - QvDrwGetTQFontFullPath(標準１６×１６) failed.\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

TEST_F(DevFont, OutlineFacesOpenNoFile)
{
    for (const char *face : {"ＭＳ ゴシック", "ＭＳ 明朝"}) {
        TextItemSt item = Item(face, TXF_VERTICAL);
        WORD type = kType8;
        // Outline faces of type 8 open without a file. They get a fixed 32 by 32 glyph header,
        // whose 128-byte length is 32 rows of 4 bytes.
        ASSERT_EQ(OpenDeviceFontFnSW(&item, &type, FALSE), 0) << face;
        EXPECT_EQ(g_DevFont.glyph.bFlags, 30);
        EXPECT_EQ(g_DevFont.glyph.wGlyphLength, 128);
        EXPECT_EQ(g_DevFont.glyph.wCellWidth, 32);
        EXPECT_EQ(g_DevFont.glyph.wCellHeight, 32);
        EXPECT_TRUE(g_DevFont.bVertical);
    }
    // The full-width face counts as kanji, while the plain "MS" does not.
    EXPECT_TRUE(IsKanjiFont("ＭＳ 明朝"));
    EXPECT_FALSE(IsKanjiFont("MS"));
}
