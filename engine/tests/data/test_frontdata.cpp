// The front end's data functions: database browsing through the engine
// library, and the input items, batch columns, services and switches
// through the inner library.
#include "host.h"
#include <string.h>
#include <set>
#include "batch.h"
#include "boxwatch.h"
#include "dbops.h"
#include "engine.h"
#include "filebytes.h"
#include "frontdata.h"
#include "inputs.h"
#include "itemfixture.h"
#include "macrec.h"
#include "testutil.h"
#include "tqlib.h"

using namespace itemfix;

namespace {

const char kChildFlag[] = "--netsetting-child=";

// Code 6, Name 10, Price 5; four records.
std::string Products()
{
    // Products() builds one 21-byte record per row: 6 + 10 + 5 bytes for Code, Name and Price.
    // Each text is copied into a zero-filled record, so it ends at its first NUL. For example, row
    // 1 holds "C1" at offset 0, "Name1" at offset 6 and "101" at offset 16.
    DbsBytes db;
    db.Add("Code", 6).Add("Name", 10, DBS_FK_DATA, 0x02).Add("Price", 5, DBS_FK_DATA, 0x41);
    for (int r = 0; r < 4; r++) {
        std::string rec(21, '\0');
        std::string code = "C" + std::to_string(r), name = "Name" + std::to_string(r), price = std::to_string(100 + r);
        rec.replace(0, code.size(), code);
        rec.replace(6, name.size(), name);
        // The price is 100 + r, so it is always three digits inside the five-byte field: "103" for
        // r = 3.
        rec.replace(16, price.size(), price);
        db.Row(rec);
    }
    return db.Bytes();
}

// Captions carry the kind of their item before the column's name.
bool EndsWith(const std::string &text, const std::string &end)
{
    // The size check comes first so that the subtraction cannot wrap when the end is longer than
    // the text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every test here shares the engine's global state. SetUp attaches the engine to the test
// program's own module. TearDown then puts back the batch file, every labeller record, the input
// items and the engine state, and detaches last.
class FrontData : public testing::Test {
public:
    void SetUp() override { EngineAttachFnV(GetModuleHandleA(nullptr)); }
    void TearDown() override
    {
        CloseBatchFileFnV();
        // An empty path marks that no batch file is open for the next test.
        g_Batch.Path[0] = '\0';
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
        }
        ClearInputItemsFnV();
        g_Engine = EngineStateInitial();
        EngineDetachFnV();
    }
    ScratchDir dir{"front"};
};

TEST_F(FrontData, BrowsingADatabase)
{
    // This test fetches the exports by name through the loaded library, so it exercises the
    // exported entry points themselves.
    EngineDll dll;
    ASSERT_TRUE(dll.Loaded());
    auto open = dll.Get<int(WINAPI *)(int, const char *)>("VB_OpenFile");
    auto close = dll.Get<int(WINAPI *)(int, int)>("VB_CloseFile");
    auto structure = dll.Get<int(WINAPI *)(int, FrontStructureSt *)>("VB_GetDbsStructure");
    auto info = dll.Get<int(WINAPI *)(int, int, FrontFieldInfoSt *)>("VB_GetDbsDataInfo");
    auto data = dll.Get<int(WINAPI *)(int, int, int, char *, int)>("VB_GetDbsData");
    ASSERT_TRUE(open && close && structure && info && data);
    std::string path = dir.file("products.dbs");
    ASSERT_TRUE(WriteBytes(path, Products()));

    FrontStructureSt s = {};
    // Before any open, the structure query for slot 0 fails with 0.
    EXPECT_EQ(structure(0, &s), 0) << "nothing open";
    {
        BoxWatch watch;
        // A missing file and slot 3 are both refused with -1.
        EXPECT_EQ(open(-1, dir.file("missing.dbs").c_str()), -1);
        EXPECT_EQ(open(3, path.c_str()), -1);
        size_t before = watch.seen.size();
        // Slot 1 is refused as well. The watch must count exactly one more message box for this
        // refusal than before it.
        EXPECT_EQ(open(1, path.c_str()), -1) << "no labeller names a slot-1 database";
        EXPECT_EQ(watch.seen.size(), before + 1) << Describe(watch);
        // The failed open of a missing path must not create the file.
        EXPECT_FALSE(FileExists(dir.file("missing.dbs")));
    }
    // An open through -1 succeeds, and the file is then queried as slot 0.
    ASSERT_EQ(open(-1, path.c_str()), 0);
    ASSERT_EQ(structure(0, &s), 1);
    EXPECT_EQ(s.lFields, 3);
    EXPECT_EQ(s.lRecords, 4);
    EXPECT_EQ(s.lThird, 0);

    struct {
        int field;
        int result;
        const char *name;
        int length, type;
    } fields[] = {
        {0, 1, "Code", 6, 0}, {1, 1, "Name", 10, 2}, {2, 1, "Price", 5, 1}, {3, 0, "", 0, 0}, {-1, 0, "", 0, 0},
    };
    for (auto &f : fields) {
        FrontFieldInfoSt out;
        // The output is filled with 0x5A first, so any field the call leaves unwritten would show.
        // Field 3 (one past the last) and field -1 return 0, and their output is not checked.
        memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(info(0, f.field, &out), f.result) << f.field;
        if (!f.result)
            continue;
        EXPECT_STREQ(out.szName, f.name);
        EXPECT_EQ(out.lLength, f.length) << f.field;
        EXPECT_EQ(out.lType, f.type) << f.field;
    }

    struct {
        int record, field, size, result;
        std::string text;
    } cells[] = {
        {1, 1, 32, 10, "Name1"}, {3, 2, 32, 5, "103"}, {0, 1, 3, 3, "Nam"},
        {4, 0, 32, -1, ""}, {0, 3, 32, -1, ""}, {-1, 0, 32, -1, ""},
    };
    // The result is the field's declared length, not the text's. Field 1 gives 10 although "Name1"
    // is 5 bytes, and a size of 3 gives 3 with "Nam" and no room for a NUL. Record 4, field 3 and
    // record -1 all lie outside the table and give -1.
    for (auto &c : cells) {
        std::string buffer(40, '\x5A');
        EXPECT_EQ(data(0, c.record, c.field, &buffer[0], c.size), c.result) << c.record << "," << c.field;
        if (c.result < 0)
            continue;
        // strnlen is bounded by the size because a full buffer need not hold a NUL.
        EXPECT_EQ(std::string(buffer.c_str(), strnlen(buffer.c_str(), (size_t)c.size)), c.text);
        if (c.result < c.size) {
            EXPECT_EQ(buffer[(size_t)c.result], '\0') << "terminated after fewer than size bytes";
        }
        // Every byte from the size onward must still be the 0x5A fill.
        EXPECT_EQ(buffer.find_first_not_of('\x5A', (size_t)c.size), std::string::npos) << "written past size";
    }
    // Close succeeds with arbitrary arguments, and slot 0 then reports nothing open.
    EXPECT_EQ(close(7, 8), 1);
    EXPECT_EQ(structure(0, &s), 0);
}

TEST_F(FrontData, RecordFilesThatDeclareTooMuchAreRefused)
{
    EngineDll dll;
    ASSERT_TRUE(dll.Loaded());
    auto open = dll.Get<int(WINAPI *)(int, const char *)>("VB_OpenFile");
    auto data = dll.Get<int(WINAPI *)(int, int, int, char *, int)>("VB_GetDbsData");
    auto items = dll.Get<int(WINAPI *)(int, int, int, char *, int)>("VB_GetDbsItems");
    auto search = dll.Get<INT32(WINAPI *)(int, const SearchDataSt *)>("VB_SearchData");
    ASSERT_TRUE(open && data && items && search);

    // No records, but a field of almost 2 GB; more columns than any table of
    // the engine holds; a record larger than a record file's.
    DbsBytes hugeField;
    // This field's declared size is just under 2 GB, while the file holds no records at all.
    hugeField.Add("BIG", 0x7FFFFFF0);
    DbsBytes manyFields;
    for (int f = 0; f < 251; f++)
        manyFields.Add("F" + std::to_string(f), 1);
    manyFields.Row(std::string(251, 'x'));
    DbsBytes hugeRecord;
    // 0x100000 + 1 makes this record one byte over 1 MB.
    hugeRecord.Add("A", 0x100000).Add("B", 1);
    DbsBytes widest;
    // 0x100000 - 4 + 4 is exactly 1 MB, which must still open.
    widest.Add("A", 0x100000 - 4).Add("B", 4);
    widest.Row(std::string(0x100000 - 4, 'a') + "bbbb");
    struct { const char *what; const DbsBytes &db; bool opens; } cases[] = {
        {"huge field", hugeField, false},
        {"251 fields", manyFields, false},
        {"record over 1 MB", hugeRecord, false},
        {"record of 1 MB", widest, true},
    };
    for (auto &c : cases) {
        std::string path = dir.file("declared.dbs");
        ASSERT_TRUE(WriteBytes(path, c.db.Bytes())) << c.what;
        BoxWatch watch;
        EXPECT_EQ(open(-1, path.c_str()), c.opens ? 0 : -1) << c.what;
        // A refused open shows exactly one message box; an accepted one shows none.
        EXPECT_EQ(watch.seen.size(), c.opens ? 0u : 1u) << c.what << Describe(watch);
        SearchDataSt request = {1, 0, 0, {}, "bb"};
        char buffer[64];
        if (!c.opens) {
            // After a refused open, search, data and items on slot 0 all fail with -1.
            EXPECT_EQ(search(0, &request), -1) << c.what;
            EXPECT_EQ(data(0, 0, 0, buffer, sizeof buffer), -1) << c.what;
            EXPECT_EQ(items(0, 0, 0, buffer, sizeof buffer), -1) << c.what;
            continue;
        }
        // Column 2 is field B, which holds "bbbb", so the search for "bb" finds it and returns 1.
        request.wColumn = 2;
        EXPECT_EQ(search(0, &request), 1) << c.what;
        request.wColumn = 1;
        request.pszText = "aaaa";
        // Field A's million-byte text begins with "aaaa", so the search matches on its first
        // bytes.
        EXPECT_EQ(search(0, &request), 1) << c.what << ": the first bytes compare";
        // Field 1 is B, which gives its declared length of 4.
        EXPECT_EQ(data(0, 0, 1, buffer, sizeof buffer), 4) << c.what;
    }
}

TEST_F(FrontData, BrowseTextStaysInTheBuffer)
{
    std::string path = dir.file("products.dbs");
    ASSERT_TRUE(WriteBytes(path, Products()));
    ASSERT_EQ(VB_OpenFile(-1, path.c_str()), 0);
    const std::string row2 = "C2\tName2\t102\r\n", row3 = "C3\tName3\t103\r\n";
    // Room is kept for a record's 21 bytes, 3 separators, the LF and the
    // NUL, however short its texts.
    struct {
        int a, b, size, result;
        std::string text;
    } cases[] = {
        {5, 2, 200, 2, row2 + row3},
        {2, 5, 200, 2, row2 + row3},
        {3, 3, 200, 1, row3},
        {2, 3, 25, 2, ""},
        {2, 3, 26, 2, row2},
        {2, 3, 39, 2, row2},            // after row 2's 14 bytes, 25 more and the NUL
        {2, 3, 40, 2, row2 + row3},
        {4, 9, 200, -1, ""},
    };
    // The result counts the rows in the range, even when there is no room for any of them; size 25
    // returns 2 with nothing written. The two bounds may come in either order, and the upper one
    // is clipped to the last record: 5,2 covers rows 2 and 3. A start of 4 lies past the last
    // record and gives -1. Each row is written as tab-separated fields ending in CR LF. A row goes
    // in only if 26 bytes still remain: 25 fails even for row 2, and 26 takes it.
    for (auto &c : cases) {
        std::string buffer(256, '\x5A');
        EXPECT_EQ(VB_GetDbsItems(0, c.a, c.b, &buffer[0], c.size), c.result) << c.a << "-" << c.b << " in " << c.size;
        if (c.result < 0)
            continue;
        EXPECT_EQ(std::string(buffer.c_str()), c.text) << c.a << "-" << c.b << " in " << c.size;
        EXPECT_EQ(buffer.find_first_not_of('\x5A', (size_t)c.size), std::string::npos)
            << "written past " << c.size;
    }
    // After the close, browsing slot 0 fails with -1.
    VB_CloseFile(0, 0);
    char buffer[64];
    EXPECT_EQ(VB_GetDbsItems(0, 0, 1, buffer, sizeof buffer), -1);
}

TEST_F(FrontData, InputEntriesForTheFrontEnd)
{
    InitInputItemsFnV();
    MacRecSt *r = &g_MacRecords[1];
    // Labeller record 1 is made to look open and loaded, with an 'F'/'3' header and a format path,
    // so that AddInputItemsFnV(1) takes its items.
    r->IsOpen = r->IsLoaded = 1;
    r->Header.cSign = 'F';
    r->Header.cVersion = '3';
    strcpy(r->FmtPath, "C:\\fmt\\LABEL.FMT");
    // AddItem returns the item's index. It is kept to reach the value buffer that the input entry
    // for "Memo" reads from.
    int plain = AddItem(r, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 8, Body(140).Text(FMT_VALUE_AT_TEXT, "Memo"), 0);
    AddItem(r, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, 8, Body(140).Text(FMT_VALUE_AT_TEXT, "Price"), 2);
    AddItem(r, ITEM_KIND_COUNTER, 6, Body(), 0);
    AddInputItemsFnV(1);
    ASSERT_GE(VB_GetInputItemNum(), 3);

    std::set<int> types;
    for (int n = 0; n < VB_GetInputItemNum(); n++) {
        FrontInputInfoSt info;
        int32_t type = -7;
        ASSERT_EQ(VB_GetInputItemInfo(n, &info, &type), 1) << n;
        // lEditable is always the inverse of the INPUT_READONLY flag.
        EXPECT_EQ(info.lEditable, (info.dwFlags & INPUT_READONLY) ? 0 : 1);
        if (EndsWith(info.szName, ":Memo")) {
            // A column item on slot 0 reports INPUT_TYPE_SLOT0, while the item on slot 2 reports
            // plain 2.
            EXPECT_EQ(type, INPUT_TYPE_SLOT0);
        } else if (EndsWith(info.szName, ":Price")) {
            EXPECT_EQ(type, 2);
        }
        types.insert(type);
    }
    EXPECT_TRUE(types.count(INPUT_TYPE_COUNTER));
    FrontInputInfoSt info;
    int32_t type;
    // An index equal to the count is out of range and returns 0.
    EXPECT_EQ(VB_GetInputItemInfo(VB_GetInputItemNum(), &info, &type), 0);

    // The value comes as a byte string the front end owns; the old one goes.
    int memo = -1;
    std::string names;
    for (int n = 0; n < VB_GetInputItemNum(); n++) {
        VB_GetInputItemInfo(n, &info, &type);
        names += std::string(info.szName) + ";";
        if (EndsWith(info.szName, ":Memo"))
            memo = n;
    }
    ASSERT_GE(memo, 0) << names;
    // The value holds four bytes, among them a double-byte pair. The string handed back is 5 bytes
    // long, so it carries the terminating NUL, and memcmp checks that NUL too.
    strcpy(r->ValuePtr[plain], "ab\x82\xa0");
    // This string stands for one the front end already holds; the call replaces it.
    BSTR value = SysAllocStringByteLen("old", 3);
    ASSERT_EQ(VB_GetInputData(memo, &value), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(SysStringByteLen(value), 5u);
    EXPECT_EQ(memcmp(value, "ab\x82\xa0", 5), 0);
    // Emptying the value must turn the returned string into nullptr.
    r->ValuePtr[plain][0] = '\0';
    EXPECT_EQ(VB_GetInputData(memo, &value), 1);
    EXPECT_EQ(value, nullptr) << "an empty value frees the string";
    // A null out-pointer, and index 99, both return 0.
    EXPECT_EQ(VB_GetInputData(memo, nullptr), 0);
    EXPECT_EQ(VB_GetInputData(99, &value), 0);
    EXPECT_EQ(VB_IsChangedItem(99), 0u);
}

TEST_F(FrontData, BatchColumnsAsTheFrontEndNumbersThem)
{
    // Sequences at +402: the columns the front end numbers from 2 on.
    auto Batch = [&](const std::vector<std::pair<std::string, unsigned>> &fields) {
        DbsBytes db;
        for (auto &f : fields)
            db.Add(f.first, 4, f.first == "Status" ? DBS_FK_STATUS : DBS_FK_DATA);
        std::string rec;
        for (auto &f : fields)
            rec += (f.first == "Status" ? std::string("1\0\0", 3) : f.first.substr(0, 3)) + '\0';
        db.Row(rec);
        std::string table = db.FieldTable();
        for (size_t i = 0; i < fields.size(); i++)
            PutU16(table, i * 656 + 402, fields[i].second);
        std::string path = dir.file("cols.bth");
        CloseBatchFileFnV();
        EXPECT_TRUE(WriteBytes(path, db.Header() + table + db.Records()));
        EXPECT_TRUE(OpenBatchFileFnBL(path.c_str()));
    };
    struct {
        const char *what;
        std::vector<std::pair<std::string, unsigned>> fields;
        // In every case, column 0 names Status and column 1 names the field just before Status. In
        // "by sequence", columns 2, 3 and 4 name BBB, AAA and CCC, whose sequences are 0, 1 and 2.
        std::vector<std::string> columns;   // names of front-end columns 0, 1, 2, ...
    } cases[] = {
        {"three fields", {{"AAA", 5}, {"BBB", 1}, {"Status", 0}}, {"Status", "BBB", "AAA", "AAA", "AAA"}},
        {"by sequence", {{"AAA", 1}, {"BBB", 0}, {"CCC", 2}, {"Status", 3}}, {"Status", "CCC", "BBB", "AAA", "CCC"}},
        {"both first sequences 0", {{"AAA", 0}, {"BBB", 0}, {"CCC", 7}, {"Status", 9}},
         {"Status", "CCC", "AAA", "BBB", "CCC"}},
        {"no field of the sequence", {{"AAA", 1}, {"BBB", 2}, {"CCC", 3}, {"Status", 4}}, {"Status", "CCC", "Status"}},
    };
    for (auto &c : cases) {
        Batch(c.fields);
        for (size_t col = 0; col < c.columns.size(); col++) {
            FrontFieldInfoSt info;
            ASSERT_EQ(VB_GetBthDataInfo((int)col, &info), 1) << c.what << " " << col;
            EXPECT_EQ(std::string(info.szName), c.columns[col]) << c.what << ", column " << col;
        }
    }
    Batch(cases[1].fields);
    FrontStructureSt s;
    ASSERT_EQ(VB_GetBthStructure(&s), 1);
    EXPECT_EQ(s.lFields, 4);
    EXPECT_EQ(s.lRecords, 1);
    EXPECT_EQ(s.lThird, BATCH_NO_ROW);
    char text[16];
    // The call returns the length of the text, 3.
    EXPECT_EQ(VB_GetBthData(0, 3, text, sizeof text), 3);
    EXPECT_STREQ(text, "AAA") << "column 3 is sequence 1";
    // Status is the fourth field of this case, index 3.
    EXPECT_EQ(VB_GetBthStatNoFnI(), 3);

    // The front end's status cycle.
    std::string cycle;
    // The status starts at '1', and each set moves it on: 2, 0, 1, 2.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(VB_SetBthItemStatusFnBL(0), 1);
        cycle += (char)VB_GetBthItemStatusFnI(0);
    }
    EXPECT_EQ(cycle, "2012");
    // A status outside the cycle goes to '1' on the next set.
    SetBatchRowStatusFnI(0, 'x');
    VB_SetBthItemStatusFnBL(0);
    EXPECT_EQ(VB_GetBthItemStatusFnI(0), '1');

    // The print mode reads 2 while a batch file is open, and setting 0 brings it back to 2. After
    // the close it reads 0.
    EXPECT_EQ(VB_GetPrtMode(), 2);
    VB_SetPrtMode(1);
    EXPECT_EQ(VB_GetPrtMode(), 1);
    VB_SetPrtMode(0);
    EXPECT_EQ(VB_GetPrtMode(), 2);
    VB_CloseBthFile();
    EXPECT_EQ(VB_GetPrtMode(), 0);
    // Once the batch file is closed, both queries fail with 0, even with a null output.
    EXPECT_EQ(VB_GetBthStructure(&s), 0);
    EXPECT_EQ(VB_GetBthDataInfo(0, nullptr), 0);
}

TEST_F(FrontData, SwitchesAndRanges)
{
    // Deal type 1 switches batch resume on and returns 1; type 2 switches it off and returns 0.
    EXPECT_EQ(VB_SetDealType(1), 1);
    EXPECT_TRUE(BatchResumeOn);
    EXPECT_EQ(VB_SetDealType(2), 0);
    EXPECT_FALSE(BatchResumeOn);
    EXPECT_EQ(VB_SetConnectScale(0), 1);
    EXPECT_EQ(VB_SetConnectScale(5), 0);
    // The row number is stored and also returned. It is then set back to 2.
    EXPECT_EQ(VB_SetRowNo(7), 7);
    EXPECT_EQ(FrontRowNo, 7);
    VB_SetRowNo(2);
    // The call returns its third argument. Only flag 0 is set, from the first argument.
    EXPECT_EQ(VB_SetBarCodeCheckFnV(0, 1, 9), 9);
    EXPECT_TRUE(FrontBarcodeCheck[0]);
    EXPECT_FALSE(FrontBarcodeCheck[1]);
    EXPECT_FALSE(FrontBarcodeCheck[2]);
    // These are fixed results for three argument sets, checked one after another, so each call
    // follows the ones before it.
    struct { int a, b, c, order, now; } orders[] = {{1, 2, 3, 2, 0}, {2, 3, 0, 0, 1}, {3, 1, 4, 4, 2}};
    for (auto &o : orders) {
        EXPECT_EQ(VB_SetBaseFormatOrderFnV(o.a, o.b, o.c), o.order);
        EXPECT_EQ(VB_GetNowFormatNo(o.a, o.b, o.c), o.now);
    }
    EXPECT_EQ(VB_SetLabelSize(3, 50.5, 30.0), 48);
    // BthStatRangeFnI gives 1 only for 3,0 and 3,3 among these pairs.
    struct { int a, b, want; } ranges[] = {{0, 2, 0}, {2, 2, 0}, {3, 0, 1}, {3, 3, 1}, {3, 4, 0}, {5, -1, 0}};
    for (auto &r : ranges)
        EXPECT_EQ(BthStatRangeFnI(r.a, r.b), r.want) << r.a << "," << r.b;
}

TEST_F(FrontData, ClearingHistoryFilesKeepsOtherExtensions)
{
    CreateDirectoryA("C:\\LM-510", nullptr);
    CreateDirectoryA(FRONT_CONFIG_FOLDER, nullptr);
    struct { const char *name; bool stays; } files[] = {
        {"day1.hdt", false}, {"DAY2.HDT", false}, {"keep.hdtx", true}, {"keep.hdt.bak", true},
        {"keep.txt", true}, {"keephdt", true},
    };
    for (auto &f : files)
        ASSERT_TRUE(WriteBytes(std::string(FRONT_CONFIG_FOLDER "\\") + f.name, "x"));
    // Only names whose extension is exactly .hdt, in any case, are deleted. "keep.hdtx",
    // "keep.hdt.bak" and "keephdt" stay.
    VB_ClearHdtFile();
    for (auto &f : files) {
        std::string path = std::string(FRONT_CONFIG_FOLDER "\\") + f.name;
        EXPECT_EQ(FileExists(path), f.stays) << f.name;
        // Every file is removed afterwards so that later runs start from an empty set of these
        // names.
        DeleteFileA(path.c_str());
    }
}

// Run by NetSettingWaitsForTheProgram only: a program that takes its time
// and leaves a mark.
TEST(FrontDataChild, DISABLED_Child)
{
    // The flag is present only when the parent test starts this program, so a plain run skips the
    // test.
    const char *flag = strstr(GetCommandLineA(), kChildFlag);
    if (!flag)
        GTEST_SKIP() << "run by FrontData.NetSettingWaitsForTheProgram";
    std::string mark = std::string(flag + strlen(kChildFlag));
    // The mark path runs up to the next space, so it must contain none.
    mark = mark.substr(0, mark.find(' '));
    // The 1500 ms pause is what the parent measures: the call must not return before the child has
    // written its mark.
    Sleep(1500);
    WriteBytes(mark, "done");
}

TEST_F(FrontData, NetSettingWaitsForTheProgram)
{
    std::string mark = dir.file("mark.txt");
    // The child is this same test program, run with only the disabled child test and the mark path
    // after the flag.
    std::string line = "\"" + ProgramFolder() + "engine_tests.exe\" --gtest_also_run_disabled_tests "
                       "--gtest_filter=FrontDataChild.DISABLED_Child " + kChildFlag + mark;
    DWORD start = GetTickCount();
    EXPECT_EQ(VB_SetNetSetting(line.c_str()), 1);
    // 1400 rather than 1500 leaves room for the tick counter's coarse steps.
    EXPECT_GE(GetTickCount() - start, 1400u);
    EXPECT_TRUE(FileExists(mark)) << "the program ended before the call returned";
    // A program that does not exist, and a null command line, both return 0.
    EXPECT_EQ(VB_SetNetSetting("\"C:\\no\\such\\program.exe\""), 0);
    EXPECT_EQ(VB_SetNetSetting(nullptr), 0);
}

}  // namespace
