// A function a module imports from a library, replaced in the module's
// import address table for as long as the patch lives: a test watches or
// answers the calls that code linked into the module makes to the system.
// The replacement calls the original through original() when it forwards.
#pragma once
#include <windows.h>
#include <string.h>

class ImportPatch {
public:
    ImportPatch(HMODULE module, const char *library, const char *name, void *replacement)
    {
        const BYTE *base = (const BYTE *)module;
        const IMAGE_DOS_HEADER *dos = (const IMAGE_DOS_HEADER *)base;
        const IMAGE_NT_HEADERS *nt = (const IMAGE_NT_HEADERS *)(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!dir.VirtualAddress) return;
        for (const IMAGE_IMPORT_DESCRIPTOR *d = (const IMAGE_IMPORT_DESCRIPTOR *)(base + dir.VirtualAddress);
             d->Name && !slot_; d++) {
            if (_stricmp((const char *)(base + d->Name), library) != 0 || !d->OriginalFirstThunk) continue;
            const IMAGE_THUNK_DATA *names = (const IMAGE_THUNK_DATA *)(base + d->OriginalFirstThunk);
            IMAGE_THUNK_DATA *slots = (IMAGE_THUNK_DATA *)(base + d->FirstThunk);
            for (; names->u1.AddressOfData; names++, slots++) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const IMAGE_IMPORT_BY_NAME *by = (const IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
                if (strcmp((const char *)by->Name, name) == 0) {
                    slot_ = (void **)&slots->u1.Function;
                    break;
                }
            }
        }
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
    void Put(void *fn)
    {
        DWORD was = 0;
        if (VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was)) {
            *slot_ = fn;
            VirtualProtect(slot_, sizeof *slot_, was, &was);
        }
    }

    void **slot_ = nullptr;
    void *original_ = nullptr;
};
