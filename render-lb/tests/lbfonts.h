// The font folder of the device-font tests (fontfolder.h) with QvDrw's font
// state: its catalogue and open kanji font are reset around a test. The
// font files come from the printer-family tests' fixture writer.
#pragma once
#include "lbtest.h"
#include "fontfixture.h"
#include "fontfolder.h"
#include <vector>

class LbFontTest : public FontFolderTest {
protected:
    LbFontTest() : FontFolderTest("lbfont") {}

    void ResetFontState() override { Reset(); }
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
    // A scrambled font file under Directory (folder as "TQ-03\\1" or "COMMON\\0").
    void WriteExternal(const std::string &folder, const char *name, const std::string &bytes)
    {
        ASSERT_TRUE(WriteFontFile(ExternalFolder(folder) + name + ".fon", bytes, true));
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
};
