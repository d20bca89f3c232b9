// What the list hands outside, run from its buttons: text exports (read
// back afterwards by Python's csv module), view-settings files, cell edits
// that reach a SQLite source through the ODBC library (checked afterwards
// with the sqlite3 command line), and printing.
#include "histhelpers.h"
#include "listdriver.h"
#include "modulealloc.h"
#include "qvprint.h"
#include <algorithm>
#include <cstring>
#include <functional>

namespace {

typedef std::vector<std::string> V;

// Twelve rows: more than the smallest row limit. The name holds the
// quote characters and separators the exports must keep.
HistBytes Shipments(const std::string &dataSource = "", const std::string &table = "")
{
    HistBytes h;
    h.dataSource = dataSource;
    h.table = table;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Name", 16, 1, 0, 2, 0, 0, "Lot"});
    h.Add({"Day", 10, 1, DBS_FF_DATE, 3});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC | 2, 4, 6});
    h.Add({"Key", 4, 1, 0, 5, 0, 0, "Prt_Index"});
    const char *names[] = {"say \"hi\"", "a,b;c", "it's", "漢字|x", "tab\there", "plain"};
    for (int i = 0; i < 12; i++)
        h.Row({i < 6 ? "L1" : "L2", names[i % 6], "2024-3-" + std::to_string(i + 1), std::to_string(i + 1),
               std::to_string(i + 1)});
    return h;
}

void SetTextForm(const char *value)
{
    WritePrivateProfileStringA("System Data", "TextForm", value, ZOLGetIniFileName());
}

// The manifest for the csv check: "FILE" lines name an export, its
// delimiter and quote (hex, 00 none); "ROW" lines hold the cells the file
// must give back, separated by 0x1F.
struct Manifest {
    std::string text;
    void File(const std::string &name, char delimiter, char quote)
    {
        char line[300];
        snprintf(line, sizeof line, "FILE\t%s\t%02X\t%02X\n", name.c_str(), (BYTE)delimiter, (BYTE)quote);
        text += line;
    }
    void Row(const std::vector<std::string> &cells)
    {
        text += "ROW\t";
        for (size_t i = 0; i < cells.size(); i++) text += (i ? "\x1f" : "") + cells[i];
        text += "\n";
    }
};

TEST(ListOutputs, ExportsInTheTextFormatsAndTheRowLimit)
{
    ScratchDir dir("ho");
    std::string path = dir.file("SHIP.hdt");
    ASSERT_TRUE(WriteBytes(path, Shipments().Bytes()));
    HistTable in, work;
    ASSERT_TRUE(HistReadTable(path.c_str(), &in));
    HistWidenSummed(in, &work);

    struct Form {
        const char *setting, *file;
        char delimiter, quote;
        bool heading;
        int limitChoice;
    } forms[] = {
        {nullptr, "export-default.txt", '\t', '"', false, 0},
        {"0100,8000", "export-comma.csv", ',', '"', true, 0},
        {"0200,0100", "export-semicolon.txt", ';', '\'', false, 0},
        {"063A,847C", "export-user.txt", ':', '|', true, 0},
        {"0100,0000", "export-ten.csv", ',', '"', false, 1},
    };
    Manifest manifest;
    std::string folder = ProgramFolder();
    ListDriver d;
    std::vector<ListDriver::Step> steps;
    for (auto &f : forms) {
        DeleteFileA((folder + f.file).c_str());
        steps.push_back([&, f](HWND) {
            SetTextForm(f.setting);
            d.Choose(IDC_HL_ROW_LIMIT, f.limitChoice);
            d.fileNames = {folder + f.file};
            d.Press(IDC_HL_EXPORT);
            EXPECT_TRUE(FileExists(folder + f.file)) << f.file;
        });
        manifest.File(f.file, f.delimiter, f.quote);
        if (f.heading) {
            std::vector<std::string> head = {Text(IDS_HL_NUMBER)};
            for (auto &fld : work.fields) head.push_back(std::string(fld.szName) + "[" + std::to_string(fld.lLength) + "B]");
            manifest.Row(head);
        }
        long rows = f.limitChoice == 1 ? 10 : 12;
        for (long r = 0; r < rows; r++) {
            char label[16];
            snprintf(label, sizeof label, "%05ld", r + 1);
            std::vector<std::string> cells = {label};
            for (size_t i = 0; i < work.fields.size(); i++) {
                std::string v = HistFieldValue(work.fields[i], work.Record(r));
                if (i == 2) {
                    char day[16];
                    snprintf(day, sizeof day, "2024/03/%02ld", r + 1);
                    v = day;
                }
                cells.push_back(v);
            }
            manifest.Row(cells);
        }
    }
    // An export cancelled in its file dialog writes nothing.
    steps.push_back([&](HWND) {
        d.fileNames = {""};
        d.Press(IDC_HL_EXPORT);
    });
    EXPECT_EQ(d.Run(path, steps), -1);
    SetTextForm(nullptr);
    EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
    EXPECT_TRUE(WriteBytes(folder + "exports.txt", manifest.text));
}

