/* Diagnostic logs of the server's threads, and the per-printer transfer log.
 *
 * A thread that wants a log creates its record (ThreadLogCtrlFnBL action 2),
 * names its file and switches it on; from then on every TqsLog call of that
 * thread appends one stamped text to that file. Threads without a record log
 * nothing. */
#pragma once
#include <windows.h>

#define THREADLOG_TEXT_MAX 4099   /* characters of one formatted text */

struct ThreadLogSt {
    DWORD dwThreadId;
    INT32 nEnable;
    char  szFile[MAX_PATH];
};

/* Actions of ThreadLogCtrlFnBL. */
#define THREADLOG_FREE_INDEX    0
#define THREADLOG_ALLOC_INDEX   1
#define THREADLOG_CREATE_RECORD 2
#define THREADLOG_FREE_RECORD   3

BOOL ThreadLogCtrlFnBL(DWORD reserved1, int action, DWORD reserved2);
/* Formats and writes one stamped text when the thread's log is on. */
void TqsLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Appends a text (length -1: up to its NUL) to the thread's file, stamped
 * when asked; returns the bytes written, 0 when nothing was written. The
 * caller's last-error value is kept. */
DWORD TqsLogWrite(const char *text, int length, BOOL stamp);
void TqsLogSetFile(const char *name);
void TqsLogEnable(BOOL on);
void TqsLogDelete(void);
void TqsLogTruncate(void);
/* The error block: the text framed by two marker lines, and the caller's
 * last-error value. */
void TqsLogError(const char *text);

/* Transfer log: Directory\TQnnn.log, one per printer slot. */
#define TRANSFER_LOG_HEAD_KEY   "--FileName--"
#define TRANSFER_LOG_HEAD_VALUE "--Download or Upload Time--"
#define TRANSFER_TIME_TEXT_SIZE 20

/* Path of a slot's transfer log; 0 when it does not fit. */
BOOL TransferLogPath(char *out, size_t size, const char *directory, UINT slot);
BOOL CreateTransferLog(const char *directory, UINT slot);
/* The key of a file's entry: its whole name as the folder holds it, with
 * the characters that the settings format would read otherwise ('=', a
 * leading '[' or blank) kept apart. FALSE when it does not fit in size
 * bytes. */
BOOL TransferLogKey(const char *fileName, char *out, size_t size);
/* Writes name (with its extension replaced by ext, or removed when ext is
 * NULL) = the time text of lastWrite into COMMON_<drive> (folder flag 0) or
 * LOCAL_<drive> (1), under the key of that name. lastWrite is a file time as the file system keeps it
 * (UTC); the entry holds local time. */
BOOL WriteTransferLog(UINT slot, UINT drive, const char *directory, const char *name,
                      const FILETIME *lastWrite, const char *ext, int folderFlag);
/* "yyyy/mm/dd-hh:mm:ss" of a file time (UTC in, local time out); out holds
 * at least TRANSFER_TIME_TEXT_SIZE bytes. */
void FileTimeText(const FILETIME *utc, char *out);
