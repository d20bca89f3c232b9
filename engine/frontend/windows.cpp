// The front end's windows: VB_SetWindow stores them by kind and subclasses
// the notify and auxiliary windows with NotifyWndProc.
#include "engine.h"
#include "driver.h"
#include "printroad.h"
#include "qvusb.h"
#include "tqlib.h"
#include <exception>
#include <new>

// Gives a window its procedure back where the window still runs
// NotifyWndProc first. A host that subclassed the window after registering
// it has its own procedure there, which calls NotifyWndProc next: putting
// the saved one back would throw the host's out. false then, and the
// window is left as it is.
static bool RestoreProcFnB(HWND window, WNDPROC saved)
{
    if (!window || !saved || !IsWindow(window))
        return true;
    if ((WNDPROC)GetWindowLongPtrA(window, GWLP_WNDPROC) != NotifyWndProc)
        return false;
    SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)saved);
    return true;
}

// A reference on this library, held by each kind while its window carries
// NotifyWndProc: a host that frees the library before giving the window
// back leaves it loaded, instead of leaving the window to call code that is
// gone. Null when it could not be taken.
static HMODULE HoldLibraryFnH()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)(void *)NotifyWndProc, &self))
        return nullptr;
    return self;
}

static HMODULE s_NotifyHold, s_AuxHold;

// References given back while a frame of the engine is on the calling
// thread's stack: this library's, as a subclassed window ends or is given
// back, and a driver's shut down with the notify window, whose own frames
// may lie under the engine's (its status window hands a printed label to
// DoReply1). One of them may be the last: no library may go while any frame
// of its code is on the thread's stack. The frames are NotifyWndProc's,
// DoReply1's and those of the exports that can show a message box, whose
// modal loop dispatches the host's own messages: a host may give its
// windows back and free the library from a handler that such a loop, or a
// message through NotifyWndProc, reached. The references wait until the
// outermost frame on that thread returns; then a thread of their own holds
// them until the window's thread takes its messages again (it answers a
// message sent to a plain window of the system's made on it), gives the
// driver's back, and ends with FreeLibraryAndExitThread on this library.
struct LateReleaseSt {
    HWND mark;
    HMODULE module;         // this library: count references, one of them the thread's
    unsigned count;
    HMODULE driver;         // a driver's library: driverCount references
    unsigned driverCount;
};

// A value of each thread, kept in a slot of the system's thread storage
// taken while the library attaches: a thread's first frame allocates
// nothing of the engine's. (The runtime's own thread-local variables take
// memory the first time a thread reaches them, and a thread of a host
// short of memory would end there.) Reading a slot leaves the thread's last
// error as it was. Setting one can fail: the system makes a thread's room
// for the slots past its first ones when the thread first sets one, and
// may find no memory for it; once made, the room stays the thread's.
template <typename T> class ThreadValue {
public:
    ThreadValue() = default;
    ThreadValue(const ThreadValue &) = delete;
    ThreadValue &operator=(const ThreadValue &) = delete;

    bool Take()
    {
        if (index_ == TLS_OUT_OF_INDEXES)
            index_ = TlsAlloc();
        return index_ != TLS_OUT_OF_INDEXES;
    }
    void Give()
    {
        if (index_ != TLS_OUT_OF_INDEXES)
            TlsFree(index_);
        index_ = TLS_OUT_OF_INDEXES;
    }
    operator T() const
    {
        if (index_ == TLS_OUT_OF_INDEXES)
            return T();
        DWORD lastError = GetLastError();
        T value = (T)(ULONG_PTR)TlsGetValue(index_);
        SetLastError(lastError);
        return value;
    }
    // false, with the value as it was, when the slot cannot be set.
    bool Set(T value)
    {
        return index_ != TLS_OUT_OF_INDEXES && TlsSetValue(index_, (void *)(ULONG_PTR)value);
    }
    // For a slot this thread has set already (or whose room it has).
    void operator=(T value) { Set(value); }
    void operator++(int) { *this = (T)(*this + 1); }
    T operator--()
    {
        T value = (T)(*this - 1);
        *this = value;
        return value;
    }

private:
    DWORD index_ = TLS_OUT_OF_INDEXES;
};

