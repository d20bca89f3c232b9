// Status frames of the labellers: each code with its acknowledgement, its
// counters and keys, its events and reports; frames cut anywhere; the
// near-end output across labellers; handlers that shut the driver down.
#include "driverhost.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include "childtest.h"
#include "qvusb_hooks.h"

namespace {

class Status : public DriverTest {};

// An event as the table names it: code, code-labeller byte, text.
struct Ev {
    WPARAM code;
    int labeller;
    std::string text;
    bool operator==(const Ev &o) const { return code == o.code && labeller == o.labeller && text == o.text; }
};
std::ostream &operator<<(std::ostream &os, const Ev &e)
{
    return os << "{" << e.code << ", " << e.labeller << ", \"" << e.text << "\"}";
}

std::vector<Ev> Events(const EventWindow &w)
{
    std::vector<Ev> out;
    for (const DriverEvent &e : w.events) out.push_back({e.code, e.labeller, e.text});
    return out;
}

std::vector<std::string> AckCodes(LabellerSim &sim)
{
    std::vector<std::string> codes;
    for (const SimRecord &a : sim.Acks()) codes.push_back(a.Code());
    return codes;
}

std::vector<std::string> UsbCalls(const char *prefix)
{
    std::vector<std::string> out;
    for (const std::string &c : QvUsbHookCalls())
        if (c.compare(0, strlen(prefix), prefix) == 0) out.push_back(c);
    return out;
}

// Sends frames and runs the window until the acknowledgements came and
// the window's events settled.
void Deliver(Rig &rig, int n, const std::string &bytes, size_t acks)
{
    ASSERT_TRUE(rig[n].SendStatus(bytes));
    PumpUntil([&] { return rig[n].Acks().size() >= acks; }, 3000);
    Pump(150);
}

}  // namespace

