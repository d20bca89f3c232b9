/* The common dialogs and the shell, bound at their first call instead of
 * being imported. Loading either brings in the common controls, whose
 * start-up reaches the display driver. Imported, that would happen inside
 * the host's load of this library, under the loader lock; a thread of the
 * host that is loading the display driver at that moment (its first window
 * call) then waits for the loader lock while the load waits for the driver,
 * and neither ever moves. */
#include "internal.h"

static const char *const kSystemDllNames[UTIL_SYSTEM_DLL_COUNT] = {"comdlg32.dll", "shell32.dll"};
static HMODULE volatile s_systemDlls[UTIL_SYSTEM_DLL_COUNT];

static HMODULE BindSystemDll(UtilSystemDll which)
{
    HMODULE dll = s_systemDlls[which];
    if (dll) return dll;
    /* The display driver is taken first, outside the loader lock: a thread
     * that is loading it is waited for here, and the library's start-up then
     * finds it ready. */
    HDC screen = GetDC(NULL);
    if (screen) {
        GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(NULL, screen);
    }
    dll = LoadLibraryA(kSystemDllNames[which]);
    if (!dll) return NULL;
    /* Kept for the life of the process; a thread that bound it meanwhile
     * gives its reference back. */
    HMODULE earlier = (HMODULE)InterlockedCompareExchangePointer((void *volatile *)&s_systemDlls[which], dll, NULL);
    if (earlier) {
        FreeLibrary(dll);
        return earlier;
    }
    return dll;
}

FARPROC UtilSystemEntry(UtilSystemDll which, const char *name)
{
    HMODULE dll = BindSystemDll(which);
    return dll ? GetProcAddress(dll, name) : NULL;
}
