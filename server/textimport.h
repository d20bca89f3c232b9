/* Text import: tab- or comma-separated (or fixed-width) text files become
 * the records of a product database, a schedule or a preset file of the
 * same base name. The separator, quote and name-line choices come from
 * [System Data] TextForm; a new database takes its columns from the text.
 *
 * An import is whole or nothing: the new file is built beside the target
 * and replaces it only when every line was read and every record written;
 * after a failure the target is as it was and no temporary file is left. */
#pragma once
#include <windows.h>
#include "dbsfile.h"

#define TEXT_IMPORT_MAX_COLUMNS   100
#define TEXT_IMPORT_MAX_RECORDS   18000
#define TEXT_IMPORT_MAX_WIDTH     400    /* column width found in a text */
#define TEXT_IMPORT_NAME_MAX      30     /* bytes of a column name from a name line */
#define TEXT_IMPORT_FIND_LINE     4000   /* bytes of a line while columns are found */
#define TEXT_IMPORT_LOAD_LINE     40000  /* bytes of a line while records are read */
#define TEXT_IMPORT_LONG_FULL     116    /* a longer cut value of a full-width column is reported */
#define TEXT_IMPORT_LONG_OTHER    70     /* likewise for other columns */

#define ZS_MSG_VALUE_TOO_LONG     20129  /* a value was cut to its column; text: column, record */

/* Imports a text file into target (a database, schedule or preset file by
 * its extension). 1 on success, 0 on failure (the reason is in the main
 * log and the last error). */
int ImportTextToDatabase(const char *target, const char *textPath);

/* Loads the lines of a text file as records into recordFile. With an empty
 * field table and existing 0 the columns are found in the text first (and
 * written into hdr and fields). replace starts the record file anew; else
 * the records follow hdr->lRecordCount records already in it, with the
 * duplicate check on the key column. Returns the record count, 0 when
 * no line gave or replaced a record, -1 when the load stopped early (a malformed quoted
 * value, an unreadable text, no memory, a short write). */
long LoadTextRecordsFnSL(DbsHeaderSt *hdr, DbsFieldSt *fields, const char *textPath, int replace,
                         const char *recordFile, int existing);

/* Whether a record before the last one of recordFile holds key in the
 * field of index column (value compared without its trailing blanks):
 * 0 found (its index in *found), 1 not found or nothing to compare, -1 no
 * memory. */
int CheckKeyDuplicateFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields, const char *key,
                          const char *recordFile, int column, long *found, int replace);
/* 0 when two records of recordFile hold the same non-empty value in the
 * field of index column, 1 otherwise, -1 when the file cannot be read or
 * memory runs out. */
int FindDuplicateKeysFnBL(const DbsHeaderSt *hdr, const DbsFieldSt *fields, const char *recordFile,
                          int column, int replace);

/* The n-th (1-based) comma-separated field of line into out (as long as
 * the line): commas inside double quotes do not count; LFs are removed; a
 * field wrapped in double quotes loses them and its doubled quotes. Returns
 * the length, -1 when the line has no such field. */
short GetCsvFieldFnSW(const char *line, char *out, int n);
/* Copies text without any ch; returns the length. */
short RemoveCharFnSW(const char *text, char *out, int ch);
/* Occurrences of ch in the first length bytes of text, up to a NUL. */
long CountCharFnSL(const char *text, long length, int ch);
/* Copies text with each doubled double quote reduced to one; the length. */
short UnquoteCsvFnSW(const char *text, char *out);
