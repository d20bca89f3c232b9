// A host for one question about loading, run in a folder of its own:
//   driver        load QVPRVTR.dll
//   engine-first  load QvPrtDll.dll, then QVPRVTR.dll
//   driver-first  load QVPRVTR.dll, then QvPrtDll.dll
// Exit code 0 when every library loaded and the driver's engine is the one
// loaded, 1 when the driver was refused, 2 for anything else.
// As a program the driver runs:
//   hidden N      exit code N when it was started with its window hidden, else 3
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
