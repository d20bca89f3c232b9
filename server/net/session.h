/* One printer session: the state of TQSockCommProc, its frame reading and
 * sending, and the entry points of the request handling.
 *
 * The session loop reads one frame at a time (by the length its header
 * announces), checks it, handles the protocol switch and the identity
 * checks, and hands every frame that reaches the dispatch step to
 * ServeSessionRequest. When the session ends, FinishSessionRequest runs the
 * post-processing of the request before the transfer log entry and the last
 * reply. */
#pragma once
#include "net/tqserver.h"
#include "net/frames.h"

/* Step tags written into SessionStatusSt.byStep. */
enum TqsStep {
    STEP_WAIT_FRAME = 1,
    STEP_FRAME_RECEIVED = 2,
    STEP_FRAME_CHECK = 3,
    STEP_BCC_ERROR = 4,
    STEP_SEQUENCE_CHECK = 5,
    STEP_DISPATCH = 10,
    STEP_UPLOAD_PATH = 11,
    STEP_UPLOAD_TEMP = 12,
    STEP_UF_PREFIX = 13,
    STEP_DOWNLOAD_START = 14,
    STEP_DOWNLOAD_PATH = 15,
    STEP_DOWNLOAD_OPEN = 18,
    STEP_DOWNLOAD_FIRST = 19,
    STEP_LIST_START = 30,
    STEP_LIST_NAME = 31,
    STEP_LIST_BUILT = 32,
    STEP_NG = 35,
    STEP_EX = 36,
    STEP_ED = 37,
    STEP_OK = 50,
    STEP_OK_UPLOAD = 51,
    STEP_OK_DOWNLOAD = 53,
    STEP_READ_SEGMENT = 54,
    STEP_OK_LIST = 55,
    STEP_OK_UNEXPECTED = 58,
    STEP_PP = 60,
    STEP_PP_REFUSED = 61,
    STEP_PP_POSITION = 62,
    STEP_PP_MEMORY = 63,
    STEP_UNKNOWN_WORD = 69,
    STEP_QUIT_SENDING = 70,
    STEP_COMPLETE = 81,
};

/* What a request step tells the session loop. */
#define SESSION_CONTINUE 0  /* word in progress: send the pending reply, receive again;
                               no word in progress: the request is complete */
#define SESSION_END      1  /* end the session now (any reply was sent already) */

/* Results of the frame reader. */
#define FRAME_READ_OK     0
#define FRAME_READ_CLOSED 1  /* the peer closed: nothing received */
#define FRAME_READ_ERROR  2  /* socket error or time-out (nLastError) */
#define FRAME_READ_QUIT   3  /* the server is stopping */

#define SESSION_RX_SIZE (TQS_FRAME_MAX * 2)

struct SessionWorkSt {
    SessionSt *pSession;
    ServerSt  *pServer;
    SOCKET     sock;
    WSAEVENT   hSockEvent;
    DWORD      dwRecvTimeout;   /* ms a frame may take to arrive; 0 = no limit */
    DWORD      dwSendTimeout;   /* ms a send may wait; 0 = no limit */
    int        nLastError;      /* socket error of the last failed read or send */

    /* Bytes received and not yet taken as a frame. */
    BYTE   rx[SESSION_RX_SIZE];
    size_t rxHave;

    /* The current frame and what it carries. */
    BYTE   frame[TQS_FRAME_MAX];
    size_t frameLen;
    BYTE   byPacketType;        /* V2 packet type of the frame */
    WORD   wFrameWord;          /* the frame's word (V2 data segments: OK) */
    const BYTE *pData;          /* the frame's data */
    UINT   nData;

    /* Protocol state. */
    int    nVersion;            /* 0 before the first frame, 1, 2 */
    UINT   uSegmentSize;        /* 247 in V1, 1016 in V2 */
    WORD   wCmdGot;             /* word in progress, 0 when none */
    WORD   wPrinterType;
    char   szMachine[4];        /* machine field of the V1 printer */
    BYTE   prepOK[V1_FRAME_OVERHEAD];
    BYTE   prepEX[V1_FRAME_OVERHEAD];
    BYTE   prepED[V1_FRAME_OVERHEAD];
    BYTE   request[V2REQ_MIN];  /* bytes 0-36 of the V2 request in progress */
    int    nBccErrors;
    int    nSequenceErrors;     /* V1 frames out of sequence in a row */
    int    nEmptyReceives;

