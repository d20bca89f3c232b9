// The print engine and the labeller driver together, as a host runs them:
// the real QvPrtDll.dll and QVPRVTR.dll beside this program, the engine
// binding the driver with command 6 and setting up a simulated labeller
// from its own label conditions; a label sent through the bound driver,
// its image kept for the outside check, the labeller's printed report
// counted; and driver events handled by the engine's notify procedure.
#include "driverhost.h"
#include "engineres.h"
#include <stdio.h>
#include <string.h>
#include "boxwatch.h"
#include "bytes.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "itembody.h"
#include "qvprtdll.h"
#include "qvusb_hooks.h"
#include "testutil.h"
#include "tqlib.h"
#include "dibhelpers.h"

namespace {

// A label of 480 x 96 dots: a frame, a bar code of stripes and a line of
// text, drawn by GDI into a 1-bit DIB section.
HBITMAP DrawLabel(int w, int h)
{
    HBITMAP bmp = MonoDibSection(w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, w, h);
    SelectObject(dc, oldBrush);
    for (int x = 8; x < 200; x += (x / 8) % 3 + 2) PatBlt(dc, x, 8, 1 + (x % 3), 40, BLACKNESS);
    HFONT font = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                             "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOutA(dc, 220, 14, "LM-510 2029", 11);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

class EngineAndDriver : public DriverTest {};

// A format of 40 x 60 mm for a labeller of the type given with one fixed
// text.
std::string LabelFormat(unsigned type = PRT_TYPE_LM510_200)
{
    FmtBytes f('3', type);
    PutU16(f.header, 36, 400);
    PutU16(f.header, 38, 600);
    PutU16(f.header, 86, 0xFFFF);
    f.header[884] = (char)0xFF;
    f.Item(ITEM_KIND_TEXT, std::string(TEXT_ITEM_SIZE, '\0') + "ABC" + std::string(1, '\0'));
    return f.Bytes();
}

// The offsets of the first paste request (0028) the labeller received,
// stop then print, each a sign and four digits; "none" without one.
std::string PasteOffsets(LabellerSim &sim)
{
    for (const SimRecord &r : sim.Requests())
        if (r.Code() == "0028") return r.Payload().substr(0, 15);
    return "none";
}

// The history rows the engine wrote into the one history file of folder:
// {sequence, quantity} of each.
std::vector<std::pair<std::string, std::string>> HistoryRows(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> rows;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.hdt").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return rows;
    std::string file;
    bool read = ReadBytes(folder + "\\" + found.cFileName, &file);
    bool more = FindNextFileA(search, &found);
    FindClose(search);
    if (!read || more || file.size() < 2272) return rows;
    unsigned long count = GetU32(file, 76), size = GetU32(file, 72);
    size_t at = 2272 + 656 * (size_t)GetU16(file, 92);
    for (unsigned long r = 0; r < count && at + size <= file.size(); r++, at += size)
        rows.push_back({file.substr(at, 6), file.substr(at + 6, 6)});
    return rows;
}

// Whether a labeller received a print request of one label ("0025" of
// print type 1).
bool PrintRequested(LabellerSim &sim)
{
    for (const std::string &f : Frames(sim))
        if (f.compare(0, 6, "0025:1") == 0) return true;
    return false;
}

// A line of labellers 0 to count - 1 in use, a notify window registered (a
// plain one: the engine's own events carry numbers, not the driver's
// records), and labeller 0 set up as a labeller of the type by command 6.
void LineOf(int count, unsigned type, Rig &rig, HWND *notify)
{
    *notify = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(*notify, nullptr);
    ASSERT_EQ(VB_SetWindow(*notify, VBW_NOTIFY), 1);
    for (int n = 0; n < count; n++) ASSERT_EQ(VB_SendMessage(VBCMD_SET_OPEN, n, 1), 1);
    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, type, 0), 1);
    ASSERT_TRUE(rig[0].WaitStatusLinked(5000)) << DriverLog();
}

// Two labellers, labeller 0 of 300 dpi.
void LineOfTwo(Rig &rig, HWND *notify)
{
    LineOf(2, PRT_TYPE_LM510_300, rig, notify);
}

}  // namespace

