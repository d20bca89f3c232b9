/* Opening wrappers, temporary files, path splitting, file-level operations
 * and text lines on system handles. */
#include "internal.h"
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

/* HFILE is the integer form of a system file handle. */
static inline HANDLE HandleOf(HFILE hf) { return (HANDLE)(INT_PTR)hf; }
// The system's invalid handle maps to HFILE_ERROR, so callers of the HFILE forms test for one
// failure value only.
static inline HFILE HfOf(HANDLE h) { return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : (HFILE)(INT_PTR)h; }

/* Shows the system's text for the last error with the file name and gives
 * back -1 in the handle form. */
static HANDLE ReportOpenFailure(const char *name)
{
    // The error is saved before showing the message and restored afterwards, because the message
    // display can change the thread's last error.
    DWORD err = GetLastError();
    ShowLastErrorFnV(UtilFocusOwner(), err, name);
    SetLastError(err);
    return INVALID_HANDLE_VALUE;
}

static HANDLE OpenReported(const char *name, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE h = CreateFileA(name, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    return h == INVALID_HANDLE_VALUE ? ReportOpenFailure(name) : h;
}

TQLIB_API HFILE WINAPI OpenFileFnHF(const char *name, WORD mode)
try {
    // Read mode shares read and write and needs the file to exist. Create mode empties or makes
    // the file. Any other mode opens the file for read and write, creating it if missing.
    if (mode == TQ_OPEN_READ)
        return HfOf(OpenReported(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (mode == TQ_OPEN_CREATE)
        return HfOf(OpenReported(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
    return HfOf(OpenReported(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS));
} catch (...) {
    return ExportFailed<HFILE>(HFILE_ERROR);
}

TQLIB_API HFILE WINAPI CreateFileFnHF(const char *name)
try {
    return HfOf(OpenReported(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
} catch (...) {
    return ExportFailed<HFILE>(HFILE_ERROR);
}

TQLIB_API HANDLE WINAPI OpenFileFnHL(const char *name, DWORD access)
try {
    // Write access opens or creates the file, and read access needs an existing file. Any other
    // access value fails with INVALID_HANDLE_VALUE and shows no message.
    if (access == GENERIC_WRITE || access == (GENERIC_READ | GENERIC_WRITE))
        return OpenReported(name, access, FILE_SHARE_READ, OPEN_ALWAYS);
    if (access == GENERIC_READ)
        return OpenReported(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    return INVALID_HANDLE_VALUE;
} catch (...) {
    return ExportFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

TQLIB_API HANDLE WINAPI OpenFileExFnHL(const char *name, DWORD access, DWORD share, DWORD disposition)
try {
    return OpenReported(name, access, share, disposition);
} catch (...) {
    return ExportFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

TQLIB_API HANDLE WINAPI OpenFile2FnHL(const char *name, DWORD access, DWORD disposition)
try {
    if (access == GENERIC_WRITE || access == (GENERIC_READ | GENERIC_WRITE))
        return OpenReported(name, access, FILE_SHARE_READ, disposition);
    if (access == GENERIC_READ)
        return OpenReported(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition);
    return INVALID_HANDLE_VALUE;
} catch (...) {
    return ExportFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

TQLIB_API HANDLE WINAPI CreateFileFnHL(const char *name)
try {
    return OpenReported(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
} catch (...) {
    return ExportFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

/* ---- temporary files ---- */

TQLIB_API const char *WINAPI GetTempPathFnPUB(void)
try {
    return g_UtilFrame.szTempDir;
} catch (...) {
    return ExportFailed<const char *>(NULL);
}

TQLIB_API char *WINAPI GetTempFileNameFnPUB(char *name)
try {
    if (!name) return NULL;
    char made[MAX_PATH];
    // GetTempFileNameA with 0 makes a unique name with prefix "ZOL" in the temporary folder and
    // creates the empty file. name must hold MAX_PATH bytes.
    if (!GetTempFileNameA(g_UtilFrame.szTempDir, "ZOL", 0, made)) return NULL;
    strcpy(name, made);
    return name;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

static HANDLE CreateTemporary(char *name, DWORD access, DWORD share)
{
    if (!name) return INVALID_HANDLE_VALUE;
    name[0] = '\0';
    if (GetTempFileNameFnPUB(name)) {
        // The file made by GetTempFileNameA is reopened with the requested access. CREATE_ALWAYS
        // replaces the empty file.
        HANDLE h = CreateFileA(name, access, share, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) return h;
    }
    // The message shows the name reached so far, which is empty when no name could be made.
    ErrorMessageFnV(UtilFocusOwner(), MSG_TEMP_FILE_ERROR, name);
    return INVALID_HANDLE_VALUE;
}

TQLIB_API HFILE WINAPI CreateTmpFileFnHF(char *name)
try {
    return HfOf(CreateTemporary(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ));
} catch (...) {
    return ExportFailed<HFILE>(HFILE_ERROR);
}

TQLIB_API HANDLE WINAPI CreateTmpFileFnHL(char *name)
try {
    return CreateTemporary(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
} catch (...) {
    return ExportFailed<HANDLE>(INVALID_HANDLE_VALUE);
}

/* ---- paths: on the last backslash (a character of its own, never the
 * second byte of a double-byte character) or the last dot; one at index 0
 * counts as none ---- */

static const char *NotFirst(const char *path, const char *p)
{
    // A match at index 0 counts as none. For example, "\\file" has no folder part and ".profile"
    // has no extension.
    return (p && p != path) ? p : NULL;
}

static const char *LastBackslash(const char *path)
{
    return NotFirst(path, PathLastSeparator(path));
}

static const char *LastDot(const char *path)
{
    return NotFirst(path, strrchr(path, '.'));
}

TQLIB_API char *WINAPI GetFileNameOfTempFileFnPCH(const char *path)
try {
    // The pointer is to the backslash itself, inside the caller's string, not to the first
    // character of the name after it.
    return path ? (char *)LastBackslash(path) : NULL;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API void WINAPI GetPureFileNameFnV(const char *path, char *out)
try {
    if (!out) return;
    out[0] = '\0';
    if (!path) return;
    const char *slash = LastBackslash(path);
    // A path without a backslash gives an empty result, even though it names a file.
    if (!slash) return;
    strcpy(out, slash + 1);
    char *dot = strrchr(out, '.');
    // For "C:\\dir\\a.b.txt" this gives "a.b". A dot that starts the name, as in ".profile", is
    // kept.
    if (dot && dot != out) *dot = '\0';
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI GetPathFromFileNameFnV(const char *path, char *out)
try {
    if (!out) return;
    out[0] = '\0';
    if (!path) return;
    const char *slash = LastBackslash(path);
    if (!slash) return;
    // The count includes the backslash: "C:\\dir\\a.txt" gives "C:\\dir\\".
    size_t n = (size_t)(slash - path) + 1;
    memcpy(out, path, n);
    out[n] = '\0';
} catch (...) {
    ExportFailed();
}

TQLIB_API void WINAPI GetFileExtFnV(const char *path, char *out)
try {
    if (!out) return;
    out[0] = '\0';
    if (!path) return;
    // The last dot is taken from the whole path. When the file name has no dot, a dot in a folder
    // name counts: "C:\\v.1\\file" gives "1\\file".
    const char *dot = LastDot(path);
    if (dot) strcpy(out, dot + 1);
} catch (...) {
    ExportFailed();
}

TQLIB_API char *WINAPI ChangeExtendFnPUB(char *dst, const char *src, const char *ext)
try {
    if (!dst || !src || !ext) return dst;
    if (dst != src) strcpy(dst, src);
#if defined(UTIL_ZSLIB)
    /* Only an extension of up to three characters is taken off. */
    size_t n = strlen(dst);
    // Only the last four characters are searched. For "a.txt" the dot is found and removed, but
    // "a.html" keeps its extension and becomes "a.html.bmp" for "bmp".
    for (size_t i = n > 4 ? n - 4 : 0; i < n; i++) {
        if (dst[i] == '.') {
            dst[i] = '\0';
            break;
        }
    }
    strcat(dst, ".");
    strcat(dst, ext);
#else
    PathRemoveExtensionA(dst);
    // In this build, ext may be given with or without its leading dot.
    if (ext[0] != '.') strcat(dst, ".");
    strcat(dst, ext);
#endif
    return dst;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

TQLIB_API BOOL WINAPI IsCharValidInFileNameFnBL(int c)
try {
    // strchr also finds the string's terminating NUL, so c == 0 is named here explicitly as valid.
    return strchr("\"*/:<>?\\|", c) == NULL || c == 0;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

/* ---- file tests ---- */

TQLIB_API BOOL WINAPI QvFindOneFile(const char *name, WIN32_FIND_DATAA *data)
try {
    if (!name) return FALSE;
    WIN32_FIND_DATAA local;
    // Wildcards are accepted: TRUE means at least one match. Found data goes to the caller's
    // buffer when one is given.
    HANDLE f = FindFirstFileA(name, data ? data : &local);
    if (f == INVALID_HANDLE_VALUE) return FALSE;
    FindClose(f);
    return TRUE;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI IsFileExistFnBL(const char *nameOrPattern)
try {
    return QvFindOneFile(nameOrPattern, NULL);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BYTE WINAPI IsFileCanReadFnB(const char *name)
try {
    if (!name || !IsFileExistFnBL(name)) return 0;
    // Sharing 0 asks for exclusive access, so a file that is open elsewhere reports 0 even though
    // it can be read.
    HANDLE h = CreateFileA(name, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(h);
    return 1;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

#if !defined(UTIL_ZSLIB)
TQLIB_API BOOL WINAPI TestFileShare(const char *name, DWORD share)
try {
    if (!name) return FALSE;
    // Access 0 tests only whether the requested sharing is compatible with the file's other
    // handles. A missing file or folder counts as no conflict and gives TRUE.
    HANDLE h = CreateFileA(name, 0, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return TRUE;
    }
    DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

/* The path with one trailing backslash taken off, into out (MAX_PATH). */
static bool TrimOneBackslash(const char *path, char *out)
{
    size_t n = strlen(path);
    // Paths of MAX_PATH bytes or more are refused before copying into the fixed buffer.
    if (n >= MAX_PATH) return false;
    memcpy(out, path, n + 1);
    PathTrimSeparator(out);
    return true;
}

TQLIB_API BOOL WINAPI CheckDirL(const char *path)
try {
    char dir[MAX_PATH];
    if (!path || !path[0] || !TrimOneBackslash(path, dir)) return FALSE;
    DWORD attr = GetFileAttributesA(dir);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI MakeDir(const char *path)
try {
    char dir[MAX_PATH];
    if (!path) return FALSE;
    if (!TrimOneBackslash(path, dir)) return FALSE;
    if (!dir[0]) return TRUE;
    DWORD attr = GetFileAttributesA(dir);
    // An existing entry succeeds only if it is a folder; a file of that name gives FALSE.
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    char *slash = PathLastSeparator(dir);
    // Parents are created first, recursively. The recursion stops at a drive root such as "C:" or
    // at a leading backslash.
    if (slash && slash != dir && slash[-1] != ':') {
        *slash = '\0';
        if (!MakeDir(dir)) return FALSE;
        *slash = '\\';
    }
    if (CreateDirectoryA(dir, NULL)) return TRUE;
    // A folder created by someone else between the test and the call still counts as success.
    return GetLastError() == ERROR_ALREADY_EXISTS;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
#endif

TQLIB_API BYTE WINAPI DeltreeFnB(const char *folder, int removeFolder)
try {
    if (!folder || !folder[0]) return 0;
    char pattern[MAX_PATH + 8];
    size_t n = strlen(folder);
    // A folder name too long for the pattern returns 1 without deleting anything.
    if (n + 5 >= sizeof pattern) return 1;
    strcpy(pattern, folder);
    PathAppendSeparator(pattern, sizeof pattern);
    size_t base = strlen(pattern);
    strcat(pattern, "*.*");

    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(pattern, &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
            // Only files directly inside the folder are deleted. Subfolders and their contents are
            // skipped, so RemoveDirectoryA fails when any remain.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (base + strlen(fd.cFileName) >= sizeof pattern) continue;
            strcpy(pattern + base, fd.cFileName);
            DeleteFileA(pattern);
        } while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    if (removeFolder) RemoveDirectoryA(folder);
    // Returns 1 even if a deletion or the folder removal failed.
    return 1;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

TQLIB_API BYTE WINAPI ChangeFileSizeFnB(HANDLE h, INT32 size)
try {
    if (h == INVALID_HANDLE_VALUE) return 0;
    // The size is a 32-bit offset from the start. The file pointer is left at the new end.
    if (SetFilePointer(h, size, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return 0;
    return SetEndOfFile(h) ? 1 : 0;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

TQLIB_API BYTE WINAPI IsEndOfFileFnB(HANDLE h)
try {
    if (h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER zero = {}, pos, size;
    if (!SetFilePointerEx(h, zero, &pos, FILE_CURRENT)) return 0;
    if (!GetFileSizeEx(h, &size)) return 0;
    // 1 only when the current position equals the file size; any failed query gives 0.
    return pos.QuadPart == size.QuadPart;
} catch (...) {
    return ExportFailed<BYTE>(0);
}

/* ---- block copy ---- */

static const INT32 COPY_CHUNK = 0x6000;

/* Copies n bytes between two system handles through a pool buffer. A short
 * read or write is a failure: the caller never gets a short file reported
 * as complete. */
template <class OnRead, class OnWrite>
static short CopyBlocks(HANDLE in, HANDLE out, INT32 n, OnRead readFailed, OnWrite writeFailed)
{
    if (n <= 0) return SW_OK;
    BYTE *buf = (BYTE *)GetTmpBufFnPV(COPY_CHUNK);
    if (!buf) return SW_ERROR;
    short result = SW_OK;
    while (n > 0) {
        // Chunks are at most 0x6000 = 24576 bytes. For example, n = 50000 copies 24576, 24576 and
        // then 848 bytes.
        DWORD want = (DWORD)(n > COPY_CHUNK ? COPY_CHUNK : n), got = 0, put = 0;
        if (!ReadFile(in, buf, want, &got, NULL) || got != want) {
            readFailed();
            result = SW_ERROR;
            break;
        }
        if (!WriteFile(out, buf, got, &put, NULL) || put != got) {
            writeFailed();
            result = SW_ERROR;
            break;
        }
        n -= (INT32)got;
    }
    // The pool buffer is returned on every path, including failures.
    FreeTmpBufFnV(buf);
    return result;
}

TQLIB_API short WINAPI CopyFileDataFnSW(HFILE in, HFILE out, INT32 n)
try {
    return CopyBlocks(
        HandleOf(in), HandleOf(out), n,
        [] { ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_READ_ERROR, NULL); },
        [] { ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_WRITE_ERROR, NULL); });
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

TQLIB_API short WINAPI CopyFileDataFn32SW(HANDLE in, HANDLE out, INT32 n)
try {
    auto report = [] {
        DWORD err = GetLastError();
        /* A short read at the end of the file sets no error of its own. */
        ShowLastErrorFnV(UtilFocusOwner(), err ? err : ERROR_HANDLE_EOF, NULL);
    };
    return CopyBlocks(in, out, n, report, report);
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

#if defined(UTIL_ZSLIB)
TQLIB_API int WINAPI OutputDebugBinary(const char *path, const void *data, DWORD n)
try {
    // Write access opens or creates the file, and the data is appended at its end. Returns the
    // byte count, or -1 if the open or the full write fails.
    HANDLE h = OpenFileFnHL(path, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) return -1;
    SetFilePointer(h, 0, NULL, FILE_END);
    DWORD put = 0;
    BOOL ok = WriteFile(h, data, n, &put, NULL) && put == n;
    CloseHandle(h);
    return ok ? (int)put : -1;
} catch (...) {
    return ExportFailed<int>(-1);
}
#endif

/* ---- text lines ---- */

TQLIB_API DWORD WINAPI ReadStringFnUL(char *buf, DWORD size, HANDLE h, int keepNewline)
try {
    if (!buf || size == 0 || h == INVALID_HANDLE_VALUE) return (DWORD)-1;
    LARGE_INTEGER zero = {}, start;
    // The start position is kept so the file pointer can be set just past the line, undoing the
    // over-read.
    if (!SetFilePointerEx(h, zero, &start, FILE_CURRENT)) return (DWORD)-1;
    DWORD got = 0;
    // One byte is kept for the NUL. At end of file this returns 0 with an empty buffer.
    if (!ReadFile(h, buf, size - 1, &got, NULL)) return (DWORD)-1;
    buf[got] = '\0';
    if (got == 0) return 0;

    DWORD consumed = got;
    /* A Ctrl-Z that ends the file is not part of the text. */
    if ((BYTE)buf[got - 1] == 0x1A && IsEndOfFileFnB(h)) buf[--got] = '\0';

    DWORD len = got;
    for (DWORD i = 0; i < got; i++) {
        if (buf[i] != '\n') continue;
        consumed = i + 1;
        // For "ab\r\ncd" the LF is at index 3: consumed becomes 4 and len 2, giving "ab". With
        // keepNewline it gives "ab\n", and the file pointer moves to "cd".
        len = (i > 0 && buf[i - 1] == '\r') ? i - 1 : i;
        if (keepNewline) buf[len++] = '\n';
        break;
    }
    // With no LF in the bytes read, the whole chunk is returned and the pointer stays after it, so
    // a longer line comes back in pieces.
    buf[len] = '\0';

    LARGE_INTEGER next;
    next.QuadPart = start.QuadPart + consumed;
    if (!SetFilePointerEx(h, next, NULL, FILE_BEGIN)) return (DWORD)-1;
    return len;
} catch (...) {
    return ExportFailed<DWORD>((DWORD)-1);
}

TQLIB_API DWORD WINAPI WriteStringFnUL(const char *text, HANDLE h, int addCRLF)
try {
    if (!text || h == INVALID_HANDLE_VALUE) return (DWORD)-1;
    DWORD n = (DWORD)strlen(text), put = 0;
    if (n && (!WriteFile(h, text, n, &put, NULL) || put != n)) return (DWORD)-1;
    // The returned count is the text's length and does not include the CRLF. Empty text with
    // addCRLF writes just the line break.
    if (addCRLF && (!WriteFile(h, "\r\n", 2, &put, NULL) || put != 2)) return (DWORD)-1;
    return n;
} catch (...) {
    return ExportFailed<DWORD>((DWORD)-1);
}

TQLIB_API BYTE WINAPI WriteCharFnB(BYTE c, HANDLE h)
try {
    if (h == INVALID_HANDLE_VALUE) return 0;
    DWORD put = 0;
    // 1 only when the single byte was fully written.
    return WriteFile(h, &c, 1, &put, NULL) && put == 1;
} catch (...) {
    return ExportFailed<BYTE>(0);
}
