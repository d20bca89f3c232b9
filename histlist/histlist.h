/* The history list window Qvlist: a history file's working copy, its
 * column layout, the rows shown under conditions and subtotals, sorting,
 * cell edits, text export, view-settings files and printing. The logic
 * works on tables in memory and on files, without a window; the dialog and
 * the grid (dialog.cpp, grid.cpp) are thin over it. */
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "dbsfile.h"
#include "histres.h"
#include "qvlist.h"
#include "tqlib.h"

#define HIST_MAX_FIELDS    250
#define HIST_COND_ROWS     5
#define HIST_SORT_SLOTS    6    /* five keys and an end mark */
#define HIST_SORT_KEYS     5
#define HIST_BOUND_SIZE    1001
#define HIST_COND_NAME     33
#define HIST_ROLE_SUMMED   6
#define HIST_SUMMED_WIDTH  20
#define HIST_PIECE         80   /* bytes of a cell line */

/* Field kinds shown through the history status texts. */
#define HIST_KIND_STATUS_LIKE_FIRST 35
#define HIST_KIND_STATUS_LIKE_LAST  37

/* Field flags as the list reads them. */
#define HIST_FF_ALIGN      0x0003 /* 0 left, 1 centre, 2 right */
#define HIST_FF_IME        0x0080 /* input method on while editing */
#define HIST_FF_FIXED      0x0800 /* a fixed column at the left */

/* The utility library's text for a file it cannot read. */
#define HIST_MSG_READ_FAILED 9013

/* Row marks of the shown rows. */
#define ROW_MARK_RECORD 0
#define ROW_MARK_TOTAL  6

/* ---- record files in memory ---- */

/* Closes a file on every way out of the function that opened it, a buffer
 * that cannot be had included: a file left open could be neither renamed
 * nor deleted while the host runs (a history, or a working file that the
 * list removes when it ends). */
struct HistFileCloser {
    HANDLE h;
    ~HistFileCloser() { CloseHandle(h); }
};

struct HistTable {
    DbsHeaderSt header;
    std::vector<DbsFieldSt> fields;
    std::vector<char> records; /* lRecordCount x lRecordSize bytes */

    long Count() const { return header.lRecordSize > 0 ? (long)(records.size() / header.lRecordSize) : 0; }
    const char *Record(long r) const { return records.data() + (size_t)r * header.lRecordSize; }
    char *Record(long r) { return records.data() + (size_t)r * header.lRecordSize; }
    /* Header counts and sizes made to agree with the fields and records. */
    void Settle();
};

/* The bytes of count rows of size bytes each in *bytes, the product taken
 * in 64 bits (a file's counts can make one that a 32-bit size wraps).
 * false when it is more than one buffer of the process can hold. */
bool HistRowBytes(int64_t count, int64_t size, size_t *bytes);

/* Reads a history file whole. Refuses (with the utility library's message
 * for what it checks itself) a header whose records run past the end of the
 * file, fields outside the record, and a field count of 0 or above 250. */
bool HistReadTable(const char *path, HistTable *table);
/* Writes the table as a record file, replacing what the file held. */
bool HistWriteTable(const char *path, const HistTable &table);
/* The working copy: summed fields (role 6) shorter than 20 bytes widened to
 * 20, later offsets moved along, values copied and NUL-padded. false (out
 * left empty) when the widened rows are more than the process can hold or
 * than a record file can keep. */
bool HistWidenSummed(const HistTable &in, HistTable *out);
/* A name in the utility library's temp folder that ends in suffix
 * ("_temp.hdt") and did not exist; the file is made empty. "" on failure. */
std::string HistMakeTempFile(const char *suffix);

