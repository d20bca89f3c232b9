// Labels printed end to end: a format opened on labeller 0 whose barcodes
// follow a counter, a serial and a GS1-128 join, printed through the notify
// window and reported back through DoReply1. After each label the next
// label's values and preview reach the front end; a reset rolls the
// counters back; the images the stand-in labeller holds are kept for the
// outside check, which decodes their barcodes.
#include "openfixture.h"
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "batch.h"
#include "boxwatch.h"
#include "bytes.h"
#include "counters.h"
#include "driver.h"
#include "engineres.h"
#include "engine.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "fmtfixture.h"
#include "history.h"
#include "itembody.h"
#include "labellers.h"
#include "macrec.h"
#include "openfmt.h"
#include "printroad.h"
#include "prdriver.h"
#include "tqbarcode.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

const int kCounterStart = 98, kSerialStart = 100, kSerialStep = 7;

// A value of the format's six-digit items.
std::string Six(int n)
{
    char text[16];
    snprintf(text, sizeof text, "%06d", n);
    return text;
}

class PrintedLabels : public LabellersOpening {
protected:
    void SetUp() override
    {
        LabellersOpening::SetUp();
        saved_ = g_PrintDataB;
        g_PrintDataB.wPrinterType = PRT_TYPE_LM510_200;
        g_PrintDataB.wDensity = 80;   // 8 dots a millimetre
        g_PrintDataB.wMaxWidth = 1280;
        fake.SetResult("QvPrIoControl.char", '0');
        ASSERT_EQ(VB_OpenFmtFile(0, Format().c_str()), 1);
        ASSERT_TRUE(IsMacActiveFnBL(0));
        ASSERT_TRUE(g_MacRecords[0].HasDirtyItemsFnBL());
        notify.reached.clear();
        fake.ClearCalls();
    }
    void TearDown() override
    {
        for (auto &box : watch.seen)
            ADD_FAILURE() << "box: " << box.caption << ": " << box.text << " " << Hex(box.text);
        fake.KeepHeldImages(nullptr);
        ResetPrintStateFnI();
        ResetPrintCountFnV();
        g_PrintDataB = saved_;
        for (const char *key : {"PreCnt", "DisableButton"})
            WritePrivateProfileStringA("Print Condition", key, nullptr, ZOLGetIniFileName());
        LabellersOpening::TearDown();
    }
    // 80 x 60 mm: the counter (format counter A) as text and Code 128, the
    // serial as text and Code 39, and a GS1-128 join of the two.
    std::string Format()
    {
        FmtBytes f('3', PRT_TYPE_LM510_200);
        PutU16(f.header, 36, 800);
        PutU16(f.header, 38, 600);
        PutU16(f.header, 86, 0xFFFF);
        f.header[884] = (char)0xFF;
        SetCounterA(f, kCounterStart, 1, 1, 999);
        auto item = [&](unsigned kindSrc, const std::string &body, unsigned flags, unsigned length) {
            AddItemOfLength(f, kindSrc, body, flags, length);
        };
        // Left-aligned: the counter's value is not padded, and its barcodes
        // grow when it passes 99.
        item(ITEM_KIND_COUNTER, TextBody(40, 20, 6, TEXT_ITEM_SIZE + 16, 1u << TXF_ALIGN_SHIFT),
             ITEM_FLAG_PRINT | COUNTER_FMT_A, 6);
        item(ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BarcodeBody(BT_CODE128, 40, 70, 6, {1}), ITEM_FLAG_PRINT, 6);
        std::string serial = TextBody(40, 220, 6, 160);
        PutU32(serial, TEXT_AT_SERIAL_START, kSerialStart);
        PutU32(serial, TEXT_AT_SERIAL_STEP, kSerialStep);
        item(ITEM_KIND_SERIAL, serial, ITEM_FLAG_PRINT, 6);
        item(ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BarcodeBody(BT_CODE39, 40, 270, 6, {3}), ITEM_FLAG_PRINT, 6);
        item(ITEM_KIND_BARCODE | ITEM_SRC_JOIN, BarcodeBody(BT_GS1_128, 40, 420, 20, {1, 3}, "10^21^"),
             ITEM_FLAG_PRINT | 0x03, 20);
        std::string path = dir.file("COUNTS.FHD");
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    }
    LRESULT Print()
    {
        return SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 0), 0);
    }
    static void Report()
    {
        PrintedInfoSt info = {};
        info.isNotCountPack = '0';
        info.cNearEnd = '0';
        info.PrinterNo = 0;
        DoReply1(&info);
    }
    // The batch printing its first job, whose one label left is awaited.
    void AwaitBatchJobsLastLabel()
    {
        PrintBatch(2);
        ASSERT_TRUE(LoadBatchRowFnBL(0));
        SetPrintCountFnV(1, 0);
        ASSERT_TRUE(PushFirstPrinterFnBL(0));
    }
    static std::string Zoom()
    {
        return IsMacZoomFlagFnBL(0) ? "00241" : "00240";
    }
    static std::string Value(int i)
    {
        return g_MacRecords[0].GetItemValueFnP(i);
    }

    // A batch of jobs of five labels of the format open on labeller 0,
    // printing its first job, of which nothing is left. The format's path is
    // too long for a string to hold without the heap.
    void PrintBatch(int jobs)
    {
        DbsBytes b;
        b.Add("Item", 20).Add("Qty", 8, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
        for (int k = 0; k < jobs; k++)
            b.Values({"item" + std::to_string(k), "5", "1"});
        std::string bytes = b.Bytes(), format = g_MacRecords[0].FmtPath;
        ASSERT_GT(format.size(), 16u);
        ASSERT_LT(format.size(), (size_t)BATCH_NAME_SIZE);
        PutText(bytes, 156, format);
        std::string path = dir.file("jobs.bth");
        ASSERT_TRUE(WriteBytes(path, bytes));
        ASSERT_TRUE(OpenBatchFileFnBL(path.c_str()));
        g_Batch.Printing = TRUE;
        SetPrintCountFnV(0, 0);
    }

    BoxWatch watch;
    ScratchDir dir{"printlabels"};

private:
    PrPrintDataSt saved_;
};

