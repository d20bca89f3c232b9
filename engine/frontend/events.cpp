// The labeller driver's events and the controller's notices: what each
// changes in the engine's state, which slot and notify code it writes, and
// what it calls.
#include "events.h"
#include <stdio.h>
#include <string.h>
#include <string>
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "macrec.h"
#include "printroad.h"
#include "prdriver.h"
#include "qvusb.h"
#include "tqlib.h"

namespace {

// The labeller a code byte names after taking off offset, or -1 when it
// names none of the four.
int LabellerOfCodeFnI(int code, int offset)
{
    int n = code - offset;
    return n >= 0 && n < ENGINE_LABELLERS ? n : -1;
}

// The code byte of an event record, read as a signed value.
int CodeByteFnI(const PrEventSt *event)
{
    return (int8_t)event->bCode;
}

void NotifyOfflineOnceFnV(int event)
{
    if (!g_Engine.OfflineNotifyPending)
        return;
    g_Engine.OfflineNotifyPending = FALSE;
    NotifyFnV(VBN_SRC_COUNTERS, event, 0);
}

// Events 2 and 8: one at a time; a second arriving while the first's
// handling runs a message loop is dropped.
void ClearForEventFnV(int kind, PrEventSt *event)
{
    if (g_Engine.WarningActive)
        return;
    g_Engine.WarningActive = TRUE;
    VB_ClearFlag(0, kind, event, CodeByteFnI(event));
    g_Engine.WarningActive = FALSE;
}

void LinerlessStopFnV(PrEventSt *event)
{
    int code = CodeByteFnI(event);
    if (code >= PRTEV_CODE_CASSETTE) {
        int n = LabellerOfCodeFnI(code, PRTEV_CODE_CASSETTE);
        if (n >= 0)
            g_Engine.LinerlessStop[n] = FALSE;
        return;
    }
    int n = LabellerOfCodeFnI(code, 0);
    if (n < 0)
        return;
    g_Engine.LinerlessStop[n] = TRUE;
    if (QvPrGetLineLessPrePrint(n) == '1') {
        g_Engine.AlarmCode[n] = 0;
        SetMessageSlotResFnV(VB_SLOT_MESSAGE, IDS_QVE_LINERLESS_STOP, 0);
        g_MacRecords[n].SetMacMessageFnV(MessageSlotTable[VB_SLOT_MESSAGE], 0);
    }
}

void NeedFeedFnV(const PrEventSt *event)
{
    if (g_Engine.MachineMode) {
        g_Engine.FeedRequiredAll = TRUE;
        return;
    }
    if (!event)
        return;
    // Only the three cassette labellers ask for a feed.
    int n = LabellerOfCodeFnI(CodeByteFnI(event), PRTEV_CODE_CASSETTE);
    if (n >= 0 && n <= 2 && g_Engine.CassetteMode[n])
        g_Engine.FeedRequired[n] = TRUE;
}

void FeedDoneFnV(const PrEventSt *event)
{
    int n = LabellerOfCodeFnI(CodeByteFnI(event), 0);
    if (n >= 0 && !IsMacActiveFnBL(n))
        g_MacRecords[n].SetFeedFlagFnV(0);
}

void SetWindowTextIfFnV(HWND window, const char *text)
{
    if (window)
        SetWindowTextA(window, text);
}

} // namespace

void SetSlotFromEventFnV(int slot, const PrEventSt *event)
{
    char text[sizeof event->szText + 1];
    memcpy(text, event->szText, sizeof event->szText);
    text[sizeof event->szText] = '\0';
    SetMessageSlotFnV(slot, text);
}

