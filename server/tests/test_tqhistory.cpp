// Printer histories into PC histories: the PC layout of both header forms
// byte for byte, appending, keeping an old history of other columns under a
// name of its own, refusals that leave the stored history as it was, a
// history held open by another program, and concurrent appends.
#include "histfixture.h"
#include "outsidefolder.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "tqlib.h"
#include "importpatch.h"
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace {

// One PC column entry as the conversion writes it.
std::string PcField(unsigned kind, unsigned flags, unsigned long length, unsigned long offset,
                    const std::string &name, unsigned seq)
{
    std::string f(656, '\0');
    PutU16(f, 0, kind);
    PutU16(f, 2, flags);
    PutU32(f, 4, length);
    PutU32(f, 8, offset);
    PutText(f, 12, name);
    PutU16(f, 402, seq);
    return f;
}

std::string PcHeader(unsigned fields, unsigned long recordSize, unsigned long count, const std::string &title)
{
    std::string h(2272, '\0');
    h[0] = 'D';
    h[1] = '3';
    PutU32(h, 4, 2272 + 656 * fields + recordSize * count);
    PutU32(h, 72, recordSize);
    PutU32(h, 76, count);
    PutU16(h, 92, fields);
    PutText(h, 156, title);
    return h;
}

// Column values, each NUL-padded to its width.
std::string Cols(std::initializer_list<std::pair<std::string, size_t>> values)
{
    std::string r;
    for (auto &v : values) {
        std::string c = v.first;
        c.resize(v.second, '\0');
        r += c;
    }
    return r;
}

// A short-form history with a product code, a work date and a full-width
// name before its tail.
TqhBytes ShortHistory()
{
    TqhBytes t;
    t.title = "DAILY";
    t.Add("CODE", 13, 6).Add("作業日", 1, 8).Add("NAME", 2, 10);
    return t;
}

} // namespace

// Both header forms, byte for byte: the columns keep the printer's widths
// and names and get their kinds from the printer types, the two short-form
// names known with blanks get them, the tail becomes the quantity (big
// endian, "%d") and the time stamp with the year rule.
TEST(HistoryConversion, PcLayoutOfBothForms)
{
    ScratchDir dir("hst");
    {
        TqhBytes t = ShortHistory();
        t.Add("実績ｽｹｰﾙ", 3, 4);
        const std::string r1 = Cols({{"A00001", 6}, {"20261214", 8}, {"製品Ａ", 10}, {"F1", 4}});
        const std::string r2 = Cols({{"A00002", 6}, {"19711231", 8}, {"x", 10}, {"F2", 4}});
        t.Row(r1, 0x012C, 70, 12, 14, 9, 5, 7);
        t.Row(r2, 7, 71, 1, 2, 23, 59, 58);
        ASSERT_TRUE(WriteBytes(dir.file("short.tqh"), t.Bytes()));
        ASSERT_EQ(ConvertHistoryToDbs(dir.file("short.tqh").c_str(), dir.file("S.HST").c_str(), 0, nullptr), 1);
        std::string want = PcHeader(6, 28 + 38, 2, "DAILY") + PcField(2, 0, 6, 0, "CODE", 0) +
                           PcField(1, 0, 8, 6, "作業日  ", 1) + PcField(1, 0x80, 10, 14, "NAME", 2) +
                           PcField(7, 0, 4, 24, "実績ｽｹｰﾙ ", 3) + PcField(10, 0x42, 8, 28, "", 0) +
                           PcField(19, 0x02, 30, 36, "", 0) +
                           PcRecord(r1, 28, "300", "2070/12/14 09:05:07") + PcRecord(r2, 28, "7", "1971/01/02 23:59:58");
        EXPECT_EQ(Hex(Bytes(dir.file("S.HST"))), Hex(want));
    }
    {
        TqhBytes t(true);
        t.title = "LONGFORM TITLE";
        t.Add("作業日", 1, 8).Add("WEIGHT", 25, 5).Add("PRICE", 26, 6).Add("TAX", 27, 3).Add("MEMO", 31, 4)
            .Add("C2", 17, 2);
        t.Row("20261214" "12345" "000100" "008" "memo" "07", 65535, 0, 1, 1, 0, 0, 0);
        ASSERT_TRUE(WriteBytes(dir.file("long.tqh"), t.Bytes()));
        ASSERT_EQ(ConvertHistoryToDbs2(dir.file("long.tqh").c_str(), dir.file("L.HST").c_str(), 0, nullptr), 1);
        std::string want = PcHeader(8, 28 + 38, 1, "LONGFORM TITLE") + PcField(1, 0, 8, 0, "作業日", 0) +
                           PcField(25, 0x40, 5, 8, "WEIGHT", 1) + PcField(26, 0x20, 6, 13, "PRICE", 2) +
                           PcField(27, 0x20, 3, 19, "TAX", 3) + PcField(0, 0, 4, 22, "MEMO", 4) +
                           PcField(4, 0, 2, 26, "C2", 5) + PcField(10, 0x42, 8, 28, "", 0) +
                           PcField(19, 0x02, 30, 36, "", 0) +
                           PcRecord("20261214" "12345" "000100" "008" "memo" "07", 28, "65535", "2000/01/01 00:00:00");
        EXPECT_EQ(Hex(Bytes(dir.file("L.HST"))), Hex(want));
    }
}

