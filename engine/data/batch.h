// Batch files: a record file of print jobs, one row each (the formats of the
// labellers or a key of a product database, values for the formats' input
// items, a quantity and a status). The engine keeps one open batch; while
// batch printing is on one row is current at a time, and when its labels
// are all reported printed the row is marked done and the next printable
// row is loaded. The count of an interrupted row is kept in the file's
// header so that printing resumes where it stopped.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <vector>
#include "dbsfile.h"
#include "printroad.h"

// The current row before a row was loaded, and when no printable row is left.
#define BATCH_NO_ROW      (-2)
#define BATCH_ROWS_DONE   (-1)
// Names of formats in the header and the format-name check.
#define BATCH_NAME_SIZE   86
#define BATCH_NAMES_SIZE  258
// Bytes of a cell a row load passes to an input item.
#define BATCH_INPUT_MAX   1000

struct BatchSt {
    HFILE File;                       // HFILE_ERROR: no batch
    DbsHeaderSt Header;
    std::vector<DbsFieldSt> Fields;
    int32_t CurrentRow;               // BATCH_NO_ROW, BATCH_ROWS_DONE or a row
    int32_t Position;                 // file position of the last cell or record reached
    char Path[MAX_PATH];
    int32_t StatusColumn;             // -1: none
    int32_t QuantityColumn;           // -1: none
    BOOL Printing;
    BOOL LoadFailed;                  // the last row load failed
    PrintCountSt StoredCounts;        // kept while printing is off
    BOOL CountsStored;
    int32_t SavedSpecialMode;         // the engine's state while the batch is open
    BOOL SavedDisabled[4];
};
extern BatchSt g_Batch;
// The row whose progress is saved when printing stops; -1 none.
extern int32_t BatchSavedRow;
// Set by the front end (VB_SetDealType): a saved count of an interrupted
// row is resumed; otherwise the row starts over.
extern BOOL BatchResumeOn;

BOOL OpenBatchFileFnBL(const char *path);
void CloseBatchFileFnV() noexcept;
BOOL IsBatchOpenFnBL() noexcept;
BOOL IsBatchPrintingFnBL();
// The labeller records' names of the same tests.
inline BOOL IsBthOpenFnBL() { return IsBatchOpenFnBL(); }
inline BOOL IsBthPrintingFnBL() { return IsBatchPrintingFnBL(); }

// The header (2272 bytes) into out: 2272, -1 without a batch.
int GetBatchHeaderFnI(DbsHeaderSt *out);
// Column index's descriptor into out: 656, -1 without a batch or column.
int GetBatchColumnFnI(int index, DbsFieldSt *out);
// The text of a cell into out (cleared over size bytes, terminated): a status
// cell as the pending or done mark or two blanks, other cells their bytes
// up to the first NUL. The length, or -1 without a batch, for a row or
// column out of range, or a failed read.
int GetBatchCellFnI(int row, int column, char *out, int size);
// The status byte; -2 without a status column, -1 without a batch, for a
// row out of range or a failed read.
int GetBatchRowStatusFnI(int row);
// The quantity; -2 without a quantity column, -1 as above.
int GetBatchQuantityFnI(int row);
// Writes the first bytes of value (at most four, at most the cell's width,
// at most size) and NUL over the rest of the cell: 1 written, 0 failed, -1
// without a batch or out of range.
int SetBatchCellFnBL(int row, int column, const char *value, int size);
int SetBatchRowStatusFnI(int row, char status);
// The header's names into out (258 bytes): 1 with the format-list database's
// name, 0 with the three 86-byte format names.
BOOL GetBatchFormatNamesFnBL(char *out);

// Batch printing on (loads the first printable row) or off (keeps the
// print counts in the object).
void SetBatchModeFnV(BOOL on);
// The first printable row from start on; rows of quantity 0 are marked
// done on the way. -1 when none is left.
int NextPrintableRowFnI(int start);
BOOL HasNextBatchRowFnBL();
// Whether row names a format for an open labeller, in a batch whose header
// names a format-list database (database is that name).
BOOL RowHasFormatFnBL(int row, const char *database);
// Makes row current: its formats, keys and input values, its quantity as
// the print target, and the saved count of an interrupted row.
BOOL LoadBatchRowFnBL(int row);
// The current row's labels are all printed: marks it done, loads the next.
BOOL BatchRowPrintedFnBL();
// Every format the batch names (or name alone) has a column for each of its
// input items; messages say which does not.
BOOL CheckBatchNamesFnBL(const char *name);
// Keeps remaining labels of row in the batch file's header; closes the batch.
// FALSE, after a message, when the file does not take them.
BOOL SaveBatchPrintedNoFnV(int32_t remaining, int32_t row);
// The progress save of the front end's calls while batch printing is on
// with a quantity: the remaining count of BatchSavedRow; closes the batch.
void SaveBatchProgressFnV();

int GetBatchCurrentRowFnI();
int GetBatchStatNoFnI();
int GetBatchFlagFnI();
inline int GetBthFlagFnI() { return GetBatchFlagFnI(); }
int GetBatchSavedRowFnI();
// Mode 2 forgets the saved row; other modes do nothing.
void SetBatchSavedRowFnV(int mode);
void SaveBatchPrintCountsFnV();
void RestoreBatchPrintCountsFnV();

// 0 when the file names of a and b, without folder and last extension,
// are equal regardless of ASCII case.
int ComparePureFileNameFnI(const char *a, const char *b);
