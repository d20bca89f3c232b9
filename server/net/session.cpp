/* The session thread of one printer slot: frame reading and sending, the
 * frame checks, the protocol switch, the identity checks and the end
 * sequence. What each request does is in requests.cpp. */
#include "net/session.h"
#include "net/notices.h"
#include "threadlog.h"
#include "msgids.h"
#include "tqlib.h"
#include <shlwapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <exception>

#define EMPTY_RECEIVES_MAX 5
#define BCC_ERRORS_MAX     5
#define SEQUENCE_ERRORS_MAX 5
#define CLOSE_WAIT_MS      500

/* ---- small helpers ---- */

void SetSessionStep(SessionWorkSt *w, int step)
{
    w->pSession->status.byStep = (BYTE)step;
}

void RefreshSessionRow(SessionWorkSt *w, int mode)
{
    PostRowRefresh(w->pSession, mode);
}

void SetSessionDrive(SessionWorkSt *w, int drive)
{
    if (drive < 0 || drive > 2) return;
    w->pSession->status.byDrive = (BYTE)drive;
    w->ctx.wDrive = (WORD)drive;
}

static bool Quitting(const SessionWorkSt *w)
{
    return w->pServer->nQuit != 0;
}

static DWORD TimeLeft(DWORD start, DWORD limit)
{
    if (limit == 0) return WSA_INFINITE;
    DWORD spent = GetTickCount() - start;
    return spent >= limit ? 0 : limit - spent;
}

/* Waits for the socket's events or the server's quit. 0: the socket has
 * news (or the wait timed out), 1: the server quits. The slot's event
 * resets itself as the wait takes it. */
static int WaitSocket(SessionWorkSt *w, DWORD ms)
{
    WSAEVENT both[2] = {w->hSockEvent, w->pServer->hQuitEvent};
    DWORD r = WSAWaitForMultipleEvents(2, both, FALSE, ms, FALSE);
    return r == WSA_WAIT_EVENT_0 + 1 || Quitting(w) ? 1 : 0;
}

/* ---- frame reading ---- */

/* Moves the first n received bytes into the frame buffer. */
static void TakeFrame(SessionWorkSt *w, size_t n)
{
    if (n > TQS_FRAME_MAX) n = TQS_FRAME_MAX;
    if (n > w->rxHave) n = w->rxHave;
    memcpy(w->frame, w->rx, n);
    w->frameLen = n;
    memmove(w->rx, w->rx + n, w->rxHave - n);
    w->rxHave -= n;
}

/* Reads one frame by the length its header announces. Bytes that arrive
 * behind it stay for the next call. Bytes that cannot start a frame, a
 * frame too long for the buffer, and a frame cut short by the time-out are
 * handed on as they are, so that the frame checks reject them. */
int ReadSessionFrame(SessionWorkSt *w)
{
    w->frameLen = 0;
    w->nLastError = 0;
    DWORD start = GetTickCount();
    for (;;) {
        if (Quitting(w)) return FRAME_READ_QUIT;
        if (w->rxHave) {
            long need = ExpectedFrameLength(w->rx, w->rxHave, w->nVersion >= 2);
            if (need < 0) {
                TakeFrame(w, w->rxHave);
                return FRAME_READ_OK;
            }
            if (need > TQS_FRAME_MAX) {
                TakeFrame(w, w->rxHave);
                return FRAME_READ_OK;
            }
            if (need > 0 && w->rxHave >= (size_t)need) {
                TakeFrame(w, (size_t)need);
                return FRAME_READ_OK;
            }
        }
        int r = recv(w->sock, (char *)w->rx + w->rxHave, (int)(SESSION_RX_SIZE - w->rxHave), 0);
        if (r > 0) {
            w->rxHave += (size_t)r;
            continue;
        }
        if (r == 0) {
            w->rxHave = 0;
            return FRAME_READ_CLOSED;
        }
        int ec = WSAGetLastError();
        if (ec != WSAEWOULDBLOCK) {
            w->rxHave = 0;
            w->nLastError = ec;
            return FRAME_READ_ERROR;
        }
        DWORD left = TimeLeft(start, w->dwRecvTimeout);
        if (left == 0) {
            if (w->rxHave) {
                TakeFrame(w, w->rxHave);
                return FRAME_READ_OK;
            }
            w->nLastError = WSAETIMEDOUT;
            return FRAME_READ_ERROR;
        }
        if (WaitSocket(w, left)) return FRAME_READ_QUIT;
    }
}