// Append: one file whose count is the sum, records in upload order. Other
// columns: the old history moves, byte for byte, to a unique name with the
// same extension and a new one starts. Without the append flag the stored
// history is replaced.
TEST(HistoryConversion, AppendKeepUnderUniqueNameOrOverwrite)
{
    ScratchDir dir("hst");
    const std::string pc = dir.file("JOB.HST");
    TqhBytes first = ShortHistory(), second = ShortHistory();
    first.Row("A1", 1, 26, 1, 1, 0, 0, 0).Row("A2", 2, 26, 1, 1, 0, 0, 0);
    second.Row("B1", 3, 26, 1, 2, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("1.tqh"), first.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("2.tqh"), second.Bytes()));

    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 1, nullptr), 1);
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("2.tqh").c_str(), pc.c_str(), 1, nullptr), 1);
    PcHistory h = ReadPc(pc);
    ASSERT_EQ(h.recordCount(), 3u);
    EXPECT_EQ(h.fileSize(), h.bytes.size());
    EXPECT_EQ(h.Record(0).substr(0, 2), "A1");
    EXPECT_EQ(h.Record(1).substr(0, 2), "A2");
    EXPECT_EQ(h.Record(2).substr(0, 2), "B1");
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"1.tqh", "2.tqh", "JOB.HST"})) << "no staging file stays";

    // Other columns: kept whole under a name of its own.
    const std::string before = Bytes(pc);
    TqhBytes other;
    other.Add("CODE", 13, 7).Row("C1", 4, 26, 1, 3, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("3.tqh"), other.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("3.tqh").c_str(), pc.c_str(), 1, nullptr), 1);
    std::set<std::string> names = FilesIn(dir.path());
    ASSERT_EQ(names.size(), 5u);
    std::string kept;
    for (auto &n : names)
        if (n != "JOB.HST" && n.size() > 4 && n.substr(n.size() - 4) == ".HST") kept = n;
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(Bytes(dir.file(kept)), before);
    EXPECT_EQ(ReadPc(pc).recordCount(), 1u);
    EXPECT_EQ(ReadPc(pc).Record(0).substr(0, 2), "C1");

    // A stored history that does not hold the records its header counts is
    // never appended to: it is kept as it is.
    std::string cut = Bytes(pc);
    cut.resize(cut.size() - 1);
    ASSERT_TRUE(WriteBytes(pc, cut));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("3.tqh").c_str(), pc.c_str(), 1, nullptr), 1);
    EXPECT_EQ(FilesIn(dir.path()).size(), 6u);
    EXPECT_EQ(ReadPc(pc).recordCount(), 1u);

    // No append flag: replaced.
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 0, nullptr), 1);
    EXPECT_EQ(ReadPc(pc).recordCount(), 2u);
    EXPECT_EQ(FilesIn(dir.path()).size(), 6u);
}

