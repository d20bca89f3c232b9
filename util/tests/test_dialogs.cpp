/*
 * Checks the dialog and window helpers against real windows: number items read and written through
 * an edit control, centring, menu graying with a submenu shift, titles, combo boxes, the system
 * class, the message pump, single-instance detection, stored display options, and the font and
 * password dialogs. OwnedWindow holds the windows the tests create. Modal dialogs are driven
 * through BoxWatch callbacks that post their input, so the dialog's own loop handles it. Display
 * options are set with IniSet before each call and read back with IniValue, and the keys touched
 * are cleared at the end. IS_ZSLIB guards mark what the server build leaves out or adds.
 */
#include "build.h"
#include "dialog_fixture.h"
#include <cmath>
#include <cstring>
#include <thread>

namespace {

enum { ID_VALUE = 100, ID_COMBO = 101 };

HWND NumberDialog()
{
    // One template serves both the number tests (the edit item) and the combo tests (the drop-down
    // list).
    return DialogTemplate("numbers")
        .Add(CTL_EDIT, ID_VALUE, "", ES_AUTOHSCROLL)
        .Add(CTL_COMBOBOX, ID_COMBO, "", CBS_DROPDOWNLIST | WS_VSCROLL)
        .Create();
}

std::string ItemText(HWND dlg, int id)
{
    return WindowText(GetDlgItem(dlg, id));
}

// A plain top-level window of a class of its own.
HWND PlainWindow(const char *title, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                 RECT r = {100, 100, 500, 400})
{
    // The class is registered once per process, and later calls reuse it.
    static ATOM atom;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TqDialogTestWindow";
        atom = RegisterClassA(&wc);
    }
    // r is turned into a position and size. For a child window these numbers are relative to the
    // parent's client area.
    return CreateWindowA("TqDialogTestWindow", title, style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

TEST(NumberItems, SetDoubleAndFloat)
{
    OwnedWindow dlg(NumberDialog());
    ASSERT_TRUE(dlg.wnd);
    struct {
        double v;
        const char *want;
    } doubles[] = {
        {1.5, "1.5"},   {2.0, "2"},       {0.000001, "0.000001"}, {-3.25, "-3.25"},
        {1e-7, "0"},    {100.0, "100"},   {123456.1234567, "123456.123457"},
    };
    // At most six decimals are shown and trailing zeros are dropped, so 1e-7 shows as "0" and
    // 123456.1234567 rounds to 123456.123457.
    for (auto &c : doubles) {
        SetDlgItemDoubleFnV(dlg, ID_VALUE, c.v);
        EXPECT_EQ(ItemText(dlg, ID_VALUE), c.want) << c.v;
    }
    struct {
        const char *format;
        double v;
        const char *want;
    } floats[] = {
        {nullptr, 3.14, "3.14"},  {nullptr, 1.0000001, "1"}, {nullptr, 2.5, "2.5"},
        {nullptr, 0.125, "0.125"}, {nullptr, -0.5, "-0.5"},  {nullptr, 1.0 / 3, "0.333333"},
        {"%.3f", 2.0, "2.000"},
        // At most 23 characters are shown.
        {"%.15f", 123456789.0, "123456789.0000000000000"},
    };
    for (auto &c : floats) {
        // A null format picks a short form like the double setter. A given format is used as it
        // stands, but the text is cut to 23 characters.
        SetDlgItemFloatFnV(dlg, ID_VALUE, c.format, c.v);
        EXPECT_EQ(ItemText(dlg, ID_VALUE), c.want) << (c.format ? c.format : "auto") << " " << c.v;
    }
}

TEST(NumberItems, ReadingNumbers)
{
    OwnedWindow dlg(NumberDialog());
    struct {
        const char *text;
        double d;
        float f;
        INT32 l;
    } cases[] = {
        {"  12.5xyz", 12.5, 12.5f, 12},
        {"-3", -3, -3, -3},
        {"+7.25e1", 72.5, 72.5f, 7},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {".5", 0.5, 0.5f, 0},
        {"0x10", 0, 0, 0},     // no hexadecimal forms
        {"inf", 0, 0, 0},      // no words
        {"nan", 0, 0, 0},
        {"1e400", 0, 0, 1},    // beyond the double range
        {"1e39", 1e39, 0, 1},  // beyond the float range only
        // Only the first 19 (double, float) or 13 (long) characters are read.
        {"12345678901234567890", 1234567890123456789.0, (float)1234567890123456789.0, 2147483647},
    };
    // Double and float reading stops at the first character that cannot continue a number, and a
    // value out of their range reads as 0. Long reading stops at the decimal point or exponent and
    // clamps, so "1e400" reads as 1.
    for (auto &c : cases) {
        SetDlgItemTextA(dlg, ID_VALUE, c.text);
        EXPECT_EQ(GetDlgItemDoubleFnDB(dlg, ID_VALUE), c.d) << c.text;
        EXPECT_EQ(GetDlgItemFloatFnFL(dlg, ID_VALUE), c.f) << c.text;
        EXPECT_EQ(GetDlgItemLongFnSL(dlg, ID_VALUE), c.l) << c.text;
    }
    // The most negative INT32 must print in full.
    SetDlgItemLongFnV(dlg, ID_VALUE, -2147483647 - 1);
    EXPECT_EQ(ItemText(dlg, ID_VALUE), "-2147483648");
}

TEST(NumberItems, MillimetresWithLimits)
{
    OwnedWindow dlg(NumberDialog());
    struct {
        const char *text;
        short min, max;
        BYTE precision;
        short want;
    } cases[] = {
        {"12.34", 0, 100, 1, 100},     // 123, above the limit
        {"1.25", 0, 1000, 1, 13},      // half away from zero
        {"-1.25", -1000, 1000, 1, -13},
        {"1.24", 0, 1000, 1, 12},
        {"abc", 5, 100, 1, 5},         // no number is 0, then clamped
        {"-2", 0, 100, 1, 0},
        {"2.5", -10, 10, 0, 3},
        {"-2.5", -10, 10, 0, -3},
        {"1.234", 0, 10000, 2, 123},
        {"7", 0, 30000, 3, 7000},
        // Far beyond 16 bits: the nearer limit, never a wrapped value.
        {"5000", -1000, 1000, 1, 1000},
        {"-5000", -1000, 1000, 1, -1000},
        {"1e300", -1000, 1000, 1, 1000},
        {"1e400", -1000, 1000, 1, 0},  // out of the double range reads as 0
    };
    for (auto &c : cases) {
        SetDlgItemTextA(dlg, ID_VALUE, c.text);
        // The text is scaled by 10 to the precision, rounded half away from zero, then clamped:
        // "12.34" at precision 1 is 123.4, which rounds to 123 and is clamped to 100.
        EXPECT_EQ(GetDlgItemMmExFnSW(dlg, ID_VALUE, c.min, c.max, c.precision), c.want)
            << c.text << " in [" << c.min << "," << c.max << "] precision " << (int)c.precision;
        if (c.precision == 1) {
            // The short form must act as the Ex form with precision 1.
            EXPECT_EQ(GetDlgItemMmFnSW(dlg, ID_VALUE, c.min, c.max), c.want) << c.text;
        }
    }

    struct {
        short v;
        BYTE precision;
        const char *want;
    } shown[] = {{125, 1, "12.5"}, {-5, 2, "-0.05"}, {7, 0, "7"}, {32767, 3, "32.767"}, {0, 1, "0.0"}};
    for (auto &c : shown) {
        // Writing divides by 10 to the precision and always shows that many decimals, so 0 at
        // precision 1 is "0.0" and -5 at precision 2 is "-0.05".
        SetDlgItemMmExFnV(dlg, ID_VALUE, c.v, c.precision);
        EXPECT_EQ(ItemText(dlg, ID_VALUE), c.want) << c.v << " precision " << (int)c.precision;
        if (c.precision == 1) {
            SetDlgItemMmFnV(dlg, ID_VALUE, c.v);
            EXPECT_EQ(ItemText(dlg, ID_VALUE), c.want) << c.v;
        }
    }
}

TEST(NumberItems, Integers)
{
    OwnedWindow dlg(NumberDialog());
    struct {
        const char *text;
        int isSigned;
        short want;
    } ints[] = {{"42", 1, 42}, {"-7", 1, -7}, {"abc", 1, 0}, {"", 0, 0}, {"65535", 0, -1}};
    for (auto &c : ints) {
        SetDlgItemTextA(dlg, ID_VALUE, c.text);
        // The result is a 16-bit short, so 65535 read unsigned comes back as -1.
        EXPECT_EQ(GetDlgItemIntFnSW(dlg, ID_VALUE, c.isSigned), c.want) << c.text << " signed " << c.isSigned;
    }
    struct {
        const char *text;
        int base;
        INT32 want;
    } based[] = {{"ff", 16, 255}, {"777", 8, 511}, {"0x1A", 0, 26}, {"-101", 2, -5}, {"12", 1, 0}, {"z", 36, 35}};
    for (auto &c : based) {
        SetDlgItemTextA(dlg, ID_VALUE, c.text);
        // Base 0 takes the base from the prefix, so "0x1A" is 26, and base 1 yields 0.
        EXPECT_EQ(GetDlgItemIntEx(dlg, ID_VALUE, 0, c.base), c.want) << c.text << " base " << c.base;
    }
}

TEST(Windows, Centring)
{
    OwnedWindow parent(PlainWindow("parent", WS_OVERLAPPEDWINDOW, nullptr, {100, 100, 500, 400}));
    OwnedWindow popup(PlainWindow("popup", WS_POPUP, parent, {0, 0, 200, 100}));
    // The popup is 200x100 and the parent is 400x300 at (100, 100), so it lands at (100 + 100, 100
    // + 100) = (200, 200) with its size unchanged.
    EXPECT_TRUE(CenterDialogFnV(popup, parent));
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 100);

    // Larger than the screen, over the desktop: the top left corner.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    OwnedWindow big(PlainWindow("big", WS_POPUP, nullptr, {50, 50, 50 + sw + 400, 50 + sh + 300}));
    // A window larger than the screen is pinned to the top left rather than given a negative
    // position.
    EXPECT_TRUE(CenterDialogFnV(big, nullptr));
    GetWindowRect(big, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, sw + 400);

    // A child is placed in its parent's client coordinates.
    HWND child = PlainWindow("child", WS_CHILD | WS_VISIBLE, parent, {0, 0, 100, 50});
    // On screen the child must sit centred on the parent's window rectangle, so the helper has to
    // turn that position into client coordinates.
    EXPECT_TRUE(CenterDialogFnV(child, parent));
    RECT pw, cw;
    GetWindowRect(parent, &pw);
    GetWindowRect(child, &cw);
    EXPECT_EQ(cw.left, pw.left + (pw.right - pw.left - 100) / 2);
    EXPECT_EQ(cw.top, pw.top + (pw.bottom - pw.top - 50) / 2);
}

TEST(Windows, MenuStateShiftsSubMenus)
{
    const UINT id = 500;
    HMENU bar = CreateMenu();
    for (int i = 0; i < 3; i++) {
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, id, "item");
        AppendMenuA(bar, MF_POPUP, (UINT_PTR)sub, "sub");
    }
    OwnedWindow wnd(PlainWindow("menus"));
    SetMenu(wnd, bar);
    auto grayed = [&](int pos) {
        return (GetMenuState(GetSubMenu(bar, pos), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };

    // With no shift set, flag 0 grays the item in submenu 0 and flag 1 enables it again.
    SwitchMenuFnV(wnd, 0, id, 0);
    EXPECT_TRUE(grayed(0));
    EXPECT_FALSE(grayed(1));
    SwitchMenuFnV(wnd, 0, id, 1);
    EXPECT_FALSE(grayed(0));

    int state = 1;
    // A state of 1 shifts submenu positions by one, so position 0 now acts on submenu 1. Null
    // clears the shift.
    SetMenuStateFnV(&state);
#if IS_ZSLIB
    EXPECT_EQ(GetMenuOffsetFnUB(), 1);
#endif
    SwitchMenuFnV(wnd, 0, id, 0);
    EXPECT_FALSE(grayed(0));
    EXPECT_TRUE(grayed(1));
    SetMenuStateFnV(nullptr);
#if IS_ZSLIB
    EXPECT_EQ(GetMenuOffsetFnUB(), 0);
#endif
    SwitchMenuFnV(nullptr, 0, id, 0); // no window: nothing
}

TEST(Windows, TitlesAndShowState)
{
    OwnedWindow wnd(PlainWindow("title"));
    const std::string text = ResText(MSG_CAPTION_WARNING);
    struct {
        const char *document;
        std::string want;
    } cases[] = {{"label.fmt", text + " - [label.fmt]"}, {"", text}, {nullptr, text}};
    // The title is the resource string, followed by " - [document]" only when the document name is
    // not empty.
    for (auto &c : cases) {
        EXPECT_TRUE(UpdateWindowTitleFnV(wnd, MSG_CAPTION_WARNING, c.document));
        EXPECT_EQ(WindowText(wnd), c.want);
    }

    ShowWindow(wnd, SW_SHOWNORMAL);
    // The show state is reported as an SW_ value, and as 0 for no window.
    EXPECT_EQ(GetWindowsStateFnUI(wnd), (UINT)SW_SHOWNORMAL);
    ShowWindow(wnd, SW_MINIMIZE);
    EXPECT_EQ(GetWindowsStateFnUI(wnd), (UINT)SW_SHOWMINIMIZED);
    EXPECT_EQ(GetWindowsStateFnUI(nullptr), 0u);
}

TEST(Windows, ComboBoxes)
{
    OwnedWindow dlg(NumberDialog());
    const char *texts[] = {"一", "a second item, longer than the combo box is wide: 0123456789 0123456789", "3"};
    // Items are added in array order, so index i holds texts[i].
    InitCombineBoxFnV(dlg, ID_COMBO, texts, 3);
    HWND combo = GetDlgItem(dlg, ID_COMBO);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; i++) {
        char buf[64];
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)buf);
        EXPECT_STREQ(buf, texts[i]);
    }
