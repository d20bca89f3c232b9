/* Append-only diagnostic logs: the library's debug log with its switch, a
 * plain line writer, a writer that rotates its file by size and purges old
 * rotated files, and a stopwatch. Every writer opens, appends and closes the
 * file per call, so a log survives a crash and several processes can append
 * to one file; each append goes to the end of the file as it is then. The
 * writers never report a failure and leave the caller's last error alone. */
#include "internal.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

/* Debug log switch and path: plain values, set at start by the host. */
static volatile LONG s_logOn;
static char s_logPath[MAX_PATH] = "TQS_Lib.log";

/* Lines of different threads of this process never interleave within a line,
 * and a rotation is never raced by a write of this process. */
static SRWLOCK s_logLock = SRWLOCK_INIT;

namespace {

/* Keeps the caller's last error value across the system calls of a writer. */
class KeepLastError {
public:
    KeepLastError() : saved_(GetLastError()) {}
    ~KeepLastError() { SetLastError(saved_); }

private:
    DWORD saved_;
};

class LogLock {
public:
    LogLock() { AcquireSRWLockExclusive(&s_logLock); }
    ~LogLock() { ReleaseSRWLockExclusive(&s_logLock); }
};

} // namespace

/* Opens path for appending (created when missing); writes always land at the
 * end of the file, whoever else appends to it. */
static HANDLE OpenForAppend(const char *path, DWORD extraAccess, DWORD share)
{
    return CreateFileA(path, FILE_APPEND_DATA | SYNCHRONIZE | extraAccess, share, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
}

static void WriteAll(HANDLE h, const char *data, DWORD n)
{
    while (n) {
        DWORD put = 0;
        if (!WriteFile(h, data, n, &put, NULL) || put == 0) return;
        data += put;
        n -= put;
    }
}

/* "hh:mm:ss.mmm[thread]: ", with "MM/DD " in front for the rotating log. */
static int FormatStamp(char *out, size_t size, bool withDate)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (withDate)
        return snprintf(out, size, "%02d/%02d %02i:%02i:%02i.%03i[%04ld]: ", t.wMonth, t.wDay, t.wHour, t.wMinute,
                        t.wSecond, t.wMilliseconds, (long)GetCurrentThreadId());
    return snprintf(out, size, "%02i:%02i:%02i.%03i[%04ld]: ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                    (long)GetCurrentThreadId());
}

/* Appends the stamp (when asked) and len bytes of text to path; the caller
 * holds the log lock. Returns whether the file could be opened. */
static bool AppendStamped(const char *path, const char *text, INT32 len, bool stamp, bool withDate)
{
    HANDLE h = OpenForAppend(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (stamp) {
        char head[64];
        int n = FormatStamp(head, sizeof head, withDate);
        if (n > 0) WriteAll(h, head, (DWORD)n);
    }
    WriteAll(h, text, (DWORD)len);
    CloseHandle(h);
    return true;
}

TQLIB_API void WINAPI s_enable_log(int on, const char *path)
try {
    KeepLastError keep;
    LogLock lock;
    InterlockedExchange(&s_logOn, on);
    if (path) UtilCopyText(s_logPath, sizeof s_logPath, path);
} catch (...) {
    ExportFailed();
}

TQLIB_API INT32 WINAPI s_log(const char *text, INT32 len, int stamp)
try {
    if (!text) return 0;
    KeepLastError keep;
    if (len < 0) len = (INT32)strlen(text);
    if (len == 0) return 0;
    LogLock lock;
    AppendStamped(s_logPath, text, len, stamp != 0, false);
    return len;
} catch (...) {
    return ExportFailed<INT32>(0);
}

TQLIB_API int __cdecl s_printd(const char *format, ...)
try {
    if (!s_logOn || !format) return 0;
    KeepLastError keep;
    char text[2000];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return 0;
    return s_log(text, -1, 1);
} catch (...) {
    return ExportFailed<int>(0);
}

/* One line of the line log, after the date and time when stamp is set. */
static void WriteLogLine(const char *path, const char *text, short len, bool stamp)
{
    if (!path || !text) return;
    KeepLastError keep;
    INT32 n = len < 0 ? (INT32)strlen(text) : len;
    LogLock lock;
    HANDLE h = OpenForAppend(path, 0, FILE_SHARE_READ);
    if (h == INVALID_HANDLE_VALUE) return;
    if (stamp) {
        char head[64];
        int m = FormatStamp(head, sizeof head, true);
        if (m > 0) WriteAll(h, head, (DWORD)m);
    }
    WriteAll(h, text, (DWORD)n);
    WriteAll(h, "\r\n", 2);
    CloseHandle(h);
}

#if defined(UTIL_QVLIB)
TQLIB_API void WINAPI WriteLogFnV(const char *path, const char *text, short len, int stamp)
try {
    WriteLogLine(path, text, len, stamp != 0);
} catch (...) {
    ExportFailed();
}
#else
TQLIB_API void WINAPI WriteLogFnV(const char *path, const char *text, short len)
try {
    WriteLogLine(path, text, len, false);
} catch (...) {
    ExportFailed();
}
#endif

#if !defined(UTIL_ZSLIB)

/* ---- the rotating log ---- */

/* Days since 1 March of year 0 on the Gregorian calendar. */
static long DayNumber(int year, int month, int day)
{
    if (month <= 2) {
        year--;
        month += 12;
    }
    return 365L * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day;
}

/* The log path without its last four characters (its ".log"), or false when
 * the path is too short to have them. */
static bool LogStem(const char *path, char *stem, size_t size)
{
    size_t n = strlen(path);
    if (n < 4 || n - 4 >= size) return false;
    memcpy(stem, path, n - 4);
    stem[n - 4] = '\0';
    return true;
}

/* Renames the log to its stem plus the local date and time when it has grown
 * beyond the limit ([System Data] LOG_FILE_MAX_SIZE megabytes). */
static void RotateBySize(const char *path, const char *stem)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &info)) return;
    unsigned long long size = (unsigned long long)info.nFileSizeHigh << 32 | info.nFileSizeLow;
    unsigned long long limit = (unsigned long long)UtilIniGetInt("System Data", "LOG_FILE_MAX_SIZE", 1) * 1048576ull;
    if (size <= limit) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    char rotated[MAX_PATH + 32];
    snprintf(rotated, sizeof rotated, "%s%02d%02d%02d%02d%02d.log", stem, t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute);
    DeleteFileA(rotated);
    MoveFileA(path, rotated);
}

