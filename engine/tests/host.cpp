/*
 * Makes a chosen allocation fail, records what reaches the front-end windows, and calls the driver
 * library's exports by name. FailAllocationFnV arms one thread with a count of allocations.
 * operator new counts that thread's allocations down and throws at the last one.
 * AllocationFailedFnB reports whether that happened and disarms either way, and
 * SweepEngineAllocationsFnV repeats a call with the failing allocation moved one place further
 * each run. Window procedures hold t_Recording up while they record, so their own vector and
 * string growth is never the allocation that fails. FreshEngineStateFnV resets the engine globals
 * but keeps the registered notify window.
 */
#include "host.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <atomic>
#include <new>
#include "engine.h"
#include "prdriver.h"
#include "printroad.h"
#include "tqlib.h"

// The thread whose allocation fails; 0 for none. Its allocations until the
// one that fails, counted on that thread alone.
static std::atomic<DWORD> s_FailAllocationOf{0};
// Counts the armed thread's allocations down, and the one that reaches 0 throws:
// FailAllocationFnV(3) lets two through and fails the third.
static int s_FailCountdown;
// Above 0 while this thread runs the test program's own recorders (the
// windows that stand in for the front end), whose allocations are not the
// engine's and never fail.
static thread_local int t_Recording;

namespace {
// Holds t_Recording up for one scope; it counts, so nesting works.
struct RecordingSt {
    RecordingSt() { ++t_Recording; }
    ~RecordingSt() { --t_Recording; }
};
}  // namespace

void FailNextAllocationFnV()
{
    FailAllocationFnV(1);
}

void FailAllocationFnV(int n)
{
    s_FailCountdown = n;
    // An n of 0 or below stores thread 0, which disarms.
    s_FailAllocationOf = n > 0 ? GetCurrentThreadId() : 0;
}

bool AllocationFailedFnB()
{
    // The throwing operator new resets the thread to 0 itself, so finding 0 here means the failure
    // happened; the exchange leaves nothing pending either way.
    return s_FailAllocationOf.exchange(0) == 0;
}

void SweepEngineAllocationsFnV(const std::string &what, const std::function<void()> &before,
                               const std::function<void()> &call, const std::function<void(bool failed)> &judge,
                               int limit)
{
    // Run n fails the n-th allocation, and the sweep ends at the first run that never reaches one:
    // a call making 3 allocations fails at n 1, 2 and 3 and stops at n 4.
    int n = 1;
    for (;; n++) {
        SCOPED_TRACE(testing::Message() << what << ", allocation " << n);
        if (before)
            before();
        // before runs before arming, so its own allocations are not counted.
        FailAllocationFnV(n);
        call();
        bool failed = AllocationFailedFnB();
        judge(failed);
        if (!failed)
            break;
        if (n >= limit) {
            ADD_FAILURE() << what << " makes more than " << limit << " allocations";
            break;
        }
    }
    // A stop at n 1 means the call's first allocation never came.
    EXPECT_GT(n, 1) << what << " allocates nothing";
}

