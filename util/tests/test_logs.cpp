/*
 * Tests the library's logs: the debug log with its on/off switch and its time and thread stamp,
 * the plain line log, lines written from several threads at once, and, outside ZSLIB builds, the
 * rotating log that renames a file past its size limit and deletes old rotated files, plus the
 * stopwatch. The debug log's switch and path are process state shared by the tests, so each test
 * that changes them holds a DebugLogReset. Settings-file keys a test writes are removed again
 * before it ends.
 */
#include "build.h"
#include <algorithm>
#include <cstring>
#include <regex>
#include <thread>
#include <vector>

namespace {

// A failed read is not checked, so a test compares with whatever text came back.
std::string Read(const std::string &path)
{
    std::string bytes;
    ReadBytes(path, &bytes);
    return bytes;
}

// Builds the tag a stamped line carries for the calling thread; %04ld pads to at least four
// digits, e.g. thread 812 gives "[0812]: ", which is why the patterns accept \d{4,}.
std::string ThreadTag()
{
    char tag[32];
    snprintf(tag, sizeof tag, "[%04ld]: ", (long)GetCurrentThreadId());
    return tag;
}

// Puts the debug log back to its start state when a test ends.
struct DebugLogReset {
    // Switches the log off and points it back at its usual file, so later tests do not write into
    // a removed scratch folder.
    ~DebugLogReset() { s_enable_log(0, "TQS_Lib.log"); }
};

#if !IS_ZSLIB
// Sets the last-write time of a file to noon, local time, days before today.
void SetAgeInDays(const std::string &path, int days)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wHour = 12;
    now.wMinute = now.wSecond = now.wMilliseconds = 0;
    FILETIME local;
    SystemTimeToFileTime(&now, &local);
    ULARGE_INTEGER t;
    t.LowPart = local.dwLowDateTime;
    t.HighPart = local.dwHighDateTime;
    // One day is 864,000,000,000 ticks of 100 ns; a negative count wraps through the unsigned cast
    // and moves the time forward instead, as the "tomorrow" file needs.
    t.QuadPart -= (ULONGLONG)(LONGLONG)days * 24 * 3600 * 10000000ULL;
    local.dwLowDateTime = t.LowPart;
    local.dwHighDateTime = t.HighPart;
    SYSTEMTIME localTime, utcTime;
    FileTimeToSystemTime(&local, &localTime);
    // SetFileTime takes UTC, so the shifted local time is converted using the current time zone.
    TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &utcTime);
    FILETIME utc;
    SystemTimeToFileTime(&utcTime, &utc);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

// Sorted so that comparisons do not depend on the order the folder lists its files; no match gives
// an empty list.
std::vector<std::string> Files(const std::string &pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern.c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(f.cFileName);
    while (FindNextFileA(h, &f));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}
#endif

} // namespace

TEST(Logs, DebugLogSwitchAndStamp)
{
    DebugLogReset reset;
    ScratchDir dir("log");
    const std::string path = dir.file("debug.log");

    // A preset error code shows whether the calls below touch the thread's last error.
    SetLastError(12345);
    s_enable_log(0, path.c_str());
    EXPECT_EQ(s_printd("off %d\n", 1), 0);
    // With its last argument 1, s_log obeys the switch and, while it is off, writes nothing and
    // returns 0.
    EXPECT_EQ(s_log("", 0, 1), 0);
    EXPECT_EQ(s_log("abc", 0, 1), 0);
    EXPECT_EQ(GetLastError(), 12345u);
    EXPECT_FALSE(FileExists(path));

    // s_log writes whether the switch is on or not.
    EXPECT_EQ(s_log("plain|", -1, 0), 6);
    // A length of -1 takes the text up to its end (6 bytes); 3 takes "cut" from "cut here".
    EXPECT_EQ(s_log("cut here", 3, 0), 3);
    EXPECT_EQ(Read(path), "plain|cut");

    s_enable_log(1, nullptr); // the path stays
    SetLastError(12345);
    EXPECT_GT(s_printd("value=%d %s\n", 42, "x"), 0);
    EXPECT_EQ(GetLastError(), 12345u);
    std::string text = Read(path);
    // s_log added neither stamp nor line end, so the stamped line starts right after these 9
    // bytes.
    ASSERT_EQ(text.substr(0, 9), "plain|cut");
    std::string line = text.substr(9);
    EXPECT_TRUE(std::regex_match(line, std::regex("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\[\\d{4,}\\]: value=42 x\n")))
        << line;
    EXPECT_NE(line.find(ThreadTag()), std::string::npos) << line;

    // Formatted output is cut to the 2000-byte buffer.
    const std::string longer = dir.file("long.log");
    s_enable_log(1, longer.c_str());
    std::string big(3000, 'q');
    s_printd("%s", big.c_str());
    std::string got = Read(longer);
    // The first "]: " ends the stamp; the text of q's cannot contain it.
    size_t colon = got.find("]: ");
    ASSERT_NE(colon, std::string::npos);
    EXPECT_EQ(got.substr(colon + 3), std::string(1999, 'q'));

    // A log that cannot be opened is skipped without a word.
    s_enable_log(1, dir.file("no\\such\\folder\\x.log").c_str());
    SetLastError(777);
    // The count of bytes is still returned although nothing reached a file.
    EXPECT_EQ(s_log("lost", -1, 1), 4);
    EXPECT_GT(s_printd("lost %d", 2), 0);
    EXPECT_EQ(GetLastError(), 777u);
}

