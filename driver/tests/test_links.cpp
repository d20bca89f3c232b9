// Setting labellers up over their two links, against simulated labellers:
// the requests in order, the status frames cut and acknowledged, and the
// faults of the links.
#include "driverhost.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include "qvusb_hooks.h"
#include "testports.h"
#include "testutil.h"

namespace {

const std::vector<std::string> kSetUp = {"0090", "0095", "0010", "0020", "0011"};
const std::vector<std::string> kSetUpLinerLess = {"0090", "0095", "0010", "0020", "0011", "0016", "0017"};

class Links : public DriverTest {};

// The frame of a code in a labeller's requests.
std::string RequestOf(LabellerSim &sim, const std::string &code)
{
    for (const SimRecord &r : sim.Requests())
        if (r.Code() == code) return r.bytes;
    return std::string();
}

}  // namespace

TEST_F(Links, OneLabellerSetUpSendsItsRequestsInOrder)
{
    Rig rig(1);
    rig[0].SetReplyPayload("0090", "1.23420261201");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    EXPECT_EQ(rig[0].RequestCodes(), kSetUp);
    const std::vector<SimRecord> r = rig[0].Requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].bytes, "000000040090");
    EXPECT_EQ(r[1].bytes, "0000000500951");
    EXPECT_EQ(r[2].bytes.substr(0, 12), "000001890010");
    EXPECT_EQ(r[2].bytes.size(), 197u);
    // Print parameters of a labeller set up without a record: 70 x 80 mm,
    // 0 and 2 mm, no paste mode, no offsets, no cassette.
    EXPECT_EQ(r[3].bytes, "00000024002007008000020000000002");
    EXPECT_EQ(r[4].bytes, "000000040011");
    EXPECT_EQ(GetKey("Version0"), "1.234");
    EXPECT_EQ(GetKey("VersionDate0"), "20261201");
    EXPECT_EQ(GetKey("CasseteID0"), "00");
    EXPECT_EQ(QvPrGetPrintError(0, 0, 0), 0);

    // With its links up a second initialisation sends nothing.
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0);
    Pump(100);
    EXPECT_TRUE(rig[0].Requests().empty());
    EXPECT_EQ(rig[0].CommandConnections(), 1);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);

    // The format closes: the labeller's label start is switched off.
    EXPECT_EQ(QvPrPrintNotify(0, 12, nullptr), 0);
    ASSERT_EQ(rig[0].Requests().size(), 1u);
    EXPECT_EQ(rig[0].Requests()[0].bytes, "0000000500270");
}

TEST_F(Links, FourLabellersShareTheListener)
{
    Rig rig(4);
    SetKey("Labeller3", std::string(30, ',') + "1");   // field 31: liner-less
    SetKey("SubjetOFFTime", "7", "PaperLessSpecInfo3");
    SetKey("OilRemainWarningCount", "12345678", "PaperLessSpecInfo3");   // 7 characters read, 6 kept
    SetKey("ErrorCheckDistance", "123456", "PaperLessSpecInfo3");       // 4 read
    SetKey("PrePrint", "1", "PaperLessSpecInfo3");
    for (int n = 0; n < 4; n++) ASSERT_EQ(QvPrInitPrinter(n, nullptr), 0) << n << DriverLog();
    for (int n = 0; n < 4; n++) {
        EXPECT_EQ(rig[n].RequestCodes(), n == 3 ? kSetUpLinerLess : kSetUp) << n;
        EXPECT_EQ(rig[n].CommandConnections(), 1) << n;
        const std::string m = RequestOf(rig[n], "0010").substr(12);
        EXPECT_EQ(m.substr(105, 12), LabellerAddressGroups(SimAddress(n))) << n;
        EXPECT_EQ(m.substr(10, 5), std::to_string(65532 + n)) << n;
        EXPECT_EQ(RequestOf(rig[n], "0090").substr(0, 2), "0" + std::to_string(n)) << n;
    }
    EXPECT_EQ(RequestOf(rig[3], "0016").substr(12),
              "000722015002000025013012345600002100200180150250003609001001050500");
    EXPECT_EQ(RequestOf(rig[3], "0017").substr(12), "11234111001010");
    EXPECT_EQ(QvIsLinerLessMode(), 1);
    EXPECT_EQ(QvPrGetLineLessPrePrint(3), '1');
    char on = '1';
    QvPrIoControl(3, PRIO_SET_300DPI, &on, 0);
    EXPECT_EQ(QvPrGetPrintType(3), 263);
    char off = '0';
    QvPrIoControl(3, PRIO_SET_300DPI, &off, 0);
    EXPECT_EQ(QvPrGetPrintType(3), 257) << "200 dpi even when liner-less";

    // Each status link is its own labeller's.
    for (int n = 0; n < 4; n++) {
        ASSERT_TRUE(rig[n].SendStatus(LabellerFrame(n, "2030")));
        EXPECT_TRUE(PumpUntil([&] { return rig[n].Acks().size() == 1; }, 5000)) << n;
        EXPECT_EQ(rig[n].Acks()[0].bytes, "0" + std::to_string(n) + "0000043030") << n;
    }
}

