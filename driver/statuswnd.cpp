// The hidden window that hears of the labellers' status links, and the
// cutting of what they send into status frames.
#include "prvtr.h"
#include <string.h>

struct StatusCodeSt {
    char code[5];
    int length;
    const char *ack;    // NULL: not acknowledged
};
static const StatusCodeSt kStatusCodes[] = {
    {"2040", 15, "3040"}, {"1999", 12, nullptr}, {"2030", 12, "3030"}, {"2029", 19, "3029"},
    {"2096", 22, "3096"}, {"2014", 13, "3014"},  {"2091", 30, "3091"},
};

static const StatusCodeSt *FindCode(const char *code)
{
    for (const StatusCodeSt &c : kStatusCodes)
        if (memcmp(c.code, code, 4) == 0) return &c;
    return nullptr;
}

int PrvtrStatusFrameLength(const char *code)
{
    const StatusCodeSt *c = FindCode(code);
    return c ? c->length : 0;
}

// TRUE while the first `have` bytes of a code can still begin a known one.
static BOOL CanBeginCode(const char *code, int have)
{
    for (const StatusCodeSt &c : kStatusCodes)
        if (memcmp(c.code, code, (size_t)have) == 0) return TRUE;
    return FALSE;
}

void PrvtrHandleStatusFrame(PrvtrSt *p)
{
    ChannelSt *ch = &p->status;
    PrvtrFeedCheck((const char *)ch->recvBuf);
    PrvtrLog("PRVTR_SRcv - sock(%08lx), Buf(%p), recvsize(%i), ret=%i, WLE=%i -- %.128s\r\n", (unsigned long)ch->sock,
             (void *)ch->recvBuf, p->statusFrameSize, p->statusFrameSize, 0, (const char *)ch->recvBuf);
    if (g_PrvtrOffline) return;
    PrvtrDispatchStatus(p);
}

static PrvtrSt *OwnerOfStatus(SOCKET s)
{
    for (PrvtrSt &p : g_Prvtr)
        if (PrvtrHasSocket(p.status.sock) && p.status.sock == s) return &p;
    return nullptr;
}

// Cuts the joined bytes into frames, handing each on; what remains is the
// start of a frame still to come.
static void CutFrames(PrvtrSt *p)
{
    StatusJoinSt *j = &p->join;
    const uint32_t epoch = p->linkEpoch;
    while (j->count > 8) {
        int have = j->count - 8 < 4 ? j->count - 8 : 4;
        if (!CanBeginCode(j->bytes + 8, have)) {
            char head[13];
            memcpy(head, j->bytes, 12);
            head[j->count < 12 ? j->count : 12] = '\0';
            PrvtrLog("[PRVTR][Unkn]lpPrvtrSt->labeller.lpRecvBuf: %s\r\n", head);
            j->count = 0;
            return;
        }
        if (j->count < 12) return;
        int length = PrvtrStatusFrameLength(j->bytes + 8);
        if (j->count < length) return;
        memcpy(p->status.recvBuf, j->bytes, (size_t)length);
        p->status.recvBuf[length] = '\0';
        p->statusFrameSize = length;
        j->count -= length;
        memmove(j->bytes, j->bytes + length, (size_t)j->count);
        PrvtrHandleStatusFrame(p);
        // The engine's answer to an event, or the frame itself, may have
        // taken the links down (and up again): the rest of the read is
        // dropped.
        if (p->linkEpoch != epoch) return;
    }
}

void PrvtrStatusRead(SOCKET s)
{
    char block[PRVTR_STATUS_READ];
    int n = recv(s, block, sizeof block, 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return;
    PrvtrLog("recv %i bytes.\r\n", n);
    if (n <= 0) {
        PrvtrStatusClosed(s);
        return;
    }
    PrvtrSt *p = OwnerOfStatus(s);
    if (!p) {
        PrvtrLog("[PRVTR]WSA_READ - ReadEvent, socket not matched.\r\n");
        return;
    }
    const uint32_t epoch = p->linkEpoch;
    for (int used = 0; used < n && p->linkEpoch == epoch;) {
        int take = (int)sizeof p->join.bytes - p->join.count;
        if (take > n - used) take = n - used;
        memcpy(p->join.bytes + p->join.count, block + used, (size_t)take);
        p->join.count += take;
        used += take;
        CutFrames(p);
    }
}

// The labeller closed its status link (or it failed): its links go and
// the engine hears of it.
void PrvtrStatusClosed(SOCKET s)
{
    PrvtrSt *p = OwnerOfStatus(s);
    if (!p) return;
    // A notice may outlive its socket, whose handle a new link can carry:
    // a link that still holds or awaits bytes is alive.
    char c;
    int n = recv(s, &c, 1, MSG_PEEK);
    if (n > 0 || (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)) return;
    PrvtrLog("[PRVTR]status link of labeller %d closed, WLE=%ld.\r\n", p->index, (long)WSAGetLastError());
    PrvtrCloseLinks(p);
    PrvtrLinkDown();
}

static LRESULT CALLBACK StatusWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_STATUSPORT_READ:
        if (WSAGETSELECTEVENT(lp) == FD_READ)
            PrvtrStatusRead((SOCKET)wp);
        else if (WSAGETSELECTEVENT(lp) == FD_CLOSE)
            PrvtrStatusClosed((SOCKET)wp);
        return 0;
    case WM_CLOSE:
        PrvtrLog("WM_CLOSE.\r\n");
        DestroyWindow(wnd);
        return 0;
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        if (wnd == g_PrvtrStatusWnd) g_PrvtrStatusWnd = nullptr;
        return 0;
    default:
        return DefWindowProcA(wnd, msg, wp, lp);
    }
}

BOOL PrvtrEnsureStatusWindow(void)
{
    if (g_PrvtrStatusWnd && IsWindow(g_PrvtrStatusWnd)) return TRUE;
    WNDCLASSA wc = {};
    if (!GetClassInfoA(g_PrvtrInstance, PRVTR_STATUS_CLASS, &wc)) {
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = StatusWndProc;
        wc.hInstance = g_PrvtrInstance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = PRVTR_STATUS_CLASS;
        if (!RegisterClassA(&wc)) {
            PrvtrLog("Window Register Error, LE=%i!\r\n", (int)GetLastError());
            return FALSE;
        }
    }
    g_PrvtrStatusWnd = CreateWindowA(PRVTR_STATUS_CLASS, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, g_PrvtrInstance, nullptr);
    if (!g_PrvtrStatusWnd) return FALSE;
    ShowWindow(g_PrvtrStatusWnd, SW_HIDE);
    return TRUE;
}

// The window and its class go with the links, so that nothing of the
// library's stays with the host's thread once it is shut down.
void PrvtrDestroyStatusWindow(void)
{
    if (g_PrvtrStatusWnd && IsWindow(g_PrvtrStatusWnd)) DestroyWindow(g_PrvtrStatusWnd);
    g_PrvtrStatusWnd = nullptr;
    UnregisterClassA(PRVTR_STATUS_CLASS, g_PrvtrInstance);
}
