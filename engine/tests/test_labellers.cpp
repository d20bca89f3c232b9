// The per-labeller layer: the tests across labellers, the selected rows,
// the driver's enable state, paste settings and conveyor speed, the head
// check and the front end's buffers.
#include "host.h"
#include <string.h>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "driver.h"
#include "engine.h"
#include "filebytes.h"
#include "labellers.h"
#include "labellersres.h"
#include "macrec.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

class Labellers : public testing::Test {
protected:
    // Each test starts with the driver bound, the engine attached and the FrontWindow registered
    // as the notify window, so the WM_SETTEXT texts the engine sends land in notify.reached. The
    // record of calls and texts is cleared after this setup.
    void SetUp() override
    {
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        fake.ClearCalls();
        notify.reached.clear();
    }
    void TearDown() override
    {
        // Resets the flags tests set on every one of the ENGINE_LABELLERS records, restores the
        // engine state, deletes the "Lm-510PrintAdjust" ini section (a null key deletes the whole
        // section) and resets the driver, so no test sees the one before.
        UnbindPrinterDriverFnBL(&g_Driver);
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
        g_Engine = EngineStateInitial();
        WritePrivateProfileStringA("Lm-510PrintAdjust", nullptr, nullptr, ZOLGetIniFileName());
        fake.Reset();
    }
    // Makes labeller n open and loaded with an 'F','3' header and three database slot names; the
    // names are copied with strcpy, so they must fit szDbsFile.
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
    std::vector<std::string> Texts() const
    {
        // Keeps only WM_SETTEXT messages, in the order they arrived.
        std::vector<std::string> texts;
        for (auto &r : notify.reached)
            if (r.msg == WM_SETTEXT)
                texts.push_back(r.text);
        return texts;
    }
    FakeDriver fake;
    FrontWindow notify;
    BoxWatch watch;
};

TEST_F(Labellers, DatabaseNamesAcrossLabellers)
{
    // mac holds up to four labellers; those a case leaves out are zero, so they are closed and
    // have null names, which the loop turns into "".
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
    // A labeller counts only when open and loaded. In the third case labeller 0 (closed), 1 (not
    // loaded) and 2 (no names) are passed over, so D:\B.DBS is the first name. Names are compared
    // without regard to case and an empty name agrees with any, so only "slot 1 differs" gives
    // FALSE.
    for (auto &c : cases) {
        for (int n = 0; n < 4; n++) {
            MacRecSt *r = Labeller(n, c.mac[n].db[0] ? c.mac[n].db[0] : "", c.mac[n].db[1] ? c.mac[n].db[1] : "",
                                   c.mac[n].db[2] ? c.mac[n].db[2] : "");
            r->IsOpen = c.mac[n].open;
            r->IsLoaded = c.mac[n].loaded;
        }
        char name[MAX_PATH] = "unchanged";
        EXPECT_EQ(GetFirstDbNameFnBL(name), c.first0 != nullptr) << c.name;
        if (c.first0) {
            EXPECT_STREQ(name, c.first0) << c.name;
        }
        // Slots are searched across the active labellers; in the second case slot 2 is empty on
        // labeller 0 and found on labeller 1.
        const char *found = FindDbSlotPathFnP(0);
        EXPECT_STREQ(found ? found : "(none)", c.first0 ? c.first0 : "(none)") << c.name;
        found = FindDbSlotPathFnP(2);
        EXPECT_STREQ(found ? found : "(none)", c.slot2 ? c.slot2 : "(none)") << c.name;
        size_t boxes = watch.seen.size();
        EXPECT_EQ(CheckMacDbNamesFnBL(), c.same) << c.name;
        // A mismatch shows exactly one message box; agreement shows none.
        EXPECT_EQ(watch.seen.size(), boxes + (c.same ? 0 : 1)) << c.name << ": message 40990";
    }
    // Slot numbers outside 0 to 2 give null.
    EXPECT_EQ(FindDbSlotPathFnP(3), nullptr);
    EXPECT_EQ(FindDbSlotPathFnP(-1), nullptr);
    char text[256];
    ASSERT_GT(LoadStringFnI(IDS_QVE_DBS_NAMES_DIFFER, text, sizeof text), 0);
    ASSERT_FALSE(watch.seen.empty());
    // The last box must contain the IDS_QVE_DBS_NAMES_DIFFER text loaded from the resources.
    EXPECT_NE(watch.seen.back().text.find(text), std::string::npos);
}

