// Settings and device font files that the library keeps in memory: items
// drawn from kept files equal those drawn from the files themselves, a font
// file or a setting changed between two drawings is read anew, and threads
// share the kept files and values.
#include "fontenv.h"
#include "canvas.h"
#include "text/textint.h"
#include <string.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The kanji device-font kind shifted into its bit field of dwFlags; the kanji items, WriteFonts'
// families and Kept() all pass it so that the face is looked up as a kanji device font.
const DWORD kKanji = (DWORD)TXF_DEVFONT_KANJI << TXF_DEVFONT_SHIFT;
const char kKanjiFace[] = "標準２４×２４";
const char kRomanFace[] = "Sans-Narrow-Bold 6.5";

// Glyphs of 亜, 唖 and 娃 (row 15, columns 0 to 2); the seed picks the bits.
std::string KanjiFont(unsigned seed)
{
    // Three 24 × 24 glyphs at row 15, columns 0 to 2, each seeded seed + k; seeds 100 and 300 give
    // different bits but files of one size, which the rewrite test asserts.
    KjFontDesc fontDef;
    for (int k = 0; k < 3; k++) fontDef.glyphs.push_back({15, (BYTE)k, FixtureBitmap(24, 24, seed + k)});
    return BuildKjFont(fontDef);
}

// The roman fonts, their glyph bits inverted when asked (same file size).
std::string RomanFonts(bool inverted)
{
    std::vector<RmFixtureFont> fonts = StandardRomanFonts(true);
    // Inverting every byte keeps each glyph's length, so the rewritten file cannot be told from
    // the old one by its size.
    if (inverted)
        for (RmFixtureFont &f : fonts)
            for (RmFixtureGlyph &g : f.glyphs)
                for (char &b : g.bits) b = (char)~b;
    return BuildRmFontFile(fonts);
}

