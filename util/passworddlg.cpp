/* The two password dialogs that guard settings. The password belongs to the
 * caller, who stores it reversed or with every byte complemented (files and
 * settings that other programs read keep those forms); the library decodes
 * it into one buffer for the life of a dialog and clears it when the dialog
 * ends. A password is never logged and never shown in clear. */
#include "internal.h"
#include "res/dlgids.h"
#include <string.h>

#if !defined(UTIL_ZSLIB)

/* The decoded password while a dialog runs, and its length. */
static char s_password[PASSWORD_MAX + 1];
static size_t s_passwordLength;
/* False when the stored form is longer than any entry can be: no entry
 * matches it then. */
static bool s_passwordUsable;

static void ClearPassword(void) noexcept
{
    SecureZeroMemory(s_password, sizeof s_password);
    s_passwordLength = 0;
    s_passwordUsable = false;
}

static void DecodeComplemented(const char *stored)
{
    ClearPassword();
    size_t n = stored ? strlen(stored) : 0;
    s_passwordUsable = n <= PASSWORD_MAX;
    if (n > PASSWORD_MAX) n = PASSWORD_MAX;
    for (size_t i = 0; i < n; i++) s_password[i] = (char)~(BYTE)stored[i];
    s_passwordLength = n;
}

static void DecodeReversed(const char *stored)
{
    ClearPassword();
    size_t n = stored ? strlen(stored) : 0;
    s_passwordUsable = n <= PASSWORD_MAX;
    if (n > PASSWORD_MAX) n = PASSWORD_MAX;
    for (size_t i = 0; i < n; i++) s_password[i] = stored[n - 1 - i];
    s_passwordLength = n;
}

/* Reads an entry of the dialog into buf (PASSWORD_MAX + 2 bytes, so that an
 * over-long text shows as one). */
static size_t ReadEntry(HWND dlg, int item, char *buf)
{
    int n = GetDlgItemTextA(dlg, item, buf, PASSWORD_MAX + 2);
    return n > 0 ? (size_t)n : 0;
}

static void PrepareEntry(HWND dlg, int item)
{
    HWND entry = GetDlgItem(dlg, item);
    SendMessageA(entry, EM_LIMITTEXT, PASSWORD_MAX, 0);
    SetImeStateFnV(entry, 0);
}

/* Empties the entries so that no copy of a password stays in the controls. */
static void ClearEntries(HWND dlg)
{
    SetDlgItemTextA(dlg, IDC_PASSWORD_ENTRY, "");
    SetDlgItemTextA(dlg, IDC_PASSWORD_CONFIRM, "");
}

static void RefocusEntry(HWND dlg, int item)
{
    HWND entry = GetDlgItem(dlg, item);
    SetFocus(entry);
    SendMessageA(entry, EM_SETSEL, 0, -1);
}

/* Ends the dialog with its entries cleared. */
static void EndEntry(HWND dlg, INT_PTR result)
{
    ClearEntries(dlg);
    EndDialog(dlg, result);
}

/* OK pressed: a right entry ends the dialog with 1; a wrong one is said
 * and the user tries again in the given entry. */
static void AnswerEntry(HWND dlg, bool right, UINT wrongMessage, int retryItem)
{
    if (right) {
        EndEntry(dlg, 1);
    } else {
        ErrorMessageFnV(dlg, wrongMessage, NULL);
        RefocusEntry(dlg, retryItem);
    }
}

/* What a dialog is given when it opens. */
struct PasswordDlgSt {
    HWND owner;
    const char *fileName;
};

/* A message whose handling failed is left to the dialog's default handling. */
static INT_PTR CALLBACK CheckPasswordDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    switch (msg) {
    case WM_INITDIALOG: {
        const PasswordDlgSt *start = (const PasswordDlgSt *)lp;
        PrepareEntry(dlg, IDC_PASSWORD_ENTRY);
        if (start->fileName) SetDlgItemTextA(dlg, IDC_PASSWORD_FILE, start->fileName);
        CenterDialogFnV(dlg, start->owner);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char entry[PASSWORD_MAX + 2];
            size_t n = ReadEntry(dlg, IDC_PASSWORD_ENTRY, entry);
            bool equal = s_passwordUsable && n == s_passwordLength &&
                         memcmp(entry, s_password, n) == 0;
            SecureZeroMemory(entry, sizeof entry);
            AnswerEntry(dlg, equal, MSG_PASSWORD_WRONG, IDC_PASSWORD_ENTRY);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndEntry(dlg, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API BOOL WINAPI CheckPasswordFnBL(HWND owner, const char *stored, const char *fileName)
try {
    if (fileName) DecodeComplemented(stored);
    else DecodeReversed(stored);
    PasswordDlgSt start = {owner, fileName};
    INT_PTR r = DialogBoxParamA(g_UtilFrame.hResource, fileName ? "DIALOG_CHKPWDFILE" : "DIALOG_CHKPWD",
                                owner, CheckPasswordDlgProc, (LPARAM)&start);
    ClearPassword();
    return r == 1;
} catch (...) {
    ClearPassword();
    return ExportFailed<BOOL>(FALSE);
}

/* A message whose handling failed is left to the dialog's default handling. */
static INT_PTR CALLBACK SetPasswordDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    switch (msg) {
    case WM_INITDIALOG: {
        const PasswordDlgSt *start = (const PasswordDlgSt *)lp;
        PrepareEntry(dlg, IDC_PASSWORD_ENTRY);
        PrepareEntry(dlg, IDC_PASSWORD_CONFIRM);
        SetDlgItemTextA(dlg, IDC_PASSWORD_ENTRY, s_password);
        SetDlgItemTextA(dlg, IDC_PASSWORD_CONFIRM, "");
        CenterDialogFnV(dlg, start->owner);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            char entry[PASSWORD_MAX + 2], confirm[PASSWORD_MAX + 2];
            size_t n = ReadEntry(dlg, IDC_PASSWORD_ENTRY, entry);
            size_t m = ReadEntry(dlg, IDC_PASSWORD_CONFIRM, confirm);
            bool equal = n == m && n <= PASSWORD_MAX && memcmp(entry, confirm, n) == 0;
            if (equal) {
                ClearPassword();
                memcpy(s_password, entry, n);
                s_passwordLength = n;
                s_passwordUsable = true;
            }
            SecureZeroMemory(entry, sizeof entry);
            SecureZeroMemory(confirm, sizeof confirm);
            AnswerEntry(dlg, equal, MSG_PASSWORD_DIFFERS, IDC_PASSWORD_CONFIRM);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndEntry(dlg, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API BOOL WINAPI SetPasswordFnBL(HWND owner, char *password)
try {
    if (!password) return FALSE;
    DecodeComplemented(password);
    PasswordDlgSt start = {owner, NULL};
    INT_PTR r = DialogBoxParamA(g_UtilFrame.hResource, "DIALOG_PASSWORD", owner, SetPasswordDlgProc,
                                (LPARAM)&start);
    if (r == 1) {
        for (size_t i = 0; i < s_passwordLength; i++) password[i] = (char)~(BYTE)s_password[i];
        password[s_passwordLength] = '\0';
    }
    ClearPassword();
    return r == 1;
} catch (...) {
    ClearPassword();
    return ExportFailed<BOOL>(FALSE);
}

#endif