// After each label sent the next label's values are shown in a new preview
// file (LL041, LL240); a reset rolls the counters back to the oldest label
// still awaited and draws the preview again (LL040).
TEST_F(PrintedLabels, EachPrintShowsTheNextLabelAndAResetRollsBack)
{
    SetPrintCountFnV(5, 0);
    std::string preview = g_MacRecords[0].PreviewFile;
    for (int k = 1; k <= 2; k++) {
        SCOPED_TRACE(k);
        notify.reached.clear();
        ASSERT_EQ(Print(), 1);
        EXPECT_EQ(QueuedLabelsFnI(), k);
        EXPECT_EQ(Value(0), std::to_string(kCounterStart + k)) << "the next label's counter";
        EXPECT_EQ(Value(2), Six(kSerialStart + k * kSerialStep)) << "stepped once a label";
        EXPECT_EQ(notify.Texts(), (std::vector<std::string>{"00041", Zoom()}));
        std::string now = g_MacRecords[0].PreviewFile;
        EXPECT_NE(now, preview) << "a new preview file";
        EXPECT_TRUE(FileExists(now));
        EXPECT_FALSE(FileExists(preview)) << "the old one is deleted";
        preview = now;
    }
    notify.reached.clear();
    VB_ClearFlag(2, 0, nullptr, 0);
    EXPECT_EQ(QueuedLabelsFnI(), 0);
    EXPECT_EQ(g_MacRecords[0].FmtCounterA.lValue, kCounterStart) << "back to the first label not printed";
    EXPECT_EQ(Value(0), std::to_string(kCounterStart));
    auto texts = notify.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()), (std::vector<std::string>{"00040", Zoom()}));
    EXPECT_TRUE(FileExists(g_MacRecords[0].PreviewFile));
}

