// The printer protocol server against a bare loop doing the same exchange
// on the same loopback stack, measured in one run.
//
// The bare loop is the leanest code that serves what the simulated printers
// ask: an accept loop that starts one thread per connection, the socket
// options the server's sessions end up with (send and receive time-outs),
// a receive buffer of the server's size, a file read in the segments it
// sends, the same frames, and the same graceful close. Both sides serve the
// same printer simulator, so the server's figures can only come close to
// the bare loop's, not beat them.
//
// Throughput: fifteen printers each download a 1 MB file at once (a D2
// download from the storage's COMMON folder) in V2 data segments of 1016
// bytes, each acknowledged by the printer.
//
// Connect to first reply: a printer connects, asks for protocol version 2,
// waits for the answer and ends the session with EX; alone (one printer
// after the other) and with all fifteen printers connecting at once.
//
// The whole measurement runs five times; the verdicts go by the median of
// the five runs' figures.
#include "net/tqserver.h"
#include "net/frames.h"
#include "net/session.h"
#include "threadlog.h"
#include "printersim.h"
#include "../benchutil.h"
#include <algorithm>
#include <atomic>
#include <stdio.h>
#include <string>
#include <thread>
#include <vector>

static const int kPrinters = SERVER_SLOT_MAX;
static const DWORD kBytes = 1 << 20;
static const int kRuns = 5;
static const int kLone = 20;        // lone connections a run, each side
static const int kBursts = 2;       // bursts of fifteen a run, each side

static std::string g_content;   // what every download must bring
static std::string g_storage;   // the storage folder, with a trailing backslash

static std::string Address(int slot)
{
    return "127.0.0." + std::to_string(10 + slot);
}

/* ---- the protocol server ---- */

struct ProtocolRun {
    double seconds = 0;
    int good = 0;
};

static ProtocolRun RunProtocol(unsigned short port)
{
    ProtocolRun run;
    PrinterSim printers[kPrinters];
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    double start = Now();
    for (int slot = 0; slot < kPrinters; slot++) {
        threads.emplace_back([&, slot] {
            PrinterSim &p = printers[slot];
            std::string got, error;
            if (!p.Connect(Address(slot).c_str(), port)) return;
            if (p.DownloadV2('1', slot + 1, "BENCH.BIN", &got, &error) && got == g_content) good++;
            else fprintf(stderr, "printer %d: %s\n", slot + 1, error.c_str());
            p.WaitClosed(5000);
        });
    }
    for (auto &t : threads) t.join();
    run.seconds = Now() - start;
    run.good = good;
    return run;
}

/* ---- connect to first reply ---- */

/* One printer's first exchange: connect from its slot's address, ask for
 * version 2, read the answer, end the session with EX and wait for the
 * close. Milliseconds, or -1. */
static double FirstReply(int slot, unsigned short port)
{
    PrinterSim p;
    if (!p.Connect(Address(slot).c_str(), port)) return -1;
    char machine[4];
    snprintf(machine, sizeof machine, "1%02d", slot + 1);
    p.SendRaw(PrinterSim::V1("CP", machine, "02"));
    SimFrame f;
    double ms = p.Read(1, &f) && f.word == "OK" ? p.firstReplyMicros() / 1000.0 : -1;
    p.SendRaw(PrinterSim::V2Word("EX"));
    p.WaitClosed(5000);
    return ms;
}

/* Lone printers one after the other, each waiting until the previous
 * session is over. */
static std::vector<double> LoneReplies(unsigned short port, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; i++) {
        double t = FirstReply(i % kPrinters, port);
        if (t >= 0) ms.push_back(t);
        Sleep(20);
    }
    return ms;
}

/* All fifteen printers connecting at once, a few times over. */
static std::vector<double> BurstReplies(unsigned short port, int bursts)
{
    std::vector<double> ms;
    for (int b = 0; b < bursts; b++) {
        double got[kPrinters];
        std::vector<std::thread> threads;
        for (int slot = 0; slot < kPrinters; slot++)
            threads.emplace_back([&, slot] { got[slot] = FirstReply(slot, port); });
        for (auto &t : threads) t.join();
        for (double t : got)
            if (t >= 0) ms.push_back(t);
        Sleep(300);
    }
    return ms;
}

/* ---- the bare loop ---- */

static bool SendAll(SOCKET s, const BYTE *p, size_t n)
{
    while (n > 0) {
        int r = send(s, (const char *)p, (int)n, 0);
        if (r <= 0) return false;
        p += r;
        n -= (size_t)r;
    }
    return true;
}

/* One frame into rx (holding *have bytes, of which the frame takes the
 * first *length afterwards): V1 frames carry their data length at offset
 * 6, V2 frames a 16-bit length at offset 2. */
