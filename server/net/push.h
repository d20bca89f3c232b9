/* Pushing files to the printers: the server as a TCP client on each
 * printer's port PORT_NUM + 1. STAT polls a printer's presence, the push
 * worker announces changed files and ends with FEND. Every exchange uses a
 * connection of its own and one request frame. */
#pragma once
#include <winsock2.h>
#include <windows.h>

/* Posted by the push worker to the main window when it has finished. */
#define WM_SSFP_DONE (WM_USER + 1)
/* Reports of the push to the main window, which owns the slot rows:
 * wParam SSFP_REPORT_STARTED (sent by StartSSFP: every push button off), or
 * SSFP_REPORT_SLOT with lParam = slot (posted by the worker: the slot's
 * status byte has changed, its icon follows it). */
#define WM_SSFP_REPORT (WM_APP + 0x40)
#define SSFP_REPORT_STARTED 0
#define SSFP_REPORT_SLOT    1

/* Results of SSC besides 1 (acknowledged) and 0 (refused). */
#define SSC_NO_LINK       (-1)   /* no socket, no connection, send or receive failed */
#define SSC_NO_ADDRESS    (-10)  /* the slot has no address */
#define SSC_NO_PORT       (-11)  /* the port setting is 0 */

#define PUSH_CONNECT_TIMEOUT_MS  2000
#define PUSH_RECV_TIMEOUT_MS     1000   /* [Winsock] LMRECVTIMEOUT default */
#define PUSH_CLOSE_TIMEOUT_MS    500
#define PUSH_REPLY_MAX           1056
/* Beyond the longest exchange, what a stop allows the threads of the push
 * and the registration for their ends. */
#define PUSH_STOP_SLACK_MS       1000

struct SessionSt;

/* One push worker at a time. */
struct SsfpParamSt {
    HANDLE hThread;          /* NULL or INVALID_HANDLE_VALUE when none */
    HWND   hMainWnd;
    int    nFirstSlot;
    int    nLastSlot;
    DWORD  dwThreadId;
    volatile LONG nStop;     /* set by StopSSFP: no further exchange */
    SessionSt *pSessions;    /* the session array the worker holds */
    DWORD  dwSlotCount;
};
extern SsfpParamSt SsfpParam;

/* Sends a four-character command ("STAT", "FEND") with optional data (at
 * most 256 bytes) to a slot's printer; 1, 0 or an SSC_ code. */
int SSC(UINT slot, const char *command, const void *data, int length);
/* Tells a slot's printer to fetch a file: word = 'D' + kind ("DFMT"), name
 * of at most 256 bytes. 1 when the printer acknowledged. */
int SSOF(UINT slot, const char *word, const char *name);
/* Connects within ms milliseconds; 0 connected, -1 not. The socket is
 * blocking again afterwards. */
int ConnectWithTimeout(SOCKET s, const SOCKADDR *addr, int addrLen, DWORD ms);
/* Starts the push worker for one slot or, with -1, for all; 1 started, 0
 * not (no slot, a slot outside the count, or a worker still running). */
int StartSSFP(HWND mainWnd, int slot);
/* The worker thread. */
DWORD WINAPI SSFP(LPVOID param);
/* Stops a running worker: no further exchange, an open question answered
 * No, and a wait of at most timeoutMs that lets messages sent to this
 * thread's windows in. 1 when no worker is left, 0 when it is still at work
 * after the wait. */
int StopSSFP(DWORD timeoutMs);
/* How long one exchange of the push client can take at most (connection,
 * the receive time-out of the settings file, close), with some slack: the
 * wait of a stop that lets the worker or the daemon end. */
DWORD PushStopWaitMs(void);
/* Called by the worker when it is done with the slots, just before it lets
 * go of the session array (NULL: nothing); the tests keep a worker there
 * past a stop. */
extern void (*g_pfnPushWorkerDone)(void);
/* What the main window does on WM_SSFP_DONE: closes the worker's handle
 * (once, whoever comes first). */
void CloseSsfpHandle(void);
/* The slot status of an SSC result: 1 online, 0 offline, negative unknown. */
int SlotStatusOfPoll(int result);

/* SSC for callers that need to break it off: stop, when not NULL, is
 * watched while connecting and receiving (a set flag fails the exchange). */
int SSCWatching(UINT slot, const char *command, const void *data, int length, volatile LONG *stop);
