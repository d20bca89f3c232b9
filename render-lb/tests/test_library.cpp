// QvDrw.dll as a host loads it: beside the utility library and the
// resource library, called through its exports with the stdcall convention
// (the outside check QvDrw_exports reads its export table).
#include "lbtest.h"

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
