// The allocations of one library of the suite made to fail on purpose. Each
// library links its C++ runtime statically, and that runtime's operator new
// and its thread support take their memory from the C runtime's malloc,
// calloc and realloc, which the library imports: the imports are replaced
// (ImportPatch) by ones that answer NULL to the n-th of those calls of this
// thread from now, as when memory runs out, so that the ways out of an
// export that fails part-way can be walked one by one: the n-th alone, or
// the n-th and every one after it, as when memory stays short, so that
// clean-up that takes memory itself fails too.
#pragma once
#include "importpatch.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Which allocations an armed failure takes: the n-th alone, the n-th and
// the one after it, or the n-th and every one after it on the same thread
// until the failure is read.
enum class AllocationFailures { NthOnly, NthAndNext, NthAndAfter };

class ModuleAllocFailure {
public:
    // module NULL: the test program itself, whose own runtime (GoogleTest,
    // the thread support) takes memory too: such a program replaces malloc
    // only (mallocOnly).
    explicit ModuleAllocFailure(const char *module, bool mallocOnly = false)
    {
        HMODULE m = GetModuleHandleA(module);
        for (const char *crt : {"msvcrt.dll", "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll"}) {
            if (!m || malloc_) break;
            malloc_.reset(new ImportPatch(m, crt, "malloc", (void *)&Malloc));
            if (!malloc_->ok()) {
                malloc_.reset();
                continue;
            }
            if (mallocOnly) break;
            calloc_.reset(new ImportPatch(m, crt, "calloc", (void *)&Calloc));
            realloc_.reset(new ImportPatch(m, crt, "realloc", (void *)&Realloc));
        }
        Shared &s = State();
        if (malloc_) s.malloc = malloc_->original<MallocFn>();
        if (calloc_ && calloc_->ok()) s.calloc = calloc_->original<CallocFn>();
        if (realloc_ && realloc_->ok()) s.realloc = realloc_->original<ReallocFn>();
    }
    ~ModuleAllocFailure()
    {
        Arm(0);
        realloc_.reset();
        calloc_.reset();
        malloc_.reset();
    }
    ModuleAllocFailure(const ModuleAllocFailure &) = delete;
    ModuleAllocFailure &operator=(const ModuleAllocFailure &) = delete;

    // Whether the library imports malloc where it could be replaced (calloc
    // and realloc are replaced too where it imports them).
    bool ok() const { return malloc_ != nullptr; }
    // The n-th allocation of this thread from now fails (n from 1), with
    // the ones after it that which names; 0 none.
    void Arm(int n, AllocationFailures which = AllocationFailures::NthOnly)
    {
        State().thread = GetCurrentThreadId();
        State().countdown = n > 0 ? n : 0;
        State().after = which == AllocationFailures::NthAndAfter ? -1 : which == AllocationFailures::NthAndNext ? 1 : 0;
        State().failed = false;
    }
    // Whether the armed failure happened since; none is pending afterwards.
    bool Failed()
    {
        bool failed = State().failed;
        Arm(0);
        return failed;
    }

private:
    typedef void *(__cdecl *MallocFn)(size_t);
    typedef void *(__cdecl *CallocFn)(size_t, size_t);
    typedef void *(__cdecl *ReallocFn)(void *, size_t);
    struct Shared {
        MallocFn malloc = nullptr;
        CallocFn calloc = nullptr;
        ReallocFn realloc = nullptr;
        DWORD thread = 0;
        int countdown = 0;
        int after = 0;   // allocations that fail after the n-th; -1 all
        bool failed = false;
    };
    static Shared &State()
    {
        static Shared s;
        return s;
    }
    // Whether this call is one armed to fail.
    static bool FailsNow()
    {
        Shared &s = State();
        if (GetCurrentThreadId() != s.thread) return false;
        if (s.countdown > 0 && --s.countdown == 0) {
            s.failed = true;
            return true;
        }
        if (!s.failed || s.after == 0) return false;
        if (s.after > 0) s.after--;
        return true;
    }
    static void *__cdecl Malloc(size_t size) { return FailsNow() ? nullptr : State().malloc(size); }
    static void *__cdecl Calloc(size_t count, size_t size)
    {
        return FailsNow() ? nullptr : State().calloc(count, size);
    }
    static void *__cdecl Realloc(void *p, size_t size) { return FailsNow() ? nullptr : State().realloc(p, size); }

