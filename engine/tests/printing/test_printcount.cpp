// The print counts, the driver's printed reports (DoReply1) and the
// continuous-print thread, through the engine's inner library with a front
// end's notify window.
#include "host.h"
#include <string.h>
#include "boxwatch.h"
#include "engine.h"
#include "engineres.h"
#include "testutil.h"
#include "printroad.h"
#include "prdriver.h"
#include "tqlib.h"

// The import slot through which the engine's inner library calls
// CreateEventA.
extern "C" void *ImportedCreateEventA __asm__("__imp__CreateEventA@16");

namespace {

class PrintCounts : public testing::Test {
public:
    void SetUp() override
    {
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        Fresh();
    }
    void TearDown() override
    {
        VB_CloseContinousPrintFnV();
        Fresh();
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        WritePrivateProfileStringA("Print Condition", "PreCnt", nullptr, ZOLGetIniFileName());
    }
    void Fresh()
    {
        FreshEngineStateFnV();
        notify.reached.clear();
    }
    std::vector<std::string> Texts() const { return notify.Texts(); }
    static std::vector<int> Queue()
    {
        return std::vector<int>(FirstPrinterQueue.entries, FirstPrinterQueue.entries + FirstPrinterQueue.count);
    }

    FrontWindow notify;
};

std::string TraceLog()
{
    std::string text;
    ReadBytes(ENGINE_TRACE_LOG, &text);
    return text;
}

PrintedInfoSt Report(int labeller, char notCounted, char nearEnd = '0')
{
    PrintedInfoSt info = {};
    info.isNotCountPack = notCounted;
    info.cNearEnd = nearEnd;
    memcpy(info.szFedLength, "120", 4);
    info.PrinterNo = (uint8_t)labeller;
    return info;
}

TEST_F(PrintCounts, OperationsPublishSlot2)
{
    struct Case {
        const char *name;
        std::function<void()> run;
        const char *slot2;
        PrintCountSt counts;
        bool leftToRequest, leftAwaited;
    } cases[] = {
        {"five labels", [] { SetPrintCountFnV(5, 0); }, "0000005000005", {0, 5, 5, 5}, true, true},
        {"count up", [] { SetPrintCountFnV(0, 0); }, "1000000000000", {1, 0, 0, 0}, true, true},
        {"resumed job", [] { SetPrintCountFnV(10, 4); }, "0000004000010", {0, 4, 4, 10}, true, true},
        {"one requested", [] { SetPrintCountFnV(2, 0); DecPrintTargetFnV(); DecPrintTargetFnV(); DecPrintTargetFnV(); },
         "0000002000002", {0, 2, 0, 2}, false, true},
        {"cleared", [] { SetPrintCountFnV(3, 0); ClearPrintCountFnV(); }, "0000000000000", {0, 0, 0, 0}, false, false},
        {"counted down to 0", [] { SetPrintCountFnV(1, 0); CountPrintedLabelFnBL(); CountPrintedLabelFnBL(); },
         "0000000000001", {0, 0, 1, 1}, true, false},
        {"counted up", [] { SetPrintCountFnV(0, 0); CountPrintedLabelFnBL(); CountPrintedLabelFnBL(); },
         "1000002000000", {1, 2, 0, 0}, true, true},
        {"count up turned into a quantity", [] {
             SetPrintCountFnV(0, 0); CountPrintedLabelFnBL(); CountPrintedLabelFnBL(); CountPrintedLabelFnBL();
             SetPackCountModeFnV(); },
         "0000003000000", {0, 3, 3, 0}, true, true},
        {"count up with nothing counted stays", [] { SetPrintCountFnV(0, 0); SetPackCountModeFnV(); },
         "1000000000000", {1, 0, 0, 0}, true, true},
        {"front end's new job", [] { VB_SetPackCountWithMode(7); }, "0000007000007", {0, 7, 7, 7}, true, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.run();
        EXPECT_STREQ(MessageSlotTable[2], c.slot2);
        ASSERT_FALSE(Texts().empty());
        EXPECT_EQ(Texts().back(), "06020");
        PrintCountSt got;
        GetPrintCountFnV(&got);
        EXPECT_EQ(got.countUp, c.counts.countUp);
        EXPECT_EQ(got.remaining, c.counts.remaining);
        EXPECT_EQ(got.toRequest, c.counts.toRequest);
        EXPECT_EQ(got.quantity, c.counts.quantity);
        EXPECT_EQ(HasPrintLeftFnBL(1) != 0, c.leftToRequest);
        EXPECT_EQ(HasPrintLeftFnBL(2) != 0, c.leftAwaited);
        EXPECT_EQ(VB_CheckNonstopPrintFnBL() != 0, c.leftAwaited);
    }
}

TEST_F(PrintCounts, FrontEndQueries)
{
    EXPECT_EQ(VB_SetPrintNum(42), 1);
    EXPECT_EQ(g_Engine.PrintNum, 42);
    PushFirstPrinterFnBL(1);
    PushFirstPrinterFnBL(0);
    EXPECT_EQ(VB_RemainPrintNumFnI(), 2);
    notify.reached.clear();
    VB_RefreshCounter();
    EXPECT_EQ(Texts(), std::vector<std::string>{"06020"});

    SetPrintCountFnV(3, 0);
    {
        BoxWatch watch;
        EXPECT_TRUE(VB_CheckNonstopPrintFnBLEx());
        EXPECT_TRUE(watch.seen.empty());
    }
    SetPrintCountFnV(0, 0);
    BoxWatch watch;
    EXPECT_FALSE(VB_CheckNonstopPrintFnBLEx());
    ASSERT_EQ(watch.seen.size(), 1u);
    char text[256];
    LoadStringFnI(IDS_QVE_NO_QUANTITY, text, sizeof text);
    EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << watch.seen[0].text;
}

// A run of reports against a queue and a job; what each one leaves.
TEST_F(PrintCounts, ReportsCountAgainstTheQueueHead)
{
    struct Case {
        const char *name;
        std::vector<int> queue;
        uint32_t quantity;
        std::function<void()> before;
        PrintedInfoSt report;
        std::vector<int> queueAfter;
        const char *slot2;               // after the report; "" unchanged
        std::vector<std::string> notices;
        bool inPrinting;
        std::vector<std::string> lines;  // trace lines in order
    } cases[] = {
        {"head printed", {0, 0}, 2, nullptr, Report(0, '0'), {0}, "0000001000002", {"06020"}, false,
         {"i=0;lpInfo->PrinterNo=0,isNotCountPack=0", "Print count=1", "Shift FirstPrinter iPrintCount=1"}},
        {"another labeller than the head", {0}, 2, nullptr, Report(1, '0'), {0}, "", {}, false,
         {"i=0;lpInfo->PrinterNo=1,isNotCountPack=0"}},
        {"another labeller, one at a time", {0}, 2, [] { g_Engine.SpecialMode = 1; }, Report(1, '0'), {},
         "0000001000002", {"06020"}, false, {"Print count=1", "Shift FirstPrinter iPrintCount=0"}},
        {"not counted", {2}, 2, nullptr, Report(2, '1'), {2}, "", {}, false,
         {"i=2;lpInfo->PrinterNo=2,isNotCountPack=1"}},
        {"nothing queued", {}, 2, nullptr, Report(0, '0'), {}, "", {}, true,
         {"i=-1;lpInfo->PrinterNo=0,isNotCountPack=0"}},
        {"near end", {3}, 2, nullptr, Report(1, '1', '1'), {3}, "", {"01120"}, false, {}},
        {"last label on a machine", {1}, 1, [] { g_Engine.MachineMode = TRUE; }, Report(1, '0'), {},
         "0000000000001", {"06020", "00251"}, false, {"Print count=0"}},
        {"count up", {2, 1}, 0, nullptr, Report(2, '0'), {1}, "1000001000000", {"06020"}, false,
         {"Print count=1", "Shift FirstPrinter iPrintCount=1"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetPrintCountFnV(c.quantity, 0);
        for (int n : c.queue)
            PushFirstPrinterFnBL(n);
        if (c.before)
            c.before();
        g_Engine.InPrinting = TRUE;
        std::string slot2Before = MessageSlotTable[2];
        notify.reached.clear();
        std::string logBefore = TraceLog();

        DoReply1(&c.report);

        EXPECT_EQ(Queue(), c.queueAfter);
        EXPECT_EQ(std::string(MessageSlotTable[2]), *c.slot2 ? std::string(c.slot2) : slot2Before);
        EXPECT_EQ(Texts(), c.notices);
        EXPECT_EQ(g_Engine.InPrinting != 0, c.inPrinting);
        std::string added = TraceLog().substr(logBefore.size());
        size_t at = 0;
        for (auto &line : c.lines) {
            at = added.find(line + "\r\n", at);
            ASSERT_NE(at, std::string::npos) << line << " in " << added;
        }
        if (c.report.cNearEnd == '1') {
            char text[256];
            LoadStringFnI(IDS_QVE_NEAR_END, text, sizeof text);
            EXPECT_STREQ(MessageSlotTable[12], text);
        }
    }
    // A null report changes nothing.
    Fresh();
    PushFirstPrinterFnBL(0);
    g_Engine.InPrinting = TRUE;
    DoReply1(nullptr);
    EXPECT_EQ(Queue(), std::vector<int>{0});
    EXPECT_TRUE(g_Engine.InPrinting);
}

// ---- continuous printing ----

// Stands in for the print road on the notify window: each request sends a
// label to labeller 0 and, when asked, has it reported at once.
std::vector<Reached> g_requests;
WNDPROC g_next;
bool g_reportAtOnce = true;
bool g_closeInside = false;
LRESULT CALLBACK Road(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_EX_PRINT)
        return CallWindowProcA(g_next, w, msg, wp, lp);
    g_requests.push_back({msg, wp, lp, ""});
    DecPrintTargetFnV();
    PushFirstPrinterFnBL(0);
    if (g_reportAtOnce) {
        PrintedInfoSt info = Report(0, '0');
        DoReply1(&info);
    }
    if (g_closeInside)
        VB_CloseContinousPrintFnV();
    return 1;
}

class ContinuousPrint : public PrintCounts {
public:
    void SetUp() override
    {
        PrintCounts::SetUp();
        g_requests.clear();
        g_reportAtOnce = true;
        g_closeInside = false;
        g_next = (WNDPROC)SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)Road);
    }
    void TearDown() override
    {
        VB_CloseContinousPrintFnV();
        SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)g_next);
        PrintCounts::TearDown();
    }
    // Answers the thread's requests for up to ms milliseconds, or until
    // done says so.
    static void Pump(DWORD ms, std::function<bool()> done = nullptr)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < ms && !(done && done())) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }
    static HANDLE Own(HANDLE thread)
    {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return copy;
    }
};

