// The event window of the labeller-side server library. It is set and read
// on the host's window thread, so plain variables do.
#include "lmserver.h"
#include "exportboundary.h"

static HWND s_mainWindow;
static UINT s_mainMessage;

LMSERVER_API int WINAPI LMS_SetMainWnd(HWND window, UINT message)
try {
    s_mainWindow = window;
    s_mainMessage = window ? message : 0;
    return 1;
} catch (...) {
    return ExportFailed<int>(0);
}

LMSERVER_API HWND WINAPI LMS_GetMainWnd(UINT *message)
try {
    if (message)
        *message = s_mainMessage;
    return s_mainWindow;
} catch (...) {
    return ExportFailed<HWND>(nullptr);
}
