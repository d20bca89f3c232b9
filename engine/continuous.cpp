// Continuous printing: a thread that asks the notify window for the next
// label while a job in quantity mode has labels left and none is awaited.
#include "engine.h"
#include <new>
#include "printroad.h"

namespace {
// What one thread and the functions that steer it share. The thread and
// its opener each hold a reference; the last one frees it.
struct ContinuousSt {
    volatile LONG stop;
    volatile LONG refs;
    HANDLE event;   // manual reset; gates the requests
};

ContinuousSt *s_Current;   // the open thread's, null when none
HANDLE s_Thread;

void ReleaseFnV(ContinuousSt *c)
{
    if (InterlockedDecrement(&c->refs) == 0) {
        if (c->event)
            CloseHandle(c->event);
        delete c;
    }
}

bool RequestDueFnB()
{
    EnterCriticalSection(&PrintStateLock);
    PrintCountSt c;
    GetPrintCountFnV(&c);
    int queued = QueuedLabelsFnI();
    bool due = !c.countUp && c.quantity > 0 && c.remaining != (uint32_t)queued && g_Engine.LastRequestOk &&
               queued == 0;
    LeaveCriticalSection(&PrintStateLock);
    return due;
}

DWORD WINAPI ContinousPrintProc(void *param)
{
    ContinuousSt *c = static_cast<ContinuousSt *>(param);
    while (!c->stop) {
        if (c->event && WaitForSingleObject(c->event, 200) == WAIT_OBJECT_0 && g_Engine.ContinuousOn) {
            if (RequestDueFnB() && !c->stop && g_Engine.NotifyWindow)
                SendMessageA(g_Engine.NotifyWindow, WM_EX_PRINT, (WPARAM)-1, 0);
            Sleep(100);
        }
    }
    ReleaseFnV(c);
    return 0;
}

// Waits for the thread to end, answering the messages sent to this thread
// meanwhile (the thread may be inside a request to the notify window).
void WaitAnsweringFnV(HANDLE thread)
{
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            return;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
} // namespace

void StopContinuousPrintFnV()
{
    EnterCriticalSection(&PrintStateLock);
    if (s_Current)
        InterlockedExchange(&s_Current->stop, 1);
    LeaveCriticalSection(&PrintStateLock);
}

QVPRTDLL_API HANDLE WINAPI VB_OpenContinousPrintFnV(void)
{
    // One thread at a time: opening again hands back the running one.
    if (s_Thread)
        return s_Thread;
    ContinuousSt *c = new (std::nothrow) ContinuousSt{0, 2, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (!c)
        return nullptr;
    HANDLE thread = CreateThread(nullptr, 0, ContinousPrintProc, c, 0, nullptr);
    if (!thread) {
        c->refs = 1;
        ReleaseFnV(c);
        return nullptr;
    }
    EnterCriticalSection(&PrintStateLock);
    s_Current = c;
    s_Thread = thread;
    LeaveCriticalSection(&PrintStateLock);
    return thread;
}

QVPRTDLL_API void WINAPI VB_CloseContinousPrintFnV(void)
{
    EnterCriticalSection(&PrintStateLock);
    ContinuousSt *c = s_Current;
    HANDLE thread = s_Thread;
    s_Current = nullptr;
    s_Thread = nullptr;
    LeaveCriticalSection(&PrintStateLock);
    if (!c)
        return;
    InterlockedExchange(&c->stop, 1);
    if (c->event)
        SetEvent(c->event);
    // Called from inside a request the thread sent, the thread cannot end
    // before this returns: it ends by itself once the request is answered.
    if (!(InSendMessage() && GetWindowThreadProcessId(g_Engine.NotifyWindow, nullptr) == GetCurrentThreadId() &&
          WaitForSingleObject(thread, 0) == WAIT_TIMEOUT))
        WaitAnsweringFnV(thread);
    CloseHandle(thread);
    ReleaseFnV(c);
}

static void SetContinuousFnV(BOOL on)
{
    EnterCriticalSection(&PrintStateLock);
    g_Engine.LastRequestOk = on;
    g_Engine.ContinuousOn = on;
    if (s_Current && s_Current->event)
        on ? SetEvent(s_Current->event) : ResetEvent(s_Current->event);
    LeaveCriticalSection(&PrintStateLock);
}

QVPRTDLL_API void WINAPI VB_BeginContinousPrintFnV(void)
{
    SetContinuousFnV(TRUE);
}

QVPRTDLL_API void WINAPI VB_EndContinousPrintFnV(void)
{
    SetContinuousFnV(FALSE);
}
