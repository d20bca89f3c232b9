// The ODBC library with its allocations made to fail one at a time
// (modulealloc.h): each export that takes memory answers -1 with the
// no-memory text when one of its allocations fails, and its whole result
// when none does, leaving no connection, no ODBC handle and no temporary
// file behind. Run in a child process of this program, which anything
// thrown past an export, or a failed allocation that the library cannot
// survive, would end.
#include "childtest.h"
#include "fixture.h"
#include "modulealloc.h"
#include <sql.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class OdbcLibrary : public OdbcTest {};

std::string Bytes(const std::string &path)
{
    std::string b;
    return ReadBytes(path, &b) ? b : "(no file)";
}

// What a call gave: its result, the library's error text after it, and
// its output (a file's bytes, a buffer, a connection's quote).
struct Outcome {
    int result;
    std::string error, output;
    bool operator==(const Outcome &o) const { return result == o.result && error == o.error && output == o.output; }
};

const char kNoMemory[] = "No enough memory!";

// The outcome of a call that answered r: the error text after it, fetched
// (and so cleared) before its output is looked at.
Outcome OutcomeOf(int r, const std::function<std::string()> &output)
{
    Outcome o{r, OdbcError(), ""};
    o.output = output();
    OdbcError();
    return o;
}

std::string QuoteOfSlot0() { return std::to_string(QvGetIdentifierQuote(0)); }

// A failed connect holds no handle: the environment can be freed.
void NoHandleLeft() { EXPECT_EQ(QvDisconnectOdbc(), 0) << "a connection handle left behind"; }

// One call of SweepOutcomes.
struct OutcomeRow {
    const char *what;
    std::function<void()> before;
    std::function<Outcome()> call;
    const char *failedOutput;  // what a failed call leaves, when it is known
    bool refused = false;      // the whole outcome is a refusal with the driver's text
};

// The calls swept with the library's allocations failing, each whole
// outcome made first with nothing failing: a call answers -1 with the
// no-memory text (leaving failedOutput, where given) or its whole outcome.
void SweepOutcomes(ModuleAllocFailure &fail, const std::vector<OutcomeRow> &rows)
{
    std::vector<ResultCall<Outcome>> calls;
    for (const OutcomeRow &row : rows)
        calls.push_back({row.what, row.before, [row](Outcome *o) {
                             *o = row.call();
                             if (o->result >= 0 || o->error != kNoMemory) {
                                 if (row.refused) {
                                     EXPECT_EQ(o->result, -1) << row.what;
                                 } else {
                                     EXPECT_GE(o->result, 0) << row.what << ": " << o->error;
                                 }
                                 return true;
                             }
                             EXPECT_EQ(o->result, -1) << row.what;
                             if (row.failedOutput) {
                                 EXPECT_EQ(o->output, row.failedOutput) << row.what;
                             }
                             return false;
                         }});
    SweepToWhole(fail, WHOLE_FIRST, calls);
}

// The environments the library holds of the driver manager, counted at its
// imports while the object lives.
class HeldEnvironments {
public:
    HeldEnvironments()
        : alloc_(GetModuleHandleA("TqZoODBC.dll"), "odbc32.dll", "SQLAllocEnv", (void *)&Alloc),
          free_(GetModuleHandleA("TqZoODBC.dll"), "odbc32.dll", "SQLFreeEnv", (void *)&Free)
    {
        s_alloc = alloc_.original<AllocFn>();
        s_free = free_.original<FreeFn>();
        s_held = 0;
    }
    bool ok() const { return alloc_.ok() && free_.ok(); }
    static int Count() { return s_held; }

private:
    typedef SQLRETURN(SQL_API *AllocFn)(SQLHENV *);
    typedef SQLRETURN(SQL_API *FreeFn)(SQLHENV);
    static SQLRETURN SQL_API Alloc(SQLHENV *env)
    {
        SQLRETURN rc = s_alloc(env);
        if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) s_held++;
        return rc;
    }
    static SQLRETURN SQL_API Free(SQLHENV env)
    {
        SQLRETURN rc = s_free(env);
        if (rc == SQL_SUCCESS) s_held--;
        return rc;
    }
    static AllocFn s_alloc;
    static FreeFn s_free;
    static int s_held;
    ImportPatch alloc_, free_;
};
HeldEnvironments::AllocFn HeldEnvironments::s_alloc;
HeldEnvironments::FreeFn HeldEnvironments::s_free;
int HeldEnvironments::s_held;

}  // namespace

