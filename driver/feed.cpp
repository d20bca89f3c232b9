// Feeding one label and judging the labeller's feed status, and the
// cassette exchange with its status: the texts of each outcome for the
// caller and the engine, and the label printed again after a feed or a
// cassette insertion when the engine has one.
#include "prvtr.h"
#include <string.h>
#include "driverres.h"
#include "tqlib.h"

#define PRVTR_API extern "C"

#define FEED_POLL_INTERVAL_MS 500
// A feed whose status the labeller never decides ends after this long.
#define FEED_POLL_LIMIT_MS    30000

// PrvtrStatusPoll's results.
#define POLL_FAILED (-1)
#define POLL_OTHER  0
#define POLL_DONE   1   // status '0'
#define POLL_FAULT  2   // status '1'

#pragma pack(push, 1)
// The payload of the feed status reply (0032).
struct FeedStatusSt {
    char cStatus;
    char cCondition[3];   // '1': label length, label out, ribbon
    char cSet[4];         // the label length set, in millimetres
    char cMeasured[4];    // the label length measured
    char cRemain[4];      // dots left when the feed stopped
    char cExtra;
};
// The payload of the cassette status reply (0042).
struct CassetteStatusSt {
    char cStatus;
    char cMore[11];
};
#pragma pack(pop)
RECORD_SIZE(FeedStatusSt, 29 - 12);
RECORD_SIZE(CassetteStatusSt, 24 - 12);

// The labeller's last error after a failed request; without a cause on its
// command link, the given one.
static void FailWith(PrvtrSt *p, int32_t cause)
{
    p->lastError = p->cmd.lastError ? p->cmd.lastError : cause;
}

static void Event(PrvtrSt *p, WPARAM code, const char *text)
{
    PrEventSt ev;
    PrvtrEventRecord(&ev, p->index, text);
    PrvtrSendEvent(p, code, (LPARAM)&ev);
}

static BOOL LockedLabelStart(PrvtrSt *p, BOOL on)
{
    PrvtrChannelLock lock(p);
    return PrvtrLabelStart(p, on);
}

// The engine's label sent whole and printed with the row's arguments.
// FALSE with the last error set when the engine has no bitmap or a
// request failed.
static BOOL PrintEngineLabel(PrvtrSt *p, PrintRowEn row)
{
    HBITMAP bitmap = PrvtrEngineBitmap(p);
    if (!bitmap) {
        p->lastError = PRVTR_ERR_FAILED;
        return FALSE;
    }
    PrvtrChannelLock lock(p);
    if (PrvtrSendBitmap(p, bitmap, nullptr) && PrvtrPrintRow(p, row, nullptr)) return TRUE;
    FailWith(p, PRVTR_ERR_FAILED);
    return FALSE;
}

// ---- feeding ----

// The texts of a decided feed status: the caller's text (also the event
// text of a feed) and the event text of a feed result, with the event that
// carries them.
struct FeedOutcomeSt {
    char caller[PRVTR_CALLER_TEXT_SIZE];
    char event[PRVTR_CALLER_TEXT_SIZE];
    WPARAM code;
    BOOL alarm;   // PRTEV_ALARM_1 with the caller's text first
};

static void FeedOutcome(PrvtrSt *p, const FeedStatusSt *s, int poll, FeedOutcomeSt *out)
{
    const long n = p->index + 1;
    const long set = PrvtrNumber(s->cSet, 4), measured = PrvtrNumber(s->cMeasured, 4);
    const long lengths[4] = {set, measured, set - measured, n};
    const FmtHeaderSt *h = PrvtrHeader(p);
    const long remain[3] = {(long)(PrvtrNumber(s->cRemain, 4) * PrvtrMmPerDot(p)),
                            (long)((h->wSide84 + h->wLabelLength) / 10), n};
    const BOOL kMode = PrvtrIsKMode();
    const int size = (int)sizeof out->caller;
    out->alarm = FALSE;
    out->code = PRTEV_LABELLER_MESSAGE;
    if (poll == POLL_DONE) {
        PrvtrMessage(out->caller, size, IDS_PRV_FEED_DONE, 4, lengths);
        strcpy(out->event, out->caller);
        out->code = PRTEV_CLEAR_MESSAGE;
    } else if (s->cCondition[0] == '1') {
        PrvtrMessage(out->caller, size, IDS_PRV_FEED_LENGTH, 4, lengths);
        PrvtrLabellerMessage(p, out->event, size, IDS_PRV_LABELLER_CHECK);
    } else if (s->cCondition[1] == '1') {
        const UINT caller = p->nonCassette ? IDS_PRV_FEED_LABEL_OUT : IDS_PRV_ERROR_CASSETTE;
        PrvtrLabellerMessage(p, out->caller, size, caller);
        PrvtrLabellerMessage(p, out->event, size, p->nonCassette ? IDS_PRV_FEED_LABEL_OUT_EV : caller);
        out->alarm = !p->nonCassette;
    } else if (s->cCondition[2] == '1') {
        const BOOL plain = !kMode && p->nonCassette;
        PrvtrLabellerMessage(p, out->caller, size, plain ? IDS_PRV_FEED_RIBBON : IDS_PRV_ERROR_RIBBON_K);
        PrvtrLabellerMessage(p, out->event, size, plain ? IDS_PRV_FEED_RIBBON_EV : IDS_PRV_ERROR_RIBBON_K);
    } else {
        PrvtrMessage(out->caller, size, IDS_PRV_FEED_REMAIN, 3, remain);
        PrvtrMessage(out->event, size, IDS_PRV_FEED_REMAIN_EV, 3, remain);
    }
}

