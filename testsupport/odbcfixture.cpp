/*
 * Gives tests SQL data sources on the Unix side of a Wine run. Scripts in code page 932 are turned
 * into UTF-8 and run through sqlite3, psql or the mariadb client by a shell script that
 * RunUnixTool writes into the data folder beside ODBCINI. The clients' TAB-separated output comes
 * back as rows in code page 932. The data folder and each server's port are each worked out once,
 * on first use, by function-local statics. DataSourceList names those same paths and ports, so its
 * sections and the scripts reach one database. Record files are read whole into header, field and
 * record parts and written back in that order.
 */
#include "odbcfixture.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>

namespace {

// The folder of the test data in two spellings for one place: the Unix path that scripts cd into
// and that SQLite data sources name, and the path through drive Z: that this process reads and
// writes. Both stay empty when ODBCINI gives no absolute Unix path.
struct DataFolder {
    std::string unixDir; // no trailing slash
    std::string winDir;  // trailing backslash
};

// An unset variable leaves the buffer's initial empty string, which callers take as no data
// folder.
std::string OdbcIni()
{
    char ini[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCINI", ini, sizeof ini);
    return ini;
}

const DataFolder &Folder()
{
    // Built on the first call only and kept for the run. Example: ODBCINI=/tmp/x/odbc.ini gives
    // unixDir /tmp/x/odbcdata and winDir Z:\tmp\x\odbcdata\; a relative path leaves both empty.
    static DataFolder folder = [] {
        DataFolder f;
        std::string u = OdbcIni();
        size_t slash = u.rfind('/');
        if (u.empty() || u[0] != '/' || slash == std::string::npos) return f;
        f.unixDir = u.substr(0, slash) + "/odbcdata";
        f.winDir = "Z:" + f.unixDir + "/";
        for (char &c : f.winDir)
            if (c == '/') c = '\\';
        // Made here so that every later write finds the folder; the result is not checked, so an
        // existing folder from an earlier run is reused.
        CreateDirectoryA(f.winDir.c_str(), nullptr);
        return f;
    }();
    return folder;
}

// Counts the calls of RunUnixTool in this process; together with the process id it gives each call
// file names of their own.
int s_runCounter;

// A throw-away database server of the test run (tools/pg-cluster and
// tools/mariadb-instance, started by ctest with the folder named by its
// kind beside the driver list in ODBCSYSINI): its port, or 0 with the
// reason why there is none.
struct ServerSt {
    int port = 0;
    std::string why;
};

// Reads the state and port files that the server's tool leaves in its folder under ODBCSYSINI,
// seen through Z:. Only a state of exactly running, once trailing line ends are cut, together with
// a port above 0 gives a port. Otherwise why names the tool to start, or joins the kind and the
// state read, e.g. "PostgreSQL running" when the port file is missing.
ServerSt FindServer(const char *folder, const char *kind, const char *tool)
{
    ServerSt c;
    char sys[MAX_PATH] = "";
    GetEnvironmentVariableA("ODBCSYSINI", sys, sizeof sys);
    std::string dir = std::string("Z:") + sys + "\\" + folder + "\\";
    for (char &ch : dir)
        if (ch == '/') ch = '\\';
    std::string state, port;
    if (!sys[0] || !ReadBytes(dir + "state", &state)) {
        c.why = std::string("the ") + kind + " server of the test run is not running (ctest starts it with " + tool + ")";
        return c;
    }
    while (!state.empty() && (state.back() == '\n' || state.back() == '\r')) state.pop_back();
    if (state != "running" || !ReadBytes(dir + "port", &port) || atoi(port.c_str()) <= 0) {
        c.why = std::string(kind) + " " + state;
        return c;
    }
    c.port = atoi(port.c_str());
    return c;
}

const ServerSt &Cluster()
{
    // Looked up once per process, so a later change of the server's state files is not seen by
    // this program.
    static ServerSt cluster = FindServer("pg", "PostgreSQL", "tools/pg-cluster");
    return cluster;
}

const ServerSt &MariaServer()
{
    static ServerSt server = FindServer("mariadb", "MariaDB", "tools/mariadb-instance");
    return server;
}

// Puts sqlite3 settings ahead of the script: .bail makes the first error end the run with a
// non-zero code, and list mode with TAB and newline separators gives the shape SplitRows expects.
// The database name is quoted for the shell and is taken relative to the data folder that the
// script changes into.
bool RunSqlite3(const std::string &db, const std::string &scriptUtf8, std::string *out, std::string *err)
{
    return RunUnixTool("/usr/bin/sqlite3 -batch '" + db + "'",
                       ".bail on\n.mode list\n.separator \"\\t\" \"\\n\"\n" + scriptUtf8 + "\n", out, err);
}

} // namespace

// Goes through UTF-16, and the first call of each pair only measures. Lengths are passed
// explicitly, so no terminating NUL is added and embedded NULs convert like other characters.
// Empty input returns at once, because a zero length makes these calls fail.
std::string ConvertText(const std::string &text, UINT from, UINT to)
{
    if (text.empty()) return text;
    int n = MultiByteToWideChar(from, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(from, 0, text.data(), (int)text.size(), &w[0], n);
    int m = WideCharToMultiByte(to, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
    std::string out((size_t)m, '\0');
    WideCharToMultiByte(to, 0, w.data(), n, &out[0], m, nullptr, nullptr);
    return out;
}

std::string DataPath(const std::string &name)
{
    // Joined without a separator because winDir already ends in a backslash.
    return Folder().winDir + name;
}

std::string UnixDataPath(const std::string &name)
{
    // Unlike DataPath, this gives "" instead of the bare name when there is no folder;
    // FreshSqliteSource calls it with an empty name just to test for that.
    if (Folder().unixDir.empty()) return "";
    return Folder().unixDir + "/" + name;
}

// sqlite3 and psql run on the Unix side: Wine starts Unix programs but
// cannot wait for them, so the script marks its end by renaming a file into
// place. The command reads input on its standard input.
bool RunUnixTool(const std::string &command, const std::string &inputUtf8, std::string *out, std::string *err)
{
    const DataFolder &f = Folder();
    if (f.unixDir.empty()) {
        *err = "ODBCINI is not set: run the test through tools/wine-run";
        return false;
    }
    // The process id and the call number keep the files of parallel test programs and of
    // successive calls apart, e.g. run4242-3.sql, .sh, .out, .err, .rc and .done.
    int n = ++s_runCounter;
    char tag[48];
    snprintf(tag, sizeof tag, "run%lu-%d", (unsigned long)GetCurrentProcessId(), n);
    std::string base = tag;
    std::string sql = base + ".sql", sh = base + ".sh", done = base + ".done";
    WriteBytes(f.winDir + sql, inputUtf8);
    // The exit code goes to .rc and only then is renamed to .done, so a .done that exists already
    // holds the whole code when the polling below reads it.
    std::string script = "#!/bin/sh\ncd '" + f.unixDir + "' || exit 1\n" + command + " < " + sql + " > " + base +
                         ".out 2> " + base + ".err\n" + "echo $? > " + base + ".rc\n" + "mv " + base + ".rc " +
                         done + "\n";
    WriteBytes(f.winDir + sh, script);
    std::string commandLine = "Z:\\bin\\sh " + f.unixDir + "/" + sh;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        *err = command + " could not be started";
        return false;
    }
    // Closed at once, because the wait below is on the .done file and not on the process.
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    std::string rc;
    // Polls every 20 ms for up to 60 s; a failed ReadBytes means the file is not there yet. After
    // a time-out rc stays empty, and whatever output exists is still returned.
    for (int waited = 0; waited < 60000 && !ReadBytes(f.winDir + done, &rc); waited += 20) Sleep(20);
    ReadBytes(f.winDir + base + ".out", out);
    ReadBytes(f.winDir + base + ".err", err);
    // .rc is not in this list because on a finished run it has become .done.
    for (const std::string &name : {sql, sh, done, base + ".out", base + ".err"})
        DeleteFileA((f.winDir + name).c_str());
    if (rc.empty()) {
        *err = command + " did not finish";
        return false;
    }
    // atoi reads past the trailing newline, and only an exit status of 0 counts.
    return atoi(rc.c_str()) == 0;
}

// Converts first and splits afterwards, since TAB and newline are the same bytes in UTF-8 and code
// page 932. A final newline adds no row, and empty input gives none. Example: "a\tb\n\nc" gives
// [[a,b],[""],[c]].
SqlRows SplitRows(const std::string &utf8)
{
    SqlRows rows;
    std::string text = ConvertText(utf8, CP_UTF8, 932);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> row;
        size_t at = start;
        for (;;) {
            size_t tab = text.find('\t', at);
            // A TAB found past this line's end belongs to a later line, so the last value runs to
            // the end of this line.
            if (tab == std::string::npos || tab > end) {
                row.push_back(text.substr(at, end - at));
                break;
            }
            row.push_back(text.substr(at, tab - at));
            at = tab + 1;
        }
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

namespace {

// What a command-line client printed: its errors back in code page 932
// and, when it succeeded, its rows.
bool ClientResult(bool ok, const std::string &out, const std::string &err, SqlRows *rows, std::string *error)
{
    // The error text is converted even on success, so callers also see the client's warnings; rows
    // are taken only when the client exited with 0.
    if (error) *error = ConvertText(err, CP_UTF8, 932);
    if (!ok) return false;
    if (rows) *rows = SplitRows(out);
    return true;
}

// A script (in code page 932) through a database server's client, which
// the command starts; none without the server.
bool ServerScript(const ServerSt &server, const std::string &command, const std::string &script, SqlRows *rows,
                  std::string *error)
{
    // A server found missing gives its reason without running anything.
    if (!server.port) {
        if (error) *error = server.why;
        return false;
    }
    std::string out, err;
    bool ok = RunUnixTool(command, ConvertText(script, 932, CP_UTF8), &out, &err);
    return ClientResult(ok, out, err, rows, error);
}

} // namespace

std::string PostgresUnavailable()
{
    return Cluster().why;
}

bool Postgres(const std::string &script, SqlRows *rows, std::string *error)
{
    // -X skips the user's startup file, -q drops command messages, -A and -t print bare rows
    // without a header, and -F sets a TAB, made by printf in the script's shell. ON_ERROR_STOP
    // makes the first error end psql with a non-zero code.
    return ServerScript(Cluster(),
                        "PGCLIENTENCODING=UTF8 psql -X -q -A -t -F \"$(printf '\\t')\" -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " +
                            std::to_string(Cluster().port) + " -U suite -d suite",
                        script, rows, error);
}

std::string MariaDbUnavailable()
{
    return MariaServer().why;
}

bool MariaDb(const std::string &script, SqlRows *rows, std::string *error)
{
    // --no-defaults keeps option files out, --batch with --skip-column-names gives TAB-separated
    // rows without a header, and --raw turns off escaping of special characters in values.
    return ServerScript(MariaServer(),
                        "mariadb --no-defaults --batch --skip-column-names --raw --default-character-set=utf8mb4 "
                        "-h 127.0.0.1 -P " + std::to_string(MariaServer().port) + " -u suite suite",
                        script, rows, error);
}

bool Sqlite(const std::string &db, const std::string &script, SqlRows *rows, std::string *error)
{
    std::string out, err;
    bool ok = RunSqlite3(db, ConvertText(script, 932, CP_UTF8), &out, &err);
    return ClientResult(ok, out, err, rows, error);
}

SqlRows SqliteRows(const std::string &db, const std::string &script)
{
    SqlRows rows;
    std::string error;
    // EXPECT_TRUE records the failure with the script and message but lets the test go on; on
    // failure the rows stay empty.
    EXPECT_TRUE(Sqlite(db, script, &rows, &error)) << script << "\n" << error;
    return rows;
}

DataSourceList &DataSourceList::Sqlite(const std::string &name, const std::string &db, const std::string &extra)
{
    // Database is the Unix path, because the driver opens the file on the Unix side.
    text += "[" + name + "]\nDescription=suite test data\nDriver=SQLite3\nDatabase=" + UnixDataPath(db) + "\n" + extra;
    return *this;
}

DataSourceList &DataSourceList::Postgres(const std::string &name, const std::string &extra)
{
    // Without a running cluster the whole section is left out, so the list names no source that
    // cannot be reached.
    if (Cluster().port)
        text += "[" + name + "]\nDescription=suite test data on PostgreSQL\nDriver=PostgreSQL Unicode\n"
                "Servername=127.0.0.1\nPort=" + std::to_string(Cluster().port) +
                "\nDatabase=suite\nUsername=suite\nPassword=\n" + extra;
    return *this;
}

DataSourceList &DataSourceList::MariaDb(const std::string &name, const std::string &extra)
{
    if (MariaServer().port)
        text += "[" + name + "]\nDescription=suite test data on MariaDB\nDriver=MariaDB Unicode\n"
                "SERVER=127.0.0.1\nPORT=" + std::to_string(MariaServer().port) +
                "\nDATABASE=suite\nUSER=suite\nPASSWORD=\nCHARSET=utf8mb4\n" + extra;
    return *this;
}

bool DataSourceList::Write() const
{
    // Written through drive Z: to the very file ODBCINI names. The write is refused when there is
    // no data folder, which covers ODBCINI being unset or relative.
    std::string winIni = "Z:" + OdbcIni();
    for (char &c : winIni)
        if (c == '/') c = '\\';
    return !Folder().unixDir.empty() && WriteBytes(winIni, text);
}

// Order matters: the list is written first, then any old database file is deleted (a missing file
// is ignored) so that the script builds on an empty database.
bool FreshSqliteSource(const std::string &source, const std::string &db, const std::string &script, std::string *why)
{
    if (UnixDataPath("").empty()) {
        *why = "ODBCINI is not set: run the test through tools/wine-run";
        return false;
    }
    if (!DataSourceList().Sqlite(source, db).Write()) {
        *why = "the data-source list could not be written";
        return false;
    }
    DeleteFileA(DataPath(db).c_str());
    return Sqlite(db, script, nullptr, why);
}

// Trusts the header only after checking that the byte count and lFileSize both equal the header,
// plus wFieldCount field entries, plus lRecordCount records of lRecordSize. Example: 2 fields and
// 3 records of 10 bytes need DBS_HEADER_SIZE + 2*DBS_FIELD_SIZE + 30 bytes.
bool ReadDbs(const std::string &path, DbsImage *image, std::string *why)
{
    std::string bytes;
    if (!ReadBytes(path, &bytes)) {
        *why = "cannot read " + path;
        return false;
    }
    if (bytes.size() < DBS_HEADER_SIZE) {
        *why = "shorter than a header";
        return false;
    }
    // Copied as raw bytes, so DbsHeaderSt has to match the file layout byte for byte.
    memcpy(&image->header, bytes.data(), DBS_HEADER_SIZE);
    const DbsHeaderSt &h = image->header;
    size_t want = DBS_HEADER_SIZE + (size_t)h.wFieldCount * DBS_FIELD_SIZE +
                  (size_t)h.lRecordCount * (size_t)h.lRecordSize;
    if (bytes.size() != want || (size_t)h.lFileSize != want) {
        *why = "size " + std::to_string(bytes.size()) + ", header says " + std::to_string(h.lFileSize) +
               ", layout says " + std::to_string(want);
        return false;
    }
    image->fields.resize(h.wFieldCount);
    // Skipped when there are no fields, because data() of an empty vector may be null.
    if (h.wFieldCount) memcpy(image->fields.data(), bytes.data() + DBS_HEADER_SIZE, (size_t)h.wFieldCount * DBS_FIELD_SIZE);
    image->records.clear();
    size_t at = DBS_HEADER_SIZE + (size_t)h.wFieldCount * DBS_FIELD_SIZE;
    // The size check above ensures that every record is cut whole, straight after the field table.
    for (int32_t r = 0; r < h.lRecordCount; ++r, at += (size_t)h.lRecordSize)
        image->records.push_back(bytes.substr(at, (size_t)h.lRecordSize));
    return true;
}

bool WriteDbs(const std::string &path, const DbsImage &image)
{
    // Written in the order ReadDbs reads. The header goes out as it stands, so keeping lFileSize
    // and the counts in step with fields and records is the caller's job.
    std::string bytes((const char *)&image.header, DBS_HEADER_SIZE);
    if (!image.fields.empty())
        bytes.append((const char *)image.fields.data(), image.fields.size() * DBS_FIELD_SIZE);
    for (const std::string &r : image.records) bytes += r;
    return WriteBytes(path, bytes);
}

// Counts a code page 932 lead byte and its trail as one character and stops before any character
// that would cross width, so none is split. Example: width 3 keeps a single byte plus a
// double-byte character (3 bytes), but two double-byte characters keep 2 bytes and get one pad
// byte.
std::string FixedWidth(const std::string &value, size_t width, char pad)
{
    size_t n = 0;
    while (n < value.size()) {
        size_t step = IsDBCSLeadByteEx(932, (BYTE)value[n]) ? 2 : 1;
        if (n + step > width) break;
        n += step;
    }
    std::string out = value.substr(0, n);
    out.resize(width, pad);
    return out;
}

std::string Unpadded(const std::string &cell)
{
    // Cuts at the first NUL; strnlen bounded by the size gives the whole cell when it has none.
    return cell.substr(0, strnlen(cell.c_str(), cell.size()));
}
