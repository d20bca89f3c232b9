// Tagged strings: the tag vocabulary, the parser that strips the tags into
// attribute words, and the tag-aware length.
#include "textint.h"
#include <string.h>
#include <new>

StrInfoSt g_StrInfo;

// The attribute of a tag letter, 0 for a byte that is no tag letter.
static WORD TagBit(BYTE c)
{
    switch (c) {
    case 'B': return STRTAG_BOLD;
    case 'I': return STRTAG_ITALIC;
    case 'U': return STRTAG_UNDERLINE;
    case 'H': return STRTAG_H;
    case 'F': return STRTAG_F;
    case 'R': return STRTAG_RETURN;
    case 'M': return STRTAG_M;
    case 'D': return STRTAG_D;
    case 'K': return STRTAG_K;
    case 'X': return STRTAG_X;
    case 'S': return STRTAG_S;
    default: return 0;
    }
}

// The item flag that switches an attribute on from the start and keeps it
// on; 0 for attributes that toggle.
static DWORD PinningFlag(WORD bit)
{
    switch (bit) {
    case STRTAG_UNDERLINE: return TXF_UNDERLINE;
    case STRTAG_M: return TXF_MIDDLE_LINE;
    case STRTAG_K: return TXF_FRAME;
    case STRTAG_X: return TXF_REVERSE;
    default: return 0;
    }
}

BOOL HasStrTagsFnB(const char *text, BYTE charset)
{
    if (!text) return FALSE;
    for (size_t i = 0; text[i];) {
        BYTE b = (BYTE)text[i];
        if (iskanjiex(b, charset)) {
            if (!text[i + 1]) break;
            i += 2;
            continue;
        }
        if (b == '^' && TagBit((BYTE)text[i + 1])) return TRUE;
        i++;  // a caret before a second caret: the second is looked at again
    }
    return FALSE;
}

void ParseStrTagsFnV(char *text, StrInfoSt *info, TextItemSt *item)
{
    INT32 limit = lstrlenA(text);
    if (item->wLength > limit) limit = item->wLength;
    INT32 n = qv_strnlen(text, limit);
    // Without its working buffer the tags cannot be stripped: drawn as
    // they stand, the text would be answered as drawn.
    char *in = (char *)GetTmpBufFnPV(n + 16);
    if (!in) throw std::bad_alloc();
    memset(info, 0, sizeof *info);
    info->dwHasTags = HasStrTagsFnB(text, item->bCharset) ? 1 : 0;
    memcpy(in, text, (size_t)n);
    memset(text, 0, (size_t)n);

    DWORD flags = item->dwFlags;
    WORD f = 0;
    if (flags & TXF_FRAME) f |= STRTAG_K;
    if (flags & TXF_MIDDLE_LINE) f |= STRTAG_M;
    if (flags & TXF_UNDERLINE) f |= STRTAG_UNDERLINE;
    if (flags & TXF_REVERSE) f |= STRTAG_X;

    INT32 i = 0, c = n;
    BOOL caret = FALSE;
    // Writes one byte of stripped text; words are kept for the first
    // STRINFO_MAX_WORDS bytes, and a line-break mark lasts one byte.
    auto put = [&](char b) {
        text[i] = b;
        if (i < STRINFO_MAX_WORDS) info->awTags[i] = f;
        i++;
        f &= (WORD)~STRTAG_ONE_BYTE;
    };
    for (INT32 j = 0; j < n; j++) {
        BYTE b = (BYTE)in[j];
        if (!caret && b == '^') {
            caret = TRUE;
            continue;
        }
        if (caret) {
            caret = FALSE;
            c--;
            WORD bit = TagBit(b);
            if (bit == STRTAG_RETURN) {
                if (f & STRTAG_RETURN) f = (WORD)(f + STRTAG_BREAK_STEP);
                else f |= STRTAG_RETURN;
                c--;
                continue;
            }
            if (bit) {
                DWORD pin = PinningFlag(bit);
                if (!pin) f ^= bit;
                else if (!(f & bit) || (flags & pin)) f |= bit;
                else f &= (WORD)~bit;
                c--;
                continue;
            }
            put('^');
            if (b == '^') continue;
            c++;  // the caret and the byte after it both stay text
        }
        put((char)b);
        // A lead byte takes its trail byte along, but never one past the text.
        if (iskanjiex(b, item->bCharset) && j + 1 < n) put(in[++j]);
    }
    if (caret) put('^');
    text[i] = '\0';
    item->wLength = (WORD)c;
    FreeTmpBufFnV(in);
}

TQDRW_API WORD WINAPI GetTagStringLengthFnUW(const char *text, short len)
try {
    if (!text) return 0;
    int n = len < 0 ? lstrlenA(text) : len;
    WORD count = 0;
    for (int p = 0; p < n;) {
        BYTE b = (BYTE)text[p];
        if (b == '^' && p + 1 < n) {
            BYTE next = (BYTE)text[p + 1];
            if (TagBit(next)) {
                p += 2;
            } else if (next == '^') {
                count++;
                p += 2;
            } else {
                count++;
                p++;
            }
        } else if (iskanji(b) && p + 1 < n) {
            count += 2;
            p += 2;
        } else {
            count++;
            p++;
        }
    }
    return count;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API void WINAPI SetStrTagFlagFnV(const WORD *words, WORD count)
try {
    if (!words) return;
    WORD n = count > STRINFO_MAX_WORDS ? (WORD)STRINFO_MAX_WORDS : count;
    memcpy(g_StrInfo.awTags, words, (size_t)n * sizeof(WORD));
    // The word after the copied ones ends them, as long as it is in the record.
    if (n < STRINFO_MAX_WORDS) g_StrInfo.awTags[n] = 0;
} catch (...) {
    ExportFailed();
}
