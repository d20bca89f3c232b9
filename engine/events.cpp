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
    // A byte below offset gives a negative n, and one at or past offset plus ENGINE_LABELLERS
    // gives n out of range; both come back as -1. Callers test n >= 0 before they index any
    // per-labeller array.
    int n = code - offset;
    return n >= 0 && n < ENGINE_LABELLERS ? n : -1;
}

// The code byte of an event record, read as a signed value.
int CodeByteFnI(const PrEventSt *event)
{
    // The cast keeps a byte such as 0xFF from being read as 255. It reads as -1, so it names no
    // labeller whatever offset is taken off.
    return (int8_t)event->bCode;
}

void NotifyOfflineOnceFnV(int event)
{
    // The notice goes to code 6 only while the pending flag is up. The flag is dropped before the
    // notice, so a run of link-down and offline events gives one notice until the flag is raised
    // again.
    if (!g_Engine.OfflineNotifyPending)
        return;
    g_Engine.OfflineNotifyPending = FALSE;
    NotifyFnV(6, event, 0);
}

// Events 2 and 8: one at a time; a second arriving while the first's
// handling runs a message loop is dropped.
void ClearForEventFnV(int kind, PrEventSt *event)
{
    // WarningActive is raised before VB_ClearFlag and lowered after it. An error or warning
    // arriving while VB_ClearFlag is still running is returned from here unhandled, not queued.
    if (g_Engine.WarningActive)
        return;
    g_Engine.WarningActive = TRUE;
    VB_ClearFlag(0, kind, event, CodeByteFnI(event));
    g_Engine.WarningActive = FALSE;
}

void LinerlessStopFnV(PrEventSt *event)
{
    int code = CodeByteFnI(event);
    // Codes from PRTEV_CODE_CASSETTE up end a linerless stop for labeller code minus that offset.
    // Lower codes start one for labeller code itself.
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
    // The alarm is cleared and the stop message is shown on the labeller only when the labeller
    // answers '1' to the pre-print query. The stop flag is set either way, so PRTEV_CLEAR_MESSAGE
    // leaves that labeller's message alone.
    if (QvPrGetLineLessPrePrint(n) == '1') {
        g_Engine.AlarmCode[n] = 0;
        SetMessageSlotResFnV(0, IDS_QVE_LINERLESS_STOP, 0);
        g_MacRecords[n].SetMacMessageFnV(MessageSlotTable[0], 0);
    }
}

void NeedFeedFnV(const PrEventSt *event)
{
    // In machine mode one flag stands for every labeller, and the event's code is not read. A
    // missing record does not matter on this path.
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
    // The feed flag is kept while the labeller is still active. Only an idle labeller's flag is
    // reset by a print end or a feed-done event.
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
    // One byte more than szText, so a text that fills the record's field with no NUL of its own is
    // still terminated.
    char text[sizeof event->szText + 1];
    memcpy(text, event->szText, sizeof event->szText);
    text[sizeof event->szText] = '\0';
    SetMessageSlotFnV(slot, text);
}

// Codes whose lParam is an event record: nothing happens without one.
static bool TakesRecordFnB(int code)
{
    switch (code) {
    case PRTEV_ERROR: case PRTEV_CLEAR_MESSAGE: case PRTEV_NOTICE: case PRTEV_LABELLER_MESSAGE:
    case PRTEV_SLOT9_TEXT: case PRTEV_WARNING: case PRTEV_NOTIFY13: case PRTEV_SLOT14_TEXT:
    case PRTEV_PRINT_START: case PRTEV_PRINT_END: case PRTEV_FEED_DONE: case PRTEV_LINERLESS_STOP:
        return true;
    default:
        return false;
    }
}

