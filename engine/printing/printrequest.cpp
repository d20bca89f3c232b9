// Print requests: WM_EX_PRINT on the notify window, the production request
// with its refusals, test and stripe prints, the label handed to the
// driver with its paste offsets, the resource check, the timed start, and
// the counters advanced after a request.
#include "printrequest.h"
#include <string.h>
#include <stdio.h>
#include "batch.h"
#include "batchres.h"
#include "canvas.h"
#include "counters.h"
#include "driver.h"
#include "engineres.h"
#include "events.h"
#include "gdicount.h"
#include "heldstate.h"
#include "itembody.h"
#include "labellers.h"
#include "macrec.h"
#include "printroad.h"
#include "qvbprdll.h"
#include "qvusb.h"
#include "tqlib.h"
#include "trace.h"
#include "valuepass.h"

namespace {

// Labeller L's request covers L alone, or all four for L outside 0 to 3.
struct RangeSt {
    int first, last;
};
RangeSt RangeOf(int labeller)
{
    if (labeller >= 0 && labeller < ENGINE_LABELLERS)
        return {labeller, labeller};
    return {0, ENGINE_LABELLERS - 1};
}

// A refusal's text into slot 0, announced with 00000.
void RefuseFnV(UINT id, int number)
{
    SetMessageSlotResFnV(VB_SLOT_MESSAGE, id, number);
    NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
}

bool AnyActiveFnB(RangeSt r)
{
    for (int n = r.first; n <= r.last; n++)
        if (IsMacActiveFnBL(n))
            return true;
    return false;
}

bool AnyPrintableFnB(RangeSt r)
{
    for (int n = r.first; n <= r.last; n++)
        if (IsMacPrintableFnBL(n))
            return true;
    return false;
}

// The labellers the driver keeps out of a production request: one under
// maintenance ('2') or not in labelling mode ('1'). Every answer is read
// before anything is printed.
void ReadSkippedFnV(RangeSt r, bool skipped[ENGINE_LABELLERS])
{
    char maint[ENGINE_LABELLERS] = {}, mode[ENGINE_LABELLERS] = {};
    for (int n = r.first; n <= r.last; n++)
        DrvIoControlFnI(n, PRIO_GET_MAINT79, &maint[n], 0);
    for (int n = r.first; n <= r.last; n++)
        DrvIoControlFnI(n, PRIO_GET_LABELLER_MODE, &mode[n], 0);
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        skipped[n] = maint[n] == '2' || mode[n] == '1';
}

// The first labeller of the range that can print and holds a message; -1
// when none does.
int LabellerWithMessageFnI(RangeSt r)
{
    for (int n = r.first; n <= r.last; n++) {
        char text[MAC_MESSAGE_SIZE];
        if (IsMacPrintableFnBL(n) && *g_MacRecords[n].GetMacMessageFnPCH(text, sizeof text))
            return n;
    }
    return -1;
}

// The selected rows of the database slots are checked against this row
// set: the first labeller's that can print when one prints at a time.
int RowSetFnI()
{
    return g_Engine.SpecialMode ? GetFirstEnabledMacFnI() : 0;
}

// The process's handle count: the platform's count, or the process
// information query where that is missing.
bool HandleCountFnBL(DWORD *count)
{
    if (GetProcessHandleCount(GetCurrentProcess(), count))
        return true;
    typedef LONG(WINAPI * QueryFn)(HANDLE, int, void *, ULONG, ULONG *);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    QueryFn query = ntdll ? (QueryFn)(void *)GetProcAddress(ntdll, "NtQueryInformationProcess") : nullptr;
    ULONG value = 0;
    const int kProcessHandleCount = 20;
    if (!query || query(GetCurrentProcess(), kProcessHandleCount, &value, sizeof value, nullptr) < 0)
        return false;
    *count = value;
    return true;
}

} // namespace

