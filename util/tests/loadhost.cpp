// A host that loads the builds of the utility library while a thread of its
// own, started first, polls the windows of its threads every 100 ms, as
// user-interface and timer threads of hosts do. The load begins a pause after
// the thread started, so that hosts started with different pauses meet the
// thread at different points of its first calls. Ends with 0 when every
// library loaded and unloaded; a load that hangs never ends.
//   util_loadhost <pause in ms> <library>...
#include <windows.h>
#include <stdlib.h>
#include <vector>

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
    if (argc < 3) return 3;
    s_mainThread = GetCurrentThreadId();
    HANDLE poller = CreateThread(nullptr, 0, PollWindows, nullptr, 0, nullptr);
    if (!poller) return 2;
    Sleep((DWORD)atoi(argv[1]));
    std::vector<HMODULE> loaded;
    bool all = true;
    for (int i = 2; i < argc; i++) {
        HMODULE m = LoadLibraryA(argv[i]);
        if (m) loaded.push_back(m);
        else all = false;
    }
    InterlockedExchange(&s_stop, 1);
    WaitForSingleObject(poller, INFINITE);
    CloseHandle(poller);
    while (!loaded.empty()) {
        FreeLibrary(loaded.back());
        loaded.pop_back();
    }
    return all ? 0 : 1;
}
