// Builds small device font files for tests: kanji fonts (KjFontFile) in
// every code layout and glyph coding method, and roman font files
// ("TQ5000.FNT"), plain or scrambled with the utility library's scrambler.
// Real printer fonts cannot ship with the sources.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct KjFixtureGlyph {
    BYTE row, column;       // position in the file's tables (after the code adjustment)
    std::string bitmap;     // height lines of ceil(width / 8) bytes
};

struct KjFontDesc {
    WORD width = 24, height = 24;
    int layout = 0;         // 0, 1, 2: 132, 92 or 75 rows
    int method = 0;         // glyph coding method 0-7
    bool columns = false;   // delta decoding over columns
    bool valid = true;      // the header's valid bit
    std::string signature = "TQ-1500 PRINTER";
    std::string fontText = "FIXTURE FONT";
    std::vector<KjFixtureGlyph> glyphs;
};

// The file's bytes.
std::string BuildKjFont(const KjFontDesc &fontDef);
// What decoding a glyph gives: the bitmap itself for methods 0 and 5-7; for
// methods 1-4 the bitmap in a zeroed area of ceil(w/8) x ceil(h/8) x 8 bytes.
std::string DecodedGlyph(const KjFontDesc &fontDef, const std::string &bitmap);
// A deterministic glyph pattern of a cell with blank and busy parts.
std::string FixtureBitmap(WORD width, WORD height, unsigned seed);

struct RmFixtureGlyph {
    BYTE code;              // 0x20-0x7F
    signed char left, vertical;
    BYTE width, height;
    std::string bits;       // height lines of ceil(width / 8) bytes
};

struct RmFixtureFont {
    std::string name;       // up to 20 bytes
    WORD w1 = 10, h1 = 20, w2 = 12, h2 = 22;
    std::vector<RmFixtureGlyph> glyphs;
};

// The bytes of a TQ5000.FNT; count < 0 writes the number of fonts given.
std::string BuildRmFontFile(const std::vector<RmFixtureFont> &fonts, int count = -1);
// Fourteen fonts named with the given spelling (V1 or V2 names), each with
// the glyphs of 'A', 'W', 'x' and a blank, cells growing with the number.
std::vector<RmFixtureFont> StandardRomanFonts(bool v2Names);

// Writes bytes to path, scrambled by the utility library when asked.
bool WriteFontFile(const std::string &path, const std::string &bytes, bool scrambled);
