// History uploads (UH) and pictures (DP, UP) over real sessions: the
// simulated printer sends its history or picture, and the stored history,
// its text export and the merge into the history database of its format
// follow the slot's HstCondition; pictures go both ways for printer types
// 0 and 1; corrupt uploads are refused and leave the stored files alone;
// two printers uploading into one history both land.
#include "serverfixture.h"
#include "histfixture.h"
#include "net/session.h"
#include "convert/conversions.h"
#include "convert/tqhistory.h"
#include "settings.h"
#include "storedfile.h"
#include "tqlib.h"
#include "importpatch.h"
#include "fulldisk.h"
#include <new>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

using Sim = PrinterSim;

namespace {

// The printer history of the tests: a code and a work date.
TqhBytes History(bool longForm, std::vector<std::string> codes, unsigned qty = 1)
{
    TqhBytes t(longForm);
    t.Add("CODE", 13, 6).Add("DATE", 1, 8);
    for (auto &c : codes) t.Row(c, qty, 26, 12, 14, 10, 0, 0);
    return t;
}

// A database whose format-name column lists the formats.
std::string Linked(std::vector<std::string> formats)
{
    DbsBytes d;
    d.Add("FORMAT", 12, 7);
    for (auto &f : formats) d.Row(f);
    return d.Bytes();
}

unsigned long CountOf(const std::string &path)
{
    std::string b = Bytes(path);
    return b.size() >= 80 ? GetU32(b, 76) : 0;
}

} // namespace

