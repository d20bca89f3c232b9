// Where the kanji device fonts are found: the standard fonts in DevFontPath,
// the external fonts of a machine under Directory, and the decoded copies of
// the scrambled ones in the utility library's temporary folder; the cell size
// of a kanji font from its file header.
#ifdef TQDRW_SERVER_BUILD
#include "net/tqserver.h"   // winsock2.h before windows.h
#endif
#include "fontint.h"
#include "pathsep.h"
#include <stdio.h>
#include <string.h>

INT32 FontMachineNumber(void)
{
#ifdef TQDRW_SERVER_BUILD
    // The printer slot of the calling session thread; 0 outside a session.
    if (SessionTlsIndex == TLS_OUT_OF_INDEXES) return 0;
    const SessionCtxSt *ctx = (const SessionCtxSt *)TlsGetValue(SessionTlsIndex);
    return ctx ? (INT32)ctx->wSlot : 0;
#else
    return g_FontCat.nMachine;
#endif
}

TQDRW_API void WINAPI QvDrwSetTQFmtInfo(const INT32 *info)
try {
    if (!info) return;
    g_FontCat.nMachine = info[0];
    g_FontCat.nFmtInfo2 = info[1];
} catch (...) {
    ExportFailed();
}

TQDRW_API BOOL WINAPI IsKanjiFont(const char *name)
try {
    return name && iskanji((BYTE)name[0]);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

static BOOL FileExists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A standard font file: looked at through its stamp, which the drawing of
// an item takes once for the opening that follows as well.
static BOOL StandardFileExists(const char *path)
{
    FileStampSt stamp;
    return GetFileStamp(path, &stamp);
}

static BOOL Append(char *out, size_t size, const char *text)
{
    size_t n = strlen(out), m = strlen(text);
    if (n + m >= size) return FALSE;
    memcpy(out + n, text, m + 1);
    return TRUE;
}

// "<temporary folder>\exfNN.tmp" of a font number.
static BOOL TempCopyName(char *out, size_t size, BYTE number)
{
    int n = snprintf(out, size, "%s\\exf%02d.tmp", GetTempPathFnPUB(), number);
    return n > 0 && (size_t)n < size;
}

// Removes an earlier copy of the font; FALSE when one stays (another process
// still holds it open).
static BOOL RemoveOldCopy(const char *temp)
{
    if (DeleteFileA(temp)) return TRUE;
    return !FileExists(temp);
}

static LONGLONG FileSize(const char *path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &d)) return -1;
    return ((LONGLONG)d.nFileSizeHigh << 32) | d.nFileSizeLow;
}

// Decodes (or copies) a font file into the temporary name. The copy is made
// under a name of its own and renamed only once it is whole, so that no
// process of the suite ever finds a half-written font under the name. Its
// name is a reserved temporary name with "~" added, which no temporary file
// is given: the decoder deletes what it began when it fails part way, and a
// second delete here can then take no other writer's file. The reserved
// name is deleted once, when the copy is gone or renamed.
static BOOL MakeDecodedCopy(const char *src, const char *temp, BOOL encoded)
{
    char reserved[MAX_PATH], work[MAX_PATH];
    // A prefix of its own: "exf" names could meet the copies' own names.
    if (!GetTempFileNameA(GetTempPathFnPUB(), "xfd", 0, reserved)) return FALSE;
    int n = snprintf(work, sizeof work, "%s~", reserved);
    BOOL named = n > 0 && (size_t)n < sizeof work;
    BOOL ok = named && DecodeFnBL(src, work);
    if (ok) {
        LONGLONG want = FileSize(src);
        if (encoded) want -= 4;
        ok = want >= 0 && FileSize(work) == want;
    }
    if (ok) ok = MoveFileExA(work, temp, 0);
    if (!ok && named) DeleteFileA(work);
    DeleteFileA(reserved);
    return ok;
}

// "<DevFontPath>\<name>.fon" of a standard font.
static BOOL StandardFontFile(const char *name, char *file, size_t size)
{
    if (!ReadSystemDataText("DevFontPath", file, (DWORD)size)) return FALSE;
    if (!PathAppendSeparator(file, size, "\\/")) return FALSE;
    return Append(file, size, name) && Append(file, size, ".fon");
}

BOOL PlainKanjiFontPath(const char *name, char *path, DWORD size, WORD printerType)
{
    BYTE number = 0;
    INT32 kanji = 0;
    if (!name || !TransToTQFontFnB(name, &number, &kanji, printerType) || !kanji) return FALSE;
    int table = KanjiTableOfType(printerType);
    if (table < 0 || number >= DevFontNameCount[table] || IsExternalKanjiFont(printerType, number)) return FALSE;
    if (table == FNT_KANJI_TQ3K && (number < 2 || (number >= 7 && number <= 9))) return FALSE;
    char file[MAX_PATH];
    if (!StandardFontFile(name, file, sizeof file) || strlen(file) >= size) return FALSE;
    strcpy(path, file);
    return TRUE;
}

