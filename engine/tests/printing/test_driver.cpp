// Binding the labeller driver: through QvPrtDll.dll as the host drives it,
// against the stand-in QVPRVTR.dll and its discovery variants beside the
// test program; the records, conditions and unit conversions through the
// engine's inner operations (QvPrtCore).
#include "host.h"
#include <string.h>
#include <fstream>
#include "boxwatch.h"
#include "childtest.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfile.h"
#include "macrec.h"
#include "modulealloc.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

const char *Ini()
{
    return ZOLGetIniFileName();
}

// Removes what the tests write into the settings file.
void ClearSettings()
{
    WritePrivateProfileStringA("Printer Data", nullptr, nullptr, Ini());
    WritePrivateProfileStringA("System Data", "ColorFlag", nullptr, Ini());
    for (const char *key : {"Labeller0", "Labeller1", "Labeller2", "Labeller3"})
        WritePrivateProfileStringA("Print Condition", key, nullptr, Ini());
}

std::string InitCall(int labeller, unsigned type, unsigned density, const char *header)
{
    char line[256];
    snprintf(line, sizeof line, "QvPrInitPrinter(%d,{kind=1,%s,A=%u,B=%u/%d/%u,extra=0,off=0:0,cont=0})", labeller,
             header, type, type, labeller, density);
    return line;
}

std::vector<std::string> DpiCalls(char value)
{
    std::vector<std::string> calls;
    for (int n = 0; n < 4; n++)
        calls.push_back("QvPrIoControl(" + std::to_string(n) + ",0x4000," + value + ",0)");
    return calls;
}

class DriverBinding : public testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        QvUsbHookReset();
        ASSERT_TRUE(fake.Loaded()) << "QVPRVTR.dll: error " << GetLastError();
        ASSERT_TRUE(dll.Loaded()) << "QvPrtDll.dll: error " << GetLastError();
        dll.SetWindow(notify.hwnd, VBW_NOTIFY);
        dll.SetWindow(aux.hwnd, VBW_AUX);
        fake.ClearCalls();
    }
    void TearDown() override
    {
        dll.Unload();
        // What the engine gave back inside one of its calls (a driver
        // unbound by command 6) goes once this thread takes its messages
        // again; the next test loads a fresh engine.
        PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr) << "the engine stayed loaded";
        ClearSettings();
        QvUsbHookReset();
    }
    // The calls of the main driver (no variant's name in front), without
    // discovery's questions for the driver's and its printers' descriptions.
    std::vector<std::string> MainCalls() const
    {
        std::vector<std::string> some;
        for (auto &c : fake.CallsOf("QvPr"))
            if (c.compare(0, 17, "QvPrGetDriverSpec") != 0 && c.compare(0, 18, "QvPrGetPrinterSpec") != 0)
                some.push_back(c);
        return some;
    }
    FakeDriver fake;
    EngineDll dll;
    FrontWindow notify, aux;
};

TEST_F(DriverBinding, CommandSixBindsTheDriverAndSetsUpTheLabeller)
{
    EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    std::vector<std::string> want = {InitCall(0, 257, 0, "w=0,l=0,82=0,84=0,870=0"), "QvPrSetMainWnd(window,1524)"};
    for (auto &c : DpiCalls('0'))
        want.push_back(c);
    want.push_back("QvPrGetPrintData(0,type=257)");
    EXPECT_EQ(MainCalls(), want);
    // The main driver was asked for its types: its own description, then
    // each printer type's.
    auto asked = fake.CallsOf("QvPrGet");
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 4),
              (std::vector<std::string>{"QvPrGetDriverSpec", "QvPrGetPrinterSpec(0)", "QvPrGetPrinterSpec(1)",
                                        "QvPrGetPrinterSpec(2)"}));
    // The variant without QvPrGetPrinterSpec never binds; the one without
    // QvPrGetDriverSpec offers nothing and is never asked for a printer.
    EXPECT_TRUE(fake.CallsOf("nops:").empty());
    EXPECT_TRUE(fake.CallsOf("nods:").empty());

    UINT message = 0;
    HMODULE lms = GetModuleHandleA("LmServer.dll");
    ASSERT_NE(lms, nullptr);
    auto getMainWnd = (HWND(WINAPI *)(UINT *))(void *)GetProcAddress(lms, "LMS_GetMainWnd");
    EXPECT_EQ(getMainWnd(&message), aux.hwnd);
    EXPECT_EQ(message, (UINT)WM_EX_PRTEVENT);

    // The driver's events reach the notify window (and the front end's
    // procedure behind it).
    notify.reached.clear();
    EXPECT_EQ(fake.SendEvent(PRTEV_NOTICE, 0), FrontWindow::kAnswer);
    EXPECT_EQ(notify.reached, (std::vector<Reached>{{WM_EX_PRTEVENT, PRTEV_NOTICE, 0, ""}}));

    // The same type again sets up another labeller without a new search.
    fake.ClearCalls();
    EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 2), 1);
    want = {InitCall(2, 257, 80, "w=0,l=0,82=0,84=0,870=0"), "QvPrSetMainWnd(window,1524)"};
    for (auto &c : DpiCalls('0'))
        want.push_back(c);
    want.push_back("QvPrGetPrintData(2,type=257)");
    EXPECT_EQ(fake.Calls(), want);
}

