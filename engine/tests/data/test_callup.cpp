// Calling up database rows through the front end's calls: the items filled,
// the call code sent to the controller link, the scanner mask and the label
// handed to the driver, the print target, the formats of a row in
// format-list mode, keys searched in local and linked files, and the
// call-out into a call-out item and its key items.
#include "host.h"
#include <string.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "callup.h"
#include "callupres.h"
#include "driver.h"
#include "engine.h"
#include "engineres.h"
#include "filebytes.h"
#include "fmtfixture.h"
#include "frontdata.h"
#include "history.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "odbcfixture.h"
#include "opendb.h"
#include "openfixture.h"
#include "openfmt.h"
#include "qvusb_hooks.h"
#include "testutil.h"
#include "tqbarcode.h"
#include "tqlib.h"
#include "tqzoodbc.h"

namespace {

const std::vector<int> kCallIds = {IDS_QVE_CALL_KEY_NOT_FOUND, IDS_QVE_CALL_KEY_NOT_FOUND + 1,
                                   IDS_QVE_CALL_NO_DATABASE,   IDS_QVE_CALL_NO_DATABASE + 1,
                                   IDS_QVE_ROW_FORMATS_FAILED, IDS_QVE_HEADER_FIELDS_DIFFER};

const char kSource[] = "EngineCallUp";
const char kDb[] = "engine_callup.db";

class CallUp : public LabellersOpening {
protected:
    // A loadable label whose database slot 0 names db, with a text item of
    // slot 0 for each column (value length 20).
    std::string Format(const std::string &name, const std::string &db, const std::vector<std::string> &columns)
    {
        FmtBytes f = LoadableLabel(400, db);
        for (auto &c : columns) {
            f.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, std::string(TEXT_ITEM_SIZE, '\0') + c + std::string(1, '\0'),
                   0x80 | 1);
            PutU16(f.items.back(), 4, 20);
        }
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    }
    // Products: the key in CODE (the product-code column), the call code in
    // column 3, the label count in column 4.
    std::string Products(const std::string &name = "products.dbs")
    {
        DbsBytes db;
        db.Add("CODE", 8).Add("NAME", 20).Add("CALL", 4).Add("COUNT", 4).Role(94, 1).Role(108, 4);
        db.Values({"A001", "りんご", "5", "3"});
        db.Values({"A002", "みかん", "", "12"});
        db.Values({"B003", "ぶどう", "123", "0"});
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, db.Bytes()));
        return path;
    }
    static std::string Value(int n, int item)
    {
        const char *v = g_MacRecords[n].GetItemValueFnP(item);
        return v ? v : "";
    }
    static std::vector<std::string> UsbCalls(const std::string &prefix)
    {
        std::vector<std::string> out;
        for (auto &c : QvUsbHookCalls())
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    void Clear()
    {
        fake.ClearCalls();
        QvUsbHookReset();
        notify.reached.clear();
    }

    ScratchDir dir{"callup"};

    // Opens a format over db (its column USER shown) and calls up G2, then
    // G1, by key: the row's user, its print quantity and the copy's key.
    void ExpectCallsByKey(DbsBytes &db, const std::string &stem)
    {
        std::string path = dir.file(stem + ".dbs");
        ASSERT_TRUE(WriteBytes(path, db.Bytes()));
        std::string fmt = Format(stem + ".fmt", path, {"USER"});
        BoxWatch watch;
        ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << Describe(watch);
        struct {
            const char *key;
            const char *user;
            int32_t target;
        } cases[] = {
            {"G2", "ナット係", 9},
            {"G1", "ねじ係", 4},
        };
        for (auto &c : cases) {
            watch.seen.clear();
            EXPECT_EQ(VB_CallDbsByData(0, c.key), 1) << c.key << Describe(watch);
            EXPECT_EQ(Value(0, 1), c.user) << c.key;
            EXPECT_EQ(CallPrintTarget, c.target) << c.key;
            DbsImage image;
            std::string why;
            ASSERT_TRUE(ReadDbs(path, &image, &why)) << why;
            ASSERT_EQ(image.records.size(), 1u) << c.key;
            EXPECT_EQ(Unpadded(image.records[0].substr(0, 8)), c.key);
        }
    }
};

