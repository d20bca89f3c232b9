// Imports a table of 100,000 rows and 8 columns (text with Shift-JIS
// characters, integers, decimals, dates) into a record file with ODBCMain
// command '3', from an SQLite database and from a PostgreSQL server, and
// times in the same run a bare loop over the same driver that does the same
// work without the library: execute the select, fetch every row into bound
// UTF-16 buffers, convert each value to Shift-JIS into its field and write
// the same record file (the two files must be identical, or the run fails).
// For scale it also times the sqlite3 command line exporting the same table
// as CSV.
//
//   tools/wine-run build/bin/bench_odbcimport.exe [rows]
//
// The data source list is the one tools/wine-run names (ODBCINI). sqlite3,
// psql and the PostgreSQL server (a throw-away cluster of tools/pg-cluster
// in the build folder, stopped at the end) run on the Linux side; this
// program, the driver manager and the drivers run wherever Wine runs 32-bit
// code.
#include "../benchutil.h"
#include "dbsfile.h"
#include "tqzoodbc.h"
#include <sql.h>
#include <sqlext.h>
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_unixDir, g_winDir;

// A buffered file writer: what any program writing a large file does.
struct Writer {
    HANDLE h = INVALID_HANDLE_VALUE;
    std::vector<char> buf;
    size_t used = 0;
    bool ok = true;
    explicit Writer(const std::string &path)
        : h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)),
          buf(1 << 16)
    {
        ok = h != INVALID_HANDLE_VALUE;
    }
    ~Writer()
    {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    void Flush()
    {
        DWORD n = 0;
        if (used && !(WriteFile(h, buf.data(), (DWORD)used, &n, nullptr) && n == used)) ok = false;
        used = 0;
    }
    void Put(const void *p, size_t n)
    {
        if (used + n > buf.size()) Flush();
        if (n > buf.size()) {
            DWORD put = 0;
            if (!(WriteFile(h, p, (DWORD)n, &put, nullptr) && put == n)) ok = false;
            return;
        }
        memcpy(buf.data() + used, p, n);
        used += n;
    }
};

// The same import as a bare loop over the driver: the field layout is the
// one of the record file the library wrote (so that both files can be
// compared), everything else is done here directly.
double BareLoop(const char *dsn, const std::string &table, const std::string &layoutPath,
                const std::string &outPath, long *rows)
{
    std::string layout;
    *rows = 0;
    if (!ReadAll(layoutPath, &layout) || layout.size() < sizeof(DbsHeaderSt)) return -1;
    DbsHeaderSt head;
    memcpy(&head, layout.data(), sizeof head);
    const int n = head.wFieldCount;
    if (layout.size() < sizeof head + n * sizeof(DbsFieldSt)) return -1;
    std::vector<DbsFieldSt> fields((size_t)n);
    memcpy(fields.data(), layout.data() + sizeof head, n * sizeof(DbsFieldSt));

    double t0 = Now();
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT st;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLConnect(dbc, (SQLCHAR *)dsn, SQL_NTS, (SQLCHAR *)"", 0, (SQLCHAR *)"", 0))) return -1;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    std::wstring sql = L"Select * From \"";
    for (char c : table) sql += (wchar_t)c;
    sql += L"\"";
    if (!SQL_SUCCEEDED(SQLExecDirectW(st, (SQLWCHAR *)sql.c_str(), SQL_NTS))) return -1;
    std::vector<std::vector<WCHAR>> values((size_t)n);
    std::vector<SQLLEN> ind((size_t)n);
    for (int i = 0; i < n; ++i) {
        values[i].resize((size_t)fields[i].lLength + 1);
        SQLBindCol(st, (SQLUSMALLINT)(i + 1), SQL_C_WCHAR, values[i].data(),
                   (SQLLEN)(values[i].size() * sizeof(WCHAR)), &ind[i]);
    }
    Writer out(outPath);
    static const char zeros[DBS_HEADER_SIZE] = {0};
    out.Put(zeros, sizeof zeros);
    out.Put(fields.data(), n * sizeof(DbsFieldSt));
    std::vector<char> record((size_t)head.lRecordSize);
    SQLRETURN rc;
    while ((rc = SQLFetch(st)) != SQL_NO_DATA && SQL_SUCCEEDED(rc)) {
        memset(record.data(), 0, record.size());
        for (int i = 0; i < n; ++i) {
            if (ind[i] == SQL_NULL_DATA) continue;
            int chars = (int)(ind[i] / sizeof(WCHAR));
            WideCharToMultiByte(932, 0, values[i].data(), chars, record.data() + fields[i].lOffset,
                                fields[i].lLength, nullptr, nullptr);
        }
        out.Put(record.data(), record.size());
        ++*rows;
    }
    out.Flush();
    DbsHeaderSt h = head;
    h.lRecordCount = *rows;
    h.lFileSize = (int32_t)(sizeof h + n * sizeof(DbsFieldSt) + (size_t)*rows * record.size());
    SetFilePointer(out.h, 0, nullptr, FILE_BEGIN);
    DWORD put = 0;
    WriteFile(out.h, &h, sizeof h, &put, nullptr);
    CloseHandle(out.h);
    out.h = INVALID_HANDLE_VALUE;
    double t = Now() - t0;
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out.ok ? t : -1;
}

} // namespace

