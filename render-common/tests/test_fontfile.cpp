// The device font file reader: exact reads from kept bytes and from a file,
// the roman font file's header, directory, font headers and glyph entries
// with every position checked against the file, the kanji font header, and
// the roman names in their two spellings. The files are built here byte by
// byte from the layouts of devfont.h.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "fontfile.h"
#include "testutil.h"

namespace {

// A roman font file of the given fonts: each font's header and glyph
// entries follow the directory, the entry of code c giving c as its left
// offset.
struct RomanFile {
    std::vector<BYTE> bytes;
    explicit RomanFile(int fonts, BYTE count = 0)
    {
        bytes.assign(sizeof(RmFontFileHeaderSt) + fonts * sizeof(RmFontDirEntrySt), 0);
        bytes[0] = RMF_MARKER0;
        bytes[1] = RMF_MARKER1;
        bytes[4] = count ? count : (BYTE)fonts;
        for (int i = 0; i < fonts; i++) {
            RmFontDirEntrySt e = {};
            snprintf(e.szName, sizeof e.szName, "Font %d", i);
            e.dwPosition = (DWORD)bytes.size() + RMF_POSITION_BIAS;
            memcpy(&bytes[sizeof(RmFontFileHeaderSt) + i * sizeof e], &e, sizeof e);
            RmFontHeaderSt h = {0, (WORD)(10 + i), (WORD)(20 + i), (WORD)(30 + i), (WORD)(40 + i)};
            Append(&h, sizeof h);
            for (int c = RMF_FIRST_CODE; c <= RMF_LAST_CODE; c++) {
                RmGlyphEntrySt g = {0, (int8_t)c, 0, 8, 8};
                Append(&g, sizeof g);
            }
        }
    }
    void Append(const void *p, size_t n) { bytes.insert(bytes.end(), (const BYTE *)p, (const BYTE *)p + n); }
    uint32_t &Position(int i) { return ((RmFontDirEntrySt *)&bytes[sizeof(RmFontFileHeaderSt)])[i].dwPosition; }
    FontFileSt File() const { return {INVALID_HANDLE_VALUE, bytes.data(), (DWORD)bytes.size()}; }
};

}  // namespace

