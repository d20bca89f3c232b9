// Entry point of QvDrw.dll. Under the loader lock it only takes the
// resource library's handle (QvRes is loaded before this library) and
// closes the device font file when the process lets the library go.
#include "qvdrw_internal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
    case DLL_THREAD_ATTACH:
        QvDrwAttach();
        break;
    case DLL_PROCESS_DETACH:
        if (!reserved) CloseDeviceFontFnV();
        break;
    default:
        break;
    }
    return TRUE;
}
