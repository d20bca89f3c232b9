// The engine's batch object: the open batch file, its rows and their
// statuses, batch printing row by row, and the saved count of an
// interrupted row.
#include "batch.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "batchres.h"
#include "callup.h"
#include "dbops.h"
#include "engine.h"
#include "fileopen.h"
#include "fmtfile.h"
#include "frontdata.h"
#include "heldstate.h"
#include "history.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "openfmt.h"
#include "perkey.h"
#include "qvusb.h"
#include "tqlib.h"

BatchSt g_Batch = {HFILE_ERROR, {}, {}, BATCH_NO_ROW, 0, "", -1, -1, FALSE, FALSE, {}, FALSE, 0, {}};
int32_t BatchSavedRow = -1;
BOOL BatchResumeOn;

// Widest cell the engine reads whole, and the quantity's.
#define BATCH_CELL_MAX     999
#define BATCH_QUANTITY_MAX 31
// Static texts of the utility library: the marks of pending and done rows.
#define BATCH_MARK_PENDING 15
#define BATCH_MARK_DONE    16
// Bytes of a format name read from a format's input item.
#define BATCH_ITEM_NAME    31

namespace {

HANDLE BatchHandle()
{
    return (HANDLE)(INT_PTR)g_Batch.File;
}

int FieldCount()
{
    return (int)g_Batch.Fields.size();
}

LONGLONG RecordStart(int row)
{
    return DbsFieldAtFnLL((unsigned)FieldCount()) + (LONGLONG)row * g_Batch.Header.lRecordSize;
}

// A row of the header's count that lies whole within the file: a write to
// it never lands past the records.
bool RowInFileFnB(int row)
{
    if (g_Batch.File == HFILE_ERROR || row < 0 || row >= g_Batch.Header.lRecordCount)
        return false;
    LARGE_INTEGER size;
    return GetFileSizeEx(BatchHandle(), &size) && RecordStart(row) + g_Batch.Header.lRecordSize <= size.QuadPart;
}

// Rows of the header's count that lie whole within the file as it is now:
// as far as a walk over the rows goes (a header may count more rows than
// the file holds, and each of those is refused on its own).
int RowsInFileFnI()
{
    LARGE_INTEGER size;
    if (g_Batch.File == HFILE_ERROR || g_Batch.Header.lRecordSize <= 0 || !GetFileSizeEx(BatchHandle(), &size))
        return 0;
    const LONGLONG held = (size.QuadPart - RecordStart(0)) / g_Batch.Header.lRecordSize;
    return held <= 0 ? 0 : held < g_Batch.Header.lRecordCount ? (int)held : g_Batch.Header.lRecordCount;
}

// A column whose cell lies within the record.
bool ColumnInRecordFnB(int column)
{
    if (column < 0 || column >= FieldCount())
        return false;
    const DbsFieldSt &f = g_Batch.Fields[column];
    return f.lOffset >= 0 && f.lLength > 0 && f.lLength <= g_Batch.Header.lRecordSize &&
           f.lOffset <= g_Batch.Header.lRecordSize - f.lLength;
}

// Up to max bytes of a cell, not terminated; the bytes read or -1.
int ReadCellFnI(int row, int column, char *out, int max)
{
    if (!RowInFileFnB(row) || !ColumnInRecordFnB(column) || max < 0)
        return -1;
    const DbsFieldSt &f = g_Batch.Fields[column];
    int n = f.lLength < max ? f.lLength : max;
    LONGLONG at = RecordStart(row) + f.lOffset;
    g_Batch.Position = (int32_t)at;
    return ReadAtFnB(BatchHandle(), at, out, (DWORD)n) ? n : -1;
}

// The whole record of row; false when it cannot be read.
bool ReadRecordFnB(int row, std::string *record)
{
    if (!RowInFileFnB(row) || g_Batch.Header.lRecordSize <= 0)
        return false;
    record->assign((size_t)g_Batch.Header.lRecordSize, '\0');
    g_Batch.Position = (int32_t)RecordStart(row);
    return ReadAtFnB(BatchHandle(), RecordStart(row), &(*record)[0], (DWORD)record->size());
}

// A cell of a record read whole, up to its first NUL.
std::string RecordCell(const std::string &record, int column)
{
    if (!ColumnInRecordFnB(column))
        return "";
    const DbsFieldSt &f = g_Batch.Fields[column];
    const char *cell = record.data() + f.lOffset;
    return std::string(cell, strnlen(cell, (size_t)f.lLength));
}

int FirstColumnOfKind(unsigned kind)
{
    for (int i = 0; i < FieldCount(); i++)
        if (g_Batch.Fields[i].wKind == kind)
            return i;
    return -1;
}

// A batch column of that name (whole names, regardless of ASCII case).
int ColumnNamedFnI(const char *name)
{
    for (int i = 0; i < FieldCount(); i++) {
        char column[sizeof g_Batch.Fields[i].szName + 1] = {};
        memcpy(column, g_Batch.Fields[i].szName, sizeof g_Batch.Fields[i].szName);
        if (SameAsciiTextFnB(column, name))
            return i;
    }
    return -1;
}

// The three format names of a names area (three 86-byte cells).
void NamesOf(const char (*names)[BATCH_NAME_SIZE], std::string out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = std::string(names[i], strnlen(names[i], BATCH_NAME_SIZE));
}

// Every input item of the format at path has a batch column of its name.
bool FormatInputsHaveColumnsFnB(const std::string &path)
{
    FileHeld file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return false;
    HANDLE h = file.handle;
    FmtHeaderSt header;
    std::vector<FmtItemSt> items;
    bool ok = ReadAtFnB(h, 0, &header, sizeof header);
    if (ok) {
        items.resize(header.wItemCount);
        ok = items.empty() || ReadAtFnB(h, FMT_HEADER_SIZE, items.data(), (DWORD)(items.size() * FMT_ITEM_SIZE));
    }
    const bool keys = (g_Batch.Header.wAttr & BTH_ATTR_KEYS) != 0;
    const LONGLONG dataArea = FMT_HEADER_SIZE + (LONGLONG)items.size() * FMT_ITEM_SIZE;
    for (size_t i = 0; ok && i < items.size(); i++) {
        if (FMT_ITEM_SRC(&items[i]) != ITEM_SRC_DBCOLUMN)
            continue;
        if (keys && (items[i].wFlags & ITEM_FLAG_NIBBLE) != 0)
            continue;
        char name[BATCH_ITEM_NAME + 1] = {};
        ok = ReadAtFnB(h, dataArea + ItemTextOffsetByKindFnUL((int)i, items.data()), name, BATCH_ITEM_NAME);
        if (ok && ColumnNamedFnI(name) < 0) {
            std::string text = path + " [" + name + "]";
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BATCH_NO_COLUMN, text.c_str());
            return false;
        }
    }
    return ok;
}

