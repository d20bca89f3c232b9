/* Language layer of the server build (first cut: the resource library's own
 * texts only; language files are read by the full layer). */
#include "../internal.h"

int LoadLanguageListFnV(void)
{
    return 1;
}

TQLIB_API int WINAPI LoadStringFnI(UINT id, char *buf, INT32 size)
{
    if (!buf || size <= 0) return 0;
    buf[0] = '\0';
    int n = LoadStringA(g_UtilFrame.hResource, id, buf, size);
    return n < 0 ? 0 : n;
}

TQLIB_API void WINAPI LoadDialogItemsFnV(const char *templateName, HWND dlg)
{
    (void)templateName;
    (void)dlg;
}

WORD LangCurrentIdFnUW(void)
{
    return (WORD)GetDefLanguageId();
}
