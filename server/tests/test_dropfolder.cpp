// Drop-folder polling and the merge of dropped history files.
#include "settings.h"
#include "dropfolder.h"
#include "textimport.h"
#include "dbsroutines.h"
#include "storefixture.h"
#include <cstring>
#include <new>

namespace {

const char *Ini() { return ZOLGetIniFileName(); }

void ClearIni()
{
    for (const char *s : {"SYSTEM DATA", "COMMON", "EXT_DATA"}) WritePrivateProfileStringA(s, nullptr, nullptr, Ini());
    for (int i = 0; i < 15; i++) {
        char section[8];
        snprintf(section, sizeof section, "%02d", i);
        WritePrivateProfileStringA(section, nullptr, nullptr, Ini());
    }
}

// Sets a file's last write to now plus seconds.
void Stamp(const std::string &path, int seconds)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    t.QuadPart += (LONGLONG)seconds * 10000000;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, NULL, NULL, &ft);
    CloseHandle(h);
}

long RecordCount(const std::string &path)
{
    std::string b;
    if (!ReadBytes(path, &b) || b.size() < 2272) return -1;
    return (long)GetU32(b, 76);
}

class DropFolders : public testing::Test {
protected:
    void SetUp() override
    {
        ClearIni();
        WritePrivateProfileStringA("SYSTEM DATA", "Directory", (store_.path() + "\\").c_str(), Ini());
        WritePrivateProfileStringA("System Data", "TextForm", "0100,0000", Ini());
        WritePrivateProfileStringA("COMMON", "COMMONDATA_POL", "1", Ini());
        WritePrivateProfileStringA("00", "EXTDATA_POL", "1", Ini());
        Load();
    }
    void TearDown() override
    {
        FreeServerSettings(&ServerSettings);
        ClearIni();
    }
    void Load()
    {
        ASSERT_EQ(LoadServerSettings(Ini()), 1);
        SetStringSlot(&ServerSettings.pszExtDirectory, ServerSettings.pszDirectory);
    }
    std::string In(const char *folder, const std::string &name) const
    {
        return store_.path() + "\\" + folder + "\\" + name;
    }
    // A drop written some time ago (settled).
    void Drop(const char *folder, const std::string &name, const std::string &text = "K1,a\nK2,b\n")
    {
        ASSERT_TRUE(WriteBytes(In(folder, name), text));
        Stamp(In(folder, name), -60);
    }
    int Poll()
    {
        BoxWatch watch;
        int n = PollExtData();
        boxes_ += watch.seen.size();
        return n;
    }
    ScratchDir store_{"drop"};
    size_t boxes_ = 0;
};

DbsBytes Schedule()
{
    DbsBytes d;
    d.Add("CODE", 4).Add("NAME", 4);
    return d;
}

} // namespace

TEST_F(DropFolders, DropsAreRenamedByOutcome)
{
    Drop("COMMON", "A.TXT");
    Drop("COMMON", "B.TXT", "K1,\"broken\n");
    ASSERT_TRUE(WriteBytes(In("COMMON", "A.db~"), "old backup"));
    ASSERT_TRUE(WriteBytes(In("COMMON", "A.ba~"), "older drop"));
    EXPECT_EQ(Poll(), 1);
    EXPECT_FALSE(FileExists(In("COMMON", "A.TXT")));
    std::string kept;
    ASSERT_TRUE(ReadBytes(In("COMMON", "A.ba~"), &kept));
    EXPECT_EQ(kept, "K1,a\nK2,b\n") << "an older file of the name goes first";
    EXPECT_EQ(RecordCount(In("COMMON", "A.DBS")), 2);
    EXPECT_FALSE(FileExists(In("COMMON", "A.db~"))) << "the target's backup name is deleted";
    EXPECT_TRUE(FileExists(In("COMMON", "B.er~")));
    EXPECT_FALSE(FileExists(In("COMMON", "B.DBS")));
    EXPECT_FALSE(FileExists(In("COMMON", "A.tx~")));
    EXPECT_EQ(Poll(), 0) << "marked files are not taken again";
}

