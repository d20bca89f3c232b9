// The protocol server on loopback: sessions in both frame versions, frame
// reading across partial and merged receives, bad input, slot matching,
// fifteen printers at once, and stopping.
#include "serverfixture.h"
#include "net/frames.h"
#include "threadlog.h"
#include "msgids.h"
#include "tqlib.h"
#include "boxwatch.h"
#include <vector>

using Sim = PrinterSim;

namespace {
// The success flag of ReadBytes is dropped, so a log that cannot be read shows up as missing lines
// in the find checks that follow rather than as a read failure.
std::string ReadText(const std::string &path)
{
    std::string s;
    ReadBytes(path, &s);
    return s;
}

// Flips bits of the last byte, which is the frame's block check, so the check always fails while
// the rest of the frame stays intact. For example, 0x12 becomes 0x47. The frame must not be empty,
// since back() on an empty string is undefined.
std::string WithBadBcc(std::string frame)
{
    frame.back() ^= 0x55;
    return frame;
}
} // namespace

// Adds nothing to ServerFixture. Every test below uses its Start, port_, content_, file_, shell_,
// store_, logs_, Slot and SlotAddress.
class Server : public ServerFixture {};

TEST_F(Server, V1DownloadInSegments)
{
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(2).c_str(), port_));
    std::string got, error;
    // Slot 2 is addressed with Machine('C', 2), and the session records "C03", so a slot's TQ
    // number is its index plus one. The "1:SALE" data splits into drive 1 and file name SALE.
    ASSERT_TRUE(p.DownloadV1("DF", Machine('C', 2), "1:SALE", &got, &error)) << error;
    EXPECT_EQ(got, content_);
    EXPECT_TRUE(p.WaitClosed()) << "the session closes after ED";
    // The order matters: the session must end and the slot must be free before the status block is
    // read, or its fields could still be changing.
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    ASSERT_TRUE(WaitSlotFree(2));

    const SessionStatusSt &st = Slot(2)->status;
    EXPECT_EQ(st.wStage, STATUS_STAGE_DONE);
    EXPECT_EQ(st.wFlags & STATUS_FLAG_FAILED, 0);
    EXPECT_STREQ(st.szMachine, "C03");
    EXPECT_STREQ(st.szFileName, "SALE");
    EXPECT_EQ(st.byDrive, 1);
    EXPECT_EQ(st.dwDone, content_.size());

    // The transfer is in the slot's transfer log under the request's drive.
    char when[64];
    // The slot's log is TQ003.log for slot 2. The section is LOCAL_ plus the drive, and the key is
    // the name with .TSF added. The value must equal the text FileTimeText makes from the served
    // file's last write time.
    GetPrivateProfileStringA("LOCAL_1", "SALE.TSF", "", when, sizeof when,
                             store_.file("TQ003.log").c_str());
    WIN32_FILE_ATTRIBUTE_DATA fa;
    ASSERT_TRUE(GetFileAttributesExA(file_.c_str(), GetFileExInfoStandard, &fa));
    char want[TRANSFER_TIME_TEXT_SIZE];
    FileTimeText(&fa.ftLastWriteTime, want);
    EXPECT_STREQ(when, want);
}

TEST_F(Server, V2DownloadAfterProtocolSwitch)
{
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    // Slot 0 answers to TQ number 1 in the V2 request. The default form of DownloadV2 is used
    // here, and the switch is checked through the session's recorded word.
    ASSERT_TRUE(p.DownloadV2('0', 1, "SALE.TSF", &got, &error)) << error;
    EXPECT_EQ(got, content_);
    EXPECT_TRUE(p.WaitClosed());
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    EXPECT_EQ(Slot(0)->status.wFlags & STATUS_FLAG_FAILED, 0);
    EXPECT_EQ(Slot(0)->status.wWord, TQS_WORD_D2);
}

