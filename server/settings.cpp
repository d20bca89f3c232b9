/* Loading the server's settings block and printer table from the settings
 * file, and the string slots that hold its texts. */
#include "settings.h"
#include "threadlog.h"
#include "pathsep.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ServerSettingsSt ServerSettings;
char g_szMainLogPath[MAX_PATH];
char g_szDaemonLogPath[MAX_PATH];
char g_szLibLogPath[MAX_PATH];
char g_szSessionLogPrefix[MAX_PATH];
char g_szHelpPath[256];
LARGE_INTEGER g_PerfFrequency;

/* ---- string slots ---- */

BOOL SetStringSlot(char **slot, const char *text)
{
    // A NULL text empties the slot and still counts as success.
    if (!slot) return FALSE;
    if (!text) {
        FreeStringSlot(slot);
        return TRUE;
    }
    size_t n = strlen(text);
    // A text of the same length is copied over the old buffer in place; otherwise a new copy
    // replaces it, and if malloc fails the slot keeps its old text and FALSE comes back.
    if (*slot && strlen(*slot) == n) {
        memcpy(*slot, text, n + 1);
        return TRUE;
    }
    char *copy = (char *)malloc(n + 1);
    if (!copy) return FALSE;
    memcpy(copy, text, n + 1);
    free(*slot);
    *slot = copy;
    return TRUE;
}

void FreeStringSlot(char **slot)
{
    if (!slot) return;
    free(*slot);
    *slot = NULL;
}

BOOL SetStringSlotN(char **slot, size_t maxLength, const char *text)
{
    if (!slot) return FALSE;
    // Always allocates maxLength + 1 bytes and truncates the text, so with maxLength 4 "ABCDEF" is
    // stored as "ABCD"; NULL text stores an empty string.
    char *buf = (char *)malloc(maxLength + 1);
    if (!buf) return FALSE;
    size_t n = text ? strlen(text) : 0;
    if (n > maxLength) n = maxLength;
    if (n) memcpy(buf, text, n);
    buf[n] = '\0';
    free(*slot);
    *slot = buf;
    return TRUE;
}

static char **StringSlots(ServerSettingsSt *s, size_t *count)
{
    *count = (size_t)(&s->pszDbsBak - &s->pszDirectory) + 1;
    return &s->pszDirectory;
}

void FreeServerSettings(ServerSettingsSt *settings)
{
    if (!settings) return;
    free(settings->pMachines);
    size_t n;
    char **slots = StringSlots(settings, &n);
    for (size_t i = 0; i < n; i++) FreeStringSlot(&slots[i]);
    // Zeroing after the frees lets the block be loaded or freed again; free of NULL members does
    // nothing.
    memset(settings, 0, sizeof *settings);
}

/* ---- value parsers ---- */

DWORD ParseIpAddress(const char *text)
{
    if (!text) return 0;
    unsigned a, b, c, d;
    int end = -1;
    // %3u caps each part at three digits, and the %n check rejects trailing text.
    if (sscanf(text, "%3u.%3u.%3u.%3u%n", &a, &b, &c, &d, &end) != 4 || end < 0 || text[end])
        return 0;
    for (const char *p = text; *p; p++)
        if (!(*p >= '0' && *p <= '9') && *p != '.') return 0;
    if (a > 255 || b > 255 || c > 255 || d > 255) return 0;
    return (a << 24) + (b << 16) + (c << 8) + d;
}

DWORD ParseHexFlag(const char *text)
{
    if (!text || !*text) return 0;
    char *end = NULL;
    unsigned long v = strtoul(text, &end, 16);
    // The whole text must be hex: "1F" gives 31, while "1G" gives 0.
    if (!end || end == text || *end) return 0;
    return (DWORD)v;
}

WORD ClampPortText(const char *text)
{
    if (!text || !*text) return SERVER_PORT_DEFAULT;
    char *end = NULL;
    long long v = strtoll(text, &end, 10);
    // Trailing text is ignored ("80x" gives 80); text with no digits becomes 0 and is then raised
    // to SERVER_PORT_MIN.
    if (end == text) v = 0;
    if (v < SERVER_PORT_MIN) v = SERVER_PORT_MIN;
    if (v > SERVER_PORT_MAX) v = SERVER_PORT_MAX;
    return (WORD)v;
}

/* ---- name lists ---- */

