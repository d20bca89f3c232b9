// The driver's description and the entry points that keep to the labeller
// records: print data, options, print parameters, queries of the state.
#include "prvtr.h"
#include <stdio.h>
#include <string.h>

#define PRVTR_API extern "C"

struct PrinterTypeSt {
    uint32_t type;
    const char *name;
    uint16_t dpi;
};
static const PrinterTypeSt kPrinterTypes[] = {
    {PRT_TYPE_LM510_200, "LM-510(200dpi)", 200},
    {PRT_TYPE_LM510_300, "LM-510(300dpi)", 300},
    {PRT_TYPE_LM510LL, "LM-510LL(300dpi)", 300},
};
// Must equal the number of entries in kPrinterTypes (three); QvPrGetPrinterSpec clamps indexes
// with it.
#define PRVTR_TYPE_COUNT 3

// Print-data values the driver gives every labeller.
#define PRDATA_DENSITY_200 80
#define PRDATA_DENSITY_300 120
#define PRDATA_PARA1       50
#define PRDATA_PARA2       200
#define PRDATA_MAX_WIDTH   1280
#define PRDATA_PARA3       5000

// Messages of the condition dialog that the callback answers with 0.
#define CONDDLG_DESTROY    2     // WM_DESTROY
#define CONDDLG_INITDIALOG 272   // WM_INITDIALOG
#define CONDDLG_COMMAND    273   // WM_COMMAND

// A null spec asks only for the size. A spec whose dwSize is below PR_DRIVER_SPEC_SIZE gets 0 and
// is left untouched; otherwise only the reserved fields and the printer count are written.
PRVTR_API int WINAPI QvPrGetDriverSpec(PrDriverSpecSt *spec)
try {
    if (!spec) return PR_DRIVER_SPEC_SIZE;
    if (spec->dwSize < PR_DRIVER_SPEC_SIZE) return 0;
    spec->dwReserved4 = 0;
    spec->dwReserved8 = 0;
    spec->dwPrinterCount = PRVTR_TYPE_COUNT;
    return PR_DRIVER_SPEC_SIZE;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetPrinterSpec(PrPrinterSpecSt *spec, int index)
try {
    if (!spec) return PR_PRINTER_SPEC_SIZE;
    if (spec->dwSize < PR_PRINTER_SPEC_SIZE) return 0;
    // Only the low byte counts, and an index past the table takes the last entry: index 261
    // (0x105) gives i = 5, which selects LM-510LL.
    unsigned i = (unsigned)index & 0xFF;
    const PrinterTypeSt &t = kPrinterTypes[i < PRVTR_TYPE_COUNT ? i : PRVTR_TYPE_COUNT - 1];
    spec->dwTypeId = t.type;
    memset(spec->szName, 0, sizeof spec->szName);
    snprintf(spec->szName, sizeof spec->szName, "%s", t.name);
    spec->wDpiX = t.dpi;
    spec->wDpiY = t.dpi;
    return PR_PRINTER_SPEC_SIZE;
} catch (...) {
    return ExportFailed(0);
}

// Fills the print data with fixed values for a known labeller, and returns 0 when the labeller or
// data is missing.
PRVTR_API int WINAPI QvPrGetPrintData(int labeller, PrPrintDataSt *data)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !data) return 0;
    // wPrinterType is the caller's input: only the 200 dpi type gets density 80, and every other
    // type gets 120.
    data->wDensity = data->wPrinterType == PRT_TYPE_LM510_200 ? PRDATA_DENSITY_200 : PRDATA_DENSITY_300;
    data->wPara1 = PRDATA_PARA1;
    data->wPara2 = PRDATA_PARA2;
    data->wMaxWidth = PRDATA_MAX_WIDTH;
    data->wPara3 = PRDATA_PARA3;
    data->wFlags = 0;
    data->byA = 0;
    data->byB = p->index;
    data->wExtraPara = 0;
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// Returns 1 for any known labeller, even for an unknown code or a null value, which change
// nothing. The get codes copy one byte of the maintenance record.
PRVTR_API int WINAPI QvPrIoControl(int labeller, int code, char *value, int)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    switch (code) {
    case PRIO_GET_MAINT79:
        if (value) *value = p->maint.c[MAINT_MAINT79];
        break;
    case PRIO_GET_LABELLER_MODE:
        if (value) *value = p->maint.c[MAINT_LABELLER_MODE];
        break;
    case PRIO_GET_OPTION_MACHINE:
        if (value) *value = p->maint.c[MAINT_OPTION_95];
        break;
    case PRIO_SET_STATE_CHAR:
        if (value) p->stateChar = *value;
        break;
    case PRIO_CLEAR_HEAD_ERROR:
        p->testPrintAllowed = 1;
        break;
    case PRIO_SET_300DPI:
        // Any character but '0' turns it on, so '1' and 'Y' both set dpi300 to 1.
        if (value) p->dpi300 = *value != '0';
        break;
    case PRIO_SET_ENABLE:
        if (value) p->enable = *value != '0';
        break;
    default:
        break;
    }
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// With dpi300 off the result is the 200 dpi type whatever linerLess says; otherwise linerLess
// picks the liner-less type or the 300 dpi type. An unknown labeller gives 0.
PRVTR_API WORD WINAPI QvPrGetPrintType(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    if (!p->dpi300) return PRT_TYPE_LM510_200;
    return p->linerLess ? PRT_TYPE_LM510LL : PRT_TYPE_LM510_300;
} catch (...) {
    return ExportFailed<WORD>(0);
}

