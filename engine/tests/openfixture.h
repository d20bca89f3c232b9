// Labellers that open formats on the stand-in driver: the engine attached
// with a notify window and every labeller record open; afterwards the
// formats, the open database, input items, history names and the front
// end's switches the tests change are all put back.
#pragma once
#include "host.h"
#include "callup.h"
#include "driver.h"
#include "engine.h"
#include "frontdata.h"
#include "history.h"
#include "inputs.h"
#include "macrec.h"
#include "opendb.h"
#include "openfmt.h"
#include "qvusb_hooks.h"
#include "tqlib.h"

class LabellersOpening : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        for (int n = 0; n < ENGINE_LABELLERS; n++)
            g_MacRecords[n].IsOpen = 1;
        fake.ClearCalls();
        notify.reached.clear();
        ResetSwitches();
    }
    void TearDown() override
    {
        CloseEngineDbFnV();
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            CloseLabellerFmtFnV(n);
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
        }
        UnbindPrinterDriverFnBL(&g_Driver);
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        g_Engine = EngineStateInitial();
        FmtListCount = 0;
        CallPrintTarget = 0;
        ClearInputItemsFnV();
        HistoryDefPath[0] = HistoryFilePath[0] = FmtListDbsPath[0] = '\0';
        WritePrivateProfileStringA("Lm-510 Setting", "DEFFMTNAME", nullptr, ZOLGetIniFileName());
        WritePrivateProfileStringA("System Data", "AskWhenFmtChange", nullptr, ZOLGetIniFileName());
        ResetSwitches();
        fake.Reset();
        QvUsbHookReset();
    }
    // No scanner checks, no call codes, the call-code column the second.
    static void ResetSwitches()
    {
        VB_SetBarCodeCheckFnV(1, 1, 1);
        VB_SetConnectScale(1);
        VB_SetRowNo(2);
    }

    FakeDriver fake;
    FrontWindow notify;
};
