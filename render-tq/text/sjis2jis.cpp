// Shift-JIS codes to the JIS codes that index a kanji font file.
#include "textint.h"

// Codes the printers' fonts place apart from the standard rule.
static const WORD kFixedCodes[][2] = {
    {0x0D0A, 0x0D0A}, {0x2020, 0x2121}, {0x81BE, 0x2D7C}, {0x81BF, 0x2D7B}, {0x81DA, 0x2D77}, {0x81DB, 0x2D76},
    {0x81DF, 0x2D71}, {0x81E0, 0x2D70}, {0x81E3, 0x2D75}, {0x81E6, 0x2D7A}, {0x81E7, 0x2D72}, {0xEEE0, 0x2220},
    {0xEEE1, 0x2320}, {0xEEE2, 0x2420}, {0xEEE3, 0x2520}, {0xEEE4, 0x2820},
};

TQDRW_API WORD WINAPI SJisToJisFnUW(WORD code)
try {
    for (const auto &fixed : kFixedCodes)
        if (fixed[0] == code) return fixed[1];
    BYTE high = (BYTE)(code >> 8), low = (BYTE)code;
    // The user area and half-width katakana stay as they are.
    if (code >= 0xF000 && code <= 0xF9FF) return code;
    if (high >= 0xA0 && high <= 0xDF) return code;
    if (high == 0x80 || low < 0x20) return (WORD)(code - 0x6000);
    BYTE h = high < 0xA0 ? (BYTE)(2 * (high - 0x71) + 1) : (BYTE)(2 * (high - 0xB1) + 1);
    BYTE l = low >= 0x80 ? (BYTE)(low - 1) : low;
    if (l < 0x9E) return (WORD)((h << 8) | (BYTE)(l - 0x1F));
    return (WORD)(((BYTE)(h + 1) << 8) | (BYTE)(l - 0x7D));
} catch (...) {
    return ExportFailed<WORD>(0xFFFF);
}
