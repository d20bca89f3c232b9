/* Scrambled data files: a 4-byte marker followed by the plain file's bytes,
 * each XORed with a running key byte. The same key stream scrambles and
 * restores. A copy that fails half-way is reported as a failure and leaves
 * no output behind. */
#include "internal.h"
#include <string.h>

static const BYTE *const kMarker = (const BYTE *)SCRAMBLE_MARKER;

/* Running key byte: starts at kKeyStart for the first byte after the marker
 * and advances by kKeyStep for every further byte of the file. Files written
 * with one pair are read only with the same pair. */
static const BYTE kKeyStart = 0xA7;
static const BYTE kKeyStep = 0x3D;

enum { SCRAMBLE_BLOCK = 1024 };

namespace {

class KeyStream {
public:
    void Apply(BYTE *data, DWORD n)
    {
        for (DWORD i = 0; i < n; i++) {
            data[i] ^= key_;
            key_ = (BYTE)(key_ + kKeyStep);
        }
    }

private:
    BYTE key_ = kKeyStart;
};

/* Which step of a copy failed; the system error is left in GetLastError. */
enum CopyResult { COPY_DONE, COPY_READ_FAILED, COPY_WRITE_FAILED };

} // namespace

/* Reads until the block is full or the source ends. */
static bool ReadBlock(HANDLE in, BYTE *block, DWORD size, DWORD *got)
{
    *got = 0;
    while (*got < size) {
        DWORD n = 0;
        if (!ReadFile(in, block + *got, size - *got, &n, NULL)) return false;
        if (n == 0) break;
        *got += n;
    }
    return true;
}

static bool WriteBlock(HANDLE out, const BYTE *data, DWORD n)
{
    while (n) {
        DWORD put = 0;
        if (!WriteFile(out, data, n, &put, NULL)) return false;
        if (put == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += put;
        n -= put;
    }
    return true;
}

/* Copies in to out from the start of in, in blocks. A source that starts
 * with the marker is scrambled. Encoding writes a new marker, then
 * scrambles a plain source from its first byte or copies the rest of a
 * scrambled one as it is; decoding restores the bytes after the marker of a
 * scrambled source or copies a plain one as it is. */
static CopyResult CopyScrambled(HANDLE in, HANDLE out, bool encode)
{
    BYTE block[SCRAMBLE_BLOCK];
    DWORD got = 0;
    if (!ReadBlock(in, block, sizeof block, &got)) return COPY_READ_FAILED;
    bool scrambled = got >= SCRAMBLE_MARKER_SIZE && memcmp(block, kMarker, SCRAMBLE_MARKER_SIZE) == 0;
    if (encode && !WriteBlock(out, kMarker, SCRAMBLE_MARKER_SIZE)) return COPY_WRITE_FAILED;
    bool xorBytes = encode ? !scrambled : scrambled;
    DWORD skip = scrambled ? SCRAMBLE_MARKER_SIZE : 0;

    KeyStream key;
    BYTE *data = block + skip;
    DWORD n = got - skip;
    for (;;) {
        if (xorBytes) key.Apply(data, n);
        if (n && !WriteBlock(out, data, n)) return COPY_WRITE_FAILED;
        if (got < sizeof block) return COPY_DONE;
        if (!ReadBlock(in, block, sizeof block, &got)) return COPY_READ_FAILED;
        if (got == 0) return COPY_DONE;
        data = block;
        n = got;
    }
}

/* Whether two open handles are the same file. */
static bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!GetFileInformationByHandle(a, &ia) || !GetFileInformationByHandle(b, &ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

/* Whether path names the disk file already open as h (so that creating
 * path would empty the source). */
static bool IsOpenFile(HANDLE h, const char *path)
{
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    HANDLE other = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (other == INVALID_HANDLE_VALUE) return false;
    bool same = SameFile(h, other);
    CloseHandle(other);
    return same;
}

TQLIB_API int WINAPI IsEncodedFnBL(const char *path)
try {
    if (!path) return -1;
    HANDLE h = CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return -1;
    BYTE head[SCRAMBLE_MARKER_SIZE];
    DWORD got = 0;
    bool ok = ReadBlock(h, head, sizeof head, &got);
    CloseHandle(h);
    return ok && got == sizeof head && memcmp(head, kMarker, sizeof head) == 0 ? 1 : 0;
} catch (...) {
    return ExportFailed<int>(-1);
}

TQLIB_API BOOL WINAPI EncodeFnBL(const char *src, const char *dst)
try {
    if (!src || !dst) return FALSE;
    HFILE hin = OpenFileFnHF(src, TQ_OPEN_READ);
    if (hin == HFILE_ERROR) return FALSE;
    HANDLE in = (HANDLE)(INT_PTR)hin;
    if (IsOpenFile(in, dst)) {
        /* Creating the output would empty the source. */
        CloseHandle(in);
        ShowLastErrorFnV(UtilFocusOwner(), ERROR_SHARING_VIOLATION, dst);
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    HFILE hout = OpenFileFnHF(dst, TQ_OPEN_CREATE);
    if (hout == HFILE_ERROR) {
        CloseHandle(in);
        return FALSE;
    }
    HANDLE out = (HANDLE)(INT_PTR)hout;
    CopyResult r = CopyScrambled(in, out, true);
    DWORD err = GetLastError();
    CloseHandle(in);
    CloseHandle(out);
    if (r == COPY_DONE) return TRUE;
    DeleteFileA(dst);
    ShowLastErrorFnV(UtilFocusOwner(), err, r == COPY_READ_FAILED ? src : dst);
    SetLastError(err);
    return FALSE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI DecodeFnBL(const char *src, const char *dst)
try {
    if (!src || !dst) return FALSE;
    HANDLE in = CreateFileA(src, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (in == INVALID_HANDLE_VALUE) return FALSE;
    HANDLE out = CreateFileA(dst, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        CloseHandle(in);
        SetLastError(err);
        return FALSE;
    }
    CopyResult r = CopyScrambled(in, out, false);
    DWORD err = GetLastError();
    CloseHandle(in);
    CloseHandle(out);
    if (r == COPY_DONE) return TRUE;
    DeleteFileA(dst);
    SetLastError(err);
    return FALSE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
