// Calling up database rows for the labellers, and the call-out.
#include "callup.h"
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "batch.h"
#include "batchres.h"
#include "counters.h"
#include "callupres.h"
#include "dblookup.h"
#include "dbops.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "extdata.h"
#include "fmtload.h"
#include "frontdata.h"
#include "heldstate.h"
#include "history.h"
#include "labellers.h"
#include "macrec.h"
#include "opendb.h"
#include "openfmt.h"
#include "perkey.h"
#include "printrequest.h"
#include "printroad.h"
#include "qvusb.h"
#include "tqlib.h"

int32_t CallPrintTarget = 0;

namespace {

bool ListModeFnB()
{
    return (g_Engine.CondFlags & COND_FORMAT_LIST) != 0;
}

// Labellers a call serves: those the format list serves, or all four.
int ServedCountFnI()
{
    if (!ListModeFnB())
        return ENGINE_LABELLERS;
    return FmtListCount < 0 ? 0 : FmtListCount > ENGINE_LABELLERS ? ENGINE_LABELLERS : FmtListCount;
}

// In special mode only labellers 0 to 2 that the operator works on.
bool ServedFnB(int i)
{
    if (i >= ServedCountFnI())
        return false;
    if (g_Engine.SpecialMode)
        return i < 3 && IsMacActivePrinterFnBL(i);
    return true;
}

// Special mode with the operator on the first labeller that can print: the
// controller link is told busy while the call runs.
bool OperatorFirstFnB()
{
    return g_Engine.SpecialMode && IsMacActivePrinterFnBL(GetFirstEnabledMacFnI());
}

// Labeller i's label redrawn and handed over: printed when the row decides
// the format (and the head check is good), printed when its pre-print area
// changed, else sent as a bitmap without printing; then its preview.
void RedrawAndSendFnV(int i, bool rowCall)
{
    MacRecSt *r = &g_MacRecords[i];
    {
        auto whole = WholeDrawingOf(i);
        SendLabelDataFnV(i);
        RefreshMacItemsFnSW(i, 1, 1, 0);
    }
    if (!(g_Engine.SpecialMode && r->IsDisabled)) {
        char option[2] = "";
        DrvIoControlFnI(i, PRIO_GET_OPTION_MACHINE, option, 0);
        if (option[0] == '0')
            NotifyFnV(i + VBN_SRC_OPTION, VBN_NOTICE, 0);
        if (rowCall) {
            if (r->HeadCheckOk)
                PrintMacLabelFnV(i, 0, 1, 0);
        } else if (CheckMacPrePrintFnI(i)) {
            PrintMacLabelFnV(i, 0, 1, 1);
        } else if (DrvHasEntryFnBL(DRV_SEND_BMP_DATA)) {
            DrvSendBmpDataFnI(i, r->GetPrintBitmapFnH(), 0, nullptr, 0);
        }
    }
    RefreshWholePreviewFnV(i);
    NotifyPreviewFnV(i, 0);
}

// The paste settings are keyed by the called row's product code, whose read
// closes the open database; a call by row leaves the database open for the
// next call, so its handle is kept aside meanwhile and put back after.
void ResendPasteKeepingDbFnV()
{
    HANDLE kept = nullptr;
    DbsHeaderSt header = g_OpenDb.Header;
    std::vector<DbsFieldSt> fields;
    if (IsEngineDbOpenFnBL()) {
        int n = header.wFieldCount < OPEN_DB_FIELDS_MAX ? header.wFieldCount : OPEN_DB_FIELDS_MAX;
        fields.assign(g_OpenDb.Fields, g_OpenDb.Fields + n);
        if (!DuplicateHandle(GetCurrentProcess(), (HANDLE)(INT_PTR)g_OpenDb.File, GetCurrentProcess(), &kept, 0,
                             FALSE, DUPLICATE_SAME_ACCESS))
            kept = nullptr;
    }
    ResendPasteSettingsFnV();
    if (!kept)
        return;
    if (IsEngineDbOpenFnBL()) {
        CloseHandle(kept);
        return;
    }
    g_OpenDb.Header = header;
    memcpy(g_OpenDb.Fields, fields.data(), fields.size() * sizeof(DbsFieldSt));
    g_OpenDb.File = (HFILE)(INT_PTR)kept;
}

// The two characters sent for a call-code text.
void CallCodeOfFnV(const char *text, char code[3])
{
    size_t n = strlen(text);
    if (n == 0) {
        strcpy(code, CALLUP_DEFAULT_CODE);
    } else {
        code[0] = n == 1 ? '0' : text[0];
        code[1] = n == 1 ? text[0] : text[1];
        code[2] = '\0';
    }
}

// A labeller's current format, as the name of a row compares with it.
const char *CurrentFormatFnP(int i)
{
    return IsMacLoadedFnBL(i) ? g_MacRecords[i].FmtPath : "";
}

// Puts name in place on labeller i (open) as a row of the format list
// names it. 1 done, 0 when the format or its external data did not open,
// -1 when it opened but its databases differ from the other labellers'
// (the format is closed again then).
int SwitchRowFormatFnI(int i, const char *name, const char *listDb, int refresh)
{
    const char *current = CurrentFormatFnP(i);
    // A labeller without a format takes any name; otherwise equal file
    // names reopen nothing.
    if (current[0] && ComparePureFileNameFnI(name, current) == 0)
        return 1;
    CloseLabellerFmtFnV(i);
    if (!name[0]) {
        NotifyPreviewFnV(i, 0);
        return 1;
    }
    if (OpenMacFormatFnSW(i, name) != 0)
        return 0;
    g_MacRecords[i].SetDbsSlotNameFnV(0, listDb);
    if (LoadExtDataFnSW(i, 1) == 0xFFFF)
        return 0;
    if (!CheckMacDbNamesFnBL()) {
        CloseLabellerFmtFnV(i);
        return -1;
    }
    if (refresh) {
        RefreshMacItemsFnSW(i, 1, 1, 0);
        RefreshWholePreviewFnV(i);
        NotifyPreviewFnV(i, 0);
    }
    AddInputItemsFnV(i);
    return 1;
}

// The row-table group of the call-out: in special mode the highest-numbered
// labeller that is the active printer and has a format.
int CallOutGroupFnI()
{
    if (!g_Engine.SpecialMode)
        return 0;
    for (int n = ENGINE_LABELLERS - 1; n >= 0; n--)
        if (IsMacActivePrinterFnBL(n) && IsMacLoadedFnBL(n))
            return n;
    return 0;
}

// The field of the open database named exactly name, or -1.
int OpenDbFieldNamedFnI(const std::string &name)
{
    if (name.empty())
        return -1;
    for (int f = 0; f < g_OpenDb.Header.wFieldCount && f < OPEN_DB_FIELDS_MAX; f++) {
        const char *field = g_OpenDb.Fields[f].szName;
        if (std::string(field, strnlen(field, sizeof g_OpenDb.Fields[f].szName)) == name)
            return f;
    }
    return -1;
}

std::string OpenDbCellFn(int32_t row, int field)
{
    char value[DBOPS_VALUE_MAX + 1];
    ReadRowColumnExFnUL(row, (uint16_t)field, value, DBOPS_VALUE_MAX);
    return value;
}

// What a call-out takes from a row of a labeller's call-out data file: the
// texts of the call-out item and its key items.
struct CallOutRowSt {
    enum { SKIPPED, OUTSIDE, READ } state = SKIPPED;
    std::vector<std::pair<int, std::string>> texts;   // item, text
};

// Reads row of the call-out item's data file. SKIPPED when the file cannot
// be opened (the labeller is passed over), OUTSIDE when the file does not
// hold the row; READ with no texts when the file has no value column or
// could not be opened again after its refresh.
CallOutRowSt ReadCallOutRowFn(int i, int item, int32_t row)
{
    CallOutRowSt out;
    MacRecSt *r = &g_MacRecords[i];
    char path[DBLOOKUP_PATH_SIZE];
    GetItemDataPathFnV(r, item, path);
    if (!path[0] || !OpenEngineDbFnBL(path, TQ_OPEN_READ))
        return out;
    // A file linked for queries per key holds one key's rows: it is
    // refreshed whole first.
    if (IsOdbcDbsFnBL(g_OpenDb.File)) {
        CloseEngineDbFnV();
        RefreshOdbcDbsFnV(path, 1);
        if (!OpenEngineDbFnBL(path, TQ_OPEN_READ)) {
            out.state = CallOutRowSt::READ;
            return out;
        }
    }
    if (row >= g_OpenDb.Header.lRecordCount) {
        CloseEngineDbFnV();
        out.state = CallOutRowSt::OUTSIDE;
        return out;
    }
    out.state = CallOutRowSt::READ;
    CallOutColumnsSt columns;
    int valueField = GetCallOutColumnsFnBL(r, item, &columns) ? OpenDbFieldNamedFnI(columns.value) : -1;
    if (valueField >= 0) {
        out.texts.emplace_back(item, OpenDbCellFn(row, valueField));
        for (auto &key : columns.keys) {
            int field = OpenDbFieldNamedFnI(key.second);
            if (field >= 0 && key.first >= 1 && key.first <= r->Header.wItemCount)
                out.texts.emplace_back((int)key.first - 1, OpenDbCellFn(row, field));
        }
    }
    CloseEngineDbFnV();
    return out;
}

}  // namespace

