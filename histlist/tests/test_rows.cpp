// The shown rows: conditions, subtotal groups and their sums, the sorts.
#include "boxwatch.h"
#include "childtest.h"
#include "histhelpers.h"
#include "histlist.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

// Line and product group the rows (roles 1 and 2); weight and quantity
// are summed; note has no role; key is the last field.
HistBytes Groups()
{
    HistBytes h;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Product", 6, 1, 0, 2, 2});
    h.Add({"Weight", 8, 1, DBS_FF_NUMERIC, 3, 6});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC, 4, 6});
    h.Add({"Note", 4, 1, 0, 5});
    h.Add({"Key", 4, 1, 0, 6});
    // Qty is written right-aligned in its six bytes ("     1"). A group of one keeps those record
    // bytes unchanged, while a summed group gets a new unpadded number such as "3".
    h.Row({"L1", "A", "1.5", "     1", "n1", "k1"});
    h.Row({"L1", "A", "2", "     2", "n1", "k2"});
    h.Row({"L1", "B", "1", "     1", "n2", "k3"});
    h.Row({"L2", "B", "1", "     4", "n2", "k4"});
    return h;
}

// Gives the text of every field of shown row r, in field order, through HistFieldValue on that
// row's record bytes.
std::vector<std::string> Row(const HistRows &rows, long r)
{
    std::vector<std::string> v;
    for (auto &f : rows.table.fields) v.push_back(HistFieldValue(f, rows.table.Record(r)));
    return v;
}

TEST(Conditions, BoundsOnNumbersDatesAndText)
{
    HistBytes h;
    h.Add({"N", 4, 1, DBS_FF_NUMERIC, 1, 1});
    h.Add({"D", 10, 1, DBS_FF_DATE, 2, 2});
    h.Add({"T", 4, 1, 0, 3, 3});
    // The dates use slashes, unpadded dashes, no separators and dots, so the date cases show that
    // each way of writing a day compares as the same day.
    h.Row({"5", "2024/01/05", "abc"});
    h.Row({"10", "2024-1-10", "abd"});
    h.Row({"15", "20240115", "b"});
    h.Row({"20", "2024.01.20", "ba"});
    h.Row({"25", "2024/1/25", "c"});
    ScratchDir dir("hl");
    HistTable work = Working(dir, h);
    struct Case {
        int row;
        const char *lower, *upper;
        std::vector<std::string> keys; // values of N that pass
    } cases[] = {
        {0, "20", "10", {"10", "15", "20"}},  // bounds in either order, inclusive
        {0, "10", "20", {"10", "15", "20"}},
        {0, "20", "", {"20", "25"}},
        {0, "", "9", {"5"}},
        {0, "", "", {"5", "10", "15", "20", "25"}},
        // differently written dates mean the same day
        {1, "2024/1/10", "2024-01-20", {"10", "15", "20"}},
        {1, "20240120", "", {"20", "25"}},
        {2, "abd", "b", {"10", "15"}},         // byte order: "abd" <= v <= "b"
        {2, "b", "", {"15", "20", "25"}},
    };
    for (auto &c : cases) {
        // Each case starts from a fresh view, so bounds from an earlier case cannot carry over
        // into the next.
        HistView view;
        HistAssignConditionFields(&view, work.fields);
        view.cond[c.row].lower = c.lower;
        view.cond[c.row].upper = c.upper;
        HistRows rows;
        HistBuildRows(view, work, &rows);
        EXPECT_EQ(Column(rows.table, 0), c.keys) << "row " << c.row << " [" << c.lower << ", " << c.upper << "]";
        // Without subtotal mode no total rows are added, and every passing record is marked 0.
        EXPECT_EQ(rows.marks, std::vector<BYTE>(c.keys.size(), 0));
    }
}

