// Device font files for tests, built from their layouts.
#include "fontfixture.h"
#include "testutil.h"
#include "tqlib.h"
#include <string.h>

namespace {

// Writes v little-endian into two bytes that must already exist in s, since operator[] does not
// grow the string.
void Put16(std::string &s, size_t at, WORD v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
}

// Three little-endian bytes, the width of the row offset table entries BuildKjFont writes.
void Put24(std::string &s, size_t at, DWORD v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)((v >> 8) & 0xFF);
    s[at + 2] = (char)((v >> 16) & 0xFF);
}

// Low word first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::string &s, size_t at, DWORD v)
{
    Put16(s, at, (WORD)(v & 0xFFFF));
    Put16(s, at + 2, (WORD)(v >> 16));
}

int RowsOfLayout(int layout)
{
    // Layout 1 gives 92 rows, 2 gives 75, and any other value gives 132.
    return layout == 1 ? 92 : layout == 2 ? 75 : 132;
}

// Undoes the decoder's delta passes: the same exclusive-ors in reverse order.
void DeltaEncode(std::string &d, DWORD line, DWORD n)
{
    // h is half the line count, rounded up. With n = 5, h = 3, so passes run for t = 2 and then t
    // = 1. The h >= 2 test stops the loop when n is 0, where h - 1 would wrap to the largest
    // DWORD.
    DWORD h = (n + 1) / 2;
    for (DWORD t = h - 1; t >= 1 && h >= 2; t--) {
        for (DWORD i = 0; i < line; i++) d[(n - 1 - t) * line + i] ^= d[(n - t) * line + i];
        for (DWORD i = 0; i < line; i++) d[t * line + i] ^= d[(t - 1) * line + i];
    }
}

bool AnyByte(const std::string &d, size_t from, size_t n)
{
    for (size_t i = from; i < from + n && i < d.size(); i++)
        if (d[i]) return true;
    return false;
}

// Emits one flag byte per node, where bit 0x80 >> k marks that child k holds a nonzero byte. Each
// child covers 8^(level-1) bytes. Only flagged children follow: at level 1 as their raw byte,
// above it as a nested node. An all-zero child therefore costs one clear bit.
void EncodeLevel(const std::string &d, int level, size_t at, std::string &out)
{
    size_t child = 1;
    for (int i = 1; i < level; i++) child *= 8;
    BYTE flags = 0;
    for (int k = 0; k < 8; k++)
        if (AnyByte(d, at + k * child, child)) flags |= (BYTE)(0x80 >> k);
    out += (char)flags;
    for (int k = 0; k < 8; k++) {
        if (!(flags & (0x80 >> k))) continue;
        if (level == 1) out += d[at + k];
        else EncodeLevel(d, level - 1, at + k * child, out);
    }
}

} // namespace

std::string DecodedGlyph(const KjFontDesc &fontDef, const std::string &bitmap)
{
    // A 20x20 glyph gives a = b = 3, so its 60 bitmap bytes are copied into 72 zeroed bytes. A
    // longer bitmap is cut to the area.
    int m = fontDef.method;
    if (m == 0 || m >= 5) return bitmap;
    size_t a = (fontDef.width + 7) / 8, b = (fontDef.height + 7) / 8;
    std::string d(a * b * 8, '\0');
    memcpy(&d[0], bitmap.data(), bitmap.size() < d.size() ? bitmap.size() : d.size());
    return d;
}

// Coded form of a glyph, and the glyph length the header carries.
static std::string CodeGlyph(const KjFontDesc &fontDef, const std::string &bitmap, WORD *length)
{
    int m = fontDef.method;
    // Methods 0 and 5-7 are stored raw, and the header length is their byte count.
    if (m == 0 || m >= 5) {
        *length = (WORD)bitmap.size();
        return bitmap;
    }
    std::string d = DecodedGlyph(fontDef, bitmap);
    DWORD a = (fontDef.width + 7) / 8, b = (fontDef.height + 7) / 8;
    // Column mode deltas b-byte columns across the width; otherwise it deltas a-byte lines down
    // the height.
    if (fontDef.columns) DeltaEncode(d, b, fontDef.width);
    else DeltaEncode(d, a, fontDef.height);
    size_t top = 1;
    for (int i = 0; i < m; i++) top *= 8;
    // The data is cut into blocks of 8^m bytes, zero-padded. With m = 2 and 72 bytes, top = 64 and
    // count = 2, so 128 bytes are encoded. The block count becomes the length.
    size_t count = (d.size() + top - 1) / top;
    d.resize(count * top, '\0');
    std::string out;
    for (size_t i = 0; i < count; i++) EncodeLevel(d, m, i * top, out);
    *length = (WORD)count;
    return out;
}

