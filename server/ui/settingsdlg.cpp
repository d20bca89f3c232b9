/* The general settings dialog. */
#include "ui/settingsdlg.h"
#include "threadlog.h"
#include "msgids.h"
#include "pathsep.h"
#include "settingsids.h"
#include "tqlib.h"
#include <commctrl.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EDIT_TEXT_COLOUR RGB(0x00, 0x80, 0xFF)  /* 0xFF8000 as a COLORREF */
// This is the lower bound of the port spin control only. A typed port is limited by ClampPortText
// when saving.
#define PORT_SPIN_MIN    5000

static const char *Ini()
{
    return ZOLGetIniFileName();
}

/* ---- one slot's controls ---- */

static void ShowSlot(HWND dlg, SettingsWorkSt *work, int slot)
{
    MachineSettingsSt *m = &work->machines[slot];
    // The stored folder gains its trailing separator before it is shown.
    PathAppendSeparator(m->szHstDir, sizeof m->szHstDir);
    if (work->hIpAddress) {
        // An address of 0 means none, and the control shows blank.
        if (m->dwIp) SendMessageA(work->hIpAddress, IPM_SETADDRESS, 0, (LPARAM)m->dwIp);
        else SendMessageA(work->hIpAddress, IPM_CLEARADDRESS, 0, 0);
    }
    CheckDlgButton(dlg, IDC_SET_REGISTRATION, (m->dwFlag & MACHINE_FLAG_REGISTRATION) ? 1 : 0);
    CheckDlgButton(dlg, IDC_SET_EXT_POLLING, (m->dwExtFlags & MACHINE_EXT_POLLING) ? 1 : 0);
    /* The edit's change notification stores its text back: show a copy. */
    char hst[MAX_PATH];
    memcpy(hst, m->szHstDir, sizeof hst);
    // While nSelected is -1, the EN_CHANGE handler stores nothing. Setting the text therefore
    // cannot write into a slot, and the new slot becomes selected only afterwards.
    work->nSelected = -1;
    SetDlgItemTextA(dlg, IDC_SET_HSTDIR, hst);
    work->nSelected = slot;
    CheckDlgButton(dlg, IDC_SET_HST_TEXT, (m->dwHstCondition & HSTCOND_TEXT_EXPORT) ? 1 : 0);
    bool replace = (m->dwHstCondition & HSTCOND_REPLACE) != 0;
    CheckRadioButton(dlg, IDC_SET_HST_REPLACE, IDC_SET_HST_APPEND,
                     replace ? IDC_SET_HST_REPLACE : IDC_SET_HST_APPEND);
    bool overwrite = (m->dwHstCondition & HSTCOND_TEXT_OVERWRITE) != 0;
    CheckRadioButton(dlg, IDC_SET_TEXT_OVERWRITE, IDC_SET_TEXT_APPEND,
                     overwrite ? IDC_SET_TEXT_OVERWRITE : IDC_SET_TEXT_APPEND);
}

// With value 0x5, bit 0x4 and on false, the result is 0x1. With on true and bit 0x2, the result is
// 0x7.
static DWORD SetBit(DWORD value, DWORD bit, bool on)
{
    return on ? (value | bit) : (value & ~bit);
}

static void StoreSlotChecks(HWND dlg, SettingsWorkSt *work, int slot)
{
    // Guarding the index lets -1, meaning no slot selected, pass through harmlessly.
    if (slot < 0 || slot >= SERVER_SLOT_MAX) return;
    MachineSettingsSt *m = &work->machines[slot];
    m->dwExtFlags = SetBit(m->dwExtFlags, MACHINE_EXT_POLLING,
                           IsDlgButtonChecked(dlg, IDC_SET_EXT_POLLING) == BST_CHECKED);
    m->dwFlag = SetBit(m->dwFlag, MACHINE_FLAG_REGISTRATION,
                       IsDlgButtonChecked(dlg, IDC_SET_REGISTRATION) == BST_CHECKED);
    m->dwHstCondition = SetBit(m->dwHstCondition, HSTCOND_REPLACE,
                               IsDlgButtonChecked(dlg, IDC_SET_HST_REPLACE) == BST_CHECKED);
    m->dwHstCondition = SetBit(m->dwHstCondition, HSTCOND_TEXT_OVERWRITE,
                               IsDlgButtonChecked(dlg, IDC_SET_TEXT_OVERWRITE) == BST_CHECKED);
    m->dwHstCondition = SetBit(m->dwHstCondition, HSTCOND_TEXT_EXPORT,
                               IsDlgButtonChecked(dlg, IDC_SET_HST_TEXT) == BST_CHECKED);
}

