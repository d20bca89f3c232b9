// What is decided once a process, in children of this program: the log
// switch and k mode; and loading the driver in folders of its own.
#include "driverhost.h"
#include <string.h>
#include "childtest.h"
#include "qvusb_hooks.h"
#include "testutil.h"

TEST(Process, LogOnWritesLinesWithTheirPrefix)
{
    ClearDriverLog();
    ClearSettings();
    {
        Rig rig(1);
        rig[0].Script("0095", LabellerSim::kDropCommand);
        EXPECT_EQ(QvPrInitPrinter(0, nullptr), -1);
    }
    const std::string log = DriverLog();
    EXPECT_NE(log.find("PRVTR_Send - sock("), std::string::npos) << log;
    EXPECT_NE(log.find("sendsize(13), ret=13, WLE=0 -- 0000000500951\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("recvsize(12), ret=0, WLE=0 -- \r\n"), std::string::npos) << log;
    // Every line starts with its time: "MM/DD hh:mm:ss.mmm: ".
    ASSERT_GE(log.size(), 20u);
    EXPECT_EQ(log[2], '/');
    EXPECT_EQ(log[18], ':');
    EXPECT_EQ(log[19], ' ');
    EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -2);
}

TEST(Process, LogOff) { EXPECT_TRUE(ChildTestPasses("Process.DISABLED_LogOffInChild", 120000)); }

TEST(Process, DISABLED_LogOffInChild)
{
    SetDriverLogSwitch(0);
    ClearDriverLog();
    ClearSettings();
    Rig rig(1);
    EXPECT_EQ(QvPrInitPrinter(0, nullptr), 0);
    SetDriverLogSwitch(1);
    EXPECT_FALSE(FileExists("C:\\PRVTR.LOG"));
}

TEST(Process, KMode) { EXPECT_TRUE(ChildTestPasses("Process.DISABLED_KModeInChild", 120000)); }

// "Machine" starting with "1" switches k mode on for good: every labeller's
// record comes from Labellerk and Publick, with the k defaults.
TEST(Process, DISABLED_KModeInChild)
{
    ClearSettings();
    QvUsbHookReset();
    Rig rig(2);
    SetKey("Machine", "1,0");
    SetKey("Labeller0", "2,222");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0);
    SetKey("Machine", "0");
    SetKey("Labeller1", "2,222");
    SetKey("Labellerk", "1,333");
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0);
    struct {
        int labeller, from;
        const char *want;
    } ranges[] = {
        {0, 0, "3115045045"}, {0, 15, "111060"}, {0, 21, "1100"}, {0, 25, "0310"},
        {0, 29, "2010000500003009000300100"}, {0, 54, "10968070"}, {0, 63, "0300001000100120"}, {0, 79, "001"},
        {1, 0, "3333000000"}, {1, 16, "1"}, {1, 80, "1"},
    };
    for (auto r : ranges) {
        std::string m;
        for (const SimRecord &q : rig[r.labeller].Requests())
            if (q.Code() == "0010") m = q.Payload();
        ASSERT_EQ(m.size(), 185u) << r.labeller;
        EXPECT_EQ(m.substr((size_t)r.from, strlen(r.want)), r.want) << r.labeller << ": bytes from " << r.from;
    }
}

