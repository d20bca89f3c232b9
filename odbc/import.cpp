/* Record files from a data source: built from a table (import) and rebuilt
 * from the link data that such a file carries in its header (refresh). Both
 * write a temporary file that replaces the output only when it is complete,
 * so that a failure leaves the earlier file as it was. */
#include "internal.h"
#include "dbsvalid.h"
#include <new>
#include <string.h>

static const int64_t kMaxFileSize = 0x7FFFFFFF;

static bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

/* Appends the column list of an import to out: each name between commas
 * without its surrounding blanks, as an identifier of the slot's source; *
 * alone selects every column. false with the parameter's error text when a
 * name cannot be written there. */
static bool AppendImportColumns(std::string *sql, int slot, const char *list)
{
    size_t len = strlen(list);
    size_t b = 0, e = len;
    while (b < e && IsBlank(list[b])) ++b;
    while (e > b && IsBlank(list[e - 1])) --e;
    if (e - b == 1 && list[b] == '*') {
        *sql += '*';
        return true;
    }
    size_t start = 0;
    for (;;) {
        const char *comma = strchr(list + start, ',');
        size_t end = comma ? (size_t)(comma - list) : len;
        size_t nb = start, ne = end;
        while (nb < ne && IsBlank(list[nb])) ++nb;
        while (ne > nb && IsBlank(list[ne - 1])) --ne;
        if (start) *sql += ',';
        if (!OdbcAppendName(sql, slot, list + nb, ne - nb, SQL_NAME_COLUMN, 6)) return false;
        if (!comma) break;
        start = end + 1;
    }
    return true;
}

/* A text field of a header or field descriptor, which need not end with a
 * terminator when it fills its room. */
static std::string FieldText(const char *field, size_t room)
{
    return std::string(field, strnlen(field, room));
}