class HistorySessions : public SessionFixture {
protected:
    HistorySessions() { endMs_ = 20000; }
    // A PC history of the test's columns made from a printer history.
    void PutPcHistory(const std::string &path, std::vector<std::string> codes, bool longForm = false)
    {
        ScratchDir d("hsrc");
        ASSERT_TRUE(WriteBytes(d.file("src"), History(longForm, codes).Bytes()));
        auto convert = longForm ? ConvertHistoryToDbs2 : ConvertHistoryToDbs;
        ASSERT_EQ(convert(d.file("src").c_str(), path.c_str(), 0, nullptr), 1);
    }
    // The session log of a slot.
    std::string LogOf(int slot) { return Bytes(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG")); }
    // One V1 upload; the server's last frame.
    std::string Upload(int slot, char kind, const char *word, const std::string &name, const std::string &content)
    {
        Sim p;
        EXPECT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        SimFrame final;
        std::string error;
        EXPECT_TRUE(p.UploadV1(word, Machine(kind, slot), name, content, &final, &error)) << error;
        p.WaitClosed();
        Finish(slot);
        return final.raw;
    }
};

// UH with every HstCondition: the upload is stored (appended, or replacing
// the stored history with bit 0), exported as text only with bit 1
// (overwriting with bit 2), and merged into the history of COMMON whose
// database lists the key behind the mark, with the merged records exported
// beside it with bit 1. Without a match in COMMON the slot folder's history
// takes them; without any, the upload is stored and merged nowhere.
TEST_F(HistorySessions, HistoryUploadByCondition)
{
    const int slot = 2;
    const std::string name = "A◎FMT001";
    const std::string stored = Mac(slot, name + ".HST"), text = Mac(slot, name + ".txt");
    const std::string upload = History(false, {"NEW001"}).Bytes();
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    for (DWORD condition = 0; condition < 8; condition++) {
        SCOPED_TRACE("HstCondition " + std::to_string(condition));
        PutPcHistory(stored, {"OLD001", "OLD002"});
        PutPcHistory(Common("SALES.HST"), {});
        ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT000", " fmt001"})));
        ASSERT_TRUE(WriteBytes(text, "OLD LINE\r\n"));
        DeleteFileA(Mac(slot, "SALES.txt").c_str());
        machines_[slot].dwHstCondition = condition;
        ASSERT_TRUE(Start());
        EXPECT_EQ(Upload(slot, '0', "UH", "0:" + name, upload), Sim::V1("OK", Machine('0', slot), ""));
        StopTqServer();

        EXPECT_EQ(CountOf(stored), (condition & HSTCOND_REPLACE) ? 1u : 3u);
        EXPECT_EQ(CountOf(Common("SALES.HST")), 1u) << "merged in COMMON";
        std::string exported = Bytes(text);
        EXPECT_EQ(exported.find("NEW001") != std::string::npos, (condition & HSTCOND_TEXT_EXPORT) != 0) << exported;
        EXPECT_EQ(exported.find("OLD LINE") != std::string::npos,
                  (condition & (HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE)) !=
                      (HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE))
            << exported;
        std::string merged = Bytes(Mac(slot, "SALES.txt"));
        EXPECT_EQ(merged.find("NEW001") != std::string::npos, (condition & HSTCOND_TEXT_EXPORT) != 0) << merged;
        ExpectNothingLeft();
    }

    // No history of COMMON lists the key: the slot folder's does. Then none
    // at all (and a long-form printer): stored, merged nowhere.
    machines_[slot].dwHstCondition = 0;
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT000"})));
    PutPcHistory(Mac(slot, "LOCAL.HST"), {"L1"});
    ASSERT_TRUE(WriteBytes(Mac(slot, "LOCAL.DBS"), Linked({"FMT001"})));
    const std::string sales = Bytes(Common("SALES.HST"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Upload(slot, '0', "UH", "0:" + name, upload), Sim::V1("OK", Machine('0', slot), ""));
    EXPECT_EQ(CountOf(Mac(slot, "LOCAL.HST")), 2u);
    EXPECT_EQ(Bytes(Common("SALES.HST")), sales);

    const std::string local = Bytes(Mac(slot, "LOCAL.HST"));
    EXPECT_EQ(Upload(slot, 'C', "UH", "0:B◎FMT009", History(true, {"LONG01", "LONG02"}).Bytes()),
              Sim::V1("OK", Machine('C', slot), ""));
    StopTqServer();
    EXPECT_EQ(CountOf(Mac(slot, "B◎FMT009.HST")), 2u);
    EXPECT_EQ(Bytes(Mac(slot, "LOCAL.HST")), local);
    EXPECT_EQ(Bytes(Common("SALES.HST")), sales);
    ExpectNothingLeft();
}

// The storage folder and a slot's history folder named with a last
// character whose second byte has the code of a backslash (表), both given
// without their trailing backslash: the upload is stored, exported as text
// and merged inside them, and a slot without a history folder of its own
// exports into its storage folder. Nothing lands beside the folders.
class HistorySessionsInKanjiFolders : public HistorySessions {
protected:
    HistorySessionsInKanjiFolders() { storeName_ = "帳票表"; }
};

TEST_F(HistorySessionsInKanjiFolders, UploadStoredExportedAndMergedInside)
{
    ScratchDir elsewhere("hst");
    const std::string history = elsewhere.path() + "\\履歴表";
    ASSERT_TRUE(CreateDirectoryA(history.c_str(), nullptr));
    const std::string ini = elsewhere.file("ZOLABEL_TQ.INI");
    WritePrivateProfileStringA("02", "HstDir", history.c_str(), ini.c_str());
    for (int slot : {2, 3}) {
        ReadHstDirFnV(ini.c_str(), (UINT)slot, directory_.c_str(), machines_[slot].szHstDir, MAX_PATH);
        machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT;
    }
    EXPECT_EQ(std::string(machines_[2].szHstDir), history + "\\");
    EXPECT_EQ(std::string(machines_[3].szHstDir), Mac(3));

    PutPcHistory(Common("SALES.HST"), {});
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT001", "FMT002"})));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Upload(2, '0', "UH", "0:A◎FMT001", History(false, {"NEW001"}).Bytes()),
              Sim::V1("OK", Machine('0', 2), ""));
    EXPECT_EQ(Upload(3, '0', "UH", "0:B◎FMT002", History(false, {"NEW002"}).Bytes()),
              Sim::V1("OK", Machine('0', 3), ""));
    StopTqServer();

    EXPECT_EQ(CountOf(Mac(2, "A◎FMT001.HST")), 1u);
    EXPECT_EQ(CountOf(Mac(3, "B◎FMT002.HST")), 1u);
    EXPECT_EQ(CountOf(Common("SALES.HST")), 2u) << "both merged in COMMON";
    EXPECT_NE(Bytes(history + "\\A◎FMT001.txt").find("NEW001"), std::string::npos);
    EXPECT_NE(Bytes(Mac(3, "B◎FMT002.txt")).find("NEW002"), std::string::npos);
    EXPECT_EQ(FilesIn(store_.path()), std::set<std::string>({"SALE.TSF"})) << "beside the storage folder";
    EXPECT_EQ(FilesIn(elsewhere.path()), std::set<std::string>({"ZOLABEL_TQ.INI"})) << "beside the history folder";
    ExpectNothingLeft();
}

// Corrupt histories and pictures, and a history whose stored file another
// program holds open, are answered EX; the stored files stay byte for byte
// and nothing is exported or merged.
TEST_F(HistorySessions, CorruptUploadsChangeNothing)
{
    const int slot = 4;
    machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT;
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    PutPcHistory(Mac(slot, "JOB.HST"), {"OLD001"});
    PutPcHistory(Common("SALES.HST"), {});
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"JOB"})));
    ASSERT_TRUE(WriteBytes(Mac(slot, "SHOT.BMP"), "stored picture"));
    const std::string job = Bytes(Mac(slot, "JOB.HST")), sales = Bytes(Common("SALES.HST"));

    std::string cut = History(false, {"A", "B"}).Bytes();
    cut.resize(cut.size() - 4);
    TqhBytes wide = History(false, {});
    for (int i = 0; i < 96; i++) wide.Add("F", 1, 1);
    wide.Row("X", 1, 26, 1, 1, 0, 0, 0);
    std::string image;
    PutU16(image, 0, 2);
    PutU16(image, 2, 8);
    PutU16(image, 4, 16);
    PutU16(image, 6, 4);
    image += "\x01\x02";   // 8 bytes of rows announced, 2 sent
    struct {
        const char *what, *word;
        std::string name, bytes;
    } cases[] = {
        {"a cut record", "UH", "0:JOB", cut},
        {"101 fields", "UH", "0:JOB", wide.Bytes()},
        {"an image shorter than its header", "UP", "0:SHOT", image},
    };
    ASSERT_TRUE(Start());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Upload(slot, '1', c.word, c.name, c.bytes), Sim::V1("EX", Machine('1', slot), ""));
        EXPECT_EQ(Bytes(Mac(slot, "JOB.HST")), job);
        EXPECT_EQ(Bytes(Common("SALES.HST")), sales);
        EXPECT_EQ(Bytes(Mac(slot, "SHOT.BMP")), "stored picture");
        EXPECT_FALSE(FileExists(Mac(slot, "JOB.txt")));
        ExpectNothingLeft();
    }

    // A sound history whose target another program holds open.
    HANDLE held = CreateFileA(Mac(slot, "JOB.HST").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Upload(slot, '1', "UH", "0:JOB", History(false, {"NEW001"}).Bytes()),
              Sim::V1("EX", Machine('1', slot), ""));
    CloseHandle(held);
    EXPECT_EQ(Bytes(Mac(slot, "JOB.HST")), job);
    EXPECT_EQ(Bytes(Common("SALES.HST")), sales);
    EXPECT_FALSE(FileExists(Mac(slot, "JOB.txt")));
    ExpectNothingLeft();
}

