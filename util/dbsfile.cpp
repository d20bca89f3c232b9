/* Database record files: the header and field-table loaders, the empty
 * structure copy, the history status codes and the history index test of
 * label items. */
#include "recordio.h"
#include "dbsvalid.h"
#include <stdlib.h>
#include <string.h>

/* OpenFileFnHF: any mode other than read-only and create opens or creates
 * the file for reading and writing. */
static const WORD OPEN_READ_WRITE = 0x0002;

/* ---- helpers shared by the record-file code ---- */

bool RecReadExact(HANDLE h, void *buf, DWORD n)
{
    BYTE *p = (BYTE *)buf;
    while (n > 0) {
        DWORD got = 0;
        if (!ReadFile(h, p, n, &got, NULL) || got == 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

INT64 RecReadUpTo(HANDLE h, void *buf, DWORD n)
{
    BYTE *p = (BYTE *)buf;
    INT64 total = 0;
    while (n > 0) {
        DWORD got = 0;
        if (!ReadFile(h, p, n, &got, NULL)) return -1;
        if (got == 0) break;
        p += got;
        n -= got;
        total += got;
    }
    return total;
}

bool RecWriteExact(HANDLE h, const void *buf, DWORD n)
{
    const BYTE *p = (const BYTE *)buf;
    while (n > 0) {
        DWORD put = 0;
        if (!WriteFile(h, p, n, &put, NULL) || put == 0) return false;
        p += put;
        n -= put;
    }
    return true;
}

bool RecSeek(HANDLE h, INT64 pos)
{
    LARGE_INTEGER li;
    li.QuadPart = pos;
    return SetFilePointerEx(h, li, NULL, FILE_BEGIN) != 0;
}

static INT64 FileSizeOf(HANDLE h)
{
    LARGE_INTEGER size;
    return GetFileSizeEx(h, &size) ? size.QuadPart : -1;
}

/* ---- loaders ---- */

TQLIB_API HFILE WINAPI LoadDbsInfoFnHF(const char *path, DbsHeaderSt *header, WORD mode)
try {
    if (!path || !path[0]) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_DBS_EMPTY_PATH, NULL);
        return HFILE_ERROR;
    }
    HFILE hf = OpenFileFnHF(path, mode);
    if (hf == HFILE_ERROR) return HFILE_ERROR;
    HANDLE h = RecHandleOf(hf);

    /* A header shorter than its full size is judged by the bytes there are. */
    DbsHeaderSt read;
    memset(&read, 0, sizeof read);
    INT64 got = RecReadUpTo(h, &read, sizeof read);
    UINT failure = 0;
    if (got < 0) failure = MSG_FILE_READ_ERROR;
    else if (read.wFieldCount == 0) failure = MSG_DBS_NO_FIELD;
    else if (!DbsHeaderIsSoundFnB(&read, FileSizeOf(h))) failure = MSG_FILE_READ_ERROR;
    if (failure) {
        ErrorMessageFnV(UtilFocusOwner(), failure, path);
        CloseHandle(h);
        return HFILE_ERROR;
    }
    if (header) *header = read;
    return hf;
} catch (...) {
    return ExportFailed<HFILE>(HFILE_ERROR);
}

TQLIB_API INT32 WINAPI LoadDbsListFnV(HFILE file, const DbsHeaderSt *header, DbsFieldSt *fields)
try {
    if (file == HFILE_ERROR || !header || !fields || header->wFieldCount == 0) return 0;
    HANDLE h = RecHandleOf(file);
    DWORD n = (DWORD)header->wFieldCount * DBS_FIELD_SIZE;
    DbsFieldSt *table = (DbsFieldSt *)malloc(n);
    if (!table) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_NO_MEMORY, NULL);
        return 0;
    }
    /* The caller's table is written only with a whole table whose fields all
     * lie inside the record. */
    bool ok = RecSeek(h, DbsFieldAtFnLL(0)) && RecReadExact(h, table, n) &&
              DbsFieldsAreSoundFnB(header, table);
    if (ok) memcpy(fields, table, n);
    else ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_READ_ERROR, NULL);
    free(table);
    return ok ? (INT32)n : 0;
} catch (...) {
    return ExportFailed<INT32>(0);
}

