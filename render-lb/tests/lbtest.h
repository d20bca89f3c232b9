// Helpers shared by the tests of QvDrw: the settings of the host program,
// the module context for the length of a test, and the files the outside
// checks read.
#pragma once
#include <gtest/gtest.h>
#include "qvfont_internal.h"
#include "testutil.h"
#include <string>

// Writes (or, with a null value, removes) a key of the settings file that
// the library reads.
inline void SetSetting(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
}
inline void SetSystemData(const char *key, const char *value)
{
    SetSetting("System Data", key, value);
}

// Head density and display rate for the length of a test, restored after.
class ContextScope {
public:
    ContextScope(WORD density, double rate) : saved_(g_QvDrw)
    {
        SetHeadDpmFnV(density);
        SetDispRateFnV(rate);
    }
    ~ContextScope() { g_QvDrw = saved_; }

private:
    QvDrwContextSt saved_;
};

// Bytes as upper-case hex without blanks ("-" for none), as the outside
// checks read them.
inline std::string HexOf(const std::string &s)
{
    std::string h;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02X", c);
        h += b;
    }
    return h.empty() ? "-" : h;
}
