// Trace log, log rotation and diagnostic dumps.
#include "engine.h"
#include "trace.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "dibhelpers.h"
#include "tqlib.h"

#define TRACE_LINE_SIZE 2048

// -1 until the first trace line reads the switch.
static int s_traceOn = -1;

// A null format counts as an empty one, and a formatting error leaves an empty line. The last byte
// is set to null in every case, so the line ends there whatever vsnprintf left behind.
static void FormatLineFnV(char *line, const char *format, va_list args)
{
    if (vsnprintf(line, TRACE_LINE_SIZE, format ? format : "", args) < 0)
        line[0] = '\0';
    line[TRACE_LINE_SIZE - 1] = '\0';
}

void __cdecl TraceLogFnV(const char *format, ...)
{
    // The profile read and the file write below may change the last error. It is saved here and
    // put back only when those calls changed it.
    DWORD lastError = GetLastError();
    // Any nonzero LOG value turns tracing on, so LOG=2 stores 1. The INI is read only once, and a
    // later edit has no effect in this process.
    if (s_traceOn < 0)
        s_traceOn = GetPrivateProfileIntA("QVUSB", "LOG", 0, "QVUSB.INI") != 0;
    if (s_traceOn) {
        char line[TRACE_LINE_SIZE];
        va_list args;
        va_start(args, format);
        FormatLineFnV(line, format, args);
        va_end(args);
        OutputDebugStringA(line);
        WriteLogFnV(ENGINE_TRACE_LOG, line, -1, 1);
    }
    if (GetLastError() != lastError)
        SetLastError(lastError);
}

void __cdecl QueueTraceFnV(const char *format, ...)
{
    DWORD lastError = GetLastError();
    char line[TRACE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    FormatLineFnV(line, format, args);
    va_end(args);
    WriteLogFnV(ENGINE_TRACE_LOG, line, -1, 1);
    if (GetLastError() != lastError)
        SetLastError(lastError);
}

QVPRTDLL_API void WINAPI VB_WriteLogFnV(const char *text)
try {
    // The front end's text is text, never a format.
    TraceLogFnV("%s", text ? text : "");
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

static bool FileThereFnB(const char *path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL RotateLogFilesFnBL(const char *name)
{
    char from[MAX_PATH], to[MAX_PATH];
    // Backup 5 is removed first, so the move into it cannot fail on an existing file.
    snprintf(to, sizeof to, "c:\\%s.bak%d", name, 5);
    if (FileThereFnB(to))
        DeleteFileA(to);
    BOOL result = FALSE;
    // Moves run from the highest backup down, so each target is already free. For "QVUSB" the
    // order is bak4→bak5, bak3→bak4, bak2→bak3, bak1→bak2, then QVUSB.log→bak1.
    for (int k = 4; k >= 0; k--) {
        if (k == 0)
            snprintf(from, sizeof from, "c:\\%s.log", name);
        else
            snprintf(from, sizeof from, "c:\\%s.bak%d", name, k);
        snprintf(to, sizeof to, "c:\\%s.bak%d", name, k + 1);
        // A missing source only sets this step's result to FALSE. Only the final step (the .log)
        // decides what is returned.
        result = FileThereFnB(from) ? MoveFileA(from, to) : FALSE;
    }
    return result;
}

QVPRTDLL_API int WINAPI VB_DeleteLogFile(void)
try {
    BOOL result = FALSE;
    static const char *const kLogs[] = {"PRVTR", "QVUSB", "VUDozu"};
    for (const char *name : kLogs)
        result = RotateLogFilesFnBL(name);
    return result;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

BOOL GrabDcBitsFnBL(HDC dc, void *buffer, DWORD size, int left, int top, int right, int bottom)
{
    // Width and height are absolute differences, and the copy is taken from (left, top).
    int width = abs(right - left), height = abs(bottom - top);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return FALSE;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    BOOL ok = FALSE;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, dc, left, top, SRCCOPY);
        // The old bitmap is selected back first, because GDI cannot delete a bitmap that is still
        // selected into a DC.
        SelectObject(memory, old);
        // GetBitmapBits returns the number of bytes it copied. For a 100×10 bitmap at 32 bits per
        // pixel (4000 bytes), size 4000 succeeds, while size 5000 copies 4000 and fails.
        ok = GetBitmapBits(bitmap, (LONG)size, buffer) == (LONG)size;
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return ok;
}

BOOL WriteBufferFileFnBL(const char *name, const void *buffer, DWORD count)
{
    HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // The file is closed on both outcomes. A short write counts as failure.
    BOOL ok = WriteFile(file, buffer, count, &written, nullptr) && written == count;
    CloseHandle(file);
    return ok;
}

BOOL DumpPrePrintBufferFnBL(HDC dc, const void *bits, DWORD size, int left, int top, int right, int bottom)
{
    HBITMAP bitmap = CreateCompatibleBitmap(dc, abs(right - left), abs(bottom - top));
    if (!bitmap)
        return FALSE;
    BOOL ok = FALSE;
    if (SetBitmapBits(bitmap, size, bits)) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char stem[64], path[MAX_PATH];
        // The random suffix lowers the chance that two dumps made in the same second share a name.
        snprintf(stem, sizeof stem, "%04d%02d%02d_%02d%02d%02d_%d", now.wYear, now.wMonth, now.wDay, now.wHour,
                 now.wMinute, now.wSecond, rand());
        snprintf(path, sizeof path, "c:\\log_%s.bmp", stem);
        WriteBitmapFile(bitmap, path, nullptr, DIB_MASKS_AS_COLOURS);
        snprintf(path, sizeof path, "c:\\log_%s.bin", stem);
        ok = WriteBufferFileFnBL(path, bits, size);
    }
    // The bitmap is deleted whether or not SetBitmapBits succeeded.
    DeleteObject(bitmap);
    return ok;
}
