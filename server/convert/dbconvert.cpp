/* PC databases, schedules and presets (DbsFile) to and from the printers'
 * database form (TqDbsFile), and the two plain download steps: a DbsFile
 * written again, and a stored printer database made ready to send. */
#include "convert/conversions.h"
#include "convert/probes.h"
#include "convert/tqdbsparts.h"
#include "dbsroutines.h"
#include "fileio.h"
#include "msgids.h"
#include "sessionctx.h"
#include "storedfile.h"
#include "tqlib.h"
#include <stdio.h>
#include <string.h>

namespace {

/* Records moved per buffer. */
const DWORD CHUNK_BYTES = 0x40000;
/* Room of the full-width conversion of a value. */
const int ZEN_ROOM = 1000;

/* How a value becomes its printer bytes. */
enum ValueRule {
    RULE_FILE_NAME,  /* bare file name in full-width characters */
    RULE_AS_STORED,  /* the bytes, NUL padding turned into spaces */
    RULE_FULLWIDTH,  /* full-width characters, control pairs kept */
};

struct FieldPlan {
    int32_t offset, length, width;
    ValueRule rule;
};

bool IsFullWidth(const DbsFieldSt &f) { return (f.wFlags & DBS_FF_FULLWIDTH) != 0; }

/* The printer type of a PC field; firstFormat tells whether this is the
 * first format-name field. */
unsigned PrinterTypeOf(const DbsFieldSt &f, bool firstFormat)
{
    switch (f.wKind) {
    case DBS_FK_NONE:         return TQFT_NONE;
    case DBS_FK_PRODUCT_CODE: return TQFT_PRODUCT_CODE;
    case DBS_FK_COUNTER1:     return TQFT_COUNTER1;
    case DBS_FK_COUNTER2:     return TQFT_COUNTER2;
    case DBS_FK_COUNTER3:     return TQFT_COUNTER3;
    case DBS_FK_COUNTER4:     return TQFT_COUNTER4;
    case DBS_FK_TEXT2:        return TQFT_TEXT_ZEN;
    case DBS_FK_FORMAT_NAME:
        if (firstFormat) return IsFullWidth(f) ? TQFT_FORMAT_ZEN : TQFT_FORMAT;
        break;
    }
    return IsFullWidth(f) ? TQFT_TEXT_ZEN : TQFT_TEXT;
}

/* The PC kind and flags of a printer type; other types leave both 0. */
void KindOf(unsigned type, uint16_t *kind, uint16_t *flags)
{
    *kind = 0;
    *flags = 0;
    switch (type) {
    case TQFT_TEXT: case TQFT_TEXT_ALT: *kind = DBS_FK_DATA; break;
    case TQFT_TEXT_ZEN:     *kind = DBS_FK_DATA; *flags = DBS_FF_FULLWIDTH; break;
    case TQFT_FORMAT:       *kind = DBS_FK_FORMAT_NAME; break;
    case TQFT_FORMAT_ZEN:   *kind = DBS_FK_FORMAT_NAME; *flags = DBS_FF_FULLWIDTH; break;
    case TQFT_PRODUCT_CODE: *kind = DBS_FK_PRODUCT_CODE; break;
    case TQFT_COUNTER1:     *kind = DBS_FK_COUNTER1; break;
    case TQFT_COUNTER2:     *kind = DBS_FK_COUNTER2; break;
    case TQFT_COUNTER3:     *kind = DBS_FK_COUNTER3; break;
    case TQFT_COUNTER4:     *kind = DBS_FK_COUNTER4; break;
    case TQFT_TEXT_ZEN_PATH: *kind = DBS_FK_TEXT2; *flags = DBS_FF_FULLWIDTH; break;
    }
}

/* Pads out[len..width) with blanks. */
void PadBlanks(char *out, int len, int width)
{
    if (len < width) memset(out + len, ' ', (size_t)(width - len));
}

/* A path in a value becomes the full-width form of its bare file name
 * without extension. */
void PutFileName(const char *value, int length, char *out, int width)
{
    char text[ZEN_ROOM + 1];
    int n = SjisFit(value, length, ZEN_ROOM);
    memcpy(text, value, (size_t)n);
    text[n] = '\0';
    int start = 0, end = n;
    while (start < end && text[start] == ' ') start++;
    while (end > start && text[end - 1] == ' ') end--;
    text[end] = '\0';
    /* the last component, and the name before its last dot */
    int name = start, dot = -1;
    for (int i = start; i < end;) {
        BYTE c = (BYTE)text[i];
        if (iskanji(c) && i + 1 < end) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') {
            name = i + 1;
            dot = -1;
        } else if (c == '.') {
            dot = i;
        }
        i++;
    }
    if (dot >= name) text[dot] = '\0';
    char zen[ZEN_ROOM + 2];
    zen[0] = '\0';
    XferHanToZenFnV(zen, (const BYTE *)text + name, (WORD)ZEN_ROOM);
    int put = SjisFit(zen, ZEN_ROOM, width);
    memcpy(out, zen, (size_t)put);
    PadBlanks(out, put, width);
}

