/*
 * Test doubles for the server's push side. ListeningPrinter runs one thread that accepts
 * connections one after another, reads one V2 request frame from each, records it under the mutex
 * and answers as scripted by a queue of answers or a default, then waits for the server to hang
 * up. Announce plays the printer's UDP registration, and PushWindow is a hidden window whose
 * procedure counts the push worker's messages for a test that pumps messages on the same thread.
 */
#include "pushsim.h"
#include "printersim.h"
#include "testports.h"
#include "boxwatch.h"
#include "net/push.h"
#include <algorithm>

namespace {

// Waits until the socket can be read, at most ms; false on time-out.
bool Readable(SOCKET s, DWORD ms)
{
    fd_set r;
    FD_ZERO(&r);
    FD_SET(s, &r);
    timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return select(0, &r, nullptr, nullptr, &tv) == 1;
}

// Reads until the peer hangs up (or the time is over).
void WaitPeerClose(SOCKET s, DWORD ms)
{
    DWORD start = GetTickCount();
    char scrap[512];
    // Polls in 50 ms steps so that the time limit is checked even when nothing arrives.
    while (GetTickCount() - start < ms) {
        if (!Readable(s, 50)) continue;
        if (recv(s, scrap, sizeof scrap, 0) <= 0) return;
    }
}

void SendBytes(SOCKET s, const std::string &bytes)
{
    // A single send, whose result is not checked.
    send(s, bytes.data(), (int)bytes.size(), 0);
}

} // namespace

bool ListeningPrinter::Listen(const char *address, unsigned short port)
{
    // Stops any earlier listening first, so one object can listen again on another address or
    // port.
    Stop();
    address_ = address;
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address);
    a.sin_port = htons(port);
    if (listen_ == INVALID_SOCKET || bind(listen_, (SOCKADDR *)&a, sizeof a) != 0 || listen(listen_, 8) != 0) {
        if (listen_ != INVALID_SOCKET) closesocket(listen_);
        listen_ = INVALID_SOCKET;
        return false;
    }
    stop_ = false;
    // The thread starts only once bind and listen have succeeded; stop_ is cleared before it so
    // that Run does not end at once.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ListeningPrinter::Stop()
{
    stop_ = true;
    // The thread is joined before the listening socket is closed, because Run keeps polling that
    // socket until it sees stop_.
    if (thread_.joinable()) thread_.join();
    if (listen_ != INVALID_SOCKET) closesocket(listen_);
    listen_ = INVALID_SOCKET;
}

void ListeningPrinter::Run()
{
    while (!stop_) {
        if (!Readable(listen_, 50)) continue;
        SOCKET c = accept(listen_, nullptr, nullptr);
        if (c == INVALID_SOCKET) continue;
        // Connections are served one at a time on this thread; the next accept waits until Serve
        // has returned.
        Serve(c);
        closesocket(c);
    }
}

void ListeningPrinter::Serve(SOCKET c)
{
    // One request frame: its header, then as many bytes as it announces.
    std::string raw;
    DWORD start = GetTickCount();
    size_t want = 4;
    while (raw.size() < want && GetTickCount() - start < 5000 && !stop_) {
        if (!Readable(c, 50)) continue;
        char buf[512];
        // The read is capped at the bytes still wanted, so nothing past the one frame is taken.
        // Once the four header bytes are in, the goal becomes the payload length + 6.
        int got = recv(c, buf, (int)std::min(sizeof buf, want - raw.size()), 0);
        if (got <= 0) break;
        raw.append(buf, got);
        if (raw.size() >= 4 && want == 4) want = 6 + ((BYTE)raw[2] | ((size_t)(BYTE)raw[3] << 8));
    }
    PushAnswer answer;
    {
        std::lock_guard<std::mutex> l(mutex_);
        PushRequest r;
        r.raw = raw;
        // The word sits at payload bytes 33-36 and the 256-byte name field follows the 37-byte
        // block; a shorter frame is still recorded, with these left empty.
        if (raw.size() >= 4 + 37) r.word = raw.substr(4 + 33, 4);
        if (raw.size() >= 4 + 37 + 256) {
            std::string field = raw.substr(4 + 37, 256);
            r.name = field.substr(0, field.find('\0'));
        }
        requests_.push_back(r);
        answer = default_;
        // A queued answer goes to this request only; with the queue empty the default answers.
        if (!queue_.empty()) {
            answer = queue_.front();
            queue_.pop_front();
        }
    }
    switch (answer) {
    case PushAnswer::Ok: SendBytes(c, PrinterSim::V2Word("OK")); break;
    case PushAnswer::OkLower: SendBytes(c, PrinterSim::V2Word("ok")); break;
    case PushAnswer::Ng: SendBytes(c, PrinterSim::V2Word("NG")); break;
    case PushAnswer::OtherType: SendBytes(c, PrinterSim::V2Data(0, "OK")); break;
    case PushAnswer::InPieces:
        for (char b : PrinterSim::V2Word("OK")) {
            SendBytes(c, std::string(1, b));
            Sleep(30);
        }
        break;
    case PushAnswer::ShortWord: {
        // Built by hand, since V2Word always puts two word bytes in the payload: STX, type '1', a
        // length of 1, the single byte 'O', ETX, then the BCC over all but the STX.
        std::string f = std::string("\x02" "1\x01\x00" "O\x03", 6);
        BYTE bcc = 0;
        for (size_t i = 1; i < f.size(); i++) bcc ^= (BYTE)f[i];
        SendBytes(c, f + (char)bcc);
        break;
    }
    case PushAnswer::Silence: break;
    // Close returns before any answer or wait; the connection is closed by Run.
    case PushAnswer::Close: return;
    }
    WaitPeerClose(c, 5000);
}