static int FoldAscii(unsigned char c, bool fold)
{
    // Only a to z are upper-cased, so other bytes compare unchanged.
    return (fold && c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

/* Compares text against name at one character position: 1 when text is a
 * prefix of name there (whole: and name ends with it). Single-byte ASCII
 * letters are folded when asked; double-byte characters compare as bytes. */
static bool MatchAt(const unsigned char *name, const unsigned char *text, bool fold, bool whole)
{
    while (*text) {
        if (!*name) return false;
        if (IsDBCSLeadByte(*text)) {
            if (name[0] != text[0] || !text[1] || name[1] != text[1]) return false;
            name += 2;
            text += 2;
            continue;
        }
        // A lead byte in name facing a single byte in text fails, so a trail byte is never
        // compared on its own.
        if (IsDBCSLeadByte(*name)) return false;
        if (FoldAscii(*name, fold) != FoldAscii(*text, fold)) return false;
        name++;
        text++;
    }
    return !whole || !*name;
}

const char *FindInNameList(const char *list, const char *text, int mode)
{
    if (!list || !text) return NULL;
    // Bit 0 of mode asks for a whole-name match, and a negative mode turns case folding off: -1 is
    // both whole and case-sensitive.
    bool whole = (mode & 1) != 0;
    bool fold = mode >= 0;
    // The list is names separated by NULs and ended by an empty name.
    for (const char *name = list; *name; name += strlen(name) + 1) {
        const unsigned char *n = (const unsigned char *)name;
        const unsigned char *t = (const unsigned char *)text;
        if (whole) {
            if (MatchAt(n, t, fold, true)) return name;
            continue;
        }
        // Without whole, text may start at any character of the name, and the pointer steps over
        // double-byte pairs.
        for (const unsigned char *p = n;; ) {
            if (MatchAt(p, t, fold, false)) return name;
            if (!*p) break;
            p += (IsDBCSLeadByte(*p) && p[1]) ? 2 : 1;
        }
    }
    return NULL;
}

/* ---- storage folders ---- */

BOOL MachineFolderPath(char *out, size_t size, const char *directory, int slot)
{
    if (!out || !size || !directory) return FALSE;
    const char *sep = PathJoinSeparator(directory);
    int m;
    // Slot -1 names the COMMON folder; slot 0 names MAC01, with a trailing backslash.
    if (slot < 0) m = snprintf(out, size, "%s%sCOMMON\\", directory, sep);
    else m = snprintf(out, size, "%s%sMAC%02d\\", directory, sep, slot + 1);
    // FALSE when the path did not fit in out.
    return m > 0 && (size_t)m < size;
}

void PrepareSlotStorage(const char *directory, UINT slot)
{
    if (!directory || !*directory) return;
    char path[MAX_PATH];
    if (MachineFolderPath(path, sizeof path, directory, (int)slot))
        CreateDirectoryA(path, NULL);
    CreateTransferLog(directory, slot);
}

/* ---- loader ---- */

static void ReadKey(const char *ini, const char *section, const char *key, const char *def,
                    char *out, DWORD size)
{
    GetPrivateProfileStringA(section, key, def, out, size, ini);
}

/* A key that is missing or empty takes its default. */
static BOOL LoadSlotText(char **slot, const char *ini, const char *section, const char *key,
                         const char *def, DWORD size)
{
    char *buf = (char *)malloc(size);
    if (!buf) return FALSE;
    // Reading with an empty default lets a key that is present but empty take def as well.
    ReadKey(ini, section, key, "", buf, size);
    BOOL ok = SetStringSlot(slot, buf[0] ? buf : def);
    free(buf);
    return ok;
}

static void JoinProgramFolder(char *out, const char *folder, const char *name)
{
    snprintf(out, MAX_PATH, "%s%s", folder, name);
}

void ReadHstDirFnV(const char *iniPath, UINT slot, const char *directory, char *out, size_t size)
{
    if (!out || !size) return;
    char section[8];
    // Slot 3 reads section "03", and its default folder is MAC04.
    snprintf(section, sizeof section, "%02u", slot);
    ReadKey(iniPath, section, "HstDir", "", out, (DWORD)size);
    if (!out[0]) {
        if (!directory) directory = "";
        snprintf(out, size, "%s%sMAC%02u", directory, PathJoinSeparator(directory), slot + 1);
    }
    // The folder always ends with a separator, whether it came from HstDir or from the default.
    PathAppendSeparator(out, size);
}

int LoadServerSettings(const char *iniPath)
{
    if (!iniPath) iniPath = ZOLGetIniFileName();
    ServerSettingsSt *s = &ServerSettings;
    QueryPerformanceFrequency(&g_PerfFrequency);
    // Freeing first keeps a reload from leaking and drops the values of the previous load.
    FreeServerSettings(s);

    char text[2048];
    ReadKey(iniPath, "SYSTEM DATA", "PORT_NUM", "", text, sizeof text);
    s->wPort = ClampPortText(text);
    GetPrivateProfileIntA("SYSTEM DATA", "MAX_CONNECTION", SERVER_SLOT_MAX, iniPath);
    // The slot count is fixed at SERVER_SLOT_MAX.
    s->dwSlotCount = SERVER_SLOT_MAX;
    s->dwExtDataTime = GetPrivateProfileIntA("COMMON", "EXTDATA_TIME", 1, iniPath);
    // An EXTDATA_TIME of 0 becomes 1, so the import interval is never zero.
    if (s->dwExtDataTime == 0) s->dwExtDataTime = 1;

    struct {
        char **slot;
        const char *key, *def;
    } texts[] = {
        {&s->pszDirectory, "Directory", ""}, {&s->pszDbExt, "DB_EXT", ".DBS"},
        {&s->pszFmtExt, "FMT_EXT", ".TSF"},  {&s->pszImgExt, "IMG_EXT", ".BMP"},
        {&s->pszHisExt, "HIS_EXT", ".HST"},  {&s->pszHdtExt, "HDT_EXT", ".HDT"},
        {&s->pszSchExt, "SCH_EXT", ".BTH"},  {&s->pszPreExt, "PRE_EXT", ".TSP"},
        {&s->pszLogExt, "LOG_EXT", ".tql"},  {&s->pszBinExt, "BIN_EXT", ".tqb"},
    };
    for (auto &t : texts)
        LoadSlotText(t.slot, iniPath, "SYSTEM DATA", t.key, t.def, sizeof text);
    ReadKey(iniPath, "Help Path", "TqsHelp", "", g_szHelpPath, sizeof g_szHelpPath);

    s->pMachines = (MachineSettingsSt *)calloc(s->dwSlotCount, sizeof(MachineSettingsSt));
    // On failure, 0 comes back with the texts loaded and no printer table.
    if (!s->pMachines) return 0;
    // Without a Directory the per-slot paths start from an empty root, and PrepareSlotStorage
    // creates nothing.
    const char *dir = s->pszDirectory ? s->pszDirectory : "";
    for (UINT n = 0; n < s->dwSlotCount; n++) {
        MachineSettingsSt *m = &s->pMachines[n];
        char section[8];
        snprintf(section, sizeof section, "%02u", n);
        ReadKey(iniPath, section, "IP", "", text, sizeof text);
        // A missing or malformed IP gives 0, the slot's "no address".
        m->dwIp = ParseIpAddress(text);

        ReadHstDirFnV(iniPath, n, dir, m->szHstDir, sizeof m->szHstDir);

        m->dwHstCondition = GetPrivateProfileIntA(section, "HstCondition", 0, iniPath);
        ReadKey(iniPath, section, "EXTDATA_POL", "", text, sizeof text);
        // Only the first character is checked, so "10" also turns polling on.
        m->dwExtFlags = text[0] == '1' ? MACHINE_EXT_POLLING : 0;
        ReadKey(iniPath, section, "Flag", "", text, sizeof text);
        m->dwFlag = ParseHexFlag(text);
        PrepareSlotStorage(dir, n);
    }

    ReadKey(iniPath, "COMMON", "COMMONDATA_POL", "", text, sizeof text);
    s->dwCommonFlags = text[0] == '1' ? COMMON_EXT_POLLING : 0;
    // The COMMON folder is created only under a configured directory.
    if (dir[0]) {
        char common[MAX_PATH];
        if (MachineFolderPath(common, sizeof common, dir, -1)) CreateDirectoryA(common, NULL);
    }

    struct {
        char **slot;
        const char *key, *def;
    } ext[] = {
        {&s->pszExtDirectory, "DIRECTORY", ""}, {&s->pszExtSeparator, "SEPARATOR", "\t,"},
        {&s->pszExtDatabase, "DATABASE", ""},   {&s->pszAutoType, "AUTOTYPE", "*.TXT"},
        {&s->pszAutoType1, "AUTOTYPE1", "*.CSV"}, {&s->pszAutoType2, "AUTOTYPE2", "*.DAT"},
        {&s->pszTxtBak, "TXT_BAK", ".ba~"},     {&s->pszDbsBak, "DBS_BAK", ".db~"},
    };
    for (auto &e : ext) {
        // Unlike the texts above, these keys take their default only when missing; a present but
        // empty value stays empty.
        ReadKey(iniPath, "EXT_DATA", e.key, e.def, text, sizeof text);
        SetStringSlot(e.slot, text);
    }

    char folder[MAX_PATH];
    UINT fl = GetModuleDirectory(folder, sizeof folder);
    // A length of 0, or one that fills the buffer, leaves the folder empty, so the log paths
    // become bare file names.
    if (!fl || fl >= sizeof folder) folder[0] = '\0';
    else folder[fl] = '\0';
    JoinProgramFolder(g_szMainLogPath, folder, "TQS_MAIN.LOG");
    JoinProgramFolder(g_szDaemonLogPath, folder, "TQS_DAEM.LOG");
    JoinProgramFolder(g_szLibLogPath, folder, "TQS_LIB.LOG");
    // A prefix only, with no extension.
    JoinProgramFolder(g_szSessionLogPrefix, folder, "TQS_LOG");
    return 1;
}
