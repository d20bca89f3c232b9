// Batch files through the engine's inner library: opening and closing,
// cells and status writes, the next printable row, batch printing row by
// row with the driver's printed reports, resuming an interrupted row and
// the name checks. The batch files are built in the test from the record
// layout.
#include "host.h"
#include <string.h>
#include <algorithm>
#include "batch.h"
#include "batchres.h"
#include "boxwatch.h"
#include "callup.h"
#include "callupres.h"
#include "engine.h"
#include "engineres.h"
#include "driver.h"
#include "filebytes.h"
#include "fmtfile.h"
#include "fmtfixture.h"
#include "frontdata.h"
#include "history.h"
#include "inputs.h"
#include "labellers.h"
#include "macrec.h"
#include "openfmt.h"
#include "prdriver.h"
#include "printroad.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// A batch file: a record file with the batch's attribute word, names and
// saved count in its header.
struct BatchBytes {
    // The record layout, field table and rows that Bytes() turns into header, table and records
    // before the batch's own header words are laid over them.
    DbsBytes db;
    // Written as a 16-bit word at header offset 2, over whatever the record header holds there;
    // the tests set it from BTH_ATTR_DBS and BTH_ATTR_KEYS.
    unsigned attr = 0;
    // Three names of 86 bytes each at header offsets 156, 242 and 328 (156 + 86 * i); the tests
    // put format paths here, or under BTH_ATTR_DBS the format list's path in names[0].
    std::string names[3];
    // The saved pair of an interrupted row, at header offsets 2106 and 2110: labels still to print
    // and the row they belong to. A remain of 0 leaves nothing to resume, as the "nothing saved"
    // case of AnInterruptedRowResumes shows.
    int32_t remain = 0, rowNo = 0;

    // Forwards to the record layout and returns the batch itself, so columns can be chained in
    // order; each column's offset is set by DbsBytes from the columns added before it.
    BatchBytes &Add(const std::string &name, long length, unsigned kind = DBS_FK_DATA)
    {
        db.Add(name, length, kind);
        return *this;
    }
    // A row of cells, each put at its column's offset.
    BatchBytes &Row(const std::vector<std::string> &cells)
    {
        // The row starts as recordSize NUL bytes, so a cell shorter than its column is NUL-padded
        // and a column given no cell stays all NUL.
        std::string r((size_t)db.recordSize, '\0');
        // Cells past the number of columns are dropped; cells are laid in column order, so a later
        // column's cell is written over any bytes an earlier, longer cell ran into.
        for (size_t i = 0; i < cells.size() && i < db.fields.size(); i++)
            r.replace((size_t)db.fields[i].offset, cells[i].size(), cells[i]);
        db.records.push_back(r);
        return *this;
    }
    std::string Bytes() const
    {
        // The record header comes first; the attribute word, the three names and the saved pair
        // are then written over it at fixed offsets.
        std::string h = db.Header();
        PutU16(h, 2, attr);
        for (int i = 0; i < 3; i++)
            PutText(h, 156 + 86 * i, names[i]);
        PutU32(h, 2106, (unsigned long)remain);
        PutU32(h, 2110, (unsigned long)rowNo);
        // Header, field table, records: the tests count byte offsets from this order, with a
        // 2272-byte header and 656 bytes per field entry (see StatusWritesStayInTheirCell).
        return h + db.FieldTable() + db.Records();
    }
};

// Item, quantity and status columns.
BatchBytes Jobs(const std::vector<std::pair<const char *, char>> &rows)
{
    // Three columns in this order make column 1 the quantity column and column 2 the status
    // column, which OpenAndCloseKeepTheEngineState checks.
    BatchBytes b;
    b.Add("Item", 20).Add("Qty", 8, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    int n = 0;
    for (auto &r : rows)
        b.Row({"item" + std::to_string(n++), r.first, std::string(1, r.second)});
    return b;
}

std::string Mark(int index)
{
    char text[64] = "";
    // The index goes to the utility library as a byte; the text is cut to fit 64 bytes, and an
    // index it has no text for leaves the empty string.
    GetSpecialStringFnSW(text, sizeof text, (BYTE)index);
    return text;
}

class Batch : public testing::Test {
public:
    void SetUp() override
    {
        // The engine attaches to the test executable's own module, so string loads and windows
        // resolve against it.
        EngineAttachFnV(GetModuleHandleA(nullptr));
        // Notifications go to the test's front window, whose reached list the tests read back
        // through Texts().
        VB_SetWindow(notify.hwnd, VBW_NOTIFY);
        Fresh();
    }
    void TearDown() override
    {
        // Closing first and then clearing the path keeps a batch left open by a failed assertion
        // from carrying over into the next test.
        CloseBatchFileFnV();
        g_Batch.Path[0] = '\0';
        Fresh();
        VB_SetWindow(nullptr, VBW_NOTIFY);
        EngineDetachFnV();
        // Deleting both keys of the "Print Condition" section keeps a resume count written by one
        // test from being read by the next.
        for (const char *key : {"LineNo", "PrintedNo"})
            WritePrivateProfileStringA("Print Condition", key, nullptr, ZOLGetIniFileName());
    }
    void Fresh()
    {
        // Each test starts from the same engine state: labellers enabled, resuming off, no saved
        // row and no notifications.
        FreshEngineStateFnV();
        for (auto &r : g_MacRecords)
            r.SetMacDisabledFnV(0);
        BatchResumeOn = FALSE;
        // -1 is the value GetBatchSavedRowFnI reports when nothing is saved, as VB_CloseBthFile in
        // OpeningAndClosingForTheFrontEnd shows.
        BatchSavedRow = -1;
        notify.reached.clear();
    }
    std::string Write(const BatchBytes &b, const char *name = "jobs.bth")
    {
        std::string path = dir.file(name);
        // EXPECT rather than ASSERT lets a case of a table go on to report its own failures after
        // a failed write.
        EXPECT_TRUE(WriteBytes(path, b.Bytes()));
        return path;
    }
    std::string Open(const BatchBytes &b)
    {
        // Closing before writing lets a test open batch after batch under the same file name
        // without its open handle on the file.
        CloseBatchFileFnV();
        std::string path = Write(b);
        EXPECT_TRUE(OpenBatchFileFnBL(path.c_str()));
        // The open's own notifications are dropped, so Texts() shows only what later calls send.
        notify.reached.clear();
        return path;
    }
    std::vector<std::string> Texts() const { return notify.Texts(); }
    // One character per row as GetBatchRowStatusFnI reports it, up to the header's record count; a
    // row the file does not hold would show as the char of -1.
    std::string Statuses() const
    {
        std::string s;
        for (int r = 0; r < g_Batch.Header.lRecordCount; r++)
            s += (char)GetBatchRowStatusFnI(r);
        return s;
    }
    static PrintCountSt Counts()
    {
        PrintCountSt c;
        GetPrintCountFnV(&c);
        return c;
    }
    // One label of the labeller at the queue's head reported printed.
    void Printed()
    {
        // Labeller 0 is put at the head of the queue first, so the reply below is taken as its
        // report.
        PushFirstPrinterFnBL(0);
        PrintedInfoSt info = {'0', '0', '0', {'0', '1', '2', '0'}, 0};
        // The fake driver feeds the report to the engine's reply hook, which answers 1 when the
        // report is taken; ASSERT stops the test at a report the engine refuses.
        ASSERT_EQ(fake.CallDoReply1(&info), 1);
    }

    FrontWindow notify;
    ScratchDir dir{"batch"};
    FakeDriver fake;
};

TEST_F(Batch, OpenAndCloseKeepTheEngineState)
{
    BatchBytes b = Jobs({{"5", '1'}, {"2", '1'}});
    // rowNo 1 and remain 3 form a saved pair, which the open reports as saved row 1 and keeps in
    // the header copy.
    b.rowNo = 1;
    b.remain = 3;
    // SpecialMode 1 and labeller 2 disabled before the open: the open clears both and the close
    // brings both back, so the engine keeps them aside for the batch's lifetime.
    g_Engine.SpecialMode = 1;
    g_MacRecords[2].SetMacDisabledFnV(1);
    std::string path = Write(b);
    ASSERT_TRUE(OpenBatchFileFnBL(path.c_str()));
    EXPECT_TRUE(IsBatchOpenFnBL());
    EXPECT_FALSE(IsBatchPrintingFnBL());
    // The status column is column 2 of Jobs' three; the quantity column, column 1, is kept in
    // g_Batch.
    EXPECT_EQ(GetBatchStatNoFnI(), 2);
    EXPECT_EQ(g_Batch.QuantityColumn, 1);
    // An open batch has no current row until printing is switched on.
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_NO_ROW);
    EXPECT_EQ(GetBatchSavedRowFnI(), 1);
    EXPECT_EQ(g_Engine.SpecialMode, 0);
    EXPECT_FALSE(IsMacDisabledFnBL(2));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"00220", "01220", "02220", "03220"}));
    DbsHeaderSt header;
    EXPECT_EQ(GetBatchHeaderFnI(&header), DBS_HEADER_SIZE);
    EXPECT_EQ(header.lBthRemain, 3);
    DbsFieldSt field;
    EXPECT_EQ(GetBatchColumnFnI(1, &field), DBS_FIELD_SIZE);
    EXPECT_STREQ(field.szName, "Qty");
    // Column 3 is past the three columns, so the read is refused with -1.
    EXPECT_EQ(GetBatchColumnFnI(3, &field), -1);

    notify.reached.clear();
    CloseBatchFileFnV();
    EXPECT_FALSE(IsBatchOpenFnBL());
    EXPECT_EQ(g_Engine.SpecialMode, 1);
    EXPECT_TRUE(IsMacDisabledFnBL(2));
    EXPECT_FALSE(IsMacDisabledFnBL(1));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"00220", "01220", "02220", "03220"}));
    // With no batch open the header and status column reads answer -1.
    EXPECT_EQ(GetBatchHeaderFnI(&header), -1);
    EXPECT_EQ(GetBatchStatNoFnI(), -1);
    // The path outlives the close so a later SaveBatchPrintedNoFnV can still find the file;
    // TearDown clears it.
    EXPECT_STREQ(g_Batch.Path, path.c_str()) << "the path stays for the progress save";
}