TEST_F(DriverBinding, TheTypeChoosesTheOptionCharacterAndThePlugIn)
{
    struct { unsigned type; const char *prefix; char dpi; } cases[] = {
        {PRT_TYPE_LM510_300, "", '1'}, {PRT_TYPE_LM510LL, "", '1'}, {PRT_TYPE_LM510_200, "", '0'},
        {0x301, "other:", '1'}, {0x302, "other:", '1'}, {PRT_TYPE_LM510_200, "", '0'},
    };
    for (auto c : cases) {
        fake.ClearCalls();
        EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, (int)c.type, 1), 1);
        std::string p = c.prefix;
        std::vector<std::string> want;
        for (auto &d : DpiCalls(c.dpi))
            want.push_back(p + d);
        auto dpi = fake.CallsOf(p + "QvPrIoControl");
        EXPECT_EQ(dpi, want) << c.type;
        EXPECT_EQ(fake.CallsOf(p + "QvPrInitPrinter(1,").size(), 1u) << c.type;
        // The other driver saw nothing of the labeller.
        std::string other = p.empty() ? "other:QvPrInitPrinter" : "QvPrInitPrinter";
        EXPECT_TRUE(fake.CallsOf(other).empty()) << c.type;
    }
}

TEST_F(DriverBinding, TypesNoDriverOffersLeaveNothingBound)
{
    ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    // 0x303 is offered only by the library without QvPrGetDriverSpec,
    // 0x304 only by the one without QvPrGetPrinterSpec: but for the driver
    // bound until then being shut down, asking which types a library
    // offers is all that happens.
    for (int type : {0x303, 0x304, 5}) {
        fake.ClearCalls();
        EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, type, 0), 1) << type;
        std::vector<std::string> shutDown;
        if (type == 0x303)
            shutDown.push_back("QvPrShutDown");
        EXPECT_EQ(MainCalls(), shutDown) << type;
        for (auto &c : fake.Calls()) {
            const bool typeQuery = c.find("QvPrGetDriverSpec") != std::string::npos ||
                                   c.find("QvPrGetPrinterSpec") != std::string::npos;
            EXPECT_TRUE(typeQuery || c == "QvPrShutDown") << type << ": " << c;
        }
    }
    // A driver reporting more types than it can sanely have offers none.
    fake.SetTypes("257", 1000);
    fake.ClearCalls();
    EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    EXPECT_TRUE(MainCalls().empty());
    EXPECT_TRUE(fake.CallsOf("QvPrGetPrinterSpec").empty());
}

// Command 6 with a type the bound driver's library does not offer shuts
// that driver down (its QvPrShutDown: each labeller told, its links and
// status window gone) before it lets it go, whether another library offers
// the type or none does. A type the same library offers keeps the driver,
// for that type: labeller 1 is set up beside labeller 0, and the dpi
// option follows the new type.
TEST_F(DriverBinding, OnlyATypeItsLibraryLacksShutsTheBoundDriverDown)
{
    struct {
        int type;
        std::vector<std::string> want;   // shutdowns and set-ups, in order
    } cases[] = {
        {PRT_TYPE_LM510_200, {"QvPrInitPrinter(1"}},
        {PRT_TYPE_LM510_300, {"QvPrInitPrinter(1"}},
        {PRT_TYPE_LM510LL, {"QvPrInitPrinter(1"}},
        {5, {"QvPrShutDown"}},
        {0x301, {"QvPrShutDown", "other:QvPrInitPrinter(1"}},
    };
    for (auto &c : cases) {
        ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
        fake.ClearCalls();
        EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, c.type, 1), 1) << c.type;
        std::vector<std::string> got;
        for (auto &call : fake.Calls()) {
            std::string name = call.substr(0, call.find(','));
            if (name.find("QvPrShutDown") != std::string::npos || name.find("QvPrInitPrinter") != std::string::npos)
                got.push_back(name);
        }
        EXPECT_EQ(got, c.want) << c.type;
        if (c.want.size() == 1 && c.want[0] == "QvPrInitPrinter(1") {
            EXPECT_EQ(fake.CallsOf("QvPrIoControl(0,0x4000,"),
                      std::vector<std::string>{DpiCalls(c.type == PRT_TYPE_LM510_200 ? '0' : '1')[0]})
                << c.type;
            EXPECT_EQ(fake.CallsOf("QvPrGetPrintData(1,type="),
                      std::vector<std::string>{"QvPrGetPrintData(1,type=" + std::to_string(c.type) + ")"})
                << c.type;
        }
    }
}

