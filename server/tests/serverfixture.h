// A running protocol server on loopback with fifteen slots at 127.0.0.10 to
// 127.0.0.24, a stand-in main window on a thread of its own that releases
// the slots as the shell does, and a file that every download sends.
#pragma once
#include "net/tqserver.h"
#include "passthrough.h"
#include "printersim.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <atomic>
#include <set>
#include <string>
#include <thread>

// The main window's part in the sessions' life: a message-only window that
// answers the end message of each session.
class ShellWindow {
public:
    ShellWindow();
    ~ShellWindow();
    HWND hwnd() const { return hwnd_; }
    UINT message() const { return msg_; }
    long ended() const { return ended_; }
    // Messages of sessions announced to the window.
    long notices() const { return notices_; }
    // Waits until `count` sessions have reported their end.
    bool WaitEnded(long count, DWORD timeoutMs);

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    void Run();
    std::thread thread_;
    HWND hwnd_ = nullptr;
    UINT msg_ = 0;
    HANDLE ready_ = nullptr;
    std::atomic<long> ended_{0};
    std::atomic<long> notices_{0};
};

class ServerFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool Start();
    // The address of a slot's printer ("127.0.0.10" for slot 0).
    static std::string SlotAddress(int slot);
    static std::string Machine(char kind, int slot);
    // Writes a [Winsock] or [System Data] key of the settings file for this
    // test; removed again at the end.
    void PutSetting(const char *section, const char *key, const char *value);
    SessionSt *Slot(int slot) { return &TqServer.pSessions[slot]; }
    // Waits until the slot has no session thread.
    bool WaitSlotFree(int slot, DWORD timeoutMs = 10000);

    ScratchDir store_{"srv"};
    ScratchDir logs_{"srvlog"};
    // The storage folder's own name inside store_, given by a test's
    // constructor; empty for store_ itself. A named folder is given to the
    // server as a settings file may name it: without its trailing backslash.
    std::string storeName_;
    std::string directory_;  // the storage folder as the server is given it
    std::string storeDir_;   // the storage folder with its trailing backslash
    std::string content_;
    std::string file_;
    ServerSettingsSt settings_ = {};
    MachineSettingsSt machines_[SERVER_SLOT_MAX] = {};
    unsigned short port_ = 0;
    ShellWindow shell_;
    std::vector<std::pair<std::string, std::string>> keys_;
};

// The server running the real request handling over a storage folder of
// COMMON and a folder of each slot (MAC01 to MAC15), and what the library's
// temp folder held before the test.
class SessionFixture : public ServerFixture {
protected:
    void SetUp() override;

    std::string Common(const std::string &name = "") const { return storeDir_ + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name = "") const;
    // Waits until the session of the slot has reported its end.
    void Finish(int slot);
    bool Failed(int slot) { return (Slot(slot)->status.wFlags & STATUS_FLAG_FAILED) != 0; }
    // One request on a fresh connection of slot 0 (in version 2 after the
    // version exchange): the server's one reply, after which it hangs up
    // and the session ends.
    SimFrame OneRequest(bool v2, const std::string &request, DWORD replyMs = 3000);
    // No temporary file of a session stays in the library's temp folder.
    void ExpectNoTempFileLeft();
    // Nothing of any session stays behind: no temporary file in the
    // library's temp folder, no room taken there for a download's copy, no
    // half-made file in a storage folder.
    void ExpectNothingLeft();
    // A file of slot 1's folder, NEXT.BIN, for NextPrinterServed.
    bool PutNextPrintersFile();
    // The printer of slot 1 fetches NEXT.BIN, whole.
    void NextPrinterServed();

    std::set<std::string> tempBefore_;
    long ended_ = 0;        // sessions that have reported their end
    DWORD endMs_ = 10000;   // how long Finish waits for the next
};