// The format a labeller shows now; empty when it has none.
const char *CurrentFormat(int labeller)
{
    return IsMacLoadedFnBL(labeller) ? g_MacRecords[labeller].FmtPath : "";
}

// Whether the labeller shows the format name (by pure file name), or none
// when name is empty.
bool ShowsFormatFnB(int labeller, const std::string &name)
{
    if (!IsMacLoadedFnBL(labeller))
        return name.empty();
    return !name.empty() && ComparePureFileNameFnI(name.c_str(), CurrentFormat(labeller)) == 0;
}

// Opens on every open labeller 0 to 2 the format of names that it does not
// show yet. An empty name leaves its labeller as it is.
bool OpenNamedFormatsFnB(const std::string names[3])
{
    for (int i = 0; i < 3; i++) {
        if (!IsMacOpenFnBL(i) || names[i].empty() || ShowsFormatFnB(i, names[i]))
            continue;
        if (OpenFmtFileFnSW(i, names[i].c_str(), 0, 1) != 0)
            return false;
    }
    return true;
}

// A batch that names a format-list database and has format-name columns:
// each open labeller 0 to 2 gets the format its column of the row names,
// or none. List mode is off while they open and on again afterwards.
bool OpenListedFormatsFnB(const std::string &record, int column)
{
    g_Engine.CondFlags &= ~COND_FORMAT_LIST;
    for (int i = 0; i < 3; i++) {
        if (!IsMacOpenFnBL(i))
            continue;
        std::string name = RecordCell(record, column + i);
        if (ShowsFormatFnB(i, name))
            continue;
        CloseLabellerFmtFnV(i);
        if (name.empty()) {
            NotifyPreviewFnV(i, 0);
        } else if (OpenFmtFileFnSW(i, name.c_str(), 0, 1) != 0) {
            g_Engine.CondFlags |= COND_FORMAT_LIST;
            return false;
        }
    }
    g_Engine.CondFlags |= COND_FORMAT_LIST;
    return true;
}

