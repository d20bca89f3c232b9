// Entry of Qvlist.dll. The loader lock is held here: attach keeps the
// module handle and switches the utility library's path rule, nothing
// more; the window class is registered by each list shown, and goes when
// it closes.
#include "histlist.h"
#include "list.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) ListDllAttach(instance);
    return TRUE;
}