// Histories that would give a wrong PC history are refused: the stored
// history stays byte for byte and no file is left beside it.
TEST(HistoryConversion, RefusedHistoriesChangeNothing)
{
    ScratchDir dir("hst");
    const std::string pc = dir.file("JOB.HST");
    TqhBytes good = ShortHistory();
    good.Row("A1", 1, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("good.tqh"), good.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("good.tqh").c_str(), pc.c_str(), 0, nullptr), 1);
    const std::string before = Bytes(pc);

    auto rows = [](TqhBytes t, int n) {
        for (int i = 0; i < n; i++) t.Row("R", 1, 26, 1, 1, 0, 0, 0);
        return t;
    };
    TqhBytes wide;
    for (int i = 0; i < 98; i++) wide.Add("F", 1, 1);   // 101 fields with the tail
    TqhBytes two;
    two.withTail = false;
    two.Add("QTY", 0, 2).Add("STAMP", 0, 8);
    TqhBytes shortTail = ShortHistory();
    shortTail.withTail = false;
    shortTail.Add("QTY", 0, 2).Add("DATE", 0, 3).Add("TIME", 0, 4);
    TqhBytes claimsMore = rows(ShortHistory(), 2);
    claimsMore.declaredCount = 3;
    TqhBytes tooMany = ShortHistory();
    tooMany.declaredCount = 18001;
    TqhBytes sizeDisagrees = rows(ShortHistory(), 1);
    sizeDisagrees.declaredSize = 30;
    std::string cutRecord = rows(ShortHistory(), 2).Bytes();
    cutRecord.resize(cutRecord.size() - 5);
    TqhBytes longCut = rows(TqhBytes(true).Add("CODE", 13, 6), 2);
    std::string longCutBytes = longCut.Bytes();
    longCutBytes.resize(longCutBytes.size() - 3);

    struct {
        const char *what;
        std::string bytes;
        bool longForm;
    } cases[] = {
        {"more than 100 fields", rows(wide, 1).Bytes(), false},
        {"two fields", rows(two, 1).Bytes(), false},
        {"two fields, long form", [&] { TqhBytes t = two; t.longForm = true; return rows(t, 1).Bytes(); }(), true},
        {"a tail of 9 bytes", shortTail.Bytes(), false},
        {"fewer records than counted", claimsMore.Bytes(), false},
        {"more than 18000 records", tooMany.Bytes(), false},
        {"a record size other than the widths", sizeDisagrees.Bytes(), false},
        {"a cut record", cutRecord, false},
        {"a cut record, long form", longCutBytes, true},
        {"a header alone", std::string(20, '\x01'), false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("bad.tqh"), c.bytes));
        for (int append : {0, 1}) {
            int r = c.longForm ? ConvertHistoryToDbs2(dir.file("bad.tqh").c_str(), pc.c_str(), append, nullptr)
                               : ConvertHistoryToDbs(dir.file("bad.tqh").c_str(), pc.c_str(), append, nullptr);
            EXPECT_EQ(r, 0);
            EXPECT_EQ(Bytes(pc), before);
            EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"bad.tqh", "good.tqh", "JOB.HST"}));
        }
    }

    // The long form ends where the file ends after whole records.
    TqhBytes fewer = rows(TqhBytes(true).Add("CODE", 13, 6), 2);
    fewer.declaredCount = 5;
    ASSERT_TRUE(WriteBytes(dir.file("few.tqh"), fewer.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs2(dir.file("few.tqh").c_str(), dir.file("F.HST").c_str(), 0, nullptr), 1);
    EXPECT_EQ(ReadPc(dir.file("F.HST")).recordCount(), 2u);
    EXPECT_EQ(ReadPc(dir.file("F.HST")).fileSize(), Bytes(dir.file("F.HST")).size());
}

// A stored history that another program holds open is not touched, with or
// without the append flag.
TEST(HistoryConversion, HistoryHeldOpenElsewhereStaysIntact)
{
    ScratchDir dir("hst");
    const std::string pc = dir.file("JOB.HST");
    TqhBytes t = ShortHistory();
    t.Row("A1", 1, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("1.tqh"), t.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 0, nullptr), 1);
    const std::string before = Bytes(pc);
    HANDLE held = CreateFileA(pc.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 1, nullptr), 0);
    EXPECT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 0, nullptr), 0);
    CloseHandle(held);
    EXPECT_EQ(Bytes(pc), before);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"1.tqh", "JOB.HST"}));
}