// Pixels that differ between two drawings.
int Differing(const std::string &a, const std::string &b)
{
    // -1 for drawings of different sizes makes both EXPECT_EQ(…, 0) and EXPECT_GT(…, 0) fail; two
    // 80 × 80 canvases give strings of 6400 characters each.
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

// DEVICE and DEVICE_FIXED go through DrawStringFnSW, passing 1 for kanji, 2 for fixed roman cells
// and 0 otherwise; EMULATED goes through the TQ3K item calls with printer type 8.
enum Route { DEVICE, DEVICE_FIXED, EMULATED };

struct ItemCase {
    const char *what;
    Route route;
    bool kanji;
    DWORD flags;
    WORD dir;
    const char *text;
};

// Every route appears with kanji or roman text, and the vertical and direction cases, so a stale
// kept font would show in each drawing path.
const ItemCase kItems[] = {
    {"device kanji", DEVICE, true, 0, 0, "亜唖娃"},
    {"device kanji, vertical, dir 1", DEVICE, true, TXF_VERTICAL, 1, "亜唖娃"},
    {"device roman", DEVICE, false, 0, 0, "AWxA"},
    {"device roman, fixed cells, dir 2", DEVICE_FIXED, false, 0, 2, "AWx"},
    {"emulated kanji", EMULATED, true, 0, 0, "亜唖娃"},
    {"emulated kanji, turned afterwards", EMULATED, true, TXF_VERTICAL, 1, "亜唖娃"},
    {"emulated roman", EMULATED, false, 0, 0, "AWxA"},
};

class KeptFonts : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        SetHeadDpmFnV(100);  // 0.1 mm is one dot
        SetDispRateFnV(1.0);
    }
    void TearDown() override
    {
        g_UserFontResult = -1;
        FontTest::TearDown();
    }
    // fresh leaves the files with the time of writing, which the library does not keep; otherwise
    // they are backdated like an installed copy, and later opens read them from memory.
    void WriteFonts(unsigned kanjiSeed, bool romanInverted, bool fresh)
    {
        WriteStandard(kKanjiFace, KanjiFont(kanjiSeed), false, fresh);
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", RomanFonts(romanInverted)));
        if (!fresh) Backdate(fonts_ + "TQ5000.FNT");
        // Reloading the families after each write makes the faces known again, and it must report
        // one family.
        ASSERT_EQ(GetFontFamiliesFnV(8), 1);
    }
    // The pixels of one item drawn as a host draws it, '#' for black.
    static std::string Draw(const ItemCase &k)
    {
        Canvas c(80, 80);
        // The text is copied into a writable, NUL-ended buffer because the drawing calls take a
        // non-const char pointer.
        TextItemSt item = Item(k.kanji ? kKanjiFace : kRomanFace, k.flags | (k.kanji ? kKanji : 0));
        item.wLength = (WORD)strlen(k.text);
        item.wDirection = k.dir;
        item.sX = 40;
        item.sY = 40;
        if (k.route == EMULATED) item.prt.wPrtType = 8;
        std::vector<char> text(k.text, k.text + strlen(k.text) + 1);
        short type = 8, r;
        if (k.route == EMULATED)
            r = k.kanji ? DrawStringTQ3K_KANJI_FnSW(c.dc(), &item, text.data(), 0, 0, 0, &type)
                        : DrawStringTQ3K_ROMA_FnSW(c.dc(), &item, text.data(), 0, FALSE, &type);
        else
            r = DrawStringFnSW(c.dc(), &item, text.data(), TRUE, k.kanji ? 1 : k.route == DEVICE_FIXED ? 2 : 0,
                               FALSE, &type);
        EXPECT_EQ(r, 0) << k.what;
        std::string px;
        // Rows are read top to bottom, so equal strings mean equal drawings dot for dot.
        for (int y = 0; y < c.height(); y++)
            for (int x = 0; x < c.width(); x++) px += c.Black(x, y) ? '#' : '.';
        return px;
    }
    static std::vector<std::string> DrawAll()
    {
        std::vector<std::string> all;
        for (const ItemCase &k : kItems) all.push_back(Draw(k));
        return all;
    }
    // Whether the face's font, opened now, is read from memory.
    static bool Kept(const char *face, DWORD flags)
    {
        TextItemSt item = Item(face, flags);
        short type = 8;
        EXPECT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0) << face;
        // A font opened from kept bytes leaves g_DevFont.image set; it is deleted right after so
        // the check opens no font the drawings would see.
        bool kept = g_DevFont.image != nullptr;
        DeleteUserFontFnV(NULL);
        return kept;
    }
};

}  // namespace

TEST_F(KeptFonts, ItemsFromKeptFilesEqualThoseReadFromTheFiles)
{
    WriteFonts(100, false, true);
    // Freshly written files are not kept, so these drawings come straight from the files.
    EXPECT_FALSE(Kept(kKanjiFace, kKanji));
    EXPECT_FALSE(Kept(kRomanFace, 0));
    std::vector<std::string> fromFiles = DrawAll();

    // Backdating both files makes the library keep them, which the two Kept checks then confirm
    // before drawing twice from memory.
    Backdate(fonts_ + kKanjiFace + ".fon");
    Backdate(fonts_ + "TQ5000.FNT");
    EXPECT_TRUE(Kept(kKanjiFace, kKanji));
    EXPECT_TRUE(Kept(kRomanFace, 0));
    std::vector<std::string> first = DrawAll(), again = DrawAll();
    for (size_t i = 0; i < fromFiles.size(); i++) {
        SCOPED_TRACE(kItems[i].what);
        EXPECT_NE(fromFiles[i].find('#'), std::string::npos) << "nothing drawn";
        EXPECT_EQ(Differing(first[i], fromFiles[i]), 0);
        EXPECT_EQ(Differing(again[i], fromFiles[i]), 0);
    }
}

