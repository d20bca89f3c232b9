// Key search in a record file, and the query per key that fills a copy of a
// table linked to a data source with the rows of the current keys.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "dbsfile.h"
#include "dbsscan.h"

// The first row of the file for which match(record, row) answers true,
// walked by the record-file scanner (dbsscan.h): -1 when none is, or when
// the header and field table do not pass the record-file test.
template <typename Match>
int32_t ScanDbsRecordsFnI(HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields, Match match)
{
    DbsScanSt scan;
    return scan.Open(file, header, fields) ? scan.WalkRecords(0, match) : -1;
}
// A cell of width bytes (its text ends at the first NUL) holds exactly the
// key of keyLen bytes.
inline bool CellEqualsFnB(const char *cell, size_t width, const char *key, size_t keyLen)
{
    return keyLen <= width && memcmp(cell, key, keyLen) == 0 && (keyLen == width || cell[keyLen] == '\0');
}

// Row (from 0) whose key column holds key, or -1. keyColumn is a column
// index, or 0xFFFF for the file's product-code column; a file without one
// takes the key as a row number from 1. Numeric columns compare as numbers,
// others as exact text. A file linked for queries per key is first filled
// from its data source by QueryOdbcRowFnI (keyColumn is not used then).
// The file position changes.
int32_t SearchDbsKeyFnI(HFILE file, const char *key, DbsHeaderSt *header, const DbsFieldSt *fields,
                        uint16_t keyColumn);

// Fetches the row whose product-code column holds key from the data source
// into the copy (opened for reading and writing): it becomes record 0 and
// the only one. 0, or -1 with the copy unchanged.
int32_t QueryOdbcRowFnI(HFILE file, const char *key, DbsHeaderSt *header, const DbsFieldSt *fields);

// One condition of a query per key: the field whose source column must
// equal the value.
struct PerKeyTermSt {
    int field;
    std::string value;
};
// The identifier quote of the header's data source (QvGetIdentifierQuote),
// connected to as the query connects to it: the character, 0 when the
// source takes no quoting, -1 when it cannot be connected.
int SourceIdentifierQuoteFnI(const DbsHeaderSt *header);
// The statement of a query per key: every field's source column in field
// order, from the header's table, where each term's column equals its
// value: a number written as it is for a numeric column, else a parameter
// marker (?) whose text is appended to *values, in marker order, to be
// bound. The names are the source's own (its table and column lists):
// always in its identifier quote (0: none). FALSE when a name or value
// cannot be written whole and safely (WriteSqlNameFnI, WriteSqlLiteralFnI).
BOOL BuildPerKeyStatementFnBL(const DbsHeaderSt *header, const DbsFieldSt *fields,
                              const std::vector<PerKeyTermSt> &terms, char quote, std::string *sql,
                              std::vector<std::string> *values);
// Runs the statement with the values bound to its markers on the header's
// data source and writes the result rows (at most maxRows) into the copy as
// its records, with its header and size. The number of rows written, or -1
// with the copy unchanged (no row, a connection or statement that fails,
// fields that do not follow each other in field order, a result whose rows
// do not fill its bytes).
int32_t RunPerKeyQueryFnI(HFILE file, DbsHeaderSt *header, const DbsFieldSt *fields, const std::string &sql,
                          const std::vector<std::string> &values, int32_t maxRows);
