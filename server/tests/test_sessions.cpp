// Session requests end to end: the printer simulator speaks both protocol
// versions over loopback to the real session code, against a prepared
// storage folder. Downloads are compared byte for byte, uploads on disk and
// in the transfer log; every error reply is checked as bytes; and no
// session, however it ends, leaves a temporary file behind or touches a
// stored file it did not finish.
#include "serverfixture.h"
#include "outsidefolder.h"
#include "storefixture.h"
#include "net/frames.h"
#include "net/session.h"
#include "net/notices.h"
#include "msgids.h"
#include "dbsroutines.h"
#include "fmtfile.h"
#include "storedfile.h"
#include "textimport.h"
#include "threadlog.h"
#include "tqlib.h"
#include "fulldisk.h"
#include "importpatch.h"
#include "temproom.h"
#include "tempvolume.h"
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

using Sim = PrinterSim;

namespace {

// A run of bytes of every value.
std::string Pattern(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = (char)(i * 31 + seed * 7 + (i >> 8));
    return s;
}

// A TQ5 printer format without prefix: an 86-byte header (item count at 0,
// flag bit 0x10 in byte 85) and its data.
std::string Tq5Bare(size_t size)
{
    std::string b = Pattern(size, 3);
    PutU16(b, 0, 2);
    b[85] = 0x10;
    return b;
}

// A TQ5 printer format behind its prefix, with a TQP block when tqp is not
// empty (the prefix then names the block's offset).
std::string Tq5WithPrefix(const std::string &main, const std::string &tqp, char model = 0)
{
    std::string prefix(16, '\0');
    PutText(prefix, 0, "TQF");
    prefix[3] = 4;
    prefix[8] = model;
    if (!tqp.empty()) PutU32(prefix, 4, (unsigned long)(16 + main.size()));
    std::string block;
    if (!tqp.empty()) {
        block = std::string("TQP\x02", 4);
        block += (char)tqp.size();
        block += (char)(tqp.size() >> 8);
        block += std::string(2, '\0');
        block += tqp;
    }
    return prefix + main + block;
}

// A 32-byte preamble whose first two bytes are a designer format's
// signature, followed by counts past the designer format's limits.
std::string F3Preamble()
{
    std::string b = Pattern(32, 5);
    b[0] = 'F';
    b[1] = '3';
    PutU16(b, 2, 0xFFFF);
    return b;
}

std::string V1Ex(const std::string &machine) { return Sim::V1("EX", machine, ""); }

// A file that a printer received, kept in tq3k_out beside the test program
// for the outside check of the printer format forms (tq3k_check.py).
void OutsideFile(const std::string &name, const std::string &bytes)
{
    WriteBytes(OutsideFolder("tq3k_out") + name, bytes);
}

// The name field of the V2 download reply.
std::string DownloadPayload(const std::string &name, unsigned long size)
{
    std::string p(262, '\0');
    PutText(p, 0, name);
    PutU32(p, 256, size);
    PutU16(p, 260, (unsigned)((size + 1015) / 1016));
    return p;
}

// The entries of a listing after its three head bytes.
std::vector<std::string> ListEntries(const std::string &list)
{
    std::vector<std::string> out;
    for (size_t at = 3; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos || end == at) break;
        out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class Sessions : public SessionFixture {
protected:
    void TearDown() override
    {
        SetSessionRequestProcs(nullptr, nullptr);
        SessionFixture::TearDown();
    }

    std::string Machine1(char kind, int slot) const { return Machine(kind, slot); }

    std::string TransferEntry(int slot, const char *section, const char *key)
    {
        char when[64];
        char log[32];
        snprintf(log, sizeof log, "TQ%03d.log", slot + 1);
        GetPrivateProfileStringA(section, key, "", when, sizeof when, store_.file(log).c_str());
        return when;
    }
    std::string TimeText(const std::string &path)
    {
        WIN32_FILE_ATTRIBUTE_DATA fa = {};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa);
        char text[TRANSFER_TIME_TEXT_SIZE];
        FileTimeText(&fa.ftLastWriteTime, text);
        return text;
    }
    std::string SessionLog(int slot) { return Bytes(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG")); }
    void ClearSessionLog(int slot) { DeleteFileA(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG").c_str()); }
};

// ---- downloads ----

// V1 downloads of files whose form the printer takes as stored: the first
// frame carries up to 247 bytes, each OK the next segment, then ED; a TQ5
// format behind its prefix goes without the prefix, and its TQP block
// follows in a PP frame.
TEST_F(Sessions, V1DownloadsByteForByte)
{
    const std::string main = Tq5Bare(286), tqp = "settings";
    // A designer format past its item limit whose header carries, at byte
    // 85, the flag of a TQ5 header: the probe reads it as a bare TQ5
    // format, and as that it is sent.
    std::string damaged = FmtBytes('3', 0).Bytes();
    PutU16(damaged, 2, 20001);
    damaged[85] |= 0x10;
    struct {
        const char *what, *word;
        char kind;
        const char *name, *file;
        std::string stored, sent, pp;
        bool common;
    } cases[] = {
        {"DF of a bare TQ5 format", "DF", 'C', "0:LABEL", "LABEL.TSF", Tq5Bare(600), Tq5Bare(600), "", false},
        {"DF of a TQ5 format behind its prefix", "DF", '1', "2:LABEL", "LABEL.TSF",
         Tq5WithPrefix(main, ""), main, "", true},
        {"DF of a TQ5 format with its TQP block", "DF", '1', "1:LABEL", "LABEL.TSF",
         Tq5WithPrefix(main, tqp), main, tqp, false},
        {"DF of a damaged designer format that the probe reads as a bare TQ5 format", "DF", 'C', "0:LABEL",
         "LABEL.TSF", damaged, damaged, "", false},
        {"DF of a TQ5 format behind a preamble that begins like a designer format", "DF", 'C', "0:LABEL",
         "LABEL.TSF", F3Preamble() + main, main, "", false},
        {"DP of a picture for a type-8 printer", "DP", 'C', "1:LOGO", "LOGO.BMP", Pattern(700), Pattern(700), "", true},
        {"DP of an empty picture", "DP", 'D', "0:EMPTY", "EMPTY.BMP", "", "", "", false},
    };
    const int slot = 2;
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.common ? Common(c.file) : Mac(slot, c.file);
        ASSERT_TRUE(WriteBytes(path, c.stored));
        const std::string m = Machine(c.kind, slot);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1(c.word, m, c.name)));
        std::string got, pp;
        SimFrame f;
        for (int i = 0; i < 20; i++) {
            ASSERT_TRUE(p.Read(1, &f)) << "segment " << i;
            ASSERT_TRUE(f.sound) << DescribeFrame(f);
            if (f.word == "ED") break;
            if (f.word == "PP") pp += f.data;
            else {
                ASSERT_EQ(f.word, "OK") << DescribeFrame(f);
                EXPECT_EQ(f.data, c.sent.substr(got.size(), 247)) << "segment " << i;
                got += f.data;
            }
            ASSERT_TRUE(p.SendRaw(Sim::V1("OK", m, "")));
        }
        EXPECT_EQ(f.raw, Sim::V1("ED", m, ""));
        EXPECT_EQ(got, c.sent);
        EXPECT_EQ(pp, c.pp);
        EXPECT_TRUE(p.WaitClosed());
        Finish(slot);
        EXPECT_FALSE(Failed(slot));
        std::string key = std::string(c.name + 2) + (std::string(c.word) == "DF" ? ".TSF" : ".BMP");
        std::string section = std::string(c.common ? "COMMON_" : "LOCAL_") + c.name[0];
        EXPECT_EQ(TransferEntry(slot, section.c_str(), key.c_str()), TimeText(path)) << section << " " << key;
        EXPECT_STREQ(Slot(slot)->status.szFileName, c.name + 2);
        EXPECT_EQ(Slot(slot)->status.byDrive, c.name[0] - '0');
        ExpectNothingLeft();
        DeleteFileA(path.c_str());
    }
}

// After the protocol switch: a V1 OK, the V2 OK with the 262-byte payload,
// data segments numbered from 0, then ED. D2 sends files as they are, and
// label formats with their picture paths cut to the file names.
TEST_F(Sessions, V2DownloadsByteForByte)
{
    FmtBytes fmt('4', 0);
    fmt.Item(ITEM_KIND_IMAGE | ITEM_SRC_FIXED, ImageBody("C:\\pics\\logo.bmp", 64));
    FmtBytes stripped('3', 0);
    stripped.Item(ITEM_KIND_IMAGE | ITEM_SRC_FIXED, ImageBody("logo.bmp", 64));
    struct {
        const char *what, *name;
        std::string stored, sent;
    } cases[] = {
        {"a file of three segments", "1:PIC.BMP", Pattern(2033), Pattern(2033)},
        {"a file of exactly one segment", "DATA.CSV", Pattern(1016, 5), Pattern(1016, 5)},
        {"an empty file", "EMPTY.TXT", "", ""},
        {"a label format: picture paths cut", "SALE.FMT", fmt.Bytes(), stripped.Bytes()},
    };
    const int slot = 0;
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = IsDrivePrefix(c.name) ? c.name + 2 : c.name;
        ASSERT_TRUE(WriteBytes(Mac(slot, file), c.stored));
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1("CP", "001", "02")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_EQ(f.raw, Sim::V1("OK", "001", ""));
        ASSERT_TRUE(p.SendRaw(Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", c.name))));
        ASSERT_TRUE(p.Read(2, &f));
        EXPECT_EQ(f.raw, Sim::V2Word("OK", DownloadPayload(c.name, (unsigned long)c.sent.size())));
        std::string got;
        unsigned counter = 0;
        for (; counter < 20; counter++) {
            ASSERT_TRUE(p.SendRaw(Sim::V2Word("OK")));
            ASSERT_TRUE(p.Read(2, &f));
            if (f.packetType == '1') break;
            EXPECT_EQ(f.raw, Sim::V2Data(counter, c.sent.substr(got.size(), 1016)));
            got += f.data;
        }
        EXPECT_EQ(f.raw, Sim::V2Word("ED"));
        EXPECT_EQ(counter, (c.sent.size() + 1015) / 1016);
        EXPECT_EQ(got, c.sent);
        Finish(slot);
        EXPECT_FALSE(Failed(slot));
        // V2 names are complete; the transfer log keeps them as they are,
        // so that a listing of changed files knows the file was fetched.
        EXPECT_EQ(TransferEntry(slot, IsDrivePrefix(c.name) ? "LOCAL_1" : "LOCAL_0", file.c_str()),
                  TimeText(Mac(slot, file)));
        ExpectNothingLeft();
    }
}

// Printer a, at address, opens a V2 session and asks for a D2 of name.
static void AskV2Download(Sim &a, const std::string &address, unsigned short port, const char *name, int tq = 1)
{
    char machine[8];
    snprintf(machine, sizeof machine, "0%02d", tq);
    ASSERT_TRUE(a.Connect(address.c_str(), port));
    ASSERT_TRUE(a.SendRaw(Sim::V1("CP", machine, "02")));
    SimFrame f;
    ASSERT_TRUE(a.Read(1, &f));
    ASSERT_TRUE(a.SendRaw(Sim::V2RequestFrame(Sim::V2Request("02", '0', tq, "D", "", name))));
}

// A printer that downloads a stored file slowly keeps no other printer from
// storing it: while printer A takes its segments one by one, printer B's
// upload of the file is answered OK and stored; A gets the bytes of one
// version whole.
TEST_F(Sessions, SlowDownloadLetsAnotherPrinterStore)
{
    // Segments enough that A, taking one every 150 ms (well within the
    // session's receive time-out), is still at its download for a minute:
    // longer than B needs to store on any machine.
    const std::string oldBytes = Pattern(1016 * 400, 1), newBytes = Pattern(15000, 9);
    ASSERT_TRUE(WriteBytes(Common("SHARED.BTH"), oldBytes));
    ASSERT_TRUE(Start());
    Sim a;
    ASSERT_NO_FATAL_FAILURE(AskV2Download(a, SlotAddress(0), port_, "SHARED.BTH"));
    SimFrame f;
    ASSERT_TRUE(a.Read(2, &f));
    ASSERT_EQ(f.raw, Sim::V2Word("OK", DownloadPayload("SHARED.BTH", (unsigned long)oldBytes.size())));
    std::string got;
    auto next = [&] {
        if (!a.SendRaw(Sim::V2Word("OK")) || !a.Read(2, &f)) return false;
        if (f.packetType == '2') got += f.data;
        return f.packetType == '2';
    };
    ASSERT_TRUE(next()) << DescribeFrame(f);

    // A goes on acknowledging slowly while B stores.
    HANDLE stored = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool aEnded = false;
    std::thread slow([&] {
        while (WaitForSingleObject(stored, 150) == WAIT_TIMEOUT) {
            if (!next()) {
                aEnded = true;
                return;
            }
        }
    });
    Sim b;
    SimFrame final;
    std::string error;
    bool sent = b.Connect(SlotAddress(1).c_str(), port_) &&
                b.UploadV2('0', 2, "SHARED.BTH", newBytes, &final, &error);
    if (sent) b.WaitClosed();
    SetEvent(stored);
    slow.join();
    CloseHandle(stored);
    ASSERT_TRUE(sent) << error;
    ASSERT_FALSE(aEnded) << "A's download ended while B stored: " << DescribeFrame(f);
    EXPECT_EQ(final.raw, Sim::V1("OK", "002", "")) << "the upload waited for no download";
    Finish(1);
    EXPECT_EQ(Bytes(Common("SHARED.BTH")), newBytes);

    for (int i = 0; i < 500 && next(); i++) {
    }
    EXPECT_EQ(f.raw, Sim::V2Word("ED"));
    EXPECT_TRUE(got == oldBytes) << "the download is one version whole: " << got.size() << " bytes came";
    a.WaitClosed();
    Finish(0);
    EXPECT_FALSE(Failed(0));
    ExpectNothingLeft();
}

// A file of size bytes that holds nothing: a hole of the file system.
static bool HoleFile(const std::string &path, LONGLONG size)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = size;
    bool sized = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
    CloseHandle(f);
    return sized;
}

// The copies that downloads make of stored files of chosen sizes, watched
// through ReadFile and WriteFile of the test program (the server's code
// linked in): the copy of such a file waits, before it reads past a chosen
// number of its bytes (in reads of 4 KB or more), until the server stops; and what is written to the
// library's temporary names (ZOL*.tmp) meanwhile is taken as written but
// not put on the disk, so that a copy of hundreds of megabytes costs none.
// One at a time.
class HeldCopies {
public:
    HeldCopies()
        : reads_(GetModuleHandleA(nullptr), "kernel32.dll", "ReadFile", (void *)Read),
          writes_(GetModuleHandleA(nullptr), "kernel32.dll", "WriteFile", (void *)Write)
    {
        s_reads = reads_.original<void *>();
        s_writes = writes_.original<void *>();
        s_copies = this;
    }
    // The sessions that read through the watch end first: a stop ends
    // every session, also that of a test given up half-way.
    ~HeldCopies()
    {
        StopTqServer();
        s_copies = nullptr;
        for (Copy &c : copies_)
            if (c.reached) CloseHandle(c.reached);
    }
    HeldCopies(const HeldCopies &) = delete;
    HeldCopies &operator=(const HeldCopies &) = delete;

    bool ok() const { return reads_.ok() && writes_.ok(); }
    // The copy of the stored file of size bytes waits before it reads past
    // `after` of them. Before the server starts; sizes of their own.
    void Hold(LONGLONG size, LONGLONG after)
    {
        for (Copy &c : copies_)
            if (!c.size) {
                c.after = after;
                c.reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                c.size = size;
                return;
            }
    }
    // Whether that copy waits now, or waited.
    bool Reached(LONGLONG size, DWORD waitMs = 0) const
    {
        for (const Copy &c : copies_)
            if (c.size == size) return WaitForSingleObject(c.reached, waitMs) == WAIT_OBJECT_0;
        return false;
    }

private:
    struct Copy {
        std::atomic<LONGLONG> size{0};
        LONGLONG after = 0;
        std::atomic<LONGLONG> read{0};
        HANDLE reached = nullptr;
    };

    static BOOL WINAPI Read(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED ov)
    {
        auto original = (decltype(&ReadFile))s_reads.load();
        HeldCopies *w = s_copies;
        LARGE_INTEGER size;
        // A probe of a file's first bytes is no copy's read.
        if (!w || ov || n < 0x1000 || !GetFileSizeEx(h, &size)) return original(h, buf, n, got, ov);
        for (Copy &c : w->copies_) {
            if (c.size != size.QuadPart) continue;
            if (c.read + n > c.after && WaitForSingleObject(c.reached, 0) == WAIT_TIMEOUT) {
                SetEvent(c.reached);
                // A guard against a hang only: the test stops the server.
                DWORD start = GetTickCount();
                while (!TqServer.nQuit && GetTickCount() - start < 120000) Sleep(1);
            }
            BOOL ok = original(h, buf, n, got, ov);
            if (ok && got) c.read += *got;
            return ok;
        }
        return original(h, buf, n, got, ov);
    }
    static BOOL WINAPI Write(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED ov)
    {
        char path[MAX_PATH + 16];
        DWORD len = s_copies && !ov ? GetFinalPathNameByHandleA(h, path, sizeof path, FILE_NAME_NORMALIZED) : 0;
        const char *name = len && len < sizeof path ? strrchr(path, '\\') : nullptr;
        size_t chars = name ? strlen(name + 1) : 0;
        if (chars > 7 && _strnicmp(name + 1, "ZOL", 3) == 0 && _stricmp(name + 1 + chars - 4, ".tmp") == 0) {
            if (written) *written = n;
            return TRUE;
        }
        return ((decltype(&WriteFile))s_writes.load())(h, data, n, written, ov);
    }

    ImportPatch reads_, writes_;
    Copy copies_[4];
    static inline std::atomic<HeldCopies *> s_copies{nullptr};
    static inline std::atomic<void *> s_reads{nullptr}, s_writes{nullptr};
};

// A download sends from a copy of the stored file; a stop gives a long copy
// up between two chunks rather than waiting for all of it.
TEST_F(Sessions, StopEndsTheCopyOfALongDownload)
{
    ASSERT_TRUE(HoleFile(Common("HUGE.BTH"), 0x7FFF0000));
    PutSetting("System Data", "Log", "1");
    // A volume with room for any copy: the copy writes little before the
    // stop, on a machine whose disk could not take all of it.
    TempVolume room;
    ASSERT_TRUE(room.ok());
    ASSERT_TRUE(Start());
    Sim a;
    ASSERT_NO_FATAL_FAILURE(AskV2Download(a, SlotAddress(0), port_, "HUGE.BTH"));
    // The session has read the request and copies the file in this step.
    DWORD start = GetTickCount();
    while (Slot(0)->status.byStep != STEP_DOWNLOAD_PATH && GetTickCount() - start < 30000) Sleep(5);
    ASSERT_EQ(Slot(0)->status.byStep, STEP_DOWNLOAD_PATH) << "no download in progress to stop";
    EXPECT_EQ(StopTqServer(), 1);
    EXPECT_TRUE(shell_.WaitEnded(1, 5000)) << "the session did not end on its own";
    EXPECT_NE(SessionLog(0).find("Pre-prosessing (CopyFile) failed, ec=000003E3"), std::string::npos)
        << "the copy did not give up";
}

// Requests that cannot be served: the prepared V1 EX (also inside a V2
// session, where the pre-processing fails), or the V2 EX where the name
// cannot become a path. A damaged designer format in which the probe finds
// no printer format is not sent, nor a picture whose width the printer's
// header cannot hold. Nothing stays behind, and no message waits
// on the server's screen for a missing file.
TEST_F(Sessions, DownloadRefusals)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "SALE.DBS"), DbsBytes().Add("CODE", 4).Row("A001").Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "LOGO.BMP"), Pattern(300)));
    ASSERT_TRUE(WriteBytes(Mac(0, "BAD.DBS"), Pattern(300)));
    // Designer formats past their limits, in which the probe finds no
    // printer format either.
    std::string manyItems = FmtBytes('3', 0).Bytes(), bigData = FmtBytes('4', 8).Bytes();
    PutU16(manyItems, 2, 20001);
    PutU32(bigData, 32, 0x20001);
    for (std::string *f : {&manyItems, &bigData}) {
        (*f)[85] &= ~0x10;
        (*f)[32 + 85] &= ~0x10;
    }
    ASSERT_TRUE(WriteBytes(Mac(0, "ITEMS.TSF"), manyItems));
    ASSERT_TRUE(WriteBytes(Mac(0, "DATA.TSF"), bigData));
    // A 1-bit picture of one row, 65536 dots wide.
    std::string wide(62, '\0');
    wide[0] = 'B';
    wide[1] = 'M';
    PutU32(wide, 2, 62 + 8192);
    PutU32(wide, 10, 62);
    PutU32(wide, 14, 40);
    PutU32(wide, 18, 65536);
    PutU32(wide, 22, 1);
    PutU16(wide, 26, 1);
    PutU16(wide, 28, 1);
    PutU32(wide, 46, 2);
    PutU32(wide, 58, 0xFFFFFF);
    ASSERT_TRUE(WriteBytes(Mac(0, "WIDE.BMP"), wide + std::string(8192, '\x0F')));
    const std::string m = Machine('C', 0);
    struct {
        const char *what;
        bool v2;
        std::string request, reply;
    } cases[] = {
        {"DF of a missing format", false, Sim::V1("DF", m, "0:NONE"), V1Ex(m)},
        {"DF of a name with a folder", false, Sim::V1("DF", m, "0:..\\SALE"), V1Ex(m)},
        {"DD of a damaged printer database", false, Sim::V1("DD", m, "0:BAD"), V1Ex(m)},
        {"DF of a designer format of too many items", false, Sim::V1("DF", m, "0:ITEMS"), V1Ex(m)},
        {"DF of a designer format of too much data", false, Sim::V1("DF", m, "0:DATA"), V1Ex(m)},
        {"DP for a type-0 printer", false, Sim::V1("DP", Machine('1', 0), "0:LOGO"), V1Ex(Machine('1', 0))},
        {"DP of a picture wider than 16 bits count", false, Sim::V1("DP", Machine('1', 0), "0:WIDE"),
         V1Ex(Machine('1', 0))},
        {"D2 of a missing file", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "NONE.BMP")), V1Ex("001")},
        {"D2 of a missing format", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "NONE.FMT")), V1Ex("001")},
        {"D2 of a damaged database", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "BAD.DBS")), V1Ex("001")},
        {"D2 of a path", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "C:\\boot.ini")), Sim::V2Word("EX")},
    };
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimFrame f = OneRequest(c.v2, c.request);
        EXPECT_EQ(f.raw, c.reply) << DescribeFrame(f);
        EXPECT_TRUE(Failed(0));
        ExpectNothingLeft();
    }
    EXPECT_EQ(Bytes(Mac(0, "SALE.DBS")), DbsBytes().Add("CODE", 4).Row("A001").Bytes());
}

