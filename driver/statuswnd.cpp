// The hidden window that hears of the labellers' status links, and the
// cutting of what they send into status frames.
#include "prvtr.h"
#include <string.h>

void PrvtrHandleStatusFrame(PrvtrSt *p, BOOL readOnline, BOOL linkUp)
{
    ChannelSt *ch = &p->status;
    PrvtrFeedCheck((const char *)ch->recvBuf);
    PrvtrLog("PRVTR_SRcv - sock(%08lx), Buf(%p), recvsize(%i), ret=%i, WLE=%i -- %.128s\r\n", (unsigned long)ch->sock,
             (void *)ch->recvBuf, p->statusFrameSize, p->statusFrameSize, 0, (const char *)ch->recvBuf);
    if (!readOnline) return;
    PrvtrDispatchStatus(p, linkUp);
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

// Cuts one read, joined to the start of a frame left by the read before,
// into frames and hands each on in order; what remains is the start of a
// frame still to come. A frame of an unknown code is passed over by the
// length its header gives; a header without a length to go by drops the
// rest of the read.
// The frames of a read were sent before anything that can happen while
// they are handled: they are all handled (reports of labels already
// printed among them) even when an acknowledgement failed or the engine
// took their link down meanwhile, and then without acknowledgements, which
// are owed on their own link only. Bytes read while the driver was offline
// are dropped. A shutdown of the driver (its window gone) ends the read.
static void CutRead(PrvtrSt *p, const char *block, int n, BOOL online)
{
    StatusJoinSt *j = &p->join;
    if (j->skip >= n) {
        j->skip -= n;
        return;
    }
    const uint32_t epoch = p->linkEpoch;
    const HWND window = g_PrvtrStatusWnd;
    char bytes[PRVTR_STATUS_KEEP + PRVTR_STATUS_READ];
    const int skipped = (int)j->skip;
    int count = j->count;
    memcpy(bytes, j->bytes, (size_t)count);
    memcpy(bytes + count, block + skipped, (size_t)(n - skipped));
    count += n - skipped;
    j->count = 0;
    j->skip = 0;
    long skip = 0;
    int at = 0;
    while (count - at > 8) {
        const char *frame = bytes + at;
        const int have = count - at;
        if (!PrvtrStatusCodeBegins(frame + 8, have - 8 < 4 ? have - 8 : 4)) {
            char head[13];
            const int headLength = have < 12 ? have : 12;
            memcpy(head, frame, (size_t)headLength);
            head[headLength] = '\0';
            PrvtrLog("[PRVTR][Unkn]lpPrvtrSt->labeller.lpRecvBuf: %s\r\n", head);
            const long length = UnknownFrameLength(frame);
            if (length == 0) {
                at = count;
                break;
            }
            if (length > have) {
                skip = length - have;
                at = count;
                break;
            }
            at += (int)length;
            continue;
        }
        if (have < 12) break;
        const int length = PrvtrStatusFrameLength(frame + 8);
        if (have < length) break;
        memcpy(p->status.recvBuf, frame, (size_t)length);
        p->status.recvBuf[length] = '\0';
        p->statusFrameSize = length;
        at += length;
        PrvtrHandleStatusFrame(p, online, p->linkEpoch == epoch);
        if (g_PrvtrStatusWnd != window) return;
    }
    // A link that went cannot finish its frame; a new one starts afresh.
    if (p->linkEpoch != epoch) return;
    j->count = count - at;
    memcpy(j->bytes, bytes + at, (size_t)j->count);
    j->skip = skip;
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
    CutRead(p, block, n, !g_PrvtrOffline);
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

// A read notice: one read.
static void ReadOnce(PrvtrSt *p, SOCKET s)
{
    const uint32_t epoch = p->linkEpoch;
    if (ReadStatus(p, s) == STATUS_READ_ENDED && p->linkEpoch == epoch) StatusEnded(p);
}

// The end of a status link may be told while frames are still queued
// ahead of it, and nothing is told after it: the frames are read and
// handled first. A stale notice whose handle a live status link now
// carries finds that link waiting for bytes and leaves it.
#define STATUS_CLOSE_READS 64
static void ReadToEnd(PrvtrSt *p, SOCKET s)
{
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

// An acknowledgement failed: what the labeller sent before its link ended
// is read and handled (unacknowledged), then its links go and the engine
// hears of it, as of any failed link.
static void AfterFailedAck(PrvtrSt *p)
{
    const uint32_t epoch = p->linkEpoch;
    const BOOL up = PrvtrHasSocket(p->status.sock);
    if (up) ReadToEnd(p, p->status.sock);
    p->join.ackFailed = 0;
    if (!up || p->linkEpoch != epoch) return;
    PrvtrLog("[PRVTR]status link of labeller %d failed, WLE=%ld.\r\n", p->index, (long)p->status.lastError);
    PrvtrCloseLinks(p);
    PrvtrLinkDown();
}

// A notice of the labeller's status link. Its frames go to the engine,
// whose handling may run a message loop (a message box) that brings the
// link's next notice while a read is still being handled: that notice is
// not served there, which would hand on later bytes before the rest of the
// earlier read, but noted and served once the read is done.
static void ServeStatus(PrvtrSt *p, BOOL ended)
{
    StatusJoinSt *j = &p->join;
    if (j->serving) {
        if (ended)
            j->endPending = 1;
        else
            j->readPending = 1;
        return;
    }
    j->serving = 1;
    BOOL read = !ended, end = ended;
    while ((read || end) && PrvtrHasSocket(p->status.sock)) {
        j->readPending = j->endPending = 0;
        if (end)
            ReadToEnd(p, p->status.sock);
        else
            ReadOnce(p, p->status.sock);
        if (j->ackFailed) AfterFailedAck(p);
        read = j->readPending;
        end = j->endPending;
    }
    j->readPending = j->endPending = 0;
    j->serving = 0;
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
    ServeStatus(p, FALSE);
}

void PrvtrStatusClosed(SOCKET s)
{
    PrvtrSt *p = OwnerOfStatus(s);
    if (p) ServeStatus(p, TRUE);
}

static LRESULT CALLBACK StatusWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
try {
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
} catch (...) {
    return ExportFailed<LRESULT>(0);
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
