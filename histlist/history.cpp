/* History files in memory: reading them with their checks, the working
 * copy with widened summed fields, the temporary names, and field values. */
#include "histlist.h"
#include <string.h>
#include "dbsvalid.h"

void HistTable::Settle()
{
    header.wFieldCount = (uint16_t)fields.size();
    header.lRecordCount = Count();
    header.lFileSize = (int32_t)(DbsFieldAtFnLL((unsigned)fields.size()) + (int64_t)records.size());
}

static bool ReadAll(HANDLE h, void *buf, DWORD n)
{
    BYTE *p = (BYTE *)buf;
    while (n) {
        DWORD got = 0;
        if (!ReadFile(h, p, n, &got, NULL) || !got) return false;
        p += got;
        n -= got;
    }
    return true;
}

static bool WriteAll(HANDLE h, const void *buf, DWORD n)
{
    const BYTE *p = (const BYTE *)buf;
    while (n) {
        DWORD put = 0;
        if (!WriteFile(h, p, n, &put, NULL) || !put) return false;
        p += put;
        n -= put;
    }
    return true;
}

bool HistRowBytes(int64_t count, int64_t size, size_t *bytes)
{
    /* One buffer of a 32-bit process: at most what a pointer difference
     * spans, which is also what a record file's 32-bit sizes allow. */
    const uint64_t most = 0x7FFFFFFF;
    if (count < 0 || size < 0) return false;
    if (size && (uint64_t)count > most / (uint64_t)size) return false;
    *bytes = (size_t)((uint64_t)count * (uint64_t)size);
    return true;
}

bool HistReadTable(const char *path, HistTable *table)
{
    /* The loaders check the header against the file's size and every field
     * against the record, and say what is wrong. */
    HFILE hf = LoadDbsInfoFnHF(path, &table->header, TQ_OPEN_READ);
    if (hf == HFILE_ERROR) return false;
    HANDLE h = (HANDLE)(INT_PTR)hf;
    HistFileCloser closer{h};
    bool ok = table->header.wFieldCount <= HIST_MAX_FIELDS && table->header.lRecordSize > 0;
    if (!ok) ErrorMessageFnV(GetFocus(), HIST_MSG_READ_FAILED, path);
    if (ok) {
        table->fields.assign(table->header.wFieldCount, DbsFieldSt());
        ok = LoadDbsListFnV(hf, &table->header, table->fields.data()) > 0;
    }
    size_t bytes = 0;
    if (ok && !HistRowBytes(table->header.lRecordCount, table->header.lRecordSize, &bytes)) {
        ErrorMessageFnV(GetFocus(), MSG_HL_NO_MEMORY, NULL);
        ok = false;
    }
    if (ok) {
        table->records.assign(bytes, '\0');
        LARGE_INTEGER at;
        at.QuadPart = DbsRecordsAtFnLL(&table->header);
        ok = SetFilePointerEx(h, at, NULL, FILE_BEGIN) && (bytes == 0 || ReadAll(h, table->records.data(), (DWORD)bytes));
    }
    if (!ok) {
        table->fields.clear();
        table->records.clear();
    }
    return ok;
}

bool HistWriteTable(const char *path, const HistTable &table)
{
    /* The settled copy is made before the file is opened: a copy that
     * cannot be had leaves the file as it was and nothing open. */
    HistTable t = table;
    t.Settle();
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(h, &t.header, DBS_HEADER_SIZE) &&
              (t.fields.empty() || WriteAll(h, t.fields.data(), (DWORD)(t.fields.size() * DBS_FIELD_SIZE))) &&
              (t.records.empty() || WriteAll(h, t.records.data(), (DWORD)t.records.size()));
    CloseHandle(h);
    return ok;
}