TEST(ListOutputs, ViewFilesSavedAndLoadedFromTheButtons)
{
    ScratchDir dir("ho");
    std::string path = dir.file("SHIP.hdt");
    ASSERT_TRUE(WriteBytes(path, Shipments().Bytes()));
    std::string view = dir.file("ship.hsp");
    ListDriver d;
    LONG r = d.Run(path, {
        [&](HWND) {
            d.Choose(IDC_HL_LOWER_FIRST, 2); // Line from "L2"
            d.Press(IDC_HL_GROUP_FIRST);
            d.fileNames = {view};
            d.Press(IDC_HL_SAVE_VIEW);
            std::string bytes;
            ASSERT_TRUE(ReadBytes(view, &bytes));
            EXPECT_EQ(bytes.size(), 10505u);
            EXPECT_EQ(bytes.substr(0, path.size()), path);
        },
        [&](HWND dlg) {
            d.Choose(IDC_HL_LOWER_FIRST, 0);
            d.Press(IDC_HL_GROUP_FIRST);
            EXPECT_EQ(d.ShownRows().Count(), 12);
            d.fileNames = {view};
            d.Press(IDC_HL_LOAD_VIEW);
            EXPECT_EQ(WindowText(GetDlgItem(dlg, IDC_HL_LOWER_FIRST)), "L2");
            EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_HL_GROUP_FIRST), BST_CHECKED);
            EXPECT_EQ(d.ShownRows().Count(), 6);
        },
    });
    EXPECT_EQ(r, -1);
    // The load asks first (answered Yes).
    ASSERT_EQ(d.watch.Seen().size(), 1u) << Describe(d.watch);

    // A view file of another history is refused with its text, and one of
    // the wrong size cannot be loaded.
    std::string other = dir.file("OTHER.hdt");
    ASSERT_TRUE(WriteBytes(other, Shipments().Bytes()));
    std::string cut = dir.file("cut.hsp"), bytes;
    ASSERT_TRUE(ReadBytes(view, &bytes));
    std::string mine = bytes;
    std::memset(&mine[0], 0, 256);
    std::memcpy(&mine[0], other.c_str(), other.size());
    ASSERT_TRUE(WriteBytes(cut, mine.substr(0, 3000)));
    ListDriver e;
    e.Run(other, {
        [&](HWND) {
            e.fileNames = {view};
            e.Press(IDC_HL_LOAD_VIEW);
            e.fileNames = {cut};
            e.Press(IDC_HL_LOAD_VIEW);
            EXPECT_EQ(e.ShownRows().Count(), 12);
        },
    });
    auto seen = e.watch.Seen();
    ASSERT_EQ(seen.size(), 4u) << Describe(e.watch);
    EXPECT_EQ(seen[1].caption, "ERROR");
    EXPECT_EQ(seen[1].text, "The hsp file is not correspondence current hst file!");
    EXPECT_EQ(seen[3].text, "Load file fail!");
}

