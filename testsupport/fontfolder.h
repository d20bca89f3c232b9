// A font folder for the device-font tests of both rendering libraries:
// DevFontPath and Directory of [System Data] in the settings file that the
// libraries read point into a scratch folder for the length of a test, and
// the library's font state is reset around it (ResetFontState, each
// library's own). The decoded copies of external fonts that a test leaves
// in the utility library's temporary folder are deleted after it. The font
// files themselves come from the fixture writer of render-tq/tests.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "testutil.h"
#include "tqlib.h"

class FontFolderTest : public ::testing::Test {
protected:
    explicit FontFolderTest(const char *scratchTag) : dir_(scratchTag) {}

    // Closes the library's open font and empties its catalogue.
    virtual void ResetFontState() = 0;

    void SetUp() override
    {
        fonts_ = dir_.path() + "\\fonts\\";
        ext_ = dir_.path() + "\\ext\\";
        CreateDirectoryA(fonts_.c_str(), nullptr);
        CreateDirectoryA(ext_.c_str(), nullptr);
        SetFontSetting("DevFontPath", fonts_.c_str());
        SetFontSetting("Directory", ext_.c_str());
        ResetFontState();
    }
    void TearDown() override
    {
        SetFontSetting("DevFontPath", nullptr);
        SetFontSetting("Directory", nullptr);
        ResetFontState();
        for (int n = 0; n < 32; n++) DeleteFileA(TempCopy(n).c_str());
    }

    // Writes (or, with a null value, removes) a key of [System Data].
    static void SetFontSetting(const char *key, const char *value)
    {
        WritePrivateProfileStringA("System Data", key, value, ZOLGetIniFileName());
    }
    // The decoded copy of external font number in the temporary folder.
    static std::string TempCopy(int number)
    {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s\\exf%02d.tmp", GetTempPathFnPUB(), number);
        return name;
    }
    // A folder under Directory ("MAC01", "TQ-03\\1", "COMMON\\0"), made
    // with its parents; its path with a trailing backslash.
    std::string ExternalFolder(const std::string &folder) const
    {
        std::string d = ext_;
        size_t from = 0;
        for (;;) {
            size_t slash = folder.find('\\', from);
            d += folder.substr(from, slash == std::string::npos ? std::string::npos : slash - from) + "\\";
            CreateDirectoryA(d.c_str(), nullptr);
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return d;
    }

    ScratchDir dir_;
    std::string fonts_, ext_;
};