    std::unique_ptr<ImportPatch> malloc_, calloc_, realloc_;
};

// One call of a sweep: before runs ahead of each try, with every allocation
// had; call makes the call and says whether it gave its result, checking
// what it gave (a result in part is a fault of its own). A call that may do
// without an allocation (a cache it can pass by) sets servesWhole: its
// result after a failed allocation is taken, the call having checked it
// whole. check, where given, looks at the result of a call that gave one
// after the failure is no longer armed, so that it may call the library
// itself. newThread: each try runs on a thread of its own, the call being
// that thread's first into the library. after, where given, runs after
// every try (and its check) once the failure is no longer armed, told
// which allocation was made to fail and whether one did: it judges what a
// failing call left behind.
struct AllocationCall {
    const char *what;
    std::function<void()> before;
    std::function<bool()> call;
    bool servesWhole = false;
    std::function<void()> check = nullptr;
    bool newThread = false;
    std::function<void(int n, bool failed)> after = nullptr;
};

// A library's C++ runtime throws while the heap has no memory by taking the
// exception object from a reserve of its own, whose lock it sets up with
// memory of the heap the first time it is used; until then a throw with
// every allocation failing recurses until the stack runs out. The runtime
// is made ready by the first call of the table (not one of a thread of its
// own) made with each of its allocations failing in turn together with the
// one after it, every later one had (its check and after as in a sweep): a
// failure that throws has its exception object refused, and the reserve is
// set up. The runtime also
// takes a thread's exception state from the heap at the thread's first
// throw, and ends the process without it: a thread's first call cannot be
// swept with every allocation failing.
inline void PrepareRuntimeForShortMemory(ModuleAllocFailure &fail, const std::vector<AllocationCall> &calls,
                                         int limit)
{
    for (const AllocationCall &c : calls) {
        if (c.newThread) continue;
        for (int n = 1; n <= limit; n++) {
            if (c.before) c.before();
            fail.Arm(n, AllocationFailures::NthAndNext);
            bool ok = c.call();
            bool failed = fail.Failed();
            if (ok && c.check) c.check();
            if (c.after) c.after(n, failed);
            if (!failed) break;
        }
        return;
    }
}

// Runs each call with its first allocation failing, then its second, and so
// on until a run in which no allocation failed: each failing run must give
// the call's failure, the run with every allocation had its result. With
// NthAndAfter, every allocation after the first that fails fails as well
// (the runtime made ready first, and the calls on threads of their own
// left out). limit bounds the allocations one call may make. A call that
// made no allocation is a fault of the table.
inline void SweepAllocations(ModuleAllocFailure &fail, const std::vector<AllocationCall> &calls, int limit = 1000,
                             AllocationFailures which = AllocationFailures::NthOnly)
{
    const char *mode = which == AllocationFailures::NthAndAfter ? " and every one after"
                       : which == AllocationFailures::NthAndNext ? " and the next" : "";
    if (which == AllocationFailures::NthAndAfter) PrepareRuntimeForShortMemory(fail, calls, limit);
    for (const AllocationCall &c : calls) {
        if (c.newThread && which == AllocationFailures::NthAndAfter) continue;
        int n = 1;
        for (;; n++) {
            if (c.before) c.before();
            bool ok = false, failed = false;
            auto attempt = [&] {
                fail.Arm(n, which);
                ok = c.call();
                failed = fail.Failed();
            };
            if (c.newThread) {
                std::thread t(attempt);
                t.join();
            } else {
                attempt();
            }
            if (ok && c.check) c.check();
            if (c.after) c.after(n, failed);
            if (!failed) {
                EXPECT_TRUE(ok) << c.what << " with every allocation had";
                break;
            }
            if (!c.servesWhole) {
                EXPECT_FALSE(ok) << c.what << ": allocation " << n << mode << " failed";
            }
            if (n >= limit) {
                ADD_FAILURE() << c.what << " makes more than " << limit << " allocations";
                break;
            }
        }
        EXPECT_GT(n, 1) << c.what << " made no allocation";
    }
}