TEST_F(ContinuousPrint, RequestsUntilTheJobIsDoneAndEndsWhenClosed)
{
    SetPrintCountFnV(3, 0);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(VB_OpenContinousPrintFnV(), VB_OpenContinousPrintFnV()) << "one thread at a time";
    Pump(400);
    EXPECT_TRUE(g_requests.empty()) << "requests before the job began";
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return g_requests.size() >= 3; });
    Pump(400);
    ASSERT_EQ(g_requests.size(), 3u);
    for (auto &r : g_requests)
        EXPECT_EQ(r.wParam, (WPARAM)-1);
    EXPECT_STREQ(MessageSlotTable[2], "0000000000003");
    VB_CloseContinousPrintFnV();
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
}

TEST_F(ContinuousPrint, WaitsForTheReportAndHoldsWhenEnded)
{
    g_reportAtOnce = false;
    SetPrintCountFnV(5, 0);
    VB_OpenContinousPrintFnV();
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return !g_requests.empty(); });
    Pump(500);
    EXPECT_EQ(g_requests.size(), 1u) << "a second request while a label is awaited";
    EXPECT_EQ(VB_RemainPrintNumFnI(), 1);
    PrintedInfoSt info = Report(0, '0');
    DoReply1(&info);
    Pump(5000, [] { return g_requests.size() >= 2; });
    EXPECT_EQ(g_requests.size(), 2u);
    VB_EndContinousPrintFnV();
    DoReply1(&info);
    Pump(600);
    EXPECT_EQ(g_requests.size(), 2u) << "a request after the end";
    EXPECT_FALSE(g_Engine.ContinuousOn);
    EXPECT_EQ(g_Engine.LastRequestOk, 0);
}

