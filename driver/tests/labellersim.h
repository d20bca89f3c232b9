// A simulated LM-510 labeller on loopback for the driver's tests and any
// test program that drives labellers: it listens for the driver's command
// link on its own 127.0.0.x, answers each request with its reply of the
// right size, links its status connection back to the driver after the
// command link arrived, sends status frames, and records what it received
// with the time it arrived. Faults are scripted per request code.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <stdint.h>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A frame with the labeller index, length field and code: "II" "LLLLLL" code payload.
std::string LabellerFrame(int index, const std::string &code, const std::string &payload = std::string());
// Total size of the reply to a request code ("0010" -> 16), 0 for none.
int LabellerReplySize(const std::string &requestCode);
// A port free on every address given (TCP; none given: every address),
// outside the ranges from which the system picks the ports of outgoing
// connections; 0 when none was found.
uint16_t FreeLoopbackPort(const std::vector<std::string> &addresses);
// An IPv4 address as the driver's settings write it: four 3-digit groups
// ("127.0.0.11" -> "127000000011"); "" when it is no dotted address.
std::string LabellerAddressGroups(const std::string &dotted);
// The driver's [Print Condition] Tcpip value: the host's address, the
// labellers' command port, the driver's status port and the addresses of
// the four labellers.
std::string LabellerTcpipSetting(const std::string &host, uint16_t commandPort, uint16_t statusPort,
                                 const std::vector<std::string> &labellers);

struct SimRecord {
    DWORD ms;            // GetTickCount when its last byte arrived
    std::string bytes;   // the whole frame
    DWORD startMs = 0;   // when its first byte arrived
    std::string Code() const { return bytes.size() >= 12 ? bytes.substr(8, 4) : std::string(); }
    std::string Payload() const { return bytes.size() > 12 ? bytes.substr(12) : std::string(); }
};

class LabellerSim {
public:
    enum Fault {
        kAnswer,    // the reply in one send
        kSplit,     // the reply in two sends, delayMs apart
        kDelay,     // the reply after delayMs
        kGarble,    // a reply of another code ("1x" + xx -> "19xx"), same size
        kSilent,    // no reply
        kDropCommand,  // the command link closes instead of a reply
        kDropStatus,   // the status link closes, then the reply
        kTooLong,   // the reply followed by CR LF in the same send
    };

    LabellerSim(int index, const std::string &address);
    ~LabellerSim();
    LabellerSim(const LabellerSim &) = delete;
    LabellerSim &operator=(const LabellerSim &) = delete;

    // Listens on address:port for the driver's command links.
    bool Start(uint16_t port);
    void Stop();

    // The driver's listener, and the address its status link comes from
    // (default: its own).
    void SetDriver(const std::string &address, uint16_t port);
    void SetStatusFrom(const std::string &address);
    // Whether it links its status connection at all (default yes).
    void SetLinksStatus(bool on);

    // The reply payload of a request code (default: zeros of the reply's size;
    // cut or padded with '0' to fit).
    void SetReplyPayload(const std::string &requestCode, const std::string &payload);
    // The next requests of the code are answered one payload each, in the
    // order given; after them the payload set before.
    void QueueReplyPayloads(const std::string &requestCode, const std::vector<std::string> &payloads);
    // The next request of the code is answered with one reply per payload
    // given, in order (once).
    void SetReplies(const std::string &requestCode, const std::vector<std::string> &payloads);
    // The next request of the code is answered with exactly these bytes,
    // header and all (once): cut at the offsets given with gapMs between
    // the pieces, and the command link closed after them when thenClose.
    void SetRawReply(const std::string &requestCode, const std::string &bytes, const std::vector<size_t> &cuts = {},
                     int gapMs = 0, bool thenClose = false);
    // Each bitmap request received from now on is also written as a PBM
    // file (P4, a set bit black) folder\sim<index>_<n>.pbm, n from 0.
    void SetImageFolder(const std::string &folder);
    // From now on the labeller prints: it holds the label its bitmap
    // requests give it (a whole label, then rectangles over it), and each
    // print request of print type 1 (one label) prints what it holds,
    // written as a 1-bit BMP file folder\label<index>_<n>.bmp (n from 1),
    // then reports the label printed with a "2029" status frame. An empty
    // folder stops it.
    void SetPrintFolder(const std::string &folder);
    // The labels printed since SetPrintFolder.
    int Printed();
    // The next request of the code meets the fault (once).
    void Script(const std::string &requestCode, Fault fault, int delayMs = 0);

    // Sends bytes on the status link, cut at the offsets given with gapMs
    // between the pieces. False without a status link.
    bool SendStatus(const std::string &bytes, const std::vector<size_t> &cuts = {}, int gapMs = 0);
    void DropCommand();
    void DropStatus();
    // Ends its side of the status link (the driver reads what was sent,
    // then the end); acknowledgements are still read.
    void EndStatus();
    // Closes the status link with a reset (no lingering): what the driver
    // sends after it is answered with a reset too.
    void ResetStatus();
    // Whether it reads the driver's acknowledgements (default yes); a
    // labeller that stops reading has a small receive buffer, so that the
    // driver's sends back up soon.
    void SetReadsStatus(bool on);

    std::vector<SimRecord> Requests();
    std::vector<std::string> RequestCodes();
    // Bytes the driver sent on the status link, in 12-byte frames.
    std::vector<SimRecord> Acks();
    void ClearRecords();
    bool WaitRequests(size_t count, DWORD ms);
    bool WaitAcks(size_t count, DWORD ms);
    bool WaitStatusLinked(DWORD ms);
    bool WaitStatusClosed(DWORD ms);
    int CommandConnections();

    int index() const { return index_; }
    const std::string &address() const { return address_; }

private:
    void AcceptLoop();
    void Serve(SOCKET cmd);
    void StatusReader(SOCKET st);
    bool Reply(SOCKET cmd, const SimRecord &request);
    void CloseStatusLocked();

    int index_;
    std::string address_;
    std::string statusFrom_;
    std::string driverAddress_;
    uint16_t driverPort_ = 0;
    bool linksStatus_ = true;
    bool readsStatus_ = true;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET cmd_ = INVALID_SOCKET;
    SOCKET status_ = INVALID_SOCKET;
    volatile bool stop_ = false;
    std::thread acceptThread_;
    std::vector<std::thread> readers_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::map<std::string, std::string> payloads_;
    std::map<std::string, std::pair<Fault, int>> faults_;
    std::map<std::string, std::vector<std::string>> sequences_;
    std::map<std::string, std::vector<std::string>> queued_;
    struct RawReplySt {
        std::string bytes;
        std::vector<size_t> cuts;
        int gapMs;
        bool thenClose;
    };
    std::map<std::string, RawReplySt> raw_;
    std::string imageFolder_;
    int images_ = 0;
    void WriteImage(const SimRecord &r);
    // The label held for printing: rows top first, a set bit black.
    std::string printFolder_;
    int printed_ = 0;
    long heldWidth_ = 0, heldHeight_ = 0, heldStride_ = 0;
    std::vector<uint8_t> held_;
    void Hold(const SimRecord &r);
    void PrintHeld();
    std::vector<SimRecord> requests_;
    std::vector<SimRecord> acks_;
    int connections_ = 0;
};