TEST_F(Labellers, PureNamesInTheFrontEndsBuffers)
{
    Labeller(1, "C:\\data\\PRODUCTS.DBS");
    strcpy(g_MacRecords[1].FmtPath, "C:\\fmt\\BOX LABEL.FMT");
    // size counts the terminating zero: 4 keeps "BOX" and "PRO", and 1 leaves an empty string.
    // Pure names drop the folder and the extension.
    struct { int n, size; const char *fmt, *dbs; } cases[] = {
        {1, 32, "BOX LABEL", "PRODUCTS"},
        {1, 4, "BOX", "PRO"},
        {1, 1, "", ""},
        {0, 32, "", "PRODUCTS"},   // the database name is the first active labeller's
        {7, 32, "", "PRODUCTS"},
        {-1, 32, "", "PRODUCTS"},
    };
    for (auto c : cases) {
        char fmt[40], dbs[40];
        // The buffers start filled with 'z' to show where writing stops.
        memset(fmt, 'z', sizeof fmt);
        memset(dbs, 'z', sizeof dbs);
        VB_GetFmtNameFnV(c.n, fmt, c.size);
        VB_GetDbsNameFnV(c.n, dbs, c.size);
        EXPECT_STREQ(fmt, c.fmt) << c.n << " in " << c.size;
        EXPECT_STREQ(dbs, c.dbs) << c.n << " in " << c.size;
        // The byte at index size must stay untouched, so nothing is written past the given size.
        EXPECT_EQ(fmt[c.size], 'z') << c.n << " in " << c.size;
        EXPECT_EQ(dbs[c.size], 'z') << c.n << " in " << c.size;
        // After the name, the rest of the buffer up to size is zero-filled.
        for (int k = (int)strlen(c.fmt); k < c.size; k++)
            EXPECT_EQ(fmt[k], 0) << "zero-filled at " << k;
    }
    // A null buffer must be accepted.
    VB_GetFmtNameFnV(1, nullptr, 32);
    g_MacRecords[1].IsLoaded = 0;
    char dbs[8];
    memset(dbs, 'z', sizeof dbs);
    // With no active labeller the first pure name is empty: 0 is returned and the whole 8-byte
    // buffer is zeroed.
    EXPECT_EQ(GetFirstDbPureNameFnI(dbs, sizeof dbs), 0);
    EXPECT_EQ(std::string(dbs, sizeof dbs), std::string(sizeof dbs, '\0'));
}

TEST_F(Labellers, LabellerTestsAndFirstEnabled)
{
    // first is the first open, loaded and enabled labeller. The third case skips 0 (closed), 1
    // (not loaded) and 2 (disabled) to give 3; with all four disabled it falls back to 0.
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
        // VB_GetMacStatFnBL reports the disabled flag alone, whether or not the labeller is open
        // or loaded.
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(VB_GetMacStatFnBL(n), (BOOL)c.disabled[n]);
    }
    // Numbers outside 0 to 3 read as false, -1 or zero and change nothing: no driver call is made,
    // and every selected row stays -1.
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
    for (auto &set : g_Engine.SelectedRowTable)
        for (int32_t row : set)
            EXPECT_EQ(row, -1);
    EXPECT_TRUE(fake.Calls().empty());
    // One active printer at a time.
    VB_SetActivePrinterFnV(2);
    // Setting labeller 1 after 2 leaves only 1 active.
    VB_SetActivePrinterFnV(1);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(IsMacActivePrinterFnBL(n), n == 1);
}

