// PC databases and schedules to the printers' database form and back, the
// plain rewrite of a DbsFile, and the download step of stored printer
// databases. Expected printer files are built from their layouts.
#include "convert/conversions.h"
#include "convert/tqdbsfile.h"
#include "dbsroutines.h"
#include "msgids.h"
#include "tqdbs_testkit.h"
#include "fulldisk.h"
#include "importpatch.h"
#include "modulealloc.h"
#include "tempnames.h"
#include "tqlib.h"
#include <new>

namespace {

// A database with a field of every kind that the printer form knows, and
// a value of each kind of conversion.
PcFile EveryKind()
{
    PcFile d;
    d.Add("NONE", 4, 0)
        .Add("NAME", 6, 1, 0, 1)                       // byte 408 bit 0: number bit 0x80
        .Add("ZNAME", 5, 1, DBS_FF_FULLWIDTH)          // odd width: no half character
        .Add("CODE", 5, DBS_FK_PRODUCT_CODE)
        .Add("CNT1", 4, DBS_FK_COUNTER1)
        .Add("FMT", 8, DBS_FK_FORMAT_NAME, DBS_FF_FULLWIDTH)
        .Add("FMT2", 4, DBS_FK_FORMAT_NAME)
        .Add("TXT", 6, DBS_FK_TEXT1)
        .Add("TXT9", 6, DBS_FK_TEXT2)
        .Add("QTY", 3, DBS_FK_QUANTITY)
        .Add("CTRL", 6, 1, DBS_FF_FULLWIDTH)
        .Add("CNT2", 2, DBS_FK_COUNTER2)
        .Add("CNT3", 2, DBS_FK_COUNTER3)
        .Add("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 2, DBS_FK_COUNTER4);
    d.Title("SALE").Role(94, 4).Role(96, 5).Role(98, 12).Role(100, 13).Role(102, 14).Role(104, 6);
    d.Counters(300, 70000, 5);
    d.Row({"ab", "A1", "ｱ12", "12345", "7", " d\\x1.TS", "F2", "a.b", "p/q", "12", "^Bx  ",
           "1", "2", "3"});
    d.Row({"", "", "", "", "", "", "", "", "", "", "", "", "", ""});
    return d;
}

// EveryKind as the printer holds it in mode 0 (or, with its title and
// plain field numbers, in mode 2).
TqFile EveryKindPrinted(bool longForm, int mode = 0)
{
    const char *longName = longForm ? "ABCDEFGHIJKLMNOPQRSTUV" : "ABCDEFGHIJKLMNOPQRSTU";
    TqFile t(longForm);
    if (mode == 2) t.title = "SALE";  // the counter values follow on its third byte
    t.Add(0, 4, "NONE").Add(1, 6, "NAME", mode == 0 ? 0x81 : 1).Add(2, 5, "ZNAME").Add(13, 5, "CODE");
    t.Add(15, 4, "CNT1").Add(4, 8, "FMT").Add(1, 4, "FMT2").Add(1, 6, "TXT").Add(2, 6, "TXT9");
    t.Add(1, 3, "QTY").Add(2, 6, "CTRL").Add(17, 2, "CNT2").Add(19, 2, "CNT3").Add(21, 2, longName);
    t.counterIndex = 4;
    t.c2 = 300;
    t.c3 = 70000;
    t.c4 = 5;
    t.formatIndex = 5;
    t.Row({"ａｂ", "A1    ", "ア１ ", "12345", "7   ", "ｘ１    ", "F2  ", "ａ    ", "ｑ    ", "12 ",
           "^Bｘ  ", "1 ", "2 ", "3 "});
    t.Row({"    ", "      ", "     ", "     ", "    ", "        ", "    ", "      ", "      ", "   ",
           "      ", "  ", "  ", "  "});
    return t;
}

// The field entry i of a DbsFile's bytes.
struct Entry {
    unsigned kind, flags, attr, low, high;
    unsigned long length, offset;
    std::string name;
};
Entry EntryOf(const std::string &file, int i)
{
    size_t e = 2272 + 656 * (size_t)i;
    return {GetU16(file, e), GetU16(file, e + 2), GetU16(file, e + 408), (BYTE)file[e + 410],
            (BYTE)file[e + 411], GetU32(file, e + 4), GetU32(file, e + 8), file.c_str() + e + 12};
}

} // namespace

// Every kind of field, both header forms, modes 0 and 2: field records,
// header roles, title and counters, and the three value rules.
TEST(DbConvert, DatabaseToPrinterGoldenBytes)
{
    ScratchDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("sale.dbs"), EveryKind().Bytes()));
    for (int mode : {0, 2})
        for (int type : {1, 8}) {
            SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(type));
            std::string out = dir.file("sale.tq");
            ASSERT_EQ(ZolDbs2TqDbs(dir.file("sale.dbs").c_str(), out.c_str(), mode, type), 0);
            std::string want = EveryKindPrinted(type == 8, mode).Bytes(), got = Bytes(out);
            EXPECT_EQ(got, want) << Hex(got) << "\n" << Hex(want);
        }
}

