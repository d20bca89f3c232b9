#include "build.h"
#include "dialog_fixture.h"
#include <imm.h>
#include <string>

namespace {

// A visible top-level window with one edit control that holds the focus;
// the window counts the WM_APP messages it is sent.
class ImeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static ATOM atom;
        if (!atom) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = CountingProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "TqImeTestWindow";
            atom = RegisterClassA(&wc);
        }
        appMessages = 0;
        top = CreateWindowA("TqImeTestWindow", "ime", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 120,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(top);
        edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 280, 24, top, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(TakeFocus());
        layout = GetKeyboardLayout(0);
    }
    void TearDown() override
    {
        if (top) {
            HIMC imc = ImmGetContext(edit);
            if (imc) {
                ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
                ImmSetOpenStatus(imc, FALSE);
                ImmReleaseContext(edit, imc);
            }
            DestroyWindow(top);
        }
        Pump();
    }

    // Brings the window to the front with the focus in the edit control;
    // another program's window may hold the desktop for a moment.
    bool TakeFocus()
    {
        for (int i = 0; i < 50 && GetFocus() != edit; i++) {
            if (i) Sleep(20);
            SetForegroundWindow(top);
            SetFocus(edit);
            Pump();
        }
        return GetFocus() == edit;
    }

    static LRESULT CALLBACK CountingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_APP) appMessages++;
        return DefWindowProcA(w, msg, wp, lp);
    }
    static void Pump()
    {
        MSG m;
        for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    // The input method state of the edit control.
    struct State {
        BOOL open;
        DWORD conversion, sentence;
    };
    State Now()
    {
        State s = {};
        HIMC imc = ImmGetContext(edit);
        EXPECT_TRUE(imc);
        if (!imc) return s;
        s.open = ImmGetOpenStatus(imc);
        ImmGetConversionStatus(imc, &s.conversion, &s.sentence);
        ImmReleaseContext(edit, imc);
        return s;
    }
    void Set(BOOL open, DWORD conversion, DWORD sentence)
    {
        HIMC imc = ImmGetContext(edit);
        ASSERT_TRUE(imc);
        ImmSetOpenStatus(imc, open);
        ImmSetConversionStatus(imc, conversion, sentence);
        ImmReleaseContext(edit, imc);
    }
    // Types text into the edit control's input method and commits it.
    void Compose(const wchar_t *text)
    {
        ASSERT_TRUE(TakeFocus());
        HIMC imc = ImmGetContext(edit);
        ASSERT_TRUE(imc);
        DWORD bytes = (DWORD)(wcslen(text) * sizeof(wchar_t));
        EXPECT_TRUE(ImmSetCompositionStringW(imc, SCS_SETSTR, (LPVOID)text, bytes, nullptr, 0));
        Pump();
        EXPECT_TRUE(ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
        Pump();
        ImmReleaseContext(edit, imc);
    }
    std::string Text(WNDPROC proc = nullptr)
    {
        char buf[256] = "";
        if (proc)
            CallWindowProcA(proc, edit, WM_GETTEXT, sizeof buf, (LPARAM)buf);
        else
            GetWindowTextA(edit, buf, sizeof buf);
        return buf;
    }

    static int appMessages;
    HWND top = nullptr, edit = nullptr;
    HKL layout = nullptr;
};
int ImeTest::appMessages;

const DWORD kConversion = IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN;
const DWORD kSentence = IME_SMODE_PHRASEPREDICT;

} // namespace

