// The simulated labeller: one thread accepts and serves the command link,
// one per status link reads the driver's acknowledgements.
#include "labellersim.h"
#include <ws2tcpip.h>
#include <stdio.h>
#include "monobmp.h"
#include "testports.h"

namespace {

// Gives the full length of the reply frame for a request code, counting the 8-byte header and the
// 4-byte code, so a size of 12 means an empty payload. Reply pads or cuts the payload to size
// minus 12.
struct ReplySizeSt {
    const char *code;
    int size;
};
// Codes that are not listed here make LabellerReplySize return 0, and Reply then sends nothing for
// them. "0019" is listed, but Reply never answers it either.
const ReplySizeSt kReplySizes[] = {
    {"0010", 16}, {"0011", 12}, {"0012", 12}, {"0013", 13}, {"0014", 13}, {"0016", 12}, {"0017", 12},
    {"0019", 12}, {"0020", 13}, {"0021", 13}, {"0025", 12}, {"0026", 12}, {"0027", 12}, {"0028", 12},
    {"0031", 12}, {"0032", 29}, {"0041", 12}, {"0042", 24}, {"0051", 12}, {"0055", 30}, {"0061", 12},
    {"0065", 15}, {"0070", 17}, {"0080", 42}, {"0081", 12}, {"0082", 12}, {"0083", 24}, {"0084", 12},
    {"0085", 19}, {"0086", 19}, {"0087", 91}, {"0088", 100}, {"0090", 49}, {"0095", 12}, {"0097", 12},
    {"0098", 12},
};

// Receive buffer of a status link: acknowledgements are 12 bytes.
const int kStatusWindow = 2048;

// inet_addr parses the dotted text, and the port is stored in network order. Port 0 lets the
// system pick one, which is how the status link binds its local end.
sockaddr_in Address(const std::string &address, uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(address.c_str());
    a.sin_port = htons(port);
    return a;
}

// send may take only part of the buffer, so this loops until every byte has gone. It returns false
// on the first error or zero-byte send.
bool SendAll(SOCKET s, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        int n = send(s, bytes.data() + done, (int)(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += (size_t)n;
    }
    return true;
}

// Leaves *s as INVALID_SOCKET in every case, so a second call on the same socket does nothing.
void Close(SOCKET *s)
{
    if (*s != INVALID_SOCKET) {
        shutdown(*s, SD_BOTH);
        closesocket(*s);
    }
    *s = INVALID_SOCKET;
}

// A bitmap request's payload: the rectangle (inclusive), the mode (0 a
// whole label, 1 a rectangle) and the rows.
struct BitmapRequestSt {
    long x1, y1, x2, y2;
    char mode;
    std::string rows;
};

// Reads a fixed layout: four 4-digit decimal fields at offsets 0, 4, 8 and 12, the mode character
// at 16, and the rows after that. For example, "0000000000630007" + "0" + rows gives x1 0, y1 0,
// x2 63, y2 7 and mode '0'. It returns false when the payload is shorter than 17 bytes or when y2
// is below y1. It does not check x order; Hold does.
bool ParseBitmapRequest(const std::string &p, BitmapRequestSt *out)
{
    if (p.size() < 17) return false;
    out->x1 = strtol(p.substr(0, 4).c_str(), nullptr, 10);
    out->y1 = strtol(p.substr(4, 4).c_str(), nullptr, 10);
    out->x2 = strtol(p.substr(8, 4).c_str(), nullptr, 10);
    out->y2 = strtol(p.substr(12, 4).c_str(), nullptr, 10);
    out->mode = p[16];
    out->rows = p.substr(17);
    return out->y2 >= out->y1;
}

// A file-level object whose constructor starts Winsock 2.2 when the program loads, before any
// simulator opens a socket.
struct WinsockUser {
    WinsockUser()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
};
WinsockUser s_winsock;

}  // namespace

// The header is a 2-digit index followed by a 6-digit length that counts the code plus the
// payload. For example, index 1 with code "0021" and a 5-byte payload gives "01000009" + "0021" +
// payload.
std::string LabellerFrame(int index, const std::string &code, const std::string &payload)
{
    char head[16];
    snprintf(head, sizeof head, "%02d%06d", index, (int)(4 + payload.size()));
    return std::string(head) + code + payload;
}

// A linear search of kReplySizes that returns 0 for a code not in the table.
int LabellerReplySize(const std::string &requestCode)
{
    for (const ReplySizeSt &r : kReplySizes)
        if (requestCode == r.code) return r.size;
    return 0;
}

uint16_t FreeLoopbackPort(const std::vector<std::string> &addresses)
{
    // A port found free here and bound only later (the driver's status
    // port, at QvPrInitPrinter) is taken in between by no outgoing
    // connection and no other test program (testports.h).
    return FreeTestPort(kDriverTestPorts, addresses);
}

std::string LabellerAddressGroups(const std::string &dotted)
{
    unsigned a, b, c, d;
    char out[16];
    if (sscanf(dotted.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return "";
    snprintf(out, sizeof out, "%03u%03u%03u%03u", a, b, c, d);
    return out;
}

std::string LabellerTcpipSetting(const std::string &host, uint16_t commandPort, uint16_t statusPort,
                                 const std::vector<std::string> &labellers)
{
    char ports[32];
    snprintf(ports, sizeof ports, "%05u,%05u", commandPort, statusPort);
    std::string v = LabellerAddressGroups(host) + ",255255255000,000000000000," + ports;
    for (const std::string &a : labellers) v += "," + LabellerAddressGroups(a);
    for (size_t i = 0; i < labellers.size(); i++) v += "," + std::to_string(65532 + i);
    return v;
}

// The status link starts out coming from the labeller's own address. SetStatusFrom can change that
// before the next connection.
LabellerSim::LabellerSim(int index, const std::string &address)
    : index_(index), address_(address), statusFrom_(address)
{
}

// Stop joins every thread, so no thread outlives the object it uses.
LabellerSim::~LabellerSim() { Stop(); }

// SO_REUSEADDR lets the listener bind again to a port whose earlier connections still linger. On
// failure the socket is closed, false is returned and no thread is started. stop_ is cleared
// before the accept thread starts so that its loop runs.
bool LabellerSim::Start(uint16_t port)
{
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL yes = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, (const char *)&yes, sizeof yes);
    sockaddr_in a = Address(address_, port);
    if (bind(listener_, (sockaddr *)&a, sizeof a) != 0 || listen(listener_, 4) != 0) {
        Close(&listener_);
        return false;
    }
    stop_ = false;
    acceptThread_ = std::thread(&LabellerSim::AcceptLoop, this);
    return true;
}

// Closing both links under the lock makes the blocking recv calls in Serve and StatusReader
// return. The accept thread sees stop_ within one 50 ms select. The listener is closed only after
// that join, so select never waits on a closed socket. Stop can run twice, since the destructor
// calls it again.
void LabellerSim::Stop()
{
    stop_ = true;
    {
        std::lock_guard<std::mutex> lock(mu_);
        Close(&cmd_);
        CloseStatusLocked();
    }
    if (acceptThread_.joinable()) acceptThread_.join();
    Close(&listener_);
    for (std::thread &t : readers_)
        if (t.joinable()) t.join();
    readers_.clear();
}

// Names where AcceptLoop connects the status link. The values are read at each accept, so a change
// applies from the next command connection, and port 0 means no status link is made.
void LabellerSim::SetDriver(const std::string &address, uint16_t port)
{
    std::lock_guard<std::mutex> lock(mu_);
    driverAddress_ = address;
    driverPort_ = port;
}

void LabellerSim::SetStatusFrom(const std::string &address)
{
    std::lock_guard<std::mutex> lock(mu_);
    statusFrom_ = address;
}

// When this is off, an accepted command link gets no status link.
void LabellerSim::SetLinksStatus(bool on)
{
    std::lock_guard<std::mutex> lock(mu_);
    linksStatus_ = on;
}

// A lasting payload for every reply to this code until it is replaced. A queued payload takes its
// place for one reply at a time.
void LabellerSim::SetReplyPayload(const std::string &requestCode, const std::string &payload)
{
    std::lock_guard<std::mutex> lock(mu_);
    payloads_[requestCode] = payload;
}

// A one-shot fault: Reply erases it when the next request with this code arrives.
void LabellerSim::Script(const std::string &requestCode, Fault fault, int delayMs)
{
    std::lock_guard<std::mutex> lock(mu_);
    faults_[requestCode] = {fault, delayMs};
}

// A one-shot list. The next request with this code is answered with one frame per payload, all
// sent back to back.
void LabellerSim::SetReplies(const std::string &requestCode, const std::vector<std::string> &payloads)
{
    std::lock_guard<std::mutex> lock(mu_);
    sequences_[requestCode] = payloads;
}

// Appends to the code's queue. Each request takes the front payload, and once the queue is empty
// the SetReplyPayload payload, if any, is used again.
void LabellerSim::QueueReplyPayloads(const std::string &requestCode, const std::vector<std::string> &payloads)
{
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> &queue = queued_[requestCode];
    queue.insert(queue.end(), payloads.begin(), payloads.end());
}

// A one-shot reply sent exactly as given. It is cut at the given offsets with gapMs between the
// pieces, and can close the command link afterwards.
void LabellerSim::SetRawReply(const std::string &requestCode, const std::string &bytes,
                              const std::vector<size_t> &cuts, int gapMs, bool thenClose)
{
    std::lock_guard<std::mutex> lock(mu_);
    raw_[requestCode] = RawReplySt{bytes, cuts, gapMs, thenClose};
}

// Restarts the image numbering, so files are named again from sim<index>_0.pbm.
void LabellerSim::SetImageFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(mu_);
    imageFolder_ = folder;
    images_ = 0;
}

// The request's rows as a P4 image of the rectangle it names; a whole
// label's rows are as wide as they came when that differs from x2 + 1.
void LabellerSim::WriteImage(const SimRecord &r)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (imageFolder_.empty()) return;
        // The name is taken and the counter advanced under the lock, while the file is written
        // outside it.
        path = imageFolder_ + "\\sim" + std::to_string(index_) + "_" + std::to_string(images_++) + ".pbm";
    }
    BitmapRequestSt b;
    if (!ParseBitmapRequest(r.Payload(), &b)) return;
    const long height = b.y2 - b.y1 + 1;
    // For example, x1 0 and x2 63 give a width of 64 and expect 8-byte rows. If the rows came 10
    // bytes wide, the width becomes 80 so that P4's padding still lines up.
    const long rowBytes = (long)b.rows.size() / height;
    long width = b.x2 - b.x1 + 1;
    if ((width + 7) / 8 != rowBytes) width = rowBytes * 8;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    fprintf(f, "P4\n%ld %ld\n", width, height);
    // P4 treats a set bit as black. The rows go out unchanged, which matches PrintHeld's inversion
    // to colour 0.
    fwrite(b.rows.data(), 1, (size_t)(rowBytes * height), f);
    fclose(f);
}

