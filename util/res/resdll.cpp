/* Code part of a resource library: it only answers who it is and which
 * user-interface language its texts are written in. */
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
{
    return s_self;
}

extern "C" UINT WINAPI GetDefLanguageId(void)
{
    return RES_DEFAULT_LANGID;
}
