/* Printer histories into PC histories.
 *
 * A PC history is never written in place: the new file is built beside it
 * under a staging name, its header last, and moved over it only when it is
 * complete. When the stored history has other columns it moves to a unique
 * name of its own, but only after the new file is complete, and that move
 * never replaces a file. */
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "fileio.h"
#include "msgids.h"
#include "sessionctx.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>
#include <vector>

static CRITICAL_SECTION g_historyLock;
static INIT_ONCE g_historyLockOnce = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK InitHistoryLock(PINIT_ONCE, PVOID, PVOID *)
{
    InitializeCriticalSection(&g_historyLock);
    return TRUE;
}

/* The threads that hold the lock or wait for it, so that stopping the
 * server never forces one of them. */
static volatile LONG g_historyThreads[32];
static thread_local int t_historyDepth;
static thread_local int t_historySlot = -1;

void EnterHistoryLock(void)
{
    InitOnceExecuteOnce(&g_historyLockOnce, InitHistoryLock, NULL, NULL);
    if (t_historyDepth++ == 0) {
        LONG id = (LONG)GetCurrentThreadId();
        for (int i = 0; i < 32; i++)
            if (InterlockedCompareExchange(&g_historyThreads[i], id, 0) == 0) {
                t_historySlot = i;
                break;
            }
    }
    EnterCriticalSection(&g_historyLock);
}

void LeaveHistoryLock(void)
{
    LeaveCriticalSection(&g_historyLock);
    if (--t_historyDepth == 0 && t_historySlot >= 0) {
        InterlockedExchange(&g_historyThreads[t_historySlot], 0);
        t_historySlot = -1;
    }
}

BOOL IsHistoryLockHeldBy(DWORD threadId)
{
    if (!threadId) return FALSE;
    for (int i = 0; i < 32; i++)
        if ((DWORD)g_historyThreads[i] == threadId) return TRUE;
    return FALSE;
}

namespace {

struct HistoryLock {
    HistoryLock() { EnterHistoryLock(); }
    ~HistoryLock() { LeaveHistoryLock(); }
};

/* Keeps the reason of a failure for the caller. */
int Fail(DWORD reason)
{
    QvSetLastError(reason);
    SetLastError(reason);
    return 0;
}

/* The PC column kind and flags of a printer field type. */
void ColumnKindOf(unsigned type, bool longForm, uint16_t *kind, uint16_t *flags)
{
    *kind = 0;
    *flags = 0;
    switch (type) {
    case 0: break;
    case 1: case 5: *kind = DBS_FK_DATA; break;
    case 2: *kind = DBS_FK_DATA; *flags = DBS_FF_FULLWIDTH; break;
    case 3: *kind = DBS_FK_FORMAT_NAME; break;
    case 4: *kind = DBS_FK_FORMAT_NAME; *flags = DBS_FF_FULLWIDTH; break;
    case 13: *kind = DBS_FK_PRODUCT_CODE; break;
    case 15: case 17: case 19: case 21: *kind = (uint16_t)(DBS_FK_COUNTER1 + (type - 15) / 2); break;
    case 25: if (longForm) { *kind = 25; *flags = 0x40; } break;
    case 26: case 27: if (longForm) { *kind = (uint16_t)type; *flags = 0x20; } break;
    }
}

/* The kind that a stored column of a printer field type has; -1 when the
 * type has none. */
int CounterpartKind(unsigned type)
{
    switch (type) {
    case 0: return 0;
    case 1: case 2: case 5: return DBS_FK_DATA;
    case 3: case 4: return DBS_FK_FORMAT_NAME;
    case 13: return DBS_FK_PRODUCT_CODE;
    case 15: case 17: case 19: case 21: return (int)(DBS_FK_COUNTER1 + (type - 15) / 2);
    case 31: return DBS_FK_TEXT2;
    }
    return -1;
}

bool ColumnMatches(unsigned type, unsigned width, const DbsFieldSt &f)
{
    if (f.lLength != (int32_t)width) return false;
    int k = (int)f.wKind;
    return k == CounterpartKind(type) || k > 11 || (k == DBS_FK_TEXT2 && type == 2);
}

/* A printer history as read from its header and field records. */
struct PrinterHistory {
    bool longForm = false;
    int fieldCount = 0, recordSize = 0, recordCount = 0;
    char title[26] = {};
    std::vector<TqhShortFieldSt> shortFields;
    std::vector<TqhLongFieldSt> longFields;