TEST_F(Batch, FilesThatCannotBeReadAreRefused)
{
    // The full bytes of a one-row batch, cut below for the short-file cases.
    std::string whole = Jobs({{"5", '1'}}).Bytes();
    std::string readOnly = dir.file("locked.bth");
    // Rows of no bytes take no room: any count of them seems to be there.
    BatchBytes empty;
    // Columns of width 0 make recordSize 0, so a declared count of 0x7FFFFFFF rows needs no bytes
    // and the file's size cannot show the count is false; the open still refuses it as broken.
    empty.Add("Item", 0).Add("Qty", 0, DBS_FK_QUANTITY).Add("Status", 0, DBS_FK_STATUS);
    empty.db.declaredCount = 0x7FFFFFFF;
    ASSERT_TRUE(WriteBytes(readOnly, whole));
    // The file is made read-only so the engine's open for writing fails.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    struct {
        const char *what;
        std::string path;
        std::string bytes;       // written first unless empty
        // 0 means the box text is the utility library's and is not compared.
        UINT message;            // the engine's message, 0 for the utility library's
        // Number of message boxes expected: none for an empty path, one for each other refusal.
        size_t boxes;
    } cases[] = {
        {"no path", "", "", 0, 0},
        {"a missing file", dir.file("missing.bth"), "", 0, 1},
        {"a header cut short", dir.file("short.bth"), whole.substr(0, 2000), IDS_QVE_BATCH_BROKEN, 1},
        {"a field table cut short", dir.file("fields.bth"), whole.substr(0, 2272 + 656 + 100), IDS_QVE_BATCH_BROKEN, 1},
        {"a read-only file", readOnly, "", 0, 1},
        {"2^31 rows of no bytes", dir.file("nobytes.bth"), empty.Bytes(), IDS_QVE_BATCH_BROKEN, 1},
    };
    // The cut lengths: 2000 bytes ends inside the 2272-byte header; 2272 + 656 + 100 holds the
    // header, one field entry and 100 bytes of the second.
    for (auto &c : cases) {
        if (!c.bytes.empty()) {
            // Cases with no bytes use a file set up beforehand or none at all.
            ASSERT_TRUE(WriteBytes(c.path, c.bytes));
        }
        BoxWatch watch;
        EXPECT_FALSE(OpenBatchFileFnBL(c.path.c_str())) << c.what;
        EXPECT_FALSE(IsBatchOpenFnBL()) << c.what;
        ASSERT_EQ(watch.seen.size(), c.boxes) << c.what << Describe(watch);
        if (c.message) {
            char text[256];
            LoadStringFnI(c.message, text, sizeof text);
            // The engine's box carries both its own text and the path of the file it refused.
            EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << c.what;
            EXPECT_NE(watch.seen[0].text.find(c.path), std::string::npos) << c.what;
        }
    }
    // The failed open must not create the missing file.
    EXPECT_FALSE(FileExists(dir.file("missing.bth"))) << "a missing batch is not made";
    // The attribute is cleared so the scratch directory can be removed.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Batch, CellsAreReadWithinTheCallersBuffer)
{
    BatchBytes b;
    // Status first, so column 0 is the status cell and column 1 a 10-byte text cell.
    b.Add("Status", 1, DBS_FK_STATUS).Add("Text", 10).Add("Qty", 4, DBS_FK_QUANTITY);
    for (char s : {'1', '2', '0', 'x'})
        b.Row({std::string(1, s), "ABCDEFGHIJ", "1"});
    Open(b);
    // "<15>" and "<16>" stand for the utility library's marks of pending
    // and done rows; nullptr for a refused read.
    struct {
        int row, column, size;
        const char *want;
    } cases[] = {
        {0, 0, 64, "<15>"}, {1, 0, 64, "<16>"},
        {2, 0, 64, "  "}, {3, 0, 64, "  "}, {3, 0, 2, " "}, {3, 0, 1, ""},
        {0, 1, 64, "ABCDEFGHIJ"}, {0, 1, 11, "ABCDEFGHIJ"}, {0, 1, 4, "ABC"}, {0, 1, 1, ""},
        {4, 1, 64, nullptr}, {-1, 1, 64, nullptr}, {0, 3, 64, nullptr}, {0, -1, 64, nullptr},
    };
    // Worked sizes: "ABCDEFGHIJ" is 10 bytes, so it fits whole in 11 with its NUL, and in 4 only
    // "ABC" fits; an unmarked status is two spaces, cut to one space in 2 and to nothing in 1.
    for (auto &c : cases) {
        // 0x5A fills the buffer so any byte written past the given size shows up in the check
        // below.
        std::string buffer(80, '\x5A');
        // The answer is the length of the text written, or -1 for a row or column out of range.
        int n = GetBatchCellFnI(c.row, c.column, &buffer[0], c.size);
        if (!c.want) {
            EXPECT_EQ(n, -1) << c.row << "," << c.column;
            continue;
        }
        std::string want = c.want;
        // The mark cases are compared with the library's own text, so the test holds whatever the
        // marks are.
        if (want == "<15>" || want == "<16>")
            want = Mark(want == "<15>" ? 15 : 16);
        EXPECT_EQ(n, (int)want.size()) << c.row << "," << c.column << " in " << c.size;
        EXPECT_EQ(std::string(buffer.c_str()), want) << c.row << "," << c.column << " in " << c.size;
        // Every byte from the size on must still be 0x5A, so neither text nor its NUL went past
        // the caller's size.
        EXPECT_EQ(buffer.find_first_not_of('\x5A', (size_t)c.size), std::string::npos)
            << "written past " << c.size << " bytes";
    }
    // The two marks must be set and different, or the mark cases above would prove nothing.
    EXPECT_FALSE(Mark(15).empty());
    EXPECT_NE(Mark(15), Mark(16));
}

TEST_F(Batch, StatusWritesStayInTheirCell)
{
    // Widths of 1, 3 and 6 bytes show the status write clears the whole cell but nothing past it.
    for (long width : {1L, 3L, 6L}) {
        BatchBytes b;
        // Two bytes before the status cell put it at record offset 2, with a column after it to
        // catch a write that runs over.
        b.Add("Before", 2).Add("Status", width, DBS_FK_STATUS).Add("After", 2).Add("Qty", 2, DBS_FK_QUANTITY);
        b.Row({"bb", "1xxxxx", "aa", "1"}).Row({"bb", "1xxxxx", "aa", "1"});
        // The header claims a third row the file does not hold, so row 2 must be refused for
        // writes and reads alike.
        b.db.declaredCount = 3;   // one row more than the file holds
        std::string path = Open(b);
        EXPECT_EQ(SetBatchRowStatusFnI(1, BTH_ROW_DONE), 1) << width;
        // Row 2 lies past the file's records although the header counts it.
        EXPECT_EQ(SetBatchRowStatusFnI(2, BTH_ROW_DONE), -1) << "a row past the records, " << width;
        EXPECT_EQ(SetBatchRowStatusFnI(-1, BTH_ROW_DONE), -1) << width;
        EXPECT_EQ(GetBatchRowStatusFnI(2), -1) << width;
        CloseBatchFileFnV();
        std::string bytes;
        ASSERT_TRUE(ReadBytes(path, &bytes));
        std::string want = b.Bytes();
        // Row 1's status cell: 2272-byte header, four field entries of 656 bytes, all of row 0,
        // then 2 bytes into row 1.
        size_t at = 2272 + 4 * 656 + (size_t)b.db.recordSize + 2;
        // The expected file: row 1's status becomes '2' followed by width - 1 NULs, and every
        // other byte is as written.
        want.replace(at, (size_t)width, std::string("2") + std::string((size_t)width - 1, '\0'));
        // Compared as hex so a differing byte is readable in the failure.
        EXPECT_EQ(Hex(bytes), Hex(want)) << width;
    }
    // Any cell takes at most four bytes of a value, NUL over the rest.
    BatchBytes b;
    b.Add("Text", 6).Add("Status", 1, DBS_FK_STATUS);
    b.Row({"zzzzzz", "1"});
    std::string path = Open(b);
    // A 7-byte value for a 6-byte cell is taken without refusal.
    EXPECT_EQ(SetBatchCellFnBL(0, 0, "ABCDEFG", 7), 1);
    EXPECT_EQ(SetBatchCellFnBL(0, 0, "ABCDEFG", 2), 1);
    char text[16];
    // The second, 2-byte write leaves only "AB", so the bytes the longer first write put there are
    // cleared.
    EXPECT_EQ(GetBatchCellFnI(0, 0, text, sizeof text), 2);
    EXPECT_STREQ(text, "AB");
}

