/* Drop folders: text files dropped into the storage folders are imported
 * into the databases, schedules and presets of the same name on a timer of
 * the main window, and renamed by outcome: ".tx~" while being imported,
 * the TXT_BAK extension once imported, ".er~" when the import failed. */
#pragma once
#include <windows.h>

#define EXTDATA_IMPORTING_EXT  ".tx~"
#define EXTDATA_FAILED_EXT     ".er~"
/* A drop whose last change is this old has been written whole; a younger
 * one must show the same size and time on two passes. */
#define EXTDATA_SETTLE_MS      3000
#define HELP_CONTEXT_EXTDATA   1025

/* One pass over the drop folders; the number of files imported. */
int PollExtData(void);
/* Keeps where the settings loaded at start-up have the slots' histories
 * exported as text (ServerSettings as they are now): the passes spare the
 * exports written there also once the settings have changed. */
void KeepStartupExportsFnV(void);
/* The import a pass runs on each drop (ImportTextToDatabase); the tests put
 * their own here. */
extern int (*g_pfnDropImport)(const char *target, const char *textPath);

/* Copies of the strings that the dialog shows, to tell what changed. */
struct ExtDataCopySt {
    char *pszDirectory;
    char *pszDatabase;
    char *pszAutoType[3];    /* databases, schedules, presets */
};

/* The dialog "DIALOG_SETTING_EXTDATA". */
INT_PTR CALLBACK ExtDataSettingDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
/* Fills the dialog's controls from the settings and keeps copies of the
 * strings in copy. FALSE when a copy cannot be made. */
BOOL FillExtDataDialogFnBL(HWND dlg, ExtDataCopySt *copy);
void FreeExtDataSettings(ExtDataCopySt *copy);

/* Merges the history files (HDT_EXT) found in the polled drop folders into
 * the COMMON history file that each one's title names. */
void MergeDropHistoryFnV(void);
