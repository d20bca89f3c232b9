/* Shift-JIS text: the library speaks UTF-16 with the driver manager, so that
 * every driver's text arrives the same way whatever it stores, and Shift-JIS
 * with its callers and in its files. */
#include "internal.h"
#include <string.h>
#include <wchar.h>

/* The lead bytes of code page 932, as IsDBCSLeadByteEx tells them: a rule
 * of constants, which nothing sets up when it is first asked. */
bool SjisLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

size_t SjisCutLength(const char *s, size_t len, size_t max)
{
    if (len <= max) {
        /* Whole text fits unless it ends in a lone lead byte, which is kept:
         * it is the caller's text as it was given. */
        return len;
    }
    size_t i = 0;
    while (i < len) {
        size_t step = (SjisLeadByte((unsigned char)s[i]) && i + 1 < len) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

size_t SjisCopy(char *dst, size_t size, const char *s)
{
    if (!size) return 0;
    size_t n = SjisCutLength(s, strlen(s), size - 1);
    memcpy(dst, s, n);
    dst[n] = '\0';
    return n;
}

std::wstring SjisToWide(const char *s, size_t len)
{
    std::wstring w;
    if (!len) return w;
    int n = MultiByteToWideChar(ODBC_CODE_PAGE, 0, s, (int)len, NULL, 0);
    if (n <= 0) return w;
    w.resize((size_t)n);
    MultiByteToWideChar(ODBC_CODE_PAGE, 0, s, (int)len, &w[0], n);
    return w;
}

bool SjisToWideExact(const char *s, size_t len, std::wstring *w)
{
    w->clear();
    /* Told by the test the statement writers refuse a value by (sqlname.h):
     * a value they write is never refused here. */
    if (!SqlTextIsShiftJis(s, len)) return false;
    *w = SjisToWide(s, len);
    return w->size() || !len;
}

std::string WideToSjis(const WCHAR *w, size_t len)
{
    std::string s;
    if (!len) return s;
    int n = WideCharToMultiByte(ODBC_CODE_PAGE, 0, w, (int)len, NULL, 0, NULL, NULL);
    if (n <= 0) return s;
    s.resize((size_t)n);
    WideCharToMultiByte(ODBC_CODE_PAGE, 0, w, (int)len, &s[0], n, NULL, NULL);
    return s;
}

size_t WideToSjisCut(const WCHAR *w, size_t n, char *out, size_t max, std::vector<char> &scratch)
{
    /* Most values are plain ASCII: copied without the code page. */
    size_t i = 0;
    size_t stop = n < max ? n : max;
    while (i < stop && w[i] < 0x80) {
        out[i] = (char)w[i];
        ++i;
    }
    if (i == n || i == max) return i;
    size_t rest = n - i;
    if (scratch.size() < rest * 2) scratch.resize(rest * 2);
    int m = WideCharToMultiByte(ODBC_CODE_PAGE, 0, w + i, (int)rest, scratch.data(), (int)(rest * 2), NULL, NULL);
    if (m <= 0) return i;
    size_t take = SjisCutLength(scratch.data(), (size_t)m, max - i);
    memcpy(out + i, scratch.data(), take);
    return i + take;
}

char OdbcIdentifierQuote(HDBC dbc)
{
    SQLWCHAR quote[8] = {0};
    SQLSMALLINT len = 0;
    /* A driver that cannot tell is taken to quote as standard SQL does. */
    if (!OdbcOk(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote - sizeof quote[0], &len)))
        return '"';
    /* A blank (or empty) answer: the source takes no quoting. */
    if (len <= 0 || quote[0] == 0 || quote[0] == L' ') return 0;
    return quote[0] < 0x80 ? (char)quote[0] : '"';
}

bool OdbcIsMySqlFamily(HDBC dbc)
{
    WCHAR name[64] = {0};
    SQLSMALLINT len = 0;
    if (!OdbcOk(SQLGetInfoW(dbc, SQL_DBMS_NAME, name, sizeof name - sizeof name[0], &len))) return false;
    /* Looked at in place: a connection made is set up before it is kept,
     * with nothing that could fail for want of memory. */
    for (WCHAR &ch : name)
        if (ch >= L'A' && ch <= L'Z') ch = (WCHAR)(ch - L'A' + L'a');
    return wcsstr(name, L"mysql") || wcsstr(name, L"mariadb");
}

bool OdbcInlineValues(const char *sql, const OdbcValuesSt &values, std::string *out)
{
    static const char kHex[] = "0123456789ABCDEF";
    const size_t count = values.count > 0 && values.value ? (size_t)values.count : 0;
    const size_t len = strlen(sql);
    out->clear();
    size_t used = 0;
    char quote = 0;
    for (size_t i = 0; i < len;) {
        const unsigned char c = (unsigned char)sql[i];
        if (SjisLeadByte(c) && i + 1 < len) {
            out->append(sql + i, 2);
            i += 2;
            continue;
        }
        if (quote) {
            if (c == (unsigned char)quote) {
                if (i + 1 < len && sql[i + 1] == quote) {
                    /* A doubled quote stays inside. */
                    out->append(sql + i, 2);
                    i += 2;
                    continue;
                }
                quote = 0;
            }
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = (char)c;
        } else if (c == '?') {
            if (used == count) {
                OdbcSetError(ODBC_TXT_PARAMETER, 0);
                return false;
            }
            const char *v = values.value[used] ? values.value[used] : "";
            std::wstring w;
            if (!SjisToWideExact(v, strlen(v), &w)) {
                OdbcSetError(ODBC_TXT_PARAMETER, (int)(used + 1));
                return false;
            }
            std::string utf8;
            if (!w.empty()) {
                int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), NULL, 0, NULL, NULL);
                utf8.resize(n > 0 ? (size_t)n : 0);
                if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), &utf8[0], n, NULL, NULL);
            }
            *out += "_utf8mb4 X'";
            for (unsigned char b : utf8) {
                *out += kHex[b >> 4];
                *out += kHex[b & 15];
            }
            *out += '\'';
            ++used;
            ++i;
            continue;
        }
        out->push_back((char)c);
        ++i;
    }
    if (used != count) {
        OdbcSetError(ODBC_TXT_PARAMETER, 0);
        return false;
    }
    return true;
}

bool OdbcStandardLiterals(HDBC dbc)
{
    if (!OdbcIsMySqlFamily(dbc)) return true;
    HSTMT st = SQL_NULL_HSTMT;
    if (!OdbcOk(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
        OdbcSetDriverError(g_Odbc.hEnv, dbc, SQL_NULL_HSTMT);
        return false;
    }
    static const WCHAR kSet[] =
        L"SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')";
    const bool set = OdbcOk(SQLExecDirectW(st, (SQLWCHAR *)kSet, SQL_NTS));
    if (!set) OdbcSetDriverError(g_Odbc.hEnv, dbc, st);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return set;
}

bool OdbcAppendName(std::string *out, int slot, const char *name, size_t len, WORD kind, int param)
{
    if (AppendSqlName(out, name, len, kind, g_Odbc.conn[slot].cQuote)) return true;
    OdbcSetError(ODBC_TXT_PARAMETER, param);
    return false;
}
