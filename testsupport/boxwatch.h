// Watches the modal boxes and dialogs that code under test opens on this
// thread, records what they show and answers them, so that tests can run the
// libraries' real message boxes without anyone at the keyboard. On request it
// also watches the message boxes of the process's other threads.
#pragma once
#include <windows.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
    // when the box has no OK button); kLeaveOpen records the box and leaves
    // it to the code under test.
    static constexpr int kLeaveOpen = 0;
    void Answer(int id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(id);
    }
    // Also watches the message boxes that other threads of this process
    // open (looked for every few milliseconds by a thread of the watch).
    void WatchOtherThreads();
    // The boxes seen so far (a copy; safe while other threads are watched).
    std::vector<SeenBox> Seen() const;
    // Called for every other dialog as it becomes active; return true when
    // the dialog was dealt with.
    void OnDialog(std::function<bool(HWND)> handler) { dialogHandler_ = std::move(handler); }

    std::vector<SeenBox> seen;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
    void Activated(HWND wnd);
    // Records a message box and answers it from the queue.
    void TakeBox(HWND wnd, HWND textCtl);
    void WatchLoop();
    static BOOL CALLBACK VisitWindow(HWND wnd, LPARAM self);

    mutable std::mutex mutex_;
    DWORD ownerThread_ = 0;
    std::thread watcher_;
    std::atomic<bool> stopWatcher_{false};
    std::vector<HWND> otherHandled_;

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
