// The five numbered connections.
#include "fixture.h"

namespace {

class OdbcConnect : public OdbcTest {};

TEST_F(OdbcConnect, SlotsAreSharedByTheSameNames)
{
    int a = QvConnectOdbc(DSN_ITEMS, "u", "p");
    ASSERT_EQ(a, 0) << OdbcError();
    // A slot is shared only when source, user id and password all match. Changing the password or
    // the user id takes the next free slot, numbered from 0.
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "u", "p"), a);
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "u", "other"), 1);
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "v", "p"), 2);
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "u", "p"), a);
    // Commands that connect use the same slots.
    EXPECT_EQ(ODBCMain(Command('5', {"", DSN_SMALL, "", ""}).c_str(), nullptr), 0);
    // The ODBCMain command above connected SuiteSmall with empty names into slot 3, so the same
    // call returns that slot.
    EXPECT_EQ(QvConnectOdbc(DSN_SMALL, "", ""), 3);
}

TEST_F(OdbcConnect, SixthSourceIsRefused)
{
    const char *sources[] = {DSN_ITEMS, DSN_SMALL, DSN_EXTRA "1", DSN_EXTRA "2", DSN_EXTRA "3"};
    // Five distinct sources fill slots 0 to 4.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(QvConnectOdbc(sources[i], "", ""), i) << sources[i] << OdbcError();
    EXPECT_EQ(QvConnectOdbc(DSN_EXTRA "4", "", ""), -1);
    EXPECT_EQ(OdbcError(), "Too many data sources are connected!");
    // A connection string is refused as well, even naming a source already connected, since such a
    // slot carries no names to share.
    EXPECT_EQ(QvDriverConnectOdbc(nullptr, "DSN=" DSN_ITEMS), -1);
    EXPECT_EQ(OdbcError(), "Too many data sources are connected!");
    // Still served: the connections already made.
    EXPECT_EQ(QvConnectOdbc(DSN_SMALL, "", ""), 1);

    // One call frees every slot. Afterwards slot 0 no longer answers, and the source refused above
    // now gets slot 0.
    EXPECT_EQ(QvDisconnectOdbc(), 0);
    EXPECT_EQ(QvExecSqlCommand(0, "SELECT 1", nullptr, 0, 0), -1);
    EXPECT_EQ(OdbcError(), "The given handle is not exist!");
    EXPECT_EQ(QvConnectOdbc(DSN_EXTRA "4", "", ""), 0);
}

TEST_F(OdbcConnect, RefusedNames)
{
    // A 32-character source name, a 20-character user id and a 24-character password are all
    // refused with one shared text. The call below shows 19 and 23 characters still fit.
    struct {
        const char *dsn, *uid, *pwd, *error;
    } cases[] = {
        {"", "u", "p", "No data source name!"},
        {nullptr, "u", "p", "No data source name!"},
        {"D234567890123456789012345678901x", "", "", "Data source name, user id or password is too long!"},
        {DSN_ITEMS, "U2345678901234567890", "", "Data source name, user id or password is too long!"},
        {DSN_ITEMS, "", "P23456789012345678901234", "Data source name, user id or password is too long!"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(QvConnectOdbc(c.dsn, c.uid, c.pwd), -1) << (c.dsn ? c.dsn : "(null)");
        EXPECT_EQ(OdbcError(), c.error) << (c.dsn ? c.dsn : "(null)");
    }
    // The longest names that fit a slot.
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "U234567890123456789", "P2345678901234567890123"), 0) << OdbcError();

    // A failed connection leaves no slot taken.
    EXPECT_EQ(QvConnectOdbc("NoSuchSource", "", ""), -1);
    EXPECT_FALSE(OdbcError().empty());
    // The failed attempt took nothing, so this connection gets slot 1, right after slot 0 taken
    // above.
    EXPECT_EQ(QvConnectOdbc(DSN_SMALL, "", ""), 1);
}

TEST_F(OdbcConnect, ConnectionString)
{
    // The SQLite driver is given the database by its Unix path.
    std::string cs = "DRIVER=SQLite3;Database=" + UnixDataPath("items.db");
    int slot = QvDriverConnectOdbc(nullptr, cs.c_str());
    ASSERT_EQ(slot, 0) << OdbcError();
    EXPECT_EQ(QvExecSqlCommand(slot, "SELECT * FROM items", DataPath("cs.txt").c_str(), 2, 1), 6);
    // Its slot carries no names: a named connection takes its own.
    EXPECT_EQ(QvConnectOdbc(DSN_ITEMS, "", ""), 1);

    EXPECT_EQ(QvDriverConnectOdbc(nullptr, "DRIVER=NoSuchDriver"), -1);
    EXPECT_FALSE(OdbcError().empty());
    // The failed driver connection took no slot, so this one gets slot 2 after slots 0 and 1.
    EXPECT_EQ(QvConnectOdbc(DSN_SMALL, "", ""), 2);
}

} // namespace
