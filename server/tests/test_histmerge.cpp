// The merge of an uploaded history: the key behind the mark, the linked
// database and its format-name column, the history files of a folder in
// name order, the append rules (whole records, field by field, the flag
// rule) and the text export of the merged records.
#include "net/tqserver.h"
#include "storefixture.h"
#include "threadlogfile.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "tqlib.h"
#include <vector>

namespace {

// Sets the flags of field i of a DbsFile.
std::string WithFlags(std::string dbs, unsigned i, unsigned flags)
{
    PutU16(dbs, 2272 + 656 * i + 2, flags);
    return dbs;
}

// An uploaded history as the conversion makes it.
DbsBytes Upload()
{
    DbsBytes d;
    d.Add("CODE", 4).Add("", 8, 10).Add("", 30, 19);
    d.Row(std::string("NEW1") + std::string("12\0\0\0\0\0\0", 8) + "2026/12/14 09:05:07");
    d.Row(std::string("NEW2") + std::string("3\0\0\0\0\0\0\0", 8) + "2026/12/14 09:06:00");
    return d;
}

DbsBytes History(long codeWidth = 4, long qtyWidth = 8)
{
    DbsBytes d;
    d.Add("CODE", codeWidth).Add("", qtyWidth, 10).Add("", 30, 19);
    d.Row("OLD1");
    return d;
}

// A linked database whose format-name column (kind 7) holds the values.
std::string Linked(std::vector<std::string> values, unsigned kind = 7)
{
    DbsBytes d;
    d.Add("NO", 2).Add("FORMAT", 12, kind);
    for (auto &v : values) d.Row("01" + v);
    return d.Bytes();
}

} // namespace

class HistoryMerge : public testing::Test {
protected:
    void SetUp() override
    {
        savedDir_ = TqServer.pszDirectory;
        savedSessions_ = TqServer.pSessions;
        savedCount_ = TqServer.dwSlotCount;
        root_ = dir_.path() + "\\";
        TqServer.pszDirectory = &root_[0];
        sessions_.assign(SERVER_SLOT_MAX, SessionSt());
        for (int i = 0; i < SERVER_SLOT_MAX; i++) {
            sessions_[i].wSlot = (WORD)i;
            lstrcpynA(sessions_[i].szHstDir, (root_ + "TXT\\").c_str(), MAX_PATH);
        }
        TqServer.pSessions = sessions_.data();
        TqServer.dwSlotCount = SERVER_SLOT_MAX;
        for (const char *sub : {"COMMON", "MAC01", "MAC02", "MAC03", "TXT", "UP"})
            CreateDirectoryA((root_ + sub).c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(upload_, Upload().Bytes()));
    }
    void TearDown() override
    {
        TqServer.pszDirectory = savedDir_;
        TqServer.pSessions = savedSessions_;
        TqServer.dwSlotCount = savedCount_;
    }
    std::string Common(const std::string &name) const { return root_ + "COMMON\\" + name; }
    std::string Mac(int slot, const std::string &name) const
    {
        char sub[16];
        snprintf(sub, sizeof sub, "MAC%02d\\", slot + 1);
        return root_ + sub + name;
    }
    int Merge(const char *key, int common, const std::string &stored = "")
    {
        SessionCtxSt ctx = {};
        ctx.wSlot = (WORD)slot_;
        return MergeUploadedHistory(upload_.c_str(), key, &ctx, common, stored.empty() ? nullptr : stored.c_str());
    }

    ScratchDir dir_{"mrg"};
    std::string root_;
    std::string upload_ = dir_.path() + "\\UP\\T.HST";
    std::vector<SessionSt> sessions_;
    int slot_ = 1;
    char *savedDir_ = nullptr;
    SessionSt *savedSessions_ = nullptr;
    DWORD savedCount_ = 0;
};

