/* The push client: STAT and FEND (SSC), the announcement of one file
 * (SSOF), and the push worker (SSFP) that polls the printers of a range of
 * slots and announces the files that changed since their last transfer. */
#include "net/push.h"
#include "net/frames.h"
#include "net/tqserver.h"
#include "settings.h"
#include "msgids.h"
#include "storage.h"
#include "threadlog.h"
#include "tqlib.h"
#include <stdlib.h>
#include <string.h>
#include <exception>

SsfpParamSt SsfpParam;
void (*g_pfnPushWorkerDone)(void) = NULL;

#define PUSH_SLICE_MS        50   /* waits are cut into slices that watch the stop flag */
#define PUSH_POLL_PAUSE_MS   20   /* after the status poll of an online printer */
#define PUSH_FILE_PAUSE_MS   10   /* after each announced file */

/* The kinds a push announces, in order. */
static const char *const kPushKinds[] = {"FMT", "DBS", "HST", "BTH", "BMP"};

static bool Stopped(volatile LONG *stop)
{
    return stop && *stop;
}

static bool HandleSet(HANDLE h)
{
    return h && h != INVALID_HANDLE_VALUE;
}

/* ---- connection ---- */

static void SetBlocking(SOCKET s, bool blocking)
{
    u_long nb = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &nb);
}

/* ConnectWithTimeout that also gives up when *stop is set. */
static int ConnectWatching(SOCKET s, const SOCKADDR *addr, int addrLen, DWORD ms, volatile LONG *stop)
{
    if (s == INVALID_SOCKET || s == 0) return -1;
    SetBlocking(s, false);
    if (connect(s, addr, addrLen) == 0) {
        SetBlocking(s, true);
        return 0;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        SetBlocking(s, true);
        return -1;
    }
    DWORD start = GetTickCount();
    int r = 0;
    fd_set wr, ex;
    for (;;) {
        DWORD spent = GetTickCount() - start;
        DWORD left = spent >= ms ? 0 : ms - spent;
        if (stop && left > PUSH_SLICE_MS) left = PUSH_SLICE_MS;
        FD_ZERO(&wr);
        FD_ZERO(&ex);
        FD_SET(s, &wr);
        FD_SET(s, &ex);
        struct timeval tv = {(long)(left / 1000), (long)(left % 1000) * 1000};
        r = select(0, NULL, &wr, &ex, &tv);
        if (r != 0 || Stopped(stop) || GetTickCount() - start >= ms) break;
    }
    int soError = -1;
    int len = sizeof soError;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&soError, &len) != 0) soError = -1;
    SetBlocking(s, true);
    /* Writable alone does not prove a connection: only a socket without a
     * pending error is connected. */
    if (r <= 0 || FD_ISSET(s, &ex) || !FD_ISSET(s, &wr) || soError != 0) {
        if (soError > 0) WSASetLastError(soError);
        else if (r == 0) WSASetLastError(WSAETIMEDOUT);
        return -1;
    }
    return 0;
}

int ConnectWithTimeout(SOCKET s, const SOCKADDR *addr, int addrLen, DWORD ms)
{
    return ConnectWatching(s, addr, addrLen, ms, NULL);
}

/* The printer's push port of a slot; 0 or an SSC_ code. */
static int PushTarget(UINT slot, SOCKADDR_IN *addr)
{
    const ServerSettingsSt *st = &ServerSettings;
    DWORD ip = (st->pMachines && slot < st->dwSlotCount) ? st->pMachines[slot].dwIp : 0;
    if (ip == 0 || ip == 0xFFFFFFFF) return SSC_NO_ADDRESS;
    if (st->wPort == 0) return SSC_NO_PORT;
    memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_addr.s_addr = htonl(ip);
    addr->sin_port = htons((u_short)(st->wPort + 1));
    return 0;
}

static DWORD PushRecvTimeout(void)
{
    return (DWORD)GetPrivateProfileIntA("Winsock", "LMRECVTIMEOUT", PUSH_RECV_TIMEOUT_MS, ZOLGetIniFileName());
}

