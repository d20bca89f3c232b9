/* The main dialog of ZoServer: the slot panel, the start/stop button, the
 * menu commands, the drop-folder timer, the notification-area icon and the
 * shut-down. */
#include "ui/shell.h"
#include "ui/settingsdlg.h"
#include "ui/status.h"
#include "net/push.h"
#include "net/tmdaemon.h"
#include "dropfolder.h"
#include "settings.h"
#include "threadlog.h"
#include "msgids.h"
#include "mainids.h"
#include "pathsep.h"
#include "tqlib.h"
#include <commctrl.h>
#include <shellapi.h>
#include <initializer_list>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PROGRESS_TEXT_COLOUR   0x4041FF
#define PROGRESS_BACK_COLOUR   0x20E1E1
#define LAYOUT_WINDOW_MARGIN   30     /* pixels below the last row, expanded */
#define LAYOUT_FRAME_MARGIN    20     /* pixels of the panel frame below it */
// This delay applies only to the first drop-folder pass after polling is switched on. Later passes
// wait the interval from the settings.
#define FIRST_POLL_DELAY_MS    2000
// These are positions of submenus in the main menu bar, not command ids.
#define MENU_FIRST             0      /* server commands; also the icon's pop-up */
#define MENU_LANGUAGE          3
/* Posted when the window cannot start: it is destroyed once its creation is
 * over, which ends the program. */
#define WM_SHELL_INIT_FAILED   (WM_APP + 1)

// Shared by every handler in this file: the main window handle, the two titles, the polling and
// icon flags, the registered message ids and the process record.
ShellSt Shell;

/* A drop-folder pass may show message boxes; closing the window from one
 * of them waits until the pass is over. */
static bool s_inPollPass;
static bool s_closeAfterPass;

/* ---- process record and settings file ---- */

static char *CopyString(const char *text)
{
    // text must not be null. A failed allocation returns null.
    size_t n = strlen(text) + 1;
    char *copy = (char *)malloc(n);
    if (copy) memcpy(copy, text, n);
    return copy;
}

static bool JoinPath(char *out, size_t size, const char *folder, const char *name)
{
    // Fails when snprintf reports an error or the joined text would not fit. With size 10, a
    // 10-character result gives m = 10, which is not below size, so it fails.
    int m = snprintf(out, size, "%s%s%s", folder, PathJoinSeparator(folder), name);
    return m > 0 && (size_t)m < size;
}

void FillProcessInfo(ProcessInfoSt *info, HINSTANCE resource)
{
    // Zeroing first leaves both string pointers null, which FreeProcessInfo relies on.
    memset(info, 0, sizeof *info);
    info->hResource = resource;
    info->dwProcessId = GetCurrentProcessId();
    // These are pseudo handles that refer to the calling process and thread. FreeProcessInfo does
    // not close them.
    info->hProcess = GetCurrentProcess();
    info->dwMainThreadId = GetCurrentThreadId();
    info->hMainThread = GetCurrentThread();
    /* The program path is the quoted part of the command line; a line that
     * does not start with one names the program by the module's own path. */
    const char *line = GetCommandLineA();
    const char *open = line ? strchr(line, '"') : NULL;
    const char *close = open ? strchr(open + 1, '"') : NULL;
    char path[MAX_PATH + 1] = "";
    // For a line such as "C:\x\zo.exe" -a, the text between the first two quotes, C:\x\zo.exe,
    // becomes the path. A quoted part too long for the buffer falls back to the module path.
    if (open && close && (size_t)(close - open - 1) < sizeof path) {
        memcpy(path, open + 1, (size_t)(close - open - 1));
        path[close - open - 1] = '\0';
    } else {
        DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
        // A failed call returns 0, and a truncated one returns MAX_PATH. Both leave an empty path.
        path[n < MAX_PATH ? n : 0] = '\0';
    }
    info->pszProgramPath = CopyString(path);
}

void FreeProcessInfo(ProcessInfoSt *info)
{
    free(info->pszProgramPath);
    free(info->pszIniPath);
    info->pszProgramPath = NULL;
    info->pszIniPath = NULL;
}

