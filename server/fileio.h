/* Whole reads and writes on system handles for the server's file code: a
 * transfer that moves fewer bytes than asked for is a failure, with its own
 * last error when the system reported none (ERROR_HANDLE_EOF for a read
 * that met the end of the file, ERROR_WRITE_FAULT for a short write).
 * Positions and sizes are 64-bit. */
#pragma once
#include <windows.h>
#include <stdint.h>
#include "temproom.h"

/* HFILE is the integer form of a system file handle. */
static inline HANDLE HandleOf(HFILE hf)
{
    return (HANDLE)(INT_PTR)hf;
}

static inline bool ReadWhole(HANDLE h, void *buf, DWORD n)
{
    DWORD got = 0;
    if (!ReadFile(h, buf, n, &got, NULL)) return false;
    if (got == n) return true;
    SetLastError(ERROR_HANDLE_EOF);
    return false;
}

/* Nothing to write is done at once (an empty area may have no buffer).
 * What is written counts for the download copy the thread makes, if any
 * (temproom.h). */
static inline bool WriteWhole(HANDLE h, const void *buf, DWORD n)
{
    if (n == 0) return true;
    DWORD put = 0;
    bool ok = WriteFile(h, buf, n, &put, NULL);
    if (ok && put != n) {
        SetLastError(ERROR_WRITE_FAULT);
        ok = false;
    }
    TempRoomWritten(put);
    return ok;
}

/* Moves the file pointer to pos, from the start unless how says otherwise. */
static inline bool SeekTo(HANDLE h, int64_t pos, DWORD how = FILE_BEGIN)
{
    LARGE_INTEGER li;
    li.QuadPart = pos;
    return SetFilePointerEx(h, li, NULL, how) != 0;
}

/* Size of an open file, or -1. */
static inline int64_t FileSizeOf(HANDLE h)
{
    LARGE_INTEGER li;
    return GetFileSizeEx(h, &li) ? li.QuadPart : -1;
}

/* Writes what the system still caches of the file at path to the disk. A
 * file that is moved over a stored one is flushed first: after a power cut
 * the stored file is then the old one or the new one whole, never one of
 * full size whose data was not written. */
static inline bool FlushFileAt(const char *path)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = FlushFileBuffers(h) != 0;
    DWORD ec = GetLastError();
    CloseHandle(h);
    if (!ok) SetLastError(ec);
    return ok;
}

/* Closes a file handle when the scope ends, however it ends (also by an
 * exception), unless Release handed it on. INVALID_HANDLE_VALUE and NULL
 * hold nothing. The last error is kept. */
class FileHandleHeld {
public:
    explicit FileHandleHeld(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~FileHandleHeld() { Close(); }
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != NULL; }
    HANDLE Release()
    {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    void Close()
    {
        if (!Valid()) return;
        DWORD ec = GetLastError();
        CloseHandle(Release());
        SetLastError(ec);
    }
    /* Closes what is held and holds h. */
    void Reset(HANDLE h)
    {
        Close();
        h_ = h;
    }
    FileHandleHeld(const FileHandleHeld &) = delete;
    FileHandleHeld &operator=(const FileHandleHeld &) = delete;

private:
    HANDLE h_;
};

/* Deletes a temporary file when the scope ends, however it ends (also by
 * an exception), unless Keep was called: a file moved into place under
 * another name is kept, since its temporary name may soon be another
 * writer's. path is the caller's buffer; an empty one names no file yet.
 * The last error is kept. */
class TempFileGuard {
public:
    explicit TempFileGuard(const char *path) : path_(path) {}
    ~TempFileGuard()
    {
        if (!path_ || !path_[0]) return;
        DWORD ec = GetLastError();
        DeleteFileA(path_);
        SetLastError(ec);
    }
    void Keep() { path_ = NULL; }
    TempFileGuard(const TempFileGuard &) = delete;
    TempFileGuard &operator=(const TempFileGuard &) = delete;

private:
    const char *path_;
};