DWORD PushStopWaitMs(void)
{
    DWORD recv = PushRecvTimeout();
    DWORD rest = PUSH_CONNECT_TIMEOUT_MS + PUSH_CLOSE_TIMEOUT_MS + PUSH_STOP_SLACK_MS;
    return recv > 0xFFFFFFFFu - rest - 1 ? 0xFFFFFFFEu : recv + rest;
}

/* The receive time-out of the push client, set when the socket has another. */
static DWORD ApplyPushRecvTimeout(SOCKET s)
{
    DWORD want = PushRecvTimeout();
    DWORD now = 0;
    int len = sizeof now;
    if (getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char *)&now, &len) != 0 || now != want)
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&want, sizeof want);
    return want;
}

/* The request frame: payload bytes 0-32 zero, the word at 33, the name or
 * command data at 37 (256 bytes, NUL-padded), two zero bytes. */
static size_t BuildPushRequest(BYTE *frame, const char *word, const void *data, size_t n)
{
    memset(frame, 0, V2_OFF_PAYLOAD + V2PUSH_PAYLOAD + 2);
    memcpy(frame + V2_OFF_PAYLOAD + V2PUSH_WORD, word, 4);
    if (data && n) memcpy(frame + V2_OFF_PAYLOAD + V2PUSH_NAME, data, n);
    return BuildV2RequestFrame(frame, V2PUSH_PAYLOAD - 2);
}

static bool SendAll(SOCKET s, const BYTE *bytes, size_t n)
{
    while (n) {
        int r = send(s, (const char *)bytes, (int)n, 0);
        if (r <= 0) return false;
        bytes += r;
        n -= (size_t)r;
    }
    return true;
}

/* Reads one reply frame: first its header, then as many bytes as the header
 * announces (at most PUSH_REPLY_MAX), all within timeoutMs. Returns the
 * bytes that arrived when the peer closed or the frame is whole; -1 on a
 * socket error, a time-out or a stop before anything useful came. */
static int ReadReply(SOCKET s, BYTE *buf, DWORD timeoutMs, volatile LONG *stop)
{
    size_t have = 0;
    DWORD start = GetTickCount();
    for (;;) {
        long expected = ExpectedFrameLength(buf, have, 1);
        size_t want = expected == 0 ? V2_HEADER_SIZE : expected < 0 ? have : (size_t)expected;
        if (want > PUSH_REPLY_MAX) want = PUSH_REPLY_MAX;
        if (have >= want && have) return (int)have;
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs || Stopped(stop)) {
            WSASetLastError(WSAETIMEDOUT);
            return have >= 2 ? (int)have : -1;
        }
        DWORD left = timeoutMs - spent;
        if (left > PUSH_SLICE_MS) left = PUSH_SLICE_MS;
        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(s, &rd);
        struct timeval tv = {0, (long)left * 1000};
        int r = select(0, &rd, NULL, NULL, &tv);
        if (r < 0) return have >= 2 ? (int)have : -1;
        if (r == 0) continue;
        int got = recv(s, (char *)buf + have, (int)(want - have), 0);
        if (got == 0) return (int)have;
        if (got < 0) return have >= 2 ? (int)have : -1;
        have += (size_t)got;
    }
}

/* How a reply reads: REPLY_OK (packet type '1' with "OK" in any case),
 * REPLY_OTHER_WORD, REPLY_OTHER_TYPE. A reply too short to hold its word
 * counts as another word; text gets the word's bytes that arrived. */
enum { REPLY_OK, REPLY_OTHER_WORD, REPLY_OTHER_TYPE };

static int JudgeReply(const BYTE *buf, int n, char text[5])
{
    memset(text, 0, 5);
    if (buf[V2_OFF_TYPE] != V2_TYPE_WORD) return REPLY_OTHER_TYPE;
    size_t avail = n > V2_OFF_PAYLOAD ? (size_t)n - V2_OFF_PAYLOAD : 0;
    if (n >= V2_HEADER_SIZE) {
        size_t l = buf[V2_OFF_LENGTH] | ((size_t)buf[V2_OFF_LENGTH + 1] << 8);
        if (avail > l) avail = l;
    }
    if (avail > 4) avail = 4;
    memcpy(text, buf + V2_OFF_PAYLOAD, avail);
    if (avail >= 2 && _strnicmp(text, "OK", 2) == 0) return REPLY_OK;
    return REPLY_OTHER_WORD;
}

