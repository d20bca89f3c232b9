/* The message sink of the server's threads: thread log, queue, and a posted
 * note to the main window. Nothing here waits for the window. */
#include "net/tqserver.h"
#include "net/notices.h"
#include "threadlog.h"
#include "tqlib.h"
#include <string.h>

// The lock guards the ring of notices that session threads fill and the main window empties.
static SRWLOCK s_lock = SRWLOCK_INIT;
static SessionNoticeSt s_queue[SESSION_NOTICE_QUEUE];
// s_first indexes the oldest notice, and s_count counts the waiting notices, from 0 to 32.
static unsigned s_first, s_count;

static void Enqueue(int slot, UINT id, const char *text)
{
    AcquireSRWLockExclusive(&s_lock);
    // When the ring is full, the oldest notice is dropped, so the newest always finds room.
    if (s_count == SESSION_NOTICE_QUEUE) {
        s_first = (s_first + 1) % SESSION_NOTICE_QUEUE;
        s_count--;
    }
    SessionNoticeSt *n = &s_queue[(s_first + s_count) % SESSION_NOTICE_QUEUE];
    n->nSlot = slot;
    n->uId = id;
    // Text beyond 339 characters is cut off.
    lstrcpynA(n->szText, text, sizeof n->szText);
    s_count++;
    ReleaseSRWLockExclusive(&s_lock);
}

BOOL TakeSessionNotice(SessionNoticeSt *out)
{
    BOOL got = FALSE;
    AcquireSRWLockExclusive(&s_lock);
    if (s_count) {
        // A null out simply discards the oldest notice.
        if (out) *out = s_queue[s_first];
        s_first = (s_first + 1) % SESSION_NOTICE_QUEUE;
        s_count--;
        got = TRUE;
    }
    ReleaseSRWLockExclusive(&s_lock);
    return got;
}

static void WINAPI TakeMessage(void *context, UINT id, const char *text)
{
    // The context carries the slot that RouteThreadMessages set.
    int slot = (int)(INT_PTR)context;
    if (!text) text = "";
    /* One log line: the box's line breaks become blanks. */
    char line[SESSION_NOTICE_TEXT_SIZE];
    lstrcpynA(line, text, sizeof line);
    for (char *p = line; *p; p++)
        if (*p == '\r' || *p == '\n') *p = ' ';
    TqsLog("<MS>Message %u: %s\r\n", id, line);

    // The notice is queued before the note is posted, so the main window finds it when the note
    // arrives. Posting rather than sending keeps the thread from ever waiting on the window.
    Enqueue(slot, id, text);
    HWND wnd = TqServer.hMainWnd;
    if (wnd && TqServer.uUpdateMsg)
        PostMessageA(wnd, TqServer.uUpdateMsg, TQS_UPDATE_UI_NOTICE, (LPARAM)slot);
}

void RouteThreadMessages(int slot)
{
    SetThreadMessageSink(TakeMessage, (void *)(INT_PTR)slot);
}

void StopRoutingThreadMessages(void)
{
    SetThreadMessageSink(NULL, NULL);
}
