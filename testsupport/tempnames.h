// The temporary names GetTempFileNameA hands out to the modules watched,
// each with how often DeleteFileA of the modules watched deleted it after
// each of its hand-outs: once deleted, such a name can be handed to another
// writer, whose file a second delete would take. A name handed out again
// starts a count of its own, and the count of the hand-out before stays.
// The modules' threads may call at once, and may still be calling when the
// watch ends. One watch at a time.
#pragma once
#include "importpatch.h"
#include "patchowner.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TempNameWatch {
public:
    // Deletes of each hand-out of a name, in the order of the hand-outs.
    using HandOuts = std::map<std::string, std::vector<int>>;

    TempNameWatch() : open_(Owner::Open(this)) {}
    ~TempNameWatch()
    {
        Stop();
        Owner::Close(this);
    }
    TempNameWatch(const TempNameWatch &) = delete;
    TempNameWatch &operator=(const TempNameWatch &) = delete;

    // The names module asks for; false when it imports no GetTempFileNameA,
    // when its names are watched already, or while another watch lives.
    bool WatchNames(HMODULE module) { return Watch(module, "GetTempFileNameA", (void *)&HandOut, s_getName); }
    // The files module deletes; false as for WatchNames.
    bool WatchDeletes(HMODULE module) { return Watch(module, "DeleteFileA", (void *)&Delete, s_deleteFile); }
    // Takes the patches off; what was seen stays.
    void Stop()
    {
        std::lock_guard<std::mutex> hold(lock_);
        patches_.clear();
    }

    HandOuts handedOut() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return handOuts_;
    }
    // Each hand-out of each name was deleted once at most, and the name is
    // gone.
    void ExpectEachDeletedOnceAtMostAndGone() const
    {
        for (const auto &handed : handedOut()) {
            for (size_t i = 0; i < handed.second.size(); i++)
                EXPECT_LE(handed.second[i], 1) << handed.first << " was deleted " << handed.second[i]
                                               << " times after its hand-out " << i + 1;
            EXPECT_FALSE(FileExists(handed.first)) << handed.first << " stays";
        }
    }

private:
    using Owner = PatchOwner<TempNameWatch>;

    bool Watch(HMODULE module, const char *name, void *replacement, std::atomic<void *> &original)
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A second patch of one slot would forward to the first, and
        // leave the first's replacement in the slot when both come off.
        if (!open_ || !watched_.insert({module, name}).second) return false;
        std::unique_ptr<ImportPatch> p(new ImportPatch(module, "kernel32.dll", name, replacement));
        if (!p->ok()) {
            watched_.erase({module, name});
            return false;
        }
        // What the first slot held is what every watched module's calls
        // forward to, also the calls that come after the watch's end.
        if (!forwardSet_.count(name)) {
            original = p->original<void *>();
            forwardSet_.insert(name);
        }
        patches_.push_back(std::move(p));
        return true;
    }
    static UINT WINAPI HandOut(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name)
    {
        Owner::Use watch;
        UINT r = ((decltype(&GetTempFileNameA))s_getName.load())(folder, prefix, unique, name);
        if (watch && r && name) {
            std::lock_guard<std::mutex> hold(watch->lock_);
            watch->handOuts_[name].push_back(0);
        }
        return r;
    }
    static BOOL WINAPI Delete(LPCSTR name)
    {
        Owner::Use watch;
        if (watch && name) {
            std::lock_guard<std::mutex> hold(watch->lock_);
            auto handed = watch->handOuts_.find(name);
            if (handed != watch->handOuts_.end()) handed->second.back()++;
        }
        return ((decltype(&DeleteFileA))s_deleteFile.load())(name);
    }

    const bool open_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<ImportPatch>> patches_;
    std::set<std::pair<HMODULE, std::string>> watched_;
    std::set<std::string> forwardSet_;
    HandOuts handOuts_;
    static inline std::atomic<void *> s_getName{nullptr}, s_deleteFile{nullptr};
};