TEST(Logs, LineLog)
{
    ScratchDir dir("log");
    const std::string path = dir.file("lines.txt");
    const std::string missing = dir.file("missing\\lines.txt");
    SetLastError(4242);
    WriteLogLine(path.c_str(), "first", -1);
    WriteLogLine(path.c_str(), "second line", 6);
    WriteLogLine(path.c_str(), "", -1);
    WriteLogLine(missing.c_str(), "lost", -1);
    EXPECT_EQ(GetLastError(), 4242u);
    // Each line gets CR LF; length 6 keeps "second", an empty text still gives a blank line, and a
    // line for a missing folder is dropped.
    EXPECT_EQ(Read(path), "first\r\nsecond\r\n\r\n");
}

TEST(Logs, LinesOfThreadsStayWhole)
{
    DebugLogReset reset;
    ScratchDir dir("log");
    const std::string debug = dir.file("threads.log"), lines = dir.file("threads.txt");
    s_enable_log(1, debug.c_str());
    // 4 threads of 60 lines each, so each file must hold 240 lines.
    const int threads = 4, each = 60;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < each; i++) {
                s_printd("thread %d line %d\n", t, i);
                char text[64];
                snprintf(text, sizeof text, "thread %d line %d", t, i);
                WriteLogLine(lines.c_str(), text, -1);
            }
        });
    }
    for (auto &w : workers) w.join();

    std::regex stamped("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\[\\d{4,}\\]: thread (\\d) line (\\d+)");
    // Lines are split at LF, so the line log's CR stays at the end of each piece.
    std::regex plain("thread (\\d) line (\\d+)\r");
    for (auto check : {std::make_pair(debug, &stamped), std::make_pair(lines, &plain)}) {
        std::string text = Read(check.first);
        std::vector<int> next(threads, 0);
        size_t start = 0, count = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            ASSERT_NE(end, std::string::npos) << check.first;
            std::string line = text.substr(start, end - start);
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, *check.second)) << check.first << ": " << line;
            int t = std::stoi(m[1]), i = std::stoi(m[2]);
            // Lines of different threads may interleave; a torn or merged line fails the pattern
            // above instead.
            EXPECT_EQ(i, next[t]++) << check.first << ": " << line; // each thread's lines in order
            start = end + 1;
            count++;
        }
        EXPECT_EQ(count, (size_t)(threads * each)) << check.first;
    }
}