TEST(Conditions, BoundListsAndTheNoBoundLine)
{
    HistBytes h;
    h.Add({"N", 4, 1, DBS_FF_NUMERIC, 1, 1});
    h.Add({"D", 10, 1, DBS_FF_DATE, 2, 2});
    h.Add({"Name", 30, 1, 0, 3, 3});
    h.Row({"10", "2024-1-5", "beta"});
    h.Row({"9", "2024/01/05", "alpha"});
    h.Row({"10", "2023/12/31", "a very long product name here"});
    ScratchDir dir("hl");
    HistTable work = Working(dir, h);
    // Bound lists are ordered by field kind. Numbers sort by value, so "9" comes before "10".
    // Dates are rewritten as yyyy/mm/dd and equal days merge, so "2024-1-5" and "2024/01/05" give
    // one entry. Text sorts in byte order.
    EXPECT_EQ(HistBoundValues(work, 0), (std::vector<std::string>{"9", "10"}));
    EXPECT_EQ(HistBoundValues(work, 1), (std::vector<std::string>{"2023/12/31", "2024/01/05"}));
    EXPECT_EQ(HistBoundValues(work, 2),
              (std::vector<std::string>{"a very long product name here", "alpha", "beta"}));
    std::string dashes8;
    for (int i = 0; i < 8; i++) dashes8 += "- ";
    // Even with values only one or two bytes long, the no-bound line has eight "- " pairs.
    EXPECT_EQ(HistNoBoundText({"1", "22"}), dashes8);
    std::string dashes19;
    for (int i = 0; i < 19; i++) dashes19 += "- ";
    EXPECT_EQ(HistNoBoundText(HistBoundValues(work, 2)), dashes19); // 29 x 2/3

    HistView view;
    HistAssignConditionFields(&view, work.fields);
    // Condition rows follow the fields in order. With three fields, row 3 has no field and holds
    // -1.
    EXPECT_EQ(view.cond[0].field, 0);
    EXPECT_EQ(view.cond[2].name, "Name");
    EXPECT_EQ(view.cond[3].field, -1);
}

TEST(Subtotals, LevelsCloseInnerGroupsFirstWithTheirSums)
{
    ScratchDir dir("hl");
    HistTable work = Working(dir, Groups());
    HistView view;
    HistAssignConditionFields(&view, work.fields);
    view.subtotalMode = true;
    view.cond[0].subtotal = view.cond[1].subtotal = true;
    HistRows rows;
    HistBuildRows(view, work, &rows);
    typedef std::vector<std::string> V;
    // Marks: 0 is a record, 2 closes a product group, 1 closes a line group and 6 is the total.
    // Weights 1.5 + 2 give "3.500000" and Qty 1 + 2 gives "3". A field that is not summed keeps
    // its value only where every row of the group shares it, so Note stays "n1" while Key is
    // blanked. The line-level row blanks Product because it holds both A and B.
    std::vector<std::pair<BYTE, V>> want = {
        {0, {"L1", "A", "1.5", "     1", "n1", "k1"}},
        {0, {"L1", "A", "2", "     2", "n1", "k2"}},
        {2, {"L1", "A", "3.500000", "3", "n1", ""}},
        {0, {"L1", "B", "1", "     1", "n2", "k3"}},
        {2, {"L1", "B", "1", "     1", "n2", "k3"}},
        {1, {"L1", "", "4.500000", "4", "", ""}},
        {0, {"L2", "B", "1", "     4", "n2", "k4"}},
        {2, {"L2", "B", "1", "     4", "n2", "k4"}},
        {1, {"L2", "B", "1", "     4", "n2", "k4"}},
        {6, {"", "", "5.500000", "8", "", ""}},
    };
    ASSERT_EQ(rows.table.Count(), (long)want.size());
    for (size_t r = 0; r < want.size(); r++) {
        EXPECT_EQ(rows.marks[r], want[r].first) << r;
        EXPECT_EQ(Row(rows, (long)r), want[r].second) << r;
    }
    // The header count includes the subtotal and total rows, not just the records.
    EXPECT_EQ(rows.table.header.lRecordCount, (long)want.size());

    // Without the details only the subtotal and total rows stay.
    view.details = false;
    HistBuildRows(view, work, &rows);
    // L2 holds only product B, but it still closes both levels (2 then 1).
    EXPECT_EQ(rows.marks, (std::vector<BYTE>{2, 2, 1, 2, 1, 6}));
    // Only row 2 checked: groups by product alone.
    view.cond[0].subtotal = false;
    HistBuildRows(view, work, &rows);
    // Grouping by product alone sums A to 1 + 2 = 3, B to 1 + 4 = 5, and the total to 8.
    EXPECT_EQ(rows.marks, (std::vector<BYTE>{2, 2, 6}));
    EXPECT_EQ(Column(rows.table, 3), (std::vector<std::string>{"3", "5", "8"}));
    // Nothing passes: no subtotal and no total.
    view.cond[0].lower = "L9";
    // No Line value reaches the lower bound "L9", so no rows are built at all.
    HistBuildRows(view, work, &rows);
    EXPECT_TRUE(rows.marks.empty());
}

