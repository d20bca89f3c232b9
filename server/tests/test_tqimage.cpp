// Printer pictures: BMPs of 1, 4, 8 and 24 bits into 1-bit printer images
// (palette and colours by their luminance, rows turned top first, the size
// limit), the BMPs that are refused with nothing written, and printer
// images back into 1-bit BMPs.
#include "storefixture.h"
#include "outsidefolder.h"
#include "convert/conversions.h"
#include "convert/tqimage.h"
#include "tqlib.h"
#include <array>
#include <vector>

namespace {

// A BMP built field by field: file header, 40-byte information header,
// palette (B, G, R, 0), a gap, rows bottom first padded to 4 bytes.
struct BmpBytes {
    int bits = 1, width = 0, height = 0;
    std::vector<std::array<unsigned char, 3>> palette;   // B, G, R
    std::vector<std::string> rows;                       // bottom row first, unpadded
    unsigned compression = 0;
    long clrUsed = -1;      // -1: the palette's size
    unsigned infoSize = 40;
    size_t gap = 0;         // bytes between palette and pixels
    size_t cut = 0;         // bytes cut from the end

    std::string Bytes() const
    {
        size_t stride = ((size_t)width * bits + 31) / 32 * 4;
        std::string pal;
        for (auto &c : palette) pal += std::string({(char)c[0], (char)c[1], (char)c[2], '\0'});
        size_t off = 14 + 40 + pal.size() + gap;
        std::string pixels;
        for (auto r : rows) {
            r.resize(stride, '\0');
            pixels += r;
        }
        std::string b(14 + 40, '\0');
        b[0] = 'B';
        b[1] = 'M';
        PutU32(b, 2, (unsigned long)(off + pixels.size()));
        PutU32(b, 10, (unsigned long)off);
        PutU32(b, 14, infoSize);
        PutU32(b, 18, (unsigned long)width);
        PutU32(b, 22, (unsigned long)height);
        PutU16(b, 26, 1);
        PutU16(b, 28, (unsigned)bits);
        PutU32(b, 30, compression);
        PutU32(b, 46, (unsigned long)(clrUsed >= 0 ? clrUsed : (long)palette.size()));
        b += pal + std::string(gap, '\x5A') + pixels;
        b.resize(b.size() - cut);
        return b;
    }
};

std::string ImageHeader(unsigned bpr, unsigned size, unsigned width, unsigned height)
{
    std::string h;
    PutU16(h, 0, bpr);
    PutU16(h, 2, size);
    PutU16(h, 4, width);
    PutU16(h, 6, height);
    return h;
}

const std::array<unsigned char, 3> kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

} // namespace

// 1 bit: the row bytes are copied, inverted when palette entry 0 is black,
// the bits past the width cleared; rows come top first.
TEST(PrinterPictures, OneBitRowsAndPaletteEntryZero)
{
    ScratchDir dir("pic");
    for (bool blackFirst : {true, false}) {
        SCOPED_TRACE(blackFirst ? "entry 0 black" : "entry 0 white");
        BmpBytes b;
        b.width = 10;
        b.height = 2;
        b.palette = blackFirst ? std::vector<std::array<unsigned char, 3>>{kBlack, kWhite}
                               : std::vector<std::array<unsigned char, 3>>{kWhite, kBlack};
        b.rows = {"\xF0\xFF", "\x0F\x00"};   // bottom row, then top row
        ASSERT_TRUE(WriteBytes(dir.file("a.bmp"), b.Bytes()));
        ASSERT_EQ(Bmp2TQImageFnSW(dir.file("a.bmp").c_str(), dir.file("a.tqi").c_str()), 0);
        std::string top = blackFirst ? "\xF0\xC0" : std::string("\x0F\x00", 2);
        std::string bottom = blackFirst ? std::string("\x0F\x00", 2) : "\xF0\xC0";
        EXPECT_EQ(Hex(Bytes(dir.file("a.tqi"))), Hex(ImageHeader(2, 4, 10, 2) + top + bottom));
    }
}

