// The driver's events and the controller's notices through the notify
// procedure of the engine's inner library (QvPrtCore): the front end's
// windows record the notify texts and what is passed on, the stand-in
// driver and the hooked QVUSB.dll record the calls.
#include "host.h"
#include <string.h>
#include "boxwatch.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "macrec.h"
#include "printroad.h"
#include "prdriver.h"
#include "tqlib.h"

namespace {

// Reads a key from the "Print Condition" section of the engine's ini file. An absent key gives
// "(none)", which lets ClearFlagKinds tell an unwritten DisableButton from one written as "0". The
// 64-byte buffer keeps at most 63 characters of the value.
std::string IniValue(const char *key)
{
    char value[64];
    GetPrivateProfileStringA("Print Condition", key, "(none)", value, sizeof value, ZOLGetIniFileName());
    return value;
}

// Each test starts with the engine attached, five FrontWindows registered under their window
// kinds, the LM510_200 driver bound into g_Driver, and Fresh state. TearDown undoes these steps in
// reverse. It also fails the test if controller blocks are left alive compared with the count
// taken at SetUp, or if any block was released twice.
class EngineEvents : public testing::Test {
public:
    void SetUp() override
    {
        QvUsbHookReset();
        // This is the live-block count after the hook reset, kept as the baseline that TearDown
        // compares against.
        liveBlocks_ = QvUsbHookLiveBlocks();
        // Nothing below can run without the driver module, so setup stops here if it did not load.
        ASSERT_TRUE(fake.Loaded());
        EngineAttachFnV(GetModuleHandleA(nullptr));
        // Events are sent to both the notify and the auxiliary window in the tests below, and each
        // reaches the engine's handling. Notices are written only while a notify window is
        // registered.
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        VB_SetWindow(aux.hwnd, VBW_AUX);
        VB_SetWindow(start.hwnd, VBW_CTRL_START);
        VB_SetWindow(text.hwnd, VBW_CTRL_TEXT);
        VB_SetWindow(value.hwnd, VBW_CTRL_VALUE);
        // A failed lookup aborts the test. The driver bound here is released in TearDown.
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        Fresh();
    }
    void TearDown() override
    {
        // Resetting before the unbind makes the next test start from load state whatever this test
        // left.
        Fresh();
        UnbindPrinterDriverFnBL(&g_Driver);
        VB_SetWindow(nullptr, VBW_NOTIFY);
        VB_SetWindow(nullptr, VBW_AUX);
        EngineDetachFnV();
        // Each block the engine or a relay took from QVUSB must be released by the end of the
        // test.
        EXPECT_EQ(QvUsbHookLiveBlocks(), liveBlocks_) << "controller blocks left alive";
        EXPECT_EQ(QvUsbHookStrayReleases(), 0) << "a controller block was released twice";
        QvUsbHookReset();
        // Events and ClearFlag write these keys, so they are removed here. The next test then
        // reads them as "(none)".
        for (const char *key : {"PreCnt", "DisableButton"})
            WritePrivateProfileStringA("Print Condition", key, nullptr, ZOLGetIniFileName());
    }
    // The engine's state as at load, with the windows kept; empty slots,
    // records, queue and counts; nothing recorded yet.
    void Fresh()
    {
        // The state is rebuilt from the load state, but the window handles and saved procedures
        // registered in SetUp are copied back. Without them, notices would be dropped and no relay
        // or control window would be reached.
        EngineStateSt s = EngineStateInitial();
        s.OwnerWindow = g_Engine.OwnerWindow;
        s.NotifyWindow = g_Engine.NotifyWindow;
        s.AuxWindow = g_Engine.AuxWindow;
        s.NotifySavedProc = g_Engine.NotifySavedProc;
        s.AuxSavedProc = g_Engine.AuxSavedProc;
        s.CtrlValueWindow = g_Engine.CtrlValueWindow;
        s.CtrlStartWindow = g_Engine.CtrlStartWindow;
        s.CtrlTextWindow = g_Engine.CtrlTextWindow;
        s.CtrlRelayWindow = g_Engine.CtrlRelayWindow;
        g_Engine = s;
        memset(MessageSlotTable, 0, sizeof MessageSlotTable);
        // Every labeller record loses its message, its open, loaded and disabled flags, its feed
        // flag and its bitmap. A case that needs an active labeller must call Printable after
        // Fresh.
        for (auto &r : g_MacRecords) {
            r.SetMacMessageFnV(nullptr, 0);
            r.IsOpen = r.IsLoaded = r.IsDisabled = 0;
            r.FeedFlag = 0;
            r.PrintBitmap = nullptr;
        }
        ResetPrintStateFnI();
        ResetPrintCountFnV();
        fake.Reset();
        // QVUSB calls made before this point are left out of UsbCalls. Tests that bind a message
        // later take the baseline again, so the bind call is not counted either.
        usbCalls_ = QvUsbHookCallCount();
        // The onText hooks, texts and received messages of all five windows are cleared, so each
        // case sees only its own traffic.
        for (FrontWindow *w : {&notify, &aux, &start, &text, &value}) {
            w->onText = nullptr;
            SetWindowTextA(w->hwnd, "");
            w->reached.clear();
        }
    }
    // Calls QVUSB got since Fresh.
    std::vector<std::string> UsbCalls() const
    {
        // The baseline is clamped to the log's size. For example, a baseline of 5 against a log of
        // 3 starts at the end and returns an empty list instead of reading past it.
        auto all = QvUsbHookCalls();
        return std::vector<std::string>(all.begin() + std::min<size_t>(usbCalls_, all.size()), all.end());
    }
    // The notify texts written since Fresh.
    static std::vector<std::string> Texts(const FrontWindow &w)
    {
        // Notices reach the notify window as WM_SETTEXT, so only those entries count as notify
        // texts.
        std::vector<std::string> texts;
        for (auto &r : w.reached)
            if (r.msg == WM_SETTEXT)
                texts.push_back(r.text);
        return texts;
    }
    static bool PassedOn(const FrontWindow &w, UINT msg, WPARAM wp, LPARAM lp)
    {
        // True if the window's own procedure saw this exact message, wParam and lParam, meaning
        // the engine passed the message on instead of answering it itself.
        for (auto &r : w.reached)
            if (r.msg == msg && r.wParam == wp && r.lParam == lp)
                return true;
        return false;
    }
    void Printable(int n)
    {
        // Setting both IsOpen and IsLoaded is what the cases use to make labeller n count as
        // active.
        g_MacRecords[n].IsOpen = g_MacRecords[n].IsLoaded = 1;
    }

