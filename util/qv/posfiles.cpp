/* The labeller driver's position files: record files that keep a paste
 * offset (and conveyor speed) per format, labeller, product and database,
 * and a print and stop offset per format and labeller. Engine and driver
 * both read and write them through these two functions. */
#include "internal.h"
#include "recordio.h"
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kAdjustSection[] = "Lm-510PrintAdjust";
const char kPasteFileDefault[] = "PastePosAdjust.adj";

/* The paste file's path: [Lm-510PrintAdjust] DbPastePos in ConfigPath, or
 * in "config" beside the host program. */
bool PasteFilePath(char *out, size_t size)
{
    char folder[MAX_PATH], name[256];
    UtilIniGetString(kAdjustSection, "ConfigPath", "", folder, sizeof folder);
    if (!folder[0]) {
        UINT n = GetModuleDirectory(folder, sizeof folder);
        if (n == 0 || n + 7 >= sizeof folder) return false;
        folder[n] = '\0';
        strcat(folder, "config");
    }
    UtilIniGetString(kAdjustSection, "DbPastePos", kPasteFileDefault, name, sizeof name);
    if (!name[0]) return false;
    int n = snprintf(out, size, "%s%s%s", folder, PathJoinSeparator(folder, "\\/"), name);
    return n > 0 && (size_t)n < size;
}

/* The print file lies beside the paste file. */
bool PrintFilePath(char *out, size_t size)
{
    char paste[MAX_PATH * 2];
    if (!PasteFilePath(paste, sizeof paste)) return false;
    char *slash = PathLastSeparator(paste, "\\/");
    size_t keep = slash ? (size_t)(slash - paste) + 1 : 0;
    if (keep + sizeof POSFILE_PRINT_NAME > size) return false;
    memcpy(out, paste, keep);
    strcpy(out + keep, POSFILE_PRINT_NAME);
    return true;
}

/* Text a and the field value b (NUL-padded to width) are equal without
 * regard to the case of single-byte letters, compared over the width. */
bool SameText(const char *a, const char *b, size_t width)
{
    size_t i = 0;
    while (i < width) {
        BYTE x = (BYTE)a[i], y = (BYTE)b[i];
        if (x == 0 || y == 0) return x == y;
        if (iskanji(x)) {
            /* A double-byte character compares as it is. */
            if (x != y) return false;
            if (i + 1 >= width) return true;
            if (a[i + 1] != b[i + 1]) return false;
            i += 2;
            continue;
        }
        if (x >= 'a' && x <= 'z') x = (BYTE)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = (BYTE)(y - 'a' + 'A');
        if (x != y) return false;
        i++;
    }
    return true;
}

/* One record file opened for the lookup: header, fields, a record buffer. */
struct PosFile {
    HFILE file = HFILE_ERROR;
    DbsHeaderSt header;
    DbsFieldSt *fields = NULL;
    BYTE *record = NULL;

    ~PosFile()
    {
        if (fields) FreeTmpBufFnV(fields);
        if (file != HFILE_ERROR) CloseHandle(RecHandleOf(file));
    }

    bool Open(const char *path, bool write)
    {
        if (!IsFileExistFnBL(path)) return false;
        file = LoadDbsInfoFnHF(path, &header, write ? 1 : 0);
        if (file == HFILE_ERROR) return false;
        /* The loader has checked the counts against the file's size; a record
         * size that no buffer can take with the field table is refused. */
        INT32 tableBytes = (INT32)header.wFieldCount * DBS_FIELD_SIZE;
        if (header.lRecordSize <= 0 || header.lRecordSize > INT32_MAX - tableBytes - 8) return false;
        BYTE *buf = (BYTE *)GetTmpBufFnPV(tableBytes + header.lRecordSize + 8);
        if (!buf) return false;
        fields = (DbsFieldSt *)buf;
        record = buf + tableBytes;
        return LoadDbsListFnV(file, &header, fields) != 0;
    }