// Resets the print count. An empty folder makes both Hold and PrintHeld do nothing.
void LabellerSim::SetPrintFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(mu_);
    printFolder_ = folder;
    printed_ = 0;
}

int LabellerSim::Printed()
{
    std::lock_guard<std::mutex> lock(mu_);
    return printed_;
}

// A bitmap request over the held label: a whole label (mode 0) replaces
// it; a rectangle (mode 1, rows of (x2 - x1 + 8) / 8 bytes, pixel x1 the
// top bit) is laid over it, cut to its size.
void LabellerSim::Hold(const SimRecord &r)
{
    BitmapRequestSt b;
    // Requests with x2 below x1 are dropped here, because both branches below need x2 of at least
    // x1.
    if (!ParseBitmapRequest(r.Payload(), &b) || b.x2 < b.x1) return;
    const long rows = b.y2 - b.y1 + 1;
    std::lock_guard<std::mutex> lock(mu_);
    if (printFolder_.empty()) return;
    if (b.mode == '0') {
        // A whole label takes its width from x2 alone, so 63 gives 64 dots and a stride of 8
        // bytes.
        heldWidth_ = b.x2 + 1;
        heldHeight_ = rows;
        heldStride_ = (heldWidth_ + 7) / 8;
        held_.assign((size_t)(heldStride_ * heldHeight_), 0);
        const long rowBytes = (long)b.rows.size() / rows;
        // Wider incoming rows are cut to the stride, and narrower ones leave the zeros from
        // assign. For example, 10-byte rows with a stride of 8 copy 8 bytes each.
        const size_t take = (size_t)(rowBytes < heldStride_ ? rowBytes : heldStride_);
        for (long y = 0; y < rows; y++)
            memcpy(&held_[(size_t)(y * heldStride_)], &b.rows[(size_t)(y * rowBytes)], take);
        return;
    }
    // For example, x1 3 and x2 10 cover 8 dots, and (7 + 8) / 8 gives 1 byte per row.
    const long rowBytes = (b.x2 - b.x1 + 8) / 8;
    // A rectangle whose rows are shorter than it names is ignored completely.
    if ((long)b.rows.size() < rowBytes * rows) return;
    // Rows and dots that fall outside the held label are skipped.
    for (long y = b.y1; y <= b.y2 && y < heldHeight_; y++) {
        const uint8_t *from = (const uint8_t *)&b.rows[(size_t)((y - b.y1) * rowBytes)];
        uint8_t *to = &held_[(size_t)(y * heldStride_)];
        for (long x = b.x1; x <= b.x2 && x < heldWidth_; x++) {
            const long k = x - b.x1;
            const uint8_t mask = (uint8_t)(0x80 >> (x % 8));
            // The source bit k is counted from the top bit of its own row, and the target bit is x
            // % 8 of the held row. With x1 3 and x 5, bit 0x20 of from[0] sets or clears 0x04 of
            // to[0].
            if ((from[k / 8] >> (7 - k % 8)) & 1) to[x / 8] |= mask;
            else to[x / 8] &= (uint8_t)~mask;
        }
    }
}

