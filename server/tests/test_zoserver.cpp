// The ZoServer program itself, started as a separate process from a folder
// of its own (with its own settings file beside it), driven and read from
// here through window messages: its windows, its slot panel with a printer
// session from the simulator, the single-instance rule, the notification-area
// icon, the language switch, the tools, and the shut-down.
#include "serverfixture.h"
#include "mainids.h"
#include "msgids.h"
#include "settingsids.h"
#include "convert/conversions.h"
#include "filebytes.h"
#include "tqlib.h"
#include "testutil.h"
#include "boxwatch.h"
#include "pushsim.h"
#include <shellapi.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const DWORD kStartMs = 90000;   // Wine under emulation starts programs slowly
const DWORD kStepMs = 30000;

std::string Res(UINT id)
{
    char buf[1024];
    LoadStringFnI(id, buf, sizeof buf);
    return buf;
}

bool WaitFor(DWORD ms, const std::function<bool()> &done)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(20);
    }
}

std::string ClassOf(HWND wnd)
{
    char cls[64] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    return cls;
}

std::string ItemText(HWND dlg, int id)
{
    char buf[512] = "";
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
}

struct WindowsOfSt {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND w, LPARAM lp)
{
    WindowsOfSt *c = (WindowsOfSt *)lp;
    DWORD p = 0;
    GetWindowThreadProcessId(w, &p);
    if (p == c->pid) c->found.push_back(w);
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD pid)
{
    WindowsOfSt ctx{pid, {}};
    EnumWindows(CollectWindowOf, (LPARAM)&ctx);
    return ctx.found;
}

BOOL CALLBACK CollectMainWindow(HWND w, LPARAM lp)
{
    if (ClassOf(w) == "#32770" && GetDlgItem(w, IDC_MAIN_START_STOP) && GetDlgItem(w, IDC_MAIN_LAYOUT))
        ((std::vector<HWND> *)lp)->push_back(w);
    return TRUE;
}

// Main windows of ZoServer in any process: dialogs with the start/stop button.
std::vector<HWND> AllMainWindows()
{
    std::vector<HWND> found;
    EnumWindows(CollectMainWindow, (LPARAM)&found);
    return found;
}

std::string IniValue(const std::string &ini, const char *section, const char *key)
{
    char buf[512];
    GetPrivateProfileStringA(section, key, "(none)", buf, sizeof buf, ini.c_str());
    return buf;
}

