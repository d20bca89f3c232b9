/* The status panel of the main window: one row per printer slot with the
 * word of the request, a progress bar and a result text; and what the
 * window does with the server's reports. */
#include "ui/status.h"
#include "net/frames.h"
#include "net/notices.h"
#include "mainids.h"
#include "threadlog.h"
#include "msgids.h"
#include "tqlib.h"
#include <commctrl.h>
#include <stdio.h>

// Returns 0 for a word not in the table, so the slot's word text is left as it was.
static UINT WordTextId(WORD word)
{
    static const struct { WORD word; UINT id; } kTexts[] = {
        {TQS_WORD_UF, ZS_MSG_WORD_UF}, {TQS_WORD_UD, ZS_MSG_WORD_UD}, {TQS_WORD_UP, ZS_MSG_WORD_UP},
        {TQS_WORD_UH, ZS_MSG_WORD_UH}, {TQS_WORD_DF, ZS_MSG_WORD_DF}, {TQS_WORD_DD, ZS_MSG_WORD_DD},
        {TQS_WORD_DP, ZS_MSG_WORD_DP}, {TQS_WORD_DS, ZS_MSG_WORD_DS}, {TQS_WORD_DA, ZS_MSG_WORD_DA},
        {TQS_WORD_LF, ZS_MSG_WORD_LF}, {TQS_WORD_LD, ZS_MSG_WORD_LD}, {TQS_WORD_LP, ZS_MSG_WORD_LP},
        {TQS_WORD_LS, ZS_MSG_WORD_LS}, {TQS_WORD_LA, ZS_MSG_WORD_LA}, {TQS_WORD_U2, ZS_MSG_WORD_U2},
        {TQS_WORD_D2, ZS_MSG_WORD_D2}, {TQS_WORD_L2, ZS_MSG_WORD_L2},
    };
    for (auto &t : kTexts)
        if (t.word == word) return t.id;
    return 0;
}

/* done / total as a fraction of 1, 0 when either is 0. */
static double Fraction(DWORD done, DWORD total)
{
    if (!done || !total) return 0.0;
    double f = (double)done / (double)total;
    // Done counts above total are clamped, so the bar never passes 100.
    return f > 1.0 ? 1.0 : f;
}

// Fields left at -1 or 0 mean the control is left unchanged. A finished stage hides the bar and
// shows the result text. Download words (DD, DF) fill the bar by plain percentage. Upload words
// (UD, UF) map each stage 0 to 4 to its own band of the bar. Any other word only sets the running
// text.
void ComputeStatusView(const SessionStatusSt *st, StatusViewSt *v)
{
    v->nShowBar = -1;
    v->nShowText = -1;
    v->nBar = -1;
    v->uTextId = 0;
    v->bFormatFailure = FALSE;
    v->uWordTextId = WordTextId(st->wWord);
    v->bWordDone = FALSE;

    if (st->wStage >= STATUS_STAGE_DONE) {
        v->nShowBar = 0;
        v->nShowText = 1;
        if (st->wFlags & STATUS_FLAG_FAILED) {
            v->uTextId = ZS_MSG_STATUS_FAILED;
            v->bFormatFailure = TRUE;
        } else {
            v->uTextId = ZS_MSG_STATUS_DONE;
        }
        v->bWordDone = TRUE;
        return;
    }

    WORD word = st->wWord;
    UINT stage = st->wStage;
    if (word == TQS_WORD_DD || word == TQS_WORD_DF) {
        // Stage 0 shows the bar without moving it.
        if (stage >= 1) v->nBar = (int)(Fraction(st->dwDone, st->dwTotal) * 100.0);
        v->nShowBar = 1;
        v->nShowText = 0;
    } else if (word == TQS_WORD_UD || word == TQS_WORD_UF) {
        static const int kUd[5][2] = {{0, 10}, {10, 20}, {20, 30}, {30, 90}, {90, 100}};
        static const int kUf[5][2] = {{0, 10}, {10, 20}, {20, 50}, {50, 90}, {90, 100}};
        if (stage <= 4) {
            const int *band = word == TQS_WORD_UD ? kUd[stage] : kUf[stage];
            double f = Fraction(st->dwDone, st->dwTotal);
            // For example, UD at stage 3 with 50 of 100 done gives 30 + 60 × 0.5 = 60; UF at stage
            // 2 halfway gives 20 + 30 × 0.5 = 35.
            v->nBar = band[0] + (int)((band[1] - band[0]) * f);
        }
        if (stage >= 1 && stage <= 4) {
            v->nShowBar = 1;
            v->nShowText = 0;
        } else if (stage > 4) {
            v->nShowBar = 0;
            v->nShowText = 1;
        }
    }
    // At stage 0 the text id is cleared, so the result text is emptied.
    v->uTextId = stage ? ZS_MSG_STATUS_RUNNING : 0;
}

