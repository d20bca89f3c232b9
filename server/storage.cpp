/* The storage layout: folders, names, extensions and listings. */
#include "storage.h"
#include "convert/probes.h"
#include "dbsroutines.h"
#include "fmtfile.h"
#include "msgids.h"
#include "pathsep.h"
#include "storagelog.h"
#include "sessionctx.h"
#include "threadlog.h"
#include "tqlib.h"
#include <ctype.h>
#include <shlwapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>

/* ---- diagnostic lines ---- */

static StorageLogFn volatile s_logFn;

// Installs the sink for diagnostic lines, or clears it with NULL; the pointer is swapped
// atomically, so a thread logging at the same moment sees either the old or the new function.
void SetStorageLogFn(StorageLogFn fn)
{
    InterlockedExchangePointer((void *volatile *)&s_logFn, (void *)fn);
}

void StorageLog(const char *format, ...)
{
    // Reads the pointer once, so the check and the call use the same function even if another
    // thread swaps it in between; with no sink nothing is formatted.
    StorageLogFn fn = s_logFn;
    if (!fn) return;
    char text[4100];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Text past 4099 characters is dropped, and the forced NUL keeps the buffer terminated
    // whatever the formatter did.
    text[sizeof text - 1] = '\0';
    fn(text);
}

/* ---- settings ---- */

#define SETTINGS_SECTION "SYSTEM DATA"
#define DIRECTORY_MAX    2048

static std::string WithBackslash(const char *dir)
{
    std::string d = dir ? dir : "";
    PathAppendSeparator(d);
    return d;
}

/* [SYSTEM DATA] Directory with its trailing backslash; empty when not set. */
static std::string StorageDirectory()
{
    char dir[DIRECTORY_MAX + 2];
    GetPrivateProfileStringA(SETTINGS_SECTION, "Directory", "", dir, DIRECTORY_MAX,
                             ZOLGetIniFileName());
    return WithBackslash(dir);
}

// Slots run from 0 to TQS_SLOT_COUNT - 1; TQS_COMMON_SLOT does not pass here, so callers that
// accept the common folder test for it separately.
static bool SlotIsValid(int slot) { return slot >= 0 && slot < TQS_SLOT_COUNT; }

/* COMMON\ for slot -1, MACnn\ (nn = slot + 1) for a slot. */
static std::string MachineFolder(const std::string &dir, int slot)
{
    // Example: slot 0 gives "MAC01\\" and slot 14 gives "MAC15\\", each appended to a directory
    // that already ends with a backslash.
    if (slot == TQS_COMMON_SLOT) return dir + "COMMON\\";
    char sub[16];
    snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
    return dir + sub;
}

/* ---- bare names ---- */

static bool IsDeviceName(const char *name)
{
    // Matched case-insensitively against the part of the name before its first dot, with trailing
    // blanks removed.
    static const char *const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    /* The system takes a device name with any extension, and ignores blanks
     * before the dot. */
    size_t n = strcspn(name, ".");
    while (n > 0 && name[n - 1] == ' ') n--;
    // Example: for "NUL .log", strcspn gives 4 and the trailing blank is trimmed to 3, so the stem
    // matches "NUL" and the name is refused.
    for (const char *d : devices)
        if (strlen(d) == n && _strnicmp(name, d, n) == 0) return true;
    // Only a four-byte stem with a digit from 1 to 9 matches, so "COM1.txt" and "lpt9" count as
    // devices while "COM0" and "COM10" do not.
    if (n == 4 && (_strnicmp(name, "COM", 3) == 0 || _strnicmp(name, "LPT", 3) == 0) &&
        name[3] >= '1' && name[3] <= '9')
        return true;
    return false;
}

// Accepts a name only if it can stand for one file directly inside a folder: non-empty, shorter
// than MAX_PATH, free of control bytes and of path or wildcard characters, not made only of dots
// and blanks, and not a device name.
BOOL IsSafeBareFileName(const char *name)
{
    if (!name || !name[0]) return FALSE;
    size_t len = strlen(name);
    if (len >= MAX_PATH) return FALSE;
    /* The file system reads the bytes in the process's code page, so the
     * characters are walked the same way: a trail byte that looks like a
     * separator is part of its character. */
    for (const char *p = name; *p;) {
        BYTE c = (BYTE)*p;
        // A lead byte at the very end of the string has no trail byte, so the name is refused as
        // an incomplete character.
        if (IsDBCSLeadByte(c)) {
            if (!p[1]) return FALSE;
            p += 2;
            continue;
        }
        // Runs only on single-byte characters, so a trail byte equal to a separator never refuses
        // a name.
        if (c < 0x20 || strchr("\\/:*?\"<>|", c)) return FALSE;
        p++;
    }
    /* The system drops dots and blanks at the end of a name, so a name of
     * nothing else (".", "..", ". .") names the folder or its parent. */
    if (strspn(name, ". ") == len) return FALSE;
    return !IsDeviceName(name);
}

