// The event window of the labeller-side server library. It is set and read
// on the host's window thread, so plain variables do.
#include "lmserver.h"

static HWND s_mainWindow;
static UINT s_mainMessage;

LMSERVER_API int WINAPI LMS_SetMainWnd(HWND window, UINT message)
{
    s_mainWindow = window;
    s_mainMessage = window ? message : 0;
    return 1;
}

LMSERVER_API HWND WINAPI LMS_GetMainWnd(UINT *message)
{
    if (message)
        *message = s_mainMessage;
    return s_mainWindow;
}
