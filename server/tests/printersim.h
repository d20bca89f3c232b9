// A simulated TQ printer: the client side of the printer protocol in both
// frame versions, connecting from a chosen 127.0.0.x address so that the
// server matches it to a slot. Every wait is bounded.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <string>
#include <vector>

struct SimFrame {
    int version = 0;         // 1 or 2
    bool sound = false;      // length and BCC check out
    std::string raw;         // the frame as received
    // V1
    std::string word;        // two letters (V2: from a word frame, "OK" for data)
    std::string machine;     // three characters
    // V2
    char packetType = 0;
    unsigned counter = 0;    // data segments
    std::string data;        // data bytes (V1 data, V2 after the word or counter)
};

class PrinterSim {
public:
    PrinterSim() = default;
    ~PrinterSim() { Close(); }
    PrinterSim(const PrinterSim &) = delete;
    PrinterSim &operator=(const PrinterSim &) = delete;

    // Connects from `from` (e.g. "127.0.0.10") to 127.0.0.1:port.
    bool Connect(const char *from, unsigned short port, DWORD timeoutMs = 5000);
    void Close();
    bool connected() const { return sock_ != INVALID_SOCKET; }
    // Microseconds from the start of Connect to the first frame read, 0
    // before any frame arrived.
    double firstReplyMicros() const { return firstReply_; }

    bool SendRaw(const std::string &bytes);
    // Sends in pieces of `piece` bytes with a pause between them.
    bool SendSplit(const std::string &bytes, size_t piece, DWORD pauseMs);

    // Frames as the printer builds them.
    static std::string V1(const std::string &word, const std::string &machine, const std::string &data);
    static std::string V2Word(const std::string &word, const std::string &data = "");
    static std::string V2Data(unsigned counter, const std::string &data);
    // A request payload: version, kind, TQ number, the letter (or "STAT"),
    // the list kind, and the name.
    static std::string V2Request(const std::string &version, char kind, int tqNumber,
                                 const std::string &letter, const std::string &listKind,
                                 const std::string &name);
    static std::string V2RequestFrame(const std::string &payload);

    // Reads one frame of the given version; false on time-out or close.
    bool Read(int version, SimFrame *frame, DWORD timeoutMs = 5000);
    // Reads one frame of either version, told apart by its second byte (a
    // V2 packet type '0' to '2', or the first letter of a V1 word).
    bool ReadAny(SimFrame *frame, DWORD timeoutMs = 5000);
    // True when the server closes the connection within the time.
    bool WaitClosed(DWORD timeoutMs = 5000);

    // Whole flows. The machine field is kind + TQ number ("C03").
    // A PP frame on the way (the settings block of a TQ5 format) is taken
    // into *pp when given, and answered OK like a segment.
    bool DownloadV1(const std::string &word, const std::string &machine, const std::string &name,
                    std::string *content, std::string *error = nullptr, std::string *pp = nullptr);
    bool DownloadV2(char kind, int tqNumber, const std::string &name, std::string *content,
                    std::string *error = nullptr, bool switchProtocol = true);
    // Uploads: the request, the content in segments (247 bytes in V1, 1016
    // in V2), a PP frame when pp is not empty (V1), then ED. *final gets the
    // server's last frame (an OK or an EX, in either version).
    bool UploadV1(const std::string &word, const std::string &machine, const std::string &name,
                  const std::string &content, SimFrame *final, std::string *error = nullptr,
                  const std::string &pp = "");
    bool UploadV2(char kind, int tqNumber, const std::string &name, const std::string &content,
                  SimFrame *final, std::string *error = nullptr, bool switchProtocol = true);
    // Listings: the list bytes as the server sends them.
    bool ListV1(const std::string &word, const std::string &machine, const std::string &name,
                std::string *list, std::string *error = nullptr);
    // V2: also the 32-byte list payload, and the data segments one by one.
    bool ListV2(char kind, int tqNumber, const std::string &listKind, const std::string &name,
                std::string *list, std::string *payload, std::vector<std::string> *segments,
                std::string *error = nullptr, bool switchProtocol = true);

private:
    bool Fill(size_t need, DWORD deadline);
    // One receive before the deadline, kept in rx_: the bytes received, 0
    // when the server closed the connection, -1 on time-out or error.
    int ReceiveSome(DWORD deadline);
    // The version exchange "CP 02" that opens a version-2 flow, answered OK.
    bool SwitchToV2(const char *machine, std::string *error);

    SOCKET sock_ = INVALID_SOCKET;
    std::string rx_;
    LARGE_INTEGER connectStart_ = {};
    double firstReply_ = 0;
};

// Text of a frame for failure messages.
std::string DescribeFrame(const SimFrame &f);
// A port for the server to listen on, free on the address given at the
// moment, of the server's tests' own window (testports.h), as is the port
// after it, to which pushes go (PORT_NUM + 1).
unsigned short FreeServerPort(const char *address);
// FreeServerPort on 127.0.0.1.
unsigned short FreeLoopbackPort();
