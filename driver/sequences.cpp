// The entry points that drive a labeller through several requests: one
// label's print, test prints, the call-code print, the paste setting from
// the stored offset, the thermal head check with its texts, the RFID
// consumable check and the scanner triggers; and three small helpers of
// the host (a program run hidden, a sound, a window by class).
#include "prvtr.h"
#include <mmsystem.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "driverres.h"
#include "tqlib.h"

#define PRVTR_API extern "C"

// Offsets in the maintenance record: settings fills 29 from field 13 of the labeller key and 86
// from the option switches.
#define MAINT_M29 29
#define MAINT_M86 86

// The wait after each scanner trigger, taken outside the lock.
#define PRVTR_SCANNER_PAUSE_MS 250

// ---- the print request's arguments, by sequence ----

// Sources of the type and characters besides literal values.
#define PA_M80_TYPE   -1    // type 2 when m80 is '0', else 0
// Sources are letters, so they never clash with the literal '0', '1' and '2' of the table, and -1
// never clashes with the types 0 to 2.
#define PA_M29        'm'
#define PA_M86        'n'
#define PA_M86_OFFSET 'o'   // '1' when both offsets of the parameters are 0, else m86

// One row holds the values passed in this order to PrvtrRequestPrint; c and d are either a literal
// character or a source that PrintChar resolves.
struct PrintArgsSt {
    int  type;
    BOOL a;
    char c;
    char d;
    BOOL b;
};

// Indexed by PrintRowEn, so the rows must keep the enum's order. PRINT_ONE with both offsets 0
// sends d '1'; with an X offset of 5 it sends the record's byte 86.
static const PrintArgsSt kPrintArgs[PRINT_ROWS] = {
    /* PRINT_ONE_CONTINUOUS */ {1, TRUE, '0', PA_M86_OFFSET, FALSE},
    /* PRINT_ONE            */ {1, TRUE, PA_M29, PA_M86_OFFSET, TRUE},
    /* PRINT_TEST0_FIRST    */ {1, FALSE, PA_M29, PA_M86, FALSE},
    /* PRINT_TEST0_SECOND   */ {0, TRUE, '0', PA_M86, TRUE},
    /* PRINT_TEST99_FIRST   */ {1, FALSE, PA_M29, '1', FALSE},
    /* PRINT_TEST99_SECOND  */ {0, TRUE, '0', '1', TRUE},
    /* PRINT_TEST_BITMAP    */ {1, FALSE, PA_M29, PA_M86, FALSE},
    /* PRINT_AFTER_BITMAP   */ {0, TRUE, '0', PA_M86, FALSE},
    /* PRINT_CALL_PASTE     */ {2, FALSE, PA_M29, '1', FALSE},
    /* PRINT_CALL_CODE      */ {0, TRUE, PA_M29, PA_M86, TRUE},
    /* PRINT_PREPRINT_FIRST */ {PA_M80_TYPE, FALSE, PA_M29, '1', FALSE},
    /* PRINT_PREPRINT_SECOND*/ {0, TRUE, PA_M29, PA_M86, TRUE},
    /* PRINT_AFTER_CASSETTE */ {0, TRUE, PA_M29, '1', TRUE},
    /* PRINT_SCANNER        */ {0, TRUE, '1', '2', TRUE},
};

static char PrintChar(const PrvtrSt *p, char source, const PrParaSt *para)
{
    switch (source) {
    case PA_M29:
        return p->maint.c[MAINT_M29];
    case PA_M86:
        return p->maint.c[MAINT_M86];
    case PA_M86_OFFSET:
        // A null para counts as non-zero offsets and gives byte 86.
        return para && para->lOffsetX == 0 && para->lOffsetY == 0 ? '1' : p->maint.c[MAINT_M86];
    default:
        return source;
    }
}

BOOL PrvtrPrintRow(PrvtrSt *p, PrintRowEn row, const PrParaSt *para)
{
    const PrintArgsSt &r = kPrintArgs[row];
    // Only PRINT_PREPRINT_FIRST takes this path: byte MAINT_LABELLER_MODE '0' gives type 2, and
    // any other character gives type 0.
    const int type = r.type == PA_M80_TYPE ? (p->maint.c[MAINT_LABELLER_MODE] == '0' ? 2 : 0) : r.type;
    return PrvtrRequestPrint(p, type, r.a, PrintChar(p, r.c, para), PrintChar(p, r.d, para), r.b);
}

// ---- helpers ----

BOOL PrvtrLabelStart(PrvtrSt *p, BOOL on)
{
    const char c = on ? '1' : '0';
    // Sends '0' or '1' in request 0027; the test and call-code sequences send FALSE before their
    // prints and TRUE after them.
    return PrvtrTransact(p, "0027", &c, 1);
}

