// The list window under Wine, driven as a user would: conditions,
// subtotals, header sorts, the sort dialog, a cell edit; the history file
// stays as it was and no working file stays behind.
#include "childtest.h"
#include "histhelpers.h"
#include "listdriver.h"
#include "modulealloc.h"
#include <cstring>

namespace {

// Line and product group (roles 1, 2); weight and quantity are summed;
// lot and key are columns of a data source.
HistBytes Production()
{
    HistBytes h;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Product", 6, 1, 0, 2, 2});
    h.Add({"Weight", 8, 1, DBS_FF_NUMERIC, 3, 6});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC, 4, 6});
    h.Add({"Lot", 10, 1, 0, 5, 0, 0, "Lot"});
    h.Add({"Key", 4, 1, 0, 6, 0, 0, "Prt_Index"});
    h.Row({"L2", "B", "2", "     5", "LOT-E", "5"});
    h.Row({"L1", "A", "1.5", "     1", "LOT-A", "1"});
    h.Row({"L1", "B", "1", "     3", "LOT-C", "3"});
    h.Row({"L1", "A", "2", "     2", "LOT-B", "2"});
    h.Row({"L2", "A", "4", "     4", "LOT-D", "4"});
    return h;
}

typedef std::vector<std::string> V;

TEST(ListWindow, ConditionsSubtotalsSortsAndAnEdit)
{
    ScratchDir dir("hw");
    std::string path = dir.file("PROD20240301.hdt");
    std::string bytes = Production().Bytes();
    ASSERT_TRUE(WriteBytes(path, bytes));
    ListDriver d;
    d.Measure(path);
    enum { LINE, PRODUCT, WEIGHT, QTY, LOT, KEY };
    LONG r = d.Run(path, {
        [&](HWND dlg) {
            EXPECT_TRUE(d.Showing());
            EXPECT_EQ(ListDriver::TempFiles().size(), 2u);
            EXPECT_EQ(WindowText(dlg), Text(IDS_HL_TITLE) + " - [" + path + "]");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, IDC_HL_SELECT)));
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_GROUP_FIRST)), "Line");
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_GROUP_FIRST + 1)), "Product");
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_NOTE)), Text(IDS_HL_NOTE_LIST));
            EXPECT_EQ(Column(d.ShownRows(), KEY), (V{"5", "1", "3", "2", "4"}));
            // One list at a time.
            EXPECT_EQ(d.CallList(path), -1);
        },
        [&](HWND) {
            d.Choose(IDC_HL_LOWER_FIRST, 2); // Line from "L2"
            EXPECT_EQ(Column(d.ShownRows(), KEY), (V{"5", "4"}));
            d.Choose(IDC_HL_UPPER_FIRST + 1, 1); // and Product up to "A"
            EXPECT_EQ(Column(d.ShownRows(), KEY), (V{"4"}));
            d.Choose(IDC_HL_LOWER_FIRST, 0);
            d.Choose(IDC_HL_UPPER_FIRST + 1, 0);
            EXPECT_EQ(d.ShownRows().Count(), 5);
        },
        [&](HWND dlg) {
            d.Press(IDC_HL_GROUP_FIRST);
            d.Press(IDC_HL_SUBTOTAL);
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_NOTE)), Text(IDS_HL_NOTE_SUBTOTAL));
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_SUBTOTAL)), Text(IDS_HL_SUBTOTAL_ON));
            HistTable t = d.ShownRows();
            EXPECT_EQ(Column(t, LINE), (V{"L1", "L1", "L1", "L1", "L2", "L2", "L2", ""}));
            V qty = Column(t, QTY);
            ASSERT_EQ(qty.size(), 8u);
            EXPECT_EQ(qty[3], "6");
            EXPECT_EQ(qty[6], "9");
            EXPECT_EQ(qty[7], "15");
            EXPECT_EQ(Column(t, WEIGHT)[3], "4.500000");
        },
        [&](HWND) {
            d.Press(IDC_HL_DETAILS);
            EXPECT_EQ(Column(d.ShownRows(), QTY), (V{"6", "9", "15"}));
            d.Press(IDC_HL_DETAILS);
            d.Press(IDC_HL_SUBTOTAL);
            EXPECT_EQ(d.ShownRows().Count(), 5);
        },
        [&](HWND) {
            d.DoubleClick(d.HeaderPoint(QTY));
            EXPECT_EQ(Column(d.ShownRows(), KEY), (V{"1", "2", "3", "4", "5"}));
            d.DoubleClick(d.HeaderPoint(QTY));
            EXPECT_EQ(Column(d.ShownRows(), KEY), (V{"5", "4", "3", "2", "1"}));
        },
        [&](HWND) {
            d.sortKeys = {{PRODUCT + 1, 0}, {LINE + 1, SORT_KEY_DESCENDING}, {KEY + 1, SORT_KEY_NUMERIC}};
            d.Press(IDC_HL_SORT);
            HistTable t = d.ShownRows();
            EXPECT_EQ(Column(t, PRODUCT), (V{"A", "A", "A", "B", "B"}));
            EXPECT_EQ(Column(t, KEY), (V{"4", "1", "2", "5", "3"}));
        },
        [&](HWND dlg) {
            d.Click(d.HeaderPoint(LOT));
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_COLUMN_NAME)), Text(IDS_HL_COLUMN) + "Lot");
            d.Click(d.HeaderPoint(-1));
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_COLUMN_NAME)), Text(IDS_HL_COLUMN) + Text(IDS_HL_NUMBER));
            // A double click on a cell edits it; a click elsewhere commits.
            d.DoubleClick(d.CellPoint(1, LOT));
            HWND edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit != nullptr);
            EXPECT_EQ(WindowText(edit), "LOT-A");
            SetWindowTextA(edit, "X'1");
            d.Click(d.CellPoint(3, KEY));
            EXPECT_FALSE(IsWindow(edit));
            EXPECT_EQ(Column(d.ShownRows(), LOT), (V{"LOT-D", "X'1", "LOT-B", "LOT-E", "LOT-C"}));
            HistTable work = d.WorkingCopy();
            V keys = Column(work, KEY), lots = Column(work, LOT);
            for (size_t i = 0; i < keys.size(); i++)
                EXPECT_EQ(lots[i] == "X'1", keys[i] == "1") << keys[i] << " " << lots[i];
            // Escape leaves an edit without a change.
            d.DoubleClick(d.CellPoint(0, LOT));
            edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit != nullptr);
            SetWindowTextA(edit, "DROPPED");
            SendMessageA(d.dialog, WM_COMMAND, IDCANCEL, 0);
            EXPECT_FALSE(IsWindow(edit));
            EXPECT_TRUE(IsWindow(d.dialog));
            EXPECT_EQ(Column(d.ShownRows(), LOT)[0], "LOT-D");
        },
        [&](HWND) {
            // Keys move the current row; the list keeps running.
            SetForegroundWindow(d.dialog);
            SetFocus(d.grid);
            d.Key(VK_DOWN);
            d.Key(VK_UP);
            d.Key(VK_LEFT);
            EXPECT_TRUE(IsWindow(d.grid));
            d.Choose(IDC_HL_LOWER_FIRST, 1);
            d.Press(IDC_HL_GROUP_FIRST + 1);
            d.Press(IDC_HL_SUBTOTAL);
            d.Snapshot(ProgramFolder() + "histlist.bmp");
        },
    });
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(d.Showing());
    EXPECT_TRUE(ListDriver::TempFiles().empty());
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_TRUE(after == bytes) << "the history file changed";
    EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
}

