// The engine as its host sees it: QvPrtDll.dll loaded by name, its exports
// called through WINAPI pointers, real windows of the front end.
#include "host.h"
#include <algorithm>
#include <limits.h>
#include <memory>
#include <string.h>
#include "boxwatch.h"
#include "childtest.h"
#include "engineres.h"
#include "fmtfile.h"
#include "fmtfixture.h"
#include "importpatch.h"
#include "prdriver.h"
#include "printmode.h"
#include <thread>
#include "testutil.h"
#include "tqlib.h"

namespace {

class EngineHost : public testing::Test {
protected:
    void SetUp() override
    {
        QvUsbHookReset();
        liveBlocks_ = QvUsbHookLiveBlocks();
        ASSERT_TRUE(dll.Loaded()) << "QvPrtDll.dll: error " << GetLastError();
    }
    void TearDown() override
    {
        dll.Unload();
        // The windows a test destroyed while they carried the engine's
        // procedure give their references back once this thread takes its
        // messages again.
        PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
        EXPECT_EQ(QvUsbHookLiveBlocks(), liveBlocks_) << "controller blocks left alive";
        EXPECT_EQ(QvUsbHookStrayReleases(), 0) << "a controller block was released twice";
        QvUsbHookReset();
    }
    EngineDll dll;
    int liveBlocks_ = 0;
};

// A thread-storage slot that cannot be set, as on a thread for whose slots
// the system found no memory.
BOOL WINAPI RefusedTlsSetValue(DWORD, LPVOID)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

// A thread whose slots of the engine's frames cannot be set fails its call,
// with no memory as its last error and no box: a reference given back
// without its frame kept would go under the engine's own code. An export
// answers its failure and changes nothing; the notify window's procedure
// answers 0 and passes nothing on. Once the slots can be set, the same
// calls do their work.
TEST_F(EngineHost, AThreadWhoseFramesCannotBeKeptFailsItsCalls)
{
    FrontWindow notify;
    BoxWatch watch;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    char path[VB_FORMAT_PATH_SIZE] = "";
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "slots refused" : "slots set");
        std::unique_ptr<ImportPatch> patch;
        if (refused) {
            patch.reset(new ImportPatch(GetModuleHandleA("QvPrtDll.dll"), "kernel32.dll", "TlsSetValue",
                                        (void *)&RefusedTlsSetValue));
            ASSERT_TRUE(patch->ok());
        }
        notify.reached.clear();
        SetLastError(0);
        int answer = dll.SendMessage(VBCMD_SET_OPEN, 1, 1);
        DWORD error = GetLastError();
        LRESULT probe = SendMessageA(notify.hwnd, WM_TEST_PROBE, 5, 0);
        patch.reset();
        EXPECT_EQ(answer, refused ? 0 : 1);
        if (refused) {
            EXPECT_EQ(error, (DWORD)ERROR_NOT_ENOUGH_MEMORY);
        }
        EXPECT_EQ(dll.SendMessage(VBCMD_FORMAT_PATH, 1, (LPARAM)path), refused ? 0 : 1) << "labeller 1 in use";
        EXPECT_EQ(probe, refused ? 0 : FrontWindow::kAnswer);
        EXPECT_EQ(notify.reached.size(), refused ? 0u : 1u);
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    dll.SendMessage(VBCMD_SET_OPEN, 1, 0);
}

TEST_F(EngineHost, ExportsAreFoundByTheirPlainNames)
{
    for (const char *name :
         {"VB_SetWindow", "VB_GetMessageString", "VB_SendMessage", "QvPrtStart", "DoReply1", "SendStartTimerFnV"})
        EXPECT_NE(dll.Get<FARPROC>(name), nullptr) << name;
    EXPECT_EQ(dll.Get<int(WINAPI *)()>("QvPrtStart")(), 1);
    // The timed start with no labeller that can print starts nothing.
    EXPECT_EQ(dll.Get<int(WINAPI *)(int)>("SendStartTimerFnV")(-1), 0);
}

