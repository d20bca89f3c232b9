// The per-labeller layer: the tests across labellers, the selected rows,
// the driver's enable state, paste settings and conveyor speed, the head
// check, the front end's buffers, and the forwarding layer.
#include "host.h"
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "dblookup.h"
#include "engineres.h"
#include "driver.h"
#include "engine.h"
#include "filebytes.h"
#include "fmtcompare.h"
#include "fmtfixture.h"
#include "labellers.h"
#include "history.h"
#include "inputs.h"
#include "labellersres.h"
#include "preview.h"
#include "printroad.h"
#include "qvusb_hooks.h"
#include "macrec.h"
#include "opendb.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Fixture shared by both suites. Each test starts with the LM-510 200 driver bound through the
// fake and the engine attached with the notify window. Each test ends with every labeller record,
// the engine state and the print-adjust ini section put back, so no test sees another's leftovers.
class Labellers : public testing::Test {
protected:
    void SetUp() override
    {
        // The fake has to be loaded before FindPrinterDriverFnBL binds g_Driver to it, or every
        // later driver call would go nowhere.
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        // Cleared after attaching, so the calls and notices made by the attach itself never appear
        // in a test's exact expected vectors.
        fake.ClearCalls();
        notify.reached.clear();
    }
    void TearDown() override
    {
        UnbindPrinterDriverFnBL(&g_Driver);
        // Each record is reset field by field. HeadCheckOk goes back to 1 because head check tests
        // set it to 0, and the forwarders test expects 1 on every record.
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
            g_MacRecords[n].IsDisabled = 0;
            g_MacRecords[n].ActivePrinter = 0;
            g_MacRecords[n].SetMacMessageFnV(nullptr, 1);
            g_MacRecords[n].HeadCheckOk = 1;
        }
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        // Resetting the whole engine state drops SpecialMode, InPrinting, InPrintMode, alarm codes
        // and the selected row sets that tests change.
        g_Engine = EngineStateInitial();
        // A null key deletes the whole "Lm-510PrintAdjust" section, which removes the ConfigPath
        // the paste test writes.
        WritePrivateProfileStringA("Lm-510PrintAdjust", nullptr, nullptr, ZOLGetIniFileName());
        fake.Reset();
    }
    // Makes record n open and loaded with header sign 'F' and version '3', and copies the three
    // database names into its slots. It returns the record so a test can set more fields. Fields
    // the helper does not name keep whatever an earlier case set. Each name must fit szDbsFile,
    // and callers pass "" for an empty slot.
    MacRecSt *Labeller(int n, const char *db0 = "", const char *db1 = "", const char *db2 = "")
    {
        MacRecSt *r = &g_MacRecords[n];
        r->IsOpen = r->IsLoaded = 1;
        r->Header.cSign = 'F';
        r->Header.cVersion = '3';
        strcpy(r->Header.szDbsFile[0], db0);
        strcpy(r->Header.szDbsFile[1], db1);
        strcpy(r->Header.szDbsFile[2], db2);
        return r;
    }
    // The texts the notify window reached, in order; tests compare them as exact vectors, so a
    // missing clear of notify.reached breaks them.
    std::vector<std::string> Texts() const { return notify.Texts(); }
    // Records each driver call as text and answers with the results set through SetResult.
    FakeDriver fake;
    FrontWindow notify;
    // Records the message boxes shown, so a test can count new boxes and read their text.
    BoxWatch watch;
};

TEST_F(Labellers, DatabaseNamesAcrossLabellers)
{
    struct {
        const char *name;
        struct { bool open, loaded; const char *db[3]; } mac[4];
        const char *first0;
        const char *slot2;
        const char *pure;
        BOOL same;
    } cases[] = {
        {"one labeller", {{true, true, {"C:\\db\\A.DBS", "", ""}}}, "C:\\db\\A.DBS", nullptr, "A", TRUE},
        {"names differ only in case",
         {{true, true, {"C:\\db\\A.DBS", "", ""}}, {true, true, {"c:\\DB\\a.dbs", "", "X.DBS"}}},
         "C:\\db\\A.DBS", "X.DBS", "A", TRUE},
        {"an inactive labeller does not count",
         {{false, true, {"C:\\db\\Z.DBS", "", ""}}, {true, false, {"C:\\db\\Y.DBS", "", ""}},
          {true, true, {"", "", ""}}, {true, true, {"D:\\B.DBS", "", ""}}},
         "D:\\B.DBS", nullptr, "B", TRUE},
        {"an empty name agrees with any",
         {{true, true, {"", "S1.DBS", ""}}, {true, true, {"C:\\P.X.DBS", "", ""}}},
         "C:\\P.X.DBS", nullptr, "P.X", TRUE},
        {"slot 1 differs",
         {{true, true, {"A.DBS", "S1.DBS", ""}}, {true, true, {"A.DBS", "S2.DBS", ""}}},
         "A.DBS", nullptr, "", FALSE},
        {"no labeller", {}, nullptr, nullptr, "", TRUE},
    };
    // All four records are rewritten in each case, so a case never depends on the one before it.
    for (auto &c : cases) {
        for (int n = 0; n < 4; n++) {
            MacRecSt *r = Labeller(n, c.mac[n].db[0] ? c.mac[n].db[0] : "", c.mac[n].db[1] ? c.mac[n].db[1] : "",
                                   c.mac[n].db[2] ? c.mac[n].db[2] : "");
            // Labeller always sets open and loaded, so the case's own flags are put back here.
            r->IsOpen = c.mac[n].open;
            r->IsLoaded = c.mac[n].loaded;
        }
        // When no name is expected, the test does not check what is left in the buffer.
        char name[MAX_PATH] = "unchanged";
        EXPECT_EQ(GetFirstDbNameFnBL(name), c.first0 != nullptr) << c.name;
        if (c.first0) {
            EXPECT_STREQ(name, c.first0) << c.name;
        }
        // Slot 0's path is expected to match the first name. In "names differ only in case", slot
        // 2 is found on labeller 1 ("X.DBS") although labeller 0's slot 2 is empty.
        const char *found = FindDbSlotPathFnP(0);
        EXPECT_STREQ(found ? found : "(none)", c.first0 ? c.first0 : "(none)") << c.name;
        found = FindDbSlotPathFnP(2);
        EXPECT_STREQ(found ? found : "(none)", c.slot2 ? c.slot2 : "(none)") << c.name;
        // Boxes are counted before each check: one new box is expected only when the names differ.
        size_t boxes = watch.seen.size();
        EXPECT_EQ(CheckMacDbNamesFnBL(), c.same) << c.name;
        EXPECT_EQ(watch.seen.size(), boxes + (c.same ? 0 : 1)) << c.name << ": message 40990";
    }
    // Slot indexes outside 0 to 2 give null.
    EXPECT_EQ(FindDbSlotPathFnP(3), nullptr);
    EXPECT_EQ(FindDbSlotPathFnP(-1), nullptr);
    char text[256];
    // The last case, "no labeller", shows no box, so the newest box is the one from "slot 1
    // differs". It must contain the IDS_QVE_DBS_NAMES_DIFFER text.
    ASSERT_GT(LoadStringFnI(IDS_QVE_DBS_NAMES_DIFFER, text, sizeof text), 0);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_NE(watch.seen.back().text.find(text), std::string::npos);
}

