// Dialogs built in memory for the tests: a template with the controls a test
// needs, created modeless on the test's thread.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// Predefined control classes of dialog templates.
enum : WORD {
    CTL_BUTTON = 0x0080,
    CTL_EDIT = 0x0081,
    CTL_STATIC = 0x0082,
    CTL_LISTBOX = 0x0083,
    CTL_COMBOBOX = 0x0085,
};

struct ControlSpec {
    WORD cls;
    int id;
    const char *text; // ASCII or Shift-JIS
    DWORD style;
};

class DialogTemplate {
public:
    DialogTemplate(const char *title, DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU)
        : title_(title), style_(style)
    {
    }
    DialogTemplate &Add(WORD cls, int id, const char *text, DWORD style = 0)
    {
        controls_.push_back({cls, id, text, style});
        return *this;
    }

    // Creates the dialog (hidden unless the style says otherwise).
    HWND Create(HWND parent = nullptr, DLGPROC proc = nullptr) const
    {
        std::vector<WORD> t;
        auto dword = [&](DWORD v) {
            t.push_back(LOWORD(v));
            t.push_back(HIWORD(v));
        };
        auto text = [&](const char *s) {
            int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
            std::vector<wchar_t> w(n > 0 ? n : 1);
            if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
            for (wchar_t c : w) t.push_back((WORD)c);
        };
        dword(style_);
        dword(0);
        t.push_back((WORD)controls_.size());
        t.push_back(10), t.push_back(10), t.push_back(240), t.push_back(160);
        t.push_back(0); // no menu
        t.push_back(0); // the dialog class
        text(title_);
        int y = 4;
        for (const ControlSpec &c : controls_) {
            if (t.size() % 2) t.push_back(0);
            dword(WS_CHILD | WS_VISIBLE | c.style);
            dword(0);
            t.push_back(4), t.push_back((WORD)y), t.push_back(200), t.push_back(12);
            t.push_back((WORD)c.id);
            t.push_back(0xFFFF), t.push_back(c.cls);
            text(c.text);
            t.push_back(0);
            y += 14;
        }
        return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)t.data(), parent,
                                          proc ? proc : Quiet, 0);
    }

private:
    static INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
    const char *title_;
    DWORD style_;
    std::vector<ControlSpec> controls_;
};

// A dialog that goes away with the object.
struct OwnedWindow {
    HWND wnd;
    explicit OwnedWindow(HWND w) : wnd(w) {}
    ~OwnedWindow()
    {
        if (wnd && IsWindow(wnd)) DestroyWindow(wnd);
    }
    OwnedWindow(const OwnedWindow &) = delete;
    OwnedWindow &operator=(const OwnedWindow &) = delete;
    operator HWND() const { return wnd; }
};