TEST_F(Status, EachCodeItsAcknowledgementAndEvents)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const std::string maint = rig[0].Requests()[2].bytes.substr(12);
    const bool mode1 = maint[80] == '1';
    const std::string none;
    struct {
        const char *what;
        std::function<void()> before;
        std::string payload_code, payload;
        std::vector<std::string> acks;
        std::vector<Ev> events;
    } cases[] = {
        {"no cassette", nullptr, "2040", "000", {"3040"}, {{PRTEV_NOTICE, 0, none}}},
        {"cassette in", nullptr, "2040", "1AB", {"3040"}, {{PRTEV_NOTICE, 10, none}, {PRTEV_NEED_FEED, 10, none}}},
        {"cassette in, replies off", [] { QvPrReplyLabeller(0); }, "2040", "1CD", {"3040"}, {}},
        {"status report, replies off", nullptr, "2030", "", {"3030"}, {}},
        {"status report", [] { QvPrReplyLabeller(1); }, "2030", "", {"3030"}, {{PRTEV_NOTICE, 20, none}}},
        {"shutdown request", nullptr, "1999", "", {}, {{PRTEV_SHUTDOWN, -1, none}}},
        {"error 1 before error 6", nullptr, "2096", "1000010000", {"3096"},
         {{PRTEV_ALARM_1, 0, ResText(60112, {1})}, {PRTEV_ERROR, 0, ResText(60112, {1})}}},
        {"error 3 without a cassette", nullptr, "2096", "0010000000", {"3096"},
         {{PRTEV_ERROR, 0, ResText(60114, {1})}}},
        {"error 3 with a cassette", [] { EXPECT_EQ(SetIsCassette(0, 1), 0); }, "2096", "0010000000", {"3096"},
         {{PRTEV_ALARM_1, 0, ResText(60148, {1})}, {PRTEV_ERROR, 0, ResText(60148, {1})}}},
        {"error 4 with a cassette", nullptr, "2096", "0001000000", {"3096"},
         {{PRTEV_ERROR, 0, ResText(60628, {1})}}},
        {"error 4 without", [] { EXPECT_EQ(SetIsCassette(0, 0), 1); }, "2096", "0001000000", {"3096"},
         {{PRTEV_ERROR, 0, ResText(60115, {1})}}},
        {"error 5", nullptr, "2096", "0000100000", {"3096"},
         mode1 ? std::vector<Ev>{{PRTEV_NOTIFY53, 0, none},
                                 {PRTEV_ALARM_5, 0, ResText(60116, {1})},
                                 {PRTEV_WARNING, 0, ResText(60116, {1})}}
               : std::vector<Ev>{{PRTEV_ALARM_5, 0, ResText(60116, {1})}, {PRTEV_WARNING, 0, ResText(60116, {1})}}},
        // 960 dots at 200 dpi are 120 mm; the stored label is 800 + 20.
        {"error 7", nullptr, "2096", "0000010960", {"3096"}, {{PRTEV_ERROR, 0, ResText(60117, {120, 82, 1})}}},
        {"error frame of no condition", nullptr, "2096", "0000000000", {"3096"}, {}},
        {"error 6", nullptr, "2096", "0000200000", {"3096"},
         {{PRTEV_ALARM_5, 0, ResText(60137, {1})},
          {PRTEV_WARNING, 0, ResText(60137, {1})},
          {PRTEV_NOTIFY52, 0, ResText(60137, {1})}}},
        {"download result", nullptr, "2014", "0", {"3014"}, {}},
        {"liner-less error 0", nullptr, "2091", "100000000000000000", {"3091"},
         {{PRTEV_ERROR, 0, ResText(60149, {1})}}},
        {"liner-less error 1", nullptr, "2091", "010000000000000000", {"3091"},
         {{PRTEV_ERROR, 0, ResText(60150, {1})}}},
        {"liner-less warning", nullptr, "2091", "001000000000000000", {"3091"},
         {{PRTEV_WARNING, 0, ResText(60151, {})}}},
        {"liner-less error 3", nullptr, "2091", "000100000000000000", {"3091"},
         {{PRTEV_ERROR, 0, ResText(60152, {1})}}},
        {"liner-less error 5", nullptr, "2091", "000001000000000000", {"3091"},
         {{PRTEV_ERROR, 0, ResText(60154, {1})}}},
        {"tag reader", nullptr, "2091", "000000100000000000", {"3091"}, {}},
    };
    for (auto &c : cases) {
        if (c.before) c.before();
        rig[0].ClearRecords();
        rig.window.events.clear();
        QvUsbHookReset();
        Deliver(rig, 0, LabellerFrame(0, c.payload_code, c.payload), c.acks.size());
        EXPECT_EQ(AckCodes(rig[0]), c.acks) << c.what;
        EXPECT_EQ(Events(rig.window), c.events) << c.what;
        if (c.payload_code == "2096" || c.payload_code == "2091") {
            EXPECT_EQ(GetKey("PrintErrMac"), "0") << c.what;
        }
    }
    EXPECT_EQ(GetKey("CasseteID0"), "AB") << "written with replies on only";
    EXPECT_EQ(QvPrGetDownLoadStatus(0), 1);
    EXPECT_NE(ResText(60112, {1}), "");
    EXPECT_NE(DriverLog().find("[PRVTR][ASM]to send error message: " + ResText(60117, {120, 82, 1})),
              std::string::npos);
}

// Error 2: the warning is posted, after the alarm sent with the same
// record; the controller is told the labeller is busy. Each posted warning
// keeps its own record until it is delivered, also when a second one is
// posted before the first arrives.
TEST_F(Status, WarningsArePostedWithRecordsOfTheirOwn)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    rig.window.events.clear();
    Deliver(rig, 0, LabellerFrame(0, "2096", "0100000000"), 1);
    ASSERT_EQ(rig.window.events.size(), 2u);
    const DriverEvent &alarm = rig.window.events[0], &warning = rig.window.events[1];
    EXPECT_EQ(alarm.code, (WPARAM)PRTEV_ALARM_3);
    EXPECT_EQ(warning.code, (WPARAM)PRTEV_WARNING);
    EXPECT_EQ(alarm.lParam, warning.lParam);
    EXPECT_EQ(warning.text, ResText(60113, {1}));
    EXPECT_EQ(warning.labeller, 0);
    EXPECT_EQ(UsbCalls("QvBusyStatusFnV"), std::vector<std::string>{"QvBusyStatusFnV(1)"});

    // Both labellers' frames are read before either warning is delivered.
    rig.window.events.clear();
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2096", "0100000000")));
    ASSERT_TRUE(rig[1].SendStatus(LabellerFrame(1, "2096", "0100000000")));
    Sleep(300);
    Pump(300);
    std::vector<Ev> warnings;
    for (const DriverEvent &e : rig.window.events)
        if (e.code == PRTEV_WARNING) warnings.push_back({e.code, e.labeller, e.text});
    std::sort(warnings.begin(), warnings.end(), [](const Ev &a, const Ev &b) { return a.labeller < b.labeller; });
    EXPECT_EQ(warnings, (std::vector<Ev>{{PRTEV_WARNING, 0, ResText(60113, {1})},
                                         {PRTEV_WARNING, 1, ResText(60113, {2})}}));
}

