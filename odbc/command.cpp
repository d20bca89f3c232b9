/* ODBCMain: the command string, its parameters, and the commands that list
 * sources, tables and columns, test a connection and run a statement. */
#include "internal.h"
#include "scopeundo.h"
#include <stdio.h>
#include <string.h>

// One parameter set serves every call of ODBCMain; each command reads it only after ParseCommand
// has filled it anew.
static OdbcParamsSt s_params;

/* Reads the parameters of a command string, each between two double quotes.
 * Returns the command character, or 0 with the internal-error text when a
 * parameter is too long, unterminated, or one too many. */
static int ParseCommand(const char *text, OdbcParamsSt *p, bool *bad)
{
    *bad = false;
    p->count = 0;
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    // The first non-blank character is the command, and the character after it is passed over
    // whatever it is; from there only quoted texts count, so for 3 "a.dbs" "dsn" "" "" "T" "*" the
    // command is '3' and six parameters are read, the empty ones included.
    int command = (unsigned char)*text;
    if (*text) ++text;
    for (;;) {
        const char *open = strchr(text, '"');
        if (!open) break;
        const char *close = strchr(open + 1, '"');
        // A text between quotes may be empty; with ODBC_PARAM_SIZE 1024 the longest accepted is
        // 1023 bytes, leaving room for the terminator written below.
        size_t len = close ? (size_t)(close - open - 1) : 0;
        if (!close || len >= ODBC_PARAM_SIZE || p->count == ODBC_PARAM_COUNT) {
            OdbcSetError("%s", ODBC_TXT_INTERNAL);
            *bad = true;
            return command;
        }
        memcpy(p->text[p->count], open + 1, len);
        p->text[p->count][len] = '\0';
        ++p->count;
        text = close + 1;
    }
    // Slots past the count are emptied, so that Param on a parameter not given yields an empty
    // text rather than one left by an earlier command.
    for (int i = p->count; i < ODBC_PARAM_COUNT; ++i) p->text[i][0] = '\0';
    return command;
}

/* Parameter n (1-based) of the current command. */
static const char *Param(const OdbcParamsSt &p, int n)
{
    return p.text[n - 1];
}

static bool NeedParams(const OdbcParamsSt &p, int needed)
{
    // Only the count of quoted texts is checked, so empty parameters satisfy it; the error text
    // carries the count needed.
    if (p.count >= needed) return true;
    OdbcSetError(ODBC_TXT_PARAMETER, needed);
    return false;
}

static int ConnectWithParams(const OdbcParamsSt &p)
{
    // Parameters 2, 3 and 4 are the data source, user and password; the result is the numbered
    // connection, or below 0 when none was had.
    return OdbcConnect(Param(p, 2), Param(p, 3), Param(p, 4));
}

int OdbcCmdListSources(const OdbcParamsSt &p)
{
    OdbcFile out;
    if (!out.Create(Param(p, 1))) return -1;
    /* Without a connection the listing takes an environment of its own,
     * given back however the listing ends (a line that cannot be had
     * included). */
    HENV own = SQL_NULL_HENV;
    // The undo frees only an environment this function allocated; the shared one in g_Odbc.hEnv
    // stays untouched.
    ScopeUndo ownGivenBack([&own] {
        if (own) SQLFreeEnv(own);
    });
    HENV env = g_Odbc.hEnv;
    if (!env) {
        if (!OdbcOk(SQLAllocEnv(&own))) {
            // A failed allocation may leave the handle unset, so it is cleared to keep the undo
            // from freeing it.
            own = SQL_NULL_HENV;
            OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
            return -1;
        }
        env = own;
    }
    int result = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[SQL_MAX_DSN_LENGTH + 64];
        SQLWCHAR description[512];
        SQLSMALLINT nameLen = 0, descriptionLen = 0;
        SQLRETURN rc = SQLDataSourcesW(env, direction, name, (SQLSMALLINT)(sizeof name / sizeof name[0]), &nameLen,
                                       description, (SQLSMALLINT)(sizeof description / sizeof description[0]),
                                       &descriptionLen);
        // The first call starts the listing and each later one continues it, until SQL_NO_DATA
        // ends the loop.
        direction = SQL_FETCH_NEXT;
        if (rc == SQL_NO_DATA) break;
        if (!OdbcOk(rc)) {
            OdbcSetDriverError(env, SQL_NULL_HDBC, SQL_NULL_HSTMT);
            result = -1;
            break;
        }
        // A negative length counts as none, and one that reached the buffer is cut to the
        // characters that fit before the terminator: a 600-character description in 512 characters
        // gives 511.
        auto chars = [](SQLSMALLINT len, size_t room) { return len < 0 ? 0 : (size_t)len < room ? (size_t)len : room - 1; };
        out.Write(WideToSjis((const WCHAR *)name, chars(nameLen, sizeof name / sizeof name[0])) + " [" +
                  WideToSjis((const WCHAR *)description, chars(descriptionLen, sizeof description / sizeof description[0])) +
                  "]\r\n");
    }
    // The file is finished even after a driver error, so the lines read so far stay written, and
    // the result is still -1.
    if (!out.Finish()) return -1;
    return result;
}

