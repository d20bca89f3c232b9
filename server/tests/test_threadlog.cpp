// Per-thread logs and the transfer log.
#include "threadlog.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace {
// A log record for the test's own thread, freed at the end.
struct ThreadLogScope {
    // The record is created before the file is set and logging is switched on, because the thread
    // test below shows that a thread without a record writes nothing; the destructor frees the
    // record so the next test's thread starts without one.
    explicit ThreadLogScope(const std::string &file, bool on)
    {
        ThreadLogCtrlFnBL(0, THREADLOG_CREATE_RECORD, 0);
        TqsLogSetFile(file.c_str());
        TqsLogEnable(on);
    }
    ~ThreadLogScope() { ThreadLogCtrlFnBL(0, THREADLOG_FREE_RECORD, 0); }
};

// The return value of ReadBytes is not checked, so the result is whatever text ReadBytes left in
// s; callers compare it against exact expected text.
std::string ReadText(const std::string &path)
{
    std::string s;
    ReadBytes(path, &s);
    return s;
}
} // namespace

TEST(ThreadLog, StampedLinesOnlyWhenSwitchedOn)
{
    ScratchDir dir("tlog");
    std::string off = dir.file("off.log"), on = dir.file("on.log");
    {
        ThreadLogScope scope(off, false);
        TqsLog("nothing %d\r\n", 1);
        // With logging off, the write reports 0 bytes whatever length is passed.
        EXPECT_EQ(TqsLogWrite("x", -1, TRUE), 0u);
    }
    EXPECT_FALSE(FileExists(off)) << "a log that is off creates no file";

    {
        ThreadLogScope scope(on, true);
        // A distinctive last error set just before TqsLog lets the check after it show that the
        // file work inside TqsLog puts the caller's value back.
        SetLastError(1234);
        TqsLog("TQ%02i matched.\r\n", 3);
        EXPECT_EQ(GetLastError(), 1234u) << "logging keeps the caller's last error";
        // The first block passes TRUE as the last argument and this call passes FALSE; the
        // expected text below shows that this write gets no stamp and no line end of its own.
        EXPECT_EQ(TqsLogWrite("plain", 5, FALSE), 5u);
    }
    std::string text = ReadText(on);
    // The file must hold exactly one stamped line followed by "plain". The stamp is two two-digit
    // fields, a time to milliseconds and ": ", and %02i turns 3 into "03".
    std::regex line(R"(^\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d: TQ03 matched\.\r\nplain$)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;

    // A thread without a record writes nothing.
    std::string other = dir.file("other.log");
    // This lambda runs on a new thread that never created a record, so its set-file, enable and
    // log calls must leave no file behind.
    std::thread([&] {
        TqsLogSetFile(other.c_str());
        TqsLogEnable(TRUE);
        TqsLog("from a thread without a record\r\n");
    }).join();
    EXPECT_FALSE(FileExists(other));
}

TEST(ThreadLog, LongTextsAreCut)
{
    ScratchDir dir("tlog");
    std::string path = dir.file("long.log");
    ThreadLogScope scope(path, true);
    // 5000 characters is more than the cut allows, so the file holds one stamp plus exactly
    // THREADLOG_TEXT_MAX characters and no line end.
    std::string big(5000, 'x');
    TqsLog("%s", big.c_str());
    std::string text = ReadText(path);
    // Only the length of the stamp matters here: "08/08 10:15:00.000: " is 5 + 1 + 12 + 2 = 20
    // characters.
    const size_t stamp = strlen("08/08 10:15:00.000: ");
    EXPECT_EQ(text.size(), stamp + THREADLOG_TEXT_MAX);
}

TEST(ThreadLog, ErrorBlockShowsTheCallersError)
{
    ScratchDir dir("tlog");
    std::string path = dir.file("err.log");
    ThreadLogScope scope(path, true);
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The block around the GetLastError line shows ERROR_FILE_NOT_FOUND as its number, 2.
    TqsLogError("CreateWindow(inet class)");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    // The stamps are stripped with the same shape used above, so the comparison does not depend on
    // the clock.
    std::string text = std::regex_replace(ReadText(path), std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d\.\d\d\d: )"), "");
    EXPECT_EQ(text, "\r\n<<ERR:CreateWindow(inet class)------------------------------\r\n"
                    "GetLastError=2\r\n"
                    "\r\n>>ERR:CreateWindow(inet class)------------------------------\r\n");

    // After truncation the file still exists but is empty, and only TqsLogDelete removes it.
    TqsLogTruncate();
    EXPECT_EQ(ReadText(path), "");
    TqsLogDelete();
    EXPECT_FALSE(FileExists(path));
}

TEST(TransferLog, CreatedOnceWithItsHeaders)
{
    ScratchDir dir("xlog");
    std::string base = dir.path() + "\\";
    // Slot 0 is written as TQ001.log, so the file number is the slot plus one. The first call
    // creates the file and returns TRUE; the second call finds it and returns FALSE.
    EXPECT_TRUE(CreateTransferLog(base.c_str(), 0));
    EXPECT_FALSE(CreateTransferLog(base.c_str(), 0)) << "an existing log is left alone";
    std::string path = dir.file("TQ001.log");
    std::string text = ReadText(path);
    size_t at = 0;
    // The search for each header resumes after the previous match, so a section that is missing or
    // out of order fails the assertion.
    for (const char *section : {"LOCAL_0", "LOCAL_1", "LOCAL_2", "COMMON_0", "COMMON_1", "COMMON_2"}) {
        std::string head = std::string("[") + section + "]\r\n--FileName--=--Download or Upload Time--\r\n";
        size_t found = text.find(head, at);
        ASSERT_NE(found, std::string::npos) << section << " in\n" << text;
        at = found + head.size();
    }
    // Slot 11 keeps TQ012.log; a directory without its backslash works alike.
    EXPECT_TRUE(CreateTransferLog(dir.path().c_str(), 11));
    EXPECT_TRUE(FileExists(dir.file("TQ012.log")));
}

TEST(TransferLog, EntriesByDriveAndFolder)
{
    ScratchDir dir("xlog");
    std::string base = dir.path() + "\\";
    CreateTransferLog(base.c_str(), 0);
    std::string path = dir.file("TQ001.log");

    // The SYSTEMTIME fields are year, month, day of week, day, hour, minute, second and
    // milliseconds. Converting this local time to UTC and handing it to FileTimeText shows that
    // FileTimeText prints local time as yyyy/mm/dd-hh:mm:ss.
    SYSTEMTIME local = {2016, 8, 1, 8, 10, 15, 0, 0};
    FILETIME lf, utc;
    SystemTimeToFileTime(&local, &lf);
    LocalFileTimeToFileTime(&lf, &utc);
    char text[TRANSFER_TIME_TEXT_SIZE];
    FileTimeText(&utc, text);
    EXPECT_STREQ(text, "2016/08/08-10:15:00");

    // The cases show the drive picking the section digit, folder 1 picking LOCAL and folder 0
    // picking COMMON. The key is the name up to its dot plus the extension: "OLD.XYZ" with ".DBS"
    // becomes "OLD.DBS", and a null extension leaves "FILE".
    struct {
        const char *name, *ext;
        UINT drive;
        int folder;
        const char *section, *key;
    } cases[] = {
        {"SALE", ".TSF", 1, 1, "LOCAL_1", "SALE.TSF"},
        {"PIC.BMP", ".BMP", 0, 0, "COMMON_0", "PIC.BMP"},
        {"OLD.XYZ", ".DBS", 2, 1, "LOCAL_2", "OLD.DBS"},
        {"FILE.BIN", nullptr, 2, 0, "COMMON_2", "FILE"},
    };
    for (auto &c : cases) {
        EXPECT_TRUE(WriteTransferLog(0, c.drive, base.c_str(), c.name, &utc, c.ext, c.folder)) << c.name;
        char got[64];
        GetPrivateProfileStringA(c.section, c.key, "", got, sizeof got, path.c_str());
        EXPECT_STREQ(got, "2016/08/08-10:15:00") << c.section << " " << c.key;
    }
    // A second transfer of the same name overwrites its entry.
    local.wMinute = 16;
    SystemTimeToFileTime(&local, &lf);
    LocalFileTimeToFileTime(&lf, &utc);
    WriteTransferLog(0, 1, base.c_str(), "SALE", &utc, ".TSF", 1);
    char got[64];
    GetPrivateProfileStringA("LOCAL_1", "SALE.TSF", "", got, sizeof got, path.c_str());
    EXPECT_STREQ(got, "2016/08/08-10:16:00");

    // 256 characters of name plus the four of ".TSF" make 260, and the call returns FALSE without
    // writing.
    std::string longName(256, 'N');
    EXPECT_FALSE(WriteTransferLog(0, 0, base.c_str(), longName.c_str(), &utc, ".TSF", 1))
        << "name and extension reaching 260 characters";
}
