/* The GDI objects a process holds, for the print engine's resource check
 * and the tests that watch drawings for leaks. GetGuiResources gives the
 * count on Windows; Wine answers 0 whatever the process holds, and there
 * the used entries of the process's GDI handle table are counted instead:
 * Wine's table, which the process environment block points to (its field
 * at 0x94 in 32-bit code), holds 0x10000 entries of 24 bytes, an entry in
 * use when its type byte (offset 14) is not 0. */
#pragma once
#include <windows.h>
#include <winternl.h>

static inline DWORD GdiObjectCount(void)
{
    DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n) return n;
#if defined(_WIN64)
    return 0;
#else
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return 0;
    typedef LONG(WINAPI * QueryFn)(HANDLE, PROCESSINFOCLASS, void *, ULONG, ULONG *);
    QueryFn query = (QueryFn)(void *)GetProcAddress(ntdll, "NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION info;
    if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, NULL) < 0 ||
        !info.PebBaseAddress)
        return 0;
    const BYTE *table = *(const BYTE *const *)((const BYTE *)info.PebBaseAddress + 0x94);
    if (!table) return 0;
    for (DWORD i = 0; i < 0x10000; i++) n += table[(size_t)i * 24 + 14] != 0;
    return n;
#endif
}
