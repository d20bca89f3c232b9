/* Dialog and window helpers: numbers in dialog items, centring, combo boxes,
 * menu items, window titles, the Windows class, the message pump, the
 * single-instance check, the display-option font dialog and the password
 * dialogs. */
#pragma once
#include "api.h"

/* Windows classes of GetSystemTypeFnUB. */
#define SYSTYPE_UNKNOWN   0
#define SYSTYPE_WIN32S    1
#define SYSTYPE_NT4       2
#define SYSTYPE_WIN95     3
#define SYSTYPE_WIN98     4
#define SYSTYPE_WIN2000   5
#define SYSTYPE_WINME     6
#define SYSTYPE_WINXP     7
#define SYSTYPE_VISTA     8
#define SYSTYPE_WIN7      9
#define SYSTYPE_NEWER     10 /* TqLib; the server build reports 0 instead */

/* Results of CheckMutexWindow besides the mutex handle. */
#define MUTEX_WINDOW_EXISTS ((HANDLE)(LONG_PTR)-1) /* another instance runs */
#define MUTEX_WINDOW_FAILED ((HANDLE)(LONG_PTR)-2) /* the mutex cannot be made */

/* The timer that DoEventsFnV starts on the caller's window. */
#define DOEVENTS_TIMER_ID 999

/* [System Data] SysFlag of the display options: bits 0-9 a number (at least
 * 10), and the second radio choice of the dialog. */
#define SYSFLAG_NUMBER_MASK  0x03FF
#define SYSFLAG_SECOND_CHOICE 0x1000

/* Password texts hold at most this many characters; a caller's password
 * buffer holds them and a terminating NUL. */
#define PASSWORD_MAX 20

/* Numbers in dialog items. */
TQLIB_API void WINAPI SetDlgItemDoubleFnV(HWND dlg, WORD item, double v);
TQLIB_API double WINAPI GetDlgItemDoubleFnDB(HWND dlg, WORD item);
TQLIB_API void WINAPI SetDlgItemFloatFnV(HWND dlg, WORD item, const char *format, double v);
TQLIB_API float WINAPI GetDlgItemFloatFnFL(HWND dlg, WORD item);
TQLIB_API void WINAPI SetDlgItemLongFnV(HWND dlg, WORD item, INT32 v);
TQLIB_API INT32 WINAPI GetDlgItemLongFnSL(HWND dlg, WORD item);
TQLIB_API void WINAPI SetDlgItemMmFnV(HWND dlg, WORD item, short v);
TQLIB_API void WINAPI SetDlgItemMmExFnV(HWND dlg, WORD item, short v, BYTE precision);
TQLIB_API short WINAPI GetDlgItemMmFnSW(HWND dlg, WORD item, short min, short max);
TQLIB_API short WINAPI GetDlgItemMmExFnSW(HWND dlg, WORD item, short min, short max, BYTE precision);
TQLIB_API short WINAPI GetDlgItemIntFnSW(HWND dlg, WORD item, int isSigned);
TQLIB_API INT32 WINAPI GetDlgItemIntEx(HWND dlg, int item, int unused, int base);

/* Windows and menus. */
TQLIB_API BOOL WINAPI CenterDialogFnV(HWND wnd, HWND parent);
TQLIB_API void WINAPI InitCombineBoxFnV(HWND dlg, WORD item, const char **texts, WORD count);
TQLIB_API void WINAPI InitComboBoxExFnV(HWND dlg, WORD item, const char **texts, WORD count); /* TqLib only */
TQLIB_API void WINAPI SetMenuStateFnV(void *state);
TQLIB_API BYTE WINAPI GetMenuOffsetFnUB(void); /* ZSLib only */
TQLIB_API void WINAPI SwitchMenuFnV(HWND wnd, WORD subMenu, WORD itemId, int enable);
TQLIB_API BOOL WINAPI UpdateWindowTitleFnV(HWND wnd, WORD id, const char *document);
TQLIB_API UINT WINAPI GetWindowsStateFnUI(HWND wnd);
TQLIB_API BYTE WINAPI IsWindowsNTFnB(void);
TQLIB_API BYTE WINAPI GetSystemTypeFnUB(void);
TQLIB_API BOOL WINAPI DoEventsFnV(HWND wnd, WORD ms);
TQLIB_API HANDLE WINAPI CheckMutexWindow(const char *mutexName, const char *className,
                                         const char *windowName);

/* Display options. GetSystemFlagFnV returns the number of values read: the
 * eight FontStyle values when a font is asked for and a face name is stored,
 * plus one for SysFlag. */
TQLIB_API int WINAPI GetSystemFlagFnV(LOGFONTA *font, DWORD *flags);
TQLIB_API BYTE WINAPI GetDefaultCharset(void);
TQLIB_API BOOL WINAPI SetDisplayOptionFnBL(HWND owner, INT32 lockChoice); /* TqLib only */

/* Password dialogs (TqLib only). The stored password is the caller's, in one
 * of two forms: reversed (CheckPasswordFnBL without a file name) or with every
 * byte complemented (with a file name, and SetPasswordFnBL, whose buffer must
 * hold PASSWORD_MAX + 1 bytes). */
TQLIB_API BOOL WINAPI CheckPasswordFnBL(HWND owner, const char *stored, const char *fileName);
TQLIB_API BOOL WINAPI SetPasswordFnBL(HWND owner, char *password);
