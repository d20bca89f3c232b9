/*
 * Tests the routines for PC database files. OpenDbs and ReadDbsHeader read a 2272-byte header and
 * a table of 656-byte field entries, check that together they describe the file, and can copy the
 * records into a separate record file. WriteDbs writes a header, field table and record file back
 * out as one database, and AppendDbsRecords adds a source's records to a target with the same
 * layout. A BoxWatch collects the message boxes shown while it exists, so most tests expect none;
 * refusals are read back through QvGetLastError or GetLastError, and SessionStopping sets whether
 * the long copies see a stop between chunks.
 */
#include "dbsroutines.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "histfixture.h"
#include "fulldisk.h"
#include "msgids.h"
#include "storagelog.h"
#include "storefixture.h"
#include <cstring>
#include <functional>

namespace {

// Collects each storage log line while KeepLog is installed through SetStorageLogFn; the refusal
// test clears it before installing the hook and expects exactly one line afterwards.
std::vector<std::string> g_logLines;
void KeepLog(const char *text) { g_logLines.push_back(text); }

// The text of a numbered message as the boxes show it.
std::string MessageText(UINT id)
{
    // Starts empty, so the result is "" if the call writes nothing; the message test needs a
    // non-empty text for every id.
    char buf[1024] = "";
    GetErrorMessageFnPUB(id, buf);
    return buf;
}

// True when any box that was seen contains the numbered message's text as a substring, so a box
// that adds other text around the message still matches.
bool Shows(const BoxWatch &w, UINT id)
{
    for (auto &b : w.seen)
        if (b.text.find(MessageText(id)) != std::string::npos) return true;
    return false;
}

// Records are 17 bytes, CODE 6 + NAME 8 + QTY 3, which puts QTY at offset 14. NAME has the text
// kind, whose text WriteDbs cuts at a NUL and at trailing blanks.
DbsBytes Sample()
{
    DbsBytes d;
    d.Add("CODE", 6).Add("NAME", 8, DBS_FK_TEXT1).Add("QTY", 3);
    // The length is passed because of the embedded NULs: "A001" plus two NULs fills CODE's 6
    // bytes. The second row has a NUL inside NAME with "xx " after it.
    d.Row(std::string("A001\0\0" "Apple   " "012", 17));
    d.Row(std::string("B002\0\0" "Pear\0xx " "345", 17));
    return d;
}

} // namespace

TEST(OpenDbs, ReadsHeaderFieldsAndCopiesRecords)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes d = Sample();
    std::string bytes = d.Bytes();
    bytes[0] = 'X';  // only the version byte is checked
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), bytes));

    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    // Filling with 0xCC shows whether OpenDbs zeroes the entries past the field count or leaves
    // them as they were.
    memset(fields.data(), 0xCC, fields.size() * sizeof(DbsFieldSt));
    HFILE hf = OpenDbs(dir.file("a.dbs").c_str(), &hdr, fields.data(), dir.file("rec").c_str());
    ASSERT_NE(hf, HFILE_ERROR);
    // The handle is left where the records begin: 2272 + 3 × 656 = 4240, just past the field
    // table.
    EXPECT_EQ(SetFilePointer((HANDLE)(INT_PTR)hf, 0, nullptr, FILE_CURRENT), 2272u + 3 * 656);
    CloseHandle((HANDLE)(INT_PTR)hf);

    EXPECT_EQ(hdr.wFieldCount, 3);
    EXPECT_EQ(hdr.lRecordSize, 17);
    EXPECT_EQ(hdr.lRecordCount, 2);
    EXPECT_STREQ(fields[1].szName, "NAME");
    // 14 = CODE's 6 bytes + NAME's 8.
    EXPECT_EQ(fields[2].lOffset, 14);
    std::string zero(sizeof(DbsFieldSt), '\0');
    EXPECT_EQ(std::string((char *)&fields[3], sizeof(DbsFieldSt)), zero) << "entries past the count";
    std::string rec;
    ASSERT_TRUE(ReadBytes(dir.file("rec"), &rec));
    // The record file holds the records alone, with no header or field table.
    EXPECT_EQ(rec, d.Records());
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(OpenDbs, RefusesFilesThatDoNotDescribeTheirRecords)
{
    ScratchDir dir;
    struct Case {
        const char *what;
        std::string bytes;
        bool opens;
    };
    DbsBytes oldVersion = Sample();
    oldVersion.version = '2';
    DbsBytes hundred, hundredOne;
    // 100 fields is the most that opens; one more is refused and writes the single log line that
    // is checked below.
    for (int i = 0; i < 100; i++) hundred.Add("F" + std::to_string(i), 2);
    hundredOne = hundred;
    hundredOne.Add("F100", 2);
    DbsBytes outside = Sample();
    outside.fields[2].length = 4;  // runs one byte past the record
    // Holds the header, the first field entry and only 100 bytes of the second, so the table for
    // three fields ends early.
    std::string shortTable = Sample().Bytes().substr(0, 2272 + 656 + 100);

    std::vector<Case> cases = {
        {"version 2", oldVersion.Bytes(), false},
        {"100 fields", hundred.Bytes(), true},
        {"101 fields", hundredOne.Bytes(), false},
        {"field past the record", outside.Bytes(), false},
        {"header cut short", Sample().Bytes().substr(0, 2000), false},
        {"field table cut short", shortTable, false},
    };
    g_logLines.clear();
    // Of all the cases, only the 101-field file writes to this log.
    SetStorageLogFn(KeepLog);
    for (auto &c : cases) {
        BoxWatch watch;
        std::string path = dir.file("case.dbs");
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        DbsHeaderSt hdr;
        // Cleared so that the check reads what this call set, not an earlier value.
        QvSetLastError(0);
        // With null fields and no record file the call only checks the file: 0 opens, -1 refuses.
        EXPECT_EQ(ReadDbsHeader(path.c_str(), &hdr, nullptr, nullptr), c.opens ? 0 : -1) << c.what;
        if (!c.opens) {
            EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_WRONG_KIND) << c.what;
        }
        // The refusals are silent, reported through the last error and the log, never through a
        // box.
        EXPECT_TRUE(watch.seen.empty()) << c.what << ": " << Describe(watch);
    }
    SetStorageLogFn(nullptr);
    ASSERT_EQ(g_logLines.size(), 1u);
    // The line names the column over the limit and the file's path, and ends in CR LF.
    EXPECT_EQ(g_logLines[0], "<ER>Dbs column 101 over maximum. " + dir.file("case.dbs") + "\r\n");

    BoxWatch watch;
    DbsHeaderSt hdr;
    // A missing file fails differently: ZS_MSG_CANNOT_OPEN and one box, against the silent
    // refusals above.
    EXPECT_EQ(OpenDbs(dir.file("missing.dbs").c_str(), &hdr, nullptr, nullptr), HFILE_ERROR);
    EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_CANNOT_OPEN);
    EXPECT_EQ(watch.seen.size(), 1u) << "the opening wrapper shows the system's text";
}