// Memory that cannot be had inside an export that draws, writes or tells:
// the export catches it, shows the message of no memory and returns its
// failure result; nothing reaches the host. Of the sixteen exports with
// such a catch, six meet an allocation here; the other ten allocate
// nothing (fixed buffers, and calls of the utility library and the
// driver): with the failure pending they do their usual work, and their
// row fails once they allocate, to become a failure row.
TEST_F(PrintedLabels, ExportsCatchAnAllocationThatFails)
{
    char noMemory[256] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    // A batch printing its one job, of which nothing is left: whether
    // printing goes on is asked of the batch's rows. Its format is the one
    // open on labeller 0, whose path is too long for a string to hold
    // without the heap.
    auto batchPrinting = [this] { PrintBatch(1); };
    struct {
        const char *name;
        std::function<int()> call;   // allocates nothing of the test's own
        int result;                  // the failure result; the usual one when nothing is allocated
        bool allocates;
        std::function<void()> before, after;
    } cases[] = {
        {"VB_ClearFlag", [] { return VB_ClearFlag(1, 0, nullptr, 0); }, 0, true, nullptr, nullptr},
        // While a job prints, the clear it makes meets the failure and
        // reports it; the answer stays that a job prints.
        {"VB_CheckIsInPrinting", [] { return (int)VB_CheckIsInPrinting(1); }, TRUE, true,
         [] { g_Engine.InPrinting = TRUE; }, [] { g_Engine.InPrinting = FALSE; }},
        {"VB_ChangeBMPAngleFnBL", [] { return (int)VB_ChangeBMPAngleFnBL(0, 1, 0); }, FALSE, true, nullptr, nullptr},
        {"VB_ChangeViewZoomFnV", [] { VB_ChangeViewZoomFnV(0); return 0; }, 0, true, nullptr, nullptr},
        // The same clear, made before a labeller is switched: refused.
        {"VB_DisableMacFnSW", [] { return VB_DisableMacFnSW(0, 0, 0); }, 0, true, [] { g_Engine.InPrinting = TRUE; },
         [] { g_Engine.InPrinting = FALSE; }},
        {"VB_CheckNonstopPrintFnBL", [] { return (int)VB_CheckNonstopPrintFnBL(); }, FALSE, true, batchPrinting,
         [] {
             EXPECT_TRUE(VB_CheckNonstopPrintFnBL()) << "the batch's job goes on";
             CloseBatchFileFnV();
         }},
        // The preview file's path and size handed over whole.
        {"VB_GetPreviewFile",
         [] {
             char path[sizeof g_MacRecords[0].PreviewFile] = "";
             uint16_t width = 0, height = 0;
             return VB_GetPreviewFile(0, path, &width, &height) == 1 &&
                    !strcmp(path, g_MacRecords[0].PreviewFile) && width > 0 && height > 0;
         },
         1, false, nullptr, nullptr},
        // The preview box's new width, in format units.
        {"VB_SetPreviewSize", [] { VB_SetPreviewSize(0, 320, 240); return (int)g_MacRecords[0].PreviewBoxWidth; },
         DotToUnitFnSW(320), false, nullptr, nullptr},
        {"VB_ConveySpeedFnV", [] { VB_ConveySpeedFnV(1); return 0; }, 0, false, [this] { fake.ClearCalls(); },
         [this] { EXPECT_EQ(fake.CallsOf("QvPrSendPasteSetting(0,").size(), 1u) << "the speed sent"; }},
        // A labeller that locks on a fault, whose message is kept.
        {"VB_PrtHeadCheckFnBL", [] { char text[VB_HEAD_CHECK_TEXT]; return (int)VB_PrtHeadCheckFnBL(0, text); }, TRUE,
         false, [this] { fake.SetResult("QvPrThermalHeadCheck.lock", 1); },
         [this] { fake.SetResult("QvPrThermalHeadCheck.lock", 0); }},
        {"VB_ClearThermalCheckError", [] { return VB_ClearThermalCheckError(0); }, 1, false, nullptr, nullptr},
        {"VB_SetPackCountWithMode", [] { return VB_SetPackCountWithMode(3); }, 1, false, nullptr, nullptr},
        {"VB_SetPackCountMode", [] { return VB_SetPackCountMode(); }, 1, false, nullptr, nullptr},
        {"VB_RefreshCounter", [] { VB_RefreshCounter(); return 0; }, 0, false, nullptr, nullptr},
        {"SendStartTimerFnV", [] { return SendStartTimerFnV(0); }, 1, false, nullptr, nullptr},
        {"VB_CheckPrintConditionFnBL", [] { return (int)VB_CheckPrintConditionFnBL(); }, TRUE, false, nullptr,
         nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        watch.seen.clear();
        int result = -1;
        FailNextAllocationFnV();
        EXPECT_NO_THROW(result = c.call());
        bool failed = AllocationFailedFnB();
        EXPECT_EQ(result, c.result);
        std::vector<SeenBox> boxes = watch.seen;
        watch.seen.clear();
        if (c.after)
            c.after();
        ASSERT_EQ(failed, c.allocates)
            << (c.allocates ? "no allocation in the call" : "the call allocates: its failure is to be expected");
        if (c.allocates) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, noMemory);
        } else {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
        }
    }
}