// The exports that take memory, each with a call whose whole outcome is
// made first with nothing failing. The first call is a text export of
// values cut inside double-byte characters, whose whole text comes from
// sqlite3: the first that makes the library tell Shift-JIS lead bytes, done
// with its allocations failing.
TEST_F(OdbcLibrary, DISABLED_AllocationsThatFailInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    MakeFixtureDatabases();
    ASSERT_EQ(QvConnectOdbc(DSN_ITEMS, "", ""), 0) << OdbcError();
    ModuleAllocFailure fail("TqZoODBC.dll");
    ASSERT_TRUE(fail.ok()) << "TqZoODBC.dll imports no malloc that can be replaced";

    const char *textSql = "SELECT code, qty, name, price FROM items ORDER BY code";
    const std::string text = DataPath("alloc.txt");
    const size_t widths[] = {8, 11, 20, 15};
    std::string wantText = "code\tqty\tname\tprice\r\n";
    for (const auto &row : SqliteRows("items.db", std::string(textSql) + ";"))
        for (size_t i = 0; i < 4; ++i) wantText += FixedWidth(row[i], widths[i], ' ') + (i < 3 ? "\t" : "\r\n");
    SweepAllocations(fail, {{"QvExecSqlCommand, text of values cut in double-byte characters", nullptr, [&] {
                                 int r = QvExecSqlCommand(0, textSql, text.c_str(), SQLOUT_TEXT, 1);
                                 std::string error = OdbcError();
                                 if (r < 0) {
                                     EXPECT_EQ(r, -1);
                                     EXPECT_EQ(error, kNoMemory);
                                     return false;
                                 }
                                 EXPECT_EQ(r, 6);
                                 EXPECT_EQ(Bytes(text), wantText) << "a text in part";
                                 return true;
                             }}});

    const std::string records = DataPath("alloc_records.bin"), values = DataPath("alloc_values.txt");
    const std::string list = DataPath("alloc_list.txt"), imported = DataPath("alloc_import.dbs");
    const std::string refreshed = DataPath("alloc_refresh.dbs");
    const int tempFilesBefore = LeftoverTempFiles();
    SweepOutcomes(fail, {
        // The driver's refusal told, with memory failing as its text is had.
        {"QvConnectOdbc refused by the driver", NoHandleLeft,
         [&] { return OutcomeOf(QvConnectOdbc("SuiteNoSuchSource", "", ""), QuoteOfSlot0); }, "-1", true},
        {"QvDriverConnectOdbc refused by the driver", NoHandleLeft,
         [&] { return OutcomeOf(QvDriverConnectOdbc(NULL, "DSN=SuiteNoSuchSource"), QuoteOfSlot0); }, "-1", true},
        // Slot 0 stays connected to the items from here on.
        {"QvConnectOdbc", NoHandleLeft, [&] { return OutcomeOf(QvConnectOdbc(DSN_ITEMS, "", ""), QuoteOfSlot0); },
         "-1"},
        {"QvDriverConnectOdbc", NoHandleLeft,
         [&] { return OutcomeOf(QvDriverConnectOdbc(NULL, "DSN=" DSN_ITEMS), QuoteOfSlot0); }, "-1"},
        {"QvExecSqlCommand, records",
         [&] { ASSERT_TRUE(WriteBytes(records, std::string("\x03\0\x07\0", 4))); },
         [&] {
             int r = QvExecSqlCommand(0, "SELECT code, name FROM items ORDER BY code", records.c_str(),
                                      SQLOUT_RECORDS, 1);
             return OutcomeOf(r, [&] { return Bytes(records); });
         },
         nullptr},
        {"QvExecSqlParams, text",
         [&] { DeleteFileA(values.c_str()); },
         [&] {
             const char *given[] = {"A002", "C002"};
             int r = QvExecSqlParams(0, "SELECT name, note FROM items WHERE code = ? OR code = ? ORDER BY code",
                                     given, 2, values.c_str(), SQLOUT_TEXT);
             return OutcomeOf(r, [&] { return Bytes(values); });
         },
         nullptr},
        {"QvExecSqlCommand, a statement",
         [] { SqliteRows("items.db", "DELETE FROM makers WHERE code = 'Z9';"); },
         [&] {
             int r = QvExecSqlCommand(0, "INSERT INTO makers VALUES('Z9', 'ゼット')", NULL, 0, 0);
             return OutcomeOf(r, [] {
                 std::string made;
                 for (const auto &row : SqliteRows("items.db", "SELECT maker FROM makers WHERE code = 'Z9';"))
                     made += row[0];
                 return made;
             });
         },
         ""},
        // A list that fails part way leaves the caller's buffer empty (and
        // terminated).
        {"QvGetTableList, into a buffer", nullptr,
         [&] {
             char buf[256];
             memset(buf, '#', sizeof buf);
             int r = QvGetTableList(0, buf, ODBC_TABLES_TO_BUFFER, sizeof buf);
             return OutcomeOf(r, [&] {
                 size_t n = strnlen(buf, sizeof buf);
                 return std::string(buf, n) + (n < sizeof buf ? "" : " (not terminated)");
             });
         },
         ""},
        {"QvGetTableList, into a file", nullptr,
         [&] {
             int r = QvGetTableList(0, (char *)list.c_str(), ODBC_TABLES_TO_FILE, 0);
             return OutcomeOf(r, [&] { return Bytes(list); });
         },
         nullptr},
        {"ODBCMain, the data sources", nullptr,
         [&] { return OutcomeOf(ODBCMain(Command('0', {list}).c_str(), nullptr), [&] { return Bytes(list); }); },
         nullptr},
        {"ODBCMain, the tables", nullptr,
         [&] {
             return OutcomeOf(ODBCMain(Command('1', {list, DSN_ITEMS, "", ""}).c_str(), nullptr),
                            [&] { return Bytes(list); });
         },
         nullptr},
        {"ODBCMain, the columns", nullptr,
         [&] {
             return OutcomeOf(ODBCMain(Command('2', {list, DSN_ITEMS, "", "", "items"}).c_str(), nullptr),
                            [&] { return Bytes(list); });
         },
         nullptr},
        {"ODBCMain, import", nullptr,
         [&] {
             int r = ODBCMain(Command('3', {imported, DSN_ITEMS, "clerk", "", "items", "*"}).c_str(), nullptr);
             return OutcomeOf(r, [&] {
                 EXPECT_EQ(LeftoverTempFiles(), tempFilesBefore) << "a temporary file left behind";
                 return Bytes(imported);
             });
         },
         nullptr},
        {"ODBCMain, refresh", nullptr,
         [&] {
             int r = ODBCMain(Command('4', {refreshed, imported}).c_str(), nullptr);
             return OutcomeOf(r, [&] {
                 EXPECT_EQ(LeftoverTempFiles(), tempFilesBefore) << "a temporary file left behind";
                 return Bytes(refreshed);
             });
         },
         nullptr},
        {"ODBCMain, a statement", nullptr,
         [&] {
             return OutcomeOf(ODBCMain(Command('6', {"", DSN_ITEMS, "", ""}).c_str(),
                                     "UPDATE items SET qty = qty WHERE code = 'A001'"),
                            [] { return std::string(); });
         },
         nullptr},
    });
    NoHandleLeft();

    // The data sources listed while no connection is held: the listing
    // takes an environment of its own and gives it back to the driver
    // manager whether it lists them whole or fails.
    HeldEnvironments held;
    ASSERT_TRUE(held.ok()) << "TqZoODBC.dll imports no SQLAllocEnv and SQLFreeEnv that can be replaced";
    const std::string sources = DataPath("alloc_sources.txt");
    SweepAllocations(fail, {{"ODBCMain, the data sources without a connection", nullptr, [&] {
                                 int r = ODBCMain(Command('0', {sources}).c_str(), nullptr);
                                 std::string error = OdbcError();
                                 EXPECT_EQ(held.Count(), 0) << "an environment of the listing is held";
                                 if (r < 0) {
                                     EXPECT_EQ(r, -1);
                                     EXPECT_EQ(error, kNoMemory);
                                     return false;
                                 }
                                 EXPECT_NE(Bytes(sources).find(DSN_ITEMS " ["), std::string::npos) << Bytes(sources);
                                 return true;
                             }}});
}

