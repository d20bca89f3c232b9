// The data of a 2-D code item made ready for the maker: blanks trimmed,
// file includes read in, the whole cut to the most the maker takes. Include
// paths come from databases and inputs, so only local regular files are
// opened, and no file is read past what the data can still take.
#include "codes2d.h"
#include "pathsep.h"
#include <ctype.h>
#include <string.h>
#include <memory>

namespace {

// The longest include path taken, as the path field of the format allows.
constexpr size_t kMaxIncludePath = 1000;

// Width of a blank at p within n bytes: 1 for a space, 2 for the
// interface's full-width space, 0 otherwise.
int BlankWidth(const BYTE *p, size_t n)
{
    if (n >= 1 && p[0] == ' ') return 1;
    WORD wide = QvGetConstWChar(0, 1);
    if (n >= 2 && p[0] == (wide >> 8) && p[1] == (wide & 0xFF)) return 2;
    return 0;
}

// [begin, end) of the data without its leading and trailing blanks; the
// trailing cut walks the characters from the start, so that the trail byte
// of a double-byte character is never taken for a space.
void TrimBlanks(const BYTE *data, size_t n, size_t *begin, size_t *end)
{
    size_t i = 0;
    for (int w; i < n && (w = BlankWidth(data + i, n - i)) > 0;) i += (size_t)w;
    size_t lastEnd = i;
    for (size_t k = i; k < n;) {
        int w = BlankWidth(data + k, n - k);
        if (w > 0) {
            k += (size_t)w;
            continue;
        }
        size_t step = (IsDBCSLeadByteEx(932, data[k]) && k + 1 < n) ? 2 : 1;
        k += step;
        lastEnd = k;
    }
    *begin = i;
    *end = lastEnd;
}

bool IsDeviceName(const char *name, size_t len)
{
    static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *d : kDevices)
        if (strlen(d) == len && _strnicmp(name, d, len) == 0) return true;
    if (len == 4 && (_strnicmp(name, "COM", 3) == 0 || _strnicmp(name, "LPT", 3) == 0) && name[3] >= '0' &&
        name[3] <= '9')
        return true;
    return false;
}

// Reads at most max bytes of the file into out; FALSE when it cannot be
// opened or read (the opening shows its own box for a file that is there
// but cannot be opened).
BOOL ReadInclude(const char *path, size_t max, std::string *out)
{
    HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
    if (hf == HFILE_ERROR) return FALSE;
    HANDLE h = (HANDLE)(INT_PTR)hf;
    std::unique_ptr<void, BOOL(WINAPI *)(HANDLE)> open(h, CloseHandle);
    BOOL ok = GetFileType(h) == FILE_TYPE_DISK;
    char chunk[4096];
    while (ok && max > 0) {
        DWORD want = max < sizeof chunk ? (DWORD)max : (DWORD)sizeof chunk, got = 0;
        if (!ReadFile(h, chunk, want, &got, NULL)) ok = FALSE;
        if (!ok || got == 0) break;
        out->append(chunk, got);
        max -= got;
    }
    return ok;
}

}  // namespace

BOOL DrwIncludePathAllowed(const char *path)
{
    size_t len = path ? strlen(path) : 0;
    if (len == 0 || len > kMaxIncludePath) return FALSE;
    // Shares, device and long-path prefixes (\\server, \\.\, \\?\, //).
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) return FALSE;
    // A colon only after a drive letter: no streams, no device names with one.
    const char *colon = strchr(path, ':');
    if (colon && (colon != path + 1 || !isalpha((unsigned char)path[0]) || strchr(colon + 1, ':'))) return FALSE;
    // Device names in any folder and with any extension (NUL.txt, COM1).
    const char *sep = PathLastSeparator(path, "\\/:");
    const char *name = sep ? sep + 1 : path;
    size_t base = strcspn(name, ".");
    while (base > 0 && name[base - 1] == ' ') base--;
    if (IsDeviceName(name, base)) return FALSE;
    // The drive the path lands on must be a local one.
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, NULL);
    if (n == 0 || n >= sizeof full || full[1] != ':') return FALSE;
    char root[4] = {full[0], ':', '\\', 0};
    UINT type = GetDriveTypeA(root);
    return type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_RAMDISK;
}

BOOL DrwPrepare2DData(Code2DItemSt *item, const BYTE *data, std::string *out)
{
    out->clear();
    if (!item || !data) return TRUE;
    size_t n = 0;
    while (n < item->wDataLength && data[n]) n++;
    size_t begin = 0, end = n;
    if (item->dwFlags & C2F_TRIM) {
        TrimBlanks(data, n, &begin, &end);
        item->wDataLength = (uint16_t)(end - begin);
    }
    if (begin >= end) return TRUE;

    int kindUsed = -1;
    for (size_t i = begin; i < end && out->size() < QR3_MAX_DATA;) {
        BYTE c = data[i];
        if (c != '^' || i + 1 >= end) {
            out->push_back((char)c);
            i++;
            continue;
        }
        BYTE letter = data[i + 1];
        int kind = letter == 'T' ? 0 : letter == 'U' ? 1 : letter == 'V' ? 2 : -1;
        if (kind < 0) {
            out->append((const char *)data + i, 2);
            i += 2;
            continue;
        }
        // The closing pair of the same kind.
        size_t close = i + 2;
        while (close + 1 < end && !(data[close] == '^' && data[close + 1] == letter)) close++;
        if (close + 1 >= end) return FALSE;
        if (kindUsed >= 0 && kindUsed != kind) return FALSE;
        kindUsed = kind;
        item->lbl.bIncludeMode = (uint8_t)kind;
        std::string path((const char *)data + i + 2, close - (i + 2));
        DWORD attributes = DrwIncludePathAllowed(path.c_str()) ? GetFileAttributesA(path.c_str())
                                                               : INVALID_FILE_ATTRIBUTES;
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ErrorMessageFnV(GetFocus(), QVERR_INCLUDE_MISSING, NULL);
            return FALSE;
        }
        if (!ReadInclude(path.c_str(), QR3_MAX_DATA - out->size(), out)) return FALSE;
        i = close + 2;
    }
    if (out->size() > QR3_MAX_DATA) out->resize(QR3_MAX_DATA);
    return TRUE;
}