TEST(FontFile, ExactReadsStayInsideTheFile)
{
    std::string text = "0123456789";
    ScratchDir dir("fnt");
    ASSERT_TRUE(WriteBytes(dir.file("ten.bin"), text));
    HANDLE h = OpenFontFileForRead(dir.file("ten.bin").c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const FontFileSt kept = {INVALID_HANDLE_VALUE, (const BYTE *)text.data(), 10};
    const FontFileSt opened = FontFileOfHandle(h);
    struct { DWORD pos, n; bool ok; } cases[] = {
        {0, 10, true}, {9, 1, true}, {10, 0, true}, {4, 3, true},
        {10, 1, false}, {8, 3, false}, {0xFFFFFFF0u, 0x20, false}, {1, 0xFFFFFFFFu, false},
    };
    for (auto c : cases) {
        for (const FontFileSt *f : {&kept, &opened}) {
            char buf[64] = {};
            // Kept bytes are measured before anything is copied; a file
            // reads into a buffer that holds what it asks for.
            if (c.n > sizeof buf && f == &opened) continue;
            BOOL ok = ReadFontFileAt(f, c.pos, c.n <= sizeof buf ? buf : nullptr, c.n);
            EXPECT_EQ(ok != FALSE, c.ok) << c.pos << " + " << c.n << (f == &kept ? " kept" : " file");
            if (ok && c.n) {
                EXPECT_EQ(std::string(buf, c.n), text.substr(c.pos, c.n)) << c.pos;
            }
        }
    }
    CloseHandle(h);
    const FontFileSt closed = FontFileOfHandle(INVALID_HANDLE_VALUE);
    char b;
    EXPECT_FALSE(ReadFontFileAt(&closed, 0, &b, 1));
    EXPECT_EQ(OpenFontFileForRead(dir.file("none.bin").c_str()), INVALID_HANDLE_VALUE);
}

TEST(FontFile, RomanDirectoryAndGlyphEntries)
{
    RomanFile rf(3);
    FontFileSt file = rf.File();
    RmFontFileHeaderSt head;
    ASSERT_TRUE(ReadRomanFileHeader(&file, &head));
    EXPECT_EQ(head.bFontCount, 3);
    RomanFontInfoSt fonts[RMF_MAX_FONTS];
    ASSERT_TRUE(ReadRomanDirectory(&file, 3, fonts));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(std::string(fonts[i].szName), "Font " + std::to_string(i));
        EXPECT_EQ(fonts[i].dwPosition, rf.Position(i) - RMF_POSITION_BIAS) << i;
        EXPECT_EQ(fonts[i].header.wWidth1, 10 + i);
        EXPECT_EQ(fonts[i].header.wHeight2, 40 + i);
    }
    // Glyph entries by code; 0x7F reads the entry of 0x78.
    struct { BYTE code; bool ok; int left; } codes[] = {
        {0x20, true, 0x20}, {0x41, true, 0x41}, {0x78, true, 0x78}, {0x7F, true, 0x78}, {0x1F, false, 0}, {0x80, false, 0},
    };
    for (auto c : codes) {
        RmGlyphEntrySt e = {};
        EXPECT_EQ(ReadRomanGlyphEntry(&file, fonts[2].dwPosition, c.code, &e) != FALSE, c.ok) << (int)c.code;
        if (c.ok) {
            EXPECT_EQ(e.cLeft, (int8_t)c.left) << (int)c.code;
        }
    }
    RmGlyphEntrySt row[RMF_GLYPH_ENTRIES - 1];
    ASSERT_TRUE(ReadRomanGlyphEntries(&file, fonts[1].dwPosition, 0x21, RMF_GLYPH_ENTRIES - 1, row));
    EXPECT_EQ(row[0].cLeft, 0x21);
    EXPECT_EQ(row[RMF_GLYPH_ENTRIES - 2].cLeft, 0x7F);   // as it stands in the file
    EXPECT_FALSE(ReadRomanGlyphEntries(&file, fonts[1].dwPosition, 0x21, RMF_GLYPH_ENTRIES, row));
    // The last font's entries end the file: the last slot read from a
    // position a byte later lacks a byte.
    EXPECT_TRUE(ReadRomanGlyphEntries(&file, fonts[2].dwPosition, 0x7F, 1, row));
    EXPECT_FALSE(ReadRomanGlyphEntries(&file, fonts[2].dwPosition + 1, 0x7F, 1, row));
    EXPECT_FALSE(ReadRomanGlyphEntry(&file, 0xFFFFFFF0u, 0x20, row));
}

TEST(FontFile, DamagedRomanFilesAreRefused)
{
    RomanFontInfoSt fonts[RMF_MAX_FONTS];
    RmFontFileHeaderSt head;
    {
        RomanFile rf(2);
        rf.bytes[1] = 0xAB;
        FontFileSt file = rf.File();
        EXPECT_FALSE(ReadRomanFileHeader(&file, &head)) << "marker";
    }
    {
        // A position below the bias, and one past the file's end.
        RomanFile rf(2);
        rf.Position(1) = RMF_POSITION_BIAS - 1;
        FontFileSt file = rf.File();
        EXPECT_TRUE(ReadRomanDirectory(&file, 1, fonts));
        EXPECT_FALSE(ReadRomanDirectory(&file, 2, fonts));
        RmFontDirEntrySt entry;
        DWORD position = 0;
        ASSERT_TRUE(ReadRomanFontEntry(&file, 1, &entry));
        EXPECT_FALSE(RomanFontPosition(&entry, &position));
        rf.Position(1) = RMF_POSITION_BIAS + (DWORD)rf.bytes.size() - 9;
        file = rf.File();
        EXPECT_FALSE(ReadRomanDirectory(&file, 2, fonts)) << "font header past the end";
    }
    {
        // More fonts counted than the directory holds, or than a file may.
        RomanFile rf(2, 3);
        FontFileSt file = rf.File();
        ASSERT_TRUE(ReadRomanFileHeader(&file, &head));
        EXPECT_EQ(head.bFontCount, 3);
        EXPECT_FALSE(ReadRomanDirectory(&file, 3, fonts));
        EXPECT_FALSE(ReadRomanDirectory(&file, RMF_MAX_FONTS + 1, fonts));
        RmFontDirEntrySt entry;
        EXPECT_FALSE(ReadRomanFontEntry(&file, RMF_MAX_FONTS, &entry));
        EXPECT_FALSE(ReadRomanFontEntry(&file, -1, &entry));
    }
    {
        // A file cut inside its header.
        RomanFile rf(1);
        rf.bytes.resize(20);
        FontFileSt file = rf.File();
        EXPECT_FALSE(ReadRomanFileHeader(&file, &head));
    }
}

