// The requests of one transaction each, against a simulated labeller: the
// exact bytes each entry point sends, what it takes from the reply, and
// what it leaves alone when no reply came.
#include "driverhost.h"
#include <string.h>
#include <functional>
#include "fmtfile.h"
#include "qvusb_hooks.h"

namespace {

// Gives this file's cases the DriverTest fixture under a suite name of their own.
class Requests : public DriverTest {};

// Collects the raw bytes of every request the simulated labeller recorded, in recorded order, so a
// case can compare its whole sequence at once; an empty vector means nothing was sent.
std::vector<std::string> FrameBytes(LabellerSim &sim)
{
    std::vector<std::string> frames;
    for (const SimRecord &r : sim.Requests()) frames.push_back(r.bytes);
    return frames;
}

// Builds the frame expected for labeller 0, request code first; queries such as "0083" or "0097"
// carry no payload, hence the empty default.
std::string F(const std::string &code, const std::string &payload = std::string())
{
    return LabellerFrame(0, code, payload);
}

}  // namespace

TEST_F(Requests, EachRequestItsBytesAndItsReply)
{
    Rig rig(1);
    // Thirty empty fields and then "1" set only the record's 31st field; the print parameters
    // cases below expect the character that follows from it.
    SetKey("Labeller0", std::string(30, ',') + "1");   // liner-less, for the tag data
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();

    FmtHeaderSt header = {};
    header.wLabelWidth = 1005;
    header.wLabelLength = 1234;
    header.sPrePrintHeight = 55;
    header.wSide84 = 99;
    header.wPrintFlags = 2;
    PrParaSt para = {};
    para.pHeader = &header;
    // The offsets show up in the expected "0020" payload as four characters each, sign included:
    // -12 as "-012" and 345 as "0345".
    para.lOffsetX = -12;
    para.lOffsetY = 345;

    LinerLessSensorSt llSensor;
    // Filling the caller's records with 'x' lets a check tell the bytes the driver wrote from
    // those it left, e.g. the old tag reply of 79 'R's leaves the last 9 bytes as 'x'.
    memset(&llSensor, 'x', sizeof llSensor);
    // The cases share this record and change its mode in turn (read, set, reset, 3), so their
    // order in the table matters.
    CounterRequestSt counter = {COUNTER_REQ_READ, {}};
    RfidDataSt rfid;
    memset(&rfid, 'x', sizeof rfid);
    char plat[5] = "xxxx";
    SensorDataSt sensor;
    memset(&sensor, 'x', sizeof sensor);
    uint8_t all[PR_ALL_SENSOR_SIZE];
    memset(all, 'x', sizeof all);
    HeadCheckSt head = {};
    // Fills all 88 bytes of cData, so the version 2 case proves the whole field is written, unlike
    // the 79-byte reply before it.
    const std::string tag88 = std::string(44, 'T') + std::string(44, 'U');

    // An empty replyTo leaves the simulator's reply alone; a missing check means only the result
    // and the sent frames are compared.
    struct {
        const char *what;
        std::function<int()> call;
        int result;
        std::vector<std::string> sent;
        std::string replyTo = {}, reply = {};   // the reply payload of a request code
        std::function<bool()> check = {};
    } cases[] = {
        {"stop", [] { return QvPrStopPrint(0); }, 1, {F("0097")}},
        {"stop command", [] { return QvPrSendStopPrintCommand(0); }, 1, {F("0097")}},
        {"clear", [] { return QvPrSendClearDataCommand(0); }, 1, {F("0098")}},
        {"time start", [] { return QvPrSendTimeStartCommand(0); }, 1, {F("0026")}},
        {"label start on", [] { return QvPrSendLabelStartCommand(0, 7); }, 1, {F("0027", "1")}},
        {"label start off", [] { return QvPrSendLabelStartCommand(0, 0); }, 1, {F("0027", "0")}},
        {"print parameters", [&] { return QvSendLabelDataCommand(0, &para); }, 1,
         {F("0020", "10012305092-01203452")}},   // a liner-less labeller's cassette type
        {"print parameters refused", [&] { return QvSendLabelDataCommand(0, &para); }, 0,
         {F("0020", "10012305092-01203452")}, "0020", "1"},
        {"feed with paste mode 3", [] { return QvPrFeed(0, 1); }, 1,
         {F("0027", "0"), F("0031", "0700800002300000000")}},
        {"feed", [] { return QvPrFeed(0, 0); }, 1, {F("0027", "0"), F("0031", "0700800002000000000")}},
        {"liner-less sensors", [&] { return QvPrGetLinerLessSensorData(0, &llSensor); }, 1, {F("0083")}, "0083",
         "ABCDEFGHIJKL", [&] { return std::string(llSensor.cData, 12) == "ABCDEFGHIJKL"; }},
        {"liner-less action",
         [] {
             // Kind 1 is accepted and sent as "1" followed by the four bytes.
             uint8_t a[5] = {1, 'a', 'b', 'c', 'd'};
             return QvPrSetLinerLessAction(0, a);
         },
         1, {F("0084", "1abcd")}},
        {"liner-less action of another kind",
         [] {
             // Kind 2 is refused before anything is sent: result 0 and no frames.
             uint8_t a[5] = {2, 'a', 'b', 'c', 'd'};
             return QvPrSetLinerLessAction(0, a);
         },
         0, {}},
        {"cutting count read", [&] { return QvPrGetCuttingCount(0, &counter); }, 1, {F("0085", "00000000")}, "0085",
         "1234567", [&] { return std::string(counter.cCounter, 7) == "1234567"; }},
        {"cutting count set",
         [&] {
             // The expected payloads show the mode as the first character ("0" read, "1" reset,
             // "2" set) followed by seven digits; here the reply's "0000042" replaces what the
             // caller wrote.
             counter.lMode = COUNTER_REQ_SET;
             memcpy(counter.cCounter, "7654321", 7);
             return QvPrGetCuttingCount(0, &counter);
         },
         1, {F("0085", "27654321")}, "0085", "0000042", [&] { return std::string(counter.cCounter, 7) == "0000042"; }},
        {"oil count reset",
         [&] {
             // Reset sends "1" with seven zeros and reads nothing back.
             counter.lMode = COUNTER_REQ_RESET;
             return QvPrGetOilScrawlCount(0, &counter);
         },
         1, {F("0086", "10000000")}},
        {"counter of another mode",
         [&] {
             // Mode 3 is none of the three, so nothing goes out and the result is 0.
             counter.lMode = 3;
             return QvPrGetOilScrawlCount(0, &counter);
         },
         0, {}},
        {"tag data of old firmware", [&] { return QvPrGetRFIDData(0, &rfid); }, 1, {F("0087")}, "0087",
         std::string(79, 'R'), [&] { return std::string(rfid.cData, 88) == std::string(79, 'R') + std::string(9, 'x'); }},
        {"tag data of version 2",
         [&] {
             // With version 2.05 the request switches from "0087" to "0088"; the key stays set for
             // the cases after this one.
             SetKey("Version0", "2.05");
             return QvPrGetRFIDData(0, &rfid);
         },
         1, {F("0088")}, "0088", tag88, [&] { return std::string(rfid.cData, 88) == tag88; }},
        {"paste setting",
         [] {
             // Each sign becomes one character and each value four digits, 25 as "0025" and 300 as
             // "0300".
             PasteSettingSt s = {PASTE_SIGN_MINUS, 25, PASTE_SIGN_PLUS, 9999, PASTE_SIGN_UNUSED, 0, 300, 1};
             return QvPrPasteSetting(0, &s);
         },
         1, {F("0028", "10025099992000003001")}},
        {"paste test", [] { return QvPrPasteTest(0, 9); }, 1, {F("0081", "9")}},
        {"paste test of another kind", [] { return QvPrPasteTest(0, 3); }, 0, {}},
        {"output test", [] { return QvPrOutTest(0, 2, 1); }, 1, {F("0082", "21")}},
        {"output test without arguments", [] { return QvPrOutputTest(0); }, 1, {F("0082", "00")}},
        {"plat adjust",
         [] {
             // The position is sent as one digit.
             uint8_t position = 3;
             return QvPrPlatAdjust(0, &position);
         },
         1, {F("0061", "3")}},
        {"plat status", [&] { return QvPrGetPlatStatus(0, plat); }, 1, {F("0065")}, "0065", "XYZ",
         [&] { return std::string(plat) == "xXYZ"; }},
        {"sensor level",
         [] {
             // Both levels go out as single digits, in array order.
             uint8_t level[2] = {2, 1};
             return QvPrSensorLevel(0, level);
         },
         1, {F("0051", "21")}},
        {"sensor data", [&] { return QvPrGetSensorData(0, &sensor); }, 1, {F("0055")}, "0055", "AB0499CDEFGHIJKLMN",
         [&] { return std::string((const char *)&sensor, 20) == "xxAB0499CDEFGHIJKLMN"; }},
        {"499 labels remain", [] { return QvPrHasRemainedLabel(0); }, 0, {F("0055")}, "0055", "AB0499"},
        {"500 labels remain", [] { return QvPrHasRemainedLabel(0); }, 1, {F("0055")}, "0055", "AB0500"},
        {"all sensors", [&] { return QvPrAllSensor(0, all); }, 1, {F("0080")}, "0080",
         "abcdefghijklmnopqrstuvwxyz0123",
         [&] { return std::string((const char *)all, 32) == std::string("abcdefghijklmnopqrstuvwxyz0123\0\0", 32); }},
        {"head check without fault",
         [&] {
             // A reply starting with '0' is no fault: the result is '0' and no alarm is raised.
             head = HeadCheckSt{1, 12, 345, 2, 1, 0, {}, 0, 1};
             return QvPrHeadCheck(0, &head);
         },
         1, {F("0070", "10012034521")}, "0070", "00000",
         [&] { return head.cResult == '0' && rig.window.Count(PRTEV_ALARM_4) == 0; }},
        {"head check with a fault, not locked",
         [&] {
             // The reply reports fault '9', but with this request no alarm is raised.
             head = HeadCheckSt{0, 0, 9999, 0, 0, 0, {}, 0, 0};
             return QvPrHeadCheck(0, &head);
         },
         1, {F("0070", "00000999900")}, "0070", "90007",
         [&] { return head.cResult == '9' && rig.window.Count(PRTEV_ALARM_4) == 0; }},
        {"head check with a locked fault",
         [&] {
             // Same request as the first head check, now with a fault: the alarm's text "00120345"
             // is the request's 12 and 345 as four digits each.
             head = HeadCheckSt{1, 12, 345, 2, 1, 0, {}, 0, 1};
             return QvPrHeadCheck(0, &head);
         },
         1, {F("0070", "10012034521")}, "0070", "10042",
         [&] {
             return head.cResult == '1' && std::string(head.cResultValue, 4) == "0042" &&
                    rig.window.Count(PRTEV_ALARM_4) == 1 && rig.window.events.back().text == "00120345";
         }},
    };
    // Each case starts with empty records; after it, its reply payload is reset to "" so that it
    // does not answer a later case with the same code, such as the three "0055" cases.
    for (auto &c : cases) {
        rig[0].ClearRecords();
        if (!c.replyTo.empty()) rig[0].SetReplyPayload(c.replyTo, c.reply);
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(FrameBytes(rig[0]), c.sent) << c.what;
        if (c.check) {
            EXPECT_TRUE(c.check()) << c.what;
        }
        if (!c.replyTo.empty()) rig[0].SetReplyPayload(c.replyTo, "");
    }
    // Over every case, the refused ones included, no link went down.
    EXPECT_EQ(rig.window.Count(PRTEV_LINK_DOWN), 0);
}

