// VB_SendMessage: the front end's multi-purpose command.
#include "engine.h"
#include "driver.h"
#include "engineres.h"
#include "macrec.h"
#include "tqlib.h"

// Command 7 copies a whole format path into the front end's buffer.
static_assert(MAC_PATH_SIZE == VB_FORMAT_PATH_SIZE, "a format path fills the buffer of command 7");

QVPRTDLL_API int WINAPI VB_SendMessage(int command, int a, LPARAM b)
try {
    EngineFrame frame;
    switch (command) {
    case VBCMD_PRINT:
        SendMessageA(g_Engine.NotifyWindow, WM_EX_PRINT, (WPARAM)a, b);
        return 0;
    case VBCMD_NOTICE:
        // The machine runs the line: a labeller's notice is refused.
        if (g_Engine.MachineMode && g_Engine.MachineWorkFlag)
            ErrorMessageFnV(GetFocus(), IDS_QVE_MACHINE_WORKING, nullptr);
        else
            NotifyFnV(a + VBN_SRC_STATUS, VBN_NOTICE, 0);
        return 0;
    case VBCMD_SET_OPEN:
        if (a < 0 || a >= ENGINE_LABELLERS)
            return 0;
        g_MacRecords[a].SetMacOpenFnV((uint32_t)b);
        return 1;
    case VBCMD_BIND_DRIVER:
        return BindDriverCommandFnI(a, (int)b);
    case VBCMD_SEND_SIZES:
        return SendLabelSizesCommandFnI(a);
    case VBCMD_FORMAT_PATH:
        if (!IsMacOpenFnBL(a))
            return 0;
        g_MacRecords[a].CopyMacFormatNameFnP((char *)b);
        return 1;
    default:
        return 0;
    }
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
