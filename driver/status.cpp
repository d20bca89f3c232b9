// What the labellers' status frames do once they are cut: acknowledgements,
// the counters in the settings file, DoReply1 for printed labels, the
// near-end output of liner-less labellers, and the events with their texts.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "driverres.h"
#include "qvusb.h"
#include "tqlib.h"

#define PRVTR_API extern "C"
// The settings-file section that holds the counters and PrintErrMac.
#define SEC_PRINT_CONDITION "Print Condition"

// Millimetres of one dot at the labeller's density.
#define MM_PER_DOT_300 0.0833
#define MM_PER_DOT_200 0.1257

#define NEAR_END_UNIT   1
#define NEAR_END_OUTPUT 0

// Per-labeller counters, read lazily by LoadCounters and written back to the settings file
// whenever they change.
static long s_printedNum[PR_LABELLERS];
static long s_printedDis[PR_LABELLERS];
static long s_tagErrorDistance[PR_LABELLERS];
// The fed length of the last printed label from any labeller. -1 means none since the last reset.
static long s_lastFedLength = -1;
// Set by SetCheckFlag(0). While it is TRUE, LabelPrinted does not call DoReply1 and PrvtrFeedCheck
// records fed counts.
static BOOL s_feedCheck;
static long s_feedCheckValue = -1;
static HWND s_countWnd;

// A posted warning keeps its record until the engine has it, however many
// warnings wait in the host's queue (one drain of a status link can post
// thousands): each labeller's warnings have a record of their own, which
// every one of them fills with the same bytes (the labeller and its text),
// so that a later warning never changes what an earlier one still waiting
// will read.
static PrEventSt s_posted[PR_LABELLERS];

static PrEventSt *PostedRecord(const PrvtrSt *p, const PrEventSt &ev)
{
    PrEventSt *r = &s_posted[p->index];
    *r = ev;
    return r;
}

// Converts dots to millimetres: for example, 1000 dots at 300 dpi is 83.3 mm.
double PrvtrMmPerDot(const PrvtrSt *p) { return p->dpi300 ? MM_PER_DOT_300 : MM_PER_DOT_200; }

// Bytes 8 to 11 of a status frame hold its four-character code, so the payload starts at byte 12.
// A "2040" frame of length 15 carries three payload bytes.
static const char *Payload(PrvtrSt *p) { return (const char *)p->status.recvBuf + 12; }

// The counters, read from the settings file when first needed.
static void LoadCounters(void)
{
    // The counters are read only on the first call. A key missing from the file reads as 0.
    static BOOL loaded;
    if (loaded) return;
    loaded = TRUE;
    for (int n = 0; n < PR_LABELLERS; n++) {
        char key[40];
        snprintf(key, sizeof key, "PrintedNum%d", n);
        s_printedNum[n] = (long)GetPrivateProfileIntA(SEC_PRINT_CONDITION, key, 0, ZOLGetIniFileName());
        snprintf(key, sizeof key, "PrintedDis%d", n);
        s_printedDis[n] = (long)GetPrivateProfileIntA(SEC_PRINT_CONDITION, key, 0, ZOLGetIniFileName());
        snprintf(key, sizeof key, "TagDataErrorDistance%d", n);
        s_tagErrorDistance[n] = (long)GetPrivateProfileIntA(SEC_PRINT_CONDITION, key, 0, ZOLGetIniFileName());
    }
}

static void WriteCounter(const char *name, int n, long value)
{
    char key[40], text[16];
    // The key is the name followed by the labeller index, for example "PrintedNum2". The value is
    // stored as decimal text.
    snprintf(key, sizeof key, "%s%d", name, n);
    snprintf(text, sizeof text, "%ld", value);
    PrvtrWriteKey(SEC_PRINT_CONDITION, key, text);
}

static void WriteErrorLabeller(PrvtrSt *p)
{
    char text[8];
    snprintf(text, sizeof text, "%01d", p->index);
    PrvtrWriteKey(SEC_PRINT_CONDITION, "PrintErrMac", text);
}

// An event with the labeller's code and a text (id 0: none).
static void Event(PrvtrSt *p, WPARAM code, uint8_t eventCode, UINT id)
{
    PrEventSt ev;
    PrvtrEventRecord(&ev, eventCode, nullptr);
    // With id 0, the text is left as PrvtrEventRecord set it.
    if (id) PrvtrLabellerMessage(p, ev.szText, sizeof ev.szText, id);
    PrvtrSendEvent(p, code, (LPARAM)&ev);
}

