// Counts the calls that chosen modules make into gdi32 and user32, one
// count a function, for as long as the counter lives: every import slot of
// those two libraries in each module is pointed at a small thunk that
// counts the call and jumps on to the original. What the benchmarks report
// from it is what a drawing asks of Windows' GDI and window manager (under
// Wine, what crosses into its GDI and, for many calls, into its server):
// the calls, and of them the objects (GDI's and the window manager's) and
// the device contexts made or taken.
// 32-bit x86 only (the thunks are machine code).
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "importpatch.h"

class GdiCalls {
public:
    // What a stretch of drawing asked for, from two snapshots.
    struct Tally {
        double gdi = 0, user = 0;   // calls into gdi32 / user32
        double objects = 0;         // objects made: fonts, pens, brushes, bitmaps, regions, windows, cursors, icons
        double dcs = 0;             // device contexts made or taken
        std::map<std::string, double> byName;   // "gdi32!Name" -> calls
    };

    explicit GdiCalls(const std::vector<HMODULE> &modules)
    {
        // The counters live apart from the thunks: a counter written on a
        // page of code would have an emulator throw its translations of
        // that page away at every call.
        for (HMODULE m : modules)
            if (m) Scan(m, nullptr);
        if (slots_.empty()) return;
        counts_ = (volatile LONG *)VirtualAlloc(nullptr, slots_.size() * sizeof(LONG) + slots_.size() * sizeof(void *),
                                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        code_ = (BYTE *)VirtualAlloc(nullptr, slots_.size() * kThunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!counts_ || !code_) return;
        void **originals = (void **)(counts_ + slots_.size());
        for (size_t k = 0; k < slots_.size(); k++) {
            originals[k] = *slots_[k].slot;
            BYTE *t = code_ + k * kThunk;
            // lock inc dword [count]; jmp dword [original]
            DWORD count = (DWORD)(ULONG_PTR)(counts_ + k), original = (DWORD)(ULONG_PTR)(originals + k);
            t[0] = 0xF0, t[1] = 0xFF, t[2] = 0x05;
            memcpy(t + 3, &count, 4);
            t[7] = 0xFF, t[8] = 0x25;
            memcpy(t + 9, &original, 4);
        }
        DWORD was = 0;
        VirtualProtect(code_, slots_.size() * kThunk, PAGE_EXECUTE_READ, &was);
        FlushInstructionCache(GetCurrentProcess(), code_, slots_.size() * kThunk);
        for (size_t k = 0; k < slots_.size(); k++) PutImportSlot(slots_[k].slot, code_ + k * kThunk);
        installed_ = true;
    }
    ~GdiCalls() { Remove(); }

    // Puts the original functions back (before a counted module is let
    // go); the counts taken stay readable. The thunks stay: a call made
    // through a slot just before it was put back may still be on its way
    // through one.
    void Remove()
    {
        if (!installed_ || removed_) return;
        void **originals = (void **)(counts_ + slots_.size());
        for (size_t k = 0; k < slots_.size(); k++) PutImportSlot(slots_[k].slot, originals[k]);
        removed_ = true;
    }
    GdiCalls(const GdiCalls &) = delete;
    GdiCalls &operator=(const GdiCalls &) = delete;

    bool ok() const { return installed_; }

    std::vector<LONG> Snapshot() const
    {
        std::vector<LONG> s(slots_.size());
        for (size_t k = 0; k < slots_.size() && installed_; k++) s[k] = counts_[k];
        return s;
    }

    // The calls between two snapshots, divided by labels.
    Tally Between(const std::vector<LONG> &a, const std::vector<LONG> &b, int labels = 1) const
    {
        Tally t;
        double n = labels > 0 ? labels : 1;
        for (size_t k = 0; k < slots_.size() && k < a.size() && k < b.size(); k++) {
            double d = (b[k] - a[k]) / n;
            if (!d) continue;
            const Slot &s = slots_[k];
            (s.user ? t.user : t.gdi) += d;
            if (IsDc(s.name)) t.dcs += d;
            else if (IsObject(s.name)) t.objects += d;
            t.byName[(s.user ? "user32!" : "gdi32!") + s.name] += d;
        }
        return t;
    }

    // Prints one line a side: calls, objects and DCs.
    static void PrintLine(const char *what, const Tally &t)
    {
        printf("  %-44s gdi32 %8.1f  user32 %7.1f  objects made %6.1f  DCs made %5.1f\n", what, t.gdi, t.user,
               t.objects, t.dcs);
    }

    // The functions whose calls differ most between a and b, a's first.
    static void PrintDifferences(const char *aName, const Tally &a, const char *bName, const Tally &b, size_t most)
    {
        std::map<std::string, std::pair<double, double>> both;
        for (const auto &e : a.byName) both[e.first].first = e.second;
        for (const auto &e : b.byName) both[e.first].second = e.second;
        std::vector<std::pair<std::string, std::pair<double, double>>> rows(both.begin(), both.end());
        std::stable_sort(rows.begin(), rows.end(), [](const auto &x, const auto &y) {
            return (x.second.first - x.second.second) > (y.second.first - y.second.second);
        });
        printf("  calls a label, %s against %s, most different first:\n", aName, bName);
        size_t shown = 0;
        for (const auto &r : rows) {
            if (shown++ >= most) break;
            printf("    %-40s %8.1f %8.1f\n", r.first.c_str(), r.second.first, r.second.second);
        }
    }

private:
    static const size_t kThunk = 16;
    struct Slot {
        void **slot;
        std::string name;
        bool user;
    };

    static bool IsDc(const std::string &n)
    {
        return n == "CreateCompatibleDC" || n == "CreateDCA" || n == "CreateDCW" || n == "CreateICA" ||
               n == "CreateICW" || n == "GetDC" || n == "GetDCEx" || n == "GetWindowDC";
    }
    static bool IsObject(const std::string &n)
    {
        return n.compare(0, 6, "Create") == 0 || n.compare(0, 9, "ExtCreate") == 0 || n == "LoadBitmapA" ||
               n == "LoadBitmapW" || n == "LoadImageA" || n == "LoadImageW" || n == "CopyImage";
    }

    void Scan(HMODULE module, void *)
    {
        ForEachImportSlot(module, [&](const char *library, const char *name, void **slot) {
            bool gdi = _stricmp(library, "gdi32.dll") == 0, user = _stricmp(library, "user32.dll") == 0;
            if (gdi || user) slots_.push_back({slot, name, user});
            return true;
        });
    }

    std::vector<Slot> slots_;
    volatile LONG *counts_ = nullptr;
    BYTE *code_ = nullptr;
    bool installed_ = false, removed_ = false;
};