// A header that counts far more rows than the file holds: the search for
// the next printable row goes as far as the file, and answers at once.
TEST_F(Batch, TheNextRowIsLookedForOnlyAsFarAsTheFile)
{
    BatchBytes b = Jobs({{"5", '1'}, {"3", '1'}});
    // 3000000 declared rows against 2 held.
    b.db.declaredCount = 3000000;
    Open(b);
    // Row 0 is printable, so a start of -1 answers it without a search.
    EXPECT_EQ(NextPrintableRowFnI(-1), 0);
    // GetTickCount differences are taken unsigned, so a tick counter wrap between the two reads
    // still gives the elapsed time.
    const DWORD start = GetTickCount();
    EXPECT_EQ(NextPrintableRowFnI(2), -1);
    // Under a second: the search stops at the two held rows and does not walk the three million
    // declared.
    EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST_F(Batch, TheNextPrintableRow)
{
    // Rows as (quantity, status): (5,1) (0,1) (3,0) (0,0) (2,2) (4,x) (4,1); only rows with status
    // '1' and a quantity above 0 are printable, so rows 0 and 6.
    Open(Jobs({{"5", '1'}, {"0", '1'}, {"3", '0'}, {"0", '0'}, {"2", '2'}, {"4", 'x'}, {"4", '1'}}));
    EXPECT_EQ(NextPrintableRowFnI(-1), 0);
    EXPECT_EQ(Statuses(), "11002x1") << "nothing passed before the first printable row";
    // From row 1 on: rows 1 and 3 have quantity 0 and are marked '2' as passed, row 2 (status '0',
    // quantity 3) and rows 4 and 5 keep their status, and row 6 is found.
    EXPECT_EQ(NextPrintableRowFnI(1), 6);
    EXPECT_EQ(Statuses(), "12022x1");
    // One notification for each of the two rows passed.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"00190", "00190"}));
    // The search is inclusive of its start: 7 is past the seven rows and -5 before them, so both
    // start at row 0.
    EXPECT_EQ(NextPrintableRowFnI(7), 0) << "a start past the rows starts over";
    EXPECT_EQ(NextPrintableRowFnI(-5), 0);
    SetBatchRowStatusFnI(0, BTH_ROW_DONE);
    SetBatchRowStatusFnI(6, BTH_ROW_SKIP);
    // With row 0 done and row 6 skipped no printable row is left, so -1.
    EXPECT_EQ(NextPrintableRowFnI(0), -1);

    BatchBytes empty = Jobs({});
    Open(empty);
    // A batch of no rows has nothing to find.
    EXPECT_EQ(NextPrintableRowFnI(0), -1);
    BatchBytes noStatus;
    noStatus.Add("Item", 4).Add("Qty", 4, DBS_FK_QUANTITY).Row({"a", "1"});
    Open(noStatus);
    // Without a status column no row counts as printable.
    EXPECT_EQ(NextPrintableRowFnI(0), -1);
}

TEST_F(Batch, RowsPrintOneAfterAnother)
{
    // The fake driver must be loaded; its reply hook is set to the engine's DoReply1 so Printed()
    // reaches the engine.
    ASSERT_TRUE(fake.Loaded());
    fake.UseDoReply1(DoReply1);
    // Quantities 2, 0, 1: row 0 prints two labels, row 1 is passed, row 2 prints one.
    Open(Jobs({{"2", '1'}, {"0", '1'}, {"1", '1'}}));
    SetBatchModeFnV(TRUE);
    EXPECT_TRUE(IsBatchPrintingFnBL());
    EXPECT_EQ(GetBatchCurrentRowFnI(), 0);
    // Switching on loads row 0: quantity 2, both labels remaining, nothing counted up yet.
    PrintCountSt c = Counts();
    EXPECT_EQ(c.countUp, 0u);
    EXPECT_EQ(c.quantity, 2u);
    EXPECT_EQ(c.remaining, 2u);
    auto texts = Texts();
    // The switch sends "00200" once and ends on "00540".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "00200"), 1);
    EXPECT_EQ(texts.back(), "00540");

    // One of row 0's two labels: one remaining, and no status changes while the row is unfinished.
    Printed();
    EXPECT_EQ(Counts().remaining, 1u);
    EXPECT_EQ(Statuses(), "111");
    EXPECT_TRUE(VB_CheckNonstopPrintFnBL());
    Printed();
    // Row 0's last label marks it '2' and the search for the next row passes row 1 of quantity 0
    // on to row 2.
    EXPECT_EQ(Statuses(), "221") << "row 0 printed, row 1 of quantity 0 passed";
    EXPECT_EQ(GetBatchCurrentRowFnI(), 2);
    EXPECT_EQ(Counts().quantity, 1u);
    EXPECT_EQ(Counts().remaining, 1u);
    // Row 2 became the saved row when it was loaded.
    EXPECT_EQ(GetBatchSavedRowFnI(), 2);

    Printed();
    // Row 2's only label ends the batch: no rows left, counts cleared and nonstop printing off.
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_EQ(Counts().quantity, 0u);
    EXPECT_EQ(Counts().remaining, 0u);
    EXPECT_FALSE(VB_CheckNonstopPrintFnBL());
    EXPECT_TRUE(IsBatchOpenFnBL());
    // The batch stays open and its load-failed flag stays 0: the batch ended by running out of
    // rows, not by a failed load.
    EXPECT_EQ(GetBatchFlagFnI(), 0);
    // The hook is cleared so later tests do not reach this engine state through the fake driver.
    fake.UseDoReply1(nullptr);
}

TEST_F(Batch, PrintingWithNothingLeftKeepsTheBatchOpen)
{
    // Row 0 is already done and row 1 has quantity 0, so the switch finds no row to load.
    Open(Jobs({{"3", '2'}, {"0", '1'}}));
    SetBatchModeFnV(TRUE);
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_EQ(Counts().quantity, 0u);
    EXPECT_EQ(Counts().remaining, 0u);
    EXPECT_TRUE(IsBatchOpenFnBL());
    // Row 1 was passed by the search and marked '2' like a printed row.
    EXPECT_EQ(Statuses(), "22");
}

TEST_F(Batch, RowsWithoutAQuantityColumnPrintOneLabel)
{
    ASSERT_TRUE(fake.Loaded());
    fake.UseDoReply1(DoReply1);
    BatchBytes b;
    // No quantity column: each row prints one label.
    b.Add("Item", 8).Add("Status", 1, DBS_FK_STATUS).Row({"a", "1"}).Row({"b", "1"});
    Open(b);
    SetBatchModeFnV(TRUE);
    // One label for the first row.
    EXPECT_EQ(Counts().quantity, 1u);
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), 1);
    EXPECT_EQ(Counts().remaining, 1u);
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_EQ(Statuses(), "22");
    fake.UseDoReply1(nullptr);
}

