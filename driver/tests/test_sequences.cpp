// The sequences of several requests against a simulated labeller: the
// print request of each with its characters from the maintenance record,
// test prints and their pause, the call-code print with the stored print
// offsets, the paste setting, scanner triggers, the head check's texts and
// lock, the RFID consumable check.
#include "driverhost.h"
#include <string.h>
#include "dbsfile.h"
#include "fmtfile.h"
#include "tqlib.h"
#include "testutil.h"

extern "C" {
__declspec(dllimport) WORD WINAPI QvPrPrintOneLabel(int labeller, int a, int b, PrParaSt *para);
__declspec(dllimport) int WINAPI QvPrSendPasteSetting(int labeller, const char *format, const char *database,
                                                      const char *product, int ignored, int useStored);
__declspec(dllimport) int WINAPI QvPrThermalHeadCheck(int labeller, HeadCheckSt *request,
                                                      HeadCheckResultSt *result1, HeadCheckResultSt *result2);
__declspec(dllimport) int WINAPI QvPrCheckManuFactory(int labeller, int mode);
__declspec(dllimport) void WINAPI SetMacnoForScanner(const char *flags);
__declspec(dllimport) void WINAPI CheckScannerConnect(int labeller);
}

namespace {

class Sequences : public DriverTest {};

}  // namespace

// One label's print request: its characters from m29, m86, the offsets
// and whether the engine prints continuously.
TEST_F(Sequences, PrintOneLabelCharacters)
{
    struct {
        char m29, m86;
        uint8_t continuous;
        int32_t x, y;
        const char *want;
    } cases[] = {
        {'1', '0', 0, 0, 0, "1001"},   // no offsets: d is '1'
        {'1', '0', 0, 5, 0, "1000"},   // m86 '0' kept while printing from the cassette
        {'1', '2', 0, 0, -3, "1002"},
        {'1', '0', 1, 5, 0, "1010"},   // continuous: c is '0'
        {'4', '2', 1, 0, 0, "1011"},
        {'4', '5', 0, 1, 1, "1001"},   // an m86 other than '0' or '2' prints as '1'
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, c.m29, c.m86);
        PrParaSt para = {};
        para.lOffsetX = c.x;
        para.lOffsetY = c.y;
        para.bContinuous = c.continuous;
        EXPECT_EQ(QvPrPrintOneLabel(0, 0, 0, &para), PRRES_OK);
        EXPECT_EQ(Frames(rig[0]), std::vector<std::string>{std::string("0025:") + c.want})
            << c.m29 << c.m86 << (int)c.continuous;
        // A print whose link fails is a failure with the link's last error.
        rig[0].ClearRecords();
        rig[0].Script("0025", LabellerSim::kDropCommand);
        EXPECT_EQ(QvPrPrintOneLabel(0, 0, 0, &para), PRRES_FAILED);
        EXPECT_NE(QvPrGetPrintError(0, 0, 0), 0);
    }
}

// Test prints of modes 0 and 99: label start off, two prints a second
// apart, label start on.
TEST_F(Sequences, TestPrintModesWithTheirPause)
{
    struct {
        int mode;
        std::vector<std::string> want;
    } cases[] = {
        {0, {"0027:0", "0025:1120", "0025:0000", "0027:1"}},
        {99, {"0027:0", "0025:1121", "0025:0001", "0027:1"}},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '4', '0');
        EXPECT_EQ(QvPrPrintTestLabel(0, c.mode, nullptr, nullptr), PRRES_OK) << c.mode;
        EXPECT_EQ(Frames(rig[0]), c.want) << c.mode;
        auto r = rig[0].Requests();
        ASSERT_EQ(r.size(), 4u);
        EXPECT_GE(r[2].startMs - r[1].startMs, 950u) << c.mode;
        EXPECT_LT(r[2].startMs - r[1].startMs, 3000u) << c.mode;
    }
}

