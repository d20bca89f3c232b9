/* Protocol server: start and stop, the accept thread, socket options and the
 * graceful close. */
#include "net/tqserver.h"
#include "net/notices.h"
#include "storage.h"
#include "pathsep.h"
#include "convert/tqhistory.h"
#include "threadlog.h"
#include "msgids.h"
#include "tqlib.h"
#include <ws2tcpip.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ServerSt TqServer;
DWORD SessionTlsIndex = TLS_OUT_OF_INDEXES;
DWORD g_TqServerBindAddress = INADDR_ANY;
DWORD g_StoredFileTurnWaitMs = 30000;

static volatile LONG s_bRunning;

/* How long stopping waits for the threads before it forces one. */
#define STOP_ACCEPT_FIRST_WAIT   500
#define STOP_ACCEPT_SECOND_WAIT  2000
#define STOP_SESSION_NOTE_MS     2000

/* ---- converter lock ---- */

static CRITICAL_SECTION s_ConverterLock;
static volatile DWORD s_ConverterOwner;
static LONG s_ConverterDepth;

void EnterConverterLock(void)
{
    EnterCriticalSection(&s_ConverterLock);
    if (s_ConverterDepth++ == 0) s_ConverterOwner = GetCurrentThreadId();
}

void LeaveConverterLock(void)
{
    if (--s_ConverterDepth == 0) s_ConverterOwner = 0;
    LeaveCriticalSection(&s_ConverterLock);
}

BOOL IsConverterLockHeldBy(DWORD threadId)
{
    return threadId != 0 && s_ConverterOwner == threadId;
}

/* ---- small helpers ---- */

static void FreeContextStrings(ServerSt *srv)
{
    char **slots[] = {&srv->pszDirectory, &srv->pszDbExt, &srv->pszFmtExt, &srv->pszImgExt,
                      &srv->pszHisExt, &srv->pszSchExt, &srv->pszPreExt, &srv->pszLogExt,
                      &srv->pszBinExt};
    for (char **s : slots) FreeStringSlot(s);
}

static bool IsSocketSet(SOCKET s)
{
    return s != 0 && s != INVALID_SOCKET;
}

/* Takes the slot's socket so that it is closed once only. */
static SOCKET TakeSocket(SessionSt *s)
{
    return (SOCKET)InterlockedExchange((volatile LONG *)&s->sock, 0);
}

/* Waits for an object while letting messages that other threads send to
 * this thread's windows through (a session refreshing the panel must never
 * wait for a main thread that waits for the session). */
DWORD WaitLettingSentMessagesIn(HANDLE h, DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD spent = GetTickCount() - start;
        DWORD left = spent >= ms ? 0 : ms - spent;
        DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, left, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) return r;
        MSG msg;
        PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

/* ---- reports to the main window ---- */

static bool PostToMainWindow(WPARAM what, LPARAM slot)
{
    HWND wnd = TqServer.hMainWnd;
    return wnd && TqServer.uUpdateMsg && PostMessageA(wnd, TqServer.uUpdateMsg, what, slot);
}

void PostRowRefresh(SessionSt *s, int mode)
{
    if (!s) return;
    /* One posted refresh at a time per row: the modes asked for meanwhile
     * are gathered and taken together. */
    LONG before = InterlockedOr(&s->nRowModes, ROW_REFRESH_POSTED | (mode & 0xFFFF));
    if (!(before & ROW_REFRESH_POSTED) && !PostToMainWindow(TQS_UPDATE_UI_ROW, (LPARAM)s->wSlot))
        InterlockedExchange(&s->nRowModes, 0);  /* nobody will take it; the next one posts */
}

int TakeRowRefresh(SessionSt *s)
{
    return s ? (int)(InterlockedExchange(&s->nRowModes, 0) & 0xFFFF) : 0;
}

void PostRunningSessions(void)
{
    PostToMainWindow(TQS_UPDATE_UI_SESSIONS, 0);
}

void PostSlotStatus(SessionSt *s)
{
    if (s) PostToMainWindow(TQS_UPDATE_UI_SLOT_STATUS, (LPARAM)s->wSlot);
}

/* ---- socket options and close ---- */

/* The keys of the settings file that every new connection reads: the
 * [Winsock] options and whether sessions log. They apply as the file has
 * them when the connection comes, so that a change applies to the next
 * connection. The file is parsed again whenever its time or size has
 * changed, which is what the profile functions' own cache goes by, but it is
 * not opened for every printer that connects. */
struct WinsockKeysSt {
    int nLingerOn, nLingerTime, nNoDelay;
    DWORD dwSendTimeout, dwRecvTimeout;
};

