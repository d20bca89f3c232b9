/*
 * Tests the message-box helpers by catching each box with BoxWatch, which records the text,
 * caption, icon and buttons of every box opened while it lives and can be told which button to
 * press. Expected texts are rebuilt from ResText and from the system's own FormatMessageA text, so
 * the checks hold whatever the resource strings say. Further tests cover the last-error value, the
 * per-thread wait-cursor depth and the single wait dialog. IS_ZSLIB picks the length limit and
 * control id for each build and decides whether the thread-sink test or the three-way-question
 * test is compiled.
 */
#include "build.h"
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

// Builds the line suffix a box shows, from the MSG_FORMAT_LINE resource, so expected texts follow
// whatever wording that resource has.
static std::string LineText(unsigned n)
{
    char buf[256];
    snprintf(buf, sizeof buf, ResText(MSG_FORMAT_LINE).c_str(), n);
    return buf;
}

// An extra of MSG_EXTRA_LINE(n) is shown as line n + 1: MSG_EXTRA_LINE(4) yields LineText(5).
// MSG_EXTRA_INFORMATION swaps the caption and icon but adds no text. Any other string is appended
// after a blank line, and a null extra leaves the resource text alone.
TEST(Messages, ErrorMessageExtras)
{
    const UINT id = MSG_FILE_READ_ERROR;
    const std::string text = ResText(id);
    ASSERT_FALSE(text.empty());
    struct {
        const char *extra;
        std::string want, caption, icon;
    } cases[] = {
        {nullptr, text, ResText(MSG_CAPTION_WARNING), "exclamation"},
        {MSG_EXTRA_LINE(4), text + "\n\n" + LineText(5), ResText(MSG_CAPTION_WARNING), "exclamation"},
        {MSG_EXTRA_INFORMATION, text, ResText(MSG_CAPTION_INFORMATION), "information"},
        {"C:\\some\\file.txt", text + "\n\nC:\\some\\file.txt", ResText(MSG_CAPTION_WARNING), "exclamation"},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        // An error box offers only OK, so the call returns IDOK whatever it showed.
        EXPECT_EQ(ErrorMessageFnV(nullptr, id, c.extra), IDOK);
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_EQ(watch.seen[0].text, c.want);
        EXPECT_EQ(watch.seen[0].caption, c.caption);
        EXPECT_EQ(watch.seen[0].icon, c.icon);
        EXPECT_EQ(watch.seen[0].buttons, std::vector<int>{IDOK});
    }
}

// The shown text is capped at a fixed byte count per build, and the cut falls in the extra, never
// in the message.
TEST(Messages, LongExtrasAreCut)
{
    std::string extra(5000, 'x');
    BoxWatch watch;
    ErrorMessageFnV(nullptr, MSG_FILE_READ_ERROR, extra.c_str());
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    size_t limit = IS_ZSLIB ? 339 : 2643;
    EXPECT_EQ(watch.seen[0].text.size(), limit);
    // Only the tail is cut: the resource text and its blank-line separator survive intact.
    EXPECT_EQ(watch.seen[0].text.substr(0, ResText(MSG_FILE_READ_ERROR).size() + 2),
              ResText(MSG_FILE_READ_ERROR) + "\n\n");

    // A cut never splits a double-byte character.
    std::string kanji;
    while (kanji.size() < 5000) kanji += "\x8a\xbf";
    // The leading "x" moves every two-byte pair to an odd offset, so a plain byte cut at the limit
    // would land between the two bytes of a pair.
    ErrorMessageFnV(nullptr, MSG_FILE_READ_ERROR, ("x" + kanji).c_str());
    ASSERT_EQ(watch.seen.size(), 2u) << Describe(watch);
    const std::string &shown = watch.seen[1].text;
    // Dropping a lone first byte may leave the text one byte under the limit, hence the range of
    // two lengths.
    EXPECT_LE(shown.size(), limit);
    EXPECT_GE(shown.size(), limit - 1);
    EXPECT_NE((unsigned char)shown.back(), 0x8a);
}

