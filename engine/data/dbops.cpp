// Small record-file operations shared by the engine's database features.
#include "dbops.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "engine.h"
#include "engineres.h"
#include "fileopen.h"
#include "macrec.h"
#include "opendb.h"
#include "qvprtdll.h"
#include "perkey.h"
#include "tqlib.h"

namespace {

// Case-sensitive: "A.ST1" does not end in ".st1".
bool EndsWith(const char *text, const char *tail)
{
    size_t n = strlen(text), m = strlen(tail);
    return n >= m && memcmp(text + n - m, tail, m) == 0;
}

// The file name of path without folder and extension.
std::string PureName(const char *path)
{
    // "C:\data\stock.v2.dbs" gives "stock.v2"; a name whose only dot is its first character, such
    // as ".cfg", is kept whole.
    const char *sep = PathLastSeparator(path, "\\/:");
    std::string pure = sep ? sep + 1 : path;
    size_t dot = pure.rfind('.');
    if (dot != std::string::npos && dot != 0)
        pure.erase(dot);
    return pure;
}

// A name taken from a text of the file, made safe to put into a folder:
// path separators, drive colons and ".." are dropped.
std::string FolderSafeName(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        // A double-byte character is copied as a pair, so a trail byte equal to a backslash or
        // colon is not dropped.
        if (IsDBCSLeadByte(c) && i + 1 < text.size()) {
            out += text[i];
            out += text[++i];
            continue;
        }
        if (c == '\\' || c == '/' || c == ':')
            continue;
        // A run of two or more dots is dropped whole: "a..b" and "a...b" both give "ab", while a
        // single dot is kept.
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            while (i + 1 < text.size() && text[i + 1] == '.')
                i++;
            continue;
        }
        out += (char)c;
    }
    return out;
}

}  // namespace

// The handle is reset, so a second Close or the destructor does nothing more.
void DbsOpenSt::Close()
{
    if (file != HFILE_ERROR)
        _lclose(file);
    file = HFILE_ERROR;
}

BOOL OpenDbsFnBL(const char *path, BOOL writable, DbsOpenSt *db)
{
    // Earlier state is cleared first, so on any failure the object holds no handle.
    db->Close();
    db->fields.clear();
    // The library's loader checks the header against the file and reports
    // what is wrong; a file to be written is then opened again for writing,
    // never created.
    HFILE file = LoadDbsInfoFnHF(path, &db->header, TQ_OPEN_READ);
    if (file == HFILE_ERROR)
        return FALSE;
    if (writable) {
        _lclose(file);
        int kind = EXISTING_FAILED;
        file = OpenExistingFileFnHF(path, 1, &kind);
        // A file that opened but not for reading and writing is closed and reported as access
        // denied.
        if (file != HFILE_ERROR && kind != EXISTING_READ_WRITE) {
            _lclose(file);
            ShowLastErrorFnV(g_Engine.OwnerWindow, ERROR_ACCESS_DENIED, path);
            return FALSE;
        }
        if (file == HFILE_ERROR)
            return FALSE;
        DbsHeaderSt again;
        // The header is read again through the new handle and must equal the loaded one byte for
        // byte, so the field table read next belongs to the same file.
        if (!ReadAtFnB(HandleOf(file), 0, &again, sizeof again) || memcmp(&again, &db->header, sizeof again) != 0) {
            _lclose(file);
            return FALSE;
        }
    }
    db->file = file;
    // The field count is capped before the table is sized.
    if (db->header.wFieldCount > DBOPS_FIELDS_MAX) {
        db->Close();
        return FALSE;
    }
    db->fields.resize(db->header.wFieldCount);
    // A non-positive result from the field loader closes the file and empties the table.
    if (LoadDbsListFnV(file, &db->header, db->fields.data()) <= 0) {
        db->Close();
        db->fields.clear();
        return FALSE;
    }
    return TRUE;
}