// The labeller's last error follows its command link's after a failure.
static WORD PrintResult(PrvtrSt *p, BOOL ok)
{
    if (ok) return PRRES_OK;
    // Only a failure copies the command link's error, so a success keeps the labeller's last one.
    p->lastError = p->cmd.lastError;
    return PRRES_FAILED;
}

// An offset as the paste request's sign and magnitude.
static void SignAndValue(long v, int32_t *sign, int32_t *value)
{
    *sign = v < 0 ? PASTE_SIGN_MINUS : PASTE_SIGN_PLUS;
    *value = v < 0 ? -v : v;
}

extern "C" int WINAPI QvPrPasteSetting(int labeller, PasteSettingSt *s);
extern "C" int WINAPI QvPrHeadCheck(int labeller, HeadCheckSt *request);
extern "C" int WINAPI QvPrGetRFIDData(int labeller, RfidDataSt *out);

// ---- prints ----

PRVTR_API WORD WINAPI QvPrPrintOneLabel(int labeller, int, int, PrParaSt *para)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !para) return PRRES_FAILED;
    PrvtrChannelLock lock(p);
    return PrintResult(p, PrvtrPrintRow(p, para->bContinuous ? PRINT_ONE_CONTINUOUS : PRINT_ONE, para));
} catch (...) {
    return ExportFailed<WORD>(PRRES_FAILED);
}

PRVTR_API WORD WINAPI QvPrPrintTestLabel(int labeller, int mode, HBITMAP bitmap, PrParaSt *para)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return PRRES_FAILED;
    // A refusal comes before the lock and leaves lastError untouched.
    if (!p->testPrintAllowed) return PRRES_TEST_REFUSED;
    PrvtrChannelLock lock(p);
    // Modes 0 and 99 print two rows between label start off and on, with a pause between the rows;
    // 99 sends '1' for d where 0 sends byte 86.
    if (mode == 0 || mode == 99) {
        const BOOL zero = mode == 0;
        BOOL ok = PrvtrLabelStart(p, FALSE) && PrvtrPrintRow(p, zero ? PRINT_TEST0_FIRST : PRINT_TEST99_FIRST, para);
        if (ok) {
            Sleep(PRVTR_PRINT_PAUSE_MS);
            ok = PrvtrPrintRow(p, zero ? PRINT_TEST0_SECOND : PRINT_TEST99_SECOND, para) && PrvtrLabelStart(p, TRUE);
        }
        return PrintResult(p, ok);
    }
    // Any other mode is a bitmap test print and needs parameters with a header, and a bitmap.
    if (!para || !para->pHeader || !bitmap) return PrintResult(p, FALSE);
    if (!PrvtrRequestPrintPara(p, para)) return PrintResult(p, FALSE);
    // The bitmap goes out at the density and with the header of the given
    // parameters; the labeller's own come back whatever happened.
    const uint8_t dpi300 = p->dpi300;
    FmtHeaderSt stored;
    memcpy(&stored, PrvtrHeader(p), sizeof stored);
    // Every print type except PRT_TYPE_LM510_200 sets dpi300.
    p->dpi300 = para->pHeader->wPrtType != PRT_TYPE_LM510_200;
    memcpy(PrvtrHeader(p), para->pHeader, sizeof stored);
    const BOOL sent = PrvtrSendBitmap(p, bitmap, nullptr);
    p->dpi300 = dpi300;
    memcpy(PrvtrHeader(p), &stored, sizeof stored);
    return PrintResult(p, sent && PrvtrPrintRow(p, PRINT_TEST_BITMAP, para));
} catch (...) {
    return ExportFailed<WORD>(PRRES_FAILED);
}

PRVTR_API int WINAPI QvPrCallCode(int labeller, PrParaSt *para, HBITMAP bitmap, int)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !para || !bitmap) return 0;
    PrvtrChannelLock lock(p);
    if (!PrvtrLabelStart(p, FALSE)) return 0;
    QvPrParaToPrPara2(para, &p->para, 0);
    if (!PrvtrRequestPrintPara(p, para)) return 0;

    // The stored print and stop offsets of the current format, 0 when none.
    long print = 0, stop = 0;
    char name[MAX_PATH] = "";
    if (p->formatPath[0]) GetPureFileNameFnV(p->formatPath, name);
    // With no format path or no name, both offsets stay 0.
    if (name[0]) PrintPosRecordIO(name, p->index, &print, &stop, POSFILE_READ);
    PasteSettingSt s = {};
    // The stop offset goes into the first pair and the print offset into the second: a stop of -12
    // gives lSign1 PASTE_SIGN_MINUS and lValue1 12.
    SignAndValue(stop, &s.lSign1, &s.lValue1);
    SignAndValue(print, &s.lSign2, &s.lValue2);
    s.lSign3 = PASTE_SIGN_UNUSED;
    s.lConveySpeed = PrvtrConveySpeed();
    if (!QvPrPasteSetting(labeller, &s)) return 0;

    if (!PrvtrSendBitmap(p, bitmap, nullptr)) return 0;
    // With state character '1', a paste row goes first, with a pause before the call-code row.
    if (p->stateChar == '1') {
        if (!PrvtrPrintRow(p, PRINT_CALL_PASTE, para)) return 0;
        Sleep(PRVTR_PRINT_PAUSE_MS);
    }
    // Returns 1 only when the call-code row and releasing label start both succeed.
    return PrvtrPrintRow(p, PRINT_CALL_CODE, para) && PrvtrLabelStart(p, TRUE) ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI QvPrSendPasteSetting(int labeller, const char *format, const char *database,
                                          const char *product, int, int useStored)
