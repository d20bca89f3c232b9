// The room that the copies of downloads take in the library's temp folder:
// which copy the volume's free room admits, what a copy holds while it
// writes and after it ends, and what each step that makes a download's copy
// counts as written.
#include "temproom.h"
#include "convert/conversions.h"
#include "storedfile.h"
#include "tempvolume.h"
#include "tqdbs_testkit.h"
#include "tqlib.h"
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace {

const int64_t KB = 1024, MB = 1024 * KB, GB = 1024 * MB;

int64_t SizeOf(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa)) return -1;
    return ((int64_t)fa.nFileSizeHigh << 32) | fa.nFileSizeLow;
}

}  // namespace

// A copy is refused only when the room it would leave, beside what the
// copies in progress will still write, is less than what it puts in the
// folder, up to 256 MB: small copies pass on a nearly full volume, large
// ones keep a spare. A refused copy takes nothing; a taken one adds its
// peak, and every copy gives its room back at its end.
TEST(TempRoom, ACopyIsTakenWhenItLeavesRoomAsLargeAsItself)
{
    struct {
        const char *what;
        int64_t free, held, peak;
        bool taken;
    } cases[] = {
        {"a 2 KB format, 200 MB free", 200 * MB, 0, 2 * KB, true},
        {"a 2 KB format, 5 MB free", 5 * MB, 0, 2 * KB, true},
        {"a 10 KB database and its records, 5 MB free", 5 * MB, 0, 20 * KB, true},
        {"a copy that leaves its own size", 20 * KB, 0, 10 * KB, true},
        {"a copy that leaves a byte less than its own size", 20 * KB - 1, 0, 10 * KB, false},
        {"300 MB, leaving 256 MB", 556 * MB, 0, 300 * MB, true},
        {"300 MB, leaving a byte less than 256 MB", 556 * MB - 1, 0, 300 * MB, false},
        {"5 GB, 5.1 GB free", 51 * GB / 10, 0, 5 * GB, false},
        {"5 GB, 6 GB free", 6 * GB, 0, 5 * GB, true},
        {"a 400 MB record file sent as it is, twice over at its peak, 700 MB free", 700 * MB, 0, 800 * MB, false},
        {"a 400 MB copy, 700 MB free", 700 * MB, 0, 400 * MB, true},
        {"200 MB beside a copy that will still write 100 MB, 1 GB free", GB, 100 * MB, 200 * MB, true},
        {"200 MB beside copies that will still write 700 MB, 1 GB free", GB, 700 * MB, 200 * MB, false},
    };
    TempVolume volume;
    ASSERT_TRUE(volume.ok());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            volume.SetFree(1ull << 42);
            TempRoomHeld inProgress;
            if (c.held) {
                ASSERT_TRUE(inProgress.Take(c.held));
            }
            volume.SetFree((ULONGLONG)c.free);
            TempRoomHeld copy;
            EXPECT_EQ(copy.Take(c.peak), c.taken);
            EXPECT_EQ(TempRoomStillTaken(), c.held + (c.taken ? c.peak : 0));
        }
        EXPECT_EQ(TempRoomStillTaken(), 0) << "room stays taken after the copies";
    }
}

// What a copy writes is given back as it is written, by the thread that
// makes the copy only, and never more than the copy took; the rest comes
// back at the copy's end.
TEST(TempRoom, ACopyHoldsWhatItWillStillWrite)
{
    TempVolume volume;
    ASSERT_TRUE(volume.ok());
    {
        TempRoomHeld copy;
        ASSERT_TRUE(copy.Take(600 * MB));
        TempRoomWritten(500 * MB);
        EXPECT_EQ(TempRoomStillTaken(), 100 * MB);
        // An upload written on a thread of its own is no copy's.
        std::thread([] { TempRoomWritten(50 * MB); }).join();
        EXPECT_EQ(TempRoomStillTaken(), 100 * MB);
        std::thread([] {
            TempRoomHeld other;
            ASSERT_TRUE(other.Take(10 * MB));
            TempRoomWritten(4 * MB);
            EXPECT_EQ(TempRoomStillTaken(), 106 * MB);
        }).join();
        EXPECT_EQ(TempRoomStillTaken(), 100 * MB) << "the other copy's end";
        TempRoomWritten(200 * MB);
        EXPECT_EQ(TempRoomStillTaken(), 0) << "a copy that writes past its peak";
    }
    EXPECT_EQ(TempRoomStillTaken(), 0);
    // A copy refused leaves its thread's writes uncounted: they give back
    // none of the room that a copy in progress on another thread holds,
    // also after the refused copy's end.
    {
        TempRoomHeld inProgress;
        ASSERT_TRUE(inProgress.Take(10 * MB));
        volume.SetFree(MB);
        std::thread([] {
            {
                TempRoomHeld refused;
                EXPECT_FALSE(refused.Take(GB));
                TempRoomWritten(MB);
                EXPECT_EQ(TempRoomStillTaken(), 10 * MB);
            }
            TempRoomWritten(MB);
            EXPECT_EQ(TempRoomStillTaken(), 10 * MB);
        }).join();
    }
    EXPECT_EQ(TempRoomStillTaken(), 0);
    // On a thread whose copy is in progress, a copy refused beside it
    // leaves the thread's writes to that copy, during and after the
    // refused copy's scope.
    volume.SetFree(GB);
    {
        TempRoomHeld inProgress;
        ASSERT_TRUE(inProgress.Take(10 * MB));
        {
            TempRoomHeld refused;
            EXPECT_FALSE(refused.Take(GB));
            TempRoomWritten(4 * MB);
            EXPECT_EQ(TempRoomStillTaken(), 6 * MB) << "the writes went to the refused copy";
        }
        TempRoomWritten(2 * MB);
        EXPECT_EQ(TempRoomStillTaken(), 4 * MB) << "the writes after the refused copy's end";
    }
    EXPECT_EQ(TempRoomStillTaken(), 0);
}

