// The input-item table: which items of the labellers' formats become
// entries, how entries are shared between labellers, removed and read.
#include "host.h"
#include <string.h>
#include <string>
#include <vector>
#include "boxwatch.h"
#include "bytes.h"
#include "canvas.h"
#include "driver.h"
#include "counters.h"
#include "filebytes.h"
#include "fmtfixture.h"
#include "frontdata.h"
#include "inputs.h"
#include "itemfixture.h"
#include "labellers.h"
#include "labellersres.h"
#include "opendb.h"
#include "printroad.h"
#include "qvusb_hooks.h"
#include "testutil.h"
#include "tqlib.h"

using namespace itemfix;

namespace {

// Gives "" when LoadStringFnI returns 0 or less for id.
std::string Res(UINT id)
{
    char text[256];
    return LoadStringFnI(id, text, sizeof text) > 0 ? text : "";
}

class InputItems : public testing::Test {
protected:
    void SetUp() override
    {
        InitInputItemsFnV();
    }
    // Records, engine state, global counters and the input table are process globals, so each test
    // puts them back for the next one.
    void TearDown() override
    {
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
            g_MacRecords[n].ActivePrinter = 0;
        }
        g_Engine = EngineStateInitial();
        g_Counters.Global[0] = g_Counters.Global[1] = MacCounterSt{};
        ClearInputItemsFnV();
    }
    // Marks record n open and loaded as a version-3 format at path; the file name of path appears
    // in format-counter captions such as "\LABEL.FMT".
    MacRecSt *Labeller(int n, const char *path = "C:\\fmt\\LABEL.FMT")
    {
        MacRecSt *r = &g_MacRecords[n];
        r->IsOpen = r->IsLoaded = 1;
        r->Header.cSign = 'F';
        r->Header.cVersion = '3';
        strcpy(r->FmtPath, path);
        return r;
    }
    // A text item bound to a database column (slot 0 to 3) named column;
    // columnFlags go into the high byte of its column code.
    static int Column(MacRecSt *r, int slot, const std::string &column, uint16_t len = 8, uint16_t flags = 0,
                      unsigned columnFlags = 0)
    {
        // The slot goes in the low bits of the flags: slots 1 and 2 give captions "DB1:" and
        // "DB2:" plus the name, and slot 0 gives a list entry. columnFlags 0x20 makes the size
        // word 0x2002, which EntriesAndMerges expects to be read-only.
        int i = AddItem(r, ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, len, Body(140).Text(FMT_VALUE_AT_TEXT, column),
                        (uint16_t)(slot | flags));
        // After set-up the size word holds the column code; the next body
        // lies beyond it.
        if (columnFlags)
            r->Items[i].wBodySize = (uint16_t)((columnFlags << 8) | 2);
        return i;
    }
    static int Counter(MacRecSt *r, int subtype)
    {
        // The subtype rides in the flags: the tests below treat 0 and 1 as global counters 1 and
        // 2, 2 and 3 as format counters A and B, and 4 to 6 as slots 1 to 3.
        return AddItem(r, ITEM_KIND_COUNTER, 6, Body(), (uint16_t)subtype);
    }
    // A call-out item named name whose key columns are keys; open makes
    // it one for typing.
    static int CallOut(MacRecSt *r, const std::string &name, const std::vector<std::string> &keys, bool open = true)
    {
        Body b(400);
        // Byte 0 marks the call-out open; key k gets number k + 1 at offset 128 + 2k, the name
        // sits at 138 and the database path at 169.
        b.At<uint8_t>(0, open ? 1 : 0);
        for (size_t k = 0; k < keys.size(); k++)
            b.At<uint16_t>(128 + 2 * k, (uint16_t)(k + 1));
        b.Text(138, name);
        b.Text(169, "C:\\db\\LOOK.DBS");
        // The 14-byte path and its terminator end at 184, where the 32-byte key names begin; 8
        // zero bytes close the body.
        size_t at = 169 + strlen("C:\\db\\LOOK.DBS") + 1;
        for (size_t k = 0; k < keys.size(); k++)
            b.Text(at + 32 * k, keys[k]);
        b.b.resize(at + 32 * keys.size() + 8, '\0');
        return AddItem(r, ITEM_KIND_DBLOOKUP, 10, b);
    }
    static const InputItemSt &Entry(int e) { return InputItemTable[e]; }
};

