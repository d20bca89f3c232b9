// The volume of the library's temp folder as GetDiskFreeSpaceExA of the
// test program (the server's code linked in) reports it while the object
// lives: free bytes free, to the caller and in all, and total bytes in all
// (0: as the volume has it). One at a time.
#pragma once
#include "importpatch.h"
#include <atomic>

class TempVolume {
public:
    explicit TempVolume(ULONGLONG free = 1ull << 42, ULONGLONG total = 0)
        : patch_(GetModuleHandleA(nullptr), "kernel32.dll", "GetDiskFreeSpaceExA", (void *)Report)
    {
        if (patch_.ok()) s_original = patch_.original<void *>();
        s_free = free;
        s_total = total;
    }
    TempVolume(const TempVolume &) = delete;
    TempVolume &operator=(const TempVolume &) = delete;

    bool ok() const { return patch_.ok(); }
    void SetFree(ULONGLONG free) { s_free = free; }

private:
    static BOOL WINAPI Report(LPCSTR dir, PULARGE_INTEGER avail, PULARGE_INTEGER total, PULARGE_INTEGER free)
    {
        if (!((decltype(&GetDiskFreeSpaceExA))s_original.load())(dir, avail, total, free)) return FALSE;
        if (avail) avail->QuadPart = s_free;
        if (free) free->QuadPart = s_free;
        if (total && s_total) total->QuadPart = s_total;
        return TRUE;
    }

    ImportPatch patch_;
    static inline std::atomic<void *> s_original{nullptr};
    static inline std::atomic<ULONGLONG> s_free{0}, s_total{0};
};