/* ---- the empty structure copy ---- */

TQLIB_API short WINAPI CopyDbsStructToTmpFileFnSW(const char *src, const char *dst)
try {
    if (!src || !src[0] || !dst || !dst[0]) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_DBS_EMPTY_PATH, NULL);
        return SW_ERROR;
    }
    /* Only the very same name is taken for the same file without looking;
     * two spellings of one file end up equal in content below and are left
     * alone there. */
    if (strcmp(src, dst) == 0) return SW_OK;

    HFILE in = OpenFileFnHF(src, TQ_OPEN_READ);
    if (in == HFILE_ERROR) return SW_ERROR;
    HFILE out = OpenFileFnHF(dst, OPEN_READ_WRITE);
    if (out == HFILE_ERROR) {
        CloseHandle(RecHandleOf(in));
        return SW_ERROR;
    }
    HANDLE hin = RecHandleOf(in), hout = RecHandleOf(out);

    short result = SW_ERROR;
    BYTE *mine = NULL, *theirs = NULL;
    DbsHeaderSt header;
    if (!RecReadExact(hin, &header, sizeof header)) {
        ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_READ_ERROR, src);
    } else {
        DWORD n = (DWORD)DbsRecordsAtFnLL(&header);
        mine = (BYTE *)GetTmpBufFnPV((INT32)n);
        theirs = mine ? (BYTE *)GetTmpBufFnPV((INT32)n) : NULL;
        if (mine && theirs) {
            if (!RecSeek(hin, 0) || !RecReadExact(hin, mine, n)) {
                ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_READ_ERROR, src);
            } else if (RecSeek(hout, 0) && RecReadUpTo(hout, theirs, n) == (INT64)n &&
                       memcmp(mine, theirs, n) == 0) {
                result = SW_OK; /* dst has this structure and content state already */
            } else {
                DbsHeaderSt *h = (DbsHeaderSt *)mine;
                h->lRecordCount = 0;
                h->lFileSize = (INT32)n;
                if (RecSeek(hout, 0) && RecWriteExact(hout, mine, n)) result = SW_OK;
                else ErrorMessageFnV(UtilFocusOwner(), MSG_FILE_WRITE_ERROR, dst);
            }
        }
    }
    FreeTmpBufFnV(theirs);
    FreeTmpBufFnV(mine);
    CloseHandle(hout);
    CloseHandle(hin);
    return result;
} catch (...) {
    return ExportFailed<short>(SW_ERROR);
}

/* ---- history status ---- */

TQLIB_API BOOL WINAPI GetHstStatusFnBL(char *status, char *kind)
try {
    static const struct {
        char value;
        char code[3];
        char kind;
        BOOL normal;
    } table[] = {
        {'0', "N", 'N', 1},  {'1', "N-", 'M', 1}, {'2', "N*", 'S', 1},
        {'3', "B", 'N', 0},  {'4', "B-", 'M', 0}, {'5', "B*", 'S', 0},
    };
    if (!status) return 0;
    for (const auto &t : table) {
        if (status[0] != t.value) continue;
        strcpy(status, t.code);
        if (kind) *kind = t.kind;
        return t.normal;
    }
    status[0] = '\0';
    return 0;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI NeedAddIndexInHstFnBL(void *, const FmtItemSt *items, const BYTE *itemData, WORD index)
try {
    if (!items || !itemData) return 0;
    const FmtItemSt &item = items[index];
    if (FMT_ITEM_KIND(&item) != ITEM_KIND_END) return 0;
    const BYTE *body = itemData + item.dwBodyOffset;
    DWORD first;
    memcpy(&first, body, sizeof first);
    DWORD low = first & 7;
    return body[8] != 0 && (low == 1 || low == 2) ? 1 : 0;
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
