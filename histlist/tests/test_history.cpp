// Reading histories, the working copy, the column layout and the grid's
// measures.
#include "boxwatch.h"
#include "failalloc.h"
#include "gdiwatch.h"
#include "histfixture.h"
#include "histlist.h"
#include "list.h"
#include "testutil.h"
#include <gtest/gtest.h>

namespace {

// A history as the engine writes it: sequence, time stamp, product, a
// summed weight of 8 bytes, quantity, key.
HistBytes EngineHistory()
{
    HistBytes h;
    h.Add({"Seq", 6, DBS_FK_SEQUENCE, DBS_FF_NUMERIC, 1});
    h.Add({"Printed", 19, DBS_FK_TIME_STAMP, DBS_FF_DATETIME, 2});
    h.Add({"Product", 10, 1, 0, 3, 1});
    h.Add({"Weight", 8, 1, DBS_FF_NUMERIC, 4, 6});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC, 5, 6});
    h.Add({"Key", 8, 1, 0, 6});
    h.Row({"     1", "01-02-2024 10:00:00", "APPLE", "1.5", "     3", "K1"});
    h.Row({"     2", "02-02-2024 11:00:00", "PEAR", "2", "     4", "K2"});
    return h;
}

HistTable Read(const ScratchDir &dir, const HistBytes &h, const char *name = "h.hdt")
{
    EXPECT_TRUE(WriteBytes(dir.file(name), h.Bytes()));
    HistTable t;
    EXPECT_TRUE(HistReadTable(dir.file(name).c_str(), &t)) << name;
    return t;
}

TEST(HistoryFiles, OutsideDataIsRefusedWithAMessage)
{
    std::vector<std::pair<const char *, std::string>> cases;
    {
        HistBytes h = EngineHistory();
        h.declaredCount = 5;
        cases.push_back({"records counted past the end", h.Bytes()});
    }
    {
        // The record keeps its size; only the last field entry claims more.
        std::string b = EngineHistory().Bytes();
        PutU32(b, 2272 + 5 * 656 + 4, 500);
        cases.push_back({"field outside the record", b});
    }
    {
        HistBytes h = EngineHistory();
        h.fieldCountOverride = 0;
        cases.push_back({"no field", h.Bytes()});
    }
    {
        HistBytes h;
        for (int i = 0; i < 251; i++) h.Add({"F" + std::to_string(i), 1});
        h.Row({});
        cases.push_back({"251 fields", h.Bytes()});
    }
    ScratchDir dir("hl");
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file("bad.hdt"), c.second));
        BoxWatch watch;
        HistTable t;
        EXPECT_FALSE(HistReadTable(dir.file("bad.hdt").c_str(), &t)) << c.first;
        EXPECT_EQ(watch.Seen().size(), 1u) << c.first << "\n" << Describe(watch);
        EXPECT_TRUE(t.fields.empty() && t.records.empty()) << c.first;
    }
}

TEST(HistoryFiles, WorkingCopyWidensSummedFieldsOnly)
{
    ScratchDir dir("hl");
    HistTable in = Read(dir, EngineHistory());
    HistTable out;
    HistWidenSummed(in, &out);
    // Weight (8) becomes 20; Qty is summed and 6 wide: 20 too.
    struct { int field; long length, offset; } want[] = {
        {0, 6, 0}, {1, 19, 6}, {2, 10, 25}, {3, 20, 35}, {4, 20, 55}, {5, 8, 75},
    };
    for (auto w : want) {
        EXPECT_EQ(out.fields[(size_t)w.field].lLength, w.length) << w.field;
        EXPECT_EQ(out.fields[(size_t)w.field].lOffset, w.offset) << w.field;
    }
    EXPECT_EQ(out.header.lRecordSize, 83);
    EXPECT_EQ(out.header.lRecordCount, 2);
    EXPECT_EQ(out.header.lFileSize, 2272 + 6 * 656 + 2 * 83);
    for (long r = 0; r < 2; r++)
        for (size_t f = 0; f < 6; f++)
            EXPECT_EQ(HistFieldValue(out.fields[f], out.Record(r)), HistFieldValue(in.fields[f], in.Record(r)))
                << r << "/" << f;
    // The widened bytes are NUL.
    EXPECT_EQ(std::string(out.Record(0) + 35, 20), std::string("1.5") + std::string(17, '\0'));

    // Written and read back, it is a sound record file of its own.
    ASSERT_TRUE(HistWriteTable(dir.file("w.hdt").c_str(), out));
    HistTable back;
    ASSERT_TRUE(HistReadTable(dir.file("w.hdt").c_str(), &back));
    EXPECT_EQ(back.records, out.records);
}