// The held label as a 1-bit BMP file (colour 0 black), then the report.
void LabellerSim::PrintHeld()
{
    std::string path;
    std::vector<BYTE> file;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (printFolder_.empty() || held_.empty()) return;
        path = printFolder_ + "\\label" + std::to_string(index_) + "_" + std::to_string(++printed_) + ".bmp";
        // BMP rows are padded to 4 bytes: a width of 64 gives 8 bytes per row and a width of 70
        // gives 12.
        const DWORD stride = (DWORD)(heldWidth_ + 31) / 32 * 4;
        // The padding past the held stride stays 0xFF.
        file.assign(kMonoBmpHeaderBytes + stride * heldHeight_, 0xFF);
        WriteMonoBmpHeaders(file.data(), heldWidth_, heldHeight_, stride, 0);
        for (long y = 0; y < heldHeight_; y++) {
            // BMP stores its rows bottom up, so held row y goes to file row heldHeight_ - 1 - y.
            BYTE *row = &file[kMonoBmpHeaderBytes + stride * (DWORD)(heldHeight_ - 1 - y)];
            // Inverting makes a set held bit colour index 0.
            for (long x = 0; x < heldStride_; x++) row[x] = (BYTE)~held_[(size_t)(y * heldStride_ + x)];
        }
    }
    // The file is written and the report sent after the lock is released, because SendStatus takes
    // mu_ itself and std::mutex cannot be locked twice by one thread. The report goes out even
    // when the file cannot be opened.
    FILE *f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
    }
    SendStatus(LabellerFrame(index_, "2029", "0000000"));
}