// A burst of warnings from two labellers, each a read's worth of frames,
// all read before the first warning is delivered: every posted warning
// reaches the engine with its own labeller and text.
TEST_F(Status, BurstsOfWarningsFromTwoLabellers)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    rig.window.events.clear();
    const int burst = 46;   // 46 frames of 22 bytes: one read of at most 1,024
    for (int n = 0; n < 2; n++) {
        std::string frames;
        for (int i = 0; i < burst; i++) frames += LabellerFrame(n, "2096", "0100000000");
        ASSERT_TRUE(rig[n].SendStatus(frames));
    }
    Sleep(300);
    PumpUntil([&] { return rig.window.Count(PRTEV_WARNING) >= 2 * burst; }, 10000);
    Pump(200);
    int warnings[2] = {0, 0};
    for (const DriverEvent &e : rig.window.events) {
        if (e.code != PRTEV_WARNING) continue;
        ASSERT_TRUE(e.labeller == 0 || e.labeller == 1) << e.labeller;
        EXPECT_EQ(e.text, ResText(60113, {e.labeller + 1}));
        warnings[e.labeller]++;
    }
    EXPECT_EQ(warnings[0], burst);
    EXPECT_EQ(warnings[1], burst);
}

// Liner-less labeller: the cassette frame stops it, error 1 also tells the
// engine, and the RFID frames set the error states, the distance counter
// and the system log.
TEST_F(Status, LinerLessAndTagFrames)
{
    Rig rig(1);
    SetKey("Labeller0", std::string(30, ',') + "1,1,1");
    SetKey("ErrorCheckDistance", "0123", "PaperLessSpecInfo0");
    SetKey("TagDataErrorDistance0", "1000");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    QvPrClearErrorStatus(0);
    QvPrClearErrorStatus(1);
    struct {
        const char *what;
        std::string code, payload;
        std::vector<Ev> events;
        int readerError, tagError;
        const char *distance;
    } cases[] = {
        {"no cassette", "2040", "000", {{PRTEV_LINERLESS_STOP, 0, ""}}, 0, 0, "1000"},
        {"cassette in", "2040", "1AB", {{PRTEV_LINERLESS_STOP, 10, ""}}, 0, 0, "1000"},
        {"error 1", "2096", "1000000000",
         {{PRTEV_ALARM_1, 0, ResText(60112, {1})}, {PRTEV_ERROR, 0, ResText(60112, {1})}, {PRTEV_NOTIFY32, -1, ""}},
         0, 0, "1000"},
        {"reader", "2091", "000000100000000000", {}, 1, 0, "1000"},
        {"tag data", "2091", "000000010000000000", {}, 1, 1, "1123"},
        {"tag data again", "2091", "000000010000000000", {}, 1, 1, "1246"},
        {"tag label", "2091", "000000001000000000", {}, 1, 1, "1246"},
    };
    for (auto &c : cases) {
        rig.window.events.clear();
        rig[0].ClearRecords();
        Deliver(rig, 0, LabellerFrame(0, c.code, c.payload), 1);
        EXPECT_EQ(Events(rig.window), c.events) << c.what;
        EXPECT_EQ(QvPrGetErrorStatus(0), c.readerError) << c.what;
        EXPECT_EQ(QvPrGetErrorStatus(1), c.tagError) << c.what;
        EXPECT_EQ(GetKey("TagDataErrorDistance0"), c.distance) << c.what;
    }
    EXPECT_EQ(GetKey("CasseteID0"), "00") << "a liner-less labeller's cassette frame writes nothing";
    const std::string log = DriverLog();
    for (const char *line : {"Set RFIDReaderErrorStatus[0] to TRUE.\r\n",
                             "Set RFIDTagErrorStatus[0] to TRUE as RFIDTagDataErrorStatus.\r\n",
                             "Increase TagDataErrorDistance. MacNo: 0; before 1000; increment 0123;\r\n",
                             "Set RFIDTagErrorStatus[0] to TRUE as RFIDTagLabelErrorStatus.\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    QvPrClearErrorStatus(1);
    EXPECT_EQ(QvPrGetErrorStatus(1), 0);
    EXPECT_EQ(QvPrGetErrorStatus(0), 1);
    QvPrClearErrorStatus(0);
    EXPECT_EQ(QvPrGetErrorStatus(0), 0);
    EXPECT_EQ(QvPrClearPrintedInfo(0, 3), 1);
    EXPECT_EQ(GetKey("TagDataErrorDistance0"), "0");
}

// Printed labels: counters from the keys and back into them, the report
// to the engine, the feed-check mode that shows the length instead, the
// last fed length. The counters are read once a process: a child runs it.
TEST_F(Status, LabelPrintedCountsAndReports)
{
    EXPECT_TRUE(ChildTestPasses("Status.DISABLED_LabelPrintedCountsAndReportsInChild", 120000));
}

TEST_F(Status, DISABLED_LabelPrintedCountsAndReportsInChild)
{
    Rig rig(1);
    SetKey("PrintedNum0", "10");
    SetKey("PrintedDis0", "5");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    char on = '1', off = '0';
    struct {
        const char *what;
        bool dpi300, feedCheck;
        std::string payload;
        const char *num, *dis;
        size_t reports;
    } cases[] = {
        {"200 dpi", false, false, "0000960", "11", "125", 1},   // 960 x 0.1257 = 120.67
        {"300 dpi", true, false, "1100123", "12", "135", 2},    // 123 x 0.0833 = 10.24
        {"feed check", false, true, "0000037", "13", "139", 2},
    };
    HWND count = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EXPECT_EQ(VB_SetWindowHandle(count), count);
    for (auto &c : cases) {
        QvPrIoControl(0, PRIO_SET_300DPI, c.dpi300 ? &on : &off, 0);
        EXPECT_EQ(SetCheckFlag(c.feedCheck ? 0 : 1), c.feedCheck ? 1 : 0);
        Deliver(rig, 0, LabellerFrame(0, "2029", c.payload), 1);
        EXPECT_EQ(GetKey("PrintedNum0"), c.num) << c.what;
        EXPECT_EQ(GetKey("PrintedDis0"), c.dis) << c.what;
        EXPECT_EQ(StandInReports().size(), c.reports) << c.what;
        EXPECT_EQ(QvGetFeedCount(), atoi(c.payload.substr(3).c_str())) << c.what;
        rig[0].ClearRecords();
    }
    SetCheckFlag(1);
    char shown[16] = "";
    GetWindowTextA(count, shown, sizeof shown);
    EXPECT_STREQ(shown, "0037");
    EXPECT_EQ(GetFeedCountValue(), 37);
    const std::vector<PrintedInfoSt> reports = StandInReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(std::string((const char *)&reports[1], 7), "1100123");
    EXPECT_EQ(reports[1].PrinterNo, 0);
    QvResetFeedCount();
    EXPECT_EQ(QvGetFeedCount(), -1);
    EXPECT_EQ(QvSetFeedCount(5), 5);
    EXPECT_EQ(QvGetFeedCount(), 5);
    VB_SetWindowHandle(nullptr);
    DestroyWindow(count);

    struct {
        int kind;
        const char *num, *dis;
    } clears[] = {{4, "13", "139"}, {1, "13", "0"}, {2, "0", "0"}};
    for (auto &c : clears) {
        EXPECT_EQ(QvPrClearPrintedInfo(0, c.kind), 1);
        EXPECT_EQ(GetKey("PrintedNum0"), c.num) << c.kind;
        EXPECT_EQ(GetKey("PrintedDis0"), c.dis) << c.kind;
    }
}

// A hundred label-printed frames cut at random places: each counted once,
// reported in order.
TEST_F(Status, HundredFramesCutAnywhere)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    std::string bytes;
    for (int i = 0; i < 100; i++) {
        char payload[8];
        snprintf(payload, sizeof payload, "000%04d", i);
        bytes += LabellerFrame(0, "2029", payload);
    }
    srand(47);
    std::vector<size_t> cuts;
    for (size_t at = 0;;) {
        at += 1 + (size_t)rand() % 40;
        if (at >= bytes.size()) break;
        cuts.push_back(at);
    }
    ASSERT_TRUE(rig[0].SendStatus(bytes, cuts, 2));
    EXPECT_TRUE(PumpUntil([&] { return rig[0].Acks().size() >= 100; }, 20000));
    Pump(100);
    EXPECT_EQ(rig[0].Acks().size(), 100u);
    const std::vector<PrintedInfoSt> reports = StandInReports();
    ASSERT_EQ(reports.size(), 100u);
    for (int i = 0; i < 100; i++) {
        char want[8];
        snprintf(want, sizeof want, "000%04d", i);
        EXPECT_EQ(std::string((const char *)&reports[(size_t)i], 7), want) << i;
    }
    EXPECT_EQ(GetKey("PrintedNum0"), "100");
}

// Two liner-less labellers: the near-end output goes on with the first that
// runs low and off only when neither is.
TEST_F(Status, NearEndAcrossLabellers)
{
    Rig rig(2);
    for (const char *key : {"Labeller0", "Labeller1"}) SetKey(key, std::string(30, ',') + "1");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    const std::string on = "QvDirectOutputSwitch(1,1,1,0)", off = "QvDirectOutputSwitch(1,0,0,0)";
    struct {
        int labeller;
        char nearEnd;
        std::vector<std::string> switches;
        const char *logged;
        int near0, near1;
    } cases[] = {
        {0, '1', {on}, "Set Output 0 to ON.\r\n", 1, 0},
        {0, '1', {}, nullptr, 1, 0},
        {1, '1', {on}, nullptr, 1, 1},
        {1, '0', {}, "Labeller 0 is NearEnd, give up.\r\n", 1, 0},
        {0, '0', {off}, "Set Output 0 to OFF.\r\n", 0, 0},
        {1, '0', {}, nullptr, 0, 0},
    };
    for (auto &c : cases) {
        QvUsbHookReset();
        ClearDriverLog();
        rig[c.labeller].ClearRecords();
        Deliver(rig, c.labeller, LabellerFrame(c.labeller, "2029", std::string("0") + c.nearEnd + "00100"), 1);
        EXPECT_EQ(UsbCalls("QvDirectOutputSwitch"), c.switches) << c.labeller << c.nearEnd;
        if (c.logged) {
            EXPECT_NE(DriverLog().find(c.logged), std::string::npos) << c.logged;
        }
        EXPECT_EQ(QvPrIsNearEnd(0), c.near0);
        EXPECT_EQ(QvPrIsNearEnd(1), c.near1);
    }
    Deliver(rig, 0, LabellerFrame(0, "2029", "0100100"), 1);
    EXPECT_EQ(QvPrIsNearEnd(0), 1);
    QvPrClearNearEnd(0);
    EXPECT_EQ(QvPrIsNearEnd(0), 0);
}

// While offline the frames are dropped without acknowledgement.
TEST_F(Status, OfflineFramesAreDropped)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    rig.window.events.clear();
    QvPrSetSocketStauts(1);
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2030") + LabellerFrame(0, "2029", "0000960") +
                                  LabellerFrame(0, "2096", "1000000000")));
    Pump(500);
    EXPECT_TRUE(rig[0].Acks().empty());
    EXPECT_TRUE(rig.window.events.empty());
    EXPECT_TRUE(StandInReports().empty());
    EXPECT_EQ(GetKey("PrintedNum0"), "<missing>");
    QvPrSetSocketStauts(0);
    Deliver(rig, 0, LabellerFrame(0, "2030"), 1);
    EXPECT_EQ(AckCodes(rig[0]), std::vector<std::string>{"3030"});
}

