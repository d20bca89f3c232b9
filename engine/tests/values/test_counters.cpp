// Counters: the advance rule, the global counters in the settings file,
// the format counters in the format header, the database-slot counters in
// their selected records, and the snapshot rings that roll them back.
#include "host.h"
#include <stdio.h>
#include <string>
#include "boxwatch.h"
#include "bytes.h"
#include "counters.h"
#include "dbsfile.h"
#include "filebytes.h"
#include "itemfixture.h"
#include "testutil.h"
#include "tqlib.h"

using namespace itemfix;

namespace {

// Each case is one step from `value`, and the result wraps to the other limit rather than by the
// range's width. For example, 998 + 5 = 1003 passes 999 and gives 0, not 3 or 4, and 1 − 1 passes
// the lower limit 1 and gives 9.
TEST(Counters, AdvanceWrapsAtTheLimits)
{
    struct { int32_t value, step, min, max, want; } cases[] = {
        {9, 1, 1, 9, 1},     {1, -1, 1, 9, 9},   {998, 5, 0, 999, 0},  {5, 2, 0, 999, 7},
        {0, 0, 0, 9, 0},     {-5, 1, -10, -1, -4}, {-1, 1, -10, -1, -10},
        // 32 bits wrap without undefined behaviour.
        {INT32_MAX, 1, INT32_MIN, INT32_MAX, INT32_MIN}, {INT32_MIN, -1, INT32_MIN, INT32_MAX, INT32_MAX},
        {INT32_MAX, 1, 0, INT32_MAX, INT32_MAX},
    };
    for (auto c : cases) {
        // The initializer's field order is tag, value, step, lower limit, upper limit. The tag 7
        // is there to show that advancing never touches it.
        MacCounterSt counter = {7, c.value, c.step, c.min, c.max};
        AdvanceCounterFnV(&counter);
        EXPECT_EQ(counter.lValue, c.want) << c.value << " + " << c.step << " in " << c.min << ".." << c.max;
        EXPECT_EQ(counter.lTag, 7);
    }
}

// The four labeller records, made active with the items a test adds, and
// the engine's counter state, put back afterwards.
class LabellerCounters : public ::testing::Test {
protected:
    // Every test here shares g_MacRecords, g_Engine, g_Counters and the counter section of the
    // settings file, so all of them are put back after each test.
    void TearDown() override
    {
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
            // Filling with 0xFF makes every int32 slot −1, which the snapshot checks below read as
            // an empty entry.
            memset(g_MacRecords[n].CounterSnapshots, 0xFF, sizeof g_MacRecords[n].CounterSnapshots);
        }
        g_Engine = EngineStateInitial();
        g_Counters.Global[0] = g_Counters.Global[1] = MacCounterSt{};
        for (auto &slot : g_Counters.Slot)
            slot = MacCounterSt{};
        ClearCounterSnapshotsFnV();
        const char *ini = ZOLGetIniFileName();
        // A null key removes the whole counter section, so each test starts with no Counter1 or
        // Counter2 text.
        WritePrivateProfileStringA(COUNTER_SECTION, nullptr, nullptr, ini);
        for (const std::string &f : files_) {
            // Some tests mark their files read-only, and DeleteFileA fails on such a file unless
            // the attribute is cleared first.
            SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(f.c_str());
        }
    }
    // Sign 'F' and version '3' make a header that the format save accepts; the foreign and
    // version-'4' cases below show that other headers are left alone.
    MacRecSt *Labeller(int n)
    {
        MacRecSt *r = &g_MacRecords[n];
        r->IsOpen = r->IsLoaded = 1;
        r->Header.cSign = 'F';
        r->Header.cVersion = '3';
        return r;
    }
    // The use flag is set only for subtypes inside CounterUsed. The subtype goes to AddItem as the
    // item's last argument, and the returned item number is what CounterItemFnV and Value take.
    int AddCounter(MacRecSt *r, int subtype, uint16_t len = 6)
    {
        if (subtype < COUNTER_SUBTYPES)
            r->CounterUsed[subtype] = 1;
        return AddItem(r, ITEM_KIND_COUNTER, len, Body(), (uint16_t)subtype);
    }
    // Each path is recorded in files_ so that TearDown can delete it.
    std::string File(const std::string &name, const std::string &bytes)
    {
        std::string path = ProgramFolder() + "\\" + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        files_.push_back(path);
        return path;
    }
    std::vector<std::string> files_;
};

