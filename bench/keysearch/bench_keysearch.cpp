// Times the engine's key search (SearchDbsKeyFnI) in a record file of
// 100,000 records of 120 bytes for the key of the last record, in a text
// and in a numeric key column, and for a missing key, and a look-up item's
// row search over two key columns (FindDbItemRowFnI) for the last record;
// beside them, in the same run, one sequential read of the whole file in
// 64 KB blocks. Prints the medians and their ratios to the read.
//
//   tools/wine-run build/bin/bench_keysearch.exe [records]
#include "../benchutil.h"
#include "valuebuffers.h"
#include "dblookup.h"
#include "dbops.h"
#include "dbsfile.h"
#include "macrec.h"
#include "perkey.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds two record files with the same rows, one keyed on the text column and one on the numeric
// column, writes them to a temporary folder and opens both. It times SearchDbsKeyFnI on each file,
// and FindDbItemRowFnI through a hand-built labeller record whose third item looks up by two key
// items. Each timing is the median of kRuns calls and is set against the faster of two sequential
// reads, one taken before the searches and one after. Every result is checked against the row it
// must find, and any wrong row makes the exit code 1.
const int kRuns = 7;

// The columns are laid out in order, so each offset is the running sum of the lengths before it:
// CODE at 0, NUM at 12, SIZE at 22, NAME at 26, PRICE at 86 and FILL at 96, giving 120-byte
// records.
struct Column {
    const char *name;
    int32_t length;
    uint16_t flags;
};
const Column kColumns[] = {
    {"CODE", 12, 0}, {"NUM", 10, DBS_FF_NUMERIC}, {"SIZE", 4, 0}, {"NAME", 60, 0}, {"PRICE", 10, 0}, {"FILL", 24, 0},
};

// Returns "K" followed by seven zero-padded digits, so Code(42) is "K0000042". That is 8
// characters, leaving zero bytes at the end of the 12-byte CODE column.
std::string Code(int i)
{
    char b[16];
    snprintf(b, sizeof b, "K%07d", i);
    return b;
}

// The record file, its product-code column given (1 text, 2 numeric).
std::string MakeFile(int records, uint16_t productCol)
{
    const size_t n = sizeof kColumns / sizeof kColumns[0];
    DbsHeaderSt h;
    memset(&h, 0, sizeof h);
    std::vector<DbsFieldSt> f(n);
    int32_t at = 0;
    for (size_t i = 0; i < n; i++) {
        memset(&f[i], 0, sizeof f[i]);
        f[i].wKind = DBS_FK_DATA;
        f[i].wFlags = kColumns[i].flags;
        f[i].lLength = kColumns[i].length;
        f[i].lOffset = at;
        at += kColumns[i].length;
        strcpy(f[i].szName, kColumns[i].name);
    }
    h.cSign = 'D';
    h.cVersion = '3';
    h.lRecordSize = at;
    h.lRecordCount = records;
    h.wFieldCount = (uint16_t)n;
    h.wProductCodeCol = productCol;
    // With the default 100,000 records of 120 bytes, the records alone take 12,000,000 bytes after
    // the header and the six field descriptors.
    h.lFileSize = DBS_HEADER_SIZE + (int32_t)n * DBS_FIELD_SIZE + records * at;
    std::string bytes((const char *)&h, sizeof h);
    bytes.append((const char *)f.data(), n * sizeof f[0]);
    std::string record((size_t)at, '\0');
    for (int r = 0; r < records; r++) {
        // The record is cleared for every row, so a shorter value never keeps bytes from the row
        // before, and FILL stays all zero.
        std::fill(record.begin(), record.end(), '\0');
        auto put = [&](int col, const std::string &v) { memcpy(&record[(size_t)f[col].lOffset], v.data(), v.size()); };
        put(0, Code(r));
        // NUM is stored as unpadded text of r*3+1; for row 99,999 that is "299998".
        put(1, std::to_string(r * 3 + 1));
        put(2, r % 2 ? "L" : "S");
        put(3, "name of product " + std::to_string(r));
        put(4, std::to_string(100 + r % 900));
        bytes += record;
    }
    return bytes;
}

double Time(const std::function<void()> &run)
{
    std::vector<double> t;
    for (int i = 0; i < kRuns; i++) {
        double a = Now();
        run();
        t.push_back(Now() - a);
    }
    return Median(t);
}

// One read of the whole file in 64 KB blocks.
double SequentialRead(const std::string &path)
{
    return Time([&] {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        std::vector<char> block(65536);
        DWORD got = 0;
        volatile unsigned sum = 0;
        while (ReadFile(h, block.data(), (DWORD)block.size(), &got, NULL) && got)
            sum += (unsigned char)block[0];
        CloseHandle(h);
    });
}

}  // namespace