BOOL OpenLookupDbsFnBL(const char *path, DbsOpenSt *db)
{
    // Copies are opened writable from the start. Other files are first opened for reading and
    // reopened for writing only when linked for queries per key; OpenDbsFnBL closes the first
    // handle itself.
    if (!path || !OpenDbsFnBL(path, IsStFileFnBL(path), db))
        return FALSE;
    if (!IsStFileFnBL(path) && IsOdbcDbsFnBL(db->file))
        return OpenDbsFnBL(path, TRUE, db);
    return TRUE;
}

BOOL IsStFileFnBL(const char *name)
{
    if (!name || strlen(name) < 4)
        return FALSE;
    return EndsWith(name, ".st1") || EndsWith(name, ".st2") || EndsWith(name, ".st3") || EndsWith(name, ".st4");
}

BOOL IsBthFileFnBL(const char *name)
{
    if (!name)
        return FALSE;
    size_t n = strlen(name);
    if (n < 5)
        return FALSE;
    // n of at least 5 needs one character before the extension, so ".bth" alone is refused; the
    // last letter may also be "%".
    const char *t = name + n - 4;
    return t[0] == '.' && (t[1] == 'b' || t[1] == 'B') && (t[2] == 't' || t[2] == 'T') &&
           (t[3] == 'h' || t[3] == 'H' || t[3] == '%');
}

BOOL IsOdbcDbsFnBL(HFILE file)
{
    if (file == 0 || file == HFILE_ERROR)
        return FALSE;
    // The current position is saved and restored, so the caller's reads continue where they were.
    LARGE_INTEGER zero = {}, kept = {};
    if (!SetFilePointerEx(HandleOf(file), zero, &kept, FILE_CURRENT))
        return FALSE;
    BOOL linked = FALSE;
    DbsHeaderSt header;
    if (ReadAtFnB(HandleOf(file), 0, &header, sizeof header) && header.szDataSource[0] &&
        (header.dwLinkFlags & (DBS_LF_REFRESH | DBS_LF_QUERY_PER_KEY)) == DBS_LF_QUERY_PER_KEY) {
        // The scan stops at the first field with a source column or at the first failed read.
        for (unsigned f = 0; f < header.wFieldCount && !linked; f++) {
            char source[sizeof(DbsFieldSt::szSourceColumn)];
            if (!ReadAtFnB(HandleOf(file), DbsFieldAtFnLL(f) + offsetof(DbsFieldSt, szSourceColumn),
                        source, sizeof source))
                break;
            linked = source[0] != '\0';
        }
    }
    SetFilePointerEx(HandleOf(file), kept, nullptr, FILE_BEGIN);
    return linked;
}

void GetStTempNameFnV(int slot, const char *table, char *out)
{
    out[0] = '\0';
    if (!table)
        return;
    std::string base;
    if (table[0] == '[') {
        // A data source written in brackets: its name with the closing
        // bracket.
        const char *close = strchr(table + 1, ']');
        // "[Sales]x" gives "Sales]"; without a closing bracket the rest of the text is taken.
        // Separators, colons and dot runs are then dropped.
        base = close ? std::string(table + 1, (size_t)(close - table)) : std::string(table + 1);
        base = FolderSafeName(base);
    } else {
        base = PureName(table);
    }
    static const char *const kExtensions[] = {".st1", ".st2", ".st3"};
    // A slot outside 0 to 2 gets no extension.
    const char *ext = slot >= 0 && slot < 3 ? kExtensions[slot] : "";
    const char *temp = GetTempPathFnPUB();
    const char *sep = PathEndsInSeparator(temp) ? "" : "\\";
    int n = snprintf(out, MAX_PATH, "%s%s%s%s", temp, sep, base.c_str(), ext);
    // A name that does not fit in MAX_PATH is cleared, not returned cut.
    if (n < 0 || n >= MAX_PATH)
        out[0] = '\0';
}

uint32_t ReadDbsFieldFnUL(HFILE file, const DbsHeaderSt *header, const DbsFieldSt *fields, int32_t row,
                          uint16_t column, char *out, uint32_t max)
{
    if (!out)
        return 0;
    out[0] = '\0';
    if (file == HFILE_ERROR || !header || !fields || column >= header->wFieldCount || row < 0)
        return 0;
    const DbsFieldSt &f = fields[column];
    // A negative field length reads nothing; out needs room for max bytes and a terminator.
    uint32_t n = f.lLength < 0 ? 0 : (uint32_t)f.lLength;
    if (n > max)
        n = max;
    int64_t at = DbsCellAtFnLL(header, row, &f);
    DWORD got = 0;
    ReadAtFnB(HandleOf(file), at, out, n, &got);
    // The terminator goes after the bytes actually read, so a failed read leaves an empty text.
    out[got] = '\0';
    return got;
}