#if !IS_ZSLIB
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    InitComboBoxExFnV(dlg, ID_COMBO, texts, 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    HDC dc = GetDC(nullptr);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    ReleaseDC(nullptr, dc);
    // The Ex form widens the drop-down to the longest item: the screen font's average character
    // width times that item's length.
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), tm.tmAveCharWidth * (LONG)strlen(texts[1]));
#endif
}

TEST(Windows, SystemClass)
{
    OSVERSIONINFOA vi = {};
    vi.dwOSVersionInfoSize = sizeof vi;
    ASSERT_TRUE(GetVersionExA(&vi));
    EXPECT_EQ(IsWindowsNTFnB(), vi.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0);
    BYTE want;
    // Versions map to classes by major and minor number. Anything past 6.1 is SYSTYPE_NEWER in
    // this build.
    if (vi.dwMajorVersion == 5) want = vi.dwMinorVersion == 0 ? SYSTYPE_WIN2000 : SYSTYPE_WINXP;
    else if (vi.dwMajorVersion == 6 && vi.dwMinorVersion == 0) want = SYSTYPE_VISTA;
    else if (vi.dwMajorVersion == 6 && vi.dwMinorVersion == 1) want = SYSTYPE_WIN7;
    else want = IS_ZSLIB ? SYSTYPE_UNKNOWN : SYSTYPE_NEWER; // the server build knows no newer class
    EXPECT_EQ(GetSystemTypeFnUB(), want) << vi.dwMajorVersion << "." << vi.dwMinorVersion;
}