TEST(ListWindow, LongListsScrollSeveralRowsAStep)
{
    // Above 32000 rows a scroll position stands for two rows.
    ScratchDir dir("hw");
    HistBytes h;
    h.Add({"Name", 8});
    for (int i = 0; i < 40000; i++) {
        char name[16];
        snprintf(name, sizeof name, "R%05d", i);
        h.Row({name});
    }
    std::string path = dir.file("LONG.hdt");
    ASSERT_TRUE(WriteBytes(path, h.Bytes()));
    ListDriver d;
    d.Measure(path);
    d.Run(path, {
        [&](HWND) {
            SendMessageA(d.grid, WM_VSCROLL, SB_LINEDOWN, 0);
            SendMessageA(d.grid, WM_VSCROLL, SB_LINEDOWN, 0);
            SCROLLINFO si = {};
            si.cbSize = sizeof si;
            si.fMask = SIF_ALL;
            GetScrollInfo(d.grid, SB_VERT, &si);
            EXPECT_EQ(si.nPos, 2);
            RECT rc;
            GetClientRect(d.grid, &rc);
            POINT below = d.CellPoint(1, 0);
            int rowHeight = below.y - d.CellPoint(0, 0).y;
            int visible = (rc.bottom - d.HeaderPoint(0).y * 2) / rowHeight;
            EXPECT_EQ(si.nMax, (40000 - visible + 1) / 2);
            // The first row in view is the fifth: its cell edits with its value.
            d.DoubleClick(d.CellPoint(0, 0));
            HWND edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit != nullptr);
            EXPECT_EQ(WindowText(edit), "R00004");
            SendMessageA(d.dialog, WM_COMMAND, IDCANCEL, 0);
        },
    });
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

