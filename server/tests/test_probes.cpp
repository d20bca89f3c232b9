/*
 * Tests how the format and database probes classify a file from its first bytes and at what offset
 * they report its header. The helpers build headers that hold only the bytes the probes read. Each
 * case is a file written afresh and probed by name, with an offset and without one. The database
 * cases are also probed through an open handle, which reads the long header form where the by-name
 * probe reads the short one.
 */
#include "convert/probes.h"
#include "fmtfile.h"
#include "storefixture.h"

namespace {

// An 86-byte TQ5 header: item count at 0, flag 0x10 in byte 85.
std::string Tq5Header(unsigned items = 3, bool flag = true)
{
    std::string h(86, '\0');
    PutU16(h, 0, items);
    h[85] = flag ? 0x10 : 0x00;
    // The 40 bytes of 0x01 behind the header stand for item data.
    return h + std::string(40, '\x01');
}

std::string TqfPrefix(unsigned model = 1)
{
    std::string p = "TQF";
    p += '\x04';
    p.resize(16, '\0');
    // Byte 8 of the 16-byte prefix carries the model; the TQ5 header starts right behind it.
    p[8] = (char)model;
    return p;
}

std::string FfffHeaded(char generation, size_t size)
{
    std::string b(size, '\0');
    PutU16(b, 0, 0xFFFF);
    // The generation byte at 3 decides F3 or F4. Files shorter than 198 bytes are refused whatever
    // it says.
    b[3] = generation;
    return b;
}

// Printer database headers: short (fields at 0, records at 4) and long
// (0xFFFF at 0, fields at 4, records at 8).
std::string ShortDbs(unsigned fields, unsigned records)
{
    std::string h(32, '\0');
    PutU16(h, 0, fields);
    PutU16(h, 4, records);
    return h + std::string(64, '\xFF');
}

std::string LongDbs(unsigned fields, unsigned records, unsigned first = 0xFFFF)
{
    std::string h(36, '\0');
    PutU16(h, 0, first);
    PutU16(h, 4, fields);
    PutU16(h, 8, records);
    return h + std::string(64, '\xFF');
}

std::string TsdPrefix()
{
    std::string p = "TSD";
    p += '\x08';
    // The 32-byte prefix is filled with 0x7F, so the header behind it starts at offset 32.
    p.resize(32, '\x7F');
    return p;
}

// A preamble whose bytes read as no header of their own.
std::string Preamble() { return std::string(32, '\xEE'); }

} // namespace

TEST(Probes, FormatClasses)
{
    ScratchDir dir;
    std::string data21 = FmtBytes('3').Bytes();
    PutU32(data21, 32, 0x20001);
    struct {
        const char *what;
        std::string bytes;
        int cls, offset;  // offset -1: not written
    } cases[] = {
        {"designer 3", FmtBytes('3').Bytes(), FMTVER_F3, 0},
        {"designer 4", FmtBytes('4').Bytes(), FMTVER_F4, 0},
        {"designer 2", FmtBytes('2').Bytes(), FMTVER_NONE, -1},
        {"0xFFFF generation 4", FfffHeaded(4, 198), FMTVER_F4, -1},
        {"0xFFFF generation 3", FfffHeaded(3, 300), FMTVER_F3, -1},
        {"0xFFFF shorter than 198", FfffHeaded(4, 197), FMTVER_NONE, -1},
        // 'F','3' read as a TQ5 item count of 0x3346 is within the limit;
        // its byte 85 decides.
        {"designer data size 0x20001", data21, FMTVER_NONE, -1},
        {"TQ5 behind the prefix", TqfPrefix() + Tq5Header(), FMTVER_TQ5_TQF, 16},
        {"TQ5 bare", Tq5Header(), FMTVER_TQ5_BARE, 0},
        {"TQ5 behind a preamble", Preamble() + Tq5Header(), FMTVER_TQ5_PRE32, 32},
        {"TQ5 without its flag", Tq5Header(3, false), FMTVER_NONE, -1},
        {"TQ5 without its flag, prefixed", TqfPrefix() + Tq5Header(3, false), FMTVER_NONE, -1},
        {"TQ5 with 20001 items", Tq5Header(20001), FMTVER_NONE, -1},
        {"empty", "", FMTVER_NONE, -1},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file("f"), c.bytes));
        // Starting at -1 shows whether the probe wrote the offset at all.
        int offset = -1;
        EXPECT_EQ(TqFmtGetFileVerByName(dir.file("f").c_str(), &offset), c.cls) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        // A null offset pointer must give the same class.
        EXPECT_EQ(TqFmtGetFileVerByName(dir.file("f").c_str(), nullptr), c.cls) << c.what;
    }
    std::string flagged = data21;
    flagged[85] = 0x10;
    ASSERT_TRUE(WriteBytes(dir.file("g"), flagged));
    EXPECT_EQ(TqFmtGetFileVerByName(dir.file("g").c_str(), nullptr), FMTVER_TQ5_BARE)
        << "a refused designer header goes on to the printer tests";
    EXPECT_EQ(TqFmtGetFileVerByName(dir.file("missing").c_str(), nullptr), FMTVER_NONE);
}

