// Where the device font files are: "TQ5000.FNT" and the built-in kanji
// fonts in [System Data] DevFontPath, the external kanji fonts in the
// printer's folder or COMMON under [System Data] Directory, decoded into
// the utility library's temporary folder; the cell of a kanji font from its
// file.
#include "qvfont_internal.h"
#include "pathsep.h"
#include <stdio.h>
#include <string.h>

BOOL ReadFontSetting(const char *key, char *out, DWORD size)
{
    out[0] = '\0';
    if (size < 2) return FALSE;
    DWORD n = GetPrivateProfileStringA(QVFONT_SYSTEM_SECTION, key, "", out, size, ZOLGetIniFileName());
    // A value that filled the buffer may have been cut: refused whole.
    if (n >= size - 1) {
        out[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL RomanFontFilePath(char *out, DWORD size)
{
    // The file name goes straight after the folder text, which therefore
    // ends in a backslash.
    if (!ReadFontSetting("DevFontPath", out, size)) return FALSE;
    size_t n = strlen(out);
    if (n + strlen(RMF_FILE_NAME) >= size) return FALSE;
    strcpy(out + n, RMF_FILE_NAME);
    return TRUE;
}

namespace {

BOOL FileExists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Built-in kanji fonts (a file of their name in DevFontPath) by type and
// number; the others are external, in folder variant *variant.
bool IsBuiltIn(WORD printerType, BYTE number, long *variant)
{
    if (printerType == 51 || printerType == 52) {
        *variant = 0;
        return number <= 4;
    }
    if (number <= 1 || number == 4 || number >= 11) return true;
    if (printerType == 50) *variant = 0;
    else *variant = (number == 2 || (number >= 5 && number <= 7)) ? 1 : 2;
    return false;
}

// The path of a kanji font's file; *decoded tells that it is a copy the
// call made (an external font), which the caller then owns.
BOOL KanjiFontFile(const char *name, char *path, DWORD size, WORD printerType, BOOL *decoded)
{
    *decoded = FALSE;
    BYTE number = 0;
    INT32 kanji = 0;
    if (!TransToTQFontFnB(name, &number, &kanji, printerType) || !kanji) return FALSE;
    int row, count;
    KanjiRowsOfType(printerType, &row, &count);
    const char *rowName = DevFontNameTable[row + number];

    long variant = 0;
    if (IsBuiltIn(printerType, number, &variant)) {
        char file[MAX_PATH + 1];
        if (!ReadFontSetting("DevFontPath", file, sizeof file)) return FALSE;
        size_t n = strlen(file);
        int m = snprintf(file + n, sizeof file - n, "%s%s.fon", PathJoinSeparator(file), rowName);
        if (m < 0 || (size_t)m >= sizeof file - n) return FALSE;
        if (!path) return TRUE;
        if (strlen(file) >= size) return FALSE;
        strcpy(path, file);
        return TRUE;
    }

    char copy[MAX_PATH];
    int c = snprintf(copy, sizeof copy, "%s\\exf%02d.tmp", GetTempPathFnPUB(), number);
    if (c < 0 || (size_t)c >= sizeof copy) return FALSE;
    char root[MAX_PATH + 1];
    if (!ReadFontSetting("Directory", root, sizeof root) || !root[0]) return FALSE;
    const char *slash = PathJoinSeparator(root);
    long printer = (long)(g_QvFontCat.nFmtInfo[0] & 0xFFFF) + 1;
    char own[MAX_PATH * 2], common[MAX_PATH * 2];
    int o = snprintf(own, sizeof own, "%s%sTQ-%0*li\\%li\\%s.fon", root, slash, 2, printer, variant, rowName);
    int k = snprintf(common, sizeof common, "%s%sCOMMON\\%li\\%s.fon", root, slash, variant, rowName);
    const char *found = NULL;
    if (o > 0 && o < MAX_PATH && FileExists(own)) found = own;
    else if (k > 0 && k < MAX_PATH && FileExists(common)) found = common;
    if (!found) return FALSE;
    if (!path) return TRUE;
    if (strlen(copy) >= size) return FALSE;
    // An earlier copy of the number goes first; the new one is the
    // caller's.
    DeleteFileA(copy);
    if (!DecodeFnBL(found, copy)) return FALSE;
    strcpy(path, copy);
    *decoded = TRUE;
    return TRUE;
}

} // namespace

QVDRW_API BOOL WINAPI QvDrwGetTQFontFullPath(const char *name, char *path, DWORD size, WORD printerType)
try {
    BOOL decoded;
    return name && KanjiFontFile(name, path, size, printerType, &decoded);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVDRW_API WORD WINAPI GetKjDeviceFontSizeFnSW(const char *name, WORD printerType)
try {
    if (!name || !iskanji((BYTE)name[0])) return QVFONT_KANJI_CELL_DEFAULT;
    char path[MAX_PATH];
    BOOL decoded = FALSE;
    if (!KanjiFontFile(name, path, sizeof path, printerType, &decoded)) return 0;
    WORD result = QVFONT_KANJI_CELL_DEFAULT;
    HANDLE h = OpenFontFileForRead(path);
    if (h != INVALID_HANDLE_VALUE) {
        const FontFileSt file = FontFileOfHandle(h);
        KjFontHeaderSt head;
        if (ReadKanjiFontHeader(&file, &head)) {
            // The low bytes of the cell's width and height.
            result = (WORD)((head.glyph.wCellWidth & 0xFF) << 8 | (head.glyph.wCellHeight & 0xFF));
        }
        CloseHandle(h);
    }
    // A copy made only to read its cell is not left behind.
    if (decoded) DeleteFileA(path);
    return result;
} catch (...) {
    return ExportFailed<WORD>(0);
}