void PutAsStored(const char *value, int length, char *out, int width)
{
    int n = length < width ? length : width;
    memcpy(out, value, (size_t)n);
    const void *nul = memchr(out, 0, (size_t)n);
    if (nul) n = (int)((const char *)nul - out);
    PadBlanks(out, n, width);
}

void PutFullWidth(const char *value, int length, char *out, int width)
{
    int n = 0;
    while (n < length && value[n]) n++;
    while (n > 0 && value[n - 1] == ' ') n--;
    /* only whole two-byte characters go into the width */
    int put = n ? XferHanToZenExFnV(out, width, (const BYTE *)value, n, HANZEN_KEEP_CONTROL) : 0;
    PadBlanks(out, put, width);
}

/* The field record of a PC field, or false when the printer form cannot
 * hold it. */
bool MakeFieldRecord(const DbsFieldSt &f, unsigned index, bool firstFormat, int mode, int form,
                     TqFieldRec *r)
{
    unsigned wide = form == TQDBS_FORM_LONG ? 0xFFFF : 0xFF;
    if (f.lLength < 0 || (unsigned)f.lLength > wide) return false;
    r->type = PrinterTypeOf(f, firstFormat);
    r->width = (unsigned)f.lLength;
    r->number = index;
    CopyFieldName(r->name, sizeof r->name, f.szName, form == TQDBS_FORM_LONG ? 22 : 21);
    if (mode == TQDBS_MODE_DATABASE) {
        if (f.wPrtAttr & 1) r->number |= 0x80;
    } else if (mode == TQDBS_MODE_SCHEDULE) {
        unsigned code = f.wPrtAttr & 0x0F, low = f.bPrtAttr[0], high = f.bPrtAttr[1];
        if (code < 3) {
            /* the high part rides in the top two bits of the type */
            if (high > 3) return false;
            r->type |= high << 6;
        } else if (code == 6) {
            /* The printer counts the high part from 1. The number holds
             * six bits of the low part above which the high part sits. */
            if (low > 63) return false;
            r->number = low | ((high + 1) << 6);
            if (r->number > wide) return false;
        }
    }
    return true;
}

/* Reads count records of size bytes at the current position of in. */
bool ReadRecords(HANDLE in, BYTE *buf, DWORD count, int32_t size)
{
    return ReadWhole(in, buf, count * (DWORD)size);
}

DWORD RecordsPerChunk(int32_t size)
{
    if (size <= 0) return 1;
    DWORD n = CHUNK_BYTES / (DWORD)size;
    return n ? n : 1;
}

