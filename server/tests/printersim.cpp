/*
 * Client side of the printer protocol for the server's tests: it builds V1 and V2 frames, sends
 * them over one TCP connection made from a chosen local address, and parses what comes back.
 * Received bytes collect in rx_ through ReceiveSome and Fill, and Read cuts exactly one frame off
 * its front, so any bytes of a later frame stay buffered for the next read. The flow methods
 * (downloads, uploads, listings) chain SendRaw and Read in the order the server's sessions expect,
 * and each stops at the first unexpected frame with a short reason in *error. Every wait runs
 * against a tick-count deadline, and the time of the first reply is measured once per connection.
 */
#include "printersim.h"
#include "testports.h"
#include <stdio.h>

// XOR of the bytes in [from, to). Frames take their BCC over everything after the STX up to and
// including the ETX, so the same sum over a whole received frame, BCC included, is 0 when it is
// intact.
static unsigned char Xor(const std::string &s, size_t from, size_t to)
{
    unsigned char x = 0;
    for (size_t i = from; i < to; i++) x ^= (unsigned char)s[i];
    return x;
}

bool PrinterSim::Connect(const char *from, unsigned short port, DWORD timeoutMs)
{
    // Reusing an object drops the old socket and any buffered bytes; the timer restarts so
    // firstReplyMicros measures this connection.
    Close();
    QueryPerformanceCounter(&connectStart_);
    firstReply_ = 0;
    sock_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (sock_ == INVALID_SOCKET) return false;
    BOOL one = TRUE;
    setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, (const char *)&one, sizeof one);
    // The port stays 0, so the system picks a free port on the chosen source address; the address
    // alone is what the server matches to a slot.
    SOCKADDR_IN local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr(from);
    if (bind(sock_, (SOCKADDR *)&local, sizeof local) != 0) {
        Close();
        return false;
    }
    // Non-blocking only for the connect, so that select can bound it by timeoutMs; WSAEWOULDBLOCK
    // is the normal answer of a connect still under way.
    u_long nb = 1;
    ioctlsocket(sock_, FIONBIO, &nb);
    SOCKADDR_IN to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    if (connect(sock_, (SOCKADDR *)&to, sizeof to) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        Close();
        return false;
    }
    fd_set w, e;
    FD_ZERO(&w);
    FD_ZERO(&e);
    FD_SET(sock_, &w);
    FD_SET(sock_, &e);
    timeval tv = {(long)(timeoutMs / 1000), (long)(timeoutMs % 1000) * 1000};
    // On Windows the first argument of select is ignored. A connect that fails shows up in the
    // exception set, and a time-out returns 0; either way the connection is given up.
    if (select(0, nullptr, &w, &e, &tv) != 1 || !FD_ISSET(sock_, &w)) {
        Close();
        return false;
    }
    // Back to blocking for the rest of the flows, which rely on send and on select before each
    // recv.
    nb = 0;
    ioctlsocket(sock_, FIONBIO, &nb);
    // A server that stops reading must not hold a test in send() for ever.
    DWORD sendLimit = 5000;
    setsockopt(sock_, SOL_SOCKET, SO_SNDTIMEO, (const char *)&sendLimit, sizeof sendLimit);
    return true;
}

void PrinterSim::Close()
{
    if (sock_ != INVALID_SOCKET) closesocket(sock_);
    sock_ = INVALID_SOCKET;
    rx_.clear();
}

bool PrinterSim::SendRaw(const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        int r = send(sock_, bytes.data() + sent, (int)(bytes.size() - sent), 0);
        if (r <= 0) return false;
        sent += (size_t)r;
    }
    return true;
}

bool PrinterSim::SendSplit(const std::string &bytes, size_t piece, DWORD pauseMs)
{
    // The last piece may be shorter; there is no pause after it. For 10 bytes in pieces of 4 this
    // sends 4, 4 and 2 with two pauses.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        if (!SendRaw(bytes.substr(at, piece))) return false;
        if (at + piece < bytes.size()) Sleep(pauseMs);
    }
    return true;
}

// V1 frame: STX, two-letter word, three-character machine field, one length byte (the low eight
// bits of the data size), data, ETX, BCC. Its total length is data size + 9, which is what Read
// expects.
std::string PrinterSim::V1(const std::string &word, const std::string &machine, const std::string &data)
{
    std::string f;
    f += '\x02';
    f += word.substr(0, 2);
    f += machine.substr(0, 3);
    f += (char)(unsigned char)data.size();
    f += data;
    f += '\x03';
    f += (char)Xor(f, 1, f.size());
    return f;
}