// A history whose header counts records to just under 2 GB takes no append
// that would grow it past what the header's 32-bit size can hold: a UH of
// a server history and a U2 of a labeller history are answered with the
// error reply before the history is copied, the stored file keeps its header
// and size, and the next printer is served. The same uploads append to a
// small history.
TEST_F(HistorySessions, AppendsPastWhatTheHeaderCanCountAreRefused)
{
    const int slot = 5;
    DbsBytes labeller;
    labeller.Add("CODE", 4).Add("QTY", 4).Row("A001   1");
    DbsBytes labellerUpload;
    labellerUpload.Add("CODE", 4).Add("QTY", 4).Row("B001   1").Row("B002   2").Row("B003   3");
    const std::string upload = History(false, {"N1", "N2", "N3"}).Bytes();
    struct {
        const char *what;
        std::string file;
        bool v2;
    } cases[] = {
        {"UH of a server history", "BIG.HST", false},
        {"U2 of a labeller history", "BIG.hdt", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string big = Mac(slot, c.file), small = Mac(slot + 1, c.file);
        for (const std::string &path : {big, small}) {
            if (c.v2) {
                ASSERT_TRUE(WriteBytes(path, labeller.Bytes()));
            } else {
                PutPcHistory(path, {"OLD001"});
            }
        }
        ASSERT_TRUE(MakeNearlyFull(big, 1));
        std::string head;
        int64_t size = 0;
        ASSERT_TRUE(HeadOf(big, 2272, &head, &size));
        ASSERT_GT(size, 0x7FFF0000);

        ASSERT_TRUE(Start());
        for (int s : {slot, slot + 1}) {
            Sim p;
            ASSERT_TRUE(p.Connect(SlotAddress(s).c_str(), port_));
            SimFrame final;
            std::string error;
            bool sent = c.v2 ? p.UploadV2('0', s + 1, c.file, labellerUpload.Bytes(), &final, &error)
                             : p.UploadV1("UH", Machine('0', s), "0:BIG", upload, &final, &error);
            ASSERT_TRUE(sent) << error;
            p.WaitClosed();
            Finish(s);
            if (s == slot) {
                EXPECT_EQ(final.raw, c.v2 ? Sim::V2Word("EX") : Sim::V1("EX", Machine('0', s), ""));
                EXPECT_EQ(Slot(s)->status.nError, ERROR_FILE_TOO_LARGE) << "refused before the copy";
                std::string after;
                int64_t sizeAfter = 0;
                ASSERT_TRUE(HeadOf(big, 2272, &after, &sizeAfter));
                EXPECT_EQ(after, head) << "the stored header is unchanged";
                EXPECT_EQ(sizeAfter, size);
            } else {
                EXPECT_EQ(final.raw, c.v2 ? Sim::V1("OK", "007", "") : Sim::V1("OK", Machine('0', s), ""))
                    << "the next printer is served";
                EXPECT_EQ(CountOf(small), 4u);
            }
        }
        StopTqServer();
        DeleteFileA(big.c_str());
        ExpectNothingLeft();
    }
}

// The history that an upload's key links to holds records to just under
// 2 GB: its merge is refused, the history keeping its header and size, but
// the upload itself is stored and answered OK, so the session's log tells
// the operator that the history is full.
TEST_F(HistorySessions, AMergeIntoAFullHistoryIsLogged)
{
    const int slot = 4;
    PutSetting("System Data", "Log", "1");
    const std::string full = Common("SALES.HST");
    PutPcHistory(full, {"OLD001"});
    ASSERT_TRUE(MakeNearlyFull(full, 1));
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT001"})));
    std::string head;
    int64_t size = 0;
    ASSERT_TRUE(HeadOf(full, 2272, &head, &size));

    ASSERT_TRUE(Start());
    EXPECT_EQ(Upload(slot, '0', "UH", "0:A◎FMT001", History(false, {"N1", "N2", "N3"}).Bytes()),
              Sim::V1("OK", Machine('0', slot), ""));
    StopTqServer();
    EXPECT_EQ(CountOf(Mac(slot, "A◎FMT001.HST")), 3u) << "the upload is stored";
    std::string after;
    int64_t sizeAfter = 0;
    ASSERT_TRUE(HeadOf(full, 2272, &after, &sizeAfter));
    EXPECT_EQ(after, head) << "the full history took records";
    EXPECT_EQ(sizeAfter, size);
    const std::string log = Bytes(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG"));
    EXPECT_NE(log.find("<ER>History " + full + " is full"), std::string::npos) << log;
    DeleteFileA(full.c_str());
    ExpectNothingLeft();
}

// MoveFileExA of the server's code: a move over g_heldTarget that the
// system refuses, while g_held keeps the file open as a download's copy
// does, is counted, and the copy ends then: g_held is closed. With
// g_writerFile named, another program replaces the target by that file at
// that moment.
static ImportPatch *g_movePatch;
static std::string g_heldTarget, g_writerFile;
static HANDLE g_held = INVALID_HANDLE_VALUE;
static std::atomic<int> g_movesRefused;

static BOOL WINAPI MoveWhileACopyHolds(LPCSTR from, LPCSTR to, DWORD flags)
{
    auto move = g_movePatch->original<decltype(&MoveFileExA)>();
    BOOL moved = move(from, to, flags);
    if (!moved && to && _stricmp(to, g_heldTarget.c_str()) == 0 && g_held != INVALID_HANDLE_VALUE) {
        DWORD ec = GetLastError();
        g_movesRefused++;
        CloseHandle(g_held);
        g_held = INVALID_HANDLE_VALUE;
        if (!g_writerFile.empty()) move(g_writerFile.c_str(), to, MOVEFILE_REPLACE_EXISTING);
        SetLastError(ec);
    }
    return moved;
}

// The databases of COMMON\A.HST and of the smaller COMMON\B.HST both list
// the key of an upload, and A comes first. A merge into A that fails is
// logged, naming A, the records and why, and B takes them, with a line
// that names B: A's staging copy meets a full disk, or another writer
// holds A's turn (an upload of A's name) longer than the merge waits for
// it. A with fewer fields than the upload is passed over without a line,
// and so B takes the records without one. A held open by a download's copy
// when the merge comes to replace it, and let go within the merge's
// retries, takes them; when another program replaces A at that moment, the
// merge is made again on its file, whose records stay, the uploaded one
// after them. In each case the upload is stored and answered OK.
TEST_F(HistorySessions, AFailedMergeIsLoggedAndTheSearchGoesOn)
{
    const int slot = 8;
    PutSetting("System Data", "Log", "1");
    const std::string a = Common("A.HST"), b = Common("B.HST");
    std::vector<std::string> many;
    for (int i = 0; i < 2000; i++) many.push_back("A" + std::to_string(i));
    DbsBytes narrow;
    narrow.Add("CODE", 6).Row("N1");
    ScratchDir writer("hwrt");
    enum Trouble { NONE, FULL_DISK, TURN_HELD, COPY_HOLDS, WRITER_REPLACES };
    struct {
        const char *what;
        bool narrow;
        Trouble trouble;
        bool aTakes;
        const char *why;   // the reason the line for A gives; nullptr: no line
    } cases[] = {
        {"no room for A's staging copy", false, FULL_DISK, false, "its staging copy cannot be made, ec=00000070"},
        {"another writer holds A's turn", false, TURN_HELD, false, "another writer holds it, ec=000005B4"},
        {"A has fewer fields than the upload", true, NONE, false, nullptr},
        {"a download's copy holds A for a moment", false, COPY_HOLDS, true, nullptr},
        {"another program replaces A meanwhile", false, WRITER_REPLACES, true, nullptr},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.narrow) {
            ASSERT_TRUE(WriteBytes(a, narrow.Bytes()));
        } else {
            PutPcHistory(a, many);
        }
        PutPcHistory(b, {"B1"});
        ASSERT_TRUE(WriteBytes(Common("A.DBS"), Linked({"FMT001"})));
        ASSERT_TRUE(WriteBytes(Common("B.DBS"), Linked({"FMT001"})));
        DeleteFileA(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG").c_str());
        g_writerFile.clear();
        if (c.trouble == WRITER_REPLACES) {
            g_writerFile = writer.file("A.HST");
            PutPcHistory(g_writerFile, {"W1", "W2"});
        }
        const unsigned long aCount = c.trouble == WRITER_REPLACES ? 2 : CountOf(a), bCount = CountOf(b);
        const std::string aBefore = Bytes(a);
        ASSERT_TRUE(Start());
        {
            std::unique_ptr<FillingDisk> disk;
            std::unique_ptr<ImportPatch> move;
            HANDLE turn = nullptr;
            if (c.trouble == FULL_DISK) {
                // Room for B's staging copy, not for A's.
                disk.reset(new FillingDisk(
                    GetModuleHandleA(nullptr), [](const char *name) { return _strnicmp(name, "TQM", 3) == 0; }, 32768));
                ASSERT_TRUE(disk->ok());
            }
            if (c.trouble == TURN_HELD) {
                // As a session holds it while it stores an upload of A.
                turn = LockStoredFile(a.c_str());
                ASSERT_TRUE(turn);
            }
            if (c.trouble == COPY_HOLDS || c.trouble == WRITER_REPLACES) {
                // Opened as a download's copy opens the stored file.
                g_held = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(g_held, INVALID_HANDLE_VALUE);
                g_heldTarget = a;
                g_movesRefused = 0;
                move.reset(new ImportPatch(GetModuleHandleA(nullptr), "kernel32.dll", "MoveFileExA",
                                           (void *)MoveWhileACopyHolds));
                ASSERT_TRUE(move->ok());
                g_movePatch = move.get();
            }
            EXPECT_EQ(Upload(slot, '0', "UH", "0:UP◎FMT001", History(false, {"NEW1"}).Bytes()),
                      Sim::V1("OK", Machine('0', slot), ""));
            UnlockStoredFile(turn);
            if (disk) {
                EXPECT_GT(disk->refused(), 0) << "A's staging copy found room";
            }
            if (move) {
                EXPECT_GT(g_movesRefused.load(), 0) << "the copy never kept A from being replaced";
                if (g_held != INVALID_HANDLE_VALUE) CloseHandle(g_held);
                g_held = INVALID_HANDLE_VALUE;
                g_movePatch = nullptr;
            }
        }
        StopTqServer();
        EXPECT_EQ(CountOf(a), aCount + (c.aTakes ? 1 : 0));
        if (!c.aTakes) {
            EXPECT_TRUE(Bytes(a) == aBefore) << "A changed";
        }
        if (c.trouble == WRITER_REPLACES) {
            PcHistory h = ReadPc(a);
            ASSERT_EQ(h.recordCount(), 3u);
            EXPECT_EQ(h.Record(0).substr(0, 6), std::string("W1\0\0\0\0", 6));
            EXPECT_EQ(h.Record(1).substr(0, 6), std::string("W2\0\0\0\0", 6));
            EXPECT_EQ(h.Record(2).substr(0, 6), std::string("NEW1\0\0", 6));
        }
        EXPECT_EQ(CountOf(b), bCount + (c.aTakes ? 0 : 1));
        const std::string log = LogOf(slot), line = "<ER>History " + a + " ";
        const std::string took = "History " + b + " took the 1 uploaded records in place of " + a + "\r\n";
        if (c.why) {
            EXPECT_NE(log.find(line + "cannot take the 1 uploaded records: " + c.why + "\r\n"), std::string::npos)
                << log;
            EXPECT_NE(log.find(took), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find(line), std::string::npos) << log;
            EXPECT_EQ(log.find(" took the "), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("<ER>History " + b), std::string::npos) << log;
        ExpectNothingLeft();
    }
}

// A text export that the disk cannot take whole leaves no part of its rows:
// the export of the upload and that of the records merged into SALES.HST,
// both appended, keep their bytes, and the session's log has the export's
// failure line for each, while the upload is stored and merged all the
// same; an overwriting export leaves an empty file. With room, each export
// takes every row. The rows fill more than one of the export's buffers.
TEST_F(HistorySessions, AnExportCutShortLeavesTheTextAsItWas)
{
    const int slot = 9;
    PutSetting("System Data", "Log", "1");
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    std::vector<std::string> codes;
    for (int i = 0; i < 1500; i++) {
        char code[8];
        snprintf(code, sizeof code, "N%05d", i);
        codes.push_back(code);
    }
    const std::string upload = History(false, codes).Bytes();
    const std::string own = Mac(slot, "FMT001.txt"), merged = Mac(slot, "SALES.txt"), old = "OLD LINE\r\n";
    const std::string ownLine = "<92><ER>ExportRecordsAsText(" + own + ") failed",
                      mergedLine = "<92><ER>ExportRecordsAsText(" + merged + ") failed";
    // Room for a buffer of rows past the old line, not for all of them.
    const LONGLONG part = 40000, all = 1 << 30;
    struct {
        const char *what;
        DWORD condition;
        LONGLONG room;
    } cases[] = {
        {"appended, room for part of the rows", HSTCOND_TEXT_EXPORT, part},
        {"overwritten, room for part of the rows", HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE, part},
        {"appended, room for every row", HSTCOND_TEXT_EXPORT, all},
        {"overwritten, room for every row", HSTCOND_TEXT_EXPORT | HSTCOND_TEXT_OVERWRITE, all},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool cut = c.room != all, overwrite = (c.condition & HSTCOND_TEXT_OVERWRITE) != 0;
        machines_[slot].dwHstCondition = c.condition;
        PutPcHistory(Mac(slot, "FMT001.HST"), {"OLD001"});
        PutPcHistory(Common("SALES.HST"), {"OLD002"});
        ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"FMT001"})));
        ASSERT_TRUE(WriteBytes(own, old));
        ASSERT_TRUE(WriteBytes(merged, old));
        DeleteFileA(logs_.file("TQS_LOG" + std::to_string(slot + 1) + ".LOG").c_str());
        ASSERT_TRUE(Start());
        {
            auto texts = [](const char *name) {
                return _stricmp(name, "FMT001.txt") == 0 || _stricmp(name, "SALES.txt") == 0;
            };
            FillingDisk disk(GetModuleHandleA("ZSLib.dll"), texts, c.room);
            ASSERT_TRUE(disk.ok());
            EXPECT_EQ(Upload(slot, '0', "UH", "0:FMT001", upload), Sim::V1("OK", Machine('0', slot), ""));
            EXPECT_EQ(disk.refused() > 0, cut);
        }
        StopTqServer();
        EXPECT_EQ(CountOf(Mac(slot, "FMT001.HST")), 1u + codes.size()) << "the upload was not stored";
        EXPECT_EQ(CountOf(Common("SALES.HST")), 1u + codes.size()) << "the upload was not merged";
        const std::string log = LogOf(slot);
        for (auto &t : {std::make_pair(own, overwrite), std::make_pair(merged, false)}) {
            SCOPED_TRACE(t.first);
            const std::string text = Bytes(t.first);
            const bool appended = !t.second;
            if (cut) {
                EXPECT_TRUE(text == (appended ? old : "")) << text.size() << " bytes";
            } else {
                EXPECT_EQ(text.compare(0, old.size(), old) == 0, appended);
                size_t lines = 0;
                for (char ch : text) lines += ch == '\n';
                EXPECT_EQ(lines, codes.size() + (appended ? 1 : 0));
                EXPECT_NE(text.find("N01499"), std::string::npos);
            }
        }
        EXPECT_EQ(log.find(ownLine) != std::string::npos, cut) << log;
        EXPECT_EQ(log.find(mergedLine) != std::string::npos, cut) << log;
        ExpectNothingLeft();
    }
}

