/* Open and save dialogs with filter memory and the text-file option panel,
 * and the folder browser. */
#include "internal.h"
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

/* The option byte shared by every file dialog of the process: 255 when the
 * caller gave none. */
static BYTE s_dialogOptions = 255;

// Size of the local name buffer the dialog writes into. It is larger than MAX_PATH so that an
// over-long choice can be caught and reported afterwards instead of being cut short by the dialog.
enum { DIALOG_NAME_MAX = 1024 };

/* Turns a resource filter text "description LF pattern LF ..." into the
 * NUL-separated pairs the dialogs take, ending in two NULs. */
static void MakeFilter(UINT filterId, char *out, size_t size)
{
    // The memset supplies the closing NULs. The loaded text fills at most 260 bytes, and the loop
    // below stops at the first NUL, so every byte after the text stays zero and the list ends in
    // two NULs.
    memset(out, 0, size);
    UtilLoadText(filterId, out, 260);
    for (char *p = out; *p; p++)
        if (*p == '\n') *p = '\0';
}

/* The default extension of the chosen filter: its pattern from the second
 * character up to the first ';' (".txt" of "*.txt;*.csv"); nothing for
 * patterns such as "*.*". */
static void DefaultExtension(const char *filter, DWORD index, char *ext, size_t size)
{
    ext[0] = '\0';
    // A filter index of 0 is read as the first pair. With no filter the loop does not run and ext
    // stays empty.
    if (!filter || index == 0) index = 1;
    const char *p = filter;
    for (DWORD pair = 1; p && *p; pair++) {
        const char *pattern = p + strlen(p) + 1;
        if (!*pattern) return;
        if (pair == index) {
            // A pattern with '*' as its third character, such as "*.*", has no single extension to
            // append.
            if (strlen(pattern) >= 3 && pattern[2] == '*') return;
            if (!pattern[0] || !pattern[1]) return;
            // For "*.txt;*.csv" the text after the '*' is ".txt;*.csv", and strcspn stops at the
            // ';' with n = 4, giving ".txt". The result is cut to fit ext.
            size_t n = strcspn(pattern + 1, ";");
            if (n >= size) n = size - 1;
            memcpy(ext, pattern + 1, n);
            ext[n] = '\0';
            return;
        }
        p = pattern + strlen(pattern) + 1;
    }
}

// True when a dot is the second, third or fourth character from the end, meaning an extension of
// one to three characters. A trailing dot alone does not count, so "report." gets the default
// extension.
static bool HasShortExtension(const char *name)
{
    size_t n = strlen(name);
    for (size_t back = 2; back <= 4; back++)
        if (n >= back && name[n - back] == '.') return true;
    return false;
}

/* ---- the option panel ---- */

static void PlacePanelControls(HWND panel)
{
    // The panel is a child of the system file dialog. It takes the dialog's font so its two
    // controls match the dialog's own.
    HWND dlg = GetParent(panel);
    HWND help = GetDlgItem(dlg, pshHelp);
    HWND check = GetDlgItem(panel, IDC_TEXTFILE_OVERWRITE);
    HWND button = GetDlgItem(panel, IDC_TEXTFILE_FORMAT);
    HFONT font = (HFONT)SendMessageA(dlg, WM_GETFONT, 0, 0);
    SendMessageA(check, WM_SETFONT, (WPARAM)font, FALSE);
    SendMessageA(button, WM_SETFONT, (WPARAM)font, FALSE);
    // Without a help button the controls keep their template positions.
    if (!help) return;

    /* On the help button's row, to its left: the format button, then the box. */
    RECT rh, rc, rb;
    GetWindowRect(help, &rh);
    GetWindowRect(check, &rc);
    GetWindowRect(button, &rb);
    // Only the help button's rectangle is mapped into panel coordinates. The other two rectangles
    // are used only for their widths, which mapping does not change.
    MapWindowPoints(NULL, panel, (POINT *)&rh, 2);
    int gap = 6;
    int bw = rb.right - rb.left, cw = rc.right - rc.left;
    int h = rh.bottom - rh.top;
    int bx = rh.left - gap - bw;
    int cx = bx - gap - cw;
    // A box that would start left of the panel is pinned to its left edge.
    if (cx < 0) cx = 0;
    MoveWindow(button, bx, rh.top, bw, h, TRUE);
    MoveWindow(check, cx, rh.top, cw, h, TRUE);
}