// V2 frame: STX, packet type, a little-endian 16-bit payload length, payload, ETX, BCC, so payload
// size + 6 bytes in all. A payload of 300 bytes gives length bytes 0x2C and 0x01.
static std::string V2Frame(char type, const std::string &payload)
{
    std::string f;
    f += '\x02';
    f += type;
    f += (char)(payload.size() & 0xFF);
    f += (char)((payload.size() >> 8) & 0xFF);
    f += payload;
    f += '\x03';
    f += (char)Xor(f, 1, f.size());
    return f;
}

std::string PrinterSim::V2Word(const std::string &word, const std::string &data)
{
    return V2Frame('1', word.substr(0, 2) + data);
}

// Data packet: the payload starts with the counter as 16 little-endian bits, so counters wrap at
// 65536.
std::string PrinterSim::V2Data(unsigned counter, const std::string &data)
{
    std::string p;
    p += (char)(counter & 0xFF);
    p += (char)((counter >> 8) & 0xFF);
    return V2Frame('2', p + data);
}

// The 37-byte request block: version in bytes 0-1, kind in byte 2, TQ number as two decimal digits
// in bytes 7-8, the letter or "STAT" from byte 33. A one-letter request with a list kind has the
// list kind in bytes 34-36. The name follows the block as given, without padding.
std::string PrinterSim::V2Request(const std::string &version, char kind, int tqNumber,
                                  const std::string &letter, const std::string &listKind,
                                  const std::string &name)
{
    std::string p(37, '\0');
    p.replace(0, 2, version.substr(0, 2));
    p[2] = kind;
    char tq[4];
    // Only the last two decimal digits are kept: 3 gives "03", 123 gives "23".
    snprintf(tq, sizeof tq, "%02d", tqNumber % 100);
    p[7] = tq[0];
    p[8] = tq[1];
    p.replace(33, letter.size() > 4 ? 4 : letter.size(), letter.substr(0, 4));
    if (letter.size() == 1 && !listKind.empty()) p.replace(34, 3, listKind.substr(0, 3));
    return p + name;
}

std::string PrinterSim::V2RequestFrame(const std::string &payload)
{
    return V2Frame('0', payload);
}

unsigned short FreeServerPort(const char *address)
{
    // The window is shortened by its last port so that the returned port plus one, where pushes
    // go, still lies inside the tests' own window.
    const TestPortWindowSt allButLast = {kServerTestPorts.first, kServerTestPorts.count - 1};
    return FreeTestPort(allButLast, {address});
}

unsigned short FreeLoopbackPort()
{
    return FreeServerPort("127.0.0.1");
}

int PrinterSim::ReceiveSome(DWORD deadline)
{
    // The signed difference keeps the check right across the wrap of GetTickCount.
    DWORD now = GetTickCount();
    if ((LONG)(deadline - now) <= 0) return -1;
    DWORD left = deadline - now;
    fd_set r;
    FD_ZERO(&r);
    FD_SET(sock_, &r);
    timeval tv = {(long)(left / 1000), (long)(left % 1000) * 1000};
    if (select(0, &r, nullptr, nullptr, &tv) != 1) return -1;
    char buf[4096];
    int got = recv(sock_, buf, sizeof buf, 0);
    // A recv of 0 (orderly close) and an error both report 0, which callers treat as the end of
    // the connection.
    if (got <= 0) return 0;
    rx_.append(buf, (size_t)got);
    return got;
}

bool PrinterSim::Fill(size_t need, DWORD deadline)
{
    while (rx_.size() < need)
        if (ReceiveSome(deadline) <= 0) return false;
    return true;
}