/* ---- sending ---- */

BOOL SessionSend(SessionWorkSt *w, const void *bytes, size_t n)
{
    const char *p = (const char *)bytes;
    size_t sent = 0;
    DWORD start = GetTickCount();
    w->nLastError = 0;
    while (sent < n) {
        int r = send(w->sock, p + sent, (int)(n - sent), 0);
        if (r > 0) {
            sent += (size_t)r;
            continue;
        }
        int ec = WSAGetLastError();
        if (ec != WSAEWOULDBLOCK) {
            w->nLastError = ec;
            return FALSE;
        }
        DWORD left = TimeLeft(start, w->dwSendTimeout);
        if (left == 0) {
            w->nLastError = WSAETIMEDOUT;
            return FALSE;
        }
        if (WaitSocket(w, left)) return FALSE;
    }
    return TRUE;
}

void SetPendingReply(SessionWorkSt *w, const BYTE *frame, size_t n)
{
    if (n > sizeof w->reply) n = 0;
    if (n) memcpy(w->reply, frame, n);
    w->replyLen = n;
}

void SetPendingV1(SessionWorkSt *w, const char *word, const void *data, UINT n)
{
    w->replyLen = BuildV1Frame(w->reply, word, w->szMachine, n, data);
}

void SetPendingV2Word(SessionWorkSt *w, const char *word, const void *data, UINT n)
{
    if (n > TQS_FRAME_MAX) n = TQS_FRAME_MAX;
    w->replyLen = BuildV2WordFrame(w->reply, word, data, n);
}

void SetPendingV2Data(SessionWorkSt *w, const void *data, UINT n)
{
    if (n > V2_SEGMENT_MAX) n = V2_SEGMENT_MAX;
    w->replyLen = BuildV2DataFrame(w->reply, w->wCounter++, data, n);
}

BOOL SendV1(SessionWorkSt *w, const char *word, const void *data, UINT n)
{
    BYTE frame[V1_SEGMENT_MAX + V1_FRAME_OVERHEAD];
    size_t len = BuildV1Frame(frame, word, w->szMachine, n, data);
    return len && SessionSend(w, frame, len);
}

BOOL SendV2Word(SessionWorkSt *w, const char *word, const void *data, UINT n)
{
    BYTE frame[TQS_FRAME_MAX + 8];
    if (n > TQS_FRAME_MAX) return FALSE;
    size_t len = BuildV2WordFrame(frame, word, data, n);
    return len && SessionSend(w, frame, len);
}

BOOL SendPreparedEX(SessionWorkSt *w)
{
    return SessionSend(w, w->prepEX, sizeof w->prepEX);
}

BOOL SendErrorReply(SessionWorkSt *w)
{
    return w->nVersion >= 2 ? SendV2Word(w, "EX", NULL, 0) : SendPreparedEX(w);
}

/* ---- the loop ---- */

static void BuildPreparedFrames(SessionWorkSt *w)
{
    BuildV1Frame(w->prepOK, "OK", w->szMachine, 0, NULL);
    BuildV1Frame(w->prepEX, "EX", w->szMachine, 0, NULL);
    BuildV1Frame(w->prepED, "ED", w->szMachine, 0, NULL);
}

static void ZeroStatusKeepingStart(SessionSt *s)
{
    LONGLONG start = s->status.llStart;
    memset(&s->status, 0, sizeof s->status);
    s->status.llStart = start;
}

static bool TqNumberMatches(const char *digits, WORD slot)
{
    char want[4];
    snprintf(want, sizeof want, "%02u", (unsigned)(slot + 1) % 100u);
    return digits[0] == want[0] && digits[1] == want[1];
}

/* Splits a sound V2 frame into word and data; false when it is not a
 * frame the server takes. */
