// The least of the print road the events and the history rows stand on:
// the labeller queue, the print counts, the print-state reset after an
// error or warning, and the display of a labeller's message.
#include "printroad.h"
#include <stdio.h>
#include <string.h>
#include "batch.h"
#include "counters.h"
#include "engine.h"
#include "engineres.h"
#include "events.h"
#include "history.h"
#include "labellers.h"
#include "macrec.h"
#include "printrequest.h"
#include "qvusb.h"
#include "tqlib.h"
#include "trace.h"

// Every entry starts at -1 and the count at 0: an empty queue, whose unused slots always hold -1.
PrinterQueueSt FirstPrinterQueue = {{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0};
// Zero at load: quantity mode with nothing remaining, until ResetPrintCountFnV or SetPrintCountFnV
// sets the counts.
static PrintCountSt s_Count;

// The queue's trace lines are written after the lock is left: nothing
// that touches a file runs under it.
BOOL PushFirstPrinterFnBL(int labeller)
{
    // The count is copied under the lock so the trace shows it as this push left it.
    int count;
    {
        StateLock lock;
        // A full queue (16 entries) is left untouched and the labeller is not queued; a negative
        // count is refused the same way.
        if (FirstPrinterQueue.count < 0 || FirstPrinterQueue.count >= PRINT_QUEUE_SIZE)
            return FALSE;
        // Appended at the tail: with count 2 the labeller goes to entries[2] and the count becomes
        // 3.
        FirstPrinterQueue.entries[FirstPrinterQueue.count++] = labeller;
        count = FirstPrinterQueue.count;
    }
    QueueTraceFnV("Push FirstPrinter, i=%d; iPrintCount=%d", labeller, count);
    return TRUE;
}

int FirstPrinterFnI()
{
    StateLock lock;
    return FirstPrinterQueue.count > 0 ? FirstPrinterQueue.entries[0] : -1;
}

int ShiftFirstPrinterFnI()
{
    StateLock lock;
    if (FirstPrinterQueue.count <= 0)
        return -1;
    // Every later entry moves one slot toward the head and the last slot is refilled with -1, so
    // unused slots stay -1; with count 3 the result is 2.
    FirstPrinterQueue.count--;
    memmove(&FirstPrinterQueue.entries[0], &FirstPrinterQueue.entries[1],
            sizeof FirstPrinterQueue.entries[0] * (PRINT_QUEUE_SIZE - 1));
    FirstPrinterQueue.entries[PRINT_QUEUE_SIZE - 1] = -1;
    return FirstPrinterQueue.count;
}

void CountTextFnV(const PrintCountSt &counts, CountTextSt *out)
{
    // One digit for the mode, then remaining and quantity as at least six digits each: quantity
    // mode, 5 remaining of 10 gives "0000005000010".
    snprintf(out->text, sizeof out->text, "%01u%06u%06u", counts.countUp ? 1u : 0u, counts.remaining,
             counts.quantity);
}

void PublishCountTextFnV(const CountTextSt &published)
{
    SetMessageSlotFnV(VB_SLOT_COUNTS, published.text);
    NotifyFnV(VBN_SRC_COUNTERS, VBN_PRINT_COUNTS, 0);
}

// The counts as they are now, read under the lock.
static CountTextSt CurrentCountTextFnV()
{
    StateLock lock;
    CountTextSt t;
    // Copied under the lock; the caller publishes the copy with the lock free.
    CountTextFnV(s_Count, &t);
    return t;
}

void PublishPrintCountFnV()
{
    PublishCountTextFnV(CurrentCountTextFnV());
}

void ResetPrintCountFnV()
{
    CountTextSt t;
    {
        StateLock lock;
        // Batch printing keeps quantity mode: its rows set the quantities.
        s_Count = PrintCountSt{IsBatchPrintingFnBL() ? 0u : 1u, 0, 0, 0};
        CountTextFnV(s_Count, &t);
    }
    PublishCountTextFnV(t);
}

void SetPrintCountFnV(uint32_t n, uint32_t m)
{
    CountTextSt t;
    {
        StateLock lock;
        // Count-up only for quantity 0 outside a batch. Remaining and toRequest take m when it is
        // at least 1, else n: n 10, m 0 gives 10; n 10, m 3 gives 3.
        s_Count.countUp = n == 0 && !IsBatchPrintingFnBL();
        s_Count.quantity = n;
        s_Count.remaining = s_Count.toRequest = m >= 1 ? m : n;
        g_Engine.PrintNum = (int32_t)n;
        CountTextFnV(s_Count, &t);
    }
    PublishCountTextFnV(t);
}

void RestorePrintCountFnV(const PrintCountSt &counts)
{
    StateLock lock;
    // Nothing is published; the caller does so when needed.
    s_Count = counts;
}

static void WritePreCntFnV(uint32_t remaining)
{
    char text[16];
    snprintf(text, sizeof text, "%u", remaining);
    // Written with the lock free, as decimal text.
    WritePrivateProfileStringA("Print Condition", "PreCnt", text, ZOLGetIniFileName());
}

void SavePreCntFnV()
{
    uint32_t remaining;
    {
        StateLock lock;
        // Count-up keeps no PreCnt and changes nothing.
        if (s_Count.countUp)
            return;
        // Labels requested but never reported become due again: toRequest goes back to the labels
        // still awaited.
        s_Count.toRequest = remaining = s_Count.remaining;
    }
    WritePreCntFnV(remaining);
}

BOOL CountLabelFnBL(bool *ended)
{
    // CountPrintedLabelFnBL already holds the lock; a critical section lets the same thread enter
    // it again.
    StateLock lock;
    *ended = false;
    if (s_Count.countUp) {
        // Count-up: every report counts up and is always counted.
        s_Count.remaining++;
        return TRUE;
    }
    // Quantity mode with nothing awaited: the report is not counted and the job is not ended.
    if (s_Count.remaining == 0)
        return FALSE;
    *ended = --s_Count.remaining == 0;
    return TRUE;
}

BOOL CountPrintedLabelFnBL()
{
    bool ended;
    CountTextSt t;
    BOOL counted;
    {
        StateLock lock;
        counted = CountLabelFnBL(&ended);
        CountTextFnV(s_Count, &t);
    }
    PublishCountTextFnV(t);
    // The job's row (its quantity is read under the lock).
    if (ended)
        WriteHistoryRowFnV(0);
    return counted;
}

void GetPrintCountFnV(PrintCountSt *out)
{
    StateLock lock;
    if (out)
        *out = s_Count;
}

void ClearPrintCountFnV()
{
    CountTextSt t;
    {
        StateLock lock;
        s_Count.remaining = s_Count.toRequest = s_Count.quantity = 0;
        CountTextFnV(s_Count, &t);
    }
    PublishCountTextFnV(t);
}

void SetPackCountModeFnV()
{
    bool save = false;
    uint32_t remaining = 0;
    CountTextSt t;
    {
        StateLock lock;
        // Count-up with 7 labels counted becomes quantity mode with 7 remaining and 7 to request,
        // saved as PreCnt "7". Quantity mode with nothing left during a batch turns to count-up;
        // any other state is only published again.
        if (s_Count.countUp && s_Count.remaining) {
            s_Count.countUp = 0;
            s_Count.toRequest = remaining = s_Count.remaining;
            save = true;
        } else if (!s_Count.countUp && !s_Count.remaining && IsBatchPrintingFnBL()) {
            s_Count.countUp = 1;
        }
        CountTextFnV(s_Count, &t);
    }
    if (save)
        WritePreCntFnV(remaining);
    PublishCountTextFnV(t);
}

void DecPrintTargetFnV()
{
    StateLock lock;
    // Never goes below 0; count-up is untouched.
    if (!s_Count.countUp && s_Count.toRequest > 0)
        s_Count.toRequest--;
}

BOOL HasPrintLeftFnBL(int which)
{
    StateLock lock;
    if (s_Count.countUp)
        return TRUE;
    // which 1 asks about labels to request, any other value about reports awaited.
    return (which == 1 ? s_Count.toRequest : s_Count.remaining) > 0 ? TRUE : FALSE;
}

int QueuedLabelsFnI()
{
    StateLock lock;
    return FirstPrinterQueue.count;
}

QVPRTDLL_API int WINAPI VB_SetPrintNum(int n)
try {
    // Only PrintNum changes: the counts are neither touched nor published.
    g_Engine.PrintNum = n;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetPackCountWithMode(int n)
try {
    EngineFrame frame;
    // The running job's row first: its count is about to go.
    WriteHistoryRowFnV(1);
    // m 0, so remaining and labels to request both equal n.
    SetPrintCountFnV((uint32_t)n, 0);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetPackCountMode(void)
try {
    EngineFrame frame;
    SetPackCountModeFnV();
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API void WINAPI VB_RefreshCounter(void)
try {
    EngineFrame frame;
    PublishPrintCountFnV();
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API int WINAPI VB_RemainPrintNumFnI(void)
try {
    return QueuedLabelsFnI();
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBL(void)
try {
    EngineFrame frame;
    PrintCountSt c;
    GetPrintCountFnV(&c);
    // Continuous printing may go on in count-up mode, with labels still awaited, or with a batch
    // row still to load.
    if (c.countUp || c.remaining > 0)
        return TRUE;
    return IsBatchPrintingFnBL() && HasNextBatchRowFnBL();
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

QVPRTDLL_API BOOL WINAPI VB_CheckNonstopPrintFnBLEx(void)
try {
    EngineFrame frame;
    PrintCountSt c;
    GetPrintCountFnV(&c);
    // Only quantity mode passes; count-up shows the message in a box owned by the focus window.
    if (!c.countUp)
        return TRUE;
    ErrorMessageFnV(GetFocus(), IDS_QVE_NO_QUANTITY, nullptr);
    return FALSE;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<BOOL>(FALSE);
}

int ResetPrintStateFnI()
{
    // The labels still awaited were not printed: the counters go back to
    // the values the oldest of them showed. The counters are written to
    // their files with the lock free; the queue keeps its labels until then,
    // so no new request is due meanwhile.
    RestoreCounterSnapshotFnV(QueuedLabelsFnI() - 1);
    {
        StateLock lock;
        FirstPrinterQueue.count = 0;
        for (auto &entry : FirstPrinterQueue.entries)
            entry = -1;
    }
    ForgetLabelsOnTheirWayFnV();
    // Only active labellers whose items changed have their previews drawn and announced again.
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacActiveFnBL(n) && g_MacRecords[n].HasDirtyItemsFnBL()) {
            RefreshMacPreviewFnI(n);
            NotifyPreviewFnV(n, 0);
        }
    return 1;
}

void ShowMacMessageFnV(int n)
{
    // A labeller number out of range shows nothing.
    if (n < 0 || n >= ENGINE_LABELLERS)
        return;
    char text[MAC_MESSAGE_SIZE];
    g_MacRecords[n].GetMacMessageFnPCH(text, sizeof text);
    SetVBErrorTypeFnV(0);
    // The message slot is copied to the shown slot and sent with error type 0 while the box is up;
    // afterwards the library's message is sent back and the error type returns to 1.
    SetMessageSlotFnV(VB_SLOT_SHOWN, MessageSlotTable[VB_SLOT_MESSAGE]);
    SetVBMsgFnV(MessageSlotTable[VB_SLOT_SHOWN], MessageSlotTable[VB_SLOT_LIB_SECOND],
                MessageSlotTable[VB_SLOT_LIB_THIRD], VB_MESSAGE_SLOT_SIZE);
    int alarm = g_Engine.AlarmCode[n];
    // A labeller with no stored alarm code raises PRTEV_ALARM_7.
    RaiseEventFnV(alarm ? alarm : PRTEV_ALARM_7, 0);
    ErrorMessageFnV(g_Engine.OwnerWindow, 0, text);
    SetVBMsgFnV(MessageSlotTable[VB_SLOT_LIB_MESSAGE], MessageSlotTable[VB_SLOT_LIB_SECOND],
                MessageSlotTable[VB_SLOT_LIB_THIRD], VB_MESSAGE_SLOT_SIZE);
    SetVBErrorTypeFnV(1);
}

// The front end's buttons stay off while the engine's message is written.
static void SetDisableButtonFnV(const char *value)
{
    WritePrivateProfileStringA("Print Condition", "DisableButton", value, ZOLGetIniFileName());
}

QVPRTDLL_API int WINAPI VB_ClearFlag(int reason, int kind, PrEventSt *event, int labeller)
try {
    EngineFrame frame;
    // Reasons 1 to 4 pick these texts in order; any other reason leaves the message slot as it
    // was, but the notice is still sent.
    static const UINT kReasonText[] = {IDS_QVE_CLEAR_REASON1, IDS_QVE_CLEAR_REASON2, IDS_QVE_CLEAR_REASON3,
                                       IDS_QVE_CLEAR_REASON4};
    // Only kind 0, or kinds 2 and 8 with an event, write DisableButton "1" before the message and
    // "0" after it.
    bool message = kind == 0 || ((kind == 2 || kind == 8) && event);
    if (message) {
        SetDisableButtonFnV("1");
        if (g_Engine.MachineMode)
            NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
    }
    switch (kind) {
    case 0:
        if (reason >= 1 && reason <= 4)
            SetMessageSlotResFnV(VB_SLOT_MESSAGE, kReasonText[reason - 1], 0);
        NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
        break;
    case 2:
        if (!event)
            break;
        SetSlotFromEventFnV(VB_SLOT_MESSAGE, event);
        // A code byte that names no labeller stores no labeller message.
        if (event->bCode < ENGINE_LABELLERS)
            g_MacRecords[event->bCode].SetMacMessageFnV(MessageSlotTable[VB_SLOT_MESSAGE], 0);
        NotifyFnV(labeller, VBN_MESSAGE, 1);
        break;
    case 8:
        if (!event)
            break;
        SetSlotFromEventFnV(VB_SLOT_WARNING, event);
        // The last value is 1 only for labellers 0 to 4.
        NotifyFnV(labeller, VBN_WARNING, labeller >= 0 && labeller < 5 ? 1 : 0);
        QvBusyStatusFnV(0);
        break;
    default:
        break;
    }
    if (message)
        SetDisableButtonFnV("0");
    // Done for every kind, including unknown kinds and a missing event. PreCnt is saved before the
    // reset rolls back the queued labels.
    SavePreCntFnV();
    ResetPrintStateFnI();
    g_Engine.InPrinting = FALSE;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
