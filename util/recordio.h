/* Private helpers of the record-file code: whole reads and writes on system
 * handles, and the checks that a record file's header and field table
 * describe bytes that are really there. */
#pragma once
#include "internal.h"

/* HFILE is the integer form of a system file handle. */
static inline HANDLE RecHandleOf(HFILE hf)
{
    return (HANDLE)(INT_PTR)hf;
}

/* Reads or writes exactly n bytes; anything less is a failure. */
bool RecReadExact(HANDLE h, void *buf, DWORD n);
bool RecWriteExact(HANDLE h, const void *buf, DWORD n);
bool RecSeek(HANDLE h, INT64 pos);
/* Bytes read, stopping early only at the end of the file; -1 on a read error. */
INT64 RecReadUpTo(HANDLE h, void *buf, DWORD n);