// CreateFileA refusing a history's staging file (a name beginning with TQH).
static ImportPatch *g_createPatch;

static HANDLE WINAPI NoStagingFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                   DWORD disposition, DWORD flags, HANDLE model)
{
    const char *base = name ? strrchr(name, '\\') : nullptr;
    if (base && _strnicmp(base + 1, "TQH", 3) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return g_createPatch->original<decltype(&CreateFileA)>()(name, access, share, sa, disposition, flags, model);
}

// A staging file that cannot be opened once its name is drawn fails the
// conversion and leaves nothing behind: not the empty file the drawn name
// made, and the history as it was.
TEST(HistoryConversion, AStagingFileThatCannotBeOpenedLeavesNothing)
{
    ScratchDir dir("hst");
    const std::string pc = dir.file("JOB.HST");
    TqhBytes t = ShortHistory();
    t.Row("A1", 1, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("1.tqh"), t.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 0, nullptr), 1);
    const std::string before = Bytes(pc);
    {
        ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "CreateFileA", (void *)NoStagingFile);
        ASSERT_TRUE(patch.ok());
        g_createPatch = &patch;
        EXPECT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 1, nullptr), 0);
        EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(Bytes(pc), before);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"1.tqh", "JOB.HST"}));
}

// dir\1.tqh, a printer history of two rows, and dir\JOB.HST made of it.
static void TwoRowJob(const ScratchDir &dir)
{
    TqhBytes t = ShortHistory();
    t.Row("A1", 5, 26, 1, 1, 0, 0, 0).Row("A2", 6, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("1.tqh"), t.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), dir.file("JOB.HST").c_str(), 0, nullptr), 1);
}

// CreateFileA of the server's code: the library's temporary files (ZOL*.tmp)
// cannot be opened once made, as while another program holds them.
static HANDLE WINAPI NoLibraryTempOpened(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                         DWORD disposition, DWORD flags, HANDLE model)
{
    const char *base = name ? strrchr(name, '\\') : nullptr;
    if (base && _strnicmp(base + 1, "ZOL", 3) == 0 && disposition == OPEN_EXISTING) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return g_createPatch->original<decltype(&CreateFileA)>()(name, access, share, sa, disposition, flags, model);
}

// A text export whose record file cannot be opened once the records are in
// it exports nothing and says so, with the reason; the text file stays as
// it was and the record file goes. Opened, the same export appends every
// record.
TEST(HistoryConversion, AnExportWhoseRecordsCannotBeOpenedFails)
{
    ScratchDir dir("hst");
    ASSERT_NO_FATAL_FAILURE(TwoRowJob(dir));
    const std::string text = dir.file("JOB.txt"), old = "OLD\r\n";
    ASSERT_TRUE(WriteBytes(text, old));
    const std::set<std::string> temps = FilesIn(GetTempPathFnPUB(), "ZOL*.tmp");
    {
        ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "CreateFileA", (void *)NoLibraryTempOpened);
        ASSERT_TRUE(patch.ok());
        g_createPatch = &patch;
        EXPECT_EQ(ExportRecordsAsText(dir.file("JOB.HST").c_str(), text.c_str(), nullptr, 0), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    }
    EXPECT_EQ(Bytes(text), old);
    EXPECT_EQ(FilesIn(GetTempPathFnPUB(), "ZOL*.tmp"), temps);
    EXPECT_EQ(ExportRecordsAsText(dir.file("JOB.HST").c_str(), text.c_str(), nullptr, 0), 1);
    const std::string exported = Bytes(text);
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3) << exported;
}