// The key behind the mark finds SALES.HST in COMMON through SALES.DBS of the
// slot folder; the records are appended whole and exported as text. A
// history of the slot folder is found through a database in COMMON, whose
// value carries a drive prefix.
TEST_F(HistoryMerge, KeyFindsTheHistoryThroughItsLinkedDatabase)
{
    char key[64];
    StripNamePrefix("A◎FMT001", key, sizeof key);
    EXPECT_STREQ(key, "FMT001");
    StripNamePrefix("PLAIN", key, sizeof key);
    EXPECT_STREQ(key, "PLAIN");

    ASSERT_TRUE(WriteBytes(Common("SALES.HST"), History().Bytes()));
    ASSERT_TRUE(WriteBytes(Mac(slot_, "SALES.DBS"), Linked({"OTHER", "  fmt001  "})));
    sessions_[slot_].dwHstCondition = HSTCOND_TEXT_EXPORT;
    ASSERT_EQ(Merge("FMT001", 1), 1);
    std::string h = Bytes(Common("SALES.HST"));
    EXPECT_EQ(GetU32(h, 76), 3u);
    EXPECT_EQ(GetU32(h, 4), h.size());
    const size_t rec = 42, at = 2272 + 3 * 656;
    DbsBytes up = Upload();
    EXPECT_EQ(h.substr(at + rec, 2 * rec), up.records[0] + up.records[1]);
    std::string text = Bytes(root_ + "TXT\\SALES.txt");
    EXPECT_NE(text.find("NEW1"), std::string::npos) << text;
    EXPECT_EQ(text.find("OLD1"), std::string::npos) << text;

    ASSERT_TRUE(WriteBytes(Mac(slot_, "LOCAL.HST"), History().Bytes()));
    ASSERT_TRUE(WriteBytes(Common("LOCAL.DBS"), Linked({"1:FMT002"})));
    EXPECT_EQ(Merge("FMT002", 1), 0) << "COMMON has no history for it";
    EXPECT_EQ(Merge("FMT002", 0), 1);
    EXPECT_EQ(GetU32(Bytes(Mac(slot_, "LOCAL.HST")), 76), 3u);
}

// History files are tried in name order; a database without a format-name
// column, a history with fewer fields than the upload, or one whose flag
// rule differs is passed over; the first that takes the records ends the
// search; values of other lengths are cut or padded with blanks. The
// history the upload was stored into is never a target.
TEST_F(HistoryMerge, SearchOrderAndAppendRules)
{
    const std::string names[] = {"AAA", "BBB", "CCC", "DDD", "EEE"};
    ASSERT_TRUE(WriteBytes(Common("AAA.HST"), History().Bytes()));
    DbsBytes narrow;
    narrow.Add("CODE", 4).Add("", 8, 10).Row("OLD1");
    ASSERT_TRUE(WriteBytes(Common("BBB.HST"), narrow.Bytes()));
    ASSERT_TRUE(WriteBytes(Common("CCC.HST"), WithFlags(History().Bytes(), 0, 0x80)));
    ASSERT_TRUE(WriteBytes(Common("DDD.HST"), History(6, 5).Bytes()));
    ASSERT_TRUE(WriteBytes(Common("EEE.HST"), History().Bytes()));
    ASSERT_TRUE(WriteBytes(Common("AAA.DBS"), Linked({"FMT001"}, 1)));
    for (const char *n : {"BBB", "CCC", "DDD", "EEE"})
        ASSERT_TRUE(WriteBytes(Common(std::string(n) + ".DBS"), Linked({"FMT001"})));
    std::vector<std::string> before;
    for (auto &n : names) before.push_back(Bytes(Common(n + ".HST")));

    ASSERT_EQ(Merge("FMT001", 1), 1);
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(Bytes(Common(names[i] + ".HST")), before[i]) << names[i];
    std::string d = Bytes(Common("DDD.HST"));
    ASSERT_EQ(GetU32(d, 76), 3u);
    const size_t rec = 6 + 5 + 30, at = 2272 + 3 * 656;
    EXPECT_EQ(d.substr(at + rec, rec),
              std::string("NEW1  ") + std::string("12\0\0\0", 5) + "2026/12/14 09:05:07" + std::string(11, '\0'));
    EXPECT_EQ(GetU32(d, 4), d.size());

    // Stored into DDD.HST: the next history takes the records.
    const std::string d2 = Bytes(Common("DDD.HST"));
    ASSERT_EQ(Merge("FMT001", 1, Common("DDD.HST")), 1);
    EXPECT_EQ(Bytes(Common("DDD.HST")), d2);
    EXPECT_EQ(GetU32(Bytes(Common("EEE.HST")), 76), 3u);

    // A key that no database lists: merged nowhere, nothing changed.
    std::vector<std::string> now;
    for (auto &n : names) now.push_back(Bytes(Common(n + ".HST")));
    EXPECT_EQ(Merge("NOSUCH", 1), 0);
    EXPECT_EQ(Merge("NOSUCH", 0), 0);
    for (size_t i = 0; i < now.size(); i++) EXPECT_EQ(Bytes(Common(names[i] + ".HST")), now[i]) << names[i];
}