// An import that throws fails as one that refuses does: its drop is marked
// failed, its target stays as it was, and the pass goes on with the next.
TEST_F(DropFolders, AnImportThatThrowsFailsAlone)
{
    const std::string empty = Schedule().Bytes();
    ASSERT_TRUE(WriteBytes(In("COMMON", "A.DBS"), empty));
    Drop("COMMON", "A.TXT");
    Drop("COMMON", "B.TXT");
    struct Restore {
        ~Restore() { g_pfnDropImport = ImportTextToDatabase; }
    } restore;
    g_pfnDropImport = [](const char *target, const char *text) -> int {
        if (strstr(target, "\\A.DBS")) throw std::bad_alloc();
        return ImportTextToDatabase(target, text);
    };
    EXPECT_EQ(Poll(), 1);
    EXPECT_TRUE(FileExists(In("COMMON", "A.er~")));
    std::string a;
    ASSERT_TRUE(ReadBytes(In("COMMON", "A.DBS"), &a));
    EXPECT_TRUE(a == empty);
    EXPECT_EQ(RecordCount(In("COMMON", "B.DBS")), 2);
    EXPECT_TRUE(FileExists(In("COMMON", "B.ba~")));
}

TEST_F(DropFolders, PatternRoundsInStep)
{
    // Databases "*.TXT,*.CSV", schedules "*.CSV", presets "*.CSV": the
    // first round takes CSV files as schedules, the second as databases;
    // the preset pattern is always left out as equal to another.
    SetStringSlot(&ServerSettings.pszAutoType, "*.TXT,*.CSV");
    SetStringSlot(&ServerSettings.pszAutoType1, "*.CSV");
    SetStringSlot(&ServerSettings.pszAutoType2, "*.CSV");
    ASSERT_TRUE(WriteBytes(In("MAC01", "S.BTH"), Schedule().Bytes()));
    ASSERT_TRUE(WriteBytes(In("MAC01", "P.TSP"), Schedule().Bytes()));
    Drop("MAC01", "S.CSV");
    Drop("MAC01", "N.CSV");
    Drop("MAC01", "P.CSV");
    Drop("MAC01", "T.TXT");
    EXPECT_EQ(Poll(), 4);
    EXPECT_EQ(RecordCount(In("MAC01", "S.BTH")), 2) << "the schedule exists: round one";
    EXPECT_FALSE(FileExists(In("MAC01", "S.DBS")));
    EXPECT_EQ(RecordCount(In("MAC01", "N.DBS")), 2) << "no schedule: round two, as a database";
    EXPECT_EQ(RecordCount(In("MAC01", "P.TSP")), 0) << "the preset pattern is left out";
    EXPECT_EQ(RecordCount(In("MAC01", "P.DBS")), 2);
    EXPECT_EQ(RecordCount(In("MAC01", "T.DBS")), 2);
}

TEST_F(DropFolders, FoldersFollowTheirSwitches)
{
    struct Case {
        const char *common, *slot0, *slot1;
        bool inCommon, inMac01, inMac02;
    } cases[] = {
        {"1", "1", "0", true, true, false},
        {"0", "0", "1", false, false, true},  // MAC02 follows slot "01"
    };
    for (const Case &c : cases) {
        WritePrivateProfileStringA("COMMON", "COMMONDATA_POL", c.common, Ini());
        WritePrivateProfileStringA("00", "EXTDATA_POL", c.slot0, Ini());
        WritePrivateProfileStringA("01", "EXTDATA_POL", c.slot1, Ini());
        Load();
        for (const char *f : {"COMMON", "MAC01", "MAC02"}) {
            DeleteFileA(In(f, "D.DBS").c_str());
            DeleteFileA(In(f, "D.ba~").c_str());
            Drop(f, "D.TXT");
        }
        Poll();
        EXPECT_EQ(FileExists(In("COMMON", "D.DBS")), c.inCommon) << c.common << c.slot0 << c.slot1;
        EXPECT_EQ(FileExists(In("MAC01", "D.DBS")), c.inMac01) << c.common << c.slot0 << c.slot1;
        EXPECT_EQ(FileExists(In("MAC02", "D.DBS")), c.inMac02) << c.common << c.slot0 << c.slot1;
    }
}