// A host that gives its windows back and frees the library with continuous
// printing still running: giving the notify window back stops the thread,
// which holds the library until it has ended.
TEST_F(EngineHost, UnloadingStopsContinuousPrinting)
{
    FrontWindow notify;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    dll.Get<int(WINAPI *)(int)>("VB_SetPackCountWithMode")(3);
    HANDLE thread = dll.Get<HANDLE(WINAPI *)()>("VB_OpenContinousPrintFnV")();
    ASSERT_NE(thread, nullptr);
    HANDLE own = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    dll.Get<void(WINAPI *)()>("VB_BeginContinousPrintFnV")();
    Sleep(500);
    dll.SetWindow(nullptr, VBW_NOTIFY);
    dll.FreeOnly();
    // A request the thread is sending meanwhile reaches the front end.
    PumpMessages(5000, [own] { return WaitForSingleObject(own, 0) == WAIT_OBJECT_0; });
    ASSERT_EQ(WaitForSingleObject(own, 0), WAIT_OBJECT_0) << "the thread did not stop";
    DWORD code = 1;
    GetExitCodeThread(own, &code);
    EXPECT_EQ(code, 0u) << "the thread was terminated";
    EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
    CloseHandle(own);
    EXPECT_TRUE(notify.CarriesOwnProc());
    // Whatever the thread had sent reaches the front end alone.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

TEST_F(EngineHost, NotifyWindowRegisteredTwiceIsSubclassedOnce)
{
    FrontWindow notify;
    EXPECT_EQ(dll.SetWindow(notify.hwnd, VBW_NOTIFY), 1);
    LONG_PTR engineProc = notify.CurrentProc();
    EXPECT_FALSE(notify.CarriesOwnProc());
    EXPECT_EQ(dll.SetWindow(notify.hwnd, VBW_NOTIFY), 1);
    EXPECT_EQ(notify.CurrentProc(), engineProc);
    EXPECT_EQ(QvUsbHookCalls(), std::vector<std::string>{BindCall(notify.hwnd)});

    // The front end's procedure sees a message once, and the engine's
    // procedure does not run into itself.
    EXPECT_EQ(SendMessageA(notify.hwnd, WM_TEST_PROBE, 3, 4), FrontWindow::kAnswer);
    EXPECT_EQ(notify.reached, (std::vector<Reached>{{WM_TEST_PROBE, 3, 4, ""}}));
}

TEST_F(EngineHost, ANewNotifyWindowGivesTheOldOneItsProcedureBack)
{
    FrontWindow first, second;
    dll.SetWindow(first.hwnd, VBW_NOTIFY);
    dll.SetWindow(second.hwnd, VBW_NOTIFY);
    EXPECT_TRUE(first.CarriesOwnProc());
    EXPECT_FALSE(second.CarriesOwnProc());
    EXPECT_EQ(dll.SendMessage(VBCMD_NOTICE, 1, 0), 0);
    EXPECT_EQ(second.Text(), "21050");
    EXPECT_EQ(first.Text(), "");

    // No notify window: the procedure goes back and codes are dropped.
    dll.SetWindow(nullptr, VBW_NOTIFY);
    EXPECT_TRUE(second.CarriesOwnProc());
    second.reached.clear();
    EXPECT_EQ(dll.SendMessage(VBCMD_NOTICE, 2, 0), 0);
    EXPECT_TRUE(second.reached.empty());
    EXPECT_EQ(second.Text(), "21050");

    std::vector<std::string> binds = {BindCall(first.hwnd), BindCall(second.hwnd), BindCall(nullptr)};
    EXPECT_EQ(QvUsbHookCalls(), binds);
}

TEST_F(EngineHost, TheNotifyWindowsSlotsGoToTheLibraryUntilUnloading)
{
    FrontWindow notify;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    BoxWatch watch;
    ErrorMessageFnV(nullptr, IDS_QVE_MACHINE_WORKING, nullptr);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    char slot[VB_MESSAGE_SLOT_SIZE];
    EXPECT_EQ(dll.GetMessageString(9, slot, sizeof slot), 1);
    EXPECT_EQ(slot, watch.seen[0].text);

    // Once the engine is gone, the library's boxes write nowhere and the
    // controller sends to no window.
    dll.Unload();
    ASSERT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr);
    ErrorMessageFnV(nullptr, IDS_QVE_MACHINE_WORKING, nullptr);
    EXPECT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(QvUsbHookCalls().back(), BindCall(nullptr));
    notify.reached.clear();
    EXPECT_EQ(QvUsbHookSendMessage("051002", 0), 0);
    EXPECT_TRUE(notify.reached.empty());
}

TEST_F(EngineHost, AuxiliaryWindowIsSubclassedWithoutTheControllerBinding)
{
    FrontWindow first, second;
    dll.SetWindow(first.hwnd, VBW_AUX);
    LONG_PTR engineProc = first.CurrentProc();
    EXPECT_FALSE(first.CarriesOwnProc());
    dll.SetWindow(first.hwnd, VBW_AUX);
    EXPECT_EQ(first.CurrentProc(), engineProc);
    dll.SetWindow(second.hwnd, VBW_AUX);
    EXPECT_TRUE(first.CarriesOwnProc());
    EXPECT_FALSE(second.CarriesOwnProc());
    EXPECT_TRUE(QvUsbHookCalls().empty());
    // Notify codes never go to the auxiliary window.
    dll.SendMessage(VBCMD_NOTICE, 0, 0);
    EXPECT_EQ(second.Text(), "");
}