TEST(ListWindow, ALongValueIsEditedOverAsManyLinesAsItNeeds)
{
    ScratchDir dir("hw");
    HistBytes h;
    h.Add({"Code", 4});
    h.Add({"Note", 400});
    std::string note;
    for (int i = 0; i < 60; i++) note += "word" + std::to_string(i % 10) + " ";
    h.Row({"A1", note});
    std::string path = dir.file("NOTES.hdt");
    ASSERT_TRUE(WriteBytes(path, h.Bytes()));
    ListDriver d;
    d.Measure(path);
    d.Run(path, {
        [&](HWND) {
            // A short value: one row high, scrolling sideways.
            d.DoubleClick(d.CellPoint(0, 0));
            HWND edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit != nullptr);
            EXPECT_FALSE(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE);
            SendMessageA(d.dialog, WM_COMMAND, IDCANCEL, 0);
        },
        [&](HWND dlg) {
            // A value wider than the grid: every line of it in view.
            d.DoubleClick(d.CellPoint(0, 1));
            HWND edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
            ASSERT_TRUE(edit != nullptr);
            EXPECT_EQ(WindowText(edit), note);
            ASSERT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE);
            LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
            EXPECT_GT(lines, 1);
            HDC dc = GetDC(edit);
            HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0));
            TEXTMETRICA tm = {};
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(edit, dc);
            RECT rc;
            GetClientRect(edit, &rc);
            EXPECT_GE(rc.bottom - rc.top, lines * tm.tmHeight) << lines << " lines";
            // Typed over (an edit of several lines tells no change of a
            // text set as a whole), then Enter commits through the dialog,
            // as for an edit of one line.
            SendMessageA(edit, EM_SETSEL, 0, -1);
            for (char c : std::string("short note")) SendMessageA(edit, WM_CHAR, (WPARAM)(BYTE)c, 1);
            MSG enter = {edit, WM_KEYDOWN, VK_RETURN, 0x001C0001, 0, {0, 0}};
            EXPECT_TRUE(IsDialogMessageA(dlg, &enter));
            EXPECT_FALSE(IsWindow(edit));

            EXPECT_EQ(Column(d.ShownRows(), 1), (V{"short note"}));
        },
    });
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