// Whether the notification area holds the icon of (wnd, id): only an icon
// that is there can be modified.
bool TrayHasIcon(HWND wnd, UINT id)
{
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = wnd;
    nid.uID = id;
    nid.uFlags = NIF_TIP;
    strcpy(nid.szTip, "probe");
    return Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

// A port the settings accept (they clamp to 2000..32000) that nothing uses
// now, on any address, as the program binds it.
unsigned short FreeSettingsPort()
{
    return FreeServerPort("0.0.0.0");
}

// With ZOSERVER_SCREENSHOT set to a file name, the window as the screen shows
// it is saved there as a 24-bit BMP (a picture for the documentation; nothing
// is checked).
void SaveWindowPicture(HWND wnd)
{
    const char *path = getenv("ZOSERVER_SCREENSHOT");
    if (!path || !*path) return;
    Sleep(2000);
    RECT r;
    GetWindowRect(wnd, &r);
    int cx = r.right - r.left, cy = r.bottom - r.top;
    if (cx <= 0 || cy <= 0) return;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    DWORD stride = ((DWORD)cx * 3 + 3) & ~3u;
    bi.bmiHeader.biSizeImage = stride * (DWORD)cy;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, cx, cy, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        SelectObject(mem, old);
        BITMAPFILEHEADER fh = {};
        fh.bfType = 0x4D42;
        fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
        fh.bfSize = fh.bfOffBits + bi.bmiHeader.biSizeImage;
        std::string file((const char *)&fh, sizeof fh);
        file.append((const char *)&bi.bmiHeader, sizeof bi.bmiHeader);
        file.append((const char *)bits, bi.bmiHeader.biSizeImage);
        WriteBytes(path, file);
    }
    if (bmp) DeleteObject(bmp);
    if (mem) DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// One ZoServer process in a scratch folder.
class ZoServerRun {
public:
    ZoServerRun()
    {
        storeDir_ = store_.path() + "\\";
        ini_ = prog_.file("ZOLABEL_TQ.INI");
        port_ = FreeSettingsPort();
        Put("SYSTEM DATA", "PORT_NUM", std::to_string(port_));
        Put("SYSTEM DATA", "Directory", storeDir_);
        Put("System Data", "Log", "1");
        for (int slot = 0; slot < 15; slot++) {
            char section[8];
            snprintf(section, sizeof section, "%02d", slot);
            Put(section, "IP", ServerFixture_SlotAddress(slot));
        }
    }
    ~ZoServerRun() { Kill(); }

    static std::string ServerFixture_SlotAddress(int slot) { return "127.0.0." + std::to_string(10 + slot); }

    void Put(const char *section, const char *key, const std::string &value)
    {
        WritePrivateProfileStringA(section, key, value.c_str(), ini_.c_str());
    }

    // Starts the program (the first call copies it into the folder).
    bool Launch(PROCESS_INFORMATION *pi)
    {
        std::string exe = prog_.file("ZoServer.exe");
        if (!FileExists(exe) && !CopyFileA((SuiteBinFolder() + "ZoServer.exe").c_str(), exe.c_str(), FALSE))
            return false;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string cmd = "\"" + exe + "\"";
        return CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                              prog_.path().c_str(), &si, pi) != FALSE;
    }
    bool Start()
    {
        if (!Launch(&pi_)) return false;
        return WaitFor(kStartMs, [&] {
            main_ = MainWindow();
            if (!main_) {
                SeeSplash();
                return WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
            }
            SeeSplash();
            return IsWindowVisible(main_) && IsDlgButtonChecked(main_, IDC_MAIN_START_STOP) == BST_CHECKED;
        }) && main_;
    }
    HWND MainWindow() const { return MainWindowOf(pi_.dwProcessId); }
    static HWND MainWindowOf(DWORD pid)
    {
        for (HWND w : TopWindowsOf(pid))
            if (ClassOf(w) == "#32770" && GetDlgItem(w, IDC_MAIN_START_STOP)) return w;
        return nullptr;
    }
    void SeeSplash()
    {
        for (HWND w : TopWindowsOf(pi_.dwProcessId))
            if (ClassOf(w) == "ZolabelInfoClass" && IsWindowVisible(w)) splashSeen_ = true;
    }
    bool SplashOpen() const
    {
        for (HWND w : TopWindowsOf(pi_.dwProcessId))
            if (ClassOf(w) == "ZolabelInfoClass") return true;
        return false;
    }
    // The message box the program shows over its windows, or null.
    HWND Box() const { return BoxOf(pi_.dwProcessId); }
    static HWND BoxOf(DWORD pid)
    {
        for (HWND w : TopWindowsOf(pid))
            if (ClassOf(w) == "#32770" && IsWindowVisible(w) && !GetDlgItem(w, IDC_MAIN_START_STOP)) return w;
        return nullptr;
    }
    bool Exited(DWORD ms, DWORD *code)
    {
        if (WaitForSingleObject(pi_.hProcess, ms) != WAIT_OBJECT_0) return false;
        GetExitCodeProcess(pi_.hProcess, code);
        return true;
    }
    void Kill()
    {
        if (!pi_.hProcess) return;
        if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(pi_.hProcess, 99);
            WaitForSingleObject(pi_.hProcess, 10000);
        }
        CloseHandle(pi_.hProcess);
        CloseHandle(pi_.hThread);
        pi_ = {};
    }
    std::string Log(const char *name) const
    {
        std::string s;
        ReadBytes(prog_.file(name), &s);
        return s;
    }
    DWORD ThreadCount() const
    {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snap == INVALID_HANDLE_VALUE) return 0;
        THREADENTRY32 te = {};
        te.dwSize = sizeof te;
        DWORD n = 0;
        for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
            if (te.th32OwnerProcessID == pi_.dwProcessId) n++;
        CloseHandle(snap);
        return n;
    }

    ScratchDir prog_{"zsprog"};
    ScratchDir store_{"zsstore"};
    std::string storeDir_, ini_;
    unsigned short port_ = 0;
    PROCESS_INFORMATION pi_ = {};
    HWND main_ = nullptr;
    bool splashSeen_ = false;
};

// Answers the program's next message box with the given button; the box's
// text comes back.
std::string AnswerBoxOf(DWORD pid, int button)
{
    HWND box = nullptr;
    if (!WaitFor(kStepMs, [&] { return (box = ZoServerRun::BoxOf(pid)) != nullptr; })) return "(no box)";
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (ClassOf(c) == "Static") text += WindowText(c);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    WaitFor(kStepMs, [&] { return !IsWindow(box); });
    return text;
}

std::string AnswerBox(ZoServerRun &run, int button)
{
    return AnswerBoxOf(run.pi_.dwProcessId, button);
}

void Command(HWND wnd, UINT id)
{
    PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Stops the program's server and opens its settings dialog, on printer 1.
void OpenSettingsStopped(ZoServerRun &run, HWND *settings)
{
    HWND w = run.main_;
    Command(w, IDC_MAIN_START_STOP);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return IsDlgButtonChecked(w, IDC_MAIN_START_STOP) == BST_UNCHECKED; }));
    Command(w, IDM_SETTINGS);
    *settings = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        for (HWND t : TopWindowsOf(run.pi_.dwProcessId))
            if (ClassOf(t) == "#32770" && IsWindowVisible(t) && GetDlgItem(t, IDC_SET_HST_TEXT)) *settings = t;
        return *settings != nullptr;
    })) << "the settings dialog is shown";
}