// 4, 8 and 24 bits: a dot is black when its colour's luminance
// (0.11 B + 0.59 G + 0.30 R, truncated) is 144 or less; the left dot of a
// 4-bit byte is its high nibble. Pixels are read at the header's offset.
TEST(PrinterPictures, ColoursByLuminance)
{
    ScratchDir dir("pic");
    // Grey 145 white, grey 144 black, pure red black, yellow white.
    const std::vector<std::array<unsigned char, 3>> colours = {
        {145, 145, 145}, {144, 144, 144}, {0, 0, 255}, {0, 255, 255}};
    const std::string want = ImageHeader(1, 1, 4, 1) + "\x60";
    {
        BmpBytes b;
        b.bits = 8;
        b.width = 4;
        b.height = 1;
        b.palette = colours;
        b.rows = {std::string("\x00\x01\x02\x03", 4)};
        b.gap = 6;
        ASSERT_TRUE(WriteBytes(dir.file("8.bmp"), b.Bytes()));
        ASSERT_EQ(Bmp2TQImageFnSW(dir.file("8.bmp").c_str(), dir.file("8.tqi").c_str()), 0);
        EXPECT_EQ(Hex(Bytes(dir.file("8.tqi"))), Hex(want));
    }
    {
        BmpBytes b;
        b.bits = 4;
        b.width = 4;
        b.height = 1;
        b.palette = colours;
        b.rows = {"\x01\x23"};
        ASSERT_TRUE(WriteBytes(dir.file("4.bmp"), b.Bytes()));
        ASSERT_EQ(Bmp2TQImageFnSW(dir.file("4.bmp").c_str(), dir.file("4.tqi").c_str()), 0);
        EXPECT_EQ(Hex(Bytes(dir.file("4.tqi"))), Hex(want));
    }
    {
        BmpBytes b;
        b.bits = 24;
        b.width = 4;
        b.height = 1;
        std::string row;
        for (auto &c : colours) row += std::string({(char)c[0], (char)c[1], (char)c[2]});
        b.rows = {row};
        ASSERT_TRUE(WriteBytes(dir.file("24.bmp"), b.Bytes()));
        ASSERT_EQ(Bmp2TQImageFnSW(dir.file("24.bmp").c_str(), dir.file("24.tqi").c_str()), 0);
        EXPECT_EQ(Hex(Bytes(dir.file("24.tqi"))), Hex(want));
    }
}

// BMPs that are refused leave no printer image behind under a new name,
// and a name their caller made where it stood.
TEST(PrinterPictures, RefusedBmpsWriteNothing)
{
    ScratchDir dir("pic");
    auto mono = [](int w, int h) {
        BmpBytes b;
        b.width = w;
        b.height = h;
        b.palette = {kBlack, kWhite};
        for (int i = 0; i < (h > 0 ? h : -h); i++) b.rows.push_back(std::string((size_t)(w + 7) / 8, '\x55'));
        return b;
    };
    BmpBytes limitOk = mono(640, 799);
    ASSERT_TRUE(WriteBytes(dir.file("ok.bmp"), limitOk.Bytes()));
    ASSERT_EQ(Bmp2TQImageFnSW(dir.file("ok.bmp").c_str(), dir.file("ok.tqi").c_str()), 0);
    EXPECT_EQ(Bytes(dir.file("ok.tqi")).size(), 8u + 80 * 799);
    // The widest picture the printer's header holds.
    ASSERT_TRUE(WriteBytes(dir.file("wide.bmp"), mono(65535, 1).Bytes()));
    ASSERT_EQ(Bmp2TQImageFnSW(dir.file("wide.bmp").c_str(), dir.file("wide.tqi").c_str()), 0);
    EXPECT_EQ(Hex(Bytes(dir.file("wide.tqi")).substr(0, 8)), Hex(ImageHeader(8192, 8192, 65535, 1)));

    BmpBytes topDown = mono(8, 2);
    topDown.height = -2;
    BmpBytes bigPalette = mono(8, 1);
    bigPalette.bits = 8;
    bigPalette.rows = {std::string(8, '\0')};
    bigPalette.palette.resize(300, kWhite);
    BmpBytes overDepth = bigPalette;
    overDepth.bits = 4;
    overDepth.palette.resize(17);
    overDepth.rows = {std::string(4, '\0')};
    BmpBytes outside = mono(8, 1);
    outside.bits = 8;
    outside.rows = {std::string("\x00\x01\x02\x00\x00\x00\x00\x00", 8)};
    BmpBytes outside4 = outside;
    outside4.bits = 4;
    outside4.rows = {std::string("\x00\x00\x20\x00", 4)};
    BmpBytes shortFile = mono(16, 4);
    shortFile.cut = 1;
    BmpBytes rle = mono(8, 1);
    rle.bits = 8;
    rle.compression = 1;
    BmpBytes sixteen = mono(8, 1);
    sixteen.bits = 16;
    sixteen.palette.clear();
    BmpBytes core = mono(8, 1);
    core.infoSize = 12;
    BmpBytes oneColour = mono(8, 1);
    oneColour.palette = {kBlack};
    std::string notBm = mono(8, 1).Bytes();
    notBm[0] = 'X';

    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"over 64000 bytes as an image", mono(640, 800).Bytes()},
        {"wider than the header's 16 bits", mono(65536, 1).Bytes()},
        {"width 0", mono(0, 4).Bytes()},
        {"height 0", mono(8, 0).Bytes()},
        {"top-down rows", topDown.Bytes()},
        {"a palette of 300 entries", bigPalette.Bytes()},
        {"17 colours at 4 bits", overDepth.Bytes()},
        {"a 1-bit palette of one colour", oneColour.Bytes()},
        {"an 8-bit index outside the palette", outside.Bytes()},
        {"a 4-bit index outside the palette", outside4.Bytes()},
        {"a file too short for its rows", shortFile.Bytes()},
        {"run-length compression", rle.Bytes()},
        {"16 bits", sixteen.Bytes()},
        {"another information header", core.Bytes()},
        {"no BM", notBm},
        {"a header alone", mono(8, 1).Bytes().substr(0, 30)},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("bad.bmp"), c.bytes));
        EXPECT_EQ(Bmp2TQImageFnSW(dir.file("bad.bmp").c_str(), dir.file("bad.tqi").c_str()), -1);
        EXPECT_FALSE(FileExists(dir.file("bad.tqi")));
        // A name the caller made (a session's temporary name) stays the
        // caller's to remove: freed here, it could be another writer's
        // before the caller's own delete.
        ASSERT_TRUE(WriteBytes(dir.file("made.tqi"), ""));
        EXPECT_EQ(Bmp2TQImageFnSW(dir.file("bad.bmp").c_str(), dir.file("made.tqi").c_str()), -1);
        EXPECT_TRUE(FileExists(dir.file("made.tqi"))) << "the caller's name was freed";
    }
}