TEST_F(Links, StatusFramesSplitJoinedAndUnknown)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const std::string printed = LabellerFrame(0, "2029", "0000960");
    const std::string report = LabellerFrame(0, "2030");
    const std::string cassette = LabellerFrame(0, "2040", "103");
    struct {
        const char *what;
        std::string bytes;
        std::vector<size_t> cuts;
        std::vector<std::string> acks;
    } cases[] = {
        {"one frame in three reads", printed, {3, 10}, {"3029"}},
        {"three frames in one read", report + printed + cassette, {}, {"3030", "3029", "3040"}},
        {"a frame cut across two", report + printed, {15}, {"3030", "3029"}},
        {"an unknown code is passed over by its length", LabellerFrame(0, "2777") + report, {}, {"3030"}},
        {"a long one cut across reads", LabellerFrame(0, "2888", std::string(150, '7')) + printed, {40, 100},
         {"3029"}},
        {"an unreadable length drops the read", std::string("00xx00042777") + report, {}, {}},
        {"then frames are cut again", report, {}, {"3030"}},
    };
    for (auto &c : cases) {
        rig[0].ClearRecords();
        ASSERT_TRUE(rig[0].SendStatus(c.bytes, c.cuts, 60)) << c.what;
        PumpUntil([&] { return rig[0].Acks().size() >= c.acks.size(); }, 3000);
        Pump(200);
        std::vector<std::string> got;
        for (const SimRecord &a : rig[0].Acks()) got.push_back(a.Code());
        EXPECT_EQ(got, c.acks) << c.what;
    }
    EXPECT_NE(DriverLog().find("[PRVTR][Unkn]lpPrvtrSt->labeller.lpRecvBuf: 000000042777"), std::string::npos);

    // Every label-printed frame reached the engine, as stdcall.
    const std::vector<PrintedInfoSt> reports = StandInReports();
    ASSERT_EQ(reports.size(), 4u);
    for (const PrintedInfoSt &r : reports) {
        EXPECT_EQ(std::string((const char *)&r, 7), "0000960");
        EXPECT_EQ(r.PrinterNo, 0);
    }
    EXPECT_EQ(GetKey("PrintedNum0"), "4");
    EXPECT_EQ(GetKey("PrintedDis0"), "480") << "960 dots at 200 dpi are 120 mm each";
}

TEST_F(Links, ReplySplitAcrossSegmentsIsJoined)
{
    Rig rig(1);
    rig[0].Script("0010", LabellerSim::kSplit, 300);
    rig[0].Script("0090", LabellerSim::kSplit, 100);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    EXPECT_EQ(rig[0].RequestCodes(), kSetUp);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);
}

// A link that fails takes its labeller's links down, the engine hears of it
// once, and after the driver is put back online the labeller is set up anew.
TEST_F(Links, FailedLinksAreSetUpAgain)
{
    struct {
        const char *what;
        const char *code;
        LabellerSim::Fault fault;
        int lastError;
    } cases[] = {
        {"command link closed before the reply", "0020", LabellerSim::kDropCommand, -2},
        {"reply of another code", "0011", LabellerSim::kGarble, -1},
    };
    for (auto &c : cases) {
        Rig rig(1);
        rig[0].Script(c.code, c.fault);
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), -1) << c.what;
        Pump(50);
        EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1) << c.what;
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), c.lastError) << c.what;
        EXPECT_TRUE(rig[0].WaitStatusClosed(3000)) << c.what << ": the status link went too";

        EXPECT_EQ(QvPrSetSocketStauts(0), 1);
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0) << c.what << DriverLog();
        EXPECT_EQ(rig[0].RequestCodes(), kSetUp) << c.what;
        EXPECT_EQ(rig[0].CommandConnections(), 2) << c.what;
    }
}