// Labeller 0's fixed text and its NO_INPUT column get no entry. Across labellers, Name, Memo,
// counter A of LABEL.FMT, and call-out Look with key K1 merge, even though labeller 1's Look is
// not open. Global counters, Look with K2 and counter A of OTHER.FMT keep entries of their own.
TEST_F(InputItems, EntriesAndMerges)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1), *c = Labeller(2, "D:\\other\\OTHER.FMT");
    Column(a, 1, "Name", 12);
    AddItem(a, ITEM_KIND_TEXT, 8, Body(140).Text(FMT_VALUE_AT_TEXT, "fixed"));   // not for input
    Column(a, 2, "Price", 6, 0, 0x20);                                            // read-only column
    Column(a, 0, "Memo", 20, ITEM_FLAG_ZEN_LEN_A);                                // full-width length
    Column(a, 3, "Hidden", 4, ITEM_FLAG_NO_INPUT);                                // passed over
    Counter(a, 0);
    Counter(a, 2);
    CallOut(a, "Look", {"K1"});
    a->RedrawClass[0] = 0x31;
    int bName = Column(b, 1, "Name", 30);
    Counter(b, 0);
    Counter(b, 2);
    int bLook = CallOut(b, "Look", {"K1"}, false);
    CallOut(b, "Look", {"K2"});
    Column(b, 0, "Memo", 20, ITEM_FLAG_ZEN_LEN_A | ITEM_FLAG_ZEN_LEN_B);
    Counter(c, 2);                                                                // another format's counter A
    for (int n : {0, 1, 2})
        AddInputItemsFnV(n);
    // Labeller numbers 4 and -1 add nothing: the count stays at the nine entries below.
    AddInputItemsFnV(4);
    AddInputItemsFnV(-1);

    // Low flag bits mark holders: 1 for labeller 0, 2 for labeller 1, 4 for labeller 2. Name keeps
    // 12, labeller 0's length, though labeller 1's is 30.
    struct { const char *name; uint32_t flags; uint16_t items[4]; uint32_t length; } want[] = {
        {"DB1:Name", 0x3 | INPUT_KIND_SLOT | INPUT_CHANGING, {0, (uint16_t)bName, 0xFFFF, 0xFFFF}, 12},
        {"DB2:Price", 0x1 | INPUT_KIND_SLOT | INPUT_READONLY, {2, 0xFFFF, 0xFFFF, 0xFFFF}, 6},
        {nullptr, 0x3 | INPUT_KIND_LIST | INPUT_FULLWIDTH, {3, 5, 0xFFFF, 0xFFFF}, 20},
        {nullptr, 0x1 | INPUT_KIND_COUNTER, {5, 0xFFFF, 0xFFFF, 0xFFFF}, 6},
        {nullptr, 0x3 | INPUT_KIND_COUNTER, {6, 2, 0xFFFF, 0xFFFF}, 6},
        {nullptr, 0x3 | INPUT_KIND_CALLOUT, {7, (uint16_t)bLook, 0xFFFF, 0xFFFF}, 10},
        {nullptr, 0x2 | INPUT_KIND_COUNTER, {0xFFFF, 1, 0xFFFF, 0xFFFF}, 6},
        {nullptr, 0x2 | INPUT_KIND_CALLOUT, {0xFFFF, 4, 0xFFFF, 0xFFFF}, 10},
        {nullptr, 0x4 | INPUT_KIND_COUNTER, {0xFFFF, 0xFFFF, 0, 0xFFFF}, 6},
    };
    std::string names[] = {"", "", Res(IDS_QVE_INPUT_COLUMN) + "Memo", Res(IDS_QVE_INPUT_GLOBAL1),
                           Res(IDS_QVE_INPUT_FMT_A) + "\\LABEL.FMT", Res(IDS_QVE_INPUT_CALLOUT) + "Look",
                           Res(IDS_QVE_INPUT_GLOBAL1), Res(IDS_QVE_INPUT_CALLOUT) + "Look",
                           Res(IDS_QVE_INPUT_FMT_A) + "\\OTHER.FMT"};
    ASSERT_EQ(InputItemCount, (int32_t)(sizeof want / sizeof want[0]));
    for (int e = 0; e < InputItemCount; e++) {
        std::string name = want[e].name ? want[e].name : names[e];
        EXPECT_EQ(Entry(e).szName, name) << "entry " << e;
        EXPECT_EQ(Entry(e).dwFlags, want[e].flags) << name;
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(Entry(e).wItem[n], want[e].items[n]) << name << " labeller " << n;
        EXPECT_EQ(Entry(e).dwLength, want[e].length) << name;
    }
    // The entry after the last is left empty.
    EXPECT_EQ(Entry(InputItemCount).wItem[0], INPUT_NO_ITEM);
    EXPECT_EQ(FindInputItemFnI("DB2:Price"), 1);
    // names[3] and names[6] are the same caption; the lower entry number wins.
    EXPECT_EQ(FindInputItemFnI(names[3].c_str()), 3) << "the first of equal captions";
    // The search is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(FindInputItemFnI("DB2:price"), -1);
    EXPECT_EQ(FindInputItemFnI(nullptr), -1);
}

