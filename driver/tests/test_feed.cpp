// Feeding a label and its result, and the cassette exchange, against a
// simulated labeller and the event window: the requests in order, the poll
// and its pauses, the texts for the caller and the engine, the label the
// engine gives for a pre-print area or a new cassette, and how a feed ends
// when the labeller never decides or the link goes.
#include "driverhost.h"
#include <stdio.h>
#include <string.h>
#include <thread>
#include "fmtfile.h"
#include "testutil.h"

extern "C" {
__declspec(dllimport) WORD WINAPI QvPrPrintOneLabel(int labeller, int a, int b, PrParaSt *para);
}

namespace {

class Feed : public DriverTest {};

// The feed status payload: status, three condition characters, the set,
// measured and remaining values.
std::string FeedStatus(char status, const char *conditions, int set = 0, int measured = 0, int remain = 0)
{
    char b[32];
    snprintf(b, sizeof b, "%c%.3s%04d%04d%04d0", status, conditions, set, measured, remain);
    return b;
}

// Events as "code/labeller/text".
std::vector<std::string> Events(const EventWindow &w)
{
    std::vector<std::string> out;
    for (const DriverEvent &e : w.events)
        out.push_back(std::to_string(e.code) + "/" + std::to_string(e.labeller) + "/" + e.text);
    return out;
}

std::string Ev(WPARAM code, const std::string &text, int labeller = 0)
{
    return std::to_string(code) + "/" + std::to_string(labeller) + "/" + text;
}

// The stored label of labeller 0: 51.2 x 30.5 mm, side value 4.7 mm, paste
// mode 1, offsets 12 and -5, the pre-print area as given.
FmtHeaderSt g_header;
void StoreLabel(uint8_t prePrintArea)
{
    memset(&g_header, 0, sizeof g_header);
    g_header.wLabelWidth = 512;
    g_header.wLabelLength = 305;
    g_header.sPrePrintHeight = 25;
    g_header.wSide84 = 47;
    g_header.wPrintFlags = 1;
    g_header.bPrePrintArea = prePrintArea;
    PrParaSt para = {};
    para.pHeader = &g_header;
    para.lOffsetX = 12;
    para.lOffsetY = -5;
    ASSERT_EQ(QvPrSetPrtPara(0, &para, 0), 1);
}
const char kStoredFeed[] = "051030020410012-005";

#define CALLER_TEXT 256

// The print request of a pre-print after a feed, from m29 '1' and the
// labeller's mode character m80.
std::string PrePrintFirst()
{
    char m80 = 0;
    QvPrIoControl(0, PRIO_GET_LABELLER_MODE, &m80, 0);
    return std::string(1, m80 == '0' ? '2' : '0') + "121";
}

// Labeller 0 set up with m80 (its first field) and m29 '1'.
void InitMode(Rig &rig, char m80)
{
    SetKey("Labeller0", std::string(1, m80) + std::string(12, ',') + "1");
    ASSERT_EQ(QvPrInitPrinter(0, nullptr), 0) << DriverLog();
    rig[0].ClearRecords();
}

// The text of an event as Ev makes it.
std::string TextOf(const std::string &event) { return event.substr(event.find('/', event.find('/') + 1) + 1); }

}  // namespace

