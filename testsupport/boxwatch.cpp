/*
 * Records and answers the modal boxes that code under test opens. Each BoxWatch hooks CBT events
 * on the thread that builds it and notes the windows created while it is on. When one of those
 * "#32770" dialogs is activated, it becomes a message box if it has the text control: its caption,
 * text, icon and push buttons are stored, and a click is posted from the answer queue. Otherwise
 * the dialog goes to the OnDialog handler. WatchOtherThreads adds a polling thread for other
 * threads' boxes; seen and answers_ are shared with it under mutex_.
 */
#include "boxwatch.h"
#include <algorithm>
#include <string.h>

// The hook callback carries no user data, so it finds the innermost watch of its thread here.
static thread_local BoxWatch *t_current;

// Ids of the message box's own controls.
enum { MSGBOX_TEXT_ID = 0xFFFF, MSGBOX_ICON_ID = 0x0440 };

BoxWatch::BoxWatch()
{
    ownerThread_ = GetCurrentThreadId();
    // Watches nest: the destructor restores previous_, so watches on one thread must end in
    // reverse order of construction.
    previous_ = t_current;
    t_current = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

BoxWatch::~BoxWatch()
{
    // The watcher is stopped and joined first, so that no TakeBox runs on the object while it is
    // torn down.
    stopWatcher_ = true;
    if (watcher_.joinable()) watcher_.join();
    if (hook_) UnhookWindowsHookEx(hook_);
    t_current = previous_;
}

std::string WindowText(HWND wnd)
{
    char buf[4096];
    int n = GetWindowTextA(wnd, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

static std::string IconName(HWND box)
{
    HWND ctl = GetDlgItem(box, MSGBOX_ICON_ID);
    if (!ctl) return "";
    HICON icon = (HICON)SendMessageA(ctl, STM_GETICON, 0, 0);
    if (!icon) return "";
    struct { LPCSTR id; const char *name; } known[] = {
        {IDI_EXCLAMATION, "exclamation"}, {IDI_ASTERISK, "information"},
        {IDI_QUESTION, "question"},       {IDI_HAND, "hand"},
    };
    for (auto &k : known)
        if (LoadIconA(nullptr, k.id) == icon) return k.name;
    return "?";
}

static BOOL CALLBACK CollectButton(HWND child, LPARAM lp)
{
    char cls[32];
    GetClassNameA(child, cls, sizeof cls);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    // The low four style bits are the button type; the check keeps BS_PUSHBUTTON and
    // BS_DEFPUSHBUTTON and drops check boxes, radio buttons and group boxes.
    if (!lstrcmpiA(cls, "Button") && (style & WS_VISIBLE) && (style & 0x0F) <= BS_DEFPUSHBUTTON)
        ((std::vector<int> *)lp)->push_back(GetDlgCtrlID(child));
    return TRUE;
}

void BoxWatch::Activated(HWND wnd)
{
    char cls[32];
    GetClassNameA(wnd, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0) return;
    // A window of an earlier test can still be activated while it goes away.
    if (std::find(created_.begin(), created_.end(), wnd) == created_.end()) return;
    // A dialog activated again, for example after a nested box closes, is not taken twice.
    if (std::find(handled_.begin(), handled_.end(), wnd) != handled_.end()) return;

    HWND textCtl = GetDlgItem(wnd, MSGBOX_TEXT_ID);
    if (!textCtl) {
        // A dialog the handler declines stays unhandled and is offered to it again at its next
        // activation.
        if (dialogHandler_ && dialogHandler_(wnd)) handled_.push_back(wnd);
        return;
    }
    handled_.push_back(wnd);
    TakeBox(wnd, textCtl);
}

void BoxWatch::TakeBox(HWND wnd, HWND textCtl)
{
    SeenBox box;
    box.caption = WindowText(wnd);
    box.text = WindowText(textCtl);
    box.icon = IconName(wnd);
    EnumChildWindows(wnd, CollectButton, (LPARAM)&box.buttons);

    int answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen.push_back(box);
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else {
            bool hasOk = std::find(box.buttons.begin(), box.buttons.end(), IDOK) != box.buttons.end();
            answer = hasOk || box.buttons.empty() ? IDOK : IDYES;
        }
    }
    if (answer == kLeaveOpen) return;
    // The click is posted, so the hook returns first and the box's own modal loop delivers it.
    PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 (LPARAM)GetDlgItem(wnd, answer));
}

std::vector<SeenBox> BoxWatch::Seen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return seen;
}

void BoxWatch::WatchOtherThreads()
{
    if (watcher_.joinable()) return;
    stopWatcher_ = false;
    watcher_ = std::thread([this] { WatchLoop(); });
}

BOOL CALLBACK BoxWatch::VisitWindow(HWND wnd, LPARAM lp)
{
    BoxWatch *self = (BoxWatch *)lp;
    DWORD pid = 0;
    DWORD tid = GetWindowThreadProcessId(wnd, &pid);
    // Windows of the owner thread are left to the hook, and those of other processes and hidden
    // ones are ignored.
    if (pid != GetCurrentProcessId() || tid == self->ownerThread_ || !IsWindowVisible(wnd)) return TRUE;
    char cls[32];
    GetClassNameA(wnd, cls, sizeof cls);
    HWND textCtl = strcmp(cls, "#32770") == 0 ? GetDlgItem(wnd, MSGBOX_TEXT_ID) : nullptr;
    if (!textCtl) return TRUE;
    auto &done = self->otherHandled_;
    // otherHandled_ is used only by the watcher thread, so it needs no lock.
    if (std::find(done.begin(), done.end(), wnd) != done.end()) return TRUE;
    done.push_back(wnd);
    self->TakeBox(wnd, textCtl);
    return TRUE;
}

void BoxWatch::WatchLoop()
{
    while (!stopWatcher_) {
        // A box that has gone may lend its handle to a later one.
        otherHandled_.erase(std::remove_if(otherHandled_.begin(), otherHandled_.end(),
                                           [](HWND w) { return !IsWindow(w); }),
                            otherHandled_.end());
        EnumWindows(VisitWindow, (LPARAM)this);
        Sleep(20);
    }
}

LRESULT CALLBACK BoxWatch::Hook(int code, WPARAM wp, LPARAM lp)
{
    BoxWatch *self = t_current;
    if (code == HCBT_CREATEWND && self) self->created_.push_back((HWND)wp);
    if (code == HCBT_ACTIVATE && self) self->Activated((HWND)wp);
    // Without a current watch the chain is still called, with a null hook handle.
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wp, lp);
}

void PumpMessages(DWORD ms, const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
    // The unsigned subtraction still measures correctly across a GetTickCount wrap.
    while (GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done && done()) return;
        Sleep(5);
    }
}

std::string Describe(const BoxWatch &watch)
{
    std::string s;
    for (const SeenBox &b : watch.seen)
        s += "[" + b.caption + "] [" + b.text + "] icon " + b.icon + "\n";
    return s;
}
