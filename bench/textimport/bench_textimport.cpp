// Times ImportTextToDatabase on a 100,000-line, 8-column CSV of ASCII and
// Shift-JIS text, in pieces of at most 18,000 lines (the record limit of a
// database): into new databases, and appended to databases keyed on the
// first column (every key new, so each line passes the duplicate check).
// In the same run, sqlite3 imports the same rows (a UTF-8 copy made
// beforehand, not timed) into a plain table and into one whose first
// column is the primary key. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_textimport.exe [lines]
#include "textimport.h"
#include "dbsfile.h"
#include "tqlib.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "../benchutil.h"

namespace {

const int kColumns = 8;

// Shift-JIS text as this file's strings are compiled.
const char *const kNames[] = {"りんご", "青森県産 特選", "日本語テキスト", "ﾃｽﾄｶﾅ", "東京都港区", "Ａ社製品"};
const char *const kNotes[] = {"plain", "\"a,b\"", "\"say \"\"hi\"\"\"", "x;y", "end."};

// One line of the CSV (comma, double quotes); the key is unique per line.
std::string Line(int i)
{
    char buf[256];
    snprintf(buf, sizeof buf, "K%07d,%s,%s,%d,%s%d,v%d,\"%d,%d\",%s\r\n", i, kNames[i % 6], kNotes[i % 5],
             i * 37 % 100000, i % 3 ? "ｶﾅ" : "漢字", i % 97, i % 1013, i, i + 1, i % 2 ? "東西" : "南北");
    return buf;
}

std::string ToUtf8(const std::string &sjis)
{
    int n = MultiByteToWideChar(932, 0, sjis.data(), (int)sjis.size(), NULL, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(932, 0, sjis.data(), (int)sjis.size(), &w[0], n);
    int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, NULL, 0, NULL, NULL);
    std::string u((size_t)m, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), n, &u[0], m, NULL, NULL);
    return u;
}

// Runs sqlite3 natively through Wine's "start /unix" on a script of the
// folder; returns the wall time of the .import measured on the Unix side,
// or -1.
double TimeSqlite(const std::string &dir, const char *createTable)
{
    std::string sql = std::string(createTable) + "\n.import --csv rows_utf8.csv t\n";
    if (!WriteAll(dir + "\\import.sql", sql)) return -1;
    std::string out = RunNativeScript(dir,
                                      "rm -f bench.sqlite\n"
                                      "a=$(date +%s%N)\n"
                                      "sqlite3 bench.sqlite < import.sql > sqlite.out 2>&1\n"
                                      "b=$(date +%s%N)\n"
                                      "n=$(sqlite3 bench.sqlite 'SELECT count(*) FROM t')\n"
                                      "echo $((b - a)) $n > result.tmp",
                                      120000);
    long long ns = 0, rows = 0;
    if (out.empty() || sscanf(out.c_str(), "%lld %lld", &ns, &rows) != 2) return -1;
    return ns / 1e9;
}

// The header and field table of a database, with the first column made
// the key and no records: the start of each keyed append.
bool KeyedEmptyCopy(const std::string &from, std::string *out)
{
    std::string b;
    if (!ReadAll(from, &b) || b.size() < DBS_HEADER_SIZE) return false;
    DbsHeaderSt hdr;
    memcpy(&hdr, b.data(), DBS_HEADER_SIZE);
    size_t fieldsEnd = DBS_HEADER_SIZE + (size_t)hdr.wFieldCount * DBS_FIELD_SIZE;
    if (b.size() < fieldsEnd || !hdr.wFieldCount) return false;
    hdr.lRecordCount = 0;
    hdr.lFileSize = (int32_t)fieldsEnd;
    DbsFieldSt first;
    memcpy(&first, b.data() + DBS_HEADER_SIZE, DBS_FIELD_SIZE);
    first.wKind = DBS_FK_PRODUCT_CODE;
    first.wFlags |= DBS_FF_KEY;
    *out = std::string((const char *)&hdr, DBS_HEADER_SIZE) + std::string((const char *)&first, DBS_FIELD_SIZE) +
           b.substr(DBS_HEADER_SIZE + DBS_FIELD_SIZE, fieldsEnd - DBS_HEADER_SIZE - DBS_FIELD_SIZE);
    return true;
}

int32_t RecordCount(const std::string &path)
{
    std::string b;
    if (!ReadAll(path, &b) || b.size() < DBS_HEADER_SIZE) return -1;
    return ((const DbsHeaderSt *)b.data())->lRecordCount;
}

} // namespace

