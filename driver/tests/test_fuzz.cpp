// The labeller driver's frames fuzzed: valid status frames of every kind the
// labeller sends and valid replies to the driver's queries, mutated under a
// fixed seed and sent by the simulated labeller. After each status frame a
// query must still be answered within a second of native time
// (FuzzAnswerLimitMs), and every event the driver raises must be one of its
// own; each mutated reply must be answered as fast with 1 or 0, and a
// refused request whose failure the driver reports must leave the
// labeller's last error set; a reply cut short or of another code is
// refused, and the request after a reply is answered with its own.
// Replies are sent as the mutation left them (cut short, with bytes after
// them, split). Statuses that leave the status stream out of
// step (a length that swallows the frames after it) bring the link down and
// up again, as a labeller's restart would. The test runs a few rounds; the
// benchmark folder's tool runs it with thousands.
#include "driverhost.h"
#include <string.h>
#include <functional>
#include <set>
#include "fuzzrun.h"
#include "mutation.h"
#include "tqlib.h"

namespace {

class LabellerFuzz : public DriverTest {};

struct StatusSeed {
    const char *name, *code, *payload;
};
const StatusSeed kStatuses[] = {
    {"cassette in", "2040", "1AB"},          {"status report", "2030", ""},
    {"errors 1 and 6", "2096", "1000010000"}, {"error 7", "2096", "0000010960"},
    {"label printed", "2029", "0000960"},     {"liner-less error", "2091", "100000000000000000"},
    {"download result", "2014", "0"},
};

struct ReplySeed {
    const char *name, *code, *payload;
    std::function<int()> call;
    bool setsLastError;   // a failure sets the labeller's last error
};

}  // namespace