struct ConnectionKeysSt {
    WinsockKeysSt winsock;
    BOOL bLog;
    DWORD dwUploadMax;
};

static void ParseConnectionKeys(ConnectionKeysSt *c, const char *ini)
{
    WinsockKeysSt *k = &c->winsock;
    k->nLingerOn = 0;
    k->nLingerTime = -1;
    k->nNoDelay = 0;
    k->dwSendTimeout = 10000;
    k->dwRecvTimeout = 10000;
    char section[2048];
    DWORD n = GetPrivateProfileSectionA("Winsock", section, sizeof section, ini);
    if (n >= sizeof section - 2) n = 0;
    for (const char *line = section; n && *line; line += strlen(line) + 1) {
        const char *eq = strchr(line, '=');
        if (!eq) continue;
        size_t keyLen = (size_t)(eq - line);
        while (keyLen && (line[keyLen - 1] == ' ' || line[keyLen - 1] == '\t')) keyLen--;
        long value = strtol(eq + 1, NULL, 10);
        auto is = [&](const char *key) {
            return strlen(key) == keyLen && _strnicmp(line, key, keyLen) == 0;
        };
        if (is("LINGER_ON")) k->nLingerOn = (int)value;
        else if (is("LINGER_TIME")) k->nLingerTime = (int)value;
        else if (is("NoDelay")) k->nNoDelay = (int)value;
        else if (is("SENDTIMEOUT")) k->dwSendTimeout = (DWORD)value;
        else if (is("RECVTIMEOUT")) k->dwRecvTimeout = (DWORD)value;
    }
    c->bLog = GetPrivateProfileIntA("System Data", "Log", 0, ini) != 0;
    /* Bytes one upload may bring: a number above 0, else the default. */
    char text[32];
    GetPrivateProfileStringA("SYSTEM DATA", "MAX_UPLOAD_SIZE", "", text, sizeof text, ini);
    char *end = NULL;
    unsigned long max = strtoul(text, &end, 10);
    bool number = text[0] >= '0' && text[0] <= '9' && end && *end == '\0';
    c->dwUploadMax = number && max > 0 ? (DWORD)max : SESSION_UPLOAD_MAX_DEFAULT;
}

static void ReadConnectionKeys(ConnectionKeysSt *keys)
{
    static SRWLOCK lock = SRWLOCK_INIT;
    static bool cached;
    static char cachedIni[MAX_PATH];
    static BOOL cachedExists;
    static WIN32_FILE_ATTRIBUTE_DATA cachedFile;
    static ConnectionKeysSt cachedKeys;

    const char *ini = ZOLGetIniFileName();
    WIN32_FILE_ATTRIBUTE_DATA fa = {};
    BOOL exists = GetFileAttributesExA(ini, GetFileExInfoStandard, &fa);
    AcquireSRWLockExclusive(&lock);
    bool same = cached && exists == cachedExists && strcmp(ini, cachedIni) == 0 &&
                (!exists || (CompareFileTime(&fa.ftLastWriteTime, &cachedFile.ftLastWriteTime) == 0 &&
                             fa.nFileSizeLow == cachedFile.nFileSizeLow &&
                             fa.nFileSizeHigh == cachedFile.nFileSizeHigh));
    if (!same) {
        ParseConnectionKeys(&cachedKeys, ini);
        snprintf(cachedIni, sizeof cachedIni, "%s", ini);
        cachedExists = exists;
        cachedFile = fa;
        cached = true;
    }
    *keys = cachedKeys;
    ReleaseSRWLockExclusive(&lock);
}

BOOL SessionLogWanted(void)
{
    ConnectionKeysSt keys;
    ReadConnectionKeys(&keys);
    return keys.bLog;
}

DWORD SessionUploadMax(void)
{
    ConnectionKeysSt keys;
    ReadConnectionKeys(&keys);
    return keys.dwUploadMax;
}

/* The options of a socket that the [Winsock] keys decide. A time-out that
 * cannot be read is not known and is always set. */
struct SocketOptionsSt {
    BOOL bDontLinger, bNoDelay;
    DWORD dwSendTimeout, dwRecvTimeout;
    bool bSendKnown, bRecvKnown;
};

/* False when the linger or delay option cannot be read. */
static bool ReadSocketOptions(SOCKET s, SocketOptionsSt *o)
{
    o->bDontLinger = o->bNoDelay = FALSE;
    int len = sizeof o->bDontLinger;
    if (getsockopt(s, SOL_SOCKET, SO_DONTLINGER, (char *)&o->bDontLinger, &len) != 0) return false;
    len = sizeof o->bNoDelay;
    if (getsockopt(s, IPPROTO_TCP, TCP_NODELAY, (char *)&o->bNoDelay, &len) != 0) return false;
    o->dwSendTimeout = o->dwRecvTimeout = 0;
    len = sizeof o->dwSendTimeout;
    o->bSendKnown = getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (char *)&o->dwSendTimeout, &len) == 0;
    len = sizeof o->dwRecvTimeout;
    o->bRecvKnown = getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char *)&o->dwRecvTimeout, &len) == 0;
    return true;
}