TEST_F(EngineHost, OneWindowAsNotifyAndAuxiliaryIsSubclassedOnce)
{
    // Either order of registration; then either kind moves to another
    // window first.
    for (int first : {VBW_NOTIFY, VBW_AUX}) {
        for (int movedFirst : {VBW_NOTIFY, VBW_AUX}) {
            SCOPED_TRACE(testing::Message() << "first " << first << ", moved first " << movedFirst);
            int second = first == VBW_NOTIFY ? VBW_AUX : VBW_NOTIFY;
            int movedLast = movedFirst == VBW_NOTIFY ? VBW_AUX : VBW_NOTIFY;
            FrontWindow both, elsewhere, last;
            dll.SetWindow(both.hwnd, first);
            LONG_PTR engineProc = both.CurrentProc();
            dll.SetWindow(both.hwnd, second);
            EXPECT_EQ(both.CurrentProc(), engineProc);
            EXPECT_EQ(SendMessageA(both.hwnd, WM_TEST_PROBE, 1, 0), FrontWindow::kAnswer);
            EXPECT_EQ(both.reached, (std::vector<Reached>{{WM_TEST_PROBE, 1, 0, ""}}));

            dll.SetWindow(elsewhere.hwnd, movedFirst);
            EXPECT_EQ(both.CurrentProc(), engineProc) << "the other kind still holds it";
            both.reached.clear();
            EXPECT_EQ(SendMessageA(both.hwnd, WM_TEST_PROBE, 2, 0), FrontWindow::kAnswer);
            EXPECT_EQ(both.reached, (std::vector<Reached>{{WM_TEST_PROBE, 2, 0, ""}}));

            dll.SetWindow(last.hwnd, movedLast);
            EXPECT_TRUE(both.CarriesOwnProc());
            dll.SetWindow(nullptr, VBW_NOTIFY);
            dll.SetWindow(nullptr, VBW_AUX);
            EXPECT_TRUE(elsewhere.CarriesOwnProc());
            EXPECT_TRUE(last.CarriesOwnProc());
        }
    }
}

// A window that carries the engine's procedure keeps the library loaded
// through the host's FreeLibrary, and keeps working, until it is given back
// (or another window takes its kind); then FreeLibrary unloads it.
TEST_F(EngineHost, ASubclassedWindowKeepsTheLibraryUntilItIsGivenBack)
{
    FrontWindow a, b;
    struct Step { FrontWindow *window; int kind; };
    struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<FrontWindow *> subclassed;   // after the steps
    } cases[] = {
        {"notify and auxiliary", {{&a, VBW_NOTIFY}, {&b, VBW_AUX}}, {&a, &b}},
        {"notify only", {{&a, VBW_NOTIFY}}, {&a}},
        {"one window as both", {{&a, VBW_NOTIFY}, {&a, VBW_AUX}}, {&a}},
        {"both, notify given back", {{&a, VBW_NOTIFY}, {&a, VBW_AUX}, {nullptr, VBW_NOTIFY}}, {&a}},
        {"notify moved on", {{&a, VBW_NOTIFY}, {&b, VBW_NOTIFY}}, {&b}},
        {"auxiliary given back", {{&b, VBW_AUX}, {nullptr, VBW_AUX}}, {}},
        {"registered twice, given back", {{&a, VBW_NOTIFY}, {&a, VBW_NOTIFY}, {nullptr, VBW_NOTIFY}}, {}},
    };
    dll.FreeOnly();   // each case loads the library itself
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            EngineDll host;
            ASSERT_TRUE(host.Loaded());
            for (const Step &s : c.steps)
                host.SetWindow(s.window ? s.window->hwnd : nullptr, s.kind);
            host.FreeOnly();
        }
        bool held = !c.subclassed.empty();
        ASSERT_EQ(GetModuleHandleA("QvPrtDll.dll") != nullptr, held);
        for (FrontWindow *w : {&a, &b}) {
            bool engines = std::find(c.subclassed.begin(), c.subclassed.end(), w) != c.subclassed.end();
            EXPECT_EQ(w->CarriesOwnProc(), !engines) << (w == &a ? "a" : "b");
            // Messages reach the front end's procedure once; the engine
            // still answers its own.
            w->reached.clear();
            EXPECT_EQ(SendMessageA(w->hwnd, WM_TEST_PROBE, 1, 0), FrontWindow::kAnswer);
            EXPECT_EQ(SendMessageA(w->hwnd, WM_EX_PRINT, 0xFFFF, 0), engines ? 1 : FrontWindow::kAnswer);
            EXPECT_EQ(w->reached.size(), engines ? 1u : 2u);
        }
        if (!held)
            continue;
        // The way out: the windows given back, then FreeLibrary.
        EngineDll host;
        host.SetWindow(nullptr, VBW_NOTIFY);
        host.SetWindow(nullptr, VBW_AUX);
        host.FreeOnly();
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
        EXPECT_TRUE(a.CarriesOwnProc());
        EXPECT_TRUE(b.CarriesOwnProc());
    }
}

// A host's own subclass, put over a registered window as a front end may do
// after VB_SetWindow: it counts the probes that pass through it.
static WNDPROC s_HostSubclassNext;
static int s_HostSubclassProbes;
static LRESULT CALLBACK HostSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TEST_PROBE)
        s_HostSubclassProbes++;
    return CallWindowProcA(s_HostSubclassNext, window, msg, wParam, lParam);
}

