// The packed-DIB helpers under both rules of the colour masks: TQDrw's,
// where a BI_BITFIELDS header counts no colour-table entries, and the
// labeller side's, where it counts its three colour masks.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "dibhelpers.h"
#include "importpatch.h"

namespace {

const DibMasks kMasks[] = {DIB_MASKS_APART, DIB_MASKS_AS_COLOURS};

struct InfoCase {
    WORD bits;
    DWORD used;
    DWORD compression;
    WORD entries[2];   // masks apart, masks as colours
};

}  // namespace

TEST(DibHeaders, ColourTableOfInformationHeaders)
{
    const InfoCase cases[] = {
        {1, 0, BI_RGB, {2, 2}},    {4, 0, BI_RGB, {16, 16}},   {8, 0, BI_RGB, {256, 256}},
        {8, 5, BI_RGB, {5, 5}},    {24, 0, BI_RGB, {0, 0}},    {32, 0, BI_RGB, {0, 0}},
        {16, 0, BI_RGB, {0, 0}},   {24, 7, BI_RGB, {7, 7}},    {32, 0, BI_BITFIELDS, {0, 3}},
        {16, 0, BI_BITFIELDS, {0, 3}},                         {32, 2, BI_BITFIELDS, {2, 2}},
    };
    for (const InfoCase &c : cases) {
        for (int m = 0; m < 2; m++) {
            std::vector<BYTE> block(2048);
            BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)block.data();
            h->biSize = sizeof *h;
            h->biBitCount = c.bits;
            h->biClrUsed = c.used;
            h->biCompression = c.compression;
            EXPECT_EQ(GetDibColorNumFnUW(h, kMasks[m]), c.entries[m]) << c.bits << " bits, " << c.used << " used, masks "
                                                                       << m;
            EXPECT_EQ(GetDibPaletteSizeFnUW(h, kMasks[m]), c.entries[m] * 4) << c.bits << ", masks " << m;
            EXPECT_EQ(GetDibBitsFnPUB(h, kMasks[m]), block.data() + 40 + c.entries[m] * 4) << c.bits;
        }
    }
}

TEST(DibHeaders, ColourTableOfCoreHeaders)
{
    const struct {
        WORD bits, entries;
    } cases[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
    for (auto c : cases) {
        std::vector<BYTE> block(1024);
        BITMAPCOREHEADER *h = (BITMAPCOREHEADER *)block.data();
        h->bcSize = sizeof *h;
        h->bcBitCount = c.bits;
        for (DibMasks masks : kMasks) {
            EXPECT_EQ(GetDibColorNumFnUW(h, masks), c.entries) << c.bits;
            EXPECT_EQ(GetDibPaletteSizeFnUW(h, masks), c.entries * 3) << c.bits;
            EXPECT_EQ(GetDibBitsFnPUB(h, masks), block.data() + 12 + c.entries * 3) << c.bits;
        }
    }
}

TEST(DibHeaders, InitialisedHeaderRaisesTheBitCountAndPadsRows)
{
    const struct {
        DWORD width, height;
        WORD asked, bits;
        DWORD image;
    } cases[] = {
        {100, 3, 1, 1, 3 * 16}, {100, 3, 0, 1, 3 * 16}, {100, 2, 2, 4, 2 * 52},
        {7, 1, 8, 8, 8},        {100, 2, 16, 24, 2 * 300}, {5, 5, 32, 24, 5 * 16},
    };
    for (auto c : cases) {
        BITMAPINFOHEADER h;
        memset(&h, 0xAB, sizeof h);
        InitDibHeader(&h, c.width, c.height, c.asked);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, (LONG)c.width);
        EXPECT_EQ(h.biHeight, (LONG)c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits) << c.asked;
        EXPECT_EQ(h.biCompression, (DWORD)BI_RGB);
        EXPECT_EQ(h.biSizeImage, c.image) << c.width << " at " << c.asked;
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biClrImportant, 0u);
    }
}