/* ---- SSC ---- */

int SSCWatching(UINT slot, const char *command, const void *data, int length, volatile LONG *stop)
{
    SOCKADDR_IN addr;
    int target = PushTarget(slot, &addr);
    if (target != 0) return target;
    if (!command || length < 0 || length > V2PUSH_NAME_SIZE || (length && !data)) {
        TqsLog("SSC() - command data refused, length=%i.\r\n", length);
        return SSC_NO_LINK;
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return SSC_NO_LINK;
    int result = SSC_NO_LINK;
    int r = ConnectWatching(s, (const SOCKADDR *)&addr, sizeof addr, PUSH_CONNECT_TIMEOUT_MS, stop);
    if (r != 0) {
        TqsLog("SSC() - connect() failed, ret=%li, ec=%li.\r\n", (long)r, (long)WSAGetLastError());
        closesocket(s);
        return SSC_NO_LINK;
    }
    DWORD timeout = ApplyPushRecvTimeout(s);
    TqsLog("SSC() - Cmd(%.4s).\r\n", command);
    BYTE frame[V2_OFF_PAYLOAD + V2PUSH_PAYLOAD + 2];
    size_t n = BuildPushRequest(frame, command, data, (size_t)length);
    if (!SendAll(s, frame, n)) {
        TqsLog("SSC() - send() failed, ret=%li, ec=%li.\r\n", -1L, (long)WSAGetLastError());
    } else {
        BYTE reply[PUSH_REPLY_MAX];
        int got = ReadReply(s, reply, timeout, stop);
        char word[5];
        if (got < 2) {
            TqsLog("SSC() - recv() failed, ret=%li, ec=%li.\r\n", (long)got, (long)WSAGetLastError());
        } else {
            switch (JudgeReply(reply, got, word)) {
            case REPLY_OK:
                TqsLog("SSC() - recv ack OK.\r\n");
                result = 1;
                break;
            case REPLY_OTHER_WORD:
                TqsLog("SSC() - recv ack NG, (%.2s).\r\n", word);
                result = 0;
                break;
            default:
                TqsLog("SSC() - recv bad type(%i).\r\n", (int)reply[V2_OFF_TYPE]);
                result = 0;
                break;
            }
        }
    }
    CloseSocketGracefully(s, PUSH_CLOSE_TIMEOUT_MS);
    return result;
}

/* The worker's exchanges watch its stop flag; all others run to their end. */
static volatile LONG *WorkerStopFlag(void)
{
    return SsfpParam.dwThreadId && GetCurrentThreadId() == SsfpParam.dwThreadId ? &SsfpParam.nStop : NULL;
}

int SSC(UINT slot, const char *command, const void *data, int length)
{
    return SSCWatching(slot, command, data, length, WorkerStopFlag());
}

int SlotStatusOfPoll(int result)
{
    return result < 0 ? SLOT_STATUS_UNKNOWN : result == 1 ? SLOT_STATUS_ONLINE : SLOT_STATUS_OFFLINE;
}

/* ---- SSOF ---- */

int SSOF(UINT slot, const char *word, const char *name)
{
    TqsLog("SSOF(%i, %s)...\r\n", (int)slot, name ? name : "");
    size_t nameLen = name ? strlen(name) : 0;
    if (!word || nameLen > V2PUSH_NAME_SIZE) {
        TqsLog("SSOF() - name refused, length=%i.\r\n", (int)nameLen);
        return 0;
    }
    SOCKADDR_IN addr;
    if (PushTarget(slot, &addr) != 0) {
        TqsLog("SSOF() - connect failed, LE=%li.\r\n", (long)WSAEADDRNOTAVAIL);
        return 0;
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        TqsLog("SSOF - socket() failed, LE=\r\n");
        return 0;
    }
    volatile LONG *stop = WorkerStopFlag();
    int result = 0;
    if (ConnectWatching(s, (const SOCKADDR *)&addr, sizeof addr, PUSH_CONNECT_TIMEOUT_MS, stop) != 0) {
        TqsLog("SSOF() - connect failed, LE=%li.\r\n", (long)WSAGetLastError());
        closesocket(s);
        return 0;
    }
    DWORD timeout = ApplyPushRecvTimeout(s);
    BYTE frame[V2_OFF_PAYLOAD + V2PUSH_PAYLOAD + 2];
    size_t n = BuildPushRequest(frame, word, name, nameLen);
    if (!SendAll(s, frame, n)) {
        TqsLog("SSOF() - send failed, LE=%li.\r\n", (long)WSAGetLastError());
    } else {
        BYTE reply[PUSH_REPLY_MAX];
        int got = ReadReply(s, reply, timeout, stop);
        char text[5];
        if (got < 2) {
            TqsLog("SSOF() - recv failed, LE=%li.\r\n", (long)WSAGetLastError());
        } else {
            switch (JudgeReply(reply, got, text)) {
            case REPLY_OK:
                TqsLog("SSOF() - received OK ack.\r\n");
                result = 1;
                break;
            case REPLY_OTHER_WORD:
                TqsLog("SSOF() - received bad ack: %4.4s.\r\n", text);
                break;
            default:
                TqsLog("SSOF() - received bad data: PTYPE:%c.\r\n", (char)reply[V2_OFF_TYPE]);
                break;
            }
        }
    }
    CloseSocketGracefully(s, PUSH_CLOSE_TIMEOUT_MS);
    return result;
}

/* ---- the worker ---- */

/* Sleeps up to ms, waking early when a stop is asked for. */
static void PausePush(DWORD ms)
{
    DWORD start = GetTickCount();
    while (!SsfpParam.nStop && GetTickCount() - start < ms) Sleep(5);
}

static void ReportSlotStatus(SsfpParamSt *p, SessionSt *sessions, int slot, int status)
{
    if (sessions && (DWORD)slot < p->dwSlotCount) sessions[slot].byStatus = (BYTE)status;
    PostMessageA(p->hMainWnd, WM_SSFP_REPORT, SSFP_REPORT_SLOT, (LPARAM)slot);
}

/* The question after a refused file; Yes goes on with the kind's list. */
static bool AskToGoOn(SsfpParamSt *p)
{
    if (p->nStop) return false;
    char text[1024], caption[512];
    LoadStringFnI(ZS_MSG_PUSH_REFUSED, text, sizeof text);
    LoadStringFnI(ZS_STR_PUSH_CAPTION, caption, sizeof caption);
    int answer = MessageBoxA(p->hMainWnd, text, caption, MB_YESNO | MB_ICONQUESTION);
    return answer == IDYES && !p->nStop;
}

/* Announces the changed files of one kind; FALSE when the push stops. */
static BOOL PushKind(SsfpParamSt *p, int slot, const char *kind)
{
    char ext[8] = ".";
    strcat(ext, kind);
    char word[5] = "D";
    strcat(word, kind);
    char *list = NULL;
    DWORD length = 0;
    long count = TQSDirA(&list, &length, TQS_WORD('L', '2'), slot, 0, 0, TQS_FILTER_ANY, ext, NULL);
    if (!list) return !p->nStop;
    const char *end = list + length;
    const char *name = list + 3;
    for (long i = 0; i < count && name < end && *name && !p->nStop; i++) {
        size_t n = strnlen(name, (size_t)(end - name));
        if (name + n >= end) break;
        if (!SSOF((UINT)slot, word, name) && !AskToGoOn(p)) break;
        PausePush(PUSH_FILE_PAUSE_MS);
        name += n + 1;
    }
    free(list);
    return !p->nStop;
}

DWORD WINAPI SSFP(LPVOID param)
{
    SsfpParamSt *p = (SsfpParamSt *)param;
    if (!p) {
        TqsLog("ERROR: SSFP lpParam is NULL!.\r\n");
        return (DWORD)-1;
    }
    /* The array this worker holds; a new push may start once the done
     * message below is taken, so it is not read from p at the end. */
    SessionSt *sessions = p->pSessions;
    /* Whatever stops the push, the worker lets go of the array and reports
     * its end; no C++ exception ends the server from here. */
    try {
        for (int slot = p->nFirstSlot; slot <= p->nLastSlot && !p->nStop; slot++) {
            int status = SlotStatusOfPoll(SSC((UINT)slot, "STAT", NULL, 0));
            ReportSlotStatus(p, sessions, slot, status);
            if (status != SLOT_STATUS_ONLINE || p->nStop) continue;
            PausePush(PUSH_POLL_PAUSE_MS);
            for (const char *kind : kPushKinds)
                if (!PushKind(p, slot, kind)) break;
            if (!p->nStop) SSC((UINT)slot, "FEND", NULL, 0);
        }
        if (g_pfnPushWorkerDone) g_pfnPushWorkerDone();
    } catch (const std::exception &e) {
        TqsLog("SSFP() - stopped: %s\r\n", e.what());
    } catch (...) {
        TqsLog("SSFP() - stopped: unknown exception\r\n");
    }
    ReleaseSessionArray(sessions);
    if (!PostMessageA(p->hMainWnd, WM_SSFP_DONE, 0, 0)) {
        TqsLog("SSFP() - PostMessage() failed, LE=%li\r\n", (long)GetLastError());
        CloseSsfpHandle();
    }
    return 0;
}

void CloseSsfpHandle(void)
{
    HANDLE h = (HANDLE)InterlockedExchangePointer((PVOID volatile *)&SsfpParam.hThread, INVALID_HANDLE_VALUE);
    if (HandleSet(h)) CloseHandle(h);
}

int StartSSFP(HWND mainWnd, int slot)
{
    if (HandleSet(SsfpParam.hThread)) return 0;   /* one worker at a time */
    DWORD count = IsTqServerRunning() && TqServer.pSessions ? TqServer.dwSlotCount : 0;
    if (count == 0) return 0;
    int first = slot, last = slot;
    if (slot == -1) {
        first = 0;
        last = (int)count - 1;
    } else if (slot < 0 || (DWORD)slot >= count) {
        return 0;
    }
    SessionSt *sessions = HoldSessionArray(&count);
    if (!sessions) return 0;
    SendMessageA(mainWnd, WM_SSFP_REPORT, SSFP_REPORT_STARTED, 0);
    SsfpParam.hMainWnd = mainWnd;
    SsfpParam.nFirstSlot = first;
    SsfpParam.nLastSlot = last;
    SsfpParam.nStop = 0;
    SsfpParam.pSessions = sessions;
    SsfpParam.dwSlotCount = count;
    DWORD tid = 0;
    HANDLE h = CreateThread(NULL, 0, SSFP, &SsfpParam, CREATE_SUSPENDED, &tid);
    if (!h) {
        ReleaseSessionArray(sessions);
        memset(&SsfpParam, 0, sizeof SsfpParam);
        SsfpParam.hThread = INVALID_HANDLE_VALUE;
        return 0;
    }
    SsfpParam.dwThreadId = tid;
    SsfpParam.hThread = h;
    ResumeThread(h);
    return 1;
}

/* Answers No to the question the worker shows, when one is open. */
static BOOL CALLBACK AnswerNo(HWND wnd, LPARAM)
{
    char cls[16];
    if (GetClassNameA(wnd, cls, sizeof cls) && strcmp(cls, "#32770") == 0)
        PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), (LPARAM)GetDlgItem(wnd, IDNO));
    return TRUE;
}

int StopSSFP(DWORD timeoutMs)
{
    HANDLE h = SsfpParam.hThread;
    if (!HandleSet(h)) return 1;
    InterlockedExchange(&SsfpParam.nStop, 1);
    DWORD start = GetTickCount();
    bool ended = false;
    for (;;) {
        EnumThreadWindows(SsfpParam.dwThreadId, AnswerNo, 0);
        if (WaitLettingSentMessagesIn(h, PUSH_SLICE_MS) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (GetTickCount() - start >= timeoutMs) break;
    }
    if (!ended) {
        TqsLog("SSFP() - the push worker is still at work.\r\n");
        return 0;
    }
    /* Its done message may come when nobody is left to close the handle. */
    CloseSsfpHandle();
    return 1;
}