try {
    if (labeller < 0 || labeller >= PR_LABELLERS) return 0;
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return 0;
    long paste = 0, second = 0;
    // A null format leaves the offsets 0. Only with useStored does the paste offset fill the third
    // pair; without it every pair is marked unused and the convey speed is the request's only
    // value.
    if (format) PastePosRecordIO(format, database, product, p->index, &paste, &second, POSFILE_READ);
    PasteSettingSt s = {};
    s.lSign1 = s.lSign2 = s.lSign3 = PASTE_SIGN_UNUSED;
    if (useStored) SignAndValue(paste, &s.lSign3, &s.lValue3);
    s.lConveySpeed = PrvtrConveySpeed();
    return QvPrPasteSetting(labeller, &s);
} catch (...) {
    return ExportFailed(0);
}

// ---- scanners ----

static volatile LONG g_ScannerFlags[PR_LABELLERS];

PRVTR_API void WINAPI SetMacnoForScanner(const char *flags)
try {
    // One character per labeller, '1' arming it; a null string disarms all, and a non-null one
    // must hold PR_LABELLERS characters.
    for (int i = 0; i < PR_LABELLERS; i++) g_ScannerFlags[i] = flags && flags[i] == '1';
} catch (...) {
    ExportFailed();
}

#define SCANNER_ALL 99

PRVTR_API void WINAPI CheckScannerConnect(int labeller)
try {
    for (int i = 0; i < PR_LABELLERS; i++) {
        // 99 triggers every armed labeller; any other number triggers only that labeller, and only
        // if armed.
        if ((labeller != SCANNER_ALL && labeller != i) || !g_ScannerFlags[i]) continue;
        PrvtrSt *p = &g_Prvtr[i];
        {
            // The lock covers just the request, so the pause below does not hold the channel; the
            // row's result is ignored.
            PrvtrChannelLock lock(p);
            PrvtrPrintRow(p, PRINT_SCANNER, nullptr);
        }
        Sleep(PRVTR_SCANNER_PAUSE_MS);
    }
    // All flags clear after one round, unmatched ones too, so each SetMacnoForScanner arms a
    // single call.
    for (int i = 0; i < PR_LABELLERS; i++) g_ScannerFlags[i] = 0;
} catch (...) {
    ExportFailed();
}

// ---- head check ----

PRVTR_API int WINAPI QvPrThermalHeadCheck(int labeller, HeadCheckSt *request, HeadCheckResultSt *result1,
                                          HeadCheckResultSt *result2)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p || !request || !result1 || !result2) return 0;
    PrvtrFillHeadCheck(request);
    request->bCleared = 0;
    const BOOL checked = QvPrHeadCheck(labeller, request);
    if (g_PrvtrOffline) {
        // Offline (before the check or by it) nothing was checked: a
        // failure with the link's text, as a feed's.
        result1->bLabeller = result2->bLabeller = p->index;
        PrvtrLabellerMessage(p, result1->szText, sizeof result1->szText, IDS_PRV_LINK_DOWN);
        PrvtrLabellerMessage(p, result2->szText, sizeof result2->szText, IDS_PRV_LINK_DOWN);
        // Falls back to PRVTR_ERR_CLOSED when the link recorded no error.
        p->lastError = p->cmd.lastError ? p->cmd.lastError : PRVTR_ERR_CLOSED;
        return 0;
    }
    if (!checked) return 0;
    result1->bLabeller = result2->bLabeller = p->index;
    // The labeller number is 1-based and is the last value of each text.
    const long n = p->index + 1;
    // '1' is a fault with its 4-digit value and '9' is another fault; anything else is OK, written
    // to result1 only, so result2 keeps what it had.
    if (request->cResult == '1') {
        const long args[2] = {PrvtrNumber(request->cResultValue, 4), n};
        PrvtrMessage(result1->szText, sizeof result1->szText, IDS_PRV_HEAD_FAULT, 2, args);
        PrvtrMessage(result2->szText, sizeof result2->szText, IDS_PRV_HEAD_FAULT_2, 2, args);
    } else if (request->cResult == '9') {
        PrvtrLabellerMessage(p, result1->szText, sizeof result1->szText, IDS_PRV_HEAD_OTHER_FAULT);
        PrvtrLabellerMessage(p, result2->szText, sizeof result2->szText, IDS_PRV_HEAD_OTHER_FAULT);
    } else {
        PrvtrLabellerMessage(p, result1->szText, sizeof result1->szText, IDS_PRV_HEAD_OK);
    }
    return 1;
} catch (...) {
    return ExportFailed(0);
}

