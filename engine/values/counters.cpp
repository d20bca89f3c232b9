// Counter blocks, their persistence and the snapshot rings (counters.h).
#include "engine.h"
#include "counters.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "dbsfile.h"
#include "dbsscan.h"
#include "dbsvalid.h"
#include "fileopen.h"
#include "labellers.h"
#include "tqlib.h"

CounterStateSt g_Counters = {{}, {}, {
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}}};

void AdvanceCounterFnV(MacCounterSt *counter)
{
    int32_t v = (int32_t)((uint32_t)counter->lValue + (uint32_t)counter->lStep);
    if (v < counter->lMin)
        v = counter->lMax;
    if (v > counter->lMax)
        v = counter->lMin;
    counter->lValue = v;
}

/* ---- global counters ---- */

static const char *GlobalKeyFnPCH(int n)
{
    return n == 0 ? "Counter1" : "Counter2";
}

void LoadGlobalCounterFnV(int n)
{
    if (n < 0 || n > 1)
        return;
    char text[COUNTER_TEXT_MAX];
    GetPrivateProfileStringA(COUNTER_SECTION, GlobalKeyFnPCH(n), "", text, sizeof text, ZOLGetIniFileName());
    // As "%ld %ld %ld %ld" scans: the fields up to the first that does not
    // read are taken, the others keep their values.
    int32_t *fields[4] = {&g_Counters.Global[n].lValue, &g_Counters.Global[n].lStep, &g_Counters.Global[n].lMin,
                          &g_Counters.Global[n].lMax};
    const char *p = text;
    for (int32_t *field : fields) {
        char *end;
        long v = strtol(p, &end, 10);
        if (end == p)
            break;
        *field = (int32_t)v;
        p = end;
    }
}

void SaveGlobalCounterFnV(int n)
{
    if (n < 0 || n > 1)
        return;
    const MacCounterSt &c = g_Counters.Global[n];
    char text[64];
    snprintf(text, sizeof text, "%ld %ld %ld %ld", (long)c.lValue, (long)c.lStep, (long)c.lMin, (long)c.lMax);
    WritePrivateProfileStringA(COUNTER_SECTION, GlobalKeyFnPCH(n), text, ZOLGetIniFileName());
}

void SaveGlobalCountersFnV()
{
    for (int n = 0; n < 2; n++)
        SaveGlobalCounterFnV(n);
}

/* ---- format counters ---- */

void MacRecSt::CopyHeaderCountersFnV()
{
    MacCounterSt *blocks[2] = {&FmtCounterA, &FmtCounterB};
    for (int k = 0; k < 2; k++) {
        blocks[k]->lValue = Header.counters.lValue[k];
        blocks[k]->lStep = Header.counters.lStep[k];
        blocks[k]->lMin = Header.counters.lMin[k];
        blocks[k]->lMax = Header.counters.lMax[k];
    }
}

// Opens an existing file for reading and writing. A missing or read-only
// file is skipped without a message, and nothing is created.
static HFILE OpenForUpdateFnHF(const char *path)
{
    int kind;
    HFILE file = OpenExistingFileFnHF(path, 0, &kind);
    if (file != HFILE_ERROR && kind != EXISTING_READ_WRITE) {
        _lclose(file);
        file = HFILE_ERROR;
    }
    return file;
}

void MacRecSt::SaveHeaderCountersFnV()
{
    if (!CounterUsed[COUNTER_FMT_A] && !CounterUsed[COUNTER_FMT_B])
        return;
    HFILE file = OpenForUpdateFnHF(FmtPath);
    if (file == HFILE_ERROR)
        return;
    HANDLE h = (HANDLE)(INT_PTR)file;
    // Only a whole header that is still a labeller format's is written to;
    // the values go where the header keeps them, the rest stays as it is.
    FmtHeaderSt header;
    if (ReadAtFnB(h, 0, &header, sizeof header) && header.cSign == 'F' && header.cVersion == '3') {
        int32_t values[2] = {FmtCounterA.lValue, FmtCounterB.lValue};
        WriteAtFnB(h, offsetof(FmtHeaderSt, counters.lValue), values, sizeof values);
    }
    _lclose(file);
}

/* ---- database-slot counters ---- */

int CounterRowGroupFnI()
{
    if (!g_Engine.SpecialMode)
        return 0;
    for (int n = 0; n < ENGINE_LABELLERS; n++)
        if (IsMacActiveFnBL(n) && !IsMacDisabledFnBL(n))
            return n;
    return 0;
}

