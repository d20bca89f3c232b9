// Refreshes a linked record file of 100,000 rows from an SQLite database
// with the engine's RefreshOdbcDbsFnV (join statement over two tables, the
// rebuild by ODBCMain command '4', the post-fill of the quantity and status
// columns and the move over the file), and times in the same run ODBCMain
// command '4' alone on the same statement into another file. The two
// results must hold the same sourced columns, or the run fails.
//
//   tools/wine-run build/bin/bench_refresh.exe [rows]
//
// The data source list is the one tools/wine-run names (ODBCINI); sqlite3
// makes the database on the Linux side.
#include "../benchutil.h"
#include "dbsfile.h"
#include "extdata.h"
#include "tqzoodbc.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_unixDir, g_winDir;

void PutName(char *dst, size_t room, const char *text)
{
    memset(dst, 0, room);
    strncpy(dst, text, room - 1);
}

// The linked file, empty: columns id, code, name from goods, maker name
// from makers, a quantity without a source, a status from goods.
std::string LinkedFile(const char *dsn)
{
    struct { const char *name, *table, *column; int length; unsigned kind; } cols[] = {
        {"ID", "", "id", 10, DBS_FK_DATA},         {"CODE", "", "code", 12, DBS_FK_DATA},
        {"NAME", "", "name", 40, DBS_FK_DATA},     {"MAKER", "makers", "mname", 20, DBS_FK_DATA},
        {"QTY", "", "", 4, DBS_FK_QUANTITY},       {"STATUS", "", "status", 3, DBS_FK_STATUS},
    };
    const size_t n = sizeof cols / sizeof cols[0];
    DbsHeaderSt h;
    memset(&h, 0, sizeof h);
    std::vector<DbsFieldSt> f(n);
    int32_t at = 0;
    for (size_t i = 0; i < n; i++) {
        memset(&f[i], 0, sizeof f[i]);
        f[i].wKind = (uint16_t)cols[i].kind;
        f[i].lLength = cols[i].length;
        f[i].lOffset = at;
        at += cols[i].length;
        PutName(f[i].szName, sizeof f[i].szName, cols[i].name);
        PutName(f[i].szSourceTable, sizeof f[i].szSourceTable, cols[i].table);
        PutName(f[i].szSourceColumn, sizeof f[i].szSourceColumn, cols[i].column);
    }
    h.cSign = 'D';
    h.cVersion = '3';
    h.lRecordSize = at;
    h.wFieldCount = (uint16_t)n;
    h.lFileSize = (int32_t)(DBS_HEADER_SIZE + n * DBS_FIELD_SIZE);
    h.dwLinkFlags = DBS_LF_REFRESH;
    PutName(h.szDataSource, sizeof h.szDataSource, dsn);
    PutName(h.u.join.szTableHead, sizeof h.u.join.szTableHead, "goods");
    PutName(h.u.join.szJoinCond[0], sizeof h.u.join.szJoinCond[0], "goods.maker = makers.maker");
    std::string b((const char *)&h, sizeof h);
    b.append((const char *)f.data(), n * sizeof(DbsFieldSt));
    return b;
}

