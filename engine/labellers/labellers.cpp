// The per-labeller layer of the front end's operations.
#include "engine.h"
#include "labellers.h"
#include <stdio.h>
#include <string.h>
#include "counters.h"
#include "driver.h"
#include "events.h"
#include "fmtload.h"
#include "heldstate.h"
#include "history.h"
#include "labellersres.h"
#include "macrec.h"
#include "opendb.h"
#include "preview.h"
#include "printrequest.h"
#include "printroad.h"
#include "inputs.h"
#include "batch.h"
#include "canvas.h"
#include "qvusb.h"
#include "tqlib.h"

// The preview zoom step of each labeller: 0 none, 1 to 3 for 1, 1.5 and 2
// times the base zoom.
static int MacZoomStep[ENGINE_LABELLERS];

// Range check that the per-labeller functions run before they index g_MacRecords, MacZoomStep or
// the engine's per-labeller arrays. It accepts only 0 to ENGINE_LABELLERS - 1.
static bool InRangeFnB(int n)
{
    return n >= 0 && n < ENGINE_LABELLERS;
}

void InitMacNumbersFnV()
{
    // Each record is given its own table index as its labeller number, cast to one byte.
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        g_MacRecords[n].SetLabellerNoFnV((uint8_t)n);
}

BOOL IsMacActivePrinterFnBL(int n)
{
    // && binds tighter than ?:, so an out-of-range n yields FALSE without reading the record.
    return InRangeFnB(n) && g_MacRecords[n].ActivePrinter ? TRUE : FALSE;
}

void SetMacActivePrinterFnV(int n, uint32_t flag)
{
    if (InRangeFnB(n))
        g_MacRecords[n].ActivePrinter = flag;
}

double GetMacViewZoomFnDB(int n)
{
    // A labeller that is not open reports 0.0. VB_ChangeViewZoomFnV takes that value to mean there
    // is nothing to zoom.
    return IsMacOpenFnBL(n) ? g_MacRecords[n].FitZoom : 0.0;
}

BOOL IsMacZoomFlagFnBL(int n)
{
    return InRangeFnB(n) && g_MacRecords[n].ZoomFitted ? TRUE : FALSE;
}

/* ---- across the labellers ---- */

int GetFirstEnabledMacFnI()
{
    int first = FirstPrintableMacFnI();
    // With no printable labeller, labeller 0 stands in, so callers always get an index they can
    // use.
    return first < 0 ? 0 : first;
}

BOOL GetFirstDbNameFnBL(char *buffer)
{
    // The first database name is the one in slot 0.
    return GetFirstDbSlotNameFnBL(0, buffer);
}

const char *FindDbSlotPathFnP(int slot)
{
    // A slot outside 0 to COUNTER_DB_SLOTS - 1 has no path.
    if (slot < 0 || slot >= COUNTER_DB_SLOTS)
        return nullptr;
    // Active labellers are scanned in order, and the first non-empty name for the slot wins.
    // Example: labeller 0 has slot 1 empty and labeller 2 holds a name there, so labeller 2's name
    // is returned.
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        const char *name = g_MacRecords[n].Header.szDbsFile[slot];
        size_t len = strnlen(name, sizeof g_MacRecords[n].Header.szDbsFile[slot]);
        // Requiring len below the array size means the terminator lies inside the array, so the
        // returned pointer is a complete string.
        if (len > 0 && len < sizeof g_MacRecords[n].Header.szDbsFile[slot])
            return name;
    }
    return nullptr;
}

// The file name of path without folder and extension into buffer (size
// bytes, cut at a character boundary); zero-filled when there is no path.
static void PureNameIntoFnV(const char *path, char *buffer, int size)
{
    if (!buffer || size < 1)
        return;
    // The buffer is zero-filled first, so a null path or an over-long one leaves an empty,
    // terminated name.
    memset(buffer, 0, (size_t)size);
    if (!path)
        return;
    char pure[MAX_PATH] = "";
    // Only paths shorter than MAX_PATH are handed to GetPureFileNameFnV, which writes into the
    // MAX_PATH-sized pure.
    if (strlen(path) < MAX_PATH)
        GetPureFileNameFnV(path, pure);
    CopyTextCutFnV(buffer, (size_t)size, pure);
}

