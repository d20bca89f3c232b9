/* Output files of the library: written through one buffer, and for record
 * files built from a source, as a temporary file that replaces the target
 * only when it is complete. */
#include "internal.h"
#include <string.h>

// Writes collect in one 64 KB buffer and reach the file only when it fills, or before a seek, a
// positioned write or the close.
static const size_t kBufferSize = 64 * 1024;

bool OdbcFile::Open(const char *path, DWORD disposition)
{
    // A reopen first closes any earlier handle; used_ and failed_ start afresh, so a failure on an
    // earlier file does not carry over.
    Close();
    path_ = path;
    h_ = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, disposition,
                     FILE_ATTRIBUTE_NORMAL, NULL);
    if (h_ == INVALID_HANDLE_VALUE) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, path);
        return false;
    }
    buf_.resize(kBufferSize);
    used_ = 0;
    failed_ = false;
    return true;
}

bool OdbcFile::Create(const char *path)
{
    return Open(path, CREATE_ALWAYS);
}

bool OdbcFile::OpenExisting(const char *path)
{
    return Open(path, OPEN_EXISTING);
}

bool OdbcFile::ReadAt(uint32_t offset, void *data, size_t n)
{
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    // Reads straight from the handle and moves the file position, so it sees only bytes already
    // flushed; a short read counts as failure.
    return SetFilePointerEx(h_, at, NULL, FILE_BEGIN) && ReadFile(h_, data, (DWORD)n, &got, NULL) && got == n;
}

void OdbcFile::SeekTo(uint32_t offset)
{
    // Buffered bytes are flushed first, so they land where the file stood before the seek.
    if (failed_ || h_ == INVALID_HANDLE_VALUE || !FlushBuffer()) return;
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(h_, at, NULL, FILE_BEGIN)) failed_ = true;
}

bool OdbcFile::FlushBuffer()
{
    size_t done = 0;
    while (done < used_ && !failed_) {
        DWORD wrote = 0;
        // A write that reports success with no bytes counts as failure, which keeps the loop from
        // spinning.
        if (!WriteFile(h_, buf_.data() + done, (DWORD)(used_ - done), &wrote, NULL) || !wrote)
            failed_ = true;
        done += wrote;
    }
    used_ = 0;
    return !failed_;
}

void OdbcFile::Write(const void *data, size_t n)
{
    // After a failure, writes are dropped silently; Finish reports it with the file's path.
    if (failed_ || h_ == INVALID_HANDLE_VALUE) return;
    const char *p = (const char *)data;
    while (n) {
        if (used_ == buf_.size() && !FlushBuffer()) return;
        size_t take = buf_.size() - used_;
        if (take > n) take = n;
        memcpy(buf_.data() + used_, p, take);
        used_ += take;
        p += take;
        n -= take;
    }
}

void OdbcFile::WriteAt(uint32_t offset, const void *data, size_t n)
{
    if (failed_ || h_ == INVALID_HANDLE_VALUE || !FlushBuffer()) return;
    LARGE_INTEGER at, zero;
    at.QuadPart = offset;
    zero.QuadPart = 0;
    DWORD wrote = 0;
    // Having written at the offset, the position goes back to the end of the file, so later Write
    // calls append.
    if (!SetFilePointerEx(h_, at, NULL, FILE_BEGIN) || !WriteFile(h_, data, (DWORD)n, &wrote, NULL) ||
        wrote != n || !SetFilePointerEx(h_, zero, NULL, FILE_END))
        failed_ = true;
}

bool OdbcFile::Finish()
{
    if (h_ == INVALID_HANDLE_VALUE) return false;
    FlushBuffer();
    if (!CloseHandle(h_)) failed_ = true;
    h_ = INVALID_HANDLE_VALUE;
    if (failed_) {
        OdbcSetError(ODBC_TXT_FILE_WRITE, path_.c_str());
        return false;
    }
    return true;
}

void OdbcFile::Close()
{
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    used_ = 0;
}

OdbcReplacingFile::~OdbcReplacingFile()
{
    Close();
    if (!temp_.empty()) DeleteFileA(temp_.c_str());
}

bool OdbcReplacingFile::Create(const char *target)
{
    target_ = target;
    char full[MAX_PATH];
    char *namePart = NULL;
    DWORD n = GetFullPathNameA(target, sizeof full, full, &namePart);
    char temp[MAX_PATH];
    // The full path must name a file inside a folder; that folder is where the temporary file
    // goes, beside the target.
    if (!n || n >= sizeof full || !namePart || namePart == full) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, target);
        return false;
    }
    std::string folder(full, (size_t)(namePart - full));
    /* Room for the temporary name before the file is made: a file made is
     * always deleted. */
    temp_.reserve(MAX_PATH);
    // With 0 as its number, GetTempFileNameA makes the file itself, which is why Open uses
    // TRUNCATE_EXISTING next.
    if (!GetTempFileNameA(folder.c_str(), "odb", 0, temp)) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, target);
        return false;
    }
    temp_ = temp;
    if (!Open(temp, TRUNCATE_EXISTING)) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, target);
        return false;
    }
    // Error texts from here on name the target rather than the temporary file.
    path_ = target_;
    return true;
}

bool OdbcReplacingFile::Commit()
{
    if (!Finish()) return false;
    // MOVEFILE_COPY_ALLOWED lets the replacement cross volumes; the temporary file is given up
    // only once it has become the target.
    if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, target_.c_str());
        return false;
    }
    // Cleared so the destructor does not delete the file now standing at the target.
    temp_.clear();
    return true;
}