// ---- "2040" cassette state ----
static void CassetteState(PrvtrSt *p)
{
    const char *payload = Payload(p);
    const uint8_t n = p->index;
    if (payload[0] == '0') {
        if (p->linerLess)
            Event(p, PRTEV_LINERLESS_STOP, n, 0);
        else if (p->replySwitch)
            Event(p, PRTEV_NOTICE, n, 0);
        return;
    }
    if (p->linerLess) {
        // The event code carries the labeller: labeller 2 gives 2 + PRTEV_CODE_CASSETTE.
        Event(p, PRTEV_LINERLESS_STOP, n + PRTEV_CODE_CASSETTE, 0);
    } else if (p->replySwitch) {
        // Stores the two characters at payload bytes 1 and 2 under this labeller's CasseteID key.
        PrvtrWriteLabellerText(n, "CasseteID", payload + 1, 2);
        Event(p, PRTEV_NOTICE, n + PRTEV_CODE_CASSETTE, 0);
        Event(p, PRTEV_NEED_FEED, n + PRTEV_CODE_CASSETTE, 0);
    }
}

// ---- "1999" shutdown request ----
static void ShutdownRequest(PrvtrSt *p) { PrvtrSendEvent(p, PRTEV_SHUTDOWN, 0); }

// ---- "2030" status report ----
static void StatusReport(PrvtrSt *p)
{
    // replySwitch is set by QvPrReplyLabeller. When it is off, cassette and status notices are
    // dropped.
    if (p->replySwitch) Event(p, PRTEV_NOTICE, p->index + PRTEV_CODE_STATUS, 0);
}

// ---- "2029" label printed ----
// The controller's near-end output is on while any liner-less labeller
// reports its supply near its end.
static void NearEndJudgement(PrvtrSt *p, char reported)
{
    PrvtrLog("Start nearend judgement. new: %d, now:%d\r\n", reported, p->nearEnd);
    // The output is switched on only when this labeller changes from '0' to '1'.
    if (reported == '1' && p->nearEnd == '0') {
        PrvtrLog("Set Output 0 to ON.\r\n");
        QvDirectOutputSwitch(NEAR_END_UNIT, 1, 1, NEAR_END_OUTPUT);
    } else if (reported == '0' && p->nearEnd == '1') {
        PrvtrLog("Going to set Output 0 to OFF.\r\n");
        // The output is switched off only when no other labeller still reads '1'. For example,
        // with labellers 0 and 1 both near their end, 0 reporting '0' leaves the output on; 1
        // reporting '0' afterwards turns it off.
        int other = -1;
        for (int j = 0; j < PR_LABELLERS && other < 0; j++)
            if (j != p->index && g_Prvtr[j].nearEnd == '1') other = j;
        if (other >= 0) {
            PrvtrLog("Labeller %d is NearEnd, give up.\r\n", other);
        } else {
            PrvtrLog("Set Output 0 to OFF.\r\n");
            QvDirectOutputSwitch(NEAR_END_UNIT, 0, 0, NEAR_END_OUTPUT);
        }
    }
    // Stored whatever the reported character is, so a value other than '0' or '1' changes no
    // output but still counts as near-end in QvPrIsNearEnd.
    p->nearEnd = reported;
}

static void LabelPrinted(PrvtrSt *p)
{
    LoadCounters();
    const char *payload = Payload(p);
    const int n = p->index;
    // The fed length in dots is read from the four digits at payload bytes 3 to 6.
    const long fed = PrvtrNumber(payload + 3, 4);
    s_printedNum[n] += 1;
    // Each label is truncated to whole millimetres before it is added. For example, 1200 dots at
    // 200 dpi is 150.84 mm, which adds 150.
    s_printedDis[n] += (long)(fed * PrvtrMmPerDot(p));
    s_lastFedLength = fed;
    WriteCounter("PrintedDis", n, s_printedDis[n]);
    WriteCounter("PrintedNum", n, s_printedNum[n]);
    if (!s_feedCheck) {
        PrintedInfoSt info;
        // A "2029" frame is 19 bytes, so its payload is the seven bytes copied here.
        memcpy(&info, payload, 7);
        // Set after the copy, so PrinterNo holds the labeller index whatever the frame bytes were.
        info.PrinterNo = (uint8_t)n;
        g_PrvtrDoReply1(&info);
    }
    // Payload byte 1 is the near-end flag that is passed on.
    if (p->linerLess) NearEndJudgement(p, payload[1]);
}

