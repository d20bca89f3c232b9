/* The process-wide pool of ten working buffers. */
#pragma once
#include "api.h"

#define TMPBUF_SLOTS 10

TQLIB_API void *WINAPI GetTmpBufFnPV(INT32 n);
TQLIB_API void WINAPI FreeTmpBufFnV(const void *p);
TQLIB_API short WINAPI AdjustBufSizeFnSW(void **p, INT32 n);