// The formats (and keys) of a row, by the batch's attributes; the columns
// of the row's input values are first to end.
bool OpenRowFormatsFnB(const std::string &record, int *first, int *end)
{
    const unsigned attr = g_Batch.Header.wAttr;
    std::string names[3];
    NamesOf(g_Batch.Header.szFormatName, names);
    if (attr & BTH_ATTR_KEYS) {
        if (!(attr & BTH_ATTR_DBS) && !OpenNamedFormatsFnB(names))
            return false;
        // Keys of the database slots lead the row, each calling up its row
        // of the slot's database; the input values follow.
        int keys = 0;
        for (; keys < 3 && keys < FieldCount(); keys++) {
            unsigned kind = g_Batch.Fields[keys].wKind;
            if (kind < DBS_FK_BTH_KEY0 || kind > DBS_FK_BTH_KEY2)
                break;
            std::string key = RecordCell(record, keys);
            if (!key.empty() && CallDbsByKeyFnSW((uint16_t)(kind - DBS_FK_BTH_KEY0), key.c_str()) != 0)
                return false;
        }
        *first = keys;
        return true;
    }
    if (attr & BTH_ATTR_DBS) {
        int c = FirstColumnOfKind(DBS_FK_FORMAT_NAME);
        if (c < 0)
            return true;
        *end = c;
        return OpenListedFormatsFnB(record, c);
    }
    return OpenNamedFormatsFnB(names);
}

// The input entry a batch column fills: the entry of that caption, or
// else the database-column entry whose item is named as the column
// (regardless of ASCII case, as the name check compares them).
int FindBatchInputFnI(const char *name)
{
    int found = FindInputItemFnI(name);
    if (found >= 0 || !name[0])
        return found;
    for (int e = 0; e < InputItemCount; e++) {
        const InputItemSt &entry = InputItemTable[e];
        if (!(entry.dwFlags & (INPUT_KIND_LIST | INPUT_KIND_SLOT)))
            continue;
        for (int k = 0; k < ENGINE_LABELLERS; k++) {
            if (!(entry.dwFlags & (1u << k)))
                continue;
            const char *column = g_MacRecords[k].GetItemTextFnP(entry.wItem[k]);
            if (column && SameAsciiTextFnB(column, name))
                return e;
            break;
        }
    }
    return -1;
}

// Puts the row's cells of columns first to end into the input items of
// their names; the labels are redrawn and sent once, after the last.
void SetRowInputsFnV(const std::string &record, int first, int end)
{
    bool set = false;
    for (int j = first; j < end; j++) {
        char name[sizeof g_Batch.Fields[j].szName + 1] = {};
        memcpy(name, g_Batch.Fields[j].szName, sizeof g_Batch.Fields[j].szName);
        int item = FindBatchInputFnI(name);
        if (item < 0)
            continue;
        std::string text = RecordCell(record, j);
        if (text.size() > BATCH_INPUT_MAX)
            text.resize(BATCH_INPUT_MAX);
        SetInputDataFnBL(item, text.c_str(), 1, j == end - 1);
        set = true;
    }
    if (set)
        SetInputDataFnBL(-1, nullptr, 0, 1);
}

void NotifyLabellersFnV(int event)
{
    for (int i = 0; i < ENGINE_LABELLERS; i++)
        NotifyFnV(i, event, 0);
}

}  // namespace

int ComparePureFileNameFnI(const char *a, const char *b)
{
    char pa[MAX_PATH * 2] = "", pb[MAX_PATH * 2] = "";
    if (!a || !b || strlen(a) >= sizeof pa || strlen(b) >= sizeof pb)
        return 1;
    GetPureFileNameFnV(a, pa);
    GetPureFileNameFnV(b, pb);
    return SameAsciiTextFnB(pa, pb) ? 0 : 1;
}