bool PrinterSim::Read(int version, SimFrame *f, DWORD timeoutMs)
{
    *f = SimFrame();
    if (sock_ == INVALID_SOCKET) return false;
    // One deadline for both Fill calls, so timeoutMs bounds the whole frame and not each part.
    DWORD deadline = GetTickCount() + timeoutMs;
    // The header holds the length: V2 has it in bytes 2-3, V1 in byte 6. A V1 frame with 5 data
    // bytes is 14 bytes long, a V2 frame with a 10-byte payload is 16.
    size_t head = version == 2 ? 4 : 7;
    if (!Fill(head, deadline)) return false;
    size_t len = version == 2
                     ? (size_t)((unsigned char)rx_[2] | ((unsigned char)rx_[3] << 8)) + 6
                     : (size_t)(unsigned char)rx_[6] + 9;
    if (!Fill(len, deadline)) return false;
    f->raw = rx_.substr(0, len);
    rx_.erase(0, len);
    f->version = version;
    const std::string &r = f->raw;
    // A frame that fails the check is still returned, with sound false, so that callers can
    // describe it in their failure text.
    f->sound = r[0] == '\x02' && r[len - 2] == '\x03' && Xor(r, 1, len) == 0;
    if (version == 1) {
        f->word = r.substr(1, 2);
        f->machine = r.substr(3, 3);
        f->data = r.substr(7, len - 9);
    } else {
        f->packetType = r[1];
        std::string payload = r.substr(4, len - 6);
        // A data packet carries no word; it is reported as "OK" with its counter, so callers can
        // test the word alike for both packet types. A payload shorter than two bytes leaves the
        // word and data empty.
        if (f->packetType == '2' && payload.size() >= 2) {
            f->word = "OK";
            f->counter = (unsigned char)payload[0] | ((unsigned char)payload[1] << 8);
            f->data = payload.substr(2);
        } else if (payload.size() >= 2) {
            f->word = payload.substr(0, 2);
            f->data = payload.substr(2);
        }
    }
    // Measured only for the first frame after Connect; later frames leave the value alone.
    if (firstReply_ == 0) {
        LARGE_INTEGER now, freq;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&freq);
        firstReply_ = (double)(now.QuadPart - connectStart_.QuadPart) * 1e6 / (double)freq.QuadPart;
    }
    return true;
}

bool PrinterSim::ReadAny(SimFrame *f, DWORD timeoutMs)
{
    *f = SimFrame();
    if (sock_ == INVALID_SOCKET) return false;
    DWORD deadline = GetTickCount() + timeoutMs;
    // Two bytes are enough to tell the versions apart; Read then takes them from rx_ with a fresh
    // deadline of the same length.
    if (!Fill(2, deadline)) return false;
    char second = rx_[1];
    return Read(second >= '0' && second <= '2' ? 2 : 1, f, timeoutMs);
}

bool PrinterSim::WaitClosed(DWORD timeoutMs)
{
    if (sock_ == INVALID_SOCKET) return true;
    DWORD deadline = GetTickCount() + timeoutMs;
    for (;;) {
        // Bytes that still arrive are buffered and ignored; only the close ends the wait with
        // true.
        int got = ReceiveSome(deadline);
        if (got < 0) return false;
        if (got == 0) return true;
    }
}

static bool Fail(std::string *error, const std::string &text)
{
    if (error) *error = text;
    return false;
}

bool PrinterSim::DownloadV1(const std::string &word, const std::string &machine,
                            const std::string &name, std::string *content, std::string *error,
                            std::string *pp)
{
    content->clear();
    if (pp) pp->clear();
    if (!SendRaw(V1(word, machine, name))) return Fail(error, "send request");
    // The segment count bounds the loop; a PP frame counts as a segment too.
    for (int segments = 0; segments < 100000; segments++) {
        SimFrame f;
        if (!Read(1, &f)) return Fail(error, "no reply after " + std::to_string(segments));
        if (!f.sound) return Fail(error, "unsound frame " + DescribeFrame(f));
        if (f.machine != machine) return Fail(error, "machine field " + f.machine);
        if (f.word == "ED") return true;
        // Without pp a PP frame falls through to the check for OK and ends the download as a
        // failure.
        if (f.word == "PP" && pp) {
            pp->append(f.data);
            if (!SendRaw(V1("OK", machine, ""))) return Fail(error, "send OK");
            continue;
        }
        if (f.word != "OK") return Fail(error, "reply " + DescribeFrame(f));
        // An OK with no data would not advance the transfer, so it is taken as a failure instead
        // of a segment.
        if (f.data.empty()) return Fail(error, "OK without data");
        content->append(f.data);
        if (!SendRaw(V1("OK", machine, ""))) return Fail(error, "send OK");
    }
    return Fail(error, "too many segments");
}

bool PrinterSim::SwitchToV2(const char *machine, std::string *error)
{
    if (!SendRaw(V1("CP", machine, "02"))) return Fail(error, "send CP");
    SimFrame f;
    if (!Read(1, &f)) return Fail(error, "no reply to CP");
    if (!f.sound || f.word != "OK") return Fail(error, "CP reply " + DescribeFrame(f));
    return true;
}