TEST(Messages, ErrorMessageByStrExtendsTheCallersText)
{
    // The function appends its extra into this buffer, so the caller must leave room for the blank
    // line and the line suffix.
    char text[256] = "Bad value";
    BoxWatch watch;
    ErrorMessageByStrFnV(nullptr, text, MSG_EXTRA_LINE(9));
    EXPECT_EQ(std::string(text), "Bad value\n\n" + LineText(10));
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, text);
    // This caption differs from the one ErrorMessageFnV uses for the same kind of box.
    EXPECT_EQ(watch.seen[0].caption, ResText(MSG_CAPTION_TEXT_WARNING));
    EXPECT_EQ(watch.seen[0].icon, "exclamation");

    // 0xFFFF is a line number here, not an information box.
    char second[256] = "Again";
    ErrorMessageByStrFnV(nullptr, second, MSG_EXTRA_INFORMATION);
    EXPECT_EQ(std::string(second), "Again\n\n" + LineText(0x10000));
    EXPECT_EQ(watch.seen[1].icon, "exclamation");
}

// The cancel flag adds IDCANCEL to Yes and No, and the call returns whichever button BoxWatch
// pressed.
TEST(Messages, ConfirmButtonsAndAnswers)
{
    struct {
        int withCancel, answer;
        std::vector<int> buttons;
    } cases[] = {
        {0, IDYES, {IDYES, IDNO}},
        {0, IDNO, {IDYES, IDNO}},
        {1, IDCANCEL, {IDYES, IDNO, IDCANCEL}},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        watch.Answer(c.answer);
        EXPECT_EQ(ConfirmMessageFnSW(nullptr, MSG_FILE_WRITE_ERROR, "extra", c.withCancel), c.answer);
        ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
        EXPECT_EQ(watch.seen[0].text, ResText(MSG_FILE_WRITE_ERROR) + "\n\nextra");
        EXPECT_EQ(watch.seen[0].caption, ResText(MSG_CAPTION_CONFIRM));
        EXPECT_EQ(watch.seen[0].icon, "question");
        // Both lists are sorted because only the set of buttons is checked, not their order.
        auto buttons = watch.seen[0].buttons, want = c.buttons;
        std::sort(buttons.begin(), buttons.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(buttons, want);
    }
}

TEST(Messages, SystemTexts)
{
    char expected[512] = "";
    // The expected text comes from the system in the same neutral language, so the test does not
    // depend on the machine's locale.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), expected,
                   sizeof expected, nullptr);
    ASSERT_NE(expected[0], 0);

    BoxWatch watch;
    ShowLastErrorFnV(nullptr, ERROR_FILE_NOT_FOUND, "name.txt");
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, std::string(expected) + "\n\nname.txt");
    EXPECT_EQ(watch.seen[0].caption, ResText(MSG_CAPTION_WARNING));

    char buf[128];
    // Filling with 'x' means a missing terminator would make strlen run past what the function
    // wrote.
    memset(buf, 'x', sizeof buf);
    GetLastErrorFnPUB(ERROR_FILE_NOT_FOUND, buf);
    // The copy is limited to 79 characters, and it must be a prefix of the full system text.
    EXPECT_LE(strlen(buf), 79u);
    EXPECT_EQ(std::string(expected).substr(0, strlen(buf)), buf);

    memset(buf, 'x', sizeof buf);
    GetErrorMessageFnPUB(MSG_NO_MEMORY, buf);
    EXPECT_EQ(std::string(buf), ResText(MSG_NO_MEMORY));
}

TEST(Messages, LastErrorValue)
{
    // The old value is restored at the end so later tests see the same last-error state; the
    // setter returns the value it stored.
    DWORD before = QvGetLastError();
    EXPECT_EQ(QvSetLastError(20077), 20077u);
    EXPECT_EQ(QvGetLastError(), 20077u);
    QvSetLastError(before);
}