// The caller must hold mu_.
void LabellerSim::CloseStatusLocked() { Close(&status_); }

void LabellerSim::AcceptLoop()
{
    // There is one command connection at a time: Serve blocks until its link ends, and only then
    // does the loop accept again. The 50 ms select lets stop_ end the loop.
    while (!stop_) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(listener_, &r);
        timeval tv = {0, 50000};
        if (select(0, &r, nullptr, nullptr, &tv) <= 0) continue;
        SOCKET cmd = accept(listener_, nullptr, nullptr);
        if (cmd == INVALID_SOCKET) continue;
        std::string from, driver;
        uint16_t port;
        bool links;
        {
            // cmd_ is published so that Stop and DropCommand can close the link. The status
            // settings are copied so that they hold for this whole connection.
            std::lock_guard<std::mutex> lock(mu_);
            cmd_ = cmd;
            connections_++;
            from = statusFrom_;
            driver = driverAddress_;
            port = driverPort_;
            links = linksStatus_;
        }
        cv_.notify_all();
        // The labeller links its status connection once its command link is up.
        if (links && port) {
            // The local end is bound to the statusFrom address on a system-picked port, so the
            // driver sees the link coming from that address.
            SOCKET st = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            // A small window: a labeller that stops reading is soon full.
            int window = kStatusWindow;
            setsockopt(st, SOL_SOCKET, SO_RCVBUF, (const char *)&window, sizeof window);
            sockaddr_in local = Address(from, 0), to = Address(driver, port);
            if (bind(st, (sockaddr *)&local, sizeof local) == 0 && connect(st, (sockaddr *)&to, sizeof to) == 0) {
                std::lock_guard<std::mutex> lock(mu_);
                status_ = st;
                // Each status link gets its own reader thread. The threads are kept until Stop
                // joins them.
                readers_.emplace_back(&LabellerSim::StatusReader, this, st);
            } else {
                // When binding or connecting fails there is no status link, but the command link
                // is still served.
                closesocket(st);
            }
            cv_.notify_all();
        }
        Serve(cmd);
        std::lock_guard<std::mutex> lock(mu_);
        // Only the link this loop accepted is closed here. A drop may already have set cmd_ to
        // INVALID_SOCKET.
        if (cmd_ == cmd) Close(&cmd_);
        cv_.notify_all();
    }
}

