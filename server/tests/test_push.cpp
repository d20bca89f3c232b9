// The push client and the push worker against listening printers on
// loopback, with the real protocol server serving the files the printers
// fetch; the question after a refused file is answered on the worker's
// thread; stopping ends every thread of the push within a bounded time.
#include "serverfixture.h"
#include "storefixture.h"
#include "pushsim.h"
#include "boxwatch.h"
#include "net/frames.h"
#include "net/push.h"
#include "net/tmdaemon.h"
#include "ui/shell.h"
#include "settings.h"
#include "msgids.h"
#include "tqlib.h"
#include <tlhelp32.h>
#include <algorithm>
#include <functional>
#include <new>

using Sim = PrinterSim;

namespace {

std::string Res(UINT id)
{
    char buf[1024];
    LoadStringFnI(id, buf, sizeof buf);
    return buf;
}

// The request frame a printer expects: 295 payload bytes, the word at 33,
// the name field of 256 bytes at 37.
std::string PushFrame(const std::string &word, const std::string &field)
{
    std::string payload(295, '\0');
    payload.replace(33, 4, word);
    payload.replace(37, field.size(), field);
    std::string f = "\x02" "0";
    f += (char)(payload.size() & 0xFF);
    f += (char)(payload.size() >> 8);
    f += payload;
    f += '\x03';
    BYTE bcc = 0;
    for (size_t i = 1; i < f.size(); i++) bcc ^= (BYTE)f[i];
    return f + (char)bcc;
}

DWORD ThreadsOfThisProcess()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    DWORD n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == GetCurrentProcessId()) n++;
    CloseHandle(snap);
    return n;
}

BOOL CALLBACK CountBox(HWND w, LPARAM lp)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && !strcmp(cls, "#32770")) ++*(int *)lp;
    return TRUE;
}

// Message boxes and dialogs this process shows.
int CountOpenBoxes()
{
    int n = 0;
    EnumWindows(CountBox, (LPARAM)&n);
    return n;
}

bool WaitFor(DWORD ms, const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(10);
    }
}

} // namespace

// The server with its storage, the settings block that the push client
// reads (printers of slots 0 to 2 only), and a printer listening for slot 0.
class PushTest : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UsePassThroughFile("");  // the real request handling
        CreateDirectoryA(Common().c_str(), nullptr);
        for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) CreateDirectoryA(Mac(slot).c_str(), nullptr);
        PutSetting("SYSTEM DATA", "Directory", store_.path().c_str());
        PutSetting("Winsock", "LMRECVTIMEOUT", "4000");
        for (int slot = 3; slot < SERVER_SLOT_MAX; slot++) machines_[slot].dwIp = 0;
        saved_ = ServerSettings;
        ServerSettings.dwSlotCount = SERVER_SLOT_MAX;
        ServerSettings.pMachines = machines_;
        ServerSettings.wPort = port_;
    }
    void TearDown() override
    {
        StopSSFP(10000);
        PumpMessages(200);
        StopTMDaemon(&TmDaemon);
        printer_.Stop();
        ServerSettings = saved_;
        ServerFixture::TearDown();
    }
    std::string Common(const std::string &name = "") const { return storeDir_ + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name = "") const
    {
        char sub[16];
        snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
        return storeDir_ + sub + name;
    }
    bool ListenFor(ListeningPrinter &p, int slot) { return p.Listen(SlotAddress(slot).c_str(), port_ + 1); }

    ServerSettingsSt saved_ = {};
    ListeningPrinter printer_;
};

// ---- SSC and SSOF ----