TEST_F(InputItems, CountersOfferedForInputByTheirDatabase)
{
    ScratchDir dir("inputs");
    DbsBytes d;
    d.Add("Code", 4).Add("Count", 6, DBS_FK_COUNTER1);
    d.Row("0001000009");
    std::string open = d.Bytes(), locked = open;
    PutU16(open, 96, 2);
    PutU16(locked, 96, 2);
    // Only locked.dbs refuses counter input.
    PutU16(locked, 2272 + 656 + 2, DBS_FF_NO_COUNTER_INPUT);
    ASSERT_TRUE(WriteBytes(dir.file("open.dbs"), open));
    ASSERT_TRUE(WriteBytes(dir.file("locked.dbs"), locked));
    MacRecSt *a = Labeller(0);
    strcpy(a->Header.szDbsFile[0], dir.file("open.dbs").c_str());
    strcpy(a->Header.szDbsFile[1], dir.file("locked.dbs").c_str());
    a->Header.bInputFlags = FMT_IF_NO_INPUT_COUNTER_B;
    for (int subtype : {4, 5, 6, 3, 1})
        Counter(a, subtype);
    AddInputItemsFnV(0);
    ASSERT_EQ(InputItemCount, 5);
    // Slot 1's database allows input. Slot 2's refuses it by its flag, slot 3 names no database
    // file, and the format refuses counter B, so those three are read-only.
    uint32_t readOnly[] = {0, INPUT_READONLY, INPUT_READONLY, INPUT_READONLY, 0};
    std::string names[] = {Res(IDS_QVE_INPUT_SLOT1), Res(IDS_QVE_INPUT_SLOT2), Res(IDS_QVE_INPUT_SLOT3),
                           Res(IDS_QVE_INPUT_FMT_B) + "\\LABEL.FMT", Res(IDS_QVE_INPUT_GLOBAL2)};
    for (int e = 0; e < 5; e++) {
        EXPECT_EQ(Entry(e).dwFlags & INPUT_READONLY, readOnly[e]) << names[e];
        EXPECT_EQ(Entry(e).szName, names[e]);
    }
    // The same counters on a second labeller get entries of their own,
    // except the format counter, which merges by its caption.
    MacRecSt *b = Labeller(1);
    memcpy(b->Header.szDbsFile, a->Header.szDbsFile, sizeof a->Header.szDbsFile);
    for (int subtype : {4, 5, 6, 3, 1})
        Counter(b, subtype);
    AddInputItemsFnV(1);
    // Four new entries, three slots and the global counter; format counter B merges into entry 3,
    // which now has both holder bits.
    EXPECT_EQ(InputItemCount, 9);
    EXPECT_EQ(Entry(3).dwFlags & INPUT_HOLDERS, 3u);
    // Reading the databases' flags leaves no engine database open.
    EXPECT_FALSE(IsEngineDbOpenFnBL());
}

TEST_F(InputItems, CaptionsCutOnACharacterBoundary)
{
    // Checked so the byte counts below hold.
    std::string kanji = "漢";
    ASSERT_EQ(kanji.size(), 2u);
    std::string wide;
    for (int k = 0; k < 70; k++)
        wide += kanji;
    MacRecSt *a = Labeller(0);
    Column(a, 1, wide, 8);              // "DB1:" and 61 characters: 126 bytes
    Column(a, 1, "a" + wide, 8);        // "DB1:a" and 61 characters: 127 bytes
    Column(a, 2, std::string(200, 'x'), 8);
    AddInputItemsFnV(0);
    ASSERT_EQ(InputItemCount, 3);
    // Captions keep at most 127 bytes and never split a character. After "DB1:", 123 bytes would
    // split the 62nd character, so 122 are kept, 126 in all. After "DB1:a", 122 fill 127, and
    // single-byte "x" fills 127 with 123.
    EXPECT_EQ(std::string(Entry(0).szName), "DB1:" + wide.substr(0, 122));
    EXPECT_EQ(std::string(Entry(1).szName), "DB1:a" + wide.substr(0, 122));
    EXPECT_EQ(std::string(Entry(2).szName), "DB2:" + std::string(123, 'x'));
}

