// The allocations of one library of the suite made to fail on purpose. Each
// library links its C++ runtime statically, and that runtime's operator new
// takes its memory from the C runtime's malloc, which the library imports:
// the import is replaced (ImportPatch) by one that answers NULL to the n-th
// call of this thread from now, as when memory runs out, so that
// std::bad_alloc is thrown inside the library and the ways out of an export
// that fails part-way can be walked one by one. One at a time.
#pragma once
#include "importpatch.h"
#include <stdlib.h>
#include <memory>

class ModuleAllocFailure {
public:
    explicit ModuleAllocFailure(const char *module)
    {
        HMODULE m = GetModuleHandleA(module);
        for (const char *crt : {"msvcrt.dll", "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll"}) {
            if (!m || patch_) break;
            patch_.reset(new ImportPatch(m, crt, "malloc", (void *)&Malloc));
            if (!patch_->ok()) patch_.reset();
        }
        if (patch_) State().original = patch_->original<MallocFn>();
    }
    ~ModuleAllocFailure()
    {
        Arm(0);
        patch_.reset();
    }
    ModuleAllocFailure(const ModuleAllocFailure &) = delete;
    ModuleAllocFailure &operator=(const ModuleAllocFailure &) = delete;

    // Whether the library imports malloc where it could be replaced.
    bool ok() const { return patch_ != nullptr; }
    // The n-th allocation of this thread from now fails (n from 1); 0 none.
    void Arm(int n)
    {
        State().thread = GetCurrentThreadId();
        State().countdown = n > 0 ? n : 0;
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
    struct Shared {
        MallocFn original = nullptr;
        DWORD thread = 0;
        int countdown = 0;
        bool failed = false;
    };
    static Shared &State()
    {
        static Shared s;
        return s;
    }
    static void *__cdecl Malloc(size_t size)
    {
        Shared &s = State();
        if (s.countdown > 0 && GetCurrentThreadId() == s.thread && --s.countdown == 0) {
            s.failed = true;
            return nullptr;
        }
        return s.original(size);
    }

    std::unique_ptr<ImportPatch> patch_;
};