// The caller's export record sees the converted records that went to its
// file, also when they were appended to a longer history.
TEST(HistoryConversion, ExportRecordGetsTheConvertedRecords)
{
    ScratchDir dir("hst");
    ASSERT_NO_FATAL_FAILURE(TwoRowJob(dir));
    std::unique_ptr<HstExportSt> exp(new HstExportSt());
    HANDLE side = CreateFileA(dir.file("side.rec").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(side, INVALID_HANDLE_VALUE);
    exp->hRecords = (HFILE)(INT_PTR)side;
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), dir.file("JOB.HST").c_str(), 1, exp.get()), 1);
    CloseHandle(side);
    PcHistory h = ReadPc(dir.file("JOB.HST"));
    EXPECT_EQ(h.recordCount(), 4u);
    EXPECT_EQ(exp->header.lRecordCount, 2);
    EXPECT_EQ(exp->header.wFieldCount, 5);
    EXPECT_EQ((unsigned long)exp->header.lRecordSize, h.recordSize());
    EXPECT_EQ(exp->fields[3].wKind, DBS_FK_QUANTITY);
    EXPECT_EQ(Bytes(dir.file("side.rec")), h.Record(2) + h.Record(3));
}

// Two uploads into one history at the same time: both sets of records land.
TEST(HistoryConversion, ConcurrentAppendsAllLand)
{
    ScratchDir dir("hst");
    const std::string pc = dir.file("SHARED.HST");
    TqhBytes a = ShortHistory(), b = ShortHistory();
    for (int i = 0; i < 50; i++) {
        a.Row("A" + std::to_string(i), 1, 26, 1, 1, 0, 0, 0);
        b.Row("B" + std::to_string(i), 2, 26, 1, 1, 0, 0, 0);
    }
    ASSERT_TRUE(WriteBytes(dir.file("a.tqh"), a.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("b.tqh"), b.Bytes()));
    const int rounds = 4;
    std::atomic<int> ok{0};
    auto run = [&](const std::string &src) {
        for (int i = 0; i < rounds; i++)
            if (ConvertHistoryToDbs(src.c_str(), pc.c_str(), 1, nullptr) == 1) ok++;
    };
    std::thread ta(run, dir.file("a.tqh")), tb(run, dir.file("b.tqh"));
    ta.join();
    tb.join();
    EXPECT_EQ(ok.load(), 2 * rounds);
    PcHistory h = ReadPc(pc);
    ASSERT_EQ(h.recordCount(), 2u * rounds * 50);
    EXPECT_EQ(h.fileSize(), h.bytes.size());
    int as = 0, bs = 0;
    for (unsigned long r = 0; r < h.recordCount(); r++) (h.Record(r)[0] == 'A' ? as : bs)++;
    EXPECT_EQ(as, rounds * 50);
    EXPECT_EQ(bs, rounds * 50);
}

// The column test behind the append decision, in both forms.
TEST(HistoryConversion, ColumnsMatchAndTableComparisons)
{
    auto pcField = [](unsigned kind, long length) {
        DbsFieldSt f = {};
        f.wKind = (uint16_t)kind;
        f.lLength = length;
        return f;
    };
    struct {
        unsigned type, width, kind;
        long length;
        bool match;
    } cases[] = {
        {0, 4, 0, 4, true},   {1, 4, 1, 4, true},   {2, 4, 1, 4, true},  {5, 4, 1, 4, true},
        {3, 4, 7, 4, true},   {4, 4, 7, 4, true},   {13, 4, 2, 4, true}, {15, 4, 3, 4, true},
        {21, 4, 6, 4, true},  {31, 4, 9, 4, true},  {2, 4, 9, 4, true},  {1, 4, 9, 4, false},
        {7, 4, 12, 4, true},  {7, 4, 11, 4, false}, {1, 4, 1, 5, false}, {13, 4, 1, 4, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " -> " + std::to_string(c.kind));
        TqhShortFieldSt s = {};
        s.bType = (uint8_t)c.type;
        s.bWidth = (uint8_t)c.width;
        TqhLongFieldSt l = {};
        l.wType = (uint16_t)c.type;
        l.wWidth = (uint16_t)c.width;
        DbsFieldSt f = pcField(c.kind, c.length);
        EXPECT_EQ(HistoryColumnsMatchFnBL(&s, &f, 1) != FALSE, c.match);
        EXPECT_EQ(HistoryColumnsMatchFnBL(&l, &f, 1) != FALSE, c.match);
    }
    TqhShortFieldSt s = {};
    DbsFieldSt f = {};
    EXPECT_TRUE(HistoryColumnsMatchFnBL(&s, &f, 0));
    EXPECT_FALSE(HistoryColumnsMatchFnBL(&s, &f, -1));
    EXPECT_FALSE(HistoryColumnsMatchFnBL((const TqhShortFieldSt *)nullptr, &f, 1));

    TqhShortFieldSt a[2] = {{1, 4, 0, "Code"}, {2, 6, 1, "Name"}}, b[2] = {{1, 4, 0, "CODE"}, {2, 6, 1, "name"}};
    EXPECT_TRUE(CompareTqFieldTablesFnBL(a, b, 2));
    b[1].bWidth = 7;
    EXPECT_TRUE(CompareTqFieldTablesFnBL(a, b, 1));
    EXPECT_FALSE(CompareTqFieldTablesFnBL(a, b, 2));
    EXPECT_FALSE(CompareTqFieldTablesFnBL(a, nullptr, 1));
    DbsFieldSt x[1] = {pcField(1, 4)}, y[1] = {pcField(1, 4)};
    lstrcpyA(x[0].szName, "Qty");
    lstrcpyA(y[0].szName, "QTY");
    EXPECT_TRUE(CompareDbsFieldTablesFnBL(x, y, 1));
    y[0].wKind = 2;
    EXPECT_FALSE(CompareDbsFieldTablesFnBL(x, y, 1));
    EXPECT_FALSE(CompareDbsFieldTablesFnBL(x, y, -1));
}

