/* The session context: what a session thread publishes through
 * SessionTlsIndex for the code that runs on it (storage routines, the
 * conversions and their font code). */
#pragma once
#include <windows.h>
#include <stddef.h>

struct SessionCtxSt {
    /* Read by the font code of the conversions: the printer's external
     * fonts are found through these two words. */
    WORD  wSlot;
    WORD  wDrive;           /* drive digit of the current request */
    DWORD dwZero;
    /* State that one session's conversion sets for itself: the slot that
     * GetCurrentMachineFolder names (0 unless set, -1 the common folder),
     * and the folder it hands out when the caller gives no buffer. */
    INT32 nCurrentSlot;
    char  szCurrentFolder[MAX_PATH];
    /* The server's quit flag, which the long loops of the session's
     * requests look at (NULL: nothing to look at). */
    volatile LONG *pnQuit;
};
static_assert(offsetof(SessionCtxSt, wSlot) == 0, "slot word first");
static_assert(offsetof(SessionCtxSt, wDrive) == 2, "drive word second");
static_assert(offsetof(SessionCtxSt, dwZero) == 4, "then a zero double word");

/* Thread-local slot of the session context; the program allocates it once
 * at start-up (TLS_OUT_OF_INDEXES until then). */
extern DWORD SessionTlsIndex;

/* The calling thread's session context, NULL on a thread that is no
 * session. */
SessionCtxSt *CurrentSessionCtx(void);
/* True on a session thread of a server that is stopping: a listing or a
 * conversion gives up, so that the session ends on its own. */
BOOL SessionQuitting(void);