// A window given back while the host's subclass lies over the engine's
// procedure keeps the host's subclass; the engine's procedure stays under
// it, passes every message on to the window's own and holds the library
// loaded, until the host takes its subclass off (the window gets its own
// procedure back at its next message) or the window ends.
TEST_F(EngineHost, AHostsSubclassStaysWhenTheWindowIsGivenBack)
{
    dll.FreeOnly();   // each case loads the library itself
    struct {
        const char *name;
        int kind;
        bool replaced;    // given back by another window taking its kind, else by NULL
        bool destroyed;   // then the window ends, else the host takes its subclass off
    } cases[] = {
        {"notify given back, subclass taken off", VBW_NOTIFY, false, false},
        {"auxiliary replaced, subclass taken off", VBW_AUX, true, false},
        {"notify replaced, window ends", VBW_NOTIFY, true, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<FrontWindow>();
        FrontWindow other;
        {
            EngineDll host;
            ASSERT_TRUE(host.Loaded());
            host.SetWindow(window->hwnd, c.kind);
            s_HostSubclassNext =
                (WNDPROC)SetWindowLongPtrA(window->hwnd, GWLP_WNDPROC, (LONG_PTR)HostSubclassProc);
            host.SetWindow(c.replaced ? other.hwnd : nullptr, c.kind);
            host.SetWindow(nullptr, c.kind);
            host.FreeOnly();
        }
        EXPECT_EQ(window->CurrentProc(), (LONG_PTR)HostSubclassProc) << "the host's subclass was taken off";
        ASSERT_NE(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine's procedure was left to run unloaded";
        // Each message goes through the host's subclass to the window's own
        // procedure once; the engine answers none of them.
        s_HostSubclassProbes = 0;
        window->reached.clear();
        EXPECT_EQ(SendMessageA(window->hwnd, WM_TEST_PROBE, 1, 0), FrontWindow::kAnswer);
        EXPECT_EQ(SendMessageA(window->hwnd, WM_EX_PRINT, 0xFFFF, 0), FrontWindow::kAnswer);
        EXPECT_EQ(s_HostSubclassProbes, 1);
        EXPECT_EQ(window->reached.size(), 2u);
        EXPECT_TRUE(other.CarriesOwnProc());
        if (c.destroyed) {
            window.reset();
        } else {
            SetWindowLongPtrA(window->hwnd, GWLP_WNDPROC, (LONG_PTR)s_HostSubclassNext);
            EXPECT_EQ(SendMessageA(window->hwnd, WM_TEST_PROBE, 2, 0), FrontWindow::kAnswer);
            EXPECT_TRUE(window->CarriesOwnProc());
        }
        PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
    }
}

// However many windows are given back under the host's subclass, each
// still reaches its own procedure through it, and the engine leaves once
// every subclass is off.
TEST_F(EngineHost, EveryWindowGivenBackUnderASubclassKeepsItsOwnProcedure)
{
    dll.FreeOnly();   // the library is loaded below
    std::vector<std::unique_ptr<FrontWindow>> windows(12);
    {
        EngineDll host;
        ASSERT_TRUE(host.Loaded());
        for (auto &w : windows) {
            w = std::make_unique<FrontWindow>();
            host.SetWindow(w->hwnd, VBW_NOTIFY);
            s_HostSubclassNext = (WNDPROC)SetWindowLongPtrA(w->hwnd, GWLP_WNDPROC, (LONG_PTR)HostSubclassProc);
        }
        host.SetWindow(nullptr, VBW_NOTIFY);
        host.FreeOnly();
    }
    for (size_t i = 0; i < windows.size(); i++) {
        windows[i]->reached.clear();
        EXPECT_EQ(SendMessageA(windows[i]->hwnd, WM_TEST_PROBE, i, 0), FrontWindow::kAnswer) << "window " << i;
        EXPECT_EQ(windows[i]->reached.size(), 1u) << "window " << i;
    }
    for (size_t i = 0; i < windows.size(); i++) {
        SetWindowLongPtrA(windows[i]->hwnd, GWLP_WNDPROC, (LONG_PTR)s_HostSubclassNext);
        SendMessageA(windows[i]->hwnd, WM_TEST_PROBE, i, 0);
        EXPECT_TRUE(windows[i]->CarriesOwnProc()) << "window " << i;
    }
    PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
    EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
}

// A host that destroys its windows without giving them back: each window's
// end gives its reference on the library back, whether the host frees the
// library before or after.
TEST_F(EngineHost, WindowsThatEndGiveTheLibraryBack)
{
    dll.FreeOnly();   // each case loads the library itself
    for (bool freedFirst : {false, true}) {
        SCOPED_TRACE(freedFirst ? "freed, then destroyed" : "destroyed, then freed");
        auto notify = std::make_unique<FrontWindow>(), aux = std::make_unique<FrontWindow>();
        EngineDll host;
        ASSERT_TRUE(host.Loaded());
        host.SetWindow(notify->hwnd, VBW_NOTIFY);
        host.SetWindow(aux->hwnd, VBW_AUX);
        if (freedFirst) {
            host.FreeOnly();
            EXPECT_NE(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the windows hold the library";
        }
        notify.reset();
        aux.reset();
        host.FreeOnly();
        // The references go once this thread has left the window procedure
        // and takes its messages again.
        PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
    }
}

// A host's procedure that destroys its window when the probe comes and runs
// a message loop before it returns, as a handler showing a box would.
static WNDPROC s_DestroyingHostSaved;
static LRESULT CALLBACK DestroyingHostProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TEST_PROBE) {
        DestroyWindow(window);
        PumpMessages(500, [] { return false; });
        return 7;
    }
    return CallWindowProcA(s_DestroyingHostSaved, window, msg, wParam, lParam);
}

// The window's hold is the library's last reference and the window ends
// inside a message that reached the host through the engine's procedure:
// the library stays until that message has returned, whatever the handler
// runs meanwhile, and goes afterwards.
TEST_F(EngineHost, AWindowEndingInsideAHandlerKeepsTheLibraryUntilItReturns)
{
    dll.FreeOnly();
    EngineDll host;
    ASSERT_TRUE(host.Loaded());
    HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    s_DestroyingHostSaved = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)DestroyingHostProc);
    host.SetWindow(window, VBW_NOTIFY);
    host.FreeOnly();
    ASSERT_NE(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the window holds the library";
    EXPECT_EQ(SendMessageA(window, WM_TEST_PROBE, 0, 0), 7);
    EXPECT_FALSE(IsWindow(window));
    PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
    EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
}

