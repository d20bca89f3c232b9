/* SQL on a numbered connection: run as a command, or with its result
 * written to a text file or into fixed-width records; and the table list of
 * a connection. */
#include "internal.h"
#include <string.h>
#include "scopeundo.h"

int OdbcExecAndCommit(HDBC dbc, const char *sql, const OdbcValuesSt &values)
{
    {
        OdbcStmt st;
        if (!st.Exec(dbc, sql, values)) {
            /* The statement's own text stays the last error. */
            SQLTransact(g_Odbc.hEnv, dbc, SQL_ROLLBACK);
            return -1;
        }
    }
    if (!OdbcOk(SQLTransact(g_Odbc.hEnv, dbc, SQL_COMMIT))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc, SQL_NULL_HSTMT);
        return -1;
    }
    return 0;
}

/* Column widths that the caller wrote at the start of the file, one i16
 * (or i32) per result column. */
static bool ReadRecordWidths(OdbcFile &out, size_t columns, bool wide, std::vector<size_t> *widths)
{
    size_t each = wide ? 4 : 2;
    std::vector<unsigned char> raw(columns * each);
    if (columns && !out.ReadAt(0, raw.data(), raw.size())) return false;
    widths->resize(columns);
    for (size_t i = 0; i < columns; ++i) {
        const unsigned char *p = &raw[i * each];
        long w = wide ? (long)(int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24)
                      : (long)(int16_t)(uint16_t)(p[0] | p[1] << 8);
        if (w < 0 || w > ODBC_RECORD_MAX_WIDTH) return false;
        (*widths)[i] = (size_t)w;
    }
    return true;
}

/* A statement on a numbered connection, run as a command or with its rows
 * written to a file (QvExecSqlCommand), with the values of its markers when
 * given (QvExecSqlParams). */
static int ExecOnSlot(int slot, const char *sql, const OdbcValuesSt *given, const char *path, int mode)
{
    HDBC dbc = OdbcSlotConnection(slot);
    if (!dbc) return -1;
    if (!sql) sql = "";
    /* Given values are held to one a marker, each of them text, before
     * anything runs on any source: drivers differ on values left over or
     * missing (some ignore them, some bind NULL). They are bound to their
     * markers, except on a source whose drivers take bound text apart
     * wrongly: there they are written into the statement in a form that no
     * session setting reads otherwise. */
    OdbcValuesSt values;
    std::string inlined;
    if (given) {
        if (!OdbcInlineValues(sql, *given, &inlined)) return -1;
        if (g_Odbc.conn[slot].bHexValues)
            sql = inlined.c_str();
        else
            values = *given;
    }
    if (!path || !*path) return OdbcExecAndCommit(dbc, sql, values);

    const bool records = mode == SQLOUT_RECORDS || mode == SQLOUT_RECORDS32;
    OdbcFile out;
    if (records ? !out.OpenExisting(path) : !out.Create(path)) return -1;
    OdbcStmt st;
    std::vector<OdbcColumnSt> cols;
    if (!st.Exec(dbc, sql, values) || !st.Columns(&cols)) return -1;

    const size_t n = cols.size();
    std::vector<size_t> widths(n, 0);
    if (records) {
        if (!ReadRecordWidths(out, n, mode == SQLOUT_RECORDS32, &widths)) {
            OdbcSetError("%s", ODBC_TXT_STRUCTURE);
            return -1;
        }
    } else if (mode == SQLOUT_TEXT) {
        for (size_t i = 0; i < n; ++i) {
            long w = OdbcColumnWidth(cols[i].sqlType, cols[i].size);
            widths[i] = (size_t)(w < 0 ? 0 : w > ODBC_TEXT_MAX_WIDTH ? ODBC_TEXT_MAX_WIDTH : w);
        }
    }
    const bool writes = records || mode == SQLOUT_TEXT;
    size_t recordSize = 0;
    if (writes) {
        for (size_t i = 0; i < n; ++i) {
            if (!st.Bind((int)i, widths[i])) return -1;
            recordSize += widths[i];
        }
    }

    std::string line;
    std::vector<char> record(recordSize + 1);
    if (mode == SQLOUT_TEXT) {
        for (size_t i = 0; i < n; ++i) {
            if (i) line += '\t';
            line.append(cols[i].name, 0, SjisCutLength(cols[i].name.data(), cols[i].name.size(), ODBC_TEXT_NAME_MAX));
        }
        line += "\r\n";
        out.Write(line);
    } else if (records) {
        out.SeekTo(4);
    }

    int rows = 0;
    for (;;) {
        int r = st.Next();
        if (r < 0) return -1;
        if (r == 0) break;
        if (mode == SQLOUT_TEXT) {
            line.clear();
            for (size_t i = 0; i < n; ++i) {
                if (i) line += '\t';
                size_t at = line.size();
                line.resize(at + widths[i], ' ');
                st.Text((int)i, &line[at], widths[i]);
            }
            line += "\r\n";
            out.Write(line);
        } else if (records) {
            memset(record.data(), 0, recordSize);
            size_t at = 0;
            for (size_t i = 0; i < n; ++i) {
                st.Text((int)i, record.data() + at, widths[i]);
                at += widths[i];
            }
            out.Write(record.data(), recordSize);
        }
        ++rows;
    }
    if (records) {
        int32_t count = rows;
        out.WriteAt(0, &count, sizeof count);
    }
    return out.Finish() ? rows : -1;
}