static void StoreSlotAddress(SettingsWorkSt *work, int slot)
{
    if (slot < 0 || slot >= SERVER_SLOT_MAX || !work->hIpAddress) return;
    DWORD ip = 0;
    // A blank control is stored as 0, which means no address and is skipped by the duplicate
    // check.
    if (SendMessageA(work->hIpAddress, IPM_ISBLANK, 0, 0)) ip = 0;
    else SendMessageA(work->hIpAddress, IPM_GETADDRESS, 0, (LPARAM)&ip);
    work->machines[slot].dwIp = ip;
}

static void StoreSlot(HWND dlg, SettingsWorkSt *work, int slot)
{
    if (slot < 0 || slot >= SERVER_SLOT_MAX) return;
    StoreSlotChecks(dlg, work, slot);
    StoreSlotAddress(work, slot);
    // The folder text is read last, straight into the slot's buffer, limited to its size.
    GetDlgItemTextA(dlg, IDC_SET_HSTDIR, work->machines[slot].szHstDir,
                    sizeof work->machines[slot].szHstDir);
}

/* ---- fill ---- */

static void FillSlotCombo(HWND dlg, DWORD count)
{
    HWND combo = GetDlgItem(dlg, IDC_SET_SLOT);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The entries read 1 to count, so combo index i is slot i.
    for (DWORD i = 1; i <= count; i++) {
        char text[8];
        snprintf(text, sizeof text, "%lu", (unsigned long)i);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

static int CreateAddressControl(HWND dlg, SettingsWorkSt *work)
{
    // The address control is made once per working copy. Later fills reuse it.
    if (work->hIpAddress) return 1;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_INTERNET_CLASSES};
    if (!InitCommonControlsEx(&icc)) {
        TqsLogError("InitCommonControlsEx(inet class)");
        return 0;
    }
    HWND place = GetDlgItem(dlg, IDC_SET_IP_PLACE);
    RECT r = {0, 0, 0, 0};
    if (place) {
        // The placeholder's screen rectangle is turned into dialog coordinates and the placeholder
        // is hidden, so the new control takes its exact place.
        GetWindowRect(place, &r);
        MapWindowPoints(NULL, dlg, (POINT *)&r, 2);
        ShowWindow(place, SW_HIDE);
    }
    work->hIpAddress = CreateWindowExA(0, WC_IPADDRESSA, "TQSETTINGIPADR",
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top,
                                       r.right - r.left, r.bottom - r.top, dlg,
                                       (HMENU)(INT_PTR)IDC_SET_IPADDRESS,
                                       (HINSTANCE)GetWindowLongPtrA(dlg, GWLP_HINSTANCE), NULL);
    if (!work->hIpAddress) {
        TqsLogError("CreateWindow(inet class)");
        return 0;
    }
    // The new control is placed right after the placeholder in z-order, which keeps its place in
    // the tab order.
    if (place) SetWindowPos(work->hIpAddress, place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The font is a 14-unit-high Shift-JIS face. It is kept in the working copy so WM_DESTROY can
    // delete it.
    work->hIpFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, "ＭＳ Ｐゴシック");
    if (work->hIpFont) SendMessageA(work->hIpAddress, WM_SETFONT, (WPARAM)work->hIpFont, TRUE);
    return 1;
}

int FillSettingsDialog(HWND dlg, SettingsWorkSt *work)
{
    const ServerSettingsSt *s = &ServerSettings;
    DWORD count = s->dwSlotCount;
    // A count out of range, or a missing table, shows the maximum number of slots.
    if (count < 1 || count > SERVER_SLOT_MAX || !s->pMachines) count = SERVER_SLOT_MAX;

    /* The working copy: the head, the storage directory and the table. */
    work->dwSlotCount = count;
    work->wPort = s->wPort;
    work->dwExtDataTime = s->dwExtDataTime;
    work->dwCommonFlags = s->dwCommonFlags;
    snprintf(work->szDirectory, sizeof work->szDirectory, "%s", s->pszDirectory ? s->pszDirectory : "");
    memset(work->machines, 0, sizeof work->machines);
    // Slots past the live count stay zeroed, with no address and no folder.
    if (s->pMachines)
        memcpy(work->machines, s->pMachines, s->dwSlotCount * sizeof(MachineSettingsSt));

    // The slot count takes at most 2 digits and the port at most 5.
    SendDlgItemMessageA(dlg, IDC_SET_SLOT_COUNT, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageA(dlg, IDC_SET_SLOT_SPIN, UDM_SETRANGE32, 1, SERVER_SLOT_MAX);
    SetDlgItemInt(dlg, IDC_SET_SLOT_COUNT, count, FALSE);
    SendDlgItemMessageA(dlg, IDC_SET_PORT, EM_LIMITTEXT, 5, 0);
    SendDlgItemMessageA(dlg, IDC_SET_PORT_SPIN, UDM_SETRANGE32, PORT_SPIN_MIN, SERVER_PORT_MAX);
    SetDlgItemInt(dlg, IDC_SET_PORT, work->wPort, FALSE);
    SetDlgItemTextA(dlg, IDC_SET_DIRECTORY, work->szDirectory);
    FillSlotCombo(dlg, count);

    // Without the address control, the fill fails before any slot is shown.
    if (!CreateAddressControl(dlg, work)) return 0;

    ShowSlot(dlg, work, 0);
    CheckDlgButton(dlg, IDC_SET_COMMON_POLLING, (work->dwCommonFlags & COMMON_EXT_POLLING) ? 1 : 0);
    SetDlgItemInt(dlg, IDC_SET_EXT_TIME, work->dwExtDataTime, FALSE);
    return 1;
}

/* ---- save ---- */

static void WriteIni(const char *section, const char *key, const char *format, long value)
{
    char text[32];
    snprintf(text, sizeof text, format, value);
    WritePrivateProfileStringA(section, key, text, Ini());
}

static void AddressText(char *out, size_t size, DWORD ip)
{
    snprintf(out, size, "%i.%i.%i.%i", (int)(ip >> 24) & 255, (int)(ip >> 16) & 255,
             (int)(ip >> 8) & 255, (int)ip & 255);
}

int SaveSettingsDialog(HWND dlg, SettingsWorkSt *work)
{
    ServerSettingsSt *s = &ServerSettings;
    int sel = work->nSelected;
    // The selected slot's address is stored first so the duplicate check compares what is on
    // screen.
    StoreSlotAddress(work, sel);

    DWORD typed = GetDlgItemInt(dlg, IDC_SET_SLOT_COUNT, NULL, FALSE);
    // The typed count is clamped, so 0 gives 1 and anything above SERVER_SLOT_MAX gives
    // SERVER_SLOT_MAX.
    DWORD count = typed < 1 ? 1 : typed > SERVER_SLOT_MAX ? SERVER_SLOT_MAX : typed;
    for (DWORD i = 0; i < count; i++) {
        for (DWORD j = i + 1; j < count; j++) {
            DWORD ip = work->machines[i].dwIp;
            // Only slots within the count are compared, and 0 never counts as a duplicate. The
            // message names both slots 1-based, and the return of 0 keeps the dialog open with
            // nothing saved.
            if (!ip || work->machines[j].dwIp != ip) continue;
            char format[512], text[600];
            LoadStringFnI(ZS_MSG_DUPLICATE_ADDRESS_AT, format, sizeof format);
            snprintf(text, sizeof text, format, (int)i + 1, (int)j + 1, (int)(ip >> 24) & 255,
                     (int)(ip >> 16) & 255, (int)(ip >> 8) & 255, (int)ip & 255);
            ErrorMessageFnV(dlg, ZS_MSG_DUPLICATE_ADDRESS, text);
            return 0;
        }
    }

    StoreSlotChecks(dlg, work, sel);
    BOOL ok = FALSE;
    UINT seconds = GetDlgItemInt(dlg, IDC_SET_EXT_TIME, &ok, FALSE);
    // Text that is not a number keeps the previous interval. A typed 0 becomes 1 second.
    if (ok) work->dwExtDataTime = seconds ? seconds : 1;
    work->dwCommonFlags = SetBit(work->dwCommonFlags, COMMON_EXT_POLLING,
                                 IsDlgButtonChecked(dlg, IDC_SET_COMMON_POLLING) == BST_CHECKED);

    // The old count is kept to tell new slots from existing ones below.
    DWORD oldCount = s->dwSlotCount;
    work->dwSlotCount = count;
    WriteIni("SYSTEM DATA", "MAX_CONNECTION", "%ld", (long)count);

    /* The port is kept within what the server can listen on: a typed value
     * outside it is clamped, never cut to 16 bits. */
    char portText[32];
    GetDlgItemTextA(dlg, IDC_SET_PORT, portText, sizeof portText);
    if (portText[0]) {
        work->wPort = ClampPortText(portText);
        WriteIni("SYSTEM DATA", "PORT_NUM", "%ld", (long)work->wPort);
    }

    char dir[2048];
    GetDlgItemTextA(dlg, IDC_SET_DIRECTORY, dir, sizeof dir);
    size_t dl = strlen(dir);
    // The folder is accepted only when it is not empty and fits MAX_PATH - 1 with its separator. A
    // 259-character path without a separator needs 260 and is rejected.
    size_t need = dl + (PathEndsInSeparator(dir, dl) ? 0 : 1);
    if (dl && need <= MAX_PATH - 1) {
        PathAppendSeparator(dir, sizeof dir);
        // The live directory and the settings file change only when the text differs exactly, case
        // included.
        if (!s->pszDirectory || strcmp(s->pszDirectory, dir) != 0) {
            SetStringSlot(&s->pszDirectory, dir);
            WritePrivateProfileStringA("SYSTEM DATA", "Directory", dir, Ini());
        }
        snprintf(work->szDirectory, sizeof work->szDirectory, "%s", dir);
    }

    // A new table keeps the first min(count, oldCount) entries and zeroes the rest.
    if (count != oldCount || !s->pMachines) {
        MachineSettingsSt *table = (MachineSettingsSt *)calloc(count, sizeof(MachineSettingsSt));
        if (!table) return 0;
        if (s->pMachines)
            memcpy(table, s->pMachines, (count < oldCount ? count : oldCount) * sizeof *table);
        free(s->pMachines);
        s->pMachines = table;
        s->dwSlotCount = count;
    }

    const char *directory = s->pszDirectory ? s->pszDirectory : "";
    for (DWORD i = 0; i < count; i++) {
        const MachineSettingsSt *m = &work->machines[i];
        const MachineSettingsSt *live = &s->pMachines[i];
        // New slots always get their IP, HstDir and Flag written. Existing slots get them only
        // when they differ from the live table, which is overwritten only at the end.
        bool isNew = i >= oldCount;
        char section[8], text[MAX_PATH];
        // Sections are named by 0-based index with two digits: slot 0 is "00".
        snprintf(section, sizeof section, "%02lu", (unsigned long)i);
        if (isNew || m->dwIp != live->dwIp) {
            AddressText(text, sizeof text, m->dwIp);
            WritePrivateProfileStringA(section, "IP", text, Ini());
        }
        if (isNew || strcmp(m->szHstDir, live->szHstDir) != 0)
            WritePrivateProfileStringA(section, "HstDir", m->szHstDir, Ini());
        if (isNew || m->dwFlag != live->dwFlag)
            WriteIni(section, "Flag", "%lx", (long)m->dwFlag);
        // The polling bit and the folder conditions are written on every save.
        WriteIni(section, "EXTDATA_POL", "%1ld", (long)(m->dwExtFlags & MACHINE_EXT_POLLING));
        WriteIni(section, "HstCondition", "%ld", (long)m->dwHstCondition);
        PrepareSlotStorage(directory, i);
    }

    WriteIni("COMMON", "COMMONDATA_POL", "%ld", (long)(work->dwCommonFlags & COMMON_EXT_POLLING));
    WriteIni("COMMON", "EXTDATA_TIME", "%ld", (long)work->dwExtDataTime);
    if (directory[0]) {
        char common[MAX_PATH];
        // The common folder is created when MachineFolderPath succeeds with index -1.
        if (MachineFolderPath(common, sizeof common, directory, -1)) CreateDirectoryA(common, NULL);
    }

    // This comes after the per-slot writes, because those compare against the live values.
    memcpy(s->pMachines, work->machines, count * sizeof(MachineSettingsSt));
    s->wPort = work->wPort;
    s->dwExtDataTime = work->dwExtDataTime;
    s->dwCommonFlags = work->dwCommonFlags;
    return 1;
}

/* ---- dialog procedure ---- */

static void ChangeSlotCount(HWND dlg, SettingsWorkSt *work)
{
    BOOL ok = FALSE;
    UINT n = GetDlgItemInt(dlg, IDC_SET_SLOT_COUNT, &ok, FALSE);
    // An invalid count puts the focus back on the field and leaves the list as it was.
    if (!ok || n < 1 || n > SERVER_SLOT_MAX) {
        SetFocus(GetDlgItem(dlg, IDC_SET_SLOT_COUNT));
        return;
    }
    HWND combo = GetDlgItem(dlg, IDC_SET_SLOT);
    UINT have = (UINT)SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (UINT i = have + 1; i <= n; i++) {
        char text[8];
        snprintf(text, sizeof text, "%u", i);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    }
    // If the selection would be deleted, the current slot is stored first and slot 1 is shown.
    if ((int)SendMessageA(combo, CB_GETCURSEL, 0, 0) >= (int)n) {
        StoreSlot(dlg, work, work->nSelected);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        ShowSlot(dlg, work, 0);
    }
    // Entries are deleted from the end. With 8 entries and n = 5, indices 7, 6 and 5 go.
    for (UINT i = have; i > n; i--) SendMessageA(combo, CB_DELETESTRING, i - 1, 0);
}

static void DeleteLogFiles(HWND dlg)
{
    if (ConfirmMessageFnSW(dlg, ZS_MSG_CONFIRM_DELETE_LOGS, NULL, 0) != IDYES) return;
    DeleteFileA(g_szMainLogPath);
    DeleteFileA(g_szDaemonLogPath);
    DeleteFileA(g_szLibLogPath);
    DWORD count = ServerSettings.dwSlotCount;
    for (DWORD i = 1; i <= count; i++) {
        char path[MAX_PATH + 16];
        // Session logs are numbered from 1: the third slot's log is the prefix followed by
        // "3.LOG".
        snprintf(path, sizeof path, "%s%lu.LOG", g_szSessionLogPrefix, (unsigned long)i);
        DeleteFileA(path);
    }
}

static void FinishOk(HWND dlg, SettingsWorkSt *work)
{
    ServerSettingsSt *s = &ServerSettings;
    const char *directory = s->pszDirectory ? s->pszDirectory : "";
    for (DWORD i = 0; i < s->dwSlotCount; i++) {
        MachineSettingsSt *m = &s->pMachines[i];
        // An empty slot folder gets a default under the storage directory. Slot index 0 gets
        // "TQ-01\".
        if (!m->szHstDir[0])
            snprintf(m->szHstDir, sizeof m->szHstDir, "%s%sTQ-%02lu\\", directory, PathJoinSeparator(directory),
                     (unsigned long)i + 1);
        PathAppendSeparator(m->szHstDir, sizeof m->szHstDir);
    }
    WriteIni("System Data", "LOG", "%li", (long)(IsDlgButtonChecked(dlg, IDC_SET_LOG) == BST_CHECKED));
    // The working copy is refilled from the live settings that were just saved.
    FillSettingsDialog(dlg, work);
    // The drop folder follows the storage directory again.
    SetStringSlot(&s->pszExtDirectory, directory);
}

INT_PTR CALLBACK GeneralSettingsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    SettingsWorkSt *work = (SettingsWorkSt *)GetWindowLongPtrA(dlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG: {
        LoadDialogItemsFnV("DIALOG_SETTING_G", dlg);
        work = (SettingsWorkSt *)calloc(1, sizeof(SettingsWorkSt));
        if (!work) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)work);
        CheckDlgButton(dlg, IDC_SET_LOG, GetPrivateProfileIntA("System Data", "LOG", 0, Ini()) ? 1 : 0);
        FillSettingsDialog(dlg, work);
        return TRUE;
    }
    case WM_CTLCOLOREDIT:
        // Every edit except one whose id is IDC_SET_SLOT is drawn white with this text colour.
        if (GetDlgCtrlID((HWND)lp) != IDC_SET_SLOT) {
            HDC dc = (HDC)wp;
            SetTextColor(dc, EDIT_TEXT_COLOUR);
            SetBkColor(dc, RGB(255, 255, 255));
            return (INT_PTR)GetStockObject(WHITE_BRUSH);
        }
        break;
    case WM_COMMAND: {
        if (!work) break;
        WORD id = LOWORD(wp), code = HIWORD(wp);
        switch (id) {
        case IDC_SET_SLOT:
            if (code == CBN_SELCHANGE) {
                int next = (int)SendDlgItemMessageA(dlg, IDC_SET_SLOT, CB_GETCURSEL, 0, 0);
                // The slot being left is stored before the chosen one is shown.
                if (next >= 0 && next < SERVER_SLOT_MAX) {
                    StoreSlot(dlg, work, work->nSelected);
                    ShowSlot(dlg, work, next);
                }
            }
            return TRUE;
        case IDC_SET_SLOT_COUNT:
            // The count is applied when the field loses focus, not on each keystroke.
            if (code == EN_KILLFOCUS) ChangeSlotCount(dlg, work);
            return TRUE;
        case IDC_SET_BROWSE_DIR: {
            char folder[MAX_PATH];
            // A folder that matches the current one, ignoring case, changes nothing.
            if (FolderBrowse(folder, IDC_SET_DIRECTORY) && _stricmp(folder, work->szDirectory) != 0) {
                snprintf(work->szDirectory, sizeof work->szDirectory, "%s", folder);
                SetDlgItemTextA(dlg, IDC_SET_DIRECTORY, folder);
            }
            return TRUE;
        }
        case IDC_SET_BROWSE_HST: {
            char folder[MAX_PATH];
            // Setting the text raises EN_CHANGE, and that handler stores it in the selected slot.
            if (FolderBrowse(folder, IDC_SET_HSTDIR) && work->nSelected >= 0)
                SetDlgItemTextA(dlg, IDC_SET_HSTDIR, folder);
            return TRUE;
        }
        case IDC_SET_HSTDIR:
            // Each edit is copied straight into the selected slot, so switching slots needs no
            // separate save of the folder.
            if (code == EN_CHANGE && work->nSelected >= 0) {
                MachineSettingsSt *m = &work->machines[work->nSelected];
                GetDlgItemTextA(dlg, IDC_SET_HSTDIR, m->szHstDir, sizeof m->szHstDir);
            }
            return TRUE;
        case IDC_SET_DELETE_LOGS:
            DeleteLogFiles(dlg);
            return TRUE;
        case IDC_SET_HELP:
            if (g_szHelpPath[0]) WinHelpA(dlg, g_szHelpPath, HELP_CONTEXT, HELP_CONTEXT_SETTINGS);
            return TRUE;
        case IDOK:
            // A failed save keeps the dialog open.
            if (!SaveSettingsDialog(dlg, work)) return TRUE;
            FinishOk(dlg, work);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
        case IDABORT:
            EndDialog(dlg, id);
            return TRUE;
        }
        break;
    }
    case WM_DESTROY:
        if (work) {
            // The font is deleted, then the working copy is freed and the stored pointer cleared.
            if (work->hIpFont) DeleteObject(work->hIpFont);
            free(work);
            SetWindowLongPtrA(dlg, DWLP_USER, 0);
        }
        break;
    }
    return FALSE;
}