// The character sets whose input method is switched by its open status.
// Under Wine the keyboard layout is the Japanese one, so the character set of
// the interface (1) is Shift-JIS and the keyboard's state is what
// IsKanjiInFnBL reports.
TEST_F(ImeTest, OpenStatusCharsets)
{
    const UINT charsets[] = {SHIFTJIS_CHARSET, THAI_CHARSET, TQ_CHARSET_UI};
    for (UINT cs : charsets) {
        Set(FALSE, kConversion, kSentence);
        SetImeStateExFnV(edit, 1, cs);
        EXPECT_TRUE(Now().open) << cs;
        EXPECT_TRUE(IsKanjiInFnBL(edit)) << cs;
        EXPECT_EQ(Now().conversion, kConversion) << cs;
        SetImeStateExFnV(edit, 0, cs);
        EXPECT_FALSE(Now().open) << cs;
        EXPECT_FALSE(IsKanjiInFnBL(edit)) << cs;
        EXPECT_EQ(GetKeyboardLayout(0), layout) << cs;
    }
    SetImeStateFnV(edit, 1);
    EXPECT_TRUE(Now().open);
    SetImeStateFnV(edit, 0);
    EXPECT_FALSE(Now().open);
    EXPECT_FALSE(IsKanjiInFnBL(nullptr));
}

// Korean and Chinese input methods are opened and switched by their native
// conversion mode; the other conversion bits and the sentence mode stay.
TEST_F(ImeTest, NativeModeCharsets)
{
    const UINT charsets[] = {HANGUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET};
    for (UINT cs : charsets) {
        Set(FALSE, kConversion, kSentence);
        SetImeStateExFnV(edit, 1, cs);
        State s = Now();
        EXPECT_TRUE(s.open) << cs;
        EXPECT_EQ(s.conversion, kConversion | IME_CMODE_NATIVE) << cs;
        EXPECT_EQ(s.sentence, kSentence) << cs;

        // Closing acts on the keyboard's own character set unless the one
        // given differs from it and opening asks for a switch; here the
        // keyboard's is Shift-JIS, so a close in a native-mode set acts on the
        // keyboard's set and closes the input method.
        SetImeStateExFnV(edit, 0, cs);
        s = Now();
        EXPECT_FALSE(s.open) << cs;
        EXPECT_EQ(s.conversion, kConversion | IME_CMODE_NATIVE) << cs;
        EXPECT_EQ(s.sentence, kSentence) << cs;
        EXPECT_EQ(GetKeyboardLayout(0), layout) << cs;
    }
}

// A character set without an input method leaves the input method alone when
// opening; switching to another character set pumps the thread's messages
// once, staying in the keyboard's does not.
TEST_F(ImeTest, OtherCharsetsAndTheMessagePump)
{
    Set(FALSE, kConversion, kSentence);
    SetImeStateExFnV(edit, 1, ANSI_CHARSET);
    EXPECT_FALSE(Now().open);
    EXPECT_EQ(Now().conversion, kConversion);

    struct {
        int open;
        UINT charset;
        int pumped;
    } cases[] = {
        {1, HANGUL_CHARSET, 1}, {1, ANSI_CHARSET, 1}, {1, SHIFTJIS_CHARSET, 0},
        {0, HANGUL_CHARSET, 0}, {0, ANSI_CHARSET, 0},
    };
    for (auto &c : cases) {
        Pump();
        appMessages = 0;
        ASSERT_TRUE(PostMessageA(top, WM_APP, 0, 0));
        SetImeStateExFnV(edit, c.open, c.charset);
        EXPECT_EQ(appMessages, c.pumped) << c.open << " " << c.charset;
        Pump();
        EXPECT_EQ(appMessages, 1) << c.open << " " << c.charset;
    }
}

TEST_F(ImeTest, HookIsOkOnlyWithFocusAndNoComposition)
{
    ASSERT_TRUE(TakeFocus());
    EXPECT_TRUE(IsHookOkFnBL(edit));
    EXPECT_FALSE(IsHookOkFnBL(top));
    EXPECT_FALSE(IsHookOkFnBL(nullptr));

    HIMC imc = ImmGetContext(edit);
    ASSERT_TRUE(imc);
    wchar_t reading[] = L"\x304b\x306a";
    ASSERT_TRUE(ImmSetCompositionStringW(imc, SCS_SETSTR, reading, sizeof reading - sizeof(wchar_t), nullptr, 0));
    Pump();
    EXPECT_FALSE(IsHookOkFnBL(edit));
    ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    Pump();
    EXPECT_TRUE(IsHookOkFnBL(edit));
    ImmReleaseContext(edit, imc);
}

