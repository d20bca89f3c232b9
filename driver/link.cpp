// Frames on a labeller's two links: building, sending, receiving a reply,
// the link-down notice and the offline state it starts.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "qvprtdll.h"

// ---- the replies ----

// The size of the reply to each request, header included. Every reply's
// code is the request's with a leading '1' ("0010" -> "1010").
struct ReplySizeSt {
    char request[5];
    int size;
};
static const ReplySizeSt kReplySizes[] = {
    {"0010", 16}, {"0011", 12}, {"0012", 12}, {"0013", 13}, {"0014", 13}, {"0016", 12}, {"0017", 12},
    {"0019", 12}, {"0020", 13}, {"0021", 13}, {"0025", 12}, {"0026", 12}, {"0027", 12}, {"0028", 12},
    {"0031", 12}, {"0032", 29}, {"0041", 12}, {"0042", 24}, {"0051", 12}, {"0055", 30}, {"0061", 12},
    {"0065", 15}, {"0070", 17}, {"0080", 42}, {"0081", 12}, {"0082", 12}, {"0083", 24}, {"0084", 12},
    {"0085", 19}, {"0086", 19}, {"0087", 91}, {"0088", 100}, {"0090", 49}, {"0095", 12}, {"0097", 12},
    {"0098", 12},
};

int PrvtrReplySize(const char *request)
{
    for (const ReplySizeSt &r : kReplySizes)
        if (memcmp(r.request, request, 4) == 0) return r.size;
    return 0;
}

// ---- frames ----

BOOL PrvtrBuildFrame(PrvtrSt *p, ChannelSt *ch, long length, const char *code)
{
    if (length < 4 || length > PRVTR_FRAME_MAX_LENGTH) {
        PrvtrLog("[PRVTR]frame %.4s of length %ld does not fit its header.\r\n", code, length);
        return FALSE;
    }
    char head[16];
    snprintf(head, sizeof head, "%02d%06ld", p->index, length);
    memcpy(ch->sendBuf, head, 8);
    memcpy(ch->sendBuf + 8, code, 4);
    ch->sendSize = (uint32_t)length + 8;
    return TRUE;
}

// The engine hears of a lost link once per failure, at labeller 0's window,
// whichever labeller failed; from now on the driver works offline.
void PrvtrLinkDown(void)
{
    InterlockedExchange(&g_PrvtrOffline, 1);
    const PrvtrSt &first = g_Prvtr[0];
    if (first.engineWnd) PostMessageA(first.engineWnd, first.engineMsg, PRTEV_LINK_DOWN, 0);
}

static void CloseSocket(SOCKET *s)
{
    if (*s != INVALID_SOCKET && *s != 0) closesocket(*s);
    *s = INVALID_SOCKET;
}

// Both links of the labeller go, so that its next initialisation sets them
// up again.
void PrvtrCloseLinks(PrvtrSt *p)
{
    CloseSocket(&p->cmd.sock);
    CloseSocket(&p->status.sock);
    p->join.count = 0;
    p->join.skip = 0;
    p->connected = 0;
    p->ready = 0;
    p->linkEpoch++;
}

static BOOL HasSocket(const ChannelSt *ch) { return ch->sock != INVALID_SOCKET && ch->sock != 0; }

BOOL PrvtrHasSocket(SOCKET s) { return s != INVALID_SOCKET && s != 0; }

// A failed link: its labeller's links close, the engine is told.
static BOOL LinkFailed(PrvtrSt *p)
{
    PrvtrCloseLinks(p);
    PrvtrLinkDown();
    return FALSE;
}

// Waits for room to send within ms: TRUE when there is some. A shortage of
// the system's buffers is waited out a little at a time.
static BOOL WaitForRoom(SOCKET s, DWORD ms, BOOL noBuffers)
{
    if (noBuffers) {
        Sleep(ms < 10 ? ms : 10);
        return TRUE;
    }
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return select(0, nullptr, &writable, nullptr, &tv) > 0;
}