TEST_F(ContinuousPrint, ClosedInsideARequestTheThreadEndsByItself)
{
    g_closeInside = true;
    SetPrintCountFnV(5, 0);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return !g_requests.empty(); });
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u) << "the thread was terminated";
    CloseHandle(thread);
    Pump(300);
    EXPECT_EQ(g_requests.size(), 1u);
}

// The resource check stops the thread; opening again starts a new one.
TEST_F(ContinuousPrint, TheResourceStopEndsTheThreadAndAnOpenStartsANewOne)
{
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    StopContinuousPrintFnV();
    EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
    HANDLE again = Own(VB_OpenContinousPrintFnV());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WaitForSingleObject(again, 0), (DWORD)WAIT_TIMEOUT) << "the handle of the stopped thread";
    SetPrintCountFnV(1, 0);
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return !g_requests.empty(); });
    EXPECT_EQ(g_requests.size(), 1u);
    VB_CloseContinousPrintFnV();
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    CloseHandle(again);
    CloseHandle(thread);
    // Closing without a thread, and twice, is harmless.
    VB_CloseContinousPrintFnV();
    VB_CloseContinousPrintFnV();
}

// A message-only window of the calling thread whose messages go to proc
// first, data in its user data; the procedure proc passes them on to in
// *next.
HWND SubclassedWindow(void *data, WNDPROC proc, WNDPROC *next)
{
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)data);
    *next = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)proc);
    return window;
}

