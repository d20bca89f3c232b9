// The registration daemon against printers announcing themselves by UDP from
// loopback addresses: which slot takes which address, in the session array,
// in the settings block and in the settings file (and nothing else there),
// which announcements are answered, and that a registered printer is served.
#include "serverfixture.h"
#include "pushsim.h"
#include "net/tmdaemon.h"
#include "settings.h"
#include "tqlib.h"

namespace {

const std::string kPrefix = "TQ-530RII broadcast message, machine:";

DWORD Ip(const char *text)
{
    return ntohl(inet_addr(text));
}

std::string FileBytes(const std::string &path)
{
    std::string s;
    ReadBytes(path, &s);
    return s;
}

} // namespace

// Slots 1, 2 and 4 accept registration and have no address; slot 6 does
// not, and keeps its configured 127.0.0.16; the others keep theirs.
class Registration : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        for (int slot : {1, 2, 4}) {
            machines_[slot].dwIp = 0;
            machines_[slot].dwFlag = MACHINE_FLAG_REGISTRATION | 0x10;
        }
        saved_ = ServerSettings;
        ServerSettings.dwSlotCount = SERVER_SLOT_MAX;
        ServerSettings.pMachines = machines_;
        ServerSettings.wPort = port_;
        udp_ = FreeUdpPort();
        PutSetting("System Data", "TQ_MANAGER_PORT", std::to_string(udp_).c_str());
        PutSetting("Winsock", "LMRECVTIMEOUT", "3000");
    }
    void TearDown() override
    {
        StopTMDaemon(&TmDaemon);
        ServerSettings = saved_;
        for (int slot = 0; slot < SERVER_SLOT_MAX; slot++)
            WritePrivateProfileStringA(Section(slot).c_str(), "IP", nullptr, ZOLGetIniFileName());
        ServerFixture::TearDown();
    }
    static std::string Section(int slot)
    {
        char s[8];
        snprintf(s, sizeof s, "%02d", slot);
        return s;
    }

    ServerSettingsSt saved_ = {};
    unsigned short udp_ = 0;
};

// Wine sends every datagram of the test program from 127.0.0.1, whatever
// address the socket is bound to: the printers announce from there, and the
// slots' addresses around them make each case.
const char *const kSender = "127.0.0.1";

