// Test data for the ODBC library: SQLite databases made with the sqlite3
// command line (odbcfixture.h), tables of a throw-away PostgreSQL cluster
// made with psql, reached through the PostgreSQL ODBC driver, and the data
// sources of the program's own data-source list.
#pragma once
#include "boxwatch.h"
#include "dbsfile.h"
#include "odbcfixture.h"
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
// Database suite of the run's MariaDB server (test_mariadb.cpp).
#define DSN_MARIADB     "SuiteMaria"
// The database suite of the run's PostgreSQL cluster in sessions that read
// a backslash in a literal as an escape (standard_conforming_strings off).
#define DSN_PG_ESCAPES  "SuitePgEscapes"

typedef SqlRows Rows;

// Makes items.db and small.db afresh.
void MakeFixtureDatabases();

// The library's last-error text (fetched, and so cleared).
std::string OdbcError();

// Every test starts and ends without connections or a pending error text.
class OdbcTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Temporary files that a command left behind in the data folder.
int LeftoverTempFiles();

// "n "a" "b" ..." for ODBCMain.
std::string Command(char command, const std::vector<std::string> &params);
