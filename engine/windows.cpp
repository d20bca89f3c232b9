// The front end's windows: VB_SetWindow stores them by kind and subclasses
// the notify and auxiliary windows with NotifyWndProc.
#include "engine.h"
#include "qvusb.h"
#include "tqlib.h"

// Gives a window its procedure back.
static void RestoreProcFnV(HWND window, WNDPROC saved)
{
    if (window && saved && IsWindow(window))
        SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)saved);
}

// The two kinds of window the engine subclasses.
struct SubclassedKind {
    HWND *window;
    WNDPROC *saved;
};
static const SubclassedKind NotifyKind = {&g_Engine.NotifyWindow, &g_Engine.NotifySavedProc};
static const SubclassedKind AuxKind = {&g_Engine.AuxWindow, &g_Engine.AuxSavedProc};

// Makes window the one of a subclassed kind: the previous one gets its
// procedure back, the new one (when not null) runs NotifyWndProc first.
// One window may be both kinds: it is subclassed once, and both kinds pass
// on to the procedure it had before the engine (never to NotifyWndProc
// itself, which would call itself without end); it keeps the engine's
// procedure while the other kind still holds it.
// false when window is already the registered one.
static bool ReplaceSubclassedWindowFnB(const SubclassedKind &kind, const SubclassedKind &other,
                                       HWND window)
{
    if (window == *kind.window)
        return false;
    if (*kind.saved) {
        if (*kind.window != *other.window)
            RestoreProcFnV(*kind.window, *kind.saved);
        *kind.saved = nullptr;
    }
    *kind.window = window;
    if (window) {
        if (window == *other.window && *other.saved)
            *kind.saved = *other.saved;
        else
            *kind.saved = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)NotifyWndProc);
    }
    return true;
}

void RestoreSubclassedWindowsFnV()
{
    struct { HWND window; WNDPROC *saved; } kinds[] = {
        {g_Engine.NotifyWindow, &g_Engine.NotifySavedProc},
        {g_Engine.AuxWindow, &g_Engine.AuxSavedProc},
    };
    for (auto &k : kinds) {
        // A window another party subclassed after us keeps its chain.
        if (k.window && *k.saved && IsWindow(k.window) &&
            GetWindowLongPtrA(k.window, GWLP_WNDPROC) == (LONG_PTR)NotifyWndProc)
            RestoreProcFnV(k.window, *k.saved);
        *k.saved = nullptr;
    }
}

QVPRTDLL_API int WINAPI VB_SetWindow(HWND window, int kind)
{
    switch (kind) {
    case VBW_OWNER:
        g_Engine.OwnerWindow = window;
        break;
    case VBW_NOTIFY:
        if (ReplaceSubclassedWindowFnB(NotifyKind, AuxKind, window)) {
            SetVBWndFnV(g_Engine.NotifyWindow, nullptr);
            SetVBMsgFnV(MessageSlotTable[9], MessageSlotTable[7], MessageSlotTable[8], VB_MESSAGE_SLOT_SIZE);
            QvVTSubBindMsg(g_Engine.NotifyWindow, WM_QVUSB);
        }
        break;
    case VBW_LIBMESSAGE:
        SetVBWndFnV(nullptr, window);
        break;
    case VBW_CTRL_VALUE:
        g_Engine.CtrlValueWindow = window;
        break;
    case VBW_CTRL_START:
        g_Engine.CtrlStartWindow = window;
        break;
    case VBW_CTRL_TEXT:
        g_Engine.CtrlTextWindow = window;
        break;
    case VBW_CTRL_RELAY:
        g_Engine.CtrlRelayWindow = window;
        break;
    case VBW_AUX:
        ReplaceSubclassedWindowFnB(AuxKind, NotifyKind, window);
        break;
    default:
        break;
    }
    return 1;
}