LRESULT HandlePrtEventFnL(HWND window, int code, LPARAM lParam, bool *answered)
{
    (void)window;
    *answered = false;
    // For codes that need a record, a null lParam ends the call here with 0 and answered left
    // false.
    auto *event = (PrEventSt *)lParam;
    if (TakesRecordFnB(code) && !event)
        return 0;
    // Only these codes carry a record; for the others lParam is a number.
    bool hasRecord = event && (TakesRecordFnB(code) || code == PRTEV_ALARM_1 || code == PRTEV_NEED_FEED);
    // Even a nonzero lParam is not treated as a record for codes outside that set. This keeps
    // number-carrying codes such as PRTEV_GET_BITMAP or PRTEV_PASTE_LEVEL from being dereferenced.
    if (!hasRecord)
        event = nullptr;
    // The code byte is read only from a real record. Without one it is 0, which the cases below
    // read as labeller 0.
    int codeByte = event ? CodeByteFnI(event) : 0;
    switch (code) {
    case PRTEV_GET_BITMAP: {
        *answered = true;
        // Here lParam is a labeller index and the result is the answer itself, so answered is set.
        // An index outside 0 to ENGINE_LABELLERS-1 answers 1 instead of a bitmap handle.
        int n = (int)lParam;
        if (n < 0 || n >= ENGINE_LABELLERS)
            return 1;
        return (LRESULT)g_MacRecords[n].GetPrintBitmapFnH();
    }
    case PRTEV_ERROR:
    case PRTEV_WARNING:
        ClearForEventFnV(code, event);
        break;
    case PRTEV_CLEAR_MESSAGE: {
        int n = LabellerOfCodeFnI(codeByte, 0);
        // While a linerless stop is on, the labeller's alarm and message are kept, so the stop
        // message is not wiped by a routine clear.
        if (n >= 0 && !g_Engine.LinerlessStop[n]) {
            g_Engine.AlarmCode[n] = 0;
            g_MacRecords[n].SetMacMessageFnV(nullptr, 0);
        }
        break;
    }
    case PRTEV_SHUTDOWN:
        QvPrShutDown();
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_SHUTDOWN, nullptr);
        break;
    case PRTEV_NOTICE:
        if (g_Engine.LabelStartOff)
            break;
        // Codes 20 to 23 are refused while the machine is working. The caller gets an answered 0,
        // and slot 5 and its notice are skipped.
        if (codeByte >= 20 && codeByte <= 23 && g_Engine.MachineMode && g_Engine.MachineWorkFlag) {
            ErrorMessageFnV(GetFocus(), IDS_QVE_MACHINE_WORKING, nullptr);
            *answered = true;
            return 0;
        }
        SetSlotFromEventFnV(5, event);
        NotifyFnV(codeByte, 5, 0);
        break;
    case PRTEV_LABELLER_MESSAGE: {
        SetSlotFromEventFnV(0, event);
        int n = LabellerOfCodeFnI(codeByte, 0);
        if (n >= 0)
            g_MacRecords[n].SetMacMessageFnV(MessageSlotTable[0], 0);
        break;
    }
    case PRTEV_SLOT9_TEXT:
        SetSlotFromEventFnV(9, event);
        // The slot text is written before SavePreCntFnV and the notice, so a front end reading
        // slot 9 on the notice sees this event's text.
        SavePreCntFnV();
        NotifyFnV(6, 9, 0);
        break;
    case PRTEV_NOTIFY13:
        NotifyFnV(codeByte, 13, 0);
        break;
    case PRTEV_SLOT14_TEXT:
        SetSlotFromEventFnV(14, event);
        NotifyFnV(6, 14, 0);
        break;
    case PRTEV_PRINT_START:
        if (g_Engine.MachineMode)
            NotifyFnV(0, 25, 1);
        SetSlotFromEventFnV(15, event);
        NotifyFnV(codeByte, 15, 1);
        break;
    case PRTEV_LINK_DOWN:
        g_Engine.ControllerOffline = TRUE;
        QvVTSubSetOfflineStatus(1);
        SetMessageSlotFnV(16, "0000");
        NotifyOfflineOnceFnV(16);
        break;
    case PRTEV_OFFLINE:
        g_Engine.ControllerOffline = TRUE;
        DrvSetSocketStatusFnI(1);
        SetMessageSlotFnV(17, "0000");
        NotifyOfflineOnceFnV(17);
        break;
    case PRTEV_PRINT_END:
        SetMessageSlotFnV(18, "0000");
        // This thread is held for EVENT_PRINT_END_WAIT_MS after slot 18 is written and before the
        // notice. The feed flag is reset only after the notice.
        Sleep(EVENT_PRINT_END_WAIT_MS);
        NotifyFnV(codeByte, 18, 1);
        FeedDoneFnV(event);
        break;
    case PRTEV_FEED_DONE:
        FeedDoneFnV(event);
        break;
    case PRTEV_AUX_OFF:
        SetWindowTextIfFnV(g_Engine.AuxWindow, "0");
        break;
    case PRTEV_AUX_ON:
        SetWindowTextIfFnV(g_Engine.AuxWindow, "1");
        break;
    case PRTEV_ALARM_1: {
        // The alarm is tied to a labeller only when a record came with the code. The controller
        // alarm is raised either way.
        int n = event ? LabellerOfCodeFnI(codeByte, 0) : -1;
        if (n >= 0)
            g_Engine.AlarmCode[n] = PRTEV_ALARM_1;
        QvVTSubAlarmError(1);
        break;
    }
    case PRTEV_ALARM_2: case PRTEV_ALARM_3: case PRTEV_ALARM_4:
    case PRTEV_ALARM_5: case PRTEV_ALARM_6: case PRTEV_ALARM_7:
        // ALARM_2 to ALARM_7 reach the controller as alarm number code minus 17.
        QvVTSubAlarmError(code - 17);
        break;
    case PRTEV_PASTE_LEVEL:
        // Levels 1 to 5 only: another number would make no code of five digits.
        if (lParam >= 1 && lParam <= 5)
            NotifyFnV(0, 23, (int)lParam - 1);
        break;
    case PRTEV_NEED_FEED:
        NeedFeedFnV(event);
        break;
    case PRTEV_MESSAGE_60142:
        SetMessageSlotResFnV(0, IDS_QVE_FEED_FIRST, 28);
        NotifyFnV(0, 0, 0);
        break;
    case PRTEV_NOTIFY52:
        NotifyFnV(0, 52, 0);
        break;
    case PRTEV_NOTIFY53:
        NotifyFnV(0, 53, 0);
        break;
    case PRTEV_LINERLESS_STOP:
        LinerlessStopFnV(event);
        break;
    case PRTEV_NOTIFY32:
        NotifyFnV(0, 32, 1);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT RaiseEventFnV(int code, LPARAM lParam)
{
    // NotifyWndProc is called directly rather than posted. Events raised here, as from
    // ControllerStatusFnV, are handled before this returns.
    return NotifyWndProc(g_Engine.NotifyWindow, WM_EX_PRTEVENT, (WPARAM)code, lParam);
}

// ---- controller notices ----

namespace {

// The block's text as far as it goes: its length, cut to the block and
// at its first NUL.
std::string BlockTextFnS(const QvVTMsgSt *block)
{
    // The length is capped at the field size and the text is cut at its first NUL. For example,
    // dwTextLen 100 with a 64-byte szText and a NUL at 10 gives a 10-character string.
    size_t len = block->dwTextLen < sizeof block->szText ? block->dwTextLen : sizeof block->szText;
    return std::string(block->szText, strnlen(block->szText, len));
}

void ControllerStatusFnV(HWND window, int status)
{
    // Statuses -4 to -1 are refusals or warnings. Any other status, zero or positive, starts
    // printing on every labeller through wParam -1.
    switch (status) {
    case -4:
        if (g_Engine.MachineMode && g_Engine.FeedRequiredAll) {
            SetMessageSlotResFnV(0, IDS_QVE_FEED_FIRST, 1);
            NotifyFnV(0, 0, 0);
        }
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            if (IsMacPrintableFnBL(n) && g_Engine.CassetteMode[n] && g_Engine.FeedRequired[n]) {
                SetMessageSlotResFnV(0, IDS_QVE_FEED_FIRST, n + 1);
                NotifyFnV(0, 0, 0);
            }
        }
        break;
    case -3:
        if (g_Engine.MachineMode)
            NotifyFnV(0, 25, 1);
        RaiseEventFnV(PRTEV_ALARM_2, 0);
        WarningMessageFnV(GetFocus(), IDS_QVE_NOTHING_LEFT, nullptr);
        break;
    case -2:
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            // Only the first printable labeller with a message of its own is shown; the break
            // stops the search there.
            if (IsMacPrintableFnBL(n) && g_MacRecords[n].GetMacMessageFnPCH(nullptr, 0)[0]) {
                if (g_Engine.MachineMode)
                    NotifyFnV(0, 25, 1);
                ShowMacMessageFnV(n);
                break;
            }
        }
        break;
    case -1:
        if (g_Engine.MachineMode)
            NotifyFnV(0, 25, 1);
        RaiseEventFnV(PRTEV_ALARM_7, 0);
        SetMessageSlotResFnV(0, IDS_QVE_NO_ROW_SELECTED, 0);
        NotifyFnV(0, 0, 0);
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
    // A text shorter than QVUSB_MSG_KIND_LEN yields itself, so it matches no kind and is reported
    // as unhandled.
    std::string kind = text.substr(0, QVUSB_MSG_KIND_LEN);
    if (kind == "051002") {
        SetWindowTextIfFnV(g_Engine.CtrlStartWindow, "1");
        QvVtSubSendCmd("05", "0006", nullptr, 0);
    } else if (kind == "021002") {
        if (g_Engine.MachineMode) {
            NotifyFnV(0, 40, 1);
            g_Engine.ControllerStartPending = TRUE;
        }
    } else if (kind == "011002") {
        ControllerStatusFnV(window, block->lStatus);
    } else if (kind == "991001") {
        // The text window gets the whole text, kind included, cut to fit this 33-byte buffer.
        char shown[33];
        CopyTextCutFnV(shown, sizeof shown, text.c_str());
        SetWindowTextIfFnV(g_Engine.CtrlTextWindow, shown);
    } else if (kind == "041002") {
        // The value is the six characters after the six-character kind. A text of 6 characters or
        // fewer gives an empty value, and 7 to 11 characters give a shorter one.
        std::string value = text.size() > 6 ? text.substr(6, 6) : std::string();
        SetWindowTextIfFnV(g_Engine.CtrlValueWindow, value.c_str());
    } else {
        OutputDebugStringA("[QVPRTDLL]Unhandled USB notifier message.\r\n");
    }
}

// Outside print mode the relay window gets a copy it owns, unless it
// answers 0.
void RelayControllerMessageFnV(const QvVTMsgSt *block)
{
    if (!g_Engine.CtrlRelayWindow)
        return;
    // The relay window gets its own copy of QVUSB_MSG_SIZE bytes. A nonzero answer hands ownership
    // to it; a zero answer means it kept nothing, so the copy is freed here.
    void *copy = NewQvVTMsg(QVUSB_MSG_SIZE);
    if (!copy)
        return;
    memcpy(copy, block, QVUSB_MSG_SIZE);
    if (SendMessageA(g_Engine.CtrlRelayWindow, WM_QVUSB, QVUSB_NOTICE_MESSAGE, (LPARAM)copy) == 0)
        DelQvVTMsg(copy);
}

} // namespace

void HandleQvUsbFnV(HWND window, WPARAM kind, LPARAM lParam)
{
    // The signal status is reset on every notice, whatever its kind and even when its block is
    // null.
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
        // A lost link is turned into the offline event, sent synchronously to the given window or
        // else the notify window.
        SendMessageA(window ? window : g_Engine.NotifyWindow, WM_EX_PRTEVENT, PRTEV_OFFLINE, 0);
        break;
    case QVUSB_NOTICE_ERROR:
        QvVTSubAlarmError(6);
        break;
    case QVUSB_NOTICE_FAULT:
        // lParam 0 and -1 have their own messages. Any other value shares the third.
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
{
    // The all-labellers flag is always cleared. A labeller index outside 0 to ENGINE_LABELLERS-1
    // clears only that flag, and the result is 0 in every case.
    g_Engine.FeedRequiredAll = FALSE;
    if (labeller >= 0 && labeller < ENGINE_LABELLERS)
        g_Engine.FeedRequired[labeller] = FALSE;
    return 0;
}