TEST_F(Batch, AnInterruptedRowResumes)
{
    const char *ini = ZOLGetIniFileName();
    // Reads a key of the engine's ini section, "-" when the key is absent.
    auto Setting = [&](const char *key) {
        char v[32];
        GetPrivateProfileStringA("Print Condition", key, "-", v, sizeof v, ini);
        return std::string(v);
    };
    struct {
        const char *what;
        BOOL resume;
        int32_t remain;
        // Loading another row first uses up the saved pair, so row 4 loads with its full quantity.
        int firstLoad;            // a row loaded before row 4, -1 none
        uint32_t remaining;       // row 4's count after its load
        const char *lineNo, *printedNo;
        bool resumedNotice;
    } cases[] = {
        {"resume on", TRUE, 30, -1, 30, "4", "70", true},
        {"resume off", FALSE, 30, -1, 100, "4", "0", true},
        {"another row first", TRUE, 30, 2, 100, "0", "0", false},
        {"nothing left of it", TRUE, 100, -1, 100, "-", "-", false},
        {"nothing saved", TRUE, 0, -1, 100, "0", "0", false},
    };
    for (auto &c : cases) {
        // Both keys are deleted before each case so one case's values do not show in the next.
        for (const char *key : {"LineNo", "PrintedNo"})
            WritePrivateProfileStringA("Print Condition", key, nullptr, ini);
        // Row 4's quantity 100 differs from the other rows' 5, so remaining shows which count the
        // load took.
        BatchBytes b = Jobs({{"5", '1'}, {"5", '1'}, {"5", '1'}, {"5", '1'}, {"100", '1'}});
        b.remain = c.remain;
        b.rowNo = 4;
        std::string path = Open(b);
        BatchResumeOn = c.resume;
        // Set directly so the row load runs as it does while the batch prints.
        g_Batch.Printing = TRUE;
        if (c.firstLoad >= 0) {
            ASSERT_TRUE(LoadBatchRowFnBL(c.firstLoad));
            for (const char *key : {"LineNo", "PrintedNo"})
                WritePrivateProfileStringA("Print Condition", key, nullptr, ini);
        }
        notify.reached.clear();
        ASSERT_TRUE(LoadBatchRowFnBL(4)) << c.what;
        if (c.firstLoad >= 0) {
            // The saved count went with the first load.
            EXPECT_EQ(Setting("LineNo"), "0") << c.what;
        } else {
            EXPECT_EQ(Setting("LineNo"), c.lineNo) << c.what;
            EXPECT_EQ(Setting("PrintedNo"), c.printedNo) << c.what;
        }
        EXPECT_EQ(Counts().quantity, 100u) << c.what;
        EXPECT_EQ(Counts().remaining, c.remaining) << c.what;
        auto texts = Texts();
        // "00310" counts the resumed notification: once when it is expected, otherwise never.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "00310"), c.resumedNotice ? 1 : 0) << c.what;
        EXPECT_EQ(GetBatchSavedRowFnI(), 4);
        CloseBatchFileFnV();
        std::string bytes;
        ASSERT_TRUE(ReadBytes(path, &bytes));
        // The 166 bytes from 2106 to the header's end at 2272 are all zero after the close: the
        // loads clear the saved pair in the file as well.
        EXPECT_EQ(bytes.substr(2106, 166), std::string(166, '\0')) << c.what << ": the saved pair is used once";
    }
}

TEST_F(Batch, ProgressIsSavedInTheHeader)
{
    ASSERT_TRUE(fake.Loaded());
    fake.UseDoReply1(DoReply1);
    // Row 0 of 5 labels and row 1 of 7.
    std::string path = Open(Jobs({{"5", '1'}, {"7", '1'}}));
    SetBatchModeFnV(TRUE);
    Printed();
    // Two of row 0's five labels printed: three remain.
    Printed();
    // Printing off keeps the counts; on again, the same row gets them back.
    SetBatchModeFnV(FALSE);
    // Switching off clears the counts and the current row.
    EXPECT_EQ(Counts().quantity, 0u);
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_NO_ROW);
    SetBatchModeFnV(TRUE);
    EXPECT_EQ(Counts().quantity, 5u);
    // Switching on again reloads row 0 with its three labels left, not five.
    EXPECT_EQ(Counts().remaining, 3u);

    // Writes the interrupted row's pair into the header and closes the batch.
    SaveBatchProgressFnV();
    EXPECT_FALSE(IsBatchOpenFnBL()) << "saving closes the batch";
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, &bytes));
    // 3 labels left of row 0, at the offsets BatchBytes writes them to.
    EXPECT_EQ(GetU32(bytes, 2106), 3u);
    EXPECT_EQ(GetU32(bytes, 2110), 0u);
    ASSERT_TRUE(OpenBatchFileFnBL(path.c_str()));
    // The reopened batch reports the pair's row as its saved row.
    EXPECT_EQ(GetBatchSavedRowFnI(), 0);
    CloseBatchFileFnV();

    // A batch deleted meanwhile is not made again; the count it cannot keep
    // is not lost without a word.
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    {
        BoxWatch watch;
        // The batch was deleted after its close: the save answers false and shows one box.
        EXPECT_FALSE(SaveBatchPrintedNoFnV(9, 1));
        EXPECT_EQ(watch.seen.size(), 1u) << Describe(watch);
    }
    // The save must not recreate the deleted file.
    EXPECT_FALSE(FileExists(path));
    fake.UseDoReply1(nullptr);
}

TEST_F(Batch, ProgressTheFileDoesNotTakeIsReported)
{
    ASSERT_TRUE(fake.Loaded());
    fake.UseDoReply1(DoReply1);
    char shown[256];
    LoadStringFnI(IDS_QVE_BATCH_WRITE, shown, sizeof shown);
    // An empty message would make every find below match, so the test requires a text.
    ASSERT_TRUE(shown[0]);
    // Checks one box was shown and that it carries both the write-error text and the batch's path.
    auto ToldOnce = [&](const BoxWatch &watch, const std::string &path, const char *what) {
        ASSERT_EQ(watch.seen.size(), 1u) << what << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(shown), std::string::npos) << what << watch.seen[0].text;
        EXPECT_NE(watch.seen[0].text.find(path), std::string::npos) << what << watch.seen[0].text;
    };
    // The batch's handle swapped for one that only reads: every write of
    // the engine's own fails.
    auto ReadOnlyHandle = [&](const std::string &path) {
        // Sharing write keeps the file openable by the engine's other opens while this handle only
        // reads.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The engine's own handle is closed before the swap, so its writes now go to the read-only
        // handle and fail while reads still succeed.
        CloseHandle((HANDLE)(INT_PTR)g_Batch.File);
        g_Batch.File = (HFILE)(INT_PTR)h;
    };

    // The printed status of a finished row: the batch goes no further.
    std::string path = Open(Jobs({{"1", '1'}, {"2", '1'}}));
    SetBatchModeFnV(TRUE);
    ASSERT_EQ(GetBatchCurrentRowFnI(), 0);
    ReadOnlyHandle(path);
    {
        BoxWatch watch;
        // The status write fails: one box, the load-failed flag set to 1, and row 0 stays current
        // with both statuses still '1'.
        Printed();
        ToldOnce(watch, path, "status");
    }
    EXPECT_EQ(GetBatchFlagFnI(), 1);
    EXPECT_EQ(GetBatchCurrentRowFnI(), 0) << "no next row is loaded";
    EXPECT_EQ(Statuses(), "11");

    // A row of quantity 0 passed by the search.
    path = Open(Jobs({{"0", '1'}, {"2", '1'}}));
    ReadOnlyHandle(path);
    {
        BoxWatch watch;
        // The search still answers row 1 though marking row 0 passed failed, and reports the
        // failure once.
        EXPECT_EQ(NextPrintableRowFnI(0), 1);
        ToldOnce(watch, path, "quantity 0");
    }

    // The saved pair that a row load clears: the row is not loaded.
    BatchBytes saved = Jobs({{"5", '1'}, {"9", '1'}});
    saved.remain = 4;
    saved.rowNo = 1;
    path = Open(saved);
    ReadOnlyHandle(path);
    // Set directly so LoadBatchRowFnBL clears the saved pair as during printing.
    g_Batch.Printing = TRUE;
    {
        BoxWatch watch;
        // Clearing the pair in the file fails, so the load fails.
        EXPECT_FALSE(LoadBatchRowFnBL(1));
        ToldOnce(watch, path, "resume pair");
    }
    // The header copy keeps remain 4, matching the file that could not be written.
    EXPECT_EQ(g_Batch.Header.lBthRemain, 4) << "the copy stays as the file has it";
    CloseBatchFileFnV();

    // The count of an interrupted row, into a batch marked read-only since
    // it was opened.
    path = Open(Jobs({{"5", '1'}}));
    SetBatchModeFnV(TRUE);
    // One of five labels printed leaves an interrupted row to save.
    Printed();
    // Read-only is set after the open; the save must report its failure and leave the file's bytes
    // as they were.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string before;
    ASSERT_TRUE(ReadBytes(path, &before));
    {
        BoxWatch watch;
        // The front end's call to keep the interrupted row's count.
        VB_SaveBthPrintedNo();
        ToldOnce(watch, path, "saved count");
    }
    std::string after;
    ASSERT_TRUE(ReadBytes(path, &after));
    EXPECT_EQ(after, before);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    fake.UseDoReply1(nullptr);
}