std::string BuildKjFont(const KjFontDesc &fontDef)
{
    int rows = RowsOfLayout(fontDef.layout);
    // The layout is a 64-byte header, one 3-byte offset per row, then 94 two-byte glyph offsets
    // per row. For layout 0 this is 64 + 396 + 24816 = 25276 bytes before any glyph.
    size_t tables = 64 + 3 * rows + 2 * 94 * rows;
    std::string f(tables, '\0');
    memcpy(&f[0], fontDef.signature.data(), fontDef.signature.size() < 15 ? fontDef.signature.size() : 15);
    memcpy(&f[22], fontDef.fontText.data(), fontDef.fontText.size() < 20 ? fontDef.fontText.size() : 20);
    WORD length = 0;
    if (fontDef.method == 0 || fontDef.method >= 5) length = (WORD)(((fontDef.width + 7) / 8) * fontDef.height);
    // The 0xFF bytes in the glyph offset table mark absent glyphs. Rows without glyphs keep a zero
    // row offset.
    for (size_t i = 64 + 3 * rows; i < tables; i++) f[i] = (char)0xFF;   // no glyphs yet

    // Glyphs row by row: each row's area starts where the data ends.
    for (int r = 0; r < rows; r++) {
        bool any = false;
        // Row offsets count from the end of the header. Glyph offsets count from their row's
        // start.
        size_t start = f.size() - 64;
        for (const KjFixtureGlyph &g : fontDef.glyphs) {
            if (g.row != r) continue;
            if (!any) Put24(f, 64 + 3 * r, (DWORD)start);
            any = true;
            WORD glyphLength = 0;
            std::string coded = CodeGlyph(fontDef, g.bitmap, &glyphLength);
            // For methods 1-4 the header length is overwritten by each glyph, so the last glyph
            // coded decides it.
            if (fontDef.method >= 1 && fontDef.method <= 4) length = glyphLength;
            Put16(f, 64 + 3 * rows + 2 * (r * 94 + g.column), (WORD)(f.size() - 64 - start));
            f += coded;
        }
    }
    // The low three bits hold the method, 0x80 is the valid bit and 0x40 selects column deltas.
    BYTE flags = (BYTE)(fontDef.method & 7);
    if (fontDef.valid) flags |= 0x80;
    if (fontDef.columns) flags |= 0x40;
    f[57] = (char)flags;
    Put16(f, 58, length);
    Put16(f, 60, fontDef.width);
    Put16(f, 62, fontDef.height);
    return f;
}

std::string FixtureBitmap(WORD width, WORD height, unsigned seed)
{
    size_t a = (width + 7) / 8;
    std::string s(a * height, '\0');
    for (size_t y = 0; y < height; y++) {
        for (size_t x = 0; x < a; x++) {
            seed = seed * 1103515245u + 12345u;
            // Some lines blank, some full, the rest mixed.
            BYTE v = (y % 5 == 1) ? 0 : (y % 7 == 3) ? 0xFF : (BYTE)(seed >> 16);
            s[y * a + x] = (char)v;
        }
    }
    return s;
}