// A feed: label start off, the feed request, the notice, polls half a
// second apart until the labeller decides, the outcome's text and event,
// the feed done, label start on.
TEST_F(Feed, FeedLabelPollsAndTellsTheOutcome)
{
    const long mm = (long)(120 * 0.1257);
    struct {
        const char *name;
        std::vector<std::string> polls;
        int cassette;     // SetIsCassette's argument
        int noNotice;
        bool given;       // the caller's record, else the stored one
        std::vector<std::string> events;   // after the notice
    } cases[] = {
        {"done", {FeedStatus('2', "000"), FeedStatus('0', "000", 305, 300)}, 0, 0, false,
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60132, {305, 300, 5, 1}))}},
        {"length", {FeedStatus('1', "100", 305, 290)}, 0, 0, true,
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60133, {305, 290, 15, 1}))}},
        {"label out", {FeedStatus('1', "010")}, 0, 1, true, {Ev(PRTEV_LABELLER_MESSAGE, ResText(60134, {1}))}},
        {"cassette out", {FeedStatus('1', "011")}, 1, 0, true,
         {Ev(PRTEV_ALARM_1, ResText(60148, {1})), Ev(PRTEV_LABELLER_MESSAGE, ResText(60148, {1}))}},
        {"ribbon", {FeedStatus('1', "001")}, 0, 0, true, {Ev(PRTEV_LABELLER_MESSAGE, ResText(60135, {1}))}},
        {"cassette ribbon", {FeedStatus('1', "001")}, 1, 0, true,
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60628, {1}))}},
        {"remaining", {FeedStatus('2', "111"), FeedStatus('2', "000"), FeedStatus('1', "000", 0, 0, 120)}, 0, 0,
         true, {Ev(PRTEV_LABELLER_MESSAGE, ResText(60136, {mm, (47 + 305) / 10, 1}))}},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        StoreLabel(0);
        SetIsCassette(0, c.cassette);
        rig[0].QueueReplyPayloads("0032", c.polls);
        rig.window.events.clear();
        FmtHeaderSt given = {};
        given.wLabelWidth = 800;
        given.wLabelLength = 600;
        given.wSide84 = 990;
        PrParaSt para = {};
        para.pHeader = &given;
        para.lOffsetX = -999;
        EXPECT_EQ(QvPrFeedLabel(0, c.given ? &para : nullptr, c.noNotice), 1) << c.name;

        std::vector<std::string> want = {"0027:0", std::string("0031:") +
                                                       (c.given ? "08006000990-9990000" : kStoredFeed)};
        for (size_t i = 0; i < c.polls.size(); i++) want.push_back("0032:");
        want.push_back("0027:1");
        EXPECT_EQ(Frames(rig[0]), want) << c.name;
        auto r = rig[0].Requests();
        for (size_t i = 3; i + 1 < r.size(); i++) {
            EXPECT_GE(r[i].startMs - r[i - 1].startMs, 450u) << c.name << " poll " << i;
            EXPECT_LT(r[i].startMs - r[i - 1].startMs, 2000u) << c.name << " poll " << i;
        }
        std::vector<std::string> events;
        if (!c.noNotice) events.push_back(Ev(PRTEV_NOTICE, ResText(60131, {1})));
        events.insert(events.end(), c.events.begin(), c.events.end());
        events.push_back(Ev(PRTEV_FEED_DONE, TextOf(c.events.back())));
        EXPECT_EQ(Events(rig.window), events) << c.name;
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), 0) << c.name;
    }
}

// With the pre-print area on and the label fed, the engine's label goes
// out and is printed before label start; without a bitmap from the engine
// the feed fails after its done event, and the engine's bitmap is never
// deleted.
TEST_F(Feed, FeedLabelPrintsThePrePrintArea)
{
    struct {
        EventWindow::BitmapAnswer answer;
        uint8_t area;
        char status;
        char m80;
        int want;
        bool printed;
    } cases[] = {
        {EventWindow::kLabel, 1, '0', '0', 1, true},
        {EventWindow::kLabel, 1, '0', '1', 1, true},
        {EventWindow::kNone, 1, '0', '0', 0, false},
        {EventWindow::kNotBitmap, 1, '0', '0', 0, false},
        {EventWindow::kLabel, 1, '1', '0', 1, false},   // a fault: nothing to print
        {EventWindow::kLabel, 0, '0', '0', 1, false},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitMode(rig, c.m80);
        StoreLabel(c.area);
        rig.window.bitmapAnswer = c.answer;
        rig[0].SetReplyPayload("0032", FeedStatus(c.status, "100"));
        rig.window.events.clear();
        EXPECT_EQ(QvPrFeedLabel(0, nullptr, 1), c.want) << c.answer << c.status;
        std::vector<std::string> want = {"0027:0", std::string("0031:") + kStoredFeed, "0032:"};
        if (c.printed) want.insert(want.end(), {"0021", "0025:" + PrePrintFirst()});
        if (c.want) want.push_back("0027:1");
        auto frames = Frames(rig[0]);
        for (std::string &f : frames)
            if (f.compare(0, 5, "0021:") == 0) f = "0021";
        EXPECT_EQ(frames, want) << c.answer << c.status << c.m80;
        const bool asked = c.area && c.status == '0';
        EXPECT_EQ(rig.window.Count(PRTEV_GET_BITMAP), asked ? 1 : 0);
        ASSERT_FALSE(rig.window.events.empty());
        const DriverEvent &last = rig.window.events.back();
        EXPECT_EQ(last.code, asked ? (WPARAM)PRTEV_GET_BITMAP : (WPARAM)PRTEV_FEED_DONE);
        if (asked) {
            EXPECT_EQ(last.labeller, 0);
        }
        if (!c.want) {
            EXPECT_NE(QvPrGetPrintError(0, 0, 0), 0);
        }
        EXPECT_EQ(GetObjectType(rig.window.label), (DWORD)OBJ_BITMAP) << "the engine's bitmap stays";
    }
}

