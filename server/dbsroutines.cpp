/* Record-file routines of the server and the machine drive prefixes. */
#include "dbsroutines.h"
#include "dbsvalid.h"
#include "fileio.h"
#include "msgids.h"
#include "sessionctx.h"
#include "storagelog.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

/* The part of a DbsFile before its records. */
static int64_t RecordsStart(const DbsHeaderSt *hdr)
{
    return DbsRecordsAtFnLL(hdr);
}

BOOL DbsLayoutIsSoundFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields)
{
    if (!hdr || hdr->wFieldCount > DBS_MAX_FIELDS) return FALSE;
    /* The file size the counts add up to stands in for the header's own,
     * which a header being built does not carry yet; a sum past 2 GB does
     * not fit the field and is refused with it. */
    DbsHeaderSt sized = *hdr;
    sized.lFileSize = (int32_t)DbsFileSizeFnLL(hdr);
    return DbsHeaderIsSoundFnB(&sized, -1) && (!fields || DbsFieldsAreSoundFnB(hdr, fields));
}

/* A buffer of whole records, about 256 KB, or one record of at most
 * DBS_RECORD_SIZE_MAX bytes. */
static DWORD RecordsPerChunk(int32_t recordSize)
{
    if (recordSize <= 0 || recordSize > DBS_RECORD_SIZE_MAX) return 0;
    DWORD n = 0x40000 / (DWORD)recordSize;
    return n ? n : 1;
}

/* Copies count records of size bytes from the current position of in to
 * out, stopping at the first short read or write, and between two chunks
 * when the server stops. Returns the number of whole records written; when
 * that is short of count, the last error tells why (the failed call's own,
 * ERROR_HANDLE_EOF for a source that ended, ERROR_OPERATION_ABORTED for a
 * stop). */
static int32_t CopyRecords(HANDLE in, HANDLE out, int32_t count, int32_t size)
{
    DWORD per = RecordsPerChunk(size);
    if (!per || count <= 0) return 0;
    std::vector<BYTE> buf((size_t)per * (DWORD)size);
    int32_t done = 0;
    while (done < count) {
        if (done > 0 && SessionQuitting()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            break;
        }
        DWORD want = (DWORD)(count - done) < per ? (DWORD)(count - done) : per;
        DWORD got = 0;
        if (!ReadFile(in, buf.data(), want * (DWORD)size, &got, NULL)) break;
        DWORD whole = got / (DWORD)size;
        DWORD put = 0;
        if (whole && !WriteFile(out, buf.data(), whole * (DWORD)size, &put, NULL)) break;
        TempRoomWritten(put);
        done += (int32_t)(put / (DWORD)size);
        if (whole < want) {
            SetLastError(ERROR_HANDLE_EOF);
            break;
        }
        if (put < whole * (DWORD)size) {
            SetLastError(ERROR_WRITE_FAULT);
            break;
        }
    }
    return done;
}

