// The Windows half of the push and registration check with a printer on the
// Linux side: push_peer.py listens as the printer, starts this test with its
// ports and addresses in the environment, checks every request frame, and
// announces itself once the push is over. The test is disabled so that
// only push_peer.py runs it; run without it, the test skips.
#include "serverfixture.h"
#include "pushsim.h"
#include "boxwatch.h"
#include "net/push.h"
#include "net/tmdaemon.h"
#include "settings.h"
#include "threadlog.h"
#include "tqlib.h"
#include <stdlib.h>

namespace {

std::string Env(const char *name)
{
    const char *v = getenv(name);
    return v ? v : "";
}

void Put(const char *section, const char *key, const char *value)
{
    WritePrivateProfileStringA(section, key, value, ZOLGetIniFileName());
}

} // namespace

TEST(PushPeer, DISABLED_PushAndRegistrationWithALinuxPrinter)
{
    const std::string port = Env("PUSH_PEER_PORT"), address = Env("PUSH_PEER_ADDRESS");
    const std::string udp = Env("PUSH_PEER_UDP"), from = Env("PUSH_PEER_FROM");
    if (port.empty() || address.empty() || udp.empty() || from.empty())
        GTEST_SKIP() << "started by push_peer.py, which plays the printer";

    ScratchDir store("peer");
    const std::string dir = store.path() + "\\";
    CreateDirectoryA((dir + "COMMON").c_str(), nullptr);
    CreateDirectoryA((dir + "MAC01").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(dir + "COMMON\\A.FMT", "format"));
    ASSERT_TRUE(WriteBytes(dir + "MAC01\\B.BMP", "picture"));
    Put("SYSTEM DATA", "Directory", store.path().c_str());
    Put("System Data", "TQ_MANAGER_PORT", udp.c_str());
    Put("Winsock", "LMRECVTIMEOUT", "5000");

    MachineSettingsSt machines[SERVER_SLOT_MAX] = {};
    machines[0].dwIp = ntohl(inet_addr(address.c_str()));
    machines[3].dwFlag = MACHINE_FLAG_REGISTRATION;
    ServerSettingsSt settings = {};
    settings.dwSlotCount = SERVER_SLOT_MAX;
    settings.pMachines = machines;
    settings.pszDirectory = (char *)dir.c_str();
    settings.wPort = (WORD)atoi(port.c_str());
    ServerSettingsSt saved = ServerSettings;
    ServerSettings = settings;

    ShellWindow shell;
    PushWindow win;
    ASSERT_TRUE(StartTqServer(&settings, shell.hwnd(), shell.message()));
    EXPECT_EQ(StartTMDaemon(win.hwnd(), 0), 1);
    ASSERT_EQ(StartSSFP(win.hwnd(), 0), 1);
    EXPECT_TRUE(win.WaitDone(300000));
    EXPECT_EQ(TqServer.pSessions[0].byStatus, SLOT_STATUS_ONLINE);

    // The printer announces itself as TQ number 104 once the push is over.
    // The daemon takes the address into the slot and then into the settings
    // file: wait for both.
    DWORD want = ntohl(inet_addr(from.c_str()));
    char ip[32] = "";
    PumpMessages(300000, [&] {
        GetPrivateProfileStringA("03", "IP", "", ip, sizeof ip, ZOLGetIniFileName());
        return TqServer.pSessions[3].dwIp == want && std::string(ip) == from;
    });
    EXPECT_EQ(TqServer.pSessions[3].dwIp, want);
    EXPECT_EQ(machines[3].dwIp, want);
    EXPECT_EQ(std::string(ip), from);
    // Let the daemon's answer go out before it stops.
    Sleep(500);

    StopSSFP(5000);
    StopTMDaemon(&TmDaemon);
    StopTqServer();
    ServerSettings = saved;
    Put("03", "IP", nullptr);
    Put("SYSTEM DATA", "Directory", nullptr);
    Put("System Data", "TQ_MANAGER_PORT", nullptr);
    Put("Winsock", "LMRECVTIMEOUT", nullptr);
}