// A link without room (a labeller that stops reading) is waited on up to
// its send time-out, counted afresh after each send that went out; then it
// fails. FALSE with the channel's last error when the send failed.
static BOOL SendFrame(PrvtrSt *p, ChannelSt *ch)
{
    ch->sendBuf[ch->sendSize] = '\0';
    const BOOL status = ch == &p->status;
    const DWORD limit = status ? PRVTR_STATUS_TIMEOUT : PRVTR_WAIT_MS;
    DWORD waitingSince = 0;
    BOOL waiting = FALSE;
    uint32_t done = 0;
    while (done < ch->sendSize) {
        int ret = send(ch->sock, (const char *)ch->sendBuf + done, (int)(ch->sendSize - done), 0);
        int wle = ret == SOCKET_ERROR ? WSAGetLastError() : 0;
        PrvtrLog("PRVTR_Send - sock(%08lx), Buf(%p), sendsize(%i), ret=%i, WLE=%i -- %.128s\r\n",
                 (unsigned long)ch->sock, (void *)ch->sendBuf, (int)ch->sendSize, ret, wle, (const char *)ch->sendBuf);
        if (ret == SOCKET_ERROR && (wle == WSAEWOULDBLOCK || wle == WSAENOBUFS)) {
            if (!waiting) waitingSince = GetTickCount();
            waiting = TRUE;
            const DWORD spent = GetTickCount() - waitingSince;
            if (spent < limit && WaitForRoom(ch->sock, limit - spent, wle == WSAENOBUFS)) continue;
            PrvtrLog("[PRVTR]%s link of labeller %d had no room for %lu ms.\r\n", status ? "status" : "command",
                     p->index, (unsigned long)limit);
            ch->lastError = PRVTR_ERR_TIMEOUT;
            return FALSE;
        }
        if (ret == SOCKET_ERROR || ret == 0) {
            ch->lastError = ret == 0 ? PRVTR_ERR_CLOSED : wle;
            return FALSE;
        }
        waiting = FALSE;
        done += (uint32_t)ret;
    }
    return TRUE;
}

BOOL PrvtrSend(PrvtrSt *p, ChannelSt *ch)
{
    if (g_PrvtrOffline) return TRUE;
    if (!HasSocket(ch)) return LinkFailed(p);
    return SendFrame(p, ch) || LinkFailed(p);
}

// Bytes waiting on the command link before a request are what the labeller
// sent beyond an earlier reply (line ends after it, a second verdict): they
// go, so that the reply read next is this request's. The link stays up.
static void DropStrayBytes(ChannelSt *ch)
{
    u_long waiting = 0;
    if (ioctlsocket(ch->sock, FIONREAD, &waiting) != 0 || waiting == 0) return;
    char scratch[PRVTR_RECV_SIZE];
    u_long dropped = 0;
    while (dropped < waiting) {
        const u_long left = waiting - dropped;
        int n = recv(ch->sock, scratch, left < sizeof scratch ? (int)left : (int)sizeof scratch, 0);
        if (n <= 0) break;
        dropped += (u_long)n;
    }
    PrvtrLog("[PRVTR]%lu bytes left on the command link dropped, sock(%08lx).\r\n", (unsigned long)dropped,
             (unsigned long)ch->sock);
}

BOOL PrvtrSendRequest(PrvtrSt *p)
{
    ChannelSt *ch = &p->cmd;
    if (!g_PrvtrOffline && HasSocket(ch)) DropStrayBytes(ch);
    return PrvtrSend(p, ch);
}