// A test print of a bitmap goes out at the density and with the header
// given; the labeller's own are back afterwards, after a failure too.
TEST_F(Sequences, TestPrintOfABitmapRestoresTheLabellersHeader)
{
    Rig rig(1);
    InitWith(rig, '1', '2');
    HBITMAP bmp = CreateBitmap(64, 8, 1, 1, nullptr);
    ASSERT_EQ(QvSendLabelDataCommand(0, nullptr), 0);
    ASSERT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 0), 1);
    const std::string own = rig[0].Requests().back().bytes;

    FmtHeaderSt header = {};
    header.wLabelWidth = 320;
    header.wLabelLength = 100;
    header.wPrtType = PRT_TYPE_LM510_200 + 1;
    PrParaSt para = {};
    para.pHeader = &header;
    for (bool fail : {false, true}) {
        rig[0].ClearRecords();
        if (fail) rig[0].Script("0021", LabellerSim::kGarble);
        EXPECT_EQ(QvPrPrintTestLabel(0, 1, bmp, &para), fail ? PRRES_FAILED : PRRES_OK);
        auto r = rig[0].Requests();
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[0].Code(), "0020");
        EXPECT_EQ(r[1].Code(), "0021");
        EXPECT_NE(r[1].bytes, own) << "the given header's width";
        if (!fail) {
            ASSERT_EQ(r.size(), 3u);
            EXPECT_EQ(r[2].Payload(), "1122");
        }
        rig[0].ClearRecords();
        ASSERT_EQ(QvPrSendBmpData(0, bmp, 0, nullptr, 0), 1);
        EXPECT_EQ(rig[0].Requests().back().bytes, own) << fail;
    }
    DeleteObject(bmp);
}

// A head fault on a check that locks refuses test prints with nothing sent
// until the engine clears it; the results carry the texts.
TEST_F(Sequences, HeadCheckTextsAndTheTestPrintLock)
{
    Rig rig(1);
    InitWith(rig, '1', '0');
    SetKey("OptionMachine", ",,,,,1,2,0100,0200,0");
    struct {
        std::string reply;
        int events;
        std::string text1, text2;
        bool locked;
    } cases[] = {
        {"10012", 1, ResText(60122, {12, 1}), ResText(60146, {12, 1}), true},
        {"90000", 1, ResText(60123, {1}), ResText(60123, {1}), true},
        {"00000", 0, ResText(60124, {1}), "", false},
    };
    for (auto &c : cases) {
        rig.window.events.clear();
        rig[0].SetReplyPayload("0070", c.reply);
        rig[0].ClearRecords();
        HeadCheckSt request = {};
        request.bCleared = 1;
        HeadCheckResultSt r1, r2;
        memset(&r1, 0, sizeof r1);
        memset(&r2, 0, sizeof r2);
        r1.bLabeller = r2.bLabeller = 9;
        ASSERT_EQ(QvPrThermalHeadCheck(0, &request, &r1, &r2), 1) << c.reply;
        EXPECT_EQ(Frames(rig[0]), std::vector<std::string>{"0070:20100020000"}) << c.reply;
        EXPECT_EQ(request.bCleared, 0);
        EXPECT_EQ(r1.bLabeller, 0);
        EXPECT_EQ(r2.bLabeller, 0);
        EXPECT_EQ(std::string(r1.szText), c.text1) << c.reply;
        EXPECT_EQ(std::string(r2.szText), c.text2) << c.reply;
        EXPECT_EQ(rig.window.Count(PRTEV_ALARM_4), c.events) << c.reply;

        rig[0].ClearRecords();
        EXPECT_EQ(QvPrPrintTestLabel(0, 0, nullptr, nullptr), c.locked ? PRRES_TEST_REFUSED : PRRES_OK);
        EXPECT_EQ(rig[0].Requests().empty(), c.locked) << c.reply;
        char none = 0;
        QvPrIoControl(0, PRIO_CLEAR_HEAD_ERROR, &none, 0);
        EXPECT_EQ(QvPrPrintTestLabel(0, 99, nullptr, nullptr), PRRES_OK);
    }

    // Offline nothing is checked: a failure, with the link's text in both
    // results.
    QvPrSetSocketStauts(1);
    rig[0].ClearRecords();
    HeadCheckSt request = {};
    HeadCheckResultSt r1, r2;
    memset(&r1, 0, sizeof r1);
    memset(&r2, 0, sizeof r2);
    EXPECT_EQ(QvPrThermalHeadCheck(0, &request, &r1, &r2), 0);
    EXPECT_TRUE(rig[0].Requests().empty());
    EXPECT_EQ(std::string(r1.szText), ResText(60118, {1}));
    EXPECT_EQ(std::string(r2.szText), ResText(60118, {1}));
    EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -2);
    EXPECT_NE(ResText(60118, {1}), "");
    QvPrSetSocketStauts(0);
}

