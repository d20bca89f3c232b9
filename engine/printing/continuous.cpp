// Continuous printing: a thread that asks the notify window for the next
// label while a job in quantity mode has labels left and none is awaited.
#include "engine.h"
#include <new>
#include "printroad.h"

namespace {
// What one thread and the functions that steer it share. The thread and
// its opener each hold a reference; the last one frees it. The thread also
// holds a reference on the library, given back as it ends: the library
// cannot go while the thread runs its code.
struct ContinuousSt {
    volatile LONG stop;
    volatile LONG refs;
    volatile LONG left;   // CONTINUOUS_LEAVING or CONTINUOUS_CUT_OFF once decided
    HANDLE event;         // manual reset; gates the requests
    HMODULE module;       // the thread's reference on the library
};

// Who gives the thread's references back: the thread itself, leaving, or
// the close that terminates it. Whichever says so first.
enum { CONTINUOUS_RUNNING, CONTINUOUS_LEAVING, CONTINUOUS_CUT_OFF };

ContinuousSt *s_Current;   // the open thread's, null when none
HANDLE s_Thread;

void ReleaseFnV(ContinuousSt *c)
{
    if (InterlockedDecrement(&c->refs) == 0) {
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

// A thread that fails ends with (DWORD)-1.
DWORD WINAPI ContinousPrintProc(void *param)
try {
    ContinuousSt *c = static_cast<ContinuousSt *>(param);
    while (!c->stop) {
        if (WaitForSingleObject(c->event, 200) == WAIT_OBJECT_0 && g_Engine.ContinuousOn) {
            if (RequestDueFnB() && !c->stop && g_Engine.NotifyWindow)
                SendMessageA(g_Engine.NotifyWindow, WM_EX_PRINT, (WPARAM)-1, 0);
            Sleep(100);
        }
    }
    HMODULE module = c->module;
    if (InterlockedCompareExchange(&c->left, CONTINUOUS_LEAVING, CONTINUOUS_RUNNING) != CONTINUOUS_RUNNING) {
        // A close is terminating this thread and gives its references back.
        for (;;)
            Sleep(INFINITE);
    }
    ReleaseFnV(c);
    // The library may go with this reference: the system's code ends the
    // thread.
    FreeLibraryAndExitThread(module, 0);
    return 0;
} catch (...) {
    return ExportFailed<DWORD>((DWORD)-1);
}

// Waits up to ms for the thread to end, answering the messages sent to this
// thread meanwhile (the thread may be inside a request to the notify
// window); true when it ended.
bool WaitAnsweringFnB(HANDLE thread, DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, ms - spent, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// The thread did not end in time: it is terminated, unless it holds
// PrintStateLock, which would then stay taken for good (such a thread is
// left to find the stop flag), or it is already on its way out. A thread
// cut off gives its references back here.
void TerminateUnlessLockedFnV(ContinuousSt *c, HANDLE thread)
{
    if (!TryEnterCriticalSection(&PrintStateLock))
        return;
    // With the lock held here the thread cannot be inside it.
    bool cutOff = InterlockedCompareExchange(&c->left, CONTINUOUS_CUT_OFF, CONTINUOUS_RUNNING) == CONTINUOUS_RUNNING;
    BOOL terminated = cutOff && TerminateThread(thread, (DWORD)-2);
    LeaveCriticalSection(&PrintStateLock);
    if (!terminated || WaitForSingleObject(thread, CONTINUOUS_END_WAIT_MS) != WAIT_OBJECT_0)
        return;
    HMODULE module = c->module;
    ReleaseFnV(c);
    // The host calling the close holds the library too: this is never the
    // last reference.
    FreeLibrary(module);
}

// The stop flag, the event set so that the thread sees it at once, and a
// wait of at most CONTINUOUS_END_WAIT_MS before the thread is ended the
// hard way; then the thread's handle and the opener's reference go.
void EndThreadFnV(ContinuousSt *c, HANDLE thread)
{
    InterlockedExchange(&c->stop, 1);
    SetEvent(c->event);
    if (InSendMessage() && GetWindowThreadProcessId(g_Engine.NotifyWindow, nullptr) == GetCurrentThreadId() &&
        WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) {
        // Called from inside a request the thread sent: it cannot end
        // before this returns, and it ends by itself once the request is
        // answered (the library stays loaded until it has).
    } else if (!WaitAnsweringFnB(thread, CONTINUOUS_END_WAIT_MS)) {
        TerminateUnlessLockedFnV(c, thread);
    }
    CloseHandle(thread);
    ReleaseFnV(c);
}

// Takes the open thread away from the engine; false when there is none.
bool TakeThreadFnB(ContinuousSt **c, HANDLE *thread)
{
    EnterCriticalSection(&PrintStateLock);
    *c = s_Current;
    *thread = s_Thread;
    s_Current = nullptr;
    s_Thread = nullptr;
    LeaveCriticalSection(&PrintStateLock);
    return *c != nullptr;
}
} // namespace

void StopContinuousPrintFnV()
{
    EnterCriticalSection(&PrintStateLock);
    if (s_Current)
        InterlockedExchange(&s_Current->stop, 1);
    LeaveCriticalSection(&PrintStateLock);
}

void EndContinuousPrintOnUnloadFnV()
{
    // A thread holds the library while it runs the engine's code: by now it
    // has ended, or it is this one, ending in FreeLibraryAndExitThread past
    // its last use of the engine. Only its handle and the opener's share go.
    ContinuousSt *c;
    HANDLE thread;
    if (TakeThreadFnB(&c, &thread)) {
        CloseHandle(thread);
        ReleaseFnV(c);
    }
}

QVPRTDLL_API HANDLE WINAPI VB_OpenContinousPrintFnV(void)
try {
    // One thread at a time: opening again hands back the running one. One
    // that was told to stop (by the resource check) is ended and a new one
    // started.
    if (s_Thread) {
        if (!s_Current->stop)
            return s_Thread;
        VB_CloseContinousPrintFnV();
    }
    // Without its event the thread would never wait: it is not started.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        return nullptr;
    // Nor without its reference on the library.
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)(void *)ContinousPrintProc, &module)) {
        CloseHandle(event);
        return nullptr;
    }
    ContinuousSt *c = new (std::nothrow) ContinuousSt{0, 2, CONTINUOUS_RUNNING, event, module};
    if (!c) {
        CloseHandle(event);
        FreeLibrary(module);
        return nullptr;
    }
    HANDLE thread = CreateThread(nullptr, 0, ContinousPrintProc, c, 0, nullptr);
    if (!thread) {
        c->refs = 1;
        ReleaseFnV(c);
        FreeLibrary(module);
        return nullptr;
    }
    EnterCriticalSection(&PrintStateLock);
    s_Current = c;
    s_Thread = thread;
    LeaveCriticalSection(&PrintStateLock);
    return thread;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<HANDLE>(nullptr);
}

QVPRTDLL_API void WINAPI VB_CloseContinousPrintFnV(void)
try {
    // Its wait answers the messages sent to this thread, the thread's print
    // request among them, from whose notices the host may leave.
    EngineFrame frame;
    ContinuousSt *c;
    HANDLE thread;
    if (TakeThreadFnB(&c, &thread))
        EndThreadFnV(c, thread);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

static void SetContinuousFnV(BOOL on)
{
    EnterCriticalSection(&PrintStateLock);
    g_Engine.LastRequestOk = on;
    g_Engine.ContinuousOn = on;
    if (s_Current)
        on ? SetEvent(s_Current->event) : ResetEvent(s_Current->event);
    LeaveCriticalSection(&PrintStateLock);
}

QVPRTDLL_API void WINAPI VB_BeginContinousPrintFnV(void)
try {
    SetContinuousFnV(TRUE);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}

QVPRTDLL_API void WINAPI VB_EndContinousPrintFnV(void)
try {
    SetContinuousFnV(FALSE);
} catch (...) {
    ReportExportFailureFnV();
    ExportFailed();
}