/* A field's bytes up to its first NUL or its length. */
std::string HistFieldValue(const DbsFieldSt &field, const char *record);
/* The text cut to the field's length on a character boundary. */
std::string HistFitField(const DbsFieldSt &field, const std::string &text);
/* Writes text into the field, cut as HistFitField cuts it, NUL-padded. */
void HistSetFieldValue(const DbsFieldSt &field, char *record, const std::string &text);
/* The text a cell shows: converted dates, status texts, or the value. */
std::string HistDisplayValue(const DbsFieldSt &field, const char *record);
/* Whether the field holds a date, a time or both. Their shown form is the
 * field's list output word (wTimeFormat). */
bool HistIsDateField(const DbsFieldSt &field);

/* ---- column layout and grid metrics ---- */

struct HistLayout {
    std::vector<int> fixed;  /* field indices, field order */
    std::vector<int> scroll; /* field indices, sequence order */
    int quantityField = -1;
    std::vector<int> Columns() const;
};
HistLayout HistBuildLayout(const std::vector<DbsFieldSt> &fields);
/* The key field of a history: field count - 1 - the tail field count; -1
 * when that is outside the table. */
int HistKeyField(const HistTable &table);

struct HistGridMetrics {
    int numberWidth = 0;   /* row-number column */
    int headerHeight = 0;
    int linesPerRow = 1;
    int rowHeight = 0;
    std::vector<int> widths; /* per column of HistLayout::Columns() */
};
HistGridMetrics HistMeasureGrid(const HistLayout &layout, const std::vector<DbsFieldSt> &fields, int cw, int ch);
/* A cell's text in lines of 80 bytes, 81 where the 80th is a lead byte. */
std::vector<std::string> HistCellLines(const std::string &text);
/* The selection (rows anchor..current, -1 none) after a press on row:
 * with Shift alone it reaches from the anchor to the row; a press on the
 * only selected row clears it; any other press selects that row. */
void HistPressRow(long row, bool shiftOnly, long *anchor, long *current);
/* Rows per vertical scroll position for a row count. */
int HistScrollUnit(long rows);
/* The label of a shown row: "%05ld" of its ordinal among ordinary rows,
 * the subtotal text with its level, or the total text. */
std::string HistRowLabel(BYTE mark, long ordinal);
/* Row labels of all shown rows. */
std::vector<std::string> HistRowLabels(const std::vector<BYTE> &marks);

/* ---- conditions, subtotals and sorting ---- */

struct HistCondRow {
    int field = -1;
    std::string lower, upper; /* empty: no bound */
    bool subtotal = false;
    std::string name;          /* the field's name, kept for view files */
};

struct HistView {
    HistCondRow cond[HIST_COND_ROWS];
    bool subtotalMode = false;
    bool details = true;
    INT32 keys[HIST_SORT_SLOTS] = {-1, -1, -1, -1, -1, -1};
    BYTE flags[HIST_SORT_SLOTS] = {0, 0, 0, 0, 0, 0};
};

/* Condition rows from the fields' history roles 1-5. */
void HistAssignConditionFields(HistView *view, const std::vector<DbsFieldSt> &fields);
/* The distinct values of a field for its bound lists, dates in their shown
 * form, ascending. */
std::vector<std::string> HistBoundValues(const HistTable &work, int field);
/* Item 0 of a bound list: "- " max(8, 2/3 x longest) times. */
std::string HistNoBoundText(const std::vector<std::string> &values);
bool HistRecordPasses(const HistView &view, const std::vector<DbsFieldSt> &fields, const char *record);

struct HistRows {
    HistTable table;          /* the shown rows, structure of the working copy */
    std::vector<BYTE> marks;  /* one a row */
};
/* The sort keys of subtotal mode: the checked rows' fields. */
void HistGroupKeys(const HistView &view, const std::vector<DbsFieldSt> &fields, INT32 *keys, BYTE *flags);
/* The shown rows of records already in group order. */
void HistBuildRows(const HistView &view, const HistTable &work, HistRows *rows);
/* Makes the shown-rows file from the working copy file (sorting the working
 * copy by the groups in subtotal mode, the shown rows by the sort keys
 * outside it) and reads it back into rows. 0, or -1. */