// Giving the notify window back shuts the bound driver down (its own
// QvPrShutDown) and releases it. Given back inside an event the driver sent,
// a driver library that only the engine holds stays until the driver's
// call has returned into it, and goes once this thread takes its messages
// again.
TEST_F(EngineHost, GivingTheNotifyWindowBackReleasesTheBoundDriver)
{
    FakeDriver fake;
    FrontWindow notify;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    fake.ClearCalls();
    dll.SetWindow(nullptr, VBW_NOTIFY);
    EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"QvPrShutDown"}));

    // The library of other printer types is loaded by the engine alone.
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, 0x301, 0), 1);
    HMODULE other = GetModuleHandleA("QVPROTHR.dll");
    ASSERT_NE(other, nullptr);
    auto sendEvent = (LRESULT(WINAPI *)(int, LPARAM))(void *)GetProcAddress(other, "FakeDrvSendEvent");
    ASSERT_NE(sendEvent, nullptr);
    bool heldInside = false;
    notify.onText = [&](const std::string &) {
        dll.SetWindow(nullptr, VBW_NOTIFY);
        heldInside = GetModuleHandleA("QVPROTHR.dll") != nullptr;
    };
    sendEvent(PRTEV_NOTIFY32, 0);
    EXPECT_TRUE(heldInside);
    EXPECT_TRUE(notify.CarriesOwnProc());
    PumpMessages(5000, [] { return GetModuleHandleA("QVPROTHR.dll") == nullptr; });
    EXPECT_EQ(GetModuleHandleA("QVPROTHR.dll"), nullptr) << "the driver stayed loaded";
}

TEST_F(EngineHost, MessagesArePassedOnToTheFrontEnd)
{
    FrontWindow notify, aux;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    dll.SetWindow(aux.hwnd, VBW_AUX);
    struct { UINT msg; WPARAM wParam; LPARAM lParam; LRESULT answer; bool passedOn; } cases[] = {
        {WM_EX_PRINT, 0xFFFF, 0, 1, false},
        {WM_EX_PRINT, MAKEWPARAM(2, 1), 0, 1, false},
        {WM_EX_PRTEVENT, 5, 0, FrontWindow::kAnswer, true},
        {WM_EX_PRTEVENT, 99, 7, FrontWindow::kAnswer, true},
        {WM_QVUSB, QVUSB_NOTICE_MESSAGE, 0, FrontWindow::kAnswer, true},
        // (The link-lost and fault notices raise an event or show a box
        // first: the controller tests follow them.)
        {WM_QVUSB, QVUSB_NOTICE_ERROR, 0, FrontWindow::kAnswer, true},
        {WM_QVUSB, 9, -1, FrontWindow::kAnswer, true},
        {WM_TEST_PROBE, 1, 2, FrontWindow::kAnswer, true},
    };
    for (FrontWindow *w : {&notify, &aux}) {
        for (auto c : cases) {
            w->reached.clear();
            EXPECT_EQ(SendMessageA(w->hwnd, c.msg, c.wParam, c.lParam), c.answer) << c.msg << " " << c.wParam;
            std::vector<Reached> want;
            if (c.passedOn)
                want.push_back({c.msg, c.wParam, c.lParam, ""});
            EXPECT_EQ(w->reached, want) << (w == &aux ? "auxiliary window" : "notify window");
        }
    }
}

TEST_F(EngineHost, ControllerMessagesReachTheFrontEndAndAreReleasedOnce)
{
    FrontWindow notify;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    struct { const char *text; int status; } cases[] = {
        {"011002", 0}, {"011002", -2}, {"021002", 0}, {"041002123456", 0}, {"051002", 0},
        {"991001 \x83\x65\x83\x58\x83\x67", 0},
    };
    for (auto c : cases) {
        notify.reached.clear();
        EXPECT_EQ(QvUsbHookSendMessage(c.text, c.status), FrontWindow::kAnswer) << c.text;
        ASSERT_EQ(notify.reached.size(), 1u) << c.text;
        EXPECT_EQ(notify.reached[0].msg, (UINT)WM_QVUSB);
        EXPECT_EQ(notify.reached[0].text, c.text);
        EXPECT_EQ(QvUsbHookLiveBlocks(), liveBlocks_) << c.text;
    }
}

