/* Input method helpers: switching the input method per character set, and
 * an edit-control subclass that inserts input method results in the
 * control's own character set. */
#pragma once
#include "api.h"
#include <stddef.h>

#define IME_EDIT_TAG 'I'

/* What a caller attaches to an edit control as its user data
 * (GWLP_USERDATA) before subclassing it with ImeEditProc. */
#pragma pack(push, 1)
typedef struct ImeEditSt {
    BYTE    bTag;        /* IME_EDIT_TAG when the record is valid */
    BYTE    bReserved[2];
    BYTE    bCharset;    /* character set of the control; 1 = the keyboard layout's */
    WNDPROC pfnPrevious; /* the control's procedure before subclassing */
} ImeEditSt;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(ImeEditSt) == 8, "ImeEditSt size");
static_assert(offsetof(ImeEditSt, bCharset) == 3, "bCharset");
static_assert(offsetof(ImeEditSt, pfnPrevious) == 4, "pfnPrevious");
#endif

TQLIB_API void WINAPI SetImeStateFnV(HWND wnd, int open);
TQLIB_API void WINAPI SetImeStateExFnV(HWND wnd, int open, UINT charset);
TQLIB_API BOOL WINAPI IsKanjiInFnBL(HWND wnd);
TQLIB_API BOOL WINAPI IsHookOkFnBL(HWND wnd);
TQLIB_API LRESULT CALLBACK ImeEditProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