// This program's allocations (the engine's inner library is linked in):
// malloc's, as the runtime's own, which its operator delete frees.
void *operator new(size_t size)
{
    // The armed thread is read once. The countdown moves only on that thread outside recording,
    // and the compare-exchange lets a single allocation disarm and throw.
    DWORD failing = s_FailAllocationOf;
    if (failing && !t_Recording && failing == GetCurrentThreadId() && --s_FailCountdown == 0 &&
        s_FailAllocationOf.compare_exchange_strong(failing, 0))
        throw std::bad_alloc();
    // A request for 0 bytes asks malloc for 1, so a null result can only mean a real failure.
    void *p = malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

std::ostream &operator<<(std::ostream &os, const Reached &r)
{
    return os << "{msg " << r.msg << ", wParam " << r.wParam << ", lParam " << r.lParam << ", \"" << r.text
              << "\"}";
}

// The engine's inner library is linked into this program: the slots in
// which each thread keeps its frames are taken as the library attaches,
// and here for the tests that call its exports without attaching it.
static const bool s_FrameSlotsTaken = TakeFrameSlotsFnB();

static const char kFrontClass[] = "EngineTestFront";

FrontWindow::FrontWindow()
{
    // The result is not checked, so the class registered by an earlier FrontWindow, with the same
    // procedure, serves later ones.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = OwnProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kFrontClass;
    RegisterClassA(&wc);
    // HWND_MESSAGE makes a message-only window; this is passed as the create parameter for OwnProc
    // to store at WM_NCCREATE.
    hwnd = CreateWindowA(kFrontClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

FrontWindow::~FrontWindow()
{
    DestroyWindow(hwnd);
}

std::string FrontWindow::Text() const
{
    // Texts longer than 63 characters come back cut.
    char text[64] = "";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

std::vector<std::string> FrontWindow::Texts() const
{
    std::vector<std::string> texts;
    for (auto &r : reached)
        if (r.msg == WM_SETTEXT)
            texts.push_back(r.text);
    return texts;
}

void FreshEngineStateFnV()
{
    // Everything starts from EngineStateInitial except the notify window and its saved procedure,
    // so a window the engine has subclassed keeps its way back.
    EngineStateSt s = EngineStateInitial();
    s.NotifyWindow = g_Engine.NotifyWindow;
    s.NotifySavedProc = g_Engine.NotifySavedProc;
    g_Engine = s;
    memset(MessageSlotTable, 0, sizeof MessageSlotTable);
    ResetPrintStateFnI();
    ResetPrintCountFnV();
}

LRESULT CALLBACK FrontWindow::OwnProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // The FrontWindow pointer is stored when the first message that carries it arrives; earlier
    // messages, and any window without one, go to the default procedure.
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA *)lp)->lpCreateParams);
    auto *self = (FrontWindow *)GetWindowLongPtrA(w, GWLP_USERDATA);
    if (!self)
        return DefWindowProcA(w, msg, wp, lp);
    // Held for the whole switch, so the pushes, the string and onText's own work are never the
    // allocation that fails.
    RecordingSt recording;
    switch (msg) {
    case WM_SETTEXT:
        self->reached.push_back({msg, 0, 0, (const char *)lp});
        if (self->onText)
            self->onText((const char *)lp);
        // The default procedure runs after recording, so the window's text is really set and
        // Text() reads it back.
        return DefWindowProcA(w, msg, wp, lp);
    case WM_QVUSB: {
        std::string text;
        // Only a notice with a block has text, taken by dwTextLen and not up to a terminator;
        // other WM_QVUSB messages record an empty text.
        if (wp == QVUSB_NOTICE_MESSAGE && lp) {
            auto *block = (const QvVTMsgSt *)lp;
            text.assign(block->szText, block->dwTextLen);
        }
        self->reached.push_back({msg, wp, lp, text});
        return self->qvusbAnswer;
    }
    case WM_EX_PRINT:
    case WM_EX_PRTEVENT:
    case WM_TEST_PROBE:
        self->reached.push_back({msg, wp, lp, ""});
        return kAnswer;
    default:
        return DefWindowProcA(w, msg, wp, lp);
    }
}

// The one live spy the static Proc reaches.
static PrintRequestSpy *s_spy;

PrintRequestSpy::PrintRequestSpy(HWND window) : window_(window)
{
    s_spy = this;
    // SetWindowLongPtrA returns the procedure it replaced; next_ keeps it so other messages pass
    // on and the destructor can put it back.
    next_ = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)Proc);
}

PrintRequestSpy::~PrintRequestSpy()
{
    SetWindowLongPtrA(window_, GWLP_WNDPROC, (LONG_PTR)next_);
    s_spy = nullptr;
}

