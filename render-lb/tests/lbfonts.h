// A font folder for the device-font tests: DevFontPath and Directory of the
// settings point into a scratch folder for the length of a test, and the
// library's catalogue and open font are reset around it. The font files
// come from the printer-family tests' fixture writer.
#pragma once
#include "lbtest.h"
#include "fontfixture.h"
#include <vector>

class LbFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts_ = dir_.path() + "\\fonts\\";
        ext_ = dir_.path() + "\\ext\\";
        CreateDirectoryA(fonts_.c_str(), nullptr);
        CreateDirectoryA(ext_.c_str(), nullptr);
        SetSystemData("DevFontPath", fonts_.c_str());
        SetSystemData("Directory", ext_.c_str());
        Reset();
    }
    void TearDown() override
    {
        SetSystemData("DevFontPath", nullptr);
        SetSystemData("Directory", nullptr);
        Reset();
        for (int n = 0; n < 16; n++) DeleteFileA(TempCopy(n).c_str());
    }
    static void Reset()
    {
        CloseDeviceFontFnV();
        memset(&g_QvFontCat, 0, sizeof g_QvFontCat);
        if (g_QvKanjiFont.hFile != INVALID_HANDLE_VALUE) CloseHandle(g_QvKanjiFont.hFile);
        g_QvKanjiFont = {INVALID_HANDLE_VALUE, 0, {0, 0, 0, 0}};
    }
    void WriteRoman(const std::vector<RmFixtureFont> &fonts, int count = -1)
    {
        ASSERT_TRUE(WriteBytes(fonts_ + "TQ5000.FNT", BuildRmFontFile(fonts, count)));
    }
    // A font file under Directory (folder as "TQ-03\\1" or "COMMON\\0").
    void WriteExternal(const std::string &folder, const char *name, const std::string &bytes)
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
        ASSERT_TRUE(WriteFontFile(d + name + ".fon", bytes, true));
    }
    static std::string TempCopy(int number)
    {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s\\exf%02d.tmp", GetTempPathFnPUB(), number);
        return name;
    }
    static TextItemSt Item(const char *face, WORD direction = 0, DWORD flags = 0, WORD wp = 100, WORD hp = 100)
    {
        TextItemSt item = {};
        strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
        item.wDirection = direction;
        item.dwFlags = flags;
        item.wWidthPercent = wp;
        item.wHeightPercent = hp;
        return item;
    }
    // A kanji font of the given cell, valid and signed unless asked.
    static std::string KanjiFont(WORD w, WORD h, bool valid = true, const char *signature = "TQ-1500 PRINTER")
    {
        KjFontDesc desc;
        desc.width = w;
        desc.height = h;
        desc.valid = valid;
        desc.signature = signature;
        return BuildKjFont(desc);
    }

    ScratchDir dir_{"lbfont"};
    std::string fonts_, ext_;
};
