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

namespace {

/* Why OpenDbs refused a file, as a predicate of the file, and the code of
 * the call that failed: the system's for a file that cannot be opened,
 * OpenDbs's own for one it opened and refused. */
void OpenDbsRefusal(const char **why, DWORD *ec)
{
    if (QvGetLastError() == ZS_MSG_CANNOT_OPEN) {
        *why = "cannot be opened";
        *ec = GetLastError();
    } else {
        *why = "is not a sound database record file";
        *ec = QvGetLastError();
    }
}

enum KeySearch { KEY_FOUND, KEY_ABSENT, KEY_UNREADABLE };

/* Looks for the key in the format-name column of the DbsFile at dbsPath
 * (one that exists). KEY_UNREADABLE, with why (a predicate of the file)
 * and the code of the call that failed, when the file cannot be opened or
 * read to its end, or when a stopping server gave the search up. */
KeySearch SearchKey(const char *dbsPath, const char *key, int *index, int *drive, const char **why, DWORD *ec)
{
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    HFILE hf = OpenDbs(dbsPath, &hdr, fields.data(), NULL);
    if (hf == HFILE_ERROR) {
        OpenDbsRefusal(why, ec);
        return KEY_UNREADABLE;
    }
    HANDLE h = HandleOf(hf);
    FileHandleHeld held(h);
    int column = -1;
    for (int i = 0; i < hdr.wFieldCount; i++)
        if (fields[i].wKind == DBS_FK_FORMAT_NAME) {
            column = i;
            break;
        }
    if (column < 0 || hdr.lRecordSize <= 0) return KEY_ABSENT;
    const DbsFieldSt &f = fields[column];
    /* Whole records, about 256 KB at a time (OpenDbs found the sizes
     * sound). */
    const DWORD size = (DWORD)hdr.lRecordSize;
    const DWORD per = size < 0x40000 ? 0x40000 / size : 1;
    std::vector<char> chunk((size_t)per * size);
    std::vector<char> value((size_t)f.lLength + 1);
    for (int32_t r = 0; r < hdr.lRecordCount;) {
        /* A stopping server gives the search up between two chunks. */
        if (SessionQuitting()) {
            *why = "was not searched to its end: the server stops";
            *ec = ERROR_OPERATION_ABORTED;
            return KEY_UNREADABLE;
        }
        DWORD n = (DWORD)(hdr.lRecordCount - r) < per ? (DWORD)(hdr.lRecordCount - r) : per;
        if (!ReadWhole(h, chunk.data(), n * size)) {
            *why = "cannot be read";
            *ec = GetLastError();
            return KEY_UNREADABLE;
        }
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
                *index = r;
                if (drive) *drive = d;
                return KEY_FOUND;
            }
        }
    }
    return KEY_ABSENT;
}

/* FindKeyInLinkedDbs, telling *told whether the log got a line: a linked
 * database that cannot be read is no match, but unlike one that does not
 * list the key it is told of, once no other linked database lists it (the
 * history is then passed over). */
int SearchLinkedDbs(const char *historyPath, const char *key, const SessionCtxSt *ctx, bool *told)
{
    if (!historyPath || !key) return 0;
    char base[MAX_PATH];
    lstrcpynA(base, PathFindFileNameA(historyPath), sizeof base);
    PathRemoveExtensionA(base);
    if (strlen(base) > 30) base[30] = '\0';
    struct Unreadable {
        char path[MAX_PATH];
        const char *why;
        DWORD ec;
    } unreadable[2];
    int unread = 0;
    int slots[2] = {ctx ? (int)ctx->wSlot : -1, -1};
    for (int i = ctx ? 0 : 1; i < 2; i++) {
        char folder[MAX_PATH], path[MAX_PATH];
        if (!MachineFolder(slots[i], folder, sizeof folder)) continue;
        if (snprintf(path, sizeof path, "%s%s.DBS", folder, base) >= (int)sizeof path) continue;
        /* A missing database is no match (and no message from the open). */
        if (!Exists(path)) continue;
        int index = -1;
        const char *why = NULL;
        DWORD ec = 0;
        KeySearch found = SearchKey(path, key, &index, NULL, &why, &ec);
        if (found == KEY_FOUND) return 1;
        if (found == KEY_UNREADABLE) {
            Unreadable &u = unreadable[unread++];
            lstrcpynA(u.path, path, sizeof u.path);
            u.why = why;
            u.ec = ec;
        }
    }
    for (int i = 0; i < unread; i++)
        TqsLog("<ER>History %s is passed over: its database %s %s, ec=%08lX\r\n", historyPath, unreadable[i].path,
               unreadable[i].why, (unsigned long)unreadable[i].ec);
    if (told && unread) *told = true;
    return 0;
}

} // namespace

