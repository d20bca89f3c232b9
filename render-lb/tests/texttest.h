// Helpers of the text item tests: fixed metrics in place of GDI's, text
// records, and the line lists the layout produces.
#pragma once
#include "lbtest.h"
#include "text/textint.h"
#include <string>
#include <vector>

// While alive, the layout measures with fixed metrics and records the units
// it outputs instead of drawing them: a byte is the selected font's width
// wide, or half its height for a font of no width (10 dots when no font of
// a height is selected), 'W' one and a half times that, and every run is as
// high as the font. The device font measures 7 dots a byte,
// 16 high.
class FixedMetrics {
public:
    struct Unit {
        int x, y;
        std::string text;
        int height;  // of the font it was output in
    };
    FixedMetrics() : saved_(g_pTextMeasure)
    {
        g_pTextMeasure = &kFixed;
        Units().clear();
    }
    ~FixedMetrics() { g_pTextMeasure = saved_; }

    static std::vector<Unit> &Units()
    {
        static std::vector<Unit> units;
        return units;
    }
    static LOGFONTA FontOf(HDC dc)
    {
        LOGFONTA lf = {};
        HGDIOBJ font = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
        if (!font || !GetObjectA(font, sizeof lf, &lf) || lf.lfHeight == 0) lf.lfHeight = 20;
        if (lf.lfHeight < 0) lf.lfHeight = -lf.lfHeight;
        return lf;
    }
    static int FontHeight(HDC dc) { return FontOf(dc).lfHeight; }

private:
    static BOOL Extent(HDC dc, const char *text, int bytes, SIZE *out)
    {
        LOGFONTA lf = FontOf(dc);
        int w = lf.lfWidth ? lf.lfWidth : lf.lfHeight / 2;
        out->cx = 0;
        for (int i = 0; i < bytes; i++) out->cx += text[i] == 'W' ? w * 3 / 2 : w;
        out->cy = lf.lfHeight;
        return TRUE;
    }
    static BOOL Metrics(HDC dc, TEXTMETRICA *out)
    {
        *out = {};
        out->tmHeight = FontHeight(dc);
        out->tmAveCharWidth = out->tmHeight / 2;
        return TRUE;
    }
    static DWORD DevSize(const BYTE *, WORD bytes) { return MAKELONG(bytes * 7, 16); }
    static BOOL Output(HDC dc, int x, int y, const char *text, int bytes)
    {
        Units().push_back({x, y, std::string(text, bytes), FontHeight(dc)});
        return TRUE;
    }
    static constexpr TextMeasureSt kFixed = {Extent, Metrics, DevSize, Output};
    const TextMeasureSt *saved_;
};

// A text record of the face with the text's length.
inline TextItemSt TextItem(const char *face, const std::string &text, WORD charsPerLine = 0, DWORD flags = 0)
{
    TextItemSt item = {};
    strncpy(item.szFaceName, face, sizeof item.szFaceName - 1);
    item.wSize = 100;
    item.wWidthPercent = 100;
    item.wHeightPercent = 100;
    item.wCharsPerLine = charsPerLine;
    item.wLength = (WORD)text.size();
    item.dwFlags = flags;
    item.bCharset = SHIFTJIS_CHARSET;
    return item;
}

// The lines of table cut out of the stripped text.
inline std::vector<std::string> LinesOf(const char *text, const WORD *table, int count)
{
    std::vector<std::string> lines;
    for (int i = 0, at = 0; i < count; i++) {
        lines.push_back(std::string(text + at, table[i]));
        at += table[i];
    }
    return lines;
}

inline std::string Joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); i++) s += (i ? "|" : "") + lines[i];
    return s;
}

// The [System Data] DoReturn rule for the length of a test, both caches
// (the library's and the utility library's) dropped around it.
class DoReturnScope {
public:
    explicit DoReturnScope(const char *value)
    {
        SetSystemData("DoReturn", value);
        Drop();
    }
    ~DoReturnScope()
    {
        SetSystemData("DoReturn", nullptr);
        Drop();
    }
    static void Drop()
    {
        ChangeReturnCharFlagFnV();
        DoChangeDoReturn();
    }
};