// The driver's report of the last label of a batch's job, which moves the
// batch on to its next row, meeting memory that cannot be had: the report
// is made on the thread that serves the labellers, where nobody is asked.
// The message of no memory goes into slot 0 with 00000; no box is shown.
TEST_F(PrintedLabels, AReportThatFailsAsksNobody)
{
    char noMemory[VB_MESSAGE_SLOT_SIZE] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    ASSERT_NO_FATAL_FAILURE(AwaitBatchJobsLastLabel());
    notify.reached.clear();
    FailNextAllocationFnV();
    Report();
    EXPECT_TRUE(AllocationFailedFnB()) << "the report allocates nothing";
    EXPECT_STREQ(MessageSlotTable[VB_SLOT_MESSAGE], noMemory);
    auto texts = notify.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "00000");
    CloseBatchFileFnV();
}

// Memory that cannot be had at any point of a call that draws labeller 0's
// label leaves its record's modes as they were: its passes made for print
// (a preview pass gives them back), only the changed items redrawn (a
// whole drawing gives that back), no stop at an item that fails (a print
// pass gives it back), and the wait cursor off.
TEST_F(PrintedLabels, ADrawingThatFailsLeavesTheRecordsModes)
{
    MacRecSt &rec = g_MacRecords[0];
    ASSERT_EQ(rec.PrintMode, 1u);
    ASSERT_EQ(rec.PartialMode, 1u);
    ASSERT_EQ(rec.StopOnError, 0u);
    struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        // The label's passes for print, then the next label's values and
        // preview.
        {"a print request", [this] { Print(); }},
        // The label drawn whole and handed over, then its preview.
        {"VB_SetInputData", [] { VB_SetInputData(0, "123"); }},
        {"VB_ChangeViewZoomFnV", [] { VB_ChangeViewZoomFnV(0); }},
    };
    for (auto &c : cases)
        SweepEngineAllocationsFnV(
            c.name, [] { SetPrintCountFnV(1000, 0); }, c.call, [&](bool) {
                watch.seen.clear();
                EXPECT_EQ(rec.PrintMode, 1u) << "left making a preview";
                EXPECT_EQ(rec.PartialMode, 1u) << "left drawing whole";
                EXPECT_EQ(rec.StopOnError, 0u) << "left stopping at an item that fails";
                EXPECT_EQ(SetWaitCursorFnV(1), 1) << "the wait cursor left on";
                SetWaitCursorFnV(0);
                // A label the request sent is given up for the next try.
                ResetPrintStateFnI();
            });
}

// The report of a job's last label whose history row cannot be made for
// want of memory: the label is counted, so the rest of the report happens
// all the same (the batch moves on to its next row, the machine-mode notice
// and the near-end notice go out), and the row's failure is told last, in
// a box as a row the history file refuses is.
TEST_F(PrintedLabels, AHistoryRowThatCannotBeMadeStopsNothingElse)
{
    char noMemory[VB_MESSAGE_SLOT_SIZE] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    ASSERT_NO_FATAL_FAILURE(AwaitBatchJobsLastLabel());
    strcpy(HistoryDefPath, dir.file("HIST.DBS").c_str());
    strcpy(HistoryFilePath, dir.file("HIST.hdt").c_str());
    g_Engine.MachineMode = TRUE;
    notify.reached.clear();
    PrintedInfoSt info = {};
    info.isNotCountPack = '0';
    info.cNearEnd = '1';
    FailNextAllocationFnV();
    DoReply1(&info);
    EXPECT_TRUE(AllocationFailedFnB()) << "the report allocates nothing";
    EXPECT_EQ(GetBatchCurrentRowFnI(), 1) << "the batch not moved on";
    auto texts = notify.Texts();
    for (const char *notice : {"00190", "00251", "00120"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), notice), texts.end()) << notice << " not sent";
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, noMemory);
    watch.seen.clear();
    g_Engine.MachineMode = FALSE;
    HistoryDefPath[0] = HistoryFilePath[0] = '\0';
    ForgetWaitingHistoryRowsFnV();
    HistoryPending = 0;
    CloseBatchFileFnV();
}