// TCP keeps no message boundaries: frames cut into pieces, and several
// frames in one send, read exactly as frames sent one by one.
TEST_F(Server, FramesAcrossPartialAndMergedReceives)
{
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 1);

    // Byte by byte, V1.
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(1).c_str(), port_));
        // The 1 is the piece size, so each byte of the frame travels in its own send.
        ASSERT_TRUE(p.SendSplit(Sim::V1("DF", m, "0:SALE"), 1, 5));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        // Each V1 segment carries 247 bytes of the content: bytes 0 to 246 first, then 247 to 493
        // after the printer's OK.
        EXPECT_TRUE(f.sound && f.word == "OK" && f.data == content_.substr(0, 247)) << DescribeFrame(f);
        ASSERT_TRUE(p.SendSplit(Sim::V1("OK", m, ""), 2, 20));
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_TRUE(f.sound && f.word == "OK" && f.data == content_.substr(247, 247)) << DescribeFrame(f);
    }
    // Waiting for the end and the free slot lets the second connection below take slot 1 instead
    // of being refused as busy.
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    ASSERT_TRUE(WaitSlotFree(1));

    // The protocol switch and the V2 request in one send, then every
    // acknowledgement split in two.
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(1).c_str(), port_));
        // The CP frame with "02" switches the session to V2. The V2 request follows in the same
        // send, so the server must split one receive into two frames.
        std::string both = Sim::V1("CP", m, "02") +
                           Sim::V2RequestFrame(Sim::V2Request("02", '1', 2, "D", "", "SALE"));
        ASSERT_TRUE(p.SendRaw(both));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_TRUE(f.sound && f.word == "OK") << DescribeFrame(f);
        // The answer to the V2 request carries 262 bytes of data.
        ASSERT_TRUE(p.Read(2, &f));
        ASSERT_TRUE(f.sound && f.word == "OK" && f.data.size() == 262) << DescribeFrame(f);
        std::string got;
        // At most ten OK rounds are made. An ED frame ends the loop before its data is added, and
        // every other answer must carry the round's number as its counter.
        for (int i = 0; i < 10; i++) {
            ASSERT_TRUE(p.SendSplit(Sim::V2Word("OK"), 3, 10));
            ASSERT_TRUE(p.Read(2, &f)) << "segment " << i;
            if (f.word == "ED") break;
            EXPECT_EQ(f.counter, (unsigned)i);
            got += f.data;
        }
        EXPECT_EQ(got, content_);
    }
    // The count is cumulative: the V1 session above and this one make 2.
    ASSERT_TRUE(shell_.WaitEnded(2, 10000));
}

