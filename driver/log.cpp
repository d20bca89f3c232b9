// The driver's debug log "C:\PRVTR.LOG", switched on by [QVUSB] LOG of
// "QVUSB.INI", which is read once a process.
#include "prvtr.h"
#include <stdarg.h>
#include <stdio.h>

#define PRVTR_LOG_FILE "C:\\PRVTR.LOG"
#define PRVTR_LOG_TEXT 2400

static volatile LONG s_logState = -1;   // -1 not read yet, else 0 or 1

static BOOL LogOn(void)
{
    // The first call reads the setting. GetPrivateProfileInt looks for a file name without a path
    // in the Windows directory.
    if (s_logState < 0)
        InterlockedExchange(&s_logState, GetPrivateProfileIntA("QVUSB", "LOG", 0, "QVUSB.INI") ? 1 : 0);
    return s_logState != 0;
}

void PrvtrLog(const char *format, ...)
{
    // The caller's last error is restored at the end, so logging never changes what GetLastError
    // reports afterwards.
    DWORD lastError = GetLastError();
    if (LogOn()) {
        char text[PRVTR_LOG_TEXT + 1];
        va_list args;
        va_start(args, format);
        // Text beyond 2400 characters is cut, and an encoding error leaves an empty line.
        int n = vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (n < 0) text[0] = '\0';
        OutputDebugStringA(text);

        // No sharing: while another handle holds the file open, the line reaches only the debugger
        // output.
        HANDLE f = CreateFileA(PRVTR_LOG_FILE, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            SYSTEMTIME t;
            GetLocalTime(&t);
            char prefix[40];
            int len = snprintf(prefix, sizeof prefix, "%02i/%02i %02i:%02i:%02i.%03i: ", t.wMonth, t.wDay, t.wHour,
                               t.wMinute, t.wSecond, t.wMilliseconds);
            DWORD written;
            // Appends, since OPEN_ALWAYS opens an existing file at its start.
            SetFilePointer(f, 0, nullptr, FILE_END);
            WriteFile(f, prefix, (DWORD)len, &written, nullptr);
            WriteFile(f, text, (DWORD)strlen(text), &written, nullptr);
            CloseHandle(f);
        }
    }
    SetLastError(lastError);
}