// A format of version '3' with counters A and B (steps 1 and 2, lower
// limits 0 and 10, upper limits 9999 and 99999) and one text item.
std::string FormatFile(int32_t a, int32_t b)
{
    FmtBytes f;
    // These are written as eight 4-byte fields from offset 40: A value, B value, A step, B step, A
    // min, B min, A max, B max. So 40 holds A's value and 44 holds B's value, and the save tests
    // check those offsets.
    const long fields[8] = {a, b, 1, 2, 0, 10, 9999, 99999};
    for (int k = 0; k < 8; k++)
        PutU32(f.header, 40 + 4 * k, (unsigned long)fields[k]);
    // The text item gives the file a body past the header, so the 600-byte cut below leaves the
    // header incomplete.
    f.Item(ITEM_KIND_TEXT, std::string(160, 'x'));
    return f.Bytes();
}

TEST_F(LabellerCounters, GlobalCountersFromAndToTheSettingsFile)
{
    const char *ini = ZOLGetIniFileName();
    MacRecSt *r = Labeller(0);
    // g1 keeps the default length of 6, so values show zero-padded to six characters; g2 is 10
    // long so that 2147483647 fits exactly.
    int g1 = AddCounter(r, COUNTER_GLOBAL1), g2 = AddCounter(r, COUNTER_GLOBAL2, 10);
    // The settings text is read as value, step, min, max, in that order. Missing trailing fields
    // keep the last values, and a fifth field is ignored, as in "-3 -1 -9 -1 99".
    struct { const char *text; int32_t value, step, min, max; const char *shown; } cases[] = {
        {"5 2 1 10", 5, 2, 1, 10, "000005"},
        {"7", 7, 2, 1, 10, "000007"},               // the fields not given keep their values
        {"abc", 7, 2, 1, 10, "000007"},             // a text that does not scan changes nothing
        {"-3 -1 -9 -1 99", -3, -1, -9, -1, "-00003"},
        {"", -3, -1, -9, -1, "-00003"},
    };
    for (auto c : cases) {
        WritePrivateProfileStringA(COUNTER_SECTION, "Counter1", c.text, ini);
        // A second argument of 1 reads Counter1 into Global[0] and shows it in the item. A
        // negative value keeps its sign in front of the padding, so it appears as "-00003".
        r->CounterItemFnV(g1, 1);
        const MacCounterSt &k = g_Counters.Global[0];
        EXPECT_EQ(k.lValue, c.value) << c.text;
        EXPECT_EQ(k.lStep, c.step) << c.text;
        EXPECT_EQ(k.lMin, c.min) << c.text;
        EXPECT_EQ(k.lMax, c.max) << c.text;
        EXPECT_EQ(Value(r, g1), c.shown) << c.text;
    }
    // These are the extreme values, to check that saving prints the full range, including
    // −2147483648.
    g_Counters.Global[1] = {0, 2147483647, -2, -2147483647 - 1, 2147483647};
    SaveGlobalCountersFnV();
    char text[64];
    GetPrivateProfileStringA(COUNTER_SECTION, "Counter1", "", text, sizeof text, ini);
    // Counter1 still holds the values of the last case, written back as four fields.
    EXPECT_STREQ(text, "-3 -1 -9 -1");
    GetPrivateProfileStringA(COUNTER_SECTION, "Counter2", "", text, sizeof text, ini);
    EXPECT_STREQ(text, "2147483647 -2 -2147483648 2147483647");
    // A counter item follows only a full refresh while CondFlags has 0x4000.
    g_Engine.CondFlags = COND_COUNTER_REFRESH;
    Put(r, g2, "1");
    // With the refresh flag set, a call with 0 leaves the item as it was.
    r->CounterItemFnV(g2, 0);
    EXPECT_EQ(Value(r, g2), "1");
    r->CounterItemFnV(g2, 1);
    EXPECT_EQ(Value(r, g2), "2147483647");
}