TEST(DibHeaders, MonochromeBitmapBecomesAPackedDib)
{
    // 20 x 3, rows top to bottom: one black dot at (0, 0), a black row 2.
    const BYTE rows[3][4] = {{0x7F, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0xFF}};
    HBITMAP bmp = CreateBitmap(20, 3, 1, 1, rows);
    ASSERT_TRUE(bmp);
    HGLOBAL dib = BitmapToDibFnH(bmp, NULL);
    ASSERT_TRUE(dib);
    BYTE *block = (BYTE *)GlobalLock(dib);
    BITMAPINFOHEADER *h = (BITMAPINFOHEADER *)block;
    EXPECT_EQ(h->biBitCount, 1);
    EXPECT_EQ(h->biWidth, 20);
    EXPECT_EQ(h->biHeight, 3);
    EXPECT_GE(GlobalSize(dib), (SIZE_T)(40 + 8 + 12));
    const RGBQUAD *table = (const RGBQUAD *)(block + 40);
    EXPECT_EQ(table[0].rgbRed | table[0].rgbGreen | table[0].rgbBlue, 0);
    EXPECT_EQ(table[1].rgbRed & table[1].rgbGreen & table[1].rgbBlue, 255);
    const BYTE *bits = GetDibBitsFnPUB(block, DIB_MASKS_APART);
    EXPECT_EQ(bits, block + 48);
    // Bottom-up rows of 4 bytes: the black row first, the dot last.
    EXPECT_EQ(bits[0], 0x00);
    EXPECT_EQ(bits[2] & 0xF0, 0x00);
    EXPECT_EQ(bits[4], 0xFF);
    EXPECT_EQ(bits[8], 0x7F);
    GlobalUnlock(dib);
    GlobalFree(dib);
    DeleteObject(bmp);

    EXPECT_EQ(BitmapToDibFnH(NULL, NULL), (HGLOBAL)NULL);
    EXPECT_EQ(BitmapToDibFnH((HBITMAP)GetStockObject(BLACK_BRUSH), NULL), (HGLOBAL)NULL);
}

namespace {

// The largest block GlobalAlloc is asked for while the watch is on; asks
// past 1 MB are answered with no block, so that none takes room.
ImportPatch *s_globalAlloc = nullptr;
SIZE_T s_largestAsk = 0;

HGLOBAL WINAPI WatchGlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > s_largestAsk) s_largestAsk = bytes;
    if (bytes > ((SIZE_T)1 << 20)) return NULL;
    return s_globalAlloc->original<HGLOBAL(WINAPI *)(UINT, SIZE_T)>()(flags, bytes);
}

}  // namespace

// An object of another kind that is as large as a BITMAP is refused before
// anything is sized from it: a font, whose width, escapement and weight
// read as a bitmap's width, height, planes and bits per pixel.
TEST(DibHeaders, OtherObjectsAreRefusedBeforeTheyAreSized)
{
    ImportPatch patch(GetModuleHandleA(NULL), "kernel32.dll", "GlobalAlloc", (void *)&WatchGlobalAlloc);
    ASSERT_TRUE(patch.ok());
    s_globalAlloc = &patch;
    // A bitmap's block is asked through the watch.
    HBITMAP bmp = CreateBitmap(100, 100, 1, 1, NULL);
    s_largestAsk = 0;
    HGLOBAL dib = BitmapToDibFnH(bmp, NULL);
    EXPECT_TRUE(dib);
    EXPECT_GE(s_largestAsk, (SIZE_T)1600);
    GlobalFree(dib);
    DeleteObject(bmp);

    LOGFONTA lf = {};
    lf.lfHeight = 12;
    lf.lfWidth = 400000;
    lf.lfEscapement = 20000;
    lf.lfWeight = 0x10001;
    strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(font);
    BITMAP seen = {};
    ASSERT_EQ(GetObjectA(font, sizeof seen, &seen), (int)sizeof seen);
    EXPECT_EQ(seen.bmWidth, 400000);   // 20000 rows of 50000 bytes
    EXPECT_EQ(seen.bmHeight, 20000);
    s_largestAsk = 0;
    EXPECT_EQ(BitmapToDibFnH((HBITMAP)font, NULL), (HGLOBAL)NULL);
    EXPECT_EQ(s_largestAsk, (SIZE_T)0);
    s_globalAlloc = nullptr;
    DeleteObject(font);
}