const char *LocateIniFile(ProcessInfoSt *info, const char *name)
{
    char folder[MAX_PATH], path[MAX_PATH + 32];
    path[0] = '\0';
    bool found = false;
    // The search order is the current directory, then the program folder, then the Windows
    // directory. The first folder where the file exists wins.
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n && n < sizeof folder && JoinPath(path, sizeof path, folder, name)) found = FileExists(path, NULL) != 0;
    if (!found && GetProgramFolder(folder, sizeof folder) && JoinPath(path, sizeof path, folder, name))
        found = FileExists(path, NULL) != 0;
    if (!found) {
        n = GetWindowsDirectoryA(folder, sizeof folder);
        if (n && n < sizeof folder && JoinPath(path, sizeof path, folder, name)) {
            if (!FileExists(path, NULL)) {
                // When no copy is found anywhere, an empty file is created in the Windows
                // directory so later settings writes have a target.
                HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            }
        } else {
            // With no usable Windows directory, an empty path is returned.
            path[0] = '\0';
        }
    }
    // Each call frees the string that the previous call returned, so no caller may keep that older
    // pointer. A failed copy returns null.
    free(info->pszIniPath);
    info->pszIniPath = CopyString(path);
    return info->pszIniPath;
}

static const char *Ini()
{
    return ZOLGetIniFileName();
}

static char *Text(UINT id, char *buf, int size)
{
    LoadStringFnI(id, buf, size);
    return buf;
}

void LoadWindowTitles(void)
{
    char product[512], state[512], title[1100];
    Text(ZS_STR_PRODUCT, product, sizeof product);
    // Each title is the product name followed by the state text. The 1100-byte buffer holds both
    // 512-byte parts before the result is cut to SHELL_TITLE_SIZE - 1.
    snprintf(title, sizeof title, "%s%s", product, Text(ZS_STR_TITLE_RUNNING, state, sizeof state));
    CopyTextCut(Shell.szRunningTitle, sizeof Shell.szRunningTitle, title, SHELL_TITLE_SIZE - 1);
    snprintf(title, sizeof title, "%s%s", product, Text(ZS_STR_TITLE_STOPPED, state, sizeof state));
    CopyTextCut(Shell.szStoppedTitle, sizeof Shell.szStoppedTitle, title, SHELL_TITLE_SIZE - 1);
}

/* ---- menus and controls ---- */