// The grid's class lives while a list shows, in the list library's own
// instance: a library unloaded and loaded again registers its own.
TEST(ListWindow, TheGridClassGoesWithTheList)
{
    ScratchDir dir("hw");
    std::string path = dir.file("PROD.hdt");
    ASSERT_TRUE(WriteBytes(path, Production().Bytes()));
    for (int round = 0; round < 2; round++) {
        ListDriver d;
        HMODULE lib = GetModuleHandleA("Qvlist.dll");
        ASSERT_NE(lib, nullptr);
        WNDCLASSA wc;
        EXPECT_EQ(d.Run(path, {[&](HWND) {
                      ASSERT_TRUE(d.grid != nullptr);
                      EXPECT_EQ((HMODULE)GetClassLongPtrA(d.grid, GCLP_HMODULE), lib) << round;
                  }}),
                  -1);
        EXPECT_FALSE(GetClassInfoA(lib, "HstDllListClass", &wc)) << round;
        EXPECT_FALSE(GetClassInfoA(GetModuleHandleA("QvRes.dll"), "HstDllListClass", &wc)) << round;
    }
}

TEST(ListWindow, UnreadableHistoriesEndBeforeTheDialog)
{
    ScratchDir dir("hw");
    HistBytes h = Production();
    h.declaredCount = 9;
    ASSERT_TRUE(WriteBytes(dir.file("bad.hdt"), h.Bytes()));
    ListDriver d;
    EXPECT_EQ(d.Run(dir.file("bad.hdt"), {}), -1);
    EXPECT_EQ(d.watch.Seen().size(), 1u) << Describe(d.watch);
    EXPECT_EQ(d.Run(dir.file("missing.hdt"), {}), -1);
    EXPECT_EQ(d.dialog, nullptr);
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

// A history that passes every check of its header and fields: field 0 of
// one byte and 249 summed fields of no bytes, in records of one byte. The
// working copy widens each summed field to 20 bytes, 4,981 bytes a row.
std::string NoByteSums(long records)
{
    HistBytes h;
    h.Add({"Code", 1});
    for (int i = 1; i < 250; i++) h.Add({"S" + std::to_string(i), 0, 1, DBS_FF_NUMERIC, 0, 6});
    h.declaredCount = records;
    std::string bytes = h.Bytes();
    for (long r = 0; r < records; r++) bytes += (char)('A' + r % 26);
    return bytes;
}

// Run in a child of the test below: 862,271 such records (about 1 MB) make
// a working copy of more than 4 GB, which a 32-bit size wraps to 4,555
// bytes. The list refuses the file with its no-memory message and returns.
TEST(ListWindow, DISABLED_AWorkingCopyTooLargeInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ScratchDir dir("hc");
    std::string path = dir.file("SUMS.hdt");
    ASSERT_TRUE(WriteBytes(path, NoByteSums(862271)));
    ListDriver d;
    EXPECT_EQ(d.Run(path, {}), -1);
    EXPECT_EQ(d.dialog, nullptr) << "the list showed";
    ASSERT_EQ(d.watch.Seen().size(), 1u) << Describe(d.watch);
    EXPECT_EQ(d.watch.Seen()[0].text, Text(MSG_HL_NO_MEMORY));
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

TEST(ListWindow, AWorkingCopyTooLargeIsRefused)
{
    EXPECT_TRUE(ChildTestPasses("ListWindow.DISABLED_AWorkingCopyTooLargeInChild"));

    // Five records of the same shape list.
    ScratchDir dir("hw");
    std::string path = dir.file("SUMS.hdt");
    ASSERT_TRUE(WriteBytes(path, NoByteSums(5)));
    ListDriver d;
    d.Run(path, {[&](HWND) {
        HistTable shown = d.ShownRows();
        EXPECT_EQ(shown.header.lRecordSize, 4981);
        EXPECT_EQ(Column(shown, 0), (V{"A", "B", "C", "D", "E"}));
    }});
    EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

// Records as wide as a record file allows, with a summed field of one
// byte: widened, a record of the working copy may come to the widest a
// record file keeps, and lists; one byte more and the list refuses the file
// with its own message, not with a reader's about its working copy.
TEST(ListWindow, AWorkingCopyWiderThanARecordFileIsRefused)
{
    const long widest = 0x100000;
    struct {
        long code; // bytes of field 0
        bool lists;
    } cases[] = {{widest - 20, true}, {widest - 19, false}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.code);
        ScratchDir dir("hr");
        std::string path = dir.file("WIDE.hdt");
        HistBytes h;
        h.Add({"Code", c.code});
        h.Add({"Sum", 1, 1, DBS_FF_NUMERIC, 0, 6});
        h.declaredCount = 2;
        std::string bytes = h.Bytes() + std::string((size_t)c.code, 'A') + "1" + std::string((size_t)c.code, 'B') + "2";
        ASSERT_TRUE(WriteBytes(path, bytes));
        ListDriver d;
        if (c.lists) {
            bool shown = false;
            d.Run(path, {[&](HWND) {
                shown = true;
                EXPECT_EQ(d.ShownRows().header.lRecordSize, c.code + 20);
            }});
            EXPECT_TRUE(shown);
            EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
        } else {
            EXPECT_EQ(d.Run(path, {}), -1);
            EXPECT_EQ(d.dialog, nullptr) << "the list showed";
            ASSERT_EQ(d.watch.Seen().size(), 1u) << Describe(d.watch);
            EXPECT_EQ(d.watch.Seen()[0].text, Text(MSG_HL_NO_MEMORY));
        }
        EXPECT_TRUE(ListDriver::TempFiles().empty());
    }
}

// The list shown over a small history and closed, each allocation of the
// list library made to fail in turn: the list tells the failure with its
// no-memory message once and ends (or goes on without the part that
// failed), with no working file left, the grid gone and the history as it
// was; a list shown without a message showed every row. Run in a child of
// the test below: what the list would throw past its exports or its
// window's procedures would end the host.
TEST(ListWindow, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ScratchDir dir("ha");
    std::string path = dir.file("SMALL.hdt");
    HistBytes h;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC, 2, 6});
    h.Add({"Key", 4});
    h.Row({"L2", "     5", "5"});
    h.Row({"L1", "     1", "1"});
    h.Row({"L1", "     3", "3"});
    const std::string bytes = h.Bytes();
    ASSERT_TRUE(WriteBytes(path, bytes));
    ListDriver d;
    ModuleAllocFailure fail("Qvlist.dll");
    ASSERT_TRUE(fail.ok()) << "Qvlist.dll imports no malloc that can be replaced";
    size_t boxesBefore = 0;
    SweepAllocations(fail, {
        {"ListHistoryItemFnSL", [&] { boxesBefore = d.watch.Seen().size(); },
         [&] {
             bool whole = false;
             EXPECT_EQ(d.RunSome(path, {[&](HWND) {
                           whole = d.Showing() && Column(d.ShownRows(), 2) == V{"5", "1", "3"};
                       }}),
                       -1);
             EXPECT_FALSE(d.Showing());
             EXPECT_TRUE(ListDriver::TempFiles().empty()) << "a working file was left";
             std::string after;
             EXPECT_TRUE(ReadBytes(path, &after) && after == bytes) << "the history file changed";
             std::vector<SeenBox> boxes = d.watch.Seen();
             boxes.erase(boxes.begin(), boxes.begin() + (std::ptrdiff_t)boxesBefore);
             if (boxes.empty()) {
                 EXPECT_TRUE(whole) << "the list showed in part, without a message";
                 return whole;
             }
             EXPECT_EQ(boxes.size(), 1u) << Describe(d.watch);
             EXPECT_EQ(boxes[0].text, Text(MSG_HL_NO_MEMORY));
             return false;
         }},
    });
}

