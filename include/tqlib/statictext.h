/* Static texts per character set and line-break classes. */
#pragma once
#include "api.h"

TQLIB_API const char *WINAPI GetVersionStringFnPUB(int index);