// Command 6 for a type of another library, with each allocation of the
// engine failing in turn, from a host without a notify window: a command
// that fails (0, with the box of no memory) leaves the print data's type as
// it was, and one that ends keeps the new type; the engine holds itself
// only while a driver is bound, so that a command that failed with none
// bound lets it go with the host's FreeLibrary (the driver bound until then
// was shut down on the way, its library given back after the command), and
// one that bound the other library's does once the host gives the notify
// window back. The command's last allocation arranges the driver's give
// back: when it fails, the references stay, and the engine with them, for
// the rest of the process. In a child process of this program.
TEST(DriverBindingChild, DISABLED_CommandSixFailingInTurn)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    char noMemory[VB_MESSAGE_SLOT_SIZE] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    FakeDriver fake;
    ASSERT_TRUE(fake.Loaded());
    BoxWatch watch;
    int n = 1;
    for (;; n++) {
        SCOPED_TRACE(testing::Message() << "allocation " << n);
        EngineDll host;
        ASSERT_TRUE(host.Loaded());
        // The command made once whole first: what the library's runtime
        // sets up at its first use is set up.
        ASSERT_EQ(host.SendMessage(VBCMD_BIND_DRIVER, 0x301, 0), 1);
        ASSERT_EQ(host.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
        watch.seen.clear();
        fake.ClearCalls();
        int answer;
        bool failed;
        {
            ModuleAllocFailure fail("QvPrtDll.dll");
            ASSERT_TRUE(fail.ok());
            fail.Arm(n);
            answer = host.SendMessage(VBCMD_BIND_DRIVER, 0x301, 0);
            failed = fail.Failed();
        }
        if (answer == 0) {
            ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
            EXPECT_EQ(watch.seen[0].text, noMemory);
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
        }
        // Whether a driver is bound: the main one not shut down, or the
        // other library's.
        const bool bound = fake.CallsOf("QvPrShutDown").empty() || GetModuleHandleA("QVPROTHR.dll");
        // The print data as the labeller's sizes carry them.
        fake.ClearCalls();
        ASSERT_EQ(host.SendMessage(VBCMD_SEND_SIZES, 0, 0), 1);
        unsigned type = answer == 1 ? 0x301 : PRT_TYPE_LM510_200;
        std::string data = "A=" + std::to_string(type) + ",B=" + std::to_string(type) + "/";
        auto sizes = fake.CallsOf("QvPrSetPrtPara(0,");
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_NE(sizes[0].find(data), std::string::npos) << sizes[0];
        // A driver bound holds the engine until the notify window is given
        // back, even one never registered.
        if (bound)
            host.SetWindow(nullptr, VBW_NOTIFY);
        host.FreeOnly();
        PumpMessages(5000, [] { return GetModuleHandleA("QvPrtDll.dll") == nullptr; });
        if (answer == 1 && failed && GetModuleHandleA("QvPrtDll.dll"))
            break;
        EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr)
            << (bound ? "the engine stayed loaded" : "the engine held itself with no driver bound");
        if (!failed || n >= 200 || HasFailure())
            break;
    }
    EXPECT_GT(n, 1) << "the command allocates nothing";
}

TEST(DriverBindingFailures, ACommandSixThatFailsLeavesTheTypeAndNoHoldBehind)
{
    EXPECT_TRUE(ChildTestPasses("DriverBindingChild.DISABLED_CommandSixFailingInTurn", 600000));
}

