// Setting a labeller's links up (QvPrInitPrinter) and taking them down
// (QvPrShutDown).
#include "prvtr.h"
#include <stdio.h>
#include <string.h>

#define PRVTR_API extern "C"

static BOOL s_winsockStarted;

// Applies the same limit in milliseconds to receiving and sending, so that a blocking recv or send
// on this socket gives up after ms and does not wait forever. The results of both calls are not
// checked.
static void SetTimeouts(SOCKET s, DWORD ms)
{
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&ms, sizeof ms);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char *)&ms, sizeof ms);
}

// FIONBIO takes a non-blocking flag, so the argument is the inverse of blocking: TRUE gives 0
// (blocking) and FALSE gives 1.
static void SetBlocking(SOCKET s, BOOL blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
}

// Returns the error that Winsock holds for the socket. err starts at 0, so the result is also 0
// when getsockopt itself fails.
static int PendingError(SOCKET s)
{
    int err = 0, len = sizeof err;
    getsockopt(s, SOL_SOCKET, SO_ERROR, (char *)&err, &len);
    return err;
}

// Waits for s to become readable (or writable) within the link wait: 1
// ready, 0 timed out, -1 failed; *failed names an exception condition.
static int WaitFor(SOCKET s, BOOL write, BOOL *exception, DWORD ms)
{
    fd_set ready, except;
    FD_ZERO(&ready);
    FD_ZERO(&except);
    FD_SET(s, &ready);
    FD_SET(s, &except);
    // Splits ms into seconds and microseconds: for example 2500 ms gives {2, 500000}.
    timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    // Winsock ignores the first argument of select. The caller waits on either readability or
    // writability, and always on the exception set. A non-blocking connect shows success as
    // writability and failure as an exception.
    int n = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &except, &tv);
    *exception = n > 0 && FD_ISSET(s, &except);
    return n;
}

