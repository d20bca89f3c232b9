// Times the record sort (a text key, then a numeric key) and the text
// export of a record file of 200,000 records of 64 bytes, and sort(1) on the
// same data written as text lines. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_dbsort.exe [records]
#include "../benchutil.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The three field widths add up to the record (24+12+28 = 64). NAME is at offset 0, NUM at 24 and
// REST at 36.
const int NAME_LEN = 24, NUM_LEN = 12, REST_LEN = 28, RECORD_LEN = 64;
// There are far fewer names than records (200,000 by default), so each name occurs about ten times
// and the numeric second key decides the order within a name.
const int DISTINCT_NAMES = 20000;

struct Lcg {
    unsigned long long s = 0x2545F4914F6CDD1DULL;
    unsigned Next()
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (unsigned)(s >> 33);
    }
};

// Builds a text or numeric data field at a given offset; everything else in the descriptor stays
// zero.
DbsFieldSt Field(const char *name, int length, int offset, WORD flags)
{
    DbsFieldSt f;
    memset(&f, 0, sizeof f);
    f.wKind = DBS_FK_DATA;
    f.wFlags = flags;
    f.lLength = length;
    f.lOffset = offset;
    strcpy(f.szName, name);
    return f;
}

// The record file, and the same rows as TAB-separated lines.
void MakeData(int count, std::string *dbs, std::string *lines)
{
    Lcg rng;
    std::vector<std::string> names(DISTINCT_NAMES);
    for (std::string &n : names) {
        // Names are 6 to 17 capital letters, shorter than NAME_LEN, so each ends in the NUL
        // padding from the memset below.
        int len = 6 + rng.Next() % 12;
        for (int i = 0; i < len; i++) n += (char)('A' + rng.Next() % 26);
    }
    DbsHeaderSt h;
    memset(&h, 0, sizeof h);
    h.cSign = 'D';
    h.cVersion = '3';
    h.wFieldCount = 3;
    h.lRecordSize = RECORD_LEN;
    h.lRecordCount = count;
    h.lFileSize = DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE + count * RECORD_LEN;
    DbsFieldSt fields[3] = {Field("NAME", NAME_LEN, 0, 0),
                            Field("NUM", NUM_LEN, NAME_LEN, DBS_FF_NUMERIC),
                            Field("REST", REST_LEN, NAME_LEN + NUM_LEN, 0)};
    dbs->assign((const char *)&h, sizeof h);
    dbs->append((const char *)fields, sizeof fields);
    dbs->reserve(dbs->size() + (size_t)count * RECORD_LEN);
    lines->clear();
    for (int r = 0; r < count; r++) {
        char rec[RECORD_LEN];
        memset(rec, 0, sizeof rec);
        const std::string &name = names[rng.Next() % DISTINCT_NAMES];
        memcpy(rec, name.data(), name.size());
        char num[NUM_LEN + 1];
        // Values run from -1000000 to 999999, at most eight characters, so they fit NUM_LEN. The
        // copy leaves out the terminator and relies on the zeroed record.
        snprintf(num, sizeof num, "%d", (int)(rng.Next() % 2000000) - 1000000);
        memcpy(rec + NAME_LEN, num, strlen(num));
        char rest[REST_LEN + 1];
        // For record 5 this is "row 0000005 of the benchmark", 28 characters, exactly REST_LEN;
        // rest holds one more byte for the NUL that snprintf adds.
        snprintf(rest, sizeof rest, "row %07d of the benchmark", r);
        memcpy(rec + NAME_LEN + NUM_LEN, rest, strlen(rest));
        dbs->append(rec, sizeof rec);
        *lines += name + "\t" + num + "\t" + rest + "\n";
    }
}

// True when the records are in order by name, then number.
bool IsSorted(const std::string &path, int count)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string all((size_t)count * RECORD_LEN, '\0');
    DWORD got = 0;
    // Skips the header and the three field descriptors to reach the first record.
    SetFilePointer(h, DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE, NULL, FILE_BEGIN);
    ReadFile(h, &all[0], (DWORD)all.size(), &got, NULL);
    CloseHandle(h);
    if (got != all.size()) return false;
    for (int r = 1; r < count; r++) {
        const char *a = &all[(size_t)(r - 1) * RECORD_LEN], *b = &all[(size_t)r * RECORD_LEN];
        // strncmp stops at the NUL after a name, and NUL sorts before any letter, so ABC before
        // ABCD counts as in order. Equal names fall back to atoi of NUM, where -5 comes before 3
        // as integers though not as text.
        int c = strncmp(a, b, NAME_LEN);
        if (c > 0 || (c == 0 && atoi(a + NAME_LEN) > atoi(b + NAME_LEN))) return false;
    }
    return true;
}