// Each call with 1 deepens a nesting count and each call with 0 lessens it. The wait cursor stays
// up until the count returns to 0, which restores the arrow set before, and a further 0 leaves the
// count at 0.
TEST(Messages, NestedWaitCursor)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    EXPECT_EQ(SetWaitCursorFnV(1), 1);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(SetWaitCursorFnV(1), 2);
    EXPECT_EQ(SetWaitCursorFnV(0), 1);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    EXPECT_EQ(SetWaitCursorFnV(0), 0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(SetWaitCursorFnV(0), 0);
    EXPECT_EQ(GetCursor(), arrow);

    // Each thread counts its own levels: another thread neither ends nor
    // deepens this thread's.
    EXPECT_EQ(SetWaitCursorFnV(1), 1);
    // The other thread starts at depth 0 even while this thread is at depth 1, and leaving it at
    // depth 2 does not change this thread's count.
    std::thread other([] {
        EXPECT_EQ(SetWaitCursorFnV(0), 0);
        EXPECT_EQ(SetWaitCursorFnV(1), 1);
        EXPECT_EQ(SetWaitCursorFnV(1), 2);
    });
    other.join();
    EXPECT_EQ(SetWaitCursorFnV(1), 2);
    EXPECT_EQ(SetWaitCursorFnV(0), 1);
    EXPECT_EQ(SetWaitCursorFnV(0), 0);
    EXPECT_EQ(GetCursor(), arrow);
}

// Only one wait dialog exists at a time. A second call with text returns null and leaves the first
// text in place, a call with null text destroys the dialog, and after that a new one can open.
TEST(Messages, OneWaitDialogAtATime)
{
    HWND dlg = ShowWaitMessageFnH(nullptr, "Working");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg));
    HWND text = GetDlgItem(dlg, IS_ZSLIB ? 1005 : 8950);
    EXPECT_EQ(WindowText(text), "Working");
    EXPECT_EQ(ShowWaitMessageFnH(nullptr, "Second"), nullptr);
    EXPECT_EQ(WindowText(text), "Working");
    EXPECT_EQ(ShowWaitMessageFnH(nullptr, nullptr), nullptr);
    EXPECT_FALSE(IsWindow(dlg));
    HWND again = ShowWaitMessageFnH(nullptr, "Third");
    EXPECT_NE(again, nullptr);
    // Closes the third dialog so later tests start with none open.
    ShowWaitMessageFnH(nullptr, nullptr);
}

#if IS_ZSLIB
namespace {
// Collects each sunk message as its id and text, storing a null text as an empty string so the
// entries compare.
struct SinkLog {
    std::vector<std::pair<UINT, std::string>> got;
    // The callback is static and gets its SinkLog back through the context pointer given to
    // SetThreadMessageSink.
    static void WINAPI Take(void *context, UINT id, const char *text)
    {
        static_cast<SinkLog *>(context)->got.emplace_back(id, text ? text : "");
    }
};
} // namespace

