/* Numbered message boxes, the three-way question, the wait dialog and the
 * nested wait cursor, and the process-wide last-error value. */
#include "internal.h"
#include <stdio.h>
#include <string.h>

static volatile DWORD s_lastError;

TQLIB_API DWORD WINAPI QvSetLastError(DWORD value)
try {
    s_lastError = value;
    return value;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

TQLIB_API DWORD WINAPI QvGetLastError(void)
try {
    return s_lastError;
} catch (...) {
    return ExportFailed<DWORD>(0);
}

/* Length of at most max bytes of text that does not end inside a
 * double-byte character. */
static size_t CutLength(const char *text, size_t max)
{
    size_t i = 0;
    while (text[i] && i < max) {
        size_t step = (IsDBCSLeadByte((BYTE)text[i]) && text[i + 1]) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

/* Appends "\n\n" and extra to text (which holds len bytes) so that the whole
 * stays within max bytes; returns the new length. */
static size_t AppendExtra(char *text, size_t len, size_t max, const char *extra)
{
    if (len + 2 > max) return len;
    text[len++] = '\n';
    text[len++] = '\n';
    size_t n = CutLength(extra, max - len);
    memcpy(text + len, extra, n);
    len += n;
    text[len] = '\0';
    return len;
}

/* "Line n" for line-number extras, n already counted from 1. */
static void FormatLineNumber(unsigned n, char *out, size_t size)
{
    char fmt[MSG_TEXT_MAX + 1];
    UtilLoadText(MSG_FORMAT_LINE, fmt, sizeof fmt);
    /* The text takes the one number (a language file's replacement was
     * already held to the resource text's arguments); a text that does not
     * gives way to the number alone. */
    if (!UtilFormatFits(fmt, "%u")) strcpy(fmt, "%u");
    snprintf(out, size, fmt, n);
}

/* ---- where a message goes ---- */

#if defined(UTIL_ZSLIB)
TQLIB_API void WINAPI SetThreadMessageSink(ThreadMessageSinkFn sink, void *context)
try {
    UtilThreadSt *t = UtilThreadState(sink != NULL);
    if (!t) return;
    t->pfnMessageSink = sink;
    t->pMessageSinkContext = context;
} catch (...) {
    ExportFailed();
}
#endif

/* The calling thread's message sink, or NULL when its messages are shown. */
static ThreadMessageSinkFn ThreadSink(void **context)
{
#if defined(UTIL_ZSLIB)
    UtilThreadSt *t = UtilThreadState(false);
    if (t && t->pfnMessageSink) {
        *context = t->pMessageSinkContext;
        return t->pfnMessageSink;
    }
#endif
    (void)context;
    return NULL;
}

/* The one place where every box of the library is shown: on a thread with a
 * sink the message goes there and nobody is asked; the caller gets the
 * answer that takes it on its failure path. */
static int ShowBox(HWND owner, UINT id, const char *text, UINT captionId, UINT flags)
{
    void *context = NULL;
    ThreadMessageSinkFn sink = ThreadSink(&context);
    if (sink) {
        DWORD keep = GetLastError();
        sink(context, id, text);
        SetLastError(keep);
        switch (flags & MB_TYPEMASK) {
        case MB_YESNO: return IDNO;
        case MB_YESNOCANCEL: return IDCANCEL;
        default: return IDOK;
        }
    }
#if defined(UTIL_QVLIB)
    UtilCopyToMessageSlot(text);
#endif
    MessageBeep(MB_ICONHAND);
    char caption[MSG_TEXT_MAX + 1];
    UtilLoadText(captionId, caption, sizeof caption);
    return MessageBoxA(owner, text, caption, flags);
}

TQLIB_API int WINAPI ErrorMessageFnV(HWND owner, UINT id, const char *extra)
try {
    char text[MSG_WHOLE_MAX + 1];
    UtilLoadText(id, text, MSG_TEXT_MAX + 1);
    size_t len = strlen(text);

    ULONG_PTR x = (ULONG_PTR)extra;
    UINT icon = MB_ICONEXCLAMATION;
    UINT captionId = MSG_CAPTION_WARNING;
    if (x == 0xFFFF) {
        icon = MB_ICONINFORMATION;
        captionId = MSG_CAPTION_INFORMATION;
    } else if (x != 0 && x < 0x10000) {
        char line[MSG_TEXT_MAX + 1];
        FormatLineNumber((unsigned)x + 1, line, sizeof line);
        AppendExtra(text, len, MSG_WHOLE_MAX, line);
    } else if (x != 0) {
        AppendExtra(text, len, MSG_WHOLE_MAX, extra);
    }
    return ShowBox(owner, id, text, captionId, MB_OK | icon);
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API int WINAPI ErrorMessageByStrFnV(HWND owner, char *text, const char *extra)
try {
    ULONG_PTR x = (ULONG_PTR)extra;
    if (text && x != 0) {
        /* The appended part goes into the caller's own text. */
        char part[MSG_WHOLE_MAX + 1];
        if (x <= 0xFFFF) FormatLineNumber((unsigned)x + 1, part, sizeof part);
        else UtilCopyText(part, sizeof part, extra);
        strcat(text, "\n\n");
        strcat(text, part);
    }
    return ShowBox(owner, 0, text ? text : "", MSG_CAPTION_TEXT_WARNING, MB_OK | MB_ICONEXCLAMATION);
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API int WINAPI ConfirmMessageFnSW(HWND owner, UINT id, const char *extra, int withCancel)
try {
    char text[MSG_WHOLE_MAX + 1];
    UtilLoadText(id, text, MSG_TEXT_MAX + 1);
    size_t len = CutLength(text, 339);
    text[len] = '\0';
    if (extra) AppendExtra(text, len, 339, extra);
    return ShowBox(owner, id, text, MSG_CAPTION_CONFIRM,
                   MB_ICONQUESTION | (withCancel ? MB_YESNOCANCEL : MB_YESNO));
} catch (...) {
    return ExportFailed<int>(withCancel ? IDCANCEL : IDNO);
}

static size_t SystemMessage(DWORD code, char *out, size_t size)
{
    out[0] = '\0';
    char *msg = NULL;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             (LPSTR)&msg, 0, NULL);
    if (n && msg) {
        size_t len = CutLength(msg, size - 1);
        memcpy(out, msg, len);
        out[len] = '\0';
    }
    if (msg) LocalFree(msg);
    return strlen(out);
}

TQLIB_API int WINAPI ShowLastErrorFnV(HWND owner, DWORD systemErrorCode, const char *extra)
try {
    char text[MSG_WHOLE_MAX + 1];
    size_t len = SystemMessage(systemErrorCode, text, 336 + 1);
    if (extra) AppendExtra(text, len, 339, extra);
    return ShowBox(owner, systemErrorCode, text, MSG_CAPTION_WARNING, MB_OK | MB_ICONEXCLAMATION);
} catch (...) {
    return ExportFailed<int>(0);
}

TQLIB_API char *WINAPI GetErrorMessageFnPUB(UINT id, char *buf)
try {
    if (buf) UtilLoadText(id, buf, 128);
    return buf;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API char *WINAPI GetLastErrorFnPUB(DWORD systemErrorCode, char *buf)
try {
    if (buf) SystemMessage(systemErrorCode, buf, 80);
    return buf;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

/* ---- the three-way question (TqLib) ---- */

#if !defined(UTIL_ZSLIB)
/* A message whose handling failed is left to the dialog's default handling. */
static INT_PTR CALLBACK SelectDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
try {
    SelectMessageSt *rec = (SelectMessageSt *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        rec = (SelectMessageSt *)lp;
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)rec);
        MessageBeep(MB_ICONHAND);
        SetDlgItemTextA(dlg, IDC_SELECT_TEXT, rec->szText);
        if (rec->wMessageId == MSG_SELECT_QUESTION) {
            char second[MSG_TEXT_MAX + 1];
            UtilLoadText(MSG_SELECT_SECOND_TEXT, second, sizeof second);
            SetDlgItemTextA(dlg, IDC_SELECT_SECOND, second);
        } else {
            ShowWindow(GetDlgItem(dlg, IDC_SELECT_SECOND), SW_HIDE);
        }
        SetWindowTextA(dlg, rec->szCaption);
        CenterDialogFnV(dlg, rec->hOwner);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK: rec->nAnswer = 1; EndDialog(dlg, 1); return TRUE;
        case IDC_SELECT_SECOND_BUTTON: rec->nAnswer = 2; EndDialog(dlg, 1); return TRUE;
        case IDCANCEL: rec->nAnswer = 3; EndDialog(dlg, 0); return TRUE;
        }
        break;
    }
    return FALSE;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API int WINAPI SelectMessageFnV(HWND owner, SelectMessageSt *rec)
try {
    if (!rec) return 0;
    char text[sizeof rec->szText];
    UtilLoadText(rec->wMessageId, text, sizeof text);
    if (rec->szText[0]) {
        size_t len = strlen(text);
        if (len + 1 < sizeof text) {
            text[len++] = '\n';
            text[len] = '\0';
            UtilCopyText(text + len, sizeof text - len, rec->szText);
        }
    }
    UtilCopyText(rec->szText, sizeof rec->szText, text);
    UtilLoadText(MSG_CAPTION_WARNING, rec->szCaption, sizeof rec->szCaption);
    return (int)DialogBoxParamA(g_UtilFrame.hResource, "DIALOG_CONFIRMSELT", owner, SelectDlgProc,
                                (LPARAM)rec);
} catch (...) {
    return ExportFailed<int>(0);
}

/* The ODBC library is bound on first use: it is a library of its own that a
 * host may not ship, and it must not be loaded with the utility library. The
 * labeller side loads it under its own name, and the text is kept by the
 * copy the host uses. */
#if defined(UTIL_QVLIB)
#define UTIL_ODBC_DLL_NAME "QvZoODBC.dll"
#else
#define UTIL_ODBC_DLL_NAME "TqZoODBC.dll"
#endif
TQLIB_API BOOL WINAPI ShowODBCErrorFnBL(void)
try {
    typedef char *(WINAPI * GetOdbcErrorFn)(char *);
    static GetOdbcErrorFn getError;
    if (!getError) {
        HMODULE odbc = LoadLibraryA(UTIL_ODBC_DLL_NAME);
        if (odbc) getError = (GetOdbcErrorFn)(void *)GetProcAddress(odbc, "QvGetOdbcError");
        if (!getError) return FALSE;
    }
    char text[256] = "";
    getError(text);
    text[sizeof text - 1] = '\0';
    if (!text[0]) return FALSE;
    ErrorMessageFnV(UtilFocusOwner(), MSG_ODBC_ERROR, text);
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#endif

/* ---- wait dialog and cursor ---- */

/* The one wait dialog of the process; only a thread with a message loop
 * (never one whose messages go to a sink) opens and closes it. */
static HWND s_waitDialog;

static INT_PTR CALLBACK WaitDlgProc(HWND, UINT msg, WPARAM, LPARAM)
try {
    return msg == WM_INITDIALOG;
} catch (...) {
    return ExportFailed<INT_PTR>(FALSE);
}

TQLIB_API HWND WINAPI ShowWaitMessageFnH(HWND owner, const char *text)
try {
    void *context = NULL;
    if (ThreadSink(&context)) return NULL;
    if (!text) {
        if (s_waitDialog) {
            DestroyWindow(s_waitDialog);
            s_waitDialog = NULL;
        }
        return NULL;
    }
    if (s_waitDialog) return NULL;
    HWND dlg = CreateDialogParamA(g_UtilFrame.hResource, "DIALOG_WAIT", owner, WaitDlgProc, 0);
    if (!dlg) return NULL;
#if defined(UTIL_ZSLIB)
    LoadDialogItemsFnV("DIALOG_WAIT", dlg);
#endif
    CenterDialogFnV(dlg, owner);
    SetDlgItemTextA(dlg, IDC_WAIT_TEXT, text);
    ShowWindow(dlg, SW_SHOW);
    SetFocus(dlg);
    UpdateWindow(dlg);
    s_waitDialog = dlg;
    return dlg;
} catch (...) {
    return ExportFailed<HWND>(NULL);
}

/* The nesting is counted per thread: the cursor is the calling thread's
 * own, and threads never undo each other's levels. */
TQLIB_API int WINAPI SetWaitCursorFnV(int on)
try {
    UtilThreadSt *t = UtilThreadState(on != 0);
    if (!t) return 0;
    if (on) {
        if (++t->nCursorLevel == 1) {
            t->hSavedCursor = SetCursor(LoadCursor(NULL, IDC_WAIT));
            ShowCursor(TRUE);
        }
        return t->nCursorLevel;
    }
    if (t->nCursorLevel == 0) return 0;
    if (--t->nCursorLevel == 0) {
        SetCursor(t->hSavedCursor);
        ShowCursor(FALSE);
    }
    return t->nCursorLevel;
} catch (...) {
    return ExportFailed<int>(0);
}