BOOL CheckDbRecordsSelectedFnBL()
{
    int set = RowSetFnI();
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        const FmtHeaderSt *h = g_MacRecords[n].GetFmtHeaderFnP();
        for (int slot = 0; slot < 3; slot++)
            if (h->szDbsFile[slot][0] && g_Engine.SelectedRowTable[set][slot] == -1)
                return FALSE;
    }
    return TRUE;
}

// [System Data] CheckResource and MaxResourceCount, read at the first
// check; -1 until then.
static int s_check = -1, s_max;

void ForgetResourceSettingsFnV()
{
    s_check = -1;
}

BOOL CheckResourceFnBL(HWND owner)
{
    (void)owner;
    if (s_check == -1) {
        s_check = (int)GetPrivateProfileIntA("System Data", "CheckResource", 1, ZOLGetIniFileName());
        s_max = (int)GetPrivateProfileIntA("System Data", "MaxResourceCount", 6000, ZOLGetIniFileName());
    }
    if (s_check <= 0)
        return TRUE;
    const char *text = nullptr;
    DWORD handles = 0;
    if (HandleCountFnBL(&handles) && handles >= (DWORD)s_max)
        text = "リソースが不足のため、アプリを再起動してください。";
    else if (GdiObjectCount() >= (DWORD)s_max)
        text = "GDIリソースが不足のため、アプリを再起動してください。";
    if (!text)
        return TRUE;
    StopContinuousPrintFnV();
    QvVtSubSendCmd("05", "0002", "0", 1);
    NotifyFnV(VBN_SRC_ENGINE, VBN_OUT_OF_HANDLES, 1);
    MessageBoxA(GetFocus(), text, "エラー", MB_OK | MB_ICONSTOP);
    return FALSE;
}

// The offsets tell the labeller where the label's first printed barcode
// lies, in dots.
void GetPasteOffsetFnV(int n, PrParaSt *para, int emptyCheck)
{
    para->lOffsetX = para->lOffsetY = 0;
    if (n < 0 || n >= ENGINE_LABELLERS)
        return;
    MacRecSt &rec = g_MacRecords[n];
    const FmtHeaderSt *h = rec.GetFmtHeaderFnP();
    int W = h->wLabelWidth, L = h->wLabelLength;
    for (int i = 0; i < h->wItemCount && i < MAC_ITEMS_MAX; i++) {
        const FmtItemSt *e = rec.GetItemEntryFnP(i);
        if (!e || FMT_ITEM_KIND(e) != ITEM_KIND_BARCODE || !(e->wFlags & ITEM_FLAG_PRINT))
            continue;
        const uint8_t *body = rec.GetItemDataFnP(i);
        if (!body || e->wBodySize < sizeof(BarcodeItemSt))
            continue;
        BarcodeItemSt b;
        memcpy(&b, body, sizeof b);
        int x = b.sX, y = b.sY, w = b.sWidth, ht = b.sHeight;
        int ox, oy;
        switch (b.wDirection & 3) {
        case 0:
            if (!(x <= W && y + ht > 0 && x + w > 0 && y <= L))
                continue;
            ox = UnitToDotFnSW((int16_t)(L - y - ht)), oy = UnitToDotFnSW((int16_t)ht);
            break;
        case 1:
            if (!(x <= W && y > 0 && x + ht > 0 && y - w <= L))
                continue;
            ox = UnitToDotFnSW((int16_t)(L - y)), oy = UnitToDotFnSW((int16_t)w);
            break;
        case 2:
            if (!(x + w <= W && y > 0 && x > 0 && y + ht <= L))
                continue;
            ox = UnitToDotFnSW((int16_t)(L - y)), oy = UnitToDotFnSW((int16_t)-ht);
            break;
        default:
            if (!(x - ht <= W && y + w > 0 && x > 0 && y <= L))
                continue;
            ox = UnitToDotFnSW((int16_t)(L - y - w)), oy = UnitToDotFnSW((int16_t)w);
            break;
        }
        int length = UnitToDotFnSW((int16_t)L);
        if (ox < 0) {
            oy += ox;
            ox = 0;
        } else if (ox > length) {
            oy += length - ox;
            ox = 0;
        }
        if (emptyCheck) {
            const char *value = rec.GetItemValueFnP(i);
            if (!value || !*value)
                ox = oy = 0;
        }
        para->lOffsetX = ox;
        para->lOffsetY = oy;
        return;
    }
}