// Text literals of this program are Shift-JIS; the Linux tools take UTF-8.
std::string Utf8(const std::string &sjis)
{
    int wn = MultiByteToWideChar(932, 0, sjis.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)wn, L'\0');
    MultiByteToWideChar(932, 0, sjis.c_str(), -1, &w[0], wn);
    int un = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)un, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &utf8[0], un, nullptr, nullptr);
    utf8.resize(strlen(utf8.c_str()));
    return utf8;
}

struct Figures {
    double import = 1e9, bare = 1e9;
};

// The import through the library and the bare loop from one data source,
// best of runs each; false (with the reason printed) when either fails or
// their record files differ.
bool Measure(const char *dsn, long rows, int runs, Figures *f)
{
    const std::string out = g_winDir + "\\big.dbs";
    const std::string command = "3 \"" + out + "\" \"" + dsn + "\" \"\" \"\" \"big\" \"*\"";
    for (int r = 0; r < runs; ++r) {
        QvDisconnectOdbc(); // each run connects afresh
        double t0 = Now();
        int rc = ODBCMain(command.c_str(), nullptr);
        double t = Now() - t0;
        if (rc != 0) {
            char error[ODBC_ERROR_TEXT_SIZE];
            fprintf(stderr, "%s: import failed: %s\n", dsn, QvGetOdbcError(error));
            return false;
        }
        f->import = std::min(f->import, t);
    }
    QvDisconnectOdbc();
    std::string dbs;
    ReadAll(out, &dbs);
    DbsHeaderSt h = {};
    if (dbs.size() >= sizeof h) memcpy(&h, dbs.data(), sizeof h);
    if (h.lRecordCount != rows || (size_t)h.lFileSize != dbs.size()) {
        fprintf(stderr, "%s: record file holds %d records in %u bytes, expected %ld records\n", dsn, h.lRecordCount,
                (unsigned)dbs.size(), rows);
        return false;
    }
    const std::string bareOut = g_winDir + "\\bare.dbs";
    long fetched = 0;
    for (int r = 0; r < runs; ++r) {
        double t = BareLoop(dsn, "big", out, bareOut, &fetched);
        if (t < 0 || fetched != rows) {
            fprintf(stderr, "%s: the bare loop failed\n", dsn);
            return false;
        }
        f->bare = std::min(f->bare, t);
    }
    std::string bare;
    ReadAll(bareOut, &bare);
    DeleteFileA(bareOut.c_str());
    DeleteFileA(out.c_str());
    printf("%s: record size %d bytes, record file %u bytes; the two record files are %s\n", dsn, h.lRecordSize,
           (unsigned)dbs.size(), bare == dbs ? "identical" : "DIFFERENT");
    return bare == dbs;
}

void PrintFigures(const char *what, long rows, int runs, const Figures &f)
{
    printf("%s, best of %d: import (ODBCMain '3') %.3f s = %.0f rows/s; bare loop over the same driver %.3f s = "
           "%.0f rows/s; import / bare loop %.2fx (target 1.3x): %s\n",
           what, runs, f.import, rows / f.import, f.bare, rows / f.bare, f.import / f.bare,
           f.import / f.bare <= 1.3 ? "met" : "NOT met");
}