TEST_F(InputItems, TheTableTakesNoMoreThanItsEntries)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1);
    // 1200 columns, more than the table holds.
    for (int k = 0; k < 600; k++) {
        Column(a, 1, "A" + std::to_string(k), 2);
        Column(b, 1, "B" + std::to_string(k), 2);
    }
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    EXPECT_EQ(InputItemCount, INPUT_ITEMS_MAX);
    // The table fills at 999 entries: labeller 0's 600, then labeller 1's B0 to B398.
    EXPECT_EQ(std::string(Entry(INPUT_ITEMS_MAX - 1).szName), "DB1:B398");
    // A full table still merges.
    Column(a, 1, "B5", 2);
    AddInputItemsFnV(0);
    EXPECT_EQ(InputItemCount, INPUT_ITEMS_MAX);
    // Labeller 0's new "B5" merges into entry 605 (600 + 5) and adds no entry.
    EXPECT_EQ(Entry(605).dwFlags & INPUT_HOLDERS, 3u);
    RemoveInputItemsFnV(1);
    // 601 stay: labeller 0's 600, plus B5, which labeller 0 still holds.
    EXPECT_EQ(InputItemCount, 601);
}

TEST_F(InputItems, RemovingHoldersRenumbers)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1);
    Column(a, 1, "Shared", 4);
    Column(a, 1, "OnlyA", 4);
    Counter(a, 0);
    Column(b, 1, "Shared", 4);
    Column(b, 1, "OnlyB", 4);
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    ASSERT_EQ(InputItemCount, 4);
    // Set so its reset on removal can be seen.
    g_Counters.Global[0] = MacCounterSt{0, 77, 1, 0, 999};
    RemoveInputItemsFnV(0);
    // Labeller 0 held three of the four entries: OnlyA and the counter go, and Shared keeps
    // labeller 1 alone.
    ASSERT_EQ(InputItemCount, 2);
    EXPECT_STREQ(Entry(0).szName, "DB1:Shared");
    EXPECT_EQ(Entry(0).dwFlags & INPUT_HOLDERS, 2u);
    EXPECT_EQ(Entry(0).wItem[0], INPUT_NO_ITEM);
    EXPECT_EQ(Entry(0).wItem[1], 0);
    // OnlyB moves down from entry 3 to entry 1 and keeps its item number 1 on labeller 1.
    EXPECT_STREQ(Entry(1).szName, "DB1:OnlyB");
    EXPECT_EQ(Entry(1).wItem[1], 1);
    // Freed entries are cleared, not just left past the count.
    for (int e = 2; e < 4; e++) {
        EXPECT_EQ(Entry(e).dwFlags, 0u) << e;
        EXPECT_EQ(Entry(e).szName[0], 0) << e;
        EXPECT_EQ(Entry(e).wItem[0], INPUT_NO_ITEM) << e;
    }
    EXPECT_EQ(g_Counters.Global[0].lValue, 0) << "the counter of a deleted entry is forgotten";
    RemoveInputItemsFnV(0);
    EXPECT_EQ(InputItemCount, 2) << "a labeller holding nothing changes nothing";
    RemoveInputItemsFnV(1);
    EXPECT_EQ(InputItemCount, 0);
    // A labeller number outside the records is accepted with nothing to check afterwards.
    RemoveInputItemsFnV(9);
}

TEST_F(InputItems, SpecialModeShowsTheActivePrintersEntries)
{
    MacRecSt *a = Labeller(0), *c = Labeller(2);
    Column(a, 1, "A0", 4);
    Column(a, 1, "Both", 4);
    Column(c, 1, "Both", 4);
    Column(c, 1, "C1", 4);
    AddInputItemsFnV(0);
    AddInputItemsFnV(2);
    // Entry 0 is "A0" (labeller 0), entry 1 "Both" (0 and 2), entry 2 "C1" (2).
    ASSERT_EQ(InputItemCount, 3);
    // An entry number past the ones shown names no entry (slot -1).
    struct { int special, activePrinter, count; unsigned map0, map1; int slot0, slot1; } cases[] = {
        {0, -1, 3, 0, 1, 0, 0},
        {1, 2, 2, 1, 2, 0, 2},   // labeller 2's entries: "Both" and "C1"
        {1, -1, 2, 0, 1, 0, 0},  // none marked: labeller 0's
        {1, 1, 0, 0, 0, -1, -1},
    };
    // Outside special mode all three show in order. Inside it, only the entries of the labeller
    // marked ActivePrinter show, or labeller 0's when none is marked; labeller 1 holds none, so it
    // shows nothing.
    for (auto k : cases) {
        g_Engine.SpecialMode = k.special;
        for (int n = 0; n < 4; n++)
            g_MacRecords[n].ActivePrinter = n == k.activePrinter;
        std::string name = "special " + std::to_string(k.special) + " printer " + std::to_string(k.activePrinter);
        EXPECT_EQ(GetInputItemNumFnI(), k.count) << name;
        EXPECT_EQ(MapInputIndexFnU(0), k.map0) << name;
        EXPECT_EQ(MapInputIndexFnU(1), k.map1) << name;
        EXPECT_EQ(GetInputItemSlotFnI(0), k.slot0) << name;
        EXPECT_EQ(GetInputItemSlotFnI(1), k.slot1) << name;
        InputItemSt info;
        // Shown number 1 reads the entry it maps to, e.g. "C1" when labeller 2 is marked.
        ASSERT_EQ(GetInputItemInfoFnBL(1, &info), k.count > 1) << name;
        if (k.count > 1) {
            EXPECT_STREQ(info.szName, InputItemTable[k.map1].szName) << name;
        }
        // The first number past those shown is refused for reading and writing alike.
        EXPECT_FALSE(GetInputItemInfoFnBL(k.count, &info)) << name;
        EXPECT_EQ(GetInputItemSlotFnI(k.count), -1) << name;
        char value[8] = "";
        EXPECT_FALSE(GetInputDataFnBL(k.count, value, sizeof value)) << name;
        EXPECT_FALSE(SetInputDataFnBL(k.count, "x", 1, 0)) << name;
    }
    // With all three entries shown, 3 and negative numbers are refused.
    g_Engine.SpecialMode = 0;
    InputItemSt info;
    EXPECT_FALSE(GetInputItemInfoFnBL(3, &info));
    EXPECT_FALSE(GetInputItemInfoFnBL(-1, &info));
    EXPECT_EQ(GetInputItemSlotFnI(3), -1);
    EXPECT_EQ(GetInputItemSlotFnI(-5), -1);
}

