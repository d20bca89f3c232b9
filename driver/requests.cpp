// The requests that set a labeller up: version, start, all-initial, print
// parameters, the liner-less settings records; and the entry points that send them.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>

#define PRVTR_API extern "C"
#define SEC_PRINT_CONDITION "Print Condition"

// Sends the code with no payload; the result is PrvtrTransact's alone, with no look at the reply's
// bytes.
BOOL PrvtrRequestSimple(PrvtrSt *p, const char *code) { return PrvtrTransact(p, code, nullptr, 0); }

// The version request succeeds whenever its link held: a reply of another
// code writes nothing.
BOOL PrvtrRequestVersion(PrvtrSt *p)
{
    ChannelSt *ch = &p->cmd;
    PrvtrBuildFrame(p, ch, 4, "0090");
    if (!PrvtrSendRequest(p) || !PrvtrRecvReply(p, "0090")) return FALSE;
    // Offline, or with a reply of another code, no key is written. The version is reply bytes 12
    // to 16 and its date bytes 17 to 24; a non-printable byte makes PrvtrWriteLabellerText keep
    // that key's old value.
    if (!g_PrvtrOffline && PrvtrCheckReply(ch, "0090")) {
        PrvtrWriteLabellerText(p->index, "Version", (const char *)ch->recvBuf + 12, 5);
        PrvtrWriteLabellerText(p->index, "VersionDate", (const char *)ch->recvBuf + 17, 8);
    }
    return TRUE;
}

BOOL PrvtrRequestStart(PrvtrSt *p)
{
    const char on = '1';
    return PrvtrTransact(p, "0095", &on, 1);
}

BOOL PrvtrRequestAllInitial(PrvtrSt *p)
{
    MaintenanceSt m;
    PrvtrBuildMaintenance(p->index, &m);
    // Clamped to 3 digits, so a stored 1500 goes out as "999".
    PrvtrPutNumber(m.c + MAINT_STEP_SPEED, 3, PrvtrStepSpeed());
    char key[32], value[16];
    snprintf(key, sizeof key, "AllInitial%d", p->index);
    // A one-shot flag: a nonzero AllInitial<n> sends '1' and is reset to "0" before the request
    // even goes out.
    m.c[MAINT_ALL_INITIAL] = '0';
    if (PrvtrReadKey(SEC_PRINT_CONDITION, key, value, sizeof value) && PrvtrNumber(value, 15) != 0) {
        m.c[MAINT_ALL_INITIAL] = '1';
        PrvtrWriteKey(SEC_PRINT_CONDITION, key, "0");
    }
    ChannelSt *ch = &p->cmd;
    PrvtrBuildFrame(p, ch, 4 + MAINT_SENT_SIZE, "0010");
    memcpy(ch->sendBuf + 12, m.c, MAINT_SENT_SIZE);
    // The record is kept in p->maint and applied even when the send failed; SpecData then reads
    // the p->linerLess that PrvtrApplyMaintenance sets.
    BOOL sent = PrvtrSendRequest(p);
    p->maint = m;
    PrvtrApplyMaintenance(p, &m);
    if (!sent || !PrvtrRecvReply(p, "0010") || !PrvtrCheckReply(ch, "0010")) return FALSE;
    if (g_PrvtrOffline) return TRUE;
    // The cassette ID in reply bytes 13-14 is stored even when byte 12 is not '0';
    // PrvtrCassetteType reads it back from CasseteID<n>.
    PrvtrWriteLabellerText(p->index, "CasseteID", (const char *)ch->recvBuf + 13, 2);
    return ch->recvBuf[12] == '0';
}

// Payload bytes 0 to 18 of the print parameters, shared with the feed and
// cassette requests.
void PrvtrPutPrintPara(char *out, const PrParaSt *para)
{
    const FmtHeaderSt *h = para->pHeader;
    // Header sizes are in tenths and go out divided by 10, so a width of 1000 becomes "100";
    // without a header, bytes 0 to 10 are zeros.
    PrvtrPutNumber(out + 0, 3, h ? h->wLabelWidth / 10 : 0);
    PrvtrPutNumber(out + 3, 3, h ? h->wLabelLength / 10 : 0);
    PrvtrPutNumber(out + 6, 2, h ? h->sPrePrintHeight / 10 : 0);
    PrvtrPutNumber(out + 8, 2, h ? h->wSide84 / 10 : 0);
    PrvtrPutNumber(out + 10, 1, h ? (h->wPrintFlags & FMT_PF_MACHINE_CHECK) : 0);
    PrvtrPutNumber(out + 11, 4, para->lOffsetX);
    PrvtrPutNumber(out + 15, 4, para->lOffsetY);
}

BOOL PrvtrRequestPrintPara(PrvtrSt *p, const PrParaSt *para)
{
    char payload[20];
    PrvtrPutPrintPara(payload, para);
    PrvtrPutNumber(payload + 19, 1, PrvtrCassetteType(p->index));
    if (!PrvtrTransact(p, "0020", payload, sizeof payload)) return FALSE;
    // Offline, only the transaction counts; otherwise reply byte 12 must be '0'.
    return g_PrvtrOffline || p->cmd.recvBuf[12] == '0';
}

BOOL PrvtrRequestLinerLessSpec(PrvtrSt *p)
{
    PrvtrLoadLinerLessSpec(p->index, &p->llSpec);
    return PrvtrTransact(p, "0016", p->llSpec.c, sizeof p->llSpec.c);
}

BOOL PrvtrRequestLinerLessSpec2(PrvtrSt *p)
{
    PrvtrLoadLinerLessSpec2(p->index, &p->llSpec2);
    return PrvtrTransact(p, "0017", p->llSpec2.c, sizeof p->llSpec2.c);
}

// One chain of requests under the labeller's lock; 1 or 0.
static int Locked(int labeller, BOOL (*request)(PrvtrSt *))
{
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    // Held over the whole chain, so no other request on this labeller falls between its steps.
    EnterCriticalSection(&g_LabellerChannelLock[p->index]);
    BOOL ok = request(p);
    LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    return ok ? 1 : 0;
}

static BOOL SpecData(PrvtrSt *p)
{
    // The liner-less records follow only a successful all-initial request whose applied record set
    // p->linerLess; the first failure ends the chain.
    return PrvtrRequestAllInitial(p) &&
           (!p->linerLess || (PrvtrRequestLinerLessSpec(p) && PrvtrRequestLinerLessSpec2(p)));
}

PRVTR_API int WINAPI QvPrSendSpecData(int labeller)
try {
    return Locked(labeller, SpecData);
} catch (...) {
    return ExportFailed(0);
}
PRVTR_API int WINAPI QvPrSetLinerLessPrinterSpec(int labeller)
try {
    return Locked(labeller, PrvtrRequestLinerLessSpec);
} catch (...) {
    return ExportFailed(0);
}
PRVTR_API int WINAPI QvPrSetLinerLessPrinterSpec2(int labeller)
try {
    return Locked(labeller, PrvtrRequestLinerLessSpec2);
} catch (...) {
    return ExportFailed(0);
}
