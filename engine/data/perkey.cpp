// Key search in a record file and the query per key of linked copies.
#include "perkey.h"
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include "dbops.h"
#include "engine.h"
#include "fileopen.h"
#include "tqlib.h"
#include "tqzoodbc.h"

namespace {

bool SeekTo(HANDLE h, int64_t at)
{
    LARGE_INTEGER to;
    to.QuadPart = at;
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

bool ReadWhole(HANDLE h, void *out, DWORD n)
{
    DWORD got = 0;
    return ReadFile(h, out, n, &got, nullptr) && got == n;
}

bool WriteWhole(HANDLE h, const void *data, DWORD n)
{
    DWORD put = 0;
    return WriteFile(h, data, n, &put, nullptr) && put == n;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A decimal number (optional sign, digits, at most one point, blanks
// around it) as digits and a scale (value = digits / 10^scale), trailing
// zeros of the fraction taken off, so that equal values read alike; longer
// numbers as a double. false for anything else.
struct DecimalSt {
    bool negative = false, wide = false;
    uint64_t digits = 0;
    int scale = 0;
    double value = 0;
    bool operator==(const DecimalSt &o) const
    {
        if (wide || o.wide)
            return Value() == o.Value();
        return negative == o.negative && digits == o.digits && scale == o.scale;
    }
    double Value() const
    {
        if (wide)
            return value;
        double v = (double)digits;
        for (int i = 0; i < scale; i++)
            v /= 10;
        return negative ? -v : v;
    }
};

bool ParseDecimal(const char *text, size_t len, DecimalSt *out)
{
    size_t b = 0, e = len;
    while (b < e && IsBlank(text[b]))
        b++;
    while (e > b && IsBlank(text[e - 1]))
        e--;
    DecimalSt d;
    size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    bool digit = false, point = false;
    int significant = 0;
    for (; i < e; i++) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            if (d.digits || c != '0')
                significant++;
            if (significant > 18)
                d.wide = true;
            d.digits = d.digits * 10 + (uint64_t)(c - '0');
            if (point)
                d.scale++;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit)
        return false;
    if (d.wide) {
        if (e - b > DBOPS_VALUE_MAX)
            return false;
        char number[DBOPS_VALUE_MAX + 1];
        memcpy(number, text + b, e - b);
        number[e - b] = '\0';
        d.value = strtod(number, nullptr);
    } else {
        while (d.scale > 0 && d.digits % 10 == 0) {
            d.digits /= 10;
            d.scale--;
        }
        if (d.digits == 0)
            d.negative = false, d.scale = 0;
    }
    *out = d;
    return true;
}

// A row number from 1 written in digits alone; 0 for anything else.
long RowNumber(const char *key)
{
    if (!key[0])
        return 0;
    long n = 0;
    for (const char *p = key; *p; p++) {
        if (*p < '0' || *p > '9' || n > 100000000L)
            return 0;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// The temporary file of a query: deleted when the query ends, on every path.
struct TempFile {
    char name[MAX_PATH] = "";
    ~TempFile()
    {
        if (name[0])
            DeleteFileA(name);
    }
};

// What a rewrite of a copy's records covers, kept until the rewrite is done:
// the header and every byte from the records to the end, the latter in a
// temp file. The copy is rewritten in place and put back from these on a
// failure rather than written beside and renamed over it: its callers go on
// reading through the handle they hold, which a rename would leave on the
// old file, and Windows refuses to replace a file open without delete
// sharing.
struct KeptCopy {
    TempFile temp;
    HANDLE tail = INVALID_HANDLE_VALUE;
    DbsHeaderSt header = {};
    int64_t size = 0;
    ~KeptCopy()
    {
        if (tail != INVALID_HANDLE_VALUE)
            CloseHandle(tail);
    }
};

bool CopyBytes(HANDLE from, HANDLE to, int64_t n)
{
    std::vector<char> buffer(65536);
    while (n > 0) {
        DWORD k = n < (int64_t)buffer.size() ? (DWORD)n : (DWORD)buffer.size();
        if (!ReadWhole(from, buffer.data(), k) || !WriteWhole(to, buffer.data(), k))
            return false;
        n -= k;
    }
    return true;
}

bool KeepCopy(HANDLE copy, int64_t records, KeptCopy *kept)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(copy, &size) || !SeekTo(copy, 0) || !ReadWhole(copy, &kept->header, sizeof kept->header))
        return false;
    kept->size = size.QuadPart;
    if (!GetTempFileNameFnPUB(kept->temp.name)) {
        kept->temp.name[0] = '\0';
        return false;
    }
    kept->tail = CreateFileA(kept->temp.name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY, nullptr);
    return kept->tail != INVALID_HANDLE_VALUE && SeekTo(copy, records) &&
           CopyBytes(copy, kept->tail, kept->size - records);
}

bool PutCopyBack(HANDLE copy, int64_t records, const KeptCopy &kept)
{
    return SeekTo(kept.tail, 0) && SeekTo(copy, records) && CopyBytes(kept.tail, copy, kept.size - records) &&
           ChangeFileSizeFnB(copy, (INT32)kept.size) && SeekTo(copy, 0) &&
           WriteWhole(copy, &kept.header, sizeof kept.header);
}

}  // namespace

int32_t SearchDbsKeyFnI(HFILE file, const char *key, DbsHeaderSt *header, const DbsFieldSt *fields,
                        uint16_t keyColumn)
{
    if (file == HFILE_ERROR || !key || !header || !fields)
        return -1;
    HANDLE h = HandleOf(file);
    if (!SeekTo(h, DbsRecordsAtFnLL(header)))
        return -1;
    if (IsOdbcDbsFnBL(file))
        return QueryOdbcRowFnI(file, key, header, fields);
    int32_t count = header->lRecordCount;
    unsigned column = keyColumn;
    if (keyColumn == DBOPS_KEY_PRODUCT) {
        if (header->wProductCodeCol == 0) {
            long n = RowNumber(key);
            return n >= 1 && n <= count ? (int32_t)(n - 1) : -1;
        }
        column = header->wProductCodeCol - 1u;
    }
    if (column >= header->wFieldCount)
        return -1;
    const DbsFieldSt &f = fields[column];
    size_t width = f.lLength < 0 ? 0 : (size_t)f.lLength;
    if (width > DBOPS_VALUE_MAX)
        width = DBOPS_VALUE_MAX;
    if ((int64_t)f.lOffset + width > header->lRecordSize)
        return -1;
    const bool numeric = (f.wFlags & DBS_FF_NUMERIC) != 0;
    DecimalSt wanted;
    if (numeric && !ParseDecimal(key, strlen(key), &wanted))
        return -1;
    const size_t keyLen = strlen(key);

    if (!numeric)
        return ScanDbsRecordsFnI(file, header, fields, [&](const char *record, int32_t) {
            return CellEqualsFnB(record + f.lOffset, width, key, keyLen);
        });
    // Equal numbers have the same whole part: cells whose digits there
    // differ are passed over before they are read as numbers.
    std::string whole;
    for (const char *p = key; *p && *p != '.'; p++)
        if ((*p >= '1' && *p <= '9') || (!whole.empty() && *p == '0'))
            whole += *p;
    return ScanDbsRecordsFnI(file, header, fields, [&](const char *record, int32_t) {
        const char *cell = record + f.lOffset;
        if (!whole.empty()) {
            const char *p = cell, *end = cell + width;
            while (p < end && (*p == ' ' || *p == '\t' || *p == '+' || *p == '-' || *p == '0'))
                p++;
            if ((size_t)(end - p) < whole.size() || memcmp(p, whole.data(), whole.size()) != 0)
                return false;
        }
        DecimalSt value;
        return ParseDecimal(cell, strnlen(cell, width), &value) && value == wanted;
    });
}

// Connects to the data source the header names (the ODBC library keeps one
// connection per source); the connection's slot, or a negative number.
static int ConnectHeaderSourceFnI(const DbsHeaderSt *header)
{
    std::string dsn = TextUpToNulFnS(header->szDataSource, sizeof header->szDataSource);
    std::string uid = TextUpToNulFnS(header->szUserId, sizeof header->szUserId);
    std::string pwd = TextUpToNulFnS(header->szPassword, sizeof header->szPassword);
    SetWaitCursorFnV(1);
    int slot = QvConnectOdbc(dsn.c_str(), uid.c_str(), pwd.c_str());
    SetWaitCursorFnV(0);
    SecureZeroMemory(&pwd[0], pwd.size());
    return slot;
}

int SourceIdentifierQuoteFnI(const DbsHeaderSt *header)
{
    if (!header || !header->szDataSource[0])
        return -1;
    int slot = ConnectHeaderSourceFnI(header);
    return slot < 0 ? -1 : QvGetIdentifierQuote(slot);
}

BOOL BuildPerKeyStatementFnBL(const DbsHeaderSt *header, const DbsFieldSt *fields,
                              const std::vector<PerKeyTermSt> &terms, char quote, std::string *sql,
                              std::vector<std::string> *values)
{
    // The column list fits in 1000 bytes; no name or list is ever cut.
    const size_t kColumnListMax = 1000;
    sql->clear();
    values->clear();
    if (!header || !fields || !header->wFieldCount || terms.empty())
        return FALSE;
    char name[2 * sizeof(DbsFieldSt::szSourceColumn) + 8];
    auto columnName = [&](int f) -> bool {
        std::string source = TextUpToNulFnS(fields[f].szSourceColumn, sizeof fields[f].szSourceColumn);
        return WriteSqlNameFnI(source.c_str(), SQL_NAME_COLUMN, quote, name, sizeof name) > 0;
    };
    std::string list;
    for (int f = 0; f < header->wFieldCount; f++) {
        if (!columnName(f))
            return FALSE;
        if (f)
            list += " , ";
        list += name;
    }
    if (list.size() > kColumnListMax)
        return FALSE;
    std::string table = TextUpToNulFnS(header->u.szTable, sizeof header->u.szTable);
    std::vector<char> quoted(2 * table.size() + 8);
    if (WriteSqlNameFnI(table.c_str(), SQL_NAME_TABLE, quote, quoted.data(), (WORD)quoted.size()) <= 0)
        return FALSE;
    // A key is taken only as the literal writer takes it (a plain number
    // for a numeric column, whole characters for any other). A number goes
    // in as that literal: digits read the same in every session and compare
    // as a number with a numeric column of any server. A text goes in as a
    // bound value (a marker in the statement), which nothing a session
    // reads in a literal (a backslash, once a session has been made anew)
    // can make part of the statement.
    std::string where;
    std::vector<std::string> bound;
    for (const PerKeyTermSt &t : terms) {
        if (t.field < 0 || t.field >= header->wFieldCount || t.value.empty() || !columnName(t.field))
            return FALSE;
        std::vector<char> literal(2 * t.value.size() + 8);
        BOOL numeric = (fields[t.field].wFlags & DBS_FF_NUMERIC) != 0;
        if (WriteSqlLiteralFnI(t.value.c_str(), numeric, literal.data(), (WORD)literal.size()) <= 0)
            return FALSE;
        where += (where.empty() ? " where " : " and ") + std::string(name) + " = " + (numeric ? literal.data() : "?");
        if (!numeric)
            bound.push_back(t.value);
    }
    *sql = "select " + list + " from " + quoted.data() + where;
    *values = bound;
    return TRUE;
}

int32_t RunPerKeyQueryFnI(HFILE file, DbsHeaderSt *header, const DbsFieldSt *fields, const std::string &sql,
                          const std::vector<std::string> &values, int32_t maxRows)
{
    if (file == HFILE_ERROR || !header || !fields || !header->wFieldCount || !header->szDataSource[0] ||
        sql.empty() || maxRows < 1)
        return -1;
    // The rows arrive as the fields one after the other in field order: a
    // copy laid out otherwise cannot take them.
    int64_t at = 0;
    for (int f = 0; f < header->wFieldCount; f++) {
        if (fields[f].lOffset != at || fields[f].lLength < 0)
            return -1;
        at += fields[f].lLength;
    }
    if (at != header->lRecordSize || at <= 0)
        return -1;
    const size_t recordSize = (size_t)at;

    TempFile temp;
    if (!GetTempFileNameFnPUB(temp.name)) {
        temp.name[0] = '\0';
        return -1;
    }
    int slot = ConnectHeaderSourceFnI(header);
    if (slot < 0)
        return -1;

    // The widths of the result's columns: one int32 per field.
    {
        HANDLE w = CreateFileA(temp.name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (w == INVALID_HANDLE_VALUE)
            return -1;
        bool ok = true;
        for (int f = 0; f < header->wFieldCount && ok; f++) {
            int32_t width = fields[f].lLength;
            ok = WriteWhole(w, &width, sizeof width);
        }
        CloseHandle(w);
        if (!ok)
            return -1;
    }
    std::vector<const char *> bound;
    for (const std::string &v : values)
        bound.push_back(v.c_str());
    if (QvExecSqlParams(slot, sql.c_str(), bound.data(), (int)bound.size(), temp.name, SQLOUT_RECORDS32) == -1) {
        ShowODBCErrorFnBL();
        return -1;
    }

    HANDLE in = CreateFileA(temp.name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return -1;
    int32_t count = 0;
    LARGE_INTEGER bytes = {};
    bool ok = ReadWhole(in, &count, sizeof count) && GetFileSizeEx(in, &bytes) && count > 0 &&
              (int64_t)count * (int64_t)recordSize + 4 <= bytes.QuadPart;
    int32_t rows = count < maxRows ? count : maxRows;
    const int64_t records = DbsRecordsAtFnLL(header);
    const int64_t total = DbsRowAtFnLL(header, rows);
    if (ok && total > 0x7FFFFFFF)
        ok = false;
    HANDLE out = HandleOf(file);
    KeptCopy kept;
    if (ok && !KeepCopy(out, records, &kept)) {
        CloseHandle(in);
        return -1;
    }
    if (ok) {
        // Whole rows only: the result was checked against its bytes first.
        std::vector<char> buffer(recordSize * (recordSize >= 65536 ? 1 : 65536 / recordSize));
        size_t perBlock = buffer.size() / recordSize;
        ok = SeekTo(out, records);
        for (int32_t done = 0; ok && done < rows;) {
            size_t n = (size_t)(rows - done) < perBlock ? (size_t)(rows - done) : perBlock;
            ok = ReadWhole(in, buffer.data(), (DWORD)(n * recordSize)) &&
                 WriteWhole(out, buffer.data(), (DWORD)(n * recordSize));
            done += (int32_t)n;
        }
    }
    CloseHandle(in);
    if (!ok) {
        if (kept.tail != INVALID_HANDLE_VALUE)
            PutCopyBack(out, records, kept);
        return -1;
    }
    const DbsHeaderSt was = *header;
    header->lRecordCount = rows;
    header->lFileSize = (int32_t)total;
    if (!SeekTo(out, 0) || !WriteWhole(out, header, sizeof *header) || !ChangeFileSizeFnB(out, (INT32)total)) {
        *header = was;
        PutCopyBack(out, records, kept);
        return -1;
    }
    return rows;
}

int32_t QueryOdbcRowFnI(HFILE file, const char *key, DbsHeaderSt *header, const DbsFieldSt *fields)
{
    if (!header || !fields || !key || !header->szDataSource[0] || !header->wFieldCount)
        return -1;
    // The key is the product-code column: a file without one has no
    // condition to query by and is refused.
    unsigned code = header->wProductCodeCol;
    if (code == 0 || code > header->wFieldCount)
        return -1;
    int quote = SourceIdentifierQuoteFnI(header);
    std::string sql;
    std::vector<std::string> values;
    if (quote < 0 || !BuildPerKeyStatementFnBL(header, fields, {{(int)code - 1, key}}, (char)quote, &sql, &values))
        return -1;
    return RunPerKeyQueryFnI(file, header, fields, sql, values, 1) > 0 ? 0 : -1;
}
