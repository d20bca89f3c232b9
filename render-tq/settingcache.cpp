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

// The thread slot that points to a thread's outermost open stamp scope,
// taken at the first scope of the process and given back when the library
// is unloaded; without one no stamp is kept. A thread's first scope takes
// no memory: a variable of each thread would be made then, in memory whose
// lack would end the process.
volatile LONG s_scopeSlot = (LONG)TLS_OUT_OF_INDEXES;

DWORD ScopeSlot()
{
    LONG slot = s_scopeSlot;
    if (slot != (LONG)TLS_OUT_OF_INDEXES) return (DWORD)slot;
    DWORD mine = TlsAlloc();
    if (mine == TLS_OUT_OF_INDEXES) return mine;
    slot = InterlockedCompareExchange(&s_scopeSlot, (LONG)mine, (LONG)TLS_OUT_OF_INDEXES);
    if (slot == (LONG)TLS_OUT_OF_INDEXES) return mine;
    TlsFree(mine);   // another thread's came first
    return (DWORD)slot;
}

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
    DWORD slot = ScopeSlot();
    if (slot != TLS_OUT_OF_INDEXES && !TlsGetValue(slot)) outermost_ = TlsSetValue(slot, this);
}

FileStampScope::~FileStampScope()
{
    if (outermost_) TlsSetValue((DWORD)s_scopeSlot, NULL);
}

BOOL GetFileStamp(const char *path, FileStampSt *stamp)
{
    if (!path) return FALSE;
    DWORD slot = (DWORD)s_scopeSlot;
    FileStampScope *s = slot != TLS_OUT_OF_INDEXES ? (FileStampScope *)TlsGetValue(slot) : NULL;
    if (!s) return StampOfFile(path, stamp);
    for (int i = 0; i < s->count_; i++) {
        if (strcmp(s->taken_[i].path, path) != 0) continue;
        if (s->taken_[i].found) *stamp = s->taken_[i].stamp;
        return s->taken_[i].found;
    }
    FileStampSt own = {};
    BOOL found = StampOfFile(path, &own);
    if (found) *stamp = own;
    size_t n = strlen(path);
    if (s->count_ < (int)(sizeof s->taken_ / sizeof s->taken_[0]) && n < sizeof s->taken_[0].path) {
        memcpy(s->taken_[s->count_].path, path, n + 1);
        s->taken_[s->count_].found = found;
        s->taken_[s->count_].stamp = own;
        s->count_++;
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
    // A value that cannot be kept for want of memory is read again.
    try {
        s_values->push_back(KeptValue{file, key, stamp, size, n, std::string(out, WrittenBytes(n, size))});
    } catch (...) {
    }
    return n;
}

void FreeSettingCache(void)
{
    {
        ModuleLock::Hold guard(s_lock);
        delete s_values;
        s_values = NULL;
    }
    LONG slot = InterlockedExchange(&s_scopeSlot, (LONG)TLS_OUT_OF_INDEXES);
    if (slot != (LONG)TLS_OUT_OF_INDEXES) TlsFree((DWORD)slot);
}