// Each step that makes the file a download sends counts every byte it puts
// in the temp folder, the copy it keeps beside the result included, and
// puts no more there at its peak than the room its download takes: once
// the stored file over, or twice over for the steps that keep a second
// copy.
TEST(TempRoom, EachStepOfADownloadCountsWhatItWrites)
{
    ScratchDir dir;
    const std::string plain = dir.file("plain.tq"), scrambled = dir.file("scr.tq");
    DbsBytes db;
    db.Add("CODE", 8).Add("NAME", 40);
    for (int i = 0; i < 2000; i++) db.Values({"C" + std::to_string(i), "name " + std::to_string(i)});
    const int64_t dbRecords = 2000 * 48;
    PcFile preset = PcPreset();
    for (int i = 0; i < 50; i++)
        preset.Row({"K" + std::to_string(i), "", "", "caption", "12", "3", "7", "1", "0", "3", "4", "2"});
    const int64_t presetRecords = 50 * (4 + 3 + 2 + 24 + 3 * 3 + 5);
    TqFile printerDb;
    printerDb.Add(1, 60, "A");
    for (int i = 0; i < 2000; i++) printerDb.Row({"row " + std::to_string(i)});
    ASSERT_TRUE(WriteBytes(plain, printerDb.Bytes()));
    ASSERT_TRUE(EncodeFnBL(plain.c_str(), scrambled.c_str()));
    const int64_t scrambledSize = SizeOf(scrambled);

    using Step = std::function<bool(const char *, const char *)>;
    struct {
        const char *what;
        std::string stored;
        Step step;
        int times;       // the room taken, in stored files
        int64_t beside;  // written beside the file to send
    } cases[] = {
        {"a plain copy", std::string(300000, '\x5A'), [](const char *s, const char *d) { return CopyStoredFile(s, d); }, 1, 0},
        {"a database converted for the printer", db.Bytes(),
         [](const char *s, const char *d) { return ZolDbs2TqDbs(s, d, 0, 1) == 0; }, 2, dbRecords},
        {"a database sent as it is", db.Bytes(), [](const char *s, const char *d) { return NormalizeDbs(s, d) == 0; },
         2, dbRecords},
        {"a preset converted for the printer", preset.Bytes(),
         [](const char *s, const char *d) { return ZolPre2TqPre(s, d, 2, 3) == 0; }, 2, presetRecords},
        {"a printer database", printerDb.Bytes(),
         [](const char *s, const char *d) { return TQS_DownloadTbsPredo(s, d) == 0; }, 1, 0},
        {"a scrambled printer database", "",
         [](const char *s, const char *d) { return TQS_DownloadTbsPredo(s, d) == 0; }, 2, scrambledSize},
    };
    TempVolume volume;
    ASSERT_TRUE(volume.ok());
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stored = c.stored.empty() ? scrambled : dir.file("stored.bin"), sent = dir.file("sent.bin");
        if (!c.stored.empty()) {
            ASSERT_TRUE(WriteBytes(stored, c.stored));
        }
        const int64_t room = c.times * SizeOf(stored);
        {
            TempRoomHeld copy;
            ASSERT_TRUE(copy.Take(room));
            ASSERT_TRUE(c.step(stored.c_str(), sent.c_str()));
            EXPECT_LE(c.beside + SizeOf(sent), room) << "the step puts more in the folder than its room";
            EXPECT_EQ(room - TempRoomStillTaken(), c.beside + SizeOf(sent));
        }
        DeleteFileA(sent.c_str());
    }
}