// Closes the program's main window as its operator does, saying yes to the
// question; the program ends on its own, with code 0.
void CloseProgram(ZoServerRun &run)
{
    PostMessageA(run.main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    DWORD code = 99;
    ASSERT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
}

} // namespace

TEST(ZoServerProgram, ServesAPrinterAndShowsItInThePanel)
{
    ZoServerRun run;
    run.Put("System Data", "ExtDataPolling", "0");
    ASSERT_TRUE(run.Start()) << "the main window comes up with the server running";
    HWND w = run.main_;

    EXPECT_TRUE(run.splashSeen_) << "the start-up picture is shown";
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return !run.SplashOpen(); })) << "and it goes after its time";
    EXPECT_EQ(WindowText(w), Res(ZS_STR_PRODUCT) + Res(ZS_STR_TITLE_RUNNING));
    EXPECT_EQ(ItemText(w, IDC_MAIN_START_STOP), Res(ZS_STR_BUTTON_RUNNING));
    EXPECT_EQ(ItemText(w, IDC_MAIN_SLOT_COUNT), "15");
    EXPECT_EQ(ItemText(w, IDC_RUNNING_SESSIONS), "0");
    EXPECT_EQ(ItemText(w, IDC_MAIN_LAYOUT), Res(ZS_STR_LAYOUT_COMPACT)) << "the panel starts compact";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_MAIN_PUSH_ALL)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_SLOT_PUSH_BASE + 2)))
        << "a printer that did not answer the status poll cannot be pushed to";

    // Expanded, the window reaches below the last slot row.
    RECT compact, expanded, lastRow;
    GetWindowRect(w, &compact);
    Command(w, IDC_MAIN_LAYOUT);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return ItemText(w, IDC_MAIN_LAYOUT) == Res(ZS_STR_LAYOUT_EXPANDED); }));
    GetWindowRect(w, &expanded);
    GetWindowRect(GetDlgItem(w, IDC_SLOT_FRAME_BASE + 14), &lastRow);
    EXPECT_GT(expanded.bottom - expanded.top, compact.bottom - compact.top);
    EXPECT_EQ(expanded.bottom, lastRow.bottom + 30);

    // A printer of slot 2 connects: the panel counts its session.
    PrinterSim printer;
    ASSERT_TRUE(printer.Connect(ZoServerRun::ServerFixture_SlotAddress(2).c_str(), run.port_, 10000));
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(w, IDC_RUNNING_SESSIONS) == "1"; }))
        << "running sessions: " << ItemText(w, IDC_RUNNING_SESSIONS);
    SaveWindowPicture(w);
    EXPECT_EQ(ItemText(w, IDC_SLOT_RESULT_BASE + 2), "") << "a new session starts with an empty row";

    // It asks for a file; whatever the answer, the row shows the outcome
    // once the session has ended.
    std::string content, error;
    printer.DownloadV2('0', 3, "SALE.TSF", &content, &error);
    printer.WaitClosed(10000);
    printer.Close();
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(w, IDC_RUNNING_SESSIONS) == "0"; }));
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return ItemText(w, IDC_SLOT_WORD_BASE + 2) == Res(ZS_MSG_WORD_IDLE); }));
    std::string result = ItemText(w, IDC_SLOT_RESULT_BASE + 2);
    std::string failed = Res(ZS_MSG_STATUS_FAILED);
    EXPECT_TRUE(result == Res(ZS_MSG_STATUS_DONE) || result.compare(0, 6, failed, 0, 6) == 0) << result;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_SLOT_RESULT_BASE + 2)));
    EXPECT_EQ(ItemText(w, IDC_SLOT_RESULT_BASE + 3), "") << "other rows are untouched";
    std::string sessionLog = run.Log("TQS_LOG3.LOG");
    EXPECT_NE(sessionLog.find("TQSockCommProc started"), std::string::npos) << "the session logs to its slot's file";

    // An address no slot has is turned away.
    PrinterSim stranger;
    if (stranger.Connect("127.0.0.99", run.port_, 10000)) {
        EXPECT_TRUE(stranger.WaitClosed(10000));
    }
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return run.Log("TQS_DAEM.LOG").find("accept require denied.") != std::string::npos;
    }));

    // Stopping and starting again from the button.
    Command(w, IDC_MAIN_START_STOP);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return IsDlgButtonChecked(w, IDC_MAIN_START_STOP) == BST_UNCHECKED; }));
    EXPECT_EQ(WindowText(w), Res(ZS_STR_PRODUCT) + Res(ZS_STR_TITLE_STOPPED));
    EXPECT_EQ(ItemText(w, IDC_MAIN_START_STOP), Res(ZS_STR_BUTTON_STOPPED));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_MAIN_PUSH_ALL)));
    PrinterSim refused;
    EXPECT_FALSE(refused.Connect(ZoServerRun::ServerFixture_SlotAddress(2).c_str(), run.port_, 3000))
        << "nothing listens while the server is stopped";
    Command(w, IDC_MAIN_START_STOP);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return IsDlgButtonChecked(w, IDC_MAIN_START_STOP) == BST_CHECKED; }));
    EXPECT_EQ(WindowText(w), Res(ZS_STR_PRODUCT) + Res(ZS_STR_TITLE_RUNNING));

    // Close, refuse once, then confirm.
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDNO), Res(ZS_MSG_CONFIRM_EXIT));
    EXPECT_TRUE(IsWindow(w)) << "No keeps the program running";
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    DWORD code = 99;
    ASSERT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
    std::string mainLog = run.Log("TQS_MAIN.LOG");
    EXPECT_NE(mainLog.find("StopTqServer successfully."), std::string::npos) << mainLog;
    EXPECT_EQ(mainLog.find("forced to end"), std::string::npos) << "every thread ended on its own:\n" << mainLog;
    EXPECT_EQ(IniValue(run.ini_, "System Data", "ExtDataPolling"), "1")
        << "the drop-folder import starts whatever the last exit wrote";
}