// Pictures for printer types 0 and 1: a download is the printer image of
// the stored BMP, an upload is stored as the BMP of the printer image.
TEST_F(HistorySessions, PicturesBothWays)
{
    const int slot = 1;
    ScratchDir d("pics");
    // A 1-bit BMP of 20 x 3 dots, palette black then white.
    std::string bmp(62, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(bmp, 2, 62 + 12);
    PutU32(bmp, 10, 62);
    PutU32(bmp, 14, 40);
    PutU32(bmp, 18, 20);
    PutU32(bmp, 22, 3);
    PutU16(bmp, 26, 1);
    PutU16(bmp, 28, 1);
    PutU32(bmp, 46, 2);
    PutText(bmp, 58, "\xFF\xFF\xFF");
    bmp += std::string("\x0F\xF0\x30\x00\xAA\x55\xF0\x00\x00\xFF\x00\x00", 12);
    ASSERT_TRUE(WriteBytes(Mac(slot, "LOGO.BMP"), bmp));
    ASSERT_TRUE(WriteBytes(d.file("logo.bmp"), bmp));
    ASSERT_EQ(Bmp2TQImageFnSW(d.file("logo.bmp").c_str(), d.file("logo.tqi").c_str()), 0);
    const std::string image = Bytes(d.file("logo.tqi"));
    ASSERT_EQ(TQImage2BmpFnSW(d.file("logo.tqi").c_str(), d.file("back.bmp").c_str()), 0);
    const std::string back = Bytes(d.file("back.bmp"));

    ASSERT_TRUE(Start());
    for (char kind : {'0', '1'}) {
        SCOPED_TRACE(std::string("kind ") + kind);
        Sim p;
        ASSERT_TRUE(p.Connect(SlotAddress(slot).c_str(), port_));
        std::string got, error;
        ASSERT_TRUE(p.DownloadV1("DP", Machine(kind, slot), "0:LOGO", &got, &error)) << error;
        Finish(slot);
        EXPECT_EQ(Hex(got), Hex(image));

        DeleteFileA(Mac(slot, "SHOT.BMP").c_str());
        EXPECT_EQ(Upload(slot, kind, "UP", "0:SHOT", image), Sim::V1("OK", Machine(kind, slot), ""));
        EXPECT_EQ(Hex(Bytes(Mac(slot, "SHOT.BMP"))), Hex(back));
    }
    ExpectNothingLeft();
}

// Two printers upload into one history of COMMON at the same time: every
// record of both lands.
TEST_F(HistorySessions, TwoPrintersIntoOneHistory)
{
    PutPcHistory(Common("SHARED.HST"), {"START"});
    std::vector<std::string> a, b;
    for (int i = 0; i < 150; i++) {
        a.push_back("A" + std::to_string(i));
        b.push_back("B" + std::to_string(i));
    }
    const std::string ua = History(false, a).Bytes(), ub = History(false, b).Bytes();
    ASSERT_TRUE(Start());
    const int rounds = 2;
    for (int r = 0; r < rounds; r++) {
        std::atomic<int> ok{0};
        auto send = [&](int slot, const std::string &bytes) {
            Sim p;
            if (!p.Connect(SlotAddress(slot).c_str(), port_)) return;
            SimFrame final;
            if (p.UploadV1("UH", Machine('0', slot), "0:SHARED", bytes, &final) &&
                final.raw == Sim::V1("OK", Machine('0', slot), ""))
                ok++;
            p.WaitClosed();
        };
        std::thread ta(send, 6, ua), tb(send, 7, ub);
        ta.join();
        tb.join();
        EXPECT_EQ(ok.load(), 2);
        ASSERT_TRUE(shell_.WaitEnded(ended_ += 2, 20000));
        ASSERT_TRUE(WaitSlotFree(6));
        ASSERT_TRUE(WaitSlotFree(7));
    }
    PcHistory h = ReadPc(Common("SHARED.HST"));
    ASSERT_EQ(h.recordCount(), 1u + rounds * 300);
    EXPECT_EQ(h.fileSize(), h.bytes.size());
    std::set<std::string> codes;
    for (unsigned long r = 0; r < h.recordCount(); r++) codes.insert(h.Record(r).substr(0, 6).c_str());
    EXPECT_EQ(codes.size(), 301u);
    ExpectNothingLeft();
}

// Stopping the server never forces a session that writes a history or waits
// to: the stop waits until the history lock is free, and the upload lands.
TEST_F(HistorySessions, StopWaitsForAHistoryWrite)
{
    const int slot = 3;
    ASSERT_TRUE(Start());
    struct Held {
        bool on = true;
        Held() { EnterHistoryLock(); }
        void Release()
        {
            if (on) LeaveHistoryLock();
            on = false;
        }
        ~Held() { Release(); }
    } held;
    const std::string upload = History(false, {"S1"}).Bytes();
    std::thread printer([&] {
        Sim p;
        SimFrame final;
        if (p.Connect(SlotAddress(slot).c_str(), port_)) p.UploadV1("UH", Machine('0', slot), "0:STOPPED", upload, &final);
    });
    DWORD start = GetTickCount();
    while (!IsHistoryLockHeldBy(Slot(slot)->dwThreadId) && GetTickCount() - start < 15000) Sleep(10);
    EXPECT_TRUE(IsHistoryLockHeldBy(Slot(slot)->dwThreadId)) << "the session never came to the history";
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        StopTqServer();
        stopped = true;
    });
    Sleep(2500);
    EXPECT_FALSE(stopped.load()) << "the stop did not wait for the history write";
    held.Release();
    stopper.join();
    printer.join();
    EXPECT_EQ(CountOf(Mac(slot, "STOPPED.HST")), 1u);
}

