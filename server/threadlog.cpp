/* Per-thread diagnostic logs and the per-slot transfer log. */
#include "threadlog.h"
#include "storagelog.h"
#include "pathsep.h"
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The TLS slot holding each thread's ThreadLogSt; while it is TLS_OUT_OF_INDEXES (also what a
// failed TlsAlloc returns), no thread finds a record and every logging call does nothing.
static DWORD s_LogIndex = TLS_OUT_OF_INDEXES;

// Returns NULL both when no slot exists and when this thread never created its record, so callers
// treat the two cases alike.
static ThreadLogSt *CurrentRecord()
{
    if (s_LogIndex == TLS_OUT_OF_INDEXES) return NULL;
    return (ThreadLogSt *)TlsGetValue(s_LogIndex);
}

/* The storage and record-file routines log into the calling thread's log. */
static void StorageLogWriter(const char *text)
{
    // Length -1 writes the text up to its NUL with a stamp, so the calling thread's enable flag
    // and file decide whether anything is written.
    TqsLogWrite(text, -1, TRUE);
}

// Every action keeps the caller's last-error value and returns TRUE whatever happened, so a failed
// allocation shows only as a thread that logs nothing.
BOOL ThreadLogCtrlFnBL(DWORD, int action, DWORD)
{
    DWORD keep = GetLastError();
    switch (action) {
    case THREADLOG_FREE_INDEX:
        // The storage writer is unhooked before the slot is released, so storage routines stop
        // calling into a slot being freed.
        SetStorageLogFn(NULL);
        if (s_LogIndex != TLS_OUT_OF_INDEXES) {
            TlsFree(s_LogIndex);
            s_LogIndex = TLS_OUT_OF_INDEXES;
        }
        break;
    case THREADLOG_ALLOC_INDEX:
        // Allocates only once; a repeated call keeps the existing slot and the records threads
        // already hold in it.
        if (s_LogIndex == TLS_OUT_OF_INDEXES) s_LogIndex = TlsAlloc();
        SetStorageLogFn(StorageLogWriter);
        break;
    case THREADLOG_CREATE_RECORD:
        // Only a thread without a record gets one, so a repeated call keeps its file name and
        // enable flag; calloc starts it off with no file until TqsLogSetFile and TqsLogEnable.
        if (s_LogIndex != TLS_OUT_OF_INDEXES && !TlsGetValue(s_LogIndex)) {
            ThreadLogSt *rec = (ThreadLogSt *)calloc(1, sizeof(ThreadLogSt));
            if (rec) {
                rec->dwThreadId = GetCurrentThreadId();
                // If the record cannot be stored it is freed, and the thread stays without a log.
                if (!TlsSetValue(s_LogIndex, rec)) free(rec);
            }
        }
        break;
    case THREADLOG_FREE_RECORD:
        if (s_LogIndex != TLS_OUT_OF_INDEXES) {
            ThreadLogSt *rec = (ThreadLogSt *)TlsGetValue(s_LogIndex);
            if (rec) {
                // The slot is cleared before the free so a later call on this thread finds no
                // record rather than freed memory.
                TlsSetValue(s_LogIndex, NULL);
                free(rec);
            }
        }
        break;
    }
    SetLastError(keep);
    return TRUE;
}

void TqsLogSetFile(const char *name)
{
    ThreadLogSt *rec = CurrentRecord();
    if (!rec) return;
    // Cleared first so a NULL name leaves no file and writes stop; a longer name is cut to
    // MAX_PATH-1 bytes.
    rec->szFile[0] = '\0';
    if (name) {
        strncpy(rec->szFile, name, sizeof rec->szFile - 1);
        rec->szFile[sizeof rec->szFile - 1] = '\0';
    }
}

void TqsLogEnable(BOOL on)
{
    ThreadLogSt *rec = CurrentRecord();
    if (rec) rec->nEnable = on ? 1 : 0;
}

void TqsLogDelete(void)
{
    DWORD keep = GetLastError();
    ThreadLogSt *rec = CurrentRecord();
    // The record keeps the name, so the next write creates the file again through OPEN_ALWAYS.
    if (rec && rec->szFile[0]) DeleteFileA(rec->szFile);
    SetLastError(keep);
}

