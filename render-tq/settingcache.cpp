// Values of the settings file that the font code reads for every item it
// opens, kept while the file stays as it was. Reading a value through the
// profile functions costs far more than asking for the file's size and
// time; every thread of the process shares the kept values.
#include "fonts/fontint.h"
#include "modulelock.h"
#include <string.h>
#include <new>
#include <string>
#include <vector>

namespace {

// The stamps taken on this thread within the open stamp scopes: an item
// looks at a few files only; a further one is not kept.
struct ScopeStamps {
    int depth;
    int count;
    struct {
        char path[MAX_PATH];
        BOOL found;
        FileStampSt stamp;
    } taken[4];
};
thread_local ScopeStamps t_scope;

BOOL StampOfFile(const char *path, FileStampSt *stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d) || (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    stamp->size = ((ULONGLONG)d.nFileSizeHigh << 32) | d.nFileSizeLow;
    stamp->written = d.ftLastWriteTime;
    return TRUE;
}

}  // namespace

FileStampScope::FileStampScope()
{
    t_scope.depth++;
}

FileStampScope::~FileStampScope()
{
    if (--t_scope.depth == 0) t_scope.count = 0;
}

BOOL GetFileStamp(const char *path, FileStampSt *stamp)
{
    if (!path) return FALSE;
    ScopeStamps &s = t_scope;
    if (s.depth == 0) return StampOfFile(path, stamp);
    for (int i = 0; i < s.count; i++) {
        if (strcmp(s.taken[i].path, path) != 0) continue;
        if (s.taken[i].found) *stamp = s.taken[i].stamp;
        return s.taken[i].found;
    }
    FileStampSt own = {};
    BOOL found = StampOfFile(path, &own);
    if (found) *stamp = own;
    size_t n = strlen(path);
    if (s.count < (int)(sizeof s.taken / sizeof s.taken[0]) && n < sizeof s.taken[0].path) {
        memcpy(s.taken[s.count].path, path, n + 1);
        s.taken[s.count].found = found;
        s.taken[s.count].stamp = own;
        s.count++;
    }
    return found;
}

BOOL SameFileStamp(const FileStampSt &a, const FileStampSt &b)
{
    return a.size == b.size && a.written.dwLowDateTime == b.written.dwLowDateTime &&
           a.written.dwHighDateTime == b.written.dwHighDateTime;
}

BOOL IsFileStampSettled(const FileStampSt &stamp)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG n = ((ULONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
    ULONGLONG w = ((ULONGLONG)stamp.written.dwHighDateTime << 32) | stamp.written.dwLowDateTime;
    // File times count 100 ns; a time ahead of the clock is never settled.
    return n >= w && n - w >= (ULONGLONG)FILE_SETTLE_SECONDS * 10000000u;
}

namespace {

struct KeptValue {
    std::string file, key;
    FileStampSt stamp;
    DWORD size;         // of the buffer it was read into
    DWORD length;       // what GetPrivateProfileStringA returned
    std::string text;   // the bytes it wrote, terminator included
};

ModuleLock s_lock;
std::vector<KeptValue> *s_values;  // created at the first value kept

// The bytes that GetPrivateProfileStringA left in a buffer of size: the
// value and its terminator, cut to the buffer.
DWORD WrittenBytes(DWORD length, DWORD size)
{
    return length + 1 < size ? length + 1 : size;
}

}  // namespace

DWORD ReadSystemDataValue(const char *key, char *out, DWORD size)
{
    const char *file = ZOLGetIniFileName();
    FileStampSt stamp;
    // The stamp is taken before the value is read: a change in between
    // gives the file a newer stamp, under which the value is read again.
    BOOL keep = size > 0 && GetFileStamp(file, &stamp) && IsFileStampSettled(stamp);
    if (keep) {
        ModuleLock::Hold guard(s_lock);
        if (s_values) {
            for (const KeptValue &v : *s_values) {
                if (v.key != key || v.file != file) continue;
                if (!SameFileStamp(v.stamp, stamp) || v.size != size) break;
                memcpy(out, v.text.data(), v.text.size());
                return v.length;
            }
        }
    }
    DWORD n = GetPrivateProfileStringA(SYSTEM_DATA_SECTION, key, "", out, size, file);
    if (!keep) return n;
    ModuleLock::Hold guard(s_lock);
    if (!s_values) s_values = new (std::nothrow) std::vector<KeptValue>;
    if (!s_values) return n;
    for (size_t i = 0; i < s_values->size(); i++) {
        if ((*s_values)[i].key == key && (*s_values)[i].file == file) {
            s_values->erase(s_values->begin() + (long)i);
            break;
        }
    }
    s_values->push_back(KeptValue{file, key, stamp, size, n, std::string(out, WrittenBytes(n, size))});
    return n;
}

void FreeSettingCache(void)
{
    ModuleLock::Hold guard(s_lock);
    delete s_values;
    s_values = NULL;
}