TEST_F(EngineAndDriver, CommandSixSetsUpALabellerThatPrintsAndCounts)
{
    // Label conditions of labeller 0 (fields 23 to 27): 60 x 40 mm, values
    // 2 and 3 mm, paste mode 1.
    SetKey("Labeller0", std::string(22, ',') + "060,040,02,03,1");
    Rig rig(1);
    const std::string folder = ProgramFolder() + "sent_images";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    rig[0].SetImageFolder(folder);
    // The host's windows, which the engine subclasses; they record what
    // the engine passes on.
    EventWindow notify, aux;
    ASSERT_EQ(VB_SetWindow(notify.hwnd, VBW_NOTIFY), 1);
    ASSERT_EQ(VB_SetWindow(aux.hwnd, VBW_AUX), 1);

    // The engine finds this folder's driver and sets the labeller up with
    // its own conditions.
    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    char driver[MAX_PATH] = "";
    GetModuleFileNameA(GetModuleHandleA("QVPRVTR.dll"), driver, sizeof driver);
    EXPECT_EQ(_stricmp(driver, (ProgramFolder() + "QVPRVTR.dll").c_str()), 0) << driver;
    EXPECT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0090", "0095", "0010", "0020", "0011"}))
        << DriverLog();
    std::string para;
    for (const SimRecord &r : rig[0].Requests())
        if (r.Code() == "0020") para = r.Payload();
    EXPECT_EQ(para.substr(0, 19), "0600400203100000000");
    ASSERT_TRUE(rig[0].WaitStatusLinked(5000));

    // A label through the driver the engine bound: its bitmap, then the
    // print request.
    rig[0].ClearRecords();
    HBITMAP label = DrawLabel(480, 96);
    ASSERT_NE(WriteBitmapFile(label, (folder + "\\label.bmp").c_str(), nullptr, DIB_MASKS_AS_COLOURS), 0);
    ASSERT_EQ(QvPrSendBmpData(0, label, 0, nullptr, 1), 1);
    EXPECT_EQ(rig[0].RequestCodes(), (std::vector<std::string>{"0021", "0025"}));
    ASSERT_TRUE(WriteBytes(folder + "\\images.txt", "sim0_0.pbm label.bmp 0 0 479 95\n"));
    DeleteObject(label);

    // The labeller reports the label printed, its supply near the end: the
    // driver acknowledges it, counts it and hands the report to the engine,
    // which shows the near end.
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0100320")));
    EXPECT_TRUE(PumpUntil([&] { return rig[0].Acks().size() >= 1; }, 5000));
    Pump(150);
    ASSERT_EQ(rig[0].Acks().size(), 1u);
    EXPECT_EQ(rig[0].Acks()[0].Code(), "3029");
    EXPECT_EQ(GetKey("PrintedNum0"), "1");
    EXPECT_EQ(WindowText(notify.hwnd), "00120");
    char slot[VB_MESSAGE_SLOT_SIZE] = "";
    ASSERT_EQ(VB_GetMessageString(12, slot, sizeof slot), 1);
    EXPECT_EQ(std::string(slot), ResText(IDS_QVE_NEAR_END, {}));

    // A cassette put in: the engine's notify procedure turns the driver's
    // event into its notify code, and its answer to the bitmap request
    // (no label drawn yet) prints nothing.
    rig[0].ClearRecords();
    rig[0].SetReplyPayload("0042", "0");
    char text[256] = "";
    EXPECT_EQ(QvPrGetCasseteInsertResult(0, text), 1);
    EXPECT_EQ(std::string(text), ResText(60129, {1}));
    EXPECT_EQ(WindowText(notify.hwnd), "00130");
    EXPECT_EQ(notify.Count(PRTEV_GET_BITMAP), 0) << "the engine answers it";
    EXPECT_EQ(Frames(rig[0]), (std::vector<std::string>{"0042:", "0027:1"}));

    VB_SetWindow(nullptr, VBW_NOTIFY);
}