// Subtype COUNTER_DBSLOT1 + 1 shows Slot[1], but only once SlotRows[1] names a row; until then the
// item is emptied even though the counter holds 42.
TEST_F(LabellerCounters, SlotCounterItemIsEmptyWithoutASelectedRow)
{
    MacRecSt *r = Labeller(0);
    int c = AddCounter(r, COUNTER_DBSLOT1 + 1);
    g_Counters.Slot[1].lValue = 42;
    Put(r, c, "OLD");
    r->CounterItemFnV(c, 1);
    EXPECT_EQ(Value(r, c), "");
    r->SlotRows[1] = 3;
    r->CounterItemFnV(c, 1);
    EXPECT_EQ(Value(r, c), "000042");
}

TEST_F(LabellerCounters, HeaderCountersAreWrittenIntoTheFormatFile)
{
    MacRecSt *r = Labeller(0);
    std::string path = File("counters_fmt.bin", FormatFile(100, 200));
    r->SetFormatPathFnBL(path.c_str());
    std::string header;
    ASSERT_TRUE(ReadBytes(path, &header));
    // The header is copied from the file into r->Header, because CopyHeaderCountersFnV reads the
    // counters from the record's header and not from the path.
    memcpy(&r->Header, header.data(), sizeof r->Header);
    r->CopyHeaderCountersFnV();
    EXPECT_EQ(r->FmtCounterA.lValue, 100);
    EXPECT_EQ(r->FmtCounterB.lStep, 2);
    EXPECT_EQ(r->FmtCounterB.lMax, 99999);
    r->FmtCounterA.lValue = 101;
    r->FmtCounterB.lValue = -7;
    r->FmtCounterA.lStep = 50;  // steps and limits stay as the file has them
    // Nothing is written while the format uses neither counter.
    r->SaveHeaderCountersFnV();
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_EQ(after, header);
    // Marking only B as used is enough: both values are then written, including A's 101.
    r->CounterUsed[COUNTER_FMT_B] = 1;
    r->SaveHeaderCountersFnV();
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_EQ((int32_t)GetU32(after, 40), 101);
    EXPECT_EQ((int32_t)GetU32(after, 44), -7);
    // Only the 8 bytes at 40 and 44 may differ, so A's changed step of 50 must not reach the file.
    std::string expected = header;
    PutU32(expected, 40, 101);
    PutU32(expected, 44, (unsigned long)-7);
    EXPECT_EQ(after, expected);
}

