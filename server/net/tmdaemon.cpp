/* The registration daemon: a UDP socket on [System Data] TQ_MANAGER_PORT
 * and a thread that takes the announcements of printers whose address is not
 * configured. A slot that accepts registration (Flag bit 0) takes the
 * sender's address when the announced number names it, and gives up the
 * address when the same printer takes another slot. */
#include "net/tmdaemon.h"
#include "net/push.h"
#include "net/tqserver.h"
#include "settings.h"
#include "threadlog.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

TMDaemonSt TmDaemon;

#define STOP_FIRST_WAIT_MS  1000

static void CleanUp(TMDaemonSt *d)
{
    if (d->sock != INVALID_SOCKET && d->sock != 0) closesocket(d->sock);
    if (d->hThread) CloseHandle(d->hThread);
    if (d->hStopEvent) CloseHandle(d->hStopEvent);
    memset(d, 0, sizeof *d);
    d->sock = INVALID_SOCKET;
}

int StartTMDaemon(HWND mainWnd, UINT value)
{
    TMDaemonSt *d = &TmDaemon;
    if (d->hThread) return 1;
    memset(d, 0, sizeof *d);
    int port = GetPrivateProfileIntA("System Data", "TQ_MANAGER_PORT", TMDAEMON_PORT_DEFAULT,
                                     ZOLGetIniFileName());
    d->sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (d->sock == INVALID_SOCKET) return 1;
    SOCKADDR_IN addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons((u_short)port);
    if (bind(d->sock, (const SOCKADDR *)&addr, sizeof addr) != 0) {
        TqsLog("bind() failed: %d\n", WSAGetLastError());
        CleanUp(d);
        return 0;
    }
    d->hStopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    /* The thread writes addresses into the server's session array: it
     * holds the array until it ends. */
    d->pSessions = HoldSessionArray(&d->dwSlotCount);
    DWORD tid = 0;
    HANDLE h = d->hStopEvent ? CreateThread(NULL, 0, TMDaemon, d, CREATE_SUSPENDED, &tid) : NULL;
    if (!h) {
        ReleaseSessionArray(d->pSessions);
        CleanUp(d);
        return 0;
    }
    d->dwThreadId = tid;
    d->hThread = h;
    d->nStopFlag = 0;
    d->hMainWnd = mainWnd;
    d->uValue = value;
    ResumeThread(h);
    TqsLog("StartTMDaemon successfully.\r\n");
    return 1;
}

int StopTMDaemon(TMDaemonSt *d)
{
    if (!d) return 1;
    if (d->hThread) {
        InterlockedExchange(&d->nStopFlag, 1);
        if (d->hStopEvent) SetEvent(d->hStopEvent);
        if (WaitLettingSentMessagesIn(d->hThread, STOP_FIRST_WAIT_MS) != WAIT_OBJECT_0) {
            /* Closing the socket ends whatever the thread waits for. */
            if (d->sock != INVALID_SOCKET && d->sock != 0) shutdown(d->sock, SD_BOTH);
            /* A registration may be checking whether a slot's printer
             * still answers: one exchange of the push client. */
            if (WaitLettingSentMessagesIn(d->hThread, PushStopWaitMs()) != WAIT_OBJECT_0) {
                /* Its record stays as it is for as long as it runs. */
                TqsLog("StopTMDaemon: the daemon thread is still at work.\r\n");
                return 1;
            }
        }
    }
    CleanUp(d);
    return 1;
}

/* ---- one announcement ---- */

static bool IsUsableSender(DWORD ip)
{
    if (ip == 0 || ip == 0xFFFFFFFF) return false;
    if ((ip >> 28) == 0xE) return false;   /* multicast */
    return true;
}

static void WriteSlotIp(UINT slot, DWORD ip)
{
    char section[8], text[20] = "";
    snprintf(section, sizeof section, "%02u", slot);
    if (ip)
        snprintf(text, sizeof text, "%i.%i.%i.%i", (int)(ip >> 24), (int)((ip >> 16) & 0xFF),
                 (int)((ip >> 8) & 0xFF), (int)(ip & 0xFF));
    WritePrivateProfileStringA(section, "IP", text, ZOLGetIniFileName());
}

static void SetSlotAddress(SessionSt *sessions, UINT slot, DWORD ip)
{
    sessions[slot].dwIp = ip;
    if (ServerSettings.pMachines && slot < ServerSettings.dwSlotCount) ServerSettings.pMachines[slot].dwIp = ip;
    WriteSlotIp(slot, ip);
}

/* A slot that holds another printer's address keeps it while that printer
 * answers the status command: a moved printer no longer answers. */
static bool HeldByAnsweringPrinter(TMDaemonSt *d, UINT slot, DWORD sender)
{
    DWORD held = d->pSessions[slot].dwIp;
    if (held == 0 || held == sender) return false;
    return SSCWatching(slot, "STAT", NULL, 0, &d->nStopFlag) >= 0;
}