BOOL IsBatchOpenFnBL() noexcept
{
    return g_Batch.File != HFILE_ERROR;
}

BOOL IsBatchPrintingFnBL()
{
    return IsBatchOpenFnBL() && g_Batch.Printing;
}

BOOL OpenBatchFileFnBL(const char *path)
{
    g_Batch.LoadFailed = FALSE;
    if (!path || !path[0] || strlen(path) >= sizeof g_Batch.Path)
        return FALSE;
    if (IsBatchOpenFnBL())
        CloseBatchFileFnV();
    strcpy(g_Batch.Path, path);

    int kind = EXISTING_FAILED;
    HFILE file = OpenExistingFileFnHF(path, 1, &kind);
    if (file == HFILE_ERROR)
        return FALSE;
    if (kind != EXISTING_READ_WRITE) {
        // Statuses are written into the batch: a file that refuses writing
        // is no batch to print from.
        CloseHandle((HANDLE)(INT_PTR)file);
        ShowLastErrorFnV(g_Engine.OwnerWindow, ERROR_ACCESS_DENIED, path);
        return FALSE;
    }
    g_Batch.File = file;
    // Until the batch is read and checked whole, whatever ends the open (an
    // exception included) leaves no batch open in part.
    struct OpenInPart {
        bool open = true;
        void Undo()
        {
            if (!open)
                return;
            open = false;
            CloseHandle(BatchHandle());
            g_Batch.File = HFILE_ERROR;
            g_Batch.Fields.clear();
            memset(&g_Batch.Header, 0, sizeof g_Batch.Header);
        }
        ~OpenInPart() { Undo(); }
    } opening;
    // Rows of no bytes take no room in the file: any count of them would
    // seem to be there, and no walk over them would end.
    bool ok = ReadAtFnB(BatchHandle(), 0, &g_Batch.Header, sizeof g_Batch.Header) &&
              g_Batch.Header.lRecordSize >= 0 && g_Batch.Header.lRecordCount >= 0 &&
              !(g_Batch.Header.lRecordCount > 0 && g_Batch.Header.lRecordSize == 0);
    if (ok) {
        g_Batch.Fields.resize(g_Batch.Header.wFieldCount);
        ok = g_Batch.Fields.empty() ||
             ReadAtFnB(BatchHandle(), DbsFieldAtFnLL(0), g_Batch.Fields.data(),
                       (DWORD)(g_Batch.Fields.size() * DBS_FIELD_SIZE));
    }
    if (!ok || !CheckBatchNamesFnBL(nullptr)) {
        opening.Undo();
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BATCH_BROKEN, path);
        return FALSE;
    }
    opening.open = false;

    g_Batch.StatusColumn = FirstColumnOfKind(DBS_FK_STATUS);
    g_Batch.QuantityColumn = FirstColumnOfKind(DBS_FK_QUANTITY);
    g_Batch.CountsStored = FALSE;
    g_Batch.StoredCounts = PrintCountSt{};
    g_Batch.CurrentRow = BATCH_NO_ROW;

    // One labeller after another is no way to print a batch: special mode
    // and the front end's switched-off labellers wait until it is closed.
    g_Batch.SavedSpecialMode = g_Engine.SpecialMode;
    g_Engine.SpecialMode = 0;
    for (int i = 0; i < ENGINE_LABELLERS; i++) {
        g_Batch.SavedDisabled[i] = IsMacDisabledFnBL(i);
        g_MacRecords[i].SetMacDisabledFnV(0);
    }
    NotifyLabellersFnV(VBN_LABELLER_STATE);
    BatchSavedRow = g_Batch.Header.lBthRowNo;
    return TRUE;
}

void CloseBatchFileFnV() noexcept
{
    bool wasOpen = IsBatchOpenFnBL();
    if (wasOpen)
        CloseHandle(BatchHandle());
    g_Batch.File = HFILE_ERROR;
    g_Batch.Fields.clear();
    memset(&g_Batch.Header, 0, sizeof g_Batch.Header);
    g_Batch.StatusColumn = g_Batch.QuantityColumn = -1;
    g_Batch.CurrentRow = BATCH_NO_ROW;
    g_Batch.Printing = FALSE;
    if (!wasOpen)
        return;
    g_Engine.SpecialMode = g_Batch.SavedSpecialMode;
    for (int i = 0; i < ENGINE_LABELLERS; i++)
        g_MacRecords[i].SetMacDisabledFnV(g_Batch.SavedDisabled[i] ? 1 : 0);
    NotifyLabellersFnV(VBN_LABELLER_STATE);
}