bool ReadDbsRecordFnB(HFILE file, const DbsHeaderSt *header, int32_t row, char *out)
{
    if (file == HFILE_ERROR || !header || row < 0 || header->lRecordSize <= 0)
        return false;
    // false unless the whole record at the row's offset is read.
    return ReadAtFnB(HandleOf(file), DbsRowAtFnLL(header, row), out, (DWORD)header->lRecordSize);
}

std::string TextUpToNulFnS(const char *bytes, size_t room)
{
    return std::string(bytes, strnlen(bytes, room));
}

std::string FieldTextFn(const char *bytes, size_t length, size_t max)
{
    return TextUpToNulFnS(bytes, length > max ? max : length);
}

BOOL LookupTableValueFnBL(const char *table, const char *column, const char *key, char *out, int outSize)
{
    if (!out || outSize <= 0)
        return FALSE;
    out[0] = '\0';
    // A blank key succeeds with an empty out and opens nothing.
    if (!key || IsEmptyStrFnB(key, -1))
        return TRUE;
    DbsOpenSt db;
    if (!OpenLookupDbsFnBL(table, &db))
        return FALSE;
    // A null column name is searched as an empty name.
    WORD at = SearchDataNoFnSW(column ? column : "", &db.header, db.fields.data());
    if (at >= db.fields.size())
        return FALSE;
    // The key is matched in the file's product-code column.
    int32_t row = SearchDbsKeyFnI(db.file, key, &db.header, db.fields.data(), DBOPS_KEY_PRODUCT);
    if (row < 0)
        return FALSE;
    // One byte is kept for the terminator.
    ReadDbsFieldFnUL(db.file, &db.header, db.fields.data(), row, at, out, (uint32_t)outSize - 1);
    return TRUE;
}

int32_t SearchDataInFnI(const OpenDbViewSt &db, int32_t start, uint16_t column, const char *text, int mode)
{
    if (db.file == HFILE_ERROR || !db.header || !text)
        return -1;
    int32_t count = db.header->lRecordCount;
    if (column == DBOPS_KEY_PRODUCT) {
        // The text is a row number from 1: "5" gives row 4, while 0, a negative number or one past
        // the count give -1.
        long n = strtol(text, nullptr, 10);
        return n >= 1 && n <= count ? (int32_t)(n - 1) : -1;
    }
    if (column >= db.header->wFieldCount)
        return -1;
    // Mode 2 with start 4 begins at row 5; a negative start begins at row 0.
    int32_t first = mode == 0 ? 0 : mode == 1 ? start : start + 1;
    if (first < 0)
        first = 0;
    // The values are read as far as a search compares them: at most
    // DBOPS_VALUE_MAX bytes, whatever the field declares.
    size_t want = strlen(text);
    const DbsFieldSt &f = db.fields[column];
    size_t width = f.lLength < 0 ? 0 : (size_t)f.lLength;
    if (width > DBOPS_VALUE_MAX)
        width = DBOPS_VALUE_MAX;
    // A text longer than the compared width cannot match any row.
    if (want > width)
        return -1;
    char value[DBOPS_VALUE_MAX + 1];
    for (int32_t row = first; row < count; row++) {
        ReadDbsFieldFnUL(db.file, db.header, db.fields, row, column, value, (uint32_t)width);
        // A prefix match: "AB" finds a row holding "ABC".
        if (memcmp(value, text, want) == 0)
            return row;
    }
    return -1;
}

int FmtNameRowGroupFnI()
{
    if (!g_Engine.SpecialMode)
        return 0;
    // Labellers are tried from the highest number down.
    for (int n = ENGINE_LABELLERS - 1; n >= 0; n--)
        if (g_MacRecords[n].ActivePrinter)
            return n;
    return 0;
}

