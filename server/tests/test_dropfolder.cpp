// Drop-folder polling and the merge of dropped history files.
#include "settings.h"
#include "dropfolder.h"
#include "textimport.h"
#include "exportrecord.h"
#include "dbsroutines.h"
#include "storefixture.h"
#include "threadlogfile.h"
#include "threadlog.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include <cstring>
#include <atomic>
#include <new>
#include <thread>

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
        Start();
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
    // The settings loaded as the main window loads them when the server
    // starts.
    void Start()
    {
        Load();
        KeepStartupExportsFnV();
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
    ThreadLogFile log;
    Drop("COMMON", "W.CSV");
    EXPECT_EQ(Poll(), 0);
    EXPECT_TRUE(FileExists(In("COMMON", "W.CSV"))) << "passed over untouched";
    const std::string line = "Drop file " + In("COMMON", "W.CSV") + " passed over: no schedule W.BTH to import into\r\n";
    EXPECT_EQ(log.Lines(line), 1u) << log.Text();
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(log.Lines(" passed over: "), 1u) << log.Text();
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
    // The printer of MAC01 has its histories exported as text, into its
    // folder.
    WritePrivateProfileStringA("00", "HstCondition", "2", Ini());
    Load();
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

// Every file the server stores or appends to as a history is spared by a
// pattern that takes every file, whatever HDT_EXT says: labeller histories
// under any name that ends in "hdt", as a version 2 upload takes them, with
// their text exports, and the longer extensions that the merge's "*.HST"
// finds by their short names. So is every stored kind under its default
// extension, the one the server started with and the one the settings file
// names now, as the version 1 words read it on each request.
TEST_F(DropFolders, EveryHistoryAndStoredKindIsSpared)
{
    WritePrivateProfileStringA("SYSTEM DATA", "HDT_EXT", ".LHD", Ini());
    WritePrivateProfileStringA("SYSTEM DATA", "HIS_EXT", ".OHS", Ini());
    WritePrivateProfileStringA("SYSTEM DATA", "IMG_EXT", ".OBM", Ini());
    WritePrivateProfileStringA("00", "HstCondition", "2", Ini());
    Load();
    // Edited by hand while the server runs.
    WritePrivateProfileStringA("SYSTEM DATA", "HIS_EXT", ".NHS", Ini());
    WritePrivateProfileStringA("SYSTEM DATA", "FMT_EXT", ".NFM", Ini());
    SetStringSlot(&ServerSettings.pszAutoType, "*.*");
    SetStringSlot(&ServerSettings.pszAutoType1, "");
    SetStringSlot(&ServerSettings.pszAutoType2, "");
    // Bytes that read as text, so that an import of them would succeed.
    const char *spared[] = {"L.hdt", "L.txt", "X.XHDT", "NODOTHDT", "A.LHD", "A.HDT",
                            "S.OHS", "T.NHS", "U.HST", "V.HSTX", "P.OBM", "Q.NFM", "R.TSF"};
    for (const char *f : spared) Drop("MAC01", f, std::string("K9,") + f + "\n");
    Drop("MAC01", "NEW.dat");
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(RecordCount(In("MAC01", "NEW.DBS")), 2);
    std::string after;
    for (const char *f : spared) {
        EXPECT_TRUE(ReadBytes(In("MAC01", f), &after) && after == std::string("K9,") + f + "\n") << f;
    }
    EXPECT_EQ(FilesIn(In("MAC01", ""), "*.ba~"), std::set<std::string>{"NEW.ba~"});
    EXPECT_EQ(FilesIn(In("MAC01", ""), "*.er~"), std::set<std::string>());
    EXPECT_EQ(boxes_, 0u);
}

// A text file beside a history is the history's export only in a folder
// into which sessions write exports: that of a printer whose history
// condition asks for them, where its history folder points. Elsewhere it is
// a drop, also in COMMON beside a history that uploads are merged into.
// A file passed over is logged once.
TEST_F(DropFolders, TextExportsAreSparedWhereTheyAreWritten)
{
    ThreadLogFile log;
    WritePrivateProfileStringA("00", "HstCondition", "2", Ini());
    WritePrivateProfileStringA("01", "EXTDATA_POL", "1", Ini());
    // Printer 3 exports into MAC04, named another way; MAC04 is polled.
    WritePrivateProfileStringA("02", "HstCondition", "6", Ini());
    WritePrivateProfileStringA("02", "HstDir", (store_.path() + "\\mac04").c_str(), Ini());
    WritePrivateProfileStringA("03", "EXTDATA_POL", "1", Ini());
    Load();
    DbsBytes sales = Schedule();
    sales.Row("K1  a   ").Row("K2  b   ");
    ASSERT_TRUE(WriteBytes(In("COMMON", "SALES.DBS"), sales.Bytes()));
    ASSERT_TRUE(WriteBytes(In("COMMON", "SALES.HST"), sales.Bytes()));
    Drop("COMMON", "SALES.TXT", "K3,c\nK4,d\n");
    // A labeller history and its real export, in a folder that takes the
    // exports and in one that does not.
    DbsBytes job;
    job.Add("CODE", 4).Add("QTY", 4).Row("A001   1").Row("A002   2");
    for (const char *f : {"MAC01", "MAC02"}) {
        ASSERT_TRUE(WriteBytes(In(f, "JOB.hdt"), job.Bytes()));
        ASSERT_EQ(ExportRecordsAsText(In(f, "JOB.hdt").c_str(), In(f, "JOB.txt").c_str(), nullptr, 1), 1);
        Stamp(In(f, "JOB.txt"), -60);
    }
    const std::string exported = Bytes(In("MAC01", "JOB.txt"));
    ASSERT_FALSE(exported.empty());
    // Printer 3's history and its export.
    ASSERT_TRUE(WriteBytes(In("MAC03", "DAY.HST"), sales.Bytes()));
    Drop("MAC04", "DAY.txt", "K5,e\n");
    Drop("MAC04", "NOTE.txt");

    EXPECT_EQ(Poll(), 3);
    EXPECT_FALSE(FileExists(In("COMMON", "SALES.TXT")));
    EXPECT_TRUE(FileExists(In("COMMON", "SALES.ba~")));
    const std::string imported = Bytes(In("COMMON", "SALES.DBS"));
    EXPECT_NE(imported.find("K3"), std::string::npos);
    EXPECT_NE(imported.find("K4"), std::string::npos);
    EXPECT_TRUE(Bytes(In("COMMON", "SALES.HST")) == sales.Bytes());

    EXPECT_TRUE(Bytes(In("MAC01", "JOB.txt")) == exported);
    EXPECT_FALSE(FileExists(In("MAC01", "JOB.DBS")));
    EXPECT_FALSE(FileExists(In("MAC02", "JOB.txt")));
    EXPECT_EQ(RecordCount(In("MAC02", "JOB.DBS")), 2);
    EXPECT_EQ(Bytes(In("MAC04", "DAY.txt")), "K5,e\n");
    EXPECT_FALSE(FileExists(In("MAC04", "DAY.DBS")));
    EXPECT_EQ(RecordCount(In("MAC04", "NOTE.DBS")), 2);

    const std::string line = "Drop file " + In("MAC01", "JOB.txt") + " passed over: the text export of a history\r\n";
    EXPECT_EQ(log.Lines(line), 1u) << log.Text();
    EXPECT_EQ(log.Lines("Drop file " + In("MAC04", "DAY.txt") + " passed over: "), 1u) << log.Text();
    EXPECT_EQ(log.Lines(" passed over: "), 2u) << log.Text();
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(log.Lines(" passed over: "), 2u) << "a file passed over again is not logged again\n" << log.Text();
    EXPECT_EQ(boxes_, 0u);
}

// A text export stays where a session wrote it when the settings change
// afterwards: a pass spares the exports in the folders where the settings
// the server started with have them written, and where the settings file
// has them written now (edited by hand, or by the settings dialog, which
// leaves the settings block as the file says). A slot that has never had
// its exports written into a folder has its text files there imported.
TEST_F(DropFolders, ExportsStayWhereEarlierSettingsHadThemWritten)
{
    const std::string elsewhere = store_.path() + "\\hst\\";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    DbsBytes job;
    job.Add("CODE", 4).Add("QTY", 4).Row("A001   1").Row("A002   2");
    struct Case {
        const char *what;
        // Slot 00 when the server started and in the settings file
        // afterwards; a history folder of nullptr is its default, MAC01.
        const char *startCondition, *startDir, *nowCondition, *nowDir;
        bool reload;  // the settings block follows the file
        bool spared;
    } cases[] = {
        {"export switched off", "2", nullptr, "0", nullptr, true, true},
        {"export switched off by hand", "6", nullptr, "0", nullptr, false, true},
        {"HstDir moved away", "2", nullptr, "2", "hst", true, true},
        {"export switched on by hand", "0", nullptr, "2", nullptr, false, true},
        {"HstDir moved here by hand", "2", "hst", "2", nullptr, false, true},
        {"never exported", "0", nullptr, "0", nullptr, true, false},
        {"always exported elsewhere", "2", "hst", "2", "hst", true, false},
        {"exported elsewhere, then switched off", "2", "hst", "0", nullptr, true, false},
    };
    auto set = [&](const char *condition, const char *dir) {
        WritePrivateProfileStringA("00", "HstCondition", condition, Ini());
        WritePrivateProfileStringA("00", "HstDir", dir ? elsewhere.c_str() : nullptr, Ini());
    };
    for (const Case &c : cases) {
        set(c.startCondition, c.startDir);
        Start();
        ASSERT_TRUE(WriteBytes(In("MAC01", "JOB.hdt"), job.Bytes()));
        ASSERT_EQ(ExportRecordsAsText(In("MAC01", "JOB.hdt").c_str(), In("MAC01", "JOB.txt").c_str(), nullptr, 1), 1);
        Stamp(In("MAC01", "JOB.txt"), -60);
        const std::string exported = Bytes(In("MAC01", "JOB.txt"));
        set(c.nowCondition, c.nowDir);
        if (c.reload) Load();

        Poll();
        if (c.spared) {
            EXPECT_TRUE(Bytes(In("MAC01", "JOB.txt")) == exported) << c.what;
            EXPECT_TRUE(Bytes(In("MAC01", "JOB.hdt")) == job.Bytes()) << c.what;
            EXPECT_FALSE(FileExists(In("MAC01", "JOB.DBS"))) << c.what;
        } else {
            EXPECT_FALSE(FileExists(In("MAC01", "JOB.txt"))) << c.what;
            EXPECT_EQ(RecordCount(In("MAC01", "JOB.DBS")), 2) << c.what;
        }
        for (const char *f : {"JOB.hdt", "JOB.txt", "JOB.DBS", "JOB.ba~"}) DeleteFileA(In("MAC01", f).c_str());
    }
    EXPECT_EQ(boxes_, 0u);
}

// A record of exports that cannot be read (another program holds it) lets
// no drop be imported: any of them may be an export it names. The pass
// waits, with one line, until the record can be read again.
TEST_F(DropFolders, NoDropIsImportedWhileTheRecordOfExportsCannotBeRead)
{
    ThreadLogFile log;
    // An export written before the server started, with settings that
    // export nothing now: only the record spares JOB.txt.
    DbsBytes job;
    job.Add("CODE", 4).Add("QTY", 4).Row("A001   1");
    ASSERT_TRUE(WriteBytes(In("MAC01", "JOB.hdt"), job.Bytes()));
    ASSERT_EQ(ExportRecordsAsText(In("MAC01", "JOB.hdt").c_str(), In("MAC01", "JOB.txt").c_str(), nullptr, 1), 1);
    ASSERT_TRUE(RecordTextExport(ServerSettings.pszDirectory, In("MAC01", "JOB.txt").c_str()));
    Stamp(In("MAC01", "JOB.txt"), -60);
    const std::string exported = Bytes(In("MAC01", "JOB.txt"));
    Drop("MAC01", "NOTE.txt");

    const std::string record = store_.path() + "\\" + EXPORT_RECORD_NAME;
    HANDLE held = CreateFileA(record.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(Poll(), 0);
    CloseHandle(held);
    EXPECT_TRUE(Bytes(In("MAC01", "JOB.txt")) == exported) << "the export taken for a drop";
    EXPECT_FALSE(FileExists(In("MAC01", "JOB.DBS")));
    EXPECT_TRUE(FileExists(In("MAC01", "NOTE.txt"))) << "a drop imported while the record was held";
    EXPECT_EQ(log.Lines("TQEXPORT.LST cannot be read, ec=00000020: no drop is imported until it can"), 1u) << log.Text();

    // Readable again: the drop goes in, the export stays.
    EXPECT_EQ(Poll(), 1);
    EXPECT_TRUE(Bytes(In("MAC01", "JOB.txt")) == exported);
    EXPECT_EQ(RecordCount(In("MAC01", "NOTE.DBS")), 2);
    EXPECT_EQ(log.Lines("TQEXPORT.LST cannot be read, ec=00000020: no drop is imported until it can"), 1u) << log.Text();
    EXPECT_EQ(boxes_, 0u);
}

// The passed-over lines of the main log tell of files an operator may have
// meant as drops. A pattern that takes every file passes over the server's
// own files without a line: the stored kinds, histories, the marks of the
// drop import and the staging files of uploads, imports and merges, also
// one the server drew for a moment and removed while the pass ran. A file
// spared for another reason keeps its one line: the text export of a
// history, a ".tmp" file under another name.
TEST_F(DropFolders, PassedOverLinesTellOnlyOfDrops)
{
    ThreadLogFile log;
    WritePrivateProfileStringA("00", "HstCondition", "2", Ini());
    Start();
    SetStringSlot(&ServerSettings.pszAutoType, "*.*");
    SetStringSlot(&ServerSettings.pszAutoType1, "");
    SetStringSlot(&ServerSettings.pszAutoType2, "");
    const char *own[] = {"SALE.DBS", "SALE.TSF", "SALE.BMP", "SALE.HST", "SALE.HDT", "SALE.BTH",
                         "SALE.TSP", "SALE.tql", "SALE.tqb", "SALE.FMT", "JOB.hdt", "m.tx~",
                         "m.er~", "m.ba~", "m.db~", "TQU1F.tmp", "tqi2a3B.tmp", "TQHFFFF.tmp",
                         "tqh0.tmp", "TQM4B5C.tmp"};
    const char *told[] = {"JOB.txt", "NOTES.tmp", "TQUX.tmp", "TQU12345.tmp", "ZZZ1A.tmp"};
    for (const char *f : own) Drop("MAC01", f, std::string("K9,") + f + "\n");
    for (const char *f : told) Drop("MAC01", f, std::string("K9,") + f + "\n");
    // A name drawn for a moment, gone by the end of the pass: the import
    // of the one drop removes it.
    Drop("MAC01", "JOB1A2B.tmp");
    Drop("MAC01", "NEW.dat");
    struct Restore {
        ~Restore() { g_pfnDropImport = ImportTextToDatabase; }
    } restore;
    static std::string drawn;
    drawn = In("MAC01", "JOB1A2B.tmp");
    g_pfnDropImport = [](const char *target, const char *text) -> int {
        DeleteFileA(drawn.c_str());
        return ImportTextToDatabase(target, text);
    };

    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(RecordCount(In("MAC01", "NEW.DBS")), 2);
    for (const char *f : own) EXPECT_EQ(log.Lines(In("MAC01", f) + " passed over"), 0u) << f << "\n" << log.Text();
    EXPECT_EQ(log.Lines("JOB1A2B.tmp"), 0u) << log.Text();
    for (const char *f : told) {
        EXPECT_EQ(Bytes(In("MAC01", f)), std::string("K9,") + f + "\n") << f;
        EXPECT_EQ(log.Lines(In("MAC01", f) + " passed over: "), 1u) << f << "\n" << log.Text();
    }
    EXPECT_EQ(log.Lines("Drop file " + In("MAC01", "JOB.txt") + " passed over: the text export of a history\r\n"), 1u)
        << log.Text();
    EXPECT_EQ(log.Lines(" passed over: "), sizeof told / sizeof told[0]) << log.Text();
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(log.Lines(" passed over: "), sizeof told / sizeof told[0]) << "each is told of once\n" << log.Text();
    EXPECT_EQ(boxes_, 0u);
}

// HDT_EXT as the settings file names it now spares the files under it on
// its own: also when the server started without it or with another, in
// whatever form the file writes it.
TEST_F(DropFolders, TheHistoryExtensionNamedNowIsSpared)
{
    struct Case {
        const char *atStart, *now;  // HDT_EXT; nullptr: no key
        bool spared;                // A.NHD
    } cases[] = {
        {nullptr, nullptr, false}, {nullptr, ".NHD", true},      {".LHD", ".NHD", true},
        {".LHD", "NHD", true},     {".LHD", "  .nhd  ", true},   {".LHD", "", false},
        {".LHD", nullptr, false},  {".NHD", nullptr, true},      {".LHD", ".NHDX", false},
    };
    for (const Case &c : cases) {
        const std::string name = std::string(c.atStart ? c.atStart : "-") + " then " + (c.now ? c.now : "-");
        WritePrivateProfileStringA("SYSTEM DATA", "HDT_EXT", c.atStart, Ini());
        Start();
        SetStringSlot(&ServerSettings.pszAutoType, "*.*");
        SetStringSlot(&ServerSettings.pszAutoType1, "");
        SetStringSlot(&ServerSettings.pszAutoType2, "");
        WritePrivateProfileStringA("SYSTEM DATA", "HDT_EXT", c.now, Ini());
        Drop("MAC01", "A.NHD");
        Poll();
        EXPECT_EQ(FileExists(In("MAC01", "A.NHD")), c.spared) << name;
        EXPECT_EQ(FileExists(In("MAC01", "A.DBS")), !c.spared) << name;
        for (const char *f : {"A.NHD", "A.DBS", "A.ba~"}) DeleteFileA(In("MAC01", f).c_str());
    }
}

// A file that a pass finds still being written is looked at again on the
// next pass, without a line: not one of another kind's pattern that passes
// it over meanwhile (no schedule of its name), nor a second one for a drop
// that another program holds and writes to now and then.
TEST_F(DropFolders, ADropStillBeingWrittenAddsNoPassedOverLine)
{
    ThreadLogFile log;
    // The second round takes CSV files as databases.
    SetStringSlot(&ServerSettings.pszAutoType, "*.TXT,*.CSV");
    SetStringSlot(&ServerSettings.pszAutoType1, "*.CSV");
    SetStringSlot(&ServerSettings.pszAutoType2, "");
    // Written just now (dated ahead, so that it is new to the pass on any
    // machine).
    ASSERT_TRUE(WriteBytes(In("MAC01", "N.CSV"), "K1,a\nK2,b\n"));
    Stamp(In("MAC01", "N.CSV"), 60);
    Drop("MAC01", "H.TXT");
    HANDLE writer = CreateFileA(In("MAC01", "H.TXT").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const std::string held = "Drop file " + In("MAC01", "H.TXT") + " passed over: another program holds it\r\n";

    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(log.Lines(held), 1u) << log.Text();
    // The writer adds a line.
    DWORD put = 0;
    ASSERT_TRUE(SetFilePointer(writer, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
                WriteFile(writer, "K3,c\n", 5, &put, nullptr) && put == 5);
    Stamp(In("MAC01", "H.TXT"), 60);
    EXPECT_EQ(Poll(), 1) << "N.CSV is taken once it stopped changing";
    EXPECT_EQ(RecordCount(In("MAC01", "N.DBS")), 2);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(log.Lines(held), 1u) << "the held drop is logged again\n" << log.Text();
    EXPECT_EQ(log.Lines("N.CSV passed over"), 0u) << log.Text();
    CloseHandle(writer);
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(RecordCount(In("MAC01", "H.DBS")), 3);
    EXPECT_EQ(log.Lines(" passed over: "), 1u) << log.Text();
    EXPECT_EQ(boxes_, 0u);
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

// The merge of dropped histories writes the histories of COMMON, as the
// sessions do, under the history lock: while a session holds it, the merge
// waits and COMMON's history stays as it is. Its text export into a folder
// that cannot take it fails as a session's does, with a line in the log.
TEST_F(DropFolders, TheHistoryMergeWaitsForTheHistoryLockAndLogsAFailedExport)
{
    ThreadLogFile log;
    const std::string missing = store_.path() + "\\gone\\";
    WritePrivateProfileStringA("00", "HstCondition", "2", Ini());
    WritePrivateProfileStringA("00", "HstDir", missing.c_str(), Ini());
    Load();
    DbsBytes hist;
    hist.Add("CODE", 4).Add("N", 2).Row("A1  01");
    ASSERT_TRUE(WriteBytes(In("COMMON", "DAY.HST"), hist.Bytes()));
    DbsBytes one;
    one.Add("CODE", 4).Add("N", 2).Row("C3  03");
    std::string dropped = one.Bytes();
    PutText(dropped, 156, "DAY.HST");
    ASSERT_TRUE(WriteBytes(In("MAC01", "up.HDT"), dropped));

    EnterHistoryLock();
    std::atomic<DWORD> merger{0};
    std::thread merge([&] {
        merger = GetCurrentThreadId();
        BoxWatch watch;
        MergeDropHistoryFnV();
    });
    DWORD start = GetTickCount();
    while (!IsHistoryLockHeldBy(merger) && GetTickCount() - start < 10000) Sleep(1);
    EXPECT_TRUE(IsHistoryLockHeldBy(merger)) << "the merge does not wait for the history lock";
    EXPECT_EQ(RecordCount(In("COMMON", "DAY.HST")), 1);
    LeaveHistoryLock();
    merge.join();
    EXPECT_EQ(RecordCount(In("COMMON", "DAY.HST")), 2);

    // The merge ran on a thread of its own; this thread's log tells of the
    // export when the merge runs here.
    ASSERT_TRUE(WriteBytes(In("COMMON", "DAY.HST"), hist.Bytes()));
    {
        BoxWatch watch;
        MergeDropHistoryFnV();
    }
    EXPECT_EQ(RecordCount(In("COMMON", "DAY.HST")), 2);
    EXPECT_EQ(log.Lines("<92><ER>ExportRecordsAsText(" + missing + "DAY.txt) failed, ec="), 1u) << log.Text();
}
