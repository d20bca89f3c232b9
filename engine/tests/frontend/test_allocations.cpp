// QvPrtDll.dll as a front end drives it, with the engine's own allocations
// (its imports of malloc, calloc and realloc) made to fail one at a time,
// then from one on: each export a front end calls that takes memory answers
// its failure with one no-memory box, and with nothing failing the same
// call its whole result; a call that failed leaves the line as it found it
// (the controller link free, the pack sensor and [Print Condition] Status
// as they were, no print under way, no controller block or wait cursor
// left) and printing: the next print request reaches the labeller and is
// counted. The line is swept as it prints one labeller, in special mode,
// in batch printing and in continuous printing. Run in child processes of
// this program (EngineSweep.DISABLED_*InChild): what would leave an export
// would end the process.
#include "host.h"
#include <oleauto.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "childtest.h"
#include "engineres.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "fmtfixture.h"
#include "itembody.h"
#include "loadalloc.h"
#include "modulealloc.h"
#include "prdriver.h"
#include "testutil.h"
#include "tqbarcode.h"
#include "tqlib.h"

namespace {

// Code 8 and Name 20; three records.
std::string Products()
{
    DbsBytes db;
    db.Add("CODE", 8).Add("NAME", 20);
    db.Values({"A001", "apples of the north"});
    db.Values({"A002", "oranges of the south"});
    db.Values({"B003", "grapes"});
    return db.Bytes();
}

// 80 x 60 mm on the 200-dpi labeller, its database slot 0 db: the fixed
// text "ABC", format counter A (twelve digits: its input value takes the
// heap) as text and as Code 128, and the database's NAME column (without a
// database, none).
std::string Label(const std::string &db)
{
    FmtBytes f = LoadableLabel(800, db);
    SetCounterA(f, 98, 1, 1, 999999);
    AddItemOfLength(f, ITEM_KIND_COUNTER, TextBody(40, 80, 12), ITEM_FLAG_PRINT | COUNTER_FMT_A, 12);
    AddItemOfLength(f, ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BarcodeBody(BT_CODE128, 40, 140, 12, {2}),
                    ITEM_FLAG_PRINT, 12);
    if (db.empty())
        return f.Bytes();
    std::string column = TextBody(40, 300, 20);
    column.replace(TEXT_ITEM_SIZE, 5, std::string("NAME", 5));
    AddItemOfLength(f, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, column, ITEM_FLAG_PRINT | 1, 20);
    return f.Bytes();
}

// Whether no handle is left open on the file: it opens for this process
// alone.
bool NothingHolds(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The history files of a folder, name and bytes.
std::vector<std::pair<std::string, std::string>> HistoryFilesIn(const ScratchDir &dir)
{
    std::vector<std::pair<std::string, std::string>> files;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(dir.file("*.hdt").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        std::string bytes;
        ReadBytes(dir.file(found.cFileName), &bytes);
        files.emplace_back(found.cFileName, bytes);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return files;
}

void RemoveHistoryFilesIn(const ScratchDir &dir)
{
    for (auto &f : HistoryFilesIn(dir))
        DeleteFileA(dir.file(f.first).c_str());
}

// A history definition: the time, the quantity and labeller 0's format of
// each job, in a file of the day.
std::string HistoryDefinition()
{
    DbsBytes d;
    d.Add("Time", 19, DBS_FK_TIME_STAMP).Add("Qty", 6, DBS_FK_QUANTITY).Add("Fmt0", 12, DBS_FK_FORMAT_L0);
    d.Row("a row of the definition, never copied");
    std::string bytes = d.Bytes();
    PutU32(bytes, 148, 0x38);
    return bytes;
}

// A setting of the labeller settings file for one test.
struct SettingFor {
    const char *section, *key;
    SettingFor(const char *s, const char *k, const std::string &value) : section(s), key(k)
    {
        WritePrivateProfileStringA(section, key, value.c_str(), ZOLGetIniFileName());
    }
    ~SettingFor() { WritePrivateProfileStringA(section, key, nullptr, ZOLGetIniFileName()); }
};

// [Print Condition] Status as the settings file holds it.
std::string PrintStatus()
{
    char status[64] = "";
    GetPrivateProfileStringA("Print Condition", "Status", "(none)", status, sizeof status, ZOLGetIniFileName());
    return status;
}

// The line's state that a call failing for want of memory leaves as it
// found it: the pack sensor and [Print Condition] Status.
struct LineStateSt {
    BOOL sensor;
    std::string status;
};

LineStateSt LineState()
{
    return {QvVTIsPakSensorEnabled(), PrintStatus()};
}

// A call of a sweep: its answer with every allocation had (whole) and when
// an allocation fails (failure), which it tells in one box of the engine's
// no-memory text, or, for a call that loads the format at loads, of the
// format's failed load; check looks at its whole result. printsAfter: the
// line still prints after the call failed (a failed open of a format,
// after the format was closed, has nothing to print).
struct SweepRowSt {
    const char *what;
    std::function<void()> before;
    std::function<int()> call;
    int whole, failure;
    std::function<void()> check = nullptr;
    bool printsAfter = true;
    bool newThread = false;
    std::string loads = "";
    // What a failing call leaves besides the line (told what failed).
    std::function<void(const std::string &)> leaves = nullptr;
};

// The engine as a front end drives it, with its formats, database, batch
// and history definition, the stand-in driver bound and print mode entered;
// the calls of a sweep are made on it.
class EngineSweep : public testing::Test {
protected:
    enum Mode { PLAIN, SPECIAL, BATCH, CONTINUOUS };

    // Print mode entered and labeller 0's format opened, in the given mode.
    void Prepare(Mode mode)
    {
        mode_ = mode;
        SetUnhandledExceptionFilter(EndChildOnFault);
        ASSERT_TRUE(fake.Loaded());
        HMODULE driver = GetModuleHandleA("QVPRVTR.dll");
        auto keepBitmaps = (void(WINAPI *)(int))(void *)GetProcAddress(driver, "FakeDrvKeepBitmaps");
        copyHeld = (int(WINAPI *)(int, uint8_t *, int, int *))(void *)GetProcAddress(driver, "FakeDrvCopyHeldImage");
        ASSERT_TRUE(keepBitmaps && copyHeld);
        keepBitmaps(0);
        fake.SetResult("QvPrIoControl.char", '0');
        QvUsbHookReset();
        QvUsbHookSetSetting("Public", "P", 1);
        ASSERT_TRUE(dll.Loaded());
        Bind(enterPrintMode, "VB_EnterPrintMode");
        Bind(exitPrintMode, "VB_ExitPrintMode");
        Bind(openFmt, "VB_OpenFmtFile");
        Bind(closeFmt, "VB_CloseFmtFile");
        Bind(preview, "VB_GetPreviewFile");
        Bind(inputCount, "VB_GetInputItemNum");
        Bind(getInput, "VB_GetInputData");
        Bind(setInput, "VB_SetInputData");
        Bind(openDb, "VB_OpenFile");
        Bind(closeDb, "VB_CloseFile");
        Bind(callByItem, "VB_CallDbsByItem");
        Bind(packCount, "VB_SetPackCountWithMode");
        Bind(clearFlag, "VB_ClearFlag");
        Bind(testScript, "VB_FmtTestPrtProcFnV");
        Bind(openBatch, "VB_OpenBthFile");
        Bind(closeBatch, "VB_CloseBthFile");
        Bind(batchStructure, "VB_GetBthStructure");
        Bind(batchRow, "VB_GetBthCurrentItemFnI");
        Bind(setPrtMode, "VB_SetPrtMode");
        Bind(openList, "VB_OpenDbsFile");
        Bind(specialMode, "VB_SetSpecialModeFnV");
        Bind(activePrinter, "VB_SetActivePrinterFnV");
        Bind(remain, "VB_RemainPrintNumFnI");
        Bind(inPrinting, "VB_CheckIsInPrinting");
        Bind(openContinuous, "VB_OpenContinousPrintFnV");
        Bind(beginContinuous, "VB_BeginContinousPrintFnV");
        Bind(endContinuous, "VB_EndContinousPrintFnV");
        Bind(refreshCounter, "VB_RefreshCounter");
        if (HasFatalFailure())
            return;
        char text[VB_MESSAGE_SLOT_SIZE] = "";
        LoadStringFnI(IDS_QVE_NO_MEMORY, text, sizeof text);
        noMemory = text;
        ASSERT_FALSE(noMemory.empty());

        ASSERT_TRUE(WriteBytes(products, Products()));
        ASSERT_TRUE(WriteBytes(label, Label(products)));
        ASSERT_TRUE(WriteBytes(plain, LoadableLabel().Bytes()));
        ASSERT_TRUE(WriteBytes(counted, Label("")));
        // Formats are opened and print mode entered with a history
        // definition: a job's end makes its row.
        ASSERT_TRUE(WriteBytes(definition, HistoryDefinition()));
        history = std::make_unique<SettingFor>("Lm-510 Setting", "HISTORYDBS", definition);
        // A batch of one-label jobs of the plain label (enough for every
        // try of a sweep to end one; in batch printing the label with its
        // counter), and a format list naming the plain label.
        DbsBytes jobs;
        jobs.Add("Item", 20).Add("Qty", 8, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
        for (int k = 0; k < 400; k++)
            jobs.Values({"item" + std::to_string(k), "1", "1"});
        std::string batchBytes = jobs.Bytes();
        PutText(batchBytes, 156, mode == BATCH ? counted : plain);
        ASSERT_TRUE(WriteBytes(batch, batchBytes));
        ASSERT_TRUE(WriteBytes(list, FormatListBytes(1, {plain})));
        dll.SetWindow(notify.hwnd, VBW_NOTIFY);
        ASSERT_EQ(dll.SendMessage(VBCMD_SET_OPEN, 0, 1), 1);
        fake.ClearCalls();
        ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
        ASSERT_TRUE(Bound());
        // One labeller at a time, the operator's the first.
        if (mode == SPECIAL) {
            specialMode(1);
            activePrinter(0);
        }
        ASSERT_EQ(enterPrintMode(), 1);
        ASSERT_EQ(openFmt(0, label.c_str()), 1) << Describe(watch);
        ASSERT_EQ(openDb(0, ""), 0);
        // Labels are printed from a row called up, the whole label handed
        // to the labeller by a head check.
        ASSERT_EQ(callByItem(0, 0), 1) << Describe(watch);
        ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1) << Describe(watch);
        ASSERT_EQ(packCount(1000), 1);
        if (mode == BATCH) {
            ASSERT_EQ(openBatch(batch.c_str()), 1) << Describe(watch);
            ASSERT_EQ(setPrtMode(1), 1);
            ASSERT_EQ(batchRow(), 0);
        }
        if (mode == CONTINUOUS) {
            ASSERT_NE(openContinuous(), nullptr);
        }
        // Every label printed is reported: a label is counted once its
        // report has been taken.
        fake.ReportPrints(true);
        for (auto &box : watch.seen)
            ADD_FAILURE() << "box: " << box.text;
        watch.seen.clear();
        // The boxes of the calls made on threads of their own are answered
        // too.
        watch.WatchOtherThreads();
    }
    void TearDown() override
    {
        fake.ReportPrints(false);
        if (mode_ == CONTINUOUS)
            endContinuous();
    }

    template <typename Fn> void Bind(Fn &fn, const char *name)
    {
        fn = dll.Get<Fn>(name);
        ASSERT_NE(fn, nullptr) << name;
    }
    bool Bound() { return fake.CallsOf("QvPrInitPrinter(0,").size() == 1; }
    LRESULT Print(int labeller = 0)
    {
        return SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(labeller, 0), 0);
    }
    size_t Printed() { return fake.CallsOf("QvPrPrintOneLabel(0,").size(); }
    // The reports of the labels printed are taken (each one counted).
    void TakeReports()
    {
        PumpMessages(10000, [&] { return remain() == 0; });
    }
    // Whether the engine has told of memory it could not have without a
    // box: its text in message slot 0, announced with 00000.
    bool ToldQuietly()
    {
        char slot[VB_MESSAGE_SLOT_SIZE] = "";
        dll.GetMessageString(VB_SLOT_MESSAGE, slot, sizeof slot);
        auto texts = notify.Texts();
        return noMemory == slot && std::find(texts.begin(), texts.end(), "00000") != texts.end();
    }
    std::string PreviewBytes()
    {
        char path[MAX_PATH] = "";
        uint16_t w = 0, h = 0;
        std::string bytes;
        if (preview(0, path, &w, &h) != 1 || !ReadBytes(path, &bytes))
            return std::string();
        return std::to_string(w) + "x" + std::to_string(h) + ":" + bytes;
    }
    std::string InputValue(int n = 0)
    {
        BSTR value = nullptr;
        if (getInput(n, &value) != 1)
            return std::string("(failed)");
        std::string text = value ? (const char *)value : "";
        SysFreeString(value);
        return text;
    }
    // The image labeller 0 holds.
    std::string Held()
    {
        std::vector<uint8_t> bits(1 << 20);
        int width = 0, height = copyHeld(0, bits.data(), (int)bits.size(), &width);
        std::string image((const char *)bits.data(), (size_t)((width + 31) / 32 * 4 * height));
        return std::to_string(width) + "x" + std::to_string(height) + ":" + image;
    }
    // The bitmaps and rectangles labeller 0 was sent, and its prints.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> calls = fake.CallsOf("QvPrSendBmpData(0,");
        calls.push_back(std::to_string(Printed()) + " printed");
        return calls;
    }
    // The label format path of labeller 0.
    std::string FormatPath()
    {
        char path[VB_FORMAT_PATH_SIZE] = "";
        return dll.SendMessage(VBCMD_FORMAT_PATH, 0, (LPARAM)path) == 1 ? std::string(path) : std::string();
    }
    // Where the labels counted show: the remaining count of the job (the
    // front end's count text), or in batch printing the batch's row (each
    // row a job of one label).
    int Counted()
    {
        if (mode_ == BATCH)
            return batchRow();
        refreshCounter();
        char counts[VB_MESSAGE_SLOT_SIZE] = "";
        dll.GetMessageString(VB_SLOT_COUNTS, counts, sizeof counts);
        return strlen(counts) == 13 ? atoi(std::string(counts + 1, 6).c_str()) : -1;
    }
    // The box of a file that refuses a history row.
    std::string RefusedRowText()
    {
        char text[VB_MESSAGE_SLOT_SIZE] = "";
        LoadStringFnI(IDS_QVE_HISTORY_WRITE, text, sizeof text);
        return text;
    }
    std::string LoadFailedText(const std::string &path)
    {
        char text[VB_MESSAGE_SLOT_SIZE] = "";
        LoadStringFnI(IDS_QVE_FMT_LOAD_FAILED, text, sizeof text);
        return std::string(text) + "\n\n" + path;
    }
    // A call-up that failed leaves the database open as it found it: the
    // next call-up needs no new open.
    std::function<void(const std::string &)> CallUpLeavesTheDatabaseOpen()
    {
        return [this](const std::string &what) {
            watch.seen.clear();
            EXPECT_EQ(callByItem(0, 0), 1) << what << ": the database left closed " << Describe(watch);
            watch.seen.clear();
        };
    }
    // Labeller 0 ready to print: row 0 called up, a job of 1000 labels,
    // none awaited.
    void ReadyToPrint()
    {
        openDb(0, "");
        callByItem(0, 0);
        clearFlag(1, 1, nullptr, 0);
        packCount(1000);
    }
    std::vector<std::string> HistoryBytes()
    {
        std::vector<std::string> bytes;
        for (auto &f : HistoryFilesIn(dir))
            bytes.push_back(f.second);
        return bytes;
    }

    // The state a call that failed for want of memory leaves: the
    // controller link free, the pack sensor and Status as they were, no
    // print under way, no controller block or wait cursor left; and the
    // line prints: the next print request reaches the labeller and is
    // counted once its report comes.
    void JudgeLine(const std::string &what, const LineStateSt &before, bool printsAfter)
    {
        TakeReports();
        EXPECT_FALSE(QvBusyStatusCheckFnBL()) << what << ": the controller link left busy";
        EXPECT_EQ(QvVTIsPakSensorEnabled(), before.sensor) << what << ": the pack sensor";
        EXPECT_EQ(PrintStatus(), before.status) << what << ": [Print Condition] Status";
        EXPECT_EQ(QvUsbHookLiveBlocks(), 0) << what << ": a controller block not given back";
        EXPECT_EQ(SetWaitCursorFnV(1), 1) << what << ": the wait cursor left on";
        SetWaitCursorFnV(0);
        // Outside special mode, the print under way.
        if (mode_ != SPECIAL) {
            EXPECT_EQ(remain(), 0) << what << ": a label's report not taken";
            EXPECT_FALSE(inPrinting(0)) << what << ": a print left under way";
        }
        if (!printsAfter)
            return;
        size_t printed = Printed();
        watch.seen.clear();
        if (mode_ == BATCH) {
            // A batch that could not set its next row up goes on once the
            // front end switches batch printing on again.
            setPrtMode(1);
        }
        // One label due: continuous printing's thread asks for it once
        // begun again.
        if (mode_ == CONTINUOUS)
            packCount(1);
        const int counted = Counted();
        if (mode_ == CONTINUOUS) {
            beginContinuous();
            PumpMessages(10000, [&] { return Printed() > printed; });
        } else {
            EXPECT_EQ(Print(), 1) << what;
        }
        EXPECT_EQ(Printed(), printed + 1) << what << ": the next print request did not reach the labeller "
                                          << Describe(watch);
        TakeReports();
        EXPECT_EQ(remain(), 0) << what << ": the next label's report not taken";
        EXPECT_NE(Counted(), counted) << what << ": the next label not counted";
        if (mode_ == CONTINUOUS)
            endContinuous();
        EXPECT_TRUE(watch.Seen().empty()) << what << ": " << Describe(watch);
        watch.seen.clear();
    }

    // Sweeps the rows with one allocation failing at a time, then with
    // every allocation failing from one on: each failing call answers its
    // failure in one no-memory box and leaves the line as it found it.
    void Sweep(ModuleAllocFailure &fail, const std::vector<SweepRowSt> &rows)
    {
        for (AllocationFailures which : {AllocationFailures::NthOnly, AllocationFailures::NthAndAfter}) {
            const char *how = which == AllocationFailures::NthOnly ? "" : " and every one after";
            std::vector<AllocationCall> calls;
            for (const SweepRowSt &row : rows) {
                AllocationCall c{row.what,
                                 [this, &row] {
                                     if (row.before)
                                         row.before();
                                     watch.seen.clear();
                                     notify.reached.clear();
                                     before_ = LineState();
                                 },
                                 [this, &row] {
                                     answer_ = row.call();
                                     return answer_ == row.whole;
                                 },
                                 false, row.check, row.newThread};
                c.after = [this, &row, how](int n, bool failed) {
                    if (!failed)
                        return;
                    std::string what = std::string(row.what) + ", allocation " + std::to_string(n) + how;
                    EXPECT_EQ(answer_, row.failure) << what;
                    std::vector<SeenBox> boxes = watch.Seen();
                    ASSERT_EQ(boxes.size(), 1u) << what << ": " << Describe(watch);
                    if (row.loads.empty() || boxes[0].text != LoadFailedText(row.loads)) {
                        EXPECT_EQ(boxes[0].text, noMemory) << what;
                    }
                    JudgeLine(what, before_, row.printsAfter);
                    if (row.leaves)
                        row.leaves(what);
                };
                calls.push_back(c);
            }
            SweepAllocations(fail, calls, 1000, which);
        }
    }

    Mode mode_ = PLAIN;
    ScratchDir dir{"engalloc"};
    BoxWatch watch;
    FakeDriver fake;
    FrontWindow notify;
    EngineDll dll;
    std::unique_ptr<SettingFor> history;
    std::string noMemory;
    LineStateSt before_;
    int answer_ = 0;
    const std::string products = dir.file("products.dbs"), label = dir.file("LABEL.FHD"), plain = dir.file("PLAIN.FHD");
    const std::string counted = dir.file("COUNTED.FHD");
    const std::string definition = dir.file("HIST.DBS"), batch = dir.file("jobs.bth"), list = dir.file("LIST.DBS");

    int(WINAPI *copyHeld)(int, uint8_t *, int, int *) = nullptr;
    int(WINAPI *enterPrintMode)() = nullptr;
    int(WINAPI *exitPrintMode)() = nullptr;
    int(WINAPI *openFmt)(int, const char *) = nullptr;
    int(WINAPI *closeFmt)(int) = nullptr;
    int(WINAPI *preview)(int, char *, uint16_t *, uint16_t *) = nullptr;
    int(WINAPI *inputCount)() = nullptr;
    int(WINAPI *getInput)(int, BSTR *) = nullptr;
    int(WINAPI *setInput)(int, const char *) = nullptr;
    int(WINAPI *openDb)(int, const char *) = nullptr;
    int(WINAPI *closeDb)(int, int) = nullptr;
    int(WINAPI *callByItem)(int, int) = nullptr;
    int(WINAPI *packCount)(int) = nullptr;
    int(WINAPI *clearFlag)(int, int, PrEventSt *, int) = nullptr;
    void(WINAPI *testScript)(const char *, int) = nullptr;
    int(WINAPI *openBatch)(const char *) = nullptr;
    int(WINAPI *closeBatch)() = nullptr;
    int(WINAPI *batchStructure)(FrontStructureSt *) = nullptr;
    int(WINAPI *batchRow)() = nullptr;
    int(WINAPI *setPrtMode)(int) = nullptr;
    int(WINAPI *openList)(const char *) = nullptr;
    int(WINAPI *specialMode)(int) = nullptr;
    void(WINAPI *activePrinter)(int) = nullptr;
    int(WINAPI *remain)() = nullptr;
    BOOL(WINAPI *inPrinting)(int) = nullptr;
    HANDLE(WINAPI *openContinuous)() = nullptr;
    void(WINAPI *beginContinuous)() = nullptr;
    void(WINAPI *endContinuous)() = nullptr;
    void(WINAPI *refreshCounter)() = nullptr;
};

// The front end's calls of one labeller, each export that takes memory,
// with the whole results it must give when nothing fails. A failing call
// leaves the line printing, where it still has a format to print.
TEST_F(EngineSweep, DISABLED_AllocationsThatFailInChild)
{
    Prepare(PLAIN);
    if (HasFatalFailure())
        return;
    // The whole results, with nothing failing.
    ASSERT_EQ(closeFmt(0), 1);
    RemoveHistoryFilesIn(dir);
    ASSERT_EQ(openFmt(0, label.c_str()), 1) << Describe(watch);
    // The open made the day's history file.
    // (Its name has the day in it, which a run past midnight changes: the
    // files are judged by their bytes.)
    const std::vector<std::string> wholeHistory = HistoryBytes();
    ASSERT_EQ(wholeHistory.size(), 1u);
    const std::string wholePreview = PreviewBytes();
    ASSERT_FALSE(wholePreview.empty());
    ASSERT_EQ(inputCount(), 2);
    const std::string firstValue = InputValue();
    ASSERT_EQ(firstValue, "000000000098");
    ASSERT_EQ(callByItem(0, 0), 1) << Describe(watch);
    ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1) << Describe(watch);
    ASSERT_EQ(packCount(1000), 1);
    fake.ClearCalls();
    ASSERT_EQ(Print(), 1) << Describe(watch);
    const std::string wholeLabel = Held();
    const std::vector<std::string> wholeSent = Sent();
    ASSERT_GT(wholeSent.size(), 1u) << "no bitmap sent" << testing::PrintToString(fake.Calls());
    ASSERT_EQ(clearFlag(1, 1, nullptr, 0), 1);
    // Row 1 called up: its label handed to the labeller.
    ASSERT_EQ(InputValue(1), "apples of the north");
    fake.ClearCalls();
    ASSERT_EQ(callByItem(1, 0), 1) << Describe(watch);
    ASSERT_EQ(InputValue(1), "oranges of the south");
    const std::vector<std::string> calledSent = fake.Calls();
    // The controller's start signal prints a label on every labeller.
    fake.ClearCalls();
    ASSERT_EQ(QvUsbHookSendMessage("011002", 7), FrontWindow::kAnswer) << Describe(watch);
    ASSERT_EQ(Printed(), 1u) << Describe(watch);
    ASSERT_EQ(clearFlag(1, 1, nullptr, 0), 1);
    for (auto &box : watch.seen)
        ADD_FAILURE() << "box: " << box.text;
    watch.seen.clear();

