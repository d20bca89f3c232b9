// Print requests through the notify window of the engine's inner library:
// the stand-in driver bound and recording, labellers made printable by
// hand, the front end's notify window recording the notify texts and the
// events passed on to it.
#include "host.h"
#include <string.h>
#include <algorithm>
#include <thread>
#include "boxwatch.h"
#include "counters.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfixture.h"
#include "macrec.h"
#include "gdicount.h"
#include "printrequest.h"
#include "printroad.h"
#include "prdriver.h"
#include "tqlib.h"

namespace {

class PrintRequests : public testing::Test {
public:
    void SetUp() override
    {
        // Clears the USB hook's record so calls from an earlier test do not show up in this one.
        QvUsbHookReset();
        ASSERT_TRUE(fake.Loaded());
        EngineAttachFnV(GetModuleHandleA(nullptr));
        // Makes the fixture's front window the engine's notify window, so that notify texts and
        // events land in notify.reached.
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        // One 64 by 64 monochrome bitmap serves as PrintBitmap for every labeller that Printable
        // marks; TearDown deletes it.
        label = CreateBitmap(64, 64, 1, 1, nullptr);
        Fresh();
    }
    void TearDown() override
    {
        // Clears the engine state while the driver is still bound and the notify window still set,
        // undoing SetUp in reverse order.
        Fresh();
        UnbindPrinterDriverFnBL(&g_Driver);
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        DeleteObject(label);
        QvUsbHookReset();
        // A null value deletes the key, so the next test reads these print-condition settings as
        // absent.
        for (const char *key : {"PreCnt", "DisableButton"})
            WritePrivateProfileStringA("Print Condition", key, nullptr, ZOLGetIniFileName());
        // A null key deletes the whole section, including the Counter1 and Counter2 entries
        // written by CountersAdvanceByTheirSteps.
        WritePrivateProfileStringA("Global Counter", nullptr, nullptr, ZOLGetIniFileName());
        WritePrivateProfileStringA("System Data", "MaxResourceCount", nullptr, ZOLGetIniFileName());
        WritePrivateProfileStringA("System Data", "CheckResource", nullptr, ZOLGetIniFileName());
        // After the ini keys are removed, the cached resource settings are dropped so the next
        // check does not use values a test wrote.
        ForgetResourceSettingsFnV();
    }
    // Nothing printable, no job, nothing recorded; the driver answers '0'
    // to every query, and labels up to 80 mm wide fit.
    void Fresh()
    {
        EngineStateSt s = EngineStateInitial();
        // Only the notify window binding made in SetUp survives; every other engine field goes
        // back to EngineStateInitial.
        s.NotifyWindow = g_Engine.NotifyWindow;
        s.NotifySavedProc = g_Engine.NotifySavedProc;
        g_Engine = s;
        // The message slots are emptied so that each assertion on slot 0 or slot 10 sees only the
        // text of the current case.
        memset(MessageSlotTable, 0, sizeof MessageSlotTable);
        // Each labeller loses its message, open/loaded/disabled flags, bitmap, items, database
        // file names and used counters; empty file names are what later cases rely on when they
        // add one.
        for (auto &r : g_MacRecords) {
            r.SetMacMessageFnV(nullptr, 0);
            r.IsOpen = r.IsLoaded = r.IsDisabled = 0;
            r.PrintBitmap = nullptr;
            r.Header.wItemCount = 0;
            r.Header.dwDataSize = 0;
            memset(r.Header.szDbsFile, 0, sizeof r.Header.szDbsFile);
            memset(r.CounterUsed, 0, sizeof r.CounterUsed);
        }
        ResetPrintStateFnI();
        ResetPrintCountFnV();
        fake.Reset();
        fake.SetResult("QvPrIoControl.char", '0');
        // With a limit of 800, the "too wide" cases use a width of 801 and the default width of
        // 500 fits.
        g_PrintDataB.wMaxWidth = 800;
        g_PrintDataB.wDensity = 100;   // one dot per format unit
        // Snapshot of the hook's call count; UsbCalls returns only the calls made after this
        // point.
        usbCalls_ = QvUsbHookCallCount();
        notify.reached.clear();
    }
    // Marks labeller n open and loaded with a label of the given width (500 by default), a length
    // of 700 and the shared bitmap; IsDisabled keeps whatever Fresh or the case set.
    void Printable(int n, uint16_t width = 500)
    {
        MacRecSt &r = g_MacRecords[n];
        r.IsOpen = r.IsLoaded = 1;
        r.Header.wLabelWidth = width;
        r.Header.wLabelLength = 700;
        r.PrintBitmap = label;
    }
    LRESULT Request(int labeller, int kind)
    {
        // The labeller travels in the low word as a 16-bit value, so -1 (every labeller) becomes
        // 0xFFFF; the kind goes in the high word: 0 for production, 1 for a test print, 2 for
        // stripes, as the tests below use them.
        return SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM((WORD)(int16_t)labeller, kind), 0);
    }
    std::vector<std::string> Texts() const
    {
        // Collects the notify texts in the order the window received them.
        std::vector<std::string> texts;
        for (auto &r : notify.reached)
            if (r.msg == WM_SETTEXT)
                texts.push_back(r.text);
        return texts;
    }
    std::vector<int> Events() const
    {
        // Collects the event code carried in the low word of each WM_EX_PRTEVENT.
        std::vector<int> codes;
        for (auto &r : notify.reached)
            if (r.msg == WM_EX_PRTEVENT)
                codes.push_back((int)LOWORD(r.wParam));
        return codes;
    }
    // The labellers the recorded calls of a driver entry went to.
    std::vector<int> LabellersOf(const std::string &entry) const
    {
        // Each recorded call starts with "entry(labeller,", so atoi reads the number just past the
        // bracket; for example "QvPrPrintOneLabel(2,…" gives 2.
        std::vector<int> out;
        for (auto &call : fake.CallsOf(entry + "("))
            out.push_back(atoi(call.c_str() + entry.size() + 1));
        return out;
    }
    std::vector<std::string> UsbCalls() const
    {
        // Skips the calls counted at the last Fresh; min keeps the start inside the list if the
        // hook's record is shorter than the snapshot.
        auto all = QvUsbHookCalls();
        return std::vector<std::string>(all.begin() + std::min<size_t>(usbCalls_, all.size()), all.end());
    }
    static std::vector<int> Queue()
    {
        // A copy of the entries currently in the first printer queue, in queue order.
        return std::vector<int>(FirstPrinterQueue.entries, FirstPrinterQueue.entries + FirstPrinterQueue.count);
    }

