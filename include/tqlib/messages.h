/* Numbered message boxes, the wait dialog and cursor, the last-error value. */
#pragma once
#include "api.h"

/* The extra argument of ErrorMessageFnV: NULL, a text, a line number below
 * 0x10000, or MSG_EXTRA_INFORMATION for an information box. */
#define MSG_EXTRA_INFORMATION ((const char *)(ULONG_PTR)0xFFFF)
#define MSG_EXTRA_LINE(n)     ((const char *)(ULONG_PTR)(WORD)(n))

#pragma pack(push, 1)
typedef struct SelectMessageSt {
    HWND  hOwner;          /* the dialog is centred over it */
    WORD  wMessageId;      /* string id of the question */
    char  szText[1024];    /* in: extra line or ""; out: the question as shown */
    char  szCaption[256];  /* out: the warning caption */
    INT32 nAnswer;         /* 1 first button, 2 second button, 3 cancel */
} SelectMessageSt;
#pragma pack(pop)

TQLIB_API int WINAPI ErrorMessageFnV(HWND owner, UINT id, const char *extra);
TQLIB_API int WINAPI ErrorMessageByStrFnV(HWND owner, char *text, const char *extra);
TQLIB_API int WINAPI ConfirmMessageFnSW(HWND owner, UINT id, const char *extra, int withCancel);
TQLIB_API int WINAPI ShowLastErrorFnV(HWND owner, DWORD systemErrorCode, const char *extra);
TQLIB_API int WINAPI SelectMessageFnV(HWND owner, SelectMessageSt *rec); /* TqLib only */
TQLIB_API BOOL WINAPI ShowODBCErrorFnBL(void);                          /* TqLib only */
TQLIB_API char *WINAPI GetErrorMessageFnPUB(UINT id, char *buf);
TQLIB_API char *WINAPI GetLastErrorFnPUB(DWORD systemErrorCode, char *buf);
TQLIB_API DWORD WINAPI QvSetLastError(DWORD value);
TQLIB_API DWORD WINAPI QvGetLastError(void);
TQLIB_API HWND WINAPI ShowWaitMessageFnH(HWND owner, const char *text);
TQLIB_API int WINAPI SetWaitCursorFnV(int on);

/* Server build: a thread that must never wait on a person (a printer
 * session) names where its numbered messages go. While a sink is set, the
 * boxes of this library on that thread show nothing and wait for nobody:
 * the sink gets the message number (the system error code for
 * ShowLastErrorFnV, 0 for a caller's text) and the whole text as the box
 * would show it, and the caller gets the answer that leads it on its failure
 * path (IDOK; IDNO, or IDCANCEL when the question offers it). The wait
 * dialog is not opened on such a thread. NULL removes the sink. */
typedef void(WINAPI *ThreadMessageSinkFn)(void *context, UINT id, const char *text);
TQLIB_API void WINAPI SetThreadMessageSink(ThreadMessageSinkFn sink, void *context); /* ZSLib only */