// Runs sort(1) natively on the lines through Wine's "start /unix" and
// returns its wall time in seconds measured on the Unix side, or -1.
double TimeSortCommand(const std::string &dir, const char *sortArgs)
{
    // The time covers only sort(1) itself, reading and writing included, not the start of the
    // script. LC_ALL=C makes it compare bytes as strncmp does in IsSorted.
    std::string out = RunNativeScript(dir,
                                      "a=$(date +%s%N)\n"
                                      "LC_ALL=C sort " + std::string(sortArgs) + " lines.txt -o sorted.txt\n"
                                      "b=$(date +%s%N)\n"
                                      "echo $((b - a)) > result.tmp",
                                      120000);
    return out.empty() ? -1 : atof(out.c_str()) / 1e9;
}

// Sorts the record file once as a caller does (load the header and
// fields, sort); returns the seconds taken, or -1.
double TimeSuiteSort(const std::string &dbsPath, const std::string &dbs)
{
    // Writing the unsorted data again before the clock starts gives each round the same input.
    // Without it, later rounds would sort records already in order.
    if (!WriteAll(dbsPath, dbs)) return -1;
    double t0 = Now();
    DbsHeaderSt h;
    HFILE hf = LoadDbsInfoFnHF(dbsPath.c_str(), &h, 2);
    if (hf == HFILE_ERROR) return -1;
    DbsFieldSt fields[3];
    LoadDbsListFnV(hf, &h, fields);
    // The keys are field indexes 0 (NAME) and 1 (NUM), then -1. flags has one entry per key and
    // marks the second as numeric, the same keys IsSorted checks.
    INT32 keys[] = {0, 1, -1};
    BYTE flags[] = {0, SORT_KEY_NUMERIC};
    // Records start right after the header and the three descriptors. main later reads the result
    // back from dbsPath.
    SortMultiColumnFnV(hf, h, fields, DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE, keys, flags);
    CloseHandle((HANDLE)(INT_PTR)hf);
    return Now() - t0;
}