static bool DecodeV2Frame(SessionWorkSt *w)
{
    const BYTE *payload = w->frame + V2_OFF_PAYLOAD;
    UINT l = w->frame[V2_OFF_LENGTH] | ((UINT)w->frame[V2_OFF_LENGTH + 1] << 8);
    w->byPacketType = w->frame[V2_OFF_TYPE];
    switch (w->byPacketType) {
    case V2_TYPE_REQUEST:
        if (l < V2REQ_MIN) return false;
        switch (payload[V2REQ_LETTER]) {
        case 'D': w->wFrameWord = TQS_WORD_D2; break;
        case 'L': w->wFrameWord = TQS_WORD_L2; break;
        case 'U': w->wFrameWord = TQS_WORD_U2; break;
        default: {
            char misc[5];
            memcpy(misc, payload + V2REQ_LETTER, 4);
            misc[4] = '\0';
            TqsLog("MISC commands: %6s\r\n", misc);
            if (_strnicmp(misc, "STAT", 4) != 0) return false;
            w->wFrameWord = TQS_WORD_ST;
        }
        }
        w->pData = payload + V2REQ_NAME;
        w->nData = l - V2REQ_NAME;
        return true;
    case V2_TYPE_WORD:
        if (l < 2) return false;
        w->wFrameWord = TQS_WORD_OF(payload);
        w->pData = payload + 2;
        w->nData = l - 2;
        return true;
    case V2_TYPE_DATA:
        if (l < 2 || l > V2_DATA_PAYLOAD_MAX) return false;
        w->wFrameWord = TQS_WORD_OK;
        w->pData = payload + 2;
        w->nData = l - 2;
        return true;
    }
    return false;
}

/* Checks the frame in w->frame. Returns 0 to go on with it, 1 to receive
 * the next frame, 2 to end the session. */
static int CheckFrame(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    bool v2 = w->nVersion >= 2;
    bool bad;
    if (v2) {
        int c = CheckV2Frame(w->frame, w->frameLen);
        if (c == V2_CHECK_LENGTH) {
            SendV2Word(w, "EX", NULL, 0);
            return 2;
        }
        bad = c == V2_CHECK_BCC;
    } else {
        bad = !CheckV1Frame(w->frame, w->frameLen);
    }
    if (!bad) {
        w->nBccErrors = 0;
        return 0;
    }
    w->nBccErrors++;
    s->status.nError = w->nBccErrors;
    TqsLog("<03><ER>BCC error, retries=%i.\r\n", w->nBccErrors);
    SetSessionStep(w, STEP_BCC_ERROR);
    if (w->nBccErrors >= BCC_ERRORS_MAX) {
        TqsLog("<04><ER>Too many BCC Errors(5).  Send EX.\r\n");
        SendErrorReply(w);
        return 2;
    }
    if (v2) SendV2Word(w, "NG", "ERBC", 4);
    else SendV1(w, "NG", "BCC", 3);
    return 1;
}

/* The checks of a frame that arrives while no request is in progress.
 * Returns 0 to dispatch it, 1 to receive the next frame, 2 to end. */
static int StartOfRequest(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    bool v2 = w->nVersion >= 2;
    if (!v2 && w->wFrameWord == TQS_WORD_CP) {
        if (w->nData < 2) {
            TqsLog("<CP><ER>Bad data len.  Send EX.\r\n");
            SendPreparedEX(w);
            return 2;
        }
        if (memcmp(w->pData, "02", 2) >= 0) {
            w->nVersion = 2;
            w->uSegmentSize = V2_SEGMENT_MAX;
            if (!SessionSend(w, w->prepOK, sizeof w->prepOK)) return 2;
            TqsLog("------TQ Protocol V2----------\r\n");
            return 1;
        }
    }
    if (w->nVersion < 1) w->nVersion = 1;

    if (v2) {
        const BYTE *req = w->frame + V2_OFF_PAYLOAD;
        if (w->byPacketType != V2_TYPE_REQUEST) {
            SendV2Word(w, "EX", NULL, 0);
            return 2;
        }
        if (memcmp(req + V2REQ_VERSION, "02", 2) < 0) {
            SendV2Word(w, "NG", "ERCV", 4);
            return 2;
        }
        WORD type = V2PrinterType((const char *)req + V2REQ_KIND);
        if (type == TQS_PRT_UNKNOWN_V2) {
            SendV2Word(w, "EX", NULL, 0);
            return 2;
        }
        if (!TqNumberMatches((const char *)req + V2REQ_TQNO, s->wSlot)) {
            char got[3] = {(char)req[V2REQ_TQNO], (char)req[V2REQ_TQNO + 1], 0};
            TqsLog("<01><ER>TQ No does not match, got %s, should be %i\r\n", got, s->wSlot + 1);
            SendV2Word(w, "NG", "ERMN", 4);
            return 2;
        }
        w->wPrinterType = type;
        w->wCmdGot = w->wFrameWord;
        memcpy(w->request, req, V2REQ_MIN);
        return 0;
    }

    if (!TqNumberMatches((const char *)w->frame + V1_OFF_MACHINE + 1, s->wSlot)) {
        TqsLog("<01><ER>TQ No does not match, got %5.5s, should be %i\r\n",
               (const char *)w->frame + V1_OFF_WORD, s->wSlot + 1);
        SendPreparedEX(w);
        return 2;
    }
    ZeroStatusKeepingStart(s);
    memcpy(s->status.szMachine, w->szMachine, 3);
    RefreshSessionRow(w, 2);
    w->wPrinterType = V1PrinterType(w->szMachine);
    return 0;
}