    const std::string script = dir.file("feed.txt"), kept = dir.file("feed.bak");
    const std::string header = dir.file("a header file of a long name.fhd");
    ASSERT_TRUE(WriteBytes(header, LoadableLabel().Bytes()));

    ModuleAllocFailure fail("QvPrtDll.dll");
    ASSERT_TRUE(fail.ok()) << "QvPrtDll.dll imports no malloc that can be replaced";

    Sweep(fail, {
        {"VB_SendMessage binding the driver",
         [&] {
             // The notify window given back lets the driver go: it is
             // looked for again.
             dll.SetWindow(nullptr, VBW_NOTIFY);
             dll.SetWindow(notify.hwnd, VBW_NOTIFY);
             fake.ClearCalls();
         },
         [&] { return dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0); }, 1, 0,
         [&] { EXPECT_TRUE(Bound()) << "answered without the driver bound"; }, false},
        {"VB_EnterPrintMode", [&] { exitPrintMode(); },
         [&] {
             int entered = enterPrintMode();
             EXPECT_TRUE(NothingHolds(definition)) << "the history definition left open";
             return entered;
         },
         1, 0, nullptr, false},
        // The open makes the day's history file again: it is there whole or
        // not at all, and nothing holds it or the definition.
        {"VB_OpenFmtFile",
         [&] {
             closeFmt(0);
             RemoveHistoryFilesIn(dir);
             // Its counter as at the first open (labels printed since
             // wrote theirs into the file).
             WriteBytes(label, Label(products));
         },
         [&] {
             int opened = openFmt(0, label.c_str());
             EXPECT_TRUE(NothingHolds(definition)) << "the history definition left open";
             auto made = HistoryFilesIn(dir);
             if (!made.empty()) {
                 EXPECT_EQ(HistoryBytes(), wholeHistory) << "a history file made in part";
                 EXPECT_TRUE(NothingHolds(dir.file(made[0].first))) << "the history file left open";
             }
             return opened;
         },
         1, 0,
         [&] {
             EXPECT_TRUE(PreviewBytes() == wholePreview) << "a preview drawn in part";
             EXPECT_EQ(inputCount(), 2);
             EXPECT_EQ(HistoryBytes(), wholeHistory);
         },
         false, false, label},
        {"VB_GetInputData",
         [&] {
             setInput(0, firstValue.c_str());
             ReadyToPrint();
         },
         [&] { return InputValue() == firstValue ? 1 : 0; }, 1, 0},
        {"VB_SetInputData",
         [&] {
             setInput(0, firstValue.c_str());
             ReadyToPrint();
         },
         [&] { return setInput(0, "4321"); }, 1, 0, [&] { EXPECT_EQ(InputValue(), "000000004321"); }},
        {"VB_CallDbsByItem",
         [&] {
             setInput(0, firstValue.c_str());
             ReadyToPrint();
             fake.ClearCalls();
         },
         [&] { return callByItem(1, 0); }, 1, 0,
         [&] {
             EXPECT_EQ(fake.Calls(), calledSent) << "a row called up in part";
             EXPECT_EQ(InputValue(1), "oranges of the south");
         },
         true, false, "", CallUpLeavesTheDatabaseOpen()},
        {"a print request",
         [&] {
             // The engine's open database given back, nothing holds the
             // database the label's counters were written to.
             closeDb(0, 0);
             EXPECT_TRUE(NothingHolds(products)) << "the database left open";
             // The label's counter as it was for the whole label.
             setInput(0, firstValue.c_str());
             ReadyToPrint();
             fake.ClearCalls();
         },
         [&] { return (int)Print(); }, 1, 0,
         [&] {
             EXPECT_EQ(Sent(), wholeSent);
             EXPECT_TRUE(Held() == wholeLabel) << "a label drawn in part";
         }},
        // The controller's start signal: a print under way, which a request
        // that fails ends. The front end sees the notice however the
        // engine's part of it ends.
        {"the controller's start signal",
         [&] {
             ReadyToPrint();
             fake.ClearCalls();
         },
         [&] {
             LRESULT answer = QvUsbHookSendMessage("011002", 7);
             auto notices = std::count_if(notify.reached.begin(), notify.reached.end(),
                                          [](const Reached &r) { return r.msg == WM_QVUSB; });
             EXPECT_EQ(notices, 1) << "the notice not passed on";
             return answer == FrontWindow::kAnswer && Printed() == 1 && watch.Seen().empty() ? 1 : 0;
         },
         1, 0,
         [&] { clearFlag(1, 1, nullptr, 0); }},
        // A controller's text, long enough for the heap: the front end sees
        // the notice however the engine's part of it ends, and its block
        // goes back.
        {"the controller's text", nullptr,
         [&] {
             LRESULT answer = QvUsbHookSendMessage("991001 a text of the controller for its window", 0);
             auto notices = std::count_if(notify.reached.begin(), notify.reached.end(),
                                          [](const Reached &r) { return r.msg == WM_QVUSB; });
             EXPECT_EQ(notices, 1) << "the notice not passed on";
             return answer == FrontWindow::kAnswer ? 1 : 0;
         },
         1, 0},
        // The format open on labeller 0 is closed first.
        {"VB_OpenBthFile",
         [&] {
             closeBatch();
             openFmt(0, label.c_str());
         },
         [&] {
             if (openBatch(batch.c_str()) == 1)
                 return 1;
             // A batch whose open failed is not open in part.
             FrontStructureSt s = {};
             EXPECT_NE(batchStructure(&s), 1) << "a batch left open in part";
             EXPECT_TRUE(NothingHolds(batch)) << "the batch file left open";
             EXPECT_EQ(FormatPath(), "") << "a format of the batch left open";
             return 0;
         },
         1, 0,
         [&] {
             FrontStructureSt s = {};
             EXPECT_EQ(batchStructure(&s), 1);
             EXPECT_EQ(s.lRecords, 400);
             EXPECT_EQ(FormatPath(), plain);
         },
         false, false, plain},
        {"VB_OpenDbsFile", [&] { closeFmt(0); }, [&] { return openList(list.c_str()); }, 1, 0,
         [&] { EXPECT_EQ(FormatPath(), plain); }, false, false, plain},
        // A feed from a test print script whose header file has a long name.
        {"VB_FmtTestPrtProcFnV, a thread's first call",
         [&] {
             DeleteFileA(kept.c_str());
             ASSERT_TRUE(WriteBytes(script, "_@  0\r\n_@feed\r\n_@" + header + "\r\n"));
             fake.ClearCalls();
         },
         [&] {
             testScript(script.c_str(), 0);
             return fake.CallsOf("QvPrFeedLabel(0,").size() == 1 && !FileExists(script) && FileExists(kept) ? 1 : 0;
         },
         1, 0, nullptr, false, true},
    });
}