static int WaitReadable(SOCKET s, DWORD ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval tv = {(long)(ms / 1000), (long)(ms % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &tv);
}

// A reply is read until its fixed size arrived, over as many receives as
// TCP takes, within the reply wait: the first receive waits on its own
// (the command link's receive time-out is the reply wait), the rest of a
// split reply within what is left of it.
BOOL PrvtrRecv(PrvtrSt *p, ChannelSt *ch)
{
    if (g_PrvtrOffline || ch->expectSize == 0) return TRUE;
    ch->recvBuf[0] = '\0';
    if (!HasSocket(ch)) return LinkFailed(p);
    const DWORD start = GetTickCount();
    uint32_t got = 0;
    int ret = 0;
    for (;;) {
        ret = recv(ch->sock, (char *)ch->recvBuf + got, (int)(ch->expectSize - got), 0);
        int wle = ret == SOCKET_ERROR ? WSAGetLastError() : 0;
        if (ret > 0) {
            got += (uint32_t)ret;
            ch->recvBuf[got] = '\0';
        }
        PrvtrLog("PRVTR_Recv - sock(%08lx), Buf(%p), recvsize(%i), ret=%i, WLE=%i -- %.128s\r\n",
                 (unsigned long)ch->sock, (void *)ch->recvBuf, (int)ch->expectSize, ret, wle,
                 (const char *)ch->recvBuf);
        if (ret <= 0) break;
        if (got == ch->expectSize) return TRUE;
        const DWORD spent = GetTickCount() - start;
        const int ready = spent < PRVTR_WAIT_MS ? WaitReadable(ch->sock, PRVTR_WAIT_MS - spent) : 0;
        if (ready <= 0) {
            ret = SOCKET_ERROR;
            PrvtrLog("PRVTR_Recv - sock(%08lx), Buf(%p), recvsize(%i), ret=%i, WLE=%i -- %.128s\r\n",
                     (unsigned long)ch->sock, (void *)ch->recvBuf, (int)ch->expectSize, ret,
                     ready == 0 ? PRVTR_ERR_TIMEOUT : WSAGetLastError(), (const char *)ch->recvBuf);
            break;
        }
    }
    ch->lastError = ret == 0 ? PRVTR_ERR_CLOSED : got ? PRVTR_ERR_SHORT : PRVTR_ERR_FAILED;
    return LinkFailed(p);
}

BOOL PrvtrRecvReply(PrvtrSt *p, const char *request)
{
    p->cmd.expectSize = (uint32_t)PrvtrReplySize(request);
    return PrvtrRecv(p, &p->cmd);
}

// A reply of another code fails its request without taking the link down;
// the channel's last error then says the request failed, so that no cause
// of an earlier failure, or none at all, is reported for it.
BOOL PrvtrCheckReply(ChannelSt *ch, const char *request)
{
    if (g_PrvtrOffline || (ch->recvBuf[8] == '1' && memcmp(ch->recvBuf + 9, request + 1, 3) == 0)) return TRUE;
    ch->lastError = PRVTR_ERR_FAILED;
    return FALSE;
}

BOOL PrvtrTransact(PrvtrSt *p, const char *code, const void *payload, int payloadLen)
{
    ChannelSt *ch = &p->cmd;
    if (!PrvtrBuildFrame(p, ch, 4 + payloadLen, code)) {
        ch->lastError = PRVTR_ERR_FAILED;
        return FALSE;
    }
    if (payloadLen > 0) memcpy(ch->sendBuf + 12, payload, (size_t)payloadLen);
    return PrvtrSendRequest(p) && PrvtrRecvReply(p, code) && PrvtrCheckReply(ch, code);
}

// A status frame's acknowledgement: the header alone, on the status link.
// One that fails (a labeller that ended its link, or stopped reading it)
// leaves the link to the status window, which first reads and handles what
// the labeller sent before, then takes the links down; no acknowledgement
// is owed after it.
void PrvtrSendAck(PrvtrSt *p, const char *code)
{
    if (g_PrvtrOffline || p->join.ackFailed) return;
    if (!HasSocket(&p->status)) {
        LinkFailed(p);
        return;
    }
    PrvtrBuildFrame(p, &p->status, 4, code);
    if (!SendFrame(p, &p->status)) p->join.ackFailed = 1;
}
