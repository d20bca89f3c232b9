/* SQL text for statements built from column names and conditions that users
 * type: names quoted where SQL would misread them, conditions joined with
 * AND, the width suffix of list captions cut off. */
#pragma once
#include "api.h"

#define SQL_CONDITION_COUNT 10   /* entries of a condition list */
#define SQL_CONDITION_SIZE  128  /* bytes of one entry */

/* Encloses name in double quotes in place when SQL would misread it (a
 * reserved word, a blank, a quote or another character that is not part of
 * a plain name); returns the new length with the terminator, or 0 when the
 * name is left as it is. A name that needs quotes but cannot have them
 * within size bytes is emptied. */
TQLIB_API int WINAPI CheckSqlNameFnV(char *name, WORD size);
/* Joins the conditions of a list (SQL_CONDITION_COUNT entries of
 * SQL_CONDITION_SIZE bytes, ending at the first empty one) as "(a) and (b)"
 * into out, which receives at most size bytes with the terminator. */
TQLIB_API void WINAPI GetJointConditionSqlStringFnV(const char *conditions, char *out, WORD size);
/* Cuts a list caption such as "NAME [20B]" at the blank before '['; returns
 * the caption's length before the cut. */
TQLIB_API int WINAPI GetColumnNameFnV(char *caption);
