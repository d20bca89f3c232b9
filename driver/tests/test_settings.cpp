// The records built from the settings, read where they go: the maintenance
// record in the all-initial request, the print parameters, the options.
#include "driverhost.h"
#include <string.h>
#include "fmtfile.h"
#include "qvusb_hooks.h"
#include "testutil.h"

namespace {

// One expectation on the maintenance payload: the text must start at byte offset from, and only
// strlen(want) bytes are compared.
struct Range {
    int from;
    const char *want;
};

// SetUp clears the settings, the driver log and the USB hook state, so each test starts from
// default keys and an empty log.
class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        ClearDriverLog();
        QvUsbHookReset();
    }
    // Sets labeller 0 up and gives the payload of its all-initial request.
    static std::string Maintenance(Rig &rig, int labeller = 0)
    {
        // Setup must return 0 with no print parameters. The first recorded request with code
        // "0010" is taken. If there is none, the empty result fails the size check in
        // ExpectRanges.
        EXPECT_EQ(QvPrInitPrinter(labeller, nullptr), 0) << DriverLog();
        for (const SimRecord &r : rig[labeller].Requests())
            if (r.Code() == "0010") return r.Payload();
        return std::string();
    }
    static void ExpectRanges(const std::string &m, const std::vector<Range> &ranges, const char *what)
    {
        // A failed ASSERT returns from this helper, so substr never runs on a payload shorter than
        // 185 bytes.
        ASSERT_EQ(m.size(), 185u) << what;
        for (const Range &r : ranges)
            EXPECT_EQ(m.substr((size_t)r.from, strlen(r.want)), r.want) << what << ": bytes from " << r.from;
    }
};

}  // namespace

TEST_F(Settings, DefaultMaintenanceRecord)
{
    Rig rig(1);
    std::string m = Maintenance(rig);
    char ports[16];
    // Both ports are written as five-digit zero-padded fields, ten bytes at offset 141. For
    // example, ports 8000 and 9001 give "0800009001".
    snprintf(ports, sizeof ports, "%05u%05u", rig.cmdPort, rig.listenPort);
    ExpectRanges(m,
                 {{0, "1115048048"}, {10, "65532"}, {15, "10"}, {17, "1000"}, {21, "0"}, {22, "100"},
                  {25, "0310"}, {29, "3013001000003009000300100"}, {54, "0"}, {55, "05540700"}, {63, "0300"},
                  {67, "000300030040"}, {79, "00"}, {81, "10003"}, {86, "10001108"}, {94, "01"}, {96, "000045070"},
                  {105, "127000000011255255255000000000000000"}, {141, ports}, {151, "127000000001"},
                  {163, "000000000000000000000"}, {184, "0"}},
                 "defaults");
    // Each query writes one character into v; it is reset to 0 first, so a query that writes
    // nothing fails the check.
    char v = 0;
    QvPrIoControl(0, PRIO_GET_MAINT79, &v, 0);
    EXPECT_EQ(v, '0');
    QvPrIoControl(0, PRIO_GET_OPTION_MACHINE, &v, 0);
    EXPECT_EQ(v, '1');
}