// Cuts what the driver sends into frames by their length field; a frame
// whose length covers raw continuation blocks is taken whole.
void LabellerSim::Serve(SOCKET cmd)
{
    std::string pending;
    // One recv can carry several frames or part of one, so the bytes are gathered in pending.
    char block[65536];
    DWORD started = 0;
    while (!stop_) {
        int n = recv(cmd, block, sizeof block, 0);
        if (n <= 0) return;
        // started records when the first bytes of a frame arrived. After each frame it restarts at
        // that moment for whatever follows.
        if (pending.empty()) started = GetTickCount();
        pending.append(block, (size_t)n);
        while (pending.size() >= 12) {
            // The length at offsets 2 to 7 counts the code and payload, so "01000009" means a
            // 17-byte frame. A frame that is still incomplete waits for the next recv.
            size_t length = strtoul(pending.substr(2, 6).c_str(), nullptr, 10);
            if (pending.size() < 8 + length) break;
            SimRecord r{GetTickCount(), pending.substr(0, 8 + length), started};
            started = GetTickCount();
            pending.erase(0, 8 + length);
            // A bitmap request is saved as an image and laid over the held label before it is
            // recorded.
            if (r.Code() == "0021") {
                WriteImage(r);
                Hold(r);
            }
            {
                std::lock_guard<std::mutex> lock(mu_);
                requests_.push_back(r);
            }
            cv_.notify_all();
            // If Reply fails or drops the link, serving ends and AcceptLoop closes the link.
            if (!Reply(cmd, r)) return;
            // A "0025" request whose payload starts with '1' prints the held label, but only after
            // its reply has been sent.
            if (r.Code() == "0025" && r.Payload().compare(0, 1, "1") == 0) PrintHeld();
        }
    }
}

