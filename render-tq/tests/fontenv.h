// The font folder of the device-font tests (fontfolder.h) with TQDrw's font
// state: the open font and the kept roman file are closed and the catalogue
// emptied around a test; the debug log is switched off after it.
#pragma once
#include "drwtest.h"
#include "fontfixture.h"
#include "fontfolder.h"
#include "fonts/fontint.h"

class FontTest : public FontFolderTest {
protected:
    FontTest() : FontFolderTest("font") {}

    void TearDown() override
    {
        CloseDeviceFontFnV();
        s_enable_log(0, nullptr);
        FontFolderTest::TearDown();
    }
    void ResetFontState() override
    {
        CloseDeviceFontFnV();
        ReleaseConversionRomanFile();
        memset(&g_FontCat, 0, sizeof g_FontCat);
        g_DevFont.nLayout = -1;
    }

    // A kanji font in DevFontPath, installed long ago unless fresh.
    void WriteStandard(const char *name, const std::string &bytes, bool scrambled = false, bool fresh = false)
    {
        ASSERT_TRUE(WriteFontFile(fonts_ + name + ".fon", bytes, scrambled));
        if (!fresh) Backdate(fonts_ + name + ".fon");
    }
    // An external font in Directory\<folder>\ (MAC01, COMMON ...).
    void WriteExternal(const char *folder, const char *name, const std::string &bytes, bool scrambled)
    {
        ASSERT_TRUE(WriteFontFile(ExternalFolder(folder) + name + ".fon", bytes, scrambled));
    }
    void WriteRoman(const std::vector<RmFixtureFont> &fonts, int count = -1, bool fresh = false)
    {
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", BuildRmFontFile(fonts, count)));
        if (!fresh) Backdate(fonts_ + "TQ5000.FNT");
    }
    // Gives a file the write time of an installed file, an hour or more
    // ago, so that the library keeps it in memory; every call gives a time
    // of its own.
    static void Backdate(const std::string &path)
    {
        static LONG calls;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULONGLONG t = ((ULONGLONG)now.dwHighDateTime << 32 | now.dwLowDateTime) - 36000000000ull -
                      (ULONGLONG)InterlockedIncrement(&calls) * 10000000ull;
        FILETIME old = {(DWORD)t, (DWORD)(t >> 32)};
        HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
        CloseHandle(h);
    }
    // Names of the decoded copies (and of their half-made forms) left in
    // the temporary folder.
    static std::vector<std::string> CopiesLeft()
    {
        std::vector<std::string> left;
        for (const char *pattern : {"\\exf*", "\\xfd*"}) {
            WIN32_FIND_DATAA fd;
            HANDLE h = FindFirstFileA((GetTempPathFnPUB() + std::string(pattern)).c_str(), &fd);
            if (h == INVALID_HANDLE_VALUE) continue;
            do left.push_back(fd.cFileName);
            while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        return left;
    }
    // The debug log of the utility library, switched on into a file here.
    std::string StartTrace()
    {
        std::string log = dir_.file("trace.log");
        DeleteFileA(log.c_str());
        s_enable_log(1, log.c_str());
        return log;
    }
    static std::string ReadTrace(const std::string &log)
    {
        std::string text;
        ReadBytes(log, &text);
        return text;
    }
    static TextItemSt Item(const char *face, DWORD flags = 0)
    {
        TextItemSt item = {};
        strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
        item.dwFlags = flags;
        item.wWidthPercent = 100;
        item.wHeightPercent = 100;
        return item;
    }
};
