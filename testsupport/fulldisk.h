// WriteFile of one module on a disk that fills up, while the object lives:
// a write to a file whose name (the last part of its path) the test picks
// fails with ERROR_DISK_FULL, nothing written, once it would reach past the
// room that file has; every other write goes through. The module's threads
// may still be writing when the object ends. One at a time.
#pragma once
#include "importpatch.h"
#include "patchowner.h"
#include <atomic>
#include <functional>
#include <memory>
#include <string.h>

class FillingDisk {
public:
    using Picks = std::function<bool(const char *name)>;
    // Every file of the module's, with no room at all.
    explicit FillingDisk(HMODULE module) : FillingDisk(module, [](const char *) { return true; }, 0) {}
    FillingDisk(HMODULE module, Picks picks, LONGLONG room)
        : picks_(std::move(picks)), room_(room)
    {
        if (!Owner::Open(this)) return;
        patch_.reset(new ImportPatch(module, "kernel32.dll", "WriteFile", (void *)&Write));
        if (patch_->ok()) s_write = patch_->original<void *>();
    }
    ~FillingDisk()
    {
        patch_.reset();
        Owner::Close(this);
    }
    FillingDisk(const FillingDisk &) = delete;
    FillingDisk &operator=(const FillingDisk &) = delete;

    bool ok() const { return patch_ && patch_->ok(); }
    void SetRoom(LONGLONG room) { room_ = room; }
    // Writes refused so far.
    int refused() const { return refused_; }

private:
    using Owner = PatchOwner<FillingDisk>;

    static BOOL WINAPI Write(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED ov)
    {
        Owner::Use d;
        if (d && !ov && d->Refuses(h, n)) {
            if (written) *written = 0;
            d->refused_++;
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        return ((decltype(&WriteFile))s_write.load())(h, data, n, written, ov);
    }
    bool Refuses(HANDLE h, DWORD n) const
    {
        char path[MAX_PATH + 16];
        DWORD len = GetFinalPathNameByHandleA(h, path, sizeof path, FILE_NAME_NORMALIZED);
        const char *name = len && len < sizeof path ? strrchr(path, '\\') : nullptr;
        LARGE_INTEGER zero = {}, at = {};
        return name && picks_(name + 1) && SetFilePointerEx(h, zero, &at, FILE_CURRENT) &&
               at.QuadPart + n > room_;
    }

    Picks picks_;
    std::atomic<LONGLONG> room_;
    std::atomic<int> refused_{0};
    std::unique_ptr<ImportPatch> patch_;
    static inline std::atomic<void *> s_write{nullptr};
};