int GetFirstDbPureNameFnI(char *buffer, int size)
{
    const char *path = FindDbSlotPathFnP(0);
    PureNameIntoFnV(path, buffer, size);
    // The result is 1 whenever a slot-0 database exists, even if its pure name came out empty.
    return path ? 1 : 0;
}

BOOL CheckMacDbNamesFnBL()
{
    // For each slot, the first active labeller's name is the reference. Another active labeller
    // with a non-empty name that differs from it, compared as ASCII within the array size, shows
    // an error and fails the check. Empty names are not compared.
    for (int slot = 0; slot < COUNTER_DB_SLOTS; slot++) {
        const char *first = FindDbSlotPathFnP(slot);
        if (!first)
            continue;
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            if (!IsMacActiveFnBL(n))
                continue;
            const char *name = g_MacRecords[n].Header.szDbsFile[slot];
            if (name[0] && !SameAsciiTextFnB(name, first, sizeof g_MacRecords[n].Header.szDbsFile[slot])) {
                ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_DBS_NAMES_DIFFER, nullptr);
                return FALSE;
            }
        }
    }
    return TRUE;
}

BOOL CheckSameHeaderFieldFnBL()
{
    // Special mode skips the check.
    if (g_Engine.SpecialMode)
        return TRUE;
    uint32_t seen = 0;
    // Only labellers 0 to 2 are compared, and zero flags are ignored. Example: 0, 5, 5 passes; 5,
    // 0, 6 fails.
    for (int n = 0; n < 3; n++) {
        uint32_t value = g_MacRecords[n].Header.dwDateFlags;
        if (!value)
            continue;
        if (seen && value != seen)
            return FALSE;
        seen = value;
    }
    return TRUE;
}

/* ---- selected rows ---- */

void SetMacSelectedRowFnV(int n, int slot, int32_t row)
{
    if (!InRangeFnB(n) || slot < 0 || slot >= ENGINE_ROW_SLOTS)
        return;
    // In special mode each labeller keeps its own row set. Otherwise every labeller shares set 0,
    // whatever n is.
    g_Engine.SelectedRowTable[g_Engine.SpecialMode ? n : 0][slot] = row;
    // The change reaches every record's SlotRows at once.
    SyncSelectedRecordsFnI();
}

int SyncSelectedRecordsFnI()
{
    // Each record copies its set: its own in special mode, set 0 otherwise. The function always
    // returns 1.
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        memcpy(g_MacRecords[n].SlotRows, g_Engine.SelectedRowTable[g_Engine.SpecialMode ? n : 0],
               sizeof g_MacRecords[n].SlotRows);
    return 1;
}

/* ---- one labeller through the driver ---- */

void SetMacEnableOnDriverFnV(int n, int start)
{
    if (!InRangeFnB(n))
        return;
    bool enabled = !g_MacRecords[n].IsDisabled;
    // The enable state travels to the driver as the one-character text "1" or "0".
    char value[2] = {enabled ? '1' : '0', '\0'};
    DrvIoControlFnI(n, PRIO_SET_ENABLE, value, 0);
    // The start command goes only to a loaded labeller, and only when start is exactly 1.
    if (IsMacLoadedFnBL(n) && start == 1)
        DrvSendLabelStartCommandFnI(n, enabled ? 1 : 0);
    NotifyFnV(n, VBN_LABELLER_STATE, 0);
}

uint16_t OpenMacFormatFnSW(int n, const char *path)
{
    // 0xFFFF is the failure value, both for a bad labeller number and for a refused load.
    if (!InRangeFnB(n))
        return 0xFFFF;
    MacRecSt *r = &g_MacRecords[n];
    // The enable index is 1 only while the format is being replaced. It is put back to 0 whether
    // the load succeeds or fails.
    r->SetMacEnableIndexFnV(1, (uint32_t)n);
    int16_t result = ReplaceFormatFnSW(r, path);
    r->SetMacEnableIndexFnV(0, (uint32_t)n);
    if (result != 0)
        return 0xFFFF;
    // The driver keys the print and stop offsets of the labeller's labels
    // by this path: it learns a new one only once that format is the
    // labeller's, so a refused load leaves it with the format still loaded.
    if (DrvHasEntryFnBL(DRV_PRINT_NOTIFY))
        DrvPrintNotifyFnI(n, 1, r->FmtPath);
    // The history columns take the new format's link items, none of the
    // format it replaced.
    UnmapHistoryItemsFnV(n);
    MapHistoryItemsFnV(n);
    // The state notice is raised only when the newly opened labeller is disabled.
    if (r->IsDisabled)
        NotifyFnV(n, VBN_LABELLER_STATE, 0);
    return 0;
}