// Whole sums of any size are written as whole numbers.
TEST(Subtotals, LargeWholeSums)
{
    HistBytes h;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Qty", 12, DBS_FK_QUANTITY, DBS_FF_NUMERIC, 2, 6});
    h.Row({"L1", "2147483647"});
    h.Row({"L1", "1"});
    h.Row({"L2", "4000000000"});
    h.Row({"L2", "-9000000000"});
    ScratchDir dir("hl");
    HistTable work = Working(dir, h);
    HistView view;
    HistAssignConditionFields(&view, work.fields);
    view.subtotalMode = true;
    view.details = false;
    view.cond[0].subtotal = true;
    HistRows rows;
    HistBuildRows(view, work, &rows);
    EXPECT_EQ(rows.marks, (std::vector<BYTE>{1, 1, 6}));
    // The sums pass the 32-bit range. 2147483647 + 1 = 2147483648, 4000000000 − 9000000000 =
    // −5000000000, and the total is 2147483648 − 5000000000 = −2852516352.
    EXPECT_EQ(Column(rows.table, 1), (std::vector<std::string>{"2147483648", "-5000000000", "-2852516352"}));
}

TEST(Subtotals, RebuildFromFilesSortsTheWorkingCopyByTheGroups)
{
    ScratchDir dir("hl");
    HistBytes h = Groups();
    // Putting L2 first on disk means the L1-first result can only come from the sort that
    // HistApplyConditions makes by the group fields.
    std::swap(h.rows[0], h.rows[3]); // L2 first on disk
    HistTable work = Working(dir, h);
    ASSERT_TRUE(HistWriteTable(dir.file("_temp.hdt").c_str(), work));
    HistView view;
    HistAssignConditionFields(&view, work.fields);
    view.subtotalMode = true;
    view.details = false;
    view.cond[0].subtotal = true;
    HistRows rows;
    ASSERT_EQ(HistApplyConditions(&view, dir.file("_temp.hdt").c_str(), dir.file("_temp.gsh").c_str(), &rows), 0);
    EXPECT_EQ(rows.marks, (std::vector<BYTE>{1, 1, 6}));
    EXPECT_EQ(Column(rows.table, 0), (std::vector<std::string>{"L1", "L2", ""}));
    // The L1 group sums 1 + 2 + 1 = 4, L2 is a group of one and keeps its padded record, and the
    // total is 8.
    EXPECT_EQ(Column(rows.table, 3), (std::vector<std::string>{"4", "     4", "8"})); // a group of one keeps its record
    // The sort keys became the group fields.
    EXPECT_EQ(view.keys[0], 0);
    // A key of −1 ends the list of sort keys, so only the Line field sorts.
    EXPECT_EQ(view.keys[1], -1);
    // The shown-rows file holds the rows with a matching header.
    HistTable shown;
    ASSERT_TRUE(HistReadTable(dir.file("_temp.gsh").c_str(), &shown));
    EXPECT_EQ(shown.records, rows.table.records);

    // Outside subtotal mode the shown rows follow the sort keys.
    view = HistView();
    // The view is reset so that subtotal mode and the conditions are off. Then field 5 (Key) sorts
    // descending.
    view.keys[0] = 5;
    view.flags[0] = SORT_KEY_DESCENDING;
    ASSERT_EQ(HistApplyConditions(&view, dir.file("_temp.hdt").c_str(), dir.file("_temp.gsh").c_str(), &rows), 0);
    EXPECT_EQ(Column(rows.table, 5), (std::vector<std::string>{"k4", "k3", "k2", "k1"}));
    // An empty path for the working copy makes HistApplyConditions return −1.
    EXPECT_EQ(HistApplyConditions(&view, "", dir.file("_temp.gsh").c_str(), &rows), -1);
}