/* The V1 sequence check: true when the frame does not fit the request in
 * progress. */
static bool OutOfSequence(SessionWorkSt *w)
{
    int cls = TqsWordClassOf(w->wFrameWord);
    bool request = cls == TQS_CLASS_DOWNLOAD || cls == TQS_CLASS_LIST || cls == TQS_CLASS_UPLOAD;
    if (request && w->wCmdGot) return true;
    if (w->wFrameWord == TQS_WORD_OK && !w->wCmdGot) return true;
    return w->nData > w->uSegmentSize;
}

static SessionServeProc s_ServeProc;
static SessionFinishProc s_FinishProc;

void SetSessionRequestProcs(SessionServeProc serve, SessionFinishProc finish)
{
    s_ServeProc = serve;
    s_FinishProc = finish;
}

/* Runs the receive loop until the request is complete, the session fails
 * or the server quits. */
static void ReceiveLoop(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    for (;;) {
        RefreshSessionRow(w, 8);
        SetSessionStep(w, STEP_WAIT_FRAME);
        int r = ReadSessionFrame(w);
        if (r == FRAME_READ_QUIT || Quitting(w)) {
            TqsLog("<01><ER>emergent quit, %ld, %ld\r\n", (long)w->frameLen, (long)w->nLastError);
            return;
        }
        if (r != FRAME_READ_OK) {
            s->status.nError = w->nLastError;
            TqsLog("<01><ER>recv() failed, %ld, %ld\r\n", r == FRAME_READ_CLOSED ? 0L : -1L,
                   (long)w->nLastError);
            if (w->nLastError) return;
            if (++w->nEmptyReceives >= EMPTY_RECEIVES_MAX) {
                Sleep(10);
                return;
            }
            continue;
        }
        w->nEmptyReceives = 0;

        SetSessionStep(w, STEP_FRAME_RECEIVED);
        bool v2 = w->nVersion >= 2;
        if (!v2) {
            if (w->frameLen >= V1_HEADER_SIZE && w->frame[0] == TQ_STX) {
                w->wFrameWord = TQS_WORD_OF(w->frame + V1_OFF_WORD);
                if (!w->wCmdGot) {
                    memcpy(w->szMachine, w->frame + V1_OFF_MACHINE, 3);
                    w->szMachine[3] = '\0';
                    BuildPreparedFrames(w);
                }
            } else {
                w->wFrameWord = 0;
            }
            w->nData = w->frameLen >= V1_HEADER_SIZE ? w->frame[V1_OFF_LENGTH] : 0;
            w->pData = w->frame + V1_OFF_DATA;
        }
        SetSessionStep(w, STEP_FRAME_CHECK);
        int c = CheckFrame(w);
        if (c == 1) continue;
        if (c == 2) return;

        if (v2 && !DecodeV2Frame(w)) {
            SendV2Word(w, "EX", NULL, 0);
            return;
        }
        if (!w->wCmdGot) {
            c = StartOfRequest(w);
            if (c == 1) continue;
            if (c == 2) return;
        }
        if (!v2) {
            SetSessionStep(w, STEP_SEQUENCE_CHECK);
            if (OutOfSequence(w)) {
                /* Counted as frames with a bad check sum are: a printer
                 * that keeps sending them does not hold its session. */
                w->nSequenceErrors++;
                s->status.nError = w->nSequenceErrors;
                TqsLog("<05><ER>Sequence error.\r\n");
                if (w->nSequenceErrors >= SEQUENCE_ERRORS_MAX) {
                    TqsLog("<05><ER>Too many sequence errors(5).  Send EX.\r\n");
                    SendPreparedEX(w);
                    return;
                }
                if (!SendV1(w, "NG", "   ", 3)) return;
                continue;
            }
            w->nSequenceErrors = 0;
        }

        SetSessionStep(w, STEP_DISPATCH);
        w->replyLen = 0;
        int step = s_ServeProc ? s_ServeProc(w) : ServeSessionRequest(w);
        if (step == SESSION_END) return;
        if (!w->wCmdGot) {
            SetSessionStep(w, STEP_COMPLETE);
            TqsLog("<81>wCmdGot==0, break.\r\n");
            s->status.wStage = STATUS_STAGE_DONE;
            return;
        }
        if (w->replyLen) {
            BOOL sent = SessionSend(w, w->reply, w->replyLen);
            if (Quitting(w)) {
                SetSessionStep(w, STEP_QUIT_SENDING);
                TqsLog("<70><ER>emergent quit, %ld, %ld\r\n", (long)w->replyLen, (long)w->nLastError);
                return;
            }
            if (!sent) {
                TqsLog("<71>>>>>send(sock=%08lX, len=%i) failed.  iRet=%03i, err=%i.\r\n",
                       (unsigned long)w->sock, (int)w->replyLen, -1, w->nLastError);
                return;
            }
            w->replyLen = 0;
        }
    }
}

