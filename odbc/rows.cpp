/* Statements and their result rows. Every column is bound as UTF-16 text of
 * the width the caller needs, so that one fetch brings a whole row. */
#include "internal.h"
#include <string.h>

long OdbcColumnWidth(SWORD sqlType, SQLULEN size)
{
    const SQLULEN limit = 0x7FFFFF00;
    long width = (long)(size > limit ? limit : size);
    switch (sqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return width + 7;
    case SQL_INTEGER:
    case SQL_SMALLINT:
        return width + 1;
    default:
        return width;
    }
}

bool OdbcIsNumericType(SWORD sqlType)
{
    return (sqlType >= SQL_NUMERIC && sqlType <= SQL_DOUBLE) || sqlType == SQL_TINYINT || sqlType == SQL_BIGINT;
}

OdbcStmt::~OdbcStmt()
{
    if (stmt_) SQLFreeStmt(stmt_, SQL_DROP);
}

bool OdbcStmt::Alloc(HDBC dbc)
{
    dbc_ = dbc;
    if (!OdbcOk(SQLAllocStmt(dbc, &stmt_))) {
        stmt_ = SQL_NULL_HSTMT;
        OdbcSetDriverError(g_Odbc.hEnv, dbc, SQL_NULL_HSTMT);
        return false;
    }
    return true;
}

bool OdbcStmt::BindValues(const OdbcValuesSt &values)
{
    const size_t n = values.count > 0 && values.value ? (size_t)values.count : 0;
    params_.assign(n, std::wstring());
    paramLen_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const char *v = values.value[i] ? values.value[i] : "";
        if (!SjisToWideExact(v, strlen(v), &params_[i])) {
            OdbcSetError(ODBC_TXT_PARAMETER, (int)(i + 1));
            return false;
        }
        const std::wstring &w = params_[i];
        paramLen_[i] = (SQLLEN)(w.size() * sizeof(WCHAR));
        /* A text of its own length (an empty one is a text of one character
         * to drivers that take no size of 0). */
        SQLULEN size = w.empty() ? 1 : w.size();
        if (!OdbcOk(SQLBindParameter(stmt_, (SQLUSMALLINT)(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, size, 0,
                                     (SQLPOINTER)w.c_str(), paramLen_[i], &paramLen_[i]))) {
            OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
            return false;
        }
    }
    return true;
}

bool OdbcStmt::Exec(HDBC dbc, const char *sql, const OdbcValuesSt &values)
{
    if (!Alloc(dbc)) return false;
    if (!BindValues(values)) return false;
    std::wstring w = SjisToWide(sql ? sql : "", sql ? strlen(sql) : 0);
    SQLRETURN rc = SQLExecDirectW(stmt_, (SQLWCHAR *)w.c_str(), SQL_NTS);
    if (OdbcOk(rc) || rc == SQL_NO_DATA) return true;
    OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
    return false;
}

bool OdbcStmt::Columns(std::vector<OdbcColumnSt> *cols)
{
    SQLSMALLINT count = 0;
    if (!OdbcOk(SQLNumResultCols(stmt_, &count))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
        return false;
    }
    cols->clear();
    for (int i = 1; i <= count; ++i) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!OdbcOk(SQLDescribeColW(stmt_, (SQLUSMALLINT)i, name, (SQLSMALLINT)(sizeof name / sizeof name[0]),
                                    &nameLen, &type, &size, &digits, &nullable))) {
            OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
            return false;
        }
        if (nameLen < 0) nameLen = 0;
        if (nameLen >= (SQLSMALLINT)(sizeof name / sizeof name[0])) nameLen = sizeof name / sizeof name[0] - 1;
        /* Some drivers count a name that is not ASCII in bytes of UTF-8
         * rather than in characters: the name ends at its terminator. */
        size_t chars = 0;
        while (chars < (size_t)nameLen && name[chars]) ++chars;
        OdbcColumnSt col;
        col.name = WideToSjis((const WCHAR *)name, chars);
        col.sqlType = type;
        col.size = size;
        cols->push_back(col);
    }
    /* Binding addresses must stay put: the table is sized once here. */
    bound_.clear();
    bound_.resize(cols->size());
    return true;
}

bool OdbcStmt::Bind(int column, size_t chars)
{
    BoundSt &b = bound_[column];
    b.chars = chars;
    b.buf.assign(chars + 1, 0);
    if (!OdbcOk(SQLBindCol(stmt_, (SQLUSMALLINT)(column + 1), SQL_C_WCHAR, b.buf.data(),
                           (SQLLEN)((chars + 1) * sizeof(WCHAR)), &b.ind))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
        return false;
    }
    return true;
}

int OdbcStmt::Next()
{
    SQLRETURN rc = SQLFetch(stmt_);
    if (rc == SQL_NO_DATA) return 0;
    if (OdbcOk(rc)) return 1;
    OdbcSetDriverError(g_Odbc.hEnv, dbc_, stmt_);
    return -1;
}

size_t OdbcStmt::Text(int column, char *out, size_t max)
{
    const BoundSt &b = bound_[column];
    if (b.ind == SQL_NULL_DATA || b.buf.empty()) return 0;
    /* A value longer than the buffer arrives cut, its full length (or no
     * length at all) in the indicator. */
    size_t n = b.chars;
    if (b.ind >= 0 && (size_t)b.ind / sizeof(WCHAR) < b.chars) {
        n = (size_t)b.ind / sizeof(WCHAR);
        /* Some drivers report a length short of the text they wrote (for
         * some Japanese values one character short) while the buffer holds
         * the whole text and its terminator: the text there runs to its
         * terminator. */
        size_t whole = n;
        while (whole < b.chars && b.buf[whole]) ++whole;
        if (whole < b.chars || !b.buf[b.chars]) n = whole;
    }
    return WideToSjisCut(b.buf.data(), n, out, max, scratch_);
}