/* Sets what the settings file wants where the socket's options (now)
 * differ, and gives the time-outs the socket has afterwards. */
static void SetWantedOptions(SOCKET s, const SocketOptionsSt *now, DWORD *sendTimeout, DWORD *recvTimeout)
{
    ConnectionKeysSt keys;
    ReadConnectionKeys(&keys);
    const WinsockKeysSt &k = keys.winsock;
    BOOL wantDontLinger = k.nLingerOn ? FALSE : TRUE;
    if ((now->bDontLinger != 0) != (wantDontLinger != 0))
        setsockopt(s, SOL_SOCKET, SO_DONTLINGER, (const char *)&wantDontLinger, sizeof wantDontLinger);
    if (k.nLingerOn && k.nLingerTime != -1) {
        struct linger want = {1, (u_short)k.nLingerTime};
        setsockopt(s, SOL_SOCKET, SO_LINGER, (const char *)&want, sizeof want);
    }

    BOOL wantNoDelay = k.nNoDelay ? TRUE : FALSE;
    if ((now->bNoDelay != 0) != (wantNoDelay != 0))
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&wantNoDelay, sizeof wantNoDelay);

    /* The time-outs the socket has afterwards (10000 when they cannot be
     * told). */
    struct {
        int option;
        DWORD want, now;
        bool known;
        DWORD *out;
    } times[] = {{SO_SNDTIMEO, k.dwSendTimeout, now->dwSendTimeout, now->bSendKnown, sendTimeout},
                 {SO_RCVTIMEO, k.dwRecvTimeout, now->dwRecvTimeout, now->bRecvKnown, recvTimeout}};
    for (auto &t : times) {
        if (!t.known || t.now != t.want) {
            t.known = setsockopt(s, SOL_SOCKET, t.option, (const char *)&t.want, sizeof t.want) == 0;
            t.now = t.want;
        }
        if (t.out) *t.out = t.known ? t.now : 10000;
    }
}

int ApplySessionSocketOptions(SOCKET s, DWORD *sendTimeout, DWORD *recvTimeout)
{
    SocketOptionsSt now;
    if (!ReadSocketOptions(s, &now)) return 0;
    SetWantedOptions(s, &now, sendTimeout, recvTimeout);
    return 1;
}

/* The options every connection of the running server starts with, read
 * from its first connection (each read costs a trip to the system). */
static SRWLOCK s_AcceptedLock = SRWLOCK_INIT;
static bool s_bAcceptedKnown;
static SocketOptionsSt s_AcceptedOptions;

static void ForgetAcceptedOptions(void)
{
    AcquireSRWLockExclusive(&s_AcceptedLock);
    s_bAcceptedKnown = false;
    ReleaseSRWLockExclusive(&s_AcceptedLock);
}

int ApplyAcceptedSocketOptions(SOCKET s, DWORD *sendTimeout, DWORD *recvTimeout)
{
    SocketOptionsSt now;
    AcquireSRWLockShared(&s_AcceptedLock);
    bool known = s_bAcceptedKnown;
    if (known) now = s_AcceptedOptions;
    ReleaseSRWLockShared(&s_AcceptedLock);
    if (!known) {
        if (!ReadSocketOptions(s, &now)) return 0;
        AcquireSRWLockExclusive(&s_AcceptedLock);
        s_AcceptedOptions = now;
        s_bAcceptedKnown = true;
        ReleaseSRWLockExclusive(&s_AcceptedLock);
    }
    SetWantedOptions(s, &now, sendTimeout, recvTimeout);
    return 1;
}

int ApplyWinsockOptions(SOCKET s)
{
    return ApplySessionSocketOptions(s, NULL, NULL);
}


