/* File and record-file helpers of the labeller build. */
#include "internal.h"
#include <string.h>

// Exported file helpers that carry system handles as HFILE integers: a line reader that tells the
// end of the file by whether the file pointer moved, an opener that chooses access by mode, a
// lookup of a field by name in a record file's field table, a sort that passes straight through,
// and a resolver that puts bare names in the module's directory and accepts only existing files
// that are not folders. Each export catches any exception and returns its failure value through
// ExportFailed.
static inline HANDLE HandleOf(HFILE hf) { return (HANDLE)(INT_PTR)hf; }

TQLIB_API int WINAPI ReadStringFnSL(char *buf, int size, HFILE file, int keepNewline)
try {
    if (!buf || size <= 0 || file == HFILE_ERROR) return -1;
    HANDLE h = HandleOf(file);
    LARGE_INTEGER zero = {}, before, after;
    if (!SetFilePointerEx(h, zero, &before, FILE_CURRENT)) return -1;
    DWORD n = ReadStringFnUL(buf, (DWORD)size, h, keepNewline);
    if (n == (DWORD)-1) return -1;
    /* Nothing consumed: the end of the file, not an empty line. */
    if (!SetFilePointerEx(h, zero, &after, FILE_CURRENT) || after.QuadPart == before.QuadPart) return -1;
    return (int)n;
} catch (...) {
    return ExportFailed<int>(-1);
}

TQLIB_API HFILE WINAPI OpenFileFnExHF(const char *path, int mode, int reserved)
try {
    (void)reserved;
    if (!path || !path[0]) return HFILE_ERROR;
    // Mode 0 opens read-only and lets others read and write; any other mode opens read-write and
    // lets others only read.
    HANDLE h = mode == 0 ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, NULL)
                         : CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, NULL);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : (HFILE)(INT_PTR)h;
} catch (...) {
    return ExportFailed<HFILE>(HFILE_ERROR);
}

TQLIB_API WORD WINAPI SearchDataNoFnSW(const char *name, const DbsHeaderSt *header, const DbsFieldSt *fields)
try {
    if (!name || !header || !fields) return 0xFFFF;
    // Field names are fixed-width and may lack a NUL, so strncmp compares over the width and the
    // length test refuses a longer name; with a width of 4, "Code" matches a field holding "Code"
    // but "Codes" does not, since name[4] is 's'.
    for (WORD i = 0; i < header->wFieldCount; i++)
        if (strncmp(fields[i].szName, name, sizeof fields[i].szName) == 0 &&
            (strlen(name) < sizeof fields[i].szName || name[sizeof fields[i].szName] == '\0'))
            return i;
    return 0xFFFF;
} catch (...) {
    return ExportFailed<WORD>(0xFFFF);
}

TQLIB_API void WINAPI HstSortMultiColumnFnV(HFILE file, DbsHeaderSt header, const DbsFieldSt *fields,
                                            INT32 recordsOffset, const INT32 *keys, const BYTE *keyFlags)
try {
    SortMultiColumnFnV(file, header, fields, recordsOffset, keys, keyFlags);
} catch (...) {
    ExportFailed();
}

TQLIB_API BOOL WINAPI GetFullFileNameFnBL(const char *stored, char *out)
try {
    if (!out) return FALSE;
    out[0] = '\0';
    if (!stored || !stored[0]) return FALSE;
    // A name holding any separator is taken as a full path; a bare name is joined to the module's
    // directory.
    if (PathHasSeparator(stored, "\\/:")) {
        UtilCopyText(out, MAX_PATH, stored);
    } else {
        char folder[MAX_PATH];
        UINT n = GetModuleDirectory(folder, sizeof folder);
        if (n == 0 || n >= sizeof folder) return FALSE;
        folder[n] = '\0';
        // The joined path must leave room for its NUL within MAX_PATH.
        if (n + strlen(stored) >= MAX_PATH) return FALSE;
        strcpy(out, folder);
        strcat(out, stored);
    }
    // The built path stays in out even when FALSE is returned here.
    DWORD attributes = GetFileAttributesA(out);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