static void SetSjisField(char *dst, size_t room, const std::string &text)
{
    size_t n = SjisCutLength(text.data(), text.size(), room - 1);
    memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

int OdbcCmdImport(const OdbcParamsSt &p)
{
    const char *output = p.text[0], *dsn = p.text[1], *uid = p.text[2], *pwd = p.text[3];
    const char *table = p.text[4], *columns = p.text[5];
    DbsHeaderSt header;
    memset(&header, 0, sizeof header);
    /* The link data must fit the header, or the file could not be refreshed. */
    if (strlen(dsn) >= sizeof header.szDataSource || strlen(uid) >= sizeof header.szUserId ||
        strlen(pwd) >= sizeof header.szPassword) {
        OdbcSetError("%s", ODBC_TXT_TOO_LONG);
        return -1;
    }
    OdbcReplacingFile out;
    if (!out.Create(output)) return -1;
    int slot = OdbcConnect(dsn, uid, pwd);
    if (slot < 0) return -1;

    std::string sql = "Select ";
    if (!AppendImportColumns(&sql, slot, columns)) return -1;
    sql += " From ";
    if (!OdbcAppendName(&sql, slot, table, strlen(table), SQL_NAME_TABLE, 5)) return -1;
    OdbcStmt st;
    std::vector<OdbcColumnSt> cols;
    if (!st.Exec(g_Odbc.conn[slot].hDbc, sql) || !st.Columns(&cols)) return -1;

    static const char zeros[DBS_HEADER_SIZE] = {0};
    out.Write(zeros, sizeof zeros);

    size_t n = cols.size() < ODBC_IMPORT_MAX_COLUMNS ? cols.size() : ODBC_IMPORT_MAX_COLUMNS;
    std::vector<DbsFieldSt> fields;
    std::vector<char> record;
    int32_t recordSize = 0;
    try {
        fields.resize(n);
        for (size_t i = 0; i < n; ++i) {
            DbsFieldSt &f = fields[i];
            memset(&f, 0, sizeof f);
            long width = OdbcColumnWidth(cols[i].sqlType, cols[i].size);
            f.wKind = DBS_FK_DATA;
            f.wFlags = OdbcIsNumericType(cols[i].sqlType) ? DBS_FF_NUMERIC : 0;
            f.lLength = width < 0 ? 0 : width > ODBC_IMPORT_MAX_WIDTH ? ODBC_IMPORT_MAX_WIDTH : (int32_t)width;
            f.lOffset = recordSize;
            SetSjisField(f.szName, ODBC_DBS_NAME_MAX + 1, cols[i].name);
            SetSjisField(f.szSourceColumn, ODBC_DBS_NAME_MAX + 1, cols[i].name);
            recordSize += f.lLength;
        }
        record.resize((size_t)recordSize + 1);
    } catch (const std::bad_alloc &) {
        OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
        return -1;
    }
    if (n) out.Write(fields.data(), n * sizeof(DbsFieldSt));
    for (size_t i = 0; i < n; ++i)
        if (!st.Bind((int)i, (size_t)fields[i].lLength)) return -1;

    const int64_t base = DbsFieldAtFnLL((unsigned)n);
    int32_t rows = 0;
    for (;;) {
        int r = st.Next();
        if (r < 0) return -1;
        if (r == 0) break;
        /* A row of columns without a width would be a record of no bytes,
         * which no record file can hold. */
        if (recordSize == 0 || base + ((int64_t)rows + 1) * recordSize > kMaxFileSize) {
            OdbcSetError(ODBC_TXT_FILE_WRITE, output);
            return -1;
        }
        memset(record.data(), 0, (size_t)recordSize);
        for (size_t i = 0; i < n; ++i)
            st.Text((int)i, record.data() + fields[i].lOffset, (size_t)fields[i].lLength);
        out.Write(record.data(), (size_t)recordSize);
        ++rows;
    }

    if (n) {
        header.cSign = DBS_SIGN_CHAR;
        header.cVersion = DBS_SIGN;
        header.lFileSize = (int32_t)(base + (int64_t)rows * recordSize);
        header.lRecordSize = recordSize;
        header.lRecordCount = rows;
        header.wFieldCount = (uint16_t)n;
        strcpy(header.szDataSource, dsn);
        strcpy(header.szUserId, uid);
        strcpy(header.szPassword, pwd);
        strcpy(header.u.szTable, table);
        out.WriteAt(0, &header, sizeof header);
        SecureZeroMemory(header.szPassword, sizeof header.szPassword);
    }
    return out.Commit() ? 0 : -1;
}

/* Reads and checks the header and field table of a linked record file:
 * nothing is sized from a header that the record-file test (dbsvalid.h,
 * with the file's own size) does not pass, whose fields do not lie inside
 * its record. */
static bool ReadLinkedFile(const char *path, DbsHeaderSt *h, std::vector<DbsFieldSt> *fields)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) {
        OdbcSetError(ODBC_TXT_FILE_OPEN, path);
        return false;
    }
    const char *problem = NULL;
    DWORD got = 0;
    LARGE_INTEGER size;
    if (!ReadFile(f, h, sizeof *h, &got, NULL) || got != sizeof *h) {
        problem = ODBC_TXT_STRUCTURE;
    } else if (h->cVersion == '1' || h->cVersion == '2') {
        problem = ODBC_TXT_OLD_VERSION;
    } else if (h->cSign != DBS_SIGN_CHAR || h->cVersion != DBS_SIGN || !GetFileSizeEx(f, &size) ||
               !DbsHeaderIsSoundFnB(h, size.QuadPart)) {
        problem = ODBC_TXT_STRUCTURE;
    } else {
        try {
            fields->resize(h->wFieldCount);
        } catch (const std::bad_alloc &) {
            problem = ODBC_TXT_NO_MEMORY;
        }
        DWORD want = (DWORD)h->wFieldCount * DBS_FIELD_SIZE;
        if (!problem && want && (!ReadFile(f, fields->data(), want, &got, NULL) || got != want))
            problem = ODBC_TXT_STRUCTURE;
        if (!problem && !DbsFieldsAreSoundFnB(h, fields->data())) problem = ODBC_TXT_STRUCTURE;
    }
    CloseHandle(f);
    if (problem) OdbcSetError("%s", problem);
    return !problem;
}