// Bad input gets the protocol's answer or a close; the session never takes
// a bad frame for a good one, and a printer that recovers is served.
TEST_F(Server, BadInput)
{
    // A short receive time-out lets the case with a cut-short frame get its NG well within the
    // 8000 ms each expected reply is given.
    PutSetting("Winsock", "RECVTIMEOUT", "1500");
    ASSERT_TRUE(Start());
    enum Kind { SEND, EXPECT, CLOSED, DOWNLOAD_V1, DOWNLOAD_V2 };
    struct Step {
        Kind kind;
        std::string bytes;   // SEND: what to send
        int version;         // EXPECT: frame version
        std::string word, data;
    };
    // These helpers build steps. Send carries raw bytes, and Expect names the frame version to
    // read, the word, and the data, which is compared only when it is not empty.
    auto Send = [](const std::string &b) { return Step{SEND, b, 0, "", ""}; };
    auto Expect = [](int v, const char *w, const char *d) { return Step{EXPECT, "", v, w, d}; };
    const Step Closed{CLOSED, "", 0, "", ""};
    const Step DownV1{DOWNLOAD_V1, "", 0, "", ""};
    const Step DownV2{DOWNLOAD_V2, "", 0, "", ""};
    const std::string m = Machine('C', 0);
    // This is the V1 switch to V2 that every V2 case sends first, expecting a V1 OK.
    const std::string cp = Sim::V1("CP", m, "02");
    // Builds a V2 request frame for SALE from a request version, a printer kind, a TQ number and a
    // letter.
    auto req = [](const char *version, char kind, int tq, const char *letter) {
        return Sim::V2RequestFrame(Sim::V2Request(version, kind, tq, letter, "", "SALE"));
    };
    std::string dfBad = WithBadBcc(Sim::V1("DF", m, "0:SALE"));
    std::string v2bad = WithBadBcc(req("02", '0', 1, "D"));
    // A four-byte header followed by 300 filler bytes, for the case of a V2 frame longer than a
    // session takes.
    std::string tooLong = std::string("\x02\x31\xD0\x07", 4) + std::string(300, 'x');
    // A request body of 20 bytes, below the 37 bytes the case name gives as the shortest request.
    std::string shortRequest = Sim::V2RequestFrame(std::string(20, '0'));
    // The length is given explicitly because the bytes hold a NUL. The block check is the XorSum
    // of everything after the first byte and is appended last, so only the packet type is wrong.
    std::string oddType("\x02" "7" "\x02\x00" "OK" "\x03", 7);
    oddType += (char)XorSum(oddType.data() + 1, oddType.size() - 1);
    struct {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"five bad BCC frames: four NG, then EX",
         {Send(dfBad), Expect(1, "NG", "BCC"), Send(dfBad), Expect(1, "NG", "BCC"),
          Send(dfBad), Expect(1, "NG", "BCC"), Send(dfBad), Expect(1, "NG", "BCC"),
          Send(dfBad), Expect(1, "EX", ""), Closed}},
        {"a bad BCC, then a sound request is served",
         {Send(dfBad), Expect(1, "NG", "BCC"), DownV1}},
        {"garbage without STX, then a sound request is served",
         {Send("hello printer server"), Expect(1, "NG", "BCC"), DownV1}},
        {"a frame cut short and left: NG after the time-out",
         {Send(Sim::V1("DF", m, "0:SALE").substr(0, 9)), Expect(1, "NG", "BCC"), DownV1}},
        {"V1 TQ number of another slot", {Send(Sim::V1("DF", "C02", "SALE")), Expect(1, "EX", ""), Closed}},
        {"V1 OK without a request: sequence error, the session goes on",
         {Send(Sim::V1("OK", m, "")), Expect(1, "NG", "   "), DownV1}},
        {"V1 data longer than a segment",
         {Send(Sim::V1("DF", m, std::string(250, 'A'))), Expect(1, "NG", "   "), DownV1}},
        {"unknown word", {Send(Sim::V1("ZZ", m, "")), Expect(1, "EX", ""), Closed}},
        {"CP without its version", {Send(Sim::V1("CP", m, "2")), Expect(1, "EX", ""), Closed}},
        {"CP below 02 is an unknown word", {Send(Sim::V1("CP", m, "01")), Expect(1, "EX", ""), Closed}},
        {"a listing whose name has no drive digit", {Send(Sim::V1("LF", m, "ALL")), Expect(1, "EX", ""), Closed}},
        {"V2 request version 01", {Send(cp), Expect(1, "OK", ""), Send(req("01", '0', 1, "D")), Expect(2, "NG", "ERCV"), Closed}},
        {"V2 request version 03 is served", {Send(cp), Expect(1, "OK", ""), Send(req("03", '0', 1, "D")), Expect(2, "OK", "")}},
        {"V2 TQ number of another slot", {Send(cp), Expect(1, "OK", ""), Send(req("02", '0', 5, "D")), Expect(2, "NG", "ERMN"), Closed}},
        {"V2 unknown printer kind", {Send(cp), Expect(1, "OK", ""), Send(req("02", 'Z', 1, "D")), Expect(2, "EX", ""), Closed}},
        {"V2 bad BCC, then the request is served",
         {Send(cp), Expect(1, "OK", ""), Send(v2bad), Expect(2, "NG", "ERBC"), DownV2}},
        {"V2 frame longer than a session takes", {Send(cp), Expect(1, "OK", ""), Send(tooLong), Expect(2, "EX", ""), Closed}},
        {"V2 request shorter than 37 bytes", {Send(cp), Expect(1, "OK", ""), Send(shortRequest), Expect(2, "EX", ""), Closed}},
        {"V2 unknown packet type", {Send(cp), Expect(1, "OK", ""), Send(oddType), Expect(2, "EX", ""), Closed}},
        {"V2 word frame instead of a request", {Send(cp), Expect(1, "OK", ""), Send(Sim::V2Word("OK")), Expect(2, "EX", ""), Closed}},
        {"V2 misc request other than STAT", {Send(cp), Expect(1, "OK", ""), Send(req("02", '0', 1, "QUIT")), Expect(2, "EX", ""), Closed}},
        {"a connection that sends nothing is closed", {Closed}},
        {"NG from the printer ends the session quietly", {Send(Sim::V1("NG", m, "")), Closed}},
        {"EX from the printer is acknowledged", {Send(Sim::V1("EX", m, "")), Expect(1, "OK", ""), Closed}},
    };
    // Each case's connection ends one session, so the expected total grows by one per case.
    long ended = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        for (auto &s : c.steps) {
            SimFrame f;
            std::string got, error;
            switch (s.kind) {
            case SEND:
                ASSERT_TRUE(p.SendRaw(s.bytes));
                break;
            case EXPECT:
                ASSERT_TRUE(p.Read(s.version, &f, 8000)) << "no reply " << s.word;
                EXPECT_TRUE(f.sound) << DescribeFrame(f);
                EXPECT_EQ(f.word, s.word) << DescribeFrame(f);
                // An empty expected data string skips the data check. "   " with three spaces is
                // compared as it stands and differs from "BCC".
                if (!s.data.empty()) {
                    EXPECT_EQ(f.data, s.data);
                }
                break;
            case CLOSED:
                EXPECT_TRUE(p.WaitClosed(8000)) << "the server keeps the connection";
                break;
            case DOWNLOAD_V1:
                EXPECT_TRUE(p.DownloadV1("DF", m, "0:SALE", &got, &error)) << error;
                EXPECT_EQ(got, content_);
                break;
            case DOWNLOAD_V2:
                // Used only in the case that sent its own CP switch first.
                EXPECT_TRUE(p.DownloadV2('0', 1, "SALE", &got, &error, false)) << error;
                EXPECT_EQ(got, content_);
                break;
            }
        }
        // Closing, then waiting for the end and the free slot, keeps the next case's connection to
        // slot 0 from meeting a busy slot.
        p.Close();
        ASSERT_TRUE(shell_.WaitEnded(++ended, 10000));
        ASSERT_TRUE(WaitSlotFree(0));
    }
    // The server still serves after all of it.
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    EXPECT_TRUE(p.DownloadV1("DF", m, "0:SALE", &got, &error)) << error;
}

