/* The process-wide state of the library: the environment, the five numbered
 * connections and the last-error text, and the exports that manage them. */
#include "internal.h"
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

OdbcStateSt g_Odbc;

void OdbcSetError(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SjisCopy(g_Odbc.szError, sizeof g_Odbc.szError, text);
}

void OdbcSetDriverError(HENV env, HDBC dbc, HSTMT stmt)
{
    SQLWCHAR state[6];
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLErrorW(env, dbc, stmt, state, &native, message,
                             (SQLSMALLINT)(sizeof message / sizeof message[0]), &length);
    if (!OdbcOk(rc) || length <= 0) {
        OdbcSetError("%s", ODBC_TXT_DRIVER_FAILED);
        return;
    }
    if (length >= (SQLSMALLINT)(sizeof message / sizeof message[0]))
        length = (SQLSMALLINT)(sizeof message / sizeof message[0] - 1);
    /* Converted in place, two bytes at most a character: the text of a
     * failure is had on the ways out that free handles, where a failed
     * allocation would leave them behind. */
    char text[2 * sizeof message / sizeof message[0] + 1];
    int n = WideCharToMultiByte(ODBC_CODE_PAGE, 0, (const WCHAR *)message, length, text, (int)sizeof text - 1,
                                NULL, NULL);
    text[n > 0 ? n : 0] = '\0';
    SjisCopy(g_Odbc.szError, sizeof g_Odbc.szError, text);
}

static bool AnySlotConnected()
{
    for (const OdbcConnSt &c : g_Odbc.conn)
        if (c.hDbc) return true;
    return false;
}

static void FreeEnvironmentWhenUnused()
{
    if (g_Odbc.hEnv && !AnySlotConnected()) {
        SQLFreeEnv(g_Odbc.hEnv);
        g_Odbc.hEnv = SQL_NULL_HENV;
    }
}

/* The first slot without a connection, or -1 with its text. */
static int FreeSlot()
{
    for (int i = 0; i < ODBC_MAX_CONNECTIONS; ++i)
        if (!g_Odbc.conn[i].hDbc) return i;
    OdbcSetError("%s", ODBC_TXT_TOO_MANY);
    return -1;
}

/* A connection handle on the environment, allocated when there is none. */
static HDBC NewConnection()
{
    if (!g_Odbc.hEnv && !OdbcOk(SQLAllocEnv(&g_Odbc.hEnv))) {
        g_Odbc.hEnv = SQL_NULL_HENV;
        OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
        return SQL_NULL_HDBC;
    }
    HDBC dbc = SQL_NULL_HDBC;
    if (!OdbcOk(SQLAllocConnect(g_Odbc.hEnv, &dbc))) {
        OdbcSetDriverError(g_Odbc.hEnv, SQL_NULL_HDBC, SQL_NULL_HSTMT);
        FreeEnvironmentWhenUnused();
        return SQL_NULL_HDBC;
    }
    return dbc;
}

/* After a failed connect: the driver's text, the handle freed, and the
 * environment too when no slot is connected any more. */
static int ConnectFailed(HDBC dbc)
{
    OdbcSetDriverError(g_Odbc.hEnv, dbc, SQL_NULL_HSTMT);
    SQLFreeConnect(dbc);
    FreeEnvironmentWhenUnused();
    return -1;
}

/* A connection made whose session could not be set up as the suite's
 * statements need: closed, the set-up's error kept. */
static int SessionRefused(HDBC dbc)
{
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    FreeEnvironmentWhenUnused();
    return -1;
}

int OdbcConnect(const char *dsn, const char *uid, const char *pwd)
{
    if (!uid) uid = "";
    if (!pwd) pwd = "";
    if (!dsn || !*dsn) {
        OdbcSetError("%s", ODBC_TXT_NO_DSN);
        return -1;
    }
    OdbcConnSt *slots = g_Odbc.conn;
    if (strlen(dsn) >= sizeof slots[0].szDataSource || strlen(uid) >= sizeof slots[0].szUserId ||
        strlen(pwd) >= sizeof slots[0].szPassword) {
        OdbcSetError("%s", ODBC_TXT_TOO_LONG);
        return -1;
    }
    for (int i = 0; i < ODBC_MAX_CONNECTIONS; ++i) {
        if (slots[i].hDbc && !strcmp(slots[i].szDataSource, dsn) && !strcmp(slots[i].szUserId, uid) &&
            !strcmp(slots[i].szPassword, pwd))
            return i;
    }
    int slot = FreeSlot();
    if (slot < 0) return -1;
    /* The texts for the driver are made before the connection handle, the
     * user name before the slot is taken: a call that runs out of memory
     * leaves neither behind. */
    std::wstring wdsn = SjisToWide(dsn, strlen(dsn));
    std::wstring wuid = SjisToWide(uid, strlen(uid));
    std::wstring wpwd = SjisToWide(pwd, strlen(pwd));
    HDBC dbc = NewConnection();
    if (!dbc) return -1;

    SQLRETURN rc = SQLConnectW(dbc, (SQLWCHAR *)wdsn.c_str(), SQL_NTS, (SQLWCHAR *)wuid.c_str(), SQL_NTS,
                               (SQLWCHAR *)wpwd.c_str(), SQL_NTS);
    SecureZeroMemory(&wpwd[0], wpwd.size() * sizeof(wchar_t));
    if (!OdbcOk(rc)) return ConnectFailed(dbc);
    if (!OdbcStandardLiterals(dbc)) return SessionRefused(dbc);
    std::string userName;
    SQLWCHAR user[64] = {0};
    SQLSMALLINT len = 0;
    if (OdbcOk(SQLGetInfoW(dbc, SQL_USER_NAME, user, sizeof user - sizeof user[0], &len))) {
        size_t chars = len > 0 ? (size_t)len / sizeof(SQLWCHAR) : 0;
        if (chars >= sizeof user / sizeof user[0]) chars = sizeof user / sizeof user[0] - 1;
        try {
            userName = WideToSjis((const WCHAR *)user, chars);
        } catch (...) {
            SessionRefused(dbc);
            throw;
        }
    }

    OdbcConnSt &c = slots[slot];
    memset(&c, 0, sizeof c);
    c.hDbc = dbc;
    SjisCopy(c.szDataSource, sizeof c.szDataSource, dsn);
    SjisCopy(c.szUserId, sizeof c.szUserId, uid);
    SjisCopy(c.szPassword, sizeof c.szPassword, pwd);
    c.cQuote = OdbcIdentifierQuote(dbc);
    c.bHexValues = OdbcIsMySqlFamily(dbc);
    SjisCopy(c.szUserName, sizeof c.szUserName, userName.c_str());
    return slot;
}