namespace {

// Counts what a window receives while DoEventsFnV pumps.
int g_appMessages, g_otherTicks;

// Counts WM_APP messages and the ticks of the test's own timer 5, which the pump is expected to
// drop.
LRESULT CALLBACK CountingProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP) g_appMessages++;
    if (msg == WM_TIMER && wp == 5) g_otherTicks++;
    return DefWindowProcA(wnd, msg, wp, lp);
}

HWND CountingWindow()
{
    static ATOM atom;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TqCountingWindow";
        atom = RegisterClassA(&wc);
    }
    return CreateWindowA("TqCountingWindow", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

} // namespace

TEST(MessagePump, DoEventsDispatchesUntilItsTick)
{
    OwnedWindow wnd(CountingWindow());
    g_appMessages = g_otherTicks = 0;
    PostMessageA(wnd, WM_APP, 0, 0);
    PostMessageA(wnd, WM_APP, 0, 0);
    // Timer 5 keeps ticking during the wait. The pump must dispatch the two posted messages but
    // not those ticks.
    SetTimer(wnd, 5, 10, nullptr);
    DWORD start = GetTickCount();
    EXPECT_TRUE(DoEventsFnV(wnd, 150));
    DWORD took = GetTickCount() - start;
    KillTimer(wnd, 5);
    EXPECT_EQ(g_appMessages, 2);
    EXPECT_EQ(g_otherTicks, 0) << "other ticks of the window are dropped";
    // The wait lasts at least 100 of its 150 ms, which allows for tick resolution, and stays far
    // below 5 s.
    EXPECT_GE(took, 100u);
    EXPECT_LT(took, 5000u);
    MSG msg;
    // The pump's own timer must not be left queued once it returns.
    EXPECT_FALSE(PeekMessageA(&msg, wnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) && msg.wParam == DOEVENTS_TIMER_ID);
}