ODBCLIB_API int WINAPI QvExecSqlCommand(int slot, const char *sql, const char *path, int mode, int unused)
try {
    (void)unused;
    return ExecOnSlot(slot, sql, nullptr, path, mode);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}

ODBCLIB_API int WINAPI QvExecSqlParams(int slot, const char *sql, const char *const *values, int count,
                                       const char *path, int mode)
try {
    OdbcValuesSt bound;
    bound.value = values;
    bound.count = count;
    return ExecOnSlot(slot, sql, &bound, path, mode);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}

static int TableList(int slot, char *pathOrBuffer, int mode, int bufferSize)
{
    HDBC dbc = OdbcSlotConnection(slot);
    if (!dbc) return -1;
    const bool toBuffer = mode == ODBC_TABLES_TO_BUFFER;
    size_t size = toBuffer && pathOrBuffer && bufferSize > 0 ? (size_t)bufferSize : 0;
    /* A listing into the caller's buffer that fails on the way leaves it
     * empty, however it fails: it holds names only once the listing has
     * ended (or the names that fit, when they overflow it). */
    bool ended = false;
    ScopeUndo emptied([&] {
        if (size && !ended) pathOrBuffer[0] = '\0';
    });
    OdbcFile out;
    if (!toBuffer && !out.Create(pathOrBuffer ? pathOrBuffer : "")) return -1;

    OdbcStmt st;
    std::vector<OdbcColumnSt> cols;
    static const WCHAR types[] = L"'TABLE','VIEW'";
    if (!st.Alloc(dbc)) return -1;
    if (!OdbcOk(SQLTablesW(st.handle(), NULL, 0, NULL, 0, NULL, 0, (SQLWCHAR *)types, SQL_NTS))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc, st.handle());
        return -1;
    }
    const int kName = 2; /* TABLE_NAME */
    if (!st.Columns(&cols) || cols.size() <= (size_t)kName || !st.Bind(kName, 512)) return -1;

    size_t pos = 0;
    if (size) pathOrBuffer[0] = '\0';
    char name[1024];
    int count = 0;
    for (;;) {
        int r = st.Next();
        if (r < 0) return -1;
        if (r == 0) break;
        size_t len = st.Text(kName, name, sizeof name);
        if (toBuffer) {
            /* Each name takes its separator: an LF, or the terminator after
             * the last one. */
            if (pos + len + 1 > size) {
                if (pos) pathOrBuffer[pos - 1] = '\0';
                ended = true;
                OdbcSetError("%s", ODBC_TXT_OVERFLOW);
                return -1;
            }
            memcpy(pathOrBuffer + pos, name, len);
            pathOrBuffer[pos + len] = '\n';
            pos += len + 1;
        } else if (mode == ODBC_TABLES_TO_FILE) {
            out.Write(name, len);
            out.Write("\r\n", 2);
        }
        ++count;
    }
    if (toBuffer) {
        if (pos) pathOrBuffer[pos - 1] = '\0';
        ended = true;
        return count;
    }
    return out.Finish() ? count : -1;
}

ODBCLIB_API int WINAPI QvGetTableList(int slot, char *pathOrBuffer, int mode, int bufferSize)
try {
    return TableList(slot, pathOrBuffer, mode, bufferSize);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}