// A feed the labeller never decides on ends after its time limit; a link
// lost or the driver put offline during the poll ends it at once. Each
// gives 0 with the labeller's last error set and no done event.
TEST_F(Feed, FeedLabelEndsWithoutADecision)
{
    enum { kNever, kLinkLost, kOffline, kGarbledStart } kinds[] = {kNever, kLinkLost, kOffline, kGarbledStart};
    for (auto kind : kinds) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        rig[0].SetReplyPayload("0032", FeedStatus('2', "000"));
        if (kind == kGarbledStart) rig[0].Script("0031", LabellerSim::kGarble);
        rig.window.events.clear();
        // Two polls in, the link or the driver goes.
        std::thread meddler([&] {
            if (kind != kLinkLost && kind != kOffline) return;
            if (!rig[0].WaitRequests(4, 10000)) return;
            if (kind == kLinkLost)
                rig[0].Script("0032", LabellerSim::kDropCommand);
            else
                QvPrSetSocketStauts(1);
        });
        const DWORD start = GetTickCount();
        EXPECT_EQ(QvPrFeedLabel(0, nullptr, 1), 0) << kind;
        const DWORD spent = GetTickCount() - start;
        meddler.join();
        const int error = QvPrGetPrintError(0, 0, 0);
        EXPECT_EQ(rig.window.Count(PRTEV_FEED_DONE), 0) << kind;
        switch (kind) {
        case kNever:
            EXPECT_GE(spent, 29500u);
            EXPECT_LT(spent, 45000u);
            EXPECT_EQ(error, 10060);
            EXPECT_GE(rig[0].Requests().size(), 40u);
            break;
        case kLinkLost:
        case kOffline:
            EXPECT_LT(spent, 10000u) << kind;
            EXPECT_NE(error, 0) << kind;
            break;
        case kGarbledStart:
            // A reply of another code is a failure with its cause; the link stays.
            EXPECT_EQ(error, -1);
            EXPECT_EQ(Frames(rig[0]).size(), 2u);
            rig[0].ClearRecords();
            EXPECT_EQ(QvPrSendTimeStartCommand(0), 1);
            EXPECT_EQ(rig[0].Requests().size(), 1u) << "still online";
            break;
        }
        QvPrSetSocketStauts(0);
    }
}

// A reply of another code leaves the labeller's last error saying so, not
// 0 nor the cause of an earlier failure.
TEST_F(Feed, GarbledReplyIsAFailureWithItsCause)
{
    Rig rig(1);
    InitWith(rig, '1', '0');
    PrParaSt para = {};
    struct {
        const char *code;
        int (*call)(PrParaSt *);
    } cases[] = {
        {"0025", [](PrParaSt *p) { return QvPrPrintOneLabel(0, 0, 0, p) == PRRES_OK ? 1 : 0; }},
        {"0097", [](PrParaSt *) { return QvPrStopPrint(0); }},
        {"0031", [](PrParaSt *) { return QvPrFeed(0, 0); }},
        {"0081", [](PrParaSt *) { return QvPrPasteTest(0, 1); }},
    };
    for (auto &c : cases) {
        ASSERT_EQ(c.call(&para), 1) << c.code;
        rig[0].Script(c.code, LabellerSim::kGarble);
        EXPECT_EQ(c.call(&para), 0) << c.code;
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -1) << c.code;
    }
}

