// External data of the database slots, and the refresh of linked record
// files from their data source.
#include "extdata.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "valuebuffers.h"
#include "dblink.h"
#include "dbops.h"
#include "dbsscan.h"
#include "dbsvalid.h"
#include "engine.h"
#include "engineres.h"
#include "labellersres.h"
#include "fileopen.h"
#include "fmtcompare.h"
#include "macrec.h"
#include "tqlib.h"
#include "tqzoodbc.h"

// Record kinds whose cells a refresh leaves empty or gives a default.
#define DBS_FK_FILL_ZERO   15
#define DBS_FK_FILL_EMPTY1 26
#define DBS_FK_FILL_EMPTY2 27
// CondFlags: the labellers' formats come from a format-list database.
#define COND_FORMAT_LIST   0x40000000u

namespace {

// What one labeller exported into a slot's file.
struct ExtClaimSt {
    bool used = false;
    std::string source, table;
    std::vector<std::string> columns;   // empty: no item reads the slot
};

// The exported files are one set for the whole engine; a labeller's claim
// keeps the columns its items read in the file while its format is open.
ExtClaimSt s_claims[ENGINE_LABELLERS][EXTDATA_SLOTS];
// The column list last exported into each slot's file, in its order.
std::vector<std::string> s_exported[EXTDATA_SLOTS];
bool s_exportedAll[EXTDATA_SLOTS];
// The files written, for their deletion at unload (no library calls then).
char s_written[EXTDATA_SLOTS][MAX_PATH];

// The wait message and cursor while ODBC works.
class WaitShown {
public:
    WaitShown()
    {
        char text[256];
        if (LoadStringFnI(IDS_QVE_WAIT_EXTDATA, text, sizeof text) <= 0)
            text[0] = '\0';
        dialog_ = ShowWaitMessageFnH(g_Engine.OwnerWindow, text);
        SetWaitCursorFnV(1);
    }
    ~WaitShown()
    {
        SetWaitCursorFnV(0);
        if (dialog_)
            ShowWaitMessageFnH(nullptr, nullptr);
    }
    WaitShown(const WaitShown &) = delete;
    WaitShown &operator=(const WaitShown &) = delete;

private:
    HWND dialog_;
};

// A command string of ODBCMain that carries a password: cleared before its
// memory is given back.
struct SecretText {
    std::string text;
    ~SecretText()
    {
        if (!text.empty())
            SecureZeroMemory(&text[0], text.size());
    }
};

// A parameter between double quotes cannot hold a quote (nothing escapes
// it), nor more than the library's parameter room; a column of the list
// cannot hold a comma, where the import splits the list.
bool ParamFitsFnB(const std::string &text, bool listItem)
{
    return text.size() < ODBC_PARAM_SIZE && text.find('"') == std::string::npos &&
           !(listItem && text.find(',') != std::string::npos);
}

// Appends ` "text"` to a command string.
void AppendParamFnV(std::string *command, const std::string &text)
{
    *command += " \"";
    *command += text;
    *command += '"';
}

bool SameTextFnB(const char *a, const char *b)
{
    return lstrcmpiA(a, b) == 0;
}

// The parts of an external-data slot text: "[source]", one separator, the
// table, a NUL, then the user id and the password of 20 bytes each.
struct ExtSlotSt {
    std::string source, table, userId, password;
    ~ExtSlotSt()
    {
        if (!password.empty())
            SecureZeroMemory(&password[0], password.size());
    }
};

bool ParseExtSlotFnB(const char *text, size_t room, ExtSlotSt *out)
{
    if (!room || text[0] != '[')
        return false;
    const char *end = text + room;
    const char *close = (const char *)memchr(text, ']', room);
    if (!close || close + 2 > end)
        return false;
    out->source.assign(text + 1, (size_t)(close - text - 1));
    const char *table = close + 2;
    size_t tableLen = strnlen(table, (size_t)(end - table));
    out->table.assign(table, tableLen);
    const char *ids = table + tableLen + 1;
    if (ids < end)
        out->userId = TextUpToNulFnS(ids, (size_t)(end - ids) < EXTDATA_ID_SIZE ? (size_t)(end - ids) : EXTDATA_ID_SIZE);
    ids += EXTDATA_ID_SIZE;
    if (ids < end)
        out->password = TextUpToNulFnS(ids, (size_t)(end - ids) < EXTDATA_ID_SIZE ? (size_t)(end - ids) : EXTDATA_ID_SIZE);
    return true;
}

// A claim counts while its labeller's format is loaded and still reads the
// exported file.
bool ClaimLiveFnB(int labeller, int slot, const char *file)
{
    if (!s_claims[labeller][slot].used || !IsMacLoadedFnBL(labeller))
        return false;
    const char *text = g_MacRecords[labeller].Header.szDbsFile[slot];
    return strnlen(text, sizeof g_MacRecords[labeller].Header.szDbsFile[slot]) < MAX_PATH && SameTextFnB(text, file);
}

bool ContainsFnB(const std::vector<std::string> &list, const std::string &name)
{
    for (const std::string &n : list)
        if (n == name)
            return true;
    return false;
}

// Exports slot of labeller r from its data source; 0xFFFF after a message.
uint16_t ExportSlotFnSW(int labeller, int slot)
{
    MacRecSt *r = &g_MacRecords[labeller];
    ExtSlotSt ext;
    if (!ParseExtSlotFnB(r->Header.szDbsFile[slot], sizeof r->Header.szDbsFile[slot], &ext))
        return 0xFFFF;
    char file[MAX_PATH];
    if (!GetExtDataFileNameFnBL(slot, file)) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_GENERAL, "ExtData file name too long!");
        return 0xFFFF;
    }

    // The file serves every open labeller that names this slot's source:
    // its columns are those all of them read, the ones exported before
    // first, so that the columns the others have set up keep their places.
    std::vector<std::string> own = GetDbSlotItemNameListFnV(r, slot);
    std::vector<std::string> columns;
    bool others = false;
    for (int k = 0; k < ENGINE_LABELLERS; k++) {
        if (k == labeller || !ClaimLiveFnB(k, slot, file))
            continue;
        const ExtClaimSt &c = s_claims[k][slot];
        if (c.source != ext.source || c.table != ext.table) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DBS_NAMES_DIFFER, nullptr);
            return 0xFFFF;
        }
        others = true;
    }
    if (others && !s_exportedAll[slot])
        columns = s_exported[slot];
    for (const std::string &name : own)
        if (!ContainsFnB(columns, name))
            columns.push_back(name);
    bool all = columns.empty();

    std::string list;
    for (const std::string &name : columns) {
        if (!ParamFitsFnB(name, true)) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_EXT_PARAM_REFUSED, name.c_str());
            return 0xFFFF;
        }
        list += name;
        list += ',';
    }
    if (all)
        list = "*";
    else
        list.pop_back();
    // The user id and password are never named in the message.
    const std::string *params[] = {&ext.source, &ext.userId, &ext.password, &ext.table, &list};
    for (const std::string *p : params) {
        if (!ParamFitsFnB(*p, false)) {
            bool secret = p == &ext.userId || p == &ext.password;
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_EXT_PARAM_REFUSED, secret ? nullptr : p->c_str());
            return 0xFFFF;
        }
    }
    if (strlen(file) >= ODBC_PARAM_SIZE)
        return 0xFFFF;

    SecretText command;
    command.text = "3";
    AppendParamFnV(&command.text, file);
    AppendParamFnV(&command.text, ext.source);
    AppendParamFnV(&command.text, ext.userId);
    AppendParamFnV(&command.text, ext.password);
    AppendParamFnV(&command.text, ext.table);
    AppendParamFnV(&command.text, list);
    int result;
    {
        WaitShown wait;
        result = ODBCMain(command.text.c_str(), nullptr);
    }
    if (result == -1) {
        ShowODBCErrorFnBL();
        return 0xFFFF;
    }
    strcpy(s_written[slot], file);
    s_exported[slot] = columns;
    s_exportedAll[slot] = all;
    ExtClaimSt &claim = s_claims[labeller][slot];
    claim.used = true;
    claim.source = ext.source;
    claim.table = ext.table;
    claim.columns = own;
    // The slot names the file from now on; its password is gone with the
    // text.
    r->SetDbsSlotNameFnV(slot, file);
    return 0;
}