// A download whose copy the temp folder cannot take is refused before
// anything is copied: a file of 5 GB (a hole of the file system), whose
// size no transfer counts, and a copy that would leave the temp folder's
// volume less free room than it puts there, up to 256 MB. The steps that
// keep a second copy beside the file they send put twice the stored file
// there: the conversion of a record file (its records), a record file sent
// as it is (the same), a scrambled printer database (the copy it restores).
// A refused printer gets EX at once, no copy is begun, and the temp folder
// holds nothing of the request; small files are served on a nearly full
// volume.
TEST_F(Sessions, DownloadsAreRefusedBeforeTheCopyOnlyWhenTheTempFolderCannotTakeThem)
{
    const LONGLONG MB = 1 << 20;
    ASSERT_TRUE(HoleFile(Mac(0, "BIG.BTH"), 5LL << 30));
    ASSERT_TRUE(HoleFile(Mac(0, "HUGE.DBS"), 400 * MB));
    ASSERT_TRUE(WriteBytes(Mac(0, "SMALL.BTH"), Pattern(20000)));
    ASSERT_TRUE(WriteBytes(Mac(0, "F2K.TSF"), Tq5Bare(2048)));
    DbsBytes db;
    db.Add("CODE", 8).Add("NAME", 40);
    for (int i = 0; i < 150; i++) db.Values({"C" + std::to_string(i), "name " + std::to_string(i)});
    ASSERT_TRUE(WriteBytes(Mac(0, "D10K.DBS"), db.Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "TQDB.DBS"), std::string("\1\0\4\0\1\0", 6) + std::string(25, '\0') + "\xFF" +
                                                std::string("\1\4\0CODE", 7) + std::string(17, '\0') + "A001"));
    ASSERT_TRUE(EncodeFnBL(Mac(0, "TQDB.DBS").c_str(), Mac(0, "SCR.DBS").c_str()));
    PutSetting("System Data", "Log", "1");
    const std::string m = Machine('C', 0);
    const char *noRoom = "<18><ER>Pre-prosessing (GetDiskFreeSpaceEx) failed, ec=00000070;";
    struct {
        const char *what, *word, *file, *op;
        // The volume's free room: times the stored file's size, and plus
        // bytes; none of both: the volume's own.
        int times;
        LONGLONG plus;
        bool served;
        const char *logged;
    } cases[] = {
        {"a file of 5 GB", "D2", "BIG.BTH", "CopyFile", 0, 0, false, "<18><ER>File size error, ec=000000DF;"},
        {"a 2 KB format, 200 MB free", "DF", "F2K.TSF", "CopyFile", 0, 200 * MB, true, ""},
        {"a 2 KB format, 5 MB free", "DF", "F2K.TSF", "CopyFile", 0, 5 * MB, true, ""},
        {"a 10 KB database, 200 MB free", "DD", "D10K.DBS", "ZolDbs2TqDbs", 0, 200 * MB, true, ""},
        {"a 10 KB database, 5 MB free", "DD", "D10K.DBS", "ZolDbs2TqDbs", 0, 5 * MB, true, ""},
        {"a copy that leaves its own size", "D2", "SMALL.BTH", "CopyFile", 2, 0, true, ""},
        {"a copy that would leave a byte less than its own size", "D2", "SMALL.BTH", "CopyFile", 2, -1, false,
         noRoom},
        {"a printer database that leaves its own size", "DD", "TQDB.DBS", "TQS_DownloadTbsPredo", 2, 0, true, ""},
        {"a database converted, leaving twice its size", "DD", "D10K.DBS", "ZolDbs2TqDbs", 4, 0, true, ""},
        {"a database converted, leaving a byte less", "DD", "D10K.DBS", "ZolDbs2TqDbs", 4, -1, false, noRoom},
        {"a record file sent as it is, leaving twice its size", "D2", "D10K.DBS", "NormalizeDbs", 4, 0, true, ""},
        {"a record file sent as it is, leaving a byte less", "D2", "D10K.DBS", "NormalizeDbs", 4, -1, false, noRoom},
        {"a scrambled printer database, leaving twice its size", "DD", "SCR.DBS", "TQS_DownloadTbsPredo", 4, 0, true,
         ""},
        {"a scrambled printer database, leaving a byte less", "DD", "SCR.DBS", "TQS_DownloadTbsPredo", 4, -1, false,
         noRoom},
        {"a record file of 400 MB sent as it is, 700 MB free", "D2", "HUGE.DBS", "NormalizeDbs", 0, 700 * MB, false,
         noRoom},
    };
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ClearSessionLog(0);
        std::unique_ptr<TempVolume> volume;
        if (c.times || c.plus) {
            WIN32_FILE_ATTRIBUTE_DATA fa = {};
            ASSERT_TRUE(GetFileAttributesExA(Mac(0, c.file).c_str(), GetFileExInfoStandard, &fa));
            volume.reset(new TempVolume((ULONGLONG)(c.times * (LONGLONG)fa.nFileSizeLow + c.plus)));
            ASSERT_TRUE(volume->ok());
        }
        const bool v2 = strcmp(c.word, "D2") == 0;
        // A V1 request names the file without its word's extension.
        const std::string v1Name = "0:" + std::string(c.file, strcspn(c.file, "."));
        if (c.served) {
            Sim p;
            std::string got, error;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            EXPECT_TRUE(v2 ? p.DownloadV2('0', 1, c.file, &got, &error) : p.DownloadV1(c.word, m, v1Name, &got, &error))
                << error << SessionLog(0);
            Finish(0);
            EXPECT_FALSE(Failed(0));
            EXPECT_NE(SessionLog(0).find(std::string("<15>") + c.op + "(\""), std::string::npos) << SessionLog(0);
        } else {
            // The bound is a guard against a hang only: the log tells
            // whether a copy was begun.
            SimFrame reply = OneRequest(v2, v2 ? Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", c.file))
                                               : Sim::V1(c.word, m, v1Name),
                                        60000);
            EXPECT_EQ(reply.raw, V1Ex(v2 ? "001" : m)) << DescribeFrame(reply);
            EXPECT_TRUE(Failed(0));
            std::string log = SessionLog(0);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_EQ(log.find(std::string(c.op) + "(\""), std::string::npos) << "a copy was begun: " << log;
        }
        ExpectNothingLeft();
    }
}

