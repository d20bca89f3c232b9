/* Private to the ODBC access library: the process-wide state (environment,
 * connection slots, last-error text), Shift-JIS text helpers, result rows
 * read through bound columns, and the output files. */
#pragma once
#define ODBCLIB_BUILDING 1
#include "tqzoodbc.h"
#include "exportboundary.h"
#include "dbsfile.h"
#include "sqlname.h"
#include <sql.h>
#include <sqlext.h>
#include <stddef.h>
#include <stdint.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

/* Error texts of the library (the driver's own texts come on top). */
#define ODBC_TXT_PARAMETER     "QVODBC parameter <%d> error!"
#define ODBC_TXT_INTERNAL      "QVODBC internal error!"
#define ODBC_TXT_FILE_OPEN     "Cannot create or open file <%s>!"
#define ODBC_TXT_FILE_WRITE    "Cannot write file <%s>!"
#define ODBC_TXT_NO_MEMORY     "No enough memory!"
#define ODBC_TXT_OLD_VERSION   "Old file version, please convert it first!"
#define ODBC_TXT_STRUCTURE     "File structure error!"
#define ODBC_TXT_NO_DSN        "No data source name!"
#define ODBC_TXT_TOO_MANY      "Too many data sources are connected!"
#define ODBC_TXT_BAD_HANDLE    "The given handle is not exist!"
#define ODBC_TXT_OVERFLOW      "Buffer overflow!"
#define ODBC_TXT_TOO_LONG      "Data source name, user id or password is too long!"
#define ODBC_TXT_DRIVER_FAILED "ODBC driver reported a failure without a text!"

/* Limits of the record files built here and of the working tables. */
#define ODBC_IMPORT_MAX_COLUMNS 250   /* columns taken into a record file */
#define ODBC_IMPORT_MAX_WIDTH   1000  /* bytes of one imported column */
#define ODBC_REFRESH_MAX_FETCH  2047  /* characters fetched for one refreshed value */
#define ODBC_TEXT_MAX_WIDTH     999   /* bytes of one value in text output */
#define ODBC_RECORD_MAX_WIDTH   65535 /* a caller's column width in record output */
#define ODBC_TEXT_NAME_MAX      29    /* bytes of a column name in text output */
#define ODBC_DBS_NAME_MAX       31    /* bytes of a field name in a record file */

/* Shift-JIS is the code page of every text the library takes or gives. */
#define ODBC_CODE_PAGE 932

/* One numbered connection. The names are those the caller connected with;
 * a slot made from a connection string keeps them empty. */
struct OdbcConnSt {
    HDBC hDbc;               /* NULL: the slot is free */
    char szDataSource[32];
    char szUserId[20];
    char szUserName[20];     /* SQL_USER_NAME as the driver reports it */
    char szPassword[24];
    char cQuote;             /* the source's identifier quote, 0: none */
    bool bHexValues;         /* values go in as hex literals (OdbcInlineValues) */
};

/* Process-wide state. The library serves one operation at a time: callers
 * on several threads serialise their calls. */
struct OdbcStateSt {
    HENV hEnv;               /* allocated with the first connection */
    OdbcConnSt conn[ODBC_MAX_CONNECTIONS];
    char szError[ODBC_ERROR_TEXT_SIZE];
};
extern OdbcStateSt g_Odbc;

/* ---- errors (state.cpp) ---- */
void OdbcSetError(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Told in the handler of an export (exportboundary.h) that a C++ exception
 * ended: no exception leaves the library, whose callers are not C++ (and a
 * throw could not pass their frames anyway). A buffer that could not be had
 * (or that was asked too large for the process) fails the call as any
 * shortage of memory does, anything else as an internal error; the text is
 * set, and the export answers its failure. */
inline void OdbcTellFailure() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc &) {
        OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
    } catch (const std::length_error &) {
        OdbcSetError("%s", ODBC_TXT_NO_MEMORY);
    } catch (...) {
        OdbcSetError("%s", ODBC_TXT_INTERNAL);
    }
}
/* The first diagnostic of the handle given (statement, else connection,
 * else environment) becomes the last-error text. */
void OdbcSetDriverError(HENV env, HDBC dbc, HSTMT stmt);