BOOL IsFormatRowCallFnBL(int labeller, int slot)
{
    (void)labeller;
    return ListModeFnB() && slot == 0 ? TRUE : FALSE;
}

void ReadCallColumnFnV(int32_t row, uint16_t column, char *buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return;
    buffer[0] = '\0';
    if (row < 0 || column >= g_OpenDb.Header.wFieldCount)
        return;
    ReadRowColumnExFnUL(row, column, buffer, size - 1);
}

BOOL LoadRowFormatsFnBL(int32_t row, int refresh)
{
    char listDb[MAX_PATH] = "";
    if (row < 0 || !GetFirstDbNameFnBL(listDb))
        return FALSE;
    int g = FmtNameRowGroupFnI();
    g_Engine.SelectedRowTable[g][0] = row;
    char names[DBOPS_FMT_NAMES][DBOPS_FMT_NAME_SIZE] = {};
    int count = GetRowFmtNamesFnI(&g_OpenDb.Header, g_OpenDb.Fields, row, names, nullptr);

    // Labellers with a format named check their barcodes with a scanner
    // when the front end asked so (labeller 3 has no scanner check).
    char scanner[ENGINE_LABELLERS] = {0, 0, 0, 0};
    for (int i = 0; i < 3; i++) {
        const char *name = g_Engine.SpecialMode ? names[0] : (i < count ? names[i] : "");
        if (name[0] && IsMacOpenFnBL(i) && FrontBarcodeCheck[i])
            scanner[i] = '1';
    }
    SetMacnoForScanner(scanner);

    int last = count < ENGINE_LABELLERS ? count : ENGINE_LABELLERS;
    for (int i = 0; i < (g_Engine.SpecialMode ? 3 : last); i++) {
        if (!IsMacOpenFnBL(i) || (g_Engine.SpecialMode && !IsMacActivePrinterFnBL(i)))
            continue;
        int done = SwitchRowFormatFnI(i, g_Engine.SpecialMode ? names[0] : names[i], listDb, refresh);
        if (done < 0)
            return FALSE;
        if (done == 0) {
            if (!FmtMachineRefused)
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_ROW_FORMATS_FAILED, nullptr);
            if (g_Engine.SpecialMode) {
                CloseLabellerFmtFnV(g);
            } else {
                for (int k = 0; k < last; k++)
                    CloseLabellerFmtFnV(k);
            }
            return FALSE;
        }
    }
    if (!CheckSameHeaderFieldFnBL())
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_HEADER_FIELDS_DIFFER, nullptr);
    SyncSelectedRecordsFnI();
    return TRUE;
}