TEST_F(EngineHost, FrontEndCommands)
{
    FrontWindow notify;
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    struct { int command, a; const char *code; } cases[] = {
        {VBCMD_NOTICE, 0, "20050"}, {VBCMD_NOTICE, 1, "21050"}, {VBCMD_NOTICE, 3, "23050"},
        {3, 0, nullptr}, {4, 1, nullptr}, {8, 2, nullptr}, {0, 0, nullptr}, {99, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (auto c : cases) {
        notify.reached.clear();
        EXPECT_EQ(dll.SendMessage(c.command, c.a, 0), 0) << c.command;
        std::vector<Reached> want;
        if (c.code)
            want.push_back({WM_SETTEXT, 0, 0, c.code});
        EXPECT_EQ(notify.reached, want) << c.command << " " << c.a;
    }

    // Command 1 is a print request to the notify window, answered there.
    std::vector<Reached> spied;
    {
        PrintRequestSpy spy(notify.hwnd);
        notify.reached.clear();
        EXPECT_EQ(dll.SendMessage(VBCMD_PRINT, MAKEWPARAM(0xFFFF, 2), 9), 0);
        spied = spy.seen;
    }
    EXPECT_EQ(spied, (std::vector<Reached>{{WM_EX_PRINT, MAKEWPARAM(0xFFFF, 2), 9, ""}}));
    EXPECT_TRUE(notify.reached.empty());
}

TEST_F(EngineHost, OpenFlagAndFormatPathByCommand)
{
    char path[MAX_PATH];
    struct { int command, a; LPARAM b; int want; } cases[] = {
        {VBCMD_FORMAT_PATH, 1, (LPARAM)path, 0},   // not open yet
        {VBCMD_SET_OPEN, 1, 1, 1},
        {VBCMD_FORMAT_PATH, 1, (LPARAM)path, 1},
        {VBCMD_FORMAT_PATH, 1, 0, 1},              // no buffer: nothing copied
        {VBCMD_SET_OPEN, 1, 0, 1},
        {VBCMD_FORMAT_PATH, 1, (LPARAM)path, 0},
        {VBCMD_SET_OPEN, 4, 1, 0},
        {VBCMD_SET_OPEN, -1, 1, 0},
        {VBCMD_FORMAT_PATH, 4, (LPARAM)path, 0},
        {VBCMD_FORMAT_PATH, -1, (LPARAM)path, 0},
    };
    for (auto c : cases) {
        memset(path, 'x', sizeof path);
        EXPECT_EQ(dll.SendMessage(c.command, c.a, c.b), c.want) << c.command << " " << c.a;
        bool copied = c.command == VBCMD_FORMAT_PATH && c.want && c.b;
        // No format is loaded: the path copied is the empty one.
        EXPECT_EQ(path[0], copied ? '\0' : 'x') << c.command << " " << c.a;
    }
}

TEST_F(EngineHost, SlotsOutsideTheTableWriteNothing)
{
    char buffer[32];
    for (int slot : {-1, 23, 1000, INT_MIN, INT_MAX}) {
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(dll.GetMessageString(slot, buffer, sizeof buffer), 0) << slot;
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x')) << slot;
    }
    EXPECT_EQ(dll.GetMessageString(0, nullptr, 16), 0);

    // A slot nobody wrote is an empty text.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(dll.GetMessageString(22, buffer, 16), 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(16, '\0') + std::string(16, 'x'));
}

// A host that closes continuous printing from inside the thread's request
// and at once gives its window back and frees the library: many rounds, in
// a child process of this program (ContinuousHost.DISABLED_Child), which
// would fall over if the thread ran on in a library that is gone.
const char kContinuousChild[] = "--continuous-host-child";
WNDPROC s_EngineProc;
bool s_ClosedInside;
void(WINAPI *s_Close)();

LRESULT CALLBACK ClosingHostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_EX_PRINT && wp == (WPARAM)-1 && !s_ClosedInside) {
        s_Close();
        s_ClosedInside = true;
        return 1;
    }
    return CallWindowProcA(s_EngineProc, w, msg, wp, lp);
}

TEST(ContinuousHost, DISABLED_Child)
{
    if (!strstr(GetCommandLineA(), kContinuousChild))
        GTEST_SKIP() << "run by ContinuousHost.ClosedInsideARequestAndFreedAtOnce";
    SetUnhandledExceptionFilter(EndChildOnFault);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        FrontWindow notify;
        EngineDll dll;
        ASSERT_TRUE(dll.Loaded());
        dll.SetWindow(notify.hwnd, VBW_NOTIFY);
        s_EngineProc = (WNDPROC)SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)ClosingHostProc);
        s_Close = dll.Get<void(WINAPI *)()>("VB_CloseContinousPrintFnV");
        s_ClosedInside = false;
        dll.Get<int(WINAPI *)(int)>("VB_SetPackCountWithMode")(3);
        HANDLE thread = dll.Get<HANDLE(WINAPI *)()>("VB_OpenContinousPrintFnV")(), own = nullptr;
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &own, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        dll.Get<void(WINAPI *)()>("VB_BeginContinousPrintFnV")();
        PumpMessages(10000, [] { return s_ClosedInside; });
        ASSERT_TRUE(s_ClosedInside);
        SetWindowLongPtrA(notify.hwnd, GWLP_WNDPROC, (LONG_PTR)s_EngineProc);
        dll.SetWindow(nullptr, VBW_NOTIFY);
        dll.FreeOnly();
        // The thread ends by itself, the library after it.
        ASSERT_EQ(WaitForSingleObject(own, 5000), WAIT_OBJECT_0);
        DWORD code = 1;
        GetExitCodeThread(own, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(own);
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr);
    }
}