// Every way a printer can answer, for the status command and for the
// announcement of a file; the printer gets one sound request frame each.
TEST_F(PushTest, AnswersOfAListeningPrinter)
{
    ASSERT_TRUE(ListenFor(printer_, 0));
    struct {
        PushAnswer answer;
        int ssc;
        const char *what;
    } cases[] = {
        {PushAnswer::Ok, 1, "OK"},
        {PushAnswer::OkLower, 1, "ok in lower case"},
        {PushAnswer::InPieces, 1, "OK one byte at a time"},
        {PushAnswer::Ng, 0, "another word"},
        {PushAnswer::ShortWord, 0, "a word frame too short for its word"},
        {PushAnswer::OtherType, 0, "a data segment"},
        {PushAnswer::Close, -1, "a hang-up"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        printer_.Clear();
        printer_.AnswerAll(c.answer);
        EXPECT_EQ(SSC(0, "STAT", nullptr, 0), c.ssc);
        EXPECT_EQ(SSOF(0, "DFMT", "SALE.FMT"), c.ssc == 1 ? 1 : 0);
        auto got = printer_.Requests();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(Hex(got[0].raw), Hex(PushFrame("STAT", "")));
        EXPECT_EQ(Hex(got[1].raw), Hex(PushFrame("DFMT", "SALE.FMT")));
        EXPECT_EQ(CheckV2Frame((const BYTE *)got[1].raw.data(), got[1].raw.size()), V2_CHECK_SOUND);
    }

    // Command data and names fill the 256-byte field; longer ones are
    // refused before anything is sent, never cut.
    printer_.Clear();
    printer_.AnswerAll(PushAnswer::Ok);
    std::string full(256, 'N'), over(257, 'N');
    EXPECT_EQ(SSC(0, "FEND", "abc", 3), 1);
    EXPECT_EQ(SSOF(0, "DBMP", full.c_str()), 1);
    EXPECT_EQ(SSC(0, "FEND", over.data(), 257), SSC_NO_LINK);
    EXPECT_EQ(SSOF(0, "DBMP", over.c_str()), 0);
    auto got = printer_.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Hex(got[0].raw), Hex(PushFrame("FEND", "abc")));
    EXPECT_EQ(Hex(got[1].raw), Hex(PushFrame("DBMP", full)));
}

// Where no printer answers: no address or no port at once, a closed port
// at once, a printer that stays silent after the receive time-out.
TEST_F(PushTest, WithoutAnAnsweringPrinter)
{
    struct {
        const char *what;
        DWORD ip;
        WORD port;
        int result;
    } cases[] = {
        {"no address", 0, port_, SSC_NO_ADDRESS},
        {"an address of all ones", 0xFFFFFFFF, port_, SSC_NO_ADDRESS},
        {"no port", 0x7F00000A, 0, SSC_NO_PORT},
        {"nothing listens", 0x7F00000A, port_, SSC_NO_LINK},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        machines_[0].dwIp = c.ip;
        ServerSettings.wPort = c.port;
        DWORD start = GetTickCount();
        EXPECT_EQ(SSC(0, "STAT", nullptr, 0), c.result);
        EXPECT_LT(GetTickCount() - start, 1500u);
    }
    ServerSettings.wPort = port_;
    machines_[0].dwIp = 0x7F00000A;
    EXPECT_EQ(SSC(SERVER_SLOT_MAX, "STAT", nullptr, 0), SSC_NO_ADDRESS) << "a slot beyond the table";

    PutSetting("Winsock", "LMRECVTIMEOUT", "800");
    ASSERT_TRUE(ListenFor(printer_, 0));
    printer_.AnswerAll(PushAnswer::Silence);
    DWORD start = GetTickCount();
    EXPECT_EQ(SSC(0, "STAT", nullptr, 0), SSC_NO_LINK);
    DWORD spent = GetTickCount() - start;
    EXPECT_GE(spent, 700u);
    EXPECT_LT(spent, 3500u);
    EXPECT_EQ(SSOF(0, "DFMT", "SALE.FMT"), 0);
    EXPECT_EQ(printer_.Requests().size(), 2u);
}

// ---- the worker ----

