// Record files whose headers lie, against every reader of the engine that
// takes a record file from disk: each refuses at once, and none walks rows
// the file does not hold.
#include <functional>
#include "dbops.h"
#include "dbsscan.h"
#include "engine.h"
#include "extdata.h"
#include "fmtfixture.h"
#include "perkey.h"
#include "refcolumns.h"
#include "testutil.h"
#include "tqlib.h"

namespace {

// Two columns, CODE the product-code column; the first row's code is "K".
struct LyingFile {
    const char *what;
    std::string bytes;
};

std::vector<LyingFile> LyingFiles()
{
    std::vector<LyingFile> files;
    {
        // Rows of no bytes take no room: the sizes add up for any count.
        DbsBytes d;
        d.Add("CODE", 0).Add("NAME", 0).Role(94, 1);
        d.declaredCount = 0x7FFFFFFF;
        files.push_back({"2^31 records of no bytes", d.Bytes()});
    }
    {
        // 0x40000001 records of 4 bytes: summed in 32 bits the file holds
        // header, fields and one record, as it does.
        DbsBytes d;
        d.Add("CODE", 2).Add("NAME", 2).Role(94, 1);
        d.Values({"K", "N"});
        std::string b = d.Bytes();
        PutU32(b, offsetof(DbsHeaderSt, lRecordCount), 0x40000001);
        files.push_back({"records times size past 32 bits", b});
        // 65536 records of 64 KB: 2^32 bytes of records, 0 in 32 bits.
        DbsBytes e;
        e.Add("CODE", 0x8000).Add("NAME", 0x8000).Role(94, 1);
        std::string c = e.Bytes();
        PutU32(c, offsetof(DbsHeaderSt, lRecordCount), 0x10000);
        files.push_back({"4 GB of records summed to none", c});
    }
    {
        DbsBytes d;
        d.Add("CODE", 4).Add("NAME", 4).Role(94, 1);
        d.Values({"K", "N"}).Values({"L", "M"});
        std::string b = d.Bytes();
        PutU32(b, DBS_HEADER_SIZE + DBS_FIELD_SIZE + offsetof(DbsFieldSt, lOffset), 6);
        files.push_back({"a field past its record", b});
    }
    {
        DbsBytes d;
        d.Add("CODE", 4).Add("NAME", 8).Role(94, 1);
        d.Values({"K", "N"}).Values({"L", "M"});
        d.declaredCount = 1000;
        files.push_back({"a record count past the file", d.Bytes()});
    }
    return files;
}

// A reader given the file's path: true when it refused the file.
struct Reader {
    const char *what;
    std::function<bool(const std::string &path)> refuses;
};

// The header and field table as they lie in the file, not through a loader:
// what a reader holding a file that changed under it would have.
struct RawDbs {
    HFILE file = HFILE_ERROR;
    DbsHeaderSt header = {};
    std::vector<DbsFieldSt> fields;
    explicit RawDbs(const std::string &path)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return;
        file = (HFILE)(INT_PTR)h;
        DWORD got = 0;
        ReadFile(h, &header, sizeof header, &got, nullptr);
        fields.resize(header.wFieldCount);
        ReadFile(h, fields.data(), (DWORD)(fields.size() * sizeof(DbsFieldSt)), &got, nullptr);
    }
    ~RawDbs()
    {
        if (file != HFILE_ERROR)
            CloseHandle((HANDLE)(INT_PTR)file);
    }
};