int GetBatchHeaderFnI(DbsHeaderSt *out)
{
    if (!IsBatchOpenFnBL() || !out)
        return -1;
    *out = g_Batch.Header;
    return DBS_HEADER_SIZE;
}

int GetBatchColumnFnI(int index, DbsFieldSt *out)
{
    if (!IsBatchOpenFnBL() || !out || index < 0 || index >= FieldCount())
        return -1;
    *out = g_Batch.Fields[index];
    return DBS_FIELD_SIZE;
}

int GetBatchCellFnI(int row, int column, char *out, int size)
{
    if (!out || size < 1 || !RowInFileFnB(row) || !ColumnInRecordFnB(column))
        return -1;
    memset(out, 0, (size_t)size);
    if (column == g_Batch.StatusColumn) {
        char status;
        if (ReadCellFnI(row, column, &status, 1) != 1)
            return -1;
        if (status == BTH_ROW_PENDING || status == BTH_ROW_DONE) {
            int mark = status == BTH_ROW_PENDING ? BATCH_MARK_PENDING : BATCH_MARK_DONE;
            return GetSpecialStringFnSW(out, (WORD)(size > 0xFFFF ? 0xFFFF : size), (BYTE)mark);
        }
        int n = size - 1 < 2 ? size - 1 : 2;
        memset(out, ' ', (size_t)n);
        return n;
    }
    // The text stays terminated within the caller's buffer.
    int n = ReadCellFnI(row, column, out, size - 1);
    return n < 0 ? -1 : (int)strnlen(out, (size_t)n);
}

int GetBatchRowStatusFnI(int row)
{
    if (!IsBatchOpenFnBL())
        return -1;
    if (g_Batch.StatusColumn < 0)
        return -2;
    unsigned char status;
    return ReadCellFnI(row, g_Batch.StatusColumn, (char *)&status, 1) == 1 ? status : -1;
}

int GetBatchQuantityFnI(int row)
{
    if (!IsBatchOpenFnBL())
        return -1;
    if (g_Batch.QuantityColumn < 0)
        return -2;
    char text[BATCH_QUANTITY_MAX + 1] = {};
    if (ReadCellFnI(row, g_Batch.QuantityColumn, text, BATCH_QUANTITY_MAX) < 0)
        return -1;
    long n = atol(text);
    return n < 0 ? 0 : (int)n;
}

int SetBatchCellFnBL(int row, int column, const char *value, int size)
{
    if (!IsBatchOpenFnBL() || !value || size < 0 || !RowInFileFnB(row) || !ColumnInRecordFnB(column))
        return -1;
    const DbsFieldSt &f = g_Batch.Fields[column];
    std::string cell((size_t)f.lLength, '\0');
    size_t n = (size_t)size;
    if (n > 4)
        n = 4;
    if (n > cell.size())
        n = cell.size();
    memcpy(&cell[0], value, n);
    LONGLONG at = RecordStart(row) + f.lOffset;
    g_Batch.Position = (int32_t)at;
    return WriteAtFnB(BatchHandle(), at, cell.data(), (DWORD)cell.size()) ? 1 : 0;
}

int SetBatchRowStatusFnI(int row, char status)
{
    return SetBatchCellFnBL(row, g_Batch.StatusColumn, &status, 1);
}

// The batch file did not take a write of its progress: the operator is told
// which file, since a row may be printed again or a count lost.
static void ReportBatchWriteFnV()
{
    ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BATCH_WRITE, g_Batch.Path);
}

BOOL GetBatchFormatNamesFnBL(char *out)
{
    if (out)
        memcpy(out, g_Batch.Header.szFormatName, BATCH_NAMES_SIZE);
    return (g_Batch.Header.wAttr & BTH_ATTR_DBS) ? TRUE : FALSE;
}