// The print and stop offsets stored for a format reach the labeller in the
// paste request of each label the engine prints through the driver's call
// code. A format whose open is refused leaves the labeller's format loaded,
// and the driver with its path: the labels that follow carry its offsets.
TEST_F(EngineAndDriver, ARefusedFormatLeavesTheLoadedFormatsOffsets)
{
    SetKey("Labeller0", std::string(22, ',') + "060,040,02,03,1");
    ScratchDir dir("e2erefused");
    SetKey("ConfigPath", dir.path(), "Lm-510PrintAdjust");
    ASSERT_TRUE(WriteBytes(dir.file("PrintPosAdjust.adj"),
                           RecordFile({{"Format", 20}, {"Mac", 3}, {"PrintPosPrint", 6}, {"PrintPosStop", 6}})));
    const std::string format = dir.file("A.FMT");
    ASSERT_TRUE(WriteBytes(format, LabelFormat()));
    long print = 37, stop = -12;
    ASSERT_TRUE(PrintPosRecordIO(format.c_str(), 0, &print, &stop, POSFILE_WRITE));
    const std::string stored = "100120003720000";   // stop -12, print +37

    Rig rig(1);
    // A plain notify window: the engine's own events (the paste level
    // among them) carry numbers, not the driver's records.
    HWND notify = nullptr;
    ASSERT_NO_FATAL_FAILURE(LineOf(1, PRT_TYPE_LM510_200, rig, &notify));
    BoxWatch watch;
    rig[0].ClearRecords();
    ASSERT_EQ(VB_OpenFmtFile(0, format.c_str()), 1) << Describe(watch);
    EXPECT_EQ(PasteOffsets(rig[0]), stored) << "the label of the open";
    // One labeller at a time: enabling labeller 0 prints its label again.
    VB_SetSpecialModeFnV(1);
    auto label = [&] {
        rig[0].ClearRecords();
        EXPECT_EQ(VB_DisableMacFnSW(0, 0, 0), 1);
        return PasteOffsets(rig[0]);
    };
    EXPECT_EQ(label(), stored);

    struct {
        const char *what;
        std::string path;
    } refusals[] = {
        {"a path that leads nowhere", dir.file("MISSING.FMT")},
        {"a path of 300 bytes", dir.path() + "\\" + std::string(300, 'L') + ".FMT"},
    };
    for (auto &c : refusals) {
        watch.seen.clear();
        EXPECT_EQ(VB_OpenFmtFile(0, c.path.c_str()), 0) << c.what;
        ASSERT_FALSE(watch.seen.empty()) << c.what << ": refused without a box";
        EXPECT_EQ(watch.seen.back().text.rfind(ResText(IDS_QVE_FMT_LOAD_FAILED, {}), 0), 0u)
            << c.what << ": " << Describe(watch);
        EXPECT_EQ(label(), stored) << c.what;
    }
    VB_SetSpecialModeFnV(0);
    VB_SetWindow(nullptr, VBW_NOTIFY);
    DestroyWindow(notify);
}