TEST(DbsScan, LyingHeadersAreRefusedByEveryReaderAtOnce)
{
    ScratchDir dir("dbsscan");
    RecordPtr r = NewTestRecord();
    char out[256];
    const Reader readers[] = {
        {"utility loader, header and field table",
         [](const std::string &p) {
             DbsHeaderSt h;
             HFILE f = LoadDbsInfoFnHF(p.c_str(), &h, TQ_OPEN_READ);
             if (f == HFILE_ERROR)
                 return true;
             std::vector<DbsFieldSt> fields(h.wFieldCount);
             bool refused = LoadDbsListFnV(f, &h, fields.data()) <= 0;
             _lclose(f);
             return refused;
         }},
        {"record file open",
         [](const std::string &p) {
             DbsOpenSt db;
             return !OpenDbsFnBL(p.c_str(), FALSE, &db);
         }},
        {"look-up table value", [&](const std::string &p) { return !LookupTableValueFnBL(p.c_str(), "NAME", "K", out, sizeof out); }},
        {"reference column",
         [&](const std::string &p) { return LookupRefColumnFnSW(r.get(), 0, p.c_str(), "NAME", "K", out, 100) == -1; }},
        {"second-level value", [&](const std::string &p) { return LookupLinkedValueFnSW("K", p.c_str(), "NAME", out, sizeof out) == -1; }},
        {"link file check",
         [](const std::string &p) {
             DbsFieldSt f = {};
             strcpy(f.szLinkTable, p.c_str());
             return CheckLinkFileFnSW(&f) == -1;
         }},
        {"external data fill",
         [](const std::string &p) {
             std::string before, after;
             bool refused = ReadBytes(p, &before) && !PostFillLinkedFnBL(p.c_str());
             return refused && ReadBytes(p, &after) && after == before;
         }},
        {"key search",
         [](const std::string &p) {
             RawDbs raw(p);
             return SearchDbsKeyFnI(raw.file, "K", &raw.header, raw.fields.data(), DBOPS_KEY_PRODUCT) == -1;
         }},
        {"scanner",
         [](const std::string &p) {
             RawDbs raw(p);
             DbsScanSt scan;
             return !scan.Load(raw.file) && !scan.Open(raw.file, &raw.header, raw.fields.data()) &&
                    scan.WalkRecords(0, [](const char *, int32_t) { return true; }) == -1;
         }},
    };
    // The first pass only loads what the readers load once (message texts,
    // libraries); a reader that walks the lying rows never ends it.
    std::string path = dir.file("lying.dbs");
    ASSERT_TRUE(WriteBytes(path, LyingFiles()[0].bytes));
    for (const Reader &reader : readers) {
        BoxWatch watch;
        reader.refuses(path);
    }
    for (const LyingFile &file : LyingFiles()) {
        ASSERT_TRUE(WriteBytes(path, file.bytes)) << file.what;
        for (const Reader &reader : readers) {
            BoxWatch watch;
            DWORD start = GetTickCount();
            EXPECT_TRUE(reader.refuses(path)) << reader.what << ", " << file.what;
            EXPECT_LT(GetTickCount() - start, 1000u) << reader.what << ", " << file.what;
        }
    }
}

// A sound file of nearly 2 GB of 1-byte rows, walked from rows in its last
// blocks: the start of the block after the last lies past the largest
// 32-bit count. The file is sparse and holds a block more than its header
// counts (as a file may): a walk that lost count of its rows would read
// those bytes as rows.
TEST(DbsScan, RowsNearTheLargest32BitCountEndTheWalk)
{
    ScratchDir dir("dbsscan");
    const int32_t count = 0x7FFFFFFF - DBS_HEADER_SIZE - DBS_FIELD_SIZE;
    DbsBytes d;
    d.Add("CODE", 1).Role(94, 1);
    d.declaredCount = count;
    const std::string path = dir.file("large.dbs");
    ASSERT_TRUE(WriteBytes(path, d.Header() + d.FieldTable()));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = (LONGLONG)0x7FFFFFFF + 65536;
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    DbsScanSt scan;
    ASSERT_TRUE(scan.Load((HFILE)(INT_PTR)h));
    struct {
        int32_t first;
        int32_t wanted;   // the row match looks for; -1: none
    } cases[] = {
        {count - 1, -1},
        {count - 70000, -1},
        {count - 70000, count - 1},
        {count - 3, count - 2},
    };
    for (auto c : cases) {
        int64_t given = 0;
        bool outside = false;
        int32_t found = scan.Walk(c.first, [&](char *, size_t n, int32_t row) -> int32_t {
            outside = outside || row < c.first || (int64_t)row + (int64_t)n > count;
            given += (int64_t)n;
            return c.wanted >= row && (int64_t)c.wanted < (int64_t)row + (int64_t)n ? c.wanted - row : -1;
        });
        EXPECT_EQ(found, c.wanted) << c.first;
        EXPECT_FALSE(outside) << c.first;
        if (c.wanted < 0) {
            EXPECT_EQ(given, (int64_t)count - c.first) << c.first;
        }
    }
    CloseHandle(h);
}

}  // namespace