HDBC OdbcSlotConnection(int slot)
{
    if (slot < 0 || slot >= ODBC_MAX_CONNECTIONS || !g_Odbc.conn[slot].hDbc) {
        OdbcSetError("%s", ODBC_TXT_BAD_HANDLE);
        return SQL_NULL_HDBC;
    }
    return g_Odbc.conn[slot].hDbc;
}

ODBCLIB_API int WINAPI QvConnectOdbc(const char *dsn, const char *uid, const char *pwd)
try {
    return OdbcConnect(dsn, uid, pwd);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}

static int DriverConnect(HWND owner, const char *connectionString)
{
    int slot = FreeSlot();
    if (slot < 0) return -1;
    const char *cs = connectionString ? connectionString : "";
    /* Made before the connection handle, which a failure would leave. */
    std::wstring wcs = SjisToWide(cs, strlen(cs));
    HDBC dbc = NewConnection();
    if (!dbc) return -1;
    SQLWCHAR completed[1024];
    SQLSMALLINT len = 0;
    SQLRETURN rc = SQLDriverConnectW(dbc, owner, (SQLWCHAR *)wcs.c_str(), SQL_NTS, completed,
                                     (SQLSMALLINT)(sizeof completed / sizeof completed[0]), &len,
                                     SQL_DRIVER_COMPLETE);
    /* The completed string carries the password: it is not kept. */
    SecureZeroMemory(completed, sizeof completed);
    SecureZeroMemory(&wcs[0], wcs.size() * sizeof(wchar_t));
    if (!OdbcOk(rc)) return ConnectFailed(dbc);
    if (!OdbcStandardLiterals(dbc)) return SessionRefused(dbc);
    memset(&g_Odbc.conn[slot], 0, sizeof g_Odbc.conn[slot]);
    g_Odbc.conn[slot].hDbc = dbc;
    g_Odbc.conn[slot].cQuote = OdbcIdentifierQuote(dbc);
    g_Odbc.conn[slot].bHexValues = OdbcIsMySqlFamily(dbc);
    return slot;
}

ODBCLIB_API int WINAPI QvDriverConnectOdbc(HWND owner, const char *connectionString)
try {
    return DriverConnect(owner, connectionString);
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}

ODBCLIB_API int WINAPI QvGetIdentifierQuote(int slot)
try {
    if (!OdbcSlotConnection(slot)) return -1;
    return (unsigned char)g_Odbc.conn[slot].cQuote;
} catch (...) {
    OdbcTellFailure();
    return ExportFailed(-1);
}

ODBCLIB_API char *WINAPI QvGetOdbcError(char *buf)
try {
    if (!buf) return NULL;
    memcpy(buf, g_Odbc.szError, sizeof g_Odbc.szError);
    buf[ODBC_ERROR_TEXT_SIZE - 1] = '\0';
    g_Odbc.szError[0] = '\0';
    return buf;
} catch (...) {
    return ExportFailed<char *>(NULL);
}

ODBCLIB_API int WINAPI QvDisconnectOdbc(void)
try {
    for (OdbcConnSt &c : g_Odbc.conn) {
        if (c.hDbc) {
            SQLDisconnect(c.hDbc);
            SQLFreeConnect(c.hDbc);
        }
        SecureZeroMemory(&c, sizeof c);
    }
    SQLRETURN rc = SQL_SUCCESS;
    if (g_Odbc.hEnv) rc = SQLFreeEnv(g_Odbc.hEnv);
    g_Odbc.hEnv = SQL_NULL_HENV;
    return rc;
} catch (...) {
    return ExportFailed<int>(SQL_ERROR);
}

/* Connections are closed when a host unloads the library. When the whole
 * process ends, the driver manager may already be gone and nothing is
 * called: the system closes what is left. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
        QvDisconnectOdbc();
    }
    return TRUE;
}