    /* The reply to send when the step is done. */
    BYTE   reply[TQS_FRAME_MAX + 16];
    size_t replyLen;

    /* Request in progress (filled by the request handling). */
    WORD   wRequestWord;        /* word of the request begun; kept when it completes */
    BOOL   bRequestBegun;       /* the request's first frame was served */
    char   szPath[MAX_PATH];    /* full path of the requested file */
    int    nFolderFlag;         /* 0 COMMON, 1 the slot's folder */
    const char *pszWordExt;     /* extension of the word for the transfer log, or NULL */
    char   szWordExt[64];       /* where pszWordExt points */
    BOOL   bTransferServed;     /* a download or upload reached its end */
    char   szTempFile[MAX_PATH];
    HANDLE hFile;
    DWORD  dwRemaining;         /* bytes before the TQP block of a TQ5 format */
    BOOL   bTqpBoundary;        /* DF: the main part ends where the TQP block starts */
    BOOL   bTqpWritten;         /* UF: the TQP block has come */
    BYTE  *pList;
    DWORD  dwListLen;
    DWORD  dwListPos;
    WORD   wCounter;            /* V2 data-segment counter */
    DWORD  dwUploadMax;         /* bytes an upload may bring */
    int    nEmptyOks;           /* OK frames without data in a row during an upload */
    char   szHstText[MAX_PATH];
    BYTE   tqfPrefix[16];
    BYTE   tqpHeader[8];
    void  *pUser;               /* free for the request handling */

    SessionCtxSt ctx;
};

/* ---- request handling: entry points ---- */

/* Serves the frame that reached the dispatch step (w->wFrameWord, w->pData,
 * w->nData). Sets w->wCmdGot while a request runs, and the pending reply. */
int ServeSessionRequest(SessionWorkSt *w);
/* Post-processing of the request at the end of the session: runs before the
 * transfer log entry; sets STATUS_FLAG_FAILED when it fails. Releases what
 * the request handling holds (files, lists, temporary files). */
void FinishSessionRequest(SessionWorkSt *w);

/* The request handling can be replaced as a whole (NULL restores the
 * built-in one); the replacement may call the two functions above. */
typedef int (*SessionServeProc)(SessionWorkSt *w);
typedef void (*SessionFinishProc)(SessionWorkSt *w);
void SetSessionRequestProcs(SessionServeProc serve, SessionFinishProc finish);

/* ---- what the request handling uses ---- */

void SetSessionStep(SessionWorkSt *w, int step);
/* Sends bytes now; FALSE on failure or when the server quits while sending
 * (logged, w->nLastError set). */
BOOL SessionSend(SessionWorkSt *w, const void *bytes, size_t n);
/* Pending replies. */
void SetPendingReply(SessionWorkSt *w, const BYTE *frame, size_t n);
void SetPendingV1(SessionWorkSt *w, const char *word, const void *data, UINT n);
void SetPendingV2Word(SessionWorkSt *w, const char *word, const void *data, UINT n);
void SetPendingV2Data(SessionWorkSt *w, const void *data, UINT n);  /* next counter */
/* Immediate replies of the error paths. */
BOOL SendPreparedEX(SessionWorkSt *w);
BOOL SendErrorReply(SessionWorkSt *w);          /* V2 word frame EX in V2, prepared EX in V1 */
BOOL SendV2Word(SessionWorkSt *w, const char *word, const void *data, UINT n);
BOOL SendV1(SessionWorkSt *w, const char *word, const void *data, UINT n);
/* Asks the main window to refresh this session's panel row (posted). */
void RefreshSessionRow(SessionWorkSt *w, int mode);
/* Sets the drive digit of the request (status block and session context). */
void SetSessionDrive(SessionWorkSt *w, int drive);

/* Frame reader: one whole frame into w->frame / w->frameLen. */
int ReadSessionFrame(SessionWorkSt *w);
