/*
 * Runs the protocol server on loopback for tests. ShellWindow keeps a message-only window on its
 * own thread that answers the server's update message: when a session ends it releases the slot
 * and counts the end, and it also counts notices. ServerFixture prepares the storage folder, each
 * slot's loopback address and transfer log, a free port, a pass-through file and settings keys,
 * and TearDown undoes them. Start hands the settings, window handle and message to the server.
 * SessionFixture switches to real request handling, makes COMMON and per-slot folders, and
 * snapshots the temp folder; Finish waits on a running count of ended sessions.
 */
#include "serverfixture.h"
#include "storefixture.h"
#include "temproom.h"
#include "threadlog.h"
#include "tqlib.h"

ShellWindow::ShellWindow()
{
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
    // Waits up to 10 s for Run to signal, so that hwnd_ and msg_ are set before hwnd() or
    // message() are read.
    WaitForSingleObject(ready_, 10000);
}

ShellWindow::~ShellWindow()
{
    // WM_CLOSE makes Proc destroy the window, and WM_DESTROY posts the quit that ends Run's loop,
    // so the join below returns.
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    if (thread_.joinable()) thread_.join();
    CloseHandle(ready_);
}

LRESULT CALLBACK ShellWindow::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // The pointer is stored only after CreateWindowA returns, so messages sent during creation see
    // a null self and go to default handling.
    ShellWindow *self = (ShellWindow *)GetWindowLongPtrA(wnd, GWLP_USERDATA);
    if (self && msg == self->msg_) {
        // What the main window does with the server's reports, less the
        // drawing: the slot is released, a row refresh is taken, a message
        // is counted (the test takes it from the queue itself).
        if (wp == TQS_UPDATE_UI_SESSION_END) {
            ReleaseSessionSlot((UINT)lp);
            self->ended_++;
        } else if (wp == TQS_UPDATE_UI_ROW && IsTqServerRunning() && (DWORD)lp < TqServer.dwSlotCount) {
            TakeRowRefresh(&TqServer.pSessions[lp]);
        } else if (wp == TQS_UPDATE_UI_NOTICE) {
            self->notices_++;
        }
        return 0;
    }
    if (msg == WM_CLOSE) {
        DestroyWindow(wnd);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void ShellWindow::Run()
{
    // Registered by name, so it gets the same number the server posts once it is given message().
    msg_ = RegisterWindowMessageA(TQS_UPDATE_UI_MESSAGE_NAME);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ServerTestShell";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowA("ServerTestShell", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                          wc.hInstance, nullptr);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, (LONG_PTR)this);
    SetEvent(ready_);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
}

bool ShellWindow::WaitEnded(long count, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (ended_ < count) {
        // Unsigned subtraction stays correct when the tick count wraps.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

std::string ServerFixture::SlotAddress(int slot)
{
    return "127.0.0." + std::to_string(10 + slot);
}

std::string ServerFixture::Machine(char kind, int slot)
{
    char m[4];
    snprintf(m, sizeof m, "%c%02d", kind, slot + 1);
    return m;
}

void ServerFixture::PutSetting(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
    // Recorded so that TearDown deletes the key again by writing a null value.
    keys_.push_back({section, key});
}

void ServerFixture::SetUp()
{
    directory_ = store_.path();
    if (!storeName_.empty()) {
        directory_ += "\\" + storeName_;
        CreateDirectoryA(directory_.c_str(), nullptr);
    }
    storeDir_ = directory_ + "\\";
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        machines_[slot].dwIp = 0x7F00000A + slot;
        CreateTransferLog(storeDir_.c_str(), slot);
    }
    settings_.dwSlotCount = SERVER_SLOT_MAX;
    settings_.pMachines = machines_;
    // These point into member strings, so directory_ and storeDir_ must not change while the
    // server uses the settings.
    settings_.pszDirectory = storeName_.empty() ? &storeDir_[0] : &directory_[0];
    port_ = FreeLoopbackPort();
    settings_.wPort = port_;

    // A file of a few segments in both versions, bytes of every value.
    content_.clear();
    // Each byte is i*7 + (i>>8) kept to 8 bits; for example, i=37 gives 259 and then 3.
    for (int i = 0; i < 2600; i++) content_ += (char)(i * 7 + (i >> 8));
    file_ = store_.file("SALE.TSF");
    WriteBytes(file_, content_);
    UsePassThroughFile(file_);
    // An empty name with 0 clears any lock hold left by another test.
    SetPassThroughLockHold("", 0);

    snprintf(g_szSessionLogPrefix, sizeof g_szSessionLogPrefix, "%s\\TQS_LOG", logs_.path().c_str());
    snprintf(g_szDaemonLogPath, sizeof g_szDaemonLogPath, "%s\\TQS_DAEM.LOG", logs_.path().c_str());
    PutSetting("Winsock", "RECVTIMEOUT", "4000");
    PutSetting("Winsock", "NoDelay", "1");
}

void ServerFixture::TearDown()
{
    // The server stops before the pass-through settings and keys are undone.
    StopTqServer();
    UsePassThroughFile("");
    SetPassThroughLockHold("", 0);
    for (auto &k : keys_)
        WritePrivateProfileStringA(k.first.c_str(), k.second.c_str(), nullptr, ZOLGetIniFileName());
}

bool ServerFixture::Start()
{
    return StartTqServer(&settings_, shell_.hwnd(), shell_.message()) == 1;
}

bool ServerFixture::WaitSlotFree(int slot, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    // hThread stays non-null while a session thread owns the slot.
    while (Slot(slot)->hThread) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
    return true;
}

void SessionFixture::SetUp()
{
    ServerFixture::SetUp();
    // Undoes the pass-through file that the base SetUp installed.
    UsePassThroughFile("");  // the real request handling
    CreateDirectoryA(Common().c_str(), nullptr);
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) CreateDirectoryA(Mac(slot).c_str(), nullptr);
    PutSetting("SYSTEM DATA", "Directory", directory_.c_str());
    tempBefore_ = FilesIn(GetTempPathFnPUB());
}

std::string SessionFixture::Mac(int slot, const std::string &name) const
{
    char sub[16];
    snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
    return storeDir_ + sub + name;
}

void SessionFixture::Finish(int slot)
{
    // Pre-increment makes successive calls wait for the window's count to reach 1, 2 and so on, so
    // each ended session needs exactly one Finish.
    ASSERT_TRUE(shell_.WaitEnded(++ended_, endMs_)) << "the session did not end";
    ASSERT_TRUE(WaitSlotFree(slot));
}

SimFrame SessionFixture::OneRequest(bool v2, const std::string &request, DWORD replyMs)
{
    PrinterSim p;
    SimFrame f;
    EXPECT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    if (v2) {
        // The version exchange: a V1 "CP" frame, whose one reply is read and then discarded.
        EXPECT_TRUE(p.SendRaw(PrinterSim::V1("CP", "001", "02")));
        EXPECT_TRUE(p.Read(1, &f));
        f = SimFrame();
    }
    EXPECT_TRUE(p.SendRaw(request));
    EXPECT_TRUE(p.ReadAny(&f, replyMs)) << "no reply within " << replyMs << " ms";
    EXPECT_TRUE(p.WaitClosed());
    Finish(0);
    return f;
}

void SessionFixture::ExpectNoTempFileLeft()
{
    EXPECT_EQ(FilesIn(GetTempPathFnPUB()), tempBefore_) << "temporary files left";
}

void SessionFixture::ExpectNothingLeft()
{
    ExpectNoTempFileLeft();
    EXPECT_EQ(TempRoomStillTaken(), 0) << "room in the temp folder stays taken";
    std::set<std::string> staging = FilesIn(Common(), "*.tmp");
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++)
        for (auto &n : FilesIn(Mac(slot), "*.tmp")) staging.insert(n);
    // gtest streams the message only on failure, so begin() is dereferenced only when the set is
    // not empty.
    EXPECT_TRUE(staging.empty()) << "staging files left: " << *staging.begin();
}

static const char kNextPrintersFile[] = "the next printer's file";

bool SessionFixture::PutNextPrintersFile()
{
    return WriteBytes(Mac(1, "NEXT.BIN"), kNextPrintersFile);
}

void SessionFixture::NextPrinterServed()
{
    PrinterSim p;
    std::string got, error;
    ASSERT_TRUE(p.Connect(SlotAddress(1).c_str(), port_));
    EXPECT_TRUE(p.DownloadV2('0', 2, "NEXT.BIN", &got, &error)) << error;
    EXPECT_EQ(got, kNextPrintersFile);
    Finish(1);
}