namespace {

// What an event's handler is given: the code, lParam as it came, the
// event's record (null when the code carries none, or it came without),
// and the code byte of that record (0 without one).
struct PrtEventCallSt {
    int code;
    LPARAM lParam;
    PrEventSt *event;
    int codeByte;
};

// A handler returns true when it answered the event itself (with *result):
// the event is then not passed on to the front end.
using PrtEventFn = bool (*)(const PrtEventCallSt &call, LRESULT *result);

// How an event's lParam comes.
enum PrtEventRecordE {
    EVENT_NUMBER,        // a number (or 0): never read as a record
    EVENT_RECORD,        // an event record; nothing happens without one
    EVENT_MAYBE_RECORD,  // an event record or 0
};

struct PrtEventSt {
    int code;
    PrtEventRecordE record;
    PrtEventFn handler;
};

bool GetBitmapFnB(const PrtEventCallSt &call, LRESULT *result)
{
    int n = (int)call.lParam;
    *result = n < 0 || n >= ENGINE_LABELLERS ? 1 : (LRESULT)g_MacRecords[n].GetPrintBitmapFnH();
    return true;
}

bool ErrorOrWarningFnB(const PrtEventCallSt &call, LRESULT *)
{
    ClearForEventFnV(call.code, call.event);
    return false;
}

bool ClearMessageFnB(const PrtEventCallSt &call, LRESULT *)
{
    int n = LabellerOfCodeFnI(call.codeByte, 0);
    if (n >= 0 && !g_Engine.LinerlessStop[n]) {
        g_Engine.AlarmCode[n] = 0;
        g_MacRecords[n].SetMacMessageFnV(nullptr, 0);
    }
    return false;
}

bool ShutdownFnB(const PrtEventCallSt &, LRESULT *)
{
    QvPrShutDown();
    ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_SHUTDOWN, nullptr);
    return false;
}

bool NoticeFnB(const PrtEventCallSt &call, LRESULT *result)
{
    if (g_Engine.LabelStartOff)
        return false;
    if (call.codeByte >= 20 && call.codeByte <= 23 && g_Engine.MachineMode && g_Engine.MachineWorkFlag) {
        ErrorMessageFnV(GetFocus(), IDS_QVE_MACHINE_WORKING, nullptr);
        *result = 0;
        return true;
    }
    SetSlotFromEventFnV(VB_SLOT_NOTICE, call.event);
    NotifyFnV(call.codeByte, VBN_NOTICE, 0);
    return false;
}

bool LabellerMessageFnB(const PrtEventCallSt &call, LRESULT *)
{
    SetSlotFromEventFnV(VB_SLOT_MESSAGE, call.event);
    int n = LabellerOfCodeFnI(call.codeByte, 0);
    if (n >= 0)
        g_MacRecords[n].SetMacMessageFnV(MessageSlotTable[VB_SLOT_MESSAGE], 0);
    return false;
}

bool Slot9TextFnB(const PrtEventCallSt &call, LRESULT *)
{
    SetSlotFromEventFnV(VB_SLOT_LIB_MESSAGE, call.event);
    SavePreCntFnV();
    NotifyFnV(VBN_SRC_COUNTERS, VBN_DRIVER_TEXT9, 0);
    return false;
}

bool Notify13FnB(const PrtEventCallSt &call, LRESULT *)
{
    NotifyFnV(call.codeByte, VBN_CASSETTE_IN, 0);
    return false;
}

bool Slot14TextFnB(const PrtEventCallSt &call, LRESULT *)
{
    SetSlotFromEventFnV(VB_SLOT_DRIVER_TEXT, call.event);
    NotifyFnV(VBN_SRC_COUNTERS, VBN_DRIVER_TEXT14, 0);
    return false;
}

bool PrintStartFnB(const PrtEventCallSt &call, LRESULT *)
{
    if (g_Engine.MachineMode)
        NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
    SetSlotFromEventFnV(VB_SLOT_PRINT_START, call.event);
    NotifyFnV(call.codeByte, VBN_PRINT_START, 1);
    return false;
}

bool LinkDownFnB(const PrtEventCallSt &, LRESULT *)
{
    g_Engine.ControllerOffline = TRUE;
    QvVTSubSetOfflineStatus(1);
    SetMessageSlotFnV(VB_SLOT_LINK_DOWN, "0000");
    NotifyOfflineOnceFnV(VBN_LINK_DOWN);
    return false;
}

bool OfflineFnB(const PrtEventCallSt &, LRESULT *)
{
    g_Engine.ControllerOffline = TRUE;
    DrvSetSocketStatusFnI(1);
    SetMessageSlotFnV(VB_SLOT_OFFLINE, "0000");
    NotifyOfflineOnceFnV(VBN_OFFLINE);
    return false;
}

bool PrintEndFnB(const PrtEventCallSt &call, LRESULT *)
{
    SetMessageSlotFnV(VB_SLOT_PRINT_END, "0000");
    Sleep(EVENT_PRINT_END_WAIT_MS);
    NotifyFnV(call.codeByte, VBN_PRINT_END, 1);
    FeedDoneFnV(call.event);
    return false;
}

