// The front end's data functions over the engine's open database, the
// input-item table and the batch object, and the service functions.
#include "frontdata.h"
#include <stdlib.h>
#include <string.h>
#include <string>
#include "batch.h"
#include "engine.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "opendb.h"
#include "openfmt.h"
#include "qvdrw/text.h"
#include "tqlib.h"

int32_t FrontRowNo = 2;
BOOL FrontScaleConnected;
BOOL FrontContinue;
BOOL FrontBarcodeCheck[3];

namespace {

// Kept for the front end; nothing reads them back.
int32_t s_BaseFormatOrder[3];
int32_t s_NowFormatNo[3];
double s_LabelWidth, s_LabelHeight;

// The name is cut at the source's size and terminated just past it, so out->szName must hold one
// byte more than f.szName. The type is the low two bits of wFlags, so 0 to 3.
void FieldInfoFnV(const DbsFieldSt &f, FrontFieldInfoSt *out)
{
    // Zeroing first leaves every other field and the padding at 0.
    memset(out, 0, sizeof *out);
    memcpy(out->szName, f.szName, sizeof f.szName);
    out->szName[sizeof f.szName] = '\0';
    out->lLength = f.lLength;
    out->lType = f.wFlags & 3;
}

}  // namespace

// ---- browsing a database file ----

QVPRTDLL_API int WINAPI VB_OpenFile(int slot, const char *path)
try {
    EngineFrame frame;
    // The open database is closed before the slot is checked, so a refused call, for slot 3 or
    // more or an empty slot, also leaves none open.
    CloseEngineDbFnV();
    if (slot >= 3)
        return -1;
    // A negative slot uses path as given. Slots 0 to 2 take the slot's path, and their message id
    // is 40835 + slot, for example 40836 for slot 1.
    if (slot >= 0) {
        path = FindDbSlotPathFnP(slot);
        if (!path || !path[0]) {
            ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_SLOT_NO_DATABASE + slot, nullptr);
            return -1;
        }
    }
    return path && OpenEngineDbFnBL(path, 0) ? 0 : -1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API int WINAPI VB_CloseFile(int, int)