// The feed result: one poll; the caller's text and the engine's differ;
// the done event; label start on when the labeller is enabled.
TEST_F(Feed, FeedResultTexts)
{
    const long mm = (long)(40 * 0.1257);
    struct {
        const char *name;
        std::string poll;
        int cassette;
        char enable;
        int want;
        std::string caller;
        std::vector<std::string> events;
    } cases[] = {
        {"done", FeedStatus('0', "000", 100, 98), 0, '1', 1, ResText(60132, {100, 98, 2, 1}),
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60132, {100, 98, 2, 1}))}},
        {"length", FeedStatus('1', "100", 100, 98), 0, '1', 1, ResText(60133, {100, 98, 2, 1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60142, {1}))}},
        {"label out", FeedStatus('1', "010"), 0, '1', 1, ResText(60134, {1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60143, {1}))}},
        {"cassette out", FeedStatus('1', "010"), 1, '0', 1, ResText(60148, {1}),
         {Ev(PRTEV_ALARM_1, ResText(60148, {1})), Ev(PRTEV_LABELLER_MESSAGE, ResText(60148, {1}))}},
        {"ribbon", FeedStatus('1', "001"), 0, '1', 1, ResText(60135, {1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60144, {1}))}},
        {"cassette ribbon", FeedStatus('1', "001"), 1, '1', 1, ResText(60628, {1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60628, {1}))}},
        {"remaining", FeedStatus('1', "000", 0, 0, 40), 0, '1', 1, ResText(60136, {mm, 35, 1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60145, {mm, 35, 1}))}},
        {"undecided", FeedStatus('2', "100"), 0, '1', 0, "", {}},
        {"no reply", "", 0, '1', 0, "", {}},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        StoreLabel(0);
        SetIsCassette(0, c.cassette);
        QvPrIoControl(0, PRIO_SET_ENABLE, &c.enable, 0);
        if (c.poll.empty())
            rig[0].Script("0032", LabellerSim::kDropCommand);
        else
            rig[0].SetReplyPayload("0032", c.poll);
        rig.window.events.clear();
        char text[CALLER_TEXT] = "untouched";
        EXPECT_EQ(QvPrGetFeedResult(0, text), c.want) << c.name;
        EXPECT_EQ(std::string(text), c.want ? c.caller : std::string("untouched")) << c.name;
        std::vector<std::string> events = c.events;
        if (c.want) events.push_back(Ev(PRTEV_FEED_DONE, TextOf(c.events.back())));
        EXPECT_EQ(Events(rig.window), events) << c.name;
        std::vector<std::string> want = {"0032:"};
        if (c.want && c.enable == '1') want.push_back("0027:1");
        EXPECT_EQ(Frames(rig[0]), want) << c.name;
        QvPrSetSocketStauts(0);
    }
}

// The cassette alarm of a feed result names its labeller.
TEST_F(Feed, FeedResultAlarmOfTheFourthLabeller)
{
    Rig rig(4);
    ASSERT_EQ(QvPrInitPrinter(3, nullptr), 0) << DriverLog();
    SetIsCassette(3, 1);
    rig[3].SetReplyPayload("0032", FeedStatus('1', "010"));
    rig.window.events.clear();
    char text[CALLER_TEXT];
    EXPECT_EQ(QvPrGetFeedResult(3, text), 1);
    ASSERT_FALSE(rig.window.events.empty());
    EXPECT_EQ(rig.window.events[0].code, (WPARAM)PRTEV_ALARM_1);
    EXPECT_EQ(rig.window.events[0].labeller, 3);
    EXPECT_EQ(rig.window.events[0].text, ResText(60148, {4}));
}

