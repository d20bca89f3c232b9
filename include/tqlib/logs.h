/* Diagnostic logs: the debug log with its switch, a plain line log, the
 * rotating log and a stopwatch. None of them reports a failure or changes
 * the caller's last error value. */
#pragma once
#include "api.h"

TQLIB_API void WINAPI s_enable_log(int on, const char *path);
TQLIB_API int __cdecl s_printd(const char *format, ...);
TQLIB_API INT32 WINAPI s_log(const char *text, INT32 len, int stamp);
#if defined(TQLIB_QVLIB)
/* Appends text (len bytes, or up to its NUL when len is negative) as one line,
 * after the date and time when stamp is not 0. */
TQLIB_API void WINAPI WriteLogFnV(const char *path, const char *text, short len, int stamp);
#else
TQLIB_API void WINAPI WriteLogFnV(const char *path, const char *text, short len);
#endif
TQLIB_API INT32 WINAPI qvlibWriteLog(const char *text, INT32 len, int stamp, const char *path); /* TqLib only */

/* Operations of the stopwatch QvCounter (TqLib only). */
#define COUNTER_START 0
#define COUNTER_LOG   1
TQLIB_API INT32 WINAPI QvCounter(int op);
