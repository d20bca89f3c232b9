// Opening a record file that must already exist.
#include "fileopen.h"
#include "engine.h"
#include "tqlib.h"

HFILE OpenExistingFileFnHF(const char *path, int reportMissing, int *kind)
{
    int dummy;
    // kind is optional, so the dummy lets every path below set the result without a null test.
    int &result = kind ? *kind : dummy;
    // Any return that finds nothing better reports FAILED, such as a null or empty path.
    result = EXISTING_FAILED;
    if (!path || !path[0])
        return HFILE_ERROR;
    // The attributes are looked at before any open, so a missing file is found without an open
    // that could create it.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DWORD err = GetLastError();
        // Only a failed lookup with one of these not-found codes counts as missing. A directory,
        // or a lookup refused for another reason, goes to the reported branch. A directory is
        // reported as ERROR_ACCESS_DENIED.
        bool missing = attributes == INVALID_FILE_ATTRIBUTES &&
                       (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME ||
                        err == ERROR_BAD_NETPATH);
        if (missing)
            result = EXISTING_MISSING;
        // The read-only open creates nothing and shows the system's text with
        // the file's name.
        if (missing && reportMissing)
            OpenFileFnHF(path, TQ_OPEN_READ);
        else if (!missing)
            ShowLastErrorFnV(g_Engine.OwnerWindow, attributes == INVALID_FILE_ATTRIBUTES ? err : ERROR_ACCESS_DENIED,
                             path);
        return HFILE_ERROR;
    }
    // A file marked read-only is taken as such even where the system would
    // let this process write it.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
        if (hf != HFILE_ERROR)
            result = EXISTING_READ_ONLY;
        return hf;
    }
    // OPEN_EXISTING creates nothing. FILE_SHARE_READ lets other readers share the file but refuses
    // a second writer.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        result = EXISTING_READ_WRITE;
        // The system handle goes back as an HFILE; HandleOf turns it back.
        return (HFILE)(INT_PTR)h;
    }
    DWORD err = GetLastError();
    // When writing is refused, the file is opened read-only instead. The kind becomes READ_ONLY
    // only if that open works; otherwise it stays FAILED.
    if (err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT) {
        HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
        if (hf != HFILE_ERROR)
            result = EXISTING_READ_ONLY;
        return hf;
    }
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
        // Gone between the two looks.
        result = EXISTING_MISSING;
        if (reportMissing)
            OpenFileFnHF(path, TQ_OPEN_READ);
        return HFILE_ERROR;
    }
    // Held by another writer, or any other refusal.
    ShowLastErrorFnV(g_Engine.OwnerWindow, err, path);
    return HFILE_ERROR;
}

bool ReadAtFnB(HANDLE h, LONGLONG at, void *buffer, DWORD size, DWORD *got)
{
    LARGE_INTEGER pos;
    pos.QuadPart = at;
    DWORD read = 0;
    // A negative offset fails before any seek. A short read returns false but still reports what
    // it got: asking 100 bytes at 950 of a 1000-byte file gives false with *got = 50.
    bool ok = at >= 0 && SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && ReadFile(h, buffer, size, &read, nullptr);
    if (got)
        *got = ok ? read : 0;
    return ok && read == size;
}

bool WriteAtFnB(HANDLE h, LONGLONG at, const void *buffer, DWORD size)
{
    LARGE_INTEGER pos;
    pos.QuadPart = at;
    DWORD put = 0;
    // Succeeds only when all size bytes went out; a partial write counts as failure.
    return SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) && WriteFile(h, buffer, size, &put, nullptr) && put == size;
}
