// Print-mode entry and exit and the run-wide switches, through the
// engine's exports as the front end calls them, against the stand-in
// driver and controller.
#include "host.h"
#include <string.h>
#include <string>
#include <vector>
#include "batch.h"
#include "boxwatch.h"
#include "bytes.h"
#include "filebytes.h"
#include "driver.h"
#include "engine.h"
#include "funcitem.h"
#include "inputs.h"
#include "macrec.h"
#include "printmode.h"
#include "qvusb_hooks.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// The ini file the engine reads, which every test here writes settings into.
const char *Ini()
{
    return ZOLGetIniFileName();
}

std::string IniText(const char *section, const char *key)
{
    char text[256];
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text, Ini());
    return text;
}

class PrintMode : public testing::Test {
protected:
    // The fake driver must be loaded and the LM510 200-dpi driver bound. The controller's "Public"
    // setting is preset readable, which entering print mode requires. Recorded driver calls are
    // cleared so each test sees only its own.
    void SetUp() override
    {
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        EngineAttachFnV(GetModuleHandleA(nullptr));
        QvUsbHookReset();
        QvUsbHookSetSetting("Public", "P", 1);
        fake.ClearCalls();
    }
    // Passing a null value deletes a key, and a null key deletes the whole machine section. Any
    // message box seen during the test fails it here, so every test must run without one.
    void TearDown() override
    {
        UnbindPrinterDriverFnBL(&g_Driver);
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
            g_MacRecords[n].IsDisabled = 0;
        }
        EngineDetachFnV();
        g_Engine = EngineStateInitial();
        ClearInputItemsFnV();
        for (const char *key : {"Machine", "DisableButton", "Labeller0", "Labeller1", "Labeller2", "Labeller3",
                                "TestPrint", "PrintErrMac"})
            WritePrivateProfileStringA(PRINT_COND_SECTION, key, nullptr, Ini());
        WritePrivateProfileStringA(MACHINE_SECTION, nullptr, nullptr, Ini());
        QvUsbHookReset();
        for (auto &b : watch.seen)
            ADD_FAILURE() << "box: " << b.caption << ": " << b.text;
    }
    void Open(std::initializer_list<int> labellers)
    {
        for (int n : labellers)
            g_MacRecords[n].IsOpen = 1;
    }
    // The controller calls whose names begin with prefix.
    static std::vector<std::string> Controller(const std::string &prefix = "QvVTSubEnable")
    {
        // Keeps the recorded controller calls in order; the default prefix selects only the enable
        // and disable calls.
        std::vector<std::string> out;
        for (auto &c : QvUsbHookCalls())
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    FakeDriver fake;
    BoxWatch watch;
};

TEST_F(PrintMode, EnteringReadsTheRunSettings)
{
    // A null value deletes the key. Only the first character decides a labeller mode: '0' to '2'
    // are taken and anything else gives 1, so "20" yields 2, "02" yields 0 and "x0" yields 1.
    // Machine mode likewise needs '1' first: "10" is on and "01" is off.
    struct {
        const char *l0, *l1, *l2, *l3, *machine;
        int32_t modes[4];
        BOOL machineMode;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, {1, 1, 1, 1}, FALSE},
        {"0", "1", "2", "x", "1", {0, 1, 2, 1}, TRUE},
        {"2,0,0", "0abc", "", "20", "10", {2, 0, 1, 2}, TRUE},
        {"9", "-", "x0", "02", "01", {1, 1, 1, 0}, FALSE},
    };
    for (auto c : cases) {
        g_Engine = EngineStateInitial();
        const char *values[] = {c.l0, c.l1, c.l2, c.l3};
        for (int n = 0; n < 4; n++) {
            std::string key = "Labeller" + std::to_string(n);
            WritePrivateProfileStringA(PRINT_COND_SECTION, key.c_str(), values[n], Ini());
        }
        WritePrivateProfileStringA(PRINT_COND_SECTION, "Machine", c.machine, Ini());
        WritePrivateProfileStringA(PRINT_COND_SECTION, "DisableButton", "1", Ini());
        EXPECT_EQ(VB_EnterPrintMode(), 1);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(g_Engine.LabellerMode[n], c.modes[n]) << "labeller " << n << " of " << (c.l0 ? c.l0 : "-");
        EXPECT_EQ(g_Engine.MachineMode, c.machineMode) << (c.machine ? c.machine : "no Machine");
        // Entering always writes DisableButton back to "0".
        EXPECT_EQ(IniText(PRINT_COND_SECTION, "DisableButton"), "0");
        EXPECT_TRUE(g_Engine.InPrintMode);
    }
    // The machine mode, once on, stays on for the process.
    WritePrivateProfileStringA(PRINT_COND_SECTION, "Machine", "1", Ini());
    EXPECT_EQ(VB_EnterPrintMode(), 1);
    WritePrivateProfileStringA(PRINT_COND_SECTION, "Machine", "0", Ini());
    EXPECT_EQ(VB_EnterPrintMode(), 1);
    EXPECT_TRUE(g_Engine.MachineMode);

    // The machine's number and name for the function items.
    WritePrivateProfileStringA(MACHINE_SECTION, MACHINE_NUMBER_KEY, "00000042", Ini());
    WritePrivateProfileStringA(MACHINE_SECTION, MACHINE_NAME_KEY, "Line B", Ini());
    EXPECT_EQ(VB_EnterPrintMode(), 1);
    EXPECT_STREQ(g_Engine.MachineNumber, "00000042");
    EXPECT_STREQ(g_Engine.MachineName, "Line B");
}

