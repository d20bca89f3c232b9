// Inline style tags: the walk that tells tags from text, the parser that
// strips them into the attribute table, and the tag-free length.
#include "textint.h"
#include <string.h>
#include <new>

QvTextStateSt g_QvText;

namespace {

// The attribute a style tag letter toggles; 0 for other bytes.
WORD StyleTagBit(BYTE c)
{
    switch (c) {
    case 'B': return TA_BOLD;
    case 'I': return TA_ITALIC;
    case 'U': return TA_UNDERLINE;
    case 'H': return TA_RAISED;
    case 'F': return TA_LOWERED;
    default: return 0;
    }
}

// Walks the first n bytes of text as the parser reads them. For each tag
// tag(letter) is called, for each character of stripped text put(bytes,
// count) with one or two bytes; a lead byte without its trail byte is
// dropped. put returns FALSE to stop the walk.
template <class Tag, class Put>
void WalkTaggedText(const char *text, int n, UINT charset, Tag tag, Put put)
{
    for (int i = 0; i < n;) {
        BYTE b = (BYTE)text[i];
        if (iskanjiex(b, charset)) {
            if (i + 1 >= n) return;
            if (!put(text + i, 2)) return;
            i += 2;
            continue;
        }
        if (b == '^' && i + 1 < n) {
            BYTE next = (BYTE)text[i + 1];
            if (StyleTagBit(next) || next == 'R') {
                tag(next);
                i += 2;
                continue;
            }
            if (!put(text + i, 1)) return;
            // A doubled caret is one caret; after a caret any other byte is
            // looked at on its own.
            i += next == '^' ? 2 : 1;
            continue;
        }
        if (!put(text + i, 1)) return;
        i++;
    }
}

}  // namespace

void DrwParseTextTagsFnV(char *text, WORD *table, const TextItemSt *item)
{
    int n = 0;
    while (n < item->wLength && text[n]) n++;
    // Without its working buffer the text cannot be read: drawn empty, it
    // would be answered as a label drawn whole.
    char *in = (char *)GetTmpBufFnPV(n + 16);
    if (!in) throw std::bad_alloc();
    memcpy(in, text, (size_t)n);

    g_QvText.bTagsPresent = FALSE;
    g_QvText.bBoldItalicTagsPresent = FALSE;
    g_QvText.wLineBase = 0;
    memset(table, 0, TEXT_ATTR_WORDS * sizeof(WORD));

    // The current word is the word of the next output position; every byte
    // output hands its styles on to the following position.
    int out = 0;
    auto tag = [&](BYTE letter) {
        g_QvText.bTagsPresent = TRUE;
        if (letter == 'B' || letter == 'I') g_QvText.bBoldItalicTagsPresent = TRUE;
        WORD &cur = table[out];
        if (letter != 'R')
            cur ^= StyleTagBit(letter);
        else if (!(cur & TA_BREAK))
            cur |= TA_BREAK;
        else if ((cur & TA_BREAK_COUNT) != TA_BREAK_COUNT)
            cur = (WORD)(cur + (1 << TA_BREAK_COUNT_SHIFT));
    };
    auto put = [&](const char *p, int bytes) {
        if (out + bytes >= TEXT_ATTR_WORDS) return FALSE;
        for (int k = 0; k < bytes; k++) {
            if (k) table[out] = table[out - 1] & TA_CARRY_MASK;
            text[out++] = p[k];
        }
        table[out] = table[out - 1] & TA_CARRY_MASK;
        return TRUE;
    };
    WalkTaggedText(in, n, item->bCharset, tag, put);
    text[out] = '\0';
    FreeTmpBufFnV(in);
}

QVDRW_API WORD WINAPI GetTagStringLengthFnUW(const char *text)
try {
    if (!text) return 0;
    WORD count = 0;
    WalkTaggedText(text, lstrlenA(text), GetSystemCharset(), [](BYTE) {},
                   [&](const char *, int bytes) {
                       if (count > 0xFFFF - bytes) return FALSE;
                       count = (WORD)(count + bytes);
                       return TRUE;
                   });
    return count;
} catch (...) {
    return ExportFailed<WORD>(0);
}

int TextLengthWithoutTrailingBlanks(const char *text, int n, UINT charset)
{
    // Walked character by character, so that a trail byte 0x40 is never
    // taken for half of a full-width space.
    int end = 0;
    for (int i = 0; i < n;) {
        int w = (iskanjiex((BYTE)text[i], charset) && i + 1 < n) ? 2 : 1;
        BOOL blank = w == 1 ? text[i] == ' ' : IsFullWidthSpace(text + i, charset);
        i += w;
        if (!blank) end = i;
    }
    return end;
}
