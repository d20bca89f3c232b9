// The status panel: how a session's status block shows in its slot row.
#include "ui/status.h"
#include "mainids.h"
#include "net/notices.h"
#include "boxwatch.h"
#include "net/frames.h"
#include "msgids.h"
#include "tqlib.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <thread>

TEST(StatusPanel, ViewOfAStatusBlock)
{
    const UINT run = ZS_MSG_STATUS_RUNNING;
    struct {
        const char *what;
        WORD word, stage, flags;
        DWORD done, total;
        // -1 is compared as a value of its own, apart from 0 and 1. The bar numbers are the
        // expected results: UF stage 3 half done gives 70, while UF stage 2 fully done gives only
        // 50.
        int showBar, showText, bar;
        UINT text;
    } cases[] = {
        {"UF stage 3 half done", TQS_WORD_UF, 3, 0, 50, 100, 1, 0, 70, run},
        {"UF stage 2 all done", TQS_WORD_UF, 2, 0, 100, 100, 1, 0, 50, run},
        {"UF stage 0", TQS_WORD_UF, 0, 0, 0, 0, -1, -1, 0, 0},
        {"UF past stage 4", TQS_WORD_UF, 5, 0, 1, 2, 0, 1, -1, run},
        {"UD stage 3 over its total", TQS_WORD_UD, 3, 0, 300, 100, 1, 0, 90, run},
        {"UD stage 2 half done", TQS_WORD_UD, 2, 0, 5, 10, 1, 0, 25, run},
        {"UD stage 4 without a total", TQS_WORD_UD, 4, 0, 7, 0, 1, 0, 90, run},
        {"DF stage 1 half done", TQS_WORD_DF, 1, 0, 500, 1000, 1, 0, 50, run},
        {"DD capped at 100", TQS_WORD_DD, 10, 0, 2000, 1000, 1, 0, 100, run},
        {"DF stage 0 keeps the bar", TQS_WORD_DF, 0, 0, 0, 0, 1, 0, -1, 0},
        {"DF without a total", TQS_WORD_DF, 5, 0, 10, 0, 1, 0, 0, run},
        {"other words only get the text", TQS_WORD_LF, 1, 0, 1, 1, -1, -1, -1, run},
        {"finished", TQS_WORD_DF, 100, 0, 1, 1, 0, 1, -1, ZS_MSG_STATUS_DONE},
        {"failed", TQS_WORD_UF, 100, STATUS_FLAG_FAILED, 1, 1, 0, 1, -1, ZS_MSG_STATUS_FAILED},
    };
    for (auto &c : cases) {
        // Each case starts from a zeroed block, so fields the table does not set, such as byStep
        // and nError, stay 0.
        SessionStatusSt st = {};
        st.wWord = c.word;
        st.wStage = c.stage;
        st.wFlags = c.flags;
        st.dwDone = c.done;
        st.dwTotal = c.total;
        StatusViewSt v;
        ComputeStatusView(&st, &v);
        EXPECT_EQ(v.nShowBar, c.showBar) << c.what;
        EXPECT_EQ(v.nShowText, c.showText) << c.what;
        EXPECT_EQ(v.nBar, c.bar) << c.what;
        EXPECT_EQ(v.uTextId, c.text) << c.what;
        // In every case bWordDone follows stage 100 and bFormatFailure follows the failed flag,
        // whatever the word.
        EXPECT_EQ(v.bWordDone != 0, c.stage == 100) << c.what;
        EXPECT_EQ(v.bFormatFailure != 0, (c.flags & STATUS_FLAG_FAILED) != 0) << c.what;
    }
}

