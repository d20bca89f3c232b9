// WriteBitmapL, the two-colour palette and the DIB error texts. The files
// written under bitmap_out are opened by check_pictures.py with Pillow.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include "drwtest.h"
#include "pictures/dibmessages.h"

namespace {

// Returns the bitmap_out folder under the program folder, creating it on every call; the result of
// CreateDirectoryA is not checked, so a folder left by an earlier call or run is simply reused.
std::string BitmapOut()
{
    std::string dir = ProgramFolder() + "\\bitmap_out";
    CreateDirectoryA(dir.c_str(), NULL);
    return dir;
}

// Draws a small figure into the bitmap: a frame and a diagonal.
std::string Figure(HBITMAP bmp, int w, int h)
{
    // Paints the figure on a memory DC and also returns it as text: a line "w h", then one row per
    // y with '#' for black. For 13 x 7, row 3 is "#..#........#": both edges plus the diagonal at
    // x == y.
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    std::string rows = std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool black = x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == y;
            if (black) SetPixel(dc, x, y, RGB(0, 0, 0));
            rows += black ? '#' : '.';
        }
        rows += "\n";
    }
    // The bitmap is selected out before the DC goes, because WriteBitmapL and DeleteObject are
    // later given a bitmap that must not still be held by a DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    return rows;
}

}  // namespace

TEST(DibFile, NamedFilesHoldTheBitmap)
{
    HDC screen = GetDC(NULL);
    const struct {
        const char *name;
        HBITMAP bmp;
        int w, h;
        bool palette;
    } cases[] = {
        {"mono_odd", CreateBitmap(13, 7, 1, 1, NULL), 13, 7, false},
        {"mono_palette", CreateBitmap(17, 5, 1, 1, NULL), 17, 5, true},
        {"screen", CreateCompatibleBitmap(screen, 21, 9), 21, 9, false},
    };
    // Bitmaps made compatible with the screen stay valid after the screen DC is released.
    ReleaseDC(NULL, screen);
    HPALETTE pal = CreateMonoPalette();
    ASSERT_TRUE(pal);
    for (const auto &c : cases) {
        ASSERT_TRUE(c.bmp) << c.name;
        std::string want = Figure(c.bmp, c.w, c.h);
        std::string path = BitmapOut() + "\\" + c.name + ".bmp";
        DeleteFileA(path.c_str());
        EXPECT_EQ(WriteBitmapL(c.bmp, path.c_str(), c.palette ? pal : NULL), 1) << c.name;
        // The text form sits beside each BMP so that the Python check can compare the pixels.
        ASSERT_TRUE(WriteBytes(BitmapOut() + "\\" + c.name + ".txt", want));
        // Written again over the same file.
        EXPECT_EQ(WriteBitmapL(c.bmp, path.c_str(), NULL), 1) << c.name;
        DeleteObject(c.bmp);
    }
    DeleteObject(pal);
}

TEST(DibFile, RefusesWhatItCannotWrite)
{
    HBITMAP bmp = CreateBitmap(8, 8, 1, 1, NULL);
    // A name that does not fit 260 characters is refused, not cut short.
    std::string folder = BitmapOut() + "\\";
    // The folder, the 'a' padding and ".bmp" add up to exactly MAX_PATH (260) characters, one more
    // than a path with its terminator can hold.
    std::string longName = folder + std::string(MAX_PATH - folder.size() - 4, 'a') + ".bmp";
    ASSERT_EQ(longName.size(), (size_t)MAX_PATH);
    EXPECT_EQ(WriteBitmapL(bmp, longName.c_str(), NULL), 0);
    // A name cut to 259 characters must not appear either.
    EXPECT_FALSE(FileExists(longName.substr(0, MAX_PATH - 1)));
    EXPECT_EQ(WriteBitmapL(bmp, "Z:\\no\\such\\folder\\x.bmp", NULL), 0);
    EXPECT_EQ(WriteBitmapL(NULL, (folder + "none.bmp").c_str(), NULL), 0);
    EXPECT_FALSE(FileExists(folder + "none.bmp"));
    DeleteObject(bmp);
}

TEST(DibFile, UnnamedFilesAreNumberedAndNeverOverwritten)
{
    // The counter starts at 0 in this process; only this test writes
    // unnamed files.
    char name[32];
    // Clears Bmp0000 to Bmp0005 so that files left by an earlier run do not shift the numbers.
    for (int i = 0; i < 6; i++) {
        snprintf(name, sizeof name, "C:\\Bmp%04d.bmp", i);
        DeleteFileA(name);
    }
    // Bmp0001 is taken in advance; the three writes must land on 0, 2 and 3, skip 1 without
    // overwriting it, and leave 4 absent.
    ASSERT_TRUE(WriteBytes("C:\\Bmp0001.bmp", "keep"));
    HBITMAP bmp = CreateBitmap(8, 8, 1, 1, NULL);
    // A failed conversion uses no number.
    EXPECT_EQ(WriteBitmapL(NULL, NULL, NULL), 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(WriteBitmapL(bmp, NULL, NULL), 1);
    std::string kept;
    ASSERT_TRUE(ReadBytes("C:\\Bmp0001.bmp", &kept));
    EXPECT_EQ(kept, "keep");
    for (int i : {0, 2, 3}) {
        snprintf(name, sizeof name, "C:\\Bmp%04d.bmp", i);
        std::string bytes;
        ASSERT_TRUE(ReadBytes(name, &bytes)) << name;
        EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
    }
    EXPECT_FALSE(FileExists("C:\\Bmp0004.bmp"));
    for (int i = 0; i < 6; i++) {
        snprintf(name, sizeof name, "C:\\Bmp%04d.bmp", i);
        DeleteFileA(name);
    }
    DeleteObject(bmp);
}

TEST(DibFile, MonoPaletteAndErrorTexts)
{
    HPALETTE pal = CreateMonoPalette();
    ASSERT_TRUE(pal);
    PALETTEENTRY e[3] = {};
    // Three entries are asked for, but only two come back, so the palette holds exactly two: entry
    // 0 is black, entry 1 is white.
    ASSERT_EQ(GetPaletteEntries(pal, 0, 3, e), 2u);
    EXPECT_EQ(e[0].peRed | e[0].peGreen | e[0].peBlue | e[0].peFlags, 0);
    EXPECT_EQ(e[1].peRed & e[1].peGreen & e[1].peBlue, 255);
    EXPECT_EQ(e[1].peFlags, 0);
    DeleteObject(pal);

    EXPECT_STREQ(DibErrorText(0), "DIBファイルではありません。");
    EXPECT_STREQ(DibErrorText(5), "パレットを作成できません。");
    EXPECT_STREQ(DibErrorText(27), "DIBファイル書き込みエラーです。");
    // Code 28 and code -1 both give the undefined-error text, as codes outside the table do.
    EXPECT_STREQ(DibErrorText(28), "未定義エラーです。");
    EXPECT_STREQ(DibErrorText(-1), "未定義エラーです。");
}
