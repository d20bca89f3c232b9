// Module state of the device fonts and the small helpers of the font code.
#include "fontint.h"
#include <string.h>

FontCatalogueSt g_FontCat;
DevFontSt g_DevFont = {INVALID_HANDLE_VALUE, FALSE, 0, -1, {0, 0, 0, 0}, FALSE, 0, FALSE, 0, 0, "", "", NULL, 0};

BOOL ReadSystemDataText(const char *key, char *out, DWORD size)
{
    char text[1024];
    DWORD n = ReadSystemDataValue(key, text, sizeof text);
    out[0] = '\0';
    // A value that fills the buffer may have been cut.
    if (n >= sizeof text - 1 || n >= size) return FALSE;
    memcpy(out, text, n + 1);
    return TRUE;
}

static char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

BOOL SjisEqualNoCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        BYTE c = (BYTE)a[i];
        if (iskanji(c) && i + 1 < n) {
            // A double-byte character: both bytes as they are.
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return FALSE;
            i++;
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return FALSE;
    }
    return TRUE;
}

void SetFaceName(TextItemSt *pc, const char *name)
{
    memset(pc->szFaceName, 0, sizeof pc->szFaceName);
    memcpy(pc->szFaceName, name, strnlen(name, sizeof pc->szFaceName - 1));
}

void GetFaceName(const TextItemSt *pc, char *out)
{
    memcpy(out, pc->szFaceName, sizeof pc->szFaceName);
    out[sizeof pc->szFaceName] = '\0';
}
