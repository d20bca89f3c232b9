// The shell's small routines: double-byte-safe searches and cuts, the
// program's folder, resource texts and the local-drive test of paths.
#include "ui/shell.h"
#include "msgids.h"
#include "tqlib.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <string>

TEST(ShellRoutines, FindLastCharSkipsTrailBytes)
{
    // "表" is 0x95 0x5C in Shift-JIS: its trail byte is a backslash.
    struct {
        const char *text;
        char ch;
        int want;   // offset, -1 none
    } cases[] = {
        {"C:\\a\\b", '\\', 4}, {"表", '\\', -1}, {"\\表", '\\', 0}, {"a\\表x", '\\', 1},
        {"表\\", '\\', 2},     {"", '\\', -1},   {"abc", 'x', -1},
    };
    // Offsets count bytes from the start of the text. "表\\" gives 2 because 表 takes two bytes. In
    // "表" alone the only 0x5C is a trail byte, so nothing is found.
    for (auto &c : cases) {
        const char *p = FindLastChar(c.text, c.ch);
        EXPECT_EQ(p ? (int)(p - c.text) : -1, c.want) << c.text;
    }
    EXPECT_EQ(FindLastChar(nullptr, '\\'), nullptr);
}

TEST(ShellRoutines, CopyTextCutKeepsWholeCharacters)
{
    struct {
        const char *text;
        // size is the output buffer's byte size and max the most bytes taken from the text; the
        // smaller limit wins. A double-byte character that would be split is dropped whole. With
        // size 3 there is room for 2 bytes, so "a表" gives only "a".
        size_t size, max;
        const char *want;
    } cases[] = {
        {"abcdef", 64, 3, "abc"}, {"ab表", 64, 3, "ab"}, {"ab表", 64, 4, "ab表"},
        {"abcdef", 4, 63, "abc"}, {"a表", 3, 63, "a"},   {"", 8, 3, ""},
    };
    for (auto &c : cases) {
        char out[64];
        // The 'X' fill shows that CopyTextCut writes its own terminator.
        memset(out, 'X', sizeof out);
        CopyTextCut(out, c.size, c.text, c.max);
        EXPECT_STREQ(out, c.want) << c.text << " size " << c.size << " max " << c.max;
    }
}

TEST(ShellRoutines, ProgramFolderAndFiles)
{
    std::string want = ProgramFolder();
    want.pop_back();   // without its trailing backslash
    char folder[MAX_PATH];
    EXPECT_EQ(GetProgramFolder(folder, sizeof folder), want.size());
    EXPECT_EQ(std::string(folder), want);
    // A buffer exactly as long as the folder leaves no room for the terminator. The call then
    // returns 0 instead of a cut folder.
    EXPECT_EQ(GetProgramFolder(folder, (UINT)want.size()), 0u) << "one byte short of the terminator";

    WIN32_FIND_DATAA fd = {};
    std::string self = ProgramFolder() + "server_tests.exe";
    EXPECT_EQ(FileExists(self.c_str(), &fd), 1);
    EXPECT_STREQ(fd.cFileName, "server_tests.exe");
    EXPECT_EQ(FileExists((ProgramFolder() + "no such file").c_str(), nullptr), 0);
    EXPECT_EQ(FileExists("", nullptr), 0);
}

TEST(ShellRoutines, LoadResStringIntoTheSharedBuffer)
{
    char own[8];
    HINSTANCE res = GetLibResInstance();
    // With a null buffer, LoadResString fills one buffer of its own and returns it on every such
    // call.
    char *shared = LoadResString(res, ZS_STR_PRODUCT, nullptr, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_GT(strlen(shared), 0u);
    std::string product = shared;
    EXPECT_EQ(LoadResString(res, ZS_STR_BUTTON_RUNNING, nullptr, 0), shared) << "one buffer for all";
    EXPECT_NE(product, shared) << "the next call overwrites it";
    // Id 65000 has no string here, and the caller's buffer then holds an empty string.
    EXPECT_EQ(LoadResString(res, 65000, own, sizeof own), own);
    EXPECT_STREQ(own, "") << "a missing string is empty";
}

TEST(ShellRoutines, LocalFixedPaths)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    // Relative paths are judged against the current folder, so it is set to a local one for the
    // table and put back after.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\windows"));
    struct {
        const char *path;
        bool want;
    } cases[] = {
        {"C:\\windows\\x.txt", true}, {"c:relative", true},          {"relative\\x", true},
        {"\\rooted", true},           {"\\\\server\\share\\x", false}, {"//server/share", false},
        {"http://host/x", false},     {"file://C:/x", false},          {"", false},
    };
    for (auto &c : cases)
        EXPECT_EQ(IsLocalFixedPath(c.path), c.want) << c.path;
    EXPECT_FALSE(IsLocalFixedPath(nullptr));
    SetCurrentDirectoryA(current);
}