TEST(Sorting, HeaderSortsToggleAndKeepBadDatesLast)
{
    HistBytes h;
    h.Add({"Day", 10, 1, DBS_FF_DATE, 1});
    h.Add({"N", 4, 1, DBS_FF_NUMERIC, 2});
    h.Row({"2024/03/01", "10"});
    h.Row({"garbage", "9"});
    h.Row({"2024-1-2", "100"});
    h.Row({"20240201", "-1"});
    ScratchDir dir("hl");
    HistTable work = Working(dir, h);
    HistRows rows;
    HistBuildRows(HistView(), work, &rows);

    int lastField = -1;
    BYTE lastFlags = 0;
    long current = 0; // "2024/03/01"
    struct {
        int field;
        std::vector<std::string> days;
        long current;
    } steps[] = {
        {0, {"2024-1-2", "20240201", "2024/03/01", "garbage"}, 2},
        {0, {"2024/03/01", "20240201", "2024-1-2", "garbage"}, 0},
        {1, {"20240201", "garbage", "2024/03/01", "2024-1-2"}, 2}, // numbers, ascending again
        {1, {"2024-1-2", "2024/03/01", "garbage", "20240201"}, 1},
    };
    for (auto &s : steps) {
        // Pressing the same field again reverses its direction, while a new field starts
        // ascending. The current row index follows the record "2024/03/01" to wherever the sort
        // puts it.
        BYTE flags = HistNextSortFlags(lastField, lastFlags, s.field, work.fields[(size_t)s.field]);
        ASSERT_TRUE(HistSortByColumn(&rows, s.field, flags, &current));
        lastField = s.field;
        lastFlags = flags;
        EXPECT_EQ(Column(rows.table, 0), s.days) << s.field << " flags " << (int)flags;
        EXPECT_EQ(current, s.current) << s.field;
    }
}

// A column of 33,294,433 one-byte records: its text keys (129 bytes each)
// come to more than 4 GB, which a 32-bit size wraps to a few kilobytes.
// The sort is refused with the list's message; the rows stay as they were.
// Run in a child of the test below.
TEST(Sorting, DISABLED_KeysTheProcessCannotHoldInChild)
{
    // A fault in the child is handed to EndChildOnFault, which ends the child instead of leaving
    // it hanging.
    SetUnhandledExceptionFilter(EndChildOnFault);
    // 33294433 × 129 = 4294981857 bytes of keys, which is 14561 bytes more than 2^32. A 32-bit
    // size therefore wraps to about 14 KB.
    const long count = 33294433;
    HistRows rows;
    // Only a one-byte record size and one one-byte field are set; the rest of the header is zero.
    memset(&rows.table.header, 0, sizeof rows.table.header);
    rows.table.header.lRecordSize = 1;
    DbsFieldSt f = {};
    f.lLength = 1;
    rows.table.fields.push_back(f);
    rows.table.records.assign((size_t)count, 'b');
    // An ascending sort that went ahead would move the single 'c' away from index 0, so finding it
    // still there shows the rows were left alone.
    rows.table.records[0] = 'c';
    rows.marks.assign((size_t)count, ROW_MARK_RECORD);
    BoxWatch watch;
    long current = 0;
    EXPECT_FALSE(HistSortByColumn(&rows, 0, 0, &current));
    ASSERT_EQ(watch.Seen().size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.Seen()[0].text, Text(MSG_HL_NO_MEMORY));
    // The current row index is also unchanged after the refused sort.
    EXPECT_EQ(current, 0);
    EXPECT_EQ(rows.table.records[0], 'c');
    EXPECT_EQ(rows.table.records.size(), (size_t)count);
}

TEST(Sorting, KeysTheProcessCannotHoldRefuseTheSort)
{
    // Runs the disabled test by name in a child process, so its multi-gigabyte allocation and any
    // fault stay outside this process. This test passes when that child's test passes.
    EXPECT_TRUE(ChildTestPasses("Sorting.DISABLED_KeysTheProcessCannotHoldInChild"));
}

} // namespace
