/* Text export of record files. */
#pragma once
#include "api.h"

TQLIB_API int WINAPI SetTextSeparaterFnV(HWND owner);