// A push to all printers: the online printer gets STAT, the changed files
// of every kind in kind order (the common folder's first), then FEND; a
// printer that refuses STAT and a printer that is not there get nothing
// more. Once the printer has fetched the files, the next push announces
// nothing.
TEST_F(PushTest, AnnouncesChangedFilesInKindOrderThenNothing)
{
    ASSERT_TRUE(WriteBytes(Common("A.FMT"), FmtBytes('4', 0).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "B.FMT"), FmtBytes('4', 0).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "C.DBS"), DbsBytes().Add("CODE", 4).Row("A001").Bytes()));
    ASSERT_TRUE(WriteBytes(Common("D.BMP"), "picture"));
    ASSERT_TRUE(WriteBytes(Mac(0, "E.BTH"), "schedule"));
    ASSERT_TRUE(WriteBytes(Mac(0, "F.HST"), "history"));
    ASSERT_TRUE(WriteBytes(Mac(0, "G.TXT"), "not a kind of the push"));
    ASSERT_TRUE(WriteBytes(Mac(1, "H.FMT"), FmtBytes('4', 0).Bytes()));
    ListeningPrinter refusing;
    ASSERT_TRUE(ListenFor(printer_, 0));
    ASSERT_TRUE(ListenFor(refusing, 1));
    refusing.AnswerAll(PushAnswer::Ng);
    ASSERT_TRUE(Start());
    PushWindow win;
    BoxWatch boxes;
    boxes.WatchOtherThreads();

    ASSERT_EQ(StartSSFP(win.hwnd(), -1), 1);
    EXPECT_EQ(StartSSFP(win.hwnd(), 0), 0) << "one push at a time";
    ASSERT_TRUE(win.WaitDone());
    std::vector<std::string> want = {"STAT",       "DFMT A.FMT", "DFMT B.FMT", "DDBS C.DBS",
                                     "DHST F.HST", "DBTH E.BTH", "DBMP D.BMP", "FEND"};
    EXPECT_EQ(printer_.Lines(), want);
    EXPECT_EQ(refusing.Lines(), std::vector<std::string>{"STAT"});
    EXPECT_EQ(Slot(0)->byStatus, SLOT_STATUS_ONLINE);
    EXPECT_EQ(Slot(1)->byStatus, SLOT_STATUS_OFFLINE);
    EXPECT_EQ(Slot(2)->byStatus, SLOT_STATUS_UNKNOWN);
    EXPECT_EQ(win.started_, 1);
    std::vector<int> slots;
    for (int i = 0; i < SERVER_SLOT_MAX; i++) slots.push_back(i);
    EXPECT_EQ(win.slotReports_, slots) << "every slot's status is reported";
    EXPECT_TRUE(boxes.Seen().empty()) << Describe(boxes);
    EXPECT_EQ(SsfpParam.hThread, INVALID_HANDLE_VALUE);

    // The printer fetches what it was told, through an ordinary session;
    // the database (whose download converts it) goes from the storage.
    ASSERT_TRUE(DeleteFileA(Mac(0, "C.DBS").c_str()));
    for (auto &line : want) {
        if (line.size() < 6 || line == "DDBS C.DBS") continue;
        std::string name = line.substr(5), content, error;
        long ended = shell_.ended();
        EXPECT_TRUE(printer_.Fetch(port_, 1, name, &content, &error)) << name << ": " << error;
        ASSERT_TRUE(shell_.WaitEnded(ended + 1, 10000));
        ASSERT_TRUE(WaitSlotFree(0));
    }
    printer_.Clear();
    ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
    ASSERT_TRUE(win.WaitDone());
    EXPECT_EQ(printer_.Lines(), (std::vector<std::string>{"STAT", "FEND"}));
}

// An exception on the push worker ends that push alone: the worker lets go
// of the sessions and reports its end, and the next push runs.
TEST_F(PushTest, AnExceptionEndsOnlyThePush)
{
    ASSERT_TRUE(ListenFor(printer_, 0));
    ASSERT_TRUE(Start());
    PushWindow win;
    struct Restore {
        ~Restore() { g_pfnPushWorkerDone = nullptr; }
    } restore;
    g_pfnPushWorkerDone = [] { throw std::bad_alloc(); };
    ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
    ASSERT_TRUE(win.WaitDone());
    EXPECT_EQ(win.done_, 1);
    EXPECT_EQ(printer_.Lines(), (std::vector<std::string>{"STAT", "FEND"}));
    g_pfnPushWorkerDone = nullptr;
    printer_.Clear();
    ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
    ASSERT_TRUE(win.WaitDone());
    EXPECT_EQ(printer_.Lines(), (std::vector<std::string>{"STAT", "FEND"}));
}

// A file the printer refuses asks the user, on the worker's thread and
// owned by the main window: No ends that kind's list, Yes goes on.
TEST_F(PushTest, RefusedFileAsksWhetherToGoOn)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "B1.FMT"), "format"));
    ASSERT_TRUE(WriteBytes(Mac(0, "B2.FMT"), "format"));
    ASSERT_TRUE(WriteBytes(Mac(0, "C.DBS"), "database"));
    ASSERT_TRUE(ListenFor(printer_, 0));
    ASSERT_TRUE(Start());
    PushWindow win;
    BoxWatch boxes;
    boxes.WatchOtherThreads();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        size_t seenBefore = boxes.Seen().size();
        printer_.Clear();
        printer_.Queue(PushAnswer::Ok);   // STAT
        printer_.Queue(PushAnswer::Ng);   // the first format
        boxes.Answer(answer);
        ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
        ASSERT_TRUE(win.WaitDone());
        auto lines = printer_.Lines();
        size_t formats = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string &l) { return l.compare(0, 4, "DFMT") == 0; });
        EXPECT_EQ(formats, answer == IDNO ? 1u : 2u);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "STAT");
        EXPECT_EQ(lines[lines.size() - 2], "DDBS C.DBS") << "the next kind goes on";
        EXPECT_EQ(lines.back(), "FEND");
        auto seen = boxes.Seen();
        ASSERT_EQ(seen.size(), seenBefore + 1);
        EXPECT_EQ(seen.back().text, Res(ZS_MSG_PUSH_REFUSED));
        EXPECT_EQ(seen.back().caption, Res(ZS_STR_PUSH_CAPTION));
        EXPECT_EQ(seen.back().buttons.size(), 2u);
    }
}