TEST_F(DriverBinding, ALabellerOutsideTheFourIsNotSetUp)
{
    for (int labeller : {4, -1, 255}) {
        fake.ClearCalls();
        EXPECT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_300, labeller), 1) << labeller;
        std::vector<std::string> want = {"QvPrSetMainWnd(window,1524)"};
        for (auto &c : DpiCalls('1'))
            want.push_back(c);
        EXPECT_EQ(MainCalls(), want) << labeller;
    }
}

TEST_F(DriverBinding, CommandNineSendsTheLabelSizes)
{
    struct { int labeller, result; } cases[] = {{0, 1}, {3, 1}, {4, 0}, {-1, 0}};
    for (auto c : cases) {
        fake.ClearCalls();
        EXPECT_EQ(dll.SendMessage(VBCMD_SEND_SIZES, c.labeller, 0), c.result) << c.labeller;
        std::vector<std::string> want;
        if (c.result)
            want.push_back("QvPrSetPrtPara(" + std::to_string(c.labeller) +
                           ",{kind=1,w=0,l=0,82=0,84=0,870=0,A=0,B=0/0/0,extra=0,off=0:0,cont=0},1)");
        EXPECT_EQ(fake.Calls(), want) << c.labeller;
    }
}

// The driver's report reaches the loaded library's DoReply1: labeller 1's
// labels near their end are told to the front end (LL120) with the text
// of its message slot.
TEST_F(DriverBinding, TheDriverReachesDoReply1)
{
    notify.reached.clear();
    PrintedInfoSt info = {'0', '1', '0', {'0', '1', '2', '0'}, 1};
    EXPECT_EQ(fake.CallDoReply1(&info), 1);
    EXPECT_EQ(notify.Texts(), std::vector<std::string>{"01120"});
    char text[VB_MESSAGE_SLOT_SIZE] = "", want[VB_MESSAGE_SLOT_SIZE] = "";
    ASSERT_GT(LoadStringFnI(IDS_QVE_NEAR_END, want, sizeof want), 0);
    EXPECT_EQ(dll.Get<int(WINAPI *)(int, char *, int)>("VB_GetMessageString")(VB_SLOT_NEAR_END, text, sizeof text), 1);
    EXPECT_STREQ(text, want);
}

// ---- the engine's inner operations ----------------------------------------

class DriverCore : public testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        ASSERT_TRUE(fake.Loaded());
        g_PrintDataA = PrPrintDataSt();
        g_PrintDataB = PrPrintDataSt();
    }
    void TearDown() override
    {
        UnbindPrinterDriverFnBL(&g_Driver);
        ClearSettings();
        for (auto &r : g_MacRecords)
            memset(&r.Header, 0, sizeof r.Header);
    }
    FakeDriver fake;
};

TEST_F(DriverCore, UnbindingClearsEveryEntry)
{
    ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510LL, &g_Driver));
    EXPECT_EQ(g_Driver.printerType, (uint32_t)PRT_TYPE_LM510LL);
    EXPECT_EQ(g_Driver.printerSpecs[0].dwTypeId, (uint32_t)PRT_TYPE_LM510LL) << "the chosen printer type is element 0";
    EXPECT_EQ(g_Driver.driverSpec.dwPrinterCount, 3u);
    for (int slot = 1; slot <= DRV_SLOTS; slot++)
        EXPECT_EQ(g_Driver.entries[slot - 1] != nullptr, slot != DRV_UNUSED_29) << DriverSlotNameFnPCH(slot);
    EXPECT_TRUE(DrvHasEntryFnBL(DRV_IO_CONTROL));
    UnbindPrinterDriverFnBL(&g_Driver);
    EXPECT_EQ(g_Driver.module, nullptr);
    EXPECT_EQ(g_Driver.printerSpecs, nullptr);
    for (int slot = 1; slot <= DRV_SLOTS; slot++)
        EXPECT_EQ(g_Driver.entries[slot - 1], nullptr) << slot;
}