// A window on a thread of its own whose print requests are answered only
// once go is set; asked is set as the first one arrives.
struct DeafOwnerSt {
    HANDLE go;
    HANDLE asked;
    HANDLE made;
    HWND window;
    WNDPROC next;
};
LRESULT CALLBACK DeafProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *d = (DeafOwnerSt *)GetWindowLongPtrA(w, GWLP_USERDATA);
    if (msg == WM_EX_PRINT) {
        SetEvent(d->asked);
        WaitForSingleObject(d->go, INFINITE);
    }
    return CallWindowProcA(d->next, w, msg, wp, lp);
}
DWORD WINAPI DeafOwnerProc(void *param)
{
    auto *d = (DeafOwnerSt *)param;
    d->window = SubclassedWindow(d, DeafProc, &d->next);
    SetEvent(d->made);
    // Requests sent to the window are taken (and held) as they come.
    while (MsgWaitForMultipleObjects(1, &d->go, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    DestroyWindow(d->window);
    return 0;
}

// The engine's notify window is, while it lives, one on a thread that
// holds a print request unanswered until Answer; two labels are to be
// printed.
struct DeafNotifyWindow {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DeafOwnerSt deaf = {go, CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        nullptr, nullptr};
    HANDLE owner = CreateThread(nullptr, 0, DeafOwnerProc, &deaf, 0, nullptr);
    bool made = WaitForSingleObject(deaf.made, 5000) == WAIT_OBJECT_0;
    HWND notifyWindow = g_Engine.NotifyWindow;
    DeafNotifyWindow()
    {
        if (!made)
            return;
        SetPrintCountFnV(2, 0);
        g_Engine.NotifyWindow = deaf.window;
    }
    // Whether the continuous thread is inside its request (bounded wait).
    bool Asked() { return WaitForSingleObject(deaf.asked, 10000) == WAIT_OBJECT_0; }
    void Answer() { SetEvent(go); }
    ~DeafNotifyWindow()
    {
        g_Engine.NotifyWindow = notifyWindow;
        Answer();
        WaitForSingleObject(owner, 5000);
        for (HANDLE h : {owner, go, deaf.asked, deaf.made})
            CloseHandle(h);
    }
};

void CALLBACK SetEventLater(void *event, BOOLEAN)
{
    SetEvent((HANDLE)event);
}

// A thread held up in a request its window does not answer: the close
// gives it a second, then ends it.
TEST_F(ContinuousPrint, TheCloseWaitsASecondAtMost)
{
    // The notify window lives on a thread that answers nothing while the
    // job runs, until long after any bounded close has returned: a close
    // that waits for the thread to give up returns then, not never.
    DeafNotifyWindow deaf;
    ASSERT_TRUE(deaf.made);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    VB_BeginContinousPrintFnV();
    ASSERT_TRUE(deaf.Asked()) << "the thread sent no request";
    HANDLE answer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&answer, nullptr, SetEventLater, deaf.go, 10000, 0, WT_EXECUTEONLYONCE));
    DWORD start = GetTickCount();
    VB_CloseContinousPrintFnV();
    DWORD took = GetTickCount() - start;
    DeleteTimerQueueTimer(nullptr, answer, INVALID_HANDLE_VALUE);
    // A second of waiting, answering; then the thread is ended and given
    // as long again to go. Beyond that worst case, two seconds more for a
    // loaded machine.
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 2 * CONTINUOUS_END_WAIT_MS + 2000u);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, (DWORD)-2);
    CloseHandle(thread);
}