// Stopping during a push with the question open and while announcements
// arrive, in the shell's order (push, daemon, server): each returns within
// its bound, the question is answered No, nothing further is sent, and no
// thread of the push, the daemon or the server is left.
TEST_F(PushTest, StoppingWithTheQuestionOpenLeavesNoThread)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "B1.FMT"), "format"));
    ASSERT_TRUE(WriteBytes(Mac(0, "C.DBS"), "database"));
    ASSERT_TRUE(ListenFor(printer_, 0));
    unsigned short udp = FreeUdpPort();
    PutSetting("System Data", "TQ_MANAGER_PORT", std::to_string(udp).c_str());
    machines_[4].dwFlag = MACHINE_FLAG_REGISTRATION;
    PushWindow win;
    BoxWatch boxes;
    boxes.WatchOtherThreads();
    DWORD before = ThreadsOfThisProcess();

    ASSERT_TRUE(Start());
    ASSERT_EQ(StartTMDaemon(win.hwnd(), 0), 1);
    printer_.Queue(PushAnswer::Ok);
    printer_.Queue(PushAnswer::Ng);
    boxes.Answer(BoxWatch::kLeaveOpen);
    ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
    PumpMessages(30000, [&] { return !boxes.Seen().empty(); });
    ASSERT_EQ(boxes.Seen().size(), 1u) << "the question is open";

    std::atomic<bool> flood{true};
    std::thread announcer([&] {
        for (int i = 0; flood && i < 2000; i++)
            Announce("127.0.0.70", udp, "TQ-530RII broadcast message, machine:109", 0);
    });
    Sleep(200);
    DWORD start = GetTickCount();
    EXPECT_EQ(StopSSFP(5000), 1);
    EXPECT_LT(GetTickCount() - start, 5000u);
    start = GetTickCount();
    EXPECT_EQ(StopTMDaemon(&TmDaemon), 1);
    EXPECT_LT(GetTickCount() - start, 3000u);
    flood = false;
    announcer.join();
    StopTqServer();
    PumpMessages(300);

    EXPECT_EQ(printer_.Lines(), (std::vector<std::string>{"STAT", "DFMT B1.FMT"})) << "nothing after the stop";
    EXPECT_EQ(SsfpParam.hThread, INVALID_HANDLE_VALUE);
    EXPECT_EQ(TmDaemon.hThread, nullptr);
    EXPECT_TRUE(WaitFor(5000, [&] { return ThreadsOfThisProcess() == before; }))
        << ThreadsOfThisProcess() << " threads, " << before << " before";
    auto seen = boxes.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, Res(ZS_MSG_PUSH_REFUSED));
    EXPECT_EQ(CountOpenBoxes(), 0) << "the question was closed";
}

namespace {

// The session array as the server frees it: kept and filled with a mark,
// so that anything written into it after the free shows.
struct FreedArray {
    SessionSt *sessions = nullptr;
    DWORD count = 0;
    int frees = 0;
};
FreedArray g_freed;

void KeepFreedArray(SessionSt *sessions, DWORD count)
{
    g_freed.frees++;
    g_freed.sessions = sessions;
    g_freed.count = count;
    memset((void *)sessions, 0xA5, count * sizeof *sessions);
}

size_t BytesChangedAfterFree()
{
    const BYTE *p = (const BYTE *)g_freed.sessions;
    size_t n = 0;
    for (size_t i = 0; p && i < g_freed.count * sizeof(SessionSt); i++) n += p[i] != 0xA5;
    return n;
}

// Keeps the push worker at its end, the session array still held, until
// the gate opens (at the latest when the gate goes).
HANDLE g_workerGate = nullptr;
void HoldWorkerAtItsEnd() { WaitForSingleObject(g_workerGate, 30000); }
struct WorkerGate {
    explicit WorkerGate(bool open)
    {
        g_workerGate = CreateEventA(nullptr, TRUE, open ? TRUE : FALSE, nullptr);
        g_pfnPushWorkerDone = HoldWorkerAtItsEnd;
    }
    ~WorkerGate()
    {
        SetEvent(g_workerGate);
        g_pfnPushWorkerDone = nullptr;
        CloseHandle(g_workerGate);
    }
    void Open() { SetEvent(g_workerGate); }
};

HANDLE Duplicate(HANDLE h)
{
    HANDLE d = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &d, SYNCHRONIZE, FALSE, 0);
    return d;
}

} // namespace