// Reading the printer form: the type table, role columns, counters,
// attribute byte, offsets and the record bytes as they are (the DbsFile
// writer trims the format-name column).
TEST(DbConvert, PrinterToDatabase)
{
    ScratchDir dir;
    for (bool longForm : {false, true}) {
        SCOPED_TRACE(longForm);
        TqFile t = EveryKindPrinted(longForm);
        t.prefix = longForm ? "" : TsdPrefix();
        t.fields[8].type = 31;  // full-width path text
        t.fields[9].type = 5;
        t.fields[1].type = 99;  // no such type
        ASSERT_TRUE(WriteBytes(dir.file("in.tq"), t.Bytes()));
        ASSERT_EQ(TqDbsToDbs(dir.file("in.tq").c_str(), dir.file("out.dbs").c_str(), 0, longForm ? 9 : 3), 0);
        std::string d = Bytes(dir.file("out.dbs"));
        ASSERT_EQ(GetU16(d, 92), 14u);
        EXPECT_EQ((BYTE)d[2] & DBS_HA_FROM_PRINTER_DB, DBS_HA_FROM_PRINTER_DB);
        EXPECT_EQ(GetU32(d, 72), t.RecordSize());
        EXPECT_EQ(GetU32(d, 76), 2u);
        EXPECT_EQ(GetU32(d, 4), d.size());
        EXPECT_EQ(GetU16(d, 2106), longForm ? 8u : 0u);
        EXPECT_EQ(GetU16(d, 94), 4u);
        EXPECT_EQ(GetU16(d, 96), 5u);
        EXPECT_EQ(GetU16(d, 98), 12u);
        EXPECT_EQ(GetU16(d, 100), 13u);
        EXPECT_EQ(GetU16(d, 102), 14u);
        EXPECT_EQ(GetU16(d, 104), 6u);
        EXPECT_EQ(GetU32(d, 80), 300u);
        EXPECT_EQ(GetU32(d, 84), 70000u);
        EXPECT_EQ(GetU32(d, 88), 5u);
        struct {
            unsigned kind, flags, attr;
        } want[14] = {{0, 0, 0}, {0, 0, 1}, {1, 0x80, 0}, {2, 0, 0}, {3, 0, 0}, {7, 0x80, 0}, {1, 0, 0},
                      {1, 0, 0}, {9, 0x80, 0}, {1, 0, 0}, {1, 0x80, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
        unsigned long offset = 0;
        for (int i = 0; i < 14; i++) {
            SCOPED_TRACE(i);
            Entry e = EntryOf(d, i);
            EXPECT_EQ(e.kind, want[i].kind);
            EXPECT_EQ(e.flags, want[i].flags);
            EXPECT_EQ(e.attr, want[i].attr);
            EXPECT_EQ(e.length, t.fields[i].width);
            EXPECT_EQ(e.offset, offset);
            EXPECT_EQ(e.name, t.fields[i].name);
            offset += e.length;
        }
        EXPECT_EQ(PcValue(d, 0, 2), "ア１ ");
        EXPECT_EQ(PcValue(d, 0, 5), std::string("ｘ１\0\0\0\0", 8));  // kind 7: trimmed
        EXPECT_EQ(PcValue(d, 0, 8), std::string("ｑ\0\0\0\0", 6));    // kind 9: trimmed
        EXPECT_EQ(PcValue(d, 1, 0), "    ");
    }
}

// A database through the printer form and back keeps what the type table
// maps both ways, widths, names, and values as the printer holds them;
// written out again, the printer bytes are the same.
TEST(DbConvert, RoundTrip)
{
    ScratchDir dir;
    PcFile d;
    d.Add("CODE", 6, DBS_FK_PRODUCT_CODE).Add("商品名", 10, 1, DBS_FF_FULLWIDTH).Add("NAME", 8);
    d.Add("FMT", 8, DBS_FK_FORMAT_NAME, DBS_FF_FULLWIDTH).Add("FMT2", 6, DBS_FK_FORMAT_NAME);
    d.Add("CNT", 5, DBS_FK_COUNTER1).Add("X", 2, 0);
    d.Role(94, 1).Role(96, 6).Role(104, 4).Counters(1, 2, 3);
    d.Row({"A001", "ﾘﾝｺﾞ", "apple", "L1", "F2", "00001", "xy"});
    d.Row({"B002", "梨", "pear", "", "", "", ""});
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), d.Bytes()));
    for (int type : {0, 9}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(ZolDbs2TqDbs(dir.file("a.dbs").c_str(), dir.file("a.tq").c_str(), 0, type), 0);
        ASSERT_EQ(TqDbsToDbs(dir.file("a.tq").c_str(), dir.file("b.dbs").c_str(), 0, type), 0);
        std::string a = d.Bytes(), b = Bytes(dir.file("b.dbs"));
        for (size_t at : {94, 96, 104}) EXPECT_EQ(GetU16(b, at), GetU16(a, at)) << at;
        for (int i = 0; i < 7; i++) {
            SCOPED_TRACE(i);
            Entry x = EntryOf(a, i), y = EntryOf(b, i);
            EXPECT_EQ(y.kind, i == 4 ? 1u : x.kind);  // a second format name is plain text
            EXPECT_EQ(y.flags, x.flags);
            EXPECT_EQ(y.length, x.length);
            EXPECT_EQ(y.name, x.name);
        }
        EXPECT_EQ(PcValue(b, 0, 1), "リンコ゛  ");  // character by character
        EXPECT_EQ(PcValue(b, 1, 1), "梨        ");
        EXPECT_EQ(PcValue(b, 0, 2), "apple   ");
        EXPECT_EQ(PcValue(b, 0, 3), std::string("Ｌ１\0\0\0\0", 8));
        ASSERT_EQ(ZolDbs2TqDbs(dir.file("b.dbs").c_str(), dir.file("b.tq").c_str(), 0, type), 0);
        EXPECT_EQ(Bytes(dir.file("b.tq")), Bytes(dir.file("a.tq")));
    }
}

