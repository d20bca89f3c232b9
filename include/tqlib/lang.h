/* Language layer of the server build (ZSLib only). */
#pragma once
#include "api.h"

TQLIB_API int WINAPI LoadStringFnI(UINT id, char *buf, INT32 size);
TQLIB_API void WINAPI LoadDialogItemsFnV(const char *templateName, HWND dlg);