TEST_F(Labellers, SameDateSettingsOutsideSpecialMode)
{
    // Only labellers 0 to 2 are compared, and 0 agrees with any value: 5,0,5 passes, while 0,6,7
    // fails on 6 against 7. Special mode skips the check.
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
    // Outside special mode the labeller argument does not pick the set: row 7 goes into set 0 and
    // into every record's SlotRows.
    SetMacSelectedRowFnV(2, 1, 7);
    EXPECT_EQ(g_Engine.SelectedRowTable[0][1], 7);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(g_MacRecords[n].SlotRows[1], 7) << "every record follows set 0";
    // In special mode each labeller writes its own set, while labeller 0 keeps reading set 0.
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
    // Labeller 2 is made active before closing; labeller 3 never is.
    g_MacRecords[2].Header.bPrePrintArea = 1;
    // Closing unloads the format, clears bPrePrintArea and sets that labeller's rows to -1, while
    // other labellers keep theirs. An active labeller also notifies the driver and sends two
    // texts.
    CloseMacFormatFnV(2);
    EXPECT_EQ(g_MacRecords[2].SlotRows[1], -1);
    EXPECT_EQ(g_MacRecords[3].SlotRows[4], 11);
    EXPECT_FALSE(g_MacRecords[2].IsLoaded);
    EXPECT_EQ(g_MacRecords[2].Header.bPrePrintArea, 0);
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"QvPrPrintNotify(2,12,(null))"});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"02040", "02240"}));
    fake.ClearCalls();
    notify.reached.clear();
    CloseMacFormatFnV(3);
    EXPECT_EQ(g_MacRecords[3].SlotRows[4], -1);
    EXPECT_TRUE(fake.Calls().empty()) << "an inactive labeller tells nobody";
    EXPECT_TRUE(Texts().empty());
}

TEST_F(Labellers, EnableStateOnTheDriver)
{
    // The 0x8000 control carries 1 when enabled and 0 when disabled. The label start command
    // follows only for a loaded labeller with start nonzero, and carries the same value.
    struct { bool loaded, disabled; int start; std::vector<std::string> calls; } cases[] = {
        {true, false, 1, {"QvPrIoControl(1,0x8000,1,0)", "QvPrSendLabelStartCommand(1,1)"}},
        {true, true, 1, {"QvPrIoControl(1,0x8000,0,0)", "QvPrSendLabelStartCommand(1,0)"}},
        {true, false, 0, {"QvPrIoControl(1,0x8000,1,0)"}},
        {false, false, 1, {"QvPrIoControl(1,0x8000,1,0)"}},
    };
    for (auto &c : cases) {
        Labeller(1)->IsLoaded = c.loaded;
        g_MacRecords[1].IsDisabled = c.disabled;
        fake.ClearCalls();
        notify.reached.clear();
        SetMacEnableOnDriverFnV(1, c.start);
        EXPECT_EQ(fake.Calls(), c.calls);
        // Each case sends the same single text.
        EXPECT_EQ(Texts(), std::vector<std::string>{"01220"});
    }
}

TEST_F(Labellers, HeadCheckTextsAreBounded)
{
    Labeller(2);
    // Answer 0 gives FALSE; with an answer, the buffer holds VB_HEAD_CHECK_TEXT '1' characters.
    // The message and the full slot 0 appear only with lock set, and HeadCheckOk drops to 0 only
    // when lock is set and result is '1'.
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
        // Each case starts from a passed check, no message and an empty slot 0.
        g_MacRecords[2].HeadCheckOk = 1;
        g_MacRecords[2].SetMacMessageFnV(nullptr, 1);
        memset(MessageSlotTable[0], 0, sizeof MessageSlotTable[0]);
        char buffer[VB_HEAD_CHECK_TEXT + 8];
        memset(buffer, 'z', sizeof buffer);
        std::string name = std::to_string(c.answer) + "/" + std::to_string(c.lock) + "/" + c.result;
        EXPECT_EQ(VB_PrtHeadCheckFnBL(2, buffer), c.want) << name;
        if (c.want) {
            EXPECT_EQ(std::string(buffer, VB_HEAD_CHECK_TEXT), std::string(VB_HEAD_CHECK_TEXT, '1')) << name;
        }
        EXPECT_EQ(buffer[VB_HEAD_CHECK_TEXT], 'z') << name << ": the front end's buffer holds 510 bytes";
        std::string slot0 = MessageSlotTable[0];
        EXPECT_EQ(slot0, c.message ? std::string(VB_MESSAGE_SLOT_SIZE - 1, '2') : "") << name;
        char message[MAC_MESSAGE_SIZE + 1] = "";
        g_MacRecords[2].GetMacMessageFnPCH(message, sizeof message);
        EXPECT_EQ(strlen(message), c.message ? (size_t)MAC_MESSAGE_SIZE - 1 : 0u) << name;
        EXPECT_EQ(g_MacRecords[2].HeadCheckOk, c.headOk) << name;
    }
    // Labeller 4 is out of range, and after unbinding even labeller 2 fails.
    EXPECT_FALSE(VB_PrtHeadCheckFnBL(4, nullptr));
    UnbindPrinterDriverFnBL(&g_Driver);
    EXPECT_FALSE(VB_PrtHeadCheckFnBL(2, nullptr)) << "no driver bound";
}

