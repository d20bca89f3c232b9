// Notify codes and the notify window's procedure.
#include "engine.h"
#include <stdio.h>
#include "events.h"
#include "printrequest.h"
#include "qvusb.h"
#include "scopeundo.h"
#include <exception>

void NotifyFnV(int source, int event, int flag)
{
    NotifyFnBL(source, event, flag);
}

BOOL NotifyFnBL(int source, int event, int flag)
{
    if (!g_Engine.NotifyWindow)
        return FALSE;
    char code[40];
    snprintf(code, sizeof code, "%02d%02d%01d", source, event, flag);
    return SetWindowTextA(g_Engine.NotifyWindow, code);
}

LRESULT PassOnFnL(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (window && window == g_Engine.NotifyWindow && g_Engine.NotifySavedProc)
        return CallWindowProcA(g_Engine.NotifySavedProc, window, msg, wParam, lParam);
    if (window && window == g_Engine.AuxWindow && g_Engine.AuxSavedProc)
        return CallWindowProcA(g_Engine.AuxSavedProc, window, msg, wParam, lParam);
    return 1;
}

static LRESULT HandleNotifyMessageFnL(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
try {
    // A window given back while a host's subclass lay over this procedure
    // is no longer the engine's: everything goes on to its own procedure.
    if (window && window != g_Engine.NotifyWindow && window != g_Engine.AuxWindow)
        return PassOnKeptWindowFnL(window, msg, wParam, lParam);
    switch (msg) {
    case WM_EX_PRINT:
        // Print requests are the engine's own: answered, never passed on.
        return PrintMessageFnL(wParam);
    case WM_EX_PRTEVENT: {
        bool answered = false;
        LRESULT answer = HandlePrtEventFnL(window, (int)LOWORD(wParam), lParam, &answered);
        return answered ? answer : PassOnFnL(window, msg, wParam, lParam);
    }
    case WM_QVUSB: {
        // The front end sees the controller's block while the message is
        // passed on; then it goes back, however the message ends.
        ScopeUndo release([wParam, lParam] { ReleaseQvUsbBlockFnV(wParam, lParam); });
        // The engine's own handling failing (memory that cannot be had)
        // fails it alone: the notice still reaches the front end, and the
        // failure is told after.
        std::exception_ptr failure;
        try {
            HandleQvUsbFnV(window, wParam, lParam);
        } catch (...) {
            failure = std::current_exception();
        }
        LRESULT result = PassOnFnL(window, msg, wParam, lParam);
        if (failure)
            std::rethrow_exception(failure);
        return result;
    }
    case WM_NCDESTROY: {
        // A window that ends is given back: its reference on the library
        // goes, and the engine keeps no handle of it.
        LRESULT result = PassOnFnL(window, msg, wParam, lParam);
        SubclassedWindowEndsFnV(window);
        return result;
    }
    default:
        return PassOnFnL(window, msg, wParam, lParam);
    }
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<LRESULT>(0);
}

// A message that fails before it is handled fails as one whose handling
// failed: answered 0. On a thread that cannot keep the engine's frames
// (EngineFrame throws) it is told by its last error alone, with no box: the
// front end's handlers it would reach could let the library go under this
// procedure.
LRESULT CALLBACK NotifyWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
try {
    EngineFrame frame;
    return HandleNotifyMessageFnL(window, msg, wParam, lParam);
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<LRESULT>(0);
}
