/* QvPrint.dll: prints a text file of delimited columns as a list, in the
 * printer's own way: a set-up dialog (title, the row-number column, the
 * printer), settings in a section of the host's settings file, and pages
 * with the column names and a page number on each. stdcall, undecorated
 * names; texts are Shift-JIS.
 *
 * Plain C: the header compiles as C and as C++. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
#define QVPRINT_LINKAGE extern "C"
#else
#define QVPRINT_LINKAGE extern
#endif
#if defined(QVPRINT_BUILDING)
#define QVPRINT_API QVPRINT_LINKAGE __declspec(dllexport)
#else
#define QVPRINT_API QVPRINT_LINKAGE __declspec(dllimport)
#endif

/* Column alignments of PrintFileFnBL. */
#define QVPRINT_ALIGN_LEFT   0
#define QVPRINT_ALIGN_RIGHT  4
#define QVPRINT_ALIGN_CENTRE 8

/* Settings of a section (keys "Printer", "Output", "FontName",
 * "FontSize", "PrintIndex"): read and written. */
QVPRINT_API void WINAPI LoadPrintConfigSFnV(const char *section, const char *settingsPath);
QVPRINT_API BOOL WINAPI SavePrintConfigSFnB(const char *section, const char *settingsPath);
QVPRINT_API void WINAPI SetTitleFnV(const char *title);
/* The title into buf; non-zero when the user changed it in the set-up. */
QVPRINT_API BOOL WINAPI GetTitleFnV(char *buf, int size);
/* The set-up dialog; 0 when the user cancels. */
QVPRINT_API BOOL WINAPI PrintDllSetupSFnB(HWND owner);
/* Whether the row-number column is to be printed. */
QVPRINT_API BOOL WINAPI GetPrintIndexFnB(void);
/* 1: the first line of the file holds the column names. */
QVPRINT_API void WINAPI EnableColumnNameFnV(int on);
/* The byte between the fields of a line; the previous one is returned. */
QVPRINT_API BYTE WINAPI SetDelimiterFnUB(BYTE delimiter);
/* Prints the file: widths in characters and alignments per column. FALSE
 * when it cannot; a page without room for one row under the title and the
 * column names ends the job unprinted and tells the user. */
QVPRINT_API BOOL WINAPI PrintFileFnBL(const char *path, const int *widths, const int *aligns, int count);
