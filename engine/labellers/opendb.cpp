// The engine's one open database, the counter-input tests and the
// product-code read.
#include "engine.h"
#include "opendb.h"
#include <string.h>
#include <vector>
#include "counters.h"
#include "engineres.h"
#include "fileopen.h"
#include "tqlib.h"

// The global starts closed, with File at HFILE_ERROR and the header and field table zeroed.
OpenDbSt g_OpenDb = {HFILE_ERROR, {}, {}};

void CloseEngineDbFnV()
{
    if (g_OpenDb.File != HFILE_ERROR)
        _lclose(g_OpenDb.File);
    // Resetting the handle after closing makes a second call harmless and keeps IsEngineDbOpenFnBL
    // false.
    g_OpenDb.File = HFILE_ERROR;
}

BOOL IsEngineDbOpenFnBL()
{
    return g_OpenDb.File != HFILE_ERROR;
}

BOOL OpenEngineDbFnBL(const char *path, WORD mode)
{
    // The previous database is closed first, so any failure below leaves none open.
    CloseEngineDbFnV();
    DbsHeaderSt header;
    HFILE file = LoadDbsInfoFnHF(path, &header, mode);
    if (file == HFILE_ERROR)
        return FALSE;
    // The count is checked before LoadDbsListFnV fills g_OpenDb.Fields, which has room for
    // OPEN_DB_FIELDS_MAX entries.
    if (header.wFieldCount > OPEN_DB_FIELDS_MAX) {
        ErrorMessageFnV(g_Engine.OwnerWindow, IDS_QVE_GENERAL, "Too many fields in database!");
        _lclose(file);
        return FALSE;
    }
    // The utility has checked the header against the file's size and the
    // fields against the record, so rows and fields below the counts lie
    // inside the file.
    if (LoadDbsListFnV(file, &header, g_OpenDb.Fields) <= 0) {
        _lclose(file);
        return FALSE;
    }
    // Header and handle are stored only after the field table loads, so a failed open leaves File
    // at HFILE_ERROR.
    g_OpenDb.Header = header;
    g_OpenDb.File = file;
    return TRUE;
}

int32_t ReadEngineDbCellFnI(int32_t row, int field, void *out, uint32_t max)
{
    const DbsHeaderSt &h = g_OpenDb.Header;
    if (g_OpenDb.File == HFILE_ERROR || !out || row < 0 || row >= h.lRecordCount || field < 0 ||
        field >= h.wFieldCount)
        return -1;
    const DbsFieldSt &f = g_OpenDb.Fields[field];
    // The read is capped at the smaller of the field length and max; a 20-byte field read with max
    // 8 returns 8 bytes.
    uint32_t n = (uint32_t)f.lLength < max ? (uint32_t)f.lLength : max;
    LONGLONG at = DbsCellAtFnLL(&h, row, &f);
    // The HFILE is cast to a handle so that SetFilePointerEx can seek to a 64-bit offset.
    HANDLE handle = (HANDLE)(INT_PTR)g_OpenDb.File;
    LARGE_INTEGER pos;
    pos.QuadPart = at;
    DWORD got = 0;
    if (!SetFilePointerEx(handle, pos, nullptr, FILE_BEGIN) || !ReadFile(handle, out, n, &got, nullptr))
        return -1;
    return (int32_t)got;
}

/* ---- counters offered for input ---- */

BOOL IsSlotCounterLockedFnBL(const MacRecSt *record, int slot)
{
    // A bad argument or a missing name counts as locked, so the counter is not offered for input.
    if (!record || slot < 0 || slot >= COUNTER_DB_SLOTS)
        return TRUE;
    const char *name = record->Header.szDbsFile[slot];
    size_t len = strnlen(name, sizeof record->Header.szDbsFile[slot]);
    // A name that fills the whole array with no terminator is refused too.
    if (len == 0 || len >= sizeof record->Header.szDbsFile[slot])
        return TRUE;
    DbsHeaderSt header;
    FileHeld file(LoadDbsInfoFnHF(name, &header, TQ_OPEN_READ));
    if (!file.IsOpen())
        return TRUE;
    BOOL locked = TRUE;
    // wCounterCol counts from 1 and 0 means no counter column, so col - 1 indexes the field table.
    unsigned col = header.wCounterCol[0];
    if (col != 0 && col <= header.wFieldCount) {
        // The vector is sized by this file's own field count, so the check leaves g_OpenDb
        // untouched.
        std::vector<DbsFieldSt> fields(header.wFieldCount);
        if (LoadDbsListFnV(file.File(), &header, fields.data()) > 0)
            locked = (fields[col - 1].wFlags & DBS_FF_NO_COUNTER_INPUT) ? TRUE : FALSE;
    }
    file.Close();
    return locked;
}

BOOL CheckDbColumnFnBL(MacRecSt *record, int i)
{
    if (!record || i < 0 || i >= record->Header.wItemCount)
        return FALSE;
    FmtItemSt *item = record->GetItemEntryFnP(i);
    if (!item || FMT_ITEM_KIND(item) != ITEM_KIND_COUNTER)
        return FALSE;
    // The low three bits give the subtype: 0 and 1 are offered, 2 and 3 follow format counter
    // flags A and B, and 4 to 6 are slots 0 to 2.
    switch (item->wFlags & 7) {
    case 0: case 1: return TRUE;
    case 2: return (record->Header.bInputFlags & FMT_IF_NO_INPUT_COUNTER_A) ? FALSE : TRUE;
    case 3: return (record->Header.bInputFlags & FMT_IF_NO_INPUT_COUNTER_B) ? FALSE : TRUE;
    case 4: case 5: case 6: return IsSlotCounterLockedFnBL(record, (item->wFlags & 7) - 4) ? FALSE : TRUE;
    default: return FALSE;
    }
}

/* ---- the product code of the selected row ---- */

int GetProductCodeFnI(int n, char *buffer, int size)
{
    if (!buffer || size < 1)
        return 0;
    // The buffer is zeroed first, so every early return leaves an empty string.
    memset(buffer, 0, (size_t)size);
    if (n < 0 || n >= ENGINE_LABELLERS)
        return 0;
    int32_t row = g_Engine.SelectedRowTable[g_Engine.SpecialMode ? n : 0][0];
    if (row < 0)
        return 0;
    // The shared open database is reused, so whatever was open before is closed and not reopened.
    CloseEngineDbFnV();
    char name[MAX_PATH];
    if (!GetFirstDbSlotNameFnBL(0, name) || !OpenEngineDbFnBL(name, TQ_OPEN_READ))
        return 0;
    int read = 0;
    unsigned col = g_OpenDb.Header.wProductCodeCol;
    // A column longer than size is skipped rather than truncated.
    if (col != 0 && col <= g_OpenDb.Header.wFieldCount && g_OpenDb.Fields[col - 1].lLength <= size) {
        int32_t got = ReadEngineDbCellFnI(row, (int)col - 1, buffer, (uint32_t)size);
        read = got > 0 ? got : 0;
    }
    CloseEngineDbFnV();
    return read;
}
