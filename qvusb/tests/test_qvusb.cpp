/*
 * Tests the hooked QVUSB library through its exports and hooks. Each fixture test resets the hook
 * state in SetUp, and TearDown checks that no message block outlived the test. NoticeWindow stands
 * in for the bound window: it records each WM_QVUSB and releases blocks unless told to keep them,
 * so delivery and single release are checked together. The settings tests write the real
 * "QVUSB.INI" section and delete it again in their TearDown. The allocation sweep is disabled in a
 * normal run; the last test runs it in a child process, because a failure there ends the process.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "childtest.h"
#include "modulealloc.h"
#include "qvusb_hooks.h"
#include "testutil.h"

namespace {

// What reached the bound window: one entry a WM_QVUSB.
struct Received {
    WPARAM kind;
    LPARAM value;
    std::string text;   // the block's text (kind 0 with a block)
    // Set, like text, only for kind 0 with a block; 0 for every other notice.
    int32_t status;
};

// A message-only window that records every WM_QVUSB; it releases each block
// unless told to keep it, and answers kAnswer.
class NoticeWindow {
public:
    // Nonzero, so a test can tell the window's answer from the 0 returned when no window is bound.
    static constexpr LRESULT kAnswer = 7;
    NoticeWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QvUsbTestNotice";
        // Registering the same class a second time in the process fails. The result is ignored, so
        // later windows reuse the first registration, which has the same Proc.
        RegisterClassA(&wc);
        // HWND_MESSAGE makes a message-only window. this travels as lpCreateParams for Proc to
        // store. The tests send from this thread, so SendMessage calls Proc directly and no
        // message loop is needed.
        hwnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    }
    ~NoticeWindow() { DestroyWindow(hwnd); }

    HWND hwnd = nullptr;
    bool keepBlocks = false;
    std::vector<Received> received;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        // Messages that arrive before WM_NCCREATE find no pointer stored, and the !self check
        // below hands them to DefWindowProcA.
        if (msg == WM_NCCREATE)
            SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA *)lp)->lpCreateParams);
        auto *self = (NoticeWindow *)GetWindowLongPtrA(w, GWLP_USERDATA);
        if (msg != WM_QVUSB || !self)
            return DefWindowProcA(w, msg, wp, lp);
        Received r{wp, lp, "", 0};
        // Only kind 0 with a nonzero value carries a block. Kind 0 with value 0 is recorded
        // without being read.
        if (wp == QVUSB_NOTICE_MESSAGE && lp) {
            auto *block = (const QvVTMsgSt *)lp;
            // The text is read by dwTextLen rather than up to a NUL, so every byte of the text is
            // compared, including bytes above 0x7F.
            r.text.assign(block->szText, block->dwTextLen);
            r.status = block->lStatus;
            // Releasing the block is the receiver's duty. With keepBlocks set, the block stays
            // alive and its pointer stays in received.value for the test to release.
            if (!self->keepBlocks)
                DelQvVTMsg((void *)lp);
        }
        self->received.push_back(r);
        return kAnswer;
    }
};

class QvUsb : public testing::Test {
protected:
    void SetUp() override
    {
        QvUsbHookReset();
        // Reset keeps live blocks, so later checks compare against the count found here rather
        // than against 0.
        liveAtStart_ = QvUsbHookLiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_) << "blocks left alive"; }
    int liveAtStart_ = 0;
};

TEST_F(QvUsb, EachBlockIsReleasedExactlyOnce)
{
    void *blocks[3];
    for (auto &b : blocks) {
        b = NewQvVTMsg(QVUSB_MSG_SIZE);
        ASSERT_NE(b, nullptr);
    }
    EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_ + 3);
    for (void *b : blocks)
        DelQvVTMsg(b);
    EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_);
    EXPECT_EQ(QvUsbHookStrayReleases(), 0);

    // A second release, a null pointer and memory the library never made are
    // all left alone; only the two non-null ones count as stray.
    char notABlock[QVUSB_MSG_SIZE];
    // blocks[1] was already released, so this release counts as stray. The null pointer is
    // recorded as null but is not counted.
    DelQvVTMsg(blocks[1]);
    DelQvVTMsg(nullptr);
    DelQvVTMsg(notABlock);
    EXPECT_EQ(QvUsbHookStrayReleases(), 2);
    EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_);

    // The argument is recorded as the decimal value of QVUSB_MSG_SIZE. Each release is marked
    // block, stray or null by what the pointer was at the time of the call.
    std::vector<std::string> want = {
        "NewQvVTMsg(1022)", "NewQvVTMsg(1022)", "NewQvVTMsg(1022)",
        "DelQvVTMsg(block)", "DelQvVTMsg(block)", "DelQvVTMsg(block)",
        "DelQvVTMsg(stray)", "DelQvVTMsg(null)", "DelQvVTMsg(stray)",
    };
    EXPECT_EQ(QvUsbHookCalls(), want);
}

TEST_F(QvUsb, NewBlocksAreZeroFilledAndAtLeastOneMessageLong)
{
    // bytes is the length the block must have. A request of 1 still yields a full message, and 0
    // marks a size whose request must return null.
    struct { int size; size_t bytes; } cases[] = {
        {QVUSB_MSG_SIZE, QVUSB_MSG_SIZE}, {1, QVUSB_MSG_SIZE}, {4096, 4096}, {0, 0}, {-1, 0},
    };
    for (auto c : cases) {
        auto *block = (unsigned char *)NewQvVTMsg(c.size);
        if (c.bytes == 0) {
            EXPECT_EQ(block, nullptr) << c.size;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.size;
        size_t nonZero = 0;
        for (size_t i = 0; i < c.bytes; i++)
            nonZero += block[i] != 0;
        EXPECT_EQ(nonZero, 0u) << c.size;
        // Writing the whole length checks that the caller really owns that many bytes before the
        // release.
        memset(block, 0xA5, c.bytes);   // the whole length is the caller's
        DelQvVTMsg(block);
    }
    // The scripted 0 makes every later NewQvVTMsg fail, whatever size is asked.
    QvUsbHookSetAnswer("NewQvVTMsg", 0);
    EXPECT_EQ(NewQvVTMsg(QVUSB_MSG_SIZE), nullptr);
}

TEST_F(QvUsb, MessagesReachTheBoundWindowAndItsReleaseIsTheOnlyOne)
{
    NoticeWindow window;
    ASSERT_TRUE(QvVTSubBindMsg(window.hwnd, WM_QVUSB));
    // "011002" is a start signal only when its status is outside -4 to -1: -4 and -1 are not,
    // while 0 and -5 are. No other text ever raises the signal.
    struct { const char *text; int status; bool startSignal; } cases[] = {
        {"011002", -4, false}, {"011002", -1, false}, {"011002", 0, true}, {"011002", -5, true},
        {"021002", 0, false},  {"041002123456", 0, false}, {"051002", 0, false},
        {"991001 \x83\x65\x83\x58\x83\x67", 3, false},
    };
    for (auto c : cases) {
        // The signal stays pending from one case to the next, so it is cleared before each case is
        // read.
        QvSetSignalStatus(0);
        window.received.clear();
        EXPECT_EQ(QvUsbHookSendMessage(c.text, c.status), NoticeWindow::kAnswer) << c.text;
        ASSERT_EQ(window.received.size(), 1u) << c.text;
        EXPECT_EQ(window.received[0].kind, (WPARAM)QVUSB_NOTICE_MESSAGE) << c.text;
        EXPECT_EQ(window.received[0].text, c.text);
        EXPECT_EQ(window.received[0].status, c.status) << c.text;
        EXPECT_EQ(QvCheckSignalStatusFnBL(), c.startSignal) << c.text << " " << c.status;
        // The window released the block during SendMessage, so the count is already back to the
        // start when the call returns.
        EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_) << c.text;
    }
    EXPECT_EQ(QvUsbHookStrayReleases(), 0);

    // A receiver that keeps its block owns it until it releases it.
    window.keepBlocks = true;
    window.received.clear();
    QvUsbHookSendMessage("051002", 0);
    ASSERT_EQ(window.received.size(), 1u);
    // The kept block outlives the call by one, until the test releases it through the pointer the
    // window received.
    EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_ + 1);
    DelQvVTMsg((void *)window.received[0].value);
    EXPECT_EQ(QvUsbHookLiveBlocks(), liveAtStart_);
}

TEST_F(QvUsb, OtherNoticesGoAsTheyAre)
{
    NoticeWindow window;
    QvVTSubBindMsg(window.hwnd, WM_QVUSB);
    // Kind-0 with value 0 and the fault values -1 and 12 must arrive unchanged, with no block made
    // or read.
    struct { WPARAM kind; LPARAM value; } cases[] = {
        {QVUSB_NOTICE_MESSAGE, 0}, {QVUSB_NOTICE_LINK_LOST, 0}, {QVUSB_NOTICE_ERROR, 0},
        {QVUSB_NOTICE_FAULT, 0}, {QVUSB_NOTICE_FAULT, -1}, {QVUSB_NOTICE_FAULT, 12},
    };
    for (auto c : cases) {
        window.received.clear();
        EXPECT_EQ(QvUsbHookSendNotice(c.kind, c.value), NoticeWindow::kAnswer);
        ASSERT_EQ(window.received.size(), 1u);
        EXPECT_EQ(window.received[0].kind, c.kind);
        EXPECT_EQ(window.received[0].value, c.value) << c.kind;
    }
}

TEST_F(QvUsb, NothingIsSentWithoutABoundWindow)
{
    NoticeWindow window;
    QvVTSubBindMsg(window.hwnd, WM_QVUSB);
    // Binding a null window unbinds the earlier one. After that, both send hooks return 0 and the
    // window receives nothing.
    QvVTSubBindMsg(nullptr, WM_QVUSB);
    EXPECT_EQ(QvUsbHookSendMessage("051002", 0), 0);
    EXPECT_EQ(QvUsbHookSendNotice(QVUSB_NOTICE_LINK_LOST, 0), 0);
    EXPECT_TRUE(window.received.empty());
    // The undelivered block went back; TearDown checks none is alive.
}

TEST_F(QvUsb, CallsAreRecordedWithTheirArguments)
{
    // The handle is never used as a window. It is only recorded: 0x10064 is 65536 + 100 = 65636 in
    // decimal.
    HWND window = (HWND)(ULONG_PTR)0x10064;
    // QvVTSubGetSetting is recorded by its name and size only, without the buffer. A null text
    // argument is recorded as null.
    struct { std::function<void()> call; const char *recorded; } cases[] = {
        {[&] { QvVTSubBindMsg(window, WM_QVUSB); }, "QvVTSubBindMsg(65636,1525)"},
        {[] { char b[31]; QvVTSubGetSetting("Public", b, 31); }, "QvVTSubGetSetting(\"Public\",31)"},
        {[] { QvVTSubEnableCV(1); }, "QvVTSubEnableCV(1)"},
        {[] { QvVTSubEnablePakSensor(0); }, "QvVTSubEnablePakSensor(0)"},
        {[] { QvVTSubEnableExtDevice(0); }, "QvVTSubEnableExtDevice(0)"},
        {[] { QvVTIsPakSensorEnabled(); }, "QvVTIsPakSensorEnabled()"},
        {[] { QvVTSubSetOfflineStatus(1); }, "QvVTSubSetOfflineStatus(1)"},
        {[] { QvVTSubAlarmError(6); }, "QvVTSubAlarmError(6)"},
        {[] { QvVtSubSendCmd("05", "0006", nullptr, 0); }, "QvVtSubSendCmd(\"05\",\"0006\",null,0)"},
        {[] { QvVtSubSendCmd("05", "0002", "0", 1); }, "QvVtSubSendCmd(\"05\",\"0002\",\"0\",1)"},
        {[] { QvBusyStatusFnV(1); }, "QvBusyStatusFnV(1)"},
        {[] { QvBusyStatusCheckFnBL(); }, "QvBusyStatusCheckFnBL()"},
        {[] { QvCheckSignalStatusFnBL(); }, "QvCheckSignalStatusFnBL()"},
        {[] { QvSetSignalStatus(0); }, "QvSetSignalStatus(0)"},
        {[] { QvSendCallCodeFnBL("0A"); }, "QvSendCallCodeFnBL(\"0A\")"},
        {[] { QvDirectOutputSwitch(1, 1, 1, 0); }, "QvDirectOutputSwitch(1,1,1,0)"},
    };
    std::vector<std::string> want;
    for (auto &c : cases) {
        c.call();
        want.push_back(c.recorded);
    }
    EXPECT_EQ(QvUsbHookCalls(), want);
    // Reset drops the recorded calls, so the count falls to 0.
    QvUsbHookReset();
    EXPECT_EQ(QvUsbHookCallCount(), 0);
}

TEST_F(QvUsb, AnswersFollowTheControllerStateUnlessScripted)
{
    struct { std::function<void(int)> set; std::function<BOOL()> ask; const char *name; } cases[] = {
        {QvVTSubEnablePakSensor, QvVTIsPakSensorEnabled, "QvVTIsPakSensorEnabled"},
        {QvBusyStatusFnV, QvBusyStatusCheckFnBL, "QvBusyStatusCheckFnBL"},
        {QvSetSignalStatus, QvCheckSignalStatusFnBL, "QvCheckSignalStatusFnBL"},
    };
    for (auto &c : cases) {
        // Each state starts false because SetUp reset the controller. The scripted 1 then
        // overrides the state of 0 that was set just before.
        EXPECT_FALSE(c.ask()) << c.name;
        c.set(1);
        EXPECT_TRUE(c.ask()) << c.name;
        c.set(0);
        EXPECT_FALSE(c.ask()) << c.name;
        QvUsbHookSetAnswer(c.name, 1);
        EXPECT_TRUE(c.ask()) << c.name;
    }
    // QvVTSubAlarmError accepts 1 to 7; 0 and 8 are refused.
    struct { int k; BOOL ok; } alarms[] = {{0, FALSE}, {1, TRUE}, {7, TRUE}, {8, FALSE}};
    for (auto a : alarms)
        EXPECT_EQ(QvVTSubAlarmError(a.k), a.ok) << a.k;
    QvUsbHookSetAnswer("QvSendCallCodeFnBL", 0);
    EXPECT_FALSE(QvSendCallCodeFnBL("01"));
}

// Settings records: scripted, and from "QVUSB.INI" when not scripted.
class QvUsbSettings : public QvUsb {
protected:
    void TearDown() override
    {
        // A null key deletes the whole section, so file values never reach a later test. The base
        // TearDown still checks live blocks afterwards.
        WritePrivateProfileStringA("Controller Setting", nullptr, nullptr, "QVUSB.INI");
        QvUsb::TearDown();
    }
    static void Write(const char *key, const char *value)
    {
        WritePrivateProfileStringA("Controller Setting", key, value, "QVUSB.INI");
    }
};

TEST_F(QvUsbSettings, ScriptedRecordsComeFirst)
{
    Write("Public", "from the file");
    int32_t convey[QVUSB_CONVEY_VALUES] = {1, 2, 3, 4, 5, 60, 70};
    // Both records are scripted, and the file value of "Public" must lose to the scripted one.
    QvUsbHookSetSetting("Convey", convey, sizeof convey);
    QvUsbHookSetSetting("Public", "0123", 4);

    char pub[31];
    // Filling with 'x' shows whether the call terminated and zeroed the bytes behind the 4
    // scripted ones, up to the last at pub[30].
    memset(pub, 'x', sizeof pub);
    ASSERT_NE(QvVTSubGetSetting("Public", pub, sizeof pub), 0);
    EXPECT_STREQ(pub, "0123");
    EXPECT_EQ(pub[30], 0);

    int32_t got[QVUSB_CONVEY_VALUES] = {};
    ASSERT_NE(QvVTSubGetSetting("Convey", got, sizeof got), 0);
    EXPECT_EQ(memcmp(got, convey, sizeof got), 0);

    // A length below 0 makes the record fail, even though the file still holds a value for it.
    QvUsbHookSetSetting("Public", nullptr, -1);
    EXPECT_EQ(QvVTSubGetSetting("Public", pub, sizeof pub), 0);
}

TEST_F(QvUsbSettings, RecordsFromTheSettingsFile)
{
    char pub[31];
    EXPECT_EQ(QvVTSubGetSetting("Public", pub, sizeof pub), 0) << "absent";

    // A 40-character value into a 31-byte buffer keeps 30 characters and the terminator: the copy
    // length is cut to size - 1.
    struct { const char *value; int size; const char *want; } texts[] = {
        {"1003", 31, "1003"},
        {"", 31, ""},
        {"0123456789012345678901234567890123456789", 31, "012345678901234567890123456789"},
    };
    for (auto t : texts) {
        Write("Public", t.value);
        memset(pub, 'x', sizeof pub);
        ASSERT_NE(QvVTSubGetSetting("Public", pub, t.size), 0) << t.value;
        EXPECT_STREQ(pub, t.want);
    }

    struct { const char *value; std::vector<int32_t> want; } convey[] = {
        {"1,2,3,40,50,-6,7", {1, 2, 3, 40, 50, -6, 7}},
        {"100,200", {100, 200, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto &c : convey) {
        Write("Convey", c.value);
        // Prefilling with -99 shows that all seven values are written, with missing ones set to 0.
        std::vector<int32_t> got(QVUSB_CONVEY_VALUES, -99);
        // 28 bytes is seven 32-bit values, the least the Convey reader accepts.
        ASSERT_NE(QvVTSubGetSetting("Convey", got.data(), 28), 0) << c.value;
        EXPECT_EQ(got, c.want) << c.value;
    }
    // 24 bytes is too small for the seven values, so the record fails.
    int32_t small[6];
    EXPECT_EQ(QvVTSubGetSetting("Convey", small, sizeof small), 0);
    EXPECT_EQ(QvVTSubGetSetting("Unknown", pub, sizeof pub), 0);
    EXPECT_EQ(QvVTSubGetSetting(nullptr, pub, sizeof pub), 0);
}

}  // namespace

namespace {

// The last call the library recorded.
std::string LastCall()
{
    std::vector<std::string> calls = QvUsbHookCalls();
    // Returns an empty string when nothing has been recorded.
    return calls.empty() ? "" : calls.back();
}

// The test build of QVUSB.dll beside this program, each of its allocations
// (its imports of malloc, calloc and realloc) made to fail in turn: every
// call that takes memory (a block, a recorded call, a scripted answer or
// setting) answers its failure, and with nothing failing the same call its
// result. Run in a child process of this program (QvUsbLibrary.
// DISABLED_AllocationsThatFailInChild): what would leave an export would end
// the process.
TEST(QvUsbLibrary, DISABLED_AllocationsThatFailInChild)
{
    // A fault inside an export is handed to EndChildOnFault, so it ends the child process instead
    // of leaving it stuck.
    SetUnhandledExceptionFilter(EndChildOnFault);
    QvUsbHookReset();
    NoticeWindow window;
    const int live = QvUsbHookLiveBlocks();
    // Takes over the library's own allocation imports; ok() is false when there are none to
    // replace.
    ModuleAllocFailure fail("QVUSB.dll");
    ASSERT_TRUE(fail.ok()) << "QVUSB.dll imports no malloc that can be replaced";
    void *block = nullptr;
    // A setting's name longer than a string holds without the heap.
    const char kLongSetting[] = "a setting of a long name";
    std::vector<AllocationCall> calls = {
        {"NewQvVTMsg",
         [&] {
             // After an attempt whose allocation failed, Reset must leave the live count at the
             // start: a failed NewQvVTMsg may leave no block alive.
             QvUsbHookReset();
             EXPECT_EQ(QvUsbHookLiveBlocks(), live) << "a block left alive by a call that failed";
         },
         [&] { return (block = NewQvVTMsg(QVUSB_MSG_SIZE)) != nullptr; }, false,
         [&] {
             EXPECT_EQ(QvUsbHookLiveBlocks(), live + 1);
             EXPECT_EQ(LastCall(), "NewQvVTMsg(1022)");
             // Released, so the next attempt starts from the same live count.
             DelQvVTMsg(block);
         }},
        {"DelQvVTMsg",
         [&] {
             QvUsbHookReset();
             block = NewQvVTMsg(QVUSB_MSG_SIZE);
         },
         [&] {
             DelQvVTMsg(block);
             // The release counts as done only when it was recorded, and recorded as a live block
             // rather than as stray.
             return LastCall() == "DelQvVTMsg(block)";
         },
         false, [&] { EXPECT_EQ(QvUsbHookLiveBlocks(), live); }},
        {"QvVTSubBindMsg", [&] { QvUsbHookReset(); }, [&] { return QvVTSubBindMsg(window.hwnd, WM_QVUSB) == TRUE; },
         false, [&] { EXPECT_EQ(QvUsbHookSendNotice(QVUSB_NOTICE_LINK_LOST, 0), NoticeWindow::kAnswer); }},
        {"QvVTSubEnablePakSensor", [&] { QvUsbHookReset(); },
         [&] { return QvVTSubEnablePakSensor(1) == TRUE; }, false,
         [&] {
             EXPECT_EQ(LastCall(), "QvVTSubEnablePakSensor(1)");
             EXPECT_TRUE(QvVTIsPakSensorEnabled());
         }},
        {"QvVTSubGetSetting", [&] { QvUsbHookSetSetting(kLongSetting, "value", 5); },
         [&] {
             // The scripted 5 bytes fit into 16, so a success must leave exactly "value" in the
             // buffer.
             char value[16] = "";
             if (QvVTSubGetSetting(kLongSetting, value, sizeof value) != 1)
                 return false;
             EXPECT_STREQ(value, "value");
             return true;
         }},
        // The window keeps the block, released here after the call: its
        // release is a call of its own.
        {"QvUsbHookSendMessage",
         [&] {
             QvUsbHookReset();
             QvVTSubBindMsg(window.hwnd, WM_QVUSB);
             window.received.clear();
             // The window keeps the block, so it outlives the call and the check after success can
             // read it and then release it.
             window.keepBlocks = true;
             EXPECT_EQ(QvUsbHookLiveBlocks(), live) << "a block left alive by a call that failed";
         },
         [&] { return QvUsbHookSendMessage("991001 a controller text", 0) == NoticeWindow::kAnswer; }, false,
         [&] {
             ASSERT_EQ(window.received.size(), 1u);
             EXPECT_EQ(window.received[0].text, "991001 a controller text");
             DelQvVTMsg((void *)window.received[0].value);
             EXPECT_EQ(QvUsbHookLiveBlocks(), live);
         }},
    };
    // QvUsbHookReset follows so that no scripted state from the sweep remains in the child.
    SweepAllocations(fail, calls);
    QvUsbHookReset();
}

TEST(QvUsbLibrary, AnAllocationThatFailsFailsTheCallOnly)
{
    // Runs the disabled sweep by its full name in a child process and passes only when that child
    // passes.
    EXPECT_TRUE(ChildTestPasses("QvUsbLibrary.DISABLED_AllocationsThatFailInChild", 120000));
}

}  // namespace