void CloseMacFormatFnV(int n)
{
    if (!InRangeFnB(n))
        return;
    MacRecSt *r = &g_MacRecords[n];
    // Only an active labeller's record is reset, its history items unmapped and the driver told
    // with code 12.
    if (IsMacActiveFnBL(n)) {
        // No history column takes an item of a format that is gone.
        UnmapHistoryItemsFnV(n);
        r->ResetRecordFnV();
        if (DrvHasEntryFnBL(DRV_PRINT_NOTIFY))
            DrvPrintNotifyFnI(n, 12, nullptr);
        NotifyPreviewFnV(n, 0);
    }
    r->Header.bPrePrintArea = 0;
    // Outside special mode this clears shared set 0, so closing any labeller drops the selected
    // rows of all of them.
    int set = g_Engine.SpecialMode ? n : 0;
    for (int slot = 0; slot < ENGINE_ROW_SLOTS; slot++)
        g_Engine.SelectedRowTable[set][slot] = -1;
    SyncSelectedRecordsFnI();
}

// The paste settings are kept per format, database and product: labeller
// n's format path, the first slot-0 database and the selected row's
// product code.
struct PasteKeySt {
    char format[MAC_PATH_SIZE];
    char database[MAX_PATH];
    char product[256];
};

static void PasteKeyFnV(int n, PasteKeySt *key)
{
    // Zeroing the whole key keeps every field terminated. The product code is given size - 1
    // bytes, so its last byte stays zero.
    memset(key, 0, sizeof *key);
    CopyTextCutFnV(key->format, sizeof key->format, g_MacRecords[n].FmtPath);
    if (!GetFirstDbNameFnBL(key->database))
        key->database[0] = '\0';
    GetProductCodeFnI(n, key->product, (int)sizeof key->product - 1);
}

// A conveyor speed outside 1 to 5 is taken as 1.
static long SpeedLevelFnL(long speed)
{
    // Examples: 3 stays 3, while 0 and 7 both become 1.
    return speed >= 1 && speed <= 5 ? speed : 1;
}

void ResendPasteSettingsFnV()
{
    // The lowest-numbered active labeller's key chooses the stored speed that is announced and
    // sent.
    int first = -1;
    for (int n = 0; n < ENGINE_LABELLERS && first < 0; n++)
        if (IsMacActiveFnBL(n))
            first = n;
    if (first < 0)
        return;
    PasteKeySt key;
    PasteKeyFnV(first, &key);
    long offset = 0, speed = 0;
    PastePosRecordIO(key.format, key.database, key.product, first, &offset, &speed, POSFILE_READ);
    // The speed is normalised before it is raised as an event and sent.
    speed = SpeedLevelFnL(speed);
    RaiseEventFnV(PRTEV_PASTE_LEVEL, (LPARAM)speed);
    if (!DrvHasEntryFnBL(DRV_SEND_PASTE_SETTING))
        return;
    // Every active labeller receives that same speed, but under its own format, database and
    // product key.
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        PasteKeySt own;
        PasteKeyFnV(n, &own);
        DrvSendPasteSettingFnI(n, own.format, own.database, own.product, (int)speed, 1);
    }
}

/* ---- a changed label to the labeller ---- */

// Whether a pre-print feed goes before the label: never with the no-feed
// flag f; after a label without pre-print area once the record's feed flag
// was set; with a pre-print area on a call-up, when the labeller is in mode
// '0' and the data changed or the pre-print area differs.
static bool FeedNeededFnB(MacRecSt *r, char mode, int f, int c, int d)
{
    // FeedNeededFnB also updates r->FeedFlag, so calling it changes the decision for the next
    // label.
    if (f)
        return false;
    // A label with a pre-print area sets FeedFlag. The next label without one clears it, whatever
    // the mode, and feeds once only in mode '0'.
    if (r->Header.bPrePrintArea == 0 && r->FeedFlag) {
        r->FeedFlag = 0;
        return mode == '0';
    }
    // For a call-up with a pre-print area in mode '0', d forces a feed; otherwise the pre-print
    // buffer check decides.
    if (r->Header.bPrePrintArea == 1 && c) {
        r->FeedFlag = 1;
        if (mode == '0')
            return d ? true : CheckPrePrintBufFnBL(r) != FALSE;
    }
    return false;
}