// Counts that the file does not hold are refused before a record is
// copied or anything is sized by them: no record file is made.
TEST(OpenDbs, CountsPastTheFileCopyNothing)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes d = Sample();
    // The header counts five records, but only two follow.
    d.declaredCount = 5;
    std::string counted = d.Bytes();
    std::string cut = Sample().Bytes();
    cut.resize(cut.size() - 4);  // the second record is cut
    std::string huge = Sample().Bytes();
    // Offset 72 holds the record size, so the counted records would need far more bytes than the
    // file holds.
    PutU32(huge, 72, 0x7FFFFFFF);
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {{"five records counted, two there", counted},
                 {"the last record cut", cut},
                 {"records of 2 GB - 1 bytes", huge}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), c.bytes));
        DbsHeaderSt hdr;
        QvSetLastError(0);
        EXPECT_EQ(ReadDbsHeader(dir.file("a.dbs").c_str(), &hdr, nullptr, dir.file("rec").c_str()), -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_WRONG_KIND);
        // Each refusal comes before the record file is created, so no partial copy is left behind.
        EXPECT_FALSE(FileExists(dir.file("rec")));
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// A record copy that the disk cuts short is a refusal with the disk's own
// reason, never a record file taken for the whole table: on the first chunk
// and on a later one. With room for every record the same file opens.
TEST(OpenDbs, ARecordCopyTheDiskCutsShortIsRefused)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes d;
    d.Add("CODE", 6).Add("QTY", 4);
    // 40000 records of 10 bytes make 400000 bytes, more than one 0x40000-byte chunk (262144), so a
    // write can fail on a later chunk as well as on the first.
    for (int i = 0; i < 40000; i++) {
        char row[11];
        snprintf(row, sizeof row, "%06d%4d", i, i % 1000);
        d.Row(std::string(row, 10));
    }
    ASSERT_TRUE(WriteBytes(dir.file("a.dbs"), d.Bytes()));
    const LONGLONG whole = (LONGLONG)d.Records().size();
    // 0 fails on the first chunk; 0x40000 lets the first chunk through and fails the second; whole
    // - 1 fails on the very last byte.
    struct {
        const char *what;
        LONGLONG room;
    } cases[] = {{"no room at all", 0}, {"room for the first chunk only", 0x40000}, {"one byte short", whole - 1}};
    // Writes to the record file, named "rec", fill the disk.
    FillingDisk disk(GetModuleHandleA(nullptr), [](const char *name) { return _stricmp(name, "rec") == 0; }, 0);
    ASSERT_TRUE(disk.ok());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        disk.SetRoom(c.room);
        DbsHeaderSt hdr;
        QvSetLastError(0);
        EXPECT_EQ(ReadDbsHeader(dir.file("a.dbs").c_str(), &hdr, nullptr, dir.file("rec").c_str()), -1);
        // The disk's own error reaches QvGetLastError in place of a format refusal such as
        // ZS_MSG_WRONG_KIND.
        EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_DISK_FULL);
    }
    // Room for exactly 400000 bytes is enough, which shows the copy writes nothing beyond the
    // records.
    disk.SetRoom(whole);
    DbsHeaderSt hdr;
    ASSERT_EQ(ReadDbsHeader(dir.file("a.dbs").c_str(), &hdr, nullptr, dir.file("rec").c_str()), 0);
    EXPECT_TRUE(Bytes(dir.file("rec")) == d.Records()) << "the record file is the table's records";
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// Reads a fixture through OpenDbs into header, fields and a record file.
static void Load(const ScratchDir &dir, const DbsBytes &d, DbsHeaderSt *hdr,
                 std::vector<DbsFieldSt> *fields)
{
    // The fields are reset first, so entries past the count are zero. The records are copied into
    // "rec", which the WriteDbs tests then read as their record file.
    fields->assign(DBS_MAX_FIELDS, DbsFieldSt());
    ASSERT_TRUE(WriteBytes(dir.file("src.dbs"), d.Bytes()));
    ASSERT_EQ(ReadDbsHeader(dir.file("src.dbs").c_str(), hdr, fields->data(), dir.file("rec").c_str()), 0);
}

