// The engine's one way of opening a record file that must already exist
// (formats, sub-formats, databases it reads and updates): the utility
// library's read-write opens create a missing file, which would leave an
// empty format behind wherever a wrong path was given.
#pragma once
#include <windows.h>

enum ExistingOpenKind {
    EXISTING_READ_WRITE = 0,   // opened for reading and writing
    EXISTING_READ_ONLY  = 1,   // the file refuses writing: opened for reading
    EXISTING_MISSING    = 2,   // no such file; nothing was created
    EXISTING_FAILED     = 3,   // there, but it cannot be opened at all
};

// Opens path for reading and writing when it exists, for reading only when
// it exists but refuses writing, and never creates it. A missing file is
// reported through the utility library's read-only open (its message names
// the file) when reportMissing is non-zero, otherwise skipped silently; a
// file that cannot be opened at all is always reported. *kind (optional)
// tells the cases apart. HFILE_ERROR unless opened.
HFILE OpenExistingFileFnHF(const char *path, int reportMissing, int *kind);

// The Win32 handle behind a file the utility library opened.
inline HANDLE HandleOf(HFILE file)
{
    return (HANDLE)(INT_PTR)file;
}

// An open file (the system's handle, or the utility library's HFILE: the
// same handle, the failure values alike), closed however the scope that
// holds it ends.
struct FileHeld {
    HANDLE handle;
    explicit FileHeld(HANDLE opened) : handle(opened) {}
    explicit FileHeld(HFILE opened) : handle(HandleOf(opened)) {}
    FileHeld(const FileHeld &) = delete;
    FileHeld &operator=(const FileHeld &) = delete;
    ~FileHeld() { Close(); }
    bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
    HFILE File() const { return (HFILE)(INT_PTR)handle; }
    // false when the system could not close it.
    bool Close()
    {
        BOOL closed = TRUE;
        if (handle != INVALID_HANDLE_VALUE)
            closed = CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }
};

// Reads or writes exactly size bytes at offset at of an open file. *got
// (optional) is told how many bytes the read took, 0 when it failed.
bool ReadAtFnB(HANDLE h, LONGLONG at, void *buffer, DWORD size, DWORD *got = nullptr);
bool WriteAtFnB(HANDLE h, LONGLONG at, const void *buffer, DWORD size);