TEST_F(Labellers, ClearingAHeadCheckError)
{
    MacRecSt *r = Labeller(3);
    // Starts from a failed check, an alarm and two messages.
    r->HeadCheckOk = 0;
    g_Engine.AlarmCode[3] = PRTEV_ALARM_4;
    r->SetMacMessageFnV("head", 0);
    r->SetMacMessageFnV("alternate", 1);
    // Clearing sends one 0x2000 control with a null argument, marks the check passed, zeroes the
    // alarm and empties the message.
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
    // In print mode the active, enabled labeller 0 is not flagged, while disabled labeller 1 and
    // never-opened labeller 2 are; outside print mode labeller 0 is flagged.
    struct { BOOL inPrintMode; int n; BOOL want; } cases[] = {
        {FALSE, 0, TRUE}, {TRUE, 0, FALSE}, {TRUE, 1, TRUE}, {TRUE, 2, TRUE},
    };
    for (auto c : cases) {
        g_Engine.InPrintMode = c.inPrintMode;
        g_Engine.PrePrintNeeded[c.n] = FALSE;
        VB_NeedSetPrePrintFlagFnV(c.n);
        EXPECT_EQ(g_Engine.PrePrintNeeded[c.n], c.want) << c.inPrintMode << " " << c.n;
    }
    // VB_IsNearEnd passes on the driver's answer until VB_ClearNearEnd; after that it returns 0
    // without a call, even though the driver reports 1.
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
    DbsBytes d;
    // Field widths of one record, in order; PastePosRecordIO reads and writes records of this
    // layout.
    d.Add("Format", 256).Add("Mac", 2).Add("Product", 32).Add("Database", 256).Add("PastePos", 6).Add("ConveySpeed", 2);
    return d.Bytes();
}

TEST_F(Labellers, PasteSettingsStoredAndResent)
{
    ScratchDir dir("paste");
    ASSERT_TRUE(WriteBytes(dir.file("PastePosAdjust.adj"), PasteFile()));
    // ConfigPath points the engine at the scratch folder, where the position file lives.
    WritePrivateProfileStringA("Lm-510PrintAdjust", "ConfigPath", dir.path().c_str(), ZOLGetIniFileName());
    strcpy(Labeller(0, "C:\\db\\P.DBS")->FmtPath, "C:\\fmt\\A.FMT");
    strcpy(Labeller(2, "C:\\db\\P.DBS")->FmtPath, "C:\\fmt\\C.FMT");
    long offset = 120, speed = 0;
    // Only A.FMT's record is written, with paste offset 120 and speed 0.
    ASSERT_TRUE(PastePosRecordIO("C:\\fmt\\A.FMT", "C:\\db\\P.DBS", "", 0, &offset, &speed, POSFILE_WRITE));

    // Levels 0, 2 and 4 are sent one higher; -1, 6 and 7 are sent as 1.
    struct { int level; long sent; } cases[] = {{2, 3}, {0, 1}, {4, 5}, {6, 1}, {-1, 1}, {7, 1}};
    for (auto c : cases) {
        fake.ClearCalls();
        // Each level goes to both active labellers, 0 and 2, with a last argument of 0. The sent
        // value is stored in A.FMT's record.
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
    // Level 3 stored 4, which the resend carries with a last argument of 1 instead of 0.
    ResendPasteSettingsFnV();
    std::vector<std::string> want = {
        "QvPrSendPasteSetting(0,C:\\fmt\\A.FMT,C:\\db\\P.DBS,,4,1)",
        "QvPrSendPasteSetting(2,C:\\fmt\\C.FMT,C:\\db\\P.DBS,,4,1)",
    };
    EXPECT_EQ(fake.Calls(), want);
    EXPECT_EQ(Texts(), std::vector<std::string>{"00233"}) << "event 25 with the level";
}

}  // namespace