// The call-code print: the stored print and stop offsets of the current
// format in the paste request, the bitmap, the extra paste print when the
// state character is '1', the print.
TEST_F(Sequences, CallCodeWithTheStoredOffsets)
{
    ScratchDir dir("prvtrcall");
    SetKey("ConfigPath", dir.path(), "Lm-510PrintAdjust");
    ASSERT_TRUE(WriteBytes(dir.file("PrintPosAdjust.adj"),
                           RecordFile({{"Format", 20}, {"Mac", 3}, {"PrintPosPrint", 6}, {"PrintPosStop", 6}})));
    long print = 15, stop = -4;
    ASSERT_TRUE(PrintPosRecordIO("C:\\labels\\Box.fmt", 0, &print, &stop, POSFILE_WRITE));
    struct {
        char state;
        const char *format;
        std::string paste;   // the paste request's offsets
        bool extra;
    } cases[] = {
        {'0', "D:\\f\\BOX.FMT", "100040001520000", false},
        {'1', "D:\\f\\BOX.FMT", "100040001520000", true},
        {'0', "D:\\f\\Other.FMT", "000000000020000", false},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        QvPrIoControl(0, PRIO_SET_STATE_CHAR, &c.state, 0);
        QvPrPrintNotify(0, 1, c.format);
        HBITMAP bmp = CreateBitmap(64, 8, 1, 1, nullptr);
        FmtHeaderSt header = {};
        header.wLabelWidth = 300;
        PrParaSt para = {};
        para.pHeader = &header;
        EXPECT_EQ(QvPrCallCode(0, &para, bmp, 0), 1) << c.format;
        auto r = rig[0].Requests();
        std::vector<std::string> codes;
        for (auto &x : r) codes.push_back(x.Code());
        std::vector<std::string> want = {"0027", "0020", "0028", "0021"};
        if (c.extra) want.push_back("0025");
        want.insert(want.end(), {"0025", "0027"});
        ASSERT_EQ(codes, want) << c.format;
        EXPECT_EQ(r[0].Payload(), "0");
        EXPECT_EQ(r[2].Payload().substr(0, 15), c.paste) << c.format;
        EXPECT_EQ(r[2].Payload().substr(19), "0");
        if (c.extra) {
            EXPECT_EQ(r[4].Payload(), "2121");
            EXPECT_GE(r[5].startMs - r[4].startMs, 950u);
        }
        EXPECT_EQ(r[r.size() - 2].Payload(), "0000");
        EXPECT_EQ(r.back().Payload(), "1");
        DeleteObject(bmp);
    }
}

// The paste setting from the stored paste offset, or without it.
TEST_F(Sequences, PasteSettingFromTheStoredOffset)
{
    ScratchDir dir("prvtrpaste");
    SetKey("ConfigPath", dir.path(), "Lm-510PrintAdjust");
    ASSERT_TRUE(WriteBytes(dir.file("PastePosAdjust.adj"), RecordFile({{"Format", 20}, {"Mac", 3}, {"Product", 8},
                                                                       {"Database", 8}, {"PastePos", 6}})));
    long v = -35;
    ASSERT_TRUE(PastePosRecordIO("A.FMT", "D1", "P1", 0, &v, nullptr, POSFILE_WRITE));
    Rig rig(1);
    InitWith(rig, '1', '0');
    struct {
        const char *format;
        int useStored;
        std::string want;
    } cases[] = {
        {"C:\\x\\A.FMT", 1, "200002000010035"},
        {"C:\\x\\A.FMT", 0, "200002000020000"},
        {"C:\\x\\B.FMT", 1, "200002000000000"},   // nothing stored: 0
    };
    for (auto &c : cases) {
        rig[0].ClearRecords();
        EXPECT_EQ(QvPrSendPasteSetting(0, c.format, "D1", "P1", 0, c.useStored), 1);
        auto r = rig[0].Requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].Code(), "0028");
        EXPECT_EQ(r[0].Payload().substr(0, 15), c.want) << c.format << c.useStored;
    }
    rig[0].ClearRecords();
    EXPECT_EQ(QvPrSendPasteSetting(4, "A.FMT", "D1", "P1", 0, 1), 0);
    EXPECT_TRUE(rig[0].Requests().empty());
}