    FakeDriver fake;
    FrontWindow notify, aux, start, text, value;
    int liveBlocks_ = 0;
    int usbCalls_ = 0;
};

// Builds an event record with the given code byte and text. snprintf cuts the text to szText and
// always terminates it. The code is cast to a byte, so -1 becomes 0xFF, but records built for
// codeByte -1 or -2 are never sent.
PrEventSt Record(int code, const char *text)
{
    PrEventSt e = {};
    e.bCode = (uint8_t)code;
    snprintf(e.szText, sizeof e.szText, "%s", text);
    return e;
}

// What one event does, on either window.
struct EventCase {
    const char *name;
    int code;
    // For codeByte -1, lParam is the number field. For -2, lParam is null. For any other value,
    // lParam is the address of a record carrying that code byte.
    int codeByte;                   // -1: lParam is number; -2: a null record
    LPARAM number;
    // Runs after Fresh and before the event, to put the engine into the state the case needs.
    std::function<void(EngineEvents *)> before;
    // These are the texts expected on the notify window, in order, from the event alone.
    std::vector<std::string> notices;
    // Pairs of slot index and the exact text expected there; slots not listed are not checked.
    std::vector<std::pair<int, std::string>> slots;
    // QVUSB calls and driver calls expected since Fresh, in order.
    std::vector<std::string> usb;
    std::vector<std::string> driver;
    std::function<void()> check;
    // When true, the window's own procedure must see the event and the answer is that window's
    // kAnswer. When false, the engine answers with the answer field.
    bool passedOn = true;
    LRESULT answer = 0;
    // The number of message boxes expected during the event.
    int boxes = 0;
};

TEST_F(EngineEvents, EveryEventCodeOnBothWindows)
{
    // This is static so that its address, passed as lParam in "notify 13 by index", stays valid.
    static uint32_t labellerTwo = 2;
    const std::string msgLabeller = "ラベラーの異常";
    // Aggregate order is name, code, codeByte, number, before, notices, slots, usb, driver, check,
    // passedOn, answer, boxes. For example, "shut down" expects one driver call QvPrShutDown,
    // passedOn true and one box, while "bitmap of labeller 1" expects no pass-on and an answer of
    // the record's bitmap, 0x4321.
    std::vector<EventCase> cases = {
        {"bitmap of labeller 1", PRTEV_GET_BITMAP, -1, 1,
         [](EngineEvents *) { g_MacRecords[1].PrintBitmap = (HBITMAP)(ULONG_PTR)0x4321; }, {}, {}, {}, {}, nullptr,
         false, 0x4321},
        {"bitmap of no labeller", PRTEV_GET_BITMAP, -1, 4, nullptr, {}, {}, {}, {}, nullptr, false, 1},
        {"bitmap of -1", PRTEV_GET_BITMAP, -1, -1, nullptr, {}, {}, {}, {}, nullptr, false, 1},
        {"code 1", 1, 2, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"error", PRTEV_ERROR, 1, 0, nullptr, {"01001"}, {{0, msgLabeller}}, {}, {},
         [&] {
             // An error stores the record's text in labeller 1's message. It does not leave
             // WarningActive set, and it writes DisableButton as "0".
             EXPECT_EQ(std::string(g_MacRecords[1].MacMessage), msgLabeller);
             EXPECT_FALSE(g_Engine.WarningActive);
             EXPECT_EQ(IniValue("DisableButton"), "0");
         }},
        {"error in machine mode", PRTEV_ERROR, 3, 0, [](EngineEvents *) { g_Engine.MachineMode = TRUE; },
         {"00251", "03001"}, {{0, msgLabeller}}, {}, {}, nullptr},
        {"error of no labeller", PRTEV_ERROR, 7, 0, nullptr, {"07001"}, {{0, msgLabeller}}, {}, {},
         [] {
             // With code 7, no labeller record takes the text, although the notice "07001" and
             // slot 0 are still written.
             for (auto &r : g_MacRecords)
                 EXPECT_STREQ(r.MacMessage, "");
         }},
        {"error while another is handled", PRTEV_ERROR, 1, 0, [](EngineEvents *) { g_Engine.WarningActive = TRUE; },
         {}, {{0, ""}}, {}, {}, [] { EXPECT_STREQ(g_MacRecords[1].MacMessage, ""); }},
        {"error without a record", PRTEV_ERROR, -2, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"clear message", PRTEV_CLEAR_MESSAGE, 2, 0,
         [](EngineEvents *) {
             // The alarm code and message are preset so that the clear can be seen to reset both.
             g_Engine.AlarmCode[2] = 18;
             g_MacRecords[2].SetMacMessageFnV("old", 0);
         },
         {}, {}, {}, {},
         [] {
             // After the clear, the alarm code is 0 and the message is empty.
             EXPECT_EQ(g_Engine.AlarmCode[2], 0);
             EXPECT_STREQ(g_MacRecords[2].MacMessage, "");
         }},
        {"clear message of a stopped liner-less labeller", PRTEV_CLEAR_MESSAGE, 2, 0,
         [](EngineEvents *) {
             // With LinerlessStop set for labeller 2, the same clear must leave both the alarm
             // code and the message as they were.
             g_Engine.LinerlessStop[2] = TRUE;
             g_Engine.AlarmCode[2] = 18;
             g_MacRecords[2].SetMacMessageFnV("old", 0);
         },
         {}, {}, {}, {},
         [] {
             // The alarm code stays 18 and the message stays "old".
             EXPECT_EQ(g_Engine.AlarmCode[2], 18);
             EXPECT_STREQ(g_MacRecords[2].MacMessage, "old");
         }},
        {"clear message of no labeller", PRTEV_CLEAR_MESSAGE, 0x84, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"shut down", PRTEV_SHUTDOWN, -1, 0, nullptr, {}, {}, {}, {"QvPrShutDown"}, nullptr, true, 0, 1},
        {"notice", PRTEV_NOTICE, 21, 0, nullptr, {"21050"}, {{5, msgLabeller}}, {}, {}, nullptr},
        {"notice while the label start is off", PRTEV_NOTICE, 1, 0,
         [](EngineEvents *) { g_Engine.LabelStartOff = TRUE; }, {}, {{5, ""}}, {}, {}, nullptr},
        {"notice while the machine works", PRTEV_NOTICE, 22, 0,
         [](EngineEvents *) { g_Engine.MachineMode = TRUE; g_Engine.MachineWorkFlag = 1; }, {}, {{5, ""}}, {}, {},
         nullptr, false, 0, 1},
        {"labeller notice while the machine works", PRTEV_NOTICE, 2, 0,
         [](EngineEvents *) { g_Engine.MachineMode = TRUE; g_Engine.MachineWorkFlag = 1; }, {"02050"},
         {{5, msgLabeller}}, {}, {}, nullptr},
        {"labeller message", PRTEV_LABELLER_MESSAGE, 3, 0, nullptr, {}, {{0, msgLabeller}}, {}, {},
         [&] { EXPECT_EQ(std::string(g_MacRecords[3].MacMessage), msgLabeller); }},
        {"labeller message of a negative code", PRTEV_LABELLER_MESSAGE, 0xC8, 0, nullptr, {}, {{0, msgLabeller}}, {},
         {}, nullptr},
        {"slot 9 text", PRTEV_SLOT9_TEXT, 0, 0, [](EngineEvents *) { SetPrintCountFnV(5, 3); }, {"06090"},
         {{9, msgLabeller}}, {}, {}, [] { EXPECT_EQ(IniValue("PreCnt"), "3"); }},
        {"warning", PRTEV_WARNING, 5, 0, nullptr, {"05100"}, {{10, msgLabeller}}, {"QvBusyStatusFnV(0)"}, {},
         [] {
             // A warning ends printing and leaves the first-printer queue empty, after calling
             // QvBusyStatusFnV(0).
             EXPECT_FALSE(g_Engine.InPrinting);
             EXPECT_EQ(FirstPrinterFnI(), -1);
         }},
        {"warning of labeller 2", PRTEV_WARNING, 2, 0, [](EngineEvents *) { PushFirstPrinterFnBL(2); }, {"02101"},
         {{10, msgLabeller}}, {"QvBusyStatusFnV(0)"}, {}, [] { EXPECT_EQ(FirstPrinterFnI(), -1); }},
        {"notify 13 by record", PRTEV_NOTIFY13, 1, 0, nullptr, {"01130"}, {}, {}, {}, nullptr},
        {"notify 13 by index", PRTEV_NOTIFY13, -1, (LPARAM)&labellerTwo, nullptr, {"02130"}, {}, {}, {}, nullptr},
        {"slot 14 text", PRTEV_SLOT14_TEXT, 0, 0, nullptr, {"06140"}, {{14, msgLabeller}}, {}, {}, nullptr},
        {"print start", PRTEV_PRINT_START, 2, 0, nullptr, {"02151"}, {{15, msgLabeller}}, {}, {}, nullptr},
        {"print start in machine mode", PRTEV_PRINT_START, 12, 0,
         [](EngineEvents *) { g_Engine.MachineMode = TRUE; }, {"00251", "12151"}, {{15, msgLabeller}}, {}, {},
         nullptr},
        {"link down", PRTEV_LINK_DOWN, -1, 0, nullptr, {"06160"}, {{16, "0000"}}, {"QvVTSubSetOfflineStatus(1)"}, {},
         [] {
             // Link down marks the controller offline and clears OfflineNotifyPending, which is
             // what stops a second offline notice.
             EXPECT_TRUE(g_Engine.ControllerOffline);
             EXPECT_FALSE(g_Engine.OfflineNotifyPending);
         }},
        {"offline", PRTEV_OFFLINE, -1, 0, nullptr, {"06170"}, {{17, "0000"}}, {}, {"QvPrSetSocketStauts(1)"},
         [] { EXPECT_TRUE(g_Engine.ControllerOffline); }},
        {"offline after the notice", PRTEV_OFFLINE, -1, 0,
         [](EngineEvents *) { g_Engine.OfflineNotifyPending = FALSE; }, {}, {{17, "0000"}}, {},
         {"QvPrSetSocketStauts(1)"}, nullptr},
        {"print end", PRTEV_PRINT_END, 1, 0, [](EngineEvents *) { g_MacRecords[1].FeedFlag = 1; }, {"01181"},
         {{18, "0000"}}, {}, {}, [] { EXPECT_EQ(g_MacRecords[1].FeedFlag, 0u); }},
        {"feed done", PRTEV_FEED_DONE, 2, 0, [](EngineEvents *) { g_MacRecords[2].FeedFlag = 1; }, {}, {}, {}, {},
         [] { EXPECT_EQ(g_MacRecords[2].FeedFlag, 0u); }},
        {"feed done on an active labeller", PRTEV_FEED_DONE, 2, 0,
         [](EngineEvents *t) { t->Printable(2); g_MacRecords[2].FeedFlag = 1; }, {}, {}, {}, {},
         [] { EXPECT_EQ(g_MacRecords[2].FeedFlag, 1u); }},
        {"feed done of no labeller", PRTEV_FEED_DONE, 12, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"auxiliary off", PRTEV_AUX_OFF, -1, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"auxiliary on", PRTEV_AUX_ON, -1, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"alarm 1", PRTEV_ALARM_1, 1, 0, nullptr, {}, {}, {"QvVTSubAlarmError(1)"}, {},
         [] { EXPECT_EQ(g_Engine.AlarmCode[1], 18); }},
        {"alarm 1 of no labeller", PRTEV_ALARM_1, 9, 0, nullptr, {}, {}, {"QvVTSubAlarmError(1)"}, {}, nullptr},
        {"alarm 2", PRTEV_ALARM_2, -1, 0, nullptr, {}, {}, {"QvVTSubAlarmError(2)"}, {}, nullptr},
        {"alarm 4", PRTEV_ALARM_4, 1, 0, nullptr, {}, {}, {"QvVTSubAlarmError(4)"}, {}, nullptr},
        {"alarm 7", PRTEV_ALARM_7, -1, 0, nullptr, {}, {}, {"QvVTSubAlarmError(7)"}, {}, nullptr},
        {"paste level 3", PRTEV_PASTE_LEVEL, -1, 3, nullptr, {"00232"}, {}, {}, {}, nullptr},
        {"paste level 1", PRTEV_PASTE_LEVEL, -1, 1, nullptr, {"00230"}, {}, {}, {}, nullptr},
        {"paste level 5", PRTEV_PASTE_LEVEL, -1, 5, nullptr, {"00234"}, {}, {}, {}, nullptr},
        {"paste level 0", PRTEV_PASTE_LEVEL, -1, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"paste level 6", PRTEV_PASTE_LEVEL, -1, 6, nullptr, {}, {}, {}, {}, nullptr},
        {"need feed of labeller 2", PRTEV_NEED_FEED, 12, 0,
         [](EngineEvents *) { g_Engine.CassetteMode[2] = TRUE; }, {}, {}, {}, {},
         [] { EXPECT_TRUE(g_Engine.FeedRequired[2]); EXPECT_FALSE(g_Engine.FeedRequiredAll); }},
        {"need feed without a cassette", PRTEV_NEED_FEED, 11, 0, nullptr, {}, {}, {}, {},
         [] { EXPECT_FALSE(g_Engine.FeedRequired[1]); }},
        {"need feed of labeller 3", PRTEV_NEED_FEED, 13, 0,
         [](EngineEvents *) { g_Engine.CassetteMode[3] = TRUE; }, {}, {}, {}, {},
         [] {
             // Code 13 with only labeller 3's cassette set leaves all four feed flags clear,
             // unlike code 12 with labeller 2's cassette.
             for (int n = 0; n < 4; n++)
                 EXPECT_FALSE(g_Engine.FeedRequired[n]) << n;
         }},
        {"need feed of code 2", PRTEV_NEED_FEED, 2, 0, [](EngineEvents *) { g_Engine.CassetteMode[2] = TRUE; }, {},
         {}, {}, {}, [] { EXPECT_FALSE(g_Engine.FeedRequired[2]); }},
        {"need feed in machine mode", PRTEV_NEED_FEED, 13, 0, [](EngineEvents *) { g_Engine.MachineMode = TRUE; },
         {}, {}, {}, {}, [] { EXPECT_TRUE(g_Engine.FeedRequiredAll); }},
        {"feed message", PRTEV_MESSAGE_60142, -1, 0, nullptr, {"00000"}, {{0, ResText(IDS_QVE_FEED_FIRST, 28)}},
         {}, {}, nullptr},
        {"notify 52", PRTEV_NOTIFY52, -1, 0, nullptr, {"00520"}, {}, {}, {}, nullptr},
        {"notify 53", PRTEV_NOTIFY53, -1, 0, nullptr, {"00530"}, {}, {}, {}, nullptr},
        {"liner-less go on", PRTEV_LINERLESS_STOP, 12, 0,
         [](EngineEvents *) { g_Engine.LinerlessStop[2] = TRUE; }, {}, {}, {}, {},
         [] { EXPECT_FALSE(g_Engine.LinerlessStop[2]); }},
        {"liner-less stop", PRTEV_LINERLESS_STOP, 2, 0, nullptr, {}, {{0, ""}}, {}, {"QvPrGetLineLessPrePrint(2)"},
         [] { EXPECT_TRUE(g_Engine.LinerlessStop[2]); }},
        {"liner-less stop with a pre-print", PRTEV_LINERLESS_STOP, 1, 0,
         [](EngineEvents *t) {
             // When the driver's QvPrGetLineLessPrePrint answers '1' and alarm 18 is preset, the
             // stop writes the liner-less resource text and clears the alarm code.
             t->fake.SetResult("QvPrGetLineLessPrePrint", '1');
             g_Engine.AlarmCode[1] = 18;
         },
         {}, {{0, ResText(IDS_QVE_LINERLESS_STOP)}}, {}, {"QvPrGetLineLessPrePrint(1)"},
         [] {
             // LinerlessStop is set for labeller 1, its alarm code is cleared, and its message
             // holds the liner-less text.
             EXPECT_TRUE(g_Engine.LinerlessStop[1]);
             EXPECT_EQ(g_Engine.AlarmCode[1], 0);
             EXPECT_EQ(std::string(g_MacRecords[1].MacMessage), ResText(IDS_QVE_LINERLESS_STOP));
         }},
        {"liner-less of no labeller", PRTEV_LINERLESS_STOP, 25, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"liner-less of a negative code", PRTEV_LINERLESS_STOP, 0xFE, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"notify 32", PRTEV_NOTIFY32, -1, 0, nullptr, {"00321"}, {}, {}, {}, nullptr},
        {"code 32", 32, 1, 0, nullptr, {}, {}, {}, {}, nullptr},
        {"code 99", 99, -1, 7, nullptr, {}, {}, {}, {}, nullptr},
    };
    // Every case runs twice, once sent to the notify window and once to the auxiliary window, with
    // the same expectations. Notices are always read from the notify window.
    for (FrontWindow *to : {&notify, &aux}) {
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (to == &aux ? " (auxiliary window)" : ""));
            // Fresh runs per case, so each before hook starts from load state with the windows
            // kept.
            Fresh();
            // The watch is created before the hook, so boxes are counted from here on.
            BoxWatch watch;
            if (c.before)
                c.before(this);
            // Anything the before hook sent to the notify window is dropped, so only the event's
            // own notices are compared.
            notify.reached.clear();
            PrEventSt record = Record(c.codeByte, msgLabeller.c_str());
            // For example, "paste level 3" sends lParam 3, "error without a record" sends null,
            // and "error" sends &record with bCode 1.
            LPARAM lp = c.codeByte == -1 ? c.number : c.codeByte == -2 ? 0 : (LPARAM)&record;
            LRESULT answer = SendMessageA(to->hwnd, WM_EX_PRTEVENT, (WPARAM)c.code, lp);
            EXPECT_EQ(PassedOn(*to, WM_EX_PRTEVENT, (WPARAM)c.code, lp), c.passedOn);
            // An event that is passed on returns the window's answer; one kept by the engine
            // returns its own. For example, a missing labeller's bitmap gives 1.
            EXPECT_EQ(answer, c.passedOn ? FrontWindow::kAnswer : c.answer);
            EXPECT_EQ(Texts(notify), c.notices);
            for (auto &slot : c.slots)
                EXPECT_EQ(std::string(MessageSlotTable[slot.first]), slot.second) << "slot " << slot.first;
            auto usb = UsbCalls();
            EXPECT_EQ(usb, c.usb);
            EXPECT_EQ(fake.Calls(), c.driver);
            // The count includes boxes from the engine and any the front end shows.
            EXPECT_EQ((int)watch.seen.size(), c.boxes) << Describe(watch);
            if (c.check)
                c.check();
        }
    }
    // The auxiliary window's own text.
    Fresh();
    // AUX_ON sent through the notify window sets the auxiliary window's text to "1", and AUX_OFF
    // through the auxiliary window sets it to "0". Both routes reach the same handling.
    SendMessageA(notify.hwnd, WM_EX_PRTEVENT, PRTEV_AUX_ON, 0);
    EXPECT_EQ(aux.Text(), "1");
    SendMessageA(aux.hwnd, WM_EX_PRTEVENT, PRTEV_AUX_OFF, 0);
    EXPECT_EQ(aux.Text(), "0");
}