TEST_F(DropFolders, AScheduleDropWaitsForItsSchedule)
{
    Drop("COMMON", "W.CSV");
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(FileExists(In("COMMON", "W.CSV"))) << "passed over untouched";
    ASSERT_TRUE(WriteBytes(In("COMMON", "W.BTH"), Schedule().Bytes()));
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(RecordCount(In("COMMON", "W.BTH")), 2);
    EXPECT_TRUE(FileExists(In("COMMON", "W.ba~")));
}

TEST_F(DropFolders, EveryFilePatternTakesOnlyDrops)
{
    // "*.*" would otherwise import targets into themselves, marker files,
    // the server's own history exports and every other file the storage
    // keeps. The stored files were written long ago, as drops are.
    SetStringSlot(&ServerSettings.pszAutoType, "*.*");
    SetStringSlot(&ServerSettings.pszAutoType1, "");
    SetStringSlot(&ServerSettings.pszAutoType2, "");
    std::string db = Schedule().Row("K1  a   ").Bytes();
    ASSERT_TRUE(WriteBytes(In("MAC01", "OLD.DBS"), db));
    ASSERT_TRUE(WriteBytes(In("MAC01", "H.HST"), db));
    Stamp(In("MAC01", "OLD.DBS"), -60);
    Stamp(In("MAC01", "H.HST"), -60);
    // One name in every stored kind: a format, a picture, both histories,
    // a printer's binary, log and format, and a staging file. Their bytes
    // read as text, so that an import of them would succeed. L.txt is the
    // text export of the labeller history L.HDT.
    const char *stored[] = {"SALE.TSF", "SALE.BMP", "SALE.HST", "SALE.HDT", "SALE.tqb",
                            "SALE.tql", "SALE.FMT", "TQU1F.tmp", "L.HDT"};
    std::string saleDb = Schedule().Row("S1  s   ").Bytes();
    ASSERT_TRUE(WriteBytes(In("MAC01", "SALE.DBS"), saleDb));
    Stamp(In("MAC01", "SALE.DBS"), -60);
    for (const char *f : stored) Drop("MAC01", f, std::string("K9,") + f + "\n");
    const char *markers[] = {"m.tx~", "m.er~", "m.ba~", "m.db~", "m.BTH", "m.TSP", "H.txt", "OLD.HST.txt", "L.txt"};
    for (const char *m : markers) Drop("MAC01", m);
    Drop("MAC01", "NEW.dat");
    Drop("MAC01", "ADD.TXT");
    EXPECT_EQ(Poll(), 2);
    EXPECT_EQ(RecordCount(In("MAC01", "NEW.DBS")), 2);
    EXPECT_EQ(RecordCount(In("MAC01", "ADD.DBS")), 2);
    for (const char *m : markers) EXPECT_TRUE(FileExists(In("MAC01", m))) << m;
    std::string after;
    for (const char *f : stored) {
        EXPECT_TRUE(ReadBytes(In("MAC01", f), &after) && after == std::string("K9,") + f + "\n") << f;
    }
    EXPECT_FALSE(FileExists(In("MAC01", "SALE.tx~")));
    ASSERT_TRUE(ReadBytes(In("MAC01", "SALE.DBS"), &after));
    EXPECT_TRUE(after == saleDb);
    ASSERT_TRUE(ReadBytes(In("MAC01", "OLD.DBS"), &after));
    EXPECT_TRUE(after == db);
    EXPECT_FALSE(FileExists(In("MAC01", "H.DBS")));
    EXPECT_FALSE(FileExists(In("MAC01", "L.DBS")));

    // Patterns name files of the drop folder itself.
    SetStringSlot(&ServerSettings.pszAutoType, "..\\*.TXT,..\\COMMON\\*.TXT");
    Drop("COMMON", "UP.TXT");
    ASSERT_TRUE(WriteBytes(store_.file("UP.TXT"), "K1,a\n"));
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(FileExists(In("COMMON", "UP.TXT")));
    EXPECT_TRUE(FileExists(store_.file("UP.TXT")));
}