// Exports the records of the record file to a text file; returns the
// seconds taken, or -1, and the size of the text in *written.
double TimeExport(const std::string &dir, const std::string &dbs, double *written)
{
    std::string recordsPath = dir + "\\records.bin", textPath = dir + "\\export.txt";
    // The export reads records from a file of their own, so only the bytes after the header and
    // descriptors go into records.bin. The header and descriptors are copied into the export
    // structure instead.
    if (!WriteAll(recordsPath, dbs.substr(DBS_HEADER_SIZE + 3 * DBS_FIELD_SIZE))) return -1;
    HstExportSt *t = new HstExportSt();
    memcpy(&t->header, dbs.data(), DBS_HEADER_SIZE);
    memcpy(t->fields, dbs.data() + DBS_HEADER_SIZE, 3 * DBS_FIELD_SIZE);
    HANDLE records = CreateFileA(recordsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    t->hRecords = (HFILE)(INT_PTR)records;
    char path[MAX_PATH];
    strcpy(path, textPath.c_str());
    // Only the export call is timed; writing and opening records.bin are not.
    double t0 = Now();
    short r = SaveTextDatabaseFnSW(NULL, t, path, 1, 0);
    double elapsed = Now() - t0;
    CloseHandle(records);
    delete t;
    WIN32_FILE_ATTRIBUTE_DATA a;
    *written = GetFileAttributesExA(textPath.c_str(), GetFileExInfoStandard, &a) ? (double)a.nFileSizeLow : 0;
    DeleteFileA(recordsPath.c_str());
    DeleteFileA(textPath.c_str());
    return r == 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // At least two records, so IsSorted has a pair to compare.
    int count = argc > 1 ? atoi(argv[1]) : 200000;
    if (count < 2) count = 2;
    const int rounds = 3;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "bench_dbsort_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);
    std::string dbsPath = dir + "\\bench.dbs";

    std::string dbs, lines;
    MakeData(count, &dbs, &lines);
    if (!WriteAll(dir + "\\lines.txt", lines)) {
        printf("cannot write the benchmark files in %s\n", dir.c_str());
        return 1;
    }
    double mb = (double)count * RECORD_LEN / 1e6;
    char form[64];
    // TextForm from the suite's settings file only labels the output; the default string is what
    // gets printed when it is not set.
    GetPrivateProfileStringA("System Data", "TextForm", "(not set: TAB and double quotes)", form, sizeof form,
                             ZOLGetIniFileName());
    printf("Record file: %d records of %d bytes (%.1f MB); sort keys: NAME text ascending, then NUM\n"
           "numeric ascending; export with TextForm %s. Best of %d rounds each.\n",
           count, RECORD_LEN, mb, form, rounds);
    printf("%s; sort(1) runs as a Linux program.\n\n", ExecutionNote());

    double sortTime = -1;
    for (int i = 0; i < rounds; i++) {
        double t = TimeSuiteSort(dbsPath, dbs);
        if (t > 0 && (sortTime < 0 || t < sortTime)) sortTime = t;
    }
    // Only the file left by the last round is checked.
    bool sorted = sortTime > 0 && IsSorted(dbsPath, count);
    if (sortTime > 0)
        printf("suite sort:     %8.3f s  %10.0f records/s%s\n", sortTime, count / sortTime,
               sorted ? "" : "  (RESULT NOT SORTED)");
    else
        printf("suite sort:     failed\n");

    std::string sortedDbs;
    {
        // The export works on the sorted records when they can be read back whole, and otherwise
        // on the unsorted ones.
        HANDLE h = CreateFileA(dbsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        sortedDbs.assign(dbs.size(), '\0');
        DWORD got = 0;
        if (h != INVALID_HANDLE_VALUE) {
            ReadFile(h, &sortedDbs[0], (DWORD)sortedDbs.size(), &got, NULL);
            CloseHandle(h);
        }
        if (got != sortedDbs.size()) sortedDbs = dbs;
    }
    double exportTime = -1, written = 0;
    for (int i = 0; i < rounds; i++) {
        double w = 0, t = TimeExport(dir, sortedDbs, &w);
        // written is kept from the same round as the best time, so the two rates describe one run.
        if (t > 0 && (exportTime < 0 || t < exportTime)) exportTime = t, written = w;
    }
    if (exportTime > 0)
        printf("suite export:   %8.3f s  %10.0f records/s  %.1f MB/s of records, %.1f MB/s of text "
               "(target: at least 50 MB/s)\n",
               exportTime, count / exportTime, mb / exportTime, written / 1e6 / exportTime);
    else
        printf("suite export:   failed\n");

    // The shell expands $(printf '\t') into a TAB for -t. -k1,1 sorts by the name and -k2,2n
    // numerically by the number, the same two keys as the suite sort.
    const char *keysArgs = "-t \"$(printf '\\t')\" -k1,1 -k2,2n";
    double nativeTime = -1, serialTime = -1;
    for (int i = 0; i < rounds; i++) {
        double t = TimeSortCommand(dir, keysArgs);
        if (t > 0 && (nativeTime < 0 || t < nativeTime)) nativeTime = t;
        // The same sort, held to one thread.
        t = TimeSortCommand(dir, (std::string(keysArgs) + " --parallel=1").c_str());
        if (t > 0 && (serialTime < 0 || t < serialTime)) serialTime = t;
    }
    // The ratio is printed only when both sorts timed; a value of 2.0 means the suite's sort took
    // twice as long.
    if (nativeTime > 0 && sortTime > 0) {
        printf("sort(1):        %8.3f s  %10.0f records/s  (LC_ALL=C sort -t TAB -k1,1 -k2,2n, native)\n",
               nativeTime, count / nativeTime);
        if (serialTime > 0)
            printf("sort(1) 1 thread:%7.3f s  %10.0f records/s  (the same with --parallel=1)\n", serialTime,
                   count / serialTime);
        printf("ratio:          the suite's sort takes %.2f times as long as sort(1) (target: within 3x)\n",
               sortTime / nativeTime);
    } else {
        printf("sort(1):        not run (needs Wine's start /unix)\n");
    }

    DeleteFileA(dbsPath.c_str());
    DeleteFileA((dir + "\\lines.txt").c_str());
    DeleteFileA((dir + "\\sorted.txt").c_str());
    DeleteFileA((dir + "\\run.sh").c_str());
    DeleteFileA((dir + "\\elapsed.txt").c_str());
    RemoveDirectoryA(dir.c_str());
    // The exit status depends only on the suite: a sorted result and a working export. If sort(1)
    // does not run, the run still succeeds.
    return sorted && exportTime > 0 ? 0 : 1;
}