// Special mode, the operator on labeller 0: while its labels are made the
// controller link is told busy, and a call that fails leaves it free.
TEST_F(EngineSweep, DISABLED_SpecialModeInChild)
{
    Prepare(SPECIAL);
    if (HasFatalFailure())
        return;
    const std::string firstValue = InputValue();
    ModuleAllocFailure fail("QvPrtDll.dll");
    ASSERT_TRUE(fail.ok());
    Sweep(fail, {
        {"VB_SetInputData in special mode",
         [&] {
             setInput(0, firstValue.c_str());
             ReadyToPrint();
         },
         [&] { return setInput(0, "4321"); }, 1, 0, [&] { EXPECT_EQ(InputValue(), "000000004321"); }},
        {"VB_CallDbsByItem in special mode", [&] { ReadyToPrint(); }, [&] { return callByItem(1, 0); }, 1, 0,
         [&] { EXPECT_EQ(InputValue(1), "oranges of the south"); }, true, false, "", CallUpLeavesTheDatabaseOpen()},
        {"a print request in special mode",
         [&] {
             ReadyToPrint();
             fake.ClearCalls();
         },
         [&] { return (int)Print(); }, 1, 0, [&] { EXPECT_EQ(Printed(), 1u); }},
    });
}

// Batch printing: the report of a row's last label makes the job's history
// row and moves the batch on to its next row, with the pack sensor resting
// meanwhile; a step that fails leaves the sensor on and the rest of the
// report done (a history row that cannot be made is told in a box, a row
// that cannot be set up in message slot 0, as the labellers' thread tells).
TEST_F(EngineSweep, DISABLED_BatchPrintingInChild)
{
    Prepare(BATCH);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QvVTIsPakSensorEnabled());
    ModuleAllocFailure fail("QvPrtDll.dll");
    ASSERT_TRUE(fail.ok());
    int row = -1;
    for (AllocationFailures which : {AllocationFailures::NthOnly, AllocationFailures::NthAndAfter}) {
        const char *how = which == AllocationFailures::NthOnly ? "" : " and every one after";
        std::vector<AllocationCall> calls = {
            {"a print request in batch printing",
             [&] {
                 setPrtMode(1);
                 TakeReports();
                 fake.ClearCalls();
                 watch.seen.clear();
                 before_ = LineState();
             },
             [&] {
                 answer_ = (int)Print();
                 return answer_ == 1;
             },
             false, [&] { EXPECT_EQ(Printed(), 1u); }},
            {"the report of a batch row's last label",
             [&] {
                 setPrtMode(1);
                 TakeReports();
                 row = batchRow();
                 ASSERT_EQ(Print(), 1) << Describe(watch);
                 ASSERT_EQ(remain(), 1);
                 watch.seen.clear();
                 notify.reached.clear();
                 before_ = LineState();
             },
             [&] {
                 TakeReports();
                 return batchRow() == row + 1 && watch.Seen().empty() && !ToldQuietly();
             }},
        };
        calls[0].after = [&](int n, bool failed) {
            if (!failed)
                return;
            std::string what = std::string("a print request in batch printing, allocation ") + std::to_string(n) + how;
            EXPECT_EQ(answer_, 0) << what;
            std::vector<SeenBox> boxes = watch.Seen();
            ASSERT_EQ(boxes.size(), 1u) << what << ": " << Describe(watch);
            EXPECT_EQ(boxes[0].text, noMemory) << what;
            JudgeLine(what, before_, true);
        };
        calls[1].after = [&](int n, bool failed) {
            if (!failed)
                return;
            std::string what = std::string("the report of a batch row's last label, allocation ") +
                               std::to_string(n) + how;
            // Told once: in a box when the history row failed (a row the
            // file could not take is told as a refused one), and the batch
            // moved on all the same; else in slot 0.
            std::vector<SeenBox> boxes = watch.Seen();
            if (boxes.empty()) {
                EXPECT_TRUE(ToldQuietly()) << what << ": the failure not told";
            } else {
                ASSERT_EQ(boxes.size(), 1u) << what << ": " << Describe(watch);
                if (boxes[0].text.compare(0, RefusedRowText().size(), RefusedRowText()) != 0) {
                    EXPECT_EQ(boxes[0].text, noMemory) << what;
                }
                // With every allocation failing the move fails too, and is
                // told in its turn.
                EXPECT_TRUE(batchRow() == row + 1 || ToldQuietly()) << what << ": the batch not moved on";
            }
            // A batch whose next row could not be set up goes no further
            // until batch printing is switched on again: a print request is
            // refused.
            if (ToldQuietly()) {
                size_t printed = Printed();
                watch.seen.clear();
                Print();
                EXPECT_EQ(Printed(), printed) << what << ": a row set up in part printed";
                EXPECT_EQ(watch.Seen().size(), 1u) << what << ": " << Describe(watch);
                watch.seen.clear();
            }
            JudgeLine(what, before_, true);
        };
        SweepAllocations(fail, calls, 1000, which);
    }
}