bool LabellerSim::Reply(SOCKET cmd, const SimRecord &request)
{
    const std::string code = request.Code();
    int size = LabellerReplySize(code);
    Fault fault = kAnswer;
    int delay = 0;
    std::string payload;
    std::vector<std::string> sequence;
    RawReplySt raw{};
    bool hasRaw = false;
    {
        // Every one-shot setting for the code is consumed here, even for codes that get no reply.
        std::lock_guard<std::mutex> lock(mu_);
        auto w = raw_.find(code);
        if (w != raw_.end()) {
            raw = w->second;
            hasRaw = true;
            raw_.erase(w);
        }
        auto f = faults_.find(code);
        if (f != faults_.end()) {
            fault = f->second.first;
            delay = f->second.second;
            faults_.erase(f);
        }
        auto p = payloads_.find(code);
        if (p != payloads_.end()) payload = p->second;
        auto queued = queued_.find(code);
        if (queued != queued_.end() && !queued->second.empty()) {
            payload = queued->second.front();
            queued->second.erase(queued->second.begin());
        }
        auto q = sequences_.find(code);
        if (q != sequences_.end()) {
            sequence = q->second;
            sequences_.erase(q);
        }
    }
    if (size == 0 || code == "0019") return true;
    // A raw reply takes precedence over a sequence and over any fault. Cuts that do not move
    // forward or that fall outside the bytes are skipped.
    if (hasRaw) {
        size_t from = 0;
        for (size_t cut : raw.cuts) {
            if (cut <= from || cut >= raw.bytes.size()) continue;
            if (!SendAll(cmd, raw.bytes.substr(from, cut - from))) return false;
            from = cut;
            Sleep((DWORD)raw.gapMs);
        }
        if (from < raw.bytes.size() && !SendAll(cmd, raw.bytes.substr(from))) return false;
        // Closing the link and returning false makes Serve end this connection.
        if (!raw.thenClose) return true;
        std::lock_guard<std::mutex> lock(mu_);
        Close(&cmd_);
        return false;
    }
    if (!sequence.empty()) {
        std::string all;
        // The reply code replaces the first character with '1', so "0021" becomes "1021". Each
        // payload is padded with '0' or cut to size minus 12.
        for (std::string one : sequence) {
            one.resize((size_t)size - 12, '0');
            all += LabellerFrame(index_, "1" + code.substr(1), one);
        }
        return SendAll(cmd, all);
    }
    payload.resize((size_t)size - 12, '0');
    std::string replyCode = "1" + code.substr(1);
    // The garbled code for "0021" is "1921".
    if (fault == kGarble) replyCode = "19" + code.substr(2);
    std::string reply = LabellerFrame(index_, replyCode, payload);
    switch (fault) {
    // Sends no bytes and keeps the link open.
    case kSilent:
        return true;
    // Two extra bytes follow a complete frame.
    case kTooLong:
        reply += "\r\n";
        break;
    case kDropCommand: {
        std::lock_guard<std::mutex> lock(mu_);
        Close(&cmd_);
        return false;
    }
    // The status link is closed, but the reply is still sent.
    case kDropStatus: {
        std::lock_guard<std::mutex> lock(mu_);
        CloseStatusLocked();
        break;
    }
    case kDelay:
        Sleep((DWORD)delay);
        break;
    // Sends the reply in two halves, so a 12-byte reply goes out as 6 bytes, a pause of delayMs,
    // then 6 bytes.
    case kSplit: {
        size_t half = reply.size() / 2;
        if (!SendAll(cmd, reply.substr(0, half))) return false;
        Sleep((DWORD)delay);
        return SendAll(cmd, reply.substr(half));
    }
    default:
        break;
    }
    return SendAll(cmd, reply);
}