TEST_F(CallUp, RowByNumberFillsCallsAndSends)
{
    std::string db = Products();
    std::string fmt = Format("label.fmt", db, {"NAME", "CODE"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << Describe(watch);
    ASSERT_EQ(VB_OpenFmtFile(1, fmt.c_str()), 1) << Describe(watch);
    ASSERT_EQ(VB_OpenFile(0, ""), 0);
    VB_SetConnectScale(0);      // call codes go to the controller link
    VB_SetRowNo(3);             // from the third column
    VB_SetBarCodeCheckFnV(0, 0, 1);   // labellers 0 and 1 check with a scanner

    struct {
        int row;
        const char *name, *code, *callCode;
        int32_t target;
    } cases[] = {
        {0, "りんご", "A001", "QvSendCallCodeFnBL(\"05\")", 3},    // one character: 0 before it
        {1, "みかん", "A002", "QvSendCallCodeFnBL(\"01\")", 12},   // empty: the default code
        {2, "ぶどう", "B003", "QvSendCallCodeFnBL(\"12\")", 0},    // the first two characters
    };
    for (auto &c : cases) {
        Clear();
        EXPECT_EQ(VB_CallDbsByItem(c.row, 0), 1) << c.row << Describe(watch);
        for (int n : {0, 1}) {
            EXPECT_EQ(Value(n, 1), c.name) << c.row << " labeller " << n;
            EXPECT_EQ(Value(n, 2), c.code) << c.row << " labeller " << n;
            EXPECT_EQ(g_MacRecords[n].SlotRows[0], c.row) << c.row;
        }
        EXPECT_EQ(UsbCalls("QvSendCallCode"), std::vector<std::string>{c.callCode}) << c.row;
        EXPECT_EQ(CallPrintTarget, c.target) << c.row;
        EXPECT_EQ(g_Engine.PrintNum, c.target) << c.row << ": the print counts take the target";
        EXPECT_EQ(fake.CallsOf("SetMacnoForScanner"), std::vector<std::string>{"SetMacnoForScanner(11)"}) << c.row;
        // Each loaded labeller's label is handed to the driver once: sent as
        // a bitmap, or printed when its pre-print area changed.
        for (int n : {0, 1}) {
            std::string of = "(" + std::to_string(n) + ",";
            size_t handed = fake.CallsOf("QvPrSendBmpData" + of).size() + fake.CallsOf("QvPrCallCode" + of).size();
            EXPECT_EQ(handed, 1u) << c.row << " labeller " << n << testing::PrintToString(fake.Calls());
        }
        std::vector<std::string> texts = notify.Texts();
        for (const char *code : {"00040", "01040"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), code), texts.end()) << c.row << " " << code;
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    EXPECT_TRUE(IsEngineDbOpenFnBL()) << "a call by row leaves the database open";

    // Without the call-code switch nothing goes to the controller link; a
    // negative row or a slot beyond the five changes nothing.
    VB_SetConnectScale(1);
    Clear();
    EXPECT_EQ(VB_CallDbsByItem(0, 0), 1);
    EXPECT_TRUE(UsbCalls("QvSendCallCode").empty());
    Clear();
    EXPECT_EQ(VB_CallDbsByItem(-1, 0), 0);
    EXPECT_EQ(VB_CallDbsByItem(1, 5), 0);
    // Rows the database does not hold are refused as well, before any item,
    // row number or count changes.
    const int32_t slot1 = g_MacRecords[0].SlotRows[1];
    for (int row : {3, 1000}) {
        EXPECT_EQ(VB_CallDbsByItem(row, 0), 0) << row;
        EXPECT_EQ(VB_CallDbsByItem(row, 1), 0) << row;
    }
    EXPECT_TRUE(fake.Calls().empty()) << testing::PrintToString(fake.Calls());
    EXPECT_TRUE(UsbCalls("").empty()) << testing::PrintToString(QvUsbHookCalls());
    EXPECT_TRUE(notify.reached.empty());
    for (int n : {0, 1}) {
        EXPECT_EQ(Value(n, 1), "りんご") << n;
        EXPECT_EQ(Value(n, 2), "A001") << n;
        EXPECT_EQ(g_MacRecords[n].SlotRows[0], 0) << n;
        EXPECT_EQ(g_MacRecords[n].SlotRows[1], slot1) << n;
    }
    EXPECT_EQ(g_Engine.PrintNum, 3);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(CallUp, RowByKeyAndItsMessages)
{
    std::string db = Products();
    std::string fmt = Format("label.fmt", db, {"NAME"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << Describe(watch);
    struct {
        int slot;
        const char *key;
        int result;
        const char *name;
        std::vector<int> shown;
    } cases[] = {
        {0, "A002", 1, "みかん", {}},
        {0, "B003", 1, "ぶどう", {}},
        {0, "A00", 0, "ぶどう", {IDS_QVE_CALL_KEY_NOT_FOUND}},     // the whole key must match
        {0, "a002", 0, "ぶどう", {IDS_QVE_CALL_KEY_NOT_FOUND}},
        {1, "A001", 0, "ぶどう", {IDS_QVE_CALL_NO_DATABASE + 1}},  // slot 1 names no database
    };
    for (auto &c : cases) {
        watch.seen.clear();
        EXPECT_EQ(VB_CallDbsByData(c.slot, c.key), c.result) << c.key;
        EXPECT_EQ(Value(0, 1), c.name) << c.key;
        EXPECT_EQ(MessageIds(watch, kCallIds), c.shown) << c.key << Describe(watch);
        if (!c.shown.empty() && c.shown[0] == IDS_QVE_CALL_KEY_NOT_FOUND) {
            EXPECT_NE(watch.seen[0].text.find(c.key), std::string::npos) << "the key is shown";
        }
        EXPECT_FALSE(IsEngineDbOpenFnBL()) << c.key << ": the database is closed on every path";
    }
    EXPECT_EQ(g_MacRecords[0].SlotRows[0], 2);

    // Nothing is written into a database that is not linked for queries
    // per key: a read-only one is called by key as well.
    ASSERT_TRUE(SetFileAttributesA(db.c_str(), FILE_ATTRIBUTE_READONLY));
    watch.seen.clear();
    EXPECT_EQ(VB_CallDbsByData(0, "A001"), 1) << Describe(watch);
    EXPECT_EQ(Value(0, 1), "りんご");
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    SetFileAttributesA(db.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CallUp, FormatsSwitchWithTheRowInListMode)
{
    std::string a = Format("A.fmt", "", {"NAME"}), b = Format("B.fmt", "", {"NAME"}),
                c = Format("C.fmt", "", {"NAME"});
    // The same names in another folder and case are the same formats.
    std::string otherA = dir.path() + "\\sub\\a.FMT";
    DbsBytes list;
    list.Add("FMT0", 200, DBS_FK_FORMAT_NAME).Add("FMT1", 200, DBS_FK_FORMAT_NAME).Add("NAME", 20);
    list.Values({a, b, "first"}).Values({otherA, b, "same names"}).Values({c, "", "switched"});
    std::string bytes = list.Bytes();
    PutText(bytes, 156, a);
    PutText(bytes, 156 + 86, b);
    std::string path = dir.file("list.dbs");
    ASSERT_TRUE(WriteBytes(path, bytes));
    VB_SetBarCodeCheckFnV(0, 0, 1);
    BoxWatch watch;
    ASSERT_EQ(VB_OpenDbsFile(path.c_str()), 1) << Describe(watch);
    ASSERT_EQ(FmtListCount, 2);
    ASSERT_EQ(VB_OpenFile(0, ""), 0) << Describe(watch);

    struct {
        int row, slot;
        std::string fmt0, fmt1;
        const char *name;
        std::vector<std::string> scanner;   // the mask sent by the format switch
    } cases[] = {
        {0, 0, a, b, "first", {"SetMacnoForScanner(11)"}},
        {1, 0, a, b, "same names", {"SetMacnoForScanner(11)"}},   // nothing reopened
        {2, 1, a, b, "same names", {}},                           // another slot switches nothing
        {2, 0, c, "", "switched", {"SetMacnoForScanner(1)"}},
    };
    for (auto &k : cases) {
        Clear();
        EXPECT_EQ(VB_CallDbsByItem(k.row, k.slot), 1) << k.row << Describe(watch);
        EXPECT_EQ(std::string(IsMacLoadedFnBL(0) ? g_MacRecords[0].FmtPath : ""), k.fmt0) << k.row;
        EXPECT_EQ(std::string(IsMacLoadedFnBL(1) ? g_MacRecords[1].FmtPath : ""), k.fmt1) << k.row;
        if (k.slot == 0) {
            EXPECT_EQ(Value(0, 1), k.name) << k.row;
        }
        EXPECT_EQ(fake.CallsOf("SetMacnoForScanner"), k.scanner) << k.row;
        // A row that decides the formats prints its labels.
        if (k.slot == 0) {
            EXPECT_FALSE(fake.CallsOf("QvPrCallCode(0,").empty()) << k.row << testing::PrintToString(fake.Calls());
        }
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);

    // A row whose format cannot be read shows 40999; one the loader refuses
    // for the machine tells the front end instead and closes the database.
    // Either way the list's labellers are closed and the call refused.
    FmtBytes machine = LoadableLabel();
    PutU16(machine.header, 870, FMT_PF_MACHINE_CHECK);
    std::string refused = dir.file("machine.fmt");
    ASSERT_TRUE(WriteBytes(refused, machine.Bytes()));
    WritePrivateProfileStringA("Print Condition", "Machine", "1", ZOLGetIniFileName());
    list.Values({dir.file("missing.fmt"), b, "broken"}).Values({refused, b, "refused"});
    bytes = list.Bytes();
    PutText(bytes, 156, a);
    PutText(bytes, 156 + 86, b);
    CloseEngineDbFnV();
    ASSERT_TRUE(WriteBytes(path, bytes));
    struct {
        int row;
        bool shown40999, told00980;
    } failures[] = {{3, true, false}, {4, false, true}};
    for (auto &f : failures) {
        ASSERT_EQ(VB_OpenDbsFile(path.c_str()), 1) << f.row << Describe(watch);
        ASSERT_EQ(VB_OpenFile(0, ""), 0) << f.row;
        Clear();
        watch.seen.clear();
        EXPECT_EQ(VB_CallDbsByItem(f.row, 0), 0) << f.row;
        auto ids = MessageIds(watch, kCallIds);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), IDS_QVE_ROW_FORMATS_FAILED) != ids.end(), f.shown40999)
            << f.row << Describe(watch);
        std::vector<std::string> texts = notify.Texts();
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "00980") != texts.end(), f.told00980) << f.row;
        EXPECT_EQ(IsEngineDbOpenFnBL(), !f.told00980) << f.row;
        EXPECT_FALSE(IsMacLoadedFnBL(0)) << f.row;
        EXPECT_FALSE(IsMacLoadedFnBL(1)) << f.row;
    }
    WritePrivateProfileStringA("Print Condition", "Machine", nullptr, ZOLGetIniFileName());
}

TEST_F(CallUp, SpecialModeServesTheOperatorsLabeller)
{
    std::string db = Products();
    std::string fmt = Format("label.fmt", db, {"NAME"});
    BoxWatch watch;
    for (int n : {0, 1, 2})
        ASSERT_EQ(VB_OpenFmtFile(n, fmt.c_str()), 1) << n << Describe(watch);
    ASSERT_EQ(VB_OpenFile(0, ""), 0);
    ASSERT_EQ(VB_CallDbsByItem(0, 0), 1);
    // The operator works on labeller 1; labeller 0 is switched off, so 1 is
    // the first that can print.
    g_Engine.SpecialMode = 1;
    g_MacRecords[0].IsDisabled = 1;
    VB_SetActivePrinterFnV(1);
    Clear();
    EXPECT_EQ(VB_CallDbsByItem(2, 0), 1) << Describe(watch);
    EXPECT_EQ(Value(1, 1), "ぶどう");
    EXPECT_EQ(Value(0, 1), "りんご") << "a labeller the operator does not work on keeps its row";
    EXPECT_EQ(Value(2, 1), "りんご");
    EXPECT_EQ(g_MacRecords[1].SlotRows[0], 2) << "the operator's labeller's rows";
    std::vector<std::string> busy = UsbCalls("QvBusyStatusFnV");
    EXPECT_EQ(busy, (std::vector<std::string>{"QvBusyStatusFnV(1)", "QvBusyStatusFnV(0)"}));
    EXPECT_TRUE(fake.CallsOf("QvPrSendBmpData(0,").empty() && fake.CallsOf("QvPrCallCode(0,").empty());
    EXPECT_FALSE(fake.CallsOf("QvPrSendBmpData(1,").empty() && fake.CallsOf("QvPrCallCode(1,").empty());
}

// A call-up, and an open of the format over itself, with each allocation
// failing in turn: labeller 0 is left as it was, redrawing only what
// changes and making its passes for print, and the wait cursor is off; the
// database the call-up found open is open after it (an open of a format
// gives it up whole or not).
TEST_F(CallUp, ACallThatFailsLeavesTheLabellerAndTheDatabase)
{
    std::string db = Products();
    // The row's code as text and as Code 128 (whose drawing takes the
    // heap).
    FmtBytes f = LoadableLabel(400, db);
    std::string code = TextBody(20, 20, 8);
    code.replace(TEXT_ITEM_SIZE, 5, std::string("CODE", 5));
    AddItemOfLength(f, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, code, ITEM_FLAG_PRINT | 1, 8);
    AddItemOfLength(f, ITEM_KIND_BARCODE | ITEM_SRC_ITEM, BarcodeBody(BT_CODE128, 20, 80, 8, {2}), ITEM_FLAG_PRINT,
                    8);
    std::string fmt = dir.file("label.fmt");
    ASSERT_TRUE(WriteBytes(fmt, f.Bytes()));
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << Describe(watch);
    ASSERT_EQ(VB_OpenFile(0, ""), 0);
    ASSERT_EQ(VB_CallDbsByItem(0, 0), 1) << Describe(watch);
    ASSERT_EQ(Value(0, 2), "A001");
    MacRecSt &rec = g_MacRecords[0];
    ASSERT_EQ(rec.PartialMode, 1u);
    struct {
        const char *name;
        std::function<void()> call;
        bool keepsDatabase;
    } cases[] = {
        {"VB_CallDbsByItem", [] { VB_CallDbsByItem(1, 0); }, true},
        {"VB_OpenFmtFile", [&fmt] { VB_OpenFmtFile(0, fmt.c_str()); }, false},
    };
    for (auto &c : cases)
        SweepEngineAllocationsFnV(c.name, nullptr, c.call, [&](bool) {
            watch.seen.clear();
            EXPECT_EQ(rec.PartialMode, 1u) << "left drawing whole";
            EXPECT_EQ(rec.PrintMode, 1u) << "left making a preview";
            EXPECT_EQ(SetWaitCursorFnV(1), 1) << "the wait cursor left on";
            SetWaitCursorFnV(0);
            if (c.keepsDatabase) {
                EXPECT_TRUE(IsEngineDbOpenFnBL()) << "the database left closed";
            }
            if (!IsEngineDbOpenFnBL())
                VB_OpenFile(0, "");
        });
}

// A call-out item of a format: its data file, its value column and its key
// columns, key k naming item keyItems[k].
std::string CallOutBody(const std::string &data, const std::string &value, const std::vector<unsigned> &keyItems,
                        const std::vector<std::string> &keyNames, unsigned keyCount)
{
    std::string b(169 + data.size() + 1 + 16, '\0');
    b[0] = 1;
    b[70] = (char)keyCount;
    for (size_t k = 0; k < keyItems.size(); k++)
        PutU16(b, 128 + 2 * k, keyItems[k]);
    PutText(b, 138, value);
    PutText(b, 169, data);
    for (auto &name : keyNames)
        b += name + std::string(32 - name.size(), '\0');
    return b;
}

TEST_F(CallUp, CallOutFillsTheItemAndItsKeys)
{
    DbsBytes data;
    data.Add("K1", 8).Add("K2", 8).Add("VAL", 12);
    data.Values({"a", "x", "first"}).Values({"b", "y", "second"});
    ASSERT_TRUE(WriteBytes(dir.file("data.dbs"), data.Bytes()));
    struct {
        const char *what;
        std::string body;
        int32_t row;
        std::vector<std::string> values;   // call-out, key item 3, key item 4
    } cases[] = {
        {"two keys", CallOutBody(dir.file("data.dbs"), "VAL", {3, 4}, {"K1", "K2"}, 2), 1, {"second", "b", "y"}},
        // A key count of 0 fills one key item from the last name.
        {"no key count", CallOutBody(dir.file("data.dbs"), "VAL", {4}, {"K2"}, 0), 0, {"first", "", "x"}},
        // Without the value column nothing changes.
        {"no value column", CallOutBody(dir.file("data.dbs"), "NONE", {3}, {"K1"}, 1), 1, {"", "", ""}},
    };
    for (auto &c : cases) {
        FmtBytes f = LoadableLabel();
        f.Item(ITEM_KIND_DBLOOKUP, c.body);
        PutU16(f.items.back(), 4, 12);
        for (int k = 0; k < 2; k++) {
            // Key items: typed-in column items of no database slot.
            f.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN,
                   std::string(TEXT_ITEM_SIZE, '\0') + "KEY" + std::to_string(k) + std::string(1, '\0'));
            PutU16(f.items.back(), 4, 8);
        }
        std::string fmt = dir.file("callout.fmt");
        ASSERT_TRUE(WriteBytes(fmt, f.Bytes()));
        BoxWatch watch;
        ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << c.what << Describe(watch);
        int entry = -1;
        for (int e = 0; e < GetInputItemNumFnI(); e++) {
            InputItemSt info;
            if (GetInputItemInfoFnBL(e, &info) && (info.dwFlags & INPUT_KIND_CALLOUT))
                entry = e;
        }
        ASSERT_GE(entry, 0) << c.what;
        for (int i : {1, 2, 3})
            g_MacRecords[0].SetItemTextFnBL(i, "");
        Clear();
        EXPECT_EQ(VB_SetCallOutData(entry, c.row), 1) << c.what << Describe(watch);
        EXPECT_EQ((std::vector<std::string>{Value(0, 1), Value(0, 2), Value(0, 3)}), c.values) << c.what;
        EXPECT_EQ(g_MacRecords[0].SlotRows[0], c.row) << c.what;
        EXPECT_FALSE(IsEngineDbOpenFnBL()) << c.what;
        EXPECT_FALSE(fake.CallsOf("QvPrSendBmpData(0,").empty() && fake.CallsOf("QvPrCallCode(0,").empty())
            << c.what << ": the label is handed over";
        EXPECT_EQ(VB_SetCallOutData(entry, -1), 0) << c.what;
        // A row past the file's end changes nothing either.
        Clear();
        EXPECT_EQ(VB_SetCallOutData(entry, 2), 0) << c.what;
        EXPECT_EQ((std::vector<std::string>{Value(0, 1), Value(0, 2), Value(0, 3)}), c.values) << c.what;
        EXPECT_EQ(g_MacRecords[0].SlotRows[0], c.row) << c.what;
        EXPECT_TRUE(fake.Calls().empty()) << c.what << testing::PrintToString(fake.Calls());
        VB_CloseFmtFile(0);
        ClearInputItemsFnV();
    }
}