TEST_F(LabellerCounters, HeaderCountersLeaveMissingReadOnlyAndForeignFilesAlone)
{
    // BoxWatch collects any message boxes; the empty check at the end shows that these skipped
    // saves stay silent.
    BoxWatch watch;
    MacRecSt *r = Labeller(0);
    r->CounterUsed[COUNTER_FMT_A] = 1;
    r->FmtCounterA.lValue = 55;
    // Missing: nothing is created.
    std::string missing = ProgramFolder() + "\\counters_missing.fmt";
    // The file is deleted first so that the test proves the save does not create it.
    DeleteFileA(missing.c_str());
    r->SetFormatPathFnBL(missing.c_str());
    r->SaveHeaderCountersFnV();
    EXPECT_FALSE(FileExists(missing));
    // Read-only: the counters stay in memory, the file as it was.
    std::string readOnly = File("counters_ro.fmt", FormatFile(1, 2));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    r->SetFormatPathFnBL(readOnly.c_str());
    r->SaveHeaderCountersFnV();
    std::string bytes;
    ASSERT_TRUE(ReadBytes(readOnly, &bytes));
    EXPECT_EQ(bytes, FormatFile(1, 2));
    EXPECT_EQ(r->FmtCounterA.lValue, 55);
    // Another file, or a header cut short, is not written to.
    std::string foreign = FormatFile(1, 2);
    // A first byte other than 'F' makes the header one that the save must not touch.
    foreign[0] = 'D';
    struct { const char *name; std::string bytes; } cases[] = {
        {"counters_foreign.fmt", foreign},
        {"counters_v4.fmt", std::string("F4") + FormatFile(1, 2).substr(2)},
        {"counters_short.fmt", FormatFile(1, 2).substr(0, 600)},
    };
    for (const auto &c : cases) {
        std::string path = File(c.name, c.bytes);
        r->SetFormatPathFnBL(path.c_str());
        r->SaveHeaderCountersFnV();
        ASSERT_TRUE(ReadBytes(path, &bytes));
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    EXPECT_TRUE(watch.seen.empty());
}

// A database of three records of 12 bytes: a code column of 8 bytes and the
// counter column (its number at header offset 96) of `counterLen` bytes at
// `counterOffset`.
std::string CounterDatabase(int32_t counterLen, int32_t counterOffset = 8, int records = 3)
{
    // Both columns add up to a 12-byte record of "CODE000k" followed by "....", so untouched bytes
    // show as dots.
    DbsBytes d;
    d.Add("CODE", 8).Add("COUNT", 4);
    for (int k = 0; k < records; k++)
        d.Row("CODE000" + std::to_string(k) + "....");
    std::string bytes = d.Bytes();
    // The counter column is field 2. Column 0 means no counter column, and 3 lies past the two
    // fields, as the bad-file cases below use.
    PutU16(bytes, 96, 2);
    // The second field descriptor's length and offset are overwritten so that callers can make the
    // column disagree with the record.
    PutU32(bytes, DBS_HEADER_SIZE + DBS_FIELD_SIZE + 4, (unsigned long)counterLen);
    PutU32(bytes, DBS_HEADER_SIZE + DBS_FIELD_SIZE + 8, (unsigned long)counterOffset);
    return bytes;
}

TEST_F(LabellerCounters, RowCountersAreWrittenIntoTheSelectedRecord)
{
    // The first record starts after the header and the two field descriptors.
    const size_t records = DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE;
    // The value is written as decimal text cut to the 4-byte column. A shorter text gets one
    // terminating zero and leaves the remaining bytes as they were, so 12 becomes "12\0.".
    struct { int32_t value; int32_t row; std::string want; } cases[] = {
        {12345, 1, "1234"},        // the column's four bytes, no terminator
        {12, 1, std::string("12\0.", 4)},
        {-5, 2, std::string("-5\0.", 4)},
        {7, 0, std::string("7\0..", 4)},
    };
    for (const auto &c : cases) {
        std::string path = File("counters_rows.dbs", CounterDatabase(4));
        MacRecSt *r = Labeller(1);  // the first active labeller that names the slot
        strcpy(r->Header.szDbsFile[0], path.c_str());
        // SelectedRowTable[0][slot] is the zero-based row in slot 0; row 0 writes into the first
        // record.
        g_Engine.SelectedRowTable[0][0] = c.row;
        g_Counters.Slot[0].lValue = c.value;
        SaveRowCountersFnV();
        std::string bytes;
        ASSERT_TRUE(ReadBytes(path, &bytes));
        std::string expected = CounterDatabase(4);
        // For example, row 1 starts at records + 12, and its column lies 8 bytes further in.
        expected.replace(records + c.row * 12 + 8, 4, c.want);
        EXPECT_EQ(bytes, expected) << c.value << " in row " << c.row;
    }
}

// In special mode the row comes from SelectedRowTable[group][slot]. Here the group is that of
// labeller 2, so row 1 is written and the rows held for groups 0 and 1 are not used.
TEST_F(LabellerCounters, RowCountersFollowTheGroupOfSpecialMode)
{
    std::string path = File("counters_group.dbs", CounterDatabase(4));
    Labeller(0);
    MacRecSt *second = Labeller(2);
    // Labeller 0 names no database in slot 2, so the file comes from labeller 2.
    strcpy(second->Header.szDbsFile[2], path.c_str());
    g_Engine.SelectedRowTable[0][2] = 0;
    g_Engine.SelectedRowTable[1][2] = 2;
    g_Counters.Slot[2].lValue = 9;
    g_Engine.SpecialMode = 1;
    g_MacRecords[0].IsDisabled = 1;  // the first labeller that can print is the third
    g_Engine.SelectedRowTable[2][2] = 1;
    SaveRowCountersFnV();
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    EXPECT_EQ(bytes.substr(DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE + 12 + 8, 2), std::string("9\0", 2));
    // Row 0, the one SelectedRowTable[0][2] names, keeps its dots.
    EXPECT_EQ(bytes.substr(DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE + 8, 4), "....");
}

TEST_F(LabellerCounters, RowCountersLeaveBadRowsColumnsAndFilesAlone)
{
    BoxWatch watch;
    std::string wrongSize = CounterDatabase(4);
    // A size field that disagrees with the real length must stop the write.
    PutU32(wrongSize, offsetof(DbsHeaderSt, lFileSize), 5000);
    std::string noColumn = CounterDatabase(4);
    PutU16(noColumn, offsetof(DbsHeaderSt, wCounterCol), 0);
    std::string columnPastFields = CounterDatabase(4);
    PutU16(columnPastFields, offsetof(DbsHeaderSt, wCounterCol), 3);
    struct { const char *name; std::string bytes; int32_t row; } cases[] = {
        {"row past the records", CounterDatabase(4), 3},
        {"negative row", CounterDatabase(4), -1},
        {"column outside the record", CounterDatabase(8, 8), 0},
        {"negative column length", CounterDatabase(-4), 0},
        {"size field not the file's", wrongSize, 0},
        {"no counter column", noColumn, 0},
        {"counter column past the fields", columnPastFields, 0},
        {"file cut short", CounterDatabase(4).substr(0, DBS_HEADER_SIZE + 100), 0},
    };
    for (const auto &c : cases) {
        std::string path = File("counters_bad.dbs", c.bytes);
        MacRecSt *r = Labeller(0);
        strcpy(r->Header.szDbsFile[0], path.c_str());
        g_Engine.SelectedRowTable[0][0] = c.row;
        g_Counters.Slot[0].lValue = 77;
        SaveRowCountersFnV();
        std::string bytes;
        ASSERT_TRUE(ReadBytes(path, &bytes));
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    // A missing or read-only file: skipped, nothing created.
    std::string missing = ProgramFolder() + "\\counters_none.dbs";
    DeleteFileA(missing.c_str());
    // Labeller 0 is still active from the loop, so only the file name changes.
    strcpy(g_MacRecords[0].Header.szDbsFile[0], missing.c_str());
    SaveRowCountersFnV();
    EXPECT_FALSE(FileExists(missing));
    std::string readOnly = File("counters_ro.dbs", CounterDatabase(4));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    strcpy(g_MacRecords[0].Header.szDbsFile[0], readOnly.c_str());
    SaveRowCountersFnV();
    std::string bytes;
    ASSERT_TRUE(ReadBytes(readOnly, &bytes));
    EXPECT_EQ(bytes, CounterDatabase(4));
    EXPECT_TRUE(watch.seen.empty());
}

TEST_F(LabellerCounters, RollBackToTheFirstOfThreeUnprintedLabels)
{
    const char *ini = ZOLGetIniFileName();
    std::string fmt = File("counters_roll.fmt", FormatFile(0, 0));
    // A 6-byte column at offset 6 covers "01...." of each record, so row 1 shows where the
    // terminator of "30" falls.
    std::string dbs = File("counters_roll.dbs", CounterDatabase(6, 6));
    MacRecSt *r = Labeller(0);
    r->SetFormatPathFnBL(fmt.c_str());
    strcpy(r->Header.szDbsFile[0], dbs.c_str());
    g_Engine.SelectedRowTable[0][0] = 1;
    int a = AddCounter(r, COUNTER_FMT_A), g = AddCounter(r, COUNTER_GLOBAL1), d = AddCounter(r, COUNTER_DBSLOT1);
    int b = AddCounter(r, COUNTER_FMT_B);
    MacRecSt *other = Labeller(3);
    int a3 = AddCounter(other, COUNTER_FMT_A);
    // The rings are cleared after the items are added, so the three pushes are the only entries.
    ClearCounterSnapshotsFnV();
    // Three labels sent: each push records the values printed on it.
    for (int label = 0; label < 3; label++) {
        Put(r, a, std::to_string(10 + label));
        Put(r, g, std::to_string(20 + label));
        Put(r, d, std::to_string(30 + label));
        Put(r, b, std::to_string(40 + label));
        Put(other, a3, std::to_string(50 + label));
        PushCounterSnapshotFnV();
    }
    // Ring is indexed [age][field]. Field 0 is global counter 1, field 1 is global counter 2 and
    // fields 2 to 4 are slots 0 to 2; age 0 is the newest push.
    EXPECT_EQ(g_Counters.Ring[0][0], 22);
    EXPECT_EQ(g_Counters.Ring[2][2], 30);
    EXPECT_EQ(g_Counters.Ring[0][1], -1);  // no item of global counter 2
    // CounterSnapshots is indexed the other way, [counter][age]: counter 1 is format B, and age 1
    // is the second label, 41.
    EXPECT_EQ(r->CounterSnapshots[1][1], 41);
    EXPECT_EQ(other->CounterSnapshots[0][0], 52);
    // None printed: back to the values of the first of the three.
    g_Counters.Global[0] = {0, 99, 1, 0, 100};
    // Index 2 is the third-newest snapshot, the first label. Restoring to it drops entries 0 to 2
    // and writes the values back to items, counters and files.
    RestoreCounterSnapshotFnV(2);
    EXPECT_EQ(Value(r, a), "000010");
    EXPECT_EQ(Value(r, g), "000020");
    EXPECT_EQ(Value(r, d), "000030");
    EXPECT_EQ(Value(r, b), "000040");
    EXPECT_EQ(Value(other, a3), "000050");
    EXPECT_EQ(r->FmtCounterA.lValue, 10);
    EXPECT_EQ(r->FmtCounterB.lValue, 40);
    EXPECT_EQ(g_Counters.Global[0].lValue, 20);
    EXPECT_EQ(g_Counters.Slot[0].lValue, 30);
    // The three newest snapshots are gone.
    for (int k = 0; k < MAC_SNAPSHOTS; k++) {
        EXPECT_EQ(r->CounterSnapshots[0][k], -1) << k;
        EXPECT_EQ(g_Counters.Ring[k][0], -1) << k;
    }
    // And the counters are in their lasting stores.
    char text[64];
    GetPrivateProfileStringA(COUNTER_SECTION, "Counter1", "", text, sizeof text, ini);
    EXPECT_STREQ(text, "20 1 0 100");
    std::string bytes;
    ASSERT_TRUE(ReadBytes(fmt, &bytes));
    EXPECT_EQ(GetU32(bytes, 40), 10u);
    EXPECT_EQ(GetU32(bytes, 44), 40u);
    ASSERT_TRUE(ReadBytes(dbs, &bytes));
    EXPECT_EQ(bytes.substr(DBS_HEADER_SIZE + 2 * DBS_FIELD_SIZE + 12 + 6, 3), std::string("30\0", 3));
    // A roll-back with nothing recorded changes nothing.
    Put(r, a, "77");
    // With the rings empty, no index changes anything, whether it is zero, negative or past the
    // end.
    RestoreCounterSnapshotFnV(0);
    RestoreCounterSnapshotFnV(-1);
    RestoreCounterSnapshotFnV(40);
    EXPECT_EQ(Value(r, a), "77");
}

TEST_F(LabellerCounters, RingsKeepSixteenAndDropFromTheNewest)
{
    ClearCounterSnapshotsFnV();
    for (int32_t v = 1; v <= 20; v++) {
        int32_t entry[COUNTER_RING_FIELDS] = {v, v, v, v, v};
        // An index of 0 with an entry pushes it as the newest, shifting older ones back and
        // keeping 16. After 20 pushes, Ring[15] holds 20 − 15 = 5.
        CounterRingFnV(entry, 0);
    }
    EXPECT_EQ(g_Counters.Ring[0][0], 20);
    EXPECT_EQ(g_Counters.Ring[15][4], 5);
    // Passing a null entry with 4 drops ages 0 to 4, the five newest (20 to 16), so 15 moves to
    // the front and 5 to age 10.
    CounterRingFnV(nullptr, 4);
    EXPECT_EQ(g_Counters.Ring[0][0], 15);
    EXPECT_EQ(g_Counters.Ring[10][0], 5);
    EXPECT_EQ(g_Counters.Ring[11][0], -1);
    EXPECT_EQ(g_Counters.Ring[15][0], -1);
    CounterRingFnV(nullptr, -1);
    EXPECT_EQ(g_Counters.Ring[0][0], 15);
    // An index of 16 or more clears all the entries.
    CounterRingFnV(nullptr, 30);
    EXPECT_EQ(g_Counters.Ring[0][0], -1);
}

TEST_F(LabellerCounters, ResetBySubtypeForgetsGlobalAndSlotCountersOnly)
{
    MacRecSt *r = Labeller(1);
    int items[7];
    // There are seven subtypes, 0 to 6: two globals, three slots and the two format counters.
    for (int s = 0; s < 7; s++)
        items[s] = AddCounter(r, s);
    int32_t entry[COUNTER_RING_FIELDS] = {1, 2, 3, 4, 5};
    CounterRingFnV(entry, 0);
    CounterRingFnV(entry, 0);
    g_Counters.Global[1] = {1, 2, 3, 4, 5};
    g_Counters.Slot[2] = {1, 2, 3, 4, 5};
    r->FmtCounterA = {1, 2, 3, 4, 5};
    // Resetting a global or slot counter zeroes it and sets its ring column to −1 in every entry.
    // Format counter A, and global counter 1 with a first argument of 7, are left as they were.
    ResetCounterBySubtypeFnV(1, items[COUNTER_GLOBAL2]);
    ResetCounterBySubtypeFnV(1, items[COUNTER_DBSLOT1 + 2]);
    ResetCounterBySubtypeFnV(1, items[COUNTER_FMT_A]);
    ResetCounterBySubtypeFnV(7, items[COUNTER_GLOBAL1]);
    EXPECT_EQ(g_Counters.Ring[1][1], -1);
    EXPECT_EQ(g_Counters.Ring[0][4], -1);
    EXPECT_EQ(g_Counters.Ring[1][0], 1);
    EXPECT_EQ(g_Counters.Ring[0][2], 3);
    EXPECT_EQ(g_Counters.Global[1].lMax, 0);
    EXPECT_EQ(g_Counters.Slot[2].lTag, 0);
    EXPECT_EQ(r->FmtCounterA.lValue, 2);
}

TEST_F(LabellerCounters, FirstDbSlotNameIsTheFirstActiveLabellersThatHasOne)
{
    char name[MAX_PATH] = "x";
    // No labeller is active yet, so no slot has a name.
    EXPECT_FALSE(GetFirstDbSlotNameFnBL(0, name));
    MacRecSt *a = Labeller(0);
    MacRecSt *b = Labeller(2);
    strcpy(b->Header.szDbsFile[1], "B.DBS");
    strcpy(a->Header.szDbsFile[2], "A3.DBS");
    // Record 1 was never made active through Labeller, so its name must be skipped.
    strcpy(g_MacRecords[1].Header.szDbsFile[1], "INACTIVE.DBS");
    // Labeller 0 has no slot-1 name, so the search goes on to labeller 2.
    EXPECT_TRUE(GetFirstDbSlotNameFnBL(1, name));
    EXPECT_STREQ(name, "B.DBS");
    EXPECT_TRUE(GetFirstDbSlotNameFnBL(2, name));
    EXPECT_STREQ(name, "A3.DBS");
    EXPECT_FALSE(GetFirstDbSlotNameFnBL(0, name));
    EXPECT_FALSE(GetFirstDbSlotNameFnBL(3, name));
    // This clears the name written into the never-active record 1.
    g_MacRecords[1].Header.szDbsFile[1][0] = 0;
}

// The format file and database the outside check reads back with struct.
TEST_F(LabellerCounters, WritesCounterFilesForTheOutsideCheck)
{
    // These files are not registered through File, so TearDown leaves them for the outside reader.
    MacRecSt *r = Labeller(0);
    std::string fmt = ProgramFolder() + "\\counters_out.fmt";
    std::string dbs = ProgramFolder() + "\\counters_out.dbs";
    ASSERT_TRUE(WriteBytes(fmt, FormatFile(1, 2)));
    ASSERT_TRUE(WriteBytes(dbs, CounterDatabase(4)));
    r->SetFormatPathFnBL(fmt.c_str());
    memcpy(&r->Header, FormatFile(1, 2).data(), FMT_HEADER_SIZE);
    r->CopyHeaderCountersFnV();
    r->CounterUsed[COUNTER_FMT_A] = 1;
    AdvanceCounterFnV(&r->FmtCounterA);      // 1 + 1
    r->FmtCounterB.lValue = -123456;
    r->SaveHeaderCountersFnV();
    strcpy(r->Header.szDbsFile[0], dbs.c_str());
    g_Engine.SelectedRowTable[0][0] = 2;
    g_Counters.Slot[0].lValue = 987;
    SaveRowCountersFnV();
    FILE *out = fopen((ProgramFolder() + "\\counters_out.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Each line gives a file name, then the values expected in it: for the format, A value, B
    // value, steps, mins, maxes; for the database, the row and its counter value.
    fprintf(out, "fmt counters_out.fmt 2 -123456 1 2 0 10 9999 99999\ndbs counters_out.dbs 2 987\n");
    fclose(out);
}

}  // namespace