try {
    CloseEngineDbFnV();
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetDbsStructure(int, FrontStructureSt *out)
try {
    if (!IsEngineDbOpenFnBL() || !out)
        return 0;
    out->lFields = g_OpenDb.Header.wFieldCount;
    out->lRecords = g_OpenDb.Header.lRecordCount;
    // The batch version puts the current row in this third member; here it is always 0.
    out->lThird = 0;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetDbsDataInfo(int, int field, FrontFieldInfoSt *out)
try {
    // The field is bounded by both the header's count and OPEN_DB_FIELDS_MAX, the most that Fields
    // holds.
    if (!IsEngineDbOpenFnBL() || !out || field < 0 || field >= g_OpenDb.Header.wFieldCount ||
        field >= OPEN_DB_FIELDS_MAX)
        return 0;
    FieldInfoFnV(g_OpenDb.Fields[field], out);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetDbsData(int, int record, int field, char *buffer, int size)
try {
    EngineFrame frame;
    if (!IsEngineDbOpenFnBL() || !buffer || size < 1)
        return -1;
    int32_t n = ReadEngineDbCellFnI(record, field, buffer, (uint32_t)size);
    if (n < 0)
        return -1;
    // The terminator is added only when there is room: a cell that fills the whole buffer comes
    // back unterminated, with n equal to size.
    if (n < size)
        buffer[n] = '\0';
    return n;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API int WINAPI VB_GetDbsItems(int, int a, int b, char *buffer, int size)
try {
    EngineFrame frame;
    int32_t count = g_OpenDb.Header.lRecordCount;
    // The call is refused only when both ends lie past the last record. Otherwise the range is
    // ordered and clipped: with 5 records, a = 7 and b = 2 give rows 2 to 4.
    if (!IsEngineDbOpenFnBL() || (a >= count && b >= count))
        return -1;
    int32_t first = a < b ? a : b, last = a < b ? b : a;
    if (last > count - 1)
        last = count - 1;
    if (first < 0)
        first = 0;
    int fields = g_OpenDb.Header.wFieldCount < OPEN_DB_FIELDS_MAX ? g_OpenDb.Header.wFieldCount : OPEN_DB_FIELDS_MAX;
    // A record takes at most its cells, a TAB or CR per field and the LF;
    // the text stays terminated.
    int64_t room = fields + 1;
    for (int f = 0; f < fields; f++)
        room += g_OpenDb.Fields[f].lLength > 0 ? g_OpenDb.Fields[f].lLength : 0;
    int written = 0;
    if (buffer && size > 0)
        buffer[0] = '\0';
    // A record is added only while written + room < size, so it never overruns. Records that do
    // not fit are dropped, and a null buffer gets none.
    for (int32_t r = first; buffer && r <= last && fields > 0 && written + room < size; r++) {
        for (int f = 0; f < fields; f++) {
            int32_t len = g_OpenDb.Fields[f].lLength;
            if (len > 0) {
                int32_t n = ReadEngineDbCellFnI(r, f, buffer + written, (uint32_t)len);
                // n is the bytes read, and strnlen stops at an embedded NUL, so a padded cell adds
                // only its text.
                written += n > 0 ? (int)strnlen(buffer + written, (size_t)n) : 0;
            }
            // A TAB goes between fields and a CR after the last, then an LF, so each record ends
            // with CR LF.
            buffer[written++] = f == fields - 1 ? '\r' : '\t';
        }
        buffer[written++] = '\n';
        buffer[written] = '\0';
    }
    // The count is the clipped range, not the records that fit: rows 2 to 4 give 3 even if one
    // record was written, or none with a null buffer.
    return last - first + 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API void WINAPI VB_GetProductCodeFnV(int lab, char *buffer, int size, int)
try {
    EngineFrame frame;
    GetProductCodeFnI(lab, buffer, size);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

// ---- input items ----

QVPRTDLL_API int WINAPI VB_GetInputItemNum(void)
try {
    return GetInputItemNumFnI();
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetInputItemInfo(int n, FrontInputInfoSt *out, int32_t *type)
try {
    EngineFrame frame;
    InputItemSt e;
    if (!GetInputItemInfoFnBL(n, &e))
        return 0;
    if (out) {
        memset(out, 0, sizeof *out);
        memcpy(out->szName, e.szName, sizeof e.szName);
        out->lLength = (int32_t)e.dwLength;
        out->dwFlags = e.dwFlags;
        // An item is editable unless INPUT_READONLY is set.
        out->lEditable = (e.dwFlags & INPUT_READONLY) ? 0 : 1;
    }
    if (type) {
        int first = GetInputItemSlotFnI(n);
        // The type is NONE when the item's first slot or its item index is out of range. Otherwise
        // CALLOUT comes before COUNTER, and COUNTER before SLOT. SLOT takes the low two bits of
        // the macro item's flags.
        if (first < 0 || first >= ENGINE_LABELLERS || e.wItem[first] >= MAC_ITEMS_MAX)
            *type = INPUT_TYPE_NONE;
        else if (e.dwFlags & INPUT_KIND_CALLOUT)
            *type = INPUT_TYPE_CALLOUT;
        else if (e.dwFlags & INPUT_KIND_COUNTER)
            *type = INPUT_TYPE_COUNTER;
        else if (e.dwFlags & INPUT_KIND_SLOT)
            *type = (int32_t)(g_MacRecords[first].Items[e.wItem[first]].wFlags & 3);
        else
            *type = INPUT_TYPE_SLOT0;
    }
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetInputData(int n, BSTR *value)
try {
    EngineFrame frame;
    InputItemSt e;
    if (!value || !GetInputItemInfoFnBL(n, &e))
        return 0;
    // The buffer is the item's length plus four bytes. A failed read leaves empty text.
    std::string text(e.dwLength + 4, '\0');
    if (!GetInputDataFnBL(n, &text[0], (int)text.size()))
        text[0] = '\0';
    size_t len = strlen(text.c_str());
    // Empty text frees the caller's old string and returns 1 with a null BSTR.
    if (len == 0) {
        SysFreeString(*value);
        *value = nullptr;
        return 1;
    }
    // The front end owns the string: it gets the text with its NUL.
    BSTR made = SysAllocStringByteLen(text.c_str(), (UINT)(len + 1));
    // When the allocation fails, the caller's old string is left in place.
    if (!made)
        return 0;
    SysFreeString(*value);
    *value = made;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API uint32_t WINAPI VB_IsChangedItem(int n)
try {
    InputItemSt e;
    // The INPUT_CHANGING bit itself comes back, not 1, so any non-zero result means changed.
    return GetInputItemInfoFnBL(n, &e) ? (e.dwFlags & INPUT_CHANGING) : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<uint32_t>(0);
}

QVPRTDLL_API int WINAPI VB_SetInputData(int n, const char *text)
try {
    EngineFrame frame;
    if (n < 0 || n >= GetInputItemNumFnI())
        return 0;
    return SetInputDataFnBL(n, text, 0, 1);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_IsCallOutItem(int n, char *buffer, int size)
try {
    EngineFrame frame;
    InputItemSt e;
    if (!GetInputItemInfoFnBL(n, &e) || !(e.dwFlags & INPUT_KIND_CALLOUT))
        return 0;
    int first = GetInputItemSlotFnI(n);
    if (first < 0 || first >= ENGINE_LABELLERS)
        return 0;
    const char *text = g_MacRecords[first].GetCallOutTextFnPCH(e.wItem[first]);
    // A null call-out text copies as empty. lstrcpynA cuts to size - 1 characters and terminates.
    // The result is 1 for a call-out item even with no buffer.
    if (buffer && size > 0)
        lstrcpynA(buffer, text ? text : "", size);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

// ---- batch files ----

int BatchFieldOfColumnFnI(int column)
{
    int count = (int)g_Batch.Fields.size();
    if (!IsBatchOpenFnBL() || count == 0 || column < 0)
        return -1;
    // Columns 0 and 1 count back from the end: with 5 fields, column 0 is field 4 and column 1 is
    // field 3. With a single field, column 1 gives -1.
    if (column < 2)
        return count - 1 - column;
    // With exactly three fields, every column from 2 on is field 0.
    if (count == 3)
        return 0;
    // When the first two sequences are both 0, sequences are ignored and column c is field c - 2.
    // That can pass the last field, which VB_GetBthData checks.
    if (count >= 2 && g_Batch.Fields[0].wColumnSeq == 0 && g_Batch.Fields[1].wColumnSeq == 0)
        return column - 2;
    for (int f = 0; f < count; f++)
        if (g_Batch.Fields[f].wColumnSeq == column - 2)
            return f;
    // No field has that sequence: the last one looked at.
    return count - 1;
}

int BthStatRangeFnI(int a, int b)
{
    // For example, (5, 3) gives 1, (5, 4) gives 0, and (2, 3) gives 0.
    return a < 3 ? 0 : (b >= 0 && b < 4);
}

QVPRTDLL_API int WINAPI VB_OpenBthFile(const char *path)
try {
    EngineFrame frame;
    // Every format is closed first, so no earlier format outlives this call.
    for (int i = 0; i < 3; i++)
        VB_CloseFmtFile(i);
    if (!OpenBatchFileFnBL(path))
        return 0;
    char names[BATCH_NAMES_SIZE];
    bool opened = false;
    // When true, names holds one format-list name; otherwise it holds three names, BATCH_NAME_SIZE
    // bytes apart.
    if (GetBatchFormatNamesFnBL(names)) {
        // A format-list database serves every labeller.
        g_Engine.CondFlags |= COND_FORMAT_LIST;
        names[BATCH_NAMES_SIZE - 1] = '\0';
        // Labeller -1 opens for all of them; a result of 0 counts as opened.
        opened = OpenFmtFileFnSW(-1, names, 0, 1) == 0;
    } else {
        g_Engine.CondFlags &= ~COND_FORMAT_LIST;
        for (int i = 0; i < 3; i++) {
            char *name = names + i * BATCH_NAME_SIZE;
            name[BATCH_NAME_SIZE - 1] = '\0';
            // Only labellers with an open macro and a non-empty name are tried. One success is
            // enough.
            if (IsMacOpenFnBL(i) && name[0] && OpenFmtFileFnSW(i, name, 0, 1) == 0)
                opened = true;
        }
    }
    // A batch with no format opened is closed again.
    if (!opened)
        CloseBatchFileFnV();
    return opened ? 1 : 0;
} catch (...) {
    // The formats were closed first and the batch open failed whole: what
    // is open now this call opened, and a failed call leaves none of it.
    if (IsBatchOpenFnBL())
        CloseBatchFileFnV();
    for (int i = 0; i < 3; i++)
        VB_CloseFmtFile(i);
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_CloseBthFile(void)
try {
    EngineFrame frame;
    // A batch that is printing saves its progress and sets the saved row to 2 before it closes.
    if (IsBatchPrintingFnBL()) {
        SaveBatchProgressFnV();
        SetBatchSavedRowFnV(2);
    }
    CloseBatchFileFnV();
    for (int i = 0; i < 3; i++)
        VB_CloseFmtFile(i);
    // Mode 2 turns batch printing off; the result is that call's notification.
    return VB_SetPrtMode(2);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBthStructure(FrontStructureSt *out)
try {
    EngineFrame frame;
    DbsHeaderSt header;
    if (!out || GetBatchHeaderFnI(&header) < 0)
        return 0;
    int shown = 0;
    for (auto &f : g_Batch.Fields)
        if (f.wColumnSeq < 0xFFFF)
            shown++;
    out->lFields = shown;
    out->lRecords = header.lRecordCount;
    out->lThird = GetBatchCurrentRowFnI();
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBthDataInfo(int column, FrontFieldInfoSt *out)
try {
    EngineFrame frame;
    int f = BatchFieldOfColumnFnI(column);
    if (f < 0 || !out)
        return 0;
    FieldInfoFnV(g_Batch.Fields[f], out);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBthData(int row, int column, char *buffer, int size)
try {
    EngineFrame frame;
    int f = BatchFieldOfColumnFnI(column);
    // The field is checked against the count, since column mapping can pass the last field.
    if (f < 0 || f >= (int)g_Batch.Fields.size())
        return 0;
    return GetBatchCellFnI(row, f, buffer, size);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBthCurrentItemFnI(void)
try {
    return GetBatchCurrentRowFnI();
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-2);
}

QVPRTDLL_API int WINAPI VB_GetBthItemStatusFnI(int row)
try {
    EngineFrame frame;
    return GetBatchRowStatusFnI(row);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API int WINAPI VB_SetBthItemStatusFnBL(int row)
try {
    EngineFrame frame;
    int now = GetBatchRowStatusFnI(row);
    // The status cycles PENDING to DONE to SKIP to PENDING; any other status becomes PENDING.
    char next = now == BTH_ROW_PENDING ? BTH_ROW_DONE : now == BTH_ROW_DONE ? BTH_ROW_SKIP : BTH_ROW_PENDING;
    return SetBatchRowStatusFnI(row, next);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetPrtMode(int on)
try {
    EngineFrame frame;
    // Only 1 turns batch mode on; the front end is then told its format source changed.
    SetBatchModeFnV(on == 1);
    return NotifyFnBL(VBN_SRC_ENGINE, VBN_FORMAT_SOURCE, 0);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetPrtMode(void)
try {
    // 0 means no batch, 1 printing, and 2 a batch open but not printing.
    return !IsBatchOpenFnBL() ? 0 : IsBatchPrintingFnBL() ? 1 : 2;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBthStatNoFnI(void)
try {
    return GetBatchStatNoFnI();
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API void WINAPI VB_SaveBthPrintedNo(void)
try {
    EngineFrame frame;
    SaveBatchProgressFnV();
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

// ---- services and switches ----

QVPRTDLL_API int WINAPI VB_SetNetSetting(const char *commandLine)
try {
    EngineFrame frame;
    if (!commandLine)
        return 0;
    // CreateProcessA takes a writable command line, so the text is copied first.
    std::string line = commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    // The call blocks with no timeout until the process ends. The result 1 means it started and
    // ended; its exit code is not looked at.
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0;
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_ClearHdtFile(void)
try {
    EngineFrame frame;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(FRONT_CONFIG_FOLDER "\\*.hdt", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // The pattern also matches longer extensions through their short
        // names: only history files go.
        size_t n = strlen(found.cFileName);
        // Sub-folders and names shorter than four characters are skipped. The extension test
        // ignores case.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || n < 4 ||
            !SameAsciiTextFnB(found.cFileName + n - 4, ".hdt"))
            continue;
        // Files that cannot be deleted are passed over.
        DeleteFileA((std::string(FRONT_CONFIG_FOLDER "\\") + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API void WINAPI VB_SetChangeReturnFnV(void)
try {
    ChangeReturnCharFlagFnV();
    DoChangeDoReturn();
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_LoadStrFnI(int a, int b, int c, int d)
try {
    return VBLoadIniStrFnI(a, b, c, d);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_DoTest(int)
try {
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_SetDealType(int v)
try {
    // Resume is on only for 1.
    BatchResumeOn = v == 1;
    return BatchResumeOn;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetConnectScale(int v)
try {
    // The scale counts as connected when v is 0.
    FrontScaleConnected = v == 0;
    return FrontScaleConnected;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetRowNo(int v)
try {
    FrontRowNo = v;
    return v;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_Continue(void)
try {
    FrontContinue = TRUE;
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_SetBarCodeCheckFnV(int a, int b, int c)
try {
    // Each check is on when its argument is 0; c comes back unchanged.
    FrontBarcodeCheck[0] = a == 0;
    FrontBarcodeCheck[1] = b == 0;
    FrontBarcodeCheck[2] = c == 0;
    return c;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetBaseFormatOrderFnV(int a, int b, int c)
try {
    const int v[3] = {a, b, c};
    // Values 1 to 3 are stored zero-based; others leave their entry as it was. For example, (2, 5,
    // 3) stores 1 and 2, keeps entry 1, and returns 2.
    for (int i = 0; i < 3; i++)
        if (v[i] >= 1 && v[i] <= 3)
            s_BaseFormatOrder[i] = v[i] - 1;
    return c >= 1 && c <= 3 ? c - 1 : c;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetNowFormatNo(int a, int b, int c)
try {
    // Each value is stored minus one, with no range check.
    s_NowFormatNo[0] = a - 1;
    s_NowFormatNo[1] = b - 1;
    s_NowFormatNo[2] = c - 1;
    return a - 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetLabelSize(int index, double width, double height)
try {
    // Both sizes are stored ten times larger, and the index comes back times 16: index 3 gives 48.
    s_LabelWidth = width * 10;
    s_LabelHeight = height * 10;
    return index * 16;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