    FakeDriver fake;
    FrontWindow notify;
    HBITMAP label = nullptr;
    // Number of USB hook calls already recorded at the last Fresh.
    size_t usbCalls_ = 0;
};

// What a production request sends, queues and counts.
TEST_F(PrintRequests, ProductionRequests)
{
    // Per case: the labeller to request (-1 means every labeller), the setup, the labellers that
    // received QvPrPrintOneLabel, the queue afterwards, the labels still to request, and whether
    // the request is expected to succeed.
    struct Case {
        const char *name;
        int labeller;
        std::function<void(PrintRequests *)> before;
        std::vector<int> printedOn;
        std::vector<int> queue;
        uint32_t toRequest;   // of 3
        bool ok;
    } cases[] = {
        {"one labeller", 0, [](PrintRequests *t) { t->Printable(0); }, {0}, {0}, 2, true},
        {"every labeller, continuously", -1,
         [](PrintRequests *t) { t->Printable(1); t->Printable(2); g_Engine.ContinuousOn = TRUE; }, {1, 2}, {1}, 2,
         true},
        // The report that is counted comes from a labeller the label reached.
        {"labeller 2 while 0 can print too", 2, [](PrintRequests *t) { t->Printable(0); t->Printable(2); }, {2},
         {2}, 2, true},
        {"disabled labeller", 1, [](PrintRequests *t) { t->Printable(1); g_MacRecords[1].IsDisabled = 1; }, {}, {},
         3, false},
        {"not in labelling mode", 0, [](PrintRequests *t) { t->Printable(0); t->fake.SetResult("QvPrIoControl.char", '1'); },
         {}, {}, 3, false},
        {"under maintenance", 0, [](PrintRequests *t) { t->Printable(0); t->fake.SetResult("QvPrIoControl.char", '2'); },
         {}, {}, 3, false},
        {"too wide", 0, [](PrintRequests *t) { t->Printable(0, 801); }, {}, {}, 3, false},
        {"refused by the driver", 0, [](PrintRequests *t) { t->Printable(0); t->fake.SetResult("QvPrPrintOneLabel", PRRES_FAILED); },
         {0}, {}, 3, false},
        {"one of two refused", -1,
         [](PrintRequests *t) { t->Printable(0, 801); t->Printable(3); g_Engine.ContinuousOn = TRUE; }, {3}, {3}, 2,
         true},
        {"no driver", 0, [](PrintRequests *t) { t->Printable(0); UnbindPrinterDriverFnBL(&g_Driver); }, {}, {}, 3,
         false},
        {"every labeller without a source", -1, [](PrintRequests *t) { t->Printable(0); }, {}, {}, 3, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean; the driver is bound again because the "no driver" case leaves
        // g_Driver unbound.
        Fresh();
        if (!g_Driver.module) {
            ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        }
        // Three labels to request, so a successful production print leaves 2 and a refusal leaves
        // 3.
        SetPrintCountFnV(3, 0);
        g_Engine.InPrinting = TRUE;
        // Counter A of every labeller is in use.
        for (auto &r : g_MacRecords) {
            r.CounterUsed[2] = 1;
            r.FmtCounterA = MacCounterSt{0, 5, 1, 1, 99};
        }
        c.before(this);
        // The message returns 1 whether the request is refused or not, so the outcome is read from
        // the driver calls, the queue and the counts.
        EXPECT_EQ(Request(c.labeller, 0), 1);
        EXPECT_EQ(LabellersOf("QvPrPrintOneLabel"), c.printedOn);
        EXPECT_EQ(Queue(), c.queue);
        PrintCountSt counts;
        GetPrintCountFnV(&counts);
        EXPECT_EQ(counts.toRequest, c.toRequest);
        EXPECT_EQ(g_Engine.LastRequestOk, c.ok ? 1 : 0);
        EXPECT_EQ(g_Engine.InPrinting != 0, c.ok);
        // Only labellers that IsMacActiveFnBL reports as active have their counter checked.
        for (int n = 0; n < 4; n++)
            if (IsMacActiveFnBL(n)) {
                EXPECT_EQ(g_MacRecords[n].FmtCounterA.lValue, c.ok ? 6 : 5) << "labeller " << n;
            }
        // Every print call has to carry the continuous flag that matches ContinuousOn, as cont=1
        // or cont=0.
        for (auto &call : fake.CallsOf("QvPrPrintOneLabel("))
            EXPECT_NE(call.find(g_Engine.ContinuousOn ? "cont=1}" : "cont=0}"), std::string::npos) << call;
    }
}

TEST_F(PrintRequests, Refusals)
{
    // Per case: the setup, the expected text in message slot 0, the notify texts, the message
    // boxes shown and the events passed to the notify window.
    struct Case {
        const char *name;
        std::function<void(PrintRequests *)> before;
        std::string slot0;
        std::vector<std::string> notices;
        std::vector<int> boxes;   // message numbers; 0 a labeller's own text
        std::vector<int> events;
    } cases[] = {
        {"labeller 2 must feed", [](PrintRequests *) { g_Engine.CassetteMode[1] = g_Engine.FeedRequired[1] = TRUE; },
         ResText(IDS_QVE_FEED_FIRST, 2), {"00000"}, {}, {}},
        {"liner-less stop", [](PrintRequests *) { g_Engine.LinerlessStop[0] = TRUE; }, ResText(IDS_QVE_LINERLESS_STOP),
         {"00000"}, {}, {}},
        {"the machine must feed", [](PrintRequests *) { g_Engine.MachineMode = TRUE; g_Engine.MachineWorkFlag = 1; g_Engine.FeedRequiredAll = TRUE; },
         ResText(IDS_QVE_FEED_FIRST, 1), {"00000"}, {}, {}},
        {"no row selected", [](PrintRequests *) { strcpy(g_MacRecords[1].Header.szDbsFile[1], "goods.dbs"); }, "",
         {}, {IDS_QVE_NO_ROW_SELECTED}, {PRTEV_ALARM_7}},
        {"nothing left", [](PrintRequests *) { ClearPrintCountFnV(); }, "", {}, {IDS_QVE_NOTHING_LEFT},
         {PRTEV_ALARM_2}},
        {"all requested", [](PrintRequests *) { for (int i = 0; i < 3; i++) DecPrintTargetFnV(); }, "", {}, {}, {}},
        {"a labeller's message", [](PrintRequests *) { g_MacRecords[1].SetMacMessageFnV("ヘッドが開いています", 0); },
         "", {}, {0}, {PRTEV_ALARM_7}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Labellers 0 and 1 can print, with three labels to request, continuous printing on and
        // the last request marked good, so each refusal has to clear LastRequestOk.
        Printable(0);
        Printable(1);
        SetPrintCountFnV(3, 0);
        g_Engine.ContinuousOn = TRUE;
        g_Engine.LastRequestOk = 1;
        c.before(this);
        // Notices raised during setup are dropped so that only those from the request are
        // compared.
        notify.reached.clear();
        // Records the message boxes shown while it is in scope.
        BoxWatch watch;
        EXPECT_EQ(Request(-1, 0), 1);
        EXPECT_EQ(g_Engine.LastRequestOk, 0) << "continuous printing would ask again";
        EXPECT_FALSE(g_Engine.InPrinting);
        EXPECT_EQ(std::string(MessageSlotTable[0]), c.slot0);
        EXPECT_EQ(Texts(), c.notices);
        EXPECT_EQ(Events(), c.events);
        // MessageIds gives negative numbers for boxes that are not among the listed ids; these
        // become 0, which is how the "a labeller's message" case expects its own text.
        std::vector<int> ids = MessageIds(watch, {IDS_QVE_NO_ROW_SELECTED, IDS_QVE_NOTHING_LEFT});
        for (int &id : ids)
            id = id < 0 ? 0 : id;
        EXPECT_EQ(ids, c.boxes);
        // No refusal may reach the driver or leave anything queued.
        EXPECT_TRUE(fake.CallsOf("QvPrPrintOneLabel").empty());
        EXPECT_TRUE(Queue().empty());
    }
}

TEST_F(PrintRequests, AFullQueueRaisesTheWarningAndResetsThePrintState)
{
    Printable(0);
    SetPrintCountFnV(20, 0);
    // Fills the queue to PRINT_QUEUE_SIZE entries, so the request finds no room.
    for (int i = 0; i < PRINT_QUEUE_SIZE; i++)
        PushFirstPrinterFnBL(0);
    notify.reached.clear();
    EXPECT_EQ(Request(0, 0), 1);
    EXPECT_TRUE(fake.CallsOf("QvPrPrintOneLabel").empty());
    // The queue-full text goes to slot 10, not slot 0.
    EXPECT_EQ(std::string(MessageSlotTable[10]), ResText(IDS_QVE_QUEUE_FULL));
    EXPECT_EQ(Texts(), std::vector<std::string>{"05100"});
    // Resetting the print state empties the full queue.
    EXPECT_TRUE(Queue().empty());
    auto usb = UsbCalls();
    // The reset also sends QvBusyStatusFnV(0) through the USB hook.
    EXPECT_NE(std::find(usb.begin(), usb.end(), "QvBusyStatusFnV(0)"), usb.end());
    // The lock is free for another thread.
    std::thread other([] { EXPECT_TRUE(TryEnterCriticalSection(&PrintStateLock)); LeaveCriticalSection(&PrintStateLock); });
    other.join();
}

TEST_F(PrintRequests, TestAndStripePrints)
{
    Printable(1);
    SetPrintCountFnV(3, 0);
    // Kind 1 is a test print for labeller 1.
    EXPECT_EQ(Request(1, 1), 1);
    auto tests = fake.CallsOf("QvPrPrintTestLabel(");
    ASSERT_EQ(tests.size(), 1u);
    // rfind with position 0 checks that the call starts with the prefix; here the second argument
    // is 0, whereas the stripe print further down passes 99.
    EXPECT_EQ(tests[0].rfind("QvPrPrintTestLabel(1,0,", 0), 0u) << tests[0];
    EXPECT_TRUE(Queue().empty());
    PrintCountSt counts;
    GetPrintCountFnV(&counts);
    EXPECT_EQ(counts.toRequest, 3u) << "a test print counts nothing";

    fake.ClearCalls();
    // A labeller that must feed blocks test prints too; the text carries 2 for labeller index 1.
    g_Engine.CassetteMode[1] = g_Engine.FeedRequired[1] = TRUE;
    EXPECT_EQ(Request(1, 1), 1);
    EXPECT_EQ(std::string(MessageSlotTable[0]), ResText(IDS_QVE_FEED_FIRST, 2));
    EXPECT_TRUE(fake.CallsOf("QvPrPrintTestLabel").empty());

    // The stripes go out and print as a test label; then the label goes
    // back to the labeller.
    fake.ClearCalls();
    g_Engine.CassetteMode[1] = g_Engine.FeedRequired[1] = FALSE;
    // Kind 2 requests stripes for labeller 1.
    EXPECT_EQ(Request(1, 2), 1);
    EXPECT_EQ(g_MacRecords[1].StripeBitmap, nullptr) << "the stripe bitmap is kept";
    auto calls = fake.Calls();
    // The stripe request makes exactly three driver calls: send bitmap, test print, send bitmap.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("QvPrSendBmpData(1,", 0), 0u) << calls[0];
    // Only the final argument of the two QvPrSendBmpData calls is compared: 0 for the first call
    // and 1 for the second.
    EXPECT_EQ(calls[0].substr(calls[0].size() - 3), ",0)");
    EXPECT_EQ(calls[1].rfind("QvPrPrintTestLabel(1,99,", 0), 0u) << calls[1];
    EXPECT_EQ(calls[2].rfind("QvPrSendBmpData(1,", 0), 0u) << calls[2];
    EXPECT_EQ(calls[2].substr(calls[2].size() - 3), ",1)");
}

// A barcode body with position, extent and direction.
std::string Barcode(int x, int y, int w, int h, int direction)
{
    // The body is a zero-filled buffer the size of BarcodeItemSt holding a copy of the struct;
    // each value is cast to 16 bits.
    std::string b(sizeof(BarcodeItemSt), '\0');
    BarcodeItemSt bc = {};
    bc.sX = (int16_t)x, bc.sY = (int16_t)y, bc.sWidth = (int16_t)w, bc.sHeight = (int16_t)h;
    bc.wDirection = (uint16_t)direction;
    memcpy(&b[0], &bc, sizeof bc);
    return b;
}

TEST_F(PrintRequests, PasteOffsets)
{
    // Label 500 wide, 700 long; one dot per unit.
    struct Case {
        const char *name;
        // Each barcode's position, extent and direction are shown in the Barcode calls; the
        // expected x and y are the offsets GetPasteOffsetFnV writes.
        std::vector<std::string> barcodes;   // bodies; the first printed one lying on the label counts
        unsigned firstFlags;
        int x, y;
    } cases[] = {
        {"direction 0", {Barcode(10, 100, 200, 50, 0)}, ITEM_FLAG_PRINT, 550, 50},
        {"direction 1", {Barcode(10, 100, 200, 50, 1)}, ITEM_FLAG_PRINT, 600, 200},
        {"direction 2", {Barcode(10, 100, 200, 50, 2)}, ITEM_FLAG_PRINT, 600, -50},
        {"direction 3", {Barcode(60, 100, 200, 50, 3)}, ITEM_FLAG_PRINT, 400, 200},
        // Partly above the label: the overhang comes off offset y.
        {"over the top", {Barcode(10, 660, 200, 50, 0)}, ITEM_FLAG_PRINT, 0, 40},
        {"off the label, the next one counts", {Barcode(600, 100, 200, 50, 0), Barcode(10, 100, 200, 50, 0)},
         ITEM_FLAG_PRINT, 550, 50},
        {"not printed, the next one counts", {Barcode(10, 300, 200, 50, 0), Barcode(10, 100, 200, 50, 0)}, 0, 550,
         50},
        {"none", {}, ITEM_FLAG_PRINT, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Printable(0);
        MacRecSt *r = &g_MacRecords[0];
        // A text item comes first, so the scan has to pass over items that are not barcodes.
        PutItem(r, 1, 0, std::string(8, '\0'));   // a text item first
        for (size_t i = 0; i < c.barcodes.size(); i++)
            PutItem(r, ITEM_KIND_BARCODE, 10, c.barcodes[i], i == 0 ? c.firstFlags : ITEM_FLAG_PRINT);
        PrParaSt para = {};
        // Both offsets start at 77, so a case that wrote nothing would show 77; the "none" case
        // expects 0.
        para.lOffsetX = para.lOffsetY = 77;
        GetPasteOffsetFnV(0, &para, 0);
        EXPECT_EQ(para.lOffsetX, c.x);
        EXPECT_EQ(para.lOffsetY, c.y);
        // An empty value puts no offsets.
        GetPasteOffsetFnV(0, &para, 1);
        EXPECT_EQ(para.lOffsetX, 0);
        EXPECT_EQ(para.lOffsetY, 0);
    }
}

TEST_F(PrintRequests, CountersAdvanceByTheirSteps)
{
    // Blocks are {tag, value, step, lower, upper}.
    struct { MacCounterSt block; int32_t after; const char *globalAfter; } cases[] = {
        {{0, 9, 1, 1, 9}, 1, "1 1 1 9"},
        {{0, 1, -1, 1, 9}, 9, "9 -1 1 9"},
        {{0, 998, 5, 0, 999}, 0, "0 5 0 999"},
        {{0, -15, -10, -20, 0}, 0, "0 -10 -20 0"},
    };
    // Fresh does not reset g_Counters, so they are saved here and restored after the loop.
    const CounterStateSt saved = g_Counters;
    for (auto &c : cases) {
        SCOPED_TRACE(c.globalAfter);
        Fresh();
        Printable(0);
        MacRecSt &r = g_MacRecords[0];
        // In use are format counter A, global counter 2 and both database slots; counter B and
        // global counter 1 are left unused to check they do not move.
        r.CounterUsed[COUNTER_FMT_A] = 1;
        r.CounterUsed[COUNTER_GLOBAL1 + 1] = 1;
        r.CounterUsed[COUNTER_DBSLOT1] = 1;
        r.CounterUsed[COUNTER_DBSLOT1 + 1] = 1;
        r.FmtCounterA = c.block;
        r.FmtCounterB = c.block;
        g_Counters.Global[0] = c.block;
        g_Counters.Global[1] = c.block;
        g_Counters.Slot[0] = c.block;
        g_Counters.Slot[1] = c.block;
        // Slot 1 has row 3 selected and slot 2 has none (-1), so only slot 1 advances.
        g_Engine.SelectedRowTable[0][0] = 3;
        g_Engine.SelectedRowTable[0][1] = -1;
        // Counter1 holds a value that must survive untouched; Counter2 starts empty and is
        // expected to hold "value step lower upper" afterwards.
        WritePrivateProfileStringA("Global Counter", "Counter1", "7 7 7 7", ZOLGetIniFileName());
        WritePrivateProfileStringA("Global Counter", "Counter2", "", ZOLGetIniFileName());
        AdvanceCountersFnV();
        EXPECT_EQ(r.FmtCounterA.lValue, c.after);
        EXPECT_EQ(r.FmtCounterB.lValue, c.block.lValue) << "counter B is not in use";
        EXPECT_EQ(g_Counters.Global[1].lValue, c.after);
        EXPECT_EQ(g_Counters.Global[0].lValue, c.block.lValue) << "global counter 1 is not in use";
        EXPECT_EQ(g_Counters.Slot[0].lValue, c.after);
        EXPECT_EQ(g_Counters.Slot[1].lValue, c.block.lValue) << "slot 2 has no selected row";
        char text[64];
        GetPrivateProfileStringA("Global Counter", "Counter2", "", text, sizeof text, ZOLGetIniFileName());
        EXPECT_STREQ(text, c.globalAfter);
        GetPrivateProfileStringA("Global Counter", "Counter1", "", text, sizeof text, ZOLGetIniFileName());
        EXPECT_STREQ(text, "7 7 7 7") << "counter 1 is not in use";
    }
    g_Counters = saved;
}

TEST_F(PrintRequests, TheResourceStop)
{
    // A missing CheckResource with a limit of "0" stops; CheckResource set to "0" does not stop;
    // with neither key present there is no stop.
    struct { const char *check, *max; bool stop; } cases[] = {
        {nullptr, "0", true}, {"0", "0", false}, {nullptr, nullptr, false},
    };
    for (auto &c : cases) {
        Fresh();
        WritePrivateProfileStringA("System Data", "CheckResource", c.check, ZOLGetIniFileName());
        WritePrivateProfileStringA("System Data", "MaxResourceCount", c.max, ZOLGetIniFileName());
        // The settings are dropped after the ini write so that the check reads the keys just
        // written.
        ForgetResourceSettingsFnV();
        Printable(0);
        SetPrintCountFnV(3, 0);
        notify.reached.clear();
        BoxWatch watch;
        // FALSE is the stop; it shows exactly one box.
        EXPECT_EQ(CheckResourceFnBL(nullptr), c.stop ? FALSE : TRUE);
        if (!c.stop) {
            EXPECT_TRUE(watch.seen.empty());
            continue;
        }
        ASSERT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(watch.seen[0].caption, "エラー");
        EXPECT_EQ(watch.seen[0].text, "リソースが不足のため、アプリを再起動してください。");
        EXPECT_EQ(Texts(), std::vector<std::string>{"00261"});
        // The stop sends exactly one command through the USB hook.
        EXPECT_EQ(UsbCalls(), std::vector<std::string>{"QvVtSubSendCmd(\"05\",\"0002\",\"0\",1)"});
        // A request stops there.
        BoxWatch second;
        // A production request after the stop shows one more box and prints nothing.
        EXPECT_EQ(Request(0, 0), 1);
        EXPECT_TRUE(fake.CallsOf("QvPrPrintOneLabel").empty());
        EXPECT_EQ(second.seen.size(), 1u);
    }

    // Fewer handles than the limit but more GDI objects: the stop with the
    // GDI text.
    Fresh();
    std::vector<HBRUSH> brushes;
    // The brushes raise the GDI object count but not the count of kernel handles.
    for (int i = 0; i < 3000; i++)
        brushes.push_back(CreateSolidBrush(RGB(i & 255, i >> 8, 0)));
    DWORD handles = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handles));
    DWORD gdi = GdiObjectCount();
    ASSERT_GT(gdi, handles + 200) << "the brushes are GDI objects, not handles";
    WritePrivateProfileStringA("System Data", "CheckResource", nullptr, ZOLGetIniFileName());
    // The limit lies between the two counts; with 400 handles and 3300 GDI objects it would be
    // 1850, so only the GDI count is over it.
    WritePrivateProfileStringA("System Data", "MaxResourceCount", std::to_string((handles + gdi) / 2).c_str(),
                               ZOLGetIniFileName());
    ForgetResourceSettingsFnV();
    Printable(0);
    notify.reached.clear();
    {
        BoxWatch watch;
        EXPECT_EQ(CheckResourceFnBL(nullptr), FALSE);
        ASSERT_EQ(watch.seen.size(), 1u);
        EXPECT_EQ(watch.seen[0].text, "GDIリソースが不足のため、アプリを再起動してください。");
        EXPECT_EQ(Texts(), std::vector<std::string>{"00261"});
    }
    for (HBRUSH b : brushes)
        DeleteObject(b);
    // The settings are read again so that the check runs with the brushes deleted.
    ForgetResourceSettingsFnV();
    EXPECT_EQ(CheckResourceFnBL(nullptr), TRUE) << "with the brushes gone";
}

TEST_F(PrintRequests, TimedStart)
{
    // Per case: the setup, the value SendStartTimerFnV returns, and the labellers that received
    // QvPrSendTimeStartCommand.
    struct Case {
        const char *name;
        std::function<void(PrintRequests *)> before;
        int result;
        std::vector<int> started;
    } cases[] = {
        {"two labellers", nullptr, 1, {0, 2}},
        {"none can print", [](PrintRequests *) { g_MacRecords[0].IsDisabled = g_MacRecords[2].IsDisabled = 1; }, 0, {}},
        {"no row", [](PrintRequests *) { strcpy(g_MacRecords[0].Header.szDbsFile[0], "a.dbs"); }, 0xFFFF, {}},
        {"a message", [](PrintRequests *) { g_MacRecords[2].SetMacMessageFnV("x", 0); }, 0xFFFE, {}},
        {"nothing left", [](PrintRequests *) { ClearPrintCountFnV(); }, 0xFFFD, {}},
        {"machine must feed", [](PrintRequests *) { g_Engine.MachineMode = TRUE; g_Engine.FeedRequiredAll = TRUE; }, 0xFFFC, {}},
        {"liner-less stop", [](PrintRequests *) { g_Engine.LinerlessStop[2] = TRUE; }, 0xFFFB, {}},
        {"labeller must feed", [](PrintRequests *) { g_Engine.CassetteMode[2] = g_Engine.FeedRequired[2] = TRUE; }, 0xFFFC, {}},
        {"all requested", [](PrintRequests *) { for (int i = 0; i < 3; i++) DecPrintTargetFnV(); }, 0, {}},
        {"not in labelling mode", [](PrintRequests *t) { t->fake.SetResult("QvPrIoControl.char", '1'); }, 0, {}},
        {"refused by the driver", [](PrintRequests *t) { t->fake.SetResult("QvPrSendTimeStartCommand", 0); }, 0, {0}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Printable(0);
        Printable(2);
        SetPrintCountFnV(3, 0);
        if (c.before)
            c.before(this);
        // Labellers 0 and 2 are printable; the refusal codes run from 0xFFFF (no row) down to
        // 0xFFFB (liner-less stop), and in the "refused by the driver" case the failure on
        // labeller 0 stops the sending before labeller 2.
        EXPECT_EQ(SendStartTimerFnV(-1), c.result);
        EXPECT_EQ(LabellersOf("QvPrSendTimeStartCommand"), c.started);
        // The timed start is marked as sent only when the result is 1.
        EXPECT_EQ(g_Engine.TimeStartSent != 0, c.result == 1);
    }
    // A timed start lets requests for every labeller through.
    Fresh();
    Printable(0);
    SetPrintCountFnV(3, 0);
    // With non-stop on, a request for every labeller prints nothing until a timed start has been
    // sent, and afterwards prints on labeller 0.
    g_Engine.NonStopOn = TRUE;
    EXPECT_EQ(Request(-1, 0), 1);
    EXPECT_TRUE(fake.CallsOf("QvPrPrintOneLabel").empty());
    EXPECT_EQ(SendStartTimerFnV(-1), 1);
    EXPECT_EQ(Request(-1, 0), 1);
    EXPECT_EQ(LabellersOf("QvPrPrintOneLabel"), std::vector<int>{0});
}

TEST_F(PrintRequests, FrontEndChecks)
{
    Printable(0);
    SetPrintCountFnV(3, 0);
    {
        BoxWatch watch;
        EXPECT_TRUE(VB_CheckPrintConditionFnBL());
        EXPECT_TRUE(watch.seen.empty());
    }
    // A database file named in slot 2 with no row selected refuses the check with a box but passes
    // no event, whereas a request passes PRTEV_ALARM_7 in the same situation.
    strcpy(g_MacRecords[0].Header.szDbsFile[2], "c.dbs");
    {
        BoxWatch watch;
        EXPECT_FALSE(VB_CheckPrintConditionFnBL());
        EXPECT_EQ(MessageIds(watch, {IDS_QVE_NO_ROW_SELECTED}), std::vector<int>{IDS_QVE_NO_ROW_SELECTED});
        EXPECT_TRUE(Events().empty());
    }
    // Selecting row 4 for slot 2 lets the check pass again.
    g_Engine.SelectedRowTable[0][2] = 4;
    EXPECT_TRUE(VB_CheckPrintConditionFnBL());
    // Every label of the job requested, one still awaited: refused with
    // nothing shown.
    for (int k = 0; k < 3; k++)
        DecPrintTargetFnV();
    {
        BoxWatch watch;
        notify.reached.clear();
        EXPECT_FALSE(VB_CheckPrintConditionFnBL());
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        EXPECT_TRUE(Texts().empty());
    }
    // Restores three labels to request for the printing checks that follow.
    SetPrintCountFnV(3, 0);

    // In printing: the print state is reset with the reason's text.
    EXPECT_FALSE(VB_CheckIsInPrinting(2));
    PushFirstPrinterFnBL(0);
    notify.reached.clear();
    EXPECT_TRUE(VB_CheckIsInPrinting(2));
    EXPECT_EQ(std::string(MessageSlotTable[0]), ResText(IDS_QVE_CLEAR_REASON2));
    EXPECT_EQ(Texts(), std::vector<std::string>{"00000"});
    EXPECT_TRUE(Queue().empty());
    // In special mode 1, a check with argument 1 reports false and leaves printing on.
    g_Engine.InPrinting = TRUE;
    g_Engine.SpecialMode = 1;
    EXPECT_FALSE(VB_CheckIsInPrinting(1));
    EXPECT_TRUE(g_Engine.InPrinting);
}

} // namespace