// The format-name values as the search compares them: blanks trimmed, a
// drive prefix of either width removed, single-byte letters of either
// case, double-byte characters byte for byte.
TEST_F(HistoryMerge, FindKeyRecordComparesValues)
{
    struct {
        const char *what;
        std::string value, key;
        int index, drive;
    } cases[] = {
        {"blanks and case", "  fmt001 ", "FMT001", 1, 0},
        {"half-width drive", "1:FMT001", "fmt001", 1, 1},
        {"full-width drive", "２：FMT001", "FMT001", 1, 2},
        {"double-byte then a letter", "アb", "アB", 1, 0},
        {"a second byte is no letter", "\x83\x61" "B", "\x83\x41" "B", -1, 0},
        {"another value", "FMT0011", "FMT001", -1, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(Common("K.DBS"), Linked({"NOTHING", c.value})));
        int drive = -5;
        EXPECT_EQ(FindKeyRecord(Common("K.DBS").c_str(), c.key.c_str(), &drive), c.index);
        if (c.index >= 0) {
            EXPECT_EQ(drive, c.drive);
        }
    }
    ASSERT_TRUE(WriteBytes(Common("K.DBS"), Linked({"FMT001"}, 1)));
    EXPECT_EQ(FindKeyRecord(Common("K.DBS").c_str(), "FMT001", nullptr), -1) << "no format-name column";
    EXPECT_EQ(FindKeyRecord(Common("NONE.DBS").c_str(), "FMT001", nullptr), -1);
}

