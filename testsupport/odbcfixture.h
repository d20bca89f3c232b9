// Test data on real data sources: SQLite databases made with the sqlite3
// command line on the Unix side, reached through the SQLite ODBC driver that
// unixODBC loads for Wine, tables of the run's PostgreSQL cluster made with
// psql and reached through the PostgreSQL ODBC driver, and tables of its
// MariaDB server made with the mariadb command line and reached through the
// MariaDB ODBC driver, registered in the
// test program's own data-source list (the file ODBCINI names, see
// tools/wine-run). Also record
// files read back whole, for comparing what a library wrote.
#pragma once
#include <windows.h>
#include "dbsfile.h"
#include <string>
#include <vector>

typedef std::vector<std::vector<std::string>> SqlRows;

// Folder of the test data as Windows sees it (with a trailing backslash),
// and a file in it as SQLite (on the Unix side) sees it; "" when ODBCINI is
// not set.
std::string DataPath(const std::string &name);
std::string UnixDataPath(const std::string &name);

// Text between the code pages (932 Shift-JIS, CP_UTF8).
std::string ConvertText(const std::string &text, UINT from, UINT to);

// Runs a Unix command line in the data folder with the UTF-8 input on its
// standard input; its standard output and error come back in *out and *err.
// true when it exits with 0.
bool RunUnixTool(const std::string &command, const std::string &inputUtf8, std::string *out, std::string *err);

// The rows of a tool's output: lines of values split at TAB, as Shift-JIS.
SqlRows SplitRows(const std::string &utf8);

// Runs the Shift-JIS script with sqlite3 on a database of the data folder;
// its output rows (values split at TAB) come back as Shift-JIS. Returns
// false with sqlite3's message in *error.
bool Sqlite(const std::string &db, const std::string &script, SqlRows *rows = nullptr, std::string *error = nullptr);
// The same, failing the test when sqlite3 fails.
SqlRows SqliteRows(const std::string &db, const std::string &script);

// Why the test run has no PostgreSQL database ("" when it has one): the
// throw-away cluster that ctest starts with tools/pg-cluster (fixture
// odbc_postgres), found through the folder ODBCSYSINI names.
std::string PostgresUnavailable();
// Runs the Shift-JIS script with psql on the database "suite" of that
// cluster, rows as Sqlite gives them (NULL as an empty value); false with
// psql's message, or the reason why there is no such database, in *error.
bool Postgres(const std::string &script, SqlRows *rows = nullptr, std::string *error = nullptr);

// Why the test run has no MariaDB database ("" when it has one): the
// throw-away server that ctest starts with tools/mariadb-instance (fixture
// odbc_mariadb), found through the folder ODBCSYSINI names.
std::string MariaDbUnavailable();
// Runs the Shift-JIS script with the mariadb command line on the database
// "suite" of that server (its default SQL mode: identifiers in back-quotes),
// rows as Sqlite gives them (NULL as the text NULL); false with the
// client's message, or the reason why there is no such database, in *error.
bool MariaDb(const std::string &script, SqlRows *rows = nullptr, std::string *error = nullptr);

// The program's data-source list: SQLite data sources on databases of the
// data folder, the database "suite" of the run's PostgreSQL cluster and of
// its MariaDB server (each left out when there is none), each with further
// "key=value\n" lines of its driver's settings, and whole sections given as
// text. Writing it replaces the list.
struct DataSourceList {
    std::string text;
    DataSourceList &Sqlite(const std::string &name, const std::string &db, const std::string &extra = "");
    DataSourceList &Postgres(const std::string &name, const std::string &extra = "");
    DataSourceList &MariaDb(const std::string &name, const std::string &extra = "");
    DataSourceList &Section(const std::string &section) { text += section; return *this; }
    bool Write() const;
};

// Makes the program's data-source list name one SQLite source on a new
// database of the data folder built by the script. False with the reason in
// *why (ODBCINI not set, the list not written, sqlite3's message).
bool FreshSqliteSource(const std::string &source, const std::string &db, const std::string &script, std::string *why);

// A record file read back whole.
struct DbsImage {
    DbsHeaderSt header;
    std::vector<DbsFieldSt> fields;
    std::vector<std::string> records;
};
bool ReadDbs(const std::string &path, DbsImage *image, std::string *why);
bool WriteDbs(const std::string &path, const DbsImage &image);

// A value as a record holds it: cut at width bytes on a character boundary
// and padded with NUL (or with pad).
std::string FixedWidth(const std::string &value, size_t width, char pad = '\0');
// A text with the NULs of its padding taken off.
std::string Unpadded(const std::string &cell);
