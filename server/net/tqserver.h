/* The protocol server: one listening TCP socket, an accept thread that
 * matches each printer to its slot by address, and one session thread per
 * slot. */
#pragma once
#include <winsock2.h>
#include <windows.h>
#include "settings.h"

/* Registration string of the message a session posts to the main window
 * when it ends (wParam 1, lParam = slot). */
#define TQS_UPDATE_UI_MESSAGE_NAME "TQ SERVER WM_TQS_UPDATAE_UI_STRING"
#define TQS_UPDATE_UI_SESSION_END  1

/* Controls of a slot row on the main window. */
#define IDC_SLOT_WORD_BASE     1041   /* + slot: word text */
#define IDC_SLOT_RESULT_BASE   1061   /* + slot: result text */
#define IDC_SLOT_ICON_BASE     1101   /* + slot: status icon */
#define IDC_SLOT_PUSH_BASE     1081   /* + slot: push button */
#define IDC_SLOT_PROGRESS_BASE 29020  /* + slot: progress bar */
#define IDC_RUNNING_SESSIONS   29019
#define IDI_STATUS_OFFLINE     101
#define IDI_STATUS_ONLINE      102
#define IDI_STATUS_UNKNOWN     103

/* Modes of UpdateMachineStatus. */
#define STATUS_MODE_WORD_TEXT  0x04   /* also rewrite the word text */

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

/* Published through SessionTlsIndex by every session thread: the font code
 * of the conversions finds the printer's external fonts through it. */
struct SessionCtxSt {
    WORD  wSlot;
    WORD  wDrive;
    DWORD dwZero;
};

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
    /* The slot's history settings, copied when the server starts. */
    DWORD  dwHstCondition;  /* HSTCOND_ bits */
    char   szHstDir[MAX_PATH]; /* folder of the history text exports, with its backslash */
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
/* Thread-local slot of the session context; the program allocates it once
 * at start-up (TLS_OUT_OF_INDEXES until then). */
extern DWORD SessionTlsIndex;
/* Address the listening socket binds to, host byte order (INADDR_ANY). */
extern DWORD g_TqServerBindAddress;
/* How long stopping lets the sessions end on their own before it forces a
 * thread that holds no conversion (ms). */
extern DWORD g_TqServerStopWaitMs;

int StartTqServer(const ServerSettingsSt *settings, HWND mainWnd, UINT updateMsg);
int StopTqServer(void);
BOOL IsTqServerRunning(void);
int StopTqSessions(SessionSt *sessions, DWORD count);
void CloseSessionSlots(SessionSt *sessions, DWORD count, BOOL release);
int ApplyWinsockOptions(SOCKET s);
/* The same for a session's socket, giving the send and receive time-outs
 * the socket has afterwards (ms). */
int ApplySessionSocketOptions(SOCKET s, DWORD *sendTimeout, DWORD *recvTimeout);
/* Whether sessions log ([SYSTEM DATA] Log), as the settings file has it now. */
BOOL SessionLogWanted(void);
void CloseSocketGracefully(SOCKET s, DWORD timeoutMs);
/* What the main window does on the end message of a slot's session: waits
 * briefly for the thread, closes its handle and frees the slot. */
BOOL ReleaseSessionSlot(UINT slot);

/* ConverterLock: the format conversions and the font code keep process-wide
 * tables, so they run one at a time. The owner is recorded so that stopping
 * the server never forces a thread that holds it. */
void EnterConverterLock(void);
void LeaveConverterLock(void);
BOOL IsConverterLockHeldBy(DWORD threadId);

/* Accept thread and session thread procedures. */
DWORD WINAPI TQSDaemonProc(LPVOID param);
DWORD WINAPI TQSockCommProc(LPVOID session);

/* Running-session count: shown in the main window. */
void ShowRunningSessions(void);

/* Status panel of the main window. */
void UpdateMachineStatus(SessionSt *sessions, int mode, DWORD count);
void SetMachineStatusIcon(HWND wnd, UINT slot, int status);

/* How the panel shows a status block (tri-state: -1 leave, 0 hide, 1 show). */
struct StatusViewSt {
    int  nShowBar;
    int  nShowText;
    int  nBar;              /* -1: leave the bar's position */
    UINT uTextId;           /* 0: empty text; else message id */
    BOOL bFormatFailure;    /* uTextId is the failure format (step, error) */
    UINT uWordTextId;       /* text of the word, 0 when none */
    BOOL bWordDone;         /* the word text becomes the finished text */
};
void ComputeStatusView(const SessionStatusSt *st, StatusViewSt *view);
