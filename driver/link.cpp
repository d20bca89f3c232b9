// Frames on a labeller's two links: building, sending, receiving a reply,
// the link-down notice and the offline state it starts.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "qvprtdll.h"

void PrvtrBuildFrame(PrvtrSt *p, ChannelSt *ch, long length, const char *code)
{
    char head[16];
    snprintf(head, sizeof head, "%02d%06ld", p->index, length);
    memcpy(ch->sendBuf, head, 8);
    memcpy(ch->sendBuf + 8, code, 4);
    ch->sendSize = (uint32_t)length + 8;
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

BOOL PrvtrSend(PrvtrSt *p, ChannelSt *ch)
{
    if (g_PrvtrOffline) return TRUE;
    if (!HasSocket(ch)) return LinkFailed(p);
    ch->sendBuf[ch->sendSize] = '\0';
    uint32_t done = 0;
    while (done < ch->sendSize) {
        int ret = send(ch->sock, (const char *)ch->sendBuf + done, (int)(ch->sendSize - done), 0);
        int wle = ret == SOCKET_ERROR ? WSAGetLastError() : 0;
        PrvtrLog("PRVTR_Send - sock(%08lx), Buf(%p), sendsize(%i), ret=%i, WLE=%i -- %.128s\r\n",
                 (unsigned long)ch->sock, (void *)ch->sendBuf, (int)ch->sendSize, ret, wle, (const char *)ch->sendBuf);
        if (ret == SOCKET_ERROR && (wle == WSAEWOULDBLOCK || wle == WSAENOBUFS)) continue;
        if (ret == SOCKET_ERROR || ret == 0) {
            ch->lastError = ret == 0 ? PRVTR_ERR_CLOSED : wle;
            return LinkFailed(p);
        }
        done += (uint32_t)ret;
    }
    return TRUE;
}

// A reply is read until its fixed size arrived, over as many receives as
// TCP takes, within the reply wait.
BOOL PrvtrRecv(PrvtrSt *p, ChannelSt *ch)
{
    if (g_PrvtrOffline || ch->expectSize == 0) return TRUE;
    ch->recvBuf[0] = '\0';
    if (!HasSocket(ch)) return LinkFailed(p);
    const DWORD start = GetTickCount();
    uint32_t got = 0;
    while (got < ch->expectSize) {
        DWORD spent = GetTickCount() - start;
        int ret = SOCKET_ERROR, wle = 0;
        if (spent < PRVTR_WAIT_MS) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ch->sock, &readable);
            DWORD left = PRVTR_WAIT_MS - spent;
            timeval tv = {(long)(left / 1000), (long)(left % 1000) * 1000};
            int ready = select(0, &readable, nullptr, nullptr, &tv);
            if (ready > 0)
                ret = recv(ch->sock, (char *)ch->recvBuf + got, (int)(ch->expectSize - got), 0);
            else
                wle = ready == 0 ? PRVTR_ERR_TIMEOUT : WSAGetLastError();
        } else {
            wle = PRVTR_ERR_TIMEOUT;
        }
        if (ret == SOCKET_ERROR && !wle) wle = WSAGetLastError();
        if (ret > 0) {
            got += (uint32_t)ret;
            ch->recvBuf[got] = '\0';
        }
        PrvtrLog("PRVTR_Recv - sock(%08lx), Buf(%p), recvsize(%i), ret=%i, WLE=%i -- %.128s\r\n",
                 (unsigned long)ch->sock, (void *)ch->recvBuf, (int)ch->expectSize, ret, wle,
                 (const char *)ch->recvBuf);
        if (ret <= 0) {
            ch->lastError = ret == 0 ? PRVTR_ERR_CLOSED : got ? PRVTR_ERR_SHORT : PRVTR_ERR_FAILED;
            return LinkFailed(p);
        }
    }
    return TRUE;
}

// A reply of another code fails its request without taking the link down;
// the channel's last error then says the request failed, so that no cause
// of an earlier failure, or none at all, is reported for it.
BOOL PrvtrCheckReply(ChannelSt *ch, const char *code)
{
    if (g_PrvtrOffline || memcmp(ch->recvBuf + 8, code, 4) == 0) return TRUE;
    ch->lastError = PRVTR_ERR_FAILED;
    return FALSE;
}

BOOL PrvtrTransact(PrvtrSt *p, const char *code, const void *payload, int payloadLen, const char *replyCode,
                   int replySize)
{
    ChannelSt *ch = &p->cmd;
    PrvtrBuildFrame(p, ch, 4 + payloadLen, code);
    if (payloadLen > 0) memcpy(ch->sendBuf + 12, payload, (size_t)payloadLen);
    if (!PrvtrSend(p, ch)) return FALSE;
    ch->expectSize = (uint32_t)replySize;
    if (!PrvtrRecv(p, ch)) return FALSE;
    return PrvtrCheckReply(ch, replyCode);
}

// A status frame's acknowledgement: the header alone, on the status link.
void PrvtrSendAck(PrvtrSt *p, const char *code)
{
    PrvtrBuildFrame(p, &p->status, 4, code);
    PrvtrSend(p, &p->status);
}
