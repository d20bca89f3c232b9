/* Language layer of the server build (ZSLib only): texts of strings, dialogs
 * and menus from the ".lng" files in the folder "language" beside ZSLib, the
 * language menu and the fonts of the current language. The labeller build
 * (QVLIB) has LoadStringFnI and LoadDialogItemsFnV too, reading its resource
 * library's own texts. */
#pragma once
#include "api.h"

/* Commands of the language menu: LANG_MENU_FIRST + entry index. Entry 0, the
 * resource library's own texts, has its item in the menu resource. */
#define LANG_MENU_FIRST 10060
#define LANG_MAX_ENTRIES 10

TQLIB_API int WINAPI LoadStringFnI(UINT id, char *buf, INT32 size);
TQLIB_API void WINAPI LoadDialogItemsFnV(const char *templateName, HWND dlg);
TQLIB_API void WINAPI LoadDialogItemsExFnV(const char *templateName, HWND dlg, int restore);
TQLIB_API BOOL WINAPI LoadMenuItemsFnV(HINSTANCE instance, HWND wnd);
TQLIB_API BOOL WINAPI LoadMenuItemsExFnV(HINSTANCE instance, HWND wnd, const char *menuName);
TQLIB_API int WINAPI LoadSubMenuItemsFnV(const char *section, HMENU menu, BYTE offset);
TQLIB_API void WINAPI InitialLangMenuFnV(HMENU menu);
TQLIB_API void WINAPI SwitchLanguageFnV(HMENU menu, WORD index);
TQLIB_API HFONT WINAPI GetLangFontFnH(void);

/* In-place text helpers. Neither takes a buffer size: strshift with a
 * positive shift needs room for len + shift + 1 bytes, strreplace for the
 * grown text when repl is longer than find. Neither reads past the text's
 * terminating NUL. */
TQLIB_API void WINAPI strshift(char *text, short len, short shift);
TQLIB_API char *WINAPI strreplace(char *text, const char *find, const char *repl);