TEST_F(Batch, FormatInputsNeedTheirColumns)
{
    // A format with input items named in their text, one of a database slot.
    auto Format = [&](const char *file, const std::vector<std::pair<std::string, unsigned>> &inputs) {
        // Each input is a column text item with its name at FMT_VALUE_AT_TEXT; the last argument
        // is 0x80 joined with the pair's number, so "weight" gets 0x81.
        FmtBytes f;
        for (auto &in : inputs) {
            std::string body(FMT_VALUE_AT_TEXT + 40, '\0');
            PutText(body, FMT_VALUE_AT_TEXT, in.first);
            f.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, body, 0x80 | in.second);
        }
        // A plain text item closes the format; it is not an input and needs no column.
        f.Item(ITEM_KIND_TEXT, std::string(FMT_VALUE_AT_TEXT + 40, '\0'));
        std::string path = dir.file(file);
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    };
    // "price" and "NAME" match the batch's "PRICE" and "Name": column names are matched whatever
    // their case.
    std::string good = Format("good.fhd", {{"price", 0}, {"NAME", 0}});
    // "weight" is numbered 1 and has no batch column.
    std::string slot = Format("slot.fhd", {{"price", 0}, {"weight", 1}});
    struct {
        const char *what;
        unsigned attr;
        std::string format;
        // The name the refusal box shows in brackets after the format path.
        const char *missing;   // the item named in 41004, nullptr when accepted
    } cases[] = {
        {"every input has a column", 0, good, nullptr},
        {"a slot column without a batch column", 0, slot, "weight"},
        {"keys: slot items are the database's", BTH_ATTR_KEYS, slot, nullptr},
    };
    for (auto &c : cases) {
        BatchBytes b;
        b.attr = c.attr;
        // The format is named in names[1], so the checks run for a format that is not the first
        // one.
        b.names[1] = c.format;
        b.Add("Name", 8).Add("PRICE", 8).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
        b.Row({"n", "1", "1", "1"});
        BoxWatch watch;
        std::string path = Write(b);
        // The open fails exactly when an input lacks its column.
        EXPECT_EQ(OpenBatchFileFnBL(path.c_str()), c.missing ? FALSE : TRUE) << c.what;
        if (!c.missing) {
            EXPECT_TRUE(watch.seen.empty()) << c.what << Describe(watch);
            // A format given alone is checked the same way.
            EXPECT_TRUE(CheckBatchNamesFnBL(good.c_str())) << c.what;
            // The slot format passes alone only when the batch is keyed, whose slot items are
            // filled from the database.
            EXPECT_EQ(CheckBatchNamesFnBL(slot.c_str()), c.attr ? TRUE : FALSE) << c.what;
            CloseBatchFileFnV();
            continue;
        }
        // A refusal shows two boxes: the missing item after the format path, then the broken-batch
        // text.
        ASSERT_EQ(watch.seen.size(), 2u) << c.what << Describe(watch);
        EXPECT_NE(watch.seen[0].text.find(c.format + " [" + c.missing + "]"), std::string::npos)
            << watch.seen[0].text;
        char text[256];
        LoadStringFnI(IDS_QVE_BATCH_BROKEN, text, sizeof text);
        EXPECT_NE(watch.seen[1].text.find(text), std::string::npos) << watch.seen[1].text;
    }

    // A name of 86 characters or more is refused by its length.
    Open(Jobs({{"1", '1'}}));
    BoxWatch watch;
    // 86 characters leave no room for a terminating NUL in an 86-byte name field, so the name is
    // refused and shown in the box.
    std::string name(86, 'n');
    EXPECT_FALSE(CheckBatchNamesFnBL(name.c_str()));
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_NE(watch.seen[0].text.find(name), std::string::npos);
    watch.seen.clear();
    // A format file that cannot be read also fails the check.
    EXPECT_FALSE(CheckBatchNamesFnBL(dir.file("missing.fhd").c_str())) << "a format that cannot be read";
}

TEST_F(Batch, PureFileNamesCompare)
{
    struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"C:\\fmt\\Label.fhd", "D:\\other\\LABEL.FHD", true},
        {"C:\\a\\x.y.fhd", "C:\\b\\X.Y.bak", true},
        {"C:\\a\\x.fhd", "C:\\a\\y.fhd", false},
        {"C:\\a\\label", "C:\\a\\label.fhd", true},
        {"x.fhd", "y.fhd", true},       // no folder: both names empty
        {"C:\\a\\x.fhd", "x.fhd", false},
    };
    // Names compare without folder and last extension and whatever their case: "x.y.fhd" and
    // "X.Y.bak" both come to "x.y", and "label" has no extension to drop.
    for (auto &c : cases)
        EXPECT_EQ(ComparePureFileNameFnI(c.a, c.b) == 0, c.same) << c.a << " / " << c.b;
}

}  // namespace

namespace {

TEST_F(Batch, PrintChecksRefuseABatchThatCouldNotGoOn)
{
    // Rows of 2 and 3 labels, so the batch is printing with rows still to go.
    Open(Jobs({{"2", '1'}, {"3", '1'}}));
    SetBatchModeFnV(TRUE);
    BoxWatch watch;
    // While the batch can go on the check passes with no box.
    EXPECT_TRUE(VB_CheckPrintConditionFnBL()) << Describe(watch);
    // A later row failed to load: the batch cannot go on.
    g_Batch.LoadFailed = TRUE;
    // With LoadFailed set the check fails and shows the batch-finished box once.
    EXPECT_FALSE(VB_CheckPrintConditionFnBL());
    ASSERT_EQ(watch.seen.size(), 1u);
    char text[256];
    LoadStringFnI(IDS_QVE_BATCH_FINISHED, text, sizeof text);
    EXPECT_NE(watch.seen[0].text.find(text), std::string::npos) << watch.seen[0].text;
}

}  // namespace

namespace {

TEST_F(Batch, KeyedRowsNeedAFormatInTheList)
{
    // The format-list database: product code and the format of the row.
    DbsBytes list;
    // Code and Format columns; the Role call is part of the list's layout as DbsBytes builds it.
    list.Add("Code", 4, DBS_FK_PRODUCT_CODE).Add("Format", 20, DBS_FK_FORMAT_NAME).Role(94, 1);
    // Row A1 names a format; row B2 names none.
    for (auto row : {std::make_pair("A1", "C:\\fmt\\A.fhd"), std::make_pair("B2", "")}) {
        // Each list row is 24 bytes: 4 for the code, 20 for the format name at offset 4.
        std::string r(24, '\0');
        r.replace(0, strlen(row.first), row.first);
        r.replace(4, strlen(row.second), row.second);
        list.Row(r);
    }
    std::string listPath = dir.file("list.dbs");
    ASSERT_TRUE(WriteBytes(listPath, list.Bytes()));

    BatchBytes b;
    b.attr = BTH_ATTR_DBS | BTH_ATTR_KEYS;
    b.names[0] = listPath;
    b.Add("Key", 4, DBS_FK_BTH_KEY0).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    // Keys: A1 (listed with a format), ZZ (not listed), B2 (listed without a format), an empty
    // key, and A1 again.
    for (const char *key : {"A1", "ZZ", "B2", "", "A1"})
        b.Row({key, "1", "1"});
    Open(b);
    // From 1, 2 or 4 the search goes to row 4: rows 1 to 3 are passed for having no format, and
    // start 4 itself counts.
    struct { int start, want; } cases[] = {{-1, 0}, {1, 4}, {2, 4}, {4, 4}};
    for (auto &c : cases)
        EXPECT_EQ(NextPrintableRowFnI(c.start), c.want) << "from " << c.start;
    EXPECT_TRUE(RowHasFormatFnBL(0, listPath.c_str()));
    EXPECT_FALSE(RowHasFormatFnBL(1, listPath.c_str())) << "a key not in the list";
    EXPECT_FALSE(RowHasFormatFnBL(2, listPath.c_str())) << "a row of the list without a format";
    EXPECT_FALSE(RowHasFormatFnBL(3, listPath.c_str())) << "no key";
    // Rows passed for lacking a format keep status '1', unlike rows of quantity 0 which are marked
    // '2'.
    EXPECT_EQ(Statuses(), "11111");
}

}  // namespace