// Continuous printing: its thread asks for a label while the last request
// printed; a request that fails ends that until the front end begins
// continuous printing again (a new box every few hundred milliseconds
// would follow else).
TEST_F(EngineSweep, DISABLED_ContinuousPrintingInChild)
{
    Prepare(CONTINUOUS);
    if (HasFatalFailure())
        return;
    ModuleAllocFailure fail("QvPrtDll.dll");
    ASSERT_TRUE(fail.ok());
    for (AllocationFailures which : {AllocationFailures::NthOnly, AllocationFailures::NthAndAfter}) {
        const char *how = which == AllocationFailures::NthOnly ? "" : " and every one after";
        AllocationCall request{"a request of continuous printing",
                               [&] {
                                   endContinuous();
                                   TakeReports();
                                   packCount(1000);
                                   fake.ClearCalls();
                                   watch.seen.clear();
                                   before_ = LineState();
                               },
                               [&] {
                                   // The label waits for its report until
                                   // the request is judged: the thread
                                   // asks for the next label once this one
                                   // is counted.
                                   fake.ReportPrints(false);
                                   beginContinuous();
                                   PumpMessages(10000, [&] { return Printed() > 0 || !watch.Seen().empty(); });
                                   return Printed() == 1 && watch.Seen().empty();
                               },
                               false};
        request.after = [&](int n, bool failed) {
            std::string what = std::string("a request of continuous printing, allocation ") + std::to_string(n) + how;
            size_t printed = Printed();
            if (failed && printed == 0) {
                std::vector<SeenBox> boxes = watch.Seen();
                EXPECT_EQ(boxes.size(), 1u) << what << ": " << Describe(watch);
                EXPECT_TRUE(boxes.empty() || boxes[0].text == noMemory) << what << ": " << Describe(watch);
                // The thread looks for a due request every 300 ms or so: in
                // three times that it has not asked again.
                PumpMessages(1000, [&] { return Printed() > printed || watch.Seen().size() > 1; });
                EXPECT_EQ(Printed(), printed) << what << ": continuous printing asked again";
                EXPECT_EQ(watch.Seen().size(), 1u) << what << ": " << Describe(watch);
            } else if (failed) {
                // The request printed its label before it failed: once the
                // label is no longer awaited, the thread asks for the next.
                std::vector<SeenBox> boxes = watch.Seen();
                EXPECT_EQ(boxes.size(), 1u) << what << ": " << Describe(watch);
                EXPECT_TRUE(boxes.empty() || boxes[0].text == noMemory) << what << ": " << Describe(watch);
                clearFlag(1, 1, nullptr, 0);
                PumpMessages(10000, [&] { return Printed() > printed; });
                EXPECT_EQ(Printed(), printed + 1) << what << ": continuous printing stopped after a label it printed";
            }
            // A label printed has its report then.
            endContinuous();
            clearFlag(1, 1, nullptr, 0);
            fake.ReportPrints(true);
            if (failed)
                JudgeLine(what, before_, true);
        };
        SweepAllocations(fail, {request}, 1000, which);
    }
}