int FindKeyRecord(const char *dbsPath, const char *key, int *drive)
{
    /* A missing database is no match (and no message from the open). */
    if (!dbsPath || !key || !Exists(dbsPath)) return -1;
    int index = -1;
    const char *why = NULL;
    DWORD ec = 0;
    return SearchKey(dbsPath, key, &index, drive, &why, &ec) == KEY_FOUND ? index : -1;
}

int FindKeyInLinkedDbs(const char *historyPath, const char *key, const SessionCtxSt *ctx)
{
    return SearchLinkedDbs(historyPath, key, ctx, NULL);
}

namespace {

/* How long a merge waits for the turn of a history that another writer
 * holds. It is short: a session that stores an upload of that history
 * takes its turn first and then waits for the history lock, which the
 * merge holds meanwhile. */
const DWORD kHistoryTurnWaitMs = 2000;
/* How many times a merge is made on a history that another writer replaced
 * while the merge worked on it, before it gives up. */
const int kMergeTries = 3;

enum MergeOutcome {
    MERGE_DONE,
    MERGE_PASSED_OVER,  /* the layout rule: no line */
    MERGE_FAILED,       /* told in the log */
    MERGE_AGAIN         /* the history was replaced meanwhile */
};

/* Why a merge into one history failed, with the code of the call that
 * failed (none for a failure of no call), and the records it did not merge
 * once their number is known (-1 before). logged: the line was written
 * where the failure was found. */
struct MergeFailure {
    int32_t records = -1;
    const char *why = NULL;
    DWORD ec = 0;
    bool hasCode = false;
    bool logged = false;

    MergeOutcome Set(const char *reason) { return SetCode(reason, GetLastError()); }
    MergeOutcome SetCode(const char *reason, DWORD code)
    {
        why = reason;
        ec = code;
        hasCode = true;
        return MERGE_FAILED;
    }
    MergeOutcome SetNoCode(const char *reason)
    {
        why = reason;
        hasCode = false;
        return MERGE_FAILED;
    }
    /* A record file that OpenDbs refused, with its own code. */
    MergeOutcome Refused(const char *reason)
    {
        const char *unused;
        DWORD code;
        OpenDbsRefusal(&unused, &code);
        return SetCode(reason, code);
    }
};

/* One merge of the upload's records (in, positioned at its first record)
 * into the history target, while the merge holds the history's turn. The
 * new history is built beside the old one and moved over it once
 * complete, only while the history is still the file that was read. */
MergeOutcome AppendRecordsOnce(HANDLE in, const DbsHeaderSt &th, const std::vector<DbsFieldSt> &tf,
                               const char *target, MergeFailure &fail)
{
    StoredFileIdSt read;
    IdentifyStoredFile(target, &read);
    DbsHeaderSt hh;
    std::vector<DbsFieldSt> hf(DBS_MAX_FIELDS);
    if (ReadDbsHeader(target, &hh, hf.data(), NULL) != 0) return fail.Refused("the history cannot be read");
    /* A history whose layout does not take the upload's records is passed
     * over without a word: the search goes on to the next. */
    if (th.wFieldCount > hh.wFieldCount || th.lRecordSize <= 0 || hh.lRecordSize <= 0) return MERGE_PASSED_OVER;
    bool whole = th.lRecordSize <= hh.lRecordSize;
    for (int i = 0; i < th.wFieldCount; i++) {
        if (WideText(tf[i].wFlags) != WideText(hf[i].wFlags)) return MERGE_PASSED_OVER;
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
        fail.SetCode(NULL, ERROR_FILE_TOO_LARGE);
        fail.logged = true;
        return MERGE_FAILED;
    }

    FileHandleHeld oldHeld(CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!oldHeld.Valid()) return fail.Set("the history cannot be opened");
    HANDLE old = oldHeld.Get();
    /* A history whose header or size is not what was read was replaced or
     * changed between the two opens. */
    DbsHeaderSt check;
    if (!ReadWhole(old, &check, sizeof check) || memcmp(&check, &hh, sizeof check) != 0 || !HoldsItsRecords(old, hh))
        return MERGE_AGAIN;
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
            if (!first && SessionQuitting()) return fail.SetCode("the server stops", ERROR_OPERATION_ABORTED);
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
    hh.lRecordCount += added;
    hh.lFileSize = (int32_t)(size + (int64_t)added * hh.lRecordSize);
    if (!SetEndOfFile(out) || !SeekTo(out, 0) || !g_pfnHistoryStagingWrite(out, &hh, sizeof hh) ||
        !FlushFileBuffers(out))
        return fail.Set("its staging copy cannot be written");
    outHeld.Close();
    /* A download's copy of the history holds it for a moment. */
    switch (MoveOverSameStoredFile(staging, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, &read)) {
    case STORED_MOVED:
        guard.Keep();
        return MERGE_DONE;
    case STORED_CHANGED:
        return MERGE_AGAIN;
    case STORED_NOT_MOVED:
        break;
    }
    return fail.Set("its new file cannot take its place");
}

/* The merge of the upload's records into the history target, told in the
 * log unless the layout rule passed the history over. Other writers of the
 * history that take its turn (an upload of its name) wait while the merge
 * reads it and puts the new file in its place; one that does not (another
 * program) and replaces it meanwhile has the merge made again on its file. */
MergeOutcome AppendRecords(const char *source, const char *target, MergeFailure &fail)
{
    DbsHeaderSt th;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS);
    HFILE t = OpenDbs(source, &th, tf.data(), NULL);
    if (t == HFILE_ERROR) return fail.Refused("the upload cannot be read");
    /* Every handle is closed however the merge ends, also by an exception. */
    FileHandleHeld inHeld(HandleOf(t));
    fail.records = th.lRecordCount;
    StoredFileTurn turn(target, TqServer.hQuitEvent, kHistoryTurnWaitMs);
    if (turn.GaveUp()) {
        if (TqServer.hQuitEvent && WaitForSingleObject(TqServer.hQuitEvent, 0) == WAIT_OBJECT_0)
            return fail.SetCode("the server stops", ERROR_OPERATION_ABORTED);
        return fail.SetCode("another writer holds it", ERROR_TIMEOUT);
    }
    for (int attempt = 1;; attempt++) {
        MergeOutcome r = AppendRecordsOnce(inHeld.Get(), th, tf, target, fail);
        if (r != MERGE_AGAIN) return r;
        if (attempt == kMergeTries) return fail.SetNoCode("another program keeps replacing it");
        TqsLog("History %s was replaced while the merge worked on it: the merge is made again\r\n", target);
        if (!SeekTo(inHeld.Get(), DbsRecordsAtFnLL(&th))) return fail.Set("the upload cannot be read");
    }
}