TEST_F(PrintMode, UnreadableControllerSettingsRefuseTheRun)
{
    WritePrivateProfileStringA(PRINT_COND_SECTION, "Labeller0", "0", Ini());
    WritePrivateProfileStringA(PRINT_COND_SECTION, "DisableButton", "1", Ini());
    // Setting "Public" unreadable makes entering fail and leaves everything as before: the mode
    // stays 1 despite "0" in the ini, DisableButton keeps "1", and no enable call is made.
    QvUsbHookSetSetting("Public", nullptr, -1);
    EXPECT_EQ(VB_EnterPrintMode(), 0);
    EXPECT_FALSE(g_Engine.InPrintMode);
    EXPECT_EQ(g_Engine.LabellerMode[0], 1);
    EXPECT_EQ(IniText(PRINT_COND_SECTION, "DisableButton"), "1");
    EXPECT_TRUE(Controller().empty());

    // Offline, the controller is not asked at all.
    g_Engine.ControllerOffline = TRUE;
    QvUsbHookReset();
    EXPECT_EQ(VB_EnterPrintMode(), 1);
    EXPECT_EQ(g_Engine.LabellerMode[0], 0);
    EXPECT_TRUE(QvUsbHookCalls().empty());
}

TEST_F(PrintMode, EnterAndExitOnTheController)
{
    // Each pass resets the controller hooks and the driver calls, so the offline pass is checked
    // on its own.
    for (BOOL offline : {FALSE, TRUE}) {
        QvUsbHookReset();
        QvUsbHookSetSetting("Public", "P", 1);
        fake.ClearCalls();
        g_Engine.ControllerOffline = offline;
        Open({0, 2});
        // Only labeller 2 gets a settings list here, and only labeller 2 exits with non-zero sizes
        // below.
        WritePrivateProfileStringA(PRINT_COND_SECTION, "Labeller2",
                                   "2,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,120,34,5,6,2", Ini());
        ASSERT_EQ(VB_EnterPrintMode(), 1);
        std::vector<std::string> on = {"QvVTSubEnableCV(1)", "QvVTSubEnablePakSensor(1)"};
        // Online, entering switches CV then the pak sensor on and reads the setting once. Offline
        // there are neither calls nor the read.
        EXPECT_EQ(Controller(), offline ? std::vector<std::string>{} : on) << "offline " << offline;
        EXPECT_EQ(Controller("QvVTSubGetSetting").size(), offline ? 0u : 1u);
        // Entering numbers each record's LabellerNo by its index, open or not.
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(g_MacRecords[n].LabellerNo, n);
        EXPECT_TRUE(fake.Calls().empty()) << "entering sends the labellers nothing";

        QvUsbHookReset();
        EXPECT_EQ(VB_ExitPrintMode(), 1);
        // Exiting switches off in the reverse order of entering and adds the external device.
        std::vector<std::string> off = {"QvVTSubEnablePakSensor(0)", "QvVTSubEnableCV(0)",
                                        "QvVTSubEnableExtDevice(0)"};
        EXPECT_EQ(Controller(), offline ? std::vector<std::string>{} : off);
        // Each open labeller gets its own sizes only, then its data cleared.
        std::vector<std::string> want = {
            "QvPrSetPrtPara(0,{kind=0,w=0,l=0,82=0,84=0,870=0,A=0,B=0/0/0,extra=0,off=0:0,cont=0},1)",
            "QvPrSendClearDataCommand(0)",
            "QvPrSetPrtPara(2,{kind=0,w=1200,l=340,82=50,84=60,870=2,A=0,B=0/0/0,extra=0,off=0:0,cont=0},1)",
            "QvPrSendClearDataCommand(2)",
        };
        EXPECT_EQ(fake.Calls(), want) << "offline " << offline;
        EXPECT_FALSE(g_Engine.InPrintMode);
    }
    // Without a driver bound only the sizes, which the driver takes
    // whenever it is loaded, go out.
    UnbindPrinterDriverFnBL(&g_Driver);
    fake.ClearCalls();
    EXPECT_EQ(VB_ExitPrintMode(), 1);
    EXPECT_EQ(fake.CallsOf("QvPrSendClearDataCommand").size(), 0u);
    EXPECT_EQ(fake.CallsOf("QvPrSetPrtPara").size(), 2u);
}