BOOL CheckBatchNamesFnBL(const char *name)
{
    std::string formats[3];
    if (name) {
        if (strlen(name) >= BATCH_NAME_SIZE) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BATCH_NAME_LONG, name);
            return FALSE;
        }
        formats[0] = name;
    } else if (g_Batch.Header.wAttr & BTH_ATTR_DBS) {
        // The formats are those the format-list database names.
        std::string list(g_Batch.Header.szFormatName[0], strnlen(g_Batch.Header.szFormatName[0], BATCH_NAMES_SIZE));
        HANDLE h = CreateFileA(list.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return FALSE;
        DbsHeaderSt header;
        bool ok = ReadAtFnB(h, 0, &header, sizeof header);
        CloseHandle(h);
        if (!ok)
            return FALSE;
        NamesOf(header.szFormatName, formats);
    } else {
        NamesOf(g_Batch.Header.szFormatName, formats);
    }
    for (auto &format : formats)
        if (!format.empty() && !FormatInputsHaveColumnsFnB(format))
            return FALSE;
    return TRUE;
}

BOOL RowHasFormatFnBL(int row, const char *database)
{
    std::string record;
    if (!ReadRecordFnB(row, &record))
        return FALSE;
    if (!(g_Batch.Header.wAttr & BTH_ATTR_KEYS)) {
        int c = FirstColumnOfKind(DBS_FK_FORMAT_NAME);
        if (c < 0)
            return FALSE;
        for (int i = 0; i < 3; i++)
            if (IsMacOpenFnBL(i) && !RecordCell(record, c + i).empty())
                return TRUE;
        return FALSE;
    }
    // Rows keyed into the format-list database: the key's row there must
    // name a format.
    std::string key = RecordCell(record, 0);
    unsigned kind = g_Batch.Fields.empty() ? 0 : g_Batch.Fields[0].wKind;
    if (!database || key.empty() || kind < DBS_FK_BTH_KEY0 || kind > DBS_FK_BTH_KEY2)
        return FALSE;
    DbsOpenSt db;
    if (!OpenLookupDbsFnBL(database, &db))
        return FALSE;
    int32_t found = SearchDbsKeyFnI(db.file, key.c_str(), &db.header, db.fields.data(), DBOPS_KEY_PRODUCT);
    if (found < 0)
        return FALSE;
    for (size_t f = 0; f < db.fields.size(); f++) {
        if (db.fields[f].wKind != DBS_FK_FORMAT_NAME)
            continue;
        char name[DBOPS_FMT_NAME_SIZE];
        ReadDbsFieldFnUL(db.file, &db.header, db.fields.data(), found, (uint16_t)f, name, sizeof name - 1);
        if (name[0])
            return TRUE;
    }
    return FALSE;
}

int NextPrintableRowFnI(int start)
{
    if (!IsBatchOpenFnBL() || g_Batch.StatusColumn < 0)
        return -1;
    int count = g_Batch.Header.lRecordCount;
    if (start < 0 || start >= count)
        start = 0;
    const bool listed = (g_Batch.Header.wAttr & BTH_ATTR_DBS) != 0;
    std::string database(g_Batch.Header.szFormatName[0], strnlen(g_Batch.Header.szFormatName[0], BATCH_NAMES_SIZE));
    const int rows = RowsInFileFnI();
    for (int r = start; r < rows; r++) {
        int quantity = GetBatchQuantityFnI(r);
        if (quantity == 0) {
            // Nothing to print: the row is done at once.
            if (SetBatchRowStatusFnI(r, BTH_ROW_DONE) != 1)
                ReportBatchWriteFnV();
            int current = g_Batch.CurrentRow;
            g_Batch.CurrentRow = r;
            NotifyFnV(VBN_SRC_ENGINE, VBN_BATCH_ROW, 0);
            g_Batch.CurrentRow = current;
            continue;
        }
        if (quantity == -1 || GetBatchRowStatusFnI(r) != BTH_ROW_PENDING)
            continue;
        if (!listed || database.empty() || RowHasFormatFnBL(r, database.c_str()))
            return r;
    }
    return -1;
}

BOOL HasNextBatchRowFnBL()
{
    return NextPrintableRowFnI(g_Batch.CurrentRow + 1) != -1;
}

