/* Input method helpers. */
#pragma once
#include "api.h"

TQLIB_API void WINAPI SetImeStateFnV(HWND wnd, int open);