void CloseSocketGracefullyWith(SOCKET s, DWORD timeoutMs, WSAEVENT given)
{
    if (!IsSocketSet(s)) return;
    WSAEVENT ev = given;
    if (ev == WSA_INVALID_EVENT) ev = WSACreateEvent();
    else WSAResetEvent(ev);  /* news of the socket's earlier selection is no close */
    if (ev != WSA_INVALID_EVENT && WSAEventSelect(s, ev, FD_CLOSE) != 0) {
        if (ev != given) WSACloseEvent(ev);
        ev = WSA_INVALID_EVENT;
    }
    shutdown(s, SD_SEND);
    bool drain = ev == WSA_INVALID_EVENT ||
                 WSAWaitForMultipleEvents(1, &ev, FALSE, timeoutMs, FALSE) == WSA_WAIT_EVENT_0;
    if (drain) {
        char scrap[100];
        for (int i = 0; i < 100000; i++)
            if (recv(s, scrap, sizeof scrap, 0) <= 0) break;
    }
    shutdown(s, SD_RECEIVE);
    if (ev != WSA_INVALID_EVENT) WSAEventSelect(s, NULL, 0);
    closesocket(s);
    if (ev != WSA_INVALID_EVENT && ev != given) WSACloseEvent(ev);
}

void CloseSocketGracefully(SOCKET s, DWORD timeoutMs)
{
    CloseSocketGracefullyWith(s, timeoutMs, WSA_INVALID_EVENT);
}

/* ---- the session array ---- */

/* The session array lives in a block with a count of its holders: the
 * server while it runs, and each helper thread (the push worker, the
 * registration daemon) that writes into it. The last holder frees it, so
 * that stopping the server never frees what a live thread still uses. */
struct SessionBlockSt {
    volatile LONG nHolders;
    DWORD dwCount;
    SessionSt sessions[1];
};

static SessionBlockSt *BlockOf(SessionSt *sessions)
{
    return (SessionBlockSt *)((BYTE *)sessions - offsetof(SessionBlockSt, sessions));
}

void FreeSessionArray(SessionSt *sessions, DWORD)
{
    if (sessions) free(BlockOf(sessions));
}

void (*g_pfnFreeSessionArray)(SessionSt *sessions, DWORD count) = FreeSessionArray;

static SessionSt *NewSessionArray(DWORD count)
{
    size_t size = offsetof(SessionBlockSt, sessions) + (size_t)count * sizeof(SessionSt);
    SessionBlockSt *b = (SessionBlockSt *)calloc(1, size);
    if (!b) return NULL;
    b->nHolders = 1;
    b->dwCount = count;
    return b->sessions;
}

SessionSt *HoldSessionArray(DWORD *count)
{
    SessionSt *sessions = s_bRunning ? TqServer.pSessions : NULL;
    if (count) *count = sessions ? TqServer.dwSlotCount : 0;
    if (sessions) InterlockedIncrement(&BlockOf(sessions)->nHolders);
    return sessions;
}

void ReleaseSessionArray(SessionSt *sessions)
{
    if (!sessions) return;
    SessionBlockSt *b = BlockOf(sessions);
    if (InterlockedDecrement(&b->nHolders) == 0) g_pfnFreeSessionArray(sessions, b->dwCount);
}

/* ---- start ---- */

static void ReleaseContext(ServerSt *srv)
{
    if (srv->pSessions) {
        for (DWORD i = 0; i < srv->dwSlotCount; i++) {
            if (srv->pSessions[i].hStopEvent) CloseHandle(srv->pSessions[i].hStopEvent);
            if (srv->pSessions[i].hSockEvent) WSACloseEvent(srv->pSessions[i].hSockEvent);
            srv->pSessions[i].hStopEvent = NULL;
            srv->pSessions[i].hSockEvent = NULL;
        }
        if (BlockOf(srv->pSessions)->nHolders > 1)
            TqsLog("The session array stays until the push and the registration have ended.\r\n");
        ReleaseSessionArray(srv->pSessions);
    }
    if (srv->hQuitEvent) CloseHandle(srv->hQuitEvent);
    FreeContextStrings(srv);
    memset(srv, 0, sizeof *srv);
}

/* Builds the server context and one session record per slot. */
static BOOL CreateSessionArray(ServerSt *srv, const ServerSettingsSt *settings)
{
    if (!settings || !settings->pMachines || settings->dwSlotCount < 1 ||
        settings->dwSlotCount > SERVER_SLOT_MAX)
        return FALSE;
    srv->pSessions = NewSessionArray(settings->dwSlotCount);
    if (!srv->pSessions) return FALSE;
    srv->dwSlotCount = settings->dwSlotCount;
    srv->wPort = settings->wPort;
    struct {
        char **dst;
        const char *src;
    } copies[] = {
        {&srv->pszDirectory, settings->pszDirectory}, {&srv->pszDbExt, settings->pszDbExt},
        {&srv->pszFmtExt, settings->pszFmtExt},       {&srv->pszImgExt, settings->pszImgExt},
        {&srv->pszHisExt, settings->pszHisExt},       {&srv->pszSchExt, settings->pszSchExt},
        {&srv->pszPreExt, settings->pszPreExt},       {&srv->pszLogExt, settings->pszLogExt},
        {&srv->pszBinExt, settings->pszBinExt},
    };
    for (auto &c : copies)
        if (!SetStringSlot(c.dst, c.src ? c.src : "")) return FALSE;
    for (DWORD i = 0; i < srv->dwSlotCount; i++) {
        SessionSt *s = &srv->pSessions[i];
        const MachineSettingsSt *m = &settings->pMachines[i];
        s->wSlot = (WORD)i;
        s->dwIp = m->dwIp;
        s->dwFlag = m->dwFlag;
        s->wReserved1 = m->wReserved1;
        s->wReserved2 = m->wReserved2;
        s->dwHstCondition = m->dwHstCondition;
        lstrcpynA(s->szHstDir, m->szHstDir, sizeof s->szHstDir);
        s->hStopEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (!s->hStopEvent) return FALSE;
        s->hSockEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
        if (!s->hSockEvent) return FALSE;
    }
    return TRUE;
}