// A record file slot: a file queried per key gets an empty copy of its
// structure in the temp folder (the slot keeps naming the file itself); a
// file linked as a whole is refreshed while a format opens.
void PrepareLinkedSlotFnV(int slot, const char *path)
{
    if (!DbsHasLinkFnBL(path))
        return;
    const char *tested = path;
    char copy[MAX_PATH];
    if (DbsIsLinkKind4FnBL(path)) {
        // The utility reports a copy it cannot make.
        GetStTempNameFnV(slot, path, copy);
        if (copy[0] && CopyDbsStructToTmpFileFnSW(path, copy) == SW_OK)
            tested = copy;
    }
    if (DbsIsLinkKind1FnBL(tested) && FmtOpening == 1)
        RefreshOdbcDbsFnV(tested, 0);
}

}  // namespace

BOOL GetExtDataFileNameFnBL(int slot, char *out)
{
    if (slot < 0 || slot >= EXTDATA_SLOTS)
        return FALSE;
    const char *temp = GetTempPathFnPUB();
    const char *sep = PathEndsInSeparator(temp) ? "" : "\\";
    int n = snprintf(out, MAX_PATH, "%s%sExtData%d.DBS", temp ? temp : "", sep, slot + 1);
    if (n < 0 || n >= MAX_PATH) {
        out[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

uint16_t LoadExtDataFnSW(int labeller, int mode)
{
    (void)mode;
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return 0xFFFF;
    MacRecSt *r = &g_MacRecords[labeller];
    // The format opened now replaces whatever the labeller exported before.
    ReleaseExtDataFnV(labeller);
    bool listMode = (g_Engine.CondFlags & COND_FORMAT_LIST) != 0;
    for (int slot = 0; slot < EXTDATA_SLOTS; slot++) {
        if (listMode && slot == 0)
            continue;
        const char *text = r->Header.szDbsFile[slot];
        if (text[0] == '[') {
            if (ExportSlotFnSW(labeller, slot) == 0xFFFF)
                return 0xFFFF;
            continue;
        }
        char path[sizeof r->Header.szDbsFile[0] + 1];
        memcpy(path, text, sizeof r->Header.szDbsFile[0]);
        path[sizeof r->Header.szDbsFile[0]] = '\0';
        if (path[0])
            PrepareLinkedSlotFnV(slot, path);
    }
    if (SetupCalloutFnSW(r) != 0)
        return 0xFFFF;
    r->CopyHeaderCountersFnV();
    return 0;
}

void ReleaseExtDataFnV(int labeller)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    for (ExtClaimSt &c : s_claims[labeller])
        c = ExtClaimSt();
}

void DeleteExtDataFilesFnV()
{
    for (char *file : s_written) {
        if (file[0])
            DeleteFileA(file);
        file[0] = '\0';
    }
}

// ---- The statement of a linked file ----

namespace {

// A table ("owner.table" part by part) or column name as the statement
// takes it in the source's identifier quote; false when it is empty or
// cannot be written whole.
bool AppendSqlNameFnB(std::string *sql, const std::string &name, WORD kind, char quote)
{
    std::vector<char> out(2 * name.size() + 8);
    if (out.size() > 0xFFFF || WriteSqlNameFnI(name.c_str(), kind, quote, out.data(), (WORD)out.size()) < 0)
        return false;
    *sql += out.data();
    return true;
}

// The join statement's tables are typed by a person, who may spell a table
// that the source folds to lower case in any case: as before, only a name
// that SQL would misread bare is quoted. Its columns come from the source's
// own column list: always quoted, which keeps their case.
const WORD kJoinTable = SQL_NAME_TABLE | SQL_NAME_AS_NEEDED;

}  // namespace

int16_t BuildJoinSqlFnSW(const DbsHeaderSt &header, const DbsFieldSt *fields, char quote, char *out, size_t size)
{
    if (!header.szDataSource[0])
        return -2;
    if (out && size)
        memset(out, 0, size);
    std::string sql = "select ";
    std::vector<std::string> tables;
    int columns = 0;
    for (unsigned i = 0; i < header.wFieldCount; i++) {
        const DbsFieldSt &f = fields[i];
        if (!f.szSourceColumn[0])
            continue;
        const char *table = f.szSourceTable[0] ? f.szSourceTable : header.u.join.szTableHead;
        size_t room = f.szSourceTable[0] ? sizeof f.szSourceTable : sizeof header.u.join.szTableHead;
        std::string raw(table, strnlen(table, room));
        char column[sizeof f.szSourceColumn + 1];
        memcpy(column, f.szSourceColumn, sizeof f.szSourceColumn);
        column[sizeof f.szSourceColumn] = '\0';
        GetColumnNameFnV(column);
        if (columns++)
            sql += ',';
        if (!AppendSqlNameFnB(&sql, raw, kJoinTable, quote))
            return -3;
        sql += '.';
        if (!AppendSqlNameFnB(&sql, column, SQL_NAME_COLUMN, quote))
            return -3;
        if (!ContainsFnB(tables, raw) && tables.size() < EXTDATA_TABLES_MAX)
            tables.push_back(raw);
    }
    if (!columns)
        return -2;
    sql += " from ";
    for (size_t t = 0; t < tables.size(); t++) {
        if (t)
            sql += ',';
        AppendSqlNameFnB(&sql, tables[t], kJoinTable, quote);
    }
    // The file's own conditions go in as they are: they are its query.
    for (int c = 0; c < SQL_CONDITION_COUNT; c++) {
        const char *cond = header.u.join.szJoinCond[c];
        size_t len = strnlen(cond, sizeof header.u.join.szJoinCond[c]);
        if (!len)
            break;
        sql += c ? " and (" : " where (";
        sql.append(cond, len);
        sql += ')';
    }
    if (!out || sql.size() + 1 > size)
        return -1;
    memcpy(out, sql.c_str(), sql.size() + 1);
    return 0;
}

// ---- Post-fill ----

namespace {

// One cell of a refreshed record.
void FillCellFnV(const DbsFieldSt &f, char *cell)
{
    size_t width = (size_t)f.lLength;
    if (!f.szSourceColumn[0]) {
        switch (f.wKind) {
        case DBS_FK_QUANTITY:
            memset(cell, 0, width);
            cell[0] = '1';
            break;
        case DBS_FK_FILL_ZERO:
            memset(cell, 0, width);
            cell[0] = '0';
            break;
        case DBS_FK_STATUS: case DBS_FK_FILL_EMPTY1: case DBS_FK_FILL_EMPTY2:
            memset(cell, 0, width);
            break;
        default:
            break;
        }
        return;
    }
    if (f.wKind != DBS_FK_STATUS)
        return;
    // A status from the source keeps 11, 21, ...; any other becomes its
    // last digit.
    unsigned v = 0;
    for (size_t k = 0; k < width && cell[k] >= '0' && cell[k] <= '9'; k++)
        v = (v * 10 + (unsigned)(cell[k] - '0')) & 0xFFFF;
    if (v % 10 == 1 && v / 10 != 0)
        return;
    memset(cell, 0, width);
    cell[0] = (char)('0' + v % 10);
}

}  // namespace

BOOL PostFillLinkedFnBL(const char *path)
{
    FileHeld file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file.IsOpen())
        return FALSE;
    HANDLE h = file.handle;
    // Only cells inside the record are touched: the scanner takes no
    // header or field table that does not pass the record-file test.
    DbsScanSt scan;
    bool ok = scan.Load((HFILE)(INT_PTR)h);
    std::vector<const DbsFieldSt *> touched;
    for (int i = 0; ok && i < scan.Header().wFieldCount; i++) {
        const DbsFieldSt &f = scan.Fields()[i];
        bool fills = f.szSourceColumn[0] ? f.wKind == DBS_FK_STATUS
                                         : (f.wKind == DBS_FK_QUANTITY || f.wKind == DBS_FK_FILL_ZERO ||
                                            f.wKind == DBS_FK_STATUS || f.wKind == DBS_FK_FILL_EMPTY1 ||
                                            f.wKind == DBS_FK_FILL_EMPTY2);
        if (fills && f.lLength > 0)
            touched.push_back(&f);
    }
    if (ok && !touched.empty()) {
        // Whole records block by block, each filled and written back in
        // place; every record must have been handed over.
        const DbsHeaderSt &header = scan.Header();
        const size_t rs = (size_t)header.lRecordSize;
        int32_t done = 0;
        scan.Walk(0, [&](char *records, size_t n, int32_t row) -> int32_t {
            for (size_t k = 0; k < n; k++)
                for (const DbsFieldSt *f : touched)
                    FillCellFnV(*f, records + k * rs + f->lOffset);
            if (!WriteAtFnB(h, DbsRowAtFnLL(&header, row), records, (DWORD)(n * rs)))
                return 0;
            done += (int32_t)n;
            return -1;
        });
        ok = done == header.lRecordCount;
    }
    if (!file.Close())
        ok = false;
    return ok ? TRUE : FALSE;
}

void PostFillLinkedFnV(const char *path)
{
    PostFillLinkedFnBL(path);
}

// ---- Refresh ----

void RefreshOdbcDbsFnV(const char *path, int forced)
{
    if (!path || !path[0]) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_NO_DBS_NAME, nullptr);
        return;
    }
    // The header and field table are read plainly, so that a file of the
    // wrong size is reported here with its own message.
    FileHeld held(OpenExistingFileFnHF(path, 1, nullptr));
    if (!held.IsOpen())
        return;
    HFILE file = held.File();
    DbsHeaderSt header;
    std::vector<DbsFieldSt> fields;
    LARGE_INTEGER size;
    bool sound = _lread(file, &header, sizeof header) == sizeof header && header.cSign == DBS_SIGN_CHAR &&
                 header.cVersion == DBS_SIGN && GetFileSizeEx((HANDLE)(INT_PTR)file, &size) &&
                 DbsHeaderIsSoundFnB(&header, size.QuadPart);
    if (sound && header.wFieldCount) {
        fields.resize(header.wFieldCount);
        UINT want = (UINT)(fields.size() * sizeof(DbsFieldSt));
        sound = _lread(file, fields.data(), want) == want && DbsFieldsAreSoundFnB(&header, fields.data());
    }
    held.Close();
    // The password stays only for the connection that tells the source's
    // identifier quote.
    SecretText password;
    password.text = TextUpToNulFnS(header.szPassword, sizeof header.szPassword);
    SecureZeroMemory(header.szPassword, sizeof header.szPassword);
    if (!sound) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DBS_FILE_BROKEN, path);
        return;
    }
    if (!header.szDataSource[0] || !header.wFieldCount)
        return;
    if (!forced && (header.dwLinkFlags & (DBS_LF_REFRESH | DBS_LF_QUERY_PER_KEY)) != DBS_LF_REFRESH)
        return;

    // The records are rebuilt into a file beside the original, filled in
    // there, and then put in its place in one move: a failure on the way
    // leaves the original as it was.
    char full[MAX_PATH], *namePart = nullptr;
    DWORD fl = GetFullPathNameA(path, sizeof full, full, &namePart);
    if (!fl || fl >= sizeof full || !namePart || namePart == full) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DBS_FILE_BROKEN, path);
        return;
    }
    std::string folder(full, (size_t)(namePart - full));
    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "qvr", 0, temp)) {
        ShowLastErrorFnV(g_Engine.OwnerWindow, GetLastError(), path);
        return;
    }
    std::string command = "4";
    AppendParamFnV(&command, temp);
    AppendParamFnV(&command, path);
    // The statement is written in the identifier quote of the source, which
    // the ODBC library tells once connected; the refresh then runs on the
    // same connection. The file's own faults are told before anything is
    // connected: it is built first as a double-quote source takes it (the
    // quote of most), and again when the source quotes otherwise.
    char *sql = (char *)GetTmpBufFnPV(EXTDATA_SQL_SIZE);
    int16_t built = sql ? BuildJoinSqlFnSW(header, fields.data(), '"', sql, EXTDATA_SQL_SIZE) : -1;
    bool passable = ParamFitsFnB(temp, false) && ParamFitsFnB(path, false);
    if (built == 0 && passable) {
        int quote;
        {
            std::string dsn = TextUpToNulFnS(header.szDataSource, sizeof header.szDataSource);
            std::string uid = TextUpToNulFnS(header.szUserId, sizeof header.szUserId);
            WaitShown wait;
            int slot = QvConnectOdbc(dsn.c_str(), uid.c_str(), password.text.c_str());
            quote = slot < 0 ? -1 : QvGetIdentifierQuote(slot);
        }
        if (quote < 0) {
            char error[ODBC_ERROR_TEXT_SIZE] = "";
            QvGetOdbcError(error);
            FreeTmpBufFnV(sql);
            DeleteFileA(temp);
            ErrorMessageByStrFnV(g_Engine.OwnerWindow, error, nullptr);
            return;
        }
        // The file passed as written for double quotes: a refusal now is
        // of a name this source cannot take (one that needs quoting where
        // the source takes none).
        if (quote != '"') {
            built = BuildJoinSqlFnSW(header, fields.data(), (char)quote, sql, EXTDATA_SQL_SIZE);
            if (built == -3)
                built = 0, passable = false;
        }
    }
    if (built != 0 || !passable) {
        if (sql)
            FreeTmpBufFnV(sql);
        DeleteFileA(temp);
        if (built == -1)
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_SQL_TOO_LONG, nullptr);
        else if (built == -3)
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DBS_FILE_BROKEN, path);
        else if (built == 0)
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_EXT_PARAM_REFUSED, path);
        return;
    }
    int result;
    {
        WaitShown wait;
        result = ODBCMain(command.c_str(), sql);
        FreeTmpBufFnV(sql);
    }
    if (result == -1) {
        char error[ODBC_ERROR_TEXT_SIZE] = "";
        QvGetOdbcError(error);
        DeleteFileA(temp);
        ErrorMessageByStrFnV(g_Engine.OwnerWindow, error, nullptr);
        return;
    }
    if (!PostFillLinkedFnBL(temp) || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        DWORD error = GetLastError();
        DeleteFileA(temp);
        ShowLastErrorFnV(g_Engine.OwnerWindow, error, path);
    }
}