// The data source of the edits: edits.db beside the program, made by the
// test run's set-up step with the sqlite3 command line, in the program's
// own data-source list.
std::string DataFolderUnix()
{
    char ini[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCINI", ini, sizeof ini);
    std::string u = ini;
    size_t slash = u.rfind('/');
    return slash == std::string::npos ? "" : u.substr(0, slash);
}

bool WriteDataSource()
{
    char ini[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCINI", ini, sizeof ini);
    if (!ini[0]) return false;
    std::string win = std::string("Z:") + ini;
    for (char &c : win)
        if (c == '/') c = '\\';
    return WriteBytes(win, "[HistEdits]\nDescription=history list edits\nDriver=SQLite3\nDatabase=" +
                               DataFolderUnix() + "/edits.db\n");
}

TEST(ListOutputs, EditsReachTheDataSourceWhole)
{
    if (!WriteDataSource()) GTEST_SKIP() << "ODBCINI is not set: run the test through tools/wine-run";
    ScratchDir dir("ho");
    std::string path = dir.file("SHIP.hdt");
    std::string bytes = Shipments("HistEdits", "Printed").Bytes();
    ASSERT_TRUE(WriteBytes(path, bytes));
    ListDriver d;
    d.Measure(path);
    enum { NAME = 1 };
    auto edit = [&](long row, const std::string &text) {
        d.DoubleClick(d.CellPoint(row, NAME));
        HWND e = FindWindowExA(d.grid, nullptr, "Edit", nullptr);
        ASSERT_TRUE(e != nullptr);
        SetWindowTextA(e, text.c_str());
        d.Click(d.CellPoint(row, -1));
    };
    LONG r = d.Run(path, {
        [&](HWND) {
            edit(1, "it''s \"ok\"");
            edit(3, "x'); DROP TABLE");
            // Longer than the field, whose last byte would be half of a
            // character: cut before it, in the source as in the list.
            edit(5, "ABCDEFGHIJKLMNO\x82\xa0");
            V names = Column(d.ShownRows(), NAME);
            EXPECT_EQ(names[1], "it''s \"ok\"");
            EXPECT_EQ(names[3], "x'); DROP TABLE");
            EXPECT_EQ(names[5], "ABCDEFGHIJKLMNO");
        },
    });
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_TRUE(after == bytes) << "the history file changed";

    // A failing update (no such table) and a data source that cannot be
    // connected (a name with a double quote, which the list does not hold)
    // each show the ODBC error and keep the row.
    for (auto spoiled : {Shipments("HistEdits", "NoSuchTable"), Shipments("Hist\"Edits", "Printed")}) {
        ASSERT_TRUE(WriteBytes(path, spoiled.Bytes()));
        ListDriver e;
        e.Measure(path);
        e.Run(path, {
            [&](HWND) {
                e.DoubleClick(e.CellPoint(0, NAME));
                HWND ed = FindWindowExA(e.grid, nullptr, "Edit", nullptr);
                ASSERT_TRUE(ed != nullptr);
                SetWindowTextA(ed, "never");
                e.Click(e.CellPoint(0, -1));
                EXPECT_EQ(Column(e.ShownRows(), NAME)[0], "say \"hi\"");
            },
        });
        EXPECT_EQ(e.watch.Seen().size(), 1u) << Describe(e.watch);
    }
}

} // namespace

namespace {

// A list long enough for several pages, in a Latin face so that the
// rendered job can be read back as text.
HistBytes LongList()
{
    HistBytes h;
    h.Add({"Line", 4, 1, 0, 1, 1});
    h.Add({"Name", 12});
    h.Add({"Qty", 6, DBS_FK_QUANTITY, DBS_FF_NUMERIC | 2, 3});
    h.Add({"Key", 4});
    for (int i = 1; i <= 120; i++) {
        char name[16];
        snprintf(name, sizeof name, "Item%03d", i);
        h.Row({i <= 60 ? "L1" : "L2", name, std::to_string(i * 3), std::to_string(i)});
    }
    return h;
}

TEST(ListOutputs, PrintsThroughTheListPrinter)
{
    ScratchDir dir("ho");
    std::string path = dir.file("LONG.hdt");
    ASSERT_TRUE(WriteBytes(path, LongList().Bytes()));
    std::string folder = ProgramFolder(), job = folder + "print-list.ps", cancelled = folder + "print-cancel.ps";
    DeleteFileA(job.c_str());
    DeleteFileA(cancelled.c_str());
    const char *ini = ZOLGetIniFileName();
    WritePrivateProfileStringA("QVPRINT", "Printer", "Suite PostScript", ini);
    WritePrivateProfileStringA("QVPRINT", "FontName", "DejaVu Sans Mono", ini);
    WritePrivateProfileStringA("QVPRINT", "FontSize", "10", ini);
    WritePrivateProfileStringA("QVPRINT", "PrintIndex", "1", ini);
    WritePrivateProfileStringA("QVHST", "HistoryTitle", "Shipments March", ini);
    ListDriver d;
    LONG r = d.Run(path, {
        [&](HWND) {
            WritePrivateProfileStringA("QVPRINT", "Output", job.c_str(), ini);
            d.Press(IDC_HL_PRINT);
            EXPECT_EQ(d.printTitleSeen, "Shipments March");
            EXPECT_TRUE(FileExists(job));
        },
        [&](HWND) {
            // Cancelled in its set-up, nothing is printed.
            WritePrivateProfileStringA("QVPRINT", "Output", cancelled.c_str(), ini);
            d.printSetups = {false};
            d.Press(IDC_HL_PRINT);
            EXPECT_FALSE(FileExists(cancelled));
        },
        [&](HWND) {
            // A title changed in the set-up is kept for the next print.
            WritePrivateProfileStringA("QVPRINT", "Output", (folder + "print-april.ps").c_str(), ini);
            d.newPrintTitle = "Shipments April";
            d.Press(IDC_HL_PRINT);
            char title[80] = "";
            GetPrivateProfileStringA("QVHST", "HistoryTitle", "", title, sizeof title, ini);
            EXPECT_STREQ(title, "Shipments April");
        },
    });
    EXPECT_EQ(r, -1);
    WritePrivateProfileStringA("QVPRINT", "Output", nullptr, ini);
    EXPECT_TRUE(d.watch.Seen().empty()) << Describe(d.watch);
    // The check reads the job back: every row in order under its headings.
    std::string manifest = "print-list.ps\tShipments March\tNo. Line Name Qty Key\n";
    for (int i = 1; i <= 120; i++) {
        char line[64];
        snprintf(line, sizeof line, "%05d %s Item%03d %d %d\n", i, i <= 60 ? "L1" : "L2", i, i * 3, i);
        manifest += line;
    }
    EXPECT_TRUE(WriteBytes(folder + "print.txt", manifest));
}

} // namespace

namespace {

// The list printer on its own: a BEL-separated file of a heading and rows
// printed with the settings of a section of a scratch settings file.
struct ListPrinter {
    ScratchDir dir{"hp"};
    std::string ini = dir.file("print.ini"), file = dir.file("rows.txt");
    void Set(const char *printer, int fontSize, const std::string &output)
    {
        WritePrivateProfileStringA("QVPRINT", "Printer", printer, ini.c_str());
        WritePrivateProfileStringA("QVPRINT", "FontName", "DejaVu Sans Mono", ini.c_str());
        WritePrivateProfileStringA("QVPRINT", "FontSize", std::to_string(fontSize).c_str(), ini.c_str());
        WritePrivateProfileStringA("QVPRINT", "Output", output.c_str(), ini.c_str());
    }
    BOOL Print(const std::string &text, const char *title)
    {
        EXPECT_TRUE(WriteBytes(file, text));
        LoadPrintConfigSFnV("QVPRINT", ini.c_str());
        SetTitleFnV(title);
        EnableColumnNameFnV(1);
        SetDelimiterFnUB(7);
        const int widths[] = {5, 10, 6}, aligns[] = {0, 0, 0};
        return PrintFileFnBL(file.c_str(), widths, aligns, 3);
    }
};

}  // namespace

// A page whose paper has no room for one row under the title and the
// heading ends the job at once, as a failure the user is told of.
TEST(ListPrinter, APageWithoutRoomForARowEndsTheJob)
{
    ListPrinter p;
    const std::string job = p.dir.file("noroom.ps");
    std::string text = "No.\aName\aQty\n";
    for (int i = 1; i <= 5; i++) text += "0000" + std::to_string(i) + "\aItem\a" + std::to_string(i) + "\n";
    p.Set("Suite PostScript Small", 72, job);
    BoxWatch watch;
    const DWORD start = GetTickCount();
    EXPECT_FALSE(p.Print(text, "Title"));
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_FALSE(FileExists(job)) << "the job was aborted";
    ASSERT_EQ(watch.Seen().size(), 1u) << Describe(watch);
    EXPECT_NE(watch.Seen()[0].text, "");
    // The same paper with a smaller face prints.
    p.Set("Suite PostScript Small", 10, p.dir.file("room.ps"));
    EXPECT_TRUE(p.Print(text, "Title"));
    EXPECT_TRUE(FileExists(p.dir.file("room.ps")));
    EXPECT_EQ(watch.Seen().size(), 1u) << Describe(watch);
}

// A row longer than any buffer is printed as one row; the outside check
// reads the job back.
TEST(ListPrinter, LongRowsStayOneRow)
{
    ListPrinter p;
    const std::string folder = ProgramFolder(), job = folder + "print-long.ps";
    DeleteFileA(job.c_str());
    DeleteFileA((folder + "print-long.txt").c_str());
    p.Set("Suite PostScript", 10, job);
    std::string text = "No.\aName\aQty\n", manifest = "print-long.ps\tLong rows\tNo. Name Qty\n";
    for (int i = 1; i <= 90; i++) {
        char number[8];
        snprintf(number, sizeof number, "%05d", i);
        // Row 7's quantity is 9000 bytes long.
        const std::string qty = i == 7 ? std::string(9000, 'x') : std::to_string(i * 3);
        text += std::string(number) + "\aItem" + std::to_string(i) + "\a" + qty + "\n";
        manifest += std::string(number) + " Item" + std::to_string(i) + " " + (i == 7 ? "x*" : qty) + "\n";
    }
    BoxWatch watch;
    EXPECT_TRUE(p.Print(text, "Long rows"));
    EXPECT_TRUE(watch.Seen().empty()) << Describe(watch);
    EXPECT_TRUE(WriteBytes(folder + "print-long.txt", manifest));
}

// The set-up dialog of the list printer answered OK with the title it is
// given typed in, once its own settings are shown.
static std::string s_setupTitle;
static void CALLBACK SetupTick(HWND dlg, UINT, UINT_PTR id, DWORD)
{
    KillTimer(dlg, id);
    SetDlgItemTextA(dlg, QVPRINT_TITLE, s_setupTitle.c_str());
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(dlg, IDOK));
}

