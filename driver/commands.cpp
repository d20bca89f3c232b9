// The requests of one transaction each behind the entry points: stop,
// clear, starts, feed, sensors, counters, RFID data, paste and output
// tests, plat, head check. A query copies its reply into the caller's
// record only when a reply came: while offline it reports success and
// leaves the record as it was.
#include "prvtr.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PRVTR_API extern "C"

// Declared here, but none of the requests in this file takes these maintenance characters.
#define MAINT_PRINT_C  29    // maintenance characters the print request takes
#define MAINT_PRINT_D  86
// The least remaining-label count that still counts as enough; it is compared with the four digits
// at reply payload bytes 2..5 in QvPrHasRemainedLabel.
#define REMAINED_LABELS_ENOUGH 500

// Holds the labeller's channel lock for the whole request and reply, so requests from other
// threads cannot interleave on the same link; the BOOL becomes 1/0.
int PrvtrLockedTransact(PrvtrSt *p, const char *code, const void *payload, int payloadLen)
{
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = PrvtrTransact(p, code, payload, payloadLen);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
}

// A query: the reply's payload bytes from..from+count into out when a reply
// came. 1/0.
static int Query(PrvtrSt *p, const char *code, const void *payload, int payloadLen, void *out, int from, int count)
{
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = PrvtrTransact(p, code, payload, payloadLen);
    // Payload bytes start after the 12-byte reply header. They are copied while the lock is still
    // held, because the next transaction on this channel reuses recvBuf; while offline the
    // caller's record is left as it was.
    if (ok && !g_PrvtrOffline && out) memcpy(out, p->cmd.recvBuf + 12 + from, (size_t)count);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
}

// The labeller's last error follows its command link's after a failure.
static int ApiResult(PrvtrSt *p, int ok)
{
    // A success leaves lastError untouched, so it can still hold an earlier failure's cause.
    if (!ok) p->lastError = p->cmd.lastError;
    return ok;
}

int PrvtrStatusPoll(PrvtrSt *p, const char *code, char *out)
{
    // The payload is the reply size less its 12 header bytes and must fit the 32-byte local; for
    // example, a 29-byte feed status reply gives 17 payload bytes.
    const int replySize = PrvtrReplySize(code);
    char reply[32] = {};
    if (!Query(p, code, nullptr, 0, reply, 0, replySize - 12)) return -1;
    // Offline, Query succeeds without copying, so reply would be all zeros; 0 here means "no
    // decided status" and out stays untouched.
    if (g_PrvtrOffline) return 0;
    if (out) memcpy(out, reply, (size_t)replySize - 12);
    // Returns -1 when the link failed, 1 for status '0', 2 for status '1', and 0 for any other
    // status.
    return reply[0] == '0' ? 1 : reply[0] == '1' ? 2 : 0;
}

PRVTR_API int WINAPI QvPrStopPrint(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // Unlike QvPrSendStopPrintCommand, a failure here also copies the command link's error into
    // the labeller's lastError.
    return p ? ApiResult(p, PrvtrLockedTransact(p, "0097", nullptr, 0)) : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSendStopPrintCommand(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    return p ? PrvtrLockedTransact(p, "0097", nullptr, 0) : 0;
} catch (...) {
    return ExportFailed(0);
}

// The start and clear requests go only to a labeller whose status link is up.
PRVTR_API int WINAPI QvPrSendClearDataCommand(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    // When not connected, 1 is returned and nothing is sent.
    return p->connected ? PrvtrLockedTransact(p, "0098", nullptr, 0) : 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSendTimeStartCommand(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    return p->connected ? PrvtrLockedTransact(p, "0026", nullptr, 0) : 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSendLabelStartCommand(int labeller, int flag)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    const char start = flag ? '1' : '0';
    return p->connected ? PrvtrLockedTransact(p, "0027", &start, 1) : 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvSendLabelDataCommand(int labeller, PrParaSt *para)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !para) return 0;
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    // Offline short-circuits to success without sending the print parameters.
    BOOL ok = g_PrvtrOffline || PrvtrRequestPrintPara(p, para);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}

// Label start off, then the feed parameters of the stored record.
PRVTR_API int WINAPI QvPrFeed(int labeller, int flag)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    PrParaSt para = {};
    // The feed uses the stored parameter record, not caller input. When flag is set, byte 10 of
    // the 19-byte payload is overridden with '3'.
    QvPrPara2ToPrPara(&para, &p->para);
    char payload[19];
    PrvtrPutPrintPara(payload, &para);
    if (flag) payload[10] = '3';
    const char start = '0';
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    // Both requests go under one lock, so nothing can come between label start off and the feed;
    // the feed is not sent if label start fails.
    BOOL ok = PrvtrTransact(p, "0027", &start, 1) &&
              PrvtrTransact(p, "0031", payload, sizeof payload);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ApiResult(p, ok ? 1 : 0);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetLinerLessSensorData(int labeller, LinerLessSensorSt *out)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !out) return 0;
    return Query(p, "0083", nullptr, 0, out->cData, 0, sizeof out->cData);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSetLinerLessAction(int labeller, uint8_t *action)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // action[0] must be 0 or 1 and goes out as a digit, followed by the four raw bytes
    // action[1..4].
    if (!p || !action || action[0] > 1) return 0;
    char payload[5] = {(char)('0' + action[0])};
    memcpy(payload + 1, action + 1, 4);
    return PrvtrLockedTransact(p, "0084", payload, sizeof payload);
} catch (...) {
    return ExportFailed(0);
}