// Raises a driver event of the engine's own for labeller n with text.
static void RaiseMacEventFnV(int code, int n, const char *text)
{
    // The event is built on the stack, so the pointer passed as LPARAM is valid only during
    // RaiseEventFnV.
    PrEventSt event = {};
    event.bCode = (uint8_t)n;
    CopyTextCutFnV(event.szText, sizeof event.szText, text);
    RaiseEventFnV(code, (LPARAM)&event);
}

void PrintMacLabelFnV(int n, int f, int c, int d)
{
    if (!IsMacActiveFnBL(n))
        return;
    MacRecSt *r = &g_MacRecords[n];
    // The request points at the record's header and at two zeroed data blocks, and carries f as
    // its extra value. The paste offset is then filled in.
    PrPrintDataSt requestA = {}, printerB = {};
    PrParaSt para = {};
    para.pHeader = &r->Header;
    para.pDataA = &requestA;
    para.pDataB = &printerB;
    para.dwExtra = (uint32_t)f;
    GetPasteOffsetFnV(n, &para, 0);

    // The state character "0" is sent before the mode is read. mode[0] is the character that
    // FeedNeededFnB compares with '0'.
    char state[2] = "0", mode[2] = "";
    DrvIoControlFnI(n, PRIO_SET_STATE_CHAR, state, 0);
    DrvIoControlFnI(n, PRIO_GET_LABELLER_MODE, mode, 0);
    bool feed = FeedNeededFnB(r, mode[0], f, c, d);
    int feedAfterCassette = (int)GetPrivateProfileIntA("Print Condition", "FeedAfterCassete", 0, ZOLGetIniFileName());
    // Besides FeedNeededFnB's decision, a pending pre-print request also causes a feed. This needs
    // f at 0, the labeller mode not 2 and the FeedAfterCassete setting at 0.
    if (feed || (!f && g_Engine.PrePrintNeeded[n] && g_Engine.LabellerMode[n] != 2 && feedAfterCassette == 0)) {
        // The pending request is used up here, so it causes one feed only.
        g_Engine.PrePrintNeeded[n] = FALSE;
        CheckPrePrintBufFnBL(r);
        // State '1' is sent for the feed, replacing the '0' set above.
        state[0] = '1';
        DrvIoControlFnI(n, PRIO_SET_STATE_CHAR, state, 0);
        char format[256] = "", text[300] = "";
        // The message names the labeller counted from 1. If the string resource is missing, the
        // text stays empty.
        if (LoadStringFnI(IDS_QVE_PREPRINT_FEED, format, sizeof format) > 0)
            snprintf(text, sizeof text, format, n + 1);
        RaiseMacEventFnV(PRTEV_PRINT_START, n, text);
    }
    // The call-code path runs only when the driver has that entry. On failure an error is shown,
    // and no end event follows.
    if (DrvHasEntryFnBL(DRV_CALL_CODE) && !DrvCallCodeFnI(n, &para, r->GetPrintBitmapFnH(), c)) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_CALL_CODE_FAILED, nullptr);
        return;
    }
    // The end event follows only a feed chosen by FeedNeededFnB.
    if (feed)
        RaiseMacEventFnV(PRTEV_PRINT_END, n, "");
}

void SendLabelDataFnV(int n)
{
    // Only the LM510LL printer type receives label data. Any other type returns at once.
    if (!InRangeFnB(n) || g_MacRecords[n].Header.wPrtType != PRT_TYPE_LM510LL)
        return;
    // Items are refreshed before the label data is prepared and the request is filled from them.
    RefreshMacItemsFnSW(n, 1, 1, 1);
    PrepareMacLabelDataFnV(n);
    PrParaSt para;
    FillPrintRequestFnV(n, &para);
    DrvSendLabelDataCommandFnI(n, &para);
}

/* ---- previews ---- */

void RefreshAllPreviewsFnV()
{
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        RefreshWholePreviewFnV(n);
        // NeedsScroll is cleared only for the labellers whose preview was redrawn.
        g_MacRecords[n].NeedsScroll = 0;
    }
}