/* Deletes the files "<stem>*.log" whose last write lies more than
 * [System Data] LOG_FILE_MAX_TIME days (calendar days) before today. */
static void PurgeOld(const char *stem)
{
    char pattern[MAX_PATH + 8];
    snprintf(pattern, sizeof pattern, "%s*.log", stem);
    const char *slash = PathLastSeparator(stem, "\\:");
    size_t folderLen = slash ? (size_t)(slash - stem) + 1 : 0;

    long maxDays = (long)UtilIniGetInt("System Data", "LOG_FILE_MAX_TIME", 30);
    SYSTEMTIME now;
    GetLocalTime(&now);
    long today = DayNumber(now.wYear, now.wMonth, now.wDay);

    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        FILETIME local;
        SYSTEMTIME written;
        if (!FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &written))
            continue;
        if (today - DayNumber(written.wYear, written.wMonth, written.wDay) <= maxDays) continue;
        char file[MAX_PATH * 2];
        if (folderLen + strlen(found.cFileName) >= sizeof file) continue;
        memcpy(file, stem, folderLen);
        strcpy(file + folderLen, found.cFileName);
        DeleteFileA(file);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

TQLIB_API INT32 WINAPI qvlibWriteLog(const char *text, INT32 len, int stamp, const char *path)
try {
    if (!text || !path) return 0;
    KeepLastError keep;
    if (len < 0) len = (INT32)strlen(text);
    if (len == 0) return 0;
    LogLock lock;
    if (AppendStamped(path, text, len, stamp != 0, true)) {
        char stem[MAX_PATH];
        if (LogStem(path, stem, sizeof stem)) {
            RotateBySize(path, stem);
            PurgeOld(stem);
        }
    }
    return len;
} catch (...) {
    return ExportFailed<INT32>(0);
}

/* ---- stopwatch ---- */

static volatile LONGLONG s_counterStart;
static volatile LONGLONG s_counterFrequency;

TQLIB_API INT32 WINAPI QvCounter(int op)
try {
    KeepLastError keep;
    if (op != 0 && op != 1) return -1;
    LARGE_INTEGER value;
    LONGLONG frequency = InterlockedCompareExchange64(&s_counterFrequency, 0, 0);
    if (!frequency) {
        if (!QueryPerformanceFrequency(&value) || value.QuadPart == 0) return -1;
        frequency = value.QuadPart;
        InterlockedExchange64(&s_counterFrequency, frequency);
    }
    if (!QueryPerformanceCounter(&value)) return -1;
    if (op == 0) {
        InterlockedExchange64(&s_counterStart, value.QuadPart);
        return 0;
    }
    LONGLONG start = InterlockedCompareExchange64(&s_counterStart, 0, 0);
    double ms = (double)(value.QuadPart - start) * 1000.0 / (double)frequency;
    s_printd("Counter elapse: %10.4fms\r\n", ms);
    return (INT32)(ms + 0.5);
} catch (...) {
    return ExportFailed<INT32>(-1);
}

#endif