WORD PrintOneLabelByDriverFnSW(int n, int kind, HBITMAP bitmap, int stripe)
{
    if (n < 0 || n >= ENGINE_LABELLERS)
        return 0;
    if (g_MacRecords[n].GetFmtHeaderFnP()->wLabelWidth > g_PrintDataB.wMaxWidth)
        return PRRES_FAILED;
    if (!DrvHasEntryFnBL(DRV_PRINT_ONE_LABEL))
        return 0;
    PrParaSt para;
    FillPrintRequestFnV(n, &para);
    GetPasteOffsetFnV(n, &para, 1);
    if (g_Engine.TestPrintKind)
        return DrvPrintTestLabelFnUW(n, stripe == 1 ? 99 : 0, bitmap, &para);
    para.bContinuous = g_Engine.ContinuousOn ? 1 : 0;
    return DrvPrintOneLabelFnUW(n, kind, (int)(INT_PTR)bitmap, &para);
}

void PrintOrHeadCheckFnV(int n, int kind)
{
    if (n < 0 || n >= ENGINE_LABELLERS)
        return;
    char text[MAC_MESSAGE_SIZE];
    if (*g_MacRecords[n].GetMacMessageFnPCH(text, sizeof text)) {
        ShowMacMessageFnV(n);
        return;
    }
    if (kind == 1) {
        PrintOneLabelByDriverFnSW(n, 1, g_MacRecords[n].GetPrintBitmapFnH(), 0);
        return;
    }
    HBITMAP stripes = MakeStripeBitmapFnH(&g_MacRecords[n]);
    if (!stripes)
        return;
    PrintStripesFnV(n, stripes, 1000);
    DeleteStripeBitmapFnV(&g_MacRecords[n]);
}

void PrintStripesFnV(int n, HBITMAP stripes, DWORD pause)
{
    DrvSendBmpDataFnI(n, stripes, 0, nullptr, 0);
    PrintOneLabelByDriverFnSW(n, 1, stripes, 1);
    Sleep(pause);
    DrvSendBmpDataFnI(n, g_MacRecords[n].GetPrintBitmapFnH(), 0, nullptr, 1);
}

void AdvanceCountersFnV()
{
    bool used[MAC_COUNTER_SUBTYPES] = {};
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacActiveFnBL(n))
            for (int s = 0; s < MAC_COUNTER_SUBTYPES; s++)
                used[s] = used[s] || g_MacRecords[n].IsCounterUsedFnBL(s);
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        if (used[COUNTER_FMT_A])
            AdvanceCounterFnV(&g_MacRecords[n].FmtCounterA);
        if (used[COUNTER_FMT_B])
            AdvanceCounterFnV(&g_MacRecords[n].FmtCounterB);
    }
    // Only the global counter advanced is written: the other keeps what the
    // settings file holds.
    for (int g = 0; g < 2; g++)
        if (used[COUNTER_GLOBAL1 + g]) {
            AdvanceCounterFnV(&g_Counters.Global[g]);
            SaveGlobalCounterFnV(g);
        }
    // The database slots' counters advance while their slot's row is
    // selected; the request writes them back into their rows.
    int set = RowSetFnI();
    for (int s = 0; s < COUNTER_DB_SLOTS; s++)
        if (used[COUNTER_DBSLOT1 + s] && g_Engine.SelectedRowTable[set][s] != -1)
            AdvanceCounterFnV(&g_Counters.Slot[s]);
}

