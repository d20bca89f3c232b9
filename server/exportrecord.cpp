/* The record of the text exports the server has written. */
#include "exportrecord.h"
#include "fileio.h"
#include "lockheld.h"
#include "pathsep.h"
#include "storedfile.h"
#include <stdint.h>

namespace {

/* Sessions add to the record on threads of their own while the drop pass
 * reads it on the main window's. */
SRWLOCK g_recordLock = SRWLOCK_INIT;

void EnterRecordWrite(void) { AcquireSRWLockExclusive(&g_recordLock); }
void LeaveRecordWrite(void) { ReleaseSRWLockExclusive(&g_recordLock); }
void EnterRecordRead(void) { AcquireSRWLockShared(&g_recordLock); }
void LeaveRecordRead(void) { ReleaseSRWLockShared(&g_recordLock); }

bool RecordPath(const char *directory, std::string *out)
{
    *out = std::string(directory) + PathJoinSeparator(directory) + EXPORT_RECORD_NAME;
    return out->size() < MAX_PATH;
}

/* The full path of an existing file by its long name, as the drop pass
 * finds the file. */
bool FullLongPath(const char *path, std::string *out)
{
    char full[MAX_PATH * 2], longName[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path, sizeof full, full, NULL);
    if (!n || n >= sizeof full) return false;
    DWORD m = GetLongPathNameA(full, longName, sizeof longName);
    *out = m && m < sizeof longName ? longName : full;
    return true;
}

/* The paths of the record; true also when there is no record yet, false
 * when one exists and cannot be read. */
bool ReadRecord(const std::string &record, std::vector<std::string> *paths)
{
    paths->clear();
    FileHandleHeld h(CreateFileA(record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!h.Valid()) return GetLastError() == ERROR_FILE_NOT_FOUND;
    int64_t size = FileSizeOf(h.Get());
    if (size < 0 || size > MAXLONG) {
        SetLastError(ERROR_FILE_INVALID);
        return false;
    }
    std::string text((size_t)size, '\0');
    if (size && !ReadWhole(h.Get(), &text[0], (DWORD)size)) return false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        if (end > at) paths->push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

/* Writes the paths into a new file beside the record and moves it over the
 * record once it is on the disk. */
bool WriteRecord(const char *directory, const std::string &record, const std::vector<std::string> &paths)
{
    std::string text;
    for (const std::string &p : paths) text += p + "\r\n";
    char staging[MAX_PATH] = "";
    TempFileGuard guard(staging);
    if (!GetTempFileNameA(directory, "TQX", 0, staging)) {
        staging[0] = '\0';
        return false;
    }
    FileHandleHeld out(CreateFileA(staging, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!out.Valid()) return false;
    if (!WriteWhole(out.Get(), text.data(), (DWORD)text.size()) || !FlushFileBuffers(out.Get())) return false;
    out.Close();
    if (!MoveOverStoredFile(staging, record.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    guard.Keep();
    return true;
}

} // namespace

bool RecordTextExport(const char *directory, const char *textPath)
{
    if (!directory || !directory[0]) return true;
    std::string record, path;
    if (!textPath || !RecordPath(directory, &record) || !FullLongPath(textPath, &path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    LockHeld<EnterRecordWrite, LeaveRecordWrite> lock;
    std::vector<std::string> paths;
    if (!ReadRecord(record, &paths)) return false;
    for (const std::string &p : paths)
        if (lstrcmpiA(p.c_str(), path.c_str()) == 0) return true;
    paths.push_back(path);
    return WriteRecord(directory, record, paths);
}

bool RecordedTextExports(const char *directory, std::vector<std::string> *paths)
{
    paths->clear();
    std::string record;
    if (!directory || !directory[0] || !RecordPath(directory, &record)) return true;
    LockHeld<EnterRecordRead, LeaveRecordRead> lock;
    if (ReadRecord(record, paths)) return true;
    DWORD error = GetLastError();
    paths->clear();
    SetLastError(error);
    return false;
}
