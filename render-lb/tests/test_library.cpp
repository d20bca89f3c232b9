// QvDrw.dll as a host loads it: beside the utility library and the
// resource library, every name of the export lists undecorated, and calls
// through the exports with the stdcall convention.
#include "lbtest.h"
#include <fstream>
#include <sstream>

namespace {

// The names of the library's export lists (Name@N lines).
std::vector<std::string> ExportNames()
{
    std::vector<std::string> names;
    for (const char *list : {"context", "datetime", "devfont", "fontcat", "pictures"}) {
        std::ifstream f(std::string(QVDRW_EXPORTS_DIR) + "/" + list + ".exports");
        EXPECT_TRUE(f.good()) << list;
        std::string line;
        while (std::getline(f, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string name;
            if (words >> name) names.push_back(name.substr(0, name.find('@')));
        }
    }
    return names;
}

} // namespace

TEST(Library, LoadsWithItsLibrariesAndExportsEveryName)
{
    HMODULE lib = LoadLibraryA((SuiteBinFolder() + "QvDrw.dll").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_NE(GetModuleHandleA("QVLIB.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("QvRes.dll"), nullptr);
    std::vector<std::string> names = ExportNames();
    EXPECT_GE(names.size(), 41u);
    for (const std::string &name : names) EXPECT_NE(GetProcAddress(lib, name.c_str()), nullptr) << name;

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