#if !IS_ZSLIB
TEST(Logs, RotatingLogBySize)
{
    ScratchDir dir("rot");
    const std::string path = dir.file("app.log");
    const std::string line = "0123456789";

    // Just at the limit after the append: kept.
    ASSERT_TRUE(WriteBytes(path, std::string(1048576 - line.size(), 'a')));
    SetLastError(99);
    EXPECT_EQ(qvlibWriteLog(line.c_str(), -1, 0, path.c_str()), (INT32)line.size());
    EXPECT_EQ(GetLastError(), 99u);
    EXPECT_EQ(Files(dir.file("*.log")), std::vector<std::string>{"app.log"});

    // One byte over: renamed to the stem and the local date and time.
    EXPECT_EQ(qvlibWriteLog("x", -1, 0, path.c_str()), 1);
    std::vector<std::string> names = Files(dir.file("*.log"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("app\\d{12}\\.log"))) << names[0];
    SYSTEMTIME now;
    GetLocalTime(&now);
    char today[16];
    snprintf(today, sizeof today, "app%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    // The first 11 characters are the stem and today's date, e.g. "app20240105"; the time digits
    // after them are not checked.
    EXPECT_EQ(names[0].substr(0, 11), today);
    EXPECT_EQ(Read(dir.file(names[0])).size(), 1048577u);

    // The next line starts a new log, with the month and day in the stamp.
    EXPECT_EQ(qvlibWriteLog("fresh\r\n", -1, 1, path.c_str()), 7);
    std::string text = Read(path);
    EXPECT_TRUE(std::regex_match(text, std::regex("\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\[\\d{4,}\\]: fresh\r\n")))
        << text;
    EXPECT_NE(text.find(ThreadTag()), std::string::npos);

    // A smaller limit from the settings file; an existing file of the rotated
    // name is replaced.
    const char *ini = ZOLGetIniFileName();
    // A limit of 0 makes any write rotate the file, so no file of the log's own name is left after
    // it.
    WritePrivateProfileStringA("System Data", "LOG_FILE_MAX_SIZE", "0", ini);
    ASSERT_TRUE(WriteBytes(dir.file(names[0]), "old"));
    qvlibWriteLog("y", 1, 0, path.c_str());
    WritePrivateProfileStringA("System Data", "LOG_FILE_MAX_SIZE", nullptr, ini);
    std::vector<std::string> after = Files(dir.file("*.log"));
    EXPECT_FALSE(FileExists(path));
    ASSERT_GE(after.size(), 1u);
    // Unless the minute turned meanwhile, the rotated file took the old one's place.
    if (after.size() == 1) {
        EXPECT_NE(Read(dir.file(after[0])), "old");
    }
}

TEST(Logs, RotatingLogPurgesOldFiles)
{
    ScratchDir dir("purge");
    const std::string path = dir.file("app.log");
    struct {
        const char *name;
        int age;
        bool kept;
    } files[] = {
        {"app201901010000.log", 31, false},
        {"app201901020000.log", 30, true},
        {"app-tomorrow.log", -1, true},
        {"app-old.log", 400, false},
        {"other.log", 400, true},      // another log's name
        {"app201901030000.txt", 400, true},
    };
    for (auto &f : files) {
        ASSERT_TRUE(WriteBytes(dir.file(f.name), "x"));
        SetAgeInDays(dir.file(f.name), f.age);
    }
    // With no setting, files of the stem older than 30 days go: 31 days is removed, 30 kept; a
    // future time, another stem or another extension is kept whatever its age.
    qvlibWriteLog("line", -1, 1, path.c_str());
    for (auto &f : files) EXPECT_EQ(FileExists(dir.file(f.name)), f.kept) << f.name;
    EXPECT_TRUE(FileExists(path));

    // The age limit comes from the settings file.
    const char *ini = ZOLGetIniFileName();
    // With 5 days, 5 is kept and 6 removed, and the 30-day file kept above now goes too.
    WritePrivateProfileStringA("System Data", "LOG_FILE_MAX_TIME", "5", ini);
    ASSERT_TRUE(WriteBytes(dir.file("app5.log"), "x"));
    SetAgeInDays(dir.file("app5.log"), 5);
    ASSERT_TRUE(WriteBytes(dir.file("app6.log"), "x"));
    SetAgeInDays(dir.file("app6.log"), 6);
    qvlibWriteLog("line", -1, 1, path.c_str());
    WritePrivateProfileStringA("System Data", "LOG_FILE_MAX_TIME", nullptr, ini);
    EXPECT_TRUE(FileExists(dir.file("app5.log")));
    EXPECT_FALSE(FileExists(dir.file("app6.log")));
    EXPECT_FALSE(FileExists(dir.file("app201901020000.log")));

    // A log whose name ends in a double-byte character whose second byte has
    // the code of a backslash: its old files are found in its own folder.
    ASSERT_TRUE(WriteBytes(dir.file("帳票表201901010000.log"), "x"));
    // 31 days is past the 30-day limit that applies once the setting is removed.
    SetAgeInDays(dir.file("帳票表201901010000.log"), 31);
    qvlibWriteLog("line", -1, 1, dir.file("帳票表.log").c_str());
    EXPECT_FALSE(FileExists(dir.file("帳票表201901010000.log")));
    EXPECT_TRUE(FileExists(dir.file("帳票表.log")));
}

TEST(Logs, Stopwatch)
{
    DebugLogReset reset;
    ScratchDir dir("count");
    const std::string path = dir.file("counter.log");
    s_enable_log(1, path.c_str());
    EXPECT_EQ(QvCounter(COUNTER_START), 0);
    Sleep(30);
    // Reading the stopwatch after 30 ms of sleep; 25 is the lowest value accepted for it.
    INT32 ms = QvCounter(COUNTER_LOG);
    std::string text = Read(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("\\]: Counter elapse: ( *\\d+\\.\\d{4})ms\r\n$"))) << text;
    // The elapsed time is padded to 10 characters, e.g. "   30.1234".
    EXPECT_EQ(m[1].length(), 10);
    double logged = std::stod(m[1]);
    EXPECT_GE(logged, 25.0);
    // The returned value is the logged one rounded half up: 30.4999 gives 30, 30.5 gives 31.
    EXPECT_EQ(ms, (INT32)(logged + 0.5));
    // Modes other than start and log return -1.
    EXPECT_EQ(QvCounter(2), -1);
    EXPECT_EQ(QvCounter(-1), -1);
}
#endif