/* A message whose handling failed is left to the file dialog's own handling. */
static UINT_PTR CALLBACK GetTextFileHookProc(HWND panel, UINT msg, WPARAM wp, LPARAM lp)
try {
    switch (msg) {
    case WM_INITDIALOG:
        // The IME state calls bracket the panel's setup: 0 before it and 1 after it.
        SetImeStateFnV(GetParent(panel), 0);
        // 255 means RunFileDialog was given no option byte. In that case no panel template was
        // requested, so the panel controls are left alone.
        if (s_dialogOptions != 255) {
#if defined(UTIL_ZSLIB)
            LoadDialogItemsFnV("DIALOG_GETTEXTFILE", panel);
#endif
            HWND check = GetDlgItem(panel, IDC_TEXTFILE_OVERWRITE);
            if (s_dialogOptions & FILEDLG_OVERWRITE_ENABLED) {
                CheckDlgButton(panel, IDC_TEXTFILE_OVERWRITE,
                               (s_dialogOptions & FILEDLG_OVERWRITE_CHECKED) ? BST_CHECKED : BST_UNCHECKED);
            } else {
                EnableWindow(check, FALSE);
            }
        }
        SetImeStateFnV(GetParent(panel), 1);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_TEXTFILE_FORMAT) {
            SetTextSeparaterFnV(GetParent(panel));
            return 1;
        }
        // Each click updates the shared option byte, which RunFileDialog hands back to its caller,
        // and stores the choice in the settings under "LOADTEXTOVERWRITE".
        if (LOWORD(wp) == IDC_TEXTFILE_OVERWRITE && s_dialogOptions != 255) {
            bool on = IsDlgButtonChecked(panel, IDC_TEXTFILE_OVERWRITE) == BST_CHECKED;
            if (on) s_dialogOptions |= FILEDLG_OVERWRITE_CHECKED;
            else s_dialogOptions &= ~FILEDLG_OVERWRITE_CHECKED;
            UtilIniWriteString("System Data", "LOADTEXTOVERWRITE", on ? "1" : "0");
            return 1;
        }
        break;
    case WM_NOTIFY:
        /* The dialog lays out its own controls after the panel has been
         * made; the panel's two controls follow once that is done. */
        if (((NMHDR *)lp)->code == CDN_INITDONE && s_dialogOptions != 255) {
            PlacePanelControls(panel);
            return 0;
        }
        // The help file comes from the settings. When none is set, the help request is still
        // marked as handled, but nothing is shown.
        if (((NMHDR *)lp)->code == CDN_HELP) {
            char help[MAX_PATH];
            UtilIniGetString("Help Path", "TqFmtHelp", "", help, sizeof help);
            if (help[0]) WinHelpA(GetParent(panel), help, HELP_CONTEXT, HELP_CONTEXT_TEXTFILE);
            return 1;
        }
        break;
    }
    return 0;
} catch (...) {
    return ExportFailed<UINT_PTR>(0);
}

/* ---- the runner behind the three dialogs ---- */

TQLIB_API short WINAPI InputFileNameFnSW(OPENFILENAMEA *ofn, int open)
try {
    // The caller's buffer is put back into ofn after the dialog and receives the final name only
    // on success.
    if (!ofn || !ofn->lpstrFile) return SW_ERROR;
    char *callerPath = ofn->lpstrFile;

    char name[DIALOG_NAME_MAX] = "";
    char folder[MAX_PATH] = "";
    char split[DIALOG_NAME_MAX];
    // The caller's path is split at its last backslash. The folder becomes the initial directory
    // and only the name part is shown in the dialog.
    UtilCopyText(split, sizeof split, callerPath);
    char *slash = mbstrrchr(split, '\\');
    if (slash) {
        *slash = '\0';
        UtilCopyText(folder, sizeof folder, split);
        UtilCopyText(name, sizeof name, slash + 1);
    } else {
        UtilCopyText(name, sizeof name, split);
    }

    ofn->lStructSize = sizeof *ofn;
    ofn->hwndOwner = UtilFocusOwner();
    ofn->hInstance = g_UtilFrame.hResource;
    // The dialog writes into the local buffer, so the caller's buffer is untouched if the dialog
    // is cancelled or the name is rejected.
    ofn->lpstrFile = name;
    ofn->nMaxFile = sizeof name;
    if (folder[0]) ofn->lpstrInitialDir = folder;

    // Both dialog functions are looked up at run time. If the lookup fails, the call is treated
    // like a cancelled dialog.
    auto dialog = open ? UtilSystemFunction<decltype(&GetOpenFileNameA)>(UTIL_COMDLG32, "GetOpenFileNameA")
                       : UtilSystemFunction<decltype(&GetSaveFileNameA)>(UTIL_COMDLG32, "GetSaveFileNameA");
    BOOL chosen = dialog ? dialog(ofn) : FALSE;
    // lpstrFile is restored before any return, so ofn points at the caller's buffer again.
    ofn->lpstrFile = callerPath;
    if (!chosen) return SW_ERROR;

    // Names of MAX_PATH bytes or more are reported and rejected rather than copied to the caller.
    if (strlen(name) >= MAX_PATH) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_NAME_TOO_LONG, name);
        return SW_ERROR;
    }
    if (!HasShortExtension(name)) {
        char ext[MAX_PATH];
        DefaultExtension(ofn->lpstrFilter, ofn->nFilterIndex, ext, sizeof ext);
        if (ext[0]) {
            size_t n = strlen(name);
            // One trailing dot is dropped before the extension is added. For example, "report."
            // with filter "*.txt" becomes "report.txt".
            if (n && name[n - 1] == '.') name[--n] = '\0';
            if (n + strlen(ext) >= MAX_PATH) {
                ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_NAME_TOO_LONG, name);
                return SW_ERROR;
            }
            strcat(name, ext);
        }
    }
    // The caller's buffer receives the full name and must hold MAX_PATH bytes.
    strcpy(callerPath, name);
    return SW_OK;
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