HFILE OpenDbs(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile)
{
    if (!path || !hdr) return HFILE_ERROR;
    HFILE hf = OpenFileFnHF(path, TQ_OPEN_READ);
    if (hf == HFILE_ERROR) {
        QvSetLastError(ZS_MSG_CANNOT_OPEN);
        return HFILE_ERROR;
    }
    /* Closed on every way out but the one that hands it to the caller. */
    FileHandleHeld held(HandleOf(hf));
    HANDLE h = held.Get();
    DWORD refusal = ZS_MSG_WRONG_KIND;
    std::vector<DbsFieldSt> table(DBS_MAX_FIELDS);
    memset(table.data(), 0, table.size() * sizeof(DbsFieldSt));

    if (!ReadWhole(h, hdr, DBS_HEADER_SIZE) || hdr->cVersion != DBS_SIGN)
        goto refuse;
    if (hdr->wFieldCount > DBS_MAX_FIELDS) {
        StorageLog("<ER>Dbs column %d over maximum. %s\r\n", (int)hdr->wFieldCount, path);
        goto refuse;
    }
    /* Nothing is read or sized by the counts before they are found to fit
     * the file that holds them. */
    {
        int64_t size = FileSizeOf(h);
        if (size < 0 || !DbsHeaderIsSoundFnB(hdr, size)) goto refuse;
    }
    /* The field table is read also when the caller does not want it, to
     * make sure the fields lie inside the records. */
    if (hdr->wFieldCount &&
        !ReadWhole(h, table.data(), (DWORD)hdr->wFieldCount * DBS_FIELD_SIZE))
        goto refuse;
    if (!DbsFieldsAreSoundFnB(hdr, table.data()))
        goto refuse;
    if (fields)
        memcpy(fields, table.data(), DBS_MAX_FIELDS * sizeof(DbsFieldSt));

    if (recordFile) {
        FileHandleHeld out(OpenFileExFnHL(recordFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
        if (!out.Valid()) {
            refusal = ZS_MSG_CANNOT_OPEN;
            goto refuse;
        }
        int32_t copied = CopyRecords(h, out.Get(), hdr->lRecordCount, hdr->lRecordSize);
        DWORD why = GetLastError();
        out.Close();
        /* A record file short of the records counted would be taken for the
         * whole table: a copy that ends early, on a full disk, a source that
         * shrank or a stop, is a refusal with the reason the copy gave. The
         * record file is the caller's: its name, once freed, may be another
         * writer's. */
        if (copied < hdr->lRecordCount) {
            refusal = why ? why : ERROR_WRITE_FAULT;
            goto refuse;
        }
        if (!SeekTo(h, RecordsStart(hdr)))
            goto refuse;
    }
    held.Release();
    return hf;

refuse:
    held.Close();
    QvSetLastError(refusal);
    return HFILE_ERROR;
}

short ReadDbsHeader(const char *path, DbsHeaderSt *hdr, DbsFieldSt *fields, const char *recordFile)
{
    HFILE hf = OpenDbs(path, hdr, fields, recordFile);
    if (hf == HFILE_ERROR) return -1;
    CloseHandle(HandleOf(hf));
    return 0;
}

void TrimFieldFnV(char *value, int width)
{
    if (!value || width <= 0) return;
    int end = 0;
    while (end < width && value[end]) end++;
    for (int i = end; i < width; i++) value[i] = 0;
    while (end > 0 && value[end - 1] == ' ') value[--end] = '\0';
}

/* Preset records end in a count kept as three characters; the stored form
 * is FF FF and the count as one byte. A record already in that form stays. */
static void PackPresetTail(BYTE *rec, int32_t size)
{
    if (size < 3) return;
    BYTE *tail = rec + size - 3;
    if (tail[0] == 0xFF || tail[1] == 0xFF) return;
    char text[4] = {(char)tail[0], (char)tail[1], (char)tail[2], 0};
    long n = strtol(text, NULL, 10);
    tail[0] = 0xFF;
    tail[1] = 0xFF;
    tail[2] = (BYTE)n;
}

short WriteDbs(const char *path, DbsHeaderSt *hdr, const DbsFieldSt *fields, HFILE recordFile, int mode)
{
    if (!path || !hdr || !fields) return -1;
    if (!DbsLayoutIsSoundFnBL(hdr, fields)) {
        QvSetLastError(ZS_MSG_WRONG_KIND);
        return -1;
    }
    HFILE hf = CreateFileFnHF(path);
    if (hf == HFILE_ERROR) return -1;
    FileHandleHeld held(HandleOf(hf));
    HANDLE h = held.Get();

    hdr->cSign = DBS_SIGN_CHAR;
    hdr->cVersion = DBS_SIGN;
    hdr->lFileSize = (int32_t)DbsFileSizeFnLL(hdr);
    hdr->dwLinkFlags |= DBS_LF_SERVER_SAVED;

    std::vector<unsigned> trimmed;
    for (unsigned i = 0; i < hdr->wFieldCount; i++)
        if (fields[i].wKind >= DBS_FK_FORMAT_NAME && fields[i].wKind <= DBS_FK_TEXT2)
            trimmed.push_back(i);

    /* The first failure is shown with the target's name and ends the
     * write: a short read of the record file as a read error, anything
     * else as a short write. */
    UINT failure = 0;
    if (!WriteWhole(h, hdr, DBS_HEADER_SIZE) ||
        !WriteWhole(h, fields, (DWORD)hdr->wFieldCount * DBS_FIELD_SIZE))
        failure = ZS_MSG_DBS_SHORT_WRITE;
    if (!failure && hdr->lRecordCount > 0 && hdr->lRecordSize > 0) {
        HANDLE in = HandleOf(recordFile);
        const int32_t size = hdr->lRecordSize;
        DWORD per = RecordsPerChunk(size);
        std::vector<BYTE> buf((size_t)per * (DWORD)size);
        if (!SeekTo(in, 0)) failure = ZS_MSG_SHORT_READ;
        for (int32_t done = 0; !failure && done < hdr->lRecordCount;) {
            /* A stopping server gives the write up between two chunks. */
            if (done > 0 && SessionQuitting()) {
                failure = ERROR_OPERATION_ABORTED;
                break;
            }
            DWORD n = (DWORD)(hdr->lRecordCount - done) < per ? (DWORD)(hdr->lRecordCount - done) : per;
            /* A record file shorter than the header says would leave a
             * database that claims records it does not hold. */
            if (!ReadWhole(in, buf.data(), n * (DWORD)size)) {
                failure = ZS_MSG_SHORT_READ;
                break;
            }
            for (DWORD r = 0; r < n; r++) {
                BYTE *rec = buf.data() + (size_t)r * (DWORD)size;
                if (mode == WRITEDBS_PRESET) PackPresetTail(rec, size);
                for (unsigned i : trimmed)
                    TrimFieldFnV((char *)rec + fields[i].lOffset, fields[i].lLength);
            }
            if (!WriteWhole(h, buf.data(), n * (DWORD)size))
                failure = ZS_MSG_DBS_SHORT_WRITE;
            done += (int32_t)n;
        }
    }
    held.Close();
    if (!failure) return 0;
    /* A write given up for a stop is no fault to show. The file it began
     * is the caller's: its name, once freed, may be another writer's. */
    if (failure != ERROR_OPERATION_ABORTED) ErrorMessageFnV(GetFocus(), failure, path);
    QvSetLastError(failure);
    return -1;
}

static bool FieldTablesAgree(const DbsHeaderSt *a, const DbsFieldSt *fa, const DbsHeaderSt *b,
                             const DbsFieldSt *fb)
{
    if (a->wFieldCount != b->wFieldCount) return false;
    for (unsigned i = 0; i < a->wFieldCount; i++) {
        if (fa[i].lLength != fb[i].lLength || fa[i].wKind != fb[i].wKind ||
            strncmp(fa[i].szName, fb[i].szName, sizeof fa[i].szName) != 0)
            return false;
    }
    return true;
}

short AppendDbsRecords(const char *target, const char *source, DbsHeaderSt *tgtHdr,
                       const DbsFieldSt *tgtFields, const DbsHeaderSt *srcHdr,
                       const DbsFieldSt *srcFields, int replace)
{
    if (!target || !source || !tgtHdr || !tgtFields || !srcHdr || !srcFields) return -1;
    if (!FieldTablesAgree(tgtHdr, tgtFields, srcHdr, srcFields)) return -1;
    /* Records are copied byte for byte, so both files must lay them out
     * alike and within their record size. */
    if (tgtHdr->lRecordSize != srcHdr->lRecordSize || !DbsLayoutIsSoundFnBL(tgtHdr, tgtFields) ||
        !DbsLayoutIsSoundFnBL(srcHdr, srcFields))
        return -1;

    /* Both files are closed however the append ends, also by an
     * exception. */
    HFILE ht = OpenFileFnHF(target, 2);
    if (ht == HFILE_ERROR) {
        QvSetLastError(ZS_MSG_CANNOT_OPEN);
        return -1;
    }
    FileHandleHeld targetHeld(HandleOf(ht));
    HFILE hs = OpenFileFnHF(source, TQ_OPEN_READ);
    if (hs == HFILE_ERROR) {
        QvSetLastError(ZS_MSG_CANNOT_OPEN);
        return -1;
    }
    FileHandleHeld sourceHeld(HandleOf(hs));
    HANDLE t = targetHeld.Get(), s = sourceHeld.Get();
    LARGE_INTEGER size = {};
    bool created = GetFileSizeEx(t, &size) && size.QuadPart == 0;

    short result = 0;
    int32_t base = replace ? 0 : tgtHdr->lRecordCount;
    int32_t copied = -1;
    if (SeekTo(s, RecordsStart(srcHdr)) &&
        SeekTo(t, DbsRowAtFnLL(tgtHdr, base)))
        copied = CopyRecords(s, t, srcHdr->lRecordCount, srcHdr->lRecordSize);
    /* Every record of the source or none: a copy cut short (a full disk, a
     * source shorter than its header, a stopping server) is a refusal. The
     * header, its own and the caller's, still counts the old records, and
     * the caller's target is not taken. */
    if (copied < srcHdr->lRecordCount) {
        DWORD ec = GetLastError();
        if (!ec) ec = ERROR_WRITE_FAULT;
        QvSetLastError(ec);
        SetLastError(ec);
        return -1;
    }

    tgtHdr->lRecordCount = base + copied;
    tgtHdr->lFileSize = (int32_t)DbsFileSizeFnLL(tgtHdr);
    if (!SeekTo(t, tgtHdr->lFileSize) || !SetEndOfFile(t) || !SeekTo(t, 0) ||
        !WriteWhole(t, tgtHdr, DBS_HEADER_SIZE))
        result = -1;
    /* A target made by this call has no field table yet. */
    if (result == 0 && created &&
        !WriteWhole(t, tgtFields, (DWORD)tgtHdr->wFieldCount * DBS_FIELD_SIZE))
        result = -1;
    return result;
}

BOOL IsValidServerFileFnBL(const char *path, int quiet)
{
    if (!path) return FALSE;
    const char *ext = PathFindExtensionA(path);
    DWORD headerSize;
    UINT refusal;
    if (lstrcmpiA(ext, ".TSF") == 0) {
        headerSize = 1024;
        refusal = ZS_MSG_BAD_TSF;
    } else if (lstrcmpiA(ext, ".DBS") == 0) {
        headerSize = DBS_HEADER_SIZE;
        refusal = ZS_MSG_BAD_DBS;
    } else {
        return FALSE;
    }
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    std::vector<char> head(headerSize);
    bool ok = ReadWhole(h, head.data(), headerSize) && (head[1] == '3' || head[1] == '4');
    CloseHandle(h);
    if (!ok && !quiet) ErrorMessageFnV(GetFocus(), refusal, path);
    return ok;
}

/* ---- drive prefixes ---- */

char *FindCharInFieldFnP(char *field, int ch, int size)
{
    if (!field || size <= 0) return NULL;
    for (int i = 0; i < size && field[i]; i++)
        if (field[i] == (char)ch) return field + i;
    return NULL;
}

void RemoveMarkFnV(char *text)
{
    if (!text) return;
    for (char *p = text; *p;) {
        if ((BYTE)p[0] == 0x81 && (BYTE)p[1] == 0x9D) {
            memmove(p, p + 2, strlen(p + 2) + 1);
            return;
        }
        /* Step over whole characters, so that a trail byte 0x81 followed
         * by the lead byte 0x9D of the next character is not taken. */
        p += (IsDBCSLeadByteEx(932, (BYTE)*p) && p[1]) ? 2 : 1;
    }
}
