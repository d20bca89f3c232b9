// Fifteen simulated printers each download 1 MB from the protocol server at
// once, in V2 data segments of 1016 bytes, each acknowledged by the printer
// (the server's frame layer, a pass-through file). In the same run a raw
// Winsock ping-pong moves the same amount with the same segment size and
// one acknowledgement per segment: the limit of the loopback stack on this
// machine. Prints both, their ratio, and the time from connect to the first
// reply.
#include "net/tqserver.h"
#include "net/frames.h"
#include "threadlog.h"
#include "passthrough.h"
#include "printersim.h"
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

static double Now()
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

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
    std::vector<double> firstReplyMs;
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
            if (p.DownloadV2('1', slot + 1, "BENCH.BIN", &got, &error) && got.size() == kBytes) good++;
            else fprintf(stderr, "printer %d: %s\n", slot + 1, error.c_str());
            p.WaitClosed(5000);
        });
    }
    for (auto &t : threads) t.join();
    run.seconds = Now() - start;
    run.good = good;
    for (auto &p : printers) run.firstReplyMs.push_back(p.firstReplyMicros() / 1000.0);
    return run;
}

/* Lone connections one after the other: connect, ask for V2, first reply. */
static std::vector<double> FirstReplies(unsigned short port, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; i++) {
        int slot = i % kPrinters;
        PrinterSim p;
        if (!p.Connect(Address(slot).c_str(), port)) continue;
        char machine[4];
        snprintf(machine, sizeof machine, "1%02d", slot + 1);
        p.SendRaw(PrinterSim::V1("CP", machine, "02"));
        SimFrame f;
        if (p.Read(1, &f)) ms.push_back(p.firstReplyMicros() / 1000.0);
        p.SendRaw(PrinterSim::V2Word("EX"));
        p.WaitClosed(5000);
        Sleep(20);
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

/* The same first exchange against a bare accept loop that starts one thread
 * per connection: the floor of connect-to-first-reply on this machine. */
static std::vector<double> RawFirstReplies(unsigned short port, int count)
{
    SOCKET ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bind(ls, (SOCKADDR *)&a, sizeof a);
    listen(ls, kPrinters);
    std::thread acceptor([&] {
        for (int i = 0; i < count; i++) {
            SOCKET c = accept(ls, nullptr, nullptr);
            if (c == INVALID_SOCKET) break;
            HANDLE h = CreateThread(nullptr, 0, RawSession, (LPVOID)c, 0, nullptr);
            if (h) CloseHandle(h);
        }
    });
    std::vector<double> ms;
    for (int i = 0; i < count; i++) {
        PrinterSim p;
        if (!p.Connect(Address(i % kPrinters).c_str(), port)) continue;
        p.SendRaw(PrinterSim::V1("CP", "101", "02"));
        SimFrame f;
        if (p.Read(1, &f)) ms.push_back(p.firstReplyMicros() / 1000.0);
        p.Close();
        Sleep(20);
    }
    acceptor.join();
    closesocket(ls);
    return ms;
}

int main()
{
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 1;
    ThreadLogCtrlFnBL(0, THREADLOG_ALLOC_INDEX, 0);
    SessionTlsIndex = TlsAlloc();
    g_TqServerBindAddress = INADDR_LOOPBACK;

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "tqserver_bench\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string file = dir + "BENCH.BIN";
    {
        std::string data(kBytes, '\0');
        for (DWORD i = 0; i < kBytes; i++) data[i] = (char)(i * 31 + (i >> 10));
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, data.data(), kBytes, &put, nullptr);
        CloseHandle(h);
    }
    UsePassThroughFile(file);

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

    printf("%d printers x %lu bytes, segments of %d bytes, one acknowledgement each; %d rounds\n",
           kPrinters, (unsigned long)kBytes, kSegment, kRounds);
    std::vector<double> protocolMBs, rawMBs, firstBurst;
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
        firstBurst.insert(firstBurst.end(), p.firstReplyMs.begin(), p.firstReplyMs.end());
        printf("round %d: protocol %.2f MB/s (%d/%d printers, %.2f s), raw %.2f MB/s (%d/%d, %.2f s), ratio %.1f%%\n",
               round, pm, p.good, kPrinters, p.seconds, rm, rawGood, kPrinters, rawSeconds,
               rm > 0 ? 100.0 * pm / rm : 0.0);
        fflush(stdout);
    }
    std::vector<double> lone = FirstReplies(settings.wPort, 45);
    std::vector<double> rawLone = RawFirstReplies(FreeLoopbackPort(), 45);
    StopTqServer();
    UsePassThroughFile("");
    DeleteFileA(file.c_str());
    RemoveDirectoryA(dir.c_str());

    double pm = Median(protocolMBs), rm = Median(rawMBs);
    printf("aggregate throughput (median of rounds): protocol %.2f MB/s, raw Winsock %.2f MB/s, ratio %.1f%% (target >= 50%%)\n",
           pm, rm, rm > 0 ? 100.0 * pm / rm : 0.0);
    printf("connect to first reply: median %.2f ms over %zu lone connections (target < 5 ms); "
           "median %.2f ms with all %d printers connecting at once\n",
           Median(lone), lone.size(), Median(firstBurst), kPrinters);
    printf("connect to first reply against a bare accept loop with a thread per connection: "
           "median %.2f ms over %zu connections\n", Median(rawLone), rawLone.size());
    TlsFree(SessionTlsIndex);
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_INDEX, 0);
    WSACleanup();
    return 0;
}