// Four labels of a job in partial mode after the whole label reached the
// labeller with a head-check print: the labeller's image after each print
// is kept with the values its barcodes must read.
TEST_F(PrintedLabels, PartialModeImagesForTheOutsideCheck)
{
    std::string folder = ProgramFolder() + "printed";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    fake.KeepHeldImages(folder.c_str());
    ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1);
    ASSERT_EQ(fake.CallsOf("QvPrSendBmpData(0,").size(), 2u) << "stripes, then the whole label";
    fake.ClearCalls();

    const int labels = 4;
    SetPrintCountFnV(labels, 0);
    FILE *expected = fopen((folder + "\\expected.txt").c_str(), "w");
    ASSERT_NE(expected, nullptr);
    for (int k = 0; k < labels; k++) {
        ASSERT_EQ(Print(), 1) << k;
        Report();
        int counter = kCounterStart + k, serial = kSerialStart + (k + 1) * kSerialStep;
        fprintf(expected, "held_0_%d.bmp %d %s (10)%d(21)%s\n", k + 1, counter, Six(serial).c_str(), counter,
                Six(serial).c_str());
    }
    fclose(expected);
    EXPECT_EQ(fake.CallsOf("QvPrPrintOneLabel(0,").size(), (size_t)labels);
    for (auto &call : fake.CallsOf("QvPrSendBmpData(0,"))
        EXPECT_EQ(call.find(",null,"), std::string::npos) << "only dirty rectangles while printing: " << call;
    PrintCountSt counts;
    GetPrintCountFnV(&counts);
    EXPECT_EQ(counts.remaining, 0u);
    EXPECT_EQ(QueuedLabelsFnI(), 0);
}

} // namespace

namespace {

// In full mode a production print redraws the whole label on the print
// canvas but hands the labeller no image: the driver prints what the
// labeller holds, so every label shows the values of the last label sent
// whole.
TEST_F(PrintedLabels, FullModeHandsTheLabellerNoImage)
{
    std::string folder = ProgramFolder() + "printed_full";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    fake.KeepHeldImages(folder.c_str());
    ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1);
    g_MacRecords[0].SetPartialModeFnV(0);
    fake.ClearCalls();
    SetPrintCountFnV(3, 0);
    for (int k = 0; k < 3; k++) {
        ASSERT_EQ(Print(), 1) << k;
        Report();
    }
    EXPECT_EQ(fake.CallsOf("QvPrPrintOneLabel(0,").size(), 3u);
    EXPECT_TRUE(fake.CallsOf("QvPrSendBmpData(").empty());
    std::string first, other;
    ASSERT_TRUE(ReadBytes(folder + "\\held_0_1.bmp", &first));
    for (int k = 2; k <= 3; k++) {
        ASSERT_TRUE(ReadBytes(folder + "\\held_0_" + std::to_string(k) + ".bmp", &other)) << k;
        EXPECT_EQ(other, first) << "label " << k << " is the image the labeller already held";
    }
    RemoveTree(folder);
}

} // namespace

