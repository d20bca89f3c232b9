/* Whole reads and writes on system handles for the server's file code: a
 * transfer that moves fewer bytes than asked for is a failure. Positions
 * and sizes are 64-bit. */
#pragma once
#include <windows.h>
#include <stdint.h>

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

/* Moves the file pointer to pos, from the start unless how says otherwise. */
static inline bool SeekTo(HANDLE h, int64_t pos, DWORD how = FILE_BEGIN)
{
    LARGE_INTEGER li;
    li.QuadPart = pos;
    return SetFilePointerEx(h, li, NULL, how) != 0;
}

/* Size of an open file, or -1. */
static inline int64_t FileSizeOf(HANDLE h)
{
    LARGE_INTEGER li;
    return GetFileSizeEx(h, &li) ? li.QuadPart : -1;
}