// The front end gets the names without folder or extension, cut so the terminating zero fits
// inside size. For example, size 4 gives "BOX" and "PRO", and size 1 gives "".
TEST_F(Labellers, PureNamesInTheFrontEndsBuffers)
{
    Labeller(1, "C:\\data\\PRODUCTS.DBS");
    strcpy(g_MacRecords[1].FmtPath, "C:\\fmt\\BOX LABEL.FMT");
    struct { int n, size; const char *fmt, *dbs; } cases[] = {
        {1, 32, "BOX LABEL", "PRODUCTS"},
        {1, 4, "BOX", "PRO"},
        {1, 1, "", ""},
        {0, 32, "", "PRODUCTS"},   // the database name is the first active labeller's
        {7, 32, "", "PRODUCTS"},
        {-1, 32, "", "PRODUCTS"},
    };
    // Both buffers are filled with 'z', so any write at or past size shows up at index size.
    for (auto c : cases) {
        char fmt[40], dbs[40];
        memset(fmt, 'z', sizeof fmt);
        memset(dbs, 'z', sizeof dbs);
        VB_GetFmtNameFnV(c.n, fmt, c.size);
        VB_GetDbsNameFnV(c.n, dbs, c.size);
        EXPECT_STREQ(fmt, c.fmt) << c.n << " in " << c.size;
        EXPECT_STREQ(dbs, c.dbs) << c.n << " in " << c.size;
        EXPECT_EQ(fmt[c.size], 'z') << c.n << " in " << c.size;
        EXPECT_EQ(dbs[c.size], 'z') << c.n << " in " << c.size;
        // The format buffer is zero-filled after the name: with size 32 and "BOX LABEL" (9
        // characters), bytes 9 to 31 must be 0.
        for (int k = (int)strlen(c.fmt); k < c.size; k++)
            EXPECT_EQ(fmt[k], 0) << "zero-filled at " << k;
    }
    // The test only requires this call with a null buffer to return.
    VB_GetFmtNameFnV(1, nullptr, 32);
    // With its only loaded labeller unloaded, no active labeller has a database.
    // GetFirstDbPureNameFnI then returns 0 and zeroes all 8 bytes.
    g_MacRecords[1].IsLoaded = 0;
    char dbs[8];
    memset(dbs, 'z', sizeof dbs);
    EXPECT_EQ(GetFirstDbPureNameFnI(dbs, sizeof dbs), 0);
    EXPECT_EQ(std::string(dbs, sizeof dbs), std::string(sizeof dbs, '\0'));
}

TEST_F(Labellers, LabellerTestsAndFirstEnabled)
{
    // In the third case labeller 0 is not open, 1 is not loaded and 2 is disabled, so the first
    // enabled labeller is 3. With all disabled the answer is 0, the same as for labeller 0.
    struct { bool open[4], loaded[4], disabled[4]; int first; } cases[] = {
        {{true, true, true, true}, {true, true, true, true}, {false, false, false, false}, 0},
        {{true, true, true, true}, {true, true, true, true}, {true, true, false, false}, 2},
        {{false, true, true, true}, {true, false, true, true}, {false, false, true, false}, 3},
        {{true, true, true, true}, {true, true, true, true}, {true, true, true, true}, 0},
    };
    for (auto &c : cases) {
        for (int n = 0; n < 4; n++) {
            g_MacRecords[n].IsOpen = c.open[n];
            g_MacRecords[n].IsLoaded = c.loaded[n];
            g_MacRecords[n].IsDisabled = c.disabled[n];
        }
        EXPECT_EQ(GetFirstEnabledMacFnI(), c.first);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(VB_GetMacStatFnBL(n), (BOOL)c.disabled[n]);
    }
    // Indexes -1, 4 and 100 are outside the labellers. Getters answer false, -1, 0.0 or 0. Setters
    // must change no row set and make no driver call.
    for (int n : {-1, 4, 100}) {
        EXPECT_FALSE(IsMacActivePrinterFnBL(n));
        EXPECT_FALSE(VB_GetMacStatFnBL(n));
        EXPECT_EQ(VB_GetBMPAngleFnI(n), -1);
        EXPECT_EQ(VB_GetOriFmtViewZoomFnDB(n), 0.0);
        EXPECT_EQ(VB_GetFmtViewZoomNoFnI(n), 0);
        EXPECT_EQ(VB_GetPreviewFile(n, nullptr, nullptr, nullptr), 0);
        VB_SetActivePrinterFnV(n);
        SetMacEnableOnDriverFnV(n, 1);
        SetMacSelectedRowFnV(n, 0, 5);
        VB_ClearThermalCheckError(n);
        VB_NeedSetPrePrintFlagFnV(n);
    }
    // Every row is still -1, so SetMacSelectedRowFnV(n, 0, 5) with a bad n wrote nothing.
    for (auto &set : g_Engine.SelectedRowTable)
        for (int32_t row : set)
            EXPECT_EQ(row, -1);
    EXPECT_TRUE(fake.Calls().empty());
    // One active printer at a time.
    VB_SetActivePrinterFnV(2);
    // Making labeller 1 active after 2 must leave 2 inactive.
    VB_SetActivePrinterFnV(1);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(IsMacActivePrinterFnBL(n), n == 1);
}

TEST_F(Labellers, SameDateSettingsOutsideSpecialMode)
{
    // Only labellers 0 to 2 are compared, and 0 agrees with any value: {5,0,5,9} passes, {0,6,7,0}
    // fails on 6 against 7. With SpecialMode set, values that differ pass.
    struct { uint32_t v[4]; int special; BOOL want; } cases[] = {
        {{0, 0, 0, 0}, 0, TRUE},
        {{5, 0, 5, 9}, 0, TRUE},   // labeller 3 is not compared
        {{5, 6, 0, 0}, 0, FALSE},
        {{0, 6, 7, 0}, 0, FALSE},
        {{5, 6, 7, 0}, 1, TRUE},
    };
    for (auto c : cases) {
        for (int n = 0; n < 4; n++)
            g_MacRecords[n].Header.dwDateFlags = c.v[n];
        g_Engine.SpecialMode = c.special;
        EXPECT_EQ(CheckSameHeaderFieldFnBL(), c.want) << c.v[0] << "," << c.v[1] << "," << c.v[2];
    }
}

TEST_F(Labellers, SelectedRowsFollowTheRowSet)
{
    // Outside special mode, any labeller writes row set 0, and all four records' SlotRows follow
    // it.
    SetMacSelectedRowFnV(2, 1, 7);
    EXPECT_EQ(g_Engine.SelectedRowTable[0][1], 7);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(g_MacRecords[n].SlotRows[1], 7) << "every record follows set 0";
    // In special mode, labeller n writes its own set n, and only record n's SlotRows change.
    g_Engine.SpecialMode = 1;
    SetMacSelectedRowFnV(2, 1, 9);
    SetMacSelectedRowFnV(3, 4, 11);
    SetMacSelectedRowFnV(3, 5, 12);
    EXPECT_EQ(g_Engine.SelectedRowTable[2][1], 9);
    EXPECT_EQ(g_Engine.SelectedRowTable[3][4], 11);
    EXPECT_EQ(g_MacRecords[2].SlotRows[1], 9);
    EXPECT_EQ(g_MacRecords[3].SlotRows[4], 11);
    EXPECT_EQ(g_MacRecords[0].SlotRows[1], 7) << "labeller 0 follows set 0";

    // Closing a labeller's format clears its row set, active or not.
    Labeller(2);
    g_MacRecords[2].Header.bPrePrintArea = 1;
    // Record 2 was made active, so closing it calls the driver and sends two notices. Its
    // pre-print byte and loaded flag are cleared too.
    CloseMacFormatFnV(2);
    EXPECT_EQ(g_MacRecords[2].SlotRows[1], -1);
    EXPECT_EQ(g_MacRecords[3].SlotRows[4], 11);
    EXPECT_FALSE(g_MacRecords[2].IsLoaded);
    EXPECT_EQ(g_MacRecords[2].Header.bPrePrintArea, 0);
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"QvPrPrintNotify(2,12,(null))"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"02040", "02240"}));
    fake.ClearCalls();
    notify.reached.clear();
    // Labeller 3 was never made open, yet its row set is still cleared.
    CloseMacFormatFnV(3);
    EXPECT_EQ(g_MacRecords[3].SlotRows[4], -1);
    EXPECT_TRUE(fake.Calls().empty()) << "an inactive labeller tells nobody";
    EXPECT_TRUE(Texts().empty());
}

