// Lines of single-byte text by the width of the box: word by word, with
// the characters that stay with what follows or may not start a line, and
// a hyphen where a word longer than the line is split.
#include "textint.h"
#include <string.h>

namespace {

// [System Data] DoReturn as read once; -1 until read.
int g_DoReturn = -1;

BOOL IsAsciiAlnum(BYTE c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

BOOL IsLowerVowel(BYTE c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Characters that stay with what follows them rather than end a line.
BOOL KeptWithNext(BYTE c)
{
    return c && strchr("$([\\{", c) != nullptr;
}

// Width of bytes of text at the item's font: the open device font for '#'
// faces, else the font of dc with its style widening.
int RunWidth(HDC dc, const char *text, int bytes, const TextItemSt *item)
{
    if (bytes <= 0) return 0;
    if (IsDeviceFace(item)) return LOWORD(g_pTextMeasure->pfnDevSize((const BYTE *)text, (WORD)bytes));
    int cx = 0, cy = 0;
    DrwGetTextExtentFnDW(dc, text, bytes, &cx, &cy, item);
    return cx;
}

}  // namespace

QVDRW_API BOOL WINAPI IsNoReturnCharFnBL(int ch)
try {
    if (g_DoReturn < 0) g_DoReturn = (int)GetPrivateProfileIntA("System Data", "DoReturn", 1, ZOLGetIniFileName());
    if (!g_DoReturn) return FALSE;
    return ch == ' ' || ch == '"' || (ch > 0 && ch < 0x100 && strchr("!'),.;>?]", ch) != nullptr);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API void WINAPI ChangeReturnCharFlagFnV(void)
try {
    g_DoReturn = -1;
} catch (...) {
    ExportFailed();
}

WORD DrwNextWordBreakFnUW(const char *text, int p, int n, int *code)
{
    for (int q = p + 1;; q++) {
        if (q >= n) {
            *code = 3;
            return (WORD)n;
        }
        if (g_QvText.awAttr[q] & TA_BREAK) {
            *code = 2;
            return (WORD)q;
        }
        if (!IsAsciiAlnum((BYTE)text[q])) {
            *code = 1;
            return (WORD)q;
        }
    }
}

WORD DrwHyphenateWordFnUW(HDC dc, const char *text, int bytes, const TextItemSt *item, int width)
{
    int k = 1;
    while (k < bytes && RunWidth(dc, text, k + 1, item) <= width) k++;
    if (k > 2)
        for (int j = k - 1; j > 0; j--)
            if (IsLowerVowel((BYTE)text[j])) return (WORD)(j + 1);
    return (WORD)k;
}

short DrwWrapOneLineFnSW(HDC dc, const char *text, int n, const TextItemSt *item, int s, int *end, int width)
{
    int lastFit = -1, lastCode = 0;
    for (int p = s;;) {
        int code = 0;
        int b = DrwNextWordBreakFnUW(text, p, n, &code);
        if (RunWidth(dc, text + s, b - s, item) <= width) {
            lastFit = b;
            lastCode = code;
            if (code == 2 || code == 3) {
                *end = b;
                return code == 2 ? 3 : 2;
            }
            p = b;
            continue;
        }
        if (lastFit < 0) {
            *end = s + DrwHyphenateWordFnUW(dc, text + s, b - s, item, width);
            return 1;
        }
        *end = lastFit;
        return lastCode == 2 ? 3 : 2;
    }
}

WORD DrwWrapWordsFnUW(HDC dc, TextItemSt *item, char *text, WORD *table)
{
    int n = 0;
    while (n < TEXT_ATTR_WORDS - 1 && text[n]) n++;
    n = TextLengthWithoutTrailingBlanks(text, n, item->bCharset);

    BOOL vertical = (item->dwFlags & TXF_VERTICAL) != 0;
    BOOL odd = (item->wDirection & TXD_DIRECTION_MASK) & 1;
    int width = (vertical != odd) ? item->sHeight : item->sWidth;

    if (item->wCharsPerLine == 1) {
        int k = n < TEXT_MAX_LINES ? n : TEXT_MAX_LINES;
        for (int i = 0; i < k; i++) table[i] = 1;
        return (WORD)k;
    }
    if (n == 0) return 0;
    int first = iskanjiex((BYTE)text[0], item->bCharset) && n > 1 ? 2 : 1;
    if (width < RunWidth(dc, text, first, item)) return 0xFFFF;

    WORD *attr = g_QvText.awAttr;
    char newText[TEXT_ATTR_WORDS];
    WORD newAttr[TEXT_ATTR_WORDS] = {};
    WORD lines[TEXT_MAX_LINES];
    int k = 0, out = 0;
    BOOL full = FALSE;  // the rebuilt text reached its limit
    auto addLine = [&](int bytes) {
        if (k < TEXT_MAX_LINES) lines[k++] = (WORD)bytes;
    };
    BOOL handedBack = FALSE;
    for (int s = 0; s < n && !full;) {
        if (!handedBack && (attr[s] & TA_BREAK)) {
            if (s == 0) addLine(0);
            for (int e = TaBreakCount(attr[s]); e > 0; e--) addLine(0);
        }
        handedBack = FALSE;
        int e = s;
        short code = DrwWrapOneLineFnSW(dc, text, n, item, s, &e, width);
        if (code == 2) {
            if (e - 1 > s && KeptWithNext((BYTE)text[e - 1])) {
                e--;
                handedBack = TRUE;
            } else if (e < n && !(attr[e] & TA_BREAK) && IsNoReturnCharFnBL((BYTE)text[e])) {
                e++;
            }
        }
        // The line's bytes with their words; a split word gets a hyphen
        // with the attribute of its last byte.
        int bytes = e - s + (code == 1 ? 1 : 0);
        if (out + bytes > TEXT_ATTR_WORDS - 1) {
            bytes = TEXT_ATTR_WORDS - 1 - out;
            full = TRUE;
        }
        for (int i = 0; i < bytes; i++) {
            BOOL hyphen = code == 1 && s + i == e;
            newText[out + i] = hyphen ? '-' : text[s + i];
            newAttr[out + i] = hyphen ? (WORD)(attr[e - 1] & TA_CARRY_MASK) : attr[s + i];
        }
        out += bytes;
        addLine(bytes);
        s = e;
    }
    if (out != n) {
        memcpy(text, newText, (size_t)out);
        text[out] = '\0';
        memcpy(attr, newAttr, sizeof newAttr);
    }
    memcpy(table, lines, (size_t)k * sizeof(WORD));
    return (WORD)k;
}