TEST(ZoServerProgram, OneInstanceAndTheNotificationAreaIcon)
{
    ZoServerRun run;
    ASSERT_TRUE(run.Start());
    HWND w = run.main_;

    // Minimised, the program leaves only its icon.
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(w); })) << "minimising hides the window";
    EXPECT_TRUE(TrayHasIcon(w, IDI_ZOSERVER)) << "and puts its icon into the notification area";

    // A second start ends at once and brings the first one back.
    PROCESS_INFORMATION second = {};
    ASSERT_TRUE(run.Launch(&second));
    DWORD code = 99;
    EXPECT_EQ(WaitForSingleObject(second.hProcess, kStartMs), WAIT_OBJECT_0);
    GetExitCodeProcess(second.hProcess, &code);
    CloseHandle(second.hProcess);
    CloseHandle(second.hThread);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(AllMainWindows().size(), 1u);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return IsWindowVisible(w) && !IsIconic(w); }))
        << "the first instance's window is shown again";
    EXPECT_FALSE(TrayHasIcon(w, IDI_ZOSERVER)) << "and its icon is gone, ready for the next minimising";

    // The right button opens the icon's menu (its items live in the other
    // process, where this one cannot read them); double-clicking the icon
    // then takes it away and shows the window with its menu bar.
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(w); }));
    UINT iconMsg = RegisterWindowMessageA("TQ SERVER MYWM_NOTIFYICON_STRING");
    HMENU bar = GetMenu(w);
    ASSERT_NE(bar, nullptr);
    PostMessageA(w, iconMsg, IDI_ZOSERVER, WM_RBUTTONDOWN);
    HWND popup = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        for (HWND t : TopWindowsOf(run.pi_.dwProcessId))
            if (ClassOf(t) == "#32768" && IsWindowVisible(t)) popup = t;
        return popup != nullptr;
    })) << "right button: a pop-up menu";
    PostMessageA(w, WM_CANCELMODE, 0, 0);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(popup) || !IsWindowVisible(popup); }));
    PostMessageA(w, iconMsg, IDI_ZOSERVER, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return IsWindowVisible(w) && !IsIconic(w); }));
    EXPECT_FALSE(TrayHasIcon(w, IDI_ZOSERVER));
    EXPECT_EQ(GetMenu(w), bar);

    // Closed while minimised: the icon goes with the program.
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindowVisible(w); }));
    ASSERT_TRUE(TrayHasIcon(w, IDI_ZOSERVER));
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    ASSERT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(TrayHasIcon(w, IDI_ZOSERVER)) << "the icon is removed at the end";
}