// The start and clear requests wait for a labeller whose links are up;
// the labeller's last error follows a failed stop, feed or paste test.
TEST_F(Requests, NotConnectedAndFailedRequests)
{
    // Before QvPrInitPrinter the labeller is not connected: these three calls still return 1 but
    // send nothing.
    Rig rig(1);
    EXPECT_EQ(QvPrSendClearDataCommand(0), 1);
    EXPECT_EQ(QvPrSendTimeStartCommand(0), 1);
    EXPECT_EQ(QvPrSendLabelStartCommand(0, 1), 1);
    EXPECT_TRUE(rig[0].Requests().empty());

    struct {
        const char *what;
        const char *code;
        std::function<int()> call;
    } cases[] = {
        {"stop", "0097", [] { return QvPrStopPrint(0); }},
        {"feed", "0031", [] { return QvPrFeed(0, 0); }},
        {"paste test", "0081", [] { return QvPrPasteTest(0, 1); }},
    };
    for (auto &c : cases) {
        // Each case sets the status back and initialises again, since the previous case ended with
        // a dropped request.
        QvPrSetSocketStauts(0);
        ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << c.what << DriverLog();
        // Dropping the request makes the call fail with 0 and sets the labeller's last error to
        // -2.
        rig[0].Script(c.code, LabellerSim::kDropCommand);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -2) << c.what;
    }
}