TEST(ContinuousHost, ClosedInsideARequestAndFreedAtOnce)
{
    EXPECT_TRUE(ChildTestPasses("ContinuousHost.DISABLED_Child", 120000, kContinuousChild));
}

// A host that leaves from a message it posts to a window of its own, while
// a message box of the engine is up: the box's modal loop dispatches that
// message, whose handler gives the notify window back and frees the engine.
// Each case runs in a child process of this program (LeavingHost.
// DISABLED_Child), which would fall over if a library left under the box.
const char kLeavingChild[] = "--leaving-host-child=";
#define WM_TEST_LEAVE (WM_USER + 78)

struct LeavingSt {
    EngineDll *dll;
    std::string awaited;   // the text of the box or notice the host leaves from begins with
    bool left;
    std::string leftOn;    // the text of the box or notice it left from
};
LeavingSt s_leaving;

BOOL CALLBACK FindShownBox(HWND w, LPARAM found)
{
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0 || !IsWindowVisible(w) || !GetDlgItem(w, 0xFFFF))
        return TRUE;
    *(HWND *)found = w;
    return FALSE;
}

// The text of the message box up on this thread, or "" with none.
std::string ShownBoxText()
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownBox, (LPARAM)&box);
    return box ? WindowText(GetDlgItem(box, 0xFFFF)) : "";
}

// The host's window: the message leaves under the awaited box, and waits
// for it (posted again) while another is up.
LRESULT CALLBACK LeavingHostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg != WM_TEST_LEAVE)
        return DefWindowProcA(w, msg, wp, lp);
    if (ShownBoxText().compare(0, s_leaving.awaited.size(), s_leaving.awaited) != 0) {
        PostMessageA(w, WM_TEST_LEAVE, 0, 0);
        return 0;
    }
    s_leaving.leftOn = ShownBoxText();
    s_leaving.dll->Unload();
    s_leaving.left = true;
    return 0;
}