// A copy in progress holds only what it will still write, as the volume's
// free room already shows what it has written: while printer A's copy of
// 600 MB has written 500 MB, the volume showing 1 GB free of 1.5 GB lets
// printer B's download of 250 MB through, which A's whole 600 MB would
// keep out (the 174 MB it would leave are less than its own size). A stop
// ends both copies and gives their room back.
TEST_F(Sessions, ACopyInProgressHoldsOnlyWhatItWillStillWrite)
{
    const LONGLONG MB = 1 << 20;
    ASSERT_TRUE(HoleFile(Common("A.BIN"), 600 * MB));
    ASSERT_TRUE(HoleFile(Common("B.BIN"), 250 * MB));
    PutSetting("System Data", "Log", "1");
    TempVolume volume(1024 * MB, 1536 * MB);
    HeldCopies copies;
    ASSERT_TRUE(volume.ok() && copies.ok());
    copies.Hold(600 * MB, 500 * MB);
    copies.Hold(250 * MB, 0);
    ASSERT_TRUE(Start());
    Sim a, b;
    ASSERT_NO_FATAL_FAILURE(AskV2Download(a, SlotAddress(0), port_, "A.BIN", 1));
    // A guard against a hang only: the copy reaches the point at once.
    ASSERT_TRUE(copies.Reached(600 * MB, 120000)) << "A's copy never wrote 500 MB: " << SessionLog(0);
    EXPECT_EQ(TempRoomStillTaken(), 100 * MB);
    ASSERT_NO_FATAL_FAILURE(AskV2Download(b, SlotAddress(1), port_, "B.BIN", 2));
    // B's copy begins, or B is refused and its session ends.
    DWORD start = GetTickCount();
    while (!copies.Reached(250 * MB) && shell_.ended() == 0 && GetTickCount() - start < 60000) Sleep(1);
    EXPECT_TRUE(copies.Reached(250 * MB)) << "B's download was refused: " << SessionLog(1);
    EXPECT_EQ(TempRoomStillTaken(), 350 * MB);
    EXPECT_EQ(StopTqServer(), 1);
    EXPECT_TRUE(shell_.WaitEnded(2, 20000)) << "the sessions did not end";
    for (int slot : {0, 1})
        EXPECT_NE(SessionLog(slot).find("Pre-prosessing (CopyFile) failed, ec=000003E3"), std::string::npos)
            << SessionLog(slot);
    ExpectNothingLeft();
}

// malloc failing for the 64 KB buffer of a download's copy, on slot 0's
// session thread while it prepares a download.
static ImportPatch *g_mallocPatch;

static void *__cdecl NoCopyBuffer(size_t size)
{
    const SessionSt &s = TqServer.pSessions[0];
    if (size == 0x10000 && GetCurrentThreadId() == s.dwThreadId && s.status.byStep == STEP_DOWNLOAD_PATH)
        return nullptr;
    return g_mallocPatch->original<void *(__cdecl *)(size_t)>()(size);
}

// A download whose copy fails for want of memory holds no file open: the
// printer gets EX, and the next upload of the file is stored.
TEST_F(Sessions, ADownloadsCopyWithoutMemoryHoldsNoFile)
{
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(WriteBytes(Mac(0, "KEEP.BIN"), Pattern(20000)));
    ASSERT_TRUE(Start());
    {
        ImportPatch patch(GetModuleHandleA(nullptr), "msvcrt.dll", "malloc", (void *)NoCopyBuffer);
        ASSERT_TRUE(patch.ok());
        g_mallocPatch = &patch;
        Sim a;
        ASSERT_NO_FATAL_FAILURE(AskV2Download(a, SlotAddress(0), port_, "KEEP.BIN"));
        SimFrame f;
        EXPECT_TRUE(a.ReadAny(&f, 20000));
        EXPECT_EQ(f.raw, Sim::V2Word("EX")) << DescribeFrame(f);
        a.WaitClosed();
        Finish(0);
    }
    EXPECT_NE(SessionLog(0).find("std::bad_alloc"), std::string::npos) << SessionLog(0);
    Sim b;
    ASSERT_TRUE(b.Connect(SlotAddress(0).c_str(), port_));
    SimFrame final;
    std::string error;
    ASSERT_TRUE(b.UploadV2('0', 1, "KEEP.BIN", "stored again", &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("OK", "001", "")) << DescribeFrame(final);
    b.WaitClosed();
    Finish(0);
    EXPECT_TRUE(Bytes(Mac(0, "KEEP.BIN")) == "stored again") << "the upload was not stored";
    ExpectNothingLeft();
}

// A stop gives up the copies of the version-1 downloads as it does D2's:
// the plain copy of DP for the printers that take the picture as it is, and
// the copy of DD of a stored file without the record-file signature.
TEST_F(Sessions, StopEndsTheCopiesOfV1Downloads)
{
    PutSetting("System Data", "Log", "1");
    TempVolume room;
    ASSERT_TRUE(room.ok());
    const LONGLONG size = 512LL << 20;
    struct {
        const char *word;
        char kind;
        const char *file, *op;
    } cases[] = {
        {"DD", 'C', "HUGE.DBS", "TQS_DownloadTbsPredo"},
        {"DP", '2', "HUGE.BMP", "BmpCopy"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(HoleFile(Mac(0, c.file), size));
        ClearSessionLog(0);
        // The copy's first read waits for the stop: on a loaded machine, a
        // copy that ran meanwhile could end before the stop came.
        HeldCopies copies;
        ASSERT_TRUE(copies.ok());
        copies.Hold(size, 0);
        ASSERT_TRUE(Start());
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1(c.word, Machine(c.kind, 0), "0:HUGE")));
        // A guard against a hang only: the copy begins at once.
        ASSERT_TRUE(copies.Reached(size, 60000)) << "no copy begun: " << SessionLog(0);
        EXPECT_EQ(StopTqServer(), 1);
        EXPECT_TRUE(shell_.WaitEnded(++ended_, 20000)) << "the session did not end";
        std::string log = SessionLog(0);
        EXPECT_NE(log.find(std::string("Pre-prosessing (") + c.op + ") failed, ec=000003E3"), std::string::npos)
            << "the copy did not give up: " << log;
        DeleteFileA(Mac(0, c.file).c_str());
        ExpectNothingLeft();
    }
}

// Which conversion a download and an upload run, by word, printer type and
// file kind, as the session's log names it. The conversions not yet
// available fail, and the printer learns it.
TEST_F(Sessions, ConversionByWordAndPrinterType)
{
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(WriteBytes(Mac(0, "DB.DBS"), DbsBytes().Add("CODE", 4).Row("A001").Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "TQDB.DBS"), std::string("\1\0\4\0\1\0", 6) + std::string(25, '\0') + "\xFF" +
                                                std::string("\1\4\0CODE", 7) + std::string(17, '\0') + "A001"));
    ASSERT_TRUE(WriteBytes(Mac(0, "SCH.BTH"), DbsBytes().Add("CODE", 4).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "PRE.TSP"), DbsBytes().Add("K", 4, 12).Add("K2", 4, 13).Add("K3", 4, 14).Add("CAP", 20)
                                                   .Add("F", 3).Add("B", 3).Add("T", 3).Add("X", 1).Add("Y", 1)
                                                   .Add("W", 1).Add("H", 1).Add("P", 1).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "F3.TSF"), FmtBytes('3', 0).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "F4.TSF"), FmtBytes('4', 8).Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "TQ5.TSF"), Tq5Bare(300)));
    ASSERT_TRUE(WriteBytes(Mac(0, "PIC.BMP"), Pattern(100)));
    struct {
        const char *word;
        char kind;
        const char *name, *op;
        bool served;
    } downloads[] = {
        {"DA", 'C', "0:PRE", "ZolPre2TqPre", true},
        {"DA", '1', "0:PRE", "ZolDbs2TqDbs", true},
        {"DD", 'C', "0:DB", "ZolDbs2TqDbs", true},
        {"DD", 'C', "0:TQDB", "TQS_DownloadTbsPredo", true},
        {"DS", '3', "0:SCH", "ZolDbs2TqDbs", true},
        {"DF", '3', "0:F3", "ConvertZoltoTqC2FmtFnSW", true},
        {"DF", '1', "0:F3", "ConvertZoltoTqFmtFnSW", true},
        {"DF", 'C', "0:F4", "ConvertZoltoTq3KFmtFnSW", true},
        {"DF", 'C', "0:TQ5", "CopyFile", true},
        {"DP", '2', "0:PIC", "BmpCopy", true},
        {"DP", '1', "0:PIC", "Bmp2TQImageFnSW", false},
    };
    ASSERT_TRUE(Start());
    for (auto &c : downloads) {
        SCOPED_TRACE(std::string(c.word) + " " + c.kind + " " + c.name);
        ClearSessionLog(0);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        std::string got, error;
        EXPECT_EQ(p.DownloadV1(c.word, Machine(c.kind, 0), c.name, &got, &error), c.served) << error;
        Finish(0);
        std::string log = SessionLog(0);
        EXPECT_NE(log.find(std::string("<15>") + c.op + "(\""), std::string::npos) << log;
        ExpectNothingLeft();
    }

    struct {
        const char *word;
        char kind;
        const char *op;
    } uploads[] = {
        {"UF", '3', "ConvertTqC2toZolFmtFnSW"}, {"UF", 'C', "ConvertTq3KtoZolFmtFnSW"},
        {"UF", 'D', "ConvertTq7KtoZolFmtFnSW"}, {"UF", '1', "ConvertTq5toZolFmtFnSW"},
        {"UD", '1', "TqDbsToDbs"},              {"UH", 'C', "ConvertHistoryToDbs"},
        {"UP", '1', "TQImage2BmpFnSW"},
    };
    for (auto &c : uploads) {
        SCOPED_TRACE(std::string(c.word) + " " + c.kind);
        ClearSessionLog(0);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV1(c.word, Machine(c.kind, 0), "0:UP", Pattern(400), &final, &error)) << error;
        // A failed conversion of the upload is the printer's EX.
        EXPECT_EQ(final.raw, V1Ex(Machine(c.kind, 0)));
        Finish(0);
        EXPECT_TRUE(Failed(0));
        std::string log = SessionLog(0);
        EXPECT_NE(log.find(std::string("<92><ER>Post-processing (") + c.op + ")"), std::string::npos) << log;
        ExpectNothingLeft();
    }
}

// A stored designer format goes down to TQ5 printers (types 0 to 2 and an
// unknown machine) without a prefix and with its settings block in a PP
// frame, and to TQC2 printers (types 3 to 7) in their form; sent back with
// UF it is stored as a designer format that keeps what the forms carry.
// Broken uploads are answered EX and leave the stored file as it was.
TEST_F(Sessions, FormatsGoDownAndComeBackThroughTq5AndTqC2)
{
    // Each format is made for the printer type that fetches it.
    auto designer = [](unsigned type) { return TextAndFrameFormat(type).Bytes(); };
    ASSERT_TRUE(Start());
    const struct {
        char kind;
        unsigned type;
    } printers[] = {{'1', 0}, {'0', 1}, {'2', 2}, {'Z', 0}, {'3', 3}, {'4', 4}, {'6', 5}, {'A', 6}, {'B', 7}};
    for (auto &printer : printers) {
        char kind = printer.kind;
        SCOPED_TRACE(kind);
        const std::string stored = designer(printer.type);
        bool tqc2 = printer.type >= 3;
        ASSERT_TRUE(WriteBytes(Mac(0, "F3.TSF"), stored));
        std::string got, pp, error;
        {
            ClearSessionLog(0);
            Sim p;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            ASSERT_TRUE(p.DownloadV1("DF", Machine(kind, 0), "0:F3", &got, &error, &pp)) << error;
            Finish(0);
        }
        if (tqc2) {
            ASSERT_GE(got.size(), 198u);
            EXPECT_EQ(got.substr(0, 2), "\xFF\xFF");
            EXPECT_EQ(GetU16(got, 6), 2u);
            EXPECT_TRUE(pp.empty());
        } else {
            ASSERT_GE(got.size(), 86u);
            EXPECT_NE(got.substr(0, 3), "TQF");
            EXPECT_EQ(GetU16(got, 0), 2u);
            EXPECT_EQ((unsigned char)got[85] & 0x30, 0x30);
            ASSERT_EQ(pp.size(), 8u);
            EXPECT_EQ((unsigned char)pp[3], 0x01);
        }
        OutsideFile(std::string(tqc2 ? "tqc2_" : "tq5_") + kind + (tqc2 ? ".tc2" : ".tq5"), got);
        if (!tqc2) OutsideFile(std::string("tq5_") + kind + ".pp", pp);

        ASSERT_TRUE(WriteBytes(Mac(0, "F3.TSF"), "old"));
        {
            ClearSessionLog(0);
            Sim p;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            SimFrame final;
            ASSERT_TRUE(p.UploadV1("UF", Machine(kind, 0), "0:F3", got, &final, &error)) << error;
            EXPECT_EQ(final.word, "OK") << SessionLog(0);
            Finish(0);
        }
        std::string back;
        ASSERT_TRUE(ReadBytes(Mac(0, "F3.TSF"), &back));
        ASSERT_GE(back.size(), 1024u + 32u);
        EXPECT_EQ(back.substr(0, 2), "F3");
        EXPECT_EQ(GetU16(back, 2), 2u);
        EXPECT_EQ(GetU16(back, 38), 400u);
        EXPECT_EQ((unsigned char)back[1024], 1u);            // the text
        EXPECT_EQ((unsigned char)back[1024 + 16], 3u);       // the frame
        EXPECT_NE(back.find(std::string("ABC", 4)), std::string::npos);
        ExpectNothingLeft();

        // Broken uploads: EX, the stored file stays, no box.
        struct {
            const char *what;
            std::string content;
        } broken[] = {
            {"cut short", got.substr(0, got.size() - 7)},
            {"not a format", std::string(300, 'x')},
        };
        for (auto &b : broken) {
            SCOPED_TRACE(b.what);
            ClearSessionLog(0);
            Sim p;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            SimFrame final;
            ASSERT_TRUE(p.UploadV1("UF", Machine(kind, 0), "0:F3", b.content, &final, &error)) << error;
            EXPECT_EQ(final.raw, V1Ex(Machine(kind, 0)));
            Finish(0);
            std::string now;
            ASSERT_TRUE(ReadBytes(Mac(0, "F3.TSF"), &now));
            EXPECT_EQ(now, back);
            ExpectNothingLeft();
        }
    }
}