int main(int argc, char **argv)
{
    int lines = argc > 1 ? atoi(argv[1]) : 100000;
    if (lines < 10) lines = 10;
    const int piece = TEXT_IMPORT_MAX_RECORDS;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "bench_textimport_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), NULL);

    // The import reads its text format from the settings; the previous
    // value is put back at the end.
    const char *ini = ZOLGetIniFileName();
    char oldForm[64], oldMode[16];
    GetPrivateProfileStringA("System Data", "TextForm", "\x01", oldForm, sizeof oldForm, ini);
    GetPrivateProfileStringA("System Data", "TEXT_LOAD_OVERWRITE", "\x01", oldMode, sizeof oldMode, ini);
    WritePrivateProfileStringA("System Data", "TextForm", "0100,0000", ini);
    WritePrivateProfileStringA("System Data", "TEXT_LOAD_OVERWRITE", "0", ini);

    // The pieces, and the whole text as UTF-8 for sqlite3 (not timed).
    std::vector<std::string> pieces, halves;
    std::string all;
    for (int start = 0; start < lines; start += piece) {
        std::string text, first, second;
        int end = start + piece < lines ? start + piece : lines;
        for (int i = start; i < end; i++) {
            std::string l = Line(i);
            text += l;
            (i < start + (end - start) / 2 ? first : second) += l;
        }
        std::string n = std::to_string(pieces.size());
        if (!WriteAll(dir + "\\piece" + n + ".csv", text) || !WriteAll(dir + "\\half" + n + "a.csv", first) ||
            !WriteAll(dir + "\\half" + n + "b.csv", second)) {
            printf("cannot write the benchmark files in %s\n", dir.c_str());
            return 1;
        }
        pieces.push_back(dir + "\\piece" + n + ".csv");
        halves.push_back(dir + "\\half" + n + "a.csv");
        halves.push_back(dir + "\\half" + n + "b.csv");
        all += text;
    }
    WriteAll(dir + "\\rows_utf8.csv", ToUtf8(all));
    printf("Text: %d lines of %d comma-separated columns (%.1f MB, ASCII and Shift-JIS), in %u pieces\n"
           "of at most %d lines. %s; sqlite3 runs natively.\n\n",
           lines, kColumns, all.size() / 1e6, (unsigned)pieces.size(), piece, ExecutionNote());

    // New databases.
    bool ok = true;
    double newTime = 0;
    long imported = 0;
    for (size_t i = 0; i < pieces.size(); i++) {
        std::string target = dir + "\\new" + std::to_string(i) + ".DBS";
        DeleteFileA(target.c_str());
        double t0 = Now();
        ok = ok && ImportTextToDatabase(target.c_str(), pieces[i].c_str()) == 1;
        newTime += Now() - t0;
        imported += RecordCount(target);
    }
    // Keyed databases: each piece in two appends, the second checked
    // against the keys of the first.
    double keyedTime = 0;
    long keyed = 0;
    std::string empty;
    ok = ok && KeyedEmptyCopy(dir + "\\new0.DBS", &empty);
    for (size_t i = 0; ok && i < pieces.size(); i++) {
        std::string target = dir + "\\keyed" + std::to_string(i) + ".DBS";
        WriteAll(target, empty);
        double t0 = Now();
        ok = ImportTextToDatabase(target.c_str(), halves[2 * i].c_str()) == 1 &&
             ImportTextToDatabase(target.c_str(), halves[2 * i + 1].c_str()) == 1;
        keyedTime += Now() - t0;
        keyed += RecordCount(target);
    }

    double sqlPlain = TimeSqlite(dir, "CREATE TABLE t(c1,c2,c3,c4,c5,c6,c7,c8);");
    double sqlKeyed = TimeSqlite(dir, "CREATE TABLE t(c1 PRIMARY KEY,c2,c3,c4,c5,c6,c7,c8);");

    if (!ok || imported != lines || keyed != lines) {
        printf("the import failed (%ld and %ld of %d lines imported)\n", imported, keyed, lines);
    } else {
        double newRate = lines / newTime, keyedRate = lines / keyedTime;
        printf("new databases:          %8.3f s  %10.0f lines/s\n", newTime, newRate);
        printf("keyed appends:          %8.3f s  %10.0f lines/s\n", keyedTime, keyedRate);
        if (sqlPlain > 0 && sqlKeyed > 0) {
            double plainRate = lines / sqlPlain, keyRate = lines / sqlKeyed;
            printf("sqlite3 .import:        %8.3f s  %10.0f lines/s  (plain table)\n", sqlPlain, plainRate);
            printf("sqlite3 .import keyed:  %8.3f s  %10.0f lines/s  (first column the primary key)\n", sqlKeyed,
                   keyRate);
            printf("\nratio new/sqlite3:      %.2f of sqlite3's rate (target: at least 0.33)\n", newRate / plainRate);
            printf("ratio keyed/sqlite3:    %.2f of sqlite3's keyed rate (target: at least 0.20)\n",
                   keyedRate / keyRate);
        } else {
            printf("sqlite3: not run (needs Wine's start /unix and sqlite3)\n");
        }
    }

    if (oldForm[0] == '\x01') WritePrivateProfileStringA("System Data", "TextForm", NULL, ini);
    else WritePrivateProfileStringA("System Data", "TextForm", oldForm, ini);
    if (oldMode[0] == '\x01') WritePrivateProfileStringA("System Data", "TEXT_LOAD_OVERWRITE", NULL, ini);
    else WritePrivateProfileStringA("System Data", "TEXT_LOAD_OVERWRITE", oldMode, ini);
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do DeleteFileA((dir + "\\" + fd.cFileName).c_str());
        while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    RemoveDirectoryA(dir.c_str());
    return ok ? 0 : 1;
}
