// External data of a labeller's database slots: tables of ODBC data sources
// exported into record files when a format opens, and record files linked to
// a data source, rebuilt from it by a join statement and filled in.
#pragma once
#include <windows.h>
#include <stdint.h>
#include "dbsfile.h"

#define EXTDATA_SLOTS      3
#define EXTDATA_SQL_SIZE   10240   // the statement buffer of a refresh
#define EXTDATA_TABLES_MAX 250     // distinct tables of one statement
#define EXTDATA_ID_SIZE    20      // user id and password of a slot text

// Prepares the three database slots of a labeller whose format is being
// opened: external-data slots exported and renamed to their files, linked
// files refreshed, the look-up databases and columns set up, the format's
// counters copied. 0, or 0xFFFF after a message. The mode changes nothing.
uint16_t LoadExtDataFnSW(int labeller, int mode);
// The labeller's format is closed: the columns it read from the exported
// files no longer need to be exported.
void ReleaseExtDataFnV(int labeller);
// The exported files carry the data source's password in their headers:
// they go when the engine is unloaded. Deletes files only.
void DeleteExtDataFilesFnV();
// The file an external-data slot (0 to 2) is exported into; out takes
// MAX_PATH bytes. FALSE when the name does not fit.
BOOL GetExtDataFileNameFnBL(int slot, char *out);

// Refreshes a linked record file from its data source: forced refreshes
// any linked file, otherwise only one linked as a whole. Failures are
// reported here; a failed refresh leaves the file as it was.
void RefreshOdbcDbsFnV(const char *path, int forced);
// The select statement of a linked record file for a source whose identifier
// quote is quote (0: none): 0 with the statement in out, -1 when it does not
// fit in size bytes (out then holds no statement), -2 when the file names no
// data source or no column has a source, -3 when a table or column name of
// its link is empty or cannot be written.
int16_t BuildJoinSqlFnSW(const DbsHeaderSt &header, const DbsFieldSt *fields, char quote, char *out, size_t size);
// Fills the defaults of the columns without a source into every record of a
// refreshed file and brings its status column to one digit. FALSE when the
// file cannot be opened, read or written (nothing is shown).
BOOL PostFillLinkedFnBL(const char *path);
void PostFillLinkedFnV(const char *path);
