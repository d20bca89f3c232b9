// The module context: its four exports, the error code of the drawers and
// what attaching the library to a process or thread does.
#include "qvdrw_internal.h"

// The resource library QvRes answers with its own module handle.
extern "C" __declspec(dllimport) HINSTANCE WINAPI GetResInstance(void);

QvDrwContextSt g_QvDrw = {0.0, 0.0, 0, NULL, 0};

void SetDrwLastError(WORD code) noexcept
{
    g_QvDrw.wLastError = code;
}

void QvDrwAttach(void)
{
    g_QvDrw.hResInstance = GetResInstance();
}

QVDRW_API void WINAPI SetDispRateFnV(double rate)
try {
    g_QvDrw.dDispRate = rate;
} catch (...) {
    ExportFailed();
}

QVDRW_API void WINAPI SetHeadDpmFnV(WORD density)
try {
    g_QvDrw.dHeadDpm = density * 0.1;
} catch (...) {
    ExportFailed();
}

QVDRW_API WORD WINAPI GetErrorCodeFnUW(void)
try {
    return g_QvDrw.wLastError;
} catch (...) {
    return ExportFailed<WORD>(0);
}

QVDRW_API void WINAPI SetDrawVersionFnV(DWORD version)
try {
    g_QvDrw.dwDrawVersion = version;
} catch (...) {
    ExportFailed();
}