BOOL GetFirstDbSlotNameFnBL(int slot, char *buffer)
{
    const char *name = FindDbSlotPathFnP(slot);
    if (!name)
        return FALSE;
    if (buffer)
        strcpy(buffer, name);
    return TRUE;
}

// Writes value as "%ld" into column (from 1) of row in the open database:
// the text and its terminator, or only the column's length of bytes when
// they are more. Nothing is written unless the header is a whole and sound
// database header, the row is one of its records and the column lies
// inside a record.
static void WriteRowCounterFnV(HFILE file, int32_t row, int32_t value)
{
    DbsScanSt scan;
    if (!scan.Load(file))
        return;
    const DbsHeaderSt &header = scan.Header();
    unsigned column = header.wCounterCol[0];
    if (header.cSign != 'D' || !DbsColumnIsSoundFnB(&header, scan.Fields(), column) || row < 0 ||
        row >= header.lRecordCount)
        return;
    const DbsFieldSt &field = scan.Fields()[column - 1];
    char text[16];
    int len = snprintf(text, sizeof text, "%ld", (long)value) + 1;
    if (len > field.lLength)
        len = field.lLength;
    WriteAtFnB(HandleOf(file), DbsCellAtFnLL(&header, row, &field), text, (DWORD)len);
}

void SaveRowCountersFnV()
{
    int group = CounterRowGroupFnI();
    for (int s = 0; s < COUNTER_DB_SLOTS; s++) {
        char name[MAX_PATH];
        if (!GetFirstDbSlotNameFnBL(s, name))
            continue;
        int32_t row = g_Engine.SelectedRowTable[group][s];
        if (row < 0)
            continue;
        FileHeld file(OpenForUpdateFnHF(name));
        if (!file.IsOpen())
            continue;
        WriteRowCounterFnV(file.File(), row, g_Counters.Slot[s].lValue);
    }
}

/* ---- snapshot rings ---- */

// Entries 0 to n of a ring of MAC_SNAPSHOTS values of width fields are
// dropped: the later ones move up and -1 fills the end.
static void DropRingEntriesFnV(int32_t *ring, int fields, int n)
{
    if (n < 0)
        return;
    int drop = n + 1 > MAC_SNAPSHOTS ? MAC_SNAPSHOTS : n + 1;
    int keep = MAC_SNAPSHOTS - drop;
    memmove(ring, ring + (size_t)drop * fields, (size_t)keep * fields * sizeof *ring);
    for (int k = keep * fields; k < MAC_SNAPSHOTS * fields; k++)
        ring[k] = -1;
}

// The ring moves down by one entry (the last is lost) and entry 0 takes
// the given fields.
static void PushRingEntryFnV(int32_t *ring, int fields, const int32_t *entry)
{
    memmove(ring + fields, ring, (size_t)(MAC_SNAPSHOTS - 1) * fields * sizeof *ring);
    memcpy(ring, entry, (size_t)fields * sizeof *ring);
}

void CounterRingFnV(const int32_t *entry, int n)
{
    if (entry)
        PushRingEntryFnV(&g_Counters.Ring[0][0], COUNTER_RING_FIELDS, entry);
    else
        DropRingEntriesFnV(&g_Counters.Ring[0][0], COUNTER_RING_FIELDS, n);
}

MacCounterSt *CounterBlockFnP(MacRecSt &rec, int subtype)
{
    switch (subtype) {
    case COUNTER_GLOBAL1: case COUNTER_GLOBAL2: return &g_Counters.Global[subtype - COUNTER_GLOBAL1];
    case COUNTER_FMT_A: return &rec.FmtCounterA;
    case COUNTER_FMT_B: return &rec.FmtCounterB;
    case COUNTER_DBSLOT1: case COUNTER_DBSLOT1 + 1: case COUNTER_DBSLOT1 + 2:
        return &g_Counters.Slot[subtype - COUNTER_DBSLOT1];
    default: return nullptr;
    }
}

void SaveCounterBlockFnV(MacRecSt &rec, int subtype)
{
    if (subtype == COUNTER_GLOBAL1 || subtype == COUNTER_GLOBAL2)
        SaveGlobalCountersFnV();
    else if (subtype == COUNTER_FMT_A || subtype == COUNTER_FMT_B)
        rec.SaveHeaderCountersFnV();
    else if (subtype >= COUNTER_DBSLOT1 && subtype < COUNTER_DBSLOT1 + COUNTER_DB_SLOTS)
        SaveRowCountersFnV();
}

void ClearCounterSnapshotsFnV()
{
    memset(g_Counters.Ring, 0xFF, sizeof g_Counters.Ring);
    for (MacRecSt &rec : g_MacRecords)
        memset(rec.CounterSnapshots, 0xFF, sizeof rec.CounterSnapshots);
}