TEST(ZoServerProgram, MultiServersLetsASecondOneRunWithoutItsServer)
{
    ZoServerRun run;
    run.Put("System Data", "MultiServers", "1");
    ASSERT_TRUE(run.Start());

    // The second program comes up, but the port is taken: its server does
    // not start, it says why, and it stays up stopped.
    PROCESS_INFORMATION second = {};
    ASSERT_TRUE(run.Launch(&second));
    std::string text = AnswerBoxOf(second.dwProcessId, IDOK);
    char format[512], want[600];
    LoadStringFnI(ZS_MSG_SERVER_START_FAILED, format, sizeof format);
    snprintf(want, sizeof want, format, WSAEADDRINUSE);
    EXPECT_EQ(text, want);
    HWND other = nullptr;
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return (other = ZoServerRun::MainWindowOf(second.dwProcessId)) != nullptr; }));
    if (other) {
        EXPECT_EQ(IsDlgButtonChecked(other, IDC_MAIN_START_STOP), (UINT)BST_UNCHECKED);
        EXPECT_EQ(WindowText(other), Res(ZS_STR_PRODUCT) + Res(ZS_STR_TITLE_STOPPED));
        PostMessageA(other, WM_CLOSE, 0, 0);
        EXPECT_EQ(AnswerBoxOf(second.dwProcessId, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    }
    EXPECT_EQ(WaitForSingleObject(second.hProcess, kStepMs), WAIT_OBJECT_0);
    if (WaitForSingleObject(second.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(second.hProcess, 99);
    CloseHandle(second.hProcess);
    CloseHandle(second.hThread);

    // The first one still serves.
    EXPECT_EQ(IsDlgButtonChecked(run.main_, IDC_MAIN_START_STOP), (UINT)BST_CHECKED);
    PrinterSim printer;
    EXPECT_TRUE(printer.Connect(ZoServerRun::ServerFixture_SlotAddress(0).c_str(), run.port_, 10000));
}

TEST(ZoServerProgram, LanguageSwitchAndTools)
{
    ZoServerRun run;
    ScratchDir out("zstool");
    std::string marker = out.file("fmt-started.txt");
    run.Put("Tool Path", "Fmt", "cmd.exe /c echo started> \"" + marker + "\"");
    run.Put("Tool Path", "Dbs", "");
    ASSERT_TRUE(run.Start());
    HWND w = run.main_;

    // A tool starts from its command line; an empty one starts nothing.
    Command(w, IDM_TOOL_DBS);
    Command(w, IDM_TOOL_FMT);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return FileExists(marker); })) << "the Fmt tool ran";

    // The language menu's second entry is the first language file by name:
    // the titles, the button texts and the panel follow it, and it is kept.
    std::string lng = SuiteBinFolder() + "language\\english.lng";
    auto english = [&](const char *key) { return IniValue(lng, "STRING", key); };
    Command(w, IDM_LANGUAGE_FIRST + 1);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return WindowText(w) == english("S20003") + english("S20005"); }))
        << WindowText(w);
    EXPECT_EQ(ItemText(w, IDC_MAIN_START_STOP), english("S20049"));
    EXPECT_EQ(ItemText(w, IDC_MAIN_LAYOUT), english("S20034"));
    EXPECT_EQ(ItemText(w, IDC_MAIN_SLOT_COUNT), "15");
    EXPECT_EQ(IniValue(run.ini_, "System Data", "DefLang"), IniValue(lng, "GLOBAL", "Locale"));

    // The first entry goes back to the texts of the resource library.
    Command(w, IDM_LANGUAGE_FIRST);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return WindowText(w) == Res(ZS_STR_PRODUCT) + Res(ZS_STR_TITLE_RUNNING); }))
        << WindowText(w);
    EXPECT_EQ(ItemText(w, IDC_MAIN_START_STOP), Res(ZS_STR_BUTTON_RUNNING));

    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    DWORD code = 99;
    EXPECT_TRUE(run.Exited(kStepMs, &code));
}

namespace {

// Texts of the visible message boxes of a process.
std::vector<std::pair<HWND, std::string>> BoxesOf(DWORD pid)
{
    std::vector<std::pair<HWND, std::string>> boxes;
    for (HWND w : TopWindowsOf(pid)) {
        if (ClassOf(w) != "#32770" || !IsWindowVisible(w) || GetDlgItem(w, IDC_MAIN_START_STOP)) continue;
        std::string text;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (ClassOf(c) == "Static") text += WindowText(c);
        boxes.push_back({w, text});
    }
    return boxes;
}

// Answers the visible box whose text starts with head.
bool AnswerBoxStarting(DWORD pid, const std::string &head, int button)
{
    HWND box = nullptr;
    if (!WaitFor(kStepMs, [&] {
            for (auto &b : BoxesOf(pid))
                if (b.second.compare(0, head.size(), head) == 0) box = b.first;
            return box != nullptr;
        }))
        return false;
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return WaitFor(kStepMs, [&] { return !IsWindow(box); });
}

void SetOld(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    FILETIME ft = {0x10000000, 0x01D00000};  // some years ago
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

} // namespace

TEST(ZoServerProgram, ImportsDroppedFilesOnItsTimer)
{
    ZoServerRun run;
    run.Put("COMMON", "COMMONDATA_POL", "1");
    run.Put("COMMON", "EXTDATA_TIME", "1");
    run.Put("System Data", "TextForm", "0100,0000");
    run.Put("System Data", "TEXT_LOAD_OVERWRITE", "1");
    std::string common = run.storeDir_ + "COMMON\\";
    CreateDirectoryA(common.c_str(), NULL);
    ASSERT_TRUE(WriteBytes(common + "ITEMS.TXT", "A1,apple\nB2,pear\n"));
    SetOld(common + "ITEMS.TXT");
    ASSERT_TRUE(run.Start());
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return FileExists(common + "ITEMS.ba~"); })) << "imported within a few periods";
    std::string db;
    ASSERT_TRUE(ReadBytes(common + "ITEMS.DBS", &db));
    ASSERT_GE(db.size(), 2272u);
    EXPECT_EQ(*(const INT32 *)(db.data() + 76), 2) << "two records";

    // A value too long for its column is reported while the pass runs; the
    // window closed meanwhile waits until the pass has ended.
    std::string longer = "C3," + std::string(80, 'x') + "\n";
    ASSERT_TRUE(WriteBytes(common + "ITEMS.TXT", longer));
    SetOld(common + "ITEMS.TXT");
    char head[512];
    LoadStringFnI(20129, head, sizeof head);
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        for (auto &b : BoxesOf(run.pi_.dwProcessId))
            if (b.second.compare(0, strlen(head), head) == 0) return true;
        return false;
    })) << "the pass shows the cut value";
    PostMessageA(run.main_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(AnswerBoxStarting(run.pi_.dwProcessId, Res(ZS_MSG_CONFIRM_EXIT), IDYES));
    Sleep(500);
    EXPECT_TRUE(IsWindow(run.main_)) << "the window stays until the pass is over";
    EXPECT_TRUE(AnswerBoxStarting(run.pi_.dwProcessId, head, IDOK));
    DWORD code = 99;
    EXPECT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(FileExists(common + "ITEMS.ba~"));
    EXPECT_FALSE(FileExists(common + "ITEMS.TXT"));
    ASSERT_TRUE(ReadBytes(common + "ITEMS.DBS", &db));
    EXPECT_EQ(*(const INT32 *)(db.data() + 76), 1) << "the pass ended with its import";
}