/* The fields of a printer database as PC fields and header roles. */
void MakePcFields(const TqHeadRec &head, DbsHeaderSt *hdr, DbsFieldSt *fields, int mode)
{
    int32_t offset = 0;
    for (unsigned i = 0; i < head.fields.size(); i++) {
        const TqFieldRec &r = head.fields[i];
        DbsFieldSt &f = fields[i];
        memset(&f, 0, sizeof f);
        /* the first three fields of a schedule carry attribute bits above
         * their type */
        bool keyField = mode == TQDBS_MODE_SCHEDULE && i < 3;
        KindOf(keyField ? r.type & 0x3F : r.type, &f.wKind, &f.wFlags);
        uint16_t column = (uint16_t)(i + 1);
        switch (r.type) {
        case TQFT_PRODUCT_CODE: hdr->wProductCodeCol = column; break;
        case TQFT_COUNTER1: hdr->wCounterCol[0] = column; break;
        case TQFT_COUNTER2: hdr->wCounterCol[1] = column; break;
        case TQFT_COUNTER3: hdr->wCounterCol[2] = column; break;
        case TQFT_COUNTER4: hdr->wCounterCol[3] = column; break;
        case TQFT_FORMAT:
        case TQFT_FORMAT_ZEN:
            if (!hdr->wFormatNameCol) hdr->wFormatNameCol = column;
            break;
        }
        f.lLength = (int32_t)r.width;
        f.lOffset = offset;
        offset += (int32_t)r.width;
        const char *prefix = "";
        char attrPrefix[8] = "";
        int nameLen = head.form == TQDBS_FORM_LONG ? 22 : 21;
        if (mode == TQDBS_MODE_DATABASE) {
            if (r.number & 0x80) f.wPrtAttr = 1;
        } else if (mode == TQDBS_MODE_SCHEDULE) {
            if (keyField) {
                f.wKind = (uint16_t)(DBS_FK_REFERENCE + i);
                f.wPrtAttr = (uint16_t)i;
                f.bPrtAttr[0] = (uint8_t)(r.number & 0x3F);
                f.bPrtAttr[1] = (uint8_t)((r.type >> 6) & 3);
                snprintf(attrPrefix, sizeof attrPrefix, "%i:", (int)f.bPrtAttr[1]);
                prefix = attrPrefix;
            } else if (r.number > 63) {
                f.wPrtAttr = 6;
                f.bPrtAttr[0] = (uint8_t)(r.number & 0x3F);
                f.bPrtAttr[1] = (uint8_t)((r.number >> 6) - 1);
            }
        }
        snprintf(f.szName, sizeof f.szName, "%s%.*s", prefix, nameLen, r.name);
    }
    hdr->lRecordSize = offset;
}

/* Deletes a temporary file when it goes out of scope. */
struct TempFile {
    char name[MAX_PATH] = "";
    bool Make() { return GetTempFileNameFnPUB(name) != NULL; }
    ~TempFile()
    {
        if (name[0]) DeleteFileA(name);
    }
};

} // namespace

