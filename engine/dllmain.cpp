// Entry of QvPrtDll.dll. The loader lock is held here: attach and detach
// keep to bookkeeping (settings text, the lock, window procedures given back
// without any message being sent, pointers taken back from the libraries)
// and load no library. A continuous-print thread the host left running is
// stopped with a bounded wait that answers no message; a host closes it
// with VB_CloseContinousPrintFnV before it frees the library.
#include "engine.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        EngineAttachFnV(instance);
        break;
    case DLL_PROCESS_DETACH:
        EngineDetachFnV();
        break;
    }
    return TRUE;
}
