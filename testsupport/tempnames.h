// The temporary names GetTempFileNameA hands out to the modules watched,
// each with how often DeleteFileA of the modules watched deleted it since:
// once deleted, such a name can be handed to another writer, whose file a
// second delete would take. One watch at a time.
#pragma once
#include "importpatch.h"
#include "testutil.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TempNameWatch {
public:
    TempNameWatch() { s_watch = this; }
    ~TempNameWatch()
    {
        Stop();
        s_watch = nullptr;
    }
    TempNameWatch(const TempNameWatch &) = delete;
    TempNameWatch &operator=(const TempNameWatch &) = delete;

    // The names module asks for; false when it imports no GetTempFileNameA.
    bool WatchNames(HMODULE module) { return Watch(module, "GetTempFileNameA", (void *)&HandOut, &getName_); }
    // The files module deletes; false when it imports no DeleteFileA.
    bool WatchDeletes(HMODULE module) { return Watch(module, "DeleteFileA", (void *)&Delete, &deleteFile_); }
    // Takes the patches off; what was seen stays.
    void Stop() { patches_.clear(); }

    const std::map<std::string, int> &handedOut() const { return handedOut_; }
    // Each name handed out was deleted once at most and is gone.
    void ExpectEachDeletedOnceAtMostAndGone() const
    {
        for (const auto &handed : handedOut_) {
            EXPECT_LE(handed.second, 1) << handed.first << " was deleted " << handed.second << " times";
            EXPECT_FALSE(FileExists(handed.first)) << handed.first << " stays";
        }
    }

private:
    bool Watch(HMODULE module, const char *name, void *replacement, void **original)
    {
        std::unique_ptr<ImportPatch> p(new ImportPatch(module, "kernel32.dll", name, replacement));
        if (!p->ok()) return false;
        if (!*original) *original = p->original<void *>();
        patches_.push_back(std::move(p));
        return true;
    }
    static UINT WINAPI HandOut(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR name)
    {
        UINT r = ((decltype(&GetTempFileNameA))s_watch->getName_)(folder, prefix, unique, name);
        if (r && name) s_watch->handedOut_[name] = 0;
        return r;
    }
    static BOOL WINAPI Delete(LPCSTR name)
    {
        auto handed = name ? s_watch->handedOut_.find(name) : s_watch->handedOut_.end();
        if (handed != s_watch->handedOut_.end()) handed->second++;
        return ((decltype(&DeleteFileA))s_watch->deleteFile_)(name);
    }

    std::vector<std::unique_ptr<ImportPatch>> patches_;
    std::map<std::string, int> handedOut_;
    void *getName_ = nullptr, *deleteFile_ = nullptr;
    static inline TempNameWatch *s_watch = nullptr;
};