int main(int argc, char **argv)
{
    int records = argc > 1 ? atoi(argv[1]) : 100000;
    if (records < 1)
        records = 100000;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "bench_keysearch\\";
    CreateDirectoryA(dir.c_str(), NULL);
    std::string textPath = dir + "text.dbs", numPath = dir + "num.dbs";
    if (!WriteAll(textPath, MakeFile(records, 1)) || !WriteAll(numPath, MakeFile(records, 2))) {
        fprintf(stderr, "cannot write the record files in %s\n", dir.c_str());
        return 1;
    }
    DbsOpenSt text, num;
    if (!OpenDbsFnBL(textPath.c_str(), FALSE, &text) || !OpenDbsFnBL(numPath.c_str(), FALSE, &num)) {
        fprintf(stderr, "cannot open the record files\n");
        return 1;
    }
    const int last = records - 1;
    // lastNum carries a leading "0", as in "0299998", so its bytes differ from the stored text.
    // The check still expects row last, so the numeric column must be matched by value.
    const std::string lastCode = Code(last), lastNum = "0" + std::to_string(last * 3 + 1);
    // Each timed search stores its row here, so the result can be checked after the timing.
    int32_t found[4] = {0, 0, 0, 0};

    // A labeller record with two key items (code and size) and a look-up
    // item on their columns.
    MacRecSt *r = NewMacRecordFnP();
    if (!r) {
        fprintf(stderr, "no memory for a labeller record\n");
        return 1;
    }
    r->IsLoaded = 1;
    char keyCode[16] = "", keySize[8] = "";
    strcpy(keyCode, lastCode.c_str());
    // The size follows the same rule as put(2); row 99,999 is odd and gets "L". Codes are unique,
    // so the code and size together can match only the last row.
    strcpy(keySize, last % 2 ? "L" : "S");
    // The body is a fixed block of LOOKUP_AT_DBPATH bytes, then the file path with its NUL, then
    // the two key names, each padded to LOOKUP_KEY_NAME_SIZE. wBodySize records the whole length.
    std::string body(LOOKUP_AT_DBPATH, '\0');
    body[70] = 2;
    body[LOOKUP_AT_KEYS] = 1;
    body[LOOKUP_AT_KEYS + 2] = 2;
    strcpy(&body[138], "NAME");
    body += textPath + std::string(1, '\0');
    std::string names(2 * LOOKUP_KEY_NAME_SIZE, '\0');
    memcpy(&names[0], "CODE", 4);
    memcpy(&names[LOOKUP_KEY_NAME_SIZE], "SIZE", 4);
    body += names;
    r->Header.wItemCount = 3;
    r->Items[0].bKindSrc = ITEM_KIND_TEXT;
    r->Items[0].wValueLength = 12;
    r->Items[1].bKindSrc = ITEM_KIND_TEXT;
    r->Items[1].wValueLength = 4;
    r->Items[2].bKindSrc = ITEM_KIND_DBLOOKUP;
    r->Items[2].wValueLength = 60;
    r->Items[2].wBodySize = (uint16_t)body.size();
    memcpy(r->Data, body.data(), body.size());
    // The key items read their values through these pointers to local buffers, which must outlive
    // every FindDbItemRowFnI call.
    r->ValuePtr[0] = keyCode;
    r->ValuePtr[1] = keySize;

    double read = SequentialRead(textPath);
    double tText = Time([&] {
        found[0] = SearchDbsKeyFnI(text.file, lastCode.c_str(), &text.header, text.fields.data(), DBOPS_KEY_PRODUCT);
    });
    double tNum = Time([&] {
        found[1] = SearchDbsKeyFnI(num.file, lastNum.c_str(), &num.header, num.fields.data(), DBOPS_KEY_PRODUCT);
    });
    double tMissing = Time([&] {
        // "K-none" has a letter where every stored code has digits, so it can never match and -1
        // is expected.
        found[2] = SearchDbsKeyFnI(text.file, "K-none", &text.header, text.fields.data(), DBOPS_KEY_PRODUCT);
    });
    // Item 2 is the look-up item built above.
    double tItem = Time([&] { found[3] = FindDbItemRowFnI(r, text.file, 2, &text.header, text.fields.data()); });
    double readAgain = SequentialRead(textPath);
    // The smaller of the two reads becomes the baseline for every ratio printed below.
    read = std::min(read, readAgain);

    printf("record file: %d records of %d bytes (%.1f MB), medians of %d runs\n", records, (int)text.header.lRecordSize,
           (double)text.header.lFileSize / 1e6, kRuns);
    printf("  sequential read, 64 KB blocks    %8.2f ms\n", read * 1e3);
    struct {
        const char *what;
        double t;
        int32_t row, want;
    } rows[] = {
        {"key search, text column, last", tText, found[0], last},
        {"key search, numeric column, last", tNum, found[1], last},
        {"key search, missing key", tMissing, found[2], -1},
        {"look-up row search, two keys", tItem, found[3], last},
    };
    bool ok = true;
    for (auto &x : rows) {
        // The ratio is the search time over the read time; for example, a 3 ms search against a
        // 1.5 ms read prints 2.00x.
        printf("  %-32s %8.2f ms  %5.2fx the read  (row %ld)\n", x.what, x.t * 1e3, x.t / read, (long)x.row);
        if (x.row != x.want) {
            printf("    WRONG ROW: expected %ld\n", (long)x.want);
            ok = false;
        }
    }
    // The files are deleted only after Close releases their handles. RemoveDirectoryA then
    // succeeds only if the folder is empty.
    DeleteMacRecordFnV(r);
    text.Close();
    num.Close();
    DeleteFileA(textPath.c_str());
    DeleteFileA(numPath.c_str());
    RemoveDirectoryA(dir.c_str());
    return ok ? 0 : 1;
}