TEST(Probes, DatabaseClasses)
{
    ScratchDir dir;
    DbsBytes dbs;
    // A DbsFile of one four-byte field and one row. Its header is reported at 32.
    dbs.Add("A", 4).Row("1234");
    DbsBytes wide;
    for (int i = 0; i < 101; i++) wide.Add("F", 1);
    std::string manyRecords = dbs.Bytes();
    // 18001 records is one past the limit that the long form "long form" case accepts at 18000,
    // like 101 fields is one past 100.
    PutU32(manyRecords, 76, 18001);
    struct {
        const char *what;
        std::string bytes;
        int cls, offset, clsEx, offsetEx;
    } cases[] = {
        {"DbsFile", dbs.Bytes(), DBSVER_DBSFILE, 32, DBSVER_DBSFILE, 32},
        // Refused as DbsFiles, they are tested as printer databases; the
        // zero bytes behind their first 32 read as a header after a preamble.
        {"DbsFile with 101 fields", wide.Bytes(), DBSVER_TQ_PRE32, 32, DBSVER_TQ_PRE32, 32},
        {"DbsFile with 18001 records", manyRecords, DBSVER_TQ_PRE32, 32, DBSVER_TQ_PRE32, 32},
        {"short form behind TSD", TsdPrefix() + ShortDbs(5, 1000), DBSVER_TQ_TSD, 32, DBSVER_NONE, -1},
        {"long form behind TSD", TsdPrefix() + LongDbs(5, 100), DBSVER_NONE, -1, DBSVER_TQ_TSD, 32},
        {"long form", LongDbs(100, 18000), DBSVER_TQ_TSD, 0, DBSVER_TQ_TSD, 0},
        {"long form, 101 fields", LongDbs(101, 10), DBSVER_NONE, -1, DBSVER_NONE, -1},
        {"long form, 18001 records", LongDbs(10, 18001), DBSVER_NONE, -1, DBSVER_NONE, -1},
        {"long form without its mark", LongDbs(5, 10, 7), DBSVER_TQ_BARE, 0, DBSVER_TQ_TSD, 0},
        {"short form", ShortDbs(100, 18000), DBSVER_TQ_BARE, 0, DBSVER_NONE, -1},
        {"short form behind a preamble", Preamble() + ShortDbs(3, 300), DBSVER_TQ_PRE32, 32, DBSVER_NONE, -1},
        {"long form behind a preamble", Preamble() + LongDbs(3, 3), DBSVER_NONE, -1, DBSVER_TQ_PRE32, 32},
    };
    for (auto &c : cases) {
        ASSERT_TRUE(WriteBytes(dir.file("d"), c.bytes));
        int offset = -1;
        EXPECT_EQ(TqDbsGetFileVerByName(dir.file("d").c_str(), &offset), c.cls) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        HANDLE h = CreateFileA(dir.file("d").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        offset = -1;
        // The handle probe reads the long layout whether or not 0xFFFF marks it. So "long form
        // without its mark" is 7 fields and 5 records in the short reading by name, but TSD at 0
        // through the handle.
        EXPECT_EQ(TqDbsGetFileVerEx(h, &offset), c.clsEx) << c.what;
        EXPECT_EQ(offset, c.offsetEx) << c.what;
        CloseHandle(h);
    }
    EXPECT_EQ(TqDbsGetFileVerByName(dir.file("missing").c_str(), nullptr), DBSVER_NONE);
}

TEST(Probes, RecordCountCheck)
{
    ScratchDir dir;
    struct {
        long records;
        short want;
    } cases[] = {{0, 0}, {10, 0}, {11, -1}, {-1, -1}};
    for (auto &c : cases) {
        std::string b = DbsBytes().Bytes();
        PutU32(b, 76, (unsigned long)c.records);
        b[0] = 'X';  // the signature is not looked at
        ASSERT_TRUE(WriteBytes(dir.file("c.dbs"), b));
        EXPECT_EQ(CheckDbsRecordCountFnSW(dir.file("c.dbs").c_str()), c.want) << c.records;
    }
    // A file of 2271 zero bytes fails like a missing one.
    ASSERT_TRUE(WriteBytes(dir.file("short.dbs"), std::string(2271, '\0')));
    EXPECT_EQ(CheckDbsRecordCountFnSW(dir.file("short.dbs").c_str()), -1);
    EXPECT_EQ(CheckDbsRecordCountFnSW(dir.file("missing.dbs").c_str()), -1);
}