void LabellerSim::StatusReader(SOCKET st)
{
    std::string pending;
    char block[1024];
    for (;;) {
        bool reads;
        {
            std::lock_guard<std::mutex> lock(mu_);
            // stop_ forces a read even while reading is paused, so the recv on the closed socket
            // fails and the thread ends. While reading is paused, the driver's bytes collect in
            // the kStatusWindow-sized buffer.
            reads = readsStatus_ || stop_;
        }
        if (!reads) {
            Sleep(10);
            continue;
        }
        int n = recv(st, block, sizeof block, 0);
        if (n <= 0) break;
        pending.append(block, (size_t)n);
        // Acknowledgements are taken as fixed 12-byte records.
        while (pending.size() >= 12) {
            std::lock_guard<std::mutex> lock(mu_);
            acks_.push_back(SimRecord{GetTickCount(), pending.substr(0, 12)});
            pending.erase(0, 12);
        }
        cv_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Only the current link is closed. ResetStatus and DropStatus have already cleared status_ for
    // theirs.
    if (status_ == st) Close(&status_);
    cv_.notify_all();
}

bool LabellerSim::SendStatus(const std::string &bytes, const std::vector<size_t> &cuts, int gapMs)
{
    SOCKET st;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The socket is copied under the lock and used outside it, so a blocking send never holds
        // mu_. A concurrent close makes the send fail, and false is returned.
        st = status_;
    }
    if (st == INVALID_SOCKET) return false;
    size_t from = 0;
    for (size_t cut : cuts) {
        // cuts must rise and stay within bytes.
        if (!SendAll(st, bytes.substr(from, cut - from))) return false;
        from = cut;
        Sleep((DWORD)gapMs);
    }
    return SendAll(st, bytes.substr(from));
}

void LabellerSim::DropCommand()
{
    std::lock_guard<std::mutex> lock(mu_);
    Close(&cmd_);
}

void LabellerSim::DropStatus()
{
    std::lock_guard<std::mutex> lock(mu_);
    CloseStatusLocked();
}

// Sends only a FIN, so the driver sees the end of the stream while the socket and its reader stay
// open.
void LabellerSim::EndStatus()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (status_ != INVALID_SOCKET) shutdown(status_, SD_SEND);
}

void LabellerSim::ResetStatus()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (status_ == INVALID_SOCKET) return;
    // A zero linger makes closesocket abort the link with a reset instead of a graceful close. The
    // reader's recv then fails.
    const linger now = {1, 0};
    setsockopt(status_, SOL_SOCKET, SO_LINGER, (const char *)&now, sizeof now);
    closesocket(status_);
    status_ = INVALID_SOCKET;
    cv_.notify_all();
}

// Pausing the reader lets the small receive window fill, so the driver's sends back up.
void LabellerSim::SetReadsStatus(bool on)
{
    std::lock_guard<std::mutex> lock(mu_);
    readsStatus_ = on;
}

// Returns a copy, so callers can read it while the threads keep appending.
std::vector<SimRecord> LabellerSim::Requests()
{
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
}

std::vector<std::string> LabellerSim::RequestCodes()
{
    std::vector<std::string> codes;
    for (const SimRecord &r : Requests()) codes.push_back(r.Code());
    return codes;
}

std::vector<SimRecord> LabellerSim::Acks()
{
    std::lock_guard<std::mutex> lock(mu_);
    return acks_;
}

// connections_ is not reset here.
void LabellerSim::ClearRecords()
{
    std::lock_guard<std::mutex> lock(mu_);
    requests_.clear();
    acks_.clear();
}

// The predicate is checked under mu_ and woken by the notify calls in Serve and StatusReader. The
// wait returns false on timeout.
bool LabellerSim::WaitRequests(size_t count, DWORD ms)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return requests_.size() >= count; });
}

bool LabellerSim::WaitAcks(size_t count, DWORD ms)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return acks_.size() >= count; });
}

bool LabellerSim::WaitStatusLinked(DWORD ms)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return status_ != INVALID_SOCKET; });
}

bool LabellerSim::WaitStatusClosed(DWORD ms)
{
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return status_ == INVALID_SOCKET; });
}

// Incremented on every accept and never cleared by ClearRecords.
int LabellerSim::CommandConnections()
{
    std::lock_guard<std::mutex> lock(mu_);
    return connections_;
}