/* Removes what a server that ended without its clean-up (a crash, a power
 * cut) left of its staging files in the storage folders: those of uploads,
 * drop imports and history merges, written before this process began, and
 * beside them in the storage folder itself those of the record of text
 * exports. Younger ones may be in use by this process. */
static void RemoveLeftStagingFiles(const char *directory)
{
    FILETIME began, unused[3];
    if (!directory || !directory[0] ||
        !GetProcessTimes(GetCurrentProcess(), &began, &unused[0], &unused[1], &unused[2]))
        return;
    /* -2 stands for the storage folder itself. */
    for (int slot = -2; slot < SERVER_SLOT_MAX; slot++) {
        char folder[MAX_PATH], pattern[MAX_PATH + 16], path[MAX_PATH * 2];
        if (slot == -2) {
            if (snprintf(folder, sizeof folder, "%s%s", directory, PathJoinSeparator(directory)) >= (int)sizeof folder)
                continue;
        } else if (!MachineFolderPath(folder, sizeof folder, directory, slot)) {
            continue;
        }
        snprintf(pattern, sizeof pattern, "%s*.tmp", folder);
        WIN32_FIND_DATAA fd;
        HANDLE find = FindFirstFileA(pattern, &fd);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsStagingFileNameFnBL(fd.cFileName) ||
                CompareFileTime(&fd.ftLastWriteTime, &began) >= 0)
                continue;
            if (snprintf(path, sizeof path, "%s%s", folder, fd.cFileName) >= (int)sizeof path) continue;
            if (DeleteFileA(path)) TqsLog("Left staging file %s removed.\r\n", path);
        } while (FindNextFileA(find, &fd));
        FindClose(find);
    }
}

int StartTqServer(const ServerSettingsSt *settings, HWND mainWnd, UINT updateMsg)
{
    if (s_bRunning) return 1;
    ServerSt *srv = &TqServer;
    memset(srv, 0, sizeof *srv);
    srv->hMainWnd = mainWnd;
    srv->uUpdateMsg = updateMsg;
    PostRunningSessions();

    int error = 0;
    SOCKET ls = INVALID_SOCKET;
    bool lockMade = false;
    if (!CreateSessionArray(srv, settings)) goto fail;
    InitializeCriticalSection(&s_ConverterLock);
    s_ConverterOwner = 0;
    s_ConverterDepth = 0;
    lockMade = true;

    ls = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (ls == INVALID_SOCKET) {
        error = WSAGetLastError();
        TqsLog("socket() failed: %d\r\n", error);
        goto fail;
    }
    {
        SOCKADDR_IN addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(g_TqServerBindAddress);
        addr.sin_port = htons(srv->wPort);
        if (bind(ls, (const SOCKADDR *)&addr, sizeof addr) != 0) {
            error = WSAGetLastError();
            TqsLog("bind() failed: %d\n", error);
            goto fail;
        }
    }
    ApplyWinsockOptions(ls);
    ForgetAcceptedOptions();
    if (listen(ls, (int)srv->dwSlotCount) != 0) {
        error = WSAGetLastError();
        TqsLog("bind() failed: %d\n", error);
        goto fail;
    }

    srv->listenSock = ls;
    RemoveLeftStagingFiles(srv->pszDirectory);
    srv->nQuit = 0;
    srv->hQuitEvent = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (!srv->hQuitEvent) goto fail;
    srv->hAcceptThread = CreateThread(NULL, 0, TQSDaemonProc, srv, 0, &srv->dwAcceptThreadId);
    if (!srv->hAcceptThread) goto fail;

    InterlockedExchange(&s_bRunning, 1);
    TqsLog("[%4i]StartTqServer successfully.\r\n", (int)GetCurrentThreadId());
    return 1;

fail:
    if (ls != INVALID_SOCKET) closesocket(ls);
    ReleaseContext(srv);
    if (lockMade) DeleteCriticalSection(&s_ConverterLock);
    {
        char format[512], text[600];
        LoadStringFnI(ZS_MSG_SERVER_START_FAILED, format, sizeof format);
        snprintf(text, sizeof text, format, error);
        MessageBoxA(NULL, text, NULL, MB_OK);
    }
    return 0;
}