// Patterns are read by character: the second bytes of ソ and 表 are the code
// of a backslash, and such patterns are used as the folder's own.
TEST_F(DropFolders, ShiftJisPatterns)
{
    SetStringSlot(&ServerSettings.pszAutoType, "ソ*.TXT,表*.TXT");
    Drop("COMMON", "ソ1.TXT");
    Drop("MAC01", "表2.TXT");
    EXPECT_EQ(Poll(), 2);
    EXPECT_EQ(RecordCount(In("COMMON", "ソ1.DBS")), 2);
    EXPECT_EQ(RecordCount(In("MAC01", "表2.DBS")), 2);
    EXPECT_TRUE(FileExists(In("COMMON", "ソ1.ba~")));
}

static DWORD WINAPI HoldForWriting(LPVOID param)
{
    auto *events = (HANDLE *)param;
    HANDLE h = CreateFileA((const char *)events[2], GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    SetEvent(events[0]);
    WaitForSingleObject(events[1], 30000);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return 0;
}

TEST_F(DropFolders, HalfWrittenDropsWait)
{
    // A writer still holds the file.
    Drop("COMMON", "H1.TXT");
    std::string path = In("COMMON", "H1.TXT");
    HANDLE events[3] = {CreateEventA(NULL, TRUE, FALSE, NULL), CreateEventA(NULL, TRUE, FALSE, NULL),
                        (HANDLE)path.c_str()};
    HANDLE writer = CreateThread(NULL, 0, HoldForWriting, events, 0, NULL);
    ASSERT_EQ(WaitForSingleObject(events[0], 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(FileExists(path));
    SetEvent(events[1]);
    WaitForSingleObject(writer, 10000);
    for (HANDLE h : {writer, events[0], events[1]}) CloseHandle(h);
    EXPECT_EQ(Poll(), 1);

    // A file that has just changed is taken once it shows the same size
    // and time on two passes.
    std::string growing = In("COMMON", "G.TXT");
    ASSERT_TRUE(WriteBytes(growing, "K1,a\n"));
    Stamp(growing, 3600);
    EXPECT_EQ(Poll(), 0);
    ASSERT_TRUE(WriteBytes(growing, "K1,a\nK2,b\n"));
    Stamp(growing, 3601);
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(FileExists(growing));
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(RecordCount(In("COMMON", "G.DBS")), 2);
    EXPECT_EQ(boxes_, 0u);
}

TEST_F(DropFolders, HistoryMerge)
{
    DbsBytes hist;
    hist.Add("CODE", 4).Add("N", 2);
    hist.Row("A1  01").Row("B2  02");
    std::string common = hist.Bytes();
    ASSERT_TRUE(WriteBytes(In("COMMON", "DAY.HST"), common));
    auto dropped = [&](const char *title, const DbsBytes &d) {
        std::string b = d.Bytes();
        PutText(b, 156, title);
        return b;
    };
    DbsBytes one;
    one.Add("CODE", 4).Add("N", 2);
    one.Row("C3  03");
    struct Case {
        const char *title;
        bool mismatched;
        long commonCount;
    } cases[] = {
        {"DAY.HST", false, 3},
        {"..\\COMMON\\DAY.HST", false, 2},  // a title is a bare file name
        {"NONE.HST", false, 2},             // no such COMMON file: nothing merged
        {"DAY.HST", true, 2},               // a failed merge keeps the COMMON file
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(In("COMMON", "DAY.HST"), common));
        DbsBytes src = one;
        if (c.mismatched) src.fields[1].name = "X";
        std::string bytes = dropped(c.title, src);
        ASSERT_TRUE(WriteBytes(In("MAC01", "up.HDT"), bytes));
        BoxWatch watch;
        MergeDropHistoryFnV();
        EXPECT_EQ(RecordCount(In("COMMON", "DAY.HST")), c.commonCount) << c.title;
        std::string after;
        ASSERT_TRUE(ReadBytes(In("MAC01", "up.HDT"), &after));
        EXPECT_TRUE(after == bytes) << c.title << ": the found file stays as it was";
        if (c.commonCount == 2) {
            ASSERT_TRUE(ReadBytes(In("COMMON", "DAY.HST"), &after));
            EXPECT_TRUE(after == common) << c.title;
        }
    }
}
