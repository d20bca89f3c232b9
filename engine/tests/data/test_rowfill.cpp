// A database row copied into a labeller's items: plain, looked-up and
// record-number columns, the role columns and the next slot's database.
#include "counters.h"
#include "dbops.h"
#include "engine.h"
#include "engineres.h"
#include "fmtfixture.h"
#include "rowfill.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Row 0 feeds row 1: the next slot's database name set by row 0 is what row 1's blank name must
// leave, so the cases run in order.
TEST(RowFill, ColumnsRolesAndTheNextSlot)
{
    ScratchDir dir("rowfill");
    DbsBytes colors;
    colors.Add("CODE", 4).Add("COLOR", 10).Role(94, 1);
    colors.Values({"R", "赤"}).Values({"B", "Blue"});
    ASSERT_TRUE(WriteBytes(dir.file("colors.dbs"), colors.Bytes()));
    DbsBytes db;
    db.Add("CODE", 8).Add("NAME", 20).Add("LK", 4, DBS_FK_DATA, DBS_FF_LOOKUP).LinkTo(dir.file("colors.dbs"), "COLOR");
    db.Add("CNT", 6).Add("STEP", 4).Add("QTY", 4).Add("PQ", 4).Add("NEXT", 20);
    // The role columns are CNT, STEP, QTY, PQ and NEXT; the cases show QTY landing in
    // g_Engine.DbQuantity and PQ in DbPrintQty, a zero or negative count reading as 1.
    db.Role(96, 4).Role(98, 5).Role(110, 6).Role(108, 7).Role(106, 8);
    // The counter's lMin and lMax come from these defaults, not from the row.
    db.counterDefault[1] = 1;
    db.counterDefault[2] = 9999;
    db.Values({"A1", "a long product name", "R", "0042", "2", "0", "-5", "next.dbs"});
    db.Values({"A2", "short", "Z", "7", "", "12", "3", " "});
    ASSERT_TRUE(WriteBytes(dir.file("main.dbs"), db.Bytes()));
    DbsOpenSt open;
    ASSERT_TRUE(OpenDbsFnBL(dir.file("main.dbs").c_str(), FALSE, &open));
    OpenDbViewSt view{open.file, &open.header, open.fields.data()};

    RecordPtr r = NewTestRecord();
    std::string body(TEXT_ITEM_SIZE, '\0');
    // Items of slot 1 (nibble 1): name, record numbers of 4 and 8
    // characters, the looked-up column; one item of slot 2.
    struct { unsigned column, length, flags; } items[] = {
        {1, 8, 1}, {0xFF, 4, 1}, {0xFF, 8, 1}, {2, 10, 1 | 0x10}, {2, 10, 1}, {0, 8, 2},
    };
    std::vector<std::string> buffers;
    for (auto &it : items) {
        // wBodySize carries the column: 0xFF asks for the record number; flag 0x10 marks the
        // looked-up copy of column 2.
        int i = PutItem(r.get(), ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, it.length, body, ITEM_FLAG_PRINT | it.flags);
        r->Items[i].wBodySize = (uint16_t)it.column;
        // Each buffer holds the value, its terminator and four 0x7f guard bytes, checked after
        // each fill for writes past the value.
        buffers.push_back(std::string(it.length + 1 + 4, '\x7f'));
    }
    // Pointers are taken only once every buffer is pushed, so no later growth of the vector moves
    // them.
    for (size_t i = 0; i < buffers.size(); i++) {
        r->ValuePtr[i] = &buffers[i][0];
        memset(r->ValuePtr[i], 0, r->Items[i].wValueLength + 1u);
    }
    // The fill writes the engine's quantity and slot 0's counter; both are restored at the end.
    int32_t savedQuantity = g_Engine.DbQuantity;
    MacCounterSt savedCounter = g_Counters.Slot[0];

    struct {
        int32_t row;
        std::vector<std::string> values;
        int32_t printQty, quantity;
        MacCounterSt counter;
        std::string next;
        std::vector<int> shown;
    } cases[] = {
        {0, {"a long p", "0000", "000001", "赤", "R"}, 1, 1, {6, 42, 2, 1, 9999}, "next.dbs", {}},
        // A failed look-up keeps the text; a blank next name changes nothing;
        // an empty step column reads as 0.
        {1, {"short", "0000", "000002", "Z", "Z"}, 3, 12, {6, 7, 0, 1, 9999}, "next.dbs", {IDS_QVE_NO_DB_ROW}},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        // Only the first five items are checked; the slot 2 item is not.
        FillItemsFromRowFnV(r.get(), view, 0, c.row);
        for (size_t i = 0; i < c.values.size(); i++) {
            EXPECT_EQ(std::string(r->GetItemValueFnP((int)i)), c.values[i]) << c.row << " item " << i;
            EXPECT_EQ(buffers[i].substr(r->Items[i].wValueLength + 1u), "\x7f\x7f\x7f\x7f") << c.row << " item " << i;
        }
        EXPECT_EQ(r->DbPrintQty, c.printQty) << c.row;
        EXPECT_EQ(g_Engine.DbQuantity, c.quantity) << c.row;
        const MacCounterSt &k = g_Counters.Slot[0];
        EXPECT_EQ(std::vector<int32_t>({k.lTag, k.lValue, k.lStep, k.lMin, k.lMax}),
                  std::vector<int32_t>({c.counter.lTag, c.counter.lValue, c.counter.lStep, c.counter.lMin,
                                        c.counter.lMax}))
            << c.row;
        EXPECT_EQ(std::string(r->Header.szDbsFile[1]), c.next) << c.row;
        // The box is shown once for "Z", which colors.dbs lacks.
        EXPECT_EQ(MessageIds(watch, {IDS_QVE_NO_DB_ROW}), c.shown) << c.row;
    }
    // With the print quantity taken from an item the row's is not read.
    r->QtyFromItem = 1;
    // 77 is a marker: it stays only if the row's print quantity is skipped.
    r->DbPrintQty = 77;
    FillItemsFromRowFnV(r.get(), view, 0, 0);
    EXPECT_EQ(r->DbPrintQty, 77);
    g_Engine.DbQuantity = savedQuantity;
    g_Counters.Slot[0] = savedCounter;
}

}  // namespace
