/* The protocol server: one listening TCP socket, an accept thread that
 * matches each printer to its slot by address, and one session thread per
 * slot. */
#pragma once
#include <winsock2.h>
#include <windows.h>
#include "settings.h"
#include "lockheld.h"

/* Registration string of the message through which the server reports to
 * the main window; wParam tells what happened, lParam is the slot. The
 * server never touches a window itself: the window updates what it shows
 * when it takes the message. */
#define TQS_UPDATE_UI_MESSAGE_NAME "TQ SERVER WM_TQS_UPDATAE_UI_STRING"
#define TQS_UPDATE_UI_SESSION_END  1  /* the slot's session has ended */
#define TQS_UPDATE_UI_ROW          2  /* the slot's row: modes in SessionSt.nRowModes */
#define TQS_UPDATE_UI_SESSIONS     3  /* the running-session count changed */
#define TQS_UPDATE_UI_NOTICE       4  /* a session's message waits (TakeSessionNotice) */
#define TQS_UPDATE_UI_SLOT_STATUS  5  /* the slot's status byte changed */

/* SessionSt.nRowModes: a refresh of the row has been posted and not yet
 * taken; the low 16 bits gather the modes asked for meanwhile. */
#define ROW_REFRESH_POSTED     0x10000

/* Slot status (SessionSt.byStatus). */
#define SLOT_STATUS_UNKNOWN    0
#define SLOT_STATUS_OFFLINE    1
#define SLOT_STATUS_ONLINE     2

#define STATUS_FLAG_FAILED     0x8000
#define STATUS_STAGE_DONE      100

/* Progress of a slot's session, written by the session and read by the
 * status panel and the transfer log. */
struct SessionStatusSt {
    WORD     wWord;         /* current word, 0 when none */
    WORD     wStage;        /* 0 to 99 running, 100 finished */
    WORD     wFlags;        /* STATUS_FLAG_FAILED */
    DWORD    dwTotal;       /* bytes of the transfer (file size) */
    DWORD    dwDone;        /* bytes done */
    DWORD    dwReceived;    /* bytes received (uploads) */
    INT32    nError;        /* system or socket error, BCC retries, or marks */
    char     szMachine[4];  /* machine field of a V1 printer, NUL-terminated */
    DWORD    dwElapsedMs;   /* whole session */
    char     szFileName[32]; /* requested name without drive prefix */
    LONGLONG llStart;       /* performance counter at accept */
    BYTE     byDrive;       /* drive digit of the request */
    BYTE     byStep;        /* last step reached */
};

#include "sessionctx.h"

struct SessionSt {
    SOCKADDR_IN peer;       /* the connected printer */
    volatile SOCKET sock;   /* the connection, 0 when none */
    volatile DWORD dwIp;    /* configured address, host byte order; 0 = none */
    DWORD  dwFlag;          /* the slot's Flag word */
    WORD   wReserved1;
    WORD   wReserved2;
    WORD   wSlot;           /* 0 to 14 */
    volatile BYTE byStatus; /* SLOT_STATUS_ */
    HWND   hOwner;          /* owner window of messages (none) */
    HANDLE hStopEvent;      /* SessionStopEvent */
    volatile HANDLE hThread;
    volatile DWORD dwThreadId;
    volatile LONG nStopFlag;
    SessionStatusSt status;
    /* Set by the session just before it reports its end, so that a late end
     * message never releases a newer session of the same slot. */
    volatile LONG nEnded;
    /* Panel refresh asked of the main window (ROW_REFRESH_POSTED | modes). */
    volatile LONG nRowModes;
    /* The slot's history settings, copied when the server starts. */
    DWORD  dwHstCondition;  /* HSTCOND_ bits */
    char   szHstDir[MAX_PATH]; /* folder of the history text exports, with its backslash */
    /* The event of the session's socket events and of its close, made once
     * with the slot and handed to each session in turn. It resets itself
     * when a wait takes it; every receive or send lets the socket signal it
     * again. */
    WSAEVENT hSockEvent;
};

struct ServerSt {
    DWORD  dwSlotCount;
    WORD   wPort;
    volatile LONG nRunningSessions;
    SOCKET listenSock;
    SessionSt *pSessions;
    HWND   hMainWnd;
    UINT   uUpdateMsg;      /* WM_TQS_UPDATAE_UI */
    HANDLE hQuitEvent;      /* ServerQuitEvent */
    HANDLE hAcceptThread;
    DWORD  dwAcceptThreadId;
    volatile LONG nQuit;
    char  *pszDirectory;
    char  *pszDbExt, *pszFmtExt, *pszImgExt, *pszHisExt;
    char  *pszSchExt, *pszPreExt, *pszLogExt, *pszBinExt;
};

