/* A process-wide lock of the server, taken by its enter routine and given
 * back by its leave routine, held for a scope whichever way the scope is
 * left; the system's last error passes the leave unchanged. */
#pragma once
#include <windows.h>

template <void (*Enter)(void), void (*Leave)(void)>
class LockHeld {
public:
    LockHeld() { Enter(); }
    ~LockHeld()
    {
        DWORD ec = GetLastError();
        Leave();
        SetLastError(ec);
    }
    LockHeld(const LockHeld &) = delete;
    LockHeld &operator=(const LockHeld &) = delete;
};