TEST_F(InputItems, ReadingAnEntrysText)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1);
    int ia = Column(a, 1, "Name", 8), ib = Column(b, 1, "Name", 8);
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    // The first holder whose value differs from the buffer gives its value.
    struct { const char *a, *b, *shownBefore; int size; BOOL want; const char *after; } cases[] = {
        {"", "ABCDEFGH", "", 16, TRUE, "ABCDEFGH"},   // the first value that is not empty
        {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH", 16, FALSE, "ABCDEFGH"},
        {"first", "ABCDEFGH", "", 16, TRUE, "first"},
        {"", "ABCDEFGH", "", 5, TRUE, "ABCD"},       // size - 1 characters and a terminator
        {"", "ABCDEFGH", "", 1, TRUE, ""},
        {"", "", "", 16, FALSE, ""},
    };
    // Case 2: both values equal the shown "ABCDEFGH", so FALSE and no change. Size 5 keeps "ABCD",
    // and size 1 keeps only the terminator.
    for (auto c : cases) {
        Put(a, ia, c.a);
        Put(b, ib, c.b);
        char buffer[32];
        // Bytes past the shown text stay 'z', so a write at or past size shows up at buffer[size].
        memset(buffer, 'z', sizeof buffer);
        strcpy(buffer, c.shownBefore);
        std::string name = std::string(c.a) + "/" + c.b + " shown " + c.shownBefore + " in " + std::to_string(c.size);
        EXPECT_EQ(GetInputDataFnBL(0, buffer, c.size), c.want) << name;
        EXPECT_STREQ(buffer, c.after) << name;
        EXPECT_EQ(buffer[c.size], 'z') << name << ": written past the buffer";
    }
    Put(a, ia, "first");
    Put(b, ib, "ABCDEFGH");
    char buffer[16] = "";
    // A null buffer gives TRUE here; entries 1 and -1 do not exist.
    EXPECT_TRUE(GetInputDataFnBL(0, nullptr, 16));
    EXPECT_FALSE(GetInputDataFnBL(1, buffer, sizeof buffer));
    EXPECT_FALSE(GetInputDataFnBL(-1, buffer, sizeof buffer));
    // A labeller that is not active is not read.
    a->IsLoaded = 0;
    buffer[0] = '\0';
    // With labeller 0 skipped, labeller 1's "ABCDEFGH" is read.
    EXPECT_TRUE(GetInputDataFnBL(0, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ABCDEFGH");
}

// Setting entries: the stand-in driver bound, the notify window registered.
class InputSetting : public InputItems {
protected:
    void SetUp() override
    {
        // The driver is found from the loaded library, the engine attached and the notify window
        // registered; the record is cleared last so set-up calls are not counted.
        InputItems::SetUp();
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        EngineAttachFnV(GetModuleHandleA(nullptr));
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        fake.ClearCalls();
    }
    void TearDown() override
    {
        // Undone in reverse, then the print data, each record's pre-print buffer, counter marks
        // and disabled flag go back before the base resets the rest.
        UnbindPrinterDriverFnBL(&g_Driver);
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        g_PrintDataB = savedB_;
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            MacRecSt &r = g_MacRecords[n];
            delete[] r.PrePrintBuf;
            r.PrePrintBuf = nullptr;
            r.PrePrintSize = 0;
            memset(r.CounterUsed, 0, sizeof r.CounterUsed);
            r.IsDisabled = 0;
        }
        InputItems::TearDown();
        fake.Reset();
    }
    // The preview notices (events 4 and 24) that reached the notify window.
    std::vector<std::string> PreviewNotices() const
    {
        // A notice is a five-character text whose third and fourth characters are 04 or 24, e.g.
        // "01240".
        std::vector<std::string> texts;
        for (auto &r : notify.reached)
            if (r.msg == WM_SETTEXT && r.text.size() == 5 && (r.text.substr(2, 2) == "04" || r.text.substr(2, 2) == "24"))
                texts.push_back(r.text);
        return texts;
    }
    // A print canvas with a pre-print area of 160 x 10 dots, its last
    // contents all zero (so the first comparison finds it changed).
    void PrePrintArea(MacRecSt *r)
    {
        // Saved before it changes, so TearDown can restore it.
        savedB_ = g_PrintDataB;
        g_PrintDataB.wDensity = 100;   // a dot per format unit
        g_PrintDataB.wPrinterType = PRT_TYPE_LM510_200;
        r->Header.wLabelWidth = 160;
        r->Header.wLabelLength = 100;
        // With density 100, a label 160 wide is 160 dots.
        SetLabelSizeFnV(r, 160, 100);
        GivePrePrintArea(r);
    }
    FakeDriver fake;
    FrontWindow notify;
    BoxWatch watch;
    PrPrintDataSt savedB_ = g_PrintDataB;
};

TEST_F(InputSetting, AMergedEntryIsStoredDrawnAndSentOnEveryHolder)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1);
    int ia = Column(a, 1, "Name", 8), ib = Column(b, 1, "Name", 8);
    PrePrintArea(b);
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    // The two Name columns merge into one entry.
    ASSERT_EQ(InputItemCount, 1);

    // Labeller 0 gets its new label as a bitmap; labeller 1's pre-print
    // area changed, so its label goes through the call-code print.
    EXPECT_TRUE(SetInputDataFnBL(0, "ABCDEFGHIJ", 0, 0));
    // The ten characters are cut to the value length of 8.
    EXPECT_EQ(Value(a, ia), "ABCDEFGH");
    EXPECT_EQ(Value(b, ib), "ABCDEFGH");
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(0,").size(), 1u);
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(1,").size(), 0u);
    EXPECT_EQ(fake.CallsOf("QvPrCallCode(1,").size(), 1u);
    // Events 4 and 24 for each labeller, labeller 0's first.
    EXPECT_EQ(PreviewNotices(), (std::vector<std::string>{"00040", "00240", "01040", "01240"}));

    // The same text again: nothing stored, drawn or sent.
    fake.ClearCalls();
    notify.reached.clear();
    EXPECT_TRUE(SetInputDataFnBL(0, "ABCDEFGH", 0, 0));
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_TRUE(PreviewNotices().empty());

    // Without refresh only the values change.
    EXPECT_TRUE(SetInputDataFnBL(0, "xyz", 1, 0));
    EXPECT_EQ(Value(a, ia), "xyz");
    EXPECT_EQ(Value(b, ib), "xyz");
    EXPECT_TRUE(fake.Calls().empty());

    // n = -1 sends every active labeller what it shows, storing nothing;
    // labeller 1's pre-print area is the same now: a bitmap too.
    EXPECT_TRUE(SetInputDataFnBL(-1, "ignored", 0, 0));
    EXPECT_EQ(Value(a, ia), "xyz");
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(").size(), 2u);
    EXPECT_EQ(fake.CallsOf("QvPrCallCode(").size(), 0u);

    // No such entry; no text.
    fake.ClearCalls();
    EXPECT_FALSE(SetInputDataFnBL(1, "x", 0, 0));
    EXPECT_FALSE(SetInputDataFnBL(-2, "x", 0, 0));
    // A null text returns TRUE but stores and sends nothing.
    EXPECT_TRUE(SetInputDataFnBL(0, nullptr, 0, 0));
    EXPECT_EQ(Value(a, ia), "xyz");
    EXPECT_TRUE(fake.Calls().empty());
    // A labeller that is not active keeps its value.
    b->IsLoaded = 0;
    EXPECT_TRUE(SetInputDataFnBL(0, "only a", 1, 0));
    EXPECT_EQ(Value(a, ia), "only a");
    EXPECT_EQ(Value(b, ib), "xyz");
}

TEST_F(InputSetting, CounterEntriesSaveTheirCounter)
{
    ScratchDir dir("inputctr");
    const char *ini = ZOLGetIniFileName();
    // A labeller format whose counter A is 7.
    FmtBytes f;
    PutU32(f.header, 40, 7);
    f.Item(ITEM_KIND_TEXT, std::string(160, 'x'));
    std::string fmt = dir.file("CTR.FMT");
    ASSERT_TRUE(WriteBytes(fmt, f.Bytes()));
    // A slot database whose second column counts, two rows.
    DbsBytes d;
    d.Add("Code", 4).Add("Count", 6, DBS_FK_COUNTER1);
    d.Row("0001000001").Row("0002000002");
    std::string db = d.Bytes();
    PutU16(db, 96, 2);
    std::string dbs = dir.file("SLOT.DBS");
    ASSERT_TRUE(WriteBytes(dbs, db));

    MacRecSt *a = Labeller(0), *b = Labeller(1, fmt.c_str());
    strcpy(a->Header.szDbsFile[0], dbs.c_str());
    // Marks labeller 1's counter A as used.
    b->CounterUsed[2] = 1;
    Counter(a, 0);
    Counter(a, 4);
    Counter(b, 2);
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    ASSERT_EQ(InputItemCount, 3);
    // Slot 1's selected row is row 1, the second of the two.
    g_Engine.SelectedRowTable[0][0] = 1;

    // Entry 0 is labeller 0's global counter: the value goes to Global[0] and to key Counter1 in
    // the engine's INI.
    EXPECT_TRUE(SetInputDataFnBL(0, "500", 1, 0));
    EXPECT_EQ(g_Counters.Global[0].lValue, 500);
    char text[64];
    GetPrivateProfileStringA(COUNTER_SECTION, "Counter1", "", text, sizeof text, ini);
    EXPECT_EQ(strtol(text, nullptr, 10), 500) << text;

    // Entry 1 is slot 1's counter: the value goes to Slot[0] and into the selected row as "321"
    // and a zero byte.
    EXPECT_TRUE(SetInputDataFnBL(1, "321", 1, 0));
    EXPECT_EQ(g_Counters.Slot[0].lValue, 321);
    std::string bytes;
    ASSERT_TRUE(ReadBytes(dbs, &bytes));
    size_t row1 = 2272 + 2 * 656 + 10;
    EXPECT_EQ(bytes.substr(row1 + 4, 4), std::string("321\0", 4));
    EXPECT_EQ(bytes.substr(2272 + 2 * 656 + 4, 6), "000001") << "the other row stays";

    // Entry 2 is labeller 1's counter A: the value goes to FmtCounterA and to offset 40 of the
    // format file, where the test put 7.
    EXPECT_TRUE(SetInputDataFnBL(2, "500", 1, 0));
    EXPECT_EQ(b->FmtCounterA.lValue, 500);
    ASSERT_TRUE(ReadBytes(fmt, &bytes));
    EXPECT_EQ(GetU32(bytes, 40), 500ul);
    // The whole counter section is deleted; Slot[0] is cleared here because TearDown clears only
    // Global.
    WritePrivateProfileStringA(COUNTER_SECTION, nullptr, nullptr, ini);
    g_Counters.Slot[0] = MacCounterSt{};
}

TEST_F(InputSetting, SpecialModeSetsTheOperatorsLabellerOnly)
{
    MacRecSt *a = Labeller(0), *b = Labeller(1);
    int ia = Column(a, 1, "Name", 8), ib = Column(b, 1, "Name", 8);
    AddInputItemsFnV(0);
    AddInputItemsFnV(1);
    g_Engine.SpecialMode = 1;
    // Labeller 0 disabled, labeller 1 marked: only labeller 1 is set and drawn, between busy
    // states 1 and 0.
    a->IsDisabled = 1;
    b->ActivePrinter = 1;
    QvUsbHookReset();
    EXPECT_TRUE(SetInputDataFnBL(0, "B only", 0, 0));
    EXPECT_EQ(Value(a, ia), "");
    EXPECT_EQ(Value(b, ib), "B only");
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(1,").size(), 1u);
    std::vector<std::string> busy;
    for (auto &c : QvUsbHookCalls())
        if (c.compare(0, 15, "QvBusyStatusFnV") == 0)
            busy.push_back(c);
    EXPECT_EQ(busy, (std::vector<std::string>{"QvBusyStatusFnV(1)", "QvBusyStatusFnV(0)"}));
    // The operator works on a labeller that is not the first that can
    // print: no busy state.
    a->IsDisabled = 0;
    QvUsbHookReset();
    EXPECT_TRUE(SetInputDataFnBL(0, "again", 1, 0));
    EXPECT_EQ(Value(b, ib), "again");
    EXPECT_TRUE(QvUsbHookCalls().empty());
    QvUsbHookReset();
}

TEST_F(InputSetting, SpecialModePublishesTheNumberAQuantityItemSet)
{
    // Labeller 0's quantity item takes its number from the typed column.
    MacRecSt *a = Labeller(0);
    int column = Column(a, 1, "Qty", 4);
    Body quantity(TEXT_ITEM_SIZE);
    quantity.At<uint8_t>(68, 1);
    // The quantity item names its source by item number plus one at offset 69, with 1 at offset
    // 68.
    quantity.At<uint16_t>(69, (uint16_t)(column + 1));
    AddItem(a, ITEM_KIND_QUANTITY, 6, quantity);
    // EndItem covers every item.
    a->EndItem = a->Header.wItemCount;
    a->ActivePrinter = 1;
    AddInputItemsFnV(0);
    ASSERT_EQ(InputItemCount, 1);
    // quantity 0: the counts were not published.
    struct { const char *what; int special, noRefresh; const char *text; uint32_t quantity; int32_t printNum; } steps[] = {
        {"the operator's labeller", 1, 0, "12", 12, 12},
        {"without a refresh", 1, 1, "7", 0, 12},
        {"outside special mode", 0, 0, "5", 0, 5},
        {"another text, the same number", 1, 0, "05", 0, 5},
        {"the operator's labeller again", 1, 0, "9", 9, 9},
    };
    // Only a refresh in special mode that changes the number publishes: the quantity and one
    // "06020" notice. Without a refresh PrintNum keeps 12; "05" repeats 5, so nothing is
    // published.
    for (auto &s : steps) {
        g_Engine.SpecialMode = s.special;
        // Counts start from the same state each step, so each step's quantity is its own.
        RestorePrintCountFnV(PrintCountSt{1, 0, 0, 0});
        notify.reached.clear();
        EXPECT_TRUE(SetInputDataFnBL(0, s.text, s.noRefresh, 0)) << s.what;
        PrintCountSt counts;
        GetPrintCountFnV(&counts);
        EXPECT_EQ(counts.quantity, s.quantity) << s.what;
        EXPECT_EQ(g_Engine.PrintNum, s.printNum) << s.what;
        size_t published = 0;
        for (auto &r : notify.reached)
            published += r.msg == WM_SETTEXT && r.text == "06020";
        EXPECT_EQ(published, s.quantity ? 1u : 0u) << s.what;
    }
    ClearPrintCountFnV();
}

TEST_F(InputSetting, TheFrontEndSetsEntriesAndReadsCallOutTexts)
{
    MacRecSt *a = Labeller(0), *c = Labeller(2);
    int ia = Column(a, 0, "Name", 8);
    Column(c, 1, "Weight", 6);
    int ic = CallOut(c, "Price", {"Code"});
    // Labeller 2's look-up database, told apart from the fixture's.
    memcpy((char *)c->GetCallOutTextFnPCH(ic), "C:\\db\\TWO2.DBS", 14);
    AddInputItemsFnV(0);
    AddInputItemsFnV(2);
    ASSERT_EQ(InputItemCount, 3);
    ASSERT_TRUE(Entry(2).dwFlags & INPUT_KIND_CALLOUT);

    // Only a call-out entry gives its item's text, within the buffer.
    struct { int n, size, want; const char *text; } cases[] = {
        {2, 64, 1, "C:\\db\\TWO2.DBS"}, {2, 6, 1, "C:\\db"}, {2, 1, 1, ""},
        {0, 64, 0, "zz"}, {1, 64, 0, "zz"}, {3, 64, 0, "zz"}, {-1, 64, 0, "zz"},
    };
    // Entry 2 gives its text cut to size - 1 bytes: size 6 gives "C:\db". Entries 0 and 1 are not
    // call-outs and 3 and -1 do not exist; they return 0 and leave the buffer alone.
    for (auto &k : cases) {
        char buffer[80];
        memset(buffer, 'z', sizeof buffer);
        // An untouched buffer reads "zz".
        buffer[2] = '\0';
        EXPECT_EQ(VB_IsCallOutItem(k.n, buffer, k.size), k.want) << k.n << " in " << k.size;
        EXPECT_STREQ(buffer, k.text) << k.n << " in " << k.size;
        EXPECT_EQ(buffer[k.size], 'z') << k.n << ": written past " << k.size;
    }

    // Setting an entry stores, draws and sends; numbers outside the
    // entries change nothing (-1 is no call to redraw everything).
    EXPECT_EQ(VB_SetInputData(0, "typed"), 1);
    EXPECT_EQ(Value(a, ia), "typed");
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(0,").size(), 1u);
    fake.ClearCalls();
    for (int n : {3, -1, 99})
        EXPECT_EQ(VB_SetInputData(n, "x"), 0) << n;
    EXPECT_EQ(Value(a, ia), "typed");
    EXPECT_TRUE(fake.Calls().empty());
}

}  // namespace