// Cutting and oil counters: read, reset or set, the counter text back.
static int Counter(int labeller, const char *code, CounterRequestSt *request)
{
    PrvtrSt *p = PrvtrOf(labeller);
    // Modes outside READ..SET are refused before anything is sent.
    if (!p || !request || request->lMode < COUNTER_REQ_READ || request->lMode > COUNTER_REQ_SET) return 0;
    // The payload is the mode digit and seven '0's. In SET mode the caller's counter text replaces
    // bytes 1 onward, so cCounter must fit in 7 bytes. In every mode the reply overwrites
    // cCounter.
    char payload[8] = {(char)('0' + request->lMode), '0', '0', '0', '0', '0', '0', '0'};
    if (request->lMode == COUNTER_REQ_SET) memcpy(payload + 1, request->cCounter, sizeof request->cCounter);
    return Query(p, code, payload, sizeof payload, request->cCounter, 0, sizeof request->cCounter);
}

PRVTR_API int WINAPI QvPrGetCuttingCount(int labeller, CounterRequestSt *request)
try {
    return Counter(labeller, "0085", request);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetOilScrawlCount(int labeller, CounterRequestSt *request)
try {
    return Counter(labeller, "0086", request);
} catch (...) {
    return ExportFailed(0);
}

// The firmware version from which the labeller gives the long tag reply,
// read once a process.
static double RfidLongReplyVersion(void)
{
    // -1 marks "not read yet". The key is read on the first call only, and "2.00" is used when the
    // key is missing.
    static double version = -1;
    if (version < 0) {
        char text[9];
        if (!PrvtrReadKey("SYSTEM DATA", "GetRFIDV2", text, sizeof text)) snprintf(text, sizeof text, "2.00");
        version = atof(text);
    }
    return version;
}

PRVTR_API int WINAPI QvPrGetRFIDData(int labeller, RfidDataSt *out)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // Only liner-less labellers are asked for tag data.
    if (!p || !out || !p->linerLess) return 0;
    char key[32], version[16];
    snprintf(key, sizeof key, "Version%d", p->index);
    // A missing per-labeller version becomes an empty string, which atof reads as 0.
    if (!PrvtrReadKey("PRINT CONDITION", key, version, sizeof version)) version[0] = '\0';
    // For example, version "2.10" against the default 2.00 asks 0088 for 88 bytes, while "1.50"
    // asks 0087 for RFID_DATA_SHORT bytes.
    if (atof(version) >= RfidLongReplyVersion()) return Query(p, "0088", nullptr, 0, out->cData, 0, 88);
    return Query(p, "0087", nullptr, 0, out->cData, 0, RFID_DATA_SHORT);
} catch (...) {
    return ExportFailed(0);
}

// A sign, flag or option value as its digit.
static char Digit(long value) { return (char)('0' + (value >= 0 && value <= 9 ? value : 0)); }

PRVTR_API int WINAPI QvPrPasteSetting(int labeller, PasteSettingSt *s)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !s) return 0;
    // The layout is sign digit plus 4-digit value, three times, then a 4-digit convey speed and a
    // flag digit: 20 bytes in all, which is what is sent. Digit turns any sign outside 0..9 into
    // '0', so a sign of 12 sends '0'.
    char payload[21];
    payload[0] = Digit(s->lSign1);
    PrvtrPutNumber(payload + 1, 4, s->lValue1);
    payload[5] = Digit(s->lSign2);
    PrvtrPutNumber(payload + 6, 4, s->lValue2);
    payload[10] = Digit(s->lSign3);
    PrvtrPutNumber(payload + 11, 4, s->lValue3);
    PrvtrPutNumber(payload + 15, 4, s->lConveySpeed);
    payload[19] = Digit(s->lFlag);
    return PrvtrLockedTransact(p, "0028", payload, 20);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrPasteTest(int labeller, int kind)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // Only kinds 0, 1, 2 and 9 are accepted.
    if (!p || !(kind == 0 || kind == 1 || kind == 2 || kind == 9)) return 0;
    const char c = Digit(kind);
    return ApiResult(p, PrvtrLockedTransact(p, "0081", &c, 1));
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrOutTest(int labeller, int output, int kind)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || output < 0 || output > 2 || kind < 0 || kind > 2) return 0;
    const char payload[2] = {Digit(output), Digit(kind)};
    return PrvtrLockedTransact(p, "0082", payload, 2);
} catch (...) {
    return ExportFailed(0);
}