bool PrinterSim::DownloadV2(char kind, int tqNumber, const std::string &name, std::string *content,
                            std::string *error, bool switchProtocol)
{
    content->clear();
    char machine[4];
    // The machine field of V1 frames: kind and two-digit TQ number, 'C' with 3 giving "C03".
    snprintf(machine, sizeof machine, "%c%02d", kind, tqNumber % 100);
    if (switchProtocol && !SwitchToV2(machine, error)) return false;
    if (!SendRaw(V2RequestFrame(V2Request("02", kind, tqNumber, "D", "", name))))
        return Fail(error, "send request");
    SimFrame f;
    if (!Read(2, &f)) return Fail(error, "no reply to the request");
    // The request reply carries 262 data bytes; bytes 256-259 hold the file size and 260-261 the
    // segment count, both little-endian. Each OK sent afterwards asks for the next segment or for
    // ED.
    if (!f.sound || f.packetType != '1' || f.word != "OK" || f.data.size() != 262)
        return Fail(error, "request reply " + DescribeFrame(f));
    const std::string &d = f.data;
    unsigned long size = (unsigned char)d[256] | ((unsigned char)d[257] << 8) |
                         ((unsigned long)(unsigned char)d[258] << 16) |
                         ((unsigned long)(unsigned char)d[259] << 24);
    unsigned segments = (unsigned char)d[260] | ((unsigned char)d[261] << 8);
    for (unsigned counter = 0;; counter++) {
        if (!SendRaw(V2Word("OK"))) return Fail(error, "send OK");
        if (!Read(2, &f)) return Fail(error, "no segment " + std::to_string(counter));
        if (!f.sound) return Fail(error, "unsound frame " + DescribeFrame(f));
        if (f.packetType == '1' && f.word == "ED") break;
        // The counter is checked modulo 65536, like the 16-bit field it came from; the bound of
        // 70000 is past the wrap, so a file of more than 65536 segments can still be read.
        if (f.packetType != '2' || f.counter != (counter & 0xFFFF))
            return Fail(error, "segment " + std::to_string(counter) + " " + DescribeFrame(f));
        content->append(f.data);
        if (counter > 70000) return Fail(error, "too many segments");
    }
    if (content->size() != size) return Fail(error, "size announced " + std::to_string(size));
    // The announced count must be the size rounded up to whole segments of 1016 bytes: 2032 bytes
    // give 2, 2033 give 3, an empty file 0.
    if ((content->size() + 1015) / 1016 != segments)
        return Fail(error, "segments announced " + std::to_string(segments));
    return true;
}

bool PrinterSim::UploadV1(const std::string &word, const std::string &machine,
                          const std::string &name, const std::string &content, SimFrame *final,
                          std::string *error, const std::string &pp)
{
    *final = SimFrame();
    if (!SendRaw(V1(word, machine, name))) return Fail(error, "send request");
    SimFrame f;
    if (!Read(1, &f)) return Fail(error, "no reply to the request");
    if (!f.sound || f.word != "OK") return Fail(error, "request reply " + DescribeFrame(f));
    // 247-byte segments, each answered OK before the next is sent; empty content sends no data
    // frames at all and goes straight to ED.
    for (size_t at = 0; at < content.size(); at += 247) {
        if (!SendRaw(V1("OK", machine, content.substr(at, 247)))) return Fail(error, "send data");
        if (!Read(1, &f)) return Fail(error, "no reply to data at " + std::to_string(at));
        if (!f.sound || f.word != "OK") return Fail(error, "data reply " + DescribeFrame(f));
    }
    if (!pp.empty()) {
        if (!SendRaw(V1("PP", machine, pp))) return Fail(error, "send PP");
        if (!Read(1, &f)) return Fail(error, "no reply to PP");
        if (!f.sound || f.word != "OK") return Fail(error, "PP reply " + DescribeFrame(f));
    }
    if (!SendRaw(V1("ED", machine, ""))) return Fail(error, "send ED");
    // The last answer may come in either version, so its version is told apart by its bytes.
    if (!ReadAny(final, 10000)) return Fail(error, "no final reply");
    return true;
}