/* Runs a part of the session so that no C++ exception leaves the thread:
 * one that escapes fails the request and is logged. False then. */
static bool RunGuarded(SessionWorkSt *w, const char *part, void (*run)(SessionWorkSt *))
{
    try {
        run(w);
        return true;
    } catch (const std::exception &e) {
        TqsLog("<ER>%s stopped: %s\r\n", part, e.what());
    } catch (...) {
        TqsLog("<ER>%s stopped: unknown exception\r\n", part);
    }
    w->pSession->status.wFlags |= STATUS_FLAG_FAILED;
    return false;
}

static void FinishRequest(SessionWorkSt *w)
{
    if (s_FinishProc) s_FinishProc(w);
    else FinishSessionRequest(w);
}

/* The end of every session: post-processing, transfer log, last reply,
 * close, and the end message to the main window. */
static void EndSession(SessionWorkSt *w)
{
    SessionSt *s = w->pSession;
    ServerSt *srv = w->pServer;
    TqsLog("<90>TQSockCommProc_Exit...\r\n");
    if (s->status.wStage != STATUS_STAGE_DONE) s->status.wFlags |= STATUS_FLAG_FAILED;

    /* The file of the transfer is closed before the post-processing reads
     * what an upload left in it. */
    if (w->hFile && w->hFile != INVALID_HANDLE_VALUE) CloseHandle(w->hFile);
    w->hFile = NULL;
    free(w->pList);
    w->pList = NULL;
    if (!RunGuarded(w, "Post-processing", FinishRequest) && w->szTempFile[0]) {
        DeleteFileA(w->szTempFile);
        w->szTempFile[0] = '\0';
    }

    if (s->status.wStage == STATUS_STAGE_DONE && !(s->status.wFlags & STATUS_FLAG_FAILED) &&
        w->bTransferServed && w->szPath[0]) {
        WIN32_FILE_ATTRIBUTE_DATA fa;
        /* The entry is the file's whole name as its folder holds it (a
         * version-1 name with its word's extension, a version-2 name as it
         * came), the name under which the listings of changed files (the
         * printer's and the push's) look the file up. */
        const char *file = PathFindFileNameA(w->szPath);
        const char *ext = w->pszWordExt ? w->pszWordExt : strrchr(file, '.');
        if (GetFileAttributesExA(w->szPath, GetFileExInfoStandard, &fa))
            WriteTransferLog(s->wSlot, s->status.byDrive, srv->pszDirectory, file,
                             &fa.ftLastWriteTime, ext, w->nFolderFlag);
    }

    if (w->nVersion >= 1 && !w->wCmdGot && w->replyLen) {
        if (s->status.wFlags & STATUS_FLAG_FAILED) {
            SendErrorReply(w);
            TqsLog(">>>>Send EX.");
        } else {
            SessionSend(w, w->reply, w->replyLen);
        }
    }

    LARGE_INTEGER now, freq;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&freq);
    if (freq.QuadPart > 0 && s->status.llStart)
        s->status.dwElapsedMs = (DWORD)((now.QuadPart - s->status.llStart) * 1000 / freq.QuadPart);
    s->status.wStage = STATUS_STAGE_DONE;
    RefreshSessionRow(w, 28);

    /* While the server stops nobody waits for the printer's own close (and
     * the socket may have been taken and closed by the stop). The close
     * selects its event on the slot's event, in place of the session's
     * selection. */
    SOCKET sock = (SOCKET)InterlockedExchange((volatile LONG *)&s->sock, 0);
    CloseSocketGracefullyWith(sock, Quitting(w) ? 0 : CLOSE_WAIT_MS, w->hSockEvent);
    w->hSockEvent = WSA_INVALID_EVENT;

    for (;;) {
        LONG n = srv->nRunningSessions;
        if (n <= 0 || InterlockedCompareExchange(&srv->nRunningSessions, n - 1, n) == n) break;
    }
    PostRunningSessions();

    if (SessionTlsIndex != TLS_OUT_OF_INDEXES) TlsSetValue(SessionTlsIndex, NULL);
    InterlockedExchange(&s->nEnded, 1);
    HWND wnd = srv->hMainWnd;
    if (!wnd || !PostMessageA(wnd, srv->uUpdateMsg, TQS_UPDATE_UI_SESSION_END, (LPARAM)s->wSlot)) {
        TqsLog("TQSockCommProc() - PostMessage failed, LE=%li.\r\n", (long)GetLastError());
        HANDLE h = (HANDLE)InterlockedExchangePointer((PVOID volatile *)&s->hThread, NULL);
        s->dwThreadId = 0;
        s->nStopFlag = 0;
        if (h) CloseHandle(h);
    }
    StopRoutingThreadMessages();
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_RECORD, 0);
}