// The output test without arguments tests output 0 with kind 0.
PRVTR_API int WINAPI QvPrOutputTest(int labeller)
try {
    // Errors in QvPrOutTest are caught inside it, so this handler only guards the call itself.
    return QvPrOutTest(labeller, 0, 0);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrPlatAdjust(int labeller, uint8_t *position)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !position || *position > 3) return 0;
    const char c = Digit(*position);
    return PrvtrLockedTransact(p, "0061", &c, 1);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetPlatStatus(int labeller, char *out)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !out) return 0;
    // The 3 status bytes land at out+1 and out[0] is not written, so the caller's buffer needs at
    // least 4 bytes.
    return Query(p, "0065", nullptr, 0, out + 1, 0, 3);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSensorLevel(int labeller, uint8_t *data)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    // data[0] must be 0..3 and data[1] must be 0 or 1.
    if (!p || !data || data[0] > 3 || data[1] > 1) return 0;
    const char payload[2] = {Digit(data[0]), Digit(data[1])};
    return PrvtrLockedTransact(p, "0051", payload, 2);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetSensorData(int labeller, SensorDataSt *out)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !out) return 0;
    return Query(p, "0055", nullptr, 0, out->cData, 0, sizeof out->cData);
} catch (...) {
    return ExportFailed(0);
}

// Whether labels remain: also 1 when nothing could be asked.
PRVTR_API int WINAPI QvPrHasRemainedLabel(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    char data[18];
    // Prefilled with '9' so that offline, where nothing is copied, the count reads 9999 and the
    // result is 1. For example, bytes 2..5 of "0420" give 420, which is below 500, so the result
    // is 0.
    memset(data, '9', sizeof data);
    if (!Query(p, "0055", nullptr, 0, data, 0, sizeof data)) return 1;
    return PrvtrNumber(data + 2, 4) >= REMAINED_LABELS_ENOUGH ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrAllSensor(int labeller, uint8_t *out)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !out) return 0;
    uint8_t data[PR_ALL_SENSOR_SIZE] = {};
    // Only 30 bytes come from the reply; the rest of the zeroed local is copied out too. A failure
    // returns 0, while offline returns 1 and leaves out untouched.
    if (!Query(p, "0080", nullptr, 0, data, 0, 30)) return 0;
    if (!g_PrvtrOffline) memcpy(out, data, sizeof data);
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// The head check: a fault on a request that locks on faults raises the
// alarm with the request's two values and stops test prints.
PRVTR_API int WINAPI QvPrHeadCheck(int labeller, HeadCheckSt *request)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !request) return 0;
    // The layout is mode digit, two 4-digit values, kind digit and flag digit, 11 bytes sent; the
    // NUL at byte 11 only ends the text.
    char payload[12];
    payload[0] = Digit(request->lMode);
    PrvtrPutNumber(payload + 1, 4, request->lValue1);
    PrvtrPutNumber(payload + 5, 4, request->lValue2);
    payload[9] = Digit(request->lKind);
    payload[10] = Digit(request->lFlag);
    payload[11] = '\0';
    // Preloaded with the caller's current result, so an offline Query, which copies nothing,
    // writes the same values back below.
    char result[5];
    memcpy(result, &request->cResult, 1);
    memcpy(result + 1, request->cResultValue, 4);
    if (!Query(p, "0070", payload, 11, result, 0, 5)) return 0;
    request->cResult = result[0];
    memcpy(request->cResultValue, result + 1, 4);
    // '1' and '9' are the fault results that trigger the lock. The alarm text is the 8 digits of
    // the two values sent; SendMessage does not return until the engine has handled the event, so
    // the local buffer outlives its use.
    if ((result[0] == '1' || result[0] == '9') && request->bLockOnFault == 1 && !g_PrvtrOffline) {
        p->testPrintAllowed = 0;
        char values[9];
        memcpy(values, payload + 1, 8);
        values[8] = '\0';
        PrvtrSendEvent(p, PRTEV_ALARM_4, (LPARAM)values);
    }
    return 1;
} catch (...) {
    return ExportFailed(0);
}