TEST_F(Server, PeerThatDisconnectsMidTransfer)
{
    ASSERT_TRUE(Start());
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(4).c_str(), port_));
        // Only the request and the first segment pass. Leaving the block destroys p without
        // acknowledging that segment, cutting off the transfer.
        ASSERT_TRUE(p.SendRaw(Sim::V1("DF", Machine('C', 4), "0:SALE")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
    }
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    ASSERT_TRUE(WaitSlotFree(4));
    const SessionStatusSt &st = Slot(4)->status;
    EXPECT_TRUE(st.wFlags & STATUS_FLAG_FAILED) << "a transfer cut off is a failed request";
    EXPECT_EQ(st.wStage, STATUS_STAGE_DONE);
    // The slot's socket field is back to 0 once the session is over.
    EXPECT_EQ(Slot(4)->sock, 0u);
}

TEST_F(Server, UnknownAddressIsClosedWithoutAnswer)
{
    ASSERT_TRUE(Start());
    Sim stranger;
    // This address belongs to no slot. A shell count of 0 afterwards shows that no session was
    // started for it.
    ASSERT_TRUE(stranger.Connect("127.0.0.99", port_));
    ASSERT_TRUE(stranger.SendRaw(Sim::V1("DF", "C01", "0:SALE")));
    SimFrame f;
    EXPECT_FALSE(stranger.Read(1, &f, 3000)) << "nothing is sent to an unknown printer";
    EXPECT_TRUE(stranger.WaitClosed(3000));
    EXPECT_EQ(shell_.ended(), 0);

    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    EXPECT_TRUE(p.DownloadV1("DF", Machine('C', 0), "0:SALE", &got, &error)) << error;
}