bool PrinterSim::UploadV2(char kind, int tqNumber, const std::string &name,
                          const std::string &content, SimFrame *final, std::string *error,
                          bool switchProtocol)
{
    *final = SimFrame();
    char machine[4];
    snprintf(machine, sizeof machine, "%c%02d", kind, tqNumber % 100);
    SimFrame f;
    if (switchProtocol && !SwitchToV2(machine, error)) return false;
    if (!SendRaw(V2RequestFrame(V2Request("02", kind, tqNumber, "U", "", name))))
        return Fail(error, "send request");
    if (!Read(2, &f)) return Fail(error, "no reply to the request");
    // Unlike the download, the request is accepted only by an OK that carries no data.
    if (!f.sound || f.packetType != '1' || f.word != "OK" || !f.data.empty())
        return Fail(error, "request reply " + DescribeFrame(f));
    unsigned counter = 0;
    // 1016-byte segments numbered from 0 upward, each answered before the next; the reply's word
    // is "OK" for a data packet as well, as Read sets it.
    for (size_t at = 0; at < content.size(); at += 1016, counter++) {
        if (!SendRaw(V2Data(counter, content.substr(at, 1016)))) return Fail(error, "send data");
        if (!Read(2, &f)) return Fail(error, "no reply to segment " + std::to_string(counter));
        if (!f.sound || f.word != "OK") return Fail(error, "data reply " + DescribeFrame(f));
    }
    if (!SendRaw(V2Word("ED"))) return Fail(error, "send ED");
    if (!ReadAny(final, 10000)) return Fail(error, "no final reply");
    return true;
}

bool PrinterSim::ListV1(const std::string &word, const std::string &machine, const std::string &name,
                        std::string *list, std::string *error)
{
    list->clear();
    if (!SendRaw(V1(word, machine, name))) return Fail(error, "send request");
    for (int segments = 0; segments < 10000; segments++) {
        SimFrame f;
        if (!Read(1, &f)) return Fail(error, "no reply after " + std::to_string(segments));
        if (!f.sound) return Fail(error, "unsound frame " + DescribeFrame(f));
        if (f.word == "ED") return true;
        if (f.word != "OK") return Fail(error, "reply " + DescribeFrame(f));
        list->append(f.data);
        if (!SendRaw(V1("OK", machine, ""))) return Fail(error, "send OK");
    }
    return Fail(error, "too many segments");
}

bool PrinterSim::ListV2(char kind, int tqNumber, const std::string &listKind, const std::string &name,
                        std::string *list, std::string *payload, std::vector<std::string> *segments,
                        std::string *error, bool switchProtocol)
{
    list->clear();
    segments->clear();
    char machine[4];
    snprintf(machine, sizeof machine, "%c%02d", kind, tqNumber % 100);
    SimFrame f;
    if (switchProtocol && !SwitchToV2(machine, error)) return false;
    if (!SendRaw(V2RequestFrame(V2Request("02", kind, tqNumber, "L", listKind, name))))
        return Fail(error, "send request");
    // ReadAny so that a V1 reply is read as such and then refused with its description, rather
    // than misread as V2.
    if (!ReadAny(&f)) return Fail(error, "no reply to the request");
    if (!f.sound || f.version != 2 || f.packetType != '1' || f.word != "OK")
        return Fail(error, "request reply " + DescribeFrame(f));
    *payload = f.data;
    for (unsigned counter = 0; counter < 10000; counter++) {
        if (!SendRaw(V2Word("OK"))) return Fail(error, "send OK");
        if (!Read(2, &f)) return Fail(error, "no segment " + std::to_string(counter));
        if (!f.sound) return Fail(error, "unsound frame " + DescribeFrame(f));
        if (f.packetType == '1' && f.word == "ED") return true;
        // With at most 10000 segments the counter cannot wrap, so it is compared directly.
        if (f.packetType != '2' || f.counter != counter)
            return Fail(error, "segment " + std::to_string(counter) + " " + DescribeFrame(f));
        segments->push_back(f.data);
        list->append(f.data);
    }
    return Fail(error, "too many segments");
}

std::string DescribeFrame(const SimFrame &f)
{
    std::string s = "V" + std::to_string(f.version) + (f.sound ? " sound" : " UNSOUND");
    if (f.version == 2) s += std::string(" type ") + (f.packetType ? f.packetType : '?');
    s += " word '" + f.word + "' data[" + std::to_string(f.data.size()) + "]";
    // Short data is shown in the text; longer data only by its size.
    if (f.data.size() <= 8) s += " '" + f.data + "'";
    return s;
}