TEST(WriteDbs, WritesTheLayoutBackWithTrimmedTextsAndTheServerMark)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes d = Sample();
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields;
    Load(dir, d, &hdr, &fields);

    HFILE rec = OpenFileFnHF(dir.file("rec").c_str(), TQ_OPEN_READ);
    SetFilePointer((HANDLE)(INT_PTR)rec, 5, nullptr, FILE_BEGIN);  // read from the start anyway
    // WriteDbs reads the record file from its start even though the handle sits at offset 5, as
    // the golden bytes below show.
    ASSERT_EQ(WriteDbs(dir.file("out.dbs").c_str(), &hdr, fields.data(), rec, WRITEDBS_DATABASE), 0);
    CloseHandle((HANDLE)(INT_PTR)rec);

    // Golden: the same bytes, with the server mark set, and the text field
    // (kind 8) cut at its NUL and trailing blanks.
    std::string want = d.Bytes();
    // Offset 68 is the field that hdr.dwLinkFlags holds; the write sets 0x02 in it.
    PutU32(want, 68, 0x02);
    // The first record starts at 2272 + 3 × 656 = 4240, and + 6 skips CODE to reach NAME: "Apple
    // " becomes Apple followed by three NULs.
    want.replace(2272 + 3 * 656 + 6, 8, std::string("Apple\0\0\0", 8));
    // The second record starts 17 bytes later. "Pear\0xx " is cut at its NUL, so the "xx " after
    // it is cleared as well.
    want.replace(2272 + 3 * 656 + 17 + 6, 8, std::string("Pear\0\0\0\0", 8));
    std::string got;
    ASSERT_TRUE(ReadBytes(dir.file("out.dbs"), &got));
    EXPECT_EQ(got, want);
    // WriteDbs also updates the caller's header with the size and flags of the file it wrote.
    EXPECT_EQ(hdr.lFileSize, (int32_t)want.size());
    EXPECT_EQ(hdr.dwLinkFlags, 0x02u);
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(WriteDbs, PresetModePacksTheCountOnce)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes d;
    d.Add("PAGE", 5);
    d.Row("AB012");
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields;
    Load(dir, d, &hdr, &fields);
    // The second pass writes from the header, fields and record file read back from the first
    // pass's output, so a count packed twice would show up here.
    for (int pass = 0; pass < 2; pass++) {
        HFILE rec = OpenFileFnHF(dir.file("rec").c_str(), TQ_OPEN_READ);
        ASSERT_EQ(WriteDbs(dir.file("out.dbs").c_str(), &hdr, fields.data(), rec, WRITEDBS_PRESET), 0);
        CloseHandle((HANDLE)(INT_PTR)rec);
        std::string got;
        ASSERT_TRUE(ReadBytes(dir.file("out.dbs"), &got));
        // The record's five bytes end the file in the same form on both passes.
        EXPECT_EQ(got.substr(got.size() - 5), std::string("AB\xFF\xFF\x0C", 5)) << "pass " << pass;
        // Reloads from the output, which replaces the header, the fields and "rec" used by the
        // next pass.
        ASSERT_EQ(ReadDbsHeader(dir.file("out.dbs").c_str(), &hdr, fields.data(), dir.file("rec").c_str()), 0);
    }
}

TEST(WriteDbs, ARecordFileShorterThanTheHeaderIsAFailure)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields;
    Load(dir, Sample(), &hdr, &fields);
    hdr.lRecordCount = 3;  // the record file holds two
    HFILE rec = OpenFileFnHF(dir.file("rec").c_str(), TQ_OPEN_READ);
    // The header counts three records but the record file holds only 34 bytes, so the third read
    // comes up short.
    EXPECT_EQ(WriteDbs(dir.file("out.dbs").c_str(), &hdr, fields.data(), rec, 0), -1);
    CloseHandle((HANDLE)(INT_PTR)rec);
    // This short read is shown in a box, unlike the header refusals of ReadDbsHeader.
    EXPECT_TRUE(Shows(watch, ZS_MSG_SHORT_READ)) << Describe(watch);

    // A field table that reaches past the record is not written at all.
    BoxWatch quiet;
    hdr.lRecordCount = 2;
    // NAME starts at offset 6, so a length of 40 ends at 46, past the 17-byte record.
    fields[1].lLength = 40;
    rec = OpenFileFnHF(dir.file("rec").c_str(), TQ_OPEN_READ);
    EXPECT_EQ(WriteDbs(dir.file("bad.dbs").c_str(), &hdr, fields.data(), rec, 0), -1);
    CloseHandle((HANDLE)(INT_PTR)rec);
    // The check runs before the output is created.
    EXPECT_FALSE(FileExists(dir.file("bad.dbs")));

    // Nor is one whose records are larger than a record file may hold.
    fields[1].lLength = 8;
    // The field table fits again, but the record size is one that a record file may not hold.
    hdr.lRecordSize = 0x7FFFFFFF;
    rec = OpenFileFnHF(dir.file("rec").c_str(), TQ_OPEN_READ);
    EXPECT_EQ(WriteDbs(dir.file("huge.dbs").c_str(), &hdr, fields.data(), rec, 0), -1);
    CloseHandle((HANDLE)(INT_PTR)rec);
    EXPECT_FALSE(FileExists(dir.file("huge.dbs")));
}