TEST_F(Links, StatusLinkClosedByTheLabeller)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    rig[0].DropStatus();
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) == 1; }, 5000));
    // While offline, the engine's window hears of it again when it is set.
    QvPrSetMainWnd(rig.window.hwnd, WM_EX_PRTEVENT);
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) == 2; }, 2000));
    // Offline: the labeller is not reached and its requests report success.
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrSendSpecData(0), 1);
    EXPECT_TRUE(rig[0].Requests().empty());
    // Initialised while still offline, it links up but is told nothing;
    // the first initialisation online sends the requests.
    EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    EXPECT_EQ(rig[0].CommandConnections(), 2);
    EXPECT_TRUE(rig[0].Requests().empty());
    QvPrSetSocketStauts(0);
    EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    EXPECT_EQ(rig[0].RequestCodes(), kSetUp);
}

TEST_F(Links, ShutDownAndSetUpAgain)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    EXPECT_EQ(QvPrShutDown(), 1);
    for (int n = 0; n < 2; n++) {
        ASSERT_TRUE(rig[n].WaitRequests(6, 2000)) << n;
        EXPECT_EQ(rig[n].Requests()[5].bytes, "0" + std::to_string(n) + "0000040019") << n;
        EXPECT_TRUE(rig[n].WaitStatusClosed(3000)) << n;
    }
    EXPECT_EQ(FindWindowA("STATUSPORT123", nullptr), nullptr) << "the status window went with the links";
    for (int n = 0; n < 2; n++) {
        rig[n].ClearRecords();
        EXPECT_EQ(QvPrInitPrinter(n, nullptr), 0) << n << DriverLog();
        EXPECT_EQ(rig[n].RequestCodes(), kSetUp) << n;
    }
    HWND status = FindWindowA("STATUSPORT123", "");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(IsWindowVisible(status));
    EXPECT_EQ(rig[1].SendStatus(LabellerFrame(1, "2030")), true);
    EXPECT_TRUE(PumpUntil([&] { return rig[1].Acks().size() == 1; }, 5000)) << "the new window hears the links";
}

// A request whose link fails reports failure; once offline, requests
// report success without reaching the labeller, until the driver is back.
TEST_F(Links, RequestOnAFailingLink)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    rig[0].ClearRecords();
    rig[0].Script("0010", LabellerSim::kDropCommand);
    EXPECT_EQ(QvPrSendSpecData(0), 0);
    EXPECT_EQ(rig[0].RequestCodes(), std::vector<std::string>{"0010"});
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) == 1; }, 2000));
    EXPECT_EQ(QvPrSendSpecData(0), 1);
    EXPECT_EQ(QvPrSetLinerLessPrinterSpec(0), 1);
    Pump(100);
    EXPECT_EQ(rig[0].Requests().size(), 1u);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1);
    // A reply of another code fails its request and leaves the link up.
    QvPrSetSocketStauts(0);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    rig[0].ClearRecords();
    rig[0].Script("0010", LabellerSim::kGarble);
    EXPECT_EQ(QvPrSendSpecData(0), 0);
    EXPECT_EQ(QvPrSendSpecData(0), 1);
    EXPECT_EQ(rig[0].Requests().size(), 2u);
    Pump(50);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1);
    // A labeller that never replies: the request fails after the reply wait.
    rig[0].Script("0097", LabellerSim::kSilent);
    const DWORD start = GetTickCount();
    EXPECT_EQ(QvPrStopPrint(0), 0);
    EXPECT_GE(GetTickCount() - start, 29000u);
    EXPECT_LT(GetTickCount() - start, 45000u);
    EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -1);
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) == 2; }, 2000));
}