// The program keeps where the settings it started with have the histories
// exported: printer 1 exports into its folder MAC01, which is polled for
// drops; the export is switched off in the settings dialog (which writes
// the settings file and the settings the program holds), and the drop pass
// started afterwards leaves the export JOB.txt beside its history as it
// is, as one that a session wrote.
TEST(ZoServerProgram, SparesExportsWrittenUnderTheStartingSettings)
{
    ZoServerRun run;
    run.Put("System Data", "ExtDataPolling", "0");
    run.Put("System Data", "TextForm", "0100,0000");
    run.Put("COMMON", "EXTDATA_TIME", "1");
    run.Put("00", "HstCondition", "2");
    run.Put("00", "EXTDATA_POL", "1");
    const std::string mac01 = run.storeDir_ + "MAC01\\";
    ASSERT_TRUE(CreateDirectoryA(mac01.c_str(), nullptr));
    DbsBytes job;
    job.Add("CODE", 4).Add("QTY", 4).Row("A001   1").Row("A002   2");
    ASSERT_TRUE(WriteBytes(mac01 + "JOB.hdt", job.Bytes()));
    ASSERT_EQ(ExportRecordsAsText((mac01 + "JOB.hdt").c_str(), (mac01 + "JOB.txt").c_str(), nullptr, 1), 1);
    SetOld(mac01 + "JOB.txt");
    std::string exported;
    ASSERT_TRUE(ReadBytes(mac01 + "JOB.txt", &exported));
    ASSERT_TRUE(run.Start());
    HWND w = run.main_;

    // The settings dialog opens with the server stopped, on printer 1.
    HWND settings;
    ASSERT_NO_FATAL_FAILURE(OpenSettingsStopped(run, &settings));
    ASSERT_EQ(SendDlgItemMessageA(settings, IDC_SET_HST_TEXT, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendDlgItemMessageA(settings, IDC_SET_HST_TEXT, BM_SETCHECK, BST_UNCHECKED, 0);
    PostMessageA(settings, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(settings); }));
    ASSERT_EQ(IniValue(run.ini_, "00", "HstCondition"), "0") << "the export is off in the settings file";

    // The pass either passes the export over, with a line in the main log,
    // or takes it as a drop.
    Command(w, IDM_POLLING_ON);
    const std::string passedOver = "Drop file " + mac01 + "JOB.txt passed over: the text export of a history";
    EXPECT_TRUE(WaitFor(kStepMs, [&] {
        return run.Log("TQS_MAIN.LOG").find(passedOver) != std::string::npos || !FileExists(mac01 + "JOB.txt");
    })) << run.Log("TQS_MAIN.LOG");
    std::string now;
    EXPECT_TRUE(ReadBytes(mac01 + "JOB.txt", &now) && now == exported) << "the export is left as it is";
    EXPECT_TRUE(ReadBytes(mac01 + "JOB.hdt", &now) && now == job.Bytes());
    EXPECT_FALSE(FileExists(mac01 + "JOB.DBS"));
    CloseProgram(run);
}