TEST(AppendDbsRecords, AppendsOrReplacesAndKeepsTheHeaderTrue)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes target = Sample(), source = Sample();
    // The source keeps the target's layout but holds three records of its own.
    source.records.clear();
    source.Row("C003").Row("D004").Row("E005");
    // replace 0 appends the three after the target's two, making five; replace 1 drops the
    // target's records, leaving three.
    for (int replace = 0; replace < 2; replace++) {
        ASSERT_TRUE(WriteBytes(dir.file("t.dbs"), target.Bytes()));
        ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), source.Bytes()));
        DbsHeaderSt th, sh;
        std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
        // AppendDbsRecords takes both headers and both field tables as the caller has already read
        // them.
        ASSERT_EQ(ReadDbsHeader(dir.file("t.dbs").c_str(), &th, tf.data(), nullptr), 0);
        ASSERT_EQ(ReadDbsHeader(dir.file("s.dbs").c_str(), &sh, sf.data(), nullptr), 0);
        ASSERT_EQ(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("s.dbs").c_str(), &th,
                                   tf.data(), &sh, sf.data(), replace),
                  0);
        DbsBytes want = target;
        if (replace) want.records.clear();
        for (auto &r : source.records) want.records.push_back(r);
        std::string got;
        ASSERT_TRUE(ReadBytes(dir.file("t.dbs"), &got));
        EXPECT_EQ(got, want.Bytes()) << "replace " << replace;
        // The caller's target header is updated to the new count.
        EXPECT_EQ(th.lRecordCount, (int32_t)want.records.size());
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// A source that ends before the records its header counts appends none of
// them: the call is refused and the header, the file's and the caller's,
// still counts the target's own records.
TEST(AppendDbsRecords, AppendsEveryRecordOrNone)
{
    BoxWatch watch;
    ScratchDir dir;
    DbsBytes target = Sample(), source = Sample();
    source.records.clear();
    source.Row("C003").Row("D004").Row("E005");
    ASSERT_TRUE(WriteBytes(dir.file("t.dbs"), target.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), source.Bytes()));
    DbsHeaderSt th, sh;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
    ASSERT_EQ(ReadDbsHeader(dir.file("t.dbs").c_str(), &th, tf.data(), nullptr), 0);
    // The headers are read from the whole source, and only then is the file cut by one byte, so sh
    // still counts three records.
    ASSERT_EQ(ReadDbsHeader(dir.file("s.dbs").c_str(), &sh, sf.data(), nullptr), 0);
    const std::string whole = source.Bytes();
    ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), whole.substr(0, whole.size() - 1)));
    EXPECT_EQ(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("s.dbs").c_str(), &th, tf.data(), &sh,
                               sf.data(), 0),
              -1);
    // This refusal comes through the system's GetLastError, not QvGetLastError.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
    // The count in memory and the count at offset 76 of the file both stay at the target's own
    // two.
    EXPECT_EQ(th.lRecordCount, (int32_t)target.records.size());
    EXPECT_EQ(GetU32(Bytes(dir.file("t.dbs")), 76), target.records.size());
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// malloc failing for a buffer of g_failSize bytes.
static ImportPatch *g_mallocPatch;
// The request size that fails; it is set back to 0 once the call has thrown.
static size_t g_failSize;

// Returns null only for a request of exactly g_failSize bytes; every other size goes to the
// original malloc that the patch keeps.
static void *__cdecl NoBufferOfThatSize(size_t size)
{
    if (size == g_failSize) return nullptr;
    return g_mallocPatch->original<void *(__cdecl *)(size_t)>()(size);
}