// A committed composition is inserted at the caret once, in the code
// page of the control's character set, and can be undone.
TEST_F(ImeTest, EditSubclassInsertsResultInItsCharset)
{
    struct {
        BYTE charset;
        const wchar_t *typed;
        const char *want;
    } cases[] = {
        {SHIFTJIS_CHARSET, L"A\x65e5\x672c", "abA日本|"},
        {1, L"\x65e5\x672c", "ab日本|"}, // the keyboard layout's: Japanese under Wine
        {99, L"A\x65e5", "abA?|"},      // no code page: 437
    };
    for (auto &c : cases) {
        ImeEditSt rec = {};
        rec.bTag = IME_EDIT_TAG;
        rec.bCharset = c.charset;
        rec.pfnPrevious = (WNDPROC)GetWindowLongPtrA(edit, GWLP_WNDPROC);
        SetWindowLongPtrA(edit, GWLP_USERDATA, (LONG_PTR)&rec);
        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)ImeEditProc);

        SetWindowTextA(edit, "ab|");
        SendMessageA(edit, EM_SETSEL, 2, 2);
        SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        Compose(c.typed);
        EXPECT_EQ(Text(), c.want) << int(c.charset);
        EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0)) << int(c.charset);
        SendMessageA(edit, EM_UNDO, 0, 0);
        EXPECT_EQ(Text(), "ab|") << int(c.charset);

        SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)rec.pfnPrevious);
        SetWindowLongPtrA(edit, GWLP_USERDATA, 0);
    }
}

TEST_F(ImeTest, EditSubclassPassesMessagesOnAndAnswersRequests)
{
    ImeEditSt rec = {};
    rec.bTag = IME_EDIT_TAG;
    rec.bCharset = SHIFTJIS_CHARSET;
    rec.pfnPrevious = (WNDPROC)GetWindowLongPtrA(edit, GWLP_WNDPROC);
    SetWindowLongPtrA(edit, GWLP_USERDATA, (LONG_PTR)&rec);
    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)ImeEditProc);

    EXPECT_TRUE(SetWindowTextA(edit, "漢字"));
    EXPECT_EQ(Text(), "漢字");
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 4);
    EXPECT_EQ(SendMessageA(edit, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, 0), 1);
    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)rec.pfnPrevious);
    SetWindowLongPtrA(edit, GWLP_USERDATA, 0);
}

// Without a valid record the subclass answers 0 to everything and never
// reaches the control.
TEST_F(ImeTest, EditSubclassWithoutValidRecordAnswersZero)
{
    WNDPROC original = (WNDPROC)GetWindowLongPtrA(edit, GWLP_WNDPROC);
    SetWindowTextA(edit, "kept");
    ImeEditSt wrongTag = {'X', {0, 0}, SHIFTJIS_CHARSET, original};
    ImeEditSt noPrevious = {IME_EDIT_TAG, {0, 0}, SHIFTJIS_CHARSET, nullptr};
    struct {
        const char *name;
        ImeEditSt *rec;
    } cases[] = {{"no user data", nullptr}, {"tag not I", &wrongTag}, {"no previous procedure", &noPrevious}};
    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)ImeEditProc);
    for (auto &c : cases) {
        SetWindowLongPtrA(edit, GWLP_USERDATA, (LONG_PTR)c.rec);
        EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 0) << c.name;
        EXPECT_EQ(SendMessageA(edit, WM_SETTEXT, 0, (LPARAM) "changed"), 0) << c.name;
        EXPECT_EQ(SendMessageA(edit, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, 0), 0) << c.name;
        EXPECT_EQ(Text(original), "kept") << c.name;
    }
    SetWindowLongPtrA(edit, GWLP_WNDPROC, (LONG_PTR)original);
    SetWindowLongPtrA(edit, GWLP_USERDATA, 0);
}
