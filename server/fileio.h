/* Whole reads and writes on system handles for the server's file code: a
 * transfer that moves fewer bytes than asked for is a failure. */
#pragma once
#include <windows.h>

/* HFILE is the integer form of a system file handle. */
static inline HANDLE HandleOf(HFILE hf)
{
    return (HANDLE)(INT_PTR)hf;
}

static inline bool ReadWhole(HANDLE h, void *buf, DWORD n)
{
    DWORD got = 0;
    return ReadFile(h, buf, n, &got, NULL) && got == n;
}

/* Nothing to write is done at once (an empty area may have no buffer). */
static inline bool WriteWhole(HANDLE h, const void *buf, DWORD n)
{
    DWORD put = 0;
    return n == 0 || (WriteFile(h, buf, n, &put, NULL) && put == n);
}