void PrvtrFeedCheck(const char *frame)
{
    // Reads the raw frame. Byte 15 is payload byte 3, the same fed-length field that LabelPrinted
    // reads.
    if (!s_feedCheck || memcmp(frame + 8, "2029", 4) != 0) return;
    char digits[5];
    memcpy(digits, frame + 15, 4);
    digits[4] = '\0';
    s_feedCheckValue = PrvtrNumber(digits, 4);
    // Shows the four digits in the window set by VB_SetWindowHandle, if one is set.
    if (s_countWnd) SetWindowTextA(s_countWnd, digits);
}

// ---- "2096" error status ----
static void ErrorStatus(PrvtrSt *p)
{
    WriteErrorLabeller(p);
    const char *c = Payload(p);
    const uint8_t n = p->index;
    PrEventSt ev;
    PrvtrEventRecord(&ev, n, nullptr);
    char *text = ev.szText;
    const int size = sizeof ev.szText;
    const LPARAM record = (LPARAM)&ev;
    // The flags are tested in order, so only the first one set to '1' (or '2' at byte 4) is
    // reported.
    if (c[0] == '1') {
        PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_STOP);
        PrvtrSendEvent(p, PRTEV_ALARM_1, record);
        PrvtrSendEvent(p, PRTEV_ERROR, record);
        if (p->linerLess) PrvtrSendEvent(p, PRTEV_NOTIFY32, 0);
    } else if (c[1] == '1') {
        PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_WARNING);
        // The warning's events use the labeller's posted record rather than the local one, because
        // PostMessageA returns before the engine reads it.
        PrEventSt *posted = PostedRecord(p, ev);
        QvBusyStatusFnV(1);
        PrvtrSendEvent(p, PRTEV_ALARM_3, (LPARAM)posted);
        if (p->engineWnd) PostMessageA(p->engineWnd, p->engineMsg, PRTEV_WARNING, (LPARAM)posted);
    } else if (c[2] == '1') {
        if (p->nonCassette) {
            PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_LABEL_OUT);
        } else {
            PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_CASSETTE);
            PrvtrSendEvent(p, PRTEV_ALARM_1, record);
        }
        PrvtrSendEvent(p, PRTEV_ERROR, record);
    } else if (c[3] == '1') {
        const BOOL plain = !PrvtrIsKMode() && p->nonCassette;
        PrvtrLabellerMessage(p, text, size, plain ? IDS_PRV_ERROR_RIBBON : IDS_PRV_ERROR_RIBBON_K);
        PrvtrSendEvent(p, PRTEV_ERROR, record);
    } else if (c[4] == '1') {
        if (p->maint.c[MAINT_LABELLER_MODE] == '1') PrvtrSendEvent(p, PRTEV_NOTIFY53, record);
        PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_PASTE);
        PrvtrSendEvent(p, PRTEV_ALARM_5, record);
        PrvtrSendEvent(p, PRTEV_WARNING, record);
    } else if (c[4] == '2') {
        PrvtrLabellerMessage(p, text, size, IDS_PRV_ERROR_CASSETTE_OFF);
        PrvtrSendEvent(p, PRTEV_ALARM_5, record);
        PrvtrSendEvent(p, PRTEV_WARNING, record);
        PrvtrSendEvent(p, PRTEV_NOTIFY52, record);
        // Only this branch clears cassettePrint.
        p->cassettePrint = 0;
    } else if (c[5] == '1') {
        const FmtHeaderSt *h = PrvtrHeader(p);
        // The three values are: the four digits at payload bytes 6 to 9 in millimetres (600 dots
        // at 300 dpi gives 49); the sum of wSide84 and wLabelLength divided by 10 in integer
        // division; and the labeller number counted from 1.
        const long args[3] = {(long)(PrvtrNumber(c + 6, 4) * PrvtrMmPerDot(p)),
                              (long)((h->wSide84 + h->wLabelLength) / 10), (long)n + 1};
        PrvtrMessage(text, size, IDS_PRV_ERROR_REMAIN, 3, args);
        PrvtrSendEvent(p, PRTEV_ERROR, record);
    }
    // Logged even when no flag is set, with the text as PrvtrEventRecord left it.
    PrvtrLog("[PRVTR][ASM]to send error message: %s\r\n", ev.szText);
}

// ---- "2014" download result ----
static void DownloadResult(PrvtrSt *p)
{
    // 1 for '0' and -1 for anything else. QvPrGetDownLoadStatus returns 0 until the first result,
    // because the global record starts zeroed.
    p->downloadStatus = Payload(p)[0] == '0' ? 1 : -1;
}

// ---- "2091" RFID and liner-less errors ----
static void SystemLog(PrvtrSt *p, char *text, int size, UINT id)
{
    PrvtrLabellerMessage(p, text, size, id);
    SysLogMainEx("E", 0, text, "P");
}