TEST(MessagePump, QuitEndsTheWaitAndStaysForTheCaller)
{
    OwnedWindow wnd(CountingWindow());
    // A pending WM_QUIT ends the wait early. The pump must leave it in the queue, with its exit
    // code 7, for the caller's loop.
    PostQuitMessage(7);
    DWORD start = GetTickCount();
    DoEventsFnV(wnd, 10000);
    EXPECT_LT(GetTickCount() - start, 5000u);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(MessagePump, RefusesWindowsItCannotWaitFor)
{
    // Without a window there is nothing to wait for, so the call fails.
    EXPECT_FALSE(DoEventsFnV(nullptr, 10));
    // A window of another thread would never send its tick here.
    HWND other = nullptr;
    HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The window belongs to another thread, which keeps it alive until the check ends. The two
    // events order its creation, the check and its destruction.
    std::thread t([&] {
        other = CountingWindow();
        SetEvent(made);
        WaitForSingleObject(done, 10000);
        DestroyWindow(other);
    });
    WaitForSingleObject(made, 10000);
    DWORD start = GetTickCount();
    // The pump must refuse at once rather than wait out the 10 s.
    EXPECT_FALSE(DoEventsFnV(other, 10000));
    EXPECT_LT(GetTickCount() - start, 5000u);
    SetEvent(done);
    t.join();
    CloseHandle(made);
    CloseHandle(done);
}

TEST(SingleInstance, SecondStartBringsTheFirstForward)
{
    char name[64];
    // The process id and tick count give each run its own mutex name.
    snprintf(name, sizeof name, "TqDialogTestMutex_%lu_%lu", GetCurrentProcessId(), GetTickCount());
    // The first call creates the mutex and returns its handle.
    HANDLE first = CheckMutexWindow(name, "TqDialogTestWindow", "first instance");
    ASSERT_NE(first, MUTEX_WINDOW_EXISTS);
    ASSERT_NE(first, MUTEX_WINDOW_FAILED);
    ASSERT_NE(first, nullptr);

    OwnedWindow wnd(PlainWindow("first instance"));
    ShowWindow(wnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(wnd));
    // A second call finds the mutex, restores the minimised first window and reports
    // MUTEX_WINDOW_EXISTS.
    EXPECT_EQ(CheckMutexWindow(name, "TqDialogTestWindow", "first instance"), MUTEX_WINDOW_EXISTS);
    EXPECT_FALSE(IsIconic(wnd));
    // Closing the only handle removes the mutex, which frees the name for the event below.
    CloseHandle(first);

    // A name taken by an object of another kind cannot become a mutex.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    ASSERT_TRUE(event);
    // Creating a mutex under a name held by an event fails, and the helper reports that as
    // MUTEX_WINDOW_FAILED.
    EXPECT_EQ(CheckMutexWindow(name, "TqDialogTestWindow", "first instance"), MUTEX_WINDOW_FAILED);
    CloseHandle(event);
}

TEST(DisplayOptions, StoredFontAndFlags)
{
    struct {
        const char *face, *style, *flags;
        int count;
        LONG height, weight;
        BYTE italic, charset, pitch;
        DWORD wantFlags;
    } cases[] = {
        {"Tahoma", "-16,700,1,128,3,2,1,34", "1019", 9, -16, 700, 1, 128, 34, 0x1019},
        {"Tahoma", "-12,400", "0000003C", 3, -12, 400, 0, 0, 0, 0x3C},
        {nullptr, "-16,700,1,128,3,2,1,34", nullptr, 1, 0, 0, 0, 0, 0, 0x50}, // no face: no font
    };
    for (auto &c : cases) {
        IniSet("System Data", "FontName", c.face);
        IniSet("System Data", "FontStyle", c.style);
        IniSet("System Data", "SysFlag", c.flags);
        LOGFONTA lf;
        // Filling lf with 0x55 shows which fields the call writes. Each field checked below must
        // be overwritten, with 0 where nothing was stored.
        memset(&lf, 0x55, sizeof lf);
        DWORD flags = 0;
        // The style list is read in order as height, weight, italic, charset, three values not
        // checked here, then pitch and family. The return counts the face plus each style value
        // read: 9, 3, or 1 without a face.
        EXPECT_EQ(GetSystemFlagFnV(&lf, &flags), c.count) << c.style;
        EXPECT_STREQ(lf.lfFaceName, c.face ? c.face : "");
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfCharSet, c.charset);
        EXPECT_EQ(lf.lfPitchAndFamily, c.pitch);
        // SysFlag is read as hex, "1019" giving 0x1019, and without a stored value the flags are
        // 0x50.
        EXPECT_EQ(flags, c.wantFlags);
        // The default charset follows the stored font, and is 0 without a face.
        EXPECT_EQ(GetDefaultCharset(), c.face ? c.charset : 0);
        // Asking only for the flags returns 1.
        EXPECT_EQ(GetSystemFlagFnV(nullptr, &flags), 1);
    }
    IniSet("System Data", "FontName", nullptr);
    IniSet("System Data", "FontStyle", nullptr);
    IniSet("System Data", "SysFlag", nullptr);
}