short HistApplyConditions(HistView *view, const char *workPath, const char *shownPath, HistRows *rows);
/* Sorts a record file in place by the view's keys (nothing without a
 * first key). */
void HistSortFile(const char *path, const INT32 *keys, const BYTE *flags);
/* The flags of a sort by the column of field: numeric by the field, the
 * direction turned when it is the column sorted last, else ascending. */
BYTE HistNextSortFlags(int lastField, BYTE lastFlags, int field, const DbsFieldSt &f);
/* One-column sort of the shown rows; the current row follows its record.
 * Dates that cannot be read sort last either way. false, told with the
 * list's no-memory message, when its keys cannot be held. */
bool HistSortByColumn(HistRows *rows, int field, BYTE flags, long *current);

/* ---- cell edits ---- */

/* Whether text can go to the data source as a value: whole Shift-JIS
 * characters (told in code page 932), as the one literal writer
 * (WriteSqlLiteralFnI) takes a text. */
bool HistSqlValueIsSound(const std::string &text);
/* A table ("owner.table", each part on its own) or column name (kind
 * SQL_NAME_TABLE or SQL_NAME_COLUMN) for a statement, always in the
 * source's identifier quote, 0 for a source that takes none
 * (WriteSqlNameFnI). "" when it cannot be written safely. */
std::string HistSqlName(const std::string &name, WORD kind, char quote);
/* The UPDATE statement of an edit for a source whose identifier quote is
 * quote, setting the edited column where the key column equals the key:
 * both values are parameter markers (?), their texts in *values (the value,
 * then the key) to be bound (QvExecSqlParams). The table and columns are
 * the source's own (stored by the export from its lists) and always quoted.
 * false when a name cannot be written or a value is not sound
 * (HistSqlValueIsSound). */
bool HistBuildUpdate(const DbsHeaderSt &header, const DbsFieldSt &edited, const DbsFieldSt &keyField,
                     const std::string &value, const std::string &key, char quote, std::string *sql,
                     std::vector<std::string> *values);
/* Keeps only the characters an edit of this column may hold. */
std::string HistFilterEditText(const std::string &text, bool numberColumn, bool numeric);
/* The field whose ODBC column is the history key column, -1 when none. */
int HistEditKeyField(const std::vector<DbsFieldSt> &fields);
/* The commit on the data, of the text cut to the field on a character
 * boundary: the ODBC update when the header names a source (false, nothing
 * changed, when it fails or is refused), then every working-copy record
 * with the same key and the shown row. */
bool HistCommitEdit(HistTable *work, HistRows *rows, long row, int field, const std::string &text);

/* ---- text export ---- */

struct HistTextForm {
    int separator = 0;   /* TEXTFORM_SEP_ */
    char sepChar = '\t';
    char quote = '"';    /* 0: none */
    bool heading = false;
};
HistTextForm HistParseTextForm(const char *setting); /* NULL or unreadable: defaults */
HistTextForm HistReadTextForm(void);
/* The export of the first `limit` shown rows. */
std::string HistExportText(const HistTextForm &form, const HistRows &rows, const HistLayout &layout, long limit);
/* Rows of the export for a choice of the row-limit combo. */
long HistRowLimit(int choice);

/* ---- view-settings files ---- */

#define HSP_FILE_SIZE 10505
std::string HistEncodeView(const HistView &view, const char *historyPath);
enum HistViewResult { HSP_OK, HSP_SHORT, HSP_OTHER_HISTORY };
/* Reads a view file's bytes into view; condition fields are found again by
 * name (missing names listed), out-of-range indices dropped. */
HistViewResult HistDecodeView(const std::string &bytes, const char *historyPath, std::vector<DbsFieldSt> *fields,
                              HistView *view, std::vector<std::string> *missing);

/* ---- printing ---- */

/* The BEL-separated text handed to QvPrint, with its column widths and
 * alignments. */
void HistPrintText(const HistRows &rows, const HistLayout &layout, long first, long last, bool numbers,
                   std::string *text, std::vector<int> *widths, std::vector<int> *aligns);