// Calls that throw, as an allocation can, once a store has made its
// temporary file: the library's GetTempFileNameFnPUB while the calling
// thread holds the history lock (the text export of an uploaded history),
// or MoveFileExA of a file whose name begins with the prefix given.
static ImportPatch *g_throwing;
static const char *g_throwPrefix;

static char *WINAPI LibraryTempNameThatThrows(char *name)
{
    if (IsHistoryLockHeldBy(GetCurrentThreadId())) throw std::bad_alloc();
    return g_throwing->original<decltype(&GetTempFileNameFnPUB)>()(name);
}

static BOOL WINAPI MoveThatThrows(LPCSTR from, LPCSTR to, DWORD flags)
{
    const char *name = from ? strrchr(from, '\\') : nullptr;
    if (name && _strnicmp(name + 1, g_throwPrefix, strlen(g_throwPrefix)) == 0)
        throw std::bad_alloc();
    return g_throwing->original<decltype(&MoveFileExA)>()(from, to, flags);
}

// An exception in a store leaves none of its temporary files behind: the
// converted history of UH (its text export throws, once the history is
// stored: the printer is answered OK, so that it does not send the records
// again, and the history counts them once), the staging file of a stored
// upload (its move throws: EX, and the stored file stays as it was).
TEST_F(HistorySessions, AnExceptionInAStoreLeavesNoTemporaryFile)
{
    const int slot = 4;
    machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT;
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    PutPcHistory(Mac(slot, "KEPT.HST"), {"OLD1"});
    ASSERT_TRUE(WriteBytes(Mac(slot, "KEPT.tqb"), "old binary"));
    ASSERT_TRUE(Start());
    struct Case {
        const char *what, *library, *function, *word, *stored;
        void *replacement;
        std::string upload, before;
        bool stores;
    } cases[] = {
        {"a history", "ZSLib.dll", "GetTempFileNameFnPUB", "UH", nullptr, (void *)LibraryTempNameThatThrows,
         History(false, {"NEW1"}).Bytes(), "", true},
        {"a binary", "kernel32.dll", "MoveFileExA", "UB", "KEPT.tqb", (void *)MoveThatThrows, "new binary",
         "old binary", false},
    };
    g_throwPrefix = "TQU";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long kept = CountOf(Mac(slot, "KEPT.HST"));
        {
            ImportPatch patch(GetModuleHandleA(nullptr), c.library, c.function, c.replacement);
            ASSERT_TRUE(patch.ok());
            g_throwing = &patch;
            EXPECT_EQ(Upload(slot, '0', c.word, "0:KEPT", c.upload),
                      Sim::V1(c.stores ? "OK" : "EX", Machine('0', slot), ""));
            g_throwing = nullptr;
        }
        EXPECT_EQ((Slot(slot)->status.wFlags & STATUS_FLAG_FAILED) != 0, !c.stores);
        if (c.stored) {
            EXPECT_TRUE(Bytes(Mac(slot, c.stored)) == c.before);
        } else {
            EXPECT_EQ(CountOf(Mac(slot, "KEPT.HST")), kept + 1);
        }
        EXPECT_FALSE(FileExists(Mac(slot, "KEPT.txt")));
        ExpectNothingLeft();
    }
}