static ThreadValue<unsigned> s_FrameDepth;
static ThreadValue<HMODULE> s_PendingModule;
static ThreadValue<unsigned> s_PendingCount;
static ThreadValue<HMODULE> s_PendingDriver;
static ThreadValue<unsigned> s_PendingDriverCount;

bool TakeFrameSlotsFnB()
{
    if (s_FrameDepth.Take() && s_PendingModule.Take() && s_PendingCount.Take() && s_PendingDriver.Take() &&
        s_PendingDriverCount.Take())
        return true;
    GiveFrameSlotsFnV();
    return false;
}

void GiveFrameSlotsFnV()
{
    s_FrameDepth.Give();
    s_PendingModule.Give();
    s_PendingCount.Give();
    s_PendingDriver.Give();
    s_PendingDriverCount.Give();
}

// A thread that fails ends with (DWORD)-1.
static DWORD WINAPI LateReleaseProc(void *param)
try {
    LateReleaseSt *r = static_cast<LateReleaseSt *>(param);
    HWND mark = r->mark;
    HMODULE last = r->module;
    HMODULE driver = r->driver;
    unsigned driverCount = r->driverCount;
    for (unsigned k = 1; k < r->count; k++)
        FreeLibrary(last);
    delete r;
    // Answered once the window's thread gets its messages again, or at
    // once when that thread has ended (the mark went with it).
    SendMessageA(mark, WM_NULL, 0, 0);
    PostMessageA(mark, WM_CLOSE, 0, 0);
    for (unsigned k = 0; k < driverCount; k++)
        FreeLibrary(driver);
    FreeLibraryAndExitThread(last, 0);
    return 0;
} catch (...) {
    return ExportFailed<DWORD>((DWORD)-1);
}

// Gives count references on this library (module) and driverCount on a
// driver's back once the window's thread takes its messages again, after
// the engine's outermost frame on it has returned; when that cannot
// be arranged they stay, and the libraries with them. The thread that
// gives them back runs this library's code: with none of its references
// to give back, it takes one of its own.
static void ReleaseAfterFramesFnV(HMODULE module, unsigned count, HMODULE driver, unsigned driverCount)
{
    if (!count && !driverCount)
        return;
    if (!count) {
        module = HoldLibraryFnH();
        if (!module)
            return;
        count = 1;
    }
    LateReleaseSt *r = new (std::nothrow) LateReleaseSt{nullptr, module, count, driver, driverCount};
    if (!r)
        return;
    r->mark = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HANDLE thread = r->mark ? CreateThread(nullptr, 0, LateReleaseProc, r, 0, nullptr) : nullptr;
    if (thread) {
        CloseHandle(thread);
        return;
    }
    if (r->mark)
        DestroyWindow(r->mark);
    delete r;
}

bool EnterEngineFrameFnB() noexcept
{
    unsigned depth = s_FrameDepth;
    // A thread's outermost frame sets each of its slots first, to the value
    // it holds: once they can all be set, every later setting of them on
    // this thread succeeds, and no reference given back inside the frame is
    // lost (or given back under the frame's code) for want of its slot.
    if (depth == 0 &&
        !(s_PendingModule.Set(s_PendingModule) && s_PendingCount.Set(s_PendingCount) &&
          s_PendingDriver.Set(s_PendingDriver) && s_PendingDriverCount.Set(s_PendingDriverCount)))
        return false;
    return s_FrameDepth.Set(depth + 1);
}

void LeaveEngineFrameFnV()
{
    if (--s_FrameDepth != 0 || (!s_PendingCount && !s_PendingDriverCount))
        return;
    // An exported function left by an exception: its handler reports the
    // failure in a box inside a frame of its own, which gives them back.
    if (std::uncaught_exceptions() > 0)
        return;
    HMODULE module = s_PendingModule, driver = s_PendingDriver;
    unsigned count = s_PendingCount, driverCount = s_PendingDriverCount;
    s_PendingModule = nullptr;
    s_PendingDriver = nullptr;
    s_PendingCount = 0;
    s_PendingDriverCount = 0;
    ReleaseAfterFramesFnV(module, count, driver, driverCount);
}

// A reference on this library given back: at once outside the engine's
// frames (the host calling us holds the library too), after the outermost
// one inside them.
static void GiveHoldBackFnV(HMODULE hold)
{
    if (!hold)
        return;
    if (s_FrameDepth == 0) {
        FreeLibrary(hold);
        return;
    }
    s_PendingModule = hold;
    s_PendingCount++;
}

