// RotateFile at every depth. The quarter turns and a few residual turns are left
// as BMP files (rows top-down, so that turning counter-clockwise reads the
// same on the Linux side) for check_pictures.py to compare with Pillow.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>
#include "tqdrw/rotate.h"
#include "testutil.h"

namespace {

const double kPi = 3.14159265358979323846;

int RowBytes(int w, int bits) { return (w * bits + 31) / 32 * 4; }

// The raw value of a pixel: a palette index, a 16-bit word or the bytes of
// a 24- or 32-bit pixel.
DWORD Raw(const BYTE *p, int w, int bits, int x, int y)
{
    const BYTE *row = p + (size_t)y * RowBytes(w, bits);
    switch (bits) {
    case 32: return *(const DWORD *)(row + x * 4);
    case 24: return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
    case 16: return *(const WORD *)(row + x * 2);
    case 8: return row[x];
    default: {
        int per = 8 / bits, shift = (per - 1 - x % per) * bits;
        return (row[x / per] >> shift) & ((1 << bits) - 1);
    }
    }
}

void SetRaw(BYTE *p, int w, int bits, int x, int y, DWORD v)
{
    BYTE *row = p + (size_t)y * RowBytes(w, bits);
    switch (bits) {
    case 32: *(DWORD *)(row + x * 4) = v; break;
    case 24: row[x * 3] = (BYTE)v; row[x * 3 + 1] = (BYTE)(v >> 8); row[x * 3 + 2] = (BYTE)(v >> 16); break;
    case 16: *(WORD *)(row + x * 2) = (WORD)v; break;
    case 8: row[x] = (BYTE)v; break;
    default: {
        int per = 8 / bits, shift = (per - 1 - x % per) * bits;
        BYTE mask = (BYTE)(((1 << bits) - 1) << shift);
        row[x / per] = (BYTE)((row[x / per] & ~mask) | ((v << shift) & mask));
    }
    }
}

// A palette of distinct colours for a palette depth: entry 0 black, the
// last white, greys between.
HPALETTE GreyPalette(int bits, std::vector<RGBQUAD> *table = nullptr)
{
    int n = 1 << bits;
    std::vector<BYTE> mem(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    LOGPALETTE *lp = (LOGPALETTE *)mem.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    for (int i = 0; i < n; i++) {
        BYTE g = (BYTE)(i * 255 / (n - 1));
        lp->palPalEntry[i] = {g, g, (BYTE)(bits == 8 ? 255 - i : g), 0};
        if (table) table->push_back({lp->palPalEntry[i].peBlue, g, g, 0});
    }
    return CreatePalette(lp);
}

struct Image {
    int w, h, bits;
    std::vector<BYTE> pixels;
};

// A pattern with every value of the depth somewhere, different in every
// row and column.
Image Pattern(int w, int h, int bits)
{
    Image im{w, h, bits, std::vector<BYTE>((size_t)RowBytes(w, bits) * h)};
    DWORD mask = bits >= 24 ? 0xFFFFFF : bits == 16 ? 0x7FFF : (1u << bits) - 1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) SetRaw(im.pixels.data(), w, bits, x, y, (DWORD)(x * 7919 + y * 104729 + x * y) & mask);
    return im;
}

std::string OutFolder()
{
    std::string dir = ProgramFolder() + "\\rotate_out";
    CreateDirectoryA(dir.c_str(), NULL);
    return dir;
}

// A top-down BMP file of a pixel array; palette depths take the table.
void SaveArray(const std::string &name, const BYTE *p, int w, int h, int bits, const std::vector<RGBQUAD> &table)
{
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    DWORD tableBytes = (DWORD)(table.size() * sizeof(RGBQUAD)), image = (DWORD)RowBytes(w, bits) * h;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih + tableBytes;
    fh.bfSize = fh.bfOffBits + image;
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = -h;
    ih.biPlanes = 1;
    ih.biBitCount = (WORD)bits;
    ih.biClrUsed = (DWORD)table.size();
    std::string bytes((const char *)&fh, sizeof fh);
    bytes.append((const char *)&ih, sizeof ih);
    bytes.append((const char *)table.data(), tableBytes);
    bytes.append((const char *)p, image);
    ASSERT_TRUE(WriteBytes(OutFolder() + "\\" + name, bytes)) << name;
}

struct Rotated {
    WORD result;
    BYTE *out = nullptr;
    INT32 w = -1, h = -1;
    ~Rotated()
    {
        if (out) VirtualFree(out, 0, MEM_RELEASE);
    }
};

void Rotate(const Image &im, HPALETTE pal, double angle, Rotated *r)
{
    r->result = RotateFile(im.pixels.data(), im.w, im.h, &r->out, &r->w, &r->h, im.bits, pal, angle);
}

}  // namespace