PRVTR_API int WINAPI QvPrFeedLabel(int labeller, PrParaSt *para, int noNotice)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    PrParaSt view = {};
    if (!para) {
        QvPrPara2ToPrPara(&view, &p->para);
        para = &view;
    }
    char payload[19];
    PrvtrPutPrintPara(payload, para);
    {
        PrvtrChannelLock lock(p);
        if (!PrvtrLabelStart(p, FALSE) || !PrvtrTransact(p, "0031", payload, sizeof payload)) {
            FailWith(p, PRVTR_ERR_FAILED);
            return 0;
        }
    }
    char notice[PRVTR_CALLER_TEXT_SIZE];
    PrvtrLabellerMessage(p, notice, sizeof notice, IDS_PRV_FEED_START);
    if (!noNotice) {
        Event(p, PRTEV_NOTICE, notice);
        DoEventsFnV(p->engineWnd, 1);
    }

    // The labeller decides when the label has gone through; a link that
    // fails, a driver gone offline or a labeller that never decides ends
    // the feed as a failure.
    FeedStatusSt s;
    int poll = POLL_OTHER;
    const DWORD start = GetTickCount();
    for (;;) {
        memset(&s, 0, sizeof s);
        poll = PrvtrStatusPoll(p, "0032", (char *)&s);
        if (poll == POLL_DONE || poll == POLL_FAULT) break;
        if (poll == POLL_FAILED || g_PrvtrOffline) {
            FailWith(p, PRVTR_ERR_CLOSED);
            return 0;
        }
        if (GetTickCount() - start >= FEED_POLL_LIMIT_MS) {
            p->lastError = PRVTR_ERR_TIMEOUT;
            return 0;
        }
        Sleep(FEED_POLL_INTERVAL_MS);
    }

    // A feed tells the engine the caller's text.
    FeedOutcomeSt o;
    FeedOutcome(p, &s, poll, &o);
    if (o.alarm) Event(p, PRTEV_ALARM_1, o.caller);
    Event(p, o.code, o.caller);
    Event(p, PRTEV_FEED_DONE, o.caller);

    const FmtHeaderSt *h = para->pHeader;
    if (poll == POLL_DONE && h && h->bPrePrintArea == 1 && !PrintEngineLabel(p, PRINT_PREPRINT_FIRST)) return 0;
    if (!LockedLabelStart(p, TRUE)) {
        FailWith(p, PRVTR_ERR_FAILED);
        return 0;
    }
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetFeedResult(int labeller, char *text)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    FeedStatusSt s;
    memset(&s, 0, sizeof s);
    const int poll = PrvtrStatusPoll(p, "0032", (char *)&s);
    if (poll != POLL_DONE && poll != POLL_FAULT) {
        if (poll == POLL_FAILED) FailWith(p, PRVTR_ERR_FAILED);
        return 0;
    }
    FeedOutcomeSt o;
    FeedOutcome(p, &s, poll, &o);
    if (text) strcpy(text, o.caller);
    if (o.alarm) Event(p, PRTEV_ALARM_1, o.event);
    Event(p, o.code, o.event);
    Event(p, PRTEV_FEED_DONE, o.event);

    if (poll == POLL_DONE && p->formatPath[0] && PrvtrHeader(p)->bPrePrintArea == 1) {
        if (!PrintEngineLabel(p, PRINT_PREPRINT_FIRST)) return -1;
        Sleep(PRVTR_PRINT_PAUSE_MS);
        PrvtrChannelLock lock(p);
        if (!PrvtrPrintRow(p, PRINT_PREPRINT_SECOND, nullptr)) {
            FailWith(p, PRVTR_ERR_FAILED);
            return -1;
        }
    }
    if (p->enable && !LockedLabelStart(p, TRUE)) {
        FailWith(p, PRVTR_ERR_FAILED);
        return -1;
    }
    return 1;
} catch (...) {
    return ExportFailed(-1);
}

