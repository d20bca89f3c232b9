// Lines of a text by its characters-per-line count and its ^R marks, with
// the Japanese rules that keep closing marks off the start of a line and
// never cut a double-byte character.
#include "textint.h"

namespace {

struct LineListSt {
    WORD *table;
    WORD count = 0;
    int longest = 0;
    // Lines past the table are dropped: the table holds every line a
    // stripped text can make except runs of empty ones.
    void Add(int bytes)
    {
        if (count >= TEXT_MAX_LINES) return;
        table[count++] = (WORD)bytes;
        if (bytes > longest) longest = bytes;
    }
};

BOOL IsClosingMark(const char *p, UINT charset)
{
    return IsNoReturnKanjiCharFnBL((WORD)((BYTE)p[0] | (BYTE)p[1] << 8), charset);
}

}  // namespace

WORD DrwSplitLinesFnUW(TextItemSt *item, const char *text, WORD *table)
{
    UINT charset = item->bCharset;
    const WORD *attr = g_QvText.awAttr;
    int n = 0;
    while (n < TEXT_ATTR_WORDS - 1 && text[n]) n++;
    n = TextLengthWithoutTrailingBlanks(text, n, charset);
    int m = item->wCharsPerLine;

    LineListSt lines;
    lines.table = table;
    int overhang = 0;
    int start = 0;            // first byte of the line being filled
    BOOL handedBack = FALSE;  // the byte at pos ended the last line already
    for (int pos = 0; pos < n;) {
        if (!handedBack && (attr[pos] & TA_BREAK)) {
            lines.Add(pos - start);
            start = pos;
            for (int e = TaBreakCount(attr[pos]); e > 0; e--) lines.Add(0);
        }
        handedBack = FALSE;
        int c = pos - start + 1;
        if (!m || c < m) {
            pos++;
            continue;
        }
        if (nthctype_ex(text + start, (WORD)(c - 1), charset) == 1 && pos + 1 < n) {
            if (IsClosingMark(text + pos, charset) || c == 1) {
                // A closing mark keeps its line; a count of 1 cannot hold a
                // double-byte character, which then stays whole.
                c++;
                overhang = 1;
            } else {
                c--;
                handedBack = TRUE;
            }
        } else if (pos + 2 < n && !(attr[pos + 1] & TA_BREAK) && iskanjiex((BYTE)text[pos + 1], charset) &&
                   IsClosingMark(text + pos + 1, charset)) {
            c += 2;
            overhang = 2;
        }
        lines.Add(c);
        start += c;
        pos = start;
    }
    if (n > start) lines.Add(n - start);

    if (!m) {
        if (lines.count > 1) item->wCharsPerLine = (WORD)lines.longest;
    } else {
        int rows = (item->wLength + m - 1) / m;
        item->wCharsPerLine = (WORD)(m + overhang);
        long long length = (long long)item->wCharsPerLine * rows;
        item->wLength = (WORD)(length > 0xFFFF ? 0xFFFF : length);
    }
    return lines.count;
}