    /* Index of the field named name (without regard to case), -1 when none. */
    int Field(const char *name) const
    {
        for (int i = 0; i < header.wFieldCount; i++) {
            char caption[sizeof fields[i].szName + 1];
            memcpy(caption, fields[i].szName, sizeof fields[i].szName);
            caption[sizeof fields[i].szName] = '\0';
            if (lstrcmpiA(caption, name) == 0) return i;
        }
        return -1;
    }

    INT64 RecordPos(INT32 r) const
    {
        return DbsRowAtFnLL(&header, r);
    }

    bool ReadRecord(INT32 r)
    {
        return RecSeek(RecHandleOf(file), RecordPos(r)) &&
               RecReadExact(RecHandleOf(file), record, (DWORD)header.lRecordSize);
    }

    bool WriteRecord(INT32 r)
    {
        return RecSeek(RecHandleOf(file), RecordPos(r)) &&
               RecWriteExact(RecHandleOf(file), record, (DWORD)header.lRecordSize);
    }

    const char *Value(int f) const { return (const char *)record + fields[f].lOffset; }
    size_t Width(int f) const { return (size_t)fields[f].lLength; }

    /* The field's text (at most max characters) as a number; false when
     * the field is empty. */
    bool Number(int f, size_t max, long *out) const
    {
        char text[16];
        size_t n = Width(f) < max ? Width(f) : max;
        if (n >= sizeof text) n = sizeof text - 1;
        memcpy(text, Value(f), n);
        text[n] = '\0';
        if (!text[0]) return false;
        *out = strtol(text, NULL, 10);
        return true;
    }

    /* Clears the field and writes text into it, cut to its width. */
    void Put(int f, const char *text)
    {
        char *p = (char *)record + fields[f].lOffset;
        memset(p, 0, Width(f));
        size_t n = strlen(text);
        memcpy(p, text, n < Width(f) ? n : Width(f));
    }

    /* A number whose text does not fit the field is refused, not cut. */
    bool PutNumber(int f, long v)
    {
        char text[24];
        int n = snprintf(text, sizeof text, "%li", v);
        if (n < 0 || (size_t)n > Width(f)) return false;
        Put(f, text);
        return true;
    }

    /* The first record whose key fields hold the texts and whose "Mac" field
     * the labeller; -1 when none (or a record cannot be read). */
    INT32 Find(const int *keyFields, const char *const *keys, int nkeys, int macField, int labeller)
    {
        for (INT32 r = 0; r < header.lRecordCount; r++) {
            if (!ReadRecord(r)) return -1;
            bool same = true;
            for (int k = 0; k < nkeys && same; k++)
                same = SameText(keys[k], Value(keyFields[k]), Width(keyFields[k]));
            long mac;
            if (same && Number(macField, 15, &mac) && mac == labeller) return r;
        }
        return -1;
    }

    /* Appends the record in the buffer and counts it in the header. A
     * record that would take the file past what the header's size field
     * can count is refused before anything is written: a size that wrapped
     * would make every reader refuse the file. */
    bool Append()
    {
        if (DbsRowAtFnLL(&header, (INT64)header.lRecordCount + 1) > INT32_MAX) return false;
        if (!WriteRecord(header.lRecordCount)) return false;
        header.lRecordCount++;
        header.lFileSize = (INT32)RecordPos(header.lRecordCount);
        return RecSeek(RecHandleOf(file), 0) && RecWriteExact(RecHandleOf(file), &header, sizeof header);
    }

    void ClearRecord() { memset(record, 0, (size_t)header.lRecordSize); }
};

/* The paste key: the format path's file name with its extension. */
void PasteKey(const char *format, char *out, size_t size)
{
    const char *sep = PathLastSeparator(format, "\\/:");
    UtilCopyText(out, size, sep ? sep + 1 : format);
}

/* The print key: for a format file's path (".FMT" in any case) its name
 * without folder and extension, any other text upper-cased. */
void PrintKey(const char *format, char *out, size_t size)
{
    char upper[MAX_PATH * 2];
    UtilCopyText(upper, sizeof upper, format);
    CharUpperA(upper);
    if (!strstr(upper, ".FMT")) {
        UtilCopyText(out, size, upper);
        return;
    }
    PasteKey(format, out, size);
    char *dot = strrchr(out, '.');
    if (dot) *dot = '\0';
}

}  // namespace