std::vector<PushRequest> ListeningPrinter::Requests() const
{
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
}

bool ListeningPrinter::WaitRequests(size_t n, DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    while (Requests().size() < n) {
        // Polls every 10 ms, taking a copy of the requests under the lock each time.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

std::vector<std::string> ListeningPrinter::Lines() const
{
    std::vector<std::string> out;
    for (auto &r : Requests()) out.push_back(r.name.empty() ? r.word : r.word + " " + r.name);
    return out;
}

void ListeningPrinter::Clear()
{
    std::lock_guard<std::mutex> l(mutex_);
    requests_.clear();
}

bool ListeningPrinter::Fetch(unsigned short serverPort, int tqNumber, const std::string &name,
                             std::string *content, std::string *error)
{
    PrinterSim p;
    // Connecting from this printer's own address lets the server match the session to the same
    // slot as the push.
    if (!p.Connect(address_.c_str(), serverPort)) {
        if (error) *error = "no connection to the server";
        return false;
    }
    bool ok = p.DownloadV2('0', tqNumber, name, content, error);
    p.WaitClosed(10000);
    return ok;
}

std::string Announce(const char *from, unsigned short port, const std::string &text, DWORD timeoutMs)
{
    // The source port is left to the system; only the source address is chosen. Any failure,
    // including no answer in time, gives an empty string.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) return "";
    SOCKADDR_IN local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr(from);
    std::string reply;
    if (bind(s, (SOCKADDR *)&local, sizeof local) == 0) {
        SOCKADDR_IN to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        to.sin_port = htons(port);
        sendto(s, text.data(), (int)text.size(), 0, (SOCKADDR *)&to, sizeof to);
        if (Readable(s, timeoutMs)) {
            char buf[512];
            int got = recv(s, buf, sizeof buf, 0);
            if (got > 0) reply.assign(buf, got);
        }
    }
    closesocket(s);
    return reply;
}

unsigned short FreeUdpPort()
{
    // Unlike FreeServerPort the whole window is used, as no second port is needed.
    return FreeTestPort(kServerTestPorts, {"127.0.0.1"}, TEST_PORT_UDP);
}

PushWindow::PushWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "PushTestMain";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowA("PushTestMain", "push", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    // The object pointer is stored only after CreateWindowA, so messages sent during creation find
    // no pointer and go to DefWindowProcA.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, (LONG_PTR)this);
}

PushWindow::~PushWindow()
{
    DestroyWindow(hwnd_);
}

bool PushWindow::WaitDone(DWORD ms)
{
    // Waits for one DONE beyond those already counted, so a DONE from an earlier push does not end
    // the wait.
    long want = done_ + 1;
    PumpMessages(ms, [&] { return done_ >= want; });
    return done_ >= want;
}

LRESULT CALLBACK PushWindow::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    PushWindow *self = (PushWindow *)GetWindowLongPtrA(w, GWLP_USERDATA);
    if (self && msg == WM_SSFP_DONE) {
        // The worker's handle is closed before done_ counts up, so a waiting test sees the count
        // only after the close.
        CloseSsfpHandle();
        self->done_++;
        return 0;
    }
    if (self && msg == WM_SSFP_REPORT) {
        // A report with SSFP_REPORT_STARTED counts a start; every other report appends its lParam
        // as a slot report.
        if (wp == SSFP_REPORT_STARTED) self->started_++;
        else self->slotReports_.push_back((int)lp);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