TEST_F(EngineEvents, TheOfflineNoticeIsWrittenOncePerLoad)
{
    // Two link-down events write one "06160". Offline, link down, offline writes only "06170".
    // Only the first offline-type event after Fresh writes a notice.
    struct { std::vector<int> events; std::vector<std::string> notices; } cases[] = {
        {{PRTEV_LINK_DOWN, PRTEV_LINK_DOWN}, {"06160"}},
        {{PRTEV_OFFLINE, PRTEV_LINK_DOWN, PRTEV_OFFLINE}, {"06170"}},
    };
    for (auto &c : cases) {
        Fresh();
        for (int e : c.events)
            SendMessageA(notify.hwnd, WM_EX_PRTEVENT, (WPARAM)e, 0);
        EXPECT_EQ(Texts(notify), c.notices);
    }
}

TEST_F(EngineEvents, EventTextsAreCutToTheSlotAndTheLabellersMessage)
{
    PrEventSt e = {};
    e.bCode = 1;
    // The text has no terminator. The expectations show the copies stop at 255 bytes and do not
    // run into slot 1.
    memset(e.szText, 'A', sizeof e.szText);   // no terminator in the record at all
    for (int code : {PRTEV_LABELLER_MESSAGE, PRTEV_NOTICE, PRTEV_ERROR, PRTEV_WARNING}) {
        Fresh();
        // Slot 1 is filled with 'z' so that a copy running past the target slot would show up
        // here.
        memset(MessageSlotTable[1], 'z', sizeof MessageSlotTable[1]);
        SendMessageA(notify.hwnd, WM_EX_PRTEVENT, (WPARAM)code, (LPARAM)&e);
        // The target slot depends on the event: a notice goes to slot 5, a warning to slot 10, and
        // the others to slot 0.
        int slot = code == PRTEV_NOTICE ? 5 : code == PRTEV_WARNING ? 10 : 0;
        EXPECT_EQ(std::string(MessageSlotTable[slot]), std::string(255, 'A')) << code;
        EXPECT_EQ(MessageSlotTable[1][0], 'z') << "slot 1 was written over, event " << code;
        // Only the labeller message and error events store the text in labeller 1's record as
        // well.
        if (code == PRTEV_LABELLER_MESSAGE || code == PRTEV_ERROR) {
            EXPECT_EQ(std::string(g_MacRecords[1].MacMessage), std::string(255, 'A')) << code;
        }
    }
}