namespace {
std::string Text(UINT id)
{
    char buf[512];
    LoadStringFnI(id, buf, sizeof buf);
    return buf;
}
std::string ItemText(HWND dlg, int id)
{
    char buf[512];
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}
bool Shown(HWND dlg, int id)
{
    return (GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0;
}
} // namespace

TEST(StatusPanel, RowsOfTheMainWindow)
{
    // The progress class must be registered before the progress control below can be created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    const int slot = 4;
    // A hidden popup holding the three row controls of slot 4, each at its base id plus the slot.
    HWND main = CreateWindowA("STATIC", "panel", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(main);
    CreateWindowA(PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, main,
                  (HMENU)(INT_PTR)(IDC_SLOT_PROGRESS_BASE + slot), nullptr, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 20, 100, 10, main,
                  (HMENU)(INT_PTR)(IDC_SLOT_RESULT_BASE + slot), nullptr, nullptr);
    CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 40, 100, 10, main,
                  (HMENU)(INT_PTR)(IDC_SLOT_WORD_BASE + slot), nullptr, nullptr);
    // UpdateMachineStatus finds the row through TqServer.hMainWnd, so that is pointed at this
    // window and restored at the end.
    HWND keep = TqServer.hMainWnd;
    TqServer.hMainWnd = main;

    SessionSt s = {};
    s.wSlot = slot;
    s.status.wWord = TQS_WORD_UF;
    s.status.wStage = 3;
    s.status.dwDone = 50;
    s.status.dwTotal = 100;
    UpdateMachineStatus(&s, 28, 1);
    // The running stage shows the bar at 70 and hides the result control, which still holds the
    // running text.
    EXPECT_EQ(SendDlgItemMessageA(main, IDC_SLOT_PROGRESS_BASE + slot, PBM_GETPOS, 0, 0), 70);
    EXPECT_TRUE(Shown(main, IDC_SLOT_PROGRESS_BASE + slot));
    EXPECT_FALSE(Shown(main, IDC_SLOT_RESULT_BASE + slot));
    EXPECT_EQ(ItemText(main, IDC_SLOT_WORD_BASE + slot), Text(ZS_MSG_WORD_UF));
    EXPECT_EQ(ItemText(main, IDC_SLOT_RESULT_BASE + slot), Text(ZS_MSG_STATUS_RUNNING));

    // A failed request: the step and the error code in the result text.
    s.status.wStage = 100;
    s.status.wFlags = STATUS_FLAG_FAILED;
    s.status.byStep = 19;
    s.status.nError = 5;
    UpdateMachineStatus(&s, 8, 1);
    EXPECT_FALSE(Shown(main, IDC_SLOT_PROGRESS_BASE + slot));
    EXPECT_TRUE(Shown(main, IDC_SLOT_RESULT_BASE + slot));
    char want[512];
    snprintf(want, sizeof want, Text(ZS_MSG_STATUS_FAILED).c_str(), 19, 5);
    EXPECT_EQ(ItemText(main, IDC_SLOT_RESULT_BASE + slot), want);
    EXPECT_EQ(ItemText(main, IDC_SLOT_WORD_BASE + slot), Text(ZS_MSG_WORD_IDLE));

    TqServer.hMainWnd = keep;
    DestroyWindow(main);
}

// What sessions raise reaches the main window as boxes there, one after
// the other, each naming its printer; the session thread itself asked
// nobody.
TEST(StatusPanel, MessagesOfSessionsShownByTheWindow)
{
    // Notices left by other tests are drained first, so the counts below cover only this test.
    SessionNoticeSt n;
    while (TakeSessionNotice(&n)) {
    }
    std::thread session([] {
        BoxWatch watch;
        // With routing on for slot 6, ErrorMessageFnV on this thread queues a notice instead of
        // showing a box, as the empty watch confirms. Routing is stopped before the thread ends.
        RouteThreadMessages(6);
        ErrorMessageFnV(nullptr, ZS_MSG_SHORT_WRITE, "C:\\A.DBS");
        ErrorMessageFnV(nullptr, ZS_MSG_CANNOT_OPEN, nullptr);
        StopRoutingThreadMessages();
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    });
    session.join();

    BoxWatch watch;
    // The window takes slot 6's queued notices in order and shows one box for each. Each box
    // begins with the printer name TQ07 (slot plus one) and a blank line. The argument of the
    // first notice follows after another blank line.
    OnServerReport(nullptr, TQS_UPDATE_UI_NOTICE, 6);
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, "TQ07\n\n" + Text(ZS_MSG_SHORT_WRITE) + "\n\nC:\\A.DBS");
    EXPECT_EQ(watch.seen[0].caption, Text(ZS_MSG_CAPTION_WARNING));
    EXPECT_EQ(watch.seen[1].text, "TQ07\n\n" + Text(ZS_MSG_CANNOT_OPEN));
    EXPECT_FALSE(TakeSessionNotice(&n)) << "the queue is empty again";
}

TEST(StatusPanel, TextsOfTheServer)
{
    // Every text the server shows is in the resource library.
    for (UINT id : {ZS_MSG_CONFIRM_DELETE_LOGS, ZS_MSG_DUPLICATE_ADDRESS_AT, ZS_MSG_SERVER_START_FAILED,
                    ZS_MSG_STATUS_RUNNING, ZS_MSG_STATUS_FAILED, ZS_MSG_STATUS_DONE,
                    ZS_MSG_DUPLICATE_ADDRESS, ZS_MSG_WORD_IDLE, ZS_MSG_NO_MEMORY})
        EXPECT_FALSE(Text(id).empty()) << id;
    // This loop needs the word texts to have consecutive ids from ZS_MSG_WORD_UF to
    // ZS_MSG_WORD_L2.
    for (UINT id = ZS_MSG_WORD_UF; id <= ZS_MSG_WORD_L2; id++) EXPECT_FALSE(Text(id).empty()) << id;
}