TEST(FontFile, KanjiFontHeader)
{
    std::vector<BYTE> bytes(sizeof(KjFontHeaderSt) + 8, 0);
    KjFontHeaderSt *h = (KjFontHeaderSt *)bytes.data();
    memcpy(h->szSignature, KJF_SIGNATURE, KJF_SIGNATURE_SIZE);
    h->glyph.bFlags = KJF_VALID | 2;
    h->glyph.wCellWidth = 24;
    h->glyph.wCellHeight = 22;
    FontFileSt file = {INVALID_HANDLE_VALUE, bytes.data(), (DWORD)bytes.size()};
    KjFontHeaderSt got;
    ASSERT_TRUE(ReadKanjiFontHeader(&file, &got));
    EXPECT_EQ(got.glyph.wCellWidth, 24);
    EXPECT_EQ(got.glyph.wCellHeight, 22);
    h->glyph.bFlags = 2;
    EXPECT_FALSE(ReadKanjiFontHeader(&file, &got)) << "no valid bit";
    h->glyph.bFlags = KJF_VALID;
    h->szSignature[3] = 'X';
    EXPECT_FALSE(ReadKanjiFontHeader(&file, &got)) << "signature";
    file.dwBytes = sizeof(KjFontHeaderSt) - 1;
    EXPECT_FALSE(ReadKanjiFontHeader(&file, &got)) << "cut short";
}

TEST(FontFile, RomanNamesAndSizes)
{
    struct { const char *name; RomanSpelling from; BOOL ok; const char *out; } cases[] = {
        {"Sans-Narrow-Bold  8", ROMAN_SPELLING_V1, TRUE, "Sans-Narrow-Bold 5.5"},
        {"ocrb-standard 10", ROMAN_SPELLING_V1, TRUE, "OCRB-Standard 6.5"},
        {"ARIAL-REGULAR 4", ROMAN_SPELLING_V2, TRUE, "Arial-Regular  6"},
        {"Sans-Narrow-Bold 8", ROMAN_SPELLING_V1, FALSE, "Sans-Narrow-Bold 8"},   // the second spelling
        {"Sans-Narrow-Bold 8", ROMAN_SPELLING_V2, TRUE, "Sans-Narrow-Bold 12"},
        {"Sans-Narrow-Bold 8 ", ROMAN_SPELLING_V2, FALSE, "Sans-Narrow-Bold 8 "},
        {"標準２４×２４", ROMAN_SPELLING_V1, FALSE, "標準２４×２４"},
    };
    for (auto c : cases) {
        char name[64];
        strcpy(name, c.name);
        EXPECT_EQ(RenameRomanFont(name, c.from), c.ok) << c.name;
        EXPECT_STREQ(name, c.out) << c.name;
    }
    EXPECT_FALSE(RenameRomanFont(nullptr, ROMAN_SPELLING_V1));
    const WORD sizes[] = {80, 100, 120, 140, 160, 240, 300, 80, 100, 120, 140, 60, 80, 100};
    for (int n = 0; n < ROMAN_FONT_NAMES; n++) EXPECT_EQ(RomanFontFixedSize(n), sizes[n]) << n;
    for (int n : {-1, 14, 255}) EXPECT_EQ(RomanFontFixedSize(n), 80) << n;
}