// Schedules: the title shares its bytes with the counter values, the first
// three fields carry attribute bits in their type, later ones in their
// number; read back and written again, the printer bytes are kept.
TEST(DbConvert, ScheduleAttributesBothWays)
{
    ScratchDir dir;
    const std::string title = "SCHEDULE-TITLE-ABCDEFGHIJKLMNO";
    PcFile d;
    d.Add("K0", 4, 1, 0, 0, 0, 2).Add("K1", 4, 1, DBS_FF_FULLWIDTH, 1, 0, 1).Add("K2", 4, 1, 0, 2, 9, 0);
    d.Add("A", 4, 1, 0, 6, 5, 1).Add("CNT", 4, DBS_FK_COUNTER1).Add("B", 4, 1, 0, 6, 63, 0);
    d.Title(title).Role(96, 5).Counters(7, 8, 9);
    d.Row({"k0", "k1", "k2", "a", "1", "b"});
    ASSERT_TRUE(WriteBytes(dir.file("s.bth"), d.Bytes()));
    for (bool longForm : {false, true}) {
        SCOPED_TRACE(longForm);
        int type = longForm ? 8 : 4;
        TqFile t(longForm);
        t.title = title.substr(0, 24);
        t.counterIndex = 4;
        t.c2 = 7;
        t.c3 = 8;
        t.c4 = 9;
        t.Add(1 | 0x80, 4, "K0", 0).Add(2 | 0x40, 4, "K1", 1).Add(1, 4, "K2", 2);
        t.Add(1, 4, "A", 5 | (2 << 6)).Add(15, 4, "CNT", 4).Add(1, 4, "B", 63 | (1 << 6));
        t.Row({"k0  ", "ｋ１", "k2  ", "a   ", "1   ", "b   "});
        ASSERT_EQ(ZolDbs2TqDbs(dir.file("s.bth").c_str(), dir.file("s.tq").c_str(), 1, type), 0);
        std::string printed = Bytes(dir.file("s.tq"));
        EXPECT_EQ(printed, t.Bytes()) << Hex(printed) << "\n" << Hex(t.Bytes());

        ASSERT_EQ(TqDbsToDbs(dir.file("s.tq").c_str(), dir.file("r.bth").c_str(), 1, type), 0);
        std::string r = Bytes(dir.file("r.bth"));
        struct {
            unsigned kind, attr, low, high;
            const char *name;
        } want[6] = {{12, 0, 0, 2, "2:K0"}, {13, 1, 1, 1, "1:K1"}, {14, 2, 2, 0, "0:K2"},
                     {1, 6, 5, 1, "A"},     {3, 0, 0, 0, "CNT"},  {1, 6, 63, 0, "B"}};
        for (int i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            Entry e = EntryOf(r, i);
            EXPECT_EQ(e.kind, want[i].kind);
            EXPECT_EQ(e.attr, want[i].attr);
            EXPECT_EQ(e.low, want[i].low);
            EXPECT_EQ(e.high, want[i].high);
            EXPECT_EQ(e.name, want[i].name);
        }
        EXPECT_EQ(EntryOf(r, 1).flags, (unsigned)DBS_FF_FULLWIDTH);
        // Written again: the types and numbers are the printer's own.
        ASSERT_EQ(ZolDbs2TqDbs(dir.file("r.bth").c_str(), dir.file("r.tq").c_str(), 1, type), 0);
        std::string again = Bytes(dir.file("r.tq"));
        size_t fields = longForm ? 36 : 32, size = longForm ? 28 : 24;
        for (int i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            size_t at = fields + size * (size_t)i;
            size_t numbers = longForm ? 6 : 3;  // type, width, number
            EXPECT_EQ(Hex(again.substr(at, numbers)), Hex(printed.substr(at, numbers)));
        }
    }
}