// ReadFile watching the reads of whole records (g_recordSize bytes or more)
// from the file of g_scanSize bytes, the linked database of a merge: the
// first waits until the server stops, so that the stop finds the scan
// begun, and the reads begun after the stop are counted.
static ImportPatch *g_readPatch;
static LONGLONG g_scanSize;
static DWORD g_recordSize;
static HANDLE g_scanBegun;
static std::atomic<long> g_scanReads, g_readsAfterStop;

static BOOL WINAPI ReadWatched(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED ov)
{
    LARGE_INTEGER size;
    if (n >= g_recordSize && GetFileSizeEx(h, &size) && size.QuadPart == g_scanSize) {
        if (TqServer.nQuit) g_readsAfterStop++;
        if (g_scanReads++ == 0) {
            SetEvent(g_scanBegun);
            DWORD start = GetTickCount();
            while (!TqServer.nQuit && GetTickCount() - start < 60000) Sleep(1);
        }
    }
    return g_readPatch->original<decltype(&ReadFile)>()(h, buf, n, got, ov);
}

// A stop while a merge looks for the key of an upload in a linked database
// of 300 MB ends the scan between two of its reads: the session ends at
// once, the upload is stored, and the history it was to be merged into
// stays as it was.
TEST_F(HistorySessions, AStopEndsTheScanOfALargeLinkedDatabase)
{
    const int slot = 5;
    PutPcHistory(Common("SALES.HST"), {"OLD1"});
    const std::string sales = Bytes(Common("SALES.HST"));
    // 75,000 records of 4,000 bytes, none of which lists the key: past the
    // field table, a hole of the file system.
    const long records = 75000;
    g_recordSize = 4000;
    DbsBytes d;
    d.Add("FORMAT", 12, 7).Add("REST", (long)g_recordSize - 12);
    d.declaredCount = records;
    const std::string head = d.Header() + d.FieldTable();
    g_scanSize = (LONGLONG)head.size() + (LONGLONG)records * g_recordSize;
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), head));
    {
        HANDLE f = CreateFileA(Common("SALES.DBS").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        end.QuadPart = g_scanSize;
        bool sized = SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f);
        CloseHandle(f);
        ASSERT_TRUE(sized);
    }
    ASSERT_TRUE(Start());
    g_scanBegun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_scanReads = 0;
    g_readsAfterStop = 0;
    ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "ReadFile", (void *)ReadWatched);
    ASSERT_TRUE(patch.ok());
    g_readPatch = &patch;
    const std::string upload = History(false, {"NEW1"}).Bytes();
    std::thread printer([&] {
        Sim p;
        SimFrame final;
        if (p.Connect(SlotAddress(slot).c_str(), port_)) p.UploadV1("UH", Machine('0', slot), "0:SCAN01", upload, &final);
        p.WaitClosed();
    });
    bool scanning = WaitForSingleObject(g_scanBegun, 60000) == WAIT_OBJECT_0;
    EXPECT_TRUE(scanning) << "the merge never scanned the linked database";
    HANDLE stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread stopper([&] {
        StopTqServer();
        SetEvent(stopped);
    });
    // A guard against a hang only: the reads tell whether the scan gave up.
    EXPECT_EQ(WaitForSingleObject(stopped, 120000), WAIT_OBJECT_0) << "the stop waited for the whole scan";
    stopper.join();
    printer.join();
    CloseHandle(stopped);
    CloseHandle(g_scanBegun);
    EXPECT_LE(g_readsAfterStop.load(), 1) << "the scan went on after the stop, " << g_scanReads.load() << " reads";
    EXPECT_EQ(Bytes(Common("SALES.HST")), sales) << "the merge given up changed the history";
    EXPECT_EQ(CountOf(Mac(slot, "SCAN01.HST")), 1u) << "the upload was not stored";
    ExpectNothingLeft();
}

