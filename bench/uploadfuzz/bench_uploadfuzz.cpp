// The upload fuzz run long against the server in-process, with its real
// request handling: bench_uploadfuzz [rounds [seed]] sends rounds (default
// 250) mutated files of every upload kind and prints, for each kind, how
// many were taken and refused, then every finding: an upload not answered,
// a refused one that changed the stored file, a taken one that left it
// broken, a temporary or staging file left behind, a server that stopped
// serving. Exit code 0 when nothing was found.
#include "uploadfuzz.h"
#include "printersim.h"
#include "net/tqserver.h"
#include "testutil.h"
#include "threadlog.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string>

int main(int argc, char **argv)
{
    long rounds = argc > 1 ? atol(argv[1]) : 250;
    unsigned seed = argc > 2 ? (unsigned)strtoul(argv[2], nullptr, 10) : 20261215;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    ThreadLogCtrlFnBL(0, THREADLOG_ALLOC_INDEX, 0);
    SessionTlsIndex = TlsAlloc();
    g_TqServerBindAddress = INADDR_LOOPBACK;

    // A storage folder of its own, made anew.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "uploadfuzz_bench";
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += "\\";
    WritePrivateProfileStringA("SYSTEM DATA", "Directory", dir.c_str(), ZOLGetIniFileName());

    MachineSettingsSt machines[SERVER_SLOT_MAX] = {};
    for (int i = 0; i < SERVER_SLOT_MAX; i++) machines[i].dwIp = 0x7F00000A + i;
    ServerSettingsSt settings = {};
    settings.dwSlotCount = SERVER_SLOT_MAX;
    settings.pMachines = machines;
    settings.pszDirectory = &dir[0];
    settings.wPort = FreeLoopbackPort();
    if (!StartTqServer(&settings, nullptr, 0)) {
        fprintf(stderr, "the server did not start\n");
        return 2;
    }
    UploadFuzz fuzz(dir, settings.wPort);
    std::string error;
    if (!fuzz.Prepare(&error)) {
        fprintf(stderr, "the valid files: %s\n", error.c_str());
        StopTqServer();
        return 2;
    }
    printf("%ld rounds of every upload kind, seed %u\n", rounds, seed);
    fflush(stdout);
    DWORD start = GetTickCount();
    UploadFuzzReport report;
    fuzz.Run(seed, rounds, &report);
    double seconds = (GetTickCount() - start) / 1000.0;
    StopTqServer();

    for (auto &k : report.perKind)
        printf("%-32s %6ld uploads, %6ld taken, %6ld refused\n", k.first.c_str(), k.second.first, k.second.second,
               k.second.first - k.second.second);
    printf("%ld uploads in %.0f s: %ld taken, %ld refused; %zu findings\n", report.uploads, seconds,
           report.answeredOk, report.answeredEx, report.findings.size());
    for (const std::string &f : report.findings) printf("FINDING %s\n", f.c_str());

    RemoveTree(dir.substr(0, dir.size() - 1));
    TlsFree(SessionTlsIndex);
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_INDEX, 0);
    WSACleanup();
    return report.findings.empty() ? 0 : 1;
}
