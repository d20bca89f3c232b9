/* Dialog and window helpers. */
#pragma once
#include "api.h"

TQLIB_API BOOL WINAPI CenterDialogFnV(HWND wnd, HWND parent);
TQLIB_API BYTE WINAPI GetSystemTypeFnUB(void);