bool FeedDoneFnB(const PrtEventCallSt &call, LRESULT *)
{
    FeedDoneFnV(call.event);
    return false;
}

bool AuxOffFnB(const PrtEventCallSt &, LRESULT *)
{
    SetWindowTextIfFnV(g_Engine.AuxWindow, "0");
    return false;
}

bool AuxOnFnB(const PrtEventCallSt &, LRESULT *)
{
    SetWindowTextIfFnV(g_Engine.AuxWindow, "1");
    return false;
}

bool Alarm1FnB(const PrtEventCallSt &call, LRESULT *)
{
    int n = call.event ? LabellerOfCodeFnI(call.codeByte, 0) : -1;
    if (n >= 0)
        g_Engine.AlarmCode[n] = PRTEV_ALARM_1;
    QvVTSubAlarmError(1);
    return false;
}

// Alarms 2 to 7 go to the controller as its alarms 2 to 7.
bool AlarmFnB(const PrtEventCallSt &call, LRESULT *)
{
    QvVTSubAlarmError(call.code - PRTEV_ALARM_1 + 1);
    return false;
}

bool PasteLevelFnB(const PrtEventCallSt &call, LRESULT *)
{
    // Levels 1 to 5 only: another number would make no code of five digits.
    if (call.lParam >= 1 && call.lParam <= 5)
        NotifyFnV(VBN_SRC_ENGINE, VBN_CONVEY_SPEED, (int)call.lParam - 1);
    return false;
}

bool NeedFeedFnB(const PrtEventCallSt &call, LRESULT *)
{
    NeedFeedFnV(call.event);
    return false;
}

bool FeedFirstMessageFnB(const PrtEventCallSt &, LRESULT *)
{
    SetMessageSlotResFnV(VB_SLOT_MESSAGE, IDS_QVE_FEED_FIRST, 28);
    NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
    return false;
}

bool Notify52FnB(const PrtEventCallSt &, LRESULT *)
{
    NotifyFnV(VBN_SRC_ENGINE, VBN_CASSETTE_PRINT, 0);
    return false;
}

bool Notify53FnB(const PrtEventCallSt &, LRESULT *)
{
    NotifyFnV(VBN_SRC_ENGINE, VBN_MODE_NOTICE, 0);
    return false;
}

bool LinerlessStopFnB(const PrtEventCallSt &call, LRESULT *)
{
    LinerlessStopFnV(call.event);
    return false;
}

bool Notify32FnB(const PrtEventCallSt &, LRESULT *)
{
    NotifyFnV(VBN_SRC_ENGINE, VBN_LINERLESS, 1);
    return false;
}

// The driver's events: how each one's lParam comes and what handles it.
// Codes not listed are passed on to the front end and do nothing here.
const PrtEventSt kPrtEvents[] = {
    {PRTEV_GET_BITMAP, EVENT_NUMBER, GetBitmapFnB},
    {PRTEV_ERROR, EVENT_RECORD, ErrorOrWarningFnB},
    {PRTEV_CLEAR_MESSAGE, EVENT_RECORD, ClearMessageFnB},
    {PRTEV_SHUTDOWN, EVENT_NUMBER, ShutdownFnB},
    {PRTEV_NOTICE, EVENT_RECORD, NoticeFnB},
    {PRTEV_LABELLER_MESSAGE, EVENT_RECORD, LabellerMessageFnB},
    {PRTEV_SLOT9_TEXT, EVENT_RECORD, Slot9TextFnB},
    {PRTEV_WARNING, EVENT_RECORD, ErrorOrWarningFnB},
    {PRTEV_NOTIFY13, EVENT_RECORD, Notify13FnB},
    {PRTEV_SLOT14_TEXT, EVENT_RECORD, Slot14TextFnB},
    {PRTEV_PRINT_START, EVENT_RECORD, PrintStartFnB},
    {PRTEV_LINK_DOWN, EVENT_NUMBER, LinkDownFnB},
    {PRTEV_OFFLINE, EVENT_NUMBER, OfflineFnB},
    {PRTEV_PRINT_END, EVENT_RECORD, PrintEndFnB},
    {PRTEV_FEED_DONE, EVENT_RECORD, FeedDoneFnB},
    {PRTEV_AUX_OFF, EVENT_NUMBER, AuxOffFnB},
    {PRTEV_AUX_ON, EVENT_NUMBER, AuxOnFnB},
    {PRTEV_ALARM_1, EVENT_MAYBE_RECORD, Alarm1FnB},
    {PRTEV_ALARM_2, EVENT_NUMBER, AlarmFnB},
    {PRTEV_ALARM_3, EVENT_NUMBER, AlarmFnB},
    {PRTEV_ALARM_4, EVENT_NUMBER, AlarmFnB},
    {PRTEV_ALARM_5, EVENT_NUMBER, AlarmFnB},
    {PRTEV_ALARM_6, EVENT_NUMBER, AlarmFnB},
    {PRTEV_ALARM_7, EVENT_NUMBER, AlarmFnB},
    {PRTEV_PASTE_LEVEL, EVENT_NUMBER, PasteLevelFnB},
    {PRTEV_NEED_FEED, EVENT_MAYBE_RECORD, NeedFeedFnB},
    {PRTEV_MESSAGE_60142, EVENT_NUMBER, FeedFirstMessageFnB},
    {PRTEV_NOTIFY52, EVENT_NUMBER, Notify52FnB},
    {PRTEV_NOTIFY53, EVENT_NUMBER, Notify53FnB},
    {PRTEV_LINERLESS_STOP, EVENT_RECORD, LinerlessStopFnB},
    {PRTEV_NOTIFY32, EVENT_NUMBER, Notify32FnB},
};