// ---- listings ----

// V1 listings: count high byte first, "drive:NAME" entries, a trailing NUL,
// sent in 247-byte pieces; LF lists the formats that suit the printer type;
// a file in COMMON hides the slot's own file of that name.
TEST_F(Sessions, V1Listings)
{
    const int slot = 4;
    ASSERT_TRUE(WriteBytes(Common("A.TSF"), FmtBytes('4', 8).Bytes()));
    ASSERT_TRUE(WriteBytes(Common("B.TSF"), FmtBytes('3', 8).Bytes()));
    ASSERT_TRUE(WriteBytes(Common("C.TSF"), FmtBytes('3', 0).Bytes()));   // other printer type
    ASSERT_TRUE(WriteBytes(Mac(slot, "D.TSF"), Tq5Bare(100)));
    ASSERT_TRUE(WriteBytes(Mac(slot, "B.TSF"), Tq5Bare(100)));             // hidden by COMMON
    std::vector<std::string> pictures;
    for (int i = 0; i < 40; i++) {
        char name[32];
        snprintf(name, sizeof name, "PICTURE%02d", i);
        pictures.push_back(std::string("1:") + name);
        ASSERT_TRUE(WriteBytes(Mac(slot, std::string(name) + ".BMP"), "x"));
    }
    std::sort(pictures.begin(), pictures.end());
    ASSERT_TRUE(Start());

    struct {
        const char *word, *name;
        std::vector<std::string> entries;
    } cases[] = {
        {"LF", "0:ALL", {"0:A", "0:B", "0:D"}},
        {"LP", "1:ALL", pictures},
        {"LD", "0:ALL", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.word);
        const std::string m = Machine('C', slot);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        std::string list, error;
        ASSERT_TRUE(p.ListV1(c.word, m, c.name, &list, &error)) << error;
        size_t n = c.entries.size();
        ASSERT_GE(list.size(), 3u);
        EXPECT_EQ(list.substr(0, 3), std::string({(char)(n >> 8), (char)n, '\0'}));
        EXPECT_EQ(ListEntries(list), c.entries);
        size_t length = 3;
        for (auto &e : c.entries) length += e.size() + 1;
        if (n) length++;
        EXPECT_EQ(list.size(), length);
        if (n) {
            EXPECT_EQ(list.back(), '\0');
        }
        Finish(slot);
        EXPECT_FALSE(Failed(slot));
    }
}

// V2 listings: the 32-byte list payload, then the list in data segments of
// at most 247 bytes numbered from 0, then ED. L2 entries are the file
// names as found; the count is low byte first for the labeller families.
TEST_F(Sessions, V2Listings)
{
    const int slot = 1;
    std::vector<std::string> names;
    for (int i = 0; i < 30; i++) {
        char name[40];
        snprintf(name, sizeof name, "A_VERY_LONG_PICTURE_NAME_%02d.BMP", i);
        names.push_back(name);
        ASSERT_TRUE(WriteBytes(Mac(slot, name), "x"));
    }
    std::sort(names.begin(), names.end());
    ASSERT_TRUE(WriteBytes(Common("L1.FMT"), FmtBytes('3', 257).Bytes()));
    ASSERT_TRUE(WriteBytes(Common("L2.FMT"), FmtBytes('3', 0).Bytes()));
    ASSERT_TRUE(Start());

    struct {
        char kind;
        const char *listKind;
        std::vector<std::string> entries;
        bool lowFirst;
    } cases[] = {
        {'0', "BMP", names, false},
        {'A', "FMT", {"L1.FMT", "L2.FMT"}, true},  // a file of no listed kind is listed all the same
        {'M', "FMT", {"L1.FMT", "L2.FMT"}, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.kind);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        std::string list, payload, error;
        std::vector<std::string> segments;
        ASSERT_TRUE(p.ListV2(c.kind, slot + 1, c.listKind, "0:ALL", &list, &payload, &segments, &error)) << error;
        size_t n = c.entries.size();
        EXPECT_EQ(list.substr(0, 3), c.lowFirst ? std::string({(char)n, (char)(n >> 8), '\0'})
                                                : std::string({(char)(n >> 8), (char)n, '\0'}));
        EXPECT_EQ(ListEntries(list), c.entries);
        std::string want(32, '\0');
        PutText(want, 0, "LIST");
        PutU32(want, 26, (unsigned long)list.size());
        PutU16(want, 30, (unsigned)((list.size() + 1015) / 1016));
        EXPECT_EQ(payload, want);
        for (size_t i = 0; i < segments.size(); i++)
            EXPECT_EQ(segments[i].size(), std::min<size_t>(247, list.size() - 247 * i)) << i;
        Finish(slot);
    }
}

// A listing of modified files leaves out what was transferred since its
// last change, and lists it again once it changes.
TEST_F(Sessions, ModifiedListingFollowsTheTransferLog)
{
    const int slot = 0;
    const std::string m = Machine('C', slot);
    ASSERT_TRUE(WriteBytes(Mac(slot, "SALE.BMP"), Pattern(100)));
    ASSERT_TRUE(WriteBytes(Mac(slot, "MENU.BMP"), Pattern(100)));
    ASSERT_TRUE(Start());
    auto list = [&](const char *name) {
        Sim p;
        std::string got, error;
        EXPECT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        EXPECT_TRUE(p.ListV1("LP", m, name, &got, &error)) << error;
        Finish(slot);
        return ListEntries(got);
    };
    EXPECT_EQ(list("0:MOD"), (std::vector<std::string>{"0:MENU", "0:SALE"}));
    {
        Sim p;
        std::string got, error;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        ASSERT_TRUE(p.DownloadV1("DP", m, "0:SALE", &got, &error)) << error;
        Finish(slot);
    }
    EXPECT_EQ(list("0:MOD"), std::vector<std::string>{"0:MENU"});
    EXPECT_EQ(list("1:MOD"), (std::vector<std::string>{"1:MENU", "1:SALE"})) << "another drive";
    HANDLE h = CreateFileA(Mac(slot, "SALE.BMP").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME later;
    GetSystemTimeAsFileTime(&later);
    ULARGE_INTEGER t{{later.dwLowDateTime, later.dwHighDateTime}};
    t.QuadPart += 3600ull * 10000000ull;
    later.dwLowDateTime = t.LowPart;
    later.dwHighDateTime = t.HighPart;
    SetFileTime(h, nullptr, nullptr, &later);
    CloseHandle(h);
    EXPECT_EQ(list("0:MOD"), (std::vector<std::string>{"0:MENU", "0:SALE"}));
}

// The transfer log keeps a file under its whole name, as the listing of
// changed files reads it: a name of 40 bytes, two names alike in their first
// 31 bytes, names the settings format would read otherwise (an '=', a '['
// or a blank in front). Each file downloaded is no longer listed as changed,
// also when a later start of the server reads the log from its file; the
// ones not downloaded still are.
TEST_F(Sessions, TransferLogKeysWholeNames)
{
    const int slot = 1;
    const std::string shared(31, 'S');
    const std::vector<std::string> fetched = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.TXT", shared + "1.TXT", "A=B.TXT", "[1].TXT", "PLAIN.TXT", " LEAD.TXT",
    };
    const std::string kept = shared + "2.TXT";
    for (auto &n : fetched) ASSERT_TRUE(WriteBytes(Mac(slot, n), n));
    ASSERT_TRUE(WriteBytes(Mac(slot, kept), kept));
    ASSERT_TRUE(WriteBytes(Mac(slot, "LEAD.TXT"), "x"));  // not " LEAD.TXT"
    ASSERT_TRUE(Start());
    for (auto &n : fetched) {
        Sim p;
        std::string got, error;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        ASSERT_TRUE(p.DownloadV2('0', slot + 1, n, &got, &error)) << n << ": " << error;
        Finish(slot);
    }
    auto changed = [&] {
        Sim p;
        std::string list, payload, error;
        std::vector<std::string> segments;
        EXPECT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        EXPECT_TRUE(p.ListV2('0', slot + 1, "TXT", "0:MOD", &list, &payload, &segments, &error)) << error;
        Finish(slot);
        return ListEntries(list);
    };
    EXPECT_EQ(changed(), (std::vector<std::string>{"LEAD.TXT", kept}));
    // The profile functions keep a file they have read until its time
    // changes: a new time makes them read it again, as a new start would.
    std::string log = store_.file("TQ002.log");
    HANDLE h = CreateFileA(log.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME earlier = {};
    GetFileTime(h, nullptr, nullptr, &earlier);
    ULARGE_INTEGER t{{earlier.dwLowDateTime, earlier.dwHighDateTime}};
    t.QuadPart -= 60ull * 10000000ull;
    earlier.dwLowDateTime = t.LowPart;
    earlier.dwHighDateTime = t.HighPart;
    SetFileTime(h, nullptr, nullptr, &earlier);
    CloseHandle(h);
    EXPECT_EQ(changed(), (std::vector<std::string>{"LEAD.TXT", kept})) << "the log as read from its file";
}

TEST_F(Sessions, ListingRefusals)
{
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 0);
    struct {
        const char *what;
        bool v2;
        std::string request, reply;
    } cases[] = {
        {"V1 list name without a drive digit", false, Sim::V1("LF", m, "ALL"), V1Ex(m)},
        {"V2 list name without a drive digit", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "L", "FMT", "ALL")), V1Ex("001")},
        {"V2 list kind that leaves the folder", true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "L", "\\..", "0:ALL")), V1Ex("001")},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimFrame f = OneRequest(c.v2, c.request);
        EXPECT_EQ(f.raw, c.reply) << DescribeFrame(f);
        EXPECT_FALSE(Failed(0)) << "a name the storage cannot list is no failure of the server";
    }
}

// ---- uploads ----

// Uploads that are stored as they come: binary and log files (in the
// printer's own folder even when COMMON holds the name), pictures of the
// printer types that use BMP, and V2 files. The stored file, the transfer
// log and the final OK (a V1 frame also in a V2 session) are checked.
TEST_F(Sessions, UploadsStoredByteForByte)
{
    const int slot = 6;
    ASSERT_TRUE(WriteBytes(Common("DUMP.tqb"), "shared, not the printer's"));
    ASSERT_TRUE(WriteBytes(Common("SHOT.BMP"), "old picture"));
    ASSERT_TRUE(WriteBytes(Mac(slot, "NOTE.TXT"), "old note"));
    struct {
        const char *what;
        bool v2;
        const char *word, *name;
        std::string content, stored, section, key;
    } cases[] = {
        {"UB into the printer's folder", false, "UB", "1:DUMP", Pattern(1000), Mac(slot, "DUMP.tqb"), "LOCAL_1", "DUMP.tqb"},
        {"UL", false, "UL", "TRACE", Pattern(247), Mac(slot, "TRACE.tql"), "LOCAL_0", "TRACE.tql"},
        {"UP of a type-8 printer over a common picture", false, "UP", "2:SHOT", Pattern(600), Common("SHOT.BMP"), "COMMON_2", "SHOT.BMP"},
        {"U2 replacing a file", true, "U2", "1:NOTE.TXT", Pattern(2500), Mac(slot, "NOTE.TXT"), "LOCAL_1", "NOTE.TXT"},
        {"U2 of an empty file", true, "U2", "EMPTY.BIN", "", Mac(slot, "EMPTY.BIN"), "LOCAL_0", "EMPTY.BIN"},
    };
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string m = Machine('C', slot);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        bool sent = c.v2 ? p.UploadV2('0', slot + 1, c.name, c.content, &final, &error)
                         : p.UploadV1(c.word, m, c.name, c.content, &final, &error);
        ASSERT_TRUE(sent) << error;
        EXPECT_EQ(final.raw, Sim::V1("OK", c.v2 ? "007" : m, ""));
        EXPECT_TRUE(p.WaitClosed());
        Finish(slot);
        EXPECT_FALSE(Failed(slot));
        EXPECT_EQ(Bytes(c.stored), c.content);
        EXPECT_EQ(TransferEntry(slot, c.section.c_str(), c.key.c_str()), TimeText(c.stored));
        ExpectNothingLeft();
    }
    EXPECT_EQ(Bytes(Common("DUMP.tqb")), "shared, not the printer's");
}

