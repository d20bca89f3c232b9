/* The ZoServer program: its entry, the start-up splash, the main dialog with
 * the slot panel, the notification-area icon and the shut-down. */
#pragma once
#include <winsock2.h>
#include <windows.h>

#define SHELL_INI_NAME            "ZOLABEL_TQ.INI"
#define SHELL_MUTEX_NAME          "QV_TQSERVER_MUTEX"
#define SHELL_WINDOW_NAME         "TQ SERVER"
#define SHELL_NOTIFYICON_MESSAGE  "TQ SERVER MYWM_NOTIFYICON_STRING"
#define SHELL_SPLASH_CLASS        "ZolabelInfoClass"
#define SHELL_MAIN_TEMPLATE       "DIALOG_ZOSERVER_MAIN"
#define SHELL_MAIN_MENU           "MENU_ZOSERVER_MENU"
#define SHELL_TITLE_SIZE          64    /* titles hold at most 63 characters */
#define SHELL_TIP_MAX             63    /* characters of the notification-area tip */
#define SHELL_TOOL_COMMAND_SIZE   4096

/* Notification-area actions of NotifyIcon. */
#define SHELL_ICON_ADD            NIM_ADD
#define SHELL_ICON_DELETE         NIM_DELETE

/* Modes of SetPanelLayout. */
#define PANEL_COMPACT             0
#define PANEL_TOGGLE              2
#define PANEL_REAPPLY             3
#define PANEL_EXPANDED            1

/* [System Data] SysFlag bit that suppresses the splash. */
#define SYSFLAG_NO_SPLASH         0x40000000

struct ProcessInfoSt {
    HINSTANCE hResource;
    DWORD  dwProcessId;
    HANDLE hProcess;
    DWORD  dwMainThreadId;
    HANDLE hMainThread;
    char  *pszProgramPath;    /* the program path of the command line */
    char  *pszIniPath;        /* the settings file that LocateIniFile found */
};

struct ShellSt {
    HWND   hMainWnd;
    HACCEL hAccel;
    volatile BOOL bQuit;      /* set by WM_DESTROY: the message loop ends */
    UINT   uUpdateUiMsg;      /* WM_TQS_UPDATAE_UI */
    UINT   uNotifyIconMsg;    /* MYWM_NOTIFYICON */
    char   szRunningTitle[SHELL_TITLE_SIZE];
    char   szStoppedTitle[SHELL_TITLE_SIZE];
    BOOL   bPolling;          /* drop-folder import on */
    BOOL   bPollTimer;        /* the import timer is set */
    BOOL   bExpanded;         /* panel layout */
    BOOL   bIconShown;        /* the notification-area icon is there */
    BOOL   bWinsock;          /* WSAStartup succeeded */
    HFONT  hLangFont;         /* the language layer's font (not ours to delete) */
    ProcessInfoSt info;
};

extern ShellSt Shell;

INT_PTR CALLBACK ZoServerMainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
void ShowInfoWindowFnV(void);
LRESULT CALLBACK InfoWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
/* Closes the splash early (the program ends before its timer). */
void CloseInfoWindow(void);

/* Looks for the settings file in the current folder, the program's folder
 * and the Windows folder, and creates it empty in the Windows folder when it
 * is nowhere; the path is kept in the record. */
const char *LocateIniFile(ProcessInfoSt *info, const char *name);
/* Fills the record of the process; FreeProcessInfo releases its strings. */
void FillProcessInfo(ProcessInfoSt *info, HINSTANCE resource);
void FreeProcessInfo(ProcessInfoSt *info);
void LoadWindowTitles(void);
int InitMainWindow(HWND dlg);
void ShutDownServer(HWND dlg);
/* Stops the push worker and the registration daemon (waiting up to
 * helperWaitMs for the worker), then the server. TRUE when both helpers
 * have ended; one still at work keeps the session array it holds. */
BOOL StopServerAndHelpers(DWORD helperWaitMs);
BOOL NotifyIcon(HWND wnd, DWORD action, UINT id, HICON icon, const char *tip);
int ShowSlotRows(void);
int SetPanelLayout(int mode);

/* Small routines of the shell. */

/* The last occurrence of ch in text (never a trail byte of a double-byte
 * character), or NULL. */
char *FindLastChar(const char *text, char ch);
/* 1 when the name is found; its find data go to fd when fd is not NULL. */
int FileExists(const char *name, WIN32_FIND_DATAA *fd);
/* The program's folder without its trailing backslash; 0 when it does not
 * fit. */
UINT GetProgramFolder(char *out, UINT size);
/* The string id of the resource library in buf (size bytes) or, with buf
 * NULL, in a buffer of 1024 bytes that the next such call overwrites. */
char *LoadResString(HINSTANCE instance, UINT id, char *buf, int size);
/* Whether the path (the current folder for a relative path) lies on a local
 * fixed drive; UNC paths and URLs never do. */
bool IsLocalFixedPath(const char *path);
/* A dialog procedure for windows that only show something: WM_CLOSE
 * destroys the window, commands 1 to 3 end it. */
INT_PTR CALLBACK CloseOnlyDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
/* Copies text into out of size bytes, cut to at most max characters
 * without splitting a double-byte character. */
void CopyTextCut(char *out, size_t size, const char *text, size_t max);
