// Test data for the ODBC library: SQLite databases made with the sqlite3
// command line, reached through the SQLite ODBC driver that unixODBC loads
// for Wine, tables of a throw-away PostgreSQL cluster made with psql,
// reached through the PostgreSQL ODBC driver, and data sources registered
// in the program's own data-source list (named by ODBCINI, see
// cmake/wine-run).
#pragma once
#include "boxwatch.h"
#include "dbsfile.h"
#include "testutil.h"
#include "tqzoodbc.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Data sources of the tests (all on databases of the data folder).
#define DSN_ITEMS "SuiteItems"   // items.db: the main fixture
#define DSN_STEP  "SuiteStep"    // items.db, rows read step by step
#define DSN_SMALL "SuiteSmall"   // small.db: tables A and BB only
#define DSN_EXTRA "SuiteExtra"   // SuiteExtra1..4 on small.db
// The same tables on both kinds of database (test_servers.cpp).
#define DSN_BOTH_SQLITE "SuiteLite" // both.db
#define DSN_BOTH_PG     "SuitePg"   // database suite of the run's PostgreSQL cluster

typedef std::vector<std::vector<std::string>> Rows;

// Folder of the test data as Windows sees it (with a trailing backslash),
// and a file in it as SQLite (on the Unix side) sees it.
std::string DataPath(const std::string &name);
std::string UnixDataPath(const std::string &name);

// Runs the Shift-JIS script with sqlite3 on a database of the data folder;
// its output rows (values split at TAB) come back as Shift-JIS. Returns
// false with sqlite3's message in *error.
bool Sqlite(const std::string &db, const std::string &script, Rows *rows = nullptr, std::string *error = nullptr);
// The same, failing the test when sqlite3 fails.
Rows SqliteRows(const std::string &db, const std::string &script);

// Runs the Shift-JIS script with psql on the PostgreSQL database of the
// test run, rows as Sqlite gives them (NULL as an empty value); false with
// psql's message, or the reason why there is no such database, in *error.
bool Postgres(const std::string &script, Rows *rows = nullptr, std::string *error = nullptr);
// Why the test run has no PostgreSQL database ("" when it has one).
std::string PostgresUnavailable();

// Makes items.db and small.db afresh.
void MakeFixtureDatabases();

// The library's last-error text (fetched, and so cleared).
std::string OdbcError();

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

// Every test starts and ends without connections or a pending error text.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// "n "a" "b" ..." for ODBCMain.
std::string Command(char command, const std::vector<std::string> &params);