// A frame whose handling shuts the driver down ends the read: the frames
// after it in the same read are dropped, nothing is sent on closed links,
// and the labeller can be set up again.
TEST_F(Status, ShutDownInsideAHandler)
{
    struct {
        const char *what;
        std::string frame;
        std::vector<std::string> acks;
        WPARAM event;
    } cases[] = {
        {"liner-less error 4", LabellerFrame(0, "2091", "000010000000000000"), {"3091"}, PRTEV_ERROR},
        {"shutdown request answered by the engine", LabellerFrame(0, "1999"), {}, PRTEV_SHUTDOWN},
    };
    for (auto &c : cases) {
        Rig rig(1);
        rig.window.shutDownOnRequest = true;
        ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << c.what << DriverLog();
        rig.window.events.clear();
        ASSERT_TRUE(rig[0].SendStatus(c.frame + LabellerFrame(0, "2030") + LabellerFrame(0, "2029", "0000960")));
        EXPECT_TRUE(PumpUntil([&] { return FindWindowA("STATUSPORT123", nullptr) == nullptr; }, 3000)) << c.what;
        Pump(200);
        EXPECT_EQ(AckCodes(rig[0]), c.acks) << c.what;
        ASSERT_EQ(rig.window.events.size(), 1u) << c.what;
        EXPECT_EQ(rig.window.events[0].code, c.event) << c.what;
        EXPECT_TRUE(StandInReports().empty()) << c.what;
        EXPECT_TRUE(rig[0].WaitStatusClosed(3000)) << c.what;
        EXPECT_EQ(rig[0].RequestCodes().back(), "0019") << c.what;
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0) << c.what << DriverLog();
        EXPECT_EQ(rig[0].RequestCodes().size(), 5u) << c.what;
    }
}