#if !IS_ZSLIB

namespace {

enum {
    IDC_OPTION_HELP = 8900, IDC_OPTION_NUMBER = 8940, IDC_OPTION_FIRST = 8941, IDC_OPTION_SECOND = 8942,
    IDC_PASSWORD_ENTRY = 8930, IDC_PASSWORD_CONFIRM = 8931, IDC_PASSWORD_FILE = 8932,
};

std::string Complemented(const std::string &s)
{
    std::string r = s;
    // Inverts every byte. The password cases use this form and the typed text reversed as their
    // stored passwords.
    for (char &c : r) c = (char)~(BYTE)c;
    return r;
}

bool Checked(HWND dlg, int id)
{
    return IsDlgButtonChecked(dlg, id) == BST_CHECKED;
}

void Click(HWND dlg, int id)
{
    // The click is posted, not sent, so the dialog handles it in its own loop after the current
    // callback returns.
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

} // namespace

TEST(DisplayOptions, FontDialogWritesTheSettings)
{
    struct {
        const char *stored; // SysFlag before
        INT32 lock;
        const char *number; // typed into the number item, or nullptr
        int click;          // radio clicked: 0 none, else its id
        bool ok;
        const char *wantFlags;
    } cases[] = {
        {"0040", 0, "25", IDC_OPTION_SECOND, true, "00001019"},
        {"1040", 0, nullptr, IDC_OPTION_FIRST, true, "00000040"},
        {"0040", 0, "3", 0, true, "0000000A"},    // at least 10
        {"0040", 0, "5000", 0, true, "000003FF"}, // bits 0-9 only
        {"0040", 1, nullptr, 0, true, "00000040"}, // the choice is locked
        {"0040", 0, "99", IDC_OPTION_SECOND, false, nullptr}, // cancelled: nothing written
    };
    for (auto &c : cases) {
        IniSet("System Data", "SysFlag", c.stored);
        IniSet("System Data", "FontName", nullptr);
        bool firstChecked = false, secondChecked = false, radiosEnabled = false;
        std::string shownNumber;
        BoxWatch watch;
        watch.OnDialog([&](HWND dlg) {
            // Other dialogs are ignored until the one with the number item appears.
            if (!GetDlgItem(dlg, IDC_OPTION_NUMBER)) return false;
            shownNumber = ItemText(dlg, IDC_OPTION_NUMBER);
            firstChecked = Checked(dlg, IDC_OPTION_FIRST);
            secondChecked = Checked(dlg, IDC_OPTION_SECOND);
            radiosEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_OPTION_FIRST)) ||
                            IsWindowEnabled(GetDlgItem(dlg, IDC_OPTION_SECOND));
            if (c.number) SetDlgItemTextA(dlg, IDC_OPTION_NUMBER, c.number);
            if (c.click) {
                // The radio is set directly and its click is posted, so the dialog reacts as it
                // would to a user.
                CheckRadioButton(dlg, IDC_OPTION_FIRST, IDC_OPTION_SECOND, c.click);
                Click(dlg, c.click);
            }
            // Pick a face and a size: the first ones the lists offer.
            for (int list : {0x0470, 0x0472}) {
                HWND box = GetDlgItem(dlg, list);
                // Only a list with no selection is set, and the change is posted as CBN_SELCHANGE
                // so the dialog takes it up.
                if (SendMessageA(box, CB_GETCURSEL, 0, 0) < 0) {
                    SendMessageA(box, CB_SETCURSEL, 0, 0);
                    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), (LPARAM)box);
                }
            }
            Click(dlg, c.ok ? IDOK : IDCANCEL);
            return true;
        });
        std::string what = std::string(c.stored) + " " + (c.number ? c.number : "-");
        // The call runs the modal dialog, and the callback above supplies all the input.
        BOOL r = SetDisplayOptionFnBL(nullptr, c.lock);
        EXPECT_EQ(r, c.ok ? TRUE : FALSE) << what << "\n" << Describe(watch);
        // The number item shows the stored low bits in decimal: both "0040" and "1040" give 0x40,
        // which is 64.
        EXPECT_EQ(shownNumber, "64") << what;
        // The second radio starts checked when the choice is locked or when 0x1000 is stored, as
        // in "1040".
        bool second = c.lock || strcmp(c.stored, "1040") == 0;
        EXPECT_EQ(secondChecked, second) << what;
        EXPECT_EQ(firstChecked, !second) << what;
        EXPECT_EQ(radiosEnabled, c.lock == 0) << what;
        if (c.ok) {
            // The number is written clamped to 10..1023, with 0x1000 added for the second radio,
            // as eight hex digits: 25 with the second radio gives 00001019.
            EXPECT_EQ(IniValue("System Data", "SysFlag"), c.wantFlags) << what;
            std::string face = IniValue("System Data", "FontName");
            EXPECT_NE(face, "<none>");
            // What was written reads back as the stored font.
            LOGFONTA lf;
            DWORD flags;
            EXPECT_EQ(GetSystemFlagFnV(&lf, &flags), 9);
            EXPECT_EQ(std::string(lf.lfFaceName), face);
            // The charset is also stored under a key of its own and matches the font's.
            EXPECT_EQ(IniValue("System Data", "CharSet"), std::to_string(lf.lfCharSet));
            EXPECT_EQ(GetDefaultCharset(), lf.lfCharSet);
        } else {
            // Cancelling leaves both keys as they were.
            EXPECT_EQ(IniValue("System Data", "SysFlag"), c.stored);
            EXPECT_EQ(IniValue("System Data", "FontName"), "<none>");
        }
    }
    for (const char *key : {"FontName", "FontStyle", "SysFlag", "CharSet"}) IniSet("System Data", key, nullptr);
}