TEST_F(Server, BusySlotRefusesASecondConnection)
{
    ASSERT_TRUE(Start());
    Sim first;
    ASSERT_TRUE(first.Connect(SlotAddress(3).c_str(), port_));
    ASSERT_TRUE(first.SendRaw(Sim::V1("CP", Machine('C', 3), "02")));
    SimFrame f;
    ASSERT_TRUE(first.Read(1, &f));

    Sim second;
    DWORD start = GetTickCount();
    ASSERT_TRUE(second.Connect(SlotAddress(3).c_str(), port_));
    EXPECT_TRUE(second.WaitClosed(8000));
    // The second connection is dropped only after at least 900 ms, the time the accept side waits
    // once for the slot to free.
    EXPECT_GE(GetTickCount() - start, 900u) << "the accept thread waits once for the slot";

    // The first session is untouched by it.
    std::string got, error;
    // TQ number 4 matches slot 3. The first session has already switched to V2 with its CP.
    EXPECT_TRUE(first.DownloadV2('0', 4, "SALE", &got, &error, false)) << error;
}

// The wait for a busy slot happens beside the accept loop: while a
// printer's second connection waits for its slot, another printer is
// taken and served.
TEST_F(Server, AWaitingPrinterHoldsUpNoOtherPrinter)
{
    // Slot 3 is made busy by a session that has switched to V2 and now waits for its next frame.
    ASSERT_TRUE(Start());
    Sim first;
    ASSERT_TRUE(first.Connect(SlotAddress(3).c_str(), port_));
    ASSERT_TRUE(first.SendRaw(Sim::V1("CP", Machine('C', 3), "02")));
    SimFrame f;
    ASSERT_TRUE(first.Read(1, &f));

    Sim second;
    ASSERT_TRUE(second.Connect(SlotAddress(3).c_str(), port_));
    Sim other;
    ASSERT_TRUE(other.Connect(SlotAddress(4).c_str(), port_));
    ASSERT_TRUE(other.SendRaw(Sim::V1("CP", Machine('C', 4), "02")));
    ASSERT_TRUE(other.Read(1, &f, 5000));
    EXPECT_EQ(f.word, "OK");
    // With a zero wait, the second connection must still be open at the moment the other printer
    // has been answered.
    EXPECT_FALSE(second.WaitClosed(0)) << "the other printer waited for the busy slot's wait";
    EXPECT_TRUE(second.WaitClosed(8000)) << "the busy slot still refuses after its wait";

    // Once the slot is free, a waiting connection is taken at once.
    first.Close();
    Sim third;
    ASSERT_TRUE(third.Connect(SlotAddress(3).c_str(), port_));
    ASSERT_TRUE(third.SendRaw(Sim::V1("CP", Machine('C', 3), "02")));
    ASSERT_TRUE(third.Read(1, &f, 8000));
    EXPECT_EQ(f.word, "OK");
}