DWORD WINAPI TQSockCommProc(LPVOID param)
{
    SessionSt *s = (SessionSt *)param;
    SessionWorkSt *w = (SessionWorkSt *)calloc(1, sizeof(SessionWorkSt));

    ThreadLogCtrlFnBL(0, THREADLOG_CREATE_RECORD, 0);
    char logName[MAX_PATH + 16];
    snprintf(logName, sizeof logName, "%s%i.LOG", g_szSessionLogPrefix, s->wSlot + 1);
    TqsLogSetFile(logName);
    TqsLogEnable(SessionLogWanted());
    TqsLog("\t****TQSockCommProc started****\r\n");
    /* The printer waits for its reply and other sessions may wait for the
     * converter lock: nothing on this thread may wait for a person. */
    RouteThreadMessages(s->wSlot);
    ZeroStatusKeepingStart(s);

    if (!w) {
        /* Not even the session's state: release the connection and the slot. */
        SessionWorkSt bare = {};
        bare.pSession = s;
        bare.pServer = &TqServer;
        bare.hSockEvent = WSA_INVALID_EVENT;
        bare.sock = s->sock;
        ErrorMessageFnV(NULL, ZS_MSG_NO_MEMORY, NULL);
        EndSession(&bare);
        return 0;
    }
    w->pSession = s;
    w->pServer = &TqServer;
    w->sock = s->sock;
    w->uSegmentSize = V1_SEGMENT_MAX;
    w->hSockEvent = WSA_INVALID_EVENT;
    snprintf(w->szMachine, sizeof w->szMachine, "0%02u", (unsigned)(s->wSlot + 1) % 100u);
    BuildPreparedFrames(w);
    w->ctx.wSlot = s->wSlot;
    w->ctx.pnQuit = &w->pServer->nQuit;

    if (SessionTlsIndex == TLS_OUT_OF_INDEXES || !TlsSetValue(SessionTlsIndex, &w->ctx)) {
        ErrorMessageFnV(NULL, ZS_MSG_NO_MEMORY, "TlsSetValue");
    } else {
        TqsLog("\tEnter main loop...\r\n");
        /* The options are set here rather than in the accept thread, so
         * that printers connecting together do not queue behind them. */
        w->dwSendTimeout = w->dwRecvTimeout = 10000;
        ApplyAcceptedSocketOptions(w->sock, &w->dwSendTimeout, &w->dwRecvTimeout);
        w->dwUploadMax = SessionUploadMax();
        /* The accepted socket still carries the listening socket's event
         * selection; the slot's event replaces it. */
        w->hSockEvent = s->hSockEvent ? s->hSockEvent : WSA_INVALID_EVENT;
        if (w->hSockEvent == WSA_INVALID_EVENT ||
            WSAEventSelect(w->sock, w->hSockEvent, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
            s->status.nError = WSAGetLastError();
            TqsLog("<01><ER>WSAEventSelect failed, %ld\r\n", (long)s->status.nError);
        } else if (!RunGuarded(w, "Request", ReceiveLoop)) {
            /* The printer learns that its request failed; the end below
             * sends nothing more for it. */
            SendErrorReply(w);
            TqsLog(">>>>Send EX.");
            w->replyLen = 0;
        }
    }
    EndSession(w);
    free(w);
    return 0;
}