namespace {

// A status connection to the driver's listener from address, as a labeller
// links it.
SOCKET StatusLinkFrom(const Rig &rig, const char *address)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in from = {}, to = {};
    from.sin_family = to.sin_family = AF_INET;
    from.sin_addr.s_addr = inet_addr(address);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(rig.listenPort);
    EXPECT_EQ(bind(s, (sockaddr *)&from, sizeof from), 0) << address;
    EXPECT_EQ(connect(s, (sockaddr *)&to, sizeof to), 0) << address;
    DWORD ms = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char *)&ms, sizeof ms);
    return s;
}

}  // namespace

// A status link from an address that is no labeller's is closed and the
// wait goes on; one of another configured labeller becomes that labeller's.
TEST_F(Links, StatusLinksFromStrangersAndOtherLabellers)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    auto linkFrom = [&](const char *address) { return StatusLinkFrom(rig, address); };
    // Before labeller 1's own status link: a stranger, then labeller 2.
    SOCKET stranger = linkFrom("127.0.0.99");
    SOCKET third = linkFrom("127.0.0.13");
    Sleep(100);
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    EXPECT_EQ(rig[1].RequestCodes(), kSetUp);

    char buf[16];
    EXPECT_LE(recv(stranger, buf, sizeof buf, 0), 0) << "the stranger's link was closed";
    const std::string log = DriverLog();
    EXPECT_NE(log.find("[ACC]status link from 127.0.0.99 is no labeller's, closed.\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[ACC]status link of labeller 2 arrived while labeller 1 waits.\r\n"), std::string::npos) << log;

    // Labeller 2's link is its status link: its frames are acknowledged as its.
    const std::string report = LabellerFrame(2, "2030");
    ASSERT_EQ(send(third, report.data(), (int)report.size(), 0), (int)report.size());
    std::string ack;
    PumpUntil([&] {
        u_long ready = 0;
        ioctlsocket(third, FIONREAD, &ready);
        return ready >= 12;
    }, 5000);
    int n = recv(third, buf, 12, 0);
    if (n > 0) ack.assign(buf, (size_t)n);
    EXPECT_EQ(ack, "020000043030");
    closesocket(stranger);
    closesocket(third);
}

// Set-up that finds no labeller: a refused connect, and a labeller that
// never links its status connection (the accept waits its full time).
TEST_F(Links, SetUpFailuresAreLoggedWithTheirCause)
{
    {
        Rig rig(1);
        rig[0].Stop();
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), -1);
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), WSAECONNREFUSED);
        const std::string log = DriverLog();
        EXPECT_NE(log.find("[CNC]"), std::string::npos) << log;
        EXPECT_NE(log.find("PRVTR_CreateSocket failed!\r\n"), std::string::npos) << log;
        Pump(50);
        EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1);
    }
    ClearDriverLog();
    {
        Rig rig(1);
        rig[0].SetLinksStatus(false);
        DWORD start = GetTickCount();
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), -1);
        EXPECT_GE(GetTickCount() - start, 29000u);
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), 10060);
        const std::string log = DriverLog();
        EXPECT_NE(log.find("[ACC]select timeout, WLE="), std::string::npos) << log;
        EXPECT_NE(log.find("PRVTR_AcceptSock failed!\r\n"), std::string::npos) << log;
        EXPECT_TRUE(rig[0].Requests().empty());
    }
}

namespace {

std::string FirmwareOf(size_t size)
{
    std::string path = ProgramFolder() + "stray.bin";
    WriteBytes(path, std::string(size, 'F'));
    return path;
}

}  // namespace