/* ---- connections (state.cpp) ---- */
int OdbcConnect(const char *dsn, const char *uid, const char *pwd);
/* The connection of a slot, or NULL with "The given handle is not exist!". */
HDBC OdbcSlotConnection(int slot);
inline bool OdbcOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

/* Values of a statement's parameter markers (?), in marker order:
 * Shift-JIS texts, bound as parameters, so that no value is ever read as
 * part of the statement, whatever a session reads in a literal. */
struct OdbcValuesSt {
    const char *const *value = nullptr;
    int count = 0;
};

/* ---- Shift-JIS text (text.cpp) ---- */
bool SjisLeadByte(unsigned char b);
/* Length of at most max bytes of s (len bytes) that does not end inside a
 * double-byte character. */
size_t SjisCutLength(const char *s, size_t len, size_t max);
/* Copies s into dst (size bytes with the terminator), cut on a character
 * boundary; returns the length copied. */
size_t SjisCopy(char *dst, size_t size, const char *s);
std::wstring SjisToWide(const char *s, size_t len);
inline std::wstring SjisToWide(const std::string &s) { return SjisToWide(s.data(), s.size()); }
/* The same for a value that must arrive as it is: false when s holds a
 * byte sequence that is no character of the code page (a lead byte without
 * its second byte), which a conversion would replace. */
bool SjisToWideExact(const char *s, size_t len, std::wstring *w);
std::string WideToSjis(const WCHAR *w, size_t len);
/* Converts n UTF-16 units into out, at most max bytes, cut on a character
 * boundary; scratch is working memory the caller keeps. Returns the bytes. */
size_t WideToSjisCut(const WCHAR *w, size_t n, char *out, size_t max, std::vector<char> &scratch);
/* The identifier quote of a connection as its driver reports it: the
 * character, or 0 when the source takes no quoting. */
char OdbcIdentifierQuote(HDBC dbc);
/* On a source that reads a backslash in a text literal as an escape by
 * default (MySQL and MariaDB), turns that off for the connection's session:
 * the suite writes literals as standard SQL does (only ' doubled), and the
 * yen sign of Shift-JIS is a backslash on the way to the driver. false,
 * with the driver's error set, when such a source would not turn it off:
 * its literals could be ended early by a backslash, so it is not used. */
bool OdbcStandardLiterals(HDBC dbc);
/* A MySQL or MariaDB server, by the name its driver reports. */
bool OdbcIsMySqlFamily(HDBC dbc);
/* The statement with each parameter marker (a ? outside quoted names and
 * literals) replaced by its value written as a text literal that every
 * session of a MySQL or MariaDB server reads alike, whatever its SQL mode:
 * the value's UTF-8 bytes in hex, introduced as utf8mb4 (_utf8mb4 X'...'),
 * which holds no quote or backslash of its own and converts to the
 * character set of the column it meets. The drivers of those servers take
 * bound text apart wrongly (a character whose UTF-16 code ends in D8 to DB,
 * such as ヘ, ベ, ホ, is taken for half of a pair, and the value gains the
 * unit after it). false with the parameter-error text (its number from 1)
 * when a value is no Shift-JIS text or the markers do not match the values
 * in number (0 for the count). */
bool OdbcInlineValues(const char *sql, const OdbcValuesSt &values, std::string *out);
/* Appends a name of the kind given (sqlname.h) as the source of the slot
 * quotes it; false with the parameter-error text for parameter param when it
 * cannot be written safely there. */
bool OdbcAppendName(std::string *out, int slot, const char *name, size_t len, WORD kind, int param);

/* ---- statements and their rows (rows.cpp) ---- */
struct OdbcColumnSt {
    std::string name;        /* Shift-JIS */
    SWORD       sqlType;
    SQLULEN     size;        /* the driver's column size */
};

/* Width of a column in bytes: the driver's column size with room for sign,
 * point and exponent of the numeric types. */
long OdbcColumnWidth(SWORD sqlType, SQLULEN size);
bool OdbcIsNumericType(SWORD sqlType);


/* One statement handle, freed with the object. */
class OdbcStmt {
public:
    OdbcStmt() = default;
    ~OdbcStmt();
    OdbcStmt(const OdbcStmt &) = delete;
    OdbcStmt &operator=(const OdbcStmt &) = delete;

