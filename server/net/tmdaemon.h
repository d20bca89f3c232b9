/* The registration daemon: printers whose address is not configured announce
 * themselves by UDP, and a slot that accepts registration takes the sender's
 * address. */
#pragma once
#include <winsock2.h>
#include <windows.h>

struct TMDaemonSt {
    SOCKET sock;
    HWND   hMainWnd;
    UINT   uValue;
    HANDLE hStopEvent;       /* TMDaemonStopEvent */
    HANDLE hThread;
    DWORD  dwThreadId;
    volatile LONG nStopFlag;
};
extern TMDaemonSt TmDaemon;

/* 1 running (also when nothing could be started), 0 failed. */
int StartTMDaemon(HWND mainWnd, UINT value);
int StopTMDaemon(TMDaemonSt *daemon);