// A label format uploaded in V2 is stored with its picture paths cut to
// the file names; one that is not a label format, or whose item bodies do
// not lie in its data area, is refused and the stored file stays.
TEST_F(Sessions, V2FormatUpload)
{
    FmtBytes fmt('4', 0);
    fmt.Item(ITEM_KIND_IMAGE | ITEM_SRC_FIXED, ImageBody("D:\\art\\logo.bmp", 64));
    FmtBytes stripped('3', 0);
    stripped.Item(ITEM_KIND_IMAGE | ITEM_SRC_FIXED, ImageBody("logo.bmp", 64));
    FmtBytes pastData = fmt, farData = fmt;
    pastData.Item(ITEM_KIND_TEXT, std::string(140, 'T'));
    PutU16(pastData.items[1], 6, 141);          // one byte past the data area
    farData.Item(ITEM_KIND_BARCODE, std::string(80, 'B'));
    PutU32(farData.items[1], 8, 0x10000);       // an offset far behind it
    ASSERT_TRUE(WriteBytes(Mac(0, "OLD.FMT"), "old format"));
    ASSERT_TRUE(Start());
    struct {
        const char *name;
        std::string upload, stored, reply;
    } cases[] = {
        {"NEW.FMT", fmt.Bytes(), stripped.Bytes(), Sim::V1("OK", "001", "")},
        {"OLD.FMT", Pattern(300), "old format", Sim::V2Word("EX")},
        {"OLD.FMT", pastData.Bytes(), "old format", Sim::V2Word("EX")},
        {"OLD.FMT", farData.Bytes(), "old format", Sim::V2Word("EX")},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV2('0', 1, c.name, c.upload, &final, &error)) << error;
        EXPECT_EQ(final.raw, c.reply) << DescribeFrame(final);
        Finish(0);
        EXPECT_EQ(Bytes(Mac(0, c.name)), c.stored);
        ExpectNothingLeft();
    }
}

// A format upload is kept behind a prefix naming the printer model; its TQP
// block goes behind the data with its header, and the prefix points at it.
TEST_F(Sessions, FormatUploadKeepsPrefixAndTqpBlock)
{
    static std::string seen;
    SetSessionRequestProcs(nullptr, [](SessionWorkSt *w) {
        if (w->hFile) CloseHandle(w->hFile);
        w->hFile = nullptr;
        ReadBytes(w->szTempFile, &seen);
        FinishSessionRequest(w);
    });
    ASSERT_TRUE(Start());
    const std::string data = Tq5Bare(500), tqp = "12345678";
    for (bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock ? "with a TQP block" : "without");
        seen.clear();
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV1("UF", Machine('1', 0), "0:SALE", data, &final, &error, withBlock ? tqp : ""))
            << error;
        Finish(0);
        EXPECT_EQ(seen, Tq5WithPrefix(data, withBlock ? tqp : "", 0));
    }
}

// The labeller's history (.hdt) is stored when new, and otherwise its
// records join the stored history (or replace them with HstCondition bit 0);
// histories of other columns are refused and the stored one stays.
TEST_F(Sessions, LabellerHistoryUpload)
{
    const int slot = 3;
    auto history = [](std::vector<std::string> rows) {
        DbsBytes d;
        d.Add("CODE", 4).Add("QTY", 4);
        for (auto &r : rows) d.Row(r);
        return d;
    };
    struct {
        const char *what;
        DWORD condition;
        bool existing;
        std::string upload;
        std::vector<std::string> rows;   // records of the stored file afterwards
        bool ok;
    } cases[] = {
        {"a new history is stored", 0, false, history({"A001   1"}).Bytes(), {"A001   1"}, true},
        {"records join the stored ones", 0, true, history({"A003   3"}).Bytes(), {"A001   1", "A002   2", "A003   3"}, true},
        {"records replace the stored ones", HSTCOND_REPLACE, true, history({"A003   3"}).Bytes(), {"A003   3"}, true},
        {"text export wanted", HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE, true, history({"A003   3"}).Bytes(),
         {"A001   1", "A002   2", "A003   3"}, true},
        {"other columns", 0, true, DbsBytes().Add("CODE", 8).Row("A0030003").Bytes(), {"A001   1", "A002   2"}, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        machines_[slot].dwHstCondition = c.condition;
        std::string stored = Mac(slot, "JOB.hdt");
        DeleteFileA(stored.c_str());
        if (c.existing) {
            ASSERT_TRUE(WriteBytes(stored, history({"A001   1", "A002   2"}).Bytes()));
        }
        std::string before = Bytes(stored);
        std::string text = Mac(slot, "JOB.txt");
        DeleteFileA(text.c_str());
        lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
        ASSERT_TRUE(Start());
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV2('0', slot + 1, "JOB.hdt", c.upload, &final, &error)) << error;
        EXPECT_EQ(final.raw, c.ok ? Sim::V1("OK", "004", "") : Sim::V2Word("EX"));
        Finish(slot);
        StopTqServer();
        std::string after = Bytes(stored);
        if (!c.ok) {
            EXPECT_EQ(after, before) << "the stored history is untouched";
        } else {
            ASSERT_GE(after.size(), 2272u + 2 * 656);
            EXPECT_EQ(GetU32(after, 76), c.rows.size());
            std::string records;
            for (auto &r : c.rows) records += r;
            EXPECT_EQ(after.substr(2272 + 2 * 656), records);
        }
        // The text export holds the uploaded records only.
        std::string exported = Bytes(text);
        if (c.ok && (c.condition & HSTCOND_TEXT_EXPORT)) {
            EXPECT_NE(exported.find("A003"), std::string::npos) << exported;
            EXPECT_EQ(exported.find("A001"), std::string::npos) << exported;
        } else {
            EXPECT_FALSE(FileExists(text)) << "no text export was asked for";
        }
        ExpectNothingLeft();
    }
}

// A labeller history's records are added whole or not at all: when the disk
// fills up while they are added, the upload is answered EX and the stored
// history and its text export stay byte for byte as they were. The same
// upload on a disk with room is stored.
TEST_F(Sessions, ALabellerHistoryAppendThatFillsTheDiskIsRefused)
{
    const int slot = 2;
    auto history = [](std::vector<std::string> rows) {
        DbsBytes d;
        d.Add("CODE", 4).Add("QTY", 4);
        for (auto &r : rows) d.Row(r);
        return d.Bytes();
    };
    const std::string stored = Mac(slot, "JOB.hdt"), text = Mac(slot, "JOB.txt");
    const std::string before = history({"A001   1", "A002   2"}), exported = "the earlier export\r\n";
    const std::string upload = history({"A003   3", "A004   4", "A005   5"});
    ASSERT_TRUE(WriteBytes(stored, before));
    ASSERT_TRUE(WriteBytes(text, exported));
    machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE;
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(Start());
    int refused = 0;
    {
        // Writes to an upload's staging file (TQU*.tmp) fill the disk once
        // they pass the stored history's size.
        FillingDisk disk(GetModuleHandleA(nullptr), [](const char *name) { return _strnicmp(name, "TQU", 3) == 0; },
                         (LONGLONG)before.size());
        ASSERT_TRUE(disk.ok());
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV2('0', slot + 1, "JOB.hdt", upload, &final, &error)) << error;
        EXPECT_EQ(final.raw, Sim::V2Word("EX"));
        Finish(slot);
        refused = disk.refused();
    }
    EXPECT_GT(refused, 0) << "the disk never filled up";
    EXPECT_TRUE(Bytes(stored) == before) << "the stored history changed";
    EXPECT_EQ(Bytes(text), exported);
    EXPECT_NE(SessionLog(slot).find("Post-processing (AppendDbsRecords) failed, ec=00000070."), std::string::npos)
        << SessionLog(slot);
    ExpectNothingLeft();

    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
    SimFrame final;
    std::string error;
    ASSERT_TRUE(p.UploadV2('0', slot + 1, "JOB.hdt", upload, &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("OK", "003", ""));
    Finish(slot);
    const std::string after = Bytes(stored);
    EXPECT_EQ(GetU32(after, 76), 5u);
    ASSERT_GE(after.size(), 2272u + 2 * 656);
    EXPECT_EQ(after.substr(2272 + 2 * 656), "A001   1A002   2A003   3A004   4A005   5");
    const std::string now = Bytes(text);
    EXPECT_NE(now.find("A005"), std::string::npos) << now;
    ExpectNothingLeft();
}

// The file system drops dots and blanks at the end of a name, while the
// server decides on the name's text what to do with a file: such names are
// refused, on uploads and downloads alike. The labeller history keeps its
// three records; under its plain name the same upload joins them.
TEST_F(Sessions, NamesEndingInADotOrABlank)
{
    auto history = [](std::vector<std::string> rows) {
        DbsBytes d;
        d.Add("CODE", 4).Add("QTY", 4);
        for (auto &r : rows) d.Row(r);
        return d.Bytes();
    };
    const std::string stored = Mac(0, "HISTB.hdt");
    ASSERT_TRUE(WriteBytes(stored, history({"A001   1", "A002   2", "A003   3"})));
    ASSERT_TRUE(WriteBytes(Mac(0, "SALES.DBS"), history({"A001   1"})));
    const std::string upload = history({"A004   4"});
    ASSERT_TRUE(Start());
    struct {
        const char *letter, *name;
    } cases[] = {
        {"U", "HISTB.hdt."}, {"U", "HISTB.hdt "}, {"U", "1:HISTB.hdt. ."}, {"D", "SALES.DBS."}, {"D", "SALES.DBS "},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.letter) + " \"" + c.name + "\"");
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame final;
        std::string error;
        bool done = c.letter[0] == 'U' ? p.UploadV2('0', 1, c.name, upload, &final, &error)
                                       : p.DownloadV2('0', 1, c.name, &final.data, &error);
        EXPECT_FALSE(done) << "the request was served";
        EXPECT_NE(error.find("request reply V2 sound type 1 word 'EX'"), std::string::npos) << error;
        Finish(0);
        EXPECT_EQ(GetU32(Bytes(stored), 76), 3u);
    }
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    SimFrame final;
    std::string error;
    ASSERT_TRUE(p.UploadV2('0', 1, "HISTB.hdt", upload, &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("OK", "001", ""));
    Finish(0);
    EXPECT_EQ(GetU32(Bytes(stored), 76), 4u);
    ExpectNothingLeft();
}

// What a printer must not do during an upload: names that cannot be stored,
// an OK without data (answered EX, the upload goes on), a PP outside a
// format upload or twice.
TEST_F(Sessions, UploadRefusals)
{
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 0);
    struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> steps;  // frame sent, reply expected
    } cases[] = {
        {"a V1 name longer than 22 bytes", {{Sim::V1("UB", m, "0:ABCDEFGHIJKLMNOPQRSTU"), V1Ex(m)}}},
        {"a name with a folder", {{Sim::V1("UB", m, "0:SUB.X\\NAME"), V1Ex(m)}}},
        {"a device name", {{Sim::V1("UL", m, "CON"), V1Ex(m)}}},
        {"PP during a binary upload", {{Sim::V1("UB", m, "BIN"), Sim::V1("OK", m, "")}, {Sim::V1("PP", m, "x"), V1Ex(m)}}},
        {"PP twice", {{Sim::V1("UF", m, "F"), Sim::V1("OK", m, "")}, {Sim::V1("PP", m, "x"), Sim::V1("OK", m, "")},
                      {Sim::V1("PP", m, "y"), V1Ex(m)}}},
        {"PP without data", {{Sim::V1("UF", m, "F"), Sim::V1("OK", m, "")}, {Sim::V1("PP", m, ""), V1Ex(m)}}},
        {"an OK without data is answered EX and the upload goes on",
         {{Sim::V1("UB", m, "GOON"), Sim::V1("OK", m, "")}, {Sim::V1("OK", m, ""), V1Ex(m)},
          {Sim::V1("OK", m, "abc"), Sim::V1("OK", m, "")}, {Sim::V1("ED", m, ""), Sim::V1("OK", m, "")}}},
        {"V2: an OK without data",
         {{Sim::V1("CP", "001", "02"), Sim::V1("OK", "001", "")},
          {Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "U", "", "V2.BIN")), Sim::V2Word("OK")},
          {Sim::V2Word("OK"), Sim::V2Word("EX")}, {Sim::V2Data(0, "abc"), Sim::V2Word("OK")},
          {Sim::V2Word("ED"), Sim::V1("OK", "001", "")}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        for (auto &s : c.steps) {
            ASSERT_TRUE(p.SendRaw(s.first));
            SimFrame f;
            ASSERT_TRUE(p.ReadAny(&f)) << "no reply";
            EXPECT_EQ(f.raw, s.second) << DescribeFrame(f);
        }
        EXPECT_TRUE(p.WaitClosed());
        Finish(0);
        ExpectNothingLeft();
    }
    EXPECT_EQ(Bytes(Mac(0, "GOON.tqb")), "abc");
    EXPECT_EQ(Bytes(Mac(0, "V2.BIN")), "abc");
    EXPECT_FALSE(FileExists(Mac(0, "BIN.tqb")));
}

