// The printer protocol server against bare Winsock code on the same
// loopback stack, measured in one run.
//
// Throughput: fifteen simulated printers each download a 1 MB file at once
// through the server's real request handling (a D2 download from the
// storage's COMMON folder), in V2 data segments of 1016 bytes, each
// acknowledged by the printer; beside it a bare Winsock ping-pong moves the
// same amount with the same segment size and one acknowledgement per
// segment.
//
// Connect to first reply: a printer connects, asks for protocol version 2
// and waits for the answer; beside it the same exchange with a bare accept
// loop that starts a thread per connection and answers. Both alone (one
// printer after the other) and with all fifteen printers connecting at once.
#include "net/tqserver.h"
#include "net/frames.h"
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
static const int kSegment = V2_SEGMENT_MAX;
static const int kAck = 8;   // a V2 word frame "OK" without data
static const int kRounds = 3;
static const int kLone = 60;        // lone connections, each side
static const int kBursts = 6;       // bursts of fifteen, each side

static std::string g_content;   // what every download must bring

static std::string Address(int slot)
{
    return "127.0.0." + std::to_string(10 + slot);
}

static double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
 * version 2, read the answer. The server's session then ends at the
 * printer's EX; the bare loop's at the close. Milliseconds, or -1. */
static double FirstReply(int slot, unsigned short port, bool protocol)
{
    PrinterSim p;
    if (!p.Connect(Address(slot).c_str(), port)) return -1;
    char machine[4];
    snprintf(machine, sizeof machine, "1%02d", slot + 1);
    p.SendRaw(PrinterSim::V1("CP", machine, "02"));
    SimFrame f;
    double ms = p.Read(1, &f) && f.word == "OK" ? p.firstReplyMicros() / 1000.0 : -1;
    if (protocol) {
        p.SendRaw(PrinterSim::V2Word("EX"));
        p.WaitClosed(5000);
    } else {
        p.Close();
    }
    return ms;
}

/* Lone printers one after the other, each waiting until the previous
 * session is over. */
static std::vector<double> LoneReplies(unsigned short port, bool protocol, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; i++) {
        double t = FirstReply(i % kPrinters, port, protocol);
        if (t >= 0) ms.push_back(t);
        Sleep(20);
    }
    return ms;
}

/* All fifteen printers connecting at once, a few times over. */
static std::vector<double> BurstReplies(unsigned short port, bool protocol, int bursts)
{
    std::vector<double> ms;
    for (int b = 0; b < bursts; b++) {
        double got[kPrinters];
        std::vector<std::thread> threads;
        for (int slot = 0; slot < kPrinters; slot++)
            threads.emplace_back([&, slot] { got[slot] = FirstReply(slot, port, protocol); });
        for (auto &t : threads) t.join();
        for (double t : got)
            if (t >= 0) ms.push_back(t);
        Sleep(300);
    }
    return ms;
}

/* ---- raw Winsock ping-pong ---- */

