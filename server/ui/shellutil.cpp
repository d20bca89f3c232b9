/* Small routines of the shell: texts, names and paths. */
#include "ui/shell.h"
#include "tqlib.h"
#include "pathsep.h"
#include <string.h>

// Copies whole characters only: a lead byte whose next byte is not NUL counts as a two-byte pair
// and is taken only if both bytes fit within max. For example, with max 3 and text "a", a pair,
// "b", the result keeps "a" and the pair (3 bytes); with max 2 it keeps only "a". A lead byte just
// before the NUL counts as one byte.
void CopyTextCut(char *out, size_t size, const char *text, size_t max)
{
    // A NULL or zero-size out is left untouched; a NULL text yields an empty string, and max is
    // capped so the terminator always fits.
    if (!out || !size) return;
    if (max > size - 1) max = size - 1;
    size_t n = 0;
    const unsigned char *t = (const unsigned char *)(text ? text : "");
    while (t[n] && n < max) {
        if (IsDBCSLeadByte(t[n]) && t[n + 1]) {
            if (n + 2 > max) break;
            n += 2;
        } else {
            n++;
        }
    }
    memcpy(out, t, n);
    out[n] = '\0';
}

// Steps over both bytes of each double-byte pair, so a trail byte equal to ch is never matched; a
// lone lead byte at the very end is compared as an ordinary byte.
char *FindLastChar(const char *text, char ch)
{
    if (!text) return NULL;
    const char *last = NULL;
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        if (IsDBCSLeadByte(*p) && p[1]) {
            p += 2;
            continue;
        }
        if (*p == (unsigned char)ch) last = (const char *)p;
        p++;
    }
    return (char *)last;
}

int FileExists(const char *name, WIN32_FIND_DATAA *fd)
{
    // A NULL or empty name returns 0 without searching.
    return name && *name && QvFindOneFile(name, fd) ? 1 : 0;
}

UINT GetProgramFolder(char *out, UINT size)
{
    char folder[MAX_PATH + 1];
    UINT n = GetModuleDirectory(folder, sizeof folder);
    // A length of sizeof folder or more means the module path did not fit.
    if (!n || n >= sizeof folder) return 0;
    folder[n] = '\0';
    n = (UINT)PathTrimSeparator(folder, 1);
    // out must hold the text and its terminator, so n must be below size; the copy below includes
    // the NUL.
    if (!out || n >= size) return 0;
    memcpy(out, folder, n + 1);
    return n;
}

char *LoadResString(HINSTANCE instance, UINT id, char *buf, int size)
{
    static char shared[1024];
    if (!buf) {
        buf = shared;
        size = sizeof shared;
    }
    // With size 0 or less, buf is returned unchanged, not even cleared.
    if (size <= 0) return buf;
    buf[0] = '\0';
    // A missing string id leaves an empty string rather than stale text.
    if (LoadStringA(instance, id, buf, size) <= 0) buf[0] = '\0';
    return buf;
}

static bool IsUncOrUrl(const char *path)
{
    // Two leading separators of either kind mark a UNC path; any "://" later in the text marks a
    // URL.
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) return true;
    return strstr(path, "://") != NULL;
}

bool IsLocalFixedPath(const char *path)
{
    if (!path || !*path || IsUncOrUrl(path)) return false;
    const unsigned char c = (unsigned char)path[0];
    // A drive letter with a colon is judged by the type of its root, such as "D:\".
    if (((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':') {
        char root[4] = {path[0], ':', '\\', '\0'};
        return GetDriveTypeA(root) == DRIVE_FIXED;
    }
    /* Relative, or rooted on the current drive: the current folder decides. */
    char current[MAX_PATH + 1];
    // GetCurrentDirectoryA returns the size it needs when the buffer is too small, so n at or
    // above sizeof current means no usable path.
    DWORD n = GetCurrentDirectoryA(sizeof current, current);
    if (!n || n >= sizeof current) return false;
    // The recursion ends at once, since current starts with a drive letter and a colon and so
    // takes the branch above.
    return !IsUncOrUrl(current) && current[1] == ':' && IsLocalFixedPath(current);
}

INT_PTR CALLBACK CloseOnlyDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(dlg);
        return TRUE;
    case WM_COMMAND:
        // IDOK, IDCANCEL and IDABORT (1 to 3) end the dialog with that id as its result; other
        // commands fall through to FALSE.
        if (LOWORD(wp) >= IDOK && LOWORD(wp) <= IDABORT) {
            EndDialog(dlg, LOWORD(wp));
            return TRUE;
        }
        break;
    }
    return FALSE;
}
