// Whether this 32-bit program runs under the i386 emulator that Linux
// registers with binfmt_misc (Wine shows the Linux file system as drive Z:),
// for figures and time limits that depend on it.
#pragma once
#include <windows.h>
#include <string.h>

// 1 emulated, 0 native, -1 when it cannot be told (no Linux file system).
static inline int RunsUnderEmulator()
{
    HANDLE h = CreateFileA("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return GetFileAttributesA("Z:\\proc\\sys\\fs") == INVALID_FILE_ATTRIBUTES ? -1 : 0;
    char text[16] = "";
    DWORD got = 0;
    ReadFile(h, text, sizeof text - 1, &got, NULL);
    CloseHandle(h);
    text[got] = '\0';
    return strncmp(text, "enabled", 7) == 0 ? 1 : 0;
}