TEST_F(OdbcLibrary, AnAllocationThatFailsFailsTheCallOnly)
{
    EXPECT_TRUE(ChildTestPasses("OdbcLibrary.DISABLED_AllocationsThatFailInChild"));
}

// The connects to the run's PostgreSQL server, whose name is longer than a
// text kept in place, which the library looks at once connected: connected,
// or nothing left. (The cluster trusts its user: the password is not looked
// at.)
TEST_F(OdbcLibrary, DISABLED_PostgreSQLConnectsWithAllocationsFailingInChild)
{
    SetUnhandledExceptionFilter(EndChildOnFault);
    ASSERT_EQ(PostgresUnavailable(), "");
    ModuleAllocFailure fail("TqZoODBC.dll");
    ASSERT_TRUE(fail.ok()) << "TqZoODBC.dll imports no malloc that can be replaced";
    SweepOutcomes(fail, {
        {"QvConnectOdbc, PostgreSQL", NoHandleLeft,
         [] { return OutcomeOf(QvConnectOdbc(DSN_BOTH_PG, "suite", "a password"), QuoteOfSlot0); }, "-1"},
        {"QvDriverConnectOdbc, PostgreSQL", NoHandleLeft,
         [] { return OutcomeOf(QvDriverConnectOdbc(NULL, "DSN=" DSN_BOTH_PG ";UID=suite"), QuoteOfSlot0); }, "-1"},
    });
    NoHandleLeft();
}

TEST_F(OdbcLibrary, AnAllocationThatFailsFailsAPostgreSQLConnectOnly)
{
    if (!PostgresUnavailable().empty()) GTEST_SKIP() << PostgresUnavailable();
    EXPECT_TRUE(ChildTestPasses("OdbcLibrary.DISABLED_PostgreSQLConnectsWithAllocationsFailingInChild"));
}