// Shared body of the exported dialogs. options is both input and output: its byte configures the
// panel and is written back with the panel's changes.
static short RunFileDialog(char *path, const char *filter, DWORD filterIndex, BYTE *options,
                           const char *initialFolder, bool open, DWORD *chosenIndex)
{
    if (!path) return SW_ERROR;
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lpstrFile = path;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = filterIndex;
    ofn.lpstrInitialDir = initialFolder;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER | OFN_ENABLEHOOK;
    if (open) ofn.Flags |= OFN_FILEMUSTEXIST;
    ofn.lpfnHook = GetTextFileHookProc;
    // The hook reads this process-wide byte, so only one dialog at a time can use it.
    s_dialogOptions = options ? *options : 255;
    if (options) {
        // The option panel template is added only when the caller passes an option byte.
        ofn.Flags |= OFN_ENABLETEMPLATE;
        ofn.lpTemplateName = "DIALOG_GETTEXTFILE";
    }
    short result = InputFileNameFnSW(&ofn, open);
    if (options) *options = s_dialogOptions;
    if (chosenIndex) *chosenIndex = ofn.nFilterIndex;
    return result;
}

#if !defined(UTIL_ZSLIB)
// Remembers the last chosen filter for each filter resource. It is stored under section "FLITER",
// keyed by the resource number in decimal.
static short FileDialogWithMemory(char *path, UINT filterId, BYTE *options, bool open)
{
    char filter[264];
    MakeFilter(filterId, filter, sizeof filter);
    char key[16];
    snprintf(key, sizeof key, "%u", filterId);
    // On first use the key is missing and the index is 0, which the dialog and DefaultExtension
    // read as the first pair.
    DWORD index = UtilIniGetInt("FLITER", key, 0), chosen = 0;
    short result = RunFileDialog(path, filter, index, options, NULL, open, &chosen);
    // The chosen filter is saved only when a name was accepted, so cancelling keeps the earlier
    // choice.
    if (result == SW_OK) {
        char value[16];
        snprintf(value, sizeof value, "%lu", (unsigned long)chosen);
        UtilIniWriteString("FLITER", key, value);
    }
    return result;
}

TQLIB_API short WINAPI GetFileNameFnSW(char *path, UINT filterId, BYTE *options)
try {
    return FileDialogWithMemory(path, filterId, options, true);
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

TQLIB_API short WINAPI GetFileNameSFnSW(char *path, UINT filterId, BYTE *options)
try {
    return FileDialogWithMemory(path, filterId, options, false);
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}
#else
TQLIB_API short WINAPI GetFileNameSFnSW(char *path, UINT filterId, BYTE *options)
try {
    char filter[264];
    MakeFilter(filterId, filter, sizeof filter);
    // This build has no filter memory and always opens a save dialog starting at the first filter.
    return RunFileDialog(path, filter, 0, options, NULL, false, NULL);
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}
#endif

TQLIB_API short WINAPI GetFileNameExFnSW(char *path, const char *filter, BYTE *options,
                                         const char *initialFolder)
try {
    // The caller gives the filter text ready-made and an optional start folder. The filter index
    // is not remembered.
    return RunFileDialog(path, filter, 0, options, initialFolder, true, NULL);
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

TQLIB_API short WINAPI GetDirNameFnSW(char *path)
try {
    // Returns 1 with a folder path ending in a backslash, or 0 on cancel or on any failure.
    if (!path) return 0;
    char display[MAX_PATH];
    BROWSEINFOA bi;
    memset(&bi, 0, sizeof bi);
    bi.hwndOwner = UtilFocusOwner();
    bi.pszDisplayName = display;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    auto browse = UtilSystemFunction<decltype(&SHBrowseForFolderA)>(UTIL_SHELL32, "SHBrowseForFolderA");
    auto pathOf = UtilSystemFunction<decltype(&SHGetPathFromIDListA)>(UTIL_SHELL32, "SHGetPathFromIDListA");
    // Both shell functions are looked up at run time; if either is missing, 0 is returned without
    // showing the browser.
    if (!browse || !pathOf) return 0;
    LPITEMIDLIST pidl = browse(&bi);
    if (!pidl) return 0;
    char chosen[MAX_PATH];
    BOOL ok = pathOf(pidl, chosen);
    // The item list returned by the browser is owned by the caller and is freed whether or not its
    // path could be read.
    CoTaskMemFree(pidl);
    if (!ok || !chosen[0]) return 0;
    PathAppendSeparator(chosen, sizeof chosen);
    strcpy(path, chosen);
    return 1;
} catch (...) {
    return ExportFailed<short>(0);
}