// What the printer form cannot hold is refused before any target exists.
TEST(DbConvert, WriterRefusesWhatTheFormCannotHold)
{
    ScratchDir dir;
    std::string many;
    {
        PcFile d;
        d.Add("N", 1);
        for (int r = 0; r < 18001; r++) d.Row({"x"});
        many = d.Bytes();
    }
    struct {
        const char *what;
        std::string file;
        int mode, type;
    } cases[] = {
        {"a width above one byte", PcFile().Add("W", 256).Row({"x"}).Bytes(), 0, 1},
        {"a record size above 16 bits", PcFile().Add("A", 40000).Add("B", 40000).Bytes(), 0, 8},
        {"more records than the form holds", many, 0, 1},
        {"a high part the field number cannot hold", PcFile().Add("A", 2).Add("B", 2, 1, 0, 6, 1, 3).Bytes(), 1, 1},
        {"a low part above six bits", PcFile().Add("A", 2).Add("B", 2, 1, 0, 6, 64, 0).Bytes(), 1, 8},
        {"a high part above the type's two bits", PcFile().Add("A", 2, 1, 0, 0, 0, 4).Bytes(), 1, 1},
        {"a counter value above 16 bits", PcFile().Add("C", 2, 3).Role(96, 1).Counters(65536, 0, 0).Bytes(), 0, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("in.dbs"), c.file));
        EXPECT_EQ(ZolDbs2TqDbs(dir.file("in.dbs").c_str(), dir.file("out.tq").c_str(), c.mode, c.type), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_OVERFLOW);
        EXPECT_FALSE(FileExists(dir.file("out.tq")));
    }
    // The long form holds what the short one cannot.
    ASSERT_TRUE(WriteBytes(dir.file("in.dbs"), PcFile().Add("W", 256).Add("B", 2, 1, 0, 6, 1, 3).Row({"x"}).Bytes()));
    EXPECT_EQ(ZolDbs2TqDbs(dir.file("in.dbs").c_str(), dir.file("out.tq").c_str(), 1, 9), 0);
    std::string got = Bytes(dir.file("out.tq"));
    EXPECT_EQ(GetU16(got, 36 + 2), 256u);
    EXPECT_EQ(GetU16(got, 36 + 28 + 4), 1u | (4u << 6));
}