namespace {

// The history rows of a job: {sequence, quantity} of each.
std::vector<std::pair<std::string, std::string>> HistoryRows()
{
    std::string file;
    std::vector<std::pair<std::string, std::string>> rows;
    if (!HistoryFilePath[0] || !ReadBytes(HistoryFilePath, &file) || file.size() < 2272)
        return rows;
    unsigned long count = GetU32(file, 76), size = GetU32(file, 72);
    size_t at = 2272 + 656 * (size_t)GetU16(file, 92);
    for (unsigned long r = 0; r < count && at + size <= file.size(); r++, at += size)
        rows.push_back({file.substr(at, 6), file.substr(at + 6, 6)});
    return rows;
}

// Front ends that do things inside the notices the engine gives them,
// with a labeller that reports each label at once (the report is handled
// at the next dispatch of messages, as the driver's status window gets
// it), and a history of the jobs.
class FrontEnds : public PrintedLabels {
protected:
    void SetUp() override
    {
        PrintedLabels::SetUp();
        std::string def = dir.file("HIST.DBS");
        DbsBytes d;
        d.Add("Seq", 6, DBS_FK_SEQUENCE).Add("Qty", 6, DBS_FK_QUANTITY).Row("the definition's row");
        std::string bytes = d.Bytes();
        PutU32(bytes, 148, 0x38);
        ASSERT_TRUE(WriteBytes(def, bytes));
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", def.c_str(), ZOLGetIniFileName());
        LoadHistoryDefFnV();
        ASSERT_EQ(PrepareHistoryFileFnSW(HistoryDefPath), 0);
        fake.UseDoReply1(DoReply1);
        fake.ReportPrints(true);
    }
    void TearDown() override
    {
        notify.onText = nullptr;
        VB_CloseContinousPrintFnV();
        VB_EndContinousPrintFnV();
        fake.ReportPrints(false);
        WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", nullptr, ZOLGetIniFileName());
        PrintedLabels::TearDown();
    }
    size_t Printed() { return fake.CallsOf("QvPrPrintOneLabel(0,").size(); }
    static PrintCountSt Counts()
    {
        PrintCountSt c;
        GetPrintCountFnV(&c);
        return c;
    }
    // The format counter the file keeps.
    static int32_t FileCounter()
    {
        std::string file;
        ReadBytes(g_MacRecords[0].FmtPath, &file);
        return file.size() >= 44 ? (int32_t)GetU32(file, 40) : -1;
    }
};

// A front end that answers "nothing left" by closing continuous printing
// gets its close back at once, and the engine prints on.
TEST_F(FrontEnds, ClosingContinuousPrintingFromTheCountsNotice)
{
    bool armed = false, closed = false;
    DWORD took = 0;
    notify.onText = [&](const std::string &text) {
        if (text != "06020" || !armed || closed)
            return;
        PrintCountSt c = Counts();
        if (c.remaining != 0)
            return;
        // The front end brings its display up to date first.
        Sleep(300);
        DWORD start = GetTickCount();
        VB_CloseContinousPrintFnV();
        took = GetTickCount() - start;
        closed = true;
    };
    SetPrintCountFnV(2, 0);
    armed = true;
    HANDLE opened = VB_OpenContinousPrintFnV(), thread = nullptr;
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), opened, GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    VB_BeginContinousPrintFnV();
    PumpMessages(20000, [&] { return closed; });
    ASSERT_TRUE(closed) << "the job of two did not end: " << Printed() << " printed";
    // Well inside the second a close may wait before it terminates the
    // thread, which ends by itself.
    EXPECT_LT(took, 500u) << "the close waited";
    PumpMessages(3000, [&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    ASSERT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u) << "the thread was terminated";
    CloseHandle(thread);
    EXPECT_EQ(Printed(), 2u);

    // Nothing is left locked: a single request prints and is counted.
    VB_EndContinousPrintFnV();
    SetPrintCountFnV(1, 0);
    ASSERT_EQ(Print(), 1);
    PumpMessages(3000, [] { return Counts().remaining == 0; });
    EXPECT_EQ(Printed(), 3u);
    EXPECT_EQ(Counts().remaining, 0u);
    EXPECT_EQ(QueuedLabelsFnI(), 0);
    EXPECT_EQ(HistoryRows(), (std::vector<std::pair<std::string, std::string>>{{"     1", "     2"},
                                                                              {"     2", "     1"}}));
}

// A front end that dispatches its messages for 300 ms when a new preview is
// announced: the report of the label just printed comes in then, and is
// counted against it.
TEST_F(FrontEnds, ReportsDispatchedInsideThePreviewNotice)
{
    notify.onText = [](const std::string &text) {
        if (text == "00041")
            PumpMessages(300);
    };
    SetPrintCountFnV(3, 0);
    for (int k = 1; k <= 3; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(Print(), 1);
        PumpMessages(200);
        EXPECT_EQ(QueuedLabelsFnI(), 0);
        EXPECT_EQ(Counts().remaining, (uint32_t)(3 - k));
    }
    EXPECT_EQ(Printed(), 3u);
    EXPECT_EQ(g_MacRecords[0].FmtCounterA.lValue, kCounterStart + 3);
    EXPECT_EQ(FileCounter(), kCounterStart + 3);

    // A continuous job of two after it.
    SetPrintCountFnV(2, 0);
    ASSERT_NE(VB_OpenContinousPrintFnV(), nullptr);
    VB_BeginContinousPrintFnV();
    PumpMessages(20000, [&] { return Counts().remaining == 0 && QueuedLabelsFnI() == 0; });
    PumpMessages(300);
    EXPECT_EQ(Printed(), 5u);
    EXPECT_EQ(Counts().remaining, 0u);
    EXPECT_EQ(QueuedLabelsFnI(), 0);
    EXPECT_EQ(g_MacRecords[0].FmtCounterA.lValue, kCounterStart + 5);
    EXPECT_EQ(FileCounter(), kCounterStart + 5);
    EXPECT_EQ(HistoryRows(), (std::vector<std::pair<std::string, std::string>>{{"     1", "     3"},
                                                                              {"     2", "     2"}}));
}

// A front end that resets the print state when the count of label 1
// arrives: label 1 was printed and keeps its counter value; label 2 gets
// the next one.
TEST_F(FrontEnds, ResetFromTheCountsNoticeKeepsThePrintedLabel)
{
    bool reset = false;
    notify.onText = [&](const std::string &text) {
        if (text == "06020" && !reset && Counts().remaining == 1) {
            reset = true;
            VB_ClearFlag(2, 0, nullptr, 0);
        }
    };
    SetPrintCountFnV(2, 0);
    ASSERT_EQ(Print(), 1);
    EXPECT_EQ(Value(0), std::to_string(kCounterStart + 1));
    PumpMessages(3000, [&] { return reset; });
    ASSERT_TRUE(reset);
    EXPECT_EQ(Value(0), std::to_string(kCounterStart + 1)) << "the reset rolled the printed label back";
    EXPECT_EQ(FileCounter(), kCounterStart + 1);
    ASSERT_EQ(Print(), 1);
    PumpMessages(3000, [] { return Counts().remaining == 0; });
    EXPECT_EQ(Printed(), 2u);
    EXPECT_EQ(g_MacRecords[0].FmtCounterA.lValue, kCounterStart + 2);
    EXPECT_EQ(FileCounter(), kCounterStart + 2);
    EXPECT_EQ(HistoryRows(), (std::vector<std::pair<std::string, std::string>>{{"     1", "     2"}}));
}

} // namespace