TEST_F(Labellers, EnableStateOnTheDriver)
{
    // The enable argument of the 0x8000 call is 1 unless the record is disabled. The start command
    // follows only when start is nonzero and the record is loaded, and it carries the same value.
    struct { bool loaded, disabled; int start; std::vector<std::string> calls; } cases[] = {
        {true, false, 1, {"QvPrIoControl(1,0x8000,1,0)", "QvPrSendLabelStartCommand(1,1)"}},
        {true, true, 1, {"QvPrIoControl(1,0x8000,0,0)", "QvPrSendLabelStartCommand(1,0)"}},
        {true, false, 0, {"QvPrIoControl(1,0x8000,1,0)"}},
        {false, false, 1, {"QvPrIoControl(1,0x8000,1,0)"}},
    };
    for (auto &c : cases) {
        // Labeller sets IsLoaded back to 1 before the case's own value is applied.
        Labeller(1)->IsLoaded = c.loaded;
        g_MacRecords[1].IsDisabled = c.disabled;
        fake.ClearCalls();
        notify.reached.clear();
        SetMacEnableOnDriverFnV(1, c.start);
        EXPECT_EQ(fake.Calls(), c.calls);
        EXPECT_EQ(Texts(), std::vector<std::string>{"01220"});
    }
}

TEST_F(Labellers, HeadCheckTextsAreBounded)
{
    Labeller(2);
    // answer, fill, lock and result are the fake's answers to the head check. With answer 1 and
    // lock 1, result '1' leaves HeadCheckOk 0, and '0' keeps it 1. Messages are written only when
    // answer and lock are both 1.
    struct { int answer, fill, lock; char result; BOOL want; bool message; uint32_t headOk; } cases[] = {
        {1, 1, 1, '1', TRUE, true, 0},
        {1, 1, 1, '0', TRUE, true, 1},
        {1, 1, 0, '1', TRUE, false, 1},
        {0, 1, 1, '1', FALSE, false, 1},
    };
    for (auto c : cases) {
        fake.SetResult("QvPrThermalHeadCheck", c.answer);
        fake.SetResult("QvPrThermalHeadCheck.fill", c.fill);
        fake.SetResult("QvPrThermalHeadCheck.lock", c.lock);
        fake.SetResult("QvPrThermalHeadCheck.result", c.result);
        // The record's flag, its message and message slot 0 are reset each case, so a message from
        // one case cannot pass for the next.
        g_MacRecords[2].HeadCheckOk = 1;
        g_MacRecords[2].SetMacMessageFnV(nullptr, 1);
        memset(MessageSlotTable[0], 0, sizeof MessageSlotTable[0]);
        char buffer[VB_HEAD_CHECK_TEXT + 8];
        memset(buffer, 'z', sizeof buffer);
        std::string name = std::to_string(c.answer) + "/" + std::to_string(c.lock) + "/" + c.result;
        EXPECT_EQ(VB_PrtHeadCheckFnBL(2, buffer), c.want) << name;
        if (c.want) {
            // On success the first VB_HEAD_CHECK_TEXT bytes must all be '1'.
            EXPECT_EQ(std::string(buffer, VB_HEAD_CHECK_TEXT), std::string(VB_HEAD_CHECK_TEXT, '1')) << name;
        }
        EXPECT_EQ(buffer[VB_HEAD_CHECK_TEXT], 'z') << name << ": the front end's buffer holds 510 bytes";
        std::string slot0 = MessageSlotTable[0];
        // When a message is written, slot 0 is filled to its size less one with '2', and the
        // record's message to MAC_MESSAGE_SIZE less one.
        EXPECT_EQ(slot0, c.message ? std::string(VB_MESSAGE_SLOT_SIZE - 1, '2') : "") << name;
        char message[MAC_MESSAGE_SIZE + 1] = "";
        g_MacRecords[2].GetMacMessageFnPCH(message, sizeof message);
        EXPECT_EQ(strlen(message), c.message ? (size_t)MAC_MESSAGE_SIZE - 1 : 0u) << name;
        EXPECT_EQ(g_MacRecords[2].HeadCheckOk, c.headOk) << name;
    }
    // An out-of-range labeller and an unbound driver both answer FALSE, even with a null buffer.
    EXPECT_FALSE(VB_PrtHeadCheckFnBL(4, nullptr));
    UnbindPrinterDriverFnBL(&g_Driver);
    EXPECT_FALSE(VB_PrtHeadCheckFnBL(2, nullptr)) << "no driver bound";
}

TEST_F(Labellers, ClearingAHeadCheckError)
{
    MacRecSt *r = Labeller(3);
    // A failed head check with an alarm and both message kinds set, all of which the clear must
    // undo.
    r->HeadCheckOk = 0;
    g_Engine.AlarmCode[3] = PRTEV_ALARM_4;
    r->SetMacMessageFnV("head", 0);
    r->SetMacMessageFnV("alternate", 1);
    // The value returned is the driver call's answer, here 1, and the call goes out once as 0x2000
    // with no data.
    EXPECT_EQ(VB_ClearThermalCheckError(3), 1) << "the driver's answer";
    EXPECT_EQ(r->HeadCheckOk, 1u);
    EXPECT_EQ(g_Engine.AlarmCode[3], 0);
    char message[MAC_MESSAGE_SIZE];
    EXPECT_STREQ(r->GetMacMessageFnPCH(message, sizeof message), "");
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"QvPrIoControl(3,0x2000,null,0)"});
}

TEST_F(Labellers, PrePrintRequestsAndNearEnd)
{
    Labeller(0);
    Labeller(1)->IsDisabled = 1;
    // In print mode the flag is set only for labeller 1 (disabled) and labeller 2 (never made
    // active). Enabled labeller 0 keeps FALSE. Outside print mode it is set for labeller 0 too.
    struct { BOOL inPrintMode; int n; BOOL want; } cases[] = {
        {FALSE, 0, TRUE}, {TRUE, 0, FALSE}, {TRUE, 1, TRUE}, {TRUE, 2, TRUE},
    };
    for (auto c : cases) {
        g_Engine.InPrintMode = c.inPrintMode;
        g_Engine.PrePrintNeeded[c.n] = FALSE;
        VB_NeedSetPrePrintFlagFnV(c.n);
        EXPECT_EQ(g_Engine.PrePrintNeeded[c.n], c.want) << c.inPrintMode << " " << c.n;
    }
    // VB_IsNearEnd passes on the driver's answer until VB_ClearNearEnd. After that it returns 0
    // without calling the driver, although the fake would answer 1.
    fake.SetResult("QvPrIsNearEnd", 1);
    EXPECT_EQ(VB_IsNearEnd(), 1);
    fake.SetResult("QvPrIsNearEnd", 0);
    EXPECT_EQ(VB_IsNearEnd(), 0);
    fake.SetResult("QvPrIsNearEnd", 1);
    VB_ClearNearEnd();
    fake.ClearCalls();
    EXPECT_EQ(VB_IsNearEnd(), 0);
    EXPECT_TRUE(fake.Calls().empty()) << "once cleared, the labellers are not asked";
}