// Bytes a labeller sends beyond a reply's size stay on the link; the next
// request drops them first, so that every later reply is read as itself.
TEST_F(Links, BytesBeyondAReplyAreDroppedBeforeTheNextRequest)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const std::string firmware = FirmwareOf(100);
    char text[256] = "";
    struct {
        const char *what;
        std::function<void()> script;
        std::function<int()> request;
    } cases[] = {
        {"a stop reply and CR LF", [&] { rig[0].Script("0097", LabellerSim::kTooLong); },
         [] { return QvPrStopPrint(0); }},
        {"two verdicts after download end", [&] { rig[0].SetReplies("0014", {"0", "0"}); },
         [&] { return QvPrDownLoadCommand(0, firmware.c_str(), text); }},
    };
    HBITMAP bmp = CreateBitmap(16, 4, 1, 1, nullptr);
    for (auto &c : cases) {
        c.script();
        EXPECT_EQ(c.request(), 1) << c.what;
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 1), 1) << c.what << " " << i;
            EXPECT_EQ(QvPrStopPrint(0), 1) << c.what << " " << i;
        }
    }
    DeleteObject(bmp);
    Pump(50);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);
    EXPECT_EQ(QvPrGetPrintError(0, 0, 0), 0);
    const std::string log = DriverLog();
    EXPECT_NE(log.find("2 bytes left on the command link dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("13 bytes left on the command link dropped"), std::string::npos) << log;
}

namespace {

// The driver's socket of a link of labeller 0: command (1) or status (0).
SOCKET LinkSocket(int which)
{
    for (UINT_PTR s = 4; s < 0x40000; s += 4)
        if (PRVTR_GetMacBySocket((SOCKET)s, which) == 0) return (SOCKET)s;
    return INVALID_SOCKET;
}

}  // namespace

// A labeller that stops reading its status link: the acknowledgements wait
// for room within the status link's time-out, then the link fails. (The
// status socket's send buffer is made small here, so that a few frames'
// acknowledgements fill it.)
TEST_F(Links, AcknowledgementsToALabellerThatStopsReading)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const SOCKET st = LinkSocket(0);
    ASSERT_NE(st, INVALID_SOCKET);
    int small = 4096;
    ASSERT_EQ(setsockopt(st, SOL_SOCKET, SO_SNDBUF, (const char *)&small, sizeof small), 0);
    QvPrReplyLabeller(0);
    rig[0].SetReadsStatus(false);
    ClearDriverLog();
    std::string reports;
    for (int i = 0; i < 2000; i++) reports += LabellerFrame(0, "2030");
    const DWORD start = GetTickCount();
    ASSERT_TRUE(rig[0].SendStatus(reports));
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) == 1; }, 60000));
    EXPECT_GE(GetTickCount() - start, 10000u);
    const std::string log = DriverLog();
    size_t waits = 0;
    for (size_t at = 0; (at = log.find("WLE=10035", at)) != std::string::npos; at++) waits++;
    EXPECT_GE(waits, 1u);
    EXPECT_LE(waits, 20u) << "each wait for room is one attempt";
    EXPECT_NE(log.find("[PRVTR]status link of labeller 0 had no room for 10000 ms.\r\n"), std::string::npos);
    rig[0].SetReadsStatus(true);
    EXPECT_TRUE(rig[0].WaitStatusClosed(5000));
}

// A read notice that outlived its status socket while the handle became a
// command socket's: the command link is not read from (which would wait
// for a reply nobody asked for, or take one that was).
TEST_F(Links, StaleReadNoticeOfACommandSocket)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const SOCKET cmd = LinkSocket(1);
    ASSERT_NE(cmd, INVALID_SOCKET);
    HWND status = FindWindowA("STATUSPORT123", nullptr);
    ASSERT_NE(status, nullptr);
    PostMessageA(status, WM_USER + 2, (WPARAM)cmd, WSAMAKESELECTREPLY(FD_READ, 0));
    const DWORD start = GetTickCount();
    Pump(200);
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_NE(DriverLog().find("[PRVTR]WSA_READ - ReadEvent, socket not matched.\r\n"), std::string::npos);
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrStopPrint(0), 1);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);
}

// Windows may tell of a status link's end while frames are still queued
// ahead of it, and tells nothing after: that one notice reads them all and
// takes the link down.
TEST_F(Links, StatusLinkEndedWithFramesQueued)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    const SOCKET st = LinkSocket(0);
    ASSERT_NE(st, INVALID_SOCKET);
    HWND status = FindWindowA("STATUSPORT123", nullptr);
    ASSERT_NE(status, nullptr);
    PostMessageA(status, WM_USER + 2, (WPARAM)st, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    std::string printed;
    for (int i = 0; i < 100; i++) printed += LabellerFrame(0, "2029", "0000100");
    ASSERT_TRUE(rig[0].SendStatus(printed));
    rig[0].EndStatus();
    Sleep(300);
    // The close notice was posted before the frames' own notices.
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, status, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    ASSERT_EQ(WSAGETSELECTEVENT(m.lParam), FD_CLOSE);
    DispatchMessageA(&m);
    EXPECT_EQ(StandInReports().size(), 100u);
    EXPECT_EQ(PRVTR_GetMacBySocket(st, 0), -1) << "the link is down";
    Pump(200);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1);
    EXPECT_EQ(StandInReports().size(), 100u);
    EXPECT_EQ(rig[0].Acks().size(), 100u);
    EXPECT_TRUE(rig[0].WaitStatusClosed(3000));
}