// A history read, a working copy written or sorted while memory runs out (a
// large history in a 32-bit host): the list's calls are guarded, so the
// host goes on, and the file must be closed again on the way out, or the
// host would hold the history (no rename, no delete) and the list's working
// files could not be removed. Every allocation of each call fails in turn.
TEST(HistoryFiles, FilesAreClosedWhenMemoryRunsOut)
{
    ScratchDir dir("hl");
    HistTable in = Read(dir, EngineHistory());
    const std::string path = dir.file("mem.hdt");
    struct {
        const char *name;
        bool (*call)(const std::string &path, const HistTable &table);
    } cases[] = {
        {"read", [](const std::string &p, const HistTable &) {
             HistTable t;
             return HistReadTable(p.c_str(), &t);
         }},
        {"write", [](const std::string &p, const HistTable &t) { return HistWriteTable(p.c_str(), t); }},
        {"sort", [](const std::string &p, const HistTable &) {
             const INT32 keys[HIST_SORT_KEYS] = {2, -1, -1, -1, -1};
             const BYTE flags[HIST_SORT_KEYS] = {};
             HistSortFile(p.c_str(), keys, flags);
             return true;
         }},
    };
    for (auto &c : cases) {
        for (int n = 1;; n++) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n));
            ASSERT_TRUE(HistWriteTable(path.c_str(), in));
            bool done = false;
            FailAllocationNumber(n);
            try {
                done = c.call(path, in);
            } catch (const std::bad_alloc &) {
            }
            const bool failed = AllocationFailed();
            EXPECT_TRUE(DeleteFileA(path.c_str())) << "the file is still open";
            if (!failed) {
                EXPECT_TRUE(done);
                break;
            }
            ASSERT_LT(n, 20);
        }
    }
}

TEST(HistoryFiles, TemporaryNamesAreFreshAndLeaveNothingBehind)
{
    std::string a = HistMakeTempFile("_temp.hdt");
    std::string b = HistMakeTempFile("_temp.hdt");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(a.size() - 9), "_temp.hdt");
    EXPECT_TRUE(FileExists(a));
    // The name the temp-name function made for it is not left lying about.
    std::string stem = a.substr(0, a.size() - 9);
    EXPECT_FALSE(FileExists(stem + ".tmp")) << stem;
    DeleteFileA(a.c_str());
    DeleteFileA(b.c_str());
}

TEST(Layout, SequencesDuplicatesHiddenAndFixedColumns)
{
    HistBytes h;
    h.Add({"A", 4, 1, 0, 3});
    h.Add({"B", 4, 1, 0, 1});
    h.Add({"C", 4, 1, 0, 3});                     // same as A: after it
    h.Add({"D", 4, 1, 0, 0xFF});                  // hidden
    h.Add({"E", 4, 1, 0x0800, 2});                // fixed
    h.Add({"Q", 4, DBS_FK_QUANTITY, 0x0800, 9});  // fixed, the quantity
    h.Add({"F", 4, 1, 0, 4});                     // raised past C's 4
    h.Row({});
    ScratchDir dir("hl");
    HistTable t = Read(dir, h);
    HistLayout l = HistBuildLayout(t.fields);
    EXPECT_EQ(l.fixed, (std::vector<int>{4, 5}));
    EXPECT_EQ(l.scroll, (std::vector<int>{1, 0, 2, 6}));
    EXPECT_EQ(l.quantityField, 5);
    EXPECT_EQ(l.Columns(), (std::vector<int>{4, 5, 1, 0, 2, 6}));
}

