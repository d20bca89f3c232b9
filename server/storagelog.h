/* Diagnostic lines of the storage and record-file routines. They belong in
 * the calling thread's log; the log module hands its writer over with
 * SetStorageLogFn when the server starts. Without a writer nothing is
 * written. The writer gets one formatted text that carries its own "\r\n". */
#pragma once

typedef void (*StorageLogFn)(const char *text);

void SetStorageLogFn(StorageLogFn fn);
void StorageLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