// A printer that goes away at any step of any flow: the session ends as a
// failed request, the stored file is as it was, no temporary or staging
// file stays, and no transfer is logged.
TEST_F(Sessions, DisconnectAtEveryStep)
{
    const int slot = 5;
    const std::string m = Machine('C', slot), v2m = "006";
    ASSERT_TRUE(WriteBytes(Mac(slot, "OLD.tqb"), "old binary"));
    ASSERT_TRUE(WriteBytes(Mac(slot, "OLD.BIN"), "old v2 file"));
    ASSERT_TRUE(WriteBytes(Mac(slot, "PIC.BMP"), Pattern(900)));
    ASSERT_TRUE(WriteBytes(Mac(slot, "OLD.hdt"), DbsBytes().Add("CODE", 4).Row("A001").Bytes()));
    const std::string cp = Sim::V1("CP", v2m, "02");
    auto req = [](const char *letter, const char *kind, const char *name) {
        return Sim::V2RequestFrame(Sim::V2Request("02", '0', 6, letter, kind, name));
    };
    struct {
        const char *what;
        std::vector<std::string> frames;
        const char *logKey;
    } flows[] = {
        {"V1 upload", {Sim::V1("UB", m, "OLD"), Sim::V1("OK", m, Pattern(247)), Sim::V1("OK", m, "end")}, "OLD.tqb"},
        {"V2 upload", {cp, req("U", "", "OLD.BIN"), Sim::V2Data(0, Pattern(1016)), Sim::V2Data(1, "end")}, "OLD.BIN"},
        {"V2 history upload", {cp, req("U", "", "OLD.hdt"), Sim::V2Data(0, DbsBytes().Add("CODE", 4).Row("A002").Bytes().substr(0, 1016))}, "OLD.hdt"},
        {"V1 download", {Sim::V1("DP", m, "PIC"), Sim::V1("OK", m, ""), Sim::V1("OK", m, "")}, "PIC.BMP"},
        {"V2 download", {cp, req("D", "", "PIC.BMP")}, "PIC"},
        {"V2 listing", {cp, req("L", "BMP", "0:ALL"), Sim::V2Word("OK")}, nullptr},
    };
    std::string before[] = {Bytes(Mac(slot, "OLD.tqb")), Bytes(Mac(slot, "OLD.BIN")), Bytes(Mac(slot, "OLD.hdt"))};
    ASSERT_TRUE(Start());
    for (auto &flow : flows) {
        for (size_t cut = 0; cut <= flow.frames.size(); cut++) {
            SCOPED_TRACE(std::string(flow.what) + ", gone after frame " + std::to_string(cut));
            {
                Sim p;
                ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
                for (size_t i = 0; i < cut; i++) {
                    ASSERT_TRUE(p.SendRaw(flow.frames[i]));
                    SimFrame f;
                    ASSERT_TRUE(p.ReadAny(&f)) << "frame " << i;
                    ASSERT_EQ(f.word, "OK") << DescribeFrame(f);
                }
            }
            Finish(slot);
            EXPECT_TRUE(Failed(slot));
            EXPECT_EQ(Bytes(Mac(slot, "OLD.tqb")), before[0]);
            EXPECT_EQ(Bytes(Mac(slot, "OLD.BIN")), before[1]);
            EXPECT_EQ(Bytes(Mac(slot, "OLD.hdt")), before[2]);
            if (flow.logKey) {
                EXPECT_EQ(TransferEntry(slot, "LOCAL_0", flow.logKey), "") << "a transfer was logged";
            }
            ExpectNothingLeft();
        }
    }
}

// Stopping the server while a long listing of changed files runs: the
// listing gives up (its log line says so) rather than holding the stop for
// all of it, the session ends on its own and reports its end, and the
// profile functions, inside which the listing spent its time, still serve
// the thread that stopped the server.
TEST_F(Sessions, StopEndsALongListingOnItsOwn)
{
    const int slot = 2;
    // Entries of many other files make every look-up in the log a long one.
    std::string log = "[LOCAL_0]\r\n";
    for (int i = 0; i < 150000; i++) {
        char name[16];
        snprintf(name, sizeof name, "F%06d.BMP", i);
        if (i < 1500) {
            ASSERT_TRUE(WriteBytes(Mac(slot, name), "x"));
        }
        log += "G" + std::string(name + 1) + "=2000/01/01-00:00:00\r\n";
    }
    ASSERT_TRUE(WriteBytes(store_.file("TQ003.log"), log));
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(Start());
    Sim p;
    ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
    ASSERT_TRUE(p.SendRaw(Sim::V1("LP", Machine('C', slot), "0:MOD")));
    DWORD start = GetTickCount();
    while (Slot(slot)->status.byStep != STEP_LIST_NAME && GetTickCount() - start < 30000) Sleep(5);
    ASSERT_EQ(Slot(slot)->status.byStep, STEP_LIST_NAME) << "no listing in progress to stop";

    // The stop returns once the session has ended; how long that takes is
    // not judged here (the entry's time-out guards a hang), the log line
    // below tells whether the listing gave up.
    EXPECT_EQ(StopTqServer(), 1);
    EXPECT_TRUE(shell_.WaitEnded(1, endMs_)) << "the session did not end on its own";
    EXPECT_NE(SessionLog(slot).find("TQSDirA() given up: the server stops"), std::string::npos)
        << "the listing did not give up";
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([done] {
        char value[8];
        GetPrivateProfileStringA("SYSTEM DATA", "Directory", "", value, sizeof value, ZOLGetIniFileName());
        SetEvent(done);
    });
    bool answered = WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
    EXPECT_TRUE(answered) << "the profile functions no longer answer";
    if (answered) {
        reader.join();
        CloseHandle(done);
    } else {
        reader.detach();
    }
}

// ---- other words and sequences ----

// The printer's STAT request sets the slot's status and is answered ED.
TEST_F(Sessions, StatusReport)
{
    ASSERT_TRUE(Start());
    struct {
        std::string status;
        BYTE want;
    } cases[] = {{"1", SLOT_STATUS_ONLINE}, {"0", SLOT_STATUS_OFFLINE}, {"x", SLOT_STATUS_UNKNOWN}, {"", SLOT_STATUS_UNKNOWN}};
    for (auto &c : cases) {
        SCOPED_TRACE("status '" + c.status + "'");
        Slot(8)->byStatus = 99;
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(8).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1("CP", "009", "02")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        ASSERT_TRUE(p.SendRaw(Sim::V2RequestFrame(Sim::V2Request("02", '0', 9, "STAT", "", c.status))));
        ASSERT_TRUE(p.ReadAny(&f));
        EXPECT_EQ(f.raw, Sim::V2Word("ED"));
        EXPECT_TRUE(p.WaitClosed());
        Finish(8);
        EXPECT_EQ(Slot(8)->byStatus, c.want);
        EXPECT_FALSE(Failed(8));
    }
}

// Frames out of turn: a V1 request during a download is answered NG with
// three spaces and the download goes on; a V2 printer that starts a second
// request, or sends a V1 word, is stopped with EX.
TEST_F(Sessions, FramesOutOfTurn)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "SALE.TSF"), Tq5Bare(400)));
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 0);
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1("DF", m, "0:SALE")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        std::string got = f.data;
        ASSERT_TRUE(p.SendRaw(Sim::V1("LF", m, "0:ALL")));
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_EQ(f.raw, Sim::V1("NG", m, "   "));
        for (int i = 0; i < 5; i++) {
            ASSERT_TRUE(p.SendRaw(Sim::V1("OK", m, "")));
            ASSERT_TRUE(p.Read(1, &f));
            if (f.word == "ED") break;
            got += f.data;
        }
        EXPECT_EQ(got, Tq5Bare(400));
        Finish(0);
        EXPECT_FALSE(Failed(0));
    }
    const std::string cp = Sim::V1("CP", "001", "02");
    const std::string d2 = Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "SALE.TSF"));
    struct {
        const char *what;
        std::string frame;
    } cases[] = {
        {"a second request", d2},
        {"a status request", Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "STAT", "", "1"))},
        {"a V1 word in a V2 frame", Sim::V2Word("DF", "0:SALE")},
        {"PP", Sim::V2Word("PP", "x")},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame f;
        ASSERT_TRUE(p.SendRaw(cp));
        ASSERT_TRUE(p.Read(1, &f));
        ASSERT_TRUE(p.SendRaw(d2));
        ASSERT_TRUE(p.Read(2, &f));
        ASSERT_TRUE(p.SendRaw(c.frame));
        ASSERT_TRUE(p.ReadAny(&f));
        EXPECT_EQ(f.raw, V1Ex("001")) << DescribeFrame(f);
        EXPECT_TRUE(p.WaitClosed());
        Finish(0);
        EXPECT_TRUE(Failed(0));
        ExpectNothingLeft();
    }
}

// A printer does not hold its session with frames that are refused: the
// fifth V1 frame out of sequence in a row, or the fifth OK without data in a
// row during an upload, is answered EX and the session ends; a frame served
// between them starts the count anew.
TEST_F(Sessions, RefusedFramesInARowEndTheSession)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "SALE.TSF"), Tq5Bare(3000)));
    ASSERT_TRUE(WriteBytes(Mac(0, "KEEP.tqb"), "old binary"));
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 0);
    const std::string ng = Sim::V1("NG", m, "   "), ex = V1Ex(m), ok = Sim::V1("OK", m, "");
    const std::string lf = Sim::V1("LF", m, "0:ALL");
    auto times = [](int n, const std::string &frame, const std::string &reply) {
        return std::vector<std::pair<std::string, std::string>>(n, {frame, reply});
    };
    auto join = [](std::initializer_list<std::vector<std::pair<std::string, std::string>>> parts) {
        std::vector<std::pair<std::string, std::string>> all;
        for (auto &p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::string segment = "";  // a download segment: any OK frame with data
    struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> steps;  // frame sent, reply expected
        bool ends;
    } cases[] = {
        {"requests during a download", join({{{Sim::V1("DF", m, "0:SALE"), segment}}, times(4, lf, ng), {{lf, ex}}}), true},
        {"OK before any request", join({times(4, ok, ng), {{ok, ex}}}), true},
        {"a served frame between", join({{{Sim::V1("DF", m, "0:SALE"), segment}}, times(4, lf, ng), {{ok, segment}},
                                         times(4, lf, ng), {{ok, segment}}}), false},
        {"empty OKs during an upload", join({{{Sim::V1("UB", m, "KEEP"), ok}}, times(4, ok, ex), {{ok, ex}}}), true},
        {"data between empty OKs", join({{{Sim::V1("UB", m, "KEEP"), ok}}, times(4, ok, ex),
                                         {{Sim::V1("OK", m, "abc"), ok}}, times(4, ok, ex)}), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        for (size_t i = 0; i < c.steps.size(); i++) {
            ASSERT_TRUE(p.SendRaw(c.steps[i].first));
            SimFrame f;
            ASSERT_TRUE(p.ReadAny(&f)) << "no reply to frame " << i;
            if (c.steps[i].second.empty()) {
                EXPECT_EQ(f.word, "OK") << "frame " << i << ": " << DescribeFrame(f);
                EXPECT_FALSE(f.data.empty()) << "frame " << i;
            } else {
                EXPECT_EQ(f.raw, c.steps[i].second) << "frame " << i << ": " << DescribeFrame(f);
            }
        }
        EXPECT_EQ(p.WaitClosed(c.ends ? 5000 : 1000), c.ends);
        p.Close();
        Finish(0);
        EXPECT_TRUE(Failed(0));
        EXPECT_EQ(Bytes(Mac(0, "KEEP.tqb")), "old binary");
        ExpectNothingLeft();
    }
}

// An upload may bring up to [SYSTEM DATA] MAX_UPLOAD_SIZE bytes; past that
// it is answered EX, nothing is stored and its temporary file is gone.
TEST_F(Sessions, UploadSizeIsBounded)
{
    PutSetting("SYSTEM DATA", "MAX_UPLOAD_SIZE", "1000");
    ASSERT_TRUE(WriteBytes(Mac(0, "BIG.tqb"), "old binary"));
    ASSERT_TRUE(WriteBytes(Mac(0, "BIG.BIN"), "old file"));
    ASSERT_TRUE(Start());
    struct {
        const char *what;
        bool v2;
        const char *name, *stored;
        size_t size;
        bool ok;
    } cases[] = {
        {"V1 at the bound", false, "BIG", "BIG.tqb", 1000, true},
        {"V1 one byte past it", false, "BIG", "BIG.tqb", 1001, false},
        {"V2 past it in its second segment", true, "BIG.BIN", "BIG.BIN", 1500, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = Bytes(Mac(0, c.stored)), content = Pattern(c.size);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        SimFrame final;
        std::string error;
        bool done = c.v2 ? p.UploadV2('0', 1, c.name, content, &final, &error)
                         : p.UploadV1("UB", Machine('C', 0), c.name, content, &final, &error);
        EXPECT_EQ(done, c.ok) << error;
        if (!c.ok) {
            EXPECT_NE(error.find("word 'EX'"), std::string::npos) << error;
        }
        EXPECT_TRUE(p.WaitClosed());
        Finish(0);
        EXPECT_EQ(Failed(0), !c.ok);
        EXPECT_EQ(Bytes(Mac(0, c.stored)), c.ok ? content : before);
        ExpectNothingLeft();
    }
}

// A drop-folder import and an upload of the same database at once: the
// upload is stored while the import works on its copy of the target, and the
// import, finding another file in the target's place, is done again on it.
// Both changes are kept: the printer's records, then the text's.
TEST_F(Sessions, DropImportAndUploadOfOneDatabase)
{
    PutSetting("System Data", "TextForm", "0100,0000");
    auto database = [](std::vector<std::string> rows) {
        DbsBytes d;
        d.Add("CODE", 8).Add("NAME", 8);
        for (auto &r : rows) d.Row(r);
        return d.Bytes();
    };
    const std::string target = Mac(0, "SALES.DBS");
    ASSERT_TRUE(WriteBytes(target, database({"OLD00001OLDNAME "})));
    // The text comes through a pipe, so that the import can be held up half
    // way, when it has read its target. It holds more lines than the 18000
    // records an import takes, so that the import ends without waiting for
    // the end of the pipe.
    std::string text;
    for (int i = 0; i <= 18000; i++) {
        char line[32];
        snprintf(line, sizeof line, "T%07d,TEXT\n", i);
        text += line;
    }
    const std::string pipe = "\\\\.\\pipe\\tqs-import-" + std::to_string(GetCurrentProcessId());
    HANDLE halfway = CreateEventA(nullptr, TRUE, FALSE, nullptr), goOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    auto open = [&] {
        return CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                PIPE_UNLIMITED_INSTANCES, 0x10000, 0, 0, nullptr);
    };
    auto write = [](HANDLE h, const std::string &bytes) {
        DWORD put = 0;
        return WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr) && put == bytes.size();
    };
    // Each reading of the text gets the whole text; the first is held up
    // half way. The next instance of the pipe listens before the current one
    // is served, so that a second reading always finds one.
    std::thread feeder([&] {
        HANDLE h = open();
        while (h != INVALID_HANDLE_VALUE) {
            bool connected = ConnectNamedPipe(h, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
            if (stop || !connected) {
                CloseHandle(h);
                return;
            }
            HANDLE next = open();
            size_t half = reads++ == 0 ? text.size() / 2 : text.size();
            if (write(h, text.substr(0, half)) && half < text.size()) {
                SetEvent(halfway);
                WaitForSingleObject(goOn, 60000);
                write(h, text.substr(half));
            }
            FlushFileBuffers(h);
            DisconnectNamedPipe(h);
            CloseHandle(h);
            h = next;
        }
    });
    ASSERT_TRUE(Start());
    std::atomic<int> imported{-1};
    std::thread import([&] { imported = ImportTextToDatabase(target.c_str(), pipe.c_str()); });
    EXPECT_EQ(WaitForSingleObject(halfway, 30000), WAIT_OBJECT_0) << "the import never read its text";

    Sim p;
    EXPECT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    SimFrame final;
    std::string error;
    EXPECT_TRUE(p.UploadV2('0', 1, "SALES.DBS", database({"UP000001UPLOAD1 ", "UP000002UPLOAD2 "}), &final, &error))
        << error;
    EXPECT_EQ(final.raw, Sim::V1("OK", "001", ""));
    Finish(0);
    SetEvent(goOn);
    import.join();
    stop = true;
    HANDLE last = CreateFileA(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    feeder.join();
    if (last != INVALID_HANDLE_VALUE) CloseHandle(last);
    CloseHandle(halfway);
    CloseHandle(goOn);

    EXPECT_EQ(imported, 1);
    std::string after = Bytes(target);
    const size_t records = 2272 + 2 * 656;
    ASSERT_GE(after.size(), records + 2 * 16);
    EXPECT_EQ(GetU32(after, 76), 18000u);
    EXPECT_EQ(after.substr(records, 32), "UP000001UPLOAD1 UP000002UPLOAD2 ") << "the printer's records";
    EXPECT_EQ(after.substr(records + 32, 8), "T0000000") << "then the text's";
}

// Another writer of a stored file: a thread that takes the file's turn and
// holds it until it is let go, or for a minute, long past any wait that
// does not wait for it.
struct TurnHolder {
    explicit TurnHolder(const std::string &path)
    {
        thread = std::thread([this, path] {
            HANDLE turn = LockStoredFile(path.c_str());
            holding = turn != nullptr;
            SetEvent(taken);
            WaitForSingleObject(release, 60000);
            holding = false;
            UnlockStoredFile(turn);
        });
        EXPECT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
        EXPECT_TRUE(holding) << "no turn to hold";
    }
    ~TurnHolder()
    {
        SetEvent(release);
        thread.join();
        CloseHandle(taken);
        CloseHandle(release);
    }
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr), release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> holding{false};
    std::thread thread;
};

// How long a session waits for a stored file's turn, for the scope of a
// test.
struct TurnWaitFor {
    explicit TurnWaitFor(DWORD ms) : saved(g_StoredFileTurnWaitMs) { g_StoredFileTurnWaitMs = ms; }
    ~TurnWaitFor() { g_StoredFileTurnWaitMs = saved; }
    DWORD saved;
};

// A session that has the whole of an upload waits for the stored file's turn
// while another writer (a drop-folder import) holds it. Stopping the server
// does not wait for that turn: the session gives the upload up, the stored
// file stays as it was, and the stop is over while the turn is still held.
// The session would wait for the turn without end here, so that only the
// stop can end its wait.
TEST_F(Sessions, StopDoesNotWaitForAStoredFilesTurn)
{
    const std::string target = Mac(0, "HELD.BIN");
    ASSERT_TRUE(WriteBytes(target, "old file"));
    TurnWaitFor endless(INFINITE);
    auto held = std::make_unique<TurnHolder>(target);
    EXPECT_TRUE(Start());

    SimFrame final;
    std::string error;
    std::thread printer([&] {
        Sim p;
        if (p.Connect(SlotAddress(0).c_str(), port_)) p.UploadV2('0', 1, "HELD.BIN", "new file", &final, &error);
    });
    // The receive loop is done once the upload is whole; the session then
    // stores it, and waits for the turn.
    DWORD start = GetTickCount();
    while (Slot(0)->status.byStep != STEP_COMPLETE && GetTickCount() - start < 20000) Sleep(5);
    EXPECT_EQ(Slot(0)->status.byStep, STEP_COMPLETE) << "the upload never came whole";
    Sleep(200);

    EXPECT_EQ(StopTqServer(), 1);
    EXPECT_TRUE(held->holding) << "the stop waited until the turn was given back";
    held.reset();
    printer.join();
    EXPECT_EQ(final.word, "EX") << "the last reply: " << error;
    EXPECT_EQ(Bytes(target), "old file");
    ExpectNothingLeft();
}

// A printer never waits long for a stored file's turn: a drop-folder import
// holding it may be showing the operator a message. Past the wait the
// upload is answered EX and not stored, and the server goes on serving.
TEST_F(Sessions, AnUploadWaitsForAStoredFilesTurnOnlySoLong)
{
    const std::string target = Mac(0, "HELD.BIN");
    ASSERT_TRUE(WriteBytes(target, "old file"));
    TurnWaitFor shortWait(1000);
    auto held = std::make_unique<TurnHolder>(target);
    EXPECT_TRUE(Start());
    SimFrame final;
    std::string error;
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        p.UploadV2('0', 1, "HELD.BIN", "new file", &final, &error);
    }
    EXPECT_TRUE(held->holding) << "the upload was answered only once the turn was given back";
    EXPECT_EQ(final.word, "EX") << "the last reply: " << error;
    EXPECT_EQ(Bytes(target), "old file");
    Finish(0);
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        std::string got;
        EXPECT_TRUE(p.DownloadV2('0', 1, "HELD.BIN", &got)) << "the server stopped serving";
        EXPECT_EQ(got, "old file");
        Finish(0);
    }
    held.reset();
    ExpectNothingLeft();
}

