/* The general settings dialog "DIALOG_SETTING_G": storage directory, port,
 * logs, drop-folder switches and the printer table. */
#pragma once
#include "settings.h"

/* The dialog edits a working copy and writes it back on OK. */
struct SettingsWorkSt {
    DWORD dwSlotCount;
    WORD  wPort;
    DWORD dwExtDataTime;
    DWORD dwCommonFlags;
    char  szDirectory[MAX_PATH];
    MachineSettingsSt machines[SERVER_SLOT_MAX];
    int   nSelected;            /* slot shown in the dialog */
    HWND  hIpAddress;           /* the address control */
    HFONT hIpFont;
};

INT_PTR CALLBACK GeneralSettingsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
int FillSettingsDialog(HWND dlg, SettingsWorkSt *work);
int SaveSettingsDialog(HWND dlg, SettingsWorkSt *work);

/* Folder picker starting at the folder in the given control of the active
 * window (or at the storage directory when the control is empty); the folder
 * picked ends with a backslash. 1 when the user picked one. */
int FolderBrowse(char *out, int controlId);