// A monochrome device bitmap (as the print engine's canvases are) becomes
// the DIB that GetDIBits makes of it, header, colours and dots, whatever
// its width against the 16-bit rows it is kept in and the 32-bit rows of
// the DIB; only the bits past the width are left clear.
TEST(DibHeaders, MonochromeDeviceBitmapAsGetDIBitsGivesIt)
{
    const struct {
        int width, height;
    } cases[] = {{1, 1}, {7, 3}, {8, 2}, {15, 5}, {16, 4}, {17, 3}, {31, 2}, {32, 7}, {33, 9}, {48, 3}, {401, 37}};
    unsigned seed = 12345;
    for (auto c : cases) {
        const size_t stride = ((size_t)c.width + 15) / 16 * 2;
        std::vector<BYTE> rows(stride * c.height);
        for (BYTE &b : rows) b = (BYTE)((seed = seed * 1103515245 + 12345) >> 16);
        HBITMAP bmp = CreateBitmap(c.width, c.height, 1, 1, rows.data());
        ASSERT_TRUE(bmp) << c.width;
        HGLOBAL dib = BitmapToDibFnH(bmp, NULL);
        ASSERT_TRUE(dib) << c.width;

        // What GetDIBits gives for the same bitmap, into a block laid out
        // alike.
        BITMAPINFOHEADER header;
        InitDibHeader(&header, (DWORD)c.width, (DWORD)c.height, 1);
        std::vector<BYTE> want(header.biSize + 8 + header.biSizeImage);
        memcpy(want.data(), &header, sizeof header);
        HDC screen = GetDC(NULL);
        EXPECT_EQ(GetDIBits(screen, bmp, 0, (UINT)c.height, want.data() + 48, (BITMAPINFO *)want.data(),
                            DIB_RGB_COLORS),
                  c.height)
            << c.width;
        ReleaseDC(NULL, screen);
        const size_t dibStride = ((size_t)c.width + 31) / 32 * 4;
        for (int y = 0; y < c.height; y++) {
            BYTE *row = want.data() + 48 + (size_t)y * dibStride;
            for (int x = c.width; x < (int)dibStride * 8; x++) row[x / 8] &= (BYTE) ~(0x80 >> (x % 8));
        }
        ASSERT_EQ(GlobalSize(dib), want.size()) << c.width;
        const BYTE *got = (const BYTE *)GlobalLock(dib);
        EXPECT_EQ(std::string((const char *)got, want.size()), std::string((const char *)want.data(), want.size()))
            << c.width << " x " << c.height;
        GlobalUnlock(dib);
        GlobalFree(dib);
        DeleteObject(bmp);
    }
}

TEST(DibHeaders, FileHeaderPointsAtTheRows)
{
    HBITMAP bmp = CreateBitmap(9, 2, 1, 1, NULL);
    HGLOBAL dib = BitmapToDibFnH(bmp, NULL);
    ASSERT_TRUE(dib);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string path = std::string(temp) + "dibheaders_" + std::to_string(GetCurrentProcessId()) + ".bmp";
    ASSERT_TRUE(WriteDibFile(path.c_str(), dib, CREATE_ALWAYS, DIB_MASKS_APART));
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    BYTE head[14 + 48];
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, NULL);
    DWORD size = GetFileSize(f, NULL);
    CloseHandle(f);
    ASSERT_EQ(got, sizeof head);
    BITMAPFILEHEADER fh;
    memcpy(&fh, head, sizeof fh);
    EXPECT_EQ(fh.bfType, 0x4D42);
    EXPECT_EQ(fh.bfSize, GlobalSize(dib) + 14);
    EXPECT_EQ(fh.bfSize, size);
    EXPECT_EQ(fh.bfOffBits, 14u + 40 + 8);
    // An existing file is written over; no DIB writes nothing.
    EXPECT_TRUE(WriteDibFile(path.c_str(), dib, CREATE_ALWAYS, DIB_MASKS_AS_COLOURS));
    EXPECT_FALSE(WriteDibFile(path.c_str(), dib, CREATE_NEW, DIB_MASKS_APART));
    EXPECT_FALSE(WriteDibFile(path.c_str(), NULL, CREATE_ALWAYS, DIB_MASKS_APART));
    DeleteFileA(path.c_str());
    GlobalFree(dib);
    DeleteObject(bmp);
}