BOOL IsTqServerRunning(void)
{
    return s_bRunning != 0;
}

/* ---- accept thread ---- */

/* A connection whose slot still has its previous session thread: it
 * waits beside the accept loop, so that other printers are taken
 * meanwhile. */
struct WaitingLinkSt {
    SOCKET sock;
    SOCKADDR_IN peer;
    DWORD dwIp;
    DWORD dwSlot;       /* the busy slot it waits for */
    DWORD dwSince;      /* tick when the wait began */
};

/* How long a connection waits for its slot's previous thread, and how often
 * it looks again meanwhile. */
#define SLOT_WAIT_MS        1000
#define SLOT_LOOK_AGAIN_MS  20
#define WAITING_LINKS_MAX   (SERVER_SLOT_MAX * 4)

enum MatchResult { MATCH_NONE, MATCH_TAKEN, MATCH_WAIT };

/* Walks the slots from index from on for the peer's address. A matching
 * slot with no session thread is taken when its socket is free; one whose
 * thread is still set makes the connection wait for it (*slot), unless it
 * has waited for that slot already (waited), in which case the walk goes on
 * with the next slots. */
static MatchResult MatchSlot(ServerSt *srv, DWORD peerIp, DWORD from, bool waited, DWORD *slot)
{
    for (DWORD i = from; i < srv->dwSlotCount; i++) {
        SessionSt *s = &srv->pSessions[i];
        if (s->dwIp != peerIp) continue;
        if (!waited || i != from) TqsLog("TQ%02i matched.\r\n", (int)s->wSlot);
        if (s->hThread) {
            if (!waited || i != from) {
                *slot = i;
                return MATCH_WAIT;
            }
            TqsLog("Previous thread in use.\r\n");
            continue;
        }
        if (!IsSocketSet(s->sock)) {
            *slot = i;
            return MATCH_TAKEN;
        }
    }
    return MATCH_NONE;
}

/* The slot's stop event needs no reset here: stopping clears it again once
 * the session is over, so it is clear whenever a session starts. */
static void StartSession(ServerSt *srv, SessionSt *s, SOCKET client, const SOCKADDR_IN *peer)
{
    DWORD tid = 0;
    HANDLE h = CreateThread(NULL, 0, TQSockCommProc, s, CREATE_SUSPENDED, &tid);
    if (!h) {
        DWORD ec = GetLastError();
        closesocket(client);
        TqsLog("start sub thread failed, ec=%08lX\r\n", ec);
        return;
    }
    InterlockedIncrement(&srv->nRunningSessions);
    PostRunningSessions();
    memset(&s->status, 0, sizeof s->status);
    PostRowRefresh(s, 255);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    s->status.llStart = now.QuadPart;
    s->peer = *peer;
    s->sock = client;
    s->dwThreadId = tid;
    s->nEnded = 0;
    s->hThread = h;
    s->nStopFlag = 0;
    ResumeThread(h);
    TqsLog("start sub thread ok.\r\n\r\n");
}

/* Hands a connection to the slot, makes it wait, or refuses it. */
static void PlaceLink(ServerSt *srv, SOCKET client, const SOCKADDR_IN *peer, DWORD peerIp, DWORD from,
                      bool waited, WaitingLinkSt *waiting, DWORD *waitingCount)
{
    DWORD slot = 0;
    switch (MatchSlot(srv, peerIp, from, waited, &slot)) {
    case MATCH_TAKEN:
        StartSession(srv, &srv->pSessions[slot], client, peer);
        return;
    case MATCH_WAIT:
        if (*waitingCount < WAITING_LINKS_MAX) {
            WaitingLinkSt *l = &waiting[(*waitingCount)++];
            l->sock = client;
            l->peer = *peer;
            l->dwIp = peerIp;
            l->dwSlot = slot;
            l->dwSince = GetTickCount();
            return;
        }
        break;
    case MATCH_NONE:
        break;
    }
    TqsLog("accept require denied.\r\n");
    closesocket(client);
}

/* Looks again at the connections that wait for their slot: a slot whose
 * thread is gone is taken; after the whole wait the walk goes on past the
 * busy slot. */