// Matches a prefix, then 1 to 4 hex digits, then ".tmp", all case-insensitively. With three-letter
// prefixes the length must be 8 to 11: "TQU1A.tmp" passes, while "TQU.tmp" and "TQUZZ.tmp" fail.
BOOL IsStagingFileNameFnBL(const char *name)
{
    static const char *const prefixes[] = {"TQU", "TQI", "TQH", "TQM", "TQX"};
    if (!name) return FALSE;
    size_t n = strlen(name);
    for (const char *prefix : prefixes) {
        size_t p = strlen(prefix);
        if (n < p + 5 || n > p + 8 || _strnicmp(name, prefix, p) != 0 || _stricmp(name + n - 4, ".tmp") != 0)
            continue;
        size_t i = p;
        while (i < n - 4 && isxdigit((unsigned char)name[i])) i++;
        // The name matches only when the run of hex digits reaches exactly the ".tmp" suffix.
        if (i == n - 4) return TRUE;
    }
    return FALSE;
}

/* Full path of a path as the system resolves it. */
static bool FullPathOf(const std::string &path, std::string *full)
{
    // On success n is the length without the NUL; when the buffer is too small n is the needed
    // size, so n >= sizeof buf means the path did not fit.
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, NULL);
    if (n == 0 || n >= sizeof buf) return false;
    full->assign(buf, n);
    return true;
}

/* True when path, resolved, names an entry directly inside folder. */
static bool LiesDirectlyIn(const std::string &folder, const std::string &path)
{
    // Both paths are resolved by the system first, so ".", ".." and mixed separators are judged as
    // the file system will treat them, not by their text.
    std::string f, p;
    if (!FullPathOf(folder, &f) || !FullPathOf(path, &p)) return false;
    if (f.empty()) f = "\\";
    PathAppendSeparator(f);
    // The resolved path must be longer than the folder and start with it case-insensitively. The
    // rest must hold no backslash, slash or colon, so an entry in a subfolder or with a stream
    // suffix does not count as directly inside.
    if (p.size() <= f.size() || _strnicmp(p.c_str(), f.c_str(), f.size()) != 0) return false;
    return !PathHasSeparator(p.c_str() + f.size(), "\\/:");
}

/* folder + name + ext, when name + ext is a bare name and the result lies
 * in folder and is shorter than MAX_PATH. */
static bool BuildInFolder(const std::string &folder, const char *name, const char *ext,
                          std::string *path)
{
    // A NULL name or extension counts as empty; the joined name is checked as a whole, so the
    // extension cannot bring in a separator either.
    std::string file = std::string(name ? name : "") + (ext ? ext : "");
    if (!IsSafeBareFileName(file.c_str())) return false;
    std::string p = folder + file;
    // Two limits apply: the joined text must be under MAX_PATH, and the resolved path must still
    // lie directly in the folder.
    if (p.size() >= MAX_PATH || !LiesDirectlyIn(folder, p)) return false;
    *path = p;
    return true;
}

// A path counts as existing when QvFindOneFile returns nonzero for it.
static bool Exists(const std::string &path) { return QvFindOneFile(path.c_str(), NULL) != 0; }

/* ---- extensions ---- */

const char *TQSGetWordExtension(WORD word)
{
    // Maps a two-letter request word to an extension. Entries with a key read it from [SYSTEM
    // DATA] and use the default when it is unset; entries without a key always give the default;
    // an unknown word gives NULL.
    static const struct {
        char word[3];
        const char *key, *def;
    } table[] = {
        {"DA", "PRE_EXT", ".TSP"}, {"LA", "PRE_EXT", ".TSP"}, {"UB", "BIN_EXT", ".tqb"},
        {"UD", "DB_EXT", ".DBS"},  {"DD", NULL, ".DBS"},      {"LD", NULL, ".DBS"},
        {"DF", "FMT_EXT", ".TSF"}, {"LF", "FMT_EXT", ".TSF"}, {"UF", "FMT_EXT", ".TSF"},
        {"UH", "HIS_EXT", ".HST"}, {"UL", "LOG_EXT", ".tql"}, {"DP", "IMG_EXT", ".BMP"},
        {"LP", "IMG_EXT", ".BMP"}, {"UP", "IMG_EXT", ".BMP"}, {"DS", "SCH_EXT", ".BTH"},
        {"LS", "SCH_EXT", ".BTH"},
    };
    // There is one buffer per table entry and per thread, so a returned text stays valid until the
    // same thread asks for the same word again.
    static thread_local char texts[sizeof table / sizeof table[0]][64];
    for (size_t i = 0; i < sizeof table / sizeof table[0]; i++) {
        // Each word appears once in the table, so the first match is the only one.
        if (TQS_WORD(table[i].word[0], table[i].word[1]) != word) continue;
        char *out = texts[i];
        if (!table[i].key) return table[i].def;
        GetPrivateProfileStringA(SETTINGS_SECTION, table[i].key, "", out, sizeof texts[i],
                                 ZOLGetIniFileName());
        if (!out[0]) return table[i].def;
        return out;
    }
    return NULL;
}

/* name with its extension (from its last dot) replaced by ext. */
static std::string ReplaceExtension(const std::string &name, const char *ext)
{
    // Example: "LABEL.OLD" with ".TSF" gives "LABEL.TSF", "LABEL" with "TSF" also gives
    // "LABEL.TSF", and "A.B.C" gives "A.B.TSF". An empty or NULL ext leaves the name unchanged.
    if (!ext || !ext[0]) return name;
    std::string base = name;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    if (ext[0] != '.') base += '.';
    return base + ext;
}