    /* Allocates the handle and executes sql with the values bound to its
     * markers; on failure the driver's text (or for a value that is no
     * Shift-JIS text, the parameter-error text with its number from 1) is
     * set and false returned. */
    bool Exec(HDBC dbc, const char *sql, const OdbcValuesSt &values = OdbcValuesSt());
    bool Exec(HDBC dbc, const std::string &sql) { return Exec(dbc, sql.c_str()); }
    /* Allocates the handle only (catalog functions). */
    bool Alloc(HDBC dbc);
    HSTMT handle() const { return stmt_; }

    /* The result's columns; false with the driver's text set. */
    bool Columns(std::vector<OdbcColumnSt> *cols);

    /* Binds result column i (0-based) to receive up to chars characters. */
    bool Bind(int column, size_t chars);
    /* The next row: 1 a row, 0 no more rows, -1 a failure (text set). A
     * warning such as a truncated value still delivers its row. */
    int Next();
    bool IsNull(int column) const { return bound_[column].ind == SQL_NULL_DATA; }
    /* Value of a bound column as Shift-JIS, at most max bytes cut on a
     * character boundary; a NULL value gives 0 bytes. */
    size_t Text(int column, char *out, size_t max);

private:
    struct BoundSt {
        std::vector<WCHAR> buf;
        size_t chars = 0;
        SQLLEN ind = SQL_NULL_DATA;
    };
    bool BindValues(const OdbcValuesSt &values);

    HDBC dbc_ = SQL_NULL_HDBC;
    HSTMT stmt_ = SQL_NULL_HSTMT;
    std::vector<BoundSt> bound_;
    /* The bound values as UTF-16 and their lengths: they must stay put
     * until the statement has run. */
    std::vector<std::wstring> params_;
    std::vector<SQLLEN> paramLen_;
    std::vector<char> scratch_;
};

/* ---- output files (files.cpp) ---- */

/* A file written through one buffer. Write failures are remembered and
 * reported once at Finish. */
class OdbcFile {
public:
    OdbcFile() = default;
    ~OdbcFile() { Close(); }
    OdbcFile(const OdbcFile &) = delete;
    OdbcFile &operator=(const OdbcFile &) = delete;

    /* Creates or truncates path; false with the open-failure text set. */
    bool Create(const char *path);
    /* Opens an existing path for reading and writing. */
    bool OpenExisting(const char *path);
    /* Reads n bytes at offset (before anything is written). */
    bool ReadAt(uint32_t offset, void *data, size_t n);
    /* Writes what is buffered and goes on writing at offset. */
    void SeekTo(uint32_t offset);

    void Write(const void *data, size_t n);
    void Write(const std::string &s) { Write(s.data(), s.size()); }
    /* Writes n bytes at offset, then carries on at the end of what was
     * written before. */
    void WriteAt(uint32_t offset, const void *data, size_t n);
    /* Writes what is buffered and closes; false with the write-failure
     * text set when any write failed. */
    bool Finish();
    void Close();
    const std::string &path() const { return path_; }

protected:
    bool Open(const char *path, DWORD disposition);
    bool FlushBuffer();

    HANDLE h_ = INVALID_HANDLE_VALUE;
    std::string path_;       /* shown in error texts */
    std::vector<char> buf_;
    size_t used_ = 0;
    bool failed_ = false;
};

/* A file that replaces its target only when it is complete: it is written
 * as a temporary file beside the target and moved over it at Commit; an
 * object destroyed without Commit deletes the temporary file and leaves the
 * target as it was. */
class OdbcReplacingFile : public OdbcFile {
public:
    ~OdbcReplacingFile();
    bool Create(const char *target);
    bool Commit();

private:
    std::string target_;
    std::string temp_;
};

/* ---- commands (import.cpp, lists.cpp) ---- */
struct OdbcParamsSt {
    int  count;
    char text[ODBC_PARAM_COUNT][ODBC_PARAM_SIZE];
};
int OdbcCmdListSources(const OdbcParamsSt &p);
int OdbcCmdListTables(const OdbcParamsSt &p);
int OdbcCmdListColumns(const OdbcParamsSt &p);
int OdbcCmdImport(const OdbcParamsSt &p);
int OdbcCmdRefresh(const OdbcParamsSt &p, const char *sql);
/* Runs sql (with the values bound to its markers) on a connection: commits
 * on success, rolls back on failure. */
int OdbcExecAndCommit(HDBC dbc, const char *sql, const OdbcValuesSt &values = OdbcValuesSt());
