// The test program as the engine's host: it loads QvPrtDll.dll, calls its
// exports by name, and owns front-end windows that record what reaches them.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "qvprtdll.h"
#include "qvusb_hooks.h"

// QvPrtDll.dll loaded for one test, its exports looked up by name.
class EngineDll {
public:
    EngineDll() { module_ = LoadLibraryA("QvPrtDll.dll"); }
    ~EngineDll() { Unload(); }
    EngineDll(const EngineDll &) = delete;
    EngineDll &operator=(const EngineDll &) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // The host's way out: continuous printing closed, the subclassed
    // windows given back (each holds the library loaded), then FreeLibrary.
    void Unload()
    {
        if (module_) {
            Get<void(WINAPI *)()>("VB_CloseContinousPrintFnV")();
            SetWindow(nullptr, VBW_NOTIFY);
            SetWindow(nullptr, VBW_AUX);
        }
        FreeOnly();
    }
    // FreeLibrary alone.
    void FreeOnly()
    {
        if (module_)
            FreeLibrary(module_);
        module_ = nullptr;
    }
    // The export name as a WINAPI function of type Fn.
    template <typename Fn> Fn Get(const char *name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
    }

    int SetWindow(HWND window, int kind) const
    {
        return Get<int(WINAPI *)(HWND, int)>("VB_SetWindow")(window, kind);
    }
    int GetMessageString(int slot, char *buffer, int size) const
    {
        return Get<int(WINAPI *)(int, char *, int)>("VB_GetMessageString")(slot, buffer, size);
    }
    int SendMessage(int command, int a, LPARAM b) const
    {
        return Get<int(WINAPI *)(int, int, LPARAM)>("VB_SendMessage")(command, a, b);
    }

private:
    HMODULE module_ = nullptr;
};

// The stand-in driver QVPRVTR.dll beside the test program: its record of
// calls and its script, reached by name.
class FakeDriver {
public:
    FakeDriver();
    ~FakeDriver();
    FakeDriver(const FakeDriver &) = delete;
    FakeDriver &operator=(const FakeDriver &) = delete;

    bool Loaded() const { return module_ != nullptr; }
    void Reset() const;
    std::vector<std::string> Calls() const;
    // The calls whose text begins with prefix.
    std::vector<std::string> CallsOf(const std::string &prefix) const;
    void ClearCalls() const;
    void SetTypes(const char *list, int reported = -1) const;
    void SetPrintData(int answer, const struct PrPrintDataSt *data) const;
    void SetResult(const char *entry, int value) const;
    int CallDoReply1(const struct PrintedInfoSt *info) const;
    // Reports go to report (the inner library's DoReply1) until null.
    void UseDoReply1(void(WINAPI *report)(struct PrintedInfoSt *)) const;
    LRESULT SendEvent(int code, LPARAM lParam) const;
    // Each production print writes the image the labeller holds (changed
    // only by QvPrSendBmpData) into folder as held_<n>_<print>.bmp; null
    // stops it.
    void KeepHeldImages(const char *folder) const;
    // Each label printed is reported (DoReply1, labeller printed on) at the
    // next dispatch of this thread's messages, as by a labeller that reports
    // at once; false stops it.
    void ReportPrints(bool on) const;

private:
    template <typename Fn> Fn Get(const char *name) const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
};

// One message that reached a front-end window's own procedure.
struct Reached {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::string text;   // WM_SETTEXT's text, or a controller block's text
    bool operator==(const Reached &o) const
    {
        return msg == o.msg && wParam == o.wParam && lParam == o.lParam && text == o.text;
    }
};
std::ostream &operator<<(std::ostream &os, const Reached &r);

// A window of the front end (message-only): its procedure records every
// message the tests care about and answers kAnswer to those it does not
// hand to the system.
class FrontWindow {
public:
    static constexpr LRESULT kAnswer = 0x5A5A;
    FrontWindow();
    ~FrontWindow();
    FrontWindow(const FrontWindow &) = delete;
    FrontWindow &operator=(const FrontWindow &) = delete;

    HWND hwnd = nullptr;
    std::vector<Reached> reached;
    // The answer to WM_QVUSB (a controller relay that answers 0 leaves its
    // copy to the engine).
    LRESULT qvusbAnswer = kAnswer;
    // Called with every text the window is given, after it is recorded.
    std::function<void(const std::string &)> onText;
    // The procedure the window was made with.
    static LRESULT CALLBACK OwnProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    LONG_PTR CurrentProc() const { return GetWindowLongPtrA(hwnd, GWLP_WNDPROC); }
    bool CarriesOwnProc() const { return CurrentProc() == (LONG_PTR)OwnProc; }
    std::string Text() const;
    // The texts the window was given (the notify codes), in order.
    std::vector<std::string> Texts() const;
};

// The engine's state as it starts, keeping the registered notify window;
// message slots empty, no labeller queued, the print counts reset.
void FreshEngineStateFnV();

// Subclassed over a window's procedure while it lives: records the print
// requests (WM_EX_PRINT) that reach the window and answers them with 1
// instead of running them.
// One at a time.
class PrintRequestSpy {
public:
    explicit PrintRequestSpy(HWND window);
    ~PrintRequestSpy();
    PrintRequestSpy(const PrintRequestSpy &) = delete;
    PrintRequestSpy &operator=(const PrintRequestSpy &) = delete;
    std::vector<Reached> seen;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    HWND window_;
    WNDPROC next_;
};

// The next allocation (operator new) of this thread throws std::bad_alloc;
// not one of the front-end windows' records (FrontWindow, PrintRequestSpy),
// which are the test's and not the engine's.
void FailNextAllocationFnV();
// The n-th allocation of this thread from now (n from 1) throws instead.
void FailAllocationFnV(int n);
// Whether it did since; the failure is no longer pending either way.
bool AllocationFailedFnB();
// Makes call with its first allocation failing, then its second, and so on
// until a run in which none failed (at most limit), before ahead of each;
// judge looks at what each run left, told whether an allocation failed
// (the call's trace on). Fails the test when the call made no allocation.
void SweepEngineAllocationsFnV(const std::string &what, const std::function<void()> &before,
                               const std::function<void()> &call, const std::function<void(bool failed)> &judge,
                               int limit = 500);

// A message the tests send to see where it goes.
#define WM_TEST_PROBE (WM_USER + 77)

// The recorded call that binds window to WM_QVUSB.
std::string BindCall(HWND window);

// The text of message id of QvRes, its first %d replaced by number.
std::string ResText(UINT id, int number = 0);