static void RfidError(PrvtrSt *p)
{
    WriteErrorLabeller(p);
    const char *c = Payload(p);
    const int n = p->index;
    PrEventSt ev;
    PrvtrEventRecord(&ev, (uint8_t)n, nullptr);
    char *text = ev.szText;
    const int size = sizeof ev.szText;
    const LPARAM record = (LPARAM)&ev;
    int k = 0;
    while (k < 9 && c[k] != '1') k++;
    switch (k) {
    case 0:
    case 1:
    case 3:
    case 5: {
        // Indexed by k. The zero entries, at 2 and 4, are never read, since those cases are
        // handled separately.
        static const UINT ids[] = {IDS_PRV_LL_CUTTER, IDS_PRV_LL_PAPER, 0, IDS_PRV_LL_HEAD, 0, IDS_PRV_LL_OIL};
        PrvtrLabellerMessage(p, text, size, ids[k]);
        PrvtrSendEvent(p, PRTEV_ERROR, record);
        break;
    }
    case 2:
        // The engine's text, taken as it is.
        PrvtrMessage(text, size, IDS_PRV_LL_WARNING, 0, nullptr);
        PrvtrSendEvent(p, PRTEV_WARNING, record);
        break;
    case 4:
        PrvtrLabellerMessage(p, text, size, IDS_PRV_LL_SHUTDOWN);
        PrvtrSendEvent(p, PRTEV_ERROR, record);
        // Sends the shutdown frame to every labeller and closes every link, including the one this
        // frame came from. The error event has already been sent.
        QvPrShutDown();
        break;
    case 6:
        SystemLog(p, text, size, IDS_PRV_RFID_READER);
        // The error flags are set only when the matching check is enabled on the labeller.
        if (p->rfidReaderCheck) {
            p->rfidReaderError = 1;
            PrvtrLog("Set RFIDReaderErrorStatus[%d] to TRUE.\r\n", n);
        }
        break;
    case 7: {
        SystemLog(p, text, size, IDS_PRV_RFID_TAG_DATA);
        if (p->rfidTagCheck) {
            p->rfidTagError = 1;
            PrvtrLog("Set RFIDTagErrorStatus[%d] to TRUE as RFIDTagDataErrorStatus.\r\n", n);
        }
        LoadCounters();
        char increment[5];
        // The increment is four characters from the labeller's liner-less spec 2, which
        // QvPrInitPrinter loads only for liner-less labellers.
        memcpy(increment, p->llSpec2.c + LLSPEC2_ERROR_DISTANCE, 4);
        increment[4] = '\0';
        PrvtrLog("Increase TagDataErrorDistance. MacNo: %d; before %ld; increment %s;\r\n", n, s_tagErrorDistance[n],
                 increment);
        s_tagErrorDistance[n] += PrvtrNumber(increment, 4);
        WriteCounter("TagDataErrorDistance", n, s_tagErrorDistance[n]);
        break;
    }
    case 8:
        SystemLog(p, text, size, IDS_PRV_RFID_TAG_LABEL);
        if (p->rfidTagCheck) {
            p->rfidTagError = 1;
            PrvtrLog("Set RFIDTagErrorStatus[%d] to TRUE as RFIDTagLabelErrorStatus.\r\n", n);
        }
        break;
    default:
        break;
    }
    PrvtrLog("[PRVTR][ASM]to send error message: %s\r\n", ev.szText);
}

// ---- the codes ----

// Each status code: its frame's length, the acknowledgement, the tag of
// the line that logs the frame before anything else, and its handler.
struct StatusCodeSt {
    char code[5];
    // The whole frame's length, including the 12 bytes before the payload.
    int length;
    const char *ack;   // NULL: not acknowledged
    const char *tag;   // NULL: not logged
    void (*handle)(PrvtrSt *p);
};
static const StatusCodeSt kStatusCodes[] = {
    {"2040", 15, "3040", nullptr, CassetteState},
    {"1999", 12, nullptr, nullptr, ShutdownRequest},
    {"2030", 12, "3030", nullptr, StatusReport},
    {"2029", 19, "3029", "BMW", LabelPrinted},
    {"2096", 22, "3096", "2096", ErrorStatus},
    {"2014", 13, "3014", nullptr, DownloadResult},
    {"2091", 30, "3091", "2091", RfidError},
};

static const StatusCodeSt *FindCode(const char *code)
{
    // The first entry whose four characters match is returned; an unknown code gives null.
    for (const StatusCodeSt &c : kStatusCodes)
        if (memcmp(c.code, code, 4) == 0) return &c;
    return nullptr;
}