// The field of a counter subtype in the global ring; -1 for the format
// counters.
static int RingFieldFnI(int subtype)
{
    switch (subtype) {
    case COUNTER_GLOBAL1: return 0;
    case COUNTER_GLOBAL2: return 1;
    case COUNTER_DBSLOT1: case COUNTER_DBSLOT1 + 1: case COUNTER_DBSLOT1 + 2: return subtype - COUNTER_DBSLOT1 + 2;
    default: return -1;
    }
}

// Item i of rec when it is a counter item: its subtype 0 to 6, else -1.
static int CounterSubtypeFnI(MacRecSt &rec, int i)
{
    const FmtItemSt *entry = rec.GetItemEntryFnP(i);
    if (!entry || FMT_ITEM_KIND(entry) != ITEM_KIND_COUNTER)
        return -1;
    int subtype = entry->wFlags & ITEM_FLAG_NIBBLE;
    return subtype < COUNTER_SUBTYPES ? subtype : -1;
}

static int32_t ItemIntegerFnL(MacRecSt &rec, int i)
{
    const char *value = rec.GetItemValueFnP(i);
    return value ? (int32_t)strtol(value, nullptr, 10) : 0;
}

void PushCounterSnapshotFnV()
{
    int32_t seen[COUNTER_SUBTYPES];
    for (int32_t &v : seen)
        v = -1;
    for (int n = 0; n < ENGINE_LABELLERS; n++) {
        if (!IsMacActiveFnBL(n))
            continue;
        MacRecSt &rec = g_MacRecords[n];
        bool has[2] = {false, false};
        for (int i = 0; i < rec.Header.wItemCount && i < MAC_ITEMS_MAX; i++) {
            int subtype = CounterSubtypeFnI(rec, i);
            if (subtype < 0)
                continue;
            seen[subtype] = ItemIntegerFnL(rec, i);
            if (subtype == COUNTER_FMT_A || subtype == COUNTER_FMT_B)
                has[subtype - COUNTER_FMT_A] = true;
        }
        for (int k = 0; k < 2; k++)
            if (has[k])
                PushRingEntryFnV(rec.CounterSnapshots[k], 1, &seen[COUNTER_FMT_A + k]);
    }
    int32_t entry[COUNTER_RING_FIELDS] = {seen[COUNTER_GLOBAL1], seen[COUNTER_GLOBAL2], seen[COUNTER_DBSLOT1],
                                          seen[COUNTER_DBSLOT1 + 1], seen[COUNTER_DBSLOT1 + 2]};
    CounterRingFnV(entry, 0);
}

void RestoreCounterSnapshotFnV(int n)
{
    if (n < 0)
        return;
    for (int m = 0; m < ENGINE_LABELLERS; m++) {
        if (!IsMacActiveFnBL(m))
            continue;
        MacRecSt &rec = g_MacRecords[m];
        bool restored[2] = {false, false};
        for (int i = 0; i < rec.Header.wItemCount && i < MAC_ITEMS_MAX; i++) {
            int subtype = CounterSubtypeFnI(rec, i);
            if (subtype < 0)
                continue;
            int field = RingFieldFnI(subtype);
            int32_t v = -1;
            if (n < MAC_SNAPSHOTS)
                v = field >= 0 ? g_Counters.Ring[n][field] : rec.CounterSnapshots[subtype - COUNTER_FMT_A][n];
            if (v < 0)
                continue;
            char text[16];
            snprintf(text, sizeof text, "%ld", (long)v);
            rec.SetItemTextFnU(i, text);
            CounterBlockFnP(rec, subtype)->lValue = v;
            SaveCounterBlockFnV(rec, subtype);
            if (field < 0)
                restored[subtype - COUNTER_FMT_A] = true;
        }
        for (int k = 0; k < 2; k++)
            if (restored[k])
                DropRingEntriesFnV(rec.CounterSnapshots[k], 1, n);
    }
    CounterRingFnV(nullptr, n);
}

void ResetCounterBySubtypeFnV(int labeller, int item)
{
    if (labeller < 0 || labeller >= ENGINE_LABELLERS)
        return;
    int subtype = CounterSubtypeFnI(g_MacRecords[labeller], item);
    int field = RingFieldFnI(subtype);
    if (subtype < 0 || field < 0)
        return;
    for (auto &entry : g_Counters.Ring)
        entry[field] = -1;
    *CounterBlockFnP(g_MacRecords[labeller], subtype) = MacCounterSt{};
}