// After a fed label with a format open and the pre-print area stored, the
// engine's label is printed twice a second apart; without a label the
// result is -1.
TEST_F(Feed, FeedResultPrintsThePrePrintArea)
{
    struct {
        const char *format;
        EventWindow::BitmapAnswer answer;
        int want;
        bool printed;
    } cases[] = {
        {"C:\\labels\\A.FMT", EventWindow::kLabel, 1, true},
        {"C:\\labels\\A.FMT", EventWindow::kNone, -1, false},
        {nullptr, EventWindow::kLabel, 1, false},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        StoreLabel(1);
        if (c.format) QvPrPrintNotify(0, 1, c.format);
        rig.window.bitmapAnswer = c.answer;
        char text[CALLER_TEXT];
        EXPECT_EQ(QvPrGetFeedResult(0, text), c.want) << c.answer;
        std::vector<std::string> codes;
        for (const SimRecord &r : rig[0].Requests()) codes.push_back(r.Code() + (r.Code() == "0021" ? "" : ":" + r.Payload()));
        std::vector<std::string> want = {"0032:"};
        if (c.printed) want.insert(want.end(), {"0021", "0025:" + PrePrintFirst(), "0025:0000"});
        if (c.want == 1) want.push_back("0027:1");
        EXPECT_EQ(codes, want) << c.answer;
        if (c.printed) {
            auto r = rig[0].Requests();
            EXPECT_GE(r[3].startMs - r[2].startMs, 950u);
        }
        EXPECT_EQ(GetObjectType(rig.window.label), (DWORD)OBJ_BITMAP);
        QvPrPrintNotify(0, 12, nullptr);
    }
}