// The reference on a driver's library, shut down with the notify window:
// given back at once outside the engine's frames, after them inside. A
// second driver's, given back while one waits, stays, and its library with
// it.
void GiveDriverBackFnV(HMODULE driver)
{
    if (!driver)
        return;
    if (s_FrameDepth == 0) {
        FreeLibrary(driver);
        return;
    }
    if (s_PendingDriver && s_PendingDriver != driver)
        return;
    s_PendingDriver = driver;
    s_PendingDriverCount++;
}

// While a driver is bound this library holds a reference on itself: the
// driver hands its reports to DoReply1 and sends its events to the notify
// window, so a host that frees the library without giving the notify window
// back (one it never registered too) leaves both loaded rather than the
// driver calling code that is gone. Giving the notify window back shuts the
// driver down and gives this reference back after the driver's: at once
// outside the engine's frames, after the outermost one inside them.
static HMODULE s_DriverHold;

static void GiveDriverHoldBackFnV()
{
    HMODULE hold = s_DriverHold;
    s_DriverHold = nullptr;
    GiveHoldBackFnV(hold);
}

void HoldLibraryForDriverFnV()
{
    if (g_Driver.module && !s_DriverHold)
        s_DriverHold = HoldLibraryFnH();
    else if (!g_Driver.module)
        GiveDriverHoldBackFnV();
}

// Windows given back while a host's subclass lay over NotifyWndProc: the
// procedure NotifyWndProc replaced, to which it passes every message on,
// and the window's hold on this library, kept while NotifyWndProc can still
// be called. They are kept as properties of the window itself, so that any
// number of windows can be kept and none outlives its window. The window
// gives them up once NotifyWndProc runs first again (the host took its
// subclass off: the saved procedure is put back), when it ends, or when it
// is registered again.
static const char KeptProcProp[] = "QvPrtDll.KeptProc";
static const char KeptHoldProp[] = "QvPrtDll.KeptHold";

struct KeptWindowSt {
    WNDPROC saved;
    HMODULE hold;
};

static bool FindKeptWindowFnB(HWND window, KeptWindowSt *kept)
{
    *kept = KeptWindowSt{};
    if (!window)
        return false;
    kept->saved = (WNDPROC)GetPropA(window, KeptProcProp);
    kept->hold = (HMODULE)GetPropA(window, KeptHoldProp);
    return kept->saved != nullptr;
}

static void ForgetKeptWindowFnV(HWND window)
{
    RemovePropA(window, KeptProcProp);
    RemovePropA(window, KeptHoldProp);
}

// Keeps window with its saved procedure and hold. Where the window cannot
// take them the hold stays all the same, and the library with it.
static void KeepWindowFnV(HWND window, WNDPROC saved, HMODULE hold)
{
    if (!SetPropA(window, KeptProcProp, (HANDLE)saved))
        return;
    if (hold && !SetPropA(window, KeptHoldProp, (HANDLE)hold))
        RemovePropA(window, KeptHoldProp);
}

LRESULT PassOnKeptWindowFnL(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    KeptWindowSt k;
    if (!FindKeptWindowFnB(window, &k))
        return PassOnFnL(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY || RestoreProcFnB(window, k.saved)) {
        ForgetKeptWindowFnV(window);
        // Its hold goes once the outermost frame of the procedure returns.
        if (k.hold) {
            s_PendingModule = k.hold;
            s_PendingCount++;
        }
    }
    return CallWindowProcA(k.saved, window, msg, wParam, lParam);
}

// The two kinds of window the engine subclasses.
struct SubclassedKind {
    HWND *window;
    WNDPROC *saved;
    HMODULE *hold;
};
static const SubclassedKind NotifyKind = {&g_Engine.NotifyWindow, &g_Engine.NotifySavedProc, &s_NotifyHold};
static const SubclassedKind AuxKind = {&g_Engine.AuxWindow, &g_Engine.AuxSavedProc, &s_AuxHold};