short SaveTQDatabaseFnSW(const char *printerPath, const DbsHeaderSt *hdr, const DbsFieldSt *fields,
                         HFILE recordFile, int mode, int form)
{
    if (!printerPath || !hdr || !fields) return TqFail(ZS_MSG_WRONG_KIND);
    TqDbsHeaderSt t;
    if (!FillTqHeader(&t, hdr, mode, TQDBS_TITLE_LEN)) return TqFail(ZS_MSG_OVERFLOW);
    /* The record buffers are sized by the PC record. */
    if (!DbsLayoutIsSoundFnBL(hdr, fields)) return TqFail(ZS_MSG_WRONG_KIND);

    /* Every field record and the plan of every value, before anything is
     * written: what the printer form cannot hold is refused whole. */
    std::vector<TqFieldRec> recs(hdr->wFieldCount);
    std::vector<FieldPlan> plan(hdr->wFieldCount);
    bool formatSeen = false;
    uint32_t sum = 0;
    for (unsigned i = 0; i < hdr->wFieldCount; i++) {
        const DbsFieldSt &f = fields[i];
        bool firstFormat = f.wKind == DBS_FK_FORMAT_NAME && !formatSeen;
        if (!MakeFieldRecord(f, i, firstFormat, mode, form, &recs[i])) return TqFail(ZS_MSG_OVERFLOW);
        if (firstFormat) {
            formatSeen = true;
            t.bFormatNameIndex = (uint8_t)i;
        }
        if (f.lOffset < 0 || (int64_t)f.lOffset + f.lLength > hdr->lRecordSize)
            return TqFail(ZS_MSG_WRONG_KIND);
        unsigned base = recs[i].type & 0x3F;
        FieldPlan &p = plan[i];
        p.offset = f.lOffset;
        p.length = f.lLength;
        p.width = f.lLength;
        if ((firstFormat && IsFullWidth(f)) || f.wKind == DBS_FK_TEXT1 || f.wKind == DBS_FK_TEXT2)
            p.rule = RULE_FILE_NAME;
        else if (base & 1)
            p.rule = RULE_AS_STORED;
        else
            p.rule = RULE_FULLWIDTH;
        sum += (uint32_t)f.lLength;
    }
    if (sum > 0xFFFF) return TqFail(ZS_MSG_OVERFLOW);
    t.wRecordSize = (uint16_t)sum;

    HANDLE in = HandleOf(recordFile);
    int32_t count = hdr->lRecordCount, srcSize = hdr->lRecordSize;
    DWORD per = RecordsPerChunk(srcSize > (int32_t)sum ? srcSize : (int32_t)sum);
    std::vector<BYTE> src, dst;
    try {
        src.resize((size_t)per * (size_t)(srcSize > 0 ? srcSize : 1));
        dst.resize((size_t)per * (sum ? sum : 1));
    } catch (...) {
        OutputDebugStringA("SaveTQDatabaseFnSW_Err: no buffer\n");
        return TqFail(ZS_MSG_NO_MEMORY);
    }
    if (count > 0 && SetFilePointer(in, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        OutputDebugStringA("SaveTQDatabaseFnSW_Err: record file seek\n");
        return TqFail(ZS_MSG_SHORT_READ);
    }

    HFILE hf = CreateFileFnHF(printerPath);
    if (hf == HFILE_ERROR) return -1;
    HANDLE out = HandleOf(hf);
    std::string head = EncodeTqHead(t, recs, form);
    DWORD failure = WriteWhole(out, head.data(), (DWORD)head.size()) ? 0 : ZS_MSG_SHORT_WRITE;
    for (int32_t done = 0; !failure && done < count;) {
        if (SessionQuitting()) {
            failure = ERROR_OPERATION_ABORTED;
            break;
        }
        DWORD n = (DWORD)(count - done) < per ? (DWORD)(count - done) : per;
        if (!ReadRecords(in, src.data(), n, srcSize)) {
            failure = ZS_MSG_SHORT_READ;
            break;
        }
        char *o = (char *)dst.data();
        for (DWORD r = 0; r < n; r++) {
            const char *rec = (const char *)src.data() + (size_t)r * srcSize;
            for (const FieldPlan &p : plan) {
                const char *v = rec + p.offset;
                switch (p.rule) {
                case RULE_FILE_NAME: PutFileName(v, p.length, o, p.width); break;
                case RULE_AS_STORED: PutAsStored(v, p.length, o, p.width); break;
                case RULE_FULLWIDTH: PutFullWidth(v, p.length, o, p.width); break;
                }
                o += p.width;
            }
        }
        if (!WriteWhole(out, dst.data(), n * sum)) failure = ZS_MSG_SHORT_WRITE;
        done += (int32_t)n;
    }
    CloseHandle(out);
    if (failure) {
        OutputDebugStringA("SaveTQDatabaseFnSW_Err: records\n");
        return TqFail(failure);
    }
    return 0;
}

short LoadTqDbsFnSW(const char *printerPath, DbsHeaderSt *hdr, DbsFieldSt *fields,
                    const char *recordFile, int mode, int form)
{
    if (!printerPath || !hdr) return TqFail(ZS_MSG_WRONG_KIND);
    HANDLE h = CreateFileA(printerPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return TqFail(GetLastError());
    TqHeadRec head;
    DWORD error = 0;
    if (!ReadTqHead(h, form, &head, &error)) {
        CloseHandle(h);
        return TqFail(error);
    }
    /* A schedule field above the third names its attribute in the number;
     * a number whose high part does not fit the attribute byte is no
     * schedule field. */
    if (mode == TQDBS_MODE_SCHEDULE)
        for (size_t i = 3; i < head.fields.size(); i++)
            if (head.fields[i].number > 63 && (head.fields[i].number >> 6) - 1 > 0xFF) {
                CloseHandle(h);
                return TqFail(ZS_MSG_SHORT_READ);
            }

    memset(hdr, 0, sizeof *hdr);
    hdr->wFieldCount = (uint8_t)head.h.wFieldCount;
    hdr->lRecordCount = head.h.wRecordCount;
    hdr->lCounterDefault[0] = head.h.u.c.wCounter2;
    hdr->lCounterDefault[1] = (int32_t)head.h.u.c.dwCounter3;
    hdr->lCounterDefault[2] = (int32_t)head.h.u.c.dwCounter4;
    /* the byte after the title is the format-name index */
    memcpy(hdr->szTitle, head.h.u.szTitle, TQDBS_TITLE_LEN);
    hdr->bAttr |= DBS_HA_FROM_PRINTER_DB;
    if (form == TQDBS_FORM_LONG) {
        const uint16_t eight = 8;
        memcpy((char *)hdr + offsetof(DbsHeaderSt, lBthLineNo), &eight, sizeof eight);
    }
    std::vector<DbsFieldSt> table(DBS_MAX_FIELDS);
    memset(table.data(), 0, table.size() * sizeof(DbsFieldSt));
    MakePcFields(head, hdr, table.data(), mode);
    if (fields) memcpy(fields, table.data(), table.size() * sizeof(DbsFieldSt));

    DWORD failure = 0;
    if (recordFile) {
        HANDLE out = CreateFileA(recordFile, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
        if (out == INVALID_HANDLE_VALUE) {
            failure = GetLastError();
        } else {
            int64_t bytes = (int64_t)head.recordSize * head.h.wRecordCount;
            LARGE_INTEGER pos;
            pos.QuadPart = head.recordsAt;
            if (!SetFilePointerEx(h, pos, NULL, FILE_BEGIN)) failure = ZS_MSG_SHORT_READ;
            std::vector<BYTE> buf(CHUNK_BYTES);
            while (!failure && bytes > 0) {
                DWORD n = bytes < (int64_t)CHUNK_BYTES ? (DWORD)bytes : CHUNK_BYTES;
                if (SessionQuitting()) failure = ERROR_OPERATION_ABORTED;
                else if (!ReadWhole(h, buf.data(), n)) failure = ZS_MSG_SHORT_READ;
                else if (!WriteWhole(out, buf.data(), n)) failure = ZS_MSG_SHORT_WRITE;
                bytes -= n;
            }
            CloseHandle(out);
        }
    }
    CloseHandle(h);
    if (failure) return TqFail(failure);
    QvSetLastError(0);
    return 0;
}

short ZolDbs2TqDbs(const char *dbsPath, const char *printerPath, int mode, int printerType)
{
    TempFile records;
    if (!records.Make()) return TqFail(GetLastError());
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    if (ReadDbsHeader(dbsPath, &hdr, fields.data(), records.name) != 0) return TqFail(QvGetLastError());
    HFILE rf = OpenFileFnHF(records.name, TQ_OPEN_READ);
    if (rf == HFILE_ERROR) return TqFail(ZS_MSG_CANNOT_OPEN);
    int form = printerType == 8 || printerType == 9 ? TQDBS_FORM_LONG : TQDBS_FORM_SHORT;
    short r = SaveTQDatabaseFnSW(printerPath, &hdr, fields.data(), rf, mode, form);
    DWORD ec = QvGetLastError();
    CloseHandle(HandleOf(rf));
    return r == 0 ? 0 : TqFail(ec);
}

short TqDbsToDbs(const char *printerPath, const char *dbsPath, int mode, int printerType)
{
    TempFile records;
    if (!records.Make()) return TqFail(GetLastError());
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    int form = printerType == 8 || printerType == 9 ? TQDBS_FORM_LONG : TQDBS_FORM_SHORT;
    if (LoadTqDbsFnSW(printerPath, &hdr, fields.data(), records.name, mode, form) != 0)
        return TqFail(QvGetLastError());
    HFILE rf = OpenFileFnHF(records.name, TQ_OPEN_READ);
    if (rf == HFILE_ERROR) return TqFail(ZS_MSG_CANNOT_OPEN);
    short r = WriteDbs(dbsPath, &hdr, fields.data(), rf, mode);
    DWORD ec = QvGetLastError();
    CloseHandle(HandleOf(rf));
    return r == 0 ? 0 : TqFail(ec ? ec : ZS_MSG_SHORT_WRITE);
}

short NormalizeDbs(const char *dbsPath, const char *targetPath)
{
    TempFile records;
    if (!records.Make()) return TqFail(GetLastError());
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    if (ReadDbsHeader(dbsPath, &hdr, fields.data(), records.name) != 0) return TqFail(QvGetLastError());
    HFILE rf = OpenFileFnHF(records.name, TQ_OPEN_READ);
    if (rf == HFILE_ERROR) return TqFail(ZS_MSG_CANNOT_OPEN);
    short r = WriteDbs(targetPath, &hdr, fields.data(), rf, WRITEDBS_DATABASE);
    DWORD ec = QvGetLastError();
    CloseHandle(HandleOf(rf));
    return r == 0 ? 0 : TqFail(ec ? ec : ZS_MSG_SHORT_WRITE);
}

short TQS_DownloadTbsPredo(const char *printerPath, const char *targetPath)
{
    if (!printerPath || !targetPath) return TqFail(ZS_MSG_CANNOT_OPEN);
    /* The stored file is copied in chunks, which a stopping server gives
     * up and during which other readers may open it; a scrambled copy is
     * then restored from the copy, never from the stored file. */
    if (!CopyStoredFile(printerPath, targetPath))
        return TqFail(GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_OPERATION_ABORTED : ZS_MSG_CANNOT_OPEN);
    if (IsEncodedFnBL(targetPath) == 1) {
        if (SessionQuitting()) return TqFail(ERROR_OPERATION_ABORTED);
        /* The plain bytes go to the copy's name with "~" added, a name that
         * no temporary file is given: the restore deletes what it began
         * when it fails, and a second delete here can then take no other
         * writer's file. */
        char plain[MAX_PATH];
        if (snprintf(plain, sizeof plain, "%s~", targetPath) >= (int)sizeof plain)
            return TqFail(ZS_MSG_CANNOT_OPEN);
        TempFileGuard guard(plain);
        if (!DecodeFnBL(targetPath, plain)) return TqFail(ZS_MSG_CANNOT_OPEN);
        /* The library's restore is counted as written once it is done. */
        WIN32_FILE_ATTRIBUTE_DATA restored;
        if (GetFileAttributesExA(plain, GetFileExInfoStandard, &restored))
            TempRoomWritten(((uint64_t)restored.nFileSizeHigh << 32) | restored.nFileSizeLow);
        if (!MoveFileExA(plain, targetPath, MOVEFILE_REPLACE_EXISTING)) return TqFail(ZS_MSG_CANNOT_OPEN);
        guard.Keep();
    }
    /* The copy is closed however the step ends, also by an exception (a
     * header whose fields cannot be had), so that the session can delete
     * it afterwards. */
    FileHandleHeld file(CreateFileA(targetPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.Valid()) return TqFail(GetLastError());
    HANDLE h = file.Get();
    /* The header form is told by the header itself: a long one starts with
     * FF FF, which the short probe takes only at the file's start. */
    TqHeadRec head;
    DWORD error = 0;
    bool ok = false;
    int at = 0;
    int cls = TqDbsGetFileVer(h, &at);
    if (cls == DBSVER_NONE) cls = TqDbsGetFileVerEx(h, &at);
    if (cls != DBSVER_NONE && cls != DBSVER_DBSFILE) {
        BYTE mark[2] = {0, 0};
        LARGE_INTEGER pos;
        pos.QuadPart = at;
        if (SetFilePointerEx(h, pos, NULL, FILE_BEGIN) && ReadWhole(h, mark, 2)) {
            int form = mark[0] == 0xFF && mark[1] == 0xFF ? TQDBS_FORM_LONG : TQDBS_FORM_SHORT;
            ok = ReadTqHead(h, form, &head, &error) && head.headerAt == at;
            if (!ok && !error) error = ZS_MSG_WRONG_KIND;
        } else {
            error = ZS_MSG_SHORT_READ;
        }
    } else {
        error = ZS_MSG_WRONG_KIND;
    }
    size_t fsize = TqFieldSize(head.form);
    int64_t fieldsAt = head.headerAt + (int64_t)TqHeaderSize(head.form);
    for (size_t i = 0; ok && i < head.fields.size(); i++) {
        if (head.fields[i].type != TQFT_TEXT_ZEN_PATH) continue;
        /* only the type changes; the record's other bytes stay */
        LARGE_INTEGER pos;
        pos.QuadPart = fieldsAt + (int64_t)(i * fsize);
        BYTE type[2] = {TQFT_TEXT_ZEN, 0};
        if (!SetFilePointerEx(h, pos, NULL, FILE_BEGIN) ||
            !WriteWhole(h, type, head.form == TQDBS_FORM_LONG ? 2 : 1)) {
            ok = false;
            error = ZS_MSG_SHORT_WRITE;
        }
    }
    file.Close();
    return ok ? 0 : TqFail(error);
}