namespace {

// Drives a password dialog: a step runs each time the dialog becomes active
// (first when it opens, again after each message box), once the dialog's
// own code has finished with what happened before.
struct PasswordDriver {
    // Steps run in order, one per activation, and next counts how many have run.
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    std::string fileShown;
    LONG entryStyle = 0, entryLimit = 0, confirmLimit = 0;
    std::string entryAtStart, confirmAtStart;
    std::vector<int> focusBeforeStep; // id of the control with the focus

    // Steps run from the WM_APP handler of a message-only window, which receives the dialog in
    // lParam. This way each step starts after the dialog has finished its own processing.
    static LRESULT CALLBACK HelperProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_APP) {
            auto *self = (PasswordDriver *)GetWindowLongPtrA(wnd, GWLP_USERDATA);
            HWND dlg = (HWND)lp;
            // The focus is recorded before each step, showing where the dialog left it after the
            // previous message box.
            self->focusBeforeStep.push_back(GetFocus() ? GetDlgCtrlID(GetFocus()) : 0);
            // Activations after the last step, or a dialog already gone, run nothing.
            if (self->next < self->steps.size() && IsWindow(dlg)) self->steps[self->next++](dlg);
            return 0;
        }
        return DefWindowProcA(wnd, msg, wp, lp);
    }

    HWND helper = nullptr;

    void Attach(BoxWatch &watch)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HelperProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TqPasswordDriver";
        // A repeat registration fails, but the class registered the first time stays usable.
        RegisterClassA(&wc);
        // HWND_MESSAGE creates a message-only window, which is never shown.
        helper = CreateWindowA("TqPasswordDriver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        // The window keeps a pointer to this driver, so the destructor destroys the window before
        // the driver goes.
        SetWindowLongPtrA(helper, GWLP_USERDATA, (LONG_PTR)this);
        watch.OnDialog([this](HWND dlg) {
            HWND entry = GetDlgItem(dlg, IDC_PASSWORD_ENTRY);
            if (!entry) return false;
            // The dialog's opening state is captured only on its first activation.
            if (focusBeforeStep.empty()) {
                HWND file = GetDlgItem(dlg, IDC_PASSWORD_FILE);
                fileShown = file ? WindowText(file) : "";
                entryStyle = GetWindowLongA(entry, GWL_STYLE);
                entryLimit = (LONG)SendMessageA(entry, EM_GETLIMITTEXT, 0, 0);
                confirmLimit = (LONG)SendDlgItemMessageA(dlg, IDC_PASSWORD_CONFIRM, EM_GETLIMITTEXT, 0, 0);
                entryAtStart = ItemText(dlg, IDC_PASSWORD_ENTRY);
                confirmAtStart = ItemText(dlg, IDC_PASSWORD_CONFIRM);
            }
            // Posting puts off the step until the dialog's current handling is done.
            PostMessageA(helper, WM_APP, 0, (LPARAM)dlg);
            return false; // called again when it is active again
        });
    }
    ~PasswordDriver()
    {
        if (helper) DestroyWindow(helper);
    }
};

