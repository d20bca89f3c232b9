/* Texts of the labeller build's resource library: strings and the control
 * texts of dialogs, read straight from QvRes. */
#include "internal.h"

TQLIB_API int WINAPI LoadStringFnI(UINT id, char *buf, INT32 size)
try {
    if (!buf || size <= 0) return 0;
    return UtilLoadText(id, buf, size);
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API void WINAPI LoadDialogItemsFnV(const char *templateName, HWND dlg)
try {
    if (!dlg || !IsWindow(dlg)) return;
    HWND source = UtilCreateHiddenTemplate(templateName);
    if (!source) return;
    char text[1024];
    GetWindowTextA(source, text, sizeof text);
    SetWindowTextA(dlg, text);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        /* Controls without an id of their own cannot be matched, and a
         * picture's text names its picture: both are left alone. */
        int id = GetDlgCtrlID(c);
        if (id == -1 || id == 0xFFFF || UtilIsPictureStatic(c)) continue;
        HWND from = GetDlgItem(source, id);
        if (!from) continue;
        GetWindowTextA(from, text, sizeof text);
        SetWindowTextA(c, text);
    }
    DestroyWindow(source);
} catch (...) {
    ExportFailed();
}