static void EnableCommand(HWND dlg, UINT id, bool on)
{
    HMENU menu = GetMenu(dlg);
    if (menu) EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

static void SetItemText(HWND dlg, int id, UINT textId)
{
    char text[512];
    SetDlgItemTextA(dlg, id, Text(textId, text, sizeof text));
}

static DWORD PanelSlotCount(void)
{
    // The slot count is clamped to 1..SERVER_SLOT_MAX, so 0 gives 1, and a value above the maximum
    // gives SERVER_SLOT_MAX.
    DWORD n = ServerSettings.dwSlotCount;
    if (n < 1) n = 1;
    if (n > SERVER_SLOT_MAX) n = SERVER_SLOT_MAX;
    return n;
}

static void ShowItem(HWND dlg, int id, bool show)
{
    HWND item = GetDlgItem(dlg, id);
    if (item) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

int ShowSlotRows(void)
{
    HWND dlg = Shell.hMainWnd;
    // Returns 0 and changes nothing when no machine table is loaded, otherwise 1.
    if (!ServerSettings.pMachines) return 0;
    DWORD count = ServerSettings.dwSlotCount;
    SetDlgItemInt(dlg, IDC_MAIN_SLOT_COUNT, count, FALSE);
    for (DWORD slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        bool show = slot < count;
        /* The whole row goes: a row below the count would otherwise peek
         * out under the last one. */
        for (int base : {IDC_SLOT_FRAME_BASE, IDC_SLOT_ICON_BASE, IDC_SLOT_PUSH_BASE,
                         IDC_SLOT_WORD_BASE, IDC_SLOT_RESULT_BASE})
            ShowItem(dlg, base + (int)slot, show);
        // A visible row's progress bar keeps its current visibility. Only rows past the count
        // force it hidden.
        if (!show) ShowItem(dlg, IDC_SLOT_PROGRESS_BASE + (int)slot, false);
    }
    return 1;
}

int SetPanelLayout(int mode)
{
    HWND dlg = Shell.hMainWnd;
    // PANEL_COMPACT shrinks, PANEL_TOGGLE flips the current layout and PANEL_REAPPLY keeps it. Any
    // other value expands.
    bool expanded = mode == PANEL_COMPACT ? false
                    : mode == PANEL_TOGGLE ? !Shell.bExpanded
                    : mode == PANEL_REAPPLY ? Shell.bExpanded != FALSE
                                            : true;
    RECT wr;
    GetWindowRect(dlg, &wr);
    if (expanded) {
        RECT row, frame;
        // This finds the frame of the last visible row: with 4 slots it is IDC_SLOT_FRAME_BASE +
        // 3.
        HWND last = GetDlgItem(dlg, IDC_SLOT_FRAME_BASE - 1 + (int)PanelSlotCount());
        HWND panel = GetDlgItem(dlg, IDC_MAIN_PANEL_FRAME);
        if (last && GetWindowRect(last, &row)) {
            // The window keeps its width, and its bottom moves to 30 pixels below that row, in
            // screen coordinates.
            SetWindowPos(dlg, NULL, 0, 0, wr.right - wr.left, row.bottom + LAYOUT_WINDOW_MARGIN - wr.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (panel && GetWindowRect(panel, &frame)) {
                // Both rectangles are converted to dialog client coordinates. The panel then keeps
                // its top and width and ends 20 pixels below the last row.
                MapWindowPoints(NULL, dlg, (POINT *)&frame, 2);
                POINT bottom = {0, row.bottom + LAYOUT_FRAME_MARGIN};
                ScreenToClient(dlg, &bottom);
                SetWindowPos(panel, NULL, 0, 0, frame.right - frame.left, bottom.y - frame.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        SetItemText(dlg, IDC_MAIN_LAYOUT, ZS_STR_LAYOUT_EXPANDED);
    } else {
        RECT frame;
        HWND compact = GetDlgItem(dlg, IDC_MAIN_COMPACT_FRAME);
        // The window is resized so its right and bottom edges meet those of the compact frame,
        // keeping its top-left corner.
        if (compact && GetWindowRect(compact, &frame))
            SetWindowPos(dlg, NULL, 0, 0, frame.right - wr.left, frame.bottom - wr.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetItemText(dlg, IDC_MAIN_LAYOUT, ZS_STR_LAYOUT_COMPACT);
    }
    Shell.bExpanded = expanded;
    return 1;
}

static void SetSlotStatus(HWND dlg, UINT slot, int status)
{
    // The session record changes only for a slot that exists. The icon and the push button are
    // updated for any slot.
    if (TqServer.pSessions && slot < TqServer.dwSlotCount)
        TqServer.pSessions[slot].byStatus = (BYTE)status;
    SetMachineStatusIcon(dlg, slot, status);
    // Pushing is possible only to a slot that is online.
    EnableWindow(GetDlgItem(dlg, IDC_SLOT_PUSH_BASE + (int)slot), status == SLOT_STATUS_ONLINE);
}

static void PollSlot(HWND dlg, UINT slot)
{
    // The slot's status comes from a "STAT" request sent through SSC, with the reply mapped by
    // SlotStatusOfPoll.
    SetSlotStatus(dlg, slot, SlotStatusOfPoll(SSC(slot, "STAT", NULL, 0)));
}

/* Every icon to unknown and every push button off. */
static void ResetSlotRows(HWND dlg, DWORD count)
{
    for (DWORD slot = 0; slot < count; slot++) {
        SetMachineStatusIcon(dlg, slot, SLOT_STATUS_UNKNOWN);
        EnableWindow(GetDlgItem(dlg, IDC_SLOT_PUSH_BASE + (int)slot), FALSE);
    }
    EnableWindow(GetDlgItem(dlg, IDC_MAIN_PUSH_ALL), FALSE);
}

static void ShowServerState(HWND dlg, bool running)
{
    SetWindowTextA(dlg, running ? Shell.szRunningTitle : Shell.szStoppedTitle);
    SetItemText(dlg, IDC_MAIN_START_STOP, running ? ZS_STR_BUTTON_RUNNING : ZS_STR_BUTTON_STOPPED);
    CheckDlgButton(dlg, IDC_MAIN_START_STOP, running ? BST_CHECKED : BST_UNCHECKED);
    EnableCommand(dlg, IDM_SETTINGS, !running);
    EnableCommand(dlg, IDM_SERVER_START, !running);
    EnableCommand(dlg, IDM_SERVER_STOP, running);
}

static bool AnySlotAcceptsRegistration(void)
{
    // Returns false when no machine table is loaded.
    if (!ServerSettings.pMachines) return false;
    for (DWORD i = 0; i < ServerSettings.dwSlotCount; i++)
        if (ServerSettings.pMachines[i].dwFlag & MACHINE_FLAG_REGISTRATION) return true;
    return false;
}

BOOL StopServerAndHelpers(DWORD helperWaitMs)
{
    /* The push worker and the daemon write into the session array and read
     * the settings' printer table. Each holds the array while it runs, so
     * the server's stop never frees it under them; the wait lets them end
     * first, as it covers their longest exchange. */
    BOOL pushEnded = StopSSFP(helperWaitMs);
    StopTMDaemon(&TmDaemon);
    // The stop counts as finished only when the push worker stopped in time and the daemon's
    // thread handle has been cleared.
    BOOL ended = pushEnded && !TmDaemon.hThread;
    if (!ended) TqsLog("The push or the registration is still at work after the stop.\r\n");
    // The server stops last, after both helpers were asked to end, whether they did or not.
    StopTqServer();
    return ended;
}

static void StartStopServer(HWND dlg)
{
    SetWaitCursorFnV(1);
    if (IsTqServerRunning()) {
        ResetSlotRows(dlg, TqServer.dwSlotCount);
        StopServerAndHelpers(PushStopWaitMs());
        ShowRunningSessions(dlg);
        ShowServerState(dlg, false);
    } else if (!StartTqServer(&ServerSettings, dlg, Shell.uUpdateUiMsg)) {
        CheckDlgButton(dlg, IDC_MAIN_START_STOP, BST_UNCHECKED);
    } else {
        ShowServerState(dlg, true);
        // The registration daemon starts only when at least one slot has the registration flag.
        if (AnySlotAcceptsRegistration()) StartTMDaemon(dlg, 0);
        DWORD count = TqServer.dwSlotCount;
        ResetSlotRows(dlg, count);
        // Every slot is first reset to unknown and then polled once, so each icon and push button
        // reflects a fresh status.
        for (DWORD slot = 0; slot < count; slot++) PollSlot(dlg, slot);
        EnableWindow(GetDlgItem(dlg, IDC_MAIN_PUSH_ALL), TRUE);
    }
    SetWaitCursorFnV(0);
}

static void SetPolling(HWND dlg, bool on)
{
    Shell.bPolling = on;
    if (on) {
        // The first pass comes 2 seconds after switching on. bPollTimer records whether SetTimer
        // succeeded.
        Shell.bPollTimer = SetTimer(dlg, IDT_POLLING, FIRST_POLL_DELAY_MS, NULL) != 0;
    } else {
        KillTimer(dlg, IDT_POLLING);
        Shell.bPollTimer = FALSE;
    }
    EnableCommand(dlg, IDM_POLLING_ON, !on);
    EnableCommand(dlg, IDM_POLLING_OFF, on);
}

static void RunPolling(HWND dlg)
{
    // The timer is killed before the pass so its WM_TIMER cannot start a second pass while a
    // message box from this one runs a message loop.
    KillTimer(dlg, IDT_POLLING);
    Shell.bPollTimer = FALSE;
    s_inPollPass = true;
    PollExtData();
    s_inPollPass = false;
    if (s_closeAfterPass) {
        DestroyWindow(dlg);
        return;
    }
    /* The import may have shown messages meanwhile; switching the import
     * off then must not be undone here. */
    if (!Shell.bPolling) return;
    // The interval is in seconds, with 0 treated as 1. A setting of 30 gives a 30000 ms timer.
    DWORD seconds = ServerSettings.dwExtDataTime ? ServerSettings.dwExtDataTime : 1;
    Shell.bPollTimer = SetTimer(dlg, IDT_POLLING, seconds * 1000, NULL) != 0;
}

static void StartTool(UINT id)
{
    static const struct {
        UINT id;
        const char *key;
    } kTools[] = {
        {IDM_TOOL_FMT, "Fmt"}, {IDM_TOOL_TQFMT, "TqFmt"},       {IDM_TOOL_DBS, "Dbs"},
        {IDM_TOOL_IMG, "Img"}, {IDM_TOOL_FONTCONV, "FONTCONV"}, {IDM_TOOL_HST, "Hst"},
        {IDM_TOOL_BTH, "Bth"},
    };
    // Every unmatched command id reaches here, and an id that is not in the table does nothing.
    for (auto &t : kTools) {
        if (t.id != id) continue;
        char *command = (char *)malloc(SHELL_TOOL_COMMAND_SIZE);
        if (!command) return;
        GetPrivateProfileStringA("Tool Path", t.key, "", command, SHELL_TOOL_COMMAND_SIZE, Ini());
        // A missing or empty "Tool Path" entry starts nothing.
        if (command[0]) WinExec(command, SW_SHOW);
        free(command);
        return;
    }
}

static void SwitchLanguage(HWND dlg, UINT index)
{
    HMENU menu = GetMenu(dlg);
    SwitchLanguageFnV(menu ? GetSubMenu(menu, MENU_LANGUAGE) : NULL, (WORD)index);
    Shell.hLangFont = GetLangFontFnH();
    // Reloading the menu and the dialog texts resets the labels, so the titles, the start/stop
    // state, the slot count, the sessions and the layout label are all set again below.
    LoadMenuItemsExFnV(Shell.info.hResource, dlg, SHELL_MAIN_MENU);
    LoadDialogItemsExFnV(SHELL_MAIN_TEMPLATE, dlg, 1);
    LoadWindowTitles();
    ShowServerState(dlg, IsTqServerRunning() != FALSE);
    if (IsTqServerRunning() && TqServer.pSessions)
        UpdateMachineStatus(TqServer.pSessions, 28, TqServer.dwSlotCount);
    SetDlgItemInt(dlg, IDC_MAIN_SLOT_COUNT, ServerSettings.dwSlotCount, FALSE);
    ShowRunningSessions(dlg);
    // PANEL_REAPPLY keeps the current size and rewrites the layout button's label in the new
    // language.
    SetPanelLayout(PANEL_REAPPLY);
}

/* ---- notification-area icon ---- */

BOOL NotifyIcon(HWND wnd, DWORD action, UINT id, HICON icon, const char *tip)
{
    NOTIFYICONDATAA nid;
    memset(&nid, 0, sizeof nid);
    nid.cbSize = sizeof nid;
    nid.hWnd = wnd;
    nid.uID = id;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = Shell.uNotifyIconMsg;
    nid.hIcon = icon;
    CopyTextCut(nid.szTip, sizeof nid.szTip, tip, SHELL_TIP_MAX);
    BOOL r = Shell_NotifyIconA(action, &nid);
    // The icon handle is destroyed once the shell has it, so a caller must not use the icon after
    // this call. The tip is cut to SHELL_TIP_MAX.
    if (icon) DestroyIcon(icon);
    return r;
}

static BOOL MinimiseToIcon(HWND dlg)
{
    HICON icon = (HICON)LoadImageA(Shell.info.hResource, MAKEINTRESOURCEA(IDI_ZOSERVER), IMAGE_ICON,
                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0);
    // A failed load is only logged, and the icon is added with a null handle anyway.
    if (!icon) TqsLogError("LoadIcon(IDI_ZOSERVER)");
    char tip[512];
    // If the icon cannot be added, the window stays visible and WM_SIZE answers -1.
    if (!NotifyIcon(dlg, SHELL_ICON_ADD, IDI_ZOSERVER, icon, Text(ZS_STR_PRODUCT, tip, sizeof tip)))
        return FALSE;
    Shell.bIconShown = TRUE;
    ShowWindow(dlg, SW_HIDE);
    return TRUE;
}

static void RemoveIcon(HWND dlg)
{
    NotifyIcon(dlg, SHELL_ICON_DELETE, IDI_ZOSERVER, NULL, NULL);
    Shell.bIconShown = FALSE;
}

static void IconMenu(HWND dlg)
{
    HMENU menu = GetMenu(dlg);
    // The pop-up is the first submenu of the main menu. Its four server and polling items are
    // enabled here from the current state, not from the menu bar.
    HMENU popup = menu ? GetSubMenu(menu, MENU_FIRST) : NULL;
    if (!popup) return;
    bool running = IsTqServerRunning() != FALSE;
    EnableMenuItem(popup, IDM_SERVER_START, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(popup, IDM_SERVER_STOP, MF_BYCOMMAND | (running ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, IDM_POLLING_ON, MF_BYCOMMAND | (Shell.bPolling ? MF_GRAYED : MF_ENABLED));
    EnableMenuItem(popup, IDM_POLLING_OFF, MF_BYCOMMAND | (Shell.bPolling ? MF_ENABLED : MF_GRAYED));
    POINT at;
    GetCursorPos(&at);
    /* A pop-up of a hidden window closes only when that window is in front. */
    SetForegroundWindow(dlg);
    TrackPopupMenu(popup, TPM_RIGHTALIGN, at.x, at.y, 0, dlg, NULL);
    // Posting a message right after the menu closes is the usual companion to the foreground
    // switch for notification-area menus.
    PostMessageA(dlg, WM_NULL, 0, 0);
}

static void OnNotifyIcon(HWND dlg, LPARAM lp)
{
    // lp carries the mouse message of the icon. A double-click restores the window and removes the
    // icon, and a right press opens the menu.
    if (lp == WM_LBUTTONDBLCLK) {
        RemoveIcon(dlg);
        ShowWindow(dlg, SW_SHOWNORMAL);
        SetForegroundWindow(dlg);
    } else if (lp == WM_RBUTTONDOWN) {
        IconMenu(dlg);
    }
}

/* ---- start and end ---- */

int InitMainWindow(HWND dlg)
{
    WSADATA wsa;
    // bWinsock is set only after a successful start, so ShutDownServer cleans up Winsock only when
    // it was started.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 0;
    Shell.bWinsock = TRUE;
    Shell.uNotifyIconMsg = RegisterWindowMessageA(SHELL_NOTIFYICON_MESSAGE);
    SetWaitCursorFnV(1);
    SetClassLongPtrA(dlg, GCLP_HICON,
                     (LONG_PTR)LoadIconA(Shell.info.hResource, MAKEINTRESOURCEA(IDI_ZOSERVER)));
    // Without settings, the window cannot run. The wait cursor is reset before returning 0.
    if (!LoadServerSettings(Ini())) {
        SetWaitCursorFnV(0);
        return 0;
    }
    KeepStartupExportsFnV();
    // Starting the server and switching polling on are offered, while stopping either is not.
    EnableCommand(dlg, IDM_SERVER_START, true);
    EnableCommand(dlg, IDM_POLLING_ON, true);
    EnableCommand(dlg, IDM_SERVER_STOP, false);
    EnableCommand(dlg, IDM_POLLING_OFF, false);
    ShowSlotRows();
    SetWaitCursorFnV(0);
    return 1;
}

void ShutDownServer(HWND dlg)
{
    BOOL helpersEnded = StopServerAndHelpers(PushStopWaitMs());
    if (Shell.bIconShown) RemoveIcon(dlg);
    char text[16];
    // The polling state is saved as "0" or "1" under ExtDataPolling, which OnInitDialog reads at
    // the next start to switch polling back on.
    snprintf(text, sizeof text, "%i", Shell.bPolling ? 1 : 0);
    WritePrivateProfileStringA("System Data", "ExtDataPolling", text, Ini());
    /* A helper still at work reads the printer table: the process ends
     * with it allocated. */
    if (helpersEnded) FreeServerSettings(&ServerSettings);
    FreeProcessInfo(&Shell.info);
    if (Shell.bWinsock) WSACleanup();
    Shell.bWinsock = FALSE;
}

static void OnInitDialog(HWND dlg)
{
    // Set first, because ShowSlotRows and SetPanelLayout work on Shell.hMainWnd.
    Shell.hMainWnd = dlg;
    Shell.hLangFont = GetLangFontFnH();
    LoadMenuItemsExFnV(Shell.info.hResource, dlg, SHELL_MAIN_MENU);
    LoadDialogItemsFnV(SHELL_MAIN_TEMPLATE, dlg);
    HMENU menu = GetMenu(dlg);
    if (menu) InitialLangMenuFnV(GetSubMenu(menu, MENU_LANGUAGE));

    if (!InitMainWindow(dlg)) {
        char text[512], caption[512];
        MessageBoxA(dlg, Text(ZS_MSG_INIT_FAILED, text, sizeof text),
                    Text(ZS_STR_INIT_FAILED_CAPTION, caption, sizeof caption), MB_OK | MB_ICONSTOP);
        // The window cannot be destroyed while WM_INITDIALOG is still running, so destruction is
        // posted instead.
        PostMessageA(dlg, WM_SHELL_INIT_FAILED, 0, 0);
        return;
    }

    TqsLogSetFile(g_szMainLogPath);
    // The "Log" setting turns on both the main log and the library log.
    BOOL log = GetPrivateProfileIntA("System Data", "Log", 0, Ini()) != 0;
    TqsLogEnable(log);
    s_enable_log(log, g_szLibLogPath);

    SetPanelLayout(PANEL_COMPACT);
    // At start, the drop folder follows the storage directory of the settings.
    SetStringSlot(&ServerSettings.pszExtDirectory, ServerSettings.pszDirectory);
    Shell.bPolling = FALSE;
    SetWindowTextA(dlg, Shell.szStoppedTitle);
    // These are posted rather than called so they run once the dialog is shown. The server start
    // is queued before switching polling on, so the server starts first.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_MAIN_START_STOP, 0), 0);
    if (GetPrivateProfileIntA("System Data", "ExtDataPolling", 0, Ini()))
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDM_POLLING_ON, 0), 0);
}

static void OnPushDone(HWND dlg)
{
    // Runs when the push worker reports that it is done. The push handle is closed whether the
    // server still runs or not.
    CloseSsfpHandle();
    /* A push stopped together with the server leaves the rows as the stop
     * set them. */
    if (!IsTqServerRunning() || !TqServer.pSessions) return;
    for (DWORD slot = 0; slot < TqServer.dwSlotCount; slot++)
        SetSlotStatus(dlg, slot, TqServer.pSessions[slot].byStatus);
    EnableWindow(GetDlgItem(dlg, IDC_MAIN_PUSH_ALL), TRUE);
}

static void OnPushReport(HWND dlg, WPARAM what, LPARAM slot)
{
    if (what == SSFP_REPORT_STARTED) {
        // A push in progress disables every push button, all SERVER_SLOT_MAX of them. They stay
        // off until OnPushDone re-enables each from its slot's status.
        for (DWORD i = 0; i < SERVER_SLOT_MAX; i++)
            EnableWindow(GetDlgItem(dlg, IDC_SLOT_PUSH_BASE + (int)i), FALSE);
        EnableWindow(GetDlgItem(dlg, IDC_MAIN_PUSH_ALL), FALSE);
    } else if (what == SSFP_REPORT_SLOT && IsTqServerRunning() && TqServer.pSessions &&
               (DWORD)slot < TqServer.dwSlotCount) {
        // A slot report outside the running server's slot range is ignored.
        SetMachineStatusIcon(dlg, (UINT)slot, TqServer.pSessions[slot].byStatus);
    }
}

static void OnCommand(HWND dlg, UINT id, UINT code)
{
    switch (id) {
    // Closing goes through WM_CLOSE so the exit confirmation applies.
    case IDM_CLOSE_BUTTON:
    case IDM_EXIT:
        PostMessageA(dlg, WM_CLOSE, 0, 0);
        return;
    case IDC_MAIN_START_STOP:
    case IDM_SERVER_STOP:
    case IDM_SERVER_START:
        StartStopServer(dlg);
        return;
    case IDC_MAIN_LAYOUT:
        SetPanelLayout(PANEL_TOGGLE);
        return;
    case IDM_POLLING_ON:
        SetPolling(dlg, true);
        return;
    case IDM_POLLING_OFF:
        SetPolling(dlg, false);
        return;
    case IDM_SETTINGS:
        // The general settings cannot be opened while the server runs.
        if (IsTqServerRunning()) return;
        DialogBoxParamA(Shell.info.hResource, "DIALOG_SETTING_G", dlg, GeneralSettingsDlgProc, 0);
        // The slot count may have changed in the dialog, so the rows and the panel size are
        // refreshed.
        ShowSlotRows();
        SetPanelLayout(PANEL_REAPPLY);
        return;
    case IDM_EXTDATA_SETTINGS:
        DialogBoxParamA(Shell.info.hResource, "DIALOG_SETTING_EXTDATA", dlg, ExtDataSettingDlgProc, 0);
        return;
    case IDM_TEXT_FORMAT:
        SetTextSeparaterFnV(dlg);
        return;
    case IDM_HELP:
    case IDM_HELP_KEY:
        if (g_szHelpPath[0]) WinHelpA(dlg, g_szHelpPath, HELP_CONTENTS, 0);
        return;
    case IDM_ABOUT:
        ShowAboutMessageFnV(dlg, ZS_STR_PRODUCT);
        return;
    }
    if (id >= IDM_LANGUAGE_FIRST && id <= IDM_LANGUAGE_LAST) {
        SwitchLanguage(dlg, id - IDM_LANGUAGE_FIRST);
    } else if (id >= IDC_MAIN_PUSH_ALL && id < IDC_SLOT_PUSH_BASE + SERVER_SLOT_MAX) {
        SetWaitCursorFnV(1);
        // The push buttons' ids must run contiguously from IDC_MAIN_PUSH_ALL up to the last slot
        // button. The push-all button passes -1, and a slot button passes its slot index.
        StartSSFP(dlg, id == IDC_MAIN_PUSH_ALL ? -1 : (int)(id - IDC_SLOT_PUSH_BASE));
        SetWaitCursorFnV(0);
    } else if (id >= IDC_SLOT_ICON_BASE && id < IDC_SLOT_ICON_BASE + SERVER_SLOT_MAX) {
        // A click on a slot's icon polls that slot again, but only while the server runs and the
        // slot exists.
        UINT slot = id - IDC_SLOT_ICON_BASE;
        if (code == STN_CLICKED && IsTqServerRunning() && TqServer.pSessions && slot < TqServer.dwSlotCount)
            PollSlot(dlg, slot);
    } else {
        StartTool(id);
    }
}

static INT_PTR Result(HWND dlg, LONG_PTR value)
{
    // A dialog procedure returns message results through DWLP_MSGRESULT, with TRUE marking the
    // message as handled.
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR CALLBACK ZoServerMainDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    // Registered message ids are compared first. A zero id means registration did not happen, and
    // that message is skipped.
    if (Shell.uUpdateUiMsg && msg == Shell.uUpdateUiMsg) {
        OnServerReport(dlg, wp, lp);
        return TRUE;
    }
    if (Shell.uNotifyIconMsg && msg == Shell.uNotifyIconMsg) {
        OnNotifyIcon(dlg, lp);
        return TRUE;
    }
    switch (msg) {
    case WM_INITDIALOG:
        OnInitDialog(dlg);
        return TRUE;
    case WM_COMMAND:
        OnCommand(dlg, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_TIMER:
        if (wp == IDT_POLLING) {
            RunPolling(dlg);
            return TRUE;
        }
        break;
    case WM_SIZE:
        if (wp == SIZE_MINIMIZED) {
            // A minimise that could not add the icon answers -1.
            if (!MinimiseToIcon(dlg)) return Result(dlg, -1);
        } else if (Shell.bIconShown && (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED)) {
            /* Brought back some other way (a second start of the program):
             * the icon goes, or the next minimising could not add it. */
            RemoveIcon(dlg);
        }
        break;
    case WM_NOTIFY: {
        const NMHDR *nh = (const NMHDR *)lp;
        // Only the 16 progress bars, with ids IDC_SLOT_PROGRESS_BASE through
        // IDC_SLOT_PROGRESS_BASE + 15, get these colours.
        if (nh && nh->code == NM_CUSTOMDRAW && nh->idFrom >= IDC_SLOT_PROGRESS_BASE &&
            nh->idFrom <= IDC_SLOT_PROGRESS_BASE + 15) {
            const NMCUSTOMDRAW *cd = (const NMCUSTOMDRAW *)lp;
            SetTextColor(cd->hdc, PROGRESS_TEXT_COLOUR);
            SetBkColor(cd->hdc, PROGRESS_BACK_COLOUR);
            return Result(dlg, CDRF_DODEFAULT);
        }
        break;
    }
    case WM_SSFP_DONE:
        OnPushDone(dlg);
        return TRUE;
    case WM_SSFP_REPORT:
        OnPushReport(dlg, wp, lp);
        return TRUE;
    case WM_SHELL_INIT_FAILED:
        DestroyWindow(dlg);
        return TRUE;
    case WM_CLOSE:
        if (ConfirmMessageFnSW(dlg, ZS_MSG_CONFIRM_EXIT, NULL, 0) == IDYES) {
            // The timer is stopped once exit is confirmed, so no new pass starts.
            if (Shell.bPollTimer) KillTimer(dlg, IDT_POLLING);
            Shell.bPollTimer = FALSE;
            // During a drop-folder pass the window is only marked. RunPolling destroys it when the
            // pass returns.
            if (s_inPollPass) s_closeAfterPass = true;
            else DestroyWindow(dlg);
        }
        return TRUE;
    case WM_DESTROY:
        ShutDownServer(dlg);
        // bQuit is set after shutdown has freed everything.
        Shell.bQuit = TRUE;
        return TRUE;
    }
    return FALSE;
}
