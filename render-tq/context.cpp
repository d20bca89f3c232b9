// The rendering context: module state, its four exports and the settings
// read when a process attaches the library.
#include "tqdrw_internal.h"
#include "fonts/fontint.h"

DrwContextSt g_Drw = {0.0, 0.0, 0, 0, 999999, NULL};

void SetDrwErrorCode(WORD code) noexcept
{
    g_Drw.wErrorCode = code;
}

TQDRW_API void WINAPI SetHeadDpmFnV(WORD density)
try {
    g_Drw.dHeadDpm = density * 0.1;
} catch (...) {
    ExportFailed();
}

TQDRW_API void WINAPI SetDispRateFnV(double rate)
try {
    g_Drw.dDispRate = rate;
} catch (...) {
    ExportFailed();
}

TQDRW_API WORD WINAPI GetErrorCodeFnUW(void)
try {
    return g_Drw.wErrorCode;
} catch (...) {
    return ExportFailed<WORD>(0);
}

TQDRW_API void WINAPI SetDrawVersionFnV(INT32 version)
try {
    g_Drw.nDrawVersion = version;
} catch (...) {
    ExportFailed();
}

void DrwProcessAttach(HINSTANCE self)
{
    g_Drw.hInstance = self;
    const char *ini = ZOLGetIniFileName();
    SetDrawVersionFnV((INT32)GetPrivateProfileIntA("System Data", "DrawVer", 0, ini));
    g_Drw.dwFixVerNo = GetPrivateProfileIntA("System Data", "FixVerNo", 999999, ini);
}

void DrwProcessDetach(void)
{
    ReleaseConversionRomanFile();
    FreeFontImages();
    FreeSettingCache();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DrwProcessAttach(self);
        break;
    case DLL_THREAD_ATTACH:
        g_Drw.hInstance = self;
        break;
    case DLL_PROCESS_DETACH:
        // At process exit other threads may have died holding the caches'
        // locks, and the system frees the memory anyway.
        if (!reserved) DrwProcessDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
