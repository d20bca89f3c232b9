// The controller calls: each keeps the controller's state for the callers
// that ask for it later.
#include "internal.h"
#include "exportboundary.h"

// Starts all zero and is shared with hooks.cpp, which reads the bound window and sets
// bSignalPending.
QvUsbStateSt g_QvUsb;

void ResetControllerStateFnV()
{
    // Value-initialising sets every field to zero, FALSE or null.
    g_QvUsb = QvUsbStateSt{};
}

QVUSB_API BOOL WINAPI QvVTSubBindMsg(HWND window, UINT msg)
try {
    HookRecordFnV("QvVTSubBindMsg(%lu,%u)", (unsigned long)(ULONG_PTR)window, msg);
    // Stored whatever the scripted answer is, so a test that scripts FALSE still receives notices.
    g_QvUsb.hBoundWindow = window;
    g_QvUsb.uBoundMsg = msg;
    return HookAnswerFnI("QvVTSubBindMsg", TRUE);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API int WINAPI QvVTSubGetSetting(const char *name, void *buffer, int size)
try {
    // Recorded before the argument check, so a call refused for a null name or buffer still
    // appears, with a null name shown unquoted as null.
    HookRecordFnV("QvVTSubGetSetting(%s%s%s,%d)", QVUSB_TEXT_ARG(name), size);
    if (!name || !buffer || size <= 0)
        return 0;
    int result;
    // A scripted value or scripted failure wins over QVUSB.INI; only names with no script read the
    // file.
    if (HookSettingFnB(name, buffer, size, &result))
        return result;
    return ReadIniSettingFnI(name, buffer, size);
} catch (...) {
    return ExportFailed<int>(0);
}

// A switch of the controller: remembered, and answered as done.
static BOOL SwitchFnBL(const char *function, BOOL *state, int on)
{
    HookRecordFnV("%s(%d)", function, on);
    *state = on != 0;
    return HookAnswerFnI(function, TRUE);
}

QVUSB_API BOOL WINAPI QvVTSubEnableCV(int on)
try {
    return SwitchFnBL("QvVTSubEnableCV", &g_QvUsb.bConveyor, on);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVTSubEnablePakSensor(int on)
try {
    return SwitchFnBL("QvVTSubEnablePakSensor", &g_QvUsb.bPakSensor, on);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVTSubEnableExtDevice(int on)
try {
    return SwitchFnBL("QvVTSubEnableExtDevice", &g_QvUsb.bExtDevice, on);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVTIsPakSensorEnabled(void)
try {
    HookRecordFnV("QvVTIsPakSensorEnabled()");
    // The default answer is the state kept by QvVTSubEnablePakSensor; a scripted answer replaces
    // it without changing that state.
    return HookAnswerFnI("QvVTIsPakSensorEnabled", g_QvUsb.bPakSensor);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVTSubSetOfflineStatus(int offline)
try {
    return SwitchFnBL("QvVTSubSetOfflineStatus", &g_QvUsb.bOffline, offline);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVTSubAlarmError(int k)
try {
    HookRecordFnV("QvVTSubAlarmError(%d)", k);
    // With no script, only k from 1 to 7 is answered TRUE: 0 or 8 gives FALSE.
    return HookAnswerFnI("QvVTSubAlarmError", k >= 1 && k <= 7);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvVtSubSendCmd(const char *unit, const char *command, const char *value, int flag)
try {
    HookRecordFnV("QvVtSubSendCmd(%s%s%s,%s%s%s,%s%s%s,%d)", QVUSB_TEXT_ARG(unit),
                  QVUSB_TEXT_ARG(command), QVUSB_TEXT_ARG(value), flag);
    // With no script, TRUE needs both unit and command; value may be null.
    return HookAnswerFnI("QvVtSubSendCmd", unit && command);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API void WINAPI QvBusyStatusFnV(int on)
try {
    HookRecordFnV("QvBusyStatusFnV(%d)", on);
    // There is no scripted answer here; the state is read back through QvBusyStatusCheckFnBL.
    g_QvUsb.bBusy = on != 0;
} catch (...) {
    ExportFailed();
}

QVUSB_API BOOL WINAPI QvBusyStatusCheckFnBL(void)
try {
    HookRecordFnV("QvBusyStatusCheckFnBL()");
    return HookAnswerFnI("QvBusyStatusCheckFnBL", g_QvUsb.bBusy);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvCheckSignalStatusFnBL(void)
try {
    HookRecordFnV("QvCheckSignalStatusFnBL()");
    // Reports the flag set by QvSetSignalStatus or by a notice sent through QvUsbHookSendMessage;
    // reading it does not clear it.
    return HookAnswerFnI("QvCheckSignalStatusFnBL", g_QvUsb.bSignalPending);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API void WINAPI QvSetSignalStatus(int pending)
try {
    HookRecordFnV("QvSetSignalStatus(%d)", pending);
    g_QvUsb.bSignalPending = pending != 0;
} catch (...) {
    ExportFailed();
}

QVUSB_API BOOL WINAPI QvSendCallCodeFnBL(const char *code)
try {
    HookRecordFnV("QvSendCallCodeFnBL(%s%s%s)", QVUSB_TEXT_ARG(code));
    return HookAnswerFnI("QvSendCallCodeFnBL", code != nullptr);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API BOOL WINAPI QvDirectOutputSwitch(int unit, int on, int hold, int output)
try {
    HookRecordFnV("QvDirectOutputSwitch(%d,%d,%d,%d)", unit, on, hold, output);
    return HookAnswerFnI("QvDirectOutputSwitch", TRUE);
} catch (...) {
    return ExportFailed<BOOL>(FALSE);
}

QVUSB_API void *WINAPI NewQvVTMsg(int size)
try {
    HookRecordFnV("NewQvVTMsg(%d)", size);
    // A scripted FALSE acts as a failed allocation: the call is recorded, but no block is made and
    // the live count stays the same.
    if (!HookAnswerFnI("NewQvVTMsg", TRUE))
        return nullptr;
    // Sizes below QVUSB_MSG_SIZE are raised to it, and a size of zero or less gives null.
    return AllocBlockFnPV(size);
} catch (...) {
    return ExportFailed<void *>(nullptr);
}

QVUSB_API void WINAPI DelQvVTMsg(void *block)
try {
    // A null pointer releases nothing and is not counted as stray.
    if (!block) {
        HookRecordFnV("DelQvVTMsg(null)");
        return;
    }
    // A pointer that is not live, because it was already released or never handed out, is left
    // alone but recorded and counted as stray.
    if (ReleaseBlockFnB(block)) {
        HookRecordFnV("DelQvVTMsg(block)");
    } else {
        HookRecordFnV("DelQvVTMsg(stray)");
        HookStrayReleaseFnV();
    }
} catch (...) {
    ExportFailed();
}