// Scanner triggers go to the flagged labellers once; the flags are then cleared.
TEST_F(Sequences, ScannerTriggers)
{
    Rig rig(2);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    ASSERT_EQ(QvPrInitPrinter(1, nullptr), 0) << DriverLog();
    struct {
        const char flags[4];
        int call;
        size_t sent0, sent1;
    } cases[] = {
        {{0, '1', 0, 0}, 99, 0, 1},
        {{'1', '1', 0, 0}, 99, 1, 1},
        {{'1', '1', 0, 0}, 1, 0, 1},
        {{'1', 0, 0, 0}, 1, 0, 0},
    };
    for (auto &c : cases) {
        rig[0].ClearRecords();
        rig[1].ClearRecords();
        SetMacnoForScanner(c.flags);
        CheckScannerConnect(c.call);
        EXPECT_EQ(rig[0].Requests().size(), c.sent0) << c.call;
        EXPECT_EQ(rig[1].Requests().size(), c.sent1) << c.call;
        for (int i = 0; i < 2; i++)
            for (const SimRecord &r : rig[i].Requests()) EXPECT_EQ(r.Code() + r.Payload(), "00250002");
        CheckScannerConnect(99);
        EXPECT_EQ(rig[0].Requests().size() + rig[1].Requests().size(), c.sent0 + c.sent1) << "flags cleared";
    }
}

// The RFID consumable check by firmware version, mode and tag.
TEST_F(Sequences, RfidConsumableCheck)
{
    const std::string maker = "QV-LABEL GENUINE SUPPLY 01";
    auto tag = [](char status, const std::string &who, const char *remain, const char *full) {
        std::string t(88, '0');
        t[0] = status;
        t.replace(2, who.size(), who);
        t.replace(44, 3, remain);
        t.replace(67, 3, full);
        return t;
    };
    struct {
        const char *version;
        std::string tail;   // Labeller0 fields 31 to 33: liner-less, tag check, reader check
        int mode;
        std::string tag;
        int want;
        size_t requests;
        int warnings;
    } cases[] = {
        {"2.05", "1,1,1", 1, tag('1', maker, "050", "200"), -1, 0, 0},
        {"2.10", "1,1,1", 1, tag('1', maker, "050", "200"), 25, 1, 0},
        {"2.10", "1,1,1", 1, tag('1', maker, "050", "000"), -1, 1, 0},
        {"2.10", "1,1,1", 1, tag('1', std::string(26, 'X'), "050", "200"), -1, 1, 0},
        {"2.10", "1,1,1", 0, tag('1', std::string(26, 'X'), "050", "200"), 0, 1, 0},
        {"2.10", "1,0,1", 0, tag('1', std::string(26, 'X'), "050", "200"), -1, 1, 0},
        {"2.10", "1,1,1", 0, tag('1', maker, "050", "200"), -1, 1, 0},
        {"2.10", "1,1,1", 0, tag('0', maker, "050", "200"), -1, 1, 1},
        {"2.10", "1,1,0", 0, tag('0', maker, "050", "200"), -1, 1, 0},
        {"2.10", "1,1,1", 1, tag('0', maker, "050", "200"), -1, 1, 0},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0', std::string(18, ',') + c.tail);
        SetKey("Version0", c.version);
        rig[0].SetReplyPayload("0088", c.tag);
        rig.window.events.clear();
        EXPECT_EQ(QvPrCheckManuFactory(0, c.mode), c.want) << c.version << c.tail << c.mode << c.tag.substr(0, 30);
        EXPECT_EQ(rig[0].Requests().size(), c.requests) << c.version;
        EXPECT_EQ(rig.window.Count(PRTEV_WARNING), c.warnings) << c.tail << c.mode;
        if (c.warnings) {
            EXPECT_EQ(rig.window.events.back().text, ResText(60158, {1}));
            EXPECT_EQ(rig.window.events.back().labeller, 0);
        }
    }
}