// A line of a 300-dpi labeller (0) and a liner-less one (1), each set up
// by command 6 with its own type: the second command 6 sets labeller 1 up
// beside labeller 0, whose links stay up (no shutdown frame reaches it).
// A label labeller 0 printed before it and reports after it is counted and
// its job's history row written; then a production request for every
// labeller sends each its label.
TEST_F(EngineAndDriver, ASecondTypeSetsItsLabellerUpBesideTheFirst)
{
    // Labeller 1 is liner-less (field 31 of its conditions).
    SetKey("Labeller1", std::string(30, ',') + "1");
    ScratchDir dir("e2etwotypes");
    DbsBytes def;
    def.Add("Seq", 6, DBS_FK_SEQUENCE).Add("Qty", 6, DBS_FK_QUANTITY).Row("the definition's row");
    ASSERT_TRUE(WriteBytes(dir.file("HIST.DBS"), def.Bytes()));
    SetKey("HISTORYDBS", dir.file("HIST.DBS"), "Lm-510 Setting");
    const std::string format300 = dir.file("A300.FMT"), formatLL = dir.file("BLL.FMT");
    ASSERT_TRUE(WriteBytes(format300, LabelFormat(PRT_TYPE_LM510_300)));
    ASSERT_TRUE(WriteBytes(formatLL, LabelFormat(PRT_TYPE_LM510LL)));
    // The controller's record that print mode reads.
    QvUsbHookSetSetting("Public", "P", 1);

    Rig rig(2);
    HWND notify = nullptr;
    ASSERT_NO_FATAL_FAILURE(LineOfTwo(rig, &notify));
    ASSERT_EQ(VB_EnterPrintMode(), 1);
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, format300.c_str()), 1) << Describe(watch);

    // A job of one label, printed on labeller 0, which holds its report.
    ASSERT_EQ(VB_SetPackCountWithMode(1), 1);
    rig[0].ClearRecords();
    VB_SendMessage(VBCMD_PRINT, MAKEWPARAM(0, 0), 0);
    EXPECT_TRUE(PrintRequested(rig[0]));
    ASSERT_EQ(VB_RemainPrintNumFnI(), 1);

    // What labeller 0 receives from here on is judged after the next
    // request on its command link, which comes after anything sent before.
    rig[0].ClearRecords();
    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510LL, 1), 1);
    ASSERT_TRUE(rig[1].WaitStatusLinked(5000)) << DriverLog();
    std::vector<std::string> setUp = rig[1].RequestCodes();
    ASSERT_FALSE(setUp.empty());
    EXPECT_EQ(setUp[0], "0090");
    EXPECT_EQ(QvPrGetPrintType(0), PRT_TYPE_LM510_300);
    EXPECT_EQ(QvPrGetPrintType(1), PRT_TYPE_LM510LL);

    // The held report: acknowledged, counted, and the job's row written.
    EXPECT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0000000"))) << "labeller 0's status link is gone";
    EXPECT_TRUE(PumpUntil([] { return VB_RemainPrintNumFnI() == 0; }, 5000)) << "the label was not counted";
    EXPECT_TRUE(PumpUntil([&] { return rig[0].Acks().size() >= 1; }, 5000));
    std::vector<std::string> acks;
    for (const SimRecord &r : rig[0].Acks()) acks.push_back(r.Code());
    EXPECT_EQ(acks, std::vector<std::string>{"3029"});
    EXPECT_EQ(HistoryRows(dir.path()), (std::vector<std::pair<std::string, std::string>>{{"     1", "     1"}}));

    // Labeller 1's format of its own type opens; a production request for
    // every labeller sends each its label; labeller 0's report counts it.
    ASSERT_EQ(VB_OpenFmtFile(1, formatLL.c_str()), 1) << Describe(watch);
    ASSERT_EQ(VB_SetPackCountWithMode(1), 1);
    rig[1].ClearRecords();
    VB_SendMessage(VBCMD_PRINT, MAKEWPARAM(0xFFFF, 0), 0);
    EXPECT_TRUE(PrintRequested(rig[0])) << DriverLog();
    EXPECT_TRUE(PrintRequested(rig[1])) << DriverLog();
    for (const std::string &f : Frames(rig[0])) EXPECT_NE(f.substr(0, 5), "0019:") << "labeller 0 was shut down";
    EXPECT_EQ(rig[0].CommandConnections(), 1) << "labeller 0's command link was opened again";
    ASSERT_EQ(VB_RemainPrintNumFnI(), 1);
    ASSERT_TRUE(rig[1].SendStatus(LabellerFrame(1, "2029", "0000000")));
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0000000")));
    EXPECT_TRUE(PumpUntil([] { return VB_RemainPrintNumFnI() == 0; }, 5000));
    EXPECT_EQ(HistoryRows(dir.path()),
              (std::vector<std::pair<std::string, std::string>>{{"     1", "     1"}, {"     2", "     1"}}));
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    VB_ExitPrintMode();
    for (int n : {0, 1}) {
        VB_CloseFmtFile(n);
        VB_SendMessage(VBCMD_SET_OPEN, n, 0);
    }
    VB_SetWindow(nullptr, VBW_NOTIFY);
    DestroyWindow(notify);
}

