/* Names in SQL statements: the one writer of table, owner and column names
 * for every statement that the suite builds (the utility library's
 * WriteSqlNameFnI, the ODBC library's export, refresh and column listing).
 * Names are Shift-JIS; the bytes looked at are all below 0x80 and are only
 * taken as such outside double-byte characters.
 *
 * A name is quoted with the identifier quote of the data source it goes to,
 * as its driver reports it (SQL_IDENTIFIER_QUOTE_CHAR): a double quote for
 * most servers, a back-quote for some; none for a source that takes no
 * quoting, where a name is written bare and refused when SQL would misread
 * it bare. */
#pragma once
#include <windows.h>
#include <string.h>
#include <string>

/* Kinds of names. */
#define SQL_NAME_COLUMN    0x00 /* one name: a dot in it belongs to it */
#define SQL_NAME_TABLE     0x01 /* "owner.table": each side of the first dot on its own
                                   (typed: each part between dots) */
/* With either kind: a name typed by a person, whose case the source may
 * fold (a table created unquoted as items and typed as Items): quoted only
 * when SQL would misread it bare (SqlNameNeedsQuotes). Without it a name
 * is always quoted: it is the source's own spelling (its table and column
 * lists), whose case quoting keeps. */
#define SQL_NAME_AS_NEEDED 0x10

#define SQL_NAME_RESERVED_CHECK_MAX 100 /* longer names are no keyword */

/* The code page in which double-byte characters of statement text are
 * told: the one the ODBC library reads every statement in, whatever the
 * code page of the process. */
#define SQL_TEXT_CODE_PAGE 932

/* Whether the len bytes at s are text of code page 932 whole: each lead
 * byte with a second byte that together make a character the code page
 * defines (a second byte in range is not enough: 85 40 is no character).
 * The one test of a value's text, for the writers of statement literals
 * and for the ODBC library, which converts values by the same code page:
 * what one takes, the other takes too. */
inline bool SqlTextIsShiftJis(const char *s, size_t len)
{
    if (!len) return true;
    if (len > 0x7FFFFFFF) return false;
    return MultiByteToWideChar(SQL_TEXT_CODE_PAGE, MB_ERR_INVALID_CHARS, s, (int)len, NULL, 0) > 0;
}

/* Length of the character at s (at most left bytes): 2 for a double-byte
 * character, 1 for any other byte, 0 for a lead byte without its second
 * byte. */
inline size_t SqlNameCharLength(const char *s, size_t left)
{
    unsigned char c = (unsigned char)s[0];
    if (!IsDBCSLeadByteEx(SQL_TEXT_CODE_PAGE, c)) return 1;
    if (left < 2) return 0;
    unsigned char t = (unsigned char)s[1];
    return ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) ? 2 : 0;
}

/* Words that SQL reads as keywords when they stand alone as a name. */
inline bool SqlNameIsReservedWord(const char *name, size_t len)
{
    static const char *const kReservedWords[] = {
        "SELECT", "FROM", "WHERE",  "UPDATE", "INSERT", "DELETE",  "ORDER",  "ALTER",
        "CREATE", "DROP", "COUNT",  "BETWEEN", "IS",    "AND",     "OR",     "NOT",
        "BY",     "EXISTS", "GROUP", "OPTION", "OPEN",  "VALUES",  "NUMBER",
    };
    if (len > SQL_NAME_RESERVED_CHECK_MAX) return false;
    char upper[SQL_NAME_RESERVED_CHECK_MAX + 1];
    for (size_t i = 0; i < len; ++i) {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
    }
    upper[len] = '\0';
    for (const char *word : kReservedWords)
        if (!strcmp(upper, word)) return true;
    return false;
}

/* Whether SQL would misread the name written bare: a reserved word, or a
 * byte outside double-byte characters that is not a letter, a digit or '_'
 * (nor '.', where dotIsPlain: a whole "owner.table" as a person types it),
 * or a broken double-byte character. */
inline bool SqlNameNeedsQuotes(const char *name, size_t len, bool dotIsPlain)
{
    for (size_t i = 0; i < len;) {
        size_t n = SqlNameCharLength(name + i, len - i);
        if (n == 0) return true;
        unsigned char c = (unsigned char)name[i];
        if (n == 1 && c < 0x80 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                    c == '_' || (dotIsPlain && c == '.')))
            return true;
        i += n;
    }
    return SqlNameIsReservedWord(name, len);
}

/* Appends one part of a name (no dot taken apart): in quote characters with
 * inner quote characters doubled (a double-byte character is copied whole,
 * so that its second byte is never taken for a quote), or bare (see the
 * kinds). false for an empty part, a broken double-byte character (which no
 * quoting keeps from swallowing the byte after it), and a part that needs
 * quotes where the source takes none. */
inline bool AppendSqlNamePart(std::string *out, const char *name, size_t len, WORD kind, char quote)
{
    if (!len) return false;
    for (size_t i = 0; i < len;) {
        size_t n = SqlNameCharLength(name + i, len - i);
        if (!n) return false;
        i += n;
    }
    const bool needs = SqlNameNeedsQuotes(name, len, false);
    if (!quote || ((kind & SQL_NAME_AS_NEEDED) && !needs)) {
        if (needs) return false;
        out->append(name, len);
        return true;
    }
    *out += quote;
    for (size_t i = 0; i < len;) {
        size_t n = SqlNameCharLength(name + i, len - i);
        if (n == 1 && name[i] == quote) *out += quote;
        out->append(name + i, n);
        i += n;
    }
    *out += quote;
    return true;
}

/* Appends a name of the kind given (SQL_NAME_COLUMN or SQL_NAME_TABLE,
 * with SQL_NAME_AS_NEEDED or not) as a statement of a source with the
 * identifier quote given takes it (0: the source takes no quoting). false,
 * with out as it may have grown, when it cannot be written safely. */
inline bool AppendSqlName(std::string *out, const char *name, size_t len, WORD kind, char quote)
{
    /* A dot is never the second byte of a double-byte character. */
    const char *dot = (kind & SQL_NAME_TABLE) ? (const char *)memchr(name, '.', len) : nullptr;
    if (!dot) return AppendSqlNamePart(out, name, len, kind, quote);
    if (!(kind & SQL_NAME_AS_NEEDED)) {
        if (!AppendSqlNamePart(out, name, (size_t)(dot - name), kind, quote)) return false;
        *out += '.';
        return AppendSqlNamePart(out, dot + 1, len - (size_t)(dot + 1 - name), kind, quote);
    }
    /* A typed name is parted at every dot, as it was always read
     * (database.owner.table, or database..table without the owner). */
    for (size_t start = 0;;) {
        dot = (const char *)memchr(name + start, '.', len - start);
        const size_t end = dot ? (size_t)(dot - name) : len;
        const bool inner = start > 0 && dot;
        if (!(inner && end == start) && !AppendSqlNamePart(out, name + start, end - start, kind, quote))
            return false;
        if (!dot) return true;
        *out += '.';
        start = end + 1;
    }
}