const PrtEventSt *FindPrtEventFnP(int code)
{
    for (const PrtEventSt &e : kPrtEvents)
        if (e.code == code)
            return &e;
    return nullptr;
}

} // namespace

LRESULT HandlePrtEventFnL(HWND window, int code, LPARAM lParam, bool *answered)
{
    (void)window;
    *answered = false;
    const PrtEventSt *entry = FindPrtEventFnP(code);
    if (!entry)
        return 0;
    auto *event = (PrEventSt *)lParam;
    if (entry->record == EVENT_RECORD && !event)
        return 0;
    if (entry->record == EVENT_NUMBER)
        event = nullptr;
    PrtEventCallSt call = {code, lParam, event, event ? CodeByteFnI(event) : 0};
    LRESULT result = 0;
    *answered = entry->handler(call, &result);
    return *answered ? result : 0;
}

LRESULT RaiseEventFnV(int code, LPARAM lParam)
{
    return NotifyWndProc(g_Engine.NotifyWindow, WM_EX_PRTEVENT, (WPARAM)code, lParam);
}

// ---- controller notices ----

namespace {

// The block's text as far as it goes: its length, cut to the block and
// at its first NUL.
std::string BlockTextFnS(const QvVTMsgSt *block)
{
    size_t len = block->dwTextLen < sizeof block->szText ? block->dwTextLen : sizeof block->szText;
    return std::string(block->szText, strnlen(block->szText, len));
}

void ControllerStatusFnV(HWND window, int status)
{
    switch (status) {
    case -4:
        if (g_Engine.MachineMode && g_Engine.FeedRequiredAll) {
            SetMessageSlotResFnV(VB_SLOT_MESSAGE, IDS_QVE_FEED_FIRST, 1);
            NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
        }
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            if (IsMacPrintableFnBL(n) && g_Engine.CassetteMode[n] && g_Engine.FeedRequired[n]) {
                SetMessageSlotResFnV(VB_SLOT_MESSAGE, IDS_QVE_FEED_FIRST, n + 1);
                NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
            }
        }
        break;
    case -3:
        if (g_Engine.MachineMode)
            NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
        RaiseEventFnV(PRTEV_ALARM_2, 0);
        WarningMessageFnV(GetFocus(), IDS_QVE_NOTHING_LEFT, nullptr);
        break;
    case -2:
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            if (IsMacPrintableFnBL(n) && g_MacRecords[n].GetMacMessageFnPCH(nullptr, 0)[0]) {
                if (g_Engine.MachineMode)
                    NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
                ShowMacMessageFnV(n);
                break;
            }
        }
        break;
    case -1:
        if (g_Engine.MachineMode)
            NotifyFnV(VBN_SRC_ENGINE, VBN_MACHINE, 1);
        RaiseEventFnV(PRTEV_ALARM_7, 0);
        SetMessageSlotResFnV(VB_SLOT_MESSAGE, IDS_QVE_NO_ROW_SELECTED, 0);
        NotifyFnV(VBN_SRC_ENGINE, VBN_MESSAGE, 0);
        break;
    default:
        // The controller's start signal: every labeller prints.
        g_Engine.InPrinting = TRUE;
        SendMessageA(window, WM_EX_PRINT, (WPARAM)-1, 0);
        break;
    }
}

