// Finding and binding the labeller driver among the "QVPR*.DLL" libraries
// of the host program's folder.
#include "engine.h"
#include "driver.h"
#include <stdlib.h>
#include <string.h>
#include <new>
#include <string>
#include "tqlib.h"

PrDriverSt g_Driver;

static const char *const kSlotNames[DRV_SLOTS] = {
    "QvPrGetDriverSpec", "QvPrGetPrinterSpec", "QvPrInitPrinter", "QvPrClosePrinter", "QvPrIsPrintReady",
    "QvPrIsPrintFinished", "QvPrGetPrintError", "QvPrPrintNotify", "QvPrGetPrintData", "QvPrCondDlgCB",
    "QvPrPrinterSetup", "QvPrWaitPrintFinished", "QvPrStartPrint", "QvPrStopPrint", "QvPrFeedLabel",
    "QvPrIoControl", "QvPrPrintOneLabel", "QvPrSetMainWnd", "QvPrCallCode", "QvPrSendBmpData",
    "QvPrSendLabelStartCommand", "QvPrSendTimeStartCommand", "QvPrSendClearDataCommand",
    "QvPrSendStopPrintCommand", "QvPrPrintTestLabel", "QvPrThermalHeadCheck", "QvPrSetSocketStauts",
    "QvPrSendPasteSetting", nullptr, "QvPrGetPrintType", "QvSendLabelDataCommand", "QvPrGetLineLessPrePrint",
    "QvPrGetErrorStatus", "QvPrClearErrorStatus",
};

const char *DriverSlotNameFnPCH(int slot)
{
    return (slot >= 1 && slot <= DRV_SLOTS) ? kSlotNames[slot - 1] : nullptr;
}

BOOL BindPrinterDriverFnBL(PrDriverSt *table)
{
    HMODULE module = LoadLibraryA(table->path);
    if (!module)
        return FALSE;
    if (!GetProcAddress(module, kSlotNames[DRV_GET_PRINTER_SPEC - 1])) {
        FreeLibrary(module);
        return FALSE;
    }
    table->module = module;
    for (int slot = 1; slot <= DRV_SLOTS; slot++)
        table->entries[slot - 1] = kSlotNames[slot - 1] ? GetProcAddress(module, kSlotNames[slot - 1]) : nullptr;
    return TRUE;
}

BOOL UnbindPrinterDriverFnBL(PrDriverSt *table)
{
    free(table->printerSpecs);
    table->printerSpecs = nullptr;
    if (table->module)
        FreeLibrary(table->module);
    table->module = nullptr;
    memset(table->entries, 0, sizeof table->entries);
    return TRUE;
}

HMODULE ShutDownPrinterDriverFnH(PrDriverSt *table)
{
    HMODULE module = table->module;
    if (!module)
        return nullptr;
    // The bound library's own export: the one linked at load time may be
    // another library's. Unbound first, so that nothing the shutdown sets
    // off finds it bound.
    auto shutDown = (QvPrShutDownFn)(void *)GetProcAddress(module, "QvPrShutDown");
    table->module = nullptr;
    UnbindPrinterDriverFnBL(table);
    if (shutDown)
        shutDown();
    return module;
}

// The printer types a bound candidate offers, asked one by one; the index
// of the first of type t, or -1. A missing driver description or an insane
// count count as offering nothing; memory that cannot be had for the
// descriptions fails the search (std::bad_alloc).
static int FindPrinterTypeFnI(PrDriverSt *w, uint32_t t)
{
    auto getDriverSpec = (QvPrGetDriverSpecFn)(void *)w->entries[DRV_GET_DRIVER_SPEC - 1];
    auto getPrinterSpec = (QvPrGetPrinterSpecFn)(void *)w->entries[DRV_GET_PRINTER_SPEC - 1];
    memset(&w->driverSpec, 0, sizeof w->driverSpec);
    w->driverSpec.dwSize = PR_DRIVER_SPEC_SIZE;
    if (!getDriverSpec)
        return -1;
    getDriverSpec(&w->driverSpec);
    uint32_t count = w->driverSpec.dwPrinterCount;
    if (count == 0 || count > DRV_MAX_PRINTER_TYPES)
        return -1;
    w->printerSpecs = (PrPrinterSpecSt *)calloc(count, sizeof(PrPrinterSpecSt));
    if (!w->printerSpecs)
        throw std::bad_alloc();
    for (uint32_t k = 0; k < count; k++) {
        w->printerSpecs[k].dwSize = PR_PRINTER_SPEC_SIZE;
        getPrinterSpec(&w->printerSpecs[k], (int)k);
    }
    for (uint32_t k = 0; k < count; k++)
        if (w->printerSpecs[k].dwTypeId == t)
            return (int)k;
    return -1;
}

BOOL KeepPrinterDriverForTypeFnBL(uint32_t printerType, PrDriverSt *table)
{
    if (!table->module)
        return FALSE;
    // Asked on a copy: the bound table stays whole unless the type is found.
    PrDriverSt w = *table;
    w.printerSpecs = nullptr;
    int chosen = FindPrinterTypeFnI(&w, printerType);
    if (chosen < 0) {
        free(w.printerSpecs);
        return FALSE;
    }
    free(table->printerSpecs);
    *table = w;
    table->printerType = printerType;
    if (chosen > 0)
        table->printerSpecs[0] = table->printerSpecs[chosen];
    return TRUE;
}

namespace {
// The search's handle and the candidate it has bound, given back however
// the search ends unless the candidate is taken.
struct DriverSearchSt {
    HANDLE search = INVALID_HANDLE_VALUE;
    PrDriverSt w = {};
    DriverSearchSt() = default;
    DriverSearchSt(const DriverSearchSt &) = delete;
    DriverSearchSt &operator=(const DriverSearchSt &) = delete;
    ~DriverSearchSt()
    {
        UnbindPrinterDriverFnBL(&w);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
};
}  // namespace

BOOL FindPrinterDriverFnBL(uint32_t printerType, PrDriverSt *table)
{
    UnbindPrinterDriverFnBL(table);
    char folder[MAX_PATH];
    UINT len = GetModuleDirectory(folder, sizeof folder);
    if (len == 0 || len >= sizeof folder)
        return FALSE;
    folder[len] = '\0';
    WIN32_FIND_DATAA found;
    DriverSearchSt s;
    s.search = FindFirstFileA((std::string(folder) + "QVPR*.DLL").c_str(), &found);
    if (s.search == INVALID_HANDLE_VALUE)
        return FALSE;
    PrDriverSt &w = s.w;
    int chosen = -1;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path = std::string(folder) + found.cFileName;
        if (path.size() >= sizeof w.path)
            continue;
        memset(&w, 0, sizeof w);
        strcpy(w.path, path.c_str());
        // The engine library itself matches the pattern; it does not bind.
        if (!BindPrinterDriverFnBL(&w))
            continue;
        chosen = FindPrinterTypeFnI(&w, printerType);
        if (chosen >= 0) {
            w.printerType = printerType;
            break;
        }
        UnbindPrinterDriverFnBL(&w);
    } while (FindNextFileA(s.search, &found));
    if (chosen < 0)
        return FALSE;
    *table = w;
    w = PrDriverSt();
    if (chosen > 0)
        table->printerSpecs[0] = table->printerSpecs[chosen];
    return TRUE;
}