int PrintRequestFnI(int labeller, bool *sent)
{
    RangeSt r = RangeOf(labeller);
    if (!CheckResourceFnBL(g_Engine.OwnerWindow))
        return 0;
    if (!AnyActiveFnB(r))
        return 0;
    if (!g_Engine.MachineMode) {
        for (int n = r.first; n <= r.last; n++) {
            if (!IsMacPrintableFnBL(n))
                continue;
            if (g_Engine.CassetteMode[n] && g_Engine.FeedRequired[n]) {
                RefuseFnV(IDS_QVE_FEED_FIRST, n + 1);
                return 0;
            }
            // Refused like the others, so that continuous printing holds.
            if (g_Engine.LinerlessStop[n]) {
                RefuseFnV(IDS_QVE_LINERLESS_STOP, 0);
                return 0;
            }
        }
    } else if (g_Engine.FeedRequiredAll) {
        RefuseFnV(IDS_QVE_FEED_FIRST, 1);
        return 0;
    }
    // An open batch that is not printing leaves the rows to the front end.
    if ((!IsBatchOpenFnBL() || IsBatchPrintingFnBL()) && !CheckDbRecordsSelectedFnBL()) {
        RaiseEventFnV(PRTEV_ALARM_7, 0);
        if (IsBatchPrintingFnBL())
            WarningMessageFnV(GetFocus(), IDS_QVE_NO_ROW_SELECTED, nullptr);
        else
            ErrorMessageFnV(GetFocus(), IDS_QVE_NO_ROW_SELECTED, nullptr);
        return 0;
    }
    if (!HasPrintLeftFnBL(2)) {
        RaiseEventFnV(PRTEV_ALARM_2, 0);
        WarningMessageFnV(GetFocus(), IDS_QVE_NOTHING_LEFT, nullptr);
        return 0;
    }
    if (!HasPrintLeftFnBL(1))
        return 0;
    if (IsBatchPrintingFnBL() && GetBatchFlagFnI()) {
        ErrorMessageFnV(GetFocus(), IDS_QVE_BATCH_FINISHED, nullptr);
        return 0;
    }
    int withMessage = LabellerWithMessageFnI(r);
    if (withMessage >= 0) {
        ShowMacMessageFnV(withMessage);
        return 0;
    }
    if (QueuedLabelsFnI() >= PRINT_QUEUE_SIZE) {
        PrEventSt e = {};
        e.bCode = 5;
        LoadStringFnI(IDS_QVE_QUEUE_FULL, e.szText, sizeof e.szText);
        NotifyWndProc(nullptr, WM_EX_PRTEVENT, PRTEV_WARNING, (LPARAM)&e);
        return 0;
    }
    bool skipped[ENGINE_LABELLERS];
    ReadSkippedFnV(r, skipped);
    bool renderFailed = false;
    for (int n = r.first; n <= r.last; n++) {
        if (!IsMacActiveFnBL(n) || skipped[n])
            continue;
        MacRecSt &rec = g_MacRecords[n];
        auto stopping = StopOnErrorFor(&rec, !rec.IsMacDisabledFnI());
        if (RefreshMacItemsFnSW(n, 0, 1, 0))
            renderFailed = true;
    }
    // The labeller whose report is counted: the first the label reached.
    // It is queued as soon as the driver took the label, before anything
    // else runs: its report can come in with the next message the thread
    // dispatches (the front end's handlers of the notices below pump them),
    // and a report that finds no labeller queued is lost.
    int reached = -1;
    if (!renderFailed) {
        for (int n = r.first; n <= r.last; n++) {
            if (!IsMacPrintableFnBL(n) || skipped[n] || !DrvHasEntryFnBL(DRV_PRINT_ONE_LABEL))
                continue;
            WORD result = PrintOneLabelByDriverFnSW(n, 1, g_MacRecords[n].GetPrintBitmapFnH(), 0);
            if (result == PRRES_OK && reached < 0) {
                reached = n;
                PushFirstPrinterFnBL(reached);
                *sent = true;
            }
        }
    }
    // A label that reached no labeller is not counted: nothing is awaited
    // and the counters keep the values it did not use.
    if (reached < 0) {
        g_Engine.InPrinting = FALSE;
        return 0;
    }
    DecPrintTargetFnV();
    AdvanceCountersFnV();
    g_Engine.CondFlags &= ~(1u << 9);
    // The item values still show the label just sent: they are the
    // snapshot a roll-back returns to.
    PushCounterSnapshotFnV();
    // The counters the label used are kept in their files before any next
    // label is drawn, so that a drawing that fails (memory that cannot be
    // had) cannot leave a printed counter to be printed again after a
    // restart.
    bool changing[ENGINE_LABELLERS] = {};
    for (int n = r.first; n <= r.last; n++) {
        changing[n] = IsMacActiveFnBL(n) && g_MacRecords[n].HasDirtyItemsFnBL();
        if (changing[n])
            g_MacRecords[n].SaveHeaderCountersFnV();
    }
    SaveRowCountersFnV();
    for (int n = r.first; n <= r.last; n++)
        if (changing[n])
            ShowNextLabelFnV(n);
    return 1;
}