int OdbcCmdRefresh(const OdbcParamsSt &p, const char *sql)
{
    const char *output = p.text[0], *source = p.text[1];
    DbsHeaderSt h;
    std::vector<DbsFieldSt> fields;
    if (!ReadLinkedFile(source, &h, &fields)) return -1;

    /* The fields that have a source column take the result's columns in
     * field order; the others stay empty. */
    std::vector<size_t> linked;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].szSourceColumn[0]) linked.push_back(i);
    if ((!sql || !*sql) && !fields.empty() && linked.empty()) {
        OdbcSetError("%s", ODBC_TXT_STRUCTURE);
        return -1;
    }
    OdbcReplacingFile out;
    if (!out.Create(output)) return -1;
    std::string pwd = FieldText(h.szPassword, sizeof h.szPassword);
    int slot = OdbcConnect(FieldText(h.szDataSource, sizeof h.szDataSource).c_str(),
                           FieldText(h.szUserId, sizeof h.szUserId).c_str(), pwd.c_str());
    SecureZeroMemory(&pwd[0], pwd.size());
    if (slot < 0) return -1;

    /* The statement of the link, in the quotes of the source just
     * connected: the table as the import stored it, the columns as the
     * source listed them. */
    std::string statement;
    if (sql && *sql) {
        statement = sql;
    } else if (!fields.empty()) {
        statement = "Select ";
        for (size_t k = 0; k < linked.size(); ++k) {
            const char *name = fields[linked[k]].szSourceColumn;
            if (k) statement += ',';
            if (!OdbcAppendName(&statement, slot, name, strnlen(name, ODBC_DBS_NAME_MAX), SQL_NAME_COLUMN, 2))
                return -1;
        }
        statement += " From ";
        std::string table = FieldText(h.u.szTable, sizeof h.u.szTable);
        if (!OdbcAppendName(&statement, slot, table.data(), table.size(), SQL_NAME_TABLE, 2)) return -1;
    }

    const size_t fieldCount = fields.size();
    const int64_t base = DbsFieldAtFnLL((unsigned)fieldCount);
    int32_t rows = 0;
    if (fieldCount) {
        OdbcStmt st;
        std::vector<OdbcColumnSt> cols;
        if (!st.Exec(g_Odbc.conn[slot].hDbc, statement) || !st.Columns(&cols)) return -1;
        size_t taken = cols.size() < linked.size() ? cols.size() : linked.size();
        for (size_t k = 0; k < taken; ++k) {
            size_t len = (size_t)fields[linked[k]].lLength;
            if (!st.Bind((int)k, len < ODBC_REFRESH_MAX_FETCH ? len : ODBC_REFRESH_MAX_FETCH)) return -1;
        }
        std::vector<char> record;
        try {
            record.resize((size_t)h.lRecordSize + 1);
        } catch (const std::bad_alloc &) {
            OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
            return -1;
        }
        out.Write(&h, sizeof h);
        out.Write(fields.data(), fieldCount * sizeof(DbsFieldSt));
        for (;;) {
            int r = st.Next();
            if (r < 0) return -1;
            if (r == 0) break;
            /* Fields in records of no bytes: a row would be a record of no
             * bytes, which no record file can hold. */
            if (h.lRecordSize == 0 || base + ((int64_t)rows + 1) * h.lRecordSize > kMaxFileSize) {
                OdbcSetError(ODBC_TXT_FILE_WRITE, output);
                return -1;
            }
            memset(record.data(), 0, (size_t)h.lRecordSize);
            for (size_t k = 0; k < taken; ++k) {
                const DbsFieldSt &f = fields[linked[k]];
                st.Text((int)k, record.data() + f.lOffset, (size_t)f.lLength);
            }
            out.Write(record.data(), (size_t)h.lRecordSize);
            ++rows;
        }
    }
    h.lRecordCount = rows;
    h.lFileSize = (int32_t)(base + (int64_t)rows * h.lRecordSize);
    if (fieldCount)
        out.WriteAt(0, &h, sizeof h);
    else
        out.Write(&h, sizeof h);
    return out.Commit() ? 0 : -1;
}