TEST_F(DriverCore, CallsWithoutADriverChangeNothing)
{
    fake.ClearCalls();
    char value[2] = "x";
    PrPrintDataSt data = {};
    data.wPrinterType = 262;
    PrDriverSpecSt driverInfo = {};
    EXPECT_EQ(DrvIoControlFnI(0, PRIO_GET_LABELLER_MODE, value, 0), 0);
    EXPECT_STREQ(value, "x");
    EXPECT_EQ(DrvGetPrintDataFnI(0, &data), 0);
    EXPECT_EQ(data.wDensity, 0);
    EXPECT_EQ(DrvGetDriverSpecFnI(&driverInfo), 0);
    EXPECT_EQ(DrvPrintOneLabelFnUW(0, 0, 0, nullptr), 0);
    EXPECT_EQ(DrvGetLineLessPrePrintFnC(0), 0);
    EXPECT_EQ(DrvSendLabelStartCommandFnI(0, 1), 0);
    DrvClearErrorStatusFnV(0);
    EXPECT_FALSE(DrvHasEntryFnBL(DRV_IO_CONTROL));
    EXPECT_TRUE(fake.Calls().empty());
    // Bound, the same calls reach the driver.
    ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_300, &g_Driver));
    fake.ClearCalls();
    EXPECT_EQ(DrvIoControlFnI(0, PRIO_GET_LABELLER_MODE, value, 0), 1);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(fake.Calls(), std::vector<std::string>{"QvPrIoControl(0,0x400,x,0)"});
}

