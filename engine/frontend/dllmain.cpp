// Entry of QvPrtDll.dll. The loader lock is held here: attach and detach
// keep to bookkeeping (settings text, the lock, pointers taken back from the
// libraries) and touch no window and load no library. A continuous-print
// thread the host left running is stopped with a bounded wait that answers
// no message; a host closes it with VB_CloseContinousPrintFnV before it
// frees the library. At process exit (reserved not null) only the engine's
// own files go.
#include "engine.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        EngineAttachFnV(instance);
        break;
    case DLL_PROCESS_DETACH:
        EngineDetachFnV(reserved != nullptr);
        break;
    }
    return TRUE;
}