void ShowNextLabelFnV(int n)
{
    MacRecSt &rec = g_MacRecords[n];
    // The values of the next label as far as the counters make them: the
    // per-label steps (serials, running totals, pack quantities) belong to
    // the pass that draws a label for print, so they are taken once a
    // label.
    {
        auto preview = PreviewPassOf(&rec);
        UpdateItemValuesFnSW(&rec, 0);
    }
    if (RefreshMacPreviewFnI(n) > 0)
        NotifyPreviewFnV(n, 1);
}

int StartPrintJobFnV(int labeller, bool *sent)
{
    // The return-data library is told a print job follows.
    SetHstStatusModeFnV(0);
    return PrintRequestFnI(labeller, sent);
}

QVPRTDLL_API int WINAPI SendStartTimerFnV(int labeller)
try {
    EngineFrame frame;
    RangeSt r = RangeOf(labeller);
    if (!AnyPrintableFnB(r))
        return 0;
    if (!IsBatchOpenFnBL() && !CheckDbRecordsSelectedFnBL())
        return 0xFFFF;
    if (LabellerWithMessageFnI(r) >= 0)
        return 0xFFFE;
    if (!HasPrintLeftFnBL(2))
        return 0xFFFD;
    if (g_Engine.MachineMode && g_Engine.FeedRequiredAll)
        return 0xFFFC;
    for (int n = r.first; n <= r.last; n++) {
        if (!IsMacPrintableFnBL(n))
            continue;
        if (g_Engine.LinerlessStop[n])
            return 0xFFFB;
        if (g_Engine.CassetteMode[n] && g_Engine.FeedRequired[n])
            return 0xFFFC;
    }
    if (!HasPrintLeftFnBL(1))
        return 0;
    bool skipped[ENGINE_LABELLERS];
    ReadSkippedFnV(r, skipped);
    int started = 0;
    for (int n = r.first; n <= r.last; n++) {
        if (!IsMacPrintableFnBL(n) || skipped[n])
            continue;
        if (!DrvSendTimeStartCommandFnI(n))
            return 0;
        started++;
    }
    if (started)
        g_Engine.TimeStartSent = TRUE;
    return started ? 1 : 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API BOOL WINAPI VB_CheckPrintConditionFnBL(void)
try {
    EngineFrame frame;
    if (g_Engine.MachineMode && g_Engine.FeedRequiredAll) {
        RefuseFnV(IDS_QVE_FEED_FIRST, 1);
        return FALSE;
    }
    if ((!IsBatchOpenFnBL() || IsBatchPrintingFnBL()) && !CheckDbRecordsSelectedFnBL()) {
        WarningMessageFnV(GetFocus(), IDS_QVE_NO_ROW_SELECTED, nullptr);
        return FALSE;
    }
    if (!HasPrintLeftFnBL(2)) {
        WarningMessageFnV(GetFocus(), IDS_QVE_NOTHING_LEFT, nullptr);
        return FALSE;
    }
    // Every label of the job requested, some not yet reported: no message.
    if (!HasPrintLeftFnBL(1))
        return FALSE;
    if (IsBatchPrintingFnBL() && GetBatchFlagFnI()) {
        ErrorMessageFnV(GetFocus(), IDS_QVE_BATCH_FINISHED, nullptr);
        return FALSE;
    }
    return TRUE;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

QVPRTDLL_API BOOL WINAPI VB_CheckIsInPrinting(int reason)
try {
    EngineFrame frame;
    if (g_Engine.SpecialMode)
        return FALSE;
    if (g_Engine.InPrinting || QueuedLabelsFnI() > 0 || QvCheckSignalStatusFnBL() == 1) {
        VB_ClearFlag(reason, 0, nullptr, 0);
        return TRUE;
    }
    return FALSE;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(TRUE);
}

// Whether a request for every labeller (-1) is taken now.
static bool AllRequestAcceptedFnB()
{
    bool source = QvVTIsPakSensorEnabled() || g_Engine.ContinuousOn || (g_Engine.NonStopOn && g_Engine.TimeStartSent);
    return source && AnyPrintableFnB(RangeOf(-1));
}

// A test or stripe request on labeller L is refused while it must feed or
// its liner-less labeller asks to stop.
static bool TestRefusedFnB(int n)
{
    bool inRange = n >= 0 && n < ENGINE_LABELLERS;
    if (!g_Engine.MachineMode && inRange && g_Engine.CassetteMode[n] && g_Engine.FeedRequired[n]) {
        RefuseFnV(IDS_QVE_FEED_FIRST, n + 1);
        return true;
    }
    if (g_Engine.MachineMode && g_Engine.FeedRequiredAll) {
        RefuseFnV(IDS_QVE_FEED_FIRST, n + 1);
        return true;
    }
    if (!g_Engine.MachineMode && inRange && g_Engine.LinerlessStop[n]) {
        RefuseFnV(IDS_QVE_LINERLESS_STOP, 0);
        return true;
    }
    return false;
}

LRESULT PrintMessageFnL(WPARAM wParam)
{
    static DWORD s_lastEnd;
    int labeller = (int16_t)LOWORD(wParam);
    int kind = HIWORD(wParam);
    if (labeller < 0 && !AllRequestAcceptedFnB()) {
        g_Engine.InPrinting = FALSE;
        return 1;
    }
    OutputDebugStringA(">>>> WM_USER+WM_EX_PRINT.\r\n");
    DWORD start = GetTickCount();
    char line[64];
    if (s_lastEnd) {
        snprintf(line, sizeof line, "開始:%lu", (unsigned long)(start - s_lastEnd));
        OutputDebugStringA(line);
    }
    g_Engine.TestPrintKind = kind == 1 || kind == 2;
    if (kind == 1 || kind == 2) {
        if (!TestRefusedFnB(labeller) &&
            (kind == 1 ? IsMacActiveFnBL(labeller) : IsMacOpenFnBL(labeller)))
            PrintOrHeadCheckFnV(labeller, kind);
    } else {
        if (QvBusyStatusCheckFnBL()) {
            g_Engine.InPrinting = FALSE;
            return 1;
        }
        if (g_Engine.MachineMode && !g_Engine.MachineWorkFlag)
            NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 0);
        if (g_Engine.ControllerStartPending && g_Engine.MachineMode) {
            NotifyFnV(VBN_SRC_ENGINE, VBN_CONTROLLER_START, 0);
            g_Engine.ControllerStartPending = FALSE;
        }
        // However the request ends, the print state tells how, once
        // [Print Condition] Status is given back: a request that sent no
        // label is refused (no label is awaited, and continuous printing
        // asks again only once it is begun again); one whose label was
        // sent has printed, even when what follows it failed.
        bool sent = false;
        ScopeUndo answered([&sent] {
            if (!sent)
                g_Engine.InPrinting = FALSE;
            StateLock lock;
            g_Engine.LastRequestOk = sent ? 1 : 0;
        });
        auto status = PrintStatusHeld();
        StartPrintJobFnV(labeller, &sent);
    }
    s_lastEnd = GetTickCount();
    snprintf(line, sizeof line, "終了：%lu", (unsigned long)(s_lastEnd - start));
    OutputDebugStringA(line);
    OutputDebugStringA("<<<< WM_USER+WM_EX_PRINT.\r\n");
    return 1;
}