TEST_F(LabellerFuzz, StatusAndReplyFramesThroughTheDriver)
{
    Rig rig(1);
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    FuzzReport report;
    FuzzRandom r(FuzzSeed(20261216));
    const long rounds = FuzzRounds(3);
    const DWORD limit = FuzzAnswerLimitMs();
    const std::string temp = GetTempPathFnPUB();
    const std::set<std::string> tempBefore = FuzzFilesOf(temp);
    auto relink = [&](const std::string &what) {
        QvPrSetSocketStauts(0);
        if (QvPrInitPrinter(0, nullptr) != 0) report.Find(what + ": the labeller could not be set up again");
        rig[0].ClearRecords();
    };
    // Judges the events raised since the last call; true when one of them
    // took the link down.
    auto judgeEvents = [&](const std::string &what) {
        bool down = false;
        for (const DriverEvent &e : rig.window.events) {
            if (e.code > PRTEV_NOTIFY32) report.Find(what + ": an event of code " + std::to_string(e.code));
            down = down || e.code == PRTEV_LINK_DOWN;
        }
        rig.window.events.clear();
        return down;
    };

    SensorDataSt sensor;
    uint8_t all[PR_ALL_SENSOR_SIZE];
    char plat[5];
    HeadCheckSt head;
    CounterRequestSt counter;
    const ReplySeed replies[] = {
        {"sensor data", "0055", "AB0499CDEFGHIJKLMN", [&] { return QvPrGetSensorData(0, &sensor); }, false},
        {"all sensors", "0080", "abcdefghijklmnopqrstuvwxyz0123", [&] { return QvPrAllSensor(0, all); }, false},
        {"plat status", "0065", "XYZ", [&] { return QvPrGetPlatStatus(0, plat); }, false},
        {"head check", "0070", "10042",
         [&] {
             head = HeadCheckSt{1, 12, 345, 2, 1, 0, {}, 0, 1};
             return QvPrHeadCheck(0, &head);
         },
         false},
        {"cutting count", "0085", "1234567",
         [&] {
             counter = CounterRequestSt{COUNTER_REQ_READ, {}};
             return QvPrGetCuttingCount(0, &counter);
         },
         false},
        {"stop", "0097", "", [] { return QvPrStopPrint(0); }, true},
        {"paste test", "0081", "", [] { return QvPrPasteTest(0, 1); }, true},
    };

    for (long round = 0; round < rounds; round++) {
        for (const StatusSeed &s : kStatuses) {
            std::string frame = LabellerFrame(0, s.code, s.payload), mutation;
            MutateForFuzz(frame, {{0, 2}, {2, 2}, {4, 2}, {8, 2}, {10, 2}}, r, &mutation);
            if (r.Below(4) == 0 && frame.size() >= 8) {
                char length[8];
                snprintf(length, sizeof length, "%06u", r.Below(1000000));
                frame.replace(2, 6, length);
                mutation += " + length " + std::string(length);
            }
            const std::string what = std::string("status ") + s.name + ", " + mutation;
            std::vector<size_t> cuts;
            if (frame.size() > 2 && r.Below(3) == 0) cuts.push_back(1 + r.Below((unsigned)frame.size() - 1));
            rig[0].ClearRecords();
            rig[0].SendStatus(frame, cuts, cuts.empty() ? 0 : 20);
            // A status report after it: its acknowledgement tells the
            // stream is in step again.
            rig[0].SendStatus(LabellerFrame(0, "2030"));
            bool inStep = PumpUntil(
                [&] {
                    for (const SimRecord &a : rig[0].Acks())
                        if (a.Code() == "3030") return true;
                    return false;
                },
                1000);
            report.Count("status frame", inStep);
            judgeEvents(what);
            rig[0].SetReplyPayload("0055", "AB0499CDEFGHIJKLMN");
            DWORD start = GetTickCount();
            int answered = QvPrGetSensorData(0, &sensor);
            DWORD ms = FuzzElapsed(start);
            if (ms > limit) report.Find(what + ": the query after it took " + std::to_string(ms) + " ms");
            if (answered != 0 && answered != 1) report.Find(what + ": the query after it returned " + std::to_string(answered));
            bool down = judgeEvents(what);
            if (!inStep || down) {
                rig[0].DropStatus();
                Pump(100);
                judgeEvents(what);
                relink(what);
            }
        }
        for (const ReplySeed &s : replies) {
            // The whole reply, header and all, mutated and sent as it is:
            // short, long, of another code, with bytes after it, split.
            const std::string code = s.code, replyCode = "1" + code.substr(1);
            const size_t size = (size_t)LabellerReplySize(code);
            std::string payload = s.payload;
            payload.resize(size - 12, '0');
            const std::string valid = LabellerFrame(0, replyCode, payload);
            std::string reply = valid, mutation;
            MutateForFuzz(reply, {{0, 2}, {2, 2}, {4, 2}, {8, 2}, {10, 2}}, r, &mutation);
            std::vector<size_t> cuts;
            if (reply.size() > 2 && r.Below(3) == 0) {
                cuts.push_back(1 + r.Below((unsigned)reply.size() - 1));
                mutation += " + split at " + std::to_string(cuts[0]);
            }
            // A reply cut short is followed by the end of the link, as a
            // labeller that stops in the middle of a reply ends it.
            const bool whole = reply.size() >= size;
            if (!whole) mutation += " + the link closed after it";
            const std::string what = std::string("reply to ") + s.name + ", " + mutation;
            rig[0].SetRawReply(code, reply, cuts, 20, !whole);
            DWORD start = GetTickCount();
            int result = s.call();
            DWORD ms = FuzzElapsed(start);
            report.Count("reply", result == 1);
            if (ms > limit) report.Find(what + ": answered in " + std::to_string(ms) + " ms");
            if (result != 0 && result != 1) report.Find(what + ": returned " + std::to_string(result));
            if (result == 0 && s.setsLastError && QvPrGetPrintError(0, 0, 0) == 0)
                report.Find(what + ": refused without a cause");
            if (!whole && result != 0) report.Find(what + ": a reply cut short was taken");
            if (whole && reply.compare(8, 4, replyCode) != 0 && result != 0)
                report.Find(what + ": a reply of another code was taken");
            if (whole && reply.compare(0, size, valid) == 0 && result != 1)
                report.Find(what + ": the reply was refused");
            // A lost link is posted: the driver works offline until set up again.
            Pump(50);
            if (judgeEvents(what)) {
                relink(what);
                continue;
            }
            // The link is up: what came beyond the reply goes, and the next
            // request is answered with its own reply.
            Sleep(100);
            rig[0].SetReplyPayload("0055", "AB0499CDEFGHIJKLMN");
            memset(&sensor, 0, sizeof sensor);
            const int next = QvPrGetSensorData(0, &sensor);
            if (next != 1 || std::string((const char *)&sensor + 2, 18) != "AB0499CDEFGHIJKLMN")
                report.Find(what + ": the request after it was answered with " + std::to_string(next) + " and " +
                            std::string((const char *)&sensor + 2, 18));
            Pump(50);
            if (judgeEvents(what)) relink(what);
        }
    }
    // The driver still serves a query as it should.
    relink("at the end");
    rig[0].SetReplyPayload("0055", "AB0499CDEFGHIJKLMN");
    EXPECT_EQ(QvPrGetSensorData(0, &sensor), 1);
    EXPECT_EQ(std::string((const char *)&sensor + 2, 18), "AB0499CDEFGHIJKLMN");
    for (const std::string &name : FuzzFilesOf(temp))
        if (!tempBefore.count(name)) report.Find("a temporary file left behind: " + name);
    PrintFuzzReport("frames", report);
    for (const std::string &f : report.findings) ADD_FAILURE() << f;
    EXPECT_GT(report.perKind["status frame"].second, 0) << "no status frame was taken";
}
