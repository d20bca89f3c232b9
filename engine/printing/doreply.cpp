// DoReply1: the driver's report of one printed label. The driver binds it
// when it is loaded and refuses to load without it.
#include "batch.h"
#include "engine.h"
#include "engineres.h"
#include "history.h"
#include "prdriver.h"
#include "printroad.h"
#include "trace.h"
#include <exception>

QVPRTDLL_API void WINAPI DoReply1(PrintedInfoSt *info)
try {
    EngineFrame frame;
    if (!info)
        return;
    int p = info->PrinterNo;
    // The label leaves the queue and is counted in one step, before anyone
    // hears of it: a front end that resets the print state from the count's
    // notice must find this label gone from the queue, or the reset would
    // roll its counters back.
    int head, left = -1;
    bool counted = false, ended = false;
    CountTextSt published;
    EnterCriticalSection(&PrintStateLock);
    head = FirstPrinterFnI();
    if (head >= 0 && head < ENGINE_LABELLERS) {
        // Only the labeller the oldest request printed on is counted (any
        // labeller while one prints at a time).
        if ((head == p || g_Engine.SpecialMode) && info->isNotCountPack == '0') {
            counted = true;
            left = ShiftFirstPrinterFnI();
            CountLabelFnBL(&ended);
        }
        g_Engine.InPrinting = FALSE;
    }
    PrintCountSt c;
    GetPrintCountFnV(&c);
    CountTextFnV(c, &published);
    LeaveCriticalSection(&PrintStateLock);

    QueueTraceFnV("i=%d;lpInfo->PrinterNo=%d,isNotCountPack=%c", head, p, info->isNotCountPack);
    // The label is counted: what follows the count happens whatever becomes
    // of the job's history row. A row that cannot be made (memory that
    // cannot be had) is told last, as a row the file refuses is.
    std::exception_ptr rowFailure;
    if (counted) {
        // A label is printed: it goes into its job's history row.
        NoteLabelPrintedFnV();
        PublishCountTextFnV(published);
        try {
            if (ended)
                WriteHistoryRowFnV(0);
            else
                WriteLateLabelRowsFnV();
        } catch (...) {
            rowFailure = std::current_exception();
        }
        QueueTraceFnV("Print count=%d", (int)c.remaining);
        if (left >= 0)
            QueueTraceFnV("Shift FirstPrinter iPrintCount=%d", left);
        // The job's end moves a printing batch on to its next row.
        if (!c.countUp && c.remaining == 0) {
            if (IsBatchPrintingFnBL())
                BatchRowPrintedFnBL();
            if (g_Engine.MachineMode)
                NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
        }
    }
    if (info->cNearEnd == '1') {
        SetMessageSlotResFnV(VB_SLOT_NEAR_END, IDS_QVE_NEAR_END, 0);
        NotifyFnV(p, VBN_NEAR_END, 0);
        g_Engine.InPrinting = FALSE;
    }
    if (rowFailure) {
        try {
            std::rethrow_exception(rowFailure);
        } catch (...) {
            ReportExportFailureFnV();
        }
    }
} catch (...) {
    ReportExportFailureQuietlyFnV();
    ExportFailed();
}
