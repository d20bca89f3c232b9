// The driver's four labeller records, their locks, and what attach and
// detach do with them.
#include "prvtr.h"
#include <string.h>
#include "qvprtdll.h"

PrvtrSt g_Prvtr[PR_LABELLERS];
CRITICAL_SECTION g_LabellerChannelLock[PR_LABELLERS];
volatile LONG g_PrvtrOffline;
SOCKET g_PrvtrListener = INVALID_SOCKET;
HWND g_PrvtrStatusWnd;
HINSTANCE g_PrvtrInstance;
DoReply1Fn g_PrvtrDoReply1;

// The import that makes the loader bring the engine in with the driver.
__attribute__((used)) static const DoReply1Fn s_importedReply = DoReply1;

PrvtrSt *PrvtrOf(int labeller)
{
    unsigned index = (unsigned)labeller & 0xFF;
    return index < PR_LABELLERS ? &g_Prvtr[index] : nullptr;
}

void PrvtrStoreDefaultPara(PrvtrSt *p)
{
    FmtHeaderSt *h = PrvtrHeader(p);
    h->wLabelWidth = PRPARA_DEFAULT_WIDTH;
    h->wLabelLength = PRPARA_DEFAULT_LENGTH;
    h->sPrePrintHeight = PRPARA_DEFAULT_SIDE82;
    h->wSide84 = PRPARA_DEFAULT_SIDE84;
}

// A labeller as initialisation leaves it (links and settings aside).
void PrvtrResetLabellerFnV(PrvtrSt *p)
{
    p->stateChar = '0';
    p->enable = 1;
    p->replySwitch = 1;
    p->testPrintAllowed = 1;
    p->nearEnd = '0';
}

// Bookkeeping only: the loader lock is held. Winsock, the window class and
// the settings are taken up by the first call that needs them. The engine
// is mapped already (it is an import); without its DoReply1 the driver
// refuses to load.
BOOL PrvtrAttachFnV(HINSTANCE instance)
{
    HMODULE engine = GetModuleHandleA("QvPrtDll.dll");
    g_PrvtrDoReply1 = engine ? (DoReply1Fn)(void *)GetProcAddress(engine, "DoReply1") : nullptr;
    if (!g_PrvtrDoReply1) return FALSE;
    g_PrvtrInstance = instance;
    for (int i = 0; i < PR_LABELLERS; i++) {
        PrvtrSt *p = &g_Prvtr[i];
        p->index = (uint8_t)i;
        p->cmd.sock = INVALID_SOCKET;
        p->status.sock = INVALID_SOCKET;
        memset(p->maint.c, '0', sizeof p->maint.c);
        p->cassettePrint = 1;
        p->nonCassette = 1;
        PrvtrResetLabellerFnV(p);
        InitializeCriticalSection(&g_LabellerChannelLock[i]);
    }
    return TRUE;
}

// A host may unload the driver (with its engine) without shutting it down.
// The loader lock is held: the sockets close, so that no notice of theirs
// is posted any more, and the hidden window is handed to the system to be
// closed on its own thread; nothing here sends a message or waits.
void PrvtrDetachFnV(void)
{
    PrvtrCloseAllLinks();
    PrvtrLeaveStatusWindow();
    for (int i = 0; i < PR_LABELLERS; i++)
        DeleteCriticalSection(&g_LabellerChannelLock[i]);
}