// Every labeller record gets the same window and message, because PrvtrLinkDown posts its notice
// to labeller 0's window.
PRVTR_API int WINAPI QvPrSetMainWnd(HWND window, UINT message)
try {
    for (PrvtrSt &p : g_Prvtr) {
        p.engineWnd = window;
        p.engineMsg = message;
    }
    // When the driver is already offline, the notice is posted again now that a window exists to
    // receive it.
    if (g_PrvtrOffline) PrvtrLinkDown();
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrGetPrintError(int labeller, int, int)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    return p ? p->lastError : PRVTR_ERR_FAILED;
} catch (...) {
    return ExportFailed(PRVTR_ERR_FAILED);
}

// Always returns 0. Kind 1 stores text as the fallback format path, cut to 259 characters. Kind 12
// clears the path and sends 0027 with '0', without checking the result.
PRVTR_API int WINAPI QvPrPrintNotify(int labeller, int kind, const char *text)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    if (kind == 1) {
        snprintf(p->formatPath, sizeof p->formatPath, "%s", text ? text : "");
    } else if (kind == 12) {
        p->formatPath[0] = '\0';
        const char start = '0';
        // PrvtrTransact expects the caller to hold this lock, which keeps the request and its
        // reply from interleaving with another thread's on the command link.
        EnterCriticalSection(&g_LabellerChannelLock[p->index]);
        PrvtrTransact(p, "0027", &start, 1);
        LeaveCriticalSection(&g_LabellerChannelLock[p->index]);
    }
    return 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrCondDlgCB(int, UINT message, int, int, int)
try {
    // 0 for the three listed dialog messages and 1 for all others; the exception path also gives
    // 1.
    return message == CONDDLG_DESTROY || message == CONDDLG_INITDIALOG || message == CONDDLG_COMMAND ? 0 : 1;
} catch (...) {
    return ExportFailed(1);
}

// Entries the labeller needs nothing for.
PRVTR_API int WINAPI QvPrIsPrintFinished(int, int, int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrPrinterSetup(int, int, int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrWaitPrintFinished(int, int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrClosePrinter(int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrIsPrintReady(int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrStartPrint(int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrWaitFeedFinished(int, int, int, int, int, int, int, int, int, int)
try {
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// ---- print parameters ----

PRVTR_API void WINAPI QvPrParaToPrPara2(PrParaSt *para, PrPara2St *para2, int sizeOnly)
try {
    // sizeOnly copies just the size, pre-print height, side and flag fields of the header and
    // leaves the rest of para2 alone; with a null header nothing changes.
    if (!para || !para2) return;
    FmtHeaderSt *to = reinterpret_cast<FmtHeaderSt *>(para2->bHeader);
    const FmtHeaderSt *from = para->pHeader;
    if (sizeOnly) {
        if (!from) return;
        to->wLabelWidth = from->wLabelWidth;
        to->wLabelLength = from->wLabelLength;
        to->sPrePrintHeight = from->sPrePrintHeight;
        to->wSide84 = from->wSide84;
        to->wPrintFlags = from->wPrintFlags;
        return;
    }
    // In a full copy, a null header, dataA or dataB pointer keeps para2's earlier value, while the
    // extra word and the offsets always overwrite it.
    if (from) memcpy(para2->bHeader, from, sizeof para2->bHeader);
    if (para->pDataA) para2->dataA = *para->pDataA;
    if (para->pDataB) para2->dataB = *para->pDataB;
    para2->dwExtra = para->dwExtra;
    para2->lOffsetX = para->lOffsetX;
    para2->lOffsetY = para->lOffsetY;
} catch (...) {
    ExportFailed();
}

// para's pointers are set into para2 itself, so they stay valid only as long as para2 does and
// they show any later change to it.
PRVTR_API void WINAPI QvPrPara2ToPrPara(PrParaSt *para, PrPara2St *para2)
try {
    if (!para || !para2) return;
    para->pHeader = reinterpret_cast<FmtHeaderSt *>(para2->bHeader);
    para->pDataA = &para2->dataA;
    para->pDataB = &para2->dataB;
    para->dwExtra = para2->dwExtra;
    para->lOffsetX = para2->lOffsetX;
    para->lOffsetY = para2->lOffsetY;
} catch (...) {
    ExportFailed();
}

PRVTR_API int WINAPI QvPrSetPrtPara(int labeller, PrParaSt *para, int sizeOnly)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    QvPrParaToPrPara2(para, &p->para, sizeOnly);
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// ---- queries ----

PRVTR_API char WINAPI QvPrGetLineLessPrePrint(int labeller)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    return p ? p->llSpec2.c[LLSPEC2_PREPRINT] : 0;
} catch (...) {
    return ExportFailed<char>(0);
}

PRVTR_API int WINAPI QvIsLinerLessMode(void)
try {
    for (const PrvtrSt &p : g_Prvtr)
        if (p.connected && p.linerLess) return 1;
    return 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSetSocketStauts(int state)
try {
    // A nonzero state sets offline and zero clears it; no notice is posted. While offline, sends
    // and receives return TRUE without touching a socket.
    InterlockedExchange(&g_PrvtrOffline, state ? 1 : 0);
    return 1;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI PRVTR_GetMacBySocket(SOCKET s, int which)
try {
    // 0 counts as no socket, like INVALID_SOCKET, so unused records never match. A nonzero which
    // searches command sockets and zero searches status sockets.
    if (s == INVALID_SOCKET || s == 0) return -1;
    for (const PrvtrSt &p : g_Prvtr)
        if ((which ? p.cmd.sock : p.status.sock) == s) return p.index;
    return -1;
} catch (...) {
    return ExportFailed(-1);
}