namespace {

// Runs the child host in a scratch folder with the suite's libraries, the
// engine given as QvPrtDll.dll (none when empty), and no bin/ on its path.
int RunChildHost(const std::string &engine, const char *mode, std::string *out)
{
    const std::string bin = SuiteBinFolder(), here = ProgramFolder();
    char path[32768];
    GetEnvironmentVariableA("PATH", path, sizeof path);
    std::string kept;
    for (const char *p = path; *p;) {
        const char *end = strchr(p, ';');
        std::string part(p, end ? (size_t)(end - p) : strlen(p));
        std::string binNoSlash = bin.substr(0, bin.size() - 1);
        if (_stricmp(part.c_str(), binNoSlash.c_str()) != 0 && _stricmp(part.c_str(), bin.c_str()) != 0)
            kept += (kept.empty() ? "" : ";") + part;
        if (!end) break;
        p = end + 1;
    }
    ScratchDir dir("drv");
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((bin + "*.dll").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return -2;
    do {
        if (_stricmp(fd.cFileName, "QvPrtDll.dll") != 0)
            CopyFileA((bin + fd.cFileName).c_str(), dir.file(fd.cFileName).c_str(), FALSE);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    if (!CopyFileA((here + "child\\driver_child.exe").c_str(), dir.file("driver_child.exe").c_str(), FALSE)) return -2;
    if (!engine.empty() && !CopyFileA(engine.c_str(), dir.file("QvPrtDll.dll").c_str(), FALSE)) return -2;
    SetEnvironmentVariableA("PATH", kept.c_str());
    int rc = RunProcess("\"" + dir.file("driver_child.exe") + "\" " + mode, 60000, out, dir.path().c_str());
    SetEnvironmentVariableA("PATH", path);
    return rc;
}

}  // namespace

// The driver loads only beside its engine and that engine's DoReply1; the
// engine and the driver load together in either order.
TEST(Process, LoadsOnlyWithItsEngine)
{
    const std::string bin = SuiteBinFolder(), here = ProgramFolder();
    struct {
        const char *what;
        std::string engine;   // copied as QvPrtDll.dll, or none
        const char *mode;
        int want;
    } cases[] = {
        {"no engine", "", "driver", 1},
        {"an engine without DoReply1", here + "variant\\QvPrtDll.dll", "driver", 1},
        {"the stand-in engine", here + "QvPrtDll.dll", "driver", 0},
        {"the engine first", bin + "QvPrtDll.dll", "engine-first", 0},
        {"the driver first", bin + "QvPrtDll.dll", "driver-first", 0},
    };
    for (auto &c : cases) {
        std::string out;
        EXPECT_EQ(RunChildHost(c.engine, c.mode, &out), c.want) << c.what << "\n" << out;
    }
}

// A host that unloads the engine without shutting the driver down: the
// driver's unload closes its links and takes its status window along, and
// the next load sets a labeller up again.
TEST(Process, UnloadingTheEngineEndsTheStatusLink)
{
    std::string out;
    EXPECT_EQ(RunChildHost(SuiteBinFolder() + "QvPrtDll.dll", "unload", &out), 0) << out;
    EXPECT_NE(out.find("unloaded"), std::string::npos) << out;
}

// The engine binds the driver with command 6 and a label is printed and
// reported; then the host leaves, whichever way its notify window goes: the
// driver is shut down and released, both libraries go with the engine's
// FreeLibrary, what the labeller reports afterwards reaches nothing, and
// the next load binds the driver and prints again on fresh links. A host
// that frees the engine without giving the window back leaves both loaded,
// the driver's reports still handled.
TEST(Process, LeavingTheEngineTakesTheDriverItBound)
{
    for (const char *how : {"outside", "inside", "destroyed", "unregistered", "freed"}) {
        std::string out;
        EXPECT_EQ(RunChildHost(SuiteBinFolder() + "QvPrtDll.dll", (std::string("bound ") + how).c_str(), &out), 0)
            << how << "\n" << out;
        EXPECT_NE(out.find("unbound"), std::string::npos) << how << "\n" << out;
    }
}

// A program run for the host goes hidden; only its exit code 0 counts as
// success, and a program that cannot start is a failure.
TEST(Process, PingRunsAProgramHidden)
{
    const std::string child = ProgramFolder() + "child\\driver_child.exe";
    struct {
        std::string program;
        const char *line;
        int want;
    } cases[] = {
        {child, "hidden 0", 1},
        {child, "hidden 7", 0},
        {child, nullptr, 0},   // no mode: exit code 2
        {ProgramFolder() + "child\\missing.exe", "hidden 0", 0},
    };
    for (auto &c : cases) EXPECT_EQ(QvPrPing(c.program.c_str(), c.line), c.want) << c.program << " " << (c.line ? c.line : "-");
    EXPECT_EQ(QvPrPing(nullptr, "hidden 0"), 0);
}

TEST(Process, FeedAndCassetteTextsInKMode)
{
    EXPECT_TRUE(ChildTestPasses("Process.DISABLED_FeedAndCassetteTextsInKModeInChild", 120000));
}

// In k mode the ribbon and cassette texts are the k forms, a labeller
// without cassette included.
TEST(Process, DISABLED_FeedAndCassetteTextsInKModeInChild)
{
    ClearSettings();
    QvUsbHookReset();
    Rig rig(1);
    SetKey("Machine", "1,0");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    SetIsCassette(0, 0);
    struct {
        const char *what;
        int(WINAPI *call)(int, char *);
        const char *code, *status;
        UINT caller;
        WPARAM event;
        UINT eventText;
    } cases[] = {
        {"feed ribbon", QvPrGetFeedResult, "0032", "1001", 60628, PRTEV_LABELLER_MESSAGE, 60628},
        {"out", QvPrGetCasseteOutResult, "0042", "0", 60634, PRTEV_LABELLER_MESSAGE, 60628},
        {"out failed", QvPrGetCasseteOutResult, "0042", "1", 60635, PRTEV_LABELLER_MESSAGE, 60628},
        {"in", QvPrGetCasseteInsertResult, "0042", "0", 60631, PRTEV_CLEAR_MESSAGE, 60631},
        {"in failed", QvPrGetCasseteInsertResult, "0042", "1", 60632, PRTEV_LABELLER_MESSAGE, 60142},
    };
    for (auto &c : cases) {
        rig[0].SetReplyPayload(c.code, c.status);
        rig.window.events.clear();
        char text[256] = "";
        EXPECT_EQ(c.call(0, text), 1) << c.what;
        EXPECT_EQ(std::string(text), ResText(c.caller, {1})) << c.what;
        ASSERT_FALSE(rig.window.events.empty()) << c.what;
        EXPECT_EQ(rig.window.events[0].code, c.event) << c.what;
        EXPECT_EQ(rig.window.events[0].text, ResText(c.eventText, {1})) << c.what;
    }
}
