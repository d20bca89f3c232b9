// The engine's diagnostic trace ("c:\VUDozu.log"), the rotation of the
// labeller side's logs, and the dumps of a label's pre-print area.
#pragma once
#include <windows.h>

// One trace line (at most 2048 characters, longer ones are cut) to the
// debugger and the trace file, when [QVUSB] LOG of "QVUSB.INI" is on; the
// switch is read on the first line and kept for the process. The caller's
// last-error value survives.
void __cdecl TraceLogFnV(const char *format, ...);
// A line about the print queue: appended to the trace file whatever the
// switch says, and not sent to the debugger.
void __cdecl QueueTraceFnV(const char *format, ...);
// Moves "c:\<name>.log" to backup 1 and each backup one further (backup 5
// goes); the result of the last move, 0 when the log did not exist.
BOOL RotateLogFilesFnBL(const char *name);
// The rectangle of dc as the bits of a compatible bitmap; 1 when exactly
// size bytes were read.
BOOL GrabDcBitsFnBL(HDC dc, void *buffer, DWORD size, int left, int top, int right, int bottom);
// Writes count bytes into a new file (replacing one); 1 when all were.
BOOL WriteBufferFileFnBL(const char *name, const void *buffer, DWORD count);
// The bits of a pre-print area as "c:\log_<time>_<n>.bmp" and the raw
// bytes as ".bin"; 1 when the raw file was written whole.
BOOL DumpPrePrintBufferFnBL(HDC dc, const void *bits, DWORD size, int left, int top, int right, int bottom);