    unsigned Type(int i) const { return longForm ? longFields[i].wType : shortFields[i].bType; }
    unsigned Width(int i) const { return longForm ? longFields[i].wWidth : shortFields[i].bWidth; }
    /* The name, NUL-terminated. */
    void Name(int i, char *out) const
    {
        if (longForm) {
            memcpy(out, longFields[i].szName, sizeof longFields[i].szName);
            out[sizeof longFields[i].szName] = '\0';
        } else {
            memcpy(out, shortFields[i].szName, sizeof shortFields[i].szName);
            out[sizeof shortFields[i].szName] = '\0';
        }
    }
    /* Bytes before the quantity tail. */
    int TailOffset() const { return recordSize - TQH_TAIL_SIZE; }
};

/* Reads and checks the header and the field records. A history is taken
 * only when its counts are within the printers' limits, it has the three
 * tail fields of exactly 10 bytes, its widths add up to its record size and
 * the file holds whole records. The short form must hold every record its
 * header counts; the long form ends where the file ends. */
bool ReadPrinterHistory(HANDLE h, bool longForm, PrinterHistory *ph)
{
    ph->longForm = longForm;
    TqhShortHeaderSt hdr;
    int64_t start;
    if (longForm) {
        TqhLongHeaderSt lh;
        if (!ReadWhole(h, &lh, sizeof lh)) return false;
        hdr = lh.h;
        start = sizeof lh;
    } else {
        if (!ReadWhole(h, &hdr, sizeof hdr)) return false;
        start = sizeof hdr;
    }
    int n = hdr.wFieldCount;
    if (n < 3 || n > TQH_MAX_FIELDS || hdr.wRecordCount > TQH_MAX_RECORDS) return false;
    /* The title runs into the format-name index byte: 25 bytes. */
    memcpy(ph->title, hdr.szTitle, 25);
    ph->title[25] = '\0';
    if (longForm) {
        ph->longFields.resize(n);
        if (!ReadWhole(h, ph->longFields.data(), (DWORD)(n * sizeof(TqhLongFieldSt)))) return false;
        start += n * (int64_t)sizeof(TqhLongFieldSt);
    } else {
        ph->shortFields.resize(n);
        if (!ReadWhole(h, ph->shortFields.data(), (DWORD)(n * sizeof(TqhShortFieldSt)))) return false;
        start += n * (int64_t)sizeof(TqhShortFieldSt);
    }
    ph->fieldCount = n;
    int sum = 0;
    for (int i = 0; i < n; i++) sum += (int)ph->Width(i);
    int tail = (int)(ph->Width(n - 3) + ph->Width(n - 2) + ph->Width(n - 1));
    if (sum != hdr.wRecordSize || tail != TQH_TAIL_SIZE) return false;
    ph->recordSize = sum;

    int64_t size = FileSizeOf(h);
    if (size < start) return false;
    int64_t have = (size - start) / sum, rest = (size - start) % sum;
    if (have >= hdr.wRecordCount) {
        ph->recordCount = hdr.wRecordCount;
    } else {
        if (!longForm || rest != 0) return false;
        ph->recordCount = (int)have;
    }
    return true;
}

/* The PC history's header and field table for a printer history. */
void BuildPcLayout(const PrinterHistory &ph, DbsHeaderSt *hdr, std::vector<DbsFieldSt> *fields)
{
    int copied = ph.fieldCount - 3;
    fields->assign(ph.fieldCount - 1, DbsFieldSt());
    memset(fields->data(), 0, fields->size() * sizeof(DbsFieldSt));
    int32_t offset = 0;
    for (int i = 0; i < copied; i++) {
        DbsFieldSt &f = (*fields)[i];
        ColumnKindOf(ph.Type(i), ph.longForm, &f.wKind, &f.wFlags);
        f.lLength = (int32_t)ph.Width(i);
        f.lOffset = offset;
        offset += f.lLength;
        char name[24];
        ph.Name(i, name);
        /* Two column names of the short form are known to the PC side
         * with trailing blanks. */
        if (!ph.longForm && strcmp(name, "作業日") == 0) strcat(name, "  ");
        else if (!ph.longForm && strcmp(name, "実績ｽｹｰﾙ") == 0) strcat(name, " ");
        lstrcpynA(f.szName, name, sizeof f.szName);
        f.wColumnSeq = (uint16_t)i;
    }
    DbsFieldSt &q = (*fields)[copied];
    q.wKind = DBS_FK_QUANTITY;
    q.wFlags = DBS_FF_NUMERIC | DBS_FF_CONVERTED;
    q.lLength = TQH_QTY_LENGTH;
    q.lOffset = offset;
    DbsFieldSt &t = (*fields)[copied + 1];
    t.wKind = DBS_FK_TIME_STAMP;
    t.wFlags = DBS_FF_CONVERTED;
    t.lLength = TQH_STAMP_LENGTH;
    t.lOffset = offset + TQH_QTY_LENGTH;

    memset(hdr, 0, sizeof *hdr);
    hdr->cSign = DBS_SIGN_CHAR;
    hdr->cVersion = DBS_SIGN;
    hdr->wFieldCount = (uint16_t)(ph.fieldCount - 1);
    hdr->lRecordSize = ph.recordSize + TQH_QTY_LENGTH + TQH_STAMP_LENGTH - TQH_TAIL_SIZE;
    memcpy(hdr->szTitle, ph.title, 25);
}

/* A printer record as a PC record: the columns before the tail as they
 * are, then the quantity and the time stamp as text. */
void ConvertRecord(const PrinterHistory &ph, const BYTE *in, BYTE *out, int outSize)
{
    int at = ph.TailOffset();
    memset(out, 0, (size_t)outSize);
    memcpy(out, in, (size_t)at);
    const BYTE *tail = in + at;
    unsigned qty = ((unsigned)tail[0] << 8) | tail[1];
    int yy = tail[2];
    int year = yy <= 70 ? 2000 + yy : 1900 + yy;
    char text[48];
    snprintf(text, sizeof text, "%d", qty);
    memcpy(out + at, text, strlen(text));
    snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d:%02d", year, tail[3], tail[4], tail[5], tail[6], tail[7]);
    memcpy(out + at + TQH_QTY_LENGTH, text, strlen(text));
}

/* The header and field table of a stored PC history, when it can take
 * the records of the printer history as they are: the columns agree,
 * the record layout is the same, and the file holds every record its
 * header counts. */
bool CanAppendTo(HANDLE h, const PrinterHistory &ph, const DbsHeaderSt &fresh,
                 const std::vector<DbsFieldSt> &freshFields, DbsHeaderSt *hdr, std::vector<DbsFieldSt> *fields)
{
    if (!SeekTo(h, 0) || !ReadWhole(h, hdr, sizeof *hdr)) return false;
    int fc = hdr->wFieldCount;
    if (hdr->cVersion != DBS_SIGN || fc < 2 || fc > TQH_MAX_FIELDS) return false;
    fields->resize(fc);
    if (!ReadWhole(h, fields->data(), (DWORD)(fc * sizeof(DbsFieldSt)))) return false;
    if (fc + 1 != ph.fieldCount) return false;
    bool match = ph.longForm ? HistoryColumnsMatchFnBL(ph.longFields.data(), fields->data(), fc - 2)
                             : HistoryColumnsMatchFnBL(ph.shortFields.data(), fields->data(), fc - 2);
    if (!match || (*fields)[fc - 2].lLength != TQH_QTY_LENGTH || (*fields)[fc - 1].lLength != TQH_STAMP_LENGTH)
        return false;
    if (hdr->lRecordSize != fresh.lRecordSize || hdr->lRecordCount < 0) return false;
    for (int i = 0; i < fc; i++)
        if ((*fields)[i].lOffset != freshFields[i].lOffset) return false;
    return FileSizeOf(h) >= DbsFileSizeFnLL(hdr);
}

/* Copies n bytes from the start of in to the start of out. A stopping
 * server gives the copy up between two chunks. */
bool CopyHead(HANDLE in, HANDLE out, int64_t n)
{
    if (!SeekTo(in, 0) || !SeekTo(out, 0)) return false;
    std::vector<BYTE> buf(0x10000);
    for (bool first = true; n > 0; first = false) {
        if (!first && SessionQuitting()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        DWORD part = n < (int64_t)buf.size() ? (DWORD)n : (DWORD)buf.size();
        if (!ReadWhole(in, buf.data(), part) || !WriteWhole(out, buf.data(), part)) return false;
        n -= part;
    }
    return true;
}

/* Moves the history at path to a name of its own in its folder, drawn
 * with the base name as prefix and given the history's extension. The
 * move never replaces a file; a name taken meanwhile is drawn again. */
bool KeepUnderUniqueName(const char *path, char *kept, size_t keptSize)
{
    char folder[MAX_PATH], base[MAX_PATH];
    lstrcpynA(folder, path, sizeof folder);
    if (!PathRemoveFileSpecA(folder)) return false;
    lstrcpynA(base, PathFindFileNameA(path), sizeof base);
    PathRemoveExtensionA(base);
    const char *ext = PathFindExtensionA(path);
    for (int attempt = 0; attempt < 16; attempt++) {
        char drawn[MAX_PATH];
        if (!GetTempFileNameA(folder, base, 0, drawn)) return false;
        DeleteFileA(drawn);
        PathRemoveExtensionA(drawn);
        if (strlen(drawn) + strlen(ext) >= keptSize) return false;
        snprintf(kept, keptSize, "%s%s", drawn, ext);
        if (MoveFileExA(path, kept, MOVEFILE_WRITE_THROUGH)) return true;
        DWORD ec = GetLastError();
        if (ec != ERROR_ALREADY_EXISTS && ec != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

/* Opens the stored history for reading and writing without sharing; one
 * more try after wait ms when another program holds it. *gone: the file
 * vanished meanwhile. */
HANDLE OpenStored(const char *path, DWORD waitMs, bool *gone)
{
    *gone = false;
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE) return h;
    Sleep(waitMs);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        *gone = true;
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

bool ExportHandleIsOpen(const HstExportSt *exp)
{
    return exp && exp->hRecords != 0 && exp->hRecords != HFILE_ERROR;
}

/* The conversion of both forms. withRecords 0 writes the header and the
 * field table only (records of a stored history that fits are kept). */
int ConvertHistory(const char *printerPath, const char *pcPath, int append, HstExportSt *exp, bool longForm,
                   bool withRecords)
{
    if (!printerPath || !pcPath) return Fail(ERROR_INVALID_PARAMETER);
    HistoryLock lock;
    /* Every handle is closed however the conversion ends, also by an
     * exception: the stored history is opened without sharing. */
    FileHandleHeld inHeld(CreateFileA(printerPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!inHeld.Valid()) return Fail(ZS_MSG_CANNOT_OPEN);
    HANDLE in = inHeld.Get();
    PrinterHistory ph;
    if (!ReadPrinterHistory(in, longForm, &ph)) return Fail(ZS_MSG_SHORT_READ);
    DbsHeaderSt fresh;
    std::vector<DbsFieldSt> freshFields;
    BuildPcLayout(ph, &fresh, &freshFields);

    /* The stored history: appended to, or kept under a name of its own. */
    FileHandleHeld oldHeld;
    bool appending = false, keepOld = false;
    DbsHeaderSt oldHdr;
    std::vector<DbsFieldSt> oldFields;
    if (append && GetFileAttributesA(pcPath) != INVALID_FILE_ATTRIBUTES) {
        bool gone = false;
        oldHeld.Reset(OpenStored(pcPath, longForm ? 1000 : 2000, &gone));
        if (!oldHeld.Valid() && !gone) {
            DWORD ec = GetLastError();
            return Fail(ec ? ec : ERROR_SHARING_VIOLATION);
        }
        if (oldHeld.Valid()) {
            appending = CanAppendTo(oldHeld.Get(), ph, fresh, freshFields, &oldHdr, &oldFields);
            keepOld = !appending;
        }
    }
    HANDLE old = oldHeld.Get();
    /* It fits as it is. */
    if (appending && !withRecords) return 1;
    /* The header counts the file's size in 32 bits: an append that would
     * grow the history past that is refused before anything is copied, and
     * the stored history stays as it was. */
    if (appending && DbsRowAtFnLL(&oldHdr, (int64_t)oldHdr.lRecordCount + ph.recordCount) > INT32_MAX)
        return Fail(ERROR_FILE_TOO_LARGE);

    char folder[MAX_PATH], staging[MAX_PATH] = "";
    lstrcpynA(folder, pcPath, sizeof folder);
    if (!PathRemoveFileSpecA(folder) || !folder[0]) lstrcpynA(folder, ".", sizeof folder);
    /* The staging file goes however the conversion ends, unless it was
     * moved into place; the empty file its name was made with goes with a
     * failed create. */
    TempFileGuard guard(staging);
    FileHandleHeld outHeld;
    if (GetTempFileNameA(folder, "TQH", 0, staging))
        outHeld.Reset(CreateFileA(staging, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    else
        staging[0] = '\0';
    if (!outHeld.Valid()) {
        DWORD ec = GetLastError();
        return Fail(ec ? ec : ZS_MSG_CANNOT_OPEN);
    }
    HANDLE out = outHeld.Get();

    DbsHeaderSt hdr = appending ? oldHdr : fresh;
    int32_t base = appending ? oldHdr.lRecordCount : 0;
    int64_t recordsAt = DbsRecordsAtFnLL(&hdr);
    bool ok;
    if (appending) {
        ok = CopyHead(old, out, DbsRowAtFnLL(&hdr, base));
    } else {
        /* Room for the header, which is written last. */
        ok = SeekTo(out, DbsFieldAtFnLL(0)) &&
             WriteWhole(out, freshFields.data(), (DWORD)(freshFields.size() * sizeof(DbsFieldSt)));
    }

    int32_t written = 0;
    if (ok && withRecords && ph.recordCount > 0) {
        std::vector<BYTE> rec((size_t)ph.recordSize), pc((size_t)hdr.lRecordSize);
        ok = SeekTo(in, (longForm ? sizeof(TqhLongHeaderSt) : sizeof(TqhShortHeaderSt)) +
                            (int64_t)ph.fieldCount *
                                (longForm ? sizeof(TqhLongFieldSt) : sizeof(TqhShortFieldSt)));
        HANDLE side = ExportHandleIsOpen(exp) ? HandleOf(exp->hRecords) : INVALID_HANDLE_VALUE;
        for (int r = 0; ok && r < ph.recordCount; r++) {
            ok = ReadWhole(in, rec.data(), (DWORD)rec.size());
            if (!ok) break;
            ConvertRecord(ph, rec.data(), pc.data(), (int)pc.size());
            ok = WriteWhole(out, pc.data(), (DWORD)pc.size());
            if (ok && side != INVALID_HANDLE_VALUE) WriteWhole(side, pc.data(), (DWORD)pc.size());
            if (ok) written++;
        }
    }
    inHeld.Close();
    if (ok) {
        hdr.cSign = DBS_SIGN_CHAR;
        hdr.cVersion = DBS_SIGN;
        hdr.lRecordCount = base + written;
        hdr.lFileSize = (int32_t)DbsFileSizeFnLL(&hdr);
        ok = SetEndOfFile(out) && SeekTo(out, 0) && WriteWhole(out, &hdr, sizeof hdr) && FlushFileBuffers(out);
    }
    DWORD ec = ok ? 0 : GetLastError();
    outHeld.Close();
    oldHeld.Close();
    if (!ok) return Fail(ec ? ec : ZS_MSG_SHORT_WRITE);

    char kept[MAX_PATH] = "";
    if (keepOld && !KeepUnderUniqueName(pcPath, kept, sizeof kept)) {
        ec = GetLastError();
        return Fail(ec ? ec : ERROR_GEN_FAILURE);
    }
    if (!MoveFileExA(staging, pcPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ec = GetLastError();
        if (kept[0]) MoveFileExA(kept, pcPath, MOVEFILE_WRITE_THROUGH);
        return Fail(ec ? ec : ERROR_GEN_FAILURE);
    }
    guard.Keep();

    if (exp) {
        /* The export sees the records that were sent to its file. */
        exp->header = hdr;
        exp->header.lRecordCount = written;
        exp->header.lFileSize = (int32_t)(recordsAt + (int64_t)written * hdr.lRecordSize);
        memset(exp->fields, 0, sizeof exp->fields);
        const std::vector<DbsFieldSt> &f = appending ? oldFields : freshFields;
        memcpy(exp->fields, f.data(), f.size() * sizeof(DbsFieldSt));
    }
    return 1;
}

} // namespace

BOOL HistoryColumnsMatchFnBL(const TqhShortFieldSt *printer, const DbsFieldSt *pc, int count)
{
    if (!printer || !pc || count < 0) return FALSE;
    for (int i = 0; i < count; i++)
        if (!ColumnMatches(printer[i].bType, printer[i].bWidth, pc[i])) return FALSE;
    return TRUE;
}

BOOL HistoryColumnsMatchFnBL(const TqhLongFieldSt *printer, const DbsFieldSt *pc, int count)
{
    if (!printer || !pc || count < 0) return FALSE;
    for (int i = 0; i < count; i++)
        if (!ColumnMatches(printer[i].wType, printer[i].wWidth, pc[i])) return FALSE;
    return TRUE;
}

BOOL CompareTqFieldTablesFnBL(const TqhShortFieldSt *a, const TqhShortFieldSt *b, int count)
{
    if (!a || !b || count < 0) return FALSE;
    for (int i = 0; i < count; i++) {
        if (a[i].bWidth != b[i].bWidth || a[i].bType != b[i].bType) return FALSE;
        if (_strnicmp(a[i].szName, b[i].szName, sizeof a[i].szName) != 0) return FALSE;
    }
    return TRUE;
}

BOOL CompareDbsFieldTablesFnBL(const DbsFieldSt *a, const DbsFieldSt *b, int count)
{
    if (!a || !b || count < 0) return FALSE;
    for (int i = 0; i < count; i++) {
        if (a[i].lLength != b[i].lLength || a[i].wKind != b[i].wKind) return FALSE;
        if (_strnicmp(a[i].szName, b[i].szName, sizeof a[i].szName) != 0) return FALSE;
    }
    return TRUE;
}

int ConvertHistoryToDbs(const char *printerPath, const char *dbsPath, int append, HstExportSt *exp)
{
    return ConvertHistory(printerPath, dbsPath, append, exp, false, true);
}

int ConvertHistoryToDbs2(const char *printerPath, const char *dbsPath, int append, HstExportSt *exp)
{
    return ConvertHistory(printerPath, dbsPath, append, exp, true, true);
}

int PrepareHistoryDbsFnBL(const char *printerPath, const char *pcPath)
{
    return ConvertHistory(printerPath, pcPath, 1, NULL, false, false);
}