// The shared listener of the status links, on the first labeller's port.
static BOOL OpenListener(PrvtrSt *p)
{
    // Winsock is started here, by the first listener that is needed, and only once: the flag is
    // set only after WSAStartup succeeds.
    if (!s_winsockStarted) {
        WSADATA data;
        int err = WSAStartup(MAKEWORD(2, 2), &data);
        if (err) {
            p->lastError = err;
            PrvtrLog("Failed to load Winsock library!\r\n");
            return FALSE;
        }
        s_winsockStarted = TRUE;
    }
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        p->lastError = WSAGetLastError();
        PrvtrLog("socket() failed, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
        return FALSE;
    }
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port comes from whichever labeller's initialisation opens the listener. Because there is
    // one listener, every other labeller's status link must arrive on this same port.
    any.sin_port = htons(p->status.port);
    if (bind(s, (sockaddr *)&any, sizeof any) == SOCKET_ERROR) {
        p->lastError = WSAGetLastError();
        PrvtrLog("bind(sock) failed, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
        closesocket(s);
        return FALSE;
    }
    // The backlog allows four pending connections.
    if (listen(s, 4) == SOCKET_ERROR) {
        p->lastError = WSAGetLastError();
        PrvtrLog("listen fail, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
        closesocket(s);
        return FALSE;
    }
    // The listener is stored only after bind and listen both succeed. On any failure it stays
    // INVALID_SOCKET, so the next QvPrInitPrinter tries again.
    g_PrvtrListener = s;
    return TRUE;
}

// The command link: a non-blocking connect with the link wait.
static BOOL Connect(PrvtrSt *p)
{
    ChannelSt *ch = &p->cmd;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL ok = FALSE;
    if (s == INVALID_SOCKET) {
        ch->lastError = WSAGetLastError();
        PrvtrLog("[CNC]connect failed, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
    } else {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(ch->address);
        to.sin_port = htons(ch->port);
        // In non-blocking mode connect returns at once with WSAEWOULDBLOCK. The wait is then
        // bounded by PRVTR_WAIT_MS rather than by the system's own connect timeout.
        SetBlocking(s, FALSE);
        if (connect(s, (sockaddr *)&to, sizeof to) == 0) {
            ok = TRUE;
        } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
            ch->lastError = WSAGetLastError();
            PrvtrLog("[CNC]connect failed, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
        } else {
            BOOL exception;
            int n = WaitFor(s, TRUE, &exception, PRVTR_WAIT_MS);
            if (n < 0) {
                ch->lastError = PendingError(s);
                PrvtrLog("[CNC]select failed, WLE=%ld, SLE=%ld!\r\n", (long)WSAGetLastError(), (long)ch->lastError);
            } else if (n == 0) {
                // A timeout has no socket error of its own, so PRVTR_ERR_TIMEOUT is recorded in
                // its place.
                ch->lastError = PRVTR_ERR_TIMEOUT;
                PrvtrLog("[CNC]select timeout, WLE=%ld, SLE=%ld!\r\n", (long)WSAGetLastError(), (long)PendingError(s));
            } else if (exception) {
                ch->lastError = PendingError(s);
                PrvtrLog("[CNC]fd_isset error, WLE=%ld, SLE=%ld!\r\n", (long)WSAGetLastError(), (long)ch->lastError);
            } else {
                ok = TRUE;
            }
        }
        // The socket is put back into blocking mode whatever the outcome. A kept link then blocks
        // on sends and receives, but only up to the limits set below.
        SetBlocking(s, TRUE);
    }
    if (!ok) {
        if (s != INVALID_SOCKET) closesocket(s);
        // With sock set to INVALID_SOCKET, the next QvPrInitPrinter tries the connection again.
        // The channel's error is copied into the labeller's lastError.
        ch->sock = INVALID_SOCKET;
        PrvtrLog("PRVTR_CreateSocket failed!\r\n");
        p->lastError = ch->lastError;
        return FALSE;
    }
    ch->sock = s;
    SetTimeouts(s, PRVTR_WAIT_MS);
    return TRUE;
}

BOOL PrvtrAssignStatusSocket(PrvtrSt *p, SOCKET s)
{
    // Closes any previous status socket of this labeller, unless it is the very socket being
    // assigned again.
    if (PrvtrHasSocket(p->status.sock) && p->status.sock != s) closesocket(p->status.sock);
    // A new link: nothing of the old one's frames carries over to it.
    p->status.sock = s;
    p->join.count = 0;
    p->join.skip = 0;
    p->join.ackFailed = 0;
    // Counts every assignment, so a value read before this assignment differs from the one read
    // after it.
    p->linkEpoch++;
    // WSAAsyncSelect makes the socket non-blocking and posts WM_STATUSPORT_READ to the hidden
    // window when data arrives or the link closes. The window must therefore exist:
    // QvPrInitPrinter ensures it before accepting.
    if (WSAAsyncSelect(s, g_PrvtrStatusWnd, WM_STATUSPORT_READ, FD_READ | FD_CLOSE) == SOCKET_ERROR) {
        PrvtrLog("WSAAsyncSelect() Error occured, WLE=%ld, LE=%ld!\r\n", (long)WSAGetLastError(), (long)GetLastError());
        closesocket(s);
        p->status.sock = INVALID_SOCKET;
        return FALSE;
    }
    SetTimeouts(s, PRVTR_STATUS_TIMEOUT);
    // connected is set only once the notices are registered. On failure the labeller is left with
    // no status link.
    p->connected = 1;
    return TRUE;
}

// The labeller's status link: connections are accepted within the link
// wait until the labeller's own arrives. One from another configured
// labeller becomes that labeller's; one from an unknown address is closed.
static BOOL AcceptStatus(PrvtrSt *p)
{
    ChannelSt *ch = &p->status;
    const DWORD start = GetTickCount();
    for (;;) {
        // Checked on every pass: a link already assigned to this labeller ends the wait at once.
        // It may have been assigned by this loop or by another labeller's earlier wait.
        if (PrvtrHasSocket(ch->sock)) return TRUE;
        // The unsigned subtraction stays correct when GetTickCount wraps around.
        DWORD spent = GetTickCount() - start;
        BOOL exception = FALSE;
        // Waits only for the time that is left. For example, with a 3000 ms wait and 1200 ms
        // spent, it waits 1800 ms. Once the time is spent, n is 0 and the timeout branch runs
        // without calling select.
        int n = spent < PRVTR_WAIT_MS ? WaitFor(g_PrvtrListener, FALSE, &exception, PRVTR_WAIT_MS - spent) : 0;
        if (n <= 0 || exception) {
            if (n < 0 || exception) {
                ch->lastError = PendingError(g_PrvtrListener);
                PrvtrLog(n < 0 ? "[ACC]select failed, WLE=%ld, SLE=%ld!\r\n" : "[ACC]fd_isset error, WLE=%ld, SLE=%ld!\r\n",
                         (long)WSAGetLastError(), (long)ch->lastError);
            } else {
                ch->lastError = PRVTR_ERR_TIMEOUT;
                PrvtrLog("[ACC]select timeout, WLE=%ld, SLE=%ld!\r\n", (long)WSAGetLastError(),
                         (long)PendingError(g_PrvtrListener));
            }
            break;
        }
        sockaddr_in from = {};
        int len = sizeof from;
        SOCKET s = accept(g_PrvtrListener, (sockaddr *)&from, &len);
        // A failed accept is retried within the remaining wait.
        if (s == INVALID_SOCKET) continue;
        uint32_t peer = ntohl(from.sin_addr.s_addr);
        int owner = -1;
        // The first configured labeller whose address matches the peer owns the link.
        for (int j = 0; j < PR_LABELLERS && owner < 0; j++)
            if (PrvtrConfiguredAddress(j) == peer) owner = j;
        if (owner < 0) {
            PrvtrLog("[ACC]status link from %s is no labeller's, closed.\r\n", inet_ntoa(from.sin_addr));
            closesocket(s);
            continue;
        }
        if (owner != p->index)
            PrvtrLog("[ACC]status link of labeller %d arrived while labeller %d waits.\r\n", owner, p->index);
        // The result is ignored. If the assignment fails, this labeller's sock stays
        // INVALID_SOCKET and the loop keeps waiting until the time runs out.
        PrvtrAssignStatusSocket(&g_Prvtr[owner], s);
    }
    PrvtrLog("PRVTR_AcceptSock failed!\r\n");
    p->lastError = ch->lastError;
    return FALSE;
}

// The requests that start a labeller, in order; the first failure ends
// them with the command link's error.
static BOOL SendInitialRequests(PrvtrSt *p)
{
    // The stored settings are converted back into a PrParaSt for the print-settings request.
    PrParaSt para = {};
    QvPrPara2ToPrPara(&para, &p->para);
    // The labeller's channel lock is held across the whole sequence, so nothing else holding this
    // lock can send between these requests.
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    // && stops the sequence at the first request that fails.
    BOOL ok = PrvtrRequestVersion(p) && PrvtrRequestStart(p) && PrvtrRequestAllInitial(p) &&
              PrvtrRequestPrintPara(p, &para) && PrvtrRequestSimple(p, "0011");
    if (ok && p->linerLess) ok = PrvtrRequestLinerLessSpec(p) && PrvtrRequestLinerLessSpec2(p);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    if (!ok) p->lastError = p->cmd.lastError;
    return ok;
}

// A failed link has told the engine already; any other failure tells it now.
static int SetUpFailed(PrvtrSt *p)
{
    PrvtrCloseLinks(p);
    // When offline, PrvtrLinkDown is not called.
    if (!g_PrvtrOffline) PrvtrLinkDown();
    return -1;
}

PRVTR_API int WINAPI QvPrInitPrinter(int labeller, PrParaSt *para)
try {
    // PrvtrOf uses only the low byte of labeller: 0x102 selects record 2, and an index of
    // PR_LABELLERS or more gives null and -1.
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return -1;
    // A labeller that is already ready with both links is left as it is, so a para passed to such
    // a call is not applied.
    if (p->ready && PrvtrHasSocket(p->cmd.sock) && PrvtrHasSocket(p->status.sock)) return 0;
    if (!PrvtrEnsureStatusWindow()) return SetUpFailed(p);

    if (para)
        QvPrParaToPrPara2(para, &p->para, 0);
    else
        PrvtrStoreDefaultPara(p);
    PrvtrResetLabellerFnV(p);
    MaintenanceSt m;
    PrvtrBuildMaintenance(p->index, &m);
    p->maint = m;
    PrvtrApplyMaintenance(p, &m);
    PrvtrApplyLabellerCondition(p->index, PrvtrHeader(p));
    if (p->linerLess) {
        PrvtrLoadLinerLessSpec(p->index, &p->llSpec);
        PrvtrLoadLinerLessSpec2(p->index, &p->llSpec2);
    }

    // The errors are cleared, so any failure reported afterwards belongs to this attempt.
    p->lastError = p->cmd.lastError = p->status.lastError = 0;
    if (g_PrvtrListener == INVALID_SOCKET && !OpenListener(p)) return SetUpFailed(p);
    // An existing command link is kept. AcceptStatus likewise returns at once if a status link is
    // already assigned.
    if (!PrvtrHasSocket(p->cmd.sock) && !Connect(p)) return SetUpFailed(p);
    if (!AcceptStatus(p)) return SetUpFailed(p);
    if (!SendInitialRequests(p)) return SetUpFailed(p);
    // Requests made offline reached nobody: the next initialisation sends them.
    p->ready = !g_PrvtrOffline;
    return 0;
} catch (...) {
    return ExportFailed(-1);
}

// Every socket of the driver closes; the sockets become -1.
void PrvtrCloseAllLinks(void)
{
    for (PrvtrSt &p : g_Prvtr) {
        // The sockets are copied before the fields are reset to INVALID_SOCKET. PrvtrCloseLinks
        // then sees no sockets left to close.
        const SOCKET socks[2] = {p.cmd.sock, p.status.sock};
        for (SOCKET s : socks)
            if (PrvtrHasSocket(s) && closesocket(s) == SOCKET_ERROR)
                PrvtrLog("closesocket failed, err=%i\r\n", WSAGetLastError());
        p.cmd.sock = p.status.sock = INVALID_SOCKET;
        PrvtrCloseLinks(&p);
    }
    // The next QvPrInitPrinter opens a new listener, on the port of whichever labeller it is
    // initialising.
    if (g_PrvtrListener != INVALID_SOCKET) closesocket(g_PrvtrListener);
    g_PrvtrListener = INVALID_SOCKET;
}

PRVTR_API int WINAPI QvPrShutDown(void)
try {
    for (PrvtrSt &p : g_Prvtr) {
        // Only labellers with a command link are sent the frame. Each send goes out without
        // waiting for a reply.
        if (!PrvtrHasSocket(p.cmd.sock)) continue;
        PrvtrBuildFrame(&p, &p.cmd, 4, "0019");
        PrvtrSend(&p, &p.cmd);
    }
    // A pause of 100 ms separates the sends from the closing of every socket.
    Sleep(100);
    PrvtrCloseAllLinks();
    PrvtrDestroyStatusWindow();
    // Returns 1 on completion; an exception gives 0 through ExportFailed.
    return 1;
} catch (...) {
    return ExportFailed(0);
}