TEST_F(KeptFonts, FontFileRewrittenBetweenTwoDrawingsIsReadAnew)
{
    ASSERT_EQ(KanjiFont(100).size(), KanjiFont(300).size());
    ASSERT_EQ(RomanFonts(false).size(), RomanFonts(true).size());
    // The new file keeps its size; a fresh one has the time of the
    // rewrite, an installed copy an old time of its own.
    struct Case {
        const char *what;
        bool fresh;
    } cases[] = {{"rewritten now", true}, {"rewritten with an old time", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The new fonts are drawn first, as a reference, then the old ones are written backdated
        // and kept; drawing again must give the same pixels.
        WriteFonts(300, true, true);
        std::vector<std::string> expected = DrawAll();
        WriteFonts(100, false, false);
        std::vector<std::string> before = DrawAll();
        std::vector<std::string> again = DrawAll();
        // With fresh false the new file also gets an old time, so only its contents distinguish it
        // from the kept one.
        WriteFonts(300, true, c.fresh);
        std::vector<std::string> after = DrawAll();
        for (size_t i = 0; i < after.size(); i++) {
            SCOPED_TRACE(kItems[i].what);
            // Guards the test: if both fonts drew alike, the checks after the rewrite would prove
            // nothing.
            EXPECT_GT(Differing(before[i], expected[i]), 0) << "the two fonts draw alike";
            EXPECT_EQ(Differing(again[i], before[i]), 0);
            EXPECT_EQ(Differing(after[i], expected[i]), 0);
        }
    }
}

TEST_F(KeptFonts, FontOfAKeptFileHoldsNoFileOpen)
{
    WriteFonts(100, false, false);
    std::vector<std::string> before = DrawAll();
    const std::string kanji = fonts_ + kKanjiFace + ".fon", roman = fonts_ + "TQ5000.FNT";
    struct {
        const char *face;
        DWORD flags;
        const std::string &path;
    } cases[] = {{kKanjiFace, kKanji, kanji}, {kRomanFace, 0, roman}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.face);
        HANDLE h = nullptr;
        // A kept file comes back as bytes with the handle set to INVALID_HANDLE_VALUE, so no file
        // handle stays open with it.
        const FontImageSt *image = OpenKeptFontFile(c.path.c_str(), &h);
        EXPECT_NE(image, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        ReleaseFontImage(image);

        // While a font is open from the kept bytes, an installer may take
        // the file for itself, and delete it.
        TextItemSt item = Item(c.face, c.flags);
        short type = 8;
        ASSERT_EQ(CreateUserFontFnSW(NULL, &item, &type, FALSE), 0);
        EXPECT_NE(g_DevFont.image, nullptr);
        // Share mode 0 with read and write access fails while any other handle to the file is
        // open, so success shows that the open font holds none.
        HANDLE own = CreateFileA(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(own, INVALID_HANDLE_VALUE) << GetLastError();
        if (own != INVALID_HANDLE_VALUE) CloseHandle(own);
        std::string bytes;
        ASSERT_TRUE(ReadBytes(c.path, &bytes));
        EXPECT_TRUE(DeleteFileA(c.path.c_str())) << GetLastError();
        DeleteUserFontFnV(NULL);
        // The same bytes, backdated, are written back so the drawings after the loop must equal
        // those before.
        ASSERT_TRUE(WriteBytes(c.path, bytes));
        Backdate(c.path);
    }
    std::vector<std::string> after = DrawAll();
    for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(Differing(after[i], before[i]), 0) << kItems[i].what;
}

TEST_F(KeptFonts, SettingChangedBetweenTwoDrawingsIsReadAnew)
{
    // A second font folder whose path has the same length as the first.
    std::string other = dir_.path() + "\\fontz\\";
    CreateDirectoryA(other.c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(other + kKanjiFace + ".fon", KanjiFont(300)));
    Backdate(other + kKanjiFace + ".fon");
    WriteFonts(100, false, false);
    const ItemCase &kanji = kItems[0];
    struct Case {
        const char *what;
        bool backdated;
    } cases[] = {{"settings written now", false}, {"settings with an old time", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reference comes from the second folder; switching back and backdating the settings
        // file makes the library keep the first folder's value.
        SetSystemData("DevFontPath", other.c_str());
        std::string expected = Draw(kanji);
        SetSystemData("DevFontPath", fonts_.c_str());
        Backdate(ZOLGetIniFileName());
        std::string before = Draw(kanji);
        EXPECT_EQ(Differing(Draw(kanji), before), 0);
        EXPECT_GT(Differing(before, expected), 0);
        SetSystemData("DevFontPath", other.c_str());
        // In the backdated case the settings file has an old time again, yet the new folder must
        // be seen.
        if (c.backdated) Backdate(ZOLGetIniFileName());
        EXPECT_EQ(Differing(Draw(kanji), expected), 0);
    }
}

TEST_F(KeptFonts, ThreadsShareKeptFilesAndSettings)
{
    std::string paths[2] = {fonts_ + "a.fon", fonts_ + "b.fon"};
    // The tail gives the second file another size as well as other bits, so a thread that got the
    // wrong file's bytes is counted.
    std::string bytes[2] = {KanjiFont(100), KanjiFont(300) + "tail"};
    for (int i = 0; i < 2; i++) {
        ASSERT_TRUE(WriteBytes(paths[i], bytes[i]));
        Backdate(paths[i]);
    }
    Backdate(ZOLGetIniFileName());
    std::atomic<int> wrong{0}, kept{0};
    auto work = [&](int first) {
        for (int n = 0; n < 200; n++) {
            int i = (first + n) % 2;
            // If the file is opened through a handle rather than from kept bytes, that handle is
            // closed below and the image check is skipped.
            HANDLE h = INVALID_HANDLE_VALUE;
            const FontImageSt *image = OpenKeptFontFile(paths[i].c_str(), &h);
            if (image) {
                kept++;
                if (std::string(image->bytes.begin(), image->bytes.end()) != bytes[i] || h != INVALID_HANDLE_VALUE)
                    wrong++;
                ReleaseFontImage(image);
            }
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            char folder[MAX_PATH];
            // Each pass also reads the kept DevFontPath value, which must still equal fonts_ on
            // both threads.
            if (!ReadSystemDataText("DevFontPath", folder, sizeof folder) || fonts_ != folder) wrong++;
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    // Two threads of 200 passes: all 400 opens must come from kept bytes.
    EXPECT_EQ(kept.load(), 400);
}

// The drawing of one item looks at a file once: a change made while it
// draws is seen by the next item, and by another thread at once; a file
// missing at the first look stays missing for the item.
TEST_F(KeptFonts, ItemLooksAtEachFileOnce)
{
    std::string path = dir_.path() + "\\stamped.bin", missing = dir_.path() + "\\missing.bin";
    ASSERT_TRUE(WriteBytes(path, "one"));
    FileStampSt first = {}, again = {}, other = {};
    {
        // Within this scope the first look at each path is remembered: rewriting it to "longer" or
        // creating the missing file is not seen.
        FileStampScope item;
        ASSERT_TRUE(GetFileStamp(path.c_str(), &first));
        EXPECT_FALSE(GetFileStamp(missing.c_str(), &again));
        ASSERT_TRUE(WriteBytes(path, "longer"));
        ASSERT_TRUE(WriteBytes(missing, "x"));
        {
            // A nested scope reuses the outer one's stamps instead of looking again.
            FileStampScope step;
            ASSERT_TRUE(GetFileStamp(path.c_str(), &again));
            EXPECT_TRUE(SameFileStamp(first, again));
        }
        ASSERT_TRUE(GetFileStamp(path.c_str(), &again));
        EXPECT_TRUE(SameFileStamp(first, again));
        EXPECT_FALSE(GetFileStamp(missing.c_str(), &again));
        // Another thread has no scope of its own and sees the six-byte file at once.
        std::thread([&] { EXPECT_TRUE(GetFileStamp(path.c_str(), &other)); }).join();
        EXPECT_EQ(other.size, 6u);
    }
    // Once the scope ends, the path is looked at anew: six bytes, and the once missing file now
    // exists.
    ASSERT_TRUE(GetFileStamp(path.c_str(), &again));
    EXPECT_EQ(again.size, 6u);
    EXPECT_TRUE(GetFileStamp(missing.c_str(), &again));
}
