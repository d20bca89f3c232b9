// The rendering context: dot conversions, the error code and the settings
// read at attach.
#include "drwtest.h"

// At density 80 one tenth of a millimetre is 0.8 dots, so 6 gives 4.8 and rounds to 5. Negative
// values mirror positive ones, so -6 gives -5, not -4. Each case is checked through DmmToDots and
// through DecimalToDots with one decimal, and the two must agree.
TEST(DotConversions, TenthsOfAMillimetre)
{
    struct Case { WORD density; short v; short dots; } cases[] = {
        {80, 5, 4},      // 4.0 + 0.5, truncated
        {80, -5, -4},
        {80, 1, 1},      // 0.8 + 0.5
        {80, 0, 0},
        {120, 10, 12},
        {120, -10, -12},
        {120, 1000, 1200},
        {80, 6, 5},      // 4.8 + 0.5
        {80, -6, -5},
    };
    for (const Case &c : cases) {
        DensityScope d(c.density);
        EXPECT_EQ(DmmToDots(c.v), c.dots) << c.v << " at " << c.density;
        EXPECT_EQ(DecimalToDots(c.v, 1), c.dots) << c.v << " at " << c.density;
    }
}

// With two decimals the term added before truncation is 0.05 dots, not half a dot. So 7 hundredths
// at density 80 (0.56 dots) stays 0, and 1000 hundredths (10 mm) give exactly 80 dots.
TEST(DotConversions, HundredthsRoundOnlyByAHundredth)
{
    DensityScope d(80);
    struct Case { short v; short dots; } cases[] = {
        {7, 0},       // 0.56 + 0.05: half-dot rounding would give 1
        {-7, 0},
        {125, 10},
        {119, 9},     // 9.52 + 0.05
        {-119, -9},
        {1000, 80},
    };
    for (const Case &c : cases) EXPECT_EQ(DecimalToDots(c.v, 2), c.dots) << c.v;
}

// Bar modules round any fraction up: 251 micrometres at 80 give 2008, and (2008 + 999) / 1000 is
// 3. Two-dimensional modules round to the nearest dot, giving 2. Zero micrometres give zero dots
// in both.
TEST(DotConversions, ModulesOfBarcodes)
{
    struct Case { WORD density; WORD um; WORD bar; int module2d; } cases[] = {
        {80, 250, 2, 2},     // (2000 + 999) / 1000; 2.0 + 0.5 truncated
        {80, 251, 3, 2},
        {80, 330, 3, 3},     // 2640 + 999; 2.64 + 0.5
        {80, 180, 2, 1},     // 1440 + 999; 1.44 + 0.5
        {120, 65535, 0, 786},// the bar sum 787419 wraps to 987 in 16 bits
        {80, 0, 0, 0},
    };
    for (const Case &c : cases) {
        DensityScope d(c.density);
        EXPECT_EQ(BarModuleDots(c.um), c.bar) << c.um << " at " << c.density;
        EXPECT_EQ(Code2DModuleDots(c.um), c.module2d) << c.um << " at " << c.density;
    }
}

TEST(DotConversions, NothingBeforeTheDensityIsSet)
{
    DensityScope d(80);
    // Zeroing the head's dots per millimetre inside the scope stands for a context whose density
    // was never set. Each conversion must then return 0, even for inputs as large as 1000.
    g_Drw.dHeadDpm = 0.0;
    EXPECT_EQ(DmmToDots(1000), 0);
    EXPECT_EQ(DecimalToDots(1000, 2), 0);
    EXPECT_EQ(Code2DModuleDots(500), 0);
}

TEST(Context, ErrorCodeKeepsTheLatestFailure)
{
    // Two failures in a row: the code read back is always the one set last, not the first.
    SetDrwErrorCode(DRWERR_FILE_OPEN);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_FILE_OPEN);
    SetDrwErrorCode(DRWERR_CANNOT_ENCODE);
    EXPECT_EQ(GetErrorCodeFnUW(), DRWERR_CANNOT_ENCODE);
}

TEST(Context, SettingsReadAtAttach)
{
    // Each case sets both keys and then runs the attach again, so the values checked come from
    // that case alone.
    struct Case { const char *drawVer; const char *fixVerNo; INT32 version; DWORD fix; } cases[] = {
        {"1026", "451007", 1026, 451007},
        {"7", "451008", 7, 451008},
        {nullptr, nullptr, 0, 999999},   // missing keys give the defaults
    };
    for (const Case &c : cases) {
        SetSystemData("DrawVer", c.drawVer);
        SetSystemData("FixVerNo", c.fixVerNo);
        DrwProcessAttach(nullptr);
        EXPECT_EQ(g_Drw.nDrawVersion, c.version);
        EXPECT_EQ(g_Drw.dwFixVerNo, c.fix);
    }
    // The setter replaces the version read at attach.
    SetDrawVersionFnV(1026);
    EXPECT_EQ(g_Drw.nDrawVersion, 1026);
}

TEST(Context, TheLibraryServesItsExportsByUndecoratedNames)
{
    // A DrawVer setting is present while the library loads. It is removed afterwards, so later
    // tests find the key missing.
    SetSystemData("DrawVer", "3");
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "TQDrw.dll").c_str());
    ASSERT_NE(lib, nullptr);
    // The export is looked up by its plain name and cast, through void *, to a WINAPI function
    // taking nothing and returning a WORD.
    auto getError = (WORD(WINAPI *)(void))(void *)GetProcAddress(lib, "GetErrorCodeFnUW");
    ASSERT_NE(getError, nullptr);
    EXPECT_EQ(getError(), 0) << "a fresh library has no failure yet";
    for (const char *name : {"SetHeadDpmFnV", "SetDispRateFnV", "SetDrawVersionFnV"})
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    FreeLibrary(lib);
    SetSystemData("DrawVer", nullptr);
}
