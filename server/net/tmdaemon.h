/* The registration daemon: printers whose address is not configured announce
 * themselves by UDP, and a slot that accepts registration takes the sender's
 * address. */
#pragma once
#include <winsock2.h>
#include <windows.h>

#define TMDAEMON_PORT_DEFAULT  192
#define TMDAEMON_DATAGRAM_MAX  256
/* An announcement: the prefix (any case), then the TQ number as text of at
 * least three characters; the first four count, and their value modulo 100
 * is the slot + 1. */
#define TMDAEMON_PREFIX        "TQ-530RII broadcast message, machine:"
#define TMDAEMON_PREFIX_LEN    37
/* The answer to the sender: this text and the (at most) four characters. */
#define TMDAEMON_REPLY         "TQ-Server OK, attn:"

struct SessionSt;

struct TMDaemonSt {
    SOCKET sock;
    HWND   hMainWnd;
    UINT   uValue;
    HANDLE hStopEvent;       /* TMDaemonStopEvent */
    HANDLE hThread;
    DWORD  dwThreadId;
    volatile LONG nStopFlag;
    SessionSt *pSessions;    /* the session array the thread holds */
    DWORD  dwSlotCount;
};
extern TMDaemonSt TmDaemon;

/* 1 running (also when nothing could be started), 0 failed. */
int StartTMDaemon(HWND mainWnd, UINT value);
/* Stops the thread (a bounded wait that covers one exchange of the push
 * client, never forced) and releases the record. A thread still at work
 * after the wait keeps its record: hThread stays set. */
int StopTMDaemon(TMDaemonSt *daemon);
/* The daemon thread. */
DWORD WINAPI TMDaemon(LPVOID daemon);