// ---- RFID consumables ----

// The maker's own consumables carry this text in characters 2 to 27 of
// their tag.
static const char kConsumableMaker[] = "QV-LABEL GENUINE SUPPLY 01";
// 27 counts the NUL; the comparison below uses only the 26 characters.
static_assert(sizeof kConsumableMaker == 27, "the maker text is 26 characters");

// Labellers whose stored version reads below 2.1 are not asked; the other three values are byte
// offsets in cData.
#define RFID_FIRST_VERSION 2.1
#define RFID_MAKER_AT      2
#define RFID_REMAIN_AT     44
#define RFID_FULL_AT       67

PRVTR_API int WINAPI QvPrCheckManuFactory(int labeller, int mode)
try {
    PrvtrSt *p = PrvtrOf(labeller);
    if (!p) return -1;
    char key[32], version[9];
    snprintf(key, sizeof key, "Version%d", p->index);
    // The section name differs from SEC_PRINT_CONDITION only in case, which profile lookups
    // ignore. A missing key gives an empty version, atof gives 0, and the result is -1.
    if (!PrvtrReadKey("PRINT CONDITION", key, version, sizeof version)) version[0] = '\0';
    if (atof(version) < RFID_FIRST_VERSION) return -1;
    RfidDataSt rfid;
    memset(&rfid, 0, sizeof rfid);
    if (!QvPrGetRFIDData(labeller, &rfid)) return -1;
    const char *d = rfid.cData;
    // Tag data '0' means no reader link; the warning event is raised only in mode 0 with the
    // reader check switched on.
    if (d[0] == '0') {
        PrvtrLog("RFIDConnectStatus=0, ModeUB=%d, RFIDReaderErrorWarnUB=%d\r\n", mode, p->rfidReaderCheck);
        if (mode == 0 && p->rfidReaderCheck) {
            PrEventSt ev;
            char text[sizeof ev.szText];
            PrvtrLabellerMessage(p, text, sizeof text, IDS_PRV_RFID_NOT_CONNECTED);
            PrvtrEventRecord(&ev, p->index, text);
            PrvtrSendEvent(p, PRTEV_WARNING, (LPARAM)&ev);
        }
        return -1;
    }
    const BOOL maker = memcmp(d + RFID_MAKER_AT, kConsumableMaker, sizeof kConsumableMaker - 1) == 0;
    if (mode != 0) {
        if (d[0] != '1' || !maker) return -1;
        const long full = PrvtrNumber(d + RFID_FULL_AT, 3);
        if (full == 0) return -1;
        // Percent remaining: remain 045 of full 150 gives 30. A zero full count returns -1 instead
        // of dividing.
        return (int)(PrvtrNumber(d + RFID_REMAIN_AT, 3) * 100 / full);
    }
    // Mode 0 answers 0 only for a connected tag that is not the maker's, with the tag check on;
    // every other case is -1.
    return d[0] == '1' && p->rfidTagCheck && !maker ? 0 : -1;
} catch (...) {
    return ExportFailed(-1);
}

// ---- helpers of the host ----

PRVTR_API int WINAPI QvPrPing(const char *program, const char *commandLine)
try {
    if (!program) return 0;
    char line[2048];
    // The program is quoted as the first argument, and a line over 2047 characters is cut. The
    // buffer is writable, as CreateProcessA requires.
    snprintf(line, sizeof line, "\"%s\" %s", program, commandLine ? commandLine : "");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    // Waits with no timeout. Exit code 0 gives 1, and a failed GetExitCodeProcess leaves code 1,
    // which gives 0.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0 ? 1 : 0;
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API int WINAPI MessageBeepEx(int kind)
try {
    // Kind 1 plays one file and any other kind plays the other; SND_SYNC returns only after
    // playback.
    return PlaySoundA(kind == 1 ? "c:\\FnClick.wav" : "c:\\ringout.wav", nullptr, SND_FILENAME | SND_SYNC);
} catch (...) {
    return ExportFailed(0);
}

PRVTR_API HWND WINAPI FindWindowExFn(const char *className)
try {
    return FindWindowA(className, nullptr);
} catch (...) {
    return ExportFailed<HWND>(nullptr);
}
