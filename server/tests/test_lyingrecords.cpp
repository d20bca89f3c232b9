// Record files whose headers lie, met on every way the server reads one: the
// downloads that convert a stored database, schedule or preset, the append
// of a labeller history, the history merge's look-up in the database of a
// format, and the text import into an existing database. Each is refused,
// the stored files stay as they were, and the server goes on serving the
// next printer.
#include "serverfixture.h"
#include "histfixture.h"
#include "convert/conversions.h"
#include "net/session.h"
#include "textimport.h"
#include "tqlib.h"
#include <functional>
#include <set>

using Sim = PrinterSim;

namespace {

std::string Bytes(const std::string &path)
{
    std::string s;
    ReadBytes(path, &s);
    return s;
}

std::set<std::string> FilesIn(const std::string &folder, const char *pattern)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((folder + "\\" + pattern).c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(fd.cFileName);
    } while (FindNextFileA(f, &fd));
    FindClose(f);
    return names;
}

// One format-name field of one byte (the column the history merge
// searches), records "A" and "B".
DbsBytes Sound()
{
    DbsBytes d;
    d.Add("FORMAT", 1, 7).Row("A").Row("B");
    return d;
}

struct Lie {
    const char *what;
    std::string bytes;
};

std::vector<Lie> Lies()
{
    DbsBytes one;
    one.Add("FORMAT", 1, 7).Row("A");
    std::string huge = one.Bytes(), nearly = one.Bytes();
    PutU32(huge, 72, 0x7FFFFFFF);
    PutU32(nearly, 72, 0x7FFFFFF0);
    // No record counted, so the size field and the file agree with the
    // counts: only the record size itself is refused.
    DbsBytes none;
    none.Add("FORMAT", 1, 7);
    std::string empty = none.Bytes();
    PutU32(empty, 72, 0x7FFFFFF0);
    DbsBytes counted = Sound();
    counted.declaredCount = 1000;  // the file size field agrees with it
    std::string outside = Sound().Bytes();
    PutU32(outside, 2272 + 8, 4);  // one byte at offset 4 of a record of one
    return {
        {"record size 2 GB - 1", huge},
        {"record size 2 GB - 16", nearly},
        {"record size 2 GB - 16 and no records", empty},
        {"a count past the file", counted.Bytes()},
        {"a field past its record", outside},
    };
}

} // namespace

class LyingRecords : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UsePassThroughFile("");
        CreateDirectoryA(Common().c_str(), nullptr);
        for (int slot = 0; slot < 2; slot++) CreateDirectoryA(Mac(slot).c_str(), nullptr);
        PutSetting("SYSTEM DATA", "Directory", store_.path().c_str());
        tempBefore_ = FilesIn(GetTempPathFnPUB(), "*");
    }
    std::string Common(const std::string &name = "") const { return storeDir_ + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name = "") const
    {
        char sub[16];
        snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
        return storeDir_ + sub + name;
    }
    void Finish(int slot)
    {
        ASSERT_TRUE(shell_.WaitEnded(++ended_, 20000)) << "the session did not end";
        ASSERT_TRUE(WaitSlotFree(slot));
    }
    // One request of slot 0's printer: the server's one reply.
    SimFrame OneRequest(bool v2, const std::string &request)
    {
        Sim p;
        SimFrame f;
        EXPECT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        if (v2) {
            EXPECT_TRUE(p.SendRaw(Sim::V1("CP", "001", "02")));
            EXPECT_TRUE(p.Read(1, &f));
            f = SimFrame();
        }
        EXPECT_TRUE(p.SendRaw(request));
        EXPECT_TRUE(p.ReadAny(&f, 10000)) << "no reply";
        EXPECT_TRUE(p.WaitClosed());
        Finish(0);
        return f;
    }
    // The printer of slot 1 fetches a file of its own, whole.
    void NextPrinterServed()
    {
        Sim p;
        std::string got, error;
        ASSERT_TRUE(p.Connect(SlotAddress(1).c_str(), port_));
        EXPECT_TRUE(p.DownloadV2('0', 2, "NEXT.BIN", &got, &error)) << error;
        EXPECT_EQ(got, "the next printer's file");
        Finish(1);
    }
    void ExpectNothingLeft()
    {
        EXPECT_EQ(FilesIn(GetTempPathFnPUB(), "*"), tempBefore_) << "temporary files left";
        std::set<std::string> staging;
        for (const std::string &folder : {Common(), Mac(0), Mac(1)})
            for (auto &n : FilesIn(folder, "*.tmp")) staging.insert(n);
        EXPECT_TRUE(staging.empty()) << "staging files left: " << *staging.begin();
    }

    std::set<std::string> tempBefore_;
    long ended_ = 0;
};