// Error 6 ends printing from the cassette for good: the print request's
// last character falls back to '1'.
TEST_F(Status, CassettePrintEndsWithError6)
{
    Rig rig(2);
    SetKey("OptionMachine", ",,,,,,,,,2");   // option switch 10: the print request's d
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    HBITMAP bmp = CreateBitmap(16, 4, 1, 1, nullptr);
    for (const char *want : {"0012", "0011"}) {
        rig[1].ClearRecords();
        EXPECT_EQ(QvPrSendBmpData(1, bmp, 0, nullptr, 1), 1);
        ASSERT_EQ(rig[1].Requests().size(), 2u);
        EXPECT_EQ(rig[1].Requests()[1].bytes, LabellerFrame(1, "0025", want));
        Deliver(rig, 1, LabellerFrame(1, "2096", "0000200000"), 1);
    }
    DeleteObject(bmp);
}

// Every text of the driver is in QvRes with as many values as its callers
// give it (the labeller number last).
TEST_F(Status, DriverTextsTakeTheirValues)
{
    auto directives = [](UINT id) {
        HMODULE res = LoadLibraryExA("QvRes.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        char text[1024] = "";
        if (res) {
            LoadStringA(res, id, text, sizeof text);
            FreeLibrary(res);
        }
        int n = 0;
        for (const char *t = text; (t = strchr(t, '%')) != nullptr; t += 2) n += t[1] == 'd';
        return text[0] ? n : -1;
    };
    struct {
        UINT first, last;
        int values;
    } ranges[] = {
        {60112, 60116, 1}, {60117, 60117, 3}, {60118, 60121, 1}, {60122, 60122, 2}, {60123, 60127, 1},
        {60129, 60131, 1}, {60132, 60133, 4}, {60134, 60135, 1}, {60136, 60136, 3}, {60137, 60137, 1},
        {60143, 60144, 1}, {60145, 60145, 3}, {60146, 60146, 2}, {60148, 60150, 1}, {60152, 60158, 1},
        {60628, 60628, 1}, {60631, 60635, 1},
    };
    for (auto &r : ranges)
        for (UINT id = r.first; id <= r.last; id++) EXPECT_EQ(directives(id), r.values) << id;
}

// A front end that runs a message loop while it handles an event (as the
// engine's box for a status report in machine mode does) while the
// labeller goes on sending: every frame is handled once, in the order it
// was sent, and acknowledged in that order. (Its reports count labels in
// the process's counters, which the tests before it read from the keys.)
TEST_F(Status, FramesKeepTheirOrderWhileAHandlerRunsAMessageLoop)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    auto printed = [](int i) {
        char payload[8];
        snprintf(payload, sizeof payload, "000%04d", i);
        return LabellerFrame(0, "2029", payload);
    };
    std::string first = LabellerFrame(0, "2030"), later;
    for (int i = 0; i < 5; i++) first += printed(i);
    for (int i = 5; i < 10; i++) later += printed(i);
    later += LabellerFrame(0, "2030");
    for (int i = 10; i < 15; i++) later += printed(i);
    int boxes = 0;
    rig.window.onEvent = [&](const DriverEvent &e) {
        if (e.code != PRTEV_NOTICE) return;
        // The first box: the rest of the frames arrive while it is up.
        if (boxes++ == 0) {
            EXPECT_TRUE(rig[0].SendStatus(later));
        }
        Sleep(100);
        Pump(400);
    };
    ASSERT_TRUE(rig[0].SendStatus(first));
    EXPECT_TRUE(PumpUntil([&] { return rig[0].Acks().size() >= 17; }, 10000));
    Pump(200);
    rig.window.onEvent = nullptr;
    EXPECT_EQ(boxes, 2);
    std::vector<std::string> want(17, "3029");
    want[0] = want[11] = "3030";
    EXPECT_EQ(AckCodes(rig[0]), want);
    const std::vector<PrintedInfoSt> reports = StandInReports();
    ASSERT_EQ(reports.size(), 15u);
    for (int i = 0; i < 15; i++) {
        char payload[8];
        snprintf(payload, sizeof payload, "000%04d", i);
        EXPECT_EQ(std::string((const char *)&reports[(size_t)i], 7), payload) << i;
    }
}