namespace {

// Batches whose rows open formats and fill their input items: the stand-in
// driver bound, labellers 0 to 3 open.
class BatchRows : public Batch {
public:
    void SetUp() override
    {
        // The driver is bound before the base SetUp, so the engine attaches with it in place.
        ASSERT_TRUE(fake.Loaded());
        ASSERT_TRUE(FindPrinterDriverFnBL(PRT_TYPE_LM510_200, &g_Driver));
        Batch::SetUp();
        for (auto &r : g_MacRecords)
            r.IsOpen = 1;
        fake.UseDoReply1(DoReply1);
        // Calls made while setting up are cleared, so CallsOf counts only what a test sends.
        fake.ClearCalls();
    }
    void TearDown() override
    {
        fake.UseDoReply1(nullptr);
        CloseBatchFileFnV();
        // Formats are closed and records reset on every labeller before the batch and driver are
        // let go, so no loaded format outlives the test.
        for (int n = 0; n < ENGINE_LABELLERS; n++) {
            CloseLabellerFmtFnV(n);
            g_MacRecords[n].ResetRecordFnV();
            g_MacRecords[n].IsOpen = 0;
        }
        ClearInputItemsFnV();
        FmtListCount = 0;
        // The history and list paths are cleared so a path set by one test is not used by the
        // next.
        HistoryDefPath[0] = HistoryFilePath[0] = FmtListDbsPath[0] = '\0';
        UnbindPrinterDriverFnBL(&g_Driver);
        Batch::TearDown();
        fake.Reset();
    }
    // A format with column items (values up to 20 bytes) named inputs,
    // item 1 on: typed in, or of database slot 0 for names in slotted.
    std::string Format(const char *name, const std::vector<std::string> &inputs, const std::string &db = "",
                       const std::vector<std::string> &slotted = {})
    {
        // Built by LoadableLabel with the database path db, empty for none.
        FmtBytes f = LoadableLabel(400, db);
        for (auto &input : inputs) {
            std::string text = input;
            // Padded to 40 bytes since the name field is read at a fixed width; a longer name
            // would be cut.
            text.resize(40, '\0');   // the name is read in a fixed width
            bool slot = std::find(slotted.begin(), slotted.end(), input) != slotted.end();
            // The name follows an empty text item body; 0x81 marks a name in slotted as a database
            // slot 0 item, 0x80 one typed in.
            f.Item(ITEM_KIND_TEXT | ITEM_SRC_DBCOLUMN, std::string(TEXT_ITEM_SIZE, '\0') + text, slot ? 0x81 : 0x80);
            // Sets the item's value width to 20 bytes in its 16-bit word at offset 4.
            PutU16(f.items.back(), 4, 20);
        }
        std::string path = dir.file(name);
        EXPECT_TRUE(WriteBytes(path, f.Bytes()));
        return path;
    }
    // A format list serving a labeller for each of formats, which its
    // header names.
    std::string List(const char *name, const std::vector<std::string> &formats)
    {
        std::string path = dir.file(name);
        // Built by FormatListBytes from the count of formats and their paths.
        EXPECT_TRUE(WriteBytes(path, FormatListBytes((int)formats.size(), formats)));
        return path;
    }
    static std::string Loaded(int n)
    {
        // The format path of a loaded labeller, or empty when nothing is loaded.
        return IsMacLoadedFnBL(n) ? std::string(g_MacRecords[n].FmtPath) : std::string();
    }
    static std::string Value(int n, int item)
    {
        // "-" stands for no labeller loaded or no value for the item.
        const char *v = IsMacLoadedFnBL(n) ? g_MacRecords[n].GetItemValueFnP(item) : nullptr;
        return v ? v : "-";
    }
    std::vector<std::string> Loaded() const { return {Loaded(0), Loaded(1), Loaded(2)}; }

    BoxWatch unexpected;   // answers any box the tests do not watch for
};

TEST_F(BatchRows, NamedFormatsTakeEachRowsInputs)
{
    std::string a = Format("a.fhd", {"price", "name"}), b = Format("b.fhd", {"price"});
    // Labeller 2 shows a format the batch has no use for: it is closed.
    ASSERT_EQ(VB_OpenFmtFile(2, b.c_str()), 1);
    BatchBytes bb;
    bb.names[0] = a;
    bb.names[1] = b;
    bb.Add("NAME", 10).Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    bb.Row({"apple", "100", "1", "1"}).Row({"pear", "200", "2", "1"});
    std::string path = Write(bb);
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1) << Describe(watch);
    // Print mode 2 after opening; switching printing on below turns it to 1.
    EXPECT_EQ(VB_GetPrtMode(), 2);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{a, b, ""}));
    // Formats named in the header are not list mode.
    EXPECT_EQ(g_Engine.CondFlags & COND_FORMAT_LIST, 0u);

    VB_SetPrtMode(1);
    EXPECT_EQ(VB_GetPrtMode(), 1);
    // Switching on loads row 0.
    EXPECT_EQ(GetBatchCurrentRowFnI(), 0);
    // Columns fill the items of their names, whatever their case; the
    // labels are sent with the row's values.
    struct { int labeller, item; const char *row0, *row1; } values[] = {
        {0, 1, "100", "200"}, {0, 2, "apple", "pear"}, {1, 1, "100", "200"},
    };
    for (auto &v : values)
        EXPECT_EQ(Value(v.labeller, v.item), v.row0) << v.labeller << "/" << v.item;
    fake.ClearCalls();
    // Row 0 has one label; its report moves to row 1 and refills the same items.
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), 1);
    for (auto &v : values)
        EXPECT_EQ(Value(v.labeller, v.item), v.row1) << v.labeller << "/" << v.item;
    EXPECT_EQ(Loaded(), (std::vector<std::string>{a, b, ""})) << "the same formats stay";
    // Exactly one bitmap for each of labellers 0 and 1 since the calls were cleared.
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(0,").size(), 1u);
    EXPECT_EQ(fake.CallsOf("QvPrSendBmpData(1,").size(), 1u);
    Printed();
    // Row 1 has quantity 2: two more reports end the batch.
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_EQ(Statuses(), "22");
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(BatchRows, ListedFormatsComeFromTheRow)
{
    std::string a = Format("a.fhd", {"price"});
    std::string list = List("list.dbs", {a});
    BatchBytes bb;
    bb.attr = BTH_ATTR_DBS;
    bb.names[0] = list;
    // F0, F1 and F2 name the format for labellers 0, 1 and 2; each row names it for one labeller
    // only.
    bb.Add("price", 10).Add("F0", 86, DBS_FK_FORMAT_NAME).Add("F1", 86, DBS_FK_FORMAT_NAME);
    bb.Add("F2", 86, DBS_FK_FORMAT_NAME).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    bb.Row({"100", a, "", "", "1", "1"}).Row({"200", "", a, "", "1", "1"}).Row({"300", "", "", a, "1", "1"});
    std::string path = Write(bb);
    // Row 2 names its format for labeller 2 alone.
    g_MacRecords[2].IsOpen = 0;   // row 2's labeller is not there
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1) << Describe(watch);
    EXPECT_NE(g_Engine.CondFlags & COND_FORMAT_LIST, 0u);
    // Before printing, labeller 0 shows the format the list's header names.
    EXPECT_EQ(Loaded(0), a) << "the list's own format";

    VB_SetPrtMode(1);
    // Row 0 names a for labeller 0 only, so 1 and 2 stay empty.
    EXPECT_EQ(Loaded(), (std::vector<std::string>{a, "", ""}));
    EXPECT_EQ(Value(0, 1), "100");
    notify.reached.clear();
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), 1);
    // Row 1 moves the format to labeller 1 and empties labeller 0.
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"", a, ""}));
    EXPECT_EQ(Value(1, 1), "200");
    EXPECT_NE(g_Engine.CondFlags & COND_FORMAT_LIST, 0u) << "list mode again after the row's formats";
    auto texts = Texts();
    // Labeller 0 being emptied sends "00040".
    EXPECT_NE(std::find(texts.begin(), texts.end(), "00040"), texts.end()) << "labeller 0 shown empty";
    // Row 2 names a format only for a labeller that is not open: nothing
    // is left to print.
    Printed();
    // Row 2 has nothing to print, so the batch ends after row 1 with row 2 left at '1'.
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_EQ(Statuses(), "221");
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// Two formats whose names differ only in the second byte of a katakana
// (0x83 0x43 and 0x83 0x63, the codes of 'C' and 'c'): the row naming the
// second one opens it.
TEST_F(BatchRows, FormatsDifferingInASecondByteAreOpenedEach)
{
    // Both paths are the same length and differ only in the second byte.
    std::string a = Format("\x83\x43.fhd", {"price"}), b = Format("\x83\x63.fhd", {"price"});
    // The list's header names a, so a is loaded before the first row.
    std::string list = List("list.dbs", {a});
    BatchBytes bb;
    bb.attr = BTH_ATTR_DBS;
    bb.names[0] = list;
    bb.Add("price", 10).Add("F0", 86, DBS_FK_FORMAT_NAME).Add("F1", 86, DBS_FK_FORMAT_NAME);
    bb.Add("F2", 86, DBS_FK_FORMAT_NAME).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    bb.Row({"100", a, "", "", "1", "1"}).Row({"200", b, "", "", "1", "1"});
    std::string path = Write(bb);
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1) << Describe(watch);
    VB_SetPrtMode(1);
    EXPECT_EQ(Loaded(0), a);
    Printed();
    EXPECT_EQ(GetBatchCurrentRowFnI(), 1);
    // b is loaded on its own path, so the format changes with the row.
    EXPECT_EQ(Loaded(0), b) << "the second row's format is another one";
    EXPECT_EQ(Value(0, 1), "200");
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST_F(BatchRows, OpeningAndClosingForTheFrontEnd)
{
    std::string a = Format("a.fhd", {"price"});
    std::string list = List("list.dbs", {a});
    // Two rows of five labels; names[0] is for labeller 0 and names[2] for labeller 2.
    auto Jobs3 = [&](unsigned attr, const std::string &name0, const std::string &name2) {
        BatchBytes b;
        b.attr = attr;
        b.names[0] = name0;
        b.names[2] = name2;
        b.Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
        b.Row({"1", "5", "1"}).Row({"2", "5", "1"});
        return b;
    };
    struct {
        const char *what;
        BatchBytes batch;
        int result;
        std::vector<std::string> loaded;
    } cases[] = {
        {"a format for labeller 0", Jobs3(0, a, ""), 1, {a, "", ""}},
        {"a format for a closed labeller only", Jobs3(0, "", a), 0, {"", "", ""}},
        {"a missing format", Jobs3(0, dir.file("none.fhd"), ""), 0, {"", "", ""}},
        {"a format list", Jobs3(BTH_ATTR_DBS, list, ""), 1, {a, "", ""}},
        {"a missing format list", Jobs3(BTH_ATTR_DBS, dir.file("none.dbs"), ""), 0, {"", "", ""}},
    };
    // Labeller 2 is closed, so a batch whose only format is for it has nothing to open.
    g_MacRecords[2].IsOpen = 0;
    for (auto &c : cases) {
        std::string path = Write(c.batch);
        // Labeller 1 has a format before each open; every case leaves it empty, so the open closes
        // it first, whether or not it succeeds.
        ASSERT_EQ(VB_OpenFmtFile(1, a.c_str()), 1) << c.what;
        BoxWatch watch;
        EXPECT_EQ(VB_OpenBthFile(path.c_str()), c.result) << c.what << Describe(watch);
        // A successful open sets print mode 2; a failed one leaves 0.
        EXPECT_EQ(VB_GetPrtMode(), c.result ? 2 : 0) << c.what;
        EXPECT_EQ(Loaded(), c.loaded) << c.what << ": labeller 1's format was closed first";
        // Closing the batch leaves the next case a closed batch and empty labellers.
        VB_CloseBthFile();
    }

    // The front end's three calls that end a printing batch keep the
    // interrupted row's count in it; closing the batch closes the formats.
    struct {
        const char *what;
        void (*call)();
        int savedRow;
        std::vector<std::string> loaded;
    } ends[] = {
        {"VB_SaveBthPrintedNo", [] { VB_SaveBthPrintedNo(); }, 1, {a, "", ""}},
        {"VB_CloseFmtFile", [] { VB_CloseFmtFile(0); }, 1, {"", "", ""}},
        {"VB_CloseBthFile", [] { VB_CloseBthFile(); }, -1, {"", "", ""}},
    };
    for (auto &e : ends) {
        std::string path = Write(Jobs3(0, a, ""));
        ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1) << e.what;
        VB_SetPrtMode(1);
        for (int label = 0; label < 7; label++)   // row 0's five, two of row 1
            Printed();
        // Seven labels: five of row 0 and two of row 1's five, so row 1 is current with three
        // left.
        ASSERT_EQ(GetBatchCurrentRowFnI(), 1) << e.what;
        ASSERT_EQ(Counts().remaining, 3u) << e.what;
        e.call();
        EXPECT_EQ(VB_GetPrtMode(), 0) << e.what;
        EXPECT_EQ(GetBatchSavedRowFnI(), e.savedRow) << e.what;
        EXPECT_EQ(Loaded(), e.loaded) << e.what;
        std::string bytes;
        ASSERT_TRUE(ReadBytes(path, &bytes));
        // Each call writes the pair: 3 labels left and row 1.
        EXPECT_EQ(GetU32(bytes, 2106), 3u) << e.what;
        EXPECT_EQ(GetU32(bytes, 2110), 1u) << e.what;
        VB_CloseBthFile();
    }
}