TEST_F(EngineEvents, ASecondErrorWhileTheFirstsBoxIsOpenIsDropped)
{
    // The front end shows a box when it sees the first error's notice; the
    // driver's second error arrives through that box's message loop.
    static PrEventSt second = Record(2, "second");
    PrEventSt first = Record(1, "first");
    BoxWatch watch;
    int secondSeen = 0;
    // This hook runs when the notify window gets a text, and acts only on the first error's
    // notice, "01001".
    notify.onText = [&](const std::string &code) {
        if (code != "01001")
            return;
        // The second error is posted before the box, so the box's modal loop delivers it while the
        // engine is still handling the first.
        PostMessageA(notify.hwnd, WM_EX_PRTEVENT, PRTEV_ERROR, (LPARAM)&second);
        MessageBoxA(notify.hwnd, "first error", "front end", MB_OK);
        // A nonzero count when the box closes shows the box ran and the window received messages.
        secondSeen = (int)notify.reached.size();
    };
    SendMessageA(notify.hwnd, WM_EX_PRTEVENT, PRTEV_ERROR, (LPARAM)&first);
    notify.onText = nullptr;
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, "first error");
    // The engine dropped the second error, yet the window's procedure still saw it.
    EXPECT_TRUE(PassedOn(notify, WM_EX_PRTEVENT, PRTEV_ERROR, (LPARAM)&second)) << "the box's loop delivered it";
    EXPECT_GT(secondSeen, 0);
    // Only the first error wrote a notice, slot 0 kept "first", record 2 was not touched, and
    // WarningActive was cleared once the first error ended.
    EXPECT_EQ(Texts(notify), std::vector<std::string>{"01001"});
    EXPECT_STREQ(MessageSlotTable[0], "first");
    EXPECT_STREQ(g_MacRecords[2].MacMessage, "");
    EXPECT_FALSE(g_Engine.WarningActive);
    // Once the first is done, errors are taken again.
    SendMessageA(notify.hwnd, WM_EX_PRTEVENT, PRTEV_ERROR, (LPARAM)&second);
    EXPECT_STREQ(g_MacRecords[2].MacMessage, "second");
}