// A stored file named by its short (8.3) name takes the turn of its long
// name: an upload to SALESD~1.DBS and the drop import of SALESDATA.DBS wait
// for each other.
TEST_F(Sessions, AShortNameTakesTheTurnOfTheLongName)
{
    const std::string longPath = Mac(0, "SALESDATA.DBS");
    ASSERT_TRUE(WriteBytes(longPath, "stored"));
    char shortPath[MAX_PATH];
    DWORD n = GetShortPathNameA(longPath.c_str(), shortPath, sizeof shortPath);
    ASSERT_TRUE(n > 0 && n < sizeof shortPath);
    const char *shortName = strrchr(shortPath, '\\') + 1;
    ASSERT_STRNE(shortName, "SALESDATA.DBS") << "the system gives the file no short name";
    ASSERT_TRUE(FileExists(shortPath)) << shortPath;
    TurnHolder held(longPath);
    BOOL gaveUp = FALSE;
    HANDLE turn = LockStoredFile(shortPath, nullptr, &gaveUp, 500);
    EXPECT_EQ(turn, nullptr) << shortName << " took a turn of its own";
    EXPECT_TRUE(gaveUp);
    UnlockStoredFile(turn);
}

// MoveFileExA as the drop import calls it to put its new file in the
// target's place, held there until the test lets it go.
static ImportPatch *g_importMoves;
static HANDLE g_importInside, g_importGoOn;

static BOOL WINAPI MoveHeldForImports(LPCSTR from, LPCSTR to, DWORD flags)
{
    const char *name = from ? strrchr(from, '\\') : nullptr;
    if (name && _strnicmp(name + 1, "tqi", 3) == 0) {
        SetEvent(g_importInside);
        WaitForSingleObject(g_importGoOn, 180000);
    }
    return g_importMoves->original<decltype(&MoveFileExA)>()(from, to, flags);
}

// CreateMutexA, watched for the turn of a stored file: the named mutex the
// import's thread makes before it replaces the target, and another thread
// that asks for a mutex of that name afterwards.
static ImportPatch *g_turnPatch;
static std::mutex g_turnLock;
static DWORD g_importThread;
static std::string g_importTurn;
static HANDLE g_turnAsked;

static HANDLE WINAPI TurnWatched(LPSECURITY_ATTRIBUTES sa, BOOL owner, LPCSTR name)
{
    if (name) {
        std::lock_guard<std::mutex> lock(g_turnLock);
        if (GetCurrentThreadId() == g_importThread) g_importTurn = name;
        else if (!g_importTurn.empty() && g_importTurn == name) SetEvent(g_turnAsked);
    }
    return g_turnPatch->original<decltype(&CreateMutexA)>()(sa, owner, name);
}

// A drop import's first try holds the target's turn from its last look at
// the target until it has replaced it: an upload of the target that comes
// whole meanwhile waits, and is stored after the import, so that the
// printer's file is not lost under the import's. The import is held until
// the session asks for the turn, or, in a build that stores without it,
// until the printer has its answer.
TEST_F(Sessions, AnUploadWaitsWhileADropImportReplacesItsTarget)
{
    PutSetting("System Data", "TextForm", "0100,0000");
    DbsBytes d;
    d.Add("CODE", 8).Add("NAME", 8).Row("OLD00001OLDNAME ");
    const std::string target = Mac(0, "SALES.DBS"), before = d.Bytes(), upload = "the printer's file";
    ASSERT_TRUE(WriteBytes(target, before));
    ASSERT_TRUE(WriteBytes(Mac(0, "SALES.TXT"), "T1,TEXT\n"));
    ASSERT_TRUE(Start());
    g_importInside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_importGoOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_turnAsked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_importThread = 0;
    g_importTurn.clear();
    std::atomic<int> imported{-1};
    SimFrame final;
    std::string error;
    {
        ImportPatch move(GetModuleHandleA(nullptr), "kernel32.dll", "MoveFileExA", (void *)MoveHeldForImports);
        ImportPatch turn(GetModuleHandleA(nullptr), "kernel32.dll", "CreateMutexA", (void *)TurnWatched);
        ASSERT_TRUE(move.ok());
        ASSERT_TRUE(turn.ok());
        g_importMoves = &move;
        g_turnPatch = &turn;
        std::thread import([&] {
            {
                std::lock_guard<std::mutex> lock(g_turnLock);
                g_importThread = GetCurrentThreadId();
            }
            imported = ImportTextToDatabase(target.c_str(), Mac(0, "SALES.TXT").c_str());
        });
        EXPECT_EQ(WaitForSingleObject(g_importInside, 30000), WAIT_OBJECT_0) << "the import never replaced";
        {
            std::lock_guard<std::mutex> lock(g_turnLock);
            EXPECT_FALSE(g_importTurn.empty()) << "the import took no turn";
        }
        std::thread printer([&] {
            Sim p;
            if (p.Connect(SlotAddress(0).c_str(), port_)) p.UploadV2('0', 1, "SALES.DBS", upload, &final, &error);
            SetEvent(answered);
        });
        HANDLE either[2] = {g_turnAsked, answered};
        DWORD r = WaitForMultipleObjects(2, either, FALSE, 120000);
        EXPECT_EQ(r, WAIT_OBJECT_0) << (r == WAIT_OBJECT_0 + 1 ? "the upload was stored while the import replaced the file"
                                                                : "the upload never came to the file's turn");
        EXPECT_EQ(WaitForSingleObject(answered, 0), WAIT_TIMEOUT) << "the printer was answered during the import";
        EXPECT_TRUE(Bytes(target) == before);
        SetEvent(g_importGoOn);
        import.join();
        printer.join();
        g_importMoves = nullptr;
        g_turnPatch = nullptr;
    }
    for (HANDLE h : {g_importInside, g_importGoOn, g_turnAsked, answered}) CloseHandle(h);
    Finish(0);
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(final.word, "OK") << error;
    EXPECT_EQ(Bytes(target), upload);
    ExpectNothingLeft();
}

// What reached the disk before it was moved over a stored file: the files
// FlushFileBuffers was called on, by volume and index, and for each move
// over a file, where to and whether its source was flushed.
typedef std::tuple<DWORD, DWORD, DWORD> FileKey;
static std::mutex g_diskLock;
static std::set<FileKey> g_flushed;
static std::vector<std::pair<std::string, bool>> g_replaced;
static ImportPatch *g_flushPatch, *g_movePatch;

static bool KeyOf(HANDLE h, FileKey *key)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    *key = FileKey(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    return true;
}

static BOOL WINAPI FlushWatched(HANDLE h)
{
    FileKey key;
    if (KeyOf(h, &key)) {
        std::lock_guard<std::mutex> lock(g_diskLock);
        g_flushed.insert(key);
    }
    return g_flushPatch->original<decltype(&FlushFileBuffers)>()(h);
}

