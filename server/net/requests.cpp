/* What a session does with each word that reaches the dispatch step.
 *
 * The words that end or acknowledge a request (NG, EX, ED, an OK without a
 * request) are handled here. Downloads, listings, uploads and the status
 * report each get their own Serve... function below; until a function
 * serves its request, the printer gets the protocol's error reply. */
#include "net/session.h"
#include "threadlog.h"
#include <stdlib.h>

/* A request the session cannot serve: the protocol's error reply, and the
 * session ends with the request failed. */
static int RefuseRequest(SessionWorkSt *w)
{
    SetSessionStep(w, STEP_DISPATCH);
    TqsLog("<10><ER>Request %04X not served.  >>>>Send EX\r\n", (unsigned)w->wFrameWord);
    SendErrorReply(w);
    return SESSION_END;
}

/* Download (DA DD DF DP DS, D2), its segments and its end. */
static int ServeDownload(SessionWorkSt *w)
{
    return RefuseRequest(w);
}

/* Listing (LA LD LF LP LS, L2). */
static int ServeListing(SessionWorkSt *w)
{
    return RefuseRequest(w);
}

/* Upload (UB UD UF UH UL UP, U2), its data and the TQP block (PP). */
static int ServeUpload(SessionWorkSt *w)
{
    return RefuseRequest(w);
}

/* Status report of the printer (ST). */
static int ServeStatus(SessionWorkSt *w)
{
    return RefuseRequest(w);
}

/* OK from the printer: the next step of the request in progress. */
static int ServeAcknowledge(SessionWorkSt *w)
{
    if (!w->wCmdGot) {
        SetSessionStep(w, STEP_OK_UNEXPECTED);
        TqsLog("<38><ER>!!!Got unexpected command, wCmdGot=%i\r\n", (int)w->wCmdGot);
        if (w->nVersion >= 2) SetPendingV2Word(w, "EX", NULL, 0);
        else SetPendingReply(w, w->prepEX, sizeof w->prepEX);
        return SESSION_CONTINUE;
    }
    switch (TqsWordClassOf(w->wCmdGot)) {
    case TQS_CLASS_DOWNLOAD: return ServeDownload(w);
    case TQS_CLASS_LIST: return ServeListing(w);
    case TQS_CLASS_UPLOAD: return ServeUpload(w);
    }
    return RefuseRequest(w);
}

int ServeSessionRequest(SessionWorkSt *w)
{
    switch (w->wFrameWord) {
    case TQS_WORD_NG:
        SetSessionStep(w, STEP_NG);
        TqsLog("<25>[TQS_WORD_ED]!!!\r\n");
        return SESSION_END;
    case TQS_WORD_EX:
        SetSessionStep(w, STEP_EX);
        TqsLog("<26>[TQS_WORD_EX]!!!\r\n");
        SessionSend(w, w->prepOK, sizeof w->prepOK);
        return SESSION_END;
    case TQS_WORD_ED:
        SetSessionStep(w, STEP_ED);
        TqsLog("<27>[TQS_WORD_ED]\r\n");
        SetPendingReply(w, w->prepOK, sizeof w->prepOK);
        w->wCmdGot = 0;
        return SESSION_CONTINUE;
    case TQS_WORD_OK:
        SetSessionStep(w, STEP_OK);
        return ServeAcknowledge(w);
    case TQS_WORD_PP:
        if (TqsWordClassOf(w->wCmdGot) == TQS_CLASS_UPLOAD) return ServeUpload(w);
        SetSessionStep(w, STEP_PP_REFUSED);
        SendPreparedEX(w);
        TqsLog(">>>>Send EX.");
        TqsLog("<41>PP cmd failed.\r\n");
        return SESSION_END;
    case TQS_WORD_ST:
        return ServeStatus(w);
    }
    switch (TqsWordClassOf(w->wFrameWord)) {
    case TQS_CLASS_DOWNLOAD: return ServeDownload(w);
    case TQS_CLASS_LIST: return ServeListing(w);
    case TQS_CLASS_UPLOAD: return ServeUpload(w);
    }
    SetSessionStep(w, STEP_UNKNOWN_WORD);
    TqsLog("<69><ER>Got unknown CMD, send CMD_EX and exit, wCmd=.\r\n");
    SendPreparedEX(w);
    TqsLog(">>>>Send EX.");
    return SESSION_END;
}

void FinishSessionRequest(SessionWorkSt *w)
{
    if (w->hFile && w->hFile != INVALID_HANDLE_VALUE) CloseHandle(w->hFile);
    w->hFile = NULL;
    free(w->pList);
    w->pList = NULL;
    if (w->szTempFile[0]) {
        DeleteFileA(w->szTempFile);
        w->szTempFile[0] = '\0';
    }
}