// A job of three on a labeller that reports each label when the test says
// so: two reported, the third still on the labeller when the front end
// leaves print mode (as its "Leaving" section does) and reported after it,
// then the format closed. Each label is in one history row: the job's two,
// then the late one in a row of its own.
TEST_F(EngineAndDriver, ALabelReportedAfterLeavingPrintModeIsRecordedOnce)
{
    ScratchDir dir("e2elate");
    DbsBytes def;
    def.Add("Seq", 6, DBS_FK_SEQUENCE).Add("Qty", 6, DBS_FK_QUANTITY).Row("the definition's row");
    ASSERT_TRUE(WriteBytes(dir.file("HIST.DBS"), def.Bytes()));
    SetKey("HISTORYDBS", dir.file("HIST.DBS"), "Lm-510 Setting");
    const std::string format = dir.file("A300.FMT");
    ASSERT_TRUE(WriteBytes(format, LabelFormat(PRT_TYPE_LM510_300)));
    QvUsbHookSetSetting("Public", "P", 1);

    Rig rig(1);
    HWND notify = nullptr;
    ASSERT_NO_FATAL_FAILURE(LineOf(1, PRT_TYPE_LM510_300, rig, &notify));
    ASSERT_EQ(VB_EnterPrintMode(), 1);
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, format.c_str()), 1) << Describe(watch);

    ASSERT_EQ(VB_SetPackCountWithMode(3), 1);
    for (int k = 0; k < 3; k++) VB_SendMessage(VBCMD_PRINT, MAKEWPARAM(0, 0), 0);
    ASSERT_EQ(VB_RemainPrintNumFnI(), 3);
    for (int k = 0; k < 2; k++) ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0000000")));
    EXPECT_TRUE(PumpUntil([] { return VB_RemainPrintNumFnI() == 1; }, 5000)) << "two labels were not counted";
    EXPECT_EQ(VB_ExitPrintMode(), 1);
    ASSERT_TRUE(rig[0].SendStatus(LabellerFrame(0, "2029", "0000000")));
    EXPECT_TRUE(PumpUntil([] { return VB_RemainPrintNumFnI() == 0; }, 5000)) << "the late label was not counted";
    EXPECT_EQ(VB_CloseFmtFile(0), 1);
    EXPECT_EQ(HistoryRows(dir.path()),
              (std::vector<std::pair<std::string, std::string>>{{"     1", "     2"}, {"     2", "     1"}}));
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    VB_SendMessage(VBCMD_SET_OPEN, 0, 0);
    VB_SetWindow(nullptr, VBW_NOTIFY);
    DestroyWindow(notify);
}

// A return to the first type (262 for labeller 0, 263 for labeller 1, then
// 262 for labeller 0 again): the driver is kept, both labellers keep their
// command and status links, and neither is set up a second time. What each
// received is judged after a stop request on its command link, which comes
// after anything sent before it.
TEST_F(EngineAndDriver, AReturnToTheFirstTypeKeepsBothLabellersAsTheyAre)
{
    SetKey("Labeller1", std::string(30, ',') + "1");
    Rig rig(2);
    HWND notify = nullptr;
    ASSERT_NO_FATAL_FAILURE(LineOfTwo(rig, &notify));
    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510LL, 1), 1);
    ASSERT_TRUE(rig[1].WaitStatusLinked(5000)) << DriverLog();
    for (int n : {0, 1}) rig[n].ClearRecords();

    ASSERT_EQ(VB_SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_300, 0), 1);
    EXPECT_EQ(QvPrGetPrintType(0), PRT_TYPE_LM510_300);
    EXPECT_EQ(QvPrGetPrintType(1), PRT_TYPE_LM510LL);
    for (int n : {0, 1}) {
        SCOPED_TRACE("labeller " + std::to_string(n));
        EXPECT_EQ(QvPrStopPrint(n), 1) << DriverLog();
        EXPECT_EQ(rig[n].RequestCodes(), std::vector<std::string>{"0097"}) << "set up again or shut down";
        EXPECT_EQ(rig[n].CommandConnections(), 1) << "its command link was opened again";
        // The status link the labeller had still carries its reports.
        ASSERT_TRUE(rig[n].SendStatus(LabellerFrame(n, "2029", "0000000"))) << "its status link is gone";
        EXPECT_TRUE(PumpUntil([&] { return rig[n].Acks().size() >= 1; }, 5000));
    }

    for (int n : {0, 1}) VB_SendMessage(VBCMD_SET_OPEN, n, 0);
    VB_SetWindow(nullptr, VBW_NOTIFY);
    DestroyWindow(notify);
}
