/* SQL text for statements built from column names and conditions that users
 * type: names quoted, conditions joined with AND, the width suffix of list
 * captions cut off. */
#pragma once
#include "api.h"
#include "sqlname.h"

#define SQL_CONDITION_COUNT 10   /* entries of a condition list */
#define SQL_CONDITION_SIZE  128  /* bytes of one entry */

/* Encloses name in double quotes in place when SQL would misread it (a
 * reserved word, a blank, a quote or another character that is not part of
 * a plain name); returns the new length with the terminator, or 0 when the
 * name is left as it is. A name that needs quotes but cannot have them
 * within size bytes is emptied. */
TQLIB_API int WINAPI CheckSqlNameFnV(char *name, WORD size);
/* Writes a name into out (size bytes with the terminator) as a statement of
 * a data source whose identifier quote is quote takes it (sqlname.h: the
 * kinds, SQL_NAME_COLUMN or SQL_NAME_TABLE and SQL_NAME_AS_NEEDED; quote 0
 * for a source that takes no quoting): in quote characters with inner ones
 * doubled (a table's owner and table each on its own), so that a server
 * keeps its case and never reads it as a keyword or a value, or bare where
 * the kind or the source asks for it. Returns the length written, or -1
 * with out empty when the name or a part of it is empty, holds a broken
 * double-byte character, would need quotes that the source does not take,
 * or does not fit whole: a name is never cut. */
TQLIB_API int WINAPI WriteSqlNameFnI(const char *name, WORD kind, char quote, char *out, WORD size);
/* Writes a value as a statement literal into out (size bytes with the
 * terminator): for a numeric column the value as it is, which must be a
 * plain decimal number (optional sign, digits, at most one decimal point);
 * for any other column the value in single quotes with inner single quotes
 * doubled. Returns the length written, or -1 with out empty when the number
 * is not plain, the text holds a broken double-byte character (at its end it
 * would swallow the closing quote) or a pair of bytes that is no character
 * of the code page (SqlTextIsShiftJis: the ODBC library refuses such a
 * value), or it does not fit whole. Double-byte
 * characters are told in code page 932, the code page the ODBC library
 * reads statements in, whatever the process's own code page is (as by
 * WriteSqlNameFnI and CheckSqlNameFnV). */
TQLIB_API int WINAPI WriteSqlLiteralFnI(const char *value, BOOL numeric, char *out, WORD size);
/* Joins the conditions of a list (SQL_CONDITION_COUNT entries of
 * SQL_CONDITION_SIZE bytes, ending at the first empty one) as "(a) and (b)"
 * into out, which receives at most size bytes with the terminator. When
 * the whole text does not fit, out is left empty: a list with conditions
 * that gives an empty text is refused, and its statement must fail. */
TQLIB_API void WINAPI GetJointConditionSqlStringFnV(const char *conditions, char *out, WORD size);
/* Cuts a list caption such as "NAME [20B]" at the blank before '['; returns
 * the caption's length before the cut. */
TQLIB_API int WINAPI GetColumnNameFnV(char *caption);