void NotifyPreviewFnV(int n, int flag)
{
    NotifyFnV(n, VBN_PREVIEW, flag);
    NotifyFnV(n, VBN_PREVIEW_ZOOM, IsMacZoomFlagFnBL(n) ? 1 : 0);
}

int SetMacViewZoomFnI(double zoom, int n)
{
    // Zoom and scroll change only for an open labeller, but every active preview is redrawn. The
    // result is 1 when open.
    bool open = IsMacOpenFnBL(n) != FALSE;
    if (open) {
        g_MacRecords[n].SetMacZoomFnV(zoom);
        CheckScrollFnV(&g_MacRecords[n]);
    }
    RefreshAllPreviewsFnV();
    if (open)
        NotifyPreviewFnV(n, 1);
    return open ? 1 : 0;
}

// The zoom of step 1, 2, 3 as a multiple of the base zoom.
static double ZoomFactorFnD(int step)
{
    // Step 0 and step 1 both give 1.0.
    return step == 2 ? 1.5 : step == 3 ? 2.0 : 1.0;
}

QVPRTDLL_API void WINAPI VB_ChangeViewZoomFnV(int n)
try {
    EngineFrame frame;
    double base = GetMacViewZoomFnDB(n);
    // A zero base means the labeller is not open, so its step stays unchanged.
    if (base == 0.0)
        return;
    // Steps go 1, 2, 3 and round again; a labeller not zoomed yet starts at 1.
    MacZoomStep[n] = MacZoomStep[n] >= 3 ? 1 : MacZoomStep[n] + 1;
    // Example: a fitted zoom of 0.4 gives 0.4, then 0.6, then 0.8, then 0.4 again.
    SetMacViewZoomFnI(base * ZoomFactorFnD(MacZoomStep[n]), n);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API BOOL WINAPI VB_ChangeBMPAngleFnBL(int n, int direction, int reset)
try {
    EngineFrame frame;
    // An inactive labeller reports success without being turned.
    if (!IsMacActiveFnBL(n))
        return TRUE;
    MacRecSt *r = &g_MacRecords[n];
    r->StepRotationFnV(direction, reset);
    // The box is fitted again for the turned label, and the zoom step kept.
    CalcPreviewZoomFnV(r);
    // At step 0 or 1 the freshly fitted zoom stands. At step 3 a fit of 0.4 becomes 0.8.
    if (MacZoomStep[n] > 1)
        r->SetMacZoomFnV(r->FitZoom * ZoomFactorFnD(MacZoomStep[n]));
    CheckScrollFnV(r);
    RefreshWholePreviewFnV(n);
    NotifyPreviewFnV(n, 1);
    return TRUE;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

/* ---- closing a format, switching labellers ---- */

QVPRTDLL_API int WINAPI VB_CloseFmtFile(int n)
try {
    EngineFrame frame;
    if (!InRangeFnB(n))
        return 0;
    if (IsMacActiveFnBL(n)) {
        // During batch printing the counts are kept and the row's progress
        // is written to the batch.
        if (IsBatchPrintingFnBL()) {
            SaveBatchPrintCountsFnV();
            SaveBatchProgressFnV();
        }
        // Outside special mode the history row is always written. In special mode it is written
        // only when closing the first enabled labeller.
        if (!g_Engine.SpecialMode || n == GetFirstEnabledMacFnI())
            WriteHistoryRowFnV(1);
        // Input entries are removed first; this can reset a counter whose entry is left with no
        // holder. History items are then unmapped, and only after that is the format closed.
        RemoveInputItemsFnV(n);
        UnmapHistoryItemsFnV(n);
        CloseMacFormatFnV(n);
        RefreshAllPreviewsFnV();
    }
    bool anyActive = false;
    // Once no labeller is active, every row set and the print count are cleared.
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        anyActive = anyActive || IsMacActiveFnBL(k);
    if (!anyActive) {
        for (auto &set : g_Engine.SelectedRowTable)
            for (int32_t &row : set)
                row = -1;
        SyncSelectedRecordsFnI();
        ClearPrintCountFnV();
    }
    // The zoom step is reset even for a labeller that was not active, so its next zoom change
    // starts at step 1.
    MacZoomStep[n] = 0;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_DisableMacFnSW(int n, int start, int ignored)
try {
    EngineFrame frame;
    (void)ignored;
    if (!InRangeFnB(n))
        return 0;
    // Nothing changes while printing is in progress (check code 4).
    if (VB_CheckIsInPrinting(4))
        return 0;
    MacRecSt *r = &g_MacRecords[n];
    // Outside special mode only labeller n's enabled state is toggled.
    if (!g_Engine.SpecialMode) {
        r->SetMacDisabledFnV(r->IsDisabled ? 0 : 1);
        SetMacEnableOnDriverFnV(n, start);
        return 1;
    }
    auto busy = ControllerBusyFor(true);
    int first = GetFirstEnabledMacFnI();
    // The comparison is made before the switch: a history row is written when n's slot-0 row
    // differs from the current first enabled labeller's.
    if (g_Engine.SelectedRowTable[first][0] != g_Engine.SelectedRowTable[n][0])
        WriteHistoryRowFnV(1);
    // Every labeller is disabled and then only n is enabled, so exactly one stays enabled. Each
    // labeller then tells the driver its state.
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        g_MacRecords[k].SetMacDisabledFnV(1);
    r->SetMacDisabledFnV(0);
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        SetMacEnableOnDriverFnV(k, start);
    // A label is sent only while the head check is ok. The data-changed argument comes from the
    // pre-print buffer check.
    if (r->HeadCheckOk)
        PrintMacLabelFnV(n, 0, 1, CheckPrePrintBufFnBL(r));
    PasteKeySt key;
    PasteKeyFnV(n, &key);
    long offset = 0, speed = 0;
    // n's stored speed is sent as read, without the 1-to-5 normalisation.
    PastePosRecordIO(key.format, key.database, key.product, n, &offset, &speed, POSFILE_READ);
    QvPrSendPasteSetting(n, key.format, key.database, key.product, (int)speed, 0);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

/* ---- front-end functions ---- */

QVPRTDLL_API void WINAPI VB_ConveySpeedFnV(int level)
try {
    EngineFrame frame;
    // level counts from 0, so levels 0 to 4 give speeds 1 to 5 and any other level gives 1.
    long speed = SpeedLevelFnL((long)level + 1);
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        PasteKeySt key;
        PasteKeyFnV(n, &key);
        long offset = 0, stored = 0;
        // The read fills offset, so the write that follows keeps the stored offset while replacing
        // the speed.
        PastePosRecordIO(key.format, key.database, key.product, n, &offset, &stored, POSFILE_READ);
        PastePosRecordIO(key.format, key.database, key.product, n, &offset, &speed, POSFILE_WRITE);
        DrvSendPasteSettingFnI(n, key.format, key.database, key.product, (int)speed, 0);
    }
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API BOOL WINAPI VB_GetMacStatFnBL(int n)
try {
    return IsMacDisabledFnBL(n);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

QVPRTDLL_API void WINAPI VB_SetActivePrinterFnV(int n)
try {
    if (!InRangeFnB(n))
        return;
    // Afterwards exactly one labeller is marked as the active printer.
    for (int k = 0; k < ENGINE_LABELLERS; k++)
        g_MacRecords[k].ActivePrinter = 0;
    g_MacRecords[n].ActivePrinter = 1;
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API void WINAPI VB_SetBusyStatusFnV(int n, int on)
try {
    if (!InRangeFnB(n))
        return;
    // In special mode only the first enabled labeller drives the busy status; otherwise any
    // enabled labeller does. An on value other than 1 counts as off.
    bool acts = g_Engine.SpecialMode ? n == GetFirstEnabledMacFnI() : !g_MacRecords[n].IsDisabled;
    if (acts)
        QvBusyStatusFnV(on == 1 ? 1 : 0);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API BOOL WINAPI VB_PrtHeadCheckFnBL(int n, char *buffer)
try {
    EngineFrame frame;
    if (!InRangeFnB(n))
        return FALSE;
    HeadCheckSt request = {};
    HeadCheckResultSt first = {}, second = {};
    // A failed driver check returns FALSE and leaves buffer untouched.
    if (!DrvThermalHeadCheckFnI(n, &request, &first, &second))
        return FALSE;
    // The driver's texts fill their whole arrays when they are long: they
    // are taken up to their size and terminated here.
    if (buffer)
        memcpy(buffer, first.szText, VB_HEAD_CHECK_TEXT);
    // Only with lock-on-fault does the second text become the slot message and the labeller's
    // type-1 message. A result other than '0' clears HeadCheckOk, which stops VB_DisableMacFnSW
    // from sending a label until VB_ClearThermalCheckError runs.
    if (request.bLockOnFault == 1) {
        // One extra byte holds the terminator that the driver's text may lack.
        char text[sizeof second.szText + 1];
        memcpy(text, second.szText, sizeof second.szText);
        text[sizeof second.szText] = '\0';
        SetMessageSlotFnV(VB_SLOT_MESSAGE, text);
        g_MacRecords[n].SetMacMessageFnV(text, 1);
        if (request.cResult != '0')
            g_MacRecords[n].HeadCheckOk = 0;
    }
    return TRUE;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

QVPRTDLL_API int WINAPI VB_ClearThermalCheckError(int n)
try {
    EngineFrame frame;
    if (!InRangeFnB(n))
        return 0;
    MacRecSt *r = &g_MacRecords[n];
    // The head flag, the alarm code and both message types are cleared. The driver's clear result
    // is returned.
    r->HeadCheckOk = 1;
    g_Engine.AlarmCode[n] = 0;
    r->SetMacMessageFnV(nullptr, 0);
    r->SetMacMessageFnV(nullptr, 1);
    return DrvIoControlFnI(n, PRIO_CLEAR_HEAD_ERROR, nullptr, 0);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_NeedSetPrePrintFlagFnV(int n)
try {
    if (!InRangeFnB(n))
        return;
    // In print mode a printable labeller gets no pending request. PrintMacLabelFnV is what uses up
    // this flag.
    if (g_Engine.InPrintMode && IsMacPrintableFnBL(n))
        return;
    g_Engine.PrePrintNeeded[n] = TRUE;
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_IsNearEnd(void)
try {
    // After VB_ClearNearEnd the check reports 0 whatever the labellers say.
    if (g_Engine.NearEndCleared)
        return 0;
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacActiveFnBL(n) && QvPrIsNearEnd(n))
            return 1;
    return 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_ClearNearEnd(void)
try {
    g_Engine.NearEndCleared = TRUE;
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

void GetMacFormatPureNameFnV(int n, char *buffer, int size)
{
    // An out-of-range n gives an empty, zero-filled buffer.
    PureNameIntoFnV(InRangeFnB(n) ? g_MacRecords[n].FmtPath : nullptr, buffer, size);
}

QVPRTDLL_API void WINAPI VB_GetFmtNameFnV(int n, char *buffer, int size)
try {
    GetMacFormatPureNameFnV(n, buffer, size);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API void WINAPI VB_GetDbsNameFnV(int n, char *buffer, int size)
try {
    (void)n;
    // n is ignored: the name is always that of the first active labeller's slot-0 database.
    GetFirstDbPureNameFnI(buffer, size);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_GetPreviewFile(int n, char *path, uint16_t *width, uint16_t *height)
try {
    EngineFrame frame;
    if (!InRangeFnB(n))
        return 0;
    MacRecSt *r = &g_MacRecords[n];
    if (path)
        memcpy(path, r->PreviewFile, sizeof r->PreviewFile);
    if (width)
        *width = (uint16_t)GetPreviewWidthFnI(r);
    if (height)
        *height = (uint16_t)GetPreviewHeightFnI(r);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetPreviewSize(int n, int width, int height)
try {
    EngineFrame frame;
    if (InRangeFnB(n))
        SetPreviewSizeFnV(&g_MacRecords[n], width, height);
    // The result is 0 in every case.
    return 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_GetBMPAngleFnI(int n)
try {
    // An out-of-range n gives -1.
    return InRangeFnB(n) ? g_MacRecords[n].GetBmpAngleFnI() : -1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(-1);
}

QVPRTDLL_API double WINAPI VB_GetOriFmtViewZoomFnDB(int n)
try {
    return GetMacViewZoomFnDB(n);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<double>(0.0);
}

QVPRTDLL_API int WINAPI VB_GetFmtViewZoomNoFnI(int n)
try {
    // 0 means the labeller has not been zoomed since its step was last reset.
    return InRangeFnB(n) ? MacZoomStep[n] : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
