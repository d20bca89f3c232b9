// DoReply1: the driver's report of one printed label. The driver binds it
// when it is loaded and refuses to load without it.
#include "batch.h"
#include "engine.h"
#include "engineres.h"
#include "history.h"
#include "prdriver.h"
#include "printroad.h"
#include "trace.h"

QVPRTDLL_API void WINAPI DoReply1(PrintedInfoSt *info)
{
    if (!info)
        return;
    int head = FirstPrinterFnI();
    int p = info->PrinterNo;
    QueueTraceFnV("i=%d;lpInfo->PrinterNo=%d,isNotCountPack=%c", head, p, info->isNotCountPack);
    if (head >= 0 && head < ENGINE_LABELLERS) {
        // Only the labeller the oldest request printed on is counted (any
        // labeller while one prints at a time).
        if ((head == p || g_Engine.SpecialMode) && info->isNotCountPack == '0') {
            // A label of the job is printed: its history row is due.
            HistoryPending = 1;
            CountPrintedLabelFnBL();
            PrintCountSt c;
            GetPrintCountFnV(&c);
            QueueTraceFnV("Print count=%d", (int)c.remaining);
            // The job's end moves a printing batch on to its next row.
            if (!c.countUp && c.remaining == 0) {
                if (IsBatchPrintingFnBL())
                    BatchRowPrintedFnBL();
                if (g_Engine.MachineMode)
                    NotifyFnV(0, 25, 1);
            }
            ShiftFirstPrinterFnV();
        }
        g_Engine.InPrinting = FALSE;
    }
    if (info->cNearEnd == '1') {
        SetMessageSlotResFnV(12, IDS_QVE_NEAR_END, 0);
        NotifyFnV(p, 12, 0);
        g_Engine.InPrinting = FALSE;
    }
}