// Types into the entries and presses OK.
std::function<void(HWND)> Enter(const char *entry, const char *confirm)
{
    // The text pointers are captured by value, so they must stay valid until the step runs, as
    // literals and strings living through the test case do.
    return [=](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_PASSWORD_ENTRY, entry);
        if (confirm) SetDlgItemTextA(dlg, IDC_PASSWORD_CONFIRM, confirm);
        Click(dlg, IDOK);
    };
}

std::function<void(HWND)> Cancel()
{
    return [](HWND dlg) { Click(dlg, IDCANCEL); };
}

} // namespace

TEST(Passwords, CheckAcceptsOnlyTheStoredPassword)
{
    const std::string longest(20, 'p'), tooLong(21, 'p');
    struct {
        std::string stored;
        const char *file;
        std::vector<std::function<void(HWND)>> steps;
        BOOL want;
        size_t wrongBoxes;
    } cases[] = {
        {"cba", nullptr, {Enter("abc", nullptr)}, TRUE, 0}, // reversed
        {"cba", nullptr, {Enter("cba", nullptr), Cancel()}, FALSE, 1},
        {"cba", nullptr, {Enter("ABC", nullptr), Enter("abc", nullptr)}, TRUE, 1},
        {Complemented("Key1"), "C:\\labels\\a.fmt", {Enter("Key1", nullptr)}, TRUE, 0},
        {Complemented("Key1"), "C:\\labels\\a.fmt", {Enter("key1", nullptr), Cancel()}, FALSE, 1},
        {"", nullptr, {Enter("", nullptr)}, TRUE, 0},
        {longest, nullptr, {Enter(longest.c_str(), nullptr)}, TRUE, 0},
        // A stored form longer than any entry matches no entry, not its first 20 characters.
        {tooLong, nullptr, {Enter(longest.c_str(), nullptr), Cancel()}, FALSE, 1},
        {"cba", nullptr, {Cancel()}, FALSE, 0},
    };
    // Every wrong password shows one box with message 9009, after which the dialog becomes active
    // again for the next step.
    for (auto &c : cases) {
        std::string what = c.stored + (c.file ? " with a file" : "");
        BoxWatch watch;
        PasswordDriver driver;
        driver.steps = c.steps;
        driver.Attach(watch);
        EXPECT_EQ(CheckPasswordFnBL(nullptr, c.stored.c_str(), c.file), c.want) << what << "\n" << Describe(watch);
        EXPECT_EQ(driver.next, c.steps.size()) << what;
        ASSERT_EQ(watch.seen.size(), c.wrongBoxes) << what << "\n" << Describe(watch);
        for (const SeenBox &box : watch.seen) EXPECT_EQ(box.text, ResText(9009));
        // A file, when given, appears in the dialog's file item.
        EXPECT_EQ(driver.fileShown, c.file ? c.file : "");
        // The entry must hide its text and accept at most 20 characters.
        EXPECT_TRUE(driver.entryStyle & ES_PASSWORD);
        EXPECT_EQ(driver.entryLimit, 20);
        // After a wrong password the entry has the focus again.
        for (size_t i = 1; i < driver.focusBeforeStep.size(); i++)
            EXPECT_EQ(driver.focusBeforeStep[i], IDC_PASSWORD_ENTRY) << what << " step " << i;
    }
}

