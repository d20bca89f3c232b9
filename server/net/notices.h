/* Messages of the server's own threads. A session thread (and any other
 * server thread that must never wait on a person) routes the numbered
 * messages of the utility library away from boxes: each goes into the
 * thread's log with its number and text, and into a short queue from which
 * the main window takes it when the posted TQS_UPDATE_UI_NOTICE arrives. */
#pragma once
#include <windows.h>

#define SESSION_NOTICE_TEXT_SIZE 340   /* a message text with its appended part */
#define SESSION_NOTICE_QUEUE     32    /* notices kept; the oldest gives way */

struct SessionNoticeSt {
    INT32 nSlot;                       /* the session's slot, -1 for no slot */
    UINT  uId;                         /* message number, 0 for a text of its own */
    char  szText[SESSION_NOTICE_TEXT_SIZE];
};

/* From now on the calling thread's messages are routed (slot -1: a server
 * thread with no slot); StopRoutingThreadMessages shows them again. */
void RouteThreadMessages(int slot);
void StopRoutingThreadMessages(void);
/* Takes the oldest waiting notice; FALSE when none waits. */
BOOL TakeSessionNotice(SessionNoticeSt *out);