// Cassette out and insert: label start off, then the cassette request
// with the kind, the cassette type and the stored label.
TEST_F(Feed, CassetteRequests)
{
    struct {
        int insert;
        const char *id, *pub;
        const char *want;
    } cases[] = {
        {0, nullptr, nullptr, "01"},
        {1, nullptr, nullptr, "11"},
        {1, "3", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "10"},
        {0, "3", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", "01"},
        {1, "99", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0", "11"},
    };
    for (auto &c : cases) {
        Rig rig(1);
        if (c.pub) SetKey("Public", c.pub);
        InitWith(rig, '1', '0');
        // The set-up wrote the labeller's own cassette id.
        if (c.id) SetKey("CasseteID0", c.id);
        StoreLabel(0);
        EXPECT_EQ((c.insert ? QvPrCasseteInsert : QvPrCasseteOut)(0, 0), 1);
        EXPECT_EQ(Frames(rig[0]), (std::vector<std::string>{"0027:0", std::string("0041:") + c.want + kStoredFeed}))
            << c.insert << (c.id ? c.id : "-");
        rig[0].ClearRecords();
        rig[0].Script("0041", LabellerSim::kGarble);
        EXPECT_EQ((c.insert ? QvPrCasseteInsert : QvPrCasseteOut)(0, 0), 0);
        EXPECT_EQ(QvPrGetPrintError(0, 0, 0), -1);
    }
}

// The cassette out result: the caller's text by status and cassette mode,
// the engine's text by cassette mode.
TEST_F(Feed, CassetteOutResult)
{
    struct {
        const char *poll;
        int cassette;
        int want;
        std::string caller, event;
    } cases[] = {
        {"0", 0, 1, ResText(60126, {1}), ResText(60144, {1})},
        {"0", 1, 1, ResText(60634, {1}), ResText(60628, {1})},
        {"1", 0, 1, ResText(60127, {1}), ResText(60144, {1})},
        {"1", 1, 1, ResText(60127, {1}), ResText(60628, {1})},
        {"2", 0, 0, "", ""},
        {nullptr, 0, -1, "", ""},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        SetIsCassette(0, c.cassette);
        if (c.poll)
            rig[0].SetReplyPayload("0042", c.poll);
        else
            rig[0].Script("0042", LabellerSim::kDropCommand);
        rig.window.events.clear();
        char text[CALLER_TEXT] = "";
        EXPECT_EQ(QvPrGetCasseteOutResult(0, text), c.want) << (c.poll ? c.poll : "-") << c.cassette;
        EXPECT_EQ(std::string(text), c.caller);
        EXPECT_EQ(Events(rig.window),
                  c.want == 1 ? std::vector<std::string>{Ev(PRTEV_LABELLER_MESSAGE, c.event)} : std::vector<std::string>{});
        EXPECT_EQ(Frames(rig[0]), std::vector<std::string>{"0042:"});
        QvPrSetSocketStauts(0);
    }
}

// The cassette insert result: texts and events by status, the engine's
// label printed again when it has one, label start on after a success.
TEST_F(Feed, CassetteInsertResult)
{
    const std::string print = "0001";   // flags A and B set, d '1'
    struct {
        const char *poll;
        int cassette;
        EventWindow::BitmapAnswer answer;
        char enable;
        bool failPrint;
        int want;
        std::string caller;
        std::vector<std::string> events;   // before the bitmap request
        std::vector<std::string> frames;   // after the poll
    } cases[] = {
        {"0", 0, EventWindow::kLabel, '1', false, 1, ResText(60129, {1}),
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60129, {1})), Ev(PRTEV_NOTIFY13, "")},
         {"0021", "0025:" + print, "0027:1"}},
        {"0", 1, EventWindow::kNone, '1', false, 1, ResText(60631, {1}),
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60631, {1})), Ev(PRTEV_NOTIFY13, "")},
         {"0027:1"}},
        {"0", 0, EventWindow::kNotBitmap, '0', false, 1, ResText(60129, {1}),
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60129, {1})), Ev(PRTEV_NOTIFY13, "")},
         {}},
        {"1", 0, EventWindow::kLabel, '1', false, 1, ResText(60130, {1}),
         {Ev(PRTEV_LABELLER_MESSAGE, ResText(60142, {1}))},
         {"0021", "0025:" + print}},
        {"0", 0, EventWindow::kLabel, '1', true, -1, ResText(60129, {1}),
         {Ev(PRTEV_CLEAR_MESSAGE, ResText(60129, {1})), Ev(PRTEV_NOTIFY13, "")},
         {"0021"}},
    };
    for (auto &c : cases) {
        Rig rig(1);
        InitWith(rig, '1', '0');
        SetIsCassette(0, c.cassette);
        QvPrIoControl(0, PRIO_SET_ENABLE, &c.enable, 0);
        rig.window.bitmapAnswer = c.answer;
        rig[0].SetReplyPayload("0042", c.poll);
        if (c.failPrint) rig[0].Script("0021", LabellerSim::kGarble);
        rig.window.events.clear();
        char text[CALLER_TEXT] = "";
        EXPECT_EQ(QvPrGetCasseteInsertResult(0, text), c.want) << c.poll << c.answer;
        EXPECT_EQ(std::string(text), c.caller);
        std::vector<std::string> events = c.events;
        events.push_back(Ev(PRTEV_GET_BITMAP, ""));
        EXPECT_EQ(Events(rig.window), events) << c.poll << c.answer;
        std::vector<std::string> frames = {"0042:"};
        frames.insert(frames.end(), c.frames.begin(), c.frames.end());
        std::vector<std::string> got;
        for (const SimRecord &r : rig[0].Requests()) got.push_back(r.Code() == "0021" ? "0021" : r.Code() + ":" + r.Payload());
        EXPECT_EQ(got, frames) << c.poll << c.answer;
        EXPECT_EQ(GetObjectType(rig.window.label), (DWORD)OBJ_BITMAP);
    }
    // Undecided, and a failed poll.
    Rig rig(1);
    InitWith(rig, '1', '0');
    rig[0].SetReplyPayload("0042", "2");
    char text[CALLER_TEXT] = "";
    EXPECT_EQ(QvPrGetCasseteInsertResult(0, text), 0);
    rig[0].Script("0042", LabellerSim::kDropCommand);
    EXPECT_EQ(QvPrGetCasseteInsertResult(0, text), -1);
    EXPECT_EQ(rig.window.Count(PRTEV_GET_BITMAP), 0);
    QvPrSetSocketStauts(0);
}