/* AppendRecords with its failure, an exception included, written to the
 * log: the upload is stored all the same, and the log tells the operator
 * where its records did not go. *records gets their number (-1 when the
 * upload could not be read). */
MergeOutcome MergeInto(const char *source, const char *target, int32_t *records)
{
    HistoryLockHeld lock;
    MergeFailure fail;
    MergeOutcome outcome = MERGE_FAILED;
    char why[200] = "";
    try {
        outcome = AppendRecords(source, target, fail);
        if (outcome == MERGE_FAILED && !fail.logged) {
            if (fail.hasCode) snprintf(why, sizeof why, "%s, ec=%08lX", fail.why, (unsigned long)fail.ec);
            else snprintf(why, sizeof why, "%s", fail.why);
        }
    } catch (const std::exception &e) {
        snprintf(why, sizeof why, "the merge stopped: %s", e.what());
    } catch (...) {
        snprintf(why, sizeof why, "the merge stopped: unknown exception");
    }
    if (why[0]) {
        char count[16] = "";
        if (fail.records >= 0) snprintf(count, sizeof count, "%ld ", (long)fail.records);
        TqsLog("<ER>History %s cannot take the %suploaded records: %s\r\n", target, count, why);
    }
    if (records) *records = fail.records;
    if (fail.hasCode) SetLastError(fail.ec);
    return outcome;
}

} // namespace

int AppendHistoryRecords(const char *source, const char *target)
{
    if (!source || !target) return 0;
    return MergeInto(source, target, NULL) == MERGE_DONE ? 1 : 0;
}

int MergeUploadedHistory(const char *uploadedDbs, const char *key, const SessionCtxSt *ctx, int common,
                         const char *storedPath, MergeTrailSt *trail)
{
    if (!uploadedDbs || !key || !ctx) return 0;
    char folder[MAX_PATH];
    if (!MachineFolder(common ? -1 : (int)ctx->wSlot, folder, sizeof folder)) return 0;
    MergeTrailSt own = {};
    if (!trail) trail = &own;
    HistoryLockHeld lock;
    int merged = 0;
    for (const std::string &name : HistoryFiles(folder)) {
        std::string h = std::string(folder) + name;
        if (SamePath(h.c_str(), uploadedDbs) || SamePath(h.c_str(), storedPath)) continue;
        bool told = false;
        int listed = SearchLinkedDbs(h.c_str(), key, ctx, &told);
        if (told && !trail->szFailed[0]) lstrcpynA(trail->szFailed, h.c_str(), sizeof trail->szFailed);
        if (!listed) continue;
        int32_t records = -1;
        MergeOutcome outcome = MergeInto(uploadedDbs, h.c_str(), &records);
        if (outcome == MERGE_FAILED && !trail->szFailed[0]) lstrcpynA(trail->szFailed, h.c_str(), sizeof trail->szFailed);
        if (outcome != MERGE_DONE) continue;
        merged = 1;
        /* An operator who read of a history that could not take the
         * records learns where they went. */
        if (trail->szFailed[0])
            TqsLog("History %s took the %ld uploaded records in place of %s\r\n", h.c_str(), (long)records,
                   trail->szFailed);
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