// The paste file of the driver's position files: one record per format,
// labeller, product and database.
std::string PasteFile()
{
    // Field widths in the file header: Format 256, Mac 2, Product 32, Database 256, PastePos 6 and
    // ConveySpeed 2. No rows are added, so PastePosRecordIO writes the first record.
    DbsBytes d;
    d.Add("Format", 256).Add("Mac", 2).Add("Product", 32).Add("Database", 256).Add("PastePos", 6).Add("ConveySpeed", 2);
    return d.Bytes();
}

TEST_F(Labellers, PasteSettingsStoredAndResent)
{
    ScratchDir dir("paste");
    ASSERT_TRUE(WriteBytes(dir.file("PastePosAdjust.adj"), PasteFile()));
    // ConfigPath points the engine at the scratch folder that holds PastePosAdjust.adj.
    WritePrivateProfileStringA("Lm-510PrintAdjust", "ConfigPath", dir.path().c_str(), ZOLGetIniFileName());
    strcpy(Labeller(0, "C:\\db\\P.DBS")->FmtPath, "C:\\fmt\\A.FMT");
    strcpy(Labeller(2, "C:\\db\\P.DBS")->FmtPath, "C:\\fmt\\C.FMT");
    long offset = 120, speed = 0;
    // Only format A's record is written, with paste offset 120 and speed 0.
    ASSERT_TRUE(PastePosRecordIO("C:\\fmt\\A.FMT", "C:\\db\\P.DBS", "", 0, &offset, &speed, POSFILE_WRITE));

    // Level 0 goes out as 1, 2 as 3 and 4 as 5. Levels 6, 7 and -1 go out as 1.
    struct { int level; long sent; } cases[] = {{2, 3}, {0, 1}, {4, 5}, {6, 1}, {-1, 1}, {7, 1}};
    for (auto c : cases) {
        fake.ClearCalls();
        // Each active labeller gets its own format with the shared database, with last argument 0.
        // The new speed is stored in A's record, and its offset stays 120.
        VB_ConveySpeedFnV(c.level);
        std::string s = std::to_string(c.sent);
        std::vector<std::string> want = {
            "QvPrSendPasteSetting(0,C:\\fmt\\A.FMT,C:\\db\\P.DBS,," + s + ",0)",
            "QvPrSendPasteSetting(2,C:\\fmt\\C.FMT,C:\\db\\P.DBS,," + s + ",0)",
        };
        EXPECT_EQ(fake.Calls(), want) << "level " << c.level;
        long storedOffset = 0, stored = 0;
        ASSERT_TRUE(PastePosRecordIO("C:\\fmt\\A.FMT", "C:\\db\\P.DBS", "", 0, &storedOffset, &stored, POSFILE_READ));
        EXPECT_EQ(stored, c.sent) << "level " << c.level;
        EXPECT_EQ(storedOffset, 120) << "the paste position stays";
    }

    // The first active labeller's stored speed goes to every active one.
    VB_ConveySpeedFnV(3);
    fake.ClearCalls();
    notify.reached.clear();
    ResendPasteSettingsFnV();
    std::vector<std::string> want = {
        "QvPrSendPasteSetting(0,C:\\fmt\\A.FMT,C:\\db\\P.DBS,,4,1)",
        "QvPrSendPasteSetting(2,C:\\fmt\\C.FMT,C:\\db\\P.DBS,,4,1)",
    };
    EXPECT_EQ(fake.Calls(), want);
    EXPECT_EQ(Texts(), std::vector<std::string>{"00233"}) << "event 25 with the level";
}

TEST_F(Labellers, PrintingAChangedLabel)
{
    // f no-feed, c call, d changed; area = header pre-print byte; feed = the
    // record's feed flag; mode = the labeller's mode character; after =
    // FeedAfterCassete; need = PrePrintNeeded; lmode = LabellerMode.
    struct {
        // Worked rows: row 1 (area 0, feed 1, mode '0', f 0) sends the pre-print feed, both
        // notices, and drops the feed flag to 0. Row 3 differs only in f 1: no feed, and the flag
        // stays 1. Row 5 (area 1, c 1, d 1, mode '0') feeds and sets the flag to 1.
        int area, feed;
        char mode;
        int f, c, d, after, need, lmode;
        bool preFeed, feedDone;
        int feedAfter;
    } cases[] = {
        {0, 1, '0', 0, 0, 0, 0, 0, 1, true, true, 0},    // the feed after a pre-print label
        {0, 1, '1', 0, 0, 0, 0, 0, 1, false, false, 0},
        {0, 1, '0', 1, 0, 0, 0, 0, 1, false, false, 1},  // no feed wanted: the flag stays
        {0, 0, '0', 0, 1, 1, 0, 0, 1, false, false, 0},
        {1, 0, '0', 0, 1, 1, 0, 0, 1, true, true, 1},    // a call-up changed the data
        {1, 0, '0', 0, 1, 0, 0, 0, 1, false, false, 1},  // unchanged pre-print area
        {1, 0, '1', 0, 1, 1, 0, 0, 1, false, false, 1},
        {1, 0, '0', 0, 0, 1, 0, 0, 1, false, false, 0},
        {0, 0, '1', 0, 0, 0, 0, 1, 1, true, false, 0},   // a pre-print feed was asked for
        {0, 0, '1', 0, 0, 0, 0, 1, 2, false, false, 0},
        {0, 0, '1', 0, 0, 0, 1, 1, 1, false, false, 0},
        {0, 0, '1', 1, 0, 0, 0, 1, 1, false, false, 0},
    };
    // Labeller 1 is the only active record, so each case reaches the driver.
    MacRecSt *r = Labeller(1);
    char text[256], format[256];
    // The expected slot 15 text is the IDS_QVE_PREPRINT_FEED format filled in with 2.
    ASSERT_GT(LoadStringFnI(IDS_QVE_PREPRINT_FEED, format, sizeof format), 0);
    snprintf(text, sizeof text, format, 2);
    for (auto &c : cases) {
        r->Header.bPrePrintArea = (uint8_t)c.area;
        r->FeedFlag = (uint32_t)c.feed;
        g_Engine.PrePrintNeeded[1] = c.need;
        g_Engine.LabellerMode[1] = c.lmode;
        // A null value deletes the key, so after 0 means FeedAfterCassete is absent.
        WritePrivateProfileStringA("Print Condition", "FeedAfterCassete", c.after ? "1" : nullptr, ZOLGetIniFileName());
        fake.SetResult("QvPrIoControl.char", c.mode);
        fake.ClearCalls();
        notify.reached.clear();
        memset(MessageSlotTable[15], 0, sizeof MessageSlotTable[15]);
        char name[96];
        snprintf(name, sizeof name, "area %d feed %d mode %c f%d c%d d%d after %d need %d lmode %d", c.area, c.feed,
                 c.mode, c.f, c.c, c.d, c.after, c.need, c.lmode);
        PrintMacLabelFnV(1, c.f, c.c, c.d);
        // The 0x1000 call with 0 and the 0x400 call always come first; a pre-print feed adds
        // 0x1000 with 1.
        std::vector<std::string> io = {"QvPrIoControl(1,0x1000,0,0)", "QvPrIoControl(1,0x400,,0)"};
        if (c.preFeed)
            io.push_back("QvPrIoControl(1,0x1000,1,0)");
        EXPECT_EQ(fake.CallsOf("QvPrIoControl"), io) << name;
        auto call = fake.CallsOf("QvPrCallCode");
        ASSERT_EQ(call.size(), 1u) << name;
        // The single QvPrCallCode call carries f as its extra value and ends with c.
        EXPECT_NE(call[0].find("extra=" + std::to_string(c.f) + ","), std::string::npos) << call[0];
        EXPECT_EQ(call[0].substr(call[0].size() - 3), "," + std::to_string(c.c) + ")") << call[0];
        std::vector<std::string> notices;
        if (c.preFeed)
            notices.push_back("01151");
        if (c.feedDone)
            notices.push_back("01181");
        EXPECT_EQ(Texts(), notices) << name;
        EXPECT_STREQ(MessageSlotTable[15], c.preFeed ? text : "") << name;
        // A pre-print feed consumes PrePrintNeeded; without one the flag keeps the value the case
        // gave it.
        EXPECT_EQ(g_Engine.PrePrintNeeded[1], c.need && !c.preFeed) << name;
        EXPECT_EQ(r->FeedFlag, (uint32_t)c.feedAfter) << name;
    }
    // The key is deleted again, so later tests read no FeedAfterCassete.
    WritePrivateProfileStringA("Print Condition", "FeedAfterCassete", nullptr, ZOLGetIniFileName());

    // The driver refusing the label: message 40052, no end of feed.
    r->Header.bPrePrintArea = 1;
    fake.SetResult("QvPrIoControl.char", '0');
    fake.SetResult("QvPrCallCode", 0);
    notify.reached.clear();
    // Boxes are counted first, so exactly one new box is expected when QvPrCallCode answers 0.
    size_t boxes = watch.seen.size();
    PrintMacLabelFnV(1, 0, 1, 1);
    EXPECT_EQ(watch.seen.size(), boxes + 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"01151"});
    // A labeller that is not active is not touched.
    fake.ClearCalls();
    PrintMacLabelFnV(2, 0, 1, 1);
    PrintMacLabelFnV(-1, 0, 1, 1);
    EXPECT_TRUE(fake.Calls().empty());
}