static void LookAtWaitingLinks(ServerSt *srv, WaitingLinkSt *waiting, DWORD *count)
{
    DWORD kept = 0, n = *count;
    WaitingLinkSt ready[WAITING_LINKS_MAX];
    DWORD readyCount = 0;
    for (DWORD i = 0; i < n; i++) {
        WaitingLinkSt *l = &waiting[i];
        bool free = srv->pSessions[l->dwSlot].hThread == NULL;
        if (free || GetTickCount() - l->dwSince >= SLOT_WAIT_MS) ready[readyCount++] = *l;
        else waiting[kept++] = *l;
    }
    *count = kept;
    for (DWORD i = 0; i < readyCount; i++)
        PlaceLink(srv, ready[i].sock, &ready[i].peer, ready[i].dwIp, ready[i].dwSlot, true, waiting, count);
}

DWORD WINAPI TQSDaemonProc(LPVOID param)
{
    ServerSt *srv = (ServerSt *)param;
    ThreadLogCtrlFnBL(0, THREADLOG_CREATE_RECORD, 0);
    TqsLogSetFile(g_szDaemonLogPath);
    TqsLogEnable(GetPrivateProfileIntA("System Data", "Log", 0, ZOLGetIniFileName()) != 0);
    TqsLog("Enter daemon thread, tid=%08lX\r\n", GetCurrentThreadId());
    /* Every printer's connection passes here: nothing may wait for a
     * person on this thread either. */
    RouteThreadMessages(-1);

    /* An auto-reset event: the wait itself takes the news, and each accept
     * lets the next pending connection signal it again. */
    WSAEVENT ev = CreateEventA(NULL, FALSE, FALSE, NULL);
    if (!ev) ev = WSA_INVALID_EVENT;
    if (ev != WSA_INVALID_EVENT && WSAEventSelect(srv->listenSock, ev, FD_ACCEPT) != 0) {
        WSACloseEvent(ev);
        ev = WSA_INVALID_EVENT;
    }
    WaitingLinkSt waiting[WAITING_LINKS_MAX];
    DWORD waitingCount = 0;
    SOCKET client = INVALID_SOCKET;
    while (!srv->nQuit) {
        if (ev != WSA_INVALID_EVENT) {
            WSAEVENT both[2] = {ev, srv->hQuitEvent};
            DWORD r = WSAWaitForMultipleEvents(2, both, FALSE,
                                               waitingCount ? SLOT_LOOK_AGAIN_MS : WSA_INFINITE, FALSE);
            if (r == WSA_WAIT_TIMEOUT) {
                LookAtWaitingLinks(srv, waiting, &waitingCount);
                continue;
            }
            if (r != WSA_WAIT_EVENT_0) break;
        }
        if (waitingCount) LookAtWaitingLinks(srv, waiting, &waitingCount);
        SOCKADDR_IN peer = {};
        int plen = sizeof peer;
        client = accept(srv->listenSock, (SOCKADDR *)&peer, &plen);
        if (srv->nQuit) break;
        if (client == INVALID_SOCKET) {
            int ec = WSAGetLastError();
            if (ec == WSAEWOULDBLOCK) continue;
            TqsLog("<ER> accept failed, ec=%li\r\n", (long)ec);
            if (ec == WSAEINTR || ec == WSAENOTSOCK || ec == WSANOTINITIALISED) break;
            if (WaitForSingleObject(srv->hQuitEvent, 1000) == WAIT_OBJECT_0) break;
            continue;
        }
        DWORD peerIp = ntohl(peer.sin_addr.s_addr);
        TqsLog("accept a link require, skClient=%08lX, client=%08lx.\r\n", (unsigned long)client,
               (unsigned long)peerIp);
        PlaceLink(srv, client, &peer, peerIp, 0, false, waiting, &waitingCount);
        client = INVALID_SOCKET;
    }
    if (client != INVALID_SOCKET) closesocket(client);
    for (DWORD i = 0; i < waitingCount; i++) closesocket(waiting[i].sock);
    if (ev != WSA_INVALID_EVENT) {
        WSAEventSelect(srv->listenSock, NULL, 0);
        WSACloseEvent(ev);
    }
    StopRoutingThreadMessages();
    ThreadLogCtrlFnBL(0, THREADLOG_FREE_RECORD, 0);
    return 0;
}

/* ---- stop ---- */

void CloseSessionSlots(SessionSt *sessions, DWORD count, BOOL release)
{
    if (!sessions) return;
    for (DWORD i = 0; i < count; i++) {
        SessionSt *s = &sessions[i];
        SOCKET sock = TakeSocket(s);
        if (IsSocketSet(sock)) closesocket(sock);
        if (!release) continue;
        if (s->hStopEvent) CloseHandle(s->hStopEvent);
        if (s->hSockEvent) WSACloseEvent(s->hSockEvent);
        if (s->hThread) {
            WaitForSingleObject(s->hThread, 10);
            CloseHandle(s->hThread);
        }
        memset(s, 0, sizeof *s);
    }
}