int PrvtrStatusFrameLength(const char *code)
{
    const StatusCodeSt *c = FindCode(code);
    // 0 for a code not in the table.
    return c ? c->length : 0;
}

BOOL PrvtrStatusCodeBegins(const char *code, int have)
{
    // Tests whether the first have characters could still begin a known code: "20" matches "2040",
    // "25" matches nothing, and a have of 0 matches any.
    for (const StatusCodeSt &c : kStatusCodes)
        if (memcmp(c.code, code, (size_t)have) == 0) return TRUE;
    return FALSE;
}

void PrvtrDispatchStatus(PrvtrSt *p, BOOL acknowledge)
{
    // Frames with an unknown code are dropped without an acknowledgement.
    const StatusCodeSt *c = FindCode((const char *)p->status.recvBuf + 8);
    if (!c) return;
    if (c->tag) PrvtrLog("[PRVTR][%s]lpPrvtrSt->labeller.lpRecvBuf: %s\r\n", c->tag, (const char *)p->status.recvBuf);
    // The acknowledgement goes out before the handler runs. Handlers such as RfidError may close
    // every link.
    if (c->ack && acknowledge) PrvtrSendAck(p, c->ack);
    c->handle(p);
}

// ---- what the frames leave ----

PRVTR_API int WINAPI QvPrGetErrorStatus(int kind)
try {
    for (const PrvtrSt &p : g_Prvtr)
        if ((kind == 0 && p.rfidReaderError) || (kind == 1 && p.rfidTagError)) return 1;
    return 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API void WINAPI QvPrClearErrorStatus(int kind)
try {
    for (PrvtrSt &p : g_Prvtr) {
        if (kind == 0) p.rfidReaderError = 0;
        if (kind == 1) p.rfidTagError = 0;
    }
} catch (...) {
    ExportFailed();
}

PRVTR_API int WINAPI QvPrGetDownLoadStatus(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    return p ? p->downloadStatus : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrIsNearEnd(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // Any value but '0' counts as near-end.
    return p && p->nearEnd != '0' ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API void WINAPI QvPrClearNearEnd(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (p) p->nearEnd = '0';
} catch (...) {
    ExportFailed();
}

PRVTR_API int WINAPI QvPrClearPrintedInfo(int labeller, int kind)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    LoadCounters();
    const int n = p->index;
    // kind 1 clears the distance, 2 the label count and 3 the tag-data error distance. Any other
    // kind clears nothing but still returns 1.
    switch (kind) {
    case 1:
        s_printedDis[n] = 0;
        WriteCounter("PrintedDis", n, 0);
        break;
    case 2:
        s_printedNum[n] = 0;
        WriteCounter("PrintedNum", n, 0);
        break;
    case 3:
        s_tagErrorDistance[n] = 0;
        WriteCounter("TagDataErrorDistance", n, 0);
        break;
    default:
        break;
    }
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrReplyLabeller(int flag)
try {
    // Only a flag of 1 turns the replies on; every other value turns them off for all labellers.
    for (PrvtrSt &p : g_Prvtr) p.replySwitch = flag == 1;
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI SetCheckFlag(int flag)
try {
    // The flag is inverted: 0 turns the feed check on and returns 1.
    s_feedCheck = !flag;
    return !flag;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API HWND WINAPI VB_SetWindowHandle(HWND window)
try {
    s_countWnd = window;
    return window;
} catch (...) {
    return ExportFailed<HWND>(nullptr);
}

PRVTR_API int WINAPI GetFeedCountValue(void)
try {
    // -1 until a feed-check frame has arrived.
    return (int)s_feedCheckValue;
} catch (...) {
    return ExportFailed(-1);
}

PRVTR_API void WINAPI QvResetFeedCount(void)
try {
    s_lastFedLength = -1;
} catch (...) {
    ExportFailed();
}

PRVTR_API int WINAPI QvGetFeedCount(void)
try {
    return (int)s_lastFedLength;
} catch (...) {
    return ExportFailed(-1);
}

PRVTR_API int WINAPI QvSetFeedCount(int value)
try {
    s_lastFedLength = value;
    return value;
} catch (...) {
    return ExportFailed(-1);
}

PRVTR_API int WINAPI SetIsCassette(int labeller, int cassette)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    // A cassette value of 1 marks the labeller as a cassette labeller and returns labeller. Any
    // other value marks it non-cassette and returns 1.
    p->nonCassette = cassette != 1;
    return cassette == 1 ? labeller : 1;
} catch (...) {
    return ExportFailed(0);
}