// Preparing a PC history writes the header and field table only, keeps a
// history that fits, and moves one that does not.
TEST(HistoryConversion, PrepareWritesTheLayoutOnly)
{
    ScratchDir dir("hst");
    TqhBytes t = ShortHistory();
    t.Row("A1", 1, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("1.tqh"), t.Bytes()));
    const std::string pc = dir.file("P.HST");
    ASSERT_EQ(PrepareHistoryDbsFnBL(dir.file("1.tqh").c_str(), pc.c_str()), 1);
    PcHistory h = ReadPc(pc);
    EXPECT_EQ(h.recordCount(), 0u);
    EXPECT_EQ(h.bytes.size(), 2272u + 5 * 656);
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("1.tqh").c_str(), pc.c_str(), 1, nullptr), 1);
    const std::string filled = Bytes(pc);
    ASSERT_EQ(PrepareHistoryDbsFnBL(dir.file("1.tqh").c_str(), pc.c_str()), 1);
    EXPECT_EQ(Bytes(pc), filled);
    TqhBytes other;
    other.Add("X", 1, 3).Row("x", 1, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("2.tqh"), other.Bytes()));
    ASSERT_EQ(PrepareHistoryDbsFnBL(dir.file("2.tqh").c_str(), pc.c_str()), 1);
    EXPECT_EQ(ReadPc(pc).recordCount(), 0u);
    EXPECT_EQ(FilesIn(dir.path()).size(), 4u) << "the filled history is kept beside it";
}