int StopTqSessions(SessionSt *sessions, DWORD count)
{
    if (!sessions) return 1;
    if (count > SERVER_SLOT_MAX) count = SERVER_SLOT_MAX;
    /* Take every thread handle: from here on this function alone closes
     * them, whatever the sessions do meanwhile. */
    HANDLE threads[SERVER_SLOT_MAX] = {};
    for (DWORD i = 0; i < count; i++) {
        threads[i] = (HANDLE)InterlockedExchangePointer((PVOID volatile *)&sessions[i].hThread, NULL);
        if (!threads[i]) continue;
        InterlockedExchange(&sessions[i].nStopFlag, 1);
        if (sessions[i].hStopEvent) SetEvent(sessions[i].hStopEvent);
    }
    /* Every session ends on its own: its waits for the printer watch the
     * server's quit event, and the long loops of its requests (listings
     * against the transfer log, database and picture conversions, the
     * copies of history appends) look at the quit flag. So none is cut
     * short, which could leave a lock of the system (the heap's, the
     * profile functions') held for good, or a stored file half-written;
     * one that converts a format finishes that first. */
    for (DWORD i = 0; i < count; i++) {
        HANDLE h = threads[i];
        if (!h) continue;
        if (WaitLettingSentMessagesIn(h, STOP_SESSION_NOTE_MS) == WAIT_TIMEOUT) {
            TqsLog("Waiting for the session thread of TQ%02i.\r\n", (int)sessions[i].wSlot);
            WaitLettingSentMessagesIn(h, INFINITE);
        }
        CloseHandle(h);
        sessions[i].dwThreadId = 0;
        sessions[i].nStopFlag = 0;
        /* Clear again for the slot's next session. */
        if (sessions[i].hStopEvent) ResetEvent(sessions[i].hStopEvent);
    }
    for (DWORD i = 0; i < count; i++) {
        SOCKET sock = TakeSocket(&sessions[i]);
        if (IsSocketSet(sock)) closesocket(sock);
    }
    return 1;
}

int StopTqServer(void)
{
    if (!s_bRunning) return 1;
    ServerSt *srv = &TqServer;

    /* The quit flag and event first: the accept thread takes no new
     * connection and every session leaves its wait. */
    InterlockedExchange(&srv->nQuit, 1);
    if (srv->hQuitEvent) SetEvent(srv->hQuitEvent);
    if (srv->hAcceptThread) {
        WaitLettingSentMessagesIn(srv->hAcceptThread, STOP_ACCEPT_FIRST_WAIT);
        if (srv->listenSock && srv->listenSock != INVALID_SOCKET) {
            closesocket(srv->listenSock);
            srv->listenSock = INVALID_SOCKET;
        }
        if (WaitLettingSentMessagesIn(srv->hAcceptThread, STOP_ACCEPT_SECOND_WAIT) != WAIT_OBJECT_0) {
            TqsLog("Accept thread forced to end.\r\n");
            TerminateThread(srv->hAcceptThread, 1);
            WaitForSingleObject(srv->hAcceptThread, 1000);
        }
        CloseHandle(srv->hAcceptThread);
        srv->hAcceptThread = NULL;
        srv->dwAcceptThreadId = 0;
    }

    StopTqSessions(srv->pSessions, srv->dwSlotCount);
    if (srv->listenSock && srv->listenSock != INVALID_SOCKET) closesocket(srv->listenSock);
    srv->listenSock = INVALID_SOCKET;

    InterlockedExchange(&s_bRunning, 0);
    srv->nRunningSessions = 0;
    PostRunningSessions();
    ReleaseContext(srv);
    DeleteCriticalSection(&s_ConverterLock);
    TqsLog("StopTqServer successfully.\r\n");
    return 1;
}

BOOL ReleaseSessionSlot(UINT slot)
{
    ServerSt *srv = &TqServer;
    if (!s_bRunning || !srv->pSessions || slot >= srv->dwSlotCount) return FALSE;
    SessionSt *s = &srv->pSessions[slot];
    HANDLE h = s->hThread;
    if (!h) return FALSE;
    if (WaitForSingleObject(h, 100) == WAIT_TIMEOUT && !s->nEnded) {
        /* The end message of an earlier session; this one is still at work. */
        return FALSE;
    }
    if (InterlockedCompareExchangePointer((PVOID volatile *)&s->hThread, NULL, h) != h) return FALSE;
    s->dwThreadId = 0;
    s->nStopFlag = 0;
    CloseHandle(h);
    return TRUE;
}