// A row of ten labels printed in runs, with resuming on: each run's history
// row counts the labels of that run only, however the front end ends it
// (closing the batch, closing the format while the batch prints, leaving
// print mode); the run that resumes and finishes the row has a row of the
// labels it printed. Beside them: a row printed whole in one run has one
// history row of its quantity.
TEST_F(BatchRows, EachRunOfAResumedRowHasAHistoryRowOfItsOwnLabels)
{
    std::string a = Format("a.fhd", {"price"});
    DbsBytes def;
    // The history definition: a 6-byte sequence and a 6-byte quantity per row.
    def.Add("Seq", 6, DBS_FK_SEQUENCE).Add("Qty", 6, DBS_FK_QUANTITY).Row("the definition's row");
    ASSERT_TRUE(WriteBytes(dir.file("HIST.DBS"), def.Bytes()));
    // The key is written only for LoadHistoryDefFnV to read and removed at once, so later tests do
    // not see it.
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", dir.file("HIST.DBS").c_str(), ZOLGetIniFileName());
    LoadHistoryDefFnV();
    WritePrivateProfileStringA("Lm-510 Setting", "HISTORYDBS", nullptr, ZOLGetIniFileName());
    g_Engine.ControllerOffline = TRUE;
    // The engine setup that makes printed labels write history rows; the test asserts
    // VB_SetDealType accepts it.
    ASSERT_EQ(VB_SetDealType(1), 1);
    struct {
        const char *what;
        void (*end)();
        std::vector<int> runs;   // labels printed in each run
        std::vector<std::string> quantities;
    } cases[] = {
        {"VB_CloseBthFile", [] { VB_CloseBthFile(); }, {4, 3, 3}, {"4", "3", "3"}},
        {"VB_CloseFmtFile", [] { VB_CloseFmtFile(0); }, {4, 3, 3}, {"4", "3", "3"}},
        {"VB_ExitPrintMode", [] { VB_ExitPrintMode(); }, {4, 3, 3}, {"4", "3", "3"}},
        {"printed whole in one run", [] { VB_CloseBthFile(); }, {10}, {"10"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        BatchBytes bb;
        bb.names[0] = a;
        bb.Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
        bb.Row({"1", "10", "1"});
        std::string path = Write(bb);
        // The history file is deleted before each case so its rows count only that case's runs.
        if (HistoryFilePath[0])
            DeleteFileA(HistoryFilePath);
        int left = 10;
        for (int printed : c.runs) {
            ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1);
            VB_SetPrtMode(1);
            // Each run opens the batch again and must resume with the labels the last one left:
            // 10, then 6, then 3.
            ASSERT_EQ(Counts().remaining, (uint32_t)left) << "the run resumes where the last one stopped";
            for (int label = 0; label < printed; label++)
                Printed();
            left -= printed;
            if (left > 0)
                c.end();
            else
                VB_CloseBthFile();
        }
        std::string file;
        ASSERT_TRUE(ReadBytes(HistoryFilePath, &file));
        std::vector<std::string> got;
        // The record count is read at header offset 76; each history record is 12 bytes after the
        // 2272-byte header and two field entries, with the quantity in its bytes 6 to 11.
        for (unsigned long r = 0; r < GetU32(file, 76); r++)
            got.push_back(std::to_string(atoi(file.substr(2272 + 2 * 656 + r * 12 + 6, 6).c_str())));
        // Runs of 4, 3 and 3 give history rows of 4, 3 and 3; one run of 10 gives a single row of
        // 10.
        EXPECT_EQ(got, c.quantities);
    }
    // Set back so the settings do not carry into other tests.
    g_Engine.ControllerOffline = FALSE;
    VB_SetDealType(0);
}

TEST_F(BatchRows, AFirstRowThatCannotLoadClosesTheBatch)
{
    std::string a = Format("a.fhd", {"price"});
    std::string list = List("list.dbs", {a});
    BatchBytes bb;
    bb.attr = BTH_ATTR_DBS;
    bb.names[0] = list;
    bb.Add("price", 10).Add("F0", 86, DBS_FK_FORMAT_NAME).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    // The row names a format file that does not exist.
    bb.Row({"100", dir.file("gone.fhd"), "1", "1"});
    ASSERT_EQ(VB_OpenBthFile(Write(bb).c_str()), 1);
    notify.reached.clear();
    BoxWatch watch;
    // Printing cannot start: the mode falls to 0 and the labellers are left empty.
    VB_SetPrtMode(1);
    EXPECT_EQ(VB_GetPrtMode(), 0);
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"", "", ""}));
    auto texts = Texts();
    // "99301" is sent for the failed first row.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "99301"), texts.end()) << testing::PrintToString(texts);
    EXPECT_FALSE(watch.seen.empty()) << "the format open says why";
}