TEST_F(Server, FifteenPrintersAtOnce)
{
    ASSERT_TRUE(Start());
    // One simulated printer per slot, each connecting from its slot's address and switching to V2
    // with printer kind '1'.
    Sim printers[SERVER_SLOT_MAX];
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        ASSERT_TRUE(printers[slot].Connect(SlotAddress(slot).c_str(), port_)) << slot;
        ASSERT_TRUE(printers[slot].SendRaw(Sim::V1("CP", Machine('1', slot), "02")));
    }
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        SimFrame f;
        ASSERT_TRUE(printers[slot].Read(1, &f)) << slot;
        EXPECT_EQ(f.word, "OK") << slot;
    }
    EXPECT_EQ(TqServer.nRunningSessions, SERVER_SLOT_MAX);

    // A sixteenth printer has no slot.
    Sim sixteenth;
    // All slots are taken and this address matches none, so the connection is closed.
    ASSERT_TRUE(sixteenth.Connect("127.0.0.25", port_));
    EXPECT_TRUE(sixteenth.WaitClosed(5000));

    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        // All downloads run at once, one thread per printer, each on its own connection. Slot n
        // uses TQ number n + 1, and the atomic counter counts the ones that got the whole content.
        threads.emplace_back([&, slot] {
            std::string got, error;
            if (printers[slot].DownloadV2('1', slot + 1, "SALE", &got, &error, false) && got == content_)
                good++;
        });
    }
    for (auto &t : threads) t.join();
    EXPECT_EQ(good, SERVER_SLOT_MAX);
    ASSERT_TRUE(shell_.WaitEnded(SERVER_SLOT_MAX, 20000));
    // Once every session has ended, the running count is back to 0.
    EXPECT_EQ(TqServer.nRunningSessions, 0);
}

TEST_F(Server, StopLetsSessionsEndOnTheirOwn)
{
    ASSERT_TRUE(Start());
    Sim printers[4];
    // Each of the four sessions is left after its first segment, waiting for the printer's next
    // frame.
    for (int i = 0; i < 4; i++) {
        ASSERT_TRUE(printers[i].Connect(SlotAddress(i).c_str(), port_));
        ASSERT_TRUE(printers[i].SendRaw(Sim::V1("DF", Machine('C', i), "0:SALE")));
        SimFrame f;
        ASSERT_TRUE(printers[i].Read(1, &f));
    }
    DWORD start = GetTickCount();
    EXPECT_EQ(StopTqServer(), 1);
    // The fixture's receive time-out is 4000 ms, so staying under it shows the sessions did not
    // wait it out.
    EXPECT_LT(GetTickCount() - start, 4000u) << "sessions waiting for a frame end at once";
    EXPECT_FALSE(IsTqServerRunning());
    for (auto &p : printers) EXPECT_TRUE(p.WaitClosed(3000));
    // Every session went through its own end: none was forced.
    EXPECT_TRUE(shell_.WaitEnded(4, 5000)) << shell_.ended();

    // The port is free again, and the server starts anew.
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    EXPECT_TRUE(p.DownloadV1("DF", Machine('C', 0), "0:SALE", &got, &error)) << error;
}

TEST_F(Server, StopNeverForcesAConversion)
{
    // A request for HOLD is set to keep the converter lock for 2500 ms. The 500 ms sleep below
    // lets the session take the lock before the stop.
    SetPassThroughLockHold("HOLD", 2500);
    ASSERT_TRUE(Start());
    long before = PassThroughLockHoldsCompleted();
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(6).c_str(), port_));
    ASSERT_TRUE(p.SendRaw(Sim::V1("DF", Machine('C', 6), "HOLD")));
    Sleep(500);
    EXPECT_EQ(StopTqServer(), 1);
    // By this check, StopTqServer returns only after that session's hold has completed.
    EXPECT_EQ(PassThroughLockHoldsCompleted(), before + 1)
        << "the session holding the converter lock was left to finish";
    EXPECT_TRUE(shell_.WaitEnded(1, 5000));
}

TEST_F(Server, PortInUseIsReported)
{
    // Occupies the server's port on loopback so that the server's own start must fail.
    SOCKET taken = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKADDR_IN a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    ASSERT_EQ(bind(taken, (SOCKADDR *)&a, sizeof a), 0);
    ASSERT_EQ(listen(taken, 1), 0);

    BoxWatch watch;
    EXPECT_FALSE(Start());
    EXPECT_FALSE(IsTqServerRunning());
    // The socket is closed before the assertions that can abort, so the port is free for the start
    // at the end whatever they find.
    closesocket(taken);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    char format[256], want[300];
    LoadStringFnI(ZS_MSG_SERVER_START_FAILED, format, sizeof format);
    // The expected text is the message resource formatted with the error code for an address in
    // use, and it must be the only box shown.
    snprintf(want, sizeof want, format, WSAEADDRINUSE);
    EXPECT_EQ(watch.seen[0].text, want);

    // Nothing is left behind: the next start works.
    EXPECT_TRUE(Start());
}