/* The server context (valid while the server runs). */
extern ServerSt TqServer;
/* Address the listening socket binds to, host byte order (INADDR_ANY). */
extern DWORD g_TqServerBindAddress;
/* How long a session waits for the turn of a stored file that another
 * writer holds (a drop-folder import, whose last try may show a message to
 * the operator) before it answers EX and stores nothing, in ms. */
extern DWORD g_StoredFileTurnWaitMs;

/* A helper thread that writes into the session array (the push worker, the
 * registration daemon) holds it while it runs: the array of the running
 * server, with its slot count, or NULL when the server is not running.
 * The array is freed when the server has stopped and every holder has
 * released it. */
SessionSt *HoldSessionArray(DWORD *count);
void ReleaseSessionArray(SessionSt *sessions);
/* Frees the memory of a session array nobody holds (the default of
 * g_pfnFreeSessionArray, which a test replaces to watch that memory after
 * the free). */
void FreeSessionArray(SessionSt *sessions, DWORD count);
extern void (*g_pfnFreeSessionArray)(SessionSt *sessions, DWORD count);

int StartTqServer(const ServerSettingsSt *settings, HWND mainWnd, UINT updateMsg);
int StopTqServer(void);
BOOL IsTqServerRunning(void);
int StopTqSessions(SessionSt *sessions, DWORD count);
void CloseSessionSlots(SessionSt *sessions, DWORD count, BOOL release);
int ApplyWinsockOptions(SOCKET s);
/* The same for a session's socket, giving the send and receive time-outs
 * the socket has afterwards (ms). */
int ApplySessionSocketOptions(SOCKET s, DWORD *sendTimeout, DWORD *recvTimeout);
/* The same for a connection the running server accepted. Such sockets all
 * start with the same options, so these are read from the first one only
 * and each later connection only gets what differs from them set. */
int ApplyAcceptedSocketOptions(SOCKET s, DWORD *sendTimeout, DWORD *recvTimeout);
/* Whether sessions log ([SYSTEM DATA] Log), as the settings file has it now. */
BOOL SessionLogWanted(void);
/* The most bytes one upload may bring ([SYSTEM DATA] MAX_UPLOAD_SIZE), as
 * the settings file has it now. The default, 64 MB, is far above any file a
 * printer holds, and about what a download reply can announce at all (65535
 * segments of 1016 bytes). */
#define SESSION_UPLOAD_MAX_DEFAULT (64UL * 1024 * 1024)
DWORD SessionUploadMax(void);
void CloseSocketGracefully(SOCKET s, DWORD timeoutMs);
/* The same with an event of the caller's, selected on the socket for the
 * close in place of one made for it (WSA_INVALID_EVENT: one is made). */
void CloseSocketGracefullyWith(SOCKET s, DWORD timeoutMs, WSAEVENT ev);
/* Waits for an object while letting messages that other threads send to
 * this thread's windows through. */
DWORD WaitLettingSentMessagesIn(HANDLE h, DWORD ms);
/* What the main window does on the end message of a slot's session: waits
 * briefly for the thread, closes its handle and frees the slot. */
BOOL ReleaseSessionSlot(UINT slot);

/* ConverterLock: the format conversions and the font code keep process-wide
 * tables, so they run one at a time; IsConverterLockHeldBy tells whether a
 * thread holds it. */
void EnterConverterLock(void);
void LeaveConverterLock(void);
BOOL IsConverterLockHeldBy(DWORD threadId);
/* The converter lock held for a scope. */
using ConverterLockHeld = LockHeld<EnterConverterLock, LeaveConverterLock>;

/* Accept thread and session thread procedures. */
DWORD WINAPI TQSDaemonProc(LPVOID param);
DWORD WINAPI TQSockCommProc(LPVOID session);

/* Reports to the main window (posted, never waited for): the slot's row
 * with a refresh mode (UpdateMachineStatus), and the running-session count. */
void PostRowRefresh(SessionSt *s, int mode);
void PostRunningSessions(void);
void PostSlotStatus(SessionSt *s);
/* The refresh modes asked for a slot's row since the last call (0: none);
 * the main window calls it when it takes TQS_UPDATE_UI_ROW. */
int TakeRowRefresh(SessionSt *s);
