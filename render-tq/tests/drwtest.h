// Helpers shared by the tests of TQDrw: the settings of the host program and
// the module state of the library that the tests link in.
#pragma once
#include <gtest/gtest.h>
#include "tqdrw_internal.h"
#include "testutil.h"
#include <string>

// Writes (or, with a null value, removes) a key of [System Data] in the
// settings file that the library reads.
inline void SetSystemData(const char *key, const char *value)
{
    WritePrivateProfileStringA("System Data", key, value, ZOLGetIniFileName());
}

// Sets the head density for the length of a test and restores it after.
class DensityScope {
public:
    explicit DensityScope(WORD density) : saved_(g_Drw.dHeadDpm) { SetHeadDpmFnV(density); }
    ~DensityScope() { g_Drw.dHeadDpm = saved_; }

private:
    double saved_;
};

// Sets the display rate for the length of a test and restores it after.
class RateScope {
public:
    explicit RateScope(double rate) : saved_(g_Drw.dDispRate) { SetDispRateFnV(rate); }
    ~RateScope() { g_Drw.dDispRate = saved_; }

private:
    double saved_;
};