// An allocation of the list printer that fails, each in turn, inside each
// export that makes a buffer and inside its set-up dialog: the call gives
// its failure answer and the host goes on; with no failure left, the same
// call succeeds.
TEST(ListPrinter, AnAllocationThatFailsFailsTheCallOnly)
{
    ListPrinter p;
    p.Set("Suite PostScript", 10, p.dir.file("alloc.ps"));
    std::string text = "No.\aName\aQty\n";
    for (int i = 1; i <= 5; i++) text += "0000" + std::to_string(i) + "\aItem of the list\a" + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteBytes(p.file, text));
    WritePrivateProfileStringA("OTHER", "Printer", "Suite PostScript Small", p.ini.c_str());
    WritePrivateProfileStringA("OTHER", "FontName", "DejaVu Sans", p.ini.c_str());
    WritePrivateProfileStringA("OTHER", "Output", p.dir.file("other.ps").c_str(), p.ini.c_str());
    EnableColumnNameFnV(1);
    SetDelimiterFnUB(7);
    const int widths[] = {5, 20, 6}, aligns[] = {0, 0, 0};
    // Longer than a string keeps without a buffer of its own.
    const std::string before = "The title the list had before", after = "The title of the print of the list";
    s_setupTitle = "The title typed into the set-up";

    BoxWatch watch;
    watch.OnDialog([](HWND dlg) {
        if (!GetDlgItem(dlg, QVPRINT_TITLE) || !GetDlgItem(dlg, QVPRINT_CHOOSE)) return false;
        SetTimer(dlg, 0x5052, 100, SetupTick);
        return true;
    });
    auto title = [] {
        char t[128] = "";
        GetTitleFnV(t, sizeof t);
        return std::string(t);
    };
    ModuleAllocFailure fail("QvPrint.dll");
    ASSERT_TRUE(fail.ok()) << "QvPrint.dll imports no malloc that can be replaced";
    // Each try starts from the printer's own settings and title.
    auto start = [&] {
        LoadPrintConfigSFnV("QVPRINT", p.ini.c_str());
        SetTitleFnV(before.c_str());
    };
    std::vector<AllocationCall> calls = {
        {"LoadPrintConfigSFnV", start,
         [&] {
             LoadPrintConfigSFnV("OTHER", p.ini.c_str());
             // The settings in force, as they are saved.
             const std::string saved = p.dir.file("saved.ini");
             EXPECT_TRUE(SavePrintConfigSFnB("QVPRINT", saved.c_str()));
             char printer[64] = "";
             GetPrivateProfileStringA("QVPRINT", "Printer", "", printer, sizeof printer, saved.c_str());
             if (std::string(printer) == "Suite PostScript Small") return true;
             EXPECT_STREQ(printer, "Suite PostScript") << "settings loaded in part";
             return false;
         }},
        {"SetTitleFnV", start,
         [&] {
             SetTitleFnV(after.c_str());
             if (title() == after) return true;
             EXPECT_EQ(title(), before) << "a title that could not be kept";
             return false;
         }},
        {"PrintDllSetupSFnB", start,
         [&] {
             if (!PrintDllSetupSFnB(NULL)) return false;
             EXPECT_EQ(title(), s_setupTitle);
             return true;
         }},
        {"PrintFileFnBL", start, [&] { return PrintFileFnBL(p.file.c_str(), widths, aligns, 3) != FALSE; }},
    };
    // After each try the list's file is left open by no one (the list
    // deletes it).
    for (AllocationCall &c : calls) {
        c.call = [&p, call = c.call, what = c.what] {
            bool ok = call();
            HANDLE h = CreateFileA(p.file.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << what << ": the file is still open";
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            return ok;
        };
    }
    SweepAllocations(fail, calls);
    EXPECT_TRUE(FileExists(p.dir.file("alloc.ps")));
    EXPECT_TRUE(watch.Seen().empty()) << Describe(watch);
}