// Takes PrintStateLock on a thread of its own once start is set, holds it
// until release is set.
struct LockHolderSt {
    HANDLE start, taken, release;
};
DWORD WINAPI HoldTheLock(void *param)
{
    auto *h = (LockHolderSt *)param;
    if (WaitForSingleObject(h->start, 10000) != WAIT_OBJECT_0)
        return 1;
    EnterCriticalSection(&PrintStateLock);
    SetEvent(h->taken);
    WaitForSingleObject(h->release, 10000);
    LeaveCriticalSection(&PrintStateLock);
    return 0;
}

// The close, on a thread with a window of its own. The close answers the
// messages sent to its thread while it waits for the continuous thread,
// and only then: a message answered there shows that the close has taken
// the thread and is waiting its second. Answering it, the window has the
// lock taken (start, then taken).
const UINT WM_TAKE_THE_LOCK = WM_APP + 1;
struct CloserSt {
    HANDLE made;
    HWND window;
    WNDPROC next;
};
LRESULT CALLBACK CloserProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *c = (CloserSt *)GetWindowLongPtrA(w, GWLP_USERDATA);
    if (msg == WM_TAKE_THE_LOCK) {
        auto *holder = (LockHolderSt *)lp;
        SetEvent(holder->start);
        return WaitForSingleObject(holder->taken, 5000) == WAIT_OBJECT_0;
    }
    return CallWindowProcA(c->next, w, msg, wp, lp);
}
DWORD WINAPI CloseContinuous(void *param)
{
    auto *c = (CloserSt *)param;
    c->window = SubclassedWindow(c, CloserProc, &c->next);
    SetEvent(c->made);
    VB_CloseContinousPrintFnV();
    DestroyWindow(c->window);
    return 0;
}

// A thread held up in its request, closed while another thread takes the
// print-state lock: the close gives up after its second but does not
// terminate the thread (the lock may be the thread's to take next); the
// thread ends by itself once its request is answered.
TEST_F(ContinuousPrint, TheCloseEndsNoThreadWhileTheLockIsTaken)
{
    DeafNotifyWindow deaf;
    ASSERT_TRUE(deaf.made);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    VB_BeginContinousPrintFnV();
    ASSERT_TRUE(deaf.Asked()) << "the thread sent no request";
    LockHolderSt holder = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
                           CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE holding = CreateThread(nullptr, 0, HoldTheLock, &holder, 0, nullptr);
    CloserSt closing = {CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr, nullptr};
    HANDLE closer = CreateThread(nullptr, 0, CloseContinuous, &closing, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(closing.made, 5000), WAIT_OBJECT_0);
    // Answered only inside the close's wait: the lock is taken while the
    // close waits its second.
    DWORD_PTR taken = 0;
    ASSERT_TRUE(SendMessageTimeoutA(closing.window, WM_TAKE_THE_LOCK, 0, (LPARAM)&holder, SMTO_NORMAL, 10000, &taken))
        << "the close never waited";
    ASSERT_EQ(taken, 1u);
    EXPECT_EQ(WaitForSingleObject(closer, 5000), WAIT_OBJECT_0) << "the close waits for the lock";
    EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT) << "terminated while the lock was taken";
    SetEvent(holder.release);
    EXPECT_EQ(WaitForSingleObject(holding, 5000), WAIT_OBJECT_0);
    // The request is answered: the thread finds the stop flag and ends.
    deaf.Answer();
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    for (HANDLE h : {thread, closer, holding, holder.start, holder.taken, holder.release, closing.made})
        CloseHandle(h);
}