// Printer files that are not what their header claims are refused with
// their reason, and no database is written.
TEST(DbConvert, CorruptPrinterFilesRefused)
{
    ScratchDir dir;
    TqFile good;
    good.Add(1, 4, "A").Add(2, 6, "B").Row({"abcd", "ｘｙｚ"}).Row({"efgh", "ｕｖｗ"});
    std::string shortRecords = good.Bytes();
    shortRecords.pop_back();
    std::string cutFields = good.Header() + good.FieldRecords().substr(0, 30);
    TqFile longGood(true);
    longGood.Add(1, 4, "A").Row({"abcd"});
    longGood.declaredCount = 3;
    TqFile tooMany;
    for (int i = 0; i < 101; i++) tooMany.Add(1, 1, "FIELD" + std::to_string(i));
    struct {
        const char *what;
        std::string bytes;
        int type;
        DWORD error;
    } cases[] = {
        {"records one byte short", shortRecords, 1, ZS_MSG_SHORT_READ},
        {"field records cut", cutFields, 1, ZS_MSG_SHORT_READ},
        {"a long header claiming more records", longGood.Bytes(), 8, ZS_MSG_SHORT_READ},
        {"101 fields", tooMany.Bytes(), 1, ZS_MSG_WRONG_KIND},
        {"an empty file", "", 1, ZS_MSG_WRONG_KIND},
        {"a DbsFile", PcFile().Add("A", 2).Row({"x"}).Bytes(), 1, ZS_MSG_WRONG_KIND},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("in.tq"), c.bytes));
        EXPECT_EQ(TqDbsToDbs(dir.file("in.tq").c_str(), dir.file("out.dbs").c_str(), 0, c.type), -1);
        EXPECT_EQ(QvGetLastError(), c.error);
        EXPECT_FALSE(FileExists(dir.file("out.dbs")));
    }
    DbsHeaderSt hdr;
    EXPECT_EQ(LoadTqDbsFnSW(dir.file("none.tq").c_str(), &hdr, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// The download step: a plain (or restored) copy in which full-width path
// fields become full-width text, in the header form the file has; prefix,
// header and records stay, and what is no printer database is refused.
TEST(DbConvert, DownloadStepOfStoredPrinterDatabases)
{
    ScratchDir dir;
    auto make = [](bool longForm, bool prefix) {
        TqFile t(longForm);
        if (prefix) t.prefix = TsdPrefix();
        // In the long form the second record's bytes where a short reading
        // would look for a type hold 31.
        t.Add(1, 4, "A").Add(31, 6, std::string("B\0\0\x1F", 4)).Add(31, 2, "C");
        t.Row({"abcd", "ｘｙｚ", "12"});
        return t;
    };
    struct {
        const char *what;
        bool longForm, prefix, scrambled;
    } cases[] = {
        {"short", false, false, false}, {"short behind a prefix", false, true, false},
        {"long", true, false, false},   {"long behind a prefix", true, true, false},
        {"short scrambled", false, true, true}, {"long scrambled", true, false, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        TqFile t = make(c.longForm, c.prefix);
        ASSERT_TRUE(WriteBytes(dir.file("plain.tq"), t.Bytes()));
        std::string stored = dir.file("plain.tq");
        if (c.scrambled) {
            ASSERT_TRUE(EncodeFnBL(stored.c_str(), dir.file("scr.tq").c_str()));
            stored = dir.file("scr.tq");
        }
        ASSERT_EQ(TQS_DownloadTbsPredo(stored.c_str(), dir.file("out.tq").c_str()), 0);
        t.fields[1].type = 2;
        t.fields[2].type = 2;
        EXPECT_EQ(Hex(Bytes(dir.file("out.tq"))), Hex(t.Bytes()));
    }
    // A scrambled DbsFile and a file of no kind are refused, not patched.
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), PcFile().Add("A", 2).Row({"x"}).Bytes()));
    ASSERT_TRUE(EncodeFnBL(dir.file("a.dbs").c_str(), dir.file("a.scr").c_str()));
    EXPECT_EQ(TQS_DownloadTbsPredo(dir.file("a.scr").c_str(), dir.file("out.tq").c_str()), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_WRONG_KIND);
    ASSERT_TRUE(WriteBytes(dir.file("junk"), std::string(40, '\x7F')));
    EXPECT_EQ(TQS_DownloadTbsPredo(dir.file("junk").c_str(), dir.file("out.tq").c_str()), -1);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_WRONG_KIND);
}

