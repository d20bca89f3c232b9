/* ZoServer: the printer server program. One instance per machine (unless
 * [System Data] MultiServers is set); a second start brings the running one
 * to the front instead. */
#include "ui/shell.h"
#include "net/tqserver.h"
#include "threadlog.h"
#include "msgids.h"
#include "mainids.h"
#include "tqlib.h"
#include <commctrl.h>
#include <stdio.h>

/* The first instance's main window, by either of its titles (both built from
 * the same strings here), or by the plain program name. */
static void BringFirstInstanceForward(void)
{
    HWND other = FindWindowA(NULL, Shell.szRunningTitle);
    if (!other) other = FindWindowA(NULL, Shell.szStoppedTitle);
    if (!other) other = FindWindowA(NULL, SHELL_WINDOW_NAME);
    if (!other) return;
    WINDOWPLACEMENT wp;
    wp.length = sizeof wp;
    if (GetWindowPlacement(other, &wp) && (wp.showCmd == SW_SHOWMINIMIZED || wp.showCmd == SW_MINIMIZE))
        ShowWindow(other, SW_SHOWNORMAL);
    SetForegroundWindow(other);
}

/* What WinMain took, given back in reverse order. */
static void ReleaseProcess(HANDLE mutex)
{
    CloseInfoWindow();
    if (Shell.hAccel) DestroyAcceleratorTable(Shell.hAccel);
    Shell.hAccel = NULL;
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    if (SessionTlsIndex != TLS_OUT_OF_INDEXES) TlsFree(SessionTlsIndex);
    SessionTlsIndex = TLS_OUT_OF_INDEXES;
    FreeProcessInfo(&Shell.info);
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_RECORD, 0);
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_INDEX, 0);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show)
{
    ThreadLogCtrlFnBL(0, THREADLOG_ALLOC_INDEX, 0);
    ThreadLogCtrlFnBL(0, THREADLOG_CREATE_RECORD, 0);
    FillProcessInfo(&Shell.info, GetLibResInstance());
    SessionTlsIndex = TlsAlloc();
    LocateIniFile(&Shell.info, SHELL_INI_NAME);
    LoadWindowTitles();
    WritePrivateProfileStringA("System Data", "ExtDataPolling", "1", ZOLGetIniFileName());

    HANDLE mutex = NULL;
    if (GetPrivateProfileIntA("System Data", "MultiServers", 0, ZOLGetIniFileName()) == 0) {
        mutex = CreateMutexA(NULL, TRUE, SHELL_MUTEX_NAME);
        if (!mutex) {
            ReleaseProcess(NULL);
            return 0;
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            BringFirstInstanceForward();
            ReleaseProcess(NULL);
            return 0;
        }
    }

    Shell.hAccel = LoadAcceleratorsA(Shell.info.hResource, MAKEINTRESOURCEA(IDA_ZOSERVER));
    Shell.uUpdateUiMsg = RegisterWindowMessageA(TQS_UPDATE_UI_MESSAGE_NAME);

    /* The panel's progress bars and the settings dialog's spin buttons. */
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);

    HWND dlg = CreateDialogParamA(Shell.info.hResource, SHELL_MAIN_TEMPLATE, NULL, ZoServerMainDlgProc, 0);
    if (!dlg) {
        char text[512];
        LoadStringFnI(ZS_MSG_NO_MAIN_WINDOW, text, sizeof text);
        MessageBoxA(NULL, text, NULL, MB_OK);
        ReleaseProcess(mutex);
        return 0;
    }

    if (!Shell.bQuit) {
        ShowInfoWindowFnV();
        ShowWindow(dlg, show);
    }

    MSG msg;
    while (!Shell.bQuit && GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (Shell.hAccel && Shell.hMainWnd && TranslateAcceleratorA(Shell.hMainWnd, Shell.hAccel, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    ReleaseProcess(mutex);
    return 0;
}