TEST_F(Labellers, LabelDataOnlyForTheLinerlessLabeller)
{
    // Only the linerless type gets a kind 1 label data command; the 200 and 300 dpi types get
    // none.
    struct { uint16_t type; size_t sent; } cases[] = {
        {PRT_TYPE_LM510LL, 1}, {PRT_TYPE_LM510_200, 0}, {PRT_TYPE_LM510_300, 0},
    };
    for (auto c : cases) {
        Labeller(0)->Header.wPrtType = c.type;
        fake.ClearCalls();
        SendLabelDataFnV(0);
        EXPECT_EQ(fake.CallsOf("QvSendLabelDataCommand(0,{kind=1,").size(), c.sent) << c.type;
    }
    // An out-of-range labeller is expected just to return.
    SendLabelDataFnV(4);
}

TEST_F(Labellers, LabelDataSentWithTheBlankBandsCut)
{
    uint16_t density = g_PrintDataB.wDensity;
    // One dot per unit, so the expected lengths read directly in dots: 600 minus the band from 100
    // to 400 gives 300.
    g_PrintDataB.wDensity = 100;   // a dot per format unit
    MacRecSt *r = Labeller(0);
    r->Header.wPrtType = PRT_TYPE_LM510LL;
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 600;
    // An empty label: a band is blank all through.
    struct { bool band; const char *sent; } cases[] = {
        {false, "w=400,l=600,"},
        {true, "w=400,l=300,"},
    };
    for (auto c : cases) {
        r->BandOn[0] = c.band;
        r->BandTop[0] = 100;
        r->BandBottom[0] = 400;
        // Every send draws the format afresh before it cuts again.
        for (int send = 0; send < 2; send++) {
            fake.ClearCalls();
            SendLabelDataFnV(0);
            EXPECT_EQ(fake.CallsOf(std::string("QvSendLabelDataCommand(0,{kind=1,") + c.sent).size(), 1u)
                << c.sent << " send " << send;
        }
    }
    g_PrintDataB.wDensity = density;
}

TEST_F(Labellers, DisablingInBothModes)
{
    QvUsbHookReset();
    for (int n = 0; n < 4; n++)
        Labeller(n);
    // Outside special mode the flag toggles.
    for (uint32_t want : {1u, 0u}) {
        notify.reached.clear();
        EXPECT_EQ(VB_DisableMacFnSW(2, 1, 0), 1);
        EXPECT_EQ(g_MacRecords[2].IsDisabled, want);
        EXPECT_EQ(Texts(), std::vector<std::string>{"02220"});
    }
    // While printing nothing changes.
    g_Engine.InPrinting = TRUE;
    EXPECT_EQ(VB_DisableMacFnSW(2, 1, 0), 0);
    EXPECT_EQ(g_MacRecords[2].IsDisabled, 0u);
    EXPECT_EQ(VB_DisableMacFnSW(7, 1, 0), 0);

    // In special mode the chosen labeller becomes the only one.
    g_Engine.SpecialMode = 1;
    g_MacRecords[3].HeadCheckOk = 0;
    QvUsbHookReset();
    fake.ClearCalls();
    notify.reached.clear();
    // The driver gets each labeller's enable state in order 0 to 3: only 3 is enabled and started.
    // Then comes 3's paste setting, whose names are empty because Labeller gave it none. The
    // controller link is marked busy and then freed around the switch.
    EXPECT_EQ(VB_DisableMacFnSW(3, 1, 0), 1);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(g_MacRecords[n].IsDisabled, n == 3 ? 0u : 1u) << n;
    std::vector<std::string> busy;
    for (auto &c : QvUsbHookCalls())
        if (c.compare(0, 15, "QvBusyStatusFnV") == 0)
            busy.push_back(c);
    EXPECT_EQ(busy, (std::vector<std::string>{"QvBusyStatusFnV(1)", "QvBusyStatusFnV(0)"}));
    std::vector<std::string> want = {
        "QvPrIoControl(0,0x8000,0,0)", "QvPrSendLabelStartCommand(0,0)",
        "QvPrIoControl(1,0x8000,0,0)", "QvPrSendLabelStartCommand(1,0)",
        "QvPrIoControl(2,0x8000,0,0)", "QvPrSendLabelStartCommand(2,0)",
        "QvPrIoControl(3,0x8000,1,0)", "QvPrSendLabelStartCommand(3,1)",
        "QvPrSendPasteSetting(3,,,,0,0)",
    };
    EXPECT_EQ(fake.Calls(), want) << "no label while the head check failed";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"00220", "01220", "02220", "03220"}));
    // With the head check passed the labeller gets its label.
    g_MacRecords[3].HeadCheckOk = 1;
    fake.ClearCalls();
    // With the head check passed, the repeat call sends labeller 3's label once and no start
    // command.
    EXPECT_EQ(VB_DisableMacFnSW(3, 0, 0), 1);
    EXPECT_EQ(fake.CallsOf("QvPrCallCode(3,").size(), 1u);
    EXPECT_EQ(fake.CallsOf("QvPrSendLabelStartCommand").size(), 0u);
    // Resets the USB hooks, so later tests see neither these calls nor a busy link.
    QvUsbHookReset();
}

