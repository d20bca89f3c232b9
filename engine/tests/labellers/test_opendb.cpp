// The engine's open database: the counter-input tests over the format
// header and slot databases, and the product code of the selected row.
#include "host.h"
#include <string.h>
#include <string>
#include "boxwatch.h"
#include "bytes.h"
#include "counters.h"
#include "filebytes.h"
#include "itemfixture.h"
#include "opendb.h"
#include "testutil.h"

using namespace itemfix;

namespace {

// Each test works on the global labeller records and the engine's single open database. Neither is
// owned by the fixture, so TearDown must put both back by hand.
class OpenDb : public ::testing::Test {
protected:
    // Closes the engine database, marks every labeller record reset and closed, and restores the
    // initial engine state, so globals changed by one test cannot reach the next.
    void TearDown() override
    {
        CloseEngineDbFnV();
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
        }
        g_Engine = EngineStateInitial();
    }
    // Returns a pointer into g_MacRecords, so changes made through it stay on the global record
    // until TearDown.
    MacRecSt *Labeller(int n)
    {
        MacRecSt *r = &g_MacRecords[n];
        r->IsOpen = r->IsLoaded = 1;
        r->Header.cSign = 'F';
        r->Header.cVersion = '3';
        return r;
    }
    // A failed write is only a non-fatal expectation failure, and the path is returned anyway; a
    // later open of it then fails on its own.
    std::string File(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_.file(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    ScratchDir dir_{"opendb"};
};

// A database of two fields, "Code" (8 bytes) and "Count" (6 bytes) with
// flags countFlags, three rows; productCol and counterCol name columns from 1.
std::string Database(unsigned productCol, unsigned counterCol, unsigned countFlags = 0)
{
    // Each row is 14 characters: the 8-byte product code, for example "B0000002", followed by the
    // 6-byte count "000005".
    DbsBytes d;
    d.Add("Code", 8, DBS_FK_PRODUCT_CODE).Add("Count", 6, DBS_FK_COUNTER1, countFlags);
    d.Row("A0000001000005").Row("B0000002000005").Row("C0000003000005");
    std::string b = d.Bytes();
    // The column words are written after Bytes() builds the header. Column 0 leaves the role
    // unassigned, and 3 points past the two fields; the product-code cases below rely on both.
    PutU16(b, 94, productCol);
    PutU16(b, 96, counterCol);
    return b;
}

TEST_F(OpenDb, CounterItemsOfferedForInput)
{
    // Records message boxes shown during the test; OneDatabaseAtATime counts them.
    BoxWatch watch;
    std::string open = File("opendb_open.dbs", Database(1, 2));
    std::string locked = File("opendb_locked.dbs", Database(1, 2, DBS_FF_NO_COUNTER_INPUT));
    std::string noColumn = File("opendb_nocol.dbs", Database(1, 0));
    std::string outside = File("opendb_outside.dbs", Database(1, 3));
    std::string missing = dir_.file("opendb_missing.dbs");
    // Subtypes 0 and 1 are decided by nothing, 2 and 3 by their own input-flag bit, 4 to 6 by the
    // database in their slot, and 7 is refused. The empty name and the missing file fail the same
    // way as a locked or out-of-range counter column.
    struct { unsigned kind, subtype, inputFlags; std::string dbs; BOOL want; } cases[] = {
        {ITEM_KIND_TEXT, 0, 0, "", FALSE},
        {ITEM_KIND_COUNTER, 0, 0x30, "", TRUE},          // the global counters always
        {ITEM_KIND_COUNTER, 1, 0x30, "", TRUE},
        {ITEM_KIND_COUNTER, 2, 0, "", TRUE},             // format counter A unless bit 0x10
        {ITEM_KIND_COUNTER, 2, 0x10, "", FALSE},
        {ITEM_KIND_COUNTER, 2, 0x20, "", TRUE},
        {ITEM_KIND_COUNTER, 3, 0x10, "", TRUE},          // format counter B unless bit 0x20
        {ITEM_KIND_COUNTER, 3, 0x20, "", FALSE},
        {ITEM_KIND_COUNTER, 4, 0, open, TRUE},           // slot counters by their database
        {ITEM_KIND_COUNTER, 5, 0, open, TRUE},
        {ITEM_KIND_COUNTER, 6, 0, open, TRUE},
        {ITEM_KIND_COUNTER, 4, 0, locked, FALSE},
        {ITEM_KIND_COUNTER, 5, 0, noColumn, FALSE},
        {ITEM_KIND_COUNTER, 6, 0, outside, FALSE},
        {ITEM_KIND_COUNTER, 4, 0, "", FALSE},
        {ITEM_KIND_COUNTER, 4, 0, missing, FALSE},
        {ITEM_KIND_COUNTER, 7, 0, open, FALSE},
    };
    for (auto c : cases) {
        Record r = NewRecord();
        r->Header.bInputFlags = (uint8_t)c.inputFlags;
        // Subtypes 4, 5 and 6 use slots 0, 1 and 2, so the outside case with subtype 6 names its
        // database in slot 2. Any other subtype writes its name into slot 0, where it has no
        // effect.
        int slot = c.subtype >= 4 && c.subtype <= 6 ? (int)c.subtype - 4 : 0;
        strcpy(r->Header.szDbsFile[slot], c.dbs.c_str());
        int i = AddItem(r.get(), c.kind, 6, Body(), (uint16_t)c.subtype);
        EXPECT_EQ(CheckDbColumnFnBL(r.get(), i), c.want)
            << "kind " << c.kind << " subtype " << c.subtype << " flags " << c.inputFlags << " " << c.dbs;
        // An index one past the only item added must be refused.
        EXPECT_FALSE(CheckDbColumnFnBL(r.get(), i + 1)) << "an item past the table";
    }
    EXPECT_FALSE(CheckDbColumnFnBL(nullptr, 0));
    EXPECT_TRUE(IsSlotCounterLockedFnBL(&g_MacRecords[0], 3));
    // Checking slot counters reads the databases without leaving the engine's open database set.
    EXPECT_FALSE(IsEngineDbOpenFnBL()) << "the slot test opens a file of its own";
}

TEST_F(OpenDb, ProductCodeOfTheSelectedRow)
{
    BoxWatch watch;
    std::string db = File("opendb_code.dbs", Database(1, 2));
    std::string noCode = File("opendb_nocode.dbs", Database(0, 2));
    std::string badCode = File("opendb_badcode.dbs", Database(3, 2));
    // Fields: case name, database file, SpecialMode, labeller number, selected row, buffer size,
    // expected return, and expected code prefix.
    struct { const char *name; std::string dbs; int special, n, row, size; int want; const char *code; } cases[] = {
        {"row 1", db, 0, 0, 1, 16, 8, "B0000002"},
        {"labeller ignored outside special mode", db, 0, 3, 2, 16, 8, "C0000003"},
        {"exactly as long, unterminated", db, 0, 0, 0, 8, 8, "A0000001"},
        {"column longer than the buffer", db, 0, 0, 0, 7, 0, ""},
        {"no row selected", db, 0, 0, -1, 16, 0, ""},
        {"row at the record count", db, 0, 0, 3, 16, 0, ""},
        {"row far beyond", db, 0, 0, 0x7FFFFFFF, 16, 0, ""},
        {"no product-code column", noCode, 0, 0, 0, 16, 0, ""},
        {"product-code column outside the fields", badCode, 0, 0, 0, 16, 0, ""},
        {"no database named", "", 0, 0, 0, 16, 0, ""},
        {"special mode: the labeller's row set", db, 1, 2, 2, 16, 8, "C0000003"},
        {"special mode: labeller outside 0 to 3", db, 1, 4, 2, 16, 0, ""},
        {"special mode: negative labeller", db, 1, -1, 2, 16, 0, ""},
    };
    for (auto c : cases) {
        MacRecSt *r = Labeller(1);
        strcpy(r->Header.szDbsFile[0], c.dbs.c_str());
        g_Engine = EngineStateInitial();
        g_Engine.SpecialMode = c.special;
        // Outside special mode the row always comes from set 0. In special mode it comes from the
        // labeller's own set when the labeller is 0 to 3. For example, special 1 with labeller 2
        // puts row 2 in SelectedRowTable[2], which yields "C0000003".
        int set = c.special && c.n >= 0 && c.n < ENGINE_LABELLERS ? c.n : 0;
        g_Engine.SelectedRowTable[set][0] = c.row;
        // The browse database open before is closed by the read.
        ASSERT_TRUE(OpenEngineDbFnBL(db.c_str(), 0));
        char buffer[24];
        // The 'z' fill shows which bytes the call wrote and which it left untouched.
        memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(GetProductCodeFnI(c.n, buffer, c.size), c.want) << c.name;
        // The code is followed by zeros up to size: with size 16 and "B0000002", bytes 8 to 15 are
        // 0. With size 8 and an 8-byte code, no terminator is written; with size 7 nothing is
        // written and the call returns 0.
        EXPECT_EQ(std::string(buffer, strlen(c.code)), c.code) << c.name;
        for (int k = (int)strlen(c.code); k < c.size; k++)
            EXPECT_EQ(buffer[k], 0) << c.name << " at " << k;
        EXPECT_EQ(buffer[c.size], 'z') << c.name << ": past the buffer";
        // Only these cases are required to close the database; in the other cases it is closed
        // explicitly below.
        if (c.row >= 0 && c.n >= 0 && c.n < ENGINE_LABELLERS) {
            EXPECT_FALSE(IsEngineDbOpenFnBL()) << c.name;
        }
        CloseEngineDbFnV();
    }
    // No buffer or no room: nothing read, nothing written.
    char one = 'z';
    EXPECT_EQ(GetProductCodeFnI(0, &one, 0), 0);
    EXPECT_EQ(one, 'z');
    EXPECT_EQ(GetProductCodeFnI(0, nullptr, 16), 0);
}

TEST_F(OpenDb, OneDatabaseAtATime)
{
    BoxWatch watch;
    std::string first = File("opendb_first.dbs", Database(1, 2));
    DbsBytes wide;
    // One field more than OPEN_DB_FIELDS_MAX, each 2 bytes wide, so the single row is 2 *
    // (OPEN_DB_FIELDS_MAX + 1) characters long.
    for (int f = 0; f < OPEN_DB_FIELDS_MAX + 1; f++)
        wide.Add("F" + std::to_string(f), 2);
    wide.Row(std::string(2 * (OPEN_DB_FIELDS_MAX + 1), '1'));
    std::string tooWide = File("opendb_wide.dbs", wide.Bytes());
    DbsBytes full;
    for (int f = 0; f < OPEN_DB_FIELDS_MAX; f++)
        full.Add("F" + std::to_string(f), 2);
    // Only the last field holds "XY", so reading it proves that every field offset of the widest
    // allowed table is right.
    full.Row(std::string(2 * OPEN_DB_FIELDS_MAX - 2, '1') + "XY");
    std::string widest = File("opendb_widest.dbs", full.Bytes());

    ASSERT_TRUE(OpenEngineDbFnBL(first.c_str(), 0));
    char cell[8] = {};
    EXPECT_EQ(ReadEngineDbCellFnI(2, 0, cell, sizeof cell), 8);
    EXPECT_EQ(std::string(cell, 8), "C0000003");
    // Case {0, 1, 4, 4} reads a 6-byte field into 4 bytes and returns 4; unlike the product code,
    // the cell is cut rather than refused. Row 3 equals the record count and, like a negative row,
    // field 2 or field -1, returns -1.
    struct { int32_t row; int field; uint32_t max; int32_t want; } reads[] = {
        {0, 1, 4, 4}, {3, 0, 8, -1}, {-1, 0, 8, -1}, {0, 2, 8, -1}, {0, -1, 8, -1},
    };
    for (auto c : reads)
        EXPECT_EQ(ReadEngineDbCellFnI(c.row, c.field, cell, c.max), c.want) << c.row << "," << c.field;

    // A table of more fields than the engine holds is refused with a
    // message, and the database before it is closed.
    size_t boxes = watch.seen.size();
    EXPECT_FALSE(OpenEngineDbFnBL(tooWide.c_str(), 0));
    EXPECT_FALSE(IsEngineDbOpenFnBL());
    EXPECT_EQ(watch.seen.size(), boxes + 1);
    EXPECT_EQ(ReadEngineDbCellFnI(0, 0, cell, sizeof cell), -1);

    ASSERT_TRUE(OpenEngineDbFnBL(widest.c_str(), 0));
    EXPECT_EQ(g_OpenDb.Header.wFieldCount, OPEN_DB_FIELDS_MAX);
    EXPECT_EQ(ReadEngineDbCellFnI(0, OPEN_DB_FIELDS_MAX - 1, cell, sizeof cell), 2);
    EXPECT_EQ(std::string(cell, 2), "XY");
    // Closing an already closed database is accepted and still leaves it closed.
    CloseEngineDbFnV();
    CloseEngineDbFnV();
    EXPECT_FALSE(IsEngineDbOpenFnBL());
}

}  // namespace