bool HistWidenSummed(const HistTable &in, HistTable *out)
{
    out->header = in.header;
    out->fields = in.fields;
    size_t n = in.fields.size();
    std::vector<long> grow(n, 0);
    long total = 0;
    for (size_t i = 0; i < n; i++) {
        const DbsFieldSt &f = in.fields[i];
        if (f.wHistRole == HIST_ROLE_SUMMED && f.lLength < HIST_SUMMED_WIDTH) {
            grow[i] = HIST_SUMMED_WIDTH - f.lLength;
            total += grow[i];
        }
    }
    /* A field moves by the growth of every field that lay before it. */
    for (size_t i = 0; i < n; i++) {
        long shift = 0;
        for (size_t j = 0; j < n; j++)
            if (in.fields[j].lOffset < in.fields[i].lOffset) shift += grow[j];
        out->fields[i].lOffset = in.fields[i].lOffset + shift;
        out->fields[i].lLength = in.fields[i].lLength + grow[i];
    }
    out->header.lRecordSize = in.header.lRecordSize + total;
    long count = in.Count();
    /* The widened rows of a small file can be more than the process holds
     * (many fields of no bytes widened in many records); the copy is
     * written as a record file, whose size is a 32-bit count and whose
     * records the readers take up to DBS_RECORD_SIZE_MAX bytes. */
    size_t bytes = 0;
    if (out->header.lRecordSize > DBS_RECORD_SIZE_MAX || !HistRowBytes(count, out->header.lRecordSize, &bytes) ||
        DbsFieldAtFnLL((unsigned)n) + (int64_t)bytes > 0x7FFFFFFF) {
        *out = HistTable();
        return false;
    }
    out->records.assign(bytes, '\0');
    for (long r = 0; r < count; r++) {
        const char *from = in.Record(r);
        char *to = out->Record(r);
        for (size_t i = 0; i < n; i++)
            memcpy(to + out->fields[i].lOffset, from + in.fields[i].lOffset, (size_t)in.fields[i].lLength);
    }
    out->Settle();
    return true;
}

std::string HistMakeTempFile(const char *suffix)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        char made[MAX_PATH + 16] = "";
        if (!GetTempFileNameFnPUB(made)) return "";
        /* The name was made as a file of its own: only its stem is wanted. */
        DeleteFileA(made);
        std::string name = made;
        if (name.size() > 4) name.resize(name.size() - 4);
        name += suffix;
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return "";
    }
    return "";
}

std::string HistFieldValue(const DbsFieldSt &field, const char *record)
{
    const char *p = record + field.lOffset;
    size_t n = 0;
    while (n < (size_t)field.lLength && p[n]) n++;
    return std::string(p, n);
}

std::string HistFitField(const DbsFieldSt &field, const std::string &text)
{
    size_t len = (size_t)field.lLength, n = 0;
    /* Whole characters only: a lead byte without its second byte at the
     * end of the text is cut too. */
    while (n < text.size() && n < len) {
        const bool lead = iskanji((BYTE)text[n]);
        if (lead && n + 1 >= text.size()) break;
        size_t step = lead ? 2 : 1;
        if (n + step > len) break;
        n += step;
    }
    return text.substr(0, n);
}

void HistSetFieldValue(const DbsFieldSt &field, char *record, const std::string &text)
{
    const std::string fitted = HistFitField(field, text);
    memset(record + field.lOffset, 0, (size_t)field.lLength);
    memcpy(record + field.lOffset, fitted.data(), fitted.size());
}

bool HistIsDateField(const DbsFieldSt &field)
{
    return (field.wFlags & (DBS_FF_DATE | DBS_FF_TIME | DBS_FF_DATETIME)) != 0;
}

std::string HistDisplayValue(const DbsFieldSt &field, const char *record)
{
    std::string value = HistFieldValue(field, record);
    if (field.wKind == DBS_FK_STATUS ||
        (field.wKind >= HIST_KIND_STATUS_LIKE_FIRST && field.wKind <= HIST_KIND_STATUS_LIKE_LAST)) {
        char status[8] = "";
        status[0] = value.empty() ? '\0' : value[0];
        GetHstStatusFnBL(status, NULL);
        return status;
    }
    if (HistIsDateField(field) && !value.empty() && ChkDateTimeFmtFnBL(value.c_str(), field.wFlags)) {
        char shown[128] = "";
        ConvertDateTimeFmtFnV(value.c_str(), shown, field.wFlags, field.wTimeFormat);
        return shown;
    }
    return value;
}
