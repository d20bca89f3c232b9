// Watches the modal boxes and dialogs that code under test opens on this
// thread, records what they show and answers them, so that tests can run the
// libraries' real message boxes without anyone at the keyboard.
#pragma once
#include <windows.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;       // the message text of a message box
    std::string icon;       // "exclamation", "information", "question", "hand" or ""
    std::vector<int> buttons; // ids of the enabled push buttons
};

class BoxWatch {
public:
    BoxWatch();
    ~BoxWatch();
    BoxWatch(const BoxWatch &) = delete;
    BoxWatch &operator=(const BoxWatch &) = delete;

    // The button that answers the next message box (default: IDOK, or IDYES
    // when the box has no OK button).
    void Answer(int id) { answers_.push_back(id); }
    // Called for every other dialog as it becomes active; return true when
    // the dialog was dealt with.
    void OnDialog(std::function<bool(HWND)> handler) { dialogHandler_ = std::move(handler); }

    std::vector<SeenBox> seen;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
    void Activated(HWND wnd);

    HHOOK hook_ = nullptr;
    BoxWatch *previous_ = nullptr;
    std::deque<int> answers_;
    std::function<bool(HWND)> dialogHandler_;
    std::vector<HWND> created_; // windows made while this watch was on
    std::vector<HWND> handled_;
};

// The boxes a watch has seen, one line each, for failure messages.
std::string Describe(const BoxWatch &watch);
// Pumps this thread's messages for up to ms milliseconds, or until done()
// returns true.
void PumpMessages(DWORD ms, const std::function<bool()> &done = nullptr);
// Text of a window.
std::string WindowText(HWND wnd);