HANDLE WINAPI NoEvent(SECURITY_ATTRIBUTES *, BOOL, BOOL, const char *)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Without its event the thread would never wait between its turns: it is
// not started.
TEST_F(ContinuousPrint, NoThreadWithoutItsEvent)
{
    void **slot = &ImportedCreateEventA;
    void *real = *slot;
    DWORD was;
    ASSERT_TRUE(VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was));
    *slot = (void *)NoEvent;
    HANDLE thread = VB_OpenContinousPrintFnV();
    *slot = real;
    VirtualProtect(slot, sizeof *slot, was, &was);
    EXPECT_EQ(thread, nullptr);
    if (thread)
        VB_CloseContinousPrintFnV();
}

// The host's way out: giving the notify window back stops the thread,
// which ends by itself (the library it holds can go after it).
TEST_F(ContinuousPrint, GivingTheNotifyWindowBackEndsTheThread)
{
    SetPrintCountFnV(3, 0);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return !g_requests.empty(); });
    VB_SetWindow(nullptr, VBW_NOTIFY);
    HANDLE own = thread;
    Pump(3000, [own] { return WaitForSingleObject(own, 0) == WAIT_OBJECT_0; });
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u) << "the thread was terminated";
    CloseHandle(thread);
    size_t seen = g_requests.size();
    Pump(500);
    EXPECT_EQ(g_requests.size(), seen);
    // The detach that follows has only a handle to close.
    DWORD start = GetTickCount();
    EngineDetachFnV();
    EXPECT_LT(GetTickCount() - start, 500u);
    // The window as the fixture had it: the road over the engine's
    // procedure over the front end's.
    SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)FrontWindow::OwnProc);
    EngineAttachFnV(GetModuleHandleA(nullptr));
    VB_SetWindow(notify.hwnd, VBW_NOTIFY);
    g_next = (WNDPROC)SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)Road);
    Fresh();
}

DWORD WINAPI TakeTheLockAndEnd(void *)
{
    EnterCriticalSection(&PrintStateLock);
    return 0;
}

DWORD WINAPI DetachAtExit(void *)
{
    EngineDetachFnV(true);
    return 0;
}

// At process exit the system has ended every other thread first, perhaps
// one inside the print-state lock: detach then takes no lock, waits for
// nothing and calls no other library.
TEST_F(ContinuousPrint, DetachAtProcessExitWaitsForNothing)
{
    SetPrintCountFnV(3, 0);
    HANDLE thread = Own(VB_OpenContinousPrintFnV());
    VB_BeginContinousPrintFnV();
    Pump(5000, [] { return !g_requests.empty(); });
    HANDLE taker = CreateThread(nullptr, 0, TakeTheLockAndEnd, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(taker, 5000), WAIT_OBJECT_0);
    CloseHandle(taker);
    // The system ends the continuous thread, as it does at exit.
    TerminateThread(thread, 1);
    WaitForSingleObject(thread, 5000);
    QvUsbHookReset();
    HANDLE detach = CreateThread(nullptr, 0, DetachAtExit, nullptr, 0, nullptr);
    DWORD waited = WaitForSingleObject(detach, 3000);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "detach hangs on the lock a dead thread held";
    if (waited != WAIT_OBJECT_0)
        TerminateThread(detach, 1);
    CloseHandle(detach);
    CloseHandle(thread);
    EXPECT_TRUE(QvUsbHookCalls().empty());
    // The engine as the fixture had it, with a lock of its own again.
    SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)FrontWindow::OwnProc);
    EngineAttachFnV(GetModuleHandleA(nullptr));
    VB_SetWindow(notify.hwnd, VBW_NOTIFY);
    g_next = (WNDPROC)SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)Road);
    Fresh();
}

} // namespace