BOOL LoadBatchRowFnBL(int row)
{
    if (!IsBatchOpenFnBL())
        return FALSE;
    g_Batch.CurrentRow = row < 0 ? BATCH_ROWS_DONE : row;
    NotifyFnV(VBN_SRC_ENGINE, VBN_BATCH_LOAD, 0);
    if (g_Batch.CurrentRow == BATCH_ROWS_DONE) {
        SetPrintCountFnV(0, 0);
        return TRUE;
    }
    std::string record;
    if (!ReadRecordFnB(row, &record))
        return FALSE;

    int inputFirst = 0, inputEnd = FieldCount();
    if (!OpenRowFormatsFnB(record, &inputFirst, &inputEnd))
        return FALSE;
    SetRowInputsFnV(record, inputFirst, inputEnd);

    for (int i = 0; i < 3; i++)
        if (IsMacLoadedFnBL(i)) {
            NotifyPreviewFnV(i, 0);
        }

    // A row without a quantity column prints one label and is then done.
    int quantity = g_Batch.QuantityColumn < 0 ? 1 : GetBatchQuantityFnI(row);
    if (quantity < 0)
        return FALSE;

    // Resume: the saved count belongs to this row only; it is used once.
    // A pair that cannot be cleared in the file would come back at the next
    // opening: the row is not loaded then.
    int32_t remaining = g_Batch.Header.lBthRowNo == row ? g_Batch.Header.lBthRemain : 0;
    int32_t savedRow = g_Batch.Header.lBthRowNo;
    DbsHeaderSt kept = g_Batch.Header;
    memset((char *)&g_Batch.Header + offsetof(DbsHeaderSt, lBthRemain), 0,
           DBS_HEADER_SIZE - offsetof(DbsHeaderSt, lBthRemain));
    if (!WriteAtFnB(BatchHandle(), 0, &g_Batch.Header, sizeof g_Batch.Header)) {
        g_Batch.Header = kept;
        ReportBatchWriteFnV();
        return FALSE;
    }
    const char *ini = ZOLGetIniFileName();
    char number[16];
    if (remaining >= quantity || remaining < 0) {
        remaining = 0;
    } else if (remaining > 0) {
        snprintf(number, sizeof number, "%d", (int)savedRow);
        WritePrivateProfileStringA("Print Condition", "LineNo", number, ini);
        snprintf(number, sizeof number, "%d", (int)(quantity - remaining));
        WritePrivateProfileStringA("Print Condition", "PrintedNo", number, ini);
        NotifyFnV(VBN_SRC_ENGINE, VBN_BATCH_RESUME, 0);
        if (!BatchResumeOn) {
            remaining = 0;
            WritePrivateProfileStringA("Print Condition", "PrintedNo", "0", ini);
        }
    } else {
        WritePrivateProfileStringA("Print Condition", "LineNo", "0", ini);
        WritePrivateProfileStringA("Print Condition", "PrintedNo", "0", ini);
    }
    BatchSavedRow = row;
    SetPrintCountFnV((uint32_t)quantity, (uint32_t)remaining);
    NotifyFnV(VBN_SRC_ENGINE, VBN_BATCH_ROW_READY, 0);
    return TRUE;
}

BOOL BatchRowPrintedFnBL()
{
    // The pack sensor rests while the next row is set up, unless continuous
    // printing drives the labels.
    auto resting = PackSensorRestingFor(!g_Engine.ContinuousOn);
    // A row whose status cannot be written would be printed again when the
    // batch is next printed: the batch goes no further (print requests are
    // refused as after a row that cannot be loaded). So does a move that
    // fails on the way (memory that cannot be had), whose next row may be
    // current and set up in part.
    try {
        if (SetBatchRowStatusFnI(g_Batch.CurrentRow, BTH_ROW_DONE) != 1) {
            ReportBatchWriteFnV();
            g_Batch.LoadFailed = TRUE;
        } else {
            NotifyFnV(VBN_SRC_ENGINE, VBN_BATCH_ROW, 0);
            int next = NextPrintableRowFnI(g_Batch.CurrentRow + 1);
            g_Batch.LoadFailed = !LoadBatchRowFnBL(next);
        }
    } catch (...) {
        g_Batch.LoadFailed = TRUE;
        throw;
    }
    return g_Batch.LoadFailed ? FALSE : TRUE;
}