// Makes window the one of a subclassed kind: the previous one gets its
// procedure back (or, under a host's subclass, is kept), the new one (when
// not null) runs NotifyWndProc first.
// One window may be both kinds: it is subclassed once, and both kinds pass
// on to the procedure it had before the engine (never to NotifyWndProc
// itself, which would call itself without end); it keeps the engine's
// procedure while the other kind still holds it. Each kind holds its own
// reference on the library while it holds a subclassed window.
// false when window is already the registered one. With late (the old
// window is ending), the old reference is handed there instead of given
// back.
static bool ReplaceSubclassedWindowFnB(const SubclassedKind &kind, const SubclassedKind &other,
                                       HWND window, HMODULE *late = nullptr)
{
    if (window == *kind.window)
        return false;
    // The old window's hold, unless the window keeps it: one given back
    // under a host's subclass does, one that ends (late) does not.
    HMODULE released = *kind.hold;
    if (*kind.saved) {
        if (*kind.window != *other.window && !RestoreProcFnB(*kind.window, *kind.saved) && !late) {
            KeepWindowFnV(*kind.window, *kind.saved, released);
            released = nullptr;
        }
        *kind.saved = nullptr;
    }
    *kind.window = window;
    if (window) {
        KeptWindowSt kept;
        if (window == *other.window && *other.saved) {
            *kind.saved = *other.saved;
        } else if (FindKeptWindowFnB(window, &kept)) {
            // Registered again under the host's subclass: NotifyWndProc is
            // still in its chain, in front of the procedure it saved.
            *kind.saved = kept.saved;
            ForgetKeptWindowFnV(window);
            if (kept.hold)
                FreeLibrary(kept.hold);
        } else {
            *kind.saved = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)NotifyWndProc);
        }
    }
    // The new window's reference is taken before the old one's goes. The
    // host calling this holds the library too, so the release never unloads
    // it under our feet.
    *kind.hold = *kind.saved ? HoldLibraryFnH() : nullptr;
    if (late)
        *late = released;
    else
        GiveHoldBackFnV(released);
    return true;
}

// The notify window of the engine becomes window. Without one the
// continuous-print thread has no one to ask and stops, and the bound driver,
// whose reports and events went there, is shut down and released: nothing
// of it is left to call into this library once the host frees it.
static void SetNotifyWindowFnV(HWND window, HMODULE *late = nullptr)
{
    if (!window) {
        StopContinuousPrintFnV();
        GiveDriverBackFnV(ShutDownPrinterDriverFnH(&g_Driver));
        GiveDriverHoldBackFnV();
    }
    if (ReplaceSubclassedWindowFnB(NotifyKind, AuxKind, window, late)) {
        SetVBWndFnV(g_Engine.NotifyWindow, nullptr);
        SetVBMsgFnV(MessageSlotTable[VB_SLOT_LIB_MESSAGE], MessageSlotTable[VB_SLOT_LIB_SECOND],
                    MessageSlotTable[VB_SLOT_LIB_THIRD], VB_MESSAGE_SLOT_SIZE);
        QvVTSubBindMsg(g_Engine.NotifyWindow, WM_QVUSB);
    }
}

void SubclassedWindowEndsFnV(HWND window)
{
    HMODULE late[2] = {};
    if (window == g_Engine.NotifyWindow)
        SetNotifyWindowFnV(nullptr, &late[0]);
    if (window == g_Engine.AuxWindow)
        ReplaceSubclassedWindowFnB(AuxKind, NotifyKind, nullptr, &late[1]);
    // Every hold is a reference on this one library; this runs inside
    // NotifyWndProc, so they wait for its outermost frame.
    for (HMODULE hold : late)
        GiveHoldBackFnV(hold);
}

QVPRTDLL_API int WINAPI VB_SetWindow(HWND window, int kind)
try {
    switch (kind) {
    case VBW_OWNER:
        g_Engine.OwnerWindow = window;
        break;
    case VBW_NOTIFY:
        SetNotifyWindowFnV(window);
        break;
    case VBW_LIBMESSAGE:
        SetVBWndFnV(nullptr, window);
        break;
    case VBW_CTRL_VALUE:
        g_Engine.CtrlValueWindow = window;
        break;
    case VBW_CTRL_START:
        g_Engine.CtrlStartWindow = window;
        break;
    case VBW_CTRL_TEXT:
        g_Engine.CtrlTextWindow = window;
        break;
    case VBW_CTRL_RELAY:
        g_Engine.CtrlRelayWindow = window;
        break;
    case VBW_AUX:
        ReplaceSubclassedWindowFnB(AuxKind, NotifyKind, window);
        break;
    default:
        break;
    }
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