// The sourced columns of every record of a refreshed file.
bool SourcedCells(const std::string &bytes, std::string *out, long *rows)
{
    DbsHeaderSt h;
    if (bytes.size() < sizeof h) return false;
    memcpy(&h, bytes.data(), sizeof h);
    if ((size_t)h.lFileSize != bytes.size()) return false;
    std::vector<DbsFieldSt> f(h.wFieldCount);
    memcpy(f.data(), bytes.data() + DBS_HEADER_SIZE, f.size() * DBS_FIELD_SIZE);
    size_t base = DBS_HEADER_SIZE + f.size() * DBS_FIELD_SIZE;
    out->clear();
    for (long r = 0; r < h.lRecordCount; r++)
        for (auto &d : f)
            if (d.szSourceColumn[0] && d.wKind != DBS_FK_STATUS)
                out->append(bytes, base + (size_t)r * h.lRecordSize + d.lOffset, (size_t)d.lLength);
    *rows = h.lRecordCount;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    long rows = argc > 1 ? atol(argv[1]) : 100000;
    const int runs = 3;
    std::string ini;
    if (!OdbcBenchFolder("refreshbench", &g_unixDir, &g_winDir, &ini))
        return 2;

    char script[2048];
    snprintf(script, sizeof script,
             "rm -f refresh.db\n"
             "/usr/bin/sqlite3 refresh.db \"CREATE TABLE makers(maker integer, mname varchar(20)); "
             "CREATE TABLE goods(id integer, code varchar(12), name varchar(40), maker integer, status integer); "
             "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<99) "
             "INSERT INTO makers SELECT i, printf('maker %%d', i) FROM c; "
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<%ld) "
             "INSERT INTO goods SELECT i, printf('C%%08d', i), printf('goods name %%d', i), i %% 100, i %% 30 FROM c;\" "
             "|| exit 1\n"
             "echo ok > result.tmp\n",
             rows);
    printf("preparing %ld rows with sqlite3...\n", rows);
    if (RunNativeScript(g_winDir, script, 600000).empty()) {
        fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    WriteAll("Z:" + ini, "[RefreshBench]\nDriver=SQLite3\nDatabase=" + g_unixDir + "/refresh.db\n");

    const std::string linked = g_winDir + "\\linked.dbs", alone = g_winDir + "\\alone.dbs";
    const std::string empty = LinkedFile("RefreshBench");
    DbsHeaderSt h;
    std::vector<DbsFieldSt> f(6);
    memcpy(&h, empty.data(), sizeof h);
    memcpy(f.data(), empty.data() + DBS_HEADER_SIZE, f.size() * DBS_FIELD_SIZE);
    std::vector<char> sql(EXTDATA_SQL_SIZE);
    // SQLite quotes identifiers with double quotes.
    if (BuildJoinSqlFnSW(h, f.data(), '"', sql.data(), sql.size()) != 0) {
        fprintf(stderr, "no statement\n");
        return 1;
    }
    printf("%s\nrows: %ld; statement: %s\n", ExecutionNote(), rows, sql.data());
    const std::string command = "4 \"" + alone + "\" \"" + linked + "\"";

    double engine = 1e9, library = 1e9;
    for (int r = 0; r < runs; r++) {
        // The library alone: the same statement over the same empty file.
        WriteAll(linked, empty);
        QvDisconnectOdbc();
        double t0 = Now();
        int rc = ODBCMain(command.c_str(), sql.data());
        library = std::min(library, Now() - t0);
        if (rc != 0) {
            char error[ODBC_ERROR_TEXT_SIZE];
            fprintf(stderr, "command 4 failed: %s\n", QvGetOdbcError(error));
            return 1;
        }
        // The engine's refresh, post-fill and move included.
        QvDisconnectOdbc();
        t0 = Now();
        RefreshOdbcDbsFnV(linked.c_str(), 1);
        engine = std::min(engine, Now() - t0);
    }
    QvDisconnectOdbc();
    std::string a, b, ca, cb;
    long na = 0, nb = 0;
    ReadAll(linked, &a);
    ReadAll(alone, &b);
    if (!SourcedCells(a, &ca, &na) || !SourcedCells(b, &cb, &nb) || na != rows || nb != rows || ca != cb) {
        fprintf(stderr, "the refreshed file (%ld records) and the library's (%ld) differ\n", na, nb);
        return 1;
    }
    DeleteFileA(linked.c_str());
    DeleteFileA(alone.c_str());
    printf("best of %d: RefreshOdbcDbsFnV %.3f s = %.0f rows/s; ODBCMain '4' alone %.3f s = %.0f rows/s; "
           "refresh / command 4 alone %.2fx (target 1.3x): %s\n",
           runs, engine, rows / engine, library, rows / library, engine / library,
           engine / library <= 1.3 ? "met" : "NOT met");
    return 0;
}
