// A function a module imports from a library, replaced in the module's
// import address table for as long as the patch lives: a test watches or
// answers the calls that code linked into the module makes to the system.
// The replacement calls the original through original() when it forwards.
#pragma once
#include <windows.h>
#include <string.h>

// Calls visit(library, name, slot) for each function module imports by
// name, slot being its entry in the import address table; visit returns
// false to end the walk.
template <typename Visit> void ForEachImportSlot(HMODULE module, Visit visit)
{
    const BYTE *base = (const BYTE *)module;
    const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
    const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return;
    for (const IMAGE_IMPORT_DESCRIPTOR *d = (const IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress); d->Name;
         d++) {
        if (!d->OriginalFirstThunk) continue;
        const char *library = (const char *)(base + d->Name);
        const IMAGE_THUNK_DATA *names = (const IMAGE_THUNK_DATA *)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + d->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME *by = (const IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
            if (!visit(library, (const char *)by->Name, (void **)&slots->u1.Function)) return;
        }
    }
}

// Points an import slot at fn.
inline void PutImportSlot(void **slot, void *fn)
{
    DWORD was = 0;
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &was)) {
        *slot = fn;
        VirtualProtect(slot, sizeof *slot, was, &was);
    }
}

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char *library, const char *name, void *replacement)
    {
        ForEachImportSlot(module, [&](const char *lib, const char *fn, void **slot) {
            if (_stricmp(lib, library) != 0 || strcmp(fn, name) != 0) return true;
            slot_ = slot;
            return false;
        });
        if (slot_) {
            original_ = *slot_;
            Put(replacement);
        }
    }
    ~ImportPatch()
    {
        if (slot_) Put(original_);
    }
    ImportPatch(const ImportPatch &) = delete;
    ImportPatch &operator=(const ImportPatch &) = delete;

    bool ok() const { return slot_ != nullptr; }
    template <typename Fn> Fn original() const { return (Fn)original_; }

private:
    void Put(void *fn) { PutImportSlot(slot_, fn); }

    void **slot_ = nullptr;
    void *original_ = nullptr;
};
