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

BOOL ReadAt(HANDLE h, DWORD pos, void *buf, DWORD n)
{
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    if (SetFilePointer(h, (LONG)pos, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return FALSE;
    DWORD got = 0;
    return ReadFile(h, buf, n, &got, NULL) && got == n;
}

HANDLE OpenFontFile(const char *path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, NULL);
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