// A switch in special mode that fails for want of memory (here making the
// running job's history row, as labeller 0 worked on another row than
// labeller 3) answers 0 with the box of no memory and leaves the
// controller link free: while it is busy every print request is dropped.
TEST_F(Labellers, ASwitchThatFailsLeavesTheControllerLinkFree)
{
    char noMemory[256] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    ScratchDir dir("switch");
    for (int n = 0; n < 4; n++)
        Labeller(n);
    g_Engine.SpecialMode = 1;
    // Labellers 0 and 3 hold different rows in set 0, so the switch must write the running job's
    // history row.
    g_Engine.SelectedRowTable[0][0] = 1;
    g_Engine.SelectedRowTable[3][0] = 2;
    strcpy(HistoryDefPath, dir.file("HIST.DBS").c_str());
    strcpy(HistoryFilePath, dir.file("HIST.hdt").c_str());
    HistoryPending = 1;
    QvUsbHookReset();
    // Makes the next allocation fail, so the switch returns 0 and shows the no-memory box.
    FailNextAllocationFnV();
    EXPECT_EQ(VB_DisableMacFnSW(3, 0, 0), 0);
    EXPECT_TRUE(AllocationFailedFnB()) << "the switch allocates nothing";
    EXPECT_FALSE(QvBusyStatusCheckFnBL()) << "the controller link left busy";
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, noMemory);
    // History paths and pending state are cleared, and waiting rows are forgotten, so nothing is
    // written after this test.
    HistoryDefPath[0] = HistoryFilePath[0] = '\0';
    HistoryPending = 0;
    ForgetWaitingHistoryRowsFnV();
    QvUsbHookReset();
}

TEST_F(Labellers, ClosingAFormatWritesTheRunningJobsRow)
{
    ScratchDir dir("closefmt");
    DbsBytes def;
    def.Add("Qty", 6, DBS_FK_QUANTITY).Add("Seq", 6, DBS_FK_SEQUENCE);
    ASSERT_TRUE(WriteBytes(dir.file("HIST.DBS"), def.Bytes()));
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", dir.file("HIST.DBS").c_str(), ZOLGetIniFileName());
    LoadHistoryDefFnV();
    ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
    std::string history = HistoryFilePath;
    // Reads the history file's row count as a 32-bit value at byte 76. It gives 0xFFFFFFFF when
    // the file cannot be read or is shorter than 80 bytes.
    auto rows = [&]() {
        std::string bytes;
        return ReadBytes(history, &bytes) && bytes.size() >= 80 ? GetU32(bytes, 76) : 0xFFFFFFFFul;
    };
    ASSERT_EQ(rows(), 0ul);

    MacRecSt *a = Labeller(0), *b = Labeller(1);
    // Labeller 0 holds no items of its own.
    a->Header.wItemCount = 0;
    InitInputItemsFnV();
    InputItemCount = 1;
    // Input item 0 is shared by labellers 0 and 1: flags 3 has one bit per labeller. Closing
    // labeller 0 is expected to leave 2.
    InputItemTable[0].dwFlags = 3;
    InputItemTable[0].wItem[0] = InputItemTable[0].wItem[1] = 0;
    strcpy(InputItemTable[0].szName, "shared");
    g_Engine.SelectedRowTable[0][0] = 4;
    // A print count of 10 with history pending gives the running job a row to write when its
    // format closes.
    SetPrintCountFnV(10, 0);
    HistoryPending = 1;
    notify.reached.clear();
    EXPECT_EQ(VB_CloseFmtFile(0), 1);
    EXPECT_EQ(rows(), 1ul) << "one row for the job that was running";
    EXPECT_FALSE(a->IsLoaded);
    EXPECT_EQ(InputItemTable[0].dwFlags, 2u);
    EXPECT_EQ(g_Engine.SelectedRowTable[0][0], -1);
    std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    // Only the last two notices are pinned, namely those of the close itself.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()), (std::vector<std::string>{"00040", "00240"}));
    // Another close of a labeller that holds no format writes nothing more.
    HistoryPending = 1;
    // Labeller 0 is already unloaded, so this close returns 1 but writes no second row.
    EXPECT_EQ(VB_CloseFmtFile(0), 1);
    EXPECT_EQ(rows(), 1ul);
    // The last format closed: the counts go.
    g_Engine.SelectedRowTable[1][2] = 3;
    // Labeller 1 held the last loaded format: closing it also empties the input items and zeroes
    // the print counts.
    EXPECT_EQ(VB_CloseFmtFile(1), 1);
    EXPECT_FALSE(b->IsLoaded);
    EXPECT_EQ(InputItemCount, 0);
    EXPECT_EQ(g_Engine.SelectedRowTable[1][2], -1);
    PrintCountSt counts;
    GetPrintCountFnV(&counts);
    EXPECT_EQ(counts.quantity, 0u);
    EXPECT_EQ(VB_CloseFmtFile(4), 0);
    EXPECT_EQ(VB_CloseFmtFile(-1), 0);
    HistoryPending = 0;
    // The ini key is removed, and the definition is reloaded, so no history definition carries
    // over to later tests.
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", nullptr, ZOLGetIniFileName());
    LoadHistoryDefFnV();
}

TEST_F(Labellers, ZoomStepsAndQuarterTurns)
{
    // The preview is drawn at the label's dots: 8 a millimetre.
    const uint16_t density = g_PrintDataB.wDensity;
    // At density 80 a format unit is 0.8 dot: 400 × 80 / 100 = 320 and 800 gives 640, the dot
    // sizes set below.
    g_PrintDataB.wDensity = 80;
    MacRecSt *r = Labeller(2);
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 800;
    r->LabelWidthDots = 320;
    r->LabelLengthDots = 640;
    EXPECT_EQ(VB_SetPreviewSize(2, 400, 200), 0);
    // The box in format units, as the front end's pixels give it at the
    // driver's density.
    r->PreviewBoxWidth = 800;
    r->PreviewBoxHeight = 200;
    // Computes the base zoom from the box and label size. The zoom steps then go 1, 2, 3 and back
    // to 1, at 1, 1.5 and 2 times the base, never above 2.0.
    CalcPreviewZoomFnV(r);
    double base = VB_GetOriFmtViewZoomFnDB(2);
    ASSERT_GT(base, 0.0);
    struct { int step; double factor; } steps[] = {{1, 1.0}, {2, 1.5}, {3, 2.0}, {1, 1.0}, {2, 1.5}};
    for (auto s : steps) {
        notify.reached.clear();
        VB_ChangeViewZoomFnV(2);
        EXPECT_EQ(VB_GetFmtViewZoomNoFnI(2), s.step);
        EXPECT_DOUBLE_EQ(r->Zoom, base * s.factor > 2.0 ? 2.0 : base * s.factor) << "step " << s.step;
        EXPECT_EQ(Texts(), (std::vector<std::string>{"02041", "02241"})) << "step " << s.step;
        EXPECT_EQ(VB_GetOriFmtViewZoomFnDB(2), base) << "the base zoom stays";
    }
    // Quarter turns: the fit follows the turned label and the step stays.
    double straightFit = r->FitZoom;
    r->Rotation = 1;
    CalcPreviewZoomFnV(r);
    double turnedFit = r->FitZoom;
    r->Rotation = 0;
    CalcPreviewZoomFnV(r);
    r->SetMacZoomFnV(straightFit * 1.5);
    EXPECT_NE(straightFit, turnedFit);
    // A direction of -1 adds 90 degrees and +1 takes 90 away, wrapping from 0 to 270. Reset 1
    // returns to 0 whatever the direction.
    struct { int direction, reset, angle; } turns[] = {{-1, 0, 90}, {-1, 0, 180}, {1, 0, 90}, {1, 0, 0}, {1, 0, 270}, {1, 1, 0}};
    for (auto t : turns) {
        notify.reached.clear();
        EXPECT_TRUE(VB_ChangeBMPAngleFnBL(2, t.direction, t.reset));
        EXPECT_EQ(VB_GetBMPAngleFnI(2), t.angle);
        bool turned = t.angle == 90 || t.angle == 270;
        // Each turn refits to the turned label and keeps the 1.5 ratio, capped at 2.0.
        EXPECT_DOUBLE_EQ(r->FitZoom, turned ? turnedFit : straightFit) << t.angle;
        EXPECT_DOUBLE_EQ(r->Zoom, std::min(r->FitZoom * 1.5, 2.0)) << t.angle;
        uint16_t w = 0, h = 0;
        EXPECT_EQ(VB_GetPreviewFile(2, nullptr, &w, &h), 1);
        // The preview file's size is the label's dots times the zoom, with width and length
        // swapped at 90 and 270.
        EXPECT_EQ(w, (uint16_t)((turned ? 640 : 320) * r->Zoom)) << t.angle;
        EXPECT_EQ(h, (uint16_t)((turned ? 320 : 640) * r->Zoom)) << t.angle;
        EXPECT_EQ(Texts(), (std::vector<std::string>{"02041", "02241"})) << t.angle;
    }
    // Closing the format ends the zoom steps; a labeller without a format
    // has no base zoom to step from.
    VB_CloseFmtFile(2);
    EXPECT_EQ(VB_GetFmtViewZoomNoFnI(2), 0);
    VB_ChangeViewZoomFnV(2);
    EXPECT_EQ(VB_GetFmtViewZoomNoFnI(2), 0);
    VB_ChangeViewZoomFnV(9);
    EXPECT_TRUE(VB_ChangeBMPAngleFnBL(9, 1, 0));
    g_PrintDataB.wDensity = density;
}

}  // namespace

