// Databases, schedules and presets over the printer protocol: the printer
// simulator downloads them in the printer's form (by printer type and by
// what the stored file is) and uploads printer databases that the server
// stores as PC databases; a damaged upload leaves the stored file alone.
#include "serverfixture.h"
#include "passthrough.h"
#include "printersim.h"
#include "convert/conversions.h"
#include "convert/tqdbsfile.h"
#include "net/session.h"
#include "tqdbs_testkit.h"
#include "tqlib.h"

using Sim = PrinterSim;

namespace {

PcFile Preset()
{
    PcFile p;
    p.Add("KEY", 4, 12).Add("K2", 2, 13).Add("K3", 2, 14).Add("CAPTION", 20);
    p.Add("F", 3).Add("B", 3).Add("T", 3).Add("X", 1).Add("Y", 1).Add("W", 1).Add("H", 1).Add("P", 1);
    p.Caption(0, "TOP").Row({"A1", "", "", "Apple^RRed", "10", "2", "1", "0", "1", "2", "1", "0"});
    return p;
}

PcFile Database()
{
    PcFile d;
    d.Add("CODE", 6, DBS_FK_PRODUCT_CODE).Add("NAME", 10, 1, DBS_FF_FULLWIDTH).Add("FMT", 8, DBS_FK_FORMAT_NAME);
    d.Title("WEEK").Role(94, 1).Role(104, 3);
    for (int i = 0; i < 40; i++) d.Row({"C" + std::to_string(1000 + i), "ｼｮｳﾋﾝ", "LABEL" + std::to_string(i % 3)});
    return d;
}

// A stored printer database with a full-width path field (type 31).
TqFile StoredPrinterDb(bool longForm, bool prefix)
{
    TqFile t(longForm);
    if (prefix) t.prefix = TsdPrefix();
    t.Add(13, 4, "CODE").Add(31, 6, "PATH");
    for (int i = 0; i < 60; i++) t.Row({"K" + std::to_string(100 + i), "ｘｙｚ"});
    return t;
}

class DbSessions : public ServerFixture {
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        UsePassThroughFile("");
        CreateDirectoryA((storeDir_ + "COMMON").c_str(), nullptr);
        CreateDirectoryA(Mac("").c_str(), nullptr);
        PutSetting("SYSTEM DATA", "Directory", store_.path().c_str());
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        SetSessionRequestProcs(nullptr, nullptr);
        ServerFixture::TearDown();
    }
    std::string Mac(const std::string &name) const { return storeDir_ + "MAC01\\" + name; }
    void Finish()
    {
        ASSERT_TRUE(shell_.WaitEnded(++ended_, 10000)) << "the session did not end";
        ASSERT_TRUE(WaitSlotFree(0));
    }
    bool Failed() { return (Slot(0)->status.wFlags & STATUS_FLAG_FAILED) != 0; }
    // A V1 download of slot 0; what the printer received.
    std::string Download(const char *word, char kind, const char *name)
    {
        Sim p;
        std::string got, error;
        EXPECT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
        EXPECT_TRUE(p.DownloadV1(word, Machine(kind, 0), name, &got, &error)) << error;
        Finish();
        EXPECT_FALSE(Failed());
        return got;
    }
    // The same conversion run here, for comparison.
    template <class Convert> std::string Converted(Convert convert)
    {
        std::string out = scratch_.file("want");
        DeleteFileA(out.c_str());
        EXPECT_EQ(convert(out.c_str()), 0);
        return Bytes(out);
    }

    ScratchDir scratch_{"dbs"};
    long ended_ = 0;
};

} // namespace

// DA: a preset goes through the preset conversion to printer types 3 to
// 9 and through the database conversion (mode 2) to the others.
TEST_F(DbSessions, PresetDownloadsByPrinterType)
{
    const std::string stored = Mac("KEYS.TSP");
    ASSERT_TRUE(WriteBytes(stored, Preset().Bytes()));
    struct {
        char kind;
        int type;
        bool preset;
    } cases[] = {{'C', 8, true}, {'3', 3, true}, {'1', 0, false}, {'0', 1, false}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.kind);
        std::string want = Converted([&](const char *out) {
            return c.preset ? ZolPre2TqPre(stored.c_str(), out, 2, c.type) : ZolDbs2TqDbs(stored.c_str(), out, 2, c.type);
        });
        std::string got = Download("DA", c.kind, "0:KEYS");
        EXPECT_EQ(got, want);
        // five fields with the eight page records in front, or the twelve columns
        EXPECT_EQ(GetU16(got, c.type == 8 ? 4 : 0), c.preset ? 5u : 12u);
    }
}

// DD and DS: a PC database is converted in mode 0 or 1 for the printer's
// header form; a stored printer database (either form, scrambled or not,
// behind a prefix or not) goes from its header on, its path fields as
// text fields.
TEST_F(DbSessions, DatabaseAndScheduleDownloads)
{
    for (auto word : {"DD", "DS"})
        for (char kind : {'3', 'D'}) {
            SCOPED_TRACE(std::string(word) + " " + kind);
            int type = kind == 'D' ? 9 : 3, mode = word[1] == 'S' ? 1 : 0;
            const std::string pc = Mac(mode ? "SALE.BTH" : "SALE.DBS");
            ASSERT_TRUE(WriteBytes(pc, Database().Bytes()));
            std::string want = Converted([&](const char *out) { return ZolDbs2TqDbs(pc.c_str(), out, mode, type); });
            std::string got = Download(word, kind, "0:SALE");
            EXPECT_EQ(got, want);
            ASSERT_GT(got.size(), 40u);
            EXPECT_EQ(std::string(got.c_str() + (type == 9 ? 10 : 6)), mode ? "WEEK" : "");
        }

    struct {
        const char *what;
        bool longForm, prefix, scrambled;
    } stored[] = {
        {"short", false, false, false},
        {"long", true, false, false},
        {"short behind a prefix", false, true, false},
        {"short behind a prefix, scrambled", false, true, true},
        {"long, scrambled", true, false, true},
    };
    for (auto &s : stored) {
        SCOPED_TRACE(s.what);
        TqFile t = StoredPrinterDb(s.longForm, s.prefix);
        std::string bytes = t.Bytes(), file = Mac("TQ.DBS");
        if (s.scrambled) {
            ASSERT_TRUE(WriteBytes(scratch_.file("plain"), bytes));
            DeleteFileA(file.c_str());
            ASSERT_TRUE(EncodeFnBL(scratch_.file("plain").c_str(), file.c_str()));
        } else {
            ASSERT_TRUE(WriteBytes(file, bytes));
        }
        // sent from its header on, the path field as full-width text
        t.fields[1].type = 2;
        t.prefix = "";
        EXPECT_EQ(Download("DD", s.longForm ? 'C' : '1', "0:TQ"), t.Bytes());
    }
}

