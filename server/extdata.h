/* Drop folders: text files dropped into the storage folders are imported
 * into the databases of the same name on a timer of the main window. */
#pragma once
#include <windows.h>

/* One pass over the drop folders; the number of files imported. */
int PollExtData(void);
/* The dialog "DIALOG_SETTING_EXTDATA". */
INT_PTR CALLBACK ExtDataSettingDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