uint16_t CallDbsRecordFnSW(uint16_t slot, int32_t row)
{
    // A row the open database does not hold is refused before anything
    // changes: it would blank every item filled from the database.
    if (row < 0 || slot >= CALLUP_SLOTS || !IsEngineDbOpenFnBL() || row >= g_OpenDb.Header.lRecordCount)
        return 0xFFFF;
    const bool operatorFirst = OperatorFirstFnB();
    if (!g_Engine.SpecialMode || operatorFirst)
        WriteHistoryRowFnV(1);
    CallPrintTarget = 0;
    int g = FmtNameRowGroupFnI();
    auto busy = ControllerBusyFor(operatorFirst);
    g_Engine.SelectedRowTable[g][slot] = row;

    if (ListModeFnB() && slot == 0 && !LoadRowFormatsFnBL(row, 0)) {
        busy.UndoNow();
        g_Engine.SelectedRowTable[g][0] = row;
        if (FmtMachineRefused) {
            CloseEngineDbFnV();
            NotifyFnV(VBN_SRC_ENGINE, VBN_CALLUP_REFUSED, 0);
        }
        return 0xFFFF;
    }

    for (int i = 0; i < ENGINE_LABELLERS; i++)
        if (ServedFnB(i) && IsMacLoadedFnBL(i))
            MacDbsRecordFnV(i, slot, row);

    if (FrontScaleConnected && slot == 0) {
        char text[CALLUP_CODE_MAX + 1], code[3];
        ReadCallColumnFnV(row, (uint16_t)(FrontRowNo - 1), text, sizeof text);
        CallCodeOfFnV(text, code);
        QvSendCallCodeFnBL(code);
    }
    const unsigned countCol = g_OpenDb.Header.wPrintCountCol;
    if (countCol != 0) {
        char count[CALLUP_COUNT_MAX + 1];
        ReadCallColumnFnV(row, (uint16_t)(countCol - 1), count, sizeof count);
        CallPrintTarget = (int32_t)strtol(count, nullptr, 10);
    }
    if (!ListModeFnB())
        SendScannerFlagsFnV(0, ENGINE_LABELLERS - 1);

    for (int i = 0; i < ENGINE_LABELLERS; i++)
        if (ServedFnB(i) && IsMacLoadedFnBL(i))
            RedrawAndSendFnV(i, IsFormatRowCallFnBL(i, slot) != FALSE);

    ResendPasteKeepingDbFnV();
    if (countCol != 0 && (!g_Engine.SpecialMode || !IsMacDisabledFnBL(g)))
        SetPrintCountFnV((uint32_t)CallPrintTarget, 0);
    SyncSelectedRecordsFnI();
    return 0;
}