TEST(ListWindow, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("ListWindow.DISABLED_AllocationsThatFailInChild"));
}

// Whether no one holds the file open (or there is none): it opens with
// nothing shared.
bool Unheld(const std::string &path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(h);
    return true;
}

// The operations of the list that hold something for their length (the
// wait cursor, the export or view file open, a cell edit taken out of the
// list), each run with the allocations of the list library failing in
// turn. After each, failed (its no-memory message told) or whole: the
// cursor is the one before it, no one holds the files, and no edit is left
// over the grid. Run in a child of the test below, as the sweep above.
TEST(ListStates, DISABLED_GivenBackAfterAFailedAllocationInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ScratchDir dir("hs");
    const std::string path = dir.file("PROD.hdt"), view = dir.file("prod.hsp"), exported = dir.file("export.txt");
    ASSERT_TRUE(WriteBytes(path, Production().Bytes()));
    enum { LINE, PRODUCT, WEIGHT, QTY, LOT, KEY };
    ListDriver d;
    d.Measure(path);
    ModuleAllocFailure fail("Qvlist.dll");
    ASSERT_TRUE(fail.ok()) << "Qvlist.dll imports no malloc that can be replaced";
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    size_t boxesBefore = 0;
    // A row of the sweep: set (with every allocation had) by before, run by
    // act; the states are judged after every run.
    auto row = [&](const char *what, std::function<void()> before, std::function<void()> act) -> AllocationCall {
        return {what,
                [&, before] {
                    PumpMessages(50);
                    if (before) before();
                    // Away from every window: no window the failure shows
                    // takes the cursor.
                    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
                    SetCursor(arrow);
                    boxesBefore = d.watch.Seen().size();
                },
                [&, what, act] {
                    act();
                    EXPECT_EQ(GetCursor(), arrow) << what << ": the wait cursor stayed";
                    EXPECT_TRUE(Unheld(exported)) << what << ": the export file is held";
                    EXPECT_TRUE(Unheld(view)) << what << ": the view file is held";
                    EXPECT_EQ(FindWindowExA(d.grid, nullptr, "Edit", nullptr), nullptr)
                        << what << ": a cell edit stayed over the grid";
                    int told = 0;
                    std::vector<SeenBox> boxes = d.watch.Seen();
                    for (size_t i = boxesBefore; i < boxes.size(); i++) told += boxes[i].text == Text(MSG_HL_NO_MEMORY);
                    EXPECT_LE(told, 1) << what << "\n" << Describe(d.watch);
                    return told == 0;
                }};
    };
    LONG r = d.Run(path, {[&](HWND) {
        d.fileNames = {view};
        d.Press(IDC_HL_SAVE_VIEW);
        ASSERT_TRUE(FileExists(view));
        SweepAllocations(
            fail, {
                      row("a bound chosen", nullptr, [&] { d.Choose(IDC_HL_LOWER_FIRST, 0); }),
                      row("a sort by a header", nullptr, [&] { d.DoubleClick(d.HeaderPoint(QTY)); }),
                      row("an export", [&] { d.fileNames = {exported}; }, [&] { d.Press(IDC_HL_EXPORT); }),
                      row("a view loaded", [&] { d.fileNames = {view}; }, [&] { d.Press(IDC_HL_LOAD_VIEW); }),
                      row("a cell edit committed",
                          [&] {
                              d.DoubleClick(d.CellPoint(0, LOT));
                              HWND edit = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
                              ASSERT_NE(edit, nullptr);
                              SetWindowTextA(edit, "EDITED");
                          },
                          [&] { d.Click(d.CellPoint(1, KEY)); }),
                  });
    }});
    EXPECT_EQ(r, -1);
    EXPECT_FALSE(d.Showing());
    EXPECT_TRUE(ListDriver::TempFiles().empty());
}

TEST(ListStates, GivenBackAfterAFailedAllocation)
{
    EXPECT_TRUE(ChildTestPasses("ListStates.DISABLED_GivenBackAfterAFailedAllocationInChild"));
}

} // namespace
