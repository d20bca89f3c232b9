/* The status panel of the main window and what it does with the server's
 * reports (TQS_UPDATE_UI_*). */
#pragma once
#include "net/tqserver.h"

/* Modes of UpdateMachineStatus. */
#define STATUS_MODE_WORD_TEXT  0x04   /* also rewrite the word text */

/* Refreshes the rows of count slots from their status blocks. */
void UpdateMachineStatus(SessionSt *sessions, int mode, DWORD count);
void SetMachineStatusIcon(HWND wnd, UINT slot, int status);
/* The running-session count (0 while the server is stopped) into the main
 * window. */
void ShowRunningSessions(HWND dlg);
/* What the main window does with a report of the server: wParam and
 * lParam of the registered message. */
void OnServerReport(HWND dlg, WPARAM what, LPARAM slot);

/* How the panel shows a status block (tri-state: -1 leave, 0 hide, 1 show). */
struct StatusViewSt {
    int  nShowBar;
    int  nShowText;
    int  nBar;              /* -1: leave the bar's position */
    UINT uTextId;           /* 0: empty text; else message id */
    BOOL bFormatFailure;    /* uTextId is the failure format (step, error) */
    UINT uWordTextId;       /* text of the word, 0 when none */
    BOOL bWordDone;         /* the word text becomes the finished text */
};
void ComputeStatusView(const SessionStatusSt *st, StatusViewSt *view);