// A labeller that resets its status link right after a burst of label
// reports (two reads' worth): the acknowledgements meet the reset, and
// every report it sent before still reaches the engine, in order; the
// engine hears of the lost link once.
TEST_F(Links, StatusLinkResetAfterABurstOfFrames)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    auto payload = [](int i) {
        char text[8];
        snprintf(text, sizeof text, "000%04d", i);
        return std::string(text);
    };
    std::string printed;
    for (int i = 0; i < 100; i++) printed += LabellerFrame(0, "2029", payload(i));
    ASSERT_TRUE(rig[0].SendStatus(printed));
    rig[0].ResetStatus();
    Sleep(200);
    EXPECT_TRUE(PumpUntil([&] { return rig.window.Count(PRTEV_LINK_DOWN) >= 1; }, 5000));
    Pump(300);
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 1);
    const std::vector<PrintedInfoSt> reports = StandInReports();
    ASSERT_EQ(reports.size(), 100u) << DriverLog();
    for (int i = 0; i < 100; i++) EXPECT_EQ(std::string((const char *)&reports[(size_t)i], 7), payload(i)) << i;
    // Back online, the labeller is set up again and heard as before.
    QvPrSetSocketStauts(0);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2030")));
    EXPECT_TRUE(PumpUntil([&] { return !rig[0].Acks().empty(); }, 5000));
}


// A labeller links a new status connection while a long frame of an
// unknown code on its old one was being passed over: the new link's first
// frame is read as a frame of its own.
TEST_F(Links, ReplacedStatusLinkStartsAfresh)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2777", std::string(496, '7')).substr(0, 40)));
    Pump(300);
    // Labeller 1's set-up accepts labeller 0's new link first.
    SOCKET again = StatusLinkFrom(rig, "127.0.0.11");
    Sleep(100);
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    const std::string report = LabellerFrame(0, "2030");
    ASSERT_EQ(send(again, report.data(), (int)report.size(), 0), (int)report.size());
    PumpUntil([&] {
        u_long ready = 0;
        ioctlsocket(again, FIONREAD, &ready);
        return ready >= 12;
    }, 5000);
    char buf[16];
    int n = recv(again, buf, 12, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? (size_t)n : 0), "000000043030");
    closesocket(again);
}

// The ports the tests give the driver and the simulated labellers lie
// outside the range from which the system picks the local port of an
// outgoing connection (as the kernel under Wine has it, read through drive
// Z:, or else Windows' own), so that no connection made between a port's
// choice and the driver's bind of it, at QvPrInitPrinter, can take it.
TEST(TestPorts, OutsideTheRangeOfOutgoingConnections)
{
    unsigned low, high;
    ASSERT_TRUE(OutgoingPortRange(&low, &high)) << "the kernel's range of local ports cannot be read";

    // An outgoing connection's own port is in that range.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP), out = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.11");
    int len = sizeof at;
    ASSERT_EQ(bind(listener, (sockaddr *)&at, sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, (sockaddr *)&at, &len), 0);
    ASSERT_EQ(connect(out, (sockaddr *)&at, sizeof at), 0);
    sockaddr_in mine = {};
    len = sizeof mine;
    ASSERT_EQ(getsockname(out, (sockaddr *)&mine, &len), 0);
    EXPECT_GE(ntohs(mine.sin_port), low);
    EXPECT_LE(ntohs(mine.sin_port), high);
    closesocket(out);
    closesocket(listener);

    // A rig takes one port for the labellers' command links and another
    // for the driver's listener: each call gives a port of its own.
    std::vector<uint16_t> seen;
    for (int i = 0; i < 10; i++) {
        const uint16_t port = i % 2 ? FreeLoopbackPort({"0.0.0.0"}) : FreeLoopbackPort({"127.0.0.11", "127.0.0.12"});
        ASSERT_NE(port, 0);
        EXPECT_TRUE(port < low || port > high) << port << " of " << low << "-" << high;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), port), 0) << port;
        seen.push_back(port);
    }
}