TEST(LeavingHost, DISABLED_Child)
{
    const char *which = strstr(GetCommandLineA(), kLeavingChild);
    if (!which)
        GTEST_SKIP() << "run by LeavingHost.FromAPostedMessageWhileAnEngineBoxIsUp";
    std::string name = which + strlen(kLeavingChild);
    SetUnhandledExceptionFilter(EndChildOnFault);
    ScratchDir dir("leaving");
    FrontWindow notify;
    HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    SetWindowLongPtrA(own, GWLP_WNDPROC, (LONG_PTR)LeavingHostProc);
    auto dll = std::make_unique<EngineDll>();
    ASSERT_TRUE(dll->Loaded());
    BoxWatch watch;
    s_leaving = {dll.get(), "", false, ""};
    dll->SetWindow(notify.hwnd, VBW_NOTIFY);
    dll->SendMessage(VBCMD_SET_OPEN, 0, 1);
    auto openFmt = dll->Get<int(WINAPI *)(int, const char *)>("VB_OpenFmtFile");
    // The close case's: whether the close was running, and whether the host
    // left while it was (a notice that comes late is still taken by the
    // notify window while the engine's libraries are awaited below).
    bool closing = false, leftInsideTheClose = false;
    if (name == "export") {
        // A format that is not there: its load is refused in a box.
        s_leaving.awaited = ResText(IDS_QVE_FMT_LOAD_FAILED);
        PostMessageA(own, WM_TEST_LEAVE, 0, 0);
        EXPECT_EQ(openFmt(0, dir.file("MISSING.FHD").c_str()), 0);
    } else if (name == "close") {
        // Continuous printing closed while its thread's request waits on
        // this thread: the close answers it, and the host leaves from the
        // first notice of that print.
        ASSERT_EQ(dll->SendMessage(VBCMD_BIND_DRIVER, 0x301, 0), 1);
        auto setResult = (void(WINAPI *)(const char *, int))(void *)GetProcAddress(GetModuleHandleA("QVPROTHR.dll"),
                                                                                     "FakeDrvSetResult");
        ASSERT_TRUE(setResult);
        setResult("QvPrIoControl.char", '0');
        QvUsbHookSetSetting("Public", "P", 1);
        // In machine mode each request tells the host first.
        WritePrivateProfileStringA(PRINT_COND_SECTION, "Machine", "1", ZOLGetIniFileName());
        int entered = dll->Get<int(WINAPI *)()>("VB_EnterPrintMode")();
        WritePrivateProfileStringA(PRINT_COND_SECTION, "Machine", nullptr, ZOLGetIniFileName());
        ASSERT_EQ(entered, 1);
        ASSERT_TRUE(WriteBytes(dir.file("LABEL.FHD"), LoadableLabel().Bytes()));
        ASSERT_EQ(openFmt(0, dir.file("LABEL.FHD").c_str()), 1) << Describe(watch);
        auto close = dll->Get<void(WINAPI *)()>("VB_CloseContinousPrintFnV");
        ASSERT_EQ(dll->Get<int(WINAPI *)(int)>("VB_SetPackCountWithMode")(3), 1);
        ASSERT_NE(dll->Get<HANDLE(WINAPI *)()>("VB_OpenContinousPrintFnV")(), nullptr);
        dll->Get<void(WINAPI *)()>("VB_BeginContinousPrintFnV")();
        // This thread takes no message until the thread's request waits.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
            if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
                break;
            Sleep(10);
        }
        ASSERT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) << "no request came";
        // The request's first notice: in machine mode, a print asked while
        // the machine-work flag is off.
        s_leaving.awaited = "00250";
        notify.onText = [&](const std::string &text) {
            if (!s_leaving.left) {
                s_leaving.leftOn = text;
                leftInsideTheClose = closing;
                s_leaving.dll->Unload();
                s_leaving.left = true;
            }
        };
        // Looking at the queue marked the request as seen: a message sent
        // from another thread makes the close's wait look again.
        std::thread nudge([own] { SendMessageTimeoutA(own, WM_NULL, 0, 0, SMTO_NORMAL, 10000, nullptr); });
        closing = true;
        close();
        closing = false;
        nudge.join();
        // The printing thread holds the engine while it runs: the engine
        // leaving below shows that it ended too.
        EXPECT_TRUE(leftInsideTheClose) << "the request was not answered while the close waited";
    } else {
        ASSERT_EQ(name, "report");
        // A job of one label printed on the driver of other printer types,
        // which only the engine loads; the driver reports it from its own
        // code, and the history file it ends the job in is read-only.
        ASSERT_EQ(dll->SendMessage(VBCMD_BIND_DRIVER, 0x301, 0), 1);
        HMODULE driver = GetModuleHandleA("QVPROTHR.dll");
        ASSERT_NE(driver, nullptr);
        auto report = (int(WINAPI *)(const PrintedInfoSt *))(void *)GetProcAddress(driver, "FakeDrvCallDoReply1");
        auto setResult = (void(WINAPI *)(const char *, int))(void *)GetProcAddress(driver, "FakeDrvSetResult");
        ASSERT_TRUE(report && setResult);
        setResult("QvPrIoControl.char", '0');   // a labeller in production mode
        DbsBytes d;
        d.Add("Seq", 6, DBS_FK_SEQUENCE).Add("Qty", 6, DBS_FK_QUANTITY).Row("the definition's row");
        std::string def = d.Bytes();
        PutU32(def, 148, 0x38);
        ASSERT_TRUE(WriteBytes(dir.file("HIST.DBS"), def));
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", dir.file("HIST.DBS").c_str(),
                                   ZOLGetIniFileName());
        QvUsbHookSetSetting("Public", "P", 1);
        int entered = dll->Get<int(WINAPI *)()>("VB_EnterPrintMode")();
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", nullptr, ZOLGetIniFileName());
        ASSERT_EQ(entered, 1);
        ASSERT_TRUE(WriteBytes(dir.file("LABEL.FHD"), LoadableLabel().Bytes()));
        ASSERT_EQ(openFmt(0, dir.file("LABEL.FHD").c_str()), 1) << Describe(watch);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(dir.file("HIST*.hdt").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << "no history file";
        FindClose(search);
        std::string history = dir.file(found.cFileName);
        ASSERT_TRUE(SetFileAttributesA(history.c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_EQ(dll->Get<int(WINAPI *)(int)>("VB_SetPackCountWithMode")(1), 1);
        ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 0), 0), 1) << Describe(watch);
        s_leaving.awaited = ResText(IDS_QVE_HISTORY_WRITE);
        notify.onText = [&](const std::string &text) {
            if (text == "06020")
                PostMessageA(own, WM_TEST_LEAVE, 0, 0);
        };
        PrintedInfoSt info = {};
        info.isNotCountPack = '0';
        info.cNearEnd = '0';
        info.PrinterNo = 0;
        EXPECT_EQ(report(&info), 1);
        SetFileAttributesA(history.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    ASSERT_FALSE(s_leaving.awaited.empty());
    EXPECT_TRUE(s_leaving.left) << "the host never left (the awaited box or notice never came); boxes:\n" << Describe(watch);
    EXPECT_EQ(s_leaving.leftOn.compare(0, s_leaving.awaited.size(), s_leaving.awaited), 0)
        << "the host left from \"" << s_leaving.leftOn << "\", awaited \"" << s_leaving.awaited << "\"";
    // The engine and the driver it bound leave once this thread takes its
    // messages again.
    PumpMessages(5000, [] { return !GetModuleHandleA("QvPrtDll.dll") && !GetModuleHandleA("QVPROTHR.dll"); });
    EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
    EXPECT_EQ(GetModuleHandleA("QVPROTHR.dll"), nullptr) << "the driver stayed loaded";
    DestroyWindow(own);
}

void RunLeavingChildren(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ChildTestPasses("LeavingHost.DISABLED_Child", 120000, kLeavingChild + std::string(name)));
    }
}

TEST(LeavingHost, FromAPostedMessageWhileAnEngineBoxIsUp)
{
    RunLeavingChildren({"export", "report"});
}

// The close of continuous printing answers the messages sent to its thread
// while it waits for the printing thread, the thread's own print request
// among them: a host may leave from a notice of that print.
TEST(LeavingHost, FromANoticeWhileTheCloseOfContinuousPrintingWaits)
{
    RunLeavingChildren({"close"});
}

}  // namespace