TEST(RotateFile, QuarterTurnsMovePixelsExactlyAtEveryDepth)
{
    const int depths[] = {1, 2, 4, 8, 16, 24, 32};
    for (int bits : depths) {
        HPALETTE pal = bits <= 8 ? GreyPalette(bits) : NULL;
        Image im = Pattern(13, 7, bits);
        const struct {
            double angle;
            int turns;
        } angles[] = {{90, 1}, {180, 2}, {270, 3}, {-90, 3}, {450, 1}, {100, 1}, {200, 2}, {300, 3}};
        for (auto a : angles) {
            // Residual angles other than 0 shear; only exact quarter turns
            // are compared pixel for pixel.
            if (fmod(a.angle, 90.0) != 0) continue;
            Rotated r;
            Rotate(im, pal, a.angle, &r);
            ASSERT_EQ(r.result, 0) << bits << " bits at " << a.angle;
            ASSERT_EQ(r.w, a.turns == 2 ? 13 : 7) << bits << " bits at " << a.angle;
            ASSERT_EQ(r.h, a.turns == 2 ? 7 : 13) << bits << " bits at " << a.angle;
            for (int i = 0; i < 7; i++)
                for (int j = 0; j < 13; j++) {
                    int x = a.turns == 1 ? i : a.turns == 2 ? 12 - j : 6 - i;
                    int y = a.turns == 1 ? 12 - j : a.turns == 2 ? 6 - i : j;
                    ASSERT_EQ(Raw(r.out, r.w, bits, x, y), Raw(im.pixels.data(), 13, bits, j, i))
                        << bits << " bits at " << a.angle << ", source " << j << "," << i;
                }
        }
        if (pal) DeleteObject(pal);
    }
}

TEST(RotateFile, WholeTurnsCopyTheArray)
{
    Image im = Pattern(10, 4, 24);
    for (double angle : {0.0, 360.0, -360.0, 720.0}) {
        Rotated r;
        Rotate(im, NULL, angle, &r);
        ASSERT_EQ(r.result, 0) << angle;
        EXPECT_EQ(r.w, 10);
        EXPECT_EQ(r.h, 4);
        EXPECT_NE(r.out, im.pixels.data());
        EXPECT_EQ(memcmp(r.out, im.pixels.data(), im.pixels.size()), 0) << angle;
    }
}

TEST(RotateFile, ResidualShearsGiveTheirSizes)
{
    // 30 degrees on 100 x 50: 113 wide after the first shear, then 94 high
    // and 112 wide. 350 turns no quarter and shears by the whole angle; 60
    // and 135 take a quarter turn and shear by -30 and 45.
    const struct {
        int w, h;
        double angle;
        int wantW, wantH;
    } cases[] = {
        {100, 50, 30, 112, 94},
        {100, 50, 350, (int)(100 * cos(350 * kPi / 180) + 50 * fabs(sin(350 * kPi / 180))) + 1,
         (int)(100 * fabs(sin(350 * kPi / 180)) + 50 * cos(350 * kPi / 180)) + 1},
        {100, 50, 60, (int)(50 * cos(kPi / 6) + 100 * 0.5) + 1, (int)(50 * 0.5 + 100 * cos(kPi / 6)) + 1},
        {100, 50, 135, (int)(50 * cos(kPi / 4) + 100 * sin(kPi / 4)) + 1,
         (int)(50 * sin(kPi / 4) + 100 * cos(kPi / 4)) + 1},
    };
    for (auto c : cases) {
        Image im = Pattern(c.w, c.h, 24);
        Rotated r;
        Rotate(im, NULL, c.angle, &r);
        ASSERT_EQ(r.result, 0) << c.angle;
        EXPECT_EQ(r.w, c.wantW) << c.angle;
        EXPECT_EQ(r.h, c.wantH) << c.angle;
    }
}

TEST(RotateFile, SixteenBitChannelsStayFiveBits)
{
    // (31, 0, 31) and a 5-bit grey through a quarter turn and through a
    // shear, whose inside pixels keep a uniform colour.
    Image im{40, 40, 16, std::vector<BYTE>((size_t)RowBytes(40, 16) * 40)};
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) SetRaw(im.pixels.data(), 40, 16, x, y, (31 << 10) | 31);
    Rotated q;
    Rotate(im, NULL, 90, &q);
    ASSERT_EQ(q.result, 0);
    EXPECT_EQ(Raw(q.out, 40, 16, 3, 5), (DWORD)((31 << 10) | 31));
    Rotated s;
    Rotate(im, NULL, 10, &s);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(Raw(s.out, s.w, 16, s.w / 2, s.h / 2), (DWORD)((31 << 10) | 31));
    // The background of a 16-bit array is white in 5 bits: 0x7FFF.
    EXPECT_EQ(Raw(s.out, s.w, 16, 0, 0), 0x7FFFu);
}

