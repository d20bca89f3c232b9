// The controller calls: each keeps the controller's state for the callers
// that ask for it later.
#include "internal.h"

QvUsbStateSt g_QvUsb;

void ResetControllerStateFnV()
{
    g_QvUsb = QvUsbStateSt{};
}

QVUSB_API BOOL WINAPI QvVTSubBindMsg(HWND window, UINT msg)
{
    HookRecordFnV("QvVTSubBindMsg(%lu,%u)", (unsigned long)(ULONG_PTR)window, msg);
    g_QvUsb.hBoundWindow = window;
    g_QvUsb.uBoundMsg = msg;
    return HookAnswerFnI("QvVTSubBindMsg", TRUE);
}

QVUSB_API int WINAPI QvVTSubGetSetting(const char *name, void *buffer, int size)
{
    HookRecordFnV("QvVTSubGetSetting(%s%s%s,%d)", QVUSB_TEXT_ARG(name), size);
    if (!name || !buffer || size <= 0)
        return 0;
    int result;
    if (HookSettingFnB(name, buffer, size, &result))
        return result;
    return ReadIniSettingFnI(name, buffer, size);
}

// A switch of the controller: remembered, and answered as done.
static BOOL SwitchFnBL(const char *function, BOOL *state, int on)
{
    HookRecordFnV("%s(%d)", function, on);
    *state = on != 0;
    return HookAnswerFnI(function, TRUE);
}

QVUSB_API BOOL WINAPI QvVTSubEnableCV(int on)
{
    return SwitchFnBL("QvVTSubEnableCV", &g_QvUsb.bConveyor, on);
}

QVUSB_API BOOL WINAPI QvVTSubEnablePakSensor(int on)
{
    return SwitchFnBL("QvVTSubEnablePakSensor", &g_QvUsb.bPakSensor, on);
}

QVUSB_API BOOL WINAPI QvVTSubEnableExtDevice(int on)
{
    return SwitchFnBL("QvVTSubEnableExtDevice", &g_QvUsb.bExtDevice, on);
}

QVUSB_API BOOL WINAPI QvVTIsPakSensorEnabled(void)
{
    HookRecordFnV("QvVTIsPakSensorEnabled()");
    return HookAnswerFnI("QvVTIsPakSensorEnabled", g_QvUsb.bPakSensor);
}

QVUSB_API BOOL WINAPI QvVTSubSetOfflineStatus(int offline)
{
    return SwitchFnBL("QvVTSubSetOfflineStatus", &g_QvUsb.bOffline, offline);
}

QVUSB_API BOOL WINAPI QvVTSubAlarmError(int k)
{
    HookRecordFnV("QvVTSubAlarmError(%d)", k);
    return HookAnswerFnI("QvVTSubAlarmError", k >= 1 && k <= 7);
}

QVUSB_API BOOL WINAPI QvVtSubSendCmd(const char *unit, const char *command, const char *value, int flag)
{
    HookRecordFnV("QvVtSubSendCmd(%s%s%s,%s%s%s,%s%s%s,%d)", QVUSB_TEXT_ARG(unit),
                  QVUSB_TEXT_ARG(command), QVUSB_TEXT_ARG(value), flag);
    return HookAnswerFnI("QvVtSubSendCmd", unit && command);
}

QVUSB_API void WINAPI QvBusyStatusFnV(int on)
{
    HookRecordFnV("QvBusyStatusFnV(%d)", on);
    g_QvUsb.bBusy = on != 0;
}

QVUSB_API BOOL WINAPI QvBusyStatusCheckFnBL(void)
{
    HookRecordFnV("QvBusyStatusCheckFnBL()");
    return HookAnswerFnI("QvBusyStatusCheckFnBL", g_QvUsb.bBusy);
}

QVUSB_API BOOL WINAPI QvCheckSignalStatusFnBL(void)
{
    HookRecordFnV("QvCheckSignalStatusFnBL()");
    return HookAnswerFnI("QvCheckSignalStatusFnBL", g_QvUsb.bSignalPending);
}

QVUSB_API void WINAPI QvSetSignalStatus(int pending)
{
    HookRecordFnV("QvSetSignalStatus(%d)", pending);
    g_QvUsb.bSignalPending = pending != 0;
}

QVUSB_API BOOL WINAPI QvSendCallCodeFnBL(const char *code)
{
    HookRecordFnV("QvSendCallCodeFnBL(%s%s%s)", QVUSB_TEXT_ARG(code));
    return HookAnswerFnI("QvSendCallCodeFnBL", code != nullptr);
}

QVUSB_API BOOL WINAPI QvDirectOutputSwitch(int unit, int on, int hold, int output)
{
    HookRecordFnV("QvDirectOutputSwitch(%d,%d,%d,%d)", unit, on, hold, output);
    return HookAnswerFnI("QvDirectOutputSwitch", TRUE);
}

QVUSB_API void *WINAPI NewQvVTMsg(int size)
{
    HookRecordFnV("NewQvVTMsg(%d)", size);
    if (!HookAnswerFnI("NewQvVTMsg", TRUE))
        return nullptr;
    return AllocBlockFnPV(size);
}

QVUSB_API void WINAPI DelQvVTMsg(void *block)
{
    if (!block) {
        HookRecordFnV("DelQvVTMsg(null)");
        return;
    }
    if (ReleaseBlockFnB(block)) {
        HookRecordFnV("DelQvVTMsg(block)");
    } else {
        HookRecordFnV("DelQvVTMsg(stray)");
        HookStrayReleaseFnV();
    }
}