// Calls that throw once a temporary file of a history upload exists: the
// flush of a history's staging file (TQH*.tmp) in g_stagingFolder, a write
// of a merge's staging file (TQM*.tmp), and the library's text export, for
// which the records were copied into a record file (ZOL*.tmp).
static std::string g_stagingFolder;

static BOOL WINAPI FlushThatThrows(HANDLE h)
{
    if (!FilesIn(g_stagingFolder, "TQH*.tmp").empty()) throw std::bad_alloc();
    return g_throwing->original<decltype(&FlushFileBuffers)>()(h);
}

static bool MergeWriteThatThrows(HANDLE, const void *, DWORD)
{
    throw std::bad_alloc();
}

static short WINAPI TextExportThatThrows(HWND, HstExportSt *, char *, BYTE, int)
{
    throw std::bad_alloc();
}

// An exception once a temporary file of a history upload exists leaves no
// temporary file and no file open: the staging file of the stored
// history's append (the stored history open without sharing: EX, nothing
// stored), that of the merge into the history of COMMON (that history
// open), the record file of the text export. An exception after the
// upload is stored is logged and answered OK, so that the printer does not
// send the records again: the stored history counts them once, and so does
// the history of COMMON when its merge was done. The next upload of the
// history is stored, exported and merged.
TEST_F(HistorySessions, AnExceptionAfterATemporaryFileLeavesNoFileOpen)
{
    const int slot = 6;
    machines_[slot].dwHstCondition = HSTCOND_TEXT_EXPORT;
    lstrcpynA(machines_[slot].szHstDir, Mac(slot).c_str(), MAX_PATH);
    PutPcHistory(Mac(slot, "KEPT.HST"), {"OLD1"});
    PutPcHistory(Common("SALES.HST"), {"OLD2"});
    ASSERT_TRUE(WriteBytes(Common("SALES.DBS"), Linked({"KEPT"})));
    g_stagingFolder = Mac(slot);
    auto *const write = g_pfnHistoryStagingWrite;
    ASSERT_TRUE(Start());
    struct Case {
        const char *what, *library, *function;
        void *replacement;
        bool stored, merged;
    } cases[] = {
        {"the append's staging file", "kernel32.dll", "FlushFileBuffers", (void *)FlushThatThrows, false, false},
        {"the merge's staging file", nullptr, nullptr, nullptr, true, false},
        {"the text export's record file", "ZSLib.dll", "SaveTextDatabaseFnSW", (void *)TextExportThatThrows, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(Mac(slot, "KEPT.txt").c_str());
        const unsigned long keptBefore = CountOf(Mac(slot, "KEPT.HST")), mergedBefore = CountOf(Common("SALES.HST"));
        {
            std::unique_ptr<ImportPatch> patch;
            if (c.library) {
                patch.reset(new ImportPatch(GetModuleHandleA(nullptr), c.library, c.function, c.replacement));
                ASSERT_TRUE(patch->ok());
                g_throwing = patch.get();
            } else {
                g_pfnHistoryStagingWrite = MergeWriteThatThrows;
            }
            EXPECT_EQ(Upload(slot, '0', "UH", "0:KEPT", History(false, {"LOST"}).Bytes()),
                      Sim::V1(c.stored ? "OK" : "EX", Machine('0', slot), ""));
            g_throwing = nullptr;
            g_pfnHistoryStagingWrite = write;
        }
        ExpectNothingLeft();
        EXPECT_EQ(CountOf(Mac(slot, "KEPT.HST")), keptBefore + (c.stored ? 1 : 0));
        EXPECT_EQ(CountOf(Common("SALES.HST")), mergedBefore + (c.merged ? 1 : 0));

        const unsigned long kept = CountOf(Mac(slot, "KEPT.HST")), merged = CountOf(Common("SALES.HST"));
        EXPECT_EQ(Upload(slot, '0', "UH", "0:KEPT", History(false, {"NEXT"}).Bytes()),
                  Sim::V1("OK", Machine('0', slot), ""));
        EXPECT_EQ(CountOf(Mac(slot, "KEPT.HST")), kept + 1);
        EXPECT_EQ(CountOf(Common("SALES.HST")), merged + 1);
        EXPECT_NE(Bytes(Mac(slot, "KEPT.txt")).find("NEXT"), std::string::npos);
        ExpectNothingLeft();
    }
}