namespace {

// Fails the staging write numbered g_failingWrite (from 0, counted in
// g_writes) and lets every other one through; -1 fails none.
int g_failingWrite = -1, g_writes = 0;

bool FailingWrite(HANDLE h, const void *buf, DWORD n)
{
    if (g_writes++ == g_failingWrite) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    DWORD put = 0;
    return WriteFile(h, buf, n, &put, nullptr) && put == n;
}

HANDLE FailingOpen(const char *)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// A merge that cannot copy every record fails as a whole: an upload that
// holds fewer records than its header counts, a staging file that cannot
// be opened, or one staging write that fails, on the old records, on one
// of the new ones or on the header, the others going through. The history
// keeps its bytes, no staging file is left, and the merge reports nothing
// merged.
TEST_F(HistoryMerge, MergeThatCannotCopyEveryRecordChangesNothing)
{
    ASSERT_TRUE(WriteBytes(Common("SALES.HST"), History().Bytes()));
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT001"})));
    const std::string before = Bytes(Common("SALES.HST"));
    const std::set<std::string> files = FilesIn(root_ + "COMMON");
    std::string shortUpload = Upload().Bytes();
    PutU32(shortUpload, 76, 3);  // three records counted, two there

    struct {
        const char *what;
        std::string upload;
        int failingWrite;
        bool openFails;
    } cases[] = {
        {"the upload runs out of records", shortUpload, -1, false},
        {"the staging file cannot be opened", Upload().Bytes(), -1, true},
        {"the copy of the old history", Upload().Bytes(), 0, false},
        {"the first new record", Upload().Bytes(), 1, false},
        {"the second new record", Upload().Bytes(), 2, false},
        {"the header", Upload().Bytes(), 3, false},
    };
    auto *const write = g_pfnHistoryStagingWrite;
    auto *const open = g_pfnHistoryStagingOpen;
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(upload_, c.upload));
        g_failingWrite = c.failingWrite;
        g_pfnHistoryStagingWrite = FailingWrite;
        if (c.openFails) g_pfnHistoryStagingOpen = FailingOpen;
        g_writes = 0;
        EXPECT_EQ(AppendHistoryRecords(upload_.c_str(), Common("SALES.HST").c_str()), 0);
        g_writes = 0;
        EXPECT_EQ(Merge("FMT001", 1), 0);
        g_pfnHistoryStagingWrite = write;
        g_pfnHistoryStagingOpen = open;
        EXPECT_EQ(Bytes(Common("SALES.HST")), before);
        EXPECT_EQ(FilesIn(root_ + "COMMON"), files) << "no staging file is left";
    }
    ASSERT_TRUE(WriteBytes(upload_, Upload().Bytes()));
    EXPECT_EQ(Merge("FMT001", 1), 1) << "the same merge with every write through";
    EXPECT_EQ(GetU32(Bytes(Common("SALES.HST")), 76), 3u);
}