// Batch printing switched on with the engine's allocations failing one at a
// time, the row's two inputs filled, from off and again while printing: a
// switch that fails answers 0 with the no-memory box and leaves batch
// printing and its current row as it found them; the one in which nothing
// fails prints the first row.
TEST_F(BatchRows, ASwitchThatFailsLeavesBatchPrintingAsItWas)
{
    std::string a = Format("a.fhd", {"price", "name"});
    BatchBytes bb;
    bb.names[0] = a;
    bb.Add("NAME", 10).Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    bb.Row({"apple", "100", "1", "1"}).Row({"pear", "200", "2", "1"});
    const std::string path = Write(bb);
    char noMemory[VB_MESSAGE_SLOT_SIZE] = "";
    LoadStringFnI(IDS_QVE_NO_MEMORY, noMemory, sizeof noMemory);
    struct {
        const char *what;
        // Print mode set just before the switch, so the switch is tried from off and from on.
        int from;      // VB_SetPrtMode's value before the switch
        int mode;      // VB_GetPrtMode before the switch
        // The current row that a failed switch must leave as it found it.
        int32_t row;   // and the current row
    } cases[] = {
        {"switched on from off", 0, 2, BATCH_NO_ROW},
        {"switched on again while printing", 1, 1, 0},
    };
    for (auto &c : cases) {
        BoxWatch watch;
        ASSERT_EQ(VB_OpenBthFile(path.c_str()), 1) << Describe(watch);
        int answer = -1;
        SweepEngineAllocationsFnV(
            c.what,
            [&] {
                // Puts the engine back in the state the switch starts from before each try.
                VB_SetPrtMode(c.from);
                watch.seen.clear();
            },
            [&] { answer = VB_SetPrtMode(1); },
            [&](bool failed) {
                if (failed) {
                    EXPECT_EQ(answer, 0);
                    EXPECT_EQ(VB_GetPrtMode(), c.mode) << "batch printing not as it was";
                    EXPECT_EQ(GetBatchCurrentRowFnI(), c.row) << "the current row not as it was";
                    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
                    // The only box must be the engine's no-memory text.
                    EXPECT_EQ(watch.seen[0].text, noMemory);
                } else {
                    EXPECT_EQ(VB_GetPrtMode(), 1);
                    EXPECT_EQ(GetBatchCurrentRowFnI(), 0);
                    EXPECT_EQ(Value(0, 1), "100");
                    // A switch in which nothing fails loads row 0 and fills both items.
                    EXPECT_EQ(Value(0, 2), "apple");
                    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
                }
                watch.seen.clear();
            });
        // Each case opens the batch afresh.
        VB_CloseBthFile();
    }
}

// The report of a row's last label with the engine's allocations failing
// one at a time: the batch moves on to its next row whole, or goes no
// further (a row that could not be loaded: print requests are refused until
// batch printing is switched on again), never on with its next row set up
// in part.
TEST_F(BatchRows, AMoveThatFailsGoesNoFurther)
{
    std::string a = Format("a.fhd", {"price", "name"});
    BatchBytes bb;
    bb.names[0] = a;
    bb.Add("NAME", 10).Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    for (int k = 0; k < 300; k++)
        bb.Row({"name" + std::to_string(k), std::to_string(k), "1", "1"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(Write(bb).c_str()), 1) << Describe(watch);
    int row = -1;
    SweepEngineAllocationsFnV(
        "the report of a batch row's last label",
        [&] {
            VB_SetPrtMode(1);
            // The row before the report; a move must make row + 1 current.
            row = GetBatchCurrentRowFnI();
            ASSERT_GE(row, 0);
            ASSERT_EQ(Counts().remaining, 1u);
        },
        [&] { Printed(); },
        [&](bool failed) {
            // A whole move: flag clear, the next row current with its one label, and item 1
            // showing that row's price.
            bool movedOn = GetBatchFlagFnI() == 0 && GetBatchCurrentRowFnI() == row + 1 &&
                           Counts().remaining == 1 && Value(0, 1) == std::to_string(row + 1);
            if (failed) {
                // When an allocation failed the batch either moved on whole or set its load-failed
                // flag.
                EXPECT_TRUE(movedOn || GetBatchFlagFnI() == 1)
                    << "row " << GetBatchCurrentRowFnI() << " current, " << Counts().remaining
                    << " labels left, price " << Value(0, 1) << ", load-failed flag " << GetBatchFlagFnI();
            } else {
                EXPECT_TRUE(movedOn);
            }
            watch.seen.clear();
        });
}

TEST_F(BatchRows, KeyedRowsCallUpTheirProducts)
{
    DbsBytes db;
    // CODE and NAME columns of three products.
    db.Add("CODE", 8).Add("NAME", 20).Role(94, 1);
    db.Values({"A001", "APPLE"}).Values({"A002", "ORANGE"}).Values({"B003", "GRAPE"});
    std::string products = dir.file("products.dbs");
    ASSERT_TRUE(WriteBytes(products, db.Bytes()));
    // Item 1 shows the called product's name, item 2 is typed in.
    std::string fmt = Format("label.fhd", {"NAME", "price"}, products, {"NAME"});
    BatchBytes bb;
    bb.attr = BTH_ATTR_KEYS;
    bb.names[0] = fmt;
    bb.Add("Key", 8, DBS_FK_BTH_KEY0).Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    // Keys B003 and A001 are in the products, the empty key calls nothing, and ZZZZ (row 3) is not
    // held.
    bb.Row({"B003", "300", "1", "1"}).Row({"A001", "100", "1", "1"}).Row({"", "50", "1", "1"});
    bb.Row({"ZZZZ", "9", "1", "1"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(Write(bb).c_str()), 1) << Describe(watch);
    VB_SetPrtMode(1);
    // Row 0's key B003 calls up GRAPE; price comes from the batch.
    EXPECT_EQ(Value(0, 1), "GRAPE");
    EXPECT_EQ(Value(0, 2), "300");

    // The batch calls up its rows: the front end may not meanwhile.
    EXPECT_EQ(VB_CallDbsByData(0, "A002"), 0);
    EXPECT_EQ(VB_CallDbsByItem(1, 0), 0);
    // Both front-end calls are refused with the batch-printing box.
    EXPECT_EQ(MessageIds(watch, {IDS_QVE_BATCH_PRINTING}),
              (std::vector<int>{IDS_QVE_BATCH_PRINTING, IDS_QVE_BATCH_PRINTING})) << Describe(watch);
    // The refused calls left the called product as it was.
    EXPECT_EQ(Value(0, 1), "GRAPE");

    struct { const char *name, *price; } rows[] = {
        {"APPLE", "100"},
        {"APPLE", "50"},   // no key: nothing called
    };
    for (auto &r : rows) {
        Printed();
        EXPECT_EQ(Value(0, 1), r.name) << r.price;
        EXPECT_EQ(Value(0, 2), r.price);
    }
    EXPECT_EQ(GetBatchFlagFnI(), 0);
    // A key the database does not hold: the row cannot load.
    watch.seen.clear();
    Printed();
    // Row 3's key is not in the products: the load fails, the flag is set and the key-not-found
    // box is shown.
    EXPECT_EQ(GetBatchFlagFnI(), 1);
    EXPECT_EQ(MessageIds(watch, {IDS_QVE_CALL_KEY_NOT_FOUND}), std::vector<int>{IDS_QVE_CALL_KEY_NOT_FOUND})
        << Describe(watch);

    // With printing off the front end calls rows again.
    VB_SetPrtMode(0);
    watch.seen.clear();
    // With printing off the same call is taken.
    EXPECT_EQ(VB_CallDbsByData(0, "A002"), 1) << Describe(watch);
    EXPECT_EQ(Value(0, 1), "ORANGE");
}

TEST_F(BatchRows, KeyedRowsOfAFormatListSwitchTheFormats)
{
    std::string a = Format("a.fhd", {"NAME", "price"}, "", {"NAME"});
    std::string b = Format("b.fhd", {"NAME", "price"}, "", {"NAME"});
    // The list: a product's key, its format and its name.
    DbsBytes list;
    // The list holds each product's key, the format of its labeller 0 and the name for its slot 0
    // item.
    list.Add("CODE", 8, DBS_FK_PRODUCT_CODE).Add("FMT0", 86, DBS_FK_FORMAT_NAME).Add("NAME", 20).Role(94, 1);
    list.Values({"A1", a, "APPLE"}).Values({"B2", b, "BANANA"});
    std::string bytes = list.Bytes();
    // Header offset 156 is the list's own format name, so a is loaded before printing.
    PutText(bytes, 156, a);
    std::string listPath = dir.file("list.dbs");
    ASSERT_TRUE(WriteBytes(listPath, bytes));

    BatchBytes bb;
    bb.attr = BTH_ATTR_DBS | BTH_ATTR_KEYS;
    bb.names[0] = listPath;
    bb.Add("Key", 8, DBS_FK_BTH_KEY0).Add("price", 10).Add("Qty", 4, DBS_FK_QUANTITY).Add("Status", 1, DBS_FK_STATUS);
    // Row 0's B2 picks b, so the first row switches away from the list's own format.
    bb.Row({"B2", "20", "1", "1"}).Row({"A1", "10", "1", "1"});
    BoxWatch watch;
    ASSERT_EQ(VB_OpenBthFile(Write(bb).c_str()), 1) << Describe(watch);
    EXPECT_EQ(Loaded(0), a);
    VB_SetPrtMode(1);
    struct { std::string format; const char *name, *price; } rows[] = {
        {b, "BANANA", "20"},
        {a, "APPLE", "10"},
    };
    for (auto &r : rows) {
        // Each row's key chooses its labeller 0 format and fills NAME from the list row.
        EXPECT_EQ(Loaded(0), r.format) << r.name;
        EXPECT_EQ(Value(0, 1), r.name);
        EXPECT_EQ(Value(0, 2), r.price) << r.name;
        Printed();
    }
    // Two rows of one label each end the batch with no box shown.
    EXPECT_EQ(GetBatchCurrentRowFnI(), BATCH_ROWS_DONE);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

}  // namespace
