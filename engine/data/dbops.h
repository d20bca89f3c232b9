// Small operations on record files that the row fill, the call-up, the
// external data, the input items and the look-up items share: translating
// a value through a look-up table, the format names of a row, searching and
// reading the open database, and the tests and names of linked files,
// batch files and table copies.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "dbsfile.h"
#include "qvprtdll.h"

#define DBOPS_FIELDS_MAX     250   // fields of a record file loaded whole
#define DBOPS_VALUE_MAX      1000  // bytes of a column value that searches read
#define DBOPS_FMT_NAMES      5     // format names of a row
#define DBOPS_FMT_NAME_SIZE  256
#define DBOPS_KEY_PRODUCT    0xFFFF  // column argument: the file's product-code column

// A record file open for an operation: handle, header and field table. The
// handle is closed when the object goes.
struct DbsOpenSt {
    HFILE file = HFILE_ERROR;
    DbsHeaderSt header = {};
    std::vector<DbsFieldSt> fields;
    DbsOpenSt() = default;
    DbsOpenSt(const DbsOpenSt &) = delete;
    DbsOpenSt &operator=(const DbsOpenSt &) = delete;
    ~DbsOpenSt() { Close(); }
    void Close();
};
// Opens a record file that must exist and loads its header and field table
// (at most DBOPS_FIELDS_MAX fields): for reading and writing when writable
// (never creating it), else for reading. The utility library reports what
// fails; FALSE then, with nothing open.
BOOL OpenDbsFnBL(const char *path, BOOL writable, DbsOpenSt *db);
// Opens a table that a look-up searches: table copies (IsStFileFnBL) and
// files linked for queries per key for reading and writing, since the key
// search rewrites them; any other file for reading.
BOOL OpenLookupDbsFnBL(const char *path, DbsOpenSt *db);

// The name ends exactly in ".st1", ".st2", ".st3" or ".st4" (a table copy).
BOOL IsStFileFnBL(const char *name);
// The name has at least 5 characters and ends in ".bth", any case, or ".bt%".
BOOL IsBthFileFnBL(const char *name);
// The open file names a data source, is linked for queries per key and has
// a column with a source column. The file position is kept.
BOOL IsOdbcDbsFnBL(HFILE file);
// Name of the temporary copy of an external-data table for slot 0 to 2
// (".st1" to ".st3") into out (MAX_PATH bytes).
void GetStTempNameFnV(int slot, const char *table, char *out);

// Reads column of row into out: the smaller of the field length and max
// bytes, terminated after them (also when the read fails). Bytes read.
uint32_t ReadDbsFieldFnUL(HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields, int32_t row,
                          uint16_t column, char *out, uint32_t max);
// Reads record row (from 0) whole into out (the record size); false when
// it cannot be read whole.
bool ReadDbsRecordFnB(HFILE file, const DbsHeaderSt *header, int32_t row, char *out);
// The text of a fixed-size field: its bytes up to the first NUL, at most room.
std::string TextUpToNulFnS(const char *bytes, size_t room);
// The value of a field as a text: its bytes up to the first NUL, at most max.
std::string FieldTextFn(const char *bytes, size_t length, size_t max = DBOPS_VALUE_MAX);

// The value of column name in the row of table whose key column holds key,
// into out (outSize bytes with the terminator). A blank key gives an empty
// out without opening anything.
BOOL LookupTableValueFnBL(const char *table, const char *column, const char *key, char *out, int outSize);

// The open database of the call-up, given by its parts: row search,
// column reads and the format names of a row.
struct OpenDbViewSt {
    HFILE file;
    const DbsHeaderSt *header;
    const DbsFieldSt *fields;
};
// Row by number (column DBOPS_KEY_PRODUCT) or by text prefix in column:
// mode 0 from row 0, 1 from start, 2 from the row after start. -1 when none.
int32_t SearchDataInFnI(const OpenDbViewSt &db, int32_t start, uint16_t column, const char *text, int mode);
// Format names of a row (at most DBOPS_FMT_NAMES) from row
// SelectedRowTable[group][0]; with a negative row or no names out only the
// column numbers. The number of names or column numbers stored.
int GetRowFmtNamesInFnI(const OpenDbViewSt &db, int row, char (*names)[DBOPS_FMT_NAME_SIZE], int *columns);
// The SelectedRowTable group of the format names: in special mode the
// highest-numbered labeller that is the active printer, else 0.
int FmtNameRowGroupFnI();

// The same on the engine's open database (opendb.h).
OpenDbViewSt EngineDbViewFn();
int32_t SearchDataFnI(int32_t start, uint16_t column, const char *text, int mode);
// A whole column of a row of the open database into out (the field's length
// and a terminator); ReadRowColumnExFnUL at most max bytes of it.
void ReadRowColumnFnV(int32_t row, uint16_t column, char *out);
uint32_t ReadRowColumnExFnUL(int32_t row, uint16_t column, char *out, uint32_t max);
int GetRowFmtNamesFnI(const DbsHeaderSt *header, const DbsFieldSt *fields, int row,
                      char (*names)[DBOPS_FMT_NAME_SIZE], int *columns);

// The front end's search record of VB_SearchData (qvprtdll.h).
static_assert(offsetof(SearchDataSt, lCurrentRow) == 4, "current row at 4");
static_assert(offsetof(SearchDataSt, pszText) == 16, "text pointer at 16");