TEST_F(Server, SessionAndAcceptLogs)
{
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(Start());
    Sim p;
    // Slot 11 writes its session log as TQS_LOG12.LOG, while the daemon's log names it TQ11. The
    // server is stopped before either log is read.
    ASSERT_TRUE(p.Connect(SlotAddress(11).c_str(), port_));
    std::string got, error;
    ASSERT_TRUE(p.DownloadV1("DF", Machine('C', 11), "0:SALE", &got, &error)) << error;
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    StopTqServer();

    std::string session = ReadText(logs_.file("TQS_LOG12.LOG"));
    for (const char *line : {"\t****TQSockCommProc started****\r\n", "\tEnter main loop...\r\n",
                             "<81>wCmdGot==0, break.\r\n", "<90>TQSockCommProc_Exit...\r\n"})
        EXPECT_NE(session.find(line), std::string::npos) << line << " in\n" << session;
    std::string daemon = ReadText(logs_.file("TQS_DAEM.LOG"));
    for (const char *line : {"Enter daemon thread, tid=", "TQ11 matched.\r\n", "start sub thread ok.\r\n"})
        EXPECT_NE(daemon.find(line), std::string::npos) << line << " in\n" << daemon;
}

TEST_F(Server, NoLogFilesWhenLoggingIsOff)
{
    PutSetting("System Data", "Log", "0");
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    std::string got, error;
    ASSERT_TRUE(p.DownloadV1("DF", Machine('C', 0), "0:SALE", &got, &error)) << error;
    ASSERT_TRUE(shell_.WaitEnded(1, 10000));
    StopTqServer();
    // Slot 0 would log to TQS_LOG1.LOG. With logging off, neither that file nor the daemon log may
    // exist.
    EXPECT_FALSE(FileExists(logs_.file("TQS_LOG1.LOG")));
    EXPECT_FALSE(FileExists(logs_.file("TQS_DAEM.LOG")));
    char when[64];
    GetPrivateProfileStringA("LOCAL_0", "SALE.TSF", "", when, sizeof when, store_.file("TQ001.log").c_str());
    EXPECT_NE(when[0], 0) << "the transfer log is written all the same";
}

// Every new socket takes the options as the settings file has them then: a
// change right after the previous socket (same length, so only the file's
// time tells it apart) applies to the next one.
TEST_F(Server, WinsockOptionsFromTheSettings)
{
    // The third case repeats the first. Its values have the same lengths as the second's, so only
    // the file's time tells the change apart.
    struct {
        const char *recv, *send, *noDelay;
        DWORD wantRecv, wantSend;
        BOOL wantNoDelay;
    } cases[] = {
        {"1234", "4321", "1", 1234, 4321, TRUE},
        {"2345", "5432", "0", 2345, 5432, FALSE},
        {"1234", "4321", "1", 1234, 4321, TRUE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.recv);
        PutSetting("Winsock", "RECVTIMEOUT", c.recv);
        PutSetting("Winsock", "SENDTIMEOUT", c.send);
        PutSetting("Winsock", "NoDelay", c.noDelay);
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        DWORD toldSend = 0, toldRecv = 0;
        // Returns 1 on success and also reports, through the two pointers, the send and receive
        // time-outs it set.
        ASSERT_EQ(ApplySessionSocketOptions(s, &toldSend, &toldRecv), 1);
        DWORD rcv = 0, snd = 0;
        BOOL nodelay = FALSE;
        int len = sizeof rcv;
        // The option values start at zero and getsockopt results are not checked, so a failed
        // query shows as a mismatch below.
        getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char *)&rcv, &len);
        len = sizeof snd;
        getsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (char *)&snd, &len);
        len = sizeof nodelay;
        getsockopt(s, IPPROTO_TCP, TCP_NODELAY, (char *)&nodelay, &len);
        EXPECT_EQ(rcv, c.wantRecv);
        EXPECT_EQ(snd, c.wantSend);
        EXPECT_EQ(nodelay != 0, c.wantNoDelay != 0);
        EXPECT_EQ(toldRecv, c.wantRecv) << "the time-outs the session is told";
        EXPECT_EQ(toldSend, c.wantSend);
        closesocket(s);
    }
}

