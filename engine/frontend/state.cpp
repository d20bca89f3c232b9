// The engine-wide state, the print-state lock, and what the library does
// when a process loads and unloads it.
#include "engine.h"
#include "driver.h"
#include "extdata.h"
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include "funcitem.h"
#include "history.h"
#include "printroad.h"
#include "qvusb.h"
#include "tqlib.h"

EngineStateSt g_Engine = EngineStateInitial();
HINSTANCE g_EngineInstance;
CRITICAL_SECTION PrintStateLock;

EngineStateSt EngineStateInitial()
{
    EngineStateSt s = {};
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        s.LabellerMode[n] = 1;
        s.PrePrintNeeded[n] = TRUE;
        for (int slot = 0; slot < ENGINE_ROW_SLOTS; slot++)
            s.SelectedRowTable[n][slot] = -1;
    }
    s.OfflineNotifyPending = TRUE;
    strcpy(s.MachineNumber, MACHINE_NUMBER_DEFAULT);
    strcpy(s.MachineName, MACHINE_NAME_DEFAULT);
    return s;
}

// [Print Condition] CondFlag: at most eight hexadecimal digits; an empty or
// unreadable value leaves 0.
static uint32_t ReadCondFlagsFnUL()
{
    char text[9];
    GetPrivateProfileStringA("Print Condition", "CondFlag", "", text, sizeof text, ZOLGetIniFileName());
    char *end;
    unsigned long value = strtoul(text, &end, 16);
    return end == text ? 0 : (uint32_t)value;
}

void EngineAttachFnV(HINSTANCE instance)
{
    TakeFrameSlotsFnB();
    g_EngineInstance = instance;
    IfChangePathFnV(1);
    setlocale(LC_ALL, "");
    SetErrorMessageTypeFnV(1);
    g_Engine = EngineStateInitial();
    ForgetWaitingHistoryRowsFnV();
    InitializeCriticalSection(&PrintStateLock);
    g_Engine.CondFlags = ReadCondFlagsFnUL();
}

void EngineDetachFnV(bool processExit)
{
    // The exported files carry the data source's password: they go however
    // the library ends (plain file deletions).
    DeleteExtDataFilesFnV();
    // At process exit the system has already ended every other thread, the
    // continuous-print thread too, perhaps inside the print-state lock, and
    // the libraries this one calls may be gone: nothing more is done.
    if (processExit)
        return;
    // The continuous-print thread holds the library while it runs the
    // engine's code and takes the print-state lock: it has ended by now (or
    // is ending on this very call), and only its handle is left.
    EndContinuousPrintOnUnloadFnV();
    // No host window carries NotifyWndProc here: each one that does holds
    // the library loaded until it is given back (VB_SetWindow). The utility
    // library must not keep writing into our message slots, nor the
    // controller keep sending to a window we no longer watch.
    SetVBMsgFnV(nullptr, nullptr, nullptr, 0);
    SetVBWndFnV(nullptr, nullptr);
    QvVTSubBindMsg(nullptr, WM_QVUSB);
    DeleteCriticalSection(&PrintStateLock);
    SetErrorMessageTypeFnV(0);
    GiveFrameSlotsFnV();
}

QVPRTDLL_API int WINAPI QvPrtStart(void)
try {
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