/* Acts on one datagram of len bytes (text, terminated) from a sender. */
static void TakeAnnouncement(TMDaemonSt *d, const char *text, int len, const SOCKADDR_IN *from)
{
    DWORD sender = ntohl(from->sin_addr.s_addr);
    TqsLog("TMDaemon: recv{%s}. [ip=%s]\r\n", text, inet_ntoa(from->sin_addr));
    if (len <= TMDAEMON_PREFIX_LEN - 1) {
        TqsLog("TMDaemon: received data packet is too small.\r\n");
        return;
    }
    if (_strnicmp(text, TMDAEMON_PREFIX, TMDAEMON_PREFIX_LEN) != 0) {
        TqsLog("TMDaemon: received data is not TQ AIP format.\r\n");
        return;
    }
    const char *number = text + TMDAEMON_PREFIX_LEN;
    if (strlen(number) < 3 || number[0] < '0' || number[0] > '9') {
        TqsLog("TMDaemon: received data is not TQ AIP format@2.\r\n");
        return;
    }
    char digits[5] = "";
    strncpy(digits, number, 4);
    int tqNumber = atoi(digits);

    SessionSt *sessions = d->pSessions;
    DWORD count = d->dwSlotCount;
    if (!sessions || !IsUsableSender(sender)) {
        TqsLog("TMDaemon: announcement ignored.\r\n");
        return;
    }
    /* A printer configured for a slot that takes no registration stays
     * where it is configured. */
    for (DWORD slot = 0; slot < count; slot++) {
        if (!(sessions[slot].dwFlag & MACHINE_FLAG_REGISTRATION) && sessions[slot].dwIp == sender) {
            TqsLog("TMDaemon: the sender is configured for TQ No.%i.\r\n", (int)slot);
            return;
        }
    }
    DWORD named = (DWORD)(tqNumber % 100);
    bool taken = false;
    for (DWORD slot = 0; slot < count && !d->nStopFlag; slot++) {
        if (!(sessions[slot].dwFlag & MACHINE_FLAG_REGISTRATION) || named != slot + 1) continue;
        if (HeldByAnsweringPrinter(d, slot, sender)) {
            TqsLog("TMDaemon: TQ No.%i is held by a printer that answers.\r\n", (int)slot);
            continue;
        }
        /* A check broken off by the stop tells nothing: the slot stays. */
        if (d->nStopFlag) break;
        SetSlotAddress(sessions, slot, sender);
        char reply[64];
        int n = snprintf(reply, sizeof reply, "%s%.4s", TMDAEMON_REPLY, number);
        sendto(d->sock, reply, n, 0, (const SOCKADDR *)from, sizeof *from);
        TqsLog("TMDaemon: Settings of TQ No.%i is updated.\r\n", (int)slot);
        taken = true;
    }
    /* The sender gives up its other slots only once it has the one it
     * named. An announcement that moves nothing, such as one whose sender
     * was forged, leaves every printer where it is. */
    if (!taken) return;
    for (DWORD slot = 0; slot < count; slot++) {
        if (!(sessions[slot].dwFlag & MACHINE_FLAG_REGISTRATION) || named == slot + 1) continue;
        if (sessions[slot].dwIp != sender) continue;
        SetSlotAddress(sessions, slot, 0);
        TqsLog("TMDaemon: Settings of TQ No.%i is cleared.\r\n", (int)slot);
    }
}

/* Errors after which the socket can still receive: a datagram larger than
 * the buffer, and the report that a reply went to a printer that is gone. */
static bool IsTransientError(int ec)
{
    return ec == WSAEWOULDBLOCK || ec == WSAECONNRESET || ec == WSAEMSGSIZE || ec == WSAENETRESET ||
           ec == WSAETIMEDOUT || ec == WSAEINTR;
}

DWORD WINAPI TMDaemon(LPVOID param)
{
    TMDaemonSt *d = (TMDaemonSt *)param;
    WSAEVENT ev = WSACreateEvent();
    if (ev != WSA_INVALID_EVENT && WSAEventSelect(d->sock, ev, FD_READ) != 0) {
        WSACloseEvent(ev);
        ev = WSA_INVALID_EVENT;
    }
    char buf[TMDAEMON_DATAGRAM_MAX + 1];
    while (!d->nStopFlag) {
        if (ev != WSA_INVALID_EVENT) {
            WSAEVENT both[2] = {ev, d->hStopEvent};
            DWORD r = WSAWaitForMultipleEvents(2, both, FALSE, WSA_INFINITE, FALSE);
            if (r != WSA_WAIT_EVENT_0) break;
            WSANETWORKEVENTS ne;
            WSAEnumNetworkEvents(d->sock, ev, &ne);
        }
        SOCKADDR_IN from = {};
        int fromLen = sizeof from;
        int n = recvfrom(d->sock, buf, TMDAEMON_DATAGRAM_MAX, 0, (SOCKADDR *)&from, &fromLen);
        if (d->nStopFlag) break;
        if (n <= 0) {
            int ec = n < 0 ? WSAGetLastError() : 0;
            if (ec == WSAEWOULDBLOCK) continue;
            TqsLog("TMDaemon: recvfrom() ret=%i, err=%i.\r\n", n, ec);
            if (n < 0 && !IsTransientError(ec)) break;
            SwitchToThread();
            continue;
        }
        buf[n] = '\0';
        TakeAnnouncement(d, buf, n, &from);
    }
    TqsLog("TMDaemon: stop signal!\r\n");
    if (ev != WSA_INVALID_EVENT) {
        WSAEventSelect(d->sock, NULL, 0);
        WSACloseEvent(ev);
    }
    ReleaseSessionArray(d->pSessions);
    return 0;
}