void ControllerMessageFnV(HWND window, const QvVTMsgSt *block)
{
    std::string text = BlockTextFnS(block);
    std::string kind = text.substr(0, QVUSB_MSG_KIND_LEN);
    if (kind == "051002") {
        SetWindowTextIfFnV(g_Engine.CtrlStartWindow, "1");
        QvVtSubSendCmd("05", "0006", nullptr, 0);
    } else if (kind == "021002") {
        if (g_Engine.MachineMode) {
            NotifyFnV(VBN_SRC_ENGINE, VBN_CONTROLLER_START, 1);
            g_Engine.ControllerStartPending = TRUE;
        }
    } else if (kind == "011002") {
        ControllerStatusFnV(window, block->lStatus);
    } else if (kind == "991001") {
        char shown[33];
        CopyTextCutFnV(shown, sizeof shown, text.c_str());
        SetWindowTextIfFnV(g_Engine.CtrlTextWindow, shown);
    } else if (kind == "041002") {
        std::string value = text.size() > 6 ? text.substr(6, 6) : std::string();
        SetWindowTextIfFnV(g_Engine.CtrlValueWindow, value.c_str());
    } else {
        OutputDebugStringA("[QVPRTDLL]Unhandled USB notifier message.\r\n");
    }
}

// Outside print mode the relay window gets a copy it owns, unless it
// answers 0. Not the notify or auxiliary window: the copy would come back
// through NotifyWndProc and be relayed again without end; the notify
// window's own procedure gets the block all the same.
void RelayControllerMessageFnV(const QvVTMsgSt *block)
{
    HWND relay = g_Engine.CtrlRelayWindow;
    if (!relay || relay == g_Engine.NotifyWindow || relay == g_Engine.AuxWindow)
        return;
    void *copy = NewQvVTMsg(QVUSB_MSG_SIZE);
    if (!copy)
        return;
    memcpy(copy, block, QVUSB_MSG_SIZE);
    if (SendMessageA(relay, WM_QVUSB, QVUSB_NOTICE_MESSAGE, (LPARAM)copy) == 0)
        DelQvVTMsg(copy);
}

} // namespace

void HandleQvUsbFnV(HWND window, WPARAM kind, LPARAM lParam)
{
    QvSetSignalStatus(0);
    switch (kind) {
    case QVUSB_NOTICE_MESSAGE: {
        auto *block = (const QvVTMsgSt *)lParam;
        if (!block)
            OutputDebugStringA("[QVSUB]WM_QVUSB: wParam=0,  and lParam=0!\r\n");
        else if (!g_Engine.InPrintMode)
            RelayControllerMessageFnV(block);
        else
            ControllerMessageFnV(window, block);
        break;
    }
    case QVUSB_NOTICE_LINK_LOST:
        SendMessageA(window ? window : g_Engine.NotifyWindow, WM_EX_PRTEVENT, PRTEV_OFFLINE, 0);
        break;
    case QVUSB_NOTICE_ERROR:
        QvVTSubAlarmError(6);
        break;
    case QVUSB_NOTICE_FAULT:
        ErrorMessageFnV(GetFocus(), lParam == 0 ? IDS_QVE_CTRL_FAULT_0 : lParam == -1 ? IDS_QVE_CTRL_FAULT_1
                                                                                     : IDS_QVE_CTRL_FAULT_2,
                        nullptr);
        break;
    default:
        break;
    }
}

void ReleaseQvUsbBlockFnV(WPARAM kind, LPARAM lParam)
{
    // Released once, after the front end has seen it.
    if (kind == QVUSB_NOTICE_MESSAGE && lParam)
        DelQvVTMsg((void *)lParam);
}

QVPRTDLL_API int WINAPI VB_SetFeedFlag(int labeller)
try {
    g_Engine.FeedRequiredAll = FALSE;
    if (labeller >= 0 && labeller < ENGINE_LABELLERS)
        g_Engine.FeedRequired[labeller] = FALSE;
    return 0;
} catch (...) {
    ReportExportFailureFnV();
    return ExportFailed<int>(0);
}