static bool ReceiveFrame(SOCKET c, BYTE *rx, size_t *have, size_t *length, bool v2)
{
    for (;;) {
        size_t need = 0;
        if (!v2 && *have > V1_OFF_LENGTH) need = V1_FRAME_OVERHEAD + rx[V1_OFF_LENGTH];
        if (v2 && *have >= V2_HEADER_SIZE) need = V2_FRAME_OVERHEAD + (rx[V2_OFF_LENGTH] | (rx[V2_OFF_LENGTH + 1] << 8));
        if (need > TQS_FRAME_MAX) return false;
        if (need && *have >= need) {
            *length = need;
            return true;
        }
        int r = recv(c, (char *)rx + *have, (int)(SESSION_RX_SIZE - *have), 0);
        if (r <= 0) return false;
        *have += (size_t)r;
    }
}

/* A session of the bare loop: CP, then a download request answered from
 * the storage's COMMON folder segment by segment, or EX. */
static DWORD WINAPI BareSession(LPVOID param)
{
    SOCKET c = (SOCKET)param;
    DWORD timeout = 10000;
    setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, (const char *)&timeout, sizeof timeout);
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, (const char *)&timeout, sizeof timeout);
    BYTE rx[SESSION_RX_SIZE], tx[TQS_FRAME_MAX], segment[V2_SEGMENT_MAX];
    size_t have = 0, length = 0;
    bool v2 = false;
    HANDLE file = INVALID_HANDLE_VALUE;
    WORD counter = 0;
    while (ReceiveFrame(c, rx, &have, &length, v2)) {
        size_t out = 0;
        if (!v2) {
            if (memcmp(rx + V1_OFF_WORD, "CP", 2) != 0) break;
            char machine[4] = {(char)rx[V1_OFF_MACHINE], (char)rx[V1_OFF_MACHINE + 1], (char)rx[V1_OFF_MACHINE + 2], 0};
            out = BuildV1Frame(tx, "OK", machine, 0, nullptr);
            v2 = true;
        } else if (rx[V2_OFF_TYPE] == V2_TYPE_REQUEST && file == INVALID_HANDLE_VALUE &&
                   length > V2_FRAME_OVERHEAD + V2REQ_NAME) {
            const char *name = (const char *)rx + V2_OFF_PAYLOAD + V2REQ_NAME;
            size_t nameLength = length - V2_FRAME_OVERHEAD - V2REQ_NAME;
            std::string path = g_storage + "COMMON\\" + std::string(name, strnlen(name, nameLength));
            file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            LARGE_INTEGER size;
            if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) break;
            BYTE reply[DOWNLOAD_REPLY_SIZE];
            BuildDownloadReply(reply, name, nameLength, size.LowPart);
            out = BuildV2WordFrame(tx, "OK", reply, sizeof reply);
        } else if (rx[V2_OFF_TYPE] == V2_TYPE_WORD && memcmp(rx + V2_OFF_PAYLOAD, "OK", 2) == 0 &&
                   file != INVALID_HANDLE_VALUE) {
            DWORD got = 0;
            if (!ReadFile(file, segment, sizeof segment, &got, nullptr)) break;
            out = got ? BuildV2DataFrame(tx, counter++, segment, got) : BuildV2WordFrame(tx, "ED", nullptr, 0);
            if (!got) {
                SendAll(c, tx, out);
                break;
            }
        } else {
            break;
        }
        if (!SendAll(c, tx, out)) break;
        memmove(rx, rx + length, have - length);
        have -= length;
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    shutdown(c, SD_SEND);
    char scrap[100];
    while (recv(c, scrap, sizeof scrap, 0) > 0) {}
    closesocket(c);
    return 0;
}

struct BareServer {
    SOCKET ls = INVALID_SOCKET;
    unsigned short port = 0;
    std::thread acceptor;

    bool Start()
    {
        port = FreeLoopbackPort();
        ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SOCKADDR_IN a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (bind(ls, (SOCKADDR *)&a, sizeof a) != 0 || listen(ls, SOMAXCONN) != 0) return false;
        acceptor = std::thread([this] {
            for (;;) {
                SOCKADDR_IN peer = {};
                int plen = sizeof peer;
                SOCKET c = accept(ls, (SOCKADDR *)&peer, &plen);
                if (c == INVALID_SOCKET) break;
                HANDLE h = CreateThread(nullptr, 0, BareSession, (LPVOID)c, 0, nullptr);
                if (h) CloseHandle(h);
                else closesocket(c);
            }
        });
        return true;
    }
    void Stop()
    {
        closesocket(ls);
        if (acceptor.joinable()) acceptor.join();
    }
};

/* The median of the runs' figures of both sides and the verdict. */
static bool Verdict(const char *what, const char *unit, const std::vector<double> &server,
                    const std::vector<double> &bare, bool higherIsBetter, double target)
{
    double sv = Median(server), bv = Median(bare);
    double ratio = bv > 0 ? sv / bv : 0;
    bool met = sv > 0 && bv > 0 && (higherIsBetter ? ratio >= target : ratio <= target);
    printf("%s (median of %zu runs): server %.2f %s, bare loop %.2f %s, ", what, server.size(), sv, unit, bv, unit);
    if (higherIsBetter)
        printf("ratio %.1f%% (target at least %.0f%%): %s\n", 100 * ratio, 100 * target, met ? "met" : "NOT met");
    else
        printf("ratio %.2fx (target within %.2fx): %s\n", ratio, target, met ? "met" : "NOT met");
    return met;
}