namespace {

// The cells the list printer draws (its DrawTextA calls), while alive.
class DrawnCells {
public:
    struct Cell {
        std::string text;
        RECT box;
    };
    DrawnCells() : patch_(GetModuleHandleA("QvPrint.dll"), "user32.dll", "DrawTextA", (void *)&Noting)
    {
        s_cells = this;
    }
    ~DrawnCells() { s_cells = nullptr; }
    bool ok() const { return patch_.ok(); }
    std::vector<Cell> cells;

private:
    static int WINAPI Noting(HDC dc, LPCSTR text, int n, LPRECT box, UINT format)
    {
        DrawnCells *d = s_cells;
        if (d && text && box) d->cells.push_back({std::string(text, n < 0 ? strlen(text) : (size_t)n), *box});
        return d->patch_.original<decltype(&DrawTextA)>()(dc, text, n, box, format);
    }
    static DrawnCells *s_cells;
    ImportPatch patch_;
};
DrawnCells *DrawnCells::s_cells = nullptr;

}  // namespace

// Columns of a history's widest values (1 MB each), laid side by side far
// past any page: the columns that begin within the page's margins (half an
// inch each side) are printed, cut at the right margin, the others are left
// out, and the job ends.
TEST(ListPrinter, ColumnsPastThePageAreLeftOut)
{
    ListPrinter p;
    const int kColumns = 250, kWide = 0x100000;
    HDC printer = CreateDCA(NULL, "Suite PostScript", NULL, NULL);
    ASSERT_NE(printer, nullptr);
    const int margin = GetDeviceCaps(printer, LOGPIXELSX) / 2;
    const int left = margin, right = GetDeviceCaps(printer, HORZRES) - margin;
    DeleteDC(printer);
    ASSERT_GT(margin, 0);
    struct {
        const char *what;
        std::vector<int> narrow;  // the first columns' widths; the rest are wide
        int printed;              // columns on the page
    } cases[] = {
        {"every column wide", {}, 1},
        {"three narrow columns first", {5, 10, 6}, 4},
    };
    for (auto &c : cases) {
        std::vector<int> widths(kColumns, kWide), aligns(kColumns, QVPRINT_ALIGN_RIGHT);
        std::copy(c.narrow.begin(), c.narrow.end(), widths.begin());
        // A heading and three rows, each cell naming its line and column.
        std::string text;
        std::vector<std::string> want;
        for (int line = 0; line < 4; line++) {
            for (int col = 0; col < kColumns; col++) {
                std::string cell = "L" + std::to_string(line) + "C" + std::to_string(col);
                text += (col ? "\a" : "") + cell;
                if (col < c.printed) want.push_back(cell);
            }
            text += "\n";
        }
        ASSERT_TRUE(WriteBytes(p.file, text));
        const std::string job = p.dir.file(std::string("wide-") + std::to_string(c.narrow.size()) + ".ps");
        p.Set("Suite PostScript", 10, job);
        LoadPrintConfigSFnV("QVPRINT", p.ini.c_str());
        SetTitleFnV("Wide columns");
        EnableColumnNameFnV(1);
        SetDelimiterFnUB(7);
        DrawnCells drawn;
        ASSERT_TRUE(drawn.ok()) << "QvPrint.dll imports no DrawTextA to watch";
        EXPECT_TRUE(PrintFileFnBL(p.file.c_str(), widths.data(), aligns.data(), kColumns)) << c.what;
        EXPECT_TRUE(FileExists(job)) << c.what;
        std::vector<std::string> got;
        int outside = 0;
        std::string first;
        for (auto &cell : drawn.cells) {
            got.push_back(cell.text);
            if (cell.box.left >= left && cell.box.left < cell.box.right && cell.box.right <= right) continue;
            if (outside++ == 0)
                first = cell.text + " in " + std::to_string(cell.box.left) + ".." + std::to_string(cell.box.right);
        }
        EXPECT_EQ(outside, 0) << c.what << ": cells outside the margins " << left << ".." << right << ", the first "
                               << first;
        EXPECT_EQ(got.size(), want.size()) << c.what;
        EXPECT_EQ(got, want) << c.what;
        // The last column on the page, a wide one, reaches the margin.
        ASSERT_FALSE(drawn.cells.empty()) << c.what;
        EXPECT_EQ(drawn.cells.back().box.right, right) << c.what;
    }
}