/* ---- name to path ---- */

int TQSGetFullFilename(char *out, int outSize, const char *reqName, int reqLen,
                       const char *directory, const char *ext, int slot, int *folderFlag,
                       int tryCommon)
{
    // Returns the length of the path written to out, or 0 on any refusal; out is cleared first, so
    // a failed call leaves an empty string.
    if (!out || outSize <= 0 || !reqName || !directory || !folderFlag) return 0;
    out[0] = '\0';
    const char *p = reqName;
    // A negative request length counts as 0, and the name part is capped at 259 bytes.
    int n = reqLen < 0 ? 0 : reqLen;
    // A two-byte drive prefix is skipped. A length from 2 to 261 loses those two bytes and
    // anything else becomes 259: "0:LABEL" with reqLen 7 gives n = 5 and the name "LABEL".
    if (IsDrivePrefix(p)) {
        p += 2;
        n = (n >= 2 && n <= 261) ? n - 2 : 259;
    } else if (n > 259) {
        n = 259;
    }
    // strnlen stops at the first NUL, so a reqLen longer than the text does not pull in bytes past
    // its end.
    std::string name(p, strnlen(p, (size_t)n));
    name = ReplaceExtension(name, ext);

    std::string dir = WithBackslash(directory), path;
    // The folder flag reports 1 for the slot's folder and 0 for the common folder.
    int flag = 1;
    /* The system drops dots and blanks at the end of a name when it makes
     * or opens the file, while what is done with a file (a history that is
     * appended to, a database or format that is converted) is decided on
     * the name's text: such a name is refused, as the text would name
     * another file than the one written or read. */
    bool ok = SlotIsValid(slot) && !dir.empty() && !name.empty() && name.back() != '.' &&
              name.back() != ' ';
    // With tryCommon, the common folder wins only when the file already exists there. Otherwise
    // the slot's folder is used even when the file is absent, so a new file is made under the
    // slot.
    if (ok && tryCommon && BuildInFolder(MachineFolder(dir, TQS_COMMON_SLOT), name.c_str(), NULL, &path) &&
        Exists(path)) {
        flag = 0;
    } else if (ok) {
        ok = BuildInFolder(MachineFolder(dir, slot), name.c_str(), NULL, &path);
    }
    // A path that would not fit in out with its NUL is refused rather than cut, and the caller
    // finds ERROR_INVALID_NAME.
    if (!ok || (int)path.size() >= outSize) {
        StorageLog("\t\tTQSGetFullFilename() refused, name=%s\r\n", name.c_str());
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    *folderFlag = flag;
    StorageLog("\t\tTQSGetFullFilename()=%li, name=%s\r\n", (long)path.size(), out);
    return (int)path.size();
}

/* ---- listing ---- */

namespace {

// Size of each growth step of a listing buffer.
const size_t LIST_STEP = 2600;

// Builds a listing: three header bytes (a two-byte count and a zero), then NUL-terminated entries.
// It owns the malloc'ed buffer until Finish hands it over or Drop frees it, and Alive tells
// whether it still holds one.
class DirList {
public:
    bool Start()
    {
        buf_ = (char *)malloc(LIST_STEP + 3);
        if (!buf_) return false;
        memset(buf_, 0, LIST_STEP);
        cap_ = LIST_STEP + 3;
        // Entries start after the three header bytes that Finish fills in.
        pos_ = 3;
        return true;
    }
    bool Contains(const char *entry) const
    {
        // Scans the entries from offset 3, one NUL-terminated text at a time.
        for (size_t at = 3; at < pos_; at += strlen(buf_ + at) + 1)
            if (strcmp(buf_ + at, entry) == 0) return true;
        return false;
    }
    /* Adds an entry; false when the buffer cannot grow (it is then gone). */
    bool Add(const char *entry)
    {
        size_t n = strlen(entry) + 1;
        // One byte beyond the entry is kept spare, so Finish can append the closing NUL without
        // growing.
        if (pos_ + n + 1 > cap_) {
            // Grows in LIST_STEP steps until the entry and the spare byte fit, so an entry longer
            // than one step takes several steps.
            size_t cap = cap_ + LIST_STEP;
            while (pos_ + n + 1 > cap) cap += LIST_STEP;
            char *grown = (char *)malloc(cap);
            if (!grown) {
                // When the allocation fails the old buffer is freed too, so Alive turns false and
                // TQSDirA stops both passes.
                Drop();
                return false;
            }
            memset(grown, 0, cap);
            memcpy(grown, buf_, pos_);
            free(buf_);
            buf_ = grown;
            cap_ = cap;
        }
        memcpy(buf_ + pos_, entry, n);
        pos_ += n;
        count_++;
        return true;
    }
    void Drop()
    {
        free(buf_);
        buf_ = NULL;
    }
    char *Finish(int filter, DWORD *length)
    {
        // The byte order of the count depends on the filter: below TQS_FILTER_LABELLER it is high
        // byte first, otherwise low byte first. Only 16 bits are kept, so 300 entries give
        // 0x01,0x2C or 0x2C,0x01.
        if (filter < TQS_FILTER_LABELLER) {
            buf_[0] = (char)(count_ >> 8);
            buf_[1] = (char)count_;
        } else {
            buf_[0] = (char)count_;
            buf_[1] = (char)(count_ >> 8);
        }
        buf_[2] = 0;
        size_t len = pos_;
        // The closing NUL is added only to a non-empty list, so an empty list is exactly the three
        // header bytes.
        if (count_) buf_[len++] = 0;
        *length = (DWORD)len;
        char *list = buf_;
        // Ownership passes to the caller, who releases the buffer with free since it came from
        // malloc; the destructor then has nothing to free.
        buf_ = NULL;
        return list;
    }
    long Count() const { return count_; }
    bool Alive() const { return buf_ != NULL; }
    // Frees any buffer still held, so an early return from a listing does not leak it.
    ~DirList() { free(buf_); }

private:
    char *buf_ = NULL;
    size_t cap_ = 0, pos_ = 0;
    long count_ = 0;
};

/* The text of a file time in local time, as the transfer log keeps it. */
void TransferTimeText(const FILETIME &ft, char *out, size_t size)
{
    // Converts UTC to local time and writes the fixed-width form "YYYY/MM/DD-hh:mm:ss", whose
    // strcmp order matches time order; TQSDirA relies on that.
    FILETIME local;
    SYSTEMTIME st = {};
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, &st);
    snprintf(out, size, "%04u/%02u/%02u-%02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
             st.wMinute, st.wSecond);
}

/* Whether a format file suits the printer type of a listing. */
bool FormatSuitsFilter(const std::string &path, int filter)
{
    // Opens read-only while sharing write access, so a file another session is writing can still
    // be probed.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool suits = false;
    BYTE head[FMT_HEADER_SIZE];
    DWORD got = 0;
    // TqFmtGetFileVer classifies the file; the bare and pre-32 kinds suit every filter, and kinds
    // not tested below suit none.
    int cls = TqFmtGetFileVer(h, NULL);
    if (cls == FMTVER_TQ5_BARE || cls == FMTVER_TQ5_PRE32) suits = true;
    if (cls == FMTVER_TQ5_TQF || cls == FMTVER_F3 || cls == FMTVER_F4) {
        // TQF files need only 16 header bytes; F3 and F4 need the full header because the printer
        // type sits at offsets 856 and 857.
        DWORD want = cls == FMTVER_TQ5_TQF ? 16 : FMT_HEADER_SIZE;
        if (SetFilePointer(h, 0, NULL, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            ReadFile(h, head, want, &got, NULL) && got == want) {
            // Read little-endian and used only for F3 and F4, whose read covers these bytes.
            WORD type = (WORD)(head[856] | (head[857] << 8));
            if (cls == FMTVER_TQ5_TQF) {
                // For TQF, the filter's low byte is compared with bit 2 of header byte 8, so only
                // a low byte of 0 or 4 can match.
                suits = (filter & 0xFF) == (head[8] & 4);
            } else if (cls == FMTVER_F3) {
                // For F3, filters 0 to 4, 8 and 9 need the exact type, the labeller filter accepts
                // the three labeller types, 270 and TQS_FILTER_ANY are handled apart, and any
                // other filter accepts nothing.
                if ((filter >= 0 && filter <= 4) || filter == 8 || filter == 9)
                    suits = type == filter;
                else if (filter == TQS_FILTER_LABELLER)
                    suits = type == PRT_TYPE_LM510_200 || type == PRT_TYPE_LM510_300 ||
                            type == PRT_TYPE_LM510LL;
                else if (filter == TQS_FILTER_TYPE270)
                    suits = type == 270;
                else if (filter == TQS_FILTER_ANY)
                    suits = true;
            } else {
                // For F4, only filters 8 and 9 can match, and only with an equal type.
                suits = (filter == 8 || filter == 9) && type == filter;
            }
        }
    }
    CloseHandle(h);
    return suits;
}

} // namespace

/* A listing extension: a dot and characters that keep the search pattern
 * inside the folder. */
static bool ListExtensionIsSafe(const char *ext)
{
    // Control bytes, separators and colons are refused, and any ".." is refused, so "*" + ext
    // stays a pattern inside one folder: ".TSF" passes, "..\\x" and ":$DATA" fail.
    for (const char *p = ext; *p; p++)
        if ((BYTE)*p < 0x20 || *p == '\\' || *p == '/' || *p == ':') return false;
    return strstr(ext, "..") == NULL;
}

// Lists files of one kind for a slot: the common folder first, then the slot's folder, with a name
// found in both kept once. The count is returned and the list handed out through *list; with
// allFlag zero only files newer than their transfer-log entry are listed.
long TQSDirA(char **list, DWORD *length, WORD word, int slot, int drive, int allFlag, int filter,
             const char *ext, void *reserved)
{
    (void)reserved;
    StorageLog("\t\tTQSDirA(%p, %p, %i, %li, %i, %i, %i)\r\n", (void *)list, (void *)length,
               (int)word, (long)slot, drive, allFlag, filter);
    if (!list || !length) return 0;
    *list = NULL;
    *length = 0;
    // L2 uses the caller's extension and keeps whole file names; every other word takes its
    // extension from the table and yields "d:base" entries.
    const bool l2 = word == TQS_WORD('L', '2');
    const bool lf = word == TQS_WORD('L', 'F');
    const char *pattern = l2 ? ext : TQSGetWordExtension(word);
    // An unknown word gives an empty pattern, so the search pattern becomes "*" and extLen is 0.
    if (!pattern) pattern = "";
    std::string dir = StorageDirectory();
    // Refusals return 0 with *list NULL and *length 0.
    if (dir.empty() || !SlotIsValid(slot) || !ListExtensionIsSafe(pattern)) return 0;

    DirList out;
    if (!out.Start()) return 0;
    char logPath[MAX_PATH + 16];
    // The transfer log lies in the storage directory itself, named by slot + 1: slot 0 uses
    // "TQ001.log".
    snprintf(logPath, sizeof logPath, "%sTQ%03u.log", dir.c_str(), (unsigned)(slot + 1));
    const size_t extLen = strlen(pattern);

    // Once the buffer has been dropped, no further pass starts.
    for (int pass = 0; pass < 2 && out.Alive(); pass++) {
        std::string folder = MachineFolder(dir, pass == 0 ? TQS_COMMON_SLOT : slot);
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA((folder + "*" + pattern).c_str(), &fd);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            /* A folder of many files takes long against the transfer log;
             * a stopping server does not wait for the list. */
            if (SessionQuitting()) {
                StorageLog("\t\tTQSDirA() given up: the server stops\r\n");
                out.Drop();
                break;
            }
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (!allFlag) {
                char section[16], logged[64], stamp[64], key[MAX_PATH + 2];
                // The log keeps one section per folder kind and drive: COMMON_d for the common
                // pass, LOCAL_d for the slot's pass.
                snprintf(section, sizeof section, pass == 0 ? "COMMON_%i" : "LOCAL_%i", drive);
                logged[0] = '\0';
                // When TransferLogKey fails the logged text stays empty, so the file counts as
                // newer and is listed.
                if (TransferLogKey(fd.cFileName, key, sizeof key))
                    GetPrivateProfileStringA(section, key, "", logged, sizeof logged, logPath);
                TransferTimeText(fd.ftLastWriteTime, stamp, sizeof stamp);
                // A file whose stamp is not later than the logged one is skipped; equal text means
                // it is unchanged since the last transfer.
                if (strcmp(stamp, logged) <= 0) continue;
            }
            size_t nameLen = strlen(fd.cFileName);
            const char *dot = strrchr(fd.cFileName, '.');
            size_t baseLen = dot ? (size_t)(dot - fd.cFileName) : nameLen;
            // Skips a file that is only the extension, such as ".TSF", and any name whose last dot
            // is its first character.
            if (nameLen == extLen || baseLen == 0) continue;
            if (!l2 && baseLen > PRINTER_BASE_NAME_MAX) continue;
            std::string entry;
            if (l2) {
                entry = fd.cFileName;
            } else {
                // Example: drive 1 and "LABEL.TSF" give the entry "1:LABEL".
                entry = std::string(1, (char)('0' + drive)) + ":" + std::string(fd.cFileName, baseLen);
            }
            // Only the second pass checks for duplicates, so a name present in both folders is
            // listed once, as found in the common folder.
            if (pass == 1 && out.Contains(entry.c_str())) continue;
            /* L2 lists every file of the kind; LF only formats for the printer. */
            if (lf && !FormatSuitsFilter(folder + fd.cFileName, filter)) continue;
            // A failed Add has already dropped the buffer, so the loops end with no list while the
            // count still reflects the entries added.
            if (!out.Add(entry.c_str())) break;
            StorageLog("\t\tFound File:%s\r\n", fd.cFileName);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
    long count = out.Count();
    // Only a live buffer is handed out; after a quit or a failed growth *list stays NULL even
    // though the returned count may be nonzero.
    if (out.Alive()) *list = out.Finish(filter, length);
    StorageLog("\t\tTQSDirA()=%li\r\n", count);
    return count;
}

// The list name must start with a digit. The drive comes from its prefix, or is 0 without one, and
// the word after the prefix picks modified files only when it starts with "MOD", all files
// otherwise.
long TQSDirRequest(char **list, DWORD *length, WORD word, int slot, const char *listName,
                   int filter, const char *ext, void *reserved)
{
    if (list) *list = NULL;
    if (length) *length = 0;
    if (!listName || listName[0] < '0' || listName[0] > '9') return 0;
    int drive = GetDrivePrefixNumber(listName);
    const char *rest = listName + 1;
    if (drive >= 0) {
        // The prefix's two characters may each be one or two bytes wide, and each is skipped by
        // its own width.
        rest = listName + ((BYTE)listName[0] == 0x82 ? 2 : 1);
        rest += (BYTE)rest[0] == 0x81 ? 2 : 1;
    } else {
        // Without a drive prefix the drive is 0, and the word is read after the first digit.
        drive = 0;
    }
    int all = strncmp(rest, "MOD", 3) != 0;
    return TQSDirA(list, length, word, slot, drive, all, filter, ext, reserved);
}

/* ---- path routines of the converters ---- */

int MakeMachinePath(char *out, int size, const char *base, int slot, void *reserved,
                    const char *name, const char *ext)
{
    (void)reserved;
    // Returns the length written to out or 0; out is cleared first.
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    // The common slot is accepted here as well as every valid slot.
    if (slot != TQS_COMMON_SLOT && !SlotIsValid(slot)) return 0;
    std::string dir = base ? WithBackslash(base) : StorageDirectory();
    if (dir.empty()) return 0;
    std::string path = MachineFolder(dir, slot);
    // Without name and extension the result is the folder itself, such as "...\\MAC02\\" for slot
    // 1; with either, the file must be a bare name directly in that folder.
    if ((name && name[0]) || (ext && ext[0])) {
        if (!BuildInFolder(path, name, ext, &path)) return 0;
    }
    if ((int)path.size() >= size) return 0;
    memcpy(out, path.c_str(), path.size() + 1);
    return (int)path.size();
}

// Rewrites ref in place as a full path: the common folder when the file exists there, else the
// slot's folder, with an invalid slot meaning the common folder.
int ResolveMachineFile(int slot, char *ref, const char *ext, int folderOnly)
{
    if (!ref) return 0;
    std::string dir = StorageDirectory();
    if (dir.empty()) return 0;
    int folderSlot = SlotIsValid(slot) ? slot : TQS_COMMON_SLOT;
    std::string name = StripDrivePrefix(ref, NULL);
    std::string result;
    // An empty name yields the folder only with folderOnly; otherwise ref becomes an empty string
    // and 1 is still returned.
    if (name.empty()) {
        if (folderOnly) result = MachineFolder(dir, folderSlot);
    } else {
        std::string common;
        if (BuildInFolder(MachineFolder(dir, TQS_COMMON_SLOT), name.c_str(), ext, &common) &&
            Exists(common)) {
            result = common;
        } else if (!BuildInFolder(MachineFolder(dir, folderSlot), name.c_str(), ext, &result)) {
            ref[0] = '\0';
            return 0;
        }
    }
    // A result of MAX_PATH bytes or more is written as an empty string.
    if (result.size() >= MAX_PATH) result.clear();
    memcpy(ref, result.c_str(), result.size() + 1);
    return 1;
}

// Returns 1 when the file exists in the common folder or, for a valid slot, in the slot's folder;
// the drive is not used.
int FindInMachineFolders(int slot, int drive, const char *ref, const char *ext)
{
    (void)drive;
    if (!ref) return 0;
    std::string dir = StorageDirectory();
    if (dir.empty()) return 0;
    const char *name = StripDrivePrefix(ref, NULL);
    std::string path;
    if (BuildInFolder(MachineFolder(dir, TQS_COMMON_SLOT), name, ext, &path) && Exists(path))
        return 1;
    if (SlotIsValid(slot) && BuildInFolder(MachineFolder(dir, slot), name, ext, &path) &&
        Exists(path))
        return 1;
    return 0;
}

// Splits a path under the storage directory into slot and drive: "COMMON\\" gives the common slot
// and "MACnn\\" gives nn - 1. For example, dir + "MAC03\\1LABEL.TSF" gives slot 2 and drive 1.
int SplitMachinePath(const char *path, MachinePathSt *out)
{
    if (!path || !out) return 0;
    std::string dir = StorageDirectory();
    if (dir.empty() || _strnicmp(path, dir.c_str(), dir.size()) != 0) return 0;
    const char *p = path + dir.size();
    int slot;
    if (_strnicmp(p, "COMMON\\", 7) == 0) {
        slot = TQS_COMMON_SLOT;
        p += 7;
    } else if (_strnicmp(p, "MAC", 3) == 0 && isdigit((BYTE)p[3]) && isdigit((BYTE)p[4]) &&
               p[5] == '\\') {
        int nn = (p[3] - '0') * 10 + (p[4] - '0');
        // "MAC00" and numbers above the slot count are refused.
        if (nn < 1 || nn > TQS_SLOT_COUNT) return 0;
        slot = nn - 1;
        p += 6;
    } else {
        return 0;
    }
    // The drive is the leading number after the folder, used only from 0 to 2, and 0 otherwise.
    int drive = atoi(p);
    out->nSlot = slot;
    out->nDrive = (isdigit((BYTE)p[0]) && drive >= 0 && drive <= 2) ? drive : 0;
    return 1;
}

/* Length in bytes of the name of path without folder and extension. */
static size_t BaseNameLength(const char *path, const char **start)
{
    // For "C:\\x\\LABEL.TSF" the name starts at "LABEL.TSF" with length 5; a name whose only dot
    // comes first, like ".TSF", keeps its whole length.
    const char *name = PathFindFileNameA(path);
    const char *dot = strrchr(name, '.');
    *start = name;
    return dot && dot != name ? (size_t)(dot - name) : strlen(name);
}

int CheckPrinterNameLen(const char *path)
{
    if (!path) return 0;
    const char *name;
    if (BaseNameLength(path, &name) <= PRINTER_BASE_NAME_MAX) return 1;
    // Reports the path through ZS_MSG_PRINTER_NAME_LONG before refusing it.
    ErrorMessageFnV(NULL, ZS_MSG_PRINTER_NAME_LONG, path);
    return 0;
}

// Rewrites a path in place as a reference made of its base name, with "0:" in front when
// withPrefix is set: "...\\LABEL.TSF" becomes "0:LABEL".
int MakePrinterFileRef(int slot, char *path, int withPrefix)
{
    if (!path || (slot != TQS_COMMON_SLOT && !SlotIsValid(slot))) return 0;
    if (!CheckPrinterNameLen(path)) return 0;
    const char *name;
    size_t n = BaseNameLength(path, &name);
    std::string ref = std::string(withPrefix ? "0:" : "") + std::string(name, n);
    memcpy(path, ref.c_str(), ref.size() + 1);
    return 1;
}

/* The current slot is state of one conversion: a session keeps it in its
 * own context, any other thread for itself. */
static thread_local INT32 t_currentSlot = 0;
// Folder buffer used by GetCurrentMachineFolder on threads without a session context.
static thread_local char t_currentFolder[MAX_PATH];

SessionCtxSt *CurrentSessionCtx(void)
{
    // Without a TLS index no thread has a session context.
    if (SessionTlsIndex == TLS_OUT_OF_INDEXES) return NULL;
    // TlsGetValue clears the last error on success, so the caller's error code is saved and
    // restored around it.
    DWORD keep = GetLastError();
    SessionCtxSt *ctx = (SessionCtxSt *)TlsGetValue(SessionTlsIndex);
    SetLastError(keep);
    return ctx;
}

BOOL SessionQuitting(void)
{
    SessionCtxSt *ctx = CurrentSessionCtx();
    // Only a session's quit flag can stop work; threads without a session never see a quit here.
    return ctx && ctx->pnQuit && *ctx->pnQuit;
}

void SetCurrentMachineSlot(int slot)
{
    SessionCtxSt *ctx = CurrentSessionCtx();
    if (ctx) ctx->nCurrentSlot = slot;
    else t_currentSlot = slot;
}

char *GetCurrentMachineFolder(char *buf, int size)
{
    SessionCtxSt *ctx = CurrentSessionCtx();
    // Without a buffer, the result goes to the session's folder buffer or the thread's own,
    // MAX_PATH bytes, and the next such call overwrites it.
    if (!buf) {
        buf = ctx ? ctx->szCurrentFolder : t_currentFolder;
        size = MAX_PATH;
    }
    std::string dir = StorageDirectory();
    int slot = ctx ? ctx->nCurrentSlot : t_currentSlot;
    // NULL when the directory is unset or the slot is neither the common slot nor valid.
    if (dir.empty() || (slot != TQS_COMMON_SLOT && !SlotIsValid(slot))) return NULL;
    std::string folder = MachineFolder(dir, slot);
    if ((int)folder.size() >= size) return NULL;
    memcpy(buf, folder.c_str(), folder.size() + 1);
    return buf;
}

// The path is compared as text, case-insensitively, without being resolved. The extension must
// equal the path's last extension with its dot, and a NULL extension accepts any.
int IsUnderDirectory(const char *path, const char *ext)
{
    if (!path) return 0;
    std::string dir = StorageDirectory();
    if (dir.empty() || _strnicmp(path, dir.c_str(), dir.size()) != 0) return 0;
    return !ext || lstrcmpiA(PathFindExtensionA(path), ext) == 0;
}

/* ---- full-width references ---- */

static const char FULL_PREFIX0[] = "\x82\x4F\x81\x46";  /* "０：" */

/* text without blanks at either end. */
static std::string TrimBlanks(const char *text)
{
    // Only spaces are trimmed; tabs and other blanks stay.
    std::string t = text ? text : "";
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = t.find_last_not_of(' ');
    return t.substr(a, b - a + 1);
}

/* text in full-width characters within room bytes, never splitting one. */
static std::string ToFullWidth(const std::string &text, size_t room)
{
    // room + 1 bytes, so the converted text and its NUL fit in the string.
    std::string out(room + 1, '\0');
    XferHanToZenFnV(&out[0], (const BYTE *)text.c_str(), (WORD)room);
    out.resize(strnlen(out.c_str(), room));
    /* A lead byte whose trail byte did not fit is dropped. */
    size_t i = 0, whole = 0;
    while (i < out.size()) {
        // Walks the text with code page 932 lead-byte rules. If room 5 yields two whole characters
        // and a lone lead byte, the walk ends at 4 and the lead byte is dropped.
        size_t step = IsDBCSLeadByteEx(932, (BYTE)out[i]) ? 2 : 1;
        if (i + step > out.size()) break;
        i += step;
        whole = i;
    }
    out.resize(whole);
    return out;
}

// Writes a reference with a "0:" or full-width prefix into out. It returns 1 on success, or for
// blank input with clearWhenInvalid, and 0 otherwise.
int NormalizePrinterFileRef(char *out, const char *in, const char *ext, int reserved1, int quiet,
                            int toFullWidth, int clearWhenInvalid, int checkExisting,
                            int reserved2, int fullWidthPrefix)
{
    (void)reserved1;
    (void)reserved2;
    if (!out || !in) return 0;
    std::string ref = TrimBlanks(in);
    // Blank input without clearWhenInvalid goes on and becomes just the prefix.
    if (ref.empty() && clearWhenInvalid) {
        out[0] = '\0';
        return 1;
    }
    const std::string prefix = fullWidthPrefix ? FULL_PREFIX0 : "0:";
    /* The field holds the prefix, the name and a NUL. */
    const size_t nameRoom = PRINTER_FILE_REF_SIZE - 1 - prefix.size();
    std::string result;
    if (!IsDrivePrefix(ref.c_str()) && !IsFullWidthDrivePrefixFnBL(ref.c_str())) {
        // Input without a prefix gets one. Full-width conversion is capped at the smaller of 20
        // bytes and the room for the name.
        result = prefix + (toFullWidth ? ToFullWidth(ref, std::min<size_t>(20, nameRoom)) : ref);
    } else {
        const char *name = StripDrivePrefix(ref.c_str(), NULL);
        // A prefixed name of an existing file that is not all full-width is refused, with a
        // message unless quiet; the lookup always uses slot 0.
        if (ext && checkExisting && FindInMachineFolders(0, 0, ref.c_str(), ext) && !StrAllZenFnB(name)) {
            if (!quiet) ErrorMessageFnV(GetFocus(), ZS_MSG_REF_NOT_FULLWIDTH, ref.c_str());
            return 0;
        }
        // Without toFullWidth, prefixed input is kept as typed, its own prefix included.
        result = toFullWidth ? prefix + ToFullWidth(name, std::min<size_t>(20, nameRoom)) : ref;
    }
    /* A longer reference would run into the fields after it; cutting it
     * would name another file. */
    if (result.size() >= PRINTER_FILE_REF_SIZE) {
        // On a too-long reference, out is emptied only with clearWhenInvalid and is otherwise left
        // as it was.
        if (clearWhenInvalid) out[0] = '\0';
        return 0;
    }
    memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

// Turns a path made of the storage directory, the fixed subfolder shown, a "1\\" or "2\\" folder
// and a base with ".tsf" into "1:base" or its full-width form. Any other path returns 0 and is
// left unchanged.
int LinkedLabellerPathToRef(char *path, int fullWidth)
{
    if (!path) return 0;
    std::string dir = StorageDirectory();
    static const char folder[] = "連動ラベラー\\";
    std::string head = dir + folder;
    if (dir.empty() || _strnicmp(path, head.c_str(), head.size()) != 0) return 0;
    const char *p = path + head.size();
    if ((p[0] != '1' && p[0] != '2') || p[1] != '\\') return 0;
    const char *file = p + 2;
    const char *dot = strrchr(file, '.');
    // The file must lie directly in the digit folder, with no separator after it.
    if (!dot || lstrcmpiA(dot, ".tsf") != 0 || PathFindFileNameA(file) != file) return 0;
    size_t baseLen = (size_t)(dot - file);
    if (baseLen == 0 || baseLen > PRINTER_BASE_NAME_MAX) return 0;
    std::string base(file, baseLen);
    std::string ref;
    if (fullWidth) {
        ref = FULL_PREFIX0;
        // The second byte of the prefix's full-width zero is moved up by the drive digit, so the
        // prefix shows drive 1 or 2.
        ref[1] = (char)(0x4F + (p[0] - '0'));
        ref += ToFullWidth(base, PRINTER_BASE_NAME_MAX);
    } else {
        // Example: "...\\2\\LABEL.tsf" becomes "2:LABEL".
        ref = std::string(1, p[0]) + ":" + base;
    }
    memcpy(path, ref.c_str(), ref.size() + 1);
    return 1;
}

// Tests the base name between the folder and the last dot.
int IsFullWidthBaseName(const char *path)
{
    if (!path) return 0;
    const char *name;
    size_t n = BaseNameLength(path, &name);
    return StrAllZenFnB(std::string(name, n).c_str()) ? 1 : 0;
}

int IsFullWidthFileRef(const char *ref)
{
    // A NULL or empty reference counts as full-width.
    if (!ref || !ref[0]) return 1;
    return StrAllZenFnB(StripDrivePrefix(ref, NULL)) ? 1 : 0;
}

// Converts only the base name in place; for "C:\\x\\AB.TSF" the folder "C:\\x\\" and the extension
// ".TSF" are kept as they are.
int ToFullWidthBaseName(char *path)
{
    if (!path) return 0;
    const char *name;
    size_t n = BaseNameLength(path, &name);
    std::string folder(path, (size_t)(name - path));
    std::string ext = name + n;
    std::string result = folder + ToFullWidth(std::string(name, n), PRINTER_BASE_NAME_MAX) + ext;
    // A result of MAX_PATH bytes or more returns 0 and leaves the path unchanged.
    if (result.size() >= MAX_PATH) return 0;
    memcpy(path, result.c_str(), result.size() + 1);
    return 1;
}
