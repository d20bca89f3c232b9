/* The merge of an uploaded history into the history database of its label
 * format. The key of an upload is the part of its name behind the mark
 * "◎"; a history file NAME.HST belongs to the formats that the format-name
 * column of NAME.DBS lists. The first history file whose database lists
 * the key takes the records. */
#include "net/tqserver.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "dbsroutines.h"
#include "fileio.h"
#include "msgids.h"
#include "pathsep.h"
#include "sessionctx.h"
#include "storedfile.h"
#include "threadlog.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

bool IsLead(BYTE b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool Exists(const char *path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

/* Equal without regard to the case of single-byte letters; the second byte
 * of a double-byte character is compared as it is. */
bool SameKey(const char *a, const char *b)
{
    for (;;) {
        BYTE x = (BYTE)*a, y = (BYTE)*b;
        if (IsLead(x) && a[1]) {
            if (x != y || a[1] != b[1]) return false;
            a += 2;
            b += 2;
            continue;
        }
        if (x >= 'a' && x <= 'z') x = (BYTE)(x - 32);
        if (y >= 'a' && y <= 'z') y = (BYTE)(y - 32);
        if (x != y) return false;
        if (!x) return true;
        a++;
        b++;
    }
}

/* Directory\COMMON\ or Directory\MACnn\ of the server's storage. */
bool MachineFolder(int slot, char *out, size_t size)
{
    const char *dir = TqServer.pszDirectory;
    if (!dir || !dir[0]) return false;
    const char *sep = PathJoinSeparator(dir);
    int len = slot < 0 ? snprintf(out, size, "%s%sCOMMON\\", dir, sep)
                       : snprintf(out, size, "%s%sMAC%02d\\", dir, sep, slot + 1);
    return len > 0 && (size_t)len < size;
}

bool SamePath(const char *a, const char *b)
{
    if (!a || !b) return false;
    char fa[MAX_PATH], fb[MAX_PATH];
    if (!GetFullPathNameA(a, sizeof fa, fa, NULL) || !GetFullPathNameA(b, sizeof fb, fb, NULL)) return false;
    return lstrcmpiA(fa, fb) == 0;
}

/* The history files of a folder, by name. */
std::vector<std::string> HistoryFiles(const char *folder)
{
    std::vector<std::string> names;
    std::string pattern = std::string(folder) + "*.HST";
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(pattern.c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

/* The flag rule of a column: full-width text that is not numeric. */
bool WideText(uint16_t flags)
{
    return (flags & 0x80) && !(flags & 0x40);
}

/* A history file that holds every record its header counts. */
bool HoldsItsRecords(HANDLE h, const DbsHeaderSt &hdr)
{
    return FileSizeOf(h) >= DbsFileSizeFnLL(&hdr);
}

bool WriteStaging(HANDLE h, const void *buf, DWORD n)
{
    return WriteWhole(h, buf, n);
}

HANDLE OpenStaging(const char *path)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

} // namespace

bool (*g_pfnHistoryStagingWrite)(HANDLE h, const void *buf, DWORD n) = WriteStaging;
HANDLE (*g_pfnHistoryStagingOpen)(const char *path) = OpenStaging;

void StripNamePrefix(const char *text, char *out, int outSize)
{
    if (!out || outSize <= 0) return;
    out[0] = '\0';
    if (!text) return;
    const char *from = text;
    for (const char *p = text; *p;) {
        if ((BYTE)p[0] == 0x81 && (BYTE)p[1] == 0x9D) {
            from = p + 2;
            break;
        }
        p += IsLead((BYTE)*p) && p[1] ? 2 : 1;
    }
    lstrcpynA(out, from, outSize);
}

int FindKeyRecord(const char *dbsPath, const char *key, int *drive)
{
    /* A missing database is no match (and no message from the open). */
    if (!dbsPath || !key || !Exists(dbsPath)) return -1;
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    HFILE hf = OpenDbs(dbsPath, &hdr, fields.data(), NULL);
    if (hf == HFILE_ERROR) return -1;
    HANDLE h = HandleOf(hf);
    FileHandleHeld held(h);
    int column = -1;
    for (int i = 0; i < hdr.wFieldCount; i++)
        if (fields[i].wKind == DBS_FK_FORMAT_NAME) {
            column = i;
            break;
        }
    int found = -1;
    if (column >= 0 && hdr.lRecordSize > 0) {
        const DbsFieldSt &f = fields[column];
        /* Whole records, about 256 KB at a time (OpenDbs found the sizes
         * sound). */
        const DWORD size = (DWORD)hdr.lRecordSize;
        const DWORD per = size < 0x40000 ? 0x40000 / size : 1;
        std::vector<char> chunk((size_t)per * size);
        std::vector<char> value((size_t)f.lLength + 1);
        for (int32_t r = 0; found < 0 && r < hdr.lRecordCount;) {
            /* A stopping server gives the search up between two chunks: no
             * match. */
            if (SessionQuitting()) break;
            DWORD n = (DWORD)(hdr.lRecordCount - r) < per ? (DWORD)(hdr.lRecordCount - r) : per;
            if (!ReadWhole(h, chunk.data(), n * size)) break;
            for (DWORD i = 0; i < n; i++, r++) {
                memcpy(value.data(), chunk.data() + (size_t)i * size + f.lOffset, (size_t)f.lLength);
                value[(size_t)f.lLength] = '\0';
                char *v = value.data();
                while (*v == ' ') v++;
                size_t len = strlen(v);
                while (len && v[len - 1] == ' ') v[--len] = '\0';
                int d = 0;
                const char *name = StripDrivePrefix(v, &d);
                if (SameKey(name, key)) {
                    found = r;
                    if (drive) *drive = d;
                    break;
                }
            }
        }
    }
    return found;
}

int FindKeyInLinkedDbs(const char *historyPath, const char *key, const SessionCtxSt *ctx)
{
    if (!historyPath || !key) return 0;
    char base[MAX_PATH];
    lstrcpynA(base, PathFindFileNameA(historyPath), sizeof base);
    PathRemoveExtensionA(base);
    if (strlen(base) > 30) base[30] = '\0';
    int slots[2] = {ctx ? (int)ctx->wSlot : -1, -1};
    for (int i = ctx ? 0 : 1; i < 2; i++) {
        char folder[MAX_PATH], path[MAX_PATH];
        if (!MachineFolder(slots[i], folder, sizeof folder)) continue;
        if (snprintf(path, sizeof path, "%s%s.DBS", folder, base) >= (int)sizeof path) continue;
        if (Exists(path) && FindKeyRecord(path, key, NULL) >= 0) return 1;
    }
    return 0;
}

namespace {

/* Why a merge into one history failed, and the records it did not merge
 * once their number is known (-1 before). */
struct MergeFailure {
    int32_t records = -1;
    const char *why = NULL;
    DWORD ec = 0;

    int Set(const char *reason)
    {
        ec = GetLastError();
        why = reason;
        return 0;
    }
};

/* 1 appended; 0 not, with why in fail unless the layout rule or the size
 * passed the history over. */
int AppendRecords(const char *source, const char *target, MergeFailure &fail)
{
    DbsHeaderSt th, hh;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), hf(DBS_MAX_FIELDS);
    HFILE t = OpenDbs(source, &th, tf.data(), NULL);
    if (t == HFILE_ERROR) return fail.Set("the upload cannot be read");
    /* Every handle is closed however the merge ends, also by an exception. */
    FileHandleHeld inHeld(HandleOf(t));
    HANDLE in = inHeld.Get();
    fail.records = th.lRecordCount;
    if (ReadDbsHeader(target, &hh, hf.data(), NULL) != 0) return fail.Set("the history cannot be read");
    /* A history whose layout does not take the upload's records is passed
     * over without a word: the search goes on to the next. */
    if (th.wFieldCount > hh.wFieldCount || th.lRecordSize <= 0 || hh.lRecordSize <= 0) return 0;
    bool whole = th.lRecordSize <= hh.lRecordSize;
    for (int i = 0; i < th.wFieldCount; i++) {
        if (WideText(tf[i].wFlags) != WideText(hf[i].wFlags)) return 0;
        if (tf[i].lLength != hf[i].lLength || tf[i].lOffset != hf[i].lOffset) whole = false;
    }

    /* The header counts the file's size in 32 bits: a merge that would grow
     * the history past that is refused before anything is copied. The
     * upload itself is stored all the same, so the log tells the operator
     * that this history takes no more. */
    if (DbsRowAtFnLL(&hh, (int64_t)hh.lRecordCount + th.lRecordCount) > INT32_MAX) {
        TqsLog("<ER>History %s is full: the %ld uploaded records would take it past 2 GB"
               " and are not merged into it\r\n",
               target, (long)th.lRecordCount);
        SetLastError(ERROR_FILE_TOO_LARGE);
        return 0;
    }

    /* The new target is built beside the old one and moved over it once
     * complete. */
    FileHandleHeld oldHeld(CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!oldHeld.Valid()) return fail.Set("the history cannot be opened");
    HANDLE old = oldHeld.Get();
    /* The header may have changed between the two opens. */
    DbsHeaderSt check;
    if (!ReadWhole(old, &check, sizeof check) || memcmp(&check, &hh, sizeof check) != 0 || !HoldsItsRecords(old, hh))
        return fail.Set("the history changed while it was read");
    char folder[MAX_PATH], staging[MAX_PATH] = "";
    lstrcpynA(folder, target, sizeof folder);
    /* The staging file goes however the merge ends, unless it was moved
     * into place; the empty file its name was made with goes with a failed
     * open. */
    TempFileGuard guard(staging);
    FileHandleHeld outHeld;
    if (PathRemoveFileSpecA(folder)) {
        if (GetTempFileNameA(folder[0] ? folder : ".", "TQM", 0, staging)) outHeld.Reset(g_pfnHistoryStagingOpen(staging));
        else staging[0] = '\0';
    }
    if (!outHeld.Valid()) return fail.Set("its staging copy cannot be made");
    HANDLE out = outHeld.Get();
    int64_t size = DbsFileSizeFnLL(&hh);
    {
        std::vector<BYTE> buf(0x10000);
        int64_t left = size;
        if (!SeekTo(old, 0)) return fail.Set("the history cannot be read");
        for (bool first = true; left > 0; first = false) {
            /* A stopping server gives the copy up between two chunks. */
            if (!first && SessionQuitting()) {
                SetLastError(ERROR_OPERATION_ABORTED);
                return fail.Set("the server stops");
            }
            DWORD part = left < (int64_t)buf.size() ? (DWORD)left : (DWORD)buf.size();
            if (!ReadWhole(old, buf.data(), part)) return fail.Set("the history cannot be read");
            if (!g_pfnHistoryStagingWrite(out, buf.data(), part)) return fail.Set("its staging copy cannot be made");
            left -= part;
        }
    }
    oldHeld.Close();

    /* Every record of the upload or none: a record that cannot be read or
     * written fails the merge, and the history stays as it was. */
    std::vector<BYTE> src((size_t)th.lRecordSize), dst((size_t)hh.lRecordSize);
    int32_t added = 0;
    for (int32_t r = 0; r < th.lRecordCount; r++) {
        if (!ReadWhole(in, src.data(), (DWORD)src.size())) return fail.Set("an uploaded record cannot be read");
        memset(dst.data(), ' ', dst.size());
        if (whole) {
            memcpy(dst.data(), src.data(), src.size());
        } else {
            for (int i = 0; i < th.wFieldCount; i++) {
                int32_t n = tf[i].lLength < hf[i].lLength ? tf[i].lLength : hf[i].lLength;
                memcpy(dst.data() + hf[i].lOffset, src.data() + tf[i].lOffset, (size_t)n);
            }
        }
        if (!g_pfnHistoryStagingWrite(out, dst.data(), (DWORD)dst.size()))
            return fail.Set("its staging copy cannot be written");
        added++;
    }
    inHeld.Close();
    hh.lRecordCount += added;
    hh.lFileSize = (int32_t)(size + (int64_t)added * hh.lRecordSize);
    if (!SetEndOfFile(out) || !SeekTo(out, 0) || !g_pfnHistoryStagingWrite(out, &hh, sizeof hh) ||
        !FlushFileBuffers(out))
        return fail.Set("its staging copy cannot be written");
    outHeld.Close();
    /* A download's copy of the history holds it for a moment. */
    if (!MoveOverStoredFile(staging, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail.Set("its new file cannot take its place");
    guard.Keep();
    return 1;
}

} // namespace

int AppendHistoryRecords(const char *source, const char *target)
{
    if (!source || !target) return 0;
    HistoryLockHeld lock;
    MergeFailure fail;
    int appended = 0;
    char why[200] = "";
    try {
        appended = AppendRecords(source, target, fail);
        if (fail.why) snprintf(why, sizeof why, "%s, ec=%08lX", fail.why, (unsigned long)fail.ec);
    } catch (const std::exception &e) {
        snprintf(why, sizeof why, "the merge stopped: %s", e.what());
    } catch (...) {
        snprintf(why, sizeof why, "the merge stopped: unknown exception");
    }
    /* A merge that failed is logged, as a refused one is: the upload is
     * stored all the same, and the log tells the operator where its
     * records did not go. */
    if (why[0]) {
        char count[16] = "";
        if (fail.records >= 0) snprintf(count, sizeof count, "%ld ", (long)fail.records);
        TqsLog("<ER>History %s cannot take the %suploaded records: %s\r\n", target, count, why);
        SetLastError(fail.ec);
    }
    return appended;
}

int MergeUploadedHistory(const char *uploadedDbs, const char *key, const SessionCtxSt *ctx, int common,
                         const char *storedPath)
{
    if (!uploadedDbs || !key || !ctx) return 0;
    char folder[MAX_PATH];
    if (!MachineFolder(common ? -1 : (int)ctx->wSlot, folder, sizeof folder)) return 0;
    HistoryLockHeld lock;
    int merged = 0;
    for (const std::string &name : HistoryFiles(folder)) {
        std::string h = std::string(folder) + name;
        if (SamePath(h.c_str(), uploadedDbs) || SamePath(h.c_str(), storedPath)) continue;
        if (!FindKeyInLinkedDbs(h.c_str(), key, ctx) || !AppendHistoryRecords(uploadedDbs, h.c_str())) continue;
        merged = 1;
        const SessionSt *s = ctx->wSlot < TqServer.dwSlotCount && TqServer.pSessions ? &TqServer.pSessions[ctx->wSlot] : NULL;
        if (s && (s->dwHstCondition & HSTCOND_TEXT_EXPORT)) {
            /* The slot's folder when no export folder is set. */
            char dir[MAX_PATH], base[MAX_PATH], text[MAX_PATH];
            if (s->szHstDir[0]) lstrcpynA(dir, s->szHstDir, sizeof dir);
            else if (!MachineFolder((int)ctx->wSlot, dir, sizeof dir)) dir[0] = '\0';
            lstrcpynA(base, name.c_str(), sizeof base);
            PathRemoveExtensionA(base);
            if (dir[0] && snprintf(text, sizeof text, "%s%s.txt", dir, base) < (int)sizeof text)
                ExportHistoryText(uploadedDbs, text, 0, TqServer.pszDirectory);
        }
        break;
    }
    return merged;
}
