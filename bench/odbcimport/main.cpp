// Imports a table of 100,000 rows and 8 columns (text with Shift-JIS
// characters, integers, decimals, dates) from an SQLite database into a
// record file with ODBCMain command '3', and times in the same run a bare
// loop over the same driver that does the same work without the library:
// execute the select, fetch every row into bound UTF-16 buffers, convert
// each value to Shift-JIS into its field and write the same record file
// (the two files are compared byte for byte). For scale it also times the
// sqlite3 command line exporting the same table as CSV.
//
//   cmake/wine-run build/bin/bench_odbcimport.exe [rows]
//
// The data source list is the one cmake/wine-run names (ODBCINI). sqlite3
// runs on the Linux side; this program, the driver manager and the driver
// run wherever Wine runs 32-bit code.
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

bool WriteText(const std::string &path, const std::string &text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    BOOL ok = WriteFile(h, text.data(), (DWORD)text.size(), &n, nullptr) && n == text.size();
    CloseHandle(h);
    return ok;
}

bool ReadText(const std::string &path, std::string *text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[4096];
    DWORD n = 0;
    text->clear();
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) text->append(buf, n);
    CloseHandle(h);
    return true;
}

// Runs a shell script on the Unix side. Wine starts Unix programs but
// cannot wait for them: the script marks its end by renaming a file.
bool RunUnixScript(const std::string &body, DWORD timeoutMs)
{
    const std::string done = g_winDir + "script.done";
    DeleteFileA(done.c_str());
    WriteText(g_winDir + "script.sh", "#!/bin/sh\ncd '" + g_unixDir + "' || exit 1\n" + body +
                                          "\necho $? > script.rc\nmv script.rc script.done\n");
    std::string cmd = "Z:\\bin\\sh " + g_unixDir + "/script.sh";
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    std::string rc;
    for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
        if (ReadText(done, &rc)) return atoi(rc.c_str()) == 0;
        Sleep(50);
    }
    return false;
}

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
    if (!ReadText(layoutPath, &layout) || layout.size() < sizeof(DbsHeaderSt)) return -1;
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

int main(int argc, char **argv)
{
    long rows = argc > 1 ? atol(argv[1]) : 100000;
    const int runs = 3;
    char ini[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCINI", ini, sizeof ini);
    std::string u = ini;
    if (u.empty() || u[0] != '/' || u.rfind('/') == std::string::npos) {
        fprintf(stderr, "ODBCINI is not set: run this program through cmake/wine-run\n");
        return 2;
    }
    g_unixDir = u.substr(0, u.rfind('/')) + "/odbcbench";
    g_winDir = "Z:" + g_unixDir + "/";
    std::replace(g_winDir.begin(), g_winDir.end(), '/', '\\');
    CreateDirectoryA(g_winDir.c_str(), nullptr);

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
    // Text literals of this program are Shift-JIS; sqlite3 takes UTF-8.
    std::string sjis = script;
    int wn = MultiByteToWideChar(932, 0, sjis.c_str(), -1, nullptr, 0);
    std::wstring w((size_t)wn, L'\0');
    MultiByteToWideChar(932, 0, sjis.c_str(), -1, &w[0], wn);
    int un = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8((size_t)un, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &utf8[0], un, nullptr, nullptr);
    utf8.resize(strlen(utf8.c_str()));
    printf("preparing %ld rows with sqlite3...\n", rows);
    if (!RunUnixScript(utf8, 600000)) {
        fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    std::string times;
    ReadText(g_winDir + "csv.times", &times);
    double csvBest = 1e9;
    for (size_t at = 0; at < times.size();) {
        size_t end = times.find('\n', at);
        if (end == std::string::npos) end = times.size();
        double t = atof(times.substr(at, end - at).c_str()) / 1e9;
        if (t > 0) csvBest = std::min(csvBest, t);
        at = end + 1;
    }

    WriteText(std::string("Z:") + ini, "[SuiteBench]\nDriver=SQLite3\nDatabase=" + g_unixDir + "/big.db\n");
    for (char &c : u)
        if (c == '/') c = '\\';

    const std::string out = g_winDir + "big.dbs";
    const std::string command = "3 \"" + out + "\" \"SuiteBench\" \"\" \"\" \"big\" \"*\"";
    double importBest = 1e9;
    for (int r = 0; r < runs; ++r) {
        QvDisconnectOdbc(); // each run connects afresh
        double t0 = Now();
        int rc = ODBCMain(command.c_str(), nullptr);
        double t = Now() - t0;
        if (rc != 0) {
            char error[ODBC_ERROR_TEXT_SIZE];
            fprintf(stderr, "import failed: %s\n", QvGetOdbcError(error));
            return 1;
        }
        importBest = std::min(importBest, t);
    }
    std::string dbs;
    ReadText(out, &dbs);
    DbsHeaderSt h = {};
    if (dbs.size() >= sizeof h) memcpy(&h, dbs.data(), sizeof h);
    if (h.lRecordCount != rows || (size_t)h.lFileSize != dbs.size()) {
        fprintf(stderr, "record file holds %d records in %u bytes, expected %ld records\n", h.lRecordCount,
                (unsigned)dbs.size(), rows);
        return 1;
    }

    const std::string bareOut = g_winDir + "bare.dbs";
    double bareBest = 1e9;
    long fetched = 0;
    for (int r = 0; r < runs; ++r) {
        double t = BareLoop("SuiteBench", "big", out, bareOut, &fetched);
        if (t < 0) {
            fprintf(stderr, "the bare loop failed\n");
            return 1;
        }
        bareBest = std::min(bareBest, t);
    }
    std::string bare;
    ReadText(bareOut, &bare);
    DeleteFileA(bareOut.c_str());

    printf("%s\n", ExecutionNote());
    printf("rows: %ld, columns: 8, record size: %d bytes, record file: %u bytes\n", rows, h.lRecordSize,
           (unsigned)dbs.size());
    printf("import (ODBCMain '3'), best of %d: %.3f s = %.0f rows/s\n", runs, importBest, rows / importBest);
    printf("bare loop over the same driver (execute, fetch, write the record file), best of %d: %.3f s = %.0f rows/s\n",
           runs, bareBest, fetched / bareBest);
    printf("record files of the two: %s\n", bare == dbs ? "identical" : "DIFFERENT");
    printf("import / bare loop: %.2fx (target 1.3x)\n", importBest / bareBest);
    printf("sqlite3 -csv export (a Linux program), best of %d: %.3f s = %.0f rows/s; import / sqlite3: %.1fx\n",
           runs, csvBest, rows / csvBest, importBest / csvBest);
    return 0;
}
