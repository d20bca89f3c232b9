/* Texts of string ids and dialog templates, as every box and dialog of the
 * library fetches them. */
#include "internal.h"
#include <string.h>
#include <vector>

int UtilLoadText(UINT id, char *buf, int size)
{
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
#if defined(UTIL_ZSLIB)
    int n = LoadStringFnI(id, buf, size);
#else
    int n = LoadStringA(g_UtilFrame.hResource, id, buf, size);
#endif
    if (n < 0) n = 0;
    if (n >= size) n = size - 1;
    buf[n] = '\0';
    return n;
}

static INT_PTR CALLBACK SilentDlgProc(HWND, UINT, WPARAM, LPARAM)
try {
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

HWND UtilCreateHiddenTemplate(const char *templateName)
{
    HINSTANCE res = g_UtilFrame.hResource;
    if (!res || !templateName) return NULL;
    HRSRC found = FindResourceA(res, templateName, (LPCSTR)RT_DIALOG);
    if (!found) return NULL;
    DWORD size = SizeofResource(res, found);
    HGLOBAL loaded = LoadResource(res, found);
    const BYTE *data = loaded ? (const BYTE *)LockResource(loaded) : NULL;
    if (!data || size < 18 || size > 0x10000) return NULL;
    /* A copy that cannot be had fails the export that asked for it, at its
     * boundary, before it has changed anything. */
    std::vector<DWORD> copy((size + 3) / 4);
    memcpy(copy.data(), data, (size_t)size);
    BYTE *bytes = (BYTE *)copy.data();
    /* The style sits after version, signature, help id and extended style in
     * an extended template, first in a plain one. */
    bool extended = ((WORD *)bytes)[0] == 1 && ((WORD *)bytes)[1] == 0xFFFF;
    DWORD *style = (DWORD *)(bytes + (extended ? 12 : 0));
    *style = (*style & ~(DWORD)(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    return CreateDialogIndirectParamA(res, (LPCDLGTEMPLATEA)bytes, NULL, SilentDlgProc, 0);
}

bool UtilIsPictureStatic(HWND control)
{
    char cls[32];
    if (!GetClassNameA(control, cls, sizeof cls) || lstrcmpiA(cls, "Static") != 0) return false;
    DWORD kind = (DWORD)GetWindowLongA(control, GWL_STYLE) & SS_TYPEMASK;
    return kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE;
}