// Offline, a query reaches nobody, reports success and hands out nothing:
// the caller's records keep what they held.
TEST_F(Requests, OfflineQueriesCopyNothing)
{
    Rig rig(1);
    SetKey("Labeller0", std::string(30, ',') + "1");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    // A reply in the buffer that must not come back as new.
    rig[0].SetReplyPayload("0055", "AB0499CDEFGHIJKLMN");
    SensorDataSt sensor;
    // A successful query first leaves the reply in the driver's buffer, the one the offline calls
    // must not hand out again.
    ASSERT_EQ(QvPrGetSensorData(0, &sensor), 1);
    // Cleared so that the final check covers only the offline calls.
    rig[0].ClearRecords();
    QvPrSetSocketStauts(1);

    memset(&sensor, 'x', sizeof sensor);
    LinerLessSensorSt ll;
    memset(&ll, 'x', sizeof ll);
    CounterRequestSt counter = {COUNTER_REQ_READ, {'x', 'x', 'x', 'x', 'x', 'x', 'x'}};
    RfidDataSt rfid;
    memset(&rfid, 'x', sizeof rfid);
    char plat[5] = "xxxx";
    uint8_t all[PR_ALL_SENSOR_SIZE];
    memset(all, 'x', sizeof all);
    // cResult is prefilled with 'x' so the check can show that the offline head check wrote no
    // result.
    HeadCheckSt head = {1, 12, 345, 2, 1, 'x', {'x', 'x', 'x', 'x'}, 0, 1};
    EXPECT_EQ(QvPrGetSensorData(0, &sensor), 1);
    EXPECT_EQ(std::string((const char *)&sensor, sizeof sensor), std::string(20, 'x'));
    EXPECT_EQ(QvPrGetLinerLessSensorData(0, &ll), 1);
    EXPECT_EQ(std::string(ll.cData, 12), std::string(12, 'x'));
    EXPECT_EQ(QvPrGetCuttingCount(0, &counter), 1);
    EXPECT_EQ(std::string(counter.cCounter, 7), std::string(7, 'x'));
    EXPECT_EQ(QvPrGetRFIDData(0, &rfid), 1);
    EXPECT_EQ(std::string(rfid.cData, 88), std::string(88, 'x'));
    EXPECT_EQ(QvPrGetPlatStatus(0, plat), 1);
    EXPECT_EQ(std::string(plat), "xxxx");
    EXPECT_EQ(QvPrAllSensor(0, all), 1);
    EXPECT_EQ(std::string((const char *)all, 32), std::string(32, 'x'));
    EXPECT_EQ(QvPrHeadCheck(0, &head), 1);
    EXPECT_EQ(head.cResult, 'x');
    EXPECT_EQ(QvPrHasRemainedLabel(0), 1) << "nothing known: labels are taken to remain";
    // Gives any queued work time to run before the checks that nothing was sent and no alarm was
    // raised.
    Pump(50);
    EXPECT_TRUE(rig[0].Requests().empty());
    EXPECT_EQ(rig.window.Count(PRTEV_ALARM_4), 0);
}