TEST(Passwords, SetReturnsTheNewPasswordComplemented)
{
    struct {
        const char *current;
        std::vector<std::function<void(HWND)>> steps;
        BOOL want;
        const char *result;
        size_t differBoxes;
    } cases[] = {
        {"old", {Enter("new1", "new1")}, TRUE, "new1", 0},
        {"old", {Enter("new1", "new2"), Enter("new2", "new2")}, TRUE, "new2", 1},
        {"old", {Enter("new1", ""), Cancel()}, FALSE, "old", 1},
        {"old", {Cancel()}, FALSE, "old", 0},
        {"", {Enter("", "")}, TRUE, "", 0},
    };
    for (auto &c : cases) {
        // The buffer holds the complemented current password on input and receives the
        // complemented new one. PASSWORD_MAX + 1 leaves room for the terminator.
        char buffer[PASSWORD_MAX + 1] = {};
        std::string stored = Complemented(c.current);
        strcpy(buffer, stored.c_str());
        BoxWatch watch;
        PasswordDriver driver;
        driver.steps = c.steps;
        driver.Attach(watch);
        // Each mismatch shows one box, and a cancel leaves the buffer with its old content.
        EXPECT_EQ(SetPasswordFnBL(nullptr, buffer), c.want) << c.current << "\n" << Describe(watch);
        EXPECT_EQ(driver.next, c.steps.size());
        EXPECT_EQ(std::string(buffer), Complemented(c.result)) << c.current;
        ASSERT_EQ(watch.seen.size(), c.differBoxes) << Describe(watch);
        for (const SeenBox &box : watch.seen) EXPECT_EQ(box.text, ResText(9008));
        // The entry opens filled with the current password in plain text, and the confirmation
        // opens empty.
        EXPECT_EQ(driver.entryAtStart, c.current);
        EXPECT_EQ(driver.confirmAtStart, "");
        EXPECT_TRUE(driver.entryStyle & ES_PASSWORD);
        EXPECT_EQ(driver.entryLimit, 20);
        EXPECT_EQ(driver.confirmLimit, 20);
        // After a mismatch the focus goes back to the confirmation item.
        for (size_t i = 1; i < driver.focusBeforeStep.size(); i++)
            EXPECT_EQ(driver.focusBeforeStep[i], IDC_PASSWORD_CONFIRM) << c.current << " step " << i;
    }
    // A null buffer makes the call fail.
    EXPECT_FALSE(SetPasswordFnBL(nullptr, nullptr));
}

#endif