TEST(EngineLibrary, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("EngineSweep.DISABLED_AllocationsThatFailInChild", 600000));
}

// The same in the line's other ways of printing: special mode, batch
// printing and continuous printing.
TEST(LineAfterFailure, EachWayOfPrintingGoesOn)
{
    for (const char *child : {"EngineSweep.DISABLED_SpecialModeInChild", "EngineSweep.DISABLED_BatchPrintingInChild",
                              "EngineSweep.DISABLED_ContinuousPrintingInChild"})
        EXPECT_TRUE(ChildTestPasses(child, 600000));
}

// The engine's load when memory runs short, each allocation of the load
// made to fail in turn from the library's first instruction on: its
// runtime's start-up, its static objects and its entry point
// (LoadAllocFailure). Run in a child process of this program
// (EngineLibrary.DISABLED_LoadWithAllocationsFailingInChild): an allocation
// of a static object's set-up that fails ends the process, with no handler
// to catch it. A load either fails, leaving nothing of the library behind,
// or gives the engine as a first load does; a few allocations of the
// start-up may fail without harm (a spare block of the runtime). The thread
// runtime's start-up faults on its first (its once-guard writes through
// what calloc answered), which the loader turns into a refused load that it
// detaches although the engine was never attached.
TEST(EngineLibrary, DISABLED_LoadWithAllocationsFailingInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    LoadAllocFailure load("QvPrtDll.dll");
    ASSERT_TRUE(load.ok()) << "the loader tells of no library it loads";
    SweepAllocations(load.fail(), {{"the engine's load", nullptr,
                                    [&] {
                                        HMODULE engine = LoadLibraryA("QvPrtDll.dll");
                                        if (!engine) {
                                            EXPECT_EQ(GetModuleHandleA("QvPrtDll.dll"), nullptr)
                                                << "a load that failed left the library";
                                            return false;
                                        }
                                        auto printMode =
                                            (int(WINAPI *)())(void *)GetProcAddress(engine, "VB_GetPrtMode");
                                        bool first = printMode && printMode() == 0;
                                        FreeLibrary(engine);
                                        return first;
                                    },
                                    true}});
    EXPECT_GT(load.loads(), 1);
}

TEST(EngineLibrary, ALoadWithoutMemoryFailsAndTheHostGoesOn)
{
    EXPECT_TRUE(ChildTestPasses("EngineLibrary.DISABLED_LoadWithAllocationsFailingInChild", 600000));
}

}  // namespace