// Back to a BMP: 1 bit, bottom-up, palette black then white, each row
// inverted and padded with zero bytes to whole 32-bit words. Images whose
// header disagrees with itself or with the file are refused.
TEST(PrinterPictures, ImageBackToBmp)
{
    ScratchDir dir("pic");
    std::string rowTop(13, '\xFF'), rowBottom(13, '\x0F');
    ASSERT_TRUE(WriteBytes(dir.file("w.tqi"), ImageHeader(13, 26, 100, 2) + rowTop + rowBottom));
    ASSERT_EQ(TQImage2BmpFnSW(dir.file("w.tqi").c_str(), dir.file("w.bmp").c_str()), 0);
    std::string b = Bytes(dir.file("w.bmp"));
    ASSERT_EQ(b.size(), 62u + 2 * 16);
    std::string want(62, '\0');
    want[0] = 'B';
    want[1] = 'M';
    PutU32(want, 2, 62 + 32);
    PutU32(want, 10, 62);
    PutU32(want, 14, 40);
    PutU32(want, 18, 100);
    PutU32(want, 22, 2);
    PutU16(want, 26, 1);
    PutU16(want, 28, 1);
    PutU32(want, 34, 32);
    PutText(want, 58, "\xFF\xFF\xFF");
    want += std::string(13, '\xF0') + std::string(3, '\0') + std::string(13, '\0') + std::string(3, '\0');
    EXPECT_EQ(Hex(b), Hex(want));

    // Printer images whose header does not describe them.
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"height 0", ImageHeader(1, 0, 8, 0)},
        {"bytes per row not of the width", ImageHeader(2, 2, 8, 1) + "\0\0"},
        {"size not rows times height", ImageHeader(1, 3, 8, 2) + "\0\0\0"},
        {"shorter than its header says", ImageHeader(2, 8, 16, 4) + "\0\0\0"},
        {"a header alone", "\x01\x00"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("bad.tqi"), c.bytes));
        EXPECT_EQ(TQImage2BmpFnSW(dir.file("bad.tqi").c_str(), dir.file("bad.bmp").c_str()), -1);
        EXPECT_FALSE(FileExists(dir.file("bad.bmp")));
    }
}

// Foreign BMPs made by the outside check's first step (outside\in): each is
// converted into outside\out\NAME.tqi and back into NAME.back.bmp for the
// last step to check dot by dot; the run-length compressed one is refused.
TEST(PrinterPictures, ForeignBmpsForTheOutsideCheck)
{
    const std::string root = ProgramFolder() + "outside\\";
    if (!FolderExists(root + "in")) GTEST_SKIP() << "no foreign pictures were made";
    const std::string out = OutsideFolder("outside\\out");
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((root + "in\\*.bmp").c_str(), &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    std::string results;
    int seen = 0;
    do {
        std::string name = fd.cFileName, base = name.substr(0, name.size() - 4);
        SCOPED_TRACE(name);
        seen++;
        std::string image = out + base + ".tqi";
        short r = Bmp2TQImageFnSW((root + "in\\" + name).c_str(), image.c_str());
        results += base + " " + std::to_string(r) + "\n";
        EXPECT_EQ(r, base.compare(0, 3, "rle") == 0 ? -1 : 0);
        if (r == 0) {
            EXPECT_EQ(TQImage2BmpFnSW(image.c_str(), (out + base + ".back.bmp").c_str()), 0);
        }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    EXPECT_EQ(seen, 5);
    ASSERT_TRUE(WriteBytes(out + "pictures.txt", results));
}
