/* Diagnostic logs: the debug log with its switch, a plain line log, the
 * rotating log and a stopwatch. None of them reports a failure or changes
 * the caller's last error value. */
#pragma once
#include "api.h"

TQLIB_API void WINAPI s_enable_log(int on, const char *path);
TQLIB_API int __cdecl s_printd(const char *format, ...);
TQLIB_API INT32 WINAPI s_log(const char *text, INT32 len, int stamp);
TQLIB_API void WINAPI WriteLogFnV(const char *path, const char *text, short len);
TQLIB_API INT32 WINAPI qvlibWriteLog(const char *text, INT32 len, int stamp, const char *path); /* TqLib only */

/* Operations of the stopwatch QvCounter (TqLib only). */
#define COUNTER_START 0
#define COUNTER_LOG   1
TQLIB_API INT32 WINAPI QvCounter(int op);