TEST_F(EngineEvents, FeedFlagClearing)
{
    // Each case gives a labeller index and the four FeedRequired flags expected afterwards. Index
    // 1 clears flag 1 and index 3 clears flag 3, while 4 and -1 clear none. FeedRequiredAll is
    // cleared and 0 is returned in every case.
    struct { int labeller; std::vector<bool> left; } cases[] = {
        {1, {true, false, true, true}}, {3, {true, true, true, false}}, {4, {true, true, true, true}},
        {-1, {true, true, true, true}},
    };
    for (auto &c : cases) {
        for (int n = 0; n < 4; n++)
            g_Engine.FeedRequired[n] = TRUE;
        g_Engine.FeedRequiredAll = TRUE;
        EXPECT_EQ(VB_SetFeedFlag(c.labeller), 0);
        EXPECT_FALSE(g_Engine.FeedRequiredAll) << c.labeller;
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(g_Engine.FeedRequired[n] != 0, c.left[n]) << c.labeller << " " << n;
    }
}

TEST_F(EngineEvents, ClearFlagKinds)
{
    // Reasons 1, 2 and 4 write "00000" and a resource text to slot 0; reason 7 writes the notice
    // with an empty slot. Kind 2 with a record writes an error-style notice and the record's text
    // to slot 0. Kind 8 writes warning-style notices and slot 10. Kind 2 without a record, and
    // kind 5, write nothing.
    struct { int reason, kind; bool record; int labeller; std::vector<std::string> notices; int slot; std::string text; } cases[] = {
        {1, 0, false, 0, {"00000"}, 0, ResText(IDS_QVE_CLEAR_REASON1)},
        {2, 0, false, 0, {"00000"}, 0, ResText(IDS_QVE_CLEAR_REASON2)},
        {4, 0, false, 0, {"00000"}, 0, ResText(IDS_QVE_CLEAR_REASON4)},
        {7, 0, false, 0, {"00000"}, 0, ""},
        {0, 2, true, 3, {"03001"}, 0, "text"},
        {0, 8, true, 4, {"04101"}, 10, "text"},
        {0, 8, true, 5, {"05100"}, 10, "text"},
        {0, 2, false, 3, {}, 0, ""},
        {0, 5, true, 3, {}, 0, ""},
    };
    for (auto &c : cases) {
        Fresh();
        // Printing, a queued first printer and a print count are preset. The checks then show
        // every ClearFlag call ends printing, empties the queue and writes PreCnt as "4", the
        // second value given to SetPrintCountFnV.
        g_Engine.InPrinting = TRUE;
        PushFirstPrinterFnBL(0);
        SetPrintCountFnV(10, 4);
        notify.reached.clear();
        PrEventSt e = Record(c.labeller, "text");
        EXPECT_EQ(VB_ClearFlag(c.reason, c.kind, c.record ? &e : nullptr, c.labeller), 1);
        EXPECT_EQ(Texts(notify), c.notices) << c.reason << "/" << c.kind;
        EXPECT_EQ(std::string(MessageSlotTable[c.slot]), c.text) << c.reason << "/" << c.kind;
        EXPECT_FALSE(g_Engine.InPrinting);
        EXPECT_EQ(FirstPrinterFnI(), -1);
        EXPECT_EQ(IniValue("PreCnt"), "4");
        // DisableButton is written as "0" exactly when ClearFlag writes a notice.
        EXPECT_EQ(IniValue("DisableButton"), c.notices.empty() ? "(none)" : "0");
        // The key is removed so the next case can again tell "(none)" from "0".
        WritePrivateProfileStringA("Print Condition", "DisableButton", nullptr, ZOLGetIniFileName());
    }
}

