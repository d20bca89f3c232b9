/* Qvlist.dll, the history list window, as a host program calls it: a
 * history file (a labeller history ".hdt", or a PC history the printer
 * server converted) shown in a modal dialog over a private working copy,
 * with conditions, subtotals, sorting, cell edits, text export, view
 * settings and printing. stdcall, undecorated names; texts are Shift-JIS.
 *
 * Plain C: the header compiles as C and as C++. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
#define QVLIST_LINKAGE extern "C"
#else
#define QVLIST_LINKAGE extern
#endif
#if defined(QVLIST_BUILDING)
#define QVLIST_API QVLIST_LINKAGE __declspec(dllexport)
#else
#define QVLIST_API QVLIST_LINKAGE __declspec(dllimport)
#endif

/* Shows the history file at path in a dialog owned by owner and returns
 * when the user closes it: -1 (no row is handed back), also when the file
 * cannot be read or a list is showing already. The history file is opened
 * read-only and never changed. reserved is not used. */
QVLIST_API LONG WINAPI ListHistoryItemFnSL(const char *path, HWND owner, LONG reserved);
/* Non-zero while the list's grid window exists. */
QVLIST_API BOOL WINAPI IsListWndinShowingFnBL(void);
