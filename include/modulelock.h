/* A lock for the shared tables of one source file: a critical section made
 * when the module is loaded (static initialisation) and never deleted, and
 * a guard that holds it for a scope. */
#pragma once
#include <windows.h>

class ModuleLock {
public:
    ModuleLock() { InitializeCriticalSection(&cs_); }
    ModuleLock(const ModuleLock &) = delete;
    ModuleLock &operator=(const ModuleLock &) = delete;

    class Hold {
    public:
        explicit Hold(ModuleLock &lock) : cs_(&lock.cs_) { EnterCriticalSection(cs_); }
        ~Hold() { LeaveCriticalSection(cs_); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        CRITICAL_SECTION *cs_;
    };

private:
    CRITICAL_SECTION cs_;
};