// A conversion stopped at random moments (the process killed): the stored
// history is always either the old one or the complete new one. The child
// says when its conversion starts and when it has ended: the stops are
// timed from its start, within the time a whole conversion takes, and at
// least one must land before its end.
TEST(HistoryConversion, KilledConversionLeavesOldOrCompleteHistory)
{
    ScratchDir dir("kill");
    const std::string pc = dir.file("BIG.HST"), src = dir.file("big.tqh");
    TqhBytes small = ShortHistory();
    small.Row("OLD1", 1, 26, 1, 1, 0, 0, 0).Row("OLD2", 2, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(dir.file("small.tqh"), small.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("small.tqh").c_str(), pc.c_str(), 0, nullptr), 1);
    const std::string old = Bytes(pc);
    const unsigned long records = 18000;
    TqhBytes big = ShortHistory();
    for (unsigned long i = 0; i < records; i++) big.Row("N" + std::to_string(i), (unsigned)i, 26, 1, 1, 0, 0, 0);
    ASSERT_TRUE(WriteBytes(src, big.Bytes()));
    const std::string tag = "histchild" + std::to_string(GetCurrentProcessId());
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, (tag + "_started").c_str());
    HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, (tag + "_ended").c_str());
    ASSERT_TRUE(started && ended);
    const std::string child = "\"" + ProgramFolder() + "histchild.exe\" \"" + src + "\" \"" + pc + "\" " + tag +
                              "_started " + tag + "_ended";
    // Starts the child and waits until its conversion starts.
    auto start = [&](PROCESS_INFORMATION *pi) {
        ResetEvent(started);
        ResetEvent(ended);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::vector<char> cmd(child.begin(), child.end());
        cmd.push_back('\0');
        *pi = PROCESS_INFORMATION{};
        if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, pi))
            return false;
        return WaitForSingleObject(started, 120000) == WAIT_OBJECT_0;
    };
    auto finish = [](PROCESS_INFORMATION &pi) {
        WaitForSingleObject(pi.hProcess, 30000);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        return code;
    };

    // The complete new history, and how long the conversion takes.
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(start(&pi));
    DWORD begun = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(ended, 120000), WAIT_OBJECT_0);
    DWORD whole = GetTickCount() - begun;
    ASSERT_EQ(finish(pi), 0u);
    const std::string complete = Bytes(pc);
    ASSERT_EQ(ReadPc(pc).recordCount(), 2 + records);
    ASSERT_EQ(complete.substr(0, 4), old.substr(0, 4));

    unsigned seed = 12345;
    int cutShort = 0;
    for (int round = 0; round < 8; round++) {
        ASSERT_TRUE(WriteBytes(pc, old));
        seed = seed * 1103515245u + 12345u;
        DWORD delay = (DWORD)((seed >> 8) % (whole + 1));
        SCOPED_TRACE("killed " + std::to_string(delay) + " ms into a conversion of " + std::to_string(whole) + " ms");
        ASSERT_TRUE(start(&pi));
        Sleep(delay);
        TerminateProcess(pi.hProcess, 99);
        finish(pi);
        if (WaitForSingleObject(ended, 0) == WAIT_TIMEOUT)
            cutShort++;
        const std::string now = Bytes(pc);
        EXPECT_TRUE(now == old || now == complete) << "a history of " << now.size() << " bytes";
    }
    EXPECT_GT(cutShort, 0) << "every conversion had ended before it was killed";
    CloseHandle(started);
    CloseHandle(ended);
}

// A history for the outside check (outside\out): its text export in the
// comma form with double quotes and a heading line, and the values the
// printer sent, one line each (code, quantity, year of the century, month,
// day, hour, minute, second).
TEST(HistoryConversion, TextExportForTheOutsideCheck)
{
    if (!FolderExists(ProgramFolder() + "outside\\out")) GTEST_SKIP() << "the outside check did not start";
    const std::string out = OutsideFolder("outside\\out");
    ScratchDir dir("hst");
    struct {
        std::string code;
        unsigned qty;
        int yy, mo, dd, hh, mi, ss;
    } rows[] = {
        {"A001", 0x012C, 70, 12, 31, 23, 59, 59}, {"製品Ｂ", 65535, 71, 1, 1, 0, 0, 0},
        {"C\"Q", 0, 0, 2, 29, 12, 30, 5},        {"ｶﾅ,X", 7, 99, 6, 15, 8, 1, 2},
    };
    TqhBytes t;
    t.Add("品番", 13, 8).Add("作業日", 1, 8);
    std::string expect;
    for (auto &r : rows) {
        std::string data = r.code;
        data.resize(8, '\0');
        t.Row(data + "20261214", r.qty, r.yy, r.mo, r.dd, r.hh, r.mi, r.ss);
        char line[80];
        snprintf(line, sizeof line, ",%u,%d,%d,%d,%d,%d,%d\n", r.qty, r.yy, r.mo, r.dd, r.hh, r.mi, r.ss);
        expect += r.code + line;
    }
    ASSERT_TRUE(WriteBytes(dir.file("h.tqh"), t.Bytes()));
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("h.tqh").c_str(), dir.file("H.HST").c_str(), 0, nullptr), 1);
    WritePrivateProfileStringA("System Data", "TextForm", "0100,8000", ZOLGetIniFileName());
    std::string text = out + "history.txt";
    EXPECT_EQ(ExportRecordsAsText(dir.file("H.HST").c_str(), text.c_str(), nullptr, 1), 1);
    WritePrivateProfileStringA("System Data", "TextForm", nullptr, ZOLGetIniFileName());
    ASSERT_TRUE(WriteBytes(out + "history.expect", expect));
}
