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

class LyingRecords : public SessionFixture {
protected:
    LyingRecords() { endMs_ = 20000; }
};

// Every lying file on every route: refused (the download's EX, the upload's
// EX, the history stored but merged nowhere, the import not done), the
// stored files byte for byte as they were, and the next printer served.
TEST_F(LyingRecords, RefusedOnEveryRouteWhileTheServerServes)
{
    ASSERT_TRUE(PutNextPrintersFile());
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
            SimFrame f = OneRequest(v2, request, 10000);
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