// A run of announcements, each changing what the one before left: the slot
// that the number names takes the sender's address and the printer is
// answered; another accepting slot with that address gives it up then, and
// only then; refused announcements change nothing and get no answer. The settings file changes
// in the expected keys only.
TEST_F(Registration, AnnouncementsInTurn)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(StartTMDaemon(shell_.hwnd(), 0), 1);
    ScratchDir scratch("reg");
    const std::string expectedIni = scratch.file("expected.ini");
    struct Change {
        int slot;
        const char *ip;   // "" clears
    };
    struct {
        const char *what;
        std::string text;
        const char *reply;  // nullptr: no answer
        std::vector<Change> changes;
    } cases[] = {
        {"number 103 registers slot 2", kPrefix + "103", "TQ-Server OK, attn:103", {{2, kSender}}},
        {"36 bytes", kPrefix.substr(0, 36), nullptr, {}},
        {"another prefix", "TQ-530RII broadcast message, device:102", nullptr, {}},
        {"two characters after the prefix", kPrefix + "02", nullptr, {}},
        {"a number that does not start with a digit", kPrefix + "A02", nullptr, {}},
        {"the same printer as number 0105, prefix in another case: slot 4, and slot 2 is cleared",
         "tq-530rii BROADCAST message, MACHINE:0105", "TQ-Server OK, attn:0105", {{2, ""}, {4, kSender}}},
        {"number 7 names slot 6, which takes no registration: the printer keeps its slot",
         kPrefix + "007", nullptr, {}},
        {"only four characters count", kPrefix + "00029", "TQ-Server OK, attn:0002", {{1, kSender}, {4, ""}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string ini = FileBytes(ZOLGetIniFileName());
        ASSERT_TRUE(WriteBytes(expectedIni, ini));
        DWORD before[SERVER_SLOT_MAX];
        for (int s = 0; s < SERVER_SLOT_MAX; s++) before[s] = Slot(s)->dwIp;

        std::string reply = Announce(kSender, udp_, c.text, c.reply ? 15000 : 2000);
        EXPECT_EQ(reply, c.reply ? c.reply : "");

        DWORD want[SERVER_SLOT_MAX];
        memcpy(want, before, sizeof want);
        for (auto &ch : c.changes) {
            want[ch.slot] = ch.ip[0] ? Ip(ch.ip) : 0;
            WritePrivateProfileStringA(Section(ch.slot).c_str(), "IP", ch.ip, expectedIni.c_str());
        }
        for (int s = 0; s < SERVER_SLOT_MAX; s++) {
            EXPECT_EQ(Slot(s)->dwIp, want[s]) << "session array, slot " << s;
            EXPECT_EQ(ServerSettings.pMachines[s].dwIp, want[s]) << "settings block, slot " << s;
        }
        EXPECT_EQ(FileBytes(ZOLGetIniFileName()), FileBytes(expectedIni)) << "the settings file";
    }
}

// A printer configured for a slot that takes no registration stays there:
// its announcement changes nothing, not even an accepting slot that holds
// the same address.
TEST_F(Registration, ConfiguredPrinterStaysWhereItIs)
{
    machines_[6].dwIp = Ip(kSender);
    machines_[2].dwIp = Ip(kSender);
    ASSERT_TRUE(Start());
    ASSERT_EQ(StartTMDaemon(shell_.hwnd(), 0), 1);
    std::string ini = FileBytes(ZOLGetIniFileName());
    EXPECT_EQ(Announce(kSender, udp_, kPrefix + "102", 2000), "");
    EXPECT_EQ(Slot(1)->dwIp, 0u);
    EXPECT_EQ(Slot(2)->dwIp, Ip(kSender));
    EXPECT_EQ(Slot(6)->dwIp, Ip(kSender));
    EXPECT_EQ(FileBytes(ZOLGetIniFileName()), ini);
}

// Two accepting slots, each held by its printer; the printer of one (or
// anybody sending in its name) announces the other's number. That slot's
// printer answers the status command, so the move is refused, and the
// sender keeps the slot it had: nothing changes, in memory or in the file.
TEST_F(Registration, RefusedMoveKeepsTheSendersSlot)
{
    machines_[1].dwIp = Ip("127.0.0.60");
    machines_[2].dwIp = Ip(kSender);
    ASSERT_TRUE(Start());
    ASSERT_EQ(StartTMDaemon(shell_.hwnd(), 0), 1);
    ListeningPrinter answering;
    ASSERT_TRUE(answering.Listen("127.0.0.60", port_ + 1));
    std::string ini = FileBytes(ZOLGetIniFileName());
    EXPECT_EQ(Announce(kSender, udp_, kPrefix + "102", 8000), "");
    EXPECT_EQ(answering.Lines(), std::vector<std::string>{"STAT"}) << "the slot's printer was asked";
    EXPECT_EQ(Slot(1)->dwIp, Ip("127.0.0.60"));
    EXPECT_EQ(Slot(2)->dwIp, Ip(kSender));
    EXPECT_EQ(ServerSettings.pMachines[2].dwIp, Ip(kSender));
    EXPECT_EQ(FileBytes(ZOLGetIniFileName()), ini);
}

// A slot whose printer still answers the status command is not taken over
// by another sender; once that printer is gone, the newcomer gets the slot,
// and from then on its connections are served as that slot's.
TEST_F(Registration, AnsweringPrinterKeepsItsSlotAMovedOneDoesNot)
{
    machines_[1].dwIp = Ip("127.0.0.60");
    ASSERT_TRUE(Start());
    ASSERT_EQ(StartTMDaemon(shell_.hwnd(), 0), 1);

    ListeningPrinter first;
    ASSERT_TRUE(first.Listen("127.0.0.60", port_ + 1));
    EXPECT_EQ(Announce(kSender, udp_, kPrefix + "102", 8000), "");
    EXPECT_EQ(first.Lines(), std::vector<std::string>{"STAT"}) << "the slot's printer was asked";
    EXPECT_EQ(Slot(1)->dwIp, Ip("127.0.0.60"));
    first.Stop();

    EXPECT_EQ(Announce(kSender, udp_, kPrefix + "102", 15000), "TQ-Server OK, attn:102");
    EXPECT_EQ(Slot(1)->dwIp, Ip(kSender));
    char ip[32];
    GetPrivateProfileStringA("01", "IP", "", ip, sizeof ip, ZOLGetIniFileName());
    EXPECT_STREQ(ip, kSender);

    PrinterSim printer;
    ASSERT_TRUE(printer.Connect(kSender, port_));
    long ended = shell_.ended();
    SimFrame f;
    ASSERT_TRUE(printer.SendRaw(PrinterSim::V1("LF", "C02", "0:ALL")));
    EXPECT_TRUE(printer.ReadAny(&f, 10000));
    printer.Close();
    EXPECT_TRUE(shell_.WaitEnded(ended + 1, 15000)) << "a session of slot 1 served the printer";
    EXPECT_EQ(std::string(Slot(1)->status.szMachine), "C02");
}