// A product database linked to a data source for one query per key.
class CallUpLinked : public CallUp {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(FreshSqliteSource(kSource, kDb,
                                      "CREATE TABLE goods(code varchar(8), name varchar(20), qty integer);\n"
                                      "INSERT INTO goods VALUES('G1', 'ねじ', 4);\n"
                                      "INSERT INTO goods VALUES('G2', 'ナット', 9);\n"
                                      "INSERT INTO goods VALUES('G''3', 'ばね', 2);\n",
                                      &error))
            << error;
    }
    void TearDown() override
    {
        QvDisconnectOdbc();
        CallUp::TearDown();
    }
};

TEST_F(CallUpLinked, PerKeyFileLeftWithTheCalledRow)
{
    DbsBytes db;
    db.Add("CODE", 8).Source("code").Add("NAME", 20).Source("name").Add("QTY", 4).Source("qty");
    db.Linked(kSource, "goods").Role(94, 1).Role(108, 3);
    db.Values({"old", "stale", "1"}).Values({"old2", "stale2", "1"});
    std::string path = dir.file("goods.dbs");
    ASSERT_TRUE(WriteBytes(path, db.Bytes()));
    std::string fmt = Format("goods.fmt", path, {"NAME"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenFmtFile(0, fmt.c_str()), 1) << Describe(watch);
    struct {
        const char *key;
        int result;
        const char *name, *code;
        int32_t target;
    } cases[] = {
        {"G2", 1, "ナット", "G2", 9},
        {"G'3", 1, "ばね", "G'3", 2},   // the quote goes to the source as part of the key
        {"G9", 0, "ばね", "G'3", 2},
    };
    for (auto &c : cases) {
        watch.seen.clear();
        EXPECT_EQ(VB_CallDbsByData(0, c.key), c.result) << c.key << Describe(watch);
        EXPECT_EQ(Value(0, 1), c.name) << c.key;
        EXPECT_EQ(CallPrintTarget, c.target) << c.key;
        EXPECT_FALSE(IsEngineDbOpenFnBL()) << c.key;
        DbsImage image;
        std::string why;
        ASSERT_TRUE(ReadDbs(path, &image, &why)) << why;
        ASSERT_EQ(image.records.size(), 1u) << c.key << ": the file holds the last row found";
        EXPECT_EQ(Unpadded(image.records[0].substr(0, 8)), c.code) << c.key;
    }
}

// The same on database servers. PostgreSQL folds names that are not quoted
// to lower case and reads a bare user as the login name: a mixed-case table
// whose key column "Code" stands beside a column code holding other rows'
// codes, and a column named user. MariaDB in its default SQL mode quotes
// names with a back-quote: a mixed-case table with a Japanese key column
// and columns named order and user.
struct CallUpServerSt {
    const char *name;
    bool maria;
    const char *source;  // the data source, one a server (the library keeps its connection)
    const char *script;  // the table, made with the server's own client
    DbsBytes (*file)();  // the record file linked to it per key
};

DbsBytes PgCallUpFile()
{
    DbsBytes db;
    db.Add("CODE", 8).Source("Code").Add("USER", 20).Source("user").Add("QTY", 4).Source("Qty");
    db.Add("LOWER", 8).Source("code");
    db.Linked("EngineCallUpPg", "public.EngineCallUp").Role(94, 1).Role(108, 3);
    db.Values({"old", "stale", "1", "old"});
    return db;
}

DbsBytes MariaCallUpFile()
{
    DbsBytes db;
    db.Add("CODE", 8).Source("品番").Add("USER", 20).Source("user").Add("QTY", 4).Source("order");
    db.Linked("EngineCallUpMaria", "EngineCallUp").Role(94, 1).Role(108, 3);
    db.Values({"old", "stale", "1"});
    return db;
}

const CallUpServerSt kCallUpServers[] = {
    {"PostgreSQL", false, "EngineCallUpPg",
     "DROP TABLE IF EXISTS \"EngineCallUp\";\n"
     "CREATE TABLE \"EngineCallUp\"(\"Code\" varchar(8), \"user\" varchar(20), "
     "\"Qty\" integer, code varchar(8));\n"
     "INSERT INTO \"EngineCallUp\" VALUES('G1', 'ねじ係', 4, 'G2');\n"
     "INSERT INTO \"EngineCallUp\" VALUES('G2', 'ナット係', 9, 'G1');\n",
     PgCallUpFile},
    {"MariaDB", true, "EngineCallUpMaria",
     "DROP TABLE IF EXISTS `EngineCallUp`;\n"
     "CREATE TABLE `EngineCallUp`(`品番` varchar(8), `user` varchar(20), "
     "`order` integer);\n"
     "INSERT INTO `EngineCallUp` VALUES('G1', 'ねじ係', 4), ('G2', 'ナット係', 9);\n",
     MariaCallUpFile},
};

class CallUpLinkedServers : public CallUp, public testing::WithParamInterface<CallUpServerSt> {
protected:
    void SetUp() override
    {
        CallUp::SetUp();
        const std::string why = GetParam().maria ? MariaDbUnavailable() : PostgresUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        DataSourceList list;
        ASSERT_TRUE((GetParam().maria ? list.MariaDb(GetParam().source) : list.Postgres(GetParam().source)).Write());
        std::string error;
        bool made = GetParam().maria ? MariaDb(GetParam().script, nullptr, &error)
                                     : Postgres(GetParam().script, nullptr, &error);
        ASSERT_TRUE(made) << error;
    }
    void TearDown() override
    {
        QvDisconnectOdbc();
        CallUp::TearDown();
    }
};

TEST_P(CallUpLinkedServers, KeyAndColumnsKeepTheirNames)
{
    DbsBytes db = GetParam().file();
    ExpectCallsByKey(db, GetParam().maria ? "mariagoods" : "pggoods");
}

INSTANTIATE_TEST_SUITE_P(Servers, CallUpLinkedServers, testing::ValuesIn(kCallUpServers),
                         [](const testing::TestParamInfo<CallUpServerSt> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