// The connections of a slot one after the other, each ended another way:
// every session gets the options the settings file has at its connection on
// its own socket (the listening socket has the fixture's 4000 ms and no
// delay), and the slot serves its next printer whatever way the last
// session ended.
TEST_F(Server, EachConnectionOfASlotAfterAnyEnd)
{
    // The settings are changed before each connection, so each session must pick up the values in
    // force when it was accepted, not those of the last one.
    ASSERT_TRUE(Start());
    enum End { DOWNLOAD, PRINTER_EX, PRINTER_LEAVES, RECEIVE_TIME_OUT };
    struct {
        const char *recv, *noDelay;
        End end;
    } cases[] = {
        {"4000", "1", DOWNLOAD},        {"1500", "0", RECEIVE_TIME_OUT}, {"1500", "0", PRINTER_EX},
        {"2500", "1", PRINTER_LEAVES},  {"4000", "1", RECEIVE_TIME_OUT}, {"1500", "0", DOWNLOAD},
    };
    const int slot = 6;
    long ended = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.recv) + " " + c.noDelay + " end " + std::to_string(c.end));
        PutSetting("Winsock", "RECVTIMEOUT", c.recv);
        PutSetting("Winsock", "NoDelay", c.noDelay);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1("CP", Machine('C', slot), "02")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_EQ(f.word, "OK");

        // The session has set its socket before its first receive.
        SOCKET s = Slot(slot)->sock;
        DWORD rcv = 0;
        BOOL noDelay = FALSE;
        int len = sizeof rcv;
        EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char *)&rcv, &len), 0);
        len = sizeof noDelay;
        EXPECT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, (char *)&noDelay, &len), 0);
        EXPECT_EQ(rcv, (DWORD)atol(c.recv));
        EXPECT_EQ(noDelay != 0, c.noDelay[0] == '1');

        DWORD start = GetTickCount();
        std::string got, error;
        switch (c.end) {
        case DOWNLOAD:
            EXPECT_TRUE(p.DownloadV2('0', slot + 1, "SALE", &got, &error, false)) << error;
            EXPECT_EQ(got, content_);
            break;
        case PRINTER_EX:
            // After the CP switch the session speaks V2, so the printer's EX goes as a V2 word
            // frame.
            ASSERT_TRUE(p.SendRaw(Sim::V2Word("EX")));
            EXPECT_TRUE(p.WaitClosed(5000));
            break;
        case PRINTER_LEAVES:
            p.Close();
            break;
        case RECEIVE_TIME_OUT:
            EXPECT_TRUE(p.WaitClosed(atol(c.recv) + 3000));
            // Timing starts after the CP answer, the session's last receive. The close may come at
            // most 200 ms before the configured time-out.
            EXPECT_GE(GetTickCount() - start, (DWORD)atol(c.recv) - 200) << "the receive time-out of the settings";
            break;
        }
        ASSERT_TRUE(shell_.WaitEnded(++ended, 10000));
        ASSERT_TRUE(WaitSlotFree(slot));
    }
}

TEST_F(Server, StatusOfTheRunningSessionsCount)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(IsTqServerRunning());
    // A second start while running also returns 1 and leaves the first server's settings in place.
    EXPECT_EQ(StartTqServer(&settings_, shell_.hwnd(), shell_.message()), 1) << "already running";
    EXPECT_EQ(TqServer.dwSlotCount, 15u);
    EXPECT_EQ(TqServer.wPort, port_);
    EXPECT_EQ(TqServer.pSessions[7].dwIp, 0x7F000011u);
    EXPECT_EQ(TqServer.pSessions[7].wSlot, 7);
    EXPECT_STREQ(TqServer.pszDirectory, storeDir_.c_str());
}
