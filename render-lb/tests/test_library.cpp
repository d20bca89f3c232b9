// QvDrw.dll as a host loads it: beside the utility library and the
// resource library, called through its exports with the stdcall convention
// (the outside check QvDrw_exports reads its export table), and with its
// allocations made to fail.
#include "lbtest.h"
#include "bmpbuild.h"
#include "modulealloc.h"
#include <string.h>
#include <functional>

TEST(Library, LoadsWithItsLibrariesAndServesByName)
{
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_NE(GetModuleHandleA("QVLIB.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("QvRes.dll"), nullptr);
    typedef void(WINAPI * SetHeadDpm)(WORD);
    typedef void(WINAPI * SetRate)(double);
    typedef short(WINAPI * Dmm2DotEx)(short, BYTE);
    typedef WORD(WINAPI * TimeString)(char *, DateTimeSt, const TimeStrTemplate *, BYTE);
    auto setHead = (SetHeadDpm)(void *)GetProcAddress(lib, "SetHeadDpmFnV");
    auto setRate = (SetRate)(void *)GetProcAddress(lib, "SetDispRateFnV");
    auto dmm2dot = (Dmm2DotEx)(void *)GetProcAddress(lib, "DrwDmm2DotEx");
    auto timeString = (TimeString)(void *)GetProcAddress(lib, "GetTimeStringFnUW");
    ASSERT_TRUE(setHead && setRate && dmm2dot && timeString);
    setHead(120);
    setRate(1.0);
    EXPECT_EQ(dmm2dot(125, 2), 15);
    EXPECT_EQ(dmm2dot(-10, 1), -12);
    BYTE tmpl[] = {8, 0, TIMESTR_ESC, '0', '/', TIMESTR_ESC, 'K'};
    tmpl[0] = sizeof tmpl;
    char out[16];
    DateTimeSt dt = {5, 2, 2016, 5, 0, 0, 0, 0};
    EXPECT_EQ(timeString(out, dt, (const TimeStrTemplate *)tmpl, 128), 8);
    EXPECT_STREQ(out, "2016/FRI");
    FreeLibrary(lib);
}

// The exports of QvDrw.dll that make buffers, each allocation of the library
// made to fail in turn: the call gives its failure answer, and with no
// failure left the same call its result. Run in a child process of this
// program (Library.DISABLED_AllocationsThatFailInChild): what the library
// would throw past its exports would end the process.
TEST(Library, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    auto setHead = (void(WINAPI *)(WORD))(void *)GetProcAddress(lib, "SetHeadDpmFnV");
    auto setRate = (void(WINAPI *)(double))(void *)GetProcAddress(lib, "SetDispRateFnV");
    auto stringSize =
        (DWORD(WINAPI *)(HDC, TextItemSt *, const char *, int, int))(void *)GetProcAddress(lib, "GetStringSizeFnDW");
    auto loadImage = (HBITMAP(WINAPI *)(const char *, WORD, WORD))(void *)GetProcAddress(lib, "DrwLoadImageFileFnHB");
    auto lastError = (WORD(WINAPI *)())(void *)GetProcAddress(lib, "GetErrorCodeFnUW");
    ASSERT_TRUE(setHead && setRate && stringSize && loadImage && lastError);
    setHead(8);
    setRate(1.0);
    ModuleAllocFailure fail("QvDrw.dll");
    ASSERT_TRUE(fail.ok()) << "QvDrw.dll imports no malloc that can be replaced";

    ScratchDir dir("lballoc");
    // An 8-bit picture turned a quarter: its colour table becomes a palette.
    const std::vector<Rgb> table = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const std::string picture = dir.file("turned.bmp"), notPicture = dir.file("text.bmp");
    ASSERT_TRUE(WriteBytes(picture, Bmp(5, 3, 8, table, [](int x, int y) { return (DWORD)(x + y) % 4; })));
    ASSERT_TRUE(WriteBytes(notPicture, "plain text, no picture"));
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    TextItemSt item = {};
    strcpy(item.szFaceName, "IPAGothic");
    item.wSize = 100;
    item.wWidthPercent = item.wHeightPercent = 100;
    item.wLength = 3;
    item.bCharset = SHIFTJIS_CHARSET;
    const DWORD whole = stringSize(dc, &item, "ABC", 1, 0);
    ASSERT_NE(whole, 0u);

    struct {
        const char *what;
        std::function<void()> before;  // made before the failure is armed
        std::function<bool()> call;    // whether the call gave its result
    } calls[] = {
        {"GetStringSizeFnDW", nullptr,
         [&] {
             DWORD size = stringSize(dc, &item, "ABC", 1, 0);
             if (size == 0) return false;
             EXPECT_EQ(size, whole) << "a size measured in part";
             return true;
         }},
        {"DrwLoadImageFileFnHB",
         // A refusal of another code first, so that the code read is the call's.
         [&] { EXPECT_EQ(loadImage(notPicture.c_str(), 0, 0), nullptr); },
         [&] {
             HBITMAP b = loadImage(picture.c_str(), 1, 0);
             if (!b) {
                 EXPECT_TRUE(lastError() == QVERR_NO_MEMORY || lastError() == QVERR_FILE_OPEN) << lastError();
                 return false;
             }
             BITMAP bm = {};
             GetObjectA(b, sizeof bm, &bm);
             EXPECT_EQ(bm.bmWidth, 3);
             EXPECT_EQ(bm.bmHeight, 5);
             DeleteObject(b);
             return true;
         }},
    };
    for (auto &c : calls) {
        int n = 1;
        for (;; n++) {
            if (c.before) c.before();
            fail.Arm(n);
            bool ok = c.call();
            if (!fail.Failed()) {
                EXPECT_TRUE(ok) << c.what << " with every allocation had";
                break;
            }
            EXPECT_FALSE(ok) << c.what << ": allocation " << n << " failed";
            ASSERT_LT(n, 100) << c.what;
        }
        EXPECT_GT(n, 1) << c.what << " made no allocation";
    }
    DeleteDC(dc);
    FreeLibrary(lib);
}

TEST(Library, AnAllocationThatFailsFailsTheCallOnly)
{
    std::string out;
    int code = RunProcess("\"" + ProgramFolder() + "render_lb_tests.exe\" --gtest_also_run_disabled_tests "
                          "--gtest_filter=Library.DISABLED_AllocationsThatFailInChild",
                          120000, &out, ProgramFolder().c_str());
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}