static void ShowItem(HWND dlg, int id, int show)
{
    // A negative value keeps the control's current visibility.
    if (show < 0) return;
    HWND item = GetDlgItem(dlg, id);
    if (item) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// Rows are addressed by each session's wSlot added to the control bases, not by its index in the
// array. The result text is always rewritten, even to an empty string.
void UpdateMachineStatus(SessionSt *sessions, int mode, DWORD count)
{
    HWND dlg = TqServer.hMainWnd;
    if (!sessions || !dlg || !IsWindow(dlg)) return;
    for (DWORD i = 0; i < count; i++) {
        const SessionSt *s = &sessions[i];
        UINT slot = s->wSlot;
        StatusViewSt v;
        ComputeStatusView(&s->status, &v);
        char text[512];
        if ((mode & STATUS_MODE_WORD_TEXT) && v.uWordTextId) {
            LoadStringFnI(v.uWordTextId, text, sizeof text);
            SetDlgItemTextA(dlg, IDC_SLOT_WORD_BASE + slot, text);
        }
        if (v.nBar >= 0)
            SendDlgItemMessageA(dlg, IDC_SLOT_PROGRESS_BASE + slot, PBM_SETPOS, (WPARAM)v.nBar, 0);
        ShowItem(dlg, IDC_SLOT_PROGRESS_BASE + slot, v.nShowBar);
        text[0] = '\0';
        if (v.uTextId) {
            if (v.bFormatFailure) {
                char format[512];
                LoadStringFnI(v.uTextId, format, sizeof format);
                // The failure format gets the step and the error code as two ints, in that order.
                snprintf(text, sizeof text, format, (int)s->status.byStep, (int)s->status.nError);
            } else {
                LoadStringFnI(v.uTextId, text, sizeof text);
            }
        }
        SetDlgItemTextA(dlg, IDC_SLOT_RESULT_BASE + slot, text);
        ShowItem(dlg, IDC_SLOT_RESULT_BASE + slot, v.nShowText);
        // A finished request puts the idle word back after the result is shown.
        if (v.bWordDone) {
            LoadStringFnI(ZS_MSG_WORD_IDLE, text, sizeof text);
            SetDlgItemTextA(dlg, IDC_SLOT_WORD_BASE + slot, text);
        }
    }
}

void SetMachineStatusIcon(HWND wnd, UINT slot, int status)
{
    int id = status == SLOT_STATUS_OFFLINE  ? IDI_STATUS_OFFLINE
             : status == SLOT_STATUS_ONLINE ? IDI_STATUS_ONLINE
                                            : IDI_STATUS_UNKNOWN;
    // Each call loads a fresh 24 × 24 icon from the library's resources.
    HICON icon = (HICON)LoadImageA(GetLibResInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, 24, 24, 0);
    HICON previous = (HICON)SendDlgItemMessageA(wnd, IDC_SLOT_ICON_BASE + slot, STM_SETIMAGE,
                                                IMAGE_ICON, (LPARAM)icon);
    // STM_SETIMAGE returns the image the control held before. A NULL return is logged with the
    // last error. A different earlier icon is destroyed, since the control no longer uses it.
    if (!previous) TqsLog("STM_SETIMAGE failed, LE=%li.\r\n", (long)GetLastError());
    else if (previous != icon) DestroyIcon(previous);
}

void ShowRunningSessions(HWND dlg)
{
    // A stopped server, or a negative counter, shows 0.
    LONG n = IsTqServerRunning() ? TqServer.nRunningSessions : 0;
    if (dlg && IsWindow(dlg)) SetDlgItemInt(dlg, IDC_RUNNING_SESSIONS, n < 0 ? 0 : (UINT)n, FALSE);
}

/* The messages of sessions, shown one after the other: a message that
 * arrives while one is open waits in the queue for the loop below. */
static void ShowSessionNotices(HWND dlg)
{
    static bool s_showing;
    // MessageBoxA runs a modal loop that can deliver another notice report. The nested call
    // returns here, and the outer loop takes the new notice from the queue.
    if (s_showing) return;
    s_showing = true;
    SessionNoticeSt n;
    while (TakeSessionNotice(&n)) {
        char caption[400], text[SESSION_NOTICE_TEXT_SIZE + 16];
        LoadStringFnI(ZS_MSG_CAPTION_WARNING, caption, sizeof caption);
        // Slots are shown one-based with two digits, for example slot 0 as "TQ01"; notices without
        // a slot show their text alone.
        if (n.nSlot >= 0) snprintf(text, sizeof text, "TQ%02d\n\n%s", n.nSlot + 1, n.szText);
        else lstrcpynA(text, n.szText, sizeof text);
        MessageBeep(MB_ICONHAND);
        MessageBoxA(dlg, text, caption, MB_OK | MB_ICONEXCLAMATION);
    }
    s_showing = false;
}

void OnServerReport(HWND dlg, WPARAM what, LPARAM slot)
{
    ServerSt *srv = &TqServer;
    // s is NULL when the server is stopped, has no session array or the slot is out of range. Only
    // the session-end report works without it.
    SessionSt *s = IsTqServerRunning() && srv->pSessions && (DWORD)slot < srv->dwSlotCount
                       ? &srv->pSessions[slot]
                       : NULL;
    switch (what) {
    case TQS_UPDATE_UI_SESSION_END:
        ReleaseSessionSlot((UINT)slot);
        break;
    case TQS_UPDATE_UI_ROW:
        if (s) {
            // A mode of 0 means no refresh is pending for that row.
            int mode = TakeRowRefresh(s);
            if (mode) UpdateMachineStatus(s, mode, 1);
        }
        break;
    case TQS_UPDATE_UI_SESSIONS:
        ShowRunningSessions(dlg);
        break;
    case TQS_UPDATE_UI_SLOT_STATUS:
        if (s) {
            SetMachineStatusIcon(dlg, s->wSlot, s->byStatus);
            HWND push = GetDlgItem(dlg, IDC_SLOT_PUSH_BASE + s->wSlot);
            // The push button of the slot is enabled only while the slot is online.
            if (push) EnableWindow(push, s->byStatus == SLOT_STATUS_ONLINE);
        }
        break;
    case TQS_UPDATE_UI_NOTICE:
        ShowSessionNotices(dlg);
        break;
    }
}
