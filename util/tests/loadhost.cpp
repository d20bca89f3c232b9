// A host that loads both builds of the utility library while a thread of its
// own, started first, polls the windows of its threads every 100 ms, as
// user-interface and timer threads of hosts do. The load begins a pause after
// the thread started, so that hosts started with different pauses meet the
// thread at different points of its first calls. Ends with 0 when both
// libraries loaded and unloaded; a load that hangs never ends.
//   util_loadhost [pause in ms]
#include <windows.h>
#include <stdlib.h>

namespace {

volatile LONG s_stop;
DWORD s_mainThread;

BOOL CALLBACK CountWindow(HWND, LPARAM counter)
{
    ++*(int *)counter;
    return TRUE;
}

DWORD WINAPI PollWindows(void *)
{
    while (!s_stop) {
        int count = 0;
        EnumThreadWindows(s_mainThread, CountWindow, (LPARAM)&count);
        EnumThreadWindows(GetCurrentThreadId(), CountWindow, (LPARAM)&count);
        Sleep(100);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    s_mainThread = GetCurrentThreadId();
    HANDLE poller = CreateThread(nullptr, 0, PollWindows, nullptr, 0, nullptr);
    if (!poller) return 2;
    if (argc > 1) Sleep((DWORD)atoi(argv[1]));
    HMODULE tq = LoadLibraryA("TqLib.dll");
    HMODULE zs = LoadLibraryA("ZSLib.dll");
    InterlockedExchange(&s_stop, 1);
    WaitForSingleObject(poller, INFINITE);
    CloseHandle(poller);
    if (zs) FreeLibrary(zs);
    if (tq) FreeLibrary(tq);
    return tq && zs ? 0 : 1;
}
