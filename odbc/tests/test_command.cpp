// The command string of ODBCMain, the error texts, and the library as its
// hosts load it: under both names, and through the utility library.
#include "fixture.h"
#include "tqlib.h"
#include <cstring>

namespace {

class OdbcCommand : public OdbcTest {};

TEST_F(OdbcCommand, ParametersAndTheirErrors)
{
    const std::string out = DataPath("cmd.txt");
    // p1023 is accepted and p1024 is an internal error, so 1023 characters is the longest
    // parameter the command parser takes.
    const std::string p1023(1023, 'a'), p1024(1024, 'a');
    // Each case is a command string, ODBCMain's return and the exact pending text, where an empty
    // text means none. Nine back-to-back quoted parameters pass and a tenth fails. A missing
    // parameter is reported by its position among the quoted parameters, counting from 1: '3' with
    // five of its six gives <6>.
    struct {
        std::string command;
        int result;
        std::string error;
    } cases[] = {
        {"0", 0, ""},
        {"   0", 0, ""},
        {"", 0, ""},
        {"9 \"x\"", 1, ""},
        {"9 \"" + p1023 + "\"", 1, ""},
        {"9 \"" + p1024 + "\"", -1, "QVODBC internal error!"},
        {"9 \"1\"\"2\"\"3\"\"4\"\"5\"\"6\"\"7\"\"8\"\"9\"", 9, ""},
        {"9 \"1\"\"2\"\"3\"\"4\"\"5\"\"6\"\"7\"\"8\"\"9\"\"10\"", -1, "QVODBC internal error!"},
        {"3 \"unterminated", -1, "QVODBC internal error!"},
        {Command('1', {out, DSN_ITEMS, ""}), -1, "QVODBC parameter <4> error!"},
        {Command('2', {out, DSN_ITEMS, "", ""}), -1, "QVODBC parameter <5> error!"},
        {Command('3', {out, DSN_ITEMS, "", "", "items"}), -1, "QVODBC parameter <6> error!"},
        {Command('4', {out}), -1, "QVODBC parameter <2> error!"},
        {Command('5', {out, DSN_ITEMS, ""}), -1, "QVODBC parameter <4> error!"},
        {Command('6', {out, DSN_ITEMS, ""}), -1, ""},
        {Command('7', {out, DSN_ITEMS, ""}), -1, "QVODBC parameter <4> error!"},
        {Command('5', {"", DSN_ITEMS, "", ""}), 0, ""},
        {Command('5', {"", "", "", ""}), -1, "No data source name!"},
    };
    for (auto &c : cases) {
        // Deleted before each case, so a file found afterwards can only come from that command.
        DeleteFileA(out.c_str());
        // Output is cut to 80 characters, so the 1024-character case stays readable.
        EXPECT_EQ(ODBCMain(c.command.c_str(), "SELECT 1"), c.result) << c.command.substr(0, 80);
        EXPECT_EQ(OdbcError(), c.error) << c.command.substr(0, 80);
        EXPECT_FALSE(FileExists(out)) << c.command.substr(0, 80);
    }
    // Null command and null SQL return 0, as an empty command does.
    EXPECT_EQ(ODBCMain(nullptr, nullptr), 0);

    // An unknown source: the driver manager's own text.
    EXPECT_EQ(ODBCMain(Command('5', {"", "NoSuchSource", "", ""}).c_str(), nullptr), -1);
    // The wording comes from the driver manager, so only its presence is checked.
    EXPECT_FALSE(OdbcError().empty());
}

TEST_F(OdbcCommand, ErrorTextIsFetchedOnceAndFitsItsBuffer)
{
    // Failing on an empty source name leaves "No data source name!" pending for the fetches below.
    EXPECT_EQ(QvConnectOdbc("", "", ""), -1);
    char buf[ODBC_ERROR_TEXT_SIZE];
    EXPECT_EQ(QvGetOdbcError(buf), buf);
    EXPECT_STREQ(buf, "No data source name!");
    // The first fetch cleared the text, so a second fetch into the same buffer yields an empty
    // string.
    EXPECT_STREQ(QvGetOdbcError(buf), "");

    // A long path in a text is cut to the buffer, never inside a double-byte
    // character.
    std::string path = DataPath("no-folder\\");
    while (path.size() < 400) path += "長い名前";
    // Command '0' writes the source list to a file. A folder that does not exist makes the open
    // fail, and the error text quotes the path of more than 400 bytes.
    EXPECT_EQ(ODBCMain(Command('0', {path}).c_str(), nullptr), -1);
    std::string text = OdbcError();
    EXPECT_LE(text.size(), 255u);
    // 254 is allowed as well as 255 because a cut falling between the two bytes of a character
    // drops its lead byte too.
    EXPECT_GE(text.size(), 254u);
    EXPECT_EQ(text.substr(0, 28), "Cannot create or open file <");
    size_t i = 0;
    while (i < text.size()) i += IsDBCSLeadByteEx(932, (BYTE)text[i]) ? 2 : 1;
    // Stepping by code-page-932 lead bytes must land exactly on the end; overshooting by one means
    // the last byte was a lone lead byte.
    EXPECT_EQ(i, text.size()) << "ends inside a double-byte character";
}

TEST_F(OdbcCommand, UtilityLibraryShowsTheText)
{
    // Null names fail like empty ones and leave the same text for ShowODBCErrorFnBL to show.
    EXPECT_EQ(QvConnectOdbc(nullptr, nullptr, nullptr), -1);
    BoxWatch watch;
    EXPECT_TRUE(ShowODBCErrorFnBL());
    // Exactly one entry is expected, the box shown for the pending text.
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_NE(watch.seen[0].text.find("No data source name!"), std::string::npos) << watch.seen[0].text;
    // The text was taken: nothing more to show.
    EXPECT_FALSE(ShowODBCErrorFnBL());
    EXPECT_EQ(watch.seen.size(), 1u);
}

TEST_F(OdbcCommand, SecondNameIsTheSameLibrary)
{
    HMODULE qv = LoadLibraryA("QvZoODBC.dll");
    ASSERT_NE(qv, nullptr);
    // The handle differs from that of the linked TqZoODBC.dll, so this is a second module with its
    // own state under the same export names.
    EXPECT_NE(qv, GetModuleHandleA("TqZoODBC.dll"));
    for (const char *name : {"ODBCMain", "QvConnectOdbc", "QvDriverConnectOdbc", "QvExecSqlCommand",
                             "QvGetTableList", "QvGetOdbcError", "QvDisconnectOdbc"}) {
        EXPECT_NE(GetProcAddress(qv, name), nullptr) << name;
    }
    typedef int(WINAPI * ConnectFn)(const char *, const char *, const char *);
    typedef int(WINAPI * ExecFn)(int, const char *, const char *, int, int);
    auto connect = (ConnectFn)(void *)GetProcAddress(qv, "QvConnectOdbc");
    auto exec = (ExecFn)(void *)GetProcAddress(qv, "QvExecSqlCommand");
    ASSERT_TRUE(connect && exec);
    int slot = connect(DSN_ITEMS, "", "");
    EXPECT_EQ(slot, 0);
    // Returns the number of rows, the six rows of items.
    EXPECT_EQ(exec(slot, "SELECT code FROM items", DataPath("qv.txt").c_str(), SQLOUT_TEXT, 1), 6);
    // Its connections are its own.
    EXPECT_EQ(QvExecSqlCommand(0, "SELECT 1", nullptr, 0, 0), -1);
    // Slot 0 exists only in the loaded module, so the linked library has no such handle.
    EXPECT_EQ(OdbcError(), "The given handle is not exist!");
    // Unloading closes its connections.
    EXPECT_TRUE(FreeLibrary(qv));
}

} // namespace