// One call of a sweep whose result is compared whole (SweepToWhole): as
// AllocationCall, the call putting what it gave into *result when it
// answers success, having checked its failures itself.
template <class Result = std::string> struct ResultCall {
    const char *what;
    std::function<void()> before;
    std::function<bool(Result *result)> call;
    bool servesWhole = false;
};

// Where a sweep takes a call's whole result from.
enum WholeResult {
    // The call made once before its sweep with nothing failing: the caches
    // the library keeps (whose failed allocations are passed by) then hold
    // what the call needs, and every run must fail or give that result.
    WHOLE_FIRST,
    // The sweep's last run, in which nothing failed: the sweep reaches the
    // first use of every path of the call in the process.
    WHOLE_LAST,
};

// The result of each call made once with nothing failing (before first),
// into *wholes.
template <class Result>
void MakeWholeResults(const std::vector<ResultCall<Result>> &calls, std::vector<Result> *wholes)
{
    wholes->assign(calls.size(), Result{});
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i].before) calls[i].before();
        ASSERT_TRUE(calls[i].call(&(*wholes)[i])) << calls[i].what << " with nothing failing";
    }
}

// Sweeps the calls (SweepAllocations); then what every success gave is
// compared with the call's whole result, that of wholes (MakeWholeResults)
// or, without them, that of the sweep's last run: a failed allocation gives
// the call's failure or its whole result, never a part of it.
template <class Result>
void SweepToWholeOf(ModuleAllocFailure &fail, const std::vector<Result> *wholes,
                    const std::vector<ResultCall<Result>> &calls)
{
    struct Success {
        int n;   // the run: its n-th allocation failed
        Result result;
    };
    std::vector<std::vector<Success>> successes(calls.size());
    std::vector<int> runs(calls.size(), 0);
    std::vector<AllocationCall> sweep;
    for (size_t i = 0; i < calls.size(); i++)
        sweep.push_back({calls[i].what, calls[i].before,
                         [&, i] {
                             Result result{};
                             bool ok = calls[i].call(&result);
                             runs[i]++;
                             if (ok) successes[i].push_back({runs[i], result});
                             return ok;
                         },
                         calls[i].servesWhole});
    SweepAllocations(fail, sweep);
    for (size_t i = 0; i < calls.size(); i++) {
        ASSERT_FALSE(successes[i].empty()) << calls[i].what << " never gave its result";
        const Result &whole = wholes ? (*wholes)[i] : successes[i].back().result;
        for (const Success &s : successes[i])
            EXPECT_TRUE(s.result == whole) << calls[i].what << ": allocation " << s.n
                                           << " failed and the call answered a result in part";
    }
}

template <class Result>
void SweepToWhole(ModuleAllocFailure &fail, const std::vector<Result> &wholes,
                  const std::vector<ResultCall<Result>> &calls)
{
    ASSERT_EQ(wholes.size(), calls.size());
    SweepToWholeOf(fail, &wholes, calls);
}

template <class Result = std::string>
void SweepToWhole(ModuleAllocFailure &fail, WholeResult whole, const std::vector<ResultCall<Result>> &calls)
{
    if (whole == WHOLE_LAST) {
        SweepToWholeOf<Result>(fail, nullptr, calls);
        return;
    }
    std::vector<Result> wholes;
    ASSERT_NO_FATAL_FAILURE(MakeWholeResults(calls, &wholes));
    SweepToWholeOf(fail, &wholes, calls);
}