TEST(RotateFile, PaletteDepthsWriteTheNearestEntry)
{
    // A black square on white at 1 bit: every shaded pixel of the shears
    // becomes black or white, the middle stays black and the corners white.
    std::vector<RGBQUAD> table;
    HPALETTE pal = GreyPalette(1, &table);
    Image im{64, 64, 1, std::vector<BYTE>((size_t)RowBytes(64, 1) * 64, 0xFF)};
    for (int y = 16; y < 48; y++)
        for (int x = 16; x < 48; x++) SetRaw(im.pixels.data(), 64, 1, x, y, 0);
    Rotated r;
    Rotate(im, pal, 30, &r);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(Raw(r.out, r.w, 1, r.w / 2, r.h / 2), 0u);
    EXPECT_EQ(Raw(r.out, r.w, 1, 0, 0), 1u);
    EXPECT_EQ(Raw(r.out, r.w, 1, r.w - 1, r.h - 1), 1u);
    DeleteObject(pal);
}

TEST(RotateFile, RefusesWhatItCannotTurn)
{
    Image im = Pattern(8, 8, 8);
    HPALETTE pal = GreyPalette(8);
    HPALETTE empty = NULL;
    {
        BYTE mem[sizeof(LOGPALETTE)] = {};
        LOGPALETTE *lp = (LOGPALETTE *)mem;
        lp->palVersion = 0x300;
        lp->palNumEntries = 0;
        empty = CreatePalette(lp);
    }
    BYTE one = 0;
    const struct {
        const char *what;
        const BYTE *src;
        INT32 w, h, bits;
        HPALETTE pal;
    } cases[] = {
        {"depth 12", im.pixels.data(), 8, 8, 12, pal},
        {"depth 0", im.pixels.data(), 8, 8, 0, pal},
        {"no source", NULL, 8, 8, 8, pal},
        {"width 0", im.pixels.data(), 0, 8, 8, pal},
        {"negative height", im.pixels.data(), 8, -8, 8, pal},
        {"no palette", im.pixels.data(), 8, 8, 8, NULL},
        {"empty palette", im.pixels.data(), 8, 8, 8, empty},
        {"row overflows", &one, 0x7FFFFFFF, 1, 32, NULL},
        {"array overflows", &one, 0x10000, 0x10000, 32, NULL},
    };
    for (auto c : cases) {
        BYTE *out = (BYTE *)1;
        INT32 w = -5, h = -5;
        EXPECT_EQ(RotateFile(c.src, c.w, c.h, &out, &w, &h, c.bits, c.pal, 20), ROTATE_FAILED) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(w, -5) << c.what;
    }
    DeleteObject(pal);
    if (empty) DeleteObject(empty);
}

