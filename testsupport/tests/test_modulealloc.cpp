// The allocation failures of a library's tests (modulealloc.h), over this
// program's own malloc: which allocations an armed failure takes, and what
// a sweep in each mode sees of a call whose clean-up takes memory too.
#include "modulealloc.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <set>
#include <string>
#include <thread>

namespace {

// An allocation of this program through its import of malloc (a call
// through a pointer the compiler cannot see through, so that it is made).
void *Take(size_t size)
{
    void *(*volatile take)(size_t) = malloc;
    return take(size);
}

// Three allocations in a row: '+' for one had, '-' for one refused.
std::string ThreeTaken()
{
    std::string got;
    void *blocks[3];
    for (void *&b : blocks) {
        b = Take(16);
        got += b ? '+' : '-';
    }
    for (void *b : blocks) free(b);
    return got;
}

}  // namespace

// The n-th allocation alone fails, the n-th and the next, or the n-th and
// every one after it; reading the failure disarms it, and other threads are
// never touched.
TEST(ModuleAllocFailure, TakesTheNthAloneOrTheNthAndAfter)
{
    ModuleAllocFailure fail(nullptr, true);
    ASSERT_TRUE(fail.ok());
    struct {
        int n;
        AllocationFailures which;
        const char *want;
        bool failed;
    } cases[] = {
        {1, AllocationFailures::NthOnly, "-++", true},
        {2, AllocationFailures::NthOnly, "+-+", true},
        {4, AllocationFailures::NthOnly, "+++", false},
        {1, AllocationFailures::NthAndNext, "--+", true},
        {2, AllocationFailures::NthAndNext, "+--", true},
        {3, AllocationFailures::NthAndNext, "++-", true},
        {1, AllocationFailures::NthAndAfter, "---", true},
        {2, AllocationFailures::NthAndAfter, "+--", true},
        {3, AllocationFailures::NthAndAfter, "++-", true},
        {4, AllocationFailures::NthAndAfter, "+++", false},
        {0, AllocationFailures::NthAndAfter, "+++", false},
    };
    for (auto &c : cases) {
        // The other thread is started before the failure is armed: starting
        // one takes memory on this thread.
        std::string otherThread;
        HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_TRUE(go && done);
        std::thread other([&] {
            WaitForSingleObject(go, 60000);
            otherThread = ThreeTaken();
            SetEvent(done);
        });
        fail.Arm(c.n, c.which);
        SetEvent(go);
        DWORD waited = WaitForSingleObject(done, 60000);
        std::string got = ThreeTaken();
        bool failed = fail.Failed();
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "the other thread did not end";
        other.join();
        CloseHandle(go);
        CloseHandle(done);
        std::string after = ThreeTaken();
        const char *mode = c.which == AllocationFailures::NthAndAfter ? " and after"
                           : c.which == AllocationFailures::NthAndNext ? " and next" : "";
        EXPECT_EQ(got, c.want) << c.n << mode;
        EXPECT_EQ(failed, c.failed) << c.n << mode;
        EXPECT_EQ(after, "+++") << c.n << mode << ": still armed after the failure was read";
        EXPECT_EQ(otherThread, "+++") << c.n << mode << ": another thread's allocation failed";
    }
}

// A call that sets a state, takes a block and, when it cannot, undoes the
// state in a clean-up that takes memory of its own, twice (the first one
// it can do without): a clean-up whose second allocation fails leaves the
// state set. Failing one allocation at a time never reaches that, nor does
// failing one and the next (the runtime's preparation for the mode below);
// failing every one from the first on does.
TEST(ModuleAllocFailure, ASweepOfEveryOneAfterSeesCleanUpThatFails)
{
    ModuleAllocFailure fail(nullptr, true);
    ASSERT_TRUE(fail.ok());
    bool busy = false;
    AllocationCall c{"a call whose clean-up takes memory", [&] { busy = false; },
                     [&] {
                         busy = true;
                         void *block = Take(64);
                         if (!block) {
                             void *spare = Take(32);
                             void *note = Take(32);
                             free(spare);
                             // The fault: this way out forgets the state.
                             if (!note) return false;
                             free(note);
                             busy = false;
                             return false;
                         }
                         free(block);
                         busy = false;
                         return true;
                     }};
    // The tries that left the state set, in each mode.
    std::set<int> leftBusy;
    c.after = [&](int n, bool) {
        if (busy) leftBusy.insert(n);
    };
    SweepAllocations(fail, {c});
    EXPECT_EQ(leftBusy, std::set<int>{}) << "one failure at a time";
    SweepAllocations(fail, {c}, 1000, AllocationFailures::NthAndNext);
    EXPECT_EQ(leftBusy, std::set<int>{}) << "one failure and the next";
    SweepAllocations(fail, {c}, 1000, AllocationFailures::NthAndAfter);
    EXPECT_EQ(leftBusy, std::set<int>{1}) << "every allocation from the first on failing";
}