TEST_F(Settings, ConfiguredMaintenanceRecord)
{
    Rig rig(1);
    // Labeller0 fields 1 to 33; short values are padded on the left.
    std::vector<std::string> lab = {"1",  "7",    "1",    "0700", "80",  "50",  "51",  "1",  "0400", "1",  "1",
                                    "x",  "2",    "0140", "110",  "4",   "91",  "31",  "101", "x",   "46", "71",
                                    "080", "100", "05",   "03",   "2",   "x",   "1",   "",   "0",    "1",  "1"};
    std::string labeller;
    // Joins the 33 fields with commas. The empty field 30 gives two adjacent commas, and "x"
    // entries are passed on as they stand.
    for (size_t i = 0; i < lab.size(); i++) labeller += (i ? "," : "") + lab[i];
    SetKey("Labeller0", labeller);
    SetKey("Public", "0,12,1,x,x,x,1,x,x,x,x,x,x,x,x,x,x,x,x,0,x,x,1");
    SetKey("Chatting0", "1500,999,5,6,7");
    SetKey("OptionMachine", "0,2,x,x,x,x,x,x,x,0,3,x,x,x,90,0,1,1,1,0");
    SetKey("LM510_HEADDPM", "0");
    SetKey("Step_C1_0", "55,3");
    SetKey("AllInitial0", "1");
    // Convey is stored as the raw bytes of seven 32-bit integers, 28 bytes in all.
    const int32_t convey[7] = {1, 2, 12345, 4, 5, 60, 70};
    QvUsbHookSetSetting("Convey", convey, sizeof convey);
    // The reply to the all-initial request; the CasseteID0 check below expects "03" after it.
    rig[0].SetReplyPayload("0010", "003");

    std::string m = Maintenance(rig);
    ExpectRanges(m,
                 {{0, "1007050051"}, {15, "01"}, {17, "0999"}, {21, "1"}, {22, "055"}, {25, "1500"},
                  {29, "2014001100004009100310101"}, {54, "4"}, {55, "07000801"}, {63, "0400"},
                  {67, "000500060007"}, {79, "21"}, {81, "00012"}, {86, "3111"}, {90, "0"}, {91, "0090"},
                  {95, "2"}, {96, "600046071"}, {163, "001002999000600070405"}, {184, "1"}},
                 "configured");
    // The record above carried '1' at byte 184, and the key has been written back to "0".
    EXPECT_EQ(GetKey("AllInitial0"), "0");
    EXPECT_EQ(GetKey("CasseteID0"), "03");
    struct {
        int code;
        char want;
    } options[] = {{PRIO_GET_MAINT79, '2'}, {PRIO_GET_LABELLER_MODE, '1'}, {PRIO_GET_OPTION_MACHINE, '2'}};
    for (auto o : options) {
        char v = 0;
        QvPrIoControl(0, o.code, &v, 0);
        EXPECT_EQ(v, o.want) << o.code;
    }
    // Print parameters: fields 23 to 27 into the stored header, and the
    // cassette's public switch (field 3 + 4 of Public is '1').
    bool found = false;
    for (const SimRecord &r : rig[0].Requests())
        if (r.Code() == "0020") {
            // Only the payload is compared here; the clamping test compares the whole request
            // bytes.
            EXPECT_EQ(r.Payload(), "08010005032000000001");
            found = true;
        }
    EXPECT_TRUE(found);
    // The all-initial switch was reset: the next record carries '0'.
    rig[0].ClearRecords();
    // One spec-data send returns 1 and records exactly one request. Its byte 184 shows the
    // all-initial switch now read as '0'.
    EXPECT_EQ(QvPrSendSpecData(0), 1);
    ASSERT_EQ(rig[0].Requests().size(), 1u);
    EXPECT_EQ(rig[0].Requests()[0].Payload()[184], '0');
}

TEST_F(Settings, PrintParametersFromTheRecordAreClampedToTheirFields)
{
    Rig rig(1);
    FmtHeaderSt header = {};
    header.wLabelWidth = 12345;      // 1234 mm: three digits hold 999
    header.wLabelLength = 505;
    header.sPrePrintHeight = 990;
    header.wSide84 = 15;
    header.wPrintFlags = 0x0803;
    PrPrintDataSt a = {}, b = {};
    PrParaSt para = {};
    para.dwKind = PRPARA_KIND_REQUEST;
    para.pHeader = &header;
    para.pDataA = &a;
    para.pDataB = &b;
    // The expected bytes show X clamped to "9999" and Y to "-999", four characters each.
    para.lOffsetX = 123456;
    para.lOffsetY = -5000;
    ASSERT_EQ(QvPrInitPrinter(0, &para), 0) << DriverLog();
    for (const SimRecord &r : rig[0].Requests()) {
        if (r.Code() == "0020") {
            // Adjacent literals join into one expected string, compared against the whole request,
            // not just its payload.
            EXPECT_EQ(r.bytes, "00000024002099905099013" "9999" "-999" "2");
        }
    }
}

TEST_F(Settings, LabellerTextIsWrittenOnlyWhenPrintable)
{
    Rig rig(1);
    SetKey("Version0", "old");
    // The version reply carries a carriage return and a line feed inside its text, so neither
    // Version0 nor VersionDate0 may be written.
    rig[0].SetReplyPayload("0090", std::string("1.2\r\n") + "[x]=9\n1");
    // A 0x01 byte in the cassette reply keeps CasseteID0 unwritten.
    rig[0].SetReplyPayload("0010", std::string("0") + "\x01" "2");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    EXPECT_EQ(GetKey("Version0"), "old");
    // GetKey gives "<missing>" for a key that was never written.
    EXPECT_EQ(GetKey("VersionDate0"), "<missing>");
    EXPECT_EQ(GetKey("CasseteID0"), "<missing>");
    const std::string log = DriverLog();
    EXPECT_NE(log.find("Version0 not written: byte 3 of the labeller's text is 0x0D."), std::string::npos) << log;
    EXPECT_NE(log.find("VersionDate0 not written: byte 5 of the labeller's text is 0x0A."), std::string::npos);
    // The settings file for the outside check with configparser.
    std::string bytes;
    // The settings file is read back as raw bytes, so the copy keeps exactly what the driver
    // wrote.
    ASSERT_TRUE(ReadBytes(SettingsFile(), &bytes));
    ASSERT_TRUE(WriteBytes(ProgramFolder() + "labeller_text.ini", bytes));
}
