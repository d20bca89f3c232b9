// A host for one question about loading, run in a folder of its own:
//   driver        load QVPRVTR.dll
//   engine-first  load QvPrtDll.dll, then QVPRVTR.dll
//   driver-first  load QVPRVTR.dll, then QvPrtDll.dll
// Exit code 0 when every library loaded and the driver's engine is the one
// loaded, 1 when the driver was refused, 2 for anything else.
//   unload        twice: load the engine and the driver, set a simulated
//                 labeller up, unload the engine without shutting the driver
//                 down; exit code 0 when each unload closed the status link
//                 and the status window went once messages were taken,
//                 without anything of the driver running afterwards, else 4
// As a program the driver runs:
//   hidden N      exit code N when it was started with its window hidden, else 3
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "labellersim.h"

namespace {

// The settings naming one simulated labeller, beside the program.
void WriteSettings(const char *labeller, uint16_t cmdPort, uint16_t listenPort)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = strrchr(path, '\\');
    if (slash) strcpy(slash + 1, "ZoLabel.ini");
    const std::string value = LabellerTcpipSetting("127.0.0.1", cmdPort, listenPort, {labeller});
    WritePrivateProfileStringA("Print Condition", "Tcpip", value.c_str(), path);
}

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
}

int Fail(const char *what)
{
    printf("%s\n", what);
    return 4;
}

int UnloadRounds()
{
    const char *address = "127.0.0.11";
    const uint16_t cmdPort = FreeLoopbackPort({address}), listenPort = FreeLoopbackPort({"0.0.0.0"});
    LabellerSim sim(0, address);
    sim.SetDriver("127.0.0.1", listenPort);
    if (!cmdPort || !listenPort || !sim.Start(cmdPort)) return Fail("no loopback port");
    WriteSettings(address, cmdPort, listenPort);
    for (int round = 0; round < 2; round++) {
        HMODULE engine = LoadLibraryA("QvPrtDll.dll");
        HMODULE driver = LoadLibraryA("QVPRVTR.dll");
        if (!engine || !driver) return Fail("not loaded");
        typedef int(WINAPI * InitFn)(int, void *);
        InitFn init = (InitFn)(void *)GetProcAddress(driver, "QvPrInitPrinter");
        if (!init || init(0, nullptr) != 0) return Fail("the labeller was not set up");
        if (!FindWindowA("STATUSPORT123", nullptr) || !sim.WaitStatusLinked(3000)) return Fail("no status link");
        // A status frame whose notice is still queued when the library goes.
        sim.SendStatus(LabellerFrame(0, "2030"));
        Sleep(100);
        FreeLibrary(driver);
        FreeLibrary(engine);
        if (GetModuleHandleA("QVPRVTR.dll")) return Fail("the driver stayed loaded");
        if (!sim.WaitStatusClosed(3000)) return Fail("the status link stayed");
        // The window closes when the thread takes its messages; what was
        // queued for it finds nothing of the driver.
        Pump(200);
        if (FindWindowA("STATUSPORT123", nullptr)) return Fail("the status window stayed");
    }
    sim.Stop();
    printf("unloaded\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    if (argc < 2) return 2;
    const char *mode = argv[1];
    if (strcmp(mode, "hidden") == 0) {
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        const bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE;
        return hidden && argc > 2 ? atoi(argv[2]) : 3;
    }
    if (strcmp(mode, "unload") == 0) return UnloadRounds();
    HMODULE engine = nullptr, driver = nullptr;
    if (strcmp(mode, "engine-first") == 0) {
        engine = LoadLibraryA("QvPrtDll.dll");
        if (!engine) return 2;
    }
    driver = LoadLibraryA("QVPRVTR.dll");
    if (!driver) {
        printf("QVPRVTR.dll refused, error %lu\n", GetLastError());
        return 1;
    }
    if (!engine) engine = LoadLibraryA("QvPrtDll.dll");
    if (!engine || GetModuleHandleA("QvPrtDll.dll") != engine) return 2;
    if (!GetProcAddress(driver, "QvPrGetDriverSpec") || !GetProcAddress(engine, "DoReply1")) return 2;
    printf("loaded\n");
    return 0;
}