TEST_F(PrintMode, SpecialModeStartsWithTheFirstLabellerOnly)
{
    for (int special : {0, 1}) {
        // Odd labellers start disabled. Entering clears every flag in normal mode, but in special
        // mode it disables all labellers except 0.
        for (int n = 0; n < 4; n++)
            g_MacRecords[n].IsDisabled = n % 2;
        EXPECT_EQ(VB_SetSpecialModeFnV(special), special);
        ASSERT_EQ(VB_EnterPrintMode(), 1);
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(g_MacRecords[n].IsDisabled, special && n != 0 ? 1u : 0u) << "special " << special << " " << n;
    }
}

TEST_F(PrintMode, EnteringResetsTheInputTableAndExitingEmptiesIt)
{
    // The table is dirtied first to show that entering resets the count, the flags and the item
    // slots (to INPUT_NO_ITEM), while exiting sets the slots to 0.
    InputItemCount = 3;
    InputItemTable[0].dwFlags = 1;
    ASSERT_EQ(VB_EnterPrintMode(), 1);
    EXPECT_EQ(InputItemCount, 0);
    EXPECT_EQ(InputItemTable[0].dwFlags, 0u);
    EXPECT_EQ(InputItemTable[INPUT_ITEMS_MAX - 1].wItem[3], INPUT_NO_ITEM);
    ASSERT_EQ(VB_ExitPrintMode(), 1);
    EXPECT_EQ(InputItemTable[INPUT_ITEMS_MAX - 1].wItem[3], 0);
}

