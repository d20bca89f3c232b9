// The hidden window that hears of the labellers' status links, and the
// cutting of what they send into status frames.
#include "prvtr.h"
#include <string.h>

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

// The length of a frame of an unknown code from its header, 0 when the
// header holds none that a status frame can have.
static long UnknownFrameLength(const char *frame)
{
    long length = 0;
    for (int i = 2; i < 8; i++) {
        if (frame[i] < '0' || frame[i] > '9') return 0;
        length = length * 10 + (frame[i] - '0');
    }
    return length >= 4 && 8 + length <= PRVTR_STATUS_READ ? 8 + length : 0;
}

// Cuts the joined bytes into frames, handing each on; what remains is the
// start of a frame still to come. A frame of an unknown code is passed over
// by the length its header gives. FALSE when the rest of the read is to be
// dropped: a header without a length to go by, or links that the frames
// took down.
static BOOL CutFrames(PrvtrSt *p)
{
    StatusJoinSt *j = &p->join;
    const uint32_t epoch = p->linkEpoch;
    while (j->count > 8) {
        int have = j->count - 8 < 4 ? j->count - 8 : 4;
        if (!PrvtrStatusCodeBegins(j->bytes + 8, have)) {
            char head[13];
            memcpy(head, j->bytes, 12);
            head[j->count < 12 ? j->count : 12] = '\0';
            PrvtrLog("[PRVTR][Unkn]lpPrvtrSt->labeller.lpRecvBuf: %s\r\n", head);
            const long length = UnknownFrameLength(j->bytes);
            if (length == 0) {
                j->count = 0;
                return FALSE;
            }
            if (length > j->count) {
                j->skip = length - j->count;
                j->count = 0;
                return TRUE;
            }
            j->count -= (int)length;
            memmove(j->bytes, j->bytes + length, (size_t)j->count);
            continue;
        }
        if (j->count < 12) return TRUE;
        int length = PrvtrStatusFrameLength(j->bytes + 8);
        if (j->count < length) return TRUE;
        memcpy(p->status.recvBuf, j->bytes, (size_t)length);
        p->status.recvBuf[length] = '\0';
        p->statusFrameSize = length;
        j->count -= length;
        memmove(j->bytes, j->bytes + length, (size_t)j->count);
        PrvtrHandleStatusFrame(p);
        // The engine's answer to an event, or the frame itself, may have
        // taken the links down (and up again): the rest of the read is
        // dropped.
        if (p->linkEpoch != epoch) return FALSE;
    }
    return TRUE;
}

// Bytes read from the labeller's status link, joined to what came before.
static void TakeStatusBytes(PrvtrSt *p, const char *block, int n)
{
    StatusJoinSt *j = &p->join;
    for (int used = 0; used < n;) {
        if (j->skip > 0) {
            const int passed = j->skip < n - used ? (int)j->skip : n - used;
            j->skip -= passed;
            used += passed;
            continue;
        }
        int take = (int)sizeof j->bytes - j->count;
        if (take > n - used) take = n - used;
        memcpy(j->bytes + j->count, block + used, (size_t)take);
        j->count += take;
        used += take;
        if (!CutFrames(p)) return;
    }
}

enum StatusReadEn { STATUS_READ_BYTES, STATUS_READ_NONE, STATUS_READ_ENDED };

// One read of the labeller's status link, its frames handled: bytes were
// read, none were waiting, or the link ended (or failed).
static StatusReadEn ReadStatus(PrvtrSt *p, SOCKET s)
{
    char block[PRVTR_STATUS_READ];
    int n = recv(s, block, sizeof block, 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) return STATUS_READ_NONE;
    PrvtrLog("recv %i bytes.\r\n", n);
    if (n <= 0) return STATUS_READ_ENDED;
    TakeStatusBytes(p, block, n);
    return STATUS_READ_BYTES;
}

// The labeller ended its status link (or it failed): its links go and
// the engine hears of it.
static void StatusEnded(PrvtrSt *p)
{
    PrvtrLog("[PRVTR]status link of labeller %d closed, WLE=%ld.\r\n", p->index, (long)WSAGetLastError());
    PrvtrCloseLinks(p);
    PrvtrLinkDown();
}

// A notice may outlive its socket, whose handle a command link or a new
// status link can carry: only a status link's socket is read from.
void PrvtrStatusRead(SOCKET s)
{
    PrvtrSt *p = OwnerOfStatus(s);
    if (!p) {
        PrvtrLog("[PRVTR]WSA_READ - ReadEvent, socket not matched.\r\n");
        return;
    }
    const uint32_t epoch = p->linkEpoch;
    if (ReadStatus(p, s) == STATUS_READ_ENDED && p->linkEpoch == epoch) StatusEnded(p);
}

// The end of a status link may be told while frames are still queued
// ahead of it, and nothing is told after it: the frames are read and
// handled first. A stale notice whose handle a live status link now
// carries finds that link waiting for bytes and leaves it.
#define STATUS_CLOSE_READS 64
void PrvtrStatusClosed(SOCKET s)
{
    PrvtrSt *p = OwnerOfStatus(s);
    if (!p) return;
    const uint32_t epoch = p->linkEpoch;
    for (int reads = 0; reads < STATUS_CLOSE_READS; reads++) {
        const StatusReadEn read = ReadStatus(p, s);
        if (p->linkEpoch != epoch || read == STATUS_READ_NONE) return;
        if (read == STATUS_READ_ENDED) {
            StatusEnded(p);
            return;
        }
    }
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

// The library is being unloaded while its window lives: the window gets
// the system's default procedure, which sends it no message and waits on
// nothing, and a request to close, which the default procedure carries out
// on the window's thread when that thread next takes its messages (notices
// still queued for it are dropped there). The class stays with the old
// instance; a later load registers its own.
void PrvtrLeaveStatusWindow(void)
{
    HWND wnd = g_PrvtrStatusWnd;
    g_PrvtrStatusWnd = nullptr;
    if (!wnd || !IsWindow(wnd)) return;
    SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)DefWindowProcA);
    PostMessageA(wnd, WM_CLOSE, 0, 0);
}