BOOL GetKanjiFontPath(const char *name, char *path, DWORD size, WORD printerType, BOOL *ownCopy)
{
    if (ownCopy) *ownCopy = FALSE;
    if (!name) return FALSE;
    BYTE number = 0;
    INT32 kanji = 0;
    if (!TransToTQFontFnB(name, &number, &kanji, printerType) || !kanji) return FALSE;

    int table = KanjiTableOfType(printerType);
    BOOL external = IsExternalKanjiFont(printerType, number);
    if (table < 0 || number >= DevFontNameCount[table]) return FALSE;
    if (table == FNT_KANJI_TQ3K && number < 2) return FALSE;   // outline fonts open no file

    char temp[MAX_PATH];
    if (!external) {
        char file[MAX_PATH];
        if (!StandardFontFile(name, file, sizeof file)) return FALSE;

        BOOL encodedStandard = table == FNT_KANJI_TQ3K && number >= 7 && number <= 9;
        if (!path) return StandardFileExists(file);
        if (!encodedStandard) {
            if (!StandardFileExists(file) || strlen(file) >= size) return FALSE;
            strcpy(path, file);
            return TRUE;
        }
        if (!TempCopyName(temp, sizeof temp, number) || !RemoveOldCopy(temp)) return FALSE;
        if (!StandardFileExists(file) || strlen(temp) >= size) return FALSE;
        int encoded = IsEncodedFnBL(file);
        if (encoded < 0) return FALSE;
        g_DevFont.nLayout = encoded ? KJF_LAYOUT_COMPACT : KJF_LAYOUT_STANDARD;
        if (!MakeDecodedCopy(file, temp, encoded)) return FALSE;
        strcpy(path, temp);
        if (ownCopy) *ownCopy = TRUE;
        return TRUE;
    }

    // An earlier copy goes before a new one is made; asking only whether
    // the font exists leaves the copies alone (their callers own them).
    if (!TempCopyName(temp, sizeof temp, number) || (path && !RemoveOldCopy(temp))) return FALSE;
    char root[MAX_PATH];
    if (!ReadSystemDataText("Directory", root, sizeof root) || !root[0]) return FALSE;
    if (!PathAppendSeparator(root, sizeof root)) return FALSE;

    char file[MAX_PATH] = "";
    char machine[MAX_PATH];
    int m = snprintf(machine, sizeof machine, "%s%s%0*li\\%s.fon", root, "MAC", 2,
                     (long)FontMachineNumber() + 1, name);
    char common[MAX_PATH];
    int c = snprintf(common, sizeof common, "%sCOMMON\\%s.fon", root, name);
    if (m > 0 && (size_t)m < sizeof machine && FileExists(machine)) strcpy(file, machine);
    else if (c > 0 && (size_t)c < sizeof common && FileExists(common)) strcpy(file, common);
    if (!file[0]) return FALSE;
    if (!path) return TRUE;
    if (strlen(temp) >= size) return FALSE;

    int encoded = IsEncodedFnBL(file);
    if (encoded < 0) return FALSE;
    if (!encoded) g_DevFont.nLayout = KJF_LAYOUT_STANDARD;
    else g_DevFont.nLayout = (printerType == 0 || printerType == 1 || printerType == 5 || printerType > 9)
                                 ? KJF_LAYOUT_SHORT : KJF_LAYOUT_COMPACT;
    if (!MakeDecodedCopy(file, temp, encoded)) return FALSE;
    strcpy(path, temp);
    if (ownCopy) *ownCopy = TRUE;
    return TRUE;
}

TQDRW_API BOOL WINAPI QvDrwGetTQFontFullPath(const char *name, char *path, DWORD size, WORD printerType)
try {
    // The caller owns the copy it is given.
    return GetKanjiFontPath(name, path, size, printerType, NULL);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQDRW_API WORD WINAPI GetKjDeviceFontSizeFnSW(const char *name, WORD printerType)
try {
    if (!name || !iskanji((BYTE)name[0])) return 24;
    char path[MAX_PATH];
    BOOL ownCopy = FALSE;
    // Looking the size up must not disturb the layout of the open font.
    int layout = g_DevFont.nLayout;
    BOOL found = GetKanjiFontPath(name, path, sizeof path, printerType, &ownCopy);
    g_DevFont.nLayout = layout;
    if (!found) return 0;

    WORD result = 24;
    HANDLE h = OpenFontFileForRead(path);
    KjFontHeaderSt head;
    if (h != INVALID_HANDLE_VALUE) {
        const FontFileSt file = FontFileOfHandle(h);
        if (ReadKanjiFontHeader(&file, &head)) {
            result = (WORD)(((head.glyph.wCellWidth & 0xFF) << 8) | (head.glyph.wCellHeight & 0xFF));
            memcpy(g_FontCat.szFontText, head.szFontText, KJF_FONT_TEXT_SIZE);
            g_FontCat.szFontText[KJF_FONT_TEXT_SIZE] = '\0';
        }
        CloseHandle(h);
    }
    if (ownCopy) DeleteFileA(path);
    return result;
} catch (...) {
    return ExportFailed<WORD>(0);
}