// D2 of a database sends it written again as a PC database.
TEST_F(DbSessions, DatabaseOverProtocolVersion2)
{
    const std::string pc = Mac("SALE.DBS");
    ASSERT_TRUE(WriteBytes(pc, Database().Bytes()));
    std::string want = Converted([&](const char *out) { return NormalizeDbs(pc.c_str(), out); });
    Sim p;
    std::string got, error;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    ASSERT_TRUE(p.DownloadV2('0', 1, "SALE.DBS", &got, &error)) << error;
    Finish();
    EXPECT_FALSE(Failed());
    EXPECT_EQ(got, want);
    EXPECT_EQ(GetU32(got, 4), got.size());
}

// UD: the printer's database is stored as a PC database, which the next
// download gives back; a damaged upload is answered with EX and the
// stored database stays as it was, byte for byte.
TEST_F(DbSessions, DatabaseUploadStoredAndRefused)
{
    TqFile t(true);
    t.Add(13, 6, "CODE").Add(2, 10, "NAME").Add(15, 4, "CNT");
    t.counterIndex = 2;
    t.c2 = 5;
    for (int i = 0; i < 50; i++) t.Row({"P" + std::to_string(1000 + i) + " ", "ｎａｍｅ  ", "0001"});
    Sim p;
    SimFrame final;
    std::string error;
    ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
    ASSERT_TRUE(p.UploadV1("UD", Machine('C', 0), "0:UP", t.Bytes(), &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("OK", Machine('C', 0), ""));
    Finish();
    EXPECT_FALSE(Failed());
    std::string stored = Bytes(Mac("UP.DBS"));
    ASSERT_GT(stored.size(), 2272u);
    EXPECT_EQ(GetU16(stored, 92), 3u);
    EXPECT_EQ(GetU32(stored, 76), 50u);
    EXPECT_EQ(GetU16(stored, 94), 1u);
    EXPECT_EQ(GetU16(stored, 96), 3u);
    EXPECT_EQ(GetU32(stored, 80), 5u);
    EXPECT_EQ(PcValue(stored, 49, 0), "P1049 ");
    EXPECT_EQ(Download("DD", 'C', "0:UP"), t.Bytes());

    std::string damaged = t.Bytes();
    damaged.resize(damaged.size() - 7);
    Sim q;
    ASSERT_TRUE(q.Connect(SlotAddress(0).c_str(), port_));
    ASSERT_TRUE(q.UploadV1("UD", Machine('C', 0), "0:UP", damaged, &final, &error)) << error;
    EXPECT_EQ(final.raw, Sim::V1("EX", Machine('C', 0), ""));
    Finish();
    EXPECT_TRUE(Failed());
    EXPECT_EQ(Bytes(Mac("UP.DBS")), stored);
}

// DD and DS of PC databases that the printer form cannot hold, more records
// than it counts or a count below zero, are refused by the conversion: the
// printer gets EX, and nothing of the file, the password of its link least
// of all, is sent.
TEST_F(DbSessions, DatabasesTheConversionRefuses)
{
    const std::string secret = "SECRET-PASSWORD";
    DbsBytes many;
    many.Add("CODE", 4).Linked("SALES", "dbo.items", 1, "sa", secret);
    for (int i = 0; i < 18001; i++) many.Row("C001");
    DbsBytes one;
    one.Add("CODE", 4).Linked("SALES", "dbo.items", 1, "sa", secret).Row("C001");
    std::string negative = one.Bytes();
    PutU32(negative, 76, 0xFFFFFFFF);
    struct {
        const char *what;
        std::string bytes;
    } files[] = {{"18001 records", many.Bytes()}, {"a count below zero", negative}};
    const std::string m = Machine('3', 0);
    for (auto &f : files)
        for (const char *word : {"DD", "DS"}) {
            SCOPED_TRACE(std::string(f.what) + ", " + word);
            ASSERT_TRUE(WriteBytes(Mac(word[1] == 'S' ? "LINK.BTH" : "LINK.DBS"), f.bytes));
            Sim p;
            SimFrame reply;
            ASSERT_TRUE(p.Connect(SlotAddress(0).c_str(), port_));
            ASSERT_TRUE(p.SendRaw(Sim::V1(word, m, "0:LINK")));
            ASSERT_TRUE(p.ReadAny(&reply, 10000));
            EXPECT_EQ(reply.raw, Sim::V1("EX", m, "")) << DescribeFrame(reply);
            EXPECT_EQ(reply.raw.find(secret.substr(0, 6)), std::string::npos) << "the link's password was sent";
            EXPECT_TRUE(p.WaitClosed());
            Finish();
            EXPECT_TRUE(Failed());
        }
}