// An export that a session wrote stays where it was written after the
// program is stopped, its settings changed and the program started again.
// Printers 1 to 4 export their histories as text into their folders MAC01
// to MAC04, which are polled for drops; each uploads the labeller history
// JOB.hdt, and its export JOB.txt stands beside it. With the server
// stopped, the settings dialog switches printer 1's export off and moves
// printer 2's history folder elsewhere; the program ends; the settings
// file is edited to do the same for printers 3 and 4. In the program
// started again the drop pass passes every JOB.txt over, with one line
// each, and imports the drops beside them: NOTE.txt in each folder, which
// nothing ever named, and a JOB.txt in COMMON, where no export was written;
// the passes after them log no JOB.txt again.
TEST(ZoServerProgram, SparesItsExportsAfterARestart)
{
    ZoServerRun run;
    run.Put("System Data", "ExtDataPolling", "0");
    run.Put("System Data", "TextForm", "0100,0000");
    run.Put("COMMON", "EXTDATA_TIME", "1");
    run.Put("COMMON", "COMMONDATA_POL", "1");
    const int printers = 4;
    std::string mac[printers];
    for (int slot = 0; slot < printers; slot++) {
        char section[8], folder[16];
        snprintf(section, sizeof section, "%02d", slot);
        snprintf(folder, sizeof folder, "MAC%02d\\", slot + 1);
        run.Put(section, "HstCondition", "2");
        run.Put(section, "EXTDATA_POL", "1");
        mac[slot] = run.storeDir_ + folder;
    }
    const std::string common = run.storeDir_ + "COMMON\\", elsewhere = run.storeDir_ + "HST\\";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    DbsBytes job;
    job.Add("CODE", 4).Add("QTY", 4).Row("A001   1").Row("A002   2");
    ASSERT_TRUE(run.Start());
    std::string exported[printers];
    for (int slot = 0; slot < printers; slot++) {
        PrinterSim printer;
        SimFrame final;
        std::string error;
        ASSERT_TRUE(printer.Connect(ZoServerRun::ServerFixture_SlotAddress(slot).c_str(), run.port_));
        ASSERT_TRUE(printer.UploadV2('0', slot + 1, "JOB.hdt", job.Bytes(), &final, &error)) << error;
        EXPECT_EQ(final.raw, PrinterSim::V1("OK", "00" + std::to_string(slot + 1), ""));
        printer.WaitClosed();
        ASSERT_TRUE(WaitFor(kStepMs, [&] { return ReadBytes(mac[slot] + "JOB.txt", &exported[slot]); }));
        EXPECT_NE(exported[slot].find("A002"), std::string::npos) << exported[slot];
    }

    HWND settings;
    ASSERT_NO_FATAL_FAILURE(OpenSettingsStopped(run, &settings));
    ASSERT_EQ(SendDlgItemMessageA(settings, IDC_SET_HST_TEXT, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendDlgItemMessageA(settings, IDC_SET_HST_TEXT, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(settings, IDC_SET_SLOT, CB_SETCURSEL, 1, 0);
    SendMessageA(settings, WM_COMMAND, MAKEWPARAM(IDC_SET_SLOT, CBN_SELCHANGE), (LPARAM)GetDlgItem(settings, IDC_SET_SLOT));
    SetDlgItemTextA(settings, IDC_SET_HSTDIR, elsewhere.c_str());
    PostMessageA(settings, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(settings); }));
    ASSERT_EQ(IniValue(run.ini_, "00", "HstCondition"), "0") << "printer 1's export is off in the settings file";
    ASSERT_EQ(IniValue(run.ini_, "01", "HstDir"), elsewhere) << "printer 2's history folder moved";
    ASSERT_NO_FATAL_FAILURE(CloseProgram(run));
    run.Kill();

    run.Put("02", "HstCondition", "0");
    run.Put("03", "HstDir", elsewhere);
    for (int slot = 0; slot < printers; slot++) {
        ASSERT_TRUE(WriteBytes(mac[slot] + "NOTE.txt", "K1,a\nK2,b\n"));
        SetOld(mac[slot] + "NOTE.txt");
    }
    ASSERT_TRUE(WriteBytes(common + "JOB.txt", "K1,a\nK2,b\n"));
    SetOld(common + "JOB.txt");
    ASSERT_TRUE(run.Start());
    Command(run.main_, IDM_POLLING_ON);
    ASSERT_TRUE(WaitFor(kStepMs, [&] {
        for (int slot = 0; slot < printers; slot++)
            if (!FileExists(mac[slot] + "NOTE.ba~")) return false;
        return FileExists(common + "JOB.ba~");
    })) << "the drops are imported\n" << run.Log("TQS_MAIN.LOG");
    // Passes after those: a drop made now is imported by one of them.
    ASSERT_TRUE(WriteBytes(mac[0] + "LATE.txt", "K1,a\n"));
    SetOld(mac[0] + "LATE.txt");
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return FileExists(mac[0] + "LATE.ba~"); })) << run.Log("TQS_MAIN.LOG");
    const std::string after = run.Log("TQS_MAIN.LOG");
    for (int slot = 0; slot < printers; slot++) {
        SCOPED_TRACE("printer " + std::to_string(slot + 1));
        std::string now;
        EXPECT_TRUE(ReadBytes(mac[slot] + "JOB.txt", &now) && now == exported[slot]) << "the export is left as it is";
        EXPECT_TRUE(ReadBytes(mac[slot] + "JOB.hdt", &now) && now == job.Bytes());
        EXPECT_FALSE(FileExists(mac[slot] + "JOB.DBS"));
        const std::string line = "Drop file " + mac[slot] + "JOB.txt passed over: the text export of a history";
        size_t at = after.find(line);
        EXPECT_NE(at, std::string::npos) << after;
        EXPECT_EQ(after.find(line, at + 1), std::string::npos) << "logged twice:\n" << after;
        EXPECT_FALSE(FileExists(mac[slot] + "NOTE.txt"));
        EXPECT_TRUE(ReadBytes(mac[slot] + "NOTE.DBS", &now) && now.size() > 2272u);
    }
    EXPECT_TRUE(FileExists(common + "JOB.DBS"));
    CloseProgram(run);
}

