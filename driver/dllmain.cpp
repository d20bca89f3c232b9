// Entry of QVPRVTR.dll. The print engine QvPrtDll.dll is an import of this
// library, so the loader brings it in (and refuses the driver without it);
// attach refuses an engine without DoReply1. The loader lock is held here,
// so attach keeps to bookkeeping, and detach closes the links and hands
// the hidden window over without waiting on anything.
#include "prvtr.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        return PrvtrAttachFnV(instance);
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone and nothing needs
        // giving back.
        if (!reserved) PrvtrDetachFnV();
        break;
    }
    return TRUE;
}
