// Times the printer database conversions on 100,000 records of 120 bytes (a
// product code, half- and full-width names, a format name, a counter and
// numbers): ZolDbs2TqDbs and TqDbsToDbs over files at the printer form's
// record limit, NormalizeDbs over one file of all the records, and
// CopyFileA of the same bytes in the same run. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bench/dbconvert/bench_dbconvert.exe [records]
#include "convert/conversions.h"
#include "convert/tqdbsfile.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "../benchutil.h"

namespace {

// One column of the generated table: length is its byte width within a record, and kind and flags
// go unchanged into the column's field descriptor.
struct Column {
    const char *name;
    int length;
    WORD kind, flags;
};
// The widths add up to RECORD_LEN (13+30+30+20+5+8+6+8 = 120). MakeDbs lays the columns out in
// this order, each at the sum of the widths before it, so CODE is at 0, NAME at 13 and DATE at
// 112.
const Column COLUMNS[] = {
    {"CODE", 13, DBS_FK_PRODUCT_CODE, 0},
    {"NAME", 30, DBS_FK_DATA, 0},
    {"KANA", 30, DBS_FK_DATA, DBS_FF_FULLWIDTH},
    {"FORMAT", 20, DBS_FK_FORMAT_NAME, 0},
    {"COUNTER", 5, DBS_FK_COUNTER1, 0},
    {"PRICE", 8, DBS_FK_DATA, DBS_FF_NUMERIC},
    {"QTY", 6, DBS_FK_DATA, DBS_FF_NUMERIC},
    {"DATE", 8, DBS_FK_DATA, 0},
};
const int NCOLS = sizeof COLUMNS / sizeof COLUMNS[0];
const int RECORD_LEN = 120;

// A deterministic generator. Every new Lcg starts from the same state, so two instances give the
// same sequence and every run of the benchmark makes the same files.
struct Lcg {
    unsigned long long s = 0x2545F4914F6CDD1DULL;
    unsigned Next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (unsigned)(s >> 33);
    }
};

// The file's size in bytes, taken from its low 32-bit size word, or 0 when its attributes cannot
// be read.
double FileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) ? (double)a.nFileSizeLow : 0;
}

// A DbsFile of count records, numbered from first.
std::string MakeDbs(int first, int count, Lcg &rng)
{
    static const char *const kana[] = {"ｱｲｽ", "ﾐｶﾝ", "ﾘﾝｺ", "ﾊﾑ", "ﾁｰｽﾞ", "ﾊﾟﾝ", "ﾐﾙｸ", "ｿｰｾｰｼﾞ"};
    DbsHeaderSt h;
    memset(&h, 0, sizeof h);
    h.cSign = 'D';
    h.cVersion = '3';
    h.wFieldCount = NCOLS;
    h.lRecordSize = RECORD_LEN;
    h.lRecordCount = count;
    h.lFileSize = DBS_HEADER_SIZE + NCOLS * DBS_FIELD_SIZE + count * RECORD_LEN;
    // These are column numbers counted from 1 in COLUMNS: CODE is the first, FORMAT the fourth and
    // COUNTER the fifth.
    h.wProductCodeCol = 1;
    h.wFormatNameCol = 4;
    h.wCounterCol[0] = 5;
    std::vector<DbsFieldSt> fields(NCOLS);
    int offset = 0;
    for (int i = 0; i < NCOLS; i++) {
        DbsFieldSt &f = fields[i];
        memset(&f, 0, sizeof f);
        f.wKind = COLUMNS[i].kind;
        f.wFlags = COLUMNS[i].flags;
        f.lLength = COLUMNS[i].length;
        // Offsets accumulate the widths, so the descriptors agree with the order in which the
        // record loop below writes the fields.
        f.lOffset = offset;
        strcpy(f.szName, COLUMNS[i].name);
        offset += COLUMNS[i].length;
    }
    std::string b((const char *)&h, sizeof h);
    b.append((const char *)fields.data(), fields.size() * sizeof(DbsFieldSt));
    b.reserve(b.size() + (size_t)count * RECORD_LEN);
    for (int r = 0; r < count; r++) {
        // The 16 spare bytes are needed because each snprintf gets its column width plus one. Its
        // terminating NUL lands on the first byte of the next column, which the next write covers.
        // The DATE write puts its NUL at rec[120], past the 120 bytes appended. Values shorter
        // than their column leave the memset NULs behind them.
        char rec[RECORD_LEN + 16];
        memset(rec, 0, sizeof rec);
        char *p = rec;
        // Thirteen digits: 4901 followed by the record number padded to nine, so record 42 gives
        // 4901000000042.
        snprintf(p, 14, "4901%09d", first + r);
        p += 13;
        snprintf(p, 31, "Product %d grade %c", first + r, 'A' + rng.Next() % 5);
        p += 30;
        // Each record draws the same nine numbers from rng: grade, two names, format, counter,
        // price, quantity and two for the date.
        const char *k1 = kana[rng.Next() % 8], *k2 = kana[rng.Next() % 8];
        snprintf(p, 15, "%s%s", k1, k2);  // at most 14 bytes: 28 in full width
        p += 30;
        snprintf(p, 21, "LABEL%02u.TSF", rng.Next() % 40);
        p += 20;
        snprintf(p, 6, "%05u", rng.Next() % 100000);
        p += 5;
        snprintf(p, 9, "%u", 100 + rng.Next() % 90000);
        p += 8;
        snprintf(p, 7, "%u", 1 + rng.Next() % 500);
        p += 6;
        snprintf(p, 9, "2026%02u%02u", 1 + rng.Next() % 12, 1 + rng.Next() % 28);
        b.append(rec, RECORD_LEN);
    }
    return b;
}