void TqsLogTruncate(void)
{
    DWORD keep = GetLastError();
    ThreadLogSt *rec = CurrentRecord();
    if (rec && rec->szFile[0]) {
        // TRUNCATE_EXISTING empties the file only when it exists; a missing file stays missing and
        // its error is not passed on.
        HANDLE h = CreateFileA(rec->szFile, GENERIC_WRITE, 0, NULL, TRUNCATE_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    SetLastError(keep);
}

DWORD TqsLogWrite(const char *text, int length, BOOL stamp)
{
    DWORD keep = GetLastError();
    ThreadLogSt *rec = CurrentRecord();
    if (!rec || !rec->nEnable || !rec->szFile[0] || !text) {
        SetLastError(keep);
        return 0;
    }
    DWORD n = length < 0 ? (DWORD)strlen(text) : (DWORD)length;
    // The file is opened without sharing and closed again on every write, so it is locked only for
    // the length of one write; the first write creates it.
    HANDLE h = CreateFileA(rec->szFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        SetLastError(keep);
        return 0;
    }
    SetFilePointer(h, 0, NULL, FILE_END);
    DWORD total = 0, put = 0;
    if (stamp) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        char head[40];
        // A stamp such as "03/07 14:05:09.042: " takes 20 bytes, well inside head, and holds no
        // year.
        int m = snprintf(head, sizeof head, "%02i/%02i %02i:%02i:%02i.%03i: ", t.wMonth, t.wDay,
                         t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        if (m > 0 && WriteFile(h, head, (DWORD)m, &put, NULL)) total += put;
    }
    // total counts the stamp and text bytes actually written; a zero-length text writes only the
    // stamp.
    if (n && WriteFile(h, text, n, &put, NULL)) total += put;
    CloseHandle(h);
    SetLastError(keep);
    return total;
}

void TqsLog(const char *format, ...)
{
    DWORD keep = GetLastError();
    ThreadLogSt *rec = CurrentRecord();
    if (!rec || !rec->nEnable || !format) {
        SetLastError(keep);
        return;
    }
    char text[THREADLOG_TEXT_MAX + 1];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // vsnprintf returns the length the whole text would need, so a 5000-character result is cut to
    // 4099 here; a format error becomes an empty text.
    if (n < 0) n = 0;
    if (n > THREADLOG_TEXT_MAX) n = THREADLOG_TEXT_MAX;
    SetLastError(keep);
    TqsLogWrite(text, n, TRUE);
}

void TqsLogError(const char *text)
{
    // Taken before any logging so the number written is the caller's error, not one raised while
    // logging.
    DWORD keep = GetLastError();
    if (!text) text = "";
    TqsLog("\r\n<<ERR:%s------------------------------\r\n", text);
    TqsLog("GetLastError=%i\r\n", (int)keep);
    TqsLog("\r\n>>ERR:%s------------------------------\r\n", text);
    SetLastError(keep);
}

/* ---- transfer log ---- */

BOOL TransferLogPath(char *out, size_t size, const char *directory, UINT slot)
{
    if (!out || !size || !directory) return FALSE;
    // Slot numbers are 0-based and file numbers 1-based: slot 0 gives TQ001.log, slot 1000 gives
    // TQ1001.log; a cut path returns FALSE.
    int m = snprintf(out, size, "%s%sTQ%03u.log", directory, PathJoinSeparator(directory), slot + 1);
    return m > 0 && (size_t)m < size;
}

BOOL CreateTransferLog(const char *directory, UINT slot)
{
    char path[MAX_PATH];
    if (!TransferLogPath(path, sizeof path, directory, slot)) return FALSE;
    // CREATE_NEW fails on an existing file, so an existing log is never emptied or given its
    // header again.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(h);
    static const char *const kSections[] = {"LOCAL_0",  "LOCAL_1",  "LOCAL_2",
                                            "COMMON_0", "COMMON_1", "COMMON_2"};
    for (const char *section : kSections)
        WritePrivateProfileStringA(section, TRANSFER_LOG_HEAD_KEY, TRANSFER_LOG_HEAD_VALUE, path);
    return TRUE;
}

void FileTimeText(const FILETIME *utc, char *out)
{
    if (!out) return;
    out[0] = '\0';
    if (!utc) return;
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(utc, &local) || !FileTimeToSystemTime(&local, &t)) return;
    // Each modulo keeps a field within its width, so the text is at most 19 characters plus the
    // NUL; after a failed conversion out stays empty.
    snprintf(out, TRANSFER_TIME_TEXT_SIZE, "%04u/%02u/%02u-%02u:%02u:%02u", t.wYear % 10000u,
             t.wMonth % 100u, t.wDay % 100u, t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
}

BOOL TransferLogKey(const char *fileName, char *out, size_t size)
{
    if (!fileName || !out || !size) return FALSE;
    size_t n = strlen(fileName);
    /* A key of the settings format ends at its first '=', loses the blanks
     * in front of it, and a line that starts with '[' is read as a section.
     * Such a name gets a key that starts with '|' and holds '|' for each
     * '=': no file name holds that character, so the key is no other
     * file's. Every other name is its own key. */
    bool marked = fileName[0] == '[' || fileName[0] == ' ' || strchr(fileName, '=') != NULL;
    // A marked name needs one more byte for '|' besides the NUL; "a=b.txt" becomes "|a|b.txt".
    if (n + (marked ? 1 : 0) >= size) return FALSE;
    char *o = out;
    if (marked) *o++ = '|';
    for (const char *p = fileName; *p; p++) *o++ = (marked && *p == '=') ? '|' : *p;
    *o = '\0';
    return TRUE;
}

BOOL WriteTransferLog(UINT slot, UINT drive, const char *directory, const char *name,
                      const FILETIME *lastWrite, const char *ext, int folderFlag)
{
    if (!name || !directory) return FALSE;
    size_t nameLen = strlen(name);
    size_t extLen = ext ? strlen(ext) : 0;
    // Keeps name and extension inside file, which is twice MAX_PATH, with key one byte larger for
    // the '|' prefix.
    if (nameLen + extLen >= MAX_PATH) return FALSE;

    char file[MAX_PATH * 2], key[MAX_PATH * 2 + 1];
    memcpy(file, name, nameLen + 1);
    // Only the text after the last dot goes: "a.b.txt" with ".log" gives "a.b.log"; a name without
    // a dot just gets ext appended.
    char *dot = strrchr(file, '.');
    if (dot) *dot = '\0';
    if (ext) strcat(file, ext);
    if (!TransferLogKey(file, key, sizeof key)) return FALSE;

    char path[MAX_PATH];
    if (!TransferLogPath(path, sizeof path, directory, slot)) return FALSE;
    char section[16];
    // Section LOCAL_2 or COMMON_2 for drive 2; CreateTransferLog writes header entries only for
    // drives 0 to 2.
    snprintf(section, sizeof section, "%s_%u", folderFlag ? "LOCAL" : "COMMON", drive);
    char value[TRANSFER_TIME_TEXT_SIZE];
    // When the time cannot be converted the entry is written with an empty value.
    FileTimeText(lastWrite, value);
    return WritePrivateProfileStringA(section, key, value, path);
}
