/* Code part of a resource library: it only answers who it is and which
 * user-interface language its texts are written in. */
#include "exportboundary.h"
#include <windows.h>

#ifndef RES_DEFAULT_LANGID
#define RES_DEFAULT_LANGID 0x0411 /* Japanese */
#endif

static HINSTANCE s_self;

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        s_self = self;
        DisableThreadLibraryCalls(self);
    }
    return TRUE;
}

extern "C" HINSTANCE WINAPI GetResInstance(void)
try {
    return s_self;
} catch (...) {
    return ExportFailed<HINSTANCE>(NULL);
}

extern "C" UINT WINAPI GetDefLanguageId(void)
try {
    return RES_DEFAULT_LANGID;
} catch (...) {
    return ExportFailed<UINT>(0);
}