LRESULT CALLBACK PrintRequestSpy::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_EX_PRINT) {
        RecordingSt recording;
        s_spy->seen.push_back({msg, wp, lp, ""});
        return 1;
    }
    return CallWindowProcA(s_spy->next_, w, msg, wp, lp);
}

std::string BindCall(HWND window)
{
    char call[64];
    // The handle is printed as unsigned decimal beside WM_QVUSB, the text the tests look for among
    // the driver's recorded calls.
    snprintf(call, sizeof call, "QvVTSubBindMsg(%lu,%d)", (unsigned long)(ULONG_PTR)window, WM_QVUSB);
    return call;
}

FakeDriver::FakeDriver()
{
    module_ = LoadLibraryA("QVPRVTR.dll");
    // Reset only when loaded, since every Get looks its export up in module_.
    if (module_)
        Reset();
}

FakeDriver::~FakeDriver()
{
    if (module_)
        FreeLibrary(module_);
}

void FakeDriver::Reset() const
{
    Get<void(WINAPI *)()>("FakeDrvReset")();
}

std::vector<std::string> FakeDriver::Calls() const
{
    std::vector<std::string> calls;
    int n = Get<int(WINAPI *)()>("FakeDrvCallCount")();
    // Indexes 0 to count - 1 are fetched into 1024 bytes each; an index whose getter returns 0 is
    // skipped, so the list can be shorter than the count.
    for (int i = 0; i < n; i++) {
        char line[1024];
        if (Get<int(WINAPI *)(int, char *, int)>("FakeDrvGetCall")(i, line, sizeof line))
            calls.push_back(line);
    }
    return calls;
}

std::vector<std::string> FakeDriver::CallsOf(const std::string &prefix) const
{
    std::vector<std::string> some;
    // An empty prefix matches every call.
    for (auto &c : Calls())
        if (c.compare(0, prefix.size(), prefix) == 0)
            some.push_back(c);
    return some;
}

void FakeDriver::ClearCalls() const
{
    // The script stays; only the record goes.
    Get<void(WINAPI *)()>("FakeDrvClearCalls")();
}

void FakeDriver::SetTypes(const char *list, int reported) const
{
    Get<void(WINAPI *)(const char *, int)>("FakeDrvSetTypes")(list, reported);
}

void FakeDriver::SetPrintData(int answer, const PrPrintDataSt *data) const
{
    Get<void(WINAPI *)(int, const PrPrintDataSt *)>("FakeDrvSetPrintData")(answer, data);
}

void FakeDriver::SetResult(const char *entry, int value) const
{
    Get<void(WINAPI *)(const char *, int)>("FakeDrvSetResult")(entry, value);
}

int FakeDriver::CallDoReply1(const PrintedInfoSt *info) const
{
    return Get<int(WINAPI *)(const PrintedInfoSt *)>("FakeDrvCallDoReply1")(info);
}

void FakeDriver::UseDoReply1(void(WINAPI *report)(PrintedInfoSt *)) const
{
    Get<void(WINAPI *)(void(WINAPI *)(PrintedInfoSt *))>("FakeDrvUseDoReply1")(report);
}

LRESULT FakeDriver::SendEvent(int code, LPARAM lParam) const
{
    return Get<LRESULT(WINAPI *)(int, LPARAM)>("FakeDrvSendEvent")(code, lParam);
}

void FakeDriver::ReportPrints(bool on) const
{
    Get<void(WINAPI *)(int)>("FakeDrvReportPrints")(on ? 1 : 0);
}

void FakeDriver::KeepHeldImages(const char *folder) const
{
    Get<void(WINAPI *)(const char *)>("FakeDrvKeepHeldImages")(folder);
}

std::string ResText(UINT id, int number)
{
    char format[512] = "";
    // If loading fails, format stays empty and "" is returned.
    LoadStringFnI(id, format, sizeof format);
    std::string text = format;
    size_t at = text.find("%d");
    // Only the first "%d" is replaced: "%d of %d" with 3 gives "3 of %d"; a text with none comes
    // back as loaded.
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}