// ---- cassettes ----

#define CASSETTE_OUT    '0'
#define CASSETTE_INSERT '1'

static int CassetteRequest(int labeller, char kind)
{
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    PrParaSt view = {};
    QvPrPara2ToPrPara(&view, &p->para);
    char payload[21];
    payload[0] = kind;
    payload[1] = PrvtrCassetteType(p->index) == 0 ? '0' : '1';
    PrvtrPutPrintPara(payload + 2, &view);
    PrvtrChannelLock lock(p);
    if (PrvtrLabelStart(p, FALSE) && PrvtrTransact(p, "0041", payload, sizeof payload)) return 1;
    FailWith(p, PRVTR_ERR_FAILED);
    return 0;
}

PRVTR_API int WINAPI QvPrCasseteOut(int labeller, int)
try {
    return CassetteRequest(labeller, CASSETTE_OUT);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrCasseteInsert(int labeller, int)
try {
    return CassetteRequest(labeller, CASSETTE_INSERT);
} catch (...) {
    return ExportFailed(0);
}

// One cassette status poll: POLL_DONE or POLL_FAULT when decided, else the
// entry point's result (0 not yet, -1 failed).
static int CassettePoll(PrvtrSt *p, int *result)
{
    CassetteStatusSt s;
    const int poll = PrvtrStatusPoll(p, "0042", (char *)&s);
    if (poll == POLL_FAILED) FailWith(p, PRVTR_ERR_FAILED);
    *result = poll == POLL_FAILED ? -1 : 0;
    return poll;
}

static void CallerText(PrvtrSt *p, char *text, UINT id)
{
    if (text) PrvtrLabellerMessage(p, text, PRVTR_CALLER_TEXT_SIZE, id);
}

PRVTR_API int WINAPI QvPrGetCasseteOutResult(int labeller, char *text)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return -1;
    int result;
    const int poll = CassettePoll(p, &result);
    if (poll != POLL_DONE && poll != POLL_FAULT) return result;
    const BOOL kMode = PrvtrIsKMode(), plain = !kMode && p->nonCassette;
    if (poll == POLL_DONE)
        CallerText(p, text, plain ? IDS_PRV_CASSETTE_OUT_OK : IDS_PRV_CASSETTE_OUT_OK_K);
    else
        CallerText(p, text, kMode ? IDS_PRV_CASSETTE_OUT_NG_K : IDS_PRV_CASSETTE_OUT_FAILED);
    char event[PRVTR_CALLER_TEXT_SIZE];
    PrvtrLabellerMessage(p, event, sizeof event, plain ? IDS_PRV_FEED_RIBBON_EV : IDS_PRV_ERROR_RIBBON_K);
    Event(p, PRTEV_LABELLER_MESSAGE, event);
    return 1;
} catch (...) {
    return ExportFailed(-1);
}

PRVTR_API int WINAPI QvPrGetCasseteInsertResult(int labeller, char *text)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return -1;
    int result;
    const int poll = CassettePoll(p, &result);
    if (poll != POLL_DONE && poll != POLL_FAULT) return result;
    const BOOL kMode = PrvtrIsKMode();
    char event[PRVTR_CALLER_TEXT_SIZE];
    if (poll == POLL_DONE) {
        const UINT id = !kMode && p->nonCassette ? IDS_PRV_CASSETTE_IN_OK : IDS_PRV_CASSETTE_IN_OK_K;
        CallerText(p, text, id);
        PrvtrLabellerMessage(p, event, sizeof event, id);
        Event(p, PRTEV_CLEAR_MESSAGE, event);
        int32_t index = p->index;
        PrvtrSendEvent(p, PRTEV_NOTIFY13, (LPARAM)&index);
    } else {
        CallerText(p, text, kMode ? IDS_PRV_CASSETTE_IN_NG_K : IDS_PRV_CASSETTE_IN_FAILED);
        PrvtrLabellerMessage(p, event, sizeof event, IDS_PRV_LABELLER_CHECK);
        Event(p, PRTEV_LABELLER_MESSAGE, event);
    }
    // The label the engine holds goes out again with the new cassette; no
    // label, no print.
    if (HBITMAP bitmap = PrvtrEngineBitmap(p)) {
        PrvtrChannelLock lock(p);
        if (!PrvtrSendBitmap(p, bitmap, nullptr) || !PrvtrPrintRow(p, PRINT_AFTER_CASSETTE, nullptr)) {
            FailWith(p, PRVTR_ERR_FAILED);
            return -1;
        }
    }
    if (poll == POLL_DONE && p->enable && !LockedLabelStart(p, TRUE)) {
        FailWith(p, PRVTR_ERR_FAILED);
        return -1;
    }
    return 1;
} catch (...) {
    return ExportFailed(-1);
}