// A thread with a message sink never opens a box: every message goes to the
// sink as the box would have shown it, and the caller gets the answer of its
// failure path at once. Other threads still show their boxes.
TEST(Messages, ThreadWithASinkAsksNobody)
{
    const std::string text = ResText(MSG_FILE_WRITE_ERROR);
    SinkLog log;
    size_t boxesOnTheThread = 0;
    // The BoxWatch lives on the session thread, so it counts only the boxes that thread would have
    // opened.
    std::thread session([&] {
        BoxWatch watch;
        SetThreadMessageSink(SinkLog::Take, &log);
        EXPECT_EQ(ErrorMessageFnV(nullptr, MSG_FILE_WRITE_ERROR, "C:\\x.dbs"), IDOK);
        char own[64] = "Own text";
        EXPECT_EQ(ErrorMessageByStrFnV(nullptr, own, nullptr), IDOK);
        // With a sink, a confirmation returns its failure answer at once: IDNO without a cancel
        // button, IDCANCEL with one.
        EXPECT_EQ(ConfirmMessageFnSW(nullptr, MSG_FILE_READ_ERROR, nullptr, 0), IDNO);
        EXPECT_EQ(ConfirmMessageFnSW(nullptr, MSG_FILE_READ_ERROR, nullptr, 1), IDCANCEL);
        EXPECT_EQ(ShowLastErrorFnV(nullptr, ERROR_FILE_NOT_FOUND, nullptr), IDOK);
        // A wait message under a sink opens nothing and is not logged, which is why five calls
        // that show messages leave five entries.
        EXPECT_EQ(ShowWaitMessageFnH(nullptr, "Working"), nullptr);
        // The sink is cleared before the thread ends so the log is not left registered after the
        // thread is gone.
        SetThreadMessageSink(nullptr, nullptr);
        boxesOnTheThread = watch.seen.size();
    });
    session.join();
    EXPECT_EQ(boxesOnTheThread, 0u);
    ASSERT_EQ(log.got.size(), 5u);
    EXPECT_EQ(log.got[0], std::make_pair((UINT)MSG_FILE_WRITE_ERROR, text + "\n\nC:\\x.dbs"));
    // A message given as the caller's own text is logged with id 0.
    EXPECT_EQ(log.got[1], std::make_pair(0u, std::string("Own text")));
    EXPECT_EQ(log.got[2].first, (UINT)MSG_FILE_READ_ERROR);
    // ShowLastErrorFnV logs the system error code as the id, with the system's text.
    EXPECT_EQ(log.got[4].first, (UINT)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(log.got[4].second.empty());

    // The sink is the thread's own: this thread still shows its box.
    BoxWatch watch;
    ErrorMessageFnV(nullptr, MSG_FILE_READ_ERROR, nullptr);
    EXPECT_EQ(watch.seen.size(), 1u);
    // This thread's box goes to BoxWatch and not to the session thread's sink.
    EXPECT_EQ(log.got.size(), 5u);
}
#endif

#if !IS_ZSLIB
TEST(Messages, ThreeWayQuestion)
{
    struct {
        WORD id;
        int press, result, answer;
        bool secondShown;
    } cases[] = {
        {9152, IDOK, 1, 1, true},
        {9152, 2000, 1, 2, true},
        {9013, IDCANCEL, 0, 3, false},
    };
    for (auto &c : cases) {
        // The record carries the message id and text in, and the dialog writes the composed text,
        // caption and chosen answer back into it.
        SelectMessageSt rec = {};
        rec.wMessageId = c.id;
        strcpy(rec.szText, "file.dbs");
        std::string shownText, shownTitle;
        bool secondVisible = false;
        BoxWatch watch;
        // Runs once the dialog exists. It reads the message control, the title and whether the
        // second button is visible, then presses the button for the case.
        watch.OnDialog([&](HWND dlg) {
            shownText = WindowText(GetDlgItem(dlg, 2001));
            shownTitle = WindowText(dlg);
            secondVisible = (GetWindowLongA(GetDlgItem(dlg, 2002), GWL_STYLE) & WS_VISIBLE) != 0;
            // The click is posted rather than sent, so it is queued and handled by the dialog's
            // own message loop.
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
            return true;
        });
        // Pressing 2000 still returns 1 but records answer 2, and IDCANCEL returns 0 with answer
        // 3, so callers tell the two apart only by nAnswer.
        EXPECT_EQ(SelectMessageFnV(nullptr, &rec), c.result) << c.id;
        EXPECT_EQ(rec.nAnswer, c.answer);
        std::string want = ResText(c.id) + "\nfile.dbs";
        EXPECT_EQ(std::string(rec.szText), want);
        EXPECT_EQ(shownText, want);
        EXPECT_EQ(shownTitle, ResText(MSG_CAPTION_WARNING));
        EXPECT_EQ(std::string(rec.szCaption), ResText(MSG_CAPTION_WARNING));
        EXPECT_EQ(secondVisible, c.secondShown);
    }
}
#endif
