/* The ODBC access library (TqZoODBC.dll; the labeller side loads the same
 * library as QvZoODBC.dll): data-source, table and column listings, record
 * files built and refreshed from tables, SQL results written to files, and
 * numbered connections. Nothing here shows a message: a failure leaves a text
 * that the caller fetches with QvGetOdbcError. All text is Shift-JIS. */
#pragma once
#include <windows.h>

#ifdef __cplusplus
#define ODBCLIB_EXTERN_C extern "C"
#else
#define ODBCLIB_EXTERN_C
#endif
#if defined(ODBCLIB_BUILDING)
#define ODBCLIB_API ODBCLIB_EXTERN_C
#else
#define ODBCLIB_API ODBCLIB_EXTERN_C __declspec(dllimport)
#endif

#define ODBC_MAX_CONNECTIONS  5     /* numbered connections 0..4 */
#define ODBC_ERROR_TEXT_SIZE  256   /* buffer of QvGetOdbcError */
#define ODBC_PARAM_COUNT      9     /* parameters of a command string */
#define ODBC_PARAM_SIZE       1024  /* a parameter and its terminator */

/* Commands of ODBCMain: the first character of the command string. */
#define ODBC_CMD_LIST_SOURCES '0'   /* "1" out                               */
#define ODBC_CMD_LIST_TABLES  '1'   /* "1" out "2" dsn "3" uid "4" pwd       */
#define ODBC_CMD_LIST_COLUMNS '2'   /* ... "5" table                         */
#define ODBC_CMD_IMPORT       '3'   /* ... "5" table "6" columns or *        */
#define ODBC_CMD_REFRESH      '4'   /* "1" out "2" linked record file [sql]  */
#define ODBC_CMD_TEST         '5'   /* "1" - "2" dsn "3" uid "4" pwd         */
#define ODBC_CMD_EXEC         '6'   /* ... sql                               */
#define ODBC_CMD_UPDATE       '7'   /* ... "5" table, sql (an UPDATE)        */

/* Output modes of QvExecSqlCommand with a path. */
#define SQLOUT_TEXT      0  /* heading line, then one line of padded values per row */
#define SQLOUT_RECORDS   1  /* fixed-width records, i16 widths given in the file */
#define SQLOUT_RECORDS32 5  /* fixed-width records, i32 widths given in the file */

/* Modes of QvGetTableList. */
#define ODBC_TABLES_TO_FILE   0
#define ODBC_TABLES_TO_BUFFER 1

ODBCLIB_API int WINAPI ODBCMain(const char *commandString, const char *sql);
ODBCLIB_API int WINAPI QvConnectOdbc(const char *dsn, const char *uid, const char *pwd);
ODBCLIB_API int WINAPI QvDriverConnectOdbc(HWND owner, const char *connectionString);
ODBCLIB_API int WINAPI QvExecSqlCommand(int slot, const char *sql, const char *path, int mode, int unused);
/* QvExecSqlCommand for a statement with parameter markers (?, outside
 * quoted names and literals): the count Shift-JIS texts of values, one a
 * marker in marker order, are bound as parameters, so that no value can
 * end a literal early or change the statement, whatever the session reads
 * in a literal (a backslash, once a session has been made anew). On a
 * MySQL or MariaDB server, whose drivers take bound text apart wrongly,
 * each value is written in the marker's place as its UTF-8 bytes in hex
 * (_utf8mb4 X'...'), which every SQL mode reads alike. A value that is no
 * Shift-JIS text (a lead byte without its second byte) is refused with
 * "QVODBC parameter <n> error!", n its number from 1, before anything
 * runs; a count of values other than the count of markers (a ? outside
 * quotes) is refused so too, with n 0. */
ODBCLIB_API int WINAPI QvExecSqlParams(int slot, const char *sql, const char *const *values, int count,
                                       const char *path, int mode);
ODBCLIB_API int WINAPI QvGetTableList(int slot, char *pathOrBuffer, int mode, int bufferSize);
ODBCLIB_API char *WINAPI QvGetOdbcError(char *buf);
/* The identifier quote of the data source of a numbered connection, as its
 * driver reported it when it connected: the character that table and column
 * names are quoted with in statements for it (WriteSqlNameFnI), 0 when the
 * source takes no quoting, -1 when the slot has no connection. */
ODBCLIB_API int WINAPI QvGetIdentifierQuote(int slot);
ODBCLIB_API int WINAPI QvDisconnectOdbc(void);
