// The watches of a module's imports that the tests of several modules use,
// over this program's own imports: the temporary names handed out and
// deleted (tempnames.h) and the disk that fills up (fulldisk.h).
#include "fulldisk.h"
#include "tempnames.h"
#include "testutil.h"
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <string.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

HMODULE Self() { return GetModuleHandleA(nullptr); }

// What this program's import slot of a kernel32 function holds.
void *SlotOf(const char *function)
{
    void *held = nullptr;
    ForEachImportSlot(Self(), [&](const char *library, const char *name, void **slot) {
        if (_stricmp(library, "kernel32.dll") != 0 || strcmp(name, function) != 0) return true;
        held = *slot;
        return false;
    });
    return held;
}

// A name of the folder with a unique number of its own: the system makes no
// file for it and hands the same name out each time it is asked for it.
std::string HandOut(const std::string &folder, UINT unique)
{
    char name[MAX_PATH] = "";
    GetTempFileNameA(folder.c_str(), "TNW", unique, name);
    return name;
}

}  // namespace

// Each hand-out of a name has its own count of deletes: a name deleted
// twice stays caught when it is handed out again afterwards.
TEST(TempNameWatch, CountsTheDeletesOfEachHandOut)
{
    ScratchDir dir;
    struct {
        const char *steps;  // H hand-out, D delete
        bool caught;
    } cases[] = {
        {"HD", false},
        {"HDHD", false},
        {"HDD", true},
        {"HDDHD", true},
        {"HDHDD", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.steps);
        TempNameWatch names;
        ASSERT_TRUE(names.WatchNames(Self()) && names.WatchDeletes(Self()));
        std::string name;
        for (const char *s = c.steps; *s; s++) {
            if (*s == 'H') name = HandOut(dir.path(), 0x7A11);
            else DeleteFileA(name.c_str());
        }
        names.Stop();
        EXPECT_EQ(names.handedOut().size(), 1u);
        if (c.caught)
            EXPECT_NONFATAL_FAILURE(names.ExpectEachDeletedOnceAtMostAndGone(), "times after its hand-out");
        else
            names.ExpectEachDeletedOnceAtMostAndGone();
    }
}

// A module watched twice is refused the second time, as is any module
// while another watch lives, and the program's imports are as they were
// once the watches end.
TEST(TempNameWatch, ASecondWatchIsRefusedAndNoPatchStays)
{
    ScratchDir dir;
    void *names = SlotOf("GetTempFileNameA"), *deletes = SlotOf("DeleteFileA");
    ASSERT_TRUE(names && deletes);
    {
        TempNameWatch watch;
        EXPECT_TRUE(watch.WatchNames(Self()));
        EXPECT_FALSE(watch.WatchNames(Self()));
        EXPECT_TRUE(watch.WatchDeletes(Self()));
        EXPECT_FALSE(watch.WatchDeletes(Self()));
        {
            TempNameWatch other;
            EXPECT_FALSE(other.WatchNames(Self()));
        }
        const std::string name = HandOut(dir.path(), 0x7A12);
        DeleteFileA(name.c_str());
        EXPECT_EQ(watch.handedOut()[name], std::vector<int>{1});
    }
    EXPECT_EQ(SlotOf("GetTempFileNameA"), names);
    EXPECT_EQ(SlotOf("DeleteFileA"), deletes);
}

// Names handed out and deleted on several threads at once are all counted.
TEST(TempNameWatch, CountsTheNamesOfThreadsThatCallAtOnce)
{
    ScratchDir dir;
    const UINT threads = 4, each = 300;
    TempNameWatch names;
    ASSERT_TRUE(names.WatchNames(Self()) && names.WatchDeletes(Self()));
    std::vector<std::thread> callers;
    for (UINT t = 0; t < threads; t++)
        callers.emplace_back([&, t] {
            for (UINT i = 1; i <= each; i++) DeleteFileA(HandOut(dir.path(), t * 1000 + i).c_str());
        });
    for (auto &c : callers) c.join();
    names.Stop();
    const TempNameWatch::HandOuts seen = names.handedOut();
    EXPECT_EQ(seen.size(), (size_t)(threads * each));
    for (const auto &n : seen) EXPECT_EQ(n.second, std::vector<int>{1}) << n.first;
}

namespace {

// A call of the watched module that waits inside the watch, once asked to,
// until it is released.
std::atomic<bool> g_holdNext{false};
HANDLE g_held, g_release;
ImportPatch *g_names;

void HoldIfAsked()
{
    if (!g_holdNext.exchange(false)) return;
    SetEvent(g_held);
    WaitForSingleObject(g_release, 60000);
}

UINT WINAPI HeldHandOut(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name)
{
    HoldIfAsked();
    return g_names->original<decltype(&GetTempFileNameA)>()(folder, prefix, unique, name);
}

}  // namespace

// A watch that ends while another thread is inside it waits until that
// call is over: the call goes on with what it reached, never with a watch
// that is gone.
TEST(Watches, AnEndWaitsForTheCallsInProgress)
{
    ScratchDir dir;
    const std::string file = dir.file("w.bin");
    // Below the watch of names, the hand-out waits there.
    ImportPatch heldNames(Self(), "kernel32.dll", "GetTempFileNameA", (void *)HeldHandOut);
    ASSERT_TRUE(heldNames.ok());
    g_names = &heldNames;
    g_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    using End = std::function<void()>;
    struct {
        const char *what;
        std::function<End()> watch;
        std::function<void()> call;
    } cases[] = {
        {"a hand-out of the names watched",
         [] {
             TempNameWatch *names = new TempNameWatch;
             EXPECT_TRUE(names->WatchNames(Self()));
             return End([names] { delete names; });
         },
         [&] { HandOut(dir.path(), 0x7A13); }},
        {"a write on the disk that fills up",
         [] {
             FillingDisk *disk = new FillingDisk(Self(), [](const char *) {
                 HoldIfAsked();
                 return false;
             }, 0);
             EXPECT_TRUE(disk->ok());
             return End([disk] { delete disk; });
         },
         [&] {
             HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             DWORD put = 0;
             WriteFile(h, "x", 1, &put, nullptr);
             CloseHandle(h);
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ResetEvent(g_held);
        ResetEvent(g_release);
        End end = c.watch();
        g_holdNext = true;
        std::thread caller(c.call);
        bool held = WaitForSingleObject(g_held, 60000) == WAIT_OBJECT_0;
        EXPECT_TRUE(held) << "the call never reached the watch";
        HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::thread ender([&] {
            end();
            SetEvent(ended);
        });
        // The call stays inside the watch until released: an end that does
        // not wait for it is over long before this time is.
        EXPECT_EQ(WaitForSingleObject(ended, 500), (DWORD)WAIT_TIMEOUT) << "the end did not wait for the call";
        SetEvent(g_release);
        caller.join();
        ender.join();
        CloseHandle(ended);
    }
    CloseHandle(g_held);
    CloseHandle(g_release);
}
