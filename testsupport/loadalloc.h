// The allocations of a library made to fail while it loads: its start-up
// code (the runtime's initialisation, static objects, DllMain) runs before
// LoadLibrary returns, so its imports of malloc, calloc and realloc are
// replaced as soon as the loader has mapped it and bound its imports, before
// any of that code runs. The system's loader tells of every library it has
// mapped (LdrRegisterDllNotification, ntdll); for the library of the given
// file name a ModuleAllocFailure is made then, whose failures are armed and
// read through fail() as for a library that is loaded already (the count of
// allocations is one for every ModuleAllocFailure of the process).
//
//     LoadAllocFailure load("ZSLibCopy.dll");
//     SweepAllocations(load.fail(), {{"load", nullptr, [&] { ... LoadLibraryA ... }, true}});
#pragma once
#include "modulealloc.h"
#include <windows.h>
#include <string.h>
#include <memory>
#include <string>

class LoadAllocFailure {
public:
    explicit LoadAllocFailure(const char *fileName) : name_(fileName), fail_(fileName)
    {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        auto reg = (RegisterFn)(void *)GetProcAddress(ntdll, "LdrRegisterDllNotification");
        unregister_ = (UnregisterFn)(void *)GetProcAddress(ntdll, "LdrUnregisterDllNotification");
        if (reg && unregister_ && reg(0, &Notified, this, &cookie_) != 0) cookie_ = nullptr;
    }
    ~LoadAllocFailure()
    {
        if (cookie_) unregister_(cookie_);
        Forget();
    }
    LoadAllocFailure(const LoadAllocFailure &) = delete;
    LoadAllocFailure &operator=(const LoadAllocFailure &) = delete;

    // Whether the loader tells of the libraries it loads.
    bool ok() const { return cookie_ != nullptr; }
    // Arms the failures and reads them (ModuleAllocFailure::Arm, Failed).
    ModuleAllocFailure &fail() { return fail_; }
    // How many loads of the library have had their allocations replaced.
    int loads() const { return loads_; }

private:
    struct UnicodeText {
        USHORT length, maximum;
        const WCHAR *buffer;
    };
    struct NotificationData {
        ULONG flags;
        const UnicodeText *fullName;
        const UnicodeText *baseName;
        void *base;
        ULONG size;
    };
    enum { LOADED = 1, UNLOADED = 2 };
    typedef void(CALLBACK *NotifyFn)(ULONG reason, const NotificationData *data, void *context);
    typedef LONG(NTAPI *RegisterFn)(ULONG flags, NotifyFn fn, void *context, void **cookie);
    typedef LONG(NTAPI *UnregisterFn)(void *cookie);

    // Called by the loader, with its lock held, on the loading thread.
    static void CALLBACK Notified(ULONG reason, const NotificationData *data, void *context)
    {
        LoadAllocFailure *self = (LoadAllocFailure *)context;
        if (!data || !data->baseName || !self->IsOurs(*data->baseName)) return;
        self->Forget();
        if (reason == LOADED) {
            self->patch_.reset(new ModuleAllocFailure(self->name_.c_str()));
            if (self->patch_->ok()) self->loads_++;
        }
    }

    bool IsOurs(const UnicodeText &name) const
    {
        char narrow[MAX_PATH] = "";
        int n = WideCharToMultiByte(CP_ACP, 0, name.buffer, name.length / 2, narrow, sizeof narrow - 1, nullptr,
                                    nullptr);
        narrow[n > 0 ? n : 0] = '\0';
        return _stricmp(narrow, name_.c_str()) == 0;
    }

    // The replacement of a library that goes away (or failed to load) is let
    // go without being undone: its import table goes with it, and undoing
    // it would also disarm a failure the caller has yet to read.
    void Forget() { (void)patch_.release(); }

    std::string name_;
    ModuleAllocFailure fail_;
    std::unique_ptr<ModuleAllocFailure> patch_;
    void *cookie_ = nullptr;
    UnregisterFn unregister_ = nullptr;
    int loads_ = 0;
};
