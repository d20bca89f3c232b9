// QvPrtDll.dll as a front end drives it, with the engine's own allocations
// (its imports of malloc, calloc and realloc) made to fail one at a time:
// each export a front end calls that takes memory answers its failure, and
// with nothing failing the same call its whole result. Run in a child
// process of this program (EngineLibrary.DISABLED_AllocationsThatFailInChild):
// what would leave an export would end the process.
#include "host.h"
#include <oleauto.h>
#include <stdio.h>
#include <string.h>
#include <functional>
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
// heap) as text and as Code 128, and the database's NAME column.
std::string Label(const std::string &db)
{
    FmtBytes f = LoadableLabel(800, db);
    SetCounterA(f, 98, 1, 1, 999999);
    AddItemOfLength(f, ITEM_KIND_COUNTER, TextBody(40, 80, 12), ITEM_FLAG_PRINT | COUNTER_FMT_A, 12);
    AddItemOfLength(f, ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BarcodeBody(BT_CODE128, 40, 140, 12, {2}),
                    ITEM_FLAG_PRINT, 12);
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

TEST(EngineLibrary, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ScratchDir dir("engalloc");
    BoxWatch watch;
    FakeDriver fake;
    ASSERT_TRUE(fake.Loaded());
    HMODULE driver = GetModuleHandleA("QVPRVTR.dll");
    auto keepBitmaps = (void(WINAPI *)(int))(void *)GetProcAddress(driver, "FakeDrvKeepBitmaps");
    auto copyHeld = (int(WINAPI *)(int, uint8_t *, int, int *))(void *)GetProcAddress(driver, "FakeDrvCopyHeldImage");
    ASSERT_TRUE(keepBitmaps && copyHeld);
    keepBitmaps(0);
    fake.SetResult("QvPrIoControl.char", '0');
    QvUsbHookReset();
    QvUsbHookSetSetting("Public", "P", 1);
    FrontWindow notify;
    EngineDll dll;
    ASSERT_TRUE(dll.Loaded());
    auto enterPrintMode = dll.Get<int(WINAPI *)()>("VB_EnterPrintMode");
    auto exitPrintMode = dll.Get<int(WINAPI *)()>("VB_ExitPrintMode");
    auto openFmt = dll.Get<int(WINAPI *)(int, const char *)>("VB_OpenFmtFile");
    auto closeFmt = dll.Get<int(WINAPI *)(int)>("VB_CloseFmtFile");
    auto preview = dll.Get<int(WINAPI *)(int, char *, uint16_t *, uint16_t *)>("VB_GetPreviewFile");
    auto inputCount = dll.Get<int(WINAPI *)()>("VB_GetInputItemNum");
    auto getInput = dll.Get<int(WINAPI *)(int, BSTR *)>("VB_GetInputData");
    auto setInput = dll.Get<int(WINAPI *)(int, const char *)>("VB_SetInputData");
    auto openDb = dll.Get<int(WINAPI *)(int, const char *)>("VB_OpenFile");
    auto closeDb = dll.Get<int(WINAPI *)(int, int)>("VB_CloseFile");
    auto callByItem = dll.Get<int(WINAPI *)(int, int)>("VB_CallDbsByItem");
    auto packCount = dll.Get<int(WINAPI *)(int)>("VB_SetPackCountWithMode");
    auto clearFlag = dll.Get<int(WINAPI *)(int, int, PrEventSt *, int)>("VB_ClearFlag");
    auto testScript = dll.Get<void(WINAPI *)(const char *, int)>("VB_FmtTestPrtProcFnV");
    auto openBatch = dll.Get<int(WINAPI *)(const char *)>("VB_OpenBthFile");
    auto closeBatch = dll.Get<int(WINAPI *)()>("VB_CloseBthFile");
    auto batchStructure = dll.Get<int(WINAPI *)(FrontStructureSt *)>("VB_GetBthStructure");
    auto openList = dll.Get<int(WINAPI *)(const char *)>("VB_OpenDbsFile");
    ASSERT_TRUE(enterPrintMode && exitPrintMode && openFmt && closeFmt && preview && inputCount && getInput &&
                setInput && openDb && closeDb && callByItem && packCount && clearFlag && testScript && openBatch &&
                closeBatch && batchStructure && openList);

    const std::string products = dir.file("products.dbs"), label = dir.file("LABEL.FHD");
    ASSERT_TRUE(WriteBytes(products, Products()));
    ASSERT_TRUE(WriteBytes(label, Label(products)));
    const std::string plain = dir.file("PLAIN.FHD");
    ASSERT_TRUE(WriteBytes(plain, LoadableLabel().Bytes()));
    // Formats are opened and print mode entered with a history definition.
    const std::string definition = dir.file("HIST.DBS");
    ASSERT_TRUE(WriteBytes(definition, HistoryDefinition()));
    SettingFor history("Lm-510 Setting", "HISTORYDBS", definition);
    // A batch of one job of the plain label, and a format list naming it.
    DbsBytes jobs;
    jobs.Add("Item", 20).Add("Qty", 8, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    jobs.Values({"item0", "5", "1"});
    std::string batchBytes = jobs.Bytes();
    PutText(batchBytes, 156, plain);
    const std::string batch = dir.file("jobs.bth"), list = dir.file("LIST.DBS");
    ASSERT_TRUE(WriteBytes(batch, batchBytes));
    ASSERT_TRUE(WriteBytes(list, FormatListBytes(1, {plain})));
    dll.SetWindow(notify.hwnd, VBW_NOTIFY);
    ASSERT_EQ(dll.SendMessage(VBCMD_SET_OPEN, 0, 1), 1);

    // The whole results, with nothing failing.
    auto bound = [&] { return fake.CallsOf("QvPrInitPrinter(0,").size() == 1; };
    fake.ClearCalls();
    ASSERT_EQ(dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0), 1);
    ASSERT_TRUE(bound());
    ASSERT_EQ(enterPrintMode(), 1);
    auto previewBytes = [&] {
        char path[MAX_PATH] = "";
        uint16_t w = 0, h = 0;
        std::string bytes;
        if (preview(0, path, &w, &h) != 1 || !ReadBytes(path, &bytes))
            return std::string();
        return std::to_string(w) + "x" + std::to_string(h) + ":" + bytes;
    };
    ASSERT_EQ(openFmt(0, label.c_str()), 1) << Describe(watch);
    // The open made the day's history file.
    // (Its name has the day in it, which a run past midnight changes: the
    // files are judged by their bytes.)
    auto historyBytes = [&] {
        std::vector<std::string> bytes;
        for (auto &f : HistoryFilesIn(dir))
            bytes.push_back(f.second);
        return bytes;
    };
    const std::vector<std::string> wholeHistory = historyBytes();
    ASSERT_EQ(wholeHistory.size(), 1u);
    const std::string wholePreview = previewBytes();
    ASSERT_FALSE(wholePreview.empty());
    ASSERT_EQ(inputCount(), 2);
    auto inputValue = [&](int n = 0) {
        BSTR value = nullptr;
        if (getInput(n, &value) != 1)
            return std::string("(failed)");
        std::string text = value ? (const char *)value : "";
        SysFreeString(value);
        return text;
    };
    const std::string firstValue = inputValue();
    ASSERT_EQ(firstValue, "000000000098");
    ASSERT_EQ(openDb(0, ""), 0);
    // Labels are printed from a row called up.
    ASSERT_EQ(callByItem(0, 0), 1) << Describe(watch);
    // The image labeller 0 holds, and the bitmaps and rectangles it was sent.
    auto held = [&] {
        std::vector<uint8_t> bits(1 << 20);
        int width = 0, height = copyHeld(0, bits.data(), (int)bits.size(), &width);
        std::string image((const char *)bits.data(), (size_t)((width + 31) / 32 * 4 * height));
        return std::to_string(width) + "x" + std::to_string(height) + ":" + image;
    };
    auto sent = [&] {
        std::vector<std::string> calls = fake.CallsOf("QvPrSendBmpData(0,");
        calls.push_back(std::to_string(fake.CallsOf("QvPrPrintOneLabel(0,").size()) + " printed");
        return calls;
    };
    auto print = [&] { return SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 0), 0); };
    // A head check hands the labeller the whole label; then one is printed.
    ASSERT_EQ(SendMessageA(notify.hwnd, WM_EX_PRINT, MAKEWPARAM(0, 2), 0), 1) << Describe(watch);
    ASSERT_EQ(packCount(1000), 1);
    fake.ClearCalls();
    ASSERT_EQ(print(), 1) << Describe(watch);
    const std::string wholeLabel = held();
    const std::vector<std::string> wholeSent = sent();
    ASSERT_GT(wholeSent.size(), 1u) << "no bitmap sent" << testing::PrintToString(fake.Calls());
    ASSERT_EQ(clearFlag(1, 1, nullptr, 0), 1);
    // The label format path of labeller 0.
    auto formatPath = [&] {
        char path[VB_FORMAT_PATH_SIZE] = "";
        return dll.SendMessage(VBCMD_FORMAT_PATH, 0, (LPARAM)path) == 1 ? std::string(path) : std::string();
    };
    // Row 1 called up: its label handed to the labeller.
    ASSERT_EQ(inputValue(1), "apples of the north");
    fake.ClearCalls();
    ASSERT_EQ(callByItem(1, 0), 1) << Describe(watch);
    ASSERT_EQ(inputValue(1), "oranges of the south");
    const std::vector<std::string> calledSent = fake.Calls();
    for (auto &box : watch.seen)
        ADD_FAILURE() << "box: " << box.text;
    watch.seen.clear();

    const std::string script = dir.file("feed.txt"), kept = dir.file("feed.bak");
    const std::string header = dir.file("a header file of a long name.fhd");
    ASSERT_TRUE(WriteBytes(header, LoadableLabel().Bytes()));
    // The boxes of the calls made on threads of their own are answered too.
    watch.WatchOtherThreads();

    ModuleAllocFailure fail("QvPrtDll.dll");
    ASSERT_TRUE(fail.ok()) << "QvPrtDll.dll imports no malloc that can be replaced";
    std::vector<AllocationCall> calls = {
        {"VB_SendMessage binding the driver",
         [&] {
             // The notify window given back lets the driver go: it is
             // looked for again.
             dll.SetWindow(nullptr, VBW_NOTIFY);
             dll.SetWindow(notify.hwnd, VBW_NOTIFY);
             fake.ClearCalls();
         },
         [&] { return dll.SendMessage(VBCMD_BIND_DRIVER, PRT_TYPE_LM510_200, 0) == 1; }, false,
         [&] { EXPECT_TRUE(bound()) << "answered without the driver bound"; }},
        {"VB_EnterPrintMode", [&] { exitPrintMode(); },
         [&] {
             bool entered = enterPrintMode() == 1;
             EXPECT_TRUE(NothingHolds(definition)) << "the history definition left open";
             return entered;
         }},
        // The open makes the day's history file again: it is there whole or
        // not at all, and nothing holds it or the definition.
        {"VB_OpenFmtFile",
         [&] {
             closeFmt(0);
             RemoveHistoryFilesIn(dir);
         },
         [&] {
             bool opened = openFmt(0, label.c_str()) == 1;
             EXPECT_TRUE(NothingHolds(definition)) << "the history definition left open";
             auto made = HistoryFilesIn(dir);
             if (!made.empty()) {
                 EXPECT_EQ(historyBytes(), wholeHistory) << "a history file made in part";
                 EXPECT_TRUE(NothingHolds(dir.file(made[0].first))) << "the history file left open";
             }
             return opened;
         },
         false,
         [&] {
             EXPECT_EQ(previewBytes(), wholePreview) << "a preview drawn in part";
             EXPECT_EQ(inputCount(), 2);
             EXPECT_EQ(historyBytes(), wholeHistory);
         }},
        {"VB_GetInputData", nullptr, [&] { return inputValue() == firstValue; }},
        {"VB_SetInputData", [&] { setInput(0, firstValue.c_str()); }, [&] { return setInput(0, "4321") == 1; },
         false, [&] { EXPECT_EQ(inputValue(), "000000004321"); }},
        {"VB_CallDbsByItem",
         [&] {
             setInput(0, firstValue.c_str());
             openDb(0, "");
             callByItem(0, 0);
             fake.ClearCalls();
         },
         [&] { return callByItem(1, 0) == 1; }, false,
         [&] {
             EXPECT_EQ(fake.Calls(), calledSent) << "a row called up in part";
             EXPECT_EQ(inputValue(1), "oranges of the south");
         }},
        {"a print request",
         [&] {
             // The engine's open database given back, nothing holds the
             // database the label's counters were written to.
             closeDb(0, 0);
             EXPECT_TRUE(NothingHolds(products)) << "the database left open";
             callByItem(0, 0);
             clearFlag(1, 1, nullptr, 0);
             packCount(1000);
             fake.ClearCalls();
         },
         [&] { return print() == 1; }, false,
         [&] {
             EXPECT_EQ(sent(), wholeSent);
             EXPECT_EQ(held(), wholeLabel) << "a label drawn in part";
         }},
        // The format open on labeller 0 is closed first.
        {"VB_OpenBthFile",
         [&] {
             closeBatch();
             openFmt(0, label.c_str());
         },
         [&] {
             if (openBatch(batch.c_str()) == 1)
                 return true;
             // A batch whose open failed is not open in part.
             FrontStructureSt s = {};
             EXPECT_NE(batchStructure(&s), 1) << "a batch left open in part";
             EXPECT_TRUE(NothingHolds(batch)) << "the batch file left open";
             EXPECT_EQ(formatPath(), "") << "a format of the batch left open";
             return false;
         },
         false,
         [&] {
             FrontStructureSt s = {};
             EXPECT_EQ(batchStructure(&s), 1);
             EXPECT_EQ(s.lRecords, 1);
             EXPECT_EQ(formatPath(), plain);
         }},
        {"VB_OpenDbsFile", [&] { closeFmt(0); },
         [&] { return openList(list.c_str()) == 1; }, false,
         [&] { EXPECT_EQ(formatPath(), plain); }},
        // A feed from a test print script whose header file has a long name.
        {"VB_FmtTestPrtProcFnV, a thread's first call",
         [&] {
             DeleteFileA(kept.c_str());
             ASSERT_TRUE(WriteBytes(script, "_@  0\r\n_@feed\r\n_@" + header + "\r\n"));
             fake.ClearCalls();
         },
         [&] {
             testScript(script.c_str(), 0);
             return fake.CallsOf("QvPrFeedLabel(0,").size() == 1 && !FileExists(script) && FileExists(kept);
         },
         false, nullptr, true},
    };
    SweepAllocations(fail, calls);
}

TEST(EngineLibrary, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("EngineLibrary.DISABLED_AllocationsThatFailInChild", 600000));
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
