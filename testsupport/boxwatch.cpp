#include "boxwatch.h"
#include <algorithm>

static thread_local BoxWatch *t_current;

// Ids of the message box's own controls.
enum { MSGBOX_TEXT_ID = 0xFFFF, MSGBOX_ICON_ID = 0x0440 };

BoxWatch::BoxWatch()
{
    previous_ = t_current;
    t_current = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

BoxWatch::~BoxWatch()
{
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
    if (std::find(handled_.begin(), handled_.end(), wnd) != handled_.end()) return;

    HWND textCtl = GetDlgItem(wnd, MSGBOX_TEXT_ID);
    if (!textCtl) {
        if (dialogHandler_ && dialogHandler_(wnd)) handled_.push_back(wnd);
        return;
    }
    handled_.push_back(wnd);
    SeenBox box;
    box.caption = WindowText(wnd);
    box.text = WindowText(textCtl);
    box.icon = IconName(wnd);
    EnumChildWindows(wnd, CollectButton, (LPARAM)&box.buttons);
    seen.push_back(box);

    int answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        bool hasOk = std::find(box.buttons.begin(), box.buttons.end(), IDOK) != box.buttons.end();
        answer = hasOk || box.buttons.empty() ? IDOK : IDYES;
    }
    PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                 (LPARAM)GetDlgItem(wnd, answer));
}

LRESULT CALLBACK BoxWatch::Hook(int code, WPARAM wp, LPARAM lp)
{
    BoxWatch *self = t_current;
    if (code == HCBT_CREATEWND && self) self->created_.push_back((HWND)wp);
    if (code == HCBT_ACTIVATE && self) self->Activated((HWND)wp);
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wp, lp);
}

void PumpMessages(DWORD ms, const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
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