// Calls run rounds times and keeps the shortest time. A single false from run makes the whole
// result -1, which Report and the printing in main treat as a failure.
template <class Run> double Best(int rounds, Run run)
{
    double best = -1;
    for (int i = 0; i < rounds; i++) {
        double t0 = Now();
        if (!run()) return -1;
        double t = Now() - t0;
        if (best < 0 || t < best) best = t;
    }
    return best;
}

void Report(const char *what, int records, double seconds, double copySeconds)
{
    if (seconds < 0) {
        printf("%-34s failed\n", what);
        return;
    }
    // The ratio is seconds over copySeconds, so 2.5 means the conversion took two and a half times
    // as long as copying its input. It prints 0 when the copy did not time.
    printf("%-34s %8.3f s  %10.0f records/s  %6.2fx the copy\n", what, seconds, records / seconds,
           copySeconds > 0 ? seconds / copySeconds : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Counts below 1, including an argument atoi cannot read, become 1.
    int count = argc > 1 ? atoi(argv[1]) : 100000;
    if (count < 1) count = 1;
    const int rounds = 5;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id in the folder name keeps runs made at the same time from sharing files.
    std::string dir = std::string(temp) + "bench_dbconvert_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);

    // Files at the printer form's record limit, and one file of everything.
    Lcg rng;
    std::vector<std::string> pcFiles, tqFiles, backFiles, copies;
    // Splits the records into files of at most TQDBS_MAX_RECORDS each. n is the size of the file
    // just made, so first steps past it. With a limit of 100 and a count of 250, the files would
    // hold 100, 100 and 50 records.
    for (int first = 0, n = 0; first < count; first += n) {
        n = count - first < TQDBS_MAX_RECORDS ? count - first : TQDBS_MAX_RECORDS;
        std::string name = dir + "\\part" + std::to_string(pcFiles.size());
        if (!WriteAll(name + ".dbs", MakeDbs(first, n, rng))) {
            printf("cannot write the benchmark files in %s\n", dir.c_str());
            return 1;
        }
        pcFiles.push_back(name + ".dbs");
        tqFiles.push_back(name + ".tq");
        backFiles.push_back(name + ".back.dbs");
        copies.push_back(name + ".copy");
    }
    // A fresh generator replays the sequence the parts used, and each record draws a fixed nine
    // numbers, so whole.dbs holds the same records as the parts taken in order.
    Lcg again;
    std::string whole = dir + "\\whole.dbs", normalized = dir + "\\whole.norm.dbs";
    if (!WriteAll(whole, MakeDbs(0, count, again))) return 1;

    double pcBytes = 0, tqBytes = 0;
    for (auto &f : pcFiles) pcBytes += FileSize(f);
    printf("%d records of %d bytes (product code, half- and full-width names, format name, counter,\n"
           "numbers) in %zu files of at most %d records (%.1f MB); best of %d rounds each.\n"
           "%s; CopyFileA runs in the same process.\n\n",
           count, RECORD_LEN, pcFiles.size(), TQDBS_MAX_RECORDS, pcBytes / 1e6, rounds, ExecutionNote());

    // The copies are scratch destinations, overwritten by each round and by each later copy
    // timing, since CopyFileA with FALSE replaces an existing file.
    double copy = Best(rounds, [&] {
        for (size_t i = 0; i < pcFiles.size(); i++)
            if (!CopyFileA(pcFiles[i].c_str(), copies[i].c_str(), FALSE)) return false;
        return true;
    });
    // This must run before copyTq and toPc, because it makes the .tq files they read.
    double toPrinter = Best(rounds, [&] {
        for (size_t i = 0; i < pcFiles.size(); i++)
            if (ZolDbs2TqDbs(pcFiles[i].c_str(), tqFiles[i].c_str(), 0, 1) != 0) return false;
        return true;
    });
    // Measured after the conversion, since the printer files exist only from here on.
    for (auto &f : tqFiles) tqBytes += FileSize(f);
    double copyTq = Best(rounds, [&] {
        for (size_t i = 0; i < tqFiles.size(); i++)
            if (!CopyFileA(tqFiles[i].c_str(), copies[i].c_str(), FALSE)) return false;
        return true;
    });
    double toPc = Best(rounds, [&] {
        for (size_t i = 0; i < tqFiles.size(); i++)
            if (TqDbsToDbs(tqFiles[i].c_str(), backFiles[i].c_str(), 0, 1) != 0) return false;
        return true;
    });
    double copyWhole = Best(rounds, [&] { return CopyFileA(whole.c_str(), copies[0].c_str(), FALSE) != 0; });
    double normalize = Best(rounds, [&] { return NormalizeDbs(whole.c_str(), normalized.c_str()) == 0; });

    if (copy > 0) printf("%-34s %8.3f s  %10.1f MB/s\n", "CopyFileA of the PC files", copy, pcBytes / 1e6 / copy);
    if (copyTq > 0) printf("%-34s %8.3f s  %10.1f MB/s\n", "CopyFileA of the printer files", copyTq, tqBytes / 1e6 / copyTq);
    if (copyWhole > 0)
        printf("%-34s %8.3f s  %10.1f MB/s\n", "CopyFileA of the whole file", copyWhole, FileSize(whole) / 1e6 / copyWhole);
    // Each conversion is set against the copy of its own input: the PC files, the printer files or
    // the whole file.
    Report("ZolDbs2TqDbs (PC to printer)", count, toPrinter, copy);
    Report("TqDbsToDbs (printer to PC)", count, toPc, copyTq);
    Report("NormalizeDbs (one file)", count, normalize, copyWhole);
    printf("\nTarget: each conversion within 10x of the copy of its input.\n");

    for (size_t i = 0; i < pcFiles.size(); i++) {
        DeleteFileA(pcFiles[i].c_str());
        DeleteFileA(tqFiles[i].c_str());
        DeleteFileA(backFiles[i].c_str());
        DeleteFileA(copies[i].c_str());
    }
    DeleteFileA(whole.c_str());
    DeleteFileA(normalized.c_str());
    RemoveDirectoryA(dir.c_str());
    return 0;
}