namespace {

// An open refused over a labeller's format leaves that format whole: the
// next labels are the ones it would have printed anyway, image for image.
class RefusedOpens : public PrintedLabels {
protected:
    void TearDown() override
    {
        WritePrivateProfileStringA("Print Condition", "Machine", nullptr, ZOLGetIniFileName());
        PrintedLabels::TearDown();
    }
    // Another format (one text of the counter, 70 x 50 mm) with one fault.
    std::string Refused(const std::string &name, const std::function<void(FmtBytes &)> &fault)
    {
        FmtBytes f('3', PRT_TYPE_LM510_200);
        PutU16(f.header, 36, 700);
        PutU16(f.header, 38, 500);
        PutU16(f.header, 86, 0xFFFF);
        f.header[884] = (char)0xFF;
        f.Item(ITEM_KIND_COUNTER, TextBody(10, 10, 6), ITEM_FLAG_PRINT | COUNTER_FMT_A);
        fault(f);
        std::string bytes = f.Bytes();
        if (name == "SIZE.FMT")
            PutU32(bytes, 4, GetU32(bytes, 4) + 1);
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // Opens path, sends the whole label with a head-check print, then
    // prints count labels, calling before() ahead of each; the images the
    // labeller held at each print.
    std::vector<std::string> Run(const std::string &path, int count, const std::function<void(int)> &before)
    {
        std::vector<std::string> images;
        std::string folder = ProgramFolder() + "refused_opens";
        RemoveTree(folder);
        CreateDirectoryA(folder.c_str(), nullptr);
        fake.KeepHeldImages(folder.c_str());
        EXPECT_EQ(VB_OpenFmtFile(0, path.c_str()), 1);
        EXPECT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1);
        SetPrintCountFnV((uint32_t)count, 0);
        for (int k = 0; k < count; k++) {
            before(k);
            size_t sent = fake.CallsOf("QvPrSendBmpData(0,").size();
            EXPECT_EQ(Print(), 1) << k;
            EXPECT_GT(fake.CallsOf("QvPrSendBmpData(0,").size(), sent) << "label " << k << ": no image sent";
            Report();
            std::string image;
            EXPECT_TRUE(ReadBytes(folder + "\\held_0_" + std::to_string(k + 1) + ".bmp", &image)) << k;
            images.push_back(image);
        }
        fake.KeepHeldImages(nullptr);
        RemoveTree(folder);
        return images;
    }
};

TEST_F(RefusedOpens, TheLabellerPrintsItsFormatOn)
{
    std::string bytes;
    ASSERT_TRUE(ReadBytes(Format(), &bytes));
    std::string reference = dir.file("REF.FHD"), run = dir.file("RUN.FHD");
    ASSERT_TRUE(WriteBytes(reference, bytes));
    ASSERT_TRUE(WriteBytes(run, bytes));
    // A format with no fault but its path of 256 bytes, one longer than a
    // labeller keeps.
    std::string tooLong = Refused(std::string(256 - dir.file(".FMT").size(), 'L') + ".FMT", [](FmtBytes &) {});
    ASSERT_EQ(tooLong.size(), 256u);
    struct {
        const char *check;
        std::string path;
    } refusals[] = {
        {"printer type", Refused("TYPE.FMT", [](FmtBytes &f) { PutU16(f.header, 856, PRT_TYPE_LM510_300); })},
        {"total size", Refused("SIZE.FMT", [](FmtBytes &) {})},
        {"width", Refused("WIDTH.FMT", [](FmtBytes &f) { PutU16(f.header, 36, 801); })},
        {"look-up key", Refused("LOOKUP.FMT", [](FmtBytes &f) {
             std::string body(200, '\0');
             body[FMT_VALUE_AT_TEXT + 3] = 1;   // a second key item above 255
             f.Item(ITEM_KIND_DBLOOKUP | ITEM_SRC_ITEM, body, ITEM_FLAG_PRINT);
         })},
        {"path length", tooLong},
        // Last: refused in machine mode, which the last label is printed in.
        {"machine", Refused("MACHINE.FMT", [](FmtBytes &f) { PutU16(f.header, 870, FMT_PF_MACHINE_CHECK); })},
    };
    const int labels = (int)(sizeof refusals / sizeof refusals[0]);
    std::vector<std::string> want = Run(reference, labels, [](int) {});
    watch.seen.clear();
    std::vector<std::string> got = Run(run, labels, [&](int k) {
        WritePrivateProfileStringA("Print Condition", "Machine", k == labels - 1 ? "1" : nullptr,
                                   ZOLGetIniFileName());
        size_t shown = watch.seen.size();
        EXPECT_EQ(VB_OpenFmtFile(0, refusals[k].path.c_str()), 0) << refusals[k].check;
        EXPECT_STREQ(g_MacRecords[0].FmtPath, run.c_str()) << refusals[k].check;
        // The refusal's last box names the refused path whole.
        ASSERT_GT(watch.seen.size(), shown) << refusals[k].check << ": not shown";
        const std::string &text = watch.seen.back().text, &path = refusals[k].path;
        EXPECT_TRUE(text.size() >= path.size() && text.compare(text.size() - path.size(), path.size(), path) == 0)
            << refusals[k].check << ": " << text;
    });
    watch.seen.clear();
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); k++)
        EXPECT_TRUE(got[k] == want[k]) << "label " << k + 1 << " after the " << refusals[k].check << " refusal";
    std::string after;
    ASSERT_TRUE(ReadBytes(run, &after));
    ASSERT_TRUE(ReadBytes(reference, &bytes));
    EXPECT_EQ(GetU32(after, 40), GetU32(bytes, 40)) << "the counter kept in the file";
    EXPECT_EQ(GetU32(after, 40), (unsigned long)(kCounterStart + labels));
}

} // namespace
