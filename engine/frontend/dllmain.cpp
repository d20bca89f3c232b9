// Entry of QvPrtDll.dll. The loader lock is held here: attach and detach
// keep to bookkeeping (settings text, the lock, pointers taken back from the
// libraries) and touch no window, wait on nothing and load or free no
// library. A bound driver holds the library until the notify window is
// given back, so none is bound here. A continuous-print thread holds the
// library while it runs, so none runs here but the one that may be ending
// on this very call; a host closes it with VB_CloseContinousPrintFnV (or
// gives its notify window back) before it frees the library. At process
// exit (reserved not null) only the engine's own files go.
#include "engine.h"

// Whether attach has run. A load whose runtime start-up fails (its memory
// short) is detached without it: there is nothing of the engine to give
// back, and its lock was never made.
static bool s_Attached;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        EngineAttachFnV(instance);
        s_Attached = true;
        // Without the slots that keep each thread's frames the engine could
        // be freed under its own code: the load fails (and is detached).
        return TakeFrameSlotsFnB() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        if (s_Attached)
            EngineDetachFnV(reserved != nullptr);
        s_Attached = false;
        break;
    }
    return TRUE;
}
