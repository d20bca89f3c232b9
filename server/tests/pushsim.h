// Printers as the push client and the registration daemon meet them: a
// printer listening on 127.0.0.x:PORT_NUM + 1 that records each request and
// answers as scripted, and a printer announcing its TQ number by UDP from a
// chosen 127.0.0.x. Every wait is bounded.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

// How the listening printer answers one request.
enum class PushAnswer {
    Ok,         // a word frame "OK"
    OkLower,    // "ok"
    Ng,         // a word frame "NG"
    OtherType,  // a data segment instead of a word
    InPieces,   // "OK" one byte at a time
    ShortWord,  // a word frame whose payload holds one byte
    Silence,    // nothing, until the server hangs up
    Close,      // hangs up at once
};

// One request as the printer received it.
struct PushRequest {
    std::string raw;        // the frame's bytes
    std::string word;       // payload bytes 33-36
    std::string name;       // the name field up to its first NUL
};

class ListeningPrinter {
public:
    ListeningPrinter() = default;
    ~ListeningPrinter() { Stop(); }
    ListeningPrinter(const ListeningPrinter &) = delete;
    ListeningPrinter &operator=(const ListeningPrinter &) = delete;

    // Listens on address:port; false when the port cannot be taken.
    bool Listen(const char *address, unsigned short port);
    void Stop();
    // The answer to every request without a queued one (default Ok), and
    // answers for the next requests in turn.
    void AnswerAll(PushAnswer a) { std::lock_guard<std::mutex> l(mutex_); default_ = a; }
    void Queue(PushAnswer a) { std::lock_guard<std::mutex> l(mutex_); queue_.push_back(a); }
    // The requests so far; waits until n have come (false after the time).
    std::vector<PushRequest> Requests() const;
    bool WaitRequests(size_t n, DWORD timeoutMs) const;
    // Words and names of the requests as "STAT", "DFMT A.FMT", ...
    std::vector<std::string> Lines() const;
    void Clear();

    // Fetches an announced file as the printer does: a version-2 download
    // through a session of the server at 127.0.0.1:serverPort, from this
    // printer's address with its TQ number.
    bool Fetch(unsigned short serverPort, int tqNumber, const std::string &name, std::string *content,
               std::string *error);

private:
    void Run();
    void Serve(SOCKET c);

    SOCKET listen_ = INVALID_SOCKET;
    std::string address_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    PushAnswer default_ = PushAnswer::Ok;
    std::deque<PushAnswer> queue_;
    std::vector<PushRequest> requests_;
};

// The printer's half of a registration: sends text from `from` to
// 127.0.0.1:port and waits up to timeoutMs for an answer (empty when none).
std::string Announce(const char *from, unsigned short port, const std::string &text, DWORD timeoutMs);
// A UDP port on 127.0.0.1 that nothing uses at the moment, of the server's
// tests' own window (testports.h).
unsigned short FreeUdpPort();

// The main window as the push sees it: a hidden window of the creating
// thread that counts the worker's reports and closes its handle when it is
// done, as the shell does.
class PushWindow {
public:
    PushWindow();
    ~PushWindow();
    HWND hwnd() const { return hwnd_; }
    // Pumps this thread's messages until the worker has reported its end.
    bool WaitDone(DWORD ms = 60000);

    long done_ = 0;
    long started_ = 0;
    std::vector<int> slotReports_;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
};