// ---- controller notices ----

// The print requests the engine sent itself in the last case.
std::vector<Reached> g_requests;

TEST_F(EngineEvents, ControllerMessagesOutsidePrintModeAreOnlyRelayed)
{
    // This relay window keeps its own procedure, unlike the notify and aux windows.
    FrontWindow relay;
    // A relay that answers 0 gets a copy made by NewQvVTMsg(1022), and both the copy and the
    // engine's block are released. A relay that answers 1 keeps its copy, so only the block is
    // released.
    struct { FrontWindow *to; LRESULT relayAnswer; std::vector<std::string> usb; } cases[] = {
        {nullptr, 0, {"QvSetSignalStatus(0)", "DelQvVTMsg(block)"}},
        {&relay, 0, {"QvSetSignalStatus(0)", "NewQvVTMsg(1022)", "DelQvVTMsg(block)", "DelQvVTMsg(block)"}},
        {&relay, 1, {"QvSetSignalStatus(0)", "NewQvVTMsg(1022)", "DelQvVTMsg(block)"}},
        // A relay window that carries the engine's procedure gets no copy,
        // which would come back through that procedure and be relayed
        // again without end; the notify window's own procedure has the
        // engine's block.
        {&notify, 1, {"QvSetSignalStatus(0)", "DelQvVTMsg(block)"}},
        {&aux, 1, {"QvSetSignalStatus(0)", "DelQvVTMsg(block)"}},
    };
    for (auto &c : cases) {
        const bool relayed = c.to == &relay;
        // Outside print mode, both message kinds are only relayed.
        for (const char *kind : {"011002", "051002"}) {
            SCOPED_TRACE(testing::Message() << kind << " relay window "
                                            << (c.to == &relay ? "own" : c.to == &notify ? "notify" : c.to ? "aux" : "none")
                                            << ", answer " << c.relayAnswer);
            Fresh();
            VB_SetWindow(c.to ? c.to->hwnd : nullptr, VBW_CTRL_RELAY);
            // The field is also written directly, so the relay target is exactly this case's
            // window, or none.
            g_Engine.CtrlRelayWindow = c.to ? c.to->hwnd : nullptr;
            relay.reached.clear();
            relay.qvusbAnswer = c.relayAnswer;
            // Controller messages are bound to the notify window. The baseline below is taken
            // after the bind, so the bind call is not counted.
            QvVTSubBindMsg(notify.hwnd, WM_QVUSB);
            usbCalls_ = QvUsbHookCallCount();
            int live = QvUsbHookLiveBlocks();
            // The message text goes out with status 7, and the call returns the notify window's
            // answer because the message is passed on.
            EXPECT_EQ(QvUsbHookSendMessage(kind, 7), FrontWindow::kAnswer);
            ASSERT_EQ(notify.reached.size(), 1u);
            EXPECT_EQ(notify.reached[0].text, kind);
            EXPECT_EQ(relay.reached.size(), relayed ? 1u : 0u);
            EXPECT_TRUE(aux.reached.empty());
            if (relayed) {
                EXPECT_EQ(relay.reached[0].text, kind);
                // The relay receives a separate block, so releasing either one leaves the other
                // valid.
                EXPECT_NE(relay.reached[0].lParam, notify.reached[0].lParam) << "the relay gets a copy";
            }
            EXPECT_EQ(UsbCalls(), c.usb);
            EXPECT_FALSE(g_Engine.InPrinting);
            EXPECT_EQ(start.Text(), "");
            // A relay that kept its copy releases it itself.
            if (relayed && c.relayAnswer)
                DelQvVTMsg((void *)relay.reached[0].lParam);
            EXPECT_EQ(QvUsbHookLiveBlocks(), live);
        }
    }
    // The relay window is unregistered so it is not used after the test.
    VB_SetWindow(nullptr, VBW_CTRL_RELAY);
}