namespace {

// The fixture is reused without change to test the per-labeller forwarding functions.
class Forwarders : public Labellers {};

TEST_F(Forwarders, OutsideTheLabellersNothingIsReachedOrAnswered)
{
    // Every record is made active with a format, a database and PartialMode 1. Any write through a
    // bad index would then show against these values.
    for (int k = 0; k < ENGINE_LABELLERS; k++) {
        MacRecSt *r = Labeller(k, "A.DBS");
        strcpy(r->FmtPath, "C:\\fmt\\A.FMT");
        r->PartialMode = 1;
    }
    std::vector<std::string> headers;
    // Header snapshots taken here are compared byte for byte after all the bad-index calls.
    for (auto &r : g_MacRecords)
        headers.push_back(std::string((const char *)&r.Header, sizeof r.Header));
    for (int n : {-1, 4, 1000}) {
        const void *pointers[] = {
            GetMacFormatNameFnPUB(n), GetMacFmtHeaderFnP(n), GetMacItemEntryFnP(n, 0), GetMacItemDataFnP(n, 0),
            GetMacItemDataAreaFnP(n), GetMacItemTextFnP(n, 0), GetMacItemBufferFnI(n, 0), GetMacMessageFnP(n),
            GetMacPrintBitmapFnH(n), MakeMacStripeBitmapFnH(n),
        };
        for (const void *p : pointers)
            EXPECT_EQ(p, nullptr) << n;
        // Text outputs start as "kept" and must come back unchanged for a bad index.
        char text[FMT_COMPARE_TEXT_SIZE] = "kept", names[16] = "kept";
        struct { const char *what; int got, want; } answers[] = {
            {"item length", GetMacItemMaxLenFnI(n, 0), 0},
            {"changing items", GetMacStateFnI(n), 0},
            {"head check", GetMacHeadCheckFnI(n), 0},
            {"pre-print", CheckMacPrePrintFnI(n), 0},
            {"message set", SetMacMessageFnI(n, "x", 0), 0},
            {"slot item names", GetMacDbItemNamesFnBL(n, 0, names, sizeof names), FALSE},
            {"row quantity", GetMacOptionFnI(n), -1},
            {"size compared", CompareMacFormatSizeFnSW(n, "B.FMT", text), 0},
            {"value set-up", LoadMacCalloutFnSW(n), -1},
            {"values", UpdateMacItemValuesFnSW(n, 1), 0xFFFF},
        };
        for (auto &a : answers)
            EXPECT_EQ(a.got, a.want) << a.what << " of " << n;
        EXPECT_STREQ(text, "kept");
        EXPECT_STREQ(names, "kept");
        // Each buffer is one byte or more longer than the function may write, and prefilled with
        // 'z'. The slot name must be zeroed over MAC_DB_NAME_SIZE bytes with its last byte left as
        // it was.
        char slot[MAC_DB_NAME_SIZE + 1], path[DBLOOKUP_PATH_SIZE], pure[8];
        memset(slot, 'z', sizeof slot);
        memset(path, 'z', sizeof path);
        memset(pure, 'z', sizeof pure);
        GetMacDbSlotNameFnV(n, 0, slot);
        GetMacItemDataPathFnV(n, 0, path);
        GetMacFormatPureNameFnV(n, pure, sizeof pure);
        EXPECT_EQ(std::string(slot, MAC_DB_NAME_SIZE), std::string(MAC_DB_NAME_SIZE, '\0')) << n;
        EXPECT_EQ(slot[MAC_DB_NAME_SIZE], 'z');
        EXPECT_STREQ(path, "");
        EXPECT_EQ(std::string(pure, sizeof pure), std::string(sizeof pure, '\0'));
        SetMacDbSlotNameFnV(n, 0, "B.DBS");
        SetMacHeadCheckFnV(n, 0);
        SetMacOptionFnV(n, 1);
        SetMacPreviewFlagFnV(n, 0);
        SetMacLabelSizeFnV(n, -1, -1);
        MacDbsRecordFnV(n, 0, 0);
        CopyMacCountersFnV(n);
        SaveMacCountersFnV(n);
        DeleteMacBitmapFnV(n);
        PrepareMacLabelDataFnV(n);
    }
    // The bad-index setters must have changed no record: headers, head check, stop-on-error,
    // partial mode, message and bitmap are all as set.
    for (int k = 0; k < ENGINE_LABELLERS; k++) {
        const MacRecSt &r = g_MacRecords[k];
        EXPECT_EQ(std::string((const char *)&r.Header, sizeof r.Header), headers[k]) << k;
        EXPECT_EQ(r.HeadCheckOk, 1u) << k;
        EXPECT_EQ(r.StopOnError, 0u) << k;
        EXPECT_EQ(r.PartialMode, 1u) << k;
        EXPECT_STREQ(r.MacMessage, "") << k;
        EXPECT_EQ(r.PrintBitmap, nullptr) << k;
    }
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_TRUE(watch.seen.empty());
}

TEST_F(Forwarders, RowOfTheOpenDatabaseFillsOneLabellersSlot)
{
    ScratchDir dir("macrow");
    DbsBytes db;
    db.Add("CODE", 4).Add("NAME", 8);
    db.Values({"A1", "apples"}).Values({"B2", "pears"});
    ASSERT_TRUE(WriteBytes(dir.file("main.dbs"), db.Bytes()));
    // Labellers 1 and 2: an item of slot 1 on NAME, one of slot 2 on CODE.
    for (int n : {1, 2}) {
        MacRecSt *r = Labeller(n, "main.dbs", "main.dbs");
        std::string body(TEXT_ITEM_SIZE, '\0');
        for (unsigned slot : {1u, 2u}) {
            // One text item per slot, fed from a database column. ValuePtr points item i at 16
            // bytes of ValuePool from offset 16 × i.
            int i = PutItem(r, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 8, body, ITEM_FLAG_PRINT | slot);
            r->Items[i].wBodySize = (uint16_t)(slot == 1 ? 1 : 0);
            r->ValuePtr[i] = (char *)r->ValuePool + 16 * i;
        }
    }
    // Items 0 and 1 of labeller n, that is, its slot 1 and slot 2 values.
    auto values = [](int n) {
        return std::vector<std::string>{g_MacRecords[n].GetItemValueFnP(0), g_MacRecords[n].GetItemValueFnP(1)};
    };
    using Values = std::vector<std::string>;
    ASSERT_TRUE(OpenEngineDbFnBL(dir.file("main.dbs").c_str(), 0));
    // Slot index 0 fills slot 1's item: labeller 1 at row 1 gets "pears". Index 1 fills slot 2's
    // item: labeller 2 at row 0 gets "A1". Row -1, slot 3 and a closed database leave every value
    // as it was.
    struct { const char *what; int n, slot, row; bool open; Values one, two; } steps[] = {
        {"slot 1 of labeller 1", 1, 0, 1, true, {"pears", ""}, {"", ""}},
        {"slot 2 of labeller 2", 2, 1, 0, true, {"pears", ""}, {"", "A1"}},
        {"no row", 1, 0, -1, true, {"pears", ""}, {"", "A1"}},
        {"no such slot", 2, 3, 0, true, {"pears", ""}, {"", "A1"}},
        {"no database open", 2, 0, 0, false, {"pears", ""}, {"", "A1"}},
    };
    for (auto &s : steps) {
        if (!s.open)
            CloseEngineDbFnV();
        MacDbsRecordFnV(s.n, s.slot, s.row);
        EXPECT_EQ(values(1), s.one) << s.what;
        EXPECT_EQ(values(2), s.two) << s.what;
    }
}

TEST_F(Forwarders, PrePrintAreaComparedOnTheLabellersOwnCanvas)
{
    uint16_t density = g_PrintDataB.wDensity;
    g_PrintDataB.wDensity = 100;   // a dot per format unit
    MacRecSt *r = Labeller(3);
    r->Header.wLabelWidth = 160;
    r->Header.wLabelLength = 100;
    // -1 for both sizes takes the header's 160 by 100, which at one dot per unit makes a 160 by
    // 100 dot bitmap.
    SetMacLabelSizeFnV(3, -1, -1);   // the header's size
    ASSERT_NE(GetMacPrintBitmapFnH(3), nullptr);
    EXPECT_EQ(r->LabelWidthDots, 160);
    EXPECT_EQ(r->LabelLengthDots, 100);
    GivePrePrintArea(r);
    // CheckMacPrePrintFnI returns 1 when the area differs from the one it kept and keeps the new
    // one, so an immediate second check gives 0.
    EXPECT_EQ(CheckMacPrePrintFnI(3), 1) << "the white label against the empty buffer";
    EXPECT_EQ(CheckMacPrePrintFnI(3), 0) << "the area was kept";
    // A 3 by 3 black patch near the bottom left changes labeller 3's area once. Checking labeller
    // 2 does not consume that change.
    PatBlt(r->PrintDc, 5, 95, 3, 3, BLACKNESS);
    EXPECT_EQ(CheckMacPrePrintFnI(2), 0) << "another labeller";
    EXPECT_EQ(CheckMacPrePrintFnI(3), 1);
    EXPECT_EQ(CheckMacPrePrintFnI(3), 0);
    g_PrintDataB.wDensity = density;
}

TEST_F(Forwarders, SlotNamesSetCutAndCopiedWhole)
{
    MacRecSt *r = Labeller(1);
    r->Header.wPrtType = PRT_TYPE_LM510LL;   // right behind slot 3's name
    std::string x254(254, 'x');
    // Names longer than 255 bytes are cut to 255. A cut never splits a double-byte character, so
    // 254 'x' plus one is cut to 254. Slot 3 does not exist: setting it stores nothing, and
    // reading it gives "".
    struct { int slot; std::string name, stored; } cases[] = {
        {0, "C:\\db\\A.DBS", "C:\\db\\A.DBS"},
        {2, std::string(300, 'y'), std::string(255, 'y')},
        {1, x254 + "\x82\xa0" "zz", x254},   // a double-byte character is not cut in two
        {1, "", ""},
        {3, "C:\\X.DBS", ""},                 // no such slot
    };
    for (auto &c : cases) {
        SetMacDbSlotNameFnV(1, c.slot, c.name.c_str());
        char copy[MAC_DB_NAME_SIZE + 1];
        memset(copy, 'z', sizeof copy);
        GetMacDbSlotNameFnV(1, c.slot, copy);
        EXPECT_EQ(std::string(copy), c.stored) << c.slot;
        // The copy never writes past MAC_DB_NAME_SIZE bytes.
        EXPECT_EQ(copy[MAC_DB_NAME_SIZE], 'z') << c.slot;
    }
    // The printer type right behind slot 3's name must survive every set, and slot 0's name must
    // survive the later ones.
    EXPECT_EQ(r->Header.wPrtType, PRT_TYPE_LM510LL);
    EXPECT_STREQ(r->Header.szDbsFile[0], "C:\\db\\A.DBS");
}

// The previews the front end shows after each zoom step and quarter turn,
// copied for the outside check into a folder of their own: a filled square
// marks the label's top left corner. The check works out each file's size
// and the corner the turn puts the mark in.
TEST_F(Forwarders, PreviewFilesOfTheZoomStepsAndTurns)
{
    std::string folder = ProgramFolder() + "previews_out";
    // The folder is made afresh, because CopyFileA is called with failIfExists TRUE and would
    // refuse files from a previous run.
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const uint16_t density = g_PrintDataB.wDensity;
    g_PrintDataB.wDensity = 80;   // 8 dots a millimetre
    MacRecSt *r = Labeller(2);
    r->Header.wLabelWidth = 400;
    r->Header.wLabelLength = 800;
    r->LabelWidthDots = 320;
    r->LabelLengthDots = 640;
    r->PreviewBoxWidth = 800;
    r->PreviewBoxHeight = 200;
    ShapeItemSt mark = {};
    // A filled 100 by 100 unit box with line width 5 at the item's origin, the mark the outside
    // check looks for.
    mark.dwFlags = SHF_FILLED_BOX;
    mark.sWidth = mark.sHeight = 100;
    mark.wLineWidth = 5;
    PutItem(r, ITEM_KIND_BOX, 0, std::string((const char *)&mark, sizeof mark));
    CalcPreviewZoomFnV(r);
    // 0: a zoom step; -1: a quarter turn.
    struct { int turn, step, angle; } steps[] = {
        {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 1, 0}, {-1, 1, 90}, {-1, 1, 180},
        {0, 2, 180}, {-1, 2, 270}, {0, 3, 270}, {-1, 3, 0},
    };
    int k = 0;
    for (auto s : steps) {
        if (s.turn)
            VB_ChangeBMPAngleFnBL(2, s.turn, 0);
        else
            VB_ChangeViewZoomFnV(2);
        ASSERT_EQ(VB_GetFmtViewZoomNoFnI(2), s.step);
        ASSERT_EQ(VB_GetBMPAngleFnI(2), s.angle);
        char path[MAC_PATH_SIZE] = "";
        ASSERT_EQ(VB_GetPreviewFile(2, path, nullptr, nullptr), 1);
        char name[64];
        // Files are numbered in step order with their zoom step and angle, for example
        // "\05_step1_angle90.bmp" for the first quarter turn.
        snprintf(name, sizeof name, "\\%02d_step%d_angle%d.bmp", ++k, s.step, s.angle);
        EXPECT_TRUE(CopyFileA(path, (folder + name).c_str(), TRUE)) << name;
    }
    g_PrintDataB.wDensity = density;
}

}  // namespace