TEST_F(PrintMode, ExitingClosesAnOpenBatch)
{
    ScratchDir dir("pmbatch");
    DbsBytes jobs;
    jobs.Add("Item", 20).Add("Qty", 8, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    // One job row: "item0" padded with NULs to 20 bytes, quantity "3" padded to 8, status "0".
    jobs.Row(std::string("item0") + std::string(15, '\0') + "3" + std::string(7, '\0') + "0");
    ASSERT_TRUE(WriteBytes(dir.file("jobs.bth"), jobs.Bytes()));
    ASSERT_TRUE(OpenBatchFileFnBL(dir.file("jobs.bth").c_str()));
    ASSERT_TRUE(IsBatchOpenFnBL());
    EXPECT_EQ(VB_ExitPrintMode(), 1);
    EXPECT_FALSE(IsBatchOpenFnBL());
}

TEST_F(PrintMode, TestPrintCommandsAndTheirLabellers)
{
    struct {
        const char *testPrint, *errMac;
        std::vector<int> open;
        int start, clear, stop;
        bool ex;
        std::vector<std::string> want;
        // LabelStartOff is preset TRUE before each call, so startOff shows whether the call
        // cleared it.
        BOOL startOff;
    } cases[] = {
        {nullptr, nullptr, {0, 2}, 1, 1, 0, false,
         {"QvPrSendClearDataCommand(0)", "QvPrSendLabelStartCommand(0,1)", "QvPrSendClearDataCommand(2)",
          "QvPrSendLabelStartCommand(2,1)"}, FALSE},
        {nullptr, nullptr, {1}, 2, 0, 1, false, {"QvPrSendLabelStartCommand(1,2)"}, FALSE},
        {"0", "2", {3}, 0, 0, 1, false, {"QvPrSendStopPrintCommand(3)", "QvPrSendLabelStartCommand(3,0)"}, TRUE},
        {nullptr, nullptr, {3}, 0, 1, 1, false, {"QvPrSendStopPrintCommand(3)", "QvPrSendClearDataCommand(3)"}, TRUE},
        {nullptr, nullptr, {3}, 0, 1, 0, false, {"QvPrSendClearDataCommand(3)"}, TRUE},
        // A test print acts on the labeller of PrintErrMac, open or not.
        {"1", "3", {0}, 1, 0, 0, false, {"QvPrSendLabelStartCommand(3,1)"}, FALSE},
        {"1", "9", {0, 1}, 1, 1, 1, false, {}, TRUE},
        {"1", nullptr, {0, 1}, 1, 1, 1, false, {}, TRUE},
        {"1", "-1", {0, 1}, 1, 1, 1, false, {}, TRUE},
        {nullptr, nullptr, {}, 1, 1, 1, false, {}, TRUE},
        {nullptr, nullptr, {0, 1}, 0, 1, 1, true,
         {"QvPrSendStopPrintCommand(0)", "QvPrSendClearDataCommand(0)", "QvPrSendStopPrintCommand(1)",
          "QvPrSendClearDataCommand(1)"}, TRUE},
        {nullptr, nullptr, {0}, 0, 0, 1, true, {"QvPrSendStopPrintCommand(0)"}, TRUE},
        {"1", "1", {0}, 0, 1, 0, true, {"QvPrSendClearDataCommand(1)"}, TRUE},
    };
    // Case 1 sends clear then start to each open labeller in turn, and a non-zero start clears
    // LabelStartOff. With start 0, a stop comes first and LabelStartOff stays set. A TestPrint of
    // "1" acts only on the PrintErrMac labeller; 9, -1 or a missing value sends nothing. A
    // TestPrint of "0" is ignored.
    for (auto &c : cases) {
        for (int n = 0; n < 4; n++)
            g_MacRecords[n].IsOpen = 0;
        for (int n : c.open)
            g_MacRecords[n].IsOpen = 1;
        WritePrivateProfileStringA(PRINT_COND_SECTION, "TestPrint", c.testPrint, Ini());
        WritePrivateProfileStringA(PRINT_COND_SECTION, "PrintErrMac", c.errMac, Ini());
        g_Engine.LabelStartOff = TRUE;
        fake.ClearCalls();
        // The Ex form takes no start argument. It sends a stop before a clear per labeller and
        // never changes LabelStartOff.
        EXPECT_EQ(c.ex ? VB_SetPrintModeEx(c.clear, c.stop) : VB_SetPrintMode(c.start, c.clear, c.stop), 1);
        std::string name = std::string(c.ex ? "Ex " : "") + std::to_string(c.start) + std::to_string(c.clear) +
                           std::to_string(c.stop) + " test " + (c.testPrint ? c.testPrint : "-") + "/" +
                           (c.errMac ? c.errMac : "-");
        EXPECT_EQ(fake.Calls(), c.want) << name;
        EXPECT_EQ(g_Engine.LabelStartOff, c.startOff) << name;
    }
}

TEST_F(PrintMode, RunSwitches)
{
    struct { int m0, m1, m2, m3, ret; BOOL modes[4]; } cases[] = {
        {3, 0, 1, 1, 1, {FALSE, FALSE, TRUE, FALSE}},
        {1, 1, 1, 0, 0, {TRUE, TRUE, FALSE, FALSE}},
        {0, 2, 3, 2, 0, {FALSE, FALSE, FALSE, FALSE}},
    };
    for (auto c : cases) {
        // The fourth mode is preset each case to show that the call never writes it; only the
        // return value and the first three modes vary.
        g_Engine.CassetteMode[3] = TRUE;
        EXPECT_EQ(VB_SetCassetteFnV(c.m0, c.m1, c.m2, c.m3), c.ret);
        for (int n = 0; n < 3; n++)
            EXPECT_EQ(g_Engine.CassetteMode[n], c.modes[n]) << c.m0 << c.m1 << c.m2 << c.m3 << " mode " << n;
        EXPECT_TRUE(g_Engine.CassetteMode[3]) << "the fourth is never set";
    }
    EXPECT_EQ(VB_SetMachineWorkFlag(5), 5);
    EXPECT_EQ(g_Engine.MachineWorkFlag, 5);
    EXPECT_EQ(VB_SetNonStopPrintFnV(1), 1);
    EXPECT_TRUE(g_Engine.NonStopOn);
    // USB mode 0 returns 1, and its last controller call switches the pak sensor off.
    EXPECT_EQ(VB_SetUSBMode(0), 1);
    EXPECT_EQ(QvUsbHookCalls().back(), "QvVTSubEnablePakSensor(0)");
}

}  // namespace