/* ---- folder picker ---- */

static int CALLBACK BrowseStart(HWND wnd, UINT msg, LPARAM, LPARAM data)
{
    // When the picker opens, it selects the start folder passed in data, given as a path string.
    if (msg == BFFM_INITIALIZED && data) SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

int FolderBrowse(char *out, int controlId)
{
    if (!out) return 0;
    char start[MAX_PATH] = "";
    HWND owner = GetActiveWindow();
    // The active window is the dialog that asked, so the start folder comes from its control. An
    // empty control falls back to the Directory setting.
    if (owner) GetDlgItemTextA(owner, controlId, start, sizeof start);
    if (!start[0]) GetPrivateProfileStringA("System Data", "Directory", "", start, sizeof start, Ini());
    PathTrimSeparator(start, 3);

    BROWSEINFOA bi = {};
    bi.hwndOwner = owner;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = BrowseStart;
    bi.lParam = (LPARAM)start;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (!pidl) return 0;
    char folder[MAX_PATH];
    BOOL ok = SHGetPathFromIDListA(pidl, folder);
    CoTaskMemFree(pidl);
    if (!ok) return 0;
    // out receives the folder with a trailing separator, so it must hold MAX_PATH characters. A
    // cancelled picker or a folder with no file-system path returns 0 and leaves out as it was.
    PathAppendSeparator(folder, sizeof folder);
    strcpy(out, folder);
    return 1;
}
