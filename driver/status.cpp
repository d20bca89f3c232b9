// What the labellers' status frames do once they are cut and acknowledged:
// a label-printed frame counts the label and reports it to the engine.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>
#include "tqlib.h"

#define SEC_PRINT_CONDITION "Print Condition"

// Millimetres of one dot at the labeller's density.
#define MM_PER_DOT_300 0.0833
#define MM_PER_DOT_200 0.1257

static long s_printedNum[PR_LABELLERS];
static long s_printedDis[PR_LABELLERS];
static long s_lastFedLength = -1;

// The printed counters, read from the settings file when first needed.
static void LoadCounters(void)
{
    static BOOL loaded;
    if (loaded) return;
    loaded = TRUE;
    for (int n = 0; n < PR_LABELLERS; n++) {
        char key[32];
        snprintf(key, sizeof key, "PrintedNum%d", n);
        s_printedNum[n] = (long)GetPrivateProfileIntA(SEC_PRINT_CONDITION, key, 0, ZOLGetIniFileName());
        snprintf(key, sizeof key, "PrintedDis%d", n);
        s_printedDis[n] = (long)GetPrivateProfileIntA(SEC_PRINT_CONDITION, key, 0, ZOLGetIniFileName());
    }
}

static void WriteCounter(const char *name, int n, long value)
{
    char key[32], text[16];
    snprintf(key, sizeof key, "%s%d", name, n);
    snprintf(text, sizeof text, "%ld", value);
    PrvtrWriteKey(SEC_PRINT_CONDITION, key, text);
}

// "2029": one label printed.
void PrvtrLabelPrinted(PrvtrSt *p)
{
    const char *frame = (const char *)p->status.recvBuf;
    const char *payload = frame + 12;
    PrvtrLog("[PRVTR][BMW]lpPrvtrSt->labeller.lpRecvBuf: %s\r\n", frame);
    PrvtrSendAck(p, "3029");
    LoadCounters();
    const int n = p->index;
    long fed = PrvtrNumber(payload + 3, 4);
    s_printedNum[n] += 1;
    s_printedDis[n] += (long)(fed * (p->dpi300 ? MM_PER_DOT_300 : MM_PER_DOT_200));
    s_lastFedLength = fed;
    WriteCounter("PrintedDis", n, s_printedDis[n]);
    WriteCounter("PrintedNum", n, s_printedNum[n]);
    PrintedInfoSt info;
    memcpy(&info, payload, 7);
    info.PrinterNo = (uint8_t)n;
    g_PrvtrDoReply1(&info);
}