namespace {

int g_stagingOpens = 0;

HANDLE CountedOpen(const char *path)
{
    g_stagingOpens++;
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

// A merge that would grow the history past what its header's 32-bit size
// can hold is refused before any staging file is made: the history keeps
// its header and size. The same upload merges into a small history.
TEST_F(HistoryMerge, MergePastWhatTheHeaderCanCountIsRefused)
{
    ASSERT_TRUE(WriteBytes(Common("BIG.HST"), History().Bytes()));
    ASSERT_TRUE(MakeNearlyFull(Common("BIG.HST"), 1));
    ASSERT_TRUE(WriteBytes(Common("SMALL.HST"), History().Bytes()));
    std::string head;
    int64_t size = 0;
    ASSERT_TRUE(HeadOf(Common("BIG.HST"), 2272, &head, &size));
    const std::set<std::string> files = FilesIn(root_ + "COMMON");

    auto *const open = g_pfnHistoryStagingOpen;
    g_pfnHistoryStagingOpen = CountedOpen;
    g_stagingOpens = 0;
    EXPECT_EQ(AppendHistoryRecords(upload_.c_str(), Common("BIG.HST").c_str()), 0);
    EXPECT_EQ(g_stagingOpens, 0) << "the history was copied";
    EXPECT_EQ(AppendHistoryRecords(upload_.c_str(), Common("SMALL.HST").c_str()), 1);
    g_pfnHistoryStagingOpen = open;

    std::string after;
    int64_t sizeAfter = 0;
    ASSERT_TRUE(HeadOf(Common("BIG.HST"), 2272, &after, &sizeAfter));
    EXPECT_EQ(after, head);
    EXPECT_EQ(sizeAfter, size);
    EXPECT_EQ(FilesIn(root_ + "COMMON"), files);
    EXPECT_EQ(GetU32(Bytes(Common("SMALL.HST")), 76), 3u);
    DeleteFileA(Common("BIG.HST").c_str());
}

// A linked database that cannot be read is no match, as one that does not
// list the key is none, but unlike it gets a line with the reason: one that
// another program holds open, one whose header counts more records than it
// holds. The next history whose database lists the key takes the records,
// with a line that names it; after a database that does not list the key,
// without a line. A history whose database in the slot folder cannot be
// read while the one in COMMON lists the key is no history passed over: it
// takes the records, and the log has no line.
TEST_F(HistoryMerge, ALinkedDatabaseThatCannotBeReadIsToldApart)
{
    std::string damaged = Linked({"FMT001"});
    PutU32(damaged, 76, 5);
    struct {
        const char *what;
        std::string dbs;      // A.DBS in COMMON
        std::string slotDbs;  // A.DBS in the slot folder, looked at first; empty: none
        bool held;            // the first of them held open
        const char *why;      // nullptr: no line
        bool aTakes;
    } cases[] = {
        {"held open by another program", Linked({"FMT001"}), "", true, "cannot be opened, ec=00000020", false},
        {"counting records it does not hold", damaged, "", false, "is not a sound database record file, ec=00004E75",
         false},
        {"not listing the key", Linked({"OTHER"}), "", false, nullptr, false},
        {"held open in the slot folder, listing the key in COMMON", Linked({"FMT001"}), Linked({"FMT001"}), true,
         nullptr, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(Common("A.HST"), History().Bytes()));
        ASSERT_TRUE(WriteBytes(Common("B.HST"), History().Bytes()));
        ASSERT_TRUE(WriteBytes(Common("A.DBS"), c.dbs));
        ASSERT_TRUE(WriteBytes(Common("B.DBS"), Linked({"FMT001"})));
        DeleteFileA(Mac(slot_, "A.DBS").c_str());
        if (!c.slotDbs.empty()) {
            ASSERT_TRUE(WriteBytes(Mac(slot_, "A.DBS"), c.slotDbs));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held) {
            const std::string first = c.slotDbs.empty() ? Common("A.DBS") : Mac(slot_, "A.DBS");
            held = CreateFileA(first.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        ThreadLogFile log;
        BoxWatch watch;
        EXPECT_EQ(Merge("FMT001", 1), 1);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(Bytes(c.aTakes ? Common("B.HST") : Common("A.HST")), History().Bytes());
        EXPECT_EQ(GetU32(Bytes(c.aTakes ? Common("A.HST") : Common("B.HST")), 76), 3u);
        const std::string passed =
            "<ER>History " + Common("A.HST") + " is passed over: its database " + Common("A.DBS") + " ";
        const std::string took =
            "History " + Common("B.HST") + " took the 2 uploaded records in place of " + Common("A.HST") + "\r\n";
        if (c.why) {
            EXPECT_EQ(log.Lines(passed + c.why + "\r\n"), 1u) << log.Text();
            EXPECT_EQ(log.Lines(took), 1u) << log.Text();
        } else {
            EXPECT_EQ(log.Text(), "");
        }
    }
}

// A merge's failure line shows the code of the call that failed, whatever
// an earlier call left as the last error: the record-file check's own for
// a history or an upload whose header counts more records than it holds.
TEST_F(HistoryMerge, AFailureLineShowsTheCodeOfTheCallThatFailed)
{
    std::string history = History().Bytes(), upload = Upload().Bytes();
    PutU32(history, 76, 4);
    PutU32(upload, 76, 3);
    struct {
        const char *what;
        std::string history, upload, line;
    } cases[] = {
        {"the history", history, Upload().Bytes(), "cannot take the 2 uploaded records: the history cannot be read"},
        {"the upload", History().Bytes(), upload, "cannot take the uploaded records: the upload cannot be read"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(Common("SALES.HST"), c.history));
        ASSERT_TRUE(WriteBytes(upload_, c.upload));
        ThreadLogFile log;
        SetLastError(ERROR_BAD_ENVIRONMENT);
        EXPECT_EQ(AppendHistoryRecords(upload_.c_str(), Common("SALES.HST").c_str()), 0);
        EXPECT_EQ(log.Lines("<ER>History " + Common("SALES.HST") + " " + c.line + ", ec=00004E75\r\n"), 1u)
            << log.Text();
        EXPECT_EQ(Bytes(Common("SALES.HST")), c.history);
    }
}