TEST(Layout, ServerPcHistoriesShowEveryFieldInOrderKeyedOnTheLast)
{
    // As the server converts printer histories: copied columns numbered
    // from 0 in 16 bits, then quantity and time stamp, no roles.
    HistBytes h;
    h.pcSequence = true;
    h.Add({"作業日  ", 8});
    h.Add({"品名", 12});
    h.Add({"数量", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC | DBS_FF_CONVERTED});
    h.Add({"", 19, DBS_FK_TIME_STAMP, DBS_FF_CONVERTED});
    h.Row({"20240101", "りんご", "     5", "01-01-2024 08:00:00"});
    ScratchDir dir("hl");
    HistTable t = Read(dir, h);
    HistLayout l = HistBuildLayout(t.fields);
    EXPECT_TRUE(l.fixed.empty());
    EXPECT_EQ(l.scroll, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(l.quantityField, 2);
    EXPECT_EQ(HistKeyField(t), 3);
    // The engine's histories name how many fields follow the key.
    HistBytes e = EngineHistory();
    e.tail = 2;
    EXPECT_EQ(HistKeyField(Read(dir, e, "e.hdt")), 3);
}

TEST(Grid, ColumnWidthsLinesAndCellPieces)
{
    HistBytes h;
    h.Add({"Short", 3});
    h.Add({"Name", 12});
    h.Add({"Note", 200});
    h.Add({"Weight", 8, 1, DBS_FF_NUMERIC, 4, 6});
    h.Row({});
    ScratchDir dir("hl");
    HistTable in = Read(dir, h), t;
    HistWidenSummed(in, &t);
    HistLayout l = HistBuildLayout(t.fields);
    HistGridMetrics m = HistMeasureGrid(l, t.fields, 8, 16);
    EXPECT_EQ(m.numberWidth, 56);
    EXPECT_EQ(m.headerHeight, 28);
    // The name decides the first, the length the second, 80 caps the third,
    // the summed field shows 20 characters.
    EXPECT_EQ(m.widths, (std::vector<int>{7 * 8, 14 * 8, 82 * 8, 22 * 8}));
    EXPECT_EQ(m.linesPerRow, 3);
    EXPECT_EQ(m.rowHeight, 3 * 26);

    struct {
        std::string text;
        std::vector<size_t> sizes;
    } cases[] = {
        {std::string(80, 'a'), {80}},
        {std::string(81, 'a'), {80, 1}},
        // a double-byte character whose lead byte is the 80th byte
        {std::string(79, 'a') + "漢" + "b", {81, 1}},
        {std::string(78, 'a') + "漢" + "b", {80, 1}},
        {"", {}},
    };
    for (auto &c : cases) {
        auto lines = HistCellLines(c.text);
        std::vector<size_t> sizes;
        for (auto &s : lines) sizes.push_back(s.size());
        EXPECT_EQ(sizes, c.sizes) << c.text.size();
    }
}

// A paint of the grid that fails part-way (a buffer that cannot be had) is
// told and left to the system's handling; the device context and the
// brushes and pen it took are given back all the same. Every allocation of
// a paint fails in turn, and the process's GDI objects stay as many as
// before.
TEST(Grid, APaintThatFailsGivesBackWhatItTook)
{
    ScratchDir dir("hl");
    g_list = ListSt();
    g_list.self = GetModuleHandleA(NULL);
    HistWidenSummed(Read(dir, EngineHistory()), &g_list.work);
    HistBuildRows(HistView(), g_list.work, &g_list.rows);
    g_list.layout = HistBuildLayout(g_list.work.fields);
    ASSERT_TRUE(ListRegisterClass());
    HWND grid = CreateWindowA(LIST_GRID_CLASS, "", WS_POPUP, 0, 0, 600, 300, NULL, NULL, g_list.self, NULL);
    ASSERT_TRUE(grid != NULL);
    BoxWatch watch;
    auto paint = [&](int failing) {
        InvalidateRect(grid, NULL, FALSE);
        FailAllocationNumber(failing);
        SendMessageA(grid, WM_PAINT, 0, 0);
        return AllocationFailed();
    };
    // The first failure's message box brings the system's own objects.
    ASSERT_TRUE(paint(1));
    ASSERT_TRUE(GdiCountMoves());
    const DWORD before = GdiObjectCount();
    int n = 1;
    for (; paint(n); n++) {
        EXPECT_EQ(GdiObjectCount(), before) << "allocation " << n;
        ASSERT_LT(n, 500);
    }
    EXPECT_GT(n, 1);
    EXPECT_EQ(GdiObjectCount(), before);
    // Each failure told once, as a shortage of memory.
    char told[256] = "";
    LoadStringFnI(MSG_HL_NO_MEMORY, told, sizeof told);
    EXPECT_EQ(watch.Seen().size(), (size_t)n);
    for (const SeenBox &box : watch.Seen()) EXPECT_EQ(box.text, told);
    DestroyWindow(grid);
    UnregisterClassA(LIST_GRID_CLASS, g_list.self);
    g_list = ListSt();
}

TEST(Grid, RowLabelsSelectionAndScrollSteps)
{
    std::vector<BYTE> marks = {0, 0, 2, 1, 0, 2, 1, 6};
    auto labels = HistRowLabels(marks);
    ASSERT_EQ(labels.size(), marks.size());
    EXPECT_EQ(labels[0], "00001");
    EXPECT_EQ(labels[1], "00002");
    EXPECT_EQ(labels[4], "00003");
    char sub[64] = "", total[64] = "";
    LoadStringFnI(IDS_HL_SUBTOTAL, sub, sizeof sub);
    LoadStringFnI(IDS_HL_TOTAL, total, sizeof total);
    ASSERT_TRUE(sub[0] && total[0]);
    EXPECT_EQ(labels[2], std::string(sub) + "2");
    EXPECT_EQ(labels[3], std::string(sub) + "1");
    EXPECT_EQ(labels[7], std::string(total));

    // Presses on rows: select, extend with Shift from the anchor, clear by
    // pressing the only selected row.
    struct { long row; bool shift; long anchor, current; } presses[] = {
        {3, false, 3, 3}, {6, true, 3, 6}, {1, true, 3, 1}, {5, false, 5, 5}, {5, false, -1, -1},
        {2, true, 2, 2}, {2, false, -1, -1},
    };
    long anchor = -1, current = -1;
    for (auto p : presses) {
        HistPressRow(p.row, p.shift, &anchor, &current);
        EXPECT_EQ(anchor, p.anchor) << p.row << (p.shift ? " with Shift" : "");
        EXPECT_EQ(current, p.current) << p.row << (p.shift ? " with Shift" : "");
    }

    struct { long rows; int unit; } steps[] = {
        {0, 1}, {32000, 1}, {32001, 2}, {64000, 2}, {64001, 3}, {96000, 3}, {96001, 4}, {500000, 4},
    };
    for (auto s : steps) EXPECT_EQ(HistScrollUnit(s.rows), s.unit) << s.rows;
}

// Text fitted to a field keeps whole characters only: a double-byte
// character that does not fit, and a lead byte whose second byte is
// missing at the end of the text, are cut.
TEST(Cells, TextFittedToAField)
{
    struct { const char *text; long length; const char *want; } cases[] = {
        {"abc", 6, "abc"},
        {"abcdefgh", 6, "abcdef"},
        {"\x82\xa0\x82\xa2", 4, "\x82\xa0\x82\xa2"},
        {"\x82\xa0\x82\xa2", 3, "\x82\xa0"},
        {"a\x82\xa0", 2, "a"},
        {"ab\x82", 6, "ab"},
        {"\x82\xa0\x82", 6, "\x82\xa0"},
        {"\x82", 6, ""},
        {"\x82\xa0\x82", 3, "\x82\xa0"},
        {"", 4, ""},
    };
    for (auto c : cases) {
        DbsFieldSt field = {};
        field.lLength = c.length;
        EXPECT_EQ(HistFitField(field, c.text), c.want) << c.text << " in " << c.length;
    }
}

TEST(Cells, DatesStatusesAndRawValues)
{
    HistBytes h;
    h.Add({"When", 19, 1, DBS_FF_DATETIME, 1, 0, 0});
    h.Add({"Day", 10, 1, DBS_FF_DATE, 2, 0, 0x10});
    h.Add({"State", 2, DBS_FK_STATUS});
    h.Add({"Other", 2, 36});
    h.Add({"Text", 6});
    h.Row({"2024/2/3 4:05:06", "2024-02-03", "1", "3", "abc"});
    h.Row({"", "nonsense", "9", "", "あい"});
    ScratchDir dir("hl");
    HistTable t = Read(dir, h);
    struct { long row; int field; const char *want; } cases[] = {
        {0, 0, "2024/02/03 04:05:06"},
        {0, 1, "2024/02"},
        {0, 2, "N-"},
        {0, 3, "B"},
        {0, 4, "abc"},
        {1, 0, ""},          // empty dates stay empty
        {1, 1, "nonsense"},  // what is no date shows as it is
        {1, 2, ""},
        {1, 4, "あい"},
    };
    for (auto c : cases)
        EXPECT_EQ(HistDisplayValue(t.fields[(size_t)c.field], t.Record(c.row)), c.want) << c.row << "/" << c.field;
}

} // namespace
