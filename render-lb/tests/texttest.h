// Helpers of the text item tests: fixed metrics in place of GDI's, text
// records, and the line lists the layout produces.
#pragma once
#include "lbtest.h"
#include "text/textint.h"
#include <string>
#include <vector>

// While alive, the layout measures with fixed metrics: a single-byte
// character is half the selected font's height wide (10 dots when no font
// of a height is selected) and a double-byte one twice that (half a height
// a byte), and every run is as high as the font. The device font measures 7 dots a byte, 16 high.
class FixedMetrics {
public:
    FixedMetrics() : saved_(g_pTextMeasure) { g_pTextMeasure = &kFixed; }
    ~FixedMetrics() { g_pTextMeasure = saved_; }

    static int FontHeight(HDC dc)
    {
        LOGFONTA lf = {};
        HGDIOBJ font = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
        if (!font || !GetObjectA(font, sizeof lf, &lf) || lf.lfHeight == 0) return 20;
        return lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    }

private:
    static BOOL Extent(HDC dc, const char *, int bytes, SIZE *out)
    {
        int h = FontHeight(dc);
        out->cx = bytes * h / 2;
        out->cy = h;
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
    static constexpr TextMeasureSt kFixed = {Extent, Metrics, DevSize};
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