struct ControllerCase {
    const char *name;
    const char *text;
    int status;
    std::function<void(EngineEvents *)> before;
    std::vector<std::string> notices;
    // These are the calls between the signal reset and the final release; the loop adds those two
    // around them.
    std::vector<std::string> usb;      // after QvSetSignalStatus(0), before the release
    std::function<void()> check;
    std::string box = {};              // part of the one box's text; empty: none
    // The texts expected on the start, text and value control windows; empty means nothing was
    // written.
    std::string startText = {}, textText = {}, valueText = {};
};

TEST_F(EngineEvents, ControllerMessagesInPrintMode)
{
    // For "011002", the status selects the outcome: -4 asks for a feed first, -3 nothing left, -2
    // shows a labeller message, -1 no row, and 7 starts printing. The text window gets the first
    // 32 characters of its message, and the value window gets the six characters after the
    // six-character kind, "654321".
    std::vector<ControllerCase> cases = {
        {"start window", "051002", 0, nullptr, {}, {"QvVtSubSendCmd(\"05\",\"0006\",null,0)"}, nullptr, "", "1"},
        {"start pending outside machine mode", "021002", 0, nullptr, {}, {},
         [] { EXPECT_FALSE(g_Engine.ControllerStartPending); }},
        {"start pending", "021002", 0, [](EngineEvents *) { g_Engine.MachineMode = TRUE; }, {"00401"}, {},
         [] { EXPECT_TRUE(g_Engine.ControllerStartPending); }},
        {"text window", "991001 0123456789012345678901234567890123456789", 0, nullptr, {}, {}, nullptr, "", "",
         "991001 0123456789012345678901234"},
        {"value window", "041002654321xyz", 0, nullptr, {}, {}, nullptr, "", "", "", "654321"},
        {"unknown kind", "123456", 0, nullptr, {}, {}, nullptr},
        {"feed before printing, machine", "011002", -4,
         [](EngineEvents *t) {
             // In machine mode with labeller 2 needing a feed, two "00000" notices are written,
             // and slot 0 holds the feed text built with 3. The case below, with labeller 1
             // needing a feed, builds it with 2.
             g_Engine.MachineMode = TRUE;
             g_Engine.FeedRequiredAll = TRUE;
             t->Printable(2);
             g_Engine.CassetteMode[2] = g_Engine.FeedRequired[2] = TRUE;
         },
         {"00000", "00000"}, {}, [] { EXPECT_EQ(std::string(MessageSlotTable[0]), ResText(IDS_QVE_FEED_FIRST, 3)); }},
        {"feed before printing", "011002", -4,
         [](EngineEvents *t) {
             g_Engine.FeedRequiredAll = TRUE;
             t->Printable(1);
             t->Printable(3);
             g_Engine.CassetteMode[1] = g_Engine.FeedRequired[1] = TRUE;
             g_Engine.FeedRequired[3] = TRUE;
         },
         {"00000"}, {}, [] { EXPECT_EQ(std::string(MessageSlotTable[0]), ResText(IDS_QVE_FEED_FIRST, 2)); }},
        {"nothing left", "011002", -3, [](EngineEvents *) { g_Engine.MachineMode = TRUE; }, {"00251"},
         {"QvVTSubAlarmError(2)"}, nullptr, ResText(IDS_QVE_NOTHING_LEFT)},
        {"labeller message", "011002", -2,
         [](EngineEvents *t) {
             // An active labeller 1 with a message and alarm 18 gives a box showing "head open"
             // and alarm error 1.
             t->Printable(1);
             g_MacRecords[1].SetMacMessageFnV("head open", 0);
             g_Engine.AlarmCode[1] = 18;
         },
         {}, {"QvVTSubAlarmError(1)"}, nullptr, "head open"},
        {"labeller message in machine mode", "011002", -2,
         [](EngineEvents *t) {
             // In machine mode, record 0's message is not shown because that labeller is not
             // active; the box shows labeller 2's "cover open" and raises alarm error 7.
             g_Engine.MachineMode = TRUE;
             g_MacRecords[0].SetMacMessageFnV("not printable", 0);
             t->Printable(2);
             g_MacRecords[2].SetMacMessageFnV("cover open", 0);
         },
         {"00251"}, {"QvVTSubAlarmError(7)"}, nullptr, "cover open"},
        {"no labeller message", "011002", -2, [](EngineEvents *t) { t->Printable(1); }, {}, {}, nullptr},
        {"no row", "011002", -1, nullptr, {"00000"}, {"QvVTSubAlarmError(7)"},
         [] { EXPECT_EQ(std::string(MessageSlotTable[0]), ResText(IDS_QVE_NO_ROW_SELECTED)); }},
        {"start signal", "011002", 7, nullptr, {}, {}, [] {
             // A start signal sets InPrinting, and the engine sends itself exactly one WM_EX_PRINT
             // with wParam -1.
             EXPECT_TRUE(g_Engine.InPrinting);
             EXPECT_EQ(g_requests, (std::vector<Reached>{{WM_EX_PRINT, (WPARAM)-1, 0, ""}}));
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Print mode is what sends these messages past the relay-only path of the test above.
        g_Engine.InPrintMode = TRUE;
        BoxWatch watch;
        if (c.before)
            c.before(this);
        QvVTSubBindMsg(notify.hwnd, WM_QVUSB);
        usbCalls_ = QvUsbHookCallCount();
        int live = QvUsbHookLiveBlocks();
        {
            // The spy records the engine's print requests only within this scope. Its list is kept
            // in g_requests, where the captureless check can read it.
            PrintRequestSpy spy(notify.hwnd);
            EXPECT_EQ(QvUsbHookSendMessage(c.text, c.status), FrontWindow::kAnswer);
            g_requests = spy.seen;
        }
        // The engine's block is released in every case, whatever the outcome.
        EXPECT_EQ(QvUsbHookLiveBlocks(), live);
        EXPECT_EQ(Texts(notify), c.notices);
        // Every case's calls start with QvSetSignalStatus(0) and end with the block's release.
        std::vector<std::string> usb = {"QvSetSignalStatus(0)"};
        usb.insert(usb.end(), c.usb.begin(), c.usb.end());
        usb.push_back("DelQvVTMsg(block)");
        EXPECT_EQ(UsbCalls(), usb);
        // At most one box is expected, and it must contain the case's text.
        ASSERT_EQ(watch.seen.size(), c.box.empty() ? 0u : 1u) << Describe(watch);
        if (!c.box.empty()) {
            EXPECT_NE(watch.seen[0].text.find(c.box), std::string::npos) << Describe(watch);
        }
        if (c.check)
            c.check();
        // All three control window texts are checked, so a write to the wrong window fails.
        EXPECT_EQ(start.Text(), c.startText);
        EXPECT_EQ(text.Text(), c.textText);
        EXPECT_EQ(value.Text(), c.valueText);
    }
}

TEST_F(EngineEvents, ControllerNoticesWithoutABlock)
{
    // Each case gives the notice kind and value, the expected QVUSB calls, the expected driver
    // calls, the expected notices, and the resource text of the one box (0 for none).
    struct { WPARAM kind; LPARAM value; std::vector<std::string> usb; std::vector<std::string> driver;
             std::vector<std::string> notices; UINT box; } cases[] = {
        {QVUSB_NOTICE_MESSAGE, 0, {"QvSetSignalStatus(0)"}, {}, {}, 0},
        {QVUSB_NOTICE_LINK_LOST, 0, {"QvSetSignalStatus(0)"}, {"QvPrSetSocketStauts(1)"}, {"06170"}, 0},
        {QVUSB_NOTICE_ERROR, 0, {"QvSetSignalStatus(0)", "QvVTSubAlarmError(6)"}, {}, {}, 0},
        {QVUSB_NOTICE_FAULT, 0, {"QvSetSignalStatus(0)"}, {}, {}, IDS_QVE_CTRL_FAULT_0},
        {QVUSB_NOTICE_FAULT, -1, {"QvSetSignalStatus(0)"}, {}, {}, IDS_QVE_CTRL_FAULT_1},
        {QVUSB_NOTICE_FAULT, 5, {"QvSetSignalStatus(0)"}, {}, {}, IDS_QVE_CTRL_FAULT_2},
        {9, 0, {"QvSetSignalStatus(0)"}, {}, {}, 0},
    };
    // Each case runs outside and inside print mode with the same expectations, so the handling of
    // these notices does not depend on InPrintMode.
    for (bool printMode : {false, true}) {
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", value " << c.value << ", print mode "
                                            << printMode);
            Fresh();
            g_Engine.InPrintMode = printMode;
            BoxWatch watch;
            QvVTSubBindMsg(notify.hwnd, WM_QVUSB);
            usbCalls_ = QvUsbHookCallCount();
            EXPECT_EQ(QvUsbHookSendNotice(c.kind, c.value), FrontWindow::kAnswer);
            // Every notice, including the unknown kind 9, is passed on to the notify window's
            // procedure.
            EXPECT_TRUE(PassedOn(notify, WM_QVUSB, c.kind, c.value));
            EXPECT_EQ(UsbCalls(), c.usb);
            EXPECT_EQ(fake.Calls(), c.driver);
            EXPECT_EQ(Texts(notify), c.notices);
            ASSERT_EQ(watch.seen.size(), c.box ? 1u : 0u) << Describe(watch);
            if (c.box) {
                // The fault value picks the box text: 0, -1 and 5 select the three different fault
                // resources.
                EXPECT_NE(watch.seen[0].text.find(ResText(c.box)), std::string::npos);
            }
        }
    }
}

} // namespace