static BOOL WINAPI MoveWatched(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (from && to && GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES) {
        HANDLE h = CreateFileA(from, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        FileKey key;
        bool known = h != INVALID_HANDLE_VALUE && KeyOf(h, &key);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        std::lock_guard<std::mutex> lock(g_diskLock);
        g_replaced.emplace_back(strrchr(to, '\\') ? strrchr(to, '\\') + 1 : to, known && g_flushed.count(key));
    }
    return g_movePatch->original<decltype(&MoveFileExA)>()(from, to, flags);
}

// A stored file is replaced only by a file whose data was written to the
// disk: after a power cut it is the old file or the new one, whole. Both
// an upload and a drop import flush their new file before they move it
// over the stored one.
TEST_F(Sessions, StoredFilesAreReplacedByFlushedFiles)
{
    PutSetting("System Data", "TextForm", "0100,0000");
    DbsBytes d;
    d.Add("CODE", 8).Add("NAME", 8).Row("OLD00001OLDNAME ");
    ASSERT_TRUE(WriteBytes(Mac(0, "SALES.DBS"), d.Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(0, "SALES.TXT"), "T1,TEXT\n"));
    ASSERT_TRUE(WriteBytes(Mac(0, "KEEP.BIN"), "old file"));
    ASSERT_TRUE(Start());
    g_flushed.clear();
    g_replaced.clear();
    {
        ImportPatch flush(GetModuleHandleA(nullptr), "kernel32.dll", "FlushFileBuffers", (void *)FlushWatched);
        ImportPatch move(GetModuleHandleA(nullptr), "kernel32.dll", "MoveFileExA", (void *)MoveWatched);
        ASSERT_TRUE(flush.ok() && move.ok());
        g_flushPatch = &flush;
        g_movePatch = &move;
        {
            Sim p;
            SimFrame final;
            std::string error;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            EXPECT_TRUE(p.UploadV2('0', 1, "KEEP.BIN", "new file", &final, &error)) << error;
            EXPECT_EQ(final.word, "OK");
            Finish(0);
        }
        EXPECT_EQ(ImportTextToDatabase(Mac(0, "SALES.DBS").c_str(), Mac(0, "SALES.TXT").c_str()), 1);
        g_flushPatch = g_movePatch = nullptr;
    }
    EXPECT_EQ(Bytes(Mac(0, "KEEP.BIN")), "new file");
    std::set<std::string> seen;
    for (auto &r : g_replaced) {
        seen.insert(r.first);
        EXPECT_TRUE(r.second) << r.first << " was replaced by a file not flushed";
    }
    EXPECT_TRUE(seen.count("KEEP.BIN")) << "the upload's move was not seen";
    EXPECT_TRUE(seen.count("SALES.DBS")) << "the import's move was not seen";
}

// Staging files that a server which ended without its clean-up left in the
// storage folders are gone once the server starts, and so is one of the
// record of text exports left in the storage folder itself. Files of other
// names stay, and so does a staging file younger than the server, which
// may be in use.
TEST_F(Sessions, LeftStagingFilesGoWhenTheServerStarts)
{
    const std::vector<std::string> left = {Common("TQU1A2B.tmp"), Mac(0, "tqi3f.tmp"), Mac(3, "TQMFFFF.tmp"),
                                           Mac(14, "tqh12.tmp"), storeDir_ + "TQX9.tmp"};
    const std::vector<std::string> kept = {Mac(0, "TQUNOTE.tmp"), Mac(0, "TQU1A2B.TXT"), Mac(0, "ABC12.tmp"),
                                           Mac(0, "TQU123456.tmp"), storeDir_ + "NOTE.tmp"};
    FILETIME dayAgo;
    GetSystemTimeAsFileTime(&dayAgo);
    ULARGE_INTEGER t;
    t.LowPart = dayAgo.dwLowDateTime;
    t.HighPart = dayAgo.dwHighDateTime;
    t.QuadPart -= 86400ull * 10000000;
    dayAgo.dwLowDateTime = t.LowPart;
    dayAgo.dwHighDateTime = t.HighPart;
    for (const std::vector<std::string> *list : {&left, &kept})
        for (const std::string &f : *list) {
            ASSERT_TRUE(WriteBytes(f, "staged"));
            HANDLE h = CreateFileA(f.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            SetFileTime(h, nullptr, nullptr, &dayAgo);
            CloseHandle(h);
        }
    const std::string young = Mac(1, "TQU77.tmp");
    ASSERT_TRUE(WriteBytes(young, "in use"));
    ASSERT_TRUE(Start());
    for (const std::string &f : left) EXPECT_FALSE(FileExists(f)) << f;
    for (const std::string &f : kept) EXPECT_TRUE(FileExists(f)) << f;
    EXPECT_TRUE(FileExists(young));
}

// The label format conversions run one at a time: a DF download waits for
// the converter lock before it classifies the format, and so does the
// conversion of an uploaded format.
TEST_F(Sessions, FormatConversionsWaitForTheConverterLock)
{
    ASSERT_TRUE(WriteBytes(Mac(0, "SALE.TSF"), Tq5Bare(100)));
    ASSERT_TRUE(Start());
    const std::string m = Machine('C', 0);
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        EnterConverterLock();
        ASSERT_TRUE(p.SendRaw(Sim::V1("DF", m, "0:SALE")));
        SimFrame f;
        bool early = p.Read(1, &f, 1000);
        LeaveConverterLock();
        EXPECT_FALSE(early) << "the download did not wait for the lock";
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_EQ(f.data, Tq5Bare(100));
        ASSERT_TRUE(p.SendRaw(Sim::V1("OK", m, "")));
        Finish(0);
    }
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        ASSERT_TRUE(p.SendRaw(Sim::V1("UF", m, "0:NEW")));
        SimFrame f;
        ASSERT_TRUE(p.Read(1, &f));
        ASSERT_TRUE(p.SendRaw(Sim::V1("OK", m, Tq5Bare(100))));
        ASSERT_TRUE(p.Read(1, &f));
        EnterConverterLock();
        ASSERT_TRUE(p.SendRaw(Sim::V1("ED", m, "")));
        bool early = p.Read(1, &f, 1000);
        LeaveConverterLock();
        EXPECT_FALSE(early) << "the upload's conversion did not wait for the lock";
        ASSERT_TRUE(p.Read(1, &f));
        EXPECT_EQ(f.raw, V1Ex(m));
        Finish(0);
        ExpectNothingLeft();
    }
    {
        // Other conversions do not take the lock.
        ASSERT_TRUE(WriteBytes(Mac(0, "PIC.BMP"), "pic"));
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        EnterConverterLock();
        std::string got, error;
        bool ok = p.DownloadV1("DP", m, "0:PIC", &got, &error);
        LeaveConverterLock();
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(got, "pic");
        Finish(0);
    }
}

// ---- messages on session threads ----

// A C++ exception on a session's way ends that session alone: the printer
// gets EX, the session's log names what stopped it, an upload is not stored
// and leaves nothing behind, and the server goes on serving the next
// printer.
TEST_F(Sessions, AnExceptionEndsOnlyItsSession)
{
    PutSetting("System Data", "Log", "1");
    ASSERT_TRUE(WriteBytes(Mac(0, "KEEP.BIN"), "stored"));
    ASSERT_TRUE(PutNextPrintersFile());
    const std::string m = Machine('C', 0);

    // Thrown while slot 0's request is served.
    SetSessionRequestProcs(
        [](SessionWorkSt *w) -> int {
            if (w->pSession->wSlot == 0) throw std::bad_alloc();
            return ServeSessionRequest(w);
        },
        nullptr);
    ASSERT_TRUE(Start());
    SimFrame f = OneRequest(false, Sim::V1("DP", m, "0:KEEP"));
    EXPECT_EQ(f.raw, V1Ex(m)) << DescribeFrame(f);
    EXPECT_TRUE(Failed(0));
    EXPECT_NE(SessionLog(0).find("<ER>Request stopped: std::bad_alloc"), std::string::npos) << SessionLog(0);
    NextPrinterServed();
    StopTqServer();

    // Thrown where an upload that reached its end is stored.
    SetSessionRequestProcs(nullptr, [](SessionWorkSt *w) {
        if (w->pSession->wSlot == 0) throw std::runtime_error("no room");
        FinishSessionRequest(w);
    });
    ASSERT_TRUE(Start());
    {
        Sim p;
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        ASSERT_TRUE(p.UploadV2('0', 1, "KEEP.BIN", Pattern(3000), &final, &error)) << error;
        EXPECT_EQ(final.raw, Sim::V2Word("EX")) << DescribeFrame(final);
        p.WaitClosed();
        Finish(0);
    }
    EXPECT_TRUE(Failed(0));
    EXPECT_NE(SessionLog(0).find("<ER>Post-processing stopped: no room"), std::string::npos) << SessionLog(0);
    EXPECT_EQ(Bytes(Mac(0, "KEEP.BIN")), "stored");
    NextPrinterServed();
    ExpectNothingLeft();
}

// A message raised on a session thread asks nobody: it goes into the
// session's log with its number and text and into the main window's queue,
// and the printer gets its answer at once, as for any failure.
TEST_F(Sessions, MessagesOfASessionAskNobody)
{
    PutSetting("System Data", "Log", "1");
    SessionNoticeSt n;
    while (TakeSessionNotice(&n)) {
    }
    auto text = [](UINT id) {
        char buf[400];
        LoadStringFnI(id, buf, sizeof buf);
        return std::string(buf);
    };
    const int slot = 2;
    const std::string m = Machine('1', slot);

    // An upload's conversion that raises a message and fails.
    SetSessionRequestProcs(ServeSessionRequest, [](SessionWorkSt *w) {
        ErrorMessageFnV(GetFocus(), ZS_MSG_DBS_SHORT_WRITE, "C:\\SALE.DBS");
        FinishSessionRequest(w);
    });
    ASSERT_TRUE(Start());
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV1("UD", m, "0:SALE", Pattern(300), &final, &error)) << error;
        EXPECT_EQ(final.raw, V1Ex(m)) << "the printer's EX, with nobody at the screen";
        Finish(slot);
    }
    std::string log = SessionLog(slot);
    EXPECT_NE(log.find("<MS>Message 20074: " + text(ZS_MSG_DBS_SHORT_WRITE) + "  C:\\SALE.DBS"), std::string::npos)
        << log;
    ASSERT_TRUE(TakeSessionNotice(&n));
    EXPECT_EQ(n.nSlot, slot);
    EXPECT_EQ(n.uId, (UINT)ZS_MSG_DBS_SHORT_WRITE);
    EXPECT_EQ(std::string(n.szText), text(ZS_MSG_DBS_SHORT_WRITE) + "\n\nC:\\SALE.DBS");
    EXPECT_FALSE(TakeSessionNotice(&n));
    PumpMessages(5000, [&] { return shell_.notices() >= 1; });
    EXPECT_EQ(shell_.notices(), 1) << "the main window is told";
    StopTqServer();
    SetSessionRequestProcs(nullptr, nullptr);

    // The text export of an uploaded history into a folder that is not
    // there: the upload is stored and answered, the export's message is
    // logged.
    DbsBytes history;
    history.Add("CODE", 4).Add("QTY", 4).Row("A001   1");
    machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE;
    lstrcpynA(machines_[slot].szHstDir, (storeDir_ + "NO\\SUCH\\").c_str(), MAX_PATH);
    ClearSessionLog(slot);
    ASSERT_TRUE(Start());
    {
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        ASSERT_TRUE(p.UploadV2('0', slot + 1, "JOB.hdt", history.Bytes(), &final, &error)) << error;
        EXPECT_EQ(final.raw, Sim::V1("OK", "003", ""));
        Finish(slot);
    }
    EXPECT_EQ(Bytes(Mac(slot, "JOB.hdt")), history.Bytes());
    log = SessionLog(slot);
    EXPECT_NE(log.find("<MS>Message 20082: "), std::string::npos) << log;
    ASSERT_TRUE(TakeSessionNotice(&n));
    EXPECT_EQ(n.uId, 20082u);
    ExpectNothingLeft();
}

// ---- fifteen printers at once ----

// Every printer at once, round after round: uploads, downloads and listings
// of files with Shift-JIS names and contents (trail bytes that read as '\'
// included), each printer reconnecting as soon as its slot is free. Every
// reply and every stored file is the printer's own.
TEST_F(Sessions, FifteenPrintersWithShiftJisText)
{
    const std::string text = "\x82\x50\x82\x54\x91\xe4\x82\xcc\x88\xf3\x8d\xfc\x8b\x40\x82\xa9\x82\xe7"
                             "\x81\x46\x83\x5c\x95\x5c\x94\x5c";  // "１５台の印刷機から：ソ表能"
    const std::string sales = "\x94\x84\x8f\xe3\x95\x5c";           // "売上表"
    const std::string photo = "\x8e\xca\x90\x5e";                   // "写真"
    const int rounds = 3;
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++)
        ASSERT_TRUE(WriteBytes(Mac(slot, photo + ".BMP"), text + std::to_string(slot) + Pattern(700, slot)));
    ASSERT_TRUE(Start());

    std::vector<std::string> errors(SERVER_SLOT_MAX);
    std::vector<std::thread> printers;
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) {
        printers.emplace_back([&, slot] {
            std::string &err = errors[slot];
            auto check = [&](bool ok, const std::string &what) {
                if (!ok && err.empty()) err = what;
                return ok;
            };
            // Each session ends with the server's hang-up; the next one
            // waits until the slot is free again.
            auto connected = [&](Sim &p) {
                return check(WaitSlotFree(slot, 20000), "slot not freed") &&
                       check(p.Connect(SlotAddress(slot).c_str(), port_), "connect");
            };
            const std::string name = sales + std::to_string(slot) + ".TXT";
            const std::string machine = Machine('2', slot);
            for (int round = 0; round < rounds && err.empty(); round++) {
                const std::string content = text + Pattern(1500 + 100 * slot + round, slot + round) + text;
                std::string error;
                {
                    Sim p;
                    SimFrame final;
                    if (!connected(p)) break;
                    check(p.UploadV2('0', slot + 1, "1:" + name, content, &final, &error), "U2: " + error);
                    check(final.raw == Sim::V1("OK", Machine('0', slot), ""),
                          "U2 reply " + DescribeFrame(final));
                    check(p.WaitClosed(), "U2 not closed");
                }
                {
                    Sim p;
                    std::string got;
                    if (!connected(p)) break;
                    check(p.DownloadV2('0', slot + 1, "1:" + name, &got, &error), "D2: " + error);
                    check(got == content, "D2 content");
                }
                {
                    Sim p;
                    std::string list, payload;
                    std::vector<std::string> segments;
                    if (!connected(p)) break;
                    check(p.ListV2('0', slot + 1, "TXT", "1:ALL", &list, &payload, &segments, &error),
                          "L2: " + error);
                    check(ListEntries(list) == std::vector<std::string>{name}, "L2 entries: " + list);
                }
                {
                    Sim p;
                    std::string got;
                    if (!connected(p)) break;
                    check(p.DownloadV1("DP", machine, "1:" + photo, &got, &error), "DP: " + error);
                    check(got == text + std::to_string(slot) + Pattern(700, slot), "DP content");
                }
                {
                    Sim p;
                    std::string list;
                    if (!connected(p)) break;
                    check(p.ListV1("LP", machine, "1:ALL", &list, &error), "LP: " + error);
                    check(ListEntries(list) == std::vector<std::string>{"1:" + photo}, "LP entries: " + list);
                }
                check(Bytes(Mac(slot, name)) == content, "stored file");
            }
        });
    }
    for (auto &t : printers) t.join();
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) EXPECT_EQ(errors[slot], "") << "printer " << slot + 1;
    for (int slot = 0; slot < SERVER_SLOT_MAX; slot++) EXPECT_TRUE(WaitSlotFree(slot)) << slot;
    EXPECT_TRUE(shell_.WaitEnded(SERVER_SLOT_MAX * rounds * 5, 10000)) << "every session ran to its end";
    EXPECT_EQ(shell_.ended(), SERVER_SLOT_MAX * rounds * 5);
    ExpectNothingLeft();
}
