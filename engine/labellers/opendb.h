// The engine's one open database: the record file the front end browses,
// the call-up reads its rows from and the product-code read uses. One file
// at a time, with its header and field table; opening another closes the
// one before. Also the tests of whether a counter item may be typed in,
// which look at a slot database of their own.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dbsfile.h"
#include "macrec.h"

#define OPEN_DB_FIELDS_MAX 250      // fields the field table holds
#define DBS_FF_NO_COUNTER_INPUT 0x20 // a counter column not to be typed in

struct OpenDbSt {
    HFILE File;                          // HFILE_ERROR while closed
    DbsHeaderSt Header;
    DbsFieldSt Fields[OPEN_DB_FIELDS_MAX];
};
extern OpenDbSt g_OpenDb;

// Closes the open database, then opens path (LoadDbsInfoFnHF with mode, the
// field table with LoadDbsListFnV). A file of more than OPEN_DB_FIELDS_MAX
// fields is refused with a message. FALSE leaves the database closed.
BOOL OpenEngineDbFnBL(const char *path, WORD mode);
void CloseEngineDbFnV();
BOOL IsEngineDbOpenFnBL();
// Up to max bytes of field (from 0) of row (from 0) of the open database,
// not terminated: the bytes read, or -1 when the database is closed, the
// row or field lies outside the file or the read fails.
int32_t ReadEngineDbCellFnI(int32_t row, int field, void *out, uint32_t max);

// Whether counter item i of record may be offered for input.
BOOL CheckDbColumnFnBL(MacRecSt *record, int i);
// Whether the counter column of database slot (0 to 2) of record's format
// is closed to input: no database named, the file unreadable, no counter
// column, or the column marked DBS_FF_NO_COUNTER_INPUT.
BOOL IsSlotCounterLockedFnBL(const MacRecSt *record, int slot);

// The product-code column of the selected slot-0 row (row set n in special
// mode, else 0) of the first active labeller's slot-0 database, read into a
// zero-filled buffer when the column is no longer than size (one exactly as
// long stays unterminated). The bytes read, 0 when nothing was read. The
// open database is closed afterwards.
int GetProductCodeFnI(int n, char *buffer, int size);
