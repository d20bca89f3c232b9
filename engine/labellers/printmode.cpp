// Print-mode entry and exit, and the run-wide switches.
#include "engine.h"
#include "printmode.h"
#include <string.h>
#include "batch.h"
#include "counters.h"
#include "driver.h"
#include "frontdata.h"
#include "funcitem.h"
#include "history.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "printroad.h"
#include "qvdrw/codes2d.h"
#include "qvdrw/fontcat.h"
#include "qvusb.h"
#include "tqlib.h"

// The controller's public settings record: the engine only needs to know
// that it can be read.
#define CONTROLLER_PUBLIC_SIZE 31
// Device fonts of the labellers' printer family.
#define DEVICE_FONT_FAMILIES 3

static int ReadModeCharFnI(const char *key, const char *fallback, char *text, DWORD size)
{
    GetPrivateProfileStringA(PRINT_COND_SECTION, key, fallback, text, size, ZOLGetIniFileName());
    return (unsigned char)text[0];
}

QVPRTDLL_API int WINAPI VB_EnterPrintMode(void)
try {
    EngineFrame frame;
    if (!g_Engine.ControllerOffline) {
        char publicRecord[CONTROLLER_PUBLIC_SIZE];
        if (!QvVTSubGetSetting("Public", publicRecord, sizeof publicRecord))
            return 0;
    }
    ReadMachineNamesFnV();
    char machine[100];
    if (ReadModeCharFnI("Machine", "", machine, sizeof machine) == '1')
        g_Engine.MachineMode = TRUE;
    WritePrivateProfileStringA(PRINT_COND_SECTION, "DisableButton", "0", ZOLGetIniFileName());
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        char key[16], text[1024];
        wsprintfA(key, "Labeller%d", n);
        int c = ReadModeCharFnI(key, "1", text, sizeof text);
        g_Engine.LabellerMode[n] = c == '0' ? 0 : c == '2' ? 2 : 1;
    }
    // The counts go and the history definition is read again: the labels
    // counted since the last row get theirs first, with the items they
    // were printed with.
    WriteHistoryRowFnV(0);
    InitInputItemsFnV();
    LoadHistoryDefFnV();
    InitMacNumbersFnV();
    ResetPrintCountFnV();
    ClearCounterSnapshotsFnV();
    LoadQRMakerDLL();
    GetTQFontFamiliesFnV(DEVICE_FONT_FAMILIES);
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        g_MacRecords[n].SetMacDisabledFnV(g_Engine.SpecialMode && n != 0 ? 1 : 0);
    if (!g_Engine.ControllerOffline) {
        QvVTSubEnableCV(1);
        QvVTSubEnablePakSensor(1);
    }
    g_Engine.InPrintMode = TRUE;
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

// The batch open at the end of a run is closed with it, its progress saved
// when it was printing.
static void CloseRunBatchFnV()
{
    if (IsBatchOpenFnBL())
        VB_CloseBthFile();
}

QVPRTDLL_API int WINAPI VB_ExitPrintMode(void)
try {
    EngineFrame frame;
    if (!g_Engine.ControllerOffline) {
        QvVTSubEnablePakSensor(0);
        QvVTSubEnableCV(0);
        QvVTSubEnableExtDevice(0);
    }
    CloseRunBatchFnV();
    // A job under way ends with the run: its row is made now, from its
    // labels and items, before the next run resets the counts and the
    // column map. Its labels still on their way go into a row of their own
    // once they are reported.
    WriteHistoryRowFnV(0);
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacOpenFnBL(n))
            continue;
        g_MacRecords[n].CloseFormatFileFnI();
        // Only the labeller's own conditions go out: the sizes it keeps.
        FmtHeaderSt header = {};
        PrPrintDataSt dataA = {}, dataB = {};
        PrParaSt para = {};
        para.pHeader = &header;
        para.pDataA = &dataA;
        para.pDataB = &dataB;
        LoadLabellerCondFnV(n, &para);
        QvPrSetPrtPara(n, &para, 1);
        DrvSendClearDataCommandFnI(n);
    }
    ClearInputItemsFnV();
    UnLoadQRMakerDLL();
    g_Engine.InPrintMode = FALSE;
    // Rows the history file still refuses are not lost without a word.
    TellWaitingHistoryRowsFnV();
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

// The labellers a test-print command acts on: the one of [Print Condition]
// PrintErrMac when TestPrint is set (none when it is outside 0 to 3), else
// every open one. Returns the labeller bits.
static unsigned TestPrintLabellersFnU()
{
    const char *ini = ZOLGetIniFileName();
    if (GetPrivateProfileIntA(PRINT_COND_SECTION, "TestPrint", 0, ini) != 0) {
        int n = (int)GetPrivateProfileIntA(PRINT_COND_SECTION, "PrintErrMac", 9, ini);
        return n >= 0 && n < ENGINE_LABELLERS ? 1u << n : 0;
    }
    unsigned bits = 0;
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacOpenFnBL(n))
            bits |= 1u << n;
    return bits;
}

QVPRTDLL_API int WINAPI VB_SetPrintMode(int start, int clear, int stop)
try {
    unsigned bits = TestPrintLabellersFnU();
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!(bits & (1u << n)))
            continue;
        if (start) {
            g_Engine.LabelStartOff = FALSE;
            if (clear)
                DrvSendClearDataCommandFnI(n);
            DrvSendLabelStartCommandFnI(n, start);
        } else {
            g_Engine.LabelStartOff = TRUE;
            if (stop)
                DrvSendStopPrintCommandFnI(n);
            if (clear)
                DrvSendClearDataCommandFnI(n);
            else
                DrvSendLabelStartCommandFnI(n, 0);
        }
    }
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetPrintModeEx(int clear, int stop)
try {
    unsigned bits = TestPrintLabellersFnU();
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!(bits & (1u << n)))
            continue;
        if (stop)
            DrvSendStopPrintCommandFnI(n);
        if (clear)
            DrvSendClearDataCommandFnI(n);
    }
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetUSBMode(int on)
try {
    QvVTSubEnablePakSensor(on);
    return 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetSpecialModeFnV(int value)
try {
    g_Engine.SpecialMode = value;
    return value;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetMachineWorkFlag(int value)
try {
    g_Engine.MachineWorkFlag = value;
    return value;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

QVPRTDLL_API int WINAPI VB_SetNonStopPrintFnV(int value)
try {
    g_Engine.NonStopOn = value;
    return value;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}

// The third cassette mode follows the first argument's value 3; the last
// labeller's mode is never set here.
QVPRTDLL_API int WINAPI VB_SetCassetteFnV(int m0, int m1, int m2, int m3)
try {
    (void)m2;
    g_Engine.CassetteMode[0] = m0 == 1;
    g_Engine.CassetteMode[1] = m1 == 1;
    g_Engine.CassetteMode[2] = m0 == 3;
    return m3 == 1;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