TEST_F(DriverCore, PrinterDataRecordB)
{
    struct Case {
        const char *name;
        int type;
        const char *typeKey, *para, *paraEx;
        int driverAnswer;
        PrPrintDataSt want;
    };
    // Fields: type, type parameter, density, para 1, para 2, maximum width,
    // para 3, flags, reserved, labeller, extra.
    int nt = IsWindowsNTFnB() ? 1 : 0;
    Case cases[] = {
        {"settings", 5, "1A 6 0", "11 22 33 120 999", "9 1 1", 1, {5, 0x1A, 80, 11, 22, 999, 33, (uint16_t)(6 | nt), 0, 0, 7}},
        {"defaults of type 5", 5, nullptr, nullptr, nullptr, 1, {5, 0, 80, 10, 1000, 2160, 5000, 0, 0, 0, 7}},
        {"defaults of type 12", 12, "", "", "", 1, {12, 0, 80, 10, 1000, 1080, 5000, 0, 0, 0, 7}},
        {"part of the values", 3, "ff", "1 2", "3", 1, {3, 0xFF, 80, 1, 2, 800, 5000, 0, 0, 0, 3}},
        {"no data above 127", 200, "1A 6", "11 22 33 44 55", "1", 1, {200, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the driver's data", 262, nullptr, nullptr, nullptr, 1, {262, 0, 120, 50, 200, 1280, 5000, 0, 0, 0, 0}},
        {"the driver refuses", 262, nullptr, nullptr, nullptr, 0, {262, 0, 80, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto &c : cases) {
        ClearSettings();
        char key[16];
        snprintf(key, sizeof key, "Type%d", c.type);
        WritePrivateProfileStringA("Printer Data", key, c.typeKey, Ini());
        snprintf(key, sizeof key, "Para%d", c.type);
        WritePrivateProfileStringA("Printer Data", key, c.para, Ini());
        snprintf(key, sizeof key, "ParaEx%d", c.type);
        WritePrivateProfileStringA("Printer Data", key, c.paraEx, Ini());
        if (c.driverAnswer == 0) {
            PrPrintDataSt garbage = {};
            garbage.wDensity = 999;
            fake.SetPrintData(0, &garbage);
        } else {
            fake.SetPrintData(1, nullptr);
        }
        g_PrintDataB = PrPrintDataSt();
        EXPECT_EQ(BindDriverCommandFnI(c.type, 0), 1);
        PrPrintDataSt want = c.want;
        const PrPrintDataSt &b = g_PrintDataB;
        EXPECT_EQ(b.wPrinterType, want.wPrinterType) << c.name;
        EXPECT_EQ(b.wTypeParam, want.wTypeParam) << c.name;
        EXPECT_EQ(b.wDensity, want.wDensity) << c.name;
        EXPECT_EQ(b.wPara1, want.wPara1) << c.name;
        EXPECT_EQ(b.wPara2, want.wPara2) << c.name;
        EXPECT_EQ(b.wMaxWidth, want.wMaxWidth) << c.name;
        EXPECT_EQ(b.wPara3, want.wPara3) << c.name;
        EXPECT_EQ(b.wFlags, want.wFlags) << c.name;
        EXPECT_EQ(b.byB, 0) << c.name;
        EXPECT_EQ(b.wExtraPara, want.wExtraPara) << c.name;
        EXPECT_EQ(g_PrintDataA.wPrinterType, c.type) << c.name;
        EXPECT_EQ(g_PrintDataA.wDensity, 0) << c.name << ": record A keeps only its type";
    }
    fake.SetPrintData(1, nullptr);
}

TEST_F(DriverCore, LabellerConditionFields)
{
    const char *head = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,";
    struct { const char *fields; uint16_t flagsBefore; uint16_t w, l, h82, h84, flags; } cases[] = {
        {"120,34,5,6,2", 0x0101, 1200, 340, 50, 60, 0x0102},
        {"7,08,1,0,1", 0x0102, 70, 80, 10, 0, 0x0101},
        {"1,1,1,1,0", 0x0103, 10, 10, 10, 10, 0x0100},
        {"1,1,1,1,x", 0x0003, 10, 10, 10, 10, 0x0000},
        {",,,,", 0x0003, 111, 222, 33, 44, 0x0003},      // empty fields change nothing
        {"5", 0x0001, 50, 222, 33, 44, 0x0001},          // missing fields change nothing
    };
    for (auto c : cases) {
        WritePrivateProfileStringA("Print Condition", "Labeller1", (std::string(head) + c.fields).c_str(), Ini());
        FmtHeaderSt &h = g_MacRecords[1].Header;
        h.wLabelWidth = 111, h.wLabelLength = 222, h.sPrePrintHeight = 33, h.wSide84 = 44;
        h.wPrintFlags = c.flagsBefore;
        PrParaSt para;
        FillPrintRequestFnV(1, &para);
        EXPECT_EQ(para.pHeader, &h);
        EXPECT_EQ(para.pDataA, &g_PrintDataA);
        EXPECT_EQ(para.pDataB, &g_PrintDataB);
        EXPECT_EQ(para.dwKind, 1u);
        LoadLabellerCondFnV(1, &para);
        EXPECT_EQ(h.wLabelWidth, c.w) << c.fields;
        EXPECT_EQ(h.wLabelLength, c.l) << c.fields;
        EXPECT_EQ(h.sPrePrintHeight, c.h82) << c.fields;
        EXPECT_EQ(h.wSide84, c.h84) << c.fields;
        EXPECT_EQ(h.wPrintFlags, c.flags) << c.fields;
    }
    // No Labeller1 at all: nothing changes.
    WritePrivateProfileStringA("Print Condition", "Labeller1", nullptr, Ini());
    PrParaSt para;
    FillPrintRequestFnV(1, &para);
    g_MacRecords[1].Header.wLabelWidth = 5;
    LoadLabellerCondFnV(1, &para);
    EXPECT_EQ(g_MacRecords[1].Header.wLabelWidth, 5);
}

TEST_F(DriverCore, ColourPrinting)
{
    struct { const char *flag; uint32_t type; BOOL want; } cases[] = {
        {nullptr, 128, TRUE}, {nullptr, 129, TRUE}, {nullptr, 257, FALSE}, {"0", 127, FALSE},
        {"1", 128, FALSE}, {"2", 257, TRUE}, {"3", 129, TRUE}, {"3", 130, FALSE},
    };
    for (auto c : cases) {
        WritePrivateProfileStringA("System Data", "ColorFlag", c.flag, Ini());
        EXPECT_EQ(IsColorPrintFnBL(c.type), c.want) << (c.flag ? c.flag : "none") << " " << c.type;
    }
}

TEST_F(DriverCore, UnitConversions)
{
    struct { uint16_t density; int16_t v, dots, units; } cases[] = {
        {80, -5, -4, -6}, {80, 5, 4, 6}, {80, 80, 64, 100}, {80, 0, 0, 0}, {80, 125, 100, 156},
        {120, 25, 30, 21}, {120, -25, -30, -21}, {80, 32767, 26214, -24577}, {0, 100, 0, 0},
    };
    for (auto c : cases) {
        g_PrintDataB.wDensity = c.density;
        EXPECT_EQ(UnitToDotFnSW(c.v), c.dots) << c.v << " at " << c.density;
        EXPECT_EQ(DotToUnitFnSW(c.v), c.units) << c.v << " at " << c.density;
    }
    // Every value at the usual densities and some odd ones, for Python.
    std::ofstream f(ProgramFolder() + "units.txt", std::ios::binary);
    ASSERT_TRUE(f.good());
    for (uint16_t density : {80, 120, 160, 240, 1, 3, 7, 203, 65535}) {
        g_PrintDataB.wDensity = density;
        for (int v = -32768; v <= 32767; v += (density == 80 || density == 120) ? 1 : 97)
            f << v << " " << density << " " << UnitToDotFnSW((int16_t)v) << " " << DotToUnitFnSW((int16_t)v) << "\n";
    }
    ASSERT_TRUE(f.good());
}

} // namespace