std::string BuildRmFontFile(const std::vector<RmFixtureFont> &fonts, int count)
{
    // Builds a 24-byte header, then one 24-byte entry per font: a 20-byte name followed by a
    // 32-bit data offset biased by 0xA00000.
    std::string f(24 + 24 * fonts.size(), '\0');
    f[0] = (char)0x55;
    f[1] = (char)0xAA;
    // A nonnegative count lets a test write a count that disagrees with the fonts given. Only its
    // low byte is stored.
    f[4] = (char)(count < 0 ? fonts.size() : (size_t)count);
    for (size_t i = 0; i < fonts.size(); i++) {
        const RmFixtureFont &font = fonts[i];
        memcpy(&f[24 + 24 * i], font.name.data(), font.name.size() < 20 ? font.name.size() : 20);
        size_t at = f.size();
        Put32(f, 24 + 24 * i + 20, (DWORD)(at + 0xA00000));
        // Each font's head holds four 16-bit metrics at bytes 2-9 and six-byte entries for codes
        // 0x20-0x7F. Codes without a glyph keep zeroed entries.
        std::string head(10 + 6 * 96, '\0');
        Put16(head, 2, font.w1);
        Put16(head, 4, font.h1);
        Put16(head, 6, font.w2);
        Put16(head, 8, font.h2);
        std::string bits;
        for (const RmFixtureGlyph &g : font.glyphs) {
            size_t e = 10 + 6 * (g.code - 0x20);
            // Bit offsets count from byte 10 of the head, so the first glyph's offset is 576.
            Put16(head, e, (WORD)(head.size() - 10 + bits.size()));
            head[e + 2] = (char)g.left;
            head[e + 3] = (char)g.vertical;
            head[e + 4] = (char)g.width;
            head[e + 5] = (char)g.height;
            bits += g.bits;
        }
        f += head + bits;
    }
    return f;
}

std::vector<RmFixtureFont> StandardRomanFonts(bool v2Names)
{
    static const char *const v1[] = {"Sans-Narrow-Bold  8", "Sans-Narrow-Bold 10", "Sans-Narrow-Bold 12",
                                     "Sans-Narrow-Bold 14", "Sans-Narrow-Bold 18", "Sans-Narrow-Bold 24",
                                     "Sans-Narrow-Bold 30", "OCRB-Standard  8",    "OCRB-Standard 10",
                                     "OCRB-Standard 12",    "OCRB-Standard 14",    "Arial-Regular  6",
                                     "Arial-Regular  8",    "Arial-Regular 10"};
    static const char *const v2[] = {"Sans-Narrow-Bold 5.5", "Sans-Narrow-Bold 6.5", "Sans-Narrow-Bold 8",
                                     "Sans-Narrow-Bold 9.5", "Sans-Narrow-Bold 12",  "Sans-Narrow-Bold 16",
                                     "Sans-Narrow-Bold 20",  "OCRB-Standard 5.5",    "OCRB-Standard 6.5",
                                     "OCRB-Standard 8",      "OCRB-Standard 9.5",    "Arial-Regular 4",
                                     "Arial-Regular 5.5",    "Arial-Regular 6.5"};
    std::vector<RmFixtureFont> fonts;
    // For font i = 4, 'A' is 10 wide and 16 high. The seed code * 31 + i gives every glyph its own
    // pattern.
    for (int i = 0; i < 14; i++) {
        RmFixtureFont f;
        f.name = v2Names ? v2[i] : v1[i];
        f.w1 = (WORD)(10 + i);
        f.h1 = (WORD)(20 + i);
        f.w2 = (WORD)(12 + i);
        f.h2 = (WORD)(22 + i);
        struct { BYTE code; BYTE w; } shapes[] = {{'A', 9}, {'W', 13}, {'x', 7}, {' ', 4}};
        for (auto s : shapes) {
            RmFixtureGlyph g;
            g.code = s.code;
            g.left = 1;
            g.vertical = (signed char)(s.code == 'x' ? 0 : 2);
            g.width = (BYTE)(s.w + i % 3);
            g.height = (BYTE)(12 + i);
            g.bits = FixtureBitmap(g.width, g.height, s.code * 31u + i);
            f.glyphs.push_back(g);
        }
        fonts.push_back(f);
    }
    return fonts;
}

bool WriteFontFile(const std::string &path, const std::string &bytes, bool scrambled)
{
    if (!scrambled) return WriteBytes(path, bytes);
    // The plain bytes go to a side file that the scrambler reads. EncodeFnBL is skipped if that
    // write fails, and the side file is deleted either way.
    std::string plain = path + ".plain";
    bool ok = WriteBytes(plain, bytes) && EncodeFnBL(plain.c_str(), path.c_str());
    DeleteFileA(plain.c_str());
    return ok;
}