// Every lying file on every route: refused (the download's EX, the upload's
// EX, the history stored but merged nowhere, the import not done), the
// stored files byte for byte as they were, and the next printer served.
TEST_F(LyingRecords, RefusedOnEveryRouteWhileTheServerServes)
{
    ASSERT_TRUE(WriteBytes(Mac(1, "NEXT.BIN"), "the next printer's file"));
    TqhBytes history;
    history.Add("CODE", 13, 6).Row("NEW001", 1, 26, 1, 2, 3, 4, 5);
    {
        ScratchDir d("hsrc");
        TqhBytes none;
        none.Add("CODE", 13, 6);
        ASSERT_TRUE(WriteBytes(d.file("src"), none.Bytes()));
        ASSERT_EQ(ConvertHistoryToDbs(d.file("src").c_str(), Common("SALES.HST").c_str(), 0, nullptr), 1);
    }
    const std::string sales = Bytes(Common("SALES.HST"));
    ScratchDir texts("drop");
    ASSERT_TRUE(WriteBytes(texts.file("drop.txt"), "C\tD\r\n"));

    const std::string m3 = Machine('3', 0), m1 = Machine('1', 0);
    struct Route {
        const char *what;
        std::string stored;                          // where the lying file lies
        std::function<void(const std::string &)> run;  // with the lying bytes
    };
    auto download = [&](bool v2, std::string request, std::string reply) {
        return [=](const std::string &) {
            SimFrame f = OneRequest(v2, request);
            EXPECT_EQ(f.raw, reply) << DescribeFrame(f);
        };
    };
    Route routes[] = {
        {"D2 of a database", Mac(0, "EVIL.DBS"),
         download(true, Sim::V2RequestFrame(Sim::V2Request("02", '0', 1, "D", "", "EVIL.DBS")), Sim::V1("EX", "001", ""))},
        {"DD", Mac(0, "EVIL.DBS"), download(false, Sim::V1("DD", m3, "0:EVIL"), Sim::V1("EX", m3, ""))},
        {"DS", Mac(0, "EVIL.BTH"), download(false, Sim::V1("DS", m3, "0:EVIL"), Sim::V1("EX", m3, ""))},
        {"DA as a preset", Mac(0, "EVIL.TSP"), download(false, Sim::V1("DA", m3, "0:EVIL"), Sim::V1("EX", m3, ""))},
        {"DA as a database", Mac(0, "EVIL.TSP"), download(false, Sim::V1("DA", m1, "0:EVIL"), Sim::V1("EX", m1, ""))},
        {"U2 of a labeller history onto itself", Mac(0, "EVIL.hdt"),
         [&](const std::string &lie) {
             Sim p;
             SimFrame final;
             std::string error;
             ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
             ASSERT_TRUE(p.UploadV2('0', 1, "EVIL.hdt", lie, &final, &error)) << error;
             EXPECT_EQ(final.raw, Sim::V2Word("EX")) << DescribeFrame(final);
             p.WaitClosed();
             Finish(0);
         }},
        {"UH merged by the database of its format", Common("SALES.DBS"),
         [&](const std::string &) {
             Sim p;
             SimFrame final;
             std::string error;
             ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
             // Its format is "A", a record of the lying database.
             ASSERT_TRUE(p.UploadV1("UH", m3, "0:H◎A", history.Bytes(), &final, &error)) << error;
             EXPECT_EQ(final.raw, Sim::V1("OK", m3, "")) << "the history itself is stored";
             p.WaitClosed();
             Finish(0);
             EXPECT_EQ(Bytes(Common("SALES.HST")), sales) << "merged by a lying database";
             DeleteFileA(Mac(0, "H◎A.HST").c_str());
         }},
        {"text import into a database", Mac(0, "EVIL.DBS"),
         [&](const std::string &) {
             EXPECT_EQ(ImportTextToDatabase(Mac(0, "EVIL.DBS").c_str(), texts.file("drop.txt").c_str()), 0);
         }},
    };
    ASSERT_TRUE(Start());
    for (const Lie &lie : Lies())
        for (const Route &r : routes) {
            SCOPED_TRACE(std::string(lie.what) + ", " + r.what);
            ASSERT_TRUE(WriteBytes(r.stored, lie.bytes));
            r.run(lie.bytes);
            EXPECT_EQ(Bytes(r.stored), lie.bytes) << "the stored file changed";
            NextPrinterServed();
            ExpectNothingLeft();
            DeleteFileA(r.stored.c_str());
        }
}