// The server stopped at once while the push waits for a printer that took
// the connection and never answers, and while the registration daemon asks
// slot 1's printer (just as silent) whether it still answers, with more
// announcements coming in during the stop. The session array, which both
// threads write into, is freed once, and nothing is written into it after
// that. With the full wait both threads end within it; with none, the push
// worker is kept at its end past the stop: the array is still there when
// the stop returns and is freed once the worker has let go of it.
TEST_F(PushTest, StopFreesTheSessionsOnlyAfterThePushAndTheDaemon)
{
    ListeningPrinter held;
    ASSERT_TRUE(ListenFor(printer_, 0));
    ASSERT_TRUE(ListenFor(held, 1));
    printer_.AnswerAll(PushAnswer::Silence);
    held.AnswerAll(PushAnswer::Silence);
    unsigned short udp = FreeUdpPort();
    PutSetting("System Data", "TQ_MANAGER_PORT", std::to_string(udp).c_str());
    machines_[1].dwFlag = MACHINE_FLAG_REGISTRATION;
    PutSetting("Winsock", "LMRECVTIMEOUT", "10000");  // no answer ends an exchange before the stop
    PushWindow win;
    auto *const freeArray = g_pfnFreeSessionArray;
    for (DWORD wait : {PushStopWaitMs(), 0ul}) {
        SCOPED_TRACE(wait ? "the full wait" : "no wait");
        printer_.Clear();
        held.Clear();
        machines_[1].dwIp = 0x7F00000B;
        g_freed = FreedArray();
        g_pfnFreeSessionArray = KeepFreedArray;
        WorkerGate gate(wait != 0);
        ASSERT_TRUE(Start());
        ASSERT_EQ(StartTMDaemon(win.hwnd(), 0), 1);
        ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
        HANDLE threads[2] = {Duplicate(SsfpParam.hThread), Duplicate(TmDaemon.hThread)};
        ASSERT_TRUE(printer_.WaitRequests(1, 10000)) << "the push waits for its answer";
        Announce("127.0.0.70", udp, "TQ-530RII broadcast message, machine:102", 0);
        ASSERT_TRUE(held.WaitRequests(1, 10000)) << "the registration waits for its answer";

        std::atomic<bool> flood{true};
        std::thread announcer([&] {
            for (int i = 0; flood && i < 2000; i++)
                Announce("127.0.0.70", udp, "TQ-530RII broadcast message, machine:102", 0);
        });
        DWORD start = GetTickCount();
        BOOL ended = StopServerAndHelpers(wait);
        DWORD spent = GetTickCount() - start;
        flood = false;
        announcer.join();
        if (wait) {
            EXPECT_TRUE(ended);
            EXPECT_LT(spent, wait + 3000) << "the stop waits no longer than the helpers need";
        } else {
            EXPECT_FALSE(ended);
            EXPECT_EQ(WaitForSingleObject(threads[0], 0), (DWORD)WAIT_TIMEOUT) << "the worker is kept";
            EXPECT_EQ(g_freed.frees, 0) << "freed under the push worker";
            gate.Open();
        }
        EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 30000), WAIT_OBJECT_0);
        PumpMessages(300);
        EXPECT_EQ(g_freed.frees, 1);
        EXPECT_EQ(BytesChangedAfterFree(), 0u) << "bytes written into the freed session array";
        g_pfnFreeSessionArray = freeArray;
        FreeSessionArray(g_freed.sessions, g_freed.count);
        StopSSFP(1000);
        StopTMDaemon(&TmDaemon);
        EXPECT_EQ(TmDaemon.hThread, nullptr);
        EXPECT_EQ(machines_[1].dwIp, 0x7F00000Bu) << "a check cut short by the stop takes no slot";
        for (HANDLE h : threads) CloseHandle(h);
    }
    WritePrivateProfileStringA("01", "IP", nullptr, ZOLGetIniFileName());
}