int main(int argc, char **argv)
{
    long rows = argc > 1 ? atol(argv[1]) : 100000;
    const int runs = 3;
    std::string ini;
    if (!OdbcBenchFolder("odbcbench", &g_unixDir, &g_winDir, &ini))
        return 2;

    // The table, then sqlite3's own export of it, timed on the Unix side.
    char script[2048];
    snprintf(script, sizeof script,
             "rm -f big.db csv.times\n"
             "/usr/bin/sqlite3 big.db \"CREATE TABLE big(id integer, code varchar(12), name varchar(40), "
             "qty integer, price numeric(10,2), made date, note varchar(30), flag smallint); "
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<%ld) "
             "INSERT INTO big SELECT i, printf('C%%08d', i), printf('商品名%%d テスト', i), i %% 1000, "
             "(i %% 10000) / 100.0, date('2020-01-01', '+' || (i %% 1000) || ' days'), 'note ' || i, i %% 2 FROM c;\" "
             "|| exit 1\n"
             "for n in 1 2 3; do\n"
             "  t0=$(date +%%s%%N); /usr/bin/sqlite3 -csv big.db 'SELECT * FROM big' > big.csv || exit 1\n"
             "  t1=$(date +%%s%%N); echo $((t1 - t0)) >> csv.times\n"
             "done\n",
             rows);
    std::string utf8 = Utf8(script);
    printf("preparing %ld rows with sqlite3...\n", rows);
    std::string times = RunNativeScript(g_winDir, utf8 + "\nmv csv.times result.tmp", 600000);
    if (times.empty()) {
        fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    double csvBest = 1e9;
    for (size_t at = 0; at < times.size();) {
        size_t end = times.find('\n', at);
        if (end == std::string::npos) end = times.size();
        double t = atof(times.substr(at, end - at).c_str()) / 1e9;
        if (t > 0) csvBest = std::min(csvBest, t);
        at = end + 1;
    }

    // The server: a throw-away cluster beside the test run's, the same
    // table made by psql.
    char sys[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCSYSINI", sys, sizeof sys);
    std::string build = sys;
    build = build.substr(0, build.rfind('/'));
    printf("starting PostgreSQL and preparing %ld rows with psql...\n", rows);
    snprintf(script, sizeof script,
             "'%s/tools/pg-cluster' start '%s' pg-bench > cluster.log 2>&1 || exit 1\n"
             "state=$(cat '%s/odbc/pg-bench/state'); port=$(cat '%s/odbc/pg-bench/port' 2>/dev/null)\n"
             "if [ \"$state\" = running ]; then\n"
             "  PGCLIENTENCODING=UTF8 psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p $port -U suite -d suite -c "
             "\"CREATE TABLE big(id integer, code varchar(12), name varchar(40), qty integer, price numeric(10,2), "
             "made date, note varchar(30), flag smallint); "
             "INSERT INTO big SELECT i, 'C' || lpad(i::text, 8, '0'), '商品名' || i || ' テスト', i %% 1000, "
             "(i %% 10000) / 100.0, date '2020-01-01' + (i %% 1000), 'note ' || i, i %% 2 "
             "FROM generate_series(1, %ld) i;\" -c 'VACUUM ANALYZE big' > psql.log 2>&1 || exit 1\n"
             "fi\n"
             "echo \"$state\" > result.tmp; echo \"$port\" >> result.tmp\n",
             SUITE_SOURCE_DIR, build.c_str(), build.c_str(), build.c_str(), rows);
    std::string cluster = RunNativeScript(g_winDir, Utf8(script), 600000);
    int port = 0;
    std::string pgState = cluster.substr(0, cluster.find('\n'));
    if (pgState == "running") port = atoi(cluster.substr(cluster.find('\n') + 1).c_str());
    else if (cluster.empty()) pgState = "the cluster or psql failed (see cluster.log and psql.log in " + g_winDir + ")";

    std::string sources = "[SuiteBench]\nDriver=SQLite3\nDatabase=" + g_unixDir + "/big.db\n";
    if (port)
        sources += "[SuiteBenchPg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + std::to_string(port) +
                   "\nDatabase=suite\nUsername=suite\nPassword=\n";
    WriteAll("Z:" + ini, sources);

    printf("%s\n", ExecutionNote());
    printf("rows: %ld, columns: 8\n", rows);
    Figures lite, pg;
    bool ok = Measure("SuiteBench", rows, runs, &lite);
    if (ok) PrintFigures("SQLite", rows, runs, lite);
    if (ok)
        printf("sqlite3 -csv export (a Linux program), best of %d: %.3f s = %.0f rows/s; import / sqlite3: %.1fx\n",
               runs, csvBest, rows / csvBest, lite.import / csvBest);
    if (port) {
        bool pgOk = Measure("SuiteBenchPg", rows, runs, &pg);
        if (pgOk) PrintFigures("PostgreSQL", rows, runs, pg);
        ok = ok && pgOk;
    } else {
        printf("PostgreSQL: not measured: %s\n", pgState.c_str());
        ok = false;
    }
    RunNativeScript(g_winDir,
                    std::string("'") + SUITE_SOURCE_DIR + "/tools/pg-cluster' stop '" + build +
                        "' pg-bench; echo done > result.tmp",
                    60000);
    return ok ? 0 : 1;
}