static bool SendAll(SOCKET s, const char *p, int n)
{
    while (n > 0) {
        int r = send(s, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= r;
    }
    return true;
}

static bool RecvAll(SOCKET s, char *p, int n)
{
    while (n > 0) {
        int r = recv(s, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= r;
    }
    return true;
}

static double RunRaw(unsigned short port, int *goodOut)
{
    SOCKET ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bind(ls, (SOCKADDR *)&a, sizeof a);
    listen(ls, kPrinters);

    std::atomic<int> good{0};
    std::vector<std::thread> servers;
    std::thread acceptor([&] {
        for (int i = 0; i < kPrinters; i++) {
            SOCKET c = accept(ls, nullptr, nullptr);
            if (c == INVALID_SOCKET) break;
            servers.emplace_back([c] {
                std::vector<char> seg(kSegment, 'x');
                char ack[kAck];
                for (DWORD done = 0; done < kBytes;) {
                    int n = (int)std::min<DWORD>(kSegment, kBytes - done);
                    if (!RecvAll(c, ack, kAck) || !SendAll(c, seg.data(), n)) break;
                    done += n;
                }
                shutdown(c, SD_SEND);
                char scrap[64];
                while (recv(c, scrap, sizeof scrap, 0) > 0) {}
                closesocket(c);
            });
        }
    });

    std::vector<std::thread> clients;
    double start = Now();
    for (int i = 0; i < kPrinters; i++) {
        clients.emplace_back([&, i] {
            SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            BOOL one = TRUE;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&one, sizeof one);
            SOCKADDR_IN from = {};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = inet_addr(Address(i).c_str());
            bind(s, (SOCKADDR *)&from, sizeof from);
            if (connect(s, (SOCKADDR *)&a, sizeof a) != 0) {
                closesocket(s);
                return;
            }
            std::vector<char> seg(kSegment);
            char ack[kAck] = {0x02, '1', 0x02, 0x00, 'O', 'K', 0x03, 0x34};
            DWORD done = 0;
            while (done < kBytes) {
                int n = (int)std::min<DWORD>(kSegment, kBytes - done);
                if (!SendAll(s, ack, kAck) || !RecvAll(s, seg.data(), n)) break;
                done += n;
            }
            if (done == kBytes) good++;
            closesocket(s);
        });
    }
    for (auto &t : clients) t.join();
    double seconds = Now() - start;
    acceptor.join();
    for (auto &t : servers) t.join();
    closesocket(ls);
    *goodOut = good;
    return seconds;
}

static DWORD WINAPI RawSession(LPVOID param)
{
    SOCKET c = (SOCKET)param;
    char frame[11];
    if (RecvAll(c, frame, sizeof frame)) {
        const char ok[9] = {0x02, 'O', 'K', '1', '0', '1', 0x00, 0x03, 0};
        SendAll(c, ok, sizeof ok);
    }
    shutdown(c, SD_SEND);
    char scrap[64];
    while (recv(c, scrap, sizeof scrap, 0) > 0) {}
    closesocket(c);
    return 0;
}

/* A bare accept loop that starts one thread per connection and answers the
 * version request: the floor of connect-to-first-reply on this machine. */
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
                SOCKET c = accept(ls, nullptr, nullptr);
                if (c == INVALID_SOCKET) break;
                HANDLE h = CreateThread(nullptr, 0, RawSession, (LPVOID)c, 0, nullptr);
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

static void PrintPair(const char *what, const std::vector<double> &server, const std::vector<double> &bare, int expected)
{
    double s = Median(server), b = Median(bare);
    printf("connect to first reply, %s: server %.2f ms (%zu/%d), bare loop %.2f ms (%zu/%d), ratio %.2fx (target <= 1.25x)\n",
           what, s, server.size(), expected, b, bare.size(), expected, b > 0 ? s / b : 0.0);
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
    printf("%d printers x %lu bytes, segments of %d bytes, one acknowledgement each; %d rounds\n",
           kPrinters, (unsigned long)kBytes, kSegment, kRounds);
    std::vector<double> protocolMBs, rawMBs;
    for (int round = 1; round <= kRounds; round++) {
        ProtocolRun p = RunProtocol(settings.wPort);
        Sleep(300);
        int rawGood = 0;
        double rawSeconds = RunRaw(FreeLoopbackPort(), &rawGood);
        double total = (double)kBytes * kPrinters / (1024.0 * 1024.0);
        double pm = p.good == kPrinters ? total / p.seconds : 0;
        double rm = rawGood == kPrinters ? total / rawSeconds : 0;
        protocolMBs.push_back(pm);
        rawMBs.push_back(rm);
        printf("round %d: protocol %.2f MB/s (%d/%d printers, %.2f s), raw %.2f MB/s (%d/%d, %.2f s), ratio %.1f%%\n",
               round, pm, p.good, kPrinters, p.seconds, rm, rawGood, kPrinters, rawSeconds,
               rm > 0 ? 100.0 * pm / rm : 0.0);
        fflush(stdout);
    }
    double pm = Median(protocolMBs), rm = Median(rawMBs);
    printf("aggregate throughput (median of rounds): protocol %.2f MB/s, raw Winsock %.2f MB/s, ratio %.1f%% (target >= 50%%)\n",
           pm, rm, rm > 0 ? 100.0 * pm / rm : 0.0);

    // The two sides take turns, so that a slow spell of the machine falls
    // on both alike.
    std::vector<double> lone, bareLone, burst, bareBurst;
    for (int part = 0; part < 3; part++) {
        std::vector<double> v = LoneReplies(settings.wPort, true, kLone / 3);
        lone.insert(lone.end(), v.begin(), v.end());
        v = LoneReplies(bare.port, false, kLone / 3);
        bareLone.insert(bareLone.end(), v.begin(), v.end());
        v = BurstReplies(settings.wPort, true, kBursts / 3);
        burst.insert(burst.end(), v.begin(), v.end());
        v = BurstReplies(bare.port, false, kBursts / 3);
        bareBurst.insert(bareBurst.end(), v.begin(), v.end());
    }
    PrintPair("lone printers (median)", lone, bareLone, kLone);
    PrintPair("fifteen at once (median)", burst, bareBurst, kBursts * kPrinters);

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
    return 0;
}
