// What the machine runs the benchmarks' 32-bit code on, found out rather
// than assumed: Linux runs a 32-bit x86 program under an emulator when
// binfmt_misc has an enabled entry for it, and Wine shows the Linux file
// system as drive Z:.
#pragma once
#include <windows.h>
#include <string.h>

// One line for the head of a benchmark's output.
static inline const char *ExecutionNote()
{
    HANDLE h = CreateFileA("Z:\\proc\\sys\\fs\\binfmt_misc\\qemu-i386", GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetFileAttributesA("Z:\\proc\\sys\\fs") == INVALID_FILE_ATTRIBUTES)
            return "32-bit code: cannot tell whether it runs natively or emulated";
        return "32-bit code runs natively (no i386 emulator is registered with binfmt_misc)";
    }
    char text[16] = "";
    DWORD got = 0;
    ReadFile(h, text, sizeof text - 1, &got, nullptr);
    CloseHandle(h);
    text[got] = '\0';
    if (strncmp(text, "enabled", 7) == 0)
        return "32-bit code runs under the i386 emulator registered with binfmt_misc";
    return "32-bit code runs natively (the i386 emulator entry of binfmt_misc is disabled)";
}