int OdbcCmdListTables(const OdbcParamsSt &p)
{
    OdbcFile out;
    if (!out.Create(Param(p, 1))) return -1;
    int slot = ConnectWithParams(p);
    if (slot < 0) return -1;
    HDBC dbc = g_Odbc.conn[slot].hDbc;

    SQLUINTEGER usage = 0;
    // A driver that cannot say how owners are used is taken to use none, and names go out without
    // an owner.
    if (!OdbcOk(SQLGetInfoW(dbc, SQL_OWNER_USAGE, &usage, sizeof usage, NULL))) usage = 0;
    const bool withOwner = (usage & SQL_OU_TABLE_DEFINITION) != 0;

    OdbcStmt st;
    std::vector<OdbcColumnSt> cols;
    static const WCHAR types[] = L"'TABLE','VIEW','SYSTEM TABLE'";
    if (!st.Alloc(dbc)) return -1;
    if (!OdbcOk(SQLTablesW(st.handle(), NULL, 0, NULL, 0, NULL, 0, (SQLWCHAR *)types, SQL_NTS))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc, st.handle());
        return -1;
    }
    // Positions counted from 0, as Bind and Text take them: the owner (schema) and table-name
    // columns of the SQLTables result.
    const int kOwner = 1, kName = 2;
    if (!st.Columns(&cols) || cols.size() <= (size_t)kName || !st.Bind(kOwner, 512) || !st.Bind(kName, 512))
        return -1;
    char owner[1024], name[1024];
    int count = 0;
    for (;;) {
        int r = st.Next();
        if (r < 0) return -1;
        if (r == 0) break;
        size_t ownerLen = st.Text(kOwner, owner, sizeof owner);
        size_t nameLen = st.Text(kName, name, sizeof name);
        /* A table without an owner is written alone, so that the line can
         * be given back as a table name. */
        if (withOwner && ownerLen) {
            out.Write(owner, ownerLen);
            out.Write(".", 1);
        }
        out.Write(name, nameLen);
        out.Write("\r\n", 2);
        ++count;
    }
    // The result is the count of names written.
    return out.Finish() ? count : -1;
}

int OdbcCmdListColumns(const OdbcParamsSt &p)
{
    OdbcFile out;
    if (!out.Create(Param(p, 1))) return -1;
    int slot = ConnectWithParams(p);
    if (slot < 0) return -1;
    // The query is run only for its column descriptions; no row is fetched.
    std::string sql = "Select * From ";
    if (!OdbcAppendName(&sql, slot, Param(p, 5), strlen(Param(p, 5)), SQL_NAME_TABLE, 5)) return -1;
    OdbcStmt st;
    std::vector<OdbcColumnSt> cols;
    if (!st.Exec(g_Odbc.conn[slot].hDbc, sql) || !st.Columns(&cols)) return -1;
    for (size_t i = 0; i < cols.size(); ++i) {
        SQLWCHAR typeName[256] = {0};
        SQLSMALLINT len = 0;
        SQLLEN unusedNumber = 0;
        std::string type;
        // The length is passed in bytes, one character short of the buffer so a terminator always
        // fits; the returned byte count is turned into characters and clamped below.
        if (OdbcOk(SQLColAttributesW(st.handle(), (SQLUSMALLINT)(i + 1), SQL_COLUMN_TYPE_NAME, typeName,
                                     sizeof typeName - sizeof typeName[0], &len, &unusedNumber)) &&
            len > 0) {
            size_t chars = (size_t)len / sizeof(SQLWCHAR);
            if (chars >= sizeof typeName / sizeof typeName[0]) chars = sizeof typeName / sizeof typeName[0] - 1;
            type = WideToSjis((const WCHAR *)typeName, chars);
        }
        char width[16];
        snprintf(width, sizeof width, "%ld", OdbcColumnWidth(cols[i].sqlType, cols[i].size));
        // Each line reads as name [widthB,type], for example CODE [10B,VARCHAR]; the type is left
        // empty when the driver gives none.
        out.Write(cols[i].name + " [" + width + "B," + type + "]\r\n");
    }
    return out.Finish() ? 0 : -1;
}

static int RunCommand(const char *commandString, const char *sql)
{
    OdbcParamsSt &p = s_params;
    bool bad = false;
    int command = ParseCommand(commandString, &p, &bad);
    if (bad) return -1;
    // A command string with no quoted parameter runs nothing and returns 0, even when its command
    // is unknown.
    if (p.count == 0) return 0;

    int result;
    switch (command) {
    case ODBC_CMD_LIST_SOURCES:
        result = NeedParams(p, 1) ? OdbcCmdListSources(p) : -1;
        break;
    case ODBC_CMD_LIST_TABLES:
        result = NeedParams(p, 4) ? OdbcCmdListTables(p) : -1;
        break;
    case ODBC_CMD_LIST_COLUMNS:
        result = NeedParams(p, 5) ? OdbcCmdListColumns(p) : -1;
        break;
    case ODBC_CMD_IMPORT:
        result = NeedParams(p, 6) ? OdbcCmdImport(p) : -1;
        break;
    case ODBC_CMD_REFRESH:
        result = NeedParams(p, 2) ? OdbcCmdRefresh(p, sql) : -1;
        break;
    case ODBC_CMD_TEST:
        // The test only connects with parameters 2 to 4 and returns 0 when a numbered connection
        // was had.
        result = NeedParams(p, 4) && ConnectWithParams(p) >= 0 ? 0 : -1;
        break;
    case ODBC_CMD_EXEC:
        if (p.count < 4) return -1;
        {
            int slot = ConnectWithParams(p);
            // The statement runs in its own transaction: committed on success, rolled back when it
            // fails.
            result = slot < 0 ? -1 : OdbcExecAndCommit(g_Odbc.conn[slot].hDbc, sql);
        }
        break;
    case ODBC_CMD_UPDATE:
        if (!NeedParams(p, 4)) return -1;
        {
            int slot = ConnectWithParams(p);
            result = slot < 0 ? -1 : OdbcExecAndCommit(g_Odbc.conn[slot].hDbc, sql);
        }
        break;
    default:
        return p.count;
    }
    return (short)result;
}

ODBCLIB_API int WINAPI ODBCMain(const char *commandString, const char *sql)
try {
    return RunCommand(commandString, sql);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}