void SetBatchModeFnV(BOOL on)
{
    // The print counts are replaced (by a row's, the stored ones, or none):
    // the labels counted since the last history row get theirs first.
    WriteHistoryRowFnV(0);
    if (on) {
        // A switch that fails on the way (memory that cannot be had) leaves
        // batch printing, its current row and its load-failed flag as it
        // found them.
        const BOOL printing = g_Batch.Printing, loadFailed = g_Batch.LoadFailed;
        const int32_t current = g_Batch.CurrentRow;
        int row;
        try {
            g_Batch.Printing = TRUE;
            row = NextPrintableRowFnI(-1);
            g_Batch.LoadFailed = !LoadBatchRowFnBL(row);
        } catch (...) {
            g_Batch.Printing = printing;
            g_Batch.CurrentRow = current;
            g_Batch.LoadFailed = loadFailed;
            throw;
        }
        if (g_Batch.LoadFailed) {
            VB_CloseBthFile();
            NotifyFnV(VBN_SRC_ALL_LABELLERS, VBN_BATCH_FAILED, 1);
        } else if (row >= 0) {
            RestoreBatchPrintCountsFnV();
        }
        return;
    }
    g_Batch.Printing = FALSE;
    if (IsBatchOpenFnBL()) {
        SaveBatchPrintCountsFnV();
        SetPrintCountFnV(0, 0);
        g_Batch.CurrentRow = BATCH_NO_ROW;
    }
}

void SaveBatchPrintCountsFnV()
{
    EnterCriticalSection(&PrintStateLock);
    GetPrintCountFnV(&g_Batch.StoredCounts);
    g_Batch.CountsStored = TRUE;
    LeaveCriticalSection(&PrintStateLock);
}

void RestoreBatchPrintCountsFnV()
{
    EnterCriticalSection(&PrintStateLock);
    PrintCountSt now;
    GetPrintCountFnV(&now);
    bool restored = g_Batch.CountsStored && g_Batch.StoredCounts.quantity == now.quantity;
    CountTextSt published;
    if (restored) {
        RestorePrintCountFnV(g_Batch.StoredCounts);
        CountTextFnV(g_Batch.StoredCounts, &published);
    }
    LeaveCriticalSection(&PrintStateLock);
    // Published with the lock free: the front end's procedure runs inside.
    if (restored)
        PublishCountTextFnV(published);
}

BOOL SaveBatchPrintedNoFnV(int32_t remaining, int32_t row)
{
    if (!g_Batch.Path[0])
        return FALSE;
    if (IsBatchOpenFnBL())
        CloseBatchFileFnV();
    // The batch may have gone meanwhile: it is not made again, empty (the
    // open has told why it failed).
    int kind = EXISTING_FAILED;
    HFILE file = OpenExistingFileFnHF(g_Batch.Path, 1, &kind);
    if (file == HFILE_ERROR)
        return FALSE;
    HANDLE h = (HANDLE)(INT_PTR)file;
    DbsHeaderSt header;
    bool ok = kind == EXISTING_READ_WRITE && ReadAtFnB(h, 0, &header, sizeof header);
    if (ok) {
        header.lBthRemain = remaining;
        header.lBthRowNo = row;
        ok = WriteAtFnB(h, 0, &header, sizeof header);
    }
    CloseHandle(h);
    if (!ok)
        ReportBatchWriteFnV();
    return ok ? TRUE : FALSE;
}

void SaveBatchProgressFnV()
{
    if (!IsBatchPrintingFnBL())
        return;
    PrintCountSt counts;
    GetPrintCountFnV(&counts);
    if (counts.quantity != 0)
        SaveBatchPrintedNoFnV((int32_t)counts.remaining, BatchSavedRow);
}

int GetBatchCurrentRowFnI()
{
    return g_Batch.CurrentRow;
}

int GetBatchStatNoFnI()
{
    return g_Batch.StatusColumn;
}

int GetBatchFlagFnI()
{
    return g_Batch.LoadFailed;
}

int GetBatchSavedRowFnI()
{
    return BatchSavedRow;
}

void SetBatchSavedRowFnV(int mode)
{
    if (mode == 2)
        BatchSavedRow = -1;
}