TQLIB_API BOOL WINAPI PastePosRecordIO(const char *format, const char *database, const char *product, int labeller,
                                       long *pasteOffset, long *speed, int mode)
try {
    if (!format || !pasteOffset || (mode != POSFILE_READ && mode != POSFILE_WRITE)) return FALSE;
    char key[MAX_PATH];
    PasteKey(format, key, sizeof key);
    if (!key[0]) return FALSE;
    char path[MAX_PATH * 2];
    if (!PasteFilePath(path, sizeof path)) return FALSE;

    PosFile f;
    if (!f.Open(path, mode == POSFILE_WRITE)) return FALSE;
    int fFormat = f.Field("Format"), fMac = f.Field("Mac"), fProduct = f.Field("Product");
    int fDatabase = f.Field("Database"), fPaste = f.Field("PastePos"), fSpeed = f.Field("ConveySpeed");
    if (fFormat < 0 || fMac < 0 || fProduct < 0 || fDatabase < 0 || fPaste < 0) return FALSE;

    const int keyFields[] = {fFormat, fProduct, fDatabase};
    const char *const keys[] = {key, product ? product : "", database ? database : ""};
    INT32 r = f.Find(keyFields, keys, 3, fMac, labeller);
    if (mode == POSFILE_READ) {
        if (r < 0) return FALSE;
        long paste;
        if (!f.Number(fPaste, 15, &paste)) return FALSE;
        *pasteOffset = paste;
        long s;
        if (speed && fSpeed >= 0 && f.Number(fSpeed, 15, &s)) *speed = s;
        return TRUE;
    }
    if (r < 0) {
        f.ClearRecord();
        if (!f.PutNumber(fMac, labeller)) return FALSE;
        for (int k = 0; k < 3; k++) f.Put(keyFields[k], keys[k]);
    }
    if (!f.PutNumber(fPaste, *pasteOffset)) return FALSE;
    if (speed && fSpeed >= 0 && !f.PutNumber(fSpeed, *speed)) return FALSE;
    return r >= 0 ? f.WriteRecord(r) : f.Append();
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

TQLIB_API BOOL WINAPI PrintPosRecordIO(const char *format, int labeller, long *printOffset, long *stopOffset, int mode)
try {
    if (!format || !printOffset || !stopOffset || (mode != POSFILE_READ && mode != POSFILE_WRITE)) return FALSE;
    char key[MAX_PATH * 2];
    PrintKey(format, key, sizeof key);
    if (!key[0]) return FALSE;
    char path[MAX_PATH * 2];
    if (!PrintFilePath(path, sizeof path)) return FALSE;

    PosFile f;
    if (!f.Open(path, mode == POSFILE_WRITE)) return FALSE;
    int fFormat = f.Field("Format"), fMac = f.Field("Mac");
    int fPrint = f.Field("PrintPosPrint"), fStop = f.Field("PrintPosStop");
    if (fFormat < 0 || fMac < 0 || fPrint < 0 || fStop < 0) return FALSE;

    const int keyFields[] = {fFormat};
    const char *const keys[] = {key};
    INT32 r = f.Find(keyFields, keys, 1, fMac, labeller);
    if (mode == POSFILE_READ) {
        if (r < 0) return FALSE;
        long v;
        if (!f.Number(fPrint, 15, &v)) return FALSE;
        *printOffset = v;
        if (!f.Number(fStop, 15, &v)) return FALSE;
        *stopOffset = v;
        return TRUE;
    }
    if (r < 0) {
        f.ClearRecord();
        if (!f.PutNumber(fMac, labeller)) return FALSE;
        f.Put(fFormat, key);
    }
    if (!f.PutNumber(fPrint, *printOffset) || !f.PutNumber(fStop, *stopOffset)) return FALSE;
    return r >= 0 ? f.WriteRecord(r) : f.Append();
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}