// ReadFile of this program and of the utility library: at the first read of
// a file of g_storedSize bytes, whether another reader could open it then.
static ImportPatch *g_programReads;
static LONGLONG g_storedSize;
static std::string g_storedPath;
static int g_readerOpened;   // -1 not tried yet, else 0 or 1

static BOOL WINAPI ReadWhileOthersRead(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED ov)
{
    LARGE_INTEGER size;
    if (g_readerOpened < 0 && GetFileSizeEx(h, &size) && size.QuadPart == g_storedSize) {
        HANDLE other = CreateFileA(g_storedPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        g_readerOpened = other != INVALID_HANDLE_VALUE;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    }
    return g_programReads->original<decltype(&ReadFile)>()(h, buf, n, got, ov);
}

// The download step copies a stored printer database, plain or scrambled,
// in chunks: other readers may open the stored file meanwhile, and a
// stopping server gives the copy up.
TEST(DbConvert, DownloadStepCopiesInChunksThatOthersMayRead)
{
    ScratchDir dir;
    TqFile t;
    t.Add(1, 200, "A");
    for (int i = 0; i < 1000; i++) t.Row({"row " + std::to_string(i)});
    ASSERT_TRUE(WriteBytes(dir.file("plain.tq"), t.Bytes()));
    ASSERT_TRUE(EncodeFnBL(dir.file("plain.tq").c_str(), dir.file("scr.tq").c_str()));
    ImportPatch program(GetModuleHandleA(nullptr), "kernel32.dll", "ReadFile", (void *)ReadWhileOthersRead);
    ImportPatch library(GetModuleHandleA("ZSLib.dll"), "kernel32.dll", "ReadFile", (void *)ReadWhileOthersRead);
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(library.ok());
    g_programReads = &program;
    for (const char *name : {"plain.tq", "scr.tq"}) {
        SCOPED_TRACE(name);
        g_storedPath = dir.file(name);
        g_storedSize = (LONGLONG)Bytes(g_storedPath).size();
        g_readerOpened = -1;
        EXPECT_EQ(TQS_DownloadTbsPredo(g_storedPath.c_str(), dir.file("out.tq").c_str()), 0);
        EXPECT_EQ(g_readerOpened, 1) << "a reader was kept out of the stored file";
        EXPECT_EQ(Hex(Bytes(dir.file("out.tq"))), Hex(t.Bytes()));
        {
            SessionStopping stopping(true);
            EXPECT_EQ(TQS_DownloadTbsPredo(g_storedPath.c_str(), dir.file("out.tq").c_str()), -1);
            EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
        }
    }
}

// The restore of a scrambled copy that fails part way (a full disk) deletes
// no temporary name twice: once deleted, such a name can be handed to another
// writer, whose file a second delete would take. Nothing is left but the
// copy, which is its caller's.
TEST(DbConvert, AFailedRestoreDeletesNoNameTwice)
{
    ScratchDir dir;
    TqFile t;
    t.Add(1, 200, "A");
    for (int i = 0; i < 100; i++) t.Row({"row " + std::to_string(i)});
    ASSERT_TRUE(WriteBytes(dir.file("plain.tq"), t.Bytes()));
    ASSERT_TRUE(EncodeFnBL(dir.file("plain.tq").c_str(), dir.file("scr.tq").c_str()));
    DeleteFileA(dir.file("plain.tq").c_str());
    const std::set<std::string> tempsBefore = FilesIn(GetTempPathFnPUB());
    TempNameWatch names;
    {
        HMODULE library = GetModuleHandleA("ZSLib.dll");
        ASSERT_TRUE(names.WatchNames(library) && names.WatchNames(GetModuleHandleA(nullptr)) &&
                    names.WatchDeletes(library) && names.WatchDeletes(GetModuleHandleA(nullptr)));
        FillingDisk libraryWrites(library);
        ASSERT_TRUE(libraryWrites.ok());
        EXPECT_EQ(TQS_DownloadTbsPredo(dir.file("scr.tq").c_str(), dir.file("out.tq").c_str()), -1);
        names.Stop();
    }
    names.ExpectEachDeletedOnceAtMostAndGone();
    EXPECT_EQ(FilesIn(GetTempPathFnPUB()), tempsBefore);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"out.tq", "scr.tq"}));
}