uint16_t CallDbsByKeyFnSW(uint16_t slot, const char *key)
{
    CloseEngineDbFnV();
    char name[MAX_PATH] = "";
    if (slot >= CALLUP_SLOTS)
        return 0xFFFF;
    if (!GetFirstDbSlotNameFnBL(slot, name) || !name[0]) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_CALL_NO_DATABASE + slot, nullptr);
        return 0xFFFF;
    }
    // Only the key search of a file linked for queries per key writes (the
    // fetched row): other databases are opened for reading.
    DbsOpenSt db;
    if (!OpenLookupDbsFnBL(name, &db))
        return 0xFFFF;
    g_OpenDb.Header = db.header;
    memcpy(g_OpenDb.Fields, db.fields.data(), db.fields.size() * sizeof(DbsFieldSt));
    g_OpenDb.File = db.file;
    db.file = HFILE_ERROR;

    int32_t row = SearchDbsKeyFnI(g_OpenDb.File, key ? key : "", &g_OpenDb.Header, g_OpenDb.Fields,
                                  DBOPS_KEY_PRODUCT);
    uint16_t result = 0xFFFF;
    if (row < 0) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_CALL_KEY_NOT_FOUND + slot, key ? key : "");
    } else {
        g_Engine.SelectedRowTable[FmtNameRowGroupFnI()][slot] = row;
        result = CallDbsRecordFnSW(slot, row);
    }
    CloseEngineDbFnV();
    return result;
}

uint16_t SetCallOutDataFnSW(const InputItemSt *entry, int32_t row)
{
    if (row < 0)
        return 0xFFFF;
    CloseEngineDbFnV();
    // Every labeller's row is read first: a row one of the files does not
    // hold refuses the call before any item or row number changes.
    CallOutRowSt rows[ENGINE_LABELLERS];
    for (int i = 0; entry && i < ServedCountFnI(); i++) {
        if (!IsMacLoadedFnBL(i) || !(entry->dwFlags & INPUT_KIND_CALLOUT) || !(entry->dwFlags & (1u << i)))
            continue;
        if (g_Engine.SpecialMode && !IsMacActivePrinterFnBL(i))
            continue;
        rows[i] = ReadCallOutRowFn(i, entry->wItem[i], row);
        if (rows[i].state == CallOutRowSt::OUTSIDE)
            return 0xFFFF;
    }
    g_Engine.SelectedRowTable[CallOutGroupFnI()][0] = row;
    for (int i = 0; i < ENGINE_LABELLERS; i++) {
        if (rows[i].state != CallOutRowSt::READ)
            continue;
        for (auto &text : rows[i].texts)
            g_MacRecords[i].SetItemTextFnBL(text.first, text.second.c_str());
        RedrawAndSendFnV(i, false);
    }
    SyncSelectedRecordsFnI();
    ResendPasteSettingsFnV();
    return 0;
}

// A printing batch calls up its rows itself: the front end's call is refused.
static bool RefusedWhileBatchPrintsFnB()
{
    if (!IsBatchPrintingFnBL())
        return false;
    ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_BATCH_PRINTING, nullptr);
    return true;
}

QVPRTDLL_API int WINAPI VB_CallDbsByData(int slot, const char *key)
try {
    EngineFrame frame;
    g_Engine.InPrinting = FALSE;
    if (RefusedWhileBatchPrintsFnB() || slot < 0 || slot >= CALLUP_SLOTS)
        return 0;
    return CallDbsByKeyFnSW((uint16_t)slot, key) == 0 ? 1 : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_CallDbsByItem(int row, int slot)
try {
    EngineFrame frame;
    g_Engine.InPrinting = FALSE;
    if (RefusedWhileBatchPrintsFnB() || slot < 0 || slot >= CALLUP_SLOTS)
        return 0;
    return CallDbsRecordFnSW((uint16_t)slot, row) == 0 ? 1 : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetCallOutData(int n, int row)
try {
    EngineFrame frame;
    InputItemSt entry;
    if (!GetInputItemInfoFnBL(n, &entry))
        return 0;
    return SetCallOutDataFnSW(&entry, row) < 0xFFFF ? 1 : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