// A printer listening on its push port is online after the first status
// poll and gets a push-all; a printer announcing itself to a slot that
// accepts registration is written into the settings file; the push worker
// leaves no thread behind.
TEST(ZoServerProgram, PushesToAListeningPrinterAndTakesRegistrations)
{
    ZoServerRun run;
    run.Put("System Data", "ExtDataPolling", "0");
    unsigned short udp = FreeUdpPort();
    run.Put("System Data", "TQ_MANAGER_PORT", std::to_string(udp));
    run.Put("05", "IP", "");
    run.Put("05", "Flag", "1");
    CreateDirectoryA((run.storeDir_ + "MAC01").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(run.storeDir_ + "MAC01\\A.BMP", "picture"));
    ListeningPrinter printer;
    ASSERT_TRUE(printer.Listen(ZoServerRun::ServerFixture_SlotAddress(0).c_str(), run.port_ + 1));
    ASSERT_TRUE(run.Start());
    HWND w = run.main_;
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return IsWindowEnabled(GetDlgItem(w, IDC_SLOT_PUSH_BASE)) != FALSE; }))
        << "the listening printer is online";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_SLOT_PUSH_BASE + 1)));
    EXPECT_EQ(printer.Lines(), std::vector<std::string>{"STAT"});

    printer.Clear();
    DWORD threads = run.ThreadCount();
    Command(w, IDC_MAIN_PUSH_ALL);
    EXPECT_TRUE(WaitFor(kStepMs * 2, [&] {
        auto lines = printer.Lines();
        return !lines.empty() && lines.back() == "FEND" && IsWindowEnabled(GetDlgItem(w, IDC_MAIN_PUSH_ALL));
    }));
    EXPECT_EQ(printer.Lines(), (std::vector<std::string>{"STAT", "DBMP A.BMP", "FEND"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDC_SLOT_PUSH_BASE)));
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return run.ThreadCount() == threads; }))
        << run.ThreadCount() << " threads, " << threads << " before the push";

    EXPECT_EQ(Announce("127.0.0.1", udp, "TQ-530RII broadcast message, machine:106", 15000),
              "TQ-Server OK, attn:106");
    EXPECT_EQ(IniValue(run.ini_, "05", "IP"), "127.0.0.1");

    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    DWORD code = 99;
    ASSERT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
}

// Stopping the server while the question after a refused file is open: the
// question goes (answered No), nothing more is sent, the push and the
// server's threads end, and the program closes normally afterwards.
TEST(ZoServerProgram, StopWithThePushQuestionOpen)
{
    ZoServerRun run;
    run.Put("System Data", "ExtDataPolling", "0");
    CreateDirectoryA((run.storeDir_ + "MAC01").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(run.storeDir_ + "MAC01\\A.BMP", "picture"));
    ListeningPrinter printer;
    ASSERT_TRUE(printer.Listen(ZoServerRun::ServerFixture_SlotAddress(0).c_str(), run.port_ + 1));
    ASSERT_TRUE(run.Start());
    HWND w = run.main_;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return IsWindowEnabled(GetDlgItem(w, IDC_SLOT_PUSH_BASE)) != FALSE; }));
    DWORD threads = run.ThreadCount();
    printer.Clear();
    printer.Queue(PushAnswer::Ok);
    printer.Queue(PushAnswer::Ng);
    Command(w, IDC_SLOT_PUSH_BASE);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor(kStepMs, [&] { return (box = run.Box()) != nullptr; })) << "the question is shown";

    Command(w, IDC_MAIN_START_STOP);
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return IsDlgButtonChecked(w, IDC_MAIN_START_STOP) == BST_UNCHECKED; }));
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return !IsWindow(box); })) << "the question was answered";
    EXPECT_EQ(printer.Lines(), (std::vector<std::string>{"STAT", "DBMP A.BMP"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDC_MAIN_PUSH_ALL)));
    EXPECT_TRUE(WaitFor(kStepMs, [&] { return run.ThreadCount() == threads - 1; }))
        << run.ThreadCount() << " threads, " << threads << " while the server ran (with its accept thread)";

    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(AnswerBox(run, IDYES), Res(ZS_MSG_CONFIRM_EXIT));
    DWORD code = 99;
    ASSERT_TRUE(run.Exited(kStepMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(run.Log("TQS_MAIN.LOG").find("forced to end"), std::string::npos);
}