// A download step that runs out of memory, each of its allocations failing
// in turn (the header's fields among them), ends with the exception and
// holds the session's copy open no longer: the copy can be deleted, and
// nothing else is left beside the stored file.
TEST(DbConvert, DownloadStepHoldsNoFileAfterAnException)
{
    ScratchDir dir;
    TqFile t;
    t.Add(1, 4, "A").Add(31, 6, "B");
    t.Row({"abcd", "ｘｙｚ"});
    ASSERT_TRUE(WriteBytes(dir.file("plain.tq"), t.Bytes()));
    ASSERT_TRUE(EncodeFnBL(dir.file("plain.tq").c_str(), dir.file("scr.tq").c_str()));
    ModuleAllocFailure fail(nullptr, true);
    ASSERT_TRUE(fail.ok());
    for (const char *stored : {"plain.tq", "scr.tq"}) {
        const std::string out = dir.file("out.tq");
        int thrown = 0;
        bool done = false;
        for (int n = 1; n <= 50 && !done; n++) {
            SCOPED_TRACE(std::string(stored) + ", allocation " + std::to_string(n));
            short r = 0;
            bool threw = false;
            fail.Arm(n);
            try {
                r = TQS_DownloadTbsPredo(dir.file(stored).c_str(), out.c_str());
            } catch (const std::bad_alloc &) {
                threw = true;
            }
            done = !fail.Failed();
            if (done) {
                EXPECT_EQ(r, 0);
            } else {
                EXPECT_TRUE(threw || r == -1);
                thrown += threw;
            }
            EXPECT_TRUE(DeleteFileA(out.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
                << "the copy is still open (" << GetLastError() << ")";
            EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"plain.tq", "scr.tq"}));
        }
        EXPECT_TRUE(done) << stored;
        EXPECT_GE(thrown, 2) << stored << ": the copy's buffer and the header's fields";
    }
}

// A DbsFile sent as it is gets written again: signature, size, the
// server's flag, and the trimmed text columns.
TEST(DbConvert, NormalizeRewritesTheDatabase)
{
    ScratchDir dir;
    PcFile d;
    d.Add("CODE", 4).Add("TEXT", 6, DBS_FK_TEXT1);
    d.Row({"A1", "ab  "});
    std::string in = d.Bytes();
    in[0] = 'X';
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), in));
    ASSERT_EQ(NormalizeDbs(dir.file("a.dbs").c_str(), dir.file("b.dbs").c_str()), 0);
    std::string out = Bytes(dir.file("b.dbs"));
    EXPECT_EQ(out[0], 'D');
    EXPECT_EQ(GetU32(out, 4), out.size());
    EXPECT_EQ(GetU32(out, 68) & DBS_LF_SERVER_SAVED, (unsigned long)DBS_LF_SERVER_SAVED);
    EXPECT_EQ(PcValue(out, 0, 0), std::string("A1\0\0", 4));
    EXPECT_EQ(PcValue(out, 0, 1), std::string("ab\0\0\0\0", 6));
}