int main()
{
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    ThreadLogCtrlFnBL(0, THREADLOG_ALLOC_INDEX, 0);
    SessionTlsIndex = TlsAlloc();
    g_TqServerBindAddress = INADDR_LOOPBACK;

    // A storage folder as the server keeps it: COMMON and one folder a slot.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "tqserver_bench\\";
    g_storage = dir;
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "COMMON").c_str(), nullptr);
    for (int i = 0; i < kPrinters; i++) {
        char mac[16];
        snprintf(mac, sizeof mac, "MAC%02d", i + 1);
        CreateDirectoryA((dir + mac).c_str(), nullptr);
    }
    std::string file = dir + "COMMON\\BENCH.BIN";
    g_content.assign(kBytes, '\0');
    for (DWORD i = 0; i < kBytes; i++) g_content[i] = (char)(i * 31 + (i >> 10));
    {
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, g_content.data(), kBytes, &put, nullptr);
        CloseHandle(h);
    }

    MachineSettingsSt machines[SERVER_SLOT_MAX] = {};
    for (int i = 0; i < SERVER_SLOT_MAX; i++) machines[i].dwIp = 0x7F00000A + i;
    ServerSettingsSt settings = {};
    settings.dwSlotCount = SERVER_SLOT_MAX;
    settings.pMachines = machines;
    settings.pszDirectory = &dir[0];
    settings.wPort = FreeLoopbackPort();
    if (!StartTqServer(&settings, nullptr, 0)) {
        fprintf(stderr, "the server did not start\n");
        return 1;
    }
    BareServer bare;
    if (!bare.Start()) {
        fprintf(stderr, "the bare accept loop did not start\n");
        return 1;
    }

    printf("%s\n", ExecutionNote());
    printf("%d printers x %lu bytes, V2 segments of %d bytes, one acknowledgement each; %d runs\n", kPrinters,
           (unsigned long)kBytes, V2_SEGMENT_MAX, kRuns);
    const double totalMB = (double)kBytes * kPrinters / (1024.0 * 1024.0);
    std::vector<double> serverMBs, bareMBs, lone, bareLone, burst, bareBurst;
    bool complete = true;
    for (int run = 1; run <= kRuns; run++) {
        // The two sides take turns, so that a slow spell of the machine
        // falls on both alike.
        ProtocolRun p = RunProtocol(settings.wPort);
        Sleep(300);
        ProtocolRun b = RunProtocol(bare.port);
        Sleep(300);
        if (p.good != kPrinters || b.good != kPrinters) complete = false;
        serverMBs.push_back(p.good == kPrinters ? totalMB / p.seconds : 0);
        bareMBs.push_back(b.good == kPrinters ? totalMB / b.seconds : 0);
        std::vector<double> sl = LoneReplies(settings.wPort, kLone), bl = LoneReplies(bare.port, kLone);
        std::vector<double> sb = BurstReplies(settings.wPort, kBursts), bb = BurstReplies(bare.port, kBursts);
        if (sl.size() != (size_t)kLone || bl.size() != (size_t)kLone || sb.size() != (size_t)kBursts * kPrinters ||
            bb.size() != (size_t)kBursts * kPrinters)
            complete = false;
        lone.push_back(Median(sl));
        bareLone.push_back(Median(bl));
        burst.push_back(Median(sb));
        bareBurst.push_back(Median(bb));
        printf("run %d: throughput server %.2f MB/s (%d/%d printers), bare loop %.2f MB/s (%d/%d), %.1f%%; "
               "first reply lone %.2f / %.2f ms, fifteen at once %.2f / %.2f ms\n",
               run, serverMBs.back(), p.good, kPrinters, bareMBs.back(), b.good, kPrinters,
               bareMBs.back() > 0 ? 100 * serverMBs.back() / bareMBs.back() : 0.0, lone.back(), bareLone.back(),
               burst.back(), bareBurst.back());
        fflush(stdout);
    }
    printf("\n");
    Verdict("aggregate throughput", "MB/s", serverMBs, bareMBs, true, 0.80);
    Verdict("connect to first reply, lone printers", "ms", lone, bareLone, false, 1.25);
    Verdict("connect to first reply, fifteen at once", "ms", burst, bareBurst, false, 1.25);
    if (!complete) printf("some printers did not complete their exchange: the figures are not valid\n");

    bare.Stop();
    StopTqServer();
    DeleteFileA(file.c_str());
    for (int i = 0; i < kPrinters; i++) {
        char mac[16];
        snprintf(mac, sizeof mac, "MAC%02d", i + 1);
        RemoveDirectoryA((dir + mac).c_str());
    }
    RemoveDirectoryA((dir + "COMMON").c_str());
    TlsFree(SessionTlsIndex);
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_INDEX, 0);
    WSACleanup();
    return complete ? 0 : 1;
}