int GetRowFmtNamesInFnI(const OpenDbViewSt &db, int row, char (*names)[DBOPS_FMT_NAME_SIZE], int *columns)
{
    if (!db.header || !db.fields)
        return 0;
    // Names are read from this selected row; the row argument only chooses between names and
    // column numbers.
    int32_t selected = g_Engine.SelectedRowTable[FmtNameRowGroupFnI()][0];
    int stored = 0;
    for (int f = 0; f < db.header->wFieldCount && stored < DBOPS_FMT_NAMES; f++) {
        const DbsFieldSt &field = db.fields[f];
        if (field.wKind != DBS_FK_FORMAT_NAME)
            continue;
        if (row < 0 || !names) {
            if (columns)
                columns[stored] = f;
            stored++;
            continue;
        }
        char value[DBOPS_FMT_NAME_SIZE];
        ReadDbsFieldFnUL(db.file, db.header, db.fields, selected, (uint16_t)f, value, DBOPS_FMT_NAME_SIZE - 1);
        if (value[0] && (field.wFlags & DBS_FF_LOOKUP)) {
            // Link names are fixed-size fields that may lack a terminator, so they are copied up
            // to their size into one extra byte.
            char table[sizeof field.szLinkTable + 1], column[sizeof field.szLinkColumn + 1];
            CopyTextCutFnV(table, sizeof table, std::string(field.szLinkTable, strnlen(field.szLinkTable, sizeof field.szLinkTable)).c_str());
            CopyTextCutFnV(column, sizeof column, std::string(field.szLinkColumn, strnlen(field.szLinkColumn, sizeof field.szLinkColumn)).c_str());
            char translated[DBOPS_FMT_NAME_SIZE];
            // A value the look-up cannot translate is reported, and its column is skipped and not
            // counted.
            if (!LookupTableValueFnBL(table, column, value, translated, sizeof translated)) {
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_DB_ROW, value);
                continue;
            }
            strcpy(value, translated);
        }
        strcpy(names[stored], value);
        if (columns)
            columns[stored] = f;
        stored++;
    }
    return stored;
}

OpenDbViewSt EngineDbViewFn()
{
    return {g_OpenDb.File, &g_OpenDb.Header, g_OpenDb.Fields};
}

int32_t SearchDataFnI(int32_t start, uint16_t column, const char *text, int mode)
{
    if (!IsEngineDbOpenFnBL())
        return -1;
    return SearchDataInFnI(EngineDbViewFn(), start, column, text, mode);
}

void ReadRowColumnFnV(int32_t row, uint16_t column, char *out)
{
    // An all-ones max lets the field length alone bound the read.
    ReadRowColumnExFnUL(row, column, out, 0xFFFFFFFFu);
}

uint32_t ReadRowColumnExFnUL(int32_t row, uint16_t column, char *out, uint32_t max)
{
    if (!IsEngineDbOpenFnBL()) {
        if (out)
            out[0] = '\0';
        return 0;
    }
    return ReadDbsFieldFnUL(g_OpenDb.File, &g_OpenDb.Header, g_OpenDb.Fields, row, column, out, max);
}

int GetRowFmtNamesFnI(const DbsHeaderSt *header, const DbsFieldSt *fields, int row,
                      char (*names)[DBOPS_FMT_NAME_SIZE], int *columns)
{
    // Reads through the engine's open file with the caller's header and fields.
    return GetRowFmtNamesInFnI({g_OpenDb.File, header, fields}, row, names, columns);
}

QVPRTDLL_API INT32 WINAPI VB_SearchData(int unused, const SearchDataSt *search)
try {
    EngineFrame frame;
    (void)unused;
    if (!IsEngineDbOpenFnBL() || !search)
        return -1;
    // The front end counts rows and columns from 1. Mode 2 searches after the current row, and the
    // +1 turns "none" into 0.
    return SearchDataFnI(search->lCurrentRow - 1, (uint16_t)(search->wColumn - 1), search->pszText, 2) + 1;
} catch (...) {
    // Any exception is reported and the call returns -1.
    ReportExportFailureFnV();
    return ExportFailed<INT32>(-1);
}