TEST(RotateFile, LeavesTurnsForPillow)
{
    // A picture with large even areas: white, a black bar, a grey disc and
    // a colour band, 61 x 37 so that no side is a multiple of 4.
    const int W = 61, H = 37;
    auto colourAt = [](int x, int y) -> DWORD {
        if (x >= 5 && x < 40 && y >= 4 && y < 14) return 0x000000;
        if ((x - 40) * (x - 40) + (y - 24) * (y - 24) < 100) return 0x808080;
        if (y >= 28 && x < 30) return 0x2050C0;
        return 0xFFFFFF;
    };
    const struct {
        int bits;
        const char *name;
    } depths[] = {{24, "d24"}, {8, "d8"}, {1, "d1"}};
    for (auto d : depths) {
        std::vector<RGBQUAD> table;
        HPALETTE pal = NULL;
        if (d.bits == 8) {
            // Black, white, the grey and the blue, then unused greys.
            std::vector<BYTE> mem(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
            LOGPALETTE *lp = (LOGPALETTE *)mem.data();
            lp->palVersion = 0x300;
            lp->palNumEntries = 256;
            for (int i = 0; i < 256; i++) lp->palPalEntry[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
            lp->palPalEntry[1] = {0x20, 0x50, 0xC0, 0};
            pal = CreatePalette(lp);
            for (int i = 0; i < 256; i++)
                table.push_back({lp->palPalEntry[i].peBlue, lp->palPalEntry[i].peGreen, lp->palPalEntry[i].peRed, 0});
        } else if (d.bits == 1) {
            pal = GreyPalette(1, &table);
        }
        Image im{W, H, d.bits, std::vector<BYTE>((size_t)RowBytes(W, d.bits) * H)};
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                DWORD c = colourAt(x, y);  // 0x00RRGGBB
                DWORD v;
                if (d.bits == 24) v = (c & 0xFF) | (c & 0xFF00) | (c >> 16 & 0xFF) << 16;  // B, G, R bytes
                else if (d.bits == 8) v = c == 0x2050C0 ? 1 : c & 0xFF;
                else v = c == 0xFFFFFF ? 1 : 0;
                SetRaw(im.pixels.data(), W, d.bits, x, y, v);
            }
        SaveArray(std::string(d.name) + "_src.bmp", im.pixels.data(), W, H, d.bits, table);
        for (int angle : {90, 180, 270, 20, 135, 330}) {
            Rotated r;
            Rotate(im, pal, angle, &r);
            ASSERT_EQ(r.result, 0) << d.name << " at " << angle;
            SaveArray(std::string(d.name) + "_" + std::to_string(angle) + ".bmp", r.out, r.w, r.h, d.bits, table);
        }
        if (pal) DeleteObject(pal);
    }
}

namespace {

// FNV-1a over the size and bytes of a turned array.
DWORD Fingerprint(const Rotated &r, int bits)
{
    DWORD h = 2166136261u;
    auto add = [&h](const BYTE *p, size_t n) {
        for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
    };
    add((const BYTE *)&r.w, sizeof r.w);
    add((const BYTE *)&r.h, sizeof r.h);
    add(r.out, (size_t)RowBytes(r.w, bits) * r.h);
    return h;
}

// A palette that repeats some colours and fills only part of the depth's
// range, so that writing a read colour back can land on another index.
HPALETTE UnevenPalette(int bits)
{
    int n = bits == 8 ? 200 : bits == 1 ? 2 : (1 << bits) - 1;
    std::vector<BYTE> mem(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
    LOGPALETTE *lp = (LOGPALETTE *)mem.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    for (int i = 0; i < n; i++) {
        int k = i % 5 == 4 ? i - 1 : i;
        lp->palPalEntry[i] = {(BYTE)(k * 255 / n), (BYTE)(255 - k * 97 % 256), (BYTE)(k * 61 % 256), 0};
    }
    return CreatePalette(lp);
}

}  // namespace

TEST(RotateFile, TurnsKeepTheirExactBytes)
{
    // Fingerprints of whole results taken from the straightforward pixel by
    // pixel turn: every depth through quarter turns, shears of both signs and
    // both together, on sizes that fill no byte, row or block evenly.
    const struct {
        int bits, w, h;
        double angle;
        DWORD want;
    } cases[] = {
        {1, 70, 45, 20, 0x7688f486}, {1, 70, 45, 135, 0x06b4fc30}, {1, 70, 45, 90, 0x60de9fec},
        {2, 70, 45, -33.3, 0x5b7a83b6}, {2, 70, 45, 180, 0x34999afa},
        {4, 70, 45, 300, 0xd0e3aad4}, {4, 70, 45, 270, 0xc73bbbf4},
        {8, 70, 45, 20, 0xc7422716}, {8, 70, 45, 90, 0xdc6d91d1}, {8, 70, 45, 200.5, 0x41e648f5},
        {16, 70, 45, 20, 0xb4334717}, {16, 70, 45, 270, 0x0f6353bc}, {16, 70, 45, -44.9, 0xc8f4e110},
        {24, 70, 45, 20, 0x26f685c4}, {24, 70, 45, 90, 0xcfaf39bb}, {24, 133, 81, 110, 0x616da9b8}, {24, 70, 45, 0.7, 0x03dbe9e9},
        {32, 70, 45, 315.2, 0x6c520823}, {32, 70, 45, 180, 0xccd63a79},
    };
    for (auto c : cases) {
        HPALETTE pal = c.bits <= 8 ? UnevenPalette(c.bits) : NULL;
        Image im = Pattern(c.w, c.h, c.bits);
        Rotated r;
        Rotate(im, pal, c.angle, &r);
        ASSERT_EQ(r.result, 0) << c.bits << " bits at " << c.angle;
        EXPECT_EQ(Fingerprint(r, c.bits), c.want) << c.bits << " bits at " << c.angle << std::hex << " got 0x"
                                                  << Fingerprint(r, c.bits);
        if (pal) DeleteObject(pal);
    }
}
