// The suite's one reading of path separators (include/pathsep.h), over
// Shift-JIS paths: the tests run with code page 932 as the ANSI code page.
#include "build.h"
#include "pathsep.h"
#include <string>

// Characters whose second byte has the code of a backslash, and one whose
// second byte is an ASCII letter.
#define HYO "\x95\x5C"  /* 表 */
#define SO  "\x83\x5C"  /* ソ */
#define NOU "\x94\x5C"  /* 能 */
#define KA  "\x83\x41"  /* ア: 0x41 is 'A' */

#if !IS_ZSLIB && !IS_QVLIB
TEST(PathSeparators, WholeCharactersTable)
{
    ASSERT_EQ(GetACP(), 932u) << "the cases are Shift-JIS";
    struct {
        const char *path;
        int last;               // offset of the last backslash, -1 for none
        bool ends;              // ends in a backslash
        const char *appended;   // with PathAppendSeparator
        const char *trimmed;    // with PathTrimSeparator (keep 0)
    } cases[] = {
        {"C:\\data", 2, false, "C:\\data\\", "C:\\data"},
        {"C:\\data\\", 7, true, "C:\\data\\", "C:\\data"},
        {"C:\\", 2, true, "C:\\", "C:"},
        {"\\", 0, true, "\\", ""},
        {"", -1, false, "", ""},
        {"data", -1, false, "data\\", "data"},
        {"C:\\" HYO, 2, false, "C:\\" HYO "\\", "C:\\" HYO},
        {"C:\\" HYO "\\", 5, true, "C:\\" HYO "\\", "C:\\" HYO},
        {"C:\\" SO, 2, false, "C:\\" SO "\\", "C:\\" SO},
        {"C:\\" SO "\\", 5, true, "C:\\" SO "\\", "C:\\" SO},
        {"C:\\x\\" NOU HYO, 4, false, "C:\\x\\" NOU HYO "\\", "C:\\x\\" NOU HYO},
        {HYO, -1, false, HYO "\\", HYO},
        {"C:\\" KA, 2, false, "C:\\" KA "\\", "C:\\" KA},
        {"C:\\" KA "\\", 5, true, "C:\\" KA "\\", "C:\\" KA},
        {"\\\\srv\\" HYO "\\" SO, 8, false, "\\\\srv\\" HYO "\\" SO "\\", "\\\\srv\\" HYO "\\" SO},
    };
    for (auto &c : cases) {
        const char *last = PathLastSeparator(c.path);
        EXPECT_EQ(last ? (int)(last - c.path) : -1, c.last) << c.path;
        EXPECT_EQ(PathHasSeparator(c.path), c.last >= 0) << c.path;
        EXPECT_EQ(PathEndsInSeparator(c.path), c.ends) << c.path;
        EXPECT_EQ(PathEndsInSeparator(std::string(c.path)), c.ends) << c.path;
        EXPECT_STREQ(PathJoinSeparator(c.path), c.path[0] && !c.ends ? "\\" : "") << c.path;

        char buf[64];
        strcpy(buf, c.path);
        EXPECT_TRUE(PathAppendSeparator(buf, sizeof buf)) << c.path;
        EXPECT_STREQ(buf, c.appended) << c.path;
        std::string s = c.path;
        PathAppendSeparator(s);
        EXPECT_EQ(s, c.appended) << c.path;

        strcpy(buf, c.path);
        EXPECT_EQ(PathTrimSeparator(buf), strlen(c.trimmed)) << c.path;
        EXPECT_STREQ(buf, c.trimmed) << c.path;
    }
}

// The other separator sets, a trim that keeps a root, and a buffer
// without room for the backslash.
TEST(PathSeparators, SetsRootsAndRoom)
{
    struct {
        const char *path, *seps;
        int last;
        bool ends;
    } cases[] = {
        {"C:/data/" HYO, "\\/", 7, false},
        {"C:/data/" HYO "/", "\\/", 10, true},
        {"C:/data/" HYO "/", "\\", -1, false},
        {"C:" HYO, "\\/:", 1, false},
        {"C:\\x\\" SO "y", "\\/:", 4, false},
    };
    for (auto &c : cases) {
        const char *last = PathLastSeparator(c.path, c.seps);
        EXPECT_EQ(last ? (int)(last - c.path) : -1, c.last) << c.path << " over " << c.seps;
        EXPECT_EQ(PathEndsInSeparator(c.path, c.seps), c.ends) << c.path << " over " << c.seps;
    }

    struct {
        const char *path;
        size_t keep;
        const char *trimmed;
    } trims[] = {
        {"C:\\", 3, "C:\\"},
        {"C:\\x\\", 3, "C:\\x"},
        {"C:\\" HYO, 3, "C:\\" HYO},
        {"\\", 1, "\\"},
    };
    for (auto &t : trims) {
        char buf[32];
        strcpy(buf, t.path);
        PathTrimSeparator(buf, t.keep);
        EXPECT_STREQ(buf, t.trimmed) << t.path << " keeping " << t.keep;
    }

    struct {
        const char *path, *seps, *appended;
    } appends[] = {
        {"C:/fonts/", "\\/", "C:/fonts/"},
        {"C:/fonts/", "\\", "C:/fonts/\\"},
        {"C:/" HYO, "\\/", "C:/" HYO "\\"},
        {"C:\\" SO, "\\/", "C:\\" SO "\\"},
    };
    for (auto &a : appends) {
        char buf[32];
        strcpy(buf, a.path);
        EXPECT_TRUE(PathAppendSeparator(buf, sizeof buf, a.seps)) << a.path << " over " << a.seps;
        EXPECT_STREQ(buf, a.appended) << a.path << " over " << a.seps;
    }

    char buf[16] = "C:\\x";
    EXPECT_FALSE(PathAppendSeparator(buf, 5)) << "no room for the backslash and the NUL";
    EXPECT_STREQ(buf, "C:\\x");
    EXPECT_TRUE(PathAppendSeparator(buf, 6));
    EXPECT_STREQ(buf, "C:\\x\\");
}
#endif