// An append whose copy buffer cannot be had ends with the exception and
// holds neither file open: the caller's staging target can then be deleted
// and the source taken again.
TEST(AppendDbsRecords, AnExceptionHoldsNoFileOpen)
{
    ScratchDir dir;
    DbsBytes d = Sample();
    ASSERT_TRUE(WriteBytes(dir.file("t.dbs"), d.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), d.Bytes()));
    DbsHeaderSt th, sh;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
    ASSERT_EQ(ReadDbsHeader(dir.file("t.dbs").c_str(), &th, tf.data(), nullptr), 0);
    ASSERT_EQ(ReadDbsHeader(dir.file("s.dbs").c_str(), &sh, sf.data(), nullptr), 0);
    {
        // Replaces this module's import of malloc from msvcrt.dll until the patch leaves scope at
        // the end of the block.
        ImportPatch patch(GetModuleHandleA(nullptr), "msvcrt.dll", "malloc", (void *)NoBufferOfThatSize);
        ASSERT_TRUE(patch.ok());
        g_mallocPatch = &patch;
        // The copy's buffer: whole records, about 256 KB.
        g_failSize = (0x40000 / (size_t)th.lRecordSize) * (size_t)th.lRecordSize;
        // The bad_alloc passes out of AppendDbsRecords to the caller.
        EXPECT_THROW(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("s.dbs").c_str(), &th, tf.data(), &sh,
                                      sf.data(), 0),
                     std::bad_alloc);
        g_failSize = 0;
    }
    for (const char *name : {"t.dbs", "s.dbs"}) {
        // A share mode of 0 opens only if no other handle to the file is still open.
        HANDLE h = CreateFileA(dir.file(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << name << " is still open";
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    EXPECT_TRUE(DeleteFileA(dir.file("t.dbs").c_str()));
}

TEST(AppendDbsRecords, RefusesOtherTablesAndReleasesTheTarget)
{
    ScratchDir dir;
    DbsBytes target = Sample(), other = Sample();
    // One field name differs, so the layouts no longer match.
    other.fields[1].name = "NAMF";
    ASSERT_TRUE(WriteBytes(dir.file("t.dbs"), target.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("s.dbs"), other.Bytes()));
    DbsHeaderSt th, sh;
    std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
    ASSERT_EQ(ReadDbsHeader(dir.file("t.dbs").c_str(), &th, tf.data(), nullptr), 0);
    ASSERT_EQ(ReadDbsHeader(dir.file("s.dbs").c_str(), &sh, sf.data(), nullptr), 0);
    {
        BoxWatch watch;
        // The mismatch is refused silently, before anything is written to the target.
        EXPECT_EQ(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("s.dbs").c_str(), &th,
                                   tf.data(), &sh, sf.data(), 0),
                  -1);
        std::string got;
        ASSERT_TRUE(ReadBytes(dir.file("t.dbs"), &got));
        EXPECT_EQ(got, target.Bytes()) << "target untouched";
        EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
    }
    {
        BoxWatch watch;
        // The source file does not exist; the target's header stands in for the source's, since
        // the open fails before it is used.
        EXPECT_EQ(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("gone.dbs").c_str(), &th,
                                   tf.data(), &th, tf.data(), 0),
                  -1);
        EXPECT_EQ(QvGetLastError(), (DWORD)ZS_MSG_CANNOT_OPEN);
        // Nothing holds the target any more: it can be opened without sharing.
        HANDLE h = CreateFileA(dir.file("t.dbs").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    {
        // Headers that agree on records larger than a record file may hold.
        ASSERT_TRUE(WriteBytes(dir.file("same.dbs"), target.Bytes()));
        DbsHeaderSt huge = th;
        // The two headers agree with each other, but the record size is refused all the same.
        huge.lRecordSize = 0x7FFFFFFF;
        EXPECT_EQ(AppendDbsRecords(dir.file("t.dbs").c_str(), dir.file("same.dbs").c_str(), &huge, tf.data(),
                                   &huge, tf.data(), 0),
                  -1);
        std::string got;
        ASSERT_TRUE(ReadBytes(dir.file("t.dbs"), &got));
        EXPECT_EQ(got, target.Bytes()) << "target untouched";
    }
}

TEST(DbsRoutines, TrimField)
{
    // Each case trims width bytes in place. In "AB  \0xy" the blanks before the NUL and everything
    // after it become NULs, while " A B  " keeps its leading and inner blanks.
    struct {
        std::string in;
        int width;
        std::string want;
    } cases[] = {
        {std::string("AB  \0xy", 7), 7, std::string("AB\0\0\0\0\0", 7)},
        {"ABC   ", 6, std::string("ABC\0\0\0", 6)},
        {"      ", 6, std::string(6, '\0')},
        {"ABCDEF", 4, "ABCDEF"},  // no NUL within the width: nothing to cut
        {" A B  ", 6, std::string(" A B\0\0", 6)},
    };
    for (auto &c : cases) {
        std::string v = c.in;
        TrimFieldFnV(&v[0], c.width);
        EXPECT_EQ(v, c.want) << c.in;
    }
}

TEST(DbsRoutines, DrivePrefixes)
{
    // half, full and driveOnly are the three predicates. stripAt is how far StripDrivePrefix moves
    // past the prefix, and drive is the number it reports: "2:" is accepted and "3:" is not, and
    // the full-width prefix is 4 bytes long.
    struct {
        std::string name;
        BOOL half, full, driveOnly;
        int stripAt, drive;
    } cases[] = {
        {"2:ABC", TRUE, FALSE, FALSE, 2, 2},
        {"3:ABC", FALSE, FALSE, FALSE, 0, 0},
        {"0:", TRUE, FALSE, TRUE, 2, 0},
        {"\x82\x50\x81\x46" "AB", FALSE, TRUE, FALSE, 4, 1},   // full-width 1 and colon
        {"\x82\x50\x81\x46", FALSE, TRUE, FALSE, 4, 1},
        {"\x82\x52\x81\x46" "AB", FALSE, FALSE, FALSE, 0, 0},  // full-width 3
        {"1\x81\x46" "AB", FALSE, FALSE, FALSE, 0, 0},          // mixed widths
        {"", FALSE, FALSE, TRUE, 0, 0},
        {"2", FALSE, FALSE, FALSE, 0, 0},
        {"X:", FALSE, FALSE, TRUE, 0, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(IsDrivePrefix(c.name.c_str()), c.half) << c.name;
        EXPECT_EQ(IsFullWidthDrivePrefixFnBL(c.name.c_str()), c.full) << c.name;
        EXPECT_EQ(IsDriveOnlyFnBL(c.name.c_str()), c.driveOnly) << c.name;
        // Set to -1 so the check shows that StripDrivePrefix writes 0 when the name has no prefix.
        int drive = -1;
        EXPECT_EQ(StripDrivePrefix(c.name.c_str(), &drive), c.name.c_str() + c.stripAt) << c.name;
        EXPECT_EQ(drive, c.drive) << c.name;
    }
}

TEST(DbsRoutines, ReplaceDrivePrefixInAPaddedField)
{
    // The prefix is taken out and the rest moved left, with fill padding the end. The new text is
    // written after the moved text only if it fits: "1:ABCDEFGH" leaves 2 free bytes, which is
    // room for "0:" but not for "0:X".
    struct {
        std::string field;
        char fill;
        int full;
        const char *text;
        BOOL result;
        std::string want;
    } cases[] = {
        {"1:AB      ", ' ', 0, "0:", TRUE, "AB0:      "},
        {"1:AB      ", ' ', 0, nullptr, TRUE, "AB        "},
        {"AB        ", ' ', 0, "2:", TRUE, "AB2:      "},
        {"1:ABCDEFGH", ' ', 0, "0:", TRUE, "ABCDEFGH0:"},
        {"1:ABCDEFGH", ' ', 0, "0:X", TRUE, "ABCDEFGH  "},  // does not fit: not written
        {std::string("\x82\x4F\x81\x46" "AB\0\0\0\0", 10), '\0', 1, "1:",
         TRUE, std::string("AB1:\0\0\0\0\0\0", 10)},
        {"1:", ' ', 0, "0:", TRUE, "0:"},
        {"1", ' ', 0, "0:", FALSE, "1"},
        {"1:A", ' ', 1, "0:", FALSE, "1:A"},
    };
    for (auto &c : cases) {
        std::string f = c.field;
        // FALSE comes with the field left unchanged, as in "1" and in "1:A" with full set.
        EXPECT_EQ(ReplaceDrivePrefixFnBL(&f[0], (int)f.size(), c.fill, c.full, c.text), c.result) << c.field;
        EXPECT_EQ(f, c.want) << c.field;
    }
}

TEST(DbsRoutines, FindCharAndRemoveMark)
{
    // The NUL sits at index 5, with a second comma after it at index 6.
    char field[] = "AB,CD\0,E";
    EXPECT_EQ(FindCharInFieldFnP(field, ',', 8), field + 2);
    // Starting at index 3 with 5 bytes, the search reaches the NUL at index 5 before the comma at
    // index 6.
    EXPECT_EQ(FindCharInFieldFnP(field + 3, ',', 5), nullptr) << "stops at the NUL";
    // The 'C' is at index 3, just outside a 3-byte field.
    EXPECT_EQ(FindCharInFieldFnP(field, 'C', 3), nullptr) << "stops at the size";

    // RemoveMarkFnV takes out the first two-byte mark it finds while stepping character by
    // character and moves the rest left; a later mark stays.
    struct {
        std::string in, want;
    } marks[] = {
        {"A\x81\x9D" "B\x81\x9D", "AB\x81\x9D"},
        {"\x81\x9D", ""},
        {"ABC", "ABC"},
        // 0x88 0x81 is one character; the 0x9D after it starts the next.
        {"\x88\x81\x9D\x40\x81\x9D", "\x88\x81\x9D\x40"},
    };
    for (auto &m : marks) {
        std::string s = m.in;
        RemoveMarkFnV(&s[0]);
        EXPECT_STREQ(s.c_str(), m.want.c_str()) << m.in;
    }
}

TEST(DbsRoutines, ValidServerFiles)
{
    ScratchDir dir;
    // A 1024-byte buffer with the format digit at byte 1: '3' and '4' are accepted, '2' is
    // refused, and a file cut to 1000 bytes is refused.
    std::string fmt3(1024, '\0'), fmt4(1024, '\0'), fmt2(1024, '\0');
    fmt3[1] = '3';
    fmt4[1] = '4';
    fmt2[1] = '2';
    DbsBytes dbs4 = Sample(), dbs2 = Sample();
    dbs4.version = '4';
    dbs2.version = '2';
    struct {
        const char *name;
        std::string bytes;
        BOOL valid;
        UINT refusal;
    } cases[] = {
        {"a.TSF", fmt3, TRUE, 0},
        {"b.tsf", fmt4, TRUE, 0},
        {"c.TSF", fmt2, FALSE, ZS_MSG_BAD_TSF},
        {"d.TSF", fmt3.substr(0, 1000), FALSE, ZS_MSG_BAD_TSF},
        {"e.DBS", Sample().Bytes(), TRUE, 0},
        {"f.DBS", dbs4.Bytes(), TRUE, 0},
        {"g.DBS", dbs2.Bytes(), FALSE, ZS_MSG_BAD_DBS},
        {"h.FMT", fmt3, FALSE, 0},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file(c.name), c.bytes));
        // quiet suppresses the box but not the result. A .FMT file is simply not valid, with no
        // box shown, and the extension is matched without regard to case ("b.tsf").
        for (int quiet = 0; quiet < 2; quiet++) {
            BoxWatch watch;
            EXPECT_EQ(IsValidServerFileFnBL(dir.file(c.name).c_str(), quiet), c.valid) << c.name;
            bool shown = c.refusal && !quiet;
            EXPECT_EQ(watch.seen.size(), shown ? 1u : 0u) << c.name << " quiet " << quiet;
            if (shown) {
                EXPECT_TRUE(Shows(watch, c.refusal)) << Describe(watch);
            }
        }
    }
    BoxWatch watch;
    // A missing file is FALSE without a box, even when quiet is 0.
    EXPECT_FALSE(IsValidServerFileFnBL(dir.file("missing.TSF").c_str(), 0));
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

TEST(ServerMessages, EveryNumberOfTheFileRoutinesHasAText)
{
    // Every number these file routines report must have a text, or the boxes would show an empty
    // message.
    const UINT ids[] = {ZS_MSG_NO_MEMORY, ZS_MSG_DBS_SHORT_WRITE, ZS_MSG_OVERFLOW, ZS_MSG_SHORT_READ,
                        ZS_MSG_SHORT_WRITE, ZS_MSG_BAD_FORMAT_HEADER, ZS_MSG_CANNOT_OPEN,
                        ZS_MSG_WRONG_KIND, ZS_MSG_BAD_TSF, ZS_MSG_BAD_DBS, ZS_MSG_REF_NOT_FULLWIDTH,
                        ZS_MSG_PRINTER_NAME_LONG};
    for (UINT id : ids) EXPECT_FALSE(MessageText(id).empty()) << id;
}

// The long record work of a session gives up when the server stops, between
// two chunks of its copy, and nothing it began stays (a file its caller
// named, the caller deletes): the record copy of OpenDbs (the first stage of every database download), the write of
// WriteDbs, the appends of AppendDbsRecords, of a printer history to a
// stored PC history and of the history merge. Each goes through when the
// server does not stop, and a stored history stays as it was on a stop.
TEST(DbsRoutines, LongRecordWorkGivesUpOnAStop)
{
    BoxWatch watch;
    ScratchDir dir;
    // 600 records of 1000 bytes: more than one chunk of each copy.
    DbsBytes big;
    // 6 + 994 = 1000-byte records; 600 of them make 600000 bytes.
    big.Add("CODE", 6, 13).Add("TEXT", 994);
    for (int i = 0; i < 600; i++) big.Row(std::to_string(100000 + i) + std::string(994, 'x'));
    ASSERT_TRUE(WriteBytes(dir.file("big.dbs"), big.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("big.rec"), big.Records()));
    // A PC history of 600 records of 240 bytes made from a printer
    // history, and a printer history of one record to append to it.
    auto printer = [](int records) {
        TqhBytes t;
        t.Add("CODE", 13, 6).Add("TEXT", 1, 200);
        for (int i = 0; i < records; i++) t.Row(std::to_string(100000 + i), 1, 26, 12, 14, 10, 0, 0);
        return t.Bytes();
    };
    ASSERT_TRUE(WriteBytes(dir.file("many.tqh"), printer(600)));
    ASSERT_TRUE(WriteBytes(dir.file("one.tqh"), printer(1)));
    // Mode 0 makes a new PC history from the printer history; 1 means success.
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("many.tqh").c_str(), dir.file("hist.hst").c_str(), 0, nullptr), 1);
    // The one-record PC history that the merge case uses as its source.
    ASSERT_EQ(ConvertHistoryToDbs(dir.file("one.tqh").c_str(), dir.file("up.hst").c_str(), 0, nullptr), 1);
    const std::string hist = Bytes(dir.file("hist.hst"));
    // Both start as copies of hist, and each case rewrites its own file before it runs, so the
    // checks after a stop compare against hist.
    ASSERT_TRUE(WriteBytes(dir.file("stored.hst"), hist));
    ASSERT_TRUE(WriteBytes(dir.file("merged.hst"), hist));

    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    // Kept outside the lambda so that the stopped check can read what the stopped run returned.
    short appended = 0;
    struct {
        const char *what;
        std::function<bool()> run;      // true: the work went through
        std::string left;               // a file that must not stay after a stop
        std::function<void()> stopped;  // what else must hold after a stop
    } cases[] = {
        {"the record copy of OpenDbs",
         [&] {
             HFILE hf = OpenDbs(dir.file("big.dbs").c_str(), &hdr, fields.data(), dir.file("copy.rec").c_str());
             // Deletes copy.rec itself, as a caller would, because OpenDbs leaves a file named by
             // its caller when it gives up.
             if (hf == HFILE_ERROR) {
                 DeleteFileA(dir.file("copy.rec").c_str());
                 return false;
             }
             CloseHandle((HANDLE)(INT_PTR)hf);
             return Bytes(dir.file("copy.rec")) == big.Records();
         },
         dir.file("copy.rec"), nullptr},
        {"WriteDbs",
         [&] {
             EXPECT_EQ(ReadDbsHeader(dir.file("big.dbs").c_str(), &hdr, fields.data(), nullptr), 0);
             HANDLE in = CreateFileA(dir.file("big.rec").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
             short r = WriteDbs(dir.file("out.dbs").c_str(), &hdr, fields.data(), (HFILE)(INT_PTR)in,
                                WRITEDBS_DATABASE);
             CloseHandle(in);
             // Likewise the caller deletes out.dbs on a failure.
             if (r != 0) DeleteFileA(dir.file("out.dbs").c_str());
             return r == 0;
         },
         dir.file("out.dbs"), nullptr},
        {"AppendDbsRecords",
         [&] {
             DbsHeaderSt th, sh;
             std::vector<DbsFieldSt> tf(DBS_MAX_FIELDS), sf(DBS_MAX_FIELDS);
             EXPECT_TRUE(WriteBytes(dir.file("target.dbs"), big.Bytes()));
             EXPECT_EQ(ReadDbsHeader(dir.file("target.dbs").c_str(), &th, tf.data(), nullptr), 0);
             EXPECT_EQ(ReadDbsHeader(dir.file("big.dbs").c_str(), &sh, sf.data(), nullptr), 0);
             appended = AppendDbsRecords(dir.file("target.dbs").c_str(), dir.file("big.dbs").c_str(), &th,
                                         tf.data(), &sh, sf.data(), 0);
             // 600 records in the target + 600 from the source = 1200.
             return appended == 0 && GetU32(Bytes(dir.file("target.dbs")), 76) == 1200;
         },
         "",
         [&] {
             EXPECT_EQ(appended, -1);
             // The stopped append leaves the target's count at its own 600, not a count that
             // includes records that were never written.
             EXPECT_EQ(GetU32(Bytes(dir.file("target.dbs")), 76), 600u) << "the header counts records the stop cut off";
         }},
        {"a printer history appended to a stored history",
         [&] {
             EXPECT_TRUE(WriteBytes(dir.file("stored.hst"), hist));
             // Mode 1 appends the one-record printer history to the stored one: 600 + 1 = 601.
             return ConvertHistoryToDbs(dir.file("one.tqh").c_str(), dir.file("stored.hst").c_str(), 1, nullptr) == 1 &&
                    GetU32(Bytes(dir.file("stored.hst")), 76) == 601;
         },
         "", nullptr},
        {"the history merge",
         [&] {
             EXPECT_TRUE(WriteBytes(dir.file("merged.hst"), hist));
             // Merges the one-record PC history into merged.hst: 600 + 1 = 601.
             return AppendHistoryRecords(dir.file("up.hst").c_str(), dir.file("merged.hst").c_str()) == 1 &&
                    GetU32(Bytes(dir.file("merged.hst")), 76) == 601;
         },
         "", nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The stop flag is off for this scope and is put back when the object leaves it.
            SessionStopping running(false);
            EXPECT_TRUE(c.run()) << "the work goes through without a stop";
        }
        // Removes the output of the successful run, so that whatever is found next can only come
        // from the stopped run.
        if (!c.left.empty()) DeleteFileA(c.left.c_str());
        {
            SessionStopping stopping(true);
            EXPECT_FALSE(c.run()) << "the work did not give up";
        }
        if (!c.left.empty()) {
            // Here the case's own cleanup must have deleted the file after the stopped run
            // returned false.
            EXPECT_FALSE(FileExists(c.left)) << "the file begun stays";
        }
        if (c.stopped) c.stopped();
        // The run without a stop changed these files; the stopped run rewrote them first and must
        // then have left them exactly as hist.
        EXPECT_EQ(Bytes(dir.file("stored.hst")), hist);
        EXPECT_EQ(Bytes(dir.file("merged.hst")), hist);
        // Any staging file a routine makes in this directory must be gone after a stop.
        EXPECT_EQ(FilesIn(dir.path(), "*.tmp"), std::set<std::string>()) << "no staging file stays";
    }
    EXPECT_TRUE(watch.seen.empty()) << Describe(watch);
}

// A file whose name the caller made is the caller's to delete: a record copy
// of OpenDbs or a write of WriteDbs given up for a stop leaves the file it
// began, as a second delete of a freed name could take another writer's
// file of that name.
TEST(DbsRoutines, AStopLeavesTheCallersFileToTheCaller)
{
    ScratchDir dir;
    DbsBytes big;
    big.Add("CODE", 6).Add("TEXT", 994);
    for (int i = 0; i < 600; i++) big.Row(std::to_string(100000 + i) + std::string(994, 'x'));
    ASSERT_TRUE(WriteBytes(dir.file("big.dbs"), big.Bytes()));
    ASSERT_TRUE(WriteBytes(dir.file("big.rec"), big.Records()));
    DbsHeaderSt hdr;
    std::vector<DbsFieldSt> fields(DBS_MAX_FIELDS);
    ASSERT_EQ(ReadDbsHeader(dir.file("big.dbs").c_str(), &hdr, fields.data(), nullptr), 0);
    // The stop flag is on for every case in this test.
    SessionStopping stopping(true);
    struct {
        const char *what;
        std::string named;
        std::function<bool()> run;   // true: the work went through
    } cases[] = {
        {"the record copy of OpenDbs", dir.file("copy.rec"),
         [&] {
             DbsHeaderSt h;
             // No field table is passed, yet OpenDbs still copies the records before it sees the
             // stop.
             HFILE hf = OpenDbs(dir.file("big.dbs").c_str(), &h, nullptr, dir.file("copy.rec").c_str());
             if (hf != HFILE_ERROR) CloseHandle((HANDLE)(INT_PTR)hf);
             return hf != HFILE_ERROR;
         }},
        {"WriteDbs", dir.file("out.dbs"),
         [&] {
             HANDLE in = CreateFileA(dir.file("big.rec").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
             // A copy, so that WriteDbs's updates do not reach the header that was read once
             // above.
             DbsHeaderSt h = hdr;
             short r = WriteDbs(dir.file("out.dbs").c_str(), &h, fields.data(), (HFILE)(INT_PTR)in, WRITEDBS_DATABASE);
             CloseHandle(in);
             return r == 0;
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.run()) << "the work did not give up";
        // A stop is reported as ERROR_OPERATION_ABORTED through QvGetLastError.
        EXPECT_EQ(QvGetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
        EXPECT_TRUE(FileExists(c.named)) << "the caller's file was deleted for it";
    }
}
